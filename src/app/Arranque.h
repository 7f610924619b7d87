// The programs' start under what the machine denies them: memory (a limit of
// the address space, ulimit -v or prlimit --as; a memory group's limit),
// threads, a screen.
//
// A program that cannot open its window at all (its threads cannot be made,
// Qt cannot load its screen, too little memory is left for its windows)
// ends within seconds, before any window, saying why in Spanish on the error
// output (that sentence alone: Qt's own words go to ZKERR.LOG, see
// app/MensajesDeQt.h) and in ZKERR.LOG (routine "Inicio"), in the program's
// error box too where one can still be shown, with exit code 1: it never
// waits for a thread that could not be made.
#pragma once

#include <cstddef>
#include <functional>

namespace arranque {

// Runs a program: makes its QApplication from `argc` and `argv` and runs
// `cuerpo`, whose answer is the program's exit code. Qt's messages are
// handled first (app/MensajesDeQt.h), and memory that runs out anywhere
// ends the program (app/MemoriaAgotada.h). Before the QApplication, under
// a limit of the address space, the process takes memory as it needs it
// (one heap for all its threads, threads with stacks of 2 MB, windows drawn
// without the X server's shared memory) and keeps a reserve of address space
// for the message of its end; then every thread the windows wait for (Qt's
// painting thread, the accessibility bridge's D-Bus thread) is made at
// once, after checking that a thread can be made, and the memory left for
// the windows is checked.
int Ejecuta(int& argc, char** argv, const std::function<int()>& cuerpo);

// The memory the windows need to open (the card's, the article dialog's):
// a program that has less left before it makes them ends at once.
constexpr std::size_t kMemoriaParaVentanas = std::size_t(24) << 20;

} // namespace arranque
