// The start-up parameter text: items "name=value;" in any order, names
// compared without regard to case, as the program launcher and the desktop
// shortcut write it:
//
//   @Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=3;
//
// A name matches only as a whole name: "@Usuario" is not found inside
// "@UsuarioLogeado". The value runs to the next ";" (to the end of the text
// when no ";" follows); every "=" is removed from it and blanks at both ends
// are trimmed.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The value of the parameter, or nullopt when the text does not hold it.
// A text longer than 32,767 characters raises VbError 6 (overflow), as the
// suite's reader did.
std::optional<QString> LeeParametroInicio(const QString& Texto, const QString& Nombre);

// The same over an argument list, as the program launcher passes it: an
// argument that is the name followed by "=" ("@server=", any case, blanks
// around it ignored) is followed by the value as the next argument, taken
// whole (";", "=", quotes and all) with blanks at both ends trimmed. When no
// argument is that name with "=", the arguments joined by blanks are read as
// a text, as above.
std::optional<QString> LeeParametroInicio(const QStringList& Argumentos, const QString& Nombre);

// The program's start-up arguments: its command-line arguments after the
// program name; when the user-interface context supplies the command line
// (ui::context().lineaComando, tests), that text as the one argument.
QStringList ArgumentosInicio();

// The password the launcher handed over to this program in the environment
// variable VariableTraspasoClave() (MenuExes: this system's own programs get
// it there instead of on the command line). Read once: the variable is
// removed, and its value is overwritten in the process's starting
// environment too (/proc/<pid>/environ); nullopt when none was handed over.
std::optional<QString> TomaClaveTraspasada();

// The last connection of this workstation and Windows user, as a parameter
// text: keys "Servidor", "DbName", "Usuario" and "UserPassWord" of the
// section MACHINE|USER + "BaseDeDatos" of HQ742vt.INI, the last two stored
// enciphered (Desencripta raises VbError 5 for a value it cannot read). No
// built-in user or password: a missing key reads as empty.
QString ParametrosUltimaConexion();

// Blanks removed at both ends (tabs and line breaks stay).
QString RecortaBlancos(const QString& s);
