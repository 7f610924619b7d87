// links: kelo_stockcard kelo_dbschema
//
// The movement card of the article with 100,000 movements (article 1 of the
// large demo shop): the time from F9 to the filled card in the stock card
// window, against the time the embedded engine takes to run the same
// statements alone (each one opened and every row and field read), and the
// growth of the process's memory with the number of rows.
//
// The large shop is generated once into $KELO_BENCH_DIR (default
// /tmp/kelo-bench-large) and reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstdio>

#include "BenchComun.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/TalleColor.h"

namespace {

using benchcomun::leeSentencias;

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Entorno {
    QString carpeta;
    QString desdeMitad;   // a date that leaves about half the movements
    QStringList sentencias;
    FrmTarsel* form = nullptr;
};

Entorno& entorno()
{
    static Entorno e;
    if (e.form)
        return e;
    e.carpeta = qEnvironmentVariable("KELO_BENCH_DIR", QStringLiteral("/tmp/kelo-bench-large"));
    if (!QFile::exists(e.carpeta + QStringLiteral("/demo/DEMO.db"))) {
        QDir().mkpath(e.carpeta);
        dbschema::DemoOptions o;
        o.dataFolder = e.carpeta;
        o.size = QStringLiteral("large");
        o.until = QDate(2025, 12, 31);
        const dbschema::DemoSummary s = dbschema::generateDemo(o);
        std::fprintf(stderr, "generated %lld movements (%lld for the hot article)\n", s.movements, s.hotMovements);
    }
    qputenv("KELO_DATADIR", e.carpeta.toUtf8());
    DB_Dll& db = benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");

    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT MIN(FECHA) AS D, MAX(FECHA) AS H FROM MV_STOCK WHERE IDARTICULO = '%1'")
                .arg(QStringLiteral("1").rightJustified(25, QLatin1Char(' '))),
            db.gCnn);
    const QDate d = rs("D").Value().toDateTime().date();
    const QDate h = rs("H").Value().toDateTime().date();
    rs.Close();
    e.desdeMitad = d.addDays(d.daysTo(h) / 2).toString(QStringLiteral("dd/MM/yyyy"));

    e.form = new FrmTarsel;
    e.form->HayTalles = HayTalleDefault();
    e.form->txtfields[0]->setText(QStringLiteral("1"));
    e.form->txtfields[2]->setText(QString());
    e.form->show();
    // One run to record the statements the card sends.
    db.gCnn.clearStatementLog();
    e.form->CmdBuscar_Click();
    e.sentencias = db.gCnn.statementLog();
    return e;
}

// Bytes the movement list holds for its rows (texts and row records).
double bytesLista(const ListaResultado& l)
{
    double b = 0;
    for (int r = 0; r < l.CantidadFilas(); ++r) {
        const ListaResultado::Fila& f = l.fila(r);
        b += sizeof(ListaResultado::Fila) + double(f.textos.size()) * sizeof(QString);
        for (const QString& t : f.textos)
            b += t.isEmpty() ? 0 : 24 + 2.0 * t.capacity();
        b += f.clave.isEmpty() ? 0 : 24 + 2.0 * f.clave.capacity();
    }
    return b;
}

// F9 to the filled card (list and panel), in the window.
void BM_FichaDesdeF9(benchmark::State& state)
{
    Entorno& e = entorno();
    e.form->txtfields[2]->setText(state.range(0) ? e.desdeMitad : QString());
    long filas = 0;
    long memoria = 0;
    for (auto _ : state) {
        e.form->Motor().Lista1().LimpiaFilas();
        const long antes = rssKb();
        e.form->CmdBuscar_Click();
        memoria = rssKb() - antes;
        filas = e.form->Motor().Lista1().CantidadFilas();
    }
    const double bytes = bytesLista(e.form->Motor().Lista1());
    state.counters["filas"] = double(filas);
    state.counters["rss_kb"] = double(memoria);
    state.counters["lista_kb"] = bytes / 1024.0;
    state.counters["bytes_por_fila"] = filas ? bytes / double(filas) : 0.0;
}
BENCHMARK(BM_FichaDesdeF9)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statements run by the embedded engine alone: each opened as a
// recordset and every field of every row read.
void BM_MismasSentenciasSoloMotor(benchmark::State& state)
{
    Entorno& e = entorno();
    ado::Connection& cn = gDB().gCnn;
    long valores = 0;
    for (auto _ : state) {
        valores = leeSentencias(cn, e.sentencias);
    }
    state.counters["sentencias"] = double(e.sentencias.size());
    state.counters["valores"] = double(valores);
}
BENCHMARK(BM_MismasSentenciasSoloMotor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv);
}
