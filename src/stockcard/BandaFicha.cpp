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

#include "data/DB_Dll.h"
#include "startup/config/PictureBox.h"
#include "stockcard/ModosComun.h"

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

} // namespace

BandaFicha::BandaFicha(const ControlesBanda& controles) : c_(controles)
{
}

int BandaFicha::anchoDescripciones()
{
    // Read once, quietly (no message when a table cannot be read: the room
    // is then the design's), as soon as the database is open.
    if (!descripcionesLeidas_ && gDB().gOpenFlag) {
        descripcionesLeidas_ = true;
        for (const char* tabla : {"V_TA_DEPOSITO", "V_TA_RUBROS"})
            modos::LeeAgrupado(QStringLiteral("SELECT Descripcion FROM ") + QLatin1String(tabla),
                               [&](ado::Recordset& r) {
                                   descripcionesTablas_ << gUtiles().SinNuloTexto(r(0).Value());
                               });
        fuenteMedida_.clear();
    }
    const QString fuente = c_.lblDep->font().key();
    if (fuente != fuenteMedida_) {
        fuenteMedida_ = fuente;
        anchoMedido_ = 0;
        const QFontMetrics fm = c_.lblDep->fontMetrics();
        for (const QString& d : descripcionesTablas_)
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
    const auto alto = [](const QWidget* w, int minimo) { return qMax(minimo, w->sizeHint().height()); };
    // Where the design gives a place, it is kept while it holds the text whole.
    const auto altoDiseno = [](const QWidget* w, int diseno) { return qMax(diseno, altoParaTexto(w)); };
    const auto ancho = [](const QWidget* w, int minimo) { return qMax(minimo, w->sizeHint().width()); };

    // ---- the fields, with their captions (the date's in any mode)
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
    const double paso = qMax(kPasoCampos, double(qMax(altoCampo, altoTitulo) + 3));
    const int xCampos = kMargen + anchoTitulos + kMargen;
    // Each field as wide as the text it holds needs: the digits of a code, a date.
    const struct {
        int diseno;
        const char* muestra;
    } anchos[] = {{130, "0000000000000000"}, {47, "0000"}, {87, "00/00/0000"}, {130, "0000000000000000"}, {47, "0000"}};
    QLabel* titulos[] = {c_.Label1, c_.Label2, c_.LblFecha, c_.Label4, c_.Label6};
    int finCampos = 0;
    int abajoCampos = 0;
    for (int i = 0; i < c_.txtfields.size(); ++i) {
        QLineEdit* t = c_.txtfields[i];
        const int y = kArribaCampos + qRound(i * paso);
        const int w = qMax(anchos[i].diseno, t->fontMetrics().horizontalAdvance(QLatin1String(anchos[i].muestra)) + 12);
        t->setGeometry(xCampos, y, w, altoCampo);
        titulos[i]->setGeometry(kMargen, y + (altoCampo - altoTitulo) / 2, anchoTitulos, altoTitulo);
        finCampos = qMax(finCampos, xCampos + w);
        abajoCampos = y + altoCampo;
    }

    // ---- the modes' sizes
    int altoModo = kAltoModo;
    int anchoCol0 = kAnchoColumna0;
    int anchoCol1 = kAnchoColumna1;
    for (int i = 0; i < c_.Option1.size(); ++i) {
        altoModo = qMax(altoModo, altoDiseno(c_.Option1[i], kAltoModo));
        int& col = i < 7 ? anchoCol0 : anchoCol1;
        col = qMax(col, c_.Option1[i]->sizeHint().width());
    }
    const int anchoModos = 6 + anchoCol0 + 3 + anchoCol1;
    const int anchoChk = ancho(c_.chkSimplificado, kAnchoChk);
    const int anchoCancelar = ancho(c_.cmdCancelarCarga, kAnchoCancelar);
    // The row as designed: the check box three pixels under what stands
    // above it, as high as an option; "Cancelar" beside it, ending where it
    // ends, rising into those three pixels when it is taller.
    const int altoChk = qMax(altoModo, altoParaTexto(c_.chkSimplificado));
    const int altoCancelar = altoDiseno(c_.cmdCancelarCarga, kAltoCancelar);
    const int altoFilaChk = qMax(altoChk, altoCancelar - 3);

    // The descriptions beside the warehouse and category codes have the room
    // the widest description of their tables needs, as far as the window
    // allows once the modes have theirs (one cut there is read whole in its
    // tooltip); they do not move when a code is chosen.
    const int xDescripcion = xCampos + c_.txtfields[1]->width() + 5;
    const int libreDescripcion = W - kMargen - 2 - anchoModos - xDescripcion;
    const int anchoDescripcion
        = qMax(kAnchoDescripcion, qMin(anchoDescripciones() + 8, qMax(kAnchoDescripcion, libreDescripcion)));
    for (QLabel* l : {c_.lblDep, c_.lblRubro}) {
        const QLineEdit* campo = l == c_.lblDep ? c_.txtfields[1] : c_.txtfields[4];
        l->setGeometry(xDescripcion, campo->y() + (altoCampo - altoTitulo) / 2, anchoDescripcion, altoTitulo);
        l->setToolTip(l->text() == QStringLiteral("...") ? QString() : l->text());
    }
    finCampos = qMax(finCampos, xDescripcion + anchoDescripcion);

    // ---- the modes, beside the fields or under them, and the row of the
    // check box and "Cancelar"
    d.modosDebajo = finCampos + 2 + anchoModos + kMargen > W;
    const int xLinea = d.modosDebajo ? kMargen - 6 : finCampos + 2;
    const int arribaModos = d.modosDebajo ? abajoCampos + 6 : kArribaModos;
    const int xModos = xLinea + 6;
    const int xCol1 = xModos + anchoCol0 + 3;
    for (int i = 0; i < c_.Option1.size(); ++i)
        c_.Option1[i]->setGeometry(i < 7 ? xModos : xCol1, arribaModos + (i % 7) * altoModo, i < 7 ? anchoCol0 : anchoCol1,
                                altoModo);
    const int abajoSieteModos = arribaModos + 7 * altoModo;
    // Under the fields when the band ends higher so (and they fit there).
    d.chkBajoCampos = !d.modosDebajo && kMargen + anchoChk + 8 + anchoCancelar <= finCampos
                               && qMax(abajoCampos + 3 + altoFilaChk, abajoSieteModos)
                                      < qMax(abajoCampos, abajoSieteModos + 3 + altoFilaChk);
    const int yChk = d.chkBajoCampos ? abajoCampos + 3 : abajoSieteModos + 3;
    const int xChk = d.chkBajoCampos ? kMargen : xModos;
    const int xCancelar = d.chkBajoCampos ? xChk + anchoChk + 8 : xCol1 - 3;
    c_.chkSimplificado->setGeometry(xChk, yChk + altoFilaChk - altoChk, anchoChk, altoChk);
    c_.cmdCancelarCarga->setGeometry(xCancelar, yChk + altoFilaChk - altoCancelar, anchoCancelar, altoCancelar);
    const int finModos = qMax(xLinea + anchoModos, xCancelar + anchoCancelar);
    const int altoSuperior = qMax(qMax(kAltoBanda, abajoCampos + 4), qMax(abajoSieteModos, yChk + altoFilaChk) + 1);
    if (c_.Line1Modos) {
        c_.Line1Modos->setVisible(!d.modosDebajo);
        c_.Line1Modos->setGeometry(xLinea, 6, c_.Line1Modos->width(), altoSuperior - 12);
    }

    // ---- the article part
    const QList<QPushButton*> botones = {c_.CmdCancelar, c_.CmdExpExcel, c_.cmdVerCpte, c_.CmdConsulta, c_.CmdBuscar};
    const int anchosBoton[] = {40, 99, 102, 85, 81};
    const auto anchoBoton = [&](int i) { return qMax(anchosBoton[i], botones[i]->sizeHint().width() + 6); };
    int anchoBotones = -2;
    int altoBoton = 0;
    for (int i = 0; i < botones.size(); ++i) {
        anchoBotones += 2 + anchoBoton(i);
        altoBoton = qMax(altoBoton, botones[i]->sizeHint().height());
    }
    const int anchoArt = ancho(c_.lblArt, kAnchoArticulo - 8) + 8;
    const int altoBarra = qMax(kAltoBarra, c_.Picture1->fontMetrics().height() + 4);
    const int anchosDatos[] = {117, 137, 104};
    const QList<QLabel*> datos = {c_.lblDatos, c_.lblMasDatos, c_.lblMasdatos2};
    const auto anchoDato = [&](int i) { return qMax(anchosDatos[i], datos[i]->sizeHint().width() + 4); };
    // Three lines of their font, whatever they hold: the band keeps its
    // height from one article to the next.
    int altoDatos = kAltoDatos;
    int anchoDatos = -6;
    for (int i = 0; i < datos.size(); ++i) {
        QLabel* l = datos[i];
        const int bordes = l->height() - l->contentsRect().height() + 2 * l->margin();
        altoDatos = qMax(altoDatos, qMax(l->fontMetrics().size(0, QStringLiteral("X\nX\nX")).height() + bordes,
                                         l->sizeHint().height()));
        anchoDatos += 6 + anchoDato(i);
    }
    const int xArt = finModos + 9;
    // Compact, the buttons and the bar stand in their own row: the article
    // part holds the description and the data boxes.
    const int anchoParteArt = d.compacta ? qMax(anchoArt, anchoDatos)
                                       : qMax(qMax(anchoBotones, anchoArt), qMax(anchoDatos, kAnchoBarra));
    d.alLado = !d.modosDebajo && W >= xArt + anchoParteArt + kMargen;
    // The buttons right-aligned on the window from `arriba`, `altoFila`
    // high: in one row where the window holds it (a hidden one keeps its
    // place), else those shown in as many rows as they take, in their order,
    // each row right-aligned (a button wider than the window alone is
    // narrowed to it). Answers the height they take.
    const auto ubicaBotones = [&](int arriba, int altoFila) {
        const int lugar = qMax(1, anchoVentana - 2 * kMargen);
        const bool enUna = anchoBotones <= lugar;
        QList<QList<int>> filas{{}};   // from the left: "F9 &Ejecutar" first
        int ocupado = -2;
        for (int i = botones.size() - 1; i >= 0; --i) {
            if (!enUna && botones[i]->isHidden())
                continue;
            if (!filas.last().isEmpty() && ocupado + 2 + anchoBoton(i) > lugar) {
                filas.append(QList<int>());
                ocupado = -2;
            }
            filas.last() << i;
            ocupado += 2 + anchoBoton(i);
        }
        int y = arriba;
        for (const QList<int>& fila : filas) {
            int derecha = anchoVentana - kMargen;
            for (auto i = fila.crbegin(); i != fila.crend(); ++i) {
                const int w = qMin(anchoBoton(*i), lugar);
                botones[*i]->setGeometry(derecha - w, y, w, altoFila);
                derecha -= w + 2;
            }
            y += altoFila + 2;
        }
        return y - 2 - arriba;
    };
    // The data boxes side by side from (x0, y), the line between the first
    // two; a box the width up to `limite` does not hold beside the others
    // goes under them. Answers the right and bottom edges they reach.
    const auto ubicaDatos = [&](int x0, int y, int limite) {
        int x = x0;
        int derecha = x0;
        for (int i = 0; i < datos.size(); ++i) {
            if (x > x0 && x + anchoDato(i) > limite) {
                x = x0;
                y += altoDatos + 4;
            }
            datos[i]->setGeometry(x, y, anchoDato(i), altoDatos);
            derecha = qMax(derecha, x + anchoDato(i));
            x += anchoDato(i) + 6;
        }
        if (c_.Line3) {
            c_.Line3->setVisible(datos[1]->y() == datos[0]->y());
            c_.Line3->setGeometry(datos[0]->x() + anchoDato(0) + 1, datos[0]->y() - 2, c_.Line3->width(), altoDatos + 2);
        }
        return QPoint(derecha, y + altoDatos);
    };
    // The bar beside the buttons when the row holds both.
    d.barraEnFila = kMargen + kAnchoBarra + 12 + anchoBotones + kMargen <= anchoVentana;
    int abajo = 0;
    int finArt = 0;
    m.altoFijo = 0;
    if (d.compacta) {
        // The row of the buttons at the window's top, the bar beside them
        // or under them.
        int y = kArribaBotones + ubicaBotones(kArribaBotones, altoBoton);
        if (d.barraEnFila) {
            c_.Picture1->setGeometry(kMargen, kArribaBotones + (altoBoton - altoBarra) / 2, kAnchoBarra, altoBarra);
        } else {
            c_.Picture1->setGeometry(kMargen, y + 3, kAnchoBarra, altoBarra);
            y += 3 + altoBarra;
        }
        m.altoFijo = y + 3;
    }
    if (d.alLado) {
        // Beside the modes, as designed: the buttons over the description,
        // the bar, a line and the data boxes.
        const int altoFila = qMax(kAltoBoton, altoBoton);
        int y = kArribaModos;
        if (!d.compacta) {
            y = kArribaBotones + ubicaBotones(kArribaBotones, altoFila) + 3;
        }
        const int altoArt = alto(c_.lblArt, kAltoArticulo);
        c_.lblArt->setGeometry(xArt, y, anchoArt, altoArt);
        y += altoArt + 3;
        if (!d.compacta) {
            c_.Picture1->setGeometry(xArt, y, kAnchoBarra, altoBarra);
            y += altoBarra + 4;
        }
        finArt = xArt + (d.compacta ? qMax(anchoArt, anchoDatos) : qMax(qMax(anchoArt, anchoDatos), kAnchoBarra));
        if (c_.Line2)
            c_.Line2->setGeometry(xArt, y, finArt - xArt, c_.Line2->height());
        abajo = ubicaDatos(xArt, y + 4, W - kMargen).y() + 2;
    } else {
        // Under them, each row as high as what it holds needs: the buttons
        // (the bar beside them when it fits), the description, a line and
        // the data boxes (the bar beside them, else under them).
        d.barraAlLado = !d.compacta && !d.barraEnFila && kMargen + anchoDatos + 12 + kAnchoBarra + kMargen <= W;
        int y = altoSuperior + 2;
        if (!d.compacta) {
            const int altoFilas = ubicaBotones(y, altoBoton);
            if (d.barraEnFila)
                c_.Picture1->setGeometry(kMargen, y + (altoBoton - altoBarra) / 2, kAnchoBarra, altoBarra);
            y += altoFilas + 2;
        }
        const int altoArt = alto(c_.lblArt, 0);
        c_.lblArt->setGeometry(kMargen, y, anchoArt, altoArt);
        y += altoArt + 1;
        const int lineaDatos = y;
        y += 3;
        const QPoint finDatos = ubicaDatos(kMargen, y, W - kMargen);
        abajo = finDatos.y();
        finArt = qMax(kMargen + anchoArt, finDatos.x() + (d.barraAlLado ? 12 + kAnchoBarra : 0));
        if (c_.Line2)
            c_.Line2->setGeometry(kMargen, lineaDatos, finArt - kMargen, c_.Line2->height());
        if (d.barraAlLado) {
            c_.Picture1->setGeometry(kMargen + anchoDatos + 12, y, kAnchoBarra, altoBarra);
        } else if (!d.compacta && !d.barraEnFila) {
            c_.Picture1->setGeometry(kMargen, abajo + 2, kAnchoBarra, altoBarra);
            abajo += 2 + altoBarra;
        }
        abajo += 2;
    }
    if (c_.Line1Articulo) {
        c_.Line1Articulo->setVisible(d.alLado);
        c_.Line1Articulo->setGeometry(xArt - 6, 6, c_.Line1Articulo->width(), qMax(altoSuperior, abajo) - 12);
    }
    m.altoContenido = qMax(altoSuperior, abajo);
    m.ancho = qMax(qMax(finModos, finArt) + kMargen, anchoBotones + 2 * kMargen);
    // The least view: two fields, a data box, whole.
    m.altoMinimoVista = qMax(kArribaCampos + qRound(2 * paso), altoDatos + 8);
    return m;
}
