// The article dialog's shell: window, controls, initialisation, keys, focus
// and Enter handling, option boxes and their persistence, the command bar
// and the Grabar / Cancelar / F7 actions.
#include "articles/FrmArtAlta.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHash>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

#include "articles/GrabacionArticulo.h"
#include "data/DB_Dll.h"
#include "grid/UltimosValores.h"
#include "lookup/ProgramasSuite.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsControles.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/KeyCodes.h"
#include "platform/vb/Screen.h"
#include "productweb/PreciosReferencia.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "ui/ControlProperties.h"
#include "ui/Estilo.h"

namespace {

constexpr int kKeyF2 = 113;
constexpr int kKeyF7 = 118;
constexpr const char* kIni = "HQ742vt.INI";

bool esSi(const QString& v) { return v.trimmed().compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0; }

QString cfg(const QString& clave) { return Cfg(clave, nullptr, kGrupoDatos); }

int px(double twips) { return vb::twipsToPixels(twips); }

// Suite key code of a Qt key event (0 for keys the dialog does not look at).
int codigoTecla(const QKeyEvent* ev)
{
    const int k = ev->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return vb::vbKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape: return vb::vbKeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vb::vbKeyReturn;
    case Qt::Key_Tab: return vb::vbKeyTab;
    default: break;
    }
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    return 0;
}

QLabel* rotulo(const QString& texto, QWidget* padre, const QString& nombre = QString())
{
    auto* l = new QLabel(texto, padre);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

template <class W>
W* buscaPorCampo(const QList<W*>& lista, const QString& dataField)
{
    QList<QWidget*> ws;
    for (W* w : lista)
        ws << w;
    const int i = gControles().IndiceCampo(dataField, ws);
    return i >= 0 && i < lista.size() ? lista[i] : nullptr;
}

} // namespace

QStringList& FrmArtAlta::ProgramasCompras()
{
    static QStringList nombres{QStringLiteral("KeloCompras")};
    return nombres;
}

QString FrmArtAlta::SeccionLimpiar() { return gGlobal().gClaveEquipo + QStringLiteral("LimpiarPantallaDeArticulos"); }

int FrmArtAlta::DigitosCodigo(const QString& tipoEan)
{
    const int n = int(tipoEan.trimmed().count(QLatin1Char('C'), Qt::CaseInsensitive));
    return n == 0 ? 5 : n;
}

FrmArtAlta::FrmArtAlta(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmArtAlta"));
    setWindowTitle(QStringLiteral("Articulos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    armaPantalla();
    ordenTabulacion();
    conectaOpciones();
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // A changed box is validated when it is left; until a validation
    // accepts what was typed, Grabar validates it again.
    for (int i = 0; i < txtfields.size(); ++i)
        connect(txtfields[i], &QLineEdit::textEdited, this, [this, i](const QString& t) {
            mMarcado[i] = true;
            mNoAceptado[i] = t;
        });
}

FrmArtAlta::~FrmArtAlta()
{
    // Keys still waiting for a box's return go with the window.
    mTeclas.Descarta();
    mTeclasHastaVolver.reset();
}

// ---- layout ----------------------------------------------------------------

void FrmArtAlta::armaPantalla()
{
    // The command bar: a row of items, 600 twips high with 630-twip icons.
    UtilVek1 = new UtilVek(this);
    UtilVek1->setObjectName(QStringLiteral("UtilVek1"));
    UtilVek1->setHorizontal(true);
    UtilVek1->setItemHeight(600);
    UtilVek1->setIconSize(630);
    UtilVek1->setNormalBackColor(ui::RGB(42, 42, 42));
    UtilVek1->setActiveBackColor(ui::RGB(59, 59, 59));
    UtilVek1->setActiveBarColor(ui::RGB(204, 204, 204));
    UtilVek1->setFixedHeight(px(855));
    connect(UtilVek1, &UtilVek::click, this, [this](QString& t) { Orden([&] { UtilVek1_click(t); }); });

    // What lies between the command bar and the reference prices, in a view
    // that scrolls where the window cannot show it whole.
    mVista = new QScrollArea(this);
    mVista->setObjectName(QStringLiteral("VistaArticulo"));
    mVista->setFrameShape(QFrame::NoFrame);
    mVista->setFocusPolicy(Qt::NoFocus);
    mVista->setWidgetResizable(false);
    mVista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mContenido = new QWidget;
    mContenido->setObjectName(QStringLiteral("ContenidoArticulo"));
    mVista->setWidget(mContenido);
    mVista->viewport()->setAutoFillBackground(false);
    QWidget* const c = mContenido;

    Label1 = rotulo(QStringLiteral("Articulo inexistente...! - Opcion Alta Directa por Codigo de Barra"), c,
                    QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setMargin(4);
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background: rgb(65,65,65); color: white;"));
    QFont fb(QStringLiteral("Calibri"), 12, QFont::Bold);
    Label1->setFont(fb);
    Label3 = rotulo(QStringLiteral("Pulse ESC para cerrar esta pantalla. "), c, QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);

    // Field area.
    FramAlta = new QFrame(c);
    FramAlta->setObjectName(QStringLiteral("FramAlta"));
    FramAlta->setFrameShape(QFrame::StyledPanel);

    // txtfields by index: DataField, Tag, maximum length.
    struct Def { const char* campo; const char* tag; int largo; };
    static const Def defs[] = {
        {"IdArticulo", "v_ma_articulos", 25}, {"Descripcion", "", 150}, {"Precio", "", 0},
        {"IdUnidad", "V_ta_unidad", 4}, {"IdRubro", "v_ta_rubros", 4}, {"IdTipo", "v_ta_tipoArticulo", 4},
        {"IdFamilia", "v_ta_familias", 4}, {"Costo", "", 0}, {"Codigo", "V_MA_ARTICULOS", 25},
        {"TasaIVA", "", 0}, {"Utl_P1", "", 0}, {"CodigoArtProveedor", " ", 25},
        {"CuentaProveedor", "vt_proveedores", 15}, {"RutaImagen", " ", 150},
    };
    for (int i = 0; i < 14; ++i) {
        auto* t = new QLineEdit(FramAlta);
        t->setObjectName(QStringLiteral("txtfields"));
        t->setProperty("Index", i);
        t->setProperty("DataField", QString::fromLatin1(defs[i].campo));
        t->setProperty("Tag", QString::fromLatin1(defs[i].tag));
        if (defs[i].largo > 0)
            t->setMaxLength(defs[i].largo);
        txtfields << t;
        mMarcado << false;
        mNoAceptado << std::nullopt;
    }
    struct DefDesc { const char* campo; const char* tip; };
    static const DefDesc descs[] = {
        {"IdRubro", "Ingrese la descripcion del rubro"}, {"idTipo", "Ingrese la descripcion de la Marca"},
        {"IdUnidad", "Ingrese la descripcion de la Unidad de Medida"}, {"idFamilia", ""}};
    for (int i = 0; i < 4; ++i) {
        auto* t = new QLineEdit(FramAlta);
        t->setObjectName(QStringLiteral("TxtDesc"));
        t->setProperty("Index", i);
        t->setProperty("DataField", QString::fromLatin1(descs[i].campo));
        t->setProperty("Tag", QStringLiteral("Descripcion"));
        t->setToolTip(QString::fromLatin1(descs[i].tip));
        TxtDesc << t;
    }
    struct DefLbl { const char* tag; const char* campo; };
    static const DefLbl lbls[] = {{"Descripcion", "IdRubro"}, {"Descripcion", "idTipo"}, {"descripcion", "IdUnidad"},
                                  {"Descripcion", "idFamilia"}, {"RazonSocial", "CuentaProveedor"}};
    for (int i = 0; i < 5; ++i) {
        auto* l = rotulo(articulos::kSinDescripcion, FramAlta, QStringLiteral("lblDesc"));
        l->setProperty("Index", i);
        l->setProperty("Tag", QString::fromLatin1(lbls[i].tag));
        l->setProperty("DataField", QString::fromLatin1(lbls[i].campo));
        l->setWordWrap(true);   // a long description goes on in a second line
        lblDesc << l;
    }
    const char* chks[][2] = {{"Exento de IVA", "Exento"}, {"Producto para Balanza", "Pesable"}};
    for (int i = 0; i < 2; ++i) {
        auto* k = new QCheckBox(QString::fromUtf8(chks[i][0]), FramAlta);
        k->setObjectName(QStringLiteral("ChkFields"));
        k->setProperty("Index", i);
        k->setProperty("DataField", QString::fromLatin1(chks[i][1]));
        ChkFields << k;
    }

    Label2 = rotulo(QStringLiteral("Puede obtener los datos desde la base de codigos de barra (F7) o completar los datos y "
                                   "pulsar F2 para dar de alta el producto desde esta misma pantalla. El Rubro unidad y "
                                   "Marca pueden ser cambiados."),
                    FramAlta, QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(QFont(QStringLiteral("Calibri"), 9));
    CmdMaestro = new QPushButton(QStringLiteral("[F7] Obtener de Base Maestra"), FramAlta);
    CmdMaestro->setObjectName(QStringLiteral("CmdMaestro"));
    Label9 = rotulo(QStringLiteral("Codigo de Barras"), FramAlta, QStringLiteral("Label9"));
    Label9->setProperty("Tag", QString());
    QFont negrita = Label9->font();
    negrita.setBold(true);
    Label9->setFont(negrita);
    QFont arial(QStringLiteral("Arial"), 8);
    arial.setBold(true);
    txtfields[1]->setFont(arial);
    txtfields[1]->setMinimumHeight(px(405));
    txtfields[2]->setFont(arial);
    txtfields[11]->setToolTip(QStringLiteral("Este es el codigo de articulo que utiliza el proveedor"));
    lblPreciosIva = rotulo(QStringLiteral("El precios de Venta informado incluye IVA"), FramAlta,
                           QStringLiteral("lblPreciosIva"));
    lblPreciosIva->setFont(negrita);
    lblPreciosIva->setWordWrap(true);
    LblLista = rotulo(QStringLiteral("LISTA:"), FramAlta, QStringLiteral("LblLista"));
    LblLista->setFont(negrita);
    LblLista->setWordWrap(true);   // the list's name comes from the shop
    LblLista->setAutoFillBackground(true);
    LblLista->setStyleSheet(QStringLiteral("background: white;"));
    LblProceso = rotulo(QStringLiteral("..."), FramAlta, QStringLiteral("LblProceso"));
    LblProceso->setAlignment(Qt::AlignCenter);
    LblProceso->setWordWrap(true);
    LblProceso->setAutoFillBackground(true);
    lbUtilidad = rotulo(QStringLiteral("Utilidad"), FramAlta, QStringLiteral("lbRubro"));

    const auto porciento = [&] { return rotulo(QStringLiteral("%"), FramAlta, QStringLiteral("Label6")); };
    auto* lbFamilia = rotulo(QStringLiteral("Familia ( ** NO **)"), FramAlta);
    mFilas = {
        {Label9, {{txtfields[8]}}},
        {rotulo(QStringLiteral("Descripción"), FramAlta, QStringLiteral("Label10")), {{txtfields[1]}}},
        {rotulo(QStringLiteral("Alicuota de IVA......"), FramAlta, QStringLiteral("Label4")),
         {{txtfields[9], porciento()}, {ChkFields[0]}, {ChkFields[1]}}},
        {rotulo(QStringLiteral("Costo......................"), FramAlta, QStringLiteral("Label4")),
         {{txtfields[7]},
          {lbUtilidad, txtfields[10], porciento()},
          {rotulo(QStringLiteral("Codigo :"), FramAlta, QStringLiteral("lbRubro")), txtfields[0]}}},
        {rotulo(QStringLiteral("Precio de venta...."), FramAlta, QStringLiteral("Label11")),
         {{txtfields[2]}, {lblPreciosIva}}},
        {rotulo(QStringLiteral("Unidad Medida:"), FramAlta, QStringLiteral("lblLabels")),
         {{txtfields[3]}, {TxtDesc[2]}, {lblDesc[2]}}},
        {rotulo(QStringLiteral("Rubro:"), FramAlta, QStringLiteral("lbRubro")), {{txtfields[4]}, {TxtDesc[0]}, {lblDesc[0]}}},
        {rotulo(QStringLiteral("Marca"), FramAlta, QStringLiteral("lbRubro")), {{txtfields[5]}, {TxtDesc[1]}, {lblDesc[1]}}},
        {rotulo(QStringLiteral("Codigo Proveedor"), FramAlta, QStringLiteral("lbRubro")), {{txtfields[12]}, {lblDesc[4]}}},
        {rotulo(QStringLiteral("Artículo Proveedor"), FramAlta, QStringLiteral("lbRubro")),
         {{txtfields[11]}, {LblLista}}},
        {lbFamilia, {{txtfields[6]}, {TxtDesc[3]}, {lblDesc[3]}, {txtfields[13]}}},
    };
    for (QWidget* w : std::initializer_list<QWidget*>{lbFamilia, txtfields[6], TxtDesc[3], lblDesc[3], lblDesc[4],
                                                      txtfields[13]})
        w->setVisible(false);
    txtfields[6]->setEnabled(false);

    // Right column: status, picture, picture buttons, options.
    lblMensaje = rotulo(QStringLiteral("..."), c, QStringLiteral("lblMensaje"));
    lblMensaje->setWordWrap(true);
    PicLogo = rotulo(QString(), c, QStringLiteral("PicLogo"));
    PicLogo->setProperty("TypeName", QStringLiteral("Image"));
    PicLogo->setFixedSize(px(2775), px(2535));
    PicLogo->setAlignment(Qt::AlignCenter);
    PicLogo->setFrameShape(QFrame::Box);
    for (const char* b : {"PEGAR", "Buscar", "Google", "Quitar"})
        botonesImagen << new QPushButton(QString::fromLatin1(b), c);
    botonesImagen[0]->setObjectName(QStringLiteral("CmdPegar"));
    botonesImagen[1]->setObjectName(QStringLiteral("CmdBuscar1"));
    botonesImagen[2]->setObjectName(QStringLiteral("CmdGoogle"));
    botonesImagen[3]->setObjectName(QStringLiteral("CmdQuitar1"));
    connect(botonesImagen[0], &QPushButton::clicked, this, [this] { Orden([this] { CmdPegar_Click(); }); });
    connect(botonesImagen[1], &QPushButton::clicked, this, [this] { Orden([this] { CmdBuscar1_Click(); }); });
    connect(botonesImagen[2], &QPushButton::clicked, this, [this] { Orden([this] { CmdGoogle_Click(); }); });
    connect(botonesImagen[3], &QPushButton::clicked, this, [this] { Orden([this] { CmdQuitar1_Click(); }); });
    auto opcion = [&](const QString& texto, const QString& nombre) {
        auto* k = new QCheckBox(texto, c);
        k->setObjectName(nombre);
        return k;
    };
    ChkBaseMaestra = opcion(QStringLiteral("Buscar en Base Maestra"), QStringLiteral("ChkBaseMaestra"));
    ChkBuscarImagen = opcion(QStringLiteral("Descargar imagen "), QStringLiteral("ChkBuscarImagen"));
    ChkOrdenDP = opcion(QStringLiteral("Descripcion y precio"), QStringLiteral("ChkOrdenDP"));
    ChkControlPrecios = opcion(QStringLiteral("Modo control de precio. "), QStringLiteral("ChkControlPrecios"));
    ChkControlPrecios->setToolTip(QStringLiteral("solo pide codigo de barra"));
    ChkLimpiar = opcion(QStringLiteral("&Mantener valores al grabar"), QStringLiteral("ChkLimpiar"));

    // Hidden buttons: the keys and the command bar run them.
    CmdAlta = new QPushButton(QStringLiteral("[F2] Grabar"), this);
    CmdAlta->setObjectName(QStringLiteral("CmdAlta"));
    CmdConsultar = new QPushButton(QStringLiteral("[F5] Consultar"), this);
    CmdConsultar->setObjectName(QStringLiteral("CmdConsultar"));
    CmdCancelar = new QPushButton(QStringLiteral("[ESC] Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* b : {CmdAlta, CmdConsultar, CmdCancelar, Command1})
        b->setVisible(false);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    connect(CmdAlta, &QPushButton::clicked, this, [this] { Orden([this] { CmdAlta_Click(); }); });
    connect(CmdConsultar, &QPushButton::clicked, this, [this] { Orden([this] { CmdConsultar_Click(); }); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { Orden([this] { cmdCancelar_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { Orden([this] { Command1_Click(); }); });
    connect(CmdMaestro, &QPushButton::clicked, this, [this] { Orden([this] { CmdMaestro_Click(); }); });

    // Reference prices.
    Label5 = rotulo(QStringLiteral("PRECIOS DE REFERENCIA"), this, QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setAutoFillBackground(true);
    Label5->setStyleSheet(QStringLiteral("background: black; color: white;"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels(productweb::ColumnasPrecios());
    for (int k = 2; k <= 4; ++k)
        ListView1->headerItem()->setTextAlignment(k, Qt::AlignRight | Qt::AlignVCenter);
    LabelOferta = rotulo(QStringLiteral("<Haga doble click en un item para abrir la oferta>"), this,
                       QStringLiteral("Label4"));
    LabelOferta->setTextFormat(Qt::PlainText);
    LabelOferta->setWordWrap(true);
    ajustaColumnas();
    resize(px(11115), px(9390));
}

void FrmArtAlta::ordenTabulacion()
{
    QList<QWidget*> orden{txtfields[8], txtfields[1], txtfields[9], txtfields[7], txtfields[10], txtfields[2],
                          txtfields[3], TxtDesc[2], txtfields[4], TxtDesc[0], txtfields[5], TxtDesc[1],
                          txtfields[12], txtfields[11], txtfields[6], CmdAlta, CmdConsultar, CmdCancelar, CmdMaestro,
                          txtfields[0], ChkFields[0], TxtDesc[3], txtfields[13]};
    orden << botonesImagen[0] << botonesImagen[1] << botonesImagen[2] << botonesImagen[3] << ChkBaseMaestra
          << ChkBuscarImagen << ChkOrdenDP << ChkControlPrecios << ChkFields[1] << ChkLimpiar << ListView1
          << Command1;
    for (int i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden[i - 1], orden[i]);
}

void FrmArtAlta::conectaOpciones()
{
    // A change of an option box, by the user or by the dialog, is stored for
    // the user (once a command that runs has ended: not inside its save).
    for (QCheckBox* c : {ChkBaseMaestra, ChkBuscarImagen, ChkControlPrecios, ChkOrdenDP})
        connect(c, &QCheckBox::toggled, this, [this, c] {
            Despues([this, c] {
                prompt::Ignora([&] { GuardaUltimosValoresDB(this, QString(), c->objectName(), false); });
            });
        });
    connect(ChkLimpiar, &QCheckBox::toggled, this, [this] {
        prompt::Ignora([&] {
            gIni().GrabaIni(QString::fromLatin1(kIni), SeccionLimpiar(), QStringLiteral("Valor"),
                            ChkLimpiar->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
    });
}

// ---- control arrays ---------------------------------------------------------

QLineEdit* FrmArtAlta::campo(const QString& dataField) const { return buscaPorCampo(txtfields, dataField); }
QLineEdit* FrmArtAlta::desc(const QString& dataField) const { return buscaPorCampo(TxtDesc, dataField); }
QLabel* FrmArtAlta::etiqueta(const QString& dataField) const { return buscaPorCampo(lblDesc, dataField); }
QCheckBox* FrmArtAlta::chk(const QString& dataField) const { return buscaPorCampo(ChkFields, dataField); }

QString FrmArtAlta::texto(const QString& dataField) const
{
    QLineEdit* t = campo(dataField);
    return t ? t->text() : QString();
}

void FrmArtAlta::ponTexto(const QString& dataField, const QString& valor)
{
    if (QLineEdit* t = campo(dataField))
        t->setText(valor);
}

int FrmArtAlta::indiceDe(const QObject* obj) const
{
    for (int i = 0; i < txtfields.size(); ++i)
        if (txtfields[i] == obj)
            return i;
    return -1;
}

// ---- load, initialisation, activation, unload ------------------------------

void FrmArtAlta::Form_Load()
{
    if (DesdeConsulta)
        Label1->setVisible(false);
    inicializa();
    cargarbotones();
    prompt::Ignora([&] {
        mRutaImagenes = cfg(QStringLiteral("RutaImagenes")).trimmed();
        if (mRutaImagenes.isEmpty())
            mRutaImagenes = CarpetaImagenesPorDefecto();
    });
    prompt::Ignora([&] { ChkBaseMaestra->setChecked(!cfg(QStringLiteral("WSArticulos")).trimmed().isEmpty()); });
    prompt::Ignora([&] {
        const QString v = gIni().LeeIni(QString::fromLatin1(kIni), SeccionLimpiar(), QStringLiteral("Valor"), 0);
        ChkLimpiar->setChecked(v.trimmed().toInt() != 0);
    });
    prompt::Ignora([&] { mDigitosCodigo = DigitosCodigo(cfg(QStringLiteral("TIPOEAN"))); });
    AplicarEstilo(this, true, -1);
    // Laid out for the fonts the style gave, at a size the screen holds.
    limitaFuentes();
    ajustaColumnas();
    ajustaLargos();
    // Where the window stood when it was last closed, brought inside this
    // screen: taken once, as it opens (each activation restores the option
    // boxes alone and leaves the window where it is); then as large as the
    // fonts need, as far as the screen allows.
    prompt::Ignora([&] { RecuperaUltimosValoresDB(this, QString(), objectName()); });
    ajustaVentana();
    mAjustadaAlMarco = false;
    mCargado = true;
}

QString FrmArtAlta::CarpetaImagenesPorDefecto()
{
    return QDir(vb::App::DataPath()).filePath(QStringLiteral("Imagenes"));
}

void FrmArtAlta::ajustaLargos()
{
    // The widths of the text columns of a table (none when it cannot be read).
    const auto anchos = [](const QString& tabla) {
        QHash<QString, int> r;
        try {
            ado::Recordset rs;
            rs.Open(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1 = 0"), gDB().gCnn,
                    ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
            for (int i = 0; i < rs.fields().Count(); ++i) {
                const ado::Field f = rs.fields().Item(i);
                if (gDB().ADOText(f.Type()) && f.DefinedSize() > 0 && f.DefinedSize() < 8000)
                    r.insert(f.Name().toUpper(), int(f.DefinedSize()));
            }
            rs.Close();
        } catch (const vb::VbError&) {
            gDB().gCnn.errors().Clear();
        }
        return r;
    };
    const auto limita = [](QLineEdit* caja, const QHash<QString, int>& columnas, const QString& columna) {
        const int ancho = columnas.value(columna.toUpper(), 0);
        if (caja && ancho > 0 && ancho < caja->maxLength())
            caja->setMaxLength(ancho);
    };
    const QHash<QString, int> articulos = anchos(QStringLiteral("V_MA_ARTICULOS"));
    for (QLineEdit* t : txtfields) {
        const QString dataField = t->property("DataField").toString();
        limita(t, articulos, dataField.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("CodigoBarra")
                                 : dataField);
    }
    limita(campo(QStringLiteral("Descripcion")), anchos(QStringLiteral("V_MA_PRECIOS")),
           QStringLiteral("descripcionarticulo"));
    const char* tablas[][2] = {{"IdRubro", "V_TA_RUBROS"}, {"idTipo", "V_TA_TIPOARTICULO"},
                               {"IdUnidad", "V_TA_UNIDAD"}, {"idFamilia", "V_TA_FAMILIAS"}};
    for (const auto& t : tablas)
        limita(desc(QString::fromLatin1(t[0])), anchos(QString::fromLatin1(t[1])), QStringLiteral("Descripcion"));
}

void FrmArtAlta::cargarbotones()
{
    prompt::Ignora([&] { UtilVek1->ClearItems(); });
    prompt::Ignora([&] { UtilVek1->AddItem(QStringLiteral("CONSULTAR"), QStringLiteral("Consultar"), QStringLiteral("F5 Consultar")); });
    prompt::Ignora([&] { UtilVek1->AddItem(QStringLiteral("CANCELAR"), QStringLiteral("Cancelar"), QStringLiteral("ESC Cancelar")); });
    prompt::Ignora([&] { UtilVek1->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"), QStringLiteral("F2 Grabar")); });
}

void FrmArtAlta::inicializa()
{
    using prompt::Ignora;
    Ignora([&] { mRetail = esSi(cfg(QStringLiteral("RETAIL"))); });
    Ignora([&] {
        if (!ChkLimpiar->isChecked())
            gControles().LimpiaControles(this);
        else
            ponTexto(QStringLiteral("IdArticulo"), QString());
    });
    Ignora([&] {
        QLineEdit* c = campo(QStringLiteral("Codigo"));
        gControles().SeleccionaTexto(c);
        c->setFocus();
    });
    Ignora([&] { PicLogo->clear(); });
    Ignora([&] {
        mClase2ConIva = esSi(cfg(QStringLiteral("Clase2ConIva")));
        mMaestroArticuloConIva = esSi(cfg(QStringLiteral("MaestroArticuloConIva")));
    });
    Ignora([&] { lblPreciosIva->setVisible(mMaestroArticuloConIva); });
    Ignora([&] {
        if (mRetail) {
            QLineEdit* p = campo(QStringLiteral("Precio"));
            p->setEnabled(true);
            p->setVisible(true);
            campo(QStringLiteral("Utl_P1"))->setVisible(true);
            lbUtilidad->setVisible(true);
            lblPreciosIva->setVisible(true);
        }
    });
    Ignora([&] { pIdLista.clear(); });
    Ignora([&] {
        if (mPIVA == vb::Currency())
            mPIVA = gUtiles().TextoAMoneda(cfg(QStringLiteral("PIVA")));
    });
    Ignora([&] {
        if (programas::EsProgramaActual(ProgramasCompras())) {
            LblLista->setText(QStringLiteral("Lista: COMPRA"));
            pIdLista.clear();
        } else {
            pIdLista = cfg(QStringLiteral("Mirb_ListaPR"));
            const QVariant nombre =
                gDB().DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), gUtiles().FormatoCodigo(pIdLista, 4),
                                 QStringLiteral("Nombre"), QStringLiteral("IdLista"), 8, QString(), true);
            LblLista->setText(QStringLiteral("Lista: ") + pIdLista + QStringLiteral(" ") + nombre.toString());
        }
    });
    Ignora([&] { ponTexto(QStringLiteral("TasaIva"), mPIVA.toString()); });
    Ignora([&] {
        for (int i = 0; i < 3; ++i)
            TxtDesc[i]->clear();
    });
    Ignora([&] {
        for (QCheckBox* c : ChkFields)
            c->setChecked(false);
    });
    Ignora([&] {
        LblProceso->setStyleSheet(QStringLiteral("background: white;"));
        LblProceso->setText(QString());
    });
    Ignora([&] { ponBanner(true); });
    Ignora([&] { lblDesc[4]->setVisible(false); });
    mGrabando = false;
    mPrecioAnterior = vb::Currency();
    mCostoAnterior = vb::Currency();
    mUtilidadAnterior = vb::Currency();
    mCodigosCargados.clear();
}

void FrmArtAlta::Form_Activate()
{
    for (const char* n : {"ChkBuscarImagen", "ChkBaseMaestra", "ChkOrdenDP", "ChkControlPrecios"})
        prompt::Ignora([&] { RecuperaUltimosValoresDB(this, QString(), QString::fromLatin1(n)); });
}

void FrmArtAlta::Form_Unload()
{
    if (!mCargado)
        return;
    mCargado = false;
    prompt::Ignora([&] { GuardaUltimosValoresDB(this, QString(), QString(), false); });
    prompt::Ignora([&] {
        gIni().GrabaIni(QString::fromLatin1(kIni), SeccionLimpiar(), QStringLiteral("Valor"),
                        ChkLimpiar->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// ---- caller operations ------------------------------------------------------

void FrmArtAlta::PonerCodigo()
{
    ponTexto(QStringLiteral("Codigo"), CodArtNuevo.trimmed());
    CodArtNuevo.clear();
}

void FrmArtAlta::EnfocaProveedor()
{
    prompt::Ignora([&] { campo(QStringLiteral("cuentaproveedor"))->setFocus(); });
}

// ---- actions ----------------------------------------------------------------

bool FrmArtAlta::validaCampoEnEdicion()
{
    // The barcode's validation is a lookup that would load the stored
    // article over what was typed (the save looks the barcode up itself); the
    // description is never validated.
    const int i = indiceDe(focusWidget());
    if (i < 0 || i == 1 || i == 8 || !mMarcado[i])
        return true;
    mMarcado[i] = false;
    CampoValida(txtfields[i]);
    return !mError;
}

bool FrmArtAlta::validaNoAceptadas()
{
    // The unit, category and brand codes are not among them: their
    // validation refuses nothing (a code no row has asks for its
    // description, whose row the save finds or makes), and run again it
    // would put the stored description over one typed for the code.
    for (const char* dataField : {"TasaIVA", "Costo", "Precio", "CuentaProveedor"}) {
        const int i = indiceDe(campo(QString::fromLatin1(dataField)));
        if (i < 0 || !mNoAceptado[i] || *mNoAceptado[i] != txtfields[i]->text())
            continue;
        mMarcado[i] = false;
        {
            const QScopedValueRollback<bool> sinMoverFoco(mValidaAlSalir, true);
            CampoValida(txtfields[i]);
        }
        if (mNoAceptado[i]) {
            vuelveA(i);
            return false;
        }
    }
    return true;
}

void FrmArtAlta::CmdAlta_Click()
{
    // Every box whose value was refused, or left unchecked, is checked
    // again first (before the box being edited can work another box's value
    // out over it): refused again, its message is said and nothing is saved.
    // Then the box being edited is validated, as leaving it would: a price
    // typed and saved at once gets its margin, a margin or a cost its price.
    mGrabando = false;
    const bool campoValido = validaNoAceptadas() && validaCampoEnEdicion() && validaCodigos();
    mGrabando = true;
    // Nothing saved (a box to complete or correct, or a failed save): the
    // dialog stays open with what was typed and the caller is not told of a
    // save. What is missing or wrong is said, and the focus goes there.
    bool grabado = false;
    QString aviso;
    QLineEdit* donde = nullptr;
    // A box whose validation failed: its message was shown, the focus stays in it.
    if (campoValido && texto(QStringLiteral("Descripcion")).trimmed().isEmpty()) {
        aviso = QStringLiteral("Falta la descripcion del articulo: completela para grabarlo.");
        donde = campo(QStringLiteral("Descripcion"));
    }
    for (const char* c : {"Costo", "Precio", "TasaIVA", "Utl_P1"}) {
        if (donde || !campoValido)
            break;
        aviso = AvisoNumero(QString::fromLatin1(c), texto(QString::fromLatin1(c)));
        if (!aviso.isEmpty())
            donde = campo(QString::fromLatin1(c));
    }
    if (donde) {
        prompt::MsgBox(aviso, prompt::vbCritical, QStringLiteral("Aviso al operador..."));
        donde->setFocus();
        donde->selectAll();
    } else if (campoValido) {
        // The margin saved is the margin of the price saved, as loading the
        // article shows it (a cost changed with no margin left the price).
        RecalculaPrecio(QStringLiteral("Precio"), false);
        AltaArticulos();
        if (!mError) {
            grabado = true;
            const QString codigo = CodArtNuevo;
            inicializa();
            LblProceso->setStyleSheet(QStringLiteral("background: white;"));
            LblProceso->setText(QStringLiteral("Se ha grabado correctamente el articulo ") + codigo);
        }
    }
    pAceptar = grabado;
    CodArtNuevo = Label9->property("Tag").toString().trimmed();
    if (grabado && !DesdeConsulta)
        hide();
}

void FrmArtAlta::AltaArticulos()
{
    // The save paths work on the dialog's values; the boxes they change come back.
    articulos::RegistroArticulo r = RegistroActual();
    articulos::GrabacionArticulo g(r, {mRetail, mRutaImagenes, mDigitosCodigo,
                                       programas::EsProgramaActual(ProgramasCompras()),
                                       [this](const QString& s) { LblProceso->setText(s); },
                                       [this](const QString& s) { ponTexto(QStringLiteral("IdArticulo"), s); }});
    g.CodArtNuevo = CodArtNuevo;
    g.pIdLista = pIdLista;
    g.mArticuloNuevo = mArticuloNuevo;
    g.mArticuloExiste = mArticuloExiste;
    g.AltaArticulos();
    for (int i = 0; i < txtfields.size() && i < r.txtfields.size(); ++i)
        txtfields[i]->setText(r.txtfields[i].Texto);
    CodArtNuevo = g.CodArtNuevo;
    pIdLista = g.pIdLista;
    mArticuloNuevo = g.mArticuloNuevo;
    mArticuloExiste = g.mArticuloExiste;
    mError = g.mError;
    if (QLineEdit* t = g.mCampoError.isEmpty() ? nullptr : campo(g.mCampoError))
        t->setFocus();
}

void FrmArtAlta::cmdCancelar_Click()
{
    pAceptar = false;
    hide();
    Form_Unload();
    done(QDialog::Rejected);
}

void FrmArtAlta::CmdMaestro_Click()
{
    QString codigo;
    prompt::Ignora([&] { codigo = texto(QStringLiteral("Codigo")); });
    prompt::Ignora([&] { inicializa(); });
    prompt::Ignora([&] { ponTexto(QStringLiteral("Codigo"), codigo); });
    prompt::Ignora([&] { CampoValida(campo(QStringLiteral("Codigo"))); });
}

void FrmArtAlta::Command1_Click() { ObtenerDescMaestra2025(texto(QStringLiteral("Codigo")), false); }

void FrmArtAlta::UtilVek1_click(const QString& BTag)
{
    const QString t = BTag.toUpper();
    if (t == QLatin1String("CONSULTAR"))
        CmdConsultar_Click();
    else if (t == QLatin1String("GRABAR"))
        CmdAlta_Click();
    else if (t == QLatin1String("CANCELAR"))
        cmdCancelar_Click();
}

void FrmArtAlta::ListView1_DblClick()
{
    QTreeWidgetItem* fila = ListView1->currentItem();
    if (!fila || !fila->isSelected()) {
        prompt::MsgBox(QStringLiteral("Debe seleccionar un item para abrir. Verifiquelo y vuelva a intentarlo"),
                       prompt::vbCritical, QStringLiteral("Aviso al operador"));
        return;
    }
    // Only web addresses are opened: the address comes from the service.
    const QString url = fila->text(5).trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        gSistema().Ejecuta(this, QStringLiteral("open"), url, QString(), QString(), 0);
}

// ---- keys and focus ----------------------------------------------------------

void FrmArtAlta::Form_KeyDown(int KeyCode)
{
    if (KeyCode == kKeyF2)
        CmdAlta_Click();
    if (KeyCode == vb::vbKeyEscape)
        cmdCancelar_Click();
    if (KeyCode == kKeyF7)
        CmdMaestro_Click();
    if (KeyCode == vb::vbKeyF5)
        CmdConsultar_Click();
}

bool FrmArtAlta::Orden(const std::function<void()>& orden)
{
    if (mOrdenEnCurso)
        return false;
    // The keys typed meanwhile are handed on once the command is over (this
    // goes last: they find the dialog free).
    const TeclasEnOrden::Ocupado teclas(mTeclas);
    // A wait for another program's lock, and each message box, let the
    // pending events through: what the user types or presses then is taken
    // (and waits), not left for the box to swallow.
    struct EnCurso {
        FrmArtAlta& f;
        explicit EnCurso(FrmArtAlta& frm) : f(frm)
        {
            f.mOrdenEnCurso = true;
            f.mPausaBloqueo = std::make_unique<ado::LockWaitPause>([] { QCoreApplication::processEvents(); });
            prompt::setBeforePrompt([] { QCoreApplication::processEvents(); });
        }
        ~EnCurso()
        {
            prompt::setBeforePrompt({});
            f.mPausaBloqueo.reset();
            f.mOrdenEnCurso = false;
        }
    } enCurso(*this);
    orden();
    // What waited for the command's end (leaving by an exception, the
    // program ending, runs nothing more).
    while (!mDespues.isEmpty())
        mDespues.takeFirst()();
    return true;
}

void FrmArtAlta::Despues(const std::function<void()>& tarea)
{
    if (mOrdenEnCurso)
        mDespues << tarea;
    else
        tarea();
}

void FrmArtAlta::txtfields_GotFocus(int Index)
{
    QLineEdit* t = txtfields.value(Index);
    if (!t)
        return;
    mCampoActual = Index;
    prompt::Ignora([&] {
        QPalette p = t->palette();
        p.setColor(QPalette::Base, ui::toQColor(gGlobal().gCFondo));
        p.setColor(QPalette::Text, Qt::black);
        t->setPalette(p);
    });
    prompt::Ignora([&] { t->selectAll(); });
    mMarcado[Index] = Index != mVueltaSinMarca;
    mVueltaSinMarca = -1;
    if (ChkControlPrecios->isChecked() && Index != 8)
        prompt::Ignora([&] { txtfields[8]->setFocus(); });
}

void FrmArtAlta::txtfields_KeyDown(int Index, int KeyCode)
{
    QLineEdit* t = txtfields.value(Index);
    if (!t || !gControles().EsEnter(KeyCode))
        return;
    mMarcado[Index] = false;
    CampoValida(t);
    if (mError)
        return;
    if (Index == 1 && ChkOrdenDP->isChecked()) {
        txtfields[2]->setFocus();
        return;
    }
    // A validation that sent the focus elsewhere (the price after a barcode,
    // a description box after an unknown code) leaves it there.
    if (focusWidget() && focusWidget() != t)
        return;
    // A unit, category or brand code that exists goes on to the next code,
    // past its description box: what is typed there next is no new name for
    // the stored code.
    QWidget* desde = t;
    if (mCodigoHallado)
        if (QLineEdit* d = desc(t->property("DataField").toString()))
            desde = d;
    int k = KeyCode;
    gControles().SiguienteControl(k, desde);
}

void FrmArtAlta::txtfields_Validate(int Index)
{
    if (Index < 0 || Index >= txtfields.size() || !mMarcado[Index] || Index == 1)
        return;
    mMarcado[Index] = false;
    {
        const QScopedValueRollback<bool> alSalir(mValidaAlSalir, true);
        CampoValida(txtfields[Index]);
    }
    if (!mError)
        return;
    // The message names this box: the focus comes back to it, its text
    // selected, not to where the user clicked (once the focus has got there).
    // It can still be left as it is; changed, it is validated again when it
    // is left. What is typed until the focus is back waits for it.
    if (mVueltasPendientes++ == 0)
        mTeclasHastaVolver.emplace(mTeclas);
    QTimer::singleShot(0, txtfields[Index], [this, Index] {
        // The keys typed meanwhile go to it now.
        const auto suelta = qScopeGuard([this] {
            if (--mVueltasPendientes == 0)
                mTeclasHastaVolver.reset();
        });
        vuelveA(Index);
    });
}

void FrmArtAlta::vuelveA(int indice)
{
    QLineEdit* t = txtfields[indice];
    if (focusWidget() == t) {
        mMarcado[indice] = false;
    } else {
        mVueltaSinMarca = indice;
        prompt::Ignora([&] { t->setFocus(Qt::OtherFocusReason); });
        if (focusWidget() != t)
            mVueltaSinMarca = -1;
    }
    prompt::Ignora([&] { t->selectAll(); });
    // Where the window is not active yet (the box that said why has just
    // gone), the window system takes the selection away as it gives the
    // window back: the text is selected again when the box has the focus.
    mSeleccionAlVolver = isActiveWindow() ? -1 : indice;
}

bool FrmArtAlta::enfocaTrasValidar(QWidget* w)
{
    if (mValidaAlSalir || !w)
        return false;
    w->setFocus();
    return true;
}

void FrmArtAlta::ponBanner(bool articuloNuevo)
{
    // Its room stays while the dialog is in use, so the fields do not move
    // under the pointer when an article is loaded.
    QSizePolicy p = Label1->sizePolicy();
    p.setRetainSizeWhenHidden(!DesdeConsulta);
    Label1->setSizePolicy(p);
    Label1->setVisible(!DesdeConsulta && articuloNuevo);
}

bool FrmArtAlta::previaTecla(int i, QObject* obj, QKeyEvent* k)
{
    const int codigo = codigoTecla(k);
    Orden([&] { Form_KeyDown(codigo); });
    if (codigo == vb::vbKeyEscape)
        return true;
    // Enter in a description box moves along the tab order.
    if (i < 0 && codigo == vb::vbKeyReturn && TxtDesc.contains(static_cast<QLineEdit*>(obj))) {
        int t = codigo;
        gControles().SiguienteControl(t, static_cast<QWidget*>(obj));
        return true;
    }
    if (i >= 0) {
        if (codigo == vb::vbKeyReturn) {
            Orden([&] { txtfields_KeyDown(i, codigo); });
            return true;
        }
        if (k->text().size() == 1) {
            int ascii = k->text().at(0).unicode();
            prompt::Ignora([&] { gControles().FiltraTecla(txtfields[i], ascii); });
            if (ascii == 0)
                return true;
        }
    }
    return false;
}

bool FrmArtAlta::eventFilter(QObject* obj, QEvent* ev)
{
    const int i = indiceDe(obj);
    switch (ev->type()) {
    case QEvent::ShortcutOverride:
        // While keys wait, an accelerator (Alt+M) waits as a key press too.
        return obj == focusWidget() && mTeclas.Atajo(static_cast<QKeyEvent*>(ev));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key a control leaves unused goes on to its parents: the window
        // sees it once, when it reaches the focused control, and one key at
        // a time, in the order typed (one that comes during a command waits).
        if (obj != focusWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        const bool pulsada = ev->type() == QEvent::KeyPress;
        return mTeclas.Entrega(static_cast<QWidget*>(obj), k, [&] { return pulsada && previaTecla(i, obj, k); });
    }
    case QEvent::LayoutRequest:
        // A caption changed, or a control was shown or hidden: the dialog is
        // laid out again for it.
        if (obj == mContenido || obj == FramAlta)
            ubicaVentana();
        return false;
    case QEvent::FocusIn: {
        // A control that takes the focus is brought into view.
        muestraEnVista(qobject_cast<QWidget*>(obj));
        // Coming back from a message box or another window is no new visit of the field.
        const auto r = static_cast<QFocusEvent*>(ev)->reason();
        if (i >= 0 && i == mSeleccionAlVolver)
            prompt::Ignora([&] { txtfields[i]->selectAll(); });
        if (i >= 0)
            mSeleccionAlVolver = -1;
        if (i >= 0 && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            txtfields_GotFocus(i);
        else if (i >= 0)
            mCampoActual = i;   // F5 looks up the field that holds the focus
        return false;
    }
    case QEvent::FocusOut:
        if (i >= 0) {
            prompt::Ignora([&] {
                QPalette p = txtfields[i]->palette();
                p.setColor(QPalette::Base, Qt::white);
                p.setColor(QPalette::Text, Qt::black);
                txtfields[i]->setPalette(p);
            });
            const auto r = static_cast<QFocusEvent*>(ev)->reason();
            if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)
                Orden([&] { txtfields_Validate(i); });
        }
        return false;
    case QEvent::MouseButtonDblClick:
        // A double-click anywhere on the reference list, on a row or not.
        if (obj == ListView1->viewport()) {
            Orden([this] { ListView1_DblClick(); });
            return true;
        }
        return false;
    default:
        return false;
    }
}

void FrmArtAlta::keyPressEvent(QKeyEvent* ev)
{
    // Keys that reach the window itself (no control had them).
    const int codigo = codigoTecla(ev);
    if (!focusWidget())
        Orden([&] { Form_KeyDown(codigo); });
    if (codigo == vb::vbKeyEscape || codigo == vb::vbKeyReturn)
        return;
    QDialog::keyPressEvent(ev);
}

void FrmArtAlta::changeEvent(QEvent* ev)
{
    QDialog::changeEvent(ev);
    if (ev->type() != QEvent::ActivationChange || !isActiveWindow() || !mCargado)
        return;
    // Activated while a command runs (a box answered, a window of the user's
    // left): its reads wait for the command's end, once.
    if (!mOrdenEnCurso) {
        activacion();
    } else if (!mActivacionPendiente) {
        mActivacionPendiente = true;
        Despues([this] {
            mActivacionPendiente = false;
            if (isActiveWindow() && mCargado)
                activacion();
        });
    }
}

void FrmArtAlta::activacion()
{
    // The reads of the option boxes run whole, letting no events through:
    // what the user does as the window comes back (a reader typing a barcode,
    // a click on "[F7]" after it, the close box) is handled after them, in
    // the order it came. Handled in the middle of them, a click ran its
    // command while the keys typed before it waited, on the part of the
    // barcode typed before the activation, and the rest went to the box the
    // command left the focus in (the price). Were anything to let events
    // through all the same, keys would wait for the end as during a command.
    const vb::SinEventos entera;
    const TeclasEnOrden::Ocupado teclas(mTeclas);
    Form_Activate();
}

void FrmArtAlta::closeEvent(QCloseEvent* ev)
{
    // The close box while a command runs is ignored, as any command then.
    if (mOrdenEnCurso) {
        ev->ignore();
        return;
    }
    pAceptar = false;
    Form_Unload();
    QDialog::closeEvent(ev);
}
