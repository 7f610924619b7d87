// Modes 9 and 10: the stock of every article with one column per warehouse
// (crossed in the database by pr_crosstab); mode 10 adds beside each
// warehouse the stock valued at the article's cost and a totals row.
#include <QVector>

#include "startup/config/Config.h"
#include "stockcard/Comillas.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"

using namespace modos;

namespace {

void PorDeposito(ContextoModo& c, vb::StepRunner& run, bool valorizado)
{
    const ClsUtiles& u = gUtiles();
    ListaResultado& lista = c.Lista2;
    ado::Recordset& rs = c.Registros;
    QString vista;
    run([&] {
        vista = c.e.hayTalles ? QStringLiteral("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor")
                              : QStringLiteral("STK_MA_ARTICULOS");
    });
    run([&] {
        lista.LimpiaFilas();
        lista.LimpiaColumnas();
        lista.AgregaColumna(QStringLiteral("Codigo"), 15);
        lista.AgregaColumna(QStringLiteral("Descripcion"), 60);
        lista.AgregaColumna(QStringLiteral("UD"), 6);
    });
    ado::Recordset depositos;
    run([&] { Abre(QStringLiteral("Select * from v_ta_deposito order by iddeposito"), depositos); });
    bool hayDepositos = false;
    run([&] { hayDepositos = !Vacio(depositos); });
    if (hayDepositos && run.active()) {
        RecorreFilas(run, depositos, [&] {
            run([&] {
                const QString descripcion = Texto(depositos, "Descripcion");
                lista.AgregaColumna(u.AjustaAncho(Texto(depositos, "IdDeposito"), 4) + QStringLiteral(" ") + descripcion,
                                    12, Qt::AlignRight, kCantidad);
                if (valorizado)
                    lista.AgregaColumna(QStringLiteral("$ ") + descripcion, 12, Qt::AlignRight, kImporte);
            });
        });
    }
    run([&] { gDB().CierraRecordset(depositos); });
    run([&] {
        lista.AgregaColumna(QStringLiteral("Rubro"), 15);
        lista.AgregaColumna(QStringLiteral("Costo"), 12, Qt::AlignRight, kImporte);
    });
    run([&] {
        QString sql = QStringLiteral("exec pr_crosstab  '") + vista
                      + QStringLiteral("', 'DEPOSITO', 'IDARTICULO,DESCRIPCION,IdUnidad,DescRubro,COSTO','STOCK', "
                                       "'SUM','")
                      + QStringLiteral(" ");
        if (c.v.FiltroArticulo.compare(QString(), Qt::CaseInsensitive) != 0)
            sql += ComillasSql(c.v.FiltroArticulo) + QStringLiteral(" and ");
        sql += QStringLiteral("((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is "
                              "null)) ")
               + ComillasSql(c.v.FiltroDepositoStock) + QStringLiteral("  ', ' ORDER BY IDARTICULO'");
        rs = gDB().gCnn.Execute(sql, nullptr, -1);
    });
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (run.active() && !vacio) {
        // Where each result column lands: the first header whose first four
        // characters, trimmed, are the column's name from its fifth character
        // on, trimmed (ignoring case); -1 for none. The headers and columns
        // stay the same for every row, so the search is made once.
        QVector<int> destino;
        run([&] {
            const int columnas = rs.fields().Count();
            destino.fill(-1, columnas);
            for (int k = 0; k < columnas; ++k) {
                const QString nombre = rs.fields().Item(k).Name().mid(4).trimmed();
                for (int p = 0; p < lista.CantidadColumnas(); ++p) {
                    if (QString::compare(lista.columna(p).titulo.left(4).trimmed(), nombre, Qt::CaseInsensitive) == 0) {
                        destino[k] = p;
                        break;
                    }
                }
            }
        });
        RecorreFilas(run, rs, [&] {
            ListaResultado::Fila* fila = nullptr;
            run([&] {
                fila = &lista.AgregaFila(QStringLiteral("A") + QString::number(rs.AbsolutePosition()),
                                         Texto(rs, "IdArticulo"));
                ListaResultado::SubItem(*fila, 1, Texto(rs, "Descripcion").trimmed());
                ListaResultado::SubItem(*fila, 2, Texto(rs, "IdUnidad").trimmed());
            });
            run([&] {
                if (!fila)
                    return;
                const double costo = u.SinNuloNumero(rs(QStringLiteral("Costo")).Value());
                for (int k = 0; k < destino.size(); ++k) {
                    const int p = destino.at(k);
                    if (p < 0)
                        continue;
                    const QVariant valor = rs(k).Value();
                    const double q = valor.isNull() ? 0 : valor.toDouble();
                    ListaResultado::SubItem(*fila, p, q == 0 ? QString() : vb::CStr(valor));
                    if (valorizado && p + 1 < lista.CantidadColumnas()) {
                        const vb::Currency producto = vb::Currency::fromDouble(q) * vb::Currency::fromDouble(costo);
                        ListaResultado::SubItem(*fila, p + 1,
                                                q == 0 ? QString() : FmtMoneda(producto.toString(), -1, false, 0));
                    }
                }
            });
            run([&] {
                if (!fila)
                    return;
                const int n = lista.CantidadColumnas();
                ListaResultado::SubItem(*fila, n - 2, Texto(rs, "descRubro").trimmed());
                ListaResultado::SubItem(*fila, n - 1, Texto(rs, "Costo").trimmed());
            });
            run([&] { c.filaTerminada(lista); });
        });
        run([&] { gDB().CierraRecordset(rs); });
    }
    // The totals are amounts: none for a user who may not see them.
    if (!valorizado || !run.active() || c.v.OcultaImportes)
        return;
    // The totals row, also after an empty result: each "$" column adds up the
    // texts its cells show.
    run([&] {
        const int n = lista.CantidadColumnas();
        const int articulos = lista.CantidadFilas();
        ListaResultado::Fila& total = lista.AgregaFila(QStringLiteral("ATOTALES"), QString());
        ListaResultado::SubItem(total, 1, QStringLiteral("** TOTALES **"));
        ListaResultado::SubItem(total, 2, QString());
        QVector<vb::Currency> acumulado(n + 1);
        QVector<int> valorizadas;
        for (int j = 1; j <= n; ++j)
            if (lista.columna(j - 1).titulo.trimmed().startsWith(QLatin1Char('$')))
                valorizadas << j;
        for (int r = 0; r < articulos; ++r)
            for (int j : valorizadas)
                acumulado[j] += u.TextoAMoneda(lista.Texto(r, j - 1));
        bool negrita = false;
        for (int i = 1; i <= n - 1; ++i) {
            if (acumulado[i] > vb::Currency()) {
                negrita = true;
                ListaResultado::SubItem(total, i - 1, FmtMoneda(acumulado[i].toString(), -1, false, 0));
            }
        }
        if (negrita)
            for (int i = 0; i < n && i < 64; ++i)
                ListaResultado::Negrita(total, i);
    });
}

} // namespace

void SaldosPorDeposito(ContextoModo& c, vb::StepRunner& run)
{
    PorDeposito(c, run, false);
}

void SaldosPorDepositoValorizado(ContextoModo& c, vb::StepRunner& run)
{
    PorDeposito(c, run, true);
}
