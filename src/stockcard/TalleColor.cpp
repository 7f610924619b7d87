#include "stockcard/TalleColor.h"

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsUtiles.h"
#include "stockcard/Comillas.h"

bool HayTalleDefault()
{
    bool hay = false;
    ado::Recordset rs;
    // Every failure leaves the answer false.
    try {
        gDB().AbrirRecordset(QStringLiteral("select top 1 TalleDefault  from v_ma_articulos where TalleDefault  <> '' "
                                            "AND not TalleDefault  is nulL "),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        hay = !rs.Bof();
    } catch (const vb::VbError&) {
        hay = false;
    }
    try {
        gDB().CierraRecordset(rs);
    } catch (const vb::VbError&) {
    }
    return hay;
}

bool CodigosTalleColor(const QString& CodigoTalleColor, QString& ParteSexo, QString& TextoTalle,
                       QString& TextoColor)
{
    ParteSexo.clear();
    TextoTalle.clear();
    TextoColor.clear();
    ado::Recordset rs;
    const QStringList partes = CodigoTalleColor.split(QLatin1Char('|'));
    bool resultado = false;
    if (partes.size() == 4) {
        ParteSexo = partes.at(1);
        const ClsUtiles& u = gUtiles();
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='TALLE_ART_' AND "
                                            "DESCRIPCION = '")
                                 + ComillasSql(u.FormatoCodigo(partes.at(2).trimmed(), 25)) + QStringLiteral("'"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        if (!rs.Bof())
            TextoTalle = u.SinNuloTexto(rs(QStringLiteral("VALOR")).Value()).trimmed();
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='COLOR_ART_' AND "
                                            "DESCRIPCION = '")
                                 + ComillasSql(u.FormatoCodigo(partes.at(3).trimmed(), 25)) + QStringLiteral("'"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        if (!rs.Bof())
            TextoColor = u.SinNuloTexto(rs(QStringLiteral("VALOR")).Value()).trimmed();
        resultado = true;
    }
    gDB().CierraRecordset(rs);
    return resultado;
}
