// The start of the tests' X servers, one test program at a time.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "support/PantallaX.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kTurnos = "KELO_PRUEBA_TURNOS";
constexpr const char* kTemporalDelOtro = "KELO_PRUEBA_TEMPORAL_DEL_OTRO";

} // namespace

// Two test programs, each with a temporary folder of its run's own, start
// their servers in turns: while this one holds the start, the other (this
// test again, in a process of its own) asks for it and gets it only once
// this one has let it go.
TEST(ServidoresX, DosProgramasConTemporalesPropiosArrancanPorTurnos)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString turnos = qEnvironmentVariable(kTurnos);
        ASSERT_NE(QDir::tempPath(), qEnvironmentVariable(kTemporalDelOtro));
        ASSERT_TRUE(testsupport::writeFile(turnos + QStringLiteral("/pide"), QByteArray()));
        const testsupport::ArranqueDeServidoresX arranque;
        ASSERT_TRUE(arranque.Tenido());
        EXPECT_TRUE(QFileInfo::exists(turnos + QStringLiteral("/suelta")))
            << "the start was had while the other program held it";
        return;
    }
    QTemporaryDir turnos(QDir::tempPath() + QStringLiteral("/turnos-XXXXXX"));
    QTemporaryDir temporalDelHijo(QDir::tempPath() + QStringLiteral("/temporal-XXXXXX"));
    ASSERT_TRUE(turnos.isValid() && temporalDelHijo.isValid());
    std::unique_ptr<QProcess> hijo;
    {
        const testsupport::ArranqueDeServidoresX arranque;
        ASSERT_TRUE(arranque.Tenido());
        hijo = testsupport::ArrancaHijo(0,
                                        {{QString::fromLatin1(kTurnos), turnos.path()},
                                         {QString::fromLatin1(kTemporalDelOtro), QDir::tempPath()}},
                                        temporalDelHijo.path());
        ASSERT_TRUE(testsupport::PantallaX::Espera(
            [&] { return QFileInfo::exists(turnos.filePath(QStringLiteral("pide"))) || hijo->state() == QProcess::NotRunning; },
            60000));
        // The other is asking by now: had it the start, it finds no "suelta".
        QThread::msleep(300);
        ASSERT_TRUE(testsupport::writeFile(turnos.filePath(QStringLiteral("suelta")), QByteArray()));
    }
    testsupport::JuzgaHijo(*hijo, QDeadlineTimer(120000), QStringLiteral("the other program"));
}
