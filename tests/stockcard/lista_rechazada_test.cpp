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
// order of a sorted list as it is shown). Cancel leaves everything the card
// showed as it was, and the page's run told once, in its box of two
// answers and in ZKERR.LOG; Retry past a refusal that does not come again
// shows the list whole, as a run that was never refused.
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
        sp.expectMsgBox(sinMemoria.Description, respuesta, prompt::vbRetryCancel + prompt::vbCritical);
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
            MotorConsulta m;
            antesDeF9(m, caso.modo, caso.columnaOrden);
            const QStringList antes = loQueMuestra(m);
            ASSERT_NE(antes, laLista);
            QFile::remove(log);
            pideConRechazo(m, caso.modo, n, 0x7FFFFFFF, prompt::vbCancel);
            EXPECT_TRUE(m.Dejada());
            EXPECT_FALSE(m.EnCurso());
            EXPECT_EQ(loQueMuestra(m), antes);
            QStringList lineas =
                vb::fromWindows1252(testsupport::readFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (QString& l : lineas)
                l = l.mid(int(qstrlen("12-31-2025 23:59:59")));
            EXPECT_EQ(lineas, QStringList{linea + QStringLiteral("Cancelar")});

            // Refused once: Retry shows it whole.
            MotorConsulta reintentada;
            antesDeF9(reintentada, caso.modo, caso.columnaOrden);
            pideConRechazo(reintentada, caso.modo, n, 1, prompt::vbRetry);
            EXPECT_FALSE(reintentada.Dejada());
            EXPECT_EQ(loQueMuestra(reintentada), laLista);
        }
    }
    QFile::remove(log);
}
