// The group company's database: where it is (settings GRP_Server and
// GRP_Base of group DATOS; its name is also its login and its password, as
// the suite's group servers are set up) and the one way a data-access object
// is pointed at it, or back at the database it had.
#pragma once

#include <QString>

class DB_Dll;

struct CamposConexion {
    QString servidor;
    QString base;
    QString usuario;
    QString clave;
};

// The four connection fields of a data-access object.
CamposConexion CamposDe(const DB_Dll& db);
// The group company's database, from the settings.
CamposConexion CamposBaseGrupo();
// Writes the four fields, closes the object's connection when open and opens
// it again on them (a failure is the data-access object's own: VbError).
void AbreConCampos(DB_Dll& db, const CamposConexion& campos);
