// The flat look the paged grid gives its inner grid: the fixed area's lines
// in their own grey, no focus rectangle on the current cell, and a selection
// that keeps its colour when the grid loses the focus.
#include "GridFixture.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTest>

#include "grid/ZkDbGrid.h"

namespace {

// Reaches the view's own item options.
struct VistaDeGrilla : FlexGrid {
    using FlexGrid::initViewItemOption;
};

} // namespace

TEST_F(GridTest, FlatLookOfThePagedGridsInnerGrid)
{
    creaGrupo(3);
    abre(QStringLiteral("(sqlite)\\grupo"), QStringLiteral("GRUPO"));
    ZkDbGrid g;
    g.resize(900, 420);
    g.setPageSize(10);
    g.setPrimaryKey(QStringLiteral("ID"));
    g.setSql(QStringLiteral("SELECT NOMBRE, TC, CANTIDAD, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID"));
    g.LoadZkDBGrid();
    FlexGrid* f = g.MsFlexGrid;
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // As drawn: the title cells on the fixed area's grey with its own line
    // colour at their right edge, the sort column's title on the colour of
    // its direction.
    f->setRow(1);
    f->setCol(2);
    g.ImgOrdenDesc_Click();
    QHeaderView* h = f->horizontalHeader();
    const QImage img = h->grab().toImage();
    auto pixel = [&](int col, int dx) {
        return QColor(img.pixel(h->sectionViewportPosition(col) + dx, h->height() / 2));
    };
    EXPECT_EQ(pixel(1, 2), QColor(230, 230, 230));
    EXPECT_EQ(pixel(2, 2), QColor(238, 214, 238));
    EXPECT_EQ(pixel(1, h->sectionSize(1) - 1), QColor(180, 180, 180));
    EXPECT_FALSE(f->RectanguloFoco());
    const QPalette p = f->palette();
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), QColor(200, 220, 255));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText), p.color(QPalette::Active, QPalette::HighlightedText));
    QStyleOptionViewItem o;
    o.state |= QStyle::State_HasFocus;
    // The view's own options through a member pointer (the grid is no VistaDeGrilla).
    const auto opciones = &VistaDeGrilla::initViewItemOption;
    (f->*opciones)(&o);
    EXPECT_FALSE(o.state & QStyle::State_HasFocus);
}
