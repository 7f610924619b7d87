// Windows open inside the screen's free area: too wide or too tall ones are
// made to fit (with room for their frame) and centred, ones placed partly
// outside are moved in, the rest are left as their forms made them; menus
// and pop-ups are not touched. Installed once, it applies to every window
// and dialog shown, with nothing asked of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScreen>

#include "ui/EnPantalla.h"

namespace {

QRect libre()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window with its frame inside the free area.
bool dentro(const QWidget& w)
{
    return libre().contains(w.frameGeometry());
}

} // namespace

TEST(EnPantalla, EveryWindowAndDialogOpensInsideTheScreen)
{
    ui::InstalaAjusteDeVentanas();
    ui::InstalaAjusteDeVentanas();   // a second call adds nothing
    const QRect area = libre();
    const struct {
        const char* caso;
        QSize tamano;
        QPoint lugar;   // (-1, -1): not placed by the form
        QSize minimo;
        bool dialogo;
    } casos[] = {
        {"too wide, as the stock card on a small screen", QSize(area.width() + 176, 400), QPoint(-1, -1), QSize(), false},
        {"too tall and too wide, with a least size", area.size() + QSize(300, 300), QPoint(-1, -1), area.size() + QSize(100, 100), false},
        {"a dialog too wide", QSize(area.width() + 50, 300), QPoint(-1, -1), QSize(), true},
        {"placed past the right edge", QSize(300, 200), QPoint(area.right() - 100, 50), QSize(), false},
        {"a dialog placed past the bottom", QSize(300, 200), QPoint(40, area.bottom() - 50), QSize(), true},
        {"placed above and left of the screen", QSize(300, 200), QPoint(area.left() - 500, area.top() - 500), QSize(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::unique_ptr<QWidget> w = c.dialogo ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        if (c.minimo.isValid())
            w->setMinimumSize(c.minimo);
        w->resize(c.tamano);
        if (c.lugar != QPoint(-1, -1))
            w->move(c.lugar);
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(*w)) << w->pos().x() << "," << w->pos().y() << " " << w->width() << "x" << w->height();
        EXPECT_LE(w->width(), area.width());
        EXPECT_LE(w->height(), area.height());
        if (c.tamano.width() <= area.width() && c.tamano.height() <= area.height())
            EXPECT_EQ(w->size(), c.tamano);   // moved, not resized
    }
}

TEST(EnPantalla, WindowsThatFitAndMenusAreLeftAlone)
{
    ui::InstalaAjusteDeVentanas();
    const QRect area = libre();
    QWidget w;
    w.resize(320, 240);
    w.move(area.topLeft() + QPoint(60, 70));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.pos(), area.topLeft() + QPoint(60, 70));
    EXPECT_EQ(w.size(), QSize(320, 240));

    QMenu menu;
    menu.addAction(QStringLiteral("Uno"));
    menu.popup(QPoint(area.right() - 2, area.top() + 10));
    QApplication::processEvents();
    EXPECT_NE(menu.minimumWidth(), area.width() - 8);   // no least size imposed
    menu.close();
}
