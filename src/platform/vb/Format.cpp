/*
 * Turns variant values into text and back by Visual Basic's rules: patterns and named formats,
 * number and date text, and range-checked conversions. classify sorts a QVariant into null,
 * number, date or text, and a classified number is held as Decimal digits. Format then picks a
 * date or a number pattern; the first becomes a list of tokens written in turn, the second is
 * split into sections whose placeholders are filled digit by digit. The conversions share
 * numberOrThrow and parseDateText, while dateToSerial and serialToDate link dates with numbers.
 * Overloads without a Locale use Locale::current().
 */
#include "platform/vb/Format.h"

#include "platform/vb/Decimal.h"
#include "platform/vb/VbError.h"

#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vb {

using detail::Decimal;

namespace {

// Day 0 of the serial numbers. A time with no date is stored on this day, and generalDate
// recognises such a value by it, so the parser, the formatter and the serial conversions must
// agree on it.
const QDate kSerialEpoch(1899, 12, 30);

// ---------------------------------------------------------------- values

enum class Kind { Null, Number, Date, Text };

// `kind` tells which of the other fields holds the value; the rest keep their defaults. Null fills
// none of them.
struct Value {
    Kind kind = Kind::Null;
    Decimal number;
    QDateTime date;
    QString text;
};

bool isCurrency(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>();
}

bool isDateType(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

// Builds local-time values, unlike fieldsOf. CDate hands its result to callers, while the UTC
// values of fieldsOf are read here for their fields.
QDateTime dateOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(kSerialEpoch, v.toTime());
    default:
        return v.toDateTime();
    }
}

// The date and time of a value for formatting and arithmetic, where only its
// fields count: a date or a time alone becomes a UTC value, so no time-zone
// rules are asked (building a local time reads them for every value).
QDateTime fieldsOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime:
        return QDateTime(kSerialEpoch, v.toTime(), Qt::UTC);
    default:
        return v.toDateTime();
    }
}

// The value as the runtime saw it, without converting text.
Value classify(const QVariant& v)
{
    // Currency and the date types are picked out before the switch on built-in types. A type that
    // no case names ends up as text through toString(), which is where strings go as well.
    Value r;
    if (!v.isValid() || v.isNull())
        return r;
    if (isCurrency(v)) {
        r.kind = Kind::Number;
        r.number = Decimal::fromRaw(v.value<Currency>().raw(), 4);
        return r;
    }
    if (isDateType(v)) {
        r.kind = Kind::Date;
        r.date = fieldsOf(v);
        return r;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        r.kind = Kind::Number;
        // True counts as -1, so Format(True, "0") gives "-1".
        r.number = Decimal::fromRaw(v.toBool() ? -1 : 0, 0);
        return r;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        r.kind = Kind::Number;
        r.number = Decimal::fromRaw(v.toLongLong(), 0);
        return r;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        r.kind = Kind::Number;
        // The digits are set directly because an unsigned 64-bit value may not fit the signed
        // argument of fromRaw. normalize() then turns "0" into the empty whole that stands for
        // zero.
        r.number.whole = QString::number(v.toULongLong());
        r.number.normalize();
        return r;
    case QMetaType::Float:
    case QMetaType::Double:
        // The runtime's Double holds no infinity and no "not a number": a
        // value read as one (a database's float) is an overflow, as a number
        // beyond the type's range is, and never a silent 0.
        if (!std::isfinite(v.toDouble()))
            throw err::overflow();
        r.kind = Kind::Number;
        // A float is cut to 7 significant digits: 0.1f reads as 0.1, where 15 digits would show
        // 0.100000001490116.
        r.number = v.metaType().id() == QMetaType::Float ? Decimal::fromDouble(v.toFloat(), 7)
                                                          : Decimal::fromDouble(v.toDouble());
        return r;
    default:
        r.kind = Kind::Text;
        r.text = v.toString();
        return r;
    }
}

const QStringList& monthNames(const Locale& l)
{
    // Falls back to the es-AR names unless the locale lists exactly twelve, because
    // formatDatePattern indexes the list by month without a check. The fallback is static, so the
    // reference returned stays valid.
    static const QStringList es = Locale::esAR().monthNames;
    return l.monthNames.size() == 12 ? l.monthNames : es;
}

const QStringList& dayNames(const Locale& l)
{
    // The same guard for the seven day names, which are indexed by weekday with Sunday at 0.
    static const QStringList es = Locale::esAR().dayNames;
    return l.dayNames.size() == 7 ? l.dayNames : es;
}

// ---------------------------------------------------------------- patterns

// Splits at ";" outside quotes and escapes.
QStringList sections(const QString& pattern)
{
    // Quotes and backslashes stay in the pieces, since the tokenizers that read them later still
    // need to know what is literal: 0;"a;b" gives two sections, the second with its quotes.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && !quoted && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        } else if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is added even when empty, so the result has at least one section and secs[0]
    // can be read without a check.
    out << cur;
    return out;
}

// Characters outside literals, with literals blanked out.
QString unquoted(const QString& pattern)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && !quoted) {
            ++i;
        } else if (!quoted) {
            out += c;
        }
    }
    return out;
}

// A section made of literals only, as it shows.
QString literalText(const QString& section)
{
    // Placeholders come out as plain characters, as there is no number to fill them: Format uses
    // this for the fourth section, the one shown for Null.
    QString out;
    bool quoted = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\') && !quoted && i + 1 < section.size())
            out += section[++i];
        else
            out += c;
    }
    return out;
}

bool isDatePattern(const QString& pattern)
{
    const QString u = unquoted(pattern);
    // A digit placeholder outside literals decides for a number, whatever letters stand beside it.
    if (u.contains(QLatin1Char('0')) || u.contains(QLatin1Char('#')))
        return false;
    // One unquoted date letter is enough, in either case, so a plain word with a "d" or an "s" in
    // it makes the pattern a date pattern unless it is quoted.
    for (QChar c : u) {
        switch (c.toLower().unicode()) {
        case 'd': case 'm': case 'y': case 'h': case 'n': case 's': case 'w': case 'q': case 'c': case 't':
            return true;
        default:
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- numbers

struct NumToken {
    // `text` is filled for Literal tokens only; the other types say everything by their type.
    enum Type { Zero, Hash, Point, Comma, Percent, Literal } type;
    QString text;
};

QList<NumToken> numberTokens(const QString& section)
{
    QList<NumToken> out;
    // Neighbouring literals are joined into one token, so a run of plain characters is a single
    // step for the code that walks the list.
    auto literal = [&](const QString& s) {
        if (!out.isEmpty() && out.back().type == NumToken::Literal)
            out.back().text += s;
        else
            out.append(NumToken{NumToken::Literal, s});
    };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        switch (c.unicode()) {
        case '0': out.append(NumToken{NumToken::Zero, {}}); break;
        case '#': out.append(NumToken{NumToken::Hash, {}}); break;
        case '.': out.append(NumToken{NumToken::Point, {}}); break;
        case ',': out.append(NumToken{NumToken::Comma, {}}); break;
        case '%': out.append(NumToken{NumToken::Percent, {}}); break;
        case '\\':
            if (i + 1 < section.size())
                literal(QString(section[++i]));
            break;
        case '"': {
            // A quote that is never closed takes the rest of the section as its text. Setting i to
            // the closing quote lets the loop's own increment step past it.
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            literal(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            i = end < 0 ? section.size() : end;
            break;
        }
        default:
            literal(QString(c));
        }
    }
    return out;
}

bool isDigitToken(const NumToken& t)
{
    return t.type == NumToken::Zero || t.type == NumToken::Hash;
}

// Formats a non-negative value with one section. `shownZero` tells whether
// the rounded value is zero.
QString formatSection(Decimal value, const QString& section, const Locale& locale, bool& shownZero)
{
    // Works in passes over the same tokens: find the point, read the commas, scale and round the
    // value, then write each side. The value must be scaled before it is rounded, since a percent
    // sign or a trailing comma changes which digit is the last one kept.
    QList<NumToken> tokens = numberTokens(section);
    int point = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == NumToken::Point) {
            if (point < 0)
                point = i;
            else
                tokens[i] = {NumToken::Literal, {}};   // a second point shows nothing
        }
    }
    const int intEnd = point < 0 ? int(tokens.size()) : point;

    // Commas: grouping between integer placeholders, scaling right after the last one.
    int lastIntDigit = -1, firstIntDigit = -1;
    // These two positions decide what a comma means and which placeholder takes the surplus
    // digits; both stay -1 when no placeholder stands before the point.
    for (int i = 0; i < intEnd; ++i)
        if (isDigitToken(tokens[i])) {
            lastIntDigit = i;
            if (firstIntDigit < 0)
                firstIntDigit = i;
        }
    bool grouping = false;
    int scaling = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (tokens[i].type != NumToken::Comma)
            continue;
        // In "#,##0" the comma lies between the first and the last placeholder and turns grouping
        // on. In "0,," both commas follow the last placeholder, and each divides by a thousand.
        if (firstIntDigit >= 0 && i > firstIntDigit && i < lastIntDigit) {
            grouping = true;
        } else if (lastIntDigit >= 0 && i > lastIntDigit) {
            // A comma after some other token no longer touches the placeholders, so it neither
            // scales nor shows.
            bool onlyCommas = true;
            for (int j = lastIntDigit + 1; j < i; ++j)
                if (tokens[j].type != NumToken::Comma)
                    onlyCommas = false;
            if (onlyCommas)
                ++scaling;
        }
    }
    int percent = 0, fracDigits = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == NumToken::Percent)
            ++percent;
        if (i > intEnd && isDigitToken(tokens[i]))
            ++fracDigits;
    }

    // Each percent sign multiplies by 100 and each scaling comma divides by 1000: 0.5 under "0%"
    // becomes 50, and 1234567 under "0,," becomes 1.234567, shown as 1.
    value.shift(2 * percent - 3 * scaling);
    // Patterns round half away from zero, unlike the conversions: 0.125 under "0.00" shows 0.13.
    value.round(fracDigits, false);
    // Taken after the rounding, so that formatNumberPattern can drop the minus from a value such
    // as -0.001 under "0.00".
    shownZero = value.isZero();

    // Integer digits, padded to the placeholders from the first "0" on.
    QString digits = value.whole;
    int minDigits = 0;
    bool seenZero = false;
    // Every placeholder from the first "0" on demands a digit, even a "#": "0##" pads 5 to "005",
    // while "##0" leaves it as "5".
    for (int i = 0; i < intEnd; ++i) {
        if (tokens[i].type == NumToken::Zero)
            seenZero = true;
        if (seenZero && isDigitToken(tokens[i]))
            ++minDigits;
    }
    if (digits.size() < minDigits)
        digits = QString(minDigits - digits.size(), QLatin1Char('0')) + digits;
    QStringList units;
    // Each digit carries its separator in front of it, so a separator shows only along with its
    // digit. With grouping, 1234 becomes four units, the second being the separator and the 2.
    for (int i = 0; i < digits.size(); ++i) {
        QString u(digits[i]);
        if (grouping && i > 0 && (digits.size() - i) % 3 == 0)
            u.prepend(locale.grouping);
        units << u;
    }

    // Integer part, filled from the right; the leftmost placeholder takes the rest.
    QString intText;
    // Going right to left lets literals sit among the digits: 5551234 under "000-0000" gives
    // "555-1234".
    for (int i = intEnd - 1; i >= 0; --i) {
        const NumToken& t = tokens[i];
        if (isDigitToken(t)) {
            // A number longer than its pattern is not cut: the leftmost placeholder writes all the
            // units still left, so 1234 under "0" shows in full.
            if (i == firstIntDigit) {
                intText.prepend(units.join(QString()));
                units.clear();
            } else if (!units.isEmpty()) {
                intText.prepend(units.takeLast());
            }
        } else if (t.type == NumToken::Literal) {
            intText.prepend(t.text);
        } else if (t.type == NumToken::Percent) {
            intText.prepend(QLatin1Char('%'));
        }
    }
    // Under ".00" the value 12.5 still shows its 12; the digits go after any literal that stands
    // before the point.
    if (firstIntDigit < 0 && point >= 0) {
        // No integer placeholders: the digits still show before the point.
        intText += units.join(QString());
    }

    QString out = intText;
    if (point >= 0) {
        // The separator shows whenever the pattern has a point, even with no digit after it: 5
        // under "0.##" gives "5" and a bare separator.
        out += locale.decimal;
        QString frac = value.fraction;
        // round() does not pad a short fraction, and the loop below reads one digit for each
        // placeholder, so the missing zeros are added here.
        if (frac.size() < fracDigits)
            frac += QString(fracDigits - frac.size(), QLatin1Char('0'));
        int k = 0;
        for (int i = point + 1; i < tokens.size(); ++i) {
            const NumToken& t = tokens[i];
            if (isDigitToken(t)) {
                // A "#" is silent only if its digit and all those after it are zero. Under "0.##",
                // 1.05 keeps its inner zero, while 1.5 shows a single decimal.
                bool restZero = true;
                for (int j = k; j < frac.size(); ++j)
                    if (frac[j] != QLatin1Char('0'))
                        restZero = false;
                if (t.type == NumToken::Zero || !restZero)
                    out += frac[k];
                ++k;
            } else if (t.type == NumToken::Literal) {
                out += t.text;
            } else if (t.type == NumToken::Percent) {
                out += QLatin1Char('%');
            }
        }
    }
    return out;
}

QString formatNumberPattern(const Decimal& number, const QString& pattern, const Locale& locale)
{
    // The sections stand for positive, negative and zero values in that order; an absent or empty
    // one leaves the first section in charge.
    const QStringList secs = sections(pattern);
    QString section = secs[0];
    bool addMinus = number.negative;
    if (number.negative && secs.size() >= 2 && !secs[1].isEmpty()) {
        // A negative section brings its own way of showing the sign, so no minus is added: -5
        // under "0;(0)" gives "(5)".
        section = secs[1];
        addMinus = false;
    } else if (number.isZero() && secs.size() >= 3 && !secs[2].isEmpty()) {
        // The zero section is chosen by the value before rounding: 0.001 under "0;-0;none" uses
        // the first section and shows "0".
        section = secs[2];
    }
    // formatSection expects a value without a sign, as the sign is settled here.
    Decimal magnitude = number;
    magnitude.negative = false;
    bool shownZero = false;
    const QString text = formatSection(magnitude, section, locale, shownZero);
    // A negative value that rounds to zero shows no minus sign.
    return addMinus && !shownZero ? QLatin1Char('-') + text : text;
}

// ---------------------------------------------------------------- dates

QString pad2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// `count` is the length of the run in the pattern and selects the form, as with "d", "dd", "ddd"
// and "dddd". For AmPm it is the length of the spelling.
struct DateToken {
    enum Type { Day, Month, Year, Hour, Minute, Second, AmPm, Weekday, Week, Quarter, DateSep, TimeSep,
                Literal, General, LongTime, ShortDate, LongDate } type;
    int count = 0;
    QString text;   // literal text, or the AM/PM spelling
};

// Declared ahead because generalDate writes its parts through it, and it calls generalDate in turn
// for the "c" token.
QString formatDatePattern(const QDateTime& dt, const QString& pattern, const Locale& locale);

QList<DateToken> dateTokens(const QString& pattern)
{
    // Reads the pattern once from left to right, taking the longest run each letter allows, and
    // settles afterwards which "m" mean minutes, since that depends on the tokens on both sides.
    QList<DateToken> out;
    auto literal = [&](const QString& s) {
        if (!out.isEmpty() && out.back().type == DateToken::Literal)
            out.back().text += s;
        else
            out.append(DateToken{DateToken::Literal, 0, s});
    };
    const int n = pattern.size();
    for (int i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        // Counts how often the letter repeats from here, in either case. The branches cap it, so a
        // longer run starts a new token: seven "d" give a long date and then a day.
        auto run = [&](QChar ch) {
            int j = i;
            while (j < n && pattern[j].toLower() == ch)
                ++j;
            return j - i;
        };
        auto startsWith = [&](const char* s) {
            return pattern.mid(i).startsWith(QLatin1String(s), Qt::CaseSensitive);
        };
        if (c == QLatin1Char('"')) {
            const int end = pattern.indexOf(QLatin1Char('"'), i + 1);
            literal(pattern.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < n)
                literal(QString(pattern[i + 1]));
            // Steps over the escaped character as well. After a backslash at the very end this
            // passes n, which simply ends the loop.
            i += 2;
        } else if (startsWith("AM/PM") || startsWith("am/pm") || startsWith("A/P") || startsWith("a/p")) {
            // "A/P" has its slash at the second place and "AM/PM" does not, which tells the two
            // lengths apart.
            const int len = pattern[i + 1] == QLatin1Char('/') ? 3 : 5;
            out.append(DateToken{DateToken::AmPm, len, pattern.mid(i, len)});
            i += len;
        } else if (pattern.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
            // Stored in one fixed spelling, whatever its case in the pattern, because
            // formatDatePattern compares it exactly to choose the locale's own texts.
            out.append(DateToken{DateToken::AmPm, 4, QStringLiteral("AMPM")});
            i += 4;
        } else if (c == QLatin1Char('/')) {
            out.append(DateToken{DateToken::DateSep, 1, {}});
            ++i;
        } else if (c == QLatin1Char(':')) {
            out.append(DateToken{DateToken::TimeSep, 1, {}});
            ++i;
        } else if (lc == QLatin1Char('d')) {
            const int r = run(lc);
            // Five "d" stand for the locale's short date and six for its long date; up to four
            // give the day itself.
            const int k = qMin(r, 6);
            if (k <= 4)
                out.append(DateToken{DateToken::Day, k, {}});
            else
                out.append({k == 5 ? DateToken::ShortDate : DateToken::LongDate, k, {}});
            i += k;
        } else if (lc == QLatin1Char('m')) {
            const int k = qMin(run(lc), 4);
            out.append(DateToken{DateToken::Month, k, {}});
            i += k;
        } else if (lc == QLatin1Char('y')) {
            const int r = run(lc);
            // One "y" is the day of the year and two are a two-digit year; three count as the full
            // year, the same as four.
            const int k = r >= 3 ? qMin(r, 4) : r;
            out.append(DateToken{DateToken::Year, k, {}});
            i += k;
        } else if (lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
            const int k = qMin(run(lc), 2);
            out.append(DateToken{lc == QLatin1Char('h') ? DateToken::Hour : lc == QLatin1Char('n') ? DateToken::Minute
                                                                                           : DateToken::Second,
                        k, {}});
            i += k;
        } else if (lc == QLatin1Char('w')) {
            // A single "w" is the weekday number, two are the week of the year.
            const int k = qMin(run(lc), 2);
            out.append({k == 1 ? DateToken::Weekday : DateToken::Week, k, {}});
            i += k;
        } else if (lc == QLatin1Char('q')) {
            out.append(DateToken{DateToken::Quarter, 1, {}});
            ++i;
        } else if (lc == QLatin1Char('c')) {
            out.append(DateToken{DateToken::General, 1, {}});
            ++i;
        } else if (lc == QLatin1Char('t') && run(lc) >= 5) {
            // Only a run of five "t" is a token; shorter runs fall through to the literals.
            out.append(DateToken{DateToken::LongTime, 5, {}});
            i += 5;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    // "m"/"mm" right after an hour or right before a second is minutes.
    auto significant = [&](int from, int step) -> int {
        // Walks in either direction past separators and literals to the nearest token that shows a
        // value, or gives -1 at the end of the list.
        for (int j = from; j >= 0 && j < out.size(); j += step) {
            const auto t = out[j].type;
            if (t != DateToken::Literal && t != DateToken::DateSep && t != DateToken::TimeSep)
                return j;
        }
        return -1;
    };
    for (int i = 0; i < out.size(); ++i) {
        // In "hh:mm" the hour comes before and in "mm:ss" the second comes after, so both are
        // minutes; in "dd/mm/yyyy" neither holds and the month stays. Runs of three or four are
        // names and are never taken for minutes.
        if (out[i].type != DateToken::Month || out[i].count > 2)
            continue;
        const int prev = significant(i - 1, -1);
        const int next = significant(i + 1, 1);
        if ((prev >= 0 && out[prev].type == DateToken::Hour) || (next >= 0 && out[next].type == DateToken::Second))
            out[i].type = DateToken::Minute;
    }
    return out;
}

// The usual short date and long time written without reading their patterns
// (a list of a hundred thousand dates writes them all).
QString fastGeneralDate(const QDateTime& dt, bool noTime, const Locale& locale)
{
    const QDate d = dt.date();
    const int year = d.year();
    // The buffer has room for a year of exactly four digits; other years take the route through
    // the patterns.
    if (year < 1000 || year > 9999)
        return formatDatePattern(dt, locale.shortDate, locale)
            + (noTime ? QString() : QLatin1Char(' ') + formatDatePattern(dt, locale.longTime, locale));
    // Ten characters of date, a blank and eight of time make 19. The fixed positions match
    // "dd/mm/yyyy" and "hh:mm:ss" only, which generalDate checks before it calls.
    QChar buf[19];
    auto two = [&](int at, int v) {
        buf[at] = QLatin1Char(char('0' + v / 10));
        buf[at + 1] = QLatin1Char(char('0' + v % 10));
    };
    two(0, d.day());
    buf[2] = locale.dateSeparator;
    two(3, d.month());
    buf[5] = locale.dateSeparator;
    two(6, year / 100);
    two(8, year % 100);
    if (noTime)
        return QString(buf, 10);
    const QTime t = dt.time();
    buf[10] = QLatin1Char(' ');
    two(11, t.hour());
    buf[13] = locale.timeSeparator;
    two(14, t.minute());
    buf[16] = locale.timeSeparator;
    two(17, t.second());
    return QString(buf, 19);
}

QString generalDate(const QDateTime& dt, const Locale& locale)
{
    // Midnight counts as having no time, so a date at 00:00:00 shows as the date alone.
    const bool noTime = dt.time() == QTime(0, 0);
    // A value on day 0 is a time without a date and shows the time alone, midnight included; this
    // is why the test comes before those on noTime.
    if (dt.date() == kSerialEpoch)
        return formatDatePattern(dt, locale.longTime, locale);
    // The patterns are compared as text, so any other spelling in the locale takes the general
    // route below.
    if (dt.date().isValid() && locale.shortDate == QLatin1String("dd/mm/yyyy")
        && (noTime || locale.longTime == QLatin1String("hh:mm:ss")))
        return fastGeneralDate(dt, noTime, locale);
    if (noTime)
        return formatDatePattern(dt, locale.shortDate, locale);
    return formatDatePattern(dt, locale.shortDate, locale) + QLatin1Char(' ') +
           formatDatePattern(dt, locale.longTime, locale);
}

QString formatDatePattern(const QDateTime& dt, const QString& pattern, const Locale& locale)
{
    const QList<DateToken> tokens = dateTokens(pattern);
    // An AM/PM mark anywhere puts every hour of the pattern on the twelve-hour clock, even one
    // written before it, so the tokens are searched before the writing starts.
    bool twelve = false;
    for (const auto& t : tokens)
        if (t.type == DateToken::AmPm)
            twelve = true;
    const QDate d = dt.date();
    const QTime tm = dt.time();
    QString out;
    for (const auto& t : tokens) {
        switch (t.type) {
        case DateToken::Day:
            if (t.count == 1)
                out += QString::number(d.day());
            else if (t.count == 2)
                out += pad2(d.day());
            else {
                // Qt numbers the days from Monday 1 to Sunday 7; the remainder makes Sunday 0, the
                // first name in the list.
                const QString name = dayNames(locale)[d.dayOfWeek() % 7];
                out += t.count == 3 ? name.left(3) : name;
            }
            break;
        case DateToken::Month:
            if (t.count == 1)
                out += QString::number(d.month());
            else if (t.count == 2)
                out += pad2(d.month());
            else {
                const QString name = monthNames(locale)[d.month() - 1];
                out += t.count == 3 ? name.left(3) : name;
            }
            break;
        case DateToken::Year:
            if (t.count == 1)
                out += QString::number(d.dayOfYear());
            else if (t.count == 2)
                out += pad2(d.year() % 100);
            else
                out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case DateToken::Hour: {
            int h = tm.hour();
            if (twelve) {
                // Hours 0 and 12 both leave 0 and show as 12, and 15 shows as 3.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += t.count == 1 ? QString::number(h) : pad2(h);
            break;
        }
        case DateToken::Minute:
            out += t.count == 1 ? QString::number(tm.minute()) : pad2(tm.minute());
            break;
        case DateToken::Second:
            out += t.count == 1 ? QString::number(tm.second()) : pad2(tm.second());
            break;
        case DateToken::AmPm: {
            // The half that applies is cut out of the spelling in the pattern and keeps its case:
            // at 15:00 "am/pm" gives "pm" and "A/P" gives "P".
            const bool pm = tm.hour() >= 12;
            if (t.text == QLatin1String("AMPM"))
                out += pm ? locale.pmText : locale.amText;
            else if (t.count == 5)
                out += pm ? t.text.mid(3, 2) : t.text.left(2);
            else
                out += pm ? t.text.mid(2, 1) : t.text.left(1);
            break;
        }
        case DateToken::Weekday:
            // Sunday is 1 and Saturday is 7.
            out += QString::number(d.dayOfWeek() % 7 + 1);
            break;
        case DateToken::Week: {
            // Week 1 is the one that holds January 1, and weeks begin on Sunday. 2024 began on a
            // Monday, so offset is 1: January 6 gives 6 / 7 + 1 = 1, and Sunday the 7th gives 7 /
            // 7 + 1 = 2.
            const QDate jan1(d.year(), 1, 1);
            const int offset = jan1.dayOfWeek() % 7;   // 0 = Sunday
            out += QString::number((d.dayOfYear() - 1 + offset) / 7 + 1);
            break;
        }
        case DateToken::Quarter:
            out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case DateToken::DateSep:
            out += locale.dateSeparator;
            break;
        case DateToken::TimeSep:
            out += locale.timeSeparator;
            break;
        case DateToken::Literal:
            out += t.text;
            break;
        case DateToken::General:
            out += generalDate(dt, locale);
            break;
        case DateToken::LongTime:
            // The locale's pattern is read as a pattern of its own, so an AM/PM mark in the outer
            // one does not change its hours, nor the other way round.
            out += formatDatePattern(dt, locale.longTime, locale);
            break;
        case DateToken::ShortDate:
            out += formatDatePattern(dt, locale.shortDate, locale);
            break;
        case DateToken::LongDate:
            out += formatDatePattern(dt, locale.longDate, locale);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- date text

int monthFromName(const QString& word)
{
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    static const QStringList es = Locale::esAR().monthNames;
    static const QStringList en = Locale::enUS().monthNames;
    // The Spanish and the English names are both tried, whatever the locale in use.
    for (const QStringList* names : {&es, &en}) {
        for (int i = 0; i < 12; ++i) {
            const QString n = (*names)[i].toLower();
            // A word of three or four letters matches as the beginning of a name, while a longer
            // one must be the whole name. 0 tells the caller that the word is no month.
            if (n == w || (w.size() >= 3 && n.startsWith(w) && w.size() <= 4))
                return i + 1;
        }
    }
    return 0;
}

int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    // Two digits or fewer fall between 1930 and 2029: "29" is 2029 and "30" is 1930. Longer text
    // is taken as the year it says.
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

bool parseDateText(const QString& input, const Locale& locale, QDateTime& out)
{
    // The time is found and cut out first, wherever it stands; what remains is split into numbers
    // and at most one month name. How many numbers there are, and which of them looks like a year,
    // decides the roles of the parts.
    QString t = input.trimmed();
    if (t.isEmpty())
        return false;
    // ISO date-time "2024-12-31T10:00:00".
    static const QRegularExpression isoT(QStringLiteral("(\\d)T(\\d)"));
    // Only a "T" between two digits is replaced, so month names with a "t" are left alone.
    t.replace(isoT, QStringLiteral("\\1 \\2"));

    QTime time(0, 0);
    bool hasTime = false;
    static const QRegularExpression timeRe(
        QStringLiteral("(?<![\\d])(\\d{1,2})\\s*:\\s*(\\d{1,2})(?:\\s*:\\s*(\\d{1,2})(?:[.,](\\d{1,3})\\d*)?)?"
                       "(?:\\s*(a\\.?\\s?m\\.?|p\\.?\\s?m\\.?|a|p)(?![a-z]))?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = timeRe.match(t);
    if (m.hasMatch()) {
        int h = m.captured(1).toInt();
        const int mi = m.captured(2).toInt();
        const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        QString ms = m.captured(4);
        // The digits are a decimal fraction, not a count: "5" is padded to "500" milliseconds.
        const int msec = ms.isEmpty() ? 0 : (ms + QStringLiteral("00")).left(3).toInt();
        const QString ap = m.captured(5).toLower();
        if (!ap.isEmpty()) {
            // With an AM or PM mark the hour must be from 1 to 12, so "13:00 pm" is refused rather
            // than adjusted.
            if (h < 1 || h > 12)
                return false;
            const bool pm = ap.startsWith(QLatin1Char('p'));
            // The remainder handles twelve o'clock: 12 am becomes 0 and 12 pm becomes 12.
            h = (h % 12) + (pm ? 12 : 0);
        }
        if (h > 23 || mi > 59 || s > 59)
            return false;
        time = QTime(h, mi, s, msec);
        hasTime = true;
        // A blank takes the place of the time so that what stood on either side of it does not run
        // together.
        t = (t.left(m.capturedStart()) + QLatin1Char(' ') + t.mid(m.capturedEnd())).trimmed();
    }
    if (t.isEmpty()) {
        if (!hasTime)
            return false;
        // Text with nothing but a time gets day 0 as its date, the mark by which generalDate later
        // shows it as a time.
        out = QDateTime(kSerialEpoch, time);
        return true;
    }

    static const QRegularExpression splitRe(QStringLiteral("[\\s/\\-.,]+"));
    QStringList parts = t.split(splitRe, Qt::SkipEmptyParts);
    // Spanish dates join their parts with "de": "31 de diciembre de 2024" leaves 31, the month and
    // 2024.
    parts.removeIf([](const QString& p) { return p.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0; });
    int monthWord = 0, monthWordAt = -1;
    QStringList numbers;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        bool digits = !p.isEmpty();
        for (QChar c : p)
            if (!(c.isDigit() && c.unicode() < 128))
                digits = false;
        if (digits) {
            // Digits run together, as in "20241231", are not taken for a date.
            if (p.size() > 4)
                return false;
            numbers << p;
            continue;
        }
        const int mw = monthFromName(p);
        // An unknown word or a second month name refuses the whole text.
        if (!mw || monthWord)
            return false;
        monthWord = mw;
        monthWordAt = i;
    }
    Q_UNUSED(monthWordAt);
    // Stands in for a missing year, so the same text without a year can give another date in
    // another year.
    const int thisYear = QDate::currentDate().year();
    int y = 0, mo = 0, d = 0;
    // Three digits or more mark a year by length alone, which lets it be recognised in first or
    // last place.
    auto isYear = [](const QString& s) { return s.size() >= 3; };
    if (monthWord) {
        mo = monthWord;
        if (numbers.size() == 1) {
            // A month name with only a year beside it is refused, although two plain numbers such
            // as "12/2024" are accepted as the first of that month.
            if (isYear(numbers[0]))
                return false;
            d = numbers[0].toInt();
            y = thisYear;
        } else if (numbers.size() == 2) {
            if (isYear(numbers[0])) {
                y = fullYear(numbers[0]);
                d = numbers[1].toInt();
            } else {
                d = numbers[0].toInt();
                y = fullYear(numbers[1]);
            }
        } else {
            return false;
        }
    } else if (numbers.size() == 3) {
        // A year written first wins over the order of the locale, so "2024-12-31" reads the same
        // everywhere.
        if (isYear(numbers[0]) || locale.dateOrder == Locale::DateOrder::YearMonthDay) {
            y = fullYear(numbers[0]);
            mo = numbers[1].toInt();
            d = numbers[2].toInt();
        } else if (locale.dateOrder == Locale::DateOrder::MonthDayYear) {
            mo = numbers[0].toInt();
            d = numbers[1].toInt();
            y = fullYear(numbers[2]);
        } else {
            d = numbers[0].toInt();
            mo = numbers[1].toInt();
            y = fullYear(numbers[2]);
        }
    } else if (numbers.size() == 2) {
        // Of two numbers, one that looks like a year leaves the other as the month, and the day
        // becomes 1. With no year among them they are day and month in the locale's order.
        if (isYear(numbers[0])) {
            y = fullYear(numbers[0]);
            mo = numbers[1].toInt();
            d = 1;
        } else if (isYear(numbers[1])) {
            mo = numbers[0].toInt();
            y = fullYear(numbers[1]);
            d = 1;
        } else if (locale.dateOrder == Locale::DateOrder::DayMonthYear) {
            d = numbers[0].toInt();
            mo = numbers[1].toInt();
            y = thisYear;
        } else {
            mo = numbers[0].toInt();
            d = numbers[1].toInt();
            y = thisYear;
        }
    } else {
        return false;
    }
    if (y < 100 || y > 9999)
        return false;
    // The parts are not swapped to rescue a date: "12/31/2024" in a day-first locale has month 31
    // and is refused, as is February 30.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}

// ---------------------------------------------------------------- conversions

QString scientific(double v, const Locale& locale)
{
    // Fourteen decimals after the first digit make 15 significant ones. 1.5e20 arrives as
    // "1.50000000000000e+20" and leaves as "1.5E+20", with the locale's separator.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    QString mant = QString::fromLatin1(s.c_str(), int(e));
    while (mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    if (mant.endsWith(QLatin1Char('.')))
        mant.chop(1);
    mant.replace(QLatin1Char('.'), locale.decimal);
    // The exponent shows at least two digits and keeps a third when there is one, as in "1E+100".
    const int exp = std::atoi(s.c_str() + e + 1);
    return (v < 0 ? QStringLiteral("-") : QString()) + mant + QLatin1Char('E') +
           (exp < 0 ? QLatin1Char('-') : QLatin1Char('+')) + pad2(std::abs(exp));
}

QString plainNumber(const Decimal& d, const Locale& locale)
{
    // Works on a normalized copy, so trailing zeros of the fraction do not show and a zero prints
    // without a sign.
    Decimal n = d;
    n.normalize();
    if (n.isZero())
        return QStringLiteral("0");
    QString s = n.negative ? QStringLiteral("-") : QString();
    s += n.whole.isEmpty() ? QStringLiteral("0") : n.whole;
    if (!n.fraction.isEmpty())
        s += locale.decimal + n.fraction;
    return s;
}

QString doubleText(double v, const Locale& locale)
{
    if (!std::isfinite(v))
        throw err::overflow();   // no text of the runtime's stands for it
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    // From 10^15 up, and below 0.00001, the text takes the scientific form; zero has already left
    // above.
    if (a >= 1e15 || a < 1e-5)
        return scientific(v, locale);
    if (a == std::floor(a))   // whole numbers below 10^15 are written exactly
        return QString::number(qint64(v));
    // The 15 significant digits of Decimal::fromDouble, placed without it.
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
    const char* e = std::find(sci, res.ptr, 'e');
    if (res.ec != std::errc() || res.ptr - e < 3)
        return plainNumber(Decimal::fromDouble(v), locale);
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);   // the text has no end mark
    char digits[15];
    int n = 0;
    for (const char* p = sci; p < e && n < 15; ++p)
        if (*p != '.')
            digits[n++] = *p;
    QChar out[40];
    int k = 0;
    if (v < 0)
        out[k++] = QLatin1Char('-');
    int first = 0;   // first fraction digit in `digits`
    if (exponent >= 0) {
        for (int i = 0; i <= exponent && i < n; ++i)
            out[k++] = QLatin1Char(digits[i]);
        first = exponent + 1;
    } else {
        out[k++] = QLatin1Char('0');
    }
    // Trailing zeros are dropped down to the first fraction digit and no further. For 123.45,
    // first is 3 and last comes down from 15 to 5, which leaves "45".
    int last = n;
    while (last > first && digits[last - 1] == '0')
        --last;
    if (last > first || exponent < -1) {
        out[k++] = locale.decimal;
        // Writes the zeros between the point and the first digit: 0.00123 has exponent -3, so two
        // zeros go out before "123".
        for (int i = exponent + 1; i < 0; ++i)
            out[k++] = QLatin1Char('0');
        for (int i = qMax(first, 0); i < last; ++i)
            out[k++] = QLatin1Char(digits[i]);
    }
    return QString(out, k);
}

double finite(double v)
{
    if (!std::isfinite(v))
        throw err::overflow();
    return v;
}

Decimal numberOrThrow(const QVariant& value, const Locale& locale)
{
    // Null is an error for the conversions built on this, whereas Format shows it as empty text or
    // through its fourth section.
    if (!value.isValid() || value.isNull())
        throw err::invalidUseOfNull();
    if (isDateType(value)) {
        // A date counts as its serial number, so 1 January 1900 at noon is 2.5.
        return Decimal::fromDouble(dateToSerial(fieldsOf(value)));
    }
    Value v = classify(value);
    if (v.kind == Kind::Number)
        return v.number;
    Decimal d;
    if (!detail::parseNumberText(v.text, locale.decimal, locale.grouping, d)) {
        // A float with no number, stored as its text, is the overflow the
        // float itself is, never a text that merely is not a number.
        if (detail::spellsNonFinite(v.text))
            throw err::overflow();
        throw err::typeMismatch();
    }
    return d;
}

std::int64_t integerOrThrow(const QVariant& value, const Locale& locale, std::int64_t lo, std::int64_t hi)
{
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        // A float is rounded straight from its binary value, half to even: 2.5 gives 2 and 3.5
        // gives 4.
        const double r = std::nearbyint(value.toDouble());
        // Written as a negated test so that NaN, which fails every comparison, is refused along
        // with values out of range.
        if (!(r >= double(lo) && r <= double(hi)))
            throw err::overflow();
        return std::int64_t(r);
    }
    Decimal d = numberOrThrow(value, locale);
    // Text and Currency round half to even as well, so "2.5" and the double 2.5 give the same
    // integer.
    d.round(0, true);
    std::int64_t raw = 0;
    if (!d.toRaw(0, raw) || raw < lo || raw > hi)
        throw err::overflow();
    return raw;
}

} // namespace

// ---------------------------------------------------------------- public

QString Format(const QVariant& value, const QString& pattern)
{
    return Format(value, pattern, Locale::current());
}

QString Format(const QVariant& value, const QString& pattern, const Locale& locale)
{
    // Throws the overflow error for an infinite or NaN float before the pattern is looked at.
    Value v = classify(value);
    if (v.kind == Kind::Null) {
        const QStringList secs = sections(pattern);
        if (secs.size() >= 4)
            return literalText(secs[3]);
        return QString();
    }
    // Without a pattern the value reads as CStr writes it, so a Boolean gives the locale's word
    // and not -1.
    if (pattern.isEmpty())
        return CStr(value, locale);

    // Names are compared in lower case, and before the pattern is examined for date letters, which
    // several of them contain.
    const QString named = pattern.toLower();
    // Brings any kind of value to a number: a date by its serial, text by parsing with the
    // locale's separators. False means that the text is no number, and the callers decide what to
    // show then.
    auto asNumber = [&](Decimal& out) -> bool {
        if (v.kind == Kind::Number) {
            out = v.number;
            return true;
        }
        if (v.kind == Kind::Date) {
            out = Decimal::fromDouble(dateToSerial(v.date));
            return true;
        }
        return detail::parseNumberText(v.text, locale.decimal, locale.grouping, out);
    };
    auto asDate = [&](QDateTime& out) -> bool {
        if (v.kind == Kind::Date) {
            out = v.date;
            return true;
        }
        if (v.kind == Kind::Number) {
            // The serial has to be a double for serialToDate; false for one out of range is turned
            // into the overflow error further down.
            const double serial = v.number.toDouble();
            if (std::fabs(serial) > 2958465.99999)
                return false;
            out = serialToDate(serial);
            return true;
        }
        return parseDateText(v.text, locale, out);
    };

    static const QHash<QString, QString> numberNames = {
        {QStringLiteral("fixed"), QStringLiteral("0.00")},
        {QStringLiteral("standard"), QStringLiteral("#,##0.00")},
        {QStringLiteral("percent"), QStringLiteral("0.00%")},
    };
    if (named == QLatin1String("general number")) {
        Decimal d;
        // Text that cannot be read as a number is returned as it came, not refused.
        if (!asNumber(d))
            return v.text;
        return plainNumber(d, locale);
    }
    if (numberNames.contains(named)) {
        Decimal d;
        if (!asNumber(d))
            return v.text;
        return formatNumberPattern(d, numberNames.value(named), locale);
    }
    // Stays empty when the pattern is neither a date name nor a date pattern, which sends the
    // value on to the number formatting at the end.
    QString datePattern;
    if (named == QLatin1String("general date"))
        datePattern = QStringLiteral("c");
    else if (named == QLatin1String("long date"))
        datePattern = locale.longDate;
    else if (named == QLatin1String("short date"))
        datePattern = locale.shortDate;
    else if (named == QLatin1String("long time"))
        datePattern = locale.longTime;
    else if (named == QLatin1String("short time"))
        datePattern = QStringLiteral("hh:nn");
    else if (isDatePattern(pattern))
        datePattern = pattern;

    if (!datePattern.isEmpty()) {
        QDateTime dt;
        if (v.kind == Kind::Text) {
            Decimal d;
            // Text is tried as a date before it is tried as a number.
            if (parseDateText(v.text, locale, dt))
                return formatDatePattern(dt, datePattern, locale);
            if (detail::parseNumberText(v.text, locale.decimal, locale.grouping, d)) {
                // asDate refers to v itself, so changing the kind here makes the call below treat
                // the text as a serial number.
                v.kind = Kind::Number;
                v.number = d;
            } else {
                return v.text;
            }
        }
        if (!asDate(dt))
            throw err::overflow();
        return formatDatePattern(dt, datePattern, locale);
    }

    Decimal d;
    if (!asNumber(d)) {
        QDateTime dt;
        // Under a number pattern, text that is no number may still be a date and then shows as its
        // serial; anything else is returned unchanged.
        if (v.kind == Kind::Text && parseDateText(v.text, locale, dt))
            d = Decimal::fromDouble(dateToSerial(dt));
        else
            return v.text;
    }
    return formatNumberPattern(d, pattern, locale);
}

QString FormatNumber(const QVariant& value, int decimals, int includeLeadingDigit, int useParensForNegative,
                     int groupDigits)
{
    return FormatNumber(value, Locale::current(), decimals, includeLeadingDigit, useParensForNegative, groupDigits);
}

QString FormatNumber(const QVariant& value, const Locale& locale, int decimals, int includeLeadingDigit,
                     int useParensForNegative, int groupDigits)
{
    // Unlike Format, this throws for Null and for text that is not a number.
    const Decimal d = numberOrThrow(value, locale);
    // Any negative count stands for the default of two decimals.
    if (decimals < 0)
        decimals = 2;
    if (decimals > 255)
        throw err::invalidCall();
    // Defaults of the regional settings: leading zero, grouping, minus sign.
    const bool leading = includeLeadingDigit != vbFalse;
    // Only an explicit vbFalse switches grouping off, as with the leading zero, while parentheses
    // need an explicit vbTrue. Any other value therefore leaves the default in place.
    const bool group = groupDigits != vbFalse;
    const bool parens = useParensForNegative == vbTrue;
    // The options become an ordinary pattern: two decimals with the defaults give "#,##0.00".
    // Without the leading zero the last placeholder is "#", so 0.5 starts at the separator.
    QString pattern = group ? QStringLiteral("#,##") : QStringLiteral("###");
    pattern += leading ? QLatin1Char('0') : QLatin1Char('#');
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    // The second section repeats the first inside parentheses and so replaces the minus sign:
    // "0.00" becomes "0.00;(0.00)".
    if (parens)
        pattern += QLatin1Char(';') + QStringLiteral("(") + pattern + QStringLiteral(")");
    return formatNumberPattern(d, pattern, locale);
}

double Val(const QString& text)
{
    // Blanks are removed throughout, not just at the ends, so "1 234" reads as 1234. The number
    // then ends at the first character that does not fit, and only "." is a decimal point,
    // whatever the locale.
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t += c;
    if (t.size() >= 2 && t[0] == QLatin1Char('&')) {
        const QChar k = t[1].toUpper();
        const int base = k == QLatin1Char('H') ? 16 : k == QLatin1Char('O') ? 8 : 0;
        if (!base)
            return 0;
        int i = 2;
        quint64 v = 0;
        int count = 0;
        for (; i < t.size(); ++i) {
            const char16_t ch = t[i].toUpper().unicode();
            // 99 stands for "not a digit" and is above both bases, so the single comparison below
            // ends the number.
            const int dv = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : 99;
            if (dv >= base)
                break;
            v = v * base + quint64(dv);
            ++count;
            // Checked after each digit, so v cannot wrap around however long the text is; a value
            // beyond 32 bits gives 0.
            if (v > 0xFFFFFFFFull)
                return 0;
        }
        if (count == 0)
            return 0;
        // The same sign rule as in parseRadix: up to four hex digits, or an octal value within 16
        // bits, are read as a signed 16-bit number, so "&HFFFF" is -1.
        if ((base == 16 && count <= 4) || (base == 8 && v <= 0xFFFF))
            return double(qint16(quint16(v)));
        return double(qint32(quint32(v)));
    }
    int i = 0;
    const int n = t.size();
    QString c;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        c += t[i++];
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const QChar ch = t[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            c += ch;
            digits = true;
        } else if (ch == QLatin1Char('.') && !point) {
            c += ch;
            point = true;
        } else {
            break;
        }
    }
    // Text without a digit at its start gives 0, not an error.
    if (!digits)
        return 0;
    if (i < n && (t[i].toUpper() == QLatin1Char('E') || t[i].toUpper() == QLatin1Char('D'))) {
        // Both "E" and "D" are rewritten as "e", the mark strtod understands.
        QString e = QStringLiteral("e");
        int j = i + 1;
        if (j < n && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            e += t[j++];
        const int start = j;
        while (j < n && t[j].isDigit() && t[j].unicode() < 128)
            e += t[j++];
        // The exponent counts only if it has digits, so "5e" and "5e+" read as 5.
        if (j > start)
            c += e;
    }
    const QByteArray b = c.toLatin1();
    const double r = std::strtod(b.constData(), nullptr);
    if (!std::isfinite(r))
        throw err::overflow();
    return r;
}

QString CStr(const QVariant& value)
{
    return CStr(value, Locale::current());
}

QString CStr(double value)
{
    return doubleText(value, Locale::current());
}

QString CStr(const QVariant& value, const Locale& locale)
{
    if (!value.isValid() || value.isNull())
        throw err::invalidUseOfNull();
    // Doubles go their own way before classify, because doubleText can switch to the scientific
    // form and plainNumber cannot.
    if (value.metaType().id() == QMetaType::Double)
        return doubleText(value.toDouble(), locale);
    // Tested before classify, which would turn True into the number -1.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? locale.trueText : locale.falseText;
    if (isCurrency(value))
        return value.value<Currency>().toString(locale);
    if (isDateType(value))
        return generalDate(fieldsOf(value), locale);
    const Value v = classify(value);
    if (v.kind == Kind::Number) {
        if (value.metaType().id() == QMetaType::Double)
            return doubleText(value.toDouble(), locale);
        if (value.metaType().id() == QMetaType::Float) {
            const float f = value.toFloat();
            if (f == 0)
                return QStringLiteral("0");
            // Seven significant digits, written out in full however large: 1e20 as a float shows
            // its twenty zeros.
            return plainNumber(Decimal::fromDouble(f, 7), locale);
        }
        return plainNumber(v.number, locale);
    }
    return v.text;
}

double CDbl(const QVariant& value)
{
    return CDbl(value, Locale::current());
}

double CDbl(const QVariant& value, const Locale& locale)
{
    const int id = value.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return finite(value.toDouble());
    if (isCurrency(value))
        return value.value<Currency>().toDouble();
    return finite(numberOrThrow(value, locale).toDouble());
}

Currency CCur(const QVariant& value)
{
    return CCur(value, Locale::current());
}

Currency CCur(const QVariant& value, const Locale& locale)
{
    if (isCurrency(value))
        return value.value<Currency>();
    // Floats are scaled and rounded in binary by Currency::fromDouble, whereas the rest is rounded
    // on its decimal digits.
    const int id = value.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return Currency::fromDouble(value.toDouble());
    const Decimal d = numberOrThrow(value, locale);
    std::int64_t raw = 0;
    // Four decimals are kept, half to even: 0.12345 is 1234.5 ten-thousandths and gives 0.1234.
    if (!d.toRaw(4, raw))
        throw err::overflow();
    return Currency::fromRaw(raw);
}

std::int32_t CLng(const QVariant& value)
{
    return CLng(value, Locale::current());
}

std::int32_t CLng(const QVariant& value, const Locale& locale)
{
    // The bounds are those of the return type, so the cast cannot lose anything.
    return std::int32_t(integerOrThrow(value, locale, INT32_MIN, INT32_MAX));
}

std::int16_t CInt(const QVariant& value)
{
    return CInt(value, Locale::current());
}

std::int16_t CInt(const QVariant& value, const Locale& locale)
{
    return std::int16_t(integerOrThrow(value, locale, INT16_MIN, INT16_MAX));
}

bool CBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw err::invalidUseOfNull();
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    const Locale& locale = Locale::current();
    const Value v = classify(value);
    // Text is compared with the locale's words and with the English and Spanish ones, ignoring
    // case. Text that matches none goes on to be read as a number: "2" is true, "0" is false, and
    // other words raise the type mismatch.
    if (v.kind == Kind::Text) {
        const QString t = v.text.trimmed();
        for (const QString& yes : {locale.trueText, QStringLiteral("True"), QStringLiteral("Verdadero")})
            if (t.compare(yes, Qt::CaseInsensitive) == 0)
                return true;
        for (const QString& no : {locale.falseText, QStringLiteral("False"), QStringLiteral("Falso")})
            if (t.compare(no, Qt::CaseInsensitive) == 0)
                return false;
    }
    return !numberOrThrow(value, locale).isZero();
}

bool IsNumeric(const QVariant& value)
{
    return IsNumeric(value, Locale::current());
}

bool IsNumeric(const QVariant& value, const Locale& locale)
{
    // Dates are not numeric here, even though CDbl converts them to their serial.
    if (!value.isValid() || value.isNull() || isDateType(value))
        return false;
    // Numeric means CDbl takes it: a number beyond the range of a Double
    // ("1e400"), or a float that holds none, is not.
    const int id = value.metaType().id();
    // Must come before classify, which throws for such a value where this function has to answer
    // false.
    if ((id == QMetaType::Double || id == QMetaType::Float) && !std::isfinite(value.toDouble()))
        return false;
    const Value v = classify(value);
    if (v.kind == Kind::Number)
        return std::isfinite(v.number.toDouble());
    Decimal d;
    return detail::parseNumberText(v.text, locale.decimal, locale.grouping, d) && std::isfinite(d.toDouble());
}

bool IsDate(const QVariant& value)
{
    return IsDate(value, Locale::current());
}

bool IsDate(const QVariant& value, const Locale& locale)
{
    if (!value.isValid() || value.isNull())
        return false;
    // A date type can still hold an invalid date, so its type alone is not enough.
    if (isDateType(value))
        return fieldsOf(value).isValid();
    // Of the other types only text is examined; a number is not a date here, although CDate
    // accepts one as a serial.
    if (value.metaType().id() != QMetaType::QString && value.metaType().id() != QMetaType::QByteArray)
        return false;
    QDateTime dt;
    return parseDateText(value.toString(), locale, dt);
}

QDateTime CDate(const QVariant& value)
{
    return CDate(value, Locale::current());
}

QDateTime CDate(const QVariant& value, const Locale& locale)
{
    if (!value.isValid() || value.isNull())
        throw err::invalidUseOfNull();
    if (isDateType(value)) {
        // dateOf is used rather than fieldsOf because the result leaves this module and should be
        // in local time.
        const QDateTime dt = dateOf(value);
        if (!dt.isValid())
            throw err::typeMismatch();
        return dt;
    }
    const Value v = classify(value);
    if (v.kind == Kind::Number) {
        // Only values of a number type are read as serials. Text made of digits goes to
        // parseDateText below, so "45000" is a type mismatch.
        const double serial = CDbl(value, locale);
        if (std::fabs(serial) > 2958465.99999 || serial < -657434)
            throw err::overflow();
        return serialToDate(serial);
    }
    QDateTime dt;
    if (!parseDateText(v.text, locale, dt))
        throw err::typeMismatch();
    return dt;
}

double dateToSerial(const QDateTime& value)
{
    // The whole part counts days and the fraction is the time of day. Before day 0 the fraction is
    // subtracted, so its size still gives the time: 29 December 1899 at 06:00 is -1.25.
    const qint64 days = kSerialEpoch.daysTo(value.date());
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime serialToDate(double serial)
{
    // Truncation toward zero, with the fraction taken without its sign, undoes dateToSerial: -1.25
    // splits into day -1 and 0.25, which is 06:00.
    const double days = std::trunc(serial);
    qint64 ms = std::llround(std::fabs(serial - days) * 86400000.0);
    qint64 d = qint64(days);
    // A fraction may round up to a full day, which QTime cannot hold, so it is carried into the
    // date: 1.9999999999 becomes day 2 at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        d += serial < 0 ? -1 : 1;
    }
    return QDateTime(kSerialEpoch.addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double Round(double value, int decimals)
{
    if (decimals < 0)
        throw err::invalidCall();
    if (!std::isfinite(value))
        return value;
    // Rounding works on the 15-digit decimal text and not on the binary value: 2.675, stored
    // slightly below that, counts as a true half and gives 2.68 at two places.
    Decimal d = Decimal::fromDouble(value);
    d.round(decimals, true);
    return d.isZero() ? 0.0 : d.toDouble();
}

} // namespace vb
