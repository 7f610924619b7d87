#include "platform/vb/Cerrojo.h"

#include <QtGlobal>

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
Cerrojo TomaCerrojo(int fd, const QDeadlineTimer& plazo)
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
    auto espera = std::make_shared<Espera>();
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
    std::unique_lock<std::mutex> l(espera->m);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax<qint64>(0, plazo.remainingTime()));
    if (!espera->listo.wait_until(l, fin, [&] { return espera->terminada; })) {
        espera->abandonada = true;
        return Cerrojo::Vencido;
    }
    return espera->numero == 0 ? Cerrojo::Tomado : Cerrojo::SinCerrojos;
}
#else
Cerrojo TomaCerrojo(int, const QDeadlineTimer&)
{
    return Cerrojo::SinCerrojos;
}
#endif

} // namespace vb
