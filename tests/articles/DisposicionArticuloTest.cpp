// The article dialog's layout from sizes alone (no dialog, no widget): the
// room a dialog's controls need at the default font, laid out for windows from
// roomy to one too low for the least view over the reference prices (a 1024 x
// 768 screen at 300 dpi). Every control inside its parent, none over
// another, none cut; the view scrolls where the window cannot show it whole,
// and where it is too low even for that the reference prices scroll with the
// rest, with their three offers.
#include <gtest/gtest.h>

#include <QList>
#include <QRect>
#include <cmath>
#include <string>

#include "articles/DisposicionArticulo.h"

using articulos::DisposicionArticulo;
using articulos::FilaArticulo;
using articulos::Pieza;
using articulos::PiezasArticulo;
using articulos::PlanoArticulo;

namespace {

constexpr int kBarra = 57;
constexpr int kBarraVista = 15;
constexpr int kLista = 120;         // the list's titles and three offers
constexpr int kMinimoVista = 169;   // the picture

Pieza fija(int id, int ancho, int alto)
{
    Pieza q;
    q.id = id;
    q.ancho = ancho;
    q.alto = alto;
    return q;
}

// A label that wraps its words: `ancho` on one line, lines of `linea`.
Pieza envuelta(int id, int ancho, int palabra, int linea)
{
    Pieza q = fija(id, ancho, linea);
    q.palabra = palabra;
    q.altoPara = [ancho, linea](int a) { return int(std::ceil(double(ancho) / qMax(1, a))) * linea; };
    return q;
}

// The dialog as it opens at 9 points: ids in the order the pieces are made.
struct Dialogo {
    PiezasArticulo m;
    int ids = 0;
    int lista = -1, titulo = -1, pista = -1, campos = -1, foto = -1;

    int id() { return ids++; }
    Dialogo()
    {
        m.altoBarra = kBarra;
        m.anchoBarraVista = kBarraVista;
        m.disenio = QSize(741, 626);
        m.altoMinimoVista = kMinimoVista;
        m.encabezado << envuelta(id(), 520, 110, 30) << envuelta(id(), 200, 70, 16);
        campos = m.idCampos = id();
        m.marcoCampos = 1;
        m.ayuda = envuelta(id(), 900, 80, 14);
        m.maestra = fija(id(), 190, 24);
        const auto caja = [&](int ancho) { return fija(id(), ancho, 22); };
        const auto rotulo = [&](int ancho) { return fija(id(), ancho, 16); };
        Pieza descripcion = caja(175);
        descripcion.llena = true;
        m.filas << FilaArticulo{rotulo(100), {{caja(200)}}}
                << FilaArticulo{rotulo(70), {{descripcion}}}
                << FilaArticulo{rotulo(110), {{caja(87), rotulo(12)}, {fija(id(), 100, 20)}, {fija(id(), 150, 20)}}}
                << FilaArticulo{rotulo(110), {{caja(87)}, {rotulo(45), caja(87), rotulo(12)}, {rotulo(50), caja(100)}}}
                << FilaArticulo{rotulo(110), {{caja(87)}, {envuelta(id(), 250, 60, 16)}}};
        for (const int c : {95, 40, 45})
            m.filas << FilaArticulo{rotulo(c), {{caja(47)}, {caja(175)}, {envuelta(id(), 20, 20, 16)}}};
        m.filas << FilaArticulo{rotulo(105), {{caja(100)}}}
                << FilaArticulo{rotulo(110), {{caja(167)}, {envuelta(id(), 45, 45, 16)}}};
        m.proceso = envuelta(id(), 20, 20, 18);
        m.mensaje = envuelta(id(), 20, 20, 16);
        foto = (m.foto = fija(id(), 185, 169)).id;
        for (const int b : {55, 60, 60, 55})
            m.botones << fija(id(), b, 24);
        for (const int o : {150, 125, 135, 160, 175})
            m.opciones << fija(id(), o, 20);
        titulo = (m.titulo = fija(id(), 150, 16)).id;
        m.lista = fija(id(), 0, kLista);
        lista = m.lista.id;
        pista = (m.pista = envuelta(id(), 300, 80, 16)).id;
    }
};

std::string texto(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// What holds for every window: every control inside its parent, none over
// another in the same place, the foot under the rest, its list with room for
// its offers, and every control of the view no higher than the view (it can
// be scrolled into view whole).
void compruebaPlano(const Dialogo& d, const PlanoArticulo& p, const QSize& ventana)
{
    const QRect enVentana(QPoint(0, 0), ventana);
    EXPECT_FALSE(p.desborda);
    EXPECT_EQ(p.barra, QRect(0, 0, ventana.width(), kBarra));
    EXPECT_EQ(p.vista.top(), kBarra);
    EXPECT_TRUE(enVentana.contains(p.vista)) << texto(p.vista);
    EXPECT_EQ(p.contenido.width(), ventana.width() - (p.desplaza ? kBarraVista : 0));
    if (!p.desplaza)
        EXPECT_EQ(p.contenido.height(), p.vista.height());
    else
        EXPECT_GT(p.contenido.height(), p.vista.height());

    // In the view's contents (the field area's controls where they stand in it).
    QList<QPair<int, QRect>> enVista;
    const QRect campos = p.enVista.value(d.campos);
    for (auto it = p.enVista.cbegin(); it != p.enVista.cend(); ++it)
        enVista << qMakePair(it.key(), it.value());
    for (auto it = p.enCampos.cbegin(); it != p.enCampos.cend(); ++it) {
        EXPECT_TRUE(QRect(QPoint(0, 0), campos.size()).contains(it.value())) << it.key() << " " << texto(it.value());
        enVista << qMakePair(it.key(), it.value().translated(campos.topLeft()));
    }
    EXPECT_EQ(enVista.size() + p.enVentana.size(), d.ids);
    const QRect todo(QPoint(0, 0), p.contenido);
    for (int i = 0; i < enVista.size(); ++i) {
        const auto& [id, r] = enVista.at(i);
        EXPECT_TRUE(todo.contains(r)) << id << " " << texto(r);
        if (id != d.campos)
            EXPECT_LE(r.height(), p.vista.height()) << id;
        for (int j = i + 1; j < enVista.size(); ++j)
            if (id != d.campos && enVista.at(j).first != d.campos)
                EXPECT_FALSE(r.intersects(enVista.at(j).second)) << id << " / " << enVista.at(j).first;
    }

    // The foot: at the window's foot under the view, or at the contents' end.
    const QHash<int, QRect>& pie = p.pieEnVista ? p.enVista : p.enVentana;
    ASSERT_TRUE(pie.contains(d.titulo) && pie.contains(d.lista) && pie.contains(d.pista));
    EXPECT_EQ(pie.value(d.lista).top(), pie.value(d.titulo).bottom() + 1);
    EXPECT_GT(pie.value(d.pista).top(), pie.value(d.lista).bottom());
    EXPECT_GE(pie.value(d.lista).height(), kLista);
    if (p.pieEnVista) {
        EXPECT_EQ(pie.value(d.lista).height(), kLista);
        EXPECT_EQ(p.vista.bottom(), ventana.height() - 1);
        for (auto it = p.enVista.cbegin(); it != p.enVista.cend(); ++it)
            if (it.key() != d.titulo && it.key() != d.lista && it.key() != d.pista)
                EXPECT_LT(it.value().bottom(), pie.value(d.titulo).top()) << it.key();
    } else {
        EXPECT_EQ(p.enVentana.size(), 3);
        EXPECT_EQ(pie.value(d.titulo).top(), p.vista.bottom() + 1);
        for (const int id : {d.titulo, d.lista, d.pista})
            EXPECT_TRUE(enVentana.contains(pie.value(id))) << id << " " << texto(pie.value(id));
        // the list takes what height is left
        EXPECT_EQ(pie.value(d.pista).bottom() + 3, ventana.height());
    }
}

} // namespace

TEST(DisposicionArticulo, FromARoomyWindowToOneTooLowForTheLeastViewOverThePrices)
{
    const Dialogo d;
    const DisposicionArticulo disposicion(d.m);
    const QSize natural = disposicion.Tamano();
    ASSERT_GE(natural.width(), d.m.disenio.width());
    ASSERT_GE(natural.height(), d.m.disenio.height());
    SCOPED_TRACE(texto(QRect(QPoint(), natural)));
    const int pie = 16 + kLista + 2 + 16 + 2;   // the title, the list, the hint at the window's width
    // beside the view's scroll bar, the field area and the picture column still side by side
    const int ancho = natural.width() + kBarraVista;
    const struct {
        const char* caso;
        QSize ventana;
        bool desplaza, pieEnVista, alLado;
    } casos[] = {
        {"all it asks for", natural, false, false, true},
        {"higher: the list takes the rest", natural + QSize(0, 100), false, false, true},
        {"lower: the view scrolls over the foot", QSize(ancho, kBarra + kMinimoVista + pie + 10), true, false, true},
        {"the least view over the foot", QSize(ancho, kBarra + kMinimoVista + pie), true, false, true},
        {"lower still: the foot scrolls too", QSize(ancho, kBarra + kMinimoVista + pie - 1), true, true, true},
        {"as low, narrower: the picture under the fields", QSize(natural.width(), kBarra + kMinimoVista + pie - 1), true, true, false},
        {"narrow and high: the picture under the fields", QSize(480, 1400), false, false, false},
        {"1024 x 768 at 300 dpi, less the frame", QSize(325, 236), true, true, false},
        {"800 x 600 less the frame", QSize(792, 564), true, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const PlanoArticulo p = disposicion.Ubica(c.ventana);
        EXPECT_EQ(p.desplaza, c.desplaza);
        EXPECT_EQ(p.pieEnVista, c.pieEnVista);
        const QRect campos = p.enVista.value(d.campos);
        const QRect foto = p.enVista.value(d.foto);
        EXPECT_EQ(foto.left() > campos.right(), c.alLado) << texto(campos) << " " << texto(foto);
        if (!c.alLado)
            EXPECT_GT(foto.top(), campos.bottom());
        compruebaPlano(d, p, c.ventana);
    }
}

// The captions stand over their controls where the field area cannot hold
// their column beside the widest group, beside them where it can.
TEST(DisposicionArticulo, CaptionsOverTheirControlsWhereTheAreaIsNarrow)
{
    const Dialogo d;
    const DisposicionArticulo disposicion(d.m);
    const auto encima = [&](const QSize& ventana) {
        const PlanoArticulo p = disposicion.Ubica(ventana);
        const FilaArticulo& codigo = d.m.filas.first();
        const QRect rotulo = p.enCampos.value(codigo.etiqueta.id);
        const QRect caja = p.enCampos.value(codigo.grupos.first().first().id);
        EXPECT_TRUE(rotulo.bottom() < caja.top() || rotulo.right() < caja.left()) << texto(rotulo) << " " << texto(caja);
        return rotulo.bottom() < caja.top();
    };
    EXPECT_FALSE(encima(disposicion.Tamano()));
    EXPECT_TRUE(encima(QSize(325, 236)));
}

// The size the dialog asks for, within a screen's limit: where narrower, as
// high as all of it needs there (nothing scrolls when the height allows);
// and whether a screen holds every control whole.
TEST(DisposicionArticulo, SizeWithinAScreenAndWhetherItHoldsTheDialog)
{
    const Dialogo d;
    const DisposicionArticulo disposicion(d.m);
    const QSize natural = disposicion.Tamano();
    EXPECT_EQ(disposicion.TamanoEn(QSize(3000, 3000)), natural);
    EXPECT_EQ(disposicion.TamanoEn(natural - QSize(0, 50)), natural - QSize(0, 50));
    const QSize estrecho = disposicion.TamanoEn(QSize(480, 3000));
    EXPECT_EQ(estrecho.width(), 480);
    EXPECT_GT(estrecho.height(), natural.height());
    EXPECT_FALSE(disposicion.Ubica(estrecho).desplaza);
    EXPECT_EQ(disposicion.TamanoEn(QSize(480, 500)), QSize(480, 500));

    EXPECT_TRUE(disposicion.Cabe(natural));
    EXPECT_TRUE(disposicion.Cabe(QSize(325, 2000)));
    // lower than the bar, the tallest control and the foot
    EXPECT_FALSE(disposicion.Cabe(QSize(natural.width(), kBarra + kMinimoVista + 100)));
    // narrower than the widest caption beside the scroll bar
    EXPECT_FALSE(disposicion.Cabe(QSize(200, 2000)));
}
