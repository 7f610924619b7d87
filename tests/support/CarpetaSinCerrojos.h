// A folder on a file system that keeps no locks, as some network shares
// mounted without them: every flock of a file there fails (ENOLCK), while
// files are made, written, renamed and removed as anywhere. A passthrough
// of a temporary folder mounted through FUSE by
// tests/support/programas/sin_cerrojos.py (python3-fusepy, which the
// Makefile installs), as root; where that cannot be done, porque() says why
// (for GTEST_SKIP). Unmounted, with all it holds, at its end.
#pragma once

#include "support/MontajeFuse.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace testsupport {

class CarpetaSinCerrojos : public CarpetaMontada {
public:
    CarpetaSinCerrojos() : CarpetaMontada(QStringLiteral("montada"))
    {
#ifdef Q_OS_LINUX
        const QString python = QStringLiteral("/usr/bin/python3");
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            porque_ = QStringLiteral("mounting a file system through FUSE needs root and /dev/fuse");
            return;
        }
        QProcess prueba;
        prueba.start(python, {QStringLiteral("-c"), QStringLiteral("import fusepy")});
        if (!prueba.waitForFinished(60000) || prueba.exitStatus() != QProcess::NormalExit || prueba.exitCode() != 0) {
            porque_ = QStringLiteral("python3-fusepy is not installed");
            return;
        }
        QDir d(dir_.path());
        if (!dir_.isValid() || !d.mkdir(QStringLiteral("origen")) || !d.mkdir(QStringLiteral("montada"))) {
            porque_ = QStringLiteral("no temporary folder");
            return;
        }
        QString dicho;
        if (!montaje_.monta(python, {QStringLiteral(KELO_SIN_CERROJOS), dir_.filePath(QStringLiteral("origen")), path()},
                            path(), dir_.filePath(QStringLiteral("fuse.log")), dicho))
            porque_ = QStringLiteral("the file system without locks did not mount: ") + dicho;
        montada_ = porque_.isEmpty();
#else
        porque_ = QStringLiteral("no FUSE on this system");
#endif
    }
};

} // namespace testsupport
