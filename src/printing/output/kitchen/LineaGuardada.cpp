#include "printing/output/kitchen/LineaGuardada.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <optional>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/CarpetaUsuario.h"
#include "platform/vb/CopiaDeReescritura.h"

namespace comandera {

namespace {

const QByteArray kForma = "linea-serie 2";

// The values of a line's settings, in the record's order: the four modes,
// the line discipline, the input and output speeds, the control characters.
constexpr int kValores = 7 + NCCS;

// The line a port opened: its device file, and whether it is a
// pseudo-terminal's.
struct Linea {
    struct stat datos {};
    // A pseudo-terminal (its device file on the system's file system of
    // terminals, devpts, the only one it opens through): its numbers are used
    // again by the next terminal made once it is closed, whose device file
    // is made anew there with the same inode number. Only the file's change
    // time, when it was made, tells one terminal from the next of the same
    // number.
    bool deTerminal = false;
};

Linea LineaDe(const struct stat& datos, const struct statfs& sistema)
{
    return Linea{datos, sistema.f_type == DEVPTS_SUPER_MAGIC};
}

QByteArray NombreDeRegistro(const struct stat& dispositivo)
{
    return "linea-" + QByteArray::number(::major(dispositivo.st_rdev)) + '-'
           + QByteArray::number(::minor(dispositivo.st_rdev));
}

QByteArray Valores(const termios& t)
{
    QByteArray r = QByteArray::number(t.c_iflag) + ' ' + QByteArray::number(t.c_oflag) + ' '
                   + QByteArray::number(t.c_cflag) + ' ' + QByteArray::number(t.c_lflag) + ' '
                   + QByteArray::number(t.c_line) + ' ' + QByteArray::number(::cfgetispeed(&t)) + ' '
                   + QByteArray::number(::cfgetospeed(&t));
    for (const cc_t c : t.c_cc)
        r += ' ' + QByteArray::number(c);
    return r;
}

// The numbers after `clave` on the line: exactly `cuantos` of them, decimal,
// none larger than `tope`.
std::optional<QList<qulonglong>> Numeros(const QByteArray& linea, const char* clave, int cuantos,
                                         qulonglong tope = std::numeric_limits<unsigned>::max())
{
    const QByteArray prefijo = QByteArray(clave) + ' ';
    if (!linea.startsWith(prefijo))
        return std::nullopt;
    const QList<QByteArray> partes = linea.mid(prefijo.size()).split(' ');
    if (partes.size() != cuantos)
        return std::nullopt;
    QList<qulonglong> r;
    for (const QByteArray& p : partes) {
        if (p.isEmpty() || p.size() > 20 || !std::all_of(p.cbegin(), p.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        bool ok = false;
        const qulonglong n = p.toULongLong(&ok, 10);
        if (!ok || n > tope)
            return std::nullopt;
        r << n;
    }
    return r;
}

// A line's settings from the record's line `clave`; nothing when they are
// not whole, or do not agree with themselves (speeds that are none, or that
// the modes do not carry).
std::optional<termios> Ajustes(const QByteArray& linea, const char* clave)
{
    const auto v = Numeros(linea, clave, kValores);
    if (!v)
        return std::nullopt;
    termios t{};
    t.c_iflag = tcflag_t(v->at(0));
    t.c_oflag = tcflag_t(v->at(1));
    t.c_cflag = tcflag_t(v->at(2));
    t.c_lflag = tcflag_t(v->at(3));
    if (v->at(4) > std::numeric_limits<cc_t>::max())
        return std::nullopt;
    t.c_line = cc_t(v->at(4));
    for (int i = 0; i < NCCS; ++i) {
        if (v->at(7 + i) > std::numeric_limits<cc_t>::max())
            return std::nullopt;
        t.c_cc[i] = cc_t(v->at(7 + i));
    }
    termios conVelocidades = t;
    if (::cfsetospeed(&conVelocidades, speed_t(v->at(6))) != 0 || ::cfsetispeed(&conVelocidades, speed_t(v->at(5))) != 0
        || !MismosAjustes(conVelocidades, t) || ::cfgetispeed(&t) != speed_t(v->at(5))
        || ::cfgetospeed(&t) != speed_t(v->at(6)))
        return std::nullopt;
    return conVelocidades;
}

struct Registro {
    termios hallada{};
    termios puesta{};
};

// The record of the line `linea` in `texto`; nothing when it is not one
// whole, of this form and taken from that line: its numbers, its device
// file and, for a pseudo-terminal, that very terminal (its device file's
// change time).
std::optional<Registro> Lee(const QByteArray& texto, const Linea& linea)
{
    if (!texto.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lineas = texto.chopped(1).split('\n');
    if (lineas.size() != 7 || lineas.at(0) != kForma || !lineas.at(1).startsWith("ruta "))
        return std::nullopt;
    const struct stat& datos = linea.datos;
    const auto dispositivo = Numeros(lineas.at(2), "dispositivo", 2);
    const auto nodo = Numeros(lineas.at(3), "nodo", 3, std::numeric_limits<qulonglong>::max());
    const auto cambio = Numeros(lineas.at(4), "cambio", 2, std::numeric_limits<qulonglong>::max());
    if (!dispositivo || !nodo || !cambio || dispositivo->at(0) != ::major(datos.st_rdev)
        || dispositivo->at(1) != ::minor(datos.st_rdev) || nodo->at(0) != ::major(datos.st_dev)
        || nodo->at(1) != ::minor(datos.st_dev) || nodo->at(2) != qulonglong(datos.st_ino))
        return std::nullopt;
    if (linea.deTerminal
        && (cambio->at(0) != qulonglong(datos.st_ctim.tv_sec) || cambio->at(1) != qulonglong(datos.st_ctim.tv_nsec)))
        return std::nullopt;
    const auto hallada = Ajustes(lineas.at(5), "hallada");
    const auto puesta = Ajustes(lineas.at(6), "puesta");
    if (!hallada || !puesta)
        return std::nullopt;
    return Registro{*hallada, *puesta};
}

// What the file `nombre` in the folder holds, when it is a plain file of
// this user no larger than a record (`datos` its own); read without following
// a link or waiting.
std::optional<QByteArray> LeeArchivo(int carpeta, const QByteArray& nombre, struct stat& datos)
{
    const int fd = ::openat(carpeta, nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> r;
    QByteArray texto;
    if (::fstat(fd, &datos) == 0 && S_ISREG(datos.st_mode) && datos.st_uid == ::geteuid()
        && datos.st_size <= kLineaMaxima && vb::LeeTodo(fd, kLineaMaxima, texto))
        r = texto;
    ::close(fd);
    return r;
}

} // namespace

bool MismosAjustes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
           && a.c_line == b.c_line && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0
           && ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

QString ArchivoDeLinea(const QString& dispositivo)
{
    const QString carpeta = vb::CarpetaDeImpresion();
    struct stat datos {};
    if (carpeta.isEmpty() || ::stat(QFile::encodeName(dispositivo).constData(), &datos) != 0)
        return QString();
    return carpeta + QLatin1Char('/') + QString::fromLatin1(NombreDeRegistro(datos));
}

bool QuedoRegistroDe(const QString& dispositivo)
{
    const QString carpeta = vb::CarpetaDeImpresion();
    const QByteArray ruta = QFile::encodeName(dispositivo);
    struct stat datos {};
    struct statfs sistema {};
    if (carpeta.isEmpty() || ::stat(ruta.constData(), &datos) != 0 || ::statfs(ruta.constData(), &sistema) != 0)
        return false;
    const int fd = vb::AbreCarpetaPropiaQueEsta(carpeta);
    if (fd < 0)
        return false;
    struct stat leido {};
    const std::optional<QByteArray> texto = LeeArchivo(fd, NombreDeRegistro(datos), leido);
    ::close(fd);
    return texto && Lee(*texto, LineaDe(datos, sistema)).has_value();
}

termios LineaGuardada::propia(int fd, const QString& dispositivo, const termios& actual)
{
    suelta();
    const QString carpeta = vb::CarpetaDeImpresion();
    struct statfs sistema {};
    QString porque;
    if (carpeta.isEmpty() || ::fstat(fd, &datos_) != 0 || ::fstatfs(fd, &sistema) != 0
        || (carpeta_ = vb::AbreCarpetaPropia(carpeta, porque)) < 0)
        return actual;
    const Linea linea = LineaDe(datos_, sistema);
    nombre_ = NombreDeRegistro(datos_);
    ruta_ = QFile::encodeName(dispositivo).replace('\n', '?').left(1024);
    struct stat leido {};
    const std::optional<QByteArray> texto = LeeArchivo(carpeta_, nombre_, leido);
    const std::optional<Registro> registro = texto ? Lee(*texto, linea) : std::nullopt;
    if (texto) {
        // A file of the user's own at the name: it goes at the close, with
        // or without this port's record in its place.
        escritoEn_ = leido.st_dev;
        escrito_ = leido.st_ino;
    }
    // The settings the program that wrote it set are still on the line: it
    // ended holding the line (the port holds the device's lock now).
    return registro && MismosAjustes(actual, registro->puesta) ? registro->hallada : actual;
}

bool LineaGuardada::guarda(const termios& hallada, const termios& puesta)
{
    if (carpeta_ < 0)
        return false;
    const QByteArray texto = kForma + "\nruta " + ruta_ + "\ndispositivo " + QByteArray::number(::major(datos_.st_rdev))
                             + ' ' + QByteArray::number(::minor(datos_.st_rdev)) + "\nnodo "
                             + QByteArray::number(::major(datos_.st_dev)) + ' '
                             + QByteArray::number(::minor(datos_.st_dev)) + ' '
                             + QByteArray::number(qulonglong(datos_.st_ino)) + "\ncambio "
                             + QByteArray::number(qulonglong(datos_.st_ctim.tv_sec)) + ' '
                             + QByteArray::number(qulonglong(datos_.st_ctim.tv_nsec)) + "\nhallada " + Valores(hallada)
                             + "\npuesta " + Valores(puesta) + '\n';
    // Under a name of its own first (whatever a killed writer left there
    // goes): only the program that holds the device writes it.
    const QByteArray nuevo = nombre_ + ".nuevo";
    ::unlinkat(carpeta_, nuevo.constData(), 0);
    const int fd = ::openat(carpeta_, nuevo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            0600);
    if (fd < 0)
        return false;
    struct stat datos {};
    const bool escrito = vb::EscribeTodo(fd, texto.constData(), texto.size(), 0) && ::fstat(fd, &datos) == 0;
    // Not flushed to the disk: what it is kept for, a program killed, leaves
    // what it wrote with the system; a machine that stops loses the line's
    // settings anyway.
    ::close(fd);
    if (!escrito || ::renameat(carpeta_, nuevo.constData(), carpeta_, nombre_.constData()) != 0) {
        ::unlinkat(carpeta_, nuevo.constData(), 0);
        return false;
    }
    escritoEn_ = datos.st_dev;
    escrito_ = datos.st_ino;
    return true;
}

void LineaGuardada::quita()
{
    struct stat datos {};
    if (carpeta_ >= 0 && escrito_ != 0 && ::fstatat(carpeta_, nombre_.constData(), &datos, AT_SYMLINK_NOFOLLOW) == 0
        && datos.st_dev == escritoEn_ && datos.st_ino == escrito_)
        ::unlinkat(carpeta_, nombre_.constData(), 0);
    suelta();
}

void LineaGuardada::suelta()
{
    if (carpeta_ >= 0)
        ::close(carpeta_);
    carpeta_ = -1;
    escritoEn_ = 0;
    escrito_ = 0;
}

} // namespace comandera
