// Replication of saved master rows to the point-of-sale databases and to the
// group company's database (module ModGruposEmp).
//
// After a row of a master table (articles, prices, accounts, code tables,
// configuration) is saved in the main database, the caller hands its table
// and key values to ActualizaGEmpresas, which copies the row, read again
// from the main database, to
//   1. every active point of sale of V_TA_TPV (INTERNET = 0, BAJA = 0) whose
//      table group is not left out for it (OL_ExceptoArticulos, _Precios,
//      _Cuentas, _Tablas; TA_CONFIGURACION always goes, other tables never);
//   2. the group company's database (GRP_Server, GRP_Base) when
//      ReplicaEnGrupo lets the table through, with the operations GRP_Tipos
//      allows ("1" in position 1 insert, 2 update, 3 delete).
// An article (V_MA_ARTICULOS, insert or update) takes with it the master rows
// it refers to that the main database holds, its category (V_TA_RUBROS),
// brand (V_TA_TIPOARTICULO) and unit (V_TA_UNIDAD), to every destination it
// goes to, in the article's step: each is inserted when the destination
// lacks it; one the destination has is updated where it differs only when
// that destination's own rules send it the table (a point of sale's table
// group and skip flag, the group's GRP_Tablas) and allow updates (GRP_Tipos
// for the group). Otherwise the destination's row stays as it is; when its
// description says something else, the article is filed under another
// category, brand or unit there: one AUX_ERR row per such row (Error 0) and
// one message at the end of the call, a line each.
// Each destination is written in one transaction of its own: a destination
// that fails (the article or one of its master rows refused) is left as it
// was, gets one AUX_ERR row in the main database (Proceso = executable name
// + "/" + server) and one message, and the next destination is still
// written. A destination the row cannot reach (its database missing, a point
// of sale registered without server or database, an embedded file that is
// empty or foreign) is recorded the same way, with what its opening met. A
// destination needs only the table copied, with its own columns: the copy
// sends those it has; a point of sale without the table is told so and left
// pending.
//
//   // after saving article '   123' (stored form, 25 wide):
//   QString tabla = "V_MA_ARTICULOS";
//   ActualizaGEmpresas(tabla, 2, "'" + codigo25 + "'");
//
// Prompts it may show: "No se pudo conectar al Punto de ventas <name>"
// (information, "Aviso al operador"); for a failed insert "Error en base de
// datos <description>" (information, "Atencion"); for a failed update,
// delete or read, for a point of sale whose database another program holds
// (the lock's description) and for one without the table copied ("No existe
// la tabla o vista <table> en la base de datos <file>."), with an AUX_ERR
// row, "<description>\r\nNo se pudo actualizar la base de datos <db> Server:
// <server>" (critical, "Atención"); the master rows kept different, "En el Punto de ventas <name>
// el rubro 7 se llama "X" y no "Y": allí el artículo queda en ese rubro." a
// line each (exclamation, "Atención"); the data-access layer's own
// connection error box for a group database that cannot be opened; and
// ReportaError "ActualizaGEmpresas" for an unexpected failure (Retry repeats
// the step, Ignore goes on, anything else ends the call).
#pragma once

#include <QString>
#include <functional>

class DB_Dll;

// Operacion: 1 or 2 insert or update as the destination needs, 3 delete,
// anything else writes nothing. ValorClaveN: the SQL literal of the N-th key
// column of ClavesTabla (quotes included), empty to leave that key out.
// CondicionExtra: a further condition (used as is when it holds "WHERE ",
// else " WHERE " is put before it). Every "@ADMIN_" is removed from
// TablaMaestra (the caller's variable too). A call with no key value and no
// condition, or with a key value whose key column the table lacks, writes
// nothing and says so.
void ActualizaGEmpresas(QString& TablaMaestra, long Operacion, const QString& ValorClave1,
                        const QString& ValorClave2 = QString(), const QString& ValorClave3 = QString(),
                        const QString& ValorClave4 = QString(), const QString& ValorClave5 = QString(),
                        const QString& ValorClave6 = QString(), const QString& CondicionExtra = QString(),
                        const QString& NoUsado = QString(), bool NoUsado2 = false);
void ActualizaGEmpresas(const QString& TablaMaestra, long Operacion, const QString& ValorClave1,
                        const QString& ValorClave2 = QString(), const QString& ValorClave3 = QString(),
                        const QString& ValorClave4 = QString(), const QString& ValorClave5 = QString(),
                        const QString& ValorClave6 = QString(), const QString& CondicionExtra = QString());

// Whether the group company's database receives rows of this table:
// GRP_Deshabilitado must be "0"; the table must be in the "|"-separated
// list of GRP_Tablas' auxiliary value (or be a V_MV_STATUS / V_MV_CPTE
// table), or be ma_contactos_cuentas / ma_cuentas_servicios; GRP_CHECKS
// (character 1 with @ParametroAdicional "1", else character 3) "0" keeps
// MA_CUENTAS and MA_CUENTASADIC away.
bool ReplicaEnGrupo(const QString& Tabla);

// Observers of the destinations (tests): called with the destination's
// server once gDBDestino() is open on it, and after its copy ended.
struct ObservadorReplicacion {
    std::function<void(const QString& servidor, DB_Dll& destino)> destinoAbierto;
    std::function<void(const QString& servidor, DB_Dll& destino)> destinoTerminado;
};
ObservadorReplicacion& gObservadorReplicacion();
