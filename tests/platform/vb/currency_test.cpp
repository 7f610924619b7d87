/*
 * Exercises a money type that keeps a 64-bit count of ten-thousandths: how doubles and text are
 * rounded into it, its arithmetic, its limits and its way back to text, double and QVariant. Most
 * expectations compare raw(), the count itself, so a difference of a single ten-thousandth shows.
 * Ties go to the even count in conversions, products and quotients alike. Failures are checked by
 * number: errorOf runs a lambda and hands back the number of the VbError it threw.
 */
#include <gtest/gtest.h>

#include "platform/vb/Currency.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"

using vb::Currency;

namespace {

// Gives 0 when nothing is thrown, so an expected error that does not come fails the comparison.
// Only VbError is caught; another exception leaves the helper and fails the test.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(Currency, FromDoubleRoundsHalfToEvenAtFourDecimals)
{
    // Values whose product by 10000 is exact, so the tie really is a tie.
    const struct {
        double value;
        // The count of ten-thousandths: 1234.56789 is 12345678.9 of them and becomes 12345679,
        // while -0.00004 is -0.4 and becomes 0.
        std::int64_t raw;
    } cases[] = {
        {1.03125, 10312},    // 10312.5 -> even below
        {1.09375, 10938},    // 10937.5 -> even above
        {-1.03125, -10312},
        {-1.09375, -10938},
        {0.5, 5000},
        {1234.56789, 12345679},
        {-0.00004, 0},
        {0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw) << c.value;
}

TEST(Currency, FromTextIsExactAndLocaleAware)
{
    // Text is read in this locale when no other is given; the last check passes enUS explicitly
    // and has to win over it.
    vb::LocaleScope es(vb::Locale::esAR());
    const struct {
        QString text;
        std::int64_t raw;
    } cases[] = {
        {QStringLiteral("0,00005"), 0},          // tie -> 0 (even)
        {QStringLiteral("0,00015"), 2},          // tie -> 2 (even)
        {QStringLiteral("0,00025"), 2},
        {QStringLiteral("-0,00015"), -2},
        {QStringLiteral("1.234,5"), 12345000},
        {QStringLiteral("  -12,3456  "), -123456},
        {QStringLiteral("922337203685477,5807"), INT64_MAX},
        {QStringLiteral("-922337203685477,5808"), INT64_MIN},
    };
    // The last two rows are the ends of the 64-bit range. Their 19 digits do not fit in a double,
    // so they only come out right if the digits are read as integers.
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromText(c.text).raw(), c.raw) << c.text.toStdString();

    EXPECT_EQ(Currency::fromText(QStringLiteral("1,234.5"), vb::Locale::enUS()).raw(), 12345000);
}

TEST(Currency, BadTextAndOverflowRaiseTheRuntimeErrors)
{
    // 13 is a type mismatch, 6 an overflow and 11 a division by zero. An empty text is a mismatch,
    // not a zero.
    EXPECT_EQ(errorOf([] { Currency::fromText(QStringLiteral("abc")); }), 13);
    EXPECT_EQ(errorOf([] { Currency::fromText(QString()); }), 13);
    EXPECT_EQ(errorOf([] { Currency::fromText(QStringLiteral("922337203685478")); }), 6);
    EXPECT_EQ(errorOf([] { Currency::fromDouble(1e15); }), 6);
    EXPECT_EQ(errorOf([] { Currency::fromDouble(std::nan("")); }), 6);
    EXPECT_EQ(errorOf([] { (void)(Currency::fromRaw(INT64_MAX) + Currency::fromRaw(1)); }), 6);
    EXPECT_EQ(errorOf([] { (void)(Currency(1) / Currency(0)); }), 11);
    // The lowest count has no positive counterpart in 64 bits, so even a change of sign can
    // overflow.
    EXPECT_EQ(errorOf([] { (void)(-Currency::fromRaw(INT64_MIN)); }), 6);
}

TEST(Currency, ArithmeticRoundsProductsAndQuotientsHalfToEven)
{
    // 0.0001 * 0.5 = 0.00005 -> 0; 0.0003 * 0.5 = 0.00015 -> 0.0002
    EXPECT_EQ((Currency::fromRaw(1) * Currency::fromRaw(5000)).raw(), 0);
    // The counts multiply to 15000 and one scale of 10000 is divided out: 1.5, a tie that goes to
    // 2.
    EXPECT_EQ((Currency::fromRaw(3) * Currency::fromRaw(5000)).raw(), 2);
    EXPECT_EQ((Currency::fromRaw(-3) * Currency::fromRaw(5000)).raw(), -2);
    // 1 / 3 = 0.3333; 2 / 3 = 0.6667
    EXPECT_EQ((Currency(1) / Currency(3)).raw(), 3333);
    EXPECT_EQ((Currency(2) / Currency(3)).raw(), 6667);
    EXPECT_EQ((Currency(-2) / Currency(3)).raw(), -6667);
    // Large values keep all their digits (no detour through double).
    const Currency big = Currency::fromText(QStringLiteral("900000000000,0001"));
    EXPECT_EQ((big + Currency::fromRaw(1)).raw(), 9000000000000002LL);
    // The counts multiply to about 9.0E19, past the 64-bit limit of about 9.2E18, although the
    // result fits; the product needs a wider intermediate.
    EXPECT_EQ((big * Currency(1)).raw(), big.raw());
    EXPECT_EQ(Currency(10) - Currency::fromRaw(1), Currency::fromRaw(99999));
    EXPECT_LT(Currency(-1), Currency(0));
}

TEST(Currency, TextAndDoubleForms)
{
    const struct {
        std::int64_t raw;
        QString es;
        QString en;
    } cases[] = {
        {12345000, QStringLiteral("1234,5"), QStringLiteral("1234.5")},
        {-5, QStringLiteral("-0,0005"), QStringLiteral("-0.0005")},
        {0, QStringLiteral("0"), QStringLiteral("0")},
        {INT64_MIN, QStringLiteral("-922337203685477,5808"), QStringLiteral("-922337203685477.5808")},
    };
    for (const auto& c : cases) {
        // Text carries no group separators and no trailing zeros, and the sign must survive a
        // whole part of 0, as in -0,0005.
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(vb::Locale::esAR()), c.es);
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(vb::Locale::enUS()), c.en);
    }
    EXPECT_DOUBLE_EQ(Currency::fromRaw(12345).toDouble(), 1.2345);
    EXPECT_EQ(QVariant::fromValue(Currency(7)).value<Currency>(), Currency(7));
}
