// Small helpers shared by the voucher printing routines of this folder.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "data/TextoSql.h"

namespace impresion::detail {

// Text for the inside of an SQL or selection literal (apostrophes doubled).
inline QString q(const QString& s) { return textosql::ComillasSql(s); }
inline QString trim(const QString& s) { return textosql::Trim(s); }
inline bool igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
inline bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
inline bool enLista(const QString& v, std::initializer_list<const char*> lista)
{
    for (const char* e : lista)
        if (igual(v, e))
            return true;
    return false;
}

// The print key of this workstation: machine name "|" user, as returned.
QString EquipoComoDevuelto();

} // namespace impresion::detail
