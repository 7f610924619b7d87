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

// The text with every secret it may quote replaced by "****", read by the
// grammar of what it may be, each apart:
// - a connection string, or free text that quotes one, by its attributes
//   (vb::mascara::maskConnectionText): the value of every key that names a
//   password or a secret (PWD, Password, pass, ApiKey, AccountKey, PIN,
//   Clave, Contraseña, ＰＷＤ ...; vb::mascara::namesASecret) hidden whole,
//   to its closing quote (typographic ones too) or brace or to its
//   attribute's ";";
// - a statement met there, at the start of a line, after a mark, or after
//   a sentence's words, by T-SQL's (vb::mascara::StatementReader): one that
//   names a secret anywhere (a column, a variable, a literal's words,
//   Oracle's IDENTIFIED BY,
//   PWDCOMPARE, HASHBYTES, sp_password, sp_addlogin, xp_cmdshell,
//   CambiaClave ...) or uses a variable that carries one has every literal
//   and number hidden, and a value with no quotes given to such a key or to
//   a procedure's argument; its words and names stay; a literal of it that
//   ends early on a quote of the value's own reaches the text's last quote;
// - an address's user's password, with a scheme or not, a secret given by
//   an address's query (token=, key=, sig=, Password%3D...), Oracle's
//   CONNECT user/password, a command line's "sqlcmd ... -P x", "mysql
//   -px", "--password x", an HTTP header's credentials ("Authorization:
//   Basic x", "Bearer x") (vb::mascara::addressReplacements);
// - a setting's pair of attributes whose key names a secret (<add
//   key="SmtpPassword" value="x" />);
// - a value a server's message quotes on a line that names a secret
//   ("column 'PASSWORD'. Truncated value: '...'",
//   vb::mascara::messageReplacements).
// A value ends where its delimiter ends it, and what follows is kept. What
// holds no secret is kept as it is (a user's search text '%clave inglesa%',
// 'WHISKEY', TAXKEY, "pass 3 de 5" too), and a text masked, or shown by
// textoAMostrar, is masked again as it stands. For any
// text that may quote a connection string or a statement: messages, the
// log.
QString maskSecrets(const QString& text);

// What every reader of a message shows or logs of a text from outside (a
// driver's, an engine's or the file system's words, a description, a path):
// its secrets masked, then its controls blanked, so that it stays one line.
// The reader's own line breaks go around it, never through it.
// Its secrets are masked again once its controls are blanked (what lines
// brought together may say), so what it shows is shown again as it stands:
// textoAMostrar(textoAMostrar(x)) is textoAMostrar(x).
QString textoAMostrar(const QString& text);

} // namespace vb
