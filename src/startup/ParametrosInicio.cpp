/*
 * Finds the named values a program is started with and writes a parameter text of the same shape
 * from the last connection saved in the INI file. Callers pass the result of ArgumentosInicio to
 * the list form of LeeParametroInicio, which tries separate name and value arguments first and
 * then the joined text. A password handed over in the environment takes another way:
 * TomaClaveTraspasada removes it as it reads it, so it can be taken once.
 */
#include "startup/ParametrosInicio.h"
#include "platform/vb/Strings.h"

#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"
#include "startup/config/MenuExes.h"
#include "ui/UiContext.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#ifndef Q_OS_WIN
#include <unistd.h>
// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace {

// A character that continues a parameter name ("@UsuarioLogeado" after
// "@Usuario").
bool SigueNombre(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

QString RecortaBlancos(const QString& s)
{
    return vb::Trim(s);
}

std::optional<QString> LeeParametroInicio(const QString& Texto, const QString& Nombre)
{
    // Positions were 16-bit integers in the suite's reader.
    if (Texto.size() > 32767)
        throw vb::err::overflow();
    if (Nombre.isEmpty())
        return std::nullopt;
    qsizetype desde = 0;
    for (;;) {
        const qsizetype p = Texto.indexOf(Nombre, desde, Qt::CaseInsensitive);
        if (p < 0)
            return std::nullopt;
        const qsizetype fin = p + Nombre.size();
        // Looking for "@Usuario" in "@UsuarioLogeado=x; @Usuario=ana", the match at 0 is followed
        // by "L" and passed over; the one at 19 is followed by "=" and gives "ana".
        if (fin < Texto.size() && SigueNombre(Texto.at(fin))) {
            desde = p + 1;   // part of a longer name
            continue;
        }
        const qsizetype pc = Texto.indexOf(QLatin1Char(';'), fin);
        QString valor = pc < 0 ? Texto.mid(fin) : Texto.mid(fin, pc - fin);
        valor.remove(QLatin1Char('='));
        return RecortaBlancos(valor);
    }
}

std::optional<QString> LeeParametroInicio(const QStringList& Argumentos, const QString& Nombre)
{
    if (!Nombre.isEmpty()) {
        const QString marca = Nombre + QLatin1Char('=');
        // A name argument is followed by its value, which is never read as a name.
        for (qsizetype i = 0; i + 1 < Argumentos.size(); ++i) {
            // Blanks are taken out of a copy, so "@usuario =" also counts as a name.
            QString a = Argumentos.at(i);
            a.remove(QLatin1Char(' '));
            if (!a.startsWith(QLatin1Char('@')) || !a.endsWith(QLatin1Char('=')))
                continue;
            if (a.compare(marca, Qt::CaseInsensitive) == 0)
                return RecortaBlancos(Argumentos.at(i + 1));
            // Together with the loop's own step this jumps over the value. A password that reads
            // "@usuario=" is therefore not mistaken for that parameter.
            ++i;
        }
    }
    return LeeParametroInicio(Argumentos.join(QLatin1Char(' ')), Nombre);
}

QStringList ArgumentosInicio()
{
    // A command line supplied by the context replaces the real arguments, as a single element, so
    // it is read as joined text.
    if (ui::context().lineaComando)
        return {ui::context().lineaComando()};
    if (!QCoreApplication::instance())
        return {};
    // The first argument is the program itself.
    return QCoreApplication::arguments().mid(1);
}

std::optional<QString> TomaClaveTraspasada()
{
    const QByteArray nombre = VariableTraspasoClave().toLatin1();
#ifdef Q_OS_WIN
    // Tested apart from reading, because a variable set to an empty text is still a value, unlike
    // one that is not set.
    if (!qEnvironmentVariableIsSet(nombre.constData()))
        return std::nullopt;
    const QString valor = qEnvironmentVariable(nombre.constData());
    qunsetenv(nombre.constData());
    return valor;
#else
    // The value is wiped where it lies (the starting environment is the block
    // /proc/<pid>/environ shows), then the variable is removed.
    const QByteArray prefijo = nombre + '=';
    std::optional<QString> valor;
    // The loop goes on after the first match, so repeated entries are wiped too. The removal waits
    // until the end because unsetenv changes the array being walked.
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, prefijo.constData(), size_t(prefijo.size())) != 0)
            continue;
        char* v = *e + prefijo.size();
        // Has to come before the wipe: fromUtf8 makes its own copy of the bytes.
        if (!valor)
            valor = QString::fromUtf8(v);
        std::memset(v, 0, std::strlen(v));
    }
    if (valor)
        ::unsetenv(nombre.constData());
    return valor;
#endif
}

QString ParametrosUltimaConexion()
{
    const QString ini = QStringLiteral("HQ742vt.INI");
    const QString seccion = gSistema().NombreMaquina().toUpper() + QLatin1Char('|')
                            + gSistema().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    ClsUtiles& u = gUtiles();
    QString servidor = gIni().LeeIni(ini, seccion, QStringLiteral("Servidor"), QString());
    QString base = gIni().LeeIni(ini, seccion, QStringLiteral("DbName"), QString());
    // User and password are stored encrypted, so they are decrypted before the bars are taken out
    // of the plain text.
    QString usuario = u.Desencripta(gIni().LeeIni(ini, seccion, QStringLiteral("Usuario"), QString()));
    QString clave = u.Desencripta(gIni().LeeIni(ini, seccion, QStringLiteral("UserPassWord"), QString()));
    const QString barra = QStringLiteral("|");
    servidor = u.QuitaCaracteres(servidor, barra);
    base = u.QuitaCaracteres(base, barra);
    usuario = u.QuitaCaracteres(usuario, barra);
    clave = u.QuitaCaracteres(clave, barra);
    // A semicolon closes each value, as LeeParametroInicio expects, and the blank after some "="
    // signs disappears when the value is trimmed.
    return QStringLiteral("@server=") + servidor + QStringLiteral("; @dbname= ") + base + QStringLiteral("; @usuario= ")
           + usuario + QStringLiteral("; @Password= ") + clave
           + QStringLiteral("; @ParametroAdicional=; @Caja=1;kelo@");
}
