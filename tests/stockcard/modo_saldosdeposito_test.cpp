// Modes 9 and 10: balances per warehouse as a crosstab, plain and valued.
#include "ModosFixture.h"

#include "startup/config/Config.h"

namespace {

const QString kFijo = "((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null)) ";

QString crosstab(const QString& vista, const QString& condicion)
{
    return "exec pr_crosstab  '" + vista
           + "', 'DEPOSITO', 'IDARTICULO,DESCRIPCION,IdUnidad,DescRubro,COSTO','STOCK', 'SUM',' " + condicion
           + "  ', ' ORDER BY IDARTICULO'";
}

} // namespace

class SaldosDepositoTest : public ModosTest {
protected:
    void carga()
    {
        gGlobal().gCantidadDecimales = "2";
        const QString f = "2025-01-01 00:00:00";
        ejecutaKelo({
            deposito("1", "CENTRAL"), deposito("2", "SUCURSAL"), deposito("3", "VACIO"),
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'ALMACEN')",
            articulo({"7", "YERBA", "UN", "1", "2.5", "'2'"}),
            articulo({"8", "AZUCAR", "KG"}),
            articulo({"9", "SUSPENDIDO", "UN", "", "1", "NULL", "Suspendido=1"}),
            articulo({"10", "CARO", "UN", "", "1000.5"}),
            articulo({"11", "MAS CARO", "UN", "", "2500.25"}),
            movimiento("7", "1", f, "5"), movimiento("7", "2", f, "-2"),
            movimiento("8", "1", f, "3"), movimiento("8", "1", f, "-3"),   // 0 in the central
            movimiento("8", "4", f, "6"),                                   // a warehouse not in the table
            movimiento("9", "1", f, "1"),
            movimiento("10", "1", f, "1"), movimiento("11", "1", f, "1"),
        });
    }
};

// One column per warehouse of the table, in code order and right-aligned;
// each value under its own warehouse, 0 shown as nothing, negatives with
// their sign; warehouses without a column in the result stay empty and
// values of warehouses not in the table appear nowhere.
TEST_F(SaldosDepositoTest, StockOfEachArticleWarehouseByWarehouse)
{
    carga();
    abre();
    Corrida c;
    prepara(c, ModoSaldosDeposito);
    corre(c);
    EXPECT_EQ(log().at(0), "Select * from v_ta_deposito order by iddeposito");
    EXPECT_EQ(log().at(1), crosstab("STK_MA_ARTICULOS", kFijo));
    EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:60", "UD:6", "   1 CENTRAL:12",
                                               "   2 SUCURSAL:12", "   3 VACIO:12", "Rubro:15", "Costo:12"}));
    QList<Qt::Alignment> alineaciones;
    for (int i = 0; i < c.lista2.CantidadColumnas(); ++i)
        alineaciones << c.lista2.columna(i).alineacion;
    EXPECT_EQ(alineaciones, QList<Qt::Alignment>({Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight,
                                                  Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight}));
    EXPECT_EQ(filas(c.lista2), QStringList({
                                   cod("7", 25) + "|YERBA|UN|5|-2||ALMACEN|2,5",
                                   cod("8", 25) + "|AZUCAR|KG|||||",
                                   cod("10", 25) + "|CARO|UN|1||||1000,5",
                                   cod("11", 25) + "|MAS CARO|UN|1||||2500,25",
                               }));
    EXPECT_EQ(c.lista2.fila(3).clave, "A4");
    EXPECT_EQ(c.porcentajes, QList<double>({25, 50, 75, 100}));
}

// An article and a warehouse typed reach the procedure with their quotes
// doubled; every warehouse column stays. With sizes the grouped view is read.
TEST_F(SaldosDepositoTest, FiltersAndTheSizeView)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "7";
    c.e.deposito = "1";
    prepara(c, ModoSaldosDeposito);
    corre(c);
    EXPECT_EQ(log().at(1), crosstab("STK_MA_ARTICULOS", "   idArticulo = ''" + cod("7", 25) + "'' and " + kFijo
                                                            + " and Deposito = ''   1''"));
    EXPECT_EQ(filas(c.lista2), QStringList({cod("7", 25) + "|YERBA|UN|5|||ALMACEN|2,5"}));

    gDB().gCnn.clearStatementLog();
    Corrida t;
    t.e.hayTalles = true;
    prepara(t, ModoSaldosDeposito);
    corre(t);
    EXPECT_EQ(log().at(1), crosstab("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor", kFijo));
    EXPECT_EQ(t.lista2.CantidadFilas(), 4);
}

// Mode 10: beside each warehouse its value at the article's cost (no rate),
// and a totals row that adds the texts shown; negative totals stay empty.
TEST_F(SaldosDepositoTest, ValuedColumnsAndTotals)
{
    carga();
    abre();
    Corrida c;
    prepara(c, ModoSaldosDepositoValorizado);
    corre(c);
    EXPECT_EQ(columnas(c.lista2),
              QStringList({"Codigo:15", "Descripcion:60", "UD:6", "   1 CENTRAL:12", "$ CENTRAL:12", "   2 SUCURSAL:12",
                           "$ SUCURSAL:12", "   3 VACIO:12", "$ VACIO:12", "Rubro:15", "Costo:12"}));
    EXPECT_EQ(c.lista2.columna(4).alineacion, Qt::AlignRight);
    EXPECT_EQ(filas(c.lista2), QStringList({
                                   cod("7", 25) + "|YERBA|UN|5|12,50|-2|-5,00|||ALMACEN|2,5",
                                   cod("8", 25) + "|AZUCAR|KG||||||||",
                                   cod("10", 25) + "|CARO|UN|1|1000,50||||||1000,5",
                                   cod("11", 25) + "|MAS CARO|UN|1|2500,25||||||2500,25",
                                   "|** TOTALES **|||3513,25||||||",
                               }));
    EXPECT_EQ(c.lista2.fila(4).clave, "ATOTALES");
    EXPECT_TRUE(c.lista2.EsNegrita(4, 4));

    // Nothing to list: the totals row alone, not bold.
    Corrida v;
    v.e.articulo = "404";
    prepara(v, ModoSaldosDepositoValorizado);
    corre(v);
    EXPECT_EQ(filas(v.lista2), QStringList({"|** TOTALES **|||||||||"}));
    EXPECT_FALSE(v.lista2.EsNegrita(0, 1));
}

// No warehouse in the table: the five fixed columns, values nowhere.
TEST_F(SaldosDepositoTest, NoWarehouses)
{
    carga();
    ejecutaKelo({"DELETE FROM V_TA_DEPOSITO"});
    abre();
    Corrida c;
    prepara(c, ModoSaldosDeposito);
    corre(c);
    EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:60", "UD:6", "Rubro:15", "Costo:12"}));
    EXPECT_EQ(filas(c.lista2).first(), cod("7", 25) + "|YERBA|UN|ALMACEN|2,5");
}
