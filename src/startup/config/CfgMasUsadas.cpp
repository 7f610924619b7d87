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
bool igualSi(const QString& clave) { return igual(leer(clave), QStringLiteral("SI")); }
bool recortadoIgualSi(const QString& clave) { return igual(trim(leer(clave)), QStringLiteral("SI")); }
bool noEsNo(const QString& clave) { return !igual(trim(leer(clave)), QStringLiteral("NO")); }
// Set, and not "NO" (the "NO" test untrimmed): the key is read twice.
bool puestoNoNo(const QString& clave)
{
    if (trim(leer(clave)).isEmpty())
        return false;
    return !igual(leer(clave), QStringLiteral("NO"));
}
QString recortado(const QString& clave) { return trim(leer(clave)); }
// The leading number rounded half to even into 16 bits; VbError 6 on overflow.
short entero(const QString& clave) { return vb::CInt(vb::Val(leer(clave))); }
// RGB colour: the amount rounded into 32 bits.
qint32 color(const QString& clave) { return vb::CLng(textoAMoneda(leer(clave)).toDouble()); }

constexpr qint32 RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

} // namespace

QStringList& ProgramasConDecimalesVentas()
{
    static QStringList lista;
    return lista;
}

void CfgMasUsadas(const QString& CarpetaAplicacion)
{
    // Every statement runs even when an earlier one failed; a failed statement
    // leaves its variable as it was. Cfg reports its own failures.
    ModGlobal& g = gGlobal();
    g.gTablaConfiguracion = QStringLiteral("ta_configuracion");
    ignora([&] { CfgCachePrecargarConfiguracion(true); });

    ignora([&] { g.gMostrarStockEnConsultas = igualSi(QStringLiteral("MostrarStockenConsultas")); });
    ignora([&] { g.gTituloClientes = recortado(QStringLiteral("TituloClientes")); });
    ignora([&] { g.gTituloProveedores = recortado(QStringLiteral("TituloProveedores")); });
    ignora([&] { g.gArchivoDocTareas = CarpetaAplicacion + QStringLiteral("ZKDOCTareas.zkd"); });

    ignora([&] { g.gExigeClaveConsultaLikeArticulos = igualSi(QStringLiteral("EXIGECLAVECONSULTALIKEARTICULOS")); });
    ignora([&] { g.gUsaConsultaLike = igualSi(QStringLiteral("UsaConsultaLike")); });
    ignora([&] { g.gCantidadDecimales = leer(QStringLiteral("CantidadDecimales")); });
    ignora([&] { g.gSSConfidencialidad = igualSi(QStringLiteral("SS_CONFIDENCIALIDAD")); });

    ignora([&] {
        const QString exe = vb::App::EXEName();
        bool ventas = false;
        for (const QString& p : ProgramasConDecimalesVentas())
            ventas = ventas || igual(exe, p);
        if (!ventas)
            return;
        const QString v = leer(QStringLiteral("CantidadDecimalesVentas"));
        if (vb::Val(v) > 0)
            g.gCantidadDecimales = v;
    });

    ignora([&] { g.gUsaMultilesMonedas = igualSi(QStringLiteral("UsaMultilesMonedas")); });
    ignora([&] { g.gUsaFacturaProforma = igualSi(QStringLiteral("UsaFacturaProforma")); });
    ignora([&] { g.gUsaCCosto = igualSi(QStringLiteral("USACCOSTO")); });
    ignora([&] { g.gUsaStkStockUdkg = igualSi(QStringLiteral("USA_STK_STOCK_UDKG")); });

    // The signed-in user's row. The name comes from outside: its apostrophes
    // are doubled.
    {
        DB_Dll& db = gDB();
        ado::Recordset rs;
        bool hayFila = false;
        ignora([&] {
            db.AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = '")
                                  + comillas(g.gUsuarioLogeado) + QLatin1Char('\''),
                              rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        });
        ignora([&] { hayFila = !rs.Bof(); });
        if (hayFila) {
            ignora([&] { g.gUNegocio = sinNulo(rs(QStringLiteral("UNegocio")).Value()); });
            ignora([&] {
                if (g.gUsaFacturaProforma)
                    g.gUsaFacturaProforma = vb::CBool(rs(QStringLiteral("verproforma")).Value());
            });
            ignora([&] {
                g.gClasePUsa = quitaCaracteres(trim(sinNulo(rs(QStringLiteral("CLASEPUSA")).Value())),
                                               QStringLiteral(","));
            });
        }
        ignora([&] {
            if (rs.State() != ado::adStateClosed)
                db.CierraRecordset(rs);
        });
    }
    if (g.gUNegocio.isEmpty())
        g.gUNegocio = QStringLiteral("   1");

    ignora([&] { g.gUnidadMedidaM3 = recortado(QStringLiteral("UNIDADDEMEDIDA_M3")); });
    ignora([&] { g.gUnidadMedidaBL = recortado(QStringLiteral("UNIDADDEMEDIDA_BL")); });
    ignora([&] { g.gUnidadMedidaKG = recortado(QStringLiteral("UNIDADDEMEDIDA_KG")); });
    ignora([&] { g.gPeriodo = entero(QStringLiteral("PERIODO")); });
    ignora([&] { g.gRazonSocialPorUneg = recortadoIgualSi(QStringLiteral("RazonSocialPorUneg")); });
    ignora([&] { g.gValidaCodigoBarra = recortadoIgualSi(QStringLiteral("VALIDACODIGOBARRA")); });
    g.gCfgMasUsadasOk = true;

    // Colours of the focused field.
    ignora([&] { g.gCFondo = color(QStringLiteral("CFondo")); });
    ignora([&] { g.gCLetra = color(QStringLiteral("CLetra")); });
    if (g.gCFondo == g.gCLetra) {
        ignora([&] { GrabaDfg(QStringLiteral("CFondo"), RGB(230, 243, 255), QString(), false, kGrupoDatos, true, false); });
        g.gCFondo = RGB(230, 243, 255);
        ignora([&] { GrabaDfg(QStringLiteral("CLetra"), 0, QString(), false, kGrupoDatos, true, false); });
    }
    if (g.gCFondo == RGB(0, 255, 255))
        g.gCFondo = RGB(230, 243, 255);
    if (g.gCFondo == 0)
        g.gCFondo = RGB(255, 252, 229);

    ignora([&] { g.gModuloOrdenDeTrabajo = noEsNo(QStringLiteral("ModuloOrdenDeTrabajo")); });
    ignora([&] { g.gVModificaCPrecio = puestoNoNo(QStringLiteral("V_ModificaCPrecio")); });
    ignora([&] { g.gCModificaCPrecio = puestoNoNo(QStringLiteral("C_ModificaCPrecio")); });
    ignora([&] { g.gMaderera = puestoNoNo(QStringLiteral("MADERERA")); });
    ignora([&] { g.gMadTiras = recortado(QStringLiteral("MAD_TIRAS")); });
    ignora([&] { g.gMadP2 = recortado(QStringLiteral("MAD_P2")); });
    ignora([&] { g.gMadML = recortado(QStringLiteral("MAD_ML")); });
    ignora([&] { g.gMadM2 = recortado(QStringLiteral("MAD_M2")); });
    ignora([&] { g.gMadHojas = recortado(QStringLiteral("MAD_HOJAS")); });
    ignora([&] { g.gMadMLP2 = recortado(QStringLiteral("MAD_ML_P2")); });
    ignora([&] { g.gMadM2P2 = recortado(QStringLiteral("MAD_M2_P2")); });
    ignora([&] { g.gMadMLM2 = recortado(QStringLiteral("MAD_ML_M2")); });
    ignora([&] { g.gCuentaCtroDist = recortado(QStringLiteral("CuentaCtroDist")); });
    ignora([&] { g.gMaxDto = textoAMoneda(recortado(QStringLiteral("MaxDto"))); });
    ignora([&] { g.gMaxDtoProforma = textoAMoneda(recortado(QStringLiteral("MaxDtoProforma"))); });
    ignora([&] { g.gPideClaveStockNeg = puestoNoNo(QStringLiteral("PideClave_StockNeg")); });
    ignora([&] { g.gPideClaveMarkUpBase = puestoNoNo(QStringLiteral("PideClave_MarkUpBase")); });
    ignora([&] { g.gPideClaveLimiteCredito = puestoNoNo(QStringLiteral("PideClave_LimiteCredito")); });
    ignora([&] { g.gSSBloqueoActivo = igualSi(QStringLiteral("SS_BloqueoActivo")); });
    ignora([&] { g.gUtilizarFechaDia = igualSi(QStringLiteral("UTILIZARFECHADIA")); });
    ignora([&] { g.gAsignacionAutomaticaDeLoteING = igualSi(QStringLiteral("AsignacionAutomaticaDeLoteING")); });
    ignora([&] { g.gAsignacionAutomaticaDeLoteINGOP = igualSi(QStringLiteral("AsignacionAutomaticaDeLoteINGOP")); });

    // Company VAT condition, then the business unit's.
    ignora([&] { g.gCondIvaEmpresa = entero(QStringLiteral("CONDIVAEMPRESA")); });
    if (g.gCondIvaEmpresa == 0)
        ignora([&] { g.gCondIvaEmpresa = entero(QStringLiteral("CONDIVA")); });
    ignora([&] {
        QString razon, cuit, inicio, ingresos, condicion, pdv, domicilio;
        DatosUnidadNegocio(g.gUNegocio, razon, cuit, inicio, ingresos, condicion, pdv, domicilio);
    });
    ignora([&] { g.gCondIvaEmpresa = vb::CInt(g.gCondIvaUnidadNegocio); });
    if (g.gCondIvaEmpresa == 0)
        g.gCondIvaEmpresa = 1;

    ignora([&] {
        g.gTopDefault = leer(QStringLiteral("Top_Default"));
        if (trim(g.gTopDefault).isEmpty())
            g.gTopDefault = QStringLiteral("1000");
    });
}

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
