// Stored procedures and scalar functions of the suite's databases, written in
// C++ for the embedded engine.
//
//   ado::registerProcedure("pr_crosstab", [](ado::SqliteEngine& engine, const QVariantList& args) {
//       return QVector<ado::StatementResult>{engine.runSql("SELECT ...", {args.value(0)})};
//   });
//   ado::registerScalarFunction("FN_FECHA_YYYYMMDD", 1, [](const QVariantList& a) { ... });
//
// Names are matched without regard to case, with an owner prefix ("dbo.")
// removed. "exec NAME 'a', 1" on an embedded connection calls the procedure
// with the literal arguments; a scalar function is an SQLite function of
// every embedded connection (connections already open pick it up on their
// next statement). Registering a name again replaces it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

#include "platform/ado/Engine.h"

struct sqlite3;

namespace ado {

class SqliteEngine;

// Receives the engine of the calling connection (its sqlite3 handle,
// attach(), runSql(), run()) and the arguments; returns one result per
// statement it ran, as Engine::execute does (row-returning ones with hasRows).
using Procedure = std::function<QVector<StatementResult>(SqliteEngine& engine, const QVariantList& args)>;
void registerProcedure(const QString& name, Procedure procedure);
void unregisterProcedure(const QString& name);
// nullptr when none is registered under that name.
const Procedure* findProcedure(const QString& name);

// Arguments as SQLite hands them (qlonglong, double, QString, QByteArray or
// Null); the result may be Null, a number, a bool, a text, a QDateTime
// (stored in the engine's date form) or a QByteArray. nArgs -1 = any number.
// `returns` is the type the function is declared to return on the server
// ("DATETIME", "VARCHAR(8)"): the rewrite reads a text compared with a
// function declared to return a date as a date, as the server does.
using ScalarFunction = std::function<QVariant(const QVariantList& args)>;
void registerScalarFunction(const QString& name, int nArgs, ScalarFunction function,
                            const QString& returns = QString());
// The declared result type of a registered scalar function; empty when none.
QString scalarFunctionType(const QString& name);

// For the engine: changes whenever a scalar function is registered.
int scalarFunctionGeneration();
void installScalarFunctions(sqlite3* db);

} // namespace ado
