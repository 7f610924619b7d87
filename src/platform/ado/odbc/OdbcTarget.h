// Where an ODBC connection goes: the database family, the ODBC driver and the
// ODBC connection string built from the suite's OLE DB style parameters.
//
//   SQLOLEDB, any server but "(sqlite)..."  -> driver from OdbcDriverSqlServer
//                                             (default "FreeTDS")
//   OraOLEDB.Oracle.1                       -> driver from OdbcDriverOracle
//                                             (no default)
//
// Both settings live in section [ODBC] of HQ742vt.INI in the application
// folder (KELO_APPDIR, else the executable's folder).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ado/Engine.h"

namespace ado::odbc {

enum class Dbms { SqlServer, Oracle, Sqlite, Other };

constexpr const char* kIniFile = "HQ742vt.INI";
constexpr const char* kIniSection = "ODBC";
constexpr const char* kSqlServerDriverKey = "OdbcDriverSqlServer";
constexpr const char* kOracleDriverKey = "OdbcDriverOracle";
constexpr const char* kDefaultSqlServerDriver = "FreeTDS";

struct OdbcTarget {
    Dbms dbms = Dbms::SqlServer;   // what the suite asked for (the driver may say otherwise)
    QString driver;                // ODBC driver name (or a driver library path)
    QString settingKey;            // the INI key the driver came from
    QString connectionString;      // complete ODBC string, password included: never show it
};

// The server text split the way SQL Server clients read it: "HOST",
// "HOST,PORT", "HOST:PORT", "HOST\INSTANCE", "HOST\INSTANCE,PORT".
struct ServerAddress {
    QString host;
    QString instance;
    QString port;
};
ServerAddress parseServer(const QString& server);

// The text of key in section [ODBC] of HQ742vt.INI (file name matched without
// regard to case), or defaultValue when the file or the key is missing.
QString odbcSetting(const QString& key, const QString& defaultValue = QString());

// Builds the target; throws VbError 0x80004005 (SQLState "IM002") when no
// driver is configured for Oracle.
OdbcTarget buildTarget(const ConnectionParams& params);

// A value as an ODBC connection-string attribute: braced (with "}" doubled)
// when it holds characters that would end or change the attribute.
QString odbcValue(const QString& value);

// What a new session runs before anything else. On SQL Server the suite's
// logins were Spanish: day-first date literals ('01/06/2024' is 1 June) are
// read day first whatever the login's own language ("SET DATEFORMAT dmy").
QStringList sessionStatements(Dbms dbms);

// A table or column name quoted for the server: between brackets on SQL
// Server (double quotes there need QUOTED_IDENTIFIER ON, which a session or
// its driver may leave off), a "]" in it doubled; between double quotes
// elsewhere, a quote doubled.
QString quoteIdentifier(Dbms dbms, const QString& name);

// The statement that marks, undoes to, or forgets a savepoint of the open
// transaction on each server: SAVEPOINT / ROLLBACK TO SAVEPOINT / RELEASE
// SAVEPOINT on SQLite, SAVE TRANSACTION / ROLLBACK TRANSACTION on SQL Server,
// SAVEPOINT / ROLLBACK TO SAVEPOINT on Oracle. Empty where the server keeps a
// point until the transaction ends (nothing to run to forget it).
enum class SavepointAction { Mark, RollBackTo, Release };
QString savepointStatement(Dbms dbms, SavepointAction action, const QString& name);

// The Spanish message for a driver that is not configured (no `driver`) or
// not installed under the name `driver` names.
QString missingDriverMessage(Dbms dbms, const QString& driver = QString());

} // namespace ado::odbc
