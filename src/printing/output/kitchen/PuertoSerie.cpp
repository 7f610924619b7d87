#include "printing/output/kitchen/PuertoSerie.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/suitelib/ClsIni.h"
#include "platform/vb/App.h"
#include "printing/output/kitchen/CerrojoPuerto.h"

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

std::function<void()>& alTenerElDispositivo()
{
    static std::function<void()> f;
    return f;
}

// The port through QSerialPort, which opens the device (its lock file,
// TIOCEXCL), sets the line and closes it. Where the lock folder holds no
// program's reservation that QSerialPort could take or remove (a lock file
// whose program has ended and that this user may not remove, another
// account's in the shared lock folder; something that is not a plain file,
// or is larger than any lock file, which QSerialPort would wait on; its own
// file not made, the folder full;
// no lock folder at all), the port opens the device itself the same way:
// TIOCEXCL, the same line settings, put back at the close. Either way the
// device is also locked (flock) for as long as the port holds it, so two
// ports never share it, not even root's, whom TIOCEXCL does not stop.
//
// The ticket's bytes go to the device through the port's handle, never
// through QSerialPort's own write buffer: they are counted in one place
// (what the driver took, what it still holds), and a full driver is told
// from a line cut.
class PuertoQt : public PuertoSerie {
public:
    ~PuertoQt() override
    {
        if (abierto())
            suelta(true);
    }

    void setPuerto(int numero) override
    {
        numero_ = numero;
        dispositivo_ = numero >= 1 ? DispositivoDePuerto(numero) : QString();
        puerto_.setPortName(dispositivo_);
    }

    bool abre() override
    {
        if (abierto())
            return true;
        if (numero_ < 1) {
            error_ = QStringLiteral("No se indicó el número de puerto");
            return false;
        }
        // 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control,
        // bytes out as they are: the device takes them as it opens. The
        // port is only written to.
        puerto_.setBaudRate(QSerialPort::Baud9600);
        puerto_.setDataBits(QSerialPort::Data8);
        puerto_.setParity(QSerialPort::NoParity);
        puerto_.setStopBits(QSerialPort::OneStop);
        puerto_.setFlowControl(QSerialPort::NoFlowControl);
        // QSerialPort reads what is at its lock file's name (and at the name
        // it takes to remove one left behind) as a file, whole, and would
        // wait for ever on a FIFO there: it is asked only where both names
        // hold a lock file or nothing. Where it is not asked, or it refuses
        // the port for "permission" though this user may use the device, the
        // lock file is looked at here: what holds nothing (nothing there,
        // its program gone, no lock file; QSerialPort's own file not made,
        // the lock folder full or missing) lets the port open the device
        // itself.
        const QString cerrojo = ArchivoDeCerrojo(dispositivo_);
        const bool conQt = !cerrojo.isEmpty() && !HayAlgoQueNoEsCerrojo(cerrojo);
        if (conQt && puerto_.open(QIODevice::WriteOnly)) {
            if (::flock(fd(), LOCK_EX | LOCK_NB) != 0)
                return dejaAlQueLoTiene(errno);
        } else {
            if (conQt && (puerto_.error() != QSerialPort::PermissionError || !accesible())) {
                error_ = errorDeQt();
                return false;
            }
            const Cerrojo lo = ExaminaCerrojo(cerrojo);
            if (!lo.libre()) {
                error_ = retenido(lo);
                return false;
            }
            if (!abrePorSiMismo(cerrojo))
                return false;
        }
        termios puesta{};
        if (::tcgetattr(fd(), &puesta) != 0)
            return falloAlAbrir(errno);
        if (::cfgetospeed(&puesta) != B9600 || (puesta.c_cflag & CSIZE) != CS8
            || (puesta.c_cflag & (PARENB | CSTOPB | CRTSCTS)) != 0)
            return falloAlAbrir(EINVAL);
        return true;
    }

    bool escribe(const QByteArray& bytes) override
    {
        if (!abierto()) {
            error_ = QStringLiteral("El puerto no está abierto");
            return false;
        }
        pendiente_.append(bytes);
        // What the driver takes now goes; the rest waits for the close.
        return vuelca();
    }

    bool cierra() override
    {
        if (!abierto())
            return true;
        const bool ok = esperaSalida();
        suelta(!ok);
        return ok;
    }

    QString error() const override { return error_; }

private:
    bool abierto() const { return propio_ >= 0 || puerto_.isOpen(); }
    int fd() const { return propio_ >= 0 ? propio_ : puerto_.handle(); }

    QByteArray ruta() const { return QFile::encodeName(dispositivo_); }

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
            return SinAbrir(TextoDelSistema(error));
        }
    }

    QString SinAbrir(const QString& sistema) const
    {
        return QStringLiteral("No se pudo abrir el puerto %1 (error del sistema: %2)").arg(nombre(), sistema);
    }

    // Whether this user may read and write the device (errno when not).
    bool accesible() const
    {
        return ::faccessat(AT_FDCWD, ruta().constData(), R_OK | W_OK, AT_EACCESS) == 0;
    }

    // QSerialPort says "permission" both for a device this user may not use
    // and for one it could not take the lock file of (or that another port
    // holds with TIOCEXCL): the device's access rights tell them apart. In
    // the second case, what the lock file says of its holder.
    QString retenido(const Cerrojo& cerrojo) const
    {
        return accesible() ? enUso(cerrojo) : errorAlAbrir(errno);
    }

    // The device is another's: the running program its lock file names
    // (unless it is this one: another ticket), or a lock file whose holder
    // cannot be told, with whom to ask.
    QString enUso(const Cerrojo& cerrojo) const
    {
        const QString ocupado = errorAlAbrir(EBUSY);
        const QString cuenta = NombreDeCuenta(cerrojo.dueno);
        switch (cerrojo.estado) {
        case Cerrojo::Estado::Vivo:
            if (cerrojo.proceso == ::getpid())
                return ocupado;
            if (cerrojo.proceso > 0)
                return ocupado + QStringLiteral(": lo tiene ") + Tenedor(cerrojo);
            return ocupado
                   + QStringLiteral(": lo reserva el archivo %1 de la cuenta %2, que un programa en marcha mantiene "
                                    "bloqueado")
                         .arg(cerrojo.ruta, cuenta);
        case Cerrojo::Estado::Ilegible:
            return QStringLiteral("El puerto %1 está reservado por el archivo %2 de la cuenta %3, que este usuario no "
                                  "puede leer para saber si el programa que lo creó terminó: si ningún programa usa la "
                                  "impresora, pida al administrador del equipo o a la cuenta %3 que borre ese archivo")
                .arg(nombre(), cerrojo.ruta, cuenta);
        case Cerrojo::Estado::Reciente:
            return ocupado
                   + QStringLiteral(": lo reserva el archivo %1 de la cuenta %2, que todavía no dice qué programa lo "
                                    "tiene")
                         .arg(cerrojo.ruta, cuenta);
        default:
            return ocupado;
        }
    }

    // "el programa cat (proceso 1234) de la cuenta ana", with what is known.
    static QString Tenedor(const Cerrojo& c)
    {
        const QString proceso = QString::number(c.proceso);
        QString quien = c.programa.isEmpty() ? QStringLiteral("el proceso %1").arg(proceso)
                                             : QStringLiteral("el programa %1 (proceso %2)").arg(c.programa, proceso);
        if (!c.cuenta.isEmpty())
            quien += QStringLiteral(" de la cuenta ") + c.cuenta;
        return quien;
    }

    // Why QSerialPort did not open the port. What it cannot name, the
    // device itself tells: not there, not a terminal.
    QString errorDeQt() const
    {
        switch (puerto_.error()) {
        case QSerialPort::DeviceNotFoundError:
            return errorAlAbrir(ENOENT);
        case QSerialPort::PermissionError:
            return retenido(Cerrojo{});
        case QSerialPort::ResourceError:
            return errorAlAbrir(EIO);
        default:
            break;
        }
        if (const int tipo = TipoDeDispositivo(); tipo != 0)
            return errorAlAbrir(tipo);
        const int prueba = ::open(ruta().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (prueba < 0)
            return errorAlAbrir(errno);
        const bool terminal = ::isatty(prueba) == 1;
        ::close(prueba);
        if (!terminal)
            return errorAlAbrir(ENOTTY);
        if (puerto_.error() == QSerialPort::UnsupportedOperationError)
            return errorAlAbrir(EINVAL);
        return SinAbrir(puerto_.errorString());
    }

    // 0 for a character device; else why it is no port (errno).
    int TipoDeDispositivo() const
    {
        struct stat datos {};
        if (::stat(ruta().constData(), &datos) != 0)
            return errno;
        return S_ISCHR(datos.st_mode) ? 0 : ENOTTY;
    }

    // Opens the device as QSerialPort does (without waiting, for writing
    // only, never as the controlling terminal, TIOCEXCL, raw, the line's
    // settings kept to be put back at the close), with the port's settings;
    // locked (flock) before anything on it changes. Once it holds the device
    // it looks at the lock file `cerrojo` once more: a program that honours
    // lock files and took the port since (its file made, the device about to
    // be opened or opened) is not shared with, and the device is let go as
    // it was found.
    bool abrePorSiMismo(const QString& cerrojo)
    {
        if (const int tipo = TipoDeDispositivo(); tipo != 0) {
            error_ = errorAlAbrir(tipo);
            return false;
        }
        const int fd = ::open(ruta().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error_ = errorAlAbrir(errno);
            return false;
        }
        termios linea{};
        int error = 0;
        if (::isatty(fd) != 1)
            error = ENOTTY;
        else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            error = errno == EWOULDBLOCK ? EBUSY : errno;
        else if (::tcgetattr(fd, &linea) != 0)
            error = errno;
        if (error != 0) {
            ::close(fd);
            error_ = errorAlAbrir(error);
            return false;
        }
        if (alTenerElDispositivo())
            alTenerElDispositivo()();
        if (const Cerrojo otro = ExaminaCerrojo(cerrojo); !otro.libre()) {
            ::close(fd);
            error_ = enUso(otro);
            return false;
        }
        propio_ = fd;
        hallada_ = linea;
        ::ioctl(fd, TIOCEXCL);
        ::cfmakeraw(&linea);
        linea.c_cflag = (linea.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CLOCAL;
        linea.c_iflag &= ~(IXON | IXOFF | IXANY);
        linea.c_cc[VMIN] = 0;
        linea.c_cc[VTIME] = 0;
        if (::cfsetispeed(&linea, B9600) != 0 || ::cfsetospeed(&linea, B9600) != 0
            || ::tcsetattr(fd, TCSANOW, &linea) != 0)
            return falloAlAbrir(errno);
        return true;
    }

    // Another port holds the device (its flock): this one lets it go, and
    // leaves it as exclusive (TIOCEXCL) as that port made it, which closing
    // would undo.
    bool dejaAlQueLoTiene(int error)
    {
        if (error != EWOULDBLOCK)
            return falloAlAbrir(error);
        const int otro = ::dup(fd());
        falloAlAbrir(EBUSY);
        if (otro >= 0) {
            ::ioctl(otro, TIOCEXCL);
            ::close(otro);
        }
        return false;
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
            const ssize_t n = ::write(fd(), pendiente_.constData() + enviado_, size_t(porEnviar()));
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
    // taken at its word. With its queue empty the last bytes may still be in
    // the hardware: one more while the port says its transmitter is not
    // empty (closing puts back the line's settings it found, which must not
    // change under them).
    int enCola() const
    {
        int cola = 0;
        if (::ioctl(fd(), TIOCOUTQ, &cola) != 0)
            return 0;
        if (cola > 0)
            return cola;
#ifdef TIOCSERGETLSR
        int linea = 0;
        if (::ioctl(fd(), TIOCSERGETLSR, &linea) == 0 && !(linea & TIOCSER_TEMT))
            return 1;
#endif
        return 0;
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
            pollfd p{fd(), short(porEnviar() > 0 ? POLLOUT : 0), 0};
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

    // Closes the device; what did not go out is dropped first (tcflush
    // TCOFLUSH), so that closing does not wait for the driver to send it.
    void suelta(bool descarta)
    {
        if (propio_ >= 0) {
            if (descarta)
                ::tcflush(propio_, TCOFLUSH);
            ::tcsetattr(propio_, TCSANOW, &hallada_);
            ::ioctl(propio_, TIOCNXCL);
            ::close(propio_);
            propio_ = -1;
        } else {
            if (descarta)
                puerto_.clear(QSerialPort::Output);
            puerto_.close();
        }
        pendiente_.clear();
        enviado_ = 0;
        aceptados_ = 0;
    }

    QSerialPort puerto_;
    int propio_ = -1;   // the device opened by the port itself (or -1: QSerialPort holds it)
    termios hallada_{};   // with propio_: the line's settings it found
    int numero_ = 0;
    QString dispositivo_;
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
    return std::make_unique<PuertoQt>();
}

void setAlTenerElDispositivo(std::function<void()> f)
{
    alTenerElDispositivo() = std::move(f);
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
