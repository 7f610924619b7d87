// The temporary file a writer of whole files (vb::ArchivoEntero) writes
// into: writes go through a buffer of its own to the file, and the first
// failure is kept with the system's reason. A file rewritten in place keeps
// what is written in memory instead.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include "platform/vb/ArchivoEntero.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vb {

class ArchivoEntero::Escritura : public QIODevice {
public:
    ~Escritura() override { cierraSinMas(); }

#ifdef Q_OS_UNIX
    // Creates `ruta` (none there before), with the owner, group and
    // permissions of `anterior` when it replaces that file; false with errno
    // (EEXIST: another name is to be tried).
    bool crea(const QString& ruta, const struct stat* anterior);
#else
    bool crea(const QString& ruta, const void*);
#endif

    // Keeps everything written in memory (no file), for a file rewritten
    // where it is; contenido() is what was written.
    bool abreEnMemoria();
    const QByteArray& contenido() const { return buffer_; }

    // Writes what is left, takes the file to the disk and closes it (the
    // writer's lock stays); the first failure's number (0 when none).
    int termina();

    void cierraSinMas();

    // Closes the file and lets go of the writer's lock, the device staying
    // open for the writer that holds it (whose further writes fail).
    void sueltaArchivo();

#ifdef Q_OS_UNIX
    // The open file's status; false when it is closed or cannot be read.
    bool estado(struct stat& st) const { return fd_ >= 0 && ::fstat(fd_, &st) == 0; }
#endif

    // The first failure's number (0 when none).
    int error() const { return error_; }
    // Called at the first failed write.
    std::function<void()> alFallar;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* datos, qint64 largo) override;

private:
    static constexpr qsizetype kBuffer = 64 * 1024;

    // Writes the buffer to the file; false with errno.
    bool vacia();

#ifdef Q_OS_UNIX
    int fd_ = -1;
    int cerrojo_ = -1;   // the writer's lock
#else
    QFile archivo_;
#endif
    QByteArray buffer_;
    int error_ = 0;
    bool enMemoria_ = false;
};

} // namespace vb
