// A folder of the user's own (vb::CarpetaPropia, vb::AbreCarpetaPropia,
// vb::AbreCarpetaPropiaQueEsta: declared in ArchivoEntero.h).
#include "platform/vb/ArchivoEntero.h"

#include "platform/vb/ArchivoEnteroComun.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

using entero::nativo;

namespace {

QString absoluta(const QString& ruta)
{
    return QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

// Makes each missing folder above `carpeta` for this user only (0700), from
// the root down: what is already there (a link to a folder too, as a home
// folder may be) is left as it is. A failure is found by the folder itself.
void creaPadres(const QByteArray& carpeta)
{
    for (qsizetype barra = carpeta.indexOf('/', 1); barra > 0; barra = carpeta.indexOf('/', barra + 1))
        (void)::mkdir(carpeta.left(barra).constData(), 0700);
}

// Why the folder `n` could not be opened as a folder (errno from the open):
// told by what the name holds.
QString porQueNoAbre(const QByteArray& n, int numero)
{
    struct stat st {};
    if ((numero == ENOTDIR || numero == ELOOP) && ::lstat(n.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("la carpeta es un enlace");
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("lo que hay con ese nombre no es una carpeta");
    }
    return PorQueNoSeGrabo(numero);
}

// Opens the folder `n` without following a link at its name and checks it
// through the handle: a folder of this user. The handle, or -1 with why.
int abreYMira(const QByteArray& n, QString& porque, struct stat& st)
{
    const int fd = ::open(n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        porque = porQueNoAbre(n, errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        porque = PorQueNoSeGrabo(errno);
    else if (!S_ISDIR(st.st_mode))
        porque = QStringLiteral("lo que hay con ese nombre no es una carpeta");
    else if (st.st_uid != ::geteuid())
        porque = QStringLiteral("la carpeta es de otro usuario");
    else
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int AbreCarpetaPropia(const QString& ruta, QString& porque)
{
    const QByteArray n = nativo(absoluta(ruta));
    creaPadres(n);
    if (::mkdir(n.constData(), 0700) != 0 && errno != EEXIST) {
        porque = PorQueNoSeGrabo(errno);
        return -1;
    }
    struct stat st {};
    const int fd = abreYMira(n, porque, st);
    if (fd < 0)
        return -1;
    // Made his alone through the handle: the name may lead elsewhere by now.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        porque = PorQueNoSeGrabo(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int AbreCarpetaPropiaQueEsta(const QString& ruta)
{
    QString porque;
    struct stat st {};
    return abreYMira(nativo(absoluta(ruta)), porque, st);
}

bool CarpetaPropia(const QString& ruta, QString& porque)
{
    const int fd = AbreCarpetaPropia(ruta, porque);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

#else

int AbreCarpetaPropia(const QString&, QString& porque)
{
    porque = PorQueNoSeGrabo(EACCES);
    return -1;
}

int AbreCarpetaPropiaQueEsta(const QString&)
{
    return -1;
}

bool CarpetaPropia(const QString& ruta, QString& porque)
{
    if (QDir().mkpath(absoluta(ruta)))
        return true;
    porque = PorQueNoSeGrabo(EACCES);
    return false;
}

#endif

} // namespace vb
