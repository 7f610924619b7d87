// The programs' start and end under what the machine denies them: memory (a
// limit of the address space, ulimit -v or prlimit --as; a memory group's
// limit), threads, a screen.
//
// Memory that runs out inside a statement or while its rows are stored is a
// failure of the statement (ado::outOfMemory), told by the routine that ran it
// as any other. Anywhere else (Qt, a window, the card's list, another thread)
// it ends the program, from wherever it came (the start, an event handler, a
// nested event loop, a thread of its own): every transaction of the
// program's connections is rolled back, the user reads in the program's
// error box (as ReportaError shows it, error 7, routine "MemoriaAgotada")
// that the memory ran out and that what was being done was not done and
// nothing of it kept, the line goes to ZKERR.LOG, and the program ends as one
// that failed (exit code 1), never with an abort.
//
// A program that cannot open its window at all (its threads cannot be made,
// Qt cannot load its screen, too little memory is left for its windows)
// ends within seconds, before any window, saying why in Spanish on the error
// output (and in a box where one can still be shown) and in ZKERR.LOG
// (routine "Inicio"), with exit code 1: it never waits for a thread that
// could not be made.
#pragma once

#include <QApplication>
#include <QString>
#include <cstddef>
#include <functional>

namespace memoria {

// Runs a program: makes its QApplication from `argc` and `argv` and runs
// `cuerpo`, whose answer is the program's exit code. Before the
// QApplication, under a limit of the address space, the process takes
// memory as it needs it (one heap for all its threads, threads with stacks
// of 2 MB, windows drawn without the X server's shared memory) and keeps a
// reserve of address space for the message of its end; then every thread
// the windows wait for (Qt's painting thread, the accessibility bridge's
// D-Bus thread) is made at once, after checking that a thread can be made,
// and the memory left for the windows is checked.
int Ejecuta(int& argc, char** argv, const std::function<int()>& cuerpo);

// The message of the end where the memory ran out.
QString TextoSinMemoria();

// Exit code of a program whose memory ran out, or that could not start.
constexpr int kSalidaSinMemoria = 1;

// The memory the windows need to open (the card's, the article dialog's):
// a program that has less left before it makes them ends at once.
constexpr std::size_t kMemoriaParaVentanas = std::size_t(24) << 20;

} // namespace memoria
