// Dates as they reach SQL text. A date written the regional way ("12/12/26
// 15:32") is read by each server in its own order and stored as plain text by
// the embedded engine; these forms are read the same way everywhere.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace textosql {

// The text put between the apostrophes of a date literal, for the database of
// the shared data-access object: "2025-01-15" on the embedded engine (the
// form its dates are stored in), "20250115" on SQL Server and the other
// servers (read the same under any date order or language).
QString FechaSql(const QDate& fecha);
// A date with its time: "2025-01-15 15:32:07" on the embedded engine,
// "20250115 15:32:07" on the servers.
QString FechaHoraSql(const QDateTime& fechaHora);
// The same for a given connection string.
QString FechaSql(const QDate& fecha, const QString& cadenaConexion);
QString FechaHoraSql(const QDateTime& fechaHora, const QString& cadenaConexion);

// True when the text (blanks around it ignored) is a date of the regional
// settings ("15/01/2025") or a year-first date; the date in `fecha`. A time
// alone is no date.
bool FechaTexto(const QString& texto, QDate& fecha);

} // namespace textosql
