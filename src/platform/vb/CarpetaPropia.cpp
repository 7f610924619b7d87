// A folder of the user's own (vb::CarpetaPropia: declared in ArchivoEntero.h).
#include "platform/vb/ArchivoEntero.h"

#include "platform/vb/ArchivoEnteroComun.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

using entero::nativo;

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
