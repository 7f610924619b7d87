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
// close the form is asked about and kept for its end, when the program ends as
// it does idle. The wait for another program's lock lets the pending events
// through every few milliseconds (ado::LockWaitPause), so a close asked then is
// asked about at once; the wait itself goes on to its end. A request that came
// while the program could not answer (a workbook being written) is let through
// before any message box: once the box is up the window system drops a close of
// the window it blocks, and a key goes to the box. Every pending event is let
// through there, as the work's own pauses do, for a window system may count a
// close as the user's input (X11 does) and Esc is a key; the other commands it
// lets through are not run (Orden), and nothing of them reads the shop inside
// the lock's wait. A work that holds the shop in transactions (a voucher's
// print) begins with its question held (`libre` false): no box may wait over a
// transaction, so a close asked meanwhile is kept (GuardaCierre) for the moment
// the work lets it be asked (AvanceImpresion), or for the work's end.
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
}

class OrdenesFicha {
public:
    // `pideCierre`: the form's request to close, asked again when a close
    // kept or agreed meanwhile may be answered.
    OrdenesFicha(TeclasEnOrden& teclas, std::function<void()> pideCierre);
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
    // The handler of the boxes when the work began, under those the work
    // installs (a print's, which take a No as giving the print up).
    prompt::Handler* ManejadorDelTrabajo() const { return manejadorDelTrabajo_; }

    // Whether a close asked now may be asked about now (not while the work
    // holds the shop).
    bool PreguntaLibre() const { return preguntaLibre_; }
    void PonPreguntaLibre(bool libre) { preguntaLibre_ = libre; }
    // A close that may not be asked about now, kept for the moment it may.
    void GuardaCierre() { cierreEnEspera_ = true; }
    // The close kept, if any, asked about now.
    void PreguntaCierreGuardado();
    // The user agreed to close: the program ends when the works are over.
    void AcuerdaCierre() { cierrePendiente_ = true; }
    bool CierreAcordado() const { return cierrePendiente_; }

private:
    TeclasEnOrden& teclas_;
    std::function<void()> pideCierre_;
    int ordenes_ = 0;
    int trabajos_ = 0;
    QString trabajo_;
    bool trabajoCancelable_ = false;
    bool preguntaLibre_ = true;
    bool cierreEnEspera_ = false;
    bool cierrePendiente_ = false;
    prompt::Handler* manejadorDelTrabajo_ = nullptr;
    std::unique_ptr<ado::LockWaitPause> pausaBloqueo_;   // while a work runs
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
// question about a close; `libre` false holds that question from the start.
class OrdenesFicha::Trabajo {
public:
    Trabajo(OrdenesFicha& o, const QString& que, bool cancelable, bool libre = true);
    ~Trabajo();
    Trabajo(const Trabajo&) = delete;
    Trabajo& operator=(const Trabajo&) = delete;

private:
    OrdenesFicha& o_;
    Orden orden_;
};
