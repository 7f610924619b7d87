// The embedded engine's caches (rewrites, shapes, prepared statements), the
// bounded statement log and field lookup by name.
#include "ado_fixture.h"

#include <QDir>
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlShape.h"

using namespace ado;
using adotest::errorOf;

namespace {

// Made through the engine, so that texts get its collation.
const char* kStock =
    "CREATE TABLE MV (ID INT PRIMARY KEY, IDARTICULO VARCHAR(25), DEPOSITO VARCHAR(4), "
    "FECHA DATETIME, CANTIDAD DECIMAL(18,4), NOTA VARCHAR(20));"
    "INSERT INTO MV VALUES (1, '                       A1', '   1', '2024-03-01 00:00:00', 5, 'it''s');"
    "INSERT INTO MV VALUES (2, '                       A1', '   2', '2024-03-05 00:00:00', -2, NULL);"
    "INSERT INTO MV VALUES (3, '                       b2', '   1', '2024-04-01 00:00:00', 7.5, 'x');"
    "INSERT INTO MV VALUES (4, '                      123', '   1', '2024-04-02 00:00:00', 1, '');";

// Each test starts from a DEMO database holding the table MV, filled in one batch. The four rows
// differ where text comparison is delicate: two share a padded article, one has a lowercase
// letter, one is only digits, and NOTA holds a quote, a NULL, an ordinary text and an empty one. A
// cached statement that mixes these up gives different rows.
class StatementCacheTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        // The base class goes first because createDb and openDemo below belong to it and work on
        // what it prepares.
        EmbeddedTest::SetUp();
        createDb(QStringLiteral("DEMO"), QString());
        Connection c = openDemo();
        c.Execute(QString::fromLatin1(kStock));
        c.Close();
    }
    void TearDown() override
    {
        // The switch is static, so it outlives the test that set it. A test that turns shaping off
        // and stops halfway would otherwise leave it off for the tests after it.
        SqliteEngine::setShapeStatements(true);
        EmbeddedTest::TearDown();
    }
    // The cast gives null when the connection has no engine or one of another class, so a caller
    // has to check the result before using it.
    static SqliteEngine* engineOf(const Connection& c) { return dynamic_cast<SqliteEngine*>(c.engine()); }

    // Column names and types and every value, as one text.
    static QString dump(Connection& c, const QString& sql)
    {
        // Two dumps are equal only if the names, the type numbers, the row order and the values
        // agree. That is how the tests compare a statement run with shaping and without it.
        Recordset rs;
        rs.Open(sql, c);
        QString out;
        for (int i = 0; i < rs.fields().Count(); ++i)
            out += rs(i).Name() + QLatin1Char(':') + QString::number(rs(i).Type()) + QLatin1Char(' ');
        for (; !rs.Eof(); rs.MoveNext()) {
            out += QLatin1Char('\n');
            for (int i = 0; i < rs.fields().Count(); ++i) {
                const QVariant v = rs(i).Value();
                // NULL gets a text of its own because toString gives an empty text for it, and the
                // NULL note of row 2 would then look like the empty note of row 4.
                out += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
            }
        }
        return out;
    }
};

// One statement with the shape expected from it. The value at index n - 1 of the list belongs to
// the marker numbered n.
struct ShapeCase {
    const char* sql;
    const char* shape;   // nullptr: not shaped
    QStringList values;
};

// The array size is deduced from the argument, so a table can grow without a count being kept
// beside it.
template <size_t N>
void expectShapes(const ShapeCase (&cases)[N])
{
    for (const ShapeCase& c : cases) {
        tsql::Shape s;
        const bool shaped = tsql::shapeOf(QString::fromUtf8(c.sql), s);
        EXPECT_EQ(shaped, c.shape != nullptr) << c.sql;
        // The texts are compared only when both sides have a shape. A disagreement about whether
        // there is one has already been reported by the line above.
        if (shaped && c.shape) {
            EXPECT_EQ(s.text, QString::fromUtf8(c.shape)) << c.sql;
            EXPECT_EQ(s.values, c.values) << c.sql;
        }
    }
}

} // namespace

TEST(TsqlShapeTest, LiftsOnlyComparedLiteralsOfWhereClauses)
{
    // A marker is U+0001, a t for some texts, and the literal's number, and it stays between the
    // original quotes. Here x1, q, it's and '12 ' with its trailing blank get the t, while 12 and
    // 1 do not. The C++ literals are split before a bare digit because a hex escape takes every
    // hex digit after it: \x012 would be one character. A t is no hex digit, so those need no
    // split.
    const ShapeCase cases[] = {
        {"SELECT * FROM T WHERE A = 'x1' AND B<>'12'", "SELECT * FROM T WHERE A = '\x01t1' AND B<>'\x01" "2'",
         {"x1", "12"}},
        {"select a, 'k' as c from T where a >= 'it''s' ", "select a, 'k' as c from T where a >= '\x01t1' ", {"it's"}},
        {"SELECT * FROM T WHERE A = '12 '", "SELECT * FROM T WHERE A = '\x01t1'", {"12 "}},
        {"SELECT * FROM (SELECT * FROM T WHERE A = 'q') Z", "SELECT * FROM (SELECT * FROM T WHERE A = '\x01t1') Z", {"q"}},
        {"SELECT * FROM T WHERE (A = 'q' OR B = '1') AND C IN (SELECT D FROM U WHERE E = 'w')",
         "SELECT * FROM T WHERE (A = '\x01t1' OR B = '\x01" "2') AND C IN (SELECT D FROM U WHERE E = '\x01t3')",
         {"q", "1", "w"}},
        {"SELECT CASE WHEN A = 'x' THEN 1 END FROM T WHERE B = 'y'",
         "SELECT CASE WHEN A = 'x' THEN 1 END FROM T WHERE B = '\x01t1'", {"y"}},
        {"SELECT * FROM T a JOIN U b ON a.K = b.K AND b.U = 'BL' WHERE a.X = 'z'",
         "SELECT * FROM T a JOIN U b ON a.K = b.K AND b.U = 'BL' WHERE a.X = '\x01t1'", {"z"}},
        // Not shaped: no compared literal, a day-first date, LIKE, N'', comments, batches, other verbs.
        {"SELECT * FROM T WHERE F >= '01/02/2024'", nullptr, {}},
        {"SELECT * FROM T WHERE A LIKE 'x%'", nullptr, {}},
        {"SELECT * FROM T WHERE A = N'x'", nullptr, {}},
        {"SELECT * FROM T WHERE A = 'x' -- c", nullptr, {}},
        {"SELECT * FROM T WHERE A = 'x'; SELECT 1", nullptr, {}},
        {"UPDATE T SET A = 'x' WHERE B = 'y'", nullptr, {}},
        {"SELECT * FROM T WHERE A = 'x", nullptr, {}},
        {"SELECT * FROM T WHERE A = 'x' AND [B'] = 'z')", nullptr, {}},
    };
    expectShapes(cases);
}

TEST(TsqlShapeTest, InsertsLiftOnlyWholeValuesOfTheirRows)
{
    // Values of an INSERT get markers without the t, even for a text such as x. The numbers run on
    // across the rows: '' and '12 ' in the first row are 1 and 2, and 'y' in the second is 3. An
    // empty text is lifted too, and a doubled quote reaches the list of values as a single one.
    const ShapeCase cases[] = {
        {"INSERT INTO T (A, B, C) VALUES ('x', 1, 'it''s')", "INSERT INTO T (A, B, C) VALUES ('\x01" "1', 1, '\x01" "2')",
         {"x", "it's"}},
        {"insert T values ( '' ,'12 ' ), ('y', NULL)", "insert T values ( '\x01" "1' ,'\x01" "2' ), ('\x01" "3', NULL)",
         {"", "12 ", "y"}},
        // Kept: day-first dates, texts holding U+0000, parts of expressions, calls and subqueries.
        {"INSERT INTO T (F, A) VALUES ('01/02/2024', 'a')", "INSERT INTO T (F, A) VALUES ('01/02/2024', '\x01" "1')", {"a"}},
        {"INSERT INTO T (A, B) VALUES ('a' + 'b', LTRIM('c'))", nullptr, {}},
        {"INSERT INTO T (A, B) VALUES ((SELECT MAX(A) FROM U WHERE K = 'k'), 'v')",
         "INSERT INTO T (A, B) VALUES ((SELECT MAX(A) FROM U WHERE K = 'k'), '\x01" "1')", {"v"}},
        {"INSERT INTO T (A) SELECT A FROM U WHERE K = 'k'", nullptr, {}},
        {"INSERT INTO T (A) VALUES (N'x')", nullptr, {}},
        {"INSERT INTO T (A) VALUES ('x'); SELECT 1", nullptr, {}},
        {"INSERT INTO T (A) VALUES ('x' COLLATE KELOCI)", nullptr, {}},
    };
    expectShapes(cases);
    tsql::Shape s;
    // This case stands outside the table because the table's C strings end at the first NUL, which
    // would cut the statement short.
    EXPECT_FALSE(tsql::shapeOf(QStringLiteral("INSERT INTO T (A) VALUES ('a") + QChar(0) + QStringLiteral("b')"), s));
}

TEST_F(StatementCacheTest, ShapedInsertsStoreWhatTheTextsStore)
{
    // A text with U+0000 is not lifted into a shape, as the test above shows, so the third insert
    // below checks that such a statement still stores the same row.
    const QString nul = QStringLiteral("'n") + QChar(0) + QStringLiteral("ul'");
    // Each statement gives a column a text it has to convert or keep: a day-first, an ISO and a
    // compact date, numbers written as '7.50', '-2' and '1e2', an ID given as text, trailing
    // blanks, a text that is no number in a DECIMAL column, and a date in a column of plain text.
    const QStringList inserts = {
        QStringLiteral("INSERT INTO MV (ID, IDARTICULO, DEPOSITO, FECHA, CANTIDAD, NOTA) VALUES (10, 'A''1', '   1', "
                       "'05/03/2024', '7.50', '')"),
        QStringLiteral("INSERT INTO MV (ID, IDARTICULO, FECHA, CANTIDAD, NOTA) VALUES (11, '12', '2024-03-05 10:00:00', "
                       "'-2', 'x  ')"),
        QStringLiteral("INSERT INTO MV (ID, IDARTICULO, FECHA, CANTIDAD, NOTA) VALUES ('12', '  b2', '20240305', '1e2', ")
            + nul + QStringLiteral(")"),
        QStringLiteral("INSERT INTO MV (ID, NOTA, CANTIDAD) VALUES (13, 'a', 'no es número'), (14, '31/12/2024', NULL)"),
    };
    // typeof shows how SQLite stored a value, which can differ between a bound parameter and a
    // written literal even when both print alike. The length shows trailing blanks that are easily
    // missed.
    const QString all = QStringLiteral("SELECT ID, typeof(ID), IDARTICULO, DEPOSITO, FECHA, typeof(FECHA), CANTIDAD, "
                                       "typeof(CANTIDAD), NOTA, length(NOTA) FROM MV WHERE ID >= 10 ORDER BY ID");
    const auto run = [&](bool shape) {
        SqliteEngine::setShapeStatements(shape);
        Connection c = openDemo();
        c.Execute(QStringLiteral("DELETE FROM MV WHERE ID >= 10"));
        // The rows of the first pass are deleted, so the ones compared come from the second.
        // Without that delete the second pass would collide with the primary key.
        for (int pass = 0; pass < 2; ++pass) {   // the second from the cache
            for (const QString& sql : inserts)
                c.Execute(sql);
            if (pass == 0)
                c.Execute(QStringLiteral("DELETE FROM MV WHERE ID >= 10"));
        }
        // A value too long for its column fails as it does written out.
        const vb::ErrInfo e = errorOf(
            [&] { c.Execute(QStringLiteral("INSERT INTO MV (ID, DEPOSITO) VALUES (20, 'demasiado largo')")); });
        // The dump is taken after the failed insert and covers IDs from 10 up, so a row 20 stored
        // in spite of its error would show here.
        const QString rows = dump(c, all);
        c.Close();
        return rows + QStringLiteral("\n") + QString::number(e.NativeError) + QLatin1Char(' ') + e.Description;
    };
    const QString plain = run(false);
    EXPECT_EQ(run(true), plain);
    // Two equal dumps could both be wrong, so one value is checked by itself. Read day first,
    // '05/03/2024' is 5 March; read month first it would be 3 May.
    EXPECT_TRUE(plain.contains(QStringLiteral("2024-03-05T00:00:00"))) << qPrintable(plain);
}

TEST(TsqlShapeTest, MarkersBecomeParametersOnlyWhenAllAreWhole)
{
    // Marker 1 stands in two places and becomes ?1 in both. SQLite gives parameters of the same
    // number one value, so two values are enough for the three places.
    QString sql = QStringLiteral("SELECT * FROM T WHERE A = '\x01t1' COLLATE KELOCI AND B = '\x01" "2' AND C = '\x01t1'");
    ASSERT_TRUE(tsql::markerParameters(sql, 2));
    EXPECT_EQ(sql, QStringLiteral("SELECT * FROM T WHERE A = ?1 COLLATE KELOCI AND B = ?2 AND C = ?1"));
    // In turn: marker 2 is missing though two are expected, number 3 is above the count, a marker
    // is only part of a longer text, and a marker has no number. A refusal is needed in each, or a
    // marker would be compared as if it were data.
    for (const char* bad : {"SELECT 1 WHERE A = '\x01t1'", "SELECT 1 WHERE A = '\x01t3' AND B = '\x01" "2' AND C = '\x01t1'",
                            "SELECT 1 WHERE A = 'a\x01" "1' AND B = '\x01" "2'", "SELECT 1 WHERE A = '\x01t' AND B = '\x01" "2'"}) {
        QString s = QString::fromUtf8(bad);
        EXPECT_FALSE(tsql::markerParameters(s, 2)) << bad;
    }
}

TEST_F(StatementCacheTest, ShapedStatementsGiveTheSameColumnsAndRows)
{
    const char* statements[] = {
        "SELECT * FROM MV WHERE IDARTICULO = '                       a1' ORDER BY ID",
        "SELECT * FROM MV WHERE IDARTICULO = '                       A1' and Deposito = '   2'",
        "SELECT * FROM MV WHERE IDARTICULO = '                      123'",
        "SELECT ID FROM MV WHERE NOTA = 'IT''S' OR NOTA = 'x  '",
        "SELECT ID, NOTA FROM MV WHERE NOTA = ''",
        "SELECT SUM(CANTIDAD) AS C, DEPOSITO FROM MV WHERE IDARTICULO <> '                       b2' GROUP BY DEPOSITO",
        "SELECT * FROM MV WHERE FECHA >= '05/03/2024' AND IDARTICULO = '                       A1'",
        "SELECT * FROM (SELECT ID, NOTA FROM MV WHERE IDARTICULO = '                       B2') Z",
        "SELECT TOP 1 * FROM MV with(nolock)  WHERE LTRIM(RTRIM(IDARTICULO)) ='a1' ",
        "SELECT ID FROM MV WHERE NOTA = 'x' + ''",
        "SELECT (SELECT COUNT(*) FROM MV m WHERE m.DEPOSITO = '   1') FROM MV WHERE ID = 1",
    };
    Connection c = openDemo();
    for (const char* sql : statements) {
        // The same connection runs the statement three times: unshaped for the reference, shaped,
        // and shaped again when the caches already know it. The reference is taken anew for each
        // statement.
        SqliteEngine::setShapeStatements(false);
        const QString plain = dump(c, QString::fromUtf8(sql));
        SqliteEngine::setShapeStatements(true);
        EXPECT_EQ(dump(c, QString::fromUtf8(sql)), plain) << sql;
        EXPECT_EQ(dump(c, QString::fromUtf8(sql)), plain) << sql << " (from the cache)";
    }
    // Errors read as they do without shaping.
    const QString bad = QStringLiteral("SELECT NOPE FROM MV WHERE IDARTICULO = 'x'");
    // The WHERE of this statement compares a text, so it is one that can be shaped, and the
    // message must still name the column and the file as usual.
    const vb::ErrInfo e = errorOf([&] { dump(c, bad); });
    EXPECT_EQ(e.NativeError, 207);
    EXPECT_EQ(e.Description, QStringLiteral("No existe la columna NOPE en la base de datos ")
                                 + QDir::toNativeSeparators(dataDir() + QStringLiteral("/DEMO.db")) + QLatin1Char('.'));
    // The log has to hold the text the caller gave, not the shape with its markers, and a
    // statement that failed is logged as well.
    EXPECT_EQ(c.statementLog().last(), bad);
}

TEST_F(StatementCacheTest, StatementsAreCachedBoundedAndDroppedWithTheSchema)
{
    Connection c = openDemo();
    SqliteEngine* engine = engineOf(c);
    ASSERT_NE(engine, nullptr);
    const QString select = QStringLiteral("SELECT * FROM MV WHERE ID = 1");
    EXPECT_EQ(c.Execute(select).fields().Count(), 6);
    // The count is kept as a baseline and not compared with 1, since other statements may be
    // cached too. Running the same text again must leave it unchanged.
    const int cached = engine->cachedStatements();
    EXPECT_GE(cached, 1);
    EXPECT_EQ(c.Execute(select).fields().Count(), 6);
    EXPECT_EQ(engine->cachedStatements(), cached);

    // A schema change through the connection drops the statements; the
    // same text then describes the new columns.
    c.Execute(QStringLiteral("ALTER TABLE MV ADD EXTRA INT"));
    // MV had six columns, so the added one is the seventh and has index 6. A statement reused from
    // before the ALTER would still describe six.
    Recordset rs = c.Execute(select);
    EXPECT_EQ(rs.fields().Count(), 7);
    EXPECT_EQ(rs(6).Name(), QStringLiteral("EXTRA"));

    // ... and so does one made by another connection.
    Connection other = openDemo();
    other.Execute(QStringLiteral("DROP TABLE MV"));
    other.Execute(QStringLiteral("CREATE TABLE MV (ID INT, NOMBRE VARCHAR(10))"));
    other.Execute(QStringLiteral("INSERT INTO MV VALUES (1, 'uno')"));
    // This text was cached by the first connection for the seven-column table. The second
    // connection has replaced the table since, so the result must show its two columns and its
    // row.
    rs = c.Execute(select);
    ASSERT_EQ(rs.fields().Count(), 2);
    EXPECT_EQ(rs(QStringLiteral("nombre")).Value().toString(), QStringLiteral("uno"));
    EXPECT_EQ(rs(1).Type(), int(adVarChar));
    other.Close();

    // Bounded: many distinct texts never hold more than the limits.
    for (int i = 0; i < SqliteEngine::kStatementCacheSize + 40; ++i)
        c.Execute(QStringLiteral("SELECT %1 AS N FROM MV").arg(i));
    EXPECT_LE(engine->cachedStatements(), SqliteEngine::kStatementCacheSize);
    EXPECT_LE(engine->cachedRewrites(), 2 * SqliteEngine::kRewriteCacheSize);
    // Closing forgets everything: the engine's close empties its caches, and
    // the connection lets the engine go.
    engine->close();
    EXPECT_EQ(engine->cachedStatements(), 0);
    EXPECT_EQ(engine->cachedRewrites(), 0);
    c.Close();
    EXPECT_EQ(c.engine(), nullptr);
}

TEST_F(StatementCacheTest, StatementLogIsARingUnlessCompleteIsOn)
{
    ASSERT_TRUE(Connection::completeStatementLog());   // the tests' own setting
    Connection c = openDemo();
    // The number repeats the connection's own ring size and has to change together with it.
    const qsizetype ring = 256;
    Connection::setCompleteStatementLog(false);
    // The loop runs 306 statements, SELECT 0 to SELECT 305. The ring keeps the last 256, so the
    // oldest one left is SELECT 50.
    for (int i = 0; i < ring + 50; ++i)
        c.Execute(QStringLiteral("SELECT %1").arg(i));
    QStringList log = c.statementLog();
    EXPECT_EQ(log.size(), ring);
    EXPECT_EQ(log.first(), QStringLiteral("SELECT 50"));
    EXPECT_EQ(log.last(), QStringLiteral("SELECT %1").arg(ring + 49));

    // Switched on again, it grows past the ring and keeps the order.
    Connection::setCompleteStatementLog(true);
    for (int i = 0; i < 10; ++i)
        c.Execute(QStringLiteral("SELECT %1").arg(i));
    log = c.statementLog();
    EXPECT_EQ(log.size(), ring + 10);
    EXPECT_EQ(log.first(), QStringLiteral("SELECT 50"));
    EXPECT_EQ(log.last(), QStringLiteral("SELECT 9"));

    // Off again: only the newest entries stay.
    Connection::setCompleteStatementLog(false);
    // The log holds 266 entries before this statement and would have 267 with it. Cut to 256 it
    // loses the 11 oldest, which leaves SELECT 9 just before the last.
    c.Execute(QStringLiteral("SELECT 'fin'"));
    log = c.statementLog();
    // The setting is shared by all connections, so it is put back before the checks.
    Connection::setCompleteStatementLog(true);
    EXPECT_EQ(log.size(), ring);
    EXPECT_EQ(log.last(), QStringLiteral("SELECT 'fin'"));
    EXPECT_EQ(log.at(ring - 2), QStringLiteral("SELECT 9"));
    c.clearStatementLog();
    EXPECT_TRUE(c.statementLog().isEmpty());
}

TEST_F(StatementCacheTest, FieldsByNameInAnySpelling)
{
    Connection c = openDemo();
    Recordset rs = c.Execute(QStringLiteral("SELECT ID, NOTA AS Nota, IDARTICULO FROM MV ORDER BY ID"));
    // The second round asks for the same names again, the unknown one included, so a lookup that
    // remembers earlier answers must give the same ones.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(rs(QStringLiteral("nota")).Value().toString(), QStringLiteral("it's"));
        // The name comes back as the SELECT spelled its alias, not as the caller asked for it.
        EXPECT_EQ(rs(QStringLiteral("NOTA")).Name(), QStringLiteral("Nota"));
        EXPECT_EQ(rs.fields().Item(QStringLiteral("IdArticulo")).Value().toString().trimmed(), QStringLiteral("A1"));
        EXPECT_EQ(errorOf([&] { rs(QStringLiteral("NOTAS")); }).Number, err::ItemNotFound);
    }
    // The field list is held apart from the recordset. After Close it no longer finds the column,
    // while the recordset itself reports that it is closed: two different errors for the same
    // name.
    Fields kept = rs.fields();
    rs.Close();
    EXPECT_EQ(errorOf([&] { kept.Item(QStringLiteral("nota")); }).Number, err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs(QStringLiteral("nota")); }).Number, err::ObjectClosed);
}
