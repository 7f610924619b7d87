#include "codesearch/TeclasEnOrden.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qtguiglobal.h>
#include <algorithm>
#include <exception>

QT_BEGIN_NAMESPACE
// What the window system's key press goes through before it is delivered
// (exported by Qt's GUI library, which QtTest's key helpers call): the
// ShortcutOverride event to `o`, and, when nothing takes it, the key tried
// as a shortcut of the application; true when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

// Watches the window until it is active again, or the time is over, and
// then hands the waiting keys on.
class TeclasEnOrden::Vigia : public QObject {
public:
    Vigia(TeclasEnOrden& t, QWidget* w) : t_(t), ventana_(w)
    {
        w->installEventFilter(this);
        plazo_.setSingleShot(true);
        QObject::connect(&plazo_, &QTimer::timeout, this, [this] { termina(true); });
        plazo_.start(kMsActivacion);
    }
    ~Vigia() override
    {
        if (ventana_)
            ventana_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate || (e->type() == QEvent::ActivationChange && ventana_ && ventana_->isActiveWindow()))
            QTimer::singleShot(0, this, [this] { termina(false); });
        return QObject::eventFilter(o, e);
    }

private:
    // Ends the watch (this object goes) and hands the keys on; nothing when
    // the watch was ended already (the keys dropped, or a second activation).
    void termina(bool vencido)
    {
        TeclasEnOrden& t = t_;
        if (t.vigia_.get() != this)
            return;
        std::unique_ptr<Vigia> yo = std::move(t.vigia_);
        t.sinActivacion_ = vencido;
        t.Despacha();
        t.sinActivacion_ = false;
        yo.release()->deleteLater();
    }

    TeclasEnOrden& t_;
    QPointer<QWidget> ventana_;
    QTimer plazo_;
};

// Watches the mouse events the window system hands the window: they come
// to the window before Qt gives the focus to the widget pressed.
class TeclasEnOrden::Raton : public QObject {
public:
    explicit Raton(TeclasEnOrden& t) : t_(t) { QCoreApplication::instance()->installEventFilter(this); }
    ~Raton() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return t_.RetieneClic(o, static_cast<QMouseEvent*>(e));
        default:
            return false;
        }
    }

private:
    TeclasEnOrden& t_;
};

TeclasEnOrden::TeclasEnOrden(QWidget* ventana) : ventana_(ventana), raton_(std::make_unique<Raton>(*this))
{
    reloj_.start();
}

TeclasEnOrden::~TeclasEnOrden() = default;

TeclasEnOrden::Ocupado::Ocupado(TeclasEnOrden& t) : t_(t)
{
    ++t_.ocupado_;
}

TeclasEnOrden::Ocupado::~Ocupado()
{
    // Leaving by an exception (the program ending) hands nothing on.
    if (--t_.ocupado_ == 0 && std::uncaught_exceptions() == 0)
        t_.Despacha();
}

bool TeclasEnOrden::EsOrden(const QKeyEvent* e, const QWidget* destino)
{
    const int k = e->key();
    switch (k) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return false;
    default:
        break;
    }
    if ((k >= Qt::Key_F1 && k <= Qt::Key_F35) || k == Qt::Key_Escape)
        return true;
    // Enter on a button clicks it.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && qobject_cast<const QAbstractButton*>(destino))
        return true;
    // Alt (or Meta) with a key is an accelerator; Ctrl+Alt with a character
    // is AltGr typing on some keyboards.
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool caracter = !e->text().isEmpty() && e->text().at(0).isPrint();
    const bool altGr = (m & Qt::ControlModifier) && (m & Qt::AltModifier) && caracter;
    return (m & (Qt::AltModifier | Qt::MetaModifier)) && !altGr;
}

bool TeclasEnOrden::Entrega(QWidget* destino, QKeyEvent* e, const std::function<bool()>& previa)
{
    if (e == reenviada_)
        return false;
    if (e != turno_)
        Observa(e);
    const bool orden = EsOrden(e, destino);
    // A command key held down acts once, on its first press.
    if (orden && e->isAutoRepeat())
        return true;
    const bool pulsada = e->type() == QEvent::KeyPress;
    const std::pair<int, int> clave(e->key(), int(e->modifiers()));
    if (orden && !pulsada) {
        const auto sin = std::find(sinSoltar_.begin(), sinSoltar_.end(), clave.first);
        if (sin != sinSoltar_.end()) {
            sinSoltar_.erase(sin);
            return true;
        }
    }
    // Pressed while its own handling ran, and handed over only now.
    if (orden && pulsada && e != turno_ && PulsadaMientrasCorria(clave, e->timestamp())) {
        if (std::find(sinSoltar_.cbegin(), sinSoltar_.cend(), clave.first) == sinSoltar_.cend())
            sinSoltar_.push_back(clave.first);
        return true;
    }
    if (e != turno_ && (ocupado_ > 0 || !espera_.empty())) {
        // Typing waits whole; a command waits once, and only its press.
        const bool repetida = std::find(enMano_.cbegin(), enMano_.cend(), clave) != enMano_.cend()
                              || std::any_of(espera_.cbegin(), espera_.cend(), [&](const Entrada& en) {
                                     const QKeyEvent* k = en.tecla.get();
                                     return k && k->type() == QEvent::KeyPress && k->key() == clave.first
                                            && int(k->modifiers()) == clave.second;
                                 });
        if (!orden || (pulsada && !repetida))
            espera_.push_back(Entrada{std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(e->clone())), std::nullopt, {}});
        return true;
    }
    Ocupado ocupado(*this);
    // Popped, and the handling's end noted, before the waiting keys are
    // handed on (declared after ocupado).
    struct EnMano {
        TeclasEnOrden* t = nullptr;
        std::pair<int, int> clave;
        quint64 desde = 0;
        ~EnMano()
        {
            if (!t)
                return;
            t->enMano_.pop_back();
            t->Corrida(clave, desde);
        }
    } enMano;
    if (orden && pulsada) {
        enMano_.push_back(clave);
        enMano.t = this;
        enMano.clave = clave;
        enMano.desde = e->timestamp();
    }
    const QPointer<QWidget> hacia(destino);
    if (previa() || !hacia)
        return true;
    const QScopedValueRollback<const QKeyEvent*> reenvio(reenviada_, e);
    QCoreApplication::sendEvent(hacia, e);
    return true;
}

void TeclasEnOrden::Observa(const QKeyEvent* e)
{
    // A key with no time is no window system's (made by the program).
    const quint64 hora = e->timestamp();
    if (hora == 0)
        return;
    const qint64 diferencia = reloj_.elapsed() - qint64(hora);
    // The window system's clock went back (it started again, or its count
    // wrapped): what was seen of it no longer counts.
    constexpr quint64 kMsAtras = 10000;
    const bool atras = hora + kMsAtras < ultimaHora_;
    if (atras) {
        hechas_.clear();
        ultimaHora_ = 0;
    }
    if (!desfase_ || atras || diferencia < *desfase_)
        desfase_ = diferencia;
    ultimaHora_ = std::max(ultimaHora_, hora);
}

void TeclasEnOrden::Corrida(std::pair<int, int> clave, quint64 desde)
{
    const auto it = std::find_if(hechas_.begin(), hechas_.end(), [&](const Hecha& h) { return h.clave == clave; });
    if (desde == 0) {
        if (it != hechas_.end())
            hechas_.erase(it);
        return;
    }
    const Hecha h{clave, desde, reloj_.elapsed()};
    if (it != hechas_.end())
        *it = h;
    else
        hechas_.push_back(h);
}

bool TeclasEnOrden::PulsadaMientrasCorria(std::pair<int, int> clave, quint64 hora) const
{
    if (hora == 0 || !desfase_)
        return false;
    const auto it = std::find_if(hechas_.cbegin(), hechas_.cend(), [&](const Hecha& h) { return h.clave == clave; });
    if (it == hechas_.cend())
        return false;
    // The handling's end on the window system's clock.
    const qint64 hasta = it->fin - *desfase_;
    return hora > it->desde && qint64(hora) < hasta;
}

bool TeclasEnOrden::Atajo(QKeyEvent* e)
{
    if (atajoEnTurno_)
        return false;
    // A command key held down: its repeats come as key presses, which drop them.
    const bool repeticion = EsOrden(e, ventana_ ? ventana_->window()->focusWidget() : nullptr) && e->isAutoRepeat();
    if (!repeticion && ocupado_ == 0 && espera_.empty())
        return false;
    e->accept();
    return true;
}

void TeclasEnOrden::Despacha()
{
    if (despachando_ || vigia_)
        return;
    const QScopedValueRollback<bool> despachando(despachando_, true);
    while (ocupado_ == 0 && !espera_.empty()) {
        Entrada en = std::move(espera_.front());
        espera_.pop_front();
        if (en.clic) {
            EntregaClic(en);
            continue;
        }
        std::unique_ptr<QKeyEvent> k = std::move(en.tecla);
        // The window hands the key to its focus widget of the moment (and
        // drops it while a modal dialog blocks the window), as for a key
        // typed now; a window no longer shown takes none.
        QWidget* w = ventana_ ? ventana_->window() : nullptr;
        if (!w || !w->isVisible())
            continue;
        QObject* hacia = w->windowHandle() ? static_cast<QObject*>(w->windowHandle()) : static_cast<QObject*>(w->focusWidget());
        if (!hacia)
            continue;
        // An accelerator is a shortcut of the active window: it waits until
        // the window is active again.
        const bool acelerador = EsOrden(k.get(), nullptr) && (k->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
        if (k->type() == QEvent::KeyPress && acelerador && !w->isActiveWindow() && !sinActivacion_) {
            en.tecla = std::move(k);
            espera_.push_front(std::move(en));
            EsperaActivacion(w);
            return;
        }
        // A press is tried as a shortcut first, as the window system tries it.
        if (k->type() == QEvent::KeyPress) {
            QObject* foco = w->focusWidget() ? static_cast<QObject*>(w->focusWidget()) : hacia;
            bool atajo = false;
            {
                const QScopedValueRollback<bool> enTurno(atajoEnTurno_, true);
                atajo = qt_sendShortcutOverrideEvent(foco, k->timestamp(), k->key(), k->modifiers(), k->text(),
                                                     k->isAutoRepeat(), ushort(k->count()));
            }
            if (atajo)
                continue;
        }
        const QScopedValueRollback<const QKeyEvent*> turno(turno_, k.get());
        QCoreApplication::sendEvent(hacia, k.get());
    }
}

bool TeclasEnOrden::RetieneClic(QObject* ventana, QMouseEvent* e)
{
    // Only while keys wait, and only the window's own (not one of its
    // widgets': Qt has given the focus by then), nor one handed on here.
    if (e == clicEnTurno_ || !ventana_)
        return false;
    QWidget* w = ventana_->window();
    if (!w->windowHandle() || ventana != w->windowHandle())
        return false;
    if (espera_.empty()) {
        if (e->type() != QEvent::MouseButtonRelease)
            pulsacionDescartada_ = false;
        return false;
    }
    // The window system hands a double-click over as a press and then the
    // double-click, which stands for the press: the press is not delivered.
    if (e->type() == QEvent::MouseButtonDblClick && espera_.back().clic && espera_.back().clic->tipo == QEvent::MouseButtonPress
        && espera_.back().clic->boton == e->button())
        espera_.back().clic->doble = true;
    QWidget* donde = w->childAt(e->position().toPoint());
    if (!donde)
        donde = w;
    espera_.push_back(Entrada{std::unique_ptr<QKeyEvent>(),
                              Clic{e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                                   e->buttons(), e->modifiers(), e->timestamp(), e->pointingDevice(), false,
                                   LoQueHay(w, donde, e->position().toPoint())},
                              donde});
    e->accept();
    return true;
}

void TeclasEnOrden::EntregaClic(Entrada& en)
{
    const Clic& c = *en.clic;
    QWidget* w = ventana_ ? ventana_->window() : nullptr;
    QWindow* hacia = w ? w->windowHandle() : nullptr;
    const bool suelta = c.tipo == QEvent::MouseButtonRelease;
    // Handed on through the window as the window system hands it, to what is
    // at its place now: dropped when that is no longer the widget clicked.
    QWidget* ahora = w ? w->childAt(c.lugar.toPoint()) : nullptr;
    if (w && !ahora)
        ahora = w;
    const bool vale = hacia && en.widget && en.widget->isEnabled() && en.widget->isVisible()
                      && (suelta ? !pulsacionDescartada_
                                 : ahora == en.widget && SigueIgual(c.bajo, w, ahora, c.lugar.toPoint()));
    if (!suelta)
        pulsacionDescartada_ = !vale;
    if (!vale || c.doble)
        return;
    QMouseEvent m(c.tipo, c.lugar, c.escena, c.global, c.boton, c.botones, c.teclas, c.dispositivo);
    m.setTimestamp(c.hora);
    const QScopedValueRollback<const QMouseEvent*> turno(clicEnTurno_, &m);
    QCoreApplication::sendEvent(hacia, &m);
}

namespace {

// The list or grid whose rows `w` shows (its viewport), or none.
QAbstractItemView* vistaDe(QWidget* w)
{
    auto* v = w ? qobject_cast<QAbstractItemView*>(w->parentWidget()) : nullptr;
    return v && v->viewport() == w ? v : nullptr;
}

} // namespace

TeclasEnOrden::Bajo TeclasEnOrden::LoQueHay(QWidget* ventana, QWidget* w, QPoint lugar)
{
    Bajo b;
    QAbstractItemView* v = vistaDe(w);
    if (!v)
        return b;
    const QPoint enLaVista = w->mapFrom(ventana, lugar);
    if (auto* cabecera = qobject_cast<QHeaderView*>(v)) {
        b.seccion = cabecera->logicalIndexAt(enLaVista);
        return b;
    }
    b.modelo = v->model();
    b.item = v->indexAt(enLaVista);
    b.habiaItem = b.item.isValid();
    b.texto = b.item.data(Qt::DisplayRole);
    return b;
}

bool TeclasEnOrden::SigueIgual(const Bajo& antes, QWidget* ventana, QWidget* w, QPoint lugar)
{
    const Bajo ahora = LoQueHay(ventana, w, lugar);
    if (ahora.seccion != antes.seccion)
        return false;
    if (!vistaDe(w) || qobject_cast<QHeaderView*>(vistaDe(w)))
        return true;
    // The same row or cell, still in the same model, under the point, and
    // showing what it showed (an item gone leaves an invalid index: the
    // click is not on it any more).
    return ahora.modelo == antes.modelo && (!antes.habiaItem || antes.item.isValid())
           && QModelIndex(antes.item) == QModelIndex(ahora.item) && ahora.texto == antes.texto;
}

void TeclasEnOrden::EsperaActivacion(QWidget* w)
{
    vigia_ = std::make_unique<Vigia>(*this, w);
}

void TeclasEnOrden::Descarta()
{
    espera_.clear();
    if (vigia_)
        vigia_.release()->deleteLater();
}

void TeclasEnOrden::Pulsada(const QObject* campo, int tecla)
{
    if (campo)
        pulsadas_.insert(tecla, campo);
    else
        pulsadas_.remove(tecla);
}

bool TeclasEnOrden::Soltada(const QObject* campo, int tecla)
{
    const auto it = pulsadas_.constFind(tecla);
    const bool propia = it != pulsadas_.cend() && campo && it.value() == campo;
    if (it != pulsadas_.cend())
        pulsadas_.erase(it);
    return propia;
}
