// Driver diagnostics turned into the errors the suite tests for.
//
// The ADO number comes from the SQL state class (and from the SQL Server
// native code where it is decisive):
//   23xxx            -> 0x80040E2F  integrity violation (2627, 2601, 515, 547)
//   42S02            -> 0x80040E37  no such object (208)
//   42xxx, 37xxx     -> 0x80040E14  error in the command (207, 102 ...)
//   22001            -> 0x80040E57  value too long (8152)
//   other 22xxx      -> 0x80040E07  value cannot be converted
//   HYT00, HYT01     -> 0x80040E31  time-out
//   08xxx, others    -> 0x80004005  unspecified; 08S01 and the other lost-link
//                                   states get native 11, 08001 native 17
// (SQLite's driver: the embedded engine's numbers, see below).
//
// SQL Server's native codes and messages pass through, as the server sends
// them (the login's language decides their words). The SQLite ODBC driver
// reports SQLite's result code and message ("UNIQUE constraint failed: t.id");
// these get SQL Server's codes and states and the same Spanish words as the
// embedded engine gives (sqlite::mapMessage), naming the database's file where
// those words name one. Oracle's ORA- codes are mapped onto the same natives
// (its message text is kept). What the driver or the driver manager says of
// its own (the connection classes 08 and IM, the time-outs HYT00 and HYT01,
// calls out of order, any record of the manager) is told in the user's words
// by its state first, one sentence per cause (a server that cannot be
// reached, a server certificate that is out of its dates, for another host
// name or of an authority the driver does not trust, an encrypted link that
// cannot be set up, a registered driver whose library cannot be loaded,
// ...), the driver's own words after it for whoever supports the shop.
// Every description comes with its passwords and secrets masked and its
// control characters as blanks.
#pragma once

#include <QString>
#include <QVector>

#include "platform/ado/Engine.h"
#include "platform/ado/odbc/OdbcTarget.h"
#include "platform/vb/VbError.h"

namespace ado::odbc {

struct DiagRecord {
    QString sqlState;
    long native = 0;
    QString message;   // as the driver manager gives it, "[vendor][driver]..." prefixes included
};

constexpr long kDataOverflow = vb::hresult(0x80040E57);
constexpr long kCantConvertValue = vb::hresult(0x80040E07);
constexpr long kTimeout = vb::hresult(0x80040E31);

// "[unixODBC][FreeTDS][SQL Server]Invalid object name 'X'." -> "Invalid object name 'X'."
QString stripVendorPrefixes(const QString& message);

// The error the caller sees: the first record that is not a warning (01xxx)
// decides; the statement (may be empty) gives the verb and the table of
// messages that name them, `database` the file of a SQLite database and
// `catalog` a reading of its catalog on the connection that failed (see
// sqlite::mapMessage). Descriptions never carry a password.
vb::ErrInfo mapDiagnostics(const QVector<DiagRecord>& records, Dbms dbms, const QString& statement = QString(),
                           const QString& source = QString(), const QString& database = QString(),
                           const CatalogQuery& catalog = {});

// A connection the driver manager refused because it has no driver registered
// under the name `target` asked for (IM002 for its DRIVER): the driver looked
// for and the setting that named it, the manager's words after them.
vb::ErrInfo driverNotRegistered(const OdbcTarget& target, const QVector<DiagRecord>& records);

// The ADO number for a SQL state and a SQL Server native code.
long adoNumber(const QString& sqlState, long native);

} // namespace ado::odbc
