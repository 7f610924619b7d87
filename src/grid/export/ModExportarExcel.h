// ModExportarExcel: copies what a window shows, or the rows of a query, into
// a new spreadsheet (.xlsx, written with libxlsxwriter).
//
// A finished workbook is shown by opening it with the desktop's default
// program (gSistema().Ejecuta with the verb "open"; tests observe it through
// ClsSistema::setShellHandler). "Print preview" opens it the same way; the
// grid exporter's preview also sets its sheet to open in page layout view
// (the pages as they will print). A workbook saved under a name the caller
// gives replaces the file of that name when it is written.
// Workbooks are written to the user's documents folder, named "Planilla"
// with the date and time of the export (the auxiliary folder when there is
// no documents folder). When nothing on the machine opens workbooks, or the
// desktop cannot start its program, the user is told where it was saved.
//
// Every workbook has one sheet. What a sheet cannot hold (rows past its
// last, texts longer than a cell takes, characters no cell holds) is left
// out, and the user is told once, after the export, what was left out
// ("No todo lo exportado entró en la planilla:" and a line for each kind).
//
// A workbook that cannot be made, written or saved under the name asked for
// ends the export: the notice window closes, the unfinished workbook is
// dropped (nothing of it is left: it is written under a temporary name and
// takes its own only when whole, LibroExcel.h) and the failure goes to
// ReportaError (routine: the exporter's name), naming the file and why. No
// exporter raises it to its caller. An export stopped through the notice
// window (Dll_Display::Interrumpe: its owner's window is being closed) drops
// its workbook without a word.
//
// Sheet positions are (row, column), both from 1; colours are the suite's
// values (red in the low byte).
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class LibroExcel;
class PictureBox;
class QAbstractItemView;
class QTableView;

struct EstadoExportarExcel {
    std::unique_ptr<LibroExcel> gExcel;   // the workbook of the export in progress
    QString gTituloExcel;
    QString gSubtituloExcel;
    double gFilaExcel = 0;
    bool gFechaDelEquipo = false;   // the title's date from the workstation, not the server
};
EstadoExportarExcel& gModExportarExcel();

// A new workbook of Hojas sheets in the temporary folder (Hojas 0 becomes 2,
// and the caller's variable receives 2).
void AbrirLibroExcel(int& Hojas);
// Title block and header row of the active sheet; Titulos and Anchos hold an
// unused element 0 and one element per column; NumColumnas is n + 1.
// Always returns 0.
int EncabezadoExcel(int NumColumnas, const QStringList& Titulos, const QVector<long>& Anchos);
// A width in twips as a spreadsheet column width, between 3 and 80.
double AnchoColumnaExcel(long Ancho);
// The colour with its top byte cleared.
long ColorExcel(long ValorColor);
// "A" .. "AZ" for 0 .. 51; "" from 52 on.
QString LetraColumnaExcel(int Indice);

// A list (a QTreeView in report mode, or any item view with a horizontal
// header): header texts and widths, the cells as numbers, dates or texts
// (grid/export/CeldaPantalla.h: a number shown rounded goes out with the
// cell's exact value and the decimals shown), bold marks and optionally the
// first column's text colour. ColOmitir (from 1; 0 none) and the columns the
// view hides are left out.
void ExportarExcelListView(QAbstractItemView* Lista, int ColOmitir, bool CopiarColores,
                           const QString& NombreArchivo);
// A grid: a FlexGrid, or any QTableView (its header row is row 0 when the
// header is shown). Columns wider than 50 twips (or at the default width)
// are exported, their cells as numbers, dates or texts as a list's are;
// ColFecha1..3 (from 1; -1 none) get a date format.
void ExportaExcelHFlexGrid(QTableView* Grilla, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                           int ColFecha1, int ColFecha2, int ColFecha3);
// How the paged grid's own export differs from the module's: field names
// ("ID", "FhUltimoCosto", the totals list) compared ignoring case, the
// title's date from the workstation, a cancel flag read before every cell
// (the progress then reads " *** CANCELADO *** " and no totals are written)
// and the picture box hidden once the totals are written.
struct OpcionesExportarRS {
    bool nombresSinMayusculas = false;
    bool fechaDelEquipo = false;
    std::function<bool()> cancelado;
    bool ocultaPicMsg = false;
};

// The rows of a query (the data-access object's synonym rewriting is
// written back into sql).
void ExportarExcelPorRS(QString& sql, bool Preview = false, const QString& ElTitulo = QString(),
                        const QString& ElTitulo1 = QString(), const QString& ElNombre = QString(),
                        PictureBox* PicMsg = nullptr, int cantHojas = 0, const QString& CamposTotaliza = QString(),
                        const OpcionesExportarRS* Opciones = nullptr);

namespace exportexcel {
// The file the last export wrote (shown or saved); "" when it wrote none.
QString ultimoArchivo();
// Tests: drops the module state (and gives sheets their own last row back).
void reset();
} // namespace exportexcel
