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
#pragma once

#include <QImage>
#include <QString>

namespace report {

inline constexpr qint64 kTopeImagen = 16 * 1024 * 1024;

QString RutaLocal(const QString& ruta);

// `carpeta`: the folder of the report file.
QImage ImagenDeReporte(const QString& carpeta, const QString& nombre);

} // namespace report
