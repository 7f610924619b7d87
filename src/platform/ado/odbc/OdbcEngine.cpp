/*
 * Runs SQL over one ODBC connection and turns rows, catalogue listings and driver diagnostics into
 * RowSet, StatementResult and VbError. A successful open() has to come first; it settles the
 * database kind in dbms_, which later steers type mapping, identity reads and savepoint syntax.
 * Plain text through execute() and parameters through executeBound() both end in collectResults(),
 * which calls readRows() for a result that has columns. failOn() reads a handle's diagnostics and
 * throws them as one error. The flags open_ and inTransaction_ are the object's own record of the
 * session, so the point at which each changes decides what can still be done after a failure.
 */
#include "platform/ado/odbc/OdbcEngine.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <deque>
#include <sql.h>
#include <sqlext.h>

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/odbc/OdbcErrors.h"
#include "platform/ado/odbc/OdbcTypes.h"

namespace ado {

// The engine comes back unopened: the parameters have no effect here and must be given again to
// open().
std::unique_ptr<Engine> createOdbcEngine(const ConnectionParams& params)
{
    Q_UNUSED(params);
    return std::make_unique<odbc::OdbcEngine>();
}

namespace odbc {

namespace {

// One environment for the process, created on first use and kept.
SQLHENV environment()
{
    // A local static is initialised once even with several threads, and a throw from the lambda
    // leaves it uninitialised, so the next call tries again.
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        // The error is built by hand because a failed allocation leaves no environment handle from
        // which diagnostics could be read.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            throw vb::VbError(vb::ErrInfo{err::Unspecified, QStringLiteral("No se pudo iniciar el administrador de controladores ODBC."),
                                          QString(), QStringLiteral("IM004"), 0});
        // ODBC wants the version set before any connection handle is allocated on the environment,
        // so this belongs here and not in open().
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

// Gives a pointer into the string's own zero-terminated buffer, so the QString must outlive the
// ODBC call and stay unchanged during it. The const_cast only satisfies ODBC's non-const
// parameters. The cast relies on SQLWCHAR being 16 bits wide.
SQLWCHAR* wide(const QString& s)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(s.utf16()));
}

// The length is in UTF-16 units. Where ODBC reports bytes, as SQLGetInfoW and SQLColAttributeW do,
// the caller divides by sizeof(SQLWCHAR) first.
QString fromWide(const SQLWCHAR* p, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars);
}

// Reads records from number 1 until the manager has no more; a null handle gives an empty list. It
// must run before another ODBC call on the same handle, because that call discards the records.
QVector<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QVector<DiagRecord> out;
    if (!handle)
        return out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        QVector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(), SQLSMALLINT(message.size()), &length);
        // A cut message still reports its full length, so the same record is read again into a
        // buffer with room for the terminating zero. A message of 1500 characters is cut at first,
        // then read whole into 1501 units.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= message.size()) {
            message.resize(length + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(), SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        out.append(DiagRecord{fromWide(state, 5), long(native), fromWide(message.data(), qMin<qsizetype>(length, message.size() - 1))});
    }
    return out;
}

vb::VbError closedError()
{
    return vb::VbError(objectClosed());
}

// How a column's values are fetched.
enum class Kind { Text, Int, BigInt, Double, Bool, Timestamp, Date, Time, Binary };

// Chooses the C type that readRows() asks the driver for. Exact numerics share Double with the
// floating types, and a type not listed falls back to Text, leaving the conversion to the driver.
Kind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT:
        return Kind::Int;
    case SQL_BIGINT:
        return Kind::BigInt;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return Kind::Double;
    case SQL_BIT:
        return Kind::Bool;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
        return Kind::Timestamp;
    case SQL_TYPE_DATE: case SQL_DATE:
        return Kind::Date;
    case SQL_TYPE_TIME: case SQL_TIME: case -154 /* SQL Server time(n) */:
        return Kind::Time;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return Kind::Binary;
    default:
        return Kind::Text;
    }
}

// Day zero of OLE automation dates. Both reading and binding put a bare time on this day, so a
// time keeps the same date part in both directions.
QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

// The name pieces of "[db].dbo.[T]", "dbo.T" or "T": {schema, table}.
std::pair<QString, QString> splitTableName(const QString& name)
{
    // split() returns at least one piece even for an empty name, so takeLast() below has something
    // to take. With three pieces the first, the database, is dropped.
    QStringList parts = name.trimmed().split(QLatin1Char('.'));
    for (QString& p : parts) {
        p = p.trimmed();
        if (p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']')))
            p = p.mid(1, p.size() - 2);
        else if (p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
            p = p.mid(1, p.size() - 2);
    }
    const QString table = parts.takeLast();
    return {parts.isEmpty() ? QString() : parts.last(), table};
}

// The defaults describe a text column, but the schema listings also pass integer and boolean types
// with their sizes.
ColumnMeta textMeta(const char* name, int type = adVarWChar, long size = 128)
{
    ColumnMeta c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.definedSize = size;
    return c;
}

} // namespace

// A statement handle, freed with the object.
struct OdbcEngine::Stmt {
    // Starts null, so a failed allocation leaves nothing to free. Since the destructor also runs
    // when failOn() throws, the methods need no clean-up of their own on error paths.
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Stmt()
    {
        if (h)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

OdbcEngine::OdbcEngine() = default;

OdbcEngine::~OdbcEngine()
{
    close();   // throws nothing: it only hands the handles back
    if (dbc_)
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

// Walks the manager's driver list and compares names without regard to case. The reported length
// may exceed the buffer for a cut name, hence the bound of 511 characters.
bool OdbcEngine::driverRegistered(const QString& driver)
{
    SQLHENV env = environment();
    SQLWCHAR name[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, attributes,
                                     SQLSMALLINT(std::size(attributes)), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString found = fromWide(name, qMin<qsizetype>(nameLength, std::size(name) - 1));
        if (found.compare(driver, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Does not return. The statement passed in is the caller's own text, so an error never shows the
// identity read that execute() may have appended. With no driver name known yet, the source falls
// back to "ODBC".
void OdbcEngine::failOn(short handleType, void* handle, const QString& statement)
{
    const QString source = target_.driver.isEmpty() ? QStringLiteral("ODBC") : target_.driver;
    throw vb::VbError(mapDiagnostics(diagnostics(handleType, handle), dbms_, statement, source, database_, catalogReader()));
}

// Gives the error mapping a way to query the catalogue while it words a failure. It is empty
// unless the session is an open SQLite one. The returned function captures this, so it may be used
// only while the engine lives.
CatalogQuery OdbcEngine::catalogReader()
{
    if (dbms_ != Dbms::Sqlite || !open_ || readingCatalog_)
        return {};
    return [this](const QString& query, const QStringList& params) {
        QList<QStringList> rows;
        // While this flag is set, catalogReader() returns an empty reader. A catalogue query that
        // itself fails therefore cannot start another lookup and recurse.
        const QScopedValueRollback<bool> reading(readingCatalog_, true);
        QVariantList values;
        for (const QString& p : params)
            values << p;
        try {
            const StatementResult r = executeBound(query, values);
            for (qsizetype i = 0; i < r.rows.rowCount(); ++i) {
                QStringList row;
                for (int c = 0; c < r.rows.columns.size(); ++c)
                    row << r.rows.cell(i, c).toString();
                rows << row;
            }
        } catch (const vb::VbError&) {
            rows.clear();   // nothing read: the words say less, the failure stays the first one
        }
        return rows;
    };
}

void OdbcEngine::requireOpen() const
{
    if (!open_)
        throw closedError();
}

// Connects, refines dbms_ from what the server reports and runs the session statements. An engine
// that is already open is refused; after close() or a failed connection it can be opened again.
void OdbcEngine::open(const ConnectionParams& params)
{
    if (open_)
        throw vb::VbError(objectOpen());

    target_ = buildTarget(params);   // throws for Oracle without a driver setting
    dbms_ = target_.dbms;
    database_ = params.database;

    // A handle is allocated only when none is held: close() and the failed connection below both
    // reset dbc_ to null.
    if (!dbc_ && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc_)))
        failOn(SQL_HANDLE_ENV, environment(), QString());
    // A negative time-out leaves the driver's own setting, while zero is passed on. The attribute
    // has to be set before connecting to have any effect on the login.
    if (params.connectionTimeout >= 0)
        SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(params.connectionTimeout)), 0);
    SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);

    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, wide(target_.connectionString), SQL_NTS, out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // A driver named in the settings that the manager has not registered
        // is named as the one looked for, with the manager's words (unixODBC
        // takes an unknown name for a library's and says it cannot open it;
        // other managers say IM002). One given by its library's path is
        // told by what its loading says.
        const QVector<DiagRecord> records = diagnostics(SQL_HANDLE_DBC, dbc_);
        vb::ErrInfo e = mapDiagnostics(records, dbms_, QString(), target_.driver, database_);
        if (e.SQLState == QLatin1String("IM002")
            || (!target_.driver.contains(QLatin1Char('/')) && !driverRegistered(target_.driver)))
            e = driverNotRegistered(target_, records);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = nullptr;
        throw vb::VbError(e);
    }
    // Set before the session statements run, because execute() calls requireOpen().
    open_ = true;
    inTransaction_ = false;

    SQLWCHAR dbmsName[256] = {};
    SQLSMALLINT dbmsLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_DBMS_NAME, dbmsName, sizeof(dbmsName), &dbmsLength))) {
        // SQLGetInfoW counts bytes both ways: "SQLite" is reported as 12, which makes 6
        // characters. If the name matches none of the three below, dbms_ keeps the value from
        // buildTarget().
        const QString name = fromWide(dbmsName, qMin<qsizetype>(dbmsLength / qsizetype(sizeof(SQLWCHAR)), 255));
        if (name.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
            dbms_ = Dbms::Sqlite;
        else if (name.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
            dbms_ = Dbms::Oracle;
        else if (name.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
            dbms_ = Dbms::SqlServer;
    }
    defaultDatabase_ = params.database;
    for (const QString& s : sessionStatements(dbms_)) {
        try {
            // The -1 means that no query time-out is set. If one of these statements fails, the
            // whole session is closed before the error goes on, so a caller never holds a
            // connection that is only partly set up.
            execute(s, -1);
        } catch (...) {
            close();
            throw;
        }
    }
}

// Does nothing on a closed engine, so repeated calls and the destructor's call are harmless.
// Results of the ODBC calls are ignored, as nothing here could act on them.
void OdbcEngine::close()
{
    if (!open_)
        return;
    // ODBC refuses to disconnect while a transaction is active, so uncommitted work is rolled back
    // first.
    if (inTransaction_) {
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        inTransaction_ = false;
    }
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
    open_ = false;
}

bool OdbcEngine::isOpen() const
{
    return open_;
}

// Describes the columns, then fetches the whole current result into memory, row by row. Cells go
// into one flat list in row order, so the cell of row r and column c is at r * width + c, an index
// the schema methods use directly.
RowSet OdbcEngine::readRows(Stmt& st, const QString& statement)
{
    RowSet rs;
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &count)))
        failOn(SQL_HANDLE_STMT, st.h, statement);

    QVector<Kind> kinds;
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(st.h, i, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType, &size,
                                           &digits, &nullable)))
            failOn(SQL_HANDLE_STMT, st.h, statement);
        // Text attributes are optional: one the driver does not provide gives an empty string, not
        // an error. The length is in bytes, hence the division.
        auto attribute = [&](SQLUSMALLINT field) {
            SQLWCHAR buf[256] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLColAttributeW(st.h, i, field, buf, sizeof(buf), &length, nullptr)))
                return QString();
            return fromWide(buf, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 255));
        };
        SqlColumnType t{sqlType, attribute(SQL_DESC_TYPE_NAME), size, digits};
        // For SQLite the declared type replaces the one the driver reported. This comes before
        // everything derived from t, so the ADO type, the sizes and the way of fetching agree with
        // each other.
        if (dbms_ == Dbms::Sqlite)
            t = fromDeclaredType(t);
        ColumnMeta c;
        c.name = fromWide(name, qMin<qsizetype>(nameLength, 255));
        c.type = adoType(t);
        c.definedSize = adoDefinedSize(c.type, t.size);
        // For numeric(18,2) the size is 18 and the digits are 2, which become precision 18 and
        // scale 2. Other types keep the defaults of ColumnMeta.
        if (isExactNumeric(t.sqlType)) {
            c.precision = int(t.size);
            c.scale = t.digits;
        }
        // Unknown nullability counts as nullable; only a definite SQL_NO_NULLS clears the flag.
        c.nullable = nullable != SQL_NO_NULLS;
        c.baseTable = attribute(SQL_DESC_BASE_TABLE_NAME);
        // Some drivers give no base table name, so the plain table name stands in for it.
        if (c.baseTable.isEmpty())
            c.baseTable = attribute(SQL_DESC_TABLE_NAME);
        c.baseColumn = attribute(SQL_DESC_BASE_COLUMN_NAME);
        rs.columns.append(c);
        kinds.append(kindOf(t.sqlType));
    }

    for (;;) {
        const SQLRETURN rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            failOn(SQL_HANDLE_STMT, st.h, statement);
        for (SQLUSMALLINT i = 1; i <= count; ++i) {
            SQLLEN indicator = 0;
            QVariant value;
            // Fetches a fixed-size value in one call and returns false for Null, in which case the
            // cell stays an empty QVariant.
            auto get = [&](SQLSMALLINT cType, void* target, SQLLEN size) {
                const SQLRETURN r = SQLGetData(st.h, i, cType, target, size, &indicator);
                if (!SQL_SUCCEEDED(r))
                    failOn(SQL_HANDLE_STMT, st.h, statement);
                return indicator != SQL_NULL_DATA;
            };
            // Long values come in pieces: each piece but the last fills the
            // buffer (room units of unit bytes; a text's buffer also keeps its
            // terminating zero). False for Null.
            auto getPieces = [&](SQLSMALLINT cType, void* buf, SQLLEN size, qsizetype unit, qsizetype room,
                                 auto&& append) {
                // The indicator tells how much was left before this call. A text of 5000
                // characters with room for 2047 reports 5000, then 2953, then 906: two full pieces
                // and a last one of 906. A value that exactly fills the room is not partial and
                // ends the loop at once. With SQL_NO_TOTAL the remaining length is unknown, so a
                // full piece is taken and the loop goes on.
                for (;;) {
                    const SQLRETURN r = SQLGetData(st.h, i, cType, buf, size, &indicator);
                    if (r == SQL_NO_DATA)
                        return true;
                    if (!SQL_SUCCEEDED(r))
                        failOn(SQL_HANDLE_STMT, st.h, statement);
                    if (indicator == SQL_NULL_DATA)
                        return false;
                    const bool partial = indicator == SQL_NO_TOTAL || indicator / unit > room;
                    append(partial ? room : qsizetype(indicator / unit));
                    if (!partial)
                        return true;
                }
            };
            switch (kinds[i - 1]) {
            case Kind::Int: {
                SQLINTEGER v = 0;
                if (get(SQL_C_SLONG, &v, 0))
                    value = int(v);
                break;
            }
            case Kind::BigInt: {
                SQLBIGINT v = 0;
                if (get(SQL_C_SBIGINT, &v, 0))
                    value = qlonglong(v);
                break;
            }
            case Kind::Double: {
                double v = 0;
                if (get(SQL_C_DOUBLE, &v, 0))
                    value = v;
                break;
            }
            case Kind::Bool: {
                unsigned char v = 0;
                if (get(SQL_C_BIT, &v, 0))
                    value = v != 0;
                break;
            }
            case Kind::Timestamp: {
                SQL_TIMESTAMP_STRUCT v{};
                // ODBC counts the fraction in nanoseconds and QTime in milliseconds: 250000000
                // becomes 250, and anything finer is cut off.
                if (get(SQL_C_TYPE_TIMESTAMP, &v, sizeof v))
                    value = QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000)));
                break;
            }
            case Kind::Date: {
                SQL_DATE_STRUCT v{};
                if (get(SQL_C_TYPE_DATE, &v, sizeof v))
                    value = QDateTime(QDate(v.year, v.month, v.day), QTime(0, 0));
                break;
            }
            case Kind::Time: {
                SQL_TIME_STRUCT v{};
                if (get(SQL_C_TYPE_TIME, &v, sizeof v))
                    value = QDateTime(zeroDate(), QTime(v.hour, v.minute, v.second));
                break;
            }
            case Kind::Text: {
                SQLWCHAR buf[2048];
                QString text;
                // One unit of the buffer is left out of the room because the driver ends each text
                // piece with a zero. Binary data has no terminator and uses its whole buffer.
                if (getPieces(SQL_C_WCHAR, buf, sizeof(buf), sizeof(SQLWCHAR), qsizetype(std::size(buf)) - 1,
                              [&](qsizetype chars) { text.append(fromWide(buf, chars)); }))
                    value = text;
                break;
            }
            case Kind::Binary: {
                char buf[8192];
                QByteArray bytes;
                if (getPieces(SQL_C_BINARY, buf, sizeof(buf), 1, qsizetype(sizeof(buf)),
                              [&](qsizetype n) { bytes.append(buf, n); }))
                    value = bytes;
                break;
            }
            }
            // Appended for Null as well, since the flat layout needs exactly one cell per column
            // in each row.
            rs.cells.append(value);
        }
    }
    return rs;
}

// Walks all results of a batch, starting from the return code of its execution. An error in a
// later statement comes back from SQLMoreResults and is thrown at the top of the next round; the
// results gathered until then are lost with the exception.
QVector<StatementResult> OdbcEngine::collectResults(Stmt& st, short rc, const QString& statement)
{
    QVector<StatementResult> results;
    for (;;) {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            failOn(SQL_HANDLE_STMT, st.h, statement);
        StatementResult r;
        if (rc == SQL_NO_DATA) {
            // A searched UPDATE or DELETE that met no row.
            r.rowsAffected = 0;
        } else {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(st.h, &columns);
            // A result with columns is a row set even if it holds no rows. Without columns it is a
            // statement's row count, set only when the driver can tell it.
            if (columns > 0) {
                r.hasRows = true;
                r.rows = readRows(st, statement);
            } else {
                SQLLEN affected = -1;
                if (SQL_SUCCEEDED(SQLRowCount(st.h, &affected)))
                    r.rowsAffected = affected;
            }
        }
        results.append(r);
        rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA)
            break;
    }
    return results;
}

// Runs the text directly, without parameters, and returns every result of the batch. A negative
// time-out leaves the driver's setting.
QVector<StatementResult> OdbcEngine::execute(const QString& sql, int commandTimeout)
{
    requireOpen();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
        failOn(SQL_HANDLE_DBC, dbc_, sql);
    if (commandTimeout >= 0)
        SQLSetStmtAttrW(st.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(commandTimeout)), 0);
    // The statement's own length: a NUL inside a literal does not end it.
    const bool withId = withIdentity();
    const QString sent = withId ? withIdentityRead(sql) : sql;
    // The return code is not checked here: collectResults() throws on an error and treats
    // SQL_NO_DATA as zero rows affected.
    const SQLRETURN rc = SQLExecDirectW(st.h, wide(sent), SQLINTEGER(sent.size()));
    QVector<StatementResult> results = collectResults(st, rc, sql);
    if (withId)
        takeIdentity(results, insertedId_);
    return results;
}

// SCOPE_IDENTITY() sees only inserts of its own scope, so the read must travel in the same batch
// as the statement and cannot be sent afterwards.
QString OdbcEngine::withIdentityRead(const QString& batch)
{
    // On a line of its own: a comment that ends the batch ends with its line.
    return batch + QStringLiteral("\r\nSELECT SCOPE_IDENTITY()");
}

bool OdbcEngine::withIdentity() const
{
    return tellIds_ && dbms_ == Dbms::SqlServer;
}

// Takes the identity read off the results, so callers do not see it. The id changes only for a
// non-Null value: a batch that inserted no identity leaves the previous id in place.
void OdbcEngine::takeIdentity(QVector<StatementResult>& results, qint64& id)
{
    // The batch's last result is the identity read; the results before it
    // are the statement's own, as without it.
    if (results.isEmpty() || !results.constLast().hasRows)
        return;
    const RowSet& read = results.constLast().rows;
    if (read.rowCount() > 0 && !read.cell(0, 0).isNull())
        id = read.cell(0, 0).toLongLong();
    results.removeLast();
}

// Switching in either direction forgets the last id. SQL Server's id is kept here in insertedId_;
// for other databases the base class does the work, and insertedId() makes the same distinction.
void OdbcEngine::tellInsertedIds(bool on)
{
    insertedId_ = 0;
    tellIds_ = on;
    // SQLite's driver: its last_insert_rowid() is the statement's own.
    if (dbms_ != Dbms::SqlServer)
        Engine::tellInsertedIds(on);
}

qint64 OdbcEngine::insertedId()
{
    if (dbms_ != Dbms::SqlServer)
        return Engine::insertedId();
    return insertedId_;
}

// Prepares the statement, binds the values by position and runs it. Only the first result is
// returned, though collectResults() still walks all of them, so an error in a later one is thrown
// too.
StatementResult OdbcEngine::executeBound(const QString& sql, const QVariantList& params)
{
    requireOpen();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
        failOn(SQL_HANDLE_DBC, dbc_, sql);
    const bool withId = withIdentity();
    const QString sent = withId ? withIdentityRead(sql) : sql;
    if (!SQL_SUCCEEDED(SQLPrepareW(st.h, wide(sent), SQLINTEGER(sent.size()))))
        failOn(SQL_HANDLE_STMT, st.h, sql);

    // The bound buffers must stay where they are until the statement has run.
    struct Buffer {
        QByteArray data;
        SQLLEN indicator = 0;
    };
    // SQLBindParameter stores addresses that the driver reads only at SQLExecute. Growing a deque
    // at its end leaves existing elements where they are, whereas a vector could move the
    // indicators.
    std::deque<Buffer> buffers;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        Buffer& b = buffers.emplace_back();
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
        SQLULEN columnSize = 1;
        auto store = [&b](const void* p, qsizetype n) {
            b.data = QByteArray(static_cast<const char*>(p), n);
            b.indicator = SQLLEN(n);
        };
        // A Null has no type to go by, so it is bound as VARCHAR and the indicator alone carries
        // the meaning. The single byte just gives the parameter a real buffer.
        if (v.isNull()) {
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
            b.data = QByteArray(1, '\0');
            b.indicator = SQL_NULL_DATA;
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool: {
                const unsigned char bit = v.toBool() ? 1 : 0;
                cType = SQL_C_BIT;
                sqlType = SQL_BIT;
                store(&bit, 1);
                break;
            }
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
            case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
            case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: {
                const SQLBIGINT n = v.toLongLong();
                // The smaller type is used whenever the value fits: 5 goes as INTEGER with 10
                // digits, 3000000000 as BIGINT with 19. The choice follows the value, not the
                // variant's own type.
                if (n >= INT32_MIN && n <= INT32_MAX) {
                    const SQLINTEGER n32 = SQLINTEGER(n);
                    cType = SQL_C_SLONG;
                    sqlType = SQL_INTEGER;
                    columnSize = 10;
                    store(&n32, sizeof n32);
                } else {
                    cType = SQL_C_SBIGINT;
                    sqlType = SQL_BIGINT;
                    columnSize = 19;
                    store(&n, sizeof n);
                }
                break;
            }
            case QMetaType::Double: case QMetaType::Float: {
                const double d = v.toDouble();
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                columnSize = 15;
                store(&d, sizeof d);
                break;
            }
            case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime: {
                QDateTime dt;
                if (v.typeId() == QMetaType::QDate)
                    dt = QDateTime(v.toDate(), QTime(0, 0));
                else if (v.typeId() == QMetaType::QTime)
                    dt = QDateTime(zeroDate(), v.toTime());
                else
                    dt = v.toDateTime();
                SQL_TIMESTAMP_STRUCT ts{};
                ts.year = SQLSMALLINT(dt.date().year());
                ts.month = SQLUSMALLINT(dt.date().month());
                ts.day = SQLUSMALLINT(dt.date().day());
                ts.hour = SQLUSMALLINT(dt.time().hour());
                ts.minute = SQLUSMALLINT(dt.time().minute());
                ts.second = SQLUSMALLINT(dt.time().second());
                // Milliseconds become nanoseconds: 250 is sent as 250000000. The size of 23 below
                // is the length of "yyyy-MM-dd HH:mm:ss.zzz", with 3 digits for the fraction.
                ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                columnSize = 23;
                digits = 3;
                store(&ts, sizeof ts);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                cType = SQL_C_BINARY;
                sqlType = bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                // The declared size is at least 1, since drivers may refuse a zero size. The
                // indicator still gives the true length, so an empty array stays empty.
                columnSize = SQLULEN(qMax<qsizetype>(bytes.size(), 1));
                b.data = bytes;
                b.indicator = SQLLEN(bytes.size());
                break;
            }
            default: {
                const QString text = v.toString();
                cType = SQL_C_WCHAR;
                sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                columnSize = SQLULEN(qMax<qsizetype>(text.size(), 1));
                // The buffer includes the terminating zero but the indicator does not: three
                // UTF-16 units take 8 bytes with an indicator of 6. Empty text has an indicator of
                // 0 and so stays distinct from Null.
                b.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
                b.indicator = SQLLEN(text.size() * 2);
                break;
            }
            }
        }
        // ODBC numbers parameters from 1. The non-const data() gives b.data a buffer of its own if
        // it shared one with the variant, so the address handed over stays valid until the
        // statement has run.
        const SQLRETURN rc = SQLBindParameter(st.h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, columnSize, digits,
                                              b.data.data(), SQLLEN(b.data.size()), &b.indicator);
        if (!SQL_SUCCEEDED(rc))
            failOn(SQL_HANDLE_STMT, st.h, sql);
    }
    const SQLRETURN rc = SQLExecute(st.h);
    QVector<StatementResult> results = collectResults(st, rc, sql);
    if (withId)
        takeIdentity(results, insertedId_);
    // The list can be empty once the identity read has been removed, for instance when the batch
    // reported no row count; a default result is returned then.
    return results.isEmpty() ? StatementResult{} : results.front();
}

// Asks the session for its latest id with a separate statement, so it must be called before
// another insert on this connection. Databases other than SQLite and SQL Server give 0, as does a
// Null answer.
qint64 OdbcEngine::lastInsertRowId()
{
    requireOpen();
    QString sql;
    if (dbms_ == Dbms::Sqlite)
        sql = QStringLiteral("SELECT last_insert_rowid()");
    else if (dbms_ == Dbms::SqlServer)
        sql = QStringLiteral("SELECT @@IDENTITY");
    else
        return 0;
    const QVector<StatementResult> r = execute(sql, -1);
    if (r.isEmpty() || r.front().rows.cells.isEmpty())
        return 0;
    return r.front().rows.cells.front().toLongLong();
}

// ODBC has no call to begin a transaction: with autocommit off, the next statement starts one.
// Transactions do not nest here, so a second begin throws.
void OdbcEngine::beginTransaction(int isolationLevel)
{
    requireOpen();
    if (inTransaction_)
        throw vb::VbError(transactionInProgress());
    SQLULEN level = 0;
    switch (isolationLevel) {
    case adXactReadUncommitted: level = SQL_TXN_READ_UNCOMMITTED; break;
    case adXactReadCommitted: level = SQL_TXN_READ_COMMITTED; break;
    case 65536 /* adXactRepeatableRead */: level = SQL_TXN_REPEATABLE_READ; break;
    case adXactSerializable: level = SQL_TXN_SERIALIZABLE; break;
    default: break;
    }
    // Drivers that do not offer the level keep their own; that is not a failure.
    if (level)
        SQLSetConnectAttrW(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(level), 0);
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        failOn(SQL_HANDLE_DBC, dbc_, QString());
    // Set only after the switch succeeded, so a failed begin leaves the session without a
    // transaction on record.
    inTransaction_ = true;
}

// Commits or rolls back and returns the connection to autocommit. It throws when no transaction is
// on record, before the driver is called.
void OdbcEngine::endTransaction(bool commitIt)
{
    requireOpen();
    if (!inTransaction_)
        throw vb::VbError(noTransaction());
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, commitIt ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(rc)) {
        const QString source = target_.driver.isEmpty() ? QStringLiteral("ODBC") : target_.driver;
        // The diagnostics are read before the clean-up below, whose own calls on the same handle
        // would replace them. The caller thus gets the error of the failed end itself.
        const vb::ErrInfo e = mapDiagnostics(diagnostics(SQL_HANDLE_DBC, dbc_), dbms_, QString(), source, database_);
        // A commit that waited past the lock time-out leaves the transaction
        // open, as the server has it: it can be committed again or rolled
        // back. Any other failed end leaves none on the server (it rolled
        // the transaction back, as it does when a commit cannot be
        // written): what may be left is rolled back, and the session no
        // longer counts one, so the next transaction can begin.
        if (!(commitIt && e.NativeError == kLockTimeoutNative) && rollBackWhatIsLeft()) {
            inTransaction_ = false;
            SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        }
        throw vb::VbError(e);
    }
    // Cleared before autocommit is switched back: the transaction has already ended, even if that
    // switch then fails and throws.
    inTransaction_ = false;
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)))
        failOn(SQL_HANDLE_DBC, dbc_, QString());
}

// Returns true once the driver has accepted a rollback, which lets endTransaction() drop its flag.
// It reports failure by its result, so the original error is the one thrown.
bool OdbcEngine::rollBackWhatIsLeft()
{
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK)))
        return true;
    // SQLite's driver goes on counting a transaction SQLite rolled back on
    // its own, and fails to end it since SQLite has none: given one, it ends
    // both. Where SQLite still has one, the BEGIN fails and nothing changes.
    if (dbms_ != Dbms::Sqlite)
        return false;
    try {
        execute(QStringLiteral("BEGIN"), -1);
    } catch (const vb::VbError&) {
        return false;
    }
    return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK));
}

void OdbcEngine::commit()
{
    endTransaction(true);
}

void OdbcEngine::rollback()
{
    endTransaction(false);
}

bool OdbcEngine::inTransaction() const
{
    return inTransaction_;
}

// The three savepoint methods leave the syntax to savepointStatement() and the check for an open
// session to execute().
void OdbcEngine::savepoint(const QString& name)
{
    execute(savepointStatement(dbms_, SavepointAction::Mark, name), -1);
}

void OdbcEngine::rollbackToSavepoint(const QString& name)
{
    execute(savepointStatement(dbms_, SavepointAction::RollBackTo, name), -1);
}

void OdbcEngine::releaseSavepoint(const QString& name)
{
    const QString s = savepointStatement(dbms_, SavepointAction::Release, name);
    // An empty statement means there is nothing to send for this database, and the release is then
    // done without a call.
    if (!s.isEmpty())
        execute(s, -1);
}

// Switches the session's current catalogue and records the name only after the driver accepted it
// or turned out not to support catalogues.
void OdbcEngine::setDefaultDatabase(const QString& name)
{
    requireOpen();
    // A blank name keeps the current database. A name that differs only in case is recorded in its
    // new spelling without asking the driver.
    if (name.trimmed().isEmpty() || name.compare(defaultDatabase_, Qt::CaseInsensitive) == 0) {
        defaultDatabase_ = name.trimmed().isEmpty() ? defaultDatabase_ : name;
        return;
    }
    // Null-terminated rather than a byte count: unixODBC reads the count of a
    // wide attribute as characters and would read past the name.
    const SQLRETURN rc = SQLSetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, wide(name), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        const QVector<DiagRecord> diags = diagnostics(SQL_HANDLE_DBC, dbc_);
        // A driver without catalogues (SQLite's) has a single database: nothing to switch.
        const bool unsupported = !diags.isEmpty()
            && (diags.front().sqlState == QLatin1String("HYC00") || diags.front().sqlState == QLatin1String("HY092")
                || diags.front().sqlState == QLatin1String("IM001"));
        if (!unsupported)
            throw vb::VbError(mapDiagnostics(diags, dbms_, QString(), target_.driver, database_));
    }
    defaultDatabase_ = name;
}

QString OdbcEngine::defaultDatabase() const
{
    return defaultDatabase_;
}

RowSet OdbcEngine::schemaTables()
{
    requireOpen();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
        failOn(SQL_HANDLE_DBC, dbc_, QString());
    const QString all = QStringLiteral("%");
    const QString types = QStringLiteral("TABLE,VIEW");
    // Null catalogue and schema arguments mean no filter, so "%" lists the tables and views of
    // whatever the driver can see.
    if (!SQL_SUCCEEDED(SQLTablesW(st.h, nullptr, 0, nullptr, 0, wide(all), SQL_NTS, wide(types), SQL_NTS)))
        failOn(SQL_HANDLE_STMT, st.h, QString());
    const RowSet raw = readRows(st, QString());

    RowSet out;
    out.columns = {textMeta("TABLE_CATALOG"), textMeta("TABLE_SCHEMA"), textMeta("TABLE_NAME"), textMeta("TABLE_TYPE")};
    const qsizetype width = raw.columns.size();
    for (qsizetype r = 0; r < raw.rowCount(); ++r) {
        // The first four columns of SQLTables already come in the order of the headings; its
        // remarks column is dropped. Should a driver return fewer, Null fills the gap so that each
        // row keeps four cells.
        for (int c = 0; c < 4; ++c)
            out.cells.append(c < width ? raw.cells.at(r * width + c) : QVariant());
    }
    return out;
}

// Lists the columns of one table, or of all tables when the name is blank, reshaping SQLColumns'
// rows into eight columns. DATA_TYPE holds the ADO code, not the ODBC one.
RowSet OdbcEngine::schemaColumns(const QString& table)
{
    requireOpen();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
        failOn(SQL_HANDLE_DBC, dbc_, QString());

    // Catalogue names are patterns: "_" and "%" of a real name are escaped.
    QString schema, name;
    if (!table.trimmed().isEmpty())
        std::tie(schema, name) = splitTableName(table);
    SQLWCHAR escapeBuf[8] = {};
    SQLSMALLINT escapeLength = 0;
    QString escape;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_SEARCH_PATTERN_ESCAPE, escapeBuf, sizeof(escapeBuf), &escapeLength)))
        escape = fromWide(escapeBuf, qMin<qsizetype>(escapeLength / qsizetype(sizeof(SQLWCHAR)), 7));
    QString pattern = name;
    if (!escape.isEmpty()) {
        // The escape character itself is doubled first. With "\" the name "my_tab" becomes
        // "my\_tab"; doubling afterwards would make it "my\\_tab" and undo the escape.
        pattern.replace(escape, escape + escape);
        pattern.replace(QLatin1String("_"), escape + QLatin1String("_"));
        pattern.replace(QLatin1String("%"), escape + QLatin1String("%"));
    }
    const QString allColumns = QStringLiteral("%");
    const SQLRETURN rc = SQLColumnsW(st.h, nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                                     schema.isEmpty() ? 0 : SQL_NTS, name.isEmpty() ? nullptr : wide(pattern),
                                     name.isEmpty() ? 0 : SQL_NTS, wide(allColumns), SQL_NTS);
    if (!SQL_SUCCEEDED(rc))
        failOn(SQL_HANDLE_STMT, st.h, QString());
    const RowSet raw = readRows(st, QString());

    RowSet out;
    out.columns = {textMeta("TABLE_NAME"), textMeta("COLUMN_NAME"), textMeta("ORDINAL_POSITION", adInteger, 4),
                   textMeta("IS_NULLABLE", adBoolean, 2), textMeta("DATA_TYPE", adInteger, 4),
                   textMeta("CHARACTER_MAXIMUM_LENGTH", adInteger, 4), textMeta("NUMERIC_PRECISION", adInteger, 4),
                   textMeta("NUMERIC_SCALE", adInteger, 4)};
    const qsizetype width = raw.columns.size();
    auto cell = [&](qsizetype row, int column) {   // 1-based as SQLColumns numbers them
        return column <= width ? raw.cells.at(row * width + column - 1) : QVariant();
    };
    int ordinal = 0;
    QString lastTable;
    for (qsizetype r = 0; r < raw.rowCount(); ++r) {
        const QString tableName = cell(r, 3).toString();
        // Without an escape character "_" still matches any character, so "my_tab" could also
        // bring the columns of "myxtab". Comparing the real names drops those rows.
        if (!name.isEmpty() && tableName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A count of its own for drivers that return no position. It restarts at 1 when the table
        // name changes, and so relies on a table's rows being adjacent, as SQLColumns sorts them.
        // Only rows that passed the filter are counted.
        ordinal = tableName == lastTable ? ordinal + 1 : 1;
        lastTable = tableName;
        SqlColumnType t{SQLSMALLINT(cell(r, 5).toInt()), cell(r, 6).toString(), SQLULEN(cell(r, 7).toLongLong()),
                        SQLSMALLINT(cell(r, 9).toInt())};
        // The same replacement as in readRows(), so a SQLite column has the same type here as in a
        // query.
        if (dbms_ == Dbms::Sqlite)
            t = fromDeclaredType(t);
        const QVariant position = cell(r, 17);
        out.cells.append(tableName);
        out.cells.append(cell(r, 4).toString());
        out.cells.append(position.isNull() ? QVariant(ordinal) : QVariant(position.toInt()));
        out.cells.append(cell(r, 11).toInt() != SQL_NO_NULLS);
        out.cells.append(adoType(t));
        // The length is capped at the largest int, as a size above that would not survive the
        // conversion. Other types get Null instead of a length.
        out.cells.append(isCharacterOrBinary(t.sqlType) ? QVariant(int(qMin<qulonglong>(t.size, 0x7FFFFFFF))) : QVariant());
        out.cells.append(isNumeric(t.sqlType) ? QVariant(int(t.size)) : QVariant());
        out.cells.append(isExactNumeric(t.sqlType) ? QVariant(int(t.digits)) : QVariant());
    }
    return out;
}

// Returns the key's columns in key order, or an empty list if the table has none. SQLPrimaryKeysW
// takes plain names and not patterns, so nothing is escaped; the table must come without its
// schema, because it is not split here.
QStringList OdbcEngine::primaryKey(const QString& table, const QString& schema)
{
    requireOpen();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
        failOn(SQL_HANDLE_DBC, dbc_, QString());
    if (!SQL_SUCCEEDED(SQLPrimaryKeysW(st.h, nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                                       schema.isEmpty() ? 0 : SQL_NTS, wide(table), SQL_NTS)))
        failOn(SQL_HANDLE_STMT, st.h, QString());
    const RowSet raw = readRows(st, QString());
    const qsizetype width = raw.columns.size();
    QVector<std::pair<int, QString>> keys;
    // Columns 4 and 5 of the result are the column name and its place in the key, at offsets 3 and
    // 4. With fewer than five columns the loop does not run.
    for (qsizetype r = 0; r < raw.rowCount() && width >= 5; ++r)
        keys.append({raw.cells.at(r * width + 4).toInt(), raw.cells.at(r * width + 3).toString()});
    // Sorting by the place in the key makes the order of a composite key independent of the order
    // in which the driver returns the rows.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& k : keys)
        out.append(k.second);
    return out;
}

} // namespace odbc
} // namespace ado
