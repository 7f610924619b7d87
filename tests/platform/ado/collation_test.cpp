// The text collation of the embedded engine (KELOCI): case and trailing
// blanks ignored, plain ASCII compared eight bytes at a time, the rest as Qt
// compares texts without regard to case; and the order the engine sorts by.
#include <QStringList>
#include <gtest/gtest.h>

#include <random>
#include <vector>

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

// Every text that is not plain ASCII, in UTF-8 or not (bytes that make no
// character, a byte order mark, pairs of UTF-16 units whose case folds,
// letters that fold to ASCII), is ordered as Qt orders the texts it reads
// from it without regard to case: random texts of such pieces, after a
// common ASCII start or none, against each other, against a change of one
// piece and against Qt's own reading written back. (After a common start the
// rest is read as a text of its own, a byte order mark there left out as at
// a text's start: such texts are not among these.)
TEST(CollationTest, EveryTextIsOrderedAsQtOrdersWhatItReadsOfIt)
{
    const std::vector<QByteArray> piezas{
        "a", "A", "z", "Z", "k", "K", " ", "1", "_", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xC5\xBF", "\xE2\x84\xAA",
        "\xEF\xBB\xBF", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xEE\x80\x80", "\xEF\xBF\xBD", "\xED\x9F\xBF",
        "\x80", "\xBF", "\xC0", "\xC1", "\xC2", "\xE0", "\xED", "\xA0", "\xF0", "\x90", "\xF4", "\x8F", "\xF5",
        "\xFF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x8F\xBF\xBF"};
    std::mt19937 azar(20260416);
    const auto pieza = [&] { return piezas[azar() % piezas.size()]; };
    const auto texto = [&] {
        QByteArray t;
        for (int i = int(azar() % 9); i > 0; --i)
            t += pieza();
        return t;
    };
    const auto compara = [](const QByteArray& a, const QByteArray& b) {
        return signo(tsql::compareCollated(reinterpret_cast<const unsigned char*>(a.constData()), int(a.size()),
                                           reinterpret_cast<const unsigned char*>(b.constData()), int(b.size())));
    };
    int distintas = 0;
    for (int vez = 0; vez < 60000; ++vez) {
        const QByteArray comun = azar() % 2 ? QByteArray("abcdefgh") : QByteArray();
        // What follows the common start: not plain ASCII at its first byte;
        // a byte order mark there only at the text's start, and with a
        // character after it (a text that is a mark alone is longer than
        // the empty one it reads as).
        const auto resto = [&] {
            QByteArray primera;
            do
                primera = pieza();
            while (uchar(primera[0]) < 0x80 || (!comun.isEmpty() && primera == "\xEF\xBB\xBF"));
            if (primera == "\xEF\xBB\xBF")
                primera += "\xC3\xA9";
            return primera + texto();
        };
        const QByteArray r = resto();
        const QByteArray a = comun + r;
        QByteArray cambiado = r;
        cambiado.remove(1 + int(azar() % (cambiado.size())), 1);
        cambiado.insert(1 + int(azar() % cambiado.size()), pieza());
        for (const QByteArray& b : {comun + resto(), comun + cambiado, QString::fromUtf8(a).toUtf8()}) {
            const int esperado = porBytes(a, b);
            distintas += esperado != 0;
            ASSERT_EQ(compara(a, b), esperado) << a.toHex(' ').toStdString() << " | " << b.toHex(' ').toStdString();
            ASSERT_EQ(compara(b, a), -esperado) << b.toHex(' ').toStdString() << " | " << a.toHex(' ').toStdString();
        }
    }
    EXPECT_GT(distintas, 60000);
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
