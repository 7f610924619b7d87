/*
 * Holds a file name with an empty file until the finished file is renamed over it, and keeps a
 * record on disk of that empty file. The order is abre, then toma and coloca for a name, then
 * suelta. Each open record owns a slot of gReservados, whose state follows the work: 0 free, 1 in
 * the middle of a change, 2 an empty file holds the name, 4 owned but holding no name. On failure
 * errno carries the reason, so it is saved around the calls that clean up.
 */
#include "platform/vb/ReservaDeNombres.h"

#include "platform/vb/ArchivoEnteroComun.h"
#include "platform/vb/LimpiezaAlSalir.h"
#include "platform/vb/NombresTemporales.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vb {

using namespace entero;

#ifdef Q_OS_UNIX

namespace entero {

namespace {

// The first line of a record.
const char kCabeceraRegistro[] = "kelo reserva 1";

} // namespace

const QByteArray& arranque()
{
    // Read once and kept. Trimming takes off the line break, which would shift the lines of a
    // record.
    static const QByteArray id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
    }();
    return id;
}

QByteArray Registro::texto() const
{
    return QByteArray(kCabeceraRegistro) + '\n' + arranque + '\n' + QByteArray::number(qint64(proceso)) + '\n'
           + QByteArray::number(qint64(hecho.tv_sec)) + ' ' + QByteArray::number(qint64(hecho.tv_nsec)) + '\n'
           + nombre + "\nfin\n";
}

bool Registro::lee(const QByteArray& texto)
{
    const QList<QByteArray> l = texto.split('\n');
    // The text ends in a line break after "fin", so a whole record splits into seven parts, the
    // last one empty; one cut short lacks "fin" as its sixth.
    if (l.size() < 6 || l[0] != kCabeceraRegistro || l[5] != "fin")
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const QList<QByteArray> t = l[3].split(' ');
    // The fields are filled before the last checks, so they mean something only when true is
    // returned.
    proceso = pid_t(l[2].toLongLong(&ok1));
    if (t.size() != 2)
        return false;
    hecho.tv_sec = time_t(t[0].toLongLong(&ok2));
    hecho.tv_nsec = long(t[1].toLongLong(&ok3));
    arranque = l[1];
    nombre = l[4];
    // The name must stay within the record's own folder, hence no slash, "." or "..".
    return ok1 && ok2 && ok3 && proceso > 0 && !nombre.contains('/') && nombre != "." && nombre != "..";
}

} // namespace entero

bool ArchivoEntero::Reserva::abre(const QByteArray& temporal)
{
    if (fd_ >= 0)
        return true;
    ruta_ = conExtension(temporal, kExtensionRegistro);
    int libre = -1;
    for (int i = 0; i < kRanuras && libre < 0; ++i) {
        int cero = 0;
        // The exchange from 0 to 1 is atomic, so two writers cannot claim the same slot.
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
        // fd_ is negative here, so suelta frees the slot but does not unlink a file that already
        // stood at this path.
        suelta();
        errno = numero;
        return false;
    }
    (void)::flock(fd_, LOCK_EX | LOCK_NB);   // none where the file system keeps no locks
    ranura_ = anota(ruta_);
    return true;
}

int ArchivoEntero::Reserva::toma(const QByteArray& a)
{
    Reservado& slot = gReservados[reservado_];
    if (size_t(a.size()) >= kLargoRuta) {
        errno = ENAMETOOLONG;
        return -1;
    }
    SinSenales sin;
    // The path is in the slot before its state says that a file may exist there.
    std::memcpy(slot.ruta, a.constData(), size_t(a.size()) + 1);
    slot.estado.store(1);
    const int fd = ::open(a.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int numero = errno;
        slot.estado.store(4);
        errno = numero;
        return -1;
    }
    // Taken from the open descriptor, so it describes the file just made even if the name is
    // replaced meanwhile. If it fails, esSuyo answers false from then on.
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

bool ArchivoEntero::Reserva::esSuyo(const QByteArray& a) const
{
    // lstat does not follow links, so a symbolic link put at the name is not taken for the empty
    // file.
    struct stat ahora {};
    return visto_ && ::lstat(a.constData(), &ahora) == 0 && mismoArchivo(ahora, hecho_);
}

int ArchivoEntero::Reserva::coloca(const QByteArray& de, const QByteArray& a)
{
    Reservado& slot = gReservados[reservado_];
    SinSenales sin;
    int hecho = 2;
    // Only a slot in state 2 goes on; moving it to 1 claims the empty file for this rename.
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
        // Looked at again, since the name may have changed hands since the first check.
        if (esSuyo(a))
            ::unlink(a.constData());
        errno = numero;
        r = -1;
    }
    const int numero = errno;
    (void)::ftruncate(fd_, 0);   // it names nothing now
    // Back to 4 and not 0: the slot and the open record serve the next name.
    slot.estado.store(4);
    errno = numero;
    return r;
}

#endif

void ArchivoEntero::Reserva::suelta()
{
#ifdef Q_OS_UNIX
    // Unlinked before closing, because closing drops the lock and the record would otherwise stand
    // for a moment looking abandoned.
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

} // namespace vb
