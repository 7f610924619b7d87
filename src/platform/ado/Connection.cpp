/*
 * Puts an ADO-style Connection on top of an exchangeable Engine. A Connection reaches its state
 * through a shared Data, which owns the engine, the Errors and the settings kept across Open and
 * Close. Open has createEngine choose the SQLite or the ODBC engine; most operations then check
 * that the connection is open and go through Data::run, which clears Errors, records a failure and
 * rethrows it. Rows come back as a RowSet and leave wrapped in a Recordset. When the session is
 * lost the engine is dropped, and flags remember that until the caller closes, reopens or ends the
 * transaction.
 */
#include "platform/ado/Ado.h"

#include <QDir>

#include "platform/ado/AdoErrors.h"

#include "platform/ado/ConnectionData.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/RecordsetData.h"
#include "platform/ado/sqlite/SqliteEngine.h"

namespace ado {

vb::ErrInfo lockTimeout(const QString& source)
{
    return vb::ErrInfo{vb::hresult(0x80040E31),
                       QStringLiteral("Los datos están en uso por otro usuario o programa (se agotó el tiempo de espera). "
                                      "Intente de nuevo en unos segundos."),
                       source, QStringLiteral("HYT00"), kLockTimeoutNative};
}

vb::ErrInfo transactionInProgress(const QString& source)
{
    return vb::ErrInfo{vb::hresult(0x8004D013),
                       QStringLiteral("Esta conexión ya tiene una transacción en curso (otra grabación o impresión de este "
                                      "programa que todavía no terminó): no se puede empezar otra hasta que termine."),
                       source, QString(), 0};
}

namespace {

// " en la base de datos <file>" where the file is known.
QString enLaBase(const QString& file)
{
    return file.isEmpty() ? QString() : QStringLiteral(" en la base de datos ") + QDir::toNativeSeparators(file);
}

} // namespace

vb::ErrInfo missingObject(const QString& name, const QString& file, const QString& source)
{
    return vb::ErrInfo{err::NoSuchTable, QStringLiteral("No existe la tabla o vista ") + name + enLaBase(file) + QLatin1Char('.'),
                       source, QStringLiteral("42S02"), 208};
}

vb::ErrInfo missingColumn(const QString& name, const QString& file, const QString& source)
{
    return vb::ErrInfo{err::CommandError, QStringLiteral("No existe la columna ") + name + enLaBase(file) + QLatin1Char('.'),
                       source, QStringLiteral("42S22"), 207};
}

void appendError(Errors& errors, const vb::ErrInfo& info)
{
    Error e;
    e.Number = info.Number;
    e.Description = info.Description;
    e.SQLState = info.SQLState;
    e.NativeError = info.NativeError;
    e.Source = info.Source;
    errors.Append(e);
}

// The head of the list and the previous/next links of each Data in it are touched only with
// listLock held.
Connection::Data* Connection::Data::first = nullptr;
std::mutex Connection::Data::listLock;

// Puts itself at the head of the list and notes the creating thread. AbandonTransactions goes by
// that thread, even if another one uses the connection later.
Connection::Data::Data() : thread(std::this_thread::get_id())
{
    const std::lock_guard<std::mutex> lock(listLock);
    next = first;
    if (next)
        next->previous = this;
    first = this;
}

Connection::Data::~Data()
{
    // Leaving the list comes before the members are destroyed, so a walk through the list never
    // meets a Data whose engine is already gone. The lock is released at the end of this body; the
    // engine is destroyed after that, outside it.
    const std::lock_guard<std::mutex> lock(listLock);
    (previous ? previous->next : first) = next;
    if (next)
        next->previous = previous;
}

// Rolls back what the calling thread's open connections have in progress. It goes straight to the
// engines and not through run, so Errors, the fault plan and the lost flags stay as they are. One
// connection that throws does not keep the others from being rolled back.
void Connection::AbandonTransactions() noexcept
{
    const std::lock_guard<std::mutex> lock(Data::listLock);
    for (Data* d = Data::first; d; d = d->next) {
        // Connections made by other threads are passed over, since their engines may be in the
        // middle of a statement there.
        if (d->thread != std::this_thread::get_id() || !d->isOpen())
            continue;
        try {
            if (d->engine->inTransaction())
                d->engine->rollback();
        } catch (...) {
            // A running statement's connection refuses; it keeps its transaction.
        }
    }
}

void Connection::Data::requireOpen() const
{
    if (!isOpen())
        throw vb::VbError(objectClosed());
}

void Connection::Data::fail(const vb::VbError& e)
{
    appendError(errors, e.info());
}

void Connection::Data::loseSession()
{
    // Asked before dropEngine, because the engine that knows about the transaction is gone
    // afterwards. Work announced through setSessionWork counts like a transaction. The flag is
    // only raised here: a second loss with nothing open does not clear an earlier one.
    if ((engine && engine->inTransaction()) || sessionWork)
        transactionLost = true;
    sessionWork = false;
    dropEngine();
    // Lets the next Close succeed quietly, although isOpen() is already false by then.
    lost = true;
}

bool Connection::Data::sessionGone(const vb::ErrInfo& e)
{
    return e.SQLState.startsWith(QLatin1String("08")) || e.NativeError == 11;
}

// Does nothing without an engine, so it can be called again. An engine that fails to close with a
// VbError is destroyed all the same.
void Connection::Data::dropEngine()
{
    if (!engine)
        return;
    try {
        engine->close();
    } catch (const vb::VbError&) {
        // the connection is gone either way
    }
    engine.reset();
}

// The embedded test comes first: an empty provider or SQLOLEDB with a "(sqlite)" server would
// otherwise pass the tests below and go to ODBC. Providers are matched by their beginning, so
// "SQLOLEDB.1" is accepted too. With neither provider nor server there is nothing to connect to,
// which is told apart from an unknown provider.
std::unique_ptr<Engine> createEngine(const ConnectionParams& params)
{
    if (isEmbeddedServer(params))
        return std::make_unique<SqliteEngine>();
    const QString prov = params.provider.trimmed();
    if (prov.isEmpty() || prov.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive)
        || prov.startsWith(QLatin1String("OraOLEDB.Oracle"), Qt::CaseInsensitive)) {
        if (prov.isEmpty() && params.server.isEmpty())
            throw vb::VbError(dataSourceNotFound());
        return createOdbcEngine(params);
    }
    throw vb::VbError(providerNotFound());
}

// ---------------------------------------------------------------- Connection

Connection::Connection() : d(std::make_shared<Data>()) {}
Connection::~Connection() = default;

// An empty connectionString means the one set or used before; a user or password given here
// overrides the string's. The last argument is ignored.
void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, long)
{
    if (d->isOpen())
        throw vb::VbError(objectOpen());
    const QString text = connectionString.isEmpty() ? d->connectionString : connectionString;
    d->run(FaultPlan::Op::Open, [&] {
        // An engine can still be here without being open; it goes before a new one is made.
        d->engine.reset();
        ConnectionParams params = parseConnectionString(text, d->connectionTimeout);
        if (!userId.isEmpty())
            params.user = userId;
        if (!password.isEmpty())
            params.password = password;
        params.commandTimeout = d->commandTimeout;
        // Kept in a local until open() succeeds. If parsing, creating or opening throws, the
        // connection stays closed, and its lost flags and remembered connection string are
        // unchanged.
        std::unique_ptr<Engine> engine = createEngine(params);
        engine->open(params);
        if (!d->waitForLocks)
            engine->setWaitForLocks(false);
        d->engine = std::move(engine);
        d->lost = false;
        d->transactionLost = false;
        d->sessionWork = false;
        d->connectionString = text;
        d->provider = params.provider;
        // A database asked for while closed wins over the one in the string. The switch is skipped
        // when the engine is already there, whatever the case of the name. From here on the engine
        // holds the current name, so the stored one is cleared.
        if (!d->defaultDatabase.isEmpty()
            && d->defaultDatabase.compare(d->engine->defaultDatabase(), Qt::CaseInsensitive) != 0)
            d->engine->setDefaultDatabase(d->defaultDatabase);
        d->defaultDatabase.clear();
    });
}

void Connection::Close()
{
    // Not from inside a pause of the connection's own statement or wait:
    // the engine is kept for the statement, which goes on, and so is its
    // transaction.
    if (d->engine) {
        try {
            d->engine->refuseInsidePause();
        } catch (const vb::VbError& e) {
            d->errors.Clear();
            d->fail(e);
            throw;
        }
    }
    // Cleared before the open check, so that Close ends a lost transaction even when it goes on to
    // throw for a closed connection.
    d->transactionLost = false;
    d->sessionWork = false;
    if (!d->isOpen()) {
        if (d->engine || d->lost) {   // lost: forget it quietly
            // This works once per loss: with the engine and the flag gone, another Close throws
            // objectClosed.
            d->dropEngine();
            d->lost = false;
            return;
        }
        throw vb::VbError(objectClosed());
    }
    // A transaction still open when the connection closes is rolled back, as
    // the server does when a session ends.
    if (d->engine->inTransaction()) {
        try {
            d->engine->rollback();
        } catch (const vb::VbError&) {
        }
    }
    d->dropEngine();
}

int Connection::State() const
{
    return d->isOpen() ? adStateOpen : adStateClosed;
}

// Runs a statement or batch and returns the first result that has rows; later row results are
// dropped. The text is logged before it runs, so a failing statement is in the log too, while one
// sent to a closed connection is not.
Recordset Connection::Execute(const QString& commandText, long* recordsAffected, long)
{
    d->requireOpen();
    d->log.append(commandText);
    const QVector<StatementResult> results
        = d->run(FaultPlan::Op::Execute, [&] { return d->engine->execute(commandText, d->commandTimeout); });
    // Stays -1 when no statement reports a count. A batch that updates 3 rows, selects, then
    // deletes 2 gives 5; a lone SELECT gives -1.
    long long affected = -1;
    const StatementResult* first = nullptr;
    for (const StatementResult& r : results) {
        if (r.hasRows) {
            if (!first)
                first = &r;
        } else if (r.rowsAffected >= 0) {
            affected = (affected < 0 ? 0 : affected) + r.rowsAffected;
        }
    }
    if (recordsAffected)
        *recordsAffected = static_cast<long>(affected);
    // Without a row result the caller gets a default Recordset, with no data or connection
    // attached here.
    if (!first)
        return Recordset();
    auto data = std::make_shared<Recordset::Data>();
    data->cursorLocation = d->cursorLocation;
    // The connection's cursor location decides the type: client cursors are static, server ones
    // forward-only, and both are read-only.
    data->cursorType = d->cursorLocation == adUseClient ? adOpenStatic : adOpenForwardOnly;
    data->lockType = adLockReadOnly;
    data->connection = *this;
    data->hasConnection = true;
    data->source = commandText;
    data->setRows(first->rows);
    return Recordset::fromData(data);
}

// The result is always 1, as transactions do not nest: a second BeginTrans is refused. The
// isolation level is read here, so a change made during a transaction counts from the next one.
long Connection::BeginTrans()
{
    d->requireOpen();
    d->run(FaultPlan::Op::BeginTrans, [&] {
        // Tested inside run so that the refusal lands in Errors. The requireOpen above throws
        // outside it and leaves Errors untouched.
        if (d->engine->inTransaction())
            throw vb::VbError(transactionInProgress());
        d->engine->beginTransaction(d->isolationLevel);
    });
    return 1;
}

void Connection::CommitTrans()
{
    // A transaction lost with its session ends here, failing: nothing was kept.
    d->transactionLost = false;
    // Has to follow the clearing of the flag: after a lost session the engine is gone and this
    // throws, which would otherwise leave transactionLost up.
    d->requireOpen();
    d->run(FaultPlan::Op::CommitTrans, [&] {
        if (!d->engine->inTransaction())
            throw vb::VbError(noTransaction());
        d->engine->commit();
    });
}

void Connection::RollbackTrans()
{
    // A transaction lost with its session was undone with it; it ends here.
    d->transactionLost = false;
    d->requireOpen();
    d->run(FaultPlan::Op::RollbackTrans, [&] {
        if (!d->engine->inTransaction())
            throw vb::VbError(noTransaction());
        d->engine->rollback();
    });
}

namespace {

// Accepts only ASCII letters, digits and underscores, with no digit first: "sp_1" passes, "1sp"
// and "año" do not. Engines count on savepoint names being plain identifiers. The empty test comes
// first because at(0) needs a character.
void requireSavepointName(const QString& name)
{
    bool ok = !name.isEmpty() && !name.at(0).isDigit();
    for (const QChar c : name)
        ok = ok && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    if (!ok)
        throw vb::VbError(wrongArguments());
}

} // namespace

// Common path of the three savepoint methods below. A bad name or a closed connection throws
// before run and is not recorded in Errors; a missing transaction or a failure in f is.
template <class F>
void Connection::Data::savepointOperation(const QString& name, F&& f)
{
    requireSavepointName(name);
    requireOpen();
    run(FaultPlan::Op::Savepoint, [&] {
        if (!engine->inTransaction())
            throw vb::VbError(noTransaction());
        f();
    });
}

void Connection::SaveTrans(const QString& name)
{
    d->savepointOperation(name, [&] { d->engine->savepoint(name); });
}

void Connection::RollbackTransTo(const QString& name)
{
    d->savepointOperation(name, [&] { d->engine->rollbackToSavepoint(name); });
}

void Connection::ReleaseTrans(const QString& name)
{
    d->savepointOperation(name, [&] { d->engine->releaseSavepoint(name); });
}

namespace {

int columnIndex(const RowSet& rows, const char* name)
{
    for (int i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Keeps the rows whose restricted columns equal the criteria (case-insensitive);
// an empty or null criterion restricts nothing.
RowSet restrict(const RowSet& in, const QVariantList& criteria, std::initializer_list<const char*> names)
{
    QVector<int> cols;
    QVector<QString> wanted;
    int i = 0;
    // Criteria and names go together by position, so i advances for skipped ones too: {null, null,
    // "ARTICULOS"} restricts only the third name. A criterion whose column the rows lack is
    // ignored, as are criteria beyond the names.
    for (const char* n : names) {
        if (i < criteria.size() && !criteria[i].isNull() && !criteria[i].toString().isEmpty()) {
            const int c = columnIndex(in, n);
            if (c >= 0) {
                cols.append(c);
                wanted.append(criteria[i].toString());
            }
        }
        ++i;
    }
    if (cols.isEmpty())
        return in;
    RowSet out;
    out.columns = in.columns;
    const int nc = in.columns.size();
    for (qsizetype r = 0; r < in.rowCount(); ++r) {
        bool keep = true;
        for (int k = 0; k < cols.size() && keep; ++k)
            keep = in.cells[r * nc + cols[k]].toString().compare(wanted[k], Qt::CaseInsensitive) == 0;
        if (keep)
            for (int c = 0; c < nc; ++c)
                out.cells.append(in.cells[r * nc + c]);
    }
    return out;
}

} // namespace

Recordset Connection::OpenSchema(int schema, const QVariantList& criteria)
{
    d->requireOpen();
    RowSet rows = d->run(FaultPlan::Op::Execute, [&] {
        if (schema == adSchemaTables)
            return restrict(d->engine->schemaTables(), criteria,
                            {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
        if (schema == adSchemaColumns) {
            // The table name goes to the engine to narrow its search, and restrict still applies
            // it with the other criteria. With fewer than three criteria the engine gets an empty
            // name.
            const QString table = criteria.size() > 2 ? criteria[2].toString() : QString();
            return restrict(d->engine->schemaColumns(table), criteria,
                            {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
        }
        // Thrown inside run, so an unsupported schema number is also recorded in Errors.
        throw vb::VbError(notCapable());
    });
    auto data = std::make_shared<Recordset::Data>();
    data->cursorLocation = adUseClient;
    data->cursorType = adOpenStatic;
    data->lockType = adLockReadOnly;
    data->connection = *this;
    data->hasConnection = true;
    data->setRows(std::move(rows));
    return Recordset::fromData(data);
}

Errors& Connection::errors() { return d->errors; }
const Errors& Connection::errors() const { return d->errors; }

QString Connection::ConnectionString() const { return d->connectionString; }

void Connection::setConnectionString(const QString& s)
{
    if (d->isOpen())
        throw vb::VbError(objectOpen());
    d->connectionString = s;
}

int Connection::ConnectionTimeout() const { return d->connectionTimeout; }

void Connection::setConnectionTimeout(int seconds)
{
    if (d->isOpen())
        throw vb::VbError(objectOpen());
    d->connectionTimeout = seconds;
}

int Connection::CommandTimeout() const { return d->commandTimeout; }
// Execute passes this value with each statement, so a change counts from the next one, even on an
// open connection.
void Connection::setCommandTimeout(int seconds) { d->commandTimeout = seconds; }
int Connection::CursorLocation() const { return d->cursorLocation; }
void Connection::setCursorLocation(int location) { d->cursorLocation = location; }

QString Connection::DefaultDatabase() const
{
    return d->isOpen() ? d->engine->defaultDatabase() : d->defaultDatabase;
}

// While closed, the name is only kept for Open. While open, the engine is called directly, with
// Errors cleared and filled as run would do it.
void Connection::setDefaultDatabase(const QString& name)
{
    if (!d->isOpen()) {
        d->defaultDatabase = name;
        return;
    }
    d->errors.Clear();
    try {
        d->engine->setDefaultDatabase(name);
    } catch (const vb::VbError& e) {
        d->fail(e);
        throw;
    }
}

// Remembered as well as passed on, so that an engine made by a later Open gets it too. Open passes
// on only false, as waiting is the default.
void Connection::setWaitForLocks(bool wait)
{
    d->waitForLocks = wait;
    if (d->isOpen())
        d->engine->setWaitForLocks(wait);
}

bool Connection::WaitForLocks() const { return d->waitForLocks; }

int Connection::IsolationLevel() const { return d->isolationLevel; }
void Connection::setIsolationLevel(int level) { d->isolationLevel = level; }

QString Connection::Provider() const
{
    return d->provider.isEmpty() ? QStringLiteral("MSDASQL") : d->provider;
}

QStringList Connection::statementLog() const { return d->log.list(); }
void Connection::clearStatementLog() { d->log.clear(); }
// The switch belongs to StatementLog as a whole, not to one connection.
void Connection::setCompleteStatementLog(bool on) { StatementLog::setComplete(on); }
bool Connection::completeStatementLog() { return StatementLog::complete(); }
FaultPlan& Connection::faults() { return d->faults; }
bool Connection::TransactionLost() const { return d->transactionLost; }

void Connection::setSessionWork(bool on)
{
    // Turning it on while closed has no effect: there is no session whose work could be lost.
    d->sessionWork = on && d->isOpen();
}
// Data keeps ownership, and the pointer dies when the engine is dropped or replaced. Ask again
// after each operation instead of storing it.
Engine* Connection::engine() const { return d->isOpen() ? d->engine.get() : nullptr; }

HeldReads::HeldReads(const Connection& connection) : connection_(connection)
{
    if (Engine* e = connection_.engine())
        e->holdReads(true);
}

HeldReads::~HeldReads()
{
    // The engine may have been opened again meanwhile: the one there now.
    if (Engine* e = connection_.engine())
        e->holdReads(false);
}

} // namespace ado
