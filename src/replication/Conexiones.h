// Connections of replication: the point-of-sale (or remote group server)
// connection gDBRemota(), opened by ConexionBaseRemota, and the destination
// connection gDBDestino(), opened by ConexionGrupo.
//
// Convention of the suite: the login and the password of these connections
// are the database name. On the embedded engine a server "(sqlite)\NAME" is
// the data folder's sub-folder NAME; any other server goes through ODBC.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/vb/VbError.h"

class DB_Dll;

// The destination connection of replication (module ModGruposEmp), created
// on first use; it stays on the last destination until the next
// ConexionGrupo.
DB_Dll& gDBDestino();
// Drops the destination connection and puts the settings of this file back
// to their defaults (tests).
void ReiniciaReplicacion();

// Which program of the suite is running decides the pending flags a failed
// point-of-sale connection sets. Each list holds executable names (without
// extension, any case): the article program KeloArticulos marks articles and
// prices pending; the stock card is in none of them and takes the branch of
// "any other program" (it marks nothing).
struct ProgramasPendientes {
    QStringList clientes;    // PEND_CLIENTES, PEND_PROVEEDORES
    QStringList tablas;      // PEND_TABLAS (tables and salespeople programs)
    // PEND_ARTICULOS, PEND_PRECIOS (articles and data-sheet programs)
    QStringList articulos{QStringLiteral("KeloArticulos")};
};
ProgramasPendientes& gProgramasPendientes();

// Deployment values of the remote group server, read from HQ742vt.INI,
// section [GrupoRemoto]: "Servidor1" (first set's default server),
// "Servidor2" (second set's), "Base" (database, login and password of both
// sets when the statistics database has none) and "Retirados" (host names,
// separated by ",", that the first set's stored server is moved away from).
struct DefectosGrupoRemoto {
    QString servidor1;
    QString servidor2;
    QString base;
    QStringList retirados;
};
DefectosGrupoRemoto LeeDefectosGrupoRemoto();

// The host part of a server text: after the first "/", before the
// following ":" ("tcp/pos1:1433" -> "pos1"). A "\instance" stays.
QString HostDeServidor(const QString& Servidor);

// Opens gDBRemota() (module ModGlobal). With a server: that point of sale's
// database, login and password as given, and the register V_TA_TPV of the
// main database marks the terminal (Codigo, stored form) connected, or
// disconnected with the time of the attempt and the pending flags of the
// running program. With no server: the remote group server of the
// statistics database's sets grServer/grdbname/gruser/grpass and then
// the same keys ending in "1", writing the deployment defaults back for
// missing values. Port "3306" (blanks ignored) answers false at once and
// touches nothing. True when gDBRemota() is open. A database held by
// another program (BloqueoAlAbrir) answers false and leaves the register as
// it was: the terminal answered. An embedded database that cannot take a
// copy (VerificaDestinoAlAbrir: an empty or foreign file; while a
// TablaDeLaCopia lives, one without that table) does not open: the terminal
// is marked as one that does not answer, and gDBRemota()'s Errors say why.
// Traps its errors: 3704 is skipped; anything else goes to ReportaError
// (Retry/Cancel) as "Conexion Base Remota": Retry repeats the step, Cancel
// answers false.
bool ConexionBaseRemota(const QString& Servidor, const QString& Base, const QString& Login, const QString& Clave,
                        const QString& Codigo, const QString& Puerto);

// The table a copy under way writes at the points of sale: while one lives,
// ConexionBaseRemota refuses a point of sale whose embedded database lacks
// it, with the copy's own message for that table (SQL Server's 208, as the
// copy's first read there would meet it: "No existe la tabla o vista
// V_MA_ARTICULOS en la base de datos <file>."), so that the terminal is left
// pending as one the copy did not reach.
class TablaDeLaCopia {
public:
    explicit TablaDeLaCopia(const QString& tabla);
    ~TablaDeLaCopia();
    TablaDeLaCopia(const TablaDeLaCopia&) = delete;
    TablaDeLaCopia& operator=(const TablaDeLaCopia&) = delete;

private:
    QString anterior_;
};

// Native error of an embedded database file that is no shop of the suite:
// SQL Server's 4060, as for a database that is not there.
constexpr long kNoEsTiendaNativo = 4060;

// Makes the next OpenServerADODB of `db` check, once the connection is open
// and before anything is read there, that an embedded database can take a
// copy. Only what the copy cannot do there refuses it: a file of zero bytes
// (SQLite takes it for an empty database), a foreign file (one that has none
// of the tables a copy writes, replicacion::TablasQueSeCopian, nor `tabla`),
// and, when `tabla` is given, a database without that table. A point of
// sale's own database need not have the back office's tables: the copy reads
// the destination's own columns and sends only those. A refused database
// closes the connection again and fails the opening; the connection's Errors
// keep why: an empty or foreign file as a database that is not there
// (0x80004005, SQL state 42000, native kNoEsTiendaNativo, "El archivo ... no
// es una base de datos de KELO GESTION: está vacío." / "...: no tiene
// ninguna de las tablas que se copian en ella."), a missing table as the
// copy would meet it (ado::missingObject, native 208). SQL Server and a file
// that cannot be read now (another program's lock) are not judged.
void VerificaDestinoAlAbrir(DB_Dll& db, const QString& tabla = QString());

// The failure that kept a connection from opening when it was another
// program's lock (ado::lockTimeout): the server answered, its data was held.
// Empty for any other outcome.
std::optional<vb::VbError> BloqueoAlAbrir(const DB_Dll& db);
// The failure that kept a connection from opening when its database lacked
// the table of the copy (TablaDeLaCopia). Empty for any other outcome.
std::optional<vb::VbError> TablaFaltanteAlAbrir(const DB_Dll& db);

// Points gDBDestino() at a database: an empty argument is filled from the
// settings GRP_Server, GRP_Base, GRP_User (the caller sees the filled
// value). The server is cut before its first ":"; the login and the password
// are the database name (the user is not used to log in, nor are the user's
// rights read there: the copy reads the base tables itself, and a point of
// sale need not have the users' table). The outcome is gDBDestino().gOpenFlag;
// a failed connection is shown by the data-access layer (its connection error
// box), an empty or foreign embedded file (VerificaDestinoAlAbrir) with the
// check's own message. A table the copy lacks there is met by the copy.
void ConexionGrupo(QString& Servidor, QString& Base, QString& Usuario);
