// Opening a file the program reads by name (configuration and text files,
// report files and their pictures) without trusting what sits at that name.
//
// Only a regular file is opened: a FIFO, a device, a socket or a folder is
// refused at once, never waited on (opening a FIFO for reading waits for a
// writer). The check is made on the opened handle itself, so nothing can be
// swapped in between. A file larger than `tope` bytes is refused too, before
// anything is read. Symbolic links are followed.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <limits>
#include <optional>

namespace vb {

// The most the program reads of one of its configuration or text files (INI
// files, BASES.TXT, the query-mask files): a larger one is not one of them.
inline constexpr qint64 kTopeConfiguracion = 8 * 1024 * 1024;

// Opens `f` read-only on `ruta` when it is a regular file of at most `tope`
// bytes; false (and `f` closed) otherwise.
bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope);

// Opens `f` to append to `ruta` (a log), creating the file when missing,
// unless something other than a regular file is there.
bool AbreArchivoRegularParaAgregar(QFile& f, const QString& ruta);

// The whole content of such a file; nothing when it is not one, is larger
// than `tope` or cannot be read.
std::optional<QByteArray> LeeArchivoRegular(const QString& ruta, qint64 tope);

} // namespace vb
