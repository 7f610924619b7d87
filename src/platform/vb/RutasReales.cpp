// The file a name leads to, followed as the system follows it
// (vb::ResuelveEnlaces, vb::ResuelveCarpeta: declared in ArchivoEntero.h).
#include "platform/vb/ArchivoEntero.h"

#include "platform/vb/ArchivoEnteroComun.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

using entero::nativo;

#ifdef Q_OS_UNIX
namespace {

// Links followed in one chain, as the system allows (ELOOP past them).
constexpr int kEnlaces = 40;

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

} // namespace vb
