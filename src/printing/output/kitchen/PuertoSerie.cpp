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
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/suitelib/ClsIni.h"
#include "platform/vb/App.h"
#include "printing/output/kitchen/CerrojoPuerto.h"
#include "printing/output/kitchen/LineaGuardada.h"
#include "printing/output/kitchen/TablasSistema.h"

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

// The port over the device itself, opened as QSerialPort opens a serial
// port (without waiting, for writing only, never as the controlling
// terminal, exclusive with TIOCEXCL, raw, 9600 8N1 without flow control, the
// line's own settings put back at the close, kept meanwhile where a port
// killed holding the line leaves them for the next: LineaGuardada.h), under
// a lock file of its
// own (CerrojoPuerto.h) that it makes itself, in Qt's form, where Qt
// programs look: QSerialPort's own lock reads what is at that name in a
// folder every account writes, and would wait there for ever on a FIFO. The
// device is also locked (flock) for as long as the port holds it, so two
// ports never share it, not even root's, whom TIOCEXCL does not stop; that
// is what keeps it to one program where no lock file could be made.
//
// The ticket's bytes go to the device through the port's handle: they are
// counted in one place (what the driver took, what it still holds), and a
// full driver is told from a line cut.
class PuertoDispositivo : public PuertoSerie {
public:
    ~PuertoDispositivo() override
    {
        if (abierto())
            suelta(true);
    }

    void setPuerto(int numero) override
    {
        numero_ = numero;
        dispositivo_ = numero >= 1 ? DispositivoDePuerto(numero) : QString();
    }

    // The device as it is (missing, not a serial port, not this user's),
    // then its lock file (a running program that holds it keeps the port),
    // then the device itself, locked; then, where no lock file of its own
    // could be made, one more look at the lock folder: a program that
    // honours lock files and took the port meanwhile, its file made, is not
    // shared with, and the device is let go as it was found.
    bool abre() override
    {
        if (abierto())
            return true;
        if (numero_ < 1) {
            error_ = QStringLiteral("No se indicó el número de puerto");
            return false;
        }
        if (const int tipo = TipoDeDispositivo(); tipo != 0) {
            error_ = errorAlAbrir(tipo);
            return false;
        }
        if (const Cerrojo otro = cerrojo_.toma(ArchivoDeCerrojo(dispositivo_)); !otro.libre()) {
            cerrojo_.suelta();
            error_ = enUso(otro);
            return false;
        }
        const int fd = ::open(ruta().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios linea{};
        int fallo = 0;
        if (fd < 0)
            fallo = errno;
        else if (::isatty(fd) != 1)
            fallo = ENOTTY;
        else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            fallo = errno == EWOULDBLOCK ? EBUSY : errno;
        else if (::tcgetattr(fd, &linea) != 0)
            fallo = errno;
        if (fallo != 0) {
            // Another's exclusive mode (the open refused: EBUSY) or lock:
            // whoever the lock folder names, where the port made no file of
            // its own there.
            const Cerrojo otro = fallo == EBUSY && !cerrojo_.hecho() ? cerrojo_.mira() : Cerrojo{};
            const bool exclusivo = fd < 0;
            if (fd >= 0)
                ::close(fd);
            cerrojo_.suelta();
            error_ = fallo != EBUSY ? errorAlAbrir(fallo) : exclusivo ? reservado(otro) : enUso(otro);
            return false;
        }
        if (alTenerElDispositivo())
            alTenerElDispositivo()();
        if (!cerrojo_.hecho()) {
            if (const Cerrojo otro = cerrojo_.mira(); !otro.libre()) {
                ::close(fd);
                cerrojo_.suelta();
                error_ = enUso(otro);
                return false;
            }
        }
        propio_ = fd;
        // The line's own settings: those it has, unless a port killed while
        // it held the line left its own on it (LineaGuardada.h). They are
        // kept in the record before the line changes.
        hallada_ = guardada_.propia(fd, dispositivo_, linea);
        ::ioctl(fd, TIOCEXCL);
        termios cruda = hallada_;
        ::cfmakeraw(&cruda);
        cruda.c_cflag = (cruda.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CLOCAL;
        cruda.c_iflag &= ~(IXON | IXOFF | IXANY);
        cruda.c_cc[VMIN] = 0;
        cruda.c_cc[VTIME] = 0;
        if (::cfsetispeed(&cruda, B9600) != 0 || ::cfsetospeed(&cruda, B9600) != 0)
            return falloAlAbrir(errno);
        const bool guardada = guardada_.guarda(hallada_, cruda);
        if (::tcsetattr(fd, TCSANOW, &cruda) != 0)
            return falloAlAbrir(errno);
        // The settings as the device kept them (in the record too, where
        // the device changed some).
        termios puesta{};
        if (::tcgetattr(fd, &puesta) != 0)
            return falloAlAbrir(errno);
        if (guardada && !MismosAjustes(puesta, cruda))
            guardada_.guarda(hallada_, puesta);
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
    bool abierto() const { return propio_ >= 0; }
    int fd() const { return propio_; }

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
            return QStringLiteral("No se pudo abrir el puerto %1 (error del sistema: %2)")
                .arg(nombre(), TextoDelSistema(error));
        }
    }

    // 0 for a character device this user may write to; else why it is no
    // port for this user (errno): missing, not this user's, not a
    // character device. A FIFO or a file is never opened.
    int TipoDeDispositivo() const
    {
        struct stat datos {};
        if (::stat(ruta().constData(), &datos) != 0)
            return errno;
        if (::faccessat(AT_FDCWD, ruta().constData(), W_OK, AT_EACCESS) != 0)
            return errno;
        return S_ISCHR(datos.st_mode) ? 0 : ENOTTY;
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

    // The device refused in its exclusive mode (TIOCEXCL). A program that
    // holds it says so: its lock file (`cerrojo`, not free), or the device's
    // own lock (flock), which every port like this one takes before it sets
    // that mode. With neither, the mode was left behind: a port killed
    // while it held the line (or another program that ended so) sets it and
    // puts nothing back, and the system keeps it while any program keeps the
    // line open (a pseudo-terminal's other end, a bridge or a monitor), to
    // every account but root, whom it does not stop (root's ticket opens
    // the line and clears the mode at its close). Only a descriptor of the
    // device clears it, and the mode refuses one: so the user is told, and
    // what to do. The user's record of the line (LineaGuardada.h) says it
    // was a ticket; without it, no program that holds the port says so.
    QString reservado(const Cerrojo& cerrojo) const
    {
        struct stat datos {};
        if (!cerrojo.libre() || ::stat(ruta().constData(), &datos) != 0 || BloqueadoEnElSistema(datos) != Sabido::No)
            return enUso(cerrojo);
        if (QuedoRegistroDe(dispositivo_))
            return QStringLiteral("El puerto %1 quedó reservado por una impresión que terminó de golpe y no lo tiene "
                                  "ningún programa, pero el sistema mantiene esa reserva mientras algún programa tenga "
                                  "abierta la línea: cierre los programas que la tienen abierta (un puente o un "
                                  "monitor del puerto) y vuelva a intentarlo, o pida al administrador del equipo que "
                                  "libere el puerto")
                .arg(nombre());
        return QStringLiteral("El puerto %1 está reservado, pero ningún programa avisa que lo tiene (ni por un archivo "
                              "de cerrojo ni por un bloqueo): lo dejó así un programa que terminó de golpe, o lo tiene "
                              "uno que no avisa. Si ningún programa usa la impresora, cierre los programas que tienen "
                              "abierta la línea (un puente o un monitor del puerto) y vuelva a intentarlo, o pida al "
                              "administrador del equipo que libere el puerto")
            .arg(nombre());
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
    // empty (closing puts back the line's own settings, which must not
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
    // The line's own settings are put back (their record goes with them) and
    // its exclusive mode cleared before; its lock file goes after, once
    // nothing of the port is left on the device.
    void suelta(bool descarta)
    {
        if (propio_ >= 0) {
            if (descarta)
                ::tcflush(propio_, TCOFLUSH);
            // Where they could not be put back, the record stays for the next.
            if (::tcsetattr(propio_, TCSANOW, &hallada_) == 0)
                guardada_.quita();
            else
                guardada_.suelta();
            ::ioctl(propio_, TIOCNXCL);
            ::close(propio_);
            propio_ = -1;
        }
        cerrojo_.suelta();
        pendiente_.clear();
        enviado_ = 0;
        aceptados_ = 0;
    }

    CerrojoPropio cerrojo_;
    int propio_ = -1;     // the device, or -1
    termios hallada_{};   // the line's own settings, put back at the close
    LineaGuardada guardada_;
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
    return std::make_unique<PuertoDispositivo>();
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
