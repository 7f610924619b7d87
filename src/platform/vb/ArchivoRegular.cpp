#include "platform/vb/ArchivoRegular.h"

#include <QFileInfo>
#include <limits>

#include "platform/vb/ArchivoEntero.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace vb {

namespace {

#ifdef Q_OS_UNIX

// Who may make names in a folder besides the user.
enum class Acceso {
    Propia,    // no other account (the administrator aside)
    DeOtros,   // another account: the folder's owner, its group, an ACL entry
    DeTodos,   // anyone: others' write bit, or the sticky bit
};

// Runs `lee` (a getpwuid_r or getgrgid_r) with a buffer large enough; false
// where there is no such entry or it cannot be read.
template <typename Lee>
bool leeEntrada(Lee lee)
{
    std::vector<char> buffer(4096);
    for (int vez = 0; vez < 5; ++vez, buffer.resize(buffer.size() * 4)) {
        bool hallado = false;
        const int r = lee(buffer, hallado);
        if (r != ERANGE)
            return r == 0 && hallado;
    }
    return false;
}

// Whether `grupo` is the user's own: his primary group, named after him, and
// no one else named a member (as the system makes a group for each user).
// Such a group's write bit lets no other account in.
bool esGrupoPropio(gid_t grupo, uid_t yo)
{
    // (What an entry holds lives in the buffer it was read into: taken out
    // while that is there.)
    QByteArray nombre;
    gid_t suGrupo = 0;
    if (!leeEntrada([&](std::vector<char>& b, bool& hallado) {
            passwd cuenta {};
            passwd* p = nullptr;
            const int r = ::getpwuid_r(yo, &cuenta, b.data(), b.size(), &p);
            hallado = p != nullptr;
            if (p) {
                nombre = QByteArray(cuenta.pw_name);
                suGrupo = cuenta.pw_gid;
            }
            return r;
        })
        || suGrupo != grupo)
        return false;
    bool propio = false;
    leeEntrada([&](std::vector<char>& b, bool& hallado) {
        group g {};
        group* e = nullptr;
        const int r = ::getgrgid_r(grupo, &g, b.data(), b.size(), &e);
        hallado = e != nullptr;
        if (e) {
            propio = nombre == g.gr_name;
            for (char** m = g.gr_mem; propio && m && *m; ++m)
                propio = nombre == *m;
        }
        return r;
    });
    return propio;
}

// What the access ACL of the folder `carpeta` lets write besides its owner,
// each entry as its mask limits it: another account or a group (`otros`),
// the folder's own group (`grupo`). False, both left as they are, where the
// folder has none: its mode tells it all. One that cannot be read whole is
// taken to let others in.
bool leeAcl(const QByteArray& carpeta, uid_t yo, bool& otros, bool& grupo)
{
#ifdef Q_OS_LINUX
    static const char kNombre[] = "system.posix_acl_access";
    const ssize_t largo = ::getxattr(carpeta.constData(), kNombre, nullptr, 0);
    if (largo < 0)
        return false;
    QByteArray acl(qMax<ssize_t>(largo, 4), '\0');
    const ssize_t leido = ::getxattr(carpeta.constData(), kNombre, acl.data(), size_t(acl.size()));
    // (As the system keeps it: a version, 2, then entries of a tag, the
    // permissions and an account's or group's number, little-endian.)
    const auto numero = [&](qsizetype en, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(acl.at(en + i));
        return v;
    };
    if (leido < 4 || (leido - 4) % 8 != 0 || numero(0, 4) != 2) {
        if (leido < 0 && errno != ERANGE)
            return false;   // gone meanwhile
        otros = true;       // grown meanwhile, or not one the system made
        return true;
    }
    otros = grupo = false;
    constexpr quint32 kCuenta = 0x02, kGrupoPropio = 0x04, kGrupo = 0x08, kMascara = 0x10, kOtros = 0x20;
    quint32 mascara = 7;
    for (qsizetype en = 4; en < leido; en += 8)
        if (numero(en, 2) == kMascara)
            mascara = numero(en + 2, 2);
    for (qsizetype en = 4; en < leido; en += 8) {
        const quint32 etiqueta = numero(en, 2);
        const bool escribe = numero(en + 2, 2) & (etiqueta == kOtros ? 7 : mascara) & 2;
        const quint32 id = numero(en + 4, 4);
        if (etiqueta == kCuenta)
            otros = otros || (escribe && id != yo);
        else if (etiqueta == kGrupo)
            otros = otros || (escribe && !esGrupoPropio(gid_t(id), yo));
        else if (etiqueta == kGrupoPropio)
            grupo = escribe;
        else if (etiqueta == kOtros)
            otros = otros || escribe;
    }
    return true;
#else
    Q_UNUSED(carpeta);
    Q_UNUSED(yo);
    return false;
#endif
}

// Who may make names in the folder of `ruta`, besides the user.
Acceso accesoALaCarpeta(const QString& ruta)
{
    const QByteArray carpeta = QFile::encodeName(QFileInfo(ruta).absolutePath());
    struct stat st {};
    if (::stat(carpeta.constData(), &st) != 0)
        return Acceso::Propia;   // nothing is made there
    if (st.st_mode & (S_IWOTH | S_ISVTX))
        return Acceso::DeTodos;
    const uid_t yo = ::geteuid();
    if (st.st_uid != yo && st.st_uid != 0)
        return Acceso::DeOtros;
    bool otros = false, grupo = st.st_mode & S_IWGRP;
    if (leeAcl(carpeta, yo, otros, grupo) && otros)
        return Acceso::DeOtros;
    return grupo && !esGrupoPropio(st.st_gid, yo) ? Acceso::DeOtros : Acceso::Propia;
}

// Opens `nombre` for writing in a folder others may make names in: never
// through a link at the name (O_NOFOLLOW: whoever put it there chose where
// it leads), a missing file made only where no name is (O_EXCL), and only a
// regular file with no other name (a second name of a file elsewhere), and
// where anyone may make names one of this user's own, checked on the handle
// before it is emptied.
int abreEnCarpetaCompartida(const QByteArray& nombre, int banderas, Acceso acceso)
{
    const bool vacia = banderas & O_TRUNC;
    banderas = (banderas & ~(O_TRUNC | O_CREAT)) | O_NOFOLLOW;
    int fd = ::open(nombre.constData(), banderas);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(nombre.constData(), banderas | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
        || (acceso == Acceso::DeTodos && st.st_uid != ::geteuid()) || (vacia && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif

// Opens `f` on `ruta` in `modo` when what the name leads to is a regular
// file of at most `tope` bytes (`grande` set when that is all that fails);
// to write in a folder others may write in, only a file of the user's own
// at the name itself.
bool abre(QFile& f, const QString& ruta, QIODevice::OpenMode modo, qint64 tope, bool* grande)
{
    if (grande)
        *grande = false;
    if (f.isOpen())
        f.close();
    if (ruta.isEmpty())
        return false;
    const bool escribe = modo & QIODevice::WriteOnly;
#ifdef Q_OS_UNIX
    int banderas = !escribe ? O_RDONLY : (modo & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (escribe) {
        banderas |= O_CREAT;
        if (modo & QIODevice::Append)
            banderas |= O_APPEND;
        // As QFile opens it: WriteOnly alone empties the file.
        if ((modo & QIODevice::Truncate) || !(modo & (QIODevice::ReadOnly | QIODevice::Append)))
            banderas |= O_TRUNC;
    }
    // O_NONBLOCK: opening a FIFO returns at once (or fails, for writing with
    // no reader) instead of waiting; the handle is then checked and, for a
    // regular file, used as usual. O_TRUNC touches only a regular file.
    const QByteArray nombre = QFile::encodeName(ruta);
    banderas |= O_NONBLOCK | O_CLOEXEC;
    const Acceso acceso = escribe ? accesoALaCarpeta(ruta) : Acceso::Propia;
    const int fd = acceso != Acceso::Propia ? abreEnCarpetaCompartida(nombre, banderas, acceso)
                                            : ::open(nombre.constData(), banderas, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > tope) {
        if (grande && st.st_size > tope && S_ISREG(st.st_mode))
            *grande = true;
        ::close(fd);
        return false;
    }
    const int estado = ::fcntl(fd, F_GETFL);
    if (estado != -1)
        ::fcntl(fd, F_SETFL, estado & ~O_NONBLOCK);
    f.setFileName(ruta);
    if (!f.open(fd, modo, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    // Named pipes do not live among the files here: the kind and the size are
    // checked by name.
    const QFileInfo info(ruta);
    if (info.exists() && (!info.isFile() || info.size() > tope)) {
        if (grande && info.isFile())
            *grande = true;
        return false;
    }
    if (!info.exists() && !escribe)
        return false;
    f.setFileName(ruta);
    if (!f.open(modo))
        return false;
    if (f.size() > tope) {
        f.close();
        if (grande)
            *grande = true;
        return false;
    }
    return true;
#endif
}

constexpr qint64 kSinTope = std::numeric_limits<qint64>::max();

} // namespace

bool EnCarpetaCompartida(const QString& ruta)
{
#ifdef Q_OS_UNIX
    return accesoALaCarpeta(ruta) != Acceso::Propia;
#else
    Q_UNUSED(ruta);
    return false;
#endif
}

bool AbreArchivoRegular(QFile& f, const QString& ruta, qint64 tope, bool* grande)
{
    return abre(f, ruta, QIODevice::ReadOnly, tope, grande);
}

bool AbreArchivoRegularParaEscribir(QFile& f, const QString& ruta, QIODevice::OpenMode modo)
{
    return abre(f, ruta, modo | QIODevice::WriteOnly, kSinTope, nullptr);
}

bool AbreArchivoRegularParaAgregar(QFile& f, const QString& ruta)
{
    return AbreArchivoRegularParaEscribir(f, ruta, QIODevice::WriteOnly | QIODevice::Append);
}

std::optional<QByteArray> LeeArchivoRegular(const QString& ruta, qint64 tope, bool* grande)
{
    QFile f;
    if (!AbreArchivoRegular(f, ruta, tope, grande))
        return std::nullopt;
    // One byte past the cap tells a file that passes it; a cap as large as a
    // size can be leaves room for that byte.
    tope = qMin(tope, std::numeric_limits<qint64>::max() - 1);
    // What the file held when it was opened, then whatever it grew since, in
    // pieces, until it ends or passes the cap.
    QByteArray contenido = f.read(qMin(tope, f.size()));
    while (contenido.size() <= tope) {
        const QByteArray mas = f.read(qMin<qint64>(64 * 1024, tope + 1 - contenido.size()));
        if (mas.isEmpty())
            break;
        contenido += mas;
    }
    if (contenido.size() > tope) {
        if (grande)
            *grande = true;
        return std::nullopt;
    }
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return contenido;
}

QImage LeeImagenRegular(const QString& ruta, bool* grande)
{
    const std::optional<QByteArray> bytes = LeeArchivoRegular(ruta, kTopeImagen, grande);
    return bytes ? QImage::fromData(*bytes) : QImage();
}

bool GuardaImagenRegular(const QImage& imagen, const QString& ruta, const char* formato, QString* error)
{
    ArchivoEntero archivo(ruta);
    if (archivo.Abre() && imagen.save(&archivo.archivo(), formato) && archivo.Termina())
        return true;
    if (error)
        *error = archivo.error().isEmpty() ? MensajeNoSeGrabo(ruta, QStringLiteral("la imagen no se pudo convertir"))
                                           : archivo.mensaje();
    return false;
}

} // namespace vb
