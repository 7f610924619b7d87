// Text files that may begin with a byte-order mark (settings files saved by
// an editor that adds one): without a mark a file is Windows-1252, as the
// suite's files are; after the mark of UTF-8, UTF-16 LE or UTF-16 BE it is in
// that coding, and the mark itself is no part of the text.
//
// A file is split into its mark and its "units": one per byte for the 8-bit
// codings, one per 16-bit unit for UTF-16. Line breaks are the units CR and
// LF in every coding, so a file can be cut into lines and written back unit
// for unit, with its mark, in the coding it had.
#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

enum class Codificacion { Windows1252, Utf8, Utf16LE, Utf16BE };

struct ContenidoTexto {
    Codificacion codificacion = Codificacion::Windows1252;
    QByteArray marca;    // the byte-order mark the file began with ("" for none)
    QString unidades;    // what follows it
    QByteArray cola;     // a last odd byte of a UTF-16 file
};

ContenidoTexto PartirContenido(const QByteArray& bytes);
// The file as bytes again: mark, units, last odd byte.
QByteArray UnirContenido(const ContenidoTexto& c);

// Units of a coding as text, and text as units of a coding.
QString DeUnidades(Codificacion c, const QString& unidades);
QString AUnidades(Codificacion c, const QString& texto);

// The text of a file: without its mark, in the coding the mark names.
QString TextoDeArchivo(const QByteArray& bytes);

} // namespace vb
