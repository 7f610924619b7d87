// The suite's T-SQL run on a real SQLite database through the rewrite and
// the registered functions: rows out for each form.
#include <QDateTime>
#include <QStringList>
#include <ctime>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ado_fixture.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/vb/VbError.h"

using ado::tsql::Statement;

namespace {

// The declared types of the test database's own tables, as the engine's
// catalog reads them.
class DbSchema : public ado::tsql::Schema {
public:
    // Takes the handle by reference because the fixture builds its schema before SetUp opens the
    // database. Each lookup then reads the handle as it is at that moment, not the null it held at
    // construction.
    explicit DbSchema(sqlite3*& db) : db_(db) {}
    QVector<Column> columns(const QString& database, const QString& table) override
    {
        // An unqualified table has no database name, so it is looked up in "main", SQLite's own
        // name for the database a connection was opened on.
        return ado::tsql::tableColumns(db_, database.isEmpty() ? QStringLiteral("main") : database, table);
    }

private:
    sqlite3*& db_;
};

// A database in memory with the embedded engine's functions, running batches
// the way the engine does: rows of the last statement that returns rows,
// rendered "a|b;c|d" (Null as NULL).
class TsqlDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A ":memory:" database belongs to its connection and goes with it, so each test starts
        // with no tables. The fatal assertion keeps the next line from registering functions on a
        // handle that did not open.
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // SQLite keeps application functions per connection, so they are registered after each
        // open and before the first batch runs.
        ado::tsql::registerSqliteFunctions(db_);
    }
    // sqlite3_close refuses a connection that still has unfinalized statements, which is why
    // runSql finalizes each one it prepares before it returns.
    void TearDown() override { sqlite3_close(db_); }

    // Translates the whole batch before running any of it, so the schema is read as it stood
    // before the batch. The tests therefore create a table in one run() and use it in a later one.
    QString run(const QString& tsql)
    {
        // runSql stops after a statement while an error is recorded, so an error left from an
        // earlier batch would cut this one short. It also lets a test provoke several errors in
        // turn and check each.
        lastError_.clear();
        QString rows;
        runAll(ado::tsql::translate(tsql, &schema_), rows);
        return rows;
    }

    // First value of the last row set.
    QString value(const QString& expression) { return run(QStringLiteral("SELECT ") + expression); }

    // Message of the last failure in the current run(), empty when nothing failed. Tests that
    // expect an error read it right after the run() that causes it.
    QString lastError_;
    // Names of the procedures that batches asked to execute, in order. They are only recorded
    // here: no procedure is run, and run() does not clear the list.
    QStringList procedures_;

private:
    // Runs a translated list in order and calls itself for the branch an If takes. All levels
    // share the one `rows`, so a SELECT inside a branch replaces what an earlier statement
    // returned.
    void runAll(const QVector<Statement>& list, QString& rows)
    {
        for (const Statement& st : list) {
            switch (st.kind) {
            case Statement::Sql:
                runSql(st.sql, rows);
                break;
            case Statement::Begin: runSql(QStringLiteral("BEGIN"), rows); break;
            case Statement::Commit: runSql(QStringLiteral("COMMIT"), rows); break;
            case Statement::Rollback: runSql(QStringLiteral("ROLLBACK"), rows); break;
            case Statement::NoOp: break;
            case Statement::Exec: procedures_ << st.procedure; break;
            case Statement::If: {
                // The condition gets a string of its own, so that its rows do not end up as the
                // result of the batch.
                QString probe;
                runSql(st.sql, probe);
                // An empty probe means that the condition found nothing; `negate` turns the choice
                // round. With no rows and negate set, true != true is false and the then branch
                // runs; with no rows and negate clear, true != false takes the else branch. The
                // test is on the rendered text, so a condition has to select something that does
                // not render as an empty string.
                runAll(probe.isEmpty() != st.negate ? st.elseBranch : st.thenBranch, rows);
                break;
            }
            }
        }
    }

    // Runs SQL text that may hold several statements, one after another, leaving in `rows` the
    // rows of the last one that has columns. A statement that cannot be prepared fails the test
    // outright, because the translation must give SQL that SQLite accepts. An error while stepping
    // is only kept in lastError_, so that a test can expect it.
    void runSql(const QString& sql, QString& rows)
    {
        // The bytes need a name of their own: p, end and the tail SQLite hands back all point into
        // this buffer until the loop ends.
        const QByteArray text = sql.toUtf8();
        const char* p = text.constData();
        const char* end = p + text.size();
        while (p < end) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            // The length is given in bytes of UTF-8, not in characters, and shrinks as p moves on.
            // SQLite compiles the first statement only and sets tail to where the next begins.
            if (sqlite3_prepare_v2(db_, p, int(end - p), &st, &tail) != SQLITE_OK) {
                lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
                ADD_FAILURE() << lastError_.toStdString() << " in " << sql.toStdString();
                return;
            }
            p = tail;
            // Preparing succeeds with a null statement when only blanks or comments are left, for
            // example after a final semicolon. There is nothing to step or finalize then.
            if (!st)
                break;
            QStringList out;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                QStringList row;
                // The type is asked before the text, since SQLite leaves the type undefined once a
                // value has been converted. A null value is told from an empty string by being
                // written as NULL.
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    row << (sqlite3_column_type(st, c) == SQLITE_NULL
                                ? QStringLiteral("NULL")
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                out << row.join(QLatin1Char('|'));
            }
            // Any end other than SQLITE_DONE is a failure: a conversion that raises an error or a
            // broken constraint. The message is copied now because later calls on the connection
            // replace it.
            if (rc != SQLITE_DONE)
                lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            // Having columns, not having rows, is what marks a query. A SELECT that finds nothing
            // sets `rows` to empty, while an INSERT, with no columns, leaves the earlier rows in
            // place.
            if (sqlite3_column_count(st) > 0)
                rows = out.join(QLatin1Char(';'));
            // Finalized before the error check, so that the early return does not leave a
            // statement open on the connection.
            sqlite3_finalize(st);
            if (!lastError_.isEmpty())
                return;
        }
    }

    // Null until SetUp opens it; schema_ refers to this very member, so the handle must not be
    // kept in another place.
    sqlite3* db_ = nullptr;
    DbSchema schema_{db_};
};

// An expression or statement and the text run() must give for it, both in UTF-8. Rows are
// rendered, so a null result is written "NULL" and several rows are joined with semicolons.
struct Expr {
    const char* tsql;
    const char* result;
};

} // namespace

TEST_F(TsqlDb, TextFunctions)
{
    // LEN drops trailing blanks but counts leading ones, in characters: '  ñandú ' is 2 + 5 = 7.
    // SUBSTRING counts its length from the start given, even before the text: from 0 for 2 covers
    // positions 0 and 1, so only "a" is left. STR pads on the left to its width, 10 if none is
    // given, and fills it with asterisks when the number does not fit. ROUND takes halves away
    // from zero, keeps an integer an integer (1250 gives 1300, not 1300.0), and cuts instead of
    // rounding when its third argument is 1.
    const Expr cases[] = {
        {"LEN('ab  ')", "2"},           {"LEN('')", "0"},
        {"LEN(NULL)", "NULL"},          {"LEN('  ñandú ')", "7"},
        {"LEN(1234)", "4"},             {"LEFT('abc', 2)", "ab"},
        {"LEFT('abc', 9)", "abc"},      {"RIGHT('abc', 2)", "bc"},
        {"RIGHT('abc', 5)", "abc"},     {"RIGHT('abc', 0)", ""},
        {"SUBSTRING('abcdef', 2, 3)", "bcd"},
        {"SUBSTRING('abc', 0, 2)", "a"},
        {"SUBSTRING('abc', -1, 3)", "a"},
        {"CHARINDEX('E', 'abcde')", "5"},
        {"CHARINDEX('c', 'abcabc', 4)", "6"},
        {"CHARINDEX('z', 'abc')", "0"}, {"CHARINDEX('Ñ', 'cañón')", "3"},
        {"ISNULL(NULL, 'x')", "x"},     {"ISNULL('a', 'x')", "a"},
        {"REPLICATE('0', 3) + '7'", "0007"},
        {"REPLICATE('ab', 0)", ""},
        {"STR(12.345, 6, 1)", "  12.3"},
        {"STR(123456, 3)", "***"},      {"STR(7)", "         7"},
        {"UPPER('ñandú')", "ÑANDÚ"},    {"LOWER('ÁRBOL')", "árbol"},
        {"LTRIM(RTRIM('  a  '))", "a"},
        {"'a' + 'b' + 'c'", "abc"},     {"'n' + NULL", "NULL"},
        {"1 + 2", "3"},                 {"ROUND(2.5, 0)", "3.0"},
        {"ROUND(-2.5, 0)", "-3.0"},     {"ROUND(1234.5, -2)", "1200.0"},
        {"ROUND(1250, -2)", "1300"},    {"ROUND(2.678, 2, 1)", "2.67"},
        {"'x' + CAST(12 AS varchar(10))", "x12"},
    };
    // The expectation does not stop the loop, so one run reports all the wrong cases, each with
    // its expression.
    for (const Expr& e : cases)
        EXPECT_EQ(value(QString::fromUtf8(e.tsql)).toStdString(), std::string(e.result)) << e.tsql;
}

// DATEADD by months or years keeps the day when it exists and otherwise takes the month's last:
// 31/01/2023 plus a month is 28 February. DATEDIFF counts the boundaries crossed, not the time
// elapsed: 23:59 to 00:01 is one day, and 01/01/2024 to 31/12/2024 is no year. Weeks turn on
// Sunday, which is also day 1 for dw.
TEST_F(TsqlDb, DateFunctionsAndConversions)
{
    // Slashed dates are read day first unless a style says otherwise: '05/03/2024' is 5 March,
    // while '03/05/2024' with style 101 is that same day. Conversion to int cuts (42.9 gives 42),
    // but numeric rounds (2.5 gives 3), and money keeps four decimals. A smalldatetime rounds to
    // the minute, so 14:07:31 becomes 14:08. char(5) pads 'ab' with three blanks, which the '|'
    // added after it makes visible.
    const Expr cases[] = {
        {"DATEADD(d, 1, '31/12/2023')", "2024-01-01 00:00:00"},
        {"DATEADD(dd, -1, '01/03/2024')", "2024-02-29 00:00:00"},
        {"DATEADD(day, 1, '2024-02-28 10:00:00')", "2024-02-29 10:00:00"},
        {"DATEADD(month, 1, '31/01/2023')", "2023-02-28 00:00:00"},
        {"DATEADD(mm, 13, '15/01/2023')", "2024-02-15 00:00:00"},
        {"DATEADD(m, -1, '31/03/2024')", "2024-02-29 00:00:00"},
        {"DATEADD(year, 1, '29/02/2024')", "2025-02-28 00:00:00"},
        {"DATEADD(yy, -2, '01/01/2024')", "2022-01-01 00:00:00"},
        {"DATEADD(yyyy, 1, '01/01/2024')", "2025-01-01 00:00:00"},
        {"DATEADD(hh, 25, '01/01/2024 23:30')", "2024-01-03 00:30:00"},
        {"DATEADD(hour, 1, '01/01/2024')", "2024-01-01 01:00:00"},
        {"DATEADD(mi, 90, '01/01/2024')", "2024-01-01 01:30:00"},
        {"DATEADD(minute, -1, '01/01/2024')", "2023-12-31 23:59:00"},
        {"DATEADD(n, 1, '01/01/2024')", "2024-01-01 00:01:00"},
        {"DATEADD(ss, 61, '01/01/2024')", "2024-01-01 00:01:01"},
        {"DATEADD(second, 1, '01/01/2024')", "2024-01-01 00:00:01"},
        {"DATEADD(s, -1, '01/01/2024')", "2023-12-31 23:59:59"},
        {"DATEADD(wk, 1, '01/01/2024')", "2024-01-08 00:00:00"},
        {"DATEADD(week, -1, '01/01/2024')", "2023-12-25 00:00:00"},
        {"DATEADD(ww, 2, '01/01/2024')", "2024-01-15 00:00:00"},
        {"DATEADD(dy, 1, '01/01/2024')", "2024-01-02 00:00:00"},
        {"DATEADD(dayofyear, 1, '01/01/2024')", "2024-01-02 00:00:00"},
        {"DATEADD(d, 1, NULL)", "NULL"},
        {"DATEDIFF(day, '31/12/2023 23:59', '01/01/2024 00:01')", "1"},
        {"DATEDIFF(dd, '01/01/2024', '01/03/2024')", "60"},
        {"DATEDIFF(d, '10/01/2024', '01/01/2024')", "-9"},
        {"DATEDIFF(month, '31/01/2024', '01/02/2024')", "1"},
        {"DATEDIFF(m, '01/01/2023', '31/12/2024')", "23"},
        {"DATEDIFF(year, '31/12/2023', '01/01/2024')", "1"},
        {"DATEDIFF(yyyy, '01/01/2024', '31/12/2024')", "0"},
        {"DATEDIFF(hour, '01/01/2024 10:59', '01/01/2024 11:00')", "1"},
        {"DATEDIFF(mi, '01/01/2024 10:00:59', '01/01/2024 10:01:00')", "1"},
        {"DATEDIFF(ss, '01/01/2024 10:00', '01/01/2024 10:01:30')", "90"},
        {"DATEDIFF(wk, '06/01/2024', '07/01/2024')", "1"},   // Saturday to Sunday
        {"DATEDIFF(week, '07/01/2024', '13/01/2024')", "0"}, // Sunday to Saturday
        {"DATEPART(dy, '01/02/2024')", "32"},
        {"DATEPART(yy, '01/02/2024')", "2024"},
        {"YEAR('25/12/2023')", "2023"},
        {"MONTH('25/12/2023')", "12"},
        {"DAY('25/12/2023')", "25"},
        {"DATEPART(hh, '25/12/2023 17:45')", "17"},
        {"DATEPART(dw, '07/01/2024')", "1"},
        {"CONVERT(varchar(10), CONVERT(datetime, '05/03/2024 14:07:09'), 103)", "05/03/2024"},
        {"CONVERT(NVARCHAR, CONVERT(datetime, '05/03/2024 14:07:09'), 103)", "05/03/2024"},
        {"CONVERT(varchar, CONVERT(datetime, '05/03/2024 14:07:09'), 101)", "03/05/2024"},
        {"CONVERT(char(8), CONVERT(datetime, '05/03/2024 14:07:09'), 112)", "20240305"},
        {"CONVERT(varchar(8), CONVERT(datetime, '05/03/2024 14:07:09'), 108)", "14:07:09"},
        {"CONVERT(varchar(19), CONVERT(datetime, '05/03/2024 14:07:09'), 120)", "2024-03-05 14:07:09"},
        {"CONVERT(varchar(23), CONVERT(datetime, '05/03/2024 14:07:09'), 121)", "2024-03-05 14:07:09.000"},
        {"CONVERT(varchar, CONVERT(datetime, '05/03/2024 14:07:09'))", "Mar  5 2024  2:07PM"},
        {"CONVERT(datetime, '20240305')", "2024-03-05 00:00:00"},
        {"CONVERT(datetime, '03/05/2024', 101)", "2024-03-05 00:00:00"},
        {"CONVERT(smalldatetime, '05/03/2024 14:07:31')", "2024-03-05 14:08:00"},
        {"CONVERT(date, '05/03/2024 14:07:31')", "2024-03-05 00:00:00"},
        {"CAST('2024-03-05' AS datetime)", "2024-03-05 00:00:00"},
        {"CONVERT(int, ' 42 ')", "42"},
        {"CONVERT(int, 42.9)", "42"},
        {"CONVERT(money, '12.34567')", "12.3457"},
        {"CONVERT(decimal(10,2), 2.675)", "2.68"},
        {"CONVERT(numeric(10,0), 2.5)", "3"},
        {"CAST('2.5' AS float)", "2.5"},
        {"CONVERT(varchar(3), 'abcdef')", "abc"},
        {"CONVERT(char(5), 'ab') + '|'", "ab   |"},
        {"CONVERT(NVARCHAR, 1.5)", "1.5"},
        {"CAST(NULL AS int)", "NULL"},
    };
    for (const Expr& e : cases)
        EXPECT_EQ(value(QString::fromUtf8(e.tsql)).toStdString(), std::string(e.result)) << e.tsql;

    const QDateTime now = QDateTime::fromString(value(QStringLiteral("GETDATE()")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Has to stop the test here: secsTo gives 0 for an invalid date, so text that could not be
    // parsed would pass the next check.
    ASSERT_TRUE(now.isValid());
    // The clock may move between the query and this reading, so two seconds either way are
    // accepted. The text carries no zone and is parsed as local time, so GETDATE has to give local
    // time.
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 2);
}

// Dates in statements have no time zone: in a zone that moves its clocks,
// the hour that the local clock skips and the day of the change compute as
// any other.
TEST_F(TsqlDb, DatesIgnoreTheLocalChangeOfOffset)
{
    const QByteArray before = qgetenv("TZ");
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for an empty one, and the two are restored differently.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Madrid");
    // Makes the C library take up the new TZ, which it may otherwise have cached from earlier use.
    tzset();
    // In Madrid the clocks go from 02:00 to 03:00 on 30 March 2025, so 02:30 does not exist there
    // and the day lasts 23 hours. Plain arithmetic must still give 02:30 and 24. On 26 October the
    // hour from 02:00 comes twice, and 02:30 plus one hour must be 03:30, not 02:30 again.
    const Expr cases[] = {
        {"DATEADD(hh, 1, '2025-03-30 01:30:00')", "2025-03-30 02:30:00"},
        {"DATEADD(mi, 30, '30/03/2025 02:00')", "2025-03-30 02:30:00"},
        {"CONVERT(datetime, '30/03/2025 02:30')", "2025-03-30 02:30:00"},
        {"DATEADD(d, 1, '2025-03-29 02:30:00')", "2025-03-30 02:30:00"},
        {"DATEDIFF(hh, '2025-03-30 00:00:00', '2025-03-31 00:00:00')", "24"},
        {"DATEPART(hh, '2025-03-30 02:15:00')", "2"},
        {"DATEADD(hh, 1, '2025-10-26 02:30:00')", "2025-10-26 03:30:00"},
    };
    for (const Expr& e : cases)
        EXPECT_EQ(value(QString::fromUtf8(e.tsql)).toStdString(), std::string(e.result)) << e.tsql;
    // The zone belongs to the whole process, so it is put back for the tests that run after this
    // one. The checks above do not stop the test, so a wrong result still reaches this point.
    if (had)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(TsqlDb, UnreadableConversionsFailTheStatement)
{
    // These statements prepare well and fail when stepped, so runSql records the message without
    // failing the test.
    run(QStringLiteral("SELECT CONVERT(int, 'abc')"));
    EXPECT_EQ(lastError_, QStringLiteral("Error de conversión al convertir el valor varchar 'abc' al tipo de datos int."));
    run(QStringLiteral("SELECT CONVERT(datetime, '31/02/2024')"));
    EXPECT_EQ(lastError_, QStringLiteral("No se pudo leer la fecha '31/02/2024': no es una fecha válida."));
    run(QStringLiteral("SELECT DATEADD(fortnight, 1, '01/01/2024')"));
    EXPECT_EQ(lastError_, QStringLiteral("'fortnight' no es una opción de DATEPART reconocida."));
}

TEST_F(TsqlDb, TextColumnsCompareWithoutCaseOrTrailingBlanks)
{
    run(QStringLiteral("CREATE TABLE dbo.TA_USUARIOS (ID int IDENTITY(1,1) NOT NULL, NOMBRE varchar(20) NOT NULL, "
                       "CLAVE char(4), CONSTRAINT PK_U PRIMARY KEY (NOMBRE))"));
    // A bare carriage return separates the statements, with no semicolons. The third name holds a
    // doubled quote and both comment marks, which must stay data inside the literal. The rows get
    // ID 1, 2 and 3 in this order, and the queries below rely on it.
    run(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, CLAVE) VALUES ('Ñandú  ', 'x')\r"
                       "INSERT INTO TA_USUARIOS (NOMBRE, CLAVE) VALUES ('ana', 'y')\r"
                       "INSERT INTO TA_USUARIOS (NOMBRE, CLAVE) VALUES ('O''Brien -- /*', NULL)"));
    // The stored name has two trailing blanks and its case differs, also in the letters outside
    // ASCII.
    EXPECT_EQ(run(QStringLiteral("SELECT ID FROM TA_USUARIOS with(nolock) WHERE NOMBRE = 'ñANDÚ'")), QStringLiteral("1"));
    EXPECT_EQ(run(QStringLiteral("SELECT ID FROM TA_USUARIOS WHERE 'ANA  ' = NOMBRE")), QStringLiteral("2"));
    EXPECT_EQ(run(QStringLiteral("SELECT ID FROM TA_USUARIOS WHERE NOMBRE = 'o''brien -- /*'")), QStringLiteral("3"));
    // An expression over the column has no collation of its own: the literal brings it.
    EXPECT_EQ(run(QStringLiteral("SELECT ID FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = 'ANA'")), QStringLiteral("2"));
    EXPECT_EQ(run(QStringLiteral("SELECT CASE WHEN 'abc' = 'ABC ' THEN 1 ELSE 0 END")), QStringLiteral("1"));
    // The order ignores case too: by bytes, the capital O would come before the small a.
    EXPECT_EQ(run(QStringLiteral("SELECT NOMBRE FROM TA_USUARIOS WHERE ID > 1 ORDER BY NOMBRE")),
              QStringLiteral("ana;O'Brien -- /*"));
    // The key treats 'ANA ' as 'ana'.
    run(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ANA ')"));
    EXPECT_EQ(lastError_, QStringLiteral("UNIQUE constraint failed: TA_USUARIOS.NOMBRE"));
    // Longer than the column: the length check fails by its name.
    run(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('abcdefghijklmnopqrstu')"));
    // The value has 21 letters and the column takes 20.
    EXPECT_EQ(lastError_, QStringLiteral("CHECK constraint failed: len_NOMBRE"));
    // The identity column numbers the rows.
    run(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('luis')"));
    // The two rejected inserts used up no number, so this row gets 4. The WHERE leaves a single
    // row; without it the value would be repeated for each row of the table.
    EXPECT_EQ(run(QStringLiteral("SELECT @@IDENTITY AS ID FROM TA_USUARIOS WHERE NOMBRE = 'LUIS'")), QStringLiteral("4"));
    EXPECT_EQ(run(QStringLiteral("SELECT SCOPE_IDENTITY()")), QStringLiteral("4"));
    // ALTER TABLE ADD brings the same rules to a new column.
    run(QStringLiteral("ALTER TABLE dbo.TA_USUARIOS ADD EMAIL varchar(5) NULL, PESO decimal(10,2) Not Null  CONSTRAINT "
                       "DF_TA_USUARIOS_PESO DEFAULT (0)"));
    // The new NOT NULL column gets its default in the rows already there: the three first names
    // and 'luis'.
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) FROM TA_USUARIOS WHERE PESO = 0")), QStringLiteral("4"));
    run(QStringLiteral("UPDATE TA_USUARIOS SET EMAIL = 'abcdef' WHERE ID = 1"));
    EXPECT_EQ(lastError_, QStringLiteral("CHECK constraint failed: len_EMAIL"));
}

TEST_F(TsqlDb, LikeUsesTheServersWildcards)
{
    run(QStringLiteral("CREATE TABLE T (ID int, TELEFONO varchar(20))"));
    run(QStringLiteral("INSERT INTO T VALUES (1, '4555-1234'); INSERT INTO T VALUES (2, 'casa 4555'); "
                       "INSERT INTO T VALUES (3, 'Ñuñoa 50%'); INSERT INTO T VALUES (4, '[a]')"));
    // Letters are compared without case, inside text as well. In '%[[]a]' the set [[] stands for a
    // plain opening bracket, and the last ] is outside any set, so it is literal. With '!' as
    // escape, '%5!%%' needs a 5 right before a percent sign: "50%" has a 0 between them and does
    // not match, while '%0!%%' does. '%1234 %' finds nothing, since a blank in the pattern must be
    // in the text.
    const Expr cases[] = {
        {"SELECT ID FROM T WHERE TELEFONO NOT LIKE '%[a-zA-Z]%' ORDER BY ID", "1"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '[0-9]%' ORDER BY ID", "1"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '[^0-9]%' ORDER BY ID", "2;3;4"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE 'CASA%' ORDER BY ID", "2"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE 'ñ_Ñoa%' ORDER BY ID", "3"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%50!%' ESCAPE '!' ORDER BY ID", "3"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%[[]a]' ORDER BY ID", "4"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '____-____' ORDER BY ID", "1"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%' ORDER BY ID", "1;2;3;4"},
        // Text anywhere: letter case ignored, also past a non-ASCII letter.
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%SA 4%' ORDER BY ID", "2"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%4555%' ORDER BY ID", "1;2"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '% 50%' ORDER BY ID", "3"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%-%' ORDER BY ID", "1"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%|%' ORDER BY ID", ""},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%OA 5%' ORDER BY ID", "3"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%a]%' ORDER BY ID", "4"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%%' ORDER BY ID", "1;2;3;4"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%1234 %' ORDER BY ID", ""},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%55-1234567%' ORDER BY ID", ""},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%5!%%' ESCAPE '!' ORDER BY ID", ""},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%0!%%' ESCAPE '!' ORDER BY ID", "3"},
        {"SELECT ID FROM T WHERE TELEFONO LIKE '%5_1%' ORDER BY ID", "1"},
    };
    for (const Expr& e : cases)
        EXPECT_EQ(run(QString::fromUtf8(e.tsql)).toStdString(), std::string(e.result)) << e.tsql;
}

TEST_F(TsqlDb, PlusOnColumnsDecidesPerRow)
{
    run(QStringLiteral("CREATE TABLE D (Cliente varchar(5), Codigo varchar(5), N1 int, N2 money, FECHA datetime)"));
    run(QStringLiteral("INSERT INTO D VALUES ('C1', '007', 2, 1.5, '31/12/2023 10:00')"));
    // The same sign joins, adds or moves a date, according to the values. '007' stays text and
    // gives C1007C1, while 2 + 1.5 is 3.5. A number added to a date counts days: 31 December 10:00
    // plus 1.5 is 36 hours later, 1 January 22:00. Text with a number joins, so C1 and 2 give C12.
    EXPECT_EQ(run(QStringLiteral("SELECT Cliente + Codigo + Cliente, N1 + N2, N1 + 1, FECHA + 1, FECHA + N2, "
                                 "Cliente + N1 FROM D")),
              QStringLiteral("C1007C1|3.5|3|2024-01-01 10:00:00|2024-01-01 22:00:00|C12"));
}

TEST_F(TsqlDb, TopAtEveryLevel)
{
    run(QStringLiteral("CREATE TABLE T (A int, B varchar(5))"));
    // Six rows, 1 to 6, each with its own label: 1|b1 up to 6|b6. QString::arg replaces both
    // places of %1.
    for (int i = 1; i <= 6; ++i)
        run(QStringLiteral("INSERT INTO T VALUES (%1, 'b%1')").arg(i));
    // Each TOP must limit its own SELECT only. The inner TOP 4 yields 1 to 4, so NOT IN leaves 5
    // and 6. In the union, one row comes from the first arm and two from the second, then the
    // final ORDER BY sorts all three. The subquery that refers to the outer row takes the lowest A
    // above 2, whose label is b3.
    const Expr cases[] = {
        {"SELECT TOP 2 A FROM T ORDER BY A DESC", "6;5"},
        {"SELECT A FROM T WHERE A NOT IN (SELECT TOP 4 A FROM T ORDER BY A) ORDER BY A", "5;6"},
        {"SELECT * FROM (SELECT TOP 3 A FROM T ORDER BY A DESC) X ORDER BY A", "4;5;6"},
        {"SELECT TOP 1 A FROM T WHERE A > 2 UNION ALL SELECT TOP 2 A FROM T WHERE A < 3 ORDER BY 1", "1;2;3"},
        {"SELECT TOP 100 PERCENT A FROM T WHERE A > 4 ORDER BY A", "5;6"},
        {"SELECT A, (SELECT TOP 1 B FROM T T2 WHERE T2.A > T.A ORDER BY T2.A) FROM T WHERE A = 2", "2|b3"},
    };
    for (const Expr& e : cases)
        EXPECT_EQ(run(QString::fromUtf8(e.tsql)).toStdString(), std::string(e.result)) << e.tsql;
    // The order decides which rows TOP takes: 6 and 5, inserted as 16 and 15.
    run(QStringLiteral("INSERT INTO T (A, B) SELECT TOP 2 A + 10, B FROM T ORDER BY A DESC"));
    EXPECT_EQ(run(QStringLiteral("SELECT A FROM T WHERE A > 10 ORDER BY A")), QStringLiteral("15;16"));
}

TEST_F(TsqlDb, DayFirstDatesMeetDateColumns)
{
    run(QStringLiteral("CREATE TABLE TA_COTIZACION (ID int IDENTITY(1,1), fecha_hora datetime NOT NULL, Moneda1 money)"));
    run(QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda1) VALUES ('31/01/2024', 10)\r"
                       "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1) VALUES ('01/02/2024 08:30:00', 11)\r"
                       "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1) VALUES ('02/02/2024', 12)"));
    // Compared as text, '31/01/2024' would come after '02/02/2024'. As dates, the first two rows
    // are earlier, and the descending order puts 1 February first.
    EXPECT_EQ(run(QStringLiteral("select top 1 * from ta_Cotizacion  with(nolock)  where fecha_hora < '02/02/2024' "
                                 "ORDER BY fecha_hora DESC")),
              QStringLiteral("2|2024-02-01 08:30:00|11"));
    EXPECT_EQ(run(QStringLiteral("select Moneda1 from ta_Cotizacion where fecha_hora = '31/01/2024'")), QStringLiteral("10"));
    // The upper bound carries a time, so the row at midnight on 2 February is within it; that of
    // 31 January is left out.
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) FROM TA_COTIZACION WHERE fecha_hora BETWEEN '01/02/2024' AND "
                                 "'02/02/2024 23:59:59'")),
              QStringLiteral("2"));
    EXPECT_EQ(run(QStringLiteral("SELECT CONVERT(NVARCHAR, fecha_hora, 103) FROM TA_COTIZACION WHERE ID = 2")),
              QStringLiteral("01/02/2024"));
}

TEST_F(TsqlDb, ConditionalScriptsAndTransactions)
{
    run(QStringLiteral("CREATE TABLE v_ta_rubros (idrubro varchar(4) NOT NULL PRIMARY KEY, descripcion varchar(30))"));
    // One script for both cases: it inserts when the key is absent and updates the description
    // when it is there. The two-argument arg() below fills all the places of %1 and %2 at once.
    const QString upsert = QStringLiteral(
        "if not exists(select idrubro from v_ta_rubros where idrubro = '%1') insert into v_ta_rubros (idrubro, "
        "descripcion) values ('%1','%2') else update v_ta_rubros set descripcion = '%2' where idrubro = '%1'");
    run(upsert.arg(QStringLiteral("01"), QStringLiteral("Ferreteria")));
    run(upsert.arg(QStringLiteral("01 "), QStringLiteral("Bazar")));   // same key, trailing blank
    // A single row proves that the second script took the update branch: '01 ' was found as '01',
    // and the stored key kept its form.
    EXPECT_EQ(run(QStringLiteral("SELECT idrubro, descripcion FROM dbo.v_ta_rubros")), QStringLiteral("01|Bazar"));

    // The transaction stays open when run() returns, because the connection is the same until
    // TearDown. The next batch can therefore undo both the insert and the delete.
    run(QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO v_ta_rubros (idrubro) VALUES ('02')\r"
                       "DELETE v_ta_rubros WHERE idrubro = '01'\r"));
    run(QStringLiteral("ROLLBACK TRANSACTION"));
    // Only '01' is back: the rollback restored the deleted row and dropped '02'.
    EXPECT_EQ(run(QStringLiteral("SELECT idrubro FROM v_ta_rubros")), QStringLiteral("01"));

    // This time the transaction opens and commits within one batch, so the delete remains and the
    // count is 0.
    run(QStringLiteral("SET NOCOUNT ON\nBEGIN TRAN\nDELETE v_ta_rubros WHERE idrubro = '01'\nCOMMIT TRAN"));
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) FROM v_ta_rubros")), QStringLiteral("0"));
}

// Through the engine: the connection attaches the other database a
// [DB].DBO.table name reaches, and reports the dialect's own errors.
class TsqlEngine : public adotest::EmbeddedTest {};

TEST_F(TsqlEngine, OtherDatabaseAndErrorsThroughTheConnection)
{
    // The connection is opened on DEMO, whose table plays no part in the query; the rows asked for
    // are in GESTION, reached only by its qualified name.
    createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE T (A INT);"));
    createDb(QStringLiteral("GESTION"),
             QStringLiteral("CREATE TABLE MV_ASIENTOS (TC VARCHAR(4), [NUMERO ASIENTO] INT);"
                            "INSERT INTO MV_ASIENTOS VALUES ('FA', 7);"));
    ado::Connection c = openDemo();
    ado::Recordset rs = c.Execute(QStringLiteral(
        "SELECT TC, [NUMERO ASIENTO] FROM [GESTION].DBO.MV_ASIENTOS with(nolock) WHERE TC='fa'"));
    // Stops the test when no row came, before a field is read from an empty recordset. The row
    // holds 'FA' and the query asks for 'fa', so case is ignored in the other database too.
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.fields()[QStringLiteral("NUMERO ASIENTO")].Value().toInt(), 7);

    // The doubled quote is an escaped one, so the literal is never closed. The error must come
    // with number 102 and quote the text as written, with the quote still doubled.
    const vb::ErrInfo e = adotest::errorOf([&] { c.Execute(QStringLiteral("SELECT 'O''Brien")); });
    EXPECT_EQ(e.NativeError, 102);
    EXPECT_EQ(e.Description, QStringLiteral("Falta la comilla de cierre después de la cadena de caracteres 'O''Brien'."));
}
