// The JSON reader: a JSON text into nested dictionaries and collections
// (Valor.h). It is lenient, as the suite's services and scripts need: strings
// in single or double quotes, bare keys, "//" and "/* */" comments,
// parentheses read as blanks, optional commas.
//
// It never throws: what it cannot read is reported as text, one line ending
// in CR LF per problem (ObtieneErroresJson), and the object or array read so
// far is still returned. Nesting deeper than kProfundidadMaxima ends the read
// at that level: the runtime's out-of-stack-space line is the last line, and
// every object and array open there comes back with what it holds. The error
// text stops growing at kTopeErrores characters. No prompts.
#pragma once

#include "productweb/json/Valor.h"

#include <QString>

namespace json {

constexpr int kProfundidadMaxima = 256;
constexpr int kTopeErrores = 1 << 20;

// The dictionary or collection of the top-level object or array, or Nada
// when the first character after blanks and comments is neither "{" nor "["
// (the error text is then "Invalid JSON", without a line end).
Valor LeeJson(const QString& texto);

// The error text of the last read on this thread ("" when it read cleanly).
QString ObtieneErroresJson();

} // namespace json
