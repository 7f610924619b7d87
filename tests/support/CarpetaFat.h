// A folder on a FAT file system, as a memory stick or some network shares
// are: it has neither hard links nor a rename that refuses to replace a file
// (renameat2 RENAME_NOREPLACE). An image made by mkfs.vfat (dosfstools),
// mounted for writing through FUSE by fusefat, as root (both programs are in
// the Makefile's packages); where that cannot be done, porque() says why
// (for GTEST_SKIP). Unmounted, and the image removed, at its end.
#pragma once

#include "support/MontajeFuse.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace testsupport {

class CarpetaFat : public CarpetaMontada {
public:
    CarpetaFat() : CarpetaMontada(QStringLiteral("fat"))
    {
#ifdef Q_OS_LINUX
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            porque_ = QStringLiteral("mounting a FAT file system through FUSE needs root and /dev/fuse");
            return;
        }
        if (mkfs.isEmpty() || fusefat.isEmpty()) {
            porque_ = QStringLiteral("mkfs.vfat (dosfstools) or fusefat is not installed");
            return;
        }
        if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("fat"))) {
            porque_ = QStringLiteral("no temporary folder");
            return;
        }
        const QString imagen = dir_.filePath(QStringLiteral("fat.img"));
        QFile f(imagen);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(16 * 1024 * 1024)) {
            porque_ = QStringLiteral("no room for the image");
            return;
        }
        f.close();
        QProcess formato;
        formato.start(mkfs, {imagen});
        if (!formato.waitForFinished(60000) || formato.exitCode() != 0) {
            porque_ = QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(formato.readAllStandardError());
            return;
        }
        QString dicho;
        if (!montaje_.monta(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), imagen, path()},
                            path(), dir_.filePath(QStringLiteral("fusefat.log")), dicho))
            porque_ = QStringLiteral("fusefat did not mount the image: ") + dicho;
        montada_ = porque_.isEmpty();
#else
        porque_ = QStringLiteral("no FUSE on this system");
#endif
    }
};

} // namespace testsupport
