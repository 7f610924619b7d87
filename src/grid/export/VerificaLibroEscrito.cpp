/*
 * Reads a finished zip file back through a memory map and answers whether it is whole. The walk
 * starts at the end record in the last 22 bytes, goes to the index that record points to, and from
 * each index entry to the part's own header and data, which are inflated and measured. The first
 * mismatch ends it with false, so after a failure the reported largest size covers just the
 * entries reached.
 */
#include "grid/export/VerificaLibroEscrito.h"

#include <QByteArray>
#include <QFile>
#include <zlib.h>

namespace exportexcel {

namespace {

// Built byte by byte, so it works at an unaligned address; the caller must have checked that four
// bytes are there.
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 le16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

// The element an XML text begins with (after its declaration).
QByteArray raiz(const QByteArray& inicio)
{
    // Skips "<?" and "<!" openings, so `<?xml ...?><worksheet xmlns=...>` gives "worksheet". The
    // result is empty when no element starts within the bytes kept.
    qsizetype i = 0;
    for (;;) {
        i = inicio.indexOf('<', i);
        if (i < 0 || i + 1 >= inicio.size())
            return QByteArray();
        if (inicio.at(i + 1) != '?' && inicio.at(i + 1) != '!')
            break;
        ++i;
    }
    qsizetype j = i + 1;
    while (j < inicio.size() && !QByteArrayView(" \t\r\n>/").contains(inicio.at(j)))
        ++j;
    return inicio.mid(i + 1, j - i - 1);
}

// One part: its data inflates to `tamano` bytes with checksum `crc`; an XML
// part ends with the end of its root element.
bool parteEntera(const uchar* datos, quint32 comprimido, quint16 metodo, quint32 tamano, quint32 crc, bool xml)
{
    QByteArray inicio;
    QByteArray fin;
    quint32 suma = crc32(0, nullptr, 0);
    quint64 total = 0;
    // Called once per block of output. Only the first 512 bytes and a tail of at most 1024 are
    // kept, and the tail carries over between blocks, so an end tag split across two of them is
    // still seen whole.
    const auto recibe = [&](const uchar* p, size_t n) {
        suma = crc32(suma, p, uInt(n));
        total += n;
        if (inicio.size() < 512)
            inicio.append(reinterpret_cast<const char*>(p), qsizetype(qMin<size_t>(n, size_t(512 - inicio.size()))));
        fin.append(reinterpret_cast<const char*>(p), qsizetype(n));
        if (fin.size() > 1024)
            fin = fin.right(512);
    };
    if (metodo == 0) {
        if (comprimido != tamano)
            return false;
        recibe(datos, comprimido);
    } else if (metodo == Z_DEFLATED) {
        // Negative window bits select raw deflate: a zip part carries no zlib header or trailer.
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = const_cast<uchar*>(datos);
        z.avail_in = comprimido;
        uchar salida[64 * 1024];
        int r = Z_OK;
        do {
            z.next_out = salida;
            z.avail_out = sizeof salida;
            r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                break;
            recibe(salida, sizeof salida - z.avail_out);
        } while (r != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
        inflateEnd(&z);
        if (r != Z_STREAM_END)
            return false;
    } else {
        return false;
    }
    if (total != tamano || suma != crc)
        return false;
    if (!xml)
        return true;
    // Size and checksum also match for a part that was cut before it was packed, since they
    // describe what was packed; the end tag tells the two apart.
    const QByteArray nombre = raiz(inicio);
    const QByteArray cola = fin.trimmed();
    return !nombre.isEmpty() && cola.endsWith("</" + nombre + '>');
}

} // namespace

bool VerificaLibroEscrito(const QString& ruta, quint64* mayor)
{
    QFile f(ruta);
    if (mayor)
        *mayor = 0;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 largo = f.size();
    if (mayor)
        *mayor = quint64(largo);
    if (largo < 22)
        return false;
    const uchar* p = f.map(0, largo);
    if (!p)
        return false;
    // The index's end record closes the file (the library writes no comment).
    const uchar* fin = p + largo - 22;
    if (le32(fin) != 0x06054b50)
        return false;
    const quint16 partes = le16(fin + 10);
    const quint32 tamanoIndice = le32(fin + 12);
    const quint32 indice = le32(fin + 16);
    if (partes == 0xFFFF || indice == 0xFFFFFFFFu)
        return true;   // a zip64 index: only its end is checked
    // Added in 64 bits, because two 32-bit values could wrap and pass the test.
    if (quint64(indice) + tamanoIndice > quint64(largo - 22))
        return false;
    const uchar* e = p + indice;
    for (quint16 i = 0; i < partes; ++i) {
        if (e + 46 > fin || le32(e) != 0x02014b50)
            return false;
        const quint16 metodo = le16(e + 10);
        const quint32 crc = le32(e + 16);
        const quint32 comprimido = le32(e + 20);
        const quint32 tamano = le32(e + 24);
        // Recorded before the part is checked, so the size of a part that then fails is still
        // reported.
        if (mayor)
            *mayor = qMax(*mayor, quint64(tamano));
        const quint16 largoNombre = le16(e + 28);
        const quint16 extra = le16(e + 30);
        const quint16 comentario = le16(e + 32);
        const quint32 local = le32(e + 42);
        if (e + 46 + largoNombre > fin || quint64(local) + 30 > quint64(indice))
            return false;
        const QByteArray nombre(reinterpret_cast<const char*>(e + 46), largoNombre);
        const uchar* l = p + local;
        if (le32(l) != 0x04034b50)
            return false;
        // The name and extra lengths are read again from the local header, as its extra field may
        // differ from the index's. With local 0, a 19-byte name and no extra, the data starts at
        // 49.
        const quint64 datos = quint64(local) + 30 + le16(l + 26) + le16(l + 28);
        if (datos + comprimido > quint64(indice))
            return false;
        const bool xml = nombre.endsWith(".xml") || nombre.endsWith(".rels");
        if (!parteEntera(p + datos, comprimido, metodo, tamano, crc, xml))
            return false;
        e += 46 + largoNombre + extra + comentario;
    }
    return true;
}

} // namespace exportexcel
