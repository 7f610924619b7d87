// Shared helpers of the test programs.
//
// The test main calls installGlobalEnvironment() once: from then on
// - every message box, input box or program end that a test did not script
//   with its own prompt::ScriptedPrompt fails that test (a process-wide
//   ScriptedPrompt with no expectations is installed, and ScriptedPrompt
//   failures are reported with ADD_FAILURE);
// - KELO_APPDIR and KELO_DATADIR name a temporary folder of this process
//   (appDir(), appDir()/data), so nothing is written beside the executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>
#include <QTemporaryDir>

// Readable failure messages for texts in every test program.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

// Called once by the test main before the tests run.
void installGlobalEnvironment();

// The per-process application folder (KELO_APPDIR) and data folder (KELO_DATADIR).
QString appDir();
QString dataDir();

// A fresh folder that lives as long as the object; path() has no trailing slash.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes to the file `name` (sub-folders are created); returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// Sets (or with a null value removes) an environment variable for the
// lifetime of the object, restoring the previous state afterwards.
class EnvScope {
public:
    EnvScope(const char* name, const QString& value);
    ~EnvScope();
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    QByteArray name_;
    QByteArray saved_;
    bool wasSet_ = false;
};

// Whole file contents; empty when the file is missing.
QByteArray readFile(const QString& path);
// Writes the file (sub-folders created); false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// The files whose names match `pattern` under `folder`, at any depth
// (hidden ones too; links to folders are not followed).
QStringList filesUnder(const QString& folder, const QString& pattern);

// True in the address sanitizer's build: its allocator runs every program
// several times slower and keeps freed memory aside for a while.
bool conSanitizador();
// How many times slower than a plain build the programs run: 3 in the
// address sanitizer's build, else 1. Bounds on waits and on the time
// between two passes of the events are that many times longer.
int lentitud();

} // namespace testsupport
