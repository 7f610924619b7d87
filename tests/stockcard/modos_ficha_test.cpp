// The report modes through the query engine and the stock card window: the
// cancel of the balances load, the end of a run, the drill-down from each
// balance list into the movement card, and the size grids on screen.
#include "ModosFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "grid/FlexGrid.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"

class ModosFichaTest : public ModosTest {
protected:
    void carga()
    {
        const QString f = "2025-01-01 00:00:00";
        ejecutaKelo({
            deposito("1", "CENTRAL"), deposito("2", "SUCURSAL"),
            articulo({"7", "YERBA", "UN", "", "2", "'1'"}), articulo({"8", "AZUCAR", "KG", "", "1", "'1'"}),
            movimiento("7", "2", f, "5"), movimiento("8", "1", f, "3"),
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, DESCRIPCION) VALUES ('TALLE_ART_1', 'DATOS', '38', '"
                + cod("1", 25) + "')",
            articulo({"ABC", "ZAPATILLA", "UN"}),
            articulo({"ABC|M|1|1", "HIJO", "UN", "", "NULL", "NULL", "TalleDefault='1'"}),
            movimiento("ABC|M|1|1", "1", f, "4"),
        });
    }
    static MotorConsulta::Entrada entrada(int modo)
    {
        MotorConsulta::Entrada e;
        e.modo = modo;
        return e;
    }
};

// "Cancelar" during the balances load ends the whole run: no totals row, the
// bar at 100 %, and "Ver Comprobante" keeps its visibility. A flag left set
// from before the load does not stop it.
TEST_F(ModosFichaTest, CancelledBalancesEndTheRun)
{
    carga();
    abre();
    MotorConsulta m;
    bool cancelada = false;
    int verCpte = 0, completo = 0;
    MotorConsulta::Vista v;
    v.muestraVerCpte = [&](bool) { ++verCpte; };
    v.progresoCompleto = [&] { ++completo; };
    v.filaTerminada = [&](long, long) { cancelada = true; };
    m.setVista(v);
    m.setCargaCancelada(&cancelada);
    ASSERT_TRUE(m.Ejecuta(entrada(ModoSaldos)));
    EXPECT_EQ(m.Lista2().CantidadFilas(), 1);
    EXPECT_EQ(verCpte, 0);
    EXPECT_EQ(completo, 1);
    EXPECT_FALSE(cancelada);

    v.filaTerminada = nullptr;
    m.setVista(v);
    cancelada = true;
    ASSERT_TRUE(m.Ejecuta(entrada(ModoSaldos)));
    EXPECT_EQ(m.Lista2().CantidadFilas(), 4);   // three rows and the totals row
    EXPECT_EQ(verCpte, 1);
}

// The drill-down takes the warehouse from the list's warehouse column: the
// balances (mode 6) have one; the crosstab (9, 10) and the valued stock (13)
// do not, so the movement card covers every warehouse.
TEST_F(ModosFichaTest, DrillDownTakesTheWarehouseOfTheList)
{
    carga();
    abre();
    FrmTarsel f;
    f.show();
    struct Caso {
        int modo;
        const char* deposito;   // typed before the run (mode 13 needs one)
        const char* esperado;
    } casos[] = {{ModoSaldos, "", "2"}, {ModoSaldosDeposito, "", ""}, {ModoSaldosDepositoValorizado, "", ""},
                 {ModoStockValorizado, "2", ""}};
    for (const Caso& k : casos) {
        f.txtfields[0]->clear();
        f.txtfields[1]->setText(QString::fromLatin1(k.deposito));
        f.txtfields[2]->setText(k.modo == ModoStockValorizado ? "31/12/2025" : "");
        f.Option1[k.modo]->setChecked(true);
        f.Option1_Click(k.modo);
        f.CmdBuscar_Click();
        EXPECT_EQ(f.SSTab1->currentIndex(), 1) << k.modo;
        ASSERT_GT(f.Motor().Lista2().CantidadFilas(), 0) << k.modo;
        f.ListView2->setCurrentIndex(f.Motor().Lista2().index(0, 0));
        f.ListView2_DblClick();
        EXPECT_TRUE(f.Option1[0]->isChecked()) << k.modo;
        EXPECT_EQ(f.txtfields[0]->text(), "7") << k.modo;
        EXPECT_EQ(f.txtfields[1]->text(), QString::fromLatin1(k.esperado)) << k.modo;
    }
}

// Mode 13 without a warehouse: the message, and the run ends with the mode's
// list empty (the balances listed before are not shown under it), the tab
// and the voucher button as they were.
TEST_F(ModosFichaTest, ValuedStockWithoutWarehouseEndsTheRun)
{
    carga();
    abre();
    FrmTarsel f;
    f.show();
    f.Option1[6]->setChecked(true);
    f.Option1_Click(6);
    f.CmdBuscar_Click();
    const int filas = f.Motor().Lista2().CantidadFilas();
    f.cmdVerCpte->setVisible(true);
    f.Option1[13]->setChecked(true);
    f.Option1_Click(13);
    f.txtfields[1]->clear();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Debe informar el deposito", prompt::vbOK, prompt::vbInformation, QStringLiteral("Atención"));
    f.CmdBuscar_Click();
    ASSERT_GT(filas, 0);
    EXPECT_EQ(f.Motor().Lista2().CantidadFilas(), 0);
    EXPECT_EQ(f.ListView2->model()->rowCount(), 0);
    EXPECT_EQ(f.Motor().Lista2().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Codigo"));
    EXPECT_TRUE(f.cmdVerCpte->isVisible());
    EXPECT_EQ(f.SSTab1->currentIndex(), 1);
}

// The size grids on screen, and the double click that switches between them.
TEST_F(ModosFichaTest, SizeGridsOnScreenAndTheSwitch)
{
    carga();
    abre();
    gGlobal().gCantidadDecimales = "2";
    FrmTarsel f;
    f.show();
    f.txtfields[0]->setText("ABC");
    f.Option1[11]->setChecked(true);
    f.Option1_Click(11);
    f.CmdBuscar_Click();
    EXPECT_EQ(f.SSTab1->currentIndex(), 2);
    ASSERT_EQ(f.MSFlexGrid2->Rows(), 4);
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(1, 1), "ABC");
    // Stock is a quantity: right-aligned with the configured decimals; the
    // size, the codes and the texts stay as they are.
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(1, 4), "38");
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(3, 6), "4,00");
    EXPECT_EQ(f.MSFlexGrid2->modelo()->celda(3, 6).alineacion, 7);
    EXPECT_EQ(f.MSFlexGrid2->modelo()->celda(1, 4).alineacion, -1);
    f.txtfields[0]->setText("abc");
    f.MSFlexGrid2->setRow(1);
    f.MSFlexGrid2_DblClick();
    EXPECT_TRUE(f.Option1[12]->isChecked());
    // The article field shows the code as the user sees it everywhere else:
    // trimmed, not as the table stores it (padded with blanks).
    EXPECT_EQ(f.txtfields[0]->text(), "ABC");
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(0, 4), "38");
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(2, 1), "ABC");
    EXPECT_EQ(f.MSFlexGrid2->TextMatrix(2, 4), "4,00");
    EXPECT_EQ(f.MSFlexGrid2->modelo()->celda(2, 4).alineacion, 7);
    // The parent row of the size grid leads back to the size/colour list;
    // the TOTAL FINAL row (no code) leads nowhere.
    f.MSFlexGrid2->setRow(2);
    f.MSFlexGrid2_DblClick();
    EXPECT_TRUE(f.Option1[11]->isChecked());
    EXPECT_EQ(f.txtfields[0]->text(), "ABC");
    f.MSFlexGrid2->setRow(f.MSFlexGrid2->Rows() - 1);
    f.MSFlexGrid2_DblClick();
    EXPECT_TRUE(f.Option1[11]->isChecked());
}
