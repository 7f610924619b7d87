// Shared helpers of the test programs.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Called once by the test main before the tests run.
void installGlobalEnvironment();

// A fresh folder that lives as long as the object; path() has no trailing slash.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
