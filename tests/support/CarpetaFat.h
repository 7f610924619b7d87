// A folder on a FAT file system, as a memory stick or some network shares
// are: it has neither hard links nor a rename that refuses to replace a file
// (renameat2 RENAME_NOREPLACE). An image made by mkfs.vfat (dosfstools),
// mounted for writing through FUSE by fusefat, as root (both programs are in
// the Makefile's packages); where that cannot be done, porque() says why
// (for GTEST_SKIP). Unmounted, and the image removed, at its end.
#pragma once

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

class CarpetaFat {
public:
    CarpetaFat()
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
        // In the foreground, so that its end can be waited for; what it
        // says goes to a file (a pipe nobody reads would stop it once full).
        const QString registro = dir_.filePath(QStringLiteral("fusefat.log"));
        montador_.setProcessChannelMode(QProcess::MergedChannels);
        montador_.setStandardOutputFile(registro);
        montador_.start(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), imagen, path()});
        constexpr long kFuse = 0x65735546;
        for (QDeadlineTimer plazo(30000); !plazo.hasExpired(); QThread::msleep(10)) {
            struct statfs s {};
            if (::statfs(QFile::encodeName(path()).constData(), &s) == 0 && long(s.f_type) == kFuse) {
                montada_ = true;
                return;
            }
            if (montador_.state() == QProcess::NotRunning)
                break;
        }
        QFile dicho(registro);
        porque_ = QStringLiteral("fusefat did not mount the image: ")
                  + QString::fromLocal8Bit(dicho.open(QIODevice::ReadOnly) ? dicho.readAll() : QByteArray());
        montador_.kill();
        montador_.waitForFinished();
#else
        porque_ = QStringLiteral("no FUSE on this system");
#endif
    }
    ~CarpetaFat()
    {
#ifdef Q_OS_LINUX
        if (montada_ && ::umount2(QFile::encodeName(path()).constData(), 0) != 0)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
        if (montador_.state() != QProcess::NotRunning && !montador_.waitForFinished(30000)) {
            montador_.kill();
            montador_.waitForFinished();
        }
#endif
    }
    CarpetaFat(const CarpetaFat&) = delete;
    CarpetaFat& operator=(const CarpetaFat&) = delete;

    bool montada() const { return montada_; }
    QString porque() const { return porque_; }
    QString path() const { return dir_.filePath(QStringLiteral("fat")); }
    QString file(const QString& nombre) const { return path() + QLatin1Char('/') + nombre; }

private:
    QTemporaryDir dir_;
    QProcess montador_;
    bool montada_ = false;
    QString porque_;
};

} // namespace testsupport
