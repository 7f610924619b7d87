// The shop's embedded database behind an engine that says it is a server's:
// the print builds take the road SQL Server takes (no build apart, the key
// held first), and what reaches the shop is what the connection sends a
// server, in the connection's statement log. The key's application lock is
// answered as a server that holds it answers (0); a rule of the shop's print
// table is a trigger of the shop's table that does what the server's would.
// The identities a server gives are answered as it answers them.
#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/Engine.h"

namespace servidortest {

// The shop's identities answered as a server answers them: @@IDENTITY the
// last identity the session gave in any table (a trigger's insert
// included), SCOPE_IDENTITY() the one the batch's own statements gave (NULL
// in a batch that inserted nothing); the engine's reading of them with the
// insert (tellInsertedIds) is the server's engine's, its batch the one that
// engine sends; an OUTPUT clause without INTO is refused on a table with a
// trigger (334). Every batch received is kept (`recibidas`), one round trip
// each.
class ComoServidor : public ado::Engine {
public:
    explicit ComoServidor(std::unique_ptr<ado::Engine> tienda);
    ~ComoServidor() override;
    QString name() const override { return QStringLiteral("odbc"); }
    void open(const ado::ConnectionParams& p) override;
    void close() override;
    bool isOpen() const override { return t_->isOpen(); }
    QVector<ado::StatementResult> execute(const QString& sql, int commandTimeout) override;
    ado::StatementResult executeBound(const QString& sql, const QVariantList& p) override;
    // As the server's engine asks it: SELECT @@IDENTITY.
    qint64 lastInsertRowId() override;
    void tellInsertedIds(bool on) override;
    qint64 insertedId() override { return insertado_; }
    QString quoteName(const QString& n) const override { return t_->quoteName(n); }
    void beginTransaction(int nivel) override { t_->beginTransaction(nivel); }
    void commit() override { t_->commit(); }
    void rollback() override { t_->rollback(); }
    bool inTransaction() const override { return t_->inTransaction(); }
    void savepoint(const QString& n) override { t_->savepoint(n); }
    void rollbackToSavepoint(const QString& n) override { t_->rollbackToSavepoint(n); }
    void releaseSavepoint(const QString& n) override { t_->releaseSavepoint(n); }
    void setDefaultDatabase(const QString& n) override { t_->setDefaultDatabase(n); }
    QString defaultDatabase() const override { return t_->defaultDatabase(); }
    ado::RowSet schemaTables() override { return t_->schemaTables(); }
    ado::RowSet schemaColumns(const QString& tabla) override { return t_->schemaColumns(tabla); }
    QStringList primaryKey(const QString& tabla, const QString& esquema) override { return t_->primaryKey(tabla, esquema); }
    void holdReads(bool on) override { t_->holdReads(on); }
    void refuseInsidePause() const override { t_->refuseInsidePause(); }
    void setWaitForLocks(bool esperar) override { t_->setWaitForLocks(esperar); }

    // The batches received, as a server receives them.
    QStringList recibidas;

    // The server's session's identities, as the shop's inserts set them.
    QVariant global, ambito;

private:
    void engancha();
    // The batch as the shop reads it: the server's identities as the face's
    // own calls; an OUTPUT without INTO on a table with a trigger refused as
    // the server refuses it.
    QString comoServidor(const QString& sql);
    // One batch: the batch's own identity cleared first, as a server does.
    template <class F>
    auto lote(F&& f) -> decltype(f());

    std::unique_ptr<ado::Engine> t_;
    bool identidades_ = false;
    qint64 insertado_ = 0;
};

// The shared gDB's connection, open on the shop, put behind the server's
// face; the face it wears.
ComoServidor& PoneComoServidor();

} // namespace servidortest
