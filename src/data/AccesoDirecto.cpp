/*
 * Names, composes and writes a freedesktop launcher for the running program. The file's path and
 * its text come from separate functions that write nothing; GrabaAccesoDirecto takes both
 * ready-made and is the one step that changes the disk. No state is kept between calls.
 */
#include "data/AccesoDirecto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/VbError.h"

QString CarpetaEscritorio()
{
    // A value of blanks alone counts as not set.
    const QString xdg = qEnvironmentVariable("XDG_DESKTOP_DIR").trimmed();
    if (!xdg.isEmpty())
        return xdg;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString ArchivoAccesoDirecto(const QString& Titulo)
{
    QString nombre = Titulo.trimmed();
    if (nombre.isEmpty())
        nombre = vb::App::EXEName();
    nombre.replace(QLatin1Char('/'), QLatin1Char('-'));
    return CarpetaEscritorio() + QLatin1Char('/') + nombre + QStringLiteral(".desktop");
}

QString DestinoAccesoDirecto() { return gUtiles().AgregaBarra(vb::App::Path()) + vb::App::EXEName(); }

QString ArgumentoExec(const QString& Argumento)
{
    // Inside double quotes the launcher format wants ", `, $ and \ escaped
    // with a backslash; the key's value then escapes every backslash again,
    // and "%" starts a field code unless doubled.
    QString citado;
    for (QChar c : Argumento) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            citado += QLatin1Char('\\');
        citado += c;
    }
    // This pass runs over the first one's result, so the backslashes added there are doubled too:
    // a\b becomes a\\b and then a\\\\b, while $ becomes \$ and then \\$.
    QString valor;
    for (QChar c : citado) {
        if (c == QLatin1Char('\\'))
            valor += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            valor += QStringLiteral("%%");
        else
            valor += c;
    }
    return QLatin1Char('"') + valor + QLatin1Char('"');
}

QString ContenidoAccesoDirecto(const QString& Nombre, const QString& Destino, const QString& Argumentos)
{
    // A line break would end the key's value and start another line of the launcher, so each
    // becomes a blank.
    auto linea = [](QString s) {
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return s;
    };
    // Empty Argumentos still give a quoted pair, "", on the Exec line.
    return QStringLiteral("[Desktop Entry]\n") + QStringLiteral("Type=Application\n") + QStringLiteral("Name=")
           + linea(Nombre) + QLatin1Char('\n') + QStringLiteral("Exec=") + linea(ArgumentoExec(Destino))
           + QLatin1Char(' ') + linea(ArgumentoExec(Argumentos)) + QLatin1Char('\n') + QStringLiteral("Icon=")
           + linea(Destino) + QLatin1Char('\n') + QStringLiteral("Terminal=false\n");
}

void GrabaAccesoDirecto(const QString& Archivo, const QString& Contenido)
{
    QDir().mkpath(QFileInfo(Archivo).absolutePath());
    // Whole or not at all: a shortcut cut short is never left on the desktop.
    vb::ArchivoEntero f(Archivo);
    // The length compared is that of the UTF-8 bytes, as an accented letter takes more than one;
    // after a short write Termina is not called.
    const QByteArray bytes = Contenido.toUtf8();
    if (!f.Abre() || f.archivo().write(bytes) != bytes.size() || !f.Termina())
        throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + f.mensaje());
    // Execute rights are added to those the file already has.
    QFile::setPermissions(Archivo, QFile::permissions(Archivo) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}
