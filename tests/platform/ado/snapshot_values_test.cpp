// Values of a client-side snapshot as fields give them back: the type and value
// of every kind of cell a declared column may hold, results large enough to
// span many storage chunks, edits on them, dates in a zone with daylight
// saving, dates in UTC from the first to the last day a column holds, and
// fields kept after their recordset is gone; values seen where the snapshot
// keeps them (peek) are the values read.
#include <QTimeZone>
#include <time.h>

#include "ado_fixture.h"
#include "platform/ado/ColumnStore.h"

using namespace ado;
using adotest::errorOf;

namespace {

// Each test here gets a fresh DEMO database with table V, fills V or a bigger table of the same
// kind through SQL, and opens it again as a snapshot through the shared connection. The cells are
// then compared, type as well as value, with variants the test builds itself, with what Qt makes
// of the same date, or with a second reading of the same rows. Keys run from 1 without gaps and
// queries on them sort by K, so a row's position, its key and its place in the test's own array
// stay in step. Two tests move the shared connection to a larger database, and the date tests
// change the time zone of the whole process while they run.
class SnapshotValuesTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        // The declared types matter because SQLite derives its storage rules from them: INT and
        // BIGINT take integer affinity, FLOAT real, BIT and DATETIME numeric, VARCHAR text. A
        // literal that does not suit its column is still stored, as text or a blob, which is how
        // the odd cells of the tests get in.
        file = createDb(QStringLiteral("DEMO"),
                        QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, I INT, B BIGINT, F FLOAT, L BIT, "
                                       "D DATETIME, T VARCHAR(20));"));
        conn = openDemo();
    }
    Recordset open(const QString& sql, int lock = adLockReadOnly) { return adotest::openSnapshot(conn, sql, lock); }
    // Stores the date texts in column D, in order, and reads them back.
    template <size_t N>
    Recordset openDates(const char* const (&texts)[N])
    {
        // The texts go between quotes as they are, so none may hold a quote itself.
        QString script;
        // Keys start again at 1 on each call, so a second call on the same database would collide
        // with the primary key.
        int k = 0;
        for (const char* t : texts)
            script += QStringLiteral("INSERT INTO V (K, D) VALUES (%1, '%2');").arg(++k).arg(QLatin1String(t));
        conn.Execute(script);
        return open(QStringLiteral("SELECT D FROM V ORDER BY K"));
    }
    QString file;
    Connection conn;
};

// Local time is `zone` while it lives.
class LocalZone {
public:
    // Both facts are taken before the body overwrites TZ. The flag is needed because qgetenv gives
    // an empty array for a variable that is unset as well as for one that is empty.
    explicit LocalZone(const char* zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it last read, so changing the variable is not enough: tzset
        // makes it read TZ again. The destructor does the same after restoring it.
        tzset();
    }
    ~LocalZone()
    {
        // An empty TZ is not the same setting as no TZ, so a variable that was absent is removed
        // and not set to an empty text.
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

void expectSame(const QVariant& got, const QVariant& want, const QString& what)
{
    // The type is compared on its own because QVariant equality converts between numeric types: an
    // int 3 equals a qlonglong 3 or a double 3.0, and a column giving the wrong type would pass.
    EXPECT_EQ(got.typeId(), want.typeId()) << qPrintable(what) << " gives " << got.typeName();
    EXPECT_EQ(got, want) << qPrintable(what) << " gives " << qPrintable(got.toString());
    // A null QString equals an empty one, so the next check is what tells an empty stored text
    // from a null string.
    if (want.typeId() == QMetaType::QString)
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << qPrintable(what);
}

} // namespace

TEST_F(SnapshotValuesTest, EveryKindOfCellKeepsItsTypeAndValue)
{
    const QDateTime at(QDate(2024, 3, 1), QTime(10, 20, 30));
    struct Case {
        const char* column;
        const char* literal;   // as SQLite stores it under the column's affinity
        // The variant's own type is part of the expectation. In column I, 5 comes back as int, but
        // 3000000000 exceeds 2147483647 and comes back as qlonglong; 2.6 becomes 3 there, while
        // 2.7 in B becomes 2. A text in D becomes a date only when it has an accepted shape and
        // names a real day and time: 2024-02-29 does, while 2023-02-29, 24:00:00 or a fourth
        // decimal of the second leave the text as it was.
        QVariant want;
    } cases[] = {
        {"I", "5", 5},
        {"I", "-2147483648", int(-2147483647 - 1)},
        {"I", "3000000000", qlonglong(3000000000LL)},
        {"I", "2.6", 3},
        {"I", "'abc'", QStringLiteral("abc")},
        {"I", "NULL", QVariant()},
        {"B", "5000000000", qlonglong(5000000000LL)},
        {"B", "2.7", qlonglong(2)},
        {"B", "'big'", QStringLiteral("big")},
        {"F", "1.5", 1.5},
        {"F", "3", 3.0},
        {"F", "'t'", QStringLiteral("t")},
        {"L", "1", true},
        {"L", "0", false},
        {"L", "0.0", false},
        {"L", "'True'", true},
        {"L", "'2'", true},
        {"D", "'2024-03-01 10:20:30'", at},
        {"D", "'2024-03-01T10:20:30'", at},
        {"D", "'2024-03-01 10:20'", QDateTime(QDate(2024, 3, 1), QTime(10, 20))},
        {"D", "'2024-03-01'", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"D", "'2024-02-29 23:59:59.5'", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 500))},
        {"D", "'2024-02-29 23:59:59.123'", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123))},
        {"D", "'1900-01-01 00:00:00'", QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {"D", "'9999-12-31 23:59:59'", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))},
        {"D", "'2023-02-29 00:00:00'", QStringLiteral("2023-02-29 00:00:00")},
        {"D", "'2024-13-01 00:00:00'", QStringLiteral("2024-13-01 00:00:00")},
        {"D", "'2024-03-01 24:00:00'", QStringLiteral("2024-03-01 24:00:00")},
        {"D", "'2024-03-01 10:20:30.1234'", QStringLiteral("2024-03-01 10:20:30.1234")},
        {"D", "'2024-03-01 10:2'", QStringLiteral("2024-03-01 10:2")},
        {"D", "'2024-3-01 10:20:30'", QStringLiteral("2024-3-01 10:20:30")},
        {"D", "'2024-03-01 10:20:3x'", QStringLiteral("2024-03-01 10:20:3x")},
        {"D", "'2O24-03-01 10:20:30'", QStringLiteral("2O24-03-01 10:20:30")},
        {"D", "'2024-03-0; 10:20:30'", QStringLiteral("2024-03-0; 10:20:30")},
        {"D", "'2024-03-01 10:2/:30'", QStringLiteral("2024-03-01 10:2/:30")},
        {"D", "'2024/03/01 10:20:30'", QStringLiteral("2024/03/01 10:20:30")},
        {"D", "'2024-03-01 10-20-30'", QStringLiteral("2024-03-01 10-20-30")},
        {"D", "'2024-03-01 10:20:60'", QStringLiteral("2024-03-01 10:20:60")},
        {"D", "'2024-03-01 10:60:00'", QStringLiteral("2024-03-01 10:60:00")},
        {"D", "'2024-04-31 00:00:00'", QStringLiteral("2024-04-31 00:00:00")},
        {"D", "'2100-02-29 00:00:00'", QStringLiteral("2100-02-29 00:00:00")},
        {"D", "'2000-02-29 23:59:59'", QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59))},
        {"D", "'2024-12-31 00:00:00'", QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"D", "'0000-01-01 00:00:00'", QStringLiteral("0000-01-01 00:00:00")},
        {"D", "'no es fecha'", QStringLiteral("no es fecha")},
        {"D", "''", QStringLiteral("")},
        {"D", "20240301", qlonglong(20240301)},
        {"D", "1.5", 1.5},
        {"T", "'Tornillo'", QStringLiteral("Tornillo")},
        {"T", "''", QStringLiteral("")},
        {"T", "'ñandú €'", QStringLiteral("ñandú €")},
        {"T", "'  con blancos  '", QStringLiteral("  con blancos  ")},
        {"T", "X'00FF'", QByteArray("\x00\xff", 2)},
        // Longer than a storage block, and not ASCII.
        {"T", "replace(hex(zeroblob(35000)), '0', 'ñ')", QString(70000, QChar(0xF1))},
        {"T", "NULL", QVariant()},
    };
    // One row per case, naming only K and the case's column, so the other cells stay Null and can
    // be checked as such further down.
    QString script;
    int k = 0;
    for (const Case& c : cases)
        script += QStringLiteral("INSERT INTO V (K, %1) VALUES (%2, %3);")
                      .arg(QLatin1String(c.column))
                      .arg(++k)
                      .arg(QString::fromUtf8(c.literal));
    conn.Execute(script);

    Recordset rs = open(QStringLiteral("SELECT K, I, B, F, L, D, T FROM V ORDER BY K"));
    // The loop below walks the array and the recordset together, so a missing row would compare
    // later cases with the wrong cells; hence ASSERT and not EXPECT.
    ASSERT_EQ(rs.RecordCount(), long(std::size(cases)));
    // Names are found whatever their case, and positions count from 0: K is 0, so D is 5.
    EXPECT_EQ(rs.columnIndex(QStringLiteral("d")), 5);
    EXPECT_EQ(rs.columnIndex(QStringLiteral("NADA")), -1);
    // Counts the cells peek agreed to show. Without it the comparison below would pass even if
    // peek refused them all.
    int vistos = 0;
    for (const Case& c : cases) {
        const QString what = QLatin1String(c.column) + QLatin1Char('=') + QString::fromUtf8(c.literal).left(40);
        expectSame(rs(QLatin1String(c.column)).Value(), c.want, what);
        // A value seen where the snapshot keeps it is the value read.
        for (int col = 0; col < 7; ++col) {
            CellView v;
            // A refusal is no failure: it means the cell has to be read through Value.
            if (!rs.peek(col, v))
                continue;
            ++vistos;
            const QVariant valor = rs(col).Value();
            switch (v.kind) {
            case CellView::Null: EXPECT_TRUE(valor.isNull()) << qPrintable(what); break;
            case CellView::Int: EXPECT_EQ(valor.toLongLong(), v.i) << qPrintable(what); break;
            case CellView::Double: EXPECT_EQ(valor.toDouble(), v.d) << qPrintable(what); break;
            // Bool has no member of its own in the view: it travels in the integer, as Date does.
            case CellView::Bool: EXPECT_EQ(valor.toBool(), v.i != 0) << qPrintable(what); break;
            case CellView::Text: EXPECT_EQ(valor.toString(), v.text().toString()) << qPrintable(what); break;
            // The integer is the Julian day times 86400000 plus the milliseconds of the day. For
            // 2024-03-01 10:20:30 the division gives day 2460371 and the remainder is 37230000,
            // which is 10:20:30; a remainder is below 86400000 and so fits an int.
            case CellView::Date:
                EXPECT_EQ(valor.toDateTime(), QDateTime(QDate::fromJulianDay(v.i / 86400000),
                                                        QTime::fromMSecsSinceStartOfDay(int(v.i % 86400000))))
                    << qPrintable(what);
                break;
            }
        }
        // The other cells of the row are Null.
        for (const char* other : {"I", "B", "F", "L", "D", "T"})
            if (qstrcmp(other, c.column) != 0)
                EXPECT_TRUE(rs(QLatin1String(other)).Value().isNull()) << qPrintable(what) << " " << other;
        rs.MoveNext();
    }
    // Asks for at least as many peeked cells as there are rows.
    EXPECT_GE(vistos, int(std::size(cases)));
    // No current record, or rows in another order than stored: read through Value.
    CellView v;
    // The loop has moved past the last row, so there is no current record here.
    EXPECT_FALSE(rs.peek(0, v));
    rs.setSort(QStringLiteral("K DESC"));
    // Gives the recordset a current record again, so that the refusal that follows can only come
    // from the sort order.
    rs.MoveFirst();
    EXPECT_FALSE(rs.peek(0, v));
}

TEST_F(SnapshotValuesTest, LargeResultsReadBackEveryRow)
{
    // Enough rows and text for many storage chunks; a Null every 7th row.
    const int n = 30000;
    // Just one arg() may be applied to this script: it replaces the lowest marker, %1, and leaves
    // the %02d of printf alone.
    const QString big = createDb(
        QStringLiteral("GRANDE"),
        QStringLiteral(
            "CREATE TABLE V (K INTEGER PRIMARY KEY, I INT, B BIGINT, F FLOAT, L BIT, D DATETIME, T VARCHAR(20));"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO V (K, I, B, F, L, D, T) SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i * 3 END, "
            "i * 100000000, i * 0.25, i % 2, printf('20%02d-%02d-%02d %02d:%02d:%02d', i % 30, 1 + i % 12, "
            "1 + i % 28, i % 24, i % 60, i % 59), CASE WHEN i % 7 = 3 THEN NULL ELSE 'fila ' || i || "
            "substr('abcdefghijklmnopqrstuvwxyzñ', 1, i % 29) END FROM n;")
            .arg(n));
    // The helper open() reads through conn, so conn itself has to move to the new database.
    conn.Close();
    conn.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("GRANDE")));

    // Repeats in C++ the formulas of the INSERT above; the two must change together. Row 8, for
    // example, holds 8, 24, 800000000, 2.0, false, 2008-09-09 08:08:08 and 'fila 8abcdefgh'.
    auto expected = [](int i, int col) -> QVariant {
        switch (col) {
        case 0: return i;
        case 1: return i % 7 == 0 ? QVariant() : QVariant(i * 3);
        // Widened before multiplying: from row 22 on the product is past the range of an int. The
        // type is qlonglong in the small rows too, since the column is a BIGINT.
        case 2: return qlonglong(i) * 100000000;
        case 3: return i * 0.25;
        case 4: return i % 2 == 1;
        // The remainders keep the parts valid: a day is at most 28, so it exists in whichever
        // month it falls, and a second is at most 58.
        case 5: return QDateTime(QDate(2000 + i % 30, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 59));
        default:
            return i % 7 == 3 ? QVariant()
                               : QVariant(QStringLiteral("fila %1").arg(i)
                                          + QStringLiteral("abcdefghijklmnopqrstuvwxyzñ").left(i % 29));
        }
    };
    // Opened with optimistic locking because a row is edited further down.
    Recordset rs = open(QStringLiteral("SELECT K, I, B, F, L, D, T FROM V ORDER BY K"), adLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), n);
    int i = 0;
    int wrong = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++i;
        for (int c = 0; c < 7; ++c) {
            const QVariant got = rs(c).Value();
            const QVariant want = expected(i, c);
            if (got.typeId() != want.typeId() || got != want) {
                // Counts each mismatch but prints only the first four, as a general failure would
                // otherwise report up to 210000 cells.
                if (++wrong < 5)
                    ADD_FAILURE() << "row " << i << " column " << c << ": " << qPrintable(got.toString()) << " ("
                                  << got.typeName() << ") instead of " << qPrintable(want.toString());
            }
        }
    }
    EXPECT_EQ(i, n);
    EXPECT_EQ(wrong, 0);

    // Out of order, across chunk boundaries.
    for (int at : {1, 8191, 8192, 8193, 16385, n})
        for (int c : {1, 5, 6}) {
            // Positions count from 1, so with the rows sorted by K the position is also the row
            // number that expected() takes.
            rs.setAbsolutePosition(at);
            expectSame(rs(c).Value(), expected(at, c), QStringLiteral("row %1 column %2").arg(at).arg(c));
        }

    // An edit of a stored cell is written back and read from then on.
    rs.setAbsolutePosition(20000);
    rs(QStringLiteral("T")).setValue(QStringLiteral("cambiado"));
    rs(QStringLiteral("I")).setValue(QVariant());
    rs.Update();
    // Read from the database file and not from the recordset, which shows that Update wrote the
    // change through.
    EXPECT_EQ(scalar(big, QStringLiteral("SELECT T FROM V WHERE K = 20000")), QVariant(QStringLiteral("cambiado")));
    // Leaves the row and comes back, so the edit must survive a move and not just be the state of
    // the current record.
    rs.MoveFirst();
    rs.setAbsolutePosition(20000);
    expectSame(rs(QStringLiteral("T")).Value(), QStringLiteral("cambiado"), QStringLiteral("edited text"));
    EXPECT_TRUE(rs(QStringLiteral("I")).Value().isNull());
    // After Update the original value is the one just written, Null, and no longer the 60000 the
    // row was read with.
    expectSame(rs(QStringLiteral("I")).OriginalValue(), QVariant(), QStringLiteral("edited original"));
    // The neighbour must be untouched: the new text is of another length than the one it replaces.
    rs.MoveNext();
    expectSame(rs(QStringLiteral("T")).Value(), expected(20001, 6), QStringLiteral("next row"));

    // Sorting reads the stored values too.
    rs.setSort(QStringLiteral("B DESC"));
    // B grows with K, so the descending order starts at row n. No move is made first: the sort
    // itself is expected to leave the first row current.
    expectSame(rs(QStringLiteral("K")).Value(), n, QStringLiteral("sorted"));
}

// A large result is stored a column at a time on a second thread, a small
// one row by row as it is read: every kind of cell a declared or an
// expression column may hold reads back the same both ways (type, value,
// and what peek sees where it sees the value: a column holding values of
// another kind anywhere is read through Value), also right after a column's
// leading Nulls, short texts of any length up to 16 bytes, texts longer than
// a storage block, and texts of the day of the date before them that are no
// dates.
TEST_F(SnapshotValuesTest, LargeResultsStoreEveryCellAsSmallOnesDo)
{
    // Has to stay large enough for the whole result to be stored by columns, while the windows of
    // 4000 rows below stay small enough not to be.
    const int n = 12000;
    // The columns repeat with different periods (7, 4, 5, 8, 14, 13), so the kinds of cell meet in
    // changing combinations. B is Null up to row 5000, and after that wherever its CASE matches
    // nothing; N is never filled, so it is Null throughout. The texts of 15, 16 and 17 bytes in T
    // lie on both sides of the short-text limit, and each 997th row holds 18000 letters of two
    // bytes.
    createDb(QStringLiteral("MIXTO"),
             QStringLiteral(
                 "CREATE TABLE V (K INTEGER PRIMARY KEY, I INT, B BIGINT, F FLOAT, L BIT, D DATETIME, T VARCHAR(20), "
                 "N VARCHAR(5));"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO V (K, I, B, F, L, D, T) SELECT i, "
                 "CASE i % 7 WHEN 0 THEN 5 WHEN 1 THEN -2147483648 WHEN 2 THEN 3000000000 WHEN 3 THEN 2.6 "
                 "WHEN 4 THEN 'abc' WHEN 5 THEN NULL ELSE i END, "
                 "CASE WHEN i <= 5000 THEN NULL WHEN i % 4 = 0 THEN i * 100000000 WHEN i % 4 = 1 THEN 2.7 "
                 "WHEN i % 4 = 2 THEN 'big' END, "
                 "CASE i % 5 WHEN 0 THEN 1.5 WHEN 1 THEN 3 WHEN 2 THEN 't' WHEN 3 THEN NULL ELSE i * 0.25 END, "
                 "CASE i % 8 WHEN 0 THEN 1 WHEN 1 THEN 0 WHEN 2 THEN 0.0 WHEN 3 THEN 'True' WHEN 4 THEN '2' "
                 "WHEN 5 THEN NULL WHEN 6 THEN 5000000000 ELSE 7 END, "
                 "CASE i % 14 WHEN 0 THEN '2024-03-01 10:20:30' WHEN 1 THEN '2024-03-01 24:00:00' "
                 "WHEN 2 THEN '2024-03-01 23:59:59' WHEN 3 THEN '2024-03-01 10:2x:30' WHEN 4 THEN '2024-03-01T10:20:30' "
                 "WHEN 5 THEN '2024-03-01 10:20' WHEN 6 THEN '2024-02-29 23:59:59.5' WHEN 7 THEN '2023-02-29 00:00:00' "
                 "WHEN 8 THEN 'no es fecha' WHEN 9 THEN '' WHEN 10 THEN 20240301 WHEN 11 THEN 1.5 WHEN 12 THEN NULL "
                 "ELSE printf('20%02d-%02d-%02d %02d:%02d:%02d', i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, "
                 "i % 59) END, "
                 "CASE WHEN i % 997 = 0 THEN replace(hex(zeroblob(9000)), '0', 'ñ') ELSE CASE i % 13 "
                 "WHEN 0 THEN 'Tornillo' WHEN 1 THEN '' WHEN 2 THEN 'ñandú €' WHEN 3 THEN 'quince bytes ok' "
                 "WHEN 4 THEN 'dieciseis bytes.' WHEN 5 THEN 'diecisiete bytes.' WHEN 6 THEN 'ññññññ7' "
                 "WHEN 7 THEN X'00FF' WHEN 8 THEN NULL WHEN 9 THEN 'a' WHEN 10 THEN 2 WHEN 11 THEN 2.5 "
                 "ELSE 'fila ' || i END END FROM n;")
                 .arg(n));
    conn.Close();
    conn.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("MIXTO")));
    // E and E2 are expressions, so they have no declared type to go by; E mixes texts, numbers,
    // Nulls and blobs in one column.
    const QString select = QStringLiteral(
        "SELECT K, I, B, F, L, D, T, N, CASE K % 5 WHEN 0 THEN T WHEN 1 THEN K WHEN 2 THEN F WHEN 3 THEN NULL "
        "ELSE X'00FF' END AS E, 'e' || (K % 100) AS E2 FROM V");
    // Must match the select list: the eight columns of the table plus E and E2.
    const int columns = 10;

    Recordset all = open(select + QStringLiteral(" ORDER BY K"));
    ASSERT_EQ(all.RecordCount(), n);
    int wrong = 0;
    // Windows small enough to be stored row by row.
    for (int from = 1; from <= n; from += 4000) {
        Recordset part =
            open(select + QStringLiteral(" WHERE K BETWEEN %1 AND %2 ORDER BY K").arg(from).arg(from + 3999));
        // A column's type may not depend on the rows at hand: in the first window B holds nothing
        // but Null and must still report the type it has in the whole result.
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(part(c).Type(), all(c).Type()) << "column " << c;
        // Puts the large result on the window's first row; from there both move together, one row
        // at a time.
        all.setAbsolutePosition(from);
        for (; !part.Eof(); part.MoveNext(), all.MoveNext()) {
            for (int c = 0; c < columns; ++c) {
                // The row-by-row reading serves as the expectation, so this test shows that both
                // ways agree, not that either is right.
                const QVariant want = part(c).Value();
                const QVariant got = all(c).Value();
                CellView pv, gv;
                const bool ps = part.peek(c, pv);
                const bool gs = all.peek(c, gv);
                // The views are compared only where both recordsets show one. They may differ in
                // that, because a value of another kind bars peek for the column, and it may lie
                // outside the window but within the whole result.
                const bool same = got.typeId() == want.typeId() && got == want
                    && (want.typeId() != QMetaType::QString || got.toString().isNull() == want.toString().isNull())
                    && (!ps || !gs || (pv.kind == gv.kind && pv.bits() == gv.bits() && pv.text() == gv.text()));
                if (!same && ++wrong < 8)
                    ADD_FAILURE() << "row " << qPrintable(part(0).Value().toString()) << " column " << c << ": "
                                  << qPrintable(got.toString().left(30)) << " (" << got.typeName() << ") instead of "
                                  << qPrintable(want.toString().left(30)) << " (" << want.typeName() << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The last window ends with the table, so walking in step must have taken the large result
    // past its last row too.
    EXPECT_TRUE(all.Eof());
}

TEST_F(SnapshotValuesTest, DatesAreLocalTimesAcrossDaylightSavingChanges)
{
    // Must come before the dates are read and outlive the comparisons, as both the fields and the
    // expected values are worked out in the local zone.
    const LocalZone madrid("Europe/Madrid");
    // Clocks go from 02:00 to 03:00 on 2031-03-30, so 02:30 does not exist that day; the expected
    // value is whatever Qt makes of it. On 2031-10-26 they go back, and the two texts of that day
    // lie before and after the change.
    const char* texts[] = {"2031-01-15 08:00:00", "2031-03-30 01:59:59", "2031-03-30 02:30:00",
                           "2031-03-30 03:00:00", "2031-07-01 12:00:00", "2031-10-26 01:00:00",
                           "2031-10-26 23:00:00"};
    Recordset rs = openDates(texts);
    for (const char* t : texts) {
        const QDateTime want = QDateTime(QDate::fromString(QLatin1String(t).left(10), Qt::ISODate),
                                         QTime::fromString(QLatin1String(t).mid(11), Qt::ISODate));
        const QVariant got = rs(0).Value();
        ASSERT_EQ(got.typeId(), QMetaType::QDateTime) << t;
        const QDateTime dt = got.toDateTime();
        // Clock time and instant are checked apart: the right 12:00 with the winter offset would
        // still be an hour off.
        EXPECT_EQ(dt.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << t;
        EXPECT_EQ(dt.date(), want.date()) << t;
        EXPECT_EQ(dt.time(), want.time()) << t;
        EXPECT_EQ(dt.offsetFromUtc(), want.offsetFromUtc()) << t;
        rs.MoveNext();
    }
    rs.Close();
}

TEST_F(SnapshotValuesTest, DatesInUtcAreTheDatesQtMakes)
{
    // Where local time is UTC a stored date is written straight into the
    // value; it must be the very UTC date and time Qt builds from its
    // milliseconds, at both ends of the range and around the epoch. (Days no
    // other test reads: a process keeps what it learnt of a day's offset.)
    const LocalZone utc("UTC");
    // The millisecond before the epoch is -1, which must split into the previous day and
    // 23:59:59.999, not into a negative time. 2106-02-07 06:28:16 is 4294967296 seconds after the
    // epoch, one more than 32 unsigned bits hold.
    const char* texts[] = {"0001-01-02 00:00:00",     "1601-01-02 12:34:56.789", "1899-12-30 00:00:00",
                           "1969-12-31 23:59:59.999", "1970-01-01 00:00:00",     "1970-01-01 00:00:00.001",
                           "2106-02-07 06:28:16",     "9999-12-30 23:59:59.997"};
    Recordset rs = openDates(texts);
    for (const char* t : texts) {
        const QString text = QLatin1String(t);
        // A text without a fraction has 19 characters; a longer one carries milliseconds and needs
        // the other format.
        const QDateTime want(QDate::fromString(text.left(10), Qt::ISODate),
                             QTime::fromString(text.mid(11), text.size() > 19 ? Qt::ISODateWithMs : Qt::ISODate));
        // Guards the test's own data: a mistyped text would otherwise make an invalid date the
        // expectation.
        ASSERT_TRUE(want.isValid()) << t;
        const QVariant got = rs(0).Value();
        ASSERT_EQ(got.typeId(), QMetaType::QDateTime) << t;
        const QDateTime dt = got.toDateTime();
        // Same instant as the expected value, but marked as UTC where the other is marked as local
        // time; the later checks against it therefore cover the time spec too.
        const QDateTime made = QDateTime::fromMSecsSinceEpoch(want.toMSecsSinceEpoch(), Qt::UTC);
        EXPECT_EQ(dt, want) << t;
        EXPECT_EQ(dt.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << t;
        EXPECT_EQ(dt.date(), want.date()) << t;
        EXPECT_EQ(dt.time(), want.time()) << t;
        EXPECT_EQ(dt.offsetFromUtc(), 0) << t;
        EXPECT_EQ(dt.timeSpec(), made.timeSpec()) << t;
        EXPECT_EQ(dt.toString(Qt::ISODateWithMs), made.toString(Qt::ISODateWithMs)) << t;
        // Computes with the value and does not just read it. The first text gives 0001-01-01
        // 00:00:00.001, still inside year 1.
        EXPECT_EQ(dt.addDays(-1).addMSecs(1), made.addDays(-1).addMSecs(1)) << t;
        EXPECT_EQ(got, QVariant(made)) << t;
        rs.MoveNext();
    }
}

TEST_F(SnapshotValuesTest, FieldsKeptAfterTheirRecordsetReadAsClosed)
{
    conn.Execute(QStringLiteral("INSERT INTO V (K, T) VALUES (1, 'uno'); INSERT INTO V (K, T) VALUES (2, 'dos');"));
    Field kept;
    Field copy;
    {
        Recordset rs = open(QStringLiteral("SELECT K, T FROM V ORDER BY K"));
        // Position 1 is T, the second column.
        kept = rs(1);
        copy = kept;
        Field third(copy);
        EXPECT_EQ(third.Value(), QVariant(QStringLiteral("uno")));
        rs.MoveNext();
        // A field stands for a column of the current record and not for a value: the same object
        // that would have read 'uno' now reads 'dos'.
        EXPECT_EQ(kept.Value(), QVariant(QStringLiteral("dos")));
        Fields fields = rs.fields();
        EXPECT_EQ(fields.Item(1).Value(), QVariant(QStringLiteral("dos")));
    }
    // The recordset went with its block, yet the field is still an object that can be called: it
    // must raise the closed-object error. The copy must do so as well, even for its name.
    EXPECT_EQ(errorOf([&] { kept.Value(); }).Number, err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { copy.Name(); }).Number, err::ObjectClosed);

    // Reopening the same object gives new fields; the old ones stay closed.
    Recordset rs = open(QStringLiteral("SELECT T FROM V ORDER BY K"));
    Field first = rs(0);
    rs.Close();
    rs.Open(QStringLiteral("SELECT K FROM V ORDER BY K"), conn, adOpenStatic, adLockReadOnly);
    // The recordset is open again at this point, so the error shows that a field belongs to the
    // opening it came from and not to the recordset object.
    EXPECT_EQ(errorOf([&] { first.Value(); }).Number, err::ObjectClosed);
    EXPECT_EQ(rs(0).Value(), QVariant(1));
}
