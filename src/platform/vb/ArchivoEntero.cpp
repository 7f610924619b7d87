// The writer of whole files (platform/vb/ArchivoEntero.h): opening, changing
// in place, finishing under a name, and telling why it failed. Its parts:
// the temporary file written into (EscrituraTemporal), its name
// (NombresTemporales), what the program removes on its way out
// (LimpiezaAlSalir), the record of names taken with an empty file
// (ReservaDeNombres), the clean-up of what killed writers left
// (TemporalesAbandonados), the copy of a rewrite in place
// (CopiaDeReescritura), and the paths it follows (RutasReales,
// CarpetaPropia).
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"

#include "platform/vb/ArchivoEnteroComun.h"
#include "platform/vb/Cerrojo.h"
#include "platform/vb/CopiaDeReescritura.h"
#include "platform/vb/EscrituraTemporal.h"
#include "platform/vb/LimpiezaAlSalir.h"
#include "platform/vb/NombresTemporales.h"
#include "platform/vb/ReservaDeNombres.h"
#include "platform/vb/TemporalesAbandonados.h"
#include "platform/vb/TextoAMostrar.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#endif

namespace vb {

using namespace entero;

namespace {

// Names a numbered file tries past the first.
constexpr int kNombresNumerados = 100000;
// Times a file changed in place is looked at again when another program
// replaced it between the open and the lock.
constexpr int kIntentosCambio = 100;
// How long a change waits for another program's change of the same file.
constexpr int kEsperaCerrojoMs = 10000;

const QString kSinPermisoArchivo = QStringLiteral("no hay permiso para escribir en el archivo");
const QString kNoEsArchivo = QStringLiteral("lo que hay con ese nombre no es un archivo");
const QString kEsEnlace = QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él");

#ifdef Q_OS_UNIX

// The turn of a change of a file in its folder: an flock of the folder
// itself, taken before the file's own lock and held until the file's lock is
// taken on the file the name leads to. The file's lock alone is not fair:
// a change ends by renaming a new file over the locked one, so the programs
// waiting on the old file are woken only to find another file under the
// name, which the program that just wrote has locked again meanwhile. With
// the turn, the next program in line waits for the file's lock holding the
// turn, so no one else can take the new file before it. A folder that cannot
// be opened or locked gives no turn (-1): the file's lock alone then.
int tomaTurno(const QString& carpeta, const QDeadlineTimer& plazo, bool& vencido)
{
    vencido = false;
    const int fd = ::open(nativo(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    switch (TomaCerrojo(fd, plazo)) {
    case Cerrojo::Tomado:
        return fd;
    case Cerrojo::Vencido:
        vencido = true;
        break;
    case Cerrojo::SinCerrojos:
        break;
    }
    ::close(fd);
    return -1;
}

#endif

} // namespace

// The lock of a file changed where it is: a handle on the file the name led
// to when it was read, locked. `creado`: the file was made empty to be
// locked, and goes again when nothing takes its place.
class ArchivoEntero::Cambio {
public:
#ifdef Q_OS_UNIX
    ~Cambio()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    struct stat st {};
#endif
    bool creado = false;
    QByteArray contenido;   // as it was read, to be put back by a failed rewrite in place
};

namespace pruebas {
std::function<void()> gEntreReservaYNombre;
std::function<void(int)> gEntreEscrituras;
std::function<void(const QString&)> gCarpetaDeCopia;
} // namespace pruebas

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

bool ArchivoEntero::empieza()
{
    Descarta();
    error_.clear();
    existia_ = false;
    enCarpeta_ = false;
    return !destino_.trimmed().isEmpty() || fallaDelSistema(ENOENT);
}

bool ArchivoEntero::Abre()
{
    return abre(false);
}

bool ArchivoEntero::AbreNuevo()
{
    return abre(true);
}

bool ArchivoEntero::AbreSinSeguirEnlace()
{
    return abre(false, true, false);
}

bool ArchivoEntero::AbreParaColocar()
{
    return abre(false, false);
}

namespace {

// The file a name leads to, as a writer takes it: every link followed, but
// not at the name itself where told so, nor where the name lies in a folder
// others may make files in (then a link there is refused as one).
int resuelveParaEscribir(const QString& ruta, QString& real, bool sigueEnlace)
{
    QString enSuCarpeta;
    const int numero = ResuelveCarpeta(ruta, enSuCarpeta);
    if (numero == 0 && (!sigueEnlace || EnCarpetaCompartida(enSuCarpeta))) {
        real = enSuCarpeta;
        return 0;
    }
    return sigueEnlace ? ResuelveEnlaces(ruta, real) : numero;
}

} // namespace

bool ArchivoEntero::abre(bool nuevo, bool juzgaReemplazo, bool sigueEnlace)
{
    if (!empieza())
        return false;
    const int numero = nuevo ? ResuelveCarpeta(destino_, real_) : resuelveParaEscribir(destino_, real_, sigueEnlace);
    return numero != 0 ? fallaDelSistema(numero) : creaTemporal(nuevo, juzgaReemplazo);
}

bool ArchivoEntero::AbreParaCambiar(QByteArray& contenido, qint64 tope)
{
    contenido.clear();
    if (!empieza())
        return false;
#ifdef Q_OS_UNIX
    const QString ocupado = QStringLiteral("otro programa lo está grabando");
    // One deadline for the whole wait: the turn and the file's lock.
    const QDeadlineTimer plazo(kEsperaCerrojoMs);
    struct Turno {
        ~Turno() { suelta(); }
        void suelta()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        int fd = -1;
        QString carpeta;
        bool pedido = false;
    } turno;
    for (int intento = 0; intento < kIntentosCambio; ++intento) {
        // (A link at the name, in a folder others may make files in, is
        // never followed: it is refused below as what it is.)
        if (const int numero = resuelveParaEscribir(destino_, real_, true))
            return fallaDelSistema(numero);
        // The turn in the folder of the file the name leads to (again when
        // it now leads into another folder).
        const QString carpeta = QFileInfo(real_).absolutePath();
        if (!turno.pedido || turno.carpeta != carpeta) {
            turno.suelta();
            bool vencido = false;
            turno.fd = tomaTurno(carpeta, plazo, vencido);
            if (vencido)
                return Falla(ocupado);
            turno.carpeta = carpeta;
            turno.pedido = true;
        }
        const QByteArray n = nativo(real_);
        struct stat st {};
        // Something other than a file is not even opened (a device could
        // take the open as an order).
        if (::lstat(n.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? fallaDelSistema(EISDIR) : S_ISLNK(st.st_mode) ? Falla(kEsEnlace) : Falla(kNoEsArchivo);
        auto c = std::make_unique<Cambio>();
        // Opened for writing: a file this process may not write is refused here.
        c->fd = ::open(n.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (c->fd < 0 && errno == ENOENT) {
            c->fd = ::open(n.constData(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (c->fd < 0 && errno == EEXIST)
                continue;   // made meanwhile: that one is read
            if (c->fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
                return fallaLaCarpeta(errno);
            if (c->fd < 0)
                return fallaDelSistema(errno);
            c->creado = true;
        } else if (c->fd < 0) {
            if (errno == ELOOP)
                continue;   // the name became a link meanwhile
            if (errno == EACCES || errno == EPERM)
                return Falla(kSinPermisoArchivo);
            return fallaDelSistema(errno);
        }
        if (::fstat(c->fd, &c->st) != 0 || !S_ISREG(c->st.st_mode))
            return Falla(kNoEsArchivo);
        if (TomaCerrojo(c->fd, plazo) == Cerrojo::Vencido)
            return Falla(ocupado);
        // Another program replaced the file before the lock was taken: its
        // new content is the one to change.
        struct stat ahora {};
        if (::lstat(n.constData(), &ahora) != 0 || !mismoArchivo(ahora, c->st))
            continue;
        // A rewrite in place that a killed writer left halfway is undone first.
        RecuperaReescritura(c->fd, real_);
        if (!LeeTodo(c->fd, tope, contenido))
            return errno == EFBIG ? Falla(QStringLiteral("el archivo es demasiado grande")) : fallaDelSistema(errno);
        c->contenido = contenido;
        cambio_ = std::move(c);
        turno.suelta();
        return creaTemporal(false);
    }
    return Falla(ocupado);
#else
    if (const int numero = ResuelveEnlaces(destino_, real_))
        return fallaDelSistema(numero);
    QFile f(real_);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly) || f.size() > tope)
            return Falla(kNoEsArchivo);
        contenido = f.readAll();
    }
    return creaTemporal(false);
#endif
}

bool ArchivoEntero::creaTemporal(bool nuevo, bool juzgaReemplazo)
{
    instalaSenales();
    const QFileInfo real(real_);
#ifdef Q_OS_UNIX
    const QByteArray n = nativo(real_);
    struct stat anterior {};
    bool hay = !nuevo;
    if (cambio_)
        anterior = cambio_->st;
    else if (hay)
        hay = ::lstat(n.constData(), &anterior) == 0;
    // Only a file is replaced: a folder, a FIFO or a device of that name
    // stays, and so does a file this process may not write.
    if (hay && !S_ISREG(anterior.st_mode))
        return S_ISDIR(anterior.st_mode) ? fallaDelSistema(EISDIR)
               : S_ISLNK(anterior.st_mode) ? Falla(kEsEnlace)
                                           : Falla(kNoEsArchivo);
    if (hay && !cambio_ && ::faccessat(AT_FDCWD, n.constData(), W_OK, AT_EACCESS) != 0) {
        if (juzgaReemplazo || errno == EROFS)
            return errno == EROFS ? fallaLaCarpeta(EROFS) : Falla(kSinPermisoArchivo);
        hay = false;   // never replaced: its mode and owner are none of the new file's
    }
    const struct stat* reemplazado = hay ? &anterior : nullptr;
#else
    if (!nuevo && real.exists() && !real.isFile())
        return real.isDir() ? fallaDelSistema(EISDIR) : Falla(kNoEsArchivo);
    const void* reemplazado = nullptr;
#endif
    auto escritura = std::make_unique<Escritura>();
    for (int intento = 0; intento < 100; ++intento) {
        const QString ruta = nombreTemporal(real.absolutePath(), real.fileName());
        errno = 0;
        if (escritura->crea(ruta, reemplazado)) {
            temporal_ = ruta;
            escritura->alFallar = [this] { fallaEscribiendo(); };
            archivo_ = std::move(escritura);
            ranura_ = anota(nativo(ruta));
#ifdef Q_OS_UNIX
            // The clean-up of the folder, by the time the new file got there.
            struct stat propio {};
            if (archivo_->estado(propio))
                borraAbandonados(real.absolutePath(), propio.st_mtim);
#endif
            return true;
        }
#ifdef Q_OS_UNIX
        // A file changed where it is, which this user may write in a folder
        // he may not (a program folder another user installed): no file can
        // be made beside it, so it is rewritten in place, under its lock.
        if (cambio_ && (errno == EACCES || errno == EPERM)) {
            escritura->cierraSinMas();
            escritura->abreEnMemoria();
            archivo_ = std::move(escritura);
            enSuLugar_ = true;
            return true;
        }
#endif
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return fallaLaCarpeta(errno);
        if (errno != EEXIST)
            return fallaDelSistema(errno ? errno : EIO);
    }
    return fallaDelSistema(EEXIST);
}

bool ArchivoEntero::cierra()
{
    if (!archivo_ || !archivo_->isOpen())
        return true;
    const int numero = archivo_->termina();
    return numero == 0 || fallaDelSistema(numero);
}

bool ArchivoEntero::Termina(bool reemplaza)
{
    return Termina(destino_, reemplaza);
}

bool ArchivoEntero::Termina(const QString& destino, bool reemplaza)
{
    existia_ = false;
    if (temporal_.isEmpty() && !enSuLugar_) {
        if (error_.isEmpty())
            error_ = PorQueNoSeGrabo(EBADF);
        return false;
    }
    if (!cierra())
        return false;
    if (enSuLugar_) {
        // Rewritten where it is, so only under its own name.
        if (destino != destino_ || !reemplaza)
            return fallaLaCarpeta(EACCES);
        if (!reescribe())
            return false;
    } else if (!coloca(destino, reemplaza)) {
        return false;
    }
    destino_ = destino;
    temporal_.clear();
    enSuLugar_ = false;
    borraAnotacion(ranura_);
    archivo_.reset();
    cambio_.reset();
    reserva_.reset();
    error_.clear();
    return true;
}

bool ArchivoEntero::TerminaNumerado(const std::function<QString(int)>& nombre, int desde)
{
    for (int n = desde; n - desde <= kNombresNumerados; ++n) {
        if (Termina(nombre(n), false))
            return true;
        if (!existia_)
            return false;
    }
    return Falla(QStringLiteral("ya hay archivos con todos los números siguientes"));
}

#ifdef Q_OS_UNIX
// Puts the temporary file `de` under the name `a` where nothing has that
// name, on a file system that has neither a rename that refuses to replace
// nor hard links: the name is taken first by an empty file made only where
// none is (O_EXCL, as every file system does), named in the writer's record
// (Reserva), and the whole file is then renamed over it. Another program
// taking the same name meanwhile finds the empty one there and tries the next
// name; the empty one goes again when the rename fails, and a writer killed
// in between leaves what the next write into the folder removes. 0, or -1
// with errno (EEXIST: the name is held).
int ArchivoEntero::ponEnReservado(const QByteArray& de, const QByteArray& a)
{
    // A record names a file of its own folder.
    if (QFileInfo(QFile::decodeName(a)).absolutePath() != QFileInfo(QFile::decodeName(de)).absolutePath()) {
        errno = EXDEV;
        return -1;
    }
    if (!reserva_)
        reserva_ = std::make_unique<Reserva>();
    if (!reserva_->abre(de) || reserva_->toma(a) != 0)
        return -1;
    if (pruebas::gEntreReservaYNombre)
        pruebas::gEntreReservaYNombre();
    return reserva_->coloca(de, a);
}
#endif

bool ArchivoEntero::coloca(const QString& destino, bool reemplaza)
{
#ifdef Q_OS_UNIX
    const QByteArray de = nativo(temporal_);
    QString ruta = destino;
    if (reemplaza) {
        // Onto the file the name leads to: every link on the way stays.
        if (destino == destino_ && !real_.isEmpty())
            ruta = real_;
        else if (const int numero = resuelveParaEscribir(destino, ruta, true))
            return fallaDelSistema(numero);
        const QByteArray a = nativo(ruta);
        struct stat st {};
        if (::lstat(a.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return S_ISDIR(st.st_mode) ? fallaDelSistema(EISDIR)
                       : S_ISLNK(st.st_mode) ? Falla(kEsEnlace)
                                             : Falla(kNoEsArchivo);
            if (!cambio_ && ::faccessat(AT_FDCWD, a.constData(), W_OK, AT_EACCESS) != 0)
                return errno == EROFS ? fallaDelSistema(EROFS) : Falla(kSinPermisoArchivo);
        }
        if (::rename(de.constData(), a.constData()) != 0)
            return fallaAlColocar(de);
    } else {
        // Put there only where nothing has the name (a link that leads
        // nowhere has it too): a file made meanwhile by another program
        // under the same name is never replaced.
        const QByteArray a = nativo(ruta);
        int r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP)) {
            r = ::link(de.constData(), a.constData());
            if (r == 0)
                ::unlink(de.constData());
            else if (errno == EPERM || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP)
                r = ponEnReservado(de, a);   // neither (FAT, some network shares)
        }
        if (r != 0) {
            if (errno == EEXIST) {
                existia_ = true;
                error_ = QStringLiteral("ya hay un archivo con ese nombre");
                return false;
            }
            return fallaAlColocar(de);
        }
    }
    // The new name itself reaches the disk.
    const int carpeta = ::open(nativo(QFileInfo(ruta).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return true;
#else
    const QString ruta = reemplaza && destino == destino_ && !real_.isEmpty() ? real_ : destino;
    if (QFile::exists(ruta)) {
        if (!reemplaza) {
            existia_ = true;
            error_ = QStringLiteral("ya hay un archivo con ese nombre");
            return false;
        }
        QFile::remove(ruta);
    }
    return QFile::rename(temporal_, ruta) || fallaDelSistema(EACCES);
#endif
}


bool ArchivoEntero::reescribe()
{
#ifdef Q_OS_UNIX
    // As careful editors do: what goes past the old end is written (and
    // reaches the disk) first, so that a full disk or a size limit is met
    // while the old content is still whole (the file is then cut back to its
    // old length); then the rest over the old content, and the length. A
    // failure after the old content was touched puts the old content back
    // (it was kept in memory) and is told; when even that fails, the user is
    // told that the file is no longer what it was. Meanwhile both contents
    // are kept in a copy in a folder of the user's own, where one can keep
    // it, so that a writer killed halfway leaves the old file back at the
    // next read or write; where none can, the file is rewritten without it.
    const int fd = cambio_->fd;
    const QByteArray& viejo = cambio_->contenido;
    const QByteArray& nuevo = archivo_->contenido();
    CopiaDeReescritura copia;
    QString porque;
    if (!copia.Guarda(real_, viejo, nuevo, porque))
        return Falla(porque);
    if (pruebas::gEntreEscrituras)
        pruebas::gEntreEscrituras(0);
    if (nuevo.size() > viejo.size()
        && (!EscribeTodo(fd, nuevo.constData() + viejo.size(), nuevo.size() - viejo.size(), viejo.size())
            || ::fsync(fd) != 0)) {
        const int numero = errno;
        if (::ftruncate(fd, off_t(viejo.size())) == 0)
            ::fsync(fd);
        return fallaDelSistema(numero);
    }
    if (pruebas::gEntreEscrituras)
        pruebas::gEntreEscrituras(1);
    qint64 tocados = 0;
    if (EscribeTodo(fd, nuevo.constData(), qMin(nuevo.size(), viejo.size()), 0, &tocados)) {
        tocados = qMax(viejo.size(), nuevo.size());
        if (::ftruncate(fd, off_t(nuevo.size())) == 0 && ::fsync(fd) == 0)
            return true;
    }
    const int numero = errno;
    if (EscribeTodo(fd, viejo.constData(), qMin<qint64>(tocados, viejo.size()), 0)
        && ::ftruncate(fd, off_t(viejo.size())) == 0 && ::fsync(fd) == 0)
        return fallaDelSistema(numero);
    // The copy stays: the next read or write puts the old content back.
    copia.Deja();
    return Falla(PorQueNoSeGrabo(numero) + QStringLiteral(", y no se le pudo devolver su contenido anterior"));
#else
    return fallaDelSistema(EACCES);
#endif
}

#ifdef Q_OS_UNIX
bool ArchivoEntero::fallaAlColocar(const QByteArray& temporal)
{
    const int numero = errno;
    // A name that is missing may be the temporary file's itself: someone
    // removed it while it was written (a clean-up on another machine).
    struct stat st {};
    if (numero == ENOENT && ::lstat(temporal.constData(), &st) != 0 && errno == ENOENT)
        return Falla(QStringLiteral("se borró el archivo temporal antes de terminar de grabarlo"));
    return fallaDelSistema(numero);
}
#endif

void ArchivoEntero::Descarta()
{
    suelta();
    if (archivo_)
        archivo_->cierraSinMas();
    archivo_.reset();
}

void ArchivoEntero::fallaEscribiendo()
{
    // Told at once, and nothing is held meanwhile: not the temporary file,
    // nor the lock of a file changed in place, which another program may be
    // waiting for while this one tells its user.
    error_ = PorQueNoSeGrabo(archivo_->error());
    suelta();
}

void ArchivoEntero::suelta()
{
    // The file goes before its writer's lock does.
    if (!temporal_.isEmpty())
        QFile::remove(temporal_);
    if (archivo_)
        archivo_->sueltaArchivo();
    temporal_.clear();
    enSuLugar_ = false;
    borraAnotacion(ranura_);
    reserva_.reset();
#ifdef Q_OS_UNIX
    // A file made empty only to be locked goes again, if it is still the one.
    if (cambio_ && cambio_->creado) {
        struct stat ahora {};
        const QByteArray n = nativo(real_);
        if (::lstat(n.constData(), &ahora) == 0 && mismoArchivo(ahora, cambio_->st) && ahora.st_size == 0)
            ::unlink(n.constData());
    }
#endif
    cambio_.reset();
}

bool ArchivoEntero::fallaDelSistema(int numero)
{
    error_ = PorQueNoSeGrabo(numero);
    Descarta();
    return false;
}

bool ArchivoEntero::fallaLaCarpeta(int numero)
{
    fallaDelSistema(numero);
    enCarpeta_ = true;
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
    if (enCarpeta_)
        return MensajeNoSeGraboEnCarpeta(QFileInfo(real_.isEmpty() ? destino_ : real_).absolutePath(), error_);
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
    case ELOOP:
        return QStringLiteral("el nombre lleva a demasiados enlaces");
    case EIO:
        return QStringLiteral("falló la escritura en el disco");
    default:
        return QStringLiteral("error %1 del sistema").arg(numero);
    }
}

// The name as a box shows it: a line break or direction mark of a folder's
// name would break the sentence or turn it around.
QString MensajeNoSeGrabo(const QString& ruta, const QString& porque)
{
    return QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(textoAMostrar(QDir::toNativeSeparators(ruta)), porque);
}

QString MensajeNoSeGraboEnCarpeta(const QString& carpeta, const QString& porque)
{
    return QStringLiteral("No se pudo grabar en la carpeta %1: %2.")
        .arg(textoAMostrar(QDir::toNativeSeparators(carpeta)), porque);
}

} // namespace vb
