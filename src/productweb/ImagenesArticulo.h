// Article pictures: the picture copied into the pictures folder under the
// article's code, five BMP thumbnails in the sub-folders thumbs0 to thumbs4
// (fitted within 20x24, 60x80, 100x120, 200x240 and 300x360, never
// enlarged), their deletion, and the path helpers the article dialog uses.
//
// Paths keep the suite's Windows form where they are stored or shown
// ("Imagenes\A100.jpg"); the files are reached through their local form. The
// routines skip failing steps and throw nothing. An article code holding a
// path separator or ".." and an empty pictures folder are refused (no file
// is touched). Only regular files are read or written: a FIFO or a device at
// the picture's name or at a thumbnail's is refused at once, and a picture of
// more than 16 MiB is not copied. Prompt: "No se pudo cargar la imagen ..."
// when the copy fails.
#pragma once

#include <QString>

namespace productweb {

struct Miniatura {
    const char* carpeta;
    int ancho;
    int alto;
};
inline constexpr Miniatura kMiniaturas[] = {
    {"thumbs0", 20, 24}, {"thumbs1", 60, 80}, {"thumbs2", 100, 120}, {"thumbs3", 200, 240}, {"thumbs4", 300, 360},
};

// CarpetaImagenes comes back with a trailing backslash; ArchivoDestino is
// that folder + code (+ "_" + NroImagen) + "." + extension ("jpg" with
// ForzarJpg). True when the picture is in place and all five sizes found a
// picture with a positive width and height.
bool GenerarMiniaturas(QString& CarpetaImagenes, const QString& ArchivoOrigen, const QString& NombreBase,
                       qint16 NroImagen, QString& ArchivoDestino, bool ForzarJpg);
// Deletes the article's picture (jpg, jpeg, bmp, gif, png) and its five thumbnails.
void BorrarImagenArticulo(const QString& CarpetaImagenes, const QString& NombreBase, qint16 NroImagen);
// "" for 2 characters or fewer; absolute paths ("\\server", "X:", "/") as
// they are (folders with a trailing separator); relative ones under the
// application folder. A path whose first "." is its second character or
// later is a file, any other a folder.
QString RutaAbsoluta(const QString& Ruta);
// ".jpeg" removed, the endings ".bmp" ".jpg" ".png" "jpeg" ".gif" kept, every
// other "." made "_".
QString NombreImagenSinExtension(const QString& NombreArchivo);
// The size fitted within the maximum, in single precision as the suite did.
void AjustarMedidas(float AnchoOrigen, float AltoOrigen, float AnchoMaximo, float AltoMaximo, float& AnchoFinal,
                    float& AltoFinal);
void ReducirLado(float& Lado, float& OtroLado, float Reduccion);
bool ExisteCarpeta(const QString& Ruta);
// Creates the last level of the folder only.
bool CrearCarpeta(const QString& Ruta);

} // namespace productweb
