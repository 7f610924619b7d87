// Texts of a client-side snapshot, which fields hand out as strings sharing
// the snapshot's storage: strings kept after the recordset is gone, strings
// changed by the caller, Null and empty texts, texts at and past the size a
// storage block holds; and results large enough to be stored while they are
// read, errors in the middle of them included; and large results let go of
// on a helper thread.
#include <QFile>
#include <atomic>
#include <malloc.h>
#include <thread>
#include <utility>

#include "ado_fixture.h"
#include "platform/ado/ColumnStore.h"
#include "support/db/BaseEmbebida.h"
#include "support/TestSupport.h"

using namespace ado;
using adotest::errorOf;

namespace {

class SnapshotTextsTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        file = createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, T VARCHAR(20));"));
        conn = openDemo();
    }
    Recordset open(const QString& sql, int lock = adLockReadOnly) { return adotest::openSnapshot(conn, sql, lock); }
    // A database GRANDE of n rows of texts ("fila <n> " and 60 letters), some
    // 150 bytes a row once stored; the fixture's connection opened on it.
    QString openLargeTexts(int n)
    {
        const QString path = createDb(
            QStringLiteral("GRANDE"),
            QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, T VARCHAR(80));"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO V SELECT i, 'fila ' || i || ' ' || substr(hex(randomblob(32)), 1, 60) FROM n;")
                .arg(n));
        conn.Close();
        conn.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("GRANDE")));
        return path;
    }
    QString file;
    Connection conn;
};

// Row i of the many short texts that fill several storage blocks.
QString shortText(int i)
{
    return QStringLiteral("texto %1 %2").arg(i).arg(QString(i % 23, QChar(i % 3 == 0 ? 0xF1 : 'x')));
}

} // namespace

TEST_F(SnapshotTextsTest, TextsKeptAfterTheRecordsetAreTheirOwn)
{
    const QVariant null;
    const QVariant empty = QString(QLatin1String(""));
    QVector<QVariant> want = {
        QStringLiteral("uno"),
        empty,
        null,
        QStringLiteral("ñandú € \U0001F600"),
        QString(16383, QLatin1Char('a')),                          // as long as a block takes
        QString(16384, QLatin1Char('b')),                          // longer: kept apart
        QString(8191, QChar(0xF1)) + QLatin1Char('c'),             // 16383 bytes, 8192 characters
        QString(12000, QChar(0x20AC)),                             // 36000 bytes, fewer characters
        QStringLiteral("tras los largos"),
    };
    const int longOnes = int(want.size());
    QString script;
    for (int k = 0; k < longOnes; ++k)
        script += QStringLiteral("INSERT INTO V (K, T) VALUES (%1, %2);")
                      .arg(k + 1)
                      .arg(testsupport::literalSql(want[k]));
    conn.Execute(script);
    // Then many short ones, over several blocks.
    for (int i = 0; i < 3000; ++i)
        want.append(shortText(i));
    createDb(QStringLiteral("DEMO"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                            "INSERT INTO V (K, T) SELECT %1 + i, 'texto ' || i || ' ' || "
                            "substr(replace(hex(zeroblob(23)), '00', CASE WHEN i % 3 = 0 THEN 'ñ' ELSE 'x' END), "
                            "1, i % 23) FROM n;")
                 .arg(longOnes + 1));

    QVector<QVariant> kept;
    QVariant again;
    {
        Recordset rs = open(QStringLiteral("SELECT T FROM V ORDER BY K"));
        for (; !rs.Eof(); rs.MoveNext())
            kept.append(rs(0).Value());
        rs.MoveFirst();
        again = rs(QStringLiteral("T")).Value();
        rs.Close();
    }
    ASSERT_EQ(kept.size(), want.size());
    int wrong = 0;
    for (int k = 0; k < want.size(); ++k) {
        const QVariant& got = kept[k];
        const bool same = got.typeId() == want[k].typeId() && got == want[k]
            && got.toString().isNull() == want[k].toString().isNull();
        if (!same && ++wrong < 5)
            ADD_FAILURE() << "row " << k + 1 << ": " << qPrintable(got.toString().left(40)) << " (" << got.typeName()
                          << ")";
        if (got.typeId() == QMetaType::QString) {
            const QString s = got.toString();
            EXPECT_EQ(s.utf16()[s.size()], 0) << "row " << k + 1 << " is not terminated";
        }
    }
    EXPECT_EQ(wrong, 0);

    // Changing a kept string changes no other: neither its neighbours in
    // storage nor another read of the same cell.
    QString first = kept[0].toString();
    first.append(QStringLiteral(" y más"));
    first[0] = QLatin1Char('U');
    EXPECT_EQ(first, QStringLiteral("Uno y más"));
    EXPECT_EQ(again.toString(), QStringLiteral("uno"));
    EXPECT_EQ(kept[0].toString(), QStringLiteral("uno"));
    EXPECT_EQ(kept[3].toString(), want[3].toString());
    QString middle = kept[100].toString();
    middle.replace(0, 5, QStringLiteral("TEXTO"));
    middle += QString(100, QLatin1Char('z'));
    EXPECT_EQ(kept[101].toString(), want[101].toString());
    EXPECT_EQ(kept[100].toString(), want[100].toString());

    // The last reference to a block goes with the last string of it.
    QString last = kept.last().toString();
    kept.clear();
    again = QVariant();
    EXPECT_EQ(last, shortText(2999));
    last += QLatin1Char('!');
    EXPECT_EQ(last, shortText(2999) + QLatin1Char('!'));
}

TEST_F(SnapshotTextsTest, TextsReadBeforeAnEditKeepTheirValue)
{
    conn.Execute(QStringLiteral("INSERT INTO V (K, T) VALUES (1, 'antes'); INSERT INTO V (K, T) VALUES (2, 'otro');"));
    Recordset rs = open(QStringLiteral("SELECT K, T FROM V ORDER BY K"), adLockOptimistic);
    const QVariant before = rs(QStringLiteral("T")).Value();
    rs(QStringLiteral("T")).setValue(QStringLiteral("después"));
    EXPECT_EQ(rs(QStringLiteral("T")).Value(), QVariant(QStringLiteral("después")));
    EXPECT_EQ(rs(QStringLiteral("T")).OriginalValue(), QVariant(QStringLiteral("antes")));
    rs.Update();
    EXPECT_EQ(before, QVariant(QStringLiteral("antes")));
    EXPECT_EQ(rs(QStringLiteral("T")).Value(), QVariant(QStringLiteral("después")));
    rs.MoveNext();
    EXPECT_EQ(rs(QStringLiteral("T")).Value(), QVariant(QStringLiteral("otro")));
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT T FROM V WHERE K = 1")), QVariant(QStringLiteral("después")));
}

TEST_F(SnapshotTextsTest, LargeResultsReadWhileStoredKeepEveryValue)
{
    // Enough rows to be stored alongside the reading, with every kind of
    // cell, values of another kind than their column's among them.
    const int n = 60000;
    createDb(QStringLiteral("GRANDE"),
             QStringLiteral(
                 "CREATE TABLE V (K INTEGER PRIMARY KEY, I INT, F FLOAT, D DATETIME, T VARCHAR(20));"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO V SELECT i, "
                 "CASE WHEN i % 7 = 0 THEN NULL WHEN i % 10007 = 0 THEN 'x' || i WHEN i % 10009 = 0 THEN '' ELSE i * 3 END, "
                 "CASE WHEN i % 9 = 0 THEN NULL ELSE i * 0.5 END, "
                 "CASE WHEN i % 5003 = 0 THEN 'sin fecha' ELSE printf('20%02d-%02d-%02d %02d:%02d:%02d', "
                 "i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59) END, "
                 "CASE WHEN i % 13 = 0 THEN NULL WHEN i % 11 = 0 THEN '' WHEN i % 20011 = 0 THEN X'00FF' "
                 "ELSE 'fila ' || i || substr('ñandú€abcdefghij', 1, i % 17) END FROM n;")
                 .arg(n));
    conn.Close();
    conn.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("GRANDE")));

    auto expected = [](int i, int col) -> QVariant {
        switch (col) {
        case 0: return i;
        case 1:
            if (i % 7 == 0)
                return QVariant();
            if (i % 10007 == 0)
                return QStringLiteral("x%1").arg(i);
            if (i % 10009 == 0)
                return QString(QLatin1String(""));
            return i * 3;
        case 2: return i % 9 == 0 ? QVariant() : QVariant(i * 0.5);
        case 3:
            if (i % 5003 == 0)
                return QStringLiteral("sin fecha");
            return QDateTime(QDate(2000 + i % 30, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 59));
        case 5: return i % 3 == 0 ? QString(QLatin1String("")) : QStringLiteral("e%1").arg(i);
        default:
            if (i % 13 == 0)
                return QVariant();
            if (i % 11 == 0)
                return QString(QLatin1String(""));
            if (i % 20011 == 0)
                return QByteArray("\x00\xff", 2);
            return QStringLiteral("fila %1").arg(i) + QStringLiteral("ñandú€abcdefghij").left(i % 17);
        }
    };
    Recordset rs = open(QStringLiteral(
        "SELECT K, I, F, D, T, CASE WHEN K % 3 = 0 THEN '' ELSE 'e' || K END AS E FROM V ORDER BY K"));
    ASSERT_EQ(rs.RecordCount(), n);
    int i = 0;
    int wrong = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++i;
        for (int c = 0; c < 6; ++c) {
            const QVariant got = rs(c).Value();
            const QVariant want = expected(i, c);
            if (got.typeId() != want.typeId() || got != want
                || (want.typeId() == QMetaType::QString && got.toString().isNull() != want.toString().isNull())) {
                if (++wrong < 5)
                    ADD_FAILURE() << "row " << i << " column " << c << ": " << qPrintable(got.toString()) << " ("
                                  << got.typeName() << ") instead of " << qPrintable(want.toString());
            }
        }
    }
    EXPECT_EQ(i, n);
    EXPECT_EQ(wrong, 0);
    rs.MoveLast();
    EXPECT_EQ(rs(0).Value(), QVariant(n));
    rs.MovePrevious();
    EXPECT_EQ(rs(QStringLiteral("T")).Value(), expected(n - 1, 4));
    EXPECT_EQ(rs(QStringLiteral("E")).Type(), int(adVarChar));
}

TEST_F(SnapshotTextsTest, AnErrorLateInALargeResultFailsTheOpen)
{
    const int n = 50000;
    createDb(QStringLiteral("GRANDE"),
             QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, T VARCHAR(20));"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO V SELECT i, 'fila ' || i FROM n;")
                 .arg(n));
    conn.Close();
    conn.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("GRANDE")));
    conn.clearStatementLog();

    // abs() of the smallest integer overflows once row 45000 is reached.
    const QString failing = QStringLiteral(
        "SELECT K, T, abs(CASE WHEN K = 45000 THEN -9223372036854775807 - 1 ELSE K END) AS A FROM V ORDER BY K");
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    const vb::ErrInfo e = errorOf([&] { rs.Open(failing, conn, adOpenStatic, adLockReadOnly); });
    EXPECT_EQ(e.NativeError, 8115);
    EXPECT_EQ(e.Description, QStringLiteral("Error de desbordamiento aritmético: el resultado no cabe en un número entero."));
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_TRUE(conn.statementLog().contains(failing));

    // The connection goes on serving statements, large results included.
    rs.Open(QStringLiteral("SELECT K, T FROM V ORDER BY K"), conn, adOpenStatic, adLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), n);
    rs.MoveLast();
    EXPECT_EQ(rs(1).Value(), QVariant(QStringLiteral("fila %1").arg(n)));
}

TEST_F(SnapshotTextsTest, LargeResultsAreFreedAfterClosingAndKeptTextsStay)
{
    // About 30 MB of texts: a store that size is freed on a helper thread.
    const int n = 200000;
    const QString grande = openLargeTexts(n);
    auto heap = [] {
        malloc_trim(0);
        const struct mallinfo2 mi = mallinfo2();
        return qint64(mi.uordblks + mi.hblkhd);
    };
    const QString sql = QStringLiteral("SELECT K, T FROM V ORDER BY K");
    ColumnStore::waitForReleases();
    const qint64 before = heap();

    // Closing and dropping the last reference each let go of a large store;
    // texts read from it stay whole.
    QStringList kept;
    Recordset rs = open(sql);
    kept << rs(1).Value().toString();
    rs.MoveLast();
    kept << rs(1).Value().toString();
    rs.Close();
    rs.Open(sql, conn, adOpenStatic, adLockReadOnly);
    rs.setAbsolutePosition(n / 2);
    kept << rs(1).Value().toString();
    rs.Close();
    rs.Open(QStringLiteral("SELECT T FROM V WHERE K = 7"), conn, adOpenStatic, adLockReadOnly);
    kept << rs(0).Value().toString();
    {
        Recordset other = open(sql);
        other.MoveLast();
        other.MovePrevious();
        kept << other(1).Value().toString();
    }
    rs.Close();
    ColumnStore::waitForReleases();

    const QStringList want = {scalar(grande, QStringLiteral("SELECT T FROM V WHERE K = 1")).toString(),
                              scalar(grande, QStringLiteral("SELECT T FROM V WHERE K = %1").arg(n)).toString(),
                              scalar(grande, QStringLiteral("SELECT T FROM V WHERE K = %1").arg(n / 2)).toString(),
                              scalar(grande, QStringLiteral("SELECT T FROM V WHERE K = 7")).toString(),
                              scalar(grande, QStringLiteral("SELECT T FROM V WHERE K = %1").arg(n - 1)).toString()};
    EXPECT_EQ(kept, want);
    for (QString& t : kept)
        t.append(QLatin1Char('!'));   // the kept texts are the caller's to change
    EXPECT_TRUE(kept.first().endsWith(QLatin1String("!")));

    // What is left on the heap is the kept texts' blocks at most, not the
    // stores (the blocks a text shares are a few dozen kilobytes each).
    kept.clear();
    EXPECT_LT(heap() - before, qint64(4) << 20);
}

TEST_F(SnapshotTextsTest, LargeResultsReadAtOnceOnTwoThreadsAreWhole)
{
    // The storing thread serves one result at a time: the other reader
    // stores its own rows.
    const int n = 30000;
    createDb(QStringLiteral("GRANDE"),
             QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, T VARCHAR(20));"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO V SELECT i, 'fila ' || i FROM n;")
                 .arg(n));
    std::atomic<int> errores{0};
    auto lee = [&] {
        try {
            Connection c;
            c.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("GRANDE")));
            for (int vez = 0; vez < 4; ++vez) {
                Recordset rs;
                rs.setCursorLocation(adUseClient);
                rs.Open(QStringLiteral("SELECT K, T FROM V ORDER BY K"), c, adOpenStatic, adLockReadOnly);
                int k = 0;
                for (; !rs.Eof(); rs.MoveNext())
                    if (rs(0).Value().toInt() != ++k || rs(1).Value().toString() != QStringLiteral("fila %1").arg(k))
                        ++errores;
                if (k != n)
                    ++errores;
            }
        } catch (const vb::VbError&) {
            ++errores;
        }
    };
    std::thread otro(lee);
    lee();
    otro.join();
    EXPECT_EQ(errores.load(), 0);
}

// A text written as the row before's in its column takes that row's place
// in the storage: each row still reads its own value, in a small result and
// in one stored while it is read, in a column of the table and in one of an
// expression; an edit of one such row leaves its neighbours as they were.
TEST_F(SnapshotTextsTest, TextsRepeatedFromRowToRowReadAsTheirOwn)
{
    // Rows in runs of three of one kind: short, of 24 and 25 bytes (the
    // longest repeat looked for and one past it), with a two-byte letter,
    // Null and empty ones, and a run whose middle row differs at its end.
    auto expected = [](int i) -> QVariant {
        const int g = i / 3;
        switch (g % 6) {
        case 0: return QStringLiteral("a%1").arg(g % 5);
        case 1: return QStringLiteral("%1").arg(g, 24, 10, QLatin1Char('0'));
        case 2: return QStringLiteral("%1").arg(g, 25, 10, QLatin1Char('0'));
        case 3: return QStringLiteral("ñ%1").arg(g);
        case 4: return i % 3 == 0 ? QVariant() : QVariant(QString(QLatin1String("")));
        default: return QStringLiteral("x%1").arg(g) + (i % 3 == 2 ? QStringLiteral("y") : QString());
        }
    };
    for (const int n : {60, 20000}) {
        const QString nombre = QStringLiteral("REP%1").arg(n);
        createDb(nombre,
                 QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, T VARCHAR(40));"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO V SELECT i, CASE (i / 3) % 6 "
                                "WHEN 0 THEN 'a' || ((i / 3) % 5) WHEN 1 THEN printf('%024d', i / 3) "
                                "WHEN 2 THEN printf('%025d', i / 3) WHEN 3 THEN 'ñ' || (i / 3) "
                                "WHEN 4 THEN CASE WHEN i % 3 = 0 THEN NULL ELSE '' END "
                                "ELSE 'x' || (i / 3) || CASE WHEN i % 3 = 2 THEN 'y' ELSE '' END END FROM n;")
                     .arg(n));
        Connection c;
        c.Open(adotest::sqlOleDb(QStringLiteral("(sqlite)"), nombre));
        QVariant primera;
        {
            Recordset rs = adotest::openSnapshot(c, QStringLiteral("SELECT K, T, 'e' || T AS E FROM V ORDER BY K"),
                                                 adLockOptimistic);
            ASSERT_EQ(rs.RecordCount(), n);
            int i = 0;
            int distintas = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                ++i;
                const QVariant t = expected(i);
                const QVariant e = t.isNull() ? QVariant() : QVariant(QLatin1Char('e') + t.toString());
                for (const auto& [got, want] : {std::pair{rs(1).Value(), t}, std::pair{rs(2).Value(), e}})
                    if (got.isNull() != want.isNull() || got.toString() != want.toString()) {
                        if (++distintas < 5)
                            ADD_FAILURE() << n << " rows, row " << i << ": " << qPrintable(got.toString())
                                          << " instead of " << qPrintable(want.toString());
                    }
            }
            EXPECT_EQ(distintas, 0);
            // Rows 3 to 5 hold one short text; the middle one is changed.
            rs.MoveFirst();
            primera = rs(1).Value();
            rs.Move(3);
            ASSERT_EQ(rs(1).Value(), expected(4));
            rs(1).setValue(QStringLiteral("otro"));
            rs.Update();
            rs.MovePrevious();
            EXPECT_EQ(rs(1).Value(), expected(3));
            rs.Move(2);
            EXPECT_EQ(rs(1).Value(), expected(5));
            rs.MovePrevious();
            EXPECT_EQ(rs(1).Value(), QVariant(QStringLiteral("otro")));
        }
        EXPECT_EQ(primera, expected(1));
    }
}

// Freed stores hand their pages back to the system once no other store has
// been let go of for a while, and at once for one who waits for it.
TEST_F(SnapshotTextsTest, WaitingForReleasesHandsTheFreedPagesBack)
{
    const int n = 200000;
    openLargeTexts(n);
    auto residente = [] {
        // Kilobytes of anonymous memory the process holds.
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& linea : f.readAll().split('\n'))
            if (linea.startsWith("RssAnon:"))
                return linea.mid(8).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
    };
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory aside: what is handed back cannot be seen";
    ColumnStore::waitForReleases();
    const qint64 antes = residente();
    if (antes < 0)
        GTEST_SKIP() << "no /proc/self/status here";
    qint64 abierto = 0;
    QString ultima;   // keeps its block, written last: what lies below it is freed amid the heap
    {
        Recordset rs = open(QStringLiteral("SELECT K, T FROM V ORDER BY K"));
        rs.MoveLast();
        ultima = rs(1).Value().toString();
        abierto = residente();
    }
    ColumnStore::waitForReleases();
    const qint64 despues = residente();
    // The store took tens of megabytes; after the wait they are gone.
    EXPECT_GT(abierto - antes, 20 * 1024);
    EXPECT_LT(despues - antes, 8 * 1024);
    EXPECT_TRUE(ultima.startsWith(QStringLiteral("fila %1 ").arg(n)));
}
