// Modes 7 and 8: perishable stock split into lots, expiry and situation.
#include "ModosFixture.h"

#include "platform/ado/FaultPlan.h"
#include "startup/config/Config.h"

namespace {

QString der(const QString& t, int n)
{
    return t.rightJustified(n, QLatin1Char(' '));
}

QString lote(const char* articulo, const char* nro, const char* cantidad, const char* fecha = "2025-01-10 00:00:00",
             const char* cuenta = "NULL")
{
    return ModosTest::movimiento(QString::fromLatin1(articulo), "1", QString::fromLatin1(fecha),
                                 QString::fromLatin1(cantidad),
                                 QStringLiteral("NROLOTE=%1, CUENTAPROVEEDOR=%2")
                                     .arg(*nro ? "'" + cod(QString::fromLatin1(nro), 25) + "'" : QStringLiteral("NULL"),
                                          QString::fromLatin1(cuenta)));
}

QString stock(const char* articulo, const char* cantidad)
{
    return QStringLiteral("UPDATE STK_STOCK SET STOCK = %2 WHERE IDARTICULO = '%1'")
        .arg(cod(QString::fromLatin1(articulo), 25), QString::fromLatin1(cantidad));
}

} // namespace

class PerecederosTest : public ModosTest {
protected:
    void carga()
    {
        gGlobal().gCantidadDecimales = "2";
        const QString perecedero = "perecedero=1, Largo=30";
        QStringList sql = {
            "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('P001', 'PROVEEDOR SA', 'P')",
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'LACTEOS')",
        };
        for (const char* a : {"1", "2", "3"}) {
            sql << articulo({QString::fromLatin1(a), "LECHE", "UN", "1", "1.5", "NULL", perecedero})
                << lote(a, "20991231", "6", "2025-01-10 00:00:00", "'P001'") << lote(a, "20991130", "3")
                << lote(a, "20200101", "5", "2025-01-10 10:30:00");
        }
        sql << stock("1", "10") << stock("2", "9") << stock("3", "20");
        sql << articulo({"4", "YOGUR", "UN", "", "1.5", "NULL", perecedero})
            << lote("4", "20250230", "2") << lote("4", "LOTE-X", "1") << lote("4", "", "4", "2025-03-01 00:00:00")
            << stock("4", "100");
        sql << articulo({"5", "QUESO", "UN", "", "NULL", "NULL", "perecedero=1"})
            << lote("5", "", "4", "2025-03-01 00:00:00");
        sql << articulo({"6", "NO PERECEDERO", "UN"}) << lote("6", "20200101", "1");
        sql << articulo({"7", "SUSPENDIDO", "UN", "", "NULL", "NULL", "perecedero=1, Suspendido=1"})
            << lote("7", "20200101", "1");
        sql << articulo({"8", "SIN STOCK", "UN", "", "NULL", "NULL", "perecedero=1"}) << lote("8", "20200101", "1")
            << stock("8", "0");
        ejecutaKelo(sql);
    }
};

namespace {

// The lot statement of the article rows: for one article and warehouse
// (`condicion`), ordered by lot number down; or for all of them at once,
// grouped the same way and ordered by article and warehouse too.
QString sentenciaLotes(const QString& condicion, bool todos)
{
    return "Select * from ( SELECT A.IDARTICULO, A.DESCRIPCION, B.FECHA, SUM( B.CANTIDADUD) AS CANTIDADUD, \r\n"
           " ISNULL(B.NroLote,DBO.FN_FMT_LEERCODIGO(DBO.FN_FECHA_YYYYMMDD( DATEADD (d , ISNULL(A.Largo , 1) "
           ",B.FECHA ) ),25)) AS NROLOTE,\r\n"
           " a.Largo as DiasCaducidad, b.iddeposito, A.IDRUBRO , B.CUENTAPROVEEDOR, A.COSTO, c.DESCRIPCION as "
           "NombreProveedor \r\n"
           "  from V_MA_ARTICULOS  A INNER JOIN V_MV_Stock B ON A.IDARTICULO = B.IDARTICULO \r\n"
           " left outer join ma_cuentas c on b.CUENTAPROVEEDOR = c.CODIGO\r\n"
           " Where a.Perecedero = 1 And B.Cantidad > 0"
           + condicion
           + "\r\n"
             "  GROUP BY A.IDARTICULO, A.DESCRIPCION, B.FECHA,B.NroLote ,a.Largo, b.IdDeposito , A.IDRUBRO , "
             "b.CUENTAPROVEEDOR, A.COSTO, c.descripcion \r\n"
             ") Z order by idarticulo, "
           + (todos ? "iddeposito, " : "") + "NroLote Desc  ";
}

} // namespace

// The stock goes to the lots from the highest lot number down: whole lots
// until it runs out, the last one only in part, none after it; lot numbers
// of eight digits carry the expiry, past ones in red; a movement without lot
// gets entry date + shelf life (1 day without one). The lots of every article
// row come from one statement; when it fails, each article row reads its own
// with the same result.
TEST_F(PerecederosTest, StockSplitIntoLotsWithExpiry)
{
    carga();
    abre();
    for (const bool fallaAgrupada : {false, true}) {
        SCOPED_TRACE(fallaAgrupada ? "one statement per article row" : "one statement for all");
        gDB().gCnn.clearStatementLog();
        if (fallaAgrupada)
            gDB().gCnn.faults().failAt(2, ado::FaultPlan::timeout(), ado::FaultPlan::Op::RecordsetOpen);
        Corrida c;
        prepara(c, ModoPerecederos);
        corre(c);
        gDB().gCnn.faults().clear();
        EXPECT_EQ(log().first(), "SELECT * FROM STK_MA_ARTICULOS WHERE  perecedero = 1 and ((suspendido=0 or suspendido is "
                                 "null) and (no_controla_stock=0 or no_controla_stock is null))  ORDER BY IDARTICULO");
        QStringList consultas;
        for (const QString& s : log())
            if (s.startsWith("Select * from ("))
                consultas << s;
        if (fallaAgrupada) {
            ASSERT_EQ(consultas.size(), 7);   // the failed one, then one per article row (the one with no stock too)
            EXPECT_EQ(consultas.at(1), sentenciaLotes(" AND a.idarticulo = '" + cod("1", 25) + "' and b.iddeposito = '   1'",
                                                      false));
        } else {
            ASSERT_EQ(consultas.size(), 1);
        }
        EXPECT_EQ(consultas.first(), sentenciaLotes(QString(), true));
        EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:40", "UD:6", "Cantidad:12", "Costo:11",
                                                   "Dep.:6", "Fh.Entrada:11", "Vencimiento:11", "Situacion:10",
                                                   "Rubro:12", "Proveedor:25", "Stock:11"}));
        auto fila = [](const char* art, const char* cant, const char* entrada, const char* venc, const char* situ,
                       const char* rubro, const char* prov, const char* stock, const char* costo = "1,50") {
            return QStringList({cod(QString::fromLatin1(art), 25), *rubro ? "LECHE" : (QString::fromLatin1(art) == "4" ? "YOGUR" : "QUESO"),
                                "UN", der(QString::fromLatin1(cant), 12), der(QString::fromLatin1(costo), 12), "1",
                                QString::fromLatin1(entrada), QString::fromLatin1(venc), QString::fromLatin1(situ),
                                QString::fromLatin1(rubro), QString::fromLatin1(prov), der(QString::fromLatin1(stock), 15)})
                .join('|');
        };
        EXPECT_EQ(filas(c.lista2),
                  QStringList({
                      fila("1", "6,00", "10/01/2025", "31/12/2099", "VALIDO", "LACTEOS", "P001 PROVEEDOR SA", "10,00"),
                      fila("1", "3,00", "10/01/2025", "30/11/2099", "VALIDO", "LACTEOS", " ", "10,00"),
                      fila("1", "1,00", "10/01/2025 10:30:00", "01/01/2020", "CADUCADO", "LACTEOS", " ", "10,00"),
                      fila("2", "6,00", "10/01/2025", "31/12/2099", "VALIDO", "LACTEOS", "P001 PROVEEDOR SA", "9,00"),
                      fila("2", "3,00", "10/01/2025", "30/11/2099", "VALIDO", "LACTEOS", " ", "9,00"),
                      fila("3", "6,00", "10/01/2025", "31/12/2099", "VALIDO", "LACTEOS", "P001 PROVEEDOR SA", "20,00"),
                      fila("3", "3,00", "10/01/2025", "30/11/2099", "VALIDO", "LACTEOS", " ", "20,00"),
                      fila("3", "5,00", "10/01/2025 10:30:00", "01/01/2020", "CADUCADO", "LACTEOS", " ", "20,00"),
                      fila("4", "4,00", "01/03/2025", "31/03/2025", "CADUCADO", "", " ", "100,00"),
                      fila("4", "2,00", "10/01/2025", "", "fh incorrecta", "", " ", "100,00"),
                      fila("4", "1,00", "10/01/2025", "LOTE-X", "", "", " ", "100,00"),
                      fila("5", "4,00", "01/03/2025", "02/03/2025", "CADUCADO", "", " ", "4,00", "0,00"),
                  }));
        // Keys count every lot row read, listed or not.
        EXPECT_EQ(c.lista2.fila(0).clave, "A1");
        EXPECT_EQ(c.lista2.fila(3).clave, "A4");
        EXPECT_EQ(c.lista2.fila(5).clave, "A7");
        EXPECT_EQ(c.lista2.ColorTexto(0, 8), kColorNegro);
        EXPECT_EQ(c.lista2.ColorTexto(2, 8), kColorRojo);
        EXPECT_EQ(c.lista2.ColorTexto(9, 8), kColorNegro);
        EXPECT_EQ(c.lista2.ColorTexto(10, 8), -1);
        EXPECT_EQ(c.porcentajes.size(), 6);
    }
}

// Mode 8 shows exactly the rows mode 7 shows as expired, all in red.
TEST_F(PerecederosTest, ExpiredOnly)
{
    carga();
    abre();
    Corrida c7, c8;
    prepara(c7, ModoPerecederos);
    corre(c7);
    prepara(c8, ModoPerecederosVencidos);
    corre(c8);
    QStringList caducados;
    for (int r = 0; r < c7.lista2.CantidadFilas(); ++r)
        if (c7.lista2.Texto(r, 8) == "CADUCADO")
            caducados << filas(c7.lista2).at(r);
    EXPECT_EQ(filas(c8.lista2), caducados);
    ASSERT_EQ(c8.lista2.CantidadFilas(), 4);
    for (int r = 0; r < c8.lista2.CantidadFilas(); ++r)
        EXPECT_EQ(c8.lista2.ColorTexto(r, 8), kColorRojo);
}

// An article and a warehouse typed restrict the articles.
TEST_F(PerecederosTest, ArticleAndWarehouse)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "2";
    c.e.deposito = "1";
    prepara(c, ModoPerecederos);
    corre(c);
    EXPECT_EQ(log().first(), "SELECT * FROM STK_MA_ARTICULOS WHERE    idArticulo = '" + cod("2", 25)
                                 + "' and  perecedero = 1 and ((suspendido=0 or suspendido is null) and "
                                   "(no_controla_stock=0 or no_controla_stock is null))  and Deposito = '   1' ORDER BY "
                                   "IDARTICULO");
    EXPECT_TRUE(log().contains(sentenciaLotes(" AND a.idarticulo = '" + cod("2", 25) + "' and b.iddeposito = '   1'", true)));
    EXPECT_EQ(c.lista2.CantidadFilas(), 2);
}
