// The paged grid's final totals row and its column chooser with the stored
// choice of columns.
#include "GridFixture.h"

#include <QListWidget>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include "grid/FrmCampos.h"
#include "grid/ZkDbGrid.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/db/BaseEmbebida.h"
#include "ui/ControlProperties.h"
#include "ui/UiContext.h"

namespace {

// A grid whose page holds the given titles and a sums row.
std::unique_ptr<ZkDbGrid> grillaConSumas(const QStringList& titulos, const QStringList& sumas)
{
    // Row 0 holds the titles, row 1 stays blank as the data row and row 2 holds the sums. A list
    // of sums shorter than the titles is allowed, since value() gives an empty text past its end.
    auto g = std::make_unique<ZkDbGrid>();
    FlexGrid* f = g->MsFlexGrid;
    f->setCols(titulos.size());
    f->setRows(3);
    for (int c = 0; c < titulos.size(); ++c) {
        f->setTextMatrix(0, c, titulos[c]);
        f->setTextMatrix(2, c, sumas.value(c));
    }
    return g;
}

} // namespace

TEST_F(GridTest, FinalTotalsRowCombinesTheSumsInColumnOrder)
{
    struct Caso {
        const char* nombre;
        QString camposSum, operacion, columna;
        QString resultado;
        int columnaResultado, columnaLeyenda;
    };
    const QStringList titulos = {"#", "Fecha", "Cuenta", "Debe", "Haber"};
    const QStringList sumas = {"", "", "", "1500", "400"};
    // The operands are taken by column position: "Haber,Debe" with "-" gives 1500 - 400 = 1100,
    // not -1100, and "/" gives 1500 / 400 = 3,75. The legend goes one column left of the result,
    // except when the result is in column 1, where it goes to column 2. The title "haber " still
    // finds "Haber", so case and outer blanks do not count.
    const Caso casos[] = {
        {"difference, list order is not column order", "Haber,Debe", "-", "Haber", "1100,00", 4, 3},
        {"sum by default", "Debe,Haber", "", "Debe", "1900,00", 3, 2},
        {"product", "Debe,Haber", "*", "Haber", "600000,00", 4, 3},
        {"quotient in double precision", "Debe,Haber", "/", "Haber", "3,75", 4, 3},
        {"unknown operation keeps the first value", "Debe,Haber", "%", "Haber", "1500,00", 4, 3},
        {"a title twice counts twice", "Debe,Debe", "-", "haber ", "0,00", 4, 3},
        {"legend to the right of column 1", "Debe", "+", "Fecha", "1500,00", 1, 2},
    };
    for (const Caso& c : casos) {
        // Each case needs a new grid, because TotalizadorFinal appends a row: three rows become
        // four, and the result is read from row 3.
        auto g = grillaConSumas(titulos, sumas);
        g->gCamposSum = c.camposSum;
        g->gOperacion = c.operacion;
        g->gColumnaTotalF = c.columna;
        g->TotalizadorFinal();
        FlexGrid* f = g->MsFlexGrid;
        ASSERT_EQ(f->Rows(), 4) << c.nombre;
        EXPECT_EQ(f->TextMatrix(3, c.columnaResultado), c.resultado) << c.nombre;
        EXPECT_EQ(f->TextMatrix(3, c.columnaLeyenda), QStringLiteral("Saldo")) << c.nombre;
        // The colour number has blue in its high byte and red in its low one, so 0xFFFF00 is
        // painted as RGB (0, 255, 255).
        EXPECT_EQ(g->gColorTot, 0xFFFF00) << c.nombre;
        // CellBackColor answers for the current cell, so the row and column must be set before it
        // is read.
        f->setRow(3);
        f->setCol(c.columnaResultado);
        EXPECT_EQ(f->CellBackColor(), QColor(0, 255, 255)) << c.nombre;
        f->setCol(0);
        EXPECT_NE(f->CellBackColor(), QColor(0, 255, 255)) << c.nombre << ": only two cells are painted";
    }
    // Without a list the sums row of "Importe" is the total; the row is
    // painted whole on request.
    auto g = grillaConSumas({"#", "Detalle", "Importe"}, {"", "", "12,5"});
    g->gPintarFila = true;
    g->gLeyendaTot = QStringLiteral("Total");
    g->TotalizadorFinal();
    EXPECT_EQ(g->MsFlexGrid->TextMatrix(3, 2), QStringLiteral("12,50"));
    EXPECT_EQ(g->MsFlexGrid->TextMatrix(3, 1), QStringLiteral("Total"));
    // Column 0 holds neither the total nor the legend, so its colour shows that gPintarFila paints
    // beyond those two cells.
    g->MsFlexGrid->setRow(3);
    g->MsFlexGrid->setCol(0);
    EXPECT_EQ(g->MsFlexGrid->CellBackColor(), QColor(0, 255, 255));
    EXPECT_EQ(ZkDbGrid::IndexColGrid(QStringLiteral(" importe "), g->MsFlexGrid), 2);
    // A title that is not found gives the number of columns, here 3, which is one past the last
    // valid index. A caller must check for that before using the result as a column.
    EXPECT_EQ(ZkDbGrid::IndexColGrid(QStringLiteral("Saldo"), g->MsFlexGrid), 3);
}

TEST_F(GridTest, FinalTotalsRowWithNothingToCombineIsReported)
{
    auto g = grillaConSumas({"#", "Detalle", "Importe"}, {"", "", "5"});
    // No title matches "Otro", so there is no value to start the combination from and error 9 is
    // raised.
    g->gCamposSum = QStringLiteral("Otro");
    prompt::ScriptedPrompt p;
    // The answer has to be queued before TotalizadorFinal runs, since the message box appears
    // during that call.
    p.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (9) Subíndice fuera del intervalo"), prompt::vbAbort);
    g->TotalizadorFinal();
    // The totals row is appended before the error arises, and aborting does not take it away
    // again.
    EXPECT_EQ(g->MsFlexGrid->Rows(), 4);
}

// Fixture for the chooser alone and for the whole round trip: grid, chooser, stored choice and a
// second grid. The chooser is driven through the FrmCampos::setMostrar hook, so that no dialog
// waits for a user.
class ColumnasTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        creaGrupo(12);
        abre(QStringLiteral("(sqlite)\\grupo"), QStringLiteral("GRUPO"));
        // The password holds an apostrophe, which would end an SQL literal if it were stored
        // unescaped. Its first letters are what the storage test searches for in the saved row.
        ui::context().lineaComando = [] { return QStringLiteral("@Server=(sqlite)\\grupo;@Usuario=ANA;@Password=s3cr'eto;@Caja=1;"); };
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, so it is emptied here; otherwise a later test
        // could run this one's lambda. The base fixture is torn down last, after everything built
        // on top of it.
        FrmCampos::setMostrar({});
        ui::resetContext();
        GridTest::TearDown();
    }
    // Loads a grid with the same settings on every call, so a second grid can differ from the
    // first only through what was stored. The properties are set first because LoadZkDBGrid works
    // from them.
    std::unique_ptr<ZkDbGrid> carga()
    {
        auto g = std::make_unique<ZkDbGrid>();
        g->resize(900, 420);
        g->setPageSize(5);
        g->setPrimaryKey(QStringLiteral("ID"));
        g->setColumnas(true);
        g->setSql(QStringLiteral("SELECT FECHA, CANTIDAD, NOMBRE, ID FROM V_MV_RESERVAS WHERE IDDEPOSITO='   9' ORDER BY ID"));
        g->LoadZkDBGrid();
        return g;
    }
    // Starts at column 1, leaving out the ordinal column that the grid puts in front.
    QStringList titulos(ZkDbGrid& g)
    {
        QStringList r;
        for (int c = 1; c < g.MsFlexGrid->Cols(); ++c)
            r << g.MsFlexGrid->TextMatrix(0, c);
        return r;
    }
};

TEST_F(ColumnasTest, ChooserListsBuildsAndGivesBackTheChoice)
{
    FrmCampos f;
    // The three inputs use different forms: gCampos lists every column with bars, gCamposSel the
    // chosen ones with commas, and gOrdinalSel the one-based positions of the ticks.
    f.gCampos = QStringLiteral("[FECHA]|[CANTIDAD]|[NOMBRE]|[ID]|");
    f.gCamposSel = QStringLiteral("[NOMBRE], [FECHA], [ID]");
    f.gOrdinalSel = QStringLiteral("1|2|");
    f.Form_Load();
    // The chosen columns come first in their chosen order, then the others. The last column, ID,
    // is kept out of the list as the key, so the user can neither untick nor move it.
    EXPECT_EQ(f.Entradas(), (QStringList{"NOMBRE", "FECHA", "CANTIDAD"}));
    EXPECT_EQ(f.Marcas(), (QList<bool>{true, true, false}));
    EXPECT_EQ(f.CampoClave(), QStringLiteral("ID"));
    // Moving keeps the tick; the first entry cannot go up.
    f.LstLista->setCurrentRow(2);
    // Row 2, CANTIDAD, changes places with FECHA above it, and each entry takes its tick along.
    f.ImgSube_Click();
    f.LstLista->setCurrentRow(0);
    f.ImgSube_Click();
    EXPECT_EQ(f.Entradas(), (QStringList{"NOMBRE", "CANTIDAD", "FECHA"}));
    EXPECT_EQ(f.Marcas(), (QList<bool>{true, false, true}));
    f.CmdAplica_Click();
    // The key is put back at the end of both lists. Ticks on the first and third entries give
    // "1|3|", while gCamposOrden also keeps the unticked CANTIDAD so that its place is not lost.
    EXPECT_EQ(f.gCamposSel, QStringLiteral("[NOMBRE], [FECHA], [ID]"));
    EXPECT_EQ(f.gOrdinalSel, QStringLiteral("1|3|"));
    EXPECT_EQ(f.gCamposOrden, QStringLiteral("[NOMBRE], [CANTIDAD], [FECHA], [ID]"));
    EXPECT_FALSE(f.Cancelar);
    // "Todos" ticks every column.
    f.CmdAll_Click();
    // CmdAll_Click writes the result fields itself; no further CmdAplica_Click is needed.
    EXPECT_EQ(f.gOrdinalSel, QStringLiteral("1|2|3|"));
}

TEST_F(ColumnasTest, AppliedChoiceReloadsTheGridAndIsStoredWithoutThePassword)
{
    auto g = carga();
    EXPECT_EQ(titulos(*g), (QStringList{"FECHA", "CANTIDAD", "NOMBRE", "ID"}));
    gDB().gCnn.clearStatementLog();
    // The lambda runs inside the click below, in place of the dialog. A failed ASSERT leaves only
    // the lambda, and the test goes on after the click.
    FrmCampos::setMostrar([](FrmCampos& f) {
        ASSERT_EQ(f.Entradas(), (QStringList{"FECHA", "CANTIDAD", "NOMBRE"}));
        f.LstLista->item(0)->setCheckState(Qt::Checked);
        f.LstLista->item(2)->setCheckState(Qt::Checked);
        f.CmdAplica_Click();
    });
    g->cmdColumnas->click();
    // (The page load keeps the select list in its "|" form.)
    EXPECT_EQ(g->CamposSel(), QStringLiteral(" CONVERT(NVARCHAR|[FECHA]|103) AS [FECHA]| [NOMBRE]| ID"));
    EXPECT_EQ(titulos(*g), (QStringList{"FECHA", "NOMBRE", "ID"}));
    // Reads the database file directly rather than through the grid, so the check does not rest on
    // the code that reads the choice back. The texts are trimmed to compare them without padding.
    const QStringList guardado = testsupport::filasDe(
        dir_.file(QStringLiteral("grupo/GRUPO.db")),
        QStringLiteral("SELECT FORMULARIO, trim(USUARIO), trim(TIPOOBJETO), trim(NOMBRE), trim(PROPIEDAD), VALOR FROM TA_CONFIG_FORM"));
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_FALSE(guardado[0].contains(QStringLiteral("s3cr"))) << guardado[0].toStdString();
    // Only the end of the row is compared, which leaves FORMULARIO out. The stored VALOR has lost
    // its blanks, unlike CamposSel() above, and contains bars of its own, so the row cannot simply
    // be split at "|".
    EXPECT_TRUE(guardado[0].endsWith(QStringLiteral("|GRUPO|@ZkDbGrid|@ZKDBGRID|CamposSel|CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[NOMBRE]|ID")))
        << guardado[0].toStdString();

    // A new grid of the same program reads the choice back when it loads.
    auto otra = carga();
    // The choice comes back in its stored form without blanks, and still yields the same titles.
    EXPECT_EQ(otra->CamposSel(), QStringLiteral("CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[NOMBRE]|ID"));
    EXPECT_EQ(titulos(*otra), (QStringList{"FECHA", "NOMBRE", "ID"}));

    // Closing with the close image changes nothing and stores nothing.
    FrmCampos::setMostrar([](FrmCampos& f) { f.ImgCancelar_Click(); });
    // Emptied here so that the loop below sees only what the cancelled chooser runs, not the load
    // that read the table.
    gDB().gCnn.clearStatementLog();
    otra->cmdColumnas->click();
    EXPECT_EQ(otra->CamposSel(), QStringLiteral("CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[NOMBRE]|ID"));
    for (const QString& s : log())
        EXPECT_FALSE(s.contains(QStringLiteral("TA_CONFIG_FORM"))) << s.toStdString();
}

// With KELO_SHOW set the grid with its sums and final totals row, and then
// the column chooser over it, are shown for real (for screenshots).
TEST_F(ColumnasTest, ShowOnScreen)
{
    if (qEnvironmentVariableIsEmpty("KELO_SHOW"))
        GTEST_SKIP() << "KELO_SHOW not set";
    // KELO_SHOW is a number of seconds. A text that is no number gives 0, and the windows close at
    // once.
    const int ms = qEnvironmentVariableIntValue("KELO_SHOW") * 1000;
    auto g = std::make_unique<ZkDbGrid>();
    g->resize(760, 380);
    g->setPageSize(8);
    g->setPrimaryKey(QStringLiteral("ID"));
    g->setColumnas(true);
    // The page sums are needed first: the final row then combines them as CANTIDAD - CANT2 and
    // puts the result under CANT2.
    g->pCamposTotalizar = QStringLiteral("CANTIDAD,CANT2");
    g->gCamposSum = QStringLiteral("CANTIDAD,CANT2");
    g->gOperacion = QStringLiteral("-");
    g->gColumnaTotalF = QStringLiteral("CANT2");
    g->gTotalFinal = true;
    g->setSql(QStringLiteral("SELECT FECHA, NOMBRE, CANTIDAD, CANTIDAD / 2 AS CANT2, ID FROM V_MV_RESERVAS WHERE "
                             "IDDEPOSITO='   9' ORDER BY ID"));
    g->show();
    g->LoadZkDBGrid();
    // A local event loop keeps the grid painting while it is on view; a plain sleep would freeze
    // it.
    QEventLoop espera;
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec();
    FrmCampos::setMostrar([ms](FrmCampos& f) {
        f.LstLista->item(1)->setCheckState(Qt::Checked);
        f.LstLista->setCurrentRow(2);
        // The timer is started before exec(), which does not return until the dialog closes. With
        // f as its context, the timer cannot fire after the form is gone.
        QTimer::singleShot(ms, &f, [&f] { f.ImgCancelar_Click(); });
        f.exec();
    });
    g->cmdColumnas_Click();
}
