#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/vb/App.h"
#include "support/TestSupport.h"

TEST(App, FoldersComeFromTheEnvironmentOrTheExecutable)
{
    // The test main points both folders at a temporary folder of this process.
    EXPECT_EQ(vb::App::Path(), testsupport::appDir());
    EXPECT_EQ(vb::App::DataPath(), testsupport::dataDir());
    {
        testsupport::EnvScope app("KELO_APPDIR", QStringLiteral("/srv/kelo/"));
        testsupport::EnvScope data("KELO_DATADIR", QString());
        EXPECT_EQ(vb::App::Path(), QStringLiteral("/srv/kelo"));
        EXPECT_EQ(vb::App::DataPath(), QStringLiteral("/srv/kelo/data"));
    }
    {
        testsupport::EnvScope app("KELO_APPDIR", QString());
        EXPECT_EQ(vb::App::Path(), QCoreApplication::applicationDirPath());
    }
    EXPECT_EQ(vb::App::EXEName(), QStringLiteral("test_vb"));
}

TEST(App, FilesAreFoundWithoutRegardToCase)
{
    testsupport::ScratchDir dir;
    const QString ini = dir.write(QStringLiteral("HQ742vt.INI"), "x");
    const QString rpt = dir.write(QStringLiteral("Reportes/Fc.RPT"), "x");
    const QString lower = dir.write(QStringLiteral("dup.txt"), "x");
    dir.write(QStringLiteral("DUP.TXT"), "x");

    const struct {
        QString name;
        QString found;
    } cases[] = {
        {QStringLiteral("hq742VT.ini"), ini},
        {QStringLiteral("HQ742vt.INI"), ini},
        {QStringLiteral("reportes\\FC.rpt"), rpt},
        {QStringLiteral("REPORTES/fc.RPT"), rpt},
        {QStringLiteral("dup.txt"), lower},              // the exact name wins
        {QStringLiteral("reportes"), dir.file(QStringLiteral("Reportes"))},
        {QStringLiteral("missing.ini"), QString()},
        {QStringLiteral("nada\\Fc.rpt"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::findFile(dir.path(), c.name), c.found) << c.name.toStdString();

    // Every part of the path is matched without case, from "/" too.
    EXPECT_EQ(vb::findFile(QStringLiteral("/"), dir.path().toUpper() + QStringLiteral("/HQ742VT.ini")), ini);
    // Where nothing matches, the existing folders still match without case.
    EXPECT_EQ(vb::resolveFile(dir.path(), QStringLiteral("REPORTES\\nuevo.txt")),
              dir.file(QStringLiteral("Reportes/nuevo.txt")));
    EXPECT_EQ(vb::resolveFile(dir.path(), QStringLiteral("hq742vt.ini")), ini);
    EXPECT_EQ(vb::resolveFile(dir.path(), QStringLiteral("Otro\\a.txt")), dir.file(QStringLiteral("Otro/a.txt")));
    EXPECT_EQ(vb::toLocalSeparators(QStringLiteral("C:\\KELO\\hq742VT.INI")), QStringLiteral("/KELO/hq742VT.INI"));
}

TEST(App, DoEventsLetsPendingEventsThrough)
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    vb::DoEvents();
    EXPECT_TRUE(fired);
}

TEST(App, DoEventsUnderAPacedWorkLetsEventsThroughOncePerInterval)
{
    int fired = 0;
    const auto post = [&] { QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++fired; }, Qt::QueuedConnection); };
    {
        const vb::EventosEspaciados espaciados(60000);
        post();
        vb::DoEvents();   // the first call of the work lets them through
        EXPECT_EQ(fired, 1);
        post();
        vb::DoEvents();   // inside the interval: left for the next turn
        vb::DoEvents();
        EXPECT_EQ(fired, 1);
        {
            const vb::EventosEspaciados otra(0);   // the innermost counts
            vb::DoEvents();
            EXPECT_EQ(fired, 2);
        }
        post();
        vb::DoEvents();
        EXPECT_EQ(fired, 2);
    }
    vb::DoEvents();   // the work over: every call lets them through
    EXPECT_EQ(fired, 3);
}

TEST(App, DoEventsLetsNoEventThroughWhileAWorkRunsWhole)
{
    int fired = 0;
    const auto post = [&] { QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++fired; }, Qt::QueuedConnection); };
    {
        const vb::SinEventos entera;
        post();
        vb::DoEvents();
        {
            const vb::EventosEspaciados espaciados(0);   // a paced work inside it lets none through either
            vb::DoEvents();
        }
        EXPECT_EQ(fired, 0);
    }
    vb::DoEvents();
    EXPECT_EQ(fired, 1);
}
