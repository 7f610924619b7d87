// The real article program (KeloArticulos) on a real X screen of its own
// (Xvfb), used as a user uses it: keys typed through the X server by
// xdotool. What it did is read back from what it left: the shop's rows and
// its INI file. Skipped, saying why, where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "db/sqlite/DemoGenerator.h"
#include "support/PantallaX.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/OtroPrograma.h"

namespace {

#ifdef KELO_ARTICULOS_EXE

using testsupport::PantallaX;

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
TEST(ArticulosEnPantalla, TypingAndAltMDuringTheSavesLockWaitAreNotLost)
{
    if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    testsupport::ScratchDir datos;
    testsupport::ScratchDir app;
    testsupport::ScratchDir casa;
    dbschema::DemoOptions o;
    o.dataFolder = datos.path();
    o.size = QStringLiteral("small");
    o.until = QDate::currentDate();
    dbschema::generateDemo(o);
    const QString tienda = datos.file(QStringLiteral("demo/DEMO.db"));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KELO_APPDIR"), app.path());
    e.insert(QStringLiteral("KELO_DATADIR"), datos.path());
    e.insert(QStringLiteral("HOME"), casa.path());
    e.insert(QStringLiteral("TMPDIR"), casa.path());
    e.remove(QStringLiteral("XDG_CONFIG_HOME"));

    PantallaX x(QSize(1024, 768));
    ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
    QProcess& p = x.Arranca(QStringLiteral(KELO_ARTICULOS_EXE),
                            {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;")}, e);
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

    auto otro = std::make_unique<testsupport::OtroPrograma>(tienda, testsupport::BloqueoAjeno::Exclusivo);
    x.Teclas({QStringLiteral("F2")});
    x.Escribe(QStringLiteral(" COCIDO"));
    x.Teclas({QStringLiteral("alt+m")});
    const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^(?!Articulos$).")));
    ASSERT_TRUE(caja) << x.Salida(p).toStdString();
    otro->libera();
    x.Enfoca(*caja);
    x.Teclas({QStringLiteral("Return")});
    // The dialog has the focus back once the box is gone, as a window
    // manager gives it (there is none on this screen).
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
    EXPECT_EQ(testsupport::filasDe(tienda, QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE "
                                                          "trim(CodigoBarra) = '7790999'")),
              QStringList{QStringLiteral("MATE COCIDO")});
    EXPECT_EQ(mantenerValores(ini), QStringLiteral("1"));
}

#else

TEST(ArticulosEnPantalla, NeedsTheProgram)
{
    GTEST_SKIP() << "the article program is not built";
}

#endif

} // namespace
