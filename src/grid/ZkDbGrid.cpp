/*
 * Shows the result of a host's SQL statement one page at a time in a grid, with search, ordering,
 * page size, totals and export to Excel. LoadZkDBGrid probes the statement for its columns,
 * CargarPaginas counts the rows and fills the page list, and choosing an entry of that list leads
 * to CargarGrid, which asks m_ for the page's query, reads the rows and binds them as texts. The
 * steps share m_, which holds statement, filter, order, page and total; a total of 0 there makes
 * CargarPaginas count again. Counting lets user events through, so contando_ turns page commands
 * away until it ends. indicePagina_ remembers which page was last chosen and decides whether a
 * selection loads anything.
 */
#include "grid/ZkDbGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/Locale.h"
#include "platform/vb/StepRunner.h"
#include "startup/config/Formatos.h"
#include "startup/config/PictureBox.h"
#include "ui/ControlProperties.h"

using zkgrid::Trim;

namespace {

const QString kAviso = QStringLiteral("Aviso al Usuario");

// The button face (&H8000000F) of alternate rows, read from the palette when
// the rows are painted: a colour fixed before the application exists is black.
QColor sombreado() { return ui::toQColor(ui::vbButtonFace); }
const QColor kAmarillo(255, 255, 0);                        // &HFFFF
const QColor kOrdenAsc(217, 246, 210);
const QColor kOrdenDesc(238, 214, 238);
const QColor kMarcaBusqueda(192, 232, 232);
const QColor kCian(0, 255, 255);                            // &HFFFF00
const QColor kBlanco(255, 255, 255);
const QColor kGrisClaro(192, 192, 192);                     // &HC0C0C0

// The grid's error reporter; CargarCampos passes the error alone.
int reportaError(const vb::VbError& e, const QString& rutina)
{
    return rutina.isEmpty() ? ReportaError(e) : ReportaError(e, rutina);
}

using prompt::Ignora;

// Runs the waiting events in the middle of a long job, so that the progress bar is painted and
// clicks are taken. Other slots of this grid can therefore run inside the call, which is what
// contando_ guards against.
void dejaPasar()
{
    QCoreApplication::processEvents();
}

int pix(double twips)
{
    return int(twips / 15.0 + 0.5);
}

// Wait cursor for the length of a block. Override cursors form a stack, so each one set needs its
// own restore; doing it in the destructor covers a block left by an exception too.
class CursorEspera {
public:
    CursorEspera()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorEspera()
    {
        if (qApp)
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

// ---- how a column of a page is shown --------------------------------------------------

namespace {

// A number held as a number (a text holding digits is a text).
bool esNumero(const QVariant& v)
{
    const int t = v.typeId();
    return t != QMetaType::QString && t != QMetaType::QByteArray && t != QMetaType::Bool && vb::IsNumeric(v);
}

// A column of one of these types counts as numeric without a look at its values. A type outside
// the list is not ruled out: MuestraColumna then decides by the values.
bool esTipoNumerico(int tipo)
{
    switch (tipo) {
    case ado::adTinyInt:
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adBigInt:
    case ado::adUnsignedTinyInt:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adNumeric:
        return true;
    default:
        return false;
    }
}

// Decimals a number is written with (at most 15 significant digits).
int decimalesDe(const QVariant& v)
{
    // Currency, Double and Float are measured by their written form; another type counts as having
    // no decimals.
    if (v.metaType() == QMetaType::fromType<vb::Currency>() || v.typeId() == QMetaType::Double
        || v.typeId() == QMetaType::Float) {
        const QString t = textosql::TextoDe(v);
        // Counts what follows the locale's decimal sign: in "12,5", with a comma as sign, the size
        // is 4 and the position 2, so 4 - 2 - 1 = 1 decimal. Without the sign there are 0.
        const int coma = int(t.indexOf(vb::Locale::current().decimal));
        return coma < 0 ? 0 : int(t.size()) - coma - 1;
    }
    return 0;
}

} // namespace

// Turns one column of a page into texts, one for each value and in the same order, nulls included,
// because CargarGrid picks them by row number.
ZkDbGrid::ColumnaMostrada ZkDbGrid::MuestraColumna(const ado::Field& campo, const QVector<QVariant>& valores)
{
    ColumnaMostrada m;
    m.textos.reserve(valores.size());
    // A column of numbers: every value with the column's decimals (its scale,
    // or the most decimals among the page's values when the column has none),
    // right-aligned, as the grid shows numbers.
    bool numeros = esTipoNumerico(campo.Type());
    // Tells a column of numbers from one holding nothing but nulls. In the latter the loop finds
    // nothing against numbers, so numeros would stay true; without a single value seen the column
    // is shown as text.
    bool alguno = false;
    if (!numeros) {
        numeros = true;
        for (const QVariant& v : valores) {
            if (v.isNull() || !v.isValid())
                continue;
            alguno = true;
            if (!esNumero(v)) {
                numeros = false;
                break;
            }
        }
        numeros = numeros && alguno;
    }
    if (!numeros) {
        for (const QVariant& v : valores)
            m.textos << textosql::TextoDe(v);
        return m;
    }
    // The declared scale is used for adNumeric and adDecimal alone. With another type, or a scale
    // of 0, the decimals come from the values: 1.5, 2.25 and 3 in a column of doubles give a scale
    // of 2 and are shown with two decimals each.
    int escala = (campo.Type() == ado::adNumeric || campo.Type() == ado::adDecimal) ? int(campo.NumericScale()) : 0;
    if (escala <= 0)
        for (const QVariant& v : valores)
            escala = qMax(escala, decimalesDe(v));
    // A scale of 2 gives the pattern "0.00"; a scale of 0 gives "0", without a decimal sign.
    const QString formato = escala > 0 ? QStringLiteral("0.") + QString(escala, QLatin1Char('0')) : QStringLiteral("0");
    for (const QVariant& v : valores) {
        // A numeric column may still hold values that are not numbers, such as nulls; those take
        // the plain text and are not formatted.
        m.textos << (esNumero(v) ? vb::Format(v, formato) : textosql::TextoDe(v));
    }
    m.alineacion = 7;
    return m;
}

// ---- creation ---------------------------------------------------------------------

ZkDbGrid::ZkDbGrid(QWidget* parent) : QWidget(parent)
{
    // Comes first: the statements below work on the child widgets it creates.
    construye();
    // Creation: errors ignored statement by statement.
    Ignora([&] { m_.PaginaActual = 1; });
    Ignora([&] { m_.CamposSel.clear(); });
    Ignora([&] { CboRegistros->setEditText(QString()); });
    MsFlexGrid = findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
    // The grid and the editor are fetched by the object names construye gave them, so a name
    // changed there has to be changed here as well.
    txtEdit = findChild<QLineEdit*>(QStringLiteral("txtEdit1"));
    // The control stays disabled until LoadZkDBGrid enables it; inicializa disables it again.
    Ignora([&] { setEnabled(false); });
    Ignora([&] { ConfigurarFlexGridModern(); });
    InitProperties();
}

// The shared data-access object belongs to the whole program: it stays open
// when a grid goes away.
ZkDbGrid::~ZkDbGrid()
{
    // The widget base class destroys the children after this: a focus that
    // leaves the grid or its editor then must not reach this object's slots
    // and signals any more.
    if (MsFlexGrid)
        MsFlexGrid->blockSignals(true);
    if (txtEdit) {
        txtEdit->removeEventFilter(this);
        txtEdit->blockSignals(true);
    }
}

// Creates the child widgets and connects them. MsFlexGrid and txtEdit are not set yet while this
// runs, so the connections are made on the local grid and editor; the lambdas read the members
// later, when a signal arrives. The filter frame is laid out by coordinates, the command frame by
// a horizontal layout.
void ZkDbGrid::construye()
{
    setObjectName(QStringLiteral("ZkDbGrid"));
    resize(800, 400);

    FrmFiltros = new QFrame(this);
    FrmFiltros->setObjectName(QStringLiteral("FrmFiltros"));
    FrmFiltros->setGeometry(0, 0, 800, 36);

    Image1 = new QLabel(FrmFiltros);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    Image1->setGeometry(4, 10, 16, 16);

    txtBuscar = new QLineEdit(FrmFiltros);
    txtBuscar->setObjectName(QStringLiteral("txtBuscar"));
    txtBuscar->setGeometry(24, 6, 200, 24);
    txtBuscar->installEventFilter(this);
    connect(txtBuscar, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Change: the placeholder (or nothing) in colour 2, a search text in black.
        const bool marcador = t.isEmpty() || QString::compare(t, kPlaceholder, Qt::CaseInsensitive) == 0;
        ui::SetForeColor(txtBuscar, marcador ? 2 : 0);
    });

    CboFiltroCampo = new QComboBox(FrmFiltros);
    CboFiltroCampo->setObjectName(QStringLiteral("CboFiltroCampo"));
    CboFiltroCampo->setGeometry(228, 6, 130, 24);

    Label1 = new QLabel(QStringLiteral("Registros:"), FrmFiltros);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(364, 6, 60, 24);

    CboRegistros = new QComboBox(FrmFiltros);
    CboRegistros->setObjectName(QStringLiteral("CboRegistros"));
    CboRegistros->setEditable(true);
    CboRegistros->setInsertPolicy(QComboBox::NoInsert);
    CboRegistros->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                            QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"),
                            QStringLiteral("45"), QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"),
                            QStringLiteral("1000"), QStringLiteral("2000")});
    // What is typed stays as typed: no list entry completes it ("1" is 1, not 10).
    CboRegistros->setCompleter(nullptr);
    CboRegistros->setGeometry(424, 6, 64, 24);
    // The box holds the focus and hands the keys to its line itself, past
    // the line's filters: both are watched, whichever gets the key.
    CboRegistros->installEventFilter(this);
    CboRegistros->lineEdit()->installEventFilter(this);
    // The signal activated comes from a user's choice and not from setCurrentIndex or setEditText,
    // so the code can write the page size into the box without starting a load.
    connect(CboRegistros, &QComboBox::activated, this, [this](int) { CboRegistros_Click(); });

    Toolbar1 = new QToolBar(FrmFiltros);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    // The toolbar texts show as tooltips.
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setIconSize(QSize(16, 16));
    // The key is stored as the action's data, which is what the toolbar's handler passes on to
    // Toolbar1_ButtonClick.
    auto boton = [this](QToolBar* barra, const QString& clave, const QString& texto, QStyle::StandardPixmap icono) {
        QAction* a = barra->addAction(style()->standardIcon(icono), texto);
        a->setObjectName(clave);
        a->setData(clave);
        a->setToolTip(texto);
        return a;
    };
    QAction* buscar = boton(Toolbar1, QStringLiteral("BUSCAR"), QStringLiteral("Buscar"), QStyle::SP_FileDialogContentsView);
    MenuBuscar = new QMenu(this);
    MenuBuscar->setObjectName(QStringLiteral("MenuBuscar"));
    QAction* actual = MenuBuscar->addAction(QStringLiteral("  Buscar en Página Actual"));
    actual->setData(QStringLiteral("ActualPage"));
    QAction* todas = MenuBuscar->addAction(QStringLiteral("  Buscar en todas las Páginas"));
    todas->setData(QStringLiteral("AllPage"));
    // The arguments are the toolbar (1 search, 2 ordering) and the item's position from 1. The
    // position becomes the value of Find, 1 for the page shown and 2 for all pages, so the items
    // must keep this order.
    connect(actual, &QAction::triggered, this, [this] { ButtonMenuClick(1, 1); });
    connect(todas, &QAction::triggered, this, [this] { ButtonMenuClick(1, 2); });
    buscar->setMenu(MenuBuscar);
    if (auto* tb = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(buscar)))
        tb->setPopupMode(QToolButton::MenuButtonPopup);
    boton(Toolbar1, QStringLiteral("ACTUALIZAR"), QStringLiteral("Actualizar"), QStyle::SP_BrowserReload);
    boton(Toolbar1, QStringLiteral("AJUSTACOL"), QStringLiteral("Ajustar Columnas"), QStyle::SP_ToolBarHorizontalExtensionButton);
    boton(Toolbar1, QStringLiteral("Excel"), QStringLiteral("Exportar a Excel"), QStyle::SP_DialogSaveButton);
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* a) {
        if (a->menu() || !a->data().isValid() || a->parent() != Toolbar1)
            return;
        Toolbar1_ButtonClick(a->data().toString());
    });
    Toolbar1->setGeometry(494, 4, 140, 28);

    CmdCancel = new QPushButton(QStringLiteral("Cancelar carga..."), FrmFiltros);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // A first position only: Resize puts the button to the right of Toolbar1, and PicMsg and Pbar
    // to the right of the button.
    CmdCancel->setGeometry(0, 6, 110, 24);
    CmdCancel->hide();
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });

    PicMsg = new PictureBox(FrmFiltros);
    PicMsg->setObjectName(QStringLiteral("PicMsg"));
    PicMsg->setFont(QFont(QStringLiteral("Calibri")));
    PicMsg->setGeometry(0, 6, 100, 24);
    PicMsg->hide();

    Pbar = new QProgressBar(FrmFiltros);
    Pbar->setObjectName(QStringLiteral("Pbar"));
    Pbar->setTextVisible(false);
    Pbar->setGeometry(0, 6, 100, 24);
    Pbar->hide();

    auto* grid = new FlexGrid(this);
    grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    grid->setGeometry(3, 40, 794, 280);
    // With pPintaFilaSel the current cell is painted cyan and bold on a click or on entering it.
    // Leaving it sets white and normal weight; the colour it had before is not remembered.
    connect(grid, &FlexGrid::Click, this, [this] {
        if (pPintaFilaSel) {
            Ignora([&] { MsFlexGrid->setCellBackColor(kCian); });
            Ignora([&] { MsFlexGrid->setCellFontBold(true); });
        }
        emit MsFlexGridClick();
    });
    connect(grid, &FlexGrid::EnterCell, this, [this] { entraCelda(); });
    connect(grid, &FlexGrid::LeaveCell, this, [this] {
        if (pPintaFilaSel) {
            Ignora([&] { MsFlexGrid->setCellBackColor(kBlanco); });
            Ignora([&] { MsFlexGrid->setCellFontBold(false); });
        }
        emit MSFlexGridLeaveCell();
    });
    connect(grid, &FlexGrid::DblClick, this, &ZkDbGrid::MsFlexGridDblClick);
    connect(grid, &FlexGrid::GotFocus, this, &ZkDbGrid::MsFlexGridGotFocus);
    connect(grid, &FlexGrid::LostFocus, this, &ZkDbGrid::MsFlexGridLostFocus);
    connect(grid, &FlexGrid::RowColChange, this, &ZkDbGrid::MSFlexGridRowColChange);
    // The key is passed on by reference through this and the following signals, so a host's
    // handler can change it.
    connect(grid, &FlexGrid::KeyPress, this, [this](int& k) { emit MSFlexGridKeyPress(k); });
    connect(grid, &FlexGrid::KeyUp, this, [this](int& k, int& s) { emit MSFlexGridKeyUp(k, s); });
    connect(grid, &FlexGrid::MouseDown, this,
            [this](int& b, int& s, float& x, float& y) { emit MSFlexGridMouseDown(b, s, x, y); });
    connect(grid, &FlexGrid::KeyDown, this, [this](int& k, int& s) { MSFlexGrid1_KeyDown(k, s); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { ordenaPorTitulo(c); });

    auto* editor = new QLineEdit(this);
    editor->setObjectName(QStringLiteral("txtEdit1"));
    editor->hide();
    // With tracking on, moves arrive without a button held too; eventFilter relays them through
    // txtEditMouseDown with button 0.
    editor->setMouseTracking(true);
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textChanged, this, [this] { emit txtEditChange(); });

    FrmComandos = new QFrame(this);
    FrmComandos->setObjectName(QStringLiteral("FrmComandos"));
    FrmComandos->setGeometry(0, 330, 800, 36);
    auto* fila = new QHBoxLayout(FrmComandos);
    fila->setContentsMargins(4, 2, 4, 2);
    fila->setSpacing(4);

    lblPagSelect = new QLabel(QStringLiteral("Página:"), FrmComandos);
    lblPagSelect->setObjectName(QStringLiteral("lblPagSelect"));
    cboPagSelect = new QComboBox(FrmComandos);
    cboPagSelect->setObjectName(QStringLiteral("cboPagSelect"));
    cboPagSelect->setMinimumWidth(60);
    // indicePagina_ is set before the handler runs. The handler calls MostrarPaginaActual, which
    // selects the same index again; finding it already current, seleccionaPagina does not call the
    // handler a second time, and the page is loaded once.
    connect(cboPagSelect, &QComboBox::activated, this, [this](int i) {
        indicePagina_ = i;
        cboPagSelect_Click();
    });
    auto pager = [this](const QString& nombre, const QString& tip, QStyle::StandardPixmap icono) {
        auto* b = new QPushButton(FrmComandos);
        b->setObjectName(nombre);
        b->setIcon(style()->standardIcon(icono));
        b->setToolTip(tip);
        b->setFixedWidth(32);
        return b;
    };
    cmdPrimero = pager(QStringLiteral("cmdPrimero"), QStringLiteral("Primer Página"), QStyle::SP_MediaSkipBackward);
    cmdAnterior = pager(QStringLiteral("cmdAnterior"), QStringLiteral("Página Anterior"), QStyle::SP_MediaSeekBackward);
    lblPaginas = new QLabel(QStringLiteral("Página 1 de 1"), FrmComandos);
    lblPaginas->setObjectName(QStringLiteral("lblPaginas"));
    cmdSiguiente = pager(QStringLiteral("cmdSiguiente"), QStringLiteral("Página Siguiente"), QStyle::SP_MediaSeekForward);
    cmdUltimo = pager(QStringLiteral("cmdUltimo"), QStringLiteral("Última Página"), QStyle::SP_MediaSkipForward);
    connect(cmdPrimero, &QPushButton::clicked, this, [this] { cmdPrimero_Click(); });
    connect(cmdAnterior, &QPushButton::clicked, this, [this] { cmdAnterior_Click(); });
    connect(cmdSiguiente, &QPushButton::clicked, this, [this] { cmdSiguiente_Click(); });
    connect(cmdUltimo, &QPushButton::clicked, this, [this] { cmdUltimo_Click(); });

    cmdColumnas = new QPushButton(QStringLiteral("Columnas"), FrmComandos);
    cmdColumnas->setObjectName(QStringLiteral("cmdColumnas"));
    cmdColumnas->hide();
    connect(cmdColumnas, &QPushButton::clicked, this, [this] { cmdColumnas_Click(); });

    auto imagen = [this](const QString& nombre, const QString& tip, const QString& texto) {
        auto* b = new QToolButton(FrmComandos);
        b->setObjectName(nombre);
        b->setText(texto);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    ImgOrdenN = imagen(QStringLiteral("ImgOrdenN"), QStringLiteral("Orden Natural"), QStringLiteral("\u2195"));
    ImgOrdenAsc = imagen(QStringLiteral("ImgOrdenAsc"), QStringLiteral("Orden Ascendente"), QStringLiteral("\u25B2"));
    ImgOrdenDesc = imagen(QStringLiteral("ImgOrdenDesc"), QStringLiteral("Orden Descendente"), QStringLiteral("\u25BC"));
    connect(ImgOrdenN, &QToolButton::clicked, this, [this] { ImgOrdenN_Click(); });
    connect(ImgOrdenAsc, &QToolButton::clicked, this, [this] { ImgOrdenAsc_Click(); });
    connect(ImgOrdenDesc, &QToolButton::clicked, this, [this] { ImgOrdenDesc_Click(); });

    Toolbar2 = new QToolBar(FrmComandos);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setIconSize(QSize(16, 16));
    QAction* orden = boton(Toolbar2, QStringLiteral("Orden"), QStringLiteral("Opciones de Ordenamiento"),
                           QStyle::SP_FileDialogListView);
    MenuOrden = new QMenu(this);
    MenuOrden->setObjectName(QStringLiteral("MenuOrden"));
    QAction* individual = MenuOrden->addAction(QStringLiteral("  Ordemaniento Individual"));
    individual->setData(QStringLiteral("ActualPage"));
    QAction* multiple = MenuOrden->addAction(QStringLiteral("  Ordenamiento Múltiple"));
    multiple->setData(QStringLiteral("AllPage"));
    // Here the position becomes the value of Order: 1 for individual ordering, 2 for multiple.
    connect(individual, &QAction::triggered, this, [this] { ButtonMenuClick(2, 1); });
    connect(multiple, &QAction::triggered, this, [this] { ButtonMenuClick(2, 2); });
    orden->setMenu(MenuOrden);
    if (auto* tb = qobject_cast<QToolButton*>(Toolbar2->widgetForAction(orden)))
        tb->setPopupMode(QToolButton::MenuButtonPopup);

    LblTotalReg = new QLabel(QStringLiteral("Total Reg: "), FrmComandos);
    LblTotalReg->setObjectName(QStringLiteral("LblTotalReg"));
    Shape1 = new QFrame(FrmComandos);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::VLine);

    fila->addWidget(lblPagSelect);
    fila->addWidget(cboPagSelect);
    fila->addWidget(cmdPrimero);
    fila->addWidget(cmdAnterior);
    fila->addWidget(lblPaginas);
    fila->addWidget(cmdSiguiente);
    fila->addWidget(cmdUltimo);
    fila->addWidget(Shape1);
    fila->addWidget(cmdColumnas);
    fila->addWidget(ImgOrdenN);
    fila->addWidget(ImgOrdenAsc);
    fila->addWidget(ImgOrdenDesc);
    fila->addWidget(Toolbar2);
    fila->addStretch(1);
    fila->addWidget(LblTotalReg);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(Panel1, 1);
}

// ---- properties -------------------------------------------------------------------

void ZkDbGrid::setConString(const QString& valor)
{
    DB_Dll& db = gDB();
    // The connection is shared by the program, so the string is used only when none is open. With
    // one open, valor is not used: the connection is merely asked for its default database, and an
    // error in that is ignored.
    if (!db.gOpenFlag)
        db.OpenServerADODB(false, ado::adUseClient, valor, true, true);
    else
        Ignora([&] { (void)db.gCnn.DefaultDatabase(); });
    emit PropertyChanged(QStringLiteral("ConString"));
}

void ZkDbGrid::setSql(const QString& valor)
{
    // A space is added after the statement. ReadProperties assigns the saved text to m_.sql
    // directly, so saving and reading it back does not add another space each time.
    m_.sql = valor + QLatin1Char(' ');
    emit PropertyChanged(QStringLiteral("sql"));
}

void ZkDbGrid::setPrimaryKey(const QString& valor)
{
    m_.PrimaryKey = valor;
    emit PropertyChanged(QStringLiteral("PrimaryKey"));
}

// Puts the mark "» " on item modo, counted from 1, and takes it off the other one; it expects
// menus of two items. A mode outside the menu throws error 35600, which ReadProperties swallows.
void ZkDbGrid::MarcaMenu(QMenu* menu, int modo)
{
    const QList<QAction*> items = menu->actions();
    if (modo < 1 || modo > items.size())
        throw vb::VbError(35600, QStringLiteral("Índice fuera de los límites"));
    // Removes an old mark before the new one is set, so marking an item twice does not double it:
    // both "  Buscar en Página Actual" and the marked form give the bare words.
    auto limpio = [](QString t) { return Trim(t.remove(QStringLiteral("» "))); };
    QAction* elegido = items.at(modo - 1);
    elegido->setText(QStringLiteral("» ") + limpio(elegido->text()));
    // Position of the other item, counted from 0: mode 1 leaves item 1, mode 2 leaves item 0.
    QAction* otro = items.at(modo == 1 ? 1 : 0);
    otro->setText(limpio(otro->text()));
}

void ZkDbGrid::setFind(int modo)
{
    m_.Find = modo;
    MarcaMenu(MenuBuscar, modo);
    emit PropertyChanged(QStringLiteral("Find"));
}

void ZkDbGrid::setOrder(int modo)
{
    m_.Order = modo;
    MarcaMenu(MenuOrden, modo);
    emit PropertyChanged(QStringLiteral("Order"));
}

void ZkDbGrid::setAlignCommandBar(long v)
{
    // Stored and announced only; the bars take their new places at the next Resize.
    alignCommandBar_ = v;
    emit PropertyChanged(QStringLiteral("AlignCommandBar"));
}

void ZkDbGrid::setAlignFilterBar(long v)
{
    alignFilterBar_ = v;
    emit PropertyChanged(QStringLiteral("AlignFilterBar"));
}

void ZkDbGrid::setPageSize(long v)
{
    // Neither counts nor loads: the size is used by the next CargarPaginas and CargarGrid. The
    // same holds for the other query properties set below.
    m_.PageSize = v;
    emit PropertyChanged(QStringLiteral("PageSize"));
}

void ZkDbGrid::setAnchoColFijo(bool v)
{
    anchoColFijo_ = v;
    emit PropertyChanged(QStringLiteral("AnchoColFijo"));
}

void ZkDbGrid::setCamposSel(const QString& v)
{
    m_.CamposSel = v;
    emit PropertyChanged(QStringLiteral("CamposSel"));
}

void ZkDbGrid::setCampos(const QString& v)
{
    m_.Campos = v;
    emit PropertyChanged(QStringLiteral("Campos"));
}

void ZkDbGrid::setOrdinalSel(const QString& v)
{
    ordinalSel_ = v;
    emit PropertyChanged(QStringLiteral("OrdinalSel"));
}

void ZkDbGrid::setColumnas(bool v)
{
    m_.Columnas = v;
    emit PropertyChanged(QStringLiteral("Columnas"));
}

void ZkDbGrid::setOcultarOrdenar(bool v)
{
    m_.OcultarOrdenar = v;
    emit PropertyChanged(QStringLiteral("OcultarOrdenar"));
}

void ZkDbGrid::setOrderBy(const QString& v)
{
    m_.OrderBy = v;
    emit PropertyChanged(QStringLiteral("OrderBy"));
}

void ZkDbGrid::setOrdenSent(int v)
{
    m_.OrdenSent = v;
    emit PropertyChanged(QStringLiteral("OrdenSent"));
}

void ZkDbGrid::setFormatDate(int v)
{
    m_.FormatDate = v;
    emit PropertyChanged(QStringLiteral("FormatDate"));
}

// ---- property bag -------------------------------------------------------------------

void ZkDbGrid::InitProperties()
{
    m_.sql.clear();
    m_.PrimaryKey = QStringLiteral("ID");
    // Searching in all pages and individual ordering are the starting modes. They are assigned
    // straight to m_, without a menu mark or a PropertyChanged signal, both of which come from
    // setFind and setOrder.
    m_.Find = 2;
    m_.Order = 1;
    alignCommandBar_ = 2;
    alignFilterBar_ = 1;
    m_.PageSize = 4000;
    m_.FormatDate = 103;
}

void ZkDbGrid::ReadProperties(const QVariantMap& b)
{
    // Gives the stored value, or the default when the bag lacks the key. Each property is read in
    // its own Ignora, so one that fails does not keep the following ones from being read.
    auto lee = [&](const char* clave, const QVariant& porDefecto) {
        return b.contains(QLatin1String(clave)) ? b.value(QLatin1String(clave)) : porDefecto;
    };
    Ignora([&] { m_.sql = lee("SQL", QString()).toString(); });
    Ignora([&] { m_.PrimaryKey = lee("PrimaryKey", QStringLiteral("ID")).toString(); });
    Ignora([&] { setFind(lee("Find", 2).toInt()); });
    Ignora([&] { setOrder(lee("Order", 1).toInt()); });
    Ignora([&] { alignCommandBar_ = lee("AlignCommandBar", 2).toInt(); });
    Ignora([&] { alignFilterBar_ = lee("AlignFilterBar", 1).toInt(); });
    // A bag without this key gives 5 rows a page; the 4000 of InitProperties holds as long as no
    // bag is read.
    Ignora([&] { m_.PageSize = lee("PageSize", 5).toInt(); });
    Ignora([&] { anchoColFijo_ = lee("AnchoColFijo", true).toBool(); });
    Ignora([&] { m_.CamposSel = lee("CamposSel", QString()).toString(); });
    Ignora([&] { m_.Campos = lee("Campos", QString()).toString(); });
    Ignora([&] { ordinalSel_ = lee("OrdinalSel", QString()).toString(); });
    Ignora([&] { setColumnas(lee("Columnas", false).toBool()); });
    Ignora([&] { setOcultarOrdenar(lee("OcultarOrdenar", false).toBool()); });
    Ignora([&] { setOrderBy(lee("OrderBy", QString()).toString()); });
    Ignora([&] { setOrdenSent(lee("OrdenSent", 0).toInt()); });
    Ignora([&] { setFormatDate(lee("FormatDate", 103).toInt()); });
}

// Find, Order and the two alignments are left out when they have their default. The values tested
// here must stay equal to the defaults in ReadProperties (2, 1, 2 and 1), or a value left out
// would come back as another one.
QVariantMap ZkDbGrid::WriteProperties() const
{
    QVariantMap b;
    b.insert(QStringLiteral("SQL"), m_.sql);
    b.insert(QStringLiteral("PrimaryKey"), m_.PrimaryKey);
    if (m_.Find != 2)
        b.insert(QStringLiteral("Find"), m_.Find);
    if (m_.Order != 1)
        b.insert(QStringLiteral("Order"), m_.Order);
    if (alignCommandBar_ != 2)
        b.insert(QStringLiteral("AlignCommandBar"), qlonglong(alignCommandBar_));
    if (alignFilterBar_ != 1)
        b.insert(QStringLiteral("AlignFilterBar"), qlonglong(alignFilterBar_));
    b.insert(QStringLiteral("PageSize"), qlonglong(m_.PageSize));
    b.insert(QStringLiteral("AnchoColFijo"), anchoColFijo_);
    b.insert(QStringLiteral("CamposSel"), m_.CamposSel);
    b.insert(QStringLiteral("Campos"), m_.Campos);
    b.insert(QStringLiteral("OrdinalSel"), ordinalSel_);
    b.insert(QStringLiteral("Columnas"), m_.Columnas);
    b.insert(QStringLiteral("OcultarOrdenar"), m_.OcultarOrdenar);
    b.insert(QStringLiteral("OrderBy"), m_.OrderBy);
    b.insert(QStringLiteral("OrdenSent"), m_.OrdenSent);
    b.insert(QStringLiteral("FormatDate"), m_.FormatDate);
    return b;
}

// ---- layout -----------------------------------------------------------------------

void ZkDbGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Resize();
}

// Works out the grid's top, height and width from the two alignments, then places the command bar
// under the grid and the message area beside the toolbar.
void ZkDbGrid::Resize()
{
    // All arithmetic in twips, as the control was laid out.
    const double H = height() * 15.0;
    const double W = width() * 15.0;
    const double SB = StatusBar1->sizeHint().height() * 15.0;
    Ignora([&] { StatusBar1->setGeometry(0, height() - pix(SB), width(), pix(SB)); });
    FlexGrid* g = MsFlexGrid;
    // The grid's present place is the starting point, and its size is kept when neither alignment
    // lies between 0 and 4.
    double top = g->y() * 15.0;
    double alto = g->height() * 15.0;
    double ancho = g->width() * 15.0;
    switch (alignCommandBar_) {
    case 0:
    case 2:
    case 3:
    case 4:
        // Room is left for the two bars and the status bar. A control 400 pixels high is 6000
        // twips; with a status bar of 20 pixels (300 twips) the grid gets 6000 - 1600 - 300 = 4100
        // twips, that is 273 pixels.
        alto = H - 1600 - SB;
        ancho = W - 100;
        break;
    case 1:
        alto = H - 1600 - SB;
        ancho = W - 100;
        top = FrmComandos->height() * 15.0;
        break;
    default:
        break;
    }
    switch (alignFilterBar_) {
    case 2:
        alto = H - 1600 - SB;
        ancho = W - 100;
        // Alignment 2 moves the filter bar below the grid; for the other values its position is
        // left alone and only its width follows the control.
        FrmFiltros->move(FrmFiltros->x(), pix(alto + 600));
        FrmFiltros->resize(pix(ancho), FrmFiltros->height());
        break;
    case 0:
    case 1:
    case 3:
    case 4:
        alto = H - 1600 - SB;
        ancho = W - 100;
        FrmFiltros->resize(pix(ancho), FrmFiltros->height());
        break;
    default:
        break;
    }
    // In a very small control the subtractions above give negative sizes, which are raised to 0
    // here.
    Ignora([&] { g->setGeometry(g->x(), pix(top), qMax(0, pix(ancho)), qMax(0, pix(alto))); });
    Ignora([&] {
        FrmComandos->setGeometry(FrmComandos->x(), pix(top + alto + 100), qMax(0, pix(ancho)), FrmComandos->height());
    });
    Ignora([&] {
        // Each widget is placed from the one before it, so the order counts: the button from the
        // toolbar, PicMsg from the button, and Pbar on the very place of PicMsg. CargarPaginas
        // hides PicMsg when it shows Pbar.
        const int cancelTop = Toolbar1->y() + pix(40);
        const int cancelLeft = Toolbar1->x() + Toolbar1->width() + pix(100);
        CmdCancel->move(cancelLeft, cancelTop);
        const int picLeft = CmdCancel->x() + CmdCancel->width() + pix(80);
        PicMsg->setGeometry(picLeft, CmdCancel->y(), qMax(0, FrmFiltros->width() - (picLeft + pix(40))), PicMsg->height());
        Pbar->setGeometry(PicMsg->x(), PicMsg->y(), PicMsg->width(), Pbar->height());
    });
}

// ---- the look of the grid ------------------------------------------------------------------

void ZkDbGrid::ConfigurarFlexGridModern()
{
    FlexGrid* g = MsFlexGrid;
    g->setFrameShape(QFrame::NoFrame);
    g->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    g->setShowGrid(true);
    g->setColores(QColor(250, 250, 250), QColor(230, 230, 230), QColor(220, 220, 220), QColor(200, 220, 255));
    g->setLineasFijas(QColor(180, 180, 180));
    g->setRectanguloFoco(false);
    g->setResaltaSiempre(true);
    g->modelo()->textoFijo = Qt::black;
    g->setFixedRows(1);
    // Row 0 must exist before it is made the current row below.
    if (g->Rows() < 1)
        g->setRows(1);
    // The current cell goes back to the corner. CargarGrid takes the ordering column from the
    // current one, so the first page after LoadZkDBGrid is asked for with column 0 and an empty
    // title.
    g->setRow(0);
    g->setCol(0);
    // The title row, from its first to its last column: bold and centred
    // (the columns of every page loaded later too).
    g->modelo()->setEstiloTitulo(true, 4);
    // Free selection: any block of cells; a click on a title selects its
    // column and makes it the current one (the ordering follows it).
    g->setSelectionMode(QAbstractItemView::ContiguousSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->verticalHeader()->setMinimumSectionSize(pix(300));
    g->verticalHeader()->setDefaultSectionSize(pix(300));
}

// ---- query model ----------------------------------------------------------------------

void ZkDbGrid::LoadZkDBGrid()
{
    // Start of a whole load. The order matters: the columns are learnt by CargarCampos before
    // CargarPaginas counts and shows a page, and the look is set in between, on the grid that is
    // about to be filled.
    m_.PreparaCarga();
    setEnabled(true);
    cmdColumnas->setVisible(m_.Columnas);
    const bool ver = !m_.OcultarOrdenar;
    ImgOrdenN->setVisible(ver);
    ImgOrdenDesc->setVisible(ver);
    ImgOrdenAsc->setVisible(ver);
    Toolbar2->setVisible(ver);
    CargarCampos();
    // A statement the server refused was reported once: no count follows.
    if (sondaFallida_)
        return;
    // A cancellation left over from an earlier load would make CargarPaginas return before
    // counting.
    mCancelar_ = false;
    // Asks for the button's own hidden state. isVisible would also be false while the window
    // itself is not on the screen yet, and the columns would then not be read.
    if (!cmdColumnas->isHidden())
        LeerCampos();
    ConfigurarFlexGridModern();
    CargarPaginas();
}

void ZkDbGrid::CargarCampos()
{
    vb::StepRunner run([](const vb::VbError& e) { return reportaError(e, QString()); });
    ado::Recordset rs;
    QString sonda;
    QVector<CampoSonda> campos;
    sondaFallida_ = false;
    run([&] {
        txtBuscar->setText(kPlaceholder);
        ui::SetForeColor(txtBuscar, 2);
        m_.mListaCampos.clear();
        CboFiltroCampo->clear();
        CboFiltroCampo->addItem(QStringLiteral("Todos"));
    });
    run([&] {
        sonda = m_.SentenciaSonda();
        gDB().AbrirRecordset(sonda, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    });
    run([&] {
        // A probe that did not open was reported by the data-access object:
        // nothing more to tell, and nothing to learn from it.
        if (rs.State() == ado::adStateClosed) {
            // LoadZkDBGrid reads this flag and stops before counting.
            sondaFallida_ = true;
            return vb::Step::Exit;
        }
        ado::Fields& fs = rs.fields();
        for (int i = 0; i < fs.Count(); ++i)
            campos << CampoSonda{fs.Item(i).Name(), fs.Item(i).Type()};
        return vb::Step::Next;
    });
    run([&] {
        // The field list must begin with one entry that is not a column: BuscarEnGrilla takes
        // entry k of the box as column k - 1.
        const QStringList combo = m_.CargarCamposDe(campos, sonda);
        CboFiltroCampo->clear();
        CboFiltroCampo->addItems(combo);
    });
    run([&] { gDB().CierraRecordset(rs); });
}

// ---- page list ----------------------------------------------------------------------

void ZkDbGrid::limpiaPaginas()
{
    // With indicePagina_ at -1 no page counts as chosen. The next seleccionaPagina therefore sees
    // a change, even for the page number that was shown before, and loads it; this is how a
    // refresh on page 1 reads page 1 again.
    const QSignalBlocker b(cboPagSelect);
    cboPagSelect->clear();
    indicePagina_ = -1;
}

// Chooses a page by its index from 0 and loads it if it is not the one already chosen. The box is
// changed with its signals blocked, and the handler is called by hand. An index outside the list
// throws error 380.
void ZkDbGrid::seleccionaPagina(int indice)
{
    if (indice < 0 || indice >= cboPagSelect->count())
        throw vb::VbError(380, QStringLiteral("Valor de propiedad no válido"));
    {
        const QSignalBlocker b(cboPagSelect);
        cboPagSelect->setCurrentIndex(indice);
    }
    if (indice != indicePagina_) {
        // Must come before the call: cboPagSelect_Click comes back here through
        // MostrarPaginaActual with the same index, and the two would call each other without end
        // if it still looked new.
        indicePagina_ = indice;
        cboPagSelect_Click();
    }
}

// Rebuilds the page list and shows the current page. The rows are counted when mTotalRegistros is
// 0; with a known total, as after a change of page size, the statement is not run for a count and
// the pages are worked out from that total.
void ZkDbGrid::CargarPaginas()
{
    // One count at a time: a click let through while counting starts none.
    if (contando_)
        return;
    contando_ = true;
    // Clears the flag on the early returns below too; left set, it would block each page command
    // from then on.
    auto fin = qScopeGuard([this] { contando_ = false; });
    vb::StepRunner run([](const vb::VbError& e) { return reportaError(e, QStringLiteral("CargarPaginas")); });
    run([&] {
        Pbar->setRange(0, 100);
        dejaPasar();
        Pbar->setValue(30);
        Pbar->setVisible(true);
        CmdCancel->show();
        PicMsg->hide();
    });
    if (!run.active() || mCancelar_)
        return;

    // A search that finds nothing shows the empty result, not the first page
    // of the unfiltered statement.
    bool busquedaVacia = false;
    if (m_.mTotalRegistros == 0) {
        // Noted now because an empty result clears the filter further down, and by then a search
        // could no longer be told from a statement without rows.
        const bool conFiltro = !m_.mFiltro.isEmpty();
        ado::Recordset rs;
        run([&] {
            CursorEspera espera;
            dejaPasar();
            if (m_.mFiltro.isEmpty()) {
                // mSqlActual keeps the statement being counted, with the search condition if there
                // is one; the Excel button exports from it.
                m_.mSqlActual = m_.sql;
                gDB().AbrirRecordset(m_.sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            } else {
                QString c = m_.SentenciaConteoFiltrada();
                m_.mSqlActual = c;
                gDB().AbrirRecordset(c, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            }
            dejaPasar();
        });
        // A count the server refused was reported by the data-access object:
        // the search that made it is dropped, the page shown stays, and the
        // load ends here without a second message.
        if (rs.State() == ado::adStateClosed) {
            m_.mFiltro.clear();
            // A total of 0 makes the next load count again.
            m_.mTotalRegistros = 0;
            Ignora([&] {
                CmdCancel->hide();
                Pbar->hide();
            });
            return;
        }
        run([&] { m_.mTotalRegistros = rs.RecordCount(); });
        run([&] {
            // Straight after opening, Bof is true only when there are no rows. A result with rows
            // leaves this step here.
            if (!rs.Bof())
                return;
            // True for a search alone. A statement that has no rows by itself goes on to
            // MostrarPaginaActual, and CargarGrid draws the empty grid.
            busquedaVacia = conFiltro;
            m_.mFiltro.clear();
            m_.mTotalRegistros = 0;
            FlexGrid* g = MsFlexGrid;
            ado::Fields& fs = rs.fields();
            // The ordinal column and one column per field of the statement:
            // no column without a title is left at the end.
            g->setCols(fs.Count() + 1);
            g->setFixedCols(1);
            for (int i = 0; i < fs.Count(); ++i)
                g->setTextMatrix(0, i + 1, fs.Item(i).Name());
            // The title row and one blank row under it. The cells are cleared one by one because
            // row 1 may still hold texts of the page shown before.
            g->setRows(2);
            for (int c = 0; c < g->Cols(); ++c)
                g->setTextMatrix(1, c, QString());
            // Its titles shown whole, as a page's columns are fitted.
            if (!anchoColFijo_)
                Ignora([&] { AjustarColumnas(); });
            dejaPasar();
        });
        run([&] { gDB().CierraRecordset(rs); });
    }
    run([&] {
        Pbar->setValue(70);
        limpiaPaginas();
    });
    int paginas = 0;
    run([&] {
        paginas = ZkDbGridSql::CantidadPaginas(m_.mTotalRegistros, m_.PageSize);
        const QSignalBlocker b(cboPagSelect);
        for (int p = 1; p <= paginas; ++p) {
            cboPagSelect->addItem(QString::number(p));
            // Lets events through after each 100 entries, so a long page list does not freeze the
            // window.
            if (p % 100 == 0)
                dejaPasar();
        }
        // The first entry added to an empty box becomes its current one. It is taken back here, so
        // that no page is selected until seleccionaPagina does it.
        cboPagSelect->setCurrentIndex(-1);
        dejaPasar();
    });
    run([&] {
        Pbar->setValue(90);
        // A larger page size or a narrower search can leave fewer pages than the current number:
        // on page 8 with 3 pages left, page 3 is shown.
        if (m_.PaginaActual > paginas)
            m_.PaginaActual = paginas;
        m_.UltimaPagina = paginas;
        // Without rows the list would stay empty and no page could be selected. One entry "1" is
        // added, and MostrarPaginaActual turns a current page of 0 into 1 to match it.
        if (cboPagSelect->count() == 0) {
            const QSignalBlocker b(cboPagSelect);
            cboPagSelect->addItem(QStringLiteral("1"));
            cboPagSelect->setCurrentIndex(-1);
        }
    });
    // Cleared before the page is shown, not at the end: cboPagSelect_Click returns at once while
    // the flag is set, so the page would be selected but not loaded.
    contando_ = false;
    run([&] {
        dejaPasar();
        Pbar->setValue(100);
        if (busquedaVacia) {
            // The empty grid stays: the page is marked as shown, nothing is loaded.
            indicePagina_ = 0;
            {
                const QSignalBlocker b(cboPagSelect);
                cboPagSelect->setCurrentIndex(0);
            }
            m_.PaginaActual = 1;
            m_.UltimaPagina = 1;
            lblPaginas->setText(QStringLiteral(" Página 1 de 1"));
            LblTotalReg->setText(QStringLiteral("Total Reg: 0"));
        } else {
            MostrarPaginaActual();
        }
        dejaPasar();
        CmdCancel->hide();
        Pbar->hide();
    });
}

// Writes the page label and selects the current page. Loading happens through seleccionaPagina,
// and only if the index changes: going from page 1 to 2 changes indicePagina_ from 0 to 1 and ends
// in CargarGrid, while a call for the page already shown refreshes the label alone.
void ZkDbGrid::MostrarPaginaActual()
{
    Ignora([&] {
        if (m_.PaginaActual == 0)
            m_.PaginaActual = 1;
    });
    Ignora([&] {
        if (m_.UltimaPagina == 0)
            m_.UltimaPagina = 1;
    });
    Ignora([&] {
        lblPaginas->setText(QStringLiteral(" Página ") + QString::number(m_.PaginaActual) + QStringLiteral(" de ")
                            + QString::number(m_.UltimaPagina));
    });
    Ignora([&] { seleccionaPagina(m_.PaginaActual - 1); });
}

void ZkDbGrid::cboPagSelect_Click()
{
    if (contando_)
        return;
    // The entries are the page numbers themselves, so the text is the page.
    m_.PaginaActual = cboPagSelect->currentText().toInt();
    MostrarPaginaActual();
    // MarcarColumnaOrden can get here from within CargarGrid, when it sets the boxes; the flag
    // keeps a second load from starting inside the first.
    if (!mCambiandoCombos_)
        CargarGrid();
}

// ---- page load --------------------------------------------------------------------

void ZkDbGrid::CargarGrid()
{
    FlexGrid* g = MsFlexGrid;
    // The query is built inside the block below, where an error is reported and ends the load.
    // Once there is a query, each later statement is tried by itself and a failure is passed over.
    QString q;
    {
        vb::StepRunner run([](const vb::VbError& e) { return reportaError(e, QStringLiteral("CargarGrid")); });
        run([&] {
            Pbar->setRange(0, 100);
            Pbar->setValue(10);
        });
        run([&] {
            // The grid's current column is the one handed over for ordering, so whoever wants
            // another order sets the column first. Column 0 holds the ordinals and is passed with
            // an empty title.
            const int col = g->Col();
            QString titulo;
            Ignora([&] { titulo = col > 0 && col < g->Cols() ? g->TextMatrix(0, col) : QString(); });
            Ignora([&] { m_.ArmarOrderBy(col, titulo); });
            Ignora([&] { Panel1->setText(QStringLiteral(" Orden: ") + m_.OrderBy); });
        });
        run([&] {
            Pbar->setValue(20);
            m_.Proveedor = gDB().gProveedor;
            // The page comes from the box, so the box must already show the wanted page when
            // CargarGrid is called.
            const int pagina = cboPagSelect->currentText().toInt();
            q = m_.ConsultaPagina(pagina);
            Pbar->setValue(40);
        });
        if (!run.ok())
            return;
    }
    // From here on a failing statement is skipped.
    Ignora([&] { Pbar->setValue(50); });
    ado::Recordset rs;
    DB_Dll& db = gDB();
    Ignora([&] { db.AbrirRecordset(q, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true); });
    Ignora([&] { Pbar->setValue(60); });
    Ignora([&] {
        ado::Errors& errores = db.gCnn.errors();
        // The error is cleared before the second attempt, since a later load tests the same
        // collection and could find it again.
        if (errores.Count() > 0 && errores.Item(0).NativeError == 207) {
            // A column the server does not know: the host's statement, whole.
            errores.Clear();
            db.AbrirRecordset(m_.sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        }
    });
    Ignora([&] {
        ado::Fields& fs = rs.fields();
        const int n = fs.Count();
        if (!rs.Bof()) {
            // Titles, rows and alignments each start with an entry for the ordinal column, so
            // field i of the statement is column i + 1 of the grid. AsignarOrdinal fills in the
            // numbers later.
            QStringList titulos{QString()};
            for (int i = 0; i < n; ++i)
                titulos << fs.Item(i).Name();
            QVector<QVector<QVariant>> valores;
            // All rows are read as values first and turned into texts afterwards, column by
            // column: the number of decimals of a column is known only when its last value has
            // been seen.
            for (; !rs.Eof(); rs.MoveNext()) {
                QVector<QVariant> fila(n);
                for (int i = 0; i < n; ++i)
                    fila[i] = fs.Item(i).Value();
                valores << fila;
            }
            QVector<QStringList> filas(valores.size(), QStringList{QString()});
            QVector<int> alineaciones(n + 1, -1);
            for (int i = 0; i < n; ++i) {
                QVector<QVariant> columna(valores.size());
                for (int r = 0; r < valores.size(); ++r)
                    columna[r] = valores[r][i];
                const ColumnaMostrada m = MuestraColumna(fs.Item(i), columna);
                for (int r = 0; r < valores.size(); ++r)
                    filas[r] << m.textos[r];
                alineaciones[i + 1] = m.alineacion;
            }
            g->Enlaza(titulos, filas, alineaciones);
            g->setFixedCols(1);
        } else {
            // An empty page drops the filter and the total, so the next CargarPaginas counts the
            // host's statement without a condition.
            m_.mFiltro.clear();
            m_.mTotalRegistros = 0;
            // The statement's columns, and no other.
            Ignora([&] { g->setCols(n + 1); });
            for (int i = 0; i < n; ++i)
                Ignora([&] { g->setTextMatrix(0, i + 1, fs.Item(i).Name()); });
            g->setRows(2);
            for (int c = 0; c < g->Cols(); ++c)
                g->setTextMatrix(1, c, QString());
        }
    });
    Ignora([&] { db.CierraRecordset(rs); });
    Ignora([&] { Pbar->setValue(70); });
    if (!anchoColFijo_)
        Ignora([&] { AjustarColumnas(); });
    Ignora([&] { Pbar->setValue(80); });
    // Runs after the columns were fitted: it gives a width to columns still at 0.
    Ignora([&] { MarcarColumnaOrden(); });
    Ignora([&] { Pbar->setValue(90); });
    Ignora([&] { AsignarOrdinal(); });
    Ignora([&] { Pbar->setValue(100); });
    mCancelar_ = false;
    // Sent when rows, colours, ordinals and totals are in place, so a host's handler finds the
    // page finished.
    emit PaginaCargada(m_.PaginaActual);
    Ignora([&] { Pbar->setValue(0); });
}

// Finishes a filled page: numbers its rows, shades alternate ones, formats the columns named in
// pCamposTotalizar and adds a row with their sums. It then fits the ordinal column and gives the
// grid the focus.
void ZkDbGrid::AsignarOrdinal()
{
    FlexGrid* g = MsFlexGrid;
    // Splitting an empty text still gives one empty name, so one name alone does not prove there
    // is something to add up; the text itself is tested as well.
    const QStringList nombres = pCamposTotalizar.split(QLatin1Char(','));
    const bool totaliza = nombres.size() > 1 || !Trim(pCamposTotalizar).isEmpty();
    QVector<int> columnaDe(nombres.size(), 0);
    QVector<vb::Currency> totales(nombres.size());
    if (totaliza) {
        for (int c = 1; c < g->Cols(); ++c)
            for (int k = 0; k < nombres.size(); ++k)
                Ignora([&] {
                    if (QString::compare(gUtiles().SinNuloTexto(g->TextMatrix(0, c)),
                                         gUtiles().SinNuloTexto(nombres[k]), Qt::CaseInsensitive)
                        == 0)
                        columnaDe[k] = c;
                });
    }
    // Taken before the totals row is added, so that this row gets no ordinal.
    const int filasPagina = g->Rows();
    for (int r = 1; r < filasPagina; ++r) {
        if (totaliza) {
            for (int k = 0; k < nombres.size(); ++k)
                Ignora([&] {
                    const int c = columnaDe[k];
                    g->setTextMatrix(r, c, gUtiles().AlineaDerecha(FmtMoneda(g->TextMatrix(r, c), 2, true, 0), 15));
                    // Adds the text just written into the cell, not the value the server sent, so
                    // the sum agrees with the amounts shown.
                    totales[k] += gUtiles().TextoAMoneda(g->TextMatrix(r, c));
                    g->setRow(r);
                    g->setCol(c);
                    g->setCellAlignment(7);
                });
        }
        // Ordinals run on across the pages: with 20 rows a page, the first row of page 3 is (3 -
        // 1) * 20 + 1 = 41.
        Ignora([&] {
            g->setTextMatrix(r, 0, QString::number(long(m_.PaginaActual - 1) * m_.PageSize + r));
        });
        // Even rows are shaded, beginning with the second. The colour is set on the current cell,
        // so the cell has to be made current first.
        if (pColorIntercalado && r % 2 == 0) {
            for (int c = 1; c < g->Cols(); ++c)
                Ignora([&] {
                    g->setRow(r);
                    g->setCol(c);
                    g->setCellBackColor(sombreado());
                });
        }
    }
    if (totaliza) {
        Ignora([&] {
            // The new last row is made the current one; the loop below then changes only the
            // column before it colours and aligns.
            g->setRows(g->Rows() + 1);
            g->setRow(g->Rows() - 1);
        });
        for (int k = 0; k < nombres.size(); ++k)
            Ignora([&] {
                const int c = columnaDe[k];
                g->setTextMatrix(g->Rows() - 1, c,
                                 gUtiles().AlineaDerecha(FmtMoneda(totales[k].toString(), 2, true, 0), 15));
                g->setCol(c);
                g->setCellBackColor(kAmarillo);
                g->setCellAlignment(7);
            });
    }
    Ignora([&] {
        // filasPagina includes the title row, so this is one more than the last ordinal. A full
        // page 3 of 20 rows gives 40 + 21 = 61, two digits, and the column is made as wide as
        // three letters X.
        const long ultimo = long(m_.PaginaActual - 1) * m_.PageSize + filasPagina;
        const int digitos = int(QString::number(ultimo).size());
        g->setColWidth(0, g->AnchoTexto(QString(digitos + 1, QLatin1Char('X'))));
    });
    Ignora([&] {
        // Row 0 holds the titles, so the current cell is moved down to the first row of data.
        if (g->Row() == 0 && g->Rows() > 1)
            g->setRow(1);
        g->setFocus();
    });
    // The rows now in the grid below the title, not the total of the statement in mTotalRegistros.
    Ignora([&] { LblTotalReg->setText(QStringLiteral("Total Reg: ") + QString::number(g->Rows() - 1)); });
    if (gTotalFinal)
        TotalizadorFinal();
}

// Fits each column except the ordinals to its longest text, the title included. Lengths are
// counted in characters and measured as that many letters X, not by the real texts.
void ZkDbGrid::AjustarColumnas()
{
    FlexGrid* g = MsFlexGrid;
    for (int c = 1; c < g->Cols(); ++c)
        Ignora([&] {
            int m = 0;
            for (int r = 0; r < g->Rows(); ++r)
                m = qMax(m, int(g->TextMatrix(r, c).size()));
            const int ancho = g->AnchoTexto(QString(m, QLatin1Char('X')));
            // X is a wide letter, so the measure overshoots on long texts. A longest text of 10
            // characters gets 10 X plus 500; one of 30 gets 30 X less 600.
            g->setColWidth(c, m < 20 ? ancho + 500 : ancho - 600);
        });
}

// Brings the boxes into line with the page just loaded, colours the title of the ordering column
// and gives a width to columns that have none.
void ZkDbGrid::MarcarColumnaOrden()
{
    FlexGrid* g = MsFlexGrid;
    // No page size at all: the first entry of the box is taken and the pages are listed again for
    // it. This runs inside CargarGrid, so mCambiandoCombos_ keeps the page selection at the end of
    // that listing from loading a page within the load.
    if (m_.PageSize == 0 && CboRegistros->currentText().isEmpty()) {
        mCambiandoCombos_ = true;
        CboRegistros->setCurrentIndex(0);
        CboRegistros_Click();
        mCambiandoCombos_ = false;
    } else {
        CboRegistros->setEditText(QString::number(m_.PageSize));
    }
    // No page selected: the current page is taken, or the last one if the current number lies
    // beyond it.
    if (cboPagSelect->currentText().isEmpty())
        seleccionaPagina((m_.UltimaPagina < m_.PaginaActual ? m_.UltimaPagina : m_.PaginaActual) - 1);
    if (CboFiltroCampo->currentText().isEmpty())
        CboFiltroCampo->setCurrentIndex(0);
    if (m_.mColOrden < g->Cols()) {
        // The title's cell is changed in the model itself. Going through setRow and setCol would
        // move the current cell, and the next load takes its ordering column from there. The view
        // learns of the change through cambiada.
        FlexGridModel::Celda& t = g->modelo()->celda(0, m_.mColOrden);
        if (m_.OrdenSent == 1)
            t.fondo = kOrdenAsc;
        else if (m_.OrdenSent == 2)
            t.fondo = kOrdenDesc;
        g->modelo()->cambiada(0, m_.mColOrden);
    }
    // A column of width 0 gets twice the length of its title in letters X, so a column with a
    // title does not stay hidden by a width of 0. The ordinal column has no title and gets its
    // width in AsignarOrdinal.
    for (int c = 0; c < g->Cols(); ++c)
        if (g->ColWidth(c) == 0)
            g->setColWidth(c, g->AnchoTexto(QString(2 * g->TextMatrix(0, c).size(), QLatin1Char('X'))));
}

// Goes to a page by its number from 1. A number beyond the last page is ignored, whereas one below
// 1 is taken as 1.
void ZkDbGrid::CargarPagina(std::int32_t Cual)
{
    if (contando_)
        return;
    if (Cual > m_.UltimaPagina)
        return;
    // A page below the first is the first.
    if (Cual < 1)
        Cual = 1;
    m_.PaginaActual = Cual;
    lblPaginas->setText(QStringLiteral(" Página ") + QString::number(Cual) + QStringLiteral(" de ")
                        + QString::number(m_.UltimaPagina));
    // Loads the page if it is not the one chosen. MostrarPaginaActual then finds the same index
    // and does not load it again.
    seleccionaPagina(Cual - 1);
    MostrarPaginaActual();
}

// ---- shell: pager, page size, toolbars ------------------------------------------------------

void ZkDbGrid::cmdPrimero_Click()
{
    // The page list is being rebuilt while contando_ is set, so the four page buttons do nothing
    // then.
    if (contando_)
        return;
    if (m_.PaginaActual >= 2) {
        m_.PaginaActual = 1;
        MostrarPaginaActual();
    }
}

void ZkDbGrid::cmdAnterior_Click()
{
    if (contando_)
        return;
    if (m_.PaginaActual >= 2) {
        --m_.PaginaActual;
        MostrarPaginaActual();
    }
}

void ZkDbGrid::cmdSiguiente_Click()
{
    if (contando_)
        return;
    // On the last page nothing happens, which also holds for the Page Down and Down keys that end
    // here.
    if (m_.PaginaActual < m_.UltimaPagina) {
        ++m_.PaginaActual;
        MostrarPaginaActual();
    }
}

void ZkDbGrid::cmdUltimo_Click()
{
    if (contando_)
        return;
    if (m_.PaginaActual < m_.UltimaPagina) {
        m_.PaginaActual = m_.UltimaPagina;
        MostrarPaginaActual();
    }
}

void ZkDbGrid::CboRegistros_Click()
{
    if (contando_)
        return;
    // The size comes from an entry of the list. The total is still known, so CargarPaginas
    // normally rebuilds the page list without counting again.
    Ignora([&] { m_.PageSize = CboRegistros->currentText().toLong(); });
    mCancelar_ = false;
    Ignora([&] { CargarPaginas(); });
}

// Enter in the page size box. A typed size is brought into the range 1 to 2000 with a message: 0
// or an empty box gives 1, 2500 gives 2000, 30 stays 30. Other keys are left alone.
void ZkDbGrid::CboRegistros_KeyDown(int KeyCode)
{
    if (KeyCode != 13 || contando_)
        return;
    // The box keeps the text as typed, also when the size was clamped.
    const QString tecleado = CboRegistros->currentText();
    Ignora([&] {
        const double v = textosql::Val(CboRegistros->currentText());
        if (v < 1) {
            prompt::MsgBox(QStringLiteral("El tamaño de la página en registos no puede ser menor a 1 por página."),
                           prompt::vbInformation, kAviso);
            m_.PageSize = 1;
        } else if (v > 2000) {
            prompt::MsgBox(QStringLiteral("El tamaño de la página en registros no puede superar los 2000 por página."),
                           prompt::vbInformation, kAviso);
            m_.PageSize = 2000;
        } else {
            m_.PageSize = CboRegistros->currentText().toLong();
        }
    });
    mCancelar_ = false;
    Ignora([&] { CargarPaginas(); });
    // Comes after the load, because MarcarColumnaOrden writes the size in use into the box while
    // the page is loaded.
    Ignora([&] { CboRegistros->setEditText(tecleado); });
    Ignora([&] { MsFlexGrid->setFocus(); });
}

void ZkDbGrid::Toolbar1_ButtonClick(const QString& clave)
{
    if (contando_)
        return;
    if (QString::compare(clave, QStringLiteral("BUSCAR"), Qt::CaseInsensitive) == 0) {
        BuscarEnGrilla();
    } else if (QString::compare(clave, QStringLiteral("ACTUALIZAR"), Qt::CaseInsensitive) == 0) {
        // Refreshing also drops the search: without a filter and with a total of 0, CargarPaginas
        // counts the host's whole statement. The current page is kept if it still exists.
        m_.mFiltro.clear();
        m_.mTotalRegistros = 0;
        mCancelar_ = false;
        CargarPaginas();
    } else if (QString::compare(clave, QStringLiteral("AJUSTACOL"), Qt::CaseInsensitive) == 0) {
        AjustarColumnas();
        emit ColumnasAjustadas();
    } else if (QString::compare(clave, QStringLiteral("Excel"), Qt::CaseInsensitive) == 0) {
        // The statement stored when the rows were counted, the host's own or the one with the
        // search condition, and not the query of the page shown.
        QString consulta = m_.mSqlActual;
        ExportarExcelPorRS(consulta, true, QString(), QString(), QString(), nullptr, 0, QString());
    }
}

// The user's choice in a search or ordering menu. Unlike MarcaMenu it ignores a position outside
// the menu and an item already marked. It only changes the mode: nothing is searched or sorted
// until the next such command.
void ZkDbGrid::ButtonMenuClick(int barra, int item)
{
    QMenu* menu = barra == 1 ? MenuBuscar : MenuOrden;
    const QList<QAction*> items = menu->actions();
    if (item < 1 || item > items.size())
        return;
    QAction* a = items.at(item - 1);
    if (a->text().contains(QStringLiteral("»")))
        return;
    a->setText(QStringLiteral("» ") + Trim(a->text()));
    QAction* otro = items.at(item == 1 ? 1 : 0);
    // Two spaces take the place of the mark, so the words of both items stay in line.
    otro->setText(otro->text().replace(QStringLiteral("» "), QStringLiteral("  ")));
    if (barra == 1)
        m_.Find = item;
    else
        m_.Order = item;
}

void ZkDbGrid::ImgOrdenAsc_Click()
{
    // Directions are 1 ascending, 2 descending and 0 natural. The page is read again directly,
    // without CargarPaginas, since another order leaves the number of rows as it was.
    m_.OrdenSent = 1;
    CargarGrid();
}

void ZkDbGrid::ImgOrdenDesc_Click()
{
    m_.OrdenSent = 2;
    CargarGrid();
}

void ZkDbGrid::ImgOrdenN_Click()
{
    m_.OrdenSent = 0;
    CargarGrid();
}

void ZkDbGrid::ordenaPorTitulo(int columna)
{
    // A title click has made its column the current one. Without ordering
    // controls (a joined or grouped statement) that is all; with them the
    // rows are sorted by it, ascending, and the other way round when it is
    // already the column sorted ascending. The ordinal column sorts nothing.
    if (m_.OcultarOrdenar || contando_ || columna < 1 || columna >= MsFlexGrid->Cols())
        return;
    // Set before the load, which takes the ordering column from the current one.
    Ignora([&] { MsFlexGrid->setCol(columna); });
    // Repeated clicks on one title alternate: the first sorts ascending, the second finds
    // direction 1 and sorts descending, the third finds 2 and sorts ascending again.
    if (columna == m_.mColOrden && m_.OrdenSent == 1)
        ImgOrdenDesc_Click();
    else
        ImgOrdenAsc_Click();
}

void ZkDbGrid::inicializa()
{
    Ignora([&] { MsFlexGrid->Clear(); });
    Ignora([&] { setEnabled(false); });
    Ignora([&] {
        txtEdit->clear();
        txtEdit->hide();
    });
    // Neither 1 nor 2, the directions for which MarcarColumnaOrden colours a title.
    m_.OrdenSent = 3;
}

// ---- search -----------------------------------------------------------------------

QStringList ZkDbGrid::titulosColumnas() const
{
    // Begins at column 1 to leave the ordinals out, so entry 0 is the first field of the
    // statement.
    QStringList t;
    for (int c = 1; c < MsFlexGrid->Cols(); ++c)
        t << MsFlexGrid->TextMatrix(0, c);
    return t;
}

// Takes the text from the box, or asks for it when the box is empty or shows the placeholder. With
// Find at 1 it colours the matching cells of the page shown and runs no query; otherwise it hands
// a condition to the filter in m_ and has the pages counted and loaded again.
void ZkDbGrid::BuscarEnGrilla()
{
    FlexGrid* g = MsFlexGrid;
    QString texto = Trim(txtBuscar->text());
    if (texto.isEmpty() || QString::compare(texto, kPlaceholder, Qt::CaseInsensitive) == 0) {
        bool ok = false;
        texto = prompt::InputBox(QStringLiteral("Campo seleccionado: ") + CboFiltroCampo->currentText()
                                     + QStringLiteral("\r\n")
                                     + QStringLiteral("Ingrese el texto que desea buscar para el campo seleccionado: "),
                                 QString(), QString(), &ok);
        if (!ok)
            texto.clear();
    }
    const bool todos = QString::compare(CboFiltroCampo->currentText(), QStringLiteral("Todos"), Qt::CaseInsensitive) == 0;
    auto restaura = [&] {
        // The placeholder stands in an empty box the user is not typing in: a
        // box that kept the focus is left empty, as its getting the focus
        // would have left it, so the next text typed is not written into it.
        if (txtBuscar->hasFocus()) {
            txtBuscar->clear();
            ui::SetForeColor(txtBuscar, 0);
            return;
        }
        txtBuscar->setText(kPlaceholder);
        ui::SetForeColor(txtBuscar, 2);
    };
    if (m_.Find == 1) {
        // Looks for the text anywhere in the cell as shown, ignoring case. Colouring works on the
        // current cell, so the last match is where the grid's current cell ends up.
        auto marca = [&](int r, int c) {
            if (g->TextMatrix(r, c).contains(texto, Qt::CaseInsensitive)) {
                g->setCol(c);
                g->setRow(r);
                g->setCellBackColor(kMarcaBusqueda);
            }
        };
        if (todos) {
            for (int r = 1; r < g->Rows(); ++r)
                for (int c = 1; c < g->Cols(); ++c)
                    marca(r, c);
        } else {
            for (int c = 1; c < g->Cols(); ++c) {
                if (QString::compare(g->TextMatrix(0, c), CboFiltroCampo->currentText(), Qt::CaseInsensitive) == 0) {
                    for (int r = 1; r < g->Rows(); ++r)
                        marca(r, c);
                    break;
                }
            }
        }
        restaura();
        return;
    }
    // An empty text or a cancelled question adds no condition; the pages are counted and loaded
    // again with the filter there was.
    if (!Trim(texto).isEmpty()) {
        QString condicion;
        if (todos) {
            condicion = m_.CondicionTodas(titulosColumnas(), texto);
            if (condicion.isEmpty()) {
                // No column can take this text: nothing to run.
                restaura();
                return;
            }
        } else {
            const int k = CboFiltroCampo->currentIndex();
            if (m_.EsColumnaFecha(k - 1) && !textosql::EsFecha(texto)) {
                prompt::MsgBox(QStringLiteral("Debe Ingresar un Formato de Fecha Válido."), prompt::vbInformation, kAviso);
                // Leaves without calling restaura, so the text stays in the box to be corrected.
                return;
            }
            condicion = m_.CondicionColumna(CboFiltroCampo->currentText(), k - 1, texto);
        }
        m_.AgregaFiltro(condicion);
    }
    // The old total belongs to the old filter; 0 makes CargarPaginas count with the new one.
    m_.mTotalRegistros = 0;
    mCancelar_ = false;
    CargarPaginas();
    // Runs after the load, which has given the focus to the grid; whether the box still has the
    // focus decides between an empty box and the placeholder.
    restaura();
}

// ---- keys and the in-cell editor -------------------------------------------------------------

void ZkDbGrid::entraCelda()
{
    if (pPintaFilaSel) {
        Ignora([&] { MsFlexGrid->setCellBackColor(kCian); });
        Ignora([&] { MsFlexGrid->setCellFontBold(true); });
    }
    emit MsFlexGridEnterCell();
}

void ZkDbGrid::MSFlexGrid1_KeyDown(int& KeyCode, int& Shift)
{
    // The host hears of the key first and by reference; what it leaves in KeyCode is what the grid
    // acts on below.
    emit MSFlexGridKeyDown(KeyCode, Shift);
    FlexGrid* g = MsFlexGrid;
    // The codes are those of the Windows virtual keys: 34 and 33 for Page Down and Page Up, 40 and
    // 38 for Down and Up, 39 and 37 for Right and Left.
    if (KeyCode == 34) {
        cmdSiguiente_Click();
    } else if (KeyCode == 33) {
        cmdAnterior_Click();
    } else if (KeyCode == 40) {
        contadorArriba_ = 0;
        // In the last row, Down turns the page only at the second press: the first raises the
        // counter to 1, the second finds 1, goes to the next page and sets it back to 0. Up clears
        // the counter. The first row does the same for Up.
        if (g->Row() == g->Rows() - 1) {
            if (contadorAbajo_ == 1) {
                cmdSiguiente_Click();
                contadorAbajo_ = 0;
            } else {
                ++contadorAbajo_;
            }
        }
    } else if (KeyCode == 38) {
        contadorAbajo_ = 0;
        if (g->Row() == 1) {
            if (contadorArriba_ == 1) {
                cmdAnterior_Click();
                contadorArriba_ = 0;
            } else {
                ++contadorArriba_;
            }
        }
    }
    if (KeyCode == 39 || KeyCode == 37) {
        const int paso = KeyCode == 39 ? 1 : -1;
        int encontrada = -1;
        // Searches in the direction of the key for a column that can be seen, passing over those
        // from 0 to 20 wide; a negative width counts as seen. It begins with the current column,
        // which therefore stays when it is wide enough. If none is found the column is not
        // changed.
        for (int c = g->Col(); c >= 0 && c < g->Cols(); c += paso) {
            const int a = g->ColWidth(c);
            if (a > 20 || a < 0) {
                encontrada = c;
                break;
            }
        }
        if (encontrada >= 0)
            g->setCol(encontrada);
        entraCelda();
    }
}

void ZkDbGrid::ResaltarFila(short Fila)
{
    // A failure (a row the grid does not have) goes back to the caller with
    // the grid drawing again.
    MsFlexGrid->setRedraw(false);
    const auto redibuja = qScopeGuard([this] { MsFlexGrid->setRedraw(true); });
    // Each cell is made the current one to be coloured, so the grid's current cell ends in the
    // last column of this row.
    for (int c = 1; c < MsFlexGrid->Cols(); ++c) {
        MsFlexGrid->setRow(Fila);
        MsFlexGrid->setCol(c);
        MsFlexGrid->setCellBackColor(kGrisClaro);
    }
}

void ZkDbGrid::QuitarResaltadoFila(short Fila)
{
    // Unlike ResaltarFila, errors in the row are swallowed here and do not reach the caller. The
    // cells become white, not the colour they had before the highlight.
    Ignora([&] { MsFlexGrid->setRedraw(false); });
    for (int c = 1; c < MsFlexGrid->Cols(); ++c) {
        Ignora([&] { MsFlexGrid->setRow(Fila); });
        Ignora([&] { MsFlexGrid->setCol(c); });
        Ignora([&] { MsFlexGrid->setCellBackColor(kBlanco); });
    }
    MsFlexGrid->setRedraw(true);
}

// Watches the search box, the page size box with its line, and the in-cell editor. Returning true
// keeps an event from the widget; false lets the widget handle it as usual.
bool ZkDbGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == txtBuscar) {
        if (e->type() == QEvent::FocusIn) {
            Ignora([&] {
                if (txtBuscar->text() == kPlaceholder)
                    txtBuscar->clear();
                ui::SetBackColor(txtBuscar, ui::RGB(255, 252, 229));
                ui::SetForeColor(txtBuscar, 0);
            });
        } else if (e->type() == QEvent::FocusOut) {
            Ignora([&] { ui::SetBackColor(txtBuscar, ui::vbWhite); });
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (FlexGrid::CodigoTecla(k->key()) == 13) {
                Ignora([&] { BuscarEnGrilla(); });
                // The load has moved the focus to the grid. Bringing it back raises FocusIn above,
                // which clears the placeholder just restored, and the user can type the next
                // search at once.
                Ignora([&] { txtBuscar->setFocus(); });
                return true;
            }
        }
        return false;
    }
    if ((o == CboRegistros || o == CboRegistros->lineEdit()) && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int codigo = FlexGrid::CodigoTecla(k->key());
        if (codigo == 13) {
            // The key is kept from the box, whose own handling of Enter could send activated and
            // start a second load.
            CboRegistros_KeyDown(13);
            return true;
        }
        // KeyPress: of the characters only digits reach the box. The editing
        // keys (Backspace, Delete, Tab, Ctrl+A ...) keep their meaning, so
        // that a size typed can be changed (any size from 1 to 2000 can be
        // typed) and the focus can leave the box.
        const QString t = k->text();
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // A letter such as "a" is printable and not a digit, so it is swallowed. Backspace carries
        // a control character, which is not printable, and passes.
        if (!t.isEmpty() && t.at(0).isPrint() && !QStringLiteral("0123456789").contains(t.at(0)))
            return true;
        return false;
    }
    // While a replaced key is being sent to the editor the flag is set, and the filter stands
    // aside. Otherwise the new key would be offered to the host again, which could replace it once
    // more.
    if (o == txtEdit && !teclaCambiada_) {
        switch (e->type()) {
        case QEvent::FocusIn:
            Ignora([&] { MsFlexGrid->setCellFontBold(false); });
            Ignora([&] { MsFlexGrid->setCellBackColor(kBlanco); });
            // The number is written in the order blue, green, red, so this is the same cyan as
            // kCian.
            ui::SetBackColor(txtEdit, 0xFFFF00);
            {
                QFont f = txtEdit->font();
                f.setBold(true);
                txtEdit->setFont(f);
            }
            emit txtEditGotFocus();
            break;
        case QEvent::FocusOut: {
            ui::SetBackColor(txtEdit, ui::vbWhite);
            QFont f = txtEdit->font();
            f.setBold(false);
            txtEdit->setFont(f);
            emit txtEditLostFocus();
            break;
        }
        case QEvent::MouseButtonRelease:
            emit txtEditClick();
            break;
        case QEvent::MouseButtonDblClick:
            emit txtEditDblClick();
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            // Buttons are given as 1 for left, 2 for right and 0 for none; with both held, left
            // wins.
            int b = m->buttons() & Qt::LeftButton ? 1 : m->buttons() & Qt::RightButton ? 2 : 0;
            int s = FlexGrid::Mayusculas(m->modifiers());
            // The position goes out in twips: 10 pixels become 150.
            float x = float(m->position().x() * 15);
            float y = float(m->position().y() * 15);
            emit txtEditMouseDown(b, s, x, y);
            break;
        }
        case QEvent::KeyPress: {
            // The host's handlers may change the key or the character (they are
            // passed by reference): the editor gets what they leave, 0 being no
            // key at all.
            auto* k = static_cast<QKeyEvent*>(e);
            int codigo = FlexGrid::CodigoTecla(k->key());
            const int teclaOriginal = codigo;
            int s = FlexGrid::Mayusculas(k->modifiers());
            emit txtEditKeyDown(codigo, s);
            // A changed key replaces the original, which is dropped by the return below. With 0
            // nothing takes its place; another code is sent as a new event if one can be made for
            // it.
            if (codigo != teclaOriginal) {
                if (codigo != 0)
                    if (auto otra = FlexGrid::TeclaCambiada(k, codigo)) {
                        // The editor handles the new key itself, unrelayed.
                        teclaCambiada_ = true;
                        const auto fin = qScopeGuard([this] { teclaCambiada_ = false; });
                        QCoreApplication::sendEvent(txtEdit, otra.get());
                    }
                return true;
            }
            // The character is offered after the key, and only if the host left the key as it was
            // and the key has a text.
            if (!k->text().isEmpty()) {
                int ascii = k->text().at(0).unicode();
                const int caracterOriginal = ascii;
                emit txtEditKeyPress(ascii);
                if (ascii != caracterOriginal) {
                    // If the host turns "a" (97) into "A" (65), the new letter is inserted at the
                    // cursor and the typed one dropped. 8 deletes backwards, and other codes below
                    // 32, 0 among them, leave the text unchanged.
                    if (ascii == 8)
                        txtEdit->backspace();
                    else if (ascii >= 32)
                        txtEdit->insert(QString(QChar(ascii)));
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}
