// Opening a file the program reads or writes by name (configuration and text
// files, report files, pictures, logs and work files) without trusting what
// sits at that name.
//
// Only a regular file is opened: a FIFO, a device, a socket or a folder is
// refused at once, never waited on (opening a FIFO waits for the other end).
// The check is made on the opened handle itself, so nothing can be swapped in
// between. For reading, a file larger than `tope` bytes is refused too,
// before anything is read. Symbolic links are followed, except by a writer
// in a folder another account can make names in (EnCarpetaCompartida: a
// folder of a group, as a department's, or anyone's, as /tmp): there a
// writer takes only a regular file with one name, at the name itself (never
// through a link; a missing file made only where no name is), and refuses
// anything else; where anyone may make names (others may write in the
// folder, or it has the sticky bit), only such a file of the user's own.
// The QFile is opened on that handle, so it has no name of its own: routines
// that need the name (permissions, messages) take it from the path given.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <limits>
#include <optional>

namespace vb {

// The most the program reads of one of its configuration or text files (INI
// files, BASES.TXT, the query-mask files): a larger one is not one of them.
inline constexpr qint64 kTopeConfiguracion = 8 * 1024 * 1024;

// The most the program reads of one picture file (a logo, an article picture,
// an icon, a report's picture).
inline constexpr qint64 kTopeImagen = 16 * 1024 * 1024;

// Whether an account other than the user's may make, remove or rename
// names in the folder of `ruta`: its group may write in it (unless that
// group is the user's own, named after him and with no other member), an
// entry of its access ACL lets another account or a group write in it,
// others may write in it, it has the sticky bit (as /tmp), or it is another
// account's (the system's own administrator aside, who may do anything
// anyway). A writer there never follows a link at the name: whoever put it
// there chose where it leads.
bool EnCarpetaCompartida(const QString& ruta);

// Opens `f` read-only on `ruta` when it is a regular file of at most `tope`
// bytes; false (and `f` closed) otherwise. `grande`, when given, tells that
// the file was refused only for its size.
bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope, bool* grande = nullptr);

// Opens `f` on `ruta` to write in `modo` (WriteOnly, which empties the file
// unless with Append; or ReadWrite), creating the file when missing, unless
// something other than a regular file is there.
bool AbreArchivoRegularParaEscribir(QFile& f, const QString& ruta, QIODevice::OpenMode modo);

// Opens `f` to append to `ruta` (a log), creating the file when missing,
// unless something other than a regular file is there.
bool AbreArchivoRegularParaAgregar(QFile& f, const QString& ruta);

// The whole content of such a file; nothing when it is not one, is larger
// than `tope` (then `grande`, when given, is set) or cannot be read.
std::optional<QByteArray> LeeArchivoRegular(const QString& ruta, qint64 tope, bool* grande = nullptr);

// The picture of a regular file of at most kTopeImagen bytes (its format
// read from its content); a null picture otherwise (`grande` as above).
QImage LeeImagenRegular(const QString& ruta, bool* grande = nullptr);

// Writes the picture in `formato` ("BMP", "PNG" ...) to `ruta`, whole or not
// at all (vb::ArchivoEntero: a file there is replaced only by the whole
// picture), unless something other than a regular file is there. False when
// it was not written; `error`, when given, then says why, naming the file.
bool GuardaImagenRegular(const QImage& imagen, const QString& ruta, const char* formato, QString* error = nullptr);

} // namespace vb
