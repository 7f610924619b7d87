/*
 * Reads the connection fields of a data-access object or of the group settings, and reopens an
 * object on a given set.
 */
#include "grid/BaseGrupo.h"

#include "data/DB_Dll.h"
#include "startup/config/Config.h"

CamposConexion CamposDe(const DB_Dll& db)
{
    // These are copies, so a set taken before AbreConCampos can be passed back later to return.
    return {db.gServidor, db.gDBName, db.gUsuario, db.gUserPassWord};
}

CamposConexion CamposBaseGrupo()
{
    const QString grupo = QStringLiteral("DATOS");
    const QString base = Cfg(QStringLiteral("GRP_Base"), nullptr, grupo);
    return {Cfg(QStringLiteral("GRP_Server"), nullptr, grupo), base, base, base};
}

void AbreConCampos(DB_Dll& db, const CamposConexion& campos)
{
    db.gServidor = campos.servidor;
    db.gDBName = campos.base;
    db.gUsuario = campos.usuario;
    db.gUserPassWord = campos.clave;
    if (db.gCnn.State() != ado::adStateClosed)
        db.gCnn.Close();
    db.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
}
