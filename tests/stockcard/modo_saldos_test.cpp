// Mode 6: balances of all articles, packages, committed quantities, cost and
// totals; the cancel button.
#include <QRegularExpression>
#include <QSet>
#include "ModosFixture.h"

#include "platform/ado/FaultPlan.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/Config.h"

namespace {

QString der(const QString& t, int n)
{
    return t.rightJustified(n, QLatin1Char(' '));
}

QString equiv(const char* articulo, const char* coeficiente)
{
    return QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES ('%1', "
                          "'BL', (SELECT IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'), %2)")
        .arg(cod(QString::fromLatin1(articulo), 25), QString::fromLatin1(coeficiente));
}

QString pedido(const char* tc, const char* numero, const char* deposito, const char* articulo, const char* cantidad)
{
    return QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, IdDeposito) VALUES ('%1', '%2', "
                          "'2025-01-01 00:00:00', '%3'); INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, "
                          "CANTIDAD) VALUES ('%1', '%2', '%4', %5)")
        .arg(QString::fromLatin1(tc), QString::fromLatin1(numero), cod(QString::fromLatin1(deposito), 4),
             cod(QString::fromLatin1(articulo), 25), QString::fromLatin1(cantidad));
}

const char* kWhere = "((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null)) ";

} // namespace

class SaldosTest : public ModosTest {
protected:
    void carga()
    {
        gGlobal().gUnidadMedidaBL = "BL";
        gGlobal().gUnidadMedidaKG = "KG";
        const QString antes = "2025-01-01 00:00:00";
        ejecutaKelo({
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'ALMACEN')",
            "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2, moneda3) VALUES ('2020-01-01 00:00:00', 1, 350, "
            "1000)",
            articulo({"1", "CAJAS", "UN", "1", "2", "'1'"}),
            articulo({"2", "MUCHAS CAJAS", "UN", "", "0", "NULL"}),
            articulo({"3", "QUESO", "kg", "", "0", "'0'"}),
            articulo({"4", "MEDIAS CAJAS", "UN"}),
            articulo({"5", "IMPORTADO", "UN", "", "10", "'2'"}),
            articulo({"6", "NEGATIVO", "UN", "", "4", "'1'"}),
            articulo({"7", "MONEDA SIN TASA", "UN", "", "10", "'7'"}),
            articulo({"8", "SUSPENDIDO", "UN", "", "1", "'1'", "Suspendido=1"}),
            articulo({"9", "SIN STOCK CONTROLADO", "UN", "", "1", "'1'", "no_controla_stock=1"}),
            equiv("1", "12"), equiv("2", "12"), equiv("3", "12"), equiv("4", "2"),
            movimiento("1", "1", antes, "120", "CANT_BL=4"),
            movimiento("1", "2", antes, "10"),
            movimiento("2", "1", antes, "120", "CANT_BL=12"),
            movimiento("3", "1", antes, "120", "CANT_BL=4"),
            movimiento("4", "1", antes, "7"),
            movimiento("5", "1", antes, "2"),
            movimiento("6", "1", antes, "-5"),
            movimiento("7", "1", antes, "1"),
            movimiento("8", "1", antes, "1"),
            movimiento("9", "1", antes, "1"),
            movimiento("1", "1", antes, "1000", "CANT_BL=1000, ANULADO=1"),   // cancelled: no packages
            pedido("NP", "0001000000001", "1", "1", "5"),
            pedido("OT", "0001000000002", "2", "1", "9"),
            pedido("PR", "0001000000003", "1", "1", "100"),   // quotes commit nothing
        });
    }
    QString sentencia(const QString& filtros, const QString& deposito = QString()) const
    {
        return "select * from (SELECT  a.*, b.COEFICIENTE , b.IDUNIDAD_EQUIV    FROM STK_MA_ARTICULOS a left outer join  "
               "S_TA_EQUIV  b on a.IDARTICULO = b.IDARTICULO and a.IDUNIDAD = b.IDUNIDAD_EQUIV    and B.idunidad = "
               "'BL') as x  WHERE "
               + filtros + QString::fromLatin1(kWhere) + deposito + " ORDER BY IDARTICULO";
    }
    QStringList delTipo(const QString& prefijo) const
    {
        QStringList r;
        for (const QString& s : log())
            if (s.startsWith(prefijo))
                r << s;
        return r;
    }
};

// Every article that is not suspended and controls stock, warehouse by
// warehouse: packages raised to what the stock needs at the coefficient
// (not for kilograms), cost in pesos at the currency's rate, committed
// quantities of the row's own warehouse, red negatives and a bold totals row.
TEST_F(SaldosTest, EveryArticleWithPackagesCostCommittedAndTotal)
{
    carga();
    abre();
    Corrida c;
    prepara(c, ModoSaldos);
    corre(c);
    EXPECT_EQ(delTipo("select * from (").value(0), sentencia(QString()));
    EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:60", "UD:6", "Cantidad:12", "Bl/Pq:12",
                                               "Dep.:6", "Rubro:15", "Costo:12", "Comprometido:12", "Bl/Pq Compr.:12",
                                               "Costo Total:16"}));
    const QString z12 = der("0,00", 12), z15 = der("0,00", 15);
    EXPECT_EQ(filas(c.lista2),
              QStringList({
                  cod("1", 25) + "|CAJAS|UN|120|10|1|ALMACEN|" + der("2,00", 12) + "|5|0|" + der("240,00", 15),
                  cod("1", 25) + "|CAJAS|UN|10|0,833333333333333|2|ALMACEN|" + der("2,00", 12) + "|9|0|"
                      + der("20,00", 15),
                  cod("2", 25) + "|MUCHAS CAJAS|UN|120|12|1||" + z12 + "|0|0|" + z15,
                  cod("3", 25) + "|QUESO|kg|120|4|1||" + z12 + "|0|0|" + z15,
                  cod("4", 25) + "|MEDIAS CAJAS|UN|7|3,5|1||" + z12 + "|0|0|" + z15,
                  cod("5", 25) + "|IMPORTADO|UN|2|0|1||" + der("3.500,00", 12) + "|0|0|" + der("7.000,00", 15),
                  cod("6", 25) + "|NEGATIVO|UN|-5|0|1||" + der("4,00", 12) + "|0|0|" + z15,
                  cod("7", 25) + "|MONEDA SIN TASA|UN|1|0|1||" + z12 + "|0|0|" + z15,
                  "|*** TOTAL ***|||||||||" + der("7.260,00", 15),
              }));
    EXPECT_EQ(c.lista2.fila(0).clave, "A1");
    EXPECT_EQ(c.lista2.fila(8).clave, "A13");   // 8 rows + 5
    EXPECT_EQ(c.lista2.ColorTexto(0, 3), kColorNegro);
    EXPECT_EQ(c.lista2.ColorTexto(6, 3), kColorRojo);
    for (int col : {0, 1, 10})
        EXPECT_TRUE(c.lista2.EsNegrita(8, col));
    EXPECT_FALSE(c.lista2.EsNegrita(8, 3));
    EXPECT_EQ(c.porcentajes.size(), 8);
    EXPECT_EQ(c.porcentajes.last(), 100.0);
    // Without an article typed, the packages and the committed figures come
    // from one grouped statement each, read before the walk; no row sends its own.
    EXPECT_EQ(delTipo("Select idarticulo, IDDeposito, sum(Cant_BL)"),
              QStringList{"Select idarticulo, IDDeposito, sum(Cant_BL) as Cant_BL from v_MV_stock where (anulado = 0 "
                          "or anulado is null) group by idarticulo, IDDeposito"});
    EXPECT_EQ(delTipo("SELECT a.IDArticulo, SUM(a.SALDO)").size(), 1);
    EXPECT_TRUE(delTipo("Select sum(Cant_BL)").isEmpty());
    EXPECT_TRUE(delTipo("SELECT SUM(a.SALDO)").isEmpty());
}

// An article and a warehouse typed restrict the list and the committed
// statement; "Reporte básico" gives seven columns the width 0, still filled.
TEST_F(SaldosTest, ArticleWarehouseAndBasicReport)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "1";
    c.e.deposito = "2";
    c.simplificado = true;
    prepara(c, ModoSaldos);
    corre(c);
    EXPECT_EQ(delTipo("select * from (").value(0),
              sentencia("   idArticulo = '" + cod("1", 25) + "' and ", " and Deposito = '   2'"));
    EXPECT_TRUE(delTipo("SELECT SUM(a.SALDO)").value(0).endsWith(
        "AND a.TC<>'PR'  and a.iddeposito = '   2' GROUP BY a.IDArticulo,a.IdDeposito "));
    EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:60", "UD:0", "Cantidad:12", "Bl/Pq:12",
                                               "Dep.:0", "Rubro:0", "Costo:0", "Comprometido:0", "Bl/Pq Compr.:0",
                                               "Costo Total:0"}));
    ASSERT_EQ(c.lista2.CantidadFilas(), 2);
    EXPECT_EQ(c.lista2.Texto(0, 5), "2");
    EXPECT_EQ(c.lista2.Texto(0, 8), "9");
    EXPECT_EQ(c.lista2.fila(1).clave, "A6");   // one row + 5
}

// Without an article typed, the packages and committed figures of the rows
// come from two grouped statements read before the walk. When those
// statements fail, the rows run their own lookups (the packages per row, the
// committed figures once per article) and the list is the same, with no message.
TEST_F(SaldosTest, GroupedLookupsAndTheirFallBack)
{
    carga();
    abre();
    gDB().gCnn.clearStatementLog();
    QStringList conMemo;
    {
        Corrida c;
        prepara(c, ModoSaldos);
        corre(c);
        conMemo = filas(c.lista2);
    }
    const QStringList primera = log();
    const qsizetype agrupada = primera.indexOf(
        "Select idarticulo, IDDeposito, sum(Cant_BL) as Cant_BL from v_MV_stock where (anulado = 0 or anulado is null) "
        "group by idarticulo, IDDeposito");
    ASSERT_GE(agrupada, 0);
    ASSERT_TRUE(primera.value(agrupada + 1).startsWith("SELECT a.IDArticulo, SUM(a.SALDO) as saldo"));
    EXPECT_TRUE(delTipo("Select sum(Cant_BL)").isEmpty());

    // The statements before the grouped ones are each one operation of the
    // connection: the grouped ones are the next two after as many.
    gDB().gCnn.clearStatementLog();
    gDB().gCnn.faults().failRange(int(agrupada) + 1, int(agrupada) + 2, ado::FaultPlan::timeout());
    Corrida c;
    prepara(c, ModoSaldos);
    corre(c);
    EXPECT_EQ(gDB().gCnn.faults().failures(), 2);
    gDB().gCnn.faults().clear();
    EXPECT_EQ(filas(c.lista2), conMemo);
    const QStringList bultos = delTipo("Select sum(Cant_BL)");
    ASSERT_EQ(bultos.size(), 8);
    EXPECT_EQ(bultos.at(1), "Select sum(Cant_BL) as Cant_BL from v_MV_stock where (anulado = 0 or anulado is null) and "
                            "idarticulo = '" + cod("1", 25) + "' and IDDeposito = '   2'");
    const QStringList comprometido = delTipo("SELECT SUM(a.SALDO)");
    ASSERT_EQ(comprometido.size(), 7);
    EXPECT_EQ(QSet<QString>(comprometido.begin(), comprometido.end()).size(), 7);
    EXPECT_EQ(comprometido.at(0),
              "SELECT SUM(a.SALDO) as saldo,a.IdDeposito,SUM(ISNULL(b.CANT_BL,0)) as cant_bl FROM "
              "VT_V_MV_INSUMOS_SALDOSRM a LEFT JOIN V_MV_Stock b ON a.TC=b.TC and a.IDCOMPROBANTE=b.IDCOMPROBANTE and "
              "a.IDARTICULO=b.IDArticulo WHERE a.IDARTICULO='" + cod("1", 25) + "' AND a.TC<>'PR'  GROUP BY "
              "a.IDArticulo,a.IdDeposito ");
}

// "Cancelar" during a load stops it after the row in progress: no totals
// row, the bar at 100 %, the whole run ended. A cancel pressed while nothing
// was loading does not stop the next load.
TEST_F(SaldosTest, CancelStopsTheLoadButAnOldCancelDoesNot)
{
    carga();
    abre();
    {
        Corrida c;
        prepara(c, ModoSaldos);
        c.trasFila = [&c](long fila) {
            if (fila == 2)
                c.cancelada = true;
        };
        corre(c);
        EXPECT_EQ(c.lista2.CantidadFilas(), 2);
        EXPECT_TRUE(c.progresoCompleto);
        EXPECT_TRUE(c.finRun);
        EXPECT_FALSE(c.cancelada);
        EXPECT_EQ(c.rs.State(), ado::adStateClosed);
    }
    {
        Corrida c;
        prepara(c, ModoSaldos);
        c.cancelada = true;
        corre(c);
        EXPECT_EQ(c.lista2.CantidadFilas(), 9);
        EXPECT_EQ(c.lista2.Texto(8, 1), "*** TOTAL ***");
        EXPECT_FALSE(c.finRun);
        EXPECT_FALSE(c.progresoCompleto);
    }
}

// No article: the headers only, no totals row, no progress.
TEST_F(SaldosTest, NoArticleNoTotals)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "404";
    prepara(c, ModoSaldos);
    corre(c);
    EXPECT_EQ(c.lista2.CantidadColumnas(), 11);
    EXPECT_EQ(c.lista2.CantidadFilas(), 0);
    EXPECT_TRUE(c.porcentajes.isEmpty());
}

// The packages routine on its own: cancelled movements left out, Null sum 0.
TEST_F(SaldosTest, PackagesOfAnArticleInAWarehouse)
{
    carga();
    abre();
    EXPECT_EQ(CantidadBultos("1", "1"), 4);
    EXPECT_EQ(CantidadBultos(" 1 ", " 1"), 4);
    EXPECT_EQ(CantidadBultos("4", "1"), 0);
    EXPECT_EQ(CantidadBultos("404", "1"), 0);
}

// A coefficient with decimals is used as it is (5 units at 1.25 a package
// make 4 packages, not 5), and a Null currency takes the cost as it is.
TEST_F(SaldosTest, FractionalCoefficientAndNullCurrency)
{
    carga();
    ejecutaKelo({articulo({"10", "FRACCION", "UN", "", "3", "NULL"}), equiv("10", "1.25"),
                 movimiento("10", "1", "2025-01-01 00:00:00", "5")});
    abre();
    Corrida c;
    c.e.articulo = "10";
    prepara(c, ModoSaldos);
    corre(c);
    ASSERT_EQ(c.lista2.CantidadFilas(), 2);
    EXPECT_EQ(c.lista2.Texto(0, 4), "4");
    EXPECT_EQ(c.lista2.Texto(0, 7), der("3,00", 12));
    EXPECT_EQ(c.lista2.Texto(0, 10), der("15,00", 15));
}

// The packages of a row are the sum of Cant_BL read back as a whole number
// (halves to even), and the grouped statement of a run gives the same as
// the statement of one article and warehouse: whole and fractional sums,
// negative and large ones, an article in two warehouses, and a code in
// letters whose movements are written in other capitals.
TEST_F(SaldosTest, PackagesFromTheGroupedStatementAgreeWithThoseOfOneArticle)
{
    gGlobal().gUnidadMedidaBL = "BL";
    gGlobal().gUnidadMedidaKG = "KG";
    const QString fecha = "2025-01-01 00:00:00";
    struct Caso {
        const char* articulo;
        const char* deposito;
        QStringList bultos;   // Cant_BL of its movements (each of one unit)
        const char* esperado;
    };
    const Caso casos[] = {
        {"21", "1", {"4"}, "4"},
        {"22", "1", {"2.5"}, "2"},
        {"23", "1", {"3.5"}, "4"},
        {"24", "1", {"1.25", "1.25"}, "2"},
        {"25", "1", {"-3", "0"}, "-3"},
        {"26", "1", {"123456789"}, "123456789"},
        {"27", "1", {"7"}, "7"},
        {"27", "2", {"9", "0.5"}, "10"},
        {"CAB", "1", {"5"}, "5"},
    };
    QStringList sql;
    for (const char* a : {"21", "22", "23", "24", "25", "26", "27", "CAB"})
        sql << articulo({a, QStringLiteral("ART %1").arg(a)});
    for (const Caso& k : casos)
        for (const QString& b : k.bultos)
            sql << movimiento(QString::fromLatin1(k.articulo).toLower(), k.deposito, fecha, "1", "CANT_BL=" + b);
    ejecutaKelo(sql);
    abre();

    Corrida c;
    prepara(c, ModoSaldos);
    corre(c);
    EXPECT_EQ(delTipo("Select idarticulo, IDDeposito, sum(Cant_BL)").size(), 1);
    EXPECT_TRUE(delTipo("Select sum(Cant_BL)").isEmpty());
    // Code (the stock rows carry the movements' capitals), warehouse and
    // packages of every row but the totals.
    QStringList vistos;
    for (int r = 0; r + 1 < c.lista2.CantidadFilas(); ++r)
        vistos << c.lista2.Texto(r, 0).trimmed().toUpper() + "/" + c.lista2.Texto(r, 5) + "=" + c.lista2.Texto(r, 4);
    QStringList esperados;
    for (const Caso& k : casos) {
        esperados << QString::fromLatin1(k.articulo) + "/" + k.deposito + "=" + k.esperado;
        EXPECT_EQ(CantidadBultos(k.articulo, k.deposito), QString::fromLatin1(k.esperado).toLong())
            << k.articulo << " in " << k.deposito;
    }
    EXPECT_EQ(vistos, esperados);
}
