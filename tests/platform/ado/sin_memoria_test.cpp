// Memory that runs out while a statement runs: SQLite's own "out of memory"
// and this layer's (a large result's store) are the same failure of the
// statement, told in Spanish with ADO's number for it, never an abort; the
// connection works on once there is memory again.
#include "ado_fixture.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/ado/AdoErrors.h"
#include "platform/ado/sqlite/Collation.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDialect.h"

using namespace ado;

namespace {

const QString kSinMemoria = QStringLiteral(
    "No hay memoria suficiente: la memoria del programa se agotó mientras se ejecutaba la instrucción, que no se hizo. "
    "Pida menos datos (un período más corto) o cierre otros programas y vuelva a intentarlo.");

void esSinMemoria(const vb::ErrInfo& e)
{
    EXPECT_EQ(e.Number, vb::hresult(0x8007000E));
    EXPECT_EQ(e.SQLState, QStringLiteral("HY001"));
    EXPECT_EQ(e.NativeError, 701);
    EXPECT_EQ(e.Description, kSinMemoria);
}

class SinMemoriaTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE T (N INT); INSERT INTO T VALUES (7);"));
    }
};

// The address space the process takes now, in bytes.
rlim_t espacioEnUso()
{
    long paginas = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &paginas) != 1)
            paginas = 0;
        std::fclose(f);
    }
    return rlim_t(paginas) * rlim_t(sysconf(_SC_PAGESIZE));
}

} // namespace

// SQLite's "out of memory" (error 7), from the engine or from SQLite's ODBC
// driver, is told as the memory running out.
TEST(SinMemoria, SqlitesOutOfMemoryIsToldAsTheMemoryRunningOut)
{
    esSinMemoria(sqlite::mapMessage(SQLITE_NOMEM, QStringLiteral("out of memory"), QStringLiteral("SELECT N FROM T"),
                                    QStringLiteral("/datos/DEMO.db")));
    esSinMemoria(outOfMemory());
}

// A read whose rows do not fit under the process's limit of address space
// (two million rows of a number and a text, some 200 MB stored, under a
// limit 64 MB above what the process takes): the statement fails with the
// Spanish sentence (in Errors too), and once the limit is lifted the same
// connection reads on. In a process of its own, whose limit is its own.
TEST_F(SinMemoriaTest, AReadThatRunsOutOfMemoryFailsInSpanishAndTheConnectionReadsOn)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory: no "
                        "program of its build runs under a limit of the address space";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto enElHijo = [this] {
        Connection conn = openDemo();
        rlimit antes{};
        getrlimit(RLIMIT_AS, &antes);
        const rlimit limite{espacioEnUso() + (rlim_t(64) << 20), antes.rlim_max};
        setrlimit(RLIMIT_AS, &limite);
        bool fallo = false;
        try {
            conn.Execute(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
                                        "WHERE n < 2000000) SELECT n, printf('%040d', n) AS T FROM k"));
        } catch (const vb::VbError& e) {
            esSinMemoria(e.info());
            EXPECT_EQ(conn.errors().Count(), 1);
            const Error& anotado = conn.errors().Item(0);
            esSinMemoria(vb::ErrInfo{anotado.Number, anotado.Description, anotado.Source, anotado.SQLState,
                                     anotado.NativeError});
            fallo = true;
        }
        setrlimit(RLIMIT_AS, &antes);
        const int n = conn.Execute(QStringLiteral("SELECT N FROM T"))("N").Value().toInt();
        std::fprintf(stderr, "%s %d\n", fallo ? "fallo" : "leyo", n);
        std::exit(fallo && n == 7 && !::testing::Test::HasFailure() ? 0 : 1);
    };
    EXPECT_EXIT(enElHijo(), ::testing::ExitedWithCode(0), "fallo 7");
}

// Memory that runs out inside a SQL function the program registers is the
// engine's own "out of memory": the statement fails with the Spanish
// sentence, never with the words of the exception (std::bad_alloc), and
// the connection reads on.
TEST_F(SinMemoriaTest, MemoryThatRunsOutInASqlFunctionFailsTheStatementInSpanish)
{
    registerScalarFunction(QStringLiteral("FN_SIN_MEMORIA_PRUEBA"), 1, [](const QVariantList&) -> QVariant {
        throw std::bad_alloc();
    });
    Connection conn = openDemo();
    try {
        conn.Execute(QStringLiteral("SELECT FN_SIN_MEMORIA_PRUEBA(N) AS X FROM T"));
        ADD_FAILURE() << "the statement did not fail";
    } catch (const vb::VbError& e) {
        esSinMemoria(e.info());
    }
    EXPECT_EQ(conn.Execute(QStringLiteral("SELECT N FROM T"))("N").Value().toInt(), 7);
}

// The engine's text collation cannot tell a failure (SQLite takes none from
// it, and an exception thrown through SQLite ends the program): it compares
// texts that are not plain ASCII, long ones too, with the heap used up to the
// last byte under the process's limit. A statement that compares by it gives
// its row as with memory to spare. In a process of its own.
TEST(SinMemoria, TheTextCollationComparesWithTheHeapUsedUp)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory: no "
                        "program of its build runs under a limit of the address space";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto enElHijo = [] {
        QByteArray largo;
        for (int i = 0; i < 5000; ++i)
            largo += "árbol ñandú ";
        const QByteArray mayusculas = QString::fromUtf8(largo).toUpper().toUtf8();
        const QByteArray otro = largo + "é";
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            std::exit(2);
        tsql::registerSqliteFunctions(db);
        if (sqlite3_prepare_v2(db, "SELECT ?1 = ?2 COLLATE KELOCI, ?1 < ?3 COLLATE KELOCI", -1, &st, nullptr) != SQLITE_OK)
            std::exit(3);
        sqlite3_bind_text(st, 1, largo.constData(), int(largo.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, mayusculas.constData(), int(mayusculas.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, otro.constData(), int(otro.size()), SQLITE_STATIC);

        rlimit antes{};
        getrlimit(RLIMIT_AS, &antes);
        const rlimit limite{espacioEnUso() + (rlim_t(16) << 20), antes.rlim_max};
        setrlimit(RLIMIT_AS, &limite);
        // The heap used up: blocks of every size, down to the smallest, kept
        // in a list through themselves.
        struct Bloque {
            Bloque* siguiente;
        };
        Bloque* tomados = nullptr;
        for (size_t t = size_t(1) << 26; t >= sizeof(Bloque);) {
            if (auto* b = static_cast<Bloque*>(std::malloc(t))) {
                b->siguiente = tomados;
                tomados = b;
            } else {
                t /= 2;
            }
        }
        const int rc = sqlite3_step(st);
        const int igual = sqlite3_column_int(st, 0);
        const int menor = sqlite3_column_int(st, 1);
        const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
        const int directa = tsql::compareCollated(u(otro), int(otro.size()), u(mayusculas), int(mayusculas.size()));
        while (tomados) {
            Bloque* b = tomados;
            tomados = b->siguiente;
            std::free(b);
        }
        setrlimit(RLIMIT_AS, &antes);
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::fprintf(stderr, "rc %d igual %d menor %d directa %d\n", rc, igual, menor, directa > 0 ? 1 : directa);
        std::exit(0);
    };
    EXPECT_EXIT(enElHijo(), ::testing::ExitedWithCode(0), "rc 100 igual 1 menor 1 directa 1");
}
