/*
 * Keeps an article's picture under its code in the pictures folder, makes five BMP thumbnails from
 * it, and deletes them on request. GenerarMiniaturas and BorrarImagenArticulo build the picture's
 * name from folder, code and number in the same way, so a change of that scheme has to be made in
 * both. Paths are put together in Windows form, completed by RutaAbsoluta and made local before
 * the disk is touched. Each thumbnail takes its size from AjustarMedidas, which shrinks one side
 * at a time through ReducirLado.
 */
#include "productweb/ImagenesArticulo.h"

#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>

namespace productweb {

namespace {

// The folder completed with a backslash, as the suite stored it.
QString conBarra(const QString& ruta)
{
    if (ruta.isEmpty() || ruta.endsWith(QLatin1Char('\\')) || ruta.endsWith(QLatin1Char('/')))
        return ruta;
    return ruta + QLatin1Char('\\');
}

QString local(const QString& ruta)
{
    return vb::toLocalSeparators(ruta);
}

QString carpetaAplicacion()
{
    return vb::App::Path() + QLatin1Char('/');
}

// A code that would leave the pictures folder.
bool codigoInseguro(const QString& codigo)
{
    return codigo.contains(QLatin1Char('/')) || codigo.contains(QLatin1Char('\\')) || codigo.contains(QLatin1String(".."))
        || codigo.contains(QLatin1Char(':'));
}

QString numero(qint16 NroImagen)
{
    // Number 0 adds nothing, so the article's main name stays bare; 3 gives "_3", as in
    // "A100_3.jpg".
    return NroImagen != 0 ? QLatin1Char('_') + QString::number(NroImagen) : QString();
}

// One thumbnail; false when the picture has no positive width and height.
bool miniatura(const QString& origen, const Miniatura& m, const QString& destino)
{
    const QImage imagen = vb::LeeImagenRegular(origen);
    if (imagen.isNull() || imagen.width() <= 0 || imagen.height() <= 0)
        return false;
    float ancho = 0;
    float alto = 0;
    AjustarMedidas(float(imagen.width()), float(imagen.height()), float(m.ancho), float(m.alto), ancho, alto);
    const int w = int(std::nearbyint(ancho));
    const int h = int(std::nearbyint(alto));
    // A very thin picture can round to nothing: 1000x5 within 20x24 becomes 20x0.1, height 0. No
    // thumbnail is written then, but the answer is still true because the picture itself had a
    // size.
    if (w > 0 && h > 0) {
        // Smooth scaling averages the source pixels that fall on each pixel.
        const QImage chica = imagen.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        vb::GuardaImagenRegular(chica, destino, "BMP");
    }
    return true;
}

} // namespace

QString RutaAbsoluta(const QString& Ruta)
{
    if (Ruta.size() <= 2)
        return QString();
    // Reading the second character is valid only because shorter texts have already left above.
    const bool absoluta = Ruta.startsWith(QLatin1String("\\\\")) || Ruta.at(1) == QLatin1Char(':')
        || Ruta.startsWith(QLatin1Char('/'));
    // "Imagenes\A100.jpg" counts as a file and gets no separator at its end; "Imagenes\thumbs0"
    // has no dot, so it is a folder and callers can append a file name to the result directly.
    const bool archivo = Ruta.indexOf(QLatin1Char('.')) >= 1;
    if (archivo)
        return absoluta ? Ruta : carpetaAplicacion() + local(Ruta);
    if (absoluta)
        return conBarra(Ruta);
    const QString r = carpetaAplicacion() + local(Ruta);
    return r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
}

QString NombreImagenSinExtension(const QString& NombreArchivo)
{
    QString cuerpo = NombreArchivo;
    QString final;
    // Tested before the loop, whose "jpeg" entry would also match and leave the dot behind.
    // "foto.v2.jpeg" gives "foto_v2", while "foto.v2.jpg" gives "foto_v2.jpg". The comparison
    // minds letter case, so "foto.JPG" becomes "foto_JPG".
    if (NombreArchivo.endsWith(QLatin1String(".jpeg"))) {
        cuerpo.chop(5);
    } else {
        for (const char* e : {".bmp", ".jpg", ".png", "jpeg", ".gif"}) {
            if (NombreArchivo.endsWith(QLatin1String(e))) {
                cuerpo.chop(4);
                final = NombreArchivo.right(4);
                break;
            }
        }
    }
    return cuerpo.replace(QLatin1Char('.'), QLatin1Char('_')) + final;
}

void ReducirLado(float& Lado, float& OtroLado, float Reduccion)
{
    // The other side as a percentage of this one, taken before Lado changes, since afterwards the
    // proportion would be lost. A side of zero or less gives 0 and so avoids the division.
    const float p = Lado <= 0 ? 0.0f : float(double(OtroLado) * 100.0 / double(Lado));
    Lado = float(double(Lado) - double(Reduccion));
    OtroLado = float(double(Lado) * double(p) / 100.0);
}

void AjustarMedidas(float AnchoOrigen, float AltoOrigen, float AnchoMaximo, float AltoMaximo, float& AnchoFinal,
                    float& AltoFinal)
{
    float ancho = AnchoOrigen;
    float alto = AltoOrigen;
    // Each pass reduces one side; for picture sizes two passes fit.
    for (int paso = 0; paso < 64; ++paso) {
        if (ancho <= AnchoMaximo && alto <= AltoMaximo)
            break;
        const bool anchoExcede = ancho > AnchoMaximo;
        const bool altoExcede = alto > AltoMaximo;
        // When both sides are too big the longer one goes first, and the width wins a tie. 90x100
        // within 60x80 first cuts the height to 80, giving 72x80; the width is still too big, so a
        // second pass gives 60x66.67, which the thumbnail rounds to 60x67.
        const bool reduceAncho = anchoExcede && (!altoExcede || ancho >= alto);
        if (reduceAncho)
            ReducirLado(ancho, alto, float(double(ancho) - double(AnchoMaximo)));
        else
            ReducirLado(alto, ancho, float(double(alto) - double(AltoMaximo)));
    }
    AnchoFinal = ancho;
    AltoFinal = alto;
}

bool ExisteCarpeta(const QString& Ruta)
{
    return QFileInfo(local(Ruta)).isDir();
}

bool CrearCarpeta(const QString& Ruta)
{
    return QDir().mkdir(local(Ruta));
}

bool GenerarMiniaturas(QString& CarpetaImagenes, const QString& ArchivoOrigen, const QString& NombreBase,
                       qint16 NroImagen, QString& ArchivoDestino, bool ForzarJpg)
{
    // Refused before anything is changed, so CarpetaImagenes and ArchivoDestino keep the caller's
    // values in this case.
    if (CarpetaImagenes.trimmed().isEmpty() || NombreBase.trimmed().isEmpty() || codigoInseguro(NombreBase))
        return false;
    QString carpeta, nombre, extension, archivo;
    gUtiles().DivideRuta(ArchivoOrigen, carpeta, nombre, extension, archivo);
    // Only the extension of the destination name changes; the copy below is not told to convert
    // the picture.
    if (ForzarJpg)
        extension = QStringLiteral("jpg");
    CarpetaImagenes = conBarra(CarpetaImagenes);
    ArchivoDestino = CarpetaImagenes + NombreBase.trimmed() + numero(NroImagen) + QLatin1Char('.') + extension;

    // The source may already be the stored picture, and then the copy is skipped. The second test
    // catches a source given with its full path while the destination is relative to the
    // application folder, whatever the letter case.
    const bool mismo = ArchivoDestino == ArchivoOrigen
        || local(ArchivoOrigen.trimmed()).toUpper() == (carpetaAplicacion() + local(ArchivoDestino.trimmed())).toUpper();

    // The pictures folder has to come before its sub-folders, because CrearCarpeta makes one level
    // only. Its result is not checked here; the copy that follows reports a failure of its own.
    const QString base = RutaAbsoluta(CarpetaImagenes);
    if (!ExisteCarpeta(base))
        CrearCarpeta(base);
    for (const Miniatura& m : kMiniaturas) {
        const QString sub = RutaAbsoluta(CarpetaImagenes + QLatin1String(m.carpeta));
        if (!ExisteCarpeta(sub))
            CrearCarpeta(sub);
    }

    const QString destino = local(RutaAbsoluta(ArchivoDestino));
    QString porque;
    if (!mismo && !CopiaArchivo(local(ArchivoOrigen), destino, vb::kTopeImagen, &porque)) {
        // A copy that could not be written says why (a source that could
        // not be read is told as it always was).
        prompt::MsgBox(QStringLiteral("No se pudo cargar la imagen ") + vb::textoAMostrar(ArchivoOrigen)
                           + QStringLiteral("\r\nen ") + vb::textoAMostrar(ArchivoDestino)
                           + (porque.isEmpty() ? QString() : QStringLiteral(": ") + vb::textoAMostrar(porque) + QLatin1Char('.')),
                       prompt::vbOKOnly);
        return false;
    }
    // One size that fails does not stop the others. Each is made from the picture at its
    // destination, not from ArchivoOrigen, so the copy has to be finished by now.
    bool todas = true;
    for (const Miniatura& m : kMiniaturas) {
        const QString salida = local(RutaAbsoluta(CarpetaImagenes + QLatin1String(m.carpeta)))
            + NombreBase + QStringLiteral(".bmp");
        if (!miniatura(destino, m, salida))
            todas = false;
    }
    return todas;
}

void BorrarImagenArticulo(const QString& CarpetaImagenes, const QString& NombreBase, qint16 NroImagen)
{
    // The same refusal as in GenerarMiniaturas: a code with ".." or a separator could otherwise
    // make the deletions below reach files outside the pictures folder.
    if (CarpetaImagenes.trimmed().isEmpty() || NombreBase.trimmed().isEmpty() || codigoInseguro(NombreBase))
        return;
    const QString carpeta = conBarra(CarpetaImagenes);
    // Ends in the dot, ready for an extension. The caller does not say which one the picture was
    // stored with, so each is tried.
    const QString raiz = local(RutaAbsoluta(carpeta) + NombreBase.trimmed() + numero(NroImagen) + QLatin1Char('.'));
    for (const char* e : {"jpg", "jpeg", "bmp", "gif", "png"}) {
        const QString f = raiz + QLatin1String(e);
        if (PuedeAbrirArchivo(f))
            QFile::remove(f);
    }
    for (const char* sub : {"thumbs4", "thumbs3", "thumbs2", "thumbs1", "thumbs0"}) {
        const QString f = local(RutaAbsoluta(carpeta + QLatin1String(sub))) + NombreBase.trimmed() + QStringLiteral(".bmp");
        if (PuedeAbrirArchivo(f))
            QFile::remove(f);
    }
}

} // namespace productweb
