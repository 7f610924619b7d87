// The values a server's own message quotes, in a text from outside.
#pragma once

#include <QString>

#include "platform/vb/MascaraComun.h"

namespace vb::mascara {

// What hides, in the order of the text, each value a server's message
// quotes on a line that names a secret by a name between marks (a column
// 'PASSWORD', an index 'IX_USUARIOS_Clave', [Pwd]: vb::mascara::
// textNamesASecret): "****" in its place.
//
// A value is what a quote or a "(" opens right after the word "value" or
// "valor" (one word may stand between them, and a ":"), or after "is" or
// "es" in a sentence that said "value" or "valor" before: "Truncated value:
// 'x'.", "Valor truncado: 'x'.", "the varchar value 'x'", "The duplicate
// key value is (x).", "El valor de la clave duplicada es (x).". It reaches
// to the last mark of its line that closes it (a server quotes a value
// whole, a quote of its own inside), or to the line's end. The value NULL
// written with no quotes, an object's name and the rest of the line are
// kept; a line that names no secret keeps its values ("Conversion failed
// when converting the varchar value 'abc'...").
//
// Each line is read twice at most; a text masked is masked again as it
// stands.
Replacements messageReplacements(const QString& text);

} // namespace vb::mascara
