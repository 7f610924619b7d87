// Qt's own messages in the programs.
//
// Until the program's first window is shown, what Qt says on its own (a
// screen plugin that could not be loaded or mapped, a font it did not find,
// the runtime folder XDG_RUNTIME_DIR that is not set ...: its information,
// warnings and errors) is kept, each message as a line of ZKERR.LOG
// (routine "Inicio", "Aviso de Qt:" and its words, passed over: " Sin aviso
// : Ignorar"): a program that shows its window drops them (nothing came of
// them), one that ends without a window writes them before its own line, so
// that the log says what Qt said on the way, and the error output of a
// program that cannot open its window carries the program's Spanish
// sentence alone. From then on, and for the debug messages someone turned on
// (QT_DEBUG_PLUGINS, QT_LOGGING_RULES), they go where they went.
//
// A fatal message (Qt cannot go on: no screen plugin could be started, say)
// ends the program as one that failed, saying why in Spanish on the error
// output and in ZKERR.LOG, where Qt would abort it with its English words:
// memory that does not reach where the plugin, or a library it needs, could
// not be loaded for want of memory (the loader's words, which Qt gives in
// the debug output of its libraries' category, read for that); else the
// screen that could not be started, naming the plugin.
#pragma once

class QApplication;

namespace mensajesqt {

// Installs the handler of Qt's messages: first of all, before Qt says
// anything.
void Instala();

// Follows the application's windows: Qt's messages are kept until the
// first is shown, and dropped then.
void SigueLaPrimeraVentana(QApplication& app);

// Writes to ZKERR.LOG the lines of Qt's messages kept (none once a window
// was shown): each end of a program told without a window calls it before
// it writes its own line, and every end through exit() calls it. Takes
// nothing more from the heap.
void AnotaLosPendientes();

} // namespace mensajesqt
