#include "lookup/Soporte.h"

#include "data/ReportaError.h"

namespace lookup::detail {

QString trim(const QString& s)
{
    int a = 0;
    int b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

bool igual(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

bool contiene(const QString& texto, const QString& buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

int posicion(const QString& texto, const QString& buscado, int desde)
{
    return texto.indexOf(buscado, desde, Qt::CaseInsensitive);
}

QString comillas(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return r;
}

int reportaError(const vb::VbError& e, const QString& rutina) { return ReportaError(e, rutina); }

} // namespace lookup::detail
