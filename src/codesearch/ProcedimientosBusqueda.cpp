/*
 * Lets the embedded SQLite engine answer sp1_getCfg with a select on TA_CONFIGURACION, so that
 * sp_Cfg sends the same statement whichever engine is behind the connection.
 */
#include "codesearch/ProcedimientosBusqueda.h"

#include <mutex>

#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"

void registraProcedimientosBusqueda()
{
    static std::once_flag una;
    std::call_once(una, [] {
        if (ado::findProcedure(QStringLiteral("sp1_getCfg")))
            return;
        ado::registerProcedure(QStringLiteral("sp1_getCfg"), [](ado::SqliteEngine& engine, const QVariantList& args) {
            // Among several rows for a key, the lowest ID wins within DATOS, or among the other
            // groups.
            return QVector<ado::StatementResult>{engine.runSql(
                QStringLiteral("SELECT VALOR AS Valor, VALORAUX AS ValorAux FROM TA_CONFIGURACION WHERE CLAVE = ? "
                               "ORDER BY CASE WHEN GRUPO = 'DATOS' THEN 0 ELSE 1 END, ID LIMIT 1"),
                {args.value(0).toString()})};
        });
    });
}
