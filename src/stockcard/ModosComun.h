// Small helpers shared by the mode steps.
#pragma once

#include <QString>

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"

namespace modos {

// Recordsets of the steps: forward only, read only, Oracle conversion on.
inline void Abre(const QString& sql, ado::Recordset& rs)
{
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
}

// A field with Null read as empty text (numbers and dates in the regional form).
inline QString Texto(const ado::Recordset& rs, const QString& campo)
{
    return gUtiles().SinNuloTexto(rs(campo).Value());
}
inline QString Texto(const ado::Recordset& rs, const char* campo)
{
    return Texto(rs, QString::fromLatin1(campo));
}

// True when the recordset holds no row (at its beginning and end at once).
inline bool Vacio(const ado::Recordset& rs)
{
    return rs.Bof() && rs.Eof();
}

// A number as the runtime writes it into a text.
inline QString Numero(double valor)
{
    return vb::CStr(QVariant(valor));
}

} // namespace modos
