// The T-SQL rewrite of the embedded engine on long statements: one level
// holding a long list (a WHERE of many conditions, an IN list, a CASE of many
// branches, many UNION members, a long concatenation). Each pass reads a
// level once, so the time per item stays the same as the list grows.
//
// Each statement is measured at its full size against SQLite's own reading
// of the same text (sqlite3_complete walks every token of it: no rewrite can
// read a statement for less), and at its full size against the statement of
// a tenth of its items rewritten ten times: the same number of items, so the
// ratio is how much more an item costs in the long statement, which stays
// under 1.5 when the rewrite's cost grows with the statement's length. The
// time per item at both sizes is printed too. The rewrite's output must be a
// complete statement, or the run fails.
//
//   bench_tsql_rewrite
//
// links: kelo_ado kelo_vb
#include <QString>
#include <cstdio>
#include <functional>
#include <string>
#include <sqlite3.h>

#include "Pares.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace {

// The rewrite reads the declared types of the table's columns, as the engine does.
class Esquema : public ado::tsql::Schema {
public:
    Esquema()
    {
        ado::SqliteEngine::configureLibrary();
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

struct Caso {
    const char* nombre;
    int n;
    std::function<QString(int)> sentencia;
};

bool reescribe(const Caso& c)
{
    Esquema esquema;
    const QString tsql = c.sentencia(c.n);
    const QByteArray texto = tsql.toUtf8();
    QVector<ado::tsql::Statement> salida;
    try {
        salida = ado::tsql::translate(tsql, &esquema);
    } catch (...) {
        std::fprintf(stderr, "%s: the rewrite failed on %d items\n", c.nombre, c.n);
        return false;
    }
    const QByteArray sql = salida.size() == 1 ? salida[0].sql.toUtf8() + ';' : QByteArray();
    if (salida.size() != 1 || salida[0].kind != ado::tsql::Statement::Sql || !sqlite3_complete(sql.constData())) {
        std::fprintf(stderr, "%s: the rewrite's output is not a complete statement\n", c.nombre);
        return false;
    }
    const pares::Medida m = pares::mide(
        std::string("reescritura T-SQL, ") + c.nombre, 0,
        [&] { pares::usa(ado::tsql::translate(tsql, &esquema)); },
        [&] { pares::usa(sqlite3_complete(texto.constData())); });
    // Linear: an item costs the same in the long statement as in ten of a
    // tenth of its length.
    const QString chica = c.sentencia(c.n / 10);
    const pares::Medida g = pares::mide(
        std::string("reescritura T-SQL, ") + c.nombre + ", " + std::to_string(c.n) + " items frente a 10 veces "
            + std::to_string(c.n / 10),
        1.5, [&] { pares::usa(ado::tsql::translate(tsql, &esquema)); },
        [&] {
            for (int i = 0; i < 10; ++i)
                pares::usa(ado::tsql::translate(chica, &esquema));
        });
    if (g.programa > 0)
        std::printf("INFO %s: %.3f us por item con %d items, %.3f us con %d\n", c.nombre, g.programa * 1000 / c.n, c.n,
                    g.referencia * 1000 / c.n, c.n / 10);
    return true;
}

} // namespace

int main()
{
    const Caso casos[] = {
        {"WHERE de muchas condiciones", 200000,
         [](int n) {
             return QStringLiteral("SELECT * FROM dbo.t WITH (NOLOCK) WHERE ") + veces("g = 'a' AND f = '01/02/2020' AND ", n / 2)
                    + QStringLiteral("a = 1");
         }},
        {"lista IN", 200000,
         [](int n) { return QStringLiteral("SELECT * FROM t WHERE f IN (") + veces("'01/02/2020', ", n) + QStringLiteral("'01/02/2020')"); }},
        {"CASE de muchas ramas", 200000,
         [](int n) { return QStringLiteral("SELECT CASE a ") + veces("WHEN 1 THEN f ", n) + QStringLiteral("ELSE '01/02/2020' END FROM t"); }},
        {"UNION de muchas partes", 20000,
         [](int n) {
             return veces("SELECT TOP 1 a FROM dbo.t (NOLOCK) UNION ALL ", n) + QStringLiteral("SELECT TOP 1 a FROM t ORDER BY a");
         }},
        {"concatenacion larga", 200000,
         [](int n) { return QStringLiteral("SELECT g") + veces(" + 'a' + g", n) + QStringLiteral(" FROM t"); }},
    };
    bool bien = true;
    for (const Caso& c : casos)
        bien = reescribe(c) && bien;
    return bien ? 0 : 1;
}
