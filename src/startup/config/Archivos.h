// Files, paths and documents. (The path helper is ModGlobal::RutaAbsoluta.)
#pragma once

#include <QString>
#include <limits>

// Files are only regular files here: a FIFO, a device or a folder at a name
// is refused at once (never waited on), as a missing file is.
//
// True when the file (double quotes in the path removed) opens for reading.
bool ExisteArchivo(const QString& Ruta);
// True when the file, path unchanged, opens for reading.
bool PuedeAbrirArchivo(const QString& Ruta);
// Byte-for-byte copy; the destination is replaced only by the whole copy
// (vb::ArchivoEntero). False when the source cannot be read or holds more
// than Tope bytes, or any step fails (never raises); `porque` then tells why
// the destination could not be written (empty when the source was the
// cause).
bool CopiaArchivo(const QString& Origen, const QString& Destino,
                  qint64 Tope = std::numeric_limits<qint64>::max(), QString* porque = nullptr);
// Opens a document, folder or address with the desktop's default program;
// a target with blanks and no double quote is quoted first.
void AbreDocumento(const QString& Objetivo, bool Minimizado = false);
// Opens a web address with the desktop; reports an empty address and a
// failure in a message box.
void AbreUrl(const QString& Direccion);
