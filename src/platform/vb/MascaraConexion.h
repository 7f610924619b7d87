// A text from outside read as a connection string, or as free text that may
// quote one (a driver's words, a message), for the secrets it holds.
#pragma once

#include <QString>

#include "platform/vb/MascaraComun.h"

namespace vb::mascara {

// Whether the statements met in the text are read by their own grammar
// (vb::mascara::StatementReader), or the whole text is free text: what a
// comment or a bracketed name of a statement holds, read one level deep.
enum class Statements { Read, AsText };

// What hides, in the order of the text, the value of every key that names a
// secret (vb::mascara::namesASecret): "****" in its place.
//
// Its attributes: the text is cut at each ";" and line break; a value
// between quotes or braces is one piece, whatever it holds.
//
// The key: the name right before a sign ("=", "!=", "<>", ">=", "<", ">",
// "≠" and their fullwidth forms, or a ":" as a driver's words name one):
// up to three words joined by blanks ("Secret Key", "@Password
// nvarchar(128)", "UPPER(Password)"), the small words that join a phrase
// not counted ("la Password para el usuario", "the password of user ana"),
// back to a mark that is no part of a name or to a statement's own word
// (WHERE, SET ...), read through what no reader sees ("Pass\x01word"); a
// closing quote, bracket or brace around it is part of it ({PWD}=). Between
// the name and its sign may stand blanks, line breaks and comments (/* */,
// or a "--" on the line before).
//
// The value: it begins past the blanks after its sign, and on the next line
// that holds one when its sign's line holds none ("Password:\r\nSecr3t").
// It is hidden whole under every reading of it, and ends where its
// delimiter ends it, what follows kept: a mask already there ("****") is
// the value as it stands; between braces ("}}" for a "}"), between double
// or single quotes (the quote doubled inside) or typographic ones (‘x’,
// “x”, «x»), a T-SQL literal (N'...'), each closed and followed by nothing
// but blanks up to its attribute's end; a parameter of an address's query
// (its name after "?" or "&", its "-" and "." too) to its "&", "#" or
// blank; given with no blank after its sign, in a connection string (the
// key begins its attribute and a ";" ends it) to that ";" ("PWD=Mi and
// Secr3t=1;", "PWD=Hola,Secr3t:24;" are one value each), else to its blank
// ("Fallo con ApiKey=**** al conectar; reintente", "senha=**** fin"); given
// after a blank, plain up to its attribute's end. A plain value that its
// line's end ends goes on over a line break a driver put inside it, when
// the next line holds no blank and no sign up to the ";" that ends it
// ("PWD=Sec\r\nr3t;X=1"). A quote or brace that never closes hides the
// rest of the text.
//
// A setting's pair of attributes (key="SmtpPassword" value="x", name=
// "Password" value='x'): the key's value is the setting's name, kept; the
// value's is hidden whole when that name names a secret. "Key" or "token"
// alone before a ":" is a sentence's word ("Unexpected token: ','").
//
// Another key's value: between quotes or braces it is passed over whole
// (its "Pwd=" is no key), unless the key holds a connection string of its
// own (Extended Properties, Provider String), whose secrets are masked
// inside it; a plain one goes on being read, so that a key later in a
// sentence is found.
//
// Statements (Statements::Read): where a word begins the text, a line, or
// follows a mark that no sentence's word follows (";", ":", "=", "(", "]",
// a quote that opens ...; not a word, a "." or a ",", nor a quote that
// closes a word), and a statement begins there, the statement up to its
// end is read by its own grammar instead; after a sentence's words too,
// where the statement's grammar follows its first word
// (StatementReader::beginsAfterAWord) and it names a secret. A variable
// that a statement that names a secret uses carries one to every statement
// of the text that uses it: the text is read again while more are found,
// four times at most.
//
// What it keeps: every other character as it stands; a text masked is
// masked again as it stands. Time in proportion to the text's length: a
// name is never read back past the end of the last value masked, a
// comment or a group "(...)" before a sign is looked for within 200
// characters, and a mark looked for to the end in vain is remembered.
Replacements connectionReplacements(const QString& text, Statements statements);

// The text with those replacements made.
QString maskConnectionText(const QString& text, Statements statements);

} // namespace vb::mascara
