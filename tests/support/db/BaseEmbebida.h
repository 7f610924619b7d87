// Test helpers over embedded database files, for the test programs of the
// folders that stand on the data-access object.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/vb/VbError.h"

class DB_Dll;
namespace ado {
class Connection;
}

namespace testsupport {

// Each row of the statement's result as its values joined by "|" (Null as
// "NULL"), read through the data-access layer on the file.
QStringList filasDe(const QString& archivo, const QString& sql);
// The same on an open connection (the shared gDB's, for instance).
QStringList filasDe(ado::Connection conexion, const QString& sql);
// The first value of the first row; a null QVariant when there is none.
QVariant valorDe(const QString& archivo, const QString& sql);
// The code of the article with the most rows in MV_STOCK (trimmed), or an
// empty text when the shop has none.
QString articuloConMasMovimientos(const QString& archivo);
// Runs one statement (or batch) on the file through the data-access layer.
void ejecutaEn(const QString& archivo, const QString& sql);

// Runs the statements straight on the file with SQLite and the engine's
// functions, past the data-access layer and its statement log; the file is
// closed also when a statement fails.
void ejecutaSqlite(const QString& archivo, const QStringList& sql);

// The databases of the replication tests under the data folder `datos`:
// the main KELO on "(sqlite)", the points of sale TPV1 and TPV2 and the group
// company's GRUPO on servers of their own names; each with the administrator
// ANA, and the two points of sale listed in KELO's V_TA_TPV.
QString archivoReplicacion(const QString& datos, const QString& base);
void creaBasesReplicacion(const QString& datos);

// Opens the shared gDB on the embedded database `base` of `servidor`
// ("(sqlite)" or "(sqlite)\NAME"), login and password the database name as
// the suite's convention has it (or `usuario` when given), with the
// statement log emptied.
DB_Dll& abreGDB(const QString& servidor, const QString& base, const QString& usuario = QString());

// An SQL literal of the value for the statements tests write: NULL for a
// null value, else its text quoted through the program's one quoting helper.
QString literalSql(const QVariant& valor);

// The error of a statement the server refuses (0x80040E14, native 102), for
// the fault plans of the tests.
vb::ErrInfo sentenciaRechazada(const QString& descripcion);

// The statements of a log that begin with `inicio` (case ignored).
QStringList empiezanCon(const QStringList& log, const QString& inicio);

} // namespace testsupport
