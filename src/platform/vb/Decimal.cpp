#include "platform/vb/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vb::detail {

bool Decimal::isZero() const
{
    for (QChar c : whole)
        if (c != QLatin1Char('0'))
            return false;
    for (QChar c : fraction)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

void Decimal::normalize()
{
    // A zero ends with both strings empty, whatever it was written as; code that prints whole has
    // to supply the "0" itself.
    int i = 0;
    while (i < whole.size() && whole[i] == QLatin1Char('0'))
        ++i;
    whole.remove(0, i);
    int n = fraction.size();
    while (n > 0 && fraction[n - 1] == QLatin1Char('0'))
        --n;
    fraction.truncate(n);
}

void Decimal::shift(int places)
{
    if (places > 0) {
        // Digits leave the front of the fraction for the end of whole, with zeros for those it
        // lacks: 12.345 by 2 gives 1234.5, and 1.5 by 3 gives 1500.
        QString moved = fraction.left(places);
        moved += QString(places - moved.size(), QLatin1Char('0'));
        whole += moved;
        fraction.remove(0, qMin(places, int(fraction.size())));
    } else if (places < 0) {
        const int n = -places;
        QString w = whole;
        // Padding on the left gives the cut below n digits to take: 5 by -3 becomes "005", so
        // whole is empty and fraction is "005".
        if (w.size() < n)
            w = QString(n - w.size(), QLatin1Char('0')) + w;
        fraction = w.right(n) + fraction;
        whole = w.left(w.size() - n);
    }
    normalize();
}

void Decimal::round(int places, bool halfEven)
{
    if (places < 0)
        places = 0;
    // A short fraction is not padded to `places`; a caller that needs a fixed width adds the
    // zeros.
    if (fraction.size() <= places)
        return;
    const QChar next = fraction[places];
    bool up = next > QLatin1Char('5');
    // A 5 is a true half only when zeros alone follow it. With halfEven, 0.25 to one place gives
    // 0.2, while 0.251 gives 0.3.
    if (next == QLatin1Char('5')) {
        bool beyond = false;
        for (int i = places + 1; i < fraction.size(); ++i)
            if (fraction[i] != QLatin1Char('0'))
                beyond = true;
        if (!halfEven || beyond) {
            up = true;
        } else {
            // With no places kept, the digit that decides is the last one of whole, and an empty
            // whole counts as 0: 0.5 goes to 0 and 1.5 to 2.
            QChar last = places > 0 ? fraction[places - 1] : (whole.isEmpty() ? QLatin1Char('0') : whole.back());
            up = (last.digitValue() % 2) == 1;
        }
    }
    fraction.truncate(places);
    if (up) {
        // The carry runs over both parts as one string. For 9.99 to one place, "99" turns into
        // "00", a 1 goes in front, and "100" is cut again into "10" and "0".
        QString all = whole + fraction;
        int i = all.size() - 1;
        while (i >= 0 && all[i] == QLatin1Char('9')) {
            all[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
        else
            all[i] = QChar(all[i].unicode() + 1);
        whole = all.left(all.size() - places);
        fraction = all.right(places);
    }
    // Only leading zeros go here. Trailing zeros of the fraction stay, so a value that was cut
    // keeps exactly `places` digits, which normalize() would not preserve.
    int i = 0;
    while (i < whole.size() && whole[i] == QLatin1Char('0'))
        ++i;
    whole.remove(0, i);
}

Decimal Decimal::fromDouble(double value, int significant)
{
    Decimal d;
    // Infinity and NaN come back as zero, so a caller that must tell them from a real zero has to
    // test before the call.
    if (!std::isfinite(value) || value == 0.0)
        return d;
    d.negative = value < 0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, significant - 1);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    QString digits;
    // The scientific form has one digit before the point. 1234.5 arrives as
    // "1.23450000000000e+03"; without the point it is whole "1" plus a fraction, and the shift by
    // 3 puts the point where it belongs.
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += QLatin1Char(s[i]);
    const int exponent = std::atoi(s.c_str() + e + 1);
    d.whole = digits.left(1);
    d.fraction = digits.mid(1);
    d.shift(exponent);
    return d;
}

Decimal Decimal::fromRaw(std::int64_t raw, int scale)
{
    Decimal d;
    d.negative = raw < 0;
    // The magnitude is taken in unsigned arithmetic because that of INT64_MIN has no signed 64-bit
    // value.
    std::uint64_t mag = raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    d.whole = QString::number(mag);
    d.shift(-scale);
    return d;
}

QString Decimal::toCText() const
{
    QString s = negative ? QStringLiteral("-") : QString();
    s += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        s += QLatin1Char('.') + fraction;
    return s;
}

double Decimal::toDouble() const
{
    // strtod returns infinity, not an error, for a value beyond the range of a double; CDbl and
    // IsNumeric rely on that to notice it.
    const QByteArray t = toCText().toLatin1();
    return std::strtod(t.constData(), nullptr);
}

bool Decimal::toRaw(int scale, std::int64_t& out) const
{
    Decimal d = *this;
    d.shift(scale);
    d.round(0, true);
    // INT64_MAX has 19 digits, so a longer number cannot fit, and any number of 19 digits still
    // fits the unsigned conversion that follows.
    if (d.whole.size() > 19)
        return false;
    bool ok = false;
    const quint64 mag = d.whole.isEmpty() ? 0 : d.whole.toULongLong(&ok);
    if (!d.whole.isEmpty() && !ok)
        return false;
    if (d.negative) {
        // The negative side reaches one further than the positive. That last magnitude, 2^63, is
        // mapped to INT64_MIN directly because it cannot be held as a positive int64 and then
        // negated.
        if (mag > quint64(INT64_MAX) + 1)
            return false;
        out = mag == quint64(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(mag);
    } else {
        if (mag > quint64(INT64_MAX))
            return false;
        out = std::int64_t(mag);
    }
    return true;
}

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xA0);
}

// "&H1F" / "&O17": 16-bit when up to 4 hex (6 octal) digits, else 32-bit, signed.
bool parseRadix(const QString& t, Decimal& out)
{
    if (t.size() < 3 || t[0] != QLatin1Char('&'))
        return false;
    const QChar kind = t[1].toUpper();
    const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
    if (!base)
        return false;
    bool ok = false;
    const QString digits = t.mid(2);
    const qulonglong v = digits.toULongLong(&ok, base);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    long long value;
    // Hex goes by the number of digits written and octal by value: "&HFFFF" is -1 but "&H0FFFF" is
    // 65535, and "&O177777" is -1.
    if ((base == 16 && digits.size() <= 4) || (base == 8 && v <= 0xFFFF))
        value = qint16(quint16(v));
    else
        value = qint32(quint32(v));
    out = Decimal();
    out.negative = value < 0;
    out.whole = QString::number(value < 0 ? -value : value);
    out.normalize();
    return true;
}

} // namespace

bool spellsNonFinite(const QString& text)
{
    // Works on a trimmed, lower-case copy, so the comparisons below need one spelling each.
    QString t = text.trimmed().toLower();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t == QLatin1String("nan") || t == QLatin1String("inf") || t == QLatin1String("infinity"))
        return true;
    // The forms of the Windows runtime: "1.#INF", "1.#QNAN", "1.#SNAN", "1.#IND".
    if (t.size() < 4 || t.at(0) != QLatin1Char('1') || (t.at(1) != QLatin1Char('.') && t.at(1) != QLatin1Char(','))
        || t.at(2) != QLatin1Char('#'))
        return false;
    const QString tail = t.mid(3);
    return tail == QLatin1String("inf") || tail == QLatin1String("qnan") || tail == QLatin1String("snan")
        || tail == QLatin1String("ind");
}

bool parseNumberText(const QString& text, QChar decimal, QChar grouping, Decimal& out)
{
    QString t = text;
    int b = 0, e = t.size();
    while (b < e && isBlank(t[b]))
        ++b;
    while (e > b && isBlank(t[e - 1]))
        --e;
    t = t.mid(b, e - b);
    if (t.isEmpty())
        return false;
    // Tried before the decimal grammar, which has no place for "&". Text that is not a valid radix
    // number falls through and fails there for lack of digits.
    if (parseRadix(t, out))
        return true;

    bool negative = false;
    bool signSeen = false;
    bool parens = false;
    int i = 0;
    const int n = t.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(t[i]))
            ++i;
    };
    // Leading: sign, "(", "$" in any order, each at most once.
    bool dollar = false;
    // A mark that comes a second time ends this loop and then fails the test for digits, so "--5"
    // is refused. A sign may follow "(" but not come before it.
    for (;;) {
        skipBlanks();
        if (i >= n)
            return false;
        const QChar c = t[i];
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !signSeen) {
            signSeen = true;
            negative = c == QLatin1Char('-');
            ++i;
        } else if (c == QLatin1Char('(') && !parens && !signSeen) {
            parens = true;
            ++i;
        } else if (c == QLatin1Char('$') && !dollar) {
            dollar = true;
            ++i;
        } else {
            break;
        }
    }
    QString whole, fraction;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        // The decimal separator is tested first, so a locale with the same character for both
        // reads it as the decimal one. A second decimal separator stops the scan, and the trailing
        // loop then refuses the text.
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            (point ? fraction : whole) += c;
            digits = true;
        } else if (c == decimal && !point) {
            point = true;
        } else if (c == grouping && !point && grouping != decimal) {
            // grouping separators are accepted anywhere in the integer part
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    int exponent = 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E') || t[i] == QLatin1Char('d') ||
                  t[i] == QLatin1Char('D'))) {
        int j = i + 1;
        bool expNeg = false;
        if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) {
            expNeg = t[j] == QLatin1Char('-');
            ++j;
        }
        int k = j;
        long long ev = 0;
        while (k < n && t[k].isDigit() && t[k].unicode() < 128) {
            // Capping at each digit keeps a long run of exponent digits from overflowing ev.
            ev = qMin(ev * 10 + t[k].digitValue(), 100000LL);
            ++k;
        }
        // An exponent letter needs at least one digit after it: "5e" is not a number here,
        // although Val reads it as 5.
        if (k == j)
            return false;
        exponent = int(expNeg ? -ev : ev);
        i = k;
    }
    // Trailing: sign, ")", "$".
    for (;;) {
        skipBlanks();
        if (i >= n)
            break;
        const QChar c = t[i];
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !signSeen && !parens) {
            signSeen = true;
            negative = c == QLatin1Char('-');
            ++i;
        } else if (c == QLatin1Char(')') && parens) {
            // The closing parenthesis is what makes the value negative; one left open is refused
            // after the loop.
            parens = false;
            negative = true;
            ++i;
        } else if (c == QLatin1Char('$') && !dollar) {
            dollar = true;
            ++i;
        } else {
            return false;
        }
    }
    if (parens)
        return false;
    // Far beyond any double: keep it finite in size, the conversions report the overflow.
    exponent = qBound(-400, exponent, 400);
    out = Decimal();
    out.negative = negative;
    out.whole = whole;
    out.fraction = fraction;
    out.normalize();
    out.shift(exponent);
    // A zero loses its sign, so "-0" and "(0)" read as plain 0.
    if (out.isZero())
        out.negative = false;
    return true;
}

} // namespace vb::detail
