/*
 * Turns a menu target into a started program or an opened web page. A request goes to the
 * installed handler if there is one, otherwise to the launcher, which sorts the target into an
 * Edge command, a path with a backslash, the local web page or a program in the application
 * folder. Programs receive the sign-in values from gGlobal() and gDB() as arguments, except that
 * the listed ones get the password through their environment. The handler, the direct launcher,
 * the program list and the recorded requests are process-wide state that lasts between calls.
 */
#include "startup/config/MenuExes.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Archivos.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Navegador.h"

namespace {

QList<PedidoMenuExes>& pedidos()
{
    // Built on first use, like the other two holders below, so it does not depend on the
    // initialisation order of other source files.
    static QList<PedidoMenuExes> lista;
    return lista;
}

ManejadorMenuExes& manejador()
{
    static ManejadorMenuExes m;
    return m;
}

LanzadorDirecto& directo()
{
    static LanzadorDirecto l;
    return l;
}

// Leaves Resultado alone, so a recorded request returns whatever the caller passed in, 0 through
// the two-text form of MenuExes.
void graba(QString& Objetivo, QString& ParametroAdicional, long&)
{
    pedidos().append({Objetivo, ParametroAdicional});
}

// The program file named by a path or by a name in the application folder:
// matched without regard to case, "NAME.exe" also found as "NAME".
QString archivoPrograma(const QString& ruta)
{
    const QFileInfo fi(vb::toLocalSeparators(ruta));
    const QString carpeta = fi.path();
    QString hallado = vb::findFile(carpeta, fi.fileName());
    // Second try without the extension: "Ventas.exe" is looked for again as "Ventas" in the same
    // folder.
    if (hallado.isEmpty() && fi.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0)
        hallado = vb::findFile(carpeta, fi.completeBaseName());
    return hallado;
}

bool conTraspaso(const QString& programa)
{
    // Takes the name of the file actually found, so "KELOARTICULOS.EXE" and "KeloArticulos" both
    // match the list entry.
    const QString nombre = QFileInfo(programa).completeBaseName();
    for (const QString& n : ProgramasConTraspaso())
        if (n.compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Starts a program with the arguments; the process id. This system's own
// programs get the password in the hand-over variable, not in the arguments.
long iniciaPrograma(const QString& ruta, QStringList argumentos)
{
    const QString programa = archivoPrograma(ruta);
    // A folder can bear the same name as the program, so finding an entry is not enough.
    if (programa.isEmpty() || !QFileInfo(programa).isFile())
        throw vb::VbError(53, QStringLiteral("No se encontró el programa ") + ruta
                                  + QStringLiteral(": no está instalado en esta computadora."));
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Removed for every program first: a child inherits this process's environment, and one
    // outside the list must not receive a password left there.
    entorno.remove(VariableTraspasoClave());
    if (conTraspaso(programa)) {
        // "@Password=", the password, ";"
        const qsizetype i = argumentos.indexOf(QStringLiteral("@Password="));
        // With the list from ArgumentosMenuExes the name is at index 10, the password at 11 and
        // the ";" at 12. Removing the three moves "@ParametroAdicional=" from 13 to 10, so the
        // list keeps its name, value, ";" rhythm. The minimum keeps the removal within a shorter
        // list.
        if (i >= 0) {
            entorno.insert(VariableTraspasoClave(), argumentos.value(i + 1));
            argumentos.remove(i, qMin<qsizetype>(3, argumentos.size() - i));
        }
    }
    QProcess proceso;
    proceso.setProgram(programa);
    proceso.setArguments(argumentos);
    proceso.setWorkingDirectory(QFileInfo(programa).absolutePath());
    proceso.setProcessEnvironment(entorno);
    qint64 pid = 0;
    // Started detached, so the program goes on running after this one closes; only its process id
    // comes back.
    if (!proceso.startDetached(&pid))
        throw vb::VbError(75, QStringLiteral("No se pudo iniciar el programa ") + ruta + QLatin1Char('.'));
    return long(pid);
}

// The database server's host: before "/", then before "\".
QString hostServidor()
{
    // Cuts a copy, leaving the connection's own server name intact: "SRV\SQL2" gives "SRV".
    QString h = gDB().gServidor;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype p = h.indexOf(c);
        if (p >= 0)
            h.truncate(p);
    }
    return h;
}

bool empiezaSinCaso(const QString& s, const char* prefijo)
{
    return s.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive);
}

} // namespace

QStringList& ProgramasConTraspaso()
{
    // Returned by reference, so a change made by a caller holds for later launches.
    static QStringList nombres{QStringLiteral("KeloArticulos")};
    return nombres;
}

QString VariableTraspasoClave() { return QStringLiteral("KELO_TRASPASO_CLAVE"); }

QStringList ArgumentosMenuExes(const QString& ParametroAdicional)
{
    const ModGlobal& g = gGlobal();
    const QString fin = QStringLiteral(";");
    return {fin,
            QStringLiteral("@server="), gDB().gServidor, fin,
            QStringLiteral("@dbname="), gDB().gDBName, fin,
            QStringLiteral("@usuario="), g.gUsuarioLogeado, fin,
            QStringLiteral("@Password="), g.gClaveUsuario, fin,
            QStringLiteral("@ParametroAdicional="), ParametroAdicional, fin,
            QStringLiteral("kelo@"), fin,
            QStringLiteral("@UsuarioLogeado="), g.gUsuarioLogeado, fin,
            QStringLiteral("@Caja="), g.gCaja, fin};
}

bool AbreEnEdge(const QString& Objetivo)
{
    const QString t = Objetivo.trimmed();
    // 7 is the length of "msedge " with its blank; a command without arguments leaves this text
    // empty.
    const QString argumentos = empiezaSinCaso(t, "msedge ") ? t.mid(7).trimmed() : QString();
    QString url = UrlDeComandoEdge(argumentos);
    if (url.isEmpty())
        url = argumentos;
    return AbreEnNavegador(QProcess::splitCommand(argumentos), url);
}

void LanzaMenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado)
{
    // Each step's failure goes through ReportaError. Once the operator chooses to leave, active()
    // turns false, which is why it is tested before going on or showing a further message.
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("MenuExes")));
    run([&] {
        // "12 ABC 7" becomes "ABC 7", and the caller sees the change because the text is passed by
        // reference.
        const qsizetype blanco = ParametroAdicional.indexOf(QLatin1Char(' '));
        if (blanco >= 0)
            ParametroAdicional = ParametroAdicional.mid(blanco + 1);
    });
    QStringList argumentos;
    run([&] { argumentos = ArgumentosMenuExes(ParametroAdicional); });
    QString t = textosql::Trim(Objetivo);
    // Only the working copy loses the prefix; Objetivo keeps it, since the branches below cut its
    // six characters themselves.
    if (empiezaSinCaso(t, "shell:"))
        t = textosql::Trim(t.mid(6));

    if (empiezaSinCaso(t, "msedge ") || t.compare(QLatin1String("msedge"), Qt::CaseInsensitive) == 0) {
        bool hecho = false;
        // The direct launcher goes first. Its true means the command was its own, even if nothing
        // opened, so the browser is not tried as well.
        run([&] { hecho = directo() && directo()(t, true); });
        if (!run.active())
            return;
        if (!hecho) {
            run([&] { hecho = AbreEnEdge(t); });
            if (!run.active())
                return;
            if (!hecho) {
                prompt::MsgBox(QStringLiteral("No se pudo abrir Microsoft Edge.\r\n") + vb::textoAMostrar(t),
                               prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion"));
                return;
            }
        }
        // There is no process id to give here, so 1 stands for success.
        Resultado = 1;
        return;
    }

    // Tested before the web address, so a target with a backslash is treated as a program whatever
    // else it contains.
    if (Objetivo.contains(QLatin1Char('\\'))) {
        run([&] { Resultado = iniciaPrograma(Objetivo.mid(6), argumentos); });
    } else if (Objetivo.contains(QLatin1String("http://localhost:5055/"), Qt::CaseInsensitive)) {
        run([&] {
            Objetivo = textosql::Reemplaza(Objetivo, QStringLiteral("shell:"), QString());
            Objetivo = textosql::Reemplaza(Objetivo, QStringLiteral("localhost"), hostServidor());
        });
        run([&] { AbreUrl(Objetivo); });
        if (run.active())
            Resultado = 1;
        return;
    } else {
        const QString carpeta = gUtiles().AgregaBarra(vb::App::Path());
        const bool conShell = Objetivo.contains(QLatin1String("SHELL"), Qt::CaseInsensitive);
        run([&] { Resultado = iniciaPrograma(carpeta + (conShell ? Objetivo.mid(6) : Objetivo), argumentos); });
    }
    // An ignored failure leaves Resultado as it came in, so this message depends on callers
    // passing 0.
    if (run.active() && Resultado == 0)
        prompt::MsgBox(QStringLiteral("Opcion no Implementada!\rComuniquese con su proveedor de sistemas"),
                       prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion"));
}

void MenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado)
{
    if (manejador())
        manejador()(Objetivo, ParametroAdicional, Resultado);
    else
        LanzaMenuExes(Objetivo, ParametroAdicional, Resultado);
}

long MenuExes(const QString& Objetivo, const QString& ParametroAdicional)
{
    // Copies take the launcher's edits, and r must start at 0 because a failed launch does not
    // write it.
    QString o = Objetivo;
    QString p = ParametroAdicional;
    long r = 0;
    MenuExes(o, p, r);
    return r;
}

void setLanzadorDirecto(LanzadorDirecto l) { directo() = std::move(l); }

void setManejadorMenuExes(ManejadorMenuExes m) { manejador() = std::move(m); }

const QList<PedidoMenuExes>& PedidosMenuExes() { return pedidos(); }

void ReiniciaMenuExes()
{
    pedidos().clear();
    // From here on nothing is started until setManejadorMenuExes installs another handler or an
    // empty one.
    manejador() = graba;
}
