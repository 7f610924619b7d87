// The names of the temporary files the writer of whole files makes beside
// the file they become (vb::ArchivoEntero), and of the records beside them
// (ArchivoEntero::Reserva): "." + the file's name + "." + six letters or
// digits + ".parcial" (".reserva" for the record). Of the six, the last two
// are a check of all before them (from the name on), so that a name of that
// shape that someone else gave a file of his is (but for one in 3844) not
// taken for one of this program's.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include <QByteArray>
#include <QString>

namespace vb::entero {

constexpr int kLetrasSufijo = 6;
constexpr int kLetrasControl = 2;
inline constexpr char kExtension[] = ".parcial";
constexpr int kLargoExtension = int(sizeof kExtension) - 1;
// The record that names the empty file a numbered file took its name with,
// beside the temporary file (its name, with this extension).
inline constexpr char kExtensionRegistro[] = ".reserva";
static_assert(sizeof kExtensionRegistro == sizeof kExtension, "both names are as long");

// The temporary name of a file `nombre` in `carpeta`. A long name is cut
// (never inside a character) so that the temporary name fits the folder's
// longest name in bytes wherever the file's own name fits.
QString nombreTemporal(const QString& carpeta, const QString& nombre);

// What a name of this program's shape is: a temporary file (nombreTemporal),
// the record beside it (the same name, kExtensionRegistro), or neither; the
// check letters are checked.
enum class Nombre { Ajeno, Temporal, Registro };
Nombre tipoDeNombre(const char* nombre);

// The same name with the other extension (a temporary file's record, or
// the record's temporary file).
QByteArray conExtension(const QByteArray& nombre, const char* extension);

} // namespace vb::entero
