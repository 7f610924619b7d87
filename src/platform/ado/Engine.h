// The interface between the ADO-shaped layer (Connection, Recordset) and the
// engines that do the work: the embedded SQLite engine (sqlite/) and the ODBC
// engine (odbc/). Engines know nothing of recordsets; they run statements and
// hand back rows.
//
// Failures: an engine throws vb::VbError whose ErrInfo already carries the
// suite's numbers (ADO number, SQL state, native code as SQL Server gives
// them: 2627, 8152, 208, 207, 547, 515, 11 ...). The connection copies them
// into its Errors collection. Data held by another user or program past the
// engine's wait is lockTimeout(), never a lost connection.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/vb/VbError.h"

namespace ado {

// The server's lock-wait time-out (native 1222), reported as a command
// time-out is: number 0x80040E31, SQL state "HYT00", and a description that
// tells the user the data is in use by another user or program. The session
// and its transaction stay; the statement can run again once the data is
// released.
constexpr long kLockTimeoutNative = 1222;
vb::ErrInfo lockTimeout(const QString& source = QString());

// A statement that ran past the command time-out (0x80040E31, "HYT00"),
// told in the user's words; the session and its transaction stay.
vb::ErrInfo commandTimeout(const QString& source = QString());

// The words of a duplicate key of a table's primary key (native 2627), named
// PK_<table> as the suite names them: "Infracción de la restricción PRIMARY
// KEY 'PK_T'. No se puede insertar una clave duplicada en el objeto 'T': ya
// hay una fila con el mismo valor en la columna 'C'." (the columns when known;
// an UPDATE "grabar").
QString duplicateKeyText(const QString& table, const QStringList& columns = {},
                         const QString& verb = QStringLiteral("INSERT"));

// A transaction begun on a session that holds one already (0x8004D013): a
// routine of this program began one and has not ended it, so the new one
// cannot begin. Told in the user's words; nothing of the open one changes.
vb::ErrInfo transactionInProgress(const QString& source = QString());

// A table or view (SQL Server's 208: 0x80040E37, "42S02") or a column (207:
// 0x80040E14, "42S22") that a statement names and the database lacks, told
// in the user's words and naming it as the statement did ("V_TA_UNIDAD",
// "A.CODIGO"), and the database's file where the engine knows it:
// "No existe la tabla o vista V_TA_UNIDAD en la base de datos /datos/TPV1.db."
// Callers test the numbers, states and natives, never the text.
vb::ErrInfo missingObject(const QString& name, const QString& file, const QString& source = QString());
vb::ErrInfo missingColumn(const QString& name, const QString& file, const QString& source = QString());

// A query of a SQLite database's catalog (sqlite_master, the pragma
// functions), run on the connection a statement just failed on, with its
// parameters as texts: the rows it gives, each cell as a text. What says in
// SQLite's words which table a failed rule is of reads the catalog so (the
// embedded engine straight, SQLite's ODBC driver through its connection); a
// query that cannot be run gives no rows.
using CatalogQuery = std::function<QList<QStringList>(const QString& query, const QStringList& params)>;

// Adds the failure to a connection's Errors, as the engines leave theirs.
class Errors;
void appendError(Errors& errors, const vb::ErrInfo& info);

struct ColumnMeta {
    QString name;          // as the statement named it (alias or column)
    int type = 0;          // ADO DataTypeEnum
    long definedSize = 0;  // characters for text, bytes otherwise
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    QString baseTable;     // table the column comes from, when the engine knows it (its name whole: dots are its own)
    QString baseSchema;    // that table's database, when it is not the connection's own
    QString baseColumn;
    bool keyColumn = false;
};

class ColumnStore;

// Rows of one result, stored flat: cell (row, col) is cells[row * columns.size() + col].
//
// Large results may instead be held column by column in a compact store
// (`store`, see ColumnStore.h; the embedded engine uses it for what
// Engine::execute returns); `cells` is then empty. Code that may meet
// either form reads through rowCount() / cell(); an engine may keep filling
// `cells` only.
struct RowSet {
    QVector<ColumnMeta> columns;
    QVector<QVariant> cells;
    // Per row, the engine's row identity where it has one (SQLite rowid of the
    // single base table), used to write changes back when there is no key.
    QVector<qint64> rowIds;
    std::shared_ptr<ColumnStore> store;
    qsizetype rowCount() const;
    QVariant cell(qsizetype row, int column) const;
    void setCell(qsizetype row, int column, const QVariant& value);
    void appendRow(const QVector<QVariant>& values);
};

struct StatementResult {
    bool hasRows = false;       // the statement returns rows (even none)
    RowSet rows;
    long long rowsAffected = -1;
};

struct ConnectionParams {
    QString connectionString;   // the whole OLE DB style string as given to Open
    QString provider;           // PROVIDER= value
    QString server;             // Server= / Data Source= value
    QString database;           // Database = value (or the file for Jet)
    QString user;
    QString password;
    int connectionTimeout = 15;
    int commandTimeout = 30;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual QString name() const = 0;               // "sqlite", "odbc"
    virtual void open(const ConnectionParams& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Runs one statement or a batch in the suite's SQL; one result per
    // statement of the batch, in order.
    virtual QVector<StatementResult> execute(const QString& sql, int commandTimeout) = 0;
    // Runs one statement in the engine's own SQL with ? placeholders bound to
    // values (used for write-back of recordset edits, and the report's rows);
    // its rows may be held in a compact store: read them with
    // RowSet::rowCount() / cell().
    virtual StatementResult executeBound(const QString& sql, const QVariantList& params) = 0;
    virtual qint64 lastInsertRowId() = 0;
    // The identity a statement's own insert gave its row, told with the
    // insert. From tellInsertedIds(true) to tellInsertedIds(false), every
    // statement or batch the engine runs (execute, executeBound) also reads
    // the identity its insert gave, in the same batch and round trip;
    // insertedId() gives the last one read since it was turned on, 0 when
    // none was: no row inserted, a table without identity, a view whose
    // INSTEAD OF trigger writes the row. Never the identity a trigger's own
    // insert gave (an audit table's), never one of another batch. This
    // default compares lastInsertRowId before and after, which is right
    // where that number is the statement's own (the embedded engine's);
    // engines where it is not read it otherwise.
    virtual void tellInsertedIds(bool on) { insertedBefore_ = on ? lastInsertRowId() : 0; }
    virtual qint64 insertedId()
    {
        const qint64 now = lastInsertRowId();
        return now != insertedBefore_ ? now : 0;
    }
    // A table or column name as the engine's own SQL quotes it (used for
    // write-back of recordset edits): between double quotes, a quote in it
    // doubled.
    virtual QString quoteName(const QString& name) const
    {
        QString n = name;
        n.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + n + QLatin1Char('"');
    }

    virtual void beginTransaction(int isolationLevel) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Savepoints inside the open transaction (names are plain identifiers):
    // mark a point, undo everything done after it (the point stays, so it can
    // be undone to again), forget it (what was done after it stays).
    virtual void savepoint(const QString& name) = 0;
    virtual void rollbackToSavepoint(const QString& name) = 0;
    virtual void releaseSavepoint(const QString& name) = 0;

    virtual void setDefaultDatabase(const QString& name) = 0;
    virtual QString defaultDatabase() const = 0;

    // Catalogue, in the shapes Connection::OpenSchema documents.
    virtual RowSet schemaTables() = 0;
    virtual RowSet schemaColumns(const QString& table) = 0;
    // The key columns of `table` (its name whole) in database `schema` (empty:
    // the connection's own).
    virtual QStringList primaryKey(const QString& table, const QString& schema = QString()) = 0;

    // While on, a run of reads shares one read transaction of the engine's
    // own (see HeldReads in Ado.h); engines without the need ignore it.
    // Turning it on is refused as refuseInsidePause() refuses; turned off
    // there, the read is let go once the statement is over.
    virtual void holdReads(bool on) { Q_UNUSED(on); }
    // Throws the engine's refusal (0x80004005, HY000, in the user's words)
    // while a pause runs from inside a statement of this connection, or from
    // inside its wait for another program's lock (see StatementPause): the
    // connection can then be used for nothing else, closed neither. Engines
    // that run no pause there refuse nothing.
    virtual void refuseInsidePause() const {}
    // See Connection::setWaitForLocks; engines whose server does the waiting
    // keep their own.
    virtual void setWaitForLocks(bool wait) { Q_UNUSED(wait); }

private:
    qint64 insertedBefore_ = 0;   // see tellInsertedIds
};

// Picks and creates the engine for a connection string (see Connection.cpp);
// throws VbError when the provider is unknown or unavailable.
std::unique_ptr<Engine> createEngine(const ConnectionParams& params);

// Creates the ODBC engine (SQL Server, Oracle) for createEngine; defined in
// odbc/OdbcEngine.cpp.
std::unique_ptr<Engine> createOdbcEngine(const ConnectionParams& params);

} // namespace ado
