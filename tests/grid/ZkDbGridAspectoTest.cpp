// The paged grid's page look and its relay of the inner grid's events: sums
// row, alternate shading, column fitting, the sort header's colours, the
// selected cell's painting, Left/Right over narrow columns, the host
// statement run when the page names a column the server does not know.
#include "GridFixture.h"

#include <QSignalSpy>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTest>

#include "grid/ZkDbGrid.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "ui/ControlProperties.h"

namespace {

class AspectoTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        creaGrupo(12);
        abre(QStringLiteral("(sqlite)\\grupo"), QStringLiteral("GRUPO"));
    }
    std::unique_ptr<ZkDbGrid> carga(const std::function<void(ZkDbGrid&)>& antes = {})
    {
        auto g = std::make_unique<ZkDbGrid>();
        g->resize(900, 420);
        g->setPageSize(10);
        g->setPrimaryKey(QStringLiteral("ID"));
        g->setSql(QStringLiteral("SELECT NOMBRE, TC, CANTIDAD, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID"));
        if (antes)
            antes(*g);
        g->LoadZkDBGrid();
        return g;
    }
    static QColor fondo(FlexGrid* f, int fila, int col)
    {
        f->setRow(fila);
        f->setCol(col);
        return f->CellBackColor();
    }
    static int columna(FlexGrid* f, const QString& titulo)
    {
        for (int c = 0; c < f->Cols(); ++c)
            if (f->TextMatrix(0, c) == titulo)
                return c;
        return -1;
    }
};

} // namespace

TEST_F(AspectoTest, SumsRowShadingAndFittedColumns)
{
    auto g = carga([](ZkDbGrid& g) {
        g.pCamposTotalizar = QStringLiteral("CANTIDAD");
        g.pColorIntercalado = true;
    });
    FlexGrid* f = g->MsFlexGrid;
    const int cant = columna(f, QStringLiteral("CANTIDAD"));
    ASSERT_GT(cant, 0);
    // Ten rows of the page and the sums row (1 + ... + 10 = 55).
    ASSERT_EQ(f->Rows(), 12);
    EXPECT_EQ(f->TextMatrix(11, cant).trimmed(), QStringLiteral("55,00"));
    EXPECT_EQ(f->TextMatrix(3, cant), QStringLiteral("3,00").rightJustified(15));
    EXPECT_EQ(fondo(f, 11, cant), QColor(255, 255, 0));
    // Even rows are shaded with the button face, odd ones are not.
    const QColor cara = ui::toQColor(ui::vbButtonFace);
    EXPECT_EQ(fondo(f, 2, 1), cara);
    EXPECT_NE(fondo(f, 3, 1), cara);
    // Fitting: the names' column is wider than the short voucher type's.
    EXPECT_GT(f->ColWidth(columna(f, QStringLiteral("NOMBRE"))), f->ColWidth(columna(f, QStringLiteral("TC"))));
}

TEST_F(AspectoTest, SortHeaderColoursFollowTheDirection)
{
    auto g = carga();
    FlexGrid* f = g->MsFlexGrid;
    const int cant = columna(f, QStringLiteral("CANTIDAD"));
    f->setRow(1);
    f->setCol(cant);
    g->ImgOrdenAsc_Click();
    EXPECT_EQ(fondo(g->MsFlexGrid, 0, columna(g->MsFlexGrid, QStringLiteral("CANTIDAD"))), QColor(217, 246, 210));
    g->MsFlexGrid->setRow(1);
    g->MsFlexGrid->setCol(columna(g->MsFlexGrid, QStringLiteral("CANTIDAD")));
    g->ImgOrdenDesc_Click();
    EXPECT_EQ(fondo(g->MsFlexGrid, 0, columna(g->MsFlexGrid, QStringLiteral("CANTIDAD"))), QColor(238, 214, 238));
    EXPECT_EQ(g->MsFlexGrid->TextMatrix(1, columna(g->MsFlexGrid, QStringLiteral("CANTIDAD"))).trimmed(),
              QStringLiteral("12,00"));
}

TEST_F(AspectoTest, SelectedCellPaintingKeysOverNarrowColumnsAndTheEventRelay)
{
    auto g = carga([](ZkDbGrid& g) { g.pPintaFilaSel = true; });
    FlexGrid* f = g->MsFlexGrid;
    QSignalSpy clics(g.get(), &ZkDbGrid::MsFlexGridClick);
    QSignalSpy dobles(g.get(), &ZkDbGrid::MsFlexGridDblClick);
    QSignalSpy teclas(g.get(), &ZkDbGrid::MSFlexGridKeyDown);
    QSignalSpy salidas(g.get(), &ZkDbGrid::MSFlexGridLeaveCell);
    f->setRow(2);
    f->setCol(1);
    emit f->Click();
    EXPECT_EQ(f->CellBackColor(), QColor(0, 255, 255));
    EXPECT_TRUE(f->CellFontBold());
    emit f->LeaveCell();
    EXPECT_EQ(f->CellBackColor(), QColor(255, 255, 255));
    EXPECT_FALSE(f->CellFontBold());
    emit f->DblClick();
    EXPECT_EQ(clics.count(), 1);
    EXPECT_EQ(dobles.count(), 1);
    EXPECT_EQ(salidas.count(), 1);

    // Right and Left first move the current cell off a column 20 twips wide
    // or less (the grid then moves on from there); a wide column stays.
    f->setColWidth(2, 15);
    f->setCol(2);
    int tecla = 39, shift = 0;
    emit f->KeyDown(tecla, shift);
    EXPECT_EQ(f->Col(), 3);
    f->setCol(2);
    tecla = 37;
    emit f->KeyDown(tecla, shift);
    EXPECT_EQ(f->Col(), 1);
    emit f->KeyDown(tecla, shift);
    EXPECT_EQ(f->Col(), 1);
    EXPECT_EQ(teclas.count(), 3);
}

TEST_F(AspectoTest, APageNamingAnUnknownColumnShowsTheHostStatement)
{
    prompt::ScriptedPrompt p;
    p.expectMsgBox(QStringLiteral("Invalid column name 'NOEXISTE'."), prompt::vbIgnore);
    auto g = carga([](ZkDbGrid& g) { g.setCamposSel(QStringLiteral("[NOEXISTE], ID")); });
    const QStringList sql = log();
    ASSERT_GE(sql.size(), 2);
    EXPECT_TRUE(sql[sql.size() - 2].startsWith(QStringLiteral("SELECT  [NOEXISTE], ID  FROM (SELECT TOP 10 *")));
    // The host's statement, whole: every row, not one page.
    EXPECT_EQ(sql.last(), QStringLiteral("SELECT NOMBRE, TC, CANTIDAD, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID  "));
    EXPECT_EQ(columna(g->MsFlexGrid, QStringLiteral("NOMBRE")), 1);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 15);
}
