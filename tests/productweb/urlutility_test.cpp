/*
 * Pins the escaping rules as pairs of input and expected text. URLEncode treats a URL by parts:
 * the host stays as written, the path is escaped, and the query changes only when the flag asks
 * for it. Characters beyond ASCII travel as single Windows-1252 bytes, and URLDecode reads them
 * back the same way. EscapaSegmento is stricter, for a value that must stay inside one path
 * segment.
 */
#include "productweb/URLUtility.h"

#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace productweb;

namespace {

TEST(URLEncode, EscapingTable)
{
    // With masPorBlanco the query "a b+c" becomes "a+b%2Bc" and a "+" in the path becomes %2B;
    // without it both stay. A blank in the path is %20 either way, and text without a scheme is
    // escaped as path.
    struct Caso {
        const char* texto;
        bool masPorBlanco;
        const char* esperado;
    } casos[] = {
        {"http://srv:5712/api/v1/CommerceFavIcon/Tienda Sur?ApiKey=a b+c&format=ICO", false,
         "http://srv:5712/api/v1/CommerceFavIcon/Tienda%20Sur?ApiKey=a b+c&format=ICO"},
        {"http://srv:5712/api/v1/CommerceFavIcon/Tienda Sur?ApiKey=a b+c&format=ICO", true,
         "http://srv:5712/api/v1/CommerceFavIcon/Tienda%20Sur?ApiKey=a+b%2Bc&format=ICO"},
        {"http://h/a\"b<c>d\\e^f`g{h|i}j[k]l%m", false, "http://h/a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Ci%7Dj%5Bk%5Dl%25m"},
        {"http://h/caf\xc3\xa9/\xe2\x82\xac", false, "http://h/caf%E9/%80"},
        {"http://h/a\tb\x7f", false, "http://h/a%09b%7F"},
        {"http://h/a!$&'()*+,;=:@-_.~b", false, "http://h/a!$%26'()*+,;=:@-_.~b"},
        {"http://h/a+b", true, "http://h/a%2Bb"},
        {"http://us er@h st/x y", false, "http://us er@h st/x%20y"},
        {"http://h/x#a b", false, "http://h/x#a b"},
        {"sin esquema/a b", false, "sin%20esquema/a%20b"},
        {"", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(URLEncode(QString::fromUtf8(c.texto), c.masPorBlanco), QString::fromUtf8(c.esperado));
    }
}

TEST(URLEncode, LengthLimitAndCodePage)
{
    const QString prefijo = QStringLiteral("http://h/");
    // The prefix has 9 characters, so 2039 letters reach exactly 2048, the longest input accepted;
    // one more raises the error below.
    const QString largo2048 = prefijo + QString(2048 - prefijo.size(), QLatin1Char('a'));
    EXPECT_EQ(URLEncode(largo2048, true), largo2048);
    try {
        URLEncode(largo2048 + QLatin1Char('a'), true);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::hresult(0x8004D700));
        EXPECT_EQ(e.description(), QStringLiteral("URL parameter too long"));
        EXPECT_EQ(e.info().Source, QStringLiteral("URLUtility.URLEncode"));
    }
    // A character Windows-1252 lacks cannot pass.
    try {
        URLEncode(QStringLiteral("http://h/\u2713"), false);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("System error"));
        EXPECT_EQ(e.info().Source, QStringLiteral("URLUtility.URLEncode"));
    }
}

TEST(URLDecode, UnescapesEverything)
{
    // Only "%" followed by two hex digits, in either case, is decoded: "%2f" gives "/", while
    // "%zz" and a cut "%4" stay as text. Unlike encoding, this reaches the query whatever the
    // flag.
    struct Caso {
        const char* texto;
        bool blancoPorMas;
        const char* esperado;
    } casos[] = {
        {"a+b%20c", true, "a b c"},
        {"a+b%20c", false, "a+b c"},
        {"caf%E9%2fx%zz%4", false, "caf\xc3\xa9/x%zz%4"},
        {"http://h/x?q=%41", false, "http://h/x?q=A"},
        {"", true, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(URLDecode(QString::fromUtf8(c.texto), c.blancoPorMas), QString::fromUtf8(c.esperado));
    }
    // Decoding undoes encoding.
    const QString t = QStringLiteral("http://h/Caf\u00e9 \"Sur\"/[1]");
    // The round trip works because é exists in Windows-1252: it leaves as %E9 and returns as é.
    EXPECT_EQ(URLDecode(URLEncode(t, false), false), t);
}

TEST(EscapaSegmento, KeepsOneSegment)
{
    EXPECT_EQ(EscapaSegmento(QStringLiteral("7790001234567")), QStringLiteral("7790001234567"));
    // "/", "?" and "#" would end the segment, so they are escaped, as are "&" and "+"; "=" stays.
    EXPECT_EQ(EscapaSegmento(QStringLiteral("a/b?c#d&ApiKey=x+y z%")), QStringLiteral("a%2Fb%3Fc%23d%26ApiKey=x%2By%20z%25"));
}

} // namespace
