#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/Cerrojo.h"
#include "platform/vb/CopiaDeReescritura.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#endif

namespace vb {

namespace {

// The temporary files being written, for the signal handlers to remove:
// a slot is free (0), being filled (1) or holds a name (2).
constexpr int kRanuras = 16;
#ifdef Q_OS_UNIX
constexpr size_t kLargoRuta = PATH_MAX;
#else
constexpr size_t kLargoRuta = 1024;
#endif
struct Ranura {
    std::atomic<int> estado{0};
    char ruta[kLargoRuta];
};
Ranura gRanuras[kRanuras];

// The names taken by an empty file before a whole file is renamed over it
// (ponEnReservado), for the signal handlers to remove while they are this
// program's: free (0), a writer's with no name taken (4), being changed by
// their writer (1: a handler waits for the change to end), made and named in
// their record (2), or being removed by a handler (3).
struct Reservado {
    std::atomic<int> estado{0};
    char ruta[kLargoRuta];
};
Reservado gReservados[kRanuras];

// Links followed in one chain, as the system allows (ELOOP past them).
constexpr int kEnlaces = 40;
// Names a numbered file tries past the first.
constexpr int kNombresNumerados = 100000;
// Times a file changed in place is looked at again when another program
// replaced it between the open and the lock.
constexpr int kIntentosCambio = 100;
// How long a change waits for another program's change of the same file.
constexpr int kEsperaCerrojoMs = 10000;

// The temporary name: "." + the file's name + "." + six letters or digits +
// ".parcial". Of the six, the last two are a check of all before them (from
// the name on), so that a name of that shape that someone else gave a file
// of his is (but for one in 3844) not taken for one of this program's.
constexpr int kLetrasSufijo = 6;
constexpr int kLetrasControl = 2;
const char kExtension[] = ".parcial";
constexpr int kLargoExtension = int(sizeof kExtension) - 1;
// The record that names the empty file a numbered file took its name with,
// beside the temporary file (its name, with this extension): ".reserva".
const char kExtensionRegistro[] = ".reserva";
static_assert(sizeof kExtensionRegistro == sizeof kExtension, "both names are as long");
// The first line of a record.
const char kCabeceraRegistro[] = "kelo reserva 1";
const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr unsigned kCuantasLetras = sizeof kLetras - 1;
// A temporary file no one holds is removed only once it has not changed for
// this long: a file being written on another machine, whose locks this one
// does not see (a network folder), changes far more often than that, and a
// file its writer left when it was killed is not in anyone's way for these
// few minutes.
constexpr qint64 kAbandonadoSegundos = 10 * 60;

const QString kSinPermisoArchivo = QStringLiteral("no hay permiso para escribir en el archivo");
const QString kNoEsArchivo = QStringLiteral("lo que hay con ese nombre no es un archivo");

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

QByteArray nativo(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

// The longest name the folder takes, in bytes.
qsizetype largoMaximoNombre(const QString& carpeta)
{
#ifdef Q_OS_UNIX
    const long n = ::pathconf(nativo(carpeta).constData(), _PC_NAME_MAX);
    return n > 0 ? qsizetype(n) : 255;
#else
    Q_UNUSED(carpeta);
    return 255;
#endif
}

// The check letters of a temporary name: of the bytes from after its first
// "." up to them.
QByteArray letrasDeControl(const char* desde, size_t largo)
{
    quint32 h = 2166136261u;   // FNV-1a
    for (size_t i = 0; i < largo; ++i) {
        h ^= quint8(desde[i]);
        h *= 16777619u;
    }
    QByteArray r;
    for (int i = 0; i < kLetrasControl; ++i, h /= kCuantasLetras)
        r += kLetras[h % kCuantasLetras];
    return r;
}

// The temporary name of a file `nombre` in `carpeta`. A long name is cut
// (never inside a character) so that the temporary name fits the folder's
// longest name in bytes wherever the file's own name fits.
QString nombreTemporal(const QString& carpeta, const QString& nombre)
{
    const qsizetype cabe = largoMaximoNombre(carpeta) - (2 + kLetrasSufijo + kLargoExtension);
    QString parte = nombre;
    while (!parte.isEmpty() && nativo(parte).size() > cabe) {
        parte.chop(1);
        if (!parte.isEmpty() && parte.back().isHighSurrogate())
            parte.chop(1);
    }
    QByteArray cuerpo = nativo(parte) + '.';
    for (int i = 0; i < kLetrasSufijo - kLetrasControl; ++i)
        cuerpo += kLetras[QRandomGenerator::global()->bounded(int(kCuantasLetras))];
    cuerpo += letrasDeControl(cuerpo.constData(), size_t(cuerpo.size()));
    return QDir(carpeta).filePath(QLatin1Char('.') + QFile::decodeName(cuerpo) + QLatin1String(kExtension));
}

#ifdef Q_OS_UNIX

bool mismoArchivo(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool esLetraODigito(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a name of this program's shape is: a temporary file (nombreTemporal),
// the record beside it (the same name, kExtensionRegistro), or neither; the
// check letters are checked.
enum class Nombre { Ajeno, Temporal, Registro };
Nombre tipoDeNombre(const char* nombre)
{
    const size_t n = std::strlen(nombre);
    const size_t minimo = 3 + kLetrasSufijo + kLargoExtension;   // ".x.abcdef.parcial"
    if (n < minimo || nombre[0] != '.')
        return Nombre::Ajeno;
    const char* extension = nombre + n - kLargoExtension;
    const Nombre tipo = std::strcmp(extension, kExtension) == 0           ? Nombre::Temporal
                        : std::strcmp(extension, kExtensionRegistro) == 0 ? Nombre::Registro
                                                                          : Nombre::Ajeno;
    const char* sufijo = extension - kLetrasSufijo;
    if (tipo == Nombre::Ajeno || sufijo[-1] != '.')
        return Nombre::Ajeno;
    for (int i = 0; i < kLetrasSufijo; ++i)
        if (!esLetraODigito(sufijo[i]))
            return Nombre::Ajeno;
    const char* control = sufijo + kLetrasSufijo - kLetrasControl;
    return letrasDeControl(nombre + 1, size_t(control - nombre - 1)) == QByteArray(control, kLetrasControl)
               ? tipo
               : Nombre::Ajeno;
}

// The same name with the other extension (a temporary file's record, or
// the record's temporary file).
QByteArray conExtension(const QByteArray& nombre, const char* extension)
{
    return nombre.left(nombre.size() - kLargoExtension) + extension;
}

// This boot of this machine, as the system names it; empty where it does
// not (then a record is never known to be of this machine).
const QByteArray& arranque()
{
    static const QByteArray id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
    }();
    return id;
}

// What a record says: which program wrote it (the machine's boot, its
// process) and the empty file it made to hold a name (its name in the
// record's folder, its time as made). Only a record written whole reads.
struct Registro {
    QByteArray arranque;
    pid_t proceso = 0;
    struct timespec hecho {};
    QByteArray nombre;   // empty: it holds no name now

    QByteArray texto() const
    {
        return QByteArray(kCabeceraRegistro) + '\n' + arranque + '\n' + QByteArray::number(qint64(proceso)) + '\n'
               + QByteArray::number(qint64(hecho.tv_sec)) + ' ' + QByteArray::number(qint64(hecho.tv_nsec)) + '\n'
               + nombre + "\nfin\n";
    }
    bool lee(const QByteArray& texto)
    {
        const QList<QByteArray> l = texto.split('\n');
        if (l.size() < 6 || l[0] != kCabeceraRegistro || l[5] != "fin")
            return false;
        bool ok1 = false, ok2 = false, ok3 = false;
        const QList<QByteArray> t = l[3].split(' ');
        proceso = pid_t(l[2].toLongLong(&ok1));
        if (t.size() != 2)
            return false;
        hecho.tv_sec = time_t(t[0].toLongLong(&ok2));
        hecho.tv_nsec = long(t[1].toLongLong(&ok3));
        arranque = l[1];
        nombre = l[4];
        return ok1 && ok2 && ok3 && proceso > 0 && !nombre.contains('/') && nombre != "." && nombre != "..";
    }
};

// Whether a record found in a folder was left by a writer that is gone:
// its lock, which its writer holds from its making to its end, is free
// (`libre`; false where the file system keeps no locks) and it was written
// on this machine since it started (its locks are seen here), or its
// process is gone, or it has not changed for kAbandonadoSegundos by the
// folder's clock (a writer holds a record only for the few system calls
// between taking a name and renaming the file over it). A record whose lock
// is held is never abandoned.
bool registroAbandonado(const Registro& r, bool leido, bool libre, const struct stat& st, const struct timespec& ahora)
{
    if (ahora.tv_sec - st.st_mtim.tv_sec >= kAbandonadoSegundos)
        return true;
    if (!leido || arranque().isEmpty() || r.arranque != arranque())
        return false;
    return libre || (::kill(r.proceso, 0) != 0 && errno == ESRCH);
}

// Follows up a record that a writer left (the folder `dir`, the record
// `nombre`, seen as `antes`): when it is abandoned, the empty file it names
// goes, if it is still the one made then (empty, a file of this user, of
// that time) and the whole file was not renamed over it (its temporary file
// is still there); then the temporary file, then the record. All of it only
// while this holds the record's lock (where the file system keeps locks)
// and the name still leads to that record, unchanged.
void sigueRegistro(int dir, const char* nombre, const struct stat& antes, const struct timespec& ahora)
{
    const int fd = ::openat(dir, nombre, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat abierto {}, despues {};
    bool libre = false;
    if (::fstat(fd, &abierto) == 0 && mismoArchivo(antes, abierto)) {
        libre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!libre && (errno == EWOULDBLOCK || errno == EINTR)) {
            ::close(fd);
            return;   // its writer is at work
        }
    }
    char texto[2 * NAME_MAX + 256];
    const ssize_t n = ::pread(fd, texto, sizeof texto, 0);
    Registro r;
    const bool leido = n > 0 && r.lee(QByteArray(texto, qsizetype(n)));
    if (registroAbandonado(r, leido, libre, abierto, ahora) && ::fstatat(dir, nombre, &despues, AT_SYMLINK_NOFOLLOW) == 0
        && mismoArchivo(abierto, despues) && despues.st_mtim.tv_sec == antes.st_mtim.tv_sec
        && despues.st_mtim.tv_nsec == antes.st_mtim.tv_nsec) {
        const QByteArray temporal = conExtension(QByteArray(nombre), kExtension);
        struct stat t {}, hecho {};
        const bool sinColocar = ::fstatat(dir, temporal.constData(), &t, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(t.st_mode);
        if (leido && sinColocar && ::fstatat(dir, r.nombre.constData(), &hecho, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(hecho.st_mode) && hecho.st_size == 0 && hecho.st_uid == ::geteuid()
            && hecho.st_mtim.tv_sec == r.hecho.tv_sec && hecho.st_mtim.tv_nsec == r.hecho.tv_nsec)
            ::unlinkat(dir, r.nombre.constData(), 0);
        if (sinColocar && t.st_uid == ::geteuid())
            ::unlinkat(dir, temporal.constData(), 0);
        ::unlinkat(dir, nombre, 0);
    }
    ::close(fd);
}

// Removes from the folder what writers of this program and user left there
// when they were killed. A temporary file goes once no writer holds it any
// more and it has not changed for kAbandonadoSegundos: a writer holds its
// lock until the file has its name or is gone. A temporary file with a
// record beside it is the record's (sigueRegistro), which goes first.
// `ahora` is the time by the folder's own clock (that of a file just made
// there: a network folder's clock may not be this machine's). A file is
// removed only while this holds its lock, and only when the name still
// leads to it.
void borraAbandonados(const QString& carpeta, const struct timespec& ahora)
{
    const int dir = ::open(nativo(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return;
    }
    const uid_t yo = ::geteuid();
    QList<QByteArray> temporales, registros;
    while (const dirent* e = ::readdir(d)) {
        const Nombre tipo = tipoDeNombre(e->d_name);
        if (tipo == Nombre::Temporal)
            temporales << QByteArray(e->d_name);
        else if (tipo == Nombre::Registro)
            registros << QByteArray(e->d_name);
    }
    for (const QByteArray& nombre : registros) {
        struct stat antes {};
        if (::fstatat(dir, nombre.constData(), &antes, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(antes.st_mode)
            && antes.st_uid == yo)
            sigueRegistro(dir, nombre.constData(), antes, ahora);
    }
    for (const QByteArray& nombre : temporales) {
        struct stat antes {}, registro {};
        if (::fstatat(dir, nombre.constData(), &antes, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(antes.st_mode)
            || antes.st_uid != yo || ahora.tv_sec - antes.st_mtim.tv_sec < kAbandonadoSegundos
            || ::fstatat(dir, conExtension(nombre, kExtensionRegistro).constData(), &registro, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const int fd = ::openat(dir, nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Still that file, unchanged since, held by no one.
        struct stat abierto {}, despues {};
        if (::fstat(fd, &abierto) == 0 && mismoArchivo(antes, abierto) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dir, nombre.constData(), &despues, AT_SYMLINK_NOFOLLOW) == 0 && mismoArchivo(abierto, despues)
            && despues.st_mtim.tv_sec == antes.st_mtim.tv_sec && despues.st_mtim.tv_nsec == antes.st_mtim.tv_nsec)
            ::unlinkat(dir, nombre.constData(), 0);
        ::close(fd);
    }
    ::closedir(d);
}

// The signals whose handlers remove what is being written, held back in
// this thread for the few system calls that take a name and name it in the
// record, or rename the file over it (a handler in another thread waits for
// them: see borraPendientes).
class SinSenales {
public:
    SinSenales()
    {
        sigset_t s;
        sigemptyset(&s);
        for (const int senal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&s, senal);
        ::pthread_sigmask(SIG_BLOCK, &s, &antes_);
    }
    ~SinSenales() { ::pthread_sigmask(SIG_SETMASK, &antes_, nullptr); }
    SinSenales(const SinSenales&) = delete;
    SinSenales& operator=(const SinSenales&) = delete;

private:
    sigset_t antes_;
};

#endif

} // namespace

// The record of the names a writer takes with an empty file (where a rename
// cannot refuse to replace): made beside the temporary file at the first
// such name, locked by its writer from then on, naming each empty file
// while it holds a name, removed with the temporary file. So a writer that
// was killed between the empty file and the rename leaves nothing that the
// next write into the folder does not recognise: the empty file it names is
// this program's, and the record's lock, machine and process tell whether
// its writer is gone.
class ArchivoEntero::Reserva {
public:
    ~Reserva() { suelta(); }

#ifdef Q_OS_UNIX
    // Makes it beside the temporary file `temporal`; false with errno.
    bool abre(const QByteArray& temporal)
    {
        if (fd_ >= 0)
            return true;
        ruta_ = conExtension(temporal, kExtensionRegistro);
        int libre = -1;
        for (int i = 0; i < kRanuras && libre < 0; ++i) {
            int cero = 0;
            if (gReservados[i].estado.compare_exchange_strong(cero, 1))
                libre = i;
        }
        if (libre < 0) {
            errno = EMFILE;
            return false;
        }
        reservado_ = libre;
        gReservados[reservado_].estado.store(4);
        fd_ = ::open(ruta_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            const int numero = errno;
            suelta();
            errno = numero;
            return false;
        }
        (void)::flock(fd_, LOCK_EX | LOCK_NB);   // none where the file system keeps no locks
        ranura_ = anota(ruta_);
        return true;
    }

    // Takes the name `a` with an empty file and names it in the record, with
    // no signal handler in between; 0, or -1 with errno (EEXIST: the name is
    // held).
    int toma(const QByteArray& a)
    {
        Reservado& slot = gReservados[reservado_];
        if (size_t(a.size()) >= kLargoRuta) {
            errno = ENAMETOOLONG;
            return -1;
        }
        SinSenales sin;
        std::memcpy(slot.ruta, a.constData(), size_t(a.size()) + 1);
        slot.estado.store(1);
        const int fd = ::open(a.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int numero = errno;
            slot.estado.store(4);
            errno = numero;
            return -1;
        }
        visto_ = ::fstat(fd, &hecho_) == 0;
        ::close(fd);
        Registro r;
        r.arranque = arranque();
        r.proceso = ::getpid();
        r.hecho = hecho_.st_mtim;
        r.nombre = a.mid(a.lastIndexOf('/') + 1);
        const QByteArray texto = r.texto();
        (void)::pwrite(fd_, texto.constData(), size_t(texto.size()), 0);
        slot.estado.store(2);
        return 0;
    }

    // Whether the name `a` still leads to the empty file made for it.
    bool esSuyo(const QByteArray& a) const
    {
        struct stat ahora {};
        return visto_ && ::lstat(a.constData(), &ahora) == 0 && mismoArchivo(ahora, hecho_);
    }

    // Renames `de` over the empty file at `a` (when it is still that one);
    // 0, or -1 with errno. The empty file goes again when that fails.
    int coloca(const QByteArray& de, const QByteArray& a)
    {
        Reservado& slot = gReservados[reservado_];
        SinSenales sin;
        int hecho = 2;
        if (!slot.estado.compare_exchange_strong(hecho, 1)) {
            errno = EINTR;   // a handler is removing it: the program is ending
            return -1;
        }
        int r = 0;
        if (!esSuyo(a)) {
            // Something else took its place meanwhile (a program that
            // replaces whatever is there): that one stays.
            errno = EEXIST;
            r = -1;
        } else if (::rename(de.constData(), a.constData()) != 0) {
            const int numero = errno;
            if (esSuyo(a))
                ::unlink(a.constData());
            errno = numero;
            r = -1;
        }
        const int numero = errno;
        (void)::ftruncate(fd_, 0);   // it names nothing now
        slot.estado.store(4);
        errno = numero;
        return r;
    }
#endif

    // Removes the record (its writer is done with it).
    void suelta()
    {
#ifdef Q_OS_UNIX
        if (fd_ >= 0) {
            ::unlink(ruta_.constData());
            ::close(fd_);
        }
        fd_ = -1;
        borraAnotacion(ranura_);
        if (reservado_ >= 0)
            gReservados[reservado_].estado.store(0);
        reservado_ = -1;
#endif
    }

private:
#ifdef Q_OS_UNIX
    QByteArray ruta_;
    int fd_ = -1;
    int ranura_ = -1;
    int reservado_ = -1;
    struct stat hecho_ {};
    bool visto_ = false;
#endif
};

namespace {

#ifdef Q_OS_UNIX

// The turn of a change of a file in its folder: an flock of the folder
// itself, taken before the file's own lock and held until the file's lock is
// taken on the file the name leads to. The file's lock alone is not fair:
// a change ends by renaming a new file over the locked one, so the programs
// waiting on the old file are woken only to find another file under the
// name, which the program that just wrote has locked again meanwhile. With
// the turn, the next program in line waits for the file's lock holding the
// turn, so no one else can take the new file before it. A folder that cannot
// be opened or locked gives no turn (-1): the file's lock alone then.
int tomaTurno(const QString& carpeta, const QDeadlineTimer& plazo, bool& vencido)
{
    vencido = false;
    const int fd = ::open(nativo(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    switch (TomaCerrojo(fd, plazo)) {
    case Cerrojo::Tomado:
        return fd;
    case Cerrojo::Vencido:
        vencido = true;
        break;
    case Cerrojo::SinCerrojos:
        break;
    }
    ::close(fd);
    return -1;
}

#endif

} // namespace

// The temporary file: writes go through a buffer of its own to the file, and
// the first failure is kept with the system's reason.
class ArchivoEntero::Escritura : public QIODevice {
public:
    ~Escritura() override { cierraSinMas(); }

#ifdef Q_OS_UNIX
    // Creates `ruta` (none there before), with the owner, group and
    // permissions of `anterior` when it replaces that file; false with errno
    // (EEXIST: another name is to be tried).
    bool crea(const QString& ruta, const struct stat* anterior)
    {
        const QByteArray n = nativo(ruta);
        fd_ = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            return false;
        // The writer's lock tells that the file is being written. It is held
        // through a handle of its own until the file has its name or is gone
        // (closing the file to finish it lets go of nothing). A clean-up that
        // took the file between its making and the lock removes it: then
        // another name.
        // (A file system that keeps no locks gives none: the file is
        // written all the same.)
        struct stat abierto {}, nombrado {};
        const bool tomado = ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (tomado || ::fstat(fd_, &abierto) != 0 || ::lstat(n.constData(), &nombrado) != 0
            || !mismoArchivo(abierto, nombrado)) {
            cierraSinMas();
            errno = EEXIST;
            return false;
        }
        cerrojo_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (cerrojo_ < 0) {
            const int numero = errno;
            ::unlink(n.constData());
            cierraSinMas();
            errno = numero;
            return false;
        }
        if (anterior) {
            // The owner and group where this process may give them (a user
            // gives only a group of his own), then the permissions, which a
            // change of owner may have cut.
            if (::fchown(fd_, anterior->st_uid, anterior->st_gid) != 0)
                (void)::fchown(fd_, uid_t(-1), anterior->st_gid);
            ::fchmod(fd_, anterior->st_mode & 07777);
        }
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
#else
    bool crea(const QString& ruta, const void*)
    {
        archivo_.setFileName(ruta);
        if (!archivo_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            errno = EACCES;
            return false;
        }
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
#endif

    // Keeps everything written in memory (no file), for a file rewritten
    // where it is; contenido() is what was written.
    bool abreEnMemoria()
    {
        enMemoria_ = true;
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    const QByteArray& contenido() const { return buffer_; }

    // Writes what is left, takes the file to the disk and closes it (the
    // writer's lock stays); the first failure's number (0 when none).
    int termina()
    {
        if (enMemoria_) {
            QIODevice::close();
            return error_;
        }
        if (error_ == 0 && !vacia())
            error_ = errno ? errno : EIO;
#ifdef Q_OS_UNIX
        if (fd_ >= 0) {
            if (error_ == 0 && ::fsync(fd_) != 0)
                error_ = errno;
            if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
                error_ = errno;
            fd_ = -1;
        }
#else
        if (archivo_.isOpen()) {
            if (error_ == 0 && !archivo_.flush())
                error_ = EIO;
            archivo_.close();
        }
#endif
        QIODevice::close();
        return error_;
    }

    void cierraSinMas()
    {
        sueltaArchivo();
        if (isOpen())
            QIODevice::close();
    }

    // Closes the file and lets go of the writer's lock, the device staying
    // open for the writer that holds it (whose further writes fail).
    void sueltaArchivo()
    {
#ifdef Q_OS_UNIX
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (cerrojo_ >= 0)
            ::close(cerrojo_);
        cerrojo_ = -1;
#else
        archivo_.close();
#endif
    }

#ifdef Q_OS_UNIX
    // The open file's status; false when it is closed or cannot be read.
    bool estado(struct stat& st) const { return fd_ >= 0 && ::fstat(fd_, &st) == 0; }
#endif

    // The first failure's number (0 when none).
    int error() const { return error_; }
    // Called at the first failed write.
    std::function<void()> alFallar;

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* datos, qint64 largo) override
    {
        if (error_ != 0)
            return -1;
        buffer_.append(datos, largo);
        if (!enMemoria_ && buffer_.size() >= kBuffer && !vacia()) {
            error_ = errno ? errno : EIO;
            buffer_.clear();
            if (alFallar)
                alFallar();
            return -1;
        }
        return largo;
    }

private:
    static constexpr qsizetype kBuffer = 64 * 1024;

    // Writes the buffer to the file; false with errno.
    bool vacia()
    {
        qsizetype hecho = 0;
        while (hecho < buffer_.size()) {
            errno = 0;
#ifdef Q_OS_UNIX
            const ssize_t n = ::write(fd_, buffer_.constData() + hecho, size_t(buffer_.size() - hecho));
            if (n < 0 && errno == EINTR)
                continue;
#else
            const qint64 n = archivo_.write(buffer_.constData() + hecho, buffer_.size() - hecho);
#endif
            if (n <= 0) {
                buffer_.remove(0, hecho);
                return false;
            }
            hecho += qsizetype(n);
        }
        buffer_.clear();
        return true;
    }

#ifdef Q_OS_UNIX
    int fd_ = -1;
    int cerrojo_ = -1;   // the writer's lock
#else
    QFile archivo_;
#endif
    QByteArray buffer_;
    int error_ = 0;
    bool enMemoria_ = false;
};

// The lock of a file changed where it is: a handle on the file the name led
// to when it was read, locked. `creado`: the file was made empty to be
// locked, and goes again when nothing takes its place.
class ArchivoEntero::Cambio {
public:
#ifdef Q_OS_UNIX
    ~Cambio()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    struct stat st {};
#endif
    bool creado = false;
    QByteArray contenido;   // as it was read, to be put back by a failed rewrite in place
};

namespace pruebas {
std::function<void()> gEntreReservaYNombre;
std::function<void(int)> gEntreEscrituras;
} // namespace pruebas

ArchivoEntero::ArchivoEntero(const QString& destino) : destino_(destino) {}

ArchivoEntero::~ArchivoEntero()
{
    Descarta();
}

QIODevice& ArchivoEntero::archivo()
{
    if (!archivo_)
        archivo_ = std::make_unique<Escritura>();
    return *archivo_;
}

bool ArchivoEntero::empieza()
{
    Descarta();
    error_.clear();
    existia_ = false;
    enCarpeta_ = false;
    return !destino_.trimmed().isEmpty() || fallaDelSistema(ENOENT);
}

bool ArchivoEntero::Abre()
{
    return abre(false);
}

bool ArchivoEntero::AbreNuevo()
{
    return abre(true);
}

bool ArchivoEntero::AbreParaColocar()
{
    return abre(false, false);
}

bool ArchivoEntero::abre(bool nuevo, bool juzgaReemplazo)
{
    if (!empieza())
        return false;
    const int numero = nuevo ? ResuelveCarpeta(destino_, real_) : ResuelveEnlaces(destino_, real_);
    return numero != 0 ? fallaDelSistema(numero) : creaTemporal(nuevo, juzgaReemplazo);
}

bool ArchivoEntero::AbreParaCambiar(QByteArray& contenido, qint64 tope)
{
    contenido.clear();
    if (!empieza())
        return false;
#ifdef Q_OS_UNIX
    const QString ocupado = QStringLiteral("otro programa lo está grabando");
    // One deadline for the whole wait: the turn and the file's lock.
    const QDeadlineTimer plazo(kEsperaCerrojoMs);
    struct Turno {
        ~Turno() { suelta(); }
        void suelta()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        int fd = -1;
        QString carpeta;
        bool pedido = false;
    } turno;
    for (int intento = 0; intento < kIntentosCambio; ++intento) {
        if (const int numero = ResuelveEnlaces(destino_, real_))
            return fallaDelSistema(numero);
        // The turn in the folder of the file the name leads to (again when
        // it now leads into another folder).
        const QString carpeta = QFileInfo(real_).absolutePath();
        if (!turno.pedido || turno.carpeta != carpeta) {
            turno.suelta();
            bool vencido = false;
            turno.fd = tomaTurno(carpeta, plazo, vencido);
            if (vencido)
                return Falla(ocupado);
            turno.carpeta = carpeta;
            turno.pedido = true;
        }
        const QByteArray n = nativo(real_);
        struct stat st {};
        // Something other than a file is not even opened (a device could
        // take the open as an order).
        if (::lstat(n.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? fallaDelSistema(EISDIR) : Falla(kNoEsArchivo);
        auto c = std::make_unique<Cambio>();
        // Opened for writing: a file this process may not write is refused here.
        c->fd = ::open(n.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (c->fd < 0 && errno == ENOENT) {
            c->fd = ::open(n.constData(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (c->fd < 0 && errno == EEXIST)
                continue;   // made meanwhile: that one is read
            if (c->fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
                return fallaLaCarpeta(errno);
            if (c->fd < 0)
                return fallaDelSistema(errno);
            c->creado = true;
        } else if (c->fd < 0) {
            if (errno == ELOOP)
                continue;   // the name became a link meanwhile
            if (errno == EACCES || errno == EPERM)
                return Falla(kSinPermisoArchivo);
            return fallaDelSistema(errno);
        }
        if (::fstat(c->fd, &c->st) != 0 || !S_ISREG(c->st.st_mode))
            return Falla(kNoEsArchivo);
        if (TomaCerrojo(c->fd, plazo) == Cerrojo::Vencido)
            return Falla(ocupado);
        // Another program replaced the file before the lock was taken: its
        // new content is the one to change.
        struct stat ahora {};
        if (::lstat(n.constData(), &ahora) != 0 || !mismoArchivo(ahora, c->st))
            continue;
        // A rewrite in place that a killed writer left halfway is undone first.
        RecuperaReescritura(c->fd, real_);
        if (!LeeTodo(c->fd, tope, contenido))
            return errno == EFBIG ? Falla(QStringLiteral("el archivo es demasiado grande")) : fallaDelSistema(errno);
        c->contenido = contenido;
        cambio_ = std::move(c);
        turno.suelta();
        return creaTemporal(false);
    }
    return Falla(ocupado);
#else
    if (const int numero = ResuelveEnlaces(destino_, real_))
        return fallaDelSistema(numero);
    QFile f(real_);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly) || f.size() > tope)
            return Falla(kNoEsArchivo);
        contenido = f.readAll();
    }
    return creaTemporal(false);
#endif
}

bool ArchivoEntero::creaTemporal(bool nuevo, bool juzgaReemplazo)
{
    instalaSenales();
    const QFileInfo real(real_);
#ifdef Q_OS_UNIX
    const QByteArray n = nativo(real_);
    struct stat anterior {};
    bool hay = !nuevo;
    if (cambio_)
        anterior = cambio_->st;
    else if (hay)
        hay = ::lstat(n.constData(), &anterior) == 0;
    // Only a file is replaced: a folder, a FIFO or a device of that name
    // stays, and so does a file this process may not write.
    if (hay && !S_ISREG(anterior.st_mode))
        return S_ISDIR(anterior.st_mode) ? fallaDelSistema(EISDIR) : Falla(kNoEsArchivo);
    if (hay && !cambio_ && ::faccessat(AT_FDCWD, n.constData(), W_OK, AT_EACCESS) != 0) {
        if (juzgaReemplazo || errno == EROFS)
            return errno == EROFS ? fallaLaCarpeta(EROFS) : Falla(kSinPermisoArchivo);
        hay = false;   // never replaced: its mode and owner are none of the new file's
    }
    const struct stat* reemplazado = hay ? &anterior : nullptr;
#else
    if (!nuevo && real.exists() && !real.isFile())
        return real.isDir() ? fallaDelSistema(EISDIR) : Falla(kNoEsArchivo);
    const void* reemplazado = nullptr;
#endif
    auto escritura = std::make_unique<Escritura>();
    for (int intento = 0; intento < 100; ++intento) {
        const QString ruta = nombreTemporal(real.absolutePath(), real.fileName());
        errno = 0;
        if (escritura->crea(ruta, reemplazado)) {
            temporal_ = ruta;
            escritura->alFallar = [this] { fallaEscribiendo(); };
            archivo_ = std::move(escritura);
            ranura_ = anota(nativo(ruta));
#ifdef Q_OS_UNIX
            // The clean-up of the folder, by the time the new file got there.
            struct stat propio {};
            if (archivo_->estado(propio))
                borraAbandonados(real.absolutePath(), propio.st_mtim);
#endif
            return true;
        }
#ifdef Q_OS_UNIX
        // A file changed where it is, which this user may write in a folder
        // he may not (a program folder another user installed): no file can
        // be made beside it, so it is rewritten in place, under its lock.
        if (cambio_ && (errno == EACCES || errno == EPERM)) {
            escritura->cierraSinMas();
            escritura->abreEnMemoria();
            archivo_ = std::move(escritura);
            enSuLugar_ = true;
            return true;
        }
#endif
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return fallaLaCarpeta(errno);
        if (errno != EEXIST)
            return fallaDelSistema(errno ? errno : EIO);
    }
    return fallaDelSistema(EEXIST);
}

bool ArchivoEntero::cierra()
{
    if (!archivo_ || !archivo_->isOpen())
        return true;
    const int numero = archivo_->termina();
    return numero == 0 || fallaDelSistema(numero);
}

bool ArchivoEntero::Termina(bool reemplaza)
{
    return Termina(destino_, reemplaza);
}

bool ArchivoEntero::Termina(const QString& destino, bool reemplaza)
{
    existia_ = false;
    if (temporal_.isEmpty() && !enSuLugar_) {
        if (error_.isEmpty())
            error_ = PorQueNoSeGrabo(EBADF);
        return false;
    }
    if (!cierra())
        return false;
    if (enSuLugar_) {
        // Rewritten where it is, so only under its own name.
        if (destino != destino_ || !reemplaza)
            return fallaLaCarpeta(EACCES);
        if (!reescribe())
            return false;
    } else if (!coloca(destino, reemplaza)) {
        return false;
    }
    destino_ = destino;
    temporal_.clear();
    enSuLugar_ = false;
    borraAnotacion(ranura_);
    archivo_.reset();
    cambio_.reset();
    reserva_.reset();
    error_.clear();
    return true;
}

bool ArchivoEntero::TerminaNumerado(const std::function<QString(int)>& nombre, int desde)
{
    for (int n = desde; n - desde <= kNombresNumerados; ++n) {
        if (Termina(nombre(n), false))
            return true;
        if (!existia_)
            return false;
    }
    return Falla(QStringLiteral("ya hay archivos con todos los números siguientes"));
}

#ifdef Q_OS_UNIX
// Puts the temporary file `de` under the name `a` where nothing has that
// name, on a file system that has neither a rename that refuses to replace
// nor hard links: the name is taken first by an empty file made only where
// none is (O_EXCL, as every file system does), named in the writer's record
// (Reserva), and the whole file is then renamed over it. Another program
// taking the same name meanwhile finds the empty one there and tries the next
// name; the empty one goes again when the rename fails, and a writer killed
// in between leaves what the next write into the folder removes. 0, or -1
// with errno (EEXIST: the name is held).
int ArchivoEntero::ponEnReservado(const QByteArray& de, const QByteArray& a)
{
    // A record names a file of its own folder.
    if (QFileInfo(QFile::decodeName(a)).absolutePath() != QFileInfo(QFile::decodeName(de)).absolutePath()) {
        errno = EXDEV;
        return -1;
    }
    if (!reserva_)
        reserva_ = std::make_unique<Reserva>();
    if (!reserva_->abre(de) || reserva_->toma(a) != 0)
        return -1;
    if (pruebas::gEntreReservaYNombre)
        pruebas::gEntreReservaYNombre();
    return reserva_->coloca(de, a);
}
#endif

bool ArchivoEntero::coloca(const QString& destino, bool reemplaza)
{
#ifdef Q_OS_UNIX
    const QByteArray de = nativo(temporal_);
    QString ruta = destino;
    if (reemplaza) {
        // Onto the file the name leads to: every link on the way stays.
        if (destino == destino_ && !real_.isEmpty())
            ruta = real_;
        else if (const int numero = ResuelveEnlaces(destino, ruta))
            return fallaDelSistema(numero);
        const QByteArray a = nativo(ruta);
        struct stat st {};
        if (::lstat(a.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return S_ISDIR(st.st_mode) ? fallaDelSistema(EISDIR) : Falla(kNoEsArchivo);
            if (!cambio_ && ::faccessat(AT_FDCWD, a.constData(), W_OK, AT_EACCESS) != 0)
                return errno == EROFS ? fallaDelSistema(EROFS) : Falla(kSinPermisoArchivo);
        }
        if (::rename(de.constData(), a.constData()) != 0)
            return fallaAlColocar(de);
    } else {
        // Put there only where nothing has the name (a link that leads
        // nowhere has it too): a file made meanwhile by another program
        // under the same name is never replaced.
        const QByteArray a = nativo(ruta);
        int r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP)) {
            r = ::link(de.constData(), a.constData());
            if (r == 0)
                ::unlink(de.constData());
            else if (errno == EPERM || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP)
                r = ponEnReservado(de, a);   // neither (FAT, some network shares)
        }
        if (r != 0) {
            if (errno == EEXIST) {
                existia_ = true;
                error_ = QStringLiteral("ya hay un archivo con ese nombre");
                return false;
            }
            return fallaAlColocar(de);
        }
    }
    // The new name itself reaches the disk.
    const int carpeta = ::open(nativo(QFileInfo(ruta).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return true;
#else
    const QString ruta = reemplaza && destino == destino_ && !real_.isEmpty() ? real_ : destino;
    if (QFile::exists(ruta)) {
        if (!reemplaza) {
            existia_ = true;
            error_ = QStringLiteral("ya hay un archivo con ese nombre");
            return false;
        }
        QFile::remove(ruta);
    }
    return QFile::rename(temporal_, ruta) || fallaDelSistema(EACCES);
#endif
}


bool ArchivoEntero::reescribe()
{
#ifdef Q_OS_UNIX
    // As careful editors do: what goes past the old end is written (and
    // reaches the disk) first, so that a full disk or a size limit is met
    // while the old content is still whole (the file is then cut back to its
    // old length); then the rest over the old content, and the length. A
    // failure after the old content was touched puts the old content back
    // (it was kept in memory) and is told; when even that fails, the user is
    // told that the file is no longer what it was. Meanwhile both contents
    // are kept in a copy in a folder of the user's own, where one can keep
    // it, so that a writer killed halfway leaves the old file back at the
    // next read or write; where none can, the file is rewritten without it.
    const int fd = cambio_->fd;
    const QByteArray& viejo = cambio_->contenido;
    const QByteArray& nuevo = archivo_->contenido();
    CopiaDeReescritura copia;
    QString porque;
    if (!copia.Guarda(real_, viejo, nuevo, porque))
        return Falla(porque);
    if (pruebas::gEntreEscrituras)
        pruebas::gEntreEscrituras(0);
    if (nuevo.size() > viejo.size()
        && (!EscribeTodo(fd, nuevo.constData() + viejo.size(), nuevo.size() - viejo.size(), viejo.size())
            || ::fsync(fd) != 0)) {
        const int numero = errno;
        if (::ftruncate(fd, off_t(viejo.size())) == 0)
            ::fsync(fd);
        return fallaDelSistema(numero);
    }
    if (pruebas::gEntreEscrituras)
        pruebas::gEntreEscrituras(1);
    qint64 tocados = 0;
    if (EscribeTodo(fd, nuevo.constData(), qMin(nuevo.size(), viejo.size()), 0, &tocados)) {
        tocados = qMax(viejo.size(), nuevo.size());
        if (::ftruncate(fd, off_t(nuevo.size())) == 0 && ::fsync(fd) == 0)
            return true;
    }
    const int numero = errno;
    if (EscribeTodo(fd, viejo.constData(), qMin<qint64>(tocados, viejo.size()), 0)
        && ::ftruncate(fd, off_t(viejo.size())) == 0 && ::fsync(fd) == 0)
        return fallaDelSistema(numero);
    // The copy stays: the next read or write puts the old content back.
    copia.Deja();
    return Falla(PorQueNoSeGrabo(numero) + QStringLiteral(", y no se le pudo devolver su contenido anterior"));
#else
    return fallaDelSistema(EACCES);
#endif
}

#ifdef Q_OS_UNIX
bool ArchivoEntero::fallaAlColocar(const QByteArray& temporal)
{
    const int numero = errno;
    // A name that is missing may be the temporary file's itself: someone
    // removed it while it was written (a clean-up on another machine).
    struct stat st {};
    if (numero == ENOENT && ::lstat(temporal.constData(), &st) != 0 && errno == ENOENT)
        return Falla(QStringLiteral("se borró el archivo temporal antes de terminar de grabarlo"));
    return fallaDelSistema(numero);
}
#endif

void ArchivoEntero::Descarta()
{
    suelta();
    if (archivo_)
        archivo_->cierraSinMas();
    archivo_.reset();
}

void ArchivoEntero::fallaEscribiendo()
{
    // Told at once, and nothing is held meanwhile: not the temporary file,
    // nor the lock of a file changed in place, which another program may be
    // waiting for while this one tells its user.
    error_ = PorQueNoSeGrabo(archivo_->error());
    suelta();
}

void ArchivoEntero::suelta()
{
    // The file goes before its writer's lock does.
    if (!temporal_.isEmpty())
        QFile::remove(temporal_);
    if (archivo_)
        archivo_->sueltaArchivo();
    temporal_.clear();
    enSuLugar_ = false;
    borraAnotacion(ranura_);
    reserva_.reset();
#ifdef Q_OS_UNIX
    // A file made empty only to be locked goes again, if it is still the one.
    if (cambio_ && cambio_->creado) {
        struct stat ahora {};
        const QByteArray n = nativo(real_);
        if (::lstat(n.constData(), &ahora) == 0 && mismoArchivo(ahora, cambio_->st) && ahora.st_size == 0)
            ::unlink(n.constData());
    }
#endif
    cambio_.reset();
}

bool ArchivoEntero::fallaDelSistema(int numero)
{
    error_ = PorQueNoSeGrabo(numero);
    Descarta();
    return false;
}

bool ArchivoEntero::fallaLaCarpeta(int numero)
{
    fallaDelSistema(numero);
    enCarpeta_ = true;
    return false;
}

bool ArchivoEntero::Falla(const QString& porque)
{
    Descarta();
    error_ = porque;
    return false;
}

QString ArchivoEntero::mensaje() const
{
    if (enCarpeta_)
        return MensajeNoSeGraboEnCarpeta(QFileInfo(real_.isEmpty() ? destino_ : real_).absolutePath(), error_);
    return MensajeNoSeGrabo(destino_, error_);
}

QString PorQueNoSeGrabo(int numero)
{
    switch (numero) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("no queda lugar en el disco");
    case EFBIG:
        return QStringLiteral("el archivo supera el tamaño que el sistema admite");
    case EROFS:
        return QStringLiteral("la carpeta es de solo lectura");
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso para escribir en la carpeta");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la carpeta no existe");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case EISDIR:
        return QStringLiteral("hay una carpeta con ese nombre");
    case ELOOP:
        return QStringLiteral("el nombre lleva a demasiados enlaces");
    case EIO:
        return QStringLiteral("falló la escritura en el disco");
    default:
        return QStringLiteral("error %1 del sistema").arg(numero);
    }
}

QString MensajeNoSeGrabo(const QString& ruta, const QString& porque)
{
    return QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(QDir::toNativeSeparators(ruta), porque);
}

QString MensajeNoSeGraboEnCarpeta(const QString& carpeta, const QString& porque)
{
    return QStringLiteral("No se pudo grabar en la carpeta %1: %2.").arg(QDir::toNativeSeparators(carpeta), porque);
}

#ifdef Q_OS_UNIX
namespace {

// The name `actual` (absolute) as its folder's real path, with a trailing
// "/", and the name in it; 0 or the system's error number.
int partes(const QByteArray& actual, QByteArray& enCarpeta, QByteArray& nombre)
{
    const qsizetype barra = actual.lastIndexOf('/');
    nombre = actual.mid(barra + 1);
    if (nombre.isEmpty() || nombre == "." || nombre == "..")
        return EISDIR;
    // The folder as the system reaches it (its own links resolved).
    const QByteArray carpeta = barra > 0 ? actual.left(barra) : QByteArray("/");
    char resuelta[PATH_MAX];
    if (!::realpath(carpeta.constData(), resuelta))
        return errno;
    enCarpeta = resuelta;
    if (!enCarpeta.endsWith('/'))
        enCarpeta += '/';
    return 0;
}

QByteArray absoluta(const QString& ruta)
{
    const QByteArray r = nativo(ruta);
    return r.startsWith('/') ? r : nativo(QDir::currentPath()) + '/' + r;
}

} // namespace
#endif

int ResuelveCarpeta(const QString& ruta, QString& real)
{
#ifdef Q_OS_UNIX
    if (ruta.isEmpty())
        return ENOENT;
    QByteArray enCarpeta, nombre;
    if (const int numero = partes(absoluta(ruta), enCarpeta, nombre))
        return numero;
    real = QFile::decodeName(enCarpeta + nombre);
    return 0;
#else
    real = QFileInfo(ruta).absoluteFilePath();
    return 0;
#endif
}

int ResuelveEnlaces(const QString& ruta, QString& real)
{
#ifdef Q_OS_UNIX
    if (ruta.isEmpty())
        return ENOENT;
    QByteArray actual = absoluta(ruta);
    for (int enlaces = 0;; ++enlaces) {
        QByteArray enCarpeta, nombre;
        if (const int numero = partes(actual, enCarpeta, nombre))
            return numero;
        const QByteArray lleno = enCarpeta + nombre;
        struct stat st {};
        const bool hay = ::lstat(lleno.constData(), &st) == 0;
        if (!hay && errno != ENOENT)
            return errno;
        if (!hay || !S_ISLNK(st.st_mode)) {
            real = QFile::decodeName(lleno);
            return 0;
        }
        if (enlaces >= kEnlaces)
            return ELOOP;
        char destino[PATH_MAX];
        const ssize_t n = ::readlink(lleno.constData(), destino, sizeof destino);
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOENT;
        if (size_t(n) >= sizeof destino)
            return ENAMETOOLONG;
        // A relative link is read from the folder it lies in.
        const QByteArray leido(destino, qsizetype(n));
        actual = leido.startsWith('/') ? leido : enCarpeta + leido;
    }
#else
    const QFileInfo f(ruta);
    real = f.exists() ? f.canonicalFilePath() : f.absoluteFilePath();
    return 0;
#endif
}

bool CarpetaPropia(const QString& ruta, QString& porque)
{
    const QString carpeta = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    QDir().mkpath(QFileInfo(carpeta).absolutePath());
#ifdef Q_OS_UNIX
    const QByteArray n = nativo(carpeta);
    if (::mkdir(n.constData(), 0700) != 0 && errno != EEXIST) {
        porque = PorQueNoSeGrabo(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(n.constData(), &st) != 0) {
        porque = PorQueNoSeGrabo(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        porque = QStringLiteral("la carpeta es un enlace");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        porque = QStringLiteral("lo que hay con ese nombre no es una carpeta");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        porque = QStringLiteral("la carpeta es de otro usuario");
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(n.constData(), 0700) != 0) {
        porque = PorQueNoSeGrabo(errno);
        return false;
    }
    return true;
#else
    if (QDir().mkpath(carpeta))
        return true;
    porque = PorQueNoSeGrabo(EACCES);
    return false;
#endif
}

} // namespace vb
