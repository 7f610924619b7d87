/*
 * Lays out the stock card's upper band in three steps: Piezas() measures the widgets,
 * DisposicionBanda turns those measures into a plan, and aplica() moves the widgets to it. Mide()
 * stops at the plan's measures, while Dispone() and Ubica() apply it. Ubica() also sets the scroll
 * bar, the view and the frame inside it, and MuestraControl() and Rueda() then work on that same
 * bar. Measures are taken afresh for each plan, except the width of the descriptions, which is
 * kept until the font or the list changes.
 */
#include "stockcard/BandaFicha.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <iterator>

#include "startup/config/PictureBox.h"

namespace {

// The least height, up to the style's size hint, at which the style draws a
// control's text whole: a button's caption line (and icon) in the place the
// style gives it and an option's or check box's indicator inside it; a text
// box's line inside its frame and margins. The size hint asks for more (room
// for a focus frame around a caption, a line never under 14 pixels in a text
// box), which a designed place need not give.
int altoParaTexto(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    const int tope = w->sizeHint().height();
    // At least the hint's width, so that a widget still narrow from an earlier layout does not
    // distort the rectangles the style returns.
    const int ancho = qMax(w->width(), w->sizeHint().width());
    QStyle* estilo = w->style();
    if (const auto* t = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame o;
        o.initFrom(t);
        o.lineWidth = t->hasFrame() ? estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, t) : 0;
        const QMargins m = t->textMargins();
        // Tries each height from one text line upwards and takes the first that fits. With a
        // 16-pixel line, no text margins and a style whose contents are 4 pixels lower than the
        // box, 22 is the answer: 22 - 4 - 2 = 16. If nothing below the hint fits, the hint is
        // used.
        for (int h = fm.height(); h < tope; ++h) {
            o.rect = QRect(0, 0, ancho, h);
            // The line edit keeps a pixel above and under its line.
            if (estilo->subElementRect(QStyle::SE_LineEditContents, &o, t).height() - m.top() - m.bottom() - 2
                >= fm.height())
                return h;
        }
        return tope;
    }
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b)
        return tope;
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    o.icon = b->icon();
    o.iconSize = b->iconSize();
    // An icon taller than the text sets the least height.
    const int linea = qMax(fm.height(), b->icon().isNull() ? 0 : b->iconSize().height());
    const bool opcion = qobject_cast<const QRadioButton*>(b);
    const bool marca = opcion || qobject_cast<const QCheckBox*>(b);
    for (int h = linea; h < tope; ++h) {
        o.rect = QRect(0, 0, ancho, h);
        if (!marca) {
            if (estilo->subElementRect(QStyle::SE_PushButtonContents, &o, b).height() >= linea)
                return h;
            continue;
        }
        const QRect indicador
            = estilo->subElementRect(opcion ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &o, b);
        const QRect texto
            = estilo->subElementRect(opcion ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &o, b);
        // Both conditions are needed: in a low box the text may fit while the indicator still
        // sticks out of the rectangle.
        if (o.rect.contains(indicador) && texto.height() >= linea)
            return h;
    }
    return tope;
}

// The row of buttons, from the right; the data boxes, from the left.
QList<QPushButton*> botones(const ControlesBanda& c)
{
    // The order is a contract: Piezas() lists the sizes in it and aplica() hands the plan's
    // rectangles back by index, so a change here must suit DisposicionBanda too.
    return {c.CmdCancelar, c.CmdExpExcel, c.cmdVerCpte, c.CmdConsulta, c.CmdBuscar};
}

QList<QLabel*> datos(const ControlesBanda& c)
{
    // As with the buttons, position links each box's measures to its place in the plan.
    return {c.lblDatos, c.lblMasDatos, c.lblMasdatos2};
}

} // namespace

BandaFicha::BandaFicha(const ControlesBanda& controles) : c_(controles)
{
}

void BandaFicha::PonDescripciones(const QStringList& descripciones)
{
    descripciones_ = descripciones;
    conDescripciones_ = true;
    // Forgetting the font forces a new measurement, since the kept width belongs to the previous
    // list.
    fuenteMedida_.clear();
}

int BandaFicha::anchoDescripciones() const
{
    const QString fuente = c_.lblDep->font().key();
    // Measuring every description on each layout would be wasted work, so the widest is kept along
    // with the font it was measured in. An empty list gives 0.
    if (fuente != fuenteMedida_) {
        fuenteMedida_ = fuente;
        anchoMedido_ = 0;
        const QFontMetrics fm = c_.lblDep->fontMetrics();
        for (const QString& d : descripciones_)
            anchoMedido_ = qMax(anchoMedido_, fm.horizontalAdvance(d));
    }
    return anchoMedido_;
}

int BandaFicha::AnchoBarra() const
{
    // Asked of the style, so the width is known even before the bar has been given a place.
    return c_.barra->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c_.barra);
}

PiezasBanda BandaFicha::Piezas() const
{
    PiezasBanda m;
    // The fields, each with the sample of what it holds: the digits of a
    // code, a date.
    static const char* const muestras[] = {"0000000000000000", "0000", "00/00/0000", "0000000000000000", "0000"};
    for (int i = 0; i < c_.txtfields.size(); ++i) {
        QLineEdit* t = c_.txtfields[i];
        // Fields past the fifth reuse the last sample, which keeps the index inside the array.
        m.anchoMuestras << t->fontMetrics().horizontalAdvance(QLatin1String(muestras[qMin(i, 4)]));
        m.altoTextoCampos = qMax(m.altoTextoCampos, altoParaTexto(t));
    }
    for (QLabel* l : {c_.Label1, c_.Label2, c_.Label4, c_.Label6})
        m.anchoTitulos = qMax(m.anchoTitulos, l->fontMetrics().horizontalAdvance(l->text()));
    // The date label is measured with each of these captions instead of its current text, so
    // switching between them does not shift the column.
    for (const char* t : {"Fecha desde:", "Fecha Desde", "Fecha Hasta"})
        m.anchoTitulos = qMax(m.anchoTitulos, c_.LblFecha->fontMetrics().horizontalAdvance(QString::fromUtf8(t)));
    for (QLabel* l : {c_.Label1, c_.Label2, c_.LblFecha, c_.Label4, c_.Label6, c_.lblDep, c_.lblRubro})
        m.altoTitulos = qMax(m.altoTitulos, l->fontMetrics().size(0, QStringLiteral("Xg")).height());
    m.anchoDescripciones = anchoDescripciones();
    for (QRadioButton* o : c_.Option1)
        m.modos << QSize(o->sizeHint().width(), altoParaTexto(o));
    m.chk = QSize(c_.chkSimplificado->sizeHint().width(), altoParaTexto(c_.chkSimplificado));
    m.cancelarCarga = QSize(c_.cmdCancelarCarga->sizeHint().width(), altoParaTexto(c_.cmdCancelarCarga));
    // isHidden() tells whether the button itself was hidden; a window not shown yet does not make
    // its buttons count as hidden, as isVisible() would.
    for (QPushButton* b : botones(c_))
        m.botones << PiezasBanda::Boton{b->sizeHint(), b->isHidden()};
    m.articulo = c_.lblArt->sizeHint();
    m.lineaBarra = c_.Picture1->fontMetrics().height();
    for (QLabel* l : datos(c_)) {
        // The height lost to the frame and both margins, added to three lines of text. A label 60
        // high with contents of 56 and a margin of 3 gives 4 + 6 = 10.
        const int bordes = l->height() - l->contentsRect().height() + 2 * l->margin();
        m.datos << PiezasBanda::Dato{l->sizeHint(), l->fontMetrics().size(0, QStringLiteral("X\nX\nX")).height() + bordes};
    }
    // The separator lines are optional; a missing one counts as 0 wide or high.
    m.anchoLineaModos = c_.Line1Modos ? c_.Line1Modos->width() : 0;
    m.anchoLineaArticulo = c_.Line1Articulo ? c_.Line1Articulo->width() : 0;
    m.altoLinea2 = c_.Line2 ? c_.Line2->height() : 0;
    m.anchoLinea3 = c_.Line3 ? c_.Line3->width() : 0;
    m.anchoBarraVista = AnchoBarra();
    return m;
}

BandaFicha::Medidas BandaFicha::Mide(int ancho, int anchoVentana, bool compacta) const
{
    return DisposicionBanda(Piezas()).Dispone(ancho, anchoVentana, compacta).medidas;
}

BandaFicha::Medidas BandaFicha::Dispone(int ancho, int anchoVentana, bool compacta)
{
    // The same calculation as Mide(), but the plan is also carried out.
    const PlanoBanda p = DisposicionBanda(Piezas()).Dispone(ancho, anchoVentana, compacta);
    aplica(p);
    return p.medidas;
}

void BandaFicha::aplica(const PlanoBanda& p)
{
    QLabel* titulos[] = {c_.Label1, c_.Label2, c_.LblFecha, c_.Label4, c_.Label6};
    // Titles and fields share their index, so the plan must hold a title for each field placed
    // here, up to the five labels.
    for (int i = 0; i < c_.txtfields.size() && i < p.campos.size(); ++i) {
        c_.txtfields[i]->setGeometry(p.campos.at(i));
        if (i < int(std::size(titulos)))
            titulos[i]->setGeometry(p.titulos.at(i));
    }
    // A description cut there is read whole in its tooltip.
    for (QLabel* l : {c_.lblDep, c_.lblRubro}) {
        l->setGeometry(l == c_.lblDep ? p.deposito : p.rubro);
        // The "..." text gets no tooltip, as it would tell nothing more.
        l->setToolTip(l->text() == QStringLiteral("...") ? QString() : l->text());
    }
    for (int i = 0; i < c_.Option1.size() && i < p.modos.size(); ++i)
        c_.Option1[i]->setGeometry(p.modos.at(i));
    c_.chkSimplificado->setGeometry(p.chk);
    c_.cmdCancelarCarga->setGeometry(p.cancelarCarga);
    if (c_.Line1Modos) {
        c_.Line1Modos->setVisible(p.conLineaModos);
        c_.Line1Modos->setGeometry(p.lineaModos);
    }
    const QList<QPushButton*> fila = botones(c_);
    // An empty rectangle leaves that button's geometry as it was; its visibility is not touched
    // here.
    for (int i = 0; i < fila.size() && i < p.botones.size(); ++i)
        if (!p.botones.at(i).isEmpty())
            fila[i]->setGeometry(p.botones.at(i));
    c_.Picture1->setGeometry(p.barra);
    c_.lblArt->setGeometry(p.articulo);
    if (c_.Line2)
        c_.Line2->setGeometry(p.linea2);
    const QList<QLabel*> cajas = datos(c_);
    for (int i = 0; i < cajas.size() && i < p.datos.size(); ++i)
        cajas[i]->setGeometry(p.datos.at(i));
    if (c_.Line3) {
        c_.Line3->setVisible(p.conLinea3);
        c_.Line3->setGeometry(p.linea3);
    }
    if (c_.Line1Articulo) {
        c_.Line1Articulo->setVisible(p.conLineaArticulo);
        c_.Line1Articulo->setGeometry(p.lineaArticulo);
    }
}

bool BandaFicha::Ubica(int W, int altoVentana, int debajo)
{
    const int antes = alto_;
    const BandaEnVentana b = DisposicionBanda(Piezas()).Ubica(W, altoVentana, debajo);
    aplica(b.plano);
    // The bar's place and steps come from the compact arrangement: a page is the visible height, a
    // single step one field's height, and never less than 1.
    if (b.plano.medidas.disposicion.compacta) {
        c_.barra->setGeometry(b.barraVista);
        c_.barra->setPageStep(b.barraVista.height());
        c_.barra->setSingleStep(qMax(1, b.plano.altoCampo));
    }
    // Must come before the frame is placed: setRange() pulls the bar's value into the new range,
    // and the frame's top is minus that value. If the value was 80 and the range shrinks to 50,
    // the frame goes to -50; placed earlier, it would sit 30 pixels too high.
    c_.barra->setRange(0, b.recorrido);
    c_.barra->setVisible(b.desplaza);
    c_.barra->raise();
    altoEntero_ = b.altoEntero;
    ancho_ = b.ancho;
    c_.vista->setGeometry(b.vista);
    c_.Frame1->setGeometry(QRect(QPoint(0, -c_.barra->value()), b.marco));
    alto_ = b.alto;
    // Raised after the bar, so that these stay above it and the view wherever they share a parent.
    for (QWidget* w : {static_cast<QWidget*>(c_.Picture1), static_cast<QWidget*>(c_.CmdBuscar),
                       static_cast<QWidget*>(c_.CmdConsulta), static_cast<QWidget*>(c_.cmdVerCpte),
                       static_cast<QWidget*>(c_.CmdExpExcel), static_cast<QWidget*>(c_.CmdCancelar)})
        w->raise();
    // True tells the caller that the band's height changed and whatever depends on it needs
    // placing again.
    return alto_ != antes;
}

void BandaFicha::MuestraControl(const QWidget* w)
{
    if (!w || c_.barra->isHidden() || !c_.Frame1->isAncestorOf(w))
        return;
    // In the frame's own coordinates, which do not change with scrolling and so compare directly
    // with the bar's value.
    const QRect r(w->mapTo(c_.Frame1, QPoint(0, 0)), w->size());
    const int vista = c_.vista->height();
    const int desde = c_.barra->value();
    // Scrolls just enough to leave 2 pixels free beyond the control. In a view 100 high at value
    // 0, a control with top 120 and height 20 has its bottom at 139, so the value becomes 139 + 3
    // - 100 = 42 and the last row seen is 141. setValue() keeps the result in range.
    if (r.top() - 2 < desde)
        c_.barra->setValue(r.top() - 2);
    else if (r.bottom() + 2 >= desde + vista)
        c_.barra->setValue(r.bottom() + 3 - vista);
}

bool BandaFicha::Rueda(QObject* watched, QEvent* e)
{
    // Wheel events of the bar itself are left alone: forwarding them would send them to the bar
    // again, without end if the bar is watched as well.
    if (e->type() != QEvent::Wheel || c_.barra->isHidden() || watched == c_.barra
        || !(watched == c_.vista || c_.vista->isAncestorOf(qobject_cast<QWidget*>(watched))))
        return false;
    QCoreApplication::sendEvent(c_.barra, e);
    // Reported as handled, so the widget under the pointer does not act on the same turn of the
    // wheel.
    return true;
}
