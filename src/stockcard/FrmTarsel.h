// FrmTarsel: the stock card, the program's start-up and only main window.
//
// The user types an article (and optionally a warehouse, a date, a lot and a
// category), picks one of fourteen report modes and runs the query with
// "F9 &Ejecutar" or F9; the results appear on the three pages of SSTab1.
// Controls carry the suite's names as objectName; the input fields are the
// control array txtfields(0..4) (objectName "txtfields", dynamic properties
// "Index", "DataField" and "Tag"), the modes Option1(0..13).
//
// Form_Load runs the start-up (connection and sign-in), fills the status
// bar, reads "@IdArticulo", "@IdDeposito" and "@Lote" from the command line
// and, when an article is given, runs its movement card at once. Closing the
// form ends the program, from the event loop (prompt::EndProgramFromLoop):
// at once when the form is idle; while a query, an export or a voucher's
// print runs, the user is asked whether to close once it is over (an export
// that writes its rows, whether to cancel it), and the program ends when it
// is. The question stops nothing: the work goes on under it to its end, and
// its answer acts whenever it comes (only the export's cancelling waits for
// its answer). A print to the preview is over when the user closes the
// preview. While a voucher prints the progress bar shows how far it went,
// and the window stays drawn: the print lets the pending events through every
// few milliseconds (between its statements, inside the long ones, and as its
// report is laid out and written).
//
// One command at a time: while a command of the form runs (a query, an
// export, a print, a lookup, the reservations, a drill-down, a choice in the
// search box), another one that comes meanwhile (a click let through while
// the first waits or lets events pass, a second click of a double click) is
// not run: its buttons, lists and the search box's choice are ignored, and
// the keys typed wait until it is over (a command key runs then at most
// once, never once per press or repeat, and none once the user chose to
// close; see TeclasEnOrden). The gate is OrdenesFicha; the band's layout,
// BandaFicha; a voucher's print is shown by AvanceImpresion.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

#include "codesearch/TeclasEnOrden.h"
#include "stockcard/MotorConsulta.h"
#include "stockcard/OrdenesFicha.h"

class BandaFicha;
class BusquedaCodigo;
class FlexGrid;
class PictureBox;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class StatusBarPanels;

class FrmTarsel : public QWidget {
    Q_OBJECT
public:
    explicit FrmTarsel(QWidget* parent = nullptr);
    ~FrmTarsel() override;

    // ---- controls ------------------------------------------------------------
    BusquedaCodigo* BusquedaCodigo1 = nullptr;
    QPushButton* CmdExpExcel = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* cmdVerCpte = nullptr;
    QTabWidget* SSTab1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QPushButton* cmdVerReserva = nullptr;
    QTreeView* ListView1 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QTreeView* ListView2 = nullptr;
    QPushButton* CmdBuscar = nullptr;
    PictureBox* Picture1 = nullptr;
    StatusBarPanels* sbStatusBar = nullptr;
    QPushButton* CmdConsulta = nullptr;
    QFrame* Frame1 = nullptr;
    QPushButton* cmdCancelarCarga = nullptr;
    QCheckBox* chkSimplificado = nullptr;
    QList<QRadioButton*> Option1;
    QList<QLineEdit*> txtfields;
    QLabel* Label1 = nullptr;
    QLabel* lblArt = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblDep = nullptr;
    QLabel* LblFecha = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblRubro = nullptr;
    QLabel* lblDatos = nullptr;
    QLabel* lblMasDatos = nullptr;
    QLabel* lblMasdatos2 = nullptr;

    // ---- form-level values ----------------------------------------------------
    int IndiceCampoActual = 0;
    bool CampoInvalido = false;
    bool EsProveedorCompartido = false;
    bool HayTalles = false;
    bool CargaCancelada = false;

    MotorConsulta& Motor() { return motor_; }

    // ---- events ---------------------------------------------------------------
    void Form_Load();
    void Form_Resize();
    // F9 runs what the user typed (EjecutaLoTecleado); F5 and Esc as the suite's.
    void Form_KeyDown(int KeyCode, int Shift);
    // Closes the form (the program ends, see above).
    void cmdCancelar_Click();
    void cmdCancelarCarga_Click() { CargaCancelada = true; }
    // F5 and "F5 C&onsultar": the lookup of the last field used.
    void CmdConsulta_Click();
    // The query engine: one run (ignored while a command runs).
    void CmdBuscar_Click();
    // "F9 &Ejecutar" and F9: what the user typed is taken first, as Enter
    // takes it (the text of the search box open over a field, then each
    // field typed into and not yet validated); a field refused keeps the
    // focus and nothing runs.
    void EjecutaLoTecleado();
    void Option1_Click(int Index);
    void txtfields_Change(int Index);
    void txtfields_GotFocus(int Index);
    void txtfields_LostFocus(int Index);
    void txtfields_KeyDown(int Index, int KeyCode, int Shift);
    // KeyAscii by reference: the filter may change or cancel (0) it.
    void txtfields_KeyPress(int Index, int& KeyAscii);
    void txtfields_KeyUp(int Index, int KeyCode, int Shift);
    void BusquedaCodigo1_CodigoElegido();
    void BusquedaCodigo1_LostFocus();
    // "Ver Comprobante": the voucher of the selected movement, unless the
    // user may not see amounts; without a selected row, a message.
    void cmdVerCpte_Click();
    void MSFlexGrid3_RowColChange();
    void cmdVerReserva_Click();
    void ListView2_DblClick();
    // Switches between the size-and-colour list and the size grid for the
    // article of the clicked row.
    void MSFlexGrid2_DblClick();

    // Helpers of the size grid, over what MSFlexGrid2 shows (GrillaTalles.h).
    QString obtenerColor(QString& Articulo);
    QString obtenerTalle(QString& Articulo);
    int queFila(QString& Color);
    int queColumna(QString& Talle);
    double obtnerStock(const QString& codigo, const QString& Deposito = QString());

    // Validation of one input field and the F5 lookup of the last field used
    // (a value chosen there is written and validated; a lookup given up
    // leaves the field as it was).
    void ValidarCampo(QLineEdit* Campo);
    void ConsultarCampo();
    // The description labels of a code field back to "..." (its code is gone).
    void limpiaDescripcion(QLineEdit* Campo);

    // The current report mode (Index of the selected option; -1 none).
    int ModoSeleccionado() const;
    // A command of the form runs: another one is not run now.
    bool Ocupada() const { return ordenes_.Ocupada(); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // One run of the engine, inside a command that may start it.
    void consulta();
    // The end of the program asked (closing the form, Esc, "Cancelar").
    void pideCierre();
    // The user answered the question about a close: `cierra`, the program
    // ends once the work is over (`cancela`: the export is cancelled).
    void respuestaCierre(bool cierra, bool cancela);
    // What the question about a close (the one that does not wait) says as
    // the work stands: going on, its voucher in the preview, or over.
    QString preguntaDeCierre() const;
    void exportaResultado();
    // F9 refused a field: the result of the selected mode is emptied.
    void vaciaResultado();

    void creaControles();
    void ubicaBarraEstado();
    int indiceCampo(const QString& dataField) const;
    QLineEdit* campo(const QString& dataField) const;
    void aplicaAnchosLista(QTreeView* vista);
    void ajustaAContenido(class QAbstractItemView* vista, int columnas);
    // The band laid out for its fonts and the window's size (BandaFicha);
    // the result pages start below it.
    void ubicaBanda();
    // The search box, open over a field of the band, laid whole beside it
    // (in the window and the screen, off the row of buttons where there is
    // room elsewhere), again as the band moves under it.
    void ubicaBusqueda();
    // The field the search box is open over (none while it is closed).
    QLineEdit* campoDeBusqueda() const;
    // Tab (`adelante`) or Shift+Tab in the search box: the field it is open
    // over is left that way, holding what was typed in the box (validated
    // by Enter or F9, as typing in the field itself); false with no box open.
    bool tabulaDesdeBusqueda(bool adelante);
    // What the window takes under the band for `filas` rows of the movement
    // list: the pages with the list and the panel, and the status bar.
    int altoDebajo(int filas) const;
    // The window's height for the whole band and kFilasVisibles rows of the list.
    int altoNecesario() const;
    // The window grown, as far as the screen allows, to hold the band and
    // those rows (the load, once the style gave the fonts).
    void ajustaVentana();
    // A font size too large for the screen: the controls that took it take
    // the largest the card works with there (the load, after the style).
    void limitaFuentes();
    // ListView1 sorted by a clicked header, its selected movement kept.
    void ordenaLista1(int columna);
    // "Ver Detalle" beside the panel's current row, where the layout put it.
    void ubicaVerDetalle();
    void validaCampo(QLineEdit* Campo);
    // Typed into and not yet accepted by a validation (F9 validates it first).
    bool Pendiente(int Index) const { return Index >= 0 && Index < pendiente_.size() && pendiente_.at(Index); }
    // The labels that describe a field's code (none for the date and the lot).
    QList<QLabel*> descripciones(const QLineEdit* Campo) const;
    // Typing into a field: what it held is kept the first time (until its
    // text is settled again), to be put back if the typing is given up.
    void empiezaATeclear(int indice);
    void vuelveAntesDeTeclear(int indice);
    // The field's text is settled (validated, or written by the program): the
    // next key begins a new typing; `pendiente` says whether F9 must still
    // validate it.
    void asienta(int indice, bool pendiente);
    void muestraPanel();
    void muestraGrilla2();
    void filaTerminada(long filas, long total);
    // A digit typed into the date field, over its mask.
    void digitoEnFecha(QLineEdit* campo, int& KeyAscii);
    // The key preview of a key of the window's focus widget (the field of
    // index `indice`, or -1): true when the key must not reach the widget.
    bool previsualizaTecla(int indice, QKeyEvent* k);

    // The band: Frame1 inside a view of the window's width, at the window's
    // top, or under the row of buttons when Frame1 scrolls (a scroll bar at
    // the view's right edge); laid out by banda_.
    std::unique_ptr<BandaFicha> banda_;
    MotorConsulta motor_;
    qint64 ultimoDoEvents_ = 0;
    int ultimoPorcentaje_ = -1;
    bool cerrando_ = false;
    bool vistaEnPantalla_ = false;      // the print's preview is up: its voucher is printed
    bool escCierra_ = false;            // an Esc was taken as a close: its release too
    bool eleccionPropia_ = false;       // F9 takes the search box's text as its choice
    // The date field's text was refused by its validation: the next digit
    // typed into it begins a new date (other editing keeps it, as a correction).
    bool fechaRechazada_ = false;
    QLineEdit* clicQueEnfoca_ = nullptr;   // the field a click has just brought the focus into
    // What each field held before its typing began: its text, its
    // description labels' texts and the shared-supplier flag of the article,
    // and whether it was pending.
    struct AntesDeTeclear {
        QString texto;
        QStringList descripcion;
        bool proveedorCompartido = false;
        bool pendiente = false;
    };
    QVector<AntesDeTeclear> antes_;
    QVector<bool> tecleando_;
    QVector<bool> pendiente_;
    TeclasEnOrden teclas_{this};           // one key at a time, in the order typed
    // The commands running, the long works among them and a close kept for their end.
    OrdenesFicha ordenes_{teclas_, [this] { pideCierre(); },
                          [this] {
                              vistaEnPantalla_ = false;
                              ordenes_.CambiaPregunta(preguntaDeCierre());
                          }};
};
