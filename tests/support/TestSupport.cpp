/*
 * Gives the test programs their file helpers, scoped environment changes and process-wide setup.
 * The application and data folders both hang from one temporary folder held by processDir(), which
 * installGlobalEnvironment() publishes through the environment before tests run. Conditional
 * blocks add the statement log and prompt setup only in programs built with those layers.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef KELO_HAVE_PROMPT
#include "platform/prompt/ScriptedPrompt.h"
#endif
#ifdef KELO_HAVE_ADO
#include "platform/ado/Ado.h"
#endif

namespace testsupport {

namespace {

QTemporaryDir& processDir()
{
    // Made on the first call, with the temporary path of that moment, so TMPDIR must already be
    // set by then; later calls return the same folder.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kelo-test-XXXXXX"));
    return dir;
}

} // namespace

ScratchDir::ScratchDir()
{
    EXPECT_TRUE(dir_.isValid());
}

QString ScratchDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    EXPECT_TRUE(writeFile(path, bytes)) << path.toStdString();
    return path;
}

EnvScope::EnvScope(const char* name, const QString& value) : name_(name)
{
    // Kept apart from the value so that a variable that was set but empty comes back empty instead
    // of being removed.
    wasSet_ = qEnvironmentVariableIsSet(name);
    saved_ = qgetenv(name);
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toLocal8Bit());
}

EnvScope::~EnvScope()
{
    // Scopes on the same name must end in reverse order, since each restores what it found.
    if (wasSet_)
        qputenv(name_.constData(), saved_);
    else
        qunsetenv(name_.constData());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QStringList filesUnder(const QString& folder, const QString& pattern)
{
    QStringList r;
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

QString appDir()
{
    return processDir().path();
}

QString dataDir()
{
    return processDir().path() + QStringLiteral("/data");
}

void installGlobalEnvironment()
{
    QTemporaryDir& dir = processDir();
    if (!dir.isValid()) {
        ADD_FAILURE() << "cannot create the temporary application folder";
    } else {
        QDir().mkpath(dataDir());
        qputenv("KELO_APPDIR", appDir().toLocal8Bit());
        qputenv("KELO_DATADIR", dataDir().toLocal8Bit());
    }
#ifdef KELO_HAVE_ADO
    // The tests read whole statement logs; the program keeps only the last statements.
    ado::Connection::setCompleteStatementLog(true);
#endif
#ifdef KELO_HAVE_PROMPT
    prompt::setFailureSink([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    // Lives for the whole run: any prompt no test scripted fails the running test.
    static prompt::ScriptedPrompt unexpected;
#endif
}

// Some compilers define a macro for the sanitizer, others answer through __has_feature. That test
// is nested because a preprocessor without __has_feature could not parse it in the same condition.
bool conSanitizador()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

int lentitud()
{
    return conSanitizador() ? 3 : 1;
}

} // namespace testsupport
