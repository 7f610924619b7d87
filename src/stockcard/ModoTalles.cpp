// Modes 11 and 12 on the size grid MSFlexGrid2: the size/colour children of
// an article (or of all) with their stock, and the size matrix of the parent
// articles grouped by category.
#include <QHash>

#include "stockcard/Comillas.h"
#include "stockcard/GrillaResultado.h"
#include "stockcard/GrillaTalles.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"
#include "stockcard/TalleColor.h"
#include "ui/Dll_Display.h"

using namespace modos;

namespace {

QString FiltroRubro(const ContextoModo& c)
{
    if (c.v.CodigoRubro.trimmed().isEmpty())
        return QString();
    return QStringLiteral(" AND IDRUBRO='") + ComillasSql(gUtiles().FormatoCodigo(c.v.CodigoRubro, 4))
           + QStringLiteral("' ");
}

// The stock of a row as a currency value (Null reads 0).
vb::Currency StockDe(const ado::Recordset& rs)
{
    return gUtiles().TextoAMoneda(Texto(rs, "Stock"));
}

// The texts a column shows, made once for each run of equal values in
// consecutive rows: a row that repeats the one before shares its text.
class TextoRepetido {
public:
    explicit TextoRepetido(bool recorta) : recorta_(recorta) {}
    const QString& operator()(QStringView valor)
    {
        if (!hay_ || valor != fuente_) {
            fuente_ = valor.toString();
            texto_ = recorta_ ? valor.trimmed().toString() : fuente_;
            hay_ = true;
        }
        return texto_;
    }

private:
    bool recorta_;
    bool hay_ = false;
    QString fuente_, texto_;
};

// A child code split: its gender or side, size and colour texts, all empty
// for a code that is not four parts.
struct PartesHijo {
    bool cuatro = false;
    QString sexo, talle, color;
};

// The notice window stays open only while the size matrix is loading: it is
// closed on every way out of the step, the error trap's included.
struct CartelAbierto {
    CartelAbierto() { gCartel().CartelInicio(QStringLiteral("Cargando"), 0); }
    ~CartelAbierto() { gCartel().CartelCerrar(); }
};

} // namespace

void StockTalleColor(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    GrillaResultado& g = c.Grilla2;
    ado::Recordset& rs = c.Registros;
    // The children, then a statement per new size or colour: all reads.
    const ado::HeldReads lecturas(gDB().gCnn);
    run([&] {
        g.Limpia();
        g.setColumnas(9);
        g.setFilas(2);
        static const struct {
            const char* titulo;
            int ancho;
        } columnas[] = {{"", 0},       {"Codigo", 1600}, {"Descripcion", 4500}, {"S/L", 400}, {"T/M", 1200},
                        {"Color", 1600}, {"Stock", 900},  {"Deposito", 600},    {"Rubro", 1600}};
        for (int i = 0; i < 9; ++i) {
            g.setTexto(0, i, QString::fromUtf8(columnas[i].titulo));
            g.setAnchoColumna(i, columnas[i].ancho);
        }
        g.setCantidad(6);
    });
    vb::Currency totalStock;
    const QString filtroRubro = FiltroRubro(c);
    run([&] {
        const QString articulo = u.FormatoCodigo(c.e.articulo.trimmed(), 25);
        if (!articulo.trimmed().isEmpty())
            Abre(QStringLiteral("SELECT * FROM Stk_Ma_Articulos_Padre_Hijo WHERE idarticulo_padre = '")
                     + ComillasSql(articulo) + QStringLiteral("'") + c.v.FiltroDepositoStock + filtroRubro
                     + QStringLiteral(" order by idarticulo_padre,idarticulo"),
                 rs);
        else
            Abre(QStringLiteral("SELECT * FROM Stk_Ma_Articulos_Padre_Hijo where no_controla_stock = 0 ")
                     + c.v.FiltroDepositoStock + filtroRubro + QStringLiteral(" order by idarticulo_padre,idarticulo"),
                 rs);
    });
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (run.active() && !vacio) {
        // Each column found once; the texts of consecutive rows repeat (a
        // child's warehouses, a parent's children) and are made once per
        // run of equal values.
        CampoFila padre("idarticulo_padre"), descripcion("Descripcion"), codigo("IdArticulo"), stock("Stock"),
            deposito("Deposito"), rubro("descRubro");
        for (CampoFila* campo : {&padre, &descripcion, &codigo, &stock, &deposito, &rubro})
            campo->Busca(rs);
        TextoRepetido padres(true), descripciones(true), depositos(false), rubros(false);
        MemoTalleColor memoTalles;   // sizes and colours repeat from row to row
        // What each child code splits into, by the code (a child has a row
        // per warehouse): its sizes and colours looked up once.
        MemoPorTexto<PartesHijo> partes;
        // The stock of a row as a currency value and its text, by value.
        MemoPorValor<std::pair<vb::Currency, QString>> stocks;
        auto stockDe = [&]() -> std::pair<vb::Currency, QString> {
            ado::CellView v;
            const auto hace = [&] {
                // A Null stock reads 0.
                const vb::Currency m = StockDe(rs);
                return std::make_pair(m, m.toString());
            };
            if (stock.Mira(rs, v))
                return stocks(v, hace);
            return hace();
        };
        RecorreFilas(run, rs, [&] {
            const int r = g.Filas() - 1;
            run([&] {
                g.setTexto(r, 1, padres(padre.Texto(rs)));
                g.setTexto(r, 2, descripciones(descripcion.Texto(rs)));
            });
            run([&] {
                const QStringView hijo = codigo.Texto(rs);
                const PartesHijo* p = partes.busca(hijo);
                if (!p) {
                    PartesHijo nuevas;
                    nuevas.cuatro = CodigosTalleColor(hijo.toString(), nuevas.sexo, nuevas.talle, nuevas.color,
                                                      &memoTalles);
                    p = &partes.guarda(hijo, std::move(nuevas));
                }
                // Columns 3 to 5 are empty for a code that is not four parts.
                g.setTexto(r, 3, p->sexo);
                g.setTexto(r, 4, p->talle);
                g.setTexto(r, 5, p->color);
            });
            run([&] {
                // A stock that is no number the program can hold is named
                // in its cell, and left out of the total.
                std::pair<vb::Currency, QString> s;
                CeldaDeNumero([&](const QString& t) { g.setTexto(r, 6, t); }, [&]() -> const QString& {
                    s = stockDe();
                    return s.second;
                });
                totalStock += s.first;
            });
            run([&] {
                g.setTexto(r, 7, depositos(deposito.Texto(rs)));
                g.setTexto(r, 8, rubros(rubro.Texto(rs)));
            });
            run([&] { g.AgregaFila(); });
        });
    }
    if (!run.active())
        return;
    run([&] {
        g.AgregaFila();
        const int r = g.Filas() - 1;
        g.setTexto(r, 2, QStringLiteral("TOTAL ***"));
        g.setTexto(r, 6, totalStock.toString());
    });
}

void StockTalle(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    GrillaResultado& g = c.Grilla2;
    ado::Recordset& rs = c.Registros;
    ado::Recordset talles;
    int columnaTalle = 4;
    QVector<QString> subtotalRubro, totalFinal;
    // Stock of children without a size column: only in the TOTAL column.
    vb::Currency sinTalleRubro, sinTalleFinal;
    vb::Currency sumaRubro, totalGeneral;
    // The stock added into each parent row (its TOTAL cell).
    QHash<int, double> totalFila;
    int filaRubro = 0;
    QString rubroAnterior;
    QString codigoArticulo = c.v.CodigoArticulo;
    const QString filtroRubro = FiltroRubro(c);
    auto suma = [&](const QString& texto, double agregado) {
        return (u.TextoAMoneda(texto) + vb::Currency::fromDouble(agregado)).toString();
    };

    // Some two statements a child, all reads: they share one read of the file.
    const ado::HeldReads lecturas(gDB().gCnn);
    run([&] {
        g.Limpia();
        g.setFilas(2);
    });
    CartelAbierto cartel;
    bool cancelado = false;
    run([&] { gCartel().CartelMostrar(cancelado, QStringLiteral("Cargando")); });
    // One column per configured size, sorted by its text.
    run([&] { Abre(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE 'TALLE_ART_%' ORDER BY valor"), talles); });
    run([&] {
        if (Vacio(talles)) {
            g.setColumnas(columnaTalle + 30);
            return;
        }
        g.setColumnas(int(talles.RecordCount()) + 1 + columnaTalle);
        g.setFilas(2);
        talles.MoveFirst();
        while (!talles.Eof()) {
            g.setTexto(0, columnaTalle, Texto(talles, "VALOR").trimmed());
            g.setAnchoColumna(columnaTalle, 1000);
            ++columnaTalle;
            talles.MoveNext();
        }
    });
    if (!run.active())
        return;
    subtotalRubro = QVector<QString>(columnaTalle + 1);
    totalFinal = QVector<QString>(columnaTalle + 1);
    const int ultima = g.Columnas() - 1;
    run([&] {
        g.setAnchoColumna(0, 100);
        g.setAnchoColumna(1, 1500);
        g.setAnchoColumna(2, 4000);
        g.setAnchoColumna(3, 0);
        g.setAnchoColumna(ultima, 1000);
        g.setTexto(0, ultima, QStringLiteral("TOTAL"));
        for (int i = 4; i <= ultima; ++i)
            g.setCantidad(i);   // the stock of each size and the row's total
        g.AltoMinimoFila = 300;
        g.AjusteTexto = true;
        totalGeneral = vb::Currency();
    });
    run([&] {
        if (!codigoArticulo.trimmed().isEmpty())
            Abre(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  LIKE '") + ComillasSql(codigoArticulo)
                     + QStringLiteral("|%' and not TalleDefault is null ") + filtroRubro
                     + QStringLiteral(" ORDER BY IDRUBRO,IDARTICULO "),
                 rs);
        else
            Abre(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  LIKE '%|%' and not TalleDefault is null ")
                     + filtroRubro + QStringLiteral(" ORDER BY IDRUBRO,IDARTICULO "),
                 rs);
    });
    // Closes a category: its subtotals per size and their sum in its row.
    auto cierraRubro = [&] {
        for (int i = 4; i < subtotalRubro.size(); ++i) {
            g.setTexto(filaRubro, i, subtotalRubro.at(i));
            sumaRubro += u.TextoAMoneda(subtotalRubro.at(i));
        }
        subtotalRubro = QVector<QString>(subtotalRubro.size());
        sumaRubro += sinTalleRubro;
        sinTalleRubro = vb::Currency();
        g.setTexto(filaRubro, ultima, sumaRubro.toString());
        sumaRubro = vb::Currency();
    };
    // The rows of the parents, by their trimmed code.
    QHash<QString, int> filaPadre;
    QHash<QString, QString> memoTalles;   // size texts by size code: sizes repeat from child to child
    QHash<QString, int> columnaDeTalle;   // grid columns by size text
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (run.active() && !vacio) {
        // The columns the rows read, found once.
        CampoFila fHijo("IdArticulo"), fDescripcion("Descripcion"), fRubro("idRubro");
        for (CampoFila* f : {&fHijo, &fDescripcion, &fRubro})
            f->Busca(rs);
        RecorreFilas(run, rs, [&] {
            QString hijo;
            run([&] {
                hijo = fHijo.Cadena(rs);
                gCartel().CartelMostrar(cancelado, QStringLiteral("Cargando"), hijo, fDescripcion.Cadena(rs));
            });
            run([&] { sumaRubro = vb::Currency(); });
            run([&] {
                const QString rubro = fRubro.Cadena(rs);
                if (QString::compare(rubroAnterior.trimmed(), rubro.trimmed(), Qt::CaseInsensitive) == 0)
                    return;
                if (!rubroAnterior.isEmpty()) {
                    cierraRubro();
                    g.AgregaFila();
                }
                rubroAnterior = rubro;
                filaRubro = g.Filas() - 1;
                g.setTexto(filaRubro, 1,
                           gDB()
                               .DatosTabla(QStringLiteral("V_TA_RUBROS"), rubroAnterior, QStringLiteral("DESCRIPCION"),
                                           QStringLiteral("IDRUBRO"), 8, QString(), true, false)
                               .toString()
                               .trimmed());
                for (int i = 1; i <= ultima; ++i)
                    g.Resalta(filaRubro, i, kColorResaltado);
            });
            int filaEncontrada = 0;
            run([&] {
                const int barra = hijo.indexOf(QLatin1Char('|'));
                if (barra >= 0)
                    codigoArticulo = hijo.left(barra);
                filaEncontrada = filaPadre.value(codigoArticulo.trimmed().toUpper(), 0);
            });
            run([&] {
                if (filaEncontrada > 0 || codigoArticulo.trimmed().isEmpty())
                    return;
                g.AgregaFila();
                const int r = g.Filas() - 1;
                totalFila.insert(r, 0);
                g.setTexto(r, 1, codigoArticulo.trimmed());
                g.setTexto(r, 2,
                           gDB()
                               .DatosTabla(QStringLiteral("V_MA_ARTICULOS"), codigoArticulo,
                                           QStringLiteral("DESCRIPCION"), QStringLiteral("IDARTICULO"), 8, QString(),
                                           true, false)
                               .toString()
                               .trimmed());
                g.setTexto(r, 3, QStringLiteral("$ 0"));
                g.setAlineacionColumna(1, 4);
                filaPadre.insert(codigoArticulo.trimmed().toUpper(), r);
                filaEncontrada = r;
            });
            run([&] {
                if (filaEncontrada <= 0)
                    return;   // a child without a parent code adds nothing
                const QString talle = obtenerTalle(hijo, &memoTalles);
                int columna = 0;
                if (!talle.isEmpty()) {
                    // The headers are set before the walk: a size's column is found once.
                    const auto it = columnaDeTalle.constFind(talle);
                    columna = it != columnaDeTalle.cend() ? *it : *columnaDeTalle.insert(talle, queColumna(g, talle));
                }
                const double stock = obtnerStock(hijo, c.v.CodigoDeposito);
                // Only a size column shows the stock: a child whose code has no
                // size part, or whose size has no column, never lands on the
                // parent's code or description, but its stock still counts in
                // the row's TOTAL, its category's and the final one.
                if (columna < 4 || columna >= ultima) {
                    sinTalleRubro += vb::Currency::fromDouble(stock);
                    sinTalleFinal += vb::Currency::fromDouble(stock);
                    totalFila[filaEncontrada] += stock;
                    return;
                }
                g.setTexto(filaEncontrada, columna, suma(g.Texto(filaEncontrada, columna), stock));
                subtotalRubro[columna] = suma(subtotalRubro.at(columna), stock);
                totalFinal[columna] = suma(totalFinal.at(columna), stock);
                totalFila[filaEncontrada] += stock;
            });
            run([&] {
                // The TOTAL of the parent row the child went to.
                if (filaEncontrada <= 0)
                    return;
                g.setTexto(filaEncontrada, ultima, Numero(totalFila.value(filaEncontrada)));
                g.Resalta(filaEncontrada, ultima, kColorResaltado);
            });
        });
    }
    if (!run.active())
        return;
    run([&] {
        if (!rubroAnterior.trimmed().isEmpty())
            cierraRubro();
    });
    run([&] {
        g.AgregaFila();
        g.AgregaFila();
        const int r = g.Filas() - 1;
        for (int i = 4; i < totalFinal.size(); ++i) {
            g.setTexto(r, i, totalFinal.at(i));
            const vb::Currency total = u.TextoAMoneda(totalFinal.at(i));
            totalGeneral += total;
            g.Resalta(r, i, kColorResaltado);
            if (total == vb::Currency() && i != ultima)
                g.setAnchoColumna(i, 0);
        }
        totalGeneral += sinTalleFinal;
        g.setTexto(r, ultima, totalGeneral.toString());
        g.setTexto(r, 2, QStringLiteral("TOTAL FINAL"));
        g.Resalta(r, 1, kColorResaltado);
        g.Resalta(r, 2, kColorResaltado);
    });
}
