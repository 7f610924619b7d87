/*
 * Turns vertical wheel events on hooked controls into single steps of a scroll bar. Hooking stores
 * a block per control, keyed by the control's address, and maps each filtered object back to that
 * key; the event filter follows the map to the block, whose two tables decide whether the handler
 * runs before or after the control's own handling. Tables can be filled only once the control is
 * hooked, and later calls look the block up again by key. Destroying the control marks its block
 * invalid, while destroying the instance removes filters and blocks.
 */
#include "ui/commandbar/clsMW.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <syslog.h>

#include "platform/prompt/Prompt.h"

namespace {

// The Windows message that a Qt event stands for in the tables; events
// without one get numbers above the Windows range.
int numeroMensaje(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::Wheel: {
        // The type has just been checked, so the cast holds. A diagonal turn has a nonzero y and
        // counts as vertical.
        const auto* w = static_cast<const QWheelEvent*>(e);
        return w->angleDelta().y() != 0 ? clsMW::WM_MOUSEWHEEL : 0x020E;  // horizontal: WM_MOUSEHWHEEL
    }
    case QEvent::Destroy:
        return clsMW::WM_DESTROY;
    default:
        return 0x10000 + int(e->type());
    }
}

} // namespace

clsMW::clsMW(QObject* parent) : QObject(parent) {}

clsMW::~clsMW()
{
    // Backwards, because each release removes its own key from orden_ and the lower indexes must
    // stay valid.
    for (int i = orden_.size() - 1; i >= 0; --i)
        liberaVentana(orden_.at(i));
}

QString clsMW::claveDe(const void* p)
{
    return QString::number(quintptr(p)) + QLatin1Char('h');
}

bool clsMW::InitMouseWheel(QWidget* lhWnd)
{
    if (!ssc_Subclass(lhWnd))
        return false;
    // Must follow the hooking, since AddMsg ignores a control without a valid block.
    AddMsg(lhWnd, WM_MOUSEWHEEL, MSG_BEFORE);
    return true;
}

bool clsMW::ssc_Subclass(QWidget* lhWnd)
{
    if (!lhWnd) {
        ReportSubclassError(QStringLiteral("ssc_Subclass"), QStringLiteral("Invalid window handle"));
        return false;
    }
    const QString clave = claveDe(lhWnd);
    if (ventanas_.contains(clave)) {
        ReportSubclassError(QStringLiteral("ssc_Subclass"), QStringLiteral("Window handle is already subclassed"));
        return false;
    }
    Bloque b;
    b.ventana = lhWnd;
    // All 32 slots exist from the start, so zAddMsg can write any index below MSG_ENTRIES; cuenta
    // tells how many are in use.
    b.antes.entradas.fill(0, MSG_ENTRIES);
    b.despues.entradas.fill(0, MSG_ENTRIES);
    QList<QObject*> objetos{lhWnd};
    // A scroll area's viewport receives events of its own, so it is filtered too, under the same
    // key as the control.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(lhWnd))
        objetos << area->viewport();
    for (QObject* o : objetos) {
        o->installEventFilter(this);
        b.filtrados << o;
        filtros_.insert(o, clave);
    }
    // The control's destruction releases its hook; the key stays registered.
    connect(lhWnd, &QObject::destroyed, this, [this, clave] {
        auto it = ventanas_.find(clave);
        if (it == ventanas_.end())
            return;
        it->valido = false;
        // Entries are found by key, not by object, so the viewport's goes as well. These are raw
        // pointers that must not outlive their objects.
        for (auto f = filtros_.begin(); f != filtros_.end();)
            f = f.value() == clave ? filtros_.erase(f) : std::next(f);
    });
    ventanas_.insert(clave, b);
    orden_ << clave;
    return true;
}

void clsMW::liberaVentana(const QString& clave)
{
    auto it = ventanas_.find(clave);
    if (it == ventanas_.end())
        return;
    if (it->valido) {
        it->antes.cuenta = it->despues.cuenta = 0;
        for (const QPointer<QObject>& o : it->filtrados)
            if (o)
                o->removeEventFilter(this);
        // Drops the connection to destroyed, whose lambda would otherwise still look for this key.
        if (it->ventana)
            disconnect(it->ventana, nullptr, this, nullptr);
        for (auto f = filtros_.begin(); f != filtros_.end();)
            f = f.value() == clave ? filtros_.erase(f) : std::next(f);
    }
    ventanas_.erase(it);
    orden_.removeAll(clave);
}

void clsMW::AddMsg(QWidget* lhWnd, int uMsg, int cuando)
{
    auto it = ventanas_.find(claveDe(lhWnd));
    if (it == ventanas_.end() || !it->valido)
        return;
    // cuando is a bit mask: 3 changes both tables.
    if (cuando & MSG_BEFORE)
        zAddMsg(uMsg, it->antes);
    if (cuando & MSG_AFTER)
        zAddMsg(uMsg, it->despues);
}

void clsMW::DelMsg(QWidget* lhWnd, int uMsg, int cuando)
{
    auto it = ventanas_.find(claveDe(lhWnd));
    if (it == ventanas_.end() || !it->valido)
        return;
    if (cuando & MSG_BEFORE)
        zDelMsg(uMsg, it->antes);
    if (cuando & MSG_AFTER)
        zDelMsg(uMsg, it->despues);
}

QVector<int> clsMW::Mensajes(QWidget* lhWnd, int cuando) const
{
    auto it = ventanas_.find(claveDe(lhWnd));
    if (it == ventanas_.end())
        return {};
    // With both bits set, the "before" table is the one returned.
    const TablaMensajes& t = cuando & MSG_BEFORE ? it->antes : it->despues;
    // The braces make a list whose first element is the count, not a vector of that size. For
    // ALL_MESSAGES the loop adds nothing and the result is just -1.
    QVector<int> out{t.cuenta};
    for (int i = 0; i < t.cuenta; ++i)
        out << t.entradas.at(i);
    return out;
}

bool clsMW::Registrado(QWidget* lhWnd) const
{
    return ventanas_.contains(claveDe(lhWnd));
}

bool clsMW::Enganchado(QWidget* lhWnd) const
{
    auto it = ventanas_.find(claveDe(lhWnd));
    return it != ventanas_.end() && it->valido && it->ventana;
}

void clsMW::zAddMsg(int uMsg, TablaMensajes& t)
{
    if (uMsg == ALL_MESSAGES) {
        t.cuenta = ALL_MESSAGES;
        return;
    }
    // A specific message ends the "every message" state and starts the table afresh. For example,
    // a table holding 0x020A, set to ALL_MESSAGES and then given 2, ends with cuenta 1 and only 2
    // in force.
    if (t.cuenta == ALL_MESSAGES)
        t.cuenta = 0;
    if (t.cuenta >= MSG_ENTRIES) {
        ReportSubclassError(QStringLiteral("zAddMsg"),
                            QStringLiteral("Message table overflow. Either increase the value of Const MSG_ENTRIES "
                                           "or use ALL_MESSAGES instead of specific message values"));
        return;
    }
    for (int i = 0; i < t.cuenta; ++i) {
        if (t.entradas.at(i) == 0) {
            t.entradas[i] = uMsg;
            return;
        }
        if (t.entradas.at(i) == uMsg)
            return;
    }
    t.entradas[t.cuenta] = uMsg;
    ++t.cuenta;
}

void clsMW::zDelMsg(int uMsg, TablaMensajes& t)
{
    if (uMsg == ALL_MESSAGES) {
        t.cuenta = 0;
        return;
    }
    for (int i = 0; i < t.cuenta; ++i) {
        if (t.entradas.at(i) == uMsg) {
            // The slot is freed but cuenta stays, so later entries keep their places: 0x020A, 2
            // becomes 0, 2 with cuenta still 2, and the next message added takes slot 0.
            t.entradas[i] = 0;
            return;
        }
    }
    ReportSubclassError(QStringLiteral("zDelMsg"), QStringLiteral("Message &H") +
                                                       QString::number(uMsg, 16).toUpper() +
                                                       QStringLiteral(" not found in table"));
}

bool clsMW::zFiltra(const TablaMensajes& t, int uMsg)
{
    if (t.cuenta == ALL_MESSAGES)
        return true;
    // Zero marks a free slot, so WM_NULL matches only through ALL_MESSAGES.
    for (int i = 0; i < t.cuenta; ++i)
        if (t.entradas.at(i) == uMsg && uMsg != 0)
            return true;
    return false;
}

void clsMW::ReportSubclassError(const QString& rutina, const QString& mensaje)
{
    const QByteArray linea = (QStringLiteral("clsMW.") + rutina + QStringLiteral(": ") + mensaje).toUtf8();
    syslog(LOG_ERR, "%s", linea.constData());
    prompt::MsgBox(mensaje + QLatin1Char('.'), prompt::vbExclamation, QStringLiteral("Error in clsMW.") + rutina);
}

bool clsMW::eventFilter(QObject* o, QEvent* e)
{
    // sendEvent below passes through this same filter; letting the event by here is what gets it
    // to the control and stops endless recursion.
    if (e == reenvio_)
        return false;  // the control's own handling, asked for by the "after" table
    const auto f = filtros_.constFind(o);
    if (f == filtros_.constEnd())
        return false;
    const QString clave = f.value();
    auto it = ventanas_.find(clave);
    if (it == ventanas_.end() || !it->valido || !it->ventana)
        return false;
    QWidget* ventana = it->ventana;
    const int msg = numeroMensaje(e);
    const bool despues = zFiltra(it->despues, msg);
    ++it->anidado;
    bool consumido = false;
    if (zFiltra(it->antes, msg))
        consumido = WheelScroll(true, ventana, e);
    // Skipped when the "before" handler has scrolled, so one notch does not scroll twice.
    if (!consumido && despues) {
        // the control's own handling first, then the handler
        QEvent* antes = reenvio_;
        // The previous value is kept because the control's handling may cause another filtered
        // event to be sent back in the same way.
        reenvio_ = e;
        QCoreApplication::sendEvent(o, e);
        reenvio_ = antes;
        WheelScroll(false, ventana, e);
        // True whatever the handler returned: the control has already had the event, and false
        // would deliver it a second time.
        consumido = true;
    }
    // Looked up afresh, as the calls above can run code that changes the map.
    it = ventanas_.find(clave);
    if (it != ventanas_.end())
        --it->anidado;
    return consumido;
}

bool clsMW::WheelScroll(bool antes, QWidget* lhWnd, QEvent* e)
{
    (void)antes;
    // Lets other messages, the horizontal wheel included, go on to the control, and makes the cast
    // below valid.
    if (numeroMensaje(e) != WM_MOUSEWHEEL)
        return false;
    const auto* rueda = static_cast<const QWheelEvent*>(e);
    // Only the sign counts: a y of -120 or of -240 gives one step down, and 120 one step up.
    const auto accion =
        rueda->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    QScrollBar* barra = nullptr;
    if (lhWnd->property("TypeName").toString() == QLatin1String("DataGrid")) {
        // a data grid scrolls through the vertical scroll bar of its split
        for (QScrollBar* s : lhWnd->findChildren<QScrollBar*>())
            if (s->objectName() == QLatin1String("DataGridSplitVScroll"))
                barra = s;
        // A data grid without that bar is left to its own handling, even if it is also an item
        // view.
        if (!barra)
            return false;
    } else if (auto* s = qobject_cast<QScrollBar*>(lhWnd)) {
        barra = s;
    } else if (auto* v = qobject_cast<QAbstractItemView*>(lhWnd)) {
        barra = v->verticalScrollBar();
    } else {
        return false;
    }
    barra->triggerAction(accion);
    // Also true when the bar is already at its end and does not move, so the event is still
    // consumed.
    return true;
}
