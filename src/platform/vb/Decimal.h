// Internal to this folder: an exact decimal number as digit text, used to
// format and parse numbers without binary floating-point surprises.
#pragma once

#include <QString>
#include <cstdint>

namespace vb::detail {

struct Decimal {
    bool negative = false;
    QString whole;      // integer digits, no leading zeros ("" is 0)
    QString fraction;   // fractional digits, may have trailing zeros

    bool isZero() const;
    // Drops leading zeros of whole and trailing zeros of fraction.
    void normalize();
    // Multiplies by 10^places (places may be negative).
    void shift(int places);
    // Rounds to `places` fractional digits: half away from zero, or half to even.
    void round(int places, bool halfEven);

    // 15 significant digits, as the runtime turned doubles into text.
    static Decimal fromDouble(double value, int significant = 15);
    static Decimal fromRaw(std::int64_t raw, int scale);   // raw / 10^scale
    // "C" locale text ("-123.45", "1e5") of the value.
    QString toCText() const;
    double toDouble() const;
    // Scaled integer (value * 10^scale, rounded half to even); false on overflow.
    bool toRaw(int scale, std::int64_t& out) const;
};

// Parses number text in the given separators: blanks around, grouping
// separators anywhere in the integer part, one decimal separator, leading or
// trailing sign, parentheses for negative, "$", exponent E/D, "&H"/"&O".
bool parseNumberText(const QString& text, QChar decimal, QChar grouping, Decimal& out);

// Whether the text is how a float that holds no number is written ("NaN",
// "-nan", "Inf", "Infinity", "1.#INF", "-1,#IND", "1.#QNAN"; any case, blanks
// around, an optional sign): a value some program stored as text.
bool spellsNonFinite(const QString& text);

} // namespace vb::detail
