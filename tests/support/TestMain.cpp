// Entry point of every test program: a QApplication on the offscreen
// platform (widgets are real, nothing reaches a screen) and, where the prompt
// layer is built, a scripted prompt that fails the test on any message box it
// was not told about.
#include <gtest/gtest.h>
#include <QApplication>

#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fichastock"));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installGlobalEnvironment();
    return RUN_ALL_TESTS();
}
