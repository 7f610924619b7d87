/*
 * Prepares texts and picture bytes for the print data; the text helpers work alone, while both
 * loaders open files through the same check and differ in replacing the field or appending to it.
 */
#include "printing/vouchers/TextosImpresion.h"

#include <QFile>

#include "platform/vb/ArchivoRegular.h"

QString QuitaEscapesAcentos(QString& Texto)
{
    static const char* const escapes[][2] = {{"\\e1", "a"}, {"\\e9", "e"}, {"\\ed", "i"}, {"\\f3", "o"}, {"\\fa", "u"}};
    for (const auto& e : escapes)
        Texto.replace(QLatin1String(e[0]), QLatin1String(e[1]), Qt::CaseInsensitive);
    return Texto;
}

bool ContieneComilla(const QString& Texto)
{
    return Texto.contains(QLatin1Char('\''));
}

QString NumeroComprobante(const QString& IdComprobante)
{
    const QString id = IdComprobante.trimmed();
    // Counted after trimming; exactly 13 characters (4 + 8 + 1) keep the fixed cuts below in
    // range.
    if (id.size() != 13)
        return id;
    return id.left(4) + QLatin1Char('-') + id.mid(4, 8) + QLatin1Char(' ') + id.mid(12);
}

void CargaArchivoEnCampo(QByteArray& Campo, const QString& Ruta)
{
    QFile f;
    if (!vb::AbreArchivoRegular(f, Ruta, vb::kTopeImagen))
        return;
    const qint64 n = f.size();
    if (n > 0)
        Campo = f.read(n);
}

void CargaArchivoEnCampoPorPartes(QByteArray& Campo, const QString& Ruta)
{
    QFile f;
    if (!vb::AbreArchivoRegular(f, Ruta, vb::kTopeImagen))
        return;
    const qint64 n = f.size();
    const qint64 r = n % 1024;
    // A 2500-byte file gives 452 bytes here, then two chunks of 1024; one under 1024 bytes is read
    // whole here and the loop does not run.
    if (r > 0)
        Campo.append(f.read(r));
    for (qint64 q = n / 1024; q > 0; --q)
        Campo.append(f.read(1024));
}
