// The flat look the paged grid gives its inner grid: the fixed area's lines
// in their own grey, no focus rectangle on the current cell, and a selection
// that keeps its colour when the grid loses the focus.
#include "GridFixture.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>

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
    EXPECT_TRUE(f->horizontalHeader()->styleSheet().contains(QColor(180, 180, 180).name()))
        << f->horizontalHeader()->styleSheet().toStdString();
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
