/*
 * Works out the paths of the user's folders without creating any. The printing folder hangs from
 * the cache folder, which falls back on the home folder. An empty string means there is none, and
 * each step hands it on to its caller.
 */
#include "platform/vb/CarpetaUsuario.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace vb {

namespace {

// An absolute path to a folder that is there (followed through links, as a
// home folder may well be one).
bool carpetaQueEsta(const QString& ruta)
{
    if (ruta.isEmpty() || !QDir::isAbsolutePath(ruta))
        return false;
    const QFileInfo f(ruta);
    return f.isDir();
}

QString personalDeLaCuenta()
{
#ifdef Q_OS_UNIX
    long largo = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit. A buffer that is still too small makes
    // getpwuid_r fail, and the answer is then empty.
    if (largo <= 0)
        largo = 16384;
    QByteArray buffer(int(largo), '\0');
    struct passwd pw {};
    struct passwd* hallado = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), size_t(buffer.size()), &hallado) != 0 || !hallado
        || !hallado->pw_dir)
        return QString();
    return QFile::decodeName(hallado->pw_dir);
#else
    return QString();
#endif
}

} // namespace

QString CarpetaPersonal()
{
    const QByteArray home = qgetenv("HOME");
    const QString ruta = home.isEmpty() ? personalDeLaCuenta() : QFile::decodeName(home);
    return carpetaQueEsta(ruta) ? QDir::cleanPath(ruta) : QString();
}

QString CarpetaCacheUsuario()
{
    const QString xdg = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString personal = CarpetaPersonal();
    // Tested first because a QDir made from an empty string is the working folder, and the path
    // would come out relative.
    return personal.isEmpty() ? QString() : QDir(personal).filePath(QStringLiteral(".cache"));
}

QString CarpetaDeImpresion()
{
    const QString cache = CarpetaCacheUsuario();
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("kelo-impresion"));
}

} // namespace vb
