#include "stockcard/DisposicionBanda.h"

#include <iterator>
#include <utility>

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

// Each field as wide as its design, or as the text it holds needs (its
// sample and the box's frame and margins).
constexpr int kAnchoCampos[] = {130, 47, 87, 130, 47};

} // namespace

DisposicionBanda::DisposicionBanda(PiezasBanda piezas) : m_(std::move(piezas)) {}

BandaEnVentana DisposicionBanda::Ubica(int W, int altoVentana, int debajo) const
{
    BandaEnVentana b;
    const PlanoBanda entera = Dispone(W, W, false);
    b.altoEntero = entera.medidas.altoContenido;
    b.ancho = entera.medidas.ancho;
    b.plano = entera;
    int arriba = 0;
    int vista = entera.medidas.altoContenido;
    if (b.altoEntero + debajo > altoVentana) {
        b.plano = Dispone(W, W, true);
        vista = qMax(b.plano.medidas.altoMinimoVista, altoVentana - debajo - b.plano.medidas.altoFijo);
        b.desplaza = b.plano.medidas.altoContenido > vista;
        if (b.desplaza)
            b.plano = Dispone(W - m_.anchoBarraVista, W, true);   // beside the scroll bar
        vista = qMin(vista, b.plano.medidas.altoContenido);
        arriba = b.plano.medidas.altoFijo;
        b.barraVista = QRect(W - m_.anchoBarraVista, 0, m_.anchoBarraVista, vista);
        if (b.desplaza)
            b.recorrido = qMax(0, b.plano.medidas.altoContenido - vista);
    }
    b.vista = QRect(0, arriba, W, vista);
    b.marco = QSize(qMax(kAnchoBanda, qMax(W, b.ancho)), b.plano.medidas.altoContenido);
    b.alto = arriba + vista;
    return b;
}

PlanoBanda DisposicionBanda::Dispone(int W, int anchoVentana, bool compacta) const
{
    PlanoBanda p;
    MedidasBanda& m = p.medidas;
    m.disposicion.compacta = compacta;
    const TamanoModos modos = midenModos();
    const LugarCampos campos = disponeCampos(W, modos.ancho, p);
    const LugarModos arriba = disponeModos(campos, modos, W, p);
    const TamanoArticulo articulo = midenArticulo();
    const LugarArticulo art = disponeArticulo(arriba, articulo, W, anchoVentana, p);
    m.altoContenido = qMax(arriba.altoSuperior, art.abajo);
    m.ancho = qMax(qMax(arriba.fin, art.fin) + kMargen, articulo.anchoBotones + 2 * kMargen);
    m.altoFijo = art.altoFijo;
    // The least view: two fields, a data box, whole.
    m.altoMinimoVista = qMax(kArribaCampos + qRound(2 * campos.paso), articulo.altoDatos + 8);
    return p;
}

// ---- the fields, with their captions (the date's in any mode) and the
// descriptions beside the codes

DisposicionBanda::LugarCampos DisposicionBanda::disponeCampos(int W, int anchoModos, PlanoBanda& p) const
{
    const int anchoTitulos = qMax(kAnchoTitulos, m_.anchoTitulos);
    const int altoCampo = qMax(kAltoCampo, m_.altoTextoCampos);
    const int altoTitulo = qMax(kAltoTitulo, m_.altoTitulos);
    p.altoCampo = altoCampo;
    LugarCampos lugar;
    lugar.paso = qMax(kPasoCampos, double(qMax(altoCampo, altoTitulo) + 3));
    lugar.x = kMargen + anchoTitulos + kMargen;
    for (int i = 0; i < m_.anchoMuestras.size(); ++i) {
        const int y = kArribaCampos + qRound(i * lugar.paso);
        const int w = qMax(i < int(std::size(kAnchoCampos)) ? kAnchoCampos[i] : 0, m_.anchoMuestras.at(i) + 12);
        p.campos << QRect(lugar.x, y, w, altoCampo);
        p.titulos << QRect(kMargen, y + (altoCampo - altoTitulo) / 2, anchoTitulos, altoTitulo);
        lugar.fin = qMax(lugar.fin, lugar.x + w);
        lugar.abajo = y + altoCampo;
    }

    // The descriptions beside the warehouse and category codes have the room
    // the widest description handed in needs, as far as the band allows
    // once the modes have theirs; they do not move when a code is chosen.
    const int xDescripcion = lugar.x + p.campos.value(1).width() + 5;
    const int libreDescripcion = W - kMargen - 2 - anchoModos - xDescripcion;
    const int anchoDescripcion
        = qMax(kAnchoDescripcion, qMin(m_.anchoDescripciones + 8, qMax(kAnchoDescripcion, libreDescripcion)));
    const int bajada = (altoCampo - altoTitulo) / 2;
    p.deposito = QRect(xDescripcion, p.campos.value(1).y() + bajada, anchoDescripcion, altoTitulo);
    p.rubro = QRect(xDescripcion, p.campos.value(4).y() + bajada, anchoDescripcion, altoTitulo);
    lugar.fin = qMax(lugar.fin, xDescripcion + anchoDescripcion);
    return lugar;
}

// ---- the modes, beside the fields or under them, and the row of the check
// box and "Cancelar"

DisposicionBanda::TamanoModos DisposicionBanda::midenModos() const
{
    TamanoModos t;
    t.alto = kAltoModo;
    t.anchoColumna0 = kAnchoColumna0;
    t.anchoColumna1 = kAnchoColumna1;
    for (int i = 0; i < m_.modos.size(); ++i) {
        t.alto = qMax(t.alto, m_.modos.at(i).height());
        int& col = i < 7 ? t.anchoColumna0 : t.anchoColumna1;
        col = qMax(col, m_.modos.at(i).width());
    }
    t.ancho = 6 + t.anchoColumna0 + 3 + t.anchoColumna1;
    t.anchoChk = qMax(kAnchoChk, m_.chk.width());
    t.anchoCancelar = qMax(kAnchoCancelar, m_.cancelarCarga.width());
    // The row as designed: the check box three pixels under what stands
    // above it, as high as an option; "Cancelar" beside it, ending where it
    // ends, rising into those three pixels when it is taller.
    t.altoChk = qMax(t.alto, m_.chk.height());
    t.altoCancelar = qMax(kAltoCancelar, m_.cancelarCarga.height());
    t.altoFilaChk = qMax(t.altoChk, t.altoCancelar - 3);
    return t;
}

DisposicionBanda::LugarModos DisposicionBanda::disponeModos(const LugarCampos& campos, const TamanoModos& t, int W,
                                                            PlanoBanda& p) const
{
    EleccionesBanda& d = p.medidas.disposicion;
    d.modosDebajo = campos.fin + 2 + t.ancho + kMargen > W;
    const int xLinea = d.modosDebajo ? kMargen - 6 : campos.fin + 2;
    const int arribaModos = d.modosDebajo ? campos.abajo + 6 : kArribaModos;
    const int xModos = xLinea + 6;
    const int xCol1 = xModos + t.anchoColumna0 + 3;
    for (int i = 0; i < m_.modos.size(); ++i)
        p.modos << QRect(i < 7 ? xModos : xCol1, arribaModos + (i % 7) * t.alto,
                         i < 7 ? t.anchoColumna0 : t.anchoColumna1, t.alto);
    const int abajoSieteModos = arribaModos + 7 * t.alto;
    // Under the fields when the band ends higher so (and they fit there).
    d.chkBajoCampos = !d.modosDebajo && kMargen + t.anchoChk + 8 + t.anchoCancelar <= campos.fin
                      && qMax(campos.abajo + 3 + t.altoFilaChk, abajoSieteModos)
                             < qMax(campos.abajo, abajoSieteModos + 3 + t.altoFilaChk);
    const int yChk = d.chkBajoCampos ? campos.abajo + 3 : abajoSieteModos + 3;
    const int xChk = d.chkBajoCampos ? kMargen : xModos;
    const int xCancelar = d.chkBajoCampos ? xChk + t.anchoChk + 8 : xCol1 - 3;
    p.chk = QRect(xChk, yChk + t.altoFilaChk - t.altoChk, t.anchoChk, t.altoChk);
    p.cancelarCarga = QRect(xCancelar, yChk + t.altoFilaChk - t.altoCancelar, t.anchoCancelar, t.altoCancelar);
    LugarModos lugar;
    lugar.fin = qMax(xLinea + t.ancho, xCancelar + t.anchoCancelar);
    lugar.altoSuperior
        = qMax(qMax(kAltoBanda, campos.abajo + 4), qMax(abajoSieteModos, yChk + t.altoFilaChk) + 1);
    p.conLineaModos = !d.modosDebajo;
    p.lineaModos = QRect(xLinea, 6, m_.anchoLineaModos, lugar.altoSuperior - 12);
    return lugar;
}

// ---- the article part

int DisposicionBanda::anchoBoton(int i) const
{
    static constexpr int disenos[] = {40, 99, 102, 85, 81};
    return qMax(i < int(std::size(disenos)) ? disenos[i] : 0, m_.botones.at(i).hint.width() + 6);
}

int DisposicionBanda::anchoDato(int i) const
{
    static constexpr int disenos[] = {117, 137, 104};
    return qMax(i < int(std::size(disenos)) ? disenos[i] : 0, m_.datos.at(i).hint.width() + 4);
}

DisposicionBanda::TamanoArticulo DisposicionBanda::midenArticulo() const
{
    TamanoArticulo t;
    t.anchoBotones = -2;
    for (int i = 0; i < m_.botones.size(); ++i) {
        t.anchoBotones += 2 + anchoBoton(i);
        t.altoBoton = qMax(t.altoBoton, m_.botones.at(i).hint.height());
    }
    t.anchoArt = qMax(kAnchoArticulo - 8, m_.articulo.width()) + 8;
    t.altoBarra = qMax(kAltoBarra, m_.lineaBarra + 4);
    // Three lines of their font, whatever they hold: the band keeps its
    // height from one article to the next.
    t.altoDatos = kAltoDatos;
    t.anchoDatos = -6;
    for (int i = 0; i < m_.datos.size(); ++i) {
        t.altoDatos = qMax(t.altoDatos, qMax(m_.datos.at(i).tresLineas, m_.datos.at(i).hint.height()));
        t.anchoDatos += 6 + anchoDato(i);
    }
    return t;
}

// The buttons right-aligned on the window from `arriba`, `altoFila` high: in
// one row where the window holds it (a hidden one keeps its place), else
// those shown in as many rows as they take, in their order, each row
// right-aligned (a button wider than the window alone is narrowed to it).
// Answers the height they take.
int DisposicionBanda::ubicaBotones(int arriba, int altoFila, int anchoVentana, int anchoBotones, PlanoBanda& p) const
{
    const int cuantos = int(m_.botones.size());
    p.botones = QList<QRect>(cuantos);
    const int lugar = qMax(1, anchoVentana - 2 * kMargen);
    const bool enUna = anchoBotones <= lugar;
    QList<QList<int>> filas{{}};   // from the left: "F9 &Ejecutar" first
    int ocupado = -2;
    for (int i = cuantos - 1; i >= 0; --i) {
        if (!enUna && m_.botones.at(i).oculto)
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
            p.botones[*i] = QRect(derecha - w, y, w, altoFila);
            derecha -= w + 2;
        }
        y += altoFila + 2;
    }
    return y - 2 - arriba;
}

// The data boxes side by side from (x0, y), the line between the first two;
// a box the width up to `limite` does not hold beside the others goes under
// them. Answers the right and bottom edges they reach.
QPoint DisposicionBanda::ubicaDatos(int x0, int y, int limite, int altoDatos, PlanoBanda& p) const
{
    int x = x0;
    int derecha = x0;
    p.datos.clear();
    for (int i = 0; i < m_.datos.size(); ++i) {
        if (x > x0 && x + anchoDato(i) > limite) {
            x = x0;
            y += altoDatos + 4;
        }
        p.datos << QRect(x, y, anchoDato(i), altoDatos);
        derecha = qMax(derecha, x + anchoDato(i));
        x += anchoDato(i) + 6;
    }
    if (p.datos.size() >= 2) {
        const QRect primera = p.datos.at(0);
        p.conLinea3 = p.datos.at(1).y() == primera.y();
        p.linea3 = QRect(primera.x() + anchoDato(0) + 1, primera.y() - 2, m_.anchoLinea3, altoDatos + 2);
    }
    return QPoint(derecha, y + altoDatos);
}

DisposicionBanda::LugarArticulo DisposicionBanda::disponeArticulo(const LugarModos& arriba, const TamanoArticulo& t,
                                                                  int W, int anchoVentana, PlanoBanda& p) const
{
    EleccionesBanda& d = p.medidas.disposicion;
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
        int y = kArribaBotones + ubicaBotones(kArribaBotones, t.altoBoton, anchoVentana, t.anchoBotones, p);
        if (d.barraEnFila) {
            p.barra = QRect(kMargen, kArribaBotones + (t.altoBoton - t.altoBarra) / 2, kAnchoBarra, t.altoBarra);
        } else {
            p.barra = QRect(kMargen, y + 3, kAnchoBarra, t.altoBarra);
            y += 3 + t.altoBarra;
        }
        altoFijo = y + 3;
    }
    LugarArticulo lugar = d.alLado ? disponeArticuloAlLado(xArt, t, W, anchoVentana, p)
                                   : disponeArticuloDebajo(arriba.altoSuperior, t, W, anchoVentana, p);
    lugar.altoFijo = altoFijo;
    p.conLineaArticulo = d.alLado;
    p.lineaArticulo = QRect(xArt - 6, 6, m_.anchoLineaArticulo, qMax(arriba.altoSuperior, lugar.abajo) - 12);
    return lugar;
}

// Beside the modes, as designed: the buttons over the description, the bar, a
// line and the data boxes.
DisposicionBanda::LugarArticulo DisposicionBanda::disponeArticuloAlLado(int xArt, const TamanoArticulo& t, int W,
                                                                        int anchoVentana, PlanoBanda& p) const
{
    const bool compacta = p.medidas.disposicion.compacta;
    const int altoFila = qMax(kAltoBoton, t.altoBoton);
    int y = kArribaModos;
    if (!compacta)
        y = kArribaBotones + ubicaBotones(kArribaBotones, altoFila, anchoVentana, t.anchoBotones, p) + 3;
    const int altoArt = qMax(kAltoArticulo, m_.articulo.height());
    p.articulo = QRect(xArt, y, t.anchoArt, altoArt);
    y += altoArt + 3;
    if (!compacta) {
        p.barra = QRect(xArt, y, kAnchoBarra, t.altoBarra);
        y += t.altoBarra + 4;
    }
    LugarArticulo lugar;
    lugar.fin = xArt + (compacta ? qMax(t.anchoArt, t.anchoDatos) : qMax(qMax(t.anchoArt, t.anchoDatos), kAnchoBarra));
    p.linea2 = QRect(xArt, y, lugar.fin - xArt, m_.altoLinea2);
    lugar.abajo = ubicaDatos(xArt, y + 4, W - kMargen, t.altoDatos, p).y() + 2;
    return lugar;
}

// Under the modes, each row as high as what it holds needs: the buttons (the
// bar beside them when it fits), the description, a line and the data boxes
// (the bar beside them, else under them).
DisposicionBanda::LugarArticulo DisposicionBanda::disponeArticuloDebajo(int arriba, const TamanoArticulo& t, int W,
                                                                        int anchoVentana, PlanoBanda& p) const
{
    EleccionesBanda& d = p.medidas.disposicion;
    d.barraAlLado = !d.compacta && !d.barraEnFila && kMargen + t.anchoDatos + 12 + kAnchoBarra + kMargen <= W;
    int y = arriba + 2;
    if (!d.compacta) {
        const int altoFilas = ubicaBotones(y, t.altoBoton, anchoVentana, t.anchoBotones, p);
        if (d.barraEnFila)
            p.barra = QRect(kMargen, y + (t.altoBoton - t.altoBarra) / 2, kAnchoBarra, t.altoBarra);
        y += altoFilas + 2;
    }
    const int altoArt = m_.articulo.height();
    p.articulo = QRect(kMargen, y, t.anchoArt, altoArt);
    y += altoArt + 1;
    const int lineaDatos = y;
    y += 3;
    const QPoint finDatos = ubicaDatos(kMargen, y, W - kMargen, t.altoDatos, p);
    LugarArticulo lugar;
    lugar.abajo = finDatos.y();
    lugar.fin = qMax(kMargen + t.anchoArt, finDatos.x() + (d.barraAlLado ? 12 + kAnchoBarra : 0));
    p.linea2 = QRect(kMargen, lineaDatos, lugar.fin - kMargen, m_.altoLinea2);
    if (d.barraAlLado) {
        p.barra = QRect(kMargen + t.anchoDatos + 12, y, kAnchoBarra, t.altoBarra);
    } else if (!d.compacta && !d.barraEnFila) {
        p.barra = QRect(kMargen, lugar.abajo + 2, kAnchoBarra, t.altoBarra);
        lugar.abajo += 2 + t.altoBarra;
    }
    lugar.abajo += 2;
    return lugar;
}
