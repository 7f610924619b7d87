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
// Mode 6 also runs against its set-based reference: the same list from one
// query on the SQLite C API (ReferenciaConjunto.h), checked byte for byte
// against the program's list before anything is timed.
//
// The shop is generated once into $KELO_BENCH_MODES_DIR (default
// /tmp/kelo-bench-modes) and reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

#include "BenchComun.h"
#include "ReferenciaConjunto.h"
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
    QString archivo;
    QStringList sentencias[14];
};

Entorno& entorno()
{
    static Entorno e;
    if (e.form)
        return e;
    const QString carpeta = qEnvironmentVariable("KELO_BENCH_MODES_DIR", QStringLiteral("/tmp/kelo-bench-modes"));
    const QString archivo = carpeta + QStringLiteral("/KELO.db");
    e.archivo = archivo;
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

// Every cell of every row of a result list, as text.
std::string volcadoLista(const ListaResultado& l)
{
    return benchcomun::volcado(l, &ListaResultado::CantidadFilas, &ListaResultado::CantidadColumnas);
}

// Mode 6 with a warehouse: the balances of all articles from one query.
std::string volcadoSaldos(const QString& archivo, const QByteArray& deposito)
{
    using namespace referencia;
    sqlite3* db = abre(archivo);
    // The rates of currencies 2 to 5: today's row, else the last one before.
    std::int64_t tasas[6] = {0, 10000, 0, 0, 0, 0};
    {
        sqlite3_stmt* st = prepara(db, "SELECT Moneda2, moneda3, moneda4, moneda5, 1 FROM TA_COTIZACION "
                                       "WHERE fecha_hora = date('now', 'localtime') || ' 00:00:00' "
                                       "UNION ALL SELECT * FROM (SELECT Moneda2, moneda3, moneda4, moneda5, 2 FROM "
                                       "TA_COTIZACION WHERE fecha_hora < date('now', 'localtime') || ' 00:00:00' "
                                       "ORDER BY fecha_hora DESC LIMIT 1)");
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int m = 2; m <= 5; ++m)
                tasas[m] = sqlite3_column_type(st, m - 2) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, m - 2));
        else
            for (int m = 2; m <= 5; ++m)
                tasas[m] = 10000;
        sqlite3_finalize(st);
    }
    sqlite3_stmt* st = prepara(db,
        "WITH comp AS (SELECT a.IDArticulo AS art, trim(a.IdDeposito) AS dep, SUM(a.SALDO) AS saldo, "
        "SUM(IFNULL(b.CANT_BL, 0)) AS cant_bl FROM VT_V_MV_INSUMOS_SALDOSRM a LEFT JOIN V_MV_Stock b ON a.TC = b.TC "
        "AND a.IDCOMPROBANTE = b.IDCOMPROBANTE AND a.IDARTICULO = b.IDArticulo WHERE a.TC <> 'PR' "
        "AND a.iddeposito = ?1 GROUP BY a.IDArticulo, a.IdDeposito), "
        "bl AS (SELECT IDARTICULO AS art, IDDEPOSITO AS dep, SUM(Cant_BL) AS bultos FROM MV_STOCK "
        "WHERE (ANULADO = 0 OR ANULADO IS NULL) AND IDDEPOSITO = ?1 GROUP BY IDARTICULO, IDDEPOSITO) "
        "SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, a.Stock, a.Deposito, a.descRubro, a.Costo, a.Moneda, "
        "e.COEFICIENTE, bl.bultos, comp.saldo, comp.cant_bl "
        "FROM STK_MA_ARTICULOS a LEFT JOIN S_TA_EQUIV e ON a.IDARTICULO = e.IDARTICULO AND a.IDUNIDAD = "
        "e.IDUNIDAD_EQUIV AND e.idunidad = 'BL' "
        "LEFT JOIN bl ON bl.art = a.IdArticulo AND bl.dep = a.Deposito "
        "LEFT JOIN comp ON comp.art = a.IdArticulo AND comp.dep = trim(a.Deposito) "
        "WHERE (a.Suspendido = 0 OR a.Suspendido IS NULL) AND (a.no_controla_stock = 0 OR a.no_controla_stock IS NULL) "
        "AND a.Deposito = ?1 ORDER BY a.IdArticulo");
    sqlite3_bind_text(st, 1, deposito.constData(), int(deposito.size()), SQLITE_STATIC);
    std::string out;
    std::int64_t total = 0;
    long filas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++filas;
        const double stock = sqlite3_column_double(st, 3);
        double bultos = 0;
        if (sqlite3_column_type(st, 9) != SQLITE_NULL) {
            // A whole number, half to even.
            const double b = sqlite3_column_double(st, 9);
            bultos = std::nearbyint(b);
        }
        const double coef = sqlite3_column_type(st, 8) == SQLITE_NULL ? 0 : sqlite3_column_double(st, 8);
        std::string unidad = referencia::texto(st, 2);
        std::string mayus = unidad;
        for (char& ch : mayus)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (mayus != "KG" && coef > 0 && bultos * coef < stock)
            bultos = stock / coef;
        const std::int64_t costo = sqlite3_column_type(st, 6) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, 6));
        const int moneda = std::atoi(referencia::texto(st, 7).c_str());
        const std::int64_t costoFila = moneda > 1 ? producto(costo, moneda <= 5 ? tasas[moneda] : 0) : costo;
        std::int64_t costoTotal = producto(diezMilesimos(stock), costoFila);
        if (costoTotal < 0)
            costoTotal = 0;
        total += costoTotal;
        out += referencia::texto(st, 0);
        out += '\t' + recorta(referencia::texto(st, 1));
        out += '\t' + recorta(unidad);
        out += '\t' + numero(stock);
        out += '\t' + numero(bultos);
        out += '\t' + recorta(referencia::texto(st, 4));
        out += '\t' + recorta(referencia::texto(st, 5));
        out += '\t' + derecha(agrupado(fijo(costoFila, 2)), 12);
        out += '\t' + (sqlite3_column_type(st, 10) == SQLITE_NULL ? std::string("0") : numero(sqlite3_column_double(st, 10)));
        out += '\t' + (sqlite3_column_type(st, 11) == SQLITE_NULL ? std::string("0") : numero(sqlite3_column_double(st, 11)));
        out += '\t' + derecha(agrupado(fijo(costoTotal, 2)), 15);
        out += '\n';
    }
    sqlite3_finalize(st);
    if (filas > 0)
        out += "\t*** TOTAL ***\t\t\t\t\t\t\t\t\t" + derecha(agrupado(fijo(total, 2)), 15) + "\n";
    sqlite3_close(db);
    return out;
}

const QByteArray kDeposito1 = "   1";

// Selects a mode with the warehouse field's text and runs it once to record
// its statements.
void prepara(Entorno& e, int modo, const QString& deposito)
{
    e.form->txtfields[0]->clear();
    e.form->txtfields[1]->setText(deposito);
    e.form->Option1[modo]->setChecked(true);
    e.form->Option1_Click(modo);
    if (e.sentencias[modo].isEmpty()) {
        ado::Connection::setCompleteStatementLog(true);
        gDB().gCnn.clearStatementLog();
        e.form->CmdBuscar_Click();
        e.sentencias[modo] = gDB().gCnn.statementLog();
        ado::Connection::setCompleteStatementLog(false);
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
void BM_Saldos_Referencia(benchmark::State& state)
{
    Entorno& e = entorno();
    prepara(e, ModoSaldos, QStringLiteral("1"));
    // The reference must give the very same list before anything is timed.
    e.form->CmdBuscar_Click();
    const std::string programa = volcadoLista(e.form->Motor().Lista2());
    const std::string conjunto = volcadoSaldos(e.archivo, kDeposito1);
    referencia::exigeIguales(programa, conjunto, "mode 6");
    size_t bytes = 0;
    for (auto _ : state)
        bytes = volcadoSaldos(e.archivo, kDeposito1).size();
    state.counters["bytes"] = double(bytes);
}
void BM_Saldos_SoloMotor(benchmark::State& state) { soloMotor(state, ModoSaldos, QStringLiteral("1")); }
void BM_SaldosPorDeposito_DesdeF9(benchmark::State& state) { desdeF9(state, ModoSaldosDeposito, QString()); }
void BM_SaldosPorDeposito_SoloMotor(benchmark::State& state) { soloMotor(state, ModoSaldosDeposito, QString()); }

BENCHMARK(BM_Saldos_DesdeF9)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Saldos_SoloMotor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Saldos_Referencia)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaldosPorDeposito_DesdeF9)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaldosPorDeposito_SoloMotor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv);
}
