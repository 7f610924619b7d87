/*
 * Creates, opens, versions and migrates the program's SQLite databases. A new file goes from
 * createDatabase through openDatabase to applySchema, which runs the kind's whole script and
 * records its version in one transaction. An older file goes through migrate, which runs one
 * migrationStep for each missing version. SCHEMA_VERSION keeps one row per kind and decides which
 * path a database takes. The SQL functions and collation must be on a connection before a script
 * runs on it, so the opening and both schema paths register them.
 */
#include "db/sqlite/DbSchema.h"

#include <QDateTime>
#include <QFileInfo>
#include <initializer_list>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/vb/VbError.h"

namespace dbschema {

namespace detail {
std::string script_main();
std::string script_statistics();
std::string script_group();
std::vector<std::string> extension_scripts();
std::string script_ext_speed();
std::string script_ext_purchases();
std::string script_ext_balances();
std::string script_ext_stockcard();
} // namespace detail

namespace {

constexpr long kFailure = vb::hresult(0x80004005);

// With db given, the message and extended code come from the connection's last error, so call this
// before another call on db replaces them. Without db the text stands alone and NativeError is 0.
[[noreturn]] void fail(const QString& what, sqlite3* db = nullptr)
{
    vb::ErrInfo info;
    info.Number = kFailure;
    info.Description = db ? what + ": " + QString::fromUtf8(sqlite3_errmsg(db)) : what;
    info.Source = QStringLiteral("dbschema");
    info.NativeError = db ? sqlite3_extended_errcode(db) : 0;
    throw vb::VbError(info);
}

// Steps that bring a database of version v - 1 to version v, indexed by v.
// Version 1 is the first schema: there is no step to reach it.
QString extensions()
{
    QString all;
    for (const std::string& s : detail::extension_scripts())
        all += QString::fromStdString(s) + QLatin1Char('\n');
    return all;
}

bool columnExists(sqlite3* db, const char* table, const char* column);
bool tableExists(sqlite3* db, const char* name);

// Measures the given indexes for the query planner (ANALYZE) when the
// database keeps measures (sqlite_stat1): an index it lacks measures for,
// beside tables that have them, may be passed over for a worse one. A
// database never measured is left so.
void measureIndexes(sqlite3* db, std::initializer_list<const char*> indexes)
{
    // ANALYZE creates sqlite_stat1 when it is missing, so without this test a database never
    // measured would end up with measures for these few indexes alone.
    if (!tableExists(db, "sqlite_stat1"))
        return;
    for (const char* index : indexes)
        exec(db, QStringLiteral("ANALYZE %1").arg(QLatin1String(index)));
}

// Version 2 added the extensions of the company schema (ext_*.sql), written
// to apply on top of version 1. Version 3 changed the size/colour stock view
// and its index in ext_speed.sql, whose statements can run again. Version 4
// added the items of purchase vouchers (ext_purchases.sql), brought purchase
// documents into the balance view (ext_balances.sql, run again) and the kind
// of authorisation EMISIONTIPO into the electronic data of vouchers (added
// where the step to version 2 did not create it). Version 5 added the
// indexes the movement card and its panel read (ext_stockcard.sql), in place
// of two narrower ones.
void migrationStep(sqlite3* db, Kind kind, int toVersion)
{
    // The statistics database has no steps, but migrate still records the new version for it.
    if (kind == Kind::Statistics)
        return;
    // These are the extension texts as they stand in this build, not as they were at version 2. A
    // version 1 database therefore meets some of them again in the later steps, so the scripts
    // must bear being run twice.
    if (toVersion == 2)
        exec(db, extensions());
    if (toVersion == 3)
        exec(db, QString::fromStdString(detail::script_ext_speed()));
    if (toVersion == 4) {
        exec(db, QString::fromStdString(detail::script_ext_purchases()));
        exec(db, QString::fromStdString(detail::script_ext_balances()));
        // SQLite refuses to add a column that is already there and has no IF NOT EXISTS for it,
        // and the step to version 2 may just have created it.
        if (!columnExists(db, "V_MV_CPTE_ELECTRONICOS", "EMISIONTIPO"))
            exec(db, QStringLiteral("ALTER TABLE V_MV_CPTE_ELECTRONICOS ADD COLUMN EMISIONTIPO VARCHAR(4) COLLATE KELOCI "
                                    "CONSTRAINT len_EMISIONTIPO CHECK (length(EMISIONTIPO) <= 4)"));
    }
    if (toVersion == 5) {
        exec(db, QString::fromStdString(detail::script_ext_stockcard()));
        // Only after the script: ANALYZE needs the indexes to exist.
        measureIndexes(db, {"IX_MV_STOCK_FICHA", "IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE", "IX_V_MV_CPTE_REPARTO_PENDIENTE",
                            "IX_MA_CUENTAS_CODIGO_RECORTADO", "IX_STK_STOCK_HIJOS", "IX_STK_STOCK_DEPOSITO"});
    }
}

bool tableExists(sqlite3* db, const char* name)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                           -1, &st, nullptr) != SQLITE_OK)
        fail(QStringLiteral("No se pudo leer el esquema"), db);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

bool columnExists(sqlite3* db, const char* table, const char* column)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &st, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("No se pudo leer el esquema"), db);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, column, -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// Counts tables, indexes, views and triggers alike, leaving out the engine's own. migrate relies
// on it to tell a blank file from a foreign database that merely lacks a version.
bool isEmptyDatabase(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'", -1, &st, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("No se pudo leer el esquema"), db);
    sqlite3_step(st);
    const bool empty = sqlite3_column_int(st, 0) == 0;
    sqlite3_finalize(st);
    return empty;
}

// Inserts the kind's row or overwrites it, which needs KIND to be unique in SCHEMA_VERSION. Both
// callers run it inside their transaction, so a version is never stored without the objects it
// stands for.
void recordVersion(sqlite3* db, Kind kind, int version)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO SCHEMA_VERSION (KIND, VERSION, APLICADO) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (KIND) DO UPDATE SET VERSION = excluded.VERSION, APLICADO = excluded.APLICADO",
                           -1, &st, nullptr) != SQLITE_OK)
        fail(QStringLiteral("No se pudo registrar la versión del esquema"), db);
    const QByteArray k = kindName(kind).toUtf8();
    const QByteArray when = ado::tsql::toStorageDate(QDateTime::currentDateTime()).toUtf8();
    sqlite3_bind_text(st, 1, k.constData(), k.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, version);
    sqlite3_bind_text(st, 3, when.constData(), when.size(), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("No se pudo registrar la versión del esquema"), db);
}

// Begins on construction and rolls back on destruction unless commit succeeded, so an exception
// from any statement in between undoes the whole group. It must not be nested: SQLite refuses a
// BEGIN inside a transaction.
class Transaction {
public:
    // immediate: takes the write lock at once (BEGIN IMMEDIATE).
    explicit Transaction(sqlite3* db, bool immediate = false) : db_(db)
    {
        exec(db_, immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    ~Transaction()
    {
        // Calls SQLite directly because exec throws, and this may already be running while another
        // exception unwinds.
        if (!done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        exec(db_, QStringLiteral("COMMIT"));
        // Set only once COMMIT has gone through; if it throws, the destructor still rolls back.
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Main: return QStringLiteral("main");
    case Kind::Statistics: return QStringLiteral("statistics");
    case Kind::Group: return QStringLiteral("group");
    }
    return QString();
}

QString script(Kind kind)
{
    switch (kind) {
    case Kind::Main: return QString::fromStdString(detail::script_main()) + QLatin1Char('\n') + extensions();
    case Kind::Statistics: return QString::fromStdString(detail::script_statistics());
    case Kind::Group:
        // No newline is needed before the group script, since extensions() ends each of its texts
        // with one.
        return QString::fromStdString(detail::script_main()) + QLatin1Char('\n') + extensions()
               + QString::fromStdString(detail::script_group());
    }
    return QString();
}

// Statements run in order up to the first that fails. Those before it stay in effect unless the
// caller holds a transaction.
void exec(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(message);
        vb::ErrInfo info;
        info.Number = kFailure;
        info.Description = why;
        info.Source = QStringLiteral("dbschema");
        info.NativeError = sqlite3_extended_errcode(db);
        throw vb::VbError(info);
    }
}

sqlite3* openDatabase(const QString& path, bool create)
{
    ado::SqliteEngine::configureLibrary();   // the schema may be opened before the program's connection
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message has to be
        // copied before the close, and the close is still due; without memory there is no
        // connection at all.
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sin memoria");
        sqlite3_close(db);
        fail(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(path, why));
    }
    ado::tsql::registerSqliteFunctions(db);
    return db;
}

void applySchema(sqlite3* db, Kind kind)
{
    ado::tsql::registerSqliteFunctions(db);
    Transaction tx(db);
    exec(db, script(kind));
    recordVersion(db, kind, kSchemaVersion);
    tx.commit();
}

void createDatabase(const QString& path, Kind kind)
{
    if (QFileInfo::exists(path))
        fail(QStringLiteral("La base de datos %1 ya existe").arg(path));
    sqlite3* db = openDatabase(path, true);
    try {
        applySchema(db, kind);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// A missing table and a missing row for the kind both give 0, which migrate takes as a database
// without a schema.
int schemaVersion(sqlite3* db, Kind kind)
{
    if (!tableExists(db, "SCHEMA_VERSION"))
        return 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT VERSION FROM SCHEMA_VERSION WHERE KIND = ?1", -1, &st, nullptr) != SQLITE_OK)
        fail(QStringLiteral("No se pudo leer la versión del esquema"), db);
    const QByteArray k = kindName(kind).toUtf8();
    sqlite3_bind_text(st, 1, k.constData(), k.size(), SQLITE_TRANSIENT);
    const int version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return version;
}

int migrate(sqlite3* db, Kind kind)
{
    ado::tsql::registerSqliteFunctions(db);
    const int found = schemaVersion(db, kind);
    if (found > kSchemaVersion)
        fail(QStringLiteral("La base de datos tiene la versión %1 del esquema, posterior a la versión %2 de este programa")
                 .arg(found)
                 .arg(kSchemaVersion));
    if (found == kSchemaVersion)
        return found;
    if (found == 0) {
        // Objects without a version mean that something else made the file, so the script is not
        // run over them.
        if (!isEmptyDatabase(db))
            fail(QStringLiteral("La base de datos no tiene versión de esquema y no está vacía"));
        applySchema(db, kind);
        return found;
    }
    // The write lock comes before the second reading of the version, so no other program can
    // change it between that reading and the steps.
    Transaction tx(db, true);
    // Another program may have migrated the file since the version was read.
    const int now = schemaVersion(db, kind);
    if (now >= kSchemaVersion) {
        tx.commit();
        return now;
    }
    // A database at version 3 runs steps 4 and 5. The version is written once, after the last
    // step, so a failure leaves version 3 and its objects as they were.
    for (int v = now + 1; v <= kSchemaVersion; ++v)
        migrationStep(db, kind, v);
    recordVersion(db, kind, kSchemaVersion);
    tx.commit();
    return now;
}

std::optional<Kind> recordedKind(sqlite3* db)
{
    for (const Kind kind : {Kind::Main, Kind::Group, Kind::Statistics})
        if (schemaVersion(db, kind) > 0)
            return kind;
    return std::nullopt;
}

} // namespace dbschema
