// Opening the tree dialog over 10,000 accounts whose codes nest by prefix
// (10 groups x 10 sub-groups x 100 accounts, plus the groups themselves):
// the statement through the shared data-access object, the prefix search for
// each node's parent and the tree model, against the SQLite C API alone
// reading the same rows.
//
//   bench_lookup_tree [google benchmark flags]
//
// links: kelo_lookup kelo_dbschema
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchComun.h"
#include "db/sqlite/DbSchema.h"
#include "lookup/Lib_FrmCons3Tree.h"

namespace {

QTemporaryDir* gDir = nullptr;
const char* kSql = "SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo";

void armaBase()
{
    static bool hecho = false;
    if (hecho)
        return;
    hecho = true;
    gDir = new QTemporaryDir();
    qputenv("KELO_DATADIR", gDir->path().toUtf8());
    sqlite3* db = dbschema::openDatabase(gDir->filePath(QStringLiteral("ARBOL.db")), true);
    dbschema::applySchema(db, dbschema::Kind::Main);
    dbschema::exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES (?1, ?2, 'G')", -1, &st, nullptr);
    const auto agrega = [&](const QString& codigo) {
        const QByteArray c = codigo.toUtf8();
        const QByteArray d = (QStringLiteral("CUENTA ") + codigo).toUtf8();
        sqlite3_bind_text(st, 1, c.constData(), c.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, d.constData(), d.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    for (int g = 1; g <= 10; ++g) {
        agrega(QString::number(g % 10));
        for (int s = 0; s < 10; ++s) {
            agrega(QStringLiteral("%1%2").arg(g % 10).arg(s));
            for (int c = 0; c < 98; ++c)
                agrega(QStringLiteral("%1%2%3").arg(g % 10).arg(s).arg(c, 2, 10, QLatin1Char('0')));
        }
    }
    sqlite3_finalize(st);
    dbschema::exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    benchcomun::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("ARBOL"));
}

void BM_TreeDialog(benchmark::State& state)
{
    armaBase();
    int nodos = 0;
    for (auto _ : state) {
        Lib_FrmCons3Tree dlg;
        dlg.sql = QString::fromLatin1(kSql);
        dlg.Form_Load();
        nodos = dlg.CantidadNodos();
    }
    state.counters["nodes"] = nodos;
}
BENCHMARK(BM_TreeDialog)->Unit(benchmark::kMillisecond);

void BM_SqliteOnly(benchmark::State& state)
{
    armaBase();
    sqlite3* db = dbschema::openDatabase(gDir->filePath(QStringLiteral("ARBOL.db")), false);
    int filas = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSql, -1, &st, nullptr);
        filas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++filas;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.counters["rows"] = filas;
}
BENCHMARK(BM_SqliteOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int r = benchcomun::corre(argc, argv);
    delete gDir;
    return r;
}
