#include "printing/output/kitchen/PuertoSerie.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/suitelib/ClsIni.h"
#include "platform/vb/App.h"

namespace comandera {

namespace {

std::atomic<int> gEsperaSalidaMs{kEsperaSalidaMs};
std::atomic<int> gVelocidadSalida{kVelocidadSalida};

// Each turn of the close's wait: the bytes that fit go to the driver, then
// the window system's events go through.
constexpr int kTurnoMs = 10;

// The system's own text of an error, only ever shown in parentheses.
QString TextoDelSistema(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

// The errors of a line whose other end went away: the printer or its
// adapter unplugged, the terminal's other end closed (the device is hung
// up, and its operations fail).
bool EsDesconexion(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE || error == ENOTTY || error == EBADF;
}

class PuertoTermios : public PuertoSerie {
public:
    ~PuertoTermios() override
    {
        if (fd_ >= 0)
            suelta(true);
    }

    void setPuerto(int numero) override
    {
        numero_ = numero;
        dispositivo_ = numero >= 1 ? DispositivoDePuerto(numero) : QString();
    }

    bool abre() override
    {
        if (fd_ >= 0)
            return true;
        if (numero_ < 1) {
            error_ = QStringLiteral("No se indicó el número de puerto");
            return false;
        }
        // Never waits: not for the modem lines of a serial device, nor for
        // the other end of a FIFO at that name.
        const int fd = ::open(QFile::encodeName(dispositivo_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error_ = errorAlAbrir(errno);
            return false;
        }
        fd_ = fd;
        termios linea{};
        if (::tcgetattr(fd_, &linea) != 0)
            return falloAlAbrir(errno);
        // One ticket at a time on the port: another port object of this
        // program, or another program, finds it in use.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return falloAlAbrir(EBUSY);
        ::ioctl(fd_, TIOCEXCL);
        // 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control;
        // bytes go out as they are.
        ::cfmakeraw(&linea);
        linea.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
        linea.c_cflag |= CS8 | CLOCAL | CREAD;
        linea.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        linea.c_cc[VMIN] = 0;
        linea.c_cc[VTIME] = 0;
        ::cfsetispeed(&linea, B9600);
        ::cfsetospeed(&linea, B9600);
        if (::tcsetattr(fd_, TCSANOW, &linea) != 0)
            return falloAlAbrir(errno);
        termios puesta{};
        if (::tcgetattr(fd_, &puesta) != 0)
            return falloAlAbrir(errno);
        if (::cfgetospeed(&puesta) != B9600 || (puesta.c_cflag & CSIZE) != CS8
            || (puesta.c_cflag & (PARENB | CSTOPB | CRTSCTS)) != 0)
            return falloAlAbrir(EINVAL);
        return true;
    }

    bool escribe(const QByteArray& bytes) override
    {
        if (fd_ < 0) {
            error_ = QStringLiteral("El puerto no está abierto");
            return false;
        }
        pendiente_.append(bytes);
        // What the driver takes now goes; the rest waits for the close.
        return vuelca();
    }

    bool cierra() override
    {
        if (fd_ < 0)
            return true;
        const bool ok = esperaSalida();
        suelta(!ok);
        return ok;
    }

    QString error() const override { return error_; }

private:
    // "COM3 (/dev/ttyUSB0)".
    QString nombre() const
    {
        return QStringLiteral("COM%1 (%2)").arg(numero_).arg(dispositivo_);
    }

    QString errorAlAbrir(int error) const
    {
        switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return QStringLiteral("No existe el puerto %1 en este equipo: la impresora no está conectada o el puerto "
                                  "está mal configurado")
                .arg(nombre());
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("No tiene permiso para usar el puerto %1").arg(nombre());
        case EBUSY:
        case EWOULDBLOCK:
            return QStringLiteral("El puerto %1 está en uso por otro programa o por otra impresión").arg(nombre());
        case ENOTTY:
        case EISDIR:
            return QStringLiteral("El dispositivo del puerto %1 no es un puerto serie").arg(nombre());
        case EINVAL:
            return QStringLiteral("El puerto %1 no acepta 9600 baudios, 8 bits de datos, sin paridad y 1 bit de parada")
                .arg(nombre());
        case EIO:
            return QStringLiteral("El puerto %1 no responde: el equipo no tiene ese puerto, o el adaptador de la "
                                  "impresora se desconectó")
                .arg(nombre());
        default:
            return QStringLiteral("No se pudo abrir el puerto %1 (error del sistema: %2)")
                .arg(nombre(), TextoDelSistema(error));
        }
    }

    bool falloAlAbrir(int error)
    {
        error_ = errorAlAbrir(error);
        suelta(true);
        return false;
    }

    bool falloAlEnviar(int error)
    {
        error_ = EsDesconexion(error)
                     ? QStringLiteral("La impresora se desconectó del puerto %1: la comanda no salió completa").arg(nombre())
                     : QStringLiteral("No se pudo enviar la comanda por el puerto %1 (error del sistema: %2)")
                           .arg(nombre(), TextoDelSistema(error));
        return false;
    }

    qsizetype porEnviar() const { return pendiente_.size() - enviado_; }

    // Hands the driver what it takes now, without waiting; false (and the
    // error) when the port failed.
    bool vuelca()
    {
        while (porEnviar() > 0) {
            const ssize_t n = ::write(fd_, pendiente_.constData() + enviado_, size_t(porEnviar()));
            if (n > 0) {
                enviado_ += n;
                aceptados_ += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return falloAlEnviar(errno);
            break;   // the driver is full
        }
        if (enviado_ == pendiente_.size()) {
            pendiente_.clear();
            enviado_ = 0;
        } else if (enviado_ > 65536) {
            pendiente_.remove(0, enviado_);
            enviado_ = 0;
        }
        return true;
    }

    // The bytes the driver still holds; a driver that does not tell is
    // taken at its word.
    int enCola() const
    {
        int cola = 0;
        return ::ioctl(fd_, TIOCOUTQ, &cola) == 0 ? std::max(cola, 0) : 0;
    }

    // Waits until every byte has left the port, letting the window system's
    // events through meanwhile: no longer than those bytes take at the
    // port's speed plus the margin, nor the margin without a byte leaving.
    bool esperaSalida()
    {
        if (!vuelca())
            return false;
        const qint64 margen = std::max(gEsperaSalidaMs.load(), 0);
        const qint64 velocidad = std::max(gVelocidadSalida.load(), 1);
        const qint64 pendientes = porEnviar() + enCola();
        const QDeadlineTimer plazo(margen + pendientes * 1000 / velocidad);
        QDeadlineTimer quieto(margen);
        qint64 salidos = aceptados_ - enCola();
        for (;;) {
            pollfd p{fd_, short(porEnviar() > 0 ? POLLOUT : 0), 0};
            const QDeadlineTimer turno(kTurnoMs);
            const int listo = ::poll(&p, 1, kTurnoMs);
            if (listo > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return falloAlEnviar(EIO);
            if (!vuelca())
                return false;
            const int cola = enCola();
            if (porEnviar() == 0 && cola == 0)
                return true;
            const qint64 ahora = aceptados_ - cola;
            if (ahora > salidos) {
                salidos = ahora;
                quieto.setRemainingTime(margen);
            } else if (listo > 0) {
                // Ready, yet nothing moved: the rest of the turn, without
                // turning round and round.
                ::poll(nullptr, 0, int(turno.remainingTime()));
            }
            if (quieto.hasExpired()) {
                error_ = QStringLiteral("La impresora dejó de recibir datos: el puerto %1 no terminó de enviarle la comanda")
                             .arg(nombre());
                return false;
            }
            if (plazo.hasExpired()) {
                error_ = QStringLiteral("La impresora recibe los datos demasiado despacio: la comanda no terminó de "
                                        "salir por el puerto %1 en el tiempo que tarda a 9600 baudios")
                             .arg(nombre());
                return false;
            }
            vb::DoEvents();
        }
    }

    // Closes the device; what did not go out is dropped first, so that
    // closing does not wait for the driver to send it.
    void suelta(bool descarta)
    {
        if (descarta)
            ::tcflush(fd_, TCOFLUSH);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        pendiente_.clear();
        enviado_ = 0;
        aceptados_ = 0;
    }

    int numero_ = 0;
    QString dispositivo_;
    int fd_ = -1;
    QByteArray pendiente_;   // bytes of the ticket the driver has not taken yet, from enviado_ on
    qsizetype enviado_ = 0;
    qint64 aceptados_ = 0;   // bytes the driver took since the port opened
    QString error_;
};

FabricaPuerto& fabrica()
{
    static FabricaPuerto f;
    return f;
}

} // namespace

void setEsperaSalidaMs(int ms)
{
    gEsperaSalidaMs = ms;
}

void setVelocidadSalida(int bytesPorSegundo)
{
    gVelocidadSalida = bytesPorSegundo;
}

QString DispositivoDePuerto(int numero)
{
    const QString porDefecto = QStringLiteral("/dev/ttyS%1").arg(numero - 1);
    return gIni().LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("PuertosSerie"),
                         QStringLiteral("COM%1").arg(numero), porDefecto);
}

std::unique_ptr<PuertoSerie> PuertoDelSistema()
{
    return std::make_unique<PuertoTermios>();
}

void setFabricaPuerto(FabricaPuerto f)
{
    fabrica() = std::move(f);
}

std::unique_ptr<PuertoSerie> NuevoPuerto()
{
    return fabrica() ? fabrica()() : PuertoDelSistema();
}

} // namespace comandera
