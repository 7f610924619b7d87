/*
 * Works on the integer count of ten-thousandths throughout: it rounds first, then peels digits off
 * backwards and writes them out from the top, so no step can bring in binary fraction error.
 */
#include "platform/vb/FormatFixed.h"

namespace vb {

QString FormatFixed(Currency value, int decimals, bool grouping, const Locale& locale)
{
    if (decimals < 0)
        decimals = 0;
    const std::int64_t raw = value.raw();
    const bool negative = raw < 0;
    // The magnitude in ten-thousandths, as unsigned so that the smallest value fits.
    std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    int places = 4;
    if (decimals < 4) {
        std::uint64_t p = 1;
        for (int i = decimals; i < 4; ++i)
            p *= 10;
        const std::uint64_t rest = mag % p;
        mag /= p;
        const std::uint64_t half = p / 2;
        // A tie moves to the even neighbour: 1.2350 at two decimals leaves mag 123, rest 50 and
        // becomes 1.24, while 1.2250 stays 1.22.
        if (rest > half || (rest == half && (mag & 1)))
            ++mag;
        places = decimals;
    }
    char digits[32];
    int n = 0;
    do {
        digits[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag > 0);
    // Pads until one whole digit exists: 0.05 yields just "5", which grows to "500", read
    // backwards as 0.05.
    while (n <= places)
        digits[n++] = '0';
    // Tested after rounding, so -0.0040 at two decimals gives 0.00 without a sign.
    const bool zero = [&] {
        for (int i = 0; i < n; ++i)
            if (digits[i] != '0')
                return false;
        return true;
    }();
    QString out;
    out.reserve(n + n / 3 + decimals + 2);
    if (negative && !zero)
        out += QLatin1Char('-');
    for (int i = n - 1; i >= places; --i) {
        out += QLatin1Char(digits[i]);
        const int left = i - places;   // whole digits still to write
        if (grouping && left > 0 && left % 3 == 0)
            out += locale.grouping;
    }
    if (decimals > 0) {
        out += locale.decimal;
        for (int i = places - 1; i >= 0; --i)
            out += QLatin1Char(digits[i]);
        // Decimals past the fourth can only be zeros.
        for (int i = places; i < decimals; ++i)
            out += QLatin1Char('0');
    }
    return out;
}

} // namespace vb
