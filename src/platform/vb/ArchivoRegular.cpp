#include "platform/vb/ArchivoRegular.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope)
{
    if (f.isOpen())
        f.close();
    if (ruta.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; the handle is then checked and, for a regular file, read as usual.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    // Named pipes do not live among the files here: the kind and the size are
    // checked by name.
    const QFileInfo info(ruta);
    if (!info.isFile() || info.size() > tope)
        return false;
    f.setFileName(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > tope) {
        f.close();
        return false;
    }
    return true;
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
