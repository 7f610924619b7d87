// Qt's own messages in the programs.
//
// Until the program's first window is shown, what Qt says on its own (a
// screen plugin that could not be loaded or mapped, a font it did not find
// ...: its information, warnings and errors) goes to ZKERR.LOG, each message
// a line of its own (routine "Inicio", "Aviso de Qt:" and its words, passed
// over: " Sin aviso : Ignorar"), so that the error output of a program that
// cannot open its window carries the program's Spanish sentence alone. From
// then on, and for the debug messages someone turned on (QT_DEBUG_PLUGINS,
// QT_LOGGING_RULES), they go where they went.
//
// A fatal message (Qt cannot go on: no screen plugin could be started, say)
// ends the program as one that failed, saying why in Spanish on the error
// output and in ZKERR.LOG, where Qt would abort it with its English words.
#pragma once

class QApplication;

namespace mensajesqt {

// Installs the handler of Qt's messages: first of all, before Qt says
// anything.
void Instala();

// Follows the application's windows: Qt's messages go to ZKERR.LOG until
// the first is shown.
void SigueLaPrimeraVentana(QApplication& app);

} // namespace mensajesqt
