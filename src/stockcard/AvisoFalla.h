// The stock card's box for a failure of its run (the query engine's trap) or
// of its list's own work (a header click's sort): shown as the utility
// library's error service shows it, and written as a line of ZKERR.LOG (the
// common reporter's, in the temporary folder) as every box of the program
// writes its own, with the routine's name.
//
// Memory refused to the work (ado::outOfMemory) is offered Retry and Cancel
// only: going on past the refused step would skip nothing (the next one asks
// for the same memory and the same box comes back), so Ignore is not
// offered. Any other failure keeps Abort, Retry and Ignore.
#pragma once

#include <QString>

#include "platform/vb/VbError.h"

// The answer of the box (4 Retry, 5 Ignore, anything else leaves).
int AvisaFallaDeFicha(const vb::VbError& error, const QString& rutina);

// The failure is memory refused (0x8007000E).
bool EsFaltaDeMemoria(const vb::VbError& error);
