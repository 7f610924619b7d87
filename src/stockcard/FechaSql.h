// Dates typed on the stock card as they reach SQL: the data folder's helpers.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "data/FechaSql.h"
#include "platform/vb/Locale.h"

using textosql::FechaSql;
using textosql::FechaTexto;

// A date typed whole: its day, its month and the four digits of its year,
// in the regional order or year first ("1/6/2024", "01/06/2024",
// "2024-06-01"). A text the runtime would still read as a date with a part of
// it missing ("02/07/20", "0 /07/2026", "01/06") is none: it would be a date
// the user did not type.
inline bool FechaCompleta(const QString& texto, QDate& fecha)
{
    const vb::Locale& regional = vb::Locale::current();
    QString t = texto.trimmed();
    for (const QChar separador : {regional.dateSeparator, QChar(u'-'), QChar(u'.')})
        t.replace(separador, QLatin1Char('/'));
    const QStringList partes = t.split(QLatin1Char('/'));
    if (partes.size() != 3)
        return false;
    const bool anioPrimero = partes.at(0).size() == 4 || regional.dateOrder == vb::Locale::DateOrder::YearMonthDay;
    const int anio = anioPrimero ? 0 : 2;
    for (int i = 0; i < 3; ++i) {
        const QString& p = partes.at(i);
        if (i == anio ? p.size() != 4 : (p.isEmpty() || p.size() > 2))
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    return FechaTexto(texto, fecha);
}
