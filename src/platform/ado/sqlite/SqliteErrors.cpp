// SQLite's failures as the server's errors (numbers, states and words; in
// Spanish, naming the file, where the storage under a database failed or a
// database, table, view or column is missing), and the raising of the
// engine's own errors.
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <QDir>
#include <sqlite3.h>

#include "platform/ado/Ado.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace ado::sqlite {

namespace {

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

QString verbOf(const QString& sql)
{
    const QString w = firstWord(sql);
    if (w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") || w == QLatin1String("INSERT"))
        return w;
    return QStringLiteral("INSERT");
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

} // namespace

[[noreturn]] void raise(long number, const QString& description, const char* sqlState, long native)
{
    throw vb::VbError(vb::ErrInfo{number, description, kSource, QString::fromLatin1(sqlState), native});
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

} // namespace ado::sqlite

namespace ado {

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

} // namespace ado
