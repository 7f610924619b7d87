// Sizes and colours as the suite stored them: positions and sizes in twips
// (15 per pixel at 96 dpi) and colours as Long values &HBBGGRR& (blue in the
// high byte), or system colours &H800000nn& that follow the desktop palette.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vb {

constexpr int TwipsPerPixel = 15;

// Twips to pixels rounds to the nearest pixel (half away from zero).
constexpr int twipsToPixels(double twips)
{
    const double p = twips / TwipsPerPixel;
    return int(p < 0 ? p - 0.5 : p + 0.5);
}
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }
QRect twipsRect(double left, double top, double width, double height);
QSize twipsSize(double width, double height);

// System colour constants of the suite.
enum SystemColor : long {
    vbScrollBars = 0x80000000L,
    vbDesktop = 0x80000001L,
    vbActiveTitleBar = 0x80000002L,
    vbInactiveTitleBar = 0x80000003L,
    vbMenuBar = 0x80000004L,
    vbWindowBackground = 0x80000005L,
    vbWindowFrame = 0x80000006L,
    vbMenuText = 0x80000007L,
    vbWindowText = 0x80000008L,
    vbTitleBarText = 0x80000009L,
    vbActiveBorder = 0x8000000AL,
    vbInactiveBorder = 0x8000000BL,
    vbApplicationWorkspace = 0x8000000CL,
    vbHighlight = 0x8000000DL,
    vbHighlightText = 0x8000000EL,
    vbButtonFace = 0x8000000FL,
    vbButtonShadow = 0x80000010L,
    vbGrayText = 0x80000011L,
    vbButtonText = 0x80000012L,
    vbInactiveCaptionText = 0x80000013L,
    vb3DHighlight = 0x80000014L,
    vb3DDKShadow = 0x80000015L,
    vb3DLight = 0x80000016L,
    vbInfoText = 0x80000017L,
    vbInfoBackground = 0x80000018L,
};

// &HBBGGRR& -> QColor; a system colour value maps to the application palette's
// colour for that role. Values outside both ranges give black.
QColor colorFromBGR(long value);
// QColor -> &HBBGGRR& (alpha dropped).
long colorToBGR(const QColor& color);
// VB's RGB(r, g, b) function.
constexpr long RGB(int r, int g, int b) { return long(r & 0xFF) | (long(g & 0xFF) << 8) | (long(b & 0xFF) << 16); }

} // namespace vb
