#include "platform/vb/EscrituraTemporal.h"

#include "platform/vb/ArchivoEnteroComun.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vb {

using namespace entero;

#ifdef Q_OS_UNIX
bool ArchivoEntero::Escritura::crea(const QString& ruta, const struct stat* anterior)
{
    const QByteArray n = nativo(ruta);
    fd_ = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0)
        return false;
    // The writer's lock tells that the file is being written. It is held
    // through a handle of its own until the file has its name or is gone
    // (closing the file to finish it lets go of nothing). A clean-up that
    // took the file between its making and the lock removes it: then
    // another name.
    // (A file system that keeps no locks gives none: the file is
    // written all the same.)
    struct stat abierto {}, nombrado {};
    const bool tomado = ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (tomado || ::fstat(fd_, &abierto) != 0 || ::lstat(n.constData(), &nombrado) != 0
        || !mismoArchivo(abierto, nombrado)) {
        cierraSinMas();
        errno = EEXIST;
        return false;
    }
    cerrojo_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (cerrojo_ < 0) {
        const int numero = errno;
        ::unlink(n.constData());
        cierraSinMas();
        errno = numero;
        return false;
    }
    if (anterior) {
        // The owner and group where this process may give them (a user
        // gives only a group of his own), then the permissions, which a
        // change of owner may have cut.
        if (::fchown(fd_, anterior->st_uid, anterior->st_gid) != 0)
            (void)::fchown(fd_, uid_t(-1), anterior->st_gid);
        ::fchmod(fd_, anterior->st_mode & 07777);
    }
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}
#else
bool ArchivoEntero::Escritura::crea(const QString& ruta, const void*)
{
    archivo_.setFileName(ruta);
    if (!archivo_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        errno = EACCES;
        return false;
    }
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}
#endif

bool ArchivoEntero::Escritura::abreEnMemoria()
{
    enMemoria_ = true;
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

int ArchivoEntero::Escritura::termina()
{
    if (enMemoria_) {
        QIODevice::close();
        return error_;
    }
    if (error_ == 0 && !vacia())
        error_ = errno ? errno : EIO;
#ifdef Q_OS_UNIX
    if (fd_ >= 0) {
        if (error_ == 0 && ::fsync(fd_) != 0)
            error_ = errno;
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
            error_ = errno;
        fd_ = -1;
    }
#else
    if (archivo_.isOpen()) {
        if (error_ == 0 && !archivo_.flush())
            error_ = EIO;
        archivo_.close();
    }
#endif
    QIODevice::close();
    return error_;
}

void ArchivoEntero::Escritura::cierraSinMas()
{
    sueltaArchivo();
    if (isOpen())
        QIODevice::close();
}

void ArchivoEntero::Escritura::sueltaArchivo()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (cerrojo_ >= 0)
        ::close(cerrojo_);
    cerrojo_ = -1;
#else
    archivo_.close();
#endif
}

qint64 ArchivoEntero::Escritura::writeData(const char* datos, qint64 largo)
{
    if (error_ != 0)
        return -1;
    buffer_.append(datos, largo);
    if (!enMemoria_ && buffer_.size() >= kBuffer && !vacia()) {
        error_ = errno ? errno : EIO;
        buffer_.clear();
        if (alFallar)
            alFallar();
        return -1;
    }
    return largo;
}

bool ArchivoEntero::Escritura::vacia()
{
    qsizetype hecho = 0;
    while (hecho < buffer_.size()) {
        errno = 0;
#ifdef Q_OS_UNIX
        const ssize_t n = ::write(fd_, buffer_.constData() + hecho, size_t(buffer_.size() - hecho));
        if (n < 0 && errno == EINTR)
            continue;
#else
        const qint64 n = archivo_.write(buffer_.constData() + hecho, buffer_.size() - hecho);
#endif
        if (n <= 0) {
            buffer_.remove(0, hecho);
            return false;
        }
        hecho += qsizetype(n);
    }
    buffer_.clear();
    return true;
}

} // namespace vb
