// The storage form of dates on the embedded engine ("yyyy-MM-dd HH:mm:ss"),
// read fast: what Values.cpp's date readers and the column store's date
// columns share. For the data-access layer's own use.
#pragma once

#include <QtGlobal>
#include <bit>
#include <cstring>

namespace ado::storagedate {

inline bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The value of a decimal digit; more than 9 for any other character.
template <class Ch>
inline unsigned digitValue(Ch c)
{
    return unsigned(c) - unsigned('0');
}

// Gregorian calendar to Julian day, for a valid date of years 1 to 9999 (all
// terms positive, so the divisions are cheap).
Q_ALWAYS_INLINE qint64 julianDay(int y, int mo, int d)
{
    const unsigned a = mo <= 2 ? 1 : 0;
    const unsigned yy = unsigned(y) + 4800 - a;
    const unsigned mm = unsigned(mo) + 12 * a - 3;
    return qint64(unsigned(d) + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400) - 32045;
}

Q_ALWAYS_INLINE bool validDate(int y, int mo, int d)
{
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || mo < 1 || mo > 12 || d < 1)
        return false;
    return Q_LIKELY(d <= monthDays[mo - 1]) || (mo == 2 && d == 29 && leapYear(y));
}

// "yyyy-MM-dd HH:mm:ss", the form dates are stored in, with the digits
// checked together: v | v + 6 has a bit above the lowest four only when v,
// a character minus '0', is not a digit.
template <class Ch>
Q_ALWAYS_INLINE bool parseUsualForm(const Ch* s, qint64* day, int* ms)
{
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    unsigned bad = 0;
    auto two = [&](int i) {
        const unsigned a = digitValue(s[i]), b = digitValue(s[i + 1]);
        bad |= a | (a + 6) | b | (b + 6);
        return int(a * 10 + b);
    };
    const int y = two(0) * 100 + two(2), mo = two(5), d = two(8), h = two(11), mi = two(14), sec = two(17);
    if (bad & ~0xFu)
        return false;
    if (h > 23 || mi > 59 || sec > 59 || !validDate(y, mo, d))
        return false;
    *day = julianDay(y, mo, d);
    *ms = ((h * 60 + mi) * 60 + sec) * 1000;
    return true;
}

// The same for UTF-8 text, a word at a time where words are little-endian:
// each digit byte must read 0x3N with N + 6 below 0x10; multiplying the low
// nibbles by ten and adding the next byte gives each two-digit number in one
// byte.
Q_ALWAYS_INLINE bool parseUsualForm(const unsigned char* s, qint64* day, int* ms)
{
    if constexpr (std::endian::native != std::endian::little) {
        return parseUsualForm<unsigned char>(s, day, ms);
    } else {
        quint64 a, b;
        quint32 c;
        std::memcpy(&a, s, 8);        // yyyy-MM-
        std::memcpy(&b, s + 8, 8);    // dd HH:mm
        std::memcpy(&c, s + 15, 4);   // m:ss (the m was read with b)
        constexpr quint64 aDigits = 0x00FFFF00FFFFFFFFull, aMarks = 0x2D00002D00000000ull;
        constexpr quint64 bDigits = 0xFFFF00FFFF00FFFFull, bMarks = 0x00003A0000200000ull;
        constexpr quint32 cDigits = 0xFFFF0000u, cMarks = 0x00003A00u;
        constexpr quint64 highs = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
        constexpr quint64 lows = 0x0F0F0F0F0F0F0F0Full, sixes = 0x0606060606060606ull;
        if (Q_UNLIKELY((a & ~aDigits) != aMarks || (b & ~bDigits) != bMarks || (c & 0xFF00u) != cMarks))
            return false;
        if (Q_UNLIKELY((a & aDigits & highs) != (aDigits & threes) || (b & bDigits & highs) != (bDigits & threes)
                       || (c & cDigits & quint32(highs)) != (cDigits & quint32(threes))))
            return false;
        const quint64 la = a & aDigits & lows, lb = b & bDigits & lows;
        const quint32 lc = c & cDigits & quint32(lows);
        if (Q_UNLIKELY(((la + (aDigits & sixes)) | (lb + (bDigits & sixes)) | quint64(lc + (cDigits & quint32(sixes))))
                       & highs))
            return false;
        const quint64 pa = la * 10 + (la >> 8), pb = lb * 10 + (lb >> 8);
        const quint32 pc = lc * 10 + (lc >> 8);
        const int y = int(pa & 0xFF) * 100 + int((pa >> 16) & 0xFF), mo = int((pa >> 40) & 0xFF);
        const int d = int(pb & 0xFF), h = int((pb >> 24) & 0xFF), mi = int((pb >> 48) & 0xFF);
        const int sec = int((pc >> 16) & 0xFF);
        if (Q_UNLIKELY(h > 23 || mi > 59 || sec > 59 || !validDate(y, mo, d)))
            return false;
        *day = julianDay(y, mo, d);
        *ms = ((h * 60 + mi) * 60 + sec) * 1000;
        return true;
    }
}

// The time of a "yyyy-MM-dd HH:mm:ss" text whose date part was read as a
// valid date before: the milliseconds parseUsualForm gives, false where it
// would not read the text.
Q_ALWAYS_INLINE bool parseUsualTime(const unsigned char* s, int* ms)
{
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    const unsigned h1 = digitValue(s[11]), h2 = digitValue(s[12]), m1 = digitValue(s[14]), m2 = digitValue(s[15]),
                   s1 = digitValue(s[17]), s2 = digitValue(s[18]);
    if (h1 > 9 || h2 > 9 || m1 > 9 || m2 > 9 || s1 > 9 || s2 > 9)
        return false;
    const unsigned h = h1 * 10 + h2, mi = m1 * 10 + m2, sec = s1 * 10 + s2;
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    *ms = int(((h * 60 + mi) * 60 + sec) * 1000);
    return true;
}

} // namespace ado::storagedate
