// The shop's embedded database behind an engine that says it is a server's:
// the print builds take the road SQL Server takes (no build apart, the key
// held first), and what reaches the shop is what the connection sends a
// server, in the connection's statement log. The key's application lock is
// answered as a server that holds it answers (0); a rule of the shop's print
// table is a trigger of the shop's table that does what the server's would.
#pragma once

#include <memory>

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/Engine.h"

namespace servidortest {

class ComoServidor : public ado::Engine {
public:
    explicit ComoServidor(std::unique_ptr<ado::Engine> tienda) : t_(std::move(tienda)) {}
    QString name() const override { return QStringLiteral("odbc"); }
    void open(const ado::ConnectionParams& p) override { t_->open(p); }
    void close() override { t_->close(); }
    bool isOpen() const override { return t_->isOpen(); }
    QVector<ado::StatementResult> execute(const QString& sql, int commandTimeout) override
    {
        // The key's lock, held: sp_getapplock answers 0.
        if (sql.startsWith(QLatin1String("DECLARE @Resultado int, @Recurso nvarchar(255); ")))
            return t_->execute(QStringLiteral("SELECT 0 AS Resultado"), commandTimeout);
        return t_->execute(sql, commandTimeout);
    }
    ado::StatementResult executeBound(const QString& sql, const QVariantList& p) override { return t_->executeBound(sql, p); }
    qint64 lastInsertRowId() override { return t_->lastInsertRowId(); }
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

private:
    std::unique_ptr<ado::Engine> t_;
};

// The shared gDB's connection, open on the shop, put behind the server's face.
inline void PoneComoServidor()
{
    auto& cd = ado::ConnectionAccess::of(gDB().gCnn);
    cd.engine = std::make_unique<ComoServidor>(std::move(cd.engine));
}

} // namespace servidortest
