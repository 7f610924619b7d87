// Memory that runs out, and the ends of a program that cannot go on.
//
// Memory that runs out inside a statement or while its rows are stored is a
// failure of the statement (ado::outOfMemory), told by the routine that ran it
// as any other; so is memory refused to the work on a result's rows (the
// card's list, its order, its grid: ado::sinMemoriaFalla). Anywhere else (Qt,
// a window, another thread) it ends the program, from wherever it came (the start, an event handler, a
// nested event loop, a thread of its own): every transaction of the
// program's connections is rolled back, the user reads in the program's
// error box (error 7, routine "MemoriaAgotada") that the memory ran out and
// that what was being done was not done and nothing of it kept, the line
// goes to ZKERR.LOG, and the program ends as one that failed (exit code 1),
// never with an abort.
//
// The program's start (app/Arranque.h) and Qt's messages (app/MensajesDeQt.h)
// end the program through the same ends: told without a window (the error
// output and ZKERR.LOG), or in the program's error box where there is room
// for one.
#pragma once

#include <QApplication>
#include <QString>

namespace memoria {

// The message of the end where the memory ran out.
QString TextoSinMemoria();

// Exit code of a program whose memory ran out, or that could not start.
constexpr int kSalidaSinMemoria = 1;

// Under a limit of the address space, room kept for the end: taken before
// Qt starts (addresses only, no memory), handed back by every end before it
// tells anything.
void TomaReserva();
void LiberaReserva();

// The end of a program that has no window to tell it in: the error output
// (unless `dicho` says it has it already) and a line of ZKERR.LOG (answered
// "Abortar" without a box), and exit code 1 at once (nothing of the
// program's is undone: it did nothing yet, or what it did is beyond repair).
[[noreturn]] void TerminaSinVentana(long numero, const QString& texto, const char* rutina, bool dicho = false);

// The end told on the error output and in the program's error box (its one
// button; ZKERR.LOG written as it is answered), or without a box where
// there are no windows or too little memory for one; exit code 1.
[[noreturn]] void TerminaConCaja(long numero, const QString& texto, const char* rutina, bool dicho = false);

// The end where the memory ran out, from any thread: the transactions
// rolled back, the user told, exit code 1.
[[noreturn]] void Termina();

// Makes memory that runs out where nothing handles it (an exception out of
// a function that throws none, or out of a thread) end the program as
// everywhere else.
void InstalaFinSinMemoria();

// The program's QApplication: memory that runs out in an event's handler
// ends the program there (Qt lets no exception through its event loop).
class Aplicacion : public QApplication {
public:
    Aplicacion(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receptor, QEvent* evento) override;
};

} // namespace memoria
