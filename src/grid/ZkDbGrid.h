// ZkDbGrid: the paged database grid user control.
//
// The host sets PageSize, PrimaryKey and sql and calls LoadZkDBGrid; the
// control learns the statement's columns, counts its rows, builds the page
// list and shows the first page; each page is read with its own paging
// statement (ZkDbGridSql), never more than one page at a time. The filter
// bar searches the page or filters on the server, the ordering images sort
// by the current column, the pager and the page keys move between pages.
//
// Every query runs through the shared data-access object gDB() and its
// connection. The control never releases that object: destroying a grid
// leaves the program's main connection as it was.
//
// Properties keep the suite's names (Qt properties and getters / setters);
// every setter reports the change through PropertyChanged(name). Events are
// signals with the suite's event names; arguments by reference reach the
// inner control that raised them.
#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "grid/FlexGrid.h"
#include "grid/ZkDbGridSql.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class PictureBox;
namespace ado {
class Field;
}

class ZkDbGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ConString READ ConString WRITE setConString)
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(QString PrimaryKey READ PrimaryKey WRITE setPrimaryKey)
    Q_PROPERTY(int Find READ Find WRITE setFind)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(long AlignCommandBar READ AlignCommandBar WRITE setAlignCommandBar)
    Q_PROPERTY(long AlignFilterBar READ AlignFilterBar WRITE setAlignFilterBar)
    Q_PROPERTY(long PageSize READ PageSize WRITE setPageSize)
    Q_PROPERTY(bool AnchoColFijo READ AnchoColFijo WRITE setAnchoColFijo)
    Q_PROPERTY(QString CamposSel READ CamposSel WRITE setCamposSel)
    Q_PROPERTY(QString Campos READ Campos WRITE setCampos)
    Q_PROPERTY(QString OrdinalSel READ OrdinalSel WRITE setOrdinalSel)
    Q_PROPERTY(bool Columnas READ Columnas WRITE setColumnas)
    Q_PROPERTY(bool OcultarOrdenar READ OcultarOrdenar WRITE setOcultarOrdenar)
    Q_PROPERTY(QString OrderBy READ OrderBy WRITE setOrderBy)
    Q_PROPERTY(int OrdenSent READ OrdenSent WRITE setOrdenSent)
    Q_PROPERTY(long PaginaActual READ PaginaActual)
    Q_PROPERTY(long UltimaPagina READ UltimaPagina)
    Q_PROPERTY(int FormatDate READ FormatDate WRITE setFormatDate)

public:
    // The search box's placeholder.
    static inline const QString kPlaceholder = QStringLiteral("Ingrese el texto a buscar...");

    explicit ZkDbGrid(QWidget* parent = nullptr);
    ~ZkDbGrid() override;

    // ---- public variables ----------------------------------------------------
    FlexGrid* MsFlexGrid = nullptr;
    QLineEdit* txtEdit = nullptr;
    QString pConnString;
    bool pColorIntercalado = false;
    bool pPintaFilaSel = false;
    QString pCamposTotalizar;
    QString gCamposSum;
    QString gOperacion;
    QString gColumnaTotalF;
    QString gLeyendaTot;
    bool gTotalFinal = false;
    qint32 gColorTot = 0;
    bool gPintarFila = false;
    QString pOnlyObjectName;
    short prevRow = 0;

    // ---- properties ------------------------------------------------------------
    QString ConString() const { return pConnString; }
    void setConString(const QString& valor);
    QString sql() const { return m_.sql; }
    void setSql(const QString& valor);
    QString PrimaryKey() const { return m_.PrimaryKey; }
    void setPrimaryKey(const QString& valor);
    int Find() const { return m_.Find; }
    void setFind(int modo);
    int Order() const { return m_.Order; }
    void setOrder(int modo);
    long AlignCommandBar() const { return alignCommandBar_; }
    void setAlignCommandBar(long v);
    long AlignFilterBar() const { return alignFilterBar_; }
    void setAlignFilterBar(long v);
    long PageSize() const { return m_.PageSize; }
    void setPageSize(long v);
    bool AnchoColFijo() const { return anchoColFijo_; }
    void setAnchoColFijo(bool v);
    QString CamposSel() const { return m_.CamposSel; }
    void setCamposSel(const QString& v);
    QString Campos() const { return m_.Campos; }
    void setCampos(const QString& v);
    QString OrdinalSel() const { return ordinalSel_; }
    void setOrdinalSel(const QString& v);
    bool Columnas() const { return m_.Columnas; }
    void setColumnas(bool v);
    bool OcultarOrdenar() const { return m_.OcultarOrdenar; }
    void setOcultarOrdenar(bool v);
    QString OrderBy() const { return m_.OrderBy; }
    void setOrderBy(const QString& v);
    int OrdenSent() const { return m_.OrdenSent; }
    void setOrdenSent(int v);
    long PaginaActual() const { return m_.PaginaActual; }
    long UltimaPagina() const { return m_.UltimaPagina; }
    int FormatDate() const { return m_.FormatDate; }
    void setFormatDate(int v);

    // ---- design-time settings (the property bag) --------------------------------
    void InitProperties();
    void ReadProperties(const QVariantMap& bolsa);
    QVariantMap WriteProperties() const;

    // ---- members ---------------------------------------------------------------
    void LoadZkDBGrid();
    QString EquiCampo(const QString& Campo, bool Equivalencia) const { return m_.EquiCampo(Campo, Equivalencia); }
    void CargarCampos();
    void inicializa();
    void ImgOrdenAsc_Click();
    void ImgOrdenDesc_Click();
    void ImgOrdenN_Click();
    void CargarGrid();
    void AsignarOrdinal();
    void AjustarColumnas();
    void CargarPagina(std::int32_t Cual);
    void CargarPaginas();
    void ConfigurarFlexGridModern();
    void MostrarPaginaActual();
    // The final totals row (AsignarOrdinal adds it when gTotalFinal is set).
    void TotalizadorFinal();
    // The first column whose title (row 0) is Titulo, trimmed and ignoring
    // case; Grid->Cols() when none.
    static int IndexColGrid(const QString& Titulo, FlexGrid* Grid);
    // The column chooser and the stored choice of columns (TA_CONFIG_FORM).
    void cmdColumnas_Click();
    void LeerCampos();
    void GrabaCampos();
    // The grid's own spreadsheet export, its progress painted into PicMsg.
    void ExportarExcelPorRsOSCX(const QString& sql, bool Preview = false, const QString& ElTitulo = QString(),
                                const QString& ElTitulo1 = QString(), const QString& ElNombre = QString(),
                                PictureBox* PicMsg = nullptr, short cantHojas = 0,
                                const QString& CamposTotaliza = QString());

    // ---- handlers of the constituent controls (the buttons and keys call them) --
    void cmdPrimero_Click();
    void cmdAnterior_Click();
    void cmdSiguiente_Click();
    void cmdUltimo_Click();
    void cboPagSelect_Click();
    void CboRegistros_Click();
    void CboRegistros_KeyDown(int KeyCode);
    void CmdCancel_Click() { mCancelar_ = true; }
    // Toolbar keys "BUSCAR", "ACTUALIZAR", "AJUSTACOL", "Excel".
    void Toolbar1_ButtonClick(const QString& clave);
    // Drop-down item 1 or 2 of Toolbar1 (barra 1) or Toolbar2 (barra 2).
    void ButtonMenuClick(int barra, int item);
    void BuscarEnGrilla();
    void MSFlexGrid1_KeyDown(int& KeyCode, int& Shift);

    // The texts of a column of a page as the grid shows them, and the
    // column's alignment (the grid's codes; -1 general): numbers with the
    // column's decimals, right-aligned.
    struct ColumnaMostrada {
        QStringList textos;
        int alineacion = -1;
    };
    static ColumnaMostrada MuestraColumna(const ado::Field& campo, const QVector<QVariant>& valores);

    // The query model and SQL state (read by tests and the column chooser).
    const ZkDbGridSql& motor() const { return m_; }
    bool Cancelado() const { return mCancelar_; }

signals:
    void PropertyChanged(const QString& nombre);
    void PaginaCargada(std::int32_t& PageNumber);
    void ColumnasAjustadas();
    void MsFlexGridClick();
    void MsFlexGridDblClick();
    void MsFlexGridGotFocus();
    void MsFlexGridLostFocus();
    void MsFlexGridEnterCell();
    void MSFlexGridKeyDown(int& KeyCode, int& Shift);
    void MSFlexGridKeyPress(int& KeyAscii);
    void MSFlexGridLeaveCell();
    void MSFlexGridMouseDown(int& Button, int& Shift, float& X, float& Y);
    void MSFlexGridRowColChange();
    void MSFlexGridKeyUp(int& KeyCode, int& Shift);
    void txtEditChange();
    void txtEditClick();
    void txtEditDblClick();
    void txtEditGotFocus();
    void txtEditLostFocus();
    void txtEditKeyDown(int& KeyCode, int& Shift);
    void txtEditKeyPress(int& KeyAscii);
    void txtEditMouseDown(int& Button, int& Shift, float& X, float& Y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // A row painted light grey, or white again, from column 1 on; the control's
    // own code may use them.
    void ResaltarFila(short Fila);
    void QuitarResaltadoFila(short Fila);

private:
    void construye();
    void Resize();
    void MarcarColumnaOrden();
    void MarcaMenu(QMenu* menu, int modo);
    void seleccionaPagina(int indice);
    void limpiaPaginas();
    void entraCelda();
    // A click on a column's title sorts the rows by it, as the ordering images do.
    void ordenaPorTitulo(int columna);
    QStringList titulosColumnas() const;

    ZkDbGridSql m_;
    long alignCommandBar_ = 2;
    long alignFilterBar_ = 1;
    bool anchoColFijo_ = false;
    QString ordinalSel_;
    bool mCambiandoCombos_ = false;
    bool mCancelar_ = false;
    int indicePagina_ = -1;
    // The records are being counted (events are let through meanwhile):
    // clicks on the pager, the page list, the page size and the search wait.
    bool contando_ = false;
    // The column probe of the last load did not open.
    bool sondaFallida_ = false;
    // The editor is handling a key a host's handler put in place of another.
    bool teclaCambiada_ = false;
    short contadorArriba_ = 0;
    short contadorAbajo_ = 0;

public:
    // Constituent controls, named as in the suite.
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panel1 = nullptr;
    QFrame* FrmFiltros = nullptr;
    QPushButton* CmdCancel = nullptr;
    PictureBox* PicMsg = nullptr;
    QLineEdit* txtBuscar = nullptr;
    QComboBox* CboRegistros = nullptr;
    QComboBox* CboFiltroCampo = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QMenu* MenuBuscar = nullptr;
    QProgressBar* Pbar = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* FrmComandos = nullptr;
    QComboBox* cboPagSelect = nullptr;
    QPushButton* cmdColumnas = nullptr;
    QPushButton* cmdPrimero = nullptr;
    QPushButton* cmdAnterior = nullptr;
    QPushButton* cmdSiguiente = nullptr;
    QPushButton* cmdUltimo = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QMenu* MenuOrden = nullptr;
    QLabel* LblTotalReg = nullptr;
    QToolButton* ImgOrdenN = nullptr;
    QToolButton* ImgOrdenAsc = nullptr;
    QToolButton* ImgOrdenDesc = nullptr;
    QLabel* lblPagSelect = nullptr;
    QLabel* lblPaginas = nullptr;
    QFrame* Shape1 = nullptr;
};
