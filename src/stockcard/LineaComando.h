// The stock card's own parts of the program's command line: "@IdArticulo",
// "@IdDeposito" and "@Lote", each followed by "=" and its value and ended by
// ";" (e.g. "...;@IdArticulo=123;@IdDeposito=  1;").
#pragma once

#include <QString>

// The value of the part `clave` (found ignoring case): the text after the key
// up to the next ";" (or to the end of the line when no ";" follows), every
// "=" removed, trimmed. Empty when the key is absent.
QString ParteLineaComando(const QString& linea, const QString& clave);
