/*
 * Serves the stock card's result widgets: exports them, sorts a list, reads the selected row, and
 * opens the reservations dialog for a balance row. The list functions take the row from the view's
 * current index and answer false when it is not selected. VerDetalle reads colour and cells
 * through helpers that take a FlexGrid or a plain QTableView alike, then fills the dialog itself,
 * goes through MostrarReservas or shows a message. The only state kept between calls is the
 * pointer that replaces the dialog's modal display.
 */
#include "grid/ResultActions.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include "grid/FlexGrid.h"
#include "grid/export/ModExportarExcel.h"
#include "grid/frmDetalleReservas.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "ui/ControlProperties.h"

namespace {

// Null means exec(). A function set here serves later dialogs too, until another one or null
// replaces it.
MuestraDialogoReservas gMuestra = nullptr;

void muestra(frmDetalleReservas& d)
{
    if (gMuestra)
        gMuestra(d);
    else
        d.exec();
}

// The panel's current row and the text of one of its cells.
int filaActual(QTableView* g)
{
    if (auto* f = qobject_cast<FlexGrid*>(g))
        return f->Row();
    // -1 when no cell is current; textoCelda then meets an invalid index and gives an empty text.
    return g->currentIndex().row();
}

QString textoCelda(QTableView* g, int fila, int columna)
{
    if (auto* f = qobject_cast<FlexGrid*>(g))
        return f->TextMatrix(fila, columna);
    return g->model()->index(fila, columna).data().toString();
}

QColor fondoActual(QTableView* g)
{
    if (auto* f = qobject_cast<FlexGrid*>(g))
        return f->CellBackColor();
    const QVariant v = g->currentIndex().data(Qt::BackgroundRole);
    // Models may give the background as a brush or as a colour. With neither, the result is an
    // invalid colour, which esVerde turns down.
    return v.canConvert<QBrush>() ? v.value<QBrush>().color() : v.value<QColor>();
}

bool esVerde(const QColor& c)
{
    // Only full green without red or blue matches, so a paler green counts as an ordinary row.
    return c.isValid() && ui::fromQColor(c) == 0x00FF00;
}

} // namespace

void setMuestraDialogoReservas(MuestraDialogoReservas m)
{
    gMuestra = m;
}

void ExportaResultado(int tab, QAbstractItemView* ListView1, QAbstractItemView* ListView2, QTableView* MSFlexGrid2)
{
    switch (tab) {
    case 0:
        ExportarExcelListView(ListView1, 0, false, QString());
        break;
    case 1:
        ExportarExcelListView(ListView2, 0, false, QString());
        break;
    case 2:
        ExportaExcelHFlexGrid(MSFlexGrid2, true, QString(), QString(), -1, -1, -1);
        break;
    default:
        break;
    }
}

void OrdenaPorColumna(QTreeView* ListView1, int columna)
{
    const QVariant antes = ListView1->property("SortOrder");
    // With no SortOrder stored yet the list counts as ascending, so successive clicks run
    // descending, ascending, descending, even when the column changes.
    const bool eraAscendente = !antes.isValid() || antes.toInt() == Qt::AscendingOrder;
    const Qt::SortOrder orden = eraAscendente ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView1->setProperty("Sorted", true);
    ListView1->setProperty("SortKey", columna);
    ListView1->setProperty("SortOrder", int(orden));
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->sortByColumn(columna, orden);
}

bool FilaParaFicha(QAbstractItemView* ListView2, QString& articulo, QString& deposito)
{
    const QModelIndex i = ListView2->currentIndex();
    // The current index can outlive the selection, hence both tests. isRowSelected wants the whole
    // row selected, so a view that selects single cells gives false here.
    if (!i.isValid() || !ListView2->selectionModel() || !ListView2->selectionModel()->isRowSelected(i.row(), i.parent()))
        return false;
    const QAbstractItemModel* m = ListView2->model();
    const QString codigo = m->index(i.row(), 0, i.parent()).data().toString();
    if (codigo.isEmpty())
        return false;
    // Written only after the checks: on false the caller's texts are untouched.
    articulo = codigo;
    deposito = m->index(i.row(), 5, i.parent()).data().toString();
    return true;
}

bool FilaComprobante(QAbstractItemView* ListView1, QString& tc, QString& numero)
{
    const QModelIndex i = ListView1->currentIndex();
    if (!i.isValid() || !ListView1->selectionModel() || !ListView1->selectionModel()->isRowSelected(i.row(), i.parent()))
        return false;
    const QAbstractItemModel* m = ListView1->model();
    tc = m->index(i.row(), 1, i.parent()).data().toString();
    numero = m->index(i.row(), 2, i.parent()).data().toString();
    return true;
}

void UbicaVerDetalle(QWidget* boton, QTableView* g)
{
    boton->setVisible(true);
    // Positions are in the coordinates of the grid's parent, so the button must be a child of that
    // same parent.
    int izquierda = g->x() + 3;   // 50 twips
    for (int c = 0; c <= 6 && c < g->model()->columnCount(); ++c)
        izquierda += g->isColumnHidden(c) ? 0 : g->columnWidth(c);
    const QModelIndex i = g->currentIndex();
    const QRect celda = i.isValid() ? g->visualRect(i) : QRect(0, 0, boton->width(), boton->height());
    const int arriba = g->y() + g->viewport()->y() + celda.top();
    const int ancho = qMax(boton->width(), boton->sizeHint().width());
    // Inside what the grid shows: where the columns before it reach past
    // that (large fonts, long amounts), it ends at its right edge, off the
    // grid's scroll bar.
    const int derecha = g->x() + g->viewport()->x() + g->viewport()->width();
    // With the visible area ending at 612 and a button 90 wide, a computed left of 700 becomes
    // 522. The outer qMax keeps the grid's left edge when the button is wider than the grid.
    izquierda = qMax(g->x(), qMin(izquierda, derecha - ancho));
    boton->setGeometry(izquierda, arriba, ancho, celda.height());
}

void VerDetalle(QTableView* g, const QString& textoArticulo, QWidget* padre)
{
    const int r = filaActual(g);
    const bool verde = esVerde(fondoActual(g));
    // A green row is never taken as the distribution row, even with PENDIENTE in column 5; it goes
    // on to the quantity test.
    if (!verde
        && QString::compare(textoCelda(g, r, 5).trimmed(), QStringLiteral("PENDIENTE"), Qt::CaseInsensitive) == 0) {
        // The distribution row: the article's pending deliveries.
        frmDetalleReservas d(padre);
        d.DepEspecial = false;
        d.IdArticulo = gUtiles().FormatoCodigo(textoArticulo, 25);
        d.IdDeposito = QString();
        d.setWindowTitle(QStringLiteral("DETALLE DE PENDIENTES DE ENTREGA/REPARTO"));
        muestra(d);
        return;
    }
    if (gUtiles().TextoAMoneda(textoCelda(g, r, 6)).toDouble() != 0) {
        // Copies, because MostrarReservas rewrites both codes in place.
        QString articulo = textoArticulo;
        QString deposito = textoCelda(g, r, 1);
        MostrarReservas(articulo, deposito, verde, padre);
        return;
    }
    prompt::MsgBox(QStringLiteral("El artículo seleccionado en el depósito indicado no contiene reservas."),
                   prompt::vbInformation + prompt::vbOKOnly, QStringLiteral("Aviso al Usuario"));
}

void MostrarReservas(QString& articulo, QString& deposito, bool especial, QWidget* padre)
{
    articulo = gUtiles().FormatoCodigo(articulo, 25);
    deposito = gUtiles().FormatoCodigo(deposito, 4);
    frmDetalleReservas d(padre);
    d.DepEspecial = especial;
    d.IdArticulo = articulo;
    d.IdDeposito = deposito;
    muestra(d);
}
