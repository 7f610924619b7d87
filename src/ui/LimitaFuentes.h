// The user's font size setting takes any number (the style engine gives it to
// every control whose design font is 12 points or less). A window that lays
// itself out for its fonts may still not be shown whole at a size no screen
// holds: LimitaFuentes brings the controls that took the setting's size down
// to the largest size the window's screen holds the window at.
#pragma once

#include <functional>

class QWidget;

namespace ui {

// The controls of `ventana` with a font of their own of `puntos` points take
// the largest whole size from `minimo` up to `puntos` at which `cabe` answers
// true (asked with the fonts as they are then), `minimo` when none; sizes are
// tried halving the range left. Nothing changes when `puntos` is `minimo` or
// less, or when the window fits at it. A size of which a line would be taller
// than `altoMaximo` pixels is not tried: none above it fits. Returns the size
// the controls have.
double LimitaFuentes(QWidget* ventana, double puntos, int minimo, int altoMaximo, const std::function<bool()>& cabe);

} // namespace ui
