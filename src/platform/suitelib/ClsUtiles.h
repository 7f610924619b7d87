// Text, number, code and path helpers of the suite, its password cipher, the
// date picker and the error service. One shared instance (gUtiles()); objects
// that kept a private one (DB_Dll) may create their own: it holds no state.
//
//   SinNulo(Null)                 -> ""            (a QVariant holding "")
//   TextoAMoneda("1.234,50")      -> 1234.5        (the texts FmtMoneda writes)
//   TextoAMoneda("12.5")          -> 12.5          (a decimal point is read too)
//   TextoAMoneda("abc")           -> 0
//   FormatoCodigo("7", 25)        -> 24 blanks + "7"
//   FormatoCodigo(" FC ", 4)      -> "FC"          (codes that are not all digits: trimmed, no blanks added)
//   AjustaAncho("abc", 5)         -> "abc  "       AlineaDerecha("abc", 5) -> "  abc"
//   AgregaBarra("/x")             -> "/x/"         AgregaBarra("C:\\x") -> "C:\\x\\"
//   Desencripta(Encripta(x))      -> x             (output: A-Z a-z 0-9 - _ only)
#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/VbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

class QWidget;

// Anything with a Value() that gives a QVariant (an ado::Field).
template <class F>
concept CampoConValor = requires(const F& f) {
    { f.Value() } -> std::convertible_to<QVariant>;
};

class ClsUtiles {
public:
    // ---- Null-safe values -------------------------------------------------

    // The value with Null (and an invalid variant) read as empty text: as text
    // it gives "", as a number 0.
    QVariant SinNulo(const QVariant& valor) const;
    // A field's value; a field of a recordset that has run out (whose Value()
    // fails) reads as empty too.
    template <CampoConValor F>
    QVariant SinNulo(const F& campo) const
    {
        try {
            return SinNulo(QVariant(campo.Value()));
        } catch (const vb::VbError&) {
            return QVariant(QString(QLatin1String("")));
        }
    }
    // The same, already as text ("" for Null; numbers and dates in the
    // regional settings) or as a number (0 for Null or non-numeric text).
    QString SinNuloTexto(const QVariant& valor) const;
    double SinNuloNumero(const QVariant& valor) const;

    // ---- Numbers held in texts --------------------------------------------

    // The amount in the text, four decimals (half to even). Reads the regional
    // form ("1.234,50", "-12,5", "$ 3"), and a text with one decimal point and
    // no comma ("12.5", "0.125"); in a text without comma, points that split
    // the digits in groups of three after a first group of 1-3 digits not
    // starting with 0 are grouping ("1.234" is 1234, as FmtMoneda writes it).
    // (Under a dot-decimal regional setting the roles of "." and "," swap.) A
    // text that holds no number (blank, "abc") is 0; a text that begins with a
    // number and goes on with other characters ("12 kg") gives that number.
    // An amount beyond Currency's range raises VbError 6.
    vb::Currency TextoAMoneda(const QString& texto) const;
    vb::Currency TextoAMoneda(const QVariant& valor) const;
    // The whole number in the text (same reading, rounded half to even);
    // VbError 6 beyond 32 bits.
    std::int32_t TextoAEntero(const QString& texto) const;
    // The number in the text as a Double (same reading, no rounding).
    double TextoADoble(const QString& texto) const;

    // ---- Fixed-width texts and codes --------------------------------------

    // The code in the fixed-width form the tables store it in. The code is
    // trimmed first; a code of digits only is right-aligned with leading
    // blanks to `ancho` (never cut: a longer code comes back whole); any
    // other code comes back trimmed, with no blanks added; a blank code gives
    // `ancho` blanks.
    QString FormatoCodigo(const QString& codigo, int ancho = 25) const;
    // Exactly `ancho` characters: blanks added on the left; a longer text
    // keeps its leftmost `ancho` characters.
    QString AlineaDerecha(const QString& texto, int ancho) const;
    // Exactly `ancho` characters: blanks added on the right, or cut.
    QString AjustaAncho(const QString& texto, int ancho) const;
    // The text of a fixed-length field without the blanks (and NULs) that fill it.
    QString RecortaFijo(const QString& texto) const;

    // ---- Text edits --------------------------------------------------------

    // The text without any occurrence of c1, c2, c3 (each one character or
    // more; empty ones are ignored).
    QString QuitaCaracteres(const QString& texto, const QString& c1, const QString& c2 = QString(),
                            const QString& c3 = QString()) const;
    // Every occurrence of `buscado` replaced by `reemplazo`, case respected.
    // An empty `buscado` leaves the text as it is.
    QString Reemplaza(const QString& texto, const QString& buscado, const QString& reemplazo) const;
    // The same, ignoring letter case when finding.
    QString ReemplazaCadena(const QString& texto, const QString& buscado, const QString& reemplazo) const;
    // Number of words separated by blanks, tabs or line breaks.
    int CantidadPalabras(const QString& texto) const;
    // A text ready to store and print: control characters (line breaks,
    // tabs) become blanks, the apostrophe becomes "´" and trailing blanks go.
    QString TextoParaImpresion(const QString& texto) const;
    // A description tidied: trimmed, runs of blanks and control characters as one blank.
    QString AjustaDescripcion(const QString& texto) const;

    // ---- Lists and controls ------------------------------------------------

    // True when the value equals an element of the list: numbers compare as
    // numbers, anything else as exact text.
    bool EstaEnLista(const QVariant& valor, const QVariantList& lista) const;
    bool EstaEnLista(const QVariant& valor, const QStringList& lista) const;
    // True when the control is an element of a control array (it carries the
    // dynamic property "Index").
    bool EsMatrizControl(const QWidget* control) const;

    // ---- Paths -------------------------------------------------------------

    // The folder with a trailing separator added when missing: the one the
    // path already uses ("\\" for a path with backslashes and no "/"), "/"
    // otherwise. An empty path gives "".
    QString AgregaBarra(const QString& ruta) const;
    // Splits a file path: folder (with its trailing separator), name without
    // extension, extension (no dot), name with extension. "\\" and "/" both
    // separate.
    void DivideRuta(const QString& ruta, QString& carpeta, QString& nombre, QString& extension,
                    QString& archivo) const;

    // ---- Cipher -----------------------------------------------------------

    // Authenticated encryption (XSalsa20-Poly1305, random nonce) of the text's
    // UTF-8 bytes, written as URL-safe base64 without padding: no comma,
    // double quote, blank or line break. The key comes from the setting
    // "ClaveCifrado" of section "Seguridad" of "HQ742vt.INI" (a built-in
    // default when absent). "" enciphers to a non-empty text.
    QString Encripta(const QString& texto) const;
    // The inverse. "" (nothing stored) gives "". A text that was not made by
    // Encripta with this key, or was altered, raises VbError 5 (its
    // description never holds the key or the text).
    QString Desencripta(const QString& texto) const;

    // ---- Forms ------------------------------------------------------------

    // Shows a trapped error and returns the answer (prompt::vbRetry 4 repeat
    // the failing step, vbIgnore 5 go on, anything else leave). The box text
    // is the error's description, followed by `extra` on its own line when
    // given; buttons Abort/Retry/Ignore with the stop icon; the title names
    // the error number and the routine. An error numbered 0 shows nothing and
    // returns 0.
    int AvisaError(const vb::VbError& error, const QVariant& extra = QVariant(),
                   const QString& rutina = QString()) const;
    int AvisaError(const vb::ErrInfo& error, const QVariant& extra = QVariant(),
                   const QString& rutina = QString()) const;

    // Centres the form: on the screen when `sobrePadre` is false, over its
    // parent window when true (on the screen when it has none).
    void CentraFormulario(QWidget* formulario, bool sobrePadre = false) const;
    // The hourglass pointer on (true) or off (false); returns the previous state.
    bool EstadoEspera(bool esperando) const;

    // A small modal date picker; the chosen date as the regional short date
    // ("31/12/2026"), or "" when closed without a choice.
    QString ElegirFecha(QWidget* padre = nullptr) const;
    // Tests script the picker: the hook gets the date it would start on and
    // returns the chosen date (a null QDate: closed without a choice).
    using HookFecha = std::function<QDate(const QDate& inicial)>;
    static HookFecha& hookFecha();
};

// The shared instance, created on first use.
ClsUtiles& gUtiles();
// Drops the shared instance (tests).
void resetUtiles();

// The key setting of the cipher.
namespace suitelib {
inline constexpr const char* kArchivoIniCifrado = "HQ742vt.INI";
inline constexpr const char* kSeccionCifrado = "Seguridad";
inline constexpr const char* kClaveCifrado = "ClaveCifrado";
} // namespace suitelib
