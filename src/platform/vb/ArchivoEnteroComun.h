// What the parts of the writer of whole files (vb::ArchivoEntero, its
// temporary names, its clean-ups and its records) share: a name as the
// system takes it, and whether two names are one file.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vb::entero {

// The name as the system takes it.
inline QByteArray nativo(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

#ifdef Q_OS_UNIX
// Whether two states are of one file.
inline bool mismoArchivo(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace vb::entero
