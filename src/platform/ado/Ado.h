// ADO-shaped data access: Connection, Recordset, Field, Error.
//
// Objects have reference semantics like the COM objects they stand in for:
// copying a Connection or a Recordset copies a reference to the same object.
// A default-constructed object is a new, closed object ("Dim x As New ...").
//
// Failures throw vb::VbError carrying the ADO error number, the description,
// the SQL state and the native code; a failing provider operation also leaves
// its errors in the connection's Errors collection, as ADO did.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>

#include "platform/vb/VbError.h"

namespace ado {

// ObjectStateEnum
enum { adStateClosed = 0, adStateOpen = 1 };
// CursorLocationEnum
enum { adUseServer = 2, adUseClient = 3 };
// CursorTypeEnum
enum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
// LockTypeEnum
enum { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
// EditModeEnum
enum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };
// SchemaEnum (the two the suite uses)
enum { adSchemaColumns = 4, adSchemaTables = 20 };
// IsolationLevelEnum (the suite sets 256)
enum { adXactReadUncommitted = 256, adXactReadCommitted = 4096, adXactSerializable = 1048576 };
// FilterGroupEnum
enum { adFilterNone = 0 };
// PositionEnum (AbsolutePosition when there is no current record)
enum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
// DataTypeEnum
enum DataType : int {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBSTR = 8, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16, adUnsignedTinyInt = 17,
    adBigInt = 20, adGUID = 72, adBinary = 128, adChar = 129, adWChar = 130, adNumeric = 131,
    adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135, adVarChar = 200, adLongVarChar = 201,
    adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205,
};

// ADO / OLE DB error numbers the suite tests for.
namespace err {
constexpr long Unspecified = vb::hresult(0x80004005);      // also a lost connection
constexpr long CommandError = vb::hresult(0x80040E14);     // syntax error in the statement
constexpr long NoSuchTable = vb::hresult(0x80040E37);
constexpr long IntegrityViolation = vb::hresult(0x80040E2F);
constexpr long ObjectClosed = 3704;       // operation not allowed when the object is closed
constexpr long ObjectOpen = 3705;         // operation not allowed when the object is open
constexpr long ConnectionRefused = 3709;  // the connection cannot be used
constexpr long NotAllowedInContext = 3219;
constexpr long EofOrBof = 3021;
constexpr long ItemNotFound = 3265;
} // namespace err

struct Error {
    long Number = 0;
    QString Description;
    QString SQLState;
    long NativeError = 0;
    QString Source;
};

class Errors {
public:
    int Count() const { return items_.size(); }
    const Error& Item(int index) const { return items_.at(index); }
    const Error& operator[](int index) const { return items_.at(index); }
    void Clear() { items_.clear(); }
    // Used by the engines and by the connection.
    void Append(const Error& e) { items_.append(e); }

private:
    QList<Error> items_;
};

class Recordset;
class Engine;
struct CellView;
class FaultPlan;
struct FieldAccess;   // the layer's own access to Field / Fields internals

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = default;
    Connection& operator=(const Connection&) = default;

    void Open(const QString& connectionString = QString(), const QString& userId = QString(),
              const QString& password = QString(), long options = -1);
    void Close();
    int State() const;

    // Executes a statement or batch. Row-returning statements give an open
    // recordset (its first result); others give a closed one. recordsAffected
    // receives the rows changed by the batch (-1 for a SELECT).
    Recordset Execute(const QString& commandText, long* recordsAffected = nullptr, long options = -1);

    long BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // True when the session ended by a lost connection while it held a
    // transaction (BeginTrans, or "BEGIN TRANSACTION" sent as text): the
    // transaction is gone, and the owner has not ended it yet. CommitTrans
    // and RollbackTrans (which then fail with 3704), Close and Open end it.
    // A session the engine reports gone (SQL state 08..., native 11) while
    // a transaction is open is closed at once.
    bool TransactionLost() const;
    // While on, the session holds work of the caller's that dies with it
    // (its temporary tables): a session lost meanwhile is told as a lost
    // transaction is (TransactionLost), so that nothing opens the connection
    // again behind the caller, whose work would go on without it. Close and
    // Open turn it off.
    void setSessionWork(bool on);

    // Savepoints inside the transaction BeginTrans opened, for work that must
    // undo one failed step without giving up the rest: SaveTrans marks a point
    // (a name of letters, digits and "_"), RollbackTransTo undoes what was done
    // after it (the point stays), ReleaseTrans forgets it and keeps the work.
    // The embedded engine and SQLite use SAVEPOINT, SQL Server SAVE TRANSACTION
    // (no release), Oracle SAVEPOINT (no release). On SQL Server the server opens
    // the transaction at the first statement that reads or writes a table, so a
    // point is marked after such a statement. Without a transaction: 0x8004D00E.
    void SaveTrans(const QString& name);
    void RollbackTransTo(const QString& name);
    void ReleaseTrans(const QString& name);

    // Whether a lock another program holds is waited for (the engine's busy
    // wait, the default) or fails the statement at once with the lock-wait
    // time-out: a routine the user gave up on does not wait again for each
    // statement it still runs on its way out. Kept across Close/Open.
    void setWaitForLocks(bool wait);
    bool WaitForLocks() const;

    // adSchemaTables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE" / "VIEW").
    // adSchemaColumns: TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE (ADO code),
    //                  CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE.
    // criteria follow ADO's restriction arrays: {catalog, schema, table[, column or type]}.
    Recordset OpenSchema(int schema, const QVariantList& criteria = QVariantList());

    Errors& errors();
    const Errors& errors() const;

    QString ConnectionString() const;
    void setConnectionString(const QString& s);
    int ConnectionTimeout() const;
    void setConnectionTimeout(int seconds);
    int CommandTimeout() const;
    void setCommandTimeout(int seconds);
    int CursorLocation() const;
    void setCursorLocation(int location);
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString& name);
    int IsolationLevel() const;
    void setIsolationLevel(int level);
    QString Provider() const;

    // Every statement text as the caller built it, before any dialect rewrite,
    // in order; kept across Close/Open of this object. One entry per Execute
    // and per Recordset.Open (a batch is one entry). Statements that write a
    // recordset's edits back (AddNew / Update / Delete) are logged as the SQL
    // sent to the engine, with ? for the bound values, prefixed by
    // "(write-back) ", e.g. "(write-back) UPDATE \"T\" SET \"A\" = ? WHERE \"ID\" = ?".
    // Only the last 256 entries are kept unless the complete log is on.
    QStringList statementLog() const;
    void clearStatementLog();
    // Every connection of the process keeps its whole statement log while
    // this is on (the tests that read the log switch it on).
    static void setCompleteStatementLog(bool on);
    static bool completeStatementLog();
    // Rolls back the transaction of every connection this thread made that
    // holds one, for a program that ends in the middle of a work (its memory
    // ran out): nothing of the unfinished work is kept, and the shop is not
    // held while the program tells why it ends. A connection that cannot do
    // it now (a statement of its own is still running) keeps its
    // transaction, which ends with the program. Throws nothing.
    static void AbandonTransactions() noexcept;

    // Test hook: the plan decides which later operations of this connection fail.
    FaultPlan& faults();

    // The open engine, for the layer's own use (recordsets, write-back).
    Engine* engine() const;

    bool sameAs(const Connection& other) const { return d == other.d; }

private:
    struct Data;
    std::shared_ptr<Data> d;
    friend class Recordset;
    friend struct ConnectionAccess;   // the layer's own access to the connection's internals
};

class Field {
public:
    Field() = default;
    Field(const Field& other) noexcept : r(other.r) { retain(); }
    Field(Field&& other) noexcept : r(other.r) { other.r = nullptr; }
    Field& operator=(const Field& other) noexcept
    {
        if (r != other.r) {
            Field keep(other);
            std::swap(r, keep.r);
        }
        return *this;
    }
    Field& operator=(Field&& other) noexcept
    {
        std::swap(r, other.r);
        return *this;
    }
    ~Field() { release(); }

    QString Name() const;
    int Type() const;            // DataType
    long DefinedSize() const;
    long ActualSize() const;
    int Precision() const;
    int NumericScale() const;
    bool IsNullable() const;
    QVariant Value() const;      // null QVariant for Null
    void setValue(const QVariant& v);   // only on an updatable recordset
    QVariant OriginalValue() const;

    // Field as the suite used it in expressions: rs("X") & "".
    operator QVariant() const { return Value(); }

private:
    friend class Recordset;
    friend class Fields;
    friend struct FieldAccess;
    // A field refers to its column through a shared reference. The count is
    // not atomic: a recordset and its fields belong to one thread, as the
    // apartment objects they stand in for did.
    struct Shared {
        int refs = 1;
    };
    struct Ref;
    struct Block;
    void retain() noexcept
    {
        if (r)
            ++r->refs;
    }
    void release() noexcept
    {
        if (r && --r->refs == 0)
            destroy(r);
    }
    static void destroy(Shared* shared) noexcept;
    Shared* r = nullptr;
};

class Fields {
public:
    int Count() const;
    Field Item(int index) const;
    Field Item(const QString& name) const;   // case-insensitive; throws 3265 when absent
    Field operator[](int index) const { return Item(index); }
    Field operator[](const QString& name) const { return Item(name); }
    bool contains(const QString& name) const;

private:
    friend class Recordset;
    friend struct FieldAccess;
    struct Data;
    std::shared_ptr<Data> d;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = default;
    Recordset& operator=(const Recordset&) = default;

    // Opens a client-side snapshot of the statement's first result set.
    void Open(const QString& source, const Connection& activeConnection, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, long options = -1);
    void Close();
    int State() const;

    bool Eof() const;   // ADO's EOF (EOF is a C macro)
    bool Bof() const;
    long RecordCount() const;
    long AbsolutePosition() const;   // 1-based; adPosBOF (-2) at BOF, adPosEOF (-3) at EOF, adPosUnknown (-1) when empty
    void setAbsolutePosition(long position);
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    void Move(long numRecords);

    Fields& fields();
    // The column of a name, as a lookup by name finds it (case ignored); -1
    // when the result has none.
    int columnIndex(const QString& name) const;
    // The current record's value of a column where the snapshot keeps it,
    // without building a QVariant (ColumnStore::peek); false when it must be
    // read through the field's Value(): not a plain walk over stored rows, a
    // value of another kind, no current record.
    bool peek(int column, CellView& out) const;
    Field operator()(const QString& name) const;
    Field operator()(int index) const;
    Field operator[](const QString& name) const { return (*this)(name); }

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const;

    // "COL [ASC|DESC], ..." ; "" restores the original order.
    QString Sort() const;
    void setSort(const QString& sort);
    // Criteria text such as "IDDEPOSITO = '   1' AND CANTIDAD > 0", or adFilterNone (0).
    QVariant Filter() const;
    void setFilter(const QVariant& filter);

    int CursorLocation() const;
    void setCursorLocation(int location);
    int CursorType() const;
    void setCursorType(int type);
    int LockType() const;
    void setLockType(int type);
    Connection ActiveConnection() const;
    QString Source() const;

    bool sameAs(const Recordset& other) const { return d == other.d; }

    // For the connection and engines: a recordset over rows already read.
    struct Data;
    static Recordset fromData(std::shared_ptr<Data> data);

private:
    void moveNextChecked();
    std::shared_ptr<Data> d;
};

// While alive, the reads a connection runs one after another (single
// SELECTs, many small ones) share one read transaction of the embedded
// engine instead of each locking and checking the file anew. The engine lets
// the read go before any other kind of statement, at any failure, when one
// has been kept for 100 ms (at the next statement) and when this ends, so
// that other programs' writers wait no longer than that. Other engines
// ignore it.
class HeldReads {
public:
    explicit HeldReads(const Connection& connection);
    ~HeldReads();
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

private:
    Connection connection_;
};

} // namespace ado

// Walking a recordset (Eof, MoveNext, a field's value by index) is inline.
#include "platform/ado/RecordsetData.h"
