// Pictures the tests lay beside report forms and elsewhere: one colour, PNG.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace testsupport {

// Writes a PNG picture of one colour, `ancho` x `alto` pixels, making its
// folder; false when it could not be written.
inline bool PintaPng(const QString& archivo, Qt::GlobalColor color, int ancho = 4, int alto = 4)
{
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QImage i(ancho, alto, QImage::Format_RGB32);
    i.fill(color);
    return i.save(archivo, "PNG");
}

} // namespace testsupport
