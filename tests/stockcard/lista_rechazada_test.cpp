// A list whose memory is refused at any step of its run (the read's store,
// its rows, its order, its totals) is shown whole or not at all: the card's
// box offers Retry and Cancel (going on past the refused step would skip
// nothing), writes its line in ZKERR.LOG, and Cancel leaves the card as it
// was before F9. A guard refuses the n-th request for memory of the run
// (vb::limites::pruebas::rechazaDesde).
#include "ModosFixture.h"

#include <QScopeGuard>

#include "platform/ado/AdoErrors.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Text1252.h"
#include "stockcard/MotorConsulta.h"
#include "support/CajasConAccion.h"
#include "support/TestSupport.h"

namespace {

using Art = ModosTest::Art;

// Everything the card shows of a run: the lists (their columns and rows as
// the views read them), the warehouse panel, the size grid and the mode
// whose rows the balances list holds.
QStringList loQueMuestra(MotorConsulta& m)
{
    QStringList out;
    for (ListaResultado* l : {&m.Lista1(), &m.Lista2()}) {
        QStringList titulos;
        for (int c = 0; c < l->columnCount(); ++c)
            titulos << l->headerData(c, Qt::Horizontal).toString();
        out << QStringLiteral("columnas ") + titulos.join(QLatin1Char('|'));
        for (int r = 0; r < l->rowCount(); ++r) {
            QStringList celdas;
            for (int c = 0; c < l->columnCount(); ++c)
                celdas << l->data(l->index(r, c)).toString();
            out << celdas.join(QLatin1Char('|'));
        }
        out << QStringLiteral("filas %1 de %2").arg(l->rowCount()).arg(l->CantidadFilas());
    }
    for (const FilaPanel& f : m.Panel()) {
        QStringList celdas;
        for (const QString& s : f.celdas)
            celdas << s;
        out << QStringLiteral("panel ") + celdas.join(QLatin1Char('|'));
    }
    const GrillaResultado& g = m.Grilla2();
    for (int r = 0; r < g.Filas(); ++r) {
        QStringList celdas;
        for (int c = 0; c < g.Columnas(); ++c)
            celdas << g.Texto(r, c);
        out << QStringLiteral("grilla ") + celdas.join(QLatin1Char('|'));
    }
    out << QStringLiteral("modo %1").arg(m.ModoLista2());
    return out;
}

// The lines of ZKERR.LOG, after their moment.
QStringList lineasDelLog(const QString& log)
{
    QStringList lineas = vb::fromWindows1252(testsupport::readFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString& l : lineas)
        l = l.mid(int(qstrlen("12-31-2025 23:59:59")));
    return lineas;
}

} // namespace

class ListaRechazadaTest : public ModosTest {
protected:
    void SetUp() override
    {
        ModosTest::SetUp();
        ejecutaKelo({deposito("1", "CENTRAL"), deposito("2", "NORTE"), articulo(Art{"7", "SIETE"}),
                     articulo(Art{"8", "OCHO"})});
        QStringList movimientos;
        for (int i = 0; i < 40; ++i)
            movimientos << movimiento(QStringLiteral("7"), i % 3 ? QStringLiteral("1") : QStringLiteral("2"),
                                      QStringLiteral("2025-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                      QString::number(i % 5 ? 3 + i : -(1 + i)));
        movimientos << movimiento(QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("2024-12-01 00:00:00"),
                                  QStringLiteral("5"))
                    << movimiento(QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("2024-12-02 00:00:00"),
                                  QStringLiteral("-2"));
        ejecutaKelo(movimientos);
        abre();
    }

    static MotorConsulta::Entrada entrada(int modo, const QString& articulo)
    {
        MotorConsulta::Entrada e;
        e.modo = modo;
        e.articulo = articulo;
        return e;
    }

    // The card before F9: the same mode listed for article 8, sorted by its
    // quantity where the case sorts; the list of article 7 then asked for.
    static void antesDeF9(MotorConsulta& m, int modo, int columnaOrden)
    {
        ASSERT_TRUE(m.Ejecuta(entrada(modo, QStringLiteral("8"))));
        ASSERT_FALSE(m.Dejada());
        if (columnaOrden >= 0) {
            ListaResultado& l = modo == ModoFichaStock ? m.Lista1() : m.Lista2();
            ASSERT_TRUE(l.sort(columnaOrden, Qt::DescendingOrder, nullptr));
        }
    }
};

// Steps × n: the first request of the run (the read's store or its first
// row), one part way through its rows, and its last (the totals row, or the
// order of a sorted list as it is shown). A refusal first lets the list the
// run replaces go and tries again: refused once, the list comes whole with
// no box, as a run that was never refused. Refused again, the run is told
// once, in its box of two answers and in ZKERR.LOG: Cancel leaves the card
// as it was before F9 but for that list, which shows no row (never a part
// of one), and Retry past a refusal that does not come again shows the new
// list whole.
TEST_F(ListaRechazadaTest, ARefusalAtAnyStepOfTheListLeavesTheCardAsItWasBeforeF9)
{
    const testsupport::ScratchDir temporal;
    const testsupport::EnvScope temp("TEMP", temporal.path());
    const QString log = temporal.file(QStringLiteral("ZKERR.LOG"));
    const auto sinGuarda = qScopeGuard([] { vb::limites::pruebas::rechazaDesde(0); });
    const vb::ErrInfo sinMemoria = ado::outOfMemory();
    // Article 7's list asked for with the n-th request for memory and the
    // `veces` - 1 after it refused: one box, of Retry and Cancel, answered.
    const auto pideConRechazo = [&](MotorConsulta& m, int modo, long n, long veces, int respuesta) {
        vb::limites::pruebas::rechazaDesde(n, veces);
        prompt::ScriptedPrompt sp;
        if (respuesta != 0)
            sp.expectMsgBox(sinMemoria.Description, respuesta, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2);
        EXPECT_TRUE(m.Ejecuta(entrada(modo, QStringLiteral("7"))));
        EXPECT_TRUE(sp.verify());
        vb::limites::pruebas::rechazaDesde(0);
    };
    const QString linea = QStringLiteral(" Rutina: - CmdBuscar_Click Mensaje Ha ocurrido el Siguiente Error (%1) %2 "
                                         "Respondio : ")
                              .arg(sinMemoria.Number)
                              .arg(sinMemoria.Description);
    struct Caso {
        const char* paso;
        int modo;
        int columnaOrden;   // -1: not sorted
    };
    const Caso casos[] = {
        {"the movement card: its store and rows", ModoFichaStock, -1},
        {"the movement card sorted by its balance: its order", ModoFichaStock, 5},
        {"the balances and their totals row", ModoSaldos, -1},
        {"the balances sorted by their stock: their order", ModoSaldos, 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.paso);
        // The whole list, and how many requests for memory its run makes.
        MotorConsulta entera;
        antesDeF9(entera, caso.modo, caso.columnaOrden);
        vb::limites::pruebas::rechazaDesde(0);
        ASSERT_TRUE(entera.Ejecuta(entrada(caso.modo, QStringLiteral("7"))));
        const long pedidos = vb::limites::pruebas::pedidos();
        const QStringList laLista = loQueMuestra(entera);
        ASSERT_GT(pedidos, 2);
        for (const long n : {1L, pedidos / 2, pedidos}) {
            SCOPED_TRACE(QStringLiteral("request %1 of %2").arg(n).arg(pedidos).toStdString());
            // What the card shows before F9, and the same with the list
            // the run replaces emptied.
            MotorConsulta vaciada;
            antesDeF9(vaciada, caso.modo, caso.columnaOrden);
            vaciada.VaciaResultado(caso.modo);
            const QStringList sinLaLista = loQueMuestra(vaciada);
            MotorConsulta m;
            antesDeF9(m, caso.modo, caso.columnaOrden);
            const QStringList antes = loQueMuestra(m);
            ASSERT_NE(antes, laLista);
            ASSERT_NE(antes, sinLaLista);
            QFile::remove(log);
            pideConRechazo(m, caso.modo, n, 0x7FFFFFFF, prompt::vbCancel);
            EXPECT_TRUE(m.Dejada());
            EXPECT_FALSE(m.EnCurso());
            EXPECT_EQ(loQueMuestra(m), sinLaLista);
            EXPECT_EQ(lineasDelLog(log), QStringList{linea + QStringLiteral("Cancelar")});

            // Refused once: the old list goes and the new one comes whole,
            // with no box; refused twice: Retry in the box shows it whole.
            for (const long veces : {1L, 2L}) {
                SCOPED_TRACE(veces);
                QFile::remove(log);
                MotorConsulta reintentada;
                antesDeF9(reintentada, caso.modo, caso.columnaOrden);
                pideConRechazo(reintentada, caso.modo, n, veces, veces == 1 ? 0 : prompt::vbRetry);
                EXPECT_FALSE(reintentada.Dejada());
                EXPECT_EQ(loQueMuestra(reintentada), laLista);
                EXPECT_EQ(QFile::exists(log), veces > 1);
            }
        }
    }
    QFile::remove(log);
}

// The movement card of an article whose read takes more than one block of
// rows (its store asks for room as a large list does), listed, then F9 for
// the same list with the read's room refused: the refusal is the card's box
// (Retry and Cancel, its line in ZKERR.LOG), never the data layer's of
// three answers and no line. Refused once, the list shown goes and the new
// one comes whole with no box (the first F9 fitted: the second does);
// refused for good, Cancel leaves the card with no list, never a part of one.
TEST_F(ListaRechazadaTest, ARefusedReadIsTheCardsBoxAndASecondF9ThatFitsComesWhole)
{
    ejecutaKelo({articulo(Art{"9", "NUEVE"}),
                 "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, ANULADO) "
                 "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 9000) "
                 "SELECT '" + cod(QStringLiteral("9"), 25) + "', '   1', datetime('2024-01-01', '+' || n || ' minutes'), "
                 "'RM', printf('%013d', n), 1, 1, 0 FROM k"});
    const testsupport::ScratchDir temporal;
    const testsupport::EnvScope temp("TEMP", temporal.path());
    const QString log = temporal.file(QStringLiteral("ZKERR.LOG"));
    const auto sinGuarda = qScopeGuard([] { vb::limites::pruebas::rechazaDesde(0); });
    const vb::ErrInfo sinMemoria = ado::outOfMemory();
    const QString linea = QStringLiteral(" Rutina: - CmdBuscar_Click Mensaje Ha ocurrido el Siguiente Error (%1) %2 "
                                         "Respondio : Cancelar")
                              .arg(sinMemoria.Number)
                              .arg(sinMemoria.Description);
    struct Caso {
        long veces;   // requests refused from the read's first
        int respuesta;   // of the card's box; 0: none comes
        int filas;
    };
    for (const Caso& caso : {Caso{1, 0, 9000}, Caso{0x7FFFFFFF, prompt::vbCancel, 0}}) {
        SCOPED_TRACE(caso.veces);
        QFile::remove(log);
        MotorConsulta m;
        vb::limites::pruebas::rechazaDesde(0);
        ASSERT_TRUE(m.Ejecuta(entrada(ModoFichaStock, QStringLiteral("9"))));
        ASSERT_EQ(m.Lista1().CantidadFilas(), 9000);
        ASSERT_GT(vb::limites::pruebas::pedidos(), 1);   // the read asked for room
        vb::limites::pruebas::rechazaDesde(1, caso.veces);
        prompt::ScriptedPrompt sp;
        if (caso.respuesta != 0)
            sp.expectMsgBox(sinMemoria.Description, caso.respuesta, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2,
                            QStringLiteral("Error %1 - Aviso al operador!!!").arg(sinMemoria.Number));
        EXPECT_TRUE(m.Ejecuta(entrada(ModoFichaStock, QStringLiteral("9"))));
        EXPECT_TRUE(sp.verify());
        vb::limites::pruebas::rechazaDesde(0);
        EXPECT_EQ(m.Dejada(), caso.respuesta != 0);
        EXPECT_EQ(m.Lista1().CantidadFilas(), caso.filas);
        EXPECT_EQ(m.Panel().isEmpty(), caso.filas == 0);
        EXPECT_EQ(lineasDelLog(log), caso.respuesta != 0 ? QStringList{linea} : QStringList());
    }
    QFile::remove(log);
}
