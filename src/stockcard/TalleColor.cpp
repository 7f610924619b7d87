/*
 * Looks for an article with a default size, and turns a four-part article code into the texts to
 * show. CodigosTalleColor splits the code and hands its size and colour parts to
 * TextoConfiguracion, which asks the memo first and the database second.
 */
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
    // The close has its own try, so an error here cannot replace the answer already found.
    try {
        gDB().CierraRecordset(rs);
    } catch (const vb::VbError&) {
    }
    return hay;
}

namespace {

// VALOR of the TA_CONFIGURACION row of a size ("TALLE_ART_") or colour
// ("COLOR_ART_") code, trimmed; empty when there is none.
QString TextoConfiguracion(const char* prefijo, const QString& codigo, QHash<QString, QString>* memo)
{
    // A code without a row is remembered too, as an empty text; a failed read throws before the
    // insert and leaves no entry.
    if (memo) {
        const auto it = memo->constFind(codigo);
        if (it != memo->cend())
            return *it;
    }
    const ClsUtiles& u = gUtiles();
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='") + QLatin1String(prefijo)
                                 + QStringLiteral("' AND DESCRIPCION = '") + ComillasSql(u.FormatoCodigo(codigo, 25))
                                 + QStringLiteral("'"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(gDB());
    QString texto;
    if (!rs.Bof())
        texto = u.SinNuloTexto(rs(QStringLiteral("VALOR")).Value()).trimmed();
    gDB().CierraRecordset(rs);
    if (memo)
        memo->insert(codigo, texto);
    return texto;
}

} // namespace

bool CodigosTalleColor(const QString& CodigoTalleColor, QString& ParteSexo, QString& TextoTalle,
                       QString& TextoColor, MemoTalleColor* memo)
{
    // Cleared first, so a code with three or five parts returns false with empty texts and not
    // those of an earlier call.
    ParteSexo.clear();
    TextoTalle.clear();
    TextoColor.clear();
    const QStringList partes = CodigoTalleColor.split(QLatin1Char('|'));
    // Empty parts count: "P1||38|AZ" has four, and gives an empty ParteSexo, size "38" and colour
    // "AZ".
    if (partes.size() != 4)
        return false;
    ParteSexo = partes.at(1);
    // Sizes and colours have separate memos because one code may stand in both groups with
    // different texts.
    TextoTalle = TextoConfiguracion("TALLE_ART_", partes.at(2).trimmed(), memo ? &memo->talles : nullptr);
    TextoColor = TextoConfiguracion("COLOR_ART_", partes.at(3).trimmed(), memo ? &memo->colores : nullptr);
    return true;
}
