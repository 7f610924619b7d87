// A file system mounted through FUSE by a program run in the foreground (so
// that its end can be waited for), for the test folders on such file systems
// (CarpetaFat, CarpetaSinCerrojos). Unmounted at its end, and the program
// waited for.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/vfs.h>
#endif

namespace testsupport {

class MontajeFuse {
public:
    MontajeFuse() = default;
    ~MontajeFuse()
    {
#ifdef Q_OS_LINUX
        if (montada_ && ::umount2(QFile::encodeName(punto_).constData(), 0) != 0)
            ::umount2(QFile::encodeName(punto_).constData(), MNT_DETACH);
        if (montador_.state() != QProcess::NotRunning && !montador_.waitForFinished(30000)) {
            montador_.kill();
            montador_.waitForFinished();
        }
#endif
    }
    MontajeFuse(const MontajeFuse&) = delete;
    MontajeFuse& operator=(const MontajeFuse&) = delete;

    // Runs `programa` with `argumentos`, which mounts at `punto`, what it
    // says going to the file `registro` (a pipe nobody reads would stop it
    // once full), and waits (at most 30 s) for the mount. False otherwise,
    // with what the program said in `dicho`.
    bool monta(const QString& programa, const QStringList& argumentos, const QString& punto, const QString& registro,
               QString& dicho)
    {
        punto_ = punto;
#ifdef Q_OS_LINUX
        montador_.setProcessChannelMode(QProcess::MergedChannels);
        montador_.setStandardOutputFile(registro);
        montador_.start(programa, argumentos);
        constexpr long kFuse = 0x65735546;
        for (QDeadlineTimer plazo(30000); !plazo.hasExpired(); QThread::msleep(10)) {
            struct statfs s {};
            if (::statfs(QFile::encodeName(punto).constData(), &s) == 0 && long(s.f_type) == kFuse)
                return montada_ = true;
            if (montador_.state() == QProcess::NotRunning)
                break;
        }
        QFile f(registro);
        dicho = QString::fromLocal8Bit(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        montador_.kill();
        montador_.waitForFinished();
#else
        Q_UNUSED(programa);
        Q_UNUSED(argumentos);
        Q_UNUSED(registro);
        dicho = QStringLiteral("no FUSE on this system");
#endif
        return false;
    }

private:
    QProcess montador_;
    QString punto_;
    bool montada_ = false;
};

// A folder on such a file system: the sub-folder `punto` of a temporary
// folder, which the test folder mounts (montaje_) and says why not (porque_).
class CarpetaMontada {
public:
    explicit CarpetaMontada(const QString& punto) : punto_(punto) {}
    CarpetaMontada(const CarpetaMontada&) = delete;
    CarpetaMontada& operator=(const CarpetaMontada&) = delete;

    bool montada() const { return montada_; }
    QString porque() const { return porque_; }
    QString path() const { return dir_.filePath(punto_); }
    QString file(const QString& nombre) const { return path() + QLatin1Char('/') + nombre; }

protected:
    QTemporaryDir dir_;
    MontajeFuse montaje_;
    bool montada_ = false;
    QString porque_;

private:
    QString punto_;
};

} // namespace testsupport
