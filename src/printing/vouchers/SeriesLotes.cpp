/*
 * Pairs an item line's lots with their quantities by position: both lists go through the same
 * splitter, then lots with a positive quantity are joined.
 */
#include "printing/vouchers/SeriesLotes.h"

#include "platform/suitelib/ClsUtiles.h"

void Cuenta_Series_Y_Lotes(const QString& Lista, QStringList& Partes)
{
    Partes = QStringList{QString()};
    QString resto = Lista.trimmed();
    if (resto.startsWith(QLatin1Char('|')))
        resto.remove(0, 1);
    int pos = resto.indexOf(QLatin1Char('|'));
    if (pos < 0) {
        if (!resto.isEmpty()) {
            Partes.last() = resto.trimmed();
            Partes << QString();
        }
        return;
    }
    for (;;) {
        // An empty entry between bars is kept, so later positions still match the other list:
        // "A||B" gives "A", "", "B", "".
        Partes.last() = resto.left(pos).trimmed();
        Partes << QString();
        resto = resto.mid(pos + 1);
        if (resto.trimmed().isEmpty())
            return;
        pos = resto.indexOf(QLatin1Char('|'));
        // With no bar left, the whole remainder is the last entry; the cut past its end then
        // leaves nothing, which ends the loop.
        if (pos < 0)
            pos = int(resto.size());
    }
}

QString Cuenta_Series_Lotes(QString& Lotes, const QString& Cantidades)
{
    Lotes.remove(QChar(0xFF));
    QStringList cantidades, lotes;
    Cuenta_Series_Y_Lotes(Cantidades, cantidades);
    Cuenta_Series_Y_Lotes(Lotes, lotes);
    if (Cantidades.isEmpty() && !Lotes.isEmpty()) {
        cantidades.clear();
        for (int i = 0; i < lotes.size(); ++i)
            cantidades << QString();
    }
    QString resultado;
    for (int i = 0; i < lotes.size() && i < cantidades.size(); ++i)
        if (gUtiles().TextoAMoneda(cantidades.at(i)) > vb::Currency())
            resultado += lotes.at(i) + QLatin1Char(' ');
    return resultado;
}
