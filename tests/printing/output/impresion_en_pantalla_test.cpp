// "Ver Comprobante" in the real fichastock program on an X screen of its own
// (Xvfb), used as a user uses it (tests/support/PantallaX.h): where the turn
// of the workstation's prints cannot be had the print ends with its PDF
// (KELO_REPORTES_PDF); while the print waits for the turn another program of
// the workstation holds, Esc or the window's close box end the wait, and the
// program ends, without a box; a print under another program's lock tells it
// in a box centred on the card.
//
// These tests are skipped, saying why, where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <iostream>
#include <memory>

#include "db/sqlite/DemoGenerator.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetaSinCerrojos.h"
#include "support/db/FichaEnPantalla.h"
#include "support/PantallaX.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/OtroPrograma.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(KELO_FICHASTOCK) && defined(Q_OS_UNIX)

using testsupport::PantallaX;

class ImpresionEnPantalla : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        testsupport::TiendaYFormularios(datos_.path(), QStringLiteral(KELO_FICHASTOCK), app_.path());
        QDir().mkpath(pdf());
    }

    QString pdf() const { return casa_.file(QStringLiteral("pdf")); }

    QProcessEnvironment entorno(const QString& cache) const
    {
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_.path(), datos_.path(), casa_.path());
        e.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        e.insert(QStringLiteral("KELO_REPORTES_PDF"), pdf());
        return e;
    }

    // The card of an article whose last movement is a sale's invoice (alone
    // at its moment) on screen, that movement selected: the point of "Ver
    // Comprobante" (a null point when the card did not come).
    static QPoint fichaConFactura(PantallaX& x, QProcess& p, PantallaX::Ventana& v)
    {
        v = testsupport::FichaEnPantalla(x, p);
        return v.id == 0 ? QPoint() : testsupport::VerComprobante(x, v);
    }

    // The card of that article of the shop in the data folder `datos` (the
    // test's by default).
    QProcess& arranca(PantallaX& x, const QProcessEnvironment& e, const QString& datos = QString())
    {
        const QString articulo = testsupport::ArticuloConFactura(
            (datos.isEmpty() ? datos_.path() : datos) + QStringLiteral("/demo/DEMO.db"));
        EXPECT_FALSE(articulo.isEmpty());
        return x.Arranca(QStringLiteral(KELO_FICHASTOCK),
                         {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                          + articulo + QLatin1Char(';')},
                         e);
    }

    // "Ver Comprobante": its PDF comes, and no box.
    void verComprobanteDaSuPdf(PantallaX& x, const QPoint& ver)
    {
        const int antes = testsupport::PdfsEnteros(pdf());
        x.Clic(ver);
        EXPECT_TRUE(PantallaX::Espera(
            [&] { return testsupport::PdfsEnteros(pdf()) > antes || !testsupport::OtrasVentanas(x).isEmpty(); }))
            << "no PDF and no box";
        EXPECT_EQ(testsupport::OtrasVentanas(x), QStringList());
        EXPECT_EQ(testsupport::PdfsEnteros(pdf()), antes + 1);
    }

    testsupport::ScratchDir datos_, app_, casa_;
};

// Whether a program waits for the flock of the file (a blocked lock on its
// inode in /proc/locks).
bool alguienEspera(const QString& archivo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(archivo).constData(), &st) != 0)
        return false;
    static const QRegularExpression espera(QStringLiteral("->\\s+FLOCK\\s.*:(\\d+)\\s"));
    for (const QString& linea : QString::fromLatin1(testsupport::readFile(QStringLiteral("/proc/locks"))).split(QLatin1Char('\n')))
        if (const auto m = espera.match(linea); m.hasMatch() && m.captured(1).toULongLong() == st.st_ino)
            return true;
    return false;
}

#endif

} // namespace

#if defined(KELO_FICHASTOCK) && defined(Q_OS_UNIX)

// The turn's folder on a full file system (the turn's file made but never
// written), and on one that keeps no locks (ENOLCK: a FUSE passthrough): the
// print ends with its PDF and no box, and the program ends normally.
TEST_F(ImpresionEnPantalla, VerComprobanteSinTurnoPosibleTerminaConSuPdf)
{
    struct Caso {
        const char* nombre;
        bool llena;
    };
    for (const Caso& c : {Caso{"full disk", true}, Caso{"no locks", false}}) {
        SCOPED_TRACE(c.nombre);
        std::unique_ptr<testsupport::CarpetaChica> chica;
        std::unique_ptr<testsupport::CarpetaSinCerrojos> sinCerrojos;
        QString cache, porque;
        if (c.llena) {
            chica = std::make_unique<testsupport::CarpetaChica>();
            if (chica->montada()) {
                chica->llena(0);
                cache = chica->path();
            }
            porque = chica->porque();
        } else {
            sinCerrojos = std::make_unique<testsupport::CarpetaSinCerrojos>();
            cache = sinCerrojos->montada() ? sinCerrojos->path() : QString();
            porque = sinCerrojos->porque();
        }
        if (cache.isEmpty()) {
            std::cout << "skipped: " << porque.toStdString() << std::endl;
            continue;
        }
        PantallaX x(QSize(1024, 768));
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = arranca(x, entorno(cache));
        PantallaX::Ventana v;
        const QPoint ver = fichaConFactura(x, p, v);
        ASSERT_FALSE(ver.isNull()) << x.Salida(p).toStdString();
        verComprobanteDaSuPdf(x, ver);
        x.Enfoca(v);
        x.Teclas({QStringLiteral("Escape")});
        ASSERT_TRUE(testsupport::Termina(p)) << testsupport::OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << x.Salida(p).toStdString();
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// Another program of the workstation holds the turn (here the test, on the
// turn's file the program made at its first print). The second "Ver
// Comprobante" waits for it; Esc, or the window's close box, meanwhile: the
// wait ends, the print is given up without a box, and the program ends.
TEST_F(ImpresionEnPantalla, EscOCierreDuranteLaEsperaDelTurnoTerminaElPrograma)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "close box");
        testsupport::ScratchDir cache;
        PantallaX x(QSize(1024, 768));
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = arranca(x, entorno(cache.path()));
        PantallaX::Ventana v;
        const QPoint ver = fichaConFactura(x, p, v);
        ASSERT_FALSE(ver.isNull()) << x.Salida(p).toStdString();
        verComprobanteDaSuPdf(x, ver);
        const QString carpeta = cache.file(QStringLiteral("kelo-impresion"));
        const QStringList turnos = QDir(carpeta).entryList({QStringLiteral("turno-*.lock")}, QDir::Files);
        ASSERT_EQ(turnos.size(), 1);
        const QString turno = carpeta + QLatin1Char('/') + turnos.at(0);
        const int fd = ::open(QFile::encodeName(turno).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        const int pdfs = testsupport::PdfsEnteros(pdf());
        x.Clic(ver);
        const bool espera = PantallaX::Espera([&] { return alguienEspera(turno); });
        if (esc) {
            x.Enfoca(v);
            x.Teclas({QStringLiteral("Escape")});
        } else {
            x.Cierra(v);
        }
        // Well before the wait would run out (20 s) and ask.
        const bool termino = testsupport::Termina(p, 15000);
        const QStringList cajas = testsupport::OtrasVentanas(x);
        ::flock(fd, LOCK_UN);
        ::close(fd);
        ASSERT_TRUE(espera) << "the print never waited for the turn";
        ASSERT_TRUE(termino) << cajas.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << x.Salida(p).toStdString();
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(testsupport::PdfsEnteros(pdf()), pdfs);
    }
}

// "Ver Comprobante" while another program holds the shop: the print's read
// waits for it and then tells it in a box, whose frame opens centred on the
// card's, whole on the screen, with a window manager at 1024 x 768 and at
// 1600 x 1000 and without one; three prints on each kind of screen, all at
// once, each program with a shop, a home and a cache folder of its own.
TEST_F(ImpresionEnPantalla, ElAvisoDeLaImpresionBajoElBloqueoDeOtroProgramaSeAbreSobreLaFicha)
{
    const QList<PantallaX::Clase> pantallas{
        {QSize(1024, 768)}, {QSize(1600, 1000)}, {QSize(1024, 768), PantallaX::SinGestor}};
    PantallaX::EnVarias(pantallas, 3, [&](PantallaX& x, const PantallaX::Clase&, int) {
        testsupport::ScratchDir datos, casa;
        ASSERT_TRUE(testsupport::CopiaTienda(datos_.path(), datos.path()));
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_.path(), datos.path(), casa.path());
        e.insert(QStringLiteral("XDG_CACHE_HOME"), casa.file(QStringLiteral("cache")));
        e.insert(QStringLiteral("KELO_REPORTES_PDF"), casa.path());
        QProcess& p = arranca(x, e, datos.path());
        PantallaX::Ventana v;
        const QPoint ver = fichaConFactura(x, p, v);
        ASSERT_FALSE(ver.isNull()) << x.Salida(p).toStdString();
        testsupport::OtroPrograma otro(datos.file(QStringLiteral("demo/DEMO.db")), testsupport::BloqueoAjeno::Exclusivo);
        x.Clic(ver);
        const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^Error .*AbrirRecordset")));
        ASSERT_TRUE(caja) << testsupport::OtrasVentanas(x).join(QLatin1Char('|')).toStdString() << x.Salida(p).toStdString();
        EXPECT_EQ(x.FueraDeCentro(*caja, v.marco), QString());
        otro.libera();
    });
}

#else

TEST(ImpresionEnPantalla, NeedsTheProgram)
{
    GTEST_SKIP() << "the fichastock program is not built";
}

#endif
