/*
 * Turns the measured sizes of the dialog's controls into rectangles for a given window size. Ubica
 * is the main path: it tries the contents at full width through contenido and the foot through
 * pie, and falls back to a scrolled view when they do not fit. contenido stacks the banner, the
 * field area (campos) and the picture column (derecha), and both of these break their rows with
 * grupos. These helpers return the height they used and write places into the Plano they are
 * given. Tamano, TamanoEn and Cabe run them on throwaway Planos, so measuring and placing follow
 * the same rules.
 */
#include "articles/DisposicionArticulo.h"

#include <utility>

namespace articulos {

namespace {

constexpr int kMargen = 8;     // around the field area and the picture column
constexpr int kSep = 6;        // between the groups of a row, the columns
constexpr int kSepGrupo = 4;   // between the controls of a group
constexpr int kSepFila = 5;    // between rows
constexpr int kRelleno = 8;    // inside the field area's frame

// A label that wraps alone in its group takes the room its row leaves.
bool envuelveSola(const QList<Pieza>& g, const Pieza& q) { return q.envuelve() && g.size() == 1; }

} // namespace

// The places of one layout, by the parent they are in, and whether some
// control is wider than the room it has.
struct DisposicionArticulo::Plano {
    // Coordinates are relative to the parent: vista to the scrolled contents, campos to the field
    // area's own corner, pie to the origin chosen by the caller's y.
    QHash<int, QRect> vista;
    QHash<int, QRect> campos;
    QHash<int, QRect> pie;
    // The helpers set this and do not clear it, so a second pass at another width must start from
    // a new Plano.
    bool desborda = false;
};

DisposicionArticulo::DisposicionArticulo(PiezasArticulo piezas) : m_(std::move(piezas)) {}

// Works in two passes: the first assigns x, width and line to every control, the second assigns y
// once each line's tallest control is known. Returns the height without the gap after the last
// line, 0 when there are no groups.
int DisposicionArticulo::grupos(const QList<QList<Pieza>>& gs, int desde, int hasta, int y, Plano& p,
                                QHash<int, QRect>& destino, int* primeraLinea) const
{
    struct Puesto {
        int id, x, ancho, alto;
    };
    QList<QList<Puesto>> lineas(1);
    int x = desde;
    for (const QList<Pieza>& g : gs) {
        if (g.isEmpty())
            continue;
        int ancho = 0;
        for (const Pieza& q : g)
            ancho += q.ancho + (&q == &g.first() ? 0 : kSepGrupo);
        // a group that does not fit beside the previous goes on a new line
        if (x > desde && x + ancho > hasta) {
            lineas.append(QList<Puesto>());
            x = desde;
        }
        for (const Pieza& q : g) {
            int a = q.ancho;
            const int queda = hasta - x;
            // Taking all that is left puts x past hasta, so the next group starts a new line. A
            // control after this one in the same group would overflow and set desborda, so the
            // filling one has to come last.
            if (q.llena) {
                a = qMax(a, queda);
            } else if (envuelveSola(g, q) && a > queda) {
                a = queda;   // its words go on in more lines
                if (q.palabra > a)
                    p.desborda = true;
            }
            if (x + a > hasta)
                p.desborda = true;
            lineas.last() << Puesto{q.id, x, a, q.altoEn(a)};
            x += a + kSepGrupo;
        }
        // The last control already added kSepGrupo; this tops the gap up to kSep.
        x += kSep - kSepGrupo;
    }
    int yy = y;
    for (int n = 0; n < lineas.size(); ++n) {
        int alto = 0;
        for (const Puesto& q : lineas.at(n))
            alto = qMax(alto, q.alto);
        // Lower controls are centred on the tallest of their line: 16 high in a line of 24 goes 4
        // down.
        for (const Puesto& q : lineas.at(n))
            destino.insert(q.id, QRect(q.x, yy + (alto - q.alto) / 2, q.ancho, q.alto));
        if (primeraLinea && n == 0)
            *primeraLinea = alto;
        yy += alto + kSepFila;
    }
    return qMax(0, yy - y - kSepFila);
}

int DisposicionArticulo::anchoEtiquetas() const
{
    int etiquetas = 0;
    for (const FilaArticulo& f : m_.filas)
        etiquetas = qMax(etiquetas, f.etiqueta.ancho);
    return etiquetas;
}

// The field area's width at which no row needs a second line; Tamano asks for it and contenido
// tests against it.
int DisposicionArticulo::anchoNaturalCampos() const
{
    int filas = m_.maestra.ancho;
    for (const FilaArticulo& f : m_.filas) {
        int fila = 0;
        for (const QList<Pieza>& g : f.grupos)
            for (const Pieza& q : g)
                fila += q.ancho + (&q == &g.first() ? kSep : kSepGrupo);
        filas = qMax(filas, fila - kSep);
    }
    return 2 * (m_.marcoCampos + kRelleno) + anchoEtiquetas() + kSep + filas;
}

// Places are relative to the field area, so its height can be known before contenido places the
// area itself.
int DisposicionArticulo::campos(int ancho, Plano& p) const
{
    const int x0 = m_.marcoCampos + kRelleno;
    const int x1 = ancho - m_.marcoCampos - kRelleno;
    int y = m_.marcoCampos + kRelleno;
    const auto lleno = [&](const Pieza& q) {
        const int h = q.altoEn(x1 - x0);
        if (q.palabra > x1 - x0)
            p.desborda = true;
        p.campos.insert(q.id, QRect(x0, y, x1 - x0, h));
        y += h + kSepFila;
    };
    lleno(m_.ayuda);

    // The captions in a column as wide as the widest; over their controls
    // where the area cannot hold the column beside the widest group.
    const int etiquetas = anchoEtiquetas();
    int grupoMayor = m_.maestra.ancho;
    for (const FilaArticulo& f : m_.filas)
        for (const QList<Pieza>& g : f.grupos) {
            // A filling box and a label that wraps alone are not counted, as grupos sets their
            // width from the room in the row and flags them if even their least is too wide.
            int a = 0;
            for (const Pieza& q : g)
                if (!q.llena && !envuelveSola(g, q))
                    a += q.ancho + (&q == &g.first() ? 0 : kSepGrupo);
            grupoMayor = qMax(grupoMayor, a);
        }
    // With captions of 120 and a widest group of 260, the column needs 386: an inner width of 380
    // puts every caption over its controls, and the controls then start at x0.
    const bool encima = etiquetas + kSep + grupoMayor > x1 - x0;
    const int desde = encima ? x0 : x0 + etiquetas + kSep;

    p.campos.insert(m_.maestra.id, QRect(desde, y, m_.maestra.ancho, m_.maestra.alto));
    if (desde + m_.maestra.ancho > x1)
        p.desborda = true;
    y += m_.maestra.alto + kSepFila;

    for (const FilaArticulo& f : m_.filas) {
        const int ae = f.etiqueta.ancho;
        const int he = f.etiqueta.alto;
        if (encima) {
            if (x0 + ae > x1)
                p.desborda = true;
            p.campos.insert(f.etiqueta.id, QRect(x0, y, ae, he));
            y += he + 2;
        }
        int primera = 0;
        const int alto = grupos(f.grupos, desde, x1, y, p, p.campos, &primera);
        if (!encima) {
            // The caption is centred on the first line of its row, not on the whole row, so it
            // stays beside its first control when the row breaks.
            p.campos.insert(f.etiqueta.id, QRect(x0, y + qMax(0, primera - he) / 2, etiquetas, he));
            // The caption's height counts too: a row whose groups are empty gets 0 from grupos and
            // would otherwise overlap the next.
            y += qMax(alto, he) + kSepFila;
        } else {
            y += alto + kSepFila;
        }
    }
    lleno(m_.proceso);
    // The gap left after the status line is replaced by the bottom padding and frame.
    return y - kSepFila + kRelleno + m_.marcoCampos;
}

int DisposicionArticulo::anchoDerecha() const
{
    // Starting at minus one gap leaves gaps only between buttons; with no buttons the negative
    // value loses to the picture's width.
    int botones = -kSep;
    for (const Pieza& b : m_.botones)
        botones += b.ancho + kSep;
    int a = qMax(m_.foto.ancho, botones);
    for (const Pieza& c : m_.opciones)
        a = qMax(a, c.ancho);
    return a;
}

int DisposicionArticulo::derecha(int x, int y, int ancho, bool debajo, Plano& p) const
{
    const int y0 = y;
    const int hm = m_.mensaje.altoEn(ancho);
    p.vista.insert(m_.mensaje.id, QRect(x, y, ancho, hm));
    y += hm + 2;
    int anchoOpciones = 0;
    for (const Pieza& c : m_.opciones)
        anchoOpciones = qMax(anchoOpciones, c.ancho);
    // The picture and its buttons; under the field area the options stand
    // beside them where the width holds both.
    int anchoFoto = ancho;
    if (debajo) {
        int botones = -kSep;
        for (const Pieza& b : m_.botones)
            botones += b.ancho + kSep;
        const int foto = qMax(m_.foto.ancho, botones);
        // A picture part of 200 and options of 150 need 362, so in 380 they stand side by side.
        // anchoFoto is then less than ancho, which is what the code below tests to choose the
        // options' place.
        if (foto + 2 * kSep + anchoOpciones <= ancho)
            anchoFoto = foto;
    }
    p.vista.insert(m_.foto.id, QRect(x, y, m_.foto.ancho, m_.foto.alto));
    if (m_.foto.ancho > ancho)
        p.desborda = true;
    int yf = y + m_.foto.alto + 4;
    // One group per button lets the row break between any two of them.
    QList<QList<Pieza>> botones;
    for (const Pieza& b : m_.botones)
        botones << QList<Pieza>{b};
    yf += grupos(botones, x, x + anchoFoto, yf, p, p.vista);
    int yo = anchoFoto < ancho ? y : yf + kSepFila;
    const int xo = anchoFoto < ancho ? x + anchoFoto + 2 * kSep : x;
    for (const Pieza& c : m_.opciones) {
        p.vista.insert(c.id, QRect(xo, yo, c.ancho, c.alto));
        if (xo + c.ancho > x + ancho)
            p.desborda = true;
        yo += c.alto + 2;
    }
    // Side by side, the taller of the two parts decides; stacked, yo already lies below the
    // buttons.
    return qMax(yf, yo) - y0;
}

int DisposicionArticulo::contenido(int ancho, Plano& p) const
{
    int y = 0;
    for (const Pieza& q : m_.encabezado) {
        const int h = q.altoEn(ancho);
        if (q.palabra > ancho)
            p.desborda = true;
        p.vista.insert(q.id, QRect(0, y, ancho, h));
        y += h + 4;
    }
    const int derechaAncho = anchoDerecha();
    // The same sum as in Tamano, so a window of the width it asks for gets the two columns side by
    // side.
    if (anchoNaturalCampos() + kSep + derechaAncho <= ancho - 2 * kMargen) {
        const int anchoCampos = ancho - 2 * kMargen - kSep - derechaAncho;
        // The order in which the two calls run does not matter: they write different maps, and
        // share only the flag that both can set. The field area's frame is stretched to the taller
        // column.
        const int alto = qMax(campos(anchoCampos, p), derecha(ancho - kMargen - derechaAncho, y, derechaAncho, false, p));
        p.vista.insert(m_.idCampos, QRect(kMargen, y, anchoCampos, alto));
        y += alto;
    } else {
        const int anchoCampos = ancho - 2 * kMargen;
        const int alto = campos(anchoCampos, p);
        p.vista.insert(m_.idCampos, QRect(kMargen, y, anchoCampos, alto));
        y += alto + kSepFila;
        y += derecha(kMargen, y, anchoCampos, true, p);
    }
    return y + 4;
}

// Used both to measure, from y 0, and to place. The places go to their own map because the foot's
// parent depends on the case Ubica chooses.
int DisposicionArticulo::pie(int y, int ancho, int altoLista, Plano& p) const
{
    const int y0 = y;
    const int h5 = m_.titulo.alto;
    if (m_.titulo.ancho > ancho)
        p.desborda = true;
    p.pie.insert(m_.titulo.id, QRect(0, y, ancho, h5));
    y += h5;
    p.pie.insert(m_.lista.id, QRect(0, y, ancho, altoLista));
    y += altoLista + 2;
    const int h4 = m_.pista.altoEn(ancho);
    if (m_.pista.palabra > ancho)
        p.desborda = true;
    p.pie.insert(m_.pista.id, QRect(0, y, ancho, h4));
    y += h4 + 2;
    return y - y0;
}

PlanoArticulo DisposicionArticulo::Ubica(const QSize& ventana) const
{
    const int W = ventana.width();
    const int H = ventana.height();
    PlanoArticulo r;
    r.barra = QRect(0, 0, W, m_.altoBarra);

    Plano p;
    const int altoPie = pie(0, W, m_.lista.alto, p);
    // Height left for the view with the list at its least. In a window of 600 with a bar of 40 and
    // a foot of 160 it is 400.
    const int libre = H - m_.altoBarra - altoPie;
    int alto = contenido(W, p);
    if (alto <= libre) {
        // All of it in view, the list taking what height is left.
        r.vista = QRect(0, m_.altoBarra, W, alto);
    } else if (libre >= m_.altoMinimoVista) {
        // The view scrolls over the foot.
        r.desplaza = true;
        // The scroll bar narrows the contents, so places and flag from the full-width try are
        // dropped and all is laid out again.
        p = Plano();
        alto = contenido(W - m_.anchoBarraVista, p);
        r.vista = QRect(0, m_.altoBarra, W, libre);
    } else {
        // Too low for the least view over the foot: the foot scrolls with
        // the rest, under it.
        r.desplaza = true;
        r.pieEnVista = true;
        p = Plano();
        const int ancho = W - m_.anchoBarraVista;
        alto = contenido(ancho, p);
        alto += pie(alto, ancho, m_.lista.alto, p);
        r.vista = QRect(0, m_.altoBarra, W, qMax(0, H - m_.altoBarra));
    }
    r.contenido = QSize(r.desplaza ? W - m_.anchoBarraVista : W, alto);
    r.desborda = p.desborda;
    r.enVista = p.vista;
    r.enCampos = p.campos;
    if (r.pieEnVista) {
        // Merging relies on ids being unique across all the controls; the dialog numbers them in
        // one sequence.
        r.enVista.insert(p.pie);
    } else {
        const int y = r.vista.bottom() + 1;
        Plano abajo;
        // What the foot needs beside the list is altoPie less the list's least height. With
        // contents of 380 in the 600 window, y is 420, so a list of 100 in a foot of 160 grows to
        // 120. When the view scrolls it stays at its least.
        pie(y, W, qMax(m_.lista.alto, H - y - (altoPie - m_.lista.alto)), abajo);
        r.enVentana = abajo.pie;
    }
    return r;
}

QSize DisposicionArticulo::Tamano() const
{
    const int ancho = qMax(m_.disenio.width(), 2 * kMargen + anchoNaturalCampos() + kSep + anchoDerecha());
    Plano p;
    const int alto = m_.altoBarra + contenido(ancho, p) + pie(0, ancho, m_.lista.alto, p);
    return QSize(ancho, qMax(m_.disenio.height(), alto));
}

QSize DisposicionArticulo::TamanoEn(const QSize& maximo) const
{
    const QSize natural = Tamano();
    QSize s = natural.boundedTo(maximo);
    // Less width means more wrapping and perhaps stacked columns, so the height is measured again;
    // if only the height was cut, the bounded size stands.
    if (s.width() < natural.width()) {
        Plano p;
        const int alto = m_.altoBarra + contenido(s.width(), p) + pie(0, s.width(), m_.lista.alto, p);
        s.setHeight(qMin(maximo.height(), qMax(m_.disenio.height(), alto)));
    }
    return s;
}

bool DisposicionArticulo::Cabe(const QSize& maximo) const
{
    // Every control as wide as it needs beside the view's scroll bar, and
    // the view high enough for the tallest of them (the help text).
    Plano p;
    // Tried with the scroll bar's width taken off, since a window at the maximum may have to
    // scroll.
    contenido(maximo.width() - m_.anchoBarraVista, p);
    int vista = m_.altoMinimoVista;
    for (const QHash<int, QRect>* lugares : {&p.vista, &p.campos})
        for (auto it = lugares->cbegin(); it != lugares->cend(); ++it)
            if (it.key() != m_.idCampos)
                vista = qMax(vista, it.value().height() + 4);
    Plano abajo;
    const int alto = pie(0, maximo.width(), m_.lista.alto, abajo);
    return !p.desborda && !abajo.desborda && m_.altoBarra + vista + alto <= maximo.height();
}

} // namespace articulos
