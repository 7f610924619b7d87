// The suite's Currency type: a 64-bit integer count of ten-thousandths.
// Conversions from floating point and text round to 4 decimals half to even
// (banker's rounding), as the runtime the suite ran on did; products and
// quotients round the same way. Overflow raises VbError 6.
#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

namespace vb {

class Locale;

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    // Whole units (Currency(3) is 3.0000).
    constexpr Currency(int units) : raw_(std::int64_t(units) * Scale) {}
    constexpr Currency(long long units) : raw_(units * Scale) {}

    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    // Banker's rounding to 4 decimals; VbError 6 when out of range or not finite.
    static Currency fromDouble(double value);
    // Locale-aware text as CCur reads it ("1.234,5" in es-AR); VbError 13 on bad text.
    static Currency fromText(const QString& text);
    static Currency fromText(const QString& text, const Locale& locale);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / double(Scale); }
    // Like CStr: locale decimal separator, no grouping, no trailing zeros ("1234,5").
    QString toString() const;
    QString toString(const Locale& locale) const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    Currency& operator*=(Currency other);   // rounded half to even
    Currency& operator/=(Currency other);   // rounded half to even; VbError 11 on division by zero
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t raw_ = 0;
};

} // namespace vb

Q_DECLARE_METATYPE(vb::Currency)
