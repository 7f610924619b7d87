// The moment a signal's handler stamps on a line of ZKERR.LOG, made with
// arithmetic alone: the same date and time the C library gives for that
// moment in that local time, across leap days, centuries, the turn of a
// year and both sides of UTC.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/RegistroZkErr.h"
#include "data/RegistroZkErrC.h"
#include "support/CarpetasDeOtros.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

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

// A program folder a group shares (drwxrwsr-x) keeps one log for all its
// users: the ZKERR.LOG another user of the group made there, mode 666, takes
// every user's lines, by both writers (the one of the C library alone, and
// the data-access object's in the program's folder), and stays that user's.
// Where anyone may make names (the others' write bit, the sticky bit) such a
// log of another account still takes none: the line goes to the next folder.
TEST(LogDeCarpetaDeGrupo, TakesTheLinesOfEveryUserOfTheGroup)
{
    const QByteArray kLineaDelHijo = "del hijo\r\n";
    if (testsupport::NumeroDeHijo() >= 0) {
        ASSERT_NE(::geteuid(), 0u);
        const QByteArray carpeta = qgetenv("KELO_PRUEBA_CARPETA");
        KeloCarpetasZkErr c{};
        c.cuantas = 1;
        std::strcpy(c.carpeta[0], carpeta.constData());
        EXPECT_EQ(kelo_escribe_zkerr(&c, 0, kLineaDelHijo.constData(), size_t(kLineaDelHijo.size())), 1);
        zkerr::Log log = zkerr::Log::DelAcceso(QString(), QFile::decodeName(carpeta));
        EXPECT_TRUE(log.Escribe(QStringLiteral("del hijo, por el acceso")));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as another user of the group: needs root and setpriv";
    testsupport::CarpetaParaOtroUsuario otro;
    ASSERT_TRUE(otro.valida());
    const QString tmpdir = otro.file(QStringLiteral("siguiente"));
    ASSERT_TRUE(testsupport::CarpetaConModo(tmpdir, 0700));
    const testsupport::EnvScope temp("TEMP", QString());
    const testsupport::EnvScope siguiente("TMPDIR", tmpdir);
    struct Caso {
        const char* que;
        mode_t modo;
        bool tomaLasLineas;
    };
    const Caso casos[] = {{"2775, of a group", 02775, true},
                          {"2770, of a group", 02770, true},
                          {"0777, anyone's", 0777, false},
                          {"1777, as /tmp", 01777, false}};
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        const QString carpeta = otro.file(QStringLiteral("programa%1").arg(++n));
        ASSERT_TRUE(testsupport::CarpetaConModo(carpeta, caso.modo, 0, testsupport::kOtroGrupo));
        const QString log = carpeta + QStringLiteral("/ZKERR.LOG");
        const QByteArray nlog = QFile::encodeName(log);
        ASSERT_TRUE(testsupport::writeFile(log, "previo\r\n"));
        ASSERT_EQ(::chown(nlog.constData(), testsupport::kOtraCuenta, testsupport::kOtroGrupo), 0);
        ASSERT_EQ(::chmod(nlog.constData(), 0666), 0);
        QFile::remove(tmpdir + QStringLiteral("/ZKERR.LOG"));

        // This user (not the log's owner), by both writers.
        const QByteArray kLinea = "de esta cuenta\r\n";
        KeloCarpetasZkErr c{};
        c.cuantas = 2;
        std::strcpy(c.carpeta[0], QFile::encodeName(carpeta).constData());
        std::strcpy(c.carpeta[1], QFile::encodeName(tmpdir).constData());
        EXPECT_EQ(kelo_escribe_zkerr(&c, 0, kLinea.constData(), size_t(kLinea.size())), caso.tomaLasLineas ? 1 : 2);
        {
            zkerr::Log acceso = zkerr::Log::DelAcceso(QString(), carpeta);
            EXPECT_TRUE(acceso.Escribe(QStringLiteral("de esta cuenta, por el acceso")));
            EXPECT_EQ(acceso.ruta(), caso.tomaLasLineas ? log : tmpdir + QStringLiteral("/ZKERR.LOG"));
        }
        const QByteArray deEstaCuenta = kLinea + "de esta cuenta, por el acceso\r\n";
        if (!caso.tomaLasLineas) {
            EXPECT_EQ(testsupport::readFile(log), QByteArray("previo\r\n"));
            EXPECT_EQ(testsupport::readFile(tmpdir + QStringLiteral("/ZKERR.LOG")), deEstaCuenta);
            continue;
        }
        // Another user of the group, neither this one nor the log's owner.
        const testsupport::Usuario otroDelGrupo{testsupport::kOtraCuenta - 1, testsupport::kOtroGrupo};
        testsupport::CorreEnHijos(1, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}}, &otroDelGrupo, otro.path());
        EXPECT_EQ(testsupport::readFile(log),
                  "previo\r\n" + deEstaCuenta + kLineaDelHijo + "del hijo, por el acceso\r\n");
        struct stat st {};
        ASSERT_EQ(::lstat(nlog.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, testsupport::kOtraCuenta);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("ZKERR.LOG")});
        EXPECT_FALSE(QFile::exists(tmpdir + QStringLiteral("/ZKERR.LOG")));
    }
}

} // namespace
