// Modes 9 and 10: the stock of every article with one column per warehouse
// (crossed in the database by pr_crosstab); mode 10 adds beside each
// warehouse the stock valued at the article's cost and a totals row.
#include <QVector>
#include <cmath>
#include <optional>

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
    // The totals of mode 10: one accumulator per column position (1 the
    // first), added up in the columns whose header begins with "$".
    QVector<vb::Currency> acumulado;
    QVector<bool> sumaColumna;
    run([&] {
        const int n = lista.CantidadColumnas();
        acumulado.fill(vb::Currency(), n + 1);
        sumaColumna.fill(false, n + 1);
        if (valorizado)
            for (int j = 1; j <= n; ++j)
                sumaColumna[j] = lista.columna(j - 1).titulo.trimmed().startsWith(QLatin1Char('$'));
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
        // The columns the rows read, found once; the texts of values that
        // repeat (stock quantities, costs) made once per value.
        CampoFila fCodigo("IdArticulo"), fDescripcion("Descripcion"), fUnidad("IdUnidad"), fRubro("descRubro"),
            fCosto("Costo");
        for (CampoFila* f : {&fCodigo, &fDescripcion, &fUnidad, &fRubro, &fCosto})
            f->Busca(rs);
        MemoPorValor<QString> cantidades;
        ListaResultado::FilaArmada fila;
        // Puts the text of a cell; the texts of the columns whose header
        // begins with "$" are added up for the totals row as they go in.
        auto pone = [&](int p, QStringView t) {
            fila.Pone(p, t);
            if (p + 1 < acumulado.size() && sumaColumna.at(p + 1))
                acumulado[p + 1] += u.TextoAMoneda(t.toString());
        };
        RecorreFilas(run, rs, [&] {
            bool hayFila = false;
            fila.Empieza();
            run([&] {
                fila.Clave(u"A", rs.AbsolutePosition());
                pone(0, fCodigo.Texto(rs));
                pone(1, fDescripcion.Texto(rs).trimmed());
                pone(2, fUnidad.Texto(rs).trimmed());
                hayFila = true;
            });
            run([&] {
                if (!hayFila)
                    return;
                // A value that is no number the program can hold (a stored
                // infinity or NaN) is named in its cell and the other cells
                // are filled all the same; its failure then goes on to the
                // run's trap, which notes the row.
                std::optional<vb::VbError> sinNumero, sinCosto;
                const auto celda = [&](int p, const auto& texto) {
                    try {
                        pone(p, texto());
                    } catch (const vb::VbError& e) {
                        if (!EsValorSinNumero(e))
                            throw;
                        fila.Pone(p, e.description());
                        if (!sinNumero)
                            sinNumero = e;
                    }
                };
                double costo = 0;
                try {
                    costo = fCosto.Numero(rs);
                    if (!std::isfinite(costo))
                        throw vb::err::overflow();
                } catch (const vb::VbError& e) {
                    if (!EsValorSinNumero(e))
                        throw;
                    costo = 0;
                    sinCosto = sinNumero = e;
                }
                for (int k = 0; k < destino.size(); ++k) {
                    const int p = destino.at(k);
                    if (p < 0)
                        continue;
                    // The stock as plain text, written once per value.
                    const QVariant valor = rs(k).Value();
                    double q = 0;
                    ado::CellView v;
                    if (valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong) {
                        v.kind = ado::CellView::Int;
                        v.i = valor.toLongLong();
                        q = double(v.i);
                    } else if (valor.typeId() == QMetaType::Double) {
                        v.kind = ado::CellView::Double;
                        v.d = valor.toDouble();
                        q = v.d;
                    } else {
                        q = valor.isNull() ? 0 : valor.toDouble();
                    }
                    if (q == 0)
                        pone(p, QStringView());
                    else if (v.kind != ado::CellView::Null)
                        celda(p, [&]() -> QString { return cantidades(v, [&] { return vb::CStr(valor); }); });
                    else
                        celda(p, [&] { return vb::CStr(valor); });
                    if (valorizado && p + 1 < lista.CantidadColumnas()) {
                        if (q != 0 && sinCosto)
                            fila.Pone(p + 1, sinCosto->description());
                        else
                            celda(p + 1, [&] {
                                if (!std::isfinite(q))
                                    throw vb::err::overflow();
                                const vb::Currency producto =
                                    vb::Currency::fromDouble(q) * vb::Currency::fromDouble(costo);
                                return q == 0 ? QString() : FmtMonedaImporte(producto, -1, false, 0);
                            });
                    }
                }
                if (sinNumero)
                    throw *sinNumero;
            });
            run([&] {
                if (!hayFila)
                    return;
                const int n = lista.CantidadColumnas();
                pone(n - 2, fRubro.Texto(rs).trimmed());
                pone(n - 1, fCosto.Texto(rs).trimmed());
            });
            // The row goes in as far as it was filled, also when the run is left.
            if (hayFila)
                modos::AgregaFilaArmada(run, lista, fila);
            run([&] { c.filaTerminada(lista); });
        });
        run([&] { gDB().CierraRecordset(rs); });
    }
    // The totals are amounts: none for a user who may not see them.
    if (!valorizado || !run.active() || c.v.OcultaImportes)
        return;
    // The totals row, also after an empty result: each "$" column adds up the
    // texts its cells show (added up as they went in).
    run([&] {
        const int n = lista.CantidadColumnas();
        ListaResultado::Fila& total = lista.AgregaFila(QStringLiteral("ATOTALES"), QString());
        ListaResultado::SubItem(total, 1, QStringLiteral("** TOTALES **"));
        ListaResultado::SubItem(total, 2, QString());
        bool negrita = false;
        for (int i = 1; i <= n - 1; ++i) {
            if (acumulado[i] > vb::Currency()) {
                negrita = true;
                ListaResultado::SubItem(total, i - 1, FmtMonedaImporte(acumulado[i], -1, false, 0));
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
