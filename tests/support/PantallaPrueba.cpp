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

QString medida(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

} // namespace

bool EnPantallaDe(const QSize& tamano)
{
    if (qEnvironmentVariable(kVariable) == medida(tamano)) {
        const QScreen* pantalla = QGuiApplication::primaryScreen();
        EXPECT_TRUE(pantalla && pantalla->geometry().size() == tamano) << "the screen is not " << medida(tamano).toStdString();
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
    entorno.insert(QString::fromLatin1(kVariable), medida(tamano));
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + nombre});
    JuzgaHijo(p, QDeadlineTimer(kPlazoMs), QStringLiteral("on a ") + medida(tamano) + QStringLiteral(" screen"));
    return false;
}

} // namespace testsupport
