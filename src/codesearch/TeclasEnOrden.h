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
// It also keeps, for the host protocol of the box (the key released in a
// field opens it), which field each key was typed into: a release counts for
// a field only when its press was typing in that field, not a command the
// form ran on the key down (F5, F9), a chord, or a key of another field or
// of the box.
#pragma once

#include <QHash>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;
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

    // Keys waiting their turn (for tests).
    int EnEspera() const { return int(espera_.size()); }

private:
    void Despacha();

    QPointer<QWidget> ventana_;
    int ocupado_ = 0;
    bool despachando_ = false;
    const QKeyEvent* reenviada_ = nullptr;   // on its way to its widget from Entrega
    const QKeyEvent* turno_ = nullptr;       // a waiting key handed on: its turn has come
    std::deque<std::unique_ptr<QKeyEvent>> espera_;
    QHash<int, const QObject*> pulsadas_;
};
