#include "ui/EnPantalla.h"

#include "platform/prompt/QtPrompt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// The frame a window manager puts around a window not yet shown: a title bar
// and thin borders. Once shown, the window's own frame is measured.
const QMargins kMarcoSupuesto(4, 32, 4, 4);

// Where a pixel of the program is not a whole number of the screen's (a
// desktop at 300 dpi: 3.125 of them), Qt rounds the frame it reports and the
// window's place to the program's pixels, up to one of them each way: the
// frame is taken that much larger, so that it stays inside.
QMargins holguraDe(const QWidget* w)
{
    const qreal escala = w->devicePixelRatioF();
    return escala == std::floor(escala) ? QMargins() : QMargins(1, 1, 1, 1);
}

QMargins marcoDe(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    if (w->isVisible() && w->windowHandle()) {
        const QMargins m = w->windowHandle()->frameMargins();
        if (!m.isNull())
            return m + holguraDe(w);
    }
    return kMarcoSupuesto;
}

bool esVentanaAjustable(const QWidget* w)
{
    if (!w || !w->isWindow() || prompt::SeColocaSola(w))
        return false;   // a message box places itself, on its window's monitor
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
        break;
    default:
        return false;   // menus, pop-ups and tooltips place themselves
    }
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

QScreen* pantallaDe(const QWidget* ventana)
{
    QScreen* pantalla = ventana->screen();
    if (!pantalla && ventana->parentWidget())
        pantalla = ventana->parentWidget()->screen();
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    return pantalla;
}

// The largest size a window with that frame takes in the free area.
QSize maximoEn(const QRect& libre, const QMargins& marco)
{
    return QSize(qMax(1, libre.width() - marco.left() - marco.right()),
                 qMax(1, libre.height() - marco.top() - marco.bottom()));
}

// The size a window of that size takes in the free area with that frame:
// one wider or taller than it is made to fit, even below the least size its
// form asked for (which is lowered to it).
QSize cabiendo(QWidget* ventana, const QSize& tamano, const QRect& libre, const QMargins& marco)
{
    const QSize maximo = maximoEn(libre, marco);
    if (ventana->minimumWidth() > maximo.width())
        ventana->setMinimumWidth(maximo.width());
    if (ventana->minimumHeight() > maximo.height())
        ventana->setMinimumHeight(maximo.height());
    return tamano.boundedTo(maximo);
}

// A window wider or taller than the free area (with its frame) is made to
// fit. True when it was.
bool achica(QWidget* ventana, const QRect& libre, const QMargins& marco)
{
    const QSize cabe = maximoEn(libre, marco);
    if (ventana->width() <= cabe.width() && ventana->height() <= cabe.height())
        return false;
    ventana->resize(cabiendo(ventana, ventana->size(), libre, marco));
    return true;
}

// The nearest top-left corner that keeps a frame of that size inside the area.
QPoint dentroDe(QPoint esquina, const QSize& conMarco, const QRect& libre)
{
    esquina.setX(qBound(libre.left(), esquina.x(), libre.right() + 1 - conMarco.width()));
    esquina.setY(qBound(libre.top(), esquina.y(), libre.bottom() + 1 - conMarco.height()));
    return esquina;
}

// Fits every window as it is shown and, until it has been mapped and placed,
// checks where the window manager put it.
class AjusteDeVentanas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            if (o->isWidgetType() && esVentanaAjustable(static_cast<QWidget*>(o))) {
                auto* w = static_cast<QWidget*>(o);
                ui::AjustaAPantalla(w);
                if (!porColocar_.contains(w))
                    porColocar_ << w;
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Where the window system (its manager) put or sized the window.
            if (e->spontaneous() && vigilada(o))
                ui::MeteEnPantalla(static_cast<QWidget*>(o));
            else if (e->type() == QEvent::Resize && o->isWidgetType())
                siNoCabe(static_cast<QWidget*>(o));
            break;
        case QEvent::Expose:
            if (!porColocar_.isEmpty() && o->isWindowType() && static_cast<QWindow*>(o)->isExposed()) {
                for (const QPointer<QWidget>& w : std::as_const(porColocar_))
                    if (w && w->windowHandle() == o)
                        ultimaRevision(w);
            }
            break;
        case QEvent::Hide:
            if (vigilada(o))
                porColocar_.removeAll(static_cast<QWidget*>(o));
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool vigilada(QObject* o)
    {
        if (porColocar_.isEmpty() || !o->isWidgetType())
            return false;
        porColocar_.removeAll(nullptr);
        return porColocar_.contains(static_cast<QWidget*>(o));
    }
    // Exposed: what the window manager did in the same breath is checked
    // once more, then the window is the user's. Not at its activation, which
    // some platforms give a new window before the manager has placed it.
    void ultimaRevision(QWidget* w)
    {
        QTimer::singleShot(0, w, [this, p = QPointer<QWidget>(w)] {
            if (!p)
                return;
            ui::MeteEnPantalla(p);
            porColocar_.removeAll(p);
        });
    }
    // A placed window may be moved by the user wherever he likes (across
    // monitors too), but one made larger than the whole desktop's free area
    // later (its window manager, a late resize of its own) is never left so:
    // it is fitted once the events at hand are over, once however many
    // resizes come meanwhile.
    void siNoCabe(QWidget* w)
    {
        if (!w->isWindow() || !w->isVisible() || porAchicar_.contains(w) || !esVentanaAjustable(w))
            return;
        const QScreen* pantalla = pantallaDe(w);
        if (!pantalla)
            return;
        const QSize maximo = maximoEn(pantalla->availableVirtualGeometry(), marcoDe(w));
        if (w->width() <= maximo.width() && w->height() <= maximo.height())
            return;
        porAchicar_ << w;
        QTimer::singleShot(0, w, [this, p = QPointer<QWidget>(w)] {
            porAchicar_.removeAll(p);
            porAchicar_.removeAll(nullptr);
            if (p)
                ui::MeteEnPantalla(p);
        });
    }
    QList<QPointer<QWidget>> porColocar_;
    QList<QPointer<QWidget>> porAchicar_;
};

} // namespace

namespace ui {

void AjustaAPantalla(QWidget* ventana)
{
    if (!esVentanaAjustable(ventana))
        return;
    QScreen* pantalla = pantallaDe(ventana);
    if (!pantalla)
        return;
    const QRect libre = pantalla->availableGeometry();
    const QMargins marco = marcoDe(ventana);

    // A window its form did not size (Qt alone caps it at two thirds of the
    // screen, below what the form's labels and fields need) opens at the size
    // its layout asks for; the screen's limit follows.
    if (!ventana->testAttribute(Qt::WA_Resized) && ventana->layout()) {
        QSize natural = ventana->sizeHint().expandedTo(ventana->minimumSize());
        if (ventana->layout()->hasHeightForWidth())
            natural.setHeight(qMax(natural.height(), ventana->layout()->totalHeightForWidth(natural.width())));
        natural = natural.boundedTo(ventana->maximumSize());
        if (natural.isValid() && (natural.width() > ventana->width() || natural.height() > ventana->height()))
            ventana->resize(natural.expandedTo(ventana->size()));
    }

    const bool achicada = achica(ventana, libre, marco);
    // The window with its frame, and whether its form (or an earlier show) placed it.
    const QSize conMarco = ventana->size().grownBy(marco);
    const bool colocada = ventana->testAttribute(Qt::WA_Moved);
    if (!achicada && colocada && libre.contains(QRect(ventana->pos(), conMarco)))
        return;
    QPoint destino = ventana->pos();
    if (achicada || !colocada) {
        // Centred over the window it belongs to, or on the screen: a window
        // the form did not place is given its place, not left to the window
        // manager.
        const QWidget* padre = ventana->parentWidget() ? ventana->parentWidget()->window() : nullptr;
        const QRect sobre = padre && padre->isVisible() ? padre->frameGeometry() : libre;
        destino = sobre.center() - QPoint(conMarco.width() / 2, conMarco.height() / 2);
    }
    ventana->move(dentroDe(destino, conMarco, libre));
}

void MeteEnPantalla(QWidget* ventana)
{
    if (!esVentanaAjustable(ventana) || !ventana->isVisible())
        return;
    // Where the window stands as the window system has it: Qt's record can
    // be a place a window manager reported while it framed the window, and
    // never corrected when it then put it elsewhere (above the screen). The
    // screen is the one that place is on (Qt's may not have followed a move
    // yet), else the window's.
    const prompt::x11::Lugar esta = prompt::LugarEnPantalla(ventana);
    QScreen* pantalla = QGuiApplication::screenAt(esta.conMarco().center());
    if (!pantalla)
        pantalla = pantallaDe(ventana);
    if (!pantalla)
        return;
    const QRect libre = pantalla->availableGeometry();
    const QMargins real = esta.marco + holguraDe(ventana);
    if (libre.contains(esta.dentro.marginsAdded(real)))
        return;
    // Made to fit with the frame it will have (a usual one while it is not
    // known), and moved in with the one it has.
    const QMargins marco = esta.marco.isNull() ? marcoDe(ventana) : real;
    const QSize tamano = cabiendo(ventana, esta.dentro.size(), libre, marco);
    const QPoint arriba(real.left(), real.top());
    const QRect destino(dentroDe(esta.dentro.topLeft() - arriba, tamano.grownBy(marco), libre) + arriba, tamano);
    if (ventana->geometry() != destino)
        ventana->setGeometry(destino);
    else
        prompt::x11::PideLugar(ventana->windowHandle(), destino);   // Qt takes it for there already and asks nothing
}

void ColocaEnPantalla(QWidget* ventana, const QRect& lugar)
{
    if (!ventana || !ventana->isWindow())
        return;
    ventana->resize(lugar.size());
    ventana->move(lugar.topLeft());
    QScreen* pantalla = QGuiApplication::screenAt(QRect(lugar.topLeft(), ventana->size()).center());
    if (!pantalla)
        pantalla = pantallaDe(ventana);
    if (!pantalla)
        return;
    const QRect libre = pantalla->availableGeometry();
    const QMargins marco = marcoDe(ventana);
    achica(ventana, libre, marco);
    ventana->move(dentroDe(lugar.topLeft(), ventana->size().grownBy(marco), libre));
}

QSize TamanoMaximo(const QWidget* ventana)
{
    const QScreen* pantalla = ventana ? pantallaDe(ventana) : nullptr;
    if (!pantalla)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return maximoEn(pantalla->availableGeometry(), marcoDe(ventana));
}

void InstalaAjusteDeVentanas()
{
    static QPointer<AjusteDeVentanas> filtro;
    if (filtro || !qApp)
        return;
    filtro = new AjusteDeVentanas(qApp);
    qApp->installEventFilter(filtro);
}

} // namespace ui
