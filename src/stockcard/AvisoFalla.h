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
#include <QStringList>

#include "platform/vb/VbError.h"

// The answer of the box (4 Retry, 5 Ignore, anything else leaves).
int AvisaFallaDeFicha(const vb::VbError& error, const QString& rutina);

// The failure is memory refused (0x8007000E).
bool EsFaltaDeMemoria(const vb::VbError& error);

// A value of a listed row that the program cannot hold as a number: a stored
// infinity or NaN (overflow, 6) or a text where a number goes (type
// mismatch, 13), not told yet. The list goes on without it.
bool EsValorSinNumero(const vb::VbError& error);

// Tells, once for a run whose list was shown, where its values could not be
// held as numbers: the first failure's words, the card's article (where one
// was asked for), the places (`donde`, the first of `cuantos`), and that
// the list is whole without those values. An OK box, with its line in
// ZKERR.LOG.
void AvisaValoresSinNumero(const vb::ErrInfo& primero, const QString& articulo, const QStringList& donde,
                           qsizetype cuantos, const QString& rutina);
