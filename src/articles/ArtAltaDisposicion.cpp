// The article dialog's layout: every control placed in pixels for the fonts
// it has and the window's size (see FrmArtAlta.h).
//
// From the top: the command bar, always in view; the banner and its hint
// across the window; the field area (the help text, the F7 button, a row per
// field with its caption in a column of the widest caption's width, and the
// status line) with the picture column beside it (the status label, the
// picture, its four buttons and the option boxes), or under it where the
// window cannot hold both side by side; then, at the foot, the reference
// prices (their title, the list with room for three offers, the hint). The
// part between the bar and the foot scrolls where the window cannot show it
// whole: the control that takes the focus is brought into view.
#include "articles/FrmArtAlta.h"

#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <climits>

#include "platform/vb/Screen.h"
#include "ui/AltoLista.h"
#include "ui/EnPantalla.h"
#include "ui/LimitaFuentes.h"

namespace {

constexpr int kMargen = 8;     // around the field area and the picture column
constexpr int kSep = 6;        // between the groups of a row, the columns
constexpr int kSepGrupo = 4;   // between the controls of a group
constexpr int kSepFila = 5;    // between rows
constexpr int kRelleno = 8;    // inside the field area's frame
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

// Where each control goes, and whether some control is wider than the room it has.
struct FrmArtAlta::Plano {
    QHash<QWidget*, QRect> lugares;
    bool desborda = false;
    void pon(QWidget* w, const QRect& r) { lugares.insert(w, r); }
};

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
    return w->sizeHint().height();
}

int FrmArtAlta::disponeGrupos(const QList<QList<QWidget*>>& grupos, int desde, int hasta, int y, Plano& p,
                              int* primeraLinea) const
{
    struct Puesto {
        QWidget* w;
        int x, ancho, alto;
    };
    QList<QList<Puesto>> lineas(1);
    int x = desde;
    for (const QList<QWidget*>& grupo : grupos) {
        QList<QWidget*> ws;
        for (QWidget* w : grupo)
            if (w->isVisibleTo(this))
                ws << w;
        if (ws.isEmpty())
            continue;
        int ancho = 0;
        for (QWidget* w : ws)
            ancho += anchoDe(w) + (w == ws.first() ? 0 : kSepGrupo);
        // a group that does not fit beside the previous goes on a new line
        if (x > desde && x + ancho > hasta) {
            lineas.append(QList<Puesto>());
            x = desde;
        }
        for (QWidget* w : ws) {
            int a = anchoDe(w);
            const int queda = hasta - x;
            const auto* l = qobject_cast<const QLabel*>(w);
            if (w == txtfields[1]) {
                a = qMax(a, queda);   // the description takes the rest of its row
            } else if (l && l->wordWrap() && ws.size() == 1 && a > queda) {
                a = queda;   // its words go on in more lines
                if (palabraMasAncha(l) > a)
                    p.desborda = true;
            }
            if (x + a > hasta)
                p.desborda = true;
            lineas.last() << Puesto{w, x, a, altoDe(w, a)};
            x += a + kSepGrupo;
        }
        x += kSep - kSepGrupo;
    }
    int yy = y;
    for (int n = 0; n < lineas.size(); ++n) {
        int alto = 0;
        for (const Puesto& q : lineas.at(n))
            alto = qMax(alto, q.alto);
        for (const Puesto& q : lineas.at(n))
            p.pon(q.w, QRect(q.x, yy + (alto - q.alto) / 2, q.ancho, q.alto));
        if (primeraLinea && n == 0)
            *primeraLinea = alto;
        yy += alto + kSepFila;
    }
    return qMax(0, yy - y - kSepFila);
}

int FrmArtAlta::anchoEtiquetas() const
{
    int etiquetas = 0;
    for (const FilaCampos& f : mFilas)
        if (f.etiqueta->isVisibleTo(this))
            etiquetas = qMax(etiquetas, anchoDe(f.etiqueta));
    return etiquetas;
}

int FrmArtAlta::anchoNaturalCampos() const
{
    int filas = anchoDe(CmdMaestro);
    for (const FilaCampos& f : mFilas) {
        if (!f.etiqueta->isVisibleTo(this))
            continue;
        int fila = 0;
        for (const QList<QWidget*>& g : f.grupos)
            for (QWidget* w : g)
                if (w->isVisibleTo(this))
                    fila += anchoDe(w) + (w == g.first() ? kSep : kSepGrupo);
        filas = qMax(filas, fila - kSep);
    }
    return 2 * (FramAlta->frameWidth() + kRelleno) + anchoEtiquetas() + kSep + filas;
}

int FrmArtAlta::disponeCampos(int ancho, Plano& p) const
{
    const int marco = FramAlta->frameWidth();
    const int x0 = marco + kRelleno;
    const int x1 = ancho - marco - kRelleno;
    int y = marco + kRelleno;
    const auto lleno = [&](QLabel* l, int minimo) {
        const int h = qMax(minimo, altoDe(l, x1 - x0));
        if (palabraMasAncha(l) > x1 - x0)
            p.desborda = true;
        p.pon(l, QRect(x0, y, x1 - x0, h));
        y += h + kSepFila;
    };
    lleno(Label2, 0);

    // The captions in a column as wide as the widest; over their controls
    // where the area cannot hold the column beside the widest group.
    const int etiquetas = anchoEtiquetas();
    int grupoMayor = anchoDe(CmdMaestro);
    for (const FilaCampos& f : mFilas) {
        if (!f.etiqueta->isVisibleTo(this))
            continue;
        for (const QList<QWidget*>& g : f.grupos) {
            int a = 0;
            for (QWidget* w : g) {
                const auto* l = qobject_cast<const QLabel*>(w);
                if (w->isVisibleTo(this) && w != txtfields[1] && !(l && l->wordWrap() && g.size() == 1))
                    a += anchoDe(w) + (w == g.first() ? 0 : kSepGrupo);
            }
            grupoMayor = qMax(grupoMayor, a);
        }
    }
    const bool encima = etiquetas + kSep + grupoMayor > x1 - x0;
    const int desde = encima ? x0 : x0 + etiquetas + kSep;

    const QSize f7 = CmdMaestro->sizeHint();
    p.pon(CmdMaestro, QRect(desde, y, f7.width(), f7.height()));
    if (desde + f7.width() > x1)
        p.desborda = true;
    y += f7.height() + kSepFila;

    for (const FilaCampos& f : mFilas) {
        if (!f.etiqueta->isVisibleTo(this))
            continue;
        const int ae = anchoDe(f.etiqueta);
        const int he = f.etiqueta->sizeHint().height();
        if (encima) {
            if (x0 + ae > x1)
                p.desborda = true;
            p.pon(f.etiqueta, QRect(x0, y, ae, he));
            y += he + 2;
        }
        int primera = 0;
        const int alto = disponeGrupos(f.grupos, desde, x1, y, p, &primera);
        if (!encima) {
            p.pon(f.etiqueta, QRect(x0, y + qMax(0, primera - he) / 2, etiquetas, he));
            y += qMax(alto, he) + kSepFila;
        } else {
            y += alto + kSepFila;
        }
    }
    lleno(LblProceso, LblProceso->fontMetrics().height() + 4);
    return y - kSepFila + kRelleno + marco;
}

int FrmArtAlta::anchoDerecha() const
{
    int a = PicLogo->width();
    int botones = -kSep;
    for (QPushButton* b : botonesImagen)
        botones += anchoDe(b) + kSep;
    a = qMax(a, botones);
    for (QCheckBox* c : {ChkBaseMaestra, ChkBuscarImagen, ChkOrdenDP, ChkControlPrecios, ChkLimpiar})
        a = qMax(a, anchoDe(c));
    return a;
}

int FrmArtAlta::disponeDerecha(int x, int y, int ancho, bool debajo, Plano& p) const
{
    const int y0 = y;
    const int hm = altoDe(lblMensaje, ancho);
    p.pon(lblMensaje, QRect(x, y, ancho, hm));
    y += hm + 2;
    const QList<QCheckBox*> opciones{ChkBaseMaestra, ChkBuscarImagen, ChkOrdenDP, ChkControlPrecios, ChkLimpiar};
    int anchoOpciones = 0;
    for (QCheckBox* c : opciones)
        anchoOpciones = qMax(anchoOpciones, anchoDe(c));
    // The picture and its buttons; under the field area the options stand
    // beside them where the width holds both.
    int anchoFoto = ancho;
    if (debajo) {
        int botones = -kSep;
        for (QPushButton* b : botonesImagen)
            botones += anchoDe(b) + kSep;
        const int foto = qMax(PicLogo->width(), botones);
        if (foto + 2 * kSep + anchoOpciones <= ancho)
            anchoFoto = foto;
    }
    p.pon(PicLogo, QRect(x, y, PicLogo->width(), PicLogo->height()));
    if (PicLogo->width() > ancho)
        p.desborda = true;
    int yf = y + PicLogo->height() + 4;
    QList<QList<QWidget*>> botones;
    for (QPushButton* b : botonesImagen)
        botones << QList<QWidget*>{b};
    yf += disponeGrupos(botones, x, x + anchoFoto, yf, p);
    int yo = anchoFoto < ancho ? y : yf + kSepFila;
    const int xo = anchoFoto < ancho ? x + anchoFoto + 2 * kSep : x;
    for (QCheckBox* c : opciones) {
        const QSize s = c->sizeHint();
        p.pon(c, QRect(xo, yo, s.width(), s.height()));
        if (xo + s.width() > x + ancho)
            p.desborda = true;
        yo += s.height() + 2;
    }
    return qMax(yf, yo) - y0;
}

int FrmArtAlta::disponeContenido(int ancho, Plano& p) const
{
    int y = 0;
    for (QLabel* l : {Label1, Label3}) {
        // the banner keeps its room while hidden in use: the fields stay put
        if (!l->isVisibleTo(this) && !l->sizePolicy().retainSizeWhenHidden())
            continue;
        const int h = altoDe(l, ancho);
        if (palabraMasAncha(l) > ancho)
            p.desborda = true;
        p.pon(l, QRect(0, y, ancho, h));
        y += h + 4;
    }
    const int derecha = anchoDerecha();
    const int campos = anchoNaturalCampos();
    if (campos + kSep + derecha <= ancho - 2 * kMargen) {
        const int anchoCampos = ancho - 2 * kMargen - kSep - derecha;
        const int alto = qMax(disponeCampos(anchoCampos, p), disponeDerecha(ancho - kMargen - derecha, y, derecha, false, p));
        p.pon(FramAlta, QRect(kMargen, y, anchoCampos, alto));
        y += alto;
    } else {
        const int anchoCampos = ancho - 2 * kMargen;
        const int alto = disponeCampos(anchoCampos, p);
        p.pon(FramAlta, QRect(kMargen, y, anchoCampos, alto));
        y += alto + kSepFila;
        y += disponeDerecha(kMargen, y, anchoCampos, true, p);
    }
    return y + 4;
}

int FrmArtAlta::altoMinimoLista() const
{
    // Its titles and three offers, with the scroll bar under them.
    return qMax(px(1500), ui::AltoLista(ListView1, kFilasLista));
}

int FrmArtAlta::altoMinimoVista() const
{
    // Enough to work in: the picture, or three rows of boxes.
    return qMax(PicLogo->height(), 3 * (txtfields[8]->sizeHint().height() + kSepFila));
}

int FrmArtAlta::disponePie(int y, int ancho, int altoLista, Plano& p) const
{
    const int y0 = y;
    const int h5 = Label5->sizeHint().height();
    if (anchoDe(Label5) > ancho)
        p.desborda = true;
    p.pon(Label5, QRect(0, y, ancho, h5));
    y += h5;
    p.pon(ListView1, QRect(0, y, ancho, altoLista));
    y += altoLista + 2;
    const int h4 = altoDe(LabelOferta, ancho);
    if (palabraMasAncha(LabelOferta) > ancho)
        p.desborda = true;
    p.pon(LabelOferta, QRect(0, y, ancho, h4));
    y += h4 + 2;
    return y - y0;
}

void FrmArtAlta::ubicaVentana()
{
    if (!mVista || mUbicando)
        return;
    mUbicando = true;
    const int W = width();
    const int H = height();
    const int barra = UtilVek1->height();
    UtilVek1->setGeometry(0, 0, W, barra);

    Plano pie;
    const int altoPie = disponePie(0, W, altoMinimoLista(), pie);
    const int disponible = qMax(altoMinimoVista(), H - barra - altoPie);
    Plano p;
    int ancho = W;
    int alto = disponeContenido(ancho, p);
    const bool desplaza = alto > disponible;
    if (desplaza) {
        ancho = W - mVista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mVista->verticalScrollBar());
        p = Plano();
        alto = disponeContenido(ancho, p);
    }
    mVista->setVerticalScrollBarPolicy(desplaza ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int altoVista = desplaza ? disponible : alto;
    mVista->setGeometry(0, barra, W, altoVista);
    mContenido->resize(ancho, alto);
    for (auto it = p.lugares.cbegin(); it != p.lugares.cend(); ++it)
        it.key()->setGeometry(it.value());

    // The reference list takes what is left under the rest.
    const int y = barra + altoVista;
    pie = Plano();
    disponePie(y, W, qMax(altoMinimoLista(), H - y - (altoPie - altoMinimoLista())), pie);
    for (auto it = pie.lugares.cbegin(); it != pie.lugares.cend(); ++it)
        it.key()->setGeometry(it.value());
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
    const int ancho = qMax(px(11115), 2 * kMargen + anchoNaturalCampos() + kSep + anchoDerecha());
    Plano p;
    const int alto = UtilVek1->height() + disponeContenido(ancho, p) + disponePie(0, ancho, altoMinimoLista(), p);
    return QSize(ancho, qMax(px(9390), alto));
}

void FrmArtAlta::ajustaVentana()
{
    // Grown (never shrunk: a place the user's last close left stays) to all
    // the dialog asks for, within the screen's free area: where the screen is
    // narrower the picture column goes under the fields, where it is lower
    // the part under the command bar scrolls.
    const QSize maximo = ui::TamanoMaximo(this);
    QSize s = sizeHint().boundedTo(maximo);
    if (s.width() < sizeHint().width()) {
        Plano p;
        const int alto = UtilVek1->height() + disponeContenido(s.width(), p) + disponePie(0, s.width(), altoMinimoLista(), p);
        s.setHeight(qMin(maximo.height(), qMax(px(9390), alto)));
    }
    const QSize tamano = size().expandedTo(s).boundedTo(size().expandedTo(maximo));
    if (tamano != size())
        resize(tamano);
    ubicaVentana();
}

void FrmArtAlta::limitaFuentes()
{
    const QSize maximo = ui::TamanoMaximo(this);
    const int barraVista = mVista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mVista->verticalScrollBar());
    ui::LimitaFuentes(this, txtfields[8]->font().pointSizeF(), kPuntosMinimos, maximo.height(), [&] {
        // Every control as wide as it needs beside the view's scroll bar, and
        // the view high enough for the tallest of them (the help text).
        Plano p;
        disponeContenido(maximo.width() - barraVista, p);
        int vista = altoMinimoVista();
        for (auto it = p.lugares.cbegin(); it != p.lugares.cend(); ++it)
            if (it.key() != FramAlta)
                vista = qMax(vista, it.value().height() + 4);
        Plano pie;
        const int alto = disponePie(0, maximo.width(), altoMinimoLista(), pie);
        return !p.desborda && !pie.desborda && UtilVek1->height() + vista + alto <= maximo.height();
    });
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

void FrmArtAlta::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    ubicaVentana();
}
