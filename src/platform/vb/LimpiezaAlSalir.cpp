#include "platform/vb/LimpiezaAlSalir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#endif

namespace vb::entero {

Reservado gReservados[kRanuras];

namespace {

// The temporary files being written, for the signal handlers to remove:
// a slot is free (0), being filled (1) or holds a name (2).
struct Ranura {
    std::atomic<int> estado{0};
    char ruta[kLargoRuta];
};
Ranura gRanuras[kRanuras];

// Removes the temporary files still being written, and the empty files
// that hold a name for them (async-signal-safe). A handler that runs in
// another thread while the writer changes such a name waits for the change
// to end (a few system calls; at most two seconds).
void borraPendientes()
{
#ifdef Q_OS_UNIX
    for (Reservado& r : gReservados) {
        struct timespec desde {}, ahora {};
        ::clock_gettime(CLOCK_MONOTONIC, &desde);
        while (r.estado.load() == 1 && ::clock_gettime(CLOCK_MONOTONIC, &ahora) == 0 && ahora.tv_sec - desde.tv_sec < 2)
            ::sched_yield();
        int hecho = 2;
        if (r.estado.compare_exchange_strong(hecho, 3))
            ::unlink(r.ruta);
    }
#endif
    for (Ranura& r : gRanuras)
        if (r.estado.load() == 2) {
#ifdef Q_OS_UNIX
            ::unlink(r.ruta);
#else
            std::remove(r.ruta);
#endif
        }
}

// A program ended with exit() while a file is written (a handler that ends
// it with the writer still on the stack, whose destructor never runs).
extern "C" void terminaPorSalida() { borraPendientes(); }

#ifdef Q_OS_UNIX
extern "C" void terminaPorSenal(int senal)
{
    borraPendientes();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}
#endif

} // namespace

int anota(const QByteArray& ruta)
{
    if (size_t(ruta.size()) >= kLargoRuta)
        return -1;
    for (int i = 0; i < kRanuras; ++i) {
        int libre = 0;
        if (!gRanuras[i].estado.compare_exchange_strong(libre, 1))
            continue;
        std::memcpy(gRanuras[i].ruta, ruta.constData(), size_t(ruta.size()) + 1);
        gRanuras[i].estado.store(2);
        return i;
    }
    return -1;
}

void borraAnotacion(int& ranura)
{
    if (ranura >= 0)
        gRanuras[ranura].estado.store(0);
    ranura = -1;
}

void instalaSenales()
{
    static std::once_flag salida;
    std::call_once(salida, [] { std::atexit(terminaPorSalida); });
#ifdef Q_OS_UNIX
    static std::once_flag una;
    std::call_once(una, [] {
        for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction antes {};
            if (::sigaction(senal, nullptr, &antes) != 0 || antes.sa_handler != SIG_DFL
                || (antes.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction nueva {};
            nueva.sa_handler = terminaPorSenal;
            sigemptyset(&nueva.sa_mask);
            ::sigaction(senal, &nueva, nullptr);
        }
        struct sigaction antes {};
        if (::sigaction(SIGXFSZ, nullptr, &antes) == 0 && antes.sa_handler == SIG_DFL && !(antes.sa_flags & SA_SIGINFO))
            ::signal(SIGXFSZ, SIG_IGN);
    });
#endif
}

#ifdef Q_OS_UNIX
SinSenales::SinSenales()
{
    sigset_t s;
    sigemptyset(&s);
    for (const int senal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&s, senal);
    ::pthread_sigmask(SIG_BLOCK, &s, &antes_);
}

SinSenales::~SinSenales()
{
    ::pthread_sigmask(SIG_SETMASK, &antes_, nullptr);
}
#endif

} // namespace vb::entero
