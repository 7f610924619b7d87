// Where the programs' message boxes open on a real X screen of the test's own
// (Xvfb, no window manager), at 1024 x 768 and at 1600 x 1000: each box opens
// centred over the window it belongs to, or in the middle of the screen while
// the program has no window yet, and whole on the screen; on the first try
// and on every try, so each case runs the real program several times.
//
// - the sign-in on a shop file that is no database (text, a wrong header, a
//   FIFO): " Error de Conexion a Base de Datos";
// - the start-up on a shop another program holds, and on a read-only medium:
//   "Aviso al Operador!";
// - KeloArticulos saving an article while a point of sale is held by another
//   program: "Atención", over the article dialog;
// - the stock card closed (Esc) during an F9 that waits for another program's
//   lock: after the close question, the read's box, over the card.
//
// These tests are skipped, saying why, where Xvfb or xdotool is missing (the
// read-only medium also where no file system can be mounted).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
const QList<QSize> kPantallas{QSize(1024, 768), QSize(1600, 1000)};

// A box's centre and the centre it should have differ by at most this (the
// halves of odd sizes).
constexpr int kTolerancia = 2;

class CajasEnPantallaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        dbschema::DemoOptions o;
        o.dataFolder = modelo_.path();
        o.size = QStringLiteral("small");
        o.until = QDate::currentDate();
        dbschema::generateDemo(o);
    }

    // A copy of the demo's data folder in `destino`, for one run of a program.
    void copiaTienda(const QString& destino) const
    {
        QDirIterator it(modelo_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString origen = it.next();
            const QString copia = destino + QLatin1Char('/') + QDir(modelo_.path()).relativeFilePath(origen);
            QDir().mkpath(QFileInfo(copia).path());
            ASSERT_TRUE(QFile::copy(origen, copia)) << copia.toStdString();
        }
    }

    QProcessEnvironment entorno(const QString& datos) const
    {
        return testsupport::EntornoDePrograma(app_.path(), datos, casa_.path());
    }

    // Waits for the box titled `caja` and checks where it opened: centred
    // over the mapped window titled `ventana` (none: the middle of the
    // screen), and whole on the screen. "" when it is so, else what was seen.
    static QString cajaCentrada(const PantallaX& x, const QProcess& p, const QRegularExpression& caja,
                                const QRegularExpression& ventana = QRegularExpression())
    {
        const auto c = x.EsperaVentana(caja);
        if (!c)
            return QStringLiteral("no box: ") + x.Salida(p);
        QRect sobre(QPoint(0, 0), x.Tamano());
        QString cual = QStringLiteral("the screen");
        if (ventana.isValid() && !ventana.pattern().isEmpty()) {
            bool hallada = false;
            for (const PantallaX::Ventana& v : x.Ventanas())
                if (v.id != c->id && ventana.match(v.titulo).hasMatch()) {
                    sobre = v.lugar;
                    cual = v.titulo;
                    hallada = true;
                }
            if (!hallada)
                return QStringLiteral("the window ") + ventana.pattern() + QStringLiteral(" is not on the screen");
        }
        const QPoint d = c->lugar.center() - sobre.center();
        const bool centrada = std::abs(d.x()) <= kTolerancia && std::abs(d.y()) <= kTolerancia;
        const bool entera = QRect(QPoint(0, 0), x.Tamano()).contains(c->lugar);
        if (centrada && entera)
            return QString();
        auto texto = [](const QRect& r) {
            return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        return QStringLiteral("\"%1\" at %2, not centred over %3 at %4 (screen %5x%6)")
            .arg(c->titulo, texto(c->lugar), cual, texto(sobre))
            .arg(x.Tamano().width())
            .arg(x.Tamano().height());
    }

    // Ends a program started on the screen and waits until none of its
    // windows is left there.
    static void termina(PantallaX& x, QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(10000);
        }
        PantallaX::Espera([&] {
            for (const PantallaX::Ventana& v : x.Ventanas())
                if (!v.titulo.isEmpty() && v.lugar.width() > 3)
                    return false;
            return true;
        }, 10000);
    }

    // Runs `corrida` `veces` times on a screen of each size given, each run
    // with a fresh copy of the demo shop in `datos` (one started program).
    void corridas(const QList<QSize>& pantallas, int veces,
                  const std::function<void(PantallaX& x, const QString& datos)>& corrida) const
    {
        for (const QSize tamano : pantallas) {
            PantallaX x(tamano);
            ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
            for (int vez = 0; vez < veces; ++vez) {
                SCOPED_TRACE(QStringLiteral("%1x%2, run %3").arg(tamano.width()).arg(tamano.height()).arg(vez).toStdString());
                testsupport::ScratchDir datos;
                copiaTienda(datos.path());
                corrida(x, datos.path());
                if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
                    return;
            }
        }
    }

    testsupport::ScratchDir modelo_;   // the demo shop every run copies
    testsupport::ScratchDir app_;
    testsupport::ScratchDir casa_;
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
        corridas(kPantallas, 2, [&](PantallaX& x, const QString& datos) {
            ASSERT_TRUE(c.estropea(datos + QStringLiteral("/demo/DEMO.db")));
            QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(datos));
            EXPECT_EQ(cajaCentrada(x, p, kErrorConexion), QString());
            termina(x, p);
        });
    }
}

// The start-up on a shop another program holds for writing: the access
// record cannot be written, and its box opens in the middle of the screen.
TEST_F(CajasEnPantallaTest, TheStartUpsLockBoxOpensInTheMiddleOfTheScreen)
{
    corridas(kPantallas, 2, [&](PantallaX& x, const QString& datos) {
        testsupport::OtroPrograma otro(datos + QStringLiteral("/demo/DEMO.db"), testsupport::BloqueoAjeno::Escritura);
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(datos));
        EXPECT_EQ(cajaCentrada(x, p, kAvisoOperador), QString());
        termina(x, p);
        otro.libera();
    });
}

// The start-up on a read-only medium (a tmpfs mounted again read-only): the
// box that says the shop cannot be written opens in the middle of the screen.
TEST_F(CajasEnPantallaTest, TheStartUpsStorageErrorOpensInTheMiddleOfTheScreen)
{
    corridas(kPantallas, 3, [&](PantallaX& x, const QString&) {
        testsupport::CarpetaChica medio(64 * 1024);
        if (!medio.montada())
            GTEST_SKIP() << medio.porque().toStdString();
        copiaTienda(medio.path());
        ASSERT_TRUE(medio.soloLectura());
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), kLineaDemo, entorno(medio.path()));
        EXPECT_EQ(cajaCentrada(x, p, kAvisoOperador), QString());
        termina(x, p);
    });
}

// KeloArticulos saving a new article while the first point of sale is held
// by another program: the replication's "Atención" opens over the article
// dialog.
TEST_F(CajasEnPantallaTest, TheArticleDialogsPointOfSaleBoxOpensOverIt)
{
    const QRegularExpression dialogo(QStringLiteral("^Articulos$"));
    corridas(kPantallas, 3, [&](PantallaX& x, const QString& datos) {
        testsupport::OtroPrograma otro(datos + QStringLiteral("/tpv1/TPV1.db"), testsupport::BloqueoAjeno::Exclusivo);
        QProcess& p = x.Arranca(QStringLiteral(KELO_ARTICULOS_EXE), kLineaDemo, entorno(datos));
        const auto v = x.EsperaVentana(dialogo);
        ASSERT_TRUE(v) << x.Salida(p).toStdString();
        // A new barcode, then its description (the field under it), and F2.
        x.Enfoca(*v);
        x.Escribe(QStringLiteral("7799999000017"));
        x.Teclas({QStringLiteral("Tab")});
        x.Clic(v->lugar.topLeft() + QPoint(329, 229));
        x.Escribe(QStringLiteral("PRUEBA DE CAJAS"));
        x.Teclas({QStringLiteral("F2")});
        EXPECT_EQ(cajaCentrada(x, p, QRegularExpression(QStringLiteral("^Atención$")), dialogo), QString());
        termina(x, p);
        otro.libera();
    });
}

// The stock card closed with Esc while its F9 waits for another program's
// lock: the close question is answered "Sí", and the read's box that follows
// opens over the card, at 1024 x 768 where the card fills the screen.
TEST_F(CajasEnPantallaTest, TheCardsLockBoxAfterTheCloseQuestionOpensOverTheCard)
{
    const QRegularExpression ficha(QStringLiteral("^Consulta Movimientos de Artículos$"));
    corridas({QSize(1024, 768)}, 6, [&](PantallaX& x, const QString& datos) {
        QProcess& p = x.Arranca(QStringLiteral(KELO_FICHASTOCK), {kLineaDemo.first() + QStringLiteral("@IdArticulo=7;")},
                                entorno(datos));
        const auto v = x.EsperaVentana(ficha);
        ASSERT_TRUE(v) << x.Salida(p).toStdString();
        // The card's first run over: its warehouse panel (yellow rows) painted.
        ASSERT_TRUE(PantallaX::Espera([&] {
            const QImage columna = x.Captura(QRect(v->lugar.x() + 30, v->lugar.y(), 1, v->lugar.height()));
            for (int y = 0; y < columna.height(); ++y) {
                const QRgb c = columna.pixel(0, y);
                if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80)
                    return true;
            }
            return false;
        })) << "the warehouse panel was not painted";
        testsupport::OtroPrograma otro(datos + QStringLiteral("/demo/DEMO.db"), testsupport::BloqueoAjeno::Exclusivo);
        x.Enfoca(*v);
        x.Teclas({QStringLiteral("F9"), QStringLiteral("Escape")});
        const auto pregunta = x.EsperaVentana(QRegularExpression(QStringLiteral("^Aviso al operador$")));
        ASSERT_TRUE(pregunta) << x.Salida(p).toStdString();
        x.Enfoca(*pregunta);
        x.Teclas({QStringLiteral("Return")});
        EXPECT_EQ(cajaCentrada(x, p, QRegularExpression(QStringLiteral("^Error .*AbrirRecordset")), ficha), QString());
        termina(x, p);
        otro.libera();
    });
}

#else

TEST(CajasEnPantalla, NeedsThePrograms)
{
    GTEST_SKIP() << "the fichastock and KeloArticulos programs are not built";
}

#endif

} // namespace
