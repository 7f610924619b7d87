// Opening and walking a 1,000,000-row recordset against a raw sqlite3_step
// loop over the same query, and the memory the snapshot holds against the
// size of the data it holds.
//
//   bench_ado_snapshot [--rows=N] [google benchmark flags]
//
// Counters: raw_MB = sum of the values' sizes as SQLite hands them (text
// bytes, 8 per number), heap_MB = heap the open recordset holds (glibc's
// allocator statistics before and after), ratio = heap_MB / raw_MB; open_ms,
// walk_ms and close_ms split the fastest iteration's time, best_ms is the
// fastest iteration of each. The machines these run on are shared and their
// speed drifts, so each recordset iteration is compared with a raw loop run
// just before it: vs_raw = the median of those ratios; vs_raw_best = the
// recordset's best_ms / the raw loop's; vs_typed = the median of the ratios to
// the raw loop that reads each value's type first, as a recordset must.
//
// links: kelo_ado kelo_vb
#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"

namespace {

long long gRows = 1000000;
QTemporaryDir* gDir = nullptr;
QString gFile;
double gRawBytes = 0;
double gRawBestMs = 0;

const char* kQuery = "SELECT ID, NOMBRE, CANTIDAD, PRECIO, FECHA FROM MOVIMIENTOS";

void buildDatabase()
{
    gDir = new QTemporaryDir();
    gFile = gDir->filePath(QStringLiteral("BENCH.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(gFile).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE MOVIMIENTOS (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(40), CANTIDAD INT, PRECIO FLOAT, "
                 "FECHA DATETIME); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MOVIMIENTOS VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    char text[64];
    char date[32];
    for (long long i = 1; i <= gRows; ++i) {
        const int n = snprintf(text, sizeof text, "Articulo de prueba numero %lld", i * 7919 % 1000003);
        snprintf(date, sizeof date, "20%02lld-%02lld-%02lld %02lld:%02lld:00", 10 + i % 15, 1 + i % 12, 1 + i % 28, i % 24,
                 i % 60);
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_text(ins, 2, text, n, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 3, i % 1000);
        sqlite3_bind_double(ins, 4, double(i % 10000) / 100.0);
        sqlite3_bind_text(ins, 5, date, 19, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    qputenv("KELO_DATADIR", QFile::encodeName(gDir->path()));
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// One raw loop over the query: every column of every row read as SQLite
// hands it out. `typed` reads each value as a result of unknown column types
// must be read, its type first (a Null apart from 0, a text in a number
// column); otherwise each column is read as the type this table gives it.
// Returns the milliseconds it took.
double rawLoop(sqlite3* db, bool typed, long long* rowsOut)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    double raw = 0;
    long long rows = 0;
    if (typed) {
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_value_int64(v)); raw += 8; break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_value_double(v)); raw += 8; break;
                case SQLITE_NULL: break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_value_text(v));
                    raw += sqlite3_value_bytes(v);
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_value_blob(v));
                    raw += sqlite3_value_bytes(v);
                    break;
                }
            }
            ++rows;
        }
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            raw += 8 + sqlite3_column_bytes(st, 1);
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 2));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
            raw += 8 + 8 + sqlite3_column_bytes(st, 4);
            ++rows;
        }
    }
    sqlite3_finalize(st);
    gRawBytes = raw;
    if (rowsOut)
        *rowsOut = rows;
    return double(timer.nsecsElapsed()) / 1e6;
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(gFile).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

void BM_RawSqliteStep(benchmark::State& state)
{
    sqlite3* db = openRaw();
    double best = 0;
    for (auto _ : state) {
        long long rows = 0;
        const double ms = rawLoop(db, false, &rows);
        best = best == 0 ? ms : std::min(best, ms);
        state.counters["rows"] = double(rows);
    }
    gRawBestMs = best;
    state.counters["best_ms"] = best;
    state.counters["raw_MB"] = gRawBytes / 1e6;
    sqlite3_close(db);
}

void BM_RecordsetOpenAndWalk(benchmark::State& state)
{
    ado::Connection conn;
    conn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =BENCH;UId=BENCH;Pwd=BENCH;"));
    double heap = 0;
    double openMs = 0;
    double walkMs = 0;
    double closeMs = 0;
    double best = 0;
    std::vector<double> pairs;        // each iteration against the raw loops run just before it
    std::vector<double> typedPairs;
    sqlite3* raw = openRaw();
    for (auto _ : state) {
        state.PauseTiming();
        const double rawMs = rawLoop(raw, false, nullptr);
        const double typedMs = rawLoop(raw, true, nullptr);
        // The previous iteration's store is freed on a helper thread.
        ado::ColumnStore::waitForReleases();
        malloc_trim(0);
        const size_t before = heapInUse();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ado::Recordset rs;
        rs.setCursorLocation(ado::adUseClient);
        rs.Open(QString::fromLatin1(kQuery), conn, ado::adOpenStatic, ado::adLockReadOnly);
        const double open = double(timer.nsecsElapsed()) / 1e6;
        heap = double(heapInUse() - before);
        timer.restart();
        const int n = rs.fields().Count();
        long long rows = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            for (int c = 0; c < n; ++c)
                benchmark::DoNotOptimize(rs(c).Value());
            ++rows;
        }
        const double walk = double(timer.nsecsElapsed()) / 1e6;
        state.counters["rows"] = double(rows);
        timer.restart();
        rs.Close();
        const double close = double(timer.nsecsElapsed()) / 1e6;
        // The heap is measured between the two clocks and counted in neither.
        const double ms = open + walk + close;
        pairs.push_back(ms / rawMs);
        typedPairs.push_back(ms / typedMs);
        if (best == 0 || ms < best) {
            best = ms;
            openMs = open;
            walkMs = walk;
            closeMs = close;
        }
    }
    sqlite3_close(raw);
    state.counters["best_ms"] = best;
    if (gRawBestMs > 0)
        state.counters["vs_raw_best"] = best / gRawBestMs;
    std::sort(pairs.begin(), pairs.end());
    std::sort(typedPairs.begin(), typedPairs.end());
    if (!pairs.empty()) {
        state.counters["vs_raw"] = pairs[pairs.size() / 2];
        state.counters["vs_typed"] = typedPairs[typedPairs.size() / 2];
    }
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["open_ms"] = openMs;
    state.counters["walk_ms"] = walkMs;
    state.counters["close_ms"] = closeMs;
    if (gRawBytes > 0)
        state.counters["ratio"] = heap / gRawBytes;
    conn.Close();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--rows=", 7) == 0)
            gRows = QByteArray(argv[i] + 7).toLongLong();
    QCoreApplication app(argc, argv);
    buildDatabase();
    benchmark::RegisterBenchmark("RawSqliteStep", BM_RawSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("RecordsetOpenAndWalk", BM_RecordsetOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(9);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gDir;
    return 0;
}
