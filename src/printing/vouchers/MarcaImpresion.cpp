#include "printing/vouchers/MarcaImpresion.h"

#include "data/DB_Dll.h"
#include "data/TextoSql.h"

namespace impresion {

QString SentenciaMarca(const QString& clave, Lectura como)
{
    // Oracle has no such hints (its readers never wait for writers): there
    // the read only checks.
    const bool oracle = gDB().gCnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive);
    const bool retiene = como == Lectura::Retiene && !oracle;
    return QStringLiteral("SELECT COUNT(*) AS FILAS, MIN(ID) AS PRIMERA, MAX(ID) AS ULTIMA FROM AUX_MV_CPTE")
           + (retiene ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") : QString())
           + QStringLiteral(" WHERE USUARIO = '") + textosql::ComillasSql(clave.trimmed()) + QLatin1Char('\'');
}

MarcaFilas LeeMarca(const QString& clave, Lectura como)
{
    ado::Recordset rs = gDB().gCnn.Execute(SentenciaMarca(clave, como), nullptr, -1);
    MarcaFilas m;
    if (!rs.Eof()) {
        m.filas = rs(QStringLiteral("FILAS")).Value().toLongLong();
        m.primera = rs(QStringLiteral("PRIMERA")).Value().toLongLong();
        m.ultima = rs(QStringLiteral("ULTIMA")).Value().toLongLong();
    }
    rs.Close();
    return m;
}

} // namespace impresion
