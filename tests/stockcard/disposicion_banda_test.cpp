// The stock card's band laid out from sizes alone (no form, no widget): the
// room its controls need at two font sizes, as the band measures them, laid
// out for windows from wide to narrower than the row of buttons. Where what
// the controls hold fits the design, every control stands at its design
// place and the band is 2220 twips high; larger, every place holds its
// control whole and nothing covers anything; each layout is the one the band
// has always made (the places below), whole and compact.
#include <gtest/gtest.h>

#include <QList>
#include <QRect>
#include <QStringList>

#include "stockcard/DisposicionBanda.h"

namespace {

// The band's controls as the card measures them with its default font at 9
// and at 14 points, "Ver Comprobante" hidden (no voucher to show yet).
PiezasBanda piezas(int puntos)
{
    PiezasBanda m;
    const bool grande = puntos >= 14;
    m.anchoMuestras = grande ? QList<int>{169, 42, 95, 169, 42} : QList<int>{107, 27, 60, 107, 27};
    m.altoTextoCampos = grande ? 31 : 21;
    m.anchoTitulos = grande ? 115 : 73;
    m.altoTitulos = grande ? 27 : 17;
    const QList<int> modos = grande ? QList<int>{151, 175, 142, 194, 198, 225, 88, 287, 368, 219, 267, 217, 162, 288}
                                    : QList<int>{106, 120, 99, 132, 134, 151, 65, 191, 241, 147, 178, 146, 111, 191};
    for (const int ancho : modos)
        m.modos << QSize(ancho, grande ? 27 : 17);
    m.chk = grande ? QSize(153, 27) : QSize(106, 17);
    m.cancelarCarga = grande ? QSize(85, 29) : QSize(80, 19);
    const QList<QSize> botones = grande ? QList<QSize>{{28, 24}, {132, 35}, {158, 35}, {118, 35}, {107, 35}}
                                        : QList<QSize>{{28, 24}, {86, 25}, {103, 25}, {80, 25}, {80, 25}};
    for (int i = 0; i < botones.size(); ++i)
        m.botones << PiezasBanda::Boton{botones.at(i), i == 2};
    m.articulo = grande ? QSize(16, 27) : QSize(10, 17);
    m.lineaBarra = grande ? 27 : 17;
    for (int i = 0; i < 3; ++i)
        m.datos << PiezasBanda::Dato{grande ? QSize(16, 27) : QSize(10, 17), grande ? 79 : 49};
    m.anchoLineaModos = m.anchoLineaArticulo = m.altoLinea2 = m.anchoLinea3 = 2;
    m.anchoBarraVista = 14;
    return m;
}

// The controls at their least: what each holds fits its design place.
PiezasBanda chicas()
{
    PiezasBanda m = piezas(9);
    for (QSize& s : m.modos)
        s = QSize(60, 15);
    for (PiezasBanda::Boton& b : m.botones)
        b.hint = QSize(20, 20);
    for (PiezasBanda::Dato& d : m.datos)
        d.tresLineas = 40;
    return m;
}

QString lugar(const QRect& r)
{
    return r.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString lugares(const QList<QRect>& rs)
{
    QStringList t;
    for (const QRect& r : rs)
        t << lugar(r);
    return t.join(QLatin1Char(' '));
}

// Every place of a layout, and what it measured, in one text per part.
QStringList texto(const PlanoBanda& p)
{
    const MedidasBanda& m = p.medidas;
    const EleccionesBanda& d = m.disposicion;
    const auto visible = [](const QRect& r, bool v) { return lugar(r) + (v ? QString() : QStringLiteral("h")); };
    return {
        QStringLiteral("medidas %1 %2 %3 %4 %5%6%7%8%9%10")
            .arg(m.altoContenido).arg(m.ancho).arg(m.altoFijo).arg(m.altoMinimoVista)
            .arg(d.compacta).arg(d.modosDebajo).arg(d.chkBajoCampos).arg(d.alLado).arg(d.barraEnFila).arg(d.barraAlLado),
        QStringLiteral("campos ") + lugares(p.campos),
        QStringLiteral("titulos ") + lugares(p.titulos) + QLatin1Char(' ') + lugar(p.deposito) + QLatin1Char(' ') + lugar(p.rubro),
        QStringLiteral("modos ") + lugares(p.modos),
        QStringLiteral("chk ") + lugar(p.chk) + QLatin1Char(' ') + lugar(p.cancelarCarga) + QLatin1Char(' ')
            + visible(p.lineaModos, p.conLineaModos),
        QStringLiteral("botones ") + lugares(p.botones),
        QStringLiteral("articulo ") + lugar(p.articulo) + QLatin1Char(' ') + lugar(p.barra) + QLatin1Char(' ')
            + visible(p.lineaArticulo, p.conLineaArticulo) + QLatin1Char(' ') + lugar(p.linea2),
        QStringLiteral("datos ") + lugares(p.datos) + QLatin1Char(' ') + visible(p.linea3, p.conLinea3),
    };
}

// The controls of Frame1 a layout shows (the buttons and the progress bar
// of a compact band stand in the window, over it).
QList<QRect> enMarco(const PlanoBanda& p)
{
    QList<QRect> r = p.campos + p.titulos + p.modos;
    r << p.deposito << p.rubro << p.chk << p.articulo << p.datos;
    if (!p.medidas.disposicion.compacta) {
        for (const QRect& b : p.botones)
            if (!b.isEmpty())
                r << b;
        r << p.barra;
    }
    return r;
}

} // namespace

// Where everything fits its design, the band is the design: the fields
// every 380 twips from 150, their captions 80 pixels wide, the modes in two
// columns (150 and 240 pixels) beside them, the article part beside the
// modes in a window that holds it there, 2220 twips high in all. Wider
// windows give nothing more.
TEST(DisposicionBandaTest, WhatFitsTheDesignStandsAtItsDesignPlace)
{
    for (const int ancho : {1100, 1600}) {
        SCOPED_TRACE(ancho);
        const PlanoBanda p = DisposicionBanda(chicas()).Dispone(ancho, ancho, false);
        EXPECT_EQ(p.medidas.altoContenido, 148);
        EXPECT_TRUE(p.medidas.disposicion.alLado);
        EXPECT_FALSE(p.medidas.disposicion.modosDebajo);
        EXPECT_EQ(lugares(p.campos), QStringLiteral("96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21"));
        EXPECT_EQ(p.titulos.first(), QRect(8, 12, 80, 17));
        EXPECT_EQ(p.deposito, QRect(148, 37, 80, 17));
        EXPECT_EQ(p.modos.at(0), QRect(236, 8, 150, 17));
        EXPECT_EQ(p.modos.at(7), QRect(389, 8, 240, 17));
        EXPECT_EQ(p.modos.at(13), QRect(389, 110, 240, 17));
        // The buttons at the window's top right, the last one 8 pixels from its edge.
        EXPECT_EQ(p.botones.at(0), QRect(ancho - 8 - 40, 8, 40, 37));
        EXPECT_EQ(p.articulo.y(), 48);
    }
}

// The places the band has always had for the sizes measured at 9 and 14
// points: whole in a wide window (beside the modes, or under them with the
// progress bar beside the buttons or beside the data boxes), compact (the
// buttons in a row at the window's top, wrapping where the window is
// narrower than the row), and narrower than the modes (under the fields).
TEST(DisposicionBandaTest, TheBandsPlacesForTheSizesMeasured)
{
    const struct {
        int puntos;
        int ancho;
        bool compacta;
        QStringList esperado;
    } casos[] = {
        {9, 1600, false,
         {"medidas 155 1018 0 61 000110",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 236,8,151,17 236,25,151,17 236,42,151,17 236,59,151,17 236,76,151,17 236,93,151,17 236,110,151,17 390,8,241,17 390,25,241,17 390,42,241,17 390,59,241,17 390,76,241,17 390,93,241,17 390,110,241,17",
          "chk 236,130,133,17 387,127,80,20 230,6,2,136",
          "botones 1552,8,40,37 1451,8,99,37 1340,8,109,37 1252,8,86,37 1164,8,86,37",
          "articulo 640,48,364,22 640,73,219,23 634,6,2,143 640,100,370,2",
          "datos 640,104,117,49 763,104,137,49 906,104,104,49 758,102,2,51"}},
        {9, 1024, false,
         {"medidas 249 639 0 61 000010",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 236,8,151,17 236,25,151,17 236,42,151,17 236,59,151,17 236,76,151,17 236,93,151,17 236,110,151,17 390,8,241,17 390,25,241,17 390,42,241,17 390,59,241,17 390,76,241,17 390,93,241,17 390,110,241,17",
          "chk 236,130,133,17 387,127,80,20 230,6,2,136",
          "botones 976,150,40,25 875,150,99,25 764,150,109,25 676,150,86,25 588,150,86,25",
          "articulo 8,177,364,17 8,151,219,23 634,6,2,237h 8,195,370,2",
          "datos 8,198,117,49 131,198,137,49 274,198,104,49 126,196,2,51"}},
        {9, 700, false,
         {"medidas 249 639 0 61 000010",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 236,8,151,17 236,25,151,17 236,42,151,17 236,59,151,17 236,76,151,17 236,93,151,17 236,110,151,17 390,8,241,17 390,25,241,17 390,42,241,17 390,59,241,17 390,76,241,17 390,93,241,17 390,110,241,17",
          "chk 236,130,133,17 387,127,80,20 230,6,2,136",
          "botones 652,150,40,25 551,150,99,25 440,150,109,25 352,150,86,25 264,150,86,25",
          "articulo 8,177,364,17 8,151,219,23 634,6,2,237h 8,195,370,2",
          "datos 8,198,117,49 131,198,137,49 274,198,104,49 126,196,2,51"}},
        {9, 700, true,
         {"medidas 222 639 36 61 100010",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 236,8,151,17 236,25,151,17 236,42,151,17 236,59,151,17 236,76,151,17 236,93,151,17 236,110,151,17 390,8,241,17 390,25,241,17 390,42,241,17 390,59,241,17 390,76,241,17 390,93,241,17 390,110,241,17",
          "chk 236,130,133,17 387,127,80,20 230,6,2,136",
          "botones 652,8,40,25 551,8,99,25 440,8,109,25 352,8,86,25 264,8,86,25",
          "articulo 8,150,364,17 8,9,219,23 634,6,2,210h 8,168,370,2",
          "datos 8,171,117,49 131,171,137,49 274,171,104,49 126,169,2,51"}},
        {9, 420, true,
         {"medidas 352 444 62 61 110000",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 8,138,151,17 8,155,151,17 8,172,151,17 8,189,151,17 8,206,151,17 8,223,151,17 8,240,151,17 162,138,241,17 162,155,241,17 162,172,241,17 162,189,241,17 162,206,241,17 162,223,241,17 162,240,241,17",
          "chk 8,260,133,17 159,257,80,20 2,6,2,266h",
          "botones 372,8,40,25 271,8,99,25 - 183,8,86,25 95,8,86,25",
          "articulo 8,280,364,17 8,36,219,23 406,6,2,340h 8,298,370,2",
          "datos 8,301,117,49 131,301,137,49 274,301,104,49 126,299,2,51"}},
        {9, 300, false,
         {"medidas 484 444 0 61 010000",
          "campos 96,10,130,21 96,35,47,21 96,61,87,21 96,86,130,21 96,111,47,21",
          "titulos 8,12,80,17 8,37,80,17 8,63,80,17 8,88,80,17 8,113,80,17 148,37,80,17 148,113,80,17",
          "modos 8,138,151,17 8,155,151,17 8,172,151,17 8,189,151,17 8,206,151,17 8,223,151,17 8,240,151,17 162,138,241,17 162,155,241,17 162,172,241,17 162,189,241,17 162,206,241,17 162,223,241,17 162,240,241,17",
          "chk 8,260,133,17 159,257,80,20 2,6,2,266h",
          "botones 252,307,40,25 193,280,99,25 - 105,280,86,25 17,280,86,25",
          "articulo 8,334,364,17 8,459,219,23 406,6,2,472h 8,352,364,2",
          "datos 8,355,117,49 131,355,137,49 8,408,104,49 126,353,2,51"}},
        {14, 1600, false,
         {"medidas 208 1303 0 87 001110",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 320,8,225,27 320,35,225,27 320,62,225,27 320,89,225,27 320,116,225,27 320,143,225,27 320,170,225,27 548,8,368,27 548,35,368,27 548,62,368,27 548,89,368,27 548,116,368,27 548,143,368,27 548,170,368,27",
          "chk 8,180,153,27 169,178,85,29 314,6,2,196",
          "botones 1552,8,40,37 1412,8,138,37 1246,8,164,37 1120,8,124,37 1005,8,113,37",
          "articulo 925,48,364,27 925,78,219,31 919,6,2,196 925,113,370,2",
          "datos 925,117,117,79 1048,117,137,79 1191,117,104,79 1043,115,2,81"}},
        {14, 1024, false,
         {"medidas 359 924 0 87 001010",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 320,8,225,27 320,35,225,27 320,62,225,27 320,89,225,27 320,116,225,27 320,143,225,27 320,170,225,27 548,8,368,27 548,35,368,27 548,62,368,27 548,89,368,27 548,116,368,27 548,143,368,27 548,170,368,27",
          "chk 8,180,153,27 169,178,85,29 314,6,2,196",
          "botones 976,210,40,35 836,210,138,35 670,210,164,35 544,210,124,35 429,210,113,35",
          "articulo 8,247,364,27 8,212,219,31 919,6,2,347h 8,275,370,2",
          "datos 8,278,117,79 131,278,137,79 274,278,104,79 126,276,2,81"}},
        {14, 700, false,
         {"medidas 554 617 0 87 010001",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 8,183,225,27 8,210,225,27 8,237,225,27 8,264,225,27 8,291,225,27 8,318,225,27 8,345,225,27 236,183,368,27 236,210,368,27 236,237,368,27 236,264,368,27 236,291,368,27 236,318,368,27 236,345,368,27",
          "chk 8,375,153,27 233,373,85,29 2,6,2,391h",
          "botones 652,405,40,35 512,405,138,35 346,405,164,35 220,405,124,35 105,405,113,35",
          "articulo 8,442,364,27 390,473,219,31 607,6,2,542h 8,470,601,2",
          "datos 8,473,117,79 131,473,137,79 274,473,104,79 126,471,2,81"}},
        {14, 700, true,
         {"medidas 517 612 80 87 110000",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 8,183,225,27 8,210,225,27 8,237,225,27 8,264,225,27 8,291,225,27 8,318,225,27 8,345,225,27 236,183,368,27 236,210,368,27 236,237,368,27 236,264,368,27 236,291,368,27 236,318,368,27 236,345,368,27",
          "chk 8,375,153,27 233,373,85,29 2,6,2,391h",
          "botones 652,8,40,35 512,8,138,35 346,8,164,35 220,8,124,35 105,8,113,35",
          "articulo 8,405,364,27 8,46,219,31 607,6,2,505h 8,433,370,2",
          "datos 8,436,117,79 131,436,137,79 274,436,104,79 126,434,2,81"}},
        {14, 420, true,
         {"medidas 517 612 117 87 110000",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 8,183,225,27 8,210,225,27 8,237,225,27 8,264,225,27 8,291,225,27 8,318,225,27 8,345,225,27 236,183,368,27 236,210,368,27 236,237,368,27 236,264,368,27 236,291,368,27 236,318,368,27 236,345,368,27",
          "chk 8,375,153,27 233,373,85,29 2,6,2,391h",
          "botones 372,45,40,35 274,8,138,35 - 148,8,124,35 33,8,113,35",
          "articulo 8,405,364,27 8,83,219,31 607,6,2,505h 8,433,370,2",
          "datos 8,436,117,79 131,436,137,79 274,436,104,79 126,434,2,81"}},
        {14, 300, false,
         {"medidas 707 612 0 87 010000",
          "campos 131,10,181,31 131,44,54,31 131,78,107,31 131,112,181,31 131,146,54,31",
          "titulos 8,12,115,27 8,46,115,27 8,80,115,27 8,114,115,27 8,148,115,27 190,46,80,27 190,148,80,27",
          "modos 8,183,225,27 8,210,225,27 8,237,225,27 8,264,225,27 8,291,225,27 8,318,225,27 8,345,225,27 236,183,368,27 236,210,368,27 236,237,368,27 236,264,368,27 236,291,368,27 236,318,368,27 236,345,368,27",
          "chk 8,375,153,27 233,373,85,29 2,6,2,391h",
          "botones 252,442,40,35 112,442,138,35 - 168,405,124,35 53,405,113,35",
          "articulo 8,479,364,27 8,674,219,31 607,6,2,695h 8,507,364,2",
          "datos 8,510,117,79 131,510,137,79 8,593,104,79 126,508,2,81"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.puntos) + " points, " + std::to_string(c.ancho) + (c.compacta ? " compact" : ""));
        const QStringList dado = texto(DisposicionBanda(piezas(c.puntos)).Dispone(c.ancho, c.ancho, c.compacta));
        ASSERT_EQ(dado.size(), c.esperado.size());
        for (int i = 0; i < dado.size(); ++i)
            EXPECT_EQ(dado.at(i).toStdString(), c.esperado.at(i).toStdString());
    }
}

// From wide windows to narrower than the row of buttons, whole and compact,
// at both sizes: each control at least as large as it needs, none over
// another in Frame1, all of them inside the band's width where the window
// gives it, and inside the height measured.
TEST(DisposicionBandaTest, EveryControlWholeAndApartAtEveryWidth)
{
    for (const int puntos : {9, 14}) {
        const PiezasBanda m = piezas(puntos);
        const DisposicionBanda banda(m);
        for (int ancho = 260; ancho <= 1700; ancho += 37) {
            for (const bool compacta : {false, true}) {
                SCOPED_TRACE(std::to_string(puntos) + " points, " + std::to_string(ancho) + (compacta ? " compact" : ""));
                const PlanoBanda p = banda.Dispone(ancho, ancho, compacta);
                for (int i = 0; i < p.campos.size(); ++i)
                    EXPECT_GE(p.campos.at(i).height(), m.altoTextoCampos);
                for (int i = 0; i < p.modos.size(); ++i)
                    EXPECT_GE(p.modos.at(i).width(), m.modos.at(i).width()) << "mode " << i;
                for (int i = 0; i < p.botones.size(); ++i) {
                    if (p.botones.at(i).isEmpty()) {
                        EXPECT_TRUE(m.botones.at(i).oculto) << "button " << i;
                        continue;
                    }
                    EXPECT_GE(p.botones.at(i).height(), m.botones.at(i).hint.height()) << "button " << i;
                    EXPECT_GE(p.botones.at(i).left(), 0) << "button " << i;
                    EXPECT_LE(p.botones.at(i).right(), ancho - 8) << "button " << i;
                }
                const QList<QRect> marco = enMarco(p);
                for (int i = 0; i < marco.size(); ++i) {
                    EXPECT_LE(marco.at(i).bottom(), p.medidas.altoContenido) << lugar(marco.at(i)).toStdString();
                    if (p.medidas.ancho <= ancho)
                        EXPECT_LT(marco.at(i).right(), ancho) << lugar(marco.at(i)).toStdString();
                    for (int j = i + 1; j < marco.size(); ++j)
                        EXPECT_FALSE(marco.at(i).intersects(marco.at(j))) << lugar(marco.at(i)).toStdString() << " / " << lugar(marco.at(j)).toStdString();
                }
                // A compact band's row of buttons and its bar stand over the view, in the height it keeps.
                if (compacta)
                    EXPECT_LE(p.barra.bottom(), p.medidas.altoFijo);
            }
        }
    }
}

// The descriptions beside the warehouse and category codes have the room the
// widest handed in needs, as far as the modes leave it beside the fields; the
// design's until one is handed in, or when none needs more.
TEST(DisposicionBandaTest, TheDescriptionsHaveTheRoomTheWidestNeeds)
{
    PiezasBanda m = piezas(9);
    const auto fin = [](const PlanoBanda& p) {
        int r = 0;
        for (const QRect& q : p.modos)
            r = qMax(r, q.right() + 1);
        return r;
    };
    const PlanoBanda sin = DisposicionBanda(m).Dispone(1600, 1600, false);
    EXPECT_EQ(sin.deposito.width(), 80);
    m.anchoDescripciones = 250;
    const PlanoBanda con = DisposicionBanda(m).Dispone(1600, 1600, false);
    EXPECT_EQ(con.deposito.width(), 258);
    EXPECT_EQ(con.rubro, QRect(con.deposito.x(), con.rubro.y(), 258, con.deposito.height()));
    EXPECT_FALSE(con.medidas.disposicion.modosDebajo);
    EXPECT_EQ(con.modos.first().x(), con.deposito.right() + 1 + 8);   // past their line
    // Room for part of it: the modes end at the band's margin.
    const int justo = fin(con) + 8 - 60;
    const PlanoBanda estrecha = DisposicionBanda(m).Dispone(justo, justo, false);
    EXPECT_FALSE(estrecha.medidas.disposicion.modosDebajo);
    EXPECT_EQ(estrecha.deposito.width(), 258 - 60);
    EXPECT_EQ(fin(estrecha), justo - 8);
    m.anchoDescripciones = 20;
    EXPECT_EQ(DisposicionBanda(m).Dispone(1600, 1600, false).deposito.width(), 80);
}

// In a window: the band whole where it fits above what the window keeps
// under it; else compact, its view as high as the window leaves (never
// under the least view), scrolling beside its bar by what it cannot show.
TEST(DisposicionBandaTest, InAWindowWholeOrCompactWithItsViewScrolling)
{
    const DisposicionBanda banda(piezas(14));
    const BandaEnVentana entera = banda.Ubica(1600, 1200, 300);
    EXPECT_FALSE(entera.plano.medidas.disposicion.compacta);
    EXPECT_FALSE(entera.desplaza);
    EXPECT_EQ(entera.alto, entera.altoEntero);
    EXPECT_EQ(entera.vista, QRect(0, 0, 1600, entera.altoEntero));
    EXPECT_EQ(entera.marco, QSize(1600, entera.altoEntero));
    EXPECT_EQ(entera.recorrido, 0);

    // Compact in a window a pixel too low for the band whole, and in one
    // far lower than the least view.
    for (const int ancho : {1024, 700, 420}) {
        for (const int menos : {1, 1000}) {
            const int alto = banda.Dispone(ancho, ancho, false).medidas.altoContenido + 250 - menos;
            SCOPED_TRACE(std::to_string(ancho) + "x" + std::to_string(alto));
            const BandaEnVentana b = banda.Ubica(ancho, alto, 250);
            const MedidasBanda& m = b.plano.medidas;
            ASSERT_TRUE(m.disposicion.compacta);
            EXPECT_EQ(b.desplaza, b.vista.height() < m.altoContenido);
            EXPECT_EQ(b.vista.top(), m.altoFijo);
            EXPECT_EQ(b.alto, m.altoFijo + b.vista.height());
            if (menos == 1000)
                EXPECT_EQ(b.vista.height(), m.altoMinimoVista);
            else
                EXPECT_LE(b.alto, alto - 250);
            EXPECT_EQ(b.recorrido, m.altoContenido - b.vista.height());
            EXPECT_EQ(b.barraVista, QRect(ancho - 14, 0, 14, b.vista.height()));
            // Beside the bar when it scrolls: the layout is the one of the width left.
            EXPECT_EQ(texto(b.plano), texto(banda.Dispone(b.desplaza ? ancho - 14 : ancho, ancho, true)));
            EXPECT_EQ(b.marco, QSize(qMax(995, qMax(ancho, b.ancho)), m.altoContenido));
        }
    }
}
