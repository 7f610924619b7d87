// The catalog of the open database: what the rewrite asks of its tables,
// views and functions (SqliteEngine::Catalog), and its tables, their columns
// and their primary keys as the schema recordsets give them.
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <algorithm>
#include <sqlite3.h>

#include "platform/ado/Ado.h"
#include "platform/ado/Values.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/TsqlDateLiterals.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace ado {

using namespace sqlite;

namespace {

// The CREATE VIEW text of view `name` in `schema` (empty: temp, then main);
// empty when there is no such view.
QString viewDefinition(sqlite3* db, const QString& schema, const QString& name)
{
    // SQLite looks an unqualified name up among the temporary objects first, so a temporary view
    // hides one of the same name in main, and this search keeps that order.
    QStringList schemas = schema.isEmpty() ? QStringList{QStringLiteral("temp"), QStringLiteral("main")} : QStringList{schema};
    for (QString each : std::as_const(schemas)) {
        // A schema name cannot be bound as a parameter, so it goes into the text as a quoted
        // identifier with its own quotes doubled: a"b is written "a""b". The loop variable is a
        // copy, which leaves the list as it was.
        each.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QByteArray sql = (QStringLiteral("SELECT sql FROM \"") + each
                                + QStringLiteral("\".sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE"))
                                   .toUtf8();
        StmtGuard g;
        // A schema the connection does not have fails here, at prepare. It counts as having no
        // such view rather than as an error.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &g.st, nullptr) != SQLITE_OK)
            continue;
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(g.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(g.st) == SQLITE_ROW)
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(g.st, 0)));
    }
    return QString();
}

} // namespace

QVector<tsql::Schema::Column> SqliteEngine::Catalog::columns(const QString& database, const QString& table)
{
    // Set before any return, because an empty answer also shapes the translation. rewrite() clears
    // the flag before translating and, when it finds it set, ties the cached result to the schema
    // stamp; without it, a rewrite made while a table was missing would still be served after its
    // creation.
    consulted = true;
    QVector<Column> out;
    if (!engine_.db_)
        return out;
    QString schema;   // the connection's own: its temporary tables, then its database
    if (!database.trimmed().isEmpty() && database.trimmed().compare(engine_.database_, Qt::CaseInsensitive) != 0) {
        try {
            engine_.attach(database);
        } catch (const vb::VbError&) {
            return out;   // no such database (or none to be attached now): nothing known of it
        }
        // This is the name attach() gives the database in ATTACH, so it serves as the schema name
        // below. The connection's own database leaves the schema empty instead.
        schema = database.trimmed();
    }
    QVector<Column> declared = tsql::tableColumns(engine_.db_, schema, table);
    // A view's column that is an expression has no declared type: it holds
    // dates when the view's query gives dates there.
    const bool untyped = std::any_of(declared.cbegin(), declared.cend(), [](const Column& c) { return c.type.isEmpty(); });
    // dateColumns() gets this catalog and can come back to columns() for the tables the view
    // reads, which may be views themselves. The depth count ends that recursion; past kViewDepth
    // the columns simply stay untyped.
    if (untyped && views_ < kViewDepth) {
        const QString definition = viewDefinition(engine_.db_, schema, table);
        if (!definition.isEmpty()) {
            ++views_;
            const std::vector<bool> dates = tsql::dateColumns(definition, this);
            --views_;
            // The flags are matched to the columns by position, so lists of different lengths
            // cannot be paired and no type is filled in.
            if (dates.size() == size_t(declared.size()))
                for (int i = 0; i < declared.size(); ++i)
                    if (declared[i].type.isEmpty() && dates[size_t(i)])
                        declared[i].type = QStringLiteral("DATETIME");
        }
    }
    return declared;
}

QString SqliteEngine::Catalog::functionType(const QString& name)
{
    // The schema stamp also includes the generation of the scalar functions, so registering
    // functions later makes a rewrite that asked here stale.
    consulted = true;
    return scalarFunctionType(name);
}

namespace {

ColumnMeta textColumn(const char* name, long size = 128)
{
    ColumnMeta m;
    m.name = QString::fromLatin1(name);
    m.type = adVarWChar;
    m.definedSize = size;
    return m;
}

ColumnMeta typedColumn(const char* name, int type, long size)
{
    ColumnMeta m;
    m.name = QString::fromLatin1(name);
    m.type = type;
    m.definedSize = size;
    return m;
}

} // namespace

RowSet SqliteEngine::schemaTables()
{
    refuseWhileWaiting();
    RowSet out;
    out.columns = {textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                   textColumn("TABLE_TYPE")};
    // In LIKE an underscore matches any character, so it is escaped to stand for itself.
    // Unescaped, the pattern would also hide a user's table called "sqlites".
    const StatementResult r = runSql(QStringLiteral(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
        "ORDER BY name"));
    for (qsizetype i = 0; i < r.rows.rowCount(); ++i) {
        // Cells lie flat, row after row: the query gives two per row, so row 1 has its name in
        // cell 2 and its type in cell 3. Four go out per row, and schemaColumns() relies on the
        // name being the third.
        out.cells << database_ << QStringLiteral("dbo") << r.rows.cells.at(i * 2)
                  << (r.rows.cells.at(i * 2 + 1).toString() == QLatin1String("view") ? QStringLiteral("VIEW")
                                                                                      : QStringLiteral("TABLE"));
    }
    return out;
}

RowSet SqliteEngine::schemaColumns(const QString& table)
{
    refuseWhileWaiting();
    RowSet out;
    out.columns = {textColumn("TABLE_CATALOG"),
                   textColumn("TABLE_SCHEMA"),
                   textColumn("TABLE_NAME"),
                   textColumn("COLUMN_NAME"),
                   typedColumn("ORDINAL_POSITION", adInteger, 4),
                   typedColumn("IS_NULLABLE", adBoolean, 2),
                   typedColumn("DATA_TYPE", adUnsignedTinyInt, 1),
                   typedColumn("CHARACTER_MAXIMUM_LENGTH", adInteger, 4),
                   typedColumn("NUMERIC_PRECISION", adSmallInt, 2),
                   typedColumn("NUMERIC_SCALE", adSmallInt, 2)};
    QStringList tables;
    if (table.trimmed().isEmpty()) {
        const RowSet all = schemaTables();
        for (qsizetype i = 0; i < all.rowCount(); ++i)
            tables << all.cells.at(i * 4 + 2).toString();
    } else {
        tables << table.trimmed();
    }
    for (const QString& t : tables) {
        // "DB.T" is table T of database DB when DB is one of the connection's;
        // else the name is the table's whole (a dot in it is its own).
        QString schema = QStringLiteral("main"), name = t;
        const int dot = t.indexOf(QLatin1Char('.'));
        // "Shop.Items" has its dot at 4 and splits into "Shop" and "Items" if Shop is already
        // attached; nothing is attached here. A name that begins with a dot is never split.
        if (dot > 0
            && runSql(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ? COLLATE NOCASE"), {t.left(dot)})
                       .rows.rowCount()
                   > 0) {
            schema = t.left(dot);
            name = t.mid(dot + 1);
        }
        const StatementResult r = runSql(
            QStringLiteral("SELECT name, type, \"notnull\", pk, cid FROM pragma_table_info(?, ?) ORDER BY cid"), {name, schema});
        // The catalogue spelling of the table name.
        QString stored = name;
        const StatementResult n = runSql(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"), {name});
        if (n.rows.rowCount() > 0)
            stored = n.rows.cells.at(0).toString();
        for (qsizetype i = 0; i < r.rows.rowCount(); ++i) {
            const QVariant* row = &r.rows.cells.at(i * 5);
            DeclaredType dt = adoTypeFromDeclaration(row[1].toString());
            // Type 0 means the declaration gave no ADO type. The column is then reported as
            // adVarChar of 255, the same fallback typeExpressionColumn() uses when a column holds
            // no values.
            if (dt.type == 0) {
                dt.type = adVarChar;
                dt.size = 255;
            }
            const bool text = isTextType(dt.type);
            const bool numeric = isNumericType(dt.type) && dt.type != adBoolean;
            // cid counts from 0 and the ordinal from 1. A key column is reported as not nullable
            // even without NOT NULL, as describe() does. With no declared precision, one is
            // derived from the size: 4 bytes give 9, 8 bytes give 17.
            out.cells << database_ << QStringLiteral("dbo") << stored << row[0] << QVariant(int(row[4].toInt() + 1))
                      << QVariant(row[2].toInt() == 0 && row[3].toInt() == 0) << QVariant(dt.type)
                      << (text ? QVariant(int(dt.size)) : QVariant())
                      << (numeric ? QVariant(dt.precision > 0 ? dt.precision : int(dt.size * 2 + 1)) : QVariant())
                      << (numeric ? QVariant(dt.scale) : QVariant());
        }
    }
    return out;
}

QStringList SqliteEngine::primaryKey(const QString& table, const QString& schema)
{
    refuseWhileWaiting();
    // pk is the column's place in the key, counted from 1, and 0 outside it. Sorting by it gives
    // key order, not table order: for columns a, b with PRIMARY KEY (b, a) the result is b, a. A
    // table without a declared key gives an empty list.
    const StatementResult r = runSql(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk"),
                                     {table, schema.isEmpty() ? QStringLiteral("main") : schema});
    QStringList key;
    for (const QVariant& v : r.rows.cells)
        key << v.toString();
    return key;
}

} // namespace ado
