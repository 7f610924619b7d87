// The embedded engine: the suite's databases as SQLite files.
//
// "(sqlite)" servers keep their databases in the data folder
// (embeddedDataFolder()), "(sqlite)\NAME" in its sub-folder NAME; the
// database DB is the file "DB.db" there, matched without regard to case. The
// Jet providers open the file named by Data Source. A file is never created:
// a missing folder or file is a server that does not answer.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/LockWaitPause.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/vb/DelHilo.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// Why SQLite could not do with the file of a database what it was asked, for
// the failures of the storage under it, from SQLite's extended result code: a
// clause in Spanish (no file name, no final period) for a file that cannot be
// written (read-only file, medium or folder; moved or deleted while open), a
// full disk, a read or write the disk or the network failed, a journal or
// temporary file that cannot be made; empty for any other failure (a journal
// to roll back where nothing may be written has a message of its own).
QString storageFailureReason(int extendedCode);

namespace sqlite {

// What SQLite said of a statement that reached it by another road than this
// engine (its ODBC driver passes only SQLite's result code, "19", and its
// message, "UNIQUE constraint failed: T.ID"), with the server's numbers and
// the same Spanish words as the engine gives; `file` is the database's file,
// named where the words name one. `catalog` reads the database's catalog on
// the connection that failed (which table a rule is of, where a name with
// dots splits); without it, a rule whose message names no table is told with
// none.
vb::ErrInfo mapMessage(int code, const QString& message, const QString& sql, const QString& file,
                       const CatalogQuery& catalog = {});

} // namespace sqlite

class SqliteEngine : public Engine {
public:
    SqliteEngine();
    ~SqliteEngine() override;

    // The SQLite library set up for this program, once, before its first
    // connection: no memory accounting (it takes a lock of the whole library
    // for every allocation, and nothing reads its figures). A process whose
    // library was started before keeps the library's defaults.
    static void configureLibrary();

    QString name() const override { return QStringLiteral("sqlite"); }
    void open(const ConnectionParams& params) override;
    void close() override;
    bool isOpen() const override { return db_ != nullptr; }

    QVector<StatementResult> execute(const QString& sql, int commandTimeout) override;
    StatementResult executeBound(const QString& sql, const QVariantList& params) override;
    qint64 lastInsertRowId() override;

    void beginTransaction(int isolationLevel) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return tranCount_ > 0; }
    void savepoint(const QString& name) override;
    void rollbackToSavepoint(const QString& name) override;
    void releaseSavepoint(const QString& name) override;

    void setDefaultDatabase(const QString& name) override;
    QString defaultDatabase() const override { return database_; }

    RowSet schemaTables() override;
    RowSet schemaColumns(const QString& table) override;
    QStringList primaryKey(const QString& table, const QString& schema = QString()) override;
    void holdReads(bool on) override;
    void refuseInsidePause() const override;
    void setWaitForLocks(bool wait) override;
    // Whether a read transaction is being kept between reads now.
    bool holdingRead() const { return keeping_; }

    // For procedures and tools.
    sqlite3* handle() const { return db_; }
    // Attaches database NAME of the same server folder as schema NAME, once.
    void attach(const QString& databaseName);
    // Runs translated statements (as tsql::translate gives them). Like
    // execute(), its row-returning results may be held in a compact store:
    // read them with RowSet::rowCount() / cell().
    QVector<StatementResult> run(const QVector<tsql::Statement>& statements);
    // The T-SQL of a batch in the engine's statements (tsql::translate),
    // with the declared types of this database's tables and views.
    QVector<tsql::Statement> translate(const QString& tsql);
    // Runs one SQLite statement with bound values; its rows are in RowSet::cells,
    // or with `compact` in a compact store (read them with RowSet::cell()).
    StatementResult runSql(const QString& sqliteSql, const QVariantList& params = QVariantList(), bool compact = false);
    // @@TRANCOUNT.
    int tranCount() const { return tranCount_; }
    // Folder of the server (where attachable databases are looked for) and the open file.
    QString serverFolder() const { return folder_; }
    QString fileName() const { return file_; }

    // Busy time-out in milliseconds (a locked file waits this long before
    // failing with the lock-wait time-out); 5000 unless set. The wait goes in
    // slices of at most kLockWaitSliceMs, counted on the clock from the first
    // time the lock was refused; between the slices runs the pause of the
    // LockWaitPause alive on the waiting thread, if any. While the pause
    // runs, this connection refuses every statement, transaction and
    // savepoint (0x80004005, "Esta conexión está esperando que otro programa
    // libere los datos: ..."): SQLite cannot run anything on a connection
    // from inside its wait.
    static void setBusyTimeoutMs(int ms);
    static int busyTimeoutMs();
    static constexpr int kLockWaitSliceMs = 20;

    // Caches: the rewrite of each statement text (and of each statement
    // shape, see TsqlShape.h) and the prepared SQLite statement with its
    // column description for each rewritten text. Both are bounded (full
    // caches start over) and emptied when the connection closes; prepared
    // statements also after a statement that changes the schema (CREATE,
    // ALTER, DROP ...) and after ATTACH / DETACH, and a statement SQLite
    // prepared again for a changed schema describes its columns again.
    static constexpr int kRewriteCacheSize = 512;
    static constexpr int kStatementCacheSize = 128;
    // Statements that differ only in the codes they compare share their
    // rewrite and prepared statement (on by default).
    static void setShapeStatements(bool on);
    // For tests and measurements.
    int cachedRewrites() const { return int(rewrites_.size() + shapes_.size()); }
    int cachedStatements() const { return int(prepared_.size()); }

private:
    // The tables and views of the open database (and of the attached ones)
    // as the rewrite asks for them.
    class Catalog : public tsql::Schema {
    public:
        explicit Catalog(SqliteEngine& engine) : engine_(engine) {}
        QVector<Column> columns(const QString& database, const QString& table) override;
        QString functionType(const QString& name) override;
        QString ownDatabase() override { return engine_.database_; }
        bool consulted = false;   // asked since last reset

    private:
        // Views read for the types of their columns, one inside another; a
        // deeper (or circular) definition is not read.
        static constexpr int kViewDepth = 8;
        int views_ = 0;
        SqliteEngine& engine_;
    };
    struct Columns;
    struct Prepared;
    struct Rewrite;
    // columnTypes: Statement::columnTypes of the rewrite the statement comes from.
    StatementResult step(sqlite3_stmt* stmt, const QString& sqlForErrors, bool compact, Prepared* cached = nullptr,
                         const QStringList& columnTypes = {});
    QVector<StatementResult> run(const QVector<tsql::Statement>& statements, const QStringList& values);
    // Which result columns of a prepared SELECT hold dates (tsql::dateColumns
    // of its text, with this database's catalog); empty when unknown.
    std::vector<bool> resultDates(sqlite3_stmt* st);
    std::shared_ptr<const Rewrite> rewriteOf(const QString& tsql);
    std::shared_ptr<const Rewrite> rewriteOfShape(const QString& shape, int values);
    // A rewrite made with the catalog, or none when a cached one was made
    // for another schema.
    std::shared_ptr<Rewrite> rewrite(const QString& tsql);
    bool current(const Rewrite& r);
    // Changes whenever the schema of the open or of an attached database changes.
    qint64 schemaStamp();
    // Runs one rewritten SQLite statement through the statement cache;
    // false when the text holds more than one statement (nothing ran).
    bool runCached(const QString& sql, const QStringList& values, bool shaped, QVector<StatementResult>& results,
                   const QStringList& columnTypes = {});
    void release(Prepared* p);
    void dropStatements();
    // The read transaction kept between reads: taken after a read while
    // reads are held, let go before anything else and at any failure.
    void keepRead();
    void releaseRead();
    QVector<StatementResult> executeHeld(const QString& sql, int commandTimeout);
    // A read kept longer than this is let go at the next statement.
    static constexpr qint64 kMsReadKept = 100;
    void exec(const char* sql);
    // BEGIN of a transaction, with the write lock (see the .cpp).
    void begin();
    // A savepoint statement, run from a statement prepared once per text
    // (the parts of a long job reuse a few names) for the connection's life.
    void control(const QByteArray& sql);
    void dropControl();
    [[noreturn]] void throwError(int rc, const QString& sql);
    QString findDatabaseFile(const QString& folder, const QString& database) const;
    // The name of what is at the database's name in the folder and is no
    // file (a folder, a FIFO, a device, a link to one); empty when there is
    // nothing there, or a link that leads nowhere.
    QString notAFileAt(const QString& folder, const QString& database) const;
    void openFile(const QString& path, const QString& displayName);
    void registerFunctions();
    void beginTimer(int seconds);
    void syncTranCount();
    // Foreign keys checked at the commit (DEFERRABLE INITIALLY DEFERRED):
    // after a statement that writes, inside a transaction, the first one
    // that left such a key broken is kept (deferredKeys_), until the keys
    // are whole again or the transaction ends; the commit they refuse is
    // told as that statement's refusal.
    void noteDeferredKeys(const QString& sql);
    void commitNow();

    sqlite3* db_ = nullptr;
    QString folder_;
    QString file_;
    QString database_;
    QSet<QString> attached_;   // lower-case schema names
    int tranCount_ = 0;
    QString deferredKeys_;
    int registryGeneration_ = -1;
    int timeoutMs_ = 0;
    bool waitForLocks_ = true;
    // The busy wait of this connection (none while it does not wait for locks).
    int busyWaitMs() const;
    // SQLite's busy handler: one more slice of the wait for lock `count`
    // (0 for its first refusal), or false when the wait is over.
    bool waitForLock(int count);
    // Throws the refusal while a pause runs from inside this connection's
    // wait or statement (and a failure of a pause no statement has thrown
    // yet).
    void refuseWhileWaiting();
    // What the pause threw: the wait (or the statement) ended there, and it
    // is thrown once the statement's failure comes back.
    void rethrowPauseFailure();
    // From SQLite's progress handler: the thread's StatementPause, when it
    // is due, the connection refusing everything meanwhile. False when the
    // pause threw (the statement is to stop).
    bool pauseInsideStatement();
    enum class Pausing { No, LockWait, Statement };
    QElapsedTimer lockWait_;
    Pausing pausing_ = Pausing::No;
    std::exception_ptr pauseFailure_;
    QElapsedTimer timer_;
    bool timedOut_ = false;
    std::unordered_map<QString, std::shared_ptr<const Rewrite>> rewrites_;
    std::unordered_map<QString, std::shared_ptr<const Rewrite>> shapes_;
    std::unordered_map<QString, std::unique_ptr<Prepared>> prepared_;
    bool readsHeld_ = false;
    sqlite3_stmt* keeper_ = nullptr;   // stepped to its row and left there while keeping_
    bool keeping_ = false;
    QElapsedTimer kept_;               // since the keeper took the read
    std::unordered_map<std::string, sqlite3_stmt*> control_;
    Catalog catalog_{*this};
    std::vector<std::unique_ptr<Prepared>> retired_;   // dropped while running
    friend int sqliteProgress(void*);
    friend int sqliteBusy(void*, int);
};

// Type of a result column that is an expression, from the values it holds
// (converted in place to that type): integers -> adInteger (adBigInt when one
// does not fit), reals -> adDouble, texts -> adVarChar as long as the longest
// one (255 when there are none), other values -> adLongVarBinary. Texts that
// all read as dates in storage form are dates only when `holdsDates` says the
// statement's expression holds dates.
void typeExpressionColumn(ColumnMeta& m, QVector<QVariant>& values, const std::function<bool()>& holdsDates);

} // namespace ado
