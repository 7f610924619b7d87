// What the readers that mask secrets in a text from outside share: the
// characters they see alike (blanks, line breaks, signs, what no reader
// sees), the words that name a secret and the mask itself. The connection
// string's reading (MascaraConexion.h) and the statement's reading
// (MascaraSentencia.h) differ in their grammar only, never in these.
#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

namespace vb::mascara {

// What stands for every value hidden.
inline constexpr QLatin1String kMask("****");

// What a reading hides: the text from `begin` to `end` shown as `with`
// ("****", or a quoted value with the secrets inside it masked).
struct Replacement {
    qsizetype begin;
    qsizetype end;
    QString with;
};
using Replacements = std::vector<Replacement>;

// The text with the replacements of one or more readings made, each
// reading's in the order of the text. Where two overlap, their stretches
// together are shown as one mask: what either hides stays hidden. A mask
// next to a "/" is set apart from it by a blank, so that the text masked
// holds no comment's mark the text did not.
QString replaced(const QString& text, Replacements replacements);

// A control character of either set, a line or paragraph separator, or a
// mark that sets or turns the direction of the text: no character to be
// seen.
bool isHidden(char16_t u);

bool isLineBreak(QChar c);

// A character that is seen as none, or as a blank, inside a word: a hidden
// one but a line break or a tab, a mark of format (a zero-width space or
// joiner, a soft hyphen). A name is read through it ("Pass\x01word" is
// Password).
bool isTransparent(QChar c);

// A blank that is no line break (a tab, a no-break space ...).
bool isBlank(QChar c);

// A blank or a character no reader sees: what lies between the words of a
// name, or between a value and its sign.
inline bool isBlankOrTransparent(QChar c)
{
    return isBlank(c) || isTransparent(c);
}

// A character of a name as both readers take it: a letter or digit of any
// script and width, a mark, "_", "@", "#", "$".
bool isKeyCharacter(QChar c);

// "=" and its fullwidth and small forms.
bool isEquals(QChar c);

// ":" and its fullwidth and small forms: a driver's words name a key so.
bool isColon(QChar c);

// "<", ">", their fullwidth and small forms, and the signs that are one of
// their runs written as one character ("≠", "≤", "≥").
bool isLessOrGreater(QChar c);

// A mark of a comparison or an assignment: "=", "!=", "<>", ">=", "==" are
// runs of them.
bool isSignMark(QChar c);

// The typographic quote that closes one opened by `open` ("‘" by "’", "“"
// by "”", "«" by "»"), or a null character for any other.
QChar typographicClose(QChar open);

// One past the `mark` that closes what opens at `open` (the mark doubled
// inside stands for itself), or -1 when none does before `end` or before a
// character `stops` accepts.
qsizetype closeOfPair(QStringView text, qsizetype open, QChar mark, qsizetype end, bool (*stops)(QChar) = nullptr);

// The characters no reader sees taken out of a text.
QString withoutTransparent(QStringView text);

// Whether a name names a password or a secret, read as a reader sees it
// (what no reader sees taken out, letters of any width and case, accents
// aside). One rule over the name's parts (its runs of letters, parted at a
// "_", a digit, a blank, any other mark, and where a small letter meets a
// capital or a run of capitals meets a word):
// - the words no one writes but for a secret, anywhere in it: "pwd",
//   "passw" (passwd, password), "passphrase", "secret" (but for a
//   secretary: "IdSecretaria", "Secretario", "SecretaryId" are a person),
//   "cryptby" (ENCRYPTBYKEY), "contraseña", "contrasenya", "kennwort",
//   "motdepasse", "wachtwoord", "lösenord", "salasana", "jelszó", "пароль",
//   "密码", "パスワード" (PWD, TrustStorePassword, PWDCOMPARE, ＰＷＤ);
// - "clave", "senha", "hasło", "heslo", "şifre", "pass", "pw", "pin", "key"
//   or "token" a part anywhere (CambiaClave, CLAVE_USUARIO, PASS_USUARIO,
//   PIN_TARJETA, UserPin, KEY_API, ApiKey, TOKEN_ACCESO, "Key" and "Token"
//   alone; a shop's PIN_ROSCA too: a column masked is the lesser cost), never
//   a word's tail or head (CLAVELES is a flower, WHISKEY and TAXKEY are no
//   key, PINTURA no pin), nor a key's or a token's name, id, store or
//   vault, where the parts after it decide (SharedAccessKeyName, KEY_ID,
//   KEY_GUID, KeyStoreAuthentication; KeyStorePassword is one);
// - "signature" a compound's last part (X-Amz-Signature);
// - a part that begins with "hash" (HASHBYTES);
// - the parts of a phrase: "código de acceso", "mot de passe", "parola
//   chiave" (CodigoAcceso too).
bool namesASecret(QStringView name);

// Whether a word of a sentence names a secret: by the words no one writes
// but for one (Password, Kennwort), or written as a name is (a "_", a
// digit, a capital after a small letter: CambiaPwd, MAIL_PASS) and naming
// one by the rule above. "pass", "pin" and "clave" alone are everyday words
// ("pass 3 de 5", "Llave y clave").
bool wordNamesASecret(QStringView word);

// Whether a text between quotes (a literal's, a value's) names a secret: a
// text that is one name (no blanks: 'SMTP_PASSWORD', 'MAIL_PASS',
// 'KELO.dbo.T') by the name's rule; any other is a user's words, where
// "clave", "contraseña", "pin" or "pass" are everyday words ('%clave
// inglesa%', 'Candado con clave'): it names one by the words no one writes
// but for a secret ("password", "pwd", "secret" ...), by a word written as a
// name is ("MAIL_PASS", "ApiKey": a "_", a digit, a capital inside), or by a
// key's name before a sign or a colon ('conn: Clave=x').
bool textNamesASecret(QStringView text);

// Whether the word, read through what no reader sees, is one of the words
// (ASCII, in any case).
bool isOneOfTheWords(QStringView word, std::initializer_list<const char*> words);

// The words of a statement's own that begin or join its parts (SELECT,
// WHERE, AND, SET, DECLARE ...): no word of a name, and no value.
bool isClauseWord(QStringView word);

} // namespace vb::mascara
