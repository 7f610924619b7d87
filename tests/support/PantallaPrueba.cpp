/*
 * Runs the current test again in a second process of the same program, on an offscreen screen of
 * the size asked for. The parent writes the screen's configuration, marks the child's environment
 * and hands the child to JuzgaHijo. The child meets the same call, finds the mark and goes on with
 * the test body.
 */
#include "support/PantallaPrueba.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

namespace testsupport {

namespace {

constexpr const char* kVariable = "KELO_PANTALLA_PRUEBA";
constexpr int kPlazoMs = 240000;

// Both the mark and the text of messages: 1024 by 768 gives "1024x768" at 96 dpi, "1024x768 at 128
// dpi" at 128.
QString medida(const QSize& s, int dpi)
{
    const QString m = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    return dpi == 96 ? m : m + QStringLiteral(" at %1 dpi").arg(dpi);
}

} // namespace

bool EnPantallaDe(const QSize& tamano, int dpi)
{
    if (qEnvironmentVariable(kVariable) == medida(tamano, dpi)) {
        const QScreen* pantalla = QGuiApplication::primaryScreen();
        // Qt's geometry is in scaled pixels, so it is multiplied back: 768 x 576 at a ratio of
        // 128/96 is 1024 x 768. Rounding may cost a pixel.
        const QSize puntos = pantalla ? pantalla->geometry().size() * pantalla->devicePixelRatio() : QSize();
        EXPECT_TRUE(pantalla && qAbs(puntos.width() - tamano.width()) <= 1 && qAbs(puntos.height() - tamano.height()) <= 1
                    && qRound(pantalla->logicalDotsPerInch() * pantalla->devicePixelRatio()) == dpi)
            << "the screen is not " << medida(tamano, dpi).toStdString();
        return true;
    }
    const ::testing::TestInfo* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString nombre = QString::fromLatin1(prueba->test_suite_name()) + QLatin1Char('.')
                           + QString::fromLatin1(prueba->name());
    ScratchDir dir;
    const QString config = dir.write(
        QStringLiteral("pantalla.json"),
        QStringLiteral("{\"screens\": [{\"name\": \"prueba\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                       "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
            .arg(tamano.width())
            .arg(tamano.height())
            .toUtf8());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    entorno.insert(QString::fromLatin1(kVariable), medida(tamano, dpi));
    // An inherited QT_FONT_DPI would otherwise scale the child's screen and fail its check for 96.
    if (dpi == 96)
        entorno.remove(QStringLiteral("QT_FONT_DPI"));
    else
        entorno.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + nombre});
    JuzgaHijo(p, QDeadlineTimer(kPlazoMs), QStringLiteral("on a ") + medida(tamano, dpi) + QStringLiteral(" screen"));
    return false;
}

} // namespace testsupport
