// Modes 1, 2, 3 and 5: the items of the order notes, quotes, work orders or
// production orders that carry the article, cancelled vouchers left out.
#include <cmath>

#include "startup/config/Config.h"
#include "stockcard/Comillas.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"

using namespace modos;

// Builds the query, sets the columns, then walks the recordset writing one row per voucher item,
// each stage in its own run step. Values that a later step needs (sql, vacio, fila, cantidad,
// otro) are declared outside the steps with a harmless starting value, so a step that assigns
// nothing leaves something defined to read.
void ComprobantesArticulo(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    ListaResultado& lista = c.Lista1;
    ado::Recordset& rs = c.Registros;
    QString sql;
    run([&] {
        const QString articulo = u.FormatoCodigo(c.e.articulo.trimmed(), 25);
        // The voucher and its items are matched on all three of TC, IDCOMPROBANTE and
        // IdComplemento; dropping one could pair an item with another voucher's header.
        // FiltroFecha and FiltroDepositoCpte are appended straight after the closing parenthesis,
        // so each must be empty or bring its own AND. Only FECHA orders the rows, so items of the
        // same date have no guaranteed order among themselves.
        sql = QStringLiteral("SELECT     dbo.V_MV_Cpte.FECHA, dbo.V_MV_Cpte.TC, dbo.V_MV_Cpte.IDCOMPROBANTE, "
                             "dbo.V_MV_CpteInsumos.IDARTICULO AS IDARTICULO, ")
              + QStringLiteral("                      dbo.V_MV_CpteInsumos.CANTIDAD, "
                               "isnull(dbo.V_MV_CpteInsumos.CANTIDADPREPARADA,0) as CANTIDADPREPARADA, "
                               "dbo.V_MV_CpteInsumos.IDUNIDAD AS IdUnidad, ")
              + QStringLiteral("                      dbo.V_MV_CpteInsumos.IMPORTE AS PrecioVenta, "
                               "dbo.V_MV_CpteInsumos.TOTAL, dbo.V_MV_CpteInsumos.NRO_LOTE as NroLote, ")
              + QStringLiteral("                      dbo.V_MV_CpteInsumos.NRO_SERIE as NroSerie, dbo.V_MV_Cpte.CUENTA, "
                               "dbo.V_MV_Cpte.NOMBRE, dbo.V_MV_Cpte.UNEGOCIO, dbo.V_MV_Cpte.IdDeposito, ")
              + QStringLiteral("                      dbo.V_MV_Cpte.IDMOTIVOCPRAVTA , dbo.V_MV_Cpte.IdDepositoDestino as "
                               "IDDEPOSITO_DESTINO, anulada ")
              + QStringLiteral("FROM         dbo.V_MV_Cpte INNER JOIN  ")
              + QStringLiteral("                      dbo.V_MV_CpteInsumos ON dbo.V_MV_Cpte.TC = dbo.V_MV_CpteInsumos.TC AND ")
              + QStringLiteral("                      dbo.V_MV_Cpte.IDCOMPROBANTE = dbo.V_MV_CpteInsumos.IDCOMPROBANTE AND ")
              + QStringLiteral("                      dbo.V_MV_Cpte.IdComplemento = dbo.V_MV_CpteInsumos.IdComplemento ")
              + QStringLiteral("Where (Not (dbo.V_MV_CpteInsumos.IdArticulo Is Null)) ")
              + QStringLiteral(" and v_mv_cpte.tc = '") + ComillasSql(c.v.TipoComprobante)
              + QStringLiteral("' and IDARTICULO = '") + ComillasSql(articulo)
              + QStringLiteral("' and (Anulada=0 or Anulada is null)") + c.v.FiltroFecha + c.v.FiltroDepositoCpte
              + QStringLiteral(" ORDER BY FECHA");
    });
    // Runs before the query is opened, so the headers are there even when no row follows. The
    // position in this list is the index that sub() uses below: Fecha is 0, the item's text,
    // Cantidad is 3 and Dep.Orig/Dest is 14. Inserting a column means renumbering the sub() calls
    // after it.
    run([&] {
        PoneColumnas(lista, {{"Fecha", 12, kFecha},    {"Cpte.", 6},      {"Número", 14},    {"Cantidad", 12, kCantidad},
                             {"Preparado", 12, kCantidad}, {"UD", 10}, {"Importe", 12, kNumero},   {"Nro.Lote", 15},
                             {"Nro.Serie", 12}, {"Cuenta", 15},    {"Nombre", 20},    {"UNegocio", 10},
                             {"Depósito", 10},  {"Motivo", 20},    {"Dep.Orig/Dest", 15}});
    });
    run([&] { Abre(sql, rs); });
    // Starts as true so that, if the check cannot assign it, the routine leaves without entering
    // the loop.
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (!run.active() || vacio)
        return;   // no voucher: the headers only
    RecorreFilas(run, rs, [&] {
        // Null until the row has been added, and sub() then writes nothing. It is local to one
        // pass because the list keeps the returned row open only until the next one is added.
        ListaResultado::Fila* fila = nullptr;
        auto sub = [&](int i, const QString& texto) {
            if (fila)
                ListaResultado::SubItem(*fila, i, texto);
        };
        run([&] {
            // The key is the record's position after a letter, for example "A3" for the third
            // record.
            fila = &lista.AgregaFila(QStringLiteral("A") + QString::number(rs.AbsolutePosition()),
                                     vb::CStr(u.SinNulo(rs(QStringLiteral("FECHA")))));
        });
        run([&] {
            sub(1, Texto(rs, "TC").trimmed());
            sub(2, Texto(rs, "IdComprobante").trimmed());
        });
        double cantidad = 0;
        run([&] { cantidad = u.SinNuloNumero(rs(QStringLiteral("Cantidad")).Value()); });
        QString otro;
        run([&] { otro = Texto(rs, "IDDEPOSITO_DESTINO").trimmed(); });
        // The sign picks the wording of the other deposit: 5 with deposit 2 gives "Org. 2", while
        // -5 gives "Dest. 2" and a quantity cell made from 5. Zero takes the second branch too.
        if (cantidad > 0) {
            run([&] { sub(3, Texto(rs, "Cantidad").trimmed()); });
            run([&] {
                if (!otro.isEmpty())
                    sub(14, QStringLiteral("Org. ") + otro);
            });
        } else {
            run([&] {
                if (!otro.isEmpty())
                    sub(14, QStringLiteral("Dest. ") + otro);
            });
            run([&] { CeldaDeNumero([&](const QString& t) { sub(3, t); }, [&] { return Numero(std::fabs(cantidad)); }); });
        }
        run([&] {
            sub(4, Texto(rs, "Cantidadpreparada"));
            sub(5, Texto(rs, "IdUnidad"));
        });
        run([&] {
            CeldaDeNumero([&](const QString& t) { sub(6, t); }, [&] {
                // With amounts hidden the price is replaced by "0" before formatting, so the
                // column stays in place and the real figure never enters the list.
                return FmtMoneda(c.v.OcultaImportes ? QStringLiteral("0") : Texto(rs, "PrecioVenta"), 2, false, 0);
            });
        });
        run([&] {
            sub(7, Texto(rs, "NroLote"));
            sub(8, Texto(rs, "NROSERIE"));
            sub(9, Texto(rs, "Cuenta"));
            sub(10, Texto(rs, "Nombre"));
            sub(11, Texto(rs, "UNegocio").trimmed());
            sub(12, Texto(rs, "IdDeposito").trimmed());
        });
        run([&] {
            const QString motivo = Texto(rs, "idmotivocpravta");
            // The description is looked up once per row, with the code as read; only the displayed
            // code is trimmed.
            const QString descripcion = gDB()
                                            .DatosTabla(QStringLiteral("V_TA_MotivoVta"), motivo,
                                                        QStringLiteral("Descripcion"), QStringLiteral("idmotivovta"), 8,
                                                        QString(), true, false)
                                            .toString();
            sub(13, Junta({QStringView(motivo).trimmed(), u" ", descripcion}));
        });
        // Stays last, so the callback receives the list with all this row's cells already written.
        run([&] { c.filaTerminada(lista); });
    });
    run([&] { gDB().CierraRecordset(rs); });
}
