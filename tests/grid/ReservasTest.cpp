// The reservations dialog on the company and group databases, and the
// stock card's "Ver Detalle" decision on its warehouse panel.
#include "GridFixture.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "grid/ZkDbGrid.h"
#include "grid/frmDetalleReservas.h"
#include "platform/prompt/ScriptedPrompt.h"

namespace {

// Padded to 25 characters like the codes the fixture inserts; a bare "1" would not equal them in
// SQL.
const QString kArticulo = QStringLiteral("%1").arg(QStringLiteral("1"), 25);

class ReservasTest : public GridTest {
protected:
    // The base SetUp must come first, as it redirects the data folder. Both databases exist before
    // the connection opens, and every test starts signed in to DEMO.
    void SetUp() override
    {
        GridTest::SetUp();
        creaGrupo(25);
        creaDemo();
        abre(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    }
    void TearDown() override
    {
        // The hook is set through a free function and not kept in the fixture, so it must be
        // removed here or it would still be in place for the next test.
        setMuestraDialogoReservas(nullptr);
        GridTest::TearDown();
    }
    // The shared connection answers from the signed-in user's database.
    void enDemo()
    {
        // Checks the connection's name and state and also reads through it. creaDemo inserts
        // warehouse 1 as 'Central' while creaGrupo inserts only warehouse 9, so a connection still
        // reading the group's file would fail the last check.
        EXPECT_EQ(gDB().gDBName, QStringLiteral("DEMO"));
        EXPECT_TRUE(gDB().gOpenFlag);
        EXPECT_EQ(gDB().DatosTabla("V_TA_DEPOSITO", "   1", "Descripcion", "IdDeposito", 8).toString(),
                  QStringLiteral("Central"));
    }
};

// What a dialog showed, copied as plain values so that it can be checked after the dialog is gone.
struct Visto {
    QString titulo, articulo, deposito, etiqueta;
    bool especial = false;
    // Grid rows less the title row. An empty result also leaves one blank row, so it counts as 1
    // here too.
    int filas = 0;
    long paginas = 0;
    QString sql;
};
// The hook returns nothing, so its findings are left here; each call overwrites all of them.
Visto gVisto;

// Stands in for the user when VerDetalle opens the dialog: shows it, records it and closes it at
// once, so the test never waits for input.
void muestraYCierra(frmDetalleReservas& d)
{
    d.show();
    // The values follow the order in which Visto declares its fields; moving a field means moving
    // its value here.
    gVisto = {d.windowTitle(), d.IdArticulo, d.IdDeposito, d.lblTitulo->text(), d.DepEspecial,
              d.ZkDbGrid1->MsFlexGrid->Rows() - 1, d.ZkDbGrid1->UltimaPagina(), d.ZkDbGrid1->sql()};
    d.close();
}

} // namespace

// While the dialog shows a special warehouse, the shared connection is on GRUPO; however the
// dialog ends, it must be back on DEMO. Each way of closing gets a new dialog, and so also proves
// that the one before left a usable connection.
TEST_F(ReservasTest, SpecialWarehouseReadsTheGroupDatabaseAndEveryWayOfClosingRestores)
{
    enum Cierre { Cerrar, Esc, CajaCerrar, Destruir };
    for (Cierre cierre : {Cerrar, Esc, CajaCerrar, Destruir}) {
        SCOPED_TRACE(int(cierre));
        auto d = std::make_unique<frmDetalleReservas>();
        // The properties are set before show, because the caption, labels and rows checked below
        // are expected as soon as it returns.
        d->DepEspecial = true;
        d->IdArticulo = kArticulo;
        d->IdDeposito = QStringLiteral("   9");
        d->show();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalle de Reservas"));
        EXPECT_EQ(gDB().gDBName, QStringLiteral("GRUPO"));
        EXPECT_EQ(d->lblTitulo->text(),
                  QStringLiteral("Artículo: 1 - Tornillo\r\nDepósito: 9 - Depósito del grupo"));
        // 25 reservations at 10 a page make pages of 10, 10 and 5. The grid holds the first page
        // and the title row, hence 11 rows.
        EXPECT_EQ(d->ZkDbGrid1->PageSize(), 10);
        EXPECT_EQ(d->ZkDbGrid1->UltimaPagina(), 3);
        EXPECT_EQ(d->ZkDbGrid1->MsFlexGrid->Rows(), 11);
        EXPECT_FALSE(d->ZkDbGrid1->findChild<QPushButton*>("cmdColumnas")->isVisibleTo(d->ZkDbGrid1));
        switch (cierre) {
        case Cerrar:
            QTest::mouseClick(d->cmdCancelar, Qt::LeftButton);
            break;
        case Esc:
            QTest::keyClick(d.get(), Qt::Key_Escape);
            break;
        case CajaCerrar:
            d->close();
            break;
        // No close call here: destroying the dialog has to restore the connection by itself.
        case Destruir:
            d.reset();
            break;
        }
        // After Destruir the pointer is null, so there is no window left to ask.
        if (d)
            EXPECT_FALSE(d->isVisible());
        enDemo();
    }
}

// Without DepEspecial the dialog stays on the company database. The warehouse code then picks the
// statement: a code lists its reservations, an empty one the article's pending deliveries.
TEST_F(ReservasTest, PlainWarehouseAndPendingDeliveriesReadTheCompanyDatabase)
{
    // Reservations of a warehouse of the company: none here, the grid shows the titles.
    {
        frmDetalleReservas d;
        d.IdArticulo = kArticulo;
        d.IdDeposito = QStringLiteral("   1");
        d.show();
        // The two trailing blanks are part of the text compared.
        EXPECT_EQ(d.ZkDbGrid1->sql(), frmDetalleReservas::SentenciaReservas(kArticulo, "   1") + QStringLiteral("  "));
        EXPECT_EQ(d.lblTitulo->text(), QStringLiteral("Artículo: 1 - Tornillo local\r\nDepósito: 1 - Central"));
        // One title row and one blank row, as creaDemo inserts no reservations.
        EXPECT_EQ(d.ZkDbGrid1->MsFlexGrid->Rows(), 2);
        d.close();
    }
    // Pending deliveries: the joined statement in one piece, by FECHA, no ordering controls.
    frmDetalleReservas d;
    // IdDeposito stays empty, which asks for the pending deliveries and leaves the warehouse part
    // of the label blank.
    d.IdArticulo = kArticulo;
    d.show();
    EXPECT_EQ(d.ZkDbGrid1->PrimaryKey(), QStringLiteral("IDARTICULO"));
    EXPECT_TRUE(d.ZkDbGrid1->OcultarOrdenar());
    // The grid comes with the dialog's saved settings: its search and
    // ordering menus mark their modes.
    EXPECT_EQ(d.ZkDbGrid1->MenuBuscar->actions()[0]->text(), QStringLiteral("Buscar en Página Actual"));
    EXPECT_EQ(d.ZkDbGrid1->MenuBuscar->actions()[1]->text(), QStringLiteral("» Buscar en todas las Páginas"));
    EXPECT_EQ(d.ZkDbGrid1->MenuOrden->actions()[0]->text(), QStringLiteral("» Ordemaniento Individual"));
    EXPECT_EQ(d.ZkDbGrid1->MenuOrden->actions()[1]->text(), QStringLiteral("Ordenamiento Múltiple"));
    EXPECT_EQ(d.ZkDbGrid1->PageSize(), 10);
    EXPECT_FALSE(d.ZkDbGrid1->AnchoColFijo());
    EXPECT_EQ(d.lblTitulo->text(), QStringLiteral("Artículo: 1 - Tornillo local\r\nDepósito:  - "));
    EXPECT_EQ(d.ZkDbGrid1->MsFlexGrid->Rows(), 2);
    // Result columns start at grid column 1, so NOMBRE, third after FECHA and CUENTA, is column 3.
    EXPECT_EQ(d.ZkDbGrid1->MsFlexGrid->TextMatrix(0, 3), QStringLiteral("NOMBRE"));
    EXPECT_EQ(d.ZkDbGrid1->MsFlexGrid->TextMatrix(1, 3), QStringLiteral("Cliente reparto"));
    EXPECT_TRUE(log().contains(frmDetalleReservas::SentenciaPendientes(kArticulo) + QStringLiteral("  ")));
    d.close();
    enDemo();
}

TEST_F(ReservasTest, CodesReachTheStatementQuoted)
{
    // A quote inside a code is doubled, so A'B becomes 'A''B' and doesn't end the literal early.
    // The warehouse keeps its leading blanks.
    EXPECT_EQ(frmDetalleReservas::SentenciaReservas(QStringLiteral("A'B"), QStringLiteral("   9")),
              QStringLiteral("SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='A''B' AND IDDEPOSITO='   9' ORDER BY ID"));
    EXPECT_TRUE(frmDetalleReservas::SentenciaPendientes(QStringLiteral("A'B")).contains("WHERE IDARTICULO = 'A''B' and ("));
}

// Drives VerDetalle from a hand-made panel with one row for each outcome: a message, the pending
// deliveries, and the group's reservations.
TEST_F(ReservasTest, VerDetalleOnTheWarehousePanel)
{
    setMuestraDialogoReservas(&muestraYCierra);
    FlexGrid panel;
    // With no fixed rows or columns, row 0 is already data.
    panel.setFixedRows(0);
    panel.setFixedCols(0);
    panel.setCols(8);
    panel.setRows(3);
    const QStringList filas[] = {{"DEPOSITO", "1", "SALDO", "10,00", "UN", "", "", ""},
                                 {"DEPOSITO", "   9", "SALDO", "12,5", "UN", "PENDIENTE", "25", ""},
                                 {"REPARTO", "", "", "", "UN", "PENDIENTE", "5,00", ""}};
    const QColor colores[] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) {
            panel.setTextMatrix(r, c, filas[r][c]);
            // setCellBackColor takes no coordinates and paints the current cell, so row and column
            // are set first. Only row 1 ends up green.
            panel.setRow(r);
            panel.setCol(c);
            panel.setCellBackColor(colores[r]);
        }

    // A plain warehouse row has no reservations.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("El artículo seleccionado en el depósito indicado no contiene reservas."),
                        prompt::vbOK, prompt::vbInformation, QStringLiteral("Aviso al Usuario"));
        panel.setRow(0);
        panel.setCol(2);
        VerDetalle(&panel, QStringLiteral("1"));
        EXPECT_TRUE(sp.verify());
    }
    // The distribution row: pending deliveries, with their caption.
    panel.setRow(2);
    panel.setCol(0);
    VerDetalle(&panel, QStringLiteral("1"));
    EXPECT_EQ(gVisto.titulo, QStringLiteral("DETALLE DE PENDIENTES DE ENTREGA/REPARTO"));
    // VerDetalle was given a bare "1", and the dialog received the code padded to 25 characters.
    EXPECT_EQ(gVisto.articulo, kArticulo);
    EXPECT_TRUE(gVisto.deposito.isEmpty());
    EXPECT_EQ(gVisto.filas, 1);

    // The special (green) row: reservations read on the group server.
    panel.setRow(1);
    panel.setCol(3);
    VerDetalle(&panel, QStringLiteral("1"));
    EXPECT_TRUE(gVisto.especial);
    EXPECT_EQ(gVisto.titulo, QStringLiteral("Detalle de Reservas"));
    EXPECT_EQ(gVisto.deposito, QStringLiteral("   9"));
    // Three pages again from the group's 25 reservations, so the count covers the whole result and
    // not just the page shown.
    EXPECT_EQ(gVisto.paginas, 3);
    enDemo();
}
