// What the result lists show of numbers and amounts: numbers right-aligned
// with their column's decimals while the texts keep the exact values, and no
// cost or valuation for a user who may not see amounts (JUAN), in any mode.
#include "ModosFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "grid/FlexGrid.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/MotorConsulta.h"

namespace {

using Dato = ListaResultado::Dato;

QString titulos(const ListaResultado& l, bool ocultas)
{
    QStringList t;
    for (int c = 0; c < l.CantidadColumnas(); ++c)
        if (l.ColumnaOculta(c) == ocultas)
            t << l.columna(c).titulo;
    return t.join(QLatin1Char('|'));
}

} // namespace

// Quantities take the configured decimals, prices and amounts two with
// their thousands grouped, however the step wrote them; a text that is not a
// plain number is shown as it is. The exact text stays the cell's edit value
// (what the spreadsheet reads).
TEST(ListaResultadoTest, NumbersShowTheirColumnsDecimalsAndKeepTheirValue)
{
    ListaResultado l;
    l.AgregaColumna(QStringLiteral("Codigo"), 5);
    l.AgregaColumna(QStringLiteral("Bl/Pq"), 5, Qt::AlignLeft, Dato::Cantidad);
    l.AgregaColumna(QStringLiteral("Costo"), 5, Qt::AlignLeft, Dato::Importe);
    l.AgregaColumna(QStringLiteral("Cotización"), 5, Qt::AlignLeft, Dato::Numero);
    l.setDecimalesCantidad(2);
    const struct {
        const char* codigo;
        const char* cantidad;
        const char* costo;
        const char* cantidadVista;
        const char* costoVista;
    } casos[] = {
        {"1", "0,166666666666667", "1814,891", "0,17", "1.814,89"},
        {"2", "1", "   1.234,50", "1,00", "1.234,50"},
        {"3", "-2,5", "", "-2,50", ""},
        {"4", "2,2170", "7", "2,22", "7,00"},
        {"5", "CJ | 12", "n/a", "CJ | 12", "n/a"},
        {"6", "1E-05", "-0", "1E-05", "0,00"},
    };
    for (const auto& c : casos) {
        ListaResultado::Fila& f = l.AgregaFila(QStringLiteral("A") + c.codigo, QString::fromLatin1(c.codigo));
        ListaResultado::SubItem(f, 1, QString::fromLatin1(c.cantidad));
        ListaResultado::SubItem(f, 2, QString::fromLatin1(c.costo));
        ListaResultado::SubItem(f, 3, QStringLiteral("1000"));
    }
    l.Vuelca();
    for (int r = 0; r < int(std::size(casos)); ++r) {
        EXPECT_EQ(l.index(r, 1).data().toString(), casos[r].cantidadVista) << r;
        EXPECT_EQ(l.index(r, 2).data().toString(), casos[r].costoVista) << r;
        EXPECT_EQ(l.index(r, 1).data(Qt::EditRole).toString(), casos[r].cantidad) << r;
        EXPECT_EQ(l.index(r, 3).data().toString(), "1.000,00");
    }
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(l.index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter)) << c;
        EXPECT_EQ(l.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    EXPECT_EQ(l.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // Without a decimals setting quantities are shown as written.
    l.setDecimalesCantidad(-1);
    EXPECT_EQ(l.index(0, 1).data().toString(), "0,166666666666667");

    // Hidden amounts: the column is hidden and its cells hold nothing, also
    // the row still being filled and the rows packed before.
    l.setOcultaImportes(true);
    EXPECT_TRUE(l.ColumnaOculta(2));
    EXPECT_FALSE(l.ColumnaOculta(3));
    ListaResultado::Fila& f = l.AgregaFila(QStringLiteral("A7"), QStringLiteral("7"));
    ListaResultado::SubItem(f, 2, QStringLiteral("99,5"));
    EXPECT_EQ(l.Texto(l.CantidadFilas() - 1, 2), "");
    l.AgregaFila(QStringLiteral("A8"), QStringLiteral("8"));
    // A row assembled cell by cell keeps no amount either.
    ListaResultado::FilaArmada armada;
    armada.Empieza();
    armada.Clave(QStringLiteral("A9"));
    armada.Pone(0, u"9");
    armada.Pone(2, u"12,5");
    armada.Pone(3, u"3");
    l.AgregaFila(armada);
    l.Vuelca();
    EXPECT_EQ(l.fila(l.CantidadFilas() - 3).textos.value(2), "");
    EXPECT_EQ(l.Texto(l.CantidadFilas() - 1, 2), "");
    EXPECT_EQ(l.fila(l.CantidadFilas() - 1).textos.value(2), "");
    EXPECT_EQ(l.Texto(l.CantidadFilas() - 1, 3), "3");
    EXPECT_EQ(l.index(0, 2).data().toString(), "");
    EXPECT_EQ(l.index(0, 2).data(Qt::EditRole).toString(), "");
}

class ImportesTest : public ModosTest {
protected:
    void carga()
    {
        gGlobal().gCantidadDecimales = "2";
        const QString f = "2024-05-01 00:00:00";
        ejecutaKelo({
            deposito("1", "CENTRAL"),
            deposito("12", "DEPOSITO 12"),
            articulo({"1", "LECHE", "UN", "", "100.5", "'1'", "perecedero=1, Largo=30"}),
            articulo({"2", "AZUCAR", "KG", "", "0.25", "'1'"}),
            movimiento("1", "1", f, "6", "NROLOTE='" + cod("20991231", 25) + "'"),
            movimiento("1", "12", f, "1"),
            movimiento("2", "1", f, "7"),
            movimiento("2", "12", f, "801"),
            "UPDATE STK_STOCK SET STOCK = 6 WHERE IDARTICULO = '" + cod("1", 25) + "'",
            "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES ('2024-05-31 12:00:00', 1, 1000)",
        });
    }
};

// Every mode that shows costs or valuations: as JUAN those columns are hidden
// and empty and the totals rows (amounts only) are left out; as ANA they are
// there. The card and the vouchers modes keep their "Importe" at 0,00.
TEST_F(ImportesTest, NoAmountReachesAUserWhoMayNotSeeThem)
{
    carga();
    abre();
    const struct {
        int modo;
        const char* ocultas;
        int filasConImportes;   // rows for ANA (the totals row included)
        int filasSinImportes;   // rows for JUAN
    } casos[] = {
        {ModoSaldos, "Costo|Costo Total", 5, 4},
        {ModoPerecederos, "Costo", 2, 2},
        {ModoSaldosDeposito, "Costo", 2, 2},
        {ModoSaldosDepositoValorizado, "$ CENTRAL|$ DEPOSITO 12|Costo", 3, 2},
        {ModoStockValorizado, "UltimoCosto|Valorizado_ARS|Valorizado_DOL", 3, 2},
    };
    for (const auto& caso : casos) {
        for (const char* usuario : {"ANA", "JUAN"}) {
            const bool oculta = QByteArray(usuario) == "JUAN";
            gGlobal().gUsuarioLogeado = QString::fromLatin1(usuario);
            MotorConsulta m;
            MotorConsulta::Entrada e;
            e.modo = caso.modo;
            e.deposito = caso.modo == ModoStockValorizado ? QStringLiteral("12") : QString();
            e.fecha = QStringLiteral("01/06/2024");
            ASSERT_TRUE(m.Ejecuta(e)) << caso.modo;
            const ListaResultado& l = m.Lista2();
            const std::string donde = std::to_string(caso.modo) + " " + usuario;
            EXPECT_EQ(titulos(l, true), oculta ? QString::fromLatin1(caso.ocultas) : QString()) << donde;
            EXPECT_EQ(l.CantidadFilas(), oculta ? caso.filasSinImportes : caso.filasConImportes) << donde;
            for (int c = 0; c < l.CantidadColumnas(); ++c) {
                if (!l.ColumnaOculta(c))
                    continue;
                for (int r = 0; r < l.CantidadFilas(); ++r) {
                    EXPECT_EQ(l.Texto(r, c), "") << donde << " " << r << "," << c;
                    EXPECT_EQ(l.fila(r).textos.value(c), "") << donde << " " << r << "," << c;
                }
            }
        }
    }
    // The card: "Importe" at 0,00 for JUAN, nothing hidden.
    gGlobal().gUsuarioLogeado = QStringLiteral("JUAN");
    MotorConsulta m;
    MotorConsulta::Entrada e;
    e.modo = ModoFichaStock;
    e.articulo = QStringLiteral("1");
    ASSERT_TRUE(m.Ejecuta(e));
    EXPECT_EQ(titulos(m.Lista1(), true), "");
    ASSERT_EQ(m.Lista1().CantidadFilas(), 2);
    EXPECT_EQ(m.Lista1().Texto(0, 7), "0,00");
}

// On the window: JUAN's balances list has no cost column to see, and "Ver
// Comprobante" tells him he may not see the voucher's amounts instead of
// showing it. ANA sees the costs. The warehouse panel's quantities are
// right-aligned with the configured decimals.
TEST_F(ImportesTest, TheWindowHidesAmountsAndRefusesTheVoucher)
{
    carga();
    abre();
    for (const char* usuario : {"ANA", "JUAN"}) {
        const bool oculta = QByteArray(usuario) == "JUAN";
        gGlobal().gUsuarioLogeado = QString::fromLatin1(usuario);
        FrmTarsel f;
        f.show();
        f.Option1[6]->setChecked(true);
        f.Option1_Click(6);
        f.CmdBuscar_Click();
        const ListaResultado& l = f.Motor().Lista2();
        for (int c = 0; c < l.CantidadColumnas(); ++c) {
            const bool importe = l.columna(c).titulo.startsWith(QStringLiteral("Costo"));
            EXPECT_EQ(f.ListView2->isColumnHidden(c), oculta && importe) << usuario << " " << c;
        }

        f.Option1[0]->setChecked(true);
        f.Option1_Click(0);
        f.txtfields[0]->setText("1");
        f.txtfields[2]->setText("");
        f.CmdBuscar_Click();
        ASSERT_GE(f.MSFlexGrid3->Rows(), 2);
        FlexGridModel* panel = f.MSFlexGrid3->modelo();
        EXPECT_EQ(panel->celda(0, 3).texto, "6,00");
        EXPECT_EQ(panel->celda(0, 3).alineacion, 7);
        EXPECT_EQ(panel->celda(0, 1).alineacion, -1);
        f.ListView1->setCurrentIndex(f.ListView1->model()->index(0, 0));
        if (oculta) {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(QStringLiteral("Su usuario no tiene permiso para ver importes: el comprobante no se muestra."),
                            prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly, QStringLiteral("Atención"));
            f.cmdVerCpte->click();
        }
    }
}
