// How much of a progress bar (a PictureBox) is filled, in percent of its
// width: the columns of its top row painted over its background (a caption
// lies lower, in its middle). For the tests and the test programs that watch
// a long work's progress.
#pragma once

#include <QImage>

#include "startup/config/PictureBox.h"

namespace testsupport {

inline int RellenoDeBarra(const PictureBox& barra)
{
    const QImage& img = barra.Imagen();
    if (img.isNull() || img.width() == 0)
        return 0;
    const QRgb fondo = barra.BackColor().rgb();
    int pintadas = 0;
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, 1) & 0xFFFFFF) != (fondo & 0xFFFFFF))
            ++pintadas;
    return pintadas * 100 / img.width();
}

} // namespace testsupport
