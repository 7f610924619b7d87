// An exception nothing caught (out of the program's entry, out of a function
// that throws none, out of a thread) ends the program as the start
// program's net tells a grave fault of the program's own (Cargador.h:
// kFallaDelPrograma, error 51, routine "FallaGrave"), with the exception's
// own words as the detail (any secret they quote masked, their controls as
// blanks; "una excepción que el programa no atendió" where it has none):
// that sentence alone on the error output, never the C++ library's words in
// English before it, and its line in ZKERR.LOG. Then the program aborts as
// it would have (a core where the system keeps them), without the net
// telling that abort a second time.
//
// The handler is installed as the program's shared object is loaded, before
// any of its code runs; the end where memory ran out (app/MemoriaAgotada.h)
// is put before it, and hands every other exception on to it.
#pragma once

namespace memoria {

// The end itself, std::terminate's handler. Without an exception in hand
// (std::terminate called by itself) it aborts, and the net tells the abort.
[[noreturn]] void TerminaPorExcepcion();

} // namespace memoria
