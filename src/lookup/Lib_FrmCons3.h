// Lib_FrmCons3: the list dialog of the F5 lookups ("Consulta...").
//
// The opener sets the public variables, calls Load() (which runs the query)
// or lets exec() load it, shows it modally, reads ValorDevuelto / Valores /
// Cantidades after it hides itself, and then calls Unload() and destroys it.
// The dialog runs one SELECT, shows every row in a list with one column and
// one search box per field, narrows the rows as the user types over a column
// and re-queries with F5. Sizes are the suite's twips (15 per pixel).
//
// Key codes in the handlers are the suite's (Enter 13, F5 116, F12 123,
// Insert 45, Delete 46, Down 40, Up 38, Page Down 34, Page Up 33); shift 1
// is the Shift key.
//
// One command at a time: the query lets events pass (and tells a read that
// fails in a box); a command asked meanwhile (F5, "Nueva Busqueda", "Nuevo",
// "Aceptar", F12) is not run inside it or inside another such command.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/ado/Ado.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeView;
class ListaConsultaModelo;
class DB_Dll;

class Lib_FrmCons3 : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3(QWidget* parent = nullptr);
    ~Lib_FrmCons3() override;

    // ---- public variables ---------------------------------------------------
    QVariant StkNivel1;           // colours (&HBBGGRR&) of the four stock levels
    QVariant StkNivel2;
    QVariant StkNivel3;
    QVariant StkNivel4;
    QString MuestraStock;         // "SI": article rows take their stock colour
    QString sql;                  // the statement; "" runs no query
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;          // not used by the dialog
    QVariant ValorDevuelto;
    QString FiltroInicial;        // typed into the first search box after loading
    QString CampoBusqueda;        // not used by the dialog
    bool OrdenarPorLwv = false;   // the list sorts itself by its first column
    std::optional<QVariantList> Valores;
    std::optional<QVariantList> Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;       // rows to tick; "@10" widens non-article columns
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;       // save the column widths on unload
    bool UsarUDBC = false;        // run on gDBConsultas() instead of gDB()

    // ---- controls (objectName = the suite's name) -----------------------------
    QLabel* Label1 = nullptr;
    QPushButton* CmdNuevo = nullptr;
    QPushButton* cmdTodos = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QWidget* picFields = nullptr;
    QList<QComboBox*> CmbSearch;  // element i above column i + 1
    QTreeView* ListView1 = nullptr;
    QFrame* Frame1 = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* cmdCancelar = nullptr;
    QPushButton* CmdNueva = nullptr;
    ListaConsultaModelo* Lista() const { return lista_; }

    // ---- loading ------------------------------------------------------------
    // Loads the form once (VB's Load): runs Form_Load the first time.
    void Load();
    bool Cargado() const { return cargado_; }
    // Runs the query and rebuilds the list (also the re-run of F5 and others).
    void Form_Load();
    // Unloads: resets UsarUDBC, saves the widths when GrabarCfg, empties the list.
    void Unload();
    // Shows modally (loading first when needed); returns when the dialog hides.
    int exec() override;

    // ---- public methods -----------------------------------------------------
    void CalcularAncho();
    void Leer(long Cdesde, int Cuantas = 0);
    void Encolumnar();
    void OrdenarPorFecha(const QString& Cual);
    long Busqueda(long Clave, const QString& QueValor);
    int IndiceColumna(const QString& Columna);

    // ---- event handlers -----------------------------------------------------
    void CmbSearch_GotFocus(int Index);
    void CmbSearch_LostFocus(int Index);
    void CmbSearch_Change(int Index);
    void CmbSearch_KeyDown(int Index, int& KeyCode, int Shift);
    void ListView1_KeyDown(int& KeyCode, int Shift);
    void ListView1_ColumnClick(int columna);   // 0-based column
    void Form_KeyDown(int& KeyCode, int Shift);
    void CmdAceptar_Click();
    void cmdCancelar_Click();
    void CmdNueva_Click();
    void CmdNuevo_Click();
    void cmdTodos_Click();
    void HScroll1_Change();

    // ---- list helpers (the ListView's own operations) -----------------------------
    int FilaSeleccionada() const;             // 0-based, -1 when none
    void SeleccionaFila(int fila);            // selects and scrolls into view
    // Column widths and left edges in twips (0-based columns).
    double AnchoColumna(int columna) const;
    void setAnchoColumna(int columna, double twips);
    double IzquierdaColumna(int columna) const;
    // A list without query (pickers): one column, then rows.
    void LimpiaColumnas();
    void AgregaColumna(const QString& titulo, double anchoTwips);
    void AgregaFila(const QString& texto, bool marcada = false);
    // Outer size in twips, as the layout reads it (Form.Width / Form.Height).
    double AnchoForm() const;
    // The least width (twips, outer) that holds the buttons with their captions.
    double AnchoMinimo() const;
    double AltoForm() const;
    void setAnchoForm(double twips);

    // Private state the tests read.
    const QString& TablaConsulta() const { return TablaConsulta_; }
    const QString& SqlInicial() const { return SqlInicial_; }
    bool EsArticulos() const { return EsArticulos_; }
    bool ListaOrdenada() const { return ordenada_; }
    int ClaveOrden() const { return claveOrden_; }
    Qt::SortOrder SentidoOrden() const { return sentidoOrden_; }
    // The width of w capital "X" in the form's font, in twips.
    double AnchoTexto(int w) const;
    // Width in twips the list's header needs to show a column's caption whole.
    double AnchoTitulo(int columna) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void Form_Resize();
    void LeerAnchos();
    void GrabarAnchos();
    QComboBox* CreaCajaBusqueda(int index);
    void AplicaAnchosColumnas();
    void Ordena();
    void OcultaFormulario();
    QString ValorColumna(int fila, const QString& columna, const QString& anterior);
    QString ColorFila(const ado::Recordset& rs, bool& sinCampos);
    DB_Dll& Base() const;
    void VigilaTeclas(QWidget* w);

    // A command of the dialog runs (its query included): another is not run.
    class Orden;
    int ordenes_ = 0;

    ListaConsultaModelo* lista_ = nullptr;
    ado::Recordset rs_;
    QVector<double> anchos_;       // twips per column
    bool cargado_ = false;
    bool ordenada_ = false;
    int claveOrden_ = 0;
    Qt::SortOrder sentidoOrden_ = Qt::AscendingOrder;
    int anchoFormTwips_ = 0;
    bool enLayout_ = false;

    bool EsArticulos_ = false;
    QString TablaConsulta_;
    QString SqlInicial_;
    QString SqlSinOrden_;
    QString OrdenSql_;
    // The F5 search narrows a joined statement's result as a derived table.
    bool sobreDerivada_ = false;
    int IndiceBusqueda_ = 0;
};
