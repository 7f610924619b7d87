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

#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/TsqlDialect.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

class SqliteEngine : public Engine {
public:
    SqliteEngine();
    ~SqliteEngine() override;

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

    void setDefaultDatabase(const QString& name) override;
    QString defaultDatabase() const override { return database_; }

    RowSet schemaTables() override;
    RowSet schemaColumns(const QString& table) override;
    QStringList primaryKey(const QString& table) override;

    // For procedures and tools.
    sqlite3* handle() const { return db_; }
    // Attaches database NAME of the same server folder as schema NAME, once.
    void attach(const QString& databaseName);
    // Runs translated statements (as tsql::translate gives them). Like
    // execute(), its row-returning results may be held in a compact store:
    // read them with RowSet::rowCount() / cell().
    QVector<StatementResult> run(const QVector<tsql::Statement>& statements);
    // Runs one SQLite statement with bound values; its rows are in RowSet::cells.
    StatementResult runSql(const QString& sqliteSql, const QVariantList& params = QVariantList());
    // @@TRANCOUNT.
    int tranCount() const { return tranCount_; }
    // Folder of the server (where attachable databases are looked for) and the open file.
    QString serverFolder() const { return folder_; }
    QString fileName() const { return file_; }

    // Busy time-out in milliseconds (a locked file waits this long before failing).
    static void setBusyTimeoutMs(int ms);

private:
    StatementResult runOne(const tsql::Statement& st);
    StatementResult step(sqlite3_stmt* stmt, const QString& sqlForErrors, bool compact);
    void exec(const char* sql);
    [[noreturn]] void throwError(int rc, const QString& sql);
    QString findDatabaseFile(const QString& folder, const QString& database) const;
    void openFile(const QString& path, const QString& displayName);
    void registerFunctions();
    void beginTimer(int seconds);
    void syncTranCount();

    sqlite3* db_ = nullptr;
    QString folder_;
    QString file_;
    QString database_;
    QSet<QString> attached_;   // lower-case schema names
    int tranCount_ = 0;
    int registryGeneration_ = -1;
    int timeoutMs_ = 0;
    QElapsedTimer timer_;
    bool timedOut_ = false;
    friend int sqliteProgress(void*);
};

} // namespace ado
