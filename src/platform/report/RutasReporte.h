// Paths of report files and of the pictures a report shows.
//
// The suite stores paths in Windows form ("C:\KELO\Reportes\FC-A.rpt",
// "\\SERVIDOR\Kelo\eFC-A.RPT", "Reportes\FC.rpt"). RutaLocal makes one local:
// backslashes become "/", and a drive ("C:") or share ("\\SERVIDOR\Kelo")
// prefix is replaced by the folder section [RutasReportes] of HQ742vt.INI
// maps it to (key "C:" or "\\SERVIDOR\Kelo"); without a mapping a drive is
// dropped and a share becomes "//SERVIDOR/Kelo". Only the first prefix is a
// prefix: whatever follows it is folder and file names.
//
// A picture of a report (an "image" object's "file") lives beside the
// report: ImagenDeReporte resolves its name first (RutaLocal; a relative name
// under the report's folder; each part matched without regard to case) and
// then loads it only when the file found, with every symbolic link followed,
// lies inside that folder, is a regular file and holds at most kTopeImagen
// bytes. Any other name gives no picture.
//
// A report may be read from a copy of it on the local disk (the voucher
// printing keeps copies of its forms under the temporary folder). The copy
// stands for its source, the file the user has: RegistraCopiaReporte tells
// which file a copy was made from, and FuenteDeReporte gives for a report
// file the one the user knows, the source of a copy told so (else the file
// as given). The report reader names that file in every message and looks
// the report's pictures up in its folder, and a copy gone since is read from
// its source.
#pragma once

#include <QImage>
#include <QString>

#include "platform/vb/ArchivoRegular.h"

namespace report {

inline constexpr qint64 kTopeImagen = vb::kTopeImagen;

QString RutaLocal(const QString& ruta);

// `carpeta`: the folder of the report file.
QImage ImagenDeReporte(const QString& carpeta, const QString& nombre);

// `copia`: a copy of the report file `fuente`, both local paths.
void RegistraCopiaReporte(const QString& copia, const QString& fuente);
QString FuenteDeReporte(const QString& archivo);

} // namespace report
