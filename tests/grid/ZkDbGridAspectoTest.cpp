// The paged grid's page look and its relay of the inner grid's events: sums
// row, alternate shading, column fitting, the sort header's colours, the
// selected cell's painting, Left/Right over narrow columns, the host
// statement run when the page names a column the server does not know.
#include "GridFixture.h"

#include <QSignalSpy>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "grid/ZkDbGrid.h"
#include <QDir>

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
    p.expectMsgBox(QStringLiteral("No existe la columna NOEXISTE en la base de datos ")
                       + QDir::toNativeSeparators(dir_.file(QStringLiteral("grupo/GRUPO.db"))) + QLatin1Char('.'),
                   prompt::vbIgnore);
    auto g = carga([](ZkDbGrid& g) { g.setCamposSel(QStringLiteral("[NOEXISTE], ID")); });
    const QStringList sql = log();
    ASSERT_GE(sql.size(), 2);
    EXPECT_TRUE(sql[sql.size() - 2].startsWith(QStringLiteral("SELECT  [NOEXISTE], ID  FROM (SELECT TOP 10 *")));
    // The host's statement, whole: every row, not one page.
    EXPECT_EQ(sql.last(), QStringLiteral("SELECT NOMBRE, TC, CANTIDAD, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID  "));
    EXPECT_EQ(columna(g->MsFlexGrid, QStringLiteral("NOMBRE")), 1);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 15);
}

// The grid's look, applied when the control is made and again at each load:
// Segoe UI 9, no border, one fixed title row bold and centred on every column
// (also those a page brings), free selection, no focus rectangle, rows at
// least 300 twips high; applied twice it looks as applied once, and a grid of
// a single column gets its one title cell bold and centred.
TEST_F(AspectoTest, TheLookAppliedOnceOrTwice)
{
    auto g = carga();
    FlexGrid* f = g->MsFlexGrid;
    auto revisa = [&](const char* cuando) {
        SCOPED_TRACE(cuando);
        EXPECT_EQ(f->font().family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(f->font().pointSize(), 9);
        EXPECT_EQ(f->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(f->FixedRows(), 1);
        EXPECT_EQ(f->selectionMode(), QAbstractItemView::ContiguousSelection);
        EXPECT_FALSE(f->RectanguloFoco());
        EXPECT_EQ(f->verticalHeader()->minimumSectionSize(), 20);
        ASSERT_GT(f->Cols(), 4);
        for (int c = 0; c < f->Cols(); ++c) {
            EXPECT_TRUE(f->modelo()->celda(0, c).negrita) << c;
            EXPECT_EQ(f->modelo()->celda(0, c).alineacion, 4) << c;
            EXPECT_TRUE(f->model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold()) << c;
        }
    };
    revisa("after the load");
    g->ConfigurarFlexGridModern();
    g->ConfigurarFlexGridModern();
    revisa("applied twice more");
    g->cmdSiguiente_Click();
    revisa("on the next page");

    ZkDbGrid una;
    una.MsFlexGrid->setCols(1);
    una.MsFlexGrid->setFixedCols(0);
    una.ConfigurarFlexGridModern();
    EXPECT_TRUE(una.MsFlexGrid->modelo()->celda(0, 0).negrita);
    EXPECT_EQ(una.MsFlexGrid->modelo()->celda(0, 0).alineacion, 4);
    EXPECT_EQ(una.MsFlexGrid->Row(), 0);
    EXPECT_EQ(una.MsFlexGrid->Col(), 0);
}

namespace {
// The control with its row-highlight routines within reach.
struct GrillaResaltable : ZkDbGrid {
    using ZkDbGrid::QuitarResaltadoFila;
    using ZkDbGrid::ResaltarFila;
};
} // namespace

// A row painted grey from column 1 on and white again; a row the grid does not
// have fails back to the caller, and the grid draws again all the same.
TEST_F(AspectoTest, RowHighlightAlwaysTurnsDrawingBackOn)
{
    GrillaResaltable g;
    g.resize(900, 420);
    g.setPageSize(10);
    g.setSql(QStringLiteral("SELECT NOMBRE, TC, CANTIDAD, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID"));
    g.LoadZkDBGrid();
    FlexGrid* f = g.MsFlexGrid;
    g.ResaltarFila(3);
    EXPECT_TRUE(f->Redraw());
    EXPECT_EQ(f->modelo()->celda(3, 1).fondo, QColor(192, 192, 192));
    EXPECT_EQ(f->modelo()->celda(3, f->Cols() - 1).fondo, QColor(192, 192, 192));
    EXPECT_FALSE(f->modelo()->celda(3, 0).fondo.isValid());
    g.QuitarResaltadoFila(3);
    EXPECT_EQ(f->modelo()->celda(3, 1).fondo, QColor(255, 255, 255));
    EXPECT_THROW(g.ResaltarFila(500), vb::VbError);
    EXPECT_TRUE(f->Redraw());
    g.QuitarResaltadoFila(500);
    EXPECT_TRUE(f->Redraw());
}

// What a host's handler leaves in the key code or the character of the
// in-cell editor's relayed key events is what the editor gets: 0 swallows the
// key, another code or character is typed instead.
TEST_F(AspectoTest, TheEditorGetsTheKeysAsTheHostLeavesThem)
{
    auto g = carga();
    g->show();
    QLineEdit* e = g->txtEdit;
    e->show();
    e->setFocus();
    QApplication::processEvents();
    // Letters in upper case; digits refused.
    auto c1 = QObject::connect(g.get(), &ZkDbGrid::txtEditKeyPress, [](int& ascii) {
        if (ascii >= '0' && ascii <= '9')
            ascii = 0;
        else
            ascii = QChar(ascii).toUpper().unicode();
    });
    QTest::keyClicks(e, QStringLiteral("ab1c"));
    EXPECT_EQ(e->text(), QStringLiteral("ABC"));
    QObject::disconnect(c1);
    // Backspace cancelled; Delete turned into Backspace.
    auto c2 = QObject::connect(g.get(), &ZkDbGrid::txtEditKeyDown, [](int& codigo, int&) {
        if (codigo == 8)
            codigo = 0;
        else if (codigo == 46)
            codigo = 8;
    });
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), QStringLiteral("ABC"));
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), QStringLiteral("AB"));
    QObject::disconnect(c2);
    QTest::keyClicks(e, QStringLiteral("x"));
    EXPECT_EQ(e->text(), QStringLiteral("ABx"));

    // The grid's own relays: a character the host refuses is not searched.
    auto c3 = QObject::connect(g.get(), &ZkDbGrid::MSFlexGridKeyPress, [](int& ascii) { ascii = 0; });
    g->MsFlexGrid->setFocus();
    g->MsFlexGrid->setRow(1);
    g->MsFlexGrid->setCol(1);
    QTest::keyClicks(g->MsFlexGrid, QStringLiteral("C"));
    EXPECT_EQ(g->MsFlexGrid->Row(), 1);
    QObject::disconnect(c3);
}
