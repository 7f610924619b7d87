// Keys in the order they were typed, for a form whose fields open the code
// search box.
//
// A form's key handlers may let pending events through before they end: the
// box opens its own connection on its first opening and reads its settings,
// a field validated on Enter reads the database, F5 opens a lookup. Keys the
// window system delivers meanwhile would be handled in the middle of another
// key: typed into the field the focus is about to leave, or into a box that
// is not ready yet and then writes the field's text over them. Typed fast
// (a barcode reader, a quick typist) such keys were lost or swapped.
//
// The form's key preview (an application event filter) hands every key of
// its window's focus widget to Entrega. A key is handled (the form's part,
// then its widget's) only when no other key is being handled; one that comes
// meanwhile waits, and the waiting keys are handed in the order they came,
// each to whatever holds the window's focus when its turn comes, as the
// window system would have had they come a moment later. A stretch of work
// that does not start from a key (a run started with the mouse, a choice in
// the box) holds the keys the same way while an Ocupado lives.
//
// Which keys are text and which are commands is the same for every form
// that uses this (the stock card, the article dialog):
// - Text: every key that is no command (characters, Backspace, Delete, Tab,
//   the arrows, Ctrl with a letter, and Enter in a field: it ends a code
//   typed, and a reader typing two codes types two). Each press and release
//   is kept, however many come, and handed on in the order typed, to the
//   box that holds the focus when its turn comes: a barcode typed during a
//   command lands whole and in order.
// - Commands: the function keys (F2 saves, F5 looks up, F7 the master, F9
//   runs the list ...), Esc, a key with Alt or Meta (an accelerator), and
//   Enter on a button (it clicks it). A command key that comes again while
//   its own command runs or already waits is run at most once more, never
//   once per press or repeat:
//   - held down it acts once, on its first press (its repeats are dropped,
//     busy or not);
//   - pressed again while its own handling runs (F9 during the run F9
//     started, F5 while its lookup is open) it is dropped. The window system
//     may hand such a press over only after the handling is over (the
//     handling let no events through in its last stretch: a list shown
//     whole, a save): it is told by its time, the window system's, and
//     dropped all the same when it was pressed before that handling ended;
//   - pressed while another command runs it waits once (a second press of
//     one already waiting is dropped), so it runs once afterwards.
//   Its release waits for nothing either (nor goes anywhere when its press
//   was dropped for its time).
// While keys wait, a key is no shortcut of the window yet (Atajo): it waits
// as a key press, and when its turn comes it is tried as a shortcut first,
// as the window system does, so an accelerator pressed during a command
// runs after it and not inside it. A shortcut is the active window's: a
// waiting accelerator (a key with Alt) waits, with the keys after it, until
// the window is active again (a message box of the command has just closed,
// and the window manager gives the window back its focus a moment later),
// at most kMsActivacion; then they are handed on as they are.
//
// The mouse keeps its place among the keys: while keys wait, a press,
// release or double-click on the window (as the window system hands it
// over, before Qt gives the focus on the press) waits behind them, and is
// handed on in its turn to the same widget, at the same place, with the same
// buttons and modifiers. It is dropped (and so is the release of a press
// dropped) when what was under it is no longer there: the widget is gone,
// disabled or hidden by then, another one is now under that place, or, on
// a list or a grid, another row or cell is under that place, or it shows
// something else (the list refilled, scrolled or sorted, the cell
// rewritten), or the list has another model. Keys typed before a click on another box land where they
// were typed, and a button clicked after keys acts after them.
// With no key waiting a click goes through at once, also during a command.
// Wheel and move events never wait.
//
// It also keeps, for the host protocol of the box (the key released in a
// field opens it), which field each key was typed into: a release counts for
// a field only when its press was typing in that field, not a command the
// form ran on the key down (F5, F9), a chord, or a key of another field or
// of the box.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QKeyEvent;
class QMouseEvent;
class QPointingDevice;
class QObject;
class QWidget;

class TeclasEnOrden {
public:
    explicit TeclasEnOrden(QWidget* ventana);
    ~TeclasEnOrden();
    TeclasEnOrden(const TeclasEnOrden&) = delete;
    TeclasEnOrden& operator=(const TeclasEnOrden&) = delete;

    // For the key preview, with a key press or release that `destino`, the
    // window's focus widget, is about to receive. `previa` is the form's
    // handling of the key (its key preview); it answers true when the key
    // must not reach `destino`. Returns true when the event filter must stop
    // the event: it waits its turn, or it was handled and delivered here.
    // Returns false only for the event on its way to `destino` from here.
    bool Entrega(QWidget* destino, QKeyEvent* e, const std::function<bool()>& previa);
    // For the key preview, with the ShortcutOverride event the window system
    // sends the focus widget before it tries a key as a shortcut: while keys
    // wait it takes the event (true, accepted), so the key comes as a key
    // press and waits its turn; false otherwise.
    bool Atajo(QKeyEvent* e);
    // Drops the waiting keys (the window is going).
    void Descarta();
    // A command key, as above, on its way to `destino` (modifier keys alone
    // are none).
    static bool EsOrden(const QKeyEvent* e, const QWidget* destino);

    // Keys wait while one lives (nested ones too); the waiting keys are
    // handed on when the last one ends.
    class Ocupado {
    public:
        explicit Ocupado(TeclasEnOrden& t);
        ~Ocupado();
        Ocupado(const Ocupado&) = delete;
        Ocupado& operator=(const Ocupado&) = delete;

    private:
        TeclasEnOrden& t_;
    };

    // The key `tecla` (a key code) was pressed in `campo`: typing there when
    // `campo` is given, anything else (a command, a chord, another widget)
    // when it is null.
    void Pulsada(const QObject* campo, int tecla);
    // The key was released: true when its press was typing in `campo`.
    bool Soltada(const QObject* campo, int tecla);

    // Keys and clicks waiting their turn (for tests).
    int EnEspera() const { return int(espera_.size()); }

    static constexpr int kMsActivacion = 2000;

private:
    class Vigia;
    class Raton;
    // What a click had under it on a list or a grid: the row or cell under
    // the point and what it showed (or a header's section), and the list's
    // model.
    struct Bajo {
        QPersistentModelIndex item;
        bool habiaItem = false;
        QVariant texto;
        QPointer<QAbstractItemModel> modelo;
        int seccion = -1;
    };
    static Bajo LoQueHay(QWidget* ventana, QWidget* w, QPoint lugar);
    static bool SigueIgual(const Bajo& antes, QWidget* ventana, QWidget* w, QPoint lugar);
    // A mouse press, release or double-click as the window had it (copied:
    // a mouse event's points are shared with the ones that come after it).
    struct Clic {
        QEvent::Type tipo;
        QPointF lugar, escena, global;
        Qt::MouseButton boton;
        Qt::MouseButtons botones;
        Qt::KeyboardModifiers teclas;
        quint64 hora;
        const QPointingDevice* dispositivo;
        bool doble = false;   // a press that made a double-click: the double-click stands for it
        Bajo bajo;            // what it had under it when it came
    };
    // A key, or a click on `widget`.
    struct Entrada {
        std::unique_ptr<QKeyEvent> tecla;
        std::optional<Clic> clic;
        QPointer<QWidget> widget;
    };
    // A mouse event the window is about to receive: true when it waits.
    bool RetieneClic(QObject* ventana, QMouseEvent* e);
    // Hands a waiting click on (or drops it).
    void EntregaClic(Entrada& c);
    void Despacha();
    // The window is not active and the next key is an accelerator: the keys
    // wait for the window's activation (or the time above).
    void EsperaActivacion(QWidget* w);
    // A key the window system hands over now: its time read on our clock.
    void Observa(const QKeyEvent* e);
    // The press of `clave` at `hora` (the window system's time) came while
    // that key's last handling ran.
    bool PulsadaMientrasCorria(std::pair<int, int> clave, quint64 hora) const;
    void Corrida(std::pair<int, int> clave, quint64 desde);

    QPointer<QWidget> ventana_;
    int ocupado_ = 0;
    bool despachando_ = false;
    const QKeyEvent* reenviada_ = nullptr;   // on its way to its widget from Entrega
    const QKeyEvent* turno_ = nullptr;       // a waiting key handed on: its turn has come
    bool atajoEnTurno_ = false;              // a waiting key tried as a shortcut
    const QMouseEvent* clicEnTurno_ = nullptr;   // a waiting click handed on
    bool pulsacionDescartada_ = false;           // its release is dropped too
    std::deque<Entrada> espera_;
    std::unique_ptr<Raton> raton_;   // the window's mouse, watched while keys wait
    // The command keys whose handling runs (nested ones too): key and modifiers.
    std::vector<std::pair<int, int>> enMano_;
    std::unique_ptr<Vigia> vigia_;   // waiting for the window's activation
    bool sinActivacion_ = false;     // the time for it is over: handed on as they are
    QHash<int, const QObject*> pulsadas_;
    // The window system's clock on ours: the least difference seen between
    // our clock and a key's time (that of a key handed over at once), and
    // the latest time seen.
    QElapsedTimer reloj_;
    std::optional<qint64> desfase_;
    quint64 ultimaHora_ = 0;
    // The last handling of each command key: the window system's time of
    // its press, and our clock's at the handling's end (read on the window
    // system's clock when a press is judged, as known best by then).
    struct Hecha {
        std::pair<int, int> clave;
        quint64 desde;
        qint64 fin;
    };
    std::vector<Hecha> hechas_;
    std::vector<int> sinSoltar_;   // command keys whose press was dropped for its time: their releases go too
};
