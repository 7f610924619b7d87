/*
 * Takes a flock within a time limit. A free lock is taken at once; otherwise a detached thread
 * blocks in flock on a duplicate of the handle while the caller waits on a condition variable, in
 * slices if it gave a pausa. Both share one Espera, whose mutex settles which came first, the
 * thread's result or the caller giving up, and so which of them releases an unwanted lock.
 */
#include "platform/vb/Cerrojo.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vb {

#ifdef Q_OS_UNIX
std::optional<Cerrojo> TomaCerrojo(int fd, const QDeadlineTimer& plazo, const std::function<bool()>& pausa,
                                   int tajadaMs)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Cerrojo::Tomado;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return Cerrojo::SinCerrojos;
    struct Espera {
        std::mutex m;
        std::condition_variable listo;
        bool terminada = false;
        bool abandonada = false;
        int numero = 0;   // the flock's error, 0 when taken
    };
    // Shared ownership, since the detached thread may outlive this call.
    auto espera = std::make_shared<Espera>();
    // The duplicate refers to the same open file description, so a lock gained through it is also
    // fd's and outlasts the closing of copia.
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copia < 0)
        return Cerrojo::SinCerrojos;
    try {
        std::thread([espera, copia] {
            int r;
            do
                r = ::flock(copia, LOCK_EX);
            while (r != 0 && errno == EINTR);
            const int numero = r == 0 ? 0 : errno;
            std::lock_guard<std::mutex> l(espera->m);
            if (espera->abandonada && numero == 0)
                ::flock(copia, LOCK_UN);
            ::close(copia);
            espera->numero = numero;
            espera->terminada = true;
            espera->listo.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ::close(copia);
        return Cerrojo::SinCerrojos;
    }
    // Left to its wait: the thread lets go of the lock as soon as it gets it.
    // Nothing more is to be told then.
    const auto deja = [&]() -> bool {
        // True means the thread had already finished, so a lock it gained is the caller's to
        // release; false leaves that to the thread.
        std::lock_guard<std::mutex> l(espera->m);
        if (espera->terminada)
            return true;
        espera->abandonada = true;
        return false;
    };
    // To the nanosecond: the wait never ends before the caller's time is up.
    const qint64 restan = qMax<qint64>(0, plazo.remainingTimeNSecs());
    const auto fin = std::chrono::steady_clock::now() + std::chrono::nanoseconds(restan);
    for (;;) {
        // With tajadaMs 50, 120 ms left and a pausa that takes no time, the slices end at 50, 100
        // and 120 ms: pausa runs twice and the third slice ends in Vencido.
        const auto hasta = pausa ? std::min(fin, std::chrono::steady_clock::now() + std::chrono::milliseconds(tajadaMs))
                                 : fin;
        {
            std::unique_lock<std::mutex> l(espera->m);
            if (espera->listo.wait_until(l, hasta, [&] { return espera->terminada; }))
                return espera->numero == 0 ? Cerrojo::Tomado : Cerrojo::SinCerrojos;
            if (hasta >= fin) {
                espera->abandonada = true;
                return Cerrojo::Vencido;
            }
        }
        bool sigue = true;
        try {
            sigue = pausa();
        } catch (...) {
            if (deja() && espera->numero == 0)
                ::flock(fd, LOCK_UN);   // had meanwhile: let go of again
            throw;
        }
        if (!sigue) {
            if (deja() && espera->numero == 0)
                ::flock(fd, LOCK_UN);
            return std::nullopt;
        }
    }
}

Cerrojo TomaCerrojo(int fd, const QDeadlineTimer& plazo)
{
    // Holds a value here: nullopt comes only after pausa answers false, and without a pausa the
    // first wait lasts until fin and returns.
    return *TomaCerrojo(fd, plazo, {}, 0);
}
#else
std::optional<Cerrojo> TomaCerrojo(int, const QDeadlineTimer&, const std::function<bool()>&, int)
{
    return Cerrojo::SinCerrojos;
}

Cerrojo TomaCerrojo(int, const QDeadlineTimer&)
{
    return Cerrojo::SinCerrojos;
}
#endif

} // namespace vb
