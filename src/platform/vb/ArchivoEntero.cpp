#include "platform/vb/ArchivoEntero.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#endif

namespace vb {

namespace {

// The temporary files being written, for the signal handlers to remove:
// a slot is free (0), being filled (1) or holds a name (2).
constexpr int kRanuras = 16;
#ifdef Q_OS_UNIX
constexpr size_t kLargoRuta = PATH_MAX;
#else
constexpr size_t kLargoRuta = 1024;
#endif
struct Ranura {
    std::atomic<int> estado{0};
    char ruta[kLargoRuta];
};
Ranura gRanuras[kRanuras];

int anota(const QByteArray& ruta)
{
    if (size_t(ruta.size()) >= kLargoRuta)
        return -1;
    for (int i = 0; i < kRanuras; ++i) {
        int libre = 0;
        if (!gRanuras[i].estado.compare_exchange_strong(libre, 1))
            continue;
        std::memcpy(gRanuras[i].ruta, ruta.constData(), size_t(ruta.size()) + 1);
        gRanuras[i].estado.store(2);
        return i;
    }
    return -1;
}

void borraAnotacion(int& ranura)
{
    if (ranura >= 0)
        gRanuras[ranura].estado.store(0);
    ranura = -1;
}

// Removes the temporary files still being written (async-signal-safe).
void borraPendientes()
{
    for (Ranura& r : gRanuras)
        if (r.estado.load() == 2) {
#ifdef Q_OS_UNIX
            ::unlink(r.ruta);
#else
            std::remove(r.ruta);
#endif
        }
}

// A program ended with exit() while a file is written (a handler that ends
// it with the writer still on the stack, whose destructor never runs).
extern "C" void terminaPorSalida() { borraPendientes(); }

#ifdef Q_OS_UNIX
extern "C" void terminaPorSenal(int senal)
{
    borraPendientes();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}
#endif

void instalaSenales()
{
    static std::once_flag salida;
    std::call_once(salida, [] { std::atexit(terminaPorSalida); });
#ifdef Q_OS_UNIX
    static std::once_flag una;
    std::call_once(una, [] {
        for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction antes {};
            if (::sigaction(senal, nullptr, &antes) != 0 || antes.sa_handler != SIG_DFL
                || (antes.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction nueva {};
            nueva.sa_handler = terminaPorSenal;
            sigemptyset(&nueva.sa_mask);
            ::sigaction(senal, &nueva, nullptr);
        }
        struct sigaction antes {};
        if (::sigaction(SIGXFSZ, nullptr, &antes) == 0 && antes.sa_handler == SIG_DFL && !(antes.sa_flags & SA_SIGINFO))
            ::signal(SIGXFSZ, SIG_IGN);
    });
#endif
}

QString nombreTemporal(const QString& destino)
{
    const QFileInfo f(destino);
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString sufijo;
    for (int i = 0; i < 6; ++i)
        sufijo += QLatin1Char(kLetras[QRandomGenerator::global()->bounded(int(sizeof kLetras) - 1)]);
    // A long name is shortened: the temporary name must fit where the file's does.
    return QDir(f.absolutePath()).filePath(QLatin1Char('.') + f.fileName().left(120) + QLatin1Char('.') + sufijo
                                           + QStringLiteral(".parcial"));
}

} // namespace

// The temporary file: writes go through a buffer of its own to the file, and
// the first failure is kept with the system's reason.
class ArchivoEntero::Escritura : public QIODevice {
public:
    ~Escritura() override { cierraSinMas(); }

#ifdef Q_OS_UNIX
    // Creates `ruta` (none there before); false with errno.
    bool crea(const QString& ruta, const QString& destino)
    {
        fd_ = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return false;
        // A file that replaces another keeps its permissions.
        struct stat st {};
        if (::stat(QFile::encodeName(destino).constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(fd_, st.st_mode & 07777);
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
#else
    bool crea(const QString& ruta, const QString&)
    {
        archivo_.setFileName(ruta);
        if (!archivo_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            errno = EACCES;
            return false;
        }
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
#endif

    // Writes what is left, takes the file to the disk and closes it; the
    // first failure's number (0 when none).
    int termina()
    {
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

    void cierraSinMas()
    {
#ifdef Q_OS_UNIX
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
#else
        archivo_.close();
#endif
        if (isOpen())
            QIODevice::close();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* datos, qint64 largo) override
    {
        if (error_ != 0)
            return -1;
        buffer_.append(datos, largo);
        if (buffer_.size() >= kBuffer && !vacia()) {
            error_ = errno ? errno : EIO;
            return -1;
        }
        return largo;
    }

private:
    static constexpr qsizetype kBuffer = 64 * 1024;

    // Writes the buffer to the file; false with errno.
    bool vacia()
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

#ifdef Q_OS_UNIX
    int fd_ = -1;
#else
    QFile archivo_;
#endif
    QByteArray buffer_;
    int error_ = 0;
};

ArchivoEntero::ArchivoEntero(const QString& destino) : destino_(destino) {}

ArchivoEntero::~ArchivoEntero()
{
    Descarta();
}

QIODevice& ArchivoEntero::archivo()
{
    if (!archivo_)
        archivo_ = std::make_unique<Escritura>();
    return *archivo_;
}

bool ArchivoEntero::Abre()
{
    Descarta();
    error_.clear();
    existia_ = false;
    if (destino_.trimmed().isEmpty())
        return falla(ENOENT);
    instalaSenales();
    // A file reached through a link is written where the link leads: the
    // link stays.
    const QFileInfo enlace(destino_);
    if (enlace.isSymLink() && !enlace.symLinkTarget().isEmpty())
        destino_ = enlace.symLinkTarget();
    // Only a file is replaced: a folder, a FIFO or a device of that name stays.
    const QFileInfo hay(destino_);
    if (hay.exists() && !hay.isFile())
        return Falla(QStringLiteral("lo que hay con ese nombre no es un archivo"));
    auto escritura = std::make_unique<Escritura>();
    for (int intento = 0; intento < 100; ++intento) {
        const QString ruta = nombreTemporal(destino_);
        errno = 0;
        if (escritura->crea(ruta, destino_)) {
            temporal_ = ruta;
            archivo_ = std::move(escritura);
            ranura_ = anota(QFile::encodeName(ruta));
            return true;
        }
        if (errno != EEXIST)
            return falla(errno ? errno : EIO);
    }
    return falla(EEXIST);
}

bool ArchivoEntero::cierra()
{
    if (!archivo_ || !archivo_->isOpen())
        return true;
    const int numero = archivo_->termina();
    return numero == 0 || falla(numero);
}

bool ArchivoEntero::Termina(bool reemplaza)
{
    return Termina(destino_, reemplaza);
}

bool ArchivoEntero::Termina(const QString& destino, bool reemplaza)
{
    existia_ = false;
    if (temporal_.isEmpty()) {
        if (error_.isEmpty())
            error_ = PorQueNoSeGrabo(EBADF);
        return false;
    }
    if (!cierra())
        return false;
    if (!coloca(destino, reemplaza))
        return false;
    destino_ = destino;
    temporal_.clear();
    borraAnotacion(ranura_);
    archivo_.reset();
    error_.clear();
    return true;
}

bool ArchivoEntero::coloca(const QString& destino, bool reemplaza)
{
#ifdef Q_OS_UNIX
    const QByteArray de = QFile::encodeName(temporal_);
    const QByteArray a = QFile::encodeName(destino);
    if (reemplaza) {
        if (::rename(de.constData(), a.constData()) != 0)
            return falla(errno);
    } else {
        // Put there only where no file is: a file made meanwhile by another
        // program under the same name is never replaced.
        int r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            r = ::link(de.constData(), a.constData());
            if (r == 0)
                ::unlink(de.constData());
        }
        if (r != 0) {
            if (errno == EEXIST) {
                existia_ = true;
                error_ = QStringLiteral("ya hay un archivo con ese nombre");
                return false;
            }
            return falla(errno);
        }
    }
    // The new name itself reaches the disk.
    const int carpeta = ::open(QFile::encodeName(QFileInfo(destino).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return true;
#else
    if (QFile::exists(destino)) {
        if (!reemplaza) {
            existia_ = true;
            error_ = QStringLiteral("ya hay un archivo con ese nombre");
            return false;
        }
        QFile::remove(destino);
    }
    return QFile::rename(temporal_, destino) || falla(EACCES);
#endif
}

void ArchivoEntero::Descarta()
{
    if (archivo_)
        archivo_->cierraSinMas();
    archivo_.reset();
    if (!temporal_.isEmpty())
        QFile::remove(temporal_);
    temporal_.clear();
    borraAnotacion(ranura_);
}

bool ArchivoEntero::falla(int numero)
{
    error_ = PorQueNoSeGrabo(numero);
    Descarta();
    return false;
}

bool ArchivoEntero::Falla(const QString& porque)
{
    Descarta();
    error_ = porque;
    return false;
}

QString ArchivoEntero::mensaje() const
{
    return MensajeNoSeGrabo(destino_, error_);
}

QString PorQueNoSeGrabo(int numero)
{
    switch (numero) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("no queda lugar en el disco");
    case EFBIG:
        return QStringLiteral("el archivo supera el tamaño que el sistema admite");
    case EROFS:
        return QStringLiteral("la carpeta es de solo lectura");
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso para escribir en la carpeta");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la carpeta no existe");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case EISDIR:
        return QStringLiteral("hay una carpeta con ese nombre");
    case EIO:
        return QStringLiteral("falló la escritura en el disco");
    default:
        return QStringLiteral("error %1 del sistema").arg(numero);
    }
}

QString MensajeNoSeGrabo(const QString& ruta, const QString& porque)
{
    return QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(QDir::toNativeSeparators(ruta), porque);
}

} // namespace vb
