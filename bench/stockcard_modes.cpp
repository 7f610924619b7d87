// links: kelo_stockcard kelo_dbschema
//
// Two report modes of the stock card on a generated shop of 20,000 articles
// with stock in 10 warehouses: the balances of all articles (mode 6, with a
// warehouse typed: 20,000 rows, each with its package and committed
// statements) and the balances per warehouse (mode 9, 20,000 rows by 10
// warehouse columns through pr_crosstab), each from F9 to the filled list in
// the stock card window, against the embedded engine running the same
// statements alone (each opened and every field of every row read).
//
// The shop is generated once into $KELO_BENCH_MODES_DIR (default
// /tmp/kelo-bench-modes) and reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <sqlite3.h>

#include "BenchComun.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"

namespace {

using benchcomun::leeSentencias;

constexpr int kArticulos = 20000;
constexpr int kDepositos = 10;

QString codigo(int n, int ancho)
{
    return QString::number(n).rightJustified(ancho, QLatin1Char(' '));
}

// Runs one prepared statement for every row of values.
void inserta(sqlite3* db, const char* sql, const std::function<bool(sqlite3_stmt*, int)>& liga)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0;; ++i) {
        sqlite3_reset(st);
        if (!liga(st, i))
            break;
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    sqlite3_finalize(st);
}

void texto(sqlite3_stmt* st, int i, const QString& t)
{
    const QByteArray b = t.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void generaTienda(const QString& archivo)
{
    dbschema::createDatabase(archivo, dbschema::Kind::Main);
    sqlite3* db = dbschema::openDatabase(archivo, false);
    dbschema::exec(db, QStringLiteral("BEGIN"));
    inserta(db, "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES (?, ?)", [](sqlite3_stmt* st, int i) {
        if (i >= kDepositos)
            return false;
        texto(st, 1, codigo(i + 1, 4));
        texto(st, 2, QStringLiteral("DEPOSITO %1").arg(i + 1));
        return true;
    });
    inserta(db, "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES (?, ?)", [](sqlite3_stmt* st, int i) {
        if (i >= 20)
            return false;
        texto(st, 1, codigo(i + 1, 4));
        texto(st, 2, QStringLiteral("RUBRO %1").arg(i + 1));
        return true;
    });
    inserta(db,
            "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idRubro, Costo, Moneda) VALUES (?, ?, ?, ?, "
            "?, ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos)
                    return false;
                texto(st, 1, codigo(i + 1, 25));
                texto(st, 2, QStringLiteral("ARTICULO DE PRUEBA NUMERO %1").arg(i + 1));
                texto(st, 3, i % 7 == 0 ? QStringLiteral("KG") : QStringLiteral("UN"));
                texto(st, 4, codigo(i % 20 + 1, 4));
                sqlite3_bind_double(st, 5, 10.0 + (i % 500) * 1.25);
                texto(st, 6, i % 5 == 0 ? QStringLiteral("2") : QStringLiteral("1"));
                return true;
            });
    inserta(db, "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES (?, 'BL', 'UN', ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 3)
                    return false;
                texto(st, 1, codigo(i * 3 + 2, 25));
                sqlite3_bind_int(st, 2, 6 + i % 7);
                return true;
            });
    // One entry per article and warehouse (the stock rows), and an exit of
    // every article in warehouse 1.
    inserta(db,
            "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
            "CANT_BL) VALUES (?, ?, '2025-06-01 00:00:00', ?, ?, ?, ?, 'UN', ?)",
            [](sqlite3_stmt* st, int i) {
                const int total = kArticulos * (kDepositos + 1);
                if (i >= total)
                    return false;
                const bool salida = i >= kArticulos * kDepositos;
                const int art = salida ? i - kArticulos * kDepositos : i / kDepositos;
                const int dep = salida ? 0 : i % kDepositos;
                const double cantidad = salida ? -double(art % 13) : double(10 + (art * 7 + dep * 3) % 90);
                texto(st, 1, codigo(art + 1, 25));
                texto(st, 2, codigo(dep + 1, 4));
                texto(st, 3, salida ? QStringLiteral("FC") : QStringLiteral("FP"));
                texto(st, 4, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                sqlite3_bind_double(st, 5, cantidad);
                sqlite3_bind_double(st, 6, cantidad);
                sqlite3_bind_double(st, 7, salida ? 0 : double((art + dep) % 4));
                return true;
            });
    // Open order notes and work orders: one line every fourth article.
    inserta(db, "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, IdDeposito) VALUES (?, ?, '2025-06-02 00:00:00', ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 4)
                    return false;
                texto(st, 1, i % 2 ? QStringLiteral("OT") : QStringLiteral("NP"));
                texto(st, 2, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                texto(st, 3, codigo(i % kDepositos + 1, 4));
                return true;
            });
    inserta(db, "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD) VALUES (?, ?, ?, ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 4)
                    return false;
                texto(st, 1, i % 2 ? QStringLiteral("OT") : QStringLiteral("NP"));
                texto(st, 2, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                texto(st, 3, codigo(i * 4 + 1, 25));
                sqlite3_bind_double(st, 4, 1 + i % 9);
                return true;
            });
    dbschema::exec(db, QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES "
                                      "('2025-01-01 00:00:00', 1, 1000)"));
    dbschema::exec(db, QStringLiteral("COMMIT"));
    dbschema::exec(db, QStringLiteral("ANALYZE"));
    sqlite3_close(db);
}

struct Entorno {
    FrmTarsel* form = nullptr;
    QStringList sentencias[14];
};

Entorno& entorno()
{
    static Entorno e;
    if (e.form)
        return e;
    const QString carpeta = qEnvironmentVariable("KELO_BENCH_MODES_DIR", QStringLiteral("/tmp/kelo-bench-modes"));
    const QString archivo = carpeta + QStringLiteral("/KELO.db");
    if (!QFile::exists(archivo)) {
        QDir().mkpath(carpeta);
        generaTienda(archivo);
        std::fprintf(stderr, "generated %d articles in %d warehouses\n", kArticulos, kDepositos);
    }
    qputenv("KELO_DATADIR", carpeta.toUtf8());
    benchcomun::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    gGlobal().gUnidadMedidaBL = QStringLiteral("BL");
    gGlobal().gUnidadMedidaKG = QStringLiteral("KG");
    e.form = new FrmTarsel;
    e.form->show();
    return e;
}

// Selects a mode with the warehouse field's text and runs it once to record
// its statements.
void prepara(Entorno& e, int modo, const QString& deposito)
{
    e.form->txtfields[0]->clear();
    e.form->txtfields[1]->setText(deposito);
    e.form->Option1[modo]->setChecked(true);
    e.form->Option1_Click(modo);
    if (e.sentencias[modo].isEmpty()) {
        gDB().gCnn.clearStatementLog();
        e.form->CmdBuscar_Click();
        e.sentencias[modo] = gDB().gCnn.statementLog();
    }
}

void desdeF9(benchmark::State& state, int modo, const QString& deposito)
{
    Entorno& e = entorno();
    prepara(e, modo, deposito);
    for (auto _ : state)
        e.form->CmdBuscar_Click();
    state.counters["filas"] = double(e.form->Motor().Lista2().CantidadFilas());
    state.counters["columnas"] = double(e.form->Motor().Lista2().CantidadColumnas());
}

void soloMotor(benchmark::State& state, int modo, const QString& deposito)
{
    Entorno& e = entorno();
    prepara(e, modo, deposito);
    ado::Connection& cn = gDB().gCnn;
    long valores = 0;
    for (auto _ : state) {
        valores = leeSentencias(cn, e.sentencias[modo]);
    }
    state.counters["sentencias"] = double(e.sentencias[modo].size());
    state.counters["valores"] = double(valores);
}

void BM_Saldos_DesdeF9(benchmark::State& state) { desdeF9(state, ModoSaldos, QStringLiteral("1")); }
void BM_Saldos_SoloMotor(benchmark::State& state) { soloMotor(state, ModoSaldos, QStringLiteral("1")); }
void BM_SaldosPorDeposito_DesdeF9(benchmark::State& state) { desdeF9(state, ModoSaldosDeposito, QString()); }
void BM_SaldosPorDeposito_SoloMotor(benchmark::State& state) { soloMotor(state, ModoSaldosDeposito, QString()); }

BENCHMARK(BM_Saldos_DesdeF9)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Saldos_SoloMotor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaldosPorDeposito_DesdeF9)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaldosPorDeposito_SoloMotor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv);
}
