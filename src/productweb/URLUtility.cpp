/*
 * Escapes and unescapes URLs byte by byte in Windows-1252, so an "é" becomes the single "%E9" and
 * not a UTF-8 pair. aAnsi first turns away text the code page cannot hold; inseguro then picks the
 * bytes to escape and escapa writes them, for URLEncode and EscapaSegmento alike.
 */
#include "productweb/URLUtility.h"

#include "platform/vb/Text1252.h"
#include "platform/vb/VbError.h"

namespace productweb {

namespace {

constexpr long kErrorLargo = vb::hresult(0x8004D700);
constexpr long kSinTraduccion = 1113;   // no mapping for the character in the code page

QByteArray aAnsi(const QString& texto, const char* fuente)
{
    const QByteArray b = vb::toWindows1252(texto);
    // Converting back and comparing reveals a character that was lost or replaced on the way.
    if (vb::fromWindows1252(b) != texto)
        throw vb::VbError(kSinTraduccion, QStringLiteral("System error"), QString::fromLatin1(fuente));
    return b;
}

bool inseguro(unsigned char c)
{
    // "%" is in the set, so text already escaped is escaped again: "%20" becomes "%2520".
    return c <= 0x20 || c >= 0x7F || QByteArrayView("\"%&<>[\\]^`{|}").contains(char(c));
}

void escapa(QByteArray& salida, unsigned char c)
{
    static const char hex[] = "0123456789ABCDEF";
    salida += '%';
    salida += hex[c >> 4];
    salida += hex[c & 15];
}

// Where the path starts: after "scheme://server" when the text has one.
qsizetype inicioRuta(const QByteArray& b)
{
    const qsizetype esquema = b.indexOf("://");
    if (esquema < 0)
        return 0;
    for (qsizetype i = 0; i < esquema; ++i)
        if (b.at(i) == '/' || b.at(i) == '?' || b.at(i) == '#')
            return 0;
    const qsizetype barra = b.indexOf('/', esquema + 3);
    qsizetype fin = barra < 0 ? b.size() : barra;
    for (const char corte : {'?', '#'}) {
        const qsizetype k = b.indexOf(corte, esquema + 3);
        if (k >= 0 && k < fin)
            fin = k;
    }
    return fin;
}

} // namespace

QString URLEncode(const QString& URLText, bool SpaceAsPlus)
{
    if (URLText.size() > kLargoMaximoUrl)
        throw vb::VbError(kErrorLargo, QStringLiteral("URL parameter too long"), QStringLiteral("URLUtility.URLEncode"));
    const QByteArray b = aAnsi(URLText, "URLUtility.URLEncode");
    const qsizetype ruta = inicioRuta(b);
    QByteArray salida = b.left(ruta);
    qsizetype i = ruta;
    for (; i < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b.at(i));
        if (c == '?' || c == '#')
            break;
        if (inseguro(c))
            escapa(salida, c);
        else
            salida += char(c);
    }
    salida += b.mid(i);
    QString r = vb::fromWindows1252(salida);
    if (SpaceAsPlus) {
        // The order matters: done the other way round, the "+" made from blanks would turn into
        // "%2B". Blanks of the path are "%20" by now, so "a b?c d" gives "a%20b?c+d".
        r.replace(QLatin1String("+"), QLatin1String("%2B"));
        r.replace(QLatin1Char(' '), QLatin1Char('+'));
    }
    return r;
}

QString URLDecode(const QString& URLText, bool PlusAsSpace)
{
    QString t = URLText;
    // Done before decoding, so that a "+" written as "%2B" survives as a plus.
    if (PlusAsSpace)
        t.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray b = aAnsi(t, "URLUtility.URLDecode");
    QByteArray salida;
    for (qsizetype i = 0; i < b.size(); ++i) {
        // A "%" without two hexadecimal digits after it, such as a final "%4", is copied as it
        // stands.
        if (b.at(i) == '%' && i + 2 < b.size() && ValorHex(b.at(i + 1)) >= 0 && ValorHex(b.at(i + 2)) >= 0) {
            salida += char(ValorHex(b.at(i + 1)) * 16 + ValorHex(b.at(i + 2)));
            i += 2;
        } else {
            salida += b.at(i);
        }
    }
    return vb::fromWindows1252(salida);
}

QString EscapaSegmento(const QString& segmento)
{
    const QByteArray b = aAnsi(segmento, "URLUtility.URLEncode");
    QByteArray salida;
    for (const char ch : b) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Unlike URLEncode, the whole text is treated as path: "a/b+c" gives "a%2Fb%2Bc".
        if (inseguro(c) || QByteArrayView("/?#+").contains(ch))
            escapa(salida, c);
        else
            salida += ch;
    }
    return QString::fromLatin1(salida);
}

int ValorHex(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace productweb
