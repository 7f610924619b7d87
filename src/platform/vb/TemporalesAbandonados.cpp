#include "platform/vb/TemporalesAbandonados.h"

#include "platform/vb/ArchivoEnteroComun.h"
#include "platform/vb/NombresTemporales.h"
#include "platform/vb/ReservaDeNombres.h"

#include <QList>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb::entero {

#ifdef Q_OS_UNIX

namespace {

// A temporary file no one holds is removed only once it has not changed for
// this long: a file being written on another machine, whose locks this one
// does not see (a network folder), changes far more often than that, and a
// file its writer left when it was killed is not in anyone's way for these
// few minutes.
constexpr qint64 kAbandonadoSegundos = 10 * 60;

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

} // namespace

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

#endif

} // namespace vb::entero
