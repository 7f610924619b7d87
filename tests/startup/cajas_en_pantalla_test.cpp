// Where the programs' message boxes open on a real X screen of the test's own
// (Xvfb), with a window manager (openbox, as a desktop has one; fluxbox,
// which frames boxes otherwise and never says beforehand how) at 1024 x 768
// and at 1600 x 1000, with IceWM (its own frames and task bar) and without
// one at 1024 x 768: each box's frame opens
// centred on the window it belongs to (on its frame), or in the middle of
// the screen while the program has no window yet, and whole on the screen;
// as it first shows, on every try: each case runs the real program three
// times on each kind of screen, every run on a screen of its own, all at once.
//
// - the sign-in on a shop file that is no database (text, a wrong header, a
//   FIFO): " Error de Conexion a Base de Datos";
// - the start-up on a shop another program holds, and on a read-only medium:
//   "Aviso al Operador!";
// - KeloArticulos saving an article while a point of sale is held by another
//   program: "Atención", over the article dialog;
// - the stock card's F9 while another program holds the shop, and Esc during
//   its wait: the close question, and the read's box when the wait gives
//   up (the read goes on under the question), over the card; also
//   with the card on the second monitor of a desktop of two, and where the
//   window manager died (the boxes then wait for no answer of it).
//
// These tests are skipped, saying why, where Xvfb, xdotool, openbox, fluxbox
// or IceWM is missing (the read-only medium also where no file system can be
// mounted).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <functional>

#include "db/sqlite/DemoGenerator.h"
#include "support/CarpetaLimitada.h"
#include "support/Fifo.h"
#include "support/PantallaX.h"
#include "support/db/FichaEnPantalla.h"
#include "support/TestSupport.h"
#include "support/db/OtroPrograma.h"

namespace {

#if defined(KELO_FICHASTOCK) && defined(KELO_ARTICULOS_EXE)

using testsupport::PantallaX;

const QStringList kLineaDemo{QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;")};
const QList<PantallaX::Clase> kPantallas{{QSize(1024, 768)},
                                         {QSize(1600, 1000)},
                                         {QSize(1024, 768), PantallaX::SinGestor},
                                         {QSize(1024, 768), PantallaX::Fluxbox},
                                         {QSize(1600, 1000), PantallaX::Fluxbox},
                                         {QSize(1024, 768), PantallaX::IceWM}};
constexpr int kVeces = 3;
// The start-up's notice, up while the program connects.
const QRegularExpression kCartelDeInicio(QStringLiteral("^Conectando Base de Datos$"));

class CajasEnPantallaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const PantallaX::Clase& clase : kPantallas)
            if (const QString falta = PantallaX::Falta(clase.gestor); !falta.isEmpty())
                GTEST_SKIP() << falta.toStdString();
        dbschema::DemoOptions o;
        o.dataFolder = modelo_.path();
        o.size = QStringLiteral("small");
        o.until = QDate::currentDate();
        dbschema::generateDemo(o);
    }

    // The environment of one run: the data folder given, and a home of its own.
    QProcessEnvironment entorno(const QString& datos, const QString& casa) const
    {
        return testsupport::EntornoDePrograma(app_.path(), datos, casa);
    }

    // Waits for the box titled `caja` and checks where it opened: its frame
    // centred on the frame of the window titled `ventana`, and whole on the
    // screen. No window given: the start-up's notice while it is up (the box
    // belongs to it; it stands in the middle of the screen), else the middle
    // of the screen's part left to windows (without the window manager's
    // panels). "" when it is so, else what was seen.
    static QString cajaCentrada(const PantallaX& x, const QProcess& p, const QRegularExpression& caja,
                                const QRegularExpression& ventana = QRegularExpression())
    {
        const auto c = x.EsperaVentana(caja);
        if (!c) {
            // What the screen shows instead, for whoever reads the failure.
            QStringList vistas;
            for (const PantallaX::Ventana& w : x.Ventanas())
                vistas << QStringLiteral("\"%1\" %2x%3+%4+%5")
                              .arg(w.titulo)
                              .arg(w.marco.width())
                              .arg(w.marco.height())
                              .arg(w.marco.x())
                              .arg(w.marco.y());
            return QStringLiteral("no box; windows: ") + vistas.join(QStringLiteral(", ")) + QStringLiteral("; output: ")
                   + x.Salida(p);
        }
        const QRegularExpression sobreQue = ventana.pattern().isEmpty() ? kCartelDeInicio : ventana;
        const QList<PantallaX::Ventana> ventanas = x.Ventanas();
        const auto v = std::find_if(ventanas.cbegin(), ventanas.cend(), [&](const PantallaX::Ventana& w) {
            return w.id != c->id && sobreQue.match(w.titulo).hasMatch();
        });
        if (v != ventanas.cend())
            return x.FueraDeCentro(*c, v->marco);
        if (!ventana.pattern().isEmpty())
            return QStringLiteral("the window ") + ventana.pattern() + QStringLiteral(" is not on the screen");
        return x.FueraDeCentro(*c, x.Libre());
    }

    // The card's F9 while another program holds the shop, and Esc during its
    // wait: the close question opens over the card (`v`, on the screen), and
    // so does the read's box when the wait gives up. The read goes on under
    // the question, so the two are up together: each is checked as it first
    // shows, and neither is answered (a key sent to one while the other is
    // opening could land on the other).
    static void cajasDeLaFicha(const PantallaX& x, const QProcess& p, const QString& datos, const PantallaX::Ventana& v)
    {
        testsupport::OtroPrograma otro(datos + QStringLiteral("/demo/DEMO.db"), testsupport::BloqueoAjeno::Exclusivo);
        x.Enfoca(v);
        x.Teclas({QStringLiteral("F9"), QStringLiteral("Escape")});
        EXPECT_EQ(cajaCentrada(x, p, QRegularExpression(QStringLiteral("^Aviso al operador$")), testsupport::kTituloFicha),
                  QString());
        EXPECT_EQ(cajaCentrada(x, p, QRegularExpression(QStringLiteral("^Error .*AbrirRecordset")), testsupport::kTituloFicha),
                  QString());
        otro.libera();
    }

    // The windows of their own, on the X server, of the widgets inside the
    // window `v`: windows under it named after the program (Qt names its own
    // helper windows otherwise).
    static QStringList ventanasDentro(const PantallaX& x, const PantallaX::Ventana& v)
    {
        QStringList dentro;
        for (const PantallaX::Ventana& w : x.Hijas(v))
            if (w.titulo == QLatin1String("fichastock"))
                dentro << QStringLiteral("0x%1").arg(w.id, 0, 16);
        return dentro;
    }

    // Runs `corrida` kVeces times on each kind of screen given (by default
    // those of every test), all at once, each run with a copy of the demo
    // shop of its own (`datos`) and a home of its own.
    void corridas(const std::function<void(PantallaX& x, const QString& datos, const QString& casa)>& corrida) const
    {
        corridas(kPantallas, corrida);
    }
    void corridas(const QList<PantallaX::Clase>& pantallas,
                  const std::function<void(PantallaX& x, const QString& datos, const QString& casa)>& corrida) const
    {
        PantallaX::EnVarias(pantallas, kVeces, [&](PantallaX& x, const PantallaX::Clase&, int) {
            testsupport::ScratchDir datos;
            testsupport::ScratchDir casa;
            if (testsupport::CopiaTienda(modelo_.path(), datos.path()))
                corrida(x, datos.path(), casa.path());
        });
    }

    testsupport::ScratchDir modelo_;   // the demo shop every run copies
    testsupport::ScratchDir app_;
};

const QRegularExpression kErrorConexion(QStringLiteral("^ Error de Conexion a Base de Datos$"));
const QRegularExpression kAvisoOperador(QStringLiteral("^Aviso al Operador!$"));

// The sign-in on a shop file that is no database: its box in the middle of
// the screen (the program has no window yet), whatever the file.
TEST_F(CajasEnPantallaTest, TheSignInsConnectionErrorOpensInTheMiddleOfTheScreen)
{
    struct Caso {
        const char* nombre;
        std::function<bool(const QString&)> estropea;   // the shop file made so
    };
    const Caso casos[] = {
        {"text", [](const QString& f) { return testsupport::writeFile(f, "esto no es una base de datos\n"); }},
        {"wrong header",
         [](const QString& f) {
             QByteArray b = testsupport::readFile(f);
             b.replace(0, 16, QByteArray("SQLite format 2\0", 16));
             return testsupport::writeFile(f, b);
         }},
        {"FIFO", [](const QString& f) { return QFile::remove(f) && testsupport::creaFifo(f); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        corridas([&](PantallaX& x, const QString& datos, const QString& casa) {
            ASSERT_TRUE(c.estropea(datos + QStringLiteral("/demo/DEMO.db")));
            QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(datos, casa));
            EXPECT_EQ(cajaCentrada(x, p, kErrorConexion), QString());
        });
    }
}

// The start-up on a shop another program holds for writing: the access
// record cannot be written, and its box opens in the middle of the screen.
TEST_F(CajasEnPantallaTest, TheStartUpsLockBoxOpensInTheMiddleOfTheScreen)
{
    corridas([&](PantallaX& x, const QString& datos, const QString& casa) {
        testsupport::OtroPrograma otro(datos + QStringLiteral("/demo/DEMO.db"), testsupport::BloqueoAjeno::Escritura);
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(datos, casa));
        EXPECT_EQ(cajaCentrada(x, p, kAvisoOperador), QString());
        otro.libera();
    });
}

// The start-up on a read-only medium (a tmpfs mounted again read-only): the
// box that says the shop cannot be written opens in the middle of the screen.
TEST_F(CajasEnPantallaTest, TheStartUpsStorageErrorOpensInTheMiddleOfTheScreen)
{
    corridas([&](PantallaX& x, const QString&, const QString& casa) {
        testsupport::CarpetaChica medio(64 * 1024);
        if (!medio.montada())
            GTEST_SKIP() << medio.porque().toStdString();
        ASSERT_TRUE(testsupport::CopiaTienda(modelo_.path(), medio.path()));
        // Refused while a file of it is open for writing, as in a process
        // that another run is starting at that moment (before its exec).
        ASSERT_TRUE(PantallaX::Espera([&] { return medio.soloLectura(); }, 5000));
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(medio.path(), casa));
        EXPECT_EQ(cajaCentrada(x, p, kAvisoOperador), QString());
    });
}

// KeloArticulos saving a new article while the first point of sale is held
// by another program: the replication's "Atención" opens over the article
// dialog.
TEST_F(CajasEnPantallaTest, TheArticleDialogsPointOfSaleBoxOpensOverIt)
{
    const QRegularExpression dialogo(QStringLiteral("^Articulos$"));
    corridas([&](PantallaX& x, const QString& datos, const QString& casa) {
        testsupport::OtroPrograma otro(datos + QStringLiteral("/tpv1/TPV1.db"), testsupport::BloqueoAjeno::Exclusivo);
        QProcess& p = x.Arranca(QStringLiteral(KELO_ARTICULOS_EXE), kLineaDemo, entorno(datos, casa));
        const auto v = x.EsperaVentana(dialogo);
        ASSERT_TRUE(v) << x.Salida(p).toStdString();
        // A new barcode (Enter: an article that does not exist, the focus
        // goes on to the price), back along the tab order to its
        // description, typed, and F2.
        x.Enfoca(*v);
        x.Escribe(QStringLiteral("7799999000017"));
        x.Teclas({QStringLiteral("Return"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
                  QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
        x.Escribe(QStringLiteral("PRUEBA DE CAJAS"));
        x.Teclas({QStringLiteral("F2")});
        EXPECT_EQ(cajaCentrada(x, p, QRegularExpression(QStringLiteral("^Atención$")), dialogo), QString());
        otro.libera();
    });
}

// The stock card's F9 while another program holds the shop, and Esc during
// its wait: the close question opens over the card, and so does the read's
// box when the wait gives up (at 1024 x 768 the card fills the screen). The boxes leave the card as it was: no widget of it became a
// window of its own on the X server (each one would be a window more, named
// after the program, to every tool that lists the program's windows).
TEST_F(CajasEnPantallaTest, TheCardsLockBoxesOpenOverTheCard)
{
    corridas([&](PantallaX& x, const QString& datos, const QString& casa) {
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), {kLineaDemo.first() + QStringLiteral("@IdArticulo=7;")},
                                entorno(datos, casa));
        const PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        cajasDeLaFicha(x, p, datos, v);
        EXPECT_EQ(ventanasDentro(x, v), QStringList());
    });
}

// The card moved to the second monitor of a desktop of two (the part of it
// past the first): its boxes open over it, on that monitor, not against the
// edge of the first.
TEST_F(CajasEnPantallaTest, TheCardsBoxesOpenOnItsMonitor)
{
    const QList<PantallaX::Clase> dosMonitores{{QSize(1024, 768), PantallaX::ConGestor, QSize(1600, 1000)},
                                               {QSize(1024, 768), PantallaX::SinGestor, QSize(1600, 1000)}};
    corridas(dosMonitores, [&](PantallaX& x, const QString& datos, const QString& casa) {
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), {kLineaDemo.first() + QStringLiteral("@IdArticulo=7;")},
                                entorno(datos, casa));
        PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        const QPoint alli(560, 100);   // its middle past the first monitor, the card whole on the second
        x.Xdotool({QStringLiteral("windowmove"), QString::number(v.id), QString::number(alli.x()),
                   QString::number(alli.y())});
        ASSERT_TRUE(PantallaX::Espera([&] {
            const auto movida = x.EsperaVentana(testsupport::kTituloFicha, 1000);
            if (movida && movida->lugar.topLeft() == alli)
                v = *movida;
            return v.lugar.topLeft() == alli;
        }))
            << "the card did not move to the second monitor";
        cajasDeLaFicha(x, p, datos, v);
    });
}

// A window manager that died while the server lives on (killed, it leaves
// on the root window the properties that named it, naming a window that is
// gone): the boxes show at once, unframed and centred on the card, with no
// wait for a manager's answer (the program's placing of windows says each
// frame it did not wait for, and any wait that ran to its end).
TEST_F(CajasEnPantallaTest, WhereTheWindowManagerDiedTheBoxesDoNotWaitForIt)
{
    const QList<PantallaX::Clase> gestorMuerto{{QSize(1024, 768)}, {QSize(1600, 1000)}};
    corridas(gestorMuerto, [&](PantallaX& x, const QString& datos, const QString& casa) {
        QProcessEnvironment e = entorno(datos, casa);
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kelo.prompt.x11.info=true"));
        e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category} %{type}: %{message}"));
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), {kLineaDemo.first() + QStringLiteral("@IdArticulo=7;")}, e);
        const PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        ASSERT_TRUE(x.MataGestor());
        const auto suelta = x.EsperaVentana(testsupport::kTituloFicha);   // unframed now
        ASSERT_TRUE(suelta) << x.Salida(p).toStdString();
        cajasDeLaFicha(x, p, datos, *suelta);
        const QString salida = x.Salida(p);
        EXPECT_TRUE(salida.contains(QStringLiteral("kelo.prompt.x11 info:"))
                    && salida.contains(QStringLiteral("sin gestor de ventanas")))
            << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("kelo.prompt.x11 warning:"))) << salida.toStdString();
    });
}

#else

TEST(CajasEnPantalla, NeedsThePrograms)
{
    GTEST_SKIP() << "the fichastock and KeloArticulos programs are not built";
}

#endif

} // namespace
