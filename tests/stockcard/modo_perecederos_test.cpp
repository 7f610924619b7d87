// Modes 7 and 8: perishable stock split into lots, expiry and situation.
#include "ModosFixture.h"

#include "platform/ado/FaultPlan.h"
#include "startup/config/Config.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/db/BaseEmbebida.h"

#include <QDir>
#include <QFile>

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

    // Runs the mode, which fails with one box saying `mensaje` (answered
    // Abort) and nothing for the caller's trap.
    void fallaDiciendo(int modo, const QString& mensaje)
    {
        SCOPED_TRACE(modo);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(mensaje, prompt::vbAbort);
        Corrida c;
        prepara(c, modo);
        c.trampa = [](const vb::VbError& e) {
            ADD_FAILURE() << e.description().toStdString();
            return 3;
        };
        corre(c);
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

namespace {

// A movement of the awkward fixture: article and warehouse stored as given
// (spelling variants kept), the lot number and supplier account as given
// (NULL when empty).
QString entrada(const char* articulo, const char* deposito, const char* fecha, const char* cantidad, const char* nro,
                const char* cuenta = "")
{
    static int numero = 0;
    auto texto = [](const char* t) {
        return *t ? "'" + QString::fromUtf8(t).replace("'", "''") + "'" : QStringLiteral("NULL");
    };
    return QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, "
                          "NROLOTE, CUENTAPROVEEDOR) VALUES (%1, %2, '%3', 'RM', '%4', %5, %5, %6, %7)")
        .arg(texto(articulo), texto(deposito), QString::fromLatin1(fecha),
             QString::number(++numero).rightJustified(13, QLatin1Char('9')), QString::fromLatin1(cantidad), texto(nro),
             texto(cuenta));
}

} // namespace

// Awkward rows: codes spelled with other case and trailing blanks in the
// movements, lots of one number from several suppliers and dates, lot numbers
// that are no date (eight characters or not, digits of another script),
// derived lot numbers, a supplier without a name, no cost, decimals, a stock
// cut inside a lot, an article row without stock, entries of one moment summed.
// Both modes, with the lots read in one statement and (that one failing) row
// by row, give exactly these rows.
TEST_F(PerecederosTest, AwkwardRows)
{
    gGlobal().gCantidadDecimales = "2";
    QStringList sql = {
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('P001', '  PROVEEDOR SA ', 'P')",
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('p002', NULL, 'P')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', ' LACTEOS ')",
        articulo({"ab", " Leche  ", " UN ", "1", "2.125", "NULL", "perecedero=1, Largo=10"}),
        articulo({"Cd", "Queso", "KG", "", "NULL", "NULL", "perecedero=1"}),
        articulo({"9", "Manteca", "UN", "1", "0", "NULL", "perecedero=1, Largo=0"}),
        articulo({"\xc3\x91u", "\xc3\x91" "and\xc3\xba", "UN", "", "1", "NULL", "perecedero=1, Largo=3"}),
        // "ab": warehouses "x" and "1", spelled in several ways.
        entrada("AB", "x", "2025-01-10 00:00:00", "4", "20991231", "P001"),
        entrada("ab ", "X ", "2025-01-10 00:00:00", "1.5", "20991231", "P001"),
        entrada("ab", "x", "2025-01-11 08:00:00", "2", "20991231", "p002"),
        entrada("aB", "X", "2025-01-12 00:00:00", "3", "20991231", "P002 "),
        entrada("ab", "x", "2025-01-09 00:00:00", "2.25", "20240229", "ZZZ"),
        entrada("ab", "x", "2025-01-09 00:00:00", "1", "20230229"),
        entrada("ab", "x", "2025-01-08 00:00:00", "1", "2024AB01"),
        entrada("ab", "x", "2025-01-08 00:00:00", "1", "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x94\xef\xbc\x90\xef\xbc\x91\xef\xbc\x90\xef\xbc\x91"),
        entrada("ab", "x", "2025-01-07 00:00:00", "1", "lote 7"),
        entrada("ab", "x", "2025-01-07 00:00:00", "7", ""),
        entrada("ab", "x", "2025-01-06 00:00:00", "-3", "20991231"),
        entrada("ab", "x", "2025-01-05 00:00:00", "5", "   20200101"),
        entrada("AB", "1", "2025-02-01 00:00:00", "2", ""),
        entrada("ab", "1 ", "2025-02-01 00:00:00", "3", ""),
        entrada("ab", "1", "2025-02-02 00:00:00", "1", "00000000"),
        // "Cd": no cost, no shelf life, spelled "CD" and "cd".
        entrada("CD", "1", "2024-12-31 00:00:00", "0.5", ""),
        entrada("cd", "1", "2024-12-31 23:00:00", "0.75", ""),
        entrada("Cd", "1", "2099-01-01 00:00:00", "1", "21000101"),
        // "9": a code of digits spelled without its blanks; its stock is none.
        entrada("9", "1", "2025-01-01 00:00:00", "1", "20200101"),
        entrada(qPrintable(cod("9", 25)), "1", "2025-01-02 00:00:00", "1", "20200101"),
        // "Ñu", spelled "ñu" and "ÑU " in the movements.
        entrada("\xc3\xb1u", "1", "2025-03-01 00:00:00", "2", "", "P001"),
        entrada("\xc3\x91U ", "1", "2025-03-01 00:00:00", "1", "", "p001"),
        entrada("\xc3\x91u", "1", "2025-03-02 00:00:00", "4", "20991231"),
        "UPDATE STK_STOCK SET STOCK = 17.375 WHERE IDARTICULO = 'ab' AND IDDEPOSITO = 'x'",
        "UPDATE STK_STOCK SET STOCK = 4 WHERE IDARTICULO = 'ab' AND IDDEPOSITO = '1'",
        "UPDATE STK_STOCK SET STOCK = 2 WHERE IDARTICULO = 'cd'",
        "UPDATE STK_STOCK SET STOCK = 0 WHERE IDARTICULO = '9'",
        "UPDATE STK_STOCK SET STOCK = -1 WHERE IDARTICULO = '" + cod("9", 25) + "'",
    };
    ejecutaKelo(sql);
    abre();
    // Key, the twelve columns, the colour of "Situacion".
    const QStringList modo7 = {
        "A2|AB|Leche|UN|        1,00|        2,12|1|02/02/2025||fh incorrecta|LACTEOS| |           4,00|0",
        "A3|AB|Leche|UN|        3,00|        2,12|1|01/02/2025|11/02/2025|CADUCADO|LACTEOS| |           4,00|255",
        "A4|AB|Leche|UN|        1,00|        2,12|x|08/01/2025||fh incorrecta|LACTEOS| |          17,38|0",
        "A5|AB|Leche|UN|        1,00|        2,12|x|07/01/2025|lote 7||LACTEOS| |          17,38|-1",
        "A6|AB|Leche|UN|        5,50|        2,12|x|10/01/2025|31/12/2099|VALIDO|LACTEOS|P001 PROVEEDOR SA|          17,38|0",
        "A7|AB|Leche|UN|        2,00|        2,12|x|11/01/2025 08:00:00|31/12/2099|VALIDO|LACTEOS|p002 |          17,38|0",
        "A8|AB|Leche|UN|        3,00|        2,12|x|12/01/2025|31/12/2099|VALIDO|LACTEOS|P002 |          17,38|0",
        "A9|AB|Leche|UN|        1,00|        2,12|x|08/01/2025||fh incorrecta|LACTEOS| |          17,38|0",
        "A10|AB|Leche|UN|        2,25|        2,12|x|09/01/2025|29/02/2024|CADUCADO|LACTEOS|ZZZ |          17,38|255",
        "A11|AB|Leche|UN|        1,00|        2,12|x|09/01/2025||fh incorrecta|LACTEOS| |          17,38|0",
        "A12|AB|Leche|UN|        0,62|        2,12|x|05/01/2025|01/01/2020|CADUCADO|LACTEOS| |          17,38|255",
        "A13|CD|Queso|KG|        1,00|        0,00|1|01/01/2099|01/01/2100|VALIDO|| |           2,00|0",
        "A14|CD|Queso|KG|        0,50|        0,00|1|31/12/2024|01/01/2025|CADUCADO|| |           2,00|255",
        "A15|CD|Queso|KG|        0,50|        0,00|1|31/12/2024 23:00:00|01/01/2025|CADUCADO|| |           2,00|255",
        "A16|\xc3\xb1" "u|\xc3\x91" "and\xc3\xba" "|UN|        4,00|        1,00|1|02/03/2025|31/12/2099|VALIDO|| |           7,00|0",
        "A17|\xc3\xb1" "u|\xc3\x91" "and\xc3\xba" "|UN|        3,00|        1,00|1|01/03/2025|04/03/2025|CADUCADO||P001 PROVEEDOR SA|           7,00|255",
    };
    QStringList modo8;
    for (const QString& f : modo7)
        if (f.contains("|CADUCADO|"))
            modo8 << f;
    ASSERT_EQ(modo8.size(), 6);
    for (const int modo : {ModoPerecederos, ModoPerecederosVencidos})
        for (const bool fallaAgrupada : {false, true}) {
            SCOPED_TRACE(std::to_string(modo) + (fallaAgrupada ? " row by row" : " one statement"));
            gDB().gCnn.clearStatementLog();
            if (fallaAgrupada)
                gDB().gCnn.faults().failAt(2, ado::FaultPlan::timeout(), ado::FaultPlan::Op::RecordsetOpen);
            Corrida c;
            prepara(c, modo);
            corre(c);
            gDB().gCnn.faults().clear();
            // The statements in order: the articles, the lots of all of them,
            // of each article row (the lots of all failed), the server's date
            // (read once, when the first lot needs it).
            QString orden;
            for (const QString& s : log())
                orden += s.startsWith("SELECT * FROM STK_MA_ARTICULOS")  ? "A"
                         : s == sentenciaLotes(QString(), true)           ? "T"
                         : s.startsWith("Select * from (")                ? "L"
                         : s == "select  getDate() as fecha"              ? "F"
                                                                          : "?";
            EXPECT_EQ(orden, !fallaAgrupada ? "ATF" : modo == ModoPerecederos ? "ATLLFLLL" : "ATLFLLLL");
            QStringList obtenidas;
            for (int r = 0; r < c.lista2.CantidadFilas(); ++r)
                obtenidas << c.lista2.fila(r).clave + "|" + filas(c.lista2).at(r) + "|"
                                 + QString::number(c.lista2.ColorTexto(r, 8));
            EXPECT_EQ(obtenidas, modo == ModoPerecederos ? modo7 : modo8);
            EXPECT_EQ(c.porcentajes.size(), 5);
        }
}

// A movement whose stored date cannot be read as a date (a file written by
// another program) fails the lots' statement where its expiry is computed:
// the user is told in Spanish which date it was, in both modes.
TEST_F(PerecederosTest, AStoredDateThatIsNoDateIsToldNamingIt)
{
    carga();
    testsupport::ejecutaSqlite(dir_.file("KELO.db"),
                               {"UPDATE MV_STOCK SET FECHA = '30/02/2025' WHERE NROLOTE IS NULL AND IDARTICULO LIKE '%4'"});
    abre();
    for (const int modo : {ModoPerecederos, ModoPerecederosVencidos})
        fallaDiciendo(modo, QStringLiteral("No se pudo leer la fecha '30/02/2025': no es una fecha válida."));
}

// A damaged page of the shop's file is told as the engine tells it, naming
// the file, in both modes: the first read's failure is taken down before the
// columns are described, which clears the engine's last error (the box read
// "(not an error)" on the second run).
TEST_F(PerecederosTest, ADamagedFileIsToldAsTheEngineTellsItEachTime)
{
    carga();
    const QString archivo = dir_.file("KELO.db");
    const int raiz = testsupport::filasDe(archivo, "SELECT rootpage FROM sqlite_master WHERE name = 'V_MA_ARTICULOS'")
                         .value(0)
                         .toInt();
    const int pagina = testsupport::filasDe(archivo, "PRAGMA page_size").value(0).toInt();
    ASSERT_GT(raiz, 1);
    {
        // The page header of the articles' table overwritten.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(raiz - 1) * pagina));
        f.write(QByteArray(12, char(0x5A)));
    }
    abre();
    for (const int modo : {ModoPerecederos, ModoPerecederosVencidos, ModoPerecederos})
        fallaDiciendo(modo, QStringLiteral("El archivo ") + QDir::toNativeSeparators(archivo)
                                + QStringLiteral(" no es una base de datos válida (el archivo está dañado)."));
}
