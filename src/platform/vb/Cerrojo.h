// The fair lock: an exclusive advisory lock (flock) of an open file, waited
// for in the order the programs came, and never for longer than the caller
// allows.
//
// The wait is the system's own (a blocked flock, woken when the holder lets
// go, in the order the waiters came, give or take a few of them woken at
// once), never a poll: a program that polls loses every turn to the one that
// lets go and takes the lock again at once. A flock cannot be given a
// time-out, so the blocked call runs in a thread of its own on a copy of the
// handle (the same lock): when the time is up the thread is left to its
// wait, and lets go of the lock as soon as it gets it. A caller that tries
// again after Vencido does so on a handle of its own (opened anew), which
// that thread's letting go cannot touch.
//
// Throws nothing and shows no prompt: the caller tells its user (in Spanish)
// what a Vencido or a SinCerrojos means for what it was doing.
#pragma once

#include <QDeadlineTimer>
#include <functional>
#include <optional>

namespace vb {

// Tomado: the lock is this handle's (until it is closed or let go of).
// Vencido: another program held it past `plazo`.
// SinCerrojos: the file system keeps no locks (or the handle takes none):
// nothing was waited for, and nothing is held.
enum class Cerrojo { Tomado, Vencido, SinCerrojos };

// Takes the exclusive lock of the open file `fd`, waiting for it until
// `plazo`.
Cerrojo TomaCerrojo(int fd, const QDeadlineTimer& plazo);

// The same, for a caller that must go on answering meanwhile (a window):
// every `tajadaMs` of the wait `pausa` runs on the caller's thread (it lets
// the window system's events through); false from it ends the wait, as a
// Vencido does (the thread left to its wait lets go of what it gets), and
// nothing is answered. An exception from it ends the wait so, and comes out.
std::optional<Cerrojo> TomaCerrojo(int fd, const QDeadlineTimer& plazo, const std::function<bool()>& pausa,
                                   int tajadaMs);

} // namespace vb
