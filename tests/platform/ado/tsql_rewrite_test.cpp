// The T-SQL rewrite: the SQLite text each form of the suite's statements
// turns into, how batches split, and the statement kinds.
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/VbError.h"

using ado::tsql::Statement;

namespace {

// The tables the statements below name, declared in a database in memory
// that the rewrite reads as the engine's catalog does.
class MemorySchema : public ado::tsql::Schema {
public:
    MemorySchema()
    {
        sqlite3_open(":memory:", &db_);
        // The declared types are what the tests depend on, because a day-first literal is
        // converted only beside a date column. In t those are f and i, while g, h, n and c are
        // text. CFG and MOV put date and text columns side by side, and V_MOV renames FECHA, so
        // that its type has to be followed through a view.
        sqlite3_exec(db_,
                     "CREATE TABLE t (f DATETIME, g VARCHAR(20), h VARCHAR(20), i DATETIME, n VARCHAR(4), "
                     "c VARCHAR(4), a INT, b INT);"
                     "CREATE TABLE V_TA_TPV (CODIGO VARCHAR(4), CONECTADO BIT, ULTIMA_DETECCION DATETIME);"
                     "CREATE TABLE V_MV_FALTANTES (ID INTEGER PRIMARY KEY AUTOINCREMENT, FechaHora DATETIME);"
                     "CREATE TABLE CFG (CLAVE VARCHAR(50), VALOR VARCHAR(255), FECHA DATETIME, DIA DATE);"
                     "CREATE TABLE MOV (ID INT, CLAVE VARCHAR(50), FECHA SMALLDATETIME, NOTA TEXT);"
                     "CREATE VIEW V_MOV AS SELECT m.ID, m.FECHA AS FechaMov, m.NOTA FROM MOV m;",
                     nullptr, nullptr, nullptr);
    }
    ~MemorySchema() override { sqlite3_close(db_); }
    QVector<Column> columns(const QString& database, const QString& table) override
    {
        ++asked;
        // An empty database name means the connection's own database. Any other is looked up as x,
        // a name under which nothing is attached here.
        return ado::tsql::tableColumns(db_, database.isEmpty() ? QStringLiteral("main") : QStringLiteral("x"), table);
    }
    int asked = 0;

private:
    sqlite3* db_ = nullptr;
};

// The schema is built on the first call and shared by the tests after it. That works because the
// statements are only translated and not run, so the tables stay as declared.
QVector<Statement> translate(const QString& tsql)
{
    static MemorySchema schema;
    return ado::tsql::translate(tsql, &schema);
}

// For input that must give exactly one plain statement. With another count it returns an empty
// text after reporting the failure, because st[0] might not exist.
QString one(const QString& tsql)
{
    const QVector<Statement> st = translate(tsql);
    EXPECT_EQ(st.size(), 1) << tsql.toStdString();
    if (st.size() != 1)
        return QString();
    EXPECT_EQ(st[0].kind, Statement::Sql) << tsql.toStdString();
    return st[0].sql;
}

struct Case {
    const char* tsql;
    const char* sqlite;
};

// A failed case does not stop the loop, so one run shows all the rows of a table that differ. The
// comparison is made on std::string, which the test output prints as readable text.
void runTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(one(QString::fromUtf8(c.tsql)).toStdString(), std::string(c.sqlite)) << "input: " << c.tsql;
}

QString kinds(const QVector<Statement>& st)
{
    // The kind is used as an index, so these names must stay in the order of the enum's values. A
    // new kind needs its name here at the same position.
    static const char* names[] = {"Sql", "Begin", "Commit", "Rollback", "NoOp", "Exec", "If"};
    QStringList out;
    for (const Statement& s : st)
        out << QString::fromLatin1(names[s.kind]);
    return out.join(QLatin1Char(' '));
}

// Returns what the refused text reports. If the text is accepted, the test fails here and the
// caller gets an empty ErrInfo, so its own checks fail too instead of reading an old error.
vb::ErrInfo errorOf(const QString& tsql)
{
    try {
        translate(tsql);
    } catch (const vb::VbError& e) {
        return e.info();
    }
    ADD_FAILURE() << "no error for " << tsql.toStdString();
    return {};
}

} // namespace

TEST(TsqlRewrite, TableHintsAndOwnerPrefixes)
{
    // Only the hint itself is taken out, and the blanks on both sides of it stay. Two before and
    // two after with(nolock) leave four, which is why the expected texts have odd gaps. The owner
    // dbo goes in any case and with or without brackets, before tables, columns and functions
    // alike.
    runTable({
        {"SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo = 1", "SELECT * FROM MA_CUENTAS    WHERE Codigo = 1"},
        {"SELECT * FROM V_MV_CPTE WITH(NOLOCK) WHERE ID = 1", "SELECT * FROM V_MV_CPTE  WHERE ID = 1"},
        {"SELECT * FROM T (NOLOCK) WHERE ID = 1", "SELECT * FROM T  WHERE ID = 1"},
        {"SELECT * FROM T a WITH (NOLOCK, INDEX(IX_A)) WHERE ID = 1", "SELECT * FROM T a  WHERE ID = 1"},
        {"SELECT * FROM AUX_MV_CPTE WITH (UPDLOCK, HOLDLOCK, FORCESEEK) WHERE ID > 1 ORDER BY ID",
         "SELECT * FROM AUX_MV_CPTE  WHERE ID > 1 ORDER BY ID"},
        {"SELECT * FROM A LEFT JOIN Stk_Stock_UDKG S WITH(NOEXPAND) ON A.ID = S.ID",
         "SELECT * FROM A LEFT JOIN Stk_Stock_UDKG S  ON A.ID = S.ID"},
        {"SELECT dbo.V_MV_Cpte.FECHA FROM dbo.V_MV_Cpte LEFT OUTER JOIN DBO.V_MA_ARTICULOS ON 1 = 1",
         "SELECT V_MV_Cpte.FECHA FROM V_MV_Cpte LEFT OUTER JOIN V_MA_ARTICULOS ON 1 = 1"},
        {"INSERT INTO [dbo].[V_TA_Input_Ventas] (A) VALUES (1)", "INSERT INTO [V_TA_Input_Ventas] (A) VALUES (1)"},
        {"SELECT DBO.FN_SOLO_FECHA(FECHA_HORA) FROM TA_COTIZACION", "SELECT FN_SOLO_FECHA(FECHA_HORA) FROM TA_COTIZACION"},
        // A WITH that is not followed by hints stays.
        {"SELECT a FROM t WHERE b = (1)", "SELECT a FROM t WHERE b = (1)"},
    });
}

TEST(TsqlRewrite, OtherDatabaseIsNamedForAttaching)
{
    // GESTION is named twice, once in brackets, and STATS once with its owner left out. This
    // covers both the removal of the owner and the counting of each database only once.
    const QVector<Statement> st =
        translate(QStringLiteral("SELECT TC, [NUMERO ASIENTO] FROM [GESTION].DBO.MV_ASIENTOS with(nolock) "
                                 "INNER JOIN STATS..T ON 1 = 1 INNER JOIN GESTION.dbo.U ON 2 = 2"));
    ASSERT_EQ(st.size(), 1);
    EXPECT_EQ(st[0].sql, QStringLiteral("SELECT TC, [NUMERO ASIENTO] FROM [GESTION].MV_ASIENTOS  "
                                        "INNER JOIN STATS.T ON 1 = 1 INNER JOIN GESTION.U ON 2 = 2"));
    // The names are listed without brackets, in the order in which they first appear. The
    // statement's own text keeps the brackets.
    EXPECT_EQ(st[0].databases, (QStringList{QStringLiteral("GESTION"), QStringLiteral("STATS")}));
}

TEST(TsqlRewrite, TopBecomesLimitAtEveryLevel)
{
    // The limit moves from the start of a SELECT to its end, behind its ORDER BY and inside its
    // own parenthesis. A closing line comment is dropped, since a LIMIT written after it would be
    // part of the comment. SQLite takes a LIMIT only at the end of a whole UNION, so a member with
    // a TOP is wrapped in a SELECT of its own.
    runTable({
        {"SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY "
         "DESCRIPCION",
         "SELECT DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS    WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION LIMIT 1000"},
        {"SELECT TOP 0 * FROM AUX_MV_CPTEQR", "SELECT * FROM AUX_MV_CPTEQR LIMIT 0"},
        {"select top 1 * from T", "select * from T LIMIT 1"},
        {"SELECT DISTINCT TOP (5) a FROM t", "SELECT DISTINCT a FROM t LIMIT (5)"},
        // Derived table, IN subquery and a line comment at the end.
        {"SELECT * FROM (SELECT TOP 5 a FROM t ORDER BY a) x WHERE a NOT IN (SELECT TOP 2 a FROM t) -- TOP 3",
         "SELECT * FROM (SELECT a FROM t ORDER BY a LIMIT 5) x WHERE a NOT IN (SELECT a FROM t LIMIT 2)"},
        // TOP 100 PERCENT keeps every row; the correlated subquery keeps its own limit.
        {"SELECT     TOP 100 PERCENT IdFamilia, (SELECT     TOP 1 idfamilia FROM fam a  Where a.IdFamilia < "
         "b.IdFamilia  ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b ORDER BY IdFamilia",
         "SELECT     IdFamilia, (SELECT     idfamilia FROM fam a  Where a.IdFamilia < b.IdFamilia  ORDER BY "
         "idfamilia DESC LIMIT 1) AS [relative] FROM V_TA_FAMILIAS b ORDER BY IdFamilia"},
        {"INSERT INTO t (a) SELECT TOP 3 b FROM u ORDER BY b", "INSERT INTO t (a) SELECT b FROM u ORDER BY b LIMIT 3"},
        // Members of a union keep their own limit; the final ORDER BY stays with the union.
        {"SELECT TOP 2 a FROM t UNION ALL SELECT TOP 1 b FROM u ORDER BY 1",
         "SELECT * FROM (SELECT a FROM t LIMIT 2) UNION ALL SELECT * FROM (SELECT b FROM u LIMIT 1) ORDER BY 1"},
        // TOP inside comments, strings and names is not touched.
        {"SELECT TOP 1 a /* TOP 2 with(nolock) dbo.x */ FROM [dbo.with(nolock)] WHERE b LIKE 'TOP 5 dbo.x -- /*'",
         "SELECT a /* TOP 2 with(nolock) dbo.x */ FROM [dbo.with(nolock)] WHERE b LIKE 'TOP 5 dbo.x -- /*' LIMIT 1"},
    });
}

TEST(TsqlRewrite, Functions)
{
    // LEFT and RIGHT are functions only before a parenthesis; otherwise they belong to a join or
    // are a name, as in LEFT JOIN_T. SUBSTRING becomes the built-in substr when its start and
    // length are plain numbers, and tsql_substring when the start is a column. Date parts and the
    // types of CONVERT and CAST are not values in SQLite, so they are passed as quoted texts. The
    // result of a function has no collation in SQLite, hence the COLLATE after the text it is
    // compared with.
    runTable({
        {"SELECT ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM T", "SELECT IFNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM T"},
        {"SELECT * FROM T WHERE LEFT(CLAVE,10) ='COLOR_ART_'",
         "SELECT * FROM T WHERE substr(CLAVE,1,10) ='COLOR_ART_' COLLATE KELOCI"},
        {"SELECT RIGHT(a, 2), LEFT JOIN_T FROM t LEFT JOIN u ON 1=1 RIGHT OUTER JOIN v ON 2=2",
         "SELECT tsql_right(a, 2), LEFT JOIN_T FROM t LEFT JOIN u ON 1=1 RIGHT OUTER JOIN v ON 2=2"},
        {"SELECT Len (LTrim(RTrim(a.IdFamilia))) FROM t", "SELECT tsql_len (LTrim(RTrim(a.IdFamilia))) FROM t"},
        {"SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = ' ' AND "
         "CHARINDEX('e',IDARTIculo,1) = 0",
         "SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE substr(IDARTICULO,1,1) = ' ' COLLATE KELOCI AND "
         "tsql_charindex('e',IDARTIculo,1) = 0"},
        {"SELECT SUBSTRING(a, b, 2) FROM t", "SELECT tsql_substring(a, b, 2) FROM t"},
        {"select  getDate() as fecha", "select  tsql_getdate() as fecha"},
        {"SELECT DATEADD (d , ISNULL(A.Largo , 1) ,B.FECHA ) FROM A",
         "SELECT tsql_dateadd ('d', IFNULL(A.Largo , 1) ,B.FECHA ) FROM A"},
        {"SELECT DATEDIFF(dd, a, b), DATEPART(yy, f), YEAR(f) FROM t",
         "SELECT tsql_datediff('dd', a, b), tsql_datepart('yy', f), tsql_datepart('year', f) FROM t"},
        {"SELECT CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], CONVERT(Decimal(14,2),[IMPORTE]) AS [IMPORTE] FROM T",
         "SELECT tsql_convert('NVARCHAR',[FECHA],103) AS [FECHA], tsql_convert('Decimal(14,2)',[IMPORTE]) AS [IMPORTE] "
         "FROM T"},
        {"SELECT ISNULL(CAST(S.CantidadUD AS decimal(15,2)),0) AS Stock FROM S",
         "SELECT IFNULL(tsql_convert('decimal(15,2)', S.CantidadUD),0) AS Stock FROM S"},
        {"SELECT REPLICATE('0', 3), STR(a, 6, 1), ROUND(a, 2) FROM t",
         "SELECT tsql_replicate('0', 3), tsql_str(a, 6, 1), tsql_round(a, 2) FROM t"},
        {"SELECT @@IDENTITY AS ID FROM AUX_MV_CPTE", "SELECT last_insert_rowid() AS ID FROM AUX_MV_CPTE"},
        {"SELECT SCOPE_IDENTITY()", "SELECT last_insert_rowid()"},
    });
}

TEST(TsqlRewrite, PlusConcatenatesTextAndAddsNumbers)
{
    // One operand known to be text makes the plus a ||, two numbers leave it as it is, and
    // anything else goes to tsql_plus, which sees the values. Chains group from the left: Cliente
    // + Codigo + Sucursal becomes a call inside a call. UPPER and a CONVERT to varchar count as
    // text and LEN as a number, so these need no call.
    runTable({
        {"SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS TELEFONO FROM C",
         "SELECT CODIGO, (TELEFONO || IFNULL(' - ' || NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS TELEFONO FROM C"},
        // Two columns of unknown type: decided per row.
        {"SELECT  Nombre, Cliente + Codigo + Sucursal AS Id From ma_destinatarios",
         "SELECT  Nombre, tsql_plus(tsql_plus(Cliente, Codigo), Sucursal) AS Id From ma_destinatarios"},
        {"SELECT 1 + 2, a + 1 FROM t", "SELECT 1 + 2, tsql_plus(a, 1) FROM t"},
        // SQLite's || binds tighter than * and -: operands are kept whole.
        {"SELECT 'a' + b * 2, a - b + 'x' FROM t", "SELECT 'a' || (b * 2), (a - b) || 'x' FROM t"},
        {"SELECT CASE WHEN x = 1 THEN 'a' + b ELSE c END + 'z' FROM t",
         "SELECT CASE WHEN x = 1 THEN 'a' || b ELSE c END || 'z' FROM t"},
        {"SELECT UPPER(a) + b, LEN(a) + 1, CONVERT(varchar(10), n) + c FROM t",
         "SELECT UPPER(a) || b, tsql_len(a) + 1, tsql_convert('varchar(10)', n) || c FROM t"},
        // A plus inside a string is text.
        {"SELECT 'a + b' FROM t", "SELECT 'a + b' FROM t"},
    });
}

TEST(TsqlRewrite, LiteralsDatesAndComparisons)
{
    // The time is read along with the date, so 1:05:07 p.m. becomes 13:05:07. 31 February is no
    // date, so that text stays and only loses its N. Binary literals get whole bytes: 0xA is
    // padded to X'0A' and a bare 0x is the empty X''. COLLATE follows a compared text such as 'X',
    // but not '0005', ' 5' or the members of an IN list, where SQLite uses the collation of the
    // left side.
    runTable({
        {"SELECT * FROM t WHERE f = '01/02/2024'", "SELECT * FROM t WHERE f = '2024-02-01 00:00:00'"},
        {"UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '1/2/2024 13:05' WHERE CODIGO = 'X'",
         "UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '2024-02-01 13:05:00' WHERE CODIGO = 'X' COLLATE "
         "KELOCI"},
        {"INSERT INTO V_MV_FALTANTES (FechaHora) values('25/12/2023 23:59:58')",
         "INSERT INTO V_MV_FALTANTES (FechaHora) values('2023-12-25 23:59:58')"},
        {"SELECT * FROM t WHERE i = '01/02/2024 1:05:07 p.m.'", "SELECT * FROM t WHERE i = '2024-02-01 13:05:07'"},
        // Not a valid date, a pattern, or not the whole literal: unchanged.
        {"SELECT * FROM t WHERE g = N'31/02/2024'", "SELECT * FROM t WHERE g = '31/02/2024'"},
        {"SELECT * FROM t WHERE h LIKE '01/02/2024'", "SELECT * FROM t WHERE h LIKE '01/02/2024'"},
        {"SELECT * FROM t WHERE h = 'x 01/02/2024'", "SELECT * FROM t WHERE h = 'x 01/02/2024' COLLATE KELOCI"},
        // Quotes, comment marks and brackets inside literals survive as written.
        {"SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  'O''Brien -- /* [x]'",
         "SELECT * FROM MA_CUENTAS    WHERE Codigo =  'O''Brien -- /* [x]' COLLATE KELOCI"},
        {"SELECT [a'b], \"c--d\" FROM [t /* x */]", "SELECT [a'b], \"c--d\" FROM [t /* x */]"},
        {"SELECT * FROM t WHERE n = '0005' AND c = ' 5'", "SELECT * FROM t WHERE n = '0005' AND c = ' 5'"},
        // Binary literals (SQLite reads 0x... as an integer).
        {"UPDATE t SET a = 0x00FF27, b = 0xA, g = 0x WHERE h = 'x'",
         "UPDATE t SET a = X'00FF27', b = X'0A', g = X'' WHERE h = 'x' COLLATE KELOCI"},
        {"SELECT * FROM t WHERE n IN ('a', 'b') AND 'x' = 'X '",
         "SELECT * FROM t WHERE n IN ('a', 'b') AND 'x' COLLATE KELOCI = 'X ' COLLATE KELOCI"},
    });
}

// A day-first literal becomes a date only where it meets one, as the server
// converts it; everywhere else it stays as written.
TEST(TsqlRewrite, DayFirstLiteralsBecomeDatesOnlyWhereTheyMeetADate)
{
    // The same literal often stands twice in a statement, once beside a date and once beside a
    // text, so converting both or neither fails. CFG has its columns in the order CLAVE, VALOR,
    // FECHA, DIA, so an INSERT without a list converts the third and fourth values. The arguments
    // of CONVERT stay because its style decides how they are read: style 101 puts the month first,
    // and '05/03/2024' turned around beforehand would be another day.
    runTable({
        // Given to columns: by the column list, or the table's columns in order.
        {"INSERT INTO CFG (CLAVE, VALOR, FECHA) VALUES ('INICIO', '01/01/2000', '01/01/2000')",
         "INSERT INTO CFG (CLAVE, VALOR, FECHA) VALUES ('INICIO', '01/01/2000', '2000-01-01 00:00:00')"},
        {"INSERT CFG VALUES ('A', '02/01/2000', '02/01/2000', '03/01/2000'), ('B', ('04/01/2000'), NULL, NULL)",
         "INSERT INTO CFG VALUES ('A', '02/01/2000', '2000-01-02 00:00:00', '2000-01-03 00:00:00'), ('B', "
         "('04/01/2000'), NULL, NULL)"},
        {"INSERT INTO MOV (ID, FECHA, NOTA) SELECT 1, '05/01/2000', '05/01/2000' UNION ALL SELECT ID, "
         "'06/01/2000' AS F, CLAVE FROM CFG",
         "INSERT INTO MOV (ID, FECHA, NOTA) SELECT 1, '2000-01-05 00:00:00', '05/01/2000' UNION ALL SELECT ID, "
         "'2000-01-06 00:00:00' AS F, CLAVE FROM CFG"},
        {"UPDATE CFG SET VALOR = '01/01/2000', FECHA = '01/01/2000 10:30' WHERE CLAVE = '01/01/2000'",
         "UPDATE CFG SET VALOR = '01/01/2000', FECHA = '2000-01-01 10:30:00' WHERE CLAVE = '01/01/2000'"},
        // A value given by a CASE or an ISNULL is converted as a whole.
        {"UPDATE CFG SET FECHA = CASE WHEN VALOR = 'X' THEN '02/01/2000' ELSE ISNULL(DIA, '03/01/2000') END, VALOR = "
         "ISNULL(VALOR, '04/01/2000')",
         "UPDATE CFG SET FECHA = CASE WHEN VALOR = 'X' THEN '2000-01-02 00:00:00' ELSE IFNULL(DIA, "
         "'2000-01-03 00:00:00') END, VALOR = IFNULL(VALOR, '04/01/2000')"},
        {"INSERT INTO CFG (CLAVE, FECHA) VALUES (CASE WHEN 1 = 1 THEN '05/01/2000' END, COALESCE(NULL, ('06/01/2000')))",
         "INSERT INTO CFG (CLAVE, FECHA) VALUES (CASE WHEN 1 = 1 THEN '05/01/2000' END, COALESCE(NULL, "
         "('2000-01-06 00:00:00')))"},
        {"UPDATE c SET c.FECHA = '07/01/2000' FROM CFG c JOIN MOV m ON m.CLAVE = c.CLAVE AND m.FECHA < '08/01/2000'",
         "UPDATE c SET c.FECHA = '2000-01-07 00:00:00' FROM CFG c JOIN MOV m ON m.CLAVE = c.CLAVE AND m.FECHA < "
         "'2000-01-08 00:00:00'"},
        {"DELETE CFG WHERE FECHA < '01/01/2000' AND VALOR <> '01/01/2000'",
         "DELETE FROM CFG WHERE FECHA < '2000-01-01 00:00:00' AND VALOR <> '01/01/2000'"},
        // Compared with a column, an alias, a view's column, a derived table's column.
        {"SELECT * FROM CFG c WHERE c.VALOR = '01/01/2000' OR '01/01/2000' <= c.FECHA OR dbo.CFG.DIA > '02/01/2000'",
         "SELECT * FROM CFG c WHERE c.VALOR = '01/01/2000' OR '2000-01-01 00:00:00' <= c.FECHA OR CFG.DIA > "
         "'2000-01-02 00:00:00'"},
        {"SELECT * FROM V_MOV with(nolock) WHERE FechaMov >= '01/02/2024' AND NOTA = '01/02/2024'",
         "SELECT * FROM V_MOV  WHERE FechaMov >= '2024-02-01 00:00:00' AND NOTA = '01/02/2024'"},
        {"SELECT * FROM (SELECT FECHA AS F, VALOR FROM CFG) X WHERE X.F > '01/02/2024' AND X.VALOR = '01/02/2024'",
         "SELECT * FROM (SELECT FECHA AS F, VALOR FROM CFG) X WHERE X.F > '2024-02-01 00:00:00' AND X.VALOR = "
         "'01/02/2024'"},
        {"SELECT * FROM (SELECT * FROM MOV) X WHERE FECHA = '01/02/2024' AND NOTA = '01/02/2024'",
         "SELECT * FROM (SELECT * FROM MOV) X WHERE FECHA = '2024-02-01 00:00:00' AND NOTA = '01/02/2024'"},
        {"SELECT * FROM MOV WHERE FECHA BETWEEN '01/02/2024' AND '29/02/2024 23:59' AND NOTA BETWEEN '01/02/2024' "
         "AND '02/02/2024' AND FECHA NOT IN ('03/02/2024', ('04/02/2024')) AND CLAVE IN ('03/02/2024')",
         "SELECT * FROM MOV WHERE FECHA BETWEEN '2024-02-01 00:00:00' AND '2024-02-29 23:59:00' AND NOTA BETWEEN "
         "'01/02/2024' AND '02/02/2024' AND FECHA NOT IN ('2024-02-03 00:00:00', ('2024-02-04 00:00:00')) AND CLAVE "
         "IN ('03/02/2024')"},
        // A correlated subquery sees the query around it.
        {"SELECT * FROM CFG c WHERE EXISTS (SELECT 1 FROM MOV m WHERE m.CLAVE = c.CLAVE AND c.FECHA > '01/02/2024')",
         "SELECT * FROM CFG c WHERE EXISTS (SELECT 1 FROM MOV m WHERE m.CLAVE = c.CLAVE AND c.FECHA > "
         "'2024-02-01 00:00:00')"},
        // Date expressions: functions, ISNULL, CASE, aggregates, a subquery's value.
        {"SELECT ISNULL(FECHA, '01/01/1900'), ISNULL(VALOR, '01/01/1900'), CASE WHEN CLAVE = 'X' THEN FECHA ELSE "
         "'01/01/1900' END, NULLIF(FECHA, '01/01/1900') FROM CFG WHERE GETDATE() > '01/01/2000' AND DATEADD(day, 1, "
         "FECHA) < '02/01/2000' AND CONVERT(datetime, VALOR, 103) = '03/01/2000' AND FECHA + 1 > '04/01/2000'",
         "SELECT IFNULL(FECHA, '1900-01-01 00:00:00'), IFNULL(VALOR, '01/01/1900'), CASE WHEN CLAVE = 'X' COLLATE "
         "KELOCI THEN FECHA ELSE '1900-01-01 00:00:00' END, NULLIF(FECHA, '1900-01-01 00:00:00') FROM CFG WHERE "
         "tsql_getdate() > '2000-01-01 00:00:00' AND tsql_dateadd('day', 1, FECHA) < '2000-01-02 00:00:00' AND "
         "tsql_convert('datetime', VALOR, 103) = '2000-01-03 00:00:00' AND tsql_plus(FECHA, 1) > "
         "'2000-01-04 00:00:00'"},
        {"SELECT CLAVE FROM MOV GROUP BY CLAVE HAVING MAX(FECHA) > '01/01/2000' AND (SELECT MIN(FECHA) FROM MOV) < "
         "'02/01/2000' AND MAX(NOTA) = '01/01/2000'",
         "SELECT CLAVE FROM MOV GROUP BY CLAVE HAVING MAX(FECHA) > '2000-01-01 00:00:00' AND (SELECT MIN(FECHA) FROM "
         "MOV) < '2000-01-02 00:00:00' AND MAX(NOTA) = '01/01/2000'"},
        {"SELECT CASE FECHA WHEN '01/01/2000' THEN 1 END, CASE NOTA WHEN '01/01/2000' THEN 1 END FROM MOV",
         "SELECT CASE FECHA WHEN '2000-01-01 00:00:00' THEN 1 END, CASE NOTA WHEN '01/01/2000' THEN 1 END FROM MOV"},
        // The functions read the texts themselves; a select item, a pattern, a column of
        // no known table and N'' texts stay as written.
        {"SELECT '01/01/2000' AS Inicio, DATEDIFF(day, '01/01/2000', FECHA), CONVERT(datetime, '05/03/2024', 101), "
         "CAST('01/02/2024' AS datetime), YEAR('25/12/2023') FROM MOV WHERE NOTA LIKE '01/01/2000' AND X.Y = "
         "N'01/01/2000' AND Z = '01/01/2000'",
         "SELECT '01/01/2000' AS Inicio, tsql_datediff('day', '01/01/2000', FECHA), tsql_convert('datetime', "
         "'05/03/2024', 101), tsql_convert('datetime', '01/02/2024'), tsql_datepart('year', '25/12/2023') FROM MOV "
         "WHERE NOTA LIKE '01/01/2000' AND X.Y = '01/01/2000' AND Z = '01/01/2000'"},
        // The default of a date column.
        {"CREATE TABLE N (A datetime NOT NULL DEFAULT '01/01/1900', B varchar(10) DEFAULT ('01/01/1900'), C "
         "smalldatetime DEFAULT ('02/01/1900'))",
         "CREATE TABLE N (A datetime NOT NULL DEFAULT '1900-01-01 00:00:00', B varchar(10) COLLATE KELOCI DEFAULT "
         "('01/01/1900') CONSTRAINT len_B CHECK (length(B) <= 10), C smalldatetime DEFAULT ('1900-01-02 00:00:00'))"},
    });
    // A NUL inside a text reaches SQLite as the text's bytes (SQLite ends a
    // statement at a NUL).
    EXPECT_EQ(one(QStringLiteral("SELECT * FROM t WHERE h = 'a") + QChar(0) + QStringLiteral("b'")),
              QStringLiteral("SELECT * FROM t WHERE h = (CAST(X'610062' AS TEXT)) COLLATE KELOCI"));
    // An IF condition reads the tables it names.
    const QVector<Statement> st = translate(QStringLiteral(
        "IF EXISTS (SELECT 1 FROM CFG WHERE FECHA = '01/01/2000' AND VALOR = '01/01/2000') DELETE CFG"));
    // The condition of an IF becomes a SELECT that gives a row when it holds. The dates in it
    // follow the same rule as elsewhere: the literal beside FECHA changes and the one beside VALOR
    // does not.
    ASSERT_EQ(st.size(), 1);
    EXPECT_EQ(st[0].sql, QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM CFG WHERE FECHA = '2000-01-01 00:00:00' "
                                        "AND VALOR = '01/01/2000')"));
    // Without a schema no column is known to hold dates.
    const QVector<Statement> bare = ado::tsql::translate(
        QStringLiteral("UPDATE CFG SET FECHA = '01/01/2000' WHERE FECHA = '01/01/2000'"));
    // This call passes no schema, so even the value given to FECHA stays as written. The type is
    // never concluded from the column's name or from the look of the literal.
    EXPECT_EQ(bare[0].sql, QStringLiteral("UPDATE CFG SET FECHA = '01/01/2000' WHERE FECHA = '01/01/2000'"));
}

TEST(TsqlRewrite, StatementForms)
{
    // SQLite does not enforce the length of a varchar, so each such column gets a CHECK beside its
    // collation. An IDENTITY column has to be SQLite's INTEGER PRIMARY KEY to count by itself, and
    // as a table has only one primary key, the declared one on CODIGO becomes UNIQUE. SQLite adds
    // one column per ALTER TABLE, so a list of two gives two commands, joined by a semicolon in a
    // single Statement.
    runTable({
        {"DELETE AUX_MV_CPTE WHERE USUARIO = 'x'", "DELETE FROM AUX_MV_CPTE WHERE USUARIO = 'x' COLLATE KELOCI"},
        {"delete s_ta_equiv where idarticulo = 'A'", "delete FROM s_ta_equiv where idarticulo = 'A' COLLATE KELOCI"},
        {"DELETE FROM t", "DELETE FROM t"},
        {"INSERT t VALUES (1)", "INSERT INTO t VALUES (1)"},
        {"TRUNCATE TABLE t", "DELETE FROM t"},
        {"ALTER TABLE dbo.ARTICULOS ADD PESO decimal(10,2) Not Null  CONSTRAINT DF_ARTICULOS_PESO DEFAULT (0)",
         "ALTER TABLE ARTICULOS ADD PESO decimal(10,2) Not Null  CONSTRAINT DF_ARTICULOS_PESO DEFAULT (0)"},
        {"ALTER TABLE T ADD A varchar(5) NULL, B int",
         "ALTER TABLE T ADD A varchar(5) COLLATE KELOCI NULL CONSTRAINT len_A CHECK (length(A) <= 5);"
         "ALTER TABLE T ADD B int"},
        {"CREATE TABLE dbo.T (ID int IDENTITY(1,1) NOT NULL, CODIGO varchar(10) NOT NULL, [NUMERO ASIENTO] "
         "nvarchar(20), OBS TEXT, N int, CONSTRAINT PK_T PRIMARY KEY CLUSTERED (CODIGO)) ON [PRIMARY]",
         "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT   NOT NULL, CODIGO varchar(10) COLLATE KELOCI NOT NULL "
         "CONSTRAINT len_CODIGO CHECK (length(CODIGO) <= 10), [NUMERO ASIENTO] nvarchar(20) COLLATE KELOCI CONSTRAINT "
         "[len_NUMERO ASIENTO] CHECK (length([NUMERO ASIENTO]) <= 20), OBS TEXT COLLATE KELOCI, N int, CONSTRAINT PK_T "
         "UNIQUE (CODIGO))"},
        // A definition already in the embedded form is left as it is.
        {"CREATE TABLE U (C VARCHAR(4) COLLATE KELOCI NOT NULL CONSTRAINT len_C CHECK (length(C) <= 4))",
         "CREATE TABLE U (C VARCHAR(4) COLLATE KELOCI NOT NULL CONSTRAINT len_C CHECK (length(C) <= 4))"},
    });
}

TEST(TsqlBatch, ScriptOfOneStatementPerLine)
{
    // The transactional script runner's form: "BEGIN TRANSACTION " CR CR, then CR + statement per entry, CR.
    const QString script = QStringLiteral(
        "BEGIN TRANSACTION \r\r\rINSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC1','ANA')\r"
        "UPDATE Control_Acceso SET Maquina = 'PC1',Usuario = 'ANA'  WHERE ID = 5\r");
    // The lines end in a bare CR and no semicolon parts the statements, so the INSERT and the
    // UPDATE are split only because a new line begins with a verb. The run of three CRs and the
    // one at the end give no empty statements.
    const QVector<Statement> st = translate(script);
    EXPECT_EQ(kinds(st), QStringLiteral("Begin Sql Sql"));
    ASSERT_EQ(st.size(), 3);
    EXPECT_EQ(st[1].sql, QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC1','ANA')"));
    EXPECT_EQ(st[2].sql, QStringLiteral("UPDATE Control_Acceso SET Maquina = 'PC1',Usuario = 'ANA'  WHERE ID = 5"));

    // A GO line takes a place in the result as a NoOp, so code that goes through the statements by
    // position has to count it.
    EXPECT_EQ(kinds(translate(QStringLiteral("BEGIN TRAN\r\nINSERT INTO t VALUES (1)\r\nGO\r\nINSERT INTO t VALUES "
                                             "(2)\r\nGO\r\nCOMMIT TRANSACTION"))),
              QStringLiteral("Begin Sql NoOp Sql NoOp Commit"));
    // A transaction's name, as in COMMIT TRAN T1, must not be taken for the start of something
    // else, and ROLLBACK is complete with no word after it.
    EXPECT_EQ(kinds(translate(QStringLiteral("COMMIT TRAN T1\nROLLBACK TRANSACTION\nROLLBACK\nBEGIN TRANSACTION t2"))),
              QStringLiteral("Commit Rollback Rollback Begin"));
    // Nothing between two semicolons means no statement at all, not a NoOp. The same holds for a
    // batch of blanks and a comment, on the next line.
    EXPECT_EQ(kinds(translate(QStringLiteral("SELECT 1; SELECT 2;;"))), QStringLiteral("Sql Sql"));
    EXPECT_TRUE(translate(QStringLiteral("  \r\n -- nothing\r\n")).isEmpty());
}

TEST(TsqlBatch, StatementsSpanningLinesStayWhole)
{
    // Each text has a line or a word that could begin a statement of its own: the SET of an
    // UPDATE, the SELECT after an INSERT or a UNION, the DROP of an ALTER. Splitting there would
    // run half a statement, and an UPDATE without its WHERE would change the whole table. Verbs
    // inside a string, a bracketed name, a comment or after a dot do not count either.
    const char* whole[] = {
        "SELECT a\r\nFROM t\r\nWHERE b = 1",
        "UPDATE t\rSET a = 1\rWHERE b = 2",
        "INSERT INTO AUX_MV_CPTE \r\n SELECT TC, USUARIO FROM X",
        "SELECT a FROM t\r\nUNION\r\nSELECT b FROM u",
        "SELECT CASE WHEN a = 1 THEN 'x' ELSE 'y' END\nFROM t",
        "ALTER TABLE t\nDROP COLUMN c",
        "SELECT 'SELECT' + ' DELETE', [UPDATE] FROM t -- INSERT\nWHERE 1 = 1",
        "SELECT t.Print, t.Use FROM t",
    };
    for (const char* s : whole)
        EXPECT_EQ(kinds(translate(QString::fromLatin1(s))), QStringLiteral("Sql")) << s;
}

TEST(TsqlBatch, SetOptionsAreNoOps)
{
    // Seven options and a blank after the last semicolon give exactly seven entries.
    const QVector<Statement> st = translate(
        QStringLiteral("SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; SET "
                       "ARITHABORT ON; SET CONCAT_NULL_YIELDS_NULL ON; SET NUMERIC_ROUNDABORT OFF; "));
    EXPECT_EQ(kinds(st), QStringLiteral("NoOp NoOp NoOp NoOp NoOp NoOp NoOp"));
    // SET TRANSACTION ISOLATION LEVEL is an option like the others and must not come out as the
    // beginning of a transaction. Here only line ends part the statements.
    EXPECT_EQ(kinds(translate(QStringLiteral("SET NOCOUNT ON\nSET DATEFORMAT dmy\nSET TRANSACTION ISOLATION LEVEL READ "
                                             "UNCOMMITTED\nSELECT 1\nSET NOCOUNT OFF"))),
              QStringLiteral("NoOp NoOp NoOp Sql NoOp"));
}

TEST(TsqlBatch, ConditionalBatches)
{
    QVector<Statement> st = translate(QStringLiteral(
        "if not exists(select idrubro from v_ta_rubros where idrubro = '01') insert into v_ta_rubros (idrubro, "
        "descripcion) values ('01','X') else update v_ta_rubros set descripcion = 'X' where idrubro = '01'"));
    ASSERT_EQ(kinds(st), QStringLiteral("If"));
    // The NOT is taken out of the condition and kept as a flag. The SELECT below asks for the
    // positive EXISTS, so whoever runs it has to turn the answer around: for a missing rubro it
    // gives no row, and the THEN branch is the one to run.
    EXPECT_TRUE(st[0].negate);
    EXPECT_EQ(st[0].sql,
              QStringLiteral("SELECT 1 WHERE exists(select idrubro from v_ta_rubros where idrubro = '01')"));
    EXPECT_EQ(kinds(st[0].thenBranch), QStringLiteral("Sql"));
    // The ELSE stands on the same line as the INSERT before it, so it has to end that statement
    // and open the other branch.
    EXPECT_EQ(st[0].elseBranch.size(), 1);
    EXPECT_EQ(st[0].elseBranch[0].sql,
              QStringLiteral("update v_ta_rubros set descripcion = 'X' where idrubro = '01'"));

    st = translate(QStringLiteral("IF EXISTS (SELECT 1 FROM [GESTION].dbo.t WHERE a = 1)\nBEGIN\n  UPDATE t SET b = 2 "
                                  "WHERE a = 1\n  DELETE u WHERE a = 1\nEND\nELSE\nBEGIN\n  INSERT INTO t (a, b) VALUES "
                                  "(1, 2)\nEND\nSELECT * FROM t"));
    // The SELECT after the last END belongs to the batch and not to the ELSE, so it comes out as a
    // second statement beside the If.
    ASSERT_EQ(kinds(st), QStringLiteral("If Sql"));
    EXPECT_FALSE(st[0].negate);
    // The databases named in the condition are listed on the If itself, since the condition is run
    // before either branch.
    EXPECT_EQ(st[0].databases, QStringList{QStringLiteral("GESTION")});
    // BEGIN and END around a branch only group it. They leave no Begin among the kinds, which is
    // kept for transactions.
    EXPECT_EQ(kinds(st[0].thenBranch), QStringLiteral("Sql Sql"));
    EXPECT_EQ(kinds(st[0].elseBranch), QStringLiteral("Sql"));

    // A condition need not be an EXISTS. Any comparison fits behind SELECT 1 WHERE, and without an
    // ELSE the second branch is an empty list.
    st = translate(QStringLiteral("IF (SELECT COUNT(*) FROM t) > 2 DELETE t"));
    ASSERT_EQ(kinds(st), QStringLiteral("If"));
    EXPECT_EQ(st[0].sql, QStringLiteral("SELECT 1 WHERE (SELECT COUNT(*) FROM t) > 2"));
    EXPECT_TRUE(st[0].elseBranch.isEmpty());
}

TEST(TsqlBatch, ExecutesProcedures)
{
    QVector<Statement> st = translate(QStringLiteral("exec pr_crosstab  'a', 'O''Brien', NULL, -5, 1.5, N'x'"));
    ASSERT_EQ(kinds(st), QStringLiteral("Exec"));
    EXPECT_EQ(st[0].procedure, QStringLiteral("pr_crosstab"));
    // Arguments arrive as values and not as SQL: quotes are undoubled, the N prefix is gone, NULL
    // is an invalid QVariant, -5 is a 64-bit integer with its sign and 1.5 a double.
    EXPECT_EQ(st[0].args, (QVariantList{QStringLiteral("a"), QStringLiteral("O'Brien"), QVariant(), QVariant(-5LL),
                                        QVariant(1.5), QStringLiteral("x")}));
    // Day-first dates reach procedures as the suite wrote them.
    st = translate(QStringLiteral("exec ZK_RP_SALDOVALORIZADO  '31/01/2024', '1'"));
    // No column is known for an argument, so the date is handed over unchanged and the procedure
    // has to read it itself.
    EXPECT_EQ(st[0].args, (QVariantList{QStringLiteral("31/01/2024"), QStringLiteral("1")}));

    st = translate(QStringLiteral("EXECUTE dbo.sp1_getCfg @Campo = 'ABC'\nEXEC [GESTION].dbo.[pr_x]\nSELECT 1"));
    // Without semicolons, a new EXEC or SELECT line ends the argument list of the call before it.
    ASSERT_EQ(kinds(st), QStringLiteral("Exec Exec Sql"));
    EXPECT_EQ(st[0].procedure, QStringLiteral("sp1_getCfg"));
    // The parameter name @Campo is dropped and only its value is kept, so arguments are known by
    // position alone.
    EXPECT_EQ(st[0].args, QVariantList{QStringLiteral("ABC")});
    EXPECT_EQ(st[1].procedure, QStringLiteral("pr_x"));
    EXPECT_TRUE(st[1].args.isEmpty());

    // A text given to EXEC in parentheses is split as a batch of its own, after its doubled quotes
    // are undone. Its two statements take the place of the call, so no Exec remains.
    EXPECT_EQ(kinds(translate(QStringLiteral("exec('SELECT 1; DELETE t WHERE a = ''x''')"))), QStringLiteral("Sql Sql"));
}

TEST(TsqlBatch, UnreadableTextIsASyntaxError)
{
    // The message names the place of the fault: the unclosed text as it was written, the
    // parenthesis without a partner, or the word that does not fit. PERCENT is refused here
    // because of the 50, while 100 PERCENT is accepted in the TOP test above.
    struct Bad {
        const char* tsql;
        const char* description;
    } bad[] = {
        {"SELECT 'it''s", "Falta la comilla de cierre después de la cadena de caracteres 'it''s'."},
        {"SELECT [a", "Falta la comilla de cierre después de la cadena de caracteres 'a'."},
        {"SELECT /* x", "Falta la marca de fin de comentario '*/'. (/* x)"},
        {"SELECT (a", "Sintaxis incorrecta cerca de '('."},
        {"SELECT a)", "Sintaxis incorrecta cerca de ')'."},
        {"SELECT TOP 50 PERCENT a FROM t", "Sintaxis incorrecta cerca de 'PERCENT'."},
        {"SET @x = 1", "Sintaxis incorrecta cerca de '@x'."},
        {"ELSE SELECT 1", "Sintaxis incorrecta cerca de 'ELSE'."},
        // A column item that starts with the reserved word names no column.
        {"CREATE TABLE T (IDENTITY(1,1))", "Sintaxis incorrecta cerca de 'IDENTITY'."},
        {"CREATE TABLE T (ID int, identity (1, 1) PRIMARY KEY)", "Sintaxis incorrecta cerca de 'identity'."},
    };
    for (const Bad& b : bad) {
        // The numbers and the state are the same for each of these texts. Only the description
        // tells one fault from another, so it is compared whole.
        const vb::ErrInfo e = errorOf(QString::fromLatin1(b.tsql));
        EXPECT_EQ(e.Number, vb::hresult(0x80040E14)) << b.tsql;
        EXPECT_EQ(e.NativeError, 102) << b.tsql;
        EXPECT_EQ(e.SQLState, QStringLiteral("42000")) << b.tsql;
        EXPECT_EQ(e.Description, QString::fromUtf8(b.description)) << b.tsql;
    }
}

namespace {

QString times(const char* piece, int n)
{
    // Used to build texts that are too long or too deep to be written out. With a count of zero it
    // gives an empty text.
    return QString::fromLatin1(piece).repeated(n);
}

// Text that nests `levels` levels, each through one road of the rewrite.
struct Nesting {
    const char* road;
    // Takes the number of levels and returns a statement nested that deep. The limit test calls it
    // with values on both sides of the limit.
    std::function<QString(int)> text;
};

const std::vector<Nesting>& nestings()
{
    // Each entry nests through one construct, so a limit missed by one of them shows under its own
    // name. Several also carry a day-first literal beside the nesting, so that the statement has a
    // date to convert as well.
    static const std::vector<Nesting> n = {
        {"parentheses", [](int l) { return QStringLiteral("SELECT ") + times("(", l) + QStringLiteral("1") + times(")", l); }},
        {"parentheses beside a date",
         [](int l) {
             return QStringLiteral("SELECT * FROM t WHERE f = '01/02/2020' AND a = ") + times("(", l)
                 + QStringLiteral("b") + times(")", l);
         }},
        {"subqueries",
         [](int l) {
             // The innermost (1) is a parenthesis and so a level of its own. The subqueries are
             // therefore repeated l - 1 times: for l = 3 there are two of them around it.
             return QStringLiteral("SELECT * FROM t WHERE f = '01/02/2020' AND a IN ")
                 + times("(SELECT a FROM t WHERE f = '01/02/2020' AND a IN ", l - 1) + QStringLiteral("(1)")
                 + times(")", l - 1);
         }},
        {"CASE",
         [](int l) {
             return QStringLiteral("SELECT * FROM t WHERE f = '01/02/2020' AND f = ") + times("CASE WHEN a = 1 THEN ", l)
                 + QStringLiteral("f") + times(" END", l);
         }},
        {"CASE in parentheses",
         [](int l) {
             // Each piece opens a parenthesis and a CASE, which are two levels, hence half the
             // repetitions. An odd l loses one level in the division.
             return QStringLiteral("SELECT * FROM t WHERE i = '01/02/2020' AND f = ")
                 + times("(CASE WHEN a = 1 THEN ", l / 2) + QStringLiteral("f") + times(" END)", l / 2);
         }},
        {"IF", [](int l) { return times("IF 1 = 1 ", l) + QStringLiteral("DELETE FROM t"); }},
        {"BEGIN", [](int l) { return times("BEGIN ", l) + QStringLiteral("SELECT 1") + times(" END", l); }},
    };
    return n;
}

// Tells whether the text is refused, and checks on the way that the refusal is the usual syntax
// error. Only a VbError counts as one; an exception of another type passes through and fails the
// test.
bool refused(const QString& tsql, const char* road)
{
    try {
        translate(tsql);
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().Number, vb::hresult(0x80040E14)) << road;
        EXPECT_EQ(e.info().NativeError, 102) << road;
        EXPECT_TRUE(e.info().Description.startsWith(QLatin1String("Sintaxis incorrecta cerca de '"))) << road;
        return true;
    }
    return false;
}

int count(const QString& text, const QString& piece)
{
    // The pieces asked for in these tests cannot overlap themselves, so the result is the number
    // of separate places.
    return int(text.count(piece));
}

} // namespace

// Each level of a statement is one more call of the rewrite's passes: text
// nested past the limit is the server's syntax error, never a crash, and
// every road reads the deepest text it accepts.
TEST(TsqlLimits, NestingPastTheLimitIsASyntaxError)
{
    // The limit is taken from the lexer, so the test follows when it changes.
    const int limite = ado::tsql::lex::kMaxNesting;
    for (const Nesting& n : nestings()) {
        SCOPED_TRACE(n.road);
        EXPECT_FALSE(refused(n.text(limite), n.road));
        // Two past the limit and not one, because of the road that halves its count: with an even
        // limit L, L + 1 would be cut to L levels again and accepted.
        EXPECT_TRUE(refused(n.text(limite + 2), n.road));
        // A depth far past the limit must end in the same error. If the depth were noticed only
        // after the recursion, this text would use up the stack.
        EXPECT_TRUE(refused(n.text(50000), n.road));
    }
    // Levels the rewrite adds count as well: a sum of values of unknown type
    // nests one tsql_plus( ) in the next.
    const QString suma = QStringLiteral("SELECT a") + times(" + a", 100) + QStringLiteral(" FROM t");
    // A sum of 101 columns of unknown type becomes 100 calls, each the first argument of the next
    // one, starting with tsql_plus(a, a) in the middle. The text given has no nesting at all; the
    // depth comes from the result.
    EXPECT_EQ(count(one(suma), QStringLiteral("tsql_plus(")), 100);
    EXPECT_TRUE(refused(QStringLiteral("SELECT a") + times(" + a", 20000) + QStringLiteral(" FROM t"), "sum"));
    // The 150 parentheses and the 100 calls inside them are counted together as 250 levels, so the
    // two kinds cannot each use up a limit of their own.
    EXPECT_TRUE(refused(QStringLiteral("SELECT ") + times("(", 150) + QStringLiteral("a") + times(" + a", 100)
                            + times(")", 150) + QStringLiteral(" FROM t"),
                        "sum in parentheses"));
    // Signs are no level: any number of them is read.
    const QString signos = QStringLiteral("SELECT * FROM t WHERE f = '01/02/2020' AND a = ") + times("- ~", 20000)
        + QStringLiteral("1");
    // The 20000 pairs of signs go through unchanged, so it is enough to look at the end of the
    // text. Reading one sign per recursive call would fail here, as the nesting test does.
    EXPECT_TRUE(one(signos).endsWith(QLatin1String("- ~1")));
}

// Long lists at one level (a WHERE of many conditions, an IN list, a CASE
// of many branches, many UNION members, long sums) come out whole; that
// each pass reads a level once is measured by bench/tsql_rewrite.cpp.
TEST(TsqlLimits, LongListsAtOneLevel)
{
    // 01/02/2020 read day first is 1 February. The tests below look for this form to see that a
    // literal was converted.
    const QString fecha = QStringLiteral("'2020-02-01 00:00:00'");
    const QString donde = one(QStringLiteral("SELECT * FROM dbo.t WITH (NOLOCK) WHERE ")
                              + times("g = 'a' AND f = '01/02/2020' AND ", 10000) + QStringLiteral("a = 1"));
    // The piece searched for holds the collated text and the converted date together, so a
    // repetition counts only when both came out right.
    EXPECT_EQ(count(donde, QStringLiteral("g = 'a' COLLATE KELOCI AND f = ") + fecha + QStringLiteral(" AND ")), 10000);

    const QString lista = one(QStringLiteral("SELECT * FROM t WHERE f IN (") + times("'01/02/2020', ", 20000)
                              + QStringLiteral("'01/02/2020')"));
    // The loop of the list gives 20000 literals and the closing one makes 20001, each converted
    // because the left side of the IN is the date column f.
    EXPECT_EQ(count(lista, fecha), 20001);

    const QString caso = one(QStringLiteral("SELECT CASE a ") + times("WHEN 1 THEN f ", 10000)
                             + QStringLiteral("ELSE '01/02/2020' END FROM t"));
    // The one literal stands at the very end, and it is a date only because the branches before it
    // give f. The type found in the THEN parts has to reach the ELSE past 10000 of them.
    EXPECT_TRUE(caso.endsWith(QStringLiteral("ELSE ") + fecha + QStringLiteral(" END FROM t")));

    const QString uniones = one(times("SELECT TOP 1 a FROM dbo.t (NOLOCK) UNION ALL ", 5000)
                                + QStringLiteral("SELECT TOP 1 a FROM t ORDER BY a"));
    // 5000 members and the last one, each wrapped with its own LIMIT. The ORDER BY stays outside
    // the last wrapper, since it sorts the whole union.
    EXPECT_EQ(count(uniones, QStringLiteral("SELECT * FROM (SELECT a FROM t LIMIT 1)")), 5001);
    EXPECT_TRUE(uniones.endsWith(QLatin1String("LIMIT 1) ORDER BY a")));
    EXPECT_FALSE(uniones.contains(QLatin1String("TOP")) || uniones.contains(QLatin1String("dbo")));

    const QString textos = one(QStringLiteral("SELECT 'a'") + times(" + 'a'", 20000) + QStringLiteral(" FROM t"));
    // A chain of texts comes out flat, with no parentheses or calls, so 20000 of them are no
    // nesting. The sum of unknown values of the same length in the test above is refused.
    EXPECT_EQ(count(textos, QStringLiteral(" || ")), 20000);
    // Three items are repeated, and only the first of them has a plus. Each item must be treated
    // by itself, with the commas and the names between them left alone.
    const QString sumas = one(QStringLiteral("SELECT ") + times("g + 'x', [b], @@IDENTITY, ", 10000) + QStringLiteral("1"));
    EXPECT_EQ(count(sumas, QStringLiteral("g || 'x', [b], last_insert_rowid(), ")), 10000);
}

// Long statements come out whole, every item as a short statement gives it:
// a WHERE of many conditions (each compared text collated, each day-first
// date converted), a CASE of many branches, a long concatenation whose chain
// is wrapped part of the way (tsql_plus( ), a difference before a text) and
// then goes on, a long sum of numbers, many UNION members with TOP, and the
// decimal columns of a long select list, each after another statement of
// the batch and blanks.
TEST(TsqlLimits, LongStatementsComeOutAsTheirItems)
{
    const int n = 3000;
    const QString fecha = QStringLiteral("'2020-02-01 00:00:00'");
    struct Long {
        QString tsql;
        QString sqlite;
    };
    // The third case changes its form on the way. a + 1 has no known type and becomes tsql_plus(a,
    // 1), and from 'x' on the chain is text and uses ||. The product is wrapped as (a * 2), and
    // the minus makes a difference of everything before it. When 'z' follows, that whole left side
    // gets a parenthesis, which therefore opens at the start of the item, thousands of terms back.
    const std::vector<Long> cases = {
        {QStringLiteral("SELECT * FROM dbo.t WITH (NOLOCK) WHERE ") + times("g = 'a' AND f = '01/02/2020' AND ", n)
             + QStringLiteral("a = 1"),
         QStringLiteral("SELECT * FROM t  WHERE ")
             + QStringLiteral("g = 'a' COLLATE KELOCI AND f = %1 AND ").arg(fecha).repeated(n) + QStringLiteral("a = 1")},
        {QStringLiteral("SELECT CASE a ") + times("WHEN 1 THEN f ", n) + QStringLiteral("ELSE '01/02/2020' END FROM t"),
         QStringLiteral("SELECT CASE a ") + times("WHEN 1 THEN f ", n) + QStringLiteral("ELSE ") + fecha
             + QStringLiteral(" END FROM t")},
        {QStringLiteral("SELECT a + 1 + 'x'") + times(" + g + 'y'", n) + QStringLiteral(" + a * 2 - 1 + 'z'")
             + times(" + 'w'", n) + QStringLiteral(" FROM t"),
         QStringLiteral("SELECT (tsql_plus(a, 1) || 'x'") + times(" || g || 'y'", n)
             + QStringLiteral(" || (a * 2) - 1) || 'z'") + times(" || 'w'", n) + QStringLiteral(" FROM t")},
        {QStringLiteral("SELECT 1") + times(" + 2 - 3", n) + QStringLiteral(" FROM t"),
         QStringLiteral("SELECT 1") + times(" + 2 - 3", n) + QStringLiteral(" FROM t")},
        {times("SELECT TOP 1 a FROM dbo.t (NOLOCK) UNION ALL ", n) + QStringLiteral("SELECT TOP 2 a FROM t ORDER BY a"),
         times("SELECT * FROM (SELECT a FROM t LIMIT 1)  UNION ALL ", n)
             + QStringLiteral("SELECT * FROM (SELECT a FROM t LIMIT 2) ORDER BY a")},
    };
    for (const Long& c : cases) {
        // The statement under test comes second, after a DELETE, a CR and two blanks. Positions
        // kept from the start of the batch instead of the start of the statement would then cut
        // the text in the wrong place.
        const QVector<Statement> st = translate(QStringLiteral("DELETE FROM t WHERE a = 2\r  ") + c.tsql);
        ASSERT_EQ(st.size(), 2) << c.tsql.left(60).toStdString();
        const QString& got = st[1].sql;
        qsizetype at = 0;
        // Finds the first character that differs, so that a failure prints some sixty characters
        // around it and not two texts of many thousands. Reaching the end of only one text is a
        // difference too, so the check below wants the end of both.
        while (at < got.size() && at < c.sqlite.size() && got[at] == c.sqlite[at])
            ++at;
        EXPECT_TRUE(at == got.size() && at == c.sqlite.size())
            << c.tsql.left(60).toStdString() << "\ndiffers at " << at << ": " << got.mid(at - 20, 60).toStdString()
            << "\ninstead of: " << c.sqlite.mid(at - 20, 60).toStdString();
    }
}

// The declared type of each select-list item that converts to DECIMAL or
// NUMERIC (alone, or first in ISNULL / COALESCE, with or without its alias),
// by position; none when there is none or the list holds a "*".
TEST(TsqlRewrite, DecimalConversionsOfTheSelectList)
{
    // The list has one entry per select item, empty for items that are no decimal conversion, so
    // an index is a column's position. When no item is one, the list itself is empty. A * stands
    // for an unknown number of columns and would shift the positions, so it empties the list as
    // well. CONVERT(...) + 1 is a sum and no longer a conversion, and its entry stays empty.
    struct Types {
        const char* tsql;
        QStringList types;
    } cases[] = {
        {"SELECT CONVERT(DECIMAL(14,2), a) AS v, ISNULL(CONVERT(NUMERIC(10, 3), b), 0) c, g, "
         "COALESCE(CAST(a AS decimal(8,1)), 1) 'd' FROM t",
         {QStringLiteral("DECIMAL(14,2)"), QStringLiteral("NUMERIC(10, 3)"), QString(), QStringLiteral("decimal(8,1)")}},
        {"SELECT DISTINCT g, CONVERT(NUMERIC(18,4), a) FROM t WHERE a = 1",
         {QString(), QStringLiteral("NUMERIC(18,4)")}},
        {"SELECT CONVERT(DECIMAL(14,2), a), t.* FROM t", {}},
        {"SELECT CONVERT(DECIMAL(14,2), a) + 1, CONVERT(VARCHAR(10), a), CONVERT(DECIMAL(14,2), a) AS x FROM t",
         {QString(), QString(), QStringLiteral("DECIMAL(14,2)")}},
        {"SELECT CONVERT(DECIMAL(14,2), a) x y z FROM t", {}},
        {"SELECT g, a FROM t", {}},
        {"SELECT", {}},
        {"UPDATE t SET a = CONVERT(DECIMAL(14,2), b)", {}},
    };
    for (const Types& c : cases) {
        const QVector<Statement> st = translate(QString::fromLatin1(c.tsql));
        // The bare SELECT still gives one statement and no error, so this holds for each of the
        // cases and st[0] can be read.
        ASSERT_EQ(st.size(), 1) << c.tsql;
        EXPECT_EQ(st[0].columnTypes, c.types) << c.tsql;
    }
}
