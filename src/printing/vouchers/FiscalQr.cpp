/*
 * Builds the text of a voucher's fiscal QR from a positional list of values and draws it as a
 * black and white PNG. Contenido turns each value into a JSON piece and puts the Base64 of the
 * object behind the address. GenerarImagen encodes that same text and saves under the name held in
 * archivo_, so crearArchivo has to run first on the same object.
 */
#include "printing/vouchers/FiscalQr.h"

#include <QDir>
#include <QImage>
#include <QUuid>
#include <qrencode.h>

namespace {

// Digits only, read as a whole number ("" gives 0).
QString numeroJson(const QVariant& v)
{
    QString d;
    for (const QChar c : v.toString())
        if (c.isDigit())
            d += c;
    // JSON allows no leading zeros: "0005" becomes 5, while "000" keeps its last 0.
    while (d.size() > 1 && d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    return d.isEmpty() ? QStringLiteral("0") : d;
}

// A fixed-width digit text with `decimales` implied decimals as a JSON number.
QString decimalJson(const QVariant& v, int decimales)
{
    QString s = v.toString().trimmed();
    const bool negativo = s.startsWith(QLatin1Char('-'));
    if (negativo)
        s.remove(0, 1);
    // Padding to one digit more than the decimals leaves an integer digit: with two decimals, "5"
    // becomes "005" and gives 0.05.
    s = s.rightJustified(decimales + 1, QLatin1Char('0'));
    QString entero = s.left(s.size() - decimales);
    while (entero.size() > 1 && entero.startsWith(QLatin1Char('0')))
        entero.remove(0, 1);
    return (negativo ? QStringLiteral("-") : QString()) + entero + QLatin1Char('.') + s.right(decimales);
}

QString textoJson(const QVariant& v)
{
    QString s = v.toString();
    // Backslashes go first; done second, they would double the ones just put before the quotes.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString FiscalQr::crearArchivo()
{
    archivo_ = QDir::temp().filePath(QStringLiteral("qr_cpte_") + QUuid::createUuid().toString(QUuid::Id128)
                                     + QStringLiteral(".png"));
    return archivo_;
}

QString FiscalQr::Contenido(const QVariantList& valores)
{
    const auto val = [&](int i) { return valores.value(i - 1); };
    // The variant's type picks the reading: the text "1050500000" gives 1050.500000, an integer 1
    // gives 1.
    const QString ctz = val(9).typeId() == QMetaType::QString ? decimalJson(val(9), 6) : numeroJson(val(9));
    const QString json = QStringLiteral("{\"ver\":%1,\"fecha\":%2,\"cuit\":%3,\"ptoVta\":%4,\"tipoCmp\":%5,\"nroCmp\":%6,"
                                        "\"importe\":%7,\"moneda\":%8,\"ctz\":%9,\"tipoDocRec\":%10,\"nroDocRec\":%11,"
                                        "\"tipoCodAut\":%12,\"codAut\":%13}")
                             .arg(numeroJson(val(1)), textoJson(val(2)), numeroJson(val(3)), numeroJson(val(4)),
                                  numeroJson(val(5)), numeroJson(val(6)), decimalJson(val(7), 2), textoJson(val(8)), ctz)
                             .arg(numeroJson(val(10)), numeroJson(val(11)), textoJson(val(12)), numeroJson(val(13)));
    return QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=") + QString::fromLatin1(json.toUtf8().toBase64());
}

QString FiscalQr::GenerarImagen(const QVariantList& valores)
{
    // Only a voucher with an authorisation code has a fiscal QR.
    if (archivo_.isEmpty() || valores.value(12).toString().trimmed().isEmpty())
        return QString();
    const QString texto = Contenido(valores);
    const QByteArray bytes = texto.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits.
    QRcode* qr = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr)
        return QString();
    constexpr int escala = 4, margen = 4;
    // The margin counts modules on both sides: 57 modules give (57 + 8) * 4 = 260 pixels.
    const int lado = (qr->width + 2 * margen) * escala;
    QImage imagen(lado, lado, QImage::Format_Mono);
    imagen.setColor(0, qRgb(255, 255, 255));
    imagen.setColor(1, qRgb(0, 0, 0));
    imagen.fill(0);
    // Only the lowest bit of a module's byte tells dark from light.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                for (int dy = 0; dy < escala; ++dy)
                    for (int dx = 0; dx < escala; ++dx)
                        imagen.setPixel((x + margen) * escala + dx, (y + margen) * escala + dy, 1);
    QRcode_free(qr);
    return imagen.save(archivo_, "PNG") ? texto : QString();
}
