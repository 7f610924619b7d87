#include "printing/output/kitchen/CerrojoPuerto.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <QtGlobal>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vb/CopiaDeReescritura.h"
#include "printing/output/kitchen/TablasSistema.h"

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
Contenido LeeContenido(const QByteArray& texto)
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

// Whether the running process is another program than the one the file
// names (its number used again since): only where both are known.
bool EsOtroPrograma(pid_t proceso, const QByteArray& nombrado)
{
    if (nombrado.isEmpty())
        return false;
    bool completo = false;
    const QString corre = ProgramaDeProceso(proceso, completo);
    if (corre.isEmpty())
        return false;
    const QString nombre = QFile::decodeName(nombrado);
    return completo ? corre != nombre : corre != nombre.left(15);
}

// Whether the file of account `dueno` may be the lock file of the running
// process: written by root, or by one of the accounts the process runs as
// (taken at its word where the system hides them).
bool EsDeSuCuenta(pid_t proceso, uid_t dueno)
{
    const QList<uid_t> cuentas = CuentasDeProceso(proceso);
    return dueno == 0 || cuentas.isEmpty() || cuentas.contains(dueno);
}

// Whether what is at the name may be a program's lock file: a plain file no
// larger than one.
bool TieneFormaDeCerrojo(const struct stat& datos)
{
    return S_ISREG(datos.st_mode) && datos.st_size <= kCerrojoMaximo;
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

// What was found at the lock file's name: the facts the rule judges.
struct Hallazgo {
    enum class Tipo {
        Vacio,     // nothing at the name
        Extrano,   // something that cannot be a lock file: not a plain file, a link, too large
        Cerrado,   // a plain file this user may not open
        Abierto,   // a plain file, opened (its first 4 KB in texto; empty where it could not be read)
    };
    Tipo tipo = Tipo::Vacio;
    struct stat datos {};   // the file's own (not with Vacio)
    QByteArray texto;
    bool tomado = false;    // with Abierto: a program holds it locked
};

// The rule: whether what was found at the name `ruta` holds the port, and
// whose it is.
//
// A lock file is its program's own: the running program it names, of this
// boot, the program it says and of the file's account, holds the port; so
// does a program that holds the file locked (also one this user may not
// open: the system's table of locks tells). A file naming a program that
// ended, or no program once older than kCerrojoSinDuenoMs, was left behind;
// one this user may not open, unlocked, was left behind only when its
// account runs no process; otherwise whose it is cannot be told. Something
// that cannot be a lock file holds nothing.
Cerrojo Juzga(const QString& ruta, const Hallazgo& h)
{
    Cerrojo c;
    c.ruta = ruta;
    if (h.tipo == Hallazgo::Tipo::Vacio)
        return c;
    c.dueno = h.datos.st_uid;
    c.dispositivo = h.datos.st_dev;
    c.nodo = h.datos.st_ino;
    switch (h.tipo) {
    case Hallazgo::Tipo::Extrano:
        c.estado = Cerrojo::Estado::NoEsCerrojo;
        return c;
    case Hallazgo::Tipo::Cerrado: {
        const Sabido bloqueado = BloqueadoEnElSistema(h.datos);
        if (bloqueado == Sabido::Si)
            c.estado = Cerrojo::Estado::Vivo;
        else if (bloqueado == Sabido::No && CuentaEnMarcha(h.datos.st_uid) == Sabido::No)
            c.estado = Cerrojo::Estado::Abandonado;
        else
            c.estado = Cerrojo::Estado::Ilegible;
        return c;
    }
    default:
        break;
    }
    const Contenido contenido = LeeContenido(h.texto);
    const bool deOtroArranque = !contenido.arranque.isEmpty() && !ArranqueDelSistema().isEmpty()
                                && contenido.arranque != ArranqueDelSistema();
    const bool nombraAlQueCorre = contenido.proceso > 0 && ProcesoCorre(contenido.proceso) && !deOtroArranque
                                  && !EsOtroPrograma(contenido.proceso, contenido.programa)
                                  && EsDeSuCuenta(contenido.proceso, c.dueno);
    if (nombraAlQueCorre) {
        c.proceso = contenido.proceso;
        bool completo = false;
        c.programa = Legible(ProgramaDeProceso(c.proceso, completo));
        if (c.programa.isEmpty())
            c.programa = Legible(QFile::decodeName(contenido.programa));
        c.cuenta = CuentaDeProceso(c.proceso);
    }
    if (h.tomado || nombraAlQueCorre) {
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
    const qint64 edadMs = (qint64(ahora.tv_sec) - qint64(h.datos.st_mtim.tv_sec)) * 1000
                          + (qint64(ahora.tv_nsec) - qint64(h.datos.st_mtim.tv_nsec)) / 1000000;
    c.estado = qAbs(edadMs) > kCerrojoSinDuenoMs ? Cerrojo::Estado::Abandonado : Cerrojo::Estado::Reciente;
    return c;
}

// The first 4 KB of the open file `fd`.
QByteArray Principio(int fd)
{
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// What is at `nombre` in the lock folder `carpeta`: looked at without
// following a link, opened without waiting and read only while it has the
// form of a lock file.
Hallazgo Mira(int carpeta, const QByteArray& nombre)
{
    Hallazgo h;
    if (carpeta < 0 || ::fstatat(carpeta, nombre.constData(), &h.datos, AT_SYMLINK_NOFOLLOW) != 0)
        return h;
    h.tipo = Hallazgo::Tipo::Extrano;
    if (!TieneFormaDeCerrojo(h.datos))
        return h;
    // Checked again once open: something else may have taken the name.
    const int fd = ::openat(carpeta, nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            h.tipo = Hallazgo::Tipo::Vacio;   // gone meanwhile: its program let go of it
        else if (errno == EACCES || errno == EPERM)
            h.tipo = Hallazgo::Tipo::Cerrado;
        else if (errno != ELOOP)
            h.tipo = Hallazgo::Tipo::Abierto;   // nothing could be read of it
        return h;
    }
    struct stat alAbrir {};
    if (::fstat(fd, &alAbrir) != 0 || !TieneFormaDeCerrojo(alAbrir)) {
        ::close(fd);
        return h;
    }
    h.tipo = Hallazgo::Tipo::Abierto;
    h.datos = alAbrir;
    // QLockFile keeps its file locked as long as its program holds it.
    h.tomado = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    h.texto = Principio(fd);
    ::close(fd);   // and with it the lock taken to look
    return h;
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
    Hallazgo h;
    h.tipo = Hallazgo::Tipo::Abierto;
    bool quitado = false;
    if (::fstat(fd, &h.datos) == 0 && TieneFormaDeCerrojo(h.datos) && EsElMismo(h.datos, visto.dispositivo, visto.nodo)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Judged again on what it says once locked (no program holds it
        // now: this one does).
        h.texto = Principio(fd);
        struct stat ahora {};
        quitado = Juzga(visto.ruta, h).estado == Cerrojo::Estado::Abandonado
                  && ::fstatat(carpeta, nombre.constData(), &ahora, AT_SYMLINK_NOFOLLOW) == 0
                  && EsElMismo(ahora, h.datos.st_dev, h.datos.st_ino) && ::unlinkat(carpeta, nombre.constData(), 0) == 0;
    }
    ::close(fd);
    return quitado;
}

// What Qt writes in its lock file, for this process: its number, its
// program, the machine's name and id, the boot's id, a line each.
QByteArray ContenidoPropio()
{
    bool completo = false;
    const pid_t yo = ::getpid();
    return QByteArray::number(qint64(yo)) + '\n' + ProgramaDeProceso(yo, completo).toUtf8() + '\n'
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

Cerrojo CerrojoPropio::toma(const QString& ruta)
{
    suelta();
    Cerrojo sinCerrojo;   // the port goes on without a lock file of its own
    sinCerrojo.ruta = ruta;
    if (ruta.isEmpty())
        return sinCerrojo;
    const QFileInfo info(ruta);
    ruta_ = ruta;
    nombre_ = QFile::encodeName(info.fileName());
    carpeta_ = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (carpeta_ < 0)
        return sinCerrojo;
    // Made twice at most: once more after a file left behind was removed,
    // or went by itself.
    for (int vez = 0;; ++vez) {
        if (crea() != Creado::Ocupado)
            return sinCerrojo;
        const Cerrojo visto = mira();
        if (!visto.libre())
            return visto;
        if (vez > 0 || (visto.estado != Cerrojo::Estado::Ninguno && !QuitaAbandonado(carpeta_, nombre_, visto)))
            return sinCerrojo;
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
    // Not written whole: the folder full.
    if (!escrito || !vb::EscribeTodo(fd, texto.constData(), texto.size(), 0)) {
        quitaPropio();
        return Creado::No;
    }
    return Creado::Si;
}

Cerrojo CerrojoPropio::mira() const
{
    return Juzga(ruta_, Mira(carpeta_, nombre_));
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
