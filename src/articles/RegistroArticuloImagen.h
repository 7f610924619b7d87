// The picture of the article dialog without its widgets: the fitting of a
// picture inside the picture area (twips, single precision, never
// enlarged, centred), the temporary picture file, the download of the
// picture published for a barcode and the web search of a description.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>

namespace articulos {

// Reduces Medida by Reduccion and scales Otra with it (the ratio taken
// before, in single precision). VbError 6 on a floating-point overflow.
void ReduceProporcion(float& Medida, float& Otra, float Reduccion);
// The size of a W x H picture fitted inside MaxW x MaxH keeping its
// proportions. When both sides exceed, the width is reduced first unless the
// picture is taller than wide; a picture that fits keeps its size.
void AjustaProporcion(float W, float H, float MaxW, float MaxH, float& AnchoFinal, float& AltoFinal);
// Where a picture of W x H twips is painted in an area of AnchoArea x AltoArea: fitted and centred.
QRectF EscalaImagen(float W, float H, float AnchoArea, float AltoArea);

// The temporary picture file: application folder and pictures folder, each
// with its trailing separator, then "TMP_" + nombre + ".jpg".
QString ArchivoTemporalImagen(const QString& carpetaPrograma, const QString& rutaImagenes, const QString& nombre);

// The web search of a description: base + "/search?q=" + the trimmed words
// joined by "+" (each word percent-encoded).
QString DireccionBusquedaWeb(const QString& base, const QString& descripcion);

// The download of the picture published for a barcode (DescargarImagen).
struct DescargaImagen {
    QString codigo;         // the barcode used (written into the Codigo box when not empty)
    QString mensaje;        // the last text of lblMensaje
    QString archivo;        // the temporary file the picture was read from ("" when none)
    bool encontrada = false;
};
// codigo: the Codigo box; pide: asks for the code ("Ingrese el codigo de
// barras", "Codigo de Barra") when the box is blank; base: the picture
// service's address ("/UPC/" + code + ".png" is asked); archivoTemporal: the
// file the picture goes to, deleted again once read into `imagen` (a FIFO or
// a device at that name is not written to: the picture is not found).
DescargaImagen DescargarImagen(const QString& codigo, const std::function<QString()>& pide, const QString& base,
                               const QString& archivoTemporal, const std::function<void(const QString&)>& imagen);

// The paste: the clipboard's picture written to the temporary file in bitmap
// format (whatever its extension), the path returned for RutaImagen. No
// picture, or a file that cannot be written (a FIFO or a device at that name
// is refused at once), raises VbError (the caller reports it as
// "CmdPegar_Click").
QString PegarImagen(const QImage& portapapeles, const QString& archivoTemporal);

} // namespace articulos
