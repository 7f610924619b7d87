// The print dispatcher: print rows by voucher type, then the voucher printing.
#include "printing/output/ImpresionComprobantes.h"

#include <optional>

#include "data/DB_Dll.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "printing/output/Comun.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/TextosImpresion.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

using namespace impresion::detail;

namespace {

// Whether a print-data builder left rows of the voucher for the workstation:
// none when the voucher has nothing to print (a receipt without applied
// documents or entries, a voucher that is not in the sales tables). Nothing
// when the count could not be read (the data-access object told the user
// why): that is no empty voucher either.
std::optional<bool> hayFilasDeImpresion(const QString& clave, const QString& IdComprobante)
{
    try {
        ado::Recordset rs;
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS FILAS FROM AUX_MV_CPTE WHERE USUARIO = '") + q(clave) +
                                      QStringLiteral("' AND IDCOMPROBANTE = '") + q(IdComprobante) + QLatin1Char('\''),
                                  rs))
            return std::nullopt;
        const bool hay = !rs.Eof() && rs(QStringLiteral("FILAS")).Value().toInt() > 0;
        gDB().CierraRecordset(rs);
        return hay;
    } catch (const vb::VbError&) {
        return std::nullopt;
    }
}

} // namespace

QString impresion::TextoSinDatos(const QString& TC, const QString& IdComprobante)
{
    return QStringLiteral("El comprobante %1 %2 no tiene datos para imprimir.").arg(trim(TC), NumeroComprobante(IdComprobante));
}

QString impresion::detail::EquipoComoDevuelto()
{
    return gSistema().NombreMaquina() + QLatin1Char('|') + gSistema().UsuarioWindows();
}

bool ImprimirComprobanteGenerico(QString& TC, const QString& IdComprobante, const QString& Cuenta,
                                 const QString& Fecha)
{
    QStringList orden{QString()};
    QStringList formulas{QString()};
    QStringList formulasRecibo{QString()};

    TC = trim(TC);
    QString sucursal = IdComprobante.left(4);
    QString numero = IdComprobante.mid(4, 8);
    QString letra = IdComprobante.mid(12, 1);
    const QString complemento = QStringLiteral("0");

    QString reporte = TC;
    QString seleccion;
    QString fecha;
    QStringList* adicionales = &formulas;
    // Built and counted: a build that failed, or a count that could not be
    // read, was told in its own box and prints nothing more.
    std::optional<bool> datos = true;

    if (enLista(TC, {"CB", "CBCT", "CBFP", "PG", "PGFP", "OPG"})) {
        if (enLista(TC, {"PG", "PGFP", "OPG"}))
            reporte = QStringLiteral("LiqOPG");
        adicionales = &formulasRecibo;
        std::int32_t items = gUtiles().TextoAEntero(Cfg(QStringLiteral("CobranzasItems")));
        std::int32_t copias = 1;
        QString tc = TC, cuenta = Cuenta;
        if (!GeneraAuxiliarRecibo_PagoCobranza(tc, sucursal, numero, letra, cuenta, formulasRecibo, copias, items))
            return false;
        datos = hayFilasDeImpresion(ClaveImpresion(), IdComprobante);
    } else if (igual(TC, "FCC")) {
        seleccion = QStringLiteral("{C_MV_CPTE.CUENTA}= '") + q(trim(Cuenta)) + QLatin1Char('\'');
        adicionales = &formulasRecibo;
        fecha = Fecha;
    } else {
        QString tc = TC;
        if (!GeneraAuxiliarComprobantes(tc, sucursal, numero, letra, complemento, 3, QString(), QString(), QString(),
                                        QString(), QString(), QString(), QString(), false))
            return false;
        datos = hayFilasDeImpresion(ClaveImpresion(), IdComprobante);
    }

    if (!datos)
        return false;
    // A voucher whose print data came out empty has nothing to show: the
    // user is told so instead of getting a blank form.
    if (!*datos) {
        prompt::MsgBox(impresion::TextoSinDatos(TC, IdComprobante), prompt::vbInformation, impresion::kTituloAviso);
        return false;
    }

    short destino = 0, sinFiltro = 0, esContable = 0, unaCopia = 0;
    QString formulario;
    const bool impreso = ImprimirComprobante(TC, IdComprobante, complemento, reporte, orden, seleccion, *adicionales,
                                             destino, sinFiltro, fecha, formulario, esContable, unaCopia);
    return impreso;
}

bool VerComprobante(const QString& TC, const QString& IdComprobante)
{
    QString cuenta;
    if (enLista(trim(TC), {"FCC", "FPC"})) {
        const QVariant v = gDB().DatosTabla(QStringLiteral("C_MV_CPTE"), TC, QStringLiteral("CUENTA"),
                                            QStringLiteral("TC"), 8,
                                            QStringLiteral(" TC='") + q(TC) + QStringLiteral("' AND IDCOMPROBANTE='") +
                                                q(IdComprobante) + QStringLiteral("' "),
                                            true, false);
        cuenta = v.toString();
    }
    QString tc = TC;
    return ImprimirComprobanteGenerico(tc, IdComprobante, cuenta, QString());
}
