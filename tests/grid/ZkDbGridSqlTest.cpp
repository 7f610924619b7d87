// The paged grid's query model and SQL texts, without widgets or database.
#include <gtest/gtest.h>

#include "grid/ZkDbGridSql.h"

namespace {

// The statement as the sql property stores it (one blank appended).
const QString kReservas = QStringLiteral(
    "SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='                        1' AND IDDEPOSITO='   9' ORDER BY ID ");

// Prepares a model in the order a load needs: statement, page size and key first, then
// PreparaCarga, which finds the source table. It has no field list or ordering yet; CargarCamposDe
// and ArmarOrderBy supply those.
ZkDbGridSql motorReservas()
{
    ZkDbGridSql m;
    m.sql = kReservas;
    m.PageSize = 10;
    m.PrimaryKey = QStringLiteral("ID");
    m.PreparaCarga();
    return m;
}

} // namespace

TEST(ZkDbGridSqlTest, AliasTableFromTheStatementsAsItems)
{
    ZkDbGridSql m;
    m.sql = QStringLiteral(" SELECT a.FECHA as Fecha, IMPORTE as [Total], b.X FROM T a");
    m.Equias();
    // There is one entry per item of the select list. An item without an alias, such as b.X, keeps
    // an empty entry, so the positions still match those of the list.
    ASSERT_EQ(m.mEquivalencias.size(), 3);
    EXPECT_EQ(m.mEquivalencias[0].Campo, QStringLiteral("[a.FECHA]"));
    EXPECT_EQ(m.mEquivalencias[0].Valor, QStringLiteral("[Fecha]"));
    EXPECT_EQ(m.mEquivalencias[1].Campo, QStringLiteral("[IMPORTE]"));
    EXPECT_EQ(m.mEquivalencias[1].Valor, QStringLiteral("[Total]"));
    EXPECT_TRUE(m.mEquivalencias[2].Campo.isEmpty());
    // The flag gives the direction: false goes from title to expression, true from expression to
    // title. Blanks inside the brackets are ignored, and a name without an entry comes back
    // unchanged.
    EXPECT_EQ(m.EquiCampo(QStringLiteral("[ Total ]"), false), QStringLiteral("[IMPORTE]"));
    EXPECT_EQ(m.EquiCampo(QStringLiteral("[a.FECHA]"), true), QStringLiteral("[Fecha]"));
    EXPECT_EQ(m.EquiCampo(QStringLiteral("[Otro]"), false), QStringLiteral("[Otro]"));

    // Names with an alias grow into "expression as title"; [X] has none and stays bare. The "|,"
    // separators are kept.
    QString lista = QStringLiteral("[Fecha]|, [Total]|, [X]");
    EXPECT_EQ(m.ArmarListaCampos(lista), QStringLiteral("[a.FECHA] as [Fecha]|, [IMPORTE] as [Total]|, [X]"));

    // Two blanks before "as": nothing to replace, the walk still ends.
    m.sql = QStringLiteral(" SELECT X  as Y, Z as W FROM T");
    m.Equias();
    EXPECT_EQ(m.mEquivalencias.size(), 3);
}

TEST(ZkDbGridSqlTest, LoadPreparationFindsSourceAndHidesOrderingOfJoins)
{
    ZkDbGridSql m = motorReservas();
    EXPECT_EQ(m.mTabla, QStringLiteral("V_MV_RESERVAS"));
    // PreparaCarga adds one more blank to the one already there. The page queries below carry
    // both, so the expected texts depend on the exact count.
    EXPECT_TRUE(m.sql.endsWith(QStringLiteral("ORDER BY ID  ")));
    EXPECT_FALSE(m.OcultarOrdenar);

    // A join loses ordering and paging, and also the column chooser, although Columnas was set to
    // true beforehand.
    ZkDbGridSql j;
    j.Columnas = true;
    j.sql = QStringLiteral(" SELECT * FROM A INNER JOIN B ON A.X = B.X");
    j.PreparaCarga();
    EXPECT_TRUE(j.OcultarOrdenar);
    EXPECT_FALSE(j.Columnas);
    EXPECT_TRUE(j.SinPaginar());
}

TEST(ZkDbGridSqlTest, SelectListsFromTheProbe)
{
    ZkDbGridSql m;
    m.sql = QStringLiteral(" SELECT FECHA, CODIGO, IMPORTE, NOTAS, SALDO AS TOTAL FROM T ");
    m.PrimaryKey = QStringLiteral("IDARTICULO");
    const QStringList combo = m.CargarCamposDe({{QStringLiteral("FECHA"), 135},
                                                {QStringLiteral("CODIGO"), 200},
                                                {QStringLiteral("IMPORTE"), 131},
                                                {QStringLiteral("NOTAS"), 203},
                                                {QStringLiteral("TOTAL"), 6}},
                                               m.sql);
    EXPECT_EQ(combo, QStringList({"Todos", "FECHA", "CODIGO", "IMPORTE", "TOTAL"}));
    // With no ID column in the result, the primary key is appended so that the rows can still be
    // identified. The character U+00E2 stands where the finished page query has the comma of
    // Decimal(14,2); the list itself is separated by commas.
    EXPECT_EQ(m.Campos, QStringLiteral(" CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [CODIGO], "
                                       "CONVERT(Decimal(14\u00E22),[IMPORTE]) AS [IMPORTE], [TOTAL], IDARTICULO"));
    // The same columns without their conversions, for use where plain names are needed.
    EXPECT_EQ(m.mListaCampos, QStringLiteral("[FECHA], [CODIGO],[IMPORTE],[TOTAL], IDARTICULO"));
    // Positions count from zero and have a bar on both sides, which keeps 1 apart from 10.
    EXPECT_EQ(m.mColumnasFecha, QStringLiteral("|0|"));
    EXPECT_TRUE(m.EsColumnaFecha(0));
    EXPECT_FALSE(m.EsColumnaFecha(1));

    // An ID column already listed: no key appended.
    ZkDbGridSql n;
    n.CargarCamposDe({{QStringLiteral("CODIGO"), 200}, {QStringLiteral("ID"), 3}}, QString());
    EXPECT_EQ(n.Campos, QStringLiteral("[CODIGO], [ID]"));
}

TEST(ZkDbGridSqlTest, SqlServerAndOraclePageQueries)
{
    ZkDbGridSql m = motorReservas();
    // The page query takes its select list from this call and its ordering from ArmarOrderBy, so
    // both must come before ConsultaPagina.
    m.CargarCamposDe({{QStringLiteral("ID"), 3}, {QStringLiteral("FECHA"), 135}, {QStringLiteral("CANTIDAD"), 131}},
                     m.SentenciaSonda());
    m.ArmarOrderBy(0, QString());
    const QString where = QStringLiteral("WHERE IDARTICULO='                        1' AND IDDEPOSITO='   9' ");
    const QString orden = QStringLiteral(" ORDER BY ID  ");
    EXPECT_EQ(m.OrderBy, orden);
    const QString lista =
        QStringLiteral("[ID], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], CONVERT(Decimal(14,2),[CANTIDAD]) AS [CANTIDAD]");
    // The WHERE text without its keyword, because inside the page it follows the NOT IN test after
    // "and".
    const QString condicion = QStringLiteral("IDARTICULO='                        1' AND IDDEPOSITO='   9' ");
    // Page 3 of 10 rows skips (3 - 1) * 10 = 20 keys through NOT IN (SELECT TOP 20 ...) and takes
    // the next TOP 10. The condition and the order are repeated inside the skipped set and the
    // page, so that both count the same rows in the same order; the outer ORDER BY is needed
    // because a derived table guarantees no order.
    const QString esperado = QStringLiteral("SELECT  ") + lista + QLatin1Char(' ')
        + QStringLiteral(" FROM (SELECT TOP 10 *  FROM V_MV_RESERVAS WHERE ID NOT IN (SELECT TOP 20 ID FROM V_MV_RESERVAS ")
        + where + QLatin1Char(' ') + orden + QStringLiteral(") ") + QStringLiteral(" and ") + condicion
        + QLatin1Char(' ') + orden + QStringLiteral(") AS Paginacion ") + QLatin1Char(' ') + where + QLatin1Char(' ')
        + orden;
    EXPECT_EQ(m.ConsultaPagina(3), esperado);

    // The provider's name alone switches the dialect: ROWNUM limits replace TOP, and the derived
    // table's alias loses its AS, which Oracle does not accept there. For page 2 the rows to skip
    // and the page size are both 10.
    m.Proveedor = QStringLiteral("OraOLEDB.Oracle.1");
    EXPECT_EQ(m.ArmarPaginacion(2),
              QStringLiteral(" FROM (SELECT *  FROM V_MV_RESERVAS WHERE ROWNUM<=10 AND ID NOT IN (SELECT ID FROM "
                             "V_MV_RESERVAS ")
                  + where + QStringLiteral(" AND  ROWNUM<=10 ") + orden + QStringLiteral(") ") + QStringLiteral(" and ")
                  + condicion + QLatin1Char(' ') + orden + QStringLiteral(")  Paginacion "));

    // A server filter reaches both the inner page and the outer WHERE; a
    // statement without WHERE gets " where ".
    ZkDbGridSql s;
    s.sql = QStringLiteral(" SELECT * FROM T ");
    s.PageSize = 5;
    s.mFiltro = QStringLiteral(" CONVERT(NVARCHAR,[A]) LIKE '%x%'");
    // Turns the filter into mWhere, which the page and count texts then use. The statement has no
    // condition of its own, so the keyword has to be added.
    s.ArmarWhere();
    EXPECT_EQ(s.mWhere, QStringLiteral(" where  CONVERT(NVARCHAR,[A]) LIKE '%x%'"));
    // Page 1 skips (1 - 1) * 5 = 0 rows: TOP 0 gives an empty set, and NOT IN an empty set
    // excludes nothing. The key is ID although PrimaryKey was never set here.
    EXPECT_EQ(s.ArmarPaginacion(1),
              QStringLiteral(" FROM (SELECT TOP 5 *  FROM T WHERE ID NOT IN (SELECT TOP 0 ID FROM T  where  "
                             "CONVERT(NVARCHAR,[A]) LIKE '%x%' ) ") + QStringLiteral(" and ") + s.mFiltro
                  + QStringLiteral(" ) AS Paginacion "));
    // The select list is empty because this model has had no CargarCamposDe.
    EXPECT_EQ(s.SentenciaConteoFiltrada(),
              QStringLiteral("SELECT  FROM T  where  CONVERT(NVARCHAR,[A]) LIKE '%x%'"));
}

TEST(ZkDbGridSqlTest, PageCounts)
{
    struct Caso {
        long total, tam;
        int paginas;
    };
    // A partly filled page counts as a page: 25 rows by 10 give 3, while 20 give exactly 2. No
    // rows give no pages, and a page size of 0 means everything on one page rather than a division
    // by zero.
    for (const Caso& c : {Caso{25, 10, 3}, Caso{20, 10, 2}, Caso{0, 10, 0}, Caso{1, 10, 1}, Caso{7, 0, 1}})
        EXPECT_EQ(ZkDbGridSql::CantidadPaginas(c.total, c.tam), c.paginas) << c.total << "/" << c.tam;
}

TEST(ZkDbGridSqlTest, SearchConditionsQuoteTheTextAndSkipWhatCannotTakePart)
{
    ZkDbGridSql m;
    // Marks the second column, position 1, as a date, in place of a call to CargarCamposDe.
    m.mColumnasFecha = QStringLiteral("|1|");
    EXPECT_EQ(m.CondicionColumna(QStringLiteral("Estado"), 0, QStringLiteral("abc")),
              QStringLiteral(" CONVERT(NVARCHAR,[Estado]) LIKE '%abc%'"));
    // "abc" is no date, so Fecha drops out together with its "or"; comparing a date column with
    // such a text would make the server fail on the conversion.
    EXPECT_EQ(m.CondicionTodas({QStringLiteral("Estado"), QStringLiteral("Fecha")}, QStringLiteral("abc")),
              QStringLiteral(" ( CONVERT(NVARCHAR,[Estado]) LIKE '%abc%') "));
    // A text that is a date brings Fecha in, compared by equality, while the text column still
    // uses LIKE.
    EXPECT_EQ(m.CondicionTodas({QStringLiteral("Estado"), QStringLiteral("Fecha")}, QStringLiteral("01/02/2024")),
              QStringLiteral(" ( CONVERT(NVARCHAR,[Estado]) LIKE '%01/02/2024%' or  [Fecha] = '01/02/2024') "));
    // The typed text never closes the literal.
    EXPECT_EQ(m.CondicionColumna(QStringLiteral("Estado"), 0, QStringLiteral("x' OR 1=1 --")),
              QStringLiteral(" CONVERT(NVARCHAR,[Estado]) LIKE '%x'' OR 1=1 --%'"));
    // Only date columns, and a text that is no date: no condition at all.
    EXPECT_TRUE(m.CondicionTodas({QStringLiteral("Nada"), QStringLiteral("Fecha")}, QStringLiteral("abc"))
                    .contains(QStringLiteral("Nada")));
    // Here the date column is the only one, so the result is an empty text and not a pair of empty
    // brackets. A caller has to expect that before adding it as a filter.
    ZkDbGridSql f;
    f.mColumnasFecha = QStringLiteral("|0|");
    EXPECT_TRUE(f.CondicionTodas({QStringLiteral("Fecha")}, QStringLiteral("abc")).isEmpty());

    // The first condition is stored as it is and later ones are joined with " and ". Each keeps
    // its leading blank, hence the two blanks before B.
    m.AgregaFiltro(QStringLiteral(" A"));
    m.AgregaFiltro(QStringLiteral(" B"));
    EXPECT_EQ(m.mFiltro, QStringLiteral(" A and  B"));
}

// Joined and grouped statements are searched over their own result taken as
// a derived table: the conditions name the result's columns as they are titled
// (never an alias's expression, never a column both tables have), the count
// leaves the ORDER BY out and the page orders the result by its columns.
TEST(ZkDbGridSqlTest, JoinedAndGroupedStatementsFilterTheirResultAsADerivedTable)
{
    ZkDbGridSql j;
    j.sql = QStringLiteral("SELECT B.FECHA, A.* FROM P A INNER JOIN C B ON a.TC = B.TC WHERE IDARTICULO = 'x' and "
                           "(A.TC <> 'CB')   ORDER BY B.FECHA ");
    j.PreparaCarga();
    // The types matter later: CondicionTodas uses them to leave out FECHA as a date and NOTA for
    // its type 203.
    j.CargarCamposDe({{QStringLiteral("FECHA"), 135}, {QStringLiteral("ID"), 3}, {QStringLiteral("NOTA"), 203},
                      {QStringLiteral("TC"), 200}},
                     j.SentenciaSonda());
    EXPECT_TRUE(j.FiltraComoDerivada());
    // Of five titles two remain: FECHA goes because "A1" is no date, NOTA because of its type, and
    // the last because it is empty. TC appears without a table prefix, since outside the derived
    // table there is only one TC.
    const QString todas = j.CondicionTodas({"FECHA", "ID", "NOTA", "TC", ""}, QStringLiteral("A1"));
    EXPECT_EQ(todas, QStringLiteral(" ( CONVERT(NVARCHAR,[ID]) LIKE '%A1%' or  CONVERT(NVARCHAR,[TC]) LIKE '%A1%') "));
    j.AgregaFiltro(todas);
    // The statement's ORDER BY and the blanks before it are cut off inside the brackets, because
    // SQL Server rejects an ORDER BY in a derived table without TOP.
    const QString cuerpo = QStringLiteral("SELECT * FROM (SELECT B.FECHA, A.* FROM P A INNER JOIN C B ON a.TC = B.TC "
                                          "WHERE IDARTICULO = 'x' and (A.TC <> 'CB')) AS Filtro WHERE ")
        + todas;
    EXPECT_EQ(j.SentenciaConteoFiltrada(), cuerpo);
    // The ordering moves outside and B.FECHA becomes FECHA: the tables' own aliases are not
    // visible there, only the columns of Filtro.
    EXPECT_EQ(j.ConsultaPagina(1), cuerpo + QStringLiteral(" ORDER BY FECHA"));
    // Without a filter the statement runs whole, as it is.
    j.mFiltro.clear();
    EXPECT_EQ(j.ConsultaPagina(1), j.sql);

    // A title holding "]" stays one name; a grouped statement's alias is the
    // column of its result, not the expression behind it.
    ZkDbGridSql g;
    g.sql = QStringLiteral("SELECT TC, SUM(CANTIDAD) AS Total FROM T GROUP BY TC ");
    g.PreparaCarga();
    // The condition uses the title Total; SUM(CANTIDAD) could not stand in a WHERE at all.
    EXPECT_EQ(g.CondicionColumna(QStringLiteral("Total"), 1, QStringLiteral("5")),
              QStringLiteral(" CONVERT(NVARCHAR,[Total]) LIKE '%5%'"));
    // A closing bracket inside a name is written twice, as SQL Server requires, so "a]b" cannot
    // end the quoted name early.
    EXPECT_EQ(g.CondicionColumna(QStringLiteral("a]b"), 0, QStringLiteral("5")),
              QStringLiteral(" CONVERT(NVARCHAR,[a]]b]) LIKE '%5%'"));
    g.AgregaFiltro(g.CondicionColumna(QStringLiteral("Total"), 1, QStringLiteral("5")));
    EXPECT_EQ(g.SentenciaConteoFiltrada(),
              QStringLiteral("SELECT * FROM (SELECT TC, SUM(CANTIDAD) AS Total FROM T GROUP BY TC) AS Filtro WHERE  "
                             "CONVERT(NVARCHAR,[Total]) LIKE '%5%'"));
    // An ORDER BY inside a literal is no clause of the statement.
    ZkDbGridSql l;
    // The words ORDER BY occur only between quotes here, so nothing is cut from the statement and
    // no ordering is added after the filter.
    l.sql = QStringLiteral("SELECT A.X FROM A JOIN B ON A.X = B.X WHERE A.N = ' ORDER BY X' ");
    l.mFiltro = QStringLiteral(" C");
    EXPECT_EQ(l.ConsultaPagina(1),
              QStringLiteral("SELECT * FROM (SELECT A.X FROM A JOIN B ON A.X = B.X WHERE A.N = ' ORDER BY X') AS Filtro "
                             "WHERE  C"));
}

TEST(ZkDbGridSqlTest, OrderByOneAndSeveralColumns)
{
    ZkDbGridSql m;
    m.sql = QStringLiteral(" SELECT * FROM T ORDER BY ID  ");
    // With direction 0 the title passed in is ignored and the statement's own clause is taken,
    // trailing blanks included.
    m.OrdenSent = 0;
    m.ArmarOrderBy(1, QStringLiteral("A"));
    EXPECT_EQ(m.OrderBy, QStringLiteral(" ORDER BY ID  "));

    // Order 2 gathers several columns. The clause is emptied first, or the one taken from the
    // statement would be the starting point.
    m.Order = 2;
    m.OrderBy.clear();
    // The steps build on each other, since OrderBy carries over from one to the next. Choosing A
    // again removes it from the front and appends it with its new direction, so B becomes the
    // first sort key; the removal leaves two blanks after "by".
    const struct {
        QString titulo;
        int sentido;
        QString clausula;
    } pasos[] = {
        {"A", 1, " Order by [A] Asc "},
        {"B", 2, " Order by [A] Asc , [B] Desc "},
        {"A", 2, " Order by  [B] Desc , [A] Desc "},
    };
    for (const auto& p : pasos) {
        m.OrdenSent = p.sentido;
        m.ArmarOrderBy(1, p.titulo);
        EXPECT_EQ(m.OrderBy, p.clausula);
    }
    // When the column chosen again is the only one, the clause is built anew, with no comma left
    // in front.
    m.OrderBy = QStringLiteral(" Order by [A] Asc ");
    m.OrdenSent = 2;
    m.ArmarOrderBy(1, QStringLiteral("A"));
    EXPECT_EQ(m.OrderBy, QStringLiteral(" Order by [A] Desc "));

    // One column at a time replaces the clause; 3 keeps it; the ordinal
    // column (no title) leaves it as it is.
    m.Order = 1;
    m.OrdenSent = 1;
    m.ArmarOrderBy(2, QStringLiteral("B"));
    EXPECT_EQ(m.OrderBy, QStringLiteral(" Order by [B] Asc "));
    // The direction is still 1 here, so it is the empty title that leaves the clause alone, not
    // the direction.
    m.ArmarOrderBy(0, QString());
    EXPECT_EQ(m.OrderBy, QStringLiteral(" Order by [B] Asc "));
    m.OrdenSent = 3;
    m.ArmarOrderBy(1, QStringLiteral("A"));
    EXPECT_EQ(m.OrderBy, QStringLiteral(" Order by [B] Asc "));
}
