/*
 * Fits pictures into an area and moves them through a temporary file, either downloaded by barcode
 * or pasted from the clipboard. The fitting shrinks one side at a time, carrying the other along
 * by its ratio, and then centres the result. A download reports its outcome in the returned
 * structure, while a paste raises an error on failure. Both turn backslashes into slashes for the
 * file work but hand back the path as it was given.
 */
#include "articles/RegistroArticuloImagen.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "data/TextoSql.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/VbError.h"
#include "productweb/HttpSincrono.h"

namespace articulos {

// The ratio is a percentage and must be taken before Medida changes: 400 by 300 reduced by 200
// gives a ratio of 75, so 200 by 150. A Medida of zero or less makes the ratio 0, and Otra ends as
// 0.
void ReduceProporcion(float& Medida, float& Otra, float Reduccion)
{
    const float razon = Medida > 0 ? Otra * 100.0f / Medida : 0.0f;
    Medida = Medida - Reduccion;
    Otra = Medida * razon / 100.0f;
    if (std::isinf(razon) || std::isinf(Medida) || std::isinf(Otra))
        throw vb::err::overflow();
}

void AjustaProporcion(float W, float H, float MaxW, float MaxH, float& AnchoFinal, float& AltoFinal)
{
    // Each pass brings one side to its maximum and shrinks the other, so a
    // few passes always end; the bound only guards against odd input.
    for (int pasada = 0; pasada < 16; ++pasada) {
        // Both tests are repeated on each pass because fitting one side can leave the other too
        // long: 800 by 600 in 200 by 100 becomes 200 by 150, then about 133 by 100.
        const bool anchoExcede = W > MaxW;
        const bool altoExcede = H > MaxH;
        if (anchoExcede && (!altoExcede || W >= H))
            ReduceProporcion(W, H, W - MaxW);
        else if (altoExcede)
            ReduceProporcion(H, W, H - MaxH);
        else
            break;
    }
    AnchoFinal = W;
    AltoFinal = H;
}

QRectF EscalaImagen(float W, float H, float AnchoArea, float AltoArea)
{
    float w2 = 0, h2 = 0;
    AjustaProporcion(W, H, AnchoArea, AltoArea, w2, h2);
    // The space left over is halved on each side: about 133 by 100 in an area of 200 by 100 starts
    // at x 33 and y 0.
    return QRectF((AnchoArea - w2) / 2, (AltoArea - h2) / 2, w2, h2);
}

QString ArchivoTemporalImagen(const QString& carpetaPrograma, const QString& rutaImagenes, const QString& nombre)
{
    ClsUtiles& u = gUtiles();
    return u.AgregaBarra(carpetaPrograma) + u.AgregaBarra(rutaImagenes) + QStringLiteral("TMP_") + nombre
           + QStringLiteral(".jpg");
}

QString DireccionBusquedaWeb(const QString& base, const QString& descripcion)
{
    QStringList palabras = textosql::Trim(descripcion).split(QLatin1Char(' '));
    // Encoding each word before joining keeps a typed plus apart from the separators: 1+1 becomes
    // 1%2B1. Two blanks in a row leave an empty word, hence two plus signs.
    for (QString& p : palabras)
        p = QString::fromLatin1(QUrl::toPercentEncoding(p));
    return base + QStringLiteral("/search") + QStringLiteral("?q=") + palabras.join(QLatin1Char('+'));
}

DescargaImagen DescargarImagen(const QString& codigo, const std::function<QString()>& pide, const QString& base,
                               const QString& archivoTemporal, const std::function<void(const QString&)>& imagen)
{
    DescargaImagen d;
    d.mensaje = QStringLiteral("Descargando imagen...");
    d.codigo = codigo;
    // Only a blank box leads to the question; without a callback, or with an empty answer, the
    // code stays empty and no request is sent.
    if (textosql::Trim(d.codigo).isEmpty())
        d.codigo = textosql::Trim(pide ? pide() : QString());
    if (d.codigo.isEmpty()) {
        d.mensaje = QStringLiteral("para descargar la imagen debe informar el codigo de barras...");
        return d;
    }
    const QUrl url(base + QStringLiteral("/UPC/") + QString::fromLatin1(QUrl::toPercentEncoding(d.codigo))
                   + QStringLiteral(".png"));
    const productweb::RespuestaHttp r = productweb::ObtenerHttp(url, productweb::gTiemposHttp(), productweb::kTopeDescarga);
    const QString local = QString(archivoTemporal).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Any other status or an empty body writes nothing to the file.
    if (r.ok && r.estado == 200 && !r.cuerpo.isEmpty()) {
        // The picture is in the file whole, or the file is not there.
        vb::ArchivoEntero f(local);
        // A short write counts as a failure too; the message then comes from the file object and
        // encontrada stays false.
        if (!f.Abre() || f.archivo().write(r.cuerpo) != r.cuerpo.size() || !f.Termina()) {
            d.mensaje = f.mensaje();
            return d;
        }
    }
    if (QFileInfo(local).isFile()) {
        d.mensaje = QStringLiteral("Imagen descargada con exito...");
        d.encontrada = true;
        d.archivo = archivoTemporal;
        // The callback must read the picture during this call, since the file is deleted right
        // after it and archivo then only carries its name.
        if (imagen)
            imagen(local);
        QFile::remove(local);
    } else {
        d.mensaje = QStringLiteral("No se encontro la imagen para el Codigo ") + d.codigo;
    }
    return d;
}

QString PegarImagen(const QImage& portapapeles, const QString& archivoTemporal)
{
    if (portapapeles.isNull())
        throw vb::VbError(380, QStringLiteral("El portapapeles no contiene una imagen"));
    const QString local = QString(archivoTemporal).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString error;
    // The format is named explicitly because the temporary name ends in .jpg, which would
    // otherwise suggest another one.
    if (!vb::GuardaImagenRegular(portapapeles, local, "BMP", &error))
        throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + error);
    return archivoTemporal;
}

} // namespace articulos
