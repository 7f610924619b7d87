// The text collation of the embedded engine (KELOCI): case and trailing
// blanks ignored, plain ASCII compared eight bytes at a time, the rest as Qt
// compares texts without regard to case; and the order the engine sorts by.
#include <QStringList>
#include <gtest/gtest.h>

#include "ado_fixture.h"
#include "platform/ado/sqlite/Collation.h"

using namespace ado;

namespace {

// The sign of the comparison, one byte at a time.
int porBytes(const QByteArray& a, const QByteArray& b)
{
    QByteArray x = a, y = b;
    while (x.endsWith(' '))
        x.chop(1);
    while (y.endsWith(' '))
        y.chop(1);
    const int c = QString::fromUtf8(x).compare(QString::fromUtf8(y), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int signo(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

} // namespace

TEST(CollationTest, ComparesAsTheTextsWithoutCaseAndTrailingBlanks)
{
    const char* casos[][2] = {
        {"", ""},
        {"a", "A"},
        {"abc", "abd"},
        {"abc  ", "ABC"},
        {"                        1", "                        1"},
        {"                        1", "                       12"},
        {"                       12", "                       1 "},
        {"ABCDEFGHijklmnop", "abcdefghIJKLMNOQ"},
        {"abcdefgh", "abcdefghi"},
        {"abcdefghi", "abcdefgh   "},
        {"12345678Z", "12345678z"},
        {"12345678[", "12345678a"},
        {"1234567_", "1234567a"},
        {"abcdefghñandú", "ABCDEFGHÑANDÚ"},
        {"abcdefghñandú", "abcdefghnandu"},
        {"ñ2345678abc", "Ñ2345678abd"},
        {"áéíóúáéíóúáé", "ÁÉÍÓÚÁÉÍÓÚÁÉ "},
        {"tab\there", "tab here"},
        {"        \t", "        "},
    };
    for (const auto& c : casos) {
        const QByteArray a(c[0]), b(c[1]);
        const int esperado = porBytes(a, b);
        EXPECT_EQ(signo(tsql::compareCollated(reinterpret_cast<const unsigned char*>(a.constData()), int(a.size()),
                                              reinterpret_cast<const unsigned char*>(b.constData()), int(b.size()))),
                  esperado)
            << c[0] << " | " << c[1];
        EXPECT_EQ(signo(tsql::compareCollated(QString::fromUtf8(b), QString::fromUtf8(a))), -esperado)
            << c[1] << " | " << c[0];
    }
}

class CollationOrderTest : public adotest::EmbeddedTest {};

TEST_F(CollationOrderTest, TheEngineSortsAndGroupsCodesByIt)
{
    createDb(QStringLiteral("DEMO"), QString());
    Connection conn = openDemo();
    // Made through the engine, so that the texts get its collation.
    conn.Execute(QStringLiteral("CREATE TABLE T (C VARCHAR(30))"));
    conn.Execute(QStringLiteral("INSERT INTO T VALUES ('abcdefgh2'), ('ABCDEFGH1 '), ('abcdefgh1'), ('    10'), "
                                "('    9'), ('abcdefghñ'), ('ABCDEFGHN')"));
    Recordset rs = adotest::openSnapshot(conn, QStringLiteral("SELECT MIN(C) AS M, COUNT(*) AS N FROM T GROUP BY C ORDER BY C"));
    QStringList grupos;
    for (; !rs.Eof(); rs.MoveNext())
        grupos << rs(0).Value().toString().trimmed().toUpper() + QLatin1Char('/') + rs(1).Value().toString();
    EXPECT_EQ(grupos, (QStringList{"10/1", "9/1", "ABCDEFGH1/2", "ABCDEFGH2/1", "ABCDEFGHN/1", "ABCDEFGHÑ/1"}));
}
