#include "printing/output/kitchen/TablasSistema.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace comandera {

namespace {

QByteArray LeeDeProc(pid_t proceso, const char* que)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(proceso).arg(QLatin1String(que)));
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

} // namespace

bool ProcesoCorre(pid_t proceso)
{
    return ::kill(proceso, 0) == 0 || errno == EPERM;
}

QString ProgramaDeProceso(pid_t proceso, bool& completo)
{
    char destino[4096];
    const QByteArray exe = QStringLiteral("/proc/%1/exe").arg(proceso).toLocal8Bit();
    const ssize_t largo = ::readlink(exe.constData(), destino, sizeof destino - 1);
    completo = largo > 0;
    if (completo) {
        // A program whose executable was replaced while it runs is still that program.
        QByteArray ruta(destino, int(largo));
        if (ruta.endsWith(" (deleted)"))
            ruta.chop(10);
        return QFileInfo(QFile::decodeName(ruta)).fileName();
    }
    return QFile::decodeName(LeeDeProc(proceso, "comm").trimmed());
}

QList<uid_t> CuentasDeProceso(pid_t proceso)
{
    const QList<QByteArray> lineas = LeeDeProc(proceso, "status").split('\n');
    for (const QByteArray& linea : lineas) {
        if (!linea.startsWith("Uid:"))
            continue;
        QList<uid_t> cuentas;
        for (const QByteArray& numero : linea.mid(4).simplified().split(' ')) {
            bool ok = false;
            const qulonglong uid = numero.toULongLong(&ok);
            if (ok)
                cuentas << uid_t(uid);
        }
        return cuentas;
    }
    return {};
}

QString CuentaDeProceso(pid_t proceso)
{
    if (const QList<uid_t> cuentas = CuentasDeProceso(proceso); !cuentas.isEmpty())
        return NombreDeCuenta(cuentas.first());
    struct stat datos {};
    if (::stat(QStringLiteral("/proc/%1").arg(proceso).toLocal8Bit().constData(), &datos) == 0)
        return NombreDeCuenta(datos.st_uid);
    return QString();
}

const QByteArray& ArranqueDelSistema()
{
    static const QByteArray id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
    }();
    return id;
}

// Its lines "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device's
// numbers in hexadecimal; a program waiting for a lock ("1: -> FLOCK ...")
// holds none.
Sabido BloqueadoEnElSistema(const struct stat& datos)
{
    QFile tabla(QStringLiteral("/proc/locks"));
    if (!tabla.open(QIODevice::ReadOnly))
        return Sabido::NoSe;
    const QByteArray archivo = QByteArray::number(::major(datos.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(::minor(datos.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(qulonglong(datos.st_ino));
    // A table of a few thousand locks at most; a larger one is read no further.
    for (const QByteArray& linea : tabla.read(8 << 20).split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.value(1) == "->")
            continue;
        for (qsizetype i = 4; i < campos.size() && i <= 6; ++i)
            if (campos.at(i) == archivo)
                return Sabido::Si;
    }
    return Sabido::No;
}

// Where the system hides another account's processes (the process folder
// mounted with hidepid), it cannot be told.
Sabido CuentaEnMarcha(uid_t cuenta)
{
    DIR* procesos = ::opendir("/proc");
    if (!procesos)
        return Sabido::NoSe;
    bool oculto = ::access("/proc/1", F_OK) != 0;   // the first process is always there, unless hidden
    Sabido r = Sabido::No;
    while (const dirent* e = ::readdir(procesos)) {
        bool ok = false;
        const qlonglong numero = QByteArray(e->d_name).toLongLong(&ok);
        if (!ok || numero <= 0 || numero != qlonglong(pid_t(numero)))
            continue;
        const QList<uid_t> cuentas = CuentasDeProceso(pid_t(numero));
        if (cuentas.contains(cuenta)) {
            r = Sabido::Si;
            break;
        }
        // Unreadable while it is still there: hidden (a process that ended meanwhile is simply gone).
        if (cuentas.isEmpty() && ::access(QByteArray("/proc/").append(e->d_name).constData(), F_OK) == 0)
            oculto = true;
    }
    ::closedir(procesos);
    return r == Sabido::No && oculto ? Sabido::NoSe : r;
}

QString NombreDeCuenta(uid_t uid)
{
    // The port is used from the window's thread alone.
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QFile::decodeName(pw->pw_name);
    return QString::number(uid);
}

} // namespace comandera
