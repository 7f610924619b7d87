// Escaping of URLs as the shell's light-weight URL utilities did it for the
// product-information client, in the workstation's ANSI code page
// (Windows-1252).
//
// URLEncode escapes, in the path of the URL only (the scheme and server part
// and everything from the first "?" or "#" on stay as they are): the
// controls (0x00-0x1F, 0x7F), the blank, the characters " % & < > [ \ ] ^
// ` { | } and every byte from 0x80 as "%XY". URLDecode turns every "%XY" back
// into its byte. Both throw vb::VbError: URLEncode of more than 2048
// characters &H8004D700 "URL parameter too long"; a character the code page
// lacks (error 1113) "System error"; the source names the function
// ("URLUtility.URLEncode" / "URLUtility.URLDecode"). No prompts.
#pragma once

#include <QString>

namespace productweb {

constexpr int kLargoMaximoUrl = 2048;

// SpaceAsPlus: afterwards every "+" becomes "%2B" and then every blank "+".
QString URLEncode(const QString& URLText, bool SpaceAsPlus);
// PlusAsSpace: every "+" becomes a blank first.
QString URLDecode(const QString& URLText, bool PlusAsSpace);

// One path segment escaped so that it stays one segment: URLEncode's
// characters plus "/", "?", "#" and "+".
QString EscapaSegmento(const QString& segmento);

// The value of a hexadecimal digit (either case); -1 for any other character.
int ValorHex(char16_t c);

} // namespace productweb
