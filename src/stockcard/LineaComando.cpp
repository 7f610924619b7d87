/*
 * Cuts the value of one key out of a command line.
 */
#include "stockcard/LineaComando.h"

#include "platform/suitelib/ClsUtiles.h"

QString ParteLineaComando(const QString& linea, const QString& clave)
{
    const int p = linea.indexOf(clave, 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    const int desde = p + clave.size();
    // For "@Lote=A7;" desde is 5 and fin is 8: "=A7" is cut and "A7" returned.
    const int fin = linea.indexOf(QLatin1Char(';'), p);
    // A last part without its ";" is read whole.
    const QString valor = fin < 0 ? linea.mid(desde) : linea.mid(desde, fin - desde);
    return gUtiles().QuitaCaracteres(valor, QStringLiteral("=")).trimmed();
}
