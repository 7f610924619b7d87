// The walk of a window's focus as a user sees it on a real X screen: keys
// pressed in the window (Tab, Shift+Tab), a picture of it after each one, and
// where each picture shows the focus. The program is not asked where its
// focus is: the style shows it, in its highlight's blue (a focused box's
// frame and background, a check box's frame, a focused button's face), and
// nothing else of the window turns blue and back as the focus moves.
//
//   const QImage inicio = testsupport::Quieta(x, v.lugar);
//   const QList<QImage> ida = testsupport::Recorre(x, v, QStringLiteral("Tab"), 28);
//   const QList<QRect> marcas = testsupport::MarcasDeFoco(QList<QImage>{inicio} + ida);
//
// The window's controls must stand still through the walk (nothing
// scrolls), so that one control shows its focus in one place.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "support/PantallaX.h"

namespace testsupport {

// Whether two pictures are alike but for a text caret: whatever differs
// lies in one thin column (a caret may blink between any two pictures).
bool Parecidas(const QImage& a, const QImage& b);

// What the screen shows in `zona` once it stands still (two pictures a
// moment apart alike but for a text caret's blink).
QImage Quieta(const PantallaX& x, const QRect& zona);

// Presses `tecla` (as xdotool names it: "Tab", "shift+Tab") `veces` times in
// the window `v`, which has the keyboard's focus, and takes a picture of the
// window after each press, once it has changed and stands still (after a
// few seconds unchanged, as it is: a key that moved no focus).
QList<QImage> Recorre(const PantallaX& x, const PantallaX::Ventana& v, const QString& tecla, int veces);

// Where each picture of the same window shows its focus: the bounding box of
// its blue pixels that are not blue in every picture (icons, the window's
// title bar, a grid's current cell stay blue all along); an empty rect where
// the focus shows nothing there (an empty list).
QList<QRect> MarcasDeFoco(const QList<QImage>& fotos);

} // namespace testsupport
