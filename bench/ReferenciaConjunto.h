// What the set-based references of the stock card benchmarks share: opening a
// database with the SQLite C API alone (a plain version of the text collation
// the schema names) and the best settings the engine could use, statements
// prepared once, and writing numbers and dates as the program shows them, in
// plain C++.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/ado/sqlite/SqliteEngine.h"

namespace referencia {

// Comparison without regard to ASCII letter case or trailing blanks.
inline int keloci(void*, int na, const void* pa, int nb, const void* pb)
{
    const auto* a = static_cast<const unsigned char*>(pa);
    const auto* b = static_cast<const unsigned char*>(pb);
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        int x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return x - y;
    }
    return na - nb;
}

// A connection of a reference, opened once and kept for every run, with the
// best page access and memory the program's engine could use: the whole file
// read through a memory mapping (SQLite's largest, which the engine asks
// for too), temporary storage (sorts, grouping) in memory, and a page cache
// large enough for whatever the mapping does not serve; the library set up as
// the engine sets it up.
inline sqlite3* abre(const QString& archivo)
{
    ado::SqliteEngine::configureLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(archivo));
        std::exit(1);
    }
    sqlite3_create_collation(db, "KELOCI", SQLITE_UTF8, nullptr, keloci);
    sqlite3_exec(db, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    // The mapping must cover the file: a reference that read pages one call
    // at a time would not be the cheapest way.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA mmap_size", -1, &st, nullptr);
    const sqlite3_int64 mapa = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (mapa < 2147418112) {
        std::fprintf(stderr, "the SQLite library maps only %lld bytes\n", (long long)mapa);
        std::exit(1);
    }
    return db;
}

// The statements of a connection, prepared once and reset after each use, as
// the program's engine keeps them.
inline std::unordered_map<sqlite3*, std::unordered_map<std::string, sqlite3_stmt*>>& sentencias()
{
    static std::unordered_map<sqlite3*, std::unordered_map<std::string, sqlite3_stmt*>> s;
    return s;
}

// The statement of `sql` on `db`, ready to be bound and stepped; handed back
// with termina().
inline sqlite3_stmt* prepara(sqlite3* db, const char* sql)
{
    sqlite3_stmt*& st = sentencias()[db][sql];
    if (st) {
        if (sqlite3_stmt_busy(st)) {
            std::fprintf(stderr, "%s\nis still being stepped\n", sql);
            std::exit(1);
        }
        return st;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

// A statement of prepara() done with: reset and its values unbound.
inline void termina(sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// Closes a connection of abre() with its statements.
inline void cierra(sqlite3* db)
{
    auto it = sentencias().find(db);
    if (it != sentencias().end()) {
        for (auto& [sql, st] : it->second)
            sqlite3_finalize(st);
        sentencias().erase(it);
    }
    sqlite3_close(db);
}

inline std::string texto(sqlite3_stmt* st, int c)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, c))) : std::string();
}

// A text column appended as it is, or trimmed of blanks on both sides.
inline void agrega(std::string& out, sqlite3_stmt* st, int c)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    if (p)
        out.append(p, size_t(sqlite3_column_bytes(st, c)));
}
inline void agregaRecortado(std::string& out, sqlite3_stmt* st, int c)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    if (!p)
        return;
    size_t a = 0, b = size_t(sqlite3_column_bytes(st, c));
    while (a < b && p[a] == ' ')
        ++a;
    while (b > a && p[b - 1] == ' ')
        --b;
    out.append(p + a, b - a);
}
inline std::string recortado(sqlite3_stmt* st, int c)
{
    std::string s;
    agregaRecortado(s, st, c);
    return s;
}

inline std::string recorta(std::string s)
{
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return s.substr(a, b - a);
}

// A number with up to four decimals in ten-thousandths (half to even beyond).
inline std::int64_t diezMilesimos(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    // The 15 significant digits the runtime reads, then to four places.
    const double escalado = std::strtod(buf, nullptr) * 10000.0;
    std::int64_t r = std::int64_t(escalado >= 0 ? escalado + 0.5 : escalado - 0.5);
    return r;
}

// Ten-thousandths rounded to `dec` places, half to even (still in ten-thousandths).
inline std::int64_t redondeado(std::int64_t raw, int dec)
{
    const bool neg = raw < 0;
    std::uint64_t m = neg ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    std::uint64_t p = 1;
    for (int i = dec; i < 4; ++i)
        p *= 10;
    const std::uint64_t resto = m % p;
    m /= p;
    if (resto > p / 2 || (resto == p / 2 && (m & 1)))
        ++m;
    const std::int64_t r = std::int64_t(m * p);
    return neg ? -r : r;
}

// Ten-thousandths to `dec` places, half to even, "," decimal, "-" unless zero.
inline std::string fijo(std::int64_t raw, int dec)
{
    const bool neg = raw < 0;
    const std::int64_t r = redondeado(raw, dec);
    std::uint64_t m = r < 0 ? std::uint64_t(0) - std::uint64_t(r) : std::uint64_t(r);
    for (int i = dec; i < 4; ++i)
        m /= 10;
    std::uint64_t q = 1;
    for (int i = 0; i < dec; ++i)
        q *= 10;
    char buf[64];
    if (dec > 0)
        std::snprintf(buf, sizeof buf, "%s%llu,%0*llu", neg && m ? "-" : "", (unsigned long long)(m / q), dec,
                      (unsigned long long)(m % q));
    else
        std::snprintf(buf, sizeof buf, "%s%llu", neg && m ? "-" : "", (unsigned long long)m);
    return buf;
}

// A value as the runtime turns it into text: up to 15 significant digits, ",".
inline std::string numero(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    for (char* p = buf; *p; ++p)
        if (*p == '.')
            *p = ',';
    return buf;
}

// Ten-thousandths without trailing zeros ("24", "1,5", "-3,25").
inline std::string moneda(std::int64_t raw)
{
    const bool neg = raw < 0;
    const std::uint64_t m = neg ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%s%llu", neg ? "-" : "", (unsigned long long)(m / 10000));
    std::uint64_t f = m % 10000;
    if (f) {
        char frac[8];
        std::snprintf(frac, sizeof frac, "%04llu", (unsigned long long)f);
        int len = 4;
        while (frac[len - 1] == '0')
            --len;
        frac[len] = 0;
        std::snprintf(buf + n, sizeof buf - size_t(n), ",%s", frac);
    }
    return buf;
}

// "yyyy-MM-dd HH:mm:ss" as dd/mm/yyyy[ hh:mm:ss] (no time at midnight).
inline std::string fecha(const std::string& s)
{
    if (s.size() < 10)
        return s;
    std::string out = s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4);
    if (s.size() >= 19 && s.compare(11, 8, "00:00:00") != 0)
        out += " " + s.substr(11, 8);
    return out;
}

// Right-aligned in `ancho` characters (cut when longer).
inline std::string derecha(const std::string& t, size_t ancho)
{
    return t.size() >= ancho ? t.substr(0, ancho) : std::string(ancho - t.size(), ' ') + t;
}

// A fixed amount with "." every three whole digits.
inline std::string agrupado(const std::string& t)
{
    const size_t coma = t.find(',');
    const size_t inicio = t[0] == '-' ? 1 : 0;
    std::string entero = t.substr(inicio, (coma == std::string::npos ? t.size() : coma) - inicio);
    std::string out;
    for (size_t i = 0; i < entero.size(); ++i) {
        if (i && (entero.size() - i) % 3 == 0)
            out += '.';
        out += entero[i];
    }
    return t.substr(0, inicio) + out + (coma == std::string::npos ? std::string() : t.substr(coma));
}

// Ten-thousandths times ten-thousandths, to four places half to even.
inline std::int64_t producto(std::int64_t a, std::int64_t b)
{
    const __int128 p = __int128(a) * b;
    const bool neg = p < 0;
    const __int128 m = neg ? -p : p;
    __int128 q = m / 10000;
    const __int128 r = m % 10000;
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    return std::int64_t(neg ? -q : q);
}

// Ten-thousandths divided by ten-thousandths, to four places half to even.
inline std::int64_t cociente(std::int64_t a, std::int64_t b)
{
    const __int128 n = __int128(a) * 10000;
    const bool neg = (n < 0) != (b < 0);
    const __int128 x = n < 0 ? -n : n;
    const __int128 y = b < 0 ? -__int128(b) : __int128(b);
    __int128 q = x / y;
    const __int128 r = x % y;
    if (2 * r > y || (2 * r == y && (q & 1)))
        ++q;
    return std::int64_t(neg ? -q : q);
}

// Upper case of ASCII letters.
inline std::string mayusculas(std::string s)
{
    for (char& ch : s)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// A sum as SQLite's SUM keeps it: whole numbers exactly until a fraction comes.
struct Suma {
    std::int64_t entero = 0;
    double real = 0;
    bool aproximado = false;
    void agrega(sqlite3_stmt* st, int c)
    {
        if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(st, c);
            entero += v;
            real += double(v);
        } else {
            real += sqlite3_column_double(st, c);
            aproximado = true;
        }
    }
    void agrega(const Suma& o)
    {
        entero += o.entero;
        real += o.valor();
        aproximado = aproximado || o.aproximado;
    }
    double valor() const { return aproximado ? real : double(entero); }
};

// Upper case without the trailing blanks: equal keys compare equal under the
// schema's text collation.
inline std::string claveTexto(const std::string& t)
{
    size_t n = t.size();
    while (n > 0 && t[n - 1] == ' ')
        --n;
    return mayusculas(t.substr(0, n));
}

// The key (claveTexto) of a text column appended to `out`; a Null appends
// "\x01", which no text's key holds.
inline void agregaClave(std::string& out, sqlite3_stmt* st, int c)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    if (!p) {
        out += '\x01';
        return;
    }
    size_t n = size_t(sqlite3_column_bytes(st, c));
    while (n > 0 && p[n - 1] == ' ')
        --n;
    const size_t desde = out.size();
    out.append(p, n);
    for (size_t i = desde; i < out.size(); ++i)
        if (out[i] >= 'a' && out[i] <= 'z')
            out[i] = char(out[i] - 32);
}

// Ends the run unless the program and its reference gave the same text,
// showing the first line where they part.
inline void exigeIguales(const std::string& programa, const std::string& referencia, const char* que)
{
    if (programa == referencia)
        return;
    size_t i = 0;
    while (i < programa.size() && i < referencia.size() && programa[i] == referencia[i])
        ++i;
    const size_t linea = programa.rfind('\n', i);
    // From the start of the line, or a little before the difference on a long one.
    size_t desde = linea == std::string::npos ? 0 : linea + 1;
    if (i > desde + 200)
        desde = i - 100;
    std::fprintf(stderr, "%s: the reference differs from the program at byte %zu:\nprogram:   %s\nreference: %s\n", que,
                 i, programa.substr(desde, 300).c_str(), referencia.substr(desde, 300).c_str());
    std::exit(1);
}

} // namespace referencia
