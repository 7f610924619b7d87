// The programs' memory: how they take it under a limit of their address space
// (ulimit -v, prlimit --as), and how they end when it runs out.
//
// Memory that runs out inside a statement or while its rows are stored is a
// failure of the statement (ado::outOfMemory), told by the routine that ran it
// as any other. Anywhere else (Qt, a window, the card's list) it ends the
// program, from wherever it came (the start, an event handler, a nested event
// loop): every transaction of the program's connections is rolled back, the
// user reads in a message box that the memory ran out and that what was being
// done was not done and nothing of it kept, and the program ends as one that
// failed (exit code 1), never with an abort.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace memoria {

// Runs a program: makes its QApplication from `argc` and `argv` and runs
// `cuerpo`, whose answer is the program's exit code. Before the
// QApplication, under a limit of the address space, the process takes
// memory as it needs it (one heap for all its threads; Qt's painting threads
// made at once and kept, so that no painting waits for a thread that can no
// longer be made) and keeps a reserve of address space for the message of
// its end.
int Ejecuta(int& argc, char** argv, const std::function<int()>& cuerpo);

// The message of the end (title: the program's).
QString TextoSinMemoria();

// Exit code of a program whose memory ran out.
constexpr int kSalidaSinMemoria = 1;

} // namespace memoria
