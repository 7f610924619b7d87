/*
 * Turns stored twips and colour numbers into Qt geometry and colours, and colours back into
 * numbers. The geometry helpers pass each value through twipsToPixels on its own. A colour number
 * is cut to 32 bits, and its top byte then picks the path: palette lookup, plain channels or
 * black. The palette is fetched at each lookup, so a QColor obtained earlier does not change with
 * it.
 */
#include "platform/vb/Screen.h"

#include <QGuiApplication>
#include <QPalette>

namespace vb {

QRect twipsRect(double left, double top, double width, double height)
{
    // Position and size are rounded apart, so the right edge may differ from its own rounding:
    // left 22 and width 22 give 1 + 1 = 2, while 44 twips give 3.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QSize twipsSize(double width, double height)
{
    return QSize(twipsToPixels(width), twipsToPixels(height));
}

namespace {

QColor systemColor(long index)
{
    // With no QGuiApplication instance the cast gives null, and a default-built palette is used.
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                                       : QPalette();
    switch (index) {
    case 0x00: return pal.color(QPalette::Button);            // scroll bars
    case 0x01: return pal.color(QPalette::Dark);              // desktop
    case 0x02: return pal.color(QPalette::Active, QPalette::Highlight);
    case 0x03: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 0x04: return pal.color(QPalette::Window);            // menu bar
    case 0x05: return pal.color(QPalette::Base);              // window background
    case 0x06: return pal.color(QPalette::Shadow);            // window frame
    case 0x07: return pal.color(QPalette::WindowText);        // menu text
    case 0x08: return pal.color(QPalette::Text);              // window text
    case 0x09: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case 0x0A: return pal.color(QPalette::Window);            // active border
    case 0x0B: return pal.color(QPalette::Window);            // inactive border
    case 0x0C: return pal.color(QPalette::Mid);               // application workspace
    case 0x0D: return pal.color(QPalette::Highlight);
    case 0x0E: return pal.color(QPalette::HighlightedText);
    case 0x0F: return pal.color(QPalette::Button);            // button face
    case 0x10: return pal.color(QPalette::Dark);              // button shadow
    case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return pal.color(QPalette::ButtonText);
    case 0x13: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 0x14: return pal.color(QPalette::Light);             // 3D highlight
    case 0x15: return pal.color(QPalette::Shadow);            // 3D dark shadow
    case 0x16: return pal.color(QPalette::Midlight);          // 3D light
    case 0x17: return pal.color(QPalette::ToolTipText);
    case 0x18: return pal.color(QPalette::ToolTipBase);
    default: return QColor(Qt::black);
    }
}

} // namespace

QColor colorFromBGR(long value)
{
    // Where long has 64 bits, a negative value has ones above bit 31; the mask drops them, so
    // -2147483643 becomes 0x80000005 and reaches index 5.
    const unsigned long v = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
    if ((v & 0xFF000000ul) == 0x80000000ul)
        return systemColor(long(v & 0xFFFFFF));
    if (v & 0xFF000000ul)
        return QColor(Qt::black);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

long colorToBGR(const QColor& color)
{
    // A system colour comes back as the plain colour it resolved to, its index lost.
    return RGB(color.red(), color.green(), color.blue());
}

} // namespace vb
