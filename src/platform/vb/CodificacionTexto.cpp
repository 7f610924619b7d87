/*
 * Splits a file's bytes into mark, units and odd byte, and joins them again without loss. For the
 * 8-bit codings a unit is a raw byte held in a QChar, not yet a character, so DeUnidades turns
 * units into text and AUnidades turns text back into units. For UTF-16 these two change nothing.
 */
#include "platform/vb/CodificacionTexto.h"

#include "platform/vb/Text1252.h"

namespace vb {

ContenidoTexto PartirContenido(const QByteArray& bytes)
{
    ContenidoTexto c;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        c.codificacion = Codificacion::Utf8;
        c.marca = bytes.left(3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        c.codificacion = Codificacion::Utf16LE;
        c.marca = bytes.left(2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        c.codificacion = Codificacion::Utf16BE;
        c.marca = bytes.left(2);
    }
    const QByteArray resto = bytes.mid(c.marca.size());
    if (c.codificacion == Codificacion::Windows1252 || c.codificacion == Codificacion::Utf8) {
        // Latin-1 maps each byte to the unit of the same number, so even bytes that are not valid
        // UTF-8 come back unchanged through toLatin1.
        c.unidades = QString::fromLatin1(resto);
        return c;
    }
    const bool le = c.codificacion == Codificacion::Utf16LE;
    // Seven bytes after the mark give n = 3 units, and the byte at index 6 goes to cola.
    const qsizetype n = resto.size() / 2;
    c.unidades.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar a = uchar(resto[2 * i]), b = uchar(resto[2 * i + 1]);
        // The bytes 41 00 give 0x0041 in LE and 0x4100 in BE.
        c.unidades[i] = QChar(le ? ushort(a | b << 8) : ushort(b | a << 8));
    }
    c.cola = resto.mid(2 * n);
    return c;
}

QByteArray UnirContenido(const ContenidoTexto& c)
{
    QByteArray r = c.marca;
    if (c.codificacion == Codificacion::Windows1252 || c.codificacion == Codificacion::Utf8)
        return r + c.unidades.toLatin1() + c.cola;
    const bool le = c.codificacion == Codificacion::Utf16LE;
    r.reserve(r.size() + 2 * c.unidades.size() + c.cola.size());
    for (const QChar u : c.unidades) {
        const char bajo = char(u.unicode() & 0xFF), alto = char(u.unicode() >> 8);
        r += le ? bajo : alto;
        r += le ? alto : bajo;
    }
    return r + c.cola;
}

QString DeUnidades(Codificacion c, const QString& unidades)
{
    switch (c) {
    case Codificacion::Windows1252: return fromWindows1252(unidades.toLatin1());
    case Codificacion::Utf8: return QString::fromUtf8(unidades.toLatin1());
    default: return unidades;
    }
}

QString AUnidades(Codificacion c, const QString& texto)
{
    switch (c) {
    case Codificacion::Windows1252: return QString::fromLatin1(toWindows1252(texto));
    // An é becomes the two units 0xC3 and 0xA9, one for each UTF-8 byte.
    case Codificacion::Utf8: return QString::fromLatin1(texto.toUtf8());
    default: return texto;
    }
}

QString TextoDeArchivo(const QByteArray& bytes)
{
    const ContenidoTexto c = PartirContenido(bytes);
    return DeUnidades(c.codificacion, c.unidades);
}

} // namespace vb
