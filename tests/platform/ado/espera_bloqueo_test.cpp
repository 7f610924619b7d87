// The embedded engine's wait for another program's lock: the same wait as
// SQLite's own, in short slices, with the thread's pause between them (where
// a window lets its pending events through), and nothing run on the waiting
// connection from inside that pause.
#include "ado_fixture.h"
#include "support/db/Bloqueo.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/ado/sqlite/SqliteEngine.h"

using namespace ado;
using adotest::errorOf;
using adotest::sqlOleDb;
using testsupport::BloqueoAjeno;

namespace {

class EsperaBloqueoTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        file = createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE T (N INT); INSERT INTO T VALUES (7);"));
        otra = createDb(QStringLiteral("OTRA"), QStringLiteral("CREATE TABLE U (N INT); INSERT INTO U VALUES (8);"));
        conn = openDemo();
    }
    int lee(Connection& c, const char* sql = "SELECT N FROM T") { return c.Execute(QString::fromLatin1(sql))("N").Value().toInt(); }

    QString file;
    QString otra;
    Connection conn;
};

} // namespace

// The pause runs between the slices of the wait, and the statement goes on
// as soon as the other program lets go (here, from inside the third pause):
// the wait does not sleep out its time.
TEST_F(EsperaBloqueoTest, ThePauseRunsDuringTheWaitWhichEndsWhenTheLockGoes)
{
    const testsupport::EsperaDeBloqueo espera(600000);   // never waited out here
    for (const auto tipo : {BloqueoAjeno::Exclusivo, BloqueoAjeno::Escritura}) {
        SCOPED_TRACE(tipo == BloqueoAjeno::Exclusivo ? "a read of a file held whole" : "a write while another writes");
        BloqueoAjeno otro(file, tipo);
        int pausas = 0;
        const LockWaitPause pausa([&] {
            if (++pausas == 3)
                otro.libera();
        });
        if (tipo == BloqueoAjeno::Exclusivo) {
            EXPECT_EQ(lee(conn), 7);
        } else {
            conn.BeginTrans();   // takes the write lock as it begins
            conn.Execute(QStringLiteral("UPDATE T SET N = N + 1"));
            conn.CommitTrans();
        }
        EXPECT_EQ(pausas, 3);
    }
    EXPECT_EQ(lee(conn), 8);
}

// Inside the pause the waiting connection runs nothing (SQLite cannot): a
// statement, a transaction, a savepoint, its close or held reads asked there
// are refused in the user's words, and the wait goes on unharmed. Another
// connection works there as anywhere.
TEST_F(EsperaBloqueoTest, InsideThePauseTheWaitingConnectionRefusesEverything)
{
    const testsupport::EsperaDeBloqueo espera(600000);
    Connection otraConexion;
    otraConexion.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("OTRA")));
    BloqueoAjeno otro(file, BloqueoAjeno::Exclusivo);
    QList<vb::ErrInfo> rechazos;
    int deLaOtra = 0;
    int pausas = 0;
    const LockWaitPause pausa([&] {
        if (++pausas > 1)
            return;
        rechazos << errorOf([&] { conn.Execute(QStringLiteral("SELECT N FROM T")); });
        rechazos << errorOf([&] { conn.BeginTrans(); });
        rechazos << errorOf([&] { conn.OpenSchema(adSchemaTables); });
        rechazos << errorOf([&] { conn.Close(); });
        rechazos << errorOf([&] { const HeldReads lecturas(conn); });
        deLaOtra = lee(otraConexion, "SELECT N FROM U");
        otro.libera();
    });
    EXPECT_EQ(lee(conn), 7);
    EXPECT_EQ(deLaOtra, 8);
    ASSERT_EQ(rechazos.size(), 5);
    for (const vb::ErrInfo& e : rechazos) {
        EXPECT_EQ(e.Number, vb::hresult(0x80004005));
        EXPECT_EQ(e.SQLState, QStringLiteral("HY000"));
        EXPECT_EQ(e.Description, QStringLiteral("Esta conexión está esperando que otro programa libere los datos: no se "
                                                "puede usar para otra cosa hasta que termine la espera."));
    }
    // Nothing of the refusals stayed behind.
    EXPECT_FALSE(conn.engine()->inTransaction());
    conn.BeginTrans();
    conn.Execute(QStringLiteral("UPDATE T SET N = 9"));
    conn.CommitTrans();
    EXPECT_EQ(lee(conn), 9);
}

// What the pause throws (nothing may leave through SQLite) ends the wait at
// once and comes out of the statement, in place of its lock-wait failure;
// the connection works on.
TEST_F(EsperaBloqueoTest, WhatThePauseThrowsEndsTheWaitAndComesOutOfTheStatement)
{
    const testsupport::EsperaDeBloqueo espera(600000);
    BloqueoAjeno otro(file, BloqueoAjeno::Exclusivo);
    int pausas = 0;
    {
        const LockWaitPause pausa([&] {
            ++pausas;
            throw std::runtime_error("fin del programa");
        });
        EXPECT_THROW(conn.Execute(QStringLiteral("SELECT N FROM T")), std::runtime_error);
        EXPECT_THROW(conn.BeginTrans(), std::runtime_error);
    }
    EXPECT_EQ(pausas, 2);
    otro.libera();
    EXPECT_EQ(lee(conn), 7);
}

// Every wait ends: with a pause, past the busy time-out, as the lock-wait
// time-out; a connection that does not wait for locks fails at once, with no
// pause; a wait of another connection from inside a pause only sleeps (the
// pause is not run again inside itself) and ends as its own; and the pause
// is the thread's that made it: a connection waiting on another thread
// never runs it. Pauses that end out of their order leave the one made last
// that still lives.
TEST_F(EsperaBloqueoTest, EveryWaitEndsAndThePauseIsNotRunInsideItselfNorOnAnotherThread)
{
    const testsupport::EsperaDeBloqueo espera(100);
    Connection segunda = openDemo();
    BloqueoAjeno otro(file, BloqueoAjeno::Exclusivo);
    const auto esBloqueo = [](const vb::ErrInfo& e) { EXPECT_EQ(e.NativeError, kLockTimeoutNative) << e.Description.toStdString(); };
    int pausas = 0;
    int dentro = 0;
    int profundidad = 0;
    int mayor = 0;
    const LockWaitPause pausa([&] {
        ++pausas;
        mayor = qMax(mayor, ++profundidad);
        if (pausas == 3) {
            esBloqueo(errorOf([&] { lee(segunda); }));
            ++dentro;
        }
        --profundidad;
    });
    esBloqueo(errorOf([&] { lee(conn); }));
    EXPECT_GE(pausas, 3);
    EXPECT_EQ(dentro, 1);
    EXPECT_EQ(mayor, 1);

    pausas = 0;
    conn.setWaitForLocks(false);
    esBloqueo(errorOf([&] { lee(conn); }));
    EXPECT_EQ(pausas, 0);
    conn.setWaitForLocks(true);

    // On another thread (a connection opened before the lock was taken).
    vb::ErrInfo enOtroHilo;
    otro.libera();
    Connection propia = openDemo();
    BloqueoAjeno otraVez(file, BloqueoAjeno::Exclusivo);
    std::thread hilo([&] { enOtroHilo = errorOf([&] { lee(propia); }); });
    hilo.join();
    esBloqueo(enOtroHilo);
    EXPECT_EQ(pausas, 0);

    // Pauses that end out of their order: the one made last that still
    // lives runs, and none is left behind.
    int deLaPrimera = 0;
    int deLaSegunda = 0;
    auto primera = std::make_unique<LockWaitPause>([&] { ++deLaPrimera; });
    auto ultima = std::make_unique<LockWaitPause>([&] { ++deLaSegunda; });
    primera.reset();
    esBloqueo(errorOf([&] { lee(conn); }));
    EXPECT_GT(deLaSegunda, 0);
    ultima.reset();
    const int antes = deLaSegunda;
    esBloqueo(errorOf([&] { lee(conn); }));
    EXPECT_EQ(deLaPrimera, 0);
    EXPECT_EQ(deLaSegunda, antes);
    EXPECT_GT(pausas, 0);   // the test's own, made first
}
