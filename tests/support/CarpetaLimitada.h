// Folders where files cannot be written whole, for the tests of the files the
// program writes for the user:
//
// - CarpetaChica: a file system of its own, a few KB large (tmpfs mounted on
//   a scratch folder; only where the process may mount, as root). llena()
//   fills it to leave a number of bytes free; soloLectura() mounts it again
//   read-only. Unmounted at its end.
// - LimiteDeTamano: the process's file-size limit (RLIMIT_FSIZE) lowered for
//   its lifetime, with SIGXFSZ ignored meanwhile, so a write past the limit
//   fails with EFBIG. Needs no privilege.
// - a read-only folder: ScratchDir and QFile::setPermissions (see
//   soloLectura() below); root writes anyway, so the tests skip it as root.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace testsupport {

class CarpetaChica {
public:
    explicit CarpetaChica(int kb = 64)
    {
#ifdef Q_OS_LINUX
        if (!dir_.isValid()) {
            porque_ = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray opciones = "size=" + QByteArray::number(kb) + "k,mode=0777";
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    opciones.constData())
            != 0) {
            porque_ = QStringLiteral("mounting a small file system is not permitted here (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        montada_ = true;
#else
        porque_ = QStringLiteral("no tmpfs on this system");
#endif
    }
    ~CarpetaChica()
    {
#ifdef Q_OS_LINUX
        if (montada_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
#endif
    }
    CarpetaChica(const CarpetaChica&) = delete;
    CarpetaChica& operator=(const CarpetaChica&) = delete;

    bool montada() const { return montada_; }
    // Why it could not be mounted (for GTEST_SKIP).
    QString porque() const { return porque_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& nombre) const { return dir_.filePath(nombre); }

    // Bytes a file can still take.
    qint64 libre() const
    {
#ifdef Q_OS_LINUX
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
#else
        return -1;
#endif
    }

    // Fills the file system with a file of its own (".relleno") until at
    // most `bytes` are left free.
    void llena(qint64 bytes)
    {
        QFile f(file(QStringLiteral(".relleno")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray bloque(4096, 'x');
        while (libre() > bytes && f.write(bloque) == bloque.size()) {
        }
    }

    // The file system mounted again read-only (as a read-only medium or
    // share); false when it could not be.
    bool soloLectura()
    {
#ifdef Q_OS_LINUX
        return montada_
               && ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                      == 0;
#else
        return false;
#endif
    }

    // The files of the folder but the filler.
    QStringList archivos() const
    {
        QStringList r = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        r.removeAll(QStringLiteral(".relleno"));
        return r;
    }

private:
    QTemporaryDir dir_;
    bool montada_ = false;
    QString porque_;
};

class LimiteDeTamano {
public:
    explicit LimiteDeTamano(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        ::getrlimit(RLIMIT_FSIZE, &antes_);
        senal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit nuevo = antes_;
        nuevo.rlim_cur = rlim_t(bytes);
        activo_ = ::setrlimit(RLIMIT_FSIZE, &nuevo) == 0;
#endif
    }
    ~LimiteDeTamano()
    {
#ifdef Q_OS_LINUX
        ::setrlimit(RLIMIT_FSIZE, &antes_);
        ::signal(SIGXFSZ, senal_);
#endif
    }
    LimiteDeTamano(const LimiteDeTamano&) = delete;
    LimiteDeTamano& operator=(const LimiteDeTamano&) = delete;
    bool activo() const { return activo_; }

private:
#ifdef Q_OS_LINUX
    rlimit antes_{};
    void (*senal_)(int) = SIG_DFL;
#endif
    bool activo_ = false;
};

// True when this process writes into folders without write permission
// (root), where a read-only folder shows nothing.
inline bool escribeSinPermiso()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace testsupport
