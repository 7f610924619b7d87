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

#include "startup/config/PictureBox.h"

namespace {

// The band's design places in pixels (its twips at 15 a pixel), kept where
// what they hold fits them.
constexpr int kMargen = 8;                    // the band's left edge, the buttons' right edge
constexpr int kAnchoBanda = 995;              // Frame1, 14925 x 2220 twips
constexpr int kAltoBanda = 148;
constexpr int kArribaCampos = 10;             // the first field
constexpr double kPasoCampos = 380.0 / 15;    // from one field to the next
constexpr int kAltoCampo = 21;
constexpr int kAnchoTitulos = 80;             // the fields' captions
constexpr int kAltoTitulo = 17;
constexpr int kAnchoDescripcion = 80;         // beside the warehouse and category codes
constexpr int kArribaModos = 8;
constexpr int kAltoModo = 17;
constexpr int kAnchoColumna0 = 150;
constexpr int kAnchoColumna1 = 240;
constexpr int kAnchoChk = 133;
constexpr int kAnchoCancelar = 73;
constexpr int kAltoCancelar = 20;
constexpr int kArribaBotones = 8;
constexpr int kAltoBoton = 37;
constexpr int kAnchoArticulo = 364;
constexpr int kAltoArticulo = 22;
constexpr int kAnchoBarra = 219;              // Picture1, 3285 x 345 twips
constexpr int kAltoBarra = 23;
constexpr int kAltoDatos = 40;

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
    const int ancho = qMax(w->width(), w->sizeHint().width());
    QStyle* estilo = w->style();
    if (const auto* t = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame o;
        o.initFrom(t);
        o.lineWidth = t->hasFrame() ? estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, t) : 0;
        const QMargins m = t->textMargins();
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
        if (o.rect.contains(indicador) && texto.height() >= linea)
            return h;
    }
    return tope;
}

// Where the design gives a place, it is kept while it holds the text whole.
int altoDiseno(const QWidget* w, int diseno)
{
    return qMax(diseno, altoParaTexto(w));
}

// At least as high, or as wide, as the size hint asks.
int altoMinimo(const QWidget* w, int minimo)
{
    return qMax(minimo, w->sizeHint().height());
}

int anchoMinimo(const QWidget* w, int minimo)
{
    return qMax(minimo, w->sizeHint().width());
}

// The row of buttons, from the right; the data boxes, from the left.
QList<QPushButton*> botones(const ControlesBanda& c)
{
    return {c.CmdCancelar, c.CmdExpExcel, c.cmdVerCpte, c.CmdConsulta, c.CmdBuscar};
}

QList<QLabel*> datos(const ControlesBanda& c)
{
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
    fuenteMedida_.clear();
}

int BandaFicha::anchoDescripciones()
{
    const QString fuente = c_.lblDep->font().key();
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
    return c_.barra->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c_.barra);
}

bool BandaFicha::Ubica(int W, int altoVentana, int debajo)
{
    const int antes = alto_;
    const Medidas entera = Dispone(W, W, false);
    altoEntero_ = entera.altoContenido;
    Medidas m = entera;
    int arriba = 0;
    int vista = m.altoContenido;
    bool desplaza = false;
    if (altoEntero_ + debajo > altoVentana) {
        m = Dispone(W, W, true);
        vista = qMax(m.altoMinimoVista, altoVentana - debajo - m.altoFijo);
        const int anchoBarra = AnchoBarra();
        desplaza = m.altoContenido > vista;
        if (desplaza)
            m = Dispone(W - anchoBarra, W, true);   // beside the scroll bar
        vista = qMin(vista, m.altoContenido);
        arriba = m.altoFijo;
        c_.barra->setGeometry(W - anchoBarra, 0, anchoBarra, vista);
        c_.barra->setRange(0, qMax(0, m.altoContenido - vista));
        c_.barra->setPageStep(vista);
        c_.barra->setSingleStep(qMax(1, c_.txtfields[0]->height()));
    }
    if (!desplaza)
        c_.barra->setRange(0, 0);
    c_.barra->setVisible(desplaza);
    c_.barra->raise();
    ancho_ = entera.ancho;
    c_.vista->setGeometry(0, arriba, W, vista);
    c_.Frame1->setGeometry(0, -c_.barra->value(), qMax(kAnchoBanda, qMax(W, ancho_)), m.altoContenido);
    alto_ = arriba + vista;
    for (QWidget* w : {static_cast<QWidget*>(c_.Picture1), static_cast<QWidget*>(c_.CmdBuscar),
                       static_cast<QWidget*>(c_.CmdConsulta), static_cast<QWidget*>(c_.cmdVerCpte),
                       static_cast<QWidget*>(c_.CmdExpExcel), static_cast<QWidget*>(c_.CmdCancelar)})
        w->raise();
    return alto_ != antes;
}

void BandaFicha::MuestraControl(const QWidget* w)
{
    if (!w || c_.barra->isHidden() || !c_.Frame1->isAncestorOf(w))
        return;
    const QRect r(w->mapTo(c_.Frame1, QPoint(0, 0)), w->size());
    const int vista = c_.vista->height();
    const int desde = c_.barra->value();
    if (r.top() - 2 < desde)
        c_.barra->setValue(r.top() - 2);
    else if (r.bottom() + 2 >= desde + vista)
        c_.barra->setValue(r.bottom() + 3 - vista);
}

bool BandaFicha::Rueda(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Wheel || c_.barra->isHidden() || watched == c_.barra
        || !(watched == c_.vista || c_.vista->isAncestorOf(qobject_cast<QWidget*>(watched))))
        return false;
    QCoreApplication::sendEvent(c_.barra, e);
    return true;
}

BandaFicha::Medidas BandaFicha::Dispone(int W, int anchoVentana, bool compacta)
{
    Medidas m;
    Disposicion& d = m.disposicion;
    d.compacta = compacta;
    const TamanoModos modos = midenModos();
    const LugarCampos campos = disponeCampos(W, modos.ancho);
    const LugarModos arriba = disponeModos(campos, modos, W, d);
    const TamanoArticulo articulo = midenArticulo();
    const LugarArticulo art = disponeArticulo(arriba, articulo, W, anchoVentana, d);
    m.altoContenido = qMax(arriba.altoSuperior, art.abajo);
    m.ancho = qMax(qMax(arriba.fin, art.fin) + kMargen, articulo.anchoBotones + 2 * kMargen);
    m.altoFijo = art.altoFijo;
    // The least view: two fields, a data box, whole.
    m.altoMinimoVista = qMax(kArribaCampos + qRound(2 * campos.paso), articulo.altoDatos + 8);
    return m;
}

// ---- the fields, with their captions (the date's in any mode) and the
// descriptions beside the codes

BandaFicha::LugarCampos BandaFicha::disponeCampos(int W, int anchoModos)
{
    int anchoTitulos = kAnchoTitulos;
    for (QLabel* l : {c_.Label1, c_.Label2, c_.Label4, c_.Label6})
        anchoTitulos = qMax(anchoTitulos, l->fontMetrics().horizontalAdvance(l->text()));
    for (const char* t : {"Fecha desde:", "Fecha Desde", "Fecha Hasta"})
        anchoTitulos = qMax(anchoTitulos, c_.LblFecha->fontMetrics().horizontalAdvance(QString::fromUtf8(t)));
    int altoCampo = kAltoCampo;
    for (QLineEdit* t : c_.txtfields)
        altoCampo = qMax(altoCampo, altoDiseno(t, kAltoCampo));
    int altoTitulo = kAltoTitulo;
    for (QLabel* l : {c_.Label1, c_.Label2, c_.LblFecha, c_.Label4, c_.Label6, c_.lblDep, c_.lblRubro})
        altoTitulo = qMax(altoTitulo, l->fontMetrics().size(0, QStringLiteral("Xg")).height());
    LugarCampos lugar;
    lugar.paso = qMax(kPasoCampos, double(qMax(altoCampo, altoTitulo) + 3));
    lugar.x = kMargen + anchoTitulos + kMargen;
    // Each field as wide as the text it holds needs: the digits of a code, a date.
    const struct {
        int diseno;
        const char* muestra;
    } anchos[] = {{130, "0000000000000000"}, {47, "0000"}, {87, "00/00/0000"}, {130, "0000000000000000"}, {47, "0000"}};
    QLabel* titulos[] = {c_.Label1, c_.Label2, c_.LblFecha, c_.Label4, c_.Label6};
    for (int i = 0; i < c_.txtfields.size(); ++i) {
        QLineEdit* t = c_.txtfields[i];
        const int y = kArribaCampos + qRound(i * lugar.paso);
        const int w = qMax(anchos[i].diseno, t->fontMetrics().horizontalAdvance(QLatin1String(anchos[i].muestra)) + 12);
        t->setGeometry(lugar.x, y, w, altoCampo);
        titulos[i]->setGeometry(kMargen, y + (altoCampo - altoTitulo) / 2, anchoTitulos, altoTitulo);
        lugar.fin = qMax(lugar.fin, lugar.x + w);
        lugar.abajo = y + altoCampo;
    }

    // The descriptions beside the warehouse and category codes have the room
    // the widest description handed in needs, as far as the window allows
    // once the modes have theirs (one cut there is read whole in its
    // tooltip); they do not move when a code is chosen.
    const int xDescripcion = lugar.x + c_.txtfields[1]->width() + 5;
    const int libreDescripcion = W - kMargen - 2 - anchoModos - xDescripcion;
    const int anchoDescripcion
        = qMax(kAnchoDescripcion, qMin(anchoDescripciones() + 8, qMax(kAnchoDescripcion, libreDescripcion)));
    for (QLabel* l : {c_.lblDep, c_.lblRubro}) {
        const QLineEdit* campo = l == c_.lblDep ? c_.txtfields[1] : c_.txtfields[4];
        l->setGeometry(xDescripcion, campo->y() + (altoCampo - altoTitulo) / 2, anchoDescripcion, altoTitulo);
        l->setToolTip(l->text() == QStringLiteral("...") ? QString() : l->text());
    }
    lugar.fin = qMax(lugar.fin, xDescripcion + anchoDescripcion);
    return lugar;
}

// ---- the modes, beside the fields or under them, and the row of the check
// box and "Cancelar"

BandaFicha::TamanoModos BandaFicha::midenModos() const
{
    TamanoModos t;
    t.alto = kAltoModo;
    t.anchoColumna0 = kAnchoColumna0;
    t.anchoColumna1 = kAnchoColumna1;
    for (int i = 0; i < c_.Option1.size(); ++i) {
        t.alto = qMax(t.alto, altoDiseno(c_.Option1[i], kAltoModo));
        int& col = i < 7 ? t.anchoColumna0 : t.anchoColumna1;
        col = qMax(col, c_.Option1[i]->sizeHint().width());
    }
    t.ancho = 6 + t.anchoColumna0 + 3 + t.anchoColumna1;
    t.anchoChk = anchoMinimo(c_.chkSimplificado, kAnchoChk);
    t.anchoCancelar = anchoMinimo(c_.cmdCancelarCarga, kAnchoCancelar);
    // The row as designed: the check box three pixels under what stands
    // above it, as high as an option; "Cancelar" beside it, ending where it
    // ends, rising into those three pixels when it is taller.
    t.altoChk = qMax(t.alto, altoParaTexto(c_.chkSimplificado));
    t.altoCancelar = altoDiseno(c_.cmdCancelarCarga, kAltoCancelar);
    t.altoFilaChk = qMax(t.altoChk, t.altoCancelar - 3);
    return t;
}

BandaFicha::LugarModos BandaFicha::disponeModos(const LugarCampos& campos, const TamanoModos& t, int W,
                                                Disposicion& d)
{
    d.modosDebajo = campos.fin + 2 + t.ancho + kMargen > W;
    const int xLinea = d.modosDebajo ? kMargen - 6 : campos.fin + 2;
    const int arribaModos = d.modosDebajo ? campos.abajo + 6 : kArribaModos;
    const int xModos = xLinea + 6;
    const int xCol1 = xModos + t.anchoColumna0 + 3;
    for (int i = 0; i < c_.Option1.size(); ++i)
        c_.Option1[i]->setGeometry(i < 7 ? xModos : xCol1, arribaModos + (i % 7) * t.alto,
                                   i < 7 ? t.anchoColumna0 : t.anchoColumna1, t.alto);
    const int abajoSieteModos = arribaModos + 7 * t.alto;
    // Under the fields when the band ends higher so (and they fit there).
    d.chkBajoCampos = !d.modosDebajo && kMargen + t.anchoChk + 8 + t.anchoCancelar <= campos.fin
                      && qMax(campos.abajo + 3 + t.altoFilaChk, abajoSieteModos)
                             < qMax(campos.abajo, abajoSieteModos + 3 + t.altoFilaChk);
    const int yChk = d.chkBajoCampos ? campos.abajo + 3 : abajoSieteModos + 3;
    const int xChk = d.chkBajoCampos ? kMargen : xModos;
    const int xCancelar = d.chkBajoCampos ? xChk + t.anchoChk + 8 : xCol1 - 3;
    c_.chkSimplificado->setGeometry(xChk, yChk + t.altoFilaChk - t.altoChk, t.anchoChk, t.altoChk);
    c_.cmdCancelarCarga->setGeometry(xCancelar, yChk + t.altoFilaChk - t.altoCancelar, t.anchoCancelar,
                                     t.altoCancelar);
    LugarModos lugar;
    lugar.fin = qMax(xLinea + t.ancho, xCancelar + t.anchoCancelar);
    lugar.altoSuperior
        = qMax(qMax(kAltoBanda, campos.abajo + 4), qMax(abajoSieteModos, yChk + t.altoFilaChk) + 1);
    if (c_.Line1Modos) {
        c_.Line1Modos->setVisible(!d.modosDebajo);
        c_.Line1Modos->setGeometry(xLinea, 6, c_.Line1Modos->width(), lugar.altoSuperior - 12);
    }
    return lugar;
}

// ---- the article part

int BandaFicha::anchoBoton(int i) const
{
    static constexpr int disenos[] = {40, 99, 102, 85, 81};
    return qMax(disenos[i], botones(c_)[i]->sizeHint().width() + 6);
}

int BandaFicha::anchoDato(int i) const
{
    static constexpr int disenos[] = {117, 137, 104};
    return qMax(disenos[i], datos(c_)[i]->sizeHint().width() + 4);
}

BandaFicha::TamanoArticulo BandaFicha::midenArticulo() const
{
    TamanoArticulo t;
    const QList<QPushButton*> fila = botones(c_);
    t.anchoBotones = -2;
    for (int i = 0; i < fila.size(); ++i) {
        t.anchoBotones += 2 + anchoBoton(i);
        t.altoBoton = qMax(t.altoBoton, fila[i]->sizeHint().height());
    }
    t.anchoArt = anchoMinimo(c_.lblArt, kAnchoArticulo - 8) + 8;
    t.altoBarra = qMax(kAltoBarra, c_.Picture1->fontMetrics().height() + 4);
    // Three lines of their font, whatever they hold: the band keeps its
    // height from one article to the next.
    const QList<QLabel*> cajas = datos(c_);
    t.altoDatos = kAltoDatos;
    t.anchoDatos = -6;
    for (int i = 0; i < cajas.size(); ++i) {
        QLabel* l = cajas[i];
        const int bordes = l->height() - l->contentsRect().height() + 2 * l->margin();
        t.altoDatos = qMax(t.altoDatos, qMax(l->fontMetrics().size(0, QStringLiteral("X\nX\nX")).height() + bordes,
                                             l->sizeHint().height()));
        t.anchoDatos += 6 + anchoDato(i);
    }
    return t;
}

// The buttons right-aligned on the window from `arriba`, `altoFila` high: in
// one row where the window holds it (a hidden one keeps its place), else
// those shown in as many rows as they take, in their order, each row
// right-aligned (a button wider than the window alone is narrowed to it).
// Answers the height they take.
int BandaFicha::ubicaBotones(int arriba, int altoFila, int anchoVentana, int anchoBotones)
{
    const QList<QPushButton*> fila = botones(c_);
    const int lugar = qMax(1, anchoVentana - 2 * kMargen);
    const bool enUna = anchoBotones <= lugar;
    QList<QList<int>> filas{{}};   // from the left: "F9 &Ejecutar" first
    int ocupado = -2;
    for (int i = fila.size() - 1; i >= 0; --i) {
        if (!enUna && fila[i]->isHidden())
            continue;
        if (!filas.last().isEmpty() && ocupado + 2 + anchoBoton(i) > lugar) {
            filas.append(QList<int>());
            ocupado = -2;
        }
        filas.last() << i;
        ocupado += 2 + anchoBoton(i);
    }
    int y = arriba;
    for (const QList<int>& enFila : filas) {
        int derecha = anchoVentana - kMargen;
        for (auto i = enFila.crbegin(); i != enFila.crend(); ++i) {
            const int w = qMin(anchoBoton(*i), lugar);
            fila[*i]->setGeometry(derecha - w, y, w, altoFila);
            derecha -= w + 2;
        }
        y += altoFila + 2;
    }
    return y - 2 - arriba;
}

// The data boxes side by side from (x0, y), the line between the first two;
// a box the width up to `limite` does not hold beside the others goes under
// them. Answers the right and bottom edges they reach.
QPoint BandaFicha::ubicaDatos(int x0, int y, int limite, int altoDatos)
{
    const QList<QLabel*> cajas = datos(c_);
    int x = x0;
    int derecha = x0;
    for (int i = 0; i < cajas.size(); ++i) {
        if (x > x0 && x + anchoDato(i) > limite) {
            x = x0;
            y += altoDatos + 4;
        }
        cajas[i]->setGeometry(x, y, anchoDato(i), altoDatos);
        derecha = qMax(derecha, x + anchoDato(i));
        x += anchoDato(i) + 6;
    }
    if (c_.Line3) {
        c_.Line3->setVisible(cajas[1]->y() == cajas[0]->y());
        c_.Line3->setGeometry(cajas[0]->x() + anchoDato(0) + 1, cajas[0]->y() - 2, c_.Line3->width(), altoDatos + 2);
    }
    return QPoint(derecha, y + altoDatos);
}

BandaFicha::LugarArticulo BandaFicha::disponeArticulo(const LugarModos& arriba, const TamanoArticulo& t, int W,
                                                      int anchoVentana, Disposicion& d)
{
    const int xArt = arriba.fin + 9;
    // Compact, the buttons and the bar stand in their own row: the article
    // part holds the description and the data boxes.
    const int anchoParteArt = d.compacta ? qMax(t.anchoArt, t.anchoDatos)
                                         : qMax(qMax(t.anchoBotones, t.anchoArt), qMax(t.anchoDatos, kAnchoBarra));
    d.alLado = !d.modosDebajo && W >= xArt + anchoParteArt + kMargen;
    // The bar beside the buttons when the row holds both.
    d.barraEnFila = kMargen + kAnchoBarra + 12 + t.anchoBotones + kMargen <= anchoVentana;
    int altoFijo = 0;
    if (d.compacta) {
        // The row of the buttons at the window's top, the bar beside them
        // or under them.
        int y = kArribaBotones + ubicaBotones(kArribaBotones, t.altoBoton, anchoVentana, t.anchoBotones);
        if (d.barraEnFila) {
            c_.Picture1->setGeometry(kMargen, kArribaBotones + (t.altoBoton - t.altoBarra) / 2, kAnchoBarra,
                                     t.altoBarra);
        } else {
            c_.Picture1->setGeometry(kMargen, y + 3, kAnchoBarra, t.altoBarra);
            y += 3 + t.altoBarra;
        }
        altoFijo = y + 3;
    }
    LugarArticulo lugar = d.alLado ? disponeArticuloAlLado(xArt, t, W, anchoVentana, d.compacta)
                                   : disponeArticuloDebajo(arriba.altoSuperior, t, W, anchoVentana, d);
    lugar.altoFijo = altoFijo;
    if (c_.Line1Articulo) {
        c_.Line1Articulo->setVisible(d.alLado);
        c_.Line1Articulo->setGeometry(xArt - 6, 6, c_.Line1Articulo->width(),
                                      qMax(arriba.altoSuperior, lugar.abajo) - 12);
    }
    return lugar;
}

// Beside the modes, as designed: the buttons over the description, the bar, a
// line and the data boxes.
BandaFicha::LugarArticulo BandaFicha::disponeArticuloAlLado(int xArt, const TamanoArticulo& t, int W,
                                                            int anchoVentana, bool compacta)
{
    const int altoFila = qMax(kAltoBoton, t.altoBoton);
    int y = kArribaModos;
    if (!compacta)
        y = kArribaBotones + ubicaBotones(kArribaBotones, altoFila, anchoVentana, t.anchoBotones) + 3;
    const int altoArt = altoMinimo(c_.lblArt, kAltoArticulo);
    c_.lblArt->setGeometry(xArt, y, t.anchoArt, altoArt);
    y += altoArt + 3;
    if (!compacta) {
        c_.Picture1->setGeometry(xArt, y, kAnchoBarra, t.altoBarra);
        y += t.altoBarra + 4;
    }
    LugarArticulo lugar;
    lugar.fin = xArt + (compacta ? qMax(t.anchoArt, t.anchoDatos) : qMax(qMax(t.anchoArt, t.anchoDatos), kAnchoBarra));
    if (c_.Line2)
        c_.Line2->setGeometry(xArt, y, lugar.fin - xArt, c_.Line2->height());
    lugar.abajo = ubicaDatos(xArt, y + 4, W - kMargen, t.altoDatos).y() + 2;
    return lugar;
}

// Under the modes, each row as high as what it holds needs: the buttons (the
// bar beside them when it fits), the description, a line and the data boxes
// (the bar beside them, else under them).
BandaFicha::LugarArticulo BandaFicha::disponeArticuloDebajo(int arriba, const TamanoArticulo& t, int W,
                                                            int anchoVentana, Disposicion& d)
{
    d.barraAlLado = !d.compacta && !d.barraEnFila && kMargen + t.anchoDatos + 12 + kAnchoBarra + kMargen <= W;
    int y = arriba + 2;
    if (!d.compacta) {
        const int altoFilas = ubicaBotones(y, t.altoBoton, anchoVentana, t.anchoBotones);
        if (d.barraEnFila)
            c_.Picture1->setGeometry(kMargen, y + (t.altoBoton - t.altoBarra) / 2, kAnchoBarra, t.altoBarra);
        y += altoFilas + 2;
    }
    const int altoArt = altoMinimo(c_.lblArt, 0);
    c_.lblArt->setGeometry(kMargen, y, t.anchoArt, altoArt);
    y += altoArt + 1;
    const int lineaDatos = y;
    y += 3;
    const QPoint finDatos = ubicaDatos(kMargen, y, W - kMargen, t.altoDatos);
    LugarArticulo lugar;
    lugar.abajo = finDatos.y();
    lugar.fin = qMax(kMargen + t.anchoArt, finDatos.x() + (d.barraAlLado ? 12 + kAnchoBarra : 0));
    if (c_.Line2)
        c_.Line2->setGeometry(kMargen, lineaDatos, lugar.fin - kMargen, c_.Line2->height());
    if (d.barraAlLado) {
        c_.Picture1->setGeometry(kMargen + t.anchoDatos + 12, y, kAnchoBarra, t.altoBarra);
    } else if (!d.compacta && !d.barraEnFila) {
        c_.Picture1->setGeometry(kMargen, lugar.abajo + 2, kAnchoBarra, t.altoBarra);
        lugar.abajo += 2 + t.altoBarra;
    }
    lugar.abajo += 2;
    return lugar;
}
