// A date typed whole into a date field of the stock card.
#pragma once

#include <QDate>
#include <QString>

// The first year the servers keep in a date column (SQL Server's datetime
// starts on 1 January 1753).
constexpr int kPrimerAnioFecha = 1753;

// A date typed whole: its day, its month and the four digits of its year,
// in the regional order or year first ("1/6/2024", "01/06/2024",
// "2024-06-01"), from kPrimerAnioFecha on. A text the runtime would still
// read as a date with a part of it missing ("02/07/20", "0 /07/2026",
// "01/06"), or a year no server keeps ("02/07/0101"), is none: it would be a
// date the user did not type.
bool FechaCompleta(const QString& texto, QDate& fecha);
