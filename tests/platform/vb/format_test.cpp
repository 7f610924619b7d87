/*
 * Checks how values become text and text becomes values under the runtime's rules: Format and
 * FormatNumber, the conversions CDbl, CLng, CInt, CCur, CBool, CStr and CDate, the tests IsNumeric
 * and IsDate, and day serials. Pattern tables go through checkFormats with an explicit locale,
 * while the conversion tests mostly put a LocaleScope in force and call without one. Errors are
 * compared by number through errorOf. Two rounding rules live side by side: patterns round halves
 * away from zero, conversions to integers and Currency round them to even.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

using vb::Currency;

namespace {

// Returns the number of the VbError thrown, or 0 when the call succeeds. Below, 6 is an overflow,
// 13 a type mismatch and 94 a null value where one is not allowed.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

// The value is a QVariant because its type decides the outcome: a number, a text, a date, a
// Currency, a Boolean and a null each take their own way through Format.
struct FormatCase {
    QVariant value;
    const char* pattern;
    const char* expected;
};

// The expectations are not fatal, so one wrong row does not hide the rows after it; the message
// names the value and the pattern to find the row by.
void checkFormats(const std::vector<FormatCase>& cases, const vb::Locale& locale)
{
    for (const auto& c : cases)
        EXPECT_EQ(vb::Format(c.value, QString::fromUtf8(c.pattern), locale), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with \"" << c.pattern << '"';
}

// Day, month, minute and second have one digit, so padded and unpadded fields differ, and the hour
// is past noon, so 12 and 24 hour forms differ too.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9));   // a Tuesday

} // namespace

TEST(Format, NumberPatternsOfTheProgram)
{
    // Patterns are written with a comma for groups and a point for decimals whatever the locale;
    // only the result uses the locale's signs. 2.675 shows why rounding works on the decimal
    // digits: the double is a hair below it, and rounding the binary value would give 2,67.
    checkFormats({
                     {1234.5, "###,###,###,###0.00", "1.234,50"},
                     {1234567.891, "###,###,###,###0.00", "1.234.567,89"},
                     {1234.5, "############0.", "1235,"},      // trailing point shows; half away from zero
                     {-1234.5, "###,###,###,###0.", "-1.235,"},
                     {0.0, "###,###,###,###0.00", "0,00"},
                     {0.0, "###", ""},                         // nothing for zero
                     {99.5, "###", "100"},
                     {50.0, "###", "50"},
                     {1, "#####00", "01"},
                     {100, "#####00", "100"},
                     {0.5, "#####.00", ",50"},                 // no leading zero
                     {1.5, "#####.00", "1,50"},
                     {25.5, "#.#", "25,5"},
                     {5, "000", "005"},
                     {1234, "000", "1234"},
                     {12.345, "########0.00", "12,35"},       // decimal value, not its binary neighbour
                     {2.675, "0.00", "2,68"},
                     {7.25, "########0.0", "7,3"},
                     {-1234.567, "#,##0.00", "-1.234,57"},
                     {3.0, "###0.00", "3,00"},
                     {12.5, "#####0.00", "12,50"},
                     {"17", "0", "17"},
                     {2.5, "0", "3"},
                     {-2.5, "0", "-3"},
                     {-0.001, "0.00", "0,00"},                 // a negative that rounds to zero has no sign
                 },
                 vb::Locale::esAR());
}

TEST(Format, PatternFeatures)
{
    // Sections are chosen by value: positive, negative, zero, null. A negative with a section of
    // its own loses its sign, so -5 under "0;(0)" is (5), not -(5). With a trailing comma 1234567
    // becomes 1234.567 and then 1.235. True counts as -1, and a null without a fourth section
    // gives an empty text instead of an error.
    checkFormats({
                     {1.5, "0.0#", "1,5"},
                     {1.25, "0.0#", "1,25"},
                     {0.256, "0.0%", "25,6%"},
                     {1234567, "#,##0,", "1.235"},              // comma before the end scales by 1000
                     {5, "\\$0", "$5"},
                     {5, "\"Total: \"0", "Total: 5"},
                     {-5, "0;(0)", "(5)"},
                     {0, "0;(0);\"cero\"", "cero"},
                     {-5, "0;;\"cero\"", "-5"},                // empty negative section uses the first
                     {QVariant(), "0;(0);cero;\"nada\"", "nada"},
                     {QVariant(), "0.00", ""},
                     {"12,5", "0.00", "12,50"},                 // numeric text is read in the locale
                     {"abc", "0.00", "abc"},                    // other text comes back as it is
                     {QVariant::fromValue(Currency::fromText(QStringLiteral("1234,5"))), "#,##0.00", "1.234,50"},
                     {QVariant::fromValue(Currency::fromRaw(5)), "0.0000", "0,0005"},
                     {true, "0", "-1"},
                     {123456, "##-##-##", "12-34-56"},
                     {1234567.0, "0", "1234567"},
                     {1e20, "0", "100000000000000000000"},
                 },
                 vb::Locale::esAR());
}

TEST(Format, DotDecimalLocale)
{
    // The patterns are the same as under esAR and only the signs in the result change. The locale
    // also governs how text values are read: the comma in "1,234.5" is a group separator here.
    checkFormats({
                     {1234.5, "###,###,###,###0.00", "1,234.50"},
                     {25.5, "#.#", "25.5"},
                     {0.5, "#####.00", ".50"},
                     {"1,234.5", "0.0", "1234.5"},
                     {QDate(2024, 3, 5), "Short Date", "3/5/2024"},
                     {kStamp, "Long Time", "2:07:09 PM"},
                 },
                 vb::Locale::enUS());
}

TEST(Format, DatePatterns)
{
    // General Date leaves out a time of midnight, and leaves out the day when the value is only a
    // time; this stamp covers the first case.
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 0));
    // "mm" means minutes after an hour field and the month elsewhere, so one pattern can print 03
    // and then 07. "w" counts from Sunday as 1, which makes Tuesday 3, and "y" is the day of the
    // year: 31 + 29 + 5 = 65. Under a number pattern the stamp is its serial: day 45356 plus 50829
    // of 86400 seconds, 0.588, gives 45356,59.
    checkFormats({
                     {kStamp, "dd/mm/yyyy", "05/03/2024"},
                     {kStamp, "hh:mm:ss", "14:07:09"},
                     {kStamp, "dd/mm/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
                     {kStamp, "dd/mm/yy hh:mm", "05/03/24 14:07"},
                     {kStamp, "dd/mm/yy", "05/03/24"},
                     {kStamp, "hh:mm", "14:07"},
                     {kStamp, "yyyymmdd", "20240305"},
                     {kStamp, "yyyy-MM-dd", "2024-03-05"},
                     {kStamp, "yyyy/mm/dd", "2024/03/05"},
                     {kStamp, "d/m/yyyy h:n:s", "5/3/2024 14:7:9"},
                     {kStamp, "dddd d \"de\" mmmm", "martes 5 de marzo"},
                     {kStamp, "ddd dd-mmm-yy", "mar 05-mar-24"},
                     {kStamp, "h:nn AM/PM", "2:07 PM"},
                     {kStamp, "hh:nn am/pm", "02:07 pm"},
                     {kStamp, "q w y", "1 3 65"},
                     {kStamp, "Short Date", "05/03/2024"},
                     {kStamp, "Long Time", "14:07:09"},
                     {kStamp, "Short Time", "14:07"},
                     {kStamp, "Long Date", "martes, 5 de marzo de 2024"},
                     {kStamp, "General Date", "05/03/2024 14:07:09"},
                     {midnight, "General Date", "31/12/2024"},
                     {QDate(2024, 12, 31), "dd/mm/yyyy", "31/12/2024"},
                     {QTime(9, 5, 0), "General Date", "09:05:00"},
                     {"31/12/2024 23:59:59", "yyyymmdd", "20241231"},   // date text is read as a date
                     {45658.5, "dd/mm/yyyy hh:mm", "01/01/2025 12:00"},  // numbers are day serials
                     {kStamp, "0.00", "45356,59"},                      // dates under a number pattern
                 },
                 vb::Locale::esAR());
}

TEST(Format, FormatNumberArguments)
{
    vb::LocaleScope es(vb::Locale::esAR());
    EXPECT_EQ(vb::FormatNumber(1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(vb::FormatNumber(1234.5, 0), QStringLiteral("1.235"));
    // The optional arguments have three states, and vbUseDefault keeps the usual form. Without the
    // leading digit -0.5 is "-,5"; parentheses replace the minus sign in the next check.
    EXPECT_EQ(vb::FormatNumber(-0.5, 1, vb::vbFalse), QStringLiteral("-,5"));
    EXPECT_EQ(vb::FormatNumber(-3, 0, vb::vbUseDefault, vb::vbTrue), QStringLiteral("(3)"));
    EXPECT_EQ(vb::FormatNumber(1234567, 2, vb::vbUseDefault, vb::vbUseDefault, vb::vbFalse),
              QStringLiteral("1234567,00"));
    EXPECT_EQ(vb::FormatNumber(QStringLiteral("1.234,567"), 2), QStringLiteral("1.234,57"));
    EXPECT_EQ(vb::FormatNumber(1234.5, vb::Locale::enUS()), QStringLiteral("1,234.50"));
    // Unlike Format, which gives back a text that is no number and turns a null into an empty
    // text, FormatNumber raises an error for both.
    EXPECT_EQ(errorOf([] { vb::FormatNumber(QStringLiteral("abc")); }), 13);
    EXPECT_EQ(errorOf([] { vb::FormatNumber(QVariant()); }), 94);
}

TEST(Format, ValReadsTheLeadingNumberWithAPoint)
{
    // Val stops at the first character that cannot continue the number, so "1,5" is 1 and "2e" is
    // 2, and a text without a number is 0, not an error. Blanks are skipped even inside the
    // number: "  -  3 4" is -34. Hexadecimal digits are read as signed 16 bits when they fit
    // there, otherwise as signed 32 bits, which is why &HFFFF is -1 but &H10000 is 65536.
    const struct {
        QString text;
        double value;
    } cases[] = {
        {QStringLiteral(" 12.5kg"), 12.5},   {QStringLiteral("1,5"), 1},       {QStringLiteral("  -  3 4"), -34},
        {QStringLiteral("12 345"), 12345},   {QStringLiteral("1.2.3"), 1.2},   {QStringLiteral(".5"), 0.5},
        {QStringLiteral("1e3"), 1000},       {QStringLiteral("1D2"), 100},     {QStringLiteral("2e"), 2},
        {QStringLiteral("&HFF"), 255},       {QStringLiteral("&HFFFF"), -1},   {QStringLiteral("&H10000"), 65536},
        {QStringLiteral("&hffffffff"), -1},  {QStringLiteral("&O17"), 15},     {QStringLiteral("&HZZ"), 0},
        {QStringLiteral("abc"), 0},          {QString(), 0},                   {QStringLiteral("+7"), 7},
        {QStringLiteral("\t3\n"), 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(vb::Val(c.text), c.value) << c.text.toStdString();
}

TEST(Format, LocaleAwareConversionsOfText)
{
    // Here the whole text has to be a number in the locale, where Val would take what it can. The
    // point is a group separator under esAR and its place is not checked, so "1.5" is 15.
    vb::LocaleScope es(vb::Locale::esAR());
    const struct {
        QString text;
        double value;
    } good[] = {
        {QStringLiteral("1.234,5"), 1234.5}, {QStringLiteral(" -12,5 "), -12.5}, {QStringLiteral("12,5-"), -12.5},
        {QStringLiteral("(3)"), -3},         {QStringLiteral("$ 10"), 10},       {QStringLiteral("1,5E2"), 150},
        {QStringLiteral("&HFF"), 255},       {QStringLiteral("1.5"), 15},        {QStringLiteral(",5"), 0.5},
    };
    // CDbl and IsNumeric are checked on the same texts because they have to agree: what one
    // converts, the other accepts, and what one refuses, the other denies.
    for (const auto& c : good) {
        EXPECT_DOUBLE_EQ(vb::CDbl(c.text), c.value) << c.text.toStdString();
        EXPECT_TRUE(vb::IsNumeric(c.text)) << c.text.toStdString();
    }
    for (const QString& bad : {QString(), QStringLiteral("  "), QStringLiteral("abc"), QStringLiteral("1,2,3"),
                               QStringLiteral("12a"), QStringLiteral("--1"), QStringLiteral("(3")}) {
        EXPECT_EQ(errorOf([&] { vb::CDbl(bad); }), 13) << bad.toStdString();
        EXPECT_FALSE(vb::IsNumeric(bad)) << bad.toStdString();
    }
    EXPECT_DOUBLE_EQ(vb::CDbl(QStringLiteral("1,234.5"), vb::Locale::enUS()), 1234.5);
    EXPECT_EQ(errorOf([] { vb::CDbl(QVariant()); }), 94);
    EXPECT_FALSE(vb::IsNumeric(QVariant()));
    // A date is not numeric although it has a serial number; a Boolean is, and converts to -1 or
    // 0.
    EXPECT_FALSE(vb::IsNumeric(QDate(2024, 1, 1)));
    EXPECT_TRUE(vb::IsNumeric(true));
    EXPECT_DOUBLE_EQ(vb::CDbl(true), -1);
    EXPECT_EQ(errorOf([] { vb::CDbl(QStringLiteral("1E999")); }), 6);
    // IsNumeric agrees with CDbl at the ends of a Double's range.
    for (const QString& t : {QStringLiteral("1e400"), QStringLiteral("-1E400"), QStringLiteral("1,8E308")}) {
        EXPECT_FALSE(vb::IsNumeric(t)) << t.toStdString();
        EXPECT_EQ(errorOf([&] { vb::CDbl(t); }), 6) << t.toStdString();
    }
    EXPECT_TRUE(vb::IsNumeric(QStringLiteral("1,7E308")));
    EXPECT_DOUBLE_EQ(vb::CDbl(QStringLiteral("1,7E308")), 1.7e308);
}

TEST(Format, IntegerAndCurrencyConversionsRoundHalfToEven)
{
    // The tie goes to the even neighbour, so 2.5 is 2 here while Format with "0" writes 3.
    vb::LocaleScope es(vb::Locale::esAR());
    const struct {
        QVariant value;
        std::int32_t lng;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {QStringLiteral("2,5"), 2}, {QStringLiteral("3,5"), 4},
        {2147483647.4, 2147483647}, {QVariant::fromValue(Currency::fromText(QStringLiteral("6,5"))), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::CLng(c.value), c.lng) << c.value.toString().toStdString();
    // The range is checked after rounding: 2147483647.4 still fits, but this tie rounds to the
    // even 2147483648, one past the limit.
    EXPECT_EQ(errorOf([] { vb::CLng(2147483647.5); }), 6);
    EXPECT_EQ(errorOf([] { vb::CLng(QStringLiteral("-2147483649")); }), 6);
    EXPECT_EQ(errorOf([] { vb::CLng(QStringLiteral("x")); }), 13);
    EXPECT_EQ(vb::CInt(32767), 32767);
    EXPECT_EQ(errorOf([] { vb::CInt(32768); }), 6);

    // In ten-thousandths this is 12345678.5 and the next text 12345677.5; both ties end at the
    // even 12345678.
    EXPECT_EQ(vb::CCur(QStringLiteral("1.234,56785")).raw(), 12345678);   // tie -> even
    EXPECT_EQ(vb::CCur(QStringLiteral("1.234,56775")).raw(), 12345678);
    EXPECT_EQ(vb::CCur(1.09375).raw(), 10938);
    EXPECT_EQ(vb::CCur(7).raw(), 70000);
    EXPECT_EQ(errorOf([] { vb::CCur(QStringLiteral("uno")); }), 13);

    EXPECT_TRUE(vb::CBool(QStringLiteral("Verdadero")));
    EXPECT_FALSE(vb::CBool(QStringLiteral("0")));
    // Anything other than zero is true, with no rounding to an integer first, which would turn 0.5
    // into 0.
    EXPECT_TRUE(vb::CBool(0.5));

    EXPECT_DOUBLE_EQ(vb::Round(2.5), 2);
    EXPECT_DOUBLE_EQ(vb::Round(3.5), 4);
    EXPECT_DOUBLE_EQ(vb::Round(0.125, 2), 0.12);
    // 13.5 hundredths go to the even 14, as 12.5 above go to 12.
    EXPECT_DOUBLE_EQ(vb::Round(0.135, 2), 0.14);
    EXPECT_DOUBLE_EQ(vb::Round(-2.5), -2);
}

TEST(Format, CStrWritesNumbersInTheLocale)
{
    // At most 15 significant digits are written, which hides the binary remainder of 0.1 + 0.2.
    // Very large and very small numbers take an exponent with a sign and at least two digits.
    vb::LocaleScope es(vb::Locale::esAR());
    EXPECT_EQ(vb::CStr(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(vb::CStr(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(vb::CStr(10.0 / 3), QStringLiteral("3,33333333333333"));
    EXPECT_EQ(vb::CStr(1e16), QStringLiteral("1E+16"));
    EXPECT_EQ(vb::CStr(-2.5e-7), QStringLiteral("-2,5E-07"));
    EXPECT_EQ(vb::CStr(QVariant(42)), QStringLiteral("42"));
    EXPECT_EQ(vb::CStr(QVariant(true)), QStringLiteral("Verdadero"));
    EXPECT_EQ(vb::CStr(QVariant::fromValue(Currency::fromRaw(15000))), QStringLiteral("1,5"));
    EXPECT_EQ(vb::CStr(QVariant(QDate(2024, 12, 31))), QStringLiteral("31/12/2024"));
    EXPECT_EQ(vb::CStr(QVariant(QStringLiteral("tal cual"))), QStringLiteral("tal cual"));
    EXPECT_EQ(vb::CStr(QVariant(10.0 / 3), vb::Locale::enUS()), QStringLiteral("3.33333333333333"));
    EXPECT_EQ(errorOf([] { vb::CStr(QVariant()); }), 94);
    // Without a pattern, Format writes a number as CStr does, with no groups and no fixed
    // decimals.
    EXPECT_EQ(vb::Format(1234.5), QStringLiteral("1234,5"));
}

// A double that holds no number of the runtime's (an infinity, "not a
// number") read from a database is an overflow wherever it becomes text or
// a number, as a value beyond the type's range is: never a silent 0.
TEST(Format, NonFiniteDoublesAreOverflows)
{
    vb::LocaleScope es(vb::Locale::esAR());
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The float is a separate row because a QVariant keeps it as a type of its own, apart from
    // double.
    for (const QVariant& v : {QVariant(inf), QVariant(-inf), QVariant(nan), QVariant(float(inf))}) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(errorOf([&] { vb::CStr(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::Format(v, QStringLiteral("#,##0.00")); }), 6);
        EXPECT_EQ(errorOf([&] { vb::FormatNumber(v, 2); }), 6);
        EXPECT_EQ(errorOf([&] { vb::CDbl(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::CCur(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::CLng(v); }), 6);
        EXPECT_FALSE(vb::IsNumeric(v));
    }
    EXPECT_EQ(errorOf([&] { vb::CStr(inf); }), 6);
    // The same float stored as its text by some program: an overflow where it
    // becomes a number; a text that merely is no number stays a mismatch.
    for (const char* t : {"NaN", "-nan", " Inf ", "-Infinity", "1.#INF", "-1,#IND", "1.#QNAN"}) {
        SCOPED_TRACE(t);
        const QVariant v(QString::fromLatin1(t));
        EXPECT_EQ(errorOf([&] { vb::CDbl(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::CCur(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::CLng(v); }), 6);
        EXPECT_EQ(errorOf([&] { vb::Currency::fromText(QString::fromLatin1(t)); }), 6);
        EXPECT_FALSE(vb::IsNumeric(v));
        // A text stays a text: CStr returns it unchanged, blanks included, and the overflow comes
        // only when a number is asked for.
        EXPECT_EQ(vb::CStr(v), QString::fromLatin1(t));
    }
    // It begins like "nan" but is an ordinary word, so the special names have to match as a whole.
    EXPECT_EQ(errorOf([] { vb::CDbl(QVariant(QStringLiteral("nano"))); }), 13);
    // The largest finite ones still read, as before.
    EXPECT_EQ(vb::CStr(1e308), QStringLiteral("1E+308"));
    EXPECT_EQ(vb::CStr(0.0), QStringLiteral("0"));
    // Finite as a double, yet far past Currency's limit of about 9.2E14.
    EXPECT_EQ(errorOf([] { vb::CCur(1e308); }), 6);
}

TEST(Format, DateRecognition)
{
    vb::LocaleScope es(vb::Locale::esAR());
    // "5/3" has no year and takes the current one, so its expected date is built from the clock.
    // Two-digit years split at 30: 29 is 2029 and 30 is 1930. A time alone falls on 30 December
    // 1899, the day of serial 0.
    const int year = QDate::currentDate().year();
    const struct {
        QString text;
        QDateTime value;
    } good[] = {
        {QStringLiteral("31/12/2024"), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {QStringLiteral("31-12-24"), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {QStringLiteral("1.2.1975"), QDateTime(QDate(1975, 2, 1), QTime(0, 0))},
        {QStringLiteral("5/3/29"), QDateTime(QDate(2029, 3, 5), QTime(0, 0))},
        {QStringLiteral("5/3/30"), QDateTime(QDate(1930, 3, 5), QTime(0, 0))},
        {QStringLiteral("5/3"), QDateTime(QDate(year, 3, 5), QTime(0, 0))},
        {QStringLiteral("2024-12-31"), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {QStringLiteral("2024-12-31 23:59:59"), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
        {QStringLiteral("2024-12-31T10:00:00.250"), QDateTime(QDate(2024, 12, 31), QTime(10, 0, 0, 250))},
        {QStringLiteral("31/12/2024 11:30 p.m."), QDateTime(QDate(2024, 12, 31), QTime(23, 30))},
        {QStringLiteral("31/12/2024 12:05 AM"), QDateTime(QDate(2024, 12, 31), QTime(0, 5))},
        {QStringLiteral("31 dic 2024"), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {QStringLiteral("31 de Diciembre de 2024"), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {QStringLiteral("10:15"), QDateTime(QDate(1899, 12, 30), QTime(10, 15))},
        {QStringLiteral(" 29/02/2024 "), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
    };
    for (const auto& c : good) {
        EXPECT_TRUE(vb::IsDate(c.text)) << c.text.toStdString();
        EXPECT_EQ(vb::CDate(c.text), c.value) << c.text.toStdString();
    }
    // Day-first is not second-guessed: a month above 12 is not a date here.
    for (const QString& bad : {QStringLiteral("31/02/2024"), QStringLiteral("12/31/2024"), QStringLiteral("abc"),
                               QString(), QStringLiteral("25:00"), QStringLiteral("1/2/3/4"),
                               QStringLiteral("31/12/2024 13:00 PM"), QStringLiteral("45000")}) {
        // The text "45000" is refused although the number 45000 would convert: a serial is only
        // taken from a numeric value. An hour of 13 together with PM is refused as well.
        EXPECT_FALSE(vb::IsDate(bad)) << bad.toStdString();
        EXPECT_EQ(errorOf([&] { vb::CDate(bad); }), 13) << bad.toStdString();
    }
    EXPECT_EQ(vb::CDate(QStringLiteral("12/31/2024"), vb::Locale::enUS()),
              QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_TRUE(vb::IsDate(QDate(2024, 1, 1)));
    // IsDate looks at the type and not at what CDate could convert; the next check turns a plain
    // number into a date without complaint.
    EXPECT_FALSE(vb::IsDate(45000));
    EXPECT_EQ(vb::CDate(45292), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_EQ(errorOf([] { vb::CDate(QVariant()); }), 94);
}

TEST(Format, DateSerials)
{
    // The whole part counts days from 30 December 1899 and the fraction is time forward from
    // midnight, also for negative serials. So -1.25 is 06:00 on the 29th: one day back, then a
    // quarter of a day ahead.
    const struct {
        QDateTime date;
        double serial;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 45292},
        {QDateTime(QDate(2024, 1, 1), QTime(18, 0)), 45292.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(vb::dateToSerial(c.date), c.serial) << c.date.toString().toStdString();
        EXPECT_EQ(vb::serialToDate(c.serial), c.date) << c.serial;
    }
    // A serial a hair below midnight lands on the next day, not on 24:00.
    EXPECT_EQ(vb::serialToDate(45292.9999999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
}
