#include "support/GrupoDeMemoria.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

#ifdef Q_OS_LINUX
QByteArray lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `texto` into a file of the groups; the system's words when it refuses.
QString escribe(const QString& ruta, const QByteArray& texto)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool escrito = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
    const int error = errno;
    ::close(fd);
    return escrito ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// A field of mountinfo with its escapes undone.
QString sinEscapes(QString campo)
{
    return campo.replace(QLatin1String("\\040"), QLatin1String(" "))
        .replace(QLatin1String("\\011"), QLatin1String("\t"))
        .replace(QLatin1String("\\012"), QLatin1String("\n"))
        .replace(QLatin1String("\\134"), QLatin1String("\\"));
}

// Whether the kernel keeps the pages in generations (multi-gen LRU) instead
// of an active and an inactive list ("0x0000" in its switch: off).
bool conGeneraciones()
{
    bool leido = false;
    const uint estado = lee(QStringLiteral("/sys/kernel/mm/lru_gen/enabled")).trimmed().toUInt(&leido, 0);
    return leido && estado != 0;
}

// The folder of the memory group this process runs in, and whether it is
// one of the older groups'; empty where there is none to be seen.
QString grupoPropio(bool& antiguo)
{
    QString ruta;
    antiguo = false;
    for (const QByteArray& l : lee(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QString linea = QString::fromUtf8(l);
        const QString id = linea.section(QLatin1Char(':'), 0, 0);
        const QString controladores = linea.section(QLatin1Char(':'), 1, 1);
        if (controladores.split(QLatin1Char(',')).contains(QLatin1String("memory"))) {
            ruta = linea.section(QLatin1Char(':'), 2);
            antiguo = true;
            break;
        }
        if (id == QLatin1String("0") && controladores.isEmpty() && linea.count(QLatin1Char(':')) >= 2)
            ruta = linea.section(QLatin1Char(':'), 2);
    }
    if (!ruta.startsWith(QLatin1Char('/')))
        return QString();
    for (const QByteArray& l : lee(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const QStringList c = QString::fromUtf8(l).split(QLatin1Char(' '));
        const qsizetype guion = c.indexOf(QLatin1String("-"), 6);
        if (guion < 0 || guion + 3 >= c.size())
            continue;
        const QString& tipo = c[guion + 1];
        if (antiguo ? tipo != QLatin1String("cgroup")
                          || !c[guion + 3].split(QLatin1Char(',')).contains(QLatin1String("memory"))
                    : tipo != QLatin1String("cgroup2"))
            continue;
        const QString raiz = sinEscapes(c[3]);
        QString debajo = ruta;
        if (raiz != QLatin1String("/")) {
            if (ruta != raiz && !ruta.startsWith(raiz + QLatin1Char('/')))
                continue;
            debajo = ruta.mid(raiz.size());
        }
        return sinEscapes(c[4]) + (debajo == QLatin1String("/") ? QString() : debajo);
    }
    return QString();
}
#endif

} // namespace

GrupoDeMemoria::GrupoDeMemoria(qint64 limite)
{
#ifdef Q_OS_LINUX
    bool antiguo = false;
    const QString propio = grupoPropio(antiguo);
    if (propio.isEmpty()) {
        porque_ = QStringLiteral("the process runs in no memory group that can be seen here (no memory controller "
                                 "mounted)");
        return;
    }
    static std::atomic<int> cuenta{0};
    const QString carpeta =
        propio + QStringLiteral("/kelo-prueba-%1-%2").arg(QCoreApplication::applicationPid()).arg(cuenta++);
    if (::mkdir(QFile::encodeName(carpeta).constData(), 0755) != 0) {
        porque_ = QStringLiteral("no memory group can be made below %1: %2")
                      .arg(propio, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QString archivoDeLimite =
        carpeta + (antiguo ? QStringLiteral("/memory.limit_in_bytes") : QStringLiteral("/memory.max"));
    QString error;
    if (!QFile::exists(archivoDeLimite))
        error = QStringLiteral("the groups below %1 have no memory controller (it is not handed down to them)")
                    .arg(propio);
    else if (limite > 0)
        if (const QString e = escribe(archivoDeLimite, QByteArray::number(limite)); !e.isEmpty())
            error = QStringLiteral("the limit of a memory group cannot be set here: ") + e;
    if (!error.isEmpty()) {
        ::rmdir(QFile::encodeName(carpeta).constData());
        porque_ = error;
        return;
    }
    carpeta_ = carpeta;
    arriba_ = propio;
    procesos_ = QFile::encodeName(carpeta + QStringLiteral("/cgroup.procs"));
    antiguo_ = antiguo;
#else
    (void)limite;
    porque_ = QStringLiteral("no memory groups on this system");
#endif
}

GrupoDeMemoria::~GrupoDeMemoria()
{
    quita();
}

bool GrupoDeMemoria::mete(qint64 pid) const
{
#ifdef Q_OS_LINUX
    // No process (0: one that already ended) moves none: the groups' files
    // read 0 as the writer itself, the test.
    return hecho() && pid > 0 && escribe(QFile::decodeName(procesos_), QByteArray::number(pid)).isEmpty();
#else
    (void)pid;
    return false;
#endif
}

std::function<void()> GrupoDeMemoria::alEmpezar() const
{
    const char* ruta = procesos_.constData();
    return [ruta] {
#ifdef Q_OS_LINUX
        // In the child, between fork and exec: system calls only.
        char inverso[24];
        char numero[24];
        int n = 0;
        for (long pid = long(::getpid()); n == 0 || pid > 0; pid /= 10)
            inverso[n++] = char('0' + pid % 10);
        for (int i = 0; i < n; ++i)
            numero[i] = inverso[n - 1 - i];
        const int fd = ::open(ruta, O_WRONLY | O_CLOEXEC);
        const bool metido = fd >= 0 && ::write(fd, numero, size_t(n)) == n;
        if (fd >= 0)
            ::close(fd);
        if (!metido)
            ::_exit(127);   // not run outside the group
#endif
    };
}

bool GrupoDeMemoria::quita()
{
#ifdef Q_OS_LINUX
    if (!hecho())
        return true;
    // Its processes back to the group above (a process that ended a moment
    // ago may still be counted in it).
    for (int intento = 0; intento < 500; ++intento) {
        for (const QByteArray& pid : lee(carpeta_ + QStringLiteral("/cgroup.procs")).split('\n'))
            if (!pid.isEmpty())
                escribe(arriba_ + QStringLiteral("/cgroup.procs"), pid);
        if (::rmdir(QFile::encodeName(carpeta_).constData()) == 0 || errno == ENOENT) {
            carpeta_.clear();
            return true;
        }
        if (errno != EBUSY)
            break;
        QThread::msleep(20);
    }
    porque_ = QStringLiteral("the memory group %1 could not be removed: %2")
                  .arg(carpeta_, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
#else
    return true;
#endif
}

qint64 GrupoDeMemoria::figura(const QByteArray& nombre) const
{
    const QByteArray buscado = (antiguo_ ? "total_" + nombre : nombre) + ' ';
    for (const QByteArray& l : lee(carpeta_ + QStringLiteral("/memory.stat")).split('\n'))
        if (l.startsWith(buscado))
            return l.mid(buscado.size()).toLongLong();
    return 0;
}

qint64 GrupoDeMemoria::archivos() const
{
    return figura("active_file") + figura("inactive_file");
}

qint64 GrupoDeMemoria::archivosActivos() const
{
    return figura("active_file");
}

qint64 GrupoDeMemoria::muertesPorLimite() const
{
    const QString archivo =
        carpeta_ + (antiguo_ ? QStringLiteral("/memory.oom_control") : QStringLiteral("/memory.events"));
    for (const QByteArray& l : lee(archivo).split('\n'))
        if (l.startsWith("oom_kill "))
            return l.mid(9).toLongLong();
    return 0;
}

bool GrupoDeMemoria::leeDosVeces(const QString& archivo, qint64 bytes)
{
    return leeEnElGrupo(QStringLiteral("dd if=/dev/zero of=\"$1\" bs=1048576 count=%1 conv=fsync status=none "
                                       "&& cat \"$1\" >/dev/null && cat \"$1\" >/dev/null")
                            .arg(bytes >> 20),
                        archivo, bytes);
}

bool GrupoDeMemoria::cargaEnCache(const QString& archivo)
{
    // GNU dd with iflag=nocache and no block to copy drops the file's pages
    // from the cache (clean ones: the file is written to the disk first).
    return leeEnElGrupo(QStringLiteral("sync \"$1\" && dd if=\"$1\" iflag=nocache count=0 status=none "
                                       "&& cat \"$1\" >/dev/null && cat \"$1\" >/dev/null"),
                        archivo, QFileInfo(archivo).size());
}

bool GrupoDeMemoria::leeEnElGrupo(const QString& guion, const QString& archivo, qint64 bytes)
{
    if (!hecho())
        return false;
    QProcess p;
    p.setChildProcessModifier(alEmpezar());
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), guion, QStringLiteral("sh"), archivo});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        porque_ = QStringLiteral("the file could not be written and read in the group: ")
                  + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    if (archivos() < bytes * 9 / 10) {
        porque_ = QStringLiteral("the group holds %1 MB of the file's %2 MB as file pages (the folder %3 keeps its "
                                 "files in memory, as tmpfs does)")
                      .arg(archivos() >> 20)
                      .arg(bytes >> 20)
                      .arg(archivo.section(QLatin1Char('/'), 0, -2));
        return false;
    }
    // The kernel's generations of pages (multi-gen LRU) count a file read
    // through its descriptor as inactive however often it is read; with
    // the two lists, read twice it is active.
    if (!conGeneraciones() && archivosActivos() < bytes * 9 / 10) {
        porque_ = QStringLiteral("the group holds %1 MB of the file's %2 MB as active file pages, after two reads")
                      .arg(archivosActivos() >> 20)
                      .arg(bytes >> 20);
        return false;
    }
    return true;
}

} // namespace testsupport
