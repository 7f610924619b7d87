// The engine for SQL Server and Oracle: ODBC through unixODBC.
//
// Statements go to the server as the suite wrote them (SQL Server speaks the
// suite's T-SQL); a batch may give several results, read in order. Text is
// exchanged through the wide (UTF-16) calls. Values read: Null -> null
// QVariant, dates -> QDateTime (a time of day alone on 1899-12-30), exact and
// approximate numerics -> double, integers -> int / qlonglong, bit -> bool,
// binaries -> QByteArray, text -> QString.
//
// Transactions by method switch autocommit off until SQLEndTran; BEGIN /
// COMMIT / ROLLBACK TRANSACTION sent as statements reach the server as text.
//
// Errors carry the suite's numbers (see OdbcErrors.h). The password of the
// connection never appears in a message.
#pragma once

#include <QString>

#include "platform/ado/Engine.h"
#include "platform/ado/odbc/OdbcTarget.h"
#include "platform/vb/TextoAMostrar.h"

namespace ado::odbc {

class OdbcEngine : public Engine {
public:
    OdbcEngine();
    ~OdbcEngine() override;
    OdbcEngine(const OdbcEngine&) = delete;
    OdbcEngine& operator=(const OdbcEngine&) = delete;

    QString name() const override { return QStringLiteral("odbc"); }
    void open(const ConnectionParams& params) override;
    void close() override;
    bool isOpen() const override;

    QVector<StatementResult> execute(const QString& sql, int commandTimeout) override;
    StatementResult executeBound(const QString& sql, const QVariantList& params) override;
    qint64 lastInsertRowId() override;
    // SQL Server: each batch sent while on ends with the read of
    // SCOPE_IDENTITY() (withIdentityRead), whose result is taken off the
    // batch's; @@IDENTITY, which a trigger's insert changes, is never asked.
    void tellInsertedIds(bool on) override;
    qint64 insertedId() override;
    // A batch with the read of the identity its own insert gave after it,
    // on a line of its own: as a SQL Server receives it.
    static QString withIdentityRead(const QString& batch);
    // The identity read taken off the results of such a batch (its last
    // result) into `id`; a NULL one leaves `id` as it was.
    static void takeIdentity(QVector<StatementResult>& results, qint64& id);
    QString quoteName(const QString& name) const override { return quoteIdentifier(dbms_, name); }

    void beginTransaction(int isolationLevel) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void savepoint(const QString& name) override;
    void rollbackToSavepoint(const QString& name) override;
    void releaseSavepoint(const QString& name) override;

    void setDefaultDatabase(const QString& name) override;
    QString defaultDatabase() const override;

    RowSet schemaTables() override;
    RowSet schemaColumns(const QString& table) override;
    QStringList primaryKey(const QString& table, const QString& schema = QString()) override;

    // What the driver says it talks to (SQLite for the test driver).
    Dbms dbms() const { return dbms_; }
    // The ODBC connection string of the open connection, password masked.
    QString maskedConnectionString() const { return vb::maskSecrets(target_.connectionString); }

    // True when the driver manager has a driver registered under that name.
    static bool driverRegistered(const QString& driver);

private:
    struct Stmt;
    [[noreturn]] void failOn(short handleType, void* handle, const QString& statement);
    // The catalog of SQLite's database, read on this connection for the
    // words of a failure (which table a rule is of); none for another
    // server, and none while it is being read (a failure there says nothing
    // more of the first one).
    CatalogQuery catalogReader();
    void requireOpen() const;
    void endTransaction(bool commitIt);
    // After a failed end of the transaction: rolls back what the server may
    // still hold; true when nothing is left (only then may autocommit be set
    // again: over a transaction still there, it would commit it).
    bool rollBackWhatIsLeft();
    QVector<StatementResult> collectResults(Stmt& st, short rc, const QString& statement);
    RowSet readRows(Stmt& st, const QString& statement);
    // Whether batches carry the identity read now.
    bool withIdentity() const;

    void* dbc_ = nullptr;
    bool open_ = false;
    bool inTransaction_ = false;
    bool readingCatalog_ = false;
    bool tellIds_ = false;
    qint64 insertedId_ = 0;
    Dbms dbms_ = Dbms::SqlServer;
    OdbcTarget target_;
    QString defaultDatabase_;
    QString database_;   // as the connection string named it: a SQLite driver's file, for its messages
};

} // namespace ado::odbc
