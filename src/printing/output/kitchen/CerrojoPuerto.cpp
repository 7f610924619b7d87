#include "printing/output/kitchen/CerrojoPuerto.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    if (completo) {
        // A program whose executable was replaced while it runs is still that program.
        QByteArray ruta(destino, int(largo));
        if (ruta.endsWith(" (deleted)"))
            ruta.chop(10);
        return QFileInfo(QFile::decodeName(ruta)).fileName();
    }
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

// What the system tells of a file or an account; NoSe where it hides it.
enum class Sabido { Si, No, NoSe };

// Whether a running program keeps the file `datos` locked, as the system's
// table of locks says (every account may read it, also of a file it may
// not open): its lines "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF",
// the device's numbers in hexadecimal; a program waiting for a lock
// ("1: -> FLOCK ...") holds none.
Sabido BloqueadoEnElSistema(const struct stat& datos)
{
    QFile tabla(QStringLiteral("/proc/locks"));
    if (!tabla.open(QIODevice::ReadOnly))
        return Sabido::NoSe;
    const QByteArray archivo = QByteArray::number(::major(datos.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(::minor(datos.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(qulonglong(datos.st_ino));
    // A table of a few thousand locks at most; a larger one is read no further.
    for (const QByteArray& linea : tabla.read(8 << 20).split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.value(1) == "->")
            continue;
        for (qsizetype i = 4; i < campos.size() && i <= 6; ++i)
            if (campos.at(i) == archivo)
                return Sabido::Si;
    }
    return Sabido::No;
}

// Whether a process of the account runs. Where the system hides another
// account's processes (the process folder mounted with hidepid), it cannot
// be told.
Sabido CuentaEnMarcha(uid_t cuenta)
{
    DIR* procesos = ::opendir("/proc");
    if (!procesos)
        return Sabido::NoSe;
    bool oculto = ::access("/proc/1", F_OK) != 0;   // the first process is always there, unless hidden
    Sabido r = Sabido::No;
    while (const dirent* e = ::readdir(procesos)) {
        bool ok = false;
        const qlonglong numero = QByteArray(e->d_name).toLongLong(&ok);
        if (!ok || numero <= 0 || numero != qlonglong(pid_t(numero)))
            continue;
        const QList<uid_t> cuentas = CuentasDe(pid_t(numero));
        if (cuentas.contains(cuenta)) {
            r = Sabido::Si;
            break;
        }
        // Unreadable while it is still there: hidden (a process that ended meanwhile is simply gone).
        if (cuentas.isEmpty() && ::access(QByteArray("/proc/").append(e->d_name).constData(), F_OK) == 0)
            oculto = true;
    }
    ::closedir(procesos);
    return r == Sabido::No && oculto ? Sabido::NoSe : r;
}

// Whether what is at `ruta` (not followed) is no program's lock file.
bool NoEsCerrojo(const struct stat& datos)
{
    return !S_ISREG(datos.st_mode) || datos.st_size > kCerrojoMaximo;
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

// What the lock file `ruta` says about its holder, read from `fd` (a plain
// file, `datos` its own; -1 where it could not be opened); `tomado`: a
// program holds it locked.
Cerrojo Juzga(const QString& ruta, int fd, const struct stat& datos, bool tomado)
{
    Cerrojo c;
    c.ruta = ruta;
    c.dueno = datos.st_uid;
    c.dispositivo = datos.st_dev;
    c.nodo = datos.st_ino;
    QByteArray texto;
    char buffer[4096];
    if (const ssize_t n = fd >= 0 ? ::pread(fd, buffer, sizeof buffer, 0) : -1; n > 0)
        texto = QByteArray(buffer, int(n));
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

// A lock file this user may not open: a running program that keeps it
// locked holds the port; one of an account that runs no process was left
// behind (its program, of that account, ended); otherwise whose it is
// cannot be told.
Cerrojo Ilegible(const QString& ruta, const struct stat& datos)
{
    Cerrojo c;
    c.ruta = ruta;
    c.dueno = datos.st_uid;
    c.dispositivo = datos.st_dev;
    c.nodo = datos.st_ino;
    const Sabido bloqueado = BloqueadoEnElSistema(datos);
    if (bloqueado == Sabido::Si)
        c.estado = Cerrojo::Estado::Vivo;
    else if (bloqueado == Sabido::No && CuentaEnMarcha(datos.st_uid) == Sabido::No)
        c.estado = Cerrojo::Estado::Abandonado;
    else
        c.estado = Cerrojo::Estado::Ilegible;
    return c;
}

// What is at `nombre` in the lock folder `carpeta` (the lock file `ruta`):
// looked at without following a link, opened without waiting and read
// only while a plain file of at most kCerrojoMaximo.
Cerrojo Examina(int carpeta, const QByteArray& nombre, const QString& ruta)
{
    Cerrojo c;
    c.ruta = ruta;
    struct stat datos {};
    if (carpeta < 0 || ::fstatat(carpeta, nombre.constData(), &datos, AT_SYMLINK_NOFOLLOW) != 0)
        return c;
    c.dueno = datos.st_uid;
    if (NoEsCerrojo(datos)) {
        c.estado = Cerrojo::Estado::NoEsCerrojo;
        return c;
    }
    // Checked again once open: something else may have taken the name.
    const int fd = ::openat(carpeta, nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return c;   // gone meanwhile: its program let go of it
        if (errno == EACCES || errno == EPERM)
            return Ilegible(ruta, datos);
        if (errno == ELOOP) {
            c.estado = Cerrojo::Estado::NoEsCerrojo;
            return c;
        }
        return Juzga(ruta, -1, datos, false);
    }
    struct stat abierto {};
    if (::fstat(fd, &abierto) != 0 || NoEsCerrojo(abierto)) {
        ::close(fd);
        c.estado = Cerrojo::Estado::NoEsCerrojo;
        return c;
    }
    // QLockFile keeps its file locked as long as its program holds it.
    const bool tomado = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    c = Juzga(ruta, fd, abierto, tomado);
    ::close(fd);   // and with it the lock taken to look
    return c;
}

bool EsElMismo(const struct stat& datos, dev_t dispositivo, ino_t nodo)
{
    return datos.st_dev == dispositivo && datos.st_ino == nodo;
}

// Removes the file `visto` found at `nombre`, left behind by a program that
// ended, where this user may (a file of its own account; any, for root), as
// QLockFile removes one: opened for writing without following a link or
// waiting, the same file that was looked at, locked (a program that holds it
// keeps it), still saying its program ended once locked, and removed only
// while the name still names it.
bool QuitaAbandonado(int carpeta, const QByteArray& nombre, const Cerrojo& visto)
{
    if (visto.estado != Cerrojo::Estado::Abandonado || (visto.dueno != ::geteuid() && ::geteuid() != 0))
        return false;
    const int fd = ::openat(carpeta, nombre.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat abierto {};
    struct stat ahora {};
    const bool quitado = ::fstat(fd, &abierto) == 0 && !NoEsCerrojo(abierto)
                         && EsElMismo(abierto, visto.dispositivo, visto.nodo) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                         && Juzga(visto.ruta, fd, abierto, false).estado == Cerrojo::Estado::Abandonado
                         && ::fstatat(carpeta, nombre.constData(), &ahora, AT_SYMLINK_NOFOLLOW) == 0
                         && EsElMismo(ahora, abierto.st_dev, abierto.st_ino)
                         && ::unlinkat(carpeta, nombre.constData(), 0) == 0;
    ::close(fd);
    return quitado;
}

// What Qt writes in its lock file, for this process: its number, its
// program, the machine's name and id, the boot's id, a line each.
QByteArray ContenidoPropio()
{
    bool completo = false;
    const pid_t yo = ::getpid();
    return QByteArray::number(qint64(yo)) + '\n' + ProgramaDe(yo, completo).toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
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

Cerrojo CerrojoPropio::toma(const QString& ruta)
{
    suelta();
    Cerrojo libre;
    libre.ruta = ruta;
    if (ruta.isEmpty())
        return libre;
    const QFileInfo info(ruta);
    ruta_ = ruta;
    nombre_ = QFile::encodeName(info.fileName());
    carpeta_ = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (carpeta_ < 0)
        return libre;
    // Made twice at most: once more after a file left behind was removed,
    // or went by itself.
    for (int vez = 0;; ++vez) {
        if (crea() != Creado::Ocupado)
            return libre;
        const Cerrojo visto = mira();
        if (!visto.libre())
            return visto;
        if (vez > 0 || (visto.estado != Cerrojo::Estado::Ninguno && !QuitaAbandonado(carpeta_, nombre_, visto)))
            return libre;
    }
}

CerrojoPropio::Creado CerrojoPropio::crea()
{
    const int fd = ::openat(carpeta_, nombre_.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? Creado::Ocupado : Creado::No;
    struct stat datos {};
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        ::close(fd);
        return Creado::No;
    }
    fd_ = fd;
    dispositivo_ = datos.st_dev;
    nodo_ = datos.st_ino;
    // Locked before it says anything, as Qt keeps it; readable by every
    // account, so that whoever finds the port in use is told by whom.
    bool escrito = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::fchmod(fd, 0644);
    const QByteArray texto = ContenidoPropio();
    for (qsizetype hecho = 0; escrito && hecho < texto.size();) {
        const ssize_t n = ::write(fd, texto.constData() + hecho, size_t(texto.size() - hecho));
        if (n > 0)
            hecho += n;
        else if (n == 0 || errno != EINTR)
            escrito = false;   // the folder full
    }
    if (!escrito) {
        quitaPropio();
        return Creado::No;
    }
    return Creado::Si;
}

Cerrojo CerrojoPropio::mira() const
{
    return Examina(carpeta_, nombre_, ruta_);
}

void CerrojoPropio::quitaPropio()
{
    if (fd_ < 0)
        return;
    // Held open until removed: its number cannot name another file meanwhile.
    struct stat datos {};
    if (::fstatat(carpeta_, nombre_.constData(), &datos, AT_SYMLINK_NOFOLLOW) == 0
        && EsElMismo(datos, dispositivo_, nodo_))
        ::unlinkat(carpeta_, nombre_.constData(), 0);
    ::close(fd_);
    fd_ = -1;
}

void CerrojoPropio::suelta()
{
    quitaPropio();
    if (carpeta_ >= 0)
        ::close(carpeta_);
    carpeta_ = -1;
    ruta_.clear();
    nombre_.clear();
}

} // namespace comandera
