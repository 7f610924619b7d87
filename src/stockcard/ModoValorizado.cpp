// Mode 13: the valued stock of a warehouse at a date, as the database's
// ZK_RP_SALDOVALORIZADO computes it, with the totals of both valuations.
#include "platform/prompt/Prompt.h"
#include "startup/config/Config.h"
#include "stockcard/Comillas.h"
#include "stockcard/FechaCompleta.h"
#include "stockcard/FechaSql.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"

using namespace modos;

namespace {

// A column of the valued stock read row after row: found once, its value
// written as text (ClsUtiles.SinNuloTexto), and its amount text (as FmtMoneda
// writes it), again only when the value is not the row before's. The
// columns whose values repeat across rows (`repite`: dates) keep the text of
// each distinct value of the run.
class CampoValor {
public:
    explicit CampoValor(const char* nombre, bool repite = false) : campo_(nombre), repite_(repite) {}
    void Busca(const ado::Recordset& rs) { campo_.Busca(rs); }
    // The text of the row's value, Null as empty; valid until the next call.
    const QString& Texto(const ado::Recordset& rs)
    {
        const QVariant valor = campo_.Valor(rs);
        ado::CellView k;
        if (!clave(valor, k)) {
            hayUltimo_ = false;
            hayImporte_ = false;
            texto_ = gUtiles().SinNuloTexto(valor);
            return texto_;
        }
        if (hayUltimo_ && k.kind == ultimo_.kind && k.bits() == ultimo_.bits())
            return texto_;
        hayUltimo_ = false;
        hayImporte_ = false;
        texto_ = repite_ ? textos_(k, [&] { return gUtiles().SinNuloTexto(valor); }) : gUtiles().SinNuloTexto(valor);
        ultimo_ = k;
        hayUltimo_ = true;
        return texto_;
    }
    // The amount of the text Texto gave last, in 15 characters with two decimals.
    const QString& Importe()
    {
        if (!hayImporte_) {
            importe_ = FmtMoneda(texto_.trimmed(), 2, true, 15);
            hayImporte_ = hayUltimo_;
        }
        return importe_;
    }

private:
    // The key of a number or a date by its kind and bits; false for anything else.
    static bool clave(const QVariant& v, ado::CellView& k)
    {
        switch (v.typeId()) {
        case QMetaType::Double:
            k.kind = ado::CellView::Double;
            k.d = v.toDouble();
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
            k.kind = ado::CellView::Int;
            k.i = v.toLongLong();
            return true;
        case QMetaType::QDateTime: {
            // Written from its day and time of day.
            const QDateTime d = v.toDateTime();
            if (!d.date().isValid() || !d.time().isValid())
                return false;
            k.kind = ado::CellView::Date;
            k.i = d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay();
            return true;
        }
        default: return false;
        }
    }
    CampoFila campo_;
    bool repite_;
    ado::CellView ultimo_;
    bool hayUltimo_ = false;
    bool hayImporte_ = false;
    QString texto_, importe_;
    MemoPorValor<QString> textos_;
};

} // namespace

void ColumnasValorizado(ListaResultado& lista)
{
    // The numbers are right-aligned; the costs and valuations are amounts.
    PoneColumnas(lista, {{"Codigo", 15},          {"Descripcion", 60},    {"UD", 6},
                         {"CantidadUD", 12, kCantidad},      {"UltimoCosto", 12, kImporte},    {"Moneda", 10},
                         {"Valorizado_ARS", 15, kImporte},  {"Valorizado_DOL", 15, kImporte}, {"FH Ultimo Costo", 18, kFecha},
                         {"Fecha Stock", 12, kFecha},     {"Cotización", 12, Qt::AlignRight, kNumero}});
}

void StockValorizadoFecha(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    ListaResultado& lista = c.Lista2;
    ado::Recordset& rs = c.Registros;
    const QString deposito = c.e.deposito.trimmed();
    // The list is this mode's from the start: a run refused below leaves it
    // empty, not showing the rows of the mode listed before under this one.
    run([&] { ColumnasValorizado(lista); });
    if (deposito.isEmpty()) {
        prompt::MsgBox(QStringLiteral("Debe informar el deposito"), prompt::vbInformation + prompt::vbOKOnly,
                       QStringLiteral("Atención"));
        c.finRun = true;
        return;
    }
    // The stock is valued at a date: the field must hold one.
    QDate fecha;
    if (!FechaCompleta(c.e.fecha, fecha)) {
        prompt::MsgBox(QStringLiteral("La fecha ingresada es incorrecta"), prompt::vbCritical + prompt::vbOKOnly,
                       QStringLiteral("Atención"));
        c.finRun = true;
        return;
    }
    vb::Currency totalArs, totalDol;
    run([&] {
        // The date in the form no server reads the wrong way round; the
        // warehouse between quotes with its own quotes doubled. Through the
        // data-access object, as every mode: a read it could not open (and
        // told already) leaves the step without a second message.
        Abre(QStringLiteral("exec ZK_RP_SALDOVALORIZADO  '") + FechaSql(fecha) + QStringLiteral("', '")
                 + ComillasSql(deposito) + QStringLiteral("'"),
             rs);
    });
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (run.active() && !vacio) {
        CampoValor codigo("IdArticulo"), descripcion("Descripcion"), unidad("IdUnidad"), cantidad("CantidadUD"),
            costo("ultimocosto"), moneda("Moneda"), ars("Valorizado_ars"), dol("valorizado_dol"),
            fechaCosto("fechaultimocosto", true), fechaStock("fechastock"), cotizacion("Cotizacion");
        for (CampoValor* f : {&codigo, &descripcion, &unidad, &cantidad, &costo, &moneda, &ars, &dol, &fechaCosto,
                              &fechaStock, &cotizacion})
            f->Busca(rs);
        RecorreFilas(run, rs, [&] {
            // The valuations' texts, read once for their cells and the totals
            // (read for the totals when the row's step stopped before them).
            QString textoArs, textoDol;
            bool leidos = false;
            run([&] {
                ListaResultado::Fila& f = lista.AgregaFila(QStringLiteral("A") + QString::number(rs.AbsolutePosition()),
                                                           codigo.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 1, descripcion.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 2, unidad.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 3, cantidad.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 4, costo.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 5, moneda.Texto(rs).trimmed());
                textoArs = ars.Texto(rs);
                ListaResultado::SubItem(f, 6, ars.Importe());
                textoDol = dol.Texto(rs);
                leidos = true;
                ListaResultado::SubItem(f, 7, dol.Importe());
                ListaResultado::SubItem(f, 8, fechaCosto.Texto(rs).trimmed());
                ListaResultado::SubItem(f, 9, fechaStock.Texto(rs).trimmed());
                cotizacion.Texto(rs);
                ListaResultado::SubItem(f, 10, cotizacion.Importe());
            });
            run([&] {
                totalArs += u.TextoAMoneda(leidos ? textoArs : ars.Texto(rs));
                totalDol += u.TextoAMoneda(leidos ? textoDol : dol.Texto(rs));
            });
            run([&] { c.filaTerminada(lista); });
        });
    }
    if (!run.active())
        return;
    // The totals are amounts: a user who may not see them gets no totals row.
    if (!c.v.OcultaImportes)
        run([&] {
        AgregaFilaDeTotales(lista, rs.State() == ado::adStateOpen ? rs.RecordCount() : 0,
                            {{6, FmtMoneda(totalArs.toString(), 2, true, 15)},
                             {7, FmtMoneda(totalDol.toString(), 2, true, 15)}});
    });
    run([&] { gDB().CierraRecordset(rs); });
}

int ColumnaDepositoLista2(int modo)
{
    switch (modo) {
    case ModoSaldos:
    case ModoPerecederos:
    case ModoPerecederosVencidos:
        return 5;   // "Dep."
    default:
        return -1;  // balances per warehouse and valued stock: no warehouse column
    }
}
