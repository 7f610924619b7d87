/*
 * Gives the lookup code short names for trimming, comparing without regard to case and reporting
 * errors, passing straight on to the vb layer, Qt and ReportaError.
 */
#include "lookup/Soporte.h"

#include "platform/vb/Strings.h"

#include "data/ReportaError.h"

namespace lookup::detail {

QString trim(const QString& s)
{
    return vb::Trim(s);
}

// Neither side is trimmed: "A " and "A" differ.
bool igual(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

bool contiene(const QString& texto, const QString& buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

int posicion(const QString& texto, const QString& buscado, int desde)
{
    return texto.indexOf(buscado, desde, Qt::CaseInsensitive);
}

int reportaError(const vb::VbError& e, const QString& rutina) { return ReportaError(e, rutina); }

} // namespace lookup::detail
