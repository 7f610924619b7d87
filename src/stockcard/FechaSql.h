// Dates typed on the stock card as they reach SQL.
#pragma once

#include <QDate>
#include <QString>

// True when the text (blanks around it ignored) is a date of the regional
// settings ("15/01/2025") or a year-first date; the date in `fecha`.
bool FechaTexto(const QString& texto, QDate& fecha);

// The date as an SQL literal's text that no server reads the wrong way round:
// "2025-01-15" on the embedded engine (the form its dates are stored in),
// "20250115" on SQL Server and the other servers.
QString FechaSql(const QDate& fecha);
