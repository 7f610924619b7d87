#include "platform/ado/sqlite/SqliteEngine.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <thread>

#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Values.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/TsqlDateLiterals.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/ado/sqlite/TsqlShape.h"

namespace ado {

namespace {

std::atomic<int> gBusyTimeoutMs{5000};
std::atomic<bool> gShapeStatements{true};

const QString kSource = QStringLiteral("ado.sqlite");

[[noreturn]] void raise(long number, const QString& description, const char* sqlState, long native)
{
    throw vb::VbError(vb::ErrInfo{number, description, kSource, QString::fromLatin1(sqlState), native});
}

QString afterColon(const QString& msg)
{
    const int c = msg.indexOf(QLatin1Char(':'));
    return c < 0 ? QString() : msg.mid(c + 1).trimmed();
}

// "main.T" / "T.C": the part after the last dot.
QString lastPart(const QString& s)
{
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.mid(dot + 1);
}

QString firstWord(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
        ++i;
    int j = i;
    while (j < sql.size() && sql[j].isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

QString verbOf(const QString& sql)
{
    const QString w = firstWord(sql);
    if (w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") || w == QLatin1String("INSERT"))
        return w;
    return QStringLiteral("INSERT");
}

// A file SQLite must write before it can read it (a journal left hot by a
// write another program did not finish is rolled back first), where nothing
// may be written: said as such, naming the file.
QString readOnlyText(const QString& file, int extended)
{
    const QString name = QDir::toNativeSeparators(file);
    if (extended == SQLITE_READONLY_ROLLBACK)
        return QStringLiteral("La base de datos %1 quedó con una escritura sin terminar, que se deshace con su diario "
                              "%1-journal, y está donde no se puede escribir: no se puede abrir así. Ábrala donde se pueda "
                              "escribir (o dé permiso de escritura a su carpeta) para que se recupere.")
            .arg(name);
    return QStringLiteral("La base de datos %1 está donde no se puede escribir, y así no se puede abrir.").arg(name);
}

// What the file of a database could not do, said in Spanish and naming the
// file, for the failures of the storage under it (see storageFailureReason).
// Empty for any other failure. A journal to roll back where nothing may be
// written has its own text (readOnlyText).
QString storageText(const QString& file, int extended)
{
    const QString reason = storageFailureReason(extended);
    if (reason.isEmpty())
        return QString();
    const int primary = extended & 0xff;
    const QString lead = primary == SQLITE_READONLY || primary == SQLITE_FULL
                             ? QStringLiteral("No se puede grabar en la base de datos %1: %2.")
                             : QStringLiteral("No se pudo leer o grabar la base de datos %1: %2.");
    return lead.arg(QDir::toNativeSeparators(file), reason);
}

// The file a failure of the storage is about: the main database's, or, when
// a write is refused and only a database attached to it cannot be written,
// that one's.
QString storageFile(sqlite3* db, int primary)
{
    if (!db)
        return QString();
    if (primary == SQLITE_READONLY && sqlite3_db_readonly(db, "main") != 1) {
        for (int i = 2; const char* schema = sqlite3_db_name(db, i); ++i)
            if (sqlite3_db_readonly(db, schema) == 1)
                return QString::fromUtf8(sqlite3_db_filename(db, schema));
    }
    return QString::fromUtf8(sqlite3_db_filename(db, "main"));
}

// Why SQLite could not read a file as a database, in the user's words.
QString notDatabaseReason(int extended)
{
    return (extended & 0xff) == SQLITE_CORRUPT ? QStringLiteral("el archivo está dañado")
                                               : QStringLiteral("el archivo no tiene el formato de una base de datos");
}

// A database of the server that has no file in its folder (the server's 911).
QString missingDatabaseText(const QString& name, const QString& folder)
{
    return QStringLiteral("No existe la base de datos '%1': no está su archivo en la carpeta %2.")
        .arg(name.trimmed(), QDir::toNativeSeparators(folder));
}

// A name as SQLite gives it in a message, "T", "main.T", "OTRA.T.C": the
// database part (the schema, when the name has all `parts` parts) apart.
struct Qualified {
    QString schema;
    QString name;
};
Qualified qualified(const QString& text, int parts)
{
    const QStringList p = text.split(QLatin1Char('.'));
    if (p.size() < parts)
        return {QString(), text};
    return {p.first(), p.mid(1).join(QLatin1Char('.'))};
}

// The file of a database of the connection: the one attached as `schema`,
// else the connection's own.
QString databaseFile(sqlite3* db, const QString& schema)
{
    if (!db)
        return QString();
    const QByteArray name = schema.isEmpty() ? QByteArray("main") : schema.toUtf8();
    const char* file = sqlite3_db_filename(db, name.constData());
    if (!file)
        file = sqlite3_db_filename(db, "main");
    return file ? QString::fromUtf8(file) : QString();
}

// SQLite's failures in SQL Server's numbers and words.
vb::ErrInfo mapError(sqlite3* db, int rc, const QString& sql, bool timedOut)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    auto info = [](long number, const QString& text, const char* state, long native) {
        return vb::ErrInfo{number, text, kSource, QString::fromLatin1(state), native};
    };
    const int primary = rc & 0xff;
    if (primary == SQLITE_CONSTRAINT) {
        const QString what = afterColon(msg);
        const QString table = what.section(QLatin1Char('.'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed();
        switch (ext) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return info(err::IntegrityViolation,
                        QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object '%1'.")
                            .arg(table),
                        "23000", 2627);
        case SQLITE_CONSTRAINT_UNIQUE:
            return info(err::IntegrityViolation,
                        QStringLiteral("Violation of UNIQUE KEY constraint 'UQ_%1'. Cannot insert duplicate key in object '%1'.")
                            .arg(table),
                        "23000", 2627);
        case SQLITE_CONSTRAINT_NOTNULL: {
            const QString column = lastPart(what);
            return info(err::IntegrityViolation,
                        QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not allow "
                                       "nulls. %3 fails.")
                            .arg(column, table, verbOf(sql)),
                        "23000", 515);
        }
        case SQLITE_CONSTRAINT_CHECK:
            if (what.startsWith(QLatin1String(tsql::kLengthCheckPrefix)))
                return info(vb::hresult(0x80040E57), QStringLiteral("String or binary data would be truncated."), "22001",
                            8152);
            return info(err::IntegrityViolation,
                        QStringLiteral("The %1 statement conflicted with the CHECK constraint \"%2\".").arg(verbOf(sql), what),
                        "23000", 547);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            if (verbOf(sql) == QLatin1String("DELETE"))
                return info(err::IntegrityViolation,
                            QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint."), "23000", 547);
            return info(err::IntegrityViolation,
                        QStringLiteral("The %1 statement conflicted with the FOREIGN KEY constraint.").arg(verbOf(sql)),
                        "23000", 547);
        default:
            return info(err::IntegrityViolation, msg, "23000", 547);
        }
    }
    if (primary == SQLITE_INTERRUPT && timedOut)
        return info(vb::hresult(0x80040E31), QStringLiteral("Timeout expired"), "HYT00", 0);
    // A lock another connection holds past the busy wait: the data is in
    // use, the session and its transaction are still there.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return lockTimeout(kSource);
    if (ext == SQLITE_READONLY_ROLLBACK)
        return info(err::Unspecified, readOnlyText(QString::fromUtf8(sqlite3_db_filename(db, "main")), ext), "HY000", 0);
    // A database that cannot be written is the server's read-only database
    // (3906), a full disk its full file group (1105): statements that failed.
    if (primary == SQLITE_READONLY)
        return info(err::CommandError, storageText(storageFile(db, primary), ext), "HY000", 3906);
    if (primary == SQLITE_FULL)
        return info(err::CommandError, storageText(storageFile(db, primary), ext), "HY000", 1105);
    // The file read or written no more: a connection lost, as a share gone.
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return info(err::Unspecified, storageText(storageFile(db, primary), ext), "08S01", 11);
    // A page SQLite cannot read as a database's (a table's pages overwritten,
    // say): told as the opening tells a file that is no database, naming it.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return info(err::Unspecified,
                    QStringLiteral("El archivo %1 no es una base de datos válida (%2).")
                        .arg(QDir::toNativeSeparators(databaseFile(db, QString())), notDatabaseReason(ext)),
                    "HY000", 0);
    // A table, view or column the database lacks: the server's 208 and 207,
    // told in Spanish naming it and the file it is missing from (also when
    // SQLite met it checking a view: "error in view V: no such table: T").
    if (msg.startsWith(QLatin1String("error in view ")) && msg.contains(QLatin1String(": no such ")))
        msg = msg.mid(msg.indexOf(QLatin1String(": no such ")) + 2);
    if (msg.startsWith(QLatin1String("no such table:")) || msg.startsWith(QLatin1String("no such view:"))) {
        const Qualified q = qualified(afterColon(msg), 2);
        return missingObject(q.name, databaseFile(db, q.schema), kSource);
    }
    if (msg.startsWith(QLatin1String("no such column:"))) {
        const Qualified q = qualified(afterColon(msg), 3);
        return missingColumn(q.name, databaseFile(db, q.schema), kSource);
    }
    if (msg.contains(QLatin1String(" has no column named "))) {
        const Qualified table = qualified(msg.section(QLatin1String(" has no column named "), 0, 0).mid(6).trimmed(), 2);
        const QString column = msg.section(QLatin1String(" has no column named "), 1).trimmed();
        return missingColumn(table.name + QLatin1Char('.') + column, databaseFile(db, table.schema), kSource);
    }
    if (msg.startsWith(QLatin1String("near \""))) {
        const int end = msg.indexOf(QLatin1String("\": syntax error"));
        const QString near = end > 6 ? msg.mid(6, end - 6) : msg;
        return info(err::CommandError, QStringLiteral("Incorrect syntax near '%1'.").arg(near), "42000", 102);
    }
    if (msg.contains(QLatin1String("syntax error")) || msg.startsWith(QLatin1String("incomplete input")))
        return info(err::CommandError, QStringLiteral("Incorrect syntax near the end of the statement."), "42000", 102);
    if (msg.startsWith(QLatin1String("no such function:")))
        return info(err::CommandError,
                    QStringLiteral("'%1' is not a recognized built-in function name.").arg(afterColon(msg)), "42000", 195);
    if (msg.startsWith(QLatin1String("ambiguous column name:")))
        return info(err::CommandError, QStringLiteral("Ambiguous column name '%1'.").arg(lastPart(afterColon(msg))), "42000",
                    209);
    if (msg.startsWith(QLatin1String("table ")) && msg.endsWith(QLatin1String(" already exists"))) {
        const QString name = msg.mid(6, msg.size() - 6 - 15).trimmed().remove(QLatin1Char('"'));
        return info(err::CommandError, QStringLiteral("There is already an object named '%1' in the database.").arg(name),
                    "42S01", 2714);
    }
    if (msg.startsWith(QLatin1String("unrecognized token:")))
        return info(err::CommandError,
                    QStringLiteral("Incorrect syntax near '%1'.").arg(afterColon(msg).remove(QLatin1Char('"'))), "42000",
                    102);
    if (tsql::dates::isUnreadableDate(msg))
        return info(err::CommandError, msg, "22007", 241);
    // Any other failure is the statement's, reported as the server reports
    // its own errors: never the provider's unspecified failure, which the
    // suite takes for a dropped connection.
    return info(err::CommandError, msg, "HY000", 0);
}

}   // namespace

QString storageFailureReason(int extended)
{
    switch (extended) {
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("no se puede escribir en su carpeta, donde se crea su diario mientras graba");
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("el archivo fue movido o borrado mientras el programa lo tenía abierto");
    case SQLITE_READONLY_ROLLBACK:
        return QString();
    default:
        break;
    }
    switch (extended & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral("el archivo es de solo lectura o está en un disco o carpeta donde no se puede escribir");
    case SQLITE_FULL:
        return QStringLiteral("no queda lugar en el disco");
    case SQLITE_IOERR:
        return QStringLiteral("falló el disco o la red");
    case SQLITE_CANTOPEN:
        return QStringLiteral("no se pudo crear su diario o un archivo temporal (su carpeta no está o no se puede "
                              "escribir en ella)");
    default:
        return QString();
    }
}

int sqliteProgress(void* p)
{
    auto* e = static_cast<SqliteEngine*>(p);
    if (e->timeoutMs_ > 0 && e->timer_.isValid() && e->timer_.elapsed() > e->timeoutMs_) {
        e->timedOut_ = true;
        return 1;
    }
    return 0;
}

// Type of a column that is an expression, from the values it holds:
// integers -> adInteger (adBigInt when one does not fit), reals -> adDouble,
// texts -> adVarChar as long as the longest one (255 when there are none).
// Texts that all read as dates in storage form are dates (adDBTimeStamp)
// only when the statement's expression holds dates (holdsDates): a text that
// looks like a date, whatever string functions made it, stays a text.
void typeExpressionColumn(ColumnMeta& m, QVector<QVariant>& values, const std::function<bool()>& holdsDates)
{
    bool anyInt = false, anyBig = false, anyReal = false, anyText = false, allDates = true, anyOther = false;
    qsizetype longest = 0;
    for (const QVariant& v : std::as_const(values)) {
        switch (v.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::Int: anyInt = true; break;
        case QMetaType::LongLong: anyBig = true; break;
        case QMetaType::Double: anyReal = true; break;
        case QMetaType::QString: {
            anyText = true;
            const QString s = v.toString();
            longest = qMax(longest, s.size());
            if (allDates && !parseStorageDate(s).isValid())
                allDates = false;
            break;
        }
        default: anyOther = true; break;
        }
    }
    auto convertAll = [&](auto f) {
        for (QVariant& v : values)
            if (!v.isNull())
                v = f(v);
    };
    if (anyOther) {
        m.type = adLongVarBinary;
        m.definedSize = 2147483647;
    } else if (anyText && !anyInt && !anyBig && !anyReal && allDates && holdsDates()) {
        m.type = adDBTimeStamp;
        m.definedSize = 16;
        convertAll([](const QVariant& v) { return QVariant(parseStorageDate(v.toString())); });
    } else if (anyText) {
        m.type = adVarChar;
        m.definedSize = longest > 0 ? long(longest) : 255;
        if (anyInt || anyBig || anyReal)
            convertAll([](const QVariant& v) { return QVariant(v.toString()); });
    } else if (anyReal) {
        m.type = adDouble;
        m.definedSize = 8;
        if (anyInt || anyBig)
            convertAll([](const QVariant& v) { return QVariant(v.toDouble()); });
    } else if (anyBig) {
        m.type = adBigInt;
        m.definedSize = 8;
        convertAll([](const QVariant& v) { return QVariant(v.toLongLong()); });
    } else if (anyInt) {
        m.type = adInteger;
        m.definedSize = 4;
    } else {
        m.type = adVarChar;
        m.definedSize = 255;
    }
}

namespace {

int progressThunk(void* p)
{
    return sqliteProgress(p);
}

enum class Conv : unsigned char { Natural, Int32, Int64, Double, Bool, Date, Text, Blob };

Conv convFor(int type)
{
    switch (type) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: return Conv::Int32;
    case adBigInt: return Conv::Int64;
    case adSingle: case adDouble: case adCurrency: case adDecimal: case adNumeric: return Conv::Double;
    case adBoolean: return Conv::Bool;
    case adDate: case adDBDate: case adDBTimeStamp: return Conv::Date;
    case adBinary: case adVarBinary: case adLongVarBinary: return Conv::Blob;
    case 0: return Conv::Natural;
    default: return Conv::Text;
    }
}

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

void typeExpressionColumn(RowSet& rows, int c, const std::function<bool()>& holdsDates)
{
    const int nc = int(rows.columns.size());
    const qsizetype n = rows.rowCount();
    QVector<QVariant> values(n);
    for (qsizetype r = 0; r < n; ++r)
        values[r] = rows.cells.at(r * nc + c);
    typeExpressionColumn(rows.columns[c], values, holdsDates);
    for (qsizetype r = 0; r < n; ++r)
        rows.cells[r * nc + c] = values.at(r);
}

ColumnStore::Kind storeKind(Conv c)
{
    switch (c) {
    case Conv::Int32: return ColumnStore::Int32;
    case Conv::Int64: return ColumnStore::Int64;
    case Conv::Double: return ColumnStore::Double;
    case Conv::Bool: return ColumnStore::Bool;
    case Conv::Date: return ColumnStore::Date;
    case Conv::Text: return ColumnStore::Text;
    default: return ColumnStore::Variant;
    }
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

// Storing a large result on a second thread. SQLite's values live only until
// the next step, so the reading thread copies each row's values into a batch
// (texts as their bytes) and goes on stepping, while the storing thread turns
// the batches into the column store (UTF-16 texts, packed dates, the store's
// memory itself). All statement work stays on the reading thread; the store is
// complete before the result is handed out.
//
// The storing thread is one for the process, started by the first large
// result and kept, and so are its batches: the memory a result takes is taken
// again by the next one from where the last one left it, instead of asking
// the system for new pages each time. One result at a time is stored there;
// a large result read meanwhile on another thread is stored by its reader.
//
// A batch keeps the cells of each column together in tiles of kTile rows
// (the tile of rows [t * kTile, (t + 1) * kTile) holds kTile cells of the
// first column, then kTile of the second ...): the storing thread fills the
// store a column of a tile at a time, each with the loop of its kind, and
// the reading thread writes each row into a few pages (a column's cells of
// a whole batch apart took a page each, and the page lookups slowed the
// reading of a million rows by some 3%). A cell's type is SQLite's own code.
static_assert(RawCell::Integer == SQLITE_INTEGER && RawCell::Float == SQLITE_FLOAT && RawCell::Text == SQLITE_TEXT
              && RawCell::Blob == SQLITE_BLOB && RawCell::Null == SQLITE_NULL);

struct Batch {
    static constexpr qsizetype kRows = 2048;
    static constexpr qsizetype kTile = 64;
    static_assert(kRows % kTile == 0);
    // Bytes after the last text that can be read: the store widens a short
    // text 16 bytes at a time.
    static constexpr qsizetype kPadding = 16;
    void prepare(int columns)
    {
        const size_t needed = size_t(kRows * columns);
        if (cellCapacity < needed) {
            cells = std::make_unique<RawCell[]>(needed);
            cellCapacity = needed;
        }
        textUsed = 0;
        rows = 0;
    }
    void growText(qsizetype more)
    {
        const qsizetype capacity = qMax(2 * textCapacity, textUsed + more + kPadding + 4096);
        auto grown = std::make_unique<char[]>(size_t(capacity));   // the padding read is defined
        if (textUsed > 0)
            memcpy(grown.get(), text.get(), size_t(textUsed));
        text = std::move(grown);
        textCapacity = capacity;
    }
    std::unique_ptr<RawCell[]> cells;   // kRows rows of cells, in tiles
    size_t cellCapacity = 0;
    std::unique_ptr<char[]> text;       // the bytes of texts and blobs
    qsizetype textUsed = 0;
    qsizetype textCapacity = 0;
    qsizetype rows = 0;
};

class StoreWorker {
public:
    static constexpr int kBatches = 4;   // in flight at most

    // The worker, free for a new result; null when it is busy with another
    // one or no thread can be had.
    static StoreWorker* take()
    {
        static StoreWorker* worker = new StoreWorker;
        static const struct Stopper {
            ~Stopper() { worker->stop(); }
        } stopper;
        std::lock_guard<std::mutex> lock(worker->m_);
        if (worker->busy_ || worker->stopped_)
            return nullptr;
        if (!worker->thread_.joinable()) {
            try {
                worker->thread_ = std::thread([] { worker->run(); });
            } catch (const std::system_error&) {
                return nullptr;
            }
        }
        worker->busy_ = true;
        return worker;
    }

    void begin(ColumnStore& store, int columns)
    {
        std::lock_guard<std::mutex> lock(m_);
        store_ = &store;
        columns_ = columns;
        failure_ = nullptr;
        for (std::unique_ptr<Batch>& b : full_)
            empty_.push_back(std::move(b));
        full_.clear();
        // Every batch is made and sized here, before the rows come: how many
        // of them a result comes to use depends on how the two threads
        // happen to run, and one made later would show as memory that a
        // later result of the same size adds.
        for (; made_ < kBatches; ++made_)
            empty_.push_back(std::make_unique<Batch>());
        for (std::unique_ptr<Batch>& b : empty_)
            b->prepare(columns);
        cv_.notify_all();
    }

    // Copies the statement's current row into the batch being filled.
    void addRow(sqlite3_stmt* st)
    {
        if (!filling_)
            filling_ = takeEmpty();
        Batch& b = *filling_;
        RawCell* cell = b.cells.get() + (b.rows / Batch::kTile) * Batch::kTile * columns_ + b.rows % Batch::kTile;
        for (int c = 0; c < columns_; ++c, cell += Batch::kTile) {
            sqlite3_value* v = sqlite3_column_value(st, c);
            const int type = sqlite3_value_type(v);
            cell->type = type;
            switch (type) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: cell->i = sqlite3_value_int64(v); break;
            case SQLITE_FLOAT: cell->d = sqlite3_value_double(v); break;
            default: {
                const char* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                                    : static_cast<const char*>(sqlite3_value_blob(v));
                const int bytes = sqlite3_value_bytes(v);
                cell->bytes = bytes;
                cell->i = b.textUsed;
                if (Q_UNLIKELY(b.textUsed + bytes + Batch::kPadding > b.textCapacity))
                    b.growText(bytes);
                if (bytes > 0)
                    memcpy(b.text.get() + b.textUsed, p, size_t(bytes));
                b.textUsed += bytes;
                break;
            }
            }
        }
        if (++b.rows == Batch::kRows)
            hand(std::move(filling_));
    }

    // Waits until every row is stored, frees the worker for the next result,
    // and rethrows what it met. Without `complete` the rows not stored yet
    // are dropped.
    void finish(bool complete)
    {
        if (complete && filling_ && filling_->rows > 0)
            hand(std::move(filling_));
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!complete) {
                for (std::unique_ptr<Batch>& b : full_)
                    empty_.push_back(std::move(b));
                full_.clear();
            }
            cv_.wait(lock, [&] { return full_.empty() && !storing_; });
            if (filling_) {
                empty_.push_back(std::move(filling_));
                filling_.reset();
            }
            failure = failure_;
            failure_ = nullptr;
            store_ = nullptr;
            busy_ = false;
        }
        if (failure && complete)
            std::rethrow_exception(failure);
    }

private:
    std::unique_ptr<Batch> takeEmpty()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return !empty_.empty(); });
        std::unique_ptr<Batch> b = std::move(empty_.front());
        empty_.pop_front();
        b->prepare(columns_);
        return b;
    }

    void hand(std::unique_ptr<Batch> b)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            full_.push_back(std::move(b));
        }
        cv_.notify_all();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stopped_ || !full_.empty(); });
            if (full_.empty())
                return;   // stopped
            std::unique_ptr<Batch> b = std::move(full_.front());
            full_.pop_front();
            storing_ = true;
            lock.unlock();
            if (!failure_) {
                try {
                    store(*b);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            }
            lock.lock();
            storing_ = false;
            empty_.push_back(std::move(b));
            cv_.notify_all();
        }
    }

    void store(const Batch& b)
    {
        ColumnStore& store = *store_;
        const RawCell* tile = b.cells.get();
        for (qsizetype r = 0; r < b.rows; r += Batch::kTile, tile += Batch::kTile * columns_) {
            const qsizetype n = qMin(Batch::kTile, b.rows - r);
            for (int c = 0; c < columns_; ++c)
                store.putColumn(c, tile + c * Batch::kTile, n, b.text.get());
            store.endRows(n);
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopped_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Batch>> full_, empty_;
    std::unique_ptr<Batch> filling_;   // the reading thread's
    ColumnStore* store_ = nullptr;
    int columns_ = 0;
    int made_ = 0;
    bool busy_ = false;
    bool storing_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;   // written by the storing thread, read once it is idle
};

// The storing worker for one result: given back however the reading ends.
class StoreFeeder {
public:
    explicit StoreFeeder(StoreWorker* worker) : worker_(worker) {}
    StoreFeeder(const StoreFeeder&) = delete;
    StoreFeeder& operator=(const StoreFeeder&) = delete;
    ~StoreFeeder()
    {
        if (worker_)
            worker_->finish(false);
    }
    void addRow(sqlite3_stmt* st) { worker_->addRow(st); }
    void finish()
    {
        StoreWorker* w = std::exchange(worker_, nullptr);
        w->finish(true);
    }

private:
    StoreWorker* worker_;
};

// Rows stored on the reading thread before a second thread takes over: a
// thread is not worth it for the usual small result.
constexpr qsizetype kRowsBeforeFeeder = 4096;

void bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, index, v.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray t = storageDate(v.toDateTime()).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray t = storageDate(QDateTime(v.toDate(), QTime(0, 0))).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

struct StmtGuard {
    sqlite3_stmt* st = nullptr;
    ~StmtGuard() { sqlite3_finalize(st); }
};

// A shaped statement that SQLite would not prepare as one statement: the
// text runs as written instead (nothing of it has run yet).
struct ShapeFailed {};

// Statements after which prepared statements may describe another schema.
bool changesSchema(const QString& sql)
{
    const QString w = firstWord(sql);
    return w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("DROP")
        || w == QLatin1String("ATTACH") || w == QLatin1String("DETACH") || w == QLatin1String("VACUUM");
}

// Only blanks and semicolons left after a statement.
bool blankTail(const char* p)
{
    for (; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

} // namespace

struct SqliteEngine::Columns {
    QVector<ColumnMeta> meta;
    QVector<Conv> conv;
    QVector<bool> expression;
};

struct SqliteEngine::Prepared {
    sqlite3_stmt* st = nullptr;
    Columns columns;
    // Which result columns hold dates, once a column of texts that read as
    // dates asked (see typeExpressionColumn); asked again after a new description.
    std::optional<std::vector<bool>> dates;
    bool described = false;
    int reprepares = 0;
    bool inUse = false;
    bool retired = false;
    ~Prepared() { sqlite3_finalize(st); }
};

struct SqliteEngine::Rewrite {
    QVector<tsql::Statement> statements;
    mutable bool usable = true;   // a shape: false once it proved unusable
    bool schemaBound = false;     // made with the catalog's answers ...
    qint64 stamp = 0;             // ... for the schema of this stamp
};

namespace {

// The columns of a prepared statement in ADO's terms. An expression column
// with a declared type in columnTypes (a conversion to a decimal) is read as
// a table column of that type.
void describe(sqlite3* db, sqlite3_stmt* st, QVector<ColumnMeta>& meta, QVector<Conv>& conv, QVector<bool>& expression,
              const QStringList& columnTypes)
{
    const int nc = sqlite3_column_count(st);
    meta.resize(nc);
    conv.resize(nc);
    expression.fill(false, nc);
    for (int c = 0; c < nc; ++c) {
        ColumnMeta& m = meta[c];
        m = ColumnMeta();
        m.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char* table = sqlite3_column_table_name(st, c);
        const char* origin = sqlite3_column_origin_name(st, c);
        const char* dbName = sqlite3_column_database_name(st, c);
        const char* decl = sqlite3_column_decltype(st, c);
        if (table && origin) {
            const char* declared = nullptr;
            const char* coll = nullptr;
            int notNull = 0, pk = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(db, dbName, table, origin, &declared, &coll, &notNull, &pk, &autoinc)
                == SQLITE_OK) {
                if (declared)
                    decl = declared;
                m.nullable = !notNull && !pk;
                m.keyColumn = pk != 0;
            }
            const QString schema = QString::fromUtf8(dbName);
            m.baseTable = schema.isEmpty() || schema == QLatin1String("main")
                ? QString::fromUtf8(table)
                : schema + QLatin1Char('.') + QString::fromUtf8(table);
            m.baseColumn = QString::fromUtf8(origin);
        }
        const DeclaredType t = adoTypeFromDeclaration(decl ? QString::fromUtf8(decl)
                                                          : c < columnTypes.size() ? columnTypes.at(c) : QString());
        m.type = t.type;
        m.definedSize = t.size;
        m.precision = t.precision;
        m.scale = t.scale;
        expression[c] = t.type == 0;
        conv[c] = convFor(t.type);
    }
}

} // namespace

// ------------------------------------------------------------------ engine

SqliteEngine::SqliteEngine() = default;

SqliteEngine::~SqliteEngine()
{
    sqlite3_finalize(keeper_);
    dropStatements();
    dropControl();
    if (db_)
        sqlite3_close_v2(db_);
}

void SqliteEngine::setBusyTimeoutMs(int ms)
{
    gBusyTimeoutMs = ms;
}

int SqliteEngine::busyTimeoutMs()
{
    return gBusyTimeoutMs.load();
}

void SqliteEngine::setShapeStatements(bool on)
{
    gShapeStatements = on;
}

void SqliteEngine::dropStatements()
{
    for (auto& [text, p] : prepared_) {
        if (p->inUse) {
            p->retired = true;
            retired_.push_back(std::move(p));
        }
    }
    prepared_.clear();
}

void SqliteEngine::release(Prepared* p)
{
    p->inUse = false;
    if (!p->retired)
        return;
    for (auto it = retired_.begin(); it != retired_.end(); ++it)
        if (it->get() == p) {
            retired_.erase(it);
            return;
        }
}

namespace {

// The entry of the database's name: the one spelt so, else the first one
// whose name matches it without regard to case.
QString entryNamed(const QStringList& entries, const QString& database)
{
    const QString wanted = database.trimmed() + QStringLiteral(".db");
    if (entries.contains(wanted))
        return wanted;
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

}   // namespace

QString SqliteEngine::findDatabaseFile(const QString& folder, const QString& database) const
{
    const QDir dir(folder);
    const QString found = entryNamed(dir.entryList(QDir::Files), database);
    return found.isEmpty() ? QString() : dir.filePath(found);
}

QString SqliteEngine::notAFileAt(const QString& folder, const QString& database) const
{
    const QDir dir(folder);
    const QString found =
        entryNamed(dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), database);
    // Told from what the folder lists, never opened (a FIFO would wait for
    // a writer); a link that leads nowhere has no file.
    const QFileInfo fi(dir.filePath(found));
    return !found.isEmpty() && fi.exists() && !fi.isFile() ? found : QString();
}

void SqliteEngine::open(const ConnectionParams& params)
{
    refuseWhileWaiting();
    if (db_)
        close();
    QString path;
    if (isJetProvider(params.provider)) {
        path = params.server.trimmed();
        if (!QFileInfo::exists(path) && path.contains(QLatin1Char('\\')))
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            raise(err::Unspecified, QStringLiteral("No se encuentra el archivo '%1'.").arg(params.server.trimmed()), "3024", 0);
        folder_ = QFileInfo(path).absolutePath();
        database_ = QFileInfo(path).completeBaseName();
    } else {
        QString sub = params.server.trimmed().mid(int(qstrlen("(sqlite)")));
        while (sub.startsWith(QLatin1Char('\\')) || sub.startsWith(QLatin1Char('/')))
            sub.remove(0, 1);
        QString folder = embeddedDataFolder();
        if (!sub.isEmpty()) {
            // One folder level, matched without regard to case.
            const QDir base(folder);
            QString found;
            if (sub.contains(QLatin1Char('/')) || sub.contains(QLatin1Char('\\')) || sub == QLatin1String("..")
                || sub == QLatin1String("."))
                found.clear();
            else
                for (const QString& e : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (e.compare(sub, Qt::CaseInsensitive) == 0)
                        found = base.filePath(e);
            folder = found;
        }
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            raise(err::Unspecified,
                  QStringLiteral("No se encuentra el servidor %1 en la carpeta de datos %2.")
                      .arg(params.server.trimmed(), QDir::toNativeSeparators(embeddedDataFolder())),
                  "08001", 17);
        path = findDatabaseFile(folder, params.database);
        // Something that is no file at the database's name (a folder, a
        // FIFO, a device): the database cannot be opened either, and the
        // user is told what is there.
        const QString notAFile = params.database.trimmed().isEmpty() ? QString() : notAFileAt(folder, params.database);
        if (path.isEmpty() && !notAFile.isEmpty())
            raise(err::Unspecified,
                  QStringLiteral("No se puede abrir la base de datos \"%1\": lo que hay en la carpeta %2 con el nombre %3 "
                                 "no es un archivo.")
                      .arg(params.database.trimmed(), QDir::toNativeSeparators(folder), notAFile),
                  "42000", 4060);
        if (path.isEmpty() || params.database.trimmed().isEmpty())
            raise(err::Unspecified,
                  QStringLiteral("No se puede abrir la base de datos \"%1\": no está su archivo en la carpeta %2.")
                      .arg(params.database.trimmed(), QDir::toNativeSeparators(folder)),
                  "42000", 4060);
        folder_ = folder;
        database_ = params.database.trimmed();
    }
    openFile(path, database_);
}

void SqliteEngine::configureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

int sqliteBusy(void* p, int count);

void SqliteEngine::openFile(const QString& path, const QString& displayName)
{
    configureLibrary();
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time, as the ADO object it
    // stands in for: SQLite's own locking per call is not needed.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        raise(err::Unspecified,
              QStringLiteral("No se puede abrir la base de datos \"%1\": no se pudo abrir su archivo %2.")
                  .arg(displayName, QDir::toNativeSeparators(path)),
              "42000", 4060);
    }
    sqlite3_extended_result_codes(db, 1);
    // The first read waits for a lock as every later one does.
    sqlite3_busy_handler(db, sqliteBusy, this);
    // A file that is not a database shows itself on the first read.
    sqlite3_stmt* probe = nullptr;
    int prc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (prc == SQLITE_OK)
        prc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (prc != SQLITE_ROW) {
        sqlite3_close_v2(db);
        if ((prc & 0xff) == SQLITE_NOTADB || (prc & 0xff) == SQLITE_CORRUPT)
            raise(err::Unspecified,
                  QStringLiteral("El archivo %1 no es una base de datos válida (%2).")
                      .arg(QDir::toNativeSeparators(path), notDatabaseReason(prc)),
                  "HY000", 0);
        // Another program holds the whole file: the server answers, the data is in use.
        rethrowPauseFailure();
        if ((prc & 0xff) == SQLITE_BUSY || (prc & 0xff) == SQLITE_LOCKED)
            throw vb::VbError(lockTimeout(kSource));
        // A file that must be written before it can be read, where it cannot be.
        if ((prc & 0xff) == SQLITE_READONLY)
            raise(err::Unspecified, readOnlyText(path, prc), "HY000", 0);
        // Anything else: the file cannot be read, as a share that is gone.
        const QString text = storageText(path, prc);
        raise(err::Unspecified, text.isEmpty() ? storageText(path, SQLITE_IOERR) : text, "08S01", 11);
    }
    db_ = db;
    file_ = path;
    attached_.clear();
    tranCount_ = 0;
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // Pages read through a mapping rather than one read call each, for
    // files up to the largest mapping SQLite allows.
    sqlite3_exec(db_, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    tsql::registerSqliteFunctions(db_);
    registryGeneration_ = -1;
    registerFunctions();
    sqlite3_progress_handler(db_, 4000, progressThunk, this);
}

int SqliteEngine::busyWaitMs() const
{
    return waitForLocks_ ? gBusyTimeoutMs.load() : 0;
}

void SqliteEngine::setWaitForLocks(bool wait)
{
    waitForLocks_ = wait;   // the busy handler reads it at each refusal
}

// ---- the wait for another program's lock -------------------------------------------
//
// SQLite's own busy time-out sleeps the whole wait through, and the thread
// that waits is the window's: nothing the user does reaches the program for
// five seconds. The handler below waits the same time in short slices and
// lets the pause of the thread (LockWaitPause) run between them.

namespace {

thread_local LockWaitPause* tLockWaitPause = nullptr;
thread_local bool tPausing = false;

} // namespace

LockWaitPause::LockWaitPause(std::function<void()> pause) : pause_(std::move(pause)), previous_(tLockWaitPause)
{
    tLockWaitPause = this;
}

LockWaitPause::~LockWaitPause()
{
    // Out of the thread's chain wherever it stands (one made later may still live).
    LockWaitPause** p = &tLockWaitPause;
    while (*p && *p != this)
        p = &(*p)->previous_;
    if (*p)
        *p = previous_;
}

int sqliteBusy(void* p, int count)
{
    return static_cast<SqliteEngine*>(p)->waitForLock(count) ? 1 : 0;
}

bool SqliteEngine::waitForLock(int count)
{
    if (count == 0)
        lockWait_.start();
    const qint64 waited = lockWait_.elapsed();
    const qint64 total = busyWaitMs();
    if (waited >= total || pauseFailure_)
        return false;
    // The first slices short, as SQLite's own wait has them: a lock held for
    // a moment is had again at once.
    static constexpr int kSlices[] = {1, 2, 5, 10, 15};
    const qint64 slice = count < int(std::size(kSlices)) ? kSlices[count] : kLockWaitSliceMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(qMin(slice, total - waited)));
    LockWaitPause* pause = tLockWaitPause;
    if (!pause || tPausing || !pause->pause_)
        return true;
    tPausing = true;
    pausing_ = true;
    try {
        pause->pause_();
    } catch (...) {
        // Nothing may leave through SQLite: the wait ends here, and what the
        // pause threw comes out of the statement.
        pauseFailure_ = std::current_exception();
    }
    pausing_ = false;
    tPausing = false;
    return !pauseFailure_;
}

void SqliteEngine::refuseWhileWaiting()
{
    rethrowPauseFailure();   // one the statement it ended did not hand on
    if (pausing_)
        raise(err::Unspecified,
              QStringLiteral("Esta conexión está esperando que otro programa libere los datos: no se puede usar para "
                             "otra cosa hasta que termine la espera."),
              "HY000", 0);
}

void SqliteEngine::rethrowPauseFailure()
{
    if (pauseFailure_)
        std::rethrow_exception(std::exchange(pauseFailure_, nullptr));
}

void SqliteEngine::registerFunctions()
{
    const int g = scalarFunctionGeneration();
    if (g == registryGeneration_)
        return;
    installScalarFunctions(db_);
    registryGeneration_ = g;
}

void SqliteEngine::close()
{
    releaseRead();
    sqlite3_finalize(keeper_);
    keeper_ = nullptr;
    readsHeld_ = false;
    dropStatements();
    dropControl();
    rewrites_.clear();
    shapes_.clear();
    if (!db_)
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    tranCount_ = 0;
    attached_.clear();
}

void SqliteEngine::beginTimer(int seconds)
{
    timeoutMs_ = seconds > 0 ? seconds * 1000 : 0;
    timedOut_ = false;
    timer_.start();
}

void SqliteEngine::throwError(int rc, const QString& sql)
{
    rethrowPauseFailure();
    const vb::ErrInfo info = mapError(db_, rc, sql, timedOut_);
    syncTranCount();
    throw vb::VbError(info);
}

void SqliteEngine::syncTranCount()
{
    if (db_ && tranCount_ > 0 && sqlite3_get_autocommit(db_))
        tranCount_ = 0;   // SQLite rolled the transaction back
}

void SqliteEngine::exec(const char* sql)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        throwError(rc, QString::fromLatin1(sql));
}

void SqliteEngine::control(const QByteArray& sql)
{
    // A few texts at most (the savepoints' names are reused part after part);
    // an unexpected variety is dropped rather than kept.
    if (control_.size() > 64)
        dropControl();
    sqlite3_stmt*& stmt = control_[sql.toStdString()];
    if (!stmt) {
        const int prc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                           nullptr);
        if (prc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            control_.erase(sql.toStdString());
            throwError(prc, QString::fromLatin1(sql));
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        const vb::ErrInfo info = mapError(db_, rc, QString::fromLatin1(sql), timedOut_);
        sqlite3_reset(stmt);
        syncTranCount();
        rethrowPauseFailure();
        throw vb::VbError(info);
    }
    sqlite3_reset(stmt);
}

void SqliteEngine::dropControl()
{
    for (auto& [text, stmt] : control_)
        sqlite3_finalize(stmt);
    control_.clear();
}

QVector<StatementResult> SqliteEngine::execute(const QString& sql, int commandTimeout)
{
    refuseWhileWaiting();
    if (!db_)
        raise(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."), "", 0);
    // A read kept a while lets other programs' writers in before going on.
    if (keeping_ && kept_.elapsed() >= kMsReadKept)
        releaseRead();
    try {
        return executeHeld(sql, commandTimeout);
    } catch (...) {
        // A failure is let go with the read: whatever the caller shows or
        // asks next, the file is not kept from other programs meanwhile.
        releaseRead();
        throw;
    }
}

void SqliteEngine::holdReads(bool on)
{
    readsHeld_ = on;
    if (!on)
        releaseRead();
}

void SqliteEngine::keepRead()
{
    if (keeping_ || !db_ || !sqlite3_get_autocommit(db_))
        return;
    if (!keeper_
        && sqlite3_prepare_v3(db_, "SELECT 1 FROM sqlite_master", -1, SQLITE_PREPARE_PERSISTENT, &keeper_, nullptr)
               != SQLITE_OK) {
        sqlite3_finalize(keeper_);
        keeper_ = nullptr;
        return;
    }
    // Left on its row, the statement keeps the read transaction open (and
    // the connection in autocommit): the next reads find the file locked
    // for reading already.
    if (sqlite3_step(keeper_) == SQLITE_ROW) {
        keeping_ = true;
        kept_.start();
    } else {
        sqlite3_reset(keeper_);
    }
}

void SqliteEngine::releaseRead()
{
    if (!keeping_)
        return;
    keeping_ = false;
    sqlite3_reset(keeper_);
}

QVector<StatementResult> SqliteEngine::executeHeld(const QString& sql, int commandTimeout)
{
    registerFunctions();
    if (gShapeStatements.load(std::memory_order_relaxed)) {
        tsql::Shape shape;
        if (tsql::shapeOf(sql, shape)) {
            const std::shared_ptr<const Rewrite> r = rewriteOfShape(shape.text, int(shape.values.size()));
            if (r->usable) {
                beginTimer(commandTimeout);
                try {
                    return run(r->statements, shape.values);
                } catch (const ShapeFailed&) {
                    r->usable = false;
                }
            }
        }
    }
    const std::shared_ptr<const Rewrite> r = rewriteOf(sql);
    beginTimer(commandTimeout);
    return run(r->statements, QStringList());
}

QVector<tsql::Statement> SqliteEngine::translate(const QString& tsql)
{
    return tsql::translate(tsql, &catalog_);
}

namespace {

// The CREATE VIEW text of view `name` in `schema` (empty: temp, then main);
// empty when there is no such view.
QString viewDefinition(sqlite3* db, const QString& schema, const QString& name)
{
    QStringList schemas = schema.isEmpty() ? QStringList{QStringLiteral("temp"), QStringLiteral("main")} : QStringList{schema};
    for (QString each : std::as_const(schemas)) {
        each.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QByteArray sql = (QStringLiteral("SELECT sql FROM \"") + each
                                + QStringLiteral("\".sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE"))
                                   .toUtf8();
        StmtGuard g;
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
        schema = database.trimmed();
    }
    QVector<Column> declared = tsql::tableColumns(engine_.db_, schema, table);
    // A view's column that is an expression has no declared type: it holds
    // dates when the view's query gives dates there.
    const bool untyped = std::any_of(declared.cbegin(), declared.cend(), [](const Column& c) { return c.type.isEmpty(); });
    if (untyped && views_ < kViewDepth) {
        const QString definition = viewDefinition(engine_.db_, schema, table);
        if (!definition.isEmpty()) {
            ++views_;
            const std::vector<bool> dates = tsql::dateColumns(definition, this);
            --views_;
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
    consulted = true;
    return scalarFunctionType(name);
}

qint64 SqliteEngine::schemaStamp()
{
    QStringList schemas{QStringLiteral("main")};
    for (const QString& a : std::as_const(attached_))
        schemas << a;
    qint64 stamp = 0;
    for (const QString& schema : std::as_const(schemas)) {
        StmtGuard g;
        QString name = schema;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QByteArray sql = (QStringLiteral("PRAGMA \"") + name + QStringLiteral("\".schema_version")).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &g.st, nullptr) == SQLITE_OK
            && sqlite3_step(g.st) == SQLITE_ROW)
            stamp += sqlite3_column_int64(g.st, 0);
    }
    // Functions registered later may declare other result types.
    return (stamp * 64 + qint64(schemas.size())) * 4096 + scalarFunctionGeneration();
}

bool SqliteEngine::current(const Rewrite& r)
{
    return !r.schemaBound || r.stamp == schemaStamp();
}

std::shared_ptr<SqliteEngine::Rewrite> SqliteEngine::rewrite(const QString& tsql)
{
    auto r = std::make_shared<Rewrite>();
    catalog_.consulted = false;
    r->statements = tsql::translate(tsql, &catalog_);
    if (catalog_.consulted) {
        r->schemaBound = true;
        r->stamp = schemaStamp();
    }
    return r;
}

std::shared_ptr<const SqliteEngine::Rewrite> SqliteEngine::rewriteOf(const QString& tsql)
{
    const auto it = rewrites_.find(tsql);
    if (it != rewrites_.end() && current(*it->second))
        return it->second;
    std::shared_ptr<const Rewrite> r = rewrite(tsql);
    if (int(rewrites_.size()) >= kRewriteCacheSize)
        rewrites_.clear();
    rewrites_[tsql] = r;
    return r;
}

std::shared_ptr<const SqliteEngine::Rewrite> SqliteEngine::rewriteOfShape(const QString& shape, int values)
{
    const auto it = shapes_.find(shape);
    if (it != shapes_.end() && current(*it->second))
        return it->second;
    std::shared_ptr<Rewrite> r;
    try {
        r = rewrite(shape);
    } catch (const vb::VbError&) {
        r = std::make_shared<Rewrite>();
        r->usable = false;   // the text as written gives the error
    }
    if (r->usable)
        r->usable = r->statements.size() == 1 && r->statements[0].kind == tsql::Statement::Sql
            && tsql::markerParameters(r->statements[0].sql, values);
    if (int(shapes_.size()) >= kRewriteCacheSize)
        shapes_.clear();
    shapes_[shape] = r;
    return r;
}

QVector<StatementResult> SqliteEngine::run(const QVector<tsql::Statement>& statements)
{
    refuseWhileWaiting();
    return run(statements, QStringList());
}

bool SqliteEngine::runCached(const QString& sql, const QStringList& values, bool shaped,
                             QVector<StatementResult>& results, const QStringList& columnTypes)
{
    Prepared* p = nullptr;
    std::unique_ptr<Prepared> own;   // the same text already running (a function's own query)
    const auto it = prepared_.find(sql);
    if (it != prepared_.end() && !it->second->inUse) {
        p = it->second.get();
    } else {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            if (shaped)
                throw ShapeFailed();
            throwError(rc, sql);
        }
        if (!st) {   // only blanks or comments
            if (shaped)
                throw ShapeFailed();
            return true;
        }
        if (!blankTail(tail)) {
            sqlite3_finalize(st);
            if (shaped)
                throw ShapeFailed();
            return false;
        }
        if (shaped) {
            // A lifted literal inside an expression of a select list would
            // rename its column.
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const char* name = sqlite3_column_name(st, c);
                if (name && std::strchr(name, '?')) {
                    sqlite3_finalize(st);
                    throw ShapeFailed();
                }
            }
        }
        own = std::make_unique<Prepared>();
        own->st = st;
        p = own.get();
        if (it == prepared_.end()) {
            if (int(prepared_.size()) >= kStatementCacheSize)
                dropStatements();
            prepared_.emplace(sql, std::move(own));
        }
    }
    struct Done {
        SqliteEngine* engine;
        Prepared* p;
        ~Done()
        {
            sqlite3_reset(p->st);
            sqlite3_clear_bindings(p->st);
            engine->release(p);
        }
    } done{this, p};
    p->inUse = true;
    const bool reads = sqlite3_stmt_readonly(p->st);
    if (!reads)
        releaseRead();
    for (int k = 0; k < values.size(); ++k) {
        const QByteArray b = values[k].toUtf8();
        sqlite3_bind_text(p->st, k + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    results.append(step(p->st, sql, true, p, columnTypes));
    if (!reads && changesSchema(sql))
        dropStatements();
    if (reads && readsHeld_ && tranCount_ == 0)
        keepRead();
    return true;
}

QVector<StatementResult> SqliteEngine::run(const QVector<tsql::Statement>& statements, const QStringList& values)
{
    QVector<StatementResult> results;
    bool schemaChanged = false;   // by a statement of this batch
    for (const tsql::Statement& each : statements) {
        // A statement after one that changed the schema is read again with
        // the schema as it now is (the batch was read before it ran).
        QVector<tsql::Statement> again;
        if (schemaChanged && each.kind == tsql::Statement::Sql && !each.source.isEmpty() && values.isEmpty())
            again = translate(each.source);
        const tsql::Statement& st = again.size() == 1 && again[0].kind == tsql::Statement::Sql ? again[0] : each;
        if (st.kind != tsql::Statement::Sql || !st.databases.isEmpty())
            releaseRead();
        switch (st.kind) {
        case tsql::Statement::Sql: {
            schemaChanged = schemaChanged || changesSchema(st.sql);
            for (const QString& db : st.databases)
                attach(db);
            if (runCached(st.sql, values, !values.isEmpty(), results, st.columnTypes))
                break;
            releaseRead();
            // One translated statement may still hold several SQLite statements.
            const QByteArray text = st.sql.toUtf8();
            const char* p = text.constData();
            const char* end = p + text.size();
            bool schema = false;
            while (p < end) {
                StmtGuard g;
                const char* tail = nullptr;
                const int rc = sqlite3_prepare_v2(db_, p, int(end - p), &g.st, &tail);
                if (rc != SQLITE_OK)
                    throwError(rc, st.sql);
                p = tail;
                if (!g.st)
                    break;   // only blanks or comments left
                results.append(step(g.st, st.sql, true));
                schema = schema || (!sqlite3_stmt_readonly(g.st) && changesSchema(QString::fromUtf8(sqlite3_sql(g.st))));
            }
            if (schema)
                dropStatements();
            break;
        }
        case tsql::Statement::Begin:
            if (tranCount_ == 0)
                begin();
            ++tranCount_;
            results.append(StatementResult());
            break;
        case tsql::Statement::Commit:
            if (tranCount_ == 0)
                raise(err::CommandError,
                      QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."), "25000",
                      3902);
            if (tranCount_ == 1)
                exec("COMMIT");
            --tranCount_;
            results.append(StatementResult());
            break;
        case tsql::Statement::Rollback:
            if (tranCount_ == 0)
                raise(err::CommandError,
                      QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."), "25000",
                      3903);
            exec("ROLLBACK");
            tranCount_ = 0;
            results.append(StatementResult());
            break;
        case tsql::Statement::NoOp:
            results.append(StatementResult());
            break;
        case tsql::Statement::Exec: {
            const Procedure* found = findProcedure(st.procedure);
            if (!found)
                raise(err::CommandError, QStringLiteral("No existe el procedimiento almacenado '%1'.").arg(st.procedure), "42000",
                      2812);
            const Procedure proc = *found;
            results += proc(*this, st.args);
            break;
        }
        case tsql::Statement::If: {
            for (const QString& db : st.databases)
                attach(db);
            const StatementResult probe = runSql(st.sql);
            const bool exists = probe.rows.rowCount() > 0;
            results += run(exists != st.negate ? st.thenBranch : st.elseBranch);
            break;
        }
        }
    }
    return results;
}

StatementResult SqliteEngine::step(sqlite3_stmt* st, const QString& sql, bool compact, Prepared* cached,
                                   const QStringList& columnTypes)
{
    StatementResult result;
    // The first step comes before the columns are read: a statement SQLite
    // prepares again for a changed schema may describe other columns.
    int rc = sqlite3_step(st);
    // A failure is taken down as the engine tells it now: describing the
    // columns asks the engine about their tables, which clears its last
    // error ("not an error" would be all that is left to tell).
    std::optional<vb::ErrInfo> fallo;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fallo = mapError(db_, rc, sql, timedOut_);
    Columns own;
    const Columns* cols = &own;
    if (cached) {
        const int reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!cached->described || reprepares != cached->reprepares) {
            describe(db_, st, cached->columns.meta, cached->columns.conv, cached->columns.expression, columnTypes);
            cached->dates.reset();
            cached->described = true;
            cached->reprepares = reprepares;
        }
        cols = &cached->columns;
    } else {
        describe(db_, st, own.meta, own.conv, own.expression, columnTypes);
    }
    const QVector<Conv>& conv = cols->conv;
    const QVector<bool>& expression = cols->expression;
    const int nc = int(cols->meta.size());
    if (nc > 0) {
        result.hasRows = true;
        result.rows.columns = cols->meta;
    }
    std::shared_ptr<ColumnStore> store;
    if (compact && nc > 0) {
        QVector<ColumnStore::Kind> kinds(nc);
        for (int c = 0; c < nc; ++c)
            kinds[c] = storeKind(conv[c]);
        store = std::make_shared<ColumnStore>(kinds);
    }
    std::optional<StoreFeeder> feeder;
    for (;; rc = sqlite3_step(st)) {
        if (rc == SQLITE_ROW) {
            if (feeder) {
                feeder->addRow(st);
            } else if (store) {
                for (int c = 0; c < nc; ++c)
                    storeCell(*store, st, c);
                store->endRow();
                if (Q_UNLIKELY(store->rowCount() == kRowsBeforeFeeder)) {
                    // The storing thread takes over, unless it is busy or
                    // there is none: the rows are then stored here.
                    if (StoreWorker* worker = StoreWorker::take()) {
                        worker->begin(*store, nc);
                        feeder.emplace(worker);
                    }
                }
            } else {
                for (int c = 0; c < nc; ++c)
                    result.rows.cells.append(readCell(st, c, conv[c]));
            }
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        const vb::ErrInfo info = fallo ? *fallo : mapError(db_, rc, sql, timedOut_);
        feeder.reset();
        syncTranCount();
        rethrowPauseFailure();
        throw vb::VbError(info);
    }
    if (feeder) {
        feeder->finish();
        feeder.reset();
    }
    // Whether expression column c holds dates, from what the statement says.
    std::optional<std::vector<bool>> dates;
    std::optional<std::vector<bool>>& known = cached ? cached->dates : dates;
    const auto holdsDates = [&](int c) {
        return [&, c] {
            if (!known)
                known = resultDates(st);
            return c < int(known->size()) && (*known)[size_t(c)];
        };
    };
    if (store) {
        store->squeeze();
        for (int c = 0; c < nc; ++c)
            if (expression[c])
                typeExpressionColumn(result.rows.columns[c], store->variants(c), holdsDates(c));
        result.rows.store = std::move(store);
    } else {
        for (int c = 0; c < nc; ++c)
            if (expression[c])
                typeExpressionColumn(result.rows, c, holdsDates(c));
    }
    if (nc == 0 || !sqlite3_stmt_readonly(st)) {
        const QString w = firstWord(sql);
        if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE")
            || w == QLatin1String("REPLACE") || w == QLatin1String("WITH"))
            result.rowsAffected = sqlite3_changes(db_);
    }
    syncTranCount();
    return result;
}

std::vector<bool> SqliteEngine::resultDates(sqlite3_stmt* st)
{
    const std::vector<bool> dates = tsql::dateColumns(QString::fromUtf8(sqlite3_sql(st)), &catalog_);
    return int(dates.size()) == sqlite3_column_count(st) ? dates : std::vector<bool>();
}

StatementResult SqliteEngine::runSql(const QString& sqliteSql, const QVariantList& params)
{
    refuseWhileWaiting();
    if (!db_)
        raise(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."), "", 0);
    StmtGuard g;
    const QByteArray text = sqliteSql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &g.st, nullptr);
    if (rc != SQLITE_OK)
        throwError(rc, sqliteSql);
    if (!g.st)
        return StatementResult();
    for (int i = 0; i < params.size(); ++i)
        bindValue(g.st, i + 1, params[i]);
    return step(g.st, sqliteSql, false);
}

StatementResult SqliteEngine::executeBound(const QString& sql, const QVariantList& params)
{
    refuseWhileWaiting();
    releaseRead();
    registerFunctions();
    timeoutMs_ = 0;
    timedOut_ = false;
    return runSql(sql, params);
}

qint64 SqliteEngine::lastInsertRowId()
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void SqliteEngine::beginTransaction(int isolationLevel)
{
    refuseWhileWaiting();
    releaseRead();
    exec(isolationLevel == adXactReadUncommitted ? "PRAGMA read_uncommitted = 1" : "PRAGMA read_uncommitted = 0");
    begin();
    tranCount_ = 1;
}

void SqliteEngine::begin()
{
    // The write lock is taken as the transaction begins, whatever its
    // isolation level: a transaction that read first and wrote later would
    // be refused at once at its first write when another one read too (SQLite
    // does not wait there, since both could wait for each other for ever).
    // So the second program waits its turn here, for the busy wait, and then
    // reads what the first one wrote. A database SQLite opened read-only gets
    // a read transaction from the same statement; one that SQLite finds it
    // cannot write only now begins as a read, and its first write says why.
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if ((rc & 0xff) == SQLITE_READONLY)
        exec("BEGIN");
    else if (rc != SQLITE_OK)
        throwError(rc, QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteEngine::commit()
{
    refuseWhileWaiting();
    releaseRead();
    exec("COMMIT");
    tranCount_ = 0;
}

void SqliteEngine::rollback()
{
    refuseWhileWaiting();
    releaseRead();
    exec("ROLLBACK");
    tranCount_ = 0;
}

void SqliteEngine::savepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("SAVEPOINT ") + name.toLatin1());
}

void SqliteEngine::rollbackToSavepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("ROLLBACK TO SAVEPOINT ") + name.toLatin1());
}

void SqliteEngine::releaseSavepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("RELEASE SAVEPOINT ") + name.toLatin1());
}

void SqliteEngine::setDefaultDatabase(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    if (name.trimmed().compare(database_, Qt::CaseInsensitive) == 0)
        return;
    const QString path = findDatabaseFile(folder_, name);
    if (path.isEmpty())
        raise(err::Unspecified, missingDatabaseText(name, folder_), "42000", 911);
    close();
    database_ = name.trimmed();
    openFile(path, database_);
}

void SqliteEngine::attach(const QString& databaseName)
{
    refuseWhileWaiting();
    const QString key = databaseName.trimmed().toLower();
    if (key.isEmpty() || attached_.contains(key) || key == QLatin1String("main") || key == QLatin1String("temp"))
        return;
    const QString path = findDatabaseFile(folder_, databaseName);
    if (path.isEmpty())
        raise(err::Unspecified, missingDatabaseText(databaseName, folder_), "42000", 911);
    runSql(QStringLiteral("ATTACH DATABASE ? AS ?"), {path, databaseName.trimmed()});
    attached_.insert(key);
    dropStatements();   // names may now reach another database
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

void splitTable(const QString& table, QString* schema, QString* name)
{
    const int dot = table.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        *schema = QStringLiteral("main");
        *name = table;
    } else {
        *schema = table.left(dot);
        *name = table.mid(dot + 1);
    }
}

} // namespace

RowSet SqliteEngine::schemaTables()
{
    refuseWhileWaiting();
    RowSet out;
    out.columns = {textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                   textColumn("TABLE_TYPE")};
    const StatementResult r = runSql(QStringLiteral(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
        "ORDER BY name"));
    for (qsizetype i = 0; i < r.rows.rowCount(); ++i) {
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
        QString schema, name;
        splitTable(t, &schema, &name);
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
            if (dt.type == 0) {
                dt.type = adVarChar;
                dt.size = 255;
            }
            const bool text = isTextType(dt.type);
            const bool numeric = isNumericType(dt.type) && dt.type != adBoolean;
            out.cells << database_ << QStringLiteral("dbo") << stored << row[0] << QVariant(int(row[4].toInt() + 1))
                      << QVariant(row[2].toInt() == 0 && row[3].toInt() == 0) << QVariant(dt.type)
                      << (text ? QVariant(int(dt.size)) : QVariant())
                      << (numeric ? QVariant(dt.precision > 0 ? dt.precision : int(dt.size * 2 + 1)) : QVariant())
                      << (numeric ? QVariant(dt.scale) : QVariant());
        }
    }
    return out;
}

QStringList SqliteEngine::primaryKey(const QString& table)
{
    refuseWhileWaiting();
    QString schema, name;
    splitTable(table, &schema, &name);
    const StatementResult r
        = runSql(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk"), {name, schema});
    QStringList key;
    for (const QVariant& v : r.rows.cells)
        key << v.toString();
    return key;
}

} // namespace ado
