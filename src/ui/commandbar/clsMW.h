// clsMW: wheel scrolling for controls that do not scroll one line per wheel
// notch on their own: data grids with a split scroll bar, scroll bars, and
// the flexible grids and lists.
//
// A form creates one instance and calls InitMouseWheel with a control; from
// then on every vertical wheel notch that reaches the control becomes one
// line of vertical scrolling. The control is hooked by an event filter (on
// the control, and on its viewport for a scroll area) that runs a handler
// before or after the control's own handling, as the control's two message
// tables say (up to 32 message numbers each; -1 = every message). The wheel
// handler scrolls and then consumes the wheel event, so that the control's
// own wheel handling (three lines per notch) does not scroll again.
//
// The hook goes with the control when the control is destroyed; the
// control's key stays registered, so the same instance does not hook another
// control that comes to the same address. Destroying the instance unhooks
// every control still alive. Errors are written to the system log and shown
// in a message box titled "Error in clsMW.<routine>".
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVector>

class QWidget;

class clsMW : public QObject {
    Q_OBJECT
public:
    // Windows message numbers the tables hold.
    static constexpr int WM_NULL = 0x0000;
    static constexpr int WM_DESTROY = 0x0002;
    static constexpr int WM_MOUSEWHEEL = 0x020A;
    static constexpr int ALL_MESSAGES = -1;
    static constexpr int MSG_ENTRIES = 32;
    enum Tabla { MSG_BEFORE = 1, MSG_AFTER = 2, MSG_BEFORE_AND_AFTER = 3 };

    explicit clsMW(QObject* parent = nullptr);
    ~clsMW() override;

    // Hooks the control and adds WM_MOUSEWHEEL to its "before" table; true
    // when the control was hooked.
    bool InitMouseWheel(QWidget* lhWnd);

    // The message tables of a hooked control (nothing for another control).
    void AddMsg(QWidget* lhWnd, int uMsg, int cuando = MSG_AFTER);
    void DelMsg(QWidget* lhWnd, int uMsg, int cuando = MSG_AFTER);
    // Count and entries of a table (count 0 none, -1 every message).
    QVector<int> Mensajes(QWidget* lhWnd, int cuando) const;

    // Whether the control's key is registered / its hook is still in place.
    bool Registrado(QWidget* lhWnd) const;
    bool Enganchado(QWidget* lhWnd) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct TablaMensajes {
        int cuenta = 0;
        QVector<int> entradas;  // MSG_ENTRIES slots, 0 = free
    };
    struct Bloque {
        QPointer<QWidget> ventana;
        QList<QPointer<QObject>> filtrados;  // the control and its viewport
        TablaMensajes antes, despues;
        int anidado = 0;
        bool valido = true;   // false once released
    };

    bool ssc_Subclass(QWidget* lhWnd);
    void zAddMsg(int uMsg, TablaMensajes& t);
    void zDelMsg(int uMsg, TablaMensajes& t);
    static bool zFiltra(const TablaMensajes& t, int uMsg);
    void ReportSubclassError(const QString& rutina, const QString& mensaje);
    // The handler: one line of vertical scrolling per wheel message; true
    // when it scrolled.
    bool WheelScroll(bool antes, QWidget* lhWnd, QEvent* e);
    void liberaVentana(const QString& clave);
    static QString claveDe(const void* p);

    QMap<QString, Bloque> ventanas_;
    QStringList orden_;                     // keys in the order of registration
    QMap<const QObject*, QString> filtros_; // hooked object -> key
    QEvent* reenvio_ = nullptr;             // an event handed back to the control
};
