#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "platform/vb/Screen.h"

TEST(Screen, TwipsToPixelsRoundsToTheNearestPixel)
{
    const struct {
        double twips;
        int pixels;
    } cases[] = {{0, 0}, {7, 0}, {7.5, 1}, {8, 1}, {15, 1}, {1440, 96}, {-8, -1}, {9735, 649}};
    for (const auto& c : cases)
        EXPECT_EQ(vb::twipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(vb::pixelsToTwips(96), 1440);
    EXPECT_EQ(vb::twipsRect(120, 240, 1440, 375), QRect(8, 16, 96, 25));
    EXPECT_EQ(vb::twipsSize(4725, 2040), QSize(315, 136));
}

TEST(Screen, BgrValuesMapToColoursAndBack)
{
    const struct {
        long bgr;
        QColor color;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0x00FF00, QColor(0, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0xC0FFFF, QColor(255, 255, 192)},
        {0x000000, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::colorFromBGR(c.bgr), c.color) << std::hex << c.bgr;
        EXPECT_EQ(vb::colorToBGR(c.color), c.bgr);
    }
    EXPECT_EQ(vb::RGB(255, 255, 192), 0xC0FFFF);
    EXPECT_EQ(vb::colorFromBGR(0x01000000), QColor(Qt::black));
}

TEST(Screen, SystemColoursFollowThePalette)
{
    const QPalette pal = QGuiApplication::palette();
    EXPECT_EQ(vb::colorFromBGR(vb::vbWindowBackground), pal.color(QPalette::Base));
    EXPECT_EQ(vb::colorFromBGR(vb::vbButtonFace), pal.color(QPalette::Button));
    EXPECT_EQ(vb::colorFromBGR(vb::vbWindowText), pal.color(QPalette::Text));
    EXPECT_EQ(vb::colorFromBGR(vb::vbHighlight), pal.color(QPalette::Highlight));
    // The value as a signed Long, as the suite stored it.
    EXPECT_EQ(vb::colorFromBGR(long(int(0x8000000F))), pal.color(QPalette::Button));
}
