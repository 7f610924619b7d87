// The password of an address's user (scheme://user:password@host, or
// user:password@host with no scheme) in a text from outside.
#pragma once

#include <QString>

#include "platform/vb/MascaraComun.h"

namespace vb::mascara {

// What hides, in the order of the text, the password of every address's
// user: "****" in its place. An address is a run of characters with no
// blank, line break or mask in it ("****" may stand for blanks); its user's
// password goes from the first ":" that follows a character of a user's
// name (a letter, a digit, "._-~%!$&*+") and is no scheme's ("://") nor a
// drive's (a lone letter before ":\" or ":/") to its last "@" that a host
// follows (a letter, a digit, "[", "_"): a password may hold a "/", a "#",
// an "@" or a ":" ("mssql://sa:Se#cr/3t@srv", "sa:Secr3t@srv:1433"). The
// rest is kept, and a text masked is masked again as it stands; a password
// that holds a mask's "****" may show around it. Each run is read once.
//
// In the same runs, what an address or a command line gives as a password:
// - a parameter of an address's query (after "?", parted by "&") whose name
//   names a secret or is one a service gives one by (key, token, sig,
//   signature, auth, apikey): its value, to its "&", "#" or the run's end;
//   a key written percent-encoded ("Password%3DSecr3t%3B"): its value, to
//   its encoded ";" or "&", a "&", a "#" or the run's end;
// - the run after Oracle's CONNECT (CONN, sqlplus, rman, expdp, impdp) as
//   user/password: the password, from its "/" to its "@" or the run's end;
// - after sqlcmd, osql, isql or bcp on the same line, the switch "-P" and
//   its password (-P x, -P "x y", -Px); after a MySQL tool (mysql,
//   mysqldump ...), "-p" written with its password (-px; "-p" alone asks
//   for one, "-P" is a port); a long switch that names a secret and the
//   next run ("--password x", "--api-key x"): the password, unless the next
//   run is another switch;
// - after an HTTP header "Authorization:" or "Proxy-Authorization:", its
//   credentials, past their scheme (Basic, Bearer ...) when one stands
//   first; after "Bearer" anywhere, its token: the run of a token's
//   characters (letters, digits, "-._~+/="), what follows kept.
Replacements addressReplacements(const QString& text);

} // namespace vb::mascara
