/*
 * Builds the rows of AUX_MV_CPTE and the formula texts from which a receipt or payment is printed.
 * The entry function at the end runs one ArmadoRecibo per round of a transaction and hands the
 * formulas back only when it succeeds. Genera empties the workstation's rows, then pairs applied
 * documents (left half) with accounting entries (right half), one pair a row, adding up totals on
 * the way. Applied vouchers, blank lines and further copies follow in that order, since the fill
 * counts the rows before it and the copies repeat them. The formulas come last because they print
 * the totals.
 */
#include "printing/receipts/ReciboPagoCobranza.h"

#include <QMap>
#include <functional>
#include <optional>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "printing/receipts/CuentasRecibos.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/LetrasImporte.h"
#include "printing/vouchers/RenglonesEscritos.h"
#include "printing/vouchers/TextosImpresion.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"
#include "startup/config/ModGlobal.h"

using textosql::TextoDe;
using textosql::Trim;
using vb::Currency;

namespace {

const QString kPesoEnColumna = QStringLiteral("   1");

bool Igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Case does not matter but blanks do: "CB  " is not "CB", so the type has to come without padding.
bool EsUnoDe(const QString& tc, std::initializer_list<const char*> tipos)
{
    for (const char* t : tipos)
        if (Igual(tc, QLatin1String(t)))
            return true;
    return false;
}

QString Sql(const QString& valor)
{
    return gDB().SQLValue(valor, QStringLiteral("'")).toString();
}

// Amount as the left half and the applied vouchers show it: configured
// decimals, no grouping.
QString Monto(const QVariant& valor)
{
    return FmtMoneda(gUtiles().SinNuloTexto(valor), kDecimalesConfigurados, false, 0);
}

// Amount of a means of payment: "########0.00" of the amount read as Currency
// from its text (a Null amount cannot become text: error 94).
QString MontoMedio(Currency c)
{
    return vb::Format(QVariant::fromValue(c), QStringLiteral("########0.00"));
}

// Amount of the report formulas: two decimals, grouped.
QString MontoFormula(Currency c)
{
    return FmtMoneda(c.toString(), 2, true, 0);
}

// First letter of every word in capitals, the others in small letters.
QString NombrePropio(const QString& texto)
{
    QString r = texto;
    bool inicio = true;
    for (QChar& ch : r) {
        if (ch.isLetter()) {
            ch = inicio ? ch.toUpper() : ch.toLower();
            inicio = false;
        } else {
            // Only white space starts a new word. After a digit or a sign the next letter stays
            // small: "2DA CUOTA" becomes "2da Cuota".
            inicio = ch.isSpace();
        }
    }
    return r;
}

// A voucher in a print column: its type and its number as the paper shows it.
QString ComprobanteParaLeer(const QVariant& tc, const QString& clave)
{
    return Trim(TextoDe(tc)) + QLatin1Char(' ') + NumeroComprobante(clave);
}

// One build of one voucher. It holds references to the caller's strings and list, which must
// outlive it. The totals and the formula counter start at zero and Genera does not reset them, so
// each round needs a new object.
class ArmadoRecibo {
public:
    // ronda: what the build of ArmaEnTransaccion is given (the steps to go
    // on without, the boxes kept meanwhile). Error 401 and the provider's
    // rejected statement pass over their step without a box.
    ArmadoRecibo(QString& TC, QString& Sucursal, QString& Numero, QString& Letra, QString& Cuenta,
                 QStringList& Formulas, std::int32_t Copias, std::int32_t ItemsPorPagina,
                 const impresion::RondaArmado& ronda)
        : tc_(TC), suc_(Sucursal), num_(Numero), letra_(Letra), cuenta_(Cuenta), formulas_(Formulas),
          copias_(Copias), itemsPorPagina_(ItemsPorPagina),
          run_(ronda, kRutinaRecibos, {401, ado::err::CommandError})
    {
    }

    // False when the build was left (a read the data-access object told,
    // the print given up).
    bool Genera();

private:
    // ---- the row under construction ----------------------------------------
    void NuevaFila()
    {
        // A row starts empty but for its key, so a column whose step fails is simply not written
        // and does not show the value of the row before. Tipo 1 marks the first copy, which
        // AgregaCopias later selects by it.
        fila_.clear();
        fila_[QStringLiteral("Usuario")] = clave_;
        fila_[QStringLiteral("TC")] = tc_;
        fila_[QStringLiteral("IdComprobante")] = clave();
        fila_[QStringLiteral("IdComplemento")] = QStringLiteral("0");
        fila_[QStringLiteral("Tipo")] = QStringLiteral("1");
    }
    void Pon(const char* columna, const QVariant& valor) { fila_[QLatin1String(columna)] = valor; }
    // A column not put yet gives the text of an empty value, which lets Genera add up the left
    // half also on rows without an applied document.
    QString Lee(const char* columna) const { return gUtiles().SinNuloTexto(fila_.value(QLatin1String(columna))); }
    void GuardaFila();
    // One row written through the build's writer, as its columns give it.
    void escribeFila(const QMap<QString, QVariant>& fila);

    // Branch, number and letter run together: 0001, 00001737 and A give 000100001737A, the form
    // IDCOMPROBANTE is compared with.
    QString clave() const { return suc_ + num_ + letra_; }
    QString condicionCuenta() const
    {
        // Starts with AND, so it can only follow another condition. Without an account it is empty
        // and the query takes in all accounts.
        const QString c = Trim(cuenta_);
        return c.isEmpty() ? QString() : QStringLiteral(" AND CUENTA = ") + Sql(c) + QStringLiteral(" ");
    }
    // A tie goes to the applied documents: with 3 and 3 they drive, with 2 and 3 the entries do.
    // The answer is valid once both counts are taken, and it also chooses the origin lookup, the
    // sign of cash in payments and the currency columns.
    bool aplicadosMandan() const { return cantAplicados_ >= cantAsientos_; }
    QVariant Asiento(const char* campo) const { return asientos_(QLatin1String(campo)).Value(); }
    QString AsientoTexto(const char* campo) const { return gUtiles().SinNuloTexto(Asiento(campo)); }

    // ---- phases --------------------------------------------------------------
    void CuentaFilas(ado::Recordset& rs, long& cantidad);
    void MitadIzquierda();
    void OrigenDocumento(const QString& T, const QString& S, const QString& N, const QString& L);
    void CompletaMedioDePago();
    void ColumnasEfectivo(const QString& descripcion);
    void ColumnasCheque(const QString& descripcion);
    void ColumnasTarjeta(const QString& descripcion);
    void MontoChequeOTarjeta();
    void AgregaAplicados();
    void CompletaPagina();
    void AgregaCopias();
    void TotalesDelEncabezado();
    void AgregaFormulas();
    void Formula(const std::function<QString()>& texto);

    QString& tc_;
    QString& suc_;
    QString& num_;
    QString& letra_;
    QString& cuenta_;
    QStringList& formulas_;
    std::int32_t copias_;
    std::int32_t itemsPorPagina_;
    impresion::PasosArmado run_;

    QString clave_;           // workstation key
    QString tipoGuardado_;    // TC in its stored width
    bool esRecibo_ = false;
    bool cuitLibrador_ = false;
    QString ctaRetIVA_, ctaRetIB_, ctaRetGan_, ctaDescuento_;

    ado::Recordset escritor_;
    ado::Recordset aplicados_;
    ado::Recordset asientos_;
    long cantAplicados_ = 0;
    long cantAsientos_ = 0;
    QMap<QString, QVariant> fila_;
    // The rows this build wrote, checked at its end against the table.
    impresion::RenglonesEscritos escritas_;

    // Sums for the formulas. importeCpte_, importeAplicado_ and importeSaldo_ come from the left
    // half, importeMP_ from cash, cheques, cards and applied vouchers.
    Currency importeCpte_, importeAplicado_, importeSaldo_, importeMP_;
    Currency retGanancias_, retIVA_, retOtras_, retIBrtos_, retSUSS_, descuentos_;
    QString concepto_;
    int nFormula_ = 0;
};

void ArmadoRecibo::GuardaFila()
{
    run_([&] {
        // The key goes to escritas_ before the row is written, as the final comprueba() compares
        // the rows of this build with the table.
        escritas_.escribeBajo({fila_.value(QStringLiteral("TC")).toString(), fila_.value(QStringLiteral("IdComprobante")).toString(),
                               fila_.value(QStringLiteral("IdComplemento")).toLongLong(), fila_.value(QStringLiteral("Tipo")).toString()});
        escritas_.alta([&] {
            escribeFila(fila_);
            return true;
        });
    });
}

void ArmadoRecibo::escribeFila(const QMap<QString, QVariant>& fila)
{
    escritor_.AddNew();
    try {
        for (auto it = fila.cbegin(); it != fila.cend(); ++it)
            escritor_(it.key()).setValue(it.value());
        escritor_.Update();
    } catch (const vb::VbError& e) {
        // A row left half added would be in the way of the next one: in ADO, AddNew on a pending
        // record first tries to save it.
        if (escritor_.EditMode() != ado::adEditNone)
            escritor_.CancelUpdate();
        // The server found no row saved: its count is not the build's (a rule
        // of the shop's print table passed over the row, or a view's trigger
        // wrote it and counted nothing). The row is looked for as written;
        // the check at the end tells a row not kept.
        if (e.number() != ado::rowNotFound().Number)
            throw;
    }
}

// Counts by going to the last row, then returns to the first, where the walk in Genera begins. An
// empty recordset is left alone, since moving in it is an error in ADO.
void ArmadoRecibo::CuentaFilas(ado::Recordset& rs, long& cantidad)
{
    run_([&] {
        cantidad = 0;
        if (!rs.Bof()) {
            rs.MoveFirst();
            rs.MoveLast();
            cantidad = rs.RecordCount();
            rs.MoveFirst();
        }
    });
}

bool ArmadoRecibo::Genera()
{
    run_([&] {
        clave_ = ClaveImpresion();
        escritas_.setClave(clave_);
    });
    run_([&] { cuitLibrador_ = Igual(Cfg(QStringLiteral("IncluirCuitLibrador")), QStringLiteral("SI")); });
    run_([&] { esRecibo_ = EsUnoDe(tc_, {"CB", "CBFP", "CBCT"}); });
    // TC_PRINT and the TC of MV_ASIENTOS are compared with the type at this width, whereas the
    // rows of AUX_MV_CPTE carry tc_ as given.
    run_([&] { tipoGuardado_ = gUtiles().FormatoCodigo(Trim(tc_), 4); });
    run_([&] { CuentaIVADF(ctaRetIVA_, ctaRetIB_, ctaRetGan_, ctaDescuento_, esRecibo_); });
    // The data-access object leaves a refused delete in the connection's
    // errors: it reaches the trap here, and so do rows a rule of the shop's
    // table passed over without an error (counted after it), so that the
    // rows are never written beside the ones it had to remove (a step the
    // build cannot go without: Ignore leaves with nothing written).
    run_.imprescindible([&] {
        // Cleared beforehand, so that an error found below can only come from this delete.
        gDB().gCnn.errors().Clear();
        gDB().EjecutaConsultaSQL(QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = ") + Sql(clave_));
        const ado::Errors& errores = gDB().gCnn.errors();
        if (errores.Count() > 0) {
            const ado::Error& e = errores.Item(0);
            throw vb::VbError(vb::ErrInfo{e.Number, e.Description, e.Source, e.SQLState, e.NativeError});
        }
        impresion::CompruebaBorradoDelEquipo(clave_);
    });
    // The row this reads does not matter, the open recordset is what escribeFila adds through;
    // without it no row can be written, so a refusal ends the build.
    run_([&] {
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 * FROM AUX_MV_CPTE "), escritor_, nullptr,
                                 ado::adOpenDynamic, ado::adLockOptimistic, -1, true))
            run_.abort();
    });
    // One row per account and origin document, with its applications summed: 100 and 50 applied to
    // one invoice come as a single 150.
    run_([&] {
        if (!gDB().AbrirRecordset(
                QStringLiteral("SELECT CUENTA,TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUM(IMPORTE) AS IMPORTE, TC_PRINT, "
                               "IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN From MV_APLICACION "
                               " WHERE TC_PRINT = ")
                    + Sql(tipoGuardado_) + QStringLiteral(" AND IDCOMPROBANTE_PRINT = ") + Sql(clave())
                    + QStringLiteral(" GROUP BY CUENTA, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, TC_PRINT, IDCOMPROBANTE_PRINT, "
                                     "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN ORDER BY TCO_ORIGEN, "
                                     "IDCOMPROBANTE_ORIGEN"),
                aplicados_))
            run_.abort();
    });
    run_([&] {
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE TC = ") + Sql(tipoGuardado_)
                                     + QStringLiteral(" AND SUCURSAL = ") + Sql(suc_) + QStringLiteral(" AND NUMERO = ")
                                     + Sql(num_) + QStringLiteral(" AND LETRA = ") + Sql(letra_),
                                 asientos_))
            run_.abort();
    });
    CuentaFilas(aplicados_, cantAplicados_);
    CuentaFilas(asientos_, cantAsientos_);
    // Nothing applied and nothing entered writes no row and no formula, and counts as a success as
    // long as run_ says so.
    if (!run_.active() || (cantAplicados_ == 0 && cantAsientos_ == 0))
        return run_.ok();

    // One line row per record of the driving set. When the entries drive and
    // some were passed over, the applied documents left over still get their
    // rows (with an empty right half), so the totals count every document.
    ado::Recordset& manda = aplicadosMandan() ? aplicados_ : asientos_;
    ado::Recordset& otro = aplicadosMandan() ? asientos_ : aplicados_;
    // With 2 documents and 4 entries of which the first 3 are passed over, row 1 takes document 1
    // and entry 4, and row 2 is document 2 alone.
    auto quedan = [&] { return !manda.Eof() || (!aplicadosMandan() && !aplicados_.Eof()); };
    while (run_.active() && quedan()) {
        NuevaFila();
        if (!aplicados_.Eof())
            MitadIzquierda();
        // Adds the column as just formatted, so the total agrees with the printed figures and not
        // with further decimals of the stored ones.
        run_([&] { importeCpte_ += gUtiles().TextoAMoneda(Lee("COLUMNA9")); });
        run_([&] { importeAplicado_ += gUtiles().TextoAMoneda(Lee("COLUMNA3")); });
        run_([&] { importeSaldo_ += gUtiles().TextoAMoneda(Lee("COLUMNA11")); });
        if (!asientos_.Eof())
            CompletaMedioDePago();
        // A build given up inside the steps above must not save a row that is only partly filled.
        if (!run_.active())
            break;
        GuardaFila();
        run_([&] {
            // The driving set moves first and the other follows only while the driver has rows
            // left. Once the entries are finished, the last branch moves the documents alone,
            // without which the loop would never end.
            if (!manda.Eof())
                manda.MoveNext();
            if (!manda.Eof() && !otro.Eof())
                otro.MoveNext();
            else if (manda.Eof() && !aplicadosMandan() && !aplicados_.Eof())
                aplicados_.MoveNext();
        });
    }
    AgregaAplicados();
    CompletaPagina();
    AgregaCopias();
    TotalesDelEncabezado();
    AgregaFormulas();
    // The rows the shop's table holds are those written: a rule of the table
    // may pass over a row, take it away or add one without an error.
    if (run_.active())
        run_([&] { escritas_.comprueba(); });
    return run_.ok();
}

// ---------------------------------------------------------------- left half

void ArmadoRecibo::MitadIzquierda()
{
    QVariant tco, s, n, l;
    run_([&] {
        tco = aplicados_(QStringLiteral("TCO_ORIGEN")).Value();
        s = aplicados_(QStringLiteral("SUCURSAL_ORIGEN")).Value();
        n = aplicados_(QStringLiteral("NUMERO_ORIGEN")).Value();
        l = aplicados_(QStringLiteral("LETRA_ORIGEN")).Value();
    });
    // The origin document as the reader knows it: "FC 0001-00001737 A".
    run_([&] {
        // One missing part leaves the column Null instead of printing half a number.
        const bool nulo = tco.isNull() || s.isNull() || n.isNull() || l.isNull();
        Pon("COLUMNA2", nulo ? QVariant() : QVariant(ComprobanteParaLeer(tco, s.toString() + n.toString() + l.toString())));
    });
    const QString T = gUtiles().FormatoCodigo(gUtiles().SinNuloTexto(tco), 4);
    const QString S = gUtiles().SinNuloTexto(s), N = gUtiles().SinNuloTexto(n), L = gUtiles().SinNuloTexto(l);
    OrigenDocumento(T, S, N, L);
    run_([&] {
        // The balance is asked by the parts of the origin document, narrowed to the voucher's
        // account when there is one; no row prints a plain 0.
        ado::Recordset rs = gDB().gCnn.Execute(
            QStringLiteral("SELECT SALDO FROM VE_SALDOAPLICACION WHERE TCO_ORIGEN = ") + Sql(T)
                + QStringLiteral(" AND SUCURSAL_ORIGEN = ") + Sql(S) + QStringLiteral(" AND NUMERO_ORIGEN = ") + Sql(N)
                + QStringLiteral(" AND LETRA_ORIGEN = ") + Sql(L) + (aplicadosMandan() ? QStringLiteral(" ") : QString())
                + condicionCuenta(),
            nullptr, -1);
        Pon("COLUMNA11", rs.Eof() ? QStringLiteral("0") : Monto(rs(QStringLiteral("SALDO")).Value()));
    });
    run_([&] { Pon("COLUMNA3", Monto(aplicados_(QStringLiteral("IMPORTE")).Value())); });
}

void ArmadoRecibo::OrigenDocumento(const QString& T, const QString& S, const QString& N, const QString& L)
{
    // Date and amount of the origin document are sought in two ways. When the documents drive, the
    // voucher type decides between C_MV_CPTE and V_MV_CPTE; when the entries drive, only V_MV_CPTE
    // is asked. Both fall back on MV_ASIENTOS, but take different fields from it.
    const QString cond = condicionCuenta();
    auto porCabecera = [&](const QString& tabla) {
        return gDB().gCnn.Execute(QStringLiteral("SELECT FECHA,IMPORTE FROM ") + tabla + QStringLiteral(" WHERE TC = ")
                                      + Sql(T) + QStringLiteral(" AND IDCOMPROBANTE = ") + Sql(S + N + L)
                                      + QStringLiteral(" ") + cond,
                                  nullptr, -1);
    };
    ado::Recordset rs;
    if (aplicadosMandan()) {
        QString sistema;
        run_([&] {
            sistema = Trim(TextoDe(gDB().DatosTabla(QStringLiteral("V_TA_CPTE"), T, QStringLiteral("SISTEMA"),
                                                    QStringLiteral("Codigo"), 8, QString(), true, false)));
        });
        run_([&] {
            rs = porCabecera(Igual(sistema, QStringLiteral("COMPRAS")) ? QStringLiteral("C_MV_CPTE")
                                                                         : QStringLiteral("V_MV_CPTE"));
        });
        run_([&] {
            // rs stays closed when the step before failed, and asking a closed recordset for Eof
            // is an error in ADO.
            if (rs.State() == ado::adStateOpen && rs.Eof())
                rs = gDB().gCnn.Execute(QStringLiteral("SELECT FECHA,IMPORTE FROM MV_ASIENTOS WHERE TC = ") + Sql(T)
                                            + QStringLiteral(" AND SUCURSAL + NUMERO + LETRA = ") + Sql(S + N + L)
                                            + QStringLiteral(" ") + cond,
                                        nullptr, -1);
        });
        // A document found nowhere leaves its date and amount empty.
        run_([&] {
            if (rs.State() == ado::adStateOpen && !rs.Eof()) {
                Pon("COLUMNA1", TextoDe(rs(QStringLiteral("FECHA")).Value()));
                Pon("COLUMNA9", Monto(rs(QStringLiteral("IMPORTE")).Value()));
            }
        });
        return;
    }
    bool hallado = false;
    run_([&] {
        rs = porCabecera(QStringLiteral("V_MV_CPTE"));
        if (!rs.Eof()) {
            hallado = true;
            Pon("COLUMNA1", TextoDe(rs(QStringLiteral("FECHA")).Value()));
            Pon("COLUMNA9", Monto(rs(QStringLiteral("IMPORTE")).Value()));
        }
    });
    // Found in the header table: the entries are not asked, as they would overwrite both columns.
    if (hallado)
        return;
    run_([&] {
        rs = gDB().gCnn.Execute(QStringLiteral("SELECT FECHA,CABIMPORTE, FECHASUBDIARIO FROM MV_ASIENTOS WHERE TC = ")
                                    + Sql(T) + QStringLiteral(" AND SUCURSAL = ") + Sql(S)
                                    + QStringLiteral(" AND NUMERO = ") + Sql(N) + QStringLiteral(" AND LETRA = ")
                                    + Sql(L) + QStringLiteral(" ") + cond,
                                nullptr, -1);
        if (!rs.Eof()) {
            const QVariant sub = rs(QStringLiteral("FECHASUBDIARIO")).Value();
            // FECHASUBDIARIO takes precedence over FECHA unless it is Null. The amount here is
            // CABIMPORTE, where the other branch reads IMPORTE.
            Pon("COLUMNA1", TextoDe(sub.isNull() ? rs(QStringLiteral("FECHA")).Value() : sub));
            Pon("COLUMNA9", Monto(rs(QStringLiteral("CABIMPORTE")).Value()));
        }
    });
}

// --------------------------------------------------------- means of payment

void ArmadoRecibo::CompletaMedioDePago()
{
    // Ninguna remains when the classification step fails; the row is then saved without a right
    // half. Retencion covers discounts too: such lines only add to a total and print nothing here.
    enum class Clase { Ninguna, Retencion, Efectivo, Cheque, Tarjeta, DC, Otra };
    // Looks for the entry that fills this row. Only a line of class Otra moves asientos_ here; for
    // the others Genera moves on after saving the row.
    for (;;) {
        if (!run_.active())
            return;
        QString cta;
        run_([&] { cta = AsientoTexto("Cuenta"); });
        QString cuentaAplicado;
        run_([&] {
            cuentaAplicado = aplicados_.Eof() ? QString() : gUtiles().SinNuloTexto(aplicados_(QStringLiteral("CUENTA")).Value());
        });
        // The 'EF' check is asked once per line: skip rule 2 and classification 6 share it.
        std::optional<bool> efectivo;
        QString descEfectivo;
        auto esEfectivo = [&] {
            // The answer is kept with its description. If the lookup fails, efectivo stays unset
            // and the next use asks again.
            if (!efectivo) {
                QString vacia;
                efectivo = EsCuentaEfectivoORetencion(vacia, descEfectivo, cta);
            }
            return *efectivo;
        };
        bool salta = false;
        // Marks an entry on the voucher's own account when the applied document is on it too, as
        // with 1101 in all three. salta keeps the line from counting as cash, DB, card or DC;
        // retentions, discounts and cheque accounts are taken regardless.
        run_([&] { salta = Igual(cuentaAplicado, cta) && Igual(cta, cuenta_) && !cuenta_.isEmpty(); });
        run_([&] {
            if (!salta)
                salta = esEfectivo() && Igual(cta, cuenta_);
        });
        // When the voucher's account is the discount account itself, that account is emptied for
        // this line and those after it, so its entries do not count as discounts.
        run_([&] {
            if (!salta && Igual(ctaDescuento_, cuenta_))
                ctaDescuento_.clear();
        });
        run_([&] {
            // The first entry with a text gives the concept, also when that entry is passed over
            // afterwards.
            if (Trim(concepto_).isEmpty())
                concepto_ = Trim(AsientoTexto("Detalle"));
        });
        Clase clase = Clase::Ninguna;
        QString descripcion;
        // The order of the tests matters. esEfectivo() also answers yes for the four retention
        // means, so these must be ruled out before cash is tried; otherwise a retention would
        // print as cash and miss its own total.
        run_([&] {
            const Currency monto = gUtiles().TextoAMoneda(gUtiles().SinNulo(Asiento("Importe")));
            QString vacia, ignorado;
            if (ObtieneCuentaRetOtra(cta) == cta) {
                // For account 2105 this reads CTA_RET_OTRA_2105; only the value SU moves the
                // amount from the other retentions to SUSS.
                if (Igual(Cfg(QStringLiteral("CTA_RET_OTRA_") + cta), QStringLiteral("SU")))
                    retSUSS_ += monto;
                else
                    retOtras_ += monto;
                clase = Clase::Retencion;
            } else if (ObtieneCuentaRetIVA(cta) == cta) {
                retIVA_ += monto;
                clase = Clase::Retencion;
            } else if (ObtieneCuentaRetIBrutos(cta) == cta) {
                retIBrtos_ += monto;
                clase = Clase::Retencion;
            } else if (ObtieneCuentaRetGanancias(cta) == cta) {
                retGanancias_ += monto;
                clase = Clase::Retencion;
            } else if (Igual(cta, ctaDescuento_)) {
                descuentos_ += monto;
                clase = Clase::Retencion;
            } else if (esEfectivo() && !salta) {
                descripcion = descEfectivo;
                clase = Clase::Efectivo;
            } else if (EsCuentaCheques(vacia, descripcion, cta) || EsCuentaBancoCheques(vacia, cta, ignorado, descripcion)
                       || (EsCuentaDB(vacia, cta, ignorado, descripcion) && !salta)) {
                // vacia stays empty, so the three checks look the account up by code, and any of
                // them that finds it fills descripcion with the same row's text.
                clase = Clase::Cheque;
            } else if (EsCuentaTarjeta(vacia, descripcion, cta) && !salta) {
                clase = Clase::Tarjeta;
            } else if (EsCuentaDC(vacia, cta, ignorado, descripcion) && !salta) {
                clase = Clase::DC;
            } else {
                clase = Clase::Otra;
            }
        });
        switch (clase) {
        case Clase::Efectivo:
        case Clase::DC:
            ColumnasEfectivo(descripcion);
            return;
        case Clase::Cheque:
            ColumnasCheque(descripcion);
            return;
        case Clase::Tarjeta:
            ColumnasTarjeta(descripcion);
            return;
        case Clase::Otra: {
            // Passed over: the next entry line takes its place on this row.
            bool quedaLinea = false;
            run_([&] {
                asientos_.MoveNext();
                quedaLinea = !asientos_.Eof();
            });
            if (!quedaLinea)
                return;
            continue;
        }
        case Clase::Ninguna:
        case Clase::Retencion:
            return;
        }
    }
}

void ArmadoRecibo::ColumnasEfectivo(const QString& descripcion)
{
    run_([&] { Pon("COLUMNA4", descripcion); });
    run_([&] {
        const QString dh = AsientoTexto("Debe-Haber");
        // Cash on the H side of a receipt is negated, and so is cash on the D side of a payment
        // while the documents drive: 500 on H of a CB prints -500.00 and lowers importeMP_ by 500.
        const bool cobro = EsUnoDe(tc_, {"CB", "CBFP"}) && Igual(dh, QStringLiteral("H"));
        const bool pago = EsUnoDe(tc_, {"PGFP", "OPG", "PG"}) && Igual(dh, QStringLiteral("D"));
        const bool negar = cobro || (aplicadosMandan() && pago);
        Currency monto = gUtiles().TextoAMoneda(vb::CStr(Asiento("Importe")));
        if (negar)
            monto = -monto;
        Pon("COLUMNA8", MontoMedio(monto));
        importeMP_ += monto;
    });
    run_([&] { Pon("COLUMNA10", AsientoTexto("Moneda")); });
    run_([&] { Pon("COLUMNA12", AsientoTexto("Cotizacion")); });
    // What follows is the currency detail, which only rows driven by the entries carry.
    if (aplicadosMandan())
        return;
    run_([&] {
        const Currency moneda = gUtiles().TextoAMoneda(vb::CStr(Asiento("Moneda")));
        // Above 1 is another currency: 35000 at a rate of 1000 puts 35 in COLUMNA13 and "Cotiz:
        // 1000 Cant: 35" in COLUMNA6.
        if (moneda > Currency(1)) {
            const double cotizacion = vb::CDbl(Asiento("Cotizacion"));
            // Raised by hand, since dividing doubles by zero gives infinity in C++ and that would
            // reach the paper.
            if (cotizacion == 0.0)
                throw vb::err::divisionByZero();
            const QString cantidad = vb::CStr(vb::CDbl(Asiento("Importe")) / cotizacion);
            Pon("COLUMNA13", cantidad);
            Pon("COLUMNA6", QStringLiteral("Cotiz: ") + vb::CStr(Asiento("Cotizacion")) + QStringLiteral(" Cant: ")
                                + cantidad);
        } else {
            Pon("COLUMNA13", TextoDe(Asiento("Importe")));
        }
    });
}

void ArmadoRecibo::MontoChequeOTarjeta()
{
    // Amounts of cheques and cards keep their sign, unlike cash. Text and total are separate
    // steps: a Null amount fails in CStr, while the total reads it through SinNulo.
    run_([&] { Pon("COLUMNA8", MontoMedio(gUtiles().TextoAMoneda(vb::CStr(Asiento("Importe"))))); });
    run_([&] { importeMP_ += gUtiles().TextoAMoneda(gUtiles().SinNulo(Asiento("Importe"))); });
    run_([&] { Pon("COLUMNA10", kPesoEnColumna); });
}

void ArmadoRecibo::ColumnasCheque(const QString& descripcion)
{
    run_([&] {
        const QVariant propio = Asiento("ChPropio");
        // A Null counts as not own; CBool is asked only for a real value, as it cannot convert
        // Null.
        const bool esPropio = !propio.isNull() && vb::CBool(propio);
        Pon("COLUMNA4", esPropio ? descripcion + QStringLiteral("(Propio)") : descripcion);
    });
    run_([&] {
        const QString numero = AsientoTexto("NROCOMPROBANTEBANCARIO").toUpper();
        const QString librador = Trim(AsientoTexto("tj_observaciones"));
        // The drawer's text follows the number in parentheses only when the setting
        // IncluirCuitLibrador is SI and the text is not blank; otherwise the number stands alone.
        Pon("COLUMNA5", cuitLibrador_ && !librador.isEmpty()
                            ? numero + QStringLiteral(" (") + gUtiles().QuitaCaracteres(librador, "-", "/")
                                  + QStringLiteral(")")
                            : numero);
    });
    run_([&] {
        const QString banco = AsientoTexto("IdBanco");
        Pon("COLUMNA6", banco + QStringLiteral("-")
                            + TextoDe(gDB().DatosTabla(QStringLiteral("V_TA_BANCOS"), banco, QStringLiteral("DESCRIPCION"),
                                                       QStringLiteral("IDBANCO"), 8, QString(), true, false)));
    });
    run_([&] { Pon("COLUMNA7", AsientoTexto("vencimiento")); });
    MontoChequeOTarjeta();
}

void ArmadoRecibo::ColumnasTarjeta(const QString& descripcion)
{
    // Cards carry this mark always, with no test of ChPropio as for cheques.
    run_([&] { Pon("COLUMNA4", descripcion + QStringLiteral("(Propio)")); });
    run_([&] { Pon("COLUMNA5", AsientoTexto("TJ_NroCupon").toUpper()); });
    run_([&] {
        const QVariant socio = Asiento("TJ_NroSocio");
        Pon("COLUMNA6", socio.isNull() ? QVariant() : QVariant(QStringLiteral("Socio: ") + TextoDe(socio)));
    });
    run_([&] { Pon("COLUMNA7", QStringLiteral(" Nº Cuotas ") + AsientoTexto("TJ_cuotas")); });
    MontoChequeOTarjeta();
}

// ------------------------------------------------- applied vouchers, pages

void ArmadoRecibo::AgregaAplicados()
{
    // Vouchers applied in the same print count as means of payment: each gets a row of its own and
    // adds to importeMP_. Which types are wanted depends on whether the voucher is a receipt.
    const QString lista =
        esRecibo_ ? QStringLiteral(" AND (TC = 'NC' OR TC = 'CB' OR TC = 'CBCT' OR TC = 'CBFP') ")
                  : QStringLiteral(" AND (TC = 'NCC' OR TC = 'NCCP' OR TC = 'ND' OR TC = 'FC'  OR TC = 'PG' OR TC = "
                                   "'OPG' OR TC = 'CJA' OR TC = 'CC' OR TC = 'RC') ");
    ado::Recordset rs;
    run_([&] {
        // The voucher itself is left out by its type and key together. The result of the call is
        // not tested here, as the loop below runs only on an open recordset.
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MV_APLICACION WHERE TC_PRINT = ") + Sql(tipoGuardado_)
                                 + QStringLiteral(" AND IDCOMPROBANTE_PRINT = ") + Sql(clave()) + lista
                                 + condicionCuenta() + QStringLiteral(" AND (TC + IDCOMPROBANTE <> ")
                                 + Sql(tc_ + clave()) + QStringLiteral(")") + QStringLiteral(" ORDER BY IDCOMPROBANTE_PRINT"),
                             rs);
    });
    while (run_.active() && rs.State() == ado::adStateOpen && !rs.Eof()) {
        NuevaFila();
        run_([&] { Pon("COLUMNA4", TextoDe(rs(QStringLiteral("TC")).Value())); });
        run_([&] {
            Pon("COLUMNA6", ComprobanteParaLeer(rs(QStringLiteral("TC")).Value(),
                                                TextoDe(rs(QStringLiteral("IDCOMPROBANTE")).Value())));
        });
        run_([&] {
            const Currency monto = gUtiles().TextoAMoneda(gUtiles().SinNulo(rs(QStringLiteral("IMPORTE")).Value()));
            Pon("COLUMNA8", FmtMoneda(monto.toString(), kDecimalesConfigurados, false, 0));
            importeMP_ += monto;
        });
        run_([&] { Pon("COLUMNA10", kPesoEnColumna); });
        if (!run_.active())
            break;
        GuardaFila();
        run_([&] { rs.MoveNext(); });
    }
    if (rs.State() != ado::adStateClosed)
        gDB().CierraRecordset(rs);
}

void ArmadoRecibo::CompletaPagina()
{
    // -1 means no fixed page length, so nothing is filled.
    if (itemsPorPagina_ == -1 || !run_.active())
        return;
    long cantidad = 0;
    // Only this workstation's rows count: another workstation printing the
    // same voucher must not shorten this page.
    run_([&] {
        ado::Recordset rs;
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE TC = ") + Sql(tc_)
                                     + QStringLiteral(" AND IDCOMPROBANTE = ") + Sql(clave())
                                     + QStringLiteral(" AND USUARIO = ") + Sql(clave_),
                                 rs)) {
            run_.abort();
            return;
        }
        cantidad = rs.Eof() ? 0 : static_cast<long>(vb::CDbl(rs(0).Value()));
        gDB().CierraRecordset(rs);
    });
    // No rows means nothing to fill up, and a full or longer voucher gets no blank lines: with 20
    // a page, 14 rows get 6 more, 25 rows none.
    if (cantidad == 0 || cantidad >= itemsPorPagina_)
        return;
    // A blank line has the key columns, two blanks in COLUMNA4 and no amounts. It is of Tipo 1, so
    // the copies repeat it.
    const QString insert = QStringLiteral(" INSERT INTO AUX_MV_CPTE (TC,IDCOMPROBANTE,IDCOMPLEMENTO, USUARIO,COLUMNA4,TIPO) VALUES (")
                           + Sql(tc_) + QStringLiteral(",") + Sql(clave()) + QStringLiteral(",0,") + Sql(clave_)
                           + QStringLiteral(",'  ','1')");
    escritas_.escribeBajo({tc_, clave(), 0, QStringLiteral("1")});
    for (long i = 1; i <= itemsPorPagina_ - cantidad && run_.active(); ++i)
        run_([&] {
            escritas_.alta([&] {
                gDB().gCnn.Execute(insert, nullptr, -1);
                return true;
            });
        });
}

void ArmadoRecibo::AgregaCopias()
{
    // Every column of the first copy's rows is copied, by name; the copy
    // number goes into TIPO.
    static const QString columnas = QStringLiteral(
        "SECCION, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7, "
        "COLUMNA8, ENCABEZADO, PIEDEPAGINA, COLUMNA9, COLUMNA10, COLUMNA11, COLUMNA12, COLUMNA13, COLUMNA14, "
        "COLUMNA15, COLUMNA16, COLUMNA17, FORMADEPAGO, IMPORTEENLETRAS, CANTIDAD_ORIGEN, IDARTICULO");
    const QString primeraCopia = QStringLiteral(" FROM AUX_MV_CPTE WHERE IDCOMPROBANTE = ") + Sql(clave())
                                 + QStringLiteral(" AND TC = ") + Sql(tc_) + QStringLiteral(" AND USUARIO = ") + Sql(clave_)
                                 + QStringLiteral(" AND TIPO = '1'");
    // Copy 2 is the rows of TIPO 1 with '2' in that column, in ID order so that lines keep their
    // places. Selecting TIPO 1 keeps copies from being copied.
    const auto copia = [&](std::int32_t n) {
        return QStringLiteral(" INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, ") + columnas + QStringLiteral(") SELECT TC, USUARIO, '")
               + QString::number(n) + QStringLiteral("', ") + columnas + primeraCopia + QStringLiteral(" ORDER BY ID");
    };
    // Each copy is the first copy's rows again: as many as the build wrote,
    // in one statement; where the engine does not tell the numbers of the
    // rows one statement writes, the first copy's rows are read as the
    // statement would read them, at once, and written one by one in their
    // order through the build's writer, as one (RenglonesEscritos::altaConjunta).
    const qlonglong primera = escritas_.cuantasFilas();
    const bool juntas = escritas_.numerosPorSentencia();
    // primera was taken before this loop, while the build had written the first copy alone: with
    // 20 rows and copias_ 3, each of the 2 turns has to add 20.
    for (std::int32_t n = 2; n <= copias_ && run_.active(); ++n)
        run_([&] {
            QList<QMap<QString, QVariant>> filas;
            if (!juntas) {
                ado::Recordset rs;
                rs.setCursorLocation(ado::adUseClient);
                rs.Open(QStringLiteral("SELECT TC, USUARIO, ") + columnas + primeraCopia + QStringLiteral(" ORDER BY ID"), gDB().gCnn,
                        ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
                // The rows are gathered in memory first, because the writes go into the table
                // being read.
                for (; !rs.Eof(); rs.MoveNext()) {
                    QMap<QString, QVariant> f;
                    for (int c = 0; c < rs.fields().Count(); ++c)
                        f.insert(rs(c).Name(), rs(c).Value());
                    f.insert(QStringLiteral("TIPO"), QString::number(n));
                    filas << f;
                }
                rs.Close();
            }
            escritas_.escribeBajo({tc_, clave(), 0, QString::number(n)});
            escritas_.altaConjunta([&] { gDB().gCnn.Execute(copia(n), nullptr, -1); },
                                   [&](qsizetype i) { escribeFila(filas[i]); }, primera, filas.size());
        });
}

// -------------------------------------------------------- totals, formulas

void ArmadoRecibo::TotalesDelEncabezado()
{
    const QString sql = QStringLiteral("SELECT * From V_MV_CPTE  WHERE TC = ") + Sql(tipoGuardado_)
                        + QStringLiteral(" AND IDCOMPROBANTE = ") + Sql(clave());
    auto monto = [](const ado::Recordset& rs, const char* campo) {
        return gUtiles().TextoAMoneda(gUtiles().SinNulo(rs(QLatin1String(campo)).Value()));
    };
    // With no entries at all nothing was added up, so the header supplies the retentions and the
    // discount; with entries, their sums stand even when they are zero.
    if (retGanancias_ + retIVA_ + retIBrtos_ + descuentos_ == Currency() && cantAsientos_ == 0)
        run_([&] {
            ado::Recordset rs;
            if (!gDB().AbrirRecordset(sql, rs)) {
                run_.abort();
                return;
            }
            if (!rs.Bof()) {
                retGanancias_ = monto(rs, "RetGan_Importe");
                retIVA_ = monto(rs, "RetIVA_importe");
                retIBrtos_ = monto(rs, "RETIBR_Importe");
                descuentos_ = monto(rs, "ImpDescuento1");
                retSUSS_ = monto(rs, "retsuss_importe");
            }
            gDB().CierraRecordset(rs);
        });
    // SUSS is asked for separately, also when there are entries, since they yield it only through
    // the setting for other retentions. A total of zero is replaced by the header's amount.
    if (retSUSS_ == Currency())
        run_([&] {
            ado::Recordset rs;
            if (!gDB().AbrirRecordset(sql, rs)) {
                run_.abort();
                return;
            }
            if (!rs.Bof())
                retSUSS_ = monto(rs, "retsuss_importe");
            gDB().CierraRecordset(rs);
        });
}

void ArmadoRecibo::Formula(const std::function<QString()>& texto)
{
    run_([&] {
        ++nFormula_;
        // Makes the list end exactly at this formula. An empty list has two places after the first
        // call, index 0 left blank, and a longer one handed in is cut to two; after the twelve
        // formulas it has 13.
        while (formulas_.size() < nFormula_ + 1)
            formulas_.append(QString());
        while (formulas_.size() > nFormula_ + 1)
            formulas_.removeLast();
    });
    // The text is built in a step of its own, after its place exists, so a formula that fails does
    // not shift those behind it.
    run_([&] { formulas_[nFormula_] = texto(); });
}

void ArmadoRecibo::AgregaFormulas()
{
    // What was paid beyond the documents applied: 900 in means of payment plus 100 withheld, less
    // 800 applied, leaves 200.
    const Currency excedente =
        importeMP_ + descuentos_ + retGanancias_ + retIBrtos_ + retIVA_ + retOtras_ + retSUSS_ - importeAplicado_;
    auto par = [](const char* nombre, const QString& valor) {
        return QLatin1String(nombre) + QStringLiteral(" = '") + valor + QLatin1Char('\'');
    };
    Formula([&] { return par("Prm_ImporteCpte", MontoFormula(importeCpte_)); });
    Formula([&] { return par("Prm_ImporteAplicado", MontoFormula(importeAplicado_).replace(QLatin1Char(','), QLatin1Char('.'))); });
    Formula([&] { return par("Prm_ImporteSaldo", MontoFormula(importeSaldo_)); });
    Formula([&] {
        return par("Prm_ImporteEnLetras", NombrePropio(ImporteEnLetras(importeMP_.toString(), 0, QStringLiteral(" Pesos "))));
    });
    Formula([&] { return par("Prm_ImporteMP", MontoFormula(importeMP_)); });
    Formula([&] { return par("Prm_RetGanancias", MontoFormula(retGanancias_)); });
    // Other retentions have no formula of their own and print together with those of IVA.
    Formula([&] { return par("Prm_RetIVA", MontoFormula(retIVA_ + retOtras_)); });
    Formula([&] { return par("Prm_RetIBrtos", MontoFormula(retIBrtos_)); });
    Formula([&] { return par("Prm_RetSUSS", MontoFormula(retSUSS_)); });
    Formula([&] { return par("Prm_DescuentosOtorgados", MontoFormula(descuentos_)); });
    Formula([&] { return par("Prm_Concepto", gUtiles().TextoParaImpresion(concepto_)); });
    Formula([&] {
        // Every type beginning with CB prints the surplus as TOTAL, whatever its sign. Other types
        // print it as Anticipo when it is positive and '0' otherwise, so applying more than was
        // paid does not show a negative advance.
        if (tc_.left(2).compare(QStringLiteral("CB"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("TOTAL =  '") + MontoFormula(excedente) + QLatin1Char('\'');
        if (excedente > Currency())
            return QStringLiteral("Anticipo =  '") + MontoFormula(excedente) + QLatin1Char('\'');
        return QStringLiteral("Anticipo =  '0'");
    });
}

} // namespace

bool GeneraAuxiliarRecibo_PagoCobranza(QString& TC, QString& Sucursal, QString& Numero, QString& Letra,
                                       QString& Cuenta, QStringList& Formulas, std::int32_t& Copias,
                                       std::int32_t& ItemsPorPagina)
{
    // One transaction, as the voucher builder's: the rows of the workstation
    // are replaced at once, never mixed with another program's build of the
    // same key. The caller gets the formulas of the build that was written.
    QStringList escritas;
    if (!impresion::ArmaEnTransaccion(kRutinaRecibos, [&](const impresion::RondaArmado& ronda) {
            // Each round starts from the caller's formulas, because an abandoned round may have
            // cut or filled its copy.
            escritas = Formulas;
            ArmadoRecibo armado(TC, Sucursal, Numero, Letra, Cuenta, escritas, Copias, ItemsPorPagina, ronda);
            return armado.Genera();
        }))
        return false;
    // Reached only after a successful build, so on failure the caller's list is as it was.
    Formulas = escritas;
    return true;
}
