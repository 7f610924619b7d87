// How an invoice was paid, and the accounting entries of a voucher.
#include "printing/output/ImpresionComprobantes.h"

#include "data/DB_Dll.h"
#include "platform/report/ClsReporte.h"
#include "platform/suitelib/ClsUtiles.h"
#include "printing/output/Comun.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

using namespace impresion::detail;

namespace {

// Reads a column of the current row as text. The recordset has to stand on a row, so the callers
// here test Eof before they ask.
QString texto(const ado::Recordset& rs, const char* c)
{
    return gUtiles().SinNuloTexto(rs(QString::fromLatin1(c)).Value());
}

} // namespace

// Works in two reads: mv_aplicacion gives the receipt applied to the invoice, then the entry lines
// of that receipt are summed into four classes (cash, card, cheque, others) by the means of
// payment of their accounts. A read that does not open, or an invoice with no application, is not
// told to the caller; the outputs just stay empty.
void ObtieneMediosDePago(const QString& TC, const QString& IdComprobante, vb::Currency& ImporteEfectivo,
                         vb::Currency& ImporteTarjeta, QString& DescEfectivo, QString& DescTarjeta, QString& DescOtros,
                         vb::Currency& ImporteOtros, QString& DescCheque, vb::Currency& ImporteCheque)
{
    // The outputs are cleared before the first read, so that each early return below leaves zero
    // amounts and empty texts instead of what the caller's variables held.
    ImporteEfectivo = ImporteTarjeta = ImporteOtros = ImporteCheque = vb::Currency();
    DescEfectivo.clear();
    DescTarjeta.clear();
    DescOtros.clear();
    DescCheque.clear();
    // The receipt type follows the invoice type: FP is looked up among CBFP receipts, every other
    // type among CBCT.
    const QString recibo = igual(TC, "FP") ? QStringLiteral("CBFP") : QStringLiteral("CBCT");

    ado::Recordset ap;
    // The invoice key is cut by position: 000100001737A gives branch 0001, number 00001737 and
    // letter A. The application row links this origin to the receipt's own branch, number and
    // letter.
    if (!gDB().AbrirRecordset(QStringLiteral("select * from mv_aplicacion where (tc = '") + recibo +
                                 QStringLiteral("' ) and sucursal_origen = '") + q(IdComprobante.left(4)) +
                                 QStringLiteral("' and numero_origen = '") + q(IdComprobante.mid(4, 8)) +
                                 QStringLiteral("' and letra_origen = '") + q(IdComprobante.mid(12, 1)) + QLatin1Char('\''),
                             ap))
        return;
    if (ap.Eof())
        return;
    // Only the first application row is used; the entries read below are those of this one
    // receipt.
    const QString sucursal = texto(ap, "Sucursal"), numero = texto(ap, "Numero"), letra = texto(ap, "Letra");

    // The means of payment is the account's (MA_CUENTAS), named with its
    // table: the entry lines of the embedded schema carry a column of the
    // same name, which does not count here.
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(QStringLiteral("Select cuenta,importe, ma_cuentas.mediodepago, [DEBE-HABER], DESCRIPCION  from "
                                            "mv_asientos INNER JOIN ma_cuentas on cuenta = codigo where tc = '") +
                                 recibo + QStringLiteral("' and sucursal = '") + q(sucursal) +
                                 QStringLiteral("' and numero = '") + q(numero) + QStringLiteral("' and letra = '") +
                                 q(letra) + QStringLiteral("'  and not ma_cuentas.MedioDePago is null"),
                             rs))
        return;
    // Running state of one class: the first description met, the text to show and the balance. The
    // index of clases is shared by genericos, by the choice of k and by the copy to the outputs,
    // so the four must keep the same order.
    struct Clase {
        QString primera, desc;
        vb::Currency importe;
    } clases[4];   // EF, TJ, CH, others
    const char* genericos[4] = {"EFECTIVO", "TARJETA", "CHEQUE", "OTROS"};
    while (!rs.Eof()) {
        const QString medio = trim(texto(rs, "mediodepago"));
        // A code other than EF, TJ or CH falls into class 3 (others); a null one was already left
        // out by the query.
        const int k = igual(medio, "EF") ? 0 : igual(medio, "TJ") ? 1 : igual(medio, "CH") ? 2 : 3;
        Clase& c = clases[k];
        // The text is set again on each row: descriptions Caja, Banco end as the generic word,
        // while Caja, Banco, Caja end as Caja.
        const QString d = texto(rs, "DESCRIPCION");
        if (c.primera.isEmpty())
            c.primera = d;
        // The row's own description, or the generic word when it differs
        // from the class's first one: a last row like the first gives it again.
        c.desc = igual(d, c.primera) ? d : QString::fromLatin1(genericos[k]);
        const vb::Currency importe = gUtiles().TextoAMoneda(rs(QStringLiteral("importe")).Value());
        // Debits add and anything else subtracts, so the class ends with its net amount: a debit
        // of 100 and a credit of 30 give 70.
        if (igual(trim(texto(rs, "DEBE-HABER")), "D"))
            c.importe += importe;
        else
            c.importe -= importe;
        rs.MoveNext();
    }
    DescEfectivo = clases[0].desc;
    DescTarjeta = clases[1].desc;
    DescCheque = clases[2].desc;
    DescOtros = clases[3].desc;
    ImporteEfectivo = clases[0].importe;
    ImporteTarjeta = clases[1].importe;
    ImporteCheque = clases[2].importe;
    ImporteOtros = clases[3].importe;
}

// Finds the distinct entries of the voucher and shows each through ImprimeAsiento. The result
// counts the entries handed over; 0 stands both for a voucher without entries and for a read that
// did not open, and the voucher printing takes it as nothing printed.
int ImprimeAsientosComprobante(const QString& TC, const QString& IdComprobante, const QString& Fecha,
                               bool ConCentroDeCosto)
{
    QString sucursal = IdComprobante.left(4), numero = IdComprobante.mid(4, 8), letra = IdComprobante.mid(12, 1);
    // Without a date (the stock card passes none) every entry of the voucher is shown.
    const QString fecha = trim(Fecha).isEmpty() ? QString()
                                                : QStringLiteral(" AND FECHA='") + q(Fecha) + QLatin1Char('\'');
    ado::Recordset rs;
    // An entry has several lines in the table. The GROUP BY folds them into one row for each entry
    // number, month and period, so that an entry is shown once and not once per line.
    if (!gDB().AbrirRecordset(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO FROM "
                                            "@ADMIN_MV_ASIENTOS with(nolock) WHERE TC='") +
                                 q(TC) + QStringLiteral("' AND SUCURSAL='") + q(sucursal) + QStringLiteral("' AND NUMERO='") +
                                 q(numero) + QStringLiteral("' AND LETRA='") + q(letra) + QLatin1Char('\'') + fecha +
                                 QStringLiteral(" GROUP BY TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO"),
                             rs))
        return 0;
    int n = 0;
    while (!rs.Eof()) {
        // The last two arguments fix the output: on screen, and not on the 80 mm form.
        ImprimeAsiento(TC, sucursal, numero, letra, texto(rs, "MES_OPERATIVO"), texto(rs, "NUMERO ASIENTO"),
                       texto(rs, "PERIODO"), ConCentroDeCosto, true, false);
        ++n;
        rs.MoveNext();
    }
    gDB().CierraRecordset(rs);
    return n;
}

// Builds the record selection of one entry and prints it through the report printer shared by the
// program. The connection and the folder are set only when missing, while destination, formulas
// and form are given anew on each call.
void ImprimeAsiento(const QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                    const QString& MesOperativo, const QString& NumeroAsiento, const QString& Periodo,
                    bool ConCentroDeCosto, bool EnPantalla, bool Formato80mm)
{
    // Wraps a value as a quoted literal with its apostrophes doubled; an apostrophe inside the
    // value would otherwise end the literal early.
    const auto v = [](const QString& s) { return QLatin1Char('\'') + q(s) + QLatin1Char('\''); };
    const QString clave = QStringLiteral("{MV_ASIENTOS.TC} = ") + v(trim(TC)) + QStringLiteral(" AND {MV_ASIENTOS.SUCURSAL} = ") +
                          v(trim(Sucursal)) + QStringLiteral(" AND {MV_ASIENTOS.NUMERO} = ") + v(trim(Numero)) +
                          QStringLiteral(" AND {MV_ASIENTOS.LETRA} = ") + v(trim(Letra));
    QString seleccion;
    // A period that reads as 0 selects by the voucher key alone, which takes in all its entries.
    // Otherwise period, month and entry number narrow it to one; month and number go in without
    // quotes, so they must be numeric texts.
    if (textosql::Val(Periodo) == 0)
        seleccion = clave;
    else
        seleccion = QStringLiteral("{MV_ASIENTOS.PERIODO} = ") + v(Periodo) + QStringLiteral(" AND ") + clave +
                    QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = ") + MesOperativo +
                    QStringLiteral(" AND {MV_ASIENTOS.NUMERO ASIENTO} = ") + trim(NumeroAsiento);

    report::ClsReporte& rep = report::gReporte();
    // The program's connection is handed over only when the report printer has none open and the
    // program's own is open.
    if (rep.Conexion().State() == 0 && gDB().gCnn.State() != 0)
        rep.setConexion(gDB().gCnn);
    if (rep.RutaAplicacion().isEmpty())
        rep.setRutaAplicacion(CarpetaAplicacionReportes());
    rep.setDestino(EnPantalla ? rep.DestinoPantalla() : rep.DestinoImpresora());
    rep.setModoAsiento(true);
    const QString empresa = Cfg(QStringLiteral("NOMBRE"));
    // The cost centre form wins over the 80 mm one when both flags are set; it is also the only
    // one that is given the AsientoSueldosCC name further down.
    const QString nombre = ConCentroDeCosto ? QStringLiteral("AsientoCCosto")
                           : Formato80mm    ? QStringLiteral("Asientos_80mm")
                                            : QStringLiteral("Asientos");
    rep.Imprimir(nombre, QStringList{QString()}, seleccion, gGlobal().gCadenaDsn,
                 QStringLiteral("EMPRESA = '") + empresa + QLatin1Char('\''), QStringLiteral("ENQUEMONEDA = '1'"),
                 QVariant(), QVariant(), QVariant(), ConCentroDeCosto ? QStringLiteral("AsientoSueldosCC") : QString(),
                 QString(), QString());
    rep.EsperaImpresion(10);
}
