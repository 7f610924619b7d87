// The pause between the statements of a long work (a window lets its events
// through there): before an operation of a connection of the thread that
// made it, once its interval has gone by, never inside itself, and what it
// throws comes out of the operation, which does not run. A statement of the
// embedded engine that takes longer runs it from inside, the connection
// refusing every use meanwhile.
#include "ado_fixture.h"

#include <QThread>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/ado/StatementPause.h"

using namespace ado;

namespace {

class PausaEntreSentenciasTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        createDb(QStringLiteral("DEMO"),
                 QStringLiteral("CREATE TABLE T (N INT); INSERT INTO T VALUES (7); CREATE TABLE M (N INT); "
                                "INSERT INTO M WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 3000) SELECT i FROM n;"));
        conn = openDemo();
    }
    int lee(Connection& c) { return c.Execute(QStringLiteral("SELECT N FROM T"))("N").Value().toInt(); }
    int cuenta() { return conn.Execute(QStringLiteral("SELECT COUNT(*) AS C FROM T"))("C").Value().toInt(); }

    Connection conn;
};

} // namespace

// With no interval the pause runs before every operation: statements,
// recordsets, transactions; a statement the pause runs itself goes without
// it. With an interval, only once it has gone by. Another thread's
// connections never run it; pauses that end out of their order leave the one
// made last that still lives.
TEST_F(PausaEntreSentenciasTest, ThePauseRunsBetweenOperationsOnceItsIntervalIsOver)
{
    int pausas = 0;
    int dentro = 0;
    {
        const StatementPause pausa([&] {
            ++pausas;
            if (pausas == 2)
                dentro = lee(conn);   // runs without a pause of its own
        }, 0);
        const auto pausaAntesDe = [&](const char* que, const std::function<void()>& operacion) {
            const int antes = pausas;
            operacion();
            EXPECT_GT(pausas, antes) << que;
        };
        pausaAntesDe("a statement", [&] { EXPECT_EQ(lee(conn), 7); });
        pausaAntesDe("a statement the pause ran itself", [&] { lee(conn); });
        EXPECT_EQ(dentro, 7);
        pausaAntesDe("BeginTrans", [&] { conn.BeginTrans(); });
        pausaAntesDe("a statement in the transaction", [&] { conn.Execute(QStringLiteral("INSERT INTO T VALUES (8)")); });
        pausaAntesDe("CommitTrans", [&] { conn.CommitTrans(); });
        pausaAntesDe("a recordset", [&] {
            Recordset rs;
            rs.Open(QStringLiteral("SELECT N FROM T ORDER BY N"), conn);
        });

        // On another thread: never.
        Connection propia = openDemo();
        const int antes = pausas;
        std::thread hilo([&] { lee(propia); });
        hilo.join();
        EXPECT_EQ(pausas, antes);
    }
    const int alFinal = pausas;
    lee(conn);
    EXPECT_EQ(pausas, alFinal);   // gone with its object

    pausas = 0;
    {
        const StatementPause pausa([&] { ++pausas; }, 1000);
        lee(conn);
        lee(conn);
        EXPECT_EQ(pausas, 0);
        QThread::msleep(1050);
        lee(conn);
        lee(conn);
        EXPECT_EQ(pausas, 1);
    }

    int deLaPrimera = 0;
    int deLaUltima = 0;
    auto primera = std::make_unique<StatementPause>([&] { ++deLaPrimera; }, 0);
    auto ultima = std::make_unique<StatementPause>([&] { ++deLaUltima; }, 0);
    primera.reset();
    lee(conn);
    EXPECT_EQ(deLaUltima, 1);
    ultima.reset();
    lee(conn);
    EXPECT_EQ(deLaPrimera, 0);
    EXPECT_EQ(deLaUltima, 1);
}

// What the pause throws comes out of the operation, which does not run; the
// connection works on.
TEST_F(PausaEntreSentenciasTest, WhatThePauseThrowsComesOutAndTheStatementDoesNotRun)
{
    {
        const StatementPause pausa([] { throw std::runtime_error("fin del programa"); }, 0);
        EXPECT_THROW(conn.Execute(QStringLiteral("INSERT INTO T VALUES (9)")), std::runtime_error);
    }
    EXPECT_EQ(cuenta(), 1);
    EXPECT_EQ(lee(conn), 7);
}

// A statement that takes longer than the interval (nine million rows joined)
// runs the pause from inside it: the statement goes on to its whole result,
// and meanwhile the connection refuses whatever the pause would begin on it
// (a statement, a transaction), saying why; afterwards it works on. What the
// pause throws there stops the statement and comes out of it.
TEST_F(PausaEntreSentenciasTest, ALongStatementRunsThePauseFromInsideIt)
{
    const QString larga = QStringLiteral("SELECT COUNT(*) AS C FROM M A, M B WHERE A.N + B.N > 0");
    const QString enCurso = QStringLiteral("Esta conexión está ejecutando una instrucción: no se puede usar para otra "
                                           "cosa hasta que termine.");
    int pausas = 0;
    QStringList rechazos;
    {
        const StatementPause pausa([&] {
            if (++pausas > 1)
                return;
            for (const auto& uso : std::initializer_list<std::function<void()>>{[&] { lee(conn); },
                                                                                [&] { conn.BeginTrans(); }}) {
                try {
                    uso();
                    rechazos << QStringLiteral("(ran)");
                } catch (const vb::VbError& e) {
                    rechazos << e.info().Description;
                }
            }
        }, 20);
        EXPECT_EQ(conn.Execute(larga)("C").Value().toLongLong(), 9000000LL);
    }
    EXPECT_GT(pausas, 0);
    EXPECT_EQ(rechazos, (QStringList{enCurso, enCurso}));
    EXPECT_FALSE(conn.engine()->inTransaction());
    EXPECT_EQ(lee(conn), 7);

    {
        const StatementPause pausa([] { throw std::runtime_error("fin del programa"); }, 20);
        EXPECT_THROW(conn.Execute(larga), std::runtime_error);
    }
    EXPECT_EQ(lee(conn), 7);
    EXPECT_EQ(cuenta(), 1);
}

// The pause inside a long statement cannot close its connection (nor hold
// its reads): refused as every other use there, the engine kept, so that the
// statement goes on to its whole result; inside a transaction, the
// transaction stays as it was, for its owner to end. A statement of the
// card's (nine million rows joined) either way.
TEST_F(PausaEntreSentenciasTest, ALongStatementsPauseCannotCloseItsConnection)
{
    const QString larga = QStringLiteral("SELECT COUNT(*) AS C FROM M A, M B WHERE A.N + B.N > 0");
    const QString enCurso = QStringLiteral("Esta conexión está ejecutando una instrucción: no se puede usar para otra "
                                           "cosa hasta que termine.");
    for (const bool enTransaccion : {false, true}) {
        SCOPED_TRACE(enTransaccion ? "inside a transaction" : "outside a transaction");
        if (enTransaccion) {
            conn.BeginTrans();
            conn.Execute(QStringLiteral("INSERT INTO T VALUES (8)"));
        }
        int pausas = 0;
        QList<vb::ErrInfo> rechazos;
        bool abierta = false;
        {
            const StatementPause pausa([&] {
                if (++pausas > 1)
                    return;
                rechazos << adotest::errorOf([&] { conn.Close(); });
                rechazos << adotest::errorOf([&] { const HeldReads lecturas(conn); });
                abierta = conn.State() == adStateOpen && conn.engine() != nullptr;
            }, 20);
            EXPECT_EQ(conn.Execute(larga)("C").Value().toLongLong(), 9000000LL);
        }
        EXPECT_GT(pausas, 0);
        EXPECT_TRUE(abierta);
        ASSERT_EQ(rechazos.size(), 2);
        for (const vb::ErrInfo& e : rechazos) {
            EXPECT_EQ(e.Number, vb::hresult(0x80004005));
            EXPECT_EQ(e.SQLState, QStringLiteral("HY000"));
            EXPECT_EQ(e.Description, enCurso);
        }
        ASSERT_EQ(conn.State(), adStateOpen);
        EXPECT_EQ(conn.engine()->inTransaction(), enTransaccion);
        EXPECT_EQ(cuenta(), enTransaccion ? 2 : 1);
        if (enTransaccion)
            conn.RollbackTrans();
        EXPECT_EQ(cuenta(), 1);
        EXPECT_EQ(lee(conn), 7);
    }
    conn.Close();
    EXPECT_EQ(conn.State(), adStateClosed);
}
