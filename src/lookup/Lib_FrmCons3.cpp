/*
 * Implements a modal list dialog that runs a SQL statement, shows its rows under one search box
 * per column and hands back values from the chosen or ticked rows. Load runs Form_Load once, which
 * opens the recordset, builds columns and boxes, reads the rows, sorts them and sizes the window.
 * F5 in a box rewrites sql and goes through Form_Load again, so the statement text is the state
 * that searches build on. While ordenes_ is above zero a load or a nested prompt is running, and
 * accepting or starting another search is refused. Unload stores the column widths and must follow
 * the dialog's use.
 */
#include "lookup/Lib_FrmCons3.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QPalette>
#include <QSignalBlocker>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <cmath>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "lookup/ListaConsultaModelo.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/ProgramasSuite.h"
#include "lookup/Soporte.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/Screen.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Cfg.h"
#include "startup/config/MenuExes.h"
#include "data/FechaSql.h"
#include "startup/config/ModGlobal.h"
#include "ui/Estilo.h"

using lookup::detail::comillas;
using lookup::detail::contiene;
using prompt::Ignora;
using lookup::detail::igual;
using lookup::detail::posicion;
using lookup::detail::trim;

namespace {

// Measures of the form in twips (the suite's design).
constexpr double kBordeAncho = 120;     // outer width minus client width
constexpr double kBordeAlto = 450;      // outer height minus client height (caption and borders)
constexpr double kAnchoInicial = 9600;
constexpr double kAltoInicial = 6600;
constexpr double kTopPanel = 420;
constexpr double kAltoCaja = 315;
constexpr double kTopLista = 330;
constexpr double kAltoFrame = 615;
constexpr double kAltoScroll = 255;
constexpr double kAltoBoton = 390;
constexpr double kAnchoAceptar = 1575;
constexpr double kAnchoCancelar = 1575;
constexpr double kAnchoNueva = 1575;
constexpr double kAnchoNuevo = 1095;

// Background of the search box that has the focus; CmbSearch_LostFocus puts white back.
const QColor kCian(0, 255, 255);

int px(double twips) { return vb::twipsToPixels(twips); }

// Places a widget from twips. Sizes are held at zero because the subtractions in Form_Resize can
// go negative in a very small window.
void ubica(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
}

// A button's width in twips: its design width, or what its caption needs
// when that is more.
double anchoBoton(const QPushButton* b, double twips)
{
    // sizeHint is in pixels, so it is converted before it is compared with the design width in
    // twips.
    return std::max(twips, double(vb::pixelsToTwips(b->sizeHint().width())));
}

// Space kept between two buttons of the bottom row, in twips.
constexpr double kEntreBotones = 120;

// Falls back to a width of 1024 pixels when there is no primary screen, so the limits in
// CalcularAncho still have a value to work with.
double anchoPantalla()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? double(vb::pixelsToTwips(s->geometry().width())) : 1024.0 * vb::TwipsPerPixel;
}

// The suite's key code of a key event (0 when it has none).
int codigoTecla(const QKeyEvent* e)
{
    const int k = e->key();
    // F5 becomes 112 + 4 = 116 and F12 becomes 112 + 11 = 123, the two function keys the handlers
    // below test for.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Qt gives the same key for both rows of digits, so the keypad modifier tells them apart: a 7
    // is 55 from the main row and 96 + 7 = 103 from the keypad. ListView1_KeyDown turns both back
    // into the same character.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    return 0;
}

// Packs the modifiers as bits: Shift 1, Ctrl 2, Alt 4. Shift with Ctrl gives 3, so a test for
// Shift == 1 means Shift without the other two.
int shiftDe(const QKeyEvent* e)
{
    int s = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        s |= 1;
    if (e->modifiers() & Qt::ControlModifier)
        s |= 2;
    if (e->modifiers() & Qt::AltModifier)
        s |= 4;
    return s;
}

// Null and invalid values count as zero, so ColorFila can compare its two fields without testing
// them first. Text goes through TextoAMoneda, other types through double.
vb::Currency comoMoneda(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return vb::Currency();
    if (v.typeId() == QMetaType::QString)
        return gUtiles().TextoAMoneda(v.toString());
    return vb::Currency::fromDouble(v.toDouble());
}

} // namespace

// Builds the widgets without running a query; the data arrives with Load. The order matters at the
// end: VigilaTeclas reaches only children that already exist, and the layout needs the buttons and
// Frame1 in place.
Lib_FrmCons3::Lib_FrmCons3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setModal(true);
    // Starts as empty text, so accepting with no row selected still gives the caller "".
    ValorDevuelto = QString();

    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont negrita = Label1->font();
    negrita.setBold(true);
    Label1->setFont(negrita);

    CmdNuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    CmdNuevo->setObjectName(QStringLiteral("CmdNuevo"));
    cmdTodos = new QPushButton(QStringLiteral("&Marcar"), this);
    cmdTodos->setObjectName(QStringLiteral("cmdTodos"));
    cmdTodos->setVisible(false);

    // The list and the search boxes are children of this panel, so HScroll1_Change can shift them
    // together by moving one widget.
    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));

    ListView1 = new QTreeView(picFields);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    lista_ = new ListaConsultaModelo(this);
    ListView1->setModel(lista_);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1_ColumnClick(c); });
    // Takes over a width the user dragged. The comparison is made in pixels so that a resize
    // coming from AplicaAnchosColumnas does not overwrite the exact twips value: at 15 twips to a
    // pixel, 1000 would otherwise come back as a multiple of 15.
    connect(ListView1->header(), &QHeaderView::sectionResized, this, [this](int c, int, int nuevo) {
        if (c >= 0 && c < anchos_.size() && px(anchos_.at(c)) != nuevo)
            anchos_[c] = vb::pixelsToTwips(nuevo);
    });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { CmdAceptar_Click(); });

    // Box 0 exists from the start, even for a list without a statement. Encolumnar adds boxes from
    // column 1 on.
    CmbSearch.append(CreaCajaBusqueda(0));

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    // Enter anywhere without its own handling presses this button. The others have autoDefault
    // off, since a focused auto-default button would otherwise answer Enter in its place.
    CmdAceptar->setDefault(true);
    CmdAceptar->setAutoDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), Frame1);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setAutoDefault(false);
    CmdNueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), Frame1);
    CmdNueva->setObjectName(QStringLiteral("CmdNueva"));
    CmdNueva->setAutoDefault(false);
    CmdNuevo->setAutoDefault(false);
    cmdTodos->setAutoDefault(false);
    ubica(CmdAceptar, 100, 120, kAnchoAceptar, kAltoBoton);
    ubica(cmdCancelar, 0, 120, kAnchoCancelar, kAltoBoton);
    ubica(CmdNueva, 0, 120, kAnchoNueva, kAltoBoton);
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
    connect(cmdTodos, &QPushButton::clicked, this, [this] { cmdTodos_Click(); });

    ubica(Label1, 60, 60, 4000, 300);
    ubica(CmdNuevo, 0, 30, kAnchoNuevo, 330);
    ubica(cmdTodos, 0, 30, kAnchoNuevo, 330);
    Frame1->resize(Frame1->width(), px(kAltoFrame));
    HScroll1->resize(HScroll1->width(), px(kAltoScroll));

    // Runs after the last widget is created; a search box added later registers itself in
    // CreaCajaBusqueda.
    VigilaTeclas(this);
    setAnchoForm(kAnchoInicial);
    resize(width(), px(kAltoInicial - kBordeAlto));
    // Called directly because a hidden widget receives its resize event only shortly before it is
    // shown, and callers may measure the dialog earlier.
    Form_Resize();
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

// Creates the search box for one column. The index is captured by the signal handlers, so the box
// must be stored at that same position in CmbSearch and stay there. Typing and picking an entry
// both lead to CmbSearch_Change.
QComboBox* Lib_FrmCons3::CreaCajaBusqueda(int index)
{
    auto* c = new QComboBox(picFields);
    c->setObjectName(QStringLiteral("CmbSearch"));
    c->setProperty("Index", index);
    c->setEditable(true);
    // Keeps Enter from adding the typed text to the drop-down entries.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    c->setAutoFillBackground(true);
    ubica(c, 0, 0, 1200, kAltoCaja);
    connect(c, &QComboBox::editTextChanged, this, [this, index](const QString&) { CmbSearch_Change(index); });
    connect(c, &QComboBox::activated, this, [this, index](int) { CmbSearch_Change(index); });
    VigilaTeclas(c);
    return c;
}

// Puts the dialog's eventFilter on a widget and all its present descendants. The descendants
// matter: an editable combo box receives its keys in an inner line edit, not in the box itself.
// Installing the same filter twice on one object does not make it run twice.
void Lib_FrmCons3::VigilaTeclas(QWidget* w)
{
    w->installEventFilter(this);
    for (QWidget* hijo : w->findChildren<QWidget*>())
        hijo->installEventFilter(this);
}

// Chooses the connection for the list's own statement. Unload clears UsarUDBC, so the choice has
// to be made again before the next Load.
DB_Dll& Lib_FrmCons3::Base() const { return UsarUDBC ? gDBConsultas() : gDB(); }

// ---- loading -------------------------------------------------------------------

class Lib_FrmCons3::Orden {
public:
    // Counts running operations for the lifetime of a local object, so the count drops again on
    // early returns and exceptions too. A count, not a flag, lets one holder sit inside another
    // without the inner one opening the gate.
    explicit Orden(Lib_FrmCons3& d) : d_(d) { ++d_.ordenes_; }
    ~Orden() { --d_.ordenes_; }
    Orden(const Orden&) = delete;
    Orden& operator=(const Orden&) = delete;

private:
    Lib_FrmCons3& d_;
};

// Loads once until Unload. A caller that fills the list itself calls Load first and adds its rows
// afterwards, because Form_Load clears the rows even when sql is blank; the later exec then finds
// cargado_ set and leaves them alone.
void Lib_FrmCons3::Load()
{
    if (cargado_)
        return;
    cargado_ = true;
    Form_Load();
}

int Lib_FrmCons3::exec()
{
    Load();
    return QDialog::exec();
}

// Runs the whole load as a chain of steps, used for the first load and again for F5, "Nueva
// Busqueda" and date ordering. An error in a step is reported by the handler; an answer other than
// retry or ignore also applies the style before the load ends.
void Lib_FrmCons3::Form_Load()
{
    // Held until the load returns, so keys or buttons handled meanwhile cannot accept a
    // half-filled list or start another query.
    const Orden orden(*this);
    // Set here as well as in Load, so that a direct call is not followed by a second query when
    // exec runs.
    cargado_ = true;
    vb::StepRunner run([&](const vb::VbError& e) {
        const int r = lookup::detail::reportaError(e, QStringLiteral("FORM_LOAD"));
        if (r != vb::StepRetry && r != vb::StepIgnore)
            AplicarEstilo(this, true, -1);
        return r;
    });
    run([&] {
        // Decided from the statement text, not from the result. It switches on the stock colours
        // in Leer and the F12 question in Form_KeyDown.
        EsArticulos_ = contiene(sql, QStringLiteral("articulos"));
        // Results of an earlier pass are dropped. This also restores lists that cmdCancelar_Click
        // had reset.
        Valores = QVariantList();
        Cantidades = QVariantList();
        lista_->LimpiaFilas();
        QFont f = ListView1->font();
        f.setBold(true);
        f.setPointSize(10);
        ListView1->setFont(f);
    });
    run([&] {
        // Without a statement the dialog serves as a plain picker whose columns and rows come from
        // the caller, so the load ends here after centring the window.
        if (trim(sql).isEmpty()) {
            gUtiles().CentraFormulario(this, false);
            return vb::Step::Exit;
        }
        return vb::Step::Next;
    });
    run([&] {
        // The added blank gives a table name at the very end something to stop at. In "SELECT *
        // FROM V_TA_RUBROS " the word from starts at 9, so inicio is 13, the blank after the name
        // is found at 25, and the trimmed middle is V_TA_RUBROS.
        sql += QLatin1Char(' ');
        const int p = posicion(sql, QStringLiteral("from"));
        if (p >= 0) {
            const int inicio = p + 4;
            int fin = sql.indexOf(QLatin1Char(' '), inicio + 1);
            // The table name is the word after "from" and its blank.
            while (inicio < sql.size() && fin == inicio)
                fin = sql.indexOf(QLatin1Char(' '), fin + 1);
            TablaConsulta_ = trim(sql.mid(inicio, fin < 0 ? -1 : fin - inicio));
        }
        // Filled by the first load and then kept, because "Nueva Busqueda" returns to it after any
        // number of F5 searches.
        if (SqlInicial_.isEmpty())
            SqlInicial_ = sql;
        SqlSinOrden_ = sql;
    });
    run([&] {
        // A query that did not open was reported by the data-access object.
        if (!Base().AbrirRecordset(sql, rs_, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
            run.abort();
    });
    run([&] { lista_->setConMarcas(CheckBoxes); });
    // Must come before Leer and while the recordset is open: column names, types and sizes are
    // taken from its fields.
    run([&] { Encolumnar(); });
    run([&] { Leer(1); });
    run([&] {
        // Every load starts again from the first column, ascending. With OrdenarPorLwv false the
        // list is not sorted and the rows keep the order in which the database returned them.
        ordenada_ = OrdenarPorLwv;
        claveOrden_ = 0;
        sentidoOrden_ = Qt::AscendingOrder;
        Ordena();
        if (lista_->CantidadFilas() > 0)
            SeleccionaFila(0);
    });
    run([&] {
        // Runs after the first row is selected, so a match for the initial filter replaces that
        // selection. Setting a text equal to the present one emits no change signal, which is why
        // that case calls the handler directly.
        if (!trim(FiltroInicial).isEmpty() && !CmbSearch.isEmpty()) {
            if (CmbSearch.first()->currentText() == FiltroInicial)
                CmbSearch_Change(0);
            else
                CmbSearch.first()->setEditText(FiltroInicial);
        }
    });
    run([&] {
        // The rows are now held by the list model, so the recordset is released before the window
        // is measured and shown.
        Base().CierraRecordset(rs_);
        rs_ = ado::Recordset();
    });
    // Stored widths have to be in place before CalcularAncho adds them up.
    run([&] { LeerAnchos(); });
    run([&] { CalcularAncho(); });
    run([&] { gUtiles().CentraFormulario(this, false); });
}

// Builds one column and one search box per field. The width starts from the field's defined size
// in characters, with 12 for currency and numeric fields and 60 as the ceiling: a text field of
// 100 is measured as 60 characters. An error is shown and leaves the columns built up to then.
void Lib_FrmCons3::Encolumnar()
{
    try {
        lista_->LimpiaColumnas();
        anchos_.clear();
        const bool articulos = contiene(sql, QStringLiteral("V_MA_ARTICULOS"))
            || contiene(sql, QStringLiteral("STK_MA_ARTICULOS"));
        ado::Fields& campos = rs_.fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const ado::Field campo = campos.Item(i);
            long w = campo.DefinedSize();
            if (campo.Type() == ado::adCurrency || campo.Type() == ado::adNumeric)
                w = 12;
            if (i > 0 && i >= CmbSearch.size()) {
                // A box that already exists (the query runs again) stays as it was.
                QComboBox* c = CreaCajaBusqueda(i);
                // Keeps Tab moving through the boxes from left to right, since each new box is
                // placed after the last one.
                setTabOrder(CmbSearch.last(), c);
                CmbSearch.append(c);
            }
            // The real field name is kept on the box because the caption may be replaced below,
            // and the F5 search needs the name the database knows.
            CmbSearch.at(i)->setProperty("Tag", campo.Name());
            CmbSearch.at(i)->setVisible(true);
            if (w >= 60)
                w = 60;
            QString titulo = campo.Name();
            if (articulos) {
                const QString mayus = titulo.toUpper();
                // Matches PRECIO1 to PRECIO8 exactly. PRECIO3, for example, takes its caption from
                // the setting NOM_PCLASE3.
                if (mayus.size() == 7 && mayus.startsWith(QLatin1String("PRECIO")) && mayus.at(6) >= QLatin1Char('1')
                    && mayus.at(6) <= QLatin1Char('8')) {
                    QString aux;
                    titulo = Cfg(QStringLiteral("NOM_PCLASE") + mayus.at(6), &aux, kGrupoDatos);
                }
            } else if (igual(ValoresDefault, QStringLiteral("@10"))) {
                // Here ValoresDefault acts as a switch and not as a value: "@10" widens each
                // column by ten characters, so a numeric one goes from 12 to 22.
                w += 10;
            }
            // The column is added before AnchoTitulo is asked, since the header can only measure a
            // section that exists. anchos_ grows in step, one entry per column.
            lista_->AgregaColumna(titulo);
            // A column is never narrower than its caption: the search box above it follows its width.
            anchos_.append(std::max(AnchoTexto(int(std::max(0L, w))), AnchoTitulo(i)));
            AplicaAnchosColumnas();
        }
    } catch (const vb::VbError& e) {
        prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbOKOnly, prompt::appTitle());
    }
}

// Picks the colour text for a row by comparing Stock with PUNTOPEDIDO; sinCampos reports that one
// of the two fields is absent, and the result is then empty. With PUNTOPEDIDO at 10, a Stock of 15
// gives StkNivel2 and 4 gives StkNivel3, while exactly 10 falls to StkNivel4. With PUNTOPEDIDO at
// 0, any Stock above zero gives StkNivel1, and zero or less gives StkNivel4.
QString Lib_FrmCons3::ColorFila(const ado::Recordset& rs, bool& sinCampos)
{
    ado::Recordset r = rs;
    sinCampos = !r.fields().contains(QStringLiteral("PUNTOPEDIDO")) || !r.fields().contains(QStringLiteral("Stock"));
    if (sinCampos)
        return QString();
    const vb::Currency pp = comoMoneda(r(QStringLiteral("PUNTOPEDIDO")).Value());
    const vb::Currency s = comoMoneda(r(QStringLiteral("Stock")).Value());
    const vb::Currency cero;
    QVariant nivel;
    if (pp == cero && s > cero)
        nivel = StkNivel1;
    else if (pp > cero && s > pp)
        nivel = StkNivel2;
    else if (pp > cero && s < pp)
        nivel = StkNivel3;
    else
        nivel = StkNivel4;
    return nivel.toString();
}

// Reads from the current record to the end and passes the rows to the model in one call. Both
// parameters are ignored. A closed or empty recordset adds nothing.
void Lib_FrmCons3::Leer(long, int)
{
    if (rs_.State() != ado::adStateOpen || rs_.Bof() || rs_.Eof())
        return;
    ClsUtiles& u = gUtiles();
    const int n = rs_.fields().Count();
    const bool conColor = igual(MuestraStock, QStringLiteral("SI")) && EsArticulos_;
    QList<ListaConsultaModelo::Fila> filas;
    vb::StepRunner run([&](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("FORM_LOAD")); });
    while (run.active() && !rs_.Eof()) {
        ListaConsultaModelo::Fila fila;
        run([&] {
            QString color;
            if (EsArticulos_) {
                bool sinCampos = false;
                color = ColorFila(rs_, sinCampos);
            }
            // The first field is only trimmed, while the others also pass through FormatoCodigo.
            fila.textos.append(trim(u.SinNuloTexto(rs_(0).Value())));
            // The tick is decided by whether the row's CampoDevuelto text occurs within
            // ValoresDefault, ignoring case. A statement that lacks that field leaves the rows
            // unticked.
            if (CheckBoxes) {
                const QVariant v = rs_.fields().contains(CampoDevuelto) ? rs_(CampoDevuelto).Value() : QVariant();
                if (!v.isNull() && v.isValid()) {
                    const QString t = trim(u.SinNuloTexto(v));
                    fila.marcada = !ValoresDefault.isEmpty() && ValoresDefault.contains(t, Qt::CaseInsensitive);
                }
            }
            for (int i = 1; i < n; ++i)
                fila.textos.append(u.FormatoCodigo(textosql::TextoDe(rs_(i)), 0));
            // The level text is read as a number in BGR order. An empty level leaves the row
            // plain, whereas "0" still counts as a colour and makes the row bold.
            if (conColor && !trim(color).isEmpty()) {
                fila.negrita = true;
                fila.color = vb::colorFromBGR(long(vb::Val(color)));
            }
        });
        // When the error handler stops the run, the rows completed so far are still added after
        // the loop.
        if (!run.active())
            break;
        filas.append(fila);
        rs_.MoveNext();
    }
    lista_->AgregaFilas(filas);
}

// Copies the widths in twips to the header. Sections already at the right pixel width are skipped.
void Lib_FrmCons3::AplicaAnchosColumnas()
{
    for (int i = 0; i < anchos_.size(); ++i)
        if (ListView1->header()->sectionSize(i) != px(anchos_.at(i)))
            ListView1->header()->resizeSection(i, px(anchos_.at(i)));
}

// Width in twips of w letters X in the dialog's font; X serves as a wide sample character, so
// ordinary text of that length usually fits.
double Lib_FrmCons3::AnchoTexto(int w) const
{
    return QFontMetricsF(font()).horizontalAdvance(QString(w, QLatin1Char('X'))) * vb::TwipsPerPixel;
}

double Lib_FrmCons3::AnchoTitulo(int columna) const
{
    return double(ListView1->header()->sectionSizeHint(columna)) * vb::TwipsPerPixel;
}

// Answers 0 for a column that does not exist, whereas setAnchoColumna raises error 35600 for it.
double Lib_FrmCons3::AnchoColumna(int columna) const
{
    return columna >= 0 && columna < anchos_.size() ? anchos_.at(columna) : 0.0;
}

void Lib_FrmCons3::setAnchoColumna(int columna, double twips)
{
    if (columna < 0 || columna >= anchos_.size())
        throw vb::VbError(35600, QStringLiteral("Index out of bounds"));
    anchos_[columna] = twips;
    AplicaAnchosColumnas();
}

// Left edge of a column as the sum of the widths before it. With widths 1200, 3000 and 900, column
// 2 starts at 4200; an index past the end gives the total.
double Lib_FrmCons3::IzquierdaColumna(int columna) const
{
    double l = 0;
    for (int i = 0; i < columna && i < anchos_.size(); ++i)
        l += anchos_.at(i);
    return l;
}

// Together with AgregaColumna and AgregaFila this lets a caller build the list without a
// statement. The widths are cleared with the columns because both are addressed by the same index.
void Lib_FrmCons3::LimpiaColumnas()
{
    lista_->LimpiaColumnas();
    anchos_.clear();
}

void Lib_FrmCons3::AgregaColumna(const QString& titulo, double anchoTwips)
{
    lista_->AgregaColumna(titulo);
    anchos_.append(anchoTwips);
    AplicaAnchosColumnas();
}

// Supplies text for the first column only.
void Lib_FrmCons3::AgregaFila(const QString& texto, bool marcada)
{
    ListaConsultaModelo::Fila f;
    f.textos.append(texto);
    f.marcada = marcada;
    lista_->AgregaFilas({f});
}

// Fits the panel, the scroll range and the window to the columns. For columns adding up to 6000
// the list gets 6360, the scroll range ends at (6360 + 480) * 0.6 = 4104 and the window asks for
// 6640. A window that would not fit is held at the screen width less 480, and the scroll bar
// reaches the rest.
void Lib_FrmCons3::CalcularAncho()
{
    double t = 0;
    for (int i = 0; i < anchos_.size(); ++i) {
        // The box is 50 twips narrower than its column, which leaves a gap between neighbours.
        if (i < CmbSearch.size())
            ubica(CmbSearch.at(i), IzquierdaColumna(i), 0, anchos_.at(i) - 50, kAltoCaja);
        t += anchos_.at(i);
    }
    const double anchoLista = t + 360;
    ListView1->resize(px(anchoLista), ListView1->height());
    const double anchoPanel = std::round(t) + 360;
    picFields->resize(px(anchoPanel), picFields->height());
    HScroll1->resize(px(t), HScroll1->height());
    HScroll1->setMaximum(anchoPanel > 32700 ? 32700 : int(std::lround((anchoPanel + 480) * 0.6)));
    double ancho = anchoLista + 360 < anchoPantalla() ? anchoLista + 280 : anchoPantalla() - 480;
    // Never narrower than its buttons need side by side, captions whole.
    ancho = std::max(ancho, std::min(AnchoMinimo(), anchoPantalla() - 480));
    // Comes last because it leads to Form_Resize, which lays out the list and the panel again from
    // the final window width.
    setAnchoForm(ancho);
}

// Smallest outer width at which the captions stay whole. Because "Cancelar" is centred, the wider
// side counts twice: at design widths the sides need 3590 and 3690, so the bottom row takes 3690 +
// 1575 = 5265, and the border makes it 5385.
double Lib_FrmCons3::AnchoMinimo() const
{
    const double aceptar = anchoBoton(CmdAceptar, kAnchoAceptar);
    const double cancelar = anchoBoton(cmdCancelar, kAnchoCancelar);
    // isHidden is true only for a button hidden on purpose. isVisible would be false for every
    // button here, as the dialog is usually measured before it is shown.
    const double nueva = CmdNueva->isHidden() ? 0 : anchoBoton(CmdNueva, kAnchoNueva);
    // "Aceptar" from the left, "Cancelar" centred, "Nueva Busqueda" at the
    // right (or "Cancelar" there when it is hidden); the title and "Nuevo"
    // (with "Marcar") above the list.
    double abajo;
    if (CmdNueva->isHidden())
        abajo = 100 + aceptar + kEntreBotones + cancelar + 150;
    else
        abajo = std::max(2 * (100 + aceptar + kEntreBotones), 2 * (nueva + 150 + kEntreBotones)) + cancelar;
    const double arriba = 1500 + anchoBoton(CmdNuevo, kAnchoNuevo)
        + (CheckBoxes ? anchoBoton(cmdTodos, kAnchoNuevo) + 60 : 0) + 140;
    return std::max(abajo, arriba) + kBordeAncho;
}

// Prefers the width in twips as it was set, which a round trip through pixels would lose. The
// pixel width is used only while none has been recorded.
double Lib_FrmCons3::AnchoForm() const { return anchoFormTwips_ ? anchoFormTwips_ : width() * 15.0 + kBordeAncho; }

double Lib_FrmCons3::AltoForm() const { return height() * double(vb::TwipsPerPixel) + kBordeAlto; }

// Sets the outer width. The initial 9600 leaves 9480 for the client area, or 632 pixels at 15
// twips each. When the pixel width does not change no resize event would come, so the layout is
// called directly.
void Lib_FrmCons3::setAnchoForm(double twips)
{
    anchoFormTwips_ = int(std::lround(twips));
    const int w = std::max(1, px(twips - kBordeAncho));
    if (w != width())
        resize(w, height());
    else
        Form_Resize();
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A mismatch means the size came from outside setAnchoForm, such as the user dragging the
    // border, and the recorded width is then taken from the pixels. After a matching resize the
    // exact twips value stays.
    if (px(anchoFormTwips_ - kBordeAncho) != width())
        anchoFormTwips_ = int(width() * vb::TwipsPerPixel + kBordeAncho);
    Form_Resize();
}

// Places everything from the outer size in twips. At the initial height of 6600 the panel is 6600
// - 615 - 480 = 5505 high, the list 4290, the scroll bar starts at 5130 and the button row at
// 5465.
void Lib_FrmCons3::Form_Resize()
{
    // Blocks re-entry while widgets are being moved, and does nothing before Frame1 has been
    // created.
    if (enLayout_ || !Frame1)
        return;
    enLayout_ = true;
    // Every error is ignored.
    const double fw = AnchoForm();
    const double fh = AltoForm();
    const double frameAlto = kAltoFrame;
    const double picAlto = fh - frameAlto - 480;
    const double listaAlto = picAlto - frameAlto - 600;
    const double picAncho = fw - 120;
    // The panel keeps its present left position, so resizing the window does not undo the
    // horizontal scrolling.
    ubica(picFields, picFields->x() * vb::TwipsPerPixel, kTopPanel, picAncho, picAlto);
    ubica(ListView1, 0, kTopLista, picAncho - 20, listaAlto);
    const double frameTop = fh - frameAlto - 520;
    ubica(HScroll1, 0, picAlto - kAltoScroll - 120, fw - 120, kAltoScroll);
    ubica(Frame1, 0, frameTop, fw, frameAlto);
    const double frameAncho = fw;
    double aceptarAncho = anchoBoton(CmdAceptar, kAnchoAceptar);
    double cancelarAncho = anchoBoton(cmdCancelar, kAnchoCancelar);
    const double nuevaAncho = anchoBoton(CmdNueva, kAnchoNueva);
    double aceptarLeft = 100;
    double cancelarLeft = (frameAncho - cancelarAncho) / 2;
    // "Nueva Busqueda" as far from the right edge as "Cancelar" would be, by
    // its own width (its caption is the longer).
    double nuevaLeft = frameAncho - (nuevaAncho + 150);
    if (CmdNueva->isHidden()) {
        // With "Nueva Busqueda" hidden, "Cancelar" moves to the right edge. If the two remaining
        // buttons do not fit, both get half the width of "Aceptar": 1575 + 1575 + 400 = 3550 does
        // not fit in 3400, so each becomes 787.5.
        if (aceptarAncho + cancelarAncho + 400 > frameAncho) {
            aceptarAncho /= 2;
            cancelarAncho = aceptarAncho;
            aceptarLeft = 100;
            cancelarLeft = frameAncho - (cancelarAncho + 150);
            nuevaLeft = cancelarLeft;
        } else {
            cancelarLeft = frameAncho - (cancelarAncho + 150);
        }
    }
    ubica(CmdAceptar, aceptarLeft, 120, aceptarAncho, kAltoBoton);
    ubica(cmdCancelar, cancelarLeft, 120, cancelarAncho, kAltoBoton);
    ubica(CmdNueva, nuevaLeft, 120, nuevaAncho, kAltoBoton);
    const double listaAncho = picAncho - 20;
    // "Nuevo" ends where the list ends, "Marcar" before it.
    const double nuevoAncho = anchoBoton(CmdNuevo, kAnchoNuevo);
    const double todosAncho = anchoBoton(cmdTodos, kAnchoNuevo - 60);
    ubica(Label1, 60, 60, listaAncho - nuevoAncho - (CheckBoxes ? todosAncho + 60 : 0), 300);
    ubica(CmdNuevo, listaAncho - nuevoAncho, 30, nuevoAncho, 330);
    ubica(cmdTodos, listaAncho - nuevoAncho - 60 - todosAncho, 30, todosAncho, 330);
    cmdTodos->setVisible(CheckBoxes);
    // The panel reaches below the top of the button row (420 + 5505 = 5925 against 5465 at the
    // initial size), so the row and the scroll bar must lie above it to stay visible and
    // clickable.
    Frame1->raise();
    HScroll1->raise();
    enLayout_ = false;
}

// Ends one use of the dialog. The widths are stored while the columns still exist, and an error is
// shown instead of thrown. Either way cargado_ is cleared, so the next Load runs the statement
// again.
void Lib_FrmCons3::Unload()
{
    try {
        UsarUDBC = false;
        GrabarAnchos();
        lista_->LimpiaFilas();
    } catch (const vb::VbError& e) {
        prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbCritical, QStringLiteral("Aviso al Operador"));
    }
    cargado_ = false;
}

// ---- widths --------------------------------------------------------------------

void Lib_FrmCons3::LeerAnchos()
{
    // Reading widths is optional: an error ends it without a message and leaves the widths reached
    // so far.
    try {
        if (RutaAnchosConsulta().isEmpty() || !QFile::exists(RutaAnchosConsulta()))
            return;
        // Both tables share one set of stored widths. The member itself is changed, so
        // GrabarAnchos writes under the same name and CmdNuevo_Click opens the article program.
        if (igual(TablaConsulta_, QStringLiteral("Stk_ma_articulos")))
            TablaConsulta_ = QStringLiteral("VT_MA_ARTICULOS");
        // Each stored list is applied in turn, so where there are several the later one wins.
        for (const QStringList& piezas : AnchosGuardados(TablaConsulta_)) {
            for (int i = 0; i < lista_->CantidadColumnas(); ++i) {
                if (i >= piezas.size())
                    return;   // a short list stops the reading
                const double w = gUtiles().TextoAMoneda(piezas.at(i)).toDouble();
                setAnchoColumna(i, w);
                if (i < CmbSearch.size())
                    ubica(CmbSearch.at(i), IzquierdaColumna(i), 0, w, kAltoCaja);
            }
        }
    } catch (const vb::VbError&) {
    }
}

// Writes the widths as one text with a bar after each, for example "1200|3000|900|". Nothing is
// written unless GrabarCfg is set.
void Lib_FrmCons3::GrabarAnchos()
{
    if (!GrabarCfg)
        return;
    QString lista;
    for (int i = 0; i < lista_->CantidadColumnas(); ++i)
        lista += vb::CStr(QVariant(float(AnchoColumna(i)))) + QLatin1Char('|');
    GrabaAnchosConsulta(TablaConsulta_, lista);
}

// ---- search ----------------------------------------------------------------------

int Lib_FrmCons3::IndiceColumna(const QString& Columna)
{
    const QString buscada = trim(Columna);
    for (int i = 0; i < lista_->CantidadColumnas(); ++i)
        if (igual(trim(lista_->TituloColumna(i)), buscada))
            return i + 1;
    return 0;
}

// Finds the first row, in the order shown, whose text in column Clave begins with the value,
// ignoring case: "mar" finds "Martillo". Clave counts from 0 but the result from 1, with 0 for no
// match. An empty value matches the first row.
long Lib_FrmCons3::Busqueda(long Clave, const QString& QueValor)
{
    const QString valor = trim(QueValor);
    for (int r = 0; r < lista_->CantidadFilas(); ++r) {
        const QString t = trim(lista_->Texto(r, int(Clave)));
        if (t.left(valor.size()).compare(valor, Qt::CaseInsensitive) == 0)
            return r + 1;
    }
    return 0;
}

int Lib_FrmCons3::FilaSeleccionada() const
{
    const QModelIndexList sel = ListView1->selectionModel()->selectedRows();
    return sel.isEmpty() ? -1 : sel.first().row();
}

// Ignores a row outside the list, so callers need no check for an empty one.
void Lib_FrmCons3::SeleccionaFila(int fila)
{
    if (fila < 0 || fila >= lista_->CantidadFilas())
        return;
    const QModelIndex i = lista_->index(fila, 0);
    ListView1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(i);
}

void Lib_FrmCons3::CmbSearch_GotFocus(int Index)
{
    // Remembered beyond the loss of focus, because characters typed in the list are sent to this
    // box.
    IndiceBusqueda_ = Index;
    if (Index >= 0 && Index < CmbSearch.size()) {
        QPalette p = CmbSearch.at(Index)->palette();
        p.setColor(QPalette::Base, kCian);
        CmbSearch.at(Index)->setPalette(p);
    }
}

void Lib_FrmCons3::CmbSearch_LostFocus(int Index)
{
    if (Index >= 0 && Index < CmbSearch.size()) {
        QPalette p = CmbSearch.at(Index)->palette();
        p.setColor(QPalette::Base, Qt::white);
        CmbSearch.at(Index)->setPalette(p);
    }
}

// Moves the selection to the first match as the user types, without touching the query. When
// nothing matches, the present selection stays.
void Lib_FrmCons3::CmbSearch_Change(int Index)
{
    Ignora([&] {
        if (Index < 0 || Index >= CmbSearch.size())
            return;
        const long r = Busqueda(Index, trim(CmbSearch.at(Index)->currentText()));
        if (r != 0)
            SeleccionaFila(int(r) - 1);
    });
}

// Handles F5, which narrows the query in the database, and the arrow and page keys, which lead to
// the list. KeyCode is set to 0 where the key has been dealt with.
void Lib_FrmCons3::CmbSearch_KeyDown(int Index, int& KeyCode, int)
{
    if (Index < 0 || Index >= CmbSearch.size())
        return;
    QComboBox* caja = CmbSearch.at(Index);
    if (KeyCode == 116 && ordenes_ > 0) {
        KeyCode = 0;   // the query runs: no other one inside it
        return;
    }
    if (KeyCode == 116) {
        // The typed text narrows the statement; conditions add up until
        // "Nueva Busqueda". The statement is cut where its GROUP BY / ORDER BY
        // clause starts as the tokenizer reads it, so a word inside an earlier
        // search text never counts; a statement it cannot read is left alone.
        lookup::detail::ClausulasConsulta partes;
        // Ignora swallows an error from the tokenizer, so this flag, set after the call, is what
        // shows that the statement was understood.
        bool leida = false;
        Ignora([&] {
            OrdenSql_.clear();
            partes = lookup::detail::partirClausulas(sql);
            leida = true;
            if (partes.corte >= 0) {
                OrdenSql_ = sql.mid(partes.corte);
                SqlSinOrden_ = sql.left(partes.corte);
            }
        });
        if (!leida) {
            KeyCode = 0;
            return;
        }
        // A joined statement is narrowed over its own result, taken as a
        // derived table: the column searched is the one the list shows, never
        // a name both joined tables have.
        if (partes.tieneJoin && !sobreDerivada_) {
            Ignora([&] {
                if (partes.corte < 0)
                    SqlSinOrden_ = sql;
                // Inside the derived table the original table names are no longer visible, so the
                // ordering loses its qualifiers. Any WHERE is enclosed as well, hence the reset of
                // tieneWhere. sobreDerivada_ keeps the next F5 from wrapping the statement again.
                OrdenSql_ = textosql::SinCalificadores(OrdenSql_);
                SqlSinOrden_ = QStringLiteral("SELECT * FROM (") + trim(SqlSinOrden_) + QStringLiteral(") AS Filtro");
                partes.tieneWhere = false;
                sobreDerivada_ = true;
            });
        }
        // When the statement qualifies its columns with one of these tables, the searched column
        // gets the same qualifier. If both appear, the second test wins.
        QString prefijo;
        if (contiene(SqlSinOrden_, QStringLiteral("stk_ma_articulos.")))
            prefijo = QStringLiteral("stk_ma_articulos.");
        if (contiene(SqlSinOrden_, QStringLiteral("v_ma_articulos.")))
            prefijo = QStringLiteral("v_ma_articulos.");
        // From "SELECT * FROM V_TA_RUBROS ORDER BY Descripcion", typing tor in the Descripcion box
        // gives a condition like 'tor%' introduced by where and placed ahead of the ORDER BY. A
        // second search finds that where and joins its own condition with and.
        const QString junta = partes.tieneWhere ? QStringLiteral(" and ") : QStringLiteral(" where ");
        QString campo = caja->property("Tag").toString();
        if (sobreDerivada_) {
            prefijo.clear();
            // Brackets let a column name contain blanks, and a closing bracket inside it is
            // doubled: a]b becomes [a]]b].
            campo = QLatin1Char('[') + campo.replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
        }
        Ignora([&] {
            // With CfgUsaConsultaLIKE the text may stand anywhere and blanks match anything: "tor
            // hex" searches '%tor%hex%'. Otherwise the field must begin with the text unless the
            // user types an asterisk, so "*tor" becomes '%tor%'.
            if (CfgUsaConsultaLIKE) {
                QString texto = caja->currentText();
                texto.replace(QLatin1Char(' '), QLatin1Char('%'));
                sql = SqlSinOrden_ + junta + prefijo + campo + QStringLiteral(" like '%") + comillas(texto)
                    + QStringLiteral("%' ") + OrdenSql_;
            } else {
                const QString texto = gUtiles().Reemplaza(caja->currentText(), QStringLiteral("*"), QStringLiteral("%"));
                {
                    // Signals are blocked so that rewriting the box does not run CmbSearch_Change
                    // and move the selection.
                    const QSignalBlocker b(caja);
                    caja->setEditText(texto);
                }
                sql = SqlSinOrden_ + junta + prefijo + campo + QStringLiteral(" like '") + comillas(texto)
                    + QStringLiteral("%' ") + OrdenSql_;
            }
        });
        // The condition now lives in sql, so the box is emptied for the next one.
        Ignora([&] {
            const QSignalBlocker b(caja);
            caja->setEditText(QString());
        });
        SqlSinOrden_ = sql;
        Ignora([&] { Form_Load(); });
        KeyCode = 0;
        return;
    }
    // The key itself is swallowed by eventFilter, so the first press only moves the focus to the
    // list; the next one moves the selection.
    if (KeyCode == 40 || KeyCode == 38 || KeyCode == 34 || KeyCode == 33) {
        int k = KeyCode;
        ListView1_KeyDown(k, 0);
        ListView1->setFocus();
    }
}

// ---- keys of the list ------------------------------------------------------------

void Lib_FrmCons3::ListView1_KeyDown(int& KeyCode, int Shift)
{
    vb::StepRunner run(
        [&](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("ListView1_KeyDown")); });
    const auto columnaCantidad = [&]() {
        const int p = IndiceColumna(QStringLiteral("**Cantidad**"));
        if (p == 0)
            throw vb::VbError(35600, QStringLiteral("Index out of bounds"));
        return p - 1;
    };
    const auto filaActual = [&]() {
        const int f = FilaSeleccionada();
        if (f < 0)
            throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
        return f;
    };
    // Left to the list view, which toggles the tick, instead of being treated as a typed blank.
    if (KeyCode == 32 && CheckBoxes)
        return;
    if (KeyCode == 13) {
        run([&] { CmdAceptar_Click(); });
        return;
    }
    // Shift+Insert asks for the quantity, offering the present one as default, and ticks the row
    // whatever was entered.
    if (KeyCode == 45 && Shift == 1 && UsaCantidades) {
        run([&] {
            const int f = filaActual();
            const int c = columnaCantidad();
            bool ok = false;
            const QString r = prompt::InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                                               QStringLiteral("Carga de Datos"), lista_->Texto(f, c), &ok);
            // A quantity that reads as zero (empty, cancelled, no number) shows as 0.
            const vb::Currency cantidad = gUtiles().TextoAMoneda(r);
            const QString texto = cantidad == vb::Currency() ? QStringLiteral("0.00")
                                                             : vb::Format(QVariant(cantidad.toDouble()), QStringLiteral("########0.00"));
            lista_->setTexto(f, c, texto);
            lista_->setMarcada(f, true);
        });
        return;
    }
    // Insert alone adds one and ticks the row: a quantity of 2 becomes 3.
    if (KeyCode == 45 && Shift == 0 && UsaCantidades) {
        run([&] {
            const int f = filaActual();
            const int c = columnaCantidad();
            const double v = gUtiles().TextoAMoneda(lista_->Texto(f, c)).toDouble() + 1;
            lista_->setTexto(f, c, vb::Format(QVariant(v), QStringLiteral("########0.0")));
            lista_->setMarcada(f, true);
        });
        return;
    }
    if (KeyCode == 46 && Shift == 0 && UsaCantidades) {
        run([&] {
            const int f = filaActual();
            const int c = columnaCantidad();
            const double v = gUtiles().TextoAMoneda(lista_->Texto(f, c)).toDouble() - 1;
            lista_->setTexto(f, c, vb::Format(QVariant(v), QStringLiteral("########0.0")));
            // The formatted text is read back, so the rounded value decides: 1.04 less 1 is shown
            // with one decimal as zero, which unticks the row.
            if (gUtiles().TextoAMoneda(lista_->Texto(f, c)).toDouble() <= 0) {
                lista_->setMarcada(f, false);
                lista_->setTexto(f, c, QStringLiteral("0.00"));
            }
        });
        return;
    }
    // Printable keys typed in the list go to the last search box.
    QChar ch;
    // The codes equal the character codes of digits and capitals, so letters arrive as capitals;
    // keypad code 103 gives '0' + 7.
    if ((KeyCode >= 48 && KeyCode <= 57) || (KeyCode >= 65 && KeyCode <= 90) || KeyCode == 32)
        ch = QChar(KeyCode);
    else if (KeyCode >= 96 && KeyCode <= 105)
        ch = QChar('0' + (KeyCode - 96));
    if (ch.isNull())
        return;
    run([&] {
        if (IndiceBusqueda_ < 0 || IndiceBusqueda_ >= CmbSearch.size())
            return;
        QComboBox* caja = CmbSearch.at(IndiceBusqueda_);
        // Changing the text triggers CmbSearch_Change, so the list jumps to the match at once
        // while the focus moves to the box.
        caja->setEditText(caja->currentText() + ch);
        caja->setFocus();
    });
    // Tells eventFilter that the character was used and must not reach the view as well.
    KeyCode = 0;
}

void Lib_FrmCons3::Ordena()
{
    if (ordenada_)
        lista_->sort(claveOrden_, sentidoOrden_);
}

// The direction flips on each click, whichever column is clicked. Since a load resets it to
// ascending, the first click afterwards sorts descending. Captions that contain one of the two
// date words continue with OrdenarPorFecha.
void Lib_FrmCons3::ListView1_ColumnClick(int columna)
{
    Ignora([&] {
        ordenada_ = true;
        claveOrden_ = columna;
        sentidoOrden_ = sentidoOrden_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        Ordena();
        const QString titulo = lista_->TituloColumna(columna);
        if (contiene(titulo, QStringLiteral("fecha")) || contiene(titulo, QStringLiteral("VENCIMIENTO")))
            OrdenarPorFecha(titulo);
    });
}

// Reloads with the ordering done by the database. OrdenarPorLwv is switched off first, as
// Form_Load would otherwise sort the rows again by the first column; it stays off for later loads.
// The caption is used as the column name, and sql gets its former text back after the load.
void Lib_FrmCons3::OrdenarPorFecha(const QString& Cual)
{
    const QString guardada = sql;
    if (!contiene(sql, QStringLiteral("order"))) {
        ordenada_ = false;
        claveOrden_ = 0;
        OrdenarPorLwv = false;
        sql = sql + QStringLiteral(" order by ") + Cual
            + (igual(Cual, QStringLiteral("fechahorafinromaneo")) ? QStringLiteral(" desc ") : QString());
    }
    Form_Load();
    sql = guardada;
}

// ---- accept, cancel and buttons ----------------------------------------------------

QString Lib_FrmCons3::ValorColumna(int fila, const QString& columna, const QString& anterior)
{
    const int p = IndiceColumna(columna);
    if (p == 1)
        return lista_->Texto(fila, 0);
    if (p > 1)
        return lista_->Texto(fila, p - 1);
    return anterior;
}

// Ends the modal loop when the dialog is on screen; otherwise only the result code is set.
void Lib_FrmCons3::OcultaFormulario()
{
    if (isVisible())
        QDialog::done(QDialog::Accepted);
    else
        setResult(QDialog::Accepted);
}

// Copies the result into the public members and closes. With CheckBoxes the CampoDevuelto text of
// each ticked row goes to Valores and ValorDevuelto is left alone; otherwise the selected row
// fills both. With no row selected the dialog still closes as accepted and the values stay as they
// were.
void Lib_FrmCons3::CmdAceptar_Click()
{
    if (ordenes_ > 0)
        return;   // not from a list being loaded
    vb::StepRunner run(
        [&](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("HScroll1_Change")); });
    run([&] {
        QString v;
        if (CheckBoxes) {
            // Without a named field the first column is the one returned.
            if (CampoDevuelto.isEmpty())
                CampoDevuelto = lista_->TituloColumna(0);
            if (!Valores)
                Valores = QVariantList();
            for (int r = 0; r < lista_->CantidadFilas(); ++r) {
                if (!lista_->Marcada(r))
                    continue;
                v = ValorColumna(r, CampoDevuelto, v);
                Valores->append(v);
            }
            return;
        }
        const int f = FilaSeleccionada();
        if (f < 0)
            return;
        if (CmpsDevueltos) {
            if (!Valores)
                Valores = QVariantList();
            // The values are appended in the order of the names, which is how the caller matches
            // them up.
            for (const QString& nombre : *CmpsDevueltos) {
                v = ValorColumna(f, nombre, v);
                Valores->append(v);
            }
        }
        // With no CampoDevuelto, ValorDevuelto takes the last value read for CmpsDevueltos, or
        // empty text when there were none.
        if (!trim(CampoDevuelto).isEmpty())
            v = ValorColumna(f, CampoDevuelto, v);
        ValorDevuelto = v;
    });
    // An error that stopped the run leaves the dialog open.
    if (run.active())
        OcultaFormulario();
}

// Leaves empty text and no collections at all, so a caller can tell a cancelled lookup from an
// accepted one with an empty list.
void Lib_FrmCons3::cmdCancelar_Click()
{
    ValorDevuelto = QString();
    CmpsDevueltos.reset();
    Valores.reset();
    if (isVisible())
        QDialog::done(QDialog::Rejected);
    else
        setResult(QDialog::Rejected);
}

// Qt calls this for Escape and for the window's close button, so both clear the results just as
// the button does.
void Lib_FrmCons3::reject() { cmdCancelar_Click(); }

void Lib_FrmCons3::CmdNueva_Click()
{
    if (ordenes_ > 0)
        return;
    Ignora([&] {
        sql = SqlInicial_;
        // The first statement is not wrapped, so the flag must go back too; otherwise the next F5
        // on a joined statement would skip the derived table.
        sobreDerivada_ = false;
        Form_Load();
        if (!CmbSearch.isEmpty())
            CmbSearch.first()->setFocus();
    });
}

// Starts the program that maintains the table being listed. Tables not named here go to Tablas()
// with the table name as parameter; VT_CLIENTES and VT_PROVEEDORES share one program and differ by
// the parameter 1 or 0. The list is not read again afterwards.
void Lib_FrmCons3::CmdNuevo_Click()
{
    if (ordenes_ > 0)
        return;
    const Orden orden(*this);
    Ignora([&] {
        const QString t = trim(TablaConsulta_);
        QString programa = programas::Tablas();
        QString parametro = TablaConsulta_;
        if (igual(t, QStringLiteral("V_TA_RUBROS")) || igual(t, QStringLiteral("V_TA_UNIDAD"))) {
        } else if (igual(t, QStringLiteral("VT_CLIENTES"))) {
            programa = programas::ClientesProveedores();
            parametro = QStringLiteral("1");
        } else if (igual(t, QStringLiteral("VT_PROVEEDORES"))) {
            programa = programas::ClientesProveedores();
            parametro = QStringLiteral("0");
        } else if (igual(t, QStringLiteral("V_TA_Tecnicos"))) {
            programa = programas::Tecnicos();
            parametro.clear();
        } else if (igual(t, QStringLiteral("V_TA_VENDEDORES"))) {
            programa = programas::Vendedores();
            parametro.clear();
        } else if (igual(t, QStringLiteral("V_MA_ARTICULOS")) || igual(t, QStringLiteral("VT_MA_ARTICULOS"))) {
            programa = programas::Articulos();
            parametro.clear();
        }
        QString objetivo = QStringLiteral("SHELL:") + programa;
        long resultado = 0;
        MenuExes(objetivo, parametro, resultado);
    });
}

// Inverts each tick instead of setting them all: with rows 1 and 3 of four ticked, rows 2 and 4
// are ticked afterwards.
void Lib_FrmCons3::cmdTodos_Click()
{
    for (int r = 0; r < lista_->CantidadFilas(); ++r)
        lista_->setMarcada(r, !lista_->Marcada(r));
}

// The scroll value is in twips, so 600 moves the panel 40 pixels to the left at 15 twips to a
// pixel. The buttons stay in place, as they are not on the panel.
void Lib_FrmCons3::HScroll1_Change()
{
    Ignora([&] { picFields->move(-px(HScroll1->value()), picFields->y()); });
}

// F12 on an article list offers to record the selected article in V_MV_FALTANTES.
void Lib_FrmCons3::Form_KeyDown(int& KeyCode, int)
{
    if (KeyCode != 123 || !EsArticulos_)
        return;
    // Cleared before the remaining checks, so the key is swallowed even when no row is selected.
    KeyCode = 0;
    if (ordenes_ > 0)
        return;
    // Keeps the list from being accepted or searched while the question is open.
    const Orden orden(*this);
    const int f = FilaSeleccionada();
    if (f < 0)
        return;
    const QString a = ValorColumna(f, QStringLiteral("idarticulo"), QString());
    const QString d = ValorColumna(f, QStringLiteral("Descripcion"), QString());
    const int r = prompt::MsgBox(QStringLiteral("Desea informar el articulo ") + trim(a) + QLatin1Char(' ') + trim(d)
                                     + QStringLiteral("\r\ncomo un faltante de stock?"),
                                 prompt::vbQuestion + prompt::vbYesNo, QStringLiteral("Atención!"));
    if (r != prompt::vbYes)
        return;
    // Falls back to the user of the database connection when no logged-in user is recorded.
    QString u = gGlobal().gUsuarioLogeado;
    if (u.isEmpty())
        u = gDB().gUsuario;
    const QString ahora = textosql::FechaHoraSql(QDateTime::currentDateTime());
    const QString sentencia = QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('")
        + ahora + QStringLiteral("','") + comillas(gUtiles().FormatoCodigo(a, 25)) + QStringLiteral("','")
        + comillas(trim(d)) + QStringLiteral("','") + comillas(u) + QStringLiteral("')");
    // Goes to gDB() and not to Base(), so the record is written there even when the list was read
    // through the other connection.
    gDB().EjecutaConsultaSQL(sentencia);
}

// ---- key routing -----------------------------------------------------------------------

bool Lib_FrmCons3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int k = codigoTecla(ke);
        const int s = shiftDe(ke);
        // The form sees the keys first.
        if (k == 123) {
            Form_KeyDown(k, s);
            if (k == 0)
                return true;
        }
        QWidget* w = qobject_cast<QWidget*>(watched);
        for (int i = 0; i < CmbSearch.size(); ++i) {
            QComboBox* c = CmbSearch.at(i);
            // The event usually arrives for the line edit inside the box, hence the ancestor test.
            if (w == c || (w && c->isAncestorOf(w))) {
                // Swallowed in all cases; otherwise the arrow keys would also step through the
                // box's own entries. Other keys pass through as normal typing.
                if (k == 116 || k == 40 || k == 38 || k == 34 || k == 33) {
                    CmbSearch_KeyDown(i, k, s);
                    return true;
                }
                return false;
            }
        }
        if (w == ListView1) {
            // Moving through the rows, ticking with Space and keys without a code are left to the
            // view.
            if (k == 0 || (k == 32 && CheckBoxes) || k == 40 || k == 38 || k == 34 || k == 33)
                return false;
            int antes = k;
            ListView1_KeyDown(k, s);
            // A used character shows as a changed code. Enter, Insert and Delete keep theirs, so
            // they are named here; if Enter passed on, it could reach the default button and
            // accept a second time.
            return k != antes || antes == 13 || antes == 45 || antes == 46;
        }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QWidget* w = qobject_cast<QWidget*>(watched);
        for (int i = 0; i < CmbSearch.size(); ++i) {
            if (w == CmbSearch.at(i) || (w && CmbSearch.at(i)->isAncestorOf(w))) {
                if (event->type() == QEvent::FocusIn)
                    CmbSearch_GotFocus(i);
                else
                    CmbSearch_LostFocus(i);
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
