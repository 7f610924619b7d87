// The user's cache folder by the desktop's rules, and never at the file
// system's root, relative to the working folder, or under a home folder that
// is not there.
#include "platform/vb/CarpetaUsuario.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

using testsupport::EnvScope;
using testsupport::ScratchDir;

namespace {

// Asks the system for the effective user's account entry rather than reading HOME, so the answer
// stays the same while the test changes HOME. It is a null string when there is no entry, the
// entry names no folder or that folder does not exist, and the callers then expect no cache folder
// at all.
QString homeDeLaCuenta()
{
#ifdef Q_OS_UNIX
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir && QDir(QFile::decodeName(pw->pw_dir)).exists() ? QFile::decodeName(pw->pw_dir)
                                                                             : QString();
#else
    return QString();
#endif
}

} // namespace

TEST(CarpetaUsuario, TheCacheFolderFollowsTheDesktopsRulesAndIsNeverMadeUp)
{
    const ScratchDir d;
    const QString cuenta = homeDeLaCuenta();
    const QString nulo;   // a null value removes the variable
    struct Caso {
        const char* que;
        QString xdg, home;
        QString esperada;
    };
    // The scratch folder exists but "nadie" inside it does not, so that row has an absolute HOME
    // and still expects an empty answer. An XDG folder not yet made is accepted, since only HOME
    // has to exist.
    const Caso casos[] = {
        {"an absolute XDG_CACHE_HOME", d.file("cache"), d.path(), d.file("cache")},
        {"an absolute XDG_CACHE_HOME that is not there yet", d.file("nueva/cache"), d.path(), d.file("nueva/cache")},
        {"a relative XDG_CACHE_HOME is ignored", QStringLiteral("cache"), d.path(), d.file(".cache")},
        {"an empty XDG_CACHE_HOME is ignored", QString(""), d.path(), d.file(".cache")},
        {"no XDG_CACHE_HOME", nulo, d.path(), d.file(".cache")},
        {"a HOME that is not there", nulo, d.file("nadie"), QString()},
        {"a relative HOME", nulo, QStringLiteral("casa"), QString()},
        {"no HOME: the account's home folder", nulo, nulo,
         cuenta.isEmpty() ? QString() : QDir(cuenta).filePath(QStringLiteral(".cache"))},
        {"an empty HOME: the account's home folder", nulo, QString(""),
         cuenta.isEmpty() ? QString() : QDir(cuenta).filePath(QStringLiteral(".cache"))},
    };
    for (const Caso& c : casos) {
        // Both variables are set or removed in each turn, so no row depends on the environment the
        // tests were started in.
        const EnvScope xdg("XDG_CACHE_HOME", c.xdg);
        const EnvScope home("HOME", c.home);
        EXPECT_EQ(vb::CarpetaCacheUsuario(), c.esperada) << c.que;
        EXPECT_NE(vb::CarpetaCacheUsuario(), QStringLiteral("/.cache")) << c.que;
    }
    // Nothing was made by asking.
    EXPECT_FALSE(QDir(d.file("nueva")).exists());
    // Both paths were answers in the table above, so a function that created the folder it
    // returned would fail here.
    EXPECT_FALSE(QDir(d.file(".cache")).exists());
}
