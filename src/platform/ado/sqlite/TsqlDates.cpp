/*
 * Turns date texts into QDateTime values and writes such values back as text. The readers share a
 * cursor: digits() and eat() move a position through the text, the date part is read and checked
 * against the calendar first, and readTime() must then account for everything left. The Naive
 * functions and slashed() do the reading and build UTC values; parseStorage, parseDayFirst,
 * parseMonthFirst and parseAny pass those results through local(), which keeps the same clock
 * reading. A text that does not fit gives an invalid QDateTime, which is how parseAnyNaive knows
 * to try its next form.
 */
#include "platform/ado/sqlite/TsqlDates.h"

#include "platform/ado/AdoErrors.h"

namespace ado::tsql::dates {

namespace {

QDateTime naive(const QDate& d, const QTime& t);

// Reads 1..maxDigits decimal digits at pos; -1 when there are none.
int digits(QStringView s, qsizetype& pos, int minDigits, int maxDigits)
{
    // Callers ask for at most 9 digits, so the largest value, 999999999, still fits an int.
    int value = 0;
    int n = 0;
    // QChar::isDigit also accepts digits of other scripts, for which subtracting '0' would give a
    // wrong value; the limit of 128 keeps to ASCII. Reading stops at maxDigits, so a surplus digit
    // stays in the text and makes the caller's next step fail.
    while (pos < s.size() && n < maxDigits && s[pos].isDigit() && s[pos].unicode() < 128) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++n;
    }
    // With too few digits the result is -1, but pos has already moved past those read; a caller
    // that wants to try another form starts again from its own position.
    return n >= minDigits ? value : -1;
}

// Moves pos only on a match, so a failed call can be followed by a test for another character, as
// readTime does with the blank and the "T".
bool eat(QStringView s, qsizetype& pos, char c)
{
    if (pos < s.size() && s[pos] == QLatin1Char(c)) {
        ++pos;
        return true;
    }
    return false;
}

// " h:mm[:ss[.fff]][ AM|PM|a.m.|p.m.]" at pos up to the end of the text.
bool readTime(QStringView s, qsizetype pos, QTime& time)
{
    // A date with nothing after it is taken as midnight.
    if (pos == s.size()) {
        time = QTime(0, 0);
        return true;
    }
    if (!eat(s, pos, ' ') && !eat(s, pos, 'T'))
        return false;
    while (eat(s, pos, ' ')) {}
    const int h = digits(s, pos, 1, 2);
    if (h < 0 || !eat(s, pos, ':'))
        return false;
    const int m = digits(s, pos, 2, 2);
    if (m < 0)
        return false;
    int sec = 0;
    int ms = 0;
    if (eat(s, pos, ':')) {
        sec = digits(s, pos, 2, 2);
        if (sec < 0)
            return false;
        if (eat(s, pos, '.')) {
            const qsizetype start = pos;
            int frac = digits(s, pos, 1, 9);
            if (frac < 0)
                return false;
            // The fraction is brought to exactly three digits: "5" becomes 500, and "1234567" is
            // cut to 123 without rounding.
            qsizetype n = pos - start;
            while (n > 3) { frac /= 10; --n; }
            while (n < 3) { frac *= 10; ++n; }
            ms = frac;
        }
    }
    int hour = h;
    while (eat(s, pos, ' ')) {}
    if (pos < s.size()) {
        // Dots and blanks are dropped before comparing, so "p.m.", "P. M." and "pm" all read
        // alike. Any other trailing text refuses the whole value.
        const QString rest = s.mid(pos).toString().toLower().remove(QLatin1Char('.')).remove(QLatin1Char(' '));
        if (rest != QLatin1String("am") && rest != QLatin1String("pm"))
            return false;
        // With a marker the hour is on the 12-hour clock, so 0 and 13 to 23 are refused here. 12
        // AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13.
        if (h < 1 || h > 12)
            return false;
        if (rest == QLatin1String("pm") && h < 12)
            hour = h + 12;
        if (rest == QLatin1String("am") && h == 12)
            hour = 0;
    }
    time = QTime(hour, m, sec, ms);
    // The digit counts alone let through hours such as 25 or minutes such as 75; QTime's validity
    // check refuses them.
    return time.isValid();
}

// Reads "a/b/yyyy" with an optional time. "3/4/2024" is 3 April when dayFirst is set and 4 March
// otherwise; there is no second try in the other order, so "13/4/2024" read month first is
// invalid. The year needs four digits.
QDateTime slashed(QStringView s, bool dayFirst)
{
    qsizetype pos = 0;
    const int a = digits(s, pos, 1, 2);
    if (a < 0 || !eat(s, pos, '/'))
        return {};
    const int b = digits(s, pos, 1, 2);
    if (b < 0 || !eat(s, pos, '/'))
        return {};
    const int y = digits(s, pos, 4, 4);
    if (y < 0)
        return {};
    const QDate d = dayFirst ? QDate(y, b, a) : QDate(y, a, b);
    QTime t;
    if (!d.isValid() || !readTime(s, pos, t))
        return {};
    return naive(d, t);
}

// A calendar date and time without a time zone. Built in UTC: the local
// time rules (a file read and a mktime call per value) play no part in
// reading or computing with these texts, and a day has no gap or overlap.
QDateTime naive(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }

// The same date and time as the program's other date values (local time).
QDateTime local(const QDateTime& v) { return v.isValid() ? QDateTime(v.date(), v.time()) : QDateTime(); }

// Indexed by month number minus one.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

// The widths are fixed: "2024-03-05" is read, "2024-3-5" is not. Blanks around the text are not
// trimmed here; parseAnyNaive does that before calling.
QDateTime parseStorageNaive(QStringView s)
{
    qsizetype pos = 0;
    const int y = digits(s, pos, 4, 4);
    if (y < 0 || !eat(s, pos, '-'))
        return {};
    const int m = digits(s, pos, 2, 2);
    if (m < 0 || !eat(s, pos, '-'))
        return {};
    const int d = digits(s, pos, 2, 2);
    if (d < 0)
        return {};
    const QDate date(y, m, d);
    QTime t;
    if (!date.isValid() || !readTime(s, pos, t))
        return {};
    return naive(date, t);
}

QDateTime parseStorage(QStringView s) { return local(parseStorageNaive(s)); }

QDateTime parseDayFirst(QStringView s) { return local(slashed(s, true)); }

QDateTime parseMonthFirst(QStringView s) { return local(slashed(s, false)); }

QDateTime parseAny(QStringView text, int style) { return local(parseAnyNaive(text, style)); }

namespace {
const QString& unreadableDatePrefix()
{
    // Shared by unreadableDate and isUnreadableDate. The closing words are written out in both
    // functions, so a change to them has to be made in both or the messages are no longer
    // recognised.
    static const QString p = QStringLiteral("No se pudo leer la fecha '");
    return p;
}
} // namespace

QString unreadableDate(const QString& text)
{
    // The text as a line a message can show.
    const QString shown = shownText(text);
    return unreadableDatePrefix() + shown + QStringLiteral("': no es una fecha válida.");
}

bool isUnreadableDate(const QString& message)
{
    return message.startsWith(unreadableDatePrefix()) && message.endsWith(QStringLiteral("': no es una fecha válida."));
}

QDateTime parseAnyNaive(QStringView text, int style)
{
    const QStringView s = text.trimmed();
    QDateTime v = parseStorageNaive(s);
    if (v.isValid())
        return v;
    if (s.size() >= 8) {
        qsizetype pos = 0;
        // Exactly eight digits are split by division: 20240305 gives 2024, 3 and 5. If they form
        // no valid date, or the rest is no time, reading goes on with the slashed forms.
        const int ymd = digits(s, pos, 8, 8);
        if (ymd >= 0) {
            const QDate d(ymd / 10000, ymd / 100 % 100, ymd % 100);
            QTime t;
            if (d.isValid() && readTime(s, pos, t))
                return naive(d, t);
        }
    }
    // Month-first styles end here, without the dotted and dashed forms tried below.
    if (style == 1 || style == 101)
        return slashed(s, false);
    v = slashed(s, true);
    if (!v.isValid()) {
        // Also "dd-mm-yyyy" and "dd.mm.yyyy" (styles 104, 105).
        QString alt = s.toString();
        // The shortest such text, "5.3.2024", has 8 characters, so the size test also makes the
        // indexes 1 and 2 valid.
        if (alt.size() >= 8 && (alt[2] == QLatin1Char('.') || alt[2] == QLatin1Char('-') || alt[1] == QLatin1Char('.')
                                || alt[1] == QLatin1Char('-'))) {
            // Separators are replaced only up to the first blank, because the time after it may
            // hold dots of its own, as in "10:30 a.m." or "10:30:00.5".
            const qsizetype sp = alt.indexOf(QLatin1Char(' '));
            for (qsizetype i = 0; i < (sp < 0 ? alt.size() : sp); ++i)
                if (alt[i] == QLatin1Char('.') || alt[i] == QLatin1Char('-'))
                    alt[i] = QLatin1Char('/');
            v = slashed(alt, true);
        }
    }
    return v;
}

QString storage(const QDateTime& value)
{
    // An invalid value gives a null string. For a valid one the milliseconds are dropped, since
    // the storage form ends at the seconds.
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The value must be valid: the month name is looked up before the style is examined, and an
// invalid date has month 0, which would index before the start of kMonths.
QString format(const QDateTime& v, int style)
{
    const QDate d = v.date();
    const QTime t = v.time();
    const QString dd = two(d.day());
    const QString mm = two(d.month());
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString yy = two(d.year() % 100);
    const QString hms = two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
    const QString msec = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    const QString mon = QString::fromLatin1(kMonths[d.month() - 1]);
    // Twelve-hour clock with the hour padded by a blank: 13:05:09.007 gives " 1:05PM", or "
    // 1:05:09:007PM" with seconds. Hours 0 and 12 both show as 12.
    auto ampm = [&](bool withSeconds) {
        int h = t.hour() % 12;
        if (h == 0)
            h = 12;
        QString s = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char(' ')).arg(two(t.minute()));
        if (withSeconds)
            s += QLatin1Char(':') + two(t.second()) + QLatin1Char(':') + msec;
        return s + (t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
    };
    const QString monDd = mon + QStringLiteral(" %1 ").arg(d.day(), 2, 10, QLatin1Char(' '));
    // Styles below 100 often write a two-digit year, which the readers above do not accept:
    // "05/03/24" from style 3 cannot be read back, while "05/03/2024" from style 103 can.
    switch (style) {
    case 1: return mm + QLatin1Char('/') + dd + QLatin1Char('/') + yy;
    case 101: return mm + QLatin1Char('/') + dd + QLatin1Char('/') + yyyy;
    case 2: return yy + QLatin1Char('.') + mm + QLatin1Char('.') + dd;
    case 102: return yyyy + QLatin1Char('.') + mm + QLatin1Char('.') + dd;
    case 3: return dd + QLatin1Char('/') + mm + QLatin1Char('/') + yy;
    case 103: return dd + QLatin1Char('/') + mm + QLatin1Char('/') + yyyy;
    case 4: return dd + QLatin1Char('.') + mm + QLatin1Char('.') + yy;
    case 104: return dd + QLatin1Char('.') + mm + QLatin1Char('.') + yyyy;
    case 5: return dd + QLatin1Char('-') + mm + QLatin1Char('-') + yy;
    case 105: return dd + QLatin1Char('-') + mm + QLatin1Char('-') + yyyy;
    case 6: return dd + QLatin1Char(' ') + mon + QLatin1Char(' ') + yy;
    case 106: return dd + QLatin1Char(' ') + mon + QLatin1Char(' ') + yyyy;
    case 7: return mon + QLatin1Char(' ') + dd + QLatin1String(", ") + yy;
    case 107: return mon + QLatin1Char(' ') + dd + QLatin1String(", ") + yyyy;
    case 8: case 108: case 24: return hms;
    case 9: case 109: return monDd + yyyy + QLatin1Char(' ') + ampm(true);
    case 10: return mm + QLatin1Char('-') + dd + QLatin1Char('-') + yy;
    case 110: return mm + QLatin1Char('-') + dd + QLatin1Char('-') + yyyy;
    case 11: return yy + QLatin1Char('/') + mm + QLatin1Char('/') + dd;
    case 111: return yyyy + QLatin1Char('/') + mm + QLatin1Char('/') + dd;
    case 12: return yy + mm + dd;
    case 112: return yyyy + mm + dd;
    case 13: case 113:
        return dd + QLatin1Char(' ') + mon + QLatin1Char(' ') + yyyy + QLatin1Char(' ') + hms + QLatin1Char(':') + msec;
    case 14: case 114: return hms + QLatin1Char(':') + msec;
    case 20: case 120: return yyyy + QLatin1Char('-') + mm + QLatin1Char('-') + dd + QLatin1Char(' ') + hms;
    case 21: case 121: case 25:
        return yyyy + QLatin1Char('-') + mm + QLatin1Char('-') + dd + QLatin1Char(' ') + hms + QLatin1Char('.') + msec;
    case 23: return yyyy + QLatin1Char('-') + mm + QLatin1Char('-') + dd;
    case 126: case 127: {
        QString s = yyyy + QLatin1Char('-') + mm + QLatin1Char('-') + dd + QLatin1Char('T') + hms;
        // The fraction appears only when it is not zero, so the length of the text varies:
        // "2024-03-05T13:05:09" or "2024-03-05T13:05:09.007".
        if (t.msec() != 0)
            s += QLatin1Char('.') + msec;
        return s;
    }
    default: // 0, 100 and no style
        // Unlisted styles, -1 among them, also end here. 5 March 2024 at 13:05 gives "Mar  5 2024
        // 1:05PM", with double blanks from padding the day and the hour.
        return monDd + yyyy + QLatin1Char(' ') + ampm(false);
    }
}

} // namespace ado::tsql::dates
