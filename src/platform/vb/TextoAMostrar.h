// Texts from outside (a driver's or an engine's words, a connection string, a
// name read from a file) made fit to be shown in a box or written to the
// error log.
#pragma once

#include <QString>

namespace vb {

// The text with every character that is no character to be seen as a blank:
// the control characters of both sets (below 0x20, 0x7F to 0x9F), the line
// and paragraph separators, and the marks that set or turn the direction of
// the text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), one
// of which turns the rest of a line around.
QString blankControls(QString text);

// The text with the value of every key that names a password or a secret
// ("pwd", "passwd", "password" or "secret" in its name, in any case, but for
// a secretary's "secretar...": PWD, Password, TrustStorePassword,
// KeyStoreSecret, @Password, Secret Key ...) replaced by "****".
// The key is the name right before the sign ("=", "!=", "<>", ">=", "<", ">"
// and their fullwidth forms, or a ":" as a driver's words name one:
// "Invalid value for Password: ..."): up to three words joined by blanks
// ("Secret Key", "@Password nvarchar(128)", "UPPER(Password)"), back to a
// mark that is no part of a name or to a statement's own word (WHERE, AND,
// SET, DECLARE ...), read through the characters no reader sees
// ("Pass\x01word"); a statement's other columns say nothing of a value.
// A value is hidden whole under every reading of it: between braces ("}}"
// standing for a "}"), between double or single quotes (the quote doubled
// inside), a T-SQL literal (N'...'), or plain up to the end of its attribute
// (its ";" or line break: "PWD=my pass;"); a quote or brace that never closes
// hides the rest of the text. A value ends before its attribute's end only
// where a statement's next part follows it: a "," or a word of the
// statement's own (WHERE, AND ...) and then a name and its sign
// ("CAMBIOPWD = ****, NOMBRE = 'x' WHERE ID = 3"). A procedure whose name
// names one (EXEC sp_password ...) has every argument's value hidden, its
// names kept; an address's user's password (scheme://user:password@host)
// is hidden too. A quoted value of another key is passed over whole, but
// that of a key that holds a connection string of its own (Extended
// Properties, Provider String), whose secrets are masked inside it. The rest
// of the text is kept as it is, and a text masked is masked again as it
// stands. For any text that may quote a connection string: messages, the
// log.
QString maskSecrets(const QString& text);

// What every reader of a message shows or logs of a text from outside (a
// driver's, an engine's or the file system's words, a description, a path):
// its secrets masked, then its controls blanked, so that it stays one line.
// The reader's own line breaks go around it, never through it.
QString textoAMostrar(const QString& text);

} // namespace vb
