// Entry point of every test program: a QApplication on the offscreen
// platform (widgets are real, nothing reaches a screen) and, where the prompt
// layer is built, a scripted prompt that fails the test on any message box it
// was not told about.
//
// The run gets a temporary folder of its own (TMPDIR, and so QDir::tempPath()
// and the program's auxiliary folder, point into it), removed with everything
// in it when the run ends: workbooks, error logs and Qt's own temporary files
// never pile up in the system's temporary folder.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray temporalDelSistema = qgetenv("TMPDIR");
    auto carpetaDeLaCorrida = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelo-run-XXXXXX"));
    if (carpetaDeLaCorrida->isValid())
        qputenv("TMPDIR", QFile::encodeName(carpetaDeLaCorrida->path()));
    int resultado = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("fichastock"));
        ::testing::InitGoogleTest(&argc, argv);
        testsupport::installGlobalEnvironment();
        resultado = RUN_ALL_TESTS();
    }
    if (temporalDelSistema.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporalDelSistema);
    carpetaDeLaCorrida.reset();   // removes the folder and all it holds
    return resultado;
}
