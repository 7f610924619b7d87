// The database routines the stock card calls, on the embedded engine:
// pr_crosstab, ZK_RP_SALDOVALORIZADO and the two scalar functions of the lot query.
#include "ModosFixture.h"
#include "platform/ado/sqlite/TsqlDates.h"

#include "platform/vb/Format.h"
#include "stockcard/ProcedimientosMotor.h"

namespace {

QStringList nombres(ado::Recordset& rs)
{
    QStringList n;
    for (int i = 0; i < rs.fields().Count(); ++i)
        n << rs.fields().Item(i).Name();
    return n;
}

QStringList valores(ado::Recordset& rs)
{
    QStringList out;
    if (rs.Bof() && rs.Eof())
        return out;
    rs.MoveFirst();
    while (!rs.Eof()) {
        QStringList fila;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            fila << (v.isNull() ? QStringLiteral("NULL") : vb::CStr(v));
        }
        out << fila.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return out;
}

} // namespace

class ProcedimientosTest : public ModosTest {
protected:
    void SetUp() override
    {
        ModosTest::SetUp();
        registraProcedimientosFicha();
    }
    ado::Recordset exec(const QString& sql) { return gDB().gCnn.Execute(sql, nullptr, -1); }
};

// One column per warehouse present among the rows that meet the condition,
// named by its stored code, 0 (not Null) where an article has no stock row.
TEST_F(ProcedimientosTest, CrosstabPivotsTheWarehousesWithZerosForMissingCells)
{
    ejecutaKelo({
        articulo({"7", "YERBA", "UN", "", "10.5", "'1'"}),
        articulo({"8", "AZUCAR", "KG"}),
        articulo({"9", "SUSPENDIDO", "UN", "", "NULL", "NULL", "Suspendido=1"}),
        movimiento("7", "1", "2025-01-01 00:00:00", "5"),
        movimiento("7", "1", "2025-01-02 00:00:00", "-1"),
        movimiento("7", "2", "2025-01-02 00:00:00", "3"),
        movimiento("8", "2", "2025-01-02 00:00:00", "-2.5"),
        movimiento("9", "3", "2025-01-02 00:00:00", "4"),
    });
    abre();
    ado::Recordset rs = exec(
        "exec pr_crosstab  'STK_MA_ARTICULOS', 'DEPOSITO', 'IDARTICULO,DESCRIPCION,IdUnidad,DescRubro,COSTO','STOCK', "
        "'SUM',' ((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null))   ', "
        "' ORDER BY IDARTICULO'");
    EXPECT_EQ(nombres(rs),
              QStringList({"IDARTICULO", "DESCRIPCION", "IdUnidad", "DescRubro", "COSTO", "DEP_   1", "DEP_   2"}));
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(valores(rs), QStringList({cod("7", 25) + "|YERBA|UN|NULL|10,5|4|3", cod("8", 25) + "|AZUCAR|KG|NULL|NULL|0|-2,5"}));
    EXPECT_EQ(gDB().gCnn.statementLog().last().left(18), "exec pr_crosstab  ");

    // The condition arrives with its quotes undoubled: one warehouse, one article.
    rs = exec("exec pr_crosstab  'STK_MA_ARTICULOS', 'DEPOSITO', 'IDARTICULO,DESCRIPCION,IdUnidad,DescRubro,COSTO',"
              "'STOCK', 'SUM','    idArticulo = ''" + cod("7", 25) + "'' and ((suspendido=0 or suspendido is null)) "
              " and Deposito = ''   2''  ', ' ORDER BY IDARTICULO'");
    EXPECT_EQ(nombres(rs).mid(5), QStringList({"DEP_   2"}));
    EXPECT_EQ(valores(rs), QStringList({cod("7", 25) + "|YERBA|UN|NULL|10,5|3"}));
}

// Names given to the procedure are names, never SQL; the aggregate is one of
// the five the server knows.
TEST_F(ProcedimientosTest, CrosstabRefusesWhatIsNotANameOrAnAggregate)
{
    abre();
    const QStringList malas = {
        "exec pr_crosstab 'STK_MA_ARTICULOS; DELETE FROM MV_STOCK', 'DEPOSITO', 'IDARTICULO', 'STOCK', 'SUM', '', ''",
        "exec pr_crosstab 'STK_MA_ARTICULOS', 'DEPOSITO) --', 'IDARTICULO', 'STOCK', 'SUM', '', ''",
        "exec pr_crosstab 'STK_MA_ARTICULOS', 'DEPOSITO', 'IDARTICULO,1;', 'STOCK', 'SUM', '', ''",
        "exec pr_crosstab 'STK_MA_ARTICULOS', 'DEPOSITO', 'IDARTICULO', 'STOCK', 'group_concat', '', ''",
        "exec pr_crosstab 'STK_MA_ARTICULOS', 'DEPOSITO', '', 'STOCK', 'SUM', '', ''",
    };
    for (const QString& sql : malas)
        EXPECT_THROW(exec(sql), vb::VbError) << sql.toStdString();
    // COUNT, MAX... are served.
    ejecutaKelo({articulo({"7", "YERBA"}), movimiento("7", "1", "2025-01-01 00:00:00", "5")});
    ado::Recordset rs = exec("exec pr_crosstab 'STK_MA_ARTICULOS', 'DEPOSITO', 'IDARTICULO', 'STOCK', 'count', '', ''");
    EXPECT_EQ(valores(rs), QStringList({cod("7", 25) + "|1"}));
}

// The lot query's scalar functions: an expiry date as yyyymmdd in the stored
// form of a code (right-aligned in 25), Null in, Null out.
TEST_F(ProcedimientosTest, ScalarFunctionsOfTheLotQuery)
{
    ejecutaKelo({articulo({"7", "YERBA"})});
    abre();
    ado::Recordset rs;
    gDB().AbrirRecordset(
        "SELECT DBO.FN_FECHA_YYYYMMDD( DATEADD (d , ISNULL(NULL , 30) ,'2025-03-01 00:00:00' ) ) AS a, "
        "DBO.FN_FMT_LEERCODIGO(DBO.FN_FECHA_YYYYMMDD( DATEADD (d , 1 ,'2025-03-01 10:00:00' ) ),25) AS b, "
        "DBO.FN_FMT_LEERCODIGO('AB', 25) AS c, DBO.FN_FECHA_YYYYMMDD(NULL) AS d FROM V_MA_ARTICULOS",
        rs);
    EXPECT_EQ(valores(rs), QStringList({"20250331|" + cod("20250302", 25) + "|AB|NULL"}));
    // Any date the engine reads gives its day as Qt writes it, years of
    // other lengths too; no date, Null.
    for (const char* fecha : {"2025-03-01 10:00:00", "2024-02-29", "20240229", "01/03/2025", " 1999-12-31 23:59:59.997 ",
                              "0999-12-31", "0001-01-01", "9999-12-31 23:59:59", "2023-02-29", "texto", ""}) {
        SCOPED_TRACE(fecha);
        gDB().AbrirRecordset(QStringLiteral("SELECT DBO.FN_FECHA_YYYYMMDD('%1') AS a FROM V_MA_ARTICULOS").arg(fecha), rs);
        const QDateTime d = ado::tsql::dates::parseAnyNaive(QString::fromLatin1(fecha));
        EXPECT_EQ(valores(rs), QStringList({d.isValid() ? d.date().toString("yyyyMMdd") : QStringLiteral("NULL")}));
    }
}

// The valued stock of a warehouse at the end of a day (docs/valuation.md):
// movements up to that day, not cancelled, of that warehouse; the cost in
// pesos at the rate in force that day; the dollar value at the dollar's rate.
TEST_F(ProcedimientosTest, ValuedStockAtADate)
{
    ejecutaKelo({
        articulo({"1", "PESOS", "UN", "", "10", "'1'", "fhultimocosto='2024-05-20 00:00:00'"}),
        articulo({"2", "DOLARES", "UN", "", "2", "'2'"}),
        articulo({"3", "SIN TASA", "UN", "", "5", "'3'"}),
        articulo({"4", "MONEDA 7", "UN", "", "5", "'7'"}),
        articulo({"5", "CERO", "UN", "", "5", "'1'"}),
        articulo({"6", "NULO", "KG", "", "NULL", "NULL"}),
        movimiento("1", "1", "2024-06-01 23:59:00", "3"),
        movimiento("1", "1", "2024-06-02 00:00:00", "100"),                 // after the day
        movimiento("1", "1", "2024-05-01 00:00:00", "50", "ANULADO=1"),     // cancelled
        movimiento("1", "2", "2024-05-01 00:00:00", "7"),                   // other warehouse
        movimiento("2", "1", "2024-05-01 00:00:00", "4"),
        movimiento("3", "1", "2024-05-01 00:00:00", "1"),
        movimiento("4", "1", "2024-05-01 00:00:00", "1"),
        movimiento("5", "1", "2024-05-01 00:00:00", "2"),
        movimiento("5", "1", "2024-05-02 00:00:00", "-2"),                  // nothing left: no row
        movimiento("6", "1", "2024-05-02 00:00:00", "-1.5"),
        "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES ('2024-05-31 12:00:00', 1, 900)",
        "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES ('2024-06-01 18:00:00', 1, 1000)",
        "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES ('2024-06-02 09:00:00', 1, 5000)",
    });
    abre();
    for (const QString& fecha : {QStringLiteral("01/06/2024"), QStringLiteral("2024-06-01"), QStringLiteral("20240601")}) {
        ado::Recordset rs = exec("exec ZK_RP_SALDOVALORIZADO  '" + fecha + "', '1'");
        EXPECT_EQ(nombres(rs), QStringList({"IdArticulo", "Descripcion", "IdUnidad", "CantidadUD", "ultimocosto",
                                            "Moneda", "Valorizado_ars", "valorizado_dol", "fechaultimocosto",
                                            "fechastock", "Cotizacion"}));
        EXPECT_EQ(valores(rs), QStringList({
                                   cod("1", 25) + "|PESOS|UN|3|10|1|30|0,03|20/05/2024|01/06/2024|1000",
                                   cod("2", 25) + "|DOLARES|UN|4|2|2|8000|8|NULL|01/06/2024|1000",
                                   cod("3", 25) + "|SIN TASA|UN|1|5|3|0|0|NULL|01/06/2024|1000",
                                   cod("4", 25) + "|MONEDA 7|UN|1|5|7|0|0|NULL|01/06/2024|1000",
                                   cod("6", 25) + "|NULO|KG|-1,5|NULL|NULL|0|0|NULL|01/06/2024|1000",
                               }))
            << fecha.toStdString();
    }
    // Before any rate: nothing in dollars.
    ado::Recordset rs = exec("exec ZK_RP_SALDOVALORIZADO  '15/05/2024', '1'");
    EXPECT_EQ(valores(rs).first(), cod("2", 25) + "|DOLARES|UN|4|2|2|0|0|NULL|15/05/2024|0");
    // A text that is no date is the server's conversion error.
    try {
        exec("exec ZK_RP_SALDOVALORIZADO  '31/02/2024', '1'");
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().NativeError, 241);
    }
    EXPECT_THROW(exec("exec ZK_RP_SALDOVALORIZADO  '', '1'"), vb::VbError);
}
