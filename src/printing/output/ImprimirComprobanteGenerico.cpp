// The print dispatcher: print rows by voucher type, then the voucher printing.
#include "printing/output/ImpresionComprobantes.h"

#include <functional>
#include <optional>

#include "data/DB_Dll.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "printing/output/Comun.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/TextosImpresion.h"
#include "printing/vouchers/TurnoImpresion.h"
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

namespace {

// One print from the dispatcher, inside its attempt (see TurnoImpresion.h).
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

    // The rows built with the workstation's turn, and counted: nothing when
    // the build failed, or the count could not be read (told in its own box
    // as what it was, the data in use or an overflow: nothing more is said).
    // A box the build showed let the turn go: when another program of the
    // workstation built meanwhile, the rows are built again.
    const auto construye = [&]() -> std::optional<bool> {
        do {
            if (!intento.tomaTurno())
                return std::nullopt;
            intento.turno().empiezaArmado();
            if (!genera() || !intento.tomaTurno())
                return std::nullopt;
        } while (!intento.turno().propias());
        return hayFilasDeImpresion(ClaveImpresion(), IdComprobante);
    };
    // A voucher whose print data came out empty has nothing to show: the user
    // is told so instead of getting a blank form. The print asks for its rows
    // again before its report reads them (see TurnoImpresion.h).
    const auto conFilas = [&] {
        const std::optional<bool> datos = construye();
        if (!datos || intento.anulada())
            return false;
        if (!*datos)
            prompt::MsgBox(impresion::TextoSinDatos(TC, IdComprobante), prompt::vbInformation, impresion::kTituloAviso);
        return *datos;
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
    return imprimeGenerico(intento, TC, IdComprobante, Cuenta, Fecha);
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
    return imprimeGenerico(intento, tc, IdComprobante, cuenta, QString());
}
