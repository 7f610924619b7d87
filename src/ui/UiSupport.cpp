/*
 * Small conversions of setting text, numbers and file paths.
 */
#include "ui/UiSupport.h"

#include <QDir>
#include <cmath>

#include "platform/vb/App.h"
#include "platform/vb/Format.h"

namespace ui::detail {

double valorInicial(const QString& text)
{
    return vb::Val(text);
}

std::optional<int> aEntero(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);  // the default rounding mode: half to even
    // Tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and gives no
    // value.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<int>(r);
}

QString carpetaPrograma()
{
    return vb::App::Path();
}

QString rutaLocal(const QString& suitePath)
{
    if (suitePath.isEmpty())
        return suitePath;
    const QString found = vb::findFile(QDir::currentPath(), suitePath);
    // A path that is not found still comes back, with local separators.
    return found.isEmpty() ? vb::toLocalSeparators(suitePath) : found;
}

} // namespace ui::detail
