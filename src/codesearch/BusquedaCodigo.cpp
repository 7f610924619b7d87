// The control itself: constituent controls, layout, keys and mouse, the code
// read-back, the error dialog and the small helpers. The query and the own
// connection are in BusquedaCodigoConsulta.cpp, the catalogue of code tables
// in BusquedaCodigoCatalogo.cpp, the calendar in BusquedaCodigoCalendario.cpp
// and direct addition in BusquedaCodigoAlta.cpp.
#include "codesearch/BusquedaCodigo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegion>
#include <functional>

#include "codesearch/Rt_BusquedaCodigo.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/KeyCodes.h"
#include "platform/vb/Screen.h"
#include "platform/vb/TextoAMostrar.h"
#include "ui/ControlProperties.h"

namespace {

// Sizes of the control's parts, in twips.
constexpr int kTxtAlto = 240;
constexpr int kImgLado = 240;
constexpr int kCalIzq = 0;
constexpr int kCalArriba = 240;
constexpr int kCalAncho = 2775;
constexpr int kCalAlto = 3255;

int px(double twips) { return vb::twipsToPixels(twips); }

// The search text box: reports when it takes the focus, after the line edit
// has placed its caret.
class TextoBusqueda : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> alEnfocar;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        if (alEnfocar)
            alEnfocar();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The caret goes where the click is, which drops any selection; a
        // date typed after it is a new one.
        QLineEdit::mousePressEvent(e);
        setCursorPosition(cursorPosition());
        if (alPulsar)
            alPulsar();
    }

public:
    std::function<void()> alPulsar;
};

// An image of the box that answers a click.
class Imagen : public QLabel {
public:
    explicit Imagen(QWidget* parent) : QLabel(parent)
    {
        setProperty("TypeName", QStringLiteral("Image"));
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> alHacerClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alHacerClick)
            alHacerClick();
    }
};

enum class Dibujo { Aceptar, Agregar, Cerrar };

QPixmap dibujo(Dibujo d, int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = lado * 0.2;
    const qreal f = lado - m;
    switch (d) {
    case Dibujo::Aceptar:
        p.setPen(QPen(QColor(0, 140, 0), lado / 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(m, lado * 0.55), QPointF(lado * 0.42, f), QPointF(f, m)}));
        break;
    case Dibujo::Agregar:
        p.setPen(QPen(QColor(0, 0, 200), lado / 6.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(lado / 2.0, m), QPointF(lado / 2.0, f));
        p.drawLine(QPointF(m, lado / 2.0), QPointF(f, lado / 2.0));
        break;
    case Dibujo::Cerrar:
        p.setPen(QPen(QColor(200, 0, 0), lado / 6.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(m, m), QPointF(f, f));
        p.drawLine(QPointF(f, m), QPointF(m, f));
        break;
    }
    return pm;
}

// The suite's key code of the ASCII key of a key press (KeyPress), 0 when
// the key gives none.
int asciiDeTecla(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 127;   // the date mask blanks in place (any other text is left to the text box)
    default: break;
    }
    const QString t = e->text();
    if (t.isEmpty() || t.at(0).unicode() < 32 || t.at(0).unicode() == 127)
        return 0;
    return t.at(0).unicode();
}

bool esEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

} // namespace

// ----------------------------------------------------------------- creation

BusquedaCodigo::BusquedaCodigo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BusquedaCodigo"));
    setFocusPolicy(Qt::StrongFocus);

    auto* txt = new TextoBusqueda(this);
    TxtBusqueda = txt;
    TxtBusqueda->setObjectName(QStringLiteral("TxtBusqueda"));
    TxtBusqueda->setGeometry(0, 0, px(2000), px(kTxtAlto));
    txt->alEnfocar = [this] { TxtBusqueda_GotFocus(); };
    txt->alPulsar = [this] { NuevaFecha(); };
    connect(TxtBusqueda, &QLineEdit::textChanged, this, [this] { TxtBusqueda_Change(); });
    TxtBusqueda->installEventFilter(this);
    setFocusProxy(TxtBusqueda);

    LstBusqueda = new QListWidget(this);
    LstBusqueda->setObjectName(QStringLiteral("LstBusqueda"));
    LstBusqueda->setSelectionMode(QAbstractItemView::SingleSelection);
    LstBusqueda->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstBusqueda->setTextElideMode(Qt::ElideNone);
    connect(LstBusqueda, &QListWidget::currentRowChanged, this, [this](int fila) {
        if (fila >= 0)
            LstBusqueda_Click();
    });
    connect(LstBusqueda, &QListWidget::itemDoubleClicked, this, [this] { LstBusqueda_DblClick(); });
    connect(LstBusqueda->model(), &QAbstractItemModel::rowsInserted, this, [this] { ajustaMascara(); });
    connect(LstBusqueda->model(), &QAbstractItemModel::rowsRemoved, this, [this] { ajustaMascara(); });
    connect(LstBusqueda->model(), &QAbstractItemModel::modelReset, this, [this] { ajustaMascara(); });
    LstBusqueda->installEventFilter(this);

    IMGOK = new Imagen(this);
    IMGOK->setObjectName(QStringLiteral("IMGOK"));
    imgMas = new Imagen(this);
    imgMas->setObjectName(QStringLiteral("imgMas"));
    ImgX = new Imagen(this);
    ImgX->setObjectName(QStringLiteral("ImgX"));
    const int lado = px(kImgLado);
    IMGOK->setPixmap(dibujo(Dibujo::Aceptar, lado));
    imgMas->setPixmap(dibujo(Dibujo::Agregar, lado));
    ImgX->setPixmap(dibujo(Dibujo::Cerrar, lado));
    IMGOK->setToolTip(QStringLiteral("Aceptar"));
    imgMas->setToolTip(QStringLiteral("Agregar"));
    ImgX->setToolTip(QStringLiteral("Cerrar"));
    for (QLabel* l : {IMGOK, imgMas, ImgX})
        l->resize(lado, lado);
    static_cast<Imagen*>(IMGOK)->alHacerClick = [this] { IMGOK_Click(); };
    static_cast<Imagen*>(imgMas)->alHacerClick = [this] { imgMas_Click(); };
    static_cast<Imagen*>(ImgX)->alHacerClick = [this] { ImgX_Click(); };
    imgMas->hide();

    // Calendar: month and year lists, weekday initials and 42 day cells.
    Calendar = new QFrame(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGeometry(px(kCalIzq), px(kCalArriba), px(kCalAncho), px(kCalAlto));
    Calendar->setAutoFillBackground(true);
    ui::SetBackColor(Calendar, ui::vbWhite);

    CmbMes = new QComboBox(Calendar);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CmbMes->setEditable(true);
    CmbMes->setInsertPolicy(QComboBox::NoInsert);
    CmbMes->setGeometry(px(120), px(240), px(1335), px(315));
    connect(CmbMes, &QComboBox::activated, this, [this] { CmbMes_Click(); });

    CmbAño = new QComboBox(Calendar);
    CmbAño->setObjectName(QStringLiteral("CmbAño"));
    CmbAño->setEditable(true);
    CmbAño->setInsertPolicy(QComboBox::NoInsert);
    CmbAño->setGeometry(px(1680), px(240), px(975), px(315));
    connect(CmbAño, &QComboBox::activated, this, [this] { CmbAño_Click(); });

    static const char* const iniciales[7] = {"D", "L", "M", "M", "J", "V", "S"};
    for (int c = 0; c < 7; ++c) {
        auto* l = new QLabel(QString::fromLatin1(iniciales[c]), Calendar);
        l->setObjectName(QStringLiteral("lblDesc"));
        l->setProperty("Index", c);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(px(120 + 360 * c), px(690), px(360), px(255));
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8.25);
        f.setBold(true);
        l->setFont(f);
        ui::SetForeColor(l, c == 0 || c == 6 ? ui::RGB(255, 0, 0) : ui::RGB(0, 0, 255));
        lblDesc.append(l);
    }

    grupoDias = new QButtonGroup(this);
    grupoDias->setExclusive(true);
    for (int i = 0; i < 42; ++i) {
        auto* b = new QRadioButton(Calendar);
        b->setObjectName(QStringLiteral("OptDia"));
        b->setProperty("Index", i);
        const int fila = i / 7;
        const int col = i % 7;
        b->setGeometry(px(120 + 360 * col), px(960 + 360 * fila), px(360), px(360));
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8.25);
        b->setFont(f);
        b->setAutoFillBackground(true);
        // The cells look like the suite's graphical option buttons: the
        // day number centred, the chosen one sunken.
        b->setStyleSheet(QStringLiteral("QRadioButton { spacing: 0px; padding-left: 4px; }"
                                        "QRadioButton::indicator { image: none; border: none; width: 0px; height: 0px; }"
                                        "QRadioButton:checked { border: 1px solid #404040; background-color: #d0d0d0; }"));
        ui::SetBackColor(b, i == 0 ? ui::vbWindowBackground : ui::vbWhite);
        b->setText(QStringLiteral("."));
        grupoDias->addButton(b, i);
        connect(b, &QRadioButton::clicked, this, [this, i] { OptDia_Click(i); });
        b->installEventFilter(this);
        OptDia.append(b);
    }
    Calendar->hide();

    connect(qApp, &QApplication::focusChanged, this, &BusquedaCodigo::focoCambiado);

    // UserControl_Initialize
    EstiloPlano();
    resize(px(3900), px(2850));
}

BusquedaCodigo::~BusquedaCodigo()
{
    // The focus leaves the box's own widgets while the QWidget part of it is
    // being torn down: this object is no longer whole by then.
    disconnect(qApp, &QApplication::focusChanged, this, &BusquedaCodigo::focoCambiado);
    // The list empties its model as it goes, after this part of the object.
    disconnect(LstBusqueda->model(), nullptr, this, nullptr);
}

// ------------------------------------------------------------ look and layout

void BusquedaCodigo::EstiloPlano()
{
    setAutoFillBackground(true);
    ui::SetBackColor(this, ui::vbWhite);
    TxtBusqueda->setFrame(false);
    ui::SetBorderStyle(TxtBusqueda, 0);
    ui::SetAppearance(TxtBusqueda, 0);
    ui::SetBackColor(TxtBusqueda, ui::vbWhite);
    ui::SetForeColor(TxtBusqueda, ui::vbBlack);
}

void BusquedaCodigo::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void BusquedaCodigo::Layout()
{
    if (mEnLayout)
        return;
    mEnLayout = true;
    EstiloPlano();
    const QRect txt = TxtBusqueda->geometry();
    if (TxtBusqueda->property("Tag").toString().compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) {
        resize(Calendar->width(), Calendar->height() + txt.height());
        LstBusqueda->hide();
    } else {
        Calendar->hide();
        LstBusqueda->show();
    }
    // The text row at the top, the list or the calendar under it; or the
    // row at the bottom under them (the box opened over its text box).
    const int filaArriba = mListaArriba ? height() - txt.height() : 0;
    Calendar->move(Calendar->x(), mListaArriba ? 0 : px(kCalArriba));
    // Worked in twips as the suite laid the control out.
    const int ancho = vb::pixelsToTwips(width());
    const int anchoImg = vb::pixelsToTwips(IMGOK->width());
    const int txtIzq = vb::pixelsToTwips(txt.x());
    const int txtAncho = ancho - (vb::pixelsToTwips(ImgX->width()) + vb::pixelsToTwips(imgMas->width()) + anchoImg + 100);
    TxtBusqueda->setGeometry(txt.x(), filaArriba, std::max(0, px(txtAncho)), txt.height());
    const int okIzq = txtIzq + txtAncho + 10;
    const int masIzq = okIzq + anchoImg + 10;
    const int xIzq = masIzq + vb::pixelsToTwips(imgMas->width()) + 10;
    IMGOK->move(px(okIzq), filaArriba);
    imgMas->move(px(masIzq), filaArriba);
    ImgX->move(px(xIzq), filaArriba);
    // The list ends where the box does (its last line and its scroll bar's
    // arrow in view), 20 twips clear of the text row.
    const int separacion = px(20);
    const int lstArriba = mListaArriba ? 0 : txt.height() + separacion;
    LstBusqueda->setGeometry(px(20), lstArriba, std::max(0, px(ancho - 40)),
                             std::max(0, height() - txt.height() - separacion));
    mEnLayout = false;
    ajustaMascara();
}

void BusquedaCodigo::setListaArriba(bool arriba)
{
    if (arriba == mListaArriba)
        return;
    mListaArriba = arriba;
    Layout();
}

void BusquedaCodigo::ajustaMascara()
{
    // A list without a line (an emptied text, or one nothing matches) covers
    // nothing: the box is then its text row alone, so a click on a field
    // under the list's place reaches that field, and the box, left, closes.
    // What lies under the rest of the box is painted again at once: an update
    // of the window leaves what the window's opaque controls cover (the band,
    // the result pages) as the box had painted it, its earlier lines staying
    // on the fields under it.
    if (!LstBusqueda->isHidden() && LstBusqueda->count() == 0) {
        const int finLista = LstBusqueda->geometry().bottom() + 1;
        const QRegion fila = mListaArriba ? QRegion(0, finLista, width(), height() - finLista)
                                          : QRegion(0, 0, width(), LstBusqueda->y());
        if (mask() != fila) {
            setMask(fila);
            if (isVisible() && parentWidget())
                parentWidget()->repaint(geometry());
        }
    } else if (!mask().isEmpty()) {
        clearMask();
    }
}

void BusquedaCodigo::setVisible(bool visible)
{
    // Hidden whole: a box hidden with its mask had only the masked part of
    // its place painted again.
    if (!visible && isVisible() && !mask().isEmpty())
        clearMask();
    QWidget::setVisible(visible);
}

// --------------------------------------------------------------- key handling

bool BusquedaCodigo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == TxtBusqueda) {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() == Qt::Key_Down) {
                TxtBusqueda_KeyDown(40);
                return true;
            }
            // A chord types nothing (Alt with a letter is a command, not a letter).
            if (AcordeConTexto(ke))
                return true;
            int ascii = asciiDeTecla(ke);
            if (ascii == 0)
                return false;
            const int dada = ascii;
            if (!TxtBusqueda_KeyPress(ascii))
                return true;   // handled here
            // Enter and Esc never reach the line edit (nor the form behind it).
            return ascii == 0 || dada == vb::vbKeyReturn || dada == vb::vbKeyEscape;
        }
        return false;
    }
    if (watched == LstBusqueda) {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (esEnter(ke)) {
                LstBusqueda_KeyPress(13);
                return true;
            }
            if (ke->key() == Qt::Key_Escape)
                return true;
        } else if (e->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() == Qt::Key_Backspace && !ke->isAutoRepeat())
                LstBusqueda_KeyUp(8);
        }
        return false;
    }
    if (auto* celda = qobject_cast<QRadioButton*>(watched); celda && OptDia.contains(celda)) {
        const int i = celda->property("Index").toInt();
        if (e->type() == QEvent::MouseButtonDblClick) {
            OptDia_DblClick(i);
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (esEnter(ke)) {
                OptDia_KeyPress(i, 13);
                return true;
            }
        }
        return false;
    }
    return QWidget::eventFilter(watched, e);
}

void BusquedaCodigo::keyPressEvent(QKeyEvent* e)
{
    // UserControl_KeyDown: only keys the box itself receives.
    if (e->key() == Qt::Key_Escape && QApplication::focusWidget() == this) {
        Buscar.clear();
        Desiste();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Returns false when the key was handled here (the line edit must not see
// it); KeyAscii 0 also means swallowed.
bool BusquedaCodigo::TxtBusqueda_KeyPress(int& KeyAscii)
{
    if (KeyAscii == vb::vbKeyReturn) {
        const bool conLista = LstBusqueda->count() > 0;
        if (imgMas->isHidden() || conLista || TxtBusqueda->text().trimmed().size() <= 4) {
            ObtieneCodigo(true);
            return false;
        }
        QString nombre = mTabla;
        for (const char* prefijo : {"v_ta_", "v_ma_", "ta_", "ma_"})
            nombre.replace(QLatin1String(prefijo), QString(), Qt::CaseInsensitive);
        const int r = prompt::MsgBox(nombre + QStringLiteral("\r\nDesea dar de alta un registro nuevo?"), prompt::vbYesNo,
                                     QStringLiteral("Aviso al operador"));
        if (r == prompt::vbYes)
            imgMas_Click();
        else
            ObtieneCodigo(true);
        return false;
    }
    if (KeyAscii == vb::vbKeyEscape) {
        Desiste();
        return false;
    }
    const int antes = KeyAscii;
    ClsDatosOk(TxtBusqueda, KeyAscii);
    return KeyAscii == antes;
}

void BusquedaCodigo::TxtBusqueda_KeyDown(int KeyCode)
{
    if (KeyCode != vb::vbKeyDown || !Calendar->isHidden())
        return;
    LstBusqueda->setFocus(Qt::OtherFocusReason);
    if (LstBusqueda->count() >= 1) {
        LstBusqueda->setCurrentRow(0);
        LstBusqueda->item(0)->setSelected(true);
    }
}

void BusquedaCodigo::TxtBusqueda_GotFocus()
{
    const int largo = TxtBusqueda->text().size();
    if (Calendar->isHidden())
        TxtBusqueda->setCursorPosition(largo);
    else
        TxtBusqueda->setCursorPosition(mSelStartInicial <= largo ? mSelStartInicial : largo);
}

void BusquedaCodigo::TxtBusqueda_Change()
{
    Buscar = TxtBusqueda->text();
    CodigoNoConfirmado = Buscar;
    Busqueda();
}

void BusquedaCodigo::ponTexto(const QString& texto)
{
    if (TxtBusqueda->text() == texto)
        return;
    {
        const QSignalBlocker bloqueo(TxtBusqueda);
        TxtBusqueda->setText(texto);
        TxtBusqueda->setCursorPosition(0);
    }
    TxtBusqueda_Change();
}

void BusquedaCodigo::LstBusqueda_Click()
{
    mClickLista = true;
    QListWidgetItem* it = LstBusqueda->currentItem();
    if (!it)
        return;
    const QString linea = it->text();
    if (linea.size() < 50)
        return;
    ponTexto(DescripcionDeLinea(linea));
}

void BusquedaCodigo::LstBusqueda_DblClick()
{
    if (!hostOcupado())
        ObtieneCodigo(false);
}

bool BusquedaCodigo::hostOcupado() const
{
    return HostOcupado && HostOcupado();
}

void BusquedaCodigo::LstBusqueda_KeyPress(int KeyAscii)
{
    if (KeyAscii == vb::vbKeyReturn)
        ObtieneCodigo(false);
}

void BusquedaCodigo::LstBusqueda_KeyUp(int KeyCode)
{
    if (KeyCode != vb::vbKeyBack)
        return;
    const QString texto = TxtBusqueda->text();
    const QString recortado = texto.trimmed();
    if (recortado.isEmpty())
        return;
    ponTexto(texto.left(recortado.size() - 1));
}

void BusquedaCodigo::IMGOK_Click()
{
    if (hostOcupado())
        return;
    QListWidgetItem* it = LstBusqueda->currentItem();
    if (it && it->isSelected() && !it->text().trimmed().isEmpty()) {
        LstBusqueda_DblClick();
        return;
    }
    int enter = vb::vbKeyReturn;
    TxtBusqueda_KeyPress(enter);
}

void BusquedaCodigo::ImgX_Click()
{
    if (!hostOcupado())
        Desiste();
}

void BusquedaCodigo::Desiste()
{
    ponTexto(QString());
    Desistido = true;
    codigo.clear();
    emit CodigoElegido();
    Desistido = false;
}

QString BusquedaCodigo::Tecleado() const
{
    QListWidgetItem* it = LstBusqueda->currentItem();
    if (Calendar->isHidden() && QApplication::focusWidget() == LstBusqueda && it && it->isSelected())
        return codigoDeLinea(LstBusqueda->row(it));
    return TxtBusqueda->text().trimmed();
}

bool BusquedaCodigo::focusNextPrevChild(bool next)
{
    // Tab from any part of the box (its text box, the list, a day of the
    // calendar) leaves the field it is open over, not the box's own part. A
    // box being hidden with the focus in it hands the focus on as any widget.
    if (isVisible() && HostTabula && HostTabula(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void BusquedaCodigo::AceptaComoEnter()
{
    ObtieneCodigo(QApplication::focusWidget() != LstBusqueda);
}

void BusquedaCodigo::focoCambiado(QWidget* antes, QWidget* ahora)
{
    if (!antes || !ahora)
        return;
    const bool estaba = antes == this || isAncestorOf(antes);
    const bool esta = ahora == this || isAncestorOf(ahora);
    if (estaba && !esta && ahora->window() == window())
        emit LostFocus();
}

// ------------------------------------------------------------ code read-back

QString BusquedaCodigo::LineaResultado(const QString& descripcion, const QString& codigo)
{
    return descripcion + QString(50, QLatin1Char(' ')) + codigo;
}

QString BusquedaCodigo::DescripcionDeLinea(const QString& linea)
{
    if (linea.size() < 50)
        return QString();
    return linea.left(linea.size() - 50).trimmed();
}

// The whole code of a line: kept with the line when it was listed (a code of
// any width, 25-character article codes included); for a line without it,
// what follows the run of 50 blanks.
QString BusquedaCodigo::codigoDeLinea(int fila) const
{
    QListWidgetItem* it = LstBusqueda->item(fila);
    if (!it)
        return QString();
    const QVariant guardado = it->data(Qt::UserRole);
    if (guardado.isValid())
        return guardado.toString().trimmed();
    const QString linea = it->text();
    const int sep = linea.lastIndexOf(QString(50, QLatin1Char(' ')));
    return sep < 0 ? linea.trimmed() : linea.mid(sep + 50).trimmed();
}

void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt)
{
    Desistido = false;
    if (DesdeTxt) {
        codigo = TxtBusqueda->text().trimmed();
    } else if (!Calendar->isHidden()) {
        codigo = TxtBusqueda->text().trimmed();
        Calendar->hide();
    } else {
        QListWidgetItem* it = LstBusqueda->currentItem();
        codigo = it && it->isSelected() ? codigoDeLinea(LstBusqueda->row(it)) : QString();
    }
    emit CodigoElegido();
}

// -------------------------------------------------------------------- helpers

int BusquedaCodigo::TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones, const QString& Rutina)
{
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(CodErr.number())
        + QStringLiteral(") ") + vb::textoAMostrar(CodErr.description()).trimmed();
    QString titulo = vb::textoAMostrar(CodErr.info().Source);
    if (!Rutina.isEmpty())
        titulo += QStringLiteral(" - ") + Rutina;
    titulo += QStringLiteral(" Aviso al operador!!! ");
    const int estilo = Botones ? *Botones : prompt::vbAbortRetryIgnore + prompt::vbCritical;
    if (CodErr.number() == 0)
        return 0;
    return prompt::MsgBox(mensaje, estilo, titulo);
}

QString BusquedaCodigo::FmtLeerCodigo(const QString& codigo, const QVariant& Largo) const
{
    int n = codigo.size();
    if (Largo.isValid() && !Largo.isNull() && vb::IsNumeric(Largo) && vb::CDbl(Largo) > 0)
        n = vb::CInt(Largo);
    const QString limpio = codigo.trimmed();
    if (vb::IsNumeric(codigo))
        return gUtiles().AlineaDerecha(limpio, n);
    return limpio;
}

QString BusquedaCodigo::FieldVal(const QVariant& recFieldVal) const
{
    return gUtiles().SinNuloTexto(recFieldVal);
}

void BusquedaCodigo::ClsDatosOk(QLineEdit* Textos, int& KeyAscii)
{
    if (!Textos || Textos->property("Tag").toString().compare(QLatin1String("FECHA"), Qt::CaseInsensitive) != 0)
        return;
    // Positions count from 1 as in the mask's description; the caret from 0.
    auto escribe = [&](const QString& t) {
        if (Textos == TxtBusqueda) {
            ponTexto(t);
        } else if (Textos->text() != t) {
            Textos->setText(t);
            Textos->setCursorPosition(0);
        }
    };
    QString w = gUtiles().AjustaAncho(Textos->text(), 10);
    w[2] = QLatin1Char('/');
    w[5] = QLatin1Char('/');
    // A digit overwrites the character after the caret (skipping the
    // slashes), Backspace blanks the one before it; the caret follows.
    const int caret = Textos->cursorPosition();
    int p = caret;
    const bool digito = KeyAscii >= vb::vbKey0 && KeyAscii <= vb::vbKey9;
    // The row of digits goes on only where its last digit left the text.
    if (!digito || Textos->text() != mTextoTrasDigito || caret != mCaretTrasDigito)
        mDigitosFecha.clear();
    if (digito)
        mDigitosFecha += QChar(KeyAscii);
    if (mDigitosFecha.size() == 8) {
        // A whole date typed: it is the date, whatever the caret overwrote.
        w = mDigitosFecha.left(2) + QLatin1Char('/') + mDigitosFecha.mid(2, 2) + QLatin1Char('/') + mDigitosFecha.mid(4);
        p = int(w.size());
        mDigitosFecha.clear();
        escribe(w);
    } else if (digito) {
        p = caret + 1;
        if (p == 3)
            p = 4;
        else if (p == 6)
            p = 7;
        if (p >= 1 && p <= w.size())
            w[p - 1] = QChar(KeyAscii);
        else
            p = caret;
        escribe(w);
    } else if (KeyAscii == vb::vbKeyBack) {
        p = caret;
        if (p == 3)
            p = 2;
        else if (p == 6)
            p = 5;
        if (p >= 1 && p <= w.size()) {
            w[p - 1] = QLatin1Char(' ');
            --p;
        } else {
            p = caret;
        }
        escribe(w);
    } else if (KeyAscii == kTeclaSuprimir) {
        // Delete blanks the digit after the caret (past a slash), where it
        // stands; the caret stays, and the rest of the date keeps its places.
        int q = caret + 1;
        if (q == 3)
            q = 4;
        else if (q == 6)
            q = 7;
        if (q >= 1 && q <= w.size())
            w[q - 1] = QLatin1Char(' ');
        escribe(w);
    } else if (KeyAscii == vb::vbKeyReturn) {
        if (!vb::IsDate(Textos->text())) {
            escribe(QString());
            w.clear();
        }
    }
    KeyAscii = 0;
    for (int i = 0; i < w.size(); ++i)
        if (i != 2 && i != 5 && !w.at(i).isDigit())
            w[i] = QLatin1Char(' ');
    escribe(w);
    Textos->setCursorPosition(p);
    mTextoTrasDigito = Textos->text();
    mCaretTrasDigito = Textos->cursorPosition();
}
