// The article dialog's window: its controls measured for the fonts they have
// (the room each needs), placed where the layout (DisposicionArticulo) puts
// them for the window's size, the view scrolled to the control that takes
// the focus, and the window sized to the screen, its fonts brought down to a
// size the screen holds the dialog at.
#include "articles/FrmArtAlta.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QWindow>
#include <climits>

#include "articles/DisposicionArticulo.h"
#include "platform/vb/Screen.h"
#include "ui/AltoLista.h"
#include "ui/EnPantalla.h"
#include "ui/LimitaFuentes.h"

namespace {

constexpr int kSepFila = 5;   // between the rows of the field area
constexpr int kPuntosMinimos = 9;
constexpr int kFilasLista = 3;

int px(double twips) { return vb::twipsToPixels(twips); }

// The width of a box and the characters it shows whole (digits, at the box's
// font), by txtfields index; the design's width where that is more.
struct Caja {
    double twips;
    int caracteres;
};
constexpr Caja kCajas[] = {
    {1500, 12},   // IdArticulo
    {0, 25},      // Descripcion: takes the rest of its row
    {1300, 10},   // Precio
    {700, 4},     // IdUnidad
    {700, 4},     // IdRubro
    {700, 4},     // IdTipo
    {700, 4},     // IdFamilia
    {1300, 10},   // Costo
    {3000, 25},   // Codigo
    {1300, 10},   // TasaIVA
    {1300, 10},   // Utl_P1
    {2500, 20},   // CodigoArtProveedor
    {1500, 15},   // CuentaProveedor
    {0, 0},       // RutaImagen (hidden)
};
constexpr Caja kCajaDescripcion{2600, 20};

int anchoCaja(const QLineEdit* t, const Caja& c)
{
    const int marco = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
    const QMargins m = t->textMargins();
    const int texto = t->fontMetrics().horizontalAdvance(QString(c.caracteres, QLatin1Char('0')));
    // the box's two-pixel margin at each side, and the caret after the last digit
    return qMax(px(c.twips), texto + 2 * marco + m.left() + m.right() + 6);
}

// What a label takes beside its text: frame, margins, indent.
int extraEtiqueta(const QLabel* l)
{
    const QRect r = l->rect();
    int extra = r.width() - l->contentsRect().width() + 2 * l->margin();
    if (l->indent() > 0)
        extra += l->indent();
    else if (l->indent() < 0 && l->frameWidth() > 0)
        extra += l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return extra;
}

// The widest word of a label that wraps its words, with what it takes beside it.
int palabraMasAncha(const QLabel* l)
{
    int mayor = 0;
    for (const QString& p : l->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        mayor = qMax(mayor, l->fontMetrics().horizontalAdvance(p));
    return mayor + extraEtiqueta(l);
}

} // namespace

int FrmArtAlta::anchoDe(const QWidget* w) const
{
    if (const auto* t = qobject_cast<const QLineEdit*>(w)) {
        const int i = txtfields.indexOf(const_cast<QLineEdit*>(t));
        return anchoCaja(t, i >= 0 ? kCajas[i] : kCajaDescripcion);
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l == PicLogo)
            return l->width();
        return l->fontMetrics().size(Qt::TextShowMnemonic, l->text()).width() + extraEtiqueta(l);
    }
    return w->sizeHint().width();
}

int FrmArtAlta::altoDe(const QWidget* w, int ancho) const
{
    if (const auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap()) {
        // The lines of its text at that width, each with its leading.
        const QRect texto = l->fontMetrics().boundingRect(QRect(0, 0, qMax(1, ancho - extraEtiqueta(l)), INT_MAX),
                                                          int(l->alignment()) | Qt::TextWordWrap, l->text());
        const int extra = l->rect().height() - l->contentsRect().height() + 2 * l->margin();
        return qMax(l->heightForWidth(ancho), texto.height() + extra);
    }
    if (const auto* t = qobject_cast<const QLineEdit*>(w))
        return qMax(t->minimumHeight(), t->sizeHint().height());
    if (w == PicLogo)
        return w->height();
    return w->sizeHint().height();
}

articulos::DisposicionArticulo FrmArtAlta::disposicion(QList<QWidget*>* controles) const
{
    using articulos::Pieza;
    QList<QWidget*> lista;
    QList<QWidget*>& cs = controles ? *controles : lista;
    cs.clear();
    const auto pieza = [&](QWidget* w) {
        Pieza q;
        q.id = int(cs.size());
        cs << w;
        q.ancho = anchoDe(w);
        q.alto = altoDe(w, q.ancho);
        if (const auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap()) {
            q.palabra = palabraMasAncha(l);
            q.altoPara = [this, l](int ancho) { return altoDe(l, ancho); };
        }
        q.llena = w == txtfields[1];
        return q;
    };
    const auto visible = [this](const QWidget* w) { return w->isVisibleTo(this); };

    articulos::PiezasArticulo m;
    m.altoBarra = UtilVek1->height();
    m.anchoBarraVista = mVista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mVista->verticalScrollBar());
    m.disenio = QSize(px(11115), px(9390));
    // Enough to work in: the picture, or three rows of boxes.
    m.altoMinimoVista = qMax(PicLogo->height(), 3 * (txtfields[8]->sizeHint().height() + kSepFila));
    for (QLabel* l : {Label1, Label3})
        // the banner keeps its room while hidden in use: the fields stay put
        if (visible(l) || l->sizePolicy().retainSizeWhenHidden())
            m.encabezado << pieza(l);
    m.idCampos = pieza(FramAlta).id;
    m.marcoCampos = FramAlta->frameWidth();
    m.ayuda = pieza(Label2);
    m.maestra = pieza(CmdMaestro);
    for (const FilaCampos& f : mFilas) {
        if (!visible(f.etiqueta))
            continue;
        articulos::FilaArticulo fila{pieza(f.etiqueta), {}};
        for (const QList<QWidget*>& g : f.grupos) {
            QList<Pieza> grupo;
            for (QWidget* w : g)
                if (visible(w))
                    grupo << pieza(w);
            if (!grupo.isEmpty())
                fila.grupos << grupo;
        }
        m.filas << fila;
    }
    m.proceso = pieza(LblProceso);
    const int lineaProceso = LblProceso->fontMetrics().height() + 4;
    m.proceso.altoPara = [this, lineaProceso](int ancho) { return qMax(lineaProceso, altoDe(LblProceso, ancho)); };
    m.mensaje = pieza(lblMensaje);
    m.foto = pieza(PicLogo);
    for (QPushButton* b : botonesImagen)
        m.botones << pieza(b);
    for (QCheckBox* c : {ChkBaseMaestra, ChkBuscarImagen, ChkOrdenDP, ChkControlPrecios, ChkLimpiar})
        m.opciones << pieza(c);
    m.titulo = pieza(Label5);
    m.lista = pieza(ListView1);
    // Its titles and three offers, with the scroll bar under them.
    m.lista.alto = qMax(px(1500), ui::AltoLista(ListView1, kFilasLista));
    m.pista = pieza(LabelOferta);
    return articulos::DisposicionArticulo(m);
}

void FrmArtAlta::ubicaVentana()
{
    if (!mVista || mUbicando)
        return;
    mUbicando = true;
    QList<QWidget*> controles;
    const articulos::PlanoArticulo p = disposicion(&controles).Ubica(size());
    // The foot at the window's foot, or scrolling with the rest; the focus
    // and the tab order kept.
    QWidget* const foco = focusWidget();
    bool movido = false;
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, ListView1, LabelOferta}) {
        QWidget* const padre = p.pieEnVista ? mContenido : static_cast<QWidget*>(this);
        if (w->parentWidget() == padre)
            continue;
        const bool oculto = w->isHidden();
        w->setParent(padre);
        w->setVisible(!oculto);
        movido = true;
    }
    if (movido) {
        ordenTabulacion();
        if (foco && focusWidget() != foco)
            foco->setFocus(Qt::OtherFocusReason);
    }
    UtilVek1->setGeometry(p.barra);
    mVista->setVerticalScrollBarPolicy(p.desplaza ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    mVista->setGeometry(p.vista);
    mContenido->resize(p.contenido);
    for (const QHash<int, QRect>* lugares : {&p.enVista, &p.enCampos, &p.enVentana})
        for (auto it = lugares->cbegin(); it != lugares->cend(); ++it)
            controles.at(it.key())->setGeometry(it.value());
    mUbicando = false;
}

void FrmArtAlta::muestraEnVista(const QWidget* w)
{
    if (!w || !mContenido->isAncestorOf(w))
        return;
    QScrollBar* barra = mVista->verticalScrollBar();
    const QRect r(w->mapTo(mContenido, QPoint(0, 0)), w->size());
    const int vista = mVista->viewport()->height();
    if (r.top() - 2 < barra->value())
        barra->setValue(r.top() - 2);
    else if (r.bottom() + 2 >= barra->value() + vista)
        barra->setValue(r.bottom() + 3 - vista);
}

QSize FrmArtAlta::sizeHint() const
{
    if (!mVista)
        return QDialog::sizeHint();
    return disposicion().Tamano();
}

void FrmArtAlta::ajustaVentana()
{
    // Grown (never shrunk: a place the user's last close left stays) to all
    // the dialog asks for, within the screen's free area: where the screen is
    // narrower the picture column goes under the fields, where it is lower
    // the part under the command bar scrolls.
    const QSize maximo = ui::TamanoMaximo(this);
    const QSize s = disposicion().TamanoEn(maximo);
    const QSize tamano = size().expandedTo(s).boundedTo(size().expandedTo(maximo));
    if (tamano != size())
        resize(tamano);
    ubicaVentana();
}

void FrmArtAlta::ajustaAlMarco()
{
    if (mAjustadaAlMarco || !mCargado || !isVisible() || !windowHandle() || windowHandle()->frameMargins().isNull())
        return;
    mAjustadaAlMarco = true;
    ajustaVentana();
    ui::MeteEnPantalla(this);
}

void FrmArtAlta::limitaFuentes()
{
    const QSize maximo = ui::TamanoMaximo(this);
    ui::LimitaFuentes(this, txtfields[8]->font().pointSizeF(), kPuntosMinimos, maximo.height(),
                      [&] { return disposicion().Cabe(maximo); });
}

void FrmArtAlta::ajustaColumnas()
{
    // The design's widths, or what each column's title needs.
    const double anchos[] = {5292, 2540, 2540, 2540, 2540, 4410};
    QHeaderView* h = ListView1->header();
    for (int c = 0; c < 6; ++c)
        ListView1->setColumnWidth(c, qMax(px(anchos[c]), h->sectionSizeHint(c)));
}

void FrmArtAlta::resizeEvent(QResizeEvent* ev)
{
    QDialog::resizeEvent(ev);
    ubicaVentana();
}

void FrmArtAlta::moveEvent(QMoveEvent* ev)
{
    QDialog::moveEvent(ev);
    ajustaAlMarco();
}

void FrmArtAlta::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    ubicaVentana();
    ajustaAlMarco();
}
