// The real KeloArticulos program on a real X screen of its own (Xvfb), used
// as a user uses it (keys typed through the X server by xdotool), on the small
// demo shop. What it did is read back from what it left: the shop's rows, its
// INI file and the boxes it showed. Skipped, saying why, where Xvfb, xdotool
// or openbox is missing.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "db/sqlite/DemoGenerator.h"
#include "platform/suitelib/ClsSistema.h"
#include "support/PantallaX.h"
#include "support/RecorridoDeFoco.h"
#include "support/db/FichaEnPantalla.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/OtroPrograma.h"

namespace {

#ifdef KELO_ARTICULOS_EXE

using testsupport::PantallaX;

const QRegularExpression kTituloDialogo(QStringLiteral("^Articulos$"));

// Whether the program has ended, waiting for it at most `plazoMs`.
bool termina(QProcess& p, int plazoMs)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(plazoMs);
}

// The article program on a screen of the test's own, on a small demo shop
// made for the test.
class ArticulosEnPantalla : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
    }

    // The demo shop, its movements up to `hasta`.
    dbschema::DemoSummary tienda(const QDate& hasta) const
    {
        dbschema::DemoOptions o;
        o.dataFolder = datos.path();
        o.size = QStringLiteral("small");
        o.until = hasta;
        return dbschema::generateDemo(o);
    }

    // The program started on the shop as the demo user, on `x`, the
    // desktop's fonts at `dpi` dots per inch.
    QProcess& arranca(PantallaX& x, int dpi = 96) const
    {
        QProcessEnvironment entorno = testsupport::EntornoDePrograma(app.path(), datos.path(), casa.path());
        if (dpi != 96)
            entorno.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
        else
            entorno.remove(QStringLiteral("QT_FONT_DPI"));
        return x.Arranca(QStringLiteral(KELO_ARTICULOS_EXE),
                         {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;")},
                         entorno);
    }

    testsupport::ScratchDir datos;
    testsupport::ScratchDir app;
    testsupport::ScratchDir casa;
};

// Saving a new article where the second point of sale's file has been
// emptied to zero bytes (SQLite takes such a file for an empty database)
// shows one box, the point of sale's own, and nothing in English; the
// article is saved and reaches the other point of sale and the group, and the
// emptied one is recorded and marked pending.
TEST_F(ArticulosEnPantalla, UnPuntoDeVentaDeCeroBytesDaUnaSolaCajaEnCastellano)
{
    const dbschema::DemoSummary s = tienda(QDate(2025, 6, 30));
    const QString tpv2 = datos.file(QStringLiteral("tpv2/TPV2.db"));
    ASSERT_TRUE(QFile::resize(tpv2, 0));
    const QString barra = QStringLiteral("7790555000017");
    ASSERT_TRUE(testsupport::filasDe(s.mainPath, QStringLiteral("SELECT IdArticulo FROM V_MA_ARTICULOS WHERE trim(CodigoBarra) = '")
                                                     + barra + QStringLiteral("'"))
                    .isEmpty());

    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    QProcess& p = arranca(x);
    const auto v = x.EsperaVentana(kTituloDialogo);
    ASSERT_TRUE(v) << "the dialog did not open: " << x.Salida(p).toStdString();

    // The barcode (the box that has the focus), Enter: an article that does
    // not exist, the focus goes to the price; back to the description, typed;
    // F2 saves.
    x.Enfoca(*v);
    x.Escribe(barra);
    x.Teclas({QStringLiteral("Return")});
    x.Teclas({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
              QStringLiteral("shift+Tab")});
    x.Escribe(QStringLiteral("ARTICULO EN PANTALLA"));
    x.Teclas({QStringLiteral("F2")});

    // Every box answered with its default button as it comes, until the
    // program ends (a saved article closes the dialog).
    const QStringList cajas = x.ContestaCajasHastaElFin(p, kTituloDialogo, 60000);
    const QString todas = cajas.join(QLatin1Char('|'));
    ASSERT_TRUE(termina(p, 10000)) << "the program did not end: " << todas.toStdString();
    EXPECT_EQ(cajas, QStringList{QStringLiteral("Aviso al operador")}) << todas.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString salida = x.Salida(p);
    for (const char* ingles : {"Invalid", "object name", "no such"})
        EXPECT_FALSE(salida.contains(QLatin1String(ingles), Qt::CaseInsensitive)) << salida.toStdString();

    // Saved, and copied to the point of sale that answers and to the group.
    const QString articulo = QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE trim(CodigoBarra) = '") + barra
                             + QStringLiteral("'");
    const QStringList guardado{QStringLiteral("ARTICULO EN PANTALLA")};
    EXPECT_EQ(testsupport::filasDe(s.mainPath, articulo), guardado);
    EXPECT_EQ(testsupport::filasDe(datos.file(QStringLiteral("tpv1/TPV1.db")), articulo), guardado);
    EXPECT_EQ(testsupport::filasDe(s.groupPath, articulo), guardado);
    // The emptied one: recorded, not connected, articles and prices pending, its file as it was.
    const QStringList aux = testsupport::filasDe(s.mainPath, QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion) FROM AUX_ERR"));
    ASSERT_EQ(aux.size(), 1);
    EXPECT_EQ(aux.first(), QStringLiteral("KeloArticulos/(sqlite)\\tpv2|4060|El archivo ") + tpv2
                               + QStringLiteral(" no es una base de datos de KELO GESTION: está vacío."));
    EXPECT_EQ(testsupport::filasDe(s.mainPath, QStringLiteral("SELECT CONECTADO, ULTIMA_DETECCION IS NOT NULL, PEND_ARTICULOS, "
                                                              "PEND_PRECIOS FROM V_TA_TPV WHERE Descripcion = 'SUCURSAL NORTE'")),
              QStringList{QStringLiteral("false|1|true|true")});
    EXPECT_EQ(QFileInfo(tpv2).size(), 0);
}

// The value of "Mantener valores al grabar" the program keeps for this
// workstation in its INI file ("" when it keeps none).
QString mantenerValores(const QString& ini)
{
    const QStringList lineas = QString::fromLatin1(testsupport::readFile(ini)).split(QRegularExpression(QStringLiteral("\r?\n")));
    bool enSeccion = false;
    for (const QString& l : lineas) {
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1Char('[')))
            enSeccion = t.endsWith(QLatin1String("LimpiarPantallaDeArticulos]"), Qt::CaseInsensitive);
        else if (enSeccion && t.startsWith(QLatin1String("Valor="), Qt::CaseInsensitive))
            return t.mid(6).trimmed();
    }
    return QString();
}

// While a save waits for another program's lock, the user goes on typing in
// the description and presses Alt+M ("&Mantener valores al grabar"): the
// save is refused with the lock's box (answered with its default button,
// Anular), and then what was typed is in the description, in order, and the
// option box changed once; the save done once the other program let go keeps
// both.
TEST_F(ArticulosEnPantalla, TypingAndAltMDuringTheSavesLockWaitAreNotLost)
{
    const QString base = tienda(QDate::currentDate()).mainPath;

    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    QProcess& p = arranca(x);
    const auto v = x.EsperaVentana(QRegularExpression(QStringLiteral("^Articulos$")));
    ASSERT_TRUE(v) << x.Salida(p).toStdString();
    x.Enfoca(*v);
    // A new barcode (Enter goes on to the price), a price, and back along
    // the tab order to the description.
    x.Escribe(QStringLiteral("7790999"));
    x.Teclas({QStringLiteral("Return")});
    x.Escribe(QStringLiteral("75"));
    x.Teclas({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
              QStringLiteral("shift+Tab")});
    x.Escribe(QStringLiteral("MATE"));
    const QString ini = app.file(QStringLiteral("HQ742vt.INI"));
    EXPECT_NE(mantenerValores(ini), QStringLiteral("1"));

    auto otro = std::make_unique<testsupport::OtroPrograma>(base, testsupport::BloqueoAjeno::Exclusivo);
    x.Teclas({QStringLiteral("F2")});
    x.Escribe(QStringLiteral(" COCIDO"));
    x.Teclas({QStringLiteral("alt+m")});
    const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^(?!Articulos$).")));
    ASSERT_TRUE(caja) << x.Salida(p).toStdString();
    otro->libera();
    x.Enfoca(*caja);
    x.Teclas({QStringLiteral("Return")});
    // The dialog has the focus back once the box is gone (the window
    // manager gives it back; asked for here too, as a click on it gives it).
    ASSERT_TRUE(PantallaX::Espera([&] {
        const QList<PantallaX::Ventana> ventanas = x.Ventanas();
        return std::none_of(ventanas.cbegin(), ventanas.cend(), [&](const PantallaX::Ventana& w) { return w.id == caja->id; });
    }));
    x.Enfoca(*v);
    // The option box changed once the save was over (its accelerator ran
    // then, not inside the save), and the program keeps it.
    EXPECT_TRUE(PantallaX::Espera([&] { return mantenerValores(ini) == QLatin1String("1"); }, 10000))
        << "Alt+M was lost: " << testsupport::readFile(ini).toStdString();

    x.Teclas({QStringLiteral("F2")});
    ASSERT_TRUE(p.waitForFinished(30000)) << x.Salida(p).toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(testsupport::filasDe(base, QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE "
                                                          "trim(CodigoBarra) = '7790999'")),
              QStringList{QStringLiteral("MATE COCIDO")});
    EXPECT_EQ(mantenerValores(ini), QStringLiteral("1"));
}

// The issue's own way, as a user: a stored article loaded by its barcode,
// its VAT rate typed as 150; Tab shows the rate's box and brings the focus
// back, a second Tab leaves with no word; F2 shows the box again and saves
// nothing; the rate typed again (the focus is back in its box, its text
// selected) as 27, F2 saves it.
TEST_F(ArticulosEnPantalla, ARateRefusedOnLeavingIsNotSavedByF2)
{
    const dbschema::DemoSummary s = tienda(QDate(2025, 6, 30));
    const QStringList hallado = testsupport::filasDe(
        s.mainPath, QStringLiteral("SELECT trim(CodigoBarra), IdArticulo FROM V_MA_ARTICULOS WHERE TasaIVA = 21 AND "
                                   "trim(ifnull(CodigoBarra, '')) <> '' ORDER BY IdArticulo LIMIT 1"));
    ASSERT_EQ(hallado.size(), 1);
    const QString barra = hallado.first().section(QLatin1Char('|'), 0, 0);
    const QString id = hallado.first().section(QLatin1Char('|'), 1);
    const auto filasSuyas = [&] {
        return testsupport::filasDe(s.mainPath, QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IdArticulo = '") + id
                                                    + QStringLiteral("'"))
               + testsupport::filasDe(s.mainPath, QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDARTICULO = '") + id
                                                      + QStringLiteral("' ORDER BY IDLISTA, TIPOLISTA"));
    };
    const QStringList antes = filasSuyas();

    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    QProcess& p = arranca(x);
    const auto v = x.EsperaVentana(kTituloDialogo);
    ASSERT_TRUE(v) << "the dialog did not open: " << x.Salida(p).toStdString();
    const QRegularExpression aviso(QStringLiteral("^Aviso al operador\\.\\.\\.$"));
    // The box is answered with its default button, and the dialog has the
    // focus back once it is gone.
    const auto contesta = [&](const PantallaX::Ventana& caja) {
        x.Enfoca(caja);
        x.Teclas({QStringLiteral("Return")});
        EXPECT_TRUE(PantallaX::Espera([&] {
            const QList<PantallaX::Ventana> ventanas = x.Ventanas();
            return std::none_of(ventanas.cbegin(), ventanas.cend(),
                                [&](const PantallaX::Ventana& w) { return w.id == caja.id; });
        }));
        x.Enfoca(*v);
    };

    // The barcode, Enter: the article is loaded and the focus is in the
    // price; back past the margin and the cost to the rate.
    x.Enfoca(*v);
    x.Escribe(barra);
    x.Teclas({QStringLiteral("Return"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
              QStringLiteral("shift+Tab")});
    x.Escribe(QStringLiteral("150"));
    x.Teclas({QStringLiteral("Tab")});
    const auto primera = x.EsperaVentana(aviso, 20000);
    ASSERT_TRUE(primera) << "no box on leaving the rate: " << x.Salida(p).toStdString();
    contesta(*primera);
    x.Teclas({QStringLiteral("Tab"), QStringLiteral("F2")});
    const auto segunda = x.EsperaVentana(aviso, 20000);
    ASSERT_TRUE(segunda) << "F2 showed no box; the program "
                         << (p.state() == QProcess::NotRunning ? "ended" : "runs") << ": "
                         << x.Salida(p).toStdString();
    contesta(*segunda);
    EXPECT_EQ(filasSuyas(), antes);

    x.Escribe(QStringLiteral("27"));
    x.Teclas({QStringLiteral("F2")});
    const QStringList cajas = x.ContestaCajasHastaElFin(p, kTituloDialogo, 30000);
    ASSERT_TRUE(termina(p, 10000)) << "the program did not end: " << cajas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(cajas, QStringList());
    EXPECT_EQ(testsupport::filasDe(s.mainPath, QStringLiteral("SELECT TasaIVA FROM V_MA_ARTICULOS WHERE IdArticulo = '")
                                                   + id + QStringLiteral("'")),
              QStringList{QStringLiteral("27")});
}

// The rows of the reference list's page the window shows (its empty page:
// the one thing there white across nine tenths of the window's width), the
// longest run of them; 0 when the list is not on screen.
int paginaDeLaLista(const PantallaX& x, const PantallaX::Ventana& v)
{
    const QImage img = x.Captura(v.lugar);
    int mayor = 0;
    int seguidas = 0;
    for (int y = 0; y < img.height(); ++y) {
        int blancos = 0;
        for (int c = 0; c < img.width(); ++c)
            blancos += (img.pixel(c, y) & 0xFFFFFFu) == 0xFFFFFFu;
        seguidas = blancos >= img.width() * 9 / 10 ? seguidas + 1 : 0;
        mayor = qMax(mayor, seguidas);
    }
    return mayor;
}

std::string lugar(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// On screens smaller than the dialog asks for, at the desktop's usual fonts
// and at 300 dpi: the window, its frame included, lies on the screen's free
// area, and the reference prices are reached (the wheel over the view brings
// their list into view, with room for at least an offer).
TEST_F(ArticulosEnPantalla, OnSmallScreensTheWindowLiesOnTheScreenAndThePriceListIsReached)
{
    tienda(QDate(2025, 6, 30));
    const struct {
        QSize pantalla;
        int dpi;
    } casos[] = {{QSize(1024, 768), 300}, {QSize(800, 600), 96}, {QSize(800, 600), 300}, {QSize(1024, 768), 96}};
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3 dpi").arg(c.pantalla.width()).arg(c.pantalla.height()).arg(c.dpi).toStdString());
        PantallaX x(c.pantalla);
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = arranca(x, c.dpi);
        auto v = x.EsperaVentana(kTituloDialogo);
        ASSERT_TRUE(v) << "the dialog did not open: " << x.Salida(p).toStdString();
        const QRect libre = x.Libre();
        // Where the window manager and the program leave it.
        const auto ventana = [&] {
            for (const PantallaX::Ventana& w : x.Ventanas())
                if (w.id == v->id)
                    return w;
            return *v;
        };
        EXPECT_TRUE(PantallaX::Espera([&] { return libre.contains(ventana().marco); }, 10000))
            << "the frame " << lugar(ventana().marco) << " of " << lugar(ventana().lugar) << " is not inside " << lugar(libre)
            << "; the program said: " << x.Salida(p).toStdString();

        // The wheel over the view, turned down as far as it goes.
        x.Enfoca(*v);
        const QPoint centro = ventana().lugar.center();
        x.Xdotool({QStringLiteral("mousemove"), QString::number(centro.x()), QString::number(centro.y()),
                   QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("60"), QStringLiteral("--delay"),
                   QStringLiteral("15"), QStringLiteral("5")});
        // At least a row of it: a line of 9 points (an eighth of an inch).
        int pagina = 0;
        EXPECT_TRUE(PantallaX::Espera([&] { return (pagina = paginaDeLaLista(x, ventana())) >= c.dpi / 8; }, 10000))
            << "the price list is not on screen: a page of " << pagina << " rows";
        *v = ventana();
        EXPECT_TRUE(libre.contains(v->marco)) << lugar(v->marco);
        x.Teclas({QStringLiteral("Escape")});
        EXPECT_TRUE(termina(p, 30000)) << x.Salida(p).toStdString();
    }
}

// Tab and Shift+Tab walk the real dialog both ways, as the screen shows its
// focus: at the suite's 9 points on a 1024 x 768 screen and at 14 points on
// one that holds it all in view (nothing scrolls, so each control shows its
// focus in one place). From the empty barcode, 28 Tabs go through every
// control that takes the focus (the boxes, the F7 button, the check boxes,
// the picture's buttons, the options, the list) and back to the barcode;
// each Shift+Tab then goes back one of them, the first one from the empty
// barcode to the list (not to the price), until the barcode again.
TEST_F(ArticulosEnPantalla, TabAndShiftTabWalkTheDialogBothWays)
{
    tienda(QDate(2025, 6, 30));
    constexpr int kControles = 28;
    const struct {
        QSize pantalla;
        int puntos;
    } casos[] = {{QSize(1024, 768), 9}, {QSize(1600, 1200), 14}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.puntos);
        ASSERT_TRUE(testsupport::writeFile(app.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1_DEMOFontSize]\r\nFontSize=%2\r\n")
                                               .arg(gSistema().UsuarioWindows().toUpper())
                                               .arg(c.puntos)
                                               .toLatin1()));
        PantallaX x(c.pantalla);
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = arranca(x);
        const auto v = x.EsperaVentana(kTituloDialogo);
        ASSERT_TRUE(v) << "the dialog did not open: " << x.Salida(p).toStdString();
        x.Enfoca(*v);
        QList<QImage> fotos{testsupport::Quieta(x, v->lugar)};
        fotos << testsupport::Recorre(x, *v, QStringLiteral("Tab"), kControles);
        fotos << testsupport::Recorre(x, *v, QStringLiteral("shift+Tab"), kControles);
        const QList<QRect> marcas = testsupport::MarcasDeFoco(fotos);
        const QList<QRect> ida = marcas.mid(0, kControles + 1);   // from the barcode back to it
        const QList<QRect> vuelta = marcas.mid(kControles + 1);
        const QRect barras = ida.first();
        ASSERT_FALSE(barras.isEmpty()) << "the barcode shows no focus";
        for (int i = 0; i < kControles; ++i)
            for (int j = i + 1; j < kControles; ++j)
                EXPECT_NE(ida.at(i), ida.at(j)) << "Tab " << i << " and Tab " << j << " at " << lugar(ida.at(i));
        EXPECT_EQ(ida.last(), barras) << "28 Tabs end at " << lugar(ida.last());
        for (int k = 1; k <= kControles; ++k)
            EXPECT_EQ(vuelta.at(k - 1), ida.at(kControles - k))
                << "Shift+Tab " << k << " at " << lugar(vuelta.at(k - 1)) << ", not at " << lugar(ida.at(kControles - k));
        x.Teclas({QStringLiteral("Escape")});
        EXPECT_TRUE(termina(p, 30000)) << x.Salida(p).toStdString();
    }
}

// A barcode reader types a stored article's code at once, 40 ms a key,
// into the barcode box that has the focus: once right after the dialog has
// opened, and once after the dialog stood idle, another window was
// activated and the dialog activated again. Every key lands in the barcode
// box, in order, and nothing is validated before the user leaves it: Enter
// then loads the article (the focus to its price) and F2 saves it with no
// box shown, nothing else saved. A validation run on a part of the code
// gave the price the rest of it, and Enter or F2 there the price's box
// ("limite 10 caracteres").
// Six starts, three each way, on screens of their own at once: the keys'
// race with the activation's reads was lost in some starts only.
TEST_F(ArticulosEnPantalla, ABarcodeTypedAcrossAnActivationLandsWholeInItsBox)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        GTEST_SKIP() << "xmessage is not installed (the other window)";
    const QString barra = QStringLiteral("7790000000010");
    constexpr int kVeces = 3;
    const QList<PantallaX::Clase> clases{{QSize(1024, 768)}};
    // Each run on a shop of its own.
    QList<std::shared_ptr<testsupport::ScratchDir>> carpetas;
    QList<dbschema::DemoSummary> tiendas;
    for (int i = 0; i < 2 * kVeces; ++i) {
        carpetas << std::make_shared<testsupport::ScratchDir>();
        dbschema::DemoOptions o;
        o.dataFolder = carpetas.last()->path();
        o.size = QStringLiteral("small");
        o.until = QDate(2025, 6, 30);
        tiendas << dbschema::generateDemo(o);
    }
    const QString articulo = QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS WHERE trim(CodigoBarra) = '")
                             + barra + QStringLiteral("'");
    const QStringList guardado = testsupport::filasDe(tiendas.first().mainPath, articulo);
    ASSERT_EQ(guardado.size(), 1) << "the demo shop has no article of barcode " << barra.toStdString();
    const QString todos = QStringLiteral("SELECT count(*) FROM V_MA_ARTICULOS");
    const QStringList cuantos = testsupport::filasDe(tiendas.first().mainPath, todos);

    PantallaX::EnVarias(clases, 2 * kVeces, [&](PantallaX& x, const PantallaX::Clase&, int vez) {
        const bool trasActivar = vez % 2 == 1;
        SCOPED_TRACE(trasActivar ? "after another window was activated" : "right after the dialog opened");
        const testsupport::ScratchDir& datosSuyos = *carpetas.at(vez);
        testsupport::ScratchDir appSuya, casaSuya;
        QProcess& p = x.Arranca(QStringLiteral(KELO_ARTICULOS_EXE),
                                {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;")},
                                testsupport::EntornoDePrograma(appSuya.path(), datosSuyos.path(), casaSuya.path()));
        const auto v = x.EsperaVentana(kTituloDialogo);
        ASSERT_TRUE(v) << "the dialog did not open: " << x.Salida(p).toStdString();
        if (trasActivar) {
            testsupport::Quieta(x, v->lugar);
            QProcess& otra = x.Arranca(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("Otra"),
                                                                   QStringLiteral("Otra ventana")},
                                       QProcessEnvironment::systemEnvironment());
            const auto w = x.EsperaVentana(QRegularExpression(QStringLiteral("^Otra$")));
            ASSERT_TRUE(w) << x.Salida(otra).toStdString();
            x.Enfoca(*w);
            // The dialog, shown inactive, has the focus again: typed into at once.
            testsupport::Quieta(x, v->lugar);
            x.Enfoca(*v);
        }
        x.Escribe(barra, 40);
        x.Teclas({QStringLiteral("Return")});
        x.Teclas({QStringLiteral("F2")});
        const QStringList cajas =
            x.ContestaCajasHastaElFin(p, QRegularExpression(QStringLiteral("^(Articulos|Otra)$")), 60000);
        ASSERT_TRUE(termina(p, 10000)) << "the program did not end: " << cajas.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(cajas, QStringList()) << x.Salida(p).toStdString();
        const QString base = tiendas.at(vez).mainPath;
        EXPECT_EQ(testsupport::filasDe(base, articulo), guardado);
        EXPECT_EQ(testsupport::filasDe(base, todos), cuantos);
    });
}

#else

TEST(ArticulosEnPantalla, NeedsTheProgram)
{
    GTEST_SKIP() << "the KeloArticulos program is not built";
}

#endif

} // namespace
