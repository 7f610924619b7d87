// The desktop shortcut of the login form on this platform: a freedesktop
// launcher (.desktop file) in the user's desktop folder that starts the
// program with a start-up parameter text.
#pragma once

#include <QString>

// The desktop folder: XDG_DESKTOP_DIR when set, else the desktop folder of
// the user's session (HOME/Desktop unless the user's folder settings name
// another).
QString CarpetaEscritorio();

// The shortcut file of a program title: desktop folder + "/" + title trimmed
// + ".desktop"; the executable's name when the trimmed title is empty.
// A "/" in the title would name another folder: it becomes "-".
QString ArchivoAccesoDirecto(const QString& Titulo);

// The program the shortcut starts: the application folder with a trailing
// separator and the executable's name.
QString DestinoAccesoDirecto();

// Text of a launcher that runs Destino with Argumentos as its one argument
// (quoted as the launcher format wants, so blanks, backslashes, quotes, "$"
// and "%" in the argument reach the program unchanged).
QString ContenidoAccesoDirecto(const QString& Nombre, const QString& Destino, const QString& Argumentos);

// Writes the launcher (Windows line ends are not used: plain LF, UTF-8) and
// makes it executable, as desktops require of trusted launchers. Raises
// VbError 75 when the file cannot be written or something other than a
// regular file (a FIFO, a device) stands at that name.
void GrabaAccesoDirecto(const QString& Archivo, const QString& Contenido);

// One argument of a launcher's Exec key, quoted and escaped.
QString ArgumentoExec(const QString& Argumento);
