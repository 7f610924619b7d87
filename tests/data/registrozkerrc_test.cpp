// The moment a signal's handler stamps on a line of ZKERR.LOG, made with
// arithmetic alone: the same date and time the C library gives for that
// moment in that local time, across leap days, centuries, the turn of a
// year and both sides of UTC.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "data/RegistroZkErrC.h"

namespace {

std::string comoLaBiblioteca(long long segundos, long desfase)
{
    const time_t t = time_t(segundos + desfase);
    struct tm partes;
    char texto[32];
    if (!gmtime_r(&t, &partes) || strftime(texto, sizeof texto, "%m-%d-%Y %H:%M:%S", &partes) != 19)
        return "?";
    return texto;
}

TEST(MomentoDelLog, IsTheDateAndTimeTheCLibraryGivesInThatLocalTime)
{
    const long long momentos[] = {
        0,             // 01-01-1970 00:00:00
        951782400,     // 02-29-2000, a leap day of a year of four centuries
        951868799,     // its last second
        1709164800,    // 02-29-2024
        1735689599,    // 12-31-2024 23:59:59
        1735689600,    // 01-01-2025
        1798675200,    // 12-31-2026
        4107542400,    // 03-01-2100 (2100 has no leap day)
        4107456000,    // 02-28-2100
        253402300799,  // 12-31-9999 23:59:59
    };
    const long desfases[] = {0, -3 * 3600, 5 * 3600 + 1800, -12 * 3600, 14 * 3600};
    for (const long long t : momentos)
        for (const long d : desfases) {
            if (t + d < 0 || t + d > 253402300799)
                continue;
            SCOPED_TRACE(std::to_string(t) + " " + std::to_string(d));
            char linea[20] = {};
            kelo_momento(linea, t, d);
            EXPECT_EQ(std::string(linea, 19), comoLaBiblioteca(t, d));
        }
    // Every day of four years, at one second to midnight.
    for (long long t = 1704067199; t < 1704067199 + 4 * 366 * 86400LL; t += 86400) {
        char linea[20] = {};
        kelo_momento(linea, t, 0);
        ASSERT_EQ(std::string(linea, 19), comoLaBiblioteca(t, 0)) << t;
    }
}

// A line made ready and stamped later carries the later moment, the rest
// of it as it was made.
TEST(MomentoDelLog, AStampedLineKeepsItsWordsAndTakesTheMomentNow)
{
    char linea[512];
    const size_t n = kelo_linea_sin_aviso(linea, sizeof linea, 51, "Inicio", "Texto", nullptr);
    ASSERT_GT(n, size_t(19));
    const std::string antes(linea, n);
    std::memcpy(linea, "01-01-1999 00:00:00", 19);
    const time_t desde = time(nullptr);
    ASSERT_EQ(kelo_sella_linea(linea, kelo_desfase_local()), 1);
    const time_t hasta = time(nullptr);
    EXPECT_EQ(std::string(linea + 19, n - 19), antes.substr(19));
    struct tm local;
    char esperado[32];
    bool alguno = false;
    for (time_t t = desde; t <= hasta + 1; ++t) {
        localtime_r(&t, &local);
        strftime(esperado, sizeof esperado, "%m-%d-%Y %H:%M:%S", &local);
        alguno = alguno || std::string(linea, 19) == esperado;
    }
    EXPECT_TRUE(alguno) << std::string(linea, 19);
}

} // namespace
