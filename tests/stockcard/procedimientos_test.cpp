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
    // A text that is no date is the server's conversion error (its number,
    // state and native code), told in Spanish with the date it could not read.
    try {
        exec("exec ZK_RP_SALDOVALORIZADO  '31/02/2024', '1'");
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().NativeError, 241);
        EXPECT_EQ(e.info().SQLState, "22007");
        EXPECT_EQ(e.number(), ado::err::CommandError);
        EXPECT_EQ(e.description(), "No se pudo leer la fecha '31/02/2024': no es una fecha válida.");
    }
    EXPECT_THROW(exec("exec ZK_RP_SALDOVALORIZADO  '', '1'"), vb::VbError);
}

namespace {

// A result as text: per column its name, type, size, precision and scale;
// per row each value with the kind of value the recordset holds.
QStringList volcado(ado::Recordset& rs)
{
    QStringList out;
    for (int i = 0; i < rs.fields().Count(); ++i) {
        const ado::Field& f = rs.fields().Item(i);
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(f.Name())
                   .arg(f.Type())
                   .arg(f.DefinedSize())
                   .arg(f.Precision())
                   .arg(f.NumericScale());
    }
    if (rs.Bof() && rs.Eof())
        return out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList fila;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            fila << (v.isNull() ? QStringLiteral("NULL")
                                : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        }
        out << fila.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The crossing of the stock views, read in one pass, gives what the crossing
// in the database gives (the pivot values first, then one sum per value and
// group, over the view itself): the same columns with the same names, types
// and sizes, the same rows in the same order with the same values, down to
// whole numbers and reals. The stock holds codes that differ only in case and
// trailing blanks (an article whose stock rows are written two ways, a
// warehouse written two ways, children under a parent written two ways),
// children of a parent in letters and in digits with and without the
// parent's own stock, a child without its parent, sums of decimals that add
// up to a whole number, Nulls, suspended articles and articles without stock
// control; the conditions filter articles, warehouses and stock the way the
// stock card and other callers write them.
TEST_F(ProcedimientosTest, CrosstabOfTheStockViewsGivesWhatTheDatabaseCrossingGives)
{
    const QString f = "2025-01-01 00:00:00";
    auto mov = [&](const QString& articulo, const QString& deposito, const QString& cantidad) {
        return "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD) VALUES ('"
               + articulo + "', '" + deposito + "', '" + f + "', 'AJ', '000100000001X', " + cantidad + ", " + cantidad
               + ")";
    };
    ejecutaKelo({
        deposito("1", "CENTRAL"), deposito("2", "SUCURSAL"), deposito("A", "ALFA"),
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'ALMACEN'), ('   2', NULL)",
        articulo({"7", "YERBA", "UN", "1", "2.5", "'2'"}),
        articulo({"8", "AZUCAR", "KG", "2"}),
        articulo({"9", "SUSPENDIDO", "UN", "", "1", "NULL", "Suspendido=1"}),
        articulo({"10", "SIN CONTROL", "UN", "", "1", "NULL", "no_controla_stock=1"}),
        articulo({"abc", "LETRAS", "UN", "1", "3"}),
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, Costo) VALUES ('ZAP', 'ZAPATO', 'PR', 10), "
        "('ZAP|M|40|1', 'ZAPATO 40', 'PR', 10), ('zap|m|41|1  ', 'ZAPATO 41', 'PR', 10), "
        "('ZAP|F|40|1', 'ZAPATO F', 'PR', 10), ('NADA|F|1|1', 'SIN PADRE', 'UN', 1), "
        "('" + cod("20", 25) + "', NULL, NULL, NULL), ('20|M|1|1', 'CAMPERA 1', 'UN', 5), "
        "('   20|M|2|1', 'CAMPERA 2', 'UN', 5), ('|X|1|1', 'SIN CODIGO', 'UN', 1)",
        mov(cod("7", 25), "   1", "5"), mov(cod("7", 25), "   2", "-2"), mov(cod("7", 25), "   1", "0.1"),
        mov(cod("7", 25), "   1", "0.2"), mov(cod("7", 25), "   a", "4"),
        mov(cod("8", 25), "   1", "3"), mov(cod("8", 25), "   1", "-3"), mov(cod("8", 25), "   A", "6"),
        mov(cod("9", 25), "   1", "1"), mov(cod("10", 25), "   1", "1"),
        mov("ABC ", "   1", "2"), mov("abc", "   2", "1"),
        mov("ZAP", "   1", "2"),
        mov("ZAP|M|40|1", "   2", "1.5"), mov("ZAP|M|40|1", "   1", "0.25"), mov("zap|M|41|1", "   1", "2.25"),
        mov("Zap|F|40|1", "   1", "0.7"), mov("Zap|F|40|1", "   a", "1"),
        mov("20|M|1|1", "   1", "2.5"), mov("   20|M|2|1", "   1", "2.5"), mov("   20|M|2|1", "   2", "3"),
        mov("NADA|F|1|1", "   1", "9"), mov("|X|1|1", "   1", "9"),
    });
    abre();
    ado::Connection& cn = gDB().gCnn;
    // The database's crossing of the same arguments, over the view itself.
    auto enLaBase = [&](const QString& vista, const QString& grupos, const QString& condicion, const QString& orden) {
        const QString where = condicion.isEmpty() ? QString() : " WHERE " + condicion;
        ado::Recordset d = cn.Execute("SELECT DISTINCT DEPOSITO FROM " + vista + where + " ORDER BY DEPOSITO");
        QStringList g;
        for (const QString& c : grupos.split(','))
            g << c + " AS [" + c + "]";
        QString sql = "SELECT " + g.join(", ");
        for (; !d.Eof(); d.MoveNext()) {
            const QString v = d(0).Value().toString();
            sql += ", COALESCE(SUM(CASE WHEN DEPOSITO = '" + v + "' THEN STOCK END), 0) AS [DEP_" + v + "]";
        }
        return cn.Execute(sql + " FROM " + vista + where + " GROUP BY " + grupos + " " + orden);
    };
    const QString fijo =
        "((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null))";
    const QString tarjeta = "IDARTICULO,DESCRIPCION,IdUnidad,DescRubro,COSTO";
    const struct {
        QString grupos, condicion, orden;
    } casos[] = {
        {tarjeta, " " + fijo + "   ", " ORDER BY IDARTICULO"},
        {tarjeta, "", " ORDER BY IDARTICULO"},
        {tarjeta, "   idArticulo = 'zap' and " + fijo + "   ", " ORDER BY IDARTICULO"},
        {tarjeta, "   idArticulo = '" + cod("20", 25) + "' and " + fijo + "   ", " ORDER BY IDARTICULO"},
        {tarjeta, " " + fijo + "  and Deposito = '   A'  ", " ORDER BY IDARTICULO"},
        {tarjeta, " Stock > 1 AND Stock <> 2.5 ", " ORDER BY IDARTICULO"},
        {tarjeta, " idarticulo_padre IS NULL AND Costo >= 3 ", " ORDER BY idarticulo"},
        {"IDARTICULO", " " + fijo, " ORDER BY IDARTICULO"},
        {"DESCRIPCION,IDARTICULO", "", " ORDER BY DESCRIPCION"},
        {"COSTO,IdUnidad", "", " ORDER BY COSTO"},
        {"IDARTICULO,idarticulo_padre", "", " ORDER BY IDARTICULO"},
        {tarjeta, "", " ORDER BY DESCRIPCION"},
        {tarjeta, " idArticulo = 'NADA' ", " ORDER BY IDARTICULO"},
    };
    for (const QString vista : {"Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor", "STK_MA_ARTICULOS"}) {
        for (const auto& c : casos) {
            const QString sql = "exec pr_crosstab  '" + vista + "', 'DEPOSITO', '" + c.grupos + "','STOCK', 'SUM','"
                                 + QString(c.condicion).replace("'", "''") + "', '" + c.orden + "'";
            SCOPED_TRACE(sql.toStdString());
            ado::Recordset rs = exec(sql);
            ado::Recordset esperado = enLaBase(vista, c.grupos, c.condicion, c.orden);
            EXPECT_EQ(volcado(rs), volcado(esperado));
        }
    }
    // The awkward rows are there: the article written two ways shows one
    // spelling, the children add up under both spellings of their parent.
    ado::Recordset rs = exec("exec pr_crosstab  'Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor', 'DEPOSITO', '" + tarjeta
                             + "','STOCK', 'SUM',' " + QString(fijo).replace("'", "''") + "', ' ORDER BY IDARTICULO'");
    EXPECT_EQ(nombres(rs).mid(5), QStringList({"DEP_   1", "DEP_   2", "DEP_   a"}));
    const QStringList filas = valores(rs);
    EXPECT_TRUE(filas.contains("ABC |LETRAS|UN|ALMACEN|3|2|1|0")) << filas.join('\n').toStdString();
    EXPECT_TRUE(filas.contains("ZAP|ZAPATO|PR|NULL|10|5,2|1,5|1")) << filas.join('\n').toStdString();
}
