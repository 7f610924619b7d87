// The suite's T-SQL on the embedded engine: a tokenizer-based rewrite of a
// batch into SQLite statements, and the SQL functions and collation the
// rewritten statements rely on.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/vb/VbError.h"

struct sqlite3;
struct sqlite3_context;

namespace ado::tsql {

// Collation given to every text column the dialect creates: equality and
// ordering without regard to letter case or trailing blanks, as the suite's
// SQL Server databases compare text.
inline constexpr const char* kTextCollation = "KELOCI";

// Name prefix of the CHECK constraints the dialect adds to VARCHAR(n) /
// CHAR(n) / NVARCHAR(n) columns of CREATE TABLE and ALTER TABLE ... ADD, so
// that a value longer than the column fails; the engine maps a failed check
// whose name starts with this prefix to native error 8152.
inline constexpr const char* kLengthCheckPrefix = "len_";

struct Statement {
    enum Kind {
        Sql,        // sql holds one SQLite statement
        Begin,      // BEGIN TRAN[SACTION]
        Commit,     // COMMIT [TRAN[SACTION]]
        Rollback,   // ROLLBACK [TRAN[SACTION]]
        NoOp,       // SET options, GO, USE of the current database ...
        Exec,       // EXEC[UTE] procedure args: procedure + args
        If,         // IF [NOT] EXISTS (select) then [ELSE else]: sql holds the SQLite select
    };
    Kind kind = Sql;
    QString sql;
    QString procedure;            // Exec: name as written, without owner prefix
    QVariantList args;            // Exec: literal arguments (text, number, Null)
    bool negate = false;          // If: NOT EXISTS
    QVector<Statement> thenBranch;
    QVector<Statement> elseBranch;
    QStringList databases;        // other databases the statement reaches as [DB].DBO.table (not its own)
    // Sql, a SELECT: the declared type of each result column that is a
    // conversion to DECIMAL/NUMERIC ("DECIMAL(14,2)"), by position in the
    // select list; empty entries elsewhere, and an empty list when there is
    // none or the list holds a "*".
    QStringList columnTypes;
    // Sql: the statement's T-SQL, for a batch whose earlier statements
    // change the schema its rewrite read (translate it again once they ran).
    QString source;
};

// What the rewrite asks of the database a batch runs on: the columns of a
// table or view with their declared types, so that a literal becomes a date
// only where it meets one (see translate).
class Schema {
public:
    struct Column {
        QString name;
        QString type;   // as declared ("DATETIME", "VARCHAR(25)"); empty when none
    };
    virtual ~Schema() = default;
    // The columns of table or view `table` of database `database` (empty:
    // the connection's own), in their order; empty when there is none.
    virtual QVector<Column> columns(const QString& database, const QString& table) = 0;
    // The declared type of the result of a scalar function of the database
    // ("DATETIME"); empty when unknown.
    virtual QString functionType(const QString& name)
    {
        Q_UNUSED(name);
        return QString();
    }
    // The name of the connection's own database: a table named through it
    // ([DB].DBO.T, DB..T) is the connection's own table, never a database to
    // attach (the same file attached again would be a second connection to
    // it, which waits for the first one's locks). Empty when unknown.
    virtual QString ownDatabase() { return QString(); }
};

// The columns of a table or view of an open SQLite database as Schema gives
// them (schema "main", "temp" or an attached name; empty: the first that has
// the table); empty when there is none.
QVector<Schema::Column> tableColumns(sqlite3* db, const QString& schema, const QString& table);

// Splits and rewrites one batch. Throws vb::VbError (0x80040E14, native 102)
// for text it cannot read (an unterminated string, unbalanced brackets).
//
// Statements end at ";" or where a statement keyword (SELECT, INSERT, UPDATE,
// DELETE, SET, EXEC, IF, BEGIN, COMMIT, ROLLBACK, GO, CREATE, ALTER, DROP ...)
// starts a new one outside parentheses, as the server reads a batch; line
// breaks alone never split (UPDATE t CR SET ... stays one statement).
// A text literal that is a whole valid day-first date ("dd/mm/yyyy[ hh:mm[:ss]]")
// becomes the storage form where the server reads it as a date: assigned to
// a date column (INSERT values and INSERT ... SELECT items by the column
// list, or the table's columns in order; UPDATE ... SET), compared with a
// date expression (=, <>, <, ..., BETWEEN, IN), beside one in ISNULL,
// COALESCE, NULLIF and the results of CASE, and as the DEFAULT of a date
// column. A date expression is a date column of a table, view or derived
// table in scope (names resolved through `schema`), GETDATE(), DATEADD,
// CONVERT/CAST to a date type, or a MAX/MIN/ISNULL/CASE/subquery of one.
// Every other literal stays as written, byte for byte; CONVERT, CAST and the
// date functions read day-first texts themselves; EXEC arguments reach the
// procedure as written. Without a schema no column is known to hold dates.
// A literal holding U+0000 becomes an expression that builds the same text
// (SQLite reads no NUL inside its statements); a NUL outside literals and
// comments is a syntax error. A binary literal 0x... becomes X'...'. IF conditions become "SELECT 1 WHERE <cond>"
// (a row means true). Functions the rewrite emits: tsql_len, tsql_right,
// tsql_substring, tsql_charindex, tsql_getdate, tsql_dateadd, tsql_datediff,
// tsql_datepart, tsql_convert, tsql_plus, tsql_replicate, tsql_space,
// tsql_str, tsql_round; like(), upper() and lower() are replaced by
// case-insensitive / Unicode versions with the server's LIKE wildcards.
QVector<Statement> translate(const QString& tsql, Schema* schema = nullptr);

// Registers on a connection the collation kTextCollation and the functions the
// rewritten SQL calls. Every connection of the embedded engine, and any tool
// that writes an embedded database directly, calls it after opening.
void registerSqliteFunctions(sqlite3* db);

// A failure of a function the rewritten SQL calls (a conversion that fails,
// a length out of range), given to SQLite as the function's result. SQLite
// keeps only its text; the rest (the server's number and state) waits here,
// on the thread that runs the statement, until the engine takes it back
// from the statement's failure with that same text.
void failFunction(sqlite3_context* ctx, const vb::ErrInfo& failure);
std::optional<vb::ErrInfo> takeFunctionFailure(const QString& message);

// Storage form of dates on the embedded engine: "yyyy-MM-dd HH:mm:ss".
QString toStorageDate(const QDateTime& value);

} // namespace ado::tsql
