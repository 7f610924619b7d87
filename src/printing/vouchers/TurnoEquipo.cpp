#include "printing/vouchers/TurnoEquipo.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <atomic>

#include "platform/prompt/Prompt.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/CarpetaUsuario.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace impresion {

namespace {

std::atomic<int> gEsperaMs{20000};

// Slices of the wait for the turn between two looks at the window system's events.
constexpr int kTajadaMs = 40;

} // namespace

const QString TurnoEquipo::kTitulo = QStringLiteral("Impresión de comprobantes");
const QString TurnoEquipo::kTexto
    = QStringLiteral("Otro programa de este equipo está preparando la impresión de un comprobante y todavía no terminó.\r\n"
                     "Reintentar = esperar a que termine\r\nCancelar = no imprimir");

void TurnoEquipo::setEsperaMs(int ms)
{
    gEsperaMs = ms;
}

QString TurnoEquipo::carpeta()
{
    return vb::CarpetaDeImpresion();
}

QString TurnoEquipo::nombreDe(const QString& clave)
{
    const QByteArray hash = QCryptographicHash::hash(clave.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("turno-%1.lock").arg(QString::fromLatin1(hash));
}

TurnoEquipo::TurnoEquipo(const QString& clave) : nombre_(nombreDe(clave)) {}

TurnoEquipo::~TurnoEquipo()
{
    suelta();
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

std::optional<Turno> TurnoEquipo::abre()
{
#ifdef Q_OS_UNIX
    const QString c = carpeta();
    QString porque;
    if (c.isEmpty() || !vb::CarpetaPropia(c, porque))
        return Turno::SinCarpeta;
    // The folder checked again on its open handle (it may have changed since),
    // and the file opened through it: never a link, never another user's.
    const int dir = ::open(QFile::encodeName(c).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return Turno::SinCarpeta;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(dir);
        return Turno::SinCarpeta;
    }
    // Read-only, never written: a full disk that lets the file be made costs
    // nothing. O_NONBLOCK: a FIFO at its name does not hold the open.
    const int fd = ::openat(dir, QFile::encodeName(nombre_).constData(),
                            O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int numero = errno;
    ::close(dir);
    if (fd < 0)
        return numero == ELOOP || numero == EISDIR || numero == ENXIO ? Turno::NoEsArchivo : Turno::SinArchivo;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Turno::NoEsArchivo;
    }
    fd_ = fd;
    return std::nullopt;
#else
    return Turno::SinCarpeta;
#endif
}

Turno TurnoEquipo::toma(const Espera& espera)
{
    if (tomado_)
        return Turno::Tomado;
#ifdef Q_OS_UNIX
    for (;;) {
        if (fd_ < 0)
            if (const std::optional<Turno> sin = abre())
                return *sin;
        // Waited for in the order the programs came, the window's events let
        // through meanwhile.
        std::optional<vb::Cerrojo> r;
        try {
            r = vb::TomaCerrojo(fd_, QDeadlineTimer(gEsperaMs.load()), espera.pausa, kTajadaMs);
        } catch (...) {
            // Left behind as below, and what the pause threw goes on.
            ::close(fd_);
            fd_ = -1;
            throw;
        }
        if (!r || *r == vb::Cerrojo::Vencido) {
            // The wait left behind still holds a copy of this handle and lets
            // go of what it gets: the next wait is made on a handle of its own.
            ::close(fd_);
            fd_ = -1;
            if (!r)
                return Turno::Abandonado;
        } else if (*r == vb::Cerrojo::Tomado) {
            tomado_ = true;
            return Turno::Tomado;
        } else {
            return Turno::SinCerrojos;   // ENOLCK and the like: the system keeps no such locks here
        }
        if (!espera.caja || espera.caja(kTexto, prompt::vbRetryCancel + prompt::vbExclamation, kTitulo) != prompt::vbRetry)
            return Turno::Abandonado;
    }
#else
    Q_UNUSED(espera);
    return Turno::SinCarpeta;
#endif
}

void TurnoEquipo::suelta()
{
    if (!tomado_)
        return;
    tomado_ = false;
#ifdef Q_OS_UNIX
    ::flock(fd_, LOCK_UN);
#endif
}

} // namespace impresion
