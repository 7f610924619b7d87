#include "stockcard/FrmTarsel.h"
#include "stockcard/AvisoFalla.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include "codesearch/CodeSearch.h"
#include "data/DB_Dll.h"
#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "lookup/Lookup.h"
#include "platform/ado/StatementPause.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"
#include "platform/report/VistaPrevia.h"
#include "platform/suitelib/Suitelib.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/KeyCodes.h"
#include "platform/vb/Screen.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/VerificaConexion.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/Config.h"
#include "stockcard/AvanceImpresion.h"
#include "stockcard/BandaFicha.h"
#include "stockcard/FechaCompleta.h"
#include "stockcard/GrillaTalles.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"
#include "stockcard/LineaComando.h"
#include "stockcard/TalleColor.h"
#include "ui/AltoLista.h"
#include "ui/EnPantalla.h"
#include "ui/LimitaFuentes.h"
#include "ui/Ui.h"

namespace {

// Milliseconds a query lets go by, at most, without letting the window's
// events through.
constexpr int kIntervaloEventos = 40;

constexpr qint32 kFondoFoco = 0xFFFF00;     // cyan: the focused field
// Texts of a result list's column measured when it is fitted to them.
constexpr int kTextosMedidos = 8;
constexpr qint32 kFondoCampo = 0xFFFFFF;

// Rows of the movement list the window is opened tall enough to show, and
// the rows it keeps whatever the band needs (the band scrolls above them).
constexpr int kFilasVisibles = 8;
constexpr int kFilasMinimas = 6;
// The suite's font size: a size configured larger is lowered, at most to it,
// where the screen cannot hold the card.
constexpr int kPuntosMinimos = 9;
constexpr int kAltoGrilla3 = 1500;
// The title of the program's questions to its user.
const QString kTituloAviso = QStringLiteral("Aviso al operador");

using prompt::Ignora;
using Orden = OrdenesFicha::Orden;
using Trabajo = OrdenesFicha::Trabajo;

// While it lives: `alMostrarse` runs as a print's preview is shown.
class AlMostrarVistaPrevia : public QObject {
public:
    explicit AlMostrarVistaPrevia(std::function<void()> alMostrarse) : alMostrarse_(std::move(alMostrarse))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<report::VistaPreviaReporte*>(o))
            alMostrarse_();
        return false;
    }

private:
    std::function<void()> alMostrarse_;
};

void ponGeometria(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(vb::twipsRect(left, top, width, height));
}

int aTwips(int px) { return vb::pixelsToTwips(px); }

// A grid cell that holds a quantity: a number is right-aligned and shown with
// the quantities' decimals; any other text stays as it is.
void numeroEnCelda(FlexGridModel::Celda& celda, int decimales)
{
    if (!ListaResultado::EsNumero(celda.texto))
        return;
    celda.texto = ListaResultado::ConEscala(celda.texto, decimales);
    if (celda.alineacion < 0)
        celda.alineacion = 7;
}

// The warehouse and category descriptions handed to the band once, as soon
// as the database is open, read quietly (no message when a table cannot be
// read: the room beside the codes is then the design's).
void daDescripciones(BandaFicha& banda)
{
    if (banda.ConDescripciones() || !gDB().gOpenFlag)
        return;
    QStringList descripciones;
    for (const char* tabla : {"V_TA_DEPOSITO", "V_TA_RUBROS"})
        modos::LeeAgrupado(QStringLiteral("SELECT Descripcion FROM ") + QLatin1String(tabla),
                           [&](ado::Recordset& r) { descripciones << gUtiles().SinNuloTexto(r(0).Value()); });
    banda.PonDescripciones(descripciones);
}

void atencion(const QString& texto)
{
    prompt::MsgBox(texto, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atención"));
}

// The suite's key code of a key event and its shift state.
int teclaDe(const QKeyEvent* k) { return CodigoTeclaVB(k); }
int shiftDe(const QKeyEvent* k) { return FlexGrid::Mayusculas(k->modifiers()); }

// While it lives, every box goes on to the handler installed before it,
// untouched, and the text of the first one the user answered Omitir is kept:
// a command that cannot go on after that step says why it did nothing.
class OmitidaEnCaja : public prompt::HandlerEncima {
public:
    int msgBox(const QString& text, int style, const QString& title) override
    {
        const int respuesta = HandlerEncima::msgBox(text, style, title);
        if (respuesta == prompt::vbIgnore && omitida_.isEmpty())
            omitida_ = text;
        return respuesta;
    }
    // "" when no box was answered Omitir.
    const QString& omitida() const { return omitida_; }

private:
    QString omitida_;
};

} // namespace

FrmTarsel::FrmTarsel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmTarsel"));
    setWindowTitle(QStringLiteral("Consulta Movimientos de Artículos"));
    creaControles();
    ubicaBanda();
    qApp->installEventFilter(this);

    MotorConsulta::Vista v;
    v.seleccionaPagina = [this](int p) { SSTab1->setCurrentIndex(p); };
    v.redimensiona = [this] { Form_Resize(); };
    v.vaciaRubro = [this] {
        if (QLineEdit* c = campo(QStringLiteral("IdRubro"))) {
            c->setText(QString());
            asienta(txtfields.indexOf(c), false);
        }
    };
    v.muestraVerCpte = [this](bool b) {
        if (cmdVerCpte->isHidden() != b)
            return;
        cmdVerCpte->setVisible(b);
        ubicaBanda();   // a row of buttons wrapped in a narrow window takes it, or leaves its place
    };
    v.filaTerminada = [this](long filas, long total) { filaTerminada(filas, total); };
    v.panelCambiado = [this] { muestraPanel(); };
    v.panelAlPrincipio = [this] { MSFlexGrid3->scrollToTop(); };
    v.progresoCompleto = [this] { DibujaProgreso(*Picture1, 100, kColorAzul, QString()); };
    motor_.setVista(v);
    motor_.setCargaCancelada(&CargaCancelada);
}

FrmTarsel::~FrmTarsel()
{
    qApp->removeEventFilter(this);
}

void FrmTarsel::creaControles()
{
    resize(vb::twipsSize(18000, 9300));

    // The band: Frame1 inside a view of the window's width, at the window's
    // top, or under the row of buttons when Frame1 scrolls (a scroll bar at
    // the view's right edge).
    ControlesBanda banda;
    banda.vista = new QWidget(this);
    banda.vista->setObjectName(QStringLiteral("VistaBanda"));
    Frame1 = new QFrame(banda.vista);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ponGeometria(Frame1, 0, 0, 14925, 2220);
    ponGeometria(banda.vista, 0, 0, 14925, 2220);
    banda.barra = new QScrollBar(Qt::Vertical, banda.vista);
    banda.barra->setObjectName(QStringLiteral("BarraBanda"));
    banda.barra->setFocusPolicy(Qt::NoFocus);
    banda.barra->setVisible(false);
    connect(banda.barra, &QScrollBar::valueChanged, this, [this](int v) {
        Frame1->move(0, -v);
        ubicaBusqueda();
    });

    auto etiqueta = [this](const char* nombre, const QString& texto, int l, int t, int w, int h = 255) {
        auto* lb = new QLabel(texto, Frame1);
        lb->setObjectName(QString::fromLatin1(nombre));
        ponGeometria(lb, l, t, w, h);
        return lb;
    };
    auto linea = [this](const char* nombre, bool vertical, int l, int t, int w, int h) {
        auto* f = new QFrame(Frame1);
        f->setObjectName(QString::fromLatin1(nombre));
        f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
        f->setStyleSheet(QStringLiteral("color: #808080;"));
        ponGeometria(f, l, t, w, h);
    };

    // Input fields: the article, the warehouse, the date, the lot and the category.
    struct DefCampo {
        const char* dataField;
        const char* tag;
        int maxLength;
        int top;
        int width;
    };
    const DefCampo campos[] = {
        {"IdArticulo", "Articulos", 25, 150, 1950},
        {"IdDeposito", "Deposito", 4, 530, 700},
        {"Fecha", "FECHA", 10, 910, 1300},
        {"Lote", "Lote", 25, 1290, 1950},
        {"idRubro", "Rubro", 4, 1670, 700},
    };
    Label1 = etiqueta("Label1", QStringLiteral("Artículo:"), 120, 180, 1200);
    Label2 = etiqueta("Label2", QStringLiteral("Depósito:"), 120, 560, 1200);
    LblFecha = etiqueta("LblFecha", QStringLiteral("Fecha desde:"), 120, 940, 1200);
    Label4 = etiqueta("Label4", QStringLiteral("Lote:"), 120, 1320, 1200);
    Label6 = etiqueta("Label6", QStringLiteral("Rubro:"), 120, 1700, 1200);
    Label6->setVisible(false);
    for (int i = 0; i < 5; ++i) {
        auto* t = new QLineEdit(Frame1);
        t->setObjectName(QStringLiteral("txtfields"));
        t->setProperty("Index", i);
        t->setProperty("DataField", QString::fromLatin1(campos[i].dataField));
        t->setProperty("Tag", QString::fromLatin1(campos[i].tag));
        t->setMaxLength(campos[i].maxLength);
        ponGeometria(t, 1320, campos[i].top, campos[i].width, 315);
        ui::SetBackColor(t, kFondoCampo);
        connect(t, &QLineEdit::textChanged, this, [this, i] { txtfields_Change(i); });
        // Typed (not written by the program): F9 validates it before the run.
        connect(t, &QLineEdit::textEdited, this, [this, i] { pendiente_[i] = true; });
        // Its keys, focus and clicks reach the form's filter on the application.
        txtfields << t;
    }
    txtfields[4]->setVisible(false);
    antes_.resize(txtfields.size());
    tecleando_.fill(false, txtfields.size());
    pendiente_.fill(false, txtfields.size());
    lblDep = etiqueta("lblDep", QStringLiteral("..."), 2100, 560, 1200);
    lblRubro = etiqueta("lblRubro", QStringLiteral("..."), 2100, 1700, 1200);

    linea("Line1", true, 3330, 90, 30, 2040);   // Line1(0)
    banda.Line1Modos = Frame1->findChildren<QFrame*>(QStringLiteral("Line1")).value(0);
    // Report modes.
    const char* modos[] = {"Ficha de Stock",
                           "Notas de Pedidos",
                           "Presupuestos",
                           "Ordenes de Trabajo",
                           "Ordenes de Compra",
                           "Ordenes de Produccion",
                           "Saldos",
                           "Saldos Productos Perecederos",
                           "Saldos Productos Perecederos vencidos",
                           "Saldos por depositos",
                           "Saldos por dep. valorizado",
                           "Stock por Talle/Color",
                           "Stock por Talle",
                           "Stock Valorizado a una fecha"};
    for (int i = 0; i < 14; ++i) {
        auto* o = new QRadioButton(QString::fromUtf8(modos[i]), Frame1);
        o->setObjectName(QStringLiteral("Option1"));
        o->setProperty("Index", i);
        const int columna = i < 7 ? 0 : 1;
        const int fila = i % 7;
        ponGeometria(o, 3420 + columna * 2300, 120 + fila * 255, columna == 0 ? 2250 : 3600, 255);
        if (i == 6 || i >= 9) {
            QFont f = o->font();
            f.setBold(true);
            o->setFont(f);
        }
        connect(o, &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        Option1 << o;
    }
    Option1[0]->setChecked(true);
    Option1[4]->setEnabled(false);

    chkSimplificado = new QCheckBox(QStringLiteral("Reporte básico"), Frame1);
    chkSimplificado->setObjectName(QStringLiteral("chkSimplificado"));
    ponGeometria(chkSimplificado, 3420, 1950, 2000, 255);
    cmdCancelarCarga = new QPushButton(QStringLiteral("Cancelar"), Frame1);
    cmdCancelarCarga->setObjectName(QStringLiteral("cmdCancelarCarga"));
    ponGeometria(cmdCancelarCarga, 5670, 1905, 1100, 300);
    cmdCancelarCarga->setVisible(false);
    connect(cmdCancelarCarga, &QPushButton::clicked, this, [this] { cmdCancelarCarga_Click(); });

    linea("Line1", true, 9360, 90, 30, 2040);
    banda.Line1Articulo = Frame1->findChildren<QFrame*>(QStringLiteral("Line1")).value(1);
    linea("Line2", false, 9450, 1500, 5460, 30);
    lblArt = etiqueta("lblArt", QStringLiteral("..."), 9450, 720, 5460, 330);
    {
        QFont f = lblArt->font();
        f.setBold(true);
        lblArt->setFont(f);
    }
    lblDatos = etiqueta("lblDatos", QStringLiteral("..."), 9450, 1560, 1750, 600);
    lblMasDatos = etiqueta("lblMasDatos", QStringLiteral("..."), 11250, 1560, 2050, 600);
    lblMasdatos2 = etiqueta("lblMasdatos2", QStringLiteral("..."), 13350, 1560, 1560, 600);
    ui::SetForeColor(lblDatos, 0x800000);
    ui::SetForeColor(lblMasDatos, 0xC00000);
    ui::SetForeColor(lblMasdatos2, 0xFF0000);
    for (QLabel* l : {lblDatos, lblMasDatos, lblMasdatos2}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(false);
    }
    linea("Line3", true, 11205, 1530, 30, 630);
    banda.Line3 = Frame1->findChildren<QFrame*>(QStringLiteral("Line3")).value(0);
    banda.Line2 = Frame1->findChildren<QFrame*>(QStringLiteral("Line2")).value(0);

    // Top row of buttons, over the band of Frame1.
    auto boton = [this](const char* nombre, const QString& texto, int left, int width) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        ponGeometria(b, left, 120, width, 555);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    CmdBuscar = boton("CmdBuscar", QStringLiteral("F9 &Ejecutar"), 11520, 1215);
    CmdBuscar->setEnabled(false);
    CmdConsulta = boton("CmdConsulta", QStringLiteral("F5 C&onsultar"), 12750, 1275);
    cmdVerCpte = boton("cmdVerCpte", QStringLiteral("Ver Comprobante"), 14040, 1530);
    cmdVerCpte->setVisible(false);
    CmdExpExcel = boton("CmdExpExcel", QStringLiteral("&Exportar Excel"), 15585, 1485);
    CmdExpExcel->setToolTip(QStringLiteral("Exportar a Excel"));
    CmdCancelar = boton("CmdCancelar", QString(), 17085, 600);
    CmdCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CmdCancelar->setToolTip(QStringLiteral("Salir"));
    connect(CmdBuscar, &QPushButton::clicked, this, [this] { EjecutaLoTecleado(); });
    connect(CmdConsulta, &QPushButton::clicked, this, [this] { CmdConsulta_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    connect(CmdExpExcel, &QPushButton::clicked, this, [this] { exportaResultado(); });
    connect(cmdVerCpte, &QPushButton::clicked, this, [this] { cmdVerCpte_Click(); });
    for (QWidget* w : {static_cast<QWidget*>(CmdBuscar), static_cast<QWidget*>(CmdConsulta),
                       static_cast<QWidget*>(cmdVerCpte), static_cast<QWidget*>(CmdExpExcel),
                       static_cast<QWidget*>(CmdCancelar)})
        w->raise();

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    ponGeometria(Picture1, 9450, 1095, 3285, 345);
    Picture1->raise();

    // Result pages.
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* pagina0 = new QWidget;
    auto* pagina1 = new QWidget;
    auto* pagina2 = new QWidget;
    SSTab1->addTab(pagina0, QStringLiteral("Ficha"));
    SSTab1->addTab(pagina1, QStringLiteral("Saldos"));
    SSTab1->addTab(pagina2, QStringLiteral("Saldo Talle/Color"));

    auto lista = [](const char* nombre, QWidget* padre, ListaResultado& modelo) {
        auto* v = new QTreeView(padre);
        v->setObjectName(QString::fromLatin1(nombre));
        v->setRootIsDecorated(false);
        v->setUniformRowHeights(true);
        v->setAllColumnsShowFocus(true);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->header()->setStretchLastSection(false);
        v->setModel(&modelo);
        return v;
    };
    ListView1 = lista("ListView1", pagina0, motor_.Lista1());
    ListView2 = lista("ListView2", pagina1, motor_.Lista2());
    connect(&motor_.Lista1(), &ListaResultado::ColumnasCambiadas, this, [this] { aplicaAnchosLista(ListView1); });
    connect(&motor_.Lista2(), &ListaResultado::ColumnasCambiadas, this, [this] { aplicaAnchosLista(ListView2); });
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ordenaLista1(c); });
    connect(ListView2, &QTreeView::doubleClicked, this, [this] { ListView2_DblClick(); });

    MSFlexGrid3 = new FlexGrid(pagina0);
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    // The stock card's grids are flexible grids: the style gives them its grid colours.
    MSFlexGrid3->setProperty("TypeName", QStringLiteral("MSFlexGrid"));
    MSFlexGrid3->setFixedRows(0);
    MSFlexGrid3->setFixedCols(0);
    MSFlexGrid3->setCols(8);
    MSFlexGrid3->setRows(1);
    connect(MSFlexGrid3, &FlexGrid::RowColChange, this, [this] { MSFlexGrid3_RowColChange(); });
    cmdVerReserva = new QPushButton(QStringLiteral("Ver Detalle"), pagina0);
    cmdVerReserva->setObjectName(QStringLiteral("cmdVerReserva"));
    cmdVerReserva->resize(qMax(vb::twipsSize(1100, 285).width(), cmdVerReserva->sizeHint().width()),
                          vb::twipsSize(1100, 285).height());
    cmdVerReserva->setVisible(false);
    connect(cmdVerReserva, &QPushButton::clicked, this, [this] { cmdVerReserva_Click(); });

    MSFlexGrid2 = new FlexGrid(pagina2);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setProperty("TypeName", QStringLiteral("MSFlexGrid"));
    connect(MSFlexGrid2, &FlexGrid::DblClick, this, [this] { MSFlexGrid2_DblClick(); });

    sbStatusBar = StatusBarPanels::CreaBarraFichaStock(this);

    BusquedaCodigo1 = new BusquedaCodigo(this);
    BusquedaCodigo1->setObjectName(QStringLiteral("BusquedaCodigo1"));
    BusquedaCodigo1->setVisible(false);
    BusquedaCodigo1->HostOcupado = [this] { return Ocupada(); };
    BusquedaCodigo1->HostTabula = [this](bool adelante) { return tabulaDesdeBusqueda(adelante); };
    connect(BusquedaCodigo1, &BusquedaCodigo::CodigoElegido, this, [this] { BusquedaCodigo1_CodigoElegido(); });
    connect(BusquedaCodigo1, &BusquedaCodigo::LostFocus, this, [this] { BusquedaCodigo1_LostFocus(); });

    // Tab order: the fields first, then the buttons.
    for (int i = 0; i + 1 < txtfields.size(); ++i)
        setTabOrder(txtfields[i], txtfields[i + 1]);
    setTabOrder(txtfields[4], CmdBuscar);

    banda.Frame1 = Frame1;
    banda.txtfields = txtfields;
    banda.Label1 = Label1;
    banda.Label2 = Label2;
    banda.LblFecha = LblFecha;
    banda.Label4 = Label4;
    banda.Label6 = Label6;
    banda.lblDep = lblDep;
    banda.lblRubro = lblRubro;
    banda.Option1 = Option1;
    banda.chkSimplificado = chkSimplificado;
    banda.cmdCancelarCarga = cmdCancelarCarga;
    banda.CmdBuscar = CmdBuscar;
    banda.CmdConsulta = CmdConsulta;
    banda.cmdVerCpte = cmdVerCpte;
    banda.CmdExpExcel = CmdExpExcel;
    banda.CmdCancelar = CmdCancelar;
    banda.lblArt = lblArt;
    banda.lblDatos = lblDatos;
    banda.lblMasDatos = lblMasDatos;
    banda.lblMasdatos2 = lblMasdatos2;
    banda.Picture1 = Picture1;
    banda_ = std::make_unique<BandaFicha>(banda);
}

void FrmTarsel::ubicaBanda()
{
    if (!banda_ || !SSTab1 || !ListView1)
        return;
    daDescripciones(*banda_);
    if (banda_->Ubica(width(), height(), altoDebajo(kFilasMinimas)))
        Form_Resize();   // the result pages start below the band
    banda_->MuestraControl(focusWidget());
    ubicaBusqueda();
}

QLineEdit* FrmTarsel::campoDeBusqueda() const
{
    const int i = IndiceCampoActual;
    return BusquedaCodigo1 && BusquedaCodigo1->isVisible() && i >= 0 && i < txtfields.size() ? txtfields[i] : nullptr;
}

bool FrmTarsel::tabulaDesdeBusqueda(bool adelante)
{
    QLineEdit* t = campoDeBusqueda();
    if (!t)
        return false;
    const QString tecleado = BusquedaCodigo1->Tecleado();
    if (t->text() != tecleado) {
        t->setText(tecleado);
        pendiente_[txtfields.indexOf(t)] = true;
    }
    // From the field, as its own Tab: the box closes as the field takes the focus.
    t->setFocus(Qt::OtherFocusReason);
    return focusNextPrevChild(adelante);
}

void FrmTarsel::ubicaBusqueda()
{
    QLineEdit* campo = campoDeBusqueda();
    if (!campo)
        return;
    QRegion botones;
    for (QWidget* b : {CmdBuscar, CmdConsulta, cmdVerCpte, CmdExpExcel, CmdCancelar})
        if (b->isVisible())
            botones += b->geometry();
    UbicaBusquedaEntera(BusquedaCodigo1, campo, botones);
}

int FrmTarsel::indiceCampo(const QString& dataField) const
{
    QList<QWidget*> ws;
    for (QLineEdit* t : txtfields)
        ws << t;
    return gControles().IndiceCampo(dataField, ws);
}

QLineEdit* FrmTarsel::campo(const QString& dataField) const
{
    const int i = indiceCampo(dataField);
    return i >= 0 && i < txtfields.size() ? txtfields[i] : nullptr;
}

int FrmTarsel::ModoSeleccionado() const
{
    for (int i = 0; i < Option1.size(); ++i)
        if (Option1[i]->isChecked())
            return i;
    return -1;
}

// ---- load, layout, keys, closing --------------------------------------------------

void FrmTarsel::Form_Load()
{
    VerificaConexion();
    daDescripciones(*banda_);
    AplicarEstilo(this, true, -1);
    limitaFuentes();
    ubicaBanda();   // for the fonts the style gave
    BusquedaCodigo1->setVisible(false);
    if (QLineEdit* f = campo(QStringLiteral("Fecha")))
        f->setText(vb::Format(QDate::currentDate().addMonths(-3), QStringLiteral("Short Date")));
    ubicaBarraEstado();
    CargaBarraEstado(*sbStatusBar, QString());
    const QString linea = ui::lineaComandoActual();
    const QString articulo = ParteLineaComando(linea, QStringLiteral("@IdArticulo"));
    const QString deposito = ParteLineaComando(linea, QStringLiteral("@IdDeposito"));
    const QString lote = ParteLineaComando(linea, QStringLiteral("@Lote"));
    if (!deposito.isEmpty()) {
        // Shown with its description, as a warehouse typed and left is.
        QLineEdit* campoDeposito = campo(QStringLiteral("IdDeposito"));
        campoDeposito->setText(deposito);
        ValidarCampo(campoDeposito);
    }
    if (!lote.isEmpty())
        campo(QStringLiteral("Lote"))->setText(lote);
    HayTalles = HayTalleDefault();
    if (Cfg(QStringLiteral("SincronizaPrecios"), nullptr, QStringLiteral("DATOS")).compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0) {
        Option1[11]->setText(QStringLiteral("Stock Por Medidas/Color"));
        Option1[12]->setText(QStringLiteral("Stock por Medidas"));
    } else {
        Option1[11]->setText(QStringLiteral("Stock Por Talles/Color"));
        Option1[12]->setText(QStringLiteral("Stock por Talles"));
    }
    // The room of the descriptions, now that their tables can be read, and
    // the window's size for the band and the list in the fonts shown.
    ubicaBanda();
    ajustaVentana();
    if (!articulo.isEmpty()) {
        const int i = indiceCampo(QStringLiteral("IdArticulo"));
        txtfields[i]->setText(articulo);
        txtfields_KeyDown(i, vb::vbKeyReturn, 0);
        CmdBuscar_Click();
    }
}

void FrmTarsel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ubicaBarraEstado();
    ubicaBanda();
    Form_Resize();
}

void FrmTarsel::ubicaBarraEstado()
{
    if (!sbStatusBar)
        return;
    const int alto = sbStatusBar->sizeHint().height();
    sbStatusBar->setGeometry(0, height() - alto, width(), alto);
}

int FrmTarsel::altoNecesario() const
{
    return banda_->AltoEntero() + altoDebajo(kFilasVisibles);
}

int FrmTarsel::altoDebajo(int filas) const
{
    // What Form_Resize gives the movement list (see there), for `filas`
    // rows of its font under its header, with its scroll bar.
    const int lista = ui::AltoLista(ListView1, filas);
    const int estado = sbStatusBar ? sbStatusBar->sizeHint().height() : 0;
    return 4 + SSTab1->tabBar()->sizeHint().height() + 8 + vb::twipsToPixels(kAltoGrilla3 + 150) + lista + estado;
}

void FrmTarsel::ajustaVentana()
{
    // First the width the screen leaves it (the band is laid out for it),
    // then grown (never shrunk) to hold the band whole and the list's rows
    // under it, within the screen's free area, with room for the frame.
    // Where it stands is left to the fitting of windows as they are shown.
    const QSize maximo = ui::TamanoMaximo(this);
    if (width() > maximo.width())
        resize(maximo.width(), height());
    ubicaBanda();
    // Where the screen is not high enough for the band and the rows, a wider
    // window, as far as the screen allows, when the band is lower there (the
    // modes beside the fields, the article part beside them).
    if (altoNecesario() > maximo.height() && width() < maximo.width()) {
        const int alto = banda_->AltoEntero();
        const BandaFicha::Medidas ancha = banda_->Mide(maximo.width(), maximo.width(), false);
        if (ancha.altoContenido < alto)
            resize(qMin(maximo.width(), qMax(width(), ancha.ancho)), height());
        ubicaBanda();
    }
    const QSize tamano = size().expandedTo(QSize(banda_->Ancho(), altoNecesario())).boundedTo(size().expandedTo(maximo));
    if (tamano == size())
        return;
    resize(tamano);
    ubicaBanda();
}

void FrmTarsel::limitaFuentes()
{
    // The setting takes any number. At a size the screen cannot hold the
    // card at (the band, compact, wider than the screen's free area beside
    // its scroll bar, or its row of buttons, two fields and six rows of the
    // list taller), the controls that took it take the largest size in whole
    // points that the screen holds, never less than the suite's default. A
    // size of which a line would be taller than the screen is not measured:
    // none above it fits.
    const double aplicado = Option1[0]->font().pointSizeF();
    if (!(aplicado > kPuntosMinimos))
        return;
    const QSize maximo = ui::TamanoMaximo(this);
    const int anchoBarra = banda_->AnchoBarra();
    const auto cabe = [&] {
        const BandaFicha::Medidas m = banda_->Mide(maximo.width() - anchoBarra, maximo.width(), true);
        return m.ancho <= maximo.width() - anchoBarra
               && m.altoFijo + m.altoMinimoVista + altoDebajo(kFilasMinimas) <= maximo.height();
    };
    ui::LimitaFuentes(this, aplicado, kPuntosMinimos, maximo.height(), cabe);
}

void FrmTarsel::Form_Resize()
{
    if (!SSTab1)
        return;
    // The form's size in twips, without the status bar (the suite's Height
    // counted the caption and borders, which this window does not).
    const int ancho = aTwips(width()) + 150;
    const int alto = aTwips(height() - (sbStatusBar ? sbStatusBar->height() : 0)) + 450;
    const int altoBanda = aTwips(banda_ ? banda_->Alto() : 0);
    const int topTab = altoBanda + 30;
    // Each step ignores its failure: a window too small leaves controls as they are.
    auto paso = [](auto&& f) { Ignora(f); };
    int tabW = 0, tabH = 0;
    paso([&] {
        tabW = ancho - 150;
        tabH = alto - altoBanda - 450;
        if (tabW <= 0 || tabH <= 0)
            throw vb::err::invalidCall();
        // The pages end just above the status bar (this window's height
        // holds no caption nor borders, which the suite's took away here).
        ponGeometria(SSTab1, 0, topTab, tabW - 150, tabH - 60);
    });
    const int paginaH = aTwips(SSTab1->height() - SSTab1->tabBar()->sizeHint().height() - 8);
    const int paginaW = aTwips(SSTab1->width()) - 90;
    paso([&] {
        const int h = paginaH - kAltoGrilla3 - 150;
        if (h <= 0 || paginaW <= 0)
            throw vb::err::invalidCall();
        ponGeometria(ListView1, 45, 45, paginaW - 60, h);
    });
    paso([&] {
        const int top = 45 + aTwips(ListView1->height()) + 60;
        ponGeometria(MSFlexGrid3, 45, top, paginaW - 60, kAltoGrilla3);
    });
    paso([&] { ubicaVerDetalle(); });
    paso([&] {
        if (paginaW <= 60 || paginaH <= 90)
            throw vb::err::invalidCall();
        ponGeometria(ListView2, 45, 45, paginaW - 60, paginaH - 90);
        ponGeometria(MSFlexGrid2, 45, 45, paginaW - 60, paginaH - 90);
    });
}

void FrmTarsel::Form_KeyDown(int KeyCode, int Shift)
{
    switch (KeyCode) {
    case vb::vbKeyF9:   // runs even while the button is disabled
        EjecutaLoTecleado();
        break;
    case vb::vbKeyF5:
        CmdConsulta_Click();
        break;
    case vb::vbKeyEscape:
        if (!BusquedaCodigo1->isVisible())
            cmdCancelar_Click();
        break;
    default:
        break;
    }
}

// ---- the end of the program -----------------------------------------------------

void FrmTarsel::cmdCancelar_Click()
{
    pideCierre();
}

void FrmTarsel::closeEvent(QCloseEvent* e)
{
    // Form_Unload: the program ends, and the form goes with it.
    e->ignore();
    pideCierre();
}

void FrmTarsel::pideCierre()
{
    if (cerrando_)
        return;
    if (!ordenes_.EnTrabajo()) {
        // Idle: the program ends, from the event loop; no key typed meanwhile
        // runs anything more.
        cerrando_ = true;
        teclas_.Descarta();
        prompt::EndProgramFromLoop(0);
        return;
    }
    if (ordenes_.CierreAcordado() || ordenes_.Preguntando())
        return;
    // A print waiting for the workstation's turn (or to build its rows
    // again) gives itself up on this very request: the program ends once it
    // has stopped, as it ends idle.
    if (const impresion::IntentoImpresion* i = impresion::IntentoImpresion::actual(); i && i->enEspera()) {
        ordenes_.GuardaCierre();
        return;
    }
    ordenes_.AbrePregunta();
    // An export can be cancelled while it writes its rows (its notice window
    // is up): that question changes the work, which waits for the answer.
    // Writing the workbook, or showing it, it is only waited for, as a query
    // or a print: that question stops nothing, and is answered whenever the
    // user does (the work goes on under it, to its end).
    if (ordenes_.TrabajoCancelable() && gCartel().ventana()) {
        const int r = ordenes_.Pregunta(ordenes_.QueTrabajo() + QStringLiteral(" está en curso.\r\n¿Cancelarla y cerrar el programa?\r\n\r\n"
                                                                                "Sí: se cancela y el programa se cierra.\r\n"
                                                                                "No: el programa se cierra cuando termine.\r\n"
                                                                                "Cancelar: el programa sigue abierto."),
                                        prompt::vbYesNoCancel + prompt::vbQuestion, kTituloAviso);
        respuestaCierre(r == prompt::vbYes || r == prompt::vbNo, r == prompt::vbYes);
        return;
    }
    const QPointer<FrmTarsel> yo(this);
    ordenes_.PreguntaSinEspera(preguntaDeCierre(), prompt::vbYesNo + prompt::vbQuestion, kTituloAviso, [yo](int r) {
        if (yo)
            yo->respuestaCierre(r == prompt::vbYes, false);
    });
}

QString FrmTarsel::preguntaDeCierre() const
{
    // A print to the preview is over when the user closes the preview: the
    // question stands over it, and a Sí ends the program then.
    if (ordenes_.EnTrabajo() && vistaEnPantalla_)
        return QStringLiteral("El comprobante está en la vista previa.\r\n¿Cerrar el programa al cerrar la vista previa?");
    if (ordenes_.EnTrabajo())
        return ordenes_.QueTrabajo() + QStringLiteral(" está en curso.\r\n¿Cerrar el programa cuando termine?");
    return ordenes_.QueTrabajo() + QStringLiteral(" terminó.\r\n¿Cerrar el programa?");
}

void FrmTarsel::respuestaCierre(bool cierra, bool cancela)
{
    if (cierra && !cerrando_) {
        teclas_.Descarta();   // the keys that waited for the answer run nothing
        ordenes_.AcuerdaCierre();
        if (cancela)
            gCartel().Interrumpe();
    }
    ordenes_.CierraPregunta();
    // Answered once the work is over: the program ends now.
    if (cierra && !ordenes_.EnTrabajo())
        pideCierre();
}

void FrmTarsel::exportaResultado()
{
    if (Ocupada())
        return;
    const Trabajo trabajo(ordenes_, QStringLiteral("La exportación a Excel"), true);
    ExportaResultado(SSTab1->currentIndex(), ListView1, ListView2, MSFlexGrid2);
}

bool FrmTarsel::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type tipo = e->type();
    // The wheel over the band scrolls it, when it scrolls (not while the
    // search box is open over one of its fields: the field stays with its
    // box); a control of it that takes the focus is brought into view.
    if (!campoDeBusqueda() && banda_->Rueda(watched, e))
        return true;
    if (tipo == QEvent::FocusIn)
        banda_->MuestraControl(qobject_cast<QWidget*>(watched));
    if (tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease) {
        // A click that brings the focus into a field leaves its text selected,
        // as Tab and Enter do: what is typed next replaces it. The focus comes
        // (and GotFocus selects) before the press is delivered; the press
        // would then put the caret where it landed and drop the selection.
        auto* t = qobject_cast<QLineEdit*>(watched);
        if (t && tipo == QEvent::MouseButtonPress && txtfields.contains(t))
            BusquedaCodigo1->NuevaFecha();   // the caret goes elsewhere: a new date
        if (!t || clicQueEnfoca_ != t)
            return false;
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) {
            clicQueEnfoca_ = nullptr;   // another button keeps its own meaning (the context menu)
            return false;
        }
        if (tipo == QEvent::MouseButtonRelease)
            clicQueEnfoca_ = nullptr;
        return true;
    }
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease && tipo != QEvent::ShortcutOverride
        && tipo != QEvent::FocusIn && tipo != QEvent::FocusOut)
        return QWidget::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    const int indice = txtfields.indexOf(qobject_cast<QLineEdit*>(watched));
    if (tipo == QEvent::FocusIn && indice >= 0) {
        BusquedaCodigo1->NuevaFecha();
        txtfields_GotFocus(indice);
        clicQueEnfoca_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason ? txtfields[indice] : nullptr;
        return false;
    }
    if (tipo == QEvent::FocusOut && indice >= 0) {
        txtfields_LostFocus(indice);
        clicQueEnfoca_ = nullptr;
        return false;
    }
    if (tipo == QEvent::FocusIn || tipo == QEvent::FocusOut)
        return false;
    // Key preview: the form sees each key once, before the focused control,
    // and one key at a time: a key that comes while another is being handled
    // (the search box opening, a field validated, a lookup) waits its turn.
    if (!w || w->window() != this || w != focusWidget())
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (cerrando_) {
        k->accept();   // the program is ending: keys do nothing more (nor any shortcut)
        return true;
    }
    // A key brings what it is typed into back into view: the focused
    // control, or the field under the search box (the wheel may have
    // scrolled the band away from them).
    if (tipo == QEvent::KeyPress)
        banda_->MuestraControl(BusquedaCodigo1->isAncestorOf(w) ? campoDeBusqueda() : w);
    // While keys wait, a key is no shortcut yet (an accelerator of a button
    // pressed during a run runs once the run is over).
    if (tipo == QEvent::ShortcutOverride)
        return teclas_.Atajo(k);
    // Esc while a long work runs (with no search box open, whose Esc it is)
    // is a request to close the window, as its close box is: asked about now,
    // not a key that waits for the work's end.
    if (k->key() == Qt::Key_Escape && !EsAcorde(k)) {
        if (tipo == QEvent::KeyPress && ordenes_.EnTrabajo() && !BusquedaCodigo1->isVisible()) {
            if (!k->isAutoRepeat()) {
                escCierra_ = true;
                pideCierre();
            }
            return true;
        }
        if (tipo == QEvent::KeyRelease && escCierra_) {
            escCierra_ = k->isAutoRepeat();
            return true;
        }
    }
    return teclas_.Entrega(w, k, [&] { return previsualizaTecla(indice, k); });
}

bool FrmTarsel::previsualizaTecla(int indice, QKeyEvent* k)
{
    const int tecla = teclaDe(k);
    // A key pressed with Ctrl or Alt that types no character is an editing
    // command (Ctrl+A, Ctrl+C, Ctrl+V ...) or a mnemonic, not typing: it types
    // nothing into a field, and neither it nor its release (also after Ctrl's)
    // opens the search box.
    const bool acorde = EsAcorde(k);
    const bool imprimible = !acorde && !k->text().isEmpty() && k->text().at(0).isPrint();
    QLineEdit* campo = indice >= 0 ? txtfields[indice] : nullptr;
    if (k->type() == QEvent::KeyPress) {
        // F9 runs the query and F5 opens the lookup on their key down: their
        // releases are no typing of the field (they open no search box).
        const bool comando = tecla == vb::vbKeyF9 || tecla == vb::vbKeyF5;
        if (!k->isAutoRepeat())
            teclas_.Pulsada(acorde || comando ? nullptr : campo, tecla);
        // A key that edits the field begins (or goes on with) its typing.
        const bool edita = imprimible || tecla == vb::vbKeyBack || tecla == vb::vbKeyDelete
                           || (acorde && (tecla == vb::vbKeyV || tecla == vb::vbKeyX));
        if (indice >= 0 && edita)
            empiezaATeclear(indice);
        if (edita && !(tecla >= vb::vbKey0 && tecla <= vb::vbKey9) && campo
            && campo->property("Tag").toString().compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0)
            fechaRechazada_ = false;   // the refused date is being corrected
        Form_KeyDown(tecla, shiftDe(k));
        if (indice < 0)
            return false;
        txtfields_KeyDown(indice, tecla, shiftDe(k));
        if (tecla == vb::vbKeyReturn)
            return true;   // Enter inserts nothing
        if ((tecla == vb::vbKeyBack || tecla == vb::vbKeyDelete) && !acorde && !campo->hasSelectedText()
            && campo->property("Tag").toString().compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0) {
            // Over the date's mask, as in the calendar box: Backspace blanks
            // the digit before the caret and Delete the one after it, each
            // in its place (the text box would close the gap and move the
            // rest of the date off its places).
            int ascii = tecla == vb::vbKeyBack ? int(vb::vbKeyBack) : BusquedaCodigo::kTeclaSuprimir;
            BusquedaCodigo1->ClsDatosOk(campo, ascii);
            pendiente_[indice] = true;
            return true;
        }
        if (AcordeConTexto(k))
            return true;   // Alt with a letter types no letter
        if (imprimible) {
            int ascii = k->text().at(0).unicode();
            txtfields_KeyPress(indice, ascii);
            if (ascii == 0)
                return true;
        }
        return false;
    }
    if (k->isAutoRepeat())
        return false;
    // A release counts only where its key was typed.
    if (!teclas_.Soltada(campo, tecla) || acorde)
        return false;
    txtfields_KeyUp(indice, tecla, shiftDe(k));
    return false;
}

// ---- the query -------------------------------------------------------------------

void FrmTarsel::CmdBuscar_Click()
{
    if (Ocupada())
        return;
    consulta();
}

void FrmTarsel::consulta()
{
    if (motor_.EnCurso())
        return;
    const Trabajo trabajo(ordenes_, QStringLiteral("La consulta"), false);
    MotorConsulta::Entrada e;
    e.modo = ModoSeleccionado();
    e.articulo = campo(QStringLiteral("idarticulo"))->text();
    e.deposito = campo(QStringLiteral("IdDeposito"))->text();
    e.fecha = campo(QStringLiteral("Fecha"))->text();
    e.lote = campo(QStringLiteral("Lote"))->text();
    e.rubro = campo(QStringLiteral("IdRubro"))->text();
    e.hayTalles = HayTalles;
    e.esProveedorCompartido = EsProveedorCompartido;
    e.simplificado = chkSimplificado->isChecked();
    ultimoPorcentaje_ = -1;
    ultimoDoEvents_ = 0;
    // Between the rows the fill lets the events through (filaTerminada);
    // between the statements, and from inside one that takes long, so does
    // this: a close asked during a long read is asked about at once. The
    // reads and the notice window that let them through after each small
    // step do so on the same schedule.
    const vb::EventosEspaciados espaciados(kIntervaloEventos);
    const ado::StatementPause entreSentencias([] { vb::DoEvents(); }, kIntervaloEventos);
    // A run left by its trap shows nothing of its work: the card stays as it
    // was before F9, on the page it showed.
    const int pagina = SSTab1->currentIndex();
    try {
        motor_.Ejecuta(e);
        if (motor_.Dejada())
            SSTab1->setCurrentIndex(pagina);
    } catch (...) {
        if (e.modo == ModoTalleColor || e.modo == ModoTalle)
            muestraGrilla2();
        throw;
    }
    muestraPanel();
    if (e.modo == ModoTalleColor || e.modo == ModoTalle)
        muestraGrilla2();
    for (QTreeView* v : {ListView1, ListView2})
        ajustaAContenido(v, v->model()->columnCount());
}

void FrmTarsel::EjecutaLoTecleado()
{
    if (Ocupada())
        return;
    // The query's work begins with the validations, which read the database
    // too.
    const Trabajo trabajo(ordenes_, QStringLiteral("La consulta"), false);
    // The search box open over a field: what was typed in it is taken as
    // Enter takes it there (and validated as the field's own Enter does).
    // Emptied, the field is left empty with no description: the modes that
    // need the field say so themselves.
    if (BusquedaCodigo1->isVisible()) {
        const int i = IndiceCampoActual;
        if (BusquedaCodigo1->txtBusqueda()->text().trimmed().isEmpty() && i >= 0 && i < txtfields.size()) {
            Ignora([&] { BusquedaCodigo1->setVisible(false); });
            Ignora([&] { txtfields[i]->clear(); });
            Ignora([&] { txtfields[i]->setFocus(); });
            limpiaDescripcion(txtfields[i]);
        } else {
            CampoInvalido = false;
            eleccionPropia_ = true;
            BusquedaCodigo1->AceptaComoEnter();
            eleccionPropia_ = false;
            if (CampoInvalido) {
                vaciaResultado();
                return;
            }
        }
    }
    // Then every field shown that was typed into and no validation has
    // accepted yet: a code that does not exist, or a date not typed whole,
    // is told as Enter tells it, and nothing runs.
    for (int i = 0; i < txtfields.size(); ++i) {
        if (!Pendiente(i) || txtfields[i]->isHidden())
            continue;
        if (txtfields[i]->text().trimmed().isEmpty()) {
            limpiaDescripcion(txtfields[i]);
            continue;
        }
        ValidarCampo(txtfields[i]);
        if (CampoInvalido) {
            vaciaResultado();
            Ignora([&] { txtfields[i]->setFocus(); });
            return;
        }
    }
    consulta();
}

void FrmTarsel::vaciaResultado()
{
    // Nothing runs: what the last run listed does not stand for the codes
    // now typed.
    const int modo = ModoSeleccionado();
    motor_.VaciaResultado(modo);
    if (modo == ModoTalleColor || modo == ModoTalle)
        muestraGrilla2();
}

void FrmTarsel::filaTerminada(long filas, long total)
{
    // Every few milliseconds (and at the last row) the bar is drawn, when its
    // whole percentage changed, and messages are let through: enough to keep
    // the window alive without paying for a drawing and the events on each of
    // 100,000 rows.
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    if (ahora - ultimoDoEvents_ >= kIntervaloEventos || filas == total) {
        ultimoDoEvents_ = ahora;
        const int porcentaje = total > 0 ? int(double(filas) * 100.0 / double(total)) : 100;
        if (porcentaje != ultimoPorcentaje_) {
            ultimoPorcentaje_ = porcentaje;
            DibujaProgreso(*Picture1, double(filas) * 100.0 / double(total ? total : 1), kColorAzul, QString());
        }
        // On its own schedule, the last row's included: not paced again.
        QCoreApplication::processEvents();
    }
}

void FrmTarsel::ubicaVerDetalle()
{
    // Shown, it stays beside the panel's current row wherever the layout
    // takes the panel; hidden, below the panel's top as the suite placed it.
    if (!cmdVerReserva->isHidden())
        UbicaVerDetalle(cmdVerReserva, MSFlexGrid3);
    else
        cmdVerReserva->move(cmdVerReserva->x(), MSFlexGrid3->y() + vb::twipsToPixels(400));
}

void FrmTarsel::ordenaLista1(int columna)
{
    if (Ocupada())
        return;   // the list may be filling
    // The rows change places: the movement selected (by its row key) stays
    // the current and selected one, so "Ver Comprobante" opens its voucher.
    QTreeView* v = ListView1;
    const QModelIndex antes = v->currentIndex();
    const QVariant clave = antes.isValid() ? antes.data(ListaResultado::RolClave) : QVariant();
    const bool seleccionada = antes.isValid() && v->selectionModel()->isRowSelected(antes.row(), QModelIndex());
    // The order's memory may be refused: told as the card's failures are
    // (Retry sorts again), and the list keeps its order and its header the
    // mark it had.
    auto* lista = qobject_cast<ListaResultado*>(v->model());
    const char* const propiedades[] = {"Sorted", "SortKey", "SortOrder"};
    QVariant previas[3];
    for (int i = 0; i < 3; ++i)
        previas[i] = v->property(propiedades[i]);
    QHeaderView* cabecera = v->header();
    const bool marcaVista = cabecera->isSortIndicatorShown();
    const int marcaColumna = cabecera->sortIndicatorSection();
    const Qt::SortOrder marcaOrden = cabecera->sortIndicatorOrder();
    for (;;) {
        OrdenaPorColumna(v, columna);
        const std::optional<vb::VbError> rechazo = lista ? lista->TomaRechazoDeOrden() : std::nullopt;
        if (!rechazo)
            break;
        for (int i = 0; i < 3; ++i)
            v->setProperty(propiedades[i], previas[i]);
        cabecera->setSortIndicator(marcaColumna, marcaOrden);
        cabecera->setSortIndicatorShown(marcaVista);
        if (AvisaFallaDeFicha(*rechazo, QStringLiteral("ordenaLista1")) != vb::StepRetry)
            return;
    }
    if (!clave.isValid())
        return;
    QAbstractItemModel* m = v->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, qMax(0, antes.column()));
        if (i.data(ListaResultado::RolClave) != clave)
            continue;
        const auto marca = seleccionada ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                        : QItemSelectionModel::Clear | QItemSelectionModel::NoUpdate;
        v->selectionModel()->setCurrentIndex(i, marca);
        v->scrollTo(i);
        return;
    }
}

void FrmTarsel::aplicaAnchosLista(QTreeView* vista)
{
    auto* modelo = qobject_cast<ListaResultado*>(vista->model());
    if (!modelo)
        return;
    const QFontMetrics fm(font());
    for (int c = 0; c < modelo->CantidadColumnas(); ++c) {
        // Amounts the user may not see have no column on screen (nor in the spreadsheet).
        vista->setColumnHidden(c, modelo->ColumnaOculta(c));
        const int letras = modelo->columna(c).letras;
        // A column of width 0 stays hidden; any other shows its whole header.
        const int ancho = fm.horizontalAdvance(QString(letras, QLatin1Char('X')));
        const int titulo = vista->header()->fontMetrics().horizontalAdvance(modelo->columna(c).titulo) + 16;
        vista->setColumnWidth(c, letras > 0 ? qMax(ancho, titulo) : 0);
    }
}

void FrmTarsel::ajustaAContenido(QAbstractItemView* vista, int columnas)
{
    // Widened (never narrowed) to the texts, so dates with their time, names
    // and quantities are read whole: in a result list, the texts that can be
    // the widest (the longest of the column, a bold one among them); in a
    // grid, those of the rows the table view measures (up to a thousand from
    // the first one shown), each distinct cell once and only those that
    // could need more than the column has.
    auto* tabla = qobject_cast<QTableView*>(vista);
    auto* arbol = qobject_cast<QTreeView*>(vista);
    auto* lista = qobject_cast<ListaResultado*>(vista->model());
    for (int c = 0; c < columnas; ++c) {
        const int actual = arbol ? arbol->columnWidth(c) : tabla ? tabla->columnWidth(c) : 0;
        if (actual <= 0)
            continue;
        int necesario = 0;
        if (lista && arbol) {
            for (const int r : lista->FilasMasLargas(c, kTextosMedidos))
                necesario = qMax(necesario, vista->sizeHintForIndex(lista->index(r, c)).width());
        } else if (auto* grilla = qobject_cast<FlexGrid*>(vista)) {
            // Only what could need more than the column has is measured.
            necesario = grilla->AnchoNecesario(c, actual);
        } else {
            necesario = vista->sizeHintForColumn(c);
        }
        if (tabla && !tabla->horizontalHeader()->isHidden()) {
            const QString titulo = tabla->model()->headerData(c, Qt::Horizontal).toString();
            necesario = qMax(necesario, tabla->horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + 12);
        }
        if (necesario > actual) {
            if (arbol)
                arbol->setColumnWidth(c, necesario);
            else if (tabla)
                tabla->setColumnWidth(c, necesario);
        }
    }
}

void FrmTarsel::muestraPanel()
{
    // The panel's rows are new: "Ver Detalle" waits for a current cell again.
    cmdVerReserva->setVisible(false);
    const QVector<FilaPanel>& filas = motor_.Panel();
    FlexGrid* g = MSFlexGrid3;
    g->Clear();
    g->setRows(qMax(1, int(filas.size())));
    g->setFixedRows(0);
    g->setCols(8);
    const QFontMetrics fm(font());
    for (int c = 0; c < 5; ++c)
        g->setColWidth(c, aTwips(fm.horizontalAdvance(QString(MotorConsulta::kLetrasPanel[c], QLatin1Char('X')))));
    // Each row a line of the panel's own font high and 6 pixels (the style
    // engine gives the grid the user's size, not the form).
    g->setAltoFilas(g->fontMetrics().height() + 6);
    // The balance (column 3) and the reserved or pending quantity (6) are
    // numbers: right-aligned, with the quantities' decimals.
    const int decimales = motor_.Lista1().DecimalesCantidad();
    FlexGridModel* m = g->modelo();
    for (int r = 0; r < filas.size(); ++r) {
        for (int c = 0; c < 8; ++c)
            g->setTextMatrix(r, c, filas[r].celdas[c]);
        for (int c : {3, 6})
            numeroEnCelda(m->celda(r, c), decimales);
        if (filas[r].fondo >= 0) {
            g->setRow(r);
            for (int c = 0; c < 8; ++c) {
                g->setCol(c);
                g->setCellBackColor(ui::toQColor(filas[r].fondo));
            }
        }
    }
    g->setRow(0);
    g->setCol(0);
    g->scrollToTop();
    ajustaAContenido(g, 8);
}

// ---- modes and fields ---------------------------------------------------------------

void FrmTarsel::Option1_Click(int Index)
{
    LblFecha->setText(QStringLiteral("Fecha Desde"));
    txtfields[2]->setVisible(true);
    cmdCancelarCarga->setVisible(false);
    if (Index == 6) {
        cmdCancelarCarga->setVisible(true);
        LblFecha->setText(QString());
        txtfields[2]->setVisible(false);
    } else if (Index >= 7 && Index <= 12) {
        LblFecha->setText(QString());
        txtfields[2]->setVisible(false);
    } else if (Index == 13) {
        LblFecha->setText(QStringLiteral("Fecha Hasta"));
    }
    bool habilita = !txtfields[0]->text().isEmpty();
    for (int i = 6; i <= 13; ++i)
        habilita = habilita || Option1[i]->isChecked();
    CmdBuscar->setEnabled(habilita);
    const bool rubro = Option1[11]->isChecked() || Option1[12]->isChecked();
    if (QLineEdit* r = campo(QStringLiteral("idRubro")))
        r->setVisible(rubro);
    Label6->setVisible(rubro);
}

void FrmTarsel::txtfields_Change(int Index)
{
    if (txtfields[Index]->property("DataField").toString().compare(QStringLiteral("IdArticulo"), Qt::CaseInsensitive) != 0)
        return;
    CmdBuscar->setEnabled(!txtfields[Index]->text().isEmpty() || Option1[6]->isChecked() || Option1[11]->isChecked()
                          || Option1[12]->isChecked());
}

void FrmTarsel::txtfields_GotFocus(int Index)
{
    IndiceCampoActual = Index;
    QLineEdit* t = txtfields[Index];
    ui::SetBackColor(t, kFondoFoco);
    t->setSelection(0, t->text().trimmed().size());
}

void FrmTarsel::txtfields_LostFocus(int Index)
{
    ui::SetBackColor(txtfields[Index], kFondoCampo);
}

void FrmTarsel::txtfields_KeyDown(int Index, int KeyCode, int Shift)
{
    QLineEdit* t = txtfields[Index];
    BusquedaCodigo1->CodigoAnt = t->text();
    if (KeyCode == vb::vbKeyReturn) {
        ValidarCampo(t);
        if (!CampoInvalido) {
            int k = KeyCode;
            gControles().SiguienteControl(k, t);
        }
    }
}

void FrmTarsel::txtfields_KeyPress(int Index, int& KeyAscii)
{
    gControles().FiltraTecla(txtfields[Index], KeyAscii);
    if (KeyAscii == vb::vbKeyReturn)
        KeyAscii = 0;
    if (KeyAscii >= vb::vbKey0 && KeyAscii <= vb::vbKey9)
        digitoEnFecha(txtfields[Index], KeyAscii);
}

void FrmTarsel::digitoEnFecha(QLineEdit* campo, int& KeyAscii)
{
    // The date field is typed over its mask "dd/mm/aaaa" as the search box's
    // calendar types it: each digit takes the place after the caret. The
    // first digit typed lands here, before the calendar opens (or always, when
    // it does not open), so it must follow the same rule.
    if (campo->property("Tag").toString().compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) != 0)
        return;
    const QString texto = campo->text();
    if (fechaRechazada_) {
        // The date was refused: what is typed now is a new date, wherever
        // the caret stands.
        fechaRechazada_ = false;
        campo->deselect();
        campo->clear();
        BusquedaCodigo1->NuevaFecha();
    } else if (campo->hasSelectedText()) {
        // The whole date selected (as every way into the field leaves it):
        // a new date begins; part of it: typed over from where it starts.
        const bool todo = campo->selectedText().trimmed() == texto.trimmed();
        const int desde = campo->selectionStart();
        campo->deselect();
        if (todo)
            campo->clear();
        else
            campo->setCursorPosition(desde);
    } else if (campo->cursorPosition() >= qMax(1, int(texto.size())) && texto.size() >= campo->maxLength()) {
        // The caret after a whole date: there is no room left, a new date begins.
        campo->clear();
    }
    BusquedaCodigo1->ClsDatosOk(campo, KeyAscii);
    // Written through the mask (not by the line edit): typed all the same.
    pendiente_[txtfields.indexOf(campo)] = true;
}

void FrmTarsel::txtfields_KeyUp(int Index, int KeyCode, int Shift)
{
    // F9 has run the query and F5 opened the lookup on their key down: they
    // open no search box.
    if (KeyCode == vb::vbKeyF9 || KeyCode == vb::vbKeyF5)
        return;
    QLineEdit* t = txtfields[Index];
    const QVariant tag = t->property("Tag");
    const QString nombre = tag.toString();
    QString tabla = nombre;
    if (nombre.compare(QStringLiteral("ARTICULOS"), Qt::CaseInsensitive) == 0)
        tabla = QStringLiteral("V_MA_ARTICULOS");
    else if (nombre.compare(QStringLiteral("DEPOSITO"), Qt::CaseInsensitive) == 0)
        tabla = QStringLiteral("V_TA_DEPOSITO");
    else if (nombre.compare(QStringLiteral("Rubro"), Qt::CaseInsensitive) == 0)
        tabla = QStringLiteral("V_TA_RUBROS");
    t->setProperty("Tag", tabla);
    Ignora([&] {
        BusquedaCodigo1->setGConnString(gDB().gConnString);
        BusquedaCodigo1->Buscar = t->text();
        int tecla = KeyCode;
        MostrarBusquedaCodigo(BusquedaCodigo1, t, tecla, QStringLiteral("0"));
        ubicaBusqueda();
    });
    t->setProperty("Tag", tag);
}

void FrmTarsel::BusquedaCodigo1_CodigoElegido()
{
    // A choice made while another command runs (a double click on the list
    // let through by its pause) is not taken; F9 takes the box's text itself.
    if (Ocupada() && !eleccionPropia_)
        return;
    // Validating the choice reads the database: another command waits.
    const Orden orden(ordenes_);
    // Each statement ignores its failure.
    const int i = IndiceCampoActual;
    if (BusquedaCodigo1->Desistido) {
        // Given up: the field gets back what it held before the typing began
        // (its code and description), or, had no key been typed into it, the
        // text it had when the box opened.
        const QString anterior = BusquedaCodigo1->CodigoAnt;
        Ignora([&] { BusquedaCodigo1->setVisible(false); });
        if (i >= 0 && i < tecleando_.size() && tecleando_.at(i))
            Ignora([&] { vuelveAntesDeTeclear(i); });
        else
            Ignora([&] { txtfields[i]->setText(anterior); });
        Ignora([&] { txtfields[i]->setFocus(); });
        return;
    }
    Ignora([&] { txtfields[i]->setText(BusquedaCodigo1->codigo.trimmed()); });
    Ignora([&] { txtfields[i]->setFocus(); });
    Ignora([&] { txtfields_KeyDown(i, vb::vbKeyReturn, 0); });
    Ignora([&] { BusquedaCodigo1->setVisible(false); });
}

void FrmTarsel::BusquedaCodigo1_LostFocus()
{
    Ignora([&] { BusquedaCodigo1->setVisible(false); });
}

// ---- validation and lookups ---------------------------------------------------------

void FrmTarsel::ValidarCampo(QLineEdit* Campo)
{
    validaCampo(Campo);
    // Accepted or refused, the field's text is settled: a refused one is
    // still to be validated by F9.
    asienta(txtfields.indexOf(Campo), CampoInvalido);
    if (Campo->property("Tag").toString().compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0)
        fechaRechazada_ = CampoInvalido;
}

void FrmTarsel::validaCampo(QLineEdit* Campo)
{
    // Statements ignore their failures one by one; only the conditions below
    // reject a field.
    const QString dataField = Campo->property("DataField").toString();
    const QString texto = Campo->text();
    const ClsUtiles& u = gUtiles();
    CampoInvalido = false;
    auto es = [&](const char* nombre) { return dataField.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
    if (es("IdArticulo")) {
        for (QLabel* l : {lblArt, lblDatos, lblMasDatos, lblMasdatos2})
            l->setText(QStringLiteral("..."));
        if (texto.trimmed().isEmpty()) {
            atencion(QStringLiteral("Debe ingresar un artículo"));
            CampoInvalido = true;
            return;
        }
        QString codigo = u.FormatoCodigo(texto, 25);
        ado::Recordset rs;
        bool hallado = false;
        bool noLeido = false;
        Ignora([&] { hallado = BuscaArticulo(codigo, rs, &noLeido); });
        if (!hallado && noLeido) {
            // Told in its box (another program holds the shop): the code is
            // not called one that does not exist; the field stays to be
            // validated again.
            CampoInvalido = true;
            return;
        }
        if (!hallado) {
            atencion(QStringLiteral("El artículo ingresado es inexistente"));
            CampoInvalido = true;
            return;
        }
        auto valor = [&](const char* columna) {
            QString v;
            Ignora([&] { v = u.SinNuloTexto(rs(QString::fromLatin1(columna)).Value()); });
            return v;
        };
        DB_Dll& db = gDB();
        auto datos = [&](const QString& tabla, const QString& buscado, const QString& devuelto, const QString& clave) {
            QString v;
            Ignora([&] { v = db.DatosTabla(tabla, buscado, devuelto, clave, 8, QString(), true, false).toString(); });
            return v;
        };
        Ignora([&] { lblArt->setText(valor("Descripcion")); });
        Ignora([&] { Campo->setText(rs(QStringLiteral("IdArticulo")).Value().toString().trimmed()); });
        const QString cuenta = valor("CuentaProveedor");
        Ignora([&] {
            lblDatos->setText(QStringLiteral("Presentación: ") + valor("presentacion") + QStringLiteral("\r\n")
                              + QStringLiteral("Marca...........: ")
                              + datos(QStringLiteral("v_ta_tipoarticulo"), u.FormatoCodigo(valor("idTipo"), 4),
                                      QStringLiteral("Descripcion"), QStringLiteral("idTipo"))
                              + QStringLiteral("\r\n") + QStringLiteral("Cod. Barra....: ")
                              + valor("codigobarra").trimmed());
        });
        Ignora([&] {
            lblMasDatos->setText(QStringLiteral("Cod. Prov......: ") + cuenta + QStringLiteral("\r\n")
                                 + QStringLiteral("Nombre Prov.: ")
                                 + datos(QStringLiteral("ma_cuentas"), cuenta, QStringLiteral("Descripcion"),
                                         QStringLiteral("codigo"))
                                       .left(18)
                                 + QStringLiteral("\r\n") + QStringLiteral("Art. Prov........: ")
                                 + valor("CodigoArtProveedor").trimmed());
        });
        Ignora([&] {
            const QString compartido = datos(QStringLiteral("ma_cuentasAdic"), cuenta,
                                             QStringLiteral("ProveedorCompartido"), QStringLiteral("codigo"));
            EsProveedorCompartido = !compartido.isEmpty() && vb::CBool(compartido);
        });
        Ignora([&] {
            lblMasdatos2->setText(QStringLiteral("Ud. Medida...: ") + valor("IdUnidad").trimmed()
                                  + QStringLiteral("\r\n") + QStringLiteral("Compartido....: ")
                                  + (EsProveedorCompartido ? QStringLiteral("SI") : QStringLiteral("NO")));
        });
        ubicaBanda();
        return;
    }
    auto codigoExistente = [&](QLabel* etiqueta, const QString& tabla, const QString& columna, const QString& mensaje) {
        etiqueta->setText(QStringLiteral("..."));
        if (texto.trimmed().isEmpty())
            return;
        ado::Recordset rs;
        bool existe = false;
        Ignora([&] { existe = gDB().ExisteEnTabla(tabla, u.FormatoCodigo(texto, 4), columna, &rs, 8, QString(), true); });
        if (!existe) {
            atencion(mensaje);
            CampoInvalido = true;
            return;
        }
        Ignora([&] { etiqueta->setText(u.SinNuloTexto(rs(QStringLiteral("Descripcion")).Value())); });
    };
    if (es("IdDeposito")) {
        codigoExistente(lblDep, QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("IdDeposito"),
                        QStringLiteral("El depósito ingresado es inexistente"));
        ubicaBanda();
    } else if (es("idRubro")) {
        codigoExistente(lblRubro, QStringLiteral("V_TA_RUBROS"), QStringLiteral("idRubro"),
                        QStringLiteral("El rubro ingresado es inexistente"));
        ubicaBanda();
    } else if (es("Fecha")) {
        QDate fecha;
        if (!texto.trimmed().isEmpty() && !FechaCompleta(texto, fecha)) {
            atencion(QStringLiteral("La fecha ingresada es incorrecta"));
            CampoInvalido = true;
        }
    }
}

QList<QLabel*> FrmTarsel::descripciones(const QLineEdit* Campo) const
{
    const QString dataField = Campo->property("DataField").toString();
    auto es = [&](const char* nombre) { return dataField.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
    if (es("IdArticulo"))
        return {lblArt, lblDatos, lblMasDatos, lblMasdatos2};
    if (es("IdDeposito"))
        return {lblDep};
    if (es("idRubro"))
        return {lblRubro};
    return {};
}

void FrmTarsel::limpiaDescripcion(QLineEdit* Campo)
{
    for (QLabel* l : descripciones(Campo))
        l->setText(QStringLiteral("..."));
    asienta(txtfields.indexOf(Campo), false);
    ubicaBanda();
}

void FrmTarsel::empiezaATeclear(int indice)
{
    if (tecleando_.at(indice))
        return;
    tecleando_[indice] = true;
    AntesDeTeclear& a = antes_[indice];
    QLineEdit* t = txtfields[indice];
    a.texto = t->text();
    a.descripcion.clear();
    for (QLabel* l : descripciones(t))
        a.descripcion << l->text();
    a.proveedorCompartido = EsProveedorCompartido;
    a.pendiente = pendiente_.at(indice);
}

void FrmTarsel::vuelveAntesDeTeclear(int indice)
{
    const AntesDeTeclear a = antes_.at(indice);
    QLineEdit* t = txtfields[indice];
    t->setText(a.texto);
    const QList<QLabel*> etiquetas = descripciones(t);
    for (int k = 0; k < etiquetas.size() && k < a.descripcion.size(); ++k)
        etiquetas[k]->setText(a.descripcion.at(k));
    if (!etiquetas.isEmpty() && etiquetas.first() == lblArt)
        EsProveedorCompartido = a.proveedorCompartido;
    asienta(indice, a.pendiente);
    ubicaBanda();
}

void FrmTarsel::asienta(int indice, bool pendiente)
{
    if (indice < 0 || indice >= tecleando_.size())
        return;
    tecleando_[indice] = false;
    pendiente_[indice] = pendiente;
}

void FrmTarsel::CmdConsulta_Click()
{
    if (Ocupada())
        return;
    ConsultarCampo();
}

void FrmTarsel::ConsultarCampo()
{
    const Orden orden(ordenes_);
    Ignora([&] { BusquedaCodigo1->setVisible(false); });
    const int i = IndiceCampoActual;
    if (i < 0 || i >= txtfields.size())
        return;
    QLineEdit* t = txtfields[i];
    const QString tag = t->property("Tag").toString();
    QString valor;
    auto busca = [&](const char* devuelto, const char* tabla) {
        Ignora([&] {
            Lib_ClsCons3& c = gConsultas();
            c.CampoDevuelto = QString::fromLatin1(devuelto);
            c.ConsultaSearch(QString::fromLatin1(tabla));
            valor = c.ValorDevuelto.toString().trimmed();
        });
    };
    if (tag.compare(QStringLiteral("ARTICULOS"), Qt::CaseInsensitive) == 0)
        busca("IdArticulo", "V_MA_ARTICULOS");
    else if (tag.compare(QStringLiteral("DEPOSITO"), Qt::CaseInsensitive) == 0)
        busca("IdDeposito", "V_TA_DEPOSITO");
    else if (tag.compare(QStringLiteral("RUBRO"), Qt::CaseInsensitive) == 0)
        busca("IdRubro", "V_TA_RUBROS");
    else if (tag.compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0)
        Ignora([&] { valor = gUtiles().ElegirFecha(this); });
    else
        return;
    // Nothing chosen (the lookup closed with Esc, Cancelar or its close box,
    // the date picker given up): the field stays as it was, its text and
    // what its validation loaded (the article's data), to be run by F9.
    if (valor.isEmpty())
        return;
    Ignora([&] { t->setText(valor); });
    Ignora([&] { t->setFocus(); });
    txtfields_KeyDown(i, vb::vbKeyReturn, 0);
}

// ---- results ------------------------------------------------------------------------

void FrmTarsel::cmdVerCpte_Click()
{
    if (Ocupada())
        return;
    // The print is a work of its own: nothing else runs inside it, and a
    // close asked meanwhile is asked about while it goes on.
    const Trabajo trabajo(ordenes_, QStringLiteral("La impresión del comprobante"), false);
    QString tc, numero;
    if (!FilaComprobante(ListView1, tc, numero)) {
        prompt::MsgBox(QStringLiteral("Debe seleccionar una fila de la lista para ver su comprobante."),
                       prompt::vbExclamation + prompt::vbOKOnly, QStringLiteral("Atención"));
        return;
    }
    // The voucher shows its prices and totals: a user who may not see
    // amounts is told so instead. The right is read before the print
    // begins; a read another program keeps waiting past its time is told in
    // the data layer's box (Retry reads it again there). Abort gives the
    // voucher up, as the user chose; after Omitir the voucher cannot be shown
    // without that check, and the user is told so, as the print tells a step
    // it could not do.
    bool ocultaImportes = false;
    bool leido = true;
    QString omitida;
    {
        const OmitidaEnCaja cajas;
        try {
            ocultaImportes = UsuarioOcultaImportes(gGlobal().gUsuarioLogeado);
        } catch (const vb::VbError& e) {
            leido = !e.wasReported();
        }
        omitida = cajas.omitida();
    }
    if (!leido) {
        if (!omitida.isEmpty())
            prompt::MsgBox(impresion::TextoNoImpreso(tc, numero, omitida), prompt::vbExclamation,
                           impresion::kTituloAviso);
        return;   // nothing more is read
    }
    if (ocultaImportes) {
        prompt::MsgBox(QStringLiteral("Su usuario no tiene permiso para ver importes: el comprobante no se muestra."),
                       prompt::vbExclamation + prompt::vbOKOnly, QStringLiteral("Atención"));
        return;
    }
    const AvanceImpresion avance(*Picture1);
    const AlMostrarVistaPrevia alMostrarVista([this] {
        vistaEnPantalla_ = true;
        ordenes_.CambiaPregunta(preguntaDeCierre());
    });
    VerComprobante(tc, numero);
}

void FrmTarsel::MSFlexGrid3_RowColChange()
{
    UbicaVerDetalle(cmdVerReserva, MSFlexGrid3);
}

void FrmTarsel::cmdVerReserva_Click()
{
    if (Ocupada())
        return;
    const Orden orden(ordenes_);
    VerDetalle(MSFlexGrid3, campo(QStringLiteral("idarticulo"))->text(), this);
}

void FrmTarsel::ListView2_DblClick()
{
    if (Ocupada())
        return;
    const Orden orden(ordenes_);
    QString articulo, deposito;
    if (!FilaParaFicha(ListView2, articulo, deposito))
        return;
    // The warehouse comes from the column that holds it in the list shown;
    // lists without one (balances per warehouse, valued stock) leave the
    // field empty: the card of every warehouse.
    const int modo = motor_.ModoLista2();
    const int columna = ColumnaDepositoLista2(modo);
    if (modo == ModoNinguno) {
        // rows no mode has listed: column 6, as it is
    } else if (columna < 0) {
        deposito.clear();
    } else {
        const QModelIndex actual = ListView2->currentIndex();
        deposito = actual.isValid() ? motor_.Lista2().Texto(actual.row(), columna) : QString();
    }
    txtfields[0]->setText(articulo);
    txtfields[1]->setText(deposito);
    Option1[0]->setChecked(true);
    Option1_Click(0);
    ValidarCampo(txtfields[0]);
    // The warehouse's description follows its new code (or empties).
    ValidarCampo(txtfields[1]);
    consulta();
}

// ---- the size grid --------------------------------------------------------------------

void FrmTarsel::muestraGrilla2()
{
    const GrillaResultado& g = motor_.Grilla2();
    FlexGrid* f = MSFlexGrid2;
    f->setRedraw(false);
    f->Clear();
    f->setCols(g.Columnas());
    f->setRows(g.Filas());
    f->setFixedRows(1);
    f->setFixedCols(1);
    FlexGridModel* m = f->modelo();
    // Quantities repeat from cell to cell: each distinct text is shown the
    // way numeroEnCelda shows it, worked out once.
    const int decimales = motor_.Lista1().DecimalesCantidad();
    QHash<QString, FlexGridModel::Celda> cantidades;
    for (int r = 0; r < g.Filas(); ++r) {
        for (int c = 0; c < g.Columnas(); ++c) {
            const GrillaResultado::Celda& origen = g.celda(r, c);
            FlexGridModel::Celda& destino = m->celda(r, c);
            destino.negrita = origen.negrita;
            destino.fondo = origen.fondo >= 0 ? ui::toQColor(origen.fondo) : QColor();
            if (r >= g.FilasFijas() && g.EsCantidad(c)) {
                auto it = cantidades.constFind(origen.texto);
                if (it == cantidades.cend()) {
                    FlexGridModel::Celda mostrada;
                    mostrada.texto = origen.texto;
                    mostrada.alineacion = -1;
                    numeroEnCelda(mostrada, decimales);
                    it = cantidades.insert(origen.texto, mostrada);
                }
                destino.texto = it->texto;
                destino.alineacion = g.AlineacionColumna(c);
                if (destino.alineacion < 0)
                    destino.alineacion = it->alineacion;   // 7 for a number, as numeroEnCelda sets it
            } else {
                destino.texto = origen.texto;
                destino.alineacion = g.AlineacionColumna(c);
            }
        }
    }
    for (int c = 0; c < g.Columnas(); ++c)
        if (g.AnchoColumna(c) >= 0)
            f->setColWidth(c, g.AnchoColumna(c));
    if (g.AltoMinimoFila > 0)
        f->verticalHeader()->setMinimumSectionSize(vb::twipsToPixels(g.AltoMinimoFila));
    f->setWordWrap(g.AjusteTexto);
    f->setRedraw(true);
    ajustaAContenido(f, g.Columnas());
    f->viewport()->update();
    f->horizontalHeader()->viewport()->update();
}

void FrmTarsel::MSFlexGrid2_DblClick()
{
    if (Ocupada())
        return;
    const Orden orden(ordenes_);
    // The row clicked: its column 1 holds the parent article's code.
    const QString texto = MSFlexGrid2->TextMatrix(MSFlexGrid2->Row(), 1);
    if (texto.trimmed().isEmpty())
        return;
    QString codigo = texto;
    ado::Recordset rs;
    bool hallado = false;
    Ignora([&] { hallado = BuscaArticulo(codigo, rs); });
    if (!hallado)
        return;
    if (QLineEdit* a = campo(QStringLiteral("idarticulo"))) {
        a->setText(codigo.trimmed());   // as the field shows a code everywhere else
        asienta(txtfields.indexOf(a), false);
    }
    const int destino = Option1[11]->isChecked() ? 12 : 11;
    Option1[destino]->setChecked(true);
    Option1_Click(destino);
    consulta();
}

QString FrmTarsel::obtenerColor(QString& Articulo)
{
    return ::obtenerColor(Articulo);
}

QString FrmTarsel::obtenerTalle(QString& Articulo)
{
    return ::obtenerTalle(Articulo);
}

int FrmTarsel::queFila(QString& Color)
{
    return ::queFila(motor_.Grilla2(), Color);
}

int FrmTarsel::queColumna(QString& Talle)
{
    return ::queColumna(motor_.Grilla2(), Talle);
}

double FrmTarsel::obtnerStock(const QString& codigo, const QString& Deposito)
{
    return ::obtnerStock(codigo, Deposito);
}
