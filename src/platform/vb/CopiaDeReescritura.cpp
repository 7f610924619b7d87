#include "platform/vb/CopiaDeReescritura.h"

#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/CarpetaUsuario.h"
#include "platform/vb/Cerrojo.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {

namespace {

// The first line of a copy.
const char kCabecera[] = "kelo copia 1";
// How long a reader waits for the file's lock to follow up a copy.
constexpr int kEsperaMs = 10000;

// The name of the copy of the file `real` in its folder: a digest of its path.
QByteArray nombreDeCopia(const QString& real)
{
    return QCryptographicHash::hash(QFile::encodeName(real), QCryptographicHash::Sha256).toHex() + ".copia";
}

// What a copy holds: the file's path, its old and its new content. Only a
// copy written whole reads.
struct Copia {
    QByteArray ruta, viejo, nuevo;

    QByteArray texto() const
    {
        return QByteArray(kCabecera) + '\n' + QByteArray::number(ruta.size()) + ' ' + QByteArray::number(viejo.size())
               + ' ' + QByteArray::number(nuevo.size()) + '\n' + ruta + viejo + nuevo;
    }
    bool lee(const QByteArray& t)
    {
        const qsizetype uno = t.indexOf('\n');
        const qsizetype dos = uno < 0 ? -1 : t.indexOf('\n', uno + 1);
        if (dos < 0 || t.left(uno) != kCabecera)
            return false;
        const QList<QByteArray> largos = t.mid(uno + 1, dos - uno - 1).split(' ');
        if (largos.size() != 3)
            return false;
        qint64 n[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            n[i] = largos[i].toLongLong(&ok);
            if (!ok || n[i] < 0)
                return false;
        }
        const qint64 resto = t.size() - dos - 1;
        if (n[0] > resto || n[1] > resto || n[2] > resto || n[0] + n[1] + n[2] != resto)
            return false;
        ruta = t.mid(dos + 1, n[0]);
        viejo = t.mid(dos + 1 + n[0], n[1]);
        nuevo = t.mid(dos + 1 + n[0] + n[1], n[2]);
        return true;
    }
};

// Whether `actual` is one of the states a rewrite from `viejo` to `nuevo`
// passes through (the part past the old end written, the rest over the old
// content in part or whole, the length not yet cut, the old content being
// put back): a length between the two, and each byte the old one or the new
// one at its place.
bool esIntermedio(const QByteArray& actual, const QByteArray& viejo, const QByteArray& nuevo)
{
    if (actual.size() < qMin(viejo.size(), nuevo.size()) || actual.size() > qMax(viejo.size(), nuevo.size()))
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (!(i < viejo.size() && actual[i] == viejo[i]) && !(i < nuevo.size() && actual[i] == nuevo[i]))
            return false;
    return true;
}

} // namespace

#ifdef Q_OS_UNIX

bool EscribeTodo(int fd, const char* datos, qint64 largo, qint64 desde, qint64* escritos)
{
    if (escritos)
        *escritos = 0;
    while (largo > 0) {
        const ssize_t n = ::pwrite(fd, datos, size_t(largo), off_t(desde));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        datos += n;
        largo -= n;
        desde += n;
        if (escritos)
            *escritos += n;
    }
    return true;
}

bool LeeTodo(int fd, qint64 tope, QByteArray& contenido)
{
    contenido.clear();
    char bloque[64 * 1024];
    for (;;) {
        const ssize_t n = ::pread(fd, bloque, sizeof bloque, off_t(contenido.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        contenido.append(bloque, qsizetype(n));
        if (contenido.size() > tope) {
            errno = EFBIG;
            return false;
        }
    }
}

namespace {

// The folders a copy may be kept in, in the order they are tried: the
// user's cache folder's, then one of his own in the temporary folder.
QStringList lugares()
{
    QStringList r;
    const QString cache = CarpetaCacheUsuario();
    if (!cache.isEmpty())
        r << QDir(cache).filePath(QStringLiteral("kelo-reescrituras"));
    const QString temporal = QDir::tempPath();
    if (QDir::isAbsolutePath(temporal))
        r << QDir(temporal).filePath(QStringLiteral("kelo-reescrituras-%1").arg(quint64(::geteuid())));
    return r;
}

// A folder of the copies, held open: its path is walked once, when it is
// opened and checked, and what is in it is reached through the handle.
class Lugar {
public:
    Lugar(const QString& ruta, int fd) : ruta(ruta), fd(fd) {}
    Lugar(Lugar&& otro) noexcept : ruta(std::move(otro.ruta)), fd(std::exchange(otro.fd, -1)) {}
    Lugar& operator=(Lugar&&) = delete;
    ~Lugar()
    {
        if (fd >= 0)
            ::close(fd);
    }
    QString ruta;   // to name it in a message
    int fd;
};

// The folders of the user's own among those a copy may be in (a folder, no
// link, of his: the only kind a copy is kept in, and so the only kind one
// is looked for in), open.
std::vector<Lugar> lugaresQueEstan()
{
    std::vector<Lugar> r;
    for (const QString& carpeta : lugares())
        if (const int fd = AbreCarpetaPropiaQueEsta(carpeta); fd >= 0)
            r.emplace_back(carpeta, fd);
    return r;
}

// Whether a copy of this user's is at `nombre` in the open folder `carpeta`.
bool hayCopia(int carpeta, const QByteArray& nombre)
{
    struct stat st {};
    return ::fstatat(carpeta, nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
           && st.st_uid == ::geteuid();
}

} // namespace

bool CopiaDeReescritura::Guarda(const QString& real, const QByteArray& viejo, const QByteArray& nuevo, QString& porque)
{
    Suelta();
    const QByteArray nombre = nombreDeCopia(real);
    // A copy left there is a rewrite that could not be undone, whose old
    // content is in it alone: nothing is written over the file meanwhile.
    for (const Lugar& lugar : lugaresQueEstan()) {
        if (hayCopia(lugar.fd, nombre)) {
            porque = QStringLiteral("no se pudo deshacer una grabación anterior que quedó a medias (su copia está en la "
                                    "carpeta %1)")
                         .arg(QDir::toNativeSeparators(lugar.ruta));
            return false;
        }
    }
    const QByteArray texto = Copia{QFile::encodeName(real), viejo, nuevo}.texto();
    for (const QString& ruta : lugares()) {
        QString porQueNo;
        Lugar lugar(ruta, AbreCarpetaPropia(ruta, porQueNo));
        if (lugar.fd < 0)
            continue;
        if (pruebas::gCarpetaDeCopia)
            pruebas::gCarpetaDeCopia(ruta);
        // Made only where nothing is: a name something else holds is no
        // place for it.
        const int fd = ::openat(lugar.fd, nombre.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        (void)::flock(fd, LOCK_EX | LOCK_NB);   // its writer's, from now on
        if (EscribeTodo(fd, texto.constData(), texto.size(), 0) && ::fsync(fd) == 0) {
            fd_ = fd;
            carpeta_ = std::exchange(lugar.fd, -1);
            nombre_ = nombre;
            return true;
        }
        ::unlinkat(lugar.fd, nombre.constData(), 0);
        ::close(fd);
    }
    // Kept nowhere: the rewrite goes on without its safety net.
    return true;
}

void CopiaDeReescritura::Suelta()
{
    if (fd_ >= 0) {
        ::unlinkat(carpeta_, nombre_.constData(), 0);
        ::close(fd_);
    }
    suelta();
}

void CopiaDeReescritura::Deja()
{
    if (fd_ >= 0)
        ::close(fd_);
    suelta();
}

void CopiaDeReescritura::suelta()
{
    if (carpeta_ >= 0)
        ::close(carpeta_);
    fd_ = -1;
    carpeta_ = -1;
    nombre_.clear();
}

namespace {

// Follows up the copy `nombre` in the open folder `carpeta` of a rewrite of
// the file `real`, held locked by the caller through `fd`.
void sigueCopia(int fd, const QString& real, int carpeta, const QByteArray& nombre)
{
    const int c = ::openat(carpeta, nombre.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (c < 0)
        return;
    struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{c};
    struct stat st {};
    if (::fstat(c, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    if (::flock(c, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return;   // its writer is at work
    const auto quita = [&] {
        struct stat ahora {};
        if (::fstatat(carpeta, nombre.constData(), &ahora, AT_SYMLINK_NOFOLLOW) == 0 && ahora.st_dev == st.st_dev
            && ahora.st_ino == st.st_ino)
            ::unlinkat(carpeta, nombre.constData(), 0);
    };
    QByteArray texto;
    Copia copia;
    if (!LeeTodo(c, 3 * kTopeConfiguracion, texto))
        return;
    if (!copia.lee(texto))
        return quita();   // never written whole: the rewrite had not begun
    if (copia.ruta != QFile::encodeName(real))
        return;
    QByteArray actual;
    if (!LeeTodo(fd, qMax(copia.viejo.size(), copia.nuevo.size()), actual))
        return errno == EFBIG ? quita() : void();   // longer than any state of the rewrite: changed since
    if (actual != copia.viejo && actual != copia.nuevo && esIntermedio(actual, copia.viejo, copia.nuevo)) {
        if (!EscribeTodo(fd, copia.viejo.constData(), copia.viejo.size(), 0)
            || ::ftruncate(fd, off_t(copia.viejo.size())) != 0 || ::fsync(fd) != 0)
            return;   // the copy stays for another time
    }
    quita();
}

} // namespace

void RecuperaReescritura(int fd, const QString& real)
{
    const QByteArray nombre = nombreDeCopia(real);
    for (const Lugar& lugar : lugaresQueEstan())
        sigueCopia(fd, real, lugar.fd, nombre);
}

void RecuperaReescritura(const QString& ruta)
{
    std::vector<Lugar> carpetas = lugaresQueEstan();
    QString real;
    if (carpetas.empty() || ResuelveEnlaces(ruta, real) != 0)
        return;
    const QByteArray nombre = nombreDeCopia(real);
    if (std::none_of(carpetas.begin(), carpetas.end(), [&](const Lugar& l) { return hayCopia(l.fd, nombre); }))
        return;
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TomaCerrojo(fd, QDeadlineTimer(kEsperaMs)) != Cerrojo::Vencido)
        for (const Lugar& lugar : carpetas)
            sigueCopia(fd, real, lugar.fd, nombre);
    ::close(fd);
}

#else

bool EscribeTodo(int, const char*, qint64, qint64, qint64*)
{
    return false;
}

bool LeeTodo(int, qint64, QByteArray& contenido)
{
    contenido.clear();
    return false;
}

bool CopiaDeReescritura::Guarda(const QString&, const QByteArray&, const QByteArray&, QString&)
{
    return true;
}

void CopiaDeReescritura::Suelta() {}

void CopiaDeReescritura::Deja() {}

void RecuperaReescritura(int, const QString&) {}

void RecuperaReescritura(const QString&) {}

#endif

} // namespace vb
