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
#include <optional>

// The value of the parameter, or nullopt when the text does not hold it.
// A text longer than 32,767 characters raises VbError 6 (overflow), as the
// suite's reader did.
std::optional<QString> LeeParametroInicio(const QString& Texto, const QString& Nombre);

// The last connection of this workstation and Windows user, as a parameter
// text: keys "Servidor", "DbName", "Usuario" and "UserPassWord" of the
// section MACHINE|USER + "BaseDeDatos" of HQ742vt.INI, the last two stored
// enciphered (Desencripta raises VbError 5 for a value it cannot read). No
// built-in user or password: a missing key reads as empty.
QString ParametrosUltimaConexion();

// Blanks removed at both ends (tabs and line breaks stay).
QString RecortaBlancos(const QString& s);
