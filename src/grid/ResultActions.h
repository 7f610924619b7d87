// The stock card's actions on the results it shows. The stock card form
// calls these from its handlers, handing over its result widgets:
//
//   CmdExpExcel_Click     -> ExportaResultado(SSTab1->currentIndex(), ListView1, ListView2, MSFlexGrid2)
//   ListView1_ColumnClick -> OrdenaPorColumna(ListView1, column)
//   cmdVerCpte_Click      -> if (FilaComprobante(ListView1, tc, numero)) VerComprobante(tc, numero)
//   ListView2_DblClick    -> if (FilaParaFicha(ListView2, art, dep)) { put art / dep into txtfields(0) / (1),
//                            select Option1(0), ValidarCampo(txtfields(0)), CmdBuscar_Click() }
//   MSFlexGrid3_RowColChange -> UbicaVerDetalle(cmdVerReserva, MSFlexGrid3)
//   cmdVerReserva_Click   -> VerDetalle(MSFlexGrid3, text of the article field, this)
//
// Lists are item views in report mode (QTreeView / QTreeWidget, or any view
// with a horizontal header); grids are FlexGrid or any QTableView (for a
// plain QTableView, row 0 is its header row when the header is shown).
#pragma once

#include <QString>

class QAbstractItemView;
class QTableView;
class QTreeView;
class QWidget;

// "&Exportar Excel": tab 0 exports ListView1, tab 1 ListView2 (no column left
// out, no colours, not saved; the workbook is shown), tab 2 the grid
// MSFlexGrid2 (print preview, no titles, no date columns); other tabs nothing.
void ExportaResultado(int tab, QAbstractItemView* ListView1, QAbstractItemView* ListView2, QTableView* MSFlexGrid2);

// Column click on the movement list: sorts by the clicked column (from 0) by
// its text, the order flipping on every click (on any column); the first
// click sorts descending.
void OrdenaPorColumna(QTreeView* ListView1, int columna);

// Double click on a balance row: the selected row's article code (column 1)
// and warehouse code (column 6, whatever it holds). False when no row is
// selected or its article code is empty: nothing to do.
bool FilaParaFicha(QAbstractItemView* ListView2, QString& articulo, QString& deposito);

// "Ver Comprobante": the selected movement's voucher type (column 2) and
// number (column 3). False when no row is selected: nothing to do.
bool FilaComprobante(QAbstractItemView* ListView1, QString& tc, QString& numero);

// "Ver Detalle" follows the panel's current row: shown, at the panel's left
// + 50 twips + the widths of columns 0 to 6, at the current cell's top and
// height; its width stays, unless its caption needs more in the font it has
// (the user's size, given it after it was made). Where the columns before it
// reach past what the grid shows, it ends at the grid's right edge instead.
void UbicaVerDetalle(QWidget* cmdVerReserva, QTableView* MSFlexGrid3);

// "Ver Detalle" on the panel's current row: the distribution row opens the
// article's pending deliveries, a row with a reserved quantity the
// reservations of its warehouse (read on the group server for the special,
// green, warehouse); any other row tells the user there are none.
void VerDetalle(QTableView* MSFlexGrid3, const QString& textoArticulo, QWidget* padre = nullptr);

// Opens the reservations of an article in a warehouse (codes brought to
// their stored widths, 25 and 4, in place), modally.
void MostrarReservas(QString& articulo, QString& deposito, bool especial, QWidget* padre = nullptr);

// Tests replace the modal display of the dialog (exec) with their own.
class frmDetalleReservas;
using MuestraDialogoReservas = void (*)(frmDetalleReservas& dialogo);
void setMuestraDialogoReservas(MuestraDialogoReservas muestra);
