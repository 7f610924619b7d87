// OrdenesFicha: the stock card's one-command gate, and the long works among
// its commands.
//
// A command of the form (a click, a key, a choice) holds an Orden while it
// runs: another one that comes meanwhile (a click let through while the first
// waits or lets events pass, a second click of a double click) is not run (the
// entry points ask Ocupada()), and the keys typed meanwhile wait for its end
// (TeclasEnOrden), when they are handed on in order.
//
// A long work (a command that reads or writes for a while: the query, an
// export, a voucher's print) holds a Trabajo: while one runs, a request to
// close the form is asked about, and a close agreed is kept for its end, when
// the program ends as it does idle. The question stops nothing: it is a box
// that does not wait (prompt::MsgBoxSinEspera), answered whenever the user
// does, while the work goes on under it (and keeps letting the events
// through, inside its transactions too: the box waits for nothing of the
// shop). While it is up it counts as a command (Orden): no other one runs,
// and the keys typed before it wait for its answer. The wait for another
// program's lock lets the pending events through every few milliseconds
// (ado::LockWaitPause), so a close asked then is asked about at once; the
// wait itself goes on to its end. A request that came while the program could
// not answer (a workbook being written) is let through before any message
// box: once the box is up the window system drops a close of the window it
// blocks, and a key goes to the box. Every pending event is let through there,
// as the work's own pauses do, for a window system may count a close as the
// user's input (X11 does) and Esc is a key; the other commands it lets through
// are not run (Orden), and nothing of them reads the shop inside the lock's
// wait. A close that ends the work itself (a print waiting for the
// workstation's turn gives itself up) is not asked about: it is kept
// (GuardaCierre), and the program ends once the work is over.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "codesearch/TeclasEnOrden.h"

namespace ado {
class LockWaitPause;
}
namespace prompt {
class Handler;
class PreguntaAbierta;
}

class OrdenesFicha {
public:
    // `pideCierre`: the form's request to close, asked again when a close
    // kept or agreed meanwhile may be answered. `alTerminar`: runs when the
    // works are over (the outer one ends), before that.
    OrdenesFicha(TeclasEnOrden& teclas, std::function<void()> pideCierre, std::function<void()> alTerminar = {});
    ~OrdenesFicha();
    OrdenesFicha(const OrdenesFicha&) = delete;
    OrdenesFicha& operator=(const OrdenesFicha&) = delete;

    class Orden;
    class Trabajo;

    // A command runs: another one is not run now.
    bool Ocupada() const { return ordenes_ > 0; }
    // A long work runs (nested ones counted).
    bool EnTrabajo() const { return trabajos_ > 0; }
    // What the outer work is ("La consulta", ...), and whether it can be
    // cancelled (an export, while its notice window is up).
    const QString& QueTrabajo() const { return trabajo_; }
    bool TrabajoCancelable() const { return trabajoCancelable_; }
    // The question about a close is the window's own: it goes to the handler
    // of the boxes when the work began, under those the work installs (a
    // print's would take a No for giving the print up, and keep a box while
    // its transaction is open). Pregunta waits for the answer;
    // PreguntaSinEspera does not (see prompt::MsgBoxSinEspera); its words
    // may be brought to the moment while it is up (CambiaPregunta: the work
    // moved on, or ended, under it).
    int Pregunta(const QString& texto, int estilo, const QString& titulo);
    void PreguntaSinEspera(const QString& texto, int estilo, const QString& titulo,
                           std::function<void(int)> alResponder);
    void CambiaPregunta(const QString& texto);

    // A close that the work takes as its own end: no question, the program
    // ends once the work is over.
    void GuardaCierre() { cierreEnEspera_ = true; }
    // The question about a close is up, from its opening to its answer: it
    // holds the form as a command does.
    void AbrePregunta();
    void CierraPregunta();
    bool Preguntando() const { return pregunta_ != nullptr; }
    // The user agreed to close: the program ends when the works are over.
    void AcuerdaCierre() { cierrePendiente_ = true; }
    bool CierreAcordado() const { return cierrePendiente_; }

private:
    TeclasEnOrden& teclas_;
    std::function<void()> pideCierre_;
    std::function<void()> alTerminar_;
    int ordenes_ = 0;
    int trabajos_ = 0;
    QString trabajo_;
    bool trabajoCancelable_ = false;
    bool cierreEnEspera_ = false;
    bool cierrePendiente_ = false;
    prompt::Handler* manejadorDelTrabajo_ = nullptr;
    std::unique_ptr<ado::LockWaitPause> pausaBloqueo_;   // while a work runs
    std::unique_ptr<Orden> pregunta_;                    // while the question is up
    std::shared_ptr<prompt::PreguntaAbierta> preguntaSinEspera_;   // its box, while it is up
};

// One command, while it lives.
class OrdenesFicha::Orden {
public:
    explicit Orden(OrdenesFicha& o);
    ~Orden();
    Orden(const Orden&) = delete;
    Orden& operator=(const Orden&) = delete;

private:
    OrdenesFicha& o_;
    TeclasEnOrden::Ocupado teclas_;   // released after the count: the keys find the form free
};

// One long work, while it lives (a command too). `que` names it in the
// question about a close.
class OrdenesFicha::Trabajo {
public:
    Trabajo(OrdenesFicha& o, const QString& que, bool cancelable);
    ~Trabajo();
    Trabajo(const Trabajo&) = delete;
    Trabajo& operator=(const Trabajo&) = delete;

private:
    OrdenesFicha& o_;
    Orden orden_;
};
