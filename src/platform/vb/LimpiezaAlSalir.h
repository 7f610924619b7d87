// What a program that ends while it writes files for the user removes on its
// way out (exit(), SIGTERM, SIGINT, SIGHUP): the temporary files being
// written (vb::ArchivoEntero) and the empty files that hold a name for them
// (ArchivoEntero::Reserva). The handlers are installed with the first file,
// for each of these signals that still has its default action; SIGXFSZ is
// then ignored (where it has its default action), so that a file past the
// process's size limit is told as a failed write instead of ending the
// program.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>

#ifdef Q_OS_UNIX
#include <limits.h>
#include <signal.h>
#endif

namespace vb::entero {

// How many names of each kind the handlers hold at once, and how long each
// may be.
constexpr int kRanuras = 16;
#ifdef Q_OS_UNIX
constexpr size_t kLargoRuta = PATH_MAX;
#else
constexpr size_t kLargoRuta = 1024;
#endif

// Notes the temporary file `ruta` for the handlers to remove: its slot, or
// -1 when none is free (or the name is too long).
int anota(const QByteArray& ruta);
// Lets go of the slot (-1 then).
void borraAnotacion(int& ranura);

// The names taken by an empty file before a whole file is renamed over it
// (ArchivoEntero::ponEnReservado), for the signal handlers to remove while
// they are this program's: free (0), a writer's with no name taken (4), being
// changed by their writer (1: a handler waits for the change to end), made
// and named in their record (2), or being removed by a handler (3).
struct Reservado {
    std::atomic<int> estado{0};
    char ruta[kLargoRuta];
};
extern Reservado gReservados[kRanuras];

// Installs the handlers and the end-of-program hook, once.
void instalaSenales();

#ifdef Q_OS_UNIX
// The signals whose handlers remove what is being written, held back in
// this thread for the few system calls that take a name and name it in the
// record, or rename the file over it (a handler in another thread waits for
// them).
class SinSenales {
public:
    SinSenales();
    ~SinSenales();
    SinSenales(const SinSenales&) = delete;
    SinSenales& operator=(const SinSenales&) = delete;

private:
    sigset_t antes_;
};
#endif

} // namespace vb::entero
