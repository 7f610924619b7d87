#include "platform/suitelib/ClsSistema.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "platform/vb/App.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#ifdef Q_OS_WIN
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

ClsSistema::ShellHandler& manejadorShell()
{
    static ClsSistema::ShellHandler h;
    return h;
}

// An address with a scheme ("https://...", "mailto:...") as opposed to a path.
bool esDireccion(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:(//|[^\\\\/])"));
    return re.match(t).hasMatch() && !QRegularExpression(QStringLiteral("^[A-Za-z]:[\\\\/]")).match(t).hasMatch();
}

// The local file a target names: Windows separators mapped, relative names
// taken from the folder (or the application folder), matched without regard
// to case when an exact match is missing.
QString archivoLocal(const QString& target, const QString& folder)
{
    const QString t = target.trimmed();
    const QString base = folder.trimmed().isEmpty() ? vb::App::Path() : vb::toLocalSeparators(folder.trimmed());
    const QString local = vb::toLocalSeparators(t);
    const QString hallado = vb::findFile(QDir::isAbsolutePath(local) ? QStringLiteral("/") : base, local);
    if (!hallado.isEmpty())
        return hallado;
    return QDir::isAbsolutePath(local) ? local : QDir(base).filePath(local);
}

} // namespace

namespace {
QString& nombreMaquinaFijado()
{
    static QString nombre;
    return nombre;
}
} // namespace

void ClsSistema::setNombreMaquina(const QString& nombre) { nombreMaquinaFijado() = nombre; }

QString ClsSistema::NombreMaquina() const
{
    if (!nombreMaquinaFijado().isEmpty())
        return nombreMaquinaFijado();
    QString nombre = QSysInfo::machineHostName();
    // The computer name, without the domain the host name may carry.
    const int punto = nombre.indexOf(QLatin1Char('.'));
    if (punto > 0)
        nombre.truncate(punto);
    return nombre;
}

QString ClsSistema::UsuarioWindows() const
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString v = qEnvironmentVariable(var).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return QString();
#endif
}

QString ClsSistema::CarpetaAuxiliar() const
{
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (carpeta.isEmpty())
        carpeta = QDir::tempPath();
    QDir().mkpath(carpeta);
    return QDir::cleanPath(carpeta);
}

QString ClsSistema::CarpetaDocumentos() const
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QDir().mkpath(documentos) && QFileInfo(documentos).isWritable())
        return QDir::cleanPath(documentos);
    return CarpetaAuxiliar();
}

bool ClsSistema::Ejecuta(QWidget* window, const QString& verb, const QString& target, const QString& parameters,
                         const QString& folder, int windowMode) const
{
    PedidoShell pedido{window, verb, target, parameters, folder, windowMode, QString()};
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;
    const QUrl url = esDireccion(t) ? QUrl(t) : QUrl::fromLocalFile(archivoLocal(t, folder));
    if (!url.isValid())
        return false;
    pedido.url = url.toString(QUrl::FullyEncoded);
    if (manejadorShell())
        return manejadorShell()(pedido);
    // The desktop opens the file or address with its default program; the
    // parameters, folder and window mode of the suite have no equivalent there.
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // On a Linux desktop that is xdg-open, asked straight (the same tool the
    // display's own services use, whichever display the program runs on).
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QProcess::startDetached(xdgOpen, {url.isLocalFile() ? url.toLocalFile() : pedido.url});
#endif
    return QDesktopServices::openUrl(url);
}

namespace {
ClsSistema::ProgramasHandler& manejadorProgramas()
{
    static ClsSistema::ProgramasHandler h;
    return h;
}
} // namespace

void ClsSistema::setProgramasHandler(ProgramasHandler handler)
{
    manejadorProgramas() = std::move(handler);
}

bool ClsSistema::HayProgramaPara(const QString& archivo) const
{
    const QString tipo = QMimeDatabase().mimeTypeForFile(archivo, QMimeDatabase::MatchExtension).name();
    if (manejadorProgramas())
        return manejadorProgramas()(tipo);
    if (manejadorShell())
        return true;   // the shell handler decides what opens
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;   // the shell finds the program itself, or says it has none
#else
    // Without the desktop's tools nothing can be asked, and nothing would open
    // the file (the desktop opens it through xdg-open).
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), tipo});
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit)
        return true;
    return !QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().isEmpty();
#endif
}

void ClsSistema::setShellHandler(ShellHandler handler)
{
    manejadorShell() = std::move(handler);
}

namespace {
std::unique_ptr<ClsSistema>& instanciaSistema()
{
    static std::unique_ptr<ClsSistema> p;
    return p;
}
} // namespace

ClsSistema& gSistema()
{
    auto& p = instanciaSistema();
    if (!p)
        p = std::make_unique<ClsSistema>();
    return *p;
}

void resetSistema()
{
    instanciaSistema().reset();
}
