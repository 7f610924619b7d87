// The pending deliveries of an article ("DETALLE DE PENDIENTES DE
// ENTREGA/REPARTO") on the generated demo shop: the joined statement's filter
// bar driven with the keyboard and the mouse, as a user drives it, with the
// statements checked in the connection's log. Any message box fails the test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "grid/FlexGrid.h"
#include "grid/ZkDbGrid.h"
#include "grid/frmDetalleReservas.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

// The columns of the joined statement on the demo: the voucher's date,
// account and name, then every column of the pending items.
const QStringList kTitulos = {"FECHA",    "CUENTA",      "NOMBRE",      "ID",       "TC",
                              "IDCOMPROBANTE", "IdComplemento", "ITEM",  "IDARTICULO", "DESCRIPCION",
                              "IDDEPOSITO", "IDUNIDAD",  "CANTIDAD",    "CANTIDADENTREGADA", "PENDIENTE"};

class PendientesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new testsupport::ScratchDir;
        dbschema::DemoOptions o;
        o.dataFolder = dir_->path();
        o.size = QStringLiteral("small");
        o.until = QDate(2025, 6, 30);
        demo_ = dbschema::generateDemo(o).mainPath;
        // One more pending item of the article with the most, of a quantity
        // with decimals (2,217 of which 1 delivered).
        testsupport::ejecutaSqlite(
            demo_, {QStringLiteral(
                       "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, DESCRIPCION, "
                       "IDUNIDAD, CANTIDAD, CANTIDADENTREGADA) SELECT TC, IDCOMPROBANTE, IdComplemento, 99, IDARTICULO, "
                       "DESCRIPCION, IDUNIDAD, 2.217, 1 FROM VT_V_MV_Insumos_RepartoPendiente WHERE IDARTICULO = (SELECT "
                       "IDARTICULO FROM VT_V_MV_Insumos_RepartoPendiente WHERE TC = 'FC' GROUP BY IDARTICULO ORDER BY "
                       "COUNT(*) DESC, IDARTICULO LIMIT 1) ORDER BY ID LIMIT 1")});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_->path());
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        // The article with the most pending items, and one of its vouchers.
        const QStringList filas = testsupport::filasDe(
            demo_, QStringLiteral("SELECT IDARTICULO, COUNT(*) FROM VT_V_MV_Insumos_RepartoPendiente WHERE TC = 'FC' "
                                  "GROUP BY IDARTICULO ORDER BY COUNT(*) DESC, IDARTICULO"));
        ASSERT_FALSE(filas.isEmpty());
        articulo_ = filas.first().section(QLatin1Char('|'), 0, 0);
        ASSERT_GT(filas.first().section(QLatin1Char('|'), 1, 1).toInt(), 1);
        const QStringList vouchers = testsupport::filasDe(
            demo_, QStringLiteral("SELECT IDCOMPROBANTE, ID FROM VT_V_MV_Insumos_RepartoPendiente WHERE IDARTICULO = '")
                       + articulo_ + QStringLiteral("' ORDER BY ID"));
        ASSERT_FALSE(vouchers.isEmpty());
        comprobante_ = vouchers.last().section(QLatin1Char('|'), 0, 0);
        idItem_ = vouchers.last().section(QLatin1Char('|'), 1, 1);
    }
    void TearDown() override
    {
        ReiniciaInstanciasDB();
        datadir_.reset();
    }

    void entra(const QString& usuario, bool administrador)
    {
        testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName),
                             usuario);
        gDB().gEsAdmin = administrador;
    }
    // The dialog as the stock card's distribution row opens it.
    std::unique_ptr<frmDetalleReservas> abre()
    {
        auto d = std::make_unique<frmDetalleReservas>();
        d->DepEspecial = false;
        d->IdArticulo = articulo_;
        d->IdDeposito = QString();
        d->setWindowTitle(QStringLiteral("DETALLE DE PENDIENTES DE ENTREGA/REPARTO"));
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
    // Clicks into the search box, types the text and presses Enter.
    static void busca(ZkDbGrid* g, const QString& texto)
    {
        QTest::mouseClick(g->txtBuscar, Qt::LeftButton);
        QTest::keyClicks(g->txtBuscar, texto);
        QTest::keyClick(g->txtBuscar, Qt::Key_Return);
    }
    static QStringList titulos(ZkDbGrid* g)
    {
        QStringList t;
        for (int c = 1; c < g->MsFlexGrid->Cols(); ++c)
            t << g->MsFlexGrid->TextMatrix(0, c);
        return t;
    }
    static QString celda(ZkDbGrid* g, int fila, const QString& titulo)
    {
        const int c = int(titulos(g).indexOf(titulo)) + 1;
        return c > 0 ? g->MsFlexGrid->TextMatrix(fila, c) : QStringLiteral("<no column>");
    }
    static QStringList log() { return gDB().gCnn.statementLog(); }
    // The search over every column but the date for a text that is no date.
    static QString todas(const QString& texto)
    {
        QStringList partes;
        for (const QString& t : kTitulos.mid(1))
            partes << QStringLiteral(" CONVERT(NVARCHAR,[") + t + QStringLiteral("]) LIKE '%") + texto
                    + QStringLiteral("%'");
        return QStringLiteral(" (") + partes.join(QStringLiteral(" or ")) + QStringLiteral(") ");
    }
    QString derivada(const QString& condicion) const
    {
        QString cuerpo = frmDetalleReservas::SentenciaPendientes(articulo_);
        cuerpo.truncate(cuerpo.indexOf(QStringLiteral("ORDER BY FECHA")));
        return QStringLiteral("SELECT * FROM (") + cuerpo.trimmed() + QStringLiteral(") AS Filtro WHERE ") + condicion;
    }

    static inline testsupport::ScratchDir* dir_ = nullptr;
    static inline QString demo_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    QString articulo_;
    QString comprobante_;
    QString idItem_;
};

} // namespace

// Typing a voucher number in the filter bar and pressing Enter searches every
// column of the joined result: the conditions name the result's columns over
// the statement taken as a derived table (ID is in both joined views), the
// count and the page each run once, and the grid shows that voucher's items.
TEST_F(PendientesTest, FilterBarSearchesTheJoinedResultWithTheKeyboard)
{
    entra(QStringLiteral("ANA"), true);
    auto d = abre();
    ZkDbGrid* g = d->ZkDbGrid1;
    ASSERT_EQ(titulos(g), kTitulos);
    const int todasLasFilas = g->MsFlexGrid->Rows() - 1;
    ASSERT_GT(todasLasFilas, 1);
    gDB().gCnn.clearStatementLog();

    busca(g, comprobante_);
    const QString conteo = derivada(todas(comprobante_));
    EXPECT_EQ(log(), QStringList({conteo, conteo + QStringLiteral(" ORDER BY FECHA")}));
    const int filas = g->MsFlexGrid->Rows() - 1;
    EXPECT_GE(filas, 1);
    EXPECT_LT(filas, todasLasFilas);
    for (int r = 1; r <= filas; ++r)
        EXPECT_EQ(celda(g, r, "IDCOMPROBANTE"), comprobante_);
    // The focus is back in the emptied search box, ready for the next text.
    EXPECT_TRUE(g->txtBuscar->hasFocus());
    EXPECT_TRUE(g->txtBuscar->text().isEmpty());
    EXPECT_EQ(g->motor().mSqlActual, conteo);

    // One column chosen: the item's ID, which both joined views have.
    QTest::mouseClick(g->Toolbar1->widgetForAction(g->Toolbar1->actions().at(1)), Qt::LeftButton);   // Actualizar
    EXPECT_EQ(g->MsFlexGrid->Rows() - 1, todasLasFilas);
    g->CboFiltroCampo->setCurrentIndex(g->CboFiltroCampo->findText(QStringLiteral("ID")));
    gDB().gCnn.clearStatementLog();
    busca(g, idItem_);
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().first(), derivada(QStringLiteral(" CONVERT(NVARCHAR,[ID]) LIKE '%") + idItem_ + QStringLiteral("%'")));
    bool hallado = false;
    for (int r = 1; r < g->MsFlexGrid->Rows(); ++r)
        hallado = hallado || celda(g, r, "ID") == idItem_;
    EXPECT_TRUE(hallado);
}

// The quantities of the pending items stand right-aligned, each column with
// one number of decimals for all its values.
TEST_F(PendientesTest, QuantitiesAreRightAlignedWithOneScalePerColumn)
{
    entra(QStringLiteral("ANA"), true);
    auto d = abre();
    FlexGrid* f = d->ZkDbGrid1->MsFlexGrid;
    for (const QString& titulo : {QStringLiteral("CANTIDAD"), QStringLiteral("CANTIDADENTREGADA"),
                                  QStringLiteral("PENDIENTE"), QStringLiteral("ID")}) {
        const int c = int(kTitulos.indexOf(titulo)) + 1;
        QSet<int> decimales;
        for (int r = 1; r < f->Rows(); ++r) {
            const QString t = f->TextMatrix(r, c);
            EXPECT_EQ(f->modelo()->celda(r, c).alineacion, 7) << titulo.toStdString() << " " << t.toStdString();
            decimales << (t.contains(QLatin1Char(',')) ? int(t.size() - t.indexOf(QLatin1Char(',')) - 1) : 0);
        }
        EXPECT_EQ(decimales.size(), 1) << titulo.toStdString();
    }
    // The item with decimals: 2,2170 asked, 1,0000 delivered, 1,217 pending.
    bool visto = false;
    for (int r = 1; r < f->Rows(); ++r)
        visto = visto || f->TextMatrix(r, int(kTitulos.indexOf(QStringLiteral("PENDIENTE"))) + 1) == QStringLiteral("1,217");
    EXPECT_TRUE(visto);
    EXPECT_EQ(f->modelo()->celda(1, int(kTitulos.indexOf(QStringLiteral("NOMBRE"))) + 1).alineacion, -1);
}

// "Todos" right after a search that found nothing: the empty grid keeps the
// statement's columns and no column without a title, so the next search names
// only real columns; nothing fails and no message is shown.
TEST_F(PendientesTest, AllColumnsSearchAfterAnEmptyResult)
{
    entra(QStringLiteral("ANA"), true);
    auto d = abre();
    ZkDbGrid* g = d->ZkDbGrid1;
    busca(g, QStringLiteral("ZZZNADIE"));
    EXPECT_EQ(g->MsFlexGrid->Rows(), 2);
    EXPECT_EQ(titulos(g), kTitulos);
    EXPECT_EQ(g->LblTotalReg->text(), QStringLiteral("Total Reg: 0"));
    // Every title shown whole.
    for (int c = 1; c < g->MsFlexGrid->Cols(); ++c)
        EXPECT_GE(g->MsFlexGrid->columnWidth(c),
                  g->MsFlexGrid->fontMetrics().horizontalAdvance(g->MsFlexGrid->TextMatrix(0, c)))
            << g->MsFlexGrid->TextMatrix(0, c).toStdString();

    gDB().gCnn.clearStatementLog();
    ASSERT_EQ(g->CboFiltroCampo->currentText(), QStringLiteral("Todos"));
    busca(g, QStringLiteral("A1"));
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().first(), derivada(todas(QStringLiteral("A1"))));
    for (const QString& s : log())
        EXPECT_FALSE(s.contains(QStringLiteral("[]"))) << s.toStdString();
    EXPECT_EQ(titulos(g), kTitulos);

    // A date takes part on the date column with an equality.
    g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    gDB().gCnn.clearStatementLog();
    busca(g, QStringLiteral("01/02/2024"));
    ASSERT_FALSE(log().isEmpty());
    EXPECT_TRUE(log().first().contains(QStringLiteral("WHERE  ( [FECHA] = '01/02/2024' or  CONVERT(NVARCHAR,[CUENTA])")))
        << log().first().toStdString();
}

// The same as the demo's user JUAN, who reads through the synonyms.
TEST_F(PendientesTest, TheSameSearchForAUserWhoIsNoAdministrator)
{
    entra(QStringLiteral("JUAN"), false);
    auto d = abre();
    ZkDbGrid* g = d->ZkDbGrid1;
    ASSERT_EQ(titulos(g), kTitulos);
    busca(g, comprobante_);
    ASSERT_GE(g->MsFlexGrid->Rows(), 2);
    for (int r = 1; r < g->MsFlexGrid->Rows(); ++r)
        EXPECT_EQ(celda(g, r, "IDCOMPROBANTE"), comprobante_);
}

// A search whose count the server refuses shows the server's one message (the
// data-access object's) and nothing after it: the search is dropped, the page
// shown stays, the load's progress and cancel button go away.
TEST_F(PendientesTest, ARefusedSearchGivesOneMessage)
{
    entra(QStringLiteral("ANA"), true);
    auto d = abre();
    ZkDbGrid* g = d->ZkDbGrid1;
    const int filas = g->MsFlexGrid->Rows();
    const vb::ErrInfo falla = testsupport::sentenciaRechazada(QStringLiteral("consulta rechazada"));
    gDB().gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
    {
        prompt::ScriptedPrompt p;
        p.expectMsgBox(QStringLiteral("consulta rechazada"), prompt::vbAbort);
        busca(g, comprobante_);
        EXPECT_TRUE(p.verify());
    }
    EXPECT_EQ(g->MsFlexGrid->Rows(), filas);
    EXPECT_TRUE(g->motor().mFiltro.isEmpty());
    EXPECT_TRUE(g->CmdCancel->isHidden());
    EXPECT_TRUE(g->Pbar->isHidden());
    // The next search runs as usual.
    busca(g, comprobante_);
    EXPECT_LT(g->MsFlexGrid->Rows(), filas);
}
