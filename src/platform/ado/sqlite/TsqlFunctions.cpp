// The collation and the SQL functions the rewritten statements call.
#include <QDateTime>
#include <QString>
#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sqlite3.h>
#include <utility>

#include "platform/ado/sqlite/Collation.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace ado::tsql {

namespace {

// ---------------------------------------------------------------- helpers

QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Text form of a number the way the server writes it into a varchar.
QString numberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    const double d = sqlite3_value_double(v);
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString asText(sqlite3_value* v)
{
    return isNumeric(v) ? numberText(v) : textArg(v);
}

// A date argument: storage text (or any form CONVERT reads), or a number of
// days since 1900-01-01 as the server counts them.
QDateTime dateArg(sqlite3_value* v)
{
    if (isNumeric(v)) {
        const double days = sqlite3_value_double(v);
        const QDateTime base(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        return base.addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    return dates::parseAnyNaive(textArg(v));
}

void resultDate(sqlite3_context* ctx, const QDateTime& d)
{
    if (!d.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, dates::storage(d));
}

// A failure of a function, told as the server tells it (number, state, words).
void conversionError(sqlite3_context* ctx, long native, const char* state, const QString& text)
{
    failFunction(ctx, vb::ErrInfo{vb::hresult(0x80040E14), text, QString(), QString::fromLatin1(state), native});
}

// ------------------------------------------------------------- collation

inline unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The UTF-16 units of a UTF-8 text, one at a time, as QString::fromUtf8 makes
// them, without making the text (the collation may not allocate: SQLite
// cannot take an error from it, and nothing may be thrown through it): a
// byte order mark at the start is left out, and a byte that starts no
// character of the text (a stray continuation, a sequence cut short, too
// long for its value, a surrogate's or past U+10FFFF) is one U+FFFD.
class Utf16DeUtf8 {
public:
    Utf16DeUtf8(const unsigned char* p, int n) : p_(p), fin_(p + n)
    {
        if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            p_ += 3;
    }

    bool terminado() const { return baja_ == 0 && p_ == fin_; }

    char16_t siguiente()
    {
        if (baja_) {
            const char16_t u = baja_;
            baja_ = 0;
            return u;
        }
        const unsigned char b = *p_++;
        if (b < 0x80)
            return b;
        const char32_t c = secuencia(b);
        if (c < 0x10000)
            return char16_t(c);
        baja_ = QChar::lowSurrogate(c);
        return QChar::highSurrogate(c);
    }

private:
    // The character that the sequence led by `b` makes, its bytes then
    // passed; U+FFFD (and only `b` passed) when it makes none.
    char32_t secuencia(unsigned char b)
    {
        constexpr char32_t kNinguno = 0xFFFD;
        int siguen;
        char32_t minimo;
        char32_t c;
        if (b <= 0xC1 || b >= 0xF5)
            return kNinguno;
        if (b < 0xE0) {
            siguen = 1;
            minimo = 0x80;
            c = b & 0x1F;
        } else if (b < 0xF0) {
            siguen = 2;
            minimo = 0x800;
            c = b & 0x0F;
        } else {
            siguen = 3;
            minimo = 0x10000;
            c = b & 0x07;
        }
        if (fin_ - p_ < siguen)
            return kNinguno;
        for (int i = 0; i < siguen; ++i) {
            if ((p_[i] & 0xC0) != 0x80)
                return kNinguno;
            c = (c << 6) | (p_[i] & 0x3F);
        }
        if (c < minimo || QChar::isSurrogate(c) || c > QChar::LastValidCodePoint)
            return kNinguno;
        p_ += siguen;
        return c;
    }

    const unsigned char* p_;
    const unsigned char* fin_;
    char16_t baja_ = 0;   // the second half of a pair whose first was given
};

// <0, 0 or >0 as QString::compare without regard to case orders the two
// UTF-8 texts, with Qt's own comparison unit by unit: a unit whose case
// depends on the one before it (the second half of a pair) is compared with
// it.
int compareUnicode(const unsigned char* a, int la, const unsigned char* b, int lb) noexcept
{
    Utf16DeUtf8 x(a, la);
    Utf16DeUtf8 y(b, lb);
    char16_t antes = 0;   // the unit before, the same in both where it is a pair's first half
    for (;;) {
        if (x.terminado() || y.terminado())
            return x.terminado() && y.terminado() ? 0 : x.terminado() ? -1 : 1;
        const char16_t u = x.siguiente();
        const char16_t v = y.siguiente();
        if (u != v) {
            const bool par = QChar::isHighSurrogate(antes) && (QChar::isLowSurrogate(u) || QChar::isLowSurrogate(v));
            const char16_t pu[2] = {antes, u};
            const char16_t pv[2] = {antes, v};
            const int c = par ? QStringView(pu, 2).compare(QStringView(pv, 2), Qt::CaseInsensitive)
                              : QStringView(&u, 1).compare(QStringView(&v, 1), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0 ? -1 : 1;
        }
        antes = u;
    }
}

} // namespace

int compareCollated(const unsigned char* a, int la, const unsigned char* b, int lb) noexcept
{
    // The same bytes: equal. Most comparisons of a sort or a grouping meet a
    // value written as the one before it (a warehouse's code, an article's).
    if (la == lb && std::memcmp(a, b, size_t(la)) == 0)
        return 0;
    while (la > 0 && a[la - 1] == ' ')
        --la;
    while (lb > 0 && b[lb - 1] == ' ')
        --lb;
    int i = 0;
    const int n = la < lb ? la : lb;
    // Plain ASCII, eight bytes at a time, up to the first byte that differs
    // (codes share long runs of leading blanks) or is not ASCII.
    constexpr quint64 kAltos = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y || ((x | y) & kAltos))
            break;
    }
    for (; i < n; ++i) {
        const unsigned char x = a[i];
        const unsigned char y = b[i];
        if ((x | y) & 0x80)
            break;   // leave the rest to the Unicode comparison
        if (x != y) {
            const unsigned char lx = lowerAscii(x);
            const unsigned char ly = lowerAscii(y);
            if (lx != ly)
                return lx < ly ? -1 : 1;
        }
    }
    if (i == n) // one is a prefix of the other
        return la == lb ? 0 : (la < lb ? -1 : 1);
    return compareUnicode(a + i, la - i, b + i, lb - i);
}

int compareCollated(QStringView a, QStringView b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return compareCollated(reinterpret_cast<const unsigned char*>(x.constData()), int(x.size()),
                           reinterpret_cast<const unsigned char*>(y.constData()), int(y.size()));
}

namespace {

int keloci(void*, int la, const void* pa, int lb, const void* pb) noexcept
{
    return compareCollated(static_cast<const unsigned char*>(pa), la, static_cast<const unsigned char*>(pb), lb);
}

// ------------------------------------------------------------------ LIKE

// Case-insensitive LIKE with the server's wildcards: % _ [set] [^set] [a-z].
template <typename Ch, typename Fold>
bool likeMatch(const Ch* p, qsizetype pn, const Ch* s, qsizetype sn, int esc, Fold fold)
{
    qsizetype pi = 0, si = 0;
    qsizetype starP = -1, starS = 0;
    while (si < sn) {
        bool advanced = false;
        if (pi < pn) {
            const auto pc = p[pi];
            if (esc >= 0 && int(pc) == esc && pi + 1 < pn) {
                if (fold(p[pi + 1]) == fold(s[si])) {
                    pi += 2;
                    ++si;
                    advanced = true;
                }
            } else if (pc == Ch('%')) {
                starP = ++pi;
                starS = si;
                continue;
            } else if (pc == Ch('_')) {
                ++pi;
                ++si;
                advanced = true;
            } else if (pc == Ch('[')) {
                qsizetype k = pi + 1;
                bool negate = false;
                if (k < pn && p[k] == Ch('^')) {
                    negate = true;
                    ++k;
                }
                qsizetype close = k;
                // A ']' right after the opening bracket belongs to the set.
                if (close < pn && p[close] == Ch(']'))
                    ++close;
                while (close < pn && p[close] != Ch(']'))
                    ++close;
                if (close >= pn) {
                    // No closing bracket: a literal '['.
                    if (fold(s[si]) == fold(pc)) {
                        ++pi;
                        ++si;
                        advanced = true;
                    }
                } else {
                    const auto c = fold(s[si]);
                    bool in = false;
                    for (qsizetype j = k; j < close; ++j) {
                        if (j + 2 < close && p[j + 1] == Ch('-')) {
                            const auto lo = fold(p[j]);
                            const auto hi = fold(p[j + 2]);
                            if (c >= lo && c <= hi)
                                in = true;
                            j += 2;
                        } else if (fold(p[j]) == c) {
                            in = true;
                        }
                    }
                    if (in != negate) {
                        pi = close + 1;
                        ++si;
                        advanced = true;
                    }
                }
            } else if (fold(pc) == fold(s[si])) {
                ++pi;
                ++si;
                advanced = true;
            }
        }
        if (advanced)
            continue;
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < pn && p[pi] == Ch('%'))
        ++pi;
    return pi == pn;
}

// Whether a pattern is "%text%" with plain ASCII text in between (no
// wildcard, bracket or escape character): a search for the text anywhere.
bool containsPattern(const unsigned char* p, int pn, int esc)
{
    if (pn < 2 || p[0] != '%' || p[pn - 1] != '%')
        return false;
    for (int i = 1; i < pn - 1; ++i) {
        const unsigned char c = p[i];
        if (c >= 0x80 || c == '%' || c == '_' || c == '[' || int(c) == esc)
            return false;
    }
    return true;
}

// 1 when the ASCII text `s` holds `t` (letter case ignored), 0 when it does
// not, -1 when `s` is not plain ASCII (the general match decides then).
int containsFolded(const unsigned char* s, int sn, const unsigned char* t, int tn)
{
    // A text without letters is the same in any case, and no other
    // character folds to one of its characters (UTF-8 keeps every byte of a
    // wider character above 0x7F): its bytes are searched as they are.
    bool letras = false;
    for (int k = 0; k < tn && !letras; ++k)
        letras = lowerAscii(t[k]) != t[k] || (t[k] >= 'a' && t[k] <= 'z');
    if (!letras) {
        if (tn == 0)
            return 1;
        if (tn == 1)
            return std::memchr(s, t[0], size_t(sn)) ? 1 : 0;
        return memmem(s, size_t(sn), t, size_t(tn)) ? 1 : 0;
    }
    for (int i = 0; i < sn; ++i)
        if (s[i] >= 0x80)
            return -1;
    if (tn == 0)
        return 1;
    const unsigned char first = lowerAscii(t[0]);
    for (int i = 0; i + tn <= sn; ++i) {
        if (lowerAscii(s[i]) != first)
            continue;
        int k = 1;
        while (k < tn && lowerAscii(s[i + k]) == lowerAscii(t[k]))
            ++k;
        if (k == tn)
            return 1;
    }
    return 0;
}

void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int esc = -1;
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            conversionError(ctx, 506, "22019",
                            QStringLiteral("El carácter de escape '%1' de LIKE no es válido: debe ser un solo carácter.")
                                .arg(e));
            return;
        }
        esc = e[0].unicode();
    }
    const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const int pn = sqlite3_value_bytes(argv[0]);
    const auto* s = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[1]));
    const int sn = sqlite3_value_bytes(argv[1]);
    if (containsPattern(p, pn, esc)) {
        const int contiene = containsFolded(s, sn, p + 1, pn - 2);
        if (contiene >= 0) {
            sqlite3_result_int(ctx, contiene);
            return;
        }
    }
    bool ascii = true;
    for (int i = 0; i < pn && ascii; ++i)
        ascii = p[i] < 0x80;
    for (int i = 0; i < sn && ascii; ++i)
        ascii = s[i] < 0x80;
    bool ok;
    if (ascii) {
        ok = likeMatch<unsigned char>(p, pn, s, sn, esc, [](unsigned char c) { return lowerAscii(c); });
    } else {
        const QString ps = QString::fromUtf8(reinterpret_cast<const char*>(p), pn);
        const QString ss = QString::fromUtf8(reinterpret_cast<const char*>(s), sn);
        ok = likeMatch<char16_t>(reinterpret_cast<const char16_t*>(ps.utf16()), ps.size(),
                                 reinterpret_cast<const char16_t*>(ss.utf16()), ss.size(), esc,
                                 [](char16_t c) { return char16_t(QChar(c).toCaseFolded().unicode()); });
    }
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

// --------------------------------------------------------- text functions

void upperFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, asText(argv[0]).toUpper());
}

void lowerFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, asText(argv[0]).toLower());
}

// LEN: characters without the trailing blanks.
void lenFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        sqlite3_result_int64(ctx, numberText(argv[0]).size());
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    int n = sqlite3_value_bytes(argv[0]);
    while (n > 0 && p[n - 1] == ' ')
        --n;
    qint64 chars = 0;
    for (int i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            ++chars;
    sqlite3_result_int64(ctx, chars);
}

void rightFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (anyNull(2, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        conversionError(ctx, 536, "42000",
                        QStringLiteral("Se pasó un parámetro de longitud no válido a la función RIGHT."));
        return;
    }
    const QString s = asText(argv[0]);
    resultText(ctx, n >= s.size() ? s : s.right(n));
}

void substringFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = asText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 len = argc > 2 ? sqlite3_value_int64(argv[2]) : qint64(s.size()) + 1;
    if (len < 0) {
        conversionError(ctx, 537, "42000",
                        QStringLiteral("Se pasó un parámetro de longitud no válido a la función SUBSTRING."));
        return;
    }
    // Positions start .. start+len-1, 1-based, clipped to the text.
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + len - 1, s.size());
    resultText(ctx, to < from ? QString() : s.mid(from - 1, to - from + 1));
}

// CHARINDEX(what, where[, start]): 1-based position, 0 when absent; letter
// case does not matter, as in the server's default collation.
void charindexFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString what = asText(argv[0]);
    const QString where = asText(argv[1]);
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    if (what.isEmpty() || start > where.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int64(ctx, where.indexOf(what, start - 1, Qt::CaseInsensitive) + 1);
}

void replicateFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (anyNull(2, argv) || sqlite3_value_int64(argv[1]) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QString s = asText(argv[0]);
    if (qint64(s.size()) * n > 100000000) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    resultText(ctx, s.repeated(n));
}

void spaceFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || sqlite3_value_int64(argv[0]) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(std::min<qint64>(sqlite3_value_int64(argv[0]), 8000), QLatin1Char(' ')));
}

double roundAway(double v, int digits)
{
    const double f = std::pow(10.0, digits);
    const double scaled = v * f;
    // Nudge by a relative epsilon so 2.675 with 2 digits gives 2.68 as the server does.
    const double r = std::round(scaled + (scaled >= 0 ? 1 : -1) * std::fabs(scaled) * 1e-15);
    return r / f;
}

// STR(x[, length[, decimals]]): right-aligned, rounded; asterisks when it
// does not fit.
void strFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    const int len = argc > 1 ? int(sqlite3_value_int64(argv[1])) : 10;
    int dec = argc > 2 ? int(sqlite3_value_int64(argv[2])) : 0;
    if (len <= 0 || len > 8000 || dec < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    dec = std::min(dec, 16);
    QString s = QString::number(roundAway(v, dec), 'f', dec);
    if (s.size() > len) {
        // Fewer decimals first, then asterisks.
        const qsizetype point = s.indexOf(QLatin1Char('.'));
        if (point >= 0 && point <= len) {
            const int keep = len - int(point) - 1;
            s = QString::number(roundAway(v, std::max(keep, 0)), 'f', std::max(keep, 0));
        }
        if (s.size() > len)
            s = QString(len, QLatin1Char('*'));
    }
    resultText(ctx, s.rightJustified(len, QLatin1Char(' ')));
}

// ROUND(x, n[, truncate]): half away from zero, negative n to tens,
// hundreds ...; a third argument other than 0 truncates.
void roundFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int n = argc > 1 ? int(sqlite3_value_int64(argv[1])) : 0;
    const bool truncate = argc > 2 && sqlite3_value_int64(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        qint64 v = sqlite3_value_int64(argv[0]);
        if (n < 0 && n > -19) {
            qint64 f = 1;
            for (int i = 0; i < -n; ++i)
                f *= 10;
            const qint64 rem = v % f;
            v -= rem;
            if (!truncate && std::llabs(rem) * 2 >= f)
                v += rem > 0 ? f : -f;
        }
        sqlite3_result_int64(ctx, v);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    if (truncate) {
        const double f = std::pow(10.0, n);
        sqlite3_result_double(ctx, std::trunc(v * f) / f);
    } else {
        sqlite3_result_double(ctx, roundAway(v, n));
    }
}

// a + b where the operands' types are only known when the row is read: text
// on either side concatenates, a date plus a number adds days, numbers add.
void plusFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (anyNull(2, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            qint64 r;
            if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r)) {
                sqlite3_result_int64(ctx, r);
                return;
            }
        }
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
        return;
    }
    if (na != nb) {
        sqlite3_value* text = na ? argv[1] : argv[0];
        sqlite3_value* num = na ? argv[0] : argv[1];
        const QDateTime d = dates::parseStorageNaive(textArg(text));
        if (d.isValid()) {
            resultDate(ctx, d.addMSecs(qint64(std::llround(sqlite3_value_double(num) * 86400000.0))));
            return;
        }
    }
    resultText(ctx, asText(argv[0]) + asText(argv[1]));
}

// ------------------------------------------------------------------ dates

enum class Part { Invalid, Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond };

Part partOf(sqlite3_value* v)
{
    const QString p = textArg(v).trimmed().toLower();
    struct Entry { const char* name; Part part; };
    static const Entry table[] = {
        {"year", Part::Year},         {"yy", Part::Year},         {"yyyy", Part::Year},
        {"quarter", Part::Quarter},   {"qq", Part::Quarter},      {"q", Part::Quarter},
        {"month", Part::Month},       {"mm", Part::Month},        {"m", Part::Month},
        {"dayofyear", Part::DayOfYear}, {"dy", Part::DayOfYear},  {"y", Part::DayOfYear},
        {"day", Part::Day},           {"dd", Part::Day},          {"d", Part::Day},
        {"week", Part::Week},         {"wk", Part::Week},         {"ww", Part::Week},
        {"weekday", Part::Weekday},   {"dw", Part::Weekday},      {"w", Part::Weekday},
        {"hour", Part::Hour},         {"hh", Part::Hour},
        {"minute", Part::Minute},     {"mi", Part::Minute},       {"n", Part::Minute},
        {"second", Part::Second},     {"ss", Part::Second},       {"s", Part::Second},
        {"millisecond", Part::Millisecond}, {"ms", Part::Millisecond},
    };
    for (const Entry& e : table)
        if (p == QLatin1String(e.name))
            return e.part;
    return Part::Invalid;
}

void badPart(sqlite3_context* ctx, sqlite3_value* v)
{
    conversionError(ctx, 155, "42000", QStringLiteral("'%1' no es una opción de DATEPART reconocida.").arg(textArg(v)));
}

// A text the date functions cannot read as a date: told in the user's words,
// naming the text; the engine gives it the server's state and native code of
// a failed date conversion (22007, 241).
void badDate(sqlite3_context* ctx, sqlite3_value* v)
{
    conversionError(ctx, 241, "22007", dates::unreadableDate(textArg(v)));
}

// The part named by the first argument; false once the result is given: an
// error for an unknown part, Null when one of the arguments 1..last is Null.
bool partAndArgs(sqlite3_context* ctx, sqlite3_value** argv, int last, Part& part)
{
    part = partOf(argv[0]);
    if (part == Part::Invalid) {
        badPart(ctx, argv[0]);
        return false;
    }
    for (int k = 1; k <= last; ++k) {
        if (isNull(argv[k])) {
            sqlite3_result_null(ctx);
            return false;
        }
    }
    return true;
}

void dateaddFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Part part = Part::Invalid;
    if (!partAndArgs(ctx, argv, 2, part))
        return;
    const QDateTime d = dateArg(argv[2]);
    if (!d.isValid()) {
        badDate(ctx, argv[2]);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    QDateTime r;
    switch (part) {
    case Part::Year: r = d.addYears(int(n)); break;
    case Part::Quarter: r = d.addMonths(int(n * 3)); break;
    case Part::Month: r = d.addMonths(int(n)); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = d.addDays(n); break;
    case Part::Week: r = d.addDays(n * 7); break;
    case Part::Hour: r = d.addSecs(n * 3600); break;
    case Part::Minute: r = d.addSecs(n * 60); break;
    case Part::Second: r = d.addSecs(n); break;
    case Part::Millisecond: r = d.addMSecs(n); break;
    case Part::Invalid: break;
    }
    resultDate(ctx, r);
}

// Days since 1900-01-01 (a Monday).
qint64 dayNumber(const QDate& d) { return QDate(1900, 1, 1).daysTo(d); }

qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// DATEDIFF counts the boundaries of the part crossed between the two dates.
void datediffFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Part part = Part::Invalid;
    if (!partAndArgs(ctx, argv, 2, part))
        return;
    const QDateTime a = dateArg(argv[1]);
    const QDateTime b = dateArg(argv[2]);
    if (!a.isValid() || !b.isValid()) {
        badDate(ctx, a.isValid() ? argv[2] : argv[1]);
        return;
    }
    const qint64 da = dayNumber(a.date());
    const qint64 db = dayNumber(b.date());
    const qint64 sa = da * 86400 + a.time().msecsSinceStartOfDay() / 1000;
    const qint64 sb = db * 86400 + b.time().msecsSinceStartOfDay() / 1000;
    qint64 r = 0;
    switch (part) {
    case Part::Year: r = b.date().year() - a.date().year(); break;
    case Part::Quarter:
        r = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 - (a.date().month() - 1) / 3;
        break;
    case Part::Month: r = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month(); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = db - da; break;
    case Part::Week: // weeks start on Sunday; 1899-12-31 was a Sunday
        r = floorDiv(db + 1, 7) - floorDiv(da + 1, 7);
        break;
    case Part::Hour: r = floorDiv(sb, 3600) - floorDiv(sa, 3600); break;
    case Part::Minute: r = floorDiv(sb, 60) - floorDiv(sa, 60); break;
    case Part::Second: r = sb - sa; break;
    case Part::Millisecond:
        r = (db - da) * 86400000 + b.time().msecsSinceStartOfDay() - a.time().msecsSinceStartOfDay();
        break;
    case Part::Invalid: break;
    }
    sqlite3_result_int64(ctx, r);
}

int datePart(Part part, const QDateTime& d)
{
    const QDate day = d.date();
    switch (part) {
    case Part::Year: return day.year();
    case Part::Quarter: return (day.month() - 1) / 3 + 1;
    case Part::Month: return day.month();
    case Part::DayOfYear: return day.dayOfYear();
    case Part::Day: return day.day();
    case Part::Week: {
        // Week 1 holds January 1st; weeks start on Sunday.
        const int jan1 = QDate(day.year(), 1, 1).dayOfWeek() % 7;   // Sunday = 0
        return (day.dayOfYear() - 1 + jan1) / 7 + 1;
    }
    case Part::Weekday: return day.dayOfWeek() % 7 + 1;             // Sunday = 1
    case Part::Hour: return d.time().hour();
    case Part::Minute: return d.time().minute();
    case Part::Second: return d.time().second();
    case Part::Millisecond: return d.time().msec();
    case Part::Invalid: break;
    }
    return 0;
}

void datepartFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Part part = Part::Invalid;
    if (!partAndArgs(ctx, argv, 1, part))
        return;
    const QDateTime d = dateArg(argv[1]);
    if (!d.isValid()) {
        badDate(ctx, argv[1]);
        return;
    }
    sqlite3_result_int(ctx, datePart(part, d));
}

void getdateFunc(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, dates::storage(QDateTime::currentDateTime()));
}

// ------------------------------------------------------------- CONVERT

struct TargetType {
    QString base;        // upper case, e.g. VARCHAR, DECIMAL
    int length = -1;     // (n) / precision; -1 none, -2 MAX
    int scale = -1;
};

TargetType parseType(const QString& text)
{
    TargetType t;
    const QString s = text.trimmed();
    const qsizetype open = s.indexOf(QLatin1Char('('));
    t.base = (open < 0 ? s : s.left(open)).trimmed().toUpper();
    t.base.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (open >= 0) {
        const QString inner = s.mid(open + 1).section(QLatin1Char(')'), 0, 0);
        const QString first = inner.section(QLatin1Char(','), 0, 0).trimmed();
        if (first.compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0)
            t.length = -2;
        else
            t.length = first.toInt();
        if (inner.contains(QLatin1Char(',')))
            t.scale = inner.section(QLatin1Char(','), 1, 1).trimmed().toInt();
    }
    return t;
}

bool oneOf(const QString& s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (s == QLatin1String(n))
            return true;
    return false;
}

void convertFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const TargetType type = parseType(textArg(argv[0]));
    const int style = argc > 2 && !isNull(argv[2]) ? int(sqlite3_value_int64(argv[2])) : -1;
    sqlite3_value* v = argv[1];
    const QString& b = type.base;

    if (oneOf(b, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"})) {
        QString s;
        if (isNumeric(v)) {
            s = numberText(v);
        } else {
            s = textArg(v);
            const QDateTime d = dates::parseStorageNaive(s);
            if (d.isValid() && s.size() >= 19)
                s = dates::format(d, style);
        }
        int len = type.length;
        if (len == -1 && !oneOf(b, {"TEXT", "NTEXT"}))
            len = oneOf(b, {"CHAR", "NCHAR"}) ? 1 : 30;
        if (len >= 0 && s.size() > len)
            s.truncate(len);
        if (len >= 0 && oneOf(b, {"CHAR", "NCHAR"}))
            s = s.leftJustified(len, QLatin1Char(' '));
        resultText(ctx, s);
        return;
    }
    if (oneOf(b, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT"})) {
        qint64 r = 0;
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            r = sqlite3_value_int64(v);
        } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
            r = qint64(std::trunc(sqlite3_value_double(v)));
        } else {
            const QString s = textArg(v).trimmed();
            bool ok = false;
            r = s.toLongLong(&ok);
            if (!ok && b == QLatin1String("BIT")) {
                if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { r = 1; ok = true; }
                else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { r = 0; ok = true; }
            }
            if (!ok && s.isEmpty()) { r = 0; ok = true; }
            if (!ok) {
                conversionError(ctx, 245, "22018",
                                QStringLiteral("Error de conversión al convertir el valor varchar '%1' al tipo de datos %2.")
                                    .arg(textArg(v), b.toLower()));
                return;
            }
        }
        if (b == QLatin1String("BIT"))
            r = r != 0 ? 1 : 0;
        sqlite3_result_int64(ctx, r);
        return;
    }
    if (oneOf(b, {"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY", "FLOAT", "REAL", "DOUBLE"})) {
        double d;
        if (isNumeric(v)) {
            d = sqlite3_value_double(v);
        } else {
            bool ok = false;
            const QString s = textArg(v).trimmed();
            d = s.toDouble(&ok);
            if (!ok) {
                conversionError(ctx, 8114, "22018",
                                QStringLiteral("Error al convertir el tipo de datos varchar a %1.")
                                    .arg(oneOf(b, {"FLOAT", "REAL", "DOUBLE"}) ? QStringLiteral("float")
                                                                                : QStringLiteral("numeric")));
                return;
            }
        }
        int scale = -1;
        if (oneOf(b, {"DECIMAL", "NUMERIC"}))
            scale = type.scale >= 0 ? type.scale : 0;
        else if (oneOf(b, {"MONEY", "SMALLMONEY"}))
            scale = 4;
        if (scale == 0 && sqlite3_value_type(v) == SQLITE_INTEGER) {
            sqlite3_result_int64(ctx, sqlite3_value_int64(v));
            return;
        }
        if (scale >= 0)
            d = roundAway(d, scale);
        if (scale == 0 && std::fabs(d) < 9e18)
            sqlite3_result_int64(ctx, qint64(d));
        else
            sqlite3_result_double(ctx, d);
        return;
    }
    if (oneOf(b, {"DATETIME", "SMALLDATETIME", "DATE", "DATETIME2", "TIME"})) {
        QDateTime d = isNumeric(v) ? dateArg(v) : dates::parseAnyNaive(textArg(v), style);
        if (!d.isValid()) {
            badDate(ctx, v);
            return;
        }
        if (b == QLatin1String("DATE"))
            d.setTime(QTime(0, 0));
        if (b == QLatin1String("SMALLDATETIME")) {
            const QTime t = d.time();
            d.setTime(QTime(t.hour(), t.minute()));
            if (t.second() * 1000 + t.msec() >= 29999)
                d = d.addSecs(60);
        }
        if (b == QLatin1String("TIME")) {
            resultText(ctx, d.time().toString(QStringLiteral("HH:mm:ss")));
            return;
        }
        resultDate(ctx, d);
        return;
    }
    // Any other type: the value unchanged.
    sqlite3_result_value(ctx, v);
}

// DATALENGTH(x): the bytes the value takes as the server stores it: one per
// character of a (single-byte) text, trailing blanks included; the bytes of a
// binary value; 4 for an integer that fits in 32 bits, 8 otherwise and for a
// float; Null for Null.
void datalengthFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        sqlite3_result_int(ctx, (i >= INT32_MIN && i <= INT32_MAX) ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, 8);
        return;
    case SQLITE_BLOB:
        sqlite3_result_int(ctx, sqlite3_value_bytes(v));
        return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int bytes = sqlite3_value_bytes(v);
        sqlite3_result_int64(ctx, QString::fromUtf8(text, bytes).size());
        return;
    }
    }
}

struct Function {
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// A function as SQLite calls it: memory that runs out in its body (a long
// text built, a date parsed) is SQLite's own "out of memory", the statement
// failing as when the engine's memory runs out; nothing is thrown through
// the engine.
template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void noThrow(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        F(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

} // namespace

namespace {

// The last function failure given to SQLite on this thread.
std::optional<vb::ErrInfo>& pendingFailure()
{
    thread_local std::optional<vb::ErrInfo> failure;
    return failure;
}

} // namespace

void failFunction(sqlite3_context* ctx, const vb::ErrInfo& failure)
{
    pendingFailure() = failure;
    const QByteArray b = failure.Description.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

std::optional<vb::ErrInfo> takeFunctionFailure(const QString& message)
{
    std::optional<vb::ErrInfo> failure = std::exchange(pendingFailure(), std::nullopt);
    if (!failure || failure->Description != message)
        return std::nullopt;
    return failure;
}

void registerSqliteFunctions(sqlite3* db)
{
    sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, keloci);
    static const Function functions[] = {
        {"like", 2, true, noThrow<likeFunc>},
        {"like", 3, true, noThrow<likeFunc>},
        {"upper", 1, true, noThrow<upperFunc>},
        {"lower", 1, true, noThrow<lowerFunc>},
        {"tsql_len", 1, true, noThrow<lenFunc>},
        {"tsql_right", 2, true, noThrow<rightFunc>},
        {"tsql_substring", 2, true, noThrow<substringFunc>},
        {"tsql_substring", 3, true, noThrow<substringFunc>},
        {"tsql_charindex", 2, true, noThrow<charindexFunc>},
        {"tsql_charindex", 3, true, noThrow<charindexFunc>},
        {"tsql_replicate", 2, true, noThrow<replicateFunc>},
        {"tsql_space", 1, true, noThrow<spaceFunc>},
        {"tsql_str", 1, true, noThrow<strFunc>},
        {"tsql_str", 2, true, noThrow<strFunc>},
        {"tsql_str", 3, true, noThrow<strFunc>},
        {"tsql_round", 2, true, noThrow<roundFunc>},
        {"tsql_round", 3, true, noThrow<roundFunc>},
        {"tsql_plus", 2, true, noThrow<plusFunc>},
        {"tsql_dateadd", 3, true, noThrow<dateaddFunc>},
        {"tsql_datediff", 3, true, noThrow<datediffFunc>},
        {"tsql_datepart", 2, true, noThrow<datepartFunc>},
        {"tsql_getdate", 0, false, noThrow<getdateFunc>},
        {"tsql_convert", 2, true, noThrow<convertFunc>},
        {"tsql_convert", 3, true, noThrow<convertFunc>},
        {"datalength", 1, true, noThrow<datalengthFunc>},
    };
    for (const Function& f : functions)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, f.fn, nullptr, nullptr, nullptr);
}

QString toStorageDate(const QDateTime& value)
{
    return dates::storage(value);
}

} // namespace ado::tsql
