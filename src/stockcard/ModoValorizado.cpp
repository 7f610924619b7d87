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
    auto importe = [&](const char* campo) { return FmtMoneda(Texto(rs, campo).trimmed(), 2, true, 15); };
    if (run.active() && !vacio) {
        RecorreFilas(run, rs, [&] {
            run([&] {
                ListaResultado::Fila& f = lista.AgregaFila(QStringLiteral("A") + QString::number(rs.AbsolutePosition()),
                                                           Texto(rs, "IdArticulo").trimmed());
                ListaResultado::SubItem(f, 1, Texto(rs, "Descripcion").trimmed());
                ListaResultado::SubItem(f, 2, Texto(rs, "IdUnidad").trimmed());
                ListaResultado::SubItem(f, 3, Texto(rs, "CantidadUD").trimmed());
                ListaResultado::SubItem(f, 4, Texto(rs, "ultimocosto").trimmed());
                ListaResultado::SubItem(f, 5, Texto(rs, "Moneda").trimmed());
                ListaResultado::SubItem(f, 6, importe("Valorizado_ars"));
                ListaResultado::SubItem(f, 7, importe("valorizado_dol"));
                ListaResultado::SubItem(f, 8, Texto(rs, "fechaultimocosto").trimmed());
                ListaResultado::SubItem(f, 9, Texto(rs, "fechastock").trimmed());
                ListaResultado::SubItem(f, 10, importe("Cotizacion"));
            });
            run([&] {
                totalArs += u.TextoAMoneda(Texto(rs, "Valorizado_ars"));
                totalDol += u.TextoAMoneda(Texto(rs, "valorizado_dol"));
            });
            run([&] { c.filaTerminada(lista); });
        });
    }
    if (!run.active())
        return;
    // The totals are amounts: a user who may not see them gets no totals row.
    if (!c.v.OcultaImportes)
        run([&] {
        const long filas = rs.State() == ado::adStateOpen ? rs.RecordCount() : 0;
        ListaResultado::Fila& total =
            lista.AgregaFila(QStringLiteral("A") + QString::number((filas > 0 ? filas : 1) + 5), QString());
        ListaResultado::SubItem(total, 1, QStringLiteral("*** TOTAL ***"));
        ListaResultado::SubItem(total, 6, FmtMoneda(totalArs.toString(), 2, true, 15));
        ListaResultado::SubItem(total, 7, FmtMoneda(totalDol.toString(), 2, true, 15));
        for (int i : {0, 1, 6, 7})
            ListaResultado::Negrita(total, i);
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
