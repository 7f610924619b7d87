// The launcher of the suite's other programs and web pages.
//
// MenuExes(Objetivo, ParametroAdicional, Resultado): Objetivo names what to
// start ("SHELL:" + a program file name, a path, "msedge ...", the local web
// page http://localhost:5055/); ParametroAdicional is the extra start-up
// parameter (a text with blanks keeps the part after its first blank);
// Resultado receives the task id (process id) of a started program or 1 for
// an opened web target, and keeps its value otherwise (callers pass 0). Both
// texts may be changed.
//
// A program gets the start-up parameters of this run (server, database,
// user, password, extra parameter, cash box) as its argument list
// (ArgumentosMenuExes), started directly with QProcess, never through a
// shell. The suite's other programs read the password there, as they always
// did; this system's own programs (ProgramasConTraspaso) get the argument
// list without it and the password in the environment variable
// VariableTraspasoClave(), which the sign-in reads once and clears
// (TomaClaveTraspasada), so that no other local user can read it from the
// process list; a file name is found in the application folder without regard to
// case, and "NAME.exe" also as "NAME". A program that is not installed is
// reported through ReportaError ("MenuExes"): Retry tries again, Ignore goes
// on to "Opcion no Implementada!", anything else leaves.
//
// The request goes to a replaceable handler. Without one the launcher
// above runs; ReiniciaMenuExes (tests) installs a recorder that keeps the
// requests (PedidosMenuExes) and starts nothing.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

using ManejadorMenuExes = std::function<void(QString& Objetivo, QString& ParametroAdicional, long& Resultado)>;

void MenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado);
// Convenience for callers whose texts are temporaries; returns Resultado.
long MenuExes(const QString& Objetivo, const QString& ParametroAdicional);

// The launcher itself (what MenuExes runs when no handler is installed).
void LanzaMenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado);

// The start-up parameters handed to a started program, one argument per
// item: ";", then for each of @server, @dbname, @usuario, @Password,
// @ParametroAdicional the name with "=" ("@server=") and its value as the
// next argument, each followed by ";"; then "kelo@", ";", "@UsuarioLogeado=",
// the user, ";", "@Caja=", the cash box, ";". Joined by blanks this is the
// suite's start-up text; read as a list (LeeParametroInicio of the start-up)
// every value comes back whole, whatever it holds.
QStringList ArgumentosMenuExes(const QString& ParametroAdicional);

// Executable names (without extension, any case) of this system's own
// programs, which take the password from the hand-over variable.
QStringList& ProgramasConTraspaso();
// The environment variable that hands the password over to them.
QString VariableTraspasoClave();

// Opens a browser command "msedge [arguments]" in the browser; true when
// it started.
bool AbreEnEdge(const QString& Objetivo);

// The direct launch of the companion web application, installed by the
// start-up: answers true when the command was such an address (whether or
// not it could be opened). Empty: no command is.
using LanzadorDirecto = std::function<bool(const QString& Comando, bool MostrarMensajes)>;
void setLanzadorDirecto(LanzadorDirecto lanzador);

// Installs the handler; an empty one restores the launcher.
void setManejadorMenuExes(ManejadorMenuExes manejador);

struct PedidoMenuExes {
    QString Objetivo;
    QString ParametroAdicional;
};
// Requests the recorder has received (tests; cleared by ReiniciaMenuExes).
const QList<PedidoMenuExes>& PedidosMenuExes();
// Tests: forgets the requests and installs the recorder.
void ReiniciaMenuExes();
