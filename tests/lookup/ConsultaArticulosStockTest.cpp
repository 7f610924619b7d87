// The texts of the article query joined with the stock view.
#include <gtest/gtest.h>

#include "lookup/ConsultaArticulosStock.h"
#include "support/TestSupport.h"

// Checks functions that only build text, so no database is opened. ArmaConsultaArticulosStock
// joins the results of the smaller functions: the columns get the aliases A and S, the deposit
// condition is taken out of the filter and moved to the join, and the typed text becomes a LIKE.
// The table test runs those pieces one by one, and the last test covers the choice of this query
// and the connection options.
TEST(ConsultaArticulosStock, BuildsTheJoinedStatementOfTheExample)
{
    const QString s = ArmaConsultaArticulosStock(
        1000, QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido"),
        QString(), QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION"), QStringLiteral(" tornillo 8 "),
        QStringLiteral("(Deposito = '   1') AND SUSPENDIDO = 0"), true);
    // The deposit goes in the ON part and not in WHERE. There it would drop articles without stock
    // in deposit 1, whose S columns are Null after the LEFT JOIN; this way they stay, with stock 0
    // through ISNULL. The typed text is trimmed and its inner blank becomes a wildcard, so
    // "tornillo 8" also finds words between the two.
    EXPECT_EQ(s, QStringLiteral(
                     "SELECT TOP 1000 A.DESCRIPCION,A.IDARTICULO,S.IdDeposito AS Deposito,ISNULL(CAST(S.CantidadUD AS "
                     "decimal(15,2)),0) AS Stock,A.PuntoPedido AS PuntoPedido FROM V_MA_ARTICULOS A WITH(NOLOCK)  LEFT "
                     "JOIN Stk_Stock_UDKG S WITH(NOEXPAND) ON A.IDARTICULO = S.IDArticulo AND (S.IdDeposito = '   1') "
                     "WHERE A.DESCRIPCION LIKE '%tornillo%8%' AND SUSPENDIDO = 0"));
}

TEST(ConsultaArticulosStock, FilterQuotesTheTypedTextAndEndsWithoutACondition)
{
    // The final true asks for the text anywhere, so a wildcard goes on both sides. The column has
    // no table and gets the alias A.
    const QString conLike = ArmaConsultaArticulosStock(5, QStringLiteral("IdArticulo"), QString(),
                                                       QStringLiteral("Descripcion"), QStringLiteral("O'Brien"),
                                                       QString(), true);
    EXPECT_TRUE(conLike.endsWith(QStringLiteral(" WHERE A.Descripcion LIKE '%O''Brien%'"))) << conLike.toStdString();
    // With false the text must come at the beginning, and its inner blank stays a blank. A column
    // of another table keeps its prefix, and a condition of blanks adds no AND.
    const QString sinLike = ArmaConsultaArticulosStock(5, QStringLiteral("IdArticulo"), QString(),
                                                       QStringLiteral("V_MA_PRECIOS.PRECIO1"), QStringLiteral("a b"),
                                                       QStringLiteral("  "), false);
    EXPECT_TRUE(sinLike.endsWith(QStringLiteral(" WHERE V_MA_PRECIOS.PRECIO1 LIKE 'a b%'"))) << sinLike.toStdString();
    // A hostile text stays inside its literal.
    const QString hostil = ArmaConsultaArticulosStock(5, QStringLiteral("IdArticulo"), QString(),
                                                      QStringLiteral("Descripcion"), QStringLiteral("x' OR 1=1 --"),
                                                      QString(), false);
    EXPECT_TRUE(hostil.endsWith(QStringLiteral("LIKE 'x'' OR 1=1 --%'"))) << hostil.toStdString();
}

TEST(ConsultaArticulosStock, TextRoutinesTable)
{
    // rutina names the function to run, entrada is its argument and esperado the exact text it
    // must return.
    struct Caso {
        const char* rutina;
        QString entrada;
        QString esperado;
    };
    // The edges covered: empty names between commas are dropped, names match in any case, and
    // function calls or columns of other tables pass unchanged. Removing the deposit condition
    // also removes the AND beside it, on either side. A deposit condition whose parenthesis is not
    // closed is left as it came.
    const Caso casos[] = {
        {"columnas", QStringLiteral("a,,b"), QStringLiteral("A.a,A.b")},
        {"columnas", QStringLiteral("deposito"), QStringLiteral("S.IdDeposito AS Deposito")},
        {"columnas", QStringLiteral("SUM(x),V_MA_PRECIOS.PRECIO2"), QStringLiteral("SUM(x),V_MA_PRECIOS.PRECIO2")},
        {"columnas", QStringLiteral("stk_ma_articulos.Descripcion"), QStringLiteral("A.Descripcion")},
        {"columnas", QStringLiteral("STK_MA_ARTICULOS.IDARTICULO, Descripcion ,Deposito,Stock"),
         QStringLiteral("A.IDARTICULO,A.Descripcion,S.IdDeposito AS Deposito,"
                        "ISNULL(CAST(S.CantidadUD AS decimal(15,2)),0) AS Stock")},
        {"columnas", QStringLiteral("*"), QStringLiteral("A.*")},
        {"columnas", QString(), QString()},
        {"quita", QStringLiteral("(Deposito = '1')"), QString()},
        {"quita", QStringLiteral("(Deposito = '1') AND X = 2"), QStringLiteral("X = 2")},
        {"quita", QStringLiteral("X = 2 AND (Deposito = '1')"), QStringLiteral("X = 2")},
        {"quita", QStringLiteral("V_MA_ARTICULOS.Suspendido = 0"), QStringLiteral("A.Suspendido = 0")},
        {"quita", QStringLiteral("(Deposito = '1' AND X = 2"), QStringLiteral("(Deposito = '1' AND X = 2")},
        {"deposito", QStringLiteral("(deposito='1')"), QStringLiteral(" AND (S.IdDeposito='1')")},
        {"deposito", QStringLiteral("X = 2"), QString()},
        {"deposito", QStringLiteral("(Deposito = '   1') AND SUSPENDIDO = 0"), QStringLiteral(" AND (S.IdDeposito = '   1')")},
        {"prefijo", QStringLiteral("V_MA_ARTICULOS.x + stk_ma_articulos.y"), QStringLiteral("A.x + A.y")},
        {"comillas", QStringLiteral("O'Brien ''"), QStringLiteral("O''Brien ''''")},
    };
    for (const Caso& c : casos) {
        // Made a std::string because == between two char pointers would compare addresses, not
        // text.
        const std::string r = c.rutina;
        // The last branch takes any other name, so a misspelt rutina would run DuplicaComillas.
        const QString salida = r == "columnas" ? ColumnasConsultaArticulos(c.entrada)
            : r == "quita"                     ? QuitaCondicionDeposito(c.entrada)
            : r == "deposito"                  ? CondicionDeposito(c.entrada)
            : r == "prefijo"                   ? PrefijoTablaArticulos(c.entrada)
                                               : DuplicaComillas(c.entrada);
        EXPECT_EQ(salida, c.esperado) << c.rutina << " of " << c.entrada.toStdString();
    }
}

TEST(ConsultaArticulosStock, ChoosesTheStockRoadOnlyForTheStockViewWithoutDescriptions)
{
    // Blanks around the table name and its case do not matter, and the article's own Descripcion
    // does not count as one of the descriptions that rule this query out.
    EXPECT_TRUE(EsConsultaStkSinDescripciones(QStringLiteral(" stk_ma_articulos "), QStringLiteral("IdArticulo,Descripcion")));
    EXPECT_FALSE(EsConsultaStkSinDescripciones(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IdArticulo")));
    // One such column, in small letters too, is enough to refuse the stock query.
    EXPECT_FALSE(EsConsultaStkSinDescripciones(QStringLiteral("STK_MA_ARTICULOS"), QStringLiteral("IdArticulo,descrubro")));
    // SQL Server needs these settings on the connection to use an indexed view, which the NOEXPAND
    // hint of the join asks for. The closing blank belongs to the text.
    EXPECT_EQ(OpcionesSetSql(),
              QStringLiteral("SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; "
                             "SET ARITHABORT ON; SET CONCAT_NULL_YIELDS_NULL ON; SET NUMERIC_ROUNDABORT OFF; "));
}
