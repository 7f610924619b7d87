// The print dispatcher: print rows by voucher type, then the voucher printing.
#include "printing/output/ImpresionComprobantes.h"

#include <functional>

#include "data/DB_Dll.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "printing/output/Comun.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/TextosImpresion.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

using namespace impresion::detail;

QString impresion::TextoSinDatos(const QString& TC, const QString& IdComprobante)
{
    return QStringLiteral("El comprobante %1 %2 no tiene datos para imprimir.").arg(trim(TC), NumeroComprobante(IdComprobante));
}

QString impresion::TextoNoImpreso(const QString& TC, const QString& IdComprobante, const QString& aviso)
{
    return QStringLiteral("El comprobante %1 %2 no se imprimió: se eligió Omitir ante este aviso, y sin ese paso no se "
                          "puede imprimir.\r\n\r\n%3")
        .arg(trim(TC), NumeroComprobante(IdComprobante), aviso);
}

QString impresion::detail::EquipoComoDevuelto()
{
    return gSistema().NombreMaquina() + QLatin1Char('|') + gSistema().UsuarioWindows();
}

namespace {

// One print from the dispatcher, inside its attempt (see IntentoImpresion.h).
bool imprimeGenerico(impresion::IntentoImpresion& intento, QString& TC, const QString& IdComprobante,
                     const QString& Cuenta, const QString& Fecha)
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
    // The print rows' builder of the voucher's type (none for purchase invoices).
    std::function<bool()> genera;

    if (enLista(TC, {"CB", "CBCT", "CBFP", "PG", "PGFP", "OPG"})) {
        if (enLista(TC, {"PG", "PGFP", "OPG"}))
            reporte = QStringLiteral("LiqOPG");
        adicionales = &formulasRecibo;
        const std::int32_t items = gUtiles().TextoAEntero(Cfg(QStringLiteral("CobranzasItems")));
        genera = [&, items] {
            std::int32_t copias = 1, porPagina = items;
            QString tc = TC, cuenta = Cuenta;
            return GeneraAuxiliarRecibo_PagoCobranza(tc, sucursal, numero, letra, cuenta, formulasRecibo, copias, porPagina);
        };
    } else if (igual(TC, "FCC")) {
        seleccion = QStringLiteral("{C_MV_CPTE.CUENTA}= '") + q(trim(Cuenta)) + QLatin1Char('\'');
        adicionales = &formulasRecibo;
        fecha = Fecha;
    } else {
        genera = [&] {
            QString tc = TC;
            return GeneraAuxiliarComprobantes(tc, sucursal, numero, letra, complemento, 3, QString(), QString(), QString(),
                                              QString(), QString(), QString(), QString(), false);
        };
    }
    if (intento.anulada())
        return false;

    // The rows built with the workstation's turn when there is one. The
    // build leaves its mark in the print (its rows: how many, and their
    // first and last ID), so their count is this build's own. Nothing when
    // the build failed (told in its own box as what it was, the data in use
    // or an overflow: nothing more is said). A voucher whose print data came
    // out empty has nothing to show: the user is told so instead of getting a
    // blank form. The print checks the mark again before its report reads
    // the rows, and builds them again when another program replaced them
    // (see IntentoImpresion.h).
    const auto conFilas = [&] {
        if (!intento.tomaTurno() || !genera() || intento.anulada() || !intento.marca())
            return false;
        if (intento.marca()->filas > 0)
            return true;
        // Empty after the user chose Omitir on a step: the print tells that
        // it was not printed and why (avisaSiNoSeImprimio), which this would
        // only say worse.
        if (intento.omitida().isEmpty())
            prompt::MsgBox(impresion::TextoSinDatos(TC, IdComprobante), prompt::vbInformation, impresion::kTituloAviso);
        return false;
    };
    if (genera) {
        if (!conFilas())
            return false;
        intento.setRearma(conFilas);
    }

    short destino = 0, sinFiltro = 0, esContable = 0, unaCopia = 0;
    QString formulario;
    return ImprimirComprobante(TC, IdComprobante, complemento, reporte, orden, seleccion, *adicionales, destino, sinFiltro,
                               fecha, formulario, esContable, unaCopia);
}

// A print that nothing came out of after the user chose Omitir on one of its
// boxes (a step it cannot print without: the data in use, say) would end
// without a word: the user is told that the voucher was not printed, and
// why. A print given up, or that told why itself, says nothing more.
bool avisaSiNoSeImprimio(impresion::IntentoImpresion& intento, const QString& TC, const QString& IdComprobante,
                         bool impreso)
{
    if (!impreso && !intento.anulada() && !intento.huboSalida() && !intento.omitida().isEmpty())
        prompt::MsgBox(impresion::TextoNoImpreso(TC, IdComprobante, intento.omitida()), prompt::vbExclamation,
                       impresion::kTituloAviso);
    return impreso;
}

} // namespace

bool ImprimirComprobanteGenerico(QString& TC, const QString& IdComprobante, const QString& Cuenta,
                                 const QString& Fecha)
{
    // A print asked for while another one of this program is under way
    // (events let through in the middle of it) is not begun: it would show
    // its boxes, and write the workstation's rows, inside the other's.
    if (impresion::IntentoImpresion::actual())
        return false;
    impresion::IntentoImpresion intento(ClaveImpresion());
    return avisaSiNoSeImprimio(intento, TC, IdComprobante, imprimeGenerico(intento, TC, IdComprobante, Cuenta, Fecha));
}

bool VerComprobante(const QString& TC, const QString& IdComprobante)
{
    if (impresion::IntentoImpresion::actual())
        return false;
    impresion::IntentoImpresion intento(ClaveImpresion());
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
    return avisaSiNoSeImprimio(intento, tc, IdComprobante, imprimeGenerico(intento, tc, IdComprobante, cuenta, QString()));
}
