/*
 * Loads frequently used settings into gGlobal(), so that other code can read plain variables
 * instead of asking for keys. CfgMasUsadas fixes the table name, forces a reload of the cache and
 * then reads key after key through Cfg, with small helpers that turn the text into flags, numbers
 * or colours. Later steps build on earlier ones: the user's row narrows a flag already read and
 * supplies the business unit used for the VAT condition. EsAlicuotaIva stands apart and asks Cfg
 * for the rates on each call.
 */
#include "data/DB_Dll.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Servicios.h"
#include "startup/config/UnidadNegocio.h"

using namespace config::detail;

namespace {

// The readings of a setting into its variable.
QString leer(const QString& clave) { return Cfg(clave); }
// A missing key reads as a blank and so gives False.
bool igualSi(const QString& clave) { return igual(leer(clave), QStringLiteral("SI")); }
bool recortadoIgualSi(const QString& clave) { return igual(trim(leer(clave)), QStringLiteral("SI")); }
// On by default: a missing key, trimmed to an empty text, is not NO and gives True.
bool noEsNo(const QString& clave) { return !igual(trim(leer(clave)), QStringLiteral("NO")); }
// Set, and not "NO" (the "NO" test untrimmed): the key is read twice.
bool puestoNoNo(const QString& clave)
{
    // Off by default, unlike noEsNo: a missing or blank key gives False, and a set text other than
    // NO gives True.
    if (trim(leer(clave)).isEmpty())
        return false;
    return !igual(leer(clave), QStringLiteral("NO"));
}
// The trim also turns the single blank of a missing key into an empty text.
QString recortado(const QString& clave) { return trim(leer(clave)); }
// The leading number rounded half to even into 16 bits; VbError 6 on overflow.
short entero(const QString& clave) { return vb::CInt(vb::Val(leer(clave))); }
// RGB colour: the amount rounded into 32 bits.
qint32 color(const QString& clave) { return vb::CLng(textoAMoneda(leer(clave)).toDouble()); }

// Packs red into the low byte, then green, then blue: RGB(230, 243, 255) is 230 + 62208 + 16711680
// = 16774118.
constexpr qint32 RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

} // namespace

QStringList& ProgramasConDecimalesVentas()
{
    static QStringList lista;
    return lista;
}

// The order of the blocks matters, since several read variables set further up. Steps are wrapped
// one by one in Ignora, so a setting that cannot be read does not keep the rest from loading.
void CfgMasUsadas(const QString& CarpetaAplicacion)
{
    // Every statement runs even when an earlier one failed; a failed statement
    // leaves its variable as it was. Cfg reports its own failures.
    ModGlobal& g = gGlobal();
    // Must come first: both the preload and the readings below take the table name from here.
    g.gTablaConfiguracion = QStringLiteral("ta_configuracion");
    // Forced, so a repeated call drops the values cached earlier. In a program that does not use
    // the cache it returns at once, and the readings below query the table.
    Ignora([&] { CfgCachePrecargarConfiguracion(true); });

    Ignora([&] { g.gMostrarStockEnConsultas = igualSi(QStringLiteral("MostrarStockenConsultas")); });
    Ignora([&] { g.gTituloClientes = recortado(QStringLiteral("TituloClientes")); });
    Ignora([&] { g.gTituloProveedores = recortado(QStringLiteral("TituloProveedores")); });
    Ignora([&] { g.gArchivoDocTareas = CarpetaAplicacion + QStringLiteral("ZKDOCTareas.zkd"); });

    Ignora([&] { g.gExigeClaveConsultaLikeArticulos = igualSi(QStringLiteral("EXIGECLAVECONSULTALIKEARTICULOS")); });
    Ignora([&] { g.gUsaConsultaLike = igualSi(QStringLiteral("UsaConsultaLike")); });
    Ignora([&] { g.gCantidadDecimales = leer(QStringLiteral("CantidadDecimales")); });
    Ignora([&] { g.gSSConfidencialidad = igualSi(QStringLiteral("SS_CONFIDENCIALIDAD")); });

    Ignora([&] {
        const QString exe = vb::App::EXEName();
        bool ventas = false;
        for (const QString& p : ProgramasConDecimalesVentas())
            ventas = ventas || igual(exe, p);
        // Leaves only this step, not the whole routine.
        if (!ventas)
            return;
        const QString v = leer(QStringLiteral("CantidadDecimalesVentas"));
        // Replaces the general value read above only when positive: with 2 and 4 the result is 4,
        // while a missing sales key has Val 0 and keeps 2.
        if (vb::Val(v) > 0)
            g.gCantidadDecimales = v;
    });

    Ignora([&] { g.gUsaMultilesMonedas = igualSi(QStringLiteral("UsaMultilesMonedas")); });
    Ignora([&] { g.gUsaFacturaProforma = igualSi(QStringLiteral("UsaFacturaProforma")); });
    Ignora([&] { g.gUsaCCosto = igualSi(QStringLiteral("USACCOSTO")); });
    Ignora([&] { g.gUsaStkStockUdkg = igualSi(QStringLiteral("USA_STK_STOCK_UDKG")); });

    // The signed-in user's row. The name comes from outside: its apostrophes
    // are doubled.
    {
        DB_Dll& db = gDB();
        ado::Recordset rs;
        // Stays False when the test for a row fails, so the field readings are then skipped.
        bool hayFila = false;
        Ignora([&] {
            db.AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = '")
                                  + comillas(g.gUsuarioLogeado) + QLatin1Char('\''),
                              rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        });
        Ignora([&] { hayFila = !rs.Bof(); });
        if (hayFila) {
            Ignora([&] { g.gUNegocio = sinNulo(rs(QStringLiteral("UNegocio")).Value()); });
            Ignora([&] {
                // The user's flag can only take the pro forma invoice away, not grant it: it is
                // looked at only when the general setting, read above, is on.
                if (g.gUsaFacturaProforma)
                    g.gUsaFacturaProforma = vb::CBool(rs(QStringLiteral("verproforma")).Value());
            });
            Ignora([&] {
                g.gClasePUsa = quitaCaracteres(trim(sinNulo(rs(QStringLiteral("CLASEPUSA")).Value())),
                                               QStringLiteral(","));
            });
        }
        // Outside the hayFila block, so the recordset is closed also when the user has no row.
        Ignora([&] {
            if (rs.State() != ado::adStateClosed)
                db.CierraRecordset(rs);
        });
    }
    // Covers a user without a row as well as an empty field. It has to be settled before
    // DatosUnidadNegocio receives the unit below.
    if (g.gUNegocio.isEmpty())
        g.gUNegocio = QStringLiteral("   1");

    Ignora([&] { g.gUnidadMedidaM3 = recortado(QStringLiteral("UNIDADDEMEDIDA_M3")); });
    Ignora([&] { g.gUnidadMedidaBL = recortado(QStringLiteral("UNIDADDEMEDIDA_BL")); });
    Ignora([&] { g.gUnidadMedidaKG = recortado(QStringLiteral("UNIDADDEMEDIDA_KG")); });
    Ignora([&] { g.gPeriodo = entero(QStringLiteral("PERIODO")); });
    Ignora([&] { g.gRazonSocialPorUneg = recortadoIgualSi(QStringLiteral("RazonSocialPorUneg")); });
    Ignora([&] { g.gValidaCodigoBarra = recortadoIgualSi(QStringLiteral("VALIDACODIGOBARRA")); });
    // Set outside Ignora, so it tells that the routine got this far, not that each reading
    // succeeded.
    g.gCfgMasUsadasOk = true;

    // Colours of the focused field.
    Ignora([&] { g.gCFondo = color(QStringLiteral("CFondo")); });
    Ignora([&] { g.gCLetra = color(QStringLiteral("CLetra")); });
    // Letters in the colour of their background cannot be seen, so a default pair is saved in the
    // table. The background is also assigned outside Ignora, which makes it hold for this session
    // even when the save fails.
    if (g.gCFondo == g.gCLetra) {
        Ignora([&] { GrabaDfg(QStringLiteral("CFondo"), RGB(230, 243, 255), QString(), false, kGrupoDatos, true, false); });
        g.gCFondo = RGB(230, 243, 255);
        Ignora([&] { GrabaDfg(QStringLiteral("CLetra"), 0, QString(), false, kGrupoDatos, true, false); });
    }
    // This replacement, like the next one, changes only the variable; the table keeps its colour.
    if (g.gCFondo == RGB(0, 255, 255))
        g.gCFondo = RGB(230, 243, 255);
    // A background of 0 gets here only when the letter colour was not 0 too: with both at 0 the
    // block above has already set 16774118.
    if (g.gCFondo == 0)
        g.gCFondo = RGB(255, 252, 229);

    Ignora([&] { g.gModuloOrdenDeTrabajo = noEsNo(QStringLiteral("ModuloOrdenDeTrabajo")); });
    Ignora([&] { g.gVModificaCPrecio = puestoNoNo(QStringLiteral("V_ModificaCPrecio")); });
    Ignora([&] { g.gCModificaCPrecio = puestoNoNo(QStringLiteral("C_ModificaCPrecio")); });
    Ignora([&] { g.gMaderera = puestoNoNo(QStringLiteral("MADERERA")); });
    Ignora([&] { g.gMadTiras = recortado(QStringLiteral("MAD_TIRAS")); });
    Ignora([&] { g.gMadP2 = recortado(QStringLiteral("MAD_P2")); });
    Ignora([&] { g.gMadML = recortado(QStringLiteral("MAD_ML")); });
    Ignora([&] { g.gMadM2 = recortado(QStringLiteral("MAD_M2")); });
    Ignora([&] { g.gMadHojas = recortado(QStringLiteral("MAD_HOJAS")); });
    Ignora([&] { g.gMadMLP2 = recortado(QStringLiteral("MAD_ML_P2")); });
    Ignora([&] { g.gMadM2P2 = recortado(QStringLiteral("MAD_M2_P2")); });
    Ignora([&] { g.gMadMLM2 = recortado(QStringLiteral("MAD_ML_M2")); });
    Ignora([&] { g.gCuentaCtroDist = recortado(QStringLiteral("CuentaCtroDist")); });
    Ignora([&] { g.gMaxDto = textoAMoneda(recortado(QStringLiteral("MaxDto"))); });
    Ignora([&] { g.gMaxDtoProforma = textoAMoneda(recortado(QStringLiteral("MaxDtoProforma"))); });
    Ignora([&] { g.gPideClaveStockNeg = puestoNoNo(QStringLiteral("PideClave_StockNeg")); });
    Ignora([&] { g.gPideClaveMarkUpBase = puestoNoNo(QStringLiteral("PideClave_MarkUpBase")); });
    Ignora([&] { g.gPideClaveLimiteCredito = puestoNoNo(QStringLiteral("PideClave_LimiteCredito")); });
    Ignora([&] { g.gSSBloqueoActivo = igualSi(QStringLiteral("SS_BloqueoActivo")); });
    Ignora([&] { g.gUtilizarFechaDia = igualSi(QStringLiteral("UTILIZARFECHADIA")); });
    Ignora([&] { g.gAsignacionAutomaticaDeLoteING = igualSi(QStringLiteral("AsignacionAutomaticaDeLoteING")); });
    Ignora([&] { g.gAsignacionAutomaticaDeLoteINGOP = igualSi(QStringLiteral("AsignacionAutomaticaDeLoteINGOP")); });

    // Company VAT condition, then the business unit's.
    Ignora([&] { g.gCondIvaEmpresa = entero(QStringLiteral("CONDIVAEMPRESA")); });
    // A missing CONDIVAEMPRESA reads as 0, and then the key CONDIVA is tried.
    if (g.gCondIvaEmpresa == 0)
        Ignora([&] { g.gCondIvaEmpresa = entero(QStringLiteral("CONDIVA")); });
    // The seven texts are dropped. What counts is gCondIvaUnidadNegocio, read in the next step, so
    // this call must stay ahead of it.
    Ignora([&] {
        QString razon, cuit, inicio, ingresos, condicion, pdv, domicilio;
        DatosUnidadNegocio(g.gUNegocio, razon, cuit, inicio, ingresos, condicion, pdv, domicilio);
    });
    Ignora([&] { g.gCondIvaEmpresa = vb::CInt(g.gCondIvaUnidadNegocio); });
    // A condition that is still 0 becomes 1, so gCondIvaEmpresa is not 0 from here on.
    if (g.gCondIvaEmpresa == 0)
        g.gCondIvaEmpresa = 1;

    Ignora([&] {
        g.gTopDefault = leer(QStringLiteral("Top_Default"));
        // The value stays a text; a missing key, read as a blank, gives 1000.
        if (trim(g.gTopDefault).isEmpty())
            g.gTopDefault = QStringLiteral("1000");
    });
}

// Takes the keys in order and stops at the first match: with PIVA at 21, a rate of 21 returns True
// after one reading, while a rate that matches none costs five.
bool EsAlicuotaIva(float Alicuota)
{
    static const char* const claves[] = {"PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"};
    for (const char* c : claves) {
        const vb::Currency v = textoAMoneda(Cfg(QString::fromLatin1(c)));
        if (static_cast<double>(Alicuota) == v.toDouble())
            return true;
    }
    return false;
}
