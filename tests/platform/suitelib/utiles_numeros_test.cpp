/*
 * Checks how ClsUtiles turns text into Currency, integer and double values under explicit regional
 * settings. The tables pair each text with its expected result, and Currency is compared through
 * its raw integer, so no floating-point tolerance hides a wrong last digit. Unreadable or empty
 * text gives zero, whereas a number too large for the result type raises vb::VbError.
 */
#include "SuitelibFixture.h"

#include "platform/vb/Currency.h"
#include "platform/vb/Locale.h"

namespace {

// One row of a table: diezMilesimos is the amount times 10000, so "12,50" is expected as 125000.
struct CasoMoneda {
    const char* texto;
    std::int64_t diezMilesimos;   // the Currency's raw value
};

// Uses whatever locale is in force, so the caller sets its LocaleScope first. The quoted text in
// the failure message identifies the row, even when it is blank.
void compruebaMonedas(std::initializer_list<CasoMoneda> casos)
{
    const ClsUtiles u;
    for (const CasoMoneda& c : casos)
        EXPECT_EQ(u.TextoAMoneda(QString::fromUtf8(c.texto)).raw(), c.diezMilesimos) << '"' << c.texto << '"';
}

} // namespace

TEST(TextoAMoneda, LeeLosTextosRegionalesYElPuntoDecimal)
{
    vb::LocaleScope regional(vb::Locale::esAR());
    // A dot followed by groups of exactly three digits is grouping, so "1.234" is 1234, while
    // "12.5" and "1.2345" do not fit that pattern and are read as decimals. Ties go to the even
    // unit: "0,00015" is 1.5 units and "0,00025" is 2.5, and both give 2.
    compruebaMonedas({
        {"12,50", 125000},
        {"12,5", 125000},
        {"1.234,50", 12345000},        // FmtMoneda with separators
        {"1234,50", 12345000},         // without separators
        {"1.234", 12340000},           // whole amount with grouping (decimals -2)
        {"1.234.567", 12345670000},
        {"12.5", 125000},              // a decimal point is read too
        {"0.75", 7500},
        {"1440.25", 14402500},
        {"1.2345", 12345},
        {"-12,5", -125000},
        {" 3 ", 30000},
        {"$ 3,10", 31000},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {",", 0},
        {"12 kg", 120000},             // leading number
        {"5*ABC", 50000},              // quantity prefix of an article code
        {"12,3456", 123456},
        {"0,00005", 0},                // half to even at the fifth decimal
        {"0,00015", 2},
        {"0,00025", 2},
        {"-0,00015", -2},
    });
}

TEST(TextoAMoneda, EnUnaConfiguracionConPuntoDecimal)
{
    // The separators swap roles here: "1,234" is grouped and gives 1234, raw 12340000.
    vb::LocaleScope regional(vb::Locale::enUS());
    compruebaMonedas({
        {"1,234.50", 12345000},
        {"12.5", 125000},
        {"12,5", 125000},   // a lone comma that is no grouping is the decimal sign
        {"1,234", 12340000},
        {"abc", 0},
    });
}

TEST(TextoAMoneda, LeeLoQueEscribeCurrency)
{
    vb::LocaleScope regional(vb::Locale::esAR());
    const ClsUtiles u;
    // The raw values cover zero, the smallest step (0.0001), a negative, and amounts using all
    // four decimals, such as 12345678 for 1234.5678. Each must survive the trip through toString
    // unchanged.
    for (const std::int64_t raw : {std::int64_t(0), std::int64_t(1), std::int64_t(-125000), std::int64_t(12345678),
                                   std::int64_t(999999999999)}) {
        const vb::Currency c = vb::Currency::fromRaw(raw);
        EXPECT_EQ(u.TextoAMoneda(c.toString()), c) << c.toString().toStdString();
    }
    // Values that are not text.
    EXPECT_EQ(u.TextoAMoneda(QVariant(2.5)).raw(), 25000);
    // An invalid QVariant counts as zero, like empty text.
    EXPECT_EQ(u.TextoAMoneda(QVariant()).raw(), 0);
    EXPECT_EQ(u.TextoAMoneda(QVariant(QStringLiteral("7,25"))).raw(), 72500);
}

TEST(TextoAMoneda, UnImporteFueraDeRangoEsUnError)
{
    const ClsUtiles u;
    try {
        // Twenty digits exceed a 64-bit integer even before scaling by 10000.
        u.TextoAMoneda(QStringLiteral("99999999999999999999"));
        // Reached only when the call returns normally, which would mean the overflow went
        // unnoticed.
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        // Error 6 is Visual Basic's "Overflow".
        EXPECT_EQ(e.number(), 6);
    }
}

TEST(TextoAEnteroYDoble, MismaLecturaQueLaMoneda)
{
    vb::LocaleScope regional(vb::Locale::esAR());
    const ClsUtiles u;
    struct Caso {
        const char* texto;
        std::int32_t entero;
        double doble;
    };
    // "0.125" stays a decimal although three digits follow the dot, unlike "1.234". The integer
    // column rounds ties to even, so 2,5 gives 2 and 3,5 gives 4.
    const Caso casos[] = {
        {"3", 3, 3.0},
        {" 12 ", 12, 12.0},
        {"2,5", 2, 2.5},      // half to even
        {"3,5", 4, 3.5},
        {"-2,5", -2, -2.5},
        {"1.234", 1234, 1234.0},
        {"0.125", 0, 0.125},
        {"1,23456789", 1, 1.23456789},   // no rounding to four decimals
        {"", 0, 0.0},
        {"xyz", 0, 0.0},
        {"7 copias", 7, 7.0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(u.TextoAEntero(QString::fromUtf8(c.texto)), c.entero) << c.texto;
        EXPECT_DOUBLE_EQ(u.TextoADoble(QString::fromUtf8(c.texto)), c.doble) << c.texto;
    }
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so it must throw instead of
    // wrapping.
    EXPECT_THROW(u.TextoAEntero(QStringLiteral("3000000000")), vb::VbError);
}
