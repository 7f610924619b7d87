#include "platform/vb/ArchivoRegular.h"

#include <QFileInfo>
#include <limits>

#include "platform/vb/ArchivoEntero.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

namespace {

#ifdef Q_OS_UNIX

// Opens `nombre` for writing in such a folder: never through a link at the
// name (O_NOFOLLOW: whoever put it there chose where it leads), a missing
// file made only where no name is (O_EXCL), and only a regular file of this
// user's own with no other name, checked on the handle before it is emptied.
int abreEnCarpetaCompartida(const QByteArray& nombre, int banderas)
{
    const bool vacia = banderas & O_TRUNC;
    banderas = (banderas & ~(O_TRUNC | O_CREAT)) | O_NOFOLLOW;
    int fd = ::open(nombre.constData(), banderas);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(nombre.constData(), banderas | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1
        || (vacia && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif

// Opens `f` on `ruta` in `modo` when what the name leads to is a regular
// file of at most `tope` bytes (`grande` set when that is all that fails);
// to write in a folder others may write in, only a file of the user's own
// at the name itself.
bool abre(QFile& f, const QString& ruta, QIODevice::OpenMode modo, qint64 tope, bool* grande)
{
    if (grande)
        *grande = false;
    if (f.isOpen())
        f.close();
    if (ruta.isEmpty())
        return false;
    const bool escribe = modo & QIODevice::WriteOnly;
#ifdef Q_OS_UNIX
    int banderas = !escribe ? O_RDONLY : (modo & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (escribe) {
        banderas |= O_CREAT;
        if (modo & QIODevice::Append)
            banderas |= O_APPEND;
        // As QFile opens it: WriteOnly alone empties the file.
        if ((modo & QIODevice::Truncate) || !(modo & (QIODevice::ReadOnly | QIODevice::Append)))
            banderas |= O_TRUNC;
    }
    // O_NONBLOCK: opening a FIFO returns at once (or fails, for writing with
    // no reader) instead of waiting; the handle is then checked and, for a
    // regular file, used as usual. O_TRUNC touches only a regular file.
    const QByteArray nombre = QFile::encodeName(ruta);
    banderas |= O_NONBLOCK | O_CLOEXEC;
    const int fd = escribe && EnCarpetaCompartida(ruta) ? abreEnCarpetaCompartida(nombre, banderas)
                                                        : ::open(nombre.constData(), banderas, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > tope) {
        if (grande && st.st_size > tope && S_ISREG(st.st_mode))
            *grande = true;
        ::close(fd);
        return false;
    }
    const int estado = ::fcntl(fd, F_GETFL);
    if (estado != -1)
        ::fcntl(fd, F_SETFL, estado & ~O_NONBLOCK);
    f.setFileName(ruta);
    if (!f.open(fd, modo, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    // Named pipes do not live among the files here: the kind and the size are
    // checked by name.
    const QFileInfo info(ruta);
    if (info.exists() && (!info.isFile() || info.size() > tope)) {
        if (grande && info.isFile())
            *grande = true;
        return false;
    }
    if (!info.exists() && !escribe)
        return false;
    f.setFileName(ruta);
    if (!f.open(modo))
        return false;
    if (f.size() > tope) {
        f.close();
        if (grande)
            *grande = true;
        return false;
    }
    return true;
#endif
}

constexpr qint64 kSinTope = std::numeric_limits<qint64>::max();

} // namespace

bool EnCarpetaCompartida(const QString& ruta)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::stat(QFile::encodeName(QFileInfo(ruta).absolutePath()).constData(), &st) == 0
           && (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
#else
    Q_UNUSED(ruta);
    return false;
#endif
}

bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope, bool* grande)
{
    return abre(f, ruta, QIODevice::ReadOnly, tope, grande);
}

bool AbreArchivoRegularParaEscribir(QFile& f, const QString& ruta, QIODevice::OpenMode modo)
{
    return abre(f, ruta, modo | QIODevice::WriteOnly, kSinTope, nullptr);
}

bool AbreArchivoRegularParaAgregar(QFile& f, const QString& ruta)
{
    return AbreArchivoRegularParaEscribir(f, ruta, QIODevice::WriteOnly | QIODevice::Append);
}

std::optional<QByteArray> LeeArchivoRegular(const QString& ruta, qint64 tope, bool* grande)
{
    QFile f;
    if (!AbreArchivoRegular(f, ruta, tope, grande))
        return std::nullopt;
    // One byte past the cap tells a file that passes it; a cap as large as a
    // size can be leaves room for that byte.
    tope = qMin(tope, std::numeric_limits<qint64>::max() - 1);
    // What the file held when it was opened, then whatever it grew since, in
    // pieces, until it ends or passes the cap.
    QByteArray contenido = f.read(qMin(tope, f.size()));
    while (contenido.size() <= tope) {
        const QByteArray mas = f.read(qMin<qint64>(64 * 1024, tope + 1 - contenido.size()));
        if (mas.isEmpty())
            break;
        contenido += mas;
    }
    if (contenido.size() > tope) {
        if (grande)
            *grande = true;
        return std::nullopt;
    }
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return contenido;
}

QImage LeeImagenRegular(const QString& ruta, bool* grande)
{
    const std::optional<QByteArray> bytes = LeeArchivoRegular(ruta, kTopeImagen, grande);
    return bytes ? QImage::fromData(*bytes) : QImage();
}

bool GuardaImagenRegular(const QImage& imagen, const QString& ruta, const char* formato, QString* error)
{
    ArchivoEntero archivo(ruta);
    if (archivo.Abre() && imagen.save(&archivo.archivo(), formato) && archivo.Termina())
        return true;
    if (error)
        *error = archivo.error().isEmpty() ? MensajeNoSeGrabo(ruta, QStringLiteral("la imagen no se pudo convertir"))
                                           : archivo.mensaje();
    return false;
}

} // namespace vb
