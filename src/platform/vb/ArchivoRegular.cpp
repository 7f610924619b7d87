#include "platform/vb/ArchivoRegular.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

namespace {

// Opens `f` on `ruta` in `modo` when what the name leads to is a regular
// file of at most `tope` bytes. `banderas`: the open flags besides those that
// keep a FIFO from waiting.
bool abre(QFile& f, const QString& ruta, QIODevice::OpenMode modo, qint64 tope, [[maybe_unused]] int banderas)
{
    if (f.isOpen())
        f.close();
    if (ruta.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a FIFO returns at once (or fails, for writing with
    // no reader) instead of waiting; the handle is then checked and, for a
    // regular file, used as usual.
    const int fd = ::open(QFile::encodeName(ruta).constData(), banderas | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > tope) {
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
    if (info.exists() && (!info.isFile() || info.size() > tope))
        return false;
    if (!info.exists() && !(modo & QIODevice::WriteOnly))
        return false;
    f.setFileName(ruta);
    if (!f.open(modo))
        return false;
    if (f.size() > tope) {
        f.close();
        return false;
    }
    return true;
#endif
}

} // namespace

bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope)
{
#ifdef Q_OS_UNIX
    return abre(f, ruta, QIODevice::ReadOnly, tope, O_RDONLY);
#else
    return abre(f, ruta, QIODevice::ReadOnly, tope, 0);
#endif
}

bool AbreArchivoRegularParaAgregar(QFile& f, const QString& ruta)
{
    const qint64 sinTope = std::numeric_limits<qint64>::max();
#ifdef Q_OS_UNIX
    return abre(f, ruta, QIODevice::WriteOnly | QIODevice::Append, sinTope, O_WRONLY | O_APPEND | O_CREAT);
#else
    return abre(f, ruta, QIODevice::WriteOnly | QIODevice::Append, sinTope, 0);
#endif
}

std::optional<QByteArray> LeeArchivoRegular(const QString& ruta, qint64 tope)
{
    QFile f;
    if (!AbreArchivoRegular(f, ruta, tope))
        return std::nullopt;
    QByteArray contenido = f.read(tope + 1);
    if (contenido.size() > tope || f.error() != QFileDevice::NoError)
        return std::nullopt;
    return contenido;
}

} // namespace vb
