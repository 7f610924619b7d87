// What the parts of the embedded engine (SqliteEngine.cpp and, beside it,
// SqliteErrors, SqliteCells, SqliteLockWait and SqliteCatalog) share: the
// source and the raising of its errors, SQLite's failures in the server's
// words, a statement finalized however its block is left, the reading of a
// result's cells (inline: the loop over a result's rows reads every cell
// through them), and SQLite's busy handler.
//
// For platform/ado/sqlite/SqliteEngine and its parts only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <sqlite3.h>

#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Values.h"
#include "platform/vb/VbError.h"

namespace ado {

// SQLite's busy handler of every connection: one more slice of the wait
// (SqliteEngine::waitForLock, SqliteLockWait.cpp).
int sqliteBusy(void* p, int count);

} // namespace ado

namespace ado::sqlite {

// The source of the engine's errors.
inline const QString kSource = QStringLiteral("ado.sqlite");

// ---- errors (SqliteErrors.cpp)

[[noreturn]] void raise(long number, const QString& description, const char* sqlState, long native);
// The first word of a statement, in capitals.
QString firstWord(const QString& sql);
QString readOnlyText(const QString& file, int extended);
QString storageText(const QString& file, int extended);
QString notDatabaseReason(int extended);
QString missingDatabaseText(const QString& name, const QString& folder);
// A COMMIT or ROLLBACK ("COMMIT", "ROLLBACK") with no transaction begun (the
// server's 3902 and 3903).
QString noTransactionText(const char* request);
vb::ErrInfo mapError(sqlite3* db, int rc, const QString& sql, bool timedOut);

// A statement finalized however its block is left.
struct StmtGuard {
    sqlite3_stmt* st = nullptr;
    ~StmtGuard() { sqlite3_finalize(st); }
};

// ---- cells and values (SqliteCells.cpp)

// How a result column's cells are read, from its ADO type.
enum class Conv : unsigned char { Natural, Int32, Int64, Double, Bool, Date, Text, Blob };

inline QVariant textValue(sqlite3_stmt* st, int c)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
}

inline QVariant readCell(sqlite3_stmt* st, int c, Conv conv)
{
    const int t = sqlite3_column_type(st, c);
    if (t == SQLITE_NULL)
        return QVariant();
    switch (conv) {
    case Conv::Int32:
        if (t == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, c);
            return v == qint64(int(v)) ? QVariant(int(v)) : QVariant(qlonglong(v));
        }
        if (t == SQLITE_FLOAT)
            return QVariant(int(qRound64(sqlite3_column_double(st, c))));
        return textValue(st, c);
    case Conv::Int64:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return QVariant(qlonglong(sqlite3_column_int64(st, c)));
        return textValue(st, c);
    case Conv::Double:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(st, c));
        return textValue(st, c);
    case Conv::Bool:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(st, c) != 0);
        return coerceToType(adBoolean, textValue(st, c));
    case Conv::Date:
        if (t == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const QDateTime dt = parseStorageDate(p, sqlite3_column_bytes(st, c));
            if (dt.isValid())
                return QVariant(dt);
            return textValue(st, c);
        }
        return t == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(st, c))) : QVariant(sqlite3_column_double(st, c));
    case Conv::Text:
        return textValue(st, c);
    case Conv::Blob:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    case Conv::Natural:
        switch (t) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            return v == qint64(int(v)) ? QVariant(int(v)) : QVariant(qlonglong(v));
        }
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        default: return textValue(st, c);
        }
    }
    return QVariant();
}

inline void storeCell(ColumnStore& store, sqlite3_stmt* st, int c)
{
    // The value object is read without the per-call bookkeeping of sqlite3_column_*.
    sqlite3_value* v = sqlite3_column_value(st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: store.putNull(c); break;
    case SQLITE_INTEGER: store.putInt(c, sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: store.putDouble(c, sqlite3_value_double(v)); break;
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        store.putText(c, p, sqlite3_value_bytes(v));
        break;
    }
    default:
        store.putVariant(c, QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
        break;
    }
}

ColumnStore::Kind storeKind(Conv c);
void typeExpressionColumn(RowSet& rows, int c, const std::function<bool()>& holdsDates);
void bindValue(sqlite3_stmt* st, int index, const QVariant& v);
void describe(sqlite3* db, sqlite3_stmt* st, QVector<ColumnMeta>& meta, QVector<Conv>& conv, QVector<bool>& expression,
              const QStringList& columnTypes);

} // namespace ado::sqlite
