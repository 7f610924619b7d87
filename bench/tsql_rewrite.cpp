// The T-SQL rewrite of the embedded engine on long statements: one level
// holding a long list (a WHERE of many conditions, an IN list, a CASE of many
// branches, many UNION members, a long concatenation). Each pass reads a
// level once, so the time per item stays the same as the list grows: the
// BigO line should read N, and time/item the same at every size.
//
//   bench_tsql_rewrite [google benchmark flags]
//
// links: kelo_ado kelo_vb
#include <functional>

#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "platform/ado/sqlite/TsqlDialect.h"

namespace {

// The rewrite reads the declared types of the table's columns, as the engine does.
class Esquema : public ado::tsql::Schema {
public:
    Esquema()
    {
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_, "CREATE TABLE t (f DATETIME, g VARCHAR(20), a INT)", nullptr, nullptr, nullptr);
    }
    ~Esquema() override { sqlite3_close(db_); }
    QVector<Column> columns(const QString&, const QString& table) override
    {
        return ado::tsql::tableColumns(db_, QStringLiteral("main"), table);
    }

private:
    sqlite3* db_ = nullptr;
};

QString veces(const char* pieza, int n)
{
    return QString::fromLatin1(pieza).repeated(n);
}

void reescribe(benchmark::State& state, const std::function<QString(int)>& sentencia)
{
    const int n = int(state.range(0));
    const QString tsql = sentencia(n);
    Esquema esquema;
    for (auto _ : state)
        benchmark::DoNotOptimize(ado::tsql::translate(tsql, &esquema));
    state.SetComplexityN(n);
    state.counters["time/item"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate
                                                                    | benchmark::Counter::kInvert);
}

void Where(benchmark::State& state)
{
    reescribe(state, [](int n) {
        return QStringLiteral("SELECT * FROM dbo.t WITH (NOLOCK) WHERE ") + veces("g = 'a' AND f = '01/02/2020' AND ", n / 2)
            + QStringLiteral("a = 1");
    });
}

void In(benchmark::State& state)
{
    reescribe(state, [](int n) {
        return QStringLiteral("SELECT * FROM t WHERE f IN (") + veces("'01/02/2020', ", n) + QStringLiteral("'01/02/2020')");
    });
}

void Case(benchmark::State& state)
{
    reescribe(state, [](int n) {
        return QStringLiteral("SELECT CASE a ") + veces("WHEN 1 THEN f ", n) + QStringLiteral("ELSE '01/02/2020' END FROM t");
    });
}

void Union(benchmark::State& state)
{
    reescribe(state, [](int n) {
        return veces("SELECT TOP 1 a FROM dbo.t (NOLOCK) UNION ALL ", n) + QStringLiteral("SELECT TOP 1 a FROM t ORDER BY a");
    });
}

void Concatenacion(benchmark::State& state)
{
    reescribe(state, [](int n) { return QStringLiteral("SELECT g") + veces(" + 'a' + g", n) + QStringLiteral(" FROM t"); });
}

} // namespace

BENCHMARK(Where)->RangeMultiplier(10)->Range(20000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(In)->RangeMultiplier(10)->Range(20000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(Case)->RangeMultiplier(10)->Range(20000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(Union)->RangeMultiplier(10)->Range(2000, 20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(Concatenacion)->RangeMultiplier(10)->Range(20000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
