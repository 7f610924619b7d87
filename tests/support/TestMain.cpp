// Entry point of every test program: a QApplication on the offscreen
// platform (widgets are real, nothing reaches a screen) and, where the prompt
// layer is built, a scripted prompt that fails the test on any message box it
// was not told about.
//
// The run gets a temporary folder of its own (TMPDIR, and so QDir::tempPath()
// and the program's auxiliary folder, point into it), removed with everything
// in it when the run ends: workbooks, error logs and Qt's own temporary files
// never pile up in the system's temporary folder. It is also the run's home
// (HOME): exported workbooks go to the user's documents folder, and a test
// run leaves none in the real one.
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
    const QByteArray casaDelUsuario = qgetenv("HOME");
    auto carpetaDeLaCorrida = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelo-run-XXXXXX"));
    if (carpetaDeLaCorrida->isValid()) {
        qputenv("TMPDIR", QFile::encodeName(carpetaDeLaCorrida->path()));
        QDir(carpetaDeLaCorrida->path()).mkpath(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(carpetaDeLaCorrida->path() + QStringLiteral("/home")));
        qunsetenv("XDG_CONFIG_HOME");
        // The user's cache folder is the one in the run's home, unless this
        // run is a child of a test run, whose test may give its children one
        // to share (programs of one user).
        if (!qEnvironmentVariableIsSet("KELO_CORRIDA_DE_PRUEBAS"))
            qunsetenv("XDG_CACHE_HOME");
        qputenv("KELO_CORRIDA_DE_PRUEBAS", "1");
    }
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
    if (!casaDelUsuario.isNull())
        qputenv("HOME", casaDelUsuario);
    carpetaDeLaCorrida.reset();   // removes the folder and all it holds
    return resultado;
}
