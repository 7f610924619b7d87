/*
 * Does money arithmetic on raw_, a 64-bit count of ten-thousandths. Results are worked out in 128
 * bits and range-checked before they are stored, so an operation that overflows throws and leaves
 * its left operand unchanged. Text passes through detail::Decimal in both directions, which keeps
 * binary floating point out of it.
 */
#include "platform/vb/Currency.h"

#include "platform/vb/Decimal.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"

#include <cfenv>
#include <cmath>

namespace vb {

namespace {

// a / b rounded half to even (b != 0).
std::int64_t divideHalfEven(__int128 a, __int128 b)
{
    // With b positive, the remainder takes the sign of a, so the rounding step has one sign to
    // look at.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    if (r != 0) {
        // An exact half moves only an odd quotient: 25000 / 10000 stays 2, 35000 / 10000 becomes
        // 4.
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > b || (twice == b && (q % 2) != 0))
            q += a < 0 ? -1 : 1;
    }
    if (q > INT64_MAX || q < INT64_MIN)
        throw err::overflow();
    return std::int64_t(q);
}

std::int64_t checked(__int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        throw err::overflow();
    return std::int64_t(v);
}

} // namespace

Currency Currency::fromDouble(double value)
{
    const double scaled = value * double(Scale);
    // Outside [-2^63, 2^63) or not a number.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw err::overflow();
    // nearbyint rounds half to even in the default rounding mode.
    const double r = std::nearbyint(scaled);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw err::overflow();
    return fromRaw(std::int64_t(r));
}

Currency Currency::fromText(const QString& text)
{
    return fromText(text, Locale::current());
}

Currency Currency::fromText(const QString& text, const Locale& locale)
{
    detail::Decimal d;
    if (!detail::parseNumberText(text, locale.decimal, locale.grouping, d))
        throw detail::spellsNonFinite(text) ? err::overflow() : err::typeMismatch();
    std::int64_t raw = 0;
    if (!d.toRaw(4, raw))
        throw err::overflow();
    return fromRaw(raw);
}

QString Currency::toString() const
{
    return toString(Locale::current());
}

QString Currency::toString(const Locale& locale) const
{
    detail::Decimal d = detail::Decimal::fromRaw(raw_, 4);
    d.normalize();
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (!d.fraction.isEmpty())
        s += locale.decimal + d.fraction;
    return s;
}

Currency Currency::operator-() const
{
    // Negating INT64_MIN does not fit 64 bits; the wider type lets checked() report it.
    return fromRaw(checked(-__int128(raw_)));
}

Currency& Currency::operator+=(Currency other)
{
    raw_ = checked(__int128(raw_) + other.raw_);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    raw_ = checked(__int128(raw_) - other.raw_);
    return *this;
}

Currency& Currency::operator*=(Currency other)
{
    // The raw product carries the scale twice: 1.5 * 2 is 15000 * 20000 / 10000 = 30000.
    raw_ = divideHalfEven(__int128(raw_) * other.raw_, Scale);
    return *this;
}

Currency& Currency::operator/=(Currency other)
{
    if (other.raw_ == 0)
        throw err::divisionByZero();
    // Scaling up first keeps four decimals: 1 / 3 is 10000 * 10000 / 30000 = 3333.
    raw_ = divideHalfEven(__int128(raw_) * Scale, other.raw_);
    return *this;
}

} // namespace vb
