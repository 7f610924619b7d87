#include "printing/output/kitchen/CerrojoPuerto.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comandera {

namespace {

// Where QSerialPort looks for its lock folder, in its order.
const char* const kCarpetasDeCerrojos[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                            "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// What a lock file says.
struct Contenido {
    pid_t proceso = 0;
    QByteArray programa;   // Qt's: the name of the program's executable
    QByteArray arranque;   // Qt's: the boot it was written in
};

// The number on the first line (alone, or before the program's and the
// account's names, as some programs write it), and what Qt writes after it.
Contenido Lee(const QByteArray& texto)
{
    Contenido c;
    const QList<QByteArray> lineas = texto.split('\n');
    const QList<QByteArray> primera = lineas.value(0).simplified().split(' ');
    bool ok = false;
    const qlonglong numero = primera.value(0).toLongLong(&ok);
    if (!ok || numero <= 0 || numero != qlonglong(pid_t(numero)))
        return c;
    c.proceso = pid_t(numero);
    if (primera.size() == 1 && lineas.size() >= 3) {
        c.programa = lineas.value(1);
        c.arranque = lineas.value(4).trimmed();
    }
    return c;
}

QByteArray LeeDeProc(pid_t proceso, const char* que)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(proceso).arg(QLatin1String(que)));
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

const QByteArray& Arranque()
{
    static const QByteArray id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
    }();
    return id;
}

// Whether the process runs (also another account's, which cannot be
// signalled).
bool Corre(pid_t proceso)
{
    return ::kill(proceso, 0) == 0 || errno == EPERM;
}

// The program a running process is: its executable's name where this user
// may read it, else the name the system keeps for it (its first 15
// characters). Empty when neither can be read.
QString ProgramaDe(pid_t proceso, bool& completo)
{
    char destino[4096];
    const QByteArray exe = QStringLiteral("/proc/%1/exe").arg(proceso).toLocal8Bit();
    const ssize_t largo = ::readlink(exe.constData(), destino, sizeof destino - 1);
    completo = largo > 0;
    if (completo)
        return QFileInfo(QFile::decodeName(QByteArray(destino, int(largo)))).fileName();
    return QFile::decodeName(LeeDeProc(proceso, "comm").trimmed());
}

// Whether the running process is another program than the one the file
// names (its number used again since): only where both are known.
bool EsOtroPrograma(pid_t proceso, const QByteArray& nombrado)
{
    if (nombrado.isEmpty())
        return false;
    bool completo = false;
    const QString corre = ProgramaDe(proceso, completo);
    if (corre.isEmpty())
        return false;
    const QString nombre = QFile::decodeName(nombrado);
    return completo ? corre != nombre : corre != nombre.left(15);
}

// The accounts the process runs as (the one that started it, the one it
// acts as, the saved one and the file system's), as the system keeps them;
// none where it hides them.
QList<uid_t> CuentasDe(pid_t proceso)
{
    const QList<QByteArray> lineas = LeeDeProc(proceso, "status").split('\n');
    for (const QByteArray& linea : lineas) {
        if (!linea.startsWith("Uid:"))
            continue;
        QList<uid_t> cuentas;
        for (const QByteArray& numero : linea.mid(4).simplified().split(' ')) {
            bool ok = false;
            const qulonglong uid = numero.toULongLong(&ok);
            if (ok)
                cuentas << uid_t(uid);
        }
        return cuentas;
    }
    return {};
}

// Whether the file of account `dueno` may be the lock file of the running
// process: written by root, or by one of the accounts the process runs as
// (taken at its word where the system hides them).
bool EsDeSuCuenta(pid_t proceso, uid_t dueno)
{
    const QList<uid_t> cuentas = CuentasDe(proceso);
    return dueno == 0 || cuentas.isEmpty() || cuentas.contains(dueno);
}

// The account that started the process, where it can be told.
QString CuentaDe(pid_t proceso)
{
    if (const QList<uid_t> cuentas = CuentasDe(proceso); !cuentas.isEmpty())
        return NombreDeCuenta(cuentas.first());
    struct stat datos {};
    if (::stat(QStringLiteral("/proc/%1").arg(proceso).toLocal8Bit().constData(), &datos) == 0)
        return NombreDeCuenta(datos.st_uid);
    return QString();
}

// Whether what is at `ruta` (not followed) is no program's lock file.
bool NoEsCerrojo(const struct stat& datos)
{
    return !S_ISREG(datos.st_mode) || datos.st_size > kCerrojoMaximo;
}

bool NoEsCerrojo(const QString& ruta)
{
    struct stat datos {};
    return ::lstat(QFile::encodeName(ruta).constData(), &datos) == 0 && NoEsCerrojo(datos);
}

// A name read from a file anyone may write, fit to be shown: its first 64
// characters, with no control characters.
QString Legible(const QString& nombre)
{
    QString r = nombre.left(64);
    for (QChar& c : r)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return r;
}

} // namespace

QString ArchivoDeCerrojo(const QString& dispositivo)
{
    QString nombre = dispositivo.startsWith(QLatin1String("/dev/")) ? dispositivo.mid(5) : dispositivo;
    nombre.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* carpeta : kCarpetasDeCerrojos) {
        const QString ruta = QLatin1String(carpeta) + QStringLiteral("/LCK..") + nombre;
        const QFileInfo info{QLatin1String(carpeta)};
        if (info.isReadable() && (QFileInfo::exists(ruta) || info.isWritable()))
            return ruta;
    }
    return QString();
}

QString NombreDeCuenta(uid_t uid)
{
    // The port is used from the window's thread alone.
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QFile::decodeName(pw->pw_name);
    return QString::number(uid);
}

Cerrojo ExaminaCerrojo(const QString& ruta)
{
    Cerrojo c;
    c.ruta = ruta;
    const QByteArray nombre = QFile::encodeName(ruta);
    struct stat datos {};
    if (ruta.isEmpty() || ::lstat(nombre.constData(), &datos) != 0)
        return c;
    c.dueno = datos.st_uid;
    if (NoEsCerrojo(datos)) {
        c.estado = Cerrojo::Estado::NoEsCerrojo;
        return c;
    }
    // Opened without waiting and without following a link (something else
    // put at its name meanwhile), and read only if still a plain file.
    const int fd = ::open(nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return c;   // gone meanwhile: its program let go of it
        if (errno == EACCES || errno == EPERM) {
            c.estado = Cerrojo::Estado::Ilegible;
            return c;
        }
        if (errno == ELOOP) {
            c.estado = Cerrojo::Estado::NoEsCerrojo;
            return c;
        }
    }
    QByteArray texto;
    bool tomado = false;
    if (fd >= 0) {
        struct stat abierto {};
        if (::fstat(fd, &abierto) != 0 || NoEsCerrojo(abierto)) {
            ::close(fd);
            c.estado = Cerrojo::Estado::NoEsCerrojo;
            return c;
        }
        datos = abierto;
        c.dueno = datos.st_uid;
        // QLockFile keeps its file locked as long as its program holds it.
        tomado = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            texto = QByteArray(buffer, int(n));
        ::close(fd);   // and with it the lock taken to look
    }
    const Contenido contenido = Lee(texto);
    // The running program it names, of this boot, the program it says, and
    // of the file's account: that program holds the port.
    const bool deOtroArranque =
        !contenido.arranque.isEmpty() && !Arranque().isEmpty() && contenido.arranque != Arranque();
    const bool nombraAlQueCorre = contenido.proceso > 0 && Corre(contenido.proceso) && !deOtroArranque
                                  && !EsOtroPrograma(contenido.proceso, contenido.programa)
                                  && EsDeSuCuenta(contenido.proceso, c.dueno);
    if (nombraAlQueCorre) {
        c.proceso = contenido.proceso;
        bool completo = false;
        c.programa = Legible(ProgramaDe(c.proceso, completo));
        if (c.programa.isEmpty())
            c.programa = Legible(QFile::decodeName(contenido.programa));
        c.cuenta = CuentaDe(c.proceso);
    }
    if (tomado || nombraAlQueCorre) {
        c.estado = Cerrojo::Estado::Vivo;
        return c;
    }
    if (contenido.proceso > 0) {
        c.estado = Cerrojo::Estado::Abandonado;
        return c;
    }
    // A file that names no program: being written, or left by hand.
    struct timespec ahora {};
    ::clock_gettime(CLOCK_REALTIME, &ahora);
    const qint64 edadMs = (qint64(ahora.tv_sec) - qint64(datos.st_mtim.tv_sec)) * 1000
                          + (qint64(ahora.tv_nsec) - qint64(datos.st_mtim.tv_nsec)) / 1000000;
    c.estado = qAbs(edadMs) > kCerrojoSinDuenoMs ? Cerrojo::Estado::Abandonado : Cerrojo::Estado::Reciente;
    return c;
}

bool HayAlgoQueNoEsCerrojo(const QString& ruta)
{
    return NoEsCerrojo(ruta) || NoEsCerrojo(ruta + QStringLiteral(".rmlock"));
}

} // namespace comandera
