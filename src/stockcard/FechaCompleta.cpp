/*
 * Checks the typed text's shape part by part, then has textosql::FechaTexto read it, and hands
 * over a date only when both accept it.
 */
#include "stockcard/FechaCompleta.h"

#include <QStringList>

#include "data/FechaSql.h"
#include "platform/vb/Locale.h"

bool FechaCompleta(const QString& texto, QDate& fecha)
{
    const vb::Locale& regional = vb::Locale::current();
    QString t = texto.trimmed();
    for (const QChar separador : {regional.dateSeparator, QChar(u'-'), QChar(u'.')})
        t.replace(separador, QLatin1Char('/'));
    const QStringList partes = t.split(QLatin1Char('/'));
    if (partes.size() != 3)
        return false;
    // Under a year-month-day regional order the year must come first, so "1/6/2024" is refused
    // there; "2024-06-01" passes this check under any order.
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
    QDate leida;
    // Reads the text as typed, not the slashed copy; `fecha` stays untouched on refusal.
    if (!textosql::FechaTexto(texto, leida) || leida.year() < kPrimerAnioFecha)
        return false;
    fecha = leida;
    return true;
}
