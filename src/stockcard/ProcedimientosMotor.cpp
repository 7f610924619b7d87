#include "stockcard/ProcedimientosMotor.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/TextoSql.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/Values.h"
#include "platform/ado/sqlite/Collation.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Currency.h"

namespace {

// An error of a routine as the server reports it.
[[noreturn]] void falla(const QString& texto, const char* estado, long nativo)
{
    throw vb::VbError(vb::ErrInfo{ado::err::CommandError, texto, QStringLiteral("Microsoft OLE DB Provider for SQL Server"),
                                  QString::fromLatin1(estado), nativo});
}

// A table or column name given as an argument: a plain identifier (an
// owner prefix "dbo." allowed), never a piece of SQL.
QString identificador(const QString& texto, const char* que)
{
    static const QRegularExpression patron(QStringLiteral("^(?:dbo\\.)?[A-Za-z_][A-Za-z0-9_]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = texto.trimmed();
    if (!patron.match(t).hasMatch())
        falla(QStringLiteral("pr_crosstab: %1 no válido: '%2'.").arg(QString::fromLatin1(que), t), "42000", 50000);
    return t;
}

QString entreComillas(QString texto)
{
    return QLatin1Char('\'') + textosql::ComillasSql(texto) + QLatin1Char('\'');
}

// The result of the last statement of a translated batch that returns rows.
ado::StatementResult ultimoConFilas(const QVector<ado::StatementResult>& resultados)
{
    for (qsizetype i = resultados.size() - 1; i >= 0; --i)
        if (resultados.at(i).hasRows)
            return resultados.at(i);
    return ado::StatementResult();
}

// The crossing read in one pass. The database's crossing (below) reads the
// table twice, once for the pivot values and once grouping every row; a view
// whose rows SQLite cannot merge into those queries (a union, or a view that
// groups) is then computed whole, every column of it, twice. For the stock
// views the rows are instead read once with the few columns the crossing
// needs, from a view SQLite merges into the reading (the plain stock view, or
// the flat form of the size/colour one, ext_stockcard.sql), and put together
// here exactly as the database's crossing puts them: the same groups, the
// same sums, the same columns with the same types and values, in the same
// order. Where this cannot be sure of that, the database's crossing runs.
namespace unaLectura {

// The stock views this serves, and the view each is read from.
struct Fuente {
    const char* vista;
    const char* lectura;   // a view with the same rows in columns of the same names
    bool partes;           // the reading tells, in kelo_parte, the part of the view a row comes from
    bool stockExacto;      // the stock read from kelo_stock (Stock may read a whole sum as a whole number)
};
constexpr Fuente kFuentes[] = {
    {"STK_MA_ARTICULOS", "STK_MA_ARTICULOS", false, false},
    {"Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor", "Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana", true, true},
};

// A value as SQLite holds it; a text's bytes lie in the reading's buffer.
struct Celda {
    enum Tipo : unsigned char { Nulo, Entero, Real, Texto };
    union {
        qint64 entero = 0;
        double real;
        struct {
            quint32 desde;
            quint32 largo;
        };
    };
    Tipo tipo = Nulo;
};

enum class Colacion { Binaria, Codigos };

// The rows read: per row, the grouping columns, then the pivot and the value.
struct Lectura {
    int columnas = 0;              // grouping columns + 2
    ado::ChunkedArray<Celda> celdas;   // row r, column c: celdas[r * columnas + c] (growing moves none)
    std::vector<int> partes;       // part of the view of each row (empty when the view has one)
    std::string textos;
    std::vector<Colacion> colaciones;   // of the grouping columns and the pivot

    qsizetype filas() const { return columnas ? qsizetype(celdas.size()) / columnas : 0; }
    const Celda& celda(qsizetype fila, int columna) const { return celdas[fila * columnas + columna]; }
    std::string_view texto(const Celda& c) const { return std::string_view(textos.data() + c.desde, c.largo); }
};

// SQLite's order of two values under a collation: Null, numbers (whole and
// real compared exactly), texts.
int compara(const Lectura& l, const Celda& a, const Celda& b, Colacion colacion)
{
    auto clase = [](const Celda& c) { return c.tipo == Celda::Nulo ? 0 : c.tipo == Celda::Texto ? 2 : 1; };
    const int ca = clase(a);
    const int cb = clase(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        if (a.tipo == Celda::Entero && b.tipo == Celda::Entero)
            return a.entero < b.entero ? -1 : (a.entero > b.entero ? 1 : 0);
        const long double x = a.tipo == Celda::Entero ? static_cast<long double>(a.entero) : a.real;
        const long double y = b.tipo == Celda::Entero ? static_cast<long double>(b.entero) : b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.desde == b.desde && a.largo == b.largo)
        return 0;   // the same bytes (a text repeated from the row before is kept once)
    const std::string_view x = l.texto(a);
    const std::string_view y = l.texto(b);
    if (colacion == Colacion::Codigos)
        return ado::tsql::compareCollated(reinterpret_cast<const unsigned char*>(x.data()), int(x.size()),
                                          reinterpret_cast<const unsigned char*>(y.data()), int(y.size()));
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// The grouping key of two rows, column by column.
int comparaClaves(const Lectura& l, qsizetype a, qsizetype b, int grupos)
{
    for (int c = 0; c < grupos; ++c)
        if (const int r = compara(l, l.celda(a, c), l.celda(b, c), l.colaciones[size_t(c)]))
            return r;
    return 0;
}

// The collation SQLite compares a result column under: the one its table
// column is declared with; none known for an expression.
std::optional<Colacion> colacionDe(sqlite3* db, sqlite3_stmt* st, int c)
{
    const char* tabla = sqlite3_column_table_name(st, c);
    const char* columna = sqlite3_column_origin_name(st, c);
    if (!tabla || !columna)
        return std::nullopt;
    const char* colacion = nullptr;
    if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(st, c), tabla, columna, nullptr, &colacion,
                                      nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    if (!colacion || qstricmp(colacion, "BINARY") == 0)
        return Colacion::Binaria;
    if (qstricmp(colacion, ado::tsql::kTextCollation) == 0)
        return Colacion::Codigos;
    return std::nullopt;
}

struct Sentencia {
    sqlite3_stmt* st = nullptr;
    ~Sentencia() { sqlite3_finalize(st); }
};

// Reads `sql` (the engine's SQL of one SELECT): the grouping columns, pivot
// and value of every row, and the part of the view when asked. Nothing when
// it does not prepare or holds what the crossing here does not cover.
std::optional<Lectura> lee(sqlite3* db, const QString& sql, int grupos, bool partes)
{
    Sentencia s;
    const QByteArray texto = sql.toUtf8();
    const char* resto = nullptr;
    if (sqlite3_prepare_v2(db, texto.constData(), int(texto.size()), &s.st, &resto) != SQLITE_OK || !s.st)
        return std::nullopt;
    for (; resto && *resto; ++resto)
        if (*resto != ' ' && *resto != ';' && *resto != '\n' && *resto != '\r' && *resto != '\t')
            return std::nullopt;
    Lectura l;
    l.columnas = grupos + 2;
    if (sqlite3_column_count(s.st) != l.columnas + (partes ? 1 : 0))
        return std::nullopt;
    for (int c = 0; c <= grupos; ++c) {
        const std::optional<Colacion> colacion = colacionDe(db, s.st, c);
        if (!colacion)
            return std::nullopt;
        l.colaciones.push_back(*colacion);
    }
    const int pivote = grupos;
    const int valor = grupos + 1;
    // The cells of the row before: a text that repeats it (an article's
    // columns on each of its warehouse rows) is kept once.
    std::vector<Celda> previa(size_t(l.columnas));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        for (int c = 0; c < l.columnas; ++c) {
            Celda celda;
            sqlite3_value* v = sqlite3_column_value(s.st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER:
                celda.tipo = Celda::Entero;
                celda.entero = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                celda.tipo = Celda::Real;
                celda.real = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const int n = sqlite3_value_bytes(v);
                const Celda& antes = previa[size_t(c)];
                if (antes.tipo == Celda::Texto && antes.largo == quint32(n)
                    && std::memcmp(l.textos.data() + antes.desde, p, size_t(n)) == 0) {
                    celda = antes;
                    break;
                }
                if (l.textos.size() + size_t(n) > 0xFFFFFFFFu)
                    return std::nullopt;
                celda.tipo = Celda::Texto;
                celda.desde = quint32(l.textos.size());
                celda.largo = quint32(n);
                l.textos.append(p, size_t(n));
                break;
            }
            default: return std::nullopt;   // a blob
            }
            // Pivot values are texts; the values summed are numbers.
            if ((c == pivote && celda.tipo != Celda::Nulo && celda.tipo != Celda::Texto)
                || (c == valor && celda.tipo == Celda::Texto))
                return std::nullopt;
            l.celdas.push_back(celda);
            previa[size_t(c)] = celda;
        }
        if (partes)
            l.partes.push_back(sqlite3_column_int(s.st, l.columnas));
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;   // the database's crossing meets the failure again and reports it
    return l;
}

// SUM as SQLite adds up: whole numbers exactly until a real comes.
struct Suma {
    qint64 entero = 0;
    double real = 0;
    bool aproximada = false;
    bool cuenta = false;

    // False on a whole-number overflow (the database's sum fails there).
    bool agrega(const Celda& v)
    {
        if (v.tipo == Celda::Nulo)
            return true;
        cuenta = true;
        if (v.tipo == Celda::Real) {
            real += v.real;
            aproximada = true;
            return true;
        }
        real += double(v.entero);
        return aproximada || !qAddOverflow(entero, v.entero, &entero);
    }
    // COALESCE(SUM(...), 0) into the result's store.
    void guarda(ado::ColumnStore& store, int columna) const
    {
        if (aproximada)
            store.putDouble(columna, real);
        else
            store.putInt(columna, cuenta ? entero : 0);
    }
};

// Where the engine keeps the values of a result column: by the column's
// declared type, an expression's values as they come (typed afterwards).
ado::ColumnStore::Kind guardaComo(const ado::ColumnMeta& m)
{
    if (m.baseTable.isEmpty())
        return ado::ColumnStore::Variant;
    switch (m.type) {
    case ado::adSmallInt: case ado::adInteger: case ado::adTinyInt: case ado::adUnsignedTinyInt:
        return ado::ColumnStore::Int32;
    case ado::adBigInt: return ado::ColumnStore::Int64;
    case ado::adSingle: case ado::adDouble: case ado::adCurrency: case ado::adDecimal: case ado::adNumeric:
        return ado::ColumnStore::Double;
    case ado::adBoolean: return ado::ColumnStore::Bool;
    case ado::adDate: case ado::adDBDate: case ado::adDBTimeStamp: return ado::ColumnStore::Date;
    case ado::adBinary: case ado::adVarBinary: case ado::adLongVarBinary: case 0: return ado::ColumnStore::Variant;
    default: return ado::ColumnStore::Text;
    }
}

// A stored value into the result's store, as the engine puts it.
void guarda(ado::ColumnStore& store, int columna, const Lectura& l, const Celda& c)
{
    switch (c.tipo) {
    case Celda::Nulo: store.putNull(columna); break;
    case Celda::Entero: store.putInt(columna, c.entero); break;
    case Celda::Real: store.putDouble(columna, c.real); break;
    case Celda::Texto: {
        const std::string_view t = l.texto(c);
        store.putText(columna, t.data(), int(t.size()));
        break;
    }
    }
}

// The type of a column that is an expression, from its values, as the
// engine gives it. False for what the engine would read otherwise (texts
// beside numbers, texts that may read as dates, other values).
bool tipoPorValores(ado::ColumnMeta& m, QVector<QVariant>& valores)
{
    bool texto = false, numero = false, fechas = true;
    for (const QVariant& v : std::as_const(valores)) {
        switch (v.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: numero = true; break;
        case QMetaType::QString:
            texto = true;
            fechas = fechas && ado::parseStorageDate(v.toString()).isValid();
            break;
        default: return false;
        }
    }
    if (texto && (numero || fechas))
        return false;
    ado::typeExpressionColumn(m, valores, [] { return false; });
    return true;
}

std::optional<ado::StatementResult> cruza(ado::SqliteEngine& motor, const QString& tabla, const QString& pivote,
                                          const QStringList& grupos, const QString& valor, const QString& agregado,
                                          const QString& where, const QString& orden, const QString& prefijo)
{
    if (agregado != QLatin1String("SUM"))
        return std::nullopt;
    const QString nombre = tabla.mid(tabla.lastIndexOf(QLatin1Char('.')) + 1);
    const Fuente* fuente = nullptr;
    for (const Fuente& f : kFuentes)
        if (nombre.compare(QLatin1String(f.vista), Qt::CaseInsensitive) == 0)
            fuente = &f;
    // The rows ordered by the first grouping column: the order the groups
    // come in here.
    if (!fuente || orden.trimmed().compare(QStringLiteral("ORDER BY ") + grupos.first(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const int ng = int(grupos.size());

    // The grouping columns as the database's crossing describes them.
    QStringList seleccion;
    for (const QString& g : grupos)
        seleccion << g + QStringLiteral(" AS [") + g.mid(g.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1Char(']');
    const ado::StatementResult descripcion = ultimoConFilas(motor.run(motor.translate(
        QStringLiteral("SELECT ") + seleccion.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabla
        + QStringLiteral(" WHERE 1 = 0"))));
    if (descripcion.rows.columns.size() != ng)
        return std::nullopt;

    // The rows, in one reading.
    const bool stock = fuente->stockExacto && valor.compare(QLatin1String("STOCK"), Qt::CaseInsensitive) == 0;
    const QString sql = QStringLiteral("SELECT ") + grupos.join(QStringLiteral(", ")) + QStringLiteral(", ") + pivote
                        + QStringLiteral(", ") + (stock ? QStringLiteral("kelo_stock") : valor)
                        + (fuente->partes ? QStringLiteral(", kelo_parte") : QString()) + QStringLiteral(" FROM ")
                        + QLatin1String(fuente->lectura) + where;
    const QVector<ado::tsql::Statement> traducida = motor.translate(sql);
    if (traducida.size() != 1 || traducida.at(0).kind != ado::tsql::Statement::Sql
        || !traducida.at(0).databases.isEmpty())
        return std::nullopt;
    const std::optional<Lectura> leido = lee(motor.handle(), traducida.at(0).sql, ng, fuente->partes);
    if (!leido)
        return std::nullopt;
    const Lectura& l = *leido;
    const qsizetype n = l.filas();

    // The order the database's crossing meets the rows in: the view's parts
    // one after the other.
    std::vector<qsizetype> secuencia;
    secuencia.reserve(size_t(n));
    for (qsizetype r = 0; r < n; ++r)
        if (l.partes.empty() || l.partes[size_t(r)] <= 1)
            secuencia.push_back(r);
    for (qsizetype r = 0; r < n && !l.partes.empty(); ++r)
        if (l.partes[size_t(r)] > 1)
            secuencia.push_back(r);

    // The pivot values (SELECT DISTINCT ... ORDER BY): the first text of each
    // that its collation holds equal, in that collation's order.
    const Colacion colacionPivote = l.colaciones[size_t(ng)];
    std::vector<Celda> valoresPivote;
    std::unordered_map<std::string_view, int> pivotePorTexto;
    std::vector<int> clasePivote(size_t(n), -1);
    for (const qsizetype r : secuencia) {
        const Celda& p = l.celda(r, ng);
        if (p.tipo == Celda::Nulo)
            continue;
        const auto hallado = pivotePorTexto.find(l.texto(p));
        if (hallado != pivotePorTexto.end()) {
            clasePivote[size_t(r)] = hallado->second;
            continue;
        }
        int k = 0;
        while (k < int(valoresPivote.size()) && compara(l, valoresPivote[size_t(k)], p, colacionPivote) != 0)
            ++k;
        if (k == int(valoresPivote.size()))
            valoresPivote.push_back(p);
        pivotePorTexto.emplace(l.texto(p), k);
        clasePivote[size_t(r)] = k;
    }
    std::vector<int> columnaPivote(valoresPivote.size());   // class -> its column among the pivots
    {
        std::vector<int> porOrden(valoresPivote.size());
        for (size_t k = 0; k < porOrden.size(); ++k)
            porOrden[k] = int(k);
        std::sort(porOrden.begin(), porOrden.end(), [&](int a, int b) {
            return compara(l, valoresPivote[size_t(a)], valoresPivote[size_t(b)], colacionPivote) < 0;
        });
        for (size_t j = 0; j < porOrden.size(); ++j)
            columnaPivote[size_t(porOrden[j])] = int(j);
    }

    // The groups (GROUP BY): runs of rows with the same key as they come,
    // ordered by key (equal keys keep the order they came in) and joined
    // where their keys are equal: the rows of each group in the order met,
    // the groups in the order of their keys.
    struct Tramo {
        size_t desde, hasta;   // in secuencia
    };
    std::vector<Tramo> tramos;
    for (size_t i = 0; i < secuencia.size();) {
        size_t j = i + 1;
        while (j < secuencia.size() && comparaClaves(l, secuencia[i], secuencia[j], ng) == 0)
            ++j;
        tramos.push_back({i, j});
        i = j;
    }
    const auto antesTramo = [&](const Tramo& a, const Tramo& b) {
        return comparaClaves(l, secuencia[a.desde], secuencia[b.desde], ng) < 0;
    };
    // The rows mostly come in key order already: then there is nothing to move.
    if (!std::is_sorted(tramos.begin(), tramos.end(), antesTramo))
        std::stable_sort(tramos.begin(), tramos.end(), antesTramo);

    const int np = int(valoresPivote.size());
    QVector<ado::ColumnStore::Kind> clases;
    for (const ado::ColumnMeta& m : descripcion.rows.columns)
        clases << guardaComo(m);
    for (int j = 0; j < np; ++j)
        clases << ado::ColumnStore::Variant;
    auto store = std::make_shared<ado::ColumnStore>(clases);
    std::vector<Suma> sumas(static_cast<size_t>(np));
    std::vector<qsizetype> filasGrupo;
    auto parte = [&](qsizetype fila) { return l.partes.empty() ? 1 : l.partes[size_t(fila)]; };
    for (size_t t = 0; t < tramos.size();) {
        size_t u = t + 1;
        while (u < tramos.size() && comparaClaves(l, secuencia[tramos[t].desde], secuencia[tramos[u].desde], ng) == 0)
            ++u;
        // The group's rows in the view's order: its parts one after the
        // other, and in each part by pivot value (the stock's rows by
        // warehouse, as its key keeps them).
        filasGrupo.clear();
        for (size_t k = t; k < u; ++k)
            for (size_t i = tramos[k].desde; i < tramos[k].hasta; ++i)
                filasGrupo.push_back(secuencia[i]);
        // A pivot's place among the pivots stands for its value: Null first,
        // then the values in their collation's order.
        const auto lugar = [&](qsizetype fila) {
            const int c = clasePivote[size_t(fila)];
            return c < 0 ? -1 : columnaPivote[size_t(c)];
        };
        const auto antesFila = [&](qsizetype a, qsizetype b) {
            if (parte(a) != parte(b))
                return parte(a) < parte(b);
            return lugar(a) < lugar(b);
        };
        if (!std::is_sorted(filasGrupo.begin(), filasGrupo.end(), antesFila))
            std::stable_sort(filasGrupo.begin(), filasGrupo.end(), antesFila);
        std::fill(sumas.begin(), sumas.end(), Suma());
        for (const qsizetype fila : filasGrupo) {
            const int c = clasePivote[size_t(fila)];
            if (c >= 0 && !sumas[size_t(columnaPivote[size_t(c)])].agrega(l.celda(fila, ng + 1)))
                return std::nullopt;
        }
        // The grouping columns of the group's first row, then the sums.
        for (int c = 0; c < ng; ++c)
            guarda(*store, c, l, l.celda(filasGrupo.front(), c));
        for (int j = 0; j < np; ++j)
            sumas[size_t(j)].guarda(*store, ng + j);
        store->endRow();
        t = u;
    }
    store->squeeze();

    ado::StatementResult r;
    r.hasRows = true;
    r.rows.columns = descripcion.rows.columns;
    for (int j = 0; j < np; ++j) {
        ado::ColumnMeta m;
        for (size_t k = 0; k < valoresPivote.size(); ++k)
            if (columnaPivote[k] == j) {
                const std::string_view texto = l.texto(valoresPivote[k]);
                m.name = prefijo + QString::fromUtf8(texto.data(), qsizetype(texto.size()));
            }
        r.rows.columns.append(m);
    }
    // The expression columns typed by their values, as the engine types them.
    for (int c = 0; c < ng + np; ++c)
        if (clases[c] == ado::ColumnStore::Variant && !tipoPorValores(r.rows.columns[c], store->variants(c)))
            return std::nullopt;
    r.rows.store = std::move(store);
    return r;
}

} // namespace unaLectura

// exec pr_crosstab: tabla, pivote, agrupación, valor, agregado, condición, orden.
QVector<ado::StatementResult> prCrosstab(ado::SqliteEngine& motor, const QVariantList& args)
{
    if (args.size() < 5)
        falla(QStringLiteral("Procedure or function 'pr_crosstab' expects parameter which was not supplied."), "42000",
              201);
    const QString tabla = identificador(args.value(0).toString(), "tabla");
    const QString pivote = identificador(args.value(1).toString(), "columna pivote");
    QStringList grupos;
    for (const QString& c : args.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        grupos << identificador(c, "columna de agrupación");
    if (grupos.isEmpty())
        falla(QStringLiteral("pr_crosstab: faltan las columnas de agrupación."), "42000", 50000);
    const QString valor = identificador(args.value(3).toString(), "columna de valor");
    const QString agregado = args.value(4).toString().trimmed().toUpper();
    static const QStringList agregados = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                          QStringLiteral("MAX"), QStringLiteral("AVG")};
    if (!agregados.contains(agregado))
        falla(QStringLiteral("pr_crosstab: función de agregado no válida: '%1'.").arg(agregado), "42000", 50000);
    // The condition and the ordering are the caller's own SQL, as the
    // procedure receives them on the server.
    const QString condicion = args.value(5).toString();
    const QString orden = args.value(6).toString();
    const QString where = condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion;
    const QString prefijo = pivote.mid(pivote.lastIndexOf(QLatin1Char('.')) + 1).left(3).toUpper()
                            + QLatin1Char('_');

    if (std::optional<ado::StatementResult> r =
            unaLectura::cruza(motor, tabla, pivote, grupos, valor, agregado, where, orden, prefijo))
        return {*r};

    // The pivot values present among the rows that meet the condition.
    const ado::StatementResult valores = ultimoConFilas(motor.run(motor.translate(
        QStringLiteral("SELECT DISTINCT ") + pivote + QStringLiteral(" FROM ") + tabla + where
        + QStringLiteral(" ORDER BY ") + pivote)));
    QStringList seleccion;
    for (const QString& g : grupos)
        seleccion << g + QStringLiteral(" AS [") + g.mid(g.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1Char(']');
    QString sql = QStringLiteral("SELECT ") + seleccion.join(QStringLiteral(", "));
    for (qsizetype r = 0; r < valores.rows.rowCount(); ++r) {
        const QVariant v = valores.rows.cell(r, 0);
        if (v.isNull())
            continue;
        const QString texto = v.toString();
        QString nombre = prefijo + texto;
        nombre.replace(QLatin1Char(']'), QLatin1String("]]"));
        sql += QStringLiteral(", COALESCE(") + agregado + QStringLiteral("(CASE WHEN ") + pivote
               + QStringLiteral(" = ") + entreComillas(texto) + QStringLiteral(" THEN ") + valor
               + QStringLiteral(" END), 0) AS [") + nombre + QLatin1Char(']');
    }
    sql += QStringLiteral(" FROM ") + tabla + where + QStringLiteral(" GROUP BY ") + grupos.join(QStringLiteral(", "))
           + QLatin1Char(' ') + orden;
    return {ultimoConFilas(motor.run(motor.translate(sql)))};
}

// A date argument as the server reads a date text: the stored form,
// yyyymmdd or day first. One it cannot read fails as the server's conversion
// does (its state and native code), telling the user which date it was.
QDate fechaArgumento(const QVariant& valor)
{
    const QString texto = valor.toString().trimmed();
    const QDateTime d = ado::tsql::dates::parseAny(texto);
    if (!d.isValid())
        falla(ado::tsql::dates::unreadableDate(texto), "22007", 241);
    return d.date();
}

// The leading whole number of a currency code ("2", " 2 ", "2U"); 0 when none.
int numeroMoneda(const QVariant& valor)
{
    const QString t = valor.toString().trimmed();
    int n = 0;
    int i = 0;
    while (i < t.size() && t.at(i).isDigit() && n < 1000)
        n = n * 10 + t.at(i++).digitValue();
    return n;
}

// exec ZK_RP_SALDOVALORIZADO fecha, depósito (the rule: docs/valuation.md).
QVector<ado::StatementResult> saldoValorizado(ado::SqliteEngine& motor, const QVariantList& args)
{
    const QDate fecha = fechaArgumento(args.value(0));
    const QString deposito = gUtiles().FormatoCodigo(args.value(1).toString(), 4);
    const QString hasta = ado::tsql::dates::storage(QDateTime(fecha.addDays(1), QTime(0, 0)));

    // Rates in force at the end of the day: the last row recorded before the next day.
    vb::Currency tasa[6];
    bool hayTasa[6] = {true, true, false, false, false, false};
    tasa[0] = tasa[1] = vb::Currency(1);
    const ado::StatementResult cot = motor.runSql(
        QStringLiteral("SELECT Moneda2, moneda3, moneda4, moneda5 FROM TA_COTIZACION WHERE fecha_hora < ? "
                       "ORDER BY fecha_hora DESC LIMIT 1"),
        {hasta});
    if (cot.rows.rowCount() > 0) {
        for (int m = 2; m <= 5; ++m) {
            const QVariant v = cot.rows.cell(0, m - 2);
            if (!v.isNull() && v.toDouble() > 0) {
                tasa[m] = vb::Currency::fromDouble(v.toDouble());
                hayTasa[m] = true;
            }
        }
    }
    const vb::Currency dolar = hayTasa[2] ? tasa[2] : vb::Currency();

    // Every article in code order with its quantity: the sum of its entries
    // in the warehouse before the next day, read from the index of article,
    // warehouse and date (one short range per article rather than the whole
    // index); Null for an article without any.
    const ado::StatementResult filas = motor.runSql(
        QStringLiteral("SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, (SELECT SUM(m.CANTIDADUD) FROM MV_STOCK m "
                       "WHERE m.IDARTICULO = a.IdArticulo AND m.IDDEPOSITO = ?1 AND m.ANULADO = 0 AND m.FECHA < ?2) "
                       "AS CantidadUD, a.Costo, a.Moneda, a.fhultimocosto FROM V_MA_ARTICULOS a ORDER BY a.IdArticulo"),
        {deposito, hasta});

    ado::StatementResult r;
    r.hasRows = true;
    auto columna = [&](const char* nombre, int tipo) {
        ado::ColumnMeta c;
        c.name = QString::fromLatin1(nombre);
        c.type = tipo;
        r.rows.columns.append(c);
    };
    columna("IdArticulo", ado::adVarChar);
    columna("Descripcion", ado::adVarChar);
    columna("IdUnidad", ado::adVarChar);
    columna("CantidadUD", ado::adNumeric);
    columna("ultimocosto", ado::adCurrency);
    columna("Moneda", ado::adVarChar);
    columna("Valorizado_ars", ado::adCurrency);
    columna("valorizado_dol", ado::adCurrency);
    columna("fechaultimocosto", ado::adDBTimeStamp);
    columna("fechastock", ado::adDBTimeStamp);
    columna("Cotizacion", ado::adCurrency);

    const QDateTime fechaStock(fecha, QTime(0, 0));
    for (qsizetype i = 0; i < filas.rows.rowCount(); ++i) {
        // Only the articles whose quantity is not zero.
        const QVariant cantidad = filas.rows.cell(i, 3);
        if (cantidad.isNull() || cantidad.toDouble() == 0)
            continue;
        const QVariant costo = filas.rows.cell(i, 4);
        const QVariant moneda = filas.rows.cell(i, 5);
        const int m = numeroMoneda(moneda);
        const int indice = m <= 1 ? 1 : m;
        vb::Currency ars;
        if (indice <= 5 && hayTasa[indice])
            ars = vb::Currency::fromDouble(cantidad.toDouble()) * vb::Currency::fromDouble(costo.toDouble())
                  * tasa[indice];
        vb::Currency dol;
        if (dolar > vb::Currency())
            dol = ars / dolar;
        const QVariant ultimaFecha = filas.rows.cell(i, 6);
        QVariant fechaCosto;
        if (!ultimaFecha.isNull()) {
            const QDateTime d = ultimaFecha.typeId() == QMetaType::QDateTime
                                    ? ultimaFecha.toDateTime()
                                    : ado::tsql::dates::parseStorage(ultimaFecha.toString());
            fechaCosto = d.isValid() ? QVariant(d) : QVariant();
        }
        r.rows.appendRow({filas.rows.cell(i, 0), filas.rows.cell(i, 1), filas.rows.cell(i, 2), cantidad, costo, moneda,
                          QVariant(ars.toDouble()), QVariant(dol.toDouble()), fechaCosto, QVariant(fechaStock),
                          QVariant(dolar.toDouble())});
    }
    return {r};
}

} // namespace

void registraProcedimientosFicha()
{
    static std::once_flag una;
    std::call_once(una, [] {
        ado::registerProcedure(QStringLiteral("pr_crosstab"), prCrosstab);
        ado::registerProcedure(QStringLiteral("ZK_RP_SALDOVALORIZADO"), saldoValorizado);
        ado::registerScalarFunction(QStringLiteral("FN_FECHA_YYYYMMDD"), 1, [](const QVariantList& a) -> QVariant {
            const QVariant v = a.value(0);
            if (v.isNull())
                return QVariant();
            const QDateTime d = ado::tsql::dates::parseAnyNaive(v.toString().trimmed());
            if (!d.isValid())
                return QVariant();
            // Years of four digits written straight (the lot statement asks
            // this for every entry without a lot); others as Qt writes them.
            const QDate f = d.date();
            if (f.year() < 1000 || f.year() > 9999)
                return f.toString(QStringLiteral("yyyyMMdd"));
            const int n = f.year() * 10000 + f.month() * 100 + f.day();
            char16_t t[8];
            for (int i = 7, m = n; i >= 0; --i, m /= 10)
                t[i] = char16_t(u'0' + m % 10);
            return QString(reinterpret_cast<const QChar*>(t), 8);
        });
        ado::registerScalarFunction(QStringLiteral("FN_FMT_LEERCODIGO"), 2, [](const QVariantList& a) -> QVariant {
            const QVariant v = a.value(0);
            if (v.isNull())
                return QVariant();
            const int ancho = int(a.value(1).toLongLong());
            return gUtiles().FormatoCodigo(v.toString(), ancho > 0 ? ancho : 25);
        });
    });
}
