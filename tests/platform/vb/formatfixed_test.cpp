// Fixed-decimal text of Currency amounts from their digits: the same text as
// rounding through a double and formatting with a "0.00" pattern.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>

#include "platform/vb/Decimal.h"
#include "platform/vb/Format.h"
#include "platform/vb/FormatFixed.h"

using namespace vb;

namespace {

// The reference the tests compare with: the amount's text becomes a double, Round cuts it to the
// wanted decimals, and Format writes it, so FormatFixed must match its rounding, signs and
// separators.
QString throughDouble(Currency c, int decimals, bool grouping)
{
    // One "0" per decimal follows the point, so the zeros are kept: with 2 decimals and no
    // grouping the pattern ends in "0.00".
    const QString pattern = (grouping ? QStringLiteral("###,###,###,###0.") : QStringLiteral("############0."))
        + QString(decimals, QLatin1Char('0'));
    QString t = Format(Round(CDbl(c.toString()), decimals), pattern);
    // With no decimals the pattern still ends in its point, which can leave a bare separator after
    // the number. Both signs are looked for because the locale decides which one is written.
    if (decimals == 0 && (t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(','))))
        t.chop(1);
    return t;
}

} // namespace

TEST(FormatFixedTest, WritesRoundedDigitsWithTheLocaleSigns)
{
    struct Case {
        // In ten-thousandths: 12345678 is 1234.5678. Ties go to the even digit, so 26250 (2.625)
        // gives 2,62 and 26750 (2.675) gives 2,68; -50 (-0.005) becomes zero and loses its sign,
        // while -51 keeps it.
        std::int64_t raw;
        int decimals;
        bool grouping;
        const char* text;   // es-AR
    } cases[] = {
        {12345678, 2, false, "1234,57"},     {12345678, 2, true, "1.234,57"},  {-12345678, 2, true, "-1.234,57"},
        {26750, 2, false, "2,68"},           {26250, 2, false, "2,62"},        {-26250, 2, false, "-2,62"},
        {49, 2, false, "0,00"},              {-49, 2, false, "0,00"},          {-50, 2, false, "0,00"},
        {-51, 2, false, "-0,01"},            {5000, 0, false, "0"},            {15000, 0, false, "2"},
        {999999999999999LL, 2, true, "100.000.000.000,00"}, {10000000, 0, true, "1.000"},
        {12345, 6, false, "1,234500"},       {0, 2, true, "0,00"},             {-10000, 4, false, "-1,0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixed(Currency::fromRaw(c.raw), c.decimals, c.grouping), QString::fromUtf8(c.text))
            << c.raw << " " << c.decimals;
        // Holds the reference to the same literals, since the random test below relies on it
        // alone.
        EXPECT_EQ(FormatFixed(Currency::fromRaw(c.raw), c.decimals, c.grouping), throughDouble(Currency::fromRaw(c.raw), c.decimals, c.grouping))
            << c.raw << " " << c.decimals;
    }
    LocaleScope en(Locale::enUS());
    EXPECT_EQ(FormatFixed(Currency::fromRaw(-12345678901234LL), 2, true), QStringLiteral("-1,234,567,890.12"));
}

TEST(FormatFixedTest, AgreesWithTheRouteThroughDoubles)
{
    // A fixed seed repeats the same amounts on each run.
    QRandomGenerator rng(19);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(rng.bounded(15));
        // At most 15 digits, which a double carries faithfully; with more, the reference itself
        // could be off.
        std::int64_t raw = std::int64_t(rng.generate64() % 1000000000000000ULL);
        // Drops digits from the right so that short amounts are as frequent as long ones: for 3
        // digits, 12 divisions leave 999 at most, or 0.0999.
        for (int k = digits; k < 15; ++k)
            raw /= 10;
        if (rng.bounded(2))
            raw = -raw;
        // From 0 to 6, past the four decimals an amount holds, so padding with zeros is tried too.
        const int decimals = int(rng.bounded(7));
        const bool grouping = rng.bounded(2);
        const Currency c = Currency::fromRaw(raw);
        ASSERT_EQ(FormatFixed(c, decimals, grouping), throughDouble(c, decimals, grouping)) << raw << " " << decimals;
    }
}

TEST(FormatFixedTest, GeneralDateWritesWhatItsPatternsWrite)
{
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        const QDate d = QDate(1900, 1, 1).addDays(rng.bounded(80000));
        // Every third value is midnight, which a random time would hardly ever give.
        const QTime t = i % 3 ? QTime(int(rng.bounded(24)), int(rng.bounded(60)), int(rng.bounded(60))) : QTime(0, 0);
        const QDateTime dt(d, t);
        // Chosen by the time itself, not by the index, because a random time can also be midnight;
        // the date is then written alone.
        const QString pattern = t == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:mm:ss");
        ASSERT_EQ(CStr(QVariant(dt)), Format(QVariant(dt), pattern)) << dt.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(CStr(QVariant(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)))), QStringLiteral("05/03/2024 07:08:09"));
    LocaleScope en(Locale::enUS());
    EXPECT_EQ(CStr(QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))), Format(QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("Short Date")));
}

TEST(FormatFixedTest, DoublesAreWrittenWithTheirFifteenDigits)
{
    // What CStr wrote through the decimal digits of the value.
    auto throughDecimal = [](double v) {
        detail::Decimal d = detail::Decimal::fromDouble(v);
        d.normalize();
        // Returned before the sign is looked at, so zero is never "-0".
        if (d.isZero())
            return QStringLiteral("0");
        QString s = d.negative ? QStringLiteral("-") : QString();
        s += d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
        if (!d.fraction.isEmpty())
            s += Locale::current().decimal + d.fraction;
        return s;
    };
    QRandomGenerator rng(15);
    for (int i = 0; i < 50000; ++i) {
        // Powers from -5 to 14, so the values run from tiny fractions to just under 1e14.
        const int scale = int(rng.bounded(20)) - 5;
        double v = rng.generateDouble() * std::pow(10.0, scale);
        // Every third value has at most four decimals, as an amount has; small ones may round to
        // zero, and the range check below skips them.
        if (i % 3 == 0)
            v = std::round(v * 10000) / 10000;
        if (rng.bounded(2))
            v = -v;
        if (std::fabs(v) < 1e-5 || std::fabs(v) >= 1e15)
            continue;
        ASSERT_EQ(CStr(QVariant(v)), throughDecimal(v)) << v;
    }
    for (double v : {1.67, 1256.2, -0.5, 0.0001, 0.00012, 99999999999999.9, 123456789012345.6, 2.675})
        EXPECT_EQ(CStr(QVariant(v)), throughDecimal(v)) << v;
}
