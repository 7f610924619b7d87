// The real fichastock program on a real X screen of its own (Xvfb), used as a
// user uses it: keys and clicks come from xdotool through the X server, as a
// keyboard and a mouse give them, at a user's speed or faster (a double
// click 5 ms apart, text typed 10 ms a key). What the program does is read
// back from the screen: the windows it maps (message boxes by their titles),
// the pixels it paints, the files it writes and its end.
//
// The shop is the small demo; the report forms lie in the program's folder.
// These tests are skipped, saying why, where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <memory>

#include "db/sqlite/DemoGenerator.h"
#include "platform/suitelib/ClsSistema.h"
#include "printing/output/ConsolaSqlite.h"
#include "support/PantallaX.h"
#include "support/RecorridoDeFoco.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"
#include "support/db/OtroPrograma.h"

namespace {

#ifdef KELO_FICHASTOCK

using testsupport::ArribaDelPanel;
using testsupport::kTituloFicha;
using testsupport::OtrasVentanas;
using testsupport::PantallaX;
using testsupport::PdfsEnteros;
using testsupport::Termina;

// Design places of the card (pixels from its window's corner): the article
// field, and the part of the band under it that the search box laid over it
// covers (3900 twips wide; down to the band's end, below which the article's
// description changes with the code).
const QRect kCampoArticulo(88, 10, 130, 21);
const QRect kLugarDeLaCaja(88, 33, 262, 112);
const QRect kCampoLote(88, 86, 130, 21);
// Where the article's description and data are shown, under the band's fields.
const QRect kDatosDelArticulo(8, 196, 500, 100);
const QRegularExpression kTituloConsulta(QStringLiteral("^Consulta\\.\\.\\.$"));

class FichaEnPantallaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        testsupport::TiendaYFormularios(datos_.path(), QStringLiteral(KELO_FICHASTOCK), app_.path());
    }

    QProcessEnvironment entorno(const QString& carpetaPrograma = QString()) const
    {
        return testsupport::EntornoDePrograma(carpetaPrograma.isEmpty() ? app_.path() : carpetaPrograma,
                                              datos_.path(), casa_.path());
    }

    static QStringList argumentos(const QString& articulo)
    {
        QString linea = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;");
        if (!articulo.isEmpty())
            linea += QStringLiteral("@IdArticulo=") + articulo + QLatin1Char(';');
        return {linea};
    }

    // Until the program ends (at most `plazoMs`), every window on the screen
    // but the card (message boxes, lookups) is answered as it comes; `luego`
    // is told each one's title once it has gone. The titles in the order
    // they came.
    static QStringList atiendeHastaElFin(PantallaX& x, QProcess& p,
                                         const std::function<void(const QString& titulo)>& luego = {},
                                         int plazoMs = 60000)
    {
        return x.ContestaCajasHastaElFin(p, kTituloFicha, plazoMs, luego);
    }

    static bool seVe(const PantallaX& x, unsigned long id)
    {
        const QList<PantallaX::Ventana> ahora = x.Ventanas();
        return std::any_of(ahora.cbegin(), ahora.cend(), [&](const PantallaX::Ventana& w) { return w.id == id; });
    }

    // What the screen shows in `zona` once it is still (two reads alike).
    static QImage quieta(const PantallaX& x, const QRect& zona)
    {
        QImage imagen;
        PantallaX::Espera([&] {
            const QImage antes = imagen;
            imagen = x.Captura(zona);
            return !antes.isNull() && antes == imagen;
        });
        return imagen;
    }

    QString tienda() const { return datos_.file(QStringLiteral("demo/DEMO.db")); }

    // The card of article 7 on a 1024 x 768 screen of its own, its warehouse
    // panel painted: the screen, the program and the card's window (a screen
    // made before goes, with its program), as ficha() gives them.
    struct Ficha {
        PantallaX& x;
        QProcess& p;
        PantallaX::Ventana v;
    };
    Ficha ficha() { return {*pantalla_, *programa_, ficha_}; }
    void abreFicha()
    {
        pantalla_.reset();
        pantalla_ = std::make_unique<PantallaX>(QSize(1024, 768));
        ASSERT_TRUE(pantalla_->Activa()) << pantalla_->PorQueNo().toStdString();
        programa_ = &pantalla_->Arranca(QStringLiteral(KELO_FICHASTOCK), argumentos(QStringLiteral("7")), entorno());
        ficha_ = testsupport::FichaEnPantalla(*pantalla_, *programa_);
        ASSERT_NE(ficha_.id, 0u);
    }

    testsupport::ScratchDir datos_;
    testsupport::ScratchDir app_;
    testsupport::ScratchDir casa_;
    std::unique_ptr<PantallaX> pantalla_;
    QProcess* programa_ = nullptr;
    PantallaX::Ventana ficha_;
};

// A double click on "Ver Comprobante" (its clicks 5 ms apart) prints the
// voucher of the selected movement: the second click comes while the first
// print builds its data inside its transaction, and is not run inside it.
// Ten double clicks in one run of the program: each gives one or two whole
// PDFs, never a message box, and the program ends normally (its Esc asked
// about when a print is still under way).
TEST_F(FichaEnPantallaTest, ADoubleClickOnVerComprobantePrintsWithoutABox)
{
    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    const QString pdf = casa_.file(QStringLiteral("pdf"));
    QDir().mkpath(pdf);
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("KELO_REPORTES_PDF"), pdf);
    // An article whose last movement is a sale's invoice, alone at its moment.
    const QString articulo = testsupport::filasDe(
        datos_.file(QStringLiteral("demo/DEMO.db")),
        QStringLiteral("SELECT m.IDARTICULO FROM MV_STOCK m WHERE m.TC = 'FC' AND m.ANULADO = 0 AND m.FECHA = "
                       "(SELECT MAX(FECHA) FROM MV_STOCK x WHERE x.IDARTICULO = m.IDARTICULO AND x.ANULADO = 0) "
                       "AND (SELECT COUNT(*) FROM MV_STOCK y WHERE y.IDARTICULO = m.IDARTICULO AND y.FECHA = m.FECHA) = 1 "
                       "ORDER BY (SELECT COUNT(*) FROM MV_STOCK z WHERE z.IDARTICULO = m.IDARTICULO) DESC LIMIT 1"))
                                 .value(0)
                                 .trimmed();
    ASSERT_FALSE(articulo.isEmpty());
    QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), argumentos(articulo), e);
    const PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
    ASSERT_NE(v.id, 0u);
    // The last movement of the card selected (a sale's invoice).
    x.Clic(QPoint(v.lugar.x() + 300, ArribaDelPanel(x, v) - 27));
    x.Teclas({QStringLiteral("End")});
    const QList<QRect> fila = testsupport::BotonesDeArriba(x, v);
    ASSERT_EQ(fila.size(), 5);
    const QPoint verComprobante = fila.at(2).center();

    constexpr int kIntentos = 10;
    for (int i = 0; i < kIntentos; ++i) {
        SCOPED_TRACE(i);
        const int antes = PdfsEnteros(pdf);
        x.Clic(verComprobante, 2, 5);
        // The print's PDF, or a box (which would hold the print under it).
        ASSERT_TRUE(PantallaX::Espera([&] { return PdfsEnteros(pdf) > antes || !OtrasVentanas(x).isEmpty(); }))
            << "no PDF and no box";
        ASSERT_EQ(OtrasVentanas(x), QStringList());
    }
    // Closed with Esc once the last print's PDF came: a print of the last
    // double click's second click may still be under way, and then the card
    // asks, as during a query, whether to close when it is over (Sí). Every
    // print ended whole.
    x.Enfoca(v);
    x.Teclas({QStringLiteral("Escape")});
    for (const QString& caja : atiendeHastaElFin(x, p))
        EXPECT_EQ(caja, QStringLiteral("Aviso al operador"));
    ASSERT_TRUE(Termina(p, 0)) << OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << x.Salida(p).toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    QStringList rotos;
    const int impresos = PdfsEnteros(pdf, &rotos);
    EXPECT_GE(impresos, kIntentos);
    EXPECT_LE(impresos, 2 * kIntentos);
    EXPECT_EQ(rotos, QStringList());
}

// "F9 Ejecutar" clicked while another program (the sqlite3 console) holds the
// shop, then F9, F5 and Esc, while the run waits for the lock: Esc is asked
// about at once, as the window's close box is, whether to close the program
// when the query is over (Sí); the query's read is told in one box when the
// wait is over; the run stops there, and the program ends. F9 and F5 came
// during a run the mouse started, so each waited to run once after it; the
// user chose to close meanwhile, so neither runs: the program ends as soon as
// the lock's box is answered, the other program still holding the shop (a
// run after it would wait for the lock its five seconds first, with no box:
// the program's end shows none).
TEST_F(FichaEnPantallaTest, F9UnderAnotherProgramsLockToldOnceAndEscDuringTheWaitHonoured)
{
    ASSERT_NO_FATAL_FAILURE(abreFicha());
    auto [x, p, v] = ficha();
    const QList<QRect> fila = testsupport::BotonesDeArriba(x, v);
    ASSERT_EQ(fila.size(), 5);
    ConsolaSqlite otro(tienda(), ConsolaSqlite::Exclusivo);
    x.Clic(fila.at(4).center());   // "F9 Ejecutar"
    x.Teclas({QStringLiteral("F9"), QStringLiteral("F5"), QStringLiteral("Escape")});
    // Every box answered with its default button (the question's "Sí", the
    // error's "Anular") as it comes, until the program ends.
    QElapsedTimer trasLaCaja;
    const QStringList cajas = atiendeHastaElFin(x, p, [&](const QString& titulo) {
        if (titulo.startsWith(QLatin1String("Error ")))
            trasLaCaja.start();
    });
    const qint64 msHastaElFin = trasLaCaja.isValid() ? trasLaCaja.elapsed() : -1;
    otro.libera();
    EXPECT_LT(msHastaElFin, 4000) << "the program went on after the user chose to close";
    const QString todas = cajas.join(QLatin1Char('|'));
    ASSERT_EQ(cajas.size(), 2) << todas.toStdString();
    EXPECT_EQ(cajas.at(0), QStringLiteral("Aviso al operador")) << todas.toStdString();
    EXPECT_TRUE(cajas.at(1).startsWith(QLatin1String("Error ")) && cajas.at(1).contains(QLatin1String("AbrirRecordset")))
        << todas.toStdString();
    ASSERT_TRUE(Termina(p, 10000)) << "the program did not end: " << todas.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << x.Salida(p).toStdString();
    EXPECT_EQ(p.exitCode(), 0);
}

// Esc while the run waits for another program's lock is asked about at once,
// inside the wait: the other program lets go while the question is up, and
// once it is answered (Sí) the query reads on and ends with no box, and so
// does the program. (Asked only when the wait was over, the read would have
// failed already and its box would follow the question.)
TEST_F(FichaEnPantallaTest, EscDuringALockWaitIsAskedAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(abreFicha());
    auto [x, p, v] = ficha();
    testsupport::OtroPrograma otro(tienda(), testsupport::BloqueoAjeno::Exclusivo);
    x.Enfoca(v);
    x.Teclas({QStringLiteral("F9"), QStringLiteral("Escape")});
    // The first window over the card: the question, while the wait goes on.
    const auto pregunta = x.EsperaVentana(QRegularExpression(QStringLiteral("^(?!Consulta Movimientos de Artículos$).")));
    ASSERT_TRUE(pregunta);
    EXPECT_EQ(pregunta->titulo, QStringLiteral("Aviso al operador"));
    otro.libera();
    const QStringList cajas = atiendeHastaElFin(x, p);
    EXPECT_EQ(cajas, QStringList{QStringLiteral("Aviso al operador")});
    ASSERT_TRUE(Termina(p, 0));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << x.Salida(p).toStdString();
    EXPECT_EQ(p.exitCode(), 0);
}

// F9 pressed three times, or held down (the keyboard repeating it), while the
// run it started waits for another program's lock: at most one more run, so
// at most two boxes of the lock in all. After the first box the user closes
// the card with Esc (a question, should a second run be on, answered Sí), and
// the program ends.
TEST_F(FichaEnPantallaTest, F9AgainDuringARunRunsAtMostOnceMore)
{
    const struct {
        const char* caso;
        QStringList xdotool;
    } casos[] = {
        {"pressed three times", {"key", "--delay", "150", "F9", "F9", "F9"}},
        {"held down", {"keydown", "F9", "sleep", "1.5", "keyup", "F9"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(abreFicha());
        auto [x, p, v] = ficha();
        testsupport::OtroPrograma otro(tienda(), testsupport::BloqueoAjeno::Exclusivo);
        x.Enfoca(v);
        x.Xdotool(c.xdotool);
        bool cerrada = false;
        const QStringList cajas = atiendeHastaElFin(x, p, [&](const QString& titulo) {
            if (cerrada || !titulo.startsWith(QLatin1String("Error ")))
                return;
            cerrada = true;
            x.Enfoca(v);
            x.Teclas({QStringLiteral("Escape")});
        });
        otro.libera();
        const QString todas = cajas.join(QLatin1Char('|'));
        const auto bloqueos = std::count_if(cajas.cbegin(), cajas.cend(), [](const QString& t) {
            return t.startsWith(QLatin1String("Error ")) && t.contains(QLatin1String("AbrirRecordset"));
        });
        EXPECT_GE(bloqueos, 1) << todas.toStdString();
        EXPECT_LE(bloqueos, 2) << todas.toStdString();
        ASSERT_TRUE(Termina(p, 0)) << "the program did not end: " << todas.toStdString();
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// F5 pressed twice 5 ms apart in the article field opens one lookup; an
// article chosen there is taken, and no lookup comes after it: Esc then
// closes the card.
TEST_F(FichaEnPantallaTest, F5TwiceOpensOneLookup)
{
    ASSERT_NO_FATAL_FAILURE(abreFicha());
    auto [x, p, v] = ficha();
    x.Clic(kCampoArticulo.center() + v.lugar.topLeft());
    x.Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("F5"),
               QStringLiteral("F5")});
    const auto consulta = x.EsperaVentana(kTituloConsulta);
    ASSERT_TRUE(consulta) << OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
    x.Enfoca(*consulta);
    x.Teclas({QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(PantallaX::Espera([&] { return !seVe(x, consulta->id); }));
    x.Enfoca(v);
    x.Teclas({QStringLiteral("Escape")});
    const QStringList otras = atiendeHastaElFin(x, p);
    EXPECT_EQ(otras, QStringList());
    ASSERT_TRUE(Termina(p, 0));
    EXPECT_EQ(p.exitCode(), 0);
}

// An article typed and taken with Enter, then F5 in its field and the lookup
// closed with Esc: the field keeps the article, and F9 runs its card (its
// warehouse panel painted, no box).
TEST_F(FichaEnPantallaTest, F5GivenUpKeepsTheArticleForF9)
{
    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), argumentos(QString()), entorno());
    const auto v = x.EsperaVentana(kTituloFicha);
    ASSERT_TRUE(v) << x.Salida(p).toStdString();
    const QPoint articulo = kCampoArticulo.center() + v->lugar.topLeft();
    const QRect datos = kDatosDelArticulo.translated(v->lugar.topLeft());
    const QImage sinDatos = quieta(x, datos);
    x.Clic(articulo);
    x.Escribe(QStringLiteral("7"));
    x.Teclas({QStringLiteral("Return")});
    // Taken: its data shown (and the focus moved on).
    ASSERT_TRUE(PantallaX::Espera([&] { return x.Captura(datos) != sinDatos; }));
    // Back into the field (a click selects its text and types nothing), F5,
    // and the lookup given up.
    x.Clic(articulo);
    x.Teclas({QStringLiteral("F5")});
    const auto consulta = x.EsperaVentana(kTituloConsulta);
    ASSERT_TRUE(consulta) << OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
    x.Enfoca(*consulta);
    x.Teclas({QStringLiteral("Escape")});
    ASSERT_TRUE(PantallaX::Espera([&] { return !seVe(x, consulta->id); }));
    EXPECT_EQ(ArribaDelPanel(x, *v), 0);   // nothing has run yet
    x.Enfoca(*v);
    x.Teclas({QStringLiteral("F9")});
    EXPECT_TRUE(PantallaX::Espera([&] { return ArribaDelPanel(x, *v) > 0 || !OtrasVentanas(x).isEmpty(); }));
    ASSERT_EQ(OtrasVentanas(x), QStringList());
    EXPECT_GT(ArribaDelPanel(x, *v), 0) << "the card of the article did not run";
    x.Enfoca(*v);
    x.Teclas({QStringLiteral("Escape")});
    const QStringList cajas = atiendeHastaElFin(x, p);
    EXPECT_EQ(cajas, QStringList());
    EXPECT_TRUE(Termina(p, 0));
}

// Text typed while a run waits for another program's lock (the focus in the
// lot field) waits for the run's end and then lands there whole and in
// order, as the same text typed with nothing running does.
TEST_F(FichaEnPantallaTest, TextTypedDuringARunLandsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(abreFicha());
    auto [x, p, v] = ficha();
    const QPoint lote = kCampoLote.center() + v.lugar.topLeft();
    const QRect zona = kCampoLote.translated(v.lugar.topLeft());
    const QString texto = QStringLiteral("L0TE-95");
    // The lot typed with nothing running, then left (Tab: no caret in it).
    x.Clic(lote);
    x.Escribe(texto);
    x.Teclas({QStringLiteral("Tab")});
    const QImage escrito = quieta(x, zona);
    x.Clic(lote);
    x.Teclas({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"), QStringLiteral("Tab")});
    const QImage vacio = quieta(x, zona);
    ASSERT_NE(escrito, vacio);

    x.Clic(lote);
    testsupport::OtroPrograma otro(tienda(), testsupport::BloqueoAjeno::Exclusivo);
    x.Teclas({QStringLiteral("F9")});
    x.Escribe(texto);
    x.Teclas({QStringLiteral("Tab")});
    const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^Error ")));
    ASSERT_TRUE(caja);
    otro.libera();
    x.Enfoca(*caja);
    x.Teclas({QStringLiteral("Return")});
    ASSERT_TRUE(PantallaX::Espera([&] { return !seVe(x, caja->id); }));
    // As long as the program works: the run ends, then the keys it held go on.
    EXPECT_TRUE(PantallaX::EsperaMientrasTrabaje(p, [&] { return x.Captura(zona) == escrito; }))
        << (x.Captura(zona) == vacio ? "the text typed during the run was lost" : "the text landed otherwise");
    EXPECT_EQ(OtrasVentanas(x), QStringList());
    x.Enfoca(v);
    x.Teclas({QStringLiteral("Escape")});
    EXPECT_TRUE(Termina(p));
}

// Article 7 on the card; then an article that does not exist typed into its
// field (10 ms a key) and F9: after "El artículo ingresado es inexistente"
// is answered, nothing of the search box is left on the fields under the
// article's, at 1024 x 768 and at 1600 x 1000. A list shown there closes with
// Esc, the program going on; Esc with no list ends it.
TEST_F(FichaEnPantallaTest, NoSearchListIsLeftOnTheFieldsAfterAnUnknownArticle)
{
    for (const QSize tamano : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(tamano.width());
        PantallaX x(tamano);
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), argumentos(QStringLiteral("7")), entorno());
        const PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        const QRect zona = kLugarDeLaCaja.translated(v.lugar.topLeft());
        // The fields under the article's as the card shows them, painted and still.
        QImage limpia;
        ASSERT_TRUE(PantallaX::Espera([&] {
            const QImage antes = limpia;
            limpia = x.Captura(zona);
            return !antes.isNull() && antes == limpia;
        }));
        auto comoAntes = [&] { return PantallaX::Espera([&] { return x.Captura(zona) == limpia; }, 10000); };
        auto conLista = [&] { return PantallaX::Espera([&] { return x.Captura(zona) != limpia; }, 10000); };

        x.Clic(kCampoArticulo.center() + v.lugar.topLeft());
        x.Escribe(QStringLiteral("799999"));
        x.Teclas({QStringLiteral("F9")});
        const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^Atención$")));
        ASSERT_TRUE(caja);
        x.Enfoca(*caja);
        x.Teclas({QStringLiteral("Return")});
        ASSERT_TRUE(PantallaX::Espera([&] { return OtrasVentanas(x).isEmpty(); }));
        EXPECT_TRUE(comoAntes()) << "a search list was left on the fields";

        // A list shown (the field's text replaced by "7"), then Esc: it goes,
        // the program stays (it shows the list again).
        x.Enfoca(v);
        for (int vez = 0; vez < 2; ++vez) {
            x.Teclas({QStringLiteral("ctrl+a")});
            x.Escribe(QStringLiteral("7"));
            ASSERT_TRUE(conLista()) << "no list for 7";
            x.Teclas({QStringLiteral("Escape")});
            EXPECT_TRUE(comoAntes()) << "the list did not go with Esc";
            ASSERT_FALSE(Termina(p, 0));
        }
        // Typed on until nothing matches, then Esc.
        x.Teclas({QStringLiteral("ctrl+a")});
        x.Escribe(QStringLiteral("799999"));
        x.Teclas({QStringLiteral("Escape")});
        EXPECT_TRUE(comoAntes()) << "the emptied list was left on the fields";
        x.Teclas({QStringLiteral("ctrl+a")});
        x.Escribe(QStringLiteral("7"));
        ASSERT_TRUE(conLista());
        x.Teclas({QStringLiteral("Escape")});
        ASSERT_TRUE(comoAntes());
        // No list: Esc ends the program.
        x.Teclas({QStringLiteral("Escape")});
        EXPECT_TRUE(Termina(p));
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// A message box that comes before any window of the program (the program's
// folder cannot be written) opens in the middle of the screen, with a window
// manager and without one.
TEST_F(FichaEnPantallaTest, ABoxBeforeAnyWindowOpensInTheMiddleOfTheScreen)
{
    const QString noEsCarpeta = casa_.write(QStringLiteral("programa"), "no es una carpeta");
    PantallaX::EnVarias({{QSize(1024, 768)}, {QSize(1024, 768), PantallaX::SinGestor}}, 3,
                        [&](PantallaX& x, const PantallaX::Clase&, int) {
                            QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), argumentos(QString()),
                                                    entorno(noEsCarpeta));
                            const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("Aviso al operador")));
                            ASSERT_TRUE(caja) << x.Salida(p).toStdString();
                            EXPECT_EQ(x.FueraDeCentro(*caja, QRect(QPoint(0, 0), x.Tamano())), QString());
                        });
}

// The card with the user's font size at 20 points, and at the suite's 9, on a
// 1024 x 768 screen, as the screen shows it: the warehouse panel's yellow
// rows, between the grid's lines, each as high as a line of the font at
// least, with its texts inside it, clear of the lines above and under it
// (at 20 points the rows once kept the height of the design's font, their
// texts overlapping and cut).
TEST_F(FichaEnPantallaTest, ThePanelsRowsHoldTheirTexts)
{
    for (const int puntos : {20, 9}) {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        ASSERT_TRUE(testsupport::writeFile(app_.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1_DEMOFontSize]\r\nFontSize=%2\r\n")
                                               .arg(gSistema().UsuarioWindows().toUpper())
                                               .arg(puntos)
                                               .toLatin1()));
        ASSERT_NO_FATAL_FAILURE(abreFicha());
        auto [x, p, v] = ficha();
        const int arriba = ArribaDelPanel(x, v);
        // Across the first four cells of the panel, from its first row down.
        const QImage panel = quieta(x, QRect(v.lugar.x() + 30, arriba, 400, 90));
        const auto amarillo = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; };
        const auto tinta = [](QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; };
        // The grid's lines: the rows of pixels with no yellow across.
        QList<int> lineas{-1};
        for (int y = 0; y < panel.height(); ++y) {
            int amarillos = 0;
            for (int cx = 0; cx < panel.width(); ++cx)
                amarillos += amarillo(panel.pixel(cx, y)) ? 1 : 0;
            if (amarillos < panel.width() / 20 && lineas.last() != y - 1)
                lineas << y;
            else if (amarillos < panel.width() / 20)
                lineas.last() = y;
        }
        ASSERT_GE(lineas.size(), 3) << "two whole rows";
        QFont fuente(QStringLiteral("Segoe UI"));
        fuente.setPointSize(puntos);
        const int linea = QFontMetrics(fuente).height();
        for (int i = 0; i + 1 < lineas.size() && lineas.at(i + 1) < panel.height() - 1; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const int desde = lineas.at(i) + 1;
            const int hasta = lineas.at(i + 1) - 1;
            EXPECT_GE(hasta - desde + 1, linea);
            int tintaArriba = INT_MAX;
            int tintaAbajo = -1;
            for (int y = desde; y <= hasta; ++y)
                for (int cx = 0; cx < panel.width(); ++cx)
                    if (tinta(panel.pixel(cx, y))) {
                        tintaArriba = qMin(tintaArriba, y);
                        tintaAbajo = qMax(tintaAbajo, y);
                    }
            ASSERT_GE(tintaAbajo, 0) << "no text in the row";
            EXPECT_GT(tintaArriba, desde);
            EXPECT_LT(tintaAbajo, hasta);
        }
        pantalla_.reset();
    }
}

// Tab and Shift+Tab walk the real card both ways, as the screen shows its
// focus, with article 7's movements and warehouse panel on it: Tab from the
// article goes round every control that takes the focus (the panel's grid
// lets it go on) and back to the article; each Shift+Tab then goes back one
// of them, to the article again. In the search box a digit typed into the
// warehouse opens, Shift+Tab goes back to the article and Tab on to the
// date, the box closed either way.
TEST_F(FichaEnPantallaTest, TabAndShiftTabWalkTheCardBothWays)
{
    ASSERT_NO_FATAL_FAILURE(abreFicha());
    auto [x, p, v] = ficha();
    const auto foto = [&] { return testsupport::Quieta(x, v.lugar); };
    const auto lugar = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    x.Clic(kCampoArticulo.center() + v.lugar.topLeft());
    constexpr int kTabs = 20;   // round the card, and on
    QList<QImage> fotos{foto()};
    fotos << testsupport::Recorre(x, v, QStringLiteral("Tab"), kTabs);
    QList<QRect> marcas = testsupport::MarcasDeFoco(fotos);
    int vuelta = 1;
    while (vuelta < marcas.size() && marcas.at(vuelta) != marcas.first())
        ++vuelta;
    ASSERT_LT(vuelta, kTabs) << "Tab does not come back to the article";
    ASSERT_GE(vuelta, 10) << "Tab comes back to the article after " << vuelta;

    // Back from the article, and the search box left both ways.
    x.Clic(kCampoArticulo.center() + v.lugar.topLeft());
    fotos << foto() << testsupport::Recorre(x, v, QStringLiteral("shift+Tab"), vuelta);
    x.Teclas({QStringLiteral("Tab")});
    x.Escribe(QStringLiteral("1"));
    const QImage conCaja = foto();
    fotos << testsupport::Recorre(x, v, QStringLiteral("shift+Tab"), 1);
    x.Teclas({QStringLiteral("Tab")});
    x.Escribe(QStringLiteral("1"));
    fotos << testsupport::Recorre(x, v, QStringLiteral("Tab"), 1);
    fotos << foto();
    marcas = testsupport::MarcasDeFoco(fotos);
    for (int k = vuelta; k <= kTabs; ++k)
        EXPECT_EQ(marcas.at(k), marcas.at(k - vuelta)) << "Tab " << k << " at " << lugar(marcas.at(k));
    const QList<QRect> atras = marcas.mid(kTabs + 1, vuelta + 1);
    EXPECT_EQ(atras.first(), marcas.first());
    for (int k = 1; k <= vuelta; ++k)
        EXPECT_EQ(atras.at(k), marcas.at(vuelta - k))
            << "Shift+Tab " << k << " at " << lugar(atras.at(k)) << ", not at " << lugar(marcas.at(vuelta - k));
    const int n = int(marcas.size());
    EXPECT_NE(conCaja, fotos.at(n - 3)) << "no search box opened";
    EXPECT_EQ(marcas.at(n - 3), marcas.first()) << "Shift+Tab in the box at " << lugar(marcas.at(n - 3));
    EXPECT_EQ(marcas.at(n - 2), marcas.at(2)) << "Tab in the box at " << lugar(marcas.at(n - 2));
    EXPECT_TRUE(testsupport::Parecidas(fotos.at(n - 2), fotos.last())) << "the box did not close";
    EXPECT_EQ(OtrasVentanas(x), QStringList());
    x.Teclas({QStringLiteral("Escape")});
    EXPECT_TRUE(Termina(p));
}

#else

TEST(FichaEnPantalla, NeedsTheProgram)
{
    GTEST_SKIP() << "the fichastock program is not built";
}

#endif

} // namespace
