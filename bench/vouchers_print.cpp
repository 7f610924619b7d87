// links: kelo_vouchers kelo_dbschema
//
// Print data of an invoice of 1,000 items (every tenth with a lot, the lots of
// the first ten lines dispatched through customs): GeneraAuxiliarComprobantes
// against the embedded engine alone running the same statements (the
// statement log of one build, replayed in one transaction on the same
// connection: queries opened and every field read, the other statements
// executed).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "BenchComun.h"
#include "data/DB_Dll.h"
#include "platform/ado/StatementLog.h"
#include "db/sqlite/DbSchema.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/Config.h"
#include <sqlite3.h>

namespace {

const QString kId = QStringLiteral("000100004321A");
constexpr int kItems = 1000;

struct Entorno {
    QTemporaryDir dir;
    QStringList sentencias;
};

Entorno& entorno()
{
    static Entorno e;
    static const bool listo = [] {
        Entorno* en = &e;
        QDir().mkpath(en->dir.filePath(QStringLiteral("demo")));
        const QString archivo = en->dir.filePath(QStringLiteral("demo/DEMO.db"));
        dbschema::createDatabase(archivo, dbschema::Kind::Main);
        sqlite3* db = dbschema::openDatabase(archivo, false);
        dbschema::exec(db, QStringLiteral("BEGIN"));
        dbschema::exec(db, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('cfgFechaInicioeFacARCA', 'DATOS', "
                                          "'01/12/2024'), ('CUIT', 'DATOS', '30-71234567-9')"));
        dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, FECHA, IMPORTE, UNEGOCIO, CodCpteAfip) "
                                          "VALUES ('FC', '%1', 0, '2025-01-15 10:00:00', 1234567.89, '   1', 1)").arg(kId));
        dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '%1', '74123456789012')")
                               .arg(kId));
        for (int i = 1; i <= kItems; ++i) {
            const QString art = QStringLiteral("%1").arg(i, 25);
            const QString lote = i % 10 == 0 ? QStringLiteral("'L%1'").arg(i / 10) : QStringLiteral("NULL");
            dbschema::exec(db, QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES ('%1', "
                                              "'Articulo %2', 'P%2')").arg(art).arg(i));
            dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, DESCRIPCION, "
                                              "IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL, NRO_LOTE, NRO_SERIE, "
                                              "CANTIDAD_ORIGEN) VALUES ('FC', '%1', 0, %2, '%3', 'Articulo %2', 'UN', 2, 100, 100, 21, "
                                              "200, %4, %5, 2)")
                                   .arg(kId).arg(i).arg(art, lote, i % 10 == 0 ? QStringLiteral("'2'") : QStringLiteral("NULL")));
        }
        dbschema::exec(db, QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) SELECT 'L' || value, '', '' "
                                          "FROM (WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 10) "
                                          "SELECT value FROM n)"));
        dbschema::exec(db, QStringLiteral("COMMIT"));
        sqlite3_close(db);
        qputenv("KELO_DATADIR", en->dir.path().toUtf8());
        benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gCantidadDecimales = QStringLiteral("2");
        gDB().gCnn.clearStatementLog();
        ado::StatementLog::setComplete(true);
        GeneraAuxiliarComprobantes(QStringLiteral("FC"), kId.left(4), kId.mid(4, 8), kId.mid(12, 1), QStringLiteral("0"), 3);
        for (const QString& s : gDB().gCnn.statementLog())
            if (!s.startsWith(QLatin1String("(write-back)")))
                en->sentencias << s;
        ado::StatementLog::setComplete(false);
        return true;
    }();
    (void)listo;
    return e;
}

void BM_GeneraAuxiliarComprobantes(benchmark::State& state)
{
    entorno();
    for (auto _ : state)
        GeneraAuxiliarComprobantes(QStringLiteral("FC"), kId.left(4), kId.mid(4, 8), kId.mid(12, 1), QStringLiteral("0"), 3);
    state.counters["filas"] = double(gDB().gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")).fields().Item(0).Value().toLongLong());
    state.counters["sentencias"] = double(entorno().sentencias.size());
}

void BM_MotorSolo(benchmark::State& state)
{
    Entorno& e = entorno();
    ado::Connection& cn = gDB().gCnn;
    for (auto _ : state) {
        cn.BeginTrans();
        for (const QString& sql : e.sentencias) {
            ado::Recordset rs = cn.Execute(sql);
            if (rs.State() == ado::adStateOpen) {
                const int n = rs.fields().Count();
                while (!rs.Eof()) {
                    for (int i = 0; i < n; ++i)
                        benchmark::DoNotOptimize(rs(i).Value());
                    rs.MoveNext();
                }
            }
        }
        cn.CommitTrans();
    }
    state.counters["sentencias"] = double(e.sentencias.size());
}

BENCHMARK(BM_GeneraAuxiliarComprobantes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotorSolo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv);
}
