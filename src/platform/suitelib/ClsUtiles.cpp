/*
 * Turns loosely typed values and operator-entered text into clean numbers, codes, paths and texts,
 * enciphers stored texts, and puts up the error box and date picker. Number reading goes from
 * SinNulo, which flattens Null to "", through comoRegional, which settles what a lone separator
 * means, to the vb conversions, with leeNumero falling back to a leading number or zero. The
 * cipher pair shares one key derivation and one base64 form, so a change to either must suit both
 * directions. The objects carry no fields; the wait-pointer flag, the date hook and the shared
 * instance live in statics common to the whole process.
 */
#include "platform/suitelib/ClsUtiles.h"

#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/vb/Format.h"
#include "platform/vb/Locale.h"
#include "platform/vb/TextoAMostrar.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <sodium.h>

#include <memory>

namespace {

// ---- numbers held in texts ---------------------------------------------------

bool esDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// True when the digits joined by `grupo` have the grouping shape: 1-3 digits
// not starting with 0, then groups of exactly three ("1.234", "12.345.678";
// not "0.125").
bool formaDeAgrupado(const QString& t, QChar grupo)
{
    // The grouping character is often ".", which unescaped would match any character and let
    // "1x234" pass as grouped.
    const QString g = QRegularExpression::escape(QString(grupo));
    // One compiled pattern per grouping character, keyed by it because the regional settings may
    // change while the program runs.
    static QHash<QChar, QRegularExpression> cache;
    auto it = cache.find(grupo);
    // Non-digits are allowed at both ends so that a sign or "$" does not spoil the shape.
    // "1234.567" fails because the first group takes three digits at most.
    if (it == cache.end())
        it = cache.insert(grupo, QRegularExpression(QStringLiteral("^[^0-9]*[1-9]\\d{0,2}(?:") + g
                                                    + QStringLiteral("\\d{3})+[^0-9]*$")));
    return it->match(t).hasMatch();
}

// The text in the form the current regional settings read, deciding whether
// the grouping character of those settings is meant as a decimal point.
QString comoRegional(const QString& t)
{
    const vb::Locale& loc = vb::Locale::current();
    // A text that already holds the regional decimal sign is unambiguous, and one without the
    // grouping character has nothing to decide.
    if (t.contains(loc.decimal) || !t.contains(loc.grouping))
        return t;
    if (formaDeAgrupado(t, loc.grouping))
        return t;
    // With comma as decimal sign, "12.5" becomes "12,5" and "0.125" becomes "0,125". Two or more
    // separators in a wrong shape, such as "1.23.4", cannot be one decimal point, so the text goes
    // unchanged to the conversion, which judges it.
    if (t.count(loc.grouping) == 1) {
        QString r = t;
        r.replace(loc.grouping, loc.decimal);
        return r;
    }
    return t;
}

// The number at the start of the text ("12 kg" -> "12"), or "" when the text
// does not begin with one.
QString numeroInicial(const QString& t)
{
    // The sign may stand on either side of the "$", so both "-$ 3" and "$ -3" are taken.
    // Separators are captured loosely here; comoRegional interprets them later.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?\\s*\\$?\\s*[-+]?\\d[\\d.,]*"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return QString();
    // The match holds at least one digit, so the trimming below stops there: "12., kg" captures
    // "12.," and leaves "12".
    QString r = m.captured(0);
    // A separator left dangling at the end is not part of the number.
    while (!r.isEmpty() && !esDigito(r.back()))
        r.chop(1);
    return r;
}

// Tries the whole text first and only then its leading number. Error 13 (type mismatch) means "not
// a number" and leads to the next attempt or to T(), which is zero; any other error goes up to the
// caller.
template <class T, class Conv>
T leeNumero(const QString& texto, Conv convierte)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return T();
    try {
        return convierte(comoRegional(t));
    } catch (const vb::VbError& e) {
        if (e.number() != 13)
            throw;   // overflow and the like are real failures
    }
    const QString inicio = numeroInicial(t);
    // When the leading number is the whole text, a second attempt would fail just as the first
    // did.
    if (inicio.isEmpty() || inicio == t)
        return T();
    try {
        // The separator is judged again on the shorter text: for "12.5 kg" the first attempt fails
        // on the unit, and here "12.5" becomes "12,5" and converts.
        return convierte(comoRegional(inicio));
    } catch (const vb::VbError& e) {
        if (e.number() != 13)
            throw;
    }
    return T();
}

// Bool is left out on purpose of the numeric kinds: SinNuloNumero gives it its own values, and
// EstaEnLista compares it as text.
bool esNumerico(const QVariant& v)
{
    // Currency is a registered custom type whose id is not a compile-time constant, so it cannot
    // be a case of the switch.
    if (v.metaType() == QMetaType::fromType<vb::Currency>())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Expects a value that esNumerico accepted. 64-bit integers beyond 2^53 lose their last digits
// here, which also affects comparisons made through it.
double comoDoble(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<vb::Currency>())
        return v.value<vb::Currency>().toDouble();
    return v.toDouble();
}

// ---- cipher ------------------------------------------------------------------

// Built-in value of the key setting, used when HQ742vt.INI does not give one.
constexpr const char* kClaveCifradoDefecto = "KeloGestion-HQ742vt-Kelovar2";

// Must run before the other libsodium calls. The static runs sodium_init once and keeps its
// result, so after a failed start each later call raises the error again.
void iniciaSodium()
{
    static const int r = sodium_init();
    if (r < 0)
        throw vb::VbError(5, QStringLiteral("No se pudo iniciar la biblioteca de cifrado."));
}

// Holds the key only for the length of one operation. Being a local object, it is wiped on the way
// out of a throw as well, for instance when Desencripta rejects a text.
struct Clave {
    unsigned char k[crypto_secretbox_KEYBYTES];
    Clave() { sodium_mlock(k, sizeof k); }
    ~Clave() { sodium_munlock(k, sizeof k); }   // also wipes it
};

// Hashes the setting into a key of fixed size, so the setting may have any length. Changing the
// setting, the default or the context string makes texts enciphered earlier unreadable.
void claveDeCifrado(Clave& clave)
{
    QString valor = gIni().LeeIni(QString::fromLatin1(suitelib::kArchivoIniCifrado),
                                  QString::fromLatin1(suitelib::kSeccionCifrado),
                                  QString::fromLatin1(suitelib::kClaveCifrado), QString());
    // Trimming serves only to detect a blank setting; the value is hashed as read, so blanks
    // inside or around it count towards the key.
    if (valor.trimmed().isEmpty())
        valor = QString::fromLatin1(kClaveCifradoDefecto);
    QByteArray bytes = valor.toUtf8();
    // Passed as the hash's own key, which ties the result to this use: the same setting hashed
    // elsewhere without it gives another key. The "- 1" below leaves out the terminating NUL.
    static const unsigned char contexto[] = "Kelovar2.ClsUtiles.Encripta";
    crypto_generichash(clave.k, sizeof clave.k, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size()), contexto, sizeof contexto - 1);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    valor.fill(QLatin1Char(' '));
}

// Shared by encoding, decoding and the re-encoding check in Desencripta, which would reject valid
// texts if the options differed between them.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

// ---- Null-safe values --------------------------------------------------------

QVariant ClsUtiles::SinNulo(const QVariant& valor) const
{
    // The replacement is an empty but non-null string, so the result does not test as Null again.
    if (!valor.isValid() || valor.isNull())
        return QVariant(QString(QLatin1String("")));
    return valor;
}

QString ClsUtiles::SinNuloTexto(const QVariant& valor) const
{
    const QVariant v = SinNulo(valor);
    // Text passes through untouched; only other types take the regional form that CStr writes.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    return vb::CStr(v);
}

double ClsUtiles::SinNuloNumero(const QVariant& valor) const
{
    const QVariant v = SinNulo(valor);
    if (esNumerico(v))
        return comoDoble(v);
    // Visual Basic's True is -1, not 1.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    // Null arrives here as "" and gives 0; text such as "12 kg" gives 12.
    return TextoADoble(SinNuloTexto(v));
}

// ---- numbers -----------------------------------------------------------------

// A plain amount ("-1234", "12,5" with the regional decimal sign, up to 14
// whole digits and 4 decimals) read straight into ten-thousandths; false for
// any other text.
bool monedaSimple(const QString& texto, vb::Currency& valor)
{
    const QChar* p = texto.constData();
    const QChar* fin = p + texto.size();
    while (p < fin && *p == QLatin1Char(' '))
        ++p;
    // Only plain blanks are skipped; a text with tabs around it is refused and left to the general
    // reading, which trims them.
    while (fin > p && fin[-1] == QLatin1Char(' '))
        --fin;
    const bool negativo = p < fin && *p == QLatin1Char('-');
    if (negativo)
        ++p;
    std::int64_t entero = 0;
    int cifras = 0;
    // Digits past the fifteenth are counted but not accumulated, so a very long text cannot
    // overflow the integer before the count rejects it.
    for (; p < fin && p->unicode() >= '0' && p->unicode() <= '9'; ++p, ++cifras)
        if (cifras < 15)
            entero = entero * 10 + (p->unicode() - '0');
    // Fourteen digits times 10000 stay below 10^18 and fit in 64 bits; fifteen might not.
    if (cifras == 0 || cifras > 14)
        return false;
    std::int64_t fraccion = 0;
    int decimales = 0;
    if (p < fin) {
        // A grouping sign, a foreign decimal point or a trailing unit all end here, because
        // deciding their meaning belongs to leeNumero.
        if (*p != vb::Locale::current().decimal)
            return false;
        for (++p; p < fin && p->unicode() >= '0' && p->unicode() <= '9'; ++p, ++decimales)
            if (decimales < 5)
                fraccion = fraccion * 10 + (p->unicode() - '0');
        // A fifth decimal would need rounding, which the general conversion does. "12," with
        // nothing after the sign is refused too.
        if (p < fin || decimales == 0 || decimales > 4)
            return false;
    }
    // Pads the fraction to four places: "12,5" gives 5, then 5000, and a raw value of 125000. The
    // sign is applied to the whole at the end, so "-0,5" keeps it although its integer part is 0.
    for (int i = decimales; i < 4; ++i)
        fraccion *= 10;
    const std::int64_t raw = entero * 10000 + fraccion;
    valor = vb::Currency::fromRaw(negativo ? -raw : raw);
    return true;
}

vb::Currency ClsUtiles::TextoAMoneda(const QString& texto) const
{
    // Plain amounts skip the regular expressions and the exceptions of the general route; a false
    // result means "not this simple", not "invalid".
    vb::Currency simple;
    if (monedaSimple(texto, simple))
        return simple;
    return leeNumero<vb::Currency>(texto, [](const QString& t) { return vb::CCur(QVariant(t)); });
}

// A Currency comes back as it is, without a detour through double that could disturb its decimals.
// Other numbers convert from double, and the rest, Bool included, is read as text.
vb::Currency ClsUtiles::TextoAMoneda(const QVariant& valor) const
{
    const QVariant v = SinNulo(valor);
    if (v.metaType() == QMetaType::fromType<vb::Currency>())
        return v.value<vb::Currency>();
    if (esNumerico(v))
        return vb::Currency::fromDouble(comoDoble(v));
    return TextoAMoneda(SinNuloTexto(v));
}

std::int32_t ClsUtiles::TextoAEntero(const QString& texto) const
{
    // Unreadable text is already 0 by this point, so what CLng can still raise is the 32-bit
    // overflow. Its rounding takes "2,5" to 2 and "3,5" to 4.
    return vb::CLng(QVariant(TextoADoble(texto)));
}

double ClsUtiles::TextoADoble(const QString& texto) const
{
    return leeNumero<double>(texto, [](const QString& t) { return vb::CDbl(QVariant(t)); });
}

// ---- fixed widths and codes ----------------------------------------------------

QString ClsUtiles::FormatoCodigo(const QString& codigo, int ancho) const
{
    const QString c = codigo.trimmed();
    if (c.isEmpty())
        return QString(qMax(ancho, 0), QLatin1Char(' '));
    // A single character outside 0-9 makes it a non-numeric code, returned trimmed and unpadded.
    for (const QChar ch : c) {
        if (!esDigito(ch))
            return c;
    }
    // With leading blanks, codes compared as text fall in numeric order: " 7" comes before "12",
    // where "7" would come after it.
    return c.size() >= ancho ? c : QString(ancho - c.size(), QLatin1Char(' ')) + c;
}

QString ClsUtiles::AlineaDerecha(const QString& texto, int ancho) const
{
    // Without this, a negative width would reach left(), which then returns the whole text.
    if (ancho <= 0)
        return QString();
    if (texto.size() >= ancho)
        return texto.left(ancho);
    return QString(ancho - texto.size(), QLatin1Char(' ')) + texto;
}

QString ClsUtiles::AjustaAncho(const QString& texto, int ancho) const
{
    if (ancho <= 0)
        return QString();
    if (texto.size() >= ancho)
        return texto.left(ancho);
    return texto + QString(ancho - texto.size(), QLatin1Char(' '));
}

QString ClsUtiles::RecortaFijo(const QString& texto) const
{
    int n = texto.size();
    // Blanks and NULs may be mixed at the end; leading blanks, which carry the alignment of
    // numeric codes, stay.
    while (n > 0 && (texto.at(n - 1) == QLatin1Char(' ') || texto.at(n - 1) == QChar(0)))
        --n;
    return texto.left(n);
}

// ---- text edits --------------------------------------------------------------

QString ClsUtiles::QuitaCaracteres(const QString& texto, const QString& c1, const QString& c2, const QString& c3) const
{
    QString r = texto;
    // The removals run one after another, each on the result of the last: taking "-" and then "ab"
    // out of "a-b" leaves "".
    for (const QString* c : {&c1, &c2, &c3}) {
        if (!c->isEmpty())
            r.remove(*c, Qt::CaseSensitive);
    }
    return r;
}

QString ClsUtiles::Reemplaza(const QString& texto, const QString& buscado, const QString& reemplazo) const
{
    // QString::replace with an empty search text would insert the replacement around every
    // character.
    if (buscado.isEmpty())
        return texto;
    QString r = texto;
    return r.replace(buscado, reemplazo, Qt::CaseSensitive);
}

QString ClsUtiles::ReemplazaCadena(const QString& texto, const QString& buscado, const QString& reemplazo) const
{
    if (buscado.isEmpty())
        return texto;
    QString r = texto;
    // Only the search ignores case; the replacement goes in exactly as given.
    return r.replace(buscado, reemplazo, Qt::CaseInsensitive);
}

int ClsUtiles::CantidadPalabras(const QString& texto) const
{
    static const QRegularExpression separador(QStringLiteral("\\s+"));
    // Skipping empty parts keeps leading and trailing blanks from counting: "  uno dos " gives 2
    // and a blank text 0.
    return int(texto.split(separador, Qt::SkipEmptyParts).size());
}

QString ClsUtiles::TextoParaImpresion(const QString& texto) const
{
    QString r;
    r.reserve(texto.size());
    // Characters are swapped one for one, so a CR LF pair leaves two blanks. AjustaDescripcion is
    // the one that collapses runs.
    for (const QChar c : texto) {
        if (c.unicode() < 32 || c.unicode() == 127)
            r += QLatin1Char(' ');
        else if (c == QLatin1Char('\''))
            r += QChar(0x00B4);   // ´
        else
            r += c;
    }
    // Trimmed last, so that line breaks at the end, by now blanks, go as well.
    return RecortaFijo(r);
}

QString ClsUtiles::AjustaDescripcion(const QString& texto) const
{
    QString r;
    r.reserve(texto.size());
    // A blank is only remembered here and written when the next visible character arrives, so runs
    // shrink to one and a trailing run is never written. " a \t b " gives "a b".
    bool blanco = false;
    for (const QChar c : texto) {
        if (c.isSpace() || c.unicode() < 32) {
            blanco = true;
            continue;
        }
        if (blanco && !r.isEmpty())
            r += QLatin1Char(' ');
        blanco = false;
        r += c;
    }
    return r;
}

// ---- lists and controls --------------------------------------------------------

bool ClsUtiles::EstaEnLista(const QVariant& valor, const QVariantList& lista) const
{
    const bool numero = esNumerico(valor);
    for (const QVariant& e : lista) {
        // A number and a text never match, so 5 is not found in a list holding the text "5". Null
        // counts as "" and matches an empty text.
        if (numero && esNumerico(e)) {
            if (comoDoble(valor) == comoDoble(e))
                return true;
        } else if (!numero && !esNumerico(e)) {
            if (SinNuloTexto(valor) == SinNuloTexto(e))
                return true;
        }
    }
    return false;
}

bool ClsUtiles::EstaEnLista(const QVariant& valor, const QStringList& lista) const
{
    // Here the value is turned into text first, so the number 5 does match "5", unlike in the
    // overload above.
    return lista.contains(SinNuloTexto(valor), Qt::CaseSensitive);
}

bool ClsUtiles::EsMatrizControl(const QWidget* control) const
{
    return control && control->property("Index").isValid();
}

// ---- paths -------------------------------------------------------------------

QString ClsUtiles::AgregaBarra(const QString& ruta) const
{
    if (ruta.isEmpty())
        return QString(QLatin1String(""));
    if (ruta.endsWith(QLatin1Char('/')) || ruta.endsWith(QLatin1Char('\\')))
        return ruta;
    // Only a path with backslashes and no "/" gets a backslash; a mixed one such as "C:\x/y" gets
    // "/".
    const bool windows = ruta.contains(QLatin1Char('\\')) && !ruta.contains(QLatin1Char('/'));
    return ruta + (windows ? QLatin1Char('\\') : QLatin1Char('/'));
}

void ClsUtiles::DivideRuta(const QString& ruta, QString& carpeta, QString& nombre, QString& extension,
                           QString& archivo) const
{
    // With no separator both searches give -1, so the folder is empty and the file name is the
    // whole path. "/a/b.tar.gz" splits into "/a/", "b.tar" and "gz". The path is read again after
    // carpeta is written, so the two must not be the same variable.
    const int barra = qMax(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    carpeta = ruta.left(barra + 1);
    archivo = ruta.mid(barra + 1);
    // The dot is sought in the file name alone, so dots in folder names do not count. ".ini" gives
    // an empty name and the extension "ini".
    const int punto = archivo.lastIndexOf(QLatin1Char('.'));
    if (punto < 0) {
        nombre = archivo;
        extension.clear();
    } else {
        nombre = archivo.left(punto);
        extension = archivo.mid(punto + 1);
    }
}

// ---- cipher ------------------------------------------------------------------

QString ClsUtiles::Encripta(const QString& texto) const
{
    iniciaSodium();
    Clave clave;
    claveDeCifrado(clave);
    QByteArray claro = texto.toUtf8();
    // Layout before encoding: nonce, then authentication tag, then cipher bytes. That is 24 + 16 +
    // length, so "abc" takes 43 bytes and 58 characters, and "" still takes 40 bytes.
    QByteArray salida(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + claro.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(salida.data());
    // A fresh nonce each time makes the same text encipher differently on every call, so stored
    // results must be deciphered to be compared.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(claro.constData()),
                          size_t(claro.size()), nonce, clave.k);
    sodium_memzero(claro.data(), size_t(claro.size()));
    return QString::fromLatin1(salida.toBase64(kBase64));
}

QString ClsUtiles::Desencripta(const QString& texto) const
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QString(QLatin1String(""));
    // One error serves all the rejections below, so the caller cannot tell a malformed text from a
    // wrong key.
    const vb::VbError invalido(5, QStringLiteral("El texto cifrado no es válido o fue alterado."));
    // Checked before toLatin1, which would replace characters it cannot represent.
    for (const QChar c : t) {
        const bool valido = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                            || esDigito(c) || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!valido)
            throw invalido;
    }
    const QByteArray entrada = t.toLatin1();
    const auto dec = QByteArray::fromBase64Encoding(entrada, kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    // Only the exact text Encripta writes: stray trailing characters that the
    // decoder would drop are an alteration too.
    if (!dec || dec.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        || dec.decoded.toBase64(kBase64) != entrada)
        throw invalido;
    iniciaSodium();
    Clave clave;
    claveDeCifrado(clave);
    const auto* nonce = reinterpret_cast<const unsigned char*>(dec.decoded.constData());
    const auto* cifrado = nonce + crypto_secretbox_NONCEBYTES;
    // Counts the tag as well as the cipher bytes. The size check above keeps this subtraction and
    // the next from going below zero.
    const size_t largo = size_t(dec.decoded.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray claro(int(largo - crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is verified here; a different key or any changed byte gives a nonzero result, and no
    // text is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(claro.data()), cifrado, largo, nonce, clave.k) != 0)
        throw invalido;
    const QString r = QString::fromUtf8(claro);
    sodium_memzero(claro.data(), size_t(claro.size()));
    return r;
}

// ---- error service -------------------------------------------------------------

int ClsUtiles::AvisaError(const vb::VbError& error, const QVariant& extra, const QString& rutina) const
{
    // An error the operator has already seen is not shown twice; the answer is the one that makes
    // the caller leave.
    if (error.wasReported())
        return prompt::vbAbort;   // shown already
    return AvisaError(error.info(), extra, rutina);
}

int ClsUtiles::AvisaError(const vb::ErrInfo& error, const QVariant& extra, const QString& rutina) const
{
    if (error.Number == 0)
        return 0;
    // The description and the statement may quote a password, a folder's
    // name or a driver's words: each one line, its secrets masked; the box's
    // own line break goes between them.
    QString texto = vb::textoAMostrar(error.Description);
    // A Null or empty extra adds no line to the box.
    const QString mas = extra.isValid() && !extra.isNull() ? SinNuloTexto(extra) : QString();
    if (!mas.isEmpty())
        texto += QStringLiteral("\r\n") + vb::textoAMostrar(mas);
    QString titulo = QStringLiteral("Error ") + QString::number(error.Number);
    if (!rutina.isEmpty())
        titulo += QStringLiteral(" en ") + rutina;
    titulo += QStringLiteral(" - Aviso al operador!!!");
    return prompt::MsgBox(texto, prompt::vbAbortRetryIgnore + prompt::vbCritical, titulo);
}

// ---- forms ---------------------------------------------------------------------

void ClsUtiles::CentraFormulario(QWidget* formulario, bool sobrePadre) const
{
    if (!formulario)
        return;
    QRect area;
    // The parent may be a control inside a form, so its top-level window is used.
    QWidget* padre = formulario->parentWidget() ? formulario->parentWidget()->window() : nullptr;
    if (sobrePadre && padre) {
        area = padre->frameGeometry();
    } else {
        QScreen* pantalla = formulario->screen() ? formulario->screen() : QGuiApplication::primaryScreen();
        if (!pantalla)
            return;
        // The available area leaves out taskbars and docked panels.
        area = pantalla->availableGeometry();
    }
    const QSize tam = formulario->frameGeometry().size();
    // On an area 1920 wide starting at 0, a form 800 wide goes to x = 560. A form larger than the
    // area sticks out by the same amount on both sides.
    formulario->move(area.left() + (area.width() - tam.width()) / 2, area.top() + (area.height() - tam.height()) / 2);
}

namespace {
// One flag for the process, whichever ClsUtiles object is used; resetUtiles does not clear it.
bool gEnEspera = false;
}

// Qt stacks override cursors, so the flag allows a single push and a single matching restore.
// Calls do not nest by count: one "false" ends any number of "true". A routine that may run inside
// another should keep the returned state and pass it back at the end.
bool ClsUtiles::EstadoEspera(bool esperando) const
{
    const bool antes = gEnEspera;
    if (esperando && !gEnEspera)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!esperando && gEnEspera)
        QApplication::restoreOverrideCursor();
    gEnEspera = esperando;
    return antes;
}

ClsUtiles::HookFecha& ClsUtiles::hookFecha()
{
    // Returned by reference so that a caller can assign it; while it is empty, ElegirFecha shows
    // the real dialog.
    static HookFecha hook;
    return hook;
}

QString ClsUtiles::ElegirFecha(QWidget* padre) const
{
    const QDate hoy = QDate::currentDate();
    QDate elegida;
    if (hookFecha()) {
        elegida = hookFecha()(hoy);
    } else {
        // The dialog lives on the stack and owns the widgets created below, which are destroyed
        // with it.
        QDialog dlg(padre);
        dlg.setObjectName(QStringLiteral("FrmFecha"));
        dlg.setWindowTitle(QStringLiteral("Fecha"));
        auto* calendario = new QCalendarWidget(&dlg);
        calendario->setObjectName(QStringLiteral("Calendario"));
        calendario->setLocale(QLocale(QLocale::Spanish, QLocale::Argentina));
        calendario->setSelectedDate(hoy);
        calendario->setGridVisible(true);
        auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        botones->setObjectName(QStringLiteral("Botones"));
        botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
        botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
        auto* capa = new QVBoxLayout(&dlg);
        capa->addWidget(calendario);
        capa->addWidget(botones);
        QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts at once, like the Aceptar button.
        QObject::connect(calendario, &QCalendarWidget::activated, &dlg, &QDialog::accept);
        if (dlg.exec() == QDialog::Accepted)
            elegida = calendario->selectedDate();
    }
    // Cancelling leaves the date as constructed, which is invalid; a hook reports the same by
    // returning a null date.
    if (!elegida.isValid())
        return QString(QLatin1String(""));
    return vb::Format(QVariant(QDateTime(elegida, QTime(0, 0))), vb::Locale::current().shortDate);
}

// ---- shared instance -------------------------------------------------------------

namespace {
// A static inside a function is built on first call, so gUtiles also works during the start-up of
// other statics.
std::unique_ptr<ClsUtiles>& instanciaUtiles()
{
    static std::unique_ptr<ClsUtiles> p;
    return p;
}
} // namespace

ClsUtiles& gUtiles()
{
    auto& p = instanciaUtiles();
    if (!p)
        p = std::make_unique<ClsUtiles>();
    return *p;
}

void resetUtiles()
{
    // References obtained earlier from gUtiles dangle after this; the next call to it creates a
    // new object.
    instanciaUtiles().reset();
}
