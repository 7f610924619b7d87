#include "platform/vb/MascaraComun.h"

#include <algorithm>


namespace vb::mascara {

QString replaced(const QString& text, Replacements replacements)
{
    if (replacements.empty())
        return text;
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
    QString out;
    qsizetype copied = 0;
    for (size_t k = 0; k < replacements.size();) {
        qsizetype end = replacements[k].end;
        size_t last = k;
        while (last + 1 < replacements.size() && replacements[last + 1].begin < end)
            end = std::max(end, replacements[++last].end);
        const qsizetype begin = replacements[k].begin;
        const QString& with = last == k ? replacements[k].with : QString(kMask);
        // A mask never makes a comment's mark ("/*", "*/") with a "/" next
        // to it: a blank sets them apart.
        const bool apartBefore = begin > 0 && text[begin - 1] == QLatin1Char('/') && with.startsWith(QLatin1Char('*'));
        const bool apartAfter = end < text.size() && text[end] == QLatin1Char('/') && with.endsWith(QLatin1Char('*'));
        out += QStringView(text).mid(copied, begin - copied);
        if (apartBefore)
            out += QLatin1Char(' ');
        out += with;
        if (apartAfter)
            out += QLatin1Char(' ');
        copied = end;
        k = last + 1;
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool isHidden(char16_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f || u == 0x2028
           || u == 0x2029 || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isTransparent(QChar c)
{
    return (isHidden(c.unicode()) && !isLineBreak(c) && c != QLatin1Char('\t')) || c.category() == QChar::Other_Format;
}

bool isBlank(QChar c)
{
    return c.isSpace() && !isLineBreak(c);
}

bool isKeyCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
           || c == QLatin1Char('$');
}

bool isEquals(QChar c)
{
    return c == QLatin1Char('=') || c == QChar(0xff1d) || c == QChar(0xfe66);
}

bool isColon(QChar c)
{
    return c == QLatin1Char(':') || c == QChar(0xff1a) || c == QChar(0xfe55);
}

bool isLessOrGreater(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'<' || u == u'>' || u == 0xff1c || u == 0xff1e || u == 0xfe64 || u == 0xfe65 || u == 0x2260
           || u == 0x2264 || u == 0x2265;
}

bool isSignMark(QChar c)
{
    return isEquals(c) || isLessOrGreater(c) || c == QLatin1Char('!') || c == QChar(0xff01);
}

QChar typographicClose(QChar open)
{
    switch (open.unicode()) {
    case 0x2018:
        return QChar(0x2019);
    case 0x201c:
        return QChar(0x201d);
    case 0x00ab:
        return QChar(0x00bb);
    default:
        return QChar();
    }
}

qsizetype closeOfPair(QStringView text, qsizetype open, QChar mark, qsizetype end, bool (*stops)(QChar))
{
    for (qsizetype i = open + 1; i < end && !(stops && stops(text[i])); ++i) {
        if (text[i] != mark)
            continue;
        if (i + 1 < end && text[i + 1] == mark) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

QString withoutTransparent(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isTransparent(c))
            out += c;
    return out;
}

namespace {

// Whether the name is read as it is written: plain letters, digits and
// marks of the ASCII set, nothing that no reader sees.
bool isPlain(QStringView name)
{
    for (QChar c : name)
        if (c.unicode() >= 0x80 || isTransparent(c))
            return false;
    return true;
}

// A name as a reader sees it: what no reader sees taken out, letters of
// other widths as the plain ones, accents apart from their letters and left
// out; its case kept, so that the parts of a compound are seen.
QString readable(QStringView name)
{
    const QString apart = withoutTransparent(name).normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(apart.size());
    for (QChar c : apart)
        if (!c.isMark())
            out += c;
    return out;
}

bool holdsCI(QStringView text, const char* word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// The words no one writes but for a secret, wherever they stand in a name or
// a text: "pwd", "passw" (passwd, password), "passphrase", "motdepasse",
// "secret" (but a secretary's), "cryptby" (a function that encrypts or
// decrypts by a key, a certificate or a passphrase).
bool holdsATechnicalWord(QStringView text)
{
    for (const char* word : {"pwd", "passw", "passphrase", "motdepasse", "cryptby"})
        if (holdsCI(text, word))
            return true;
    const QLatin1String secret("secret");
    for (qsizetype at = text.indexOf(secret, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(secret, at + 1, Qt::CaseInsensitive))
        if (!text.mid(at).startsWith(QLatin1String("secretar"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Calls `f` with each part of a compound, and whether it is the compound's
// last: its runs of letters, parted also where a small letter meets a
// capital ("UserPin") or a run of capitals meets a word ("SMTPPass"); a "_",
// a digit or any other mark parts them too. True as soon as `f` is.
template <typename F>
bool anyPart(QStringView compound, F&& f)
{
    qsizetype begin = -1;
    int index = 0;
    for (qsizetype i = 0; i <= compound.size(); ++i) {
        const bool letter = i < compound.size() && compound[i].isLetter();
        bool split = !letter;
        if (letter && begin >= 0) {
            const QChar before = compound[i - 1];
            const QChar c = compound[i];
            split = (before.isLower() && c.isUpper())
                    || (before.isUpper() && c.isUpper() && i + 1 < compound.size() && compound[i + 1].isLower());
        }
        if (split && begin >= 0) {
            qsizetype rest = i;
            while (rest < compound.size() && !compound[rest].isLetter())
                ++rest;
            if (f(compound.mid(begin, i - begin), index++, rest == compound.size()))
                return true;
            begin = -1;
        }
        if (letter && begin < 0)
            begin = i;
    }
    return false;
}

// Whether a part is one of the words (in any case), UTF-16 ones too.
bool partIs(QStringView part, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words) {
        const QStringView word(w);
        if (part.size() == word.size() && part.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether a compound (a run of a name's characters: "ApiKey", "MAIL_PASS",
// "@UserPin") names a secret by its parts, as the header says: "clave",
// "senha", "hasło", "heslo", "şifre", "pass", "pw", "pin", "key" or "token"
// a part anywhere (PASS_USUARIO, PIN_TARJETA, KEY_API, TOKEN_ACCESO, a
// shop's PIN_ROSCA too; WHISKEY and TAXKEY hold no such part), but a key's
// or a token's name, id, store or vault (SharedAccessKeyName, KEY_ID,
// KeyStoreAuthentication: the parts after decide); "signature" its
// last part (X-Amz-Signature); a part that begins with "hash" (HASHBYTES).
bool compoundNamesASecret(QStringView compound)
{
    bool keyBefore = false; // the part before was "key" or "token"
    const bool named = anyPart(compound, [&](QStringView part, int, bool last) {
        if (keyBefore && partIs(part, {u"name", u"names", u"id", u"ids", u"guid", u"store", u"vault"})) {
            keyBefore = false;
            return false;
        }
        if (keyBefore)
            return true;
        if (partIs(part, {u"key", u"token"})) {
            keyBefore = true;
            return last;
        }
        return partIs(part, {u"clave", u"claves", u"senha", u"haslo", u"has\u0142o", u"heslo", u"sifre", u"pass",
                             u"pw", u"pin"})
               || (last && partIs(part, {u"signature"}))
               || part.startsWith(QLatin1String("hash"), Qt::CaseInsensitive);
    });
    return named || keyBefore;
}

// Calls `f` with each compound of a text (each run of a name's characters)
// and where it ends; true as soon as `f` is.
template <typename F>
bool anyCompound(QStringView text, F&& f)
{
    for (qsizetype i = 0; i < text.size();) {
        if (!isKeyCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isKeyCharacter(text[end]))
            ++end;
        if (f(text.mid(i, end - i), end))
            return true;
        i = end;
    }
    return false;
}

// Whether the name's parts, in the order they stand (across its words
// too), say a password by a phrase: "código de acceso", "mot de passe",
// "parola chiave" (CodigoAcceso, CODIGO_DE_ACCESO, "Código de acceso").
bool partsSayAPassword(QStringView name)
{
    if (!holdsCI(name, "acceso") && !holdsCI(name, "passe") && !holdsCI(name, "chiave"))
        return false;
    std::vector<QStringView> parts;
    anyCompound(name, [&](QStringView compound, qsizetype) {
        return anyPart(compound, [&](QStringView part, int, bool) {
            parts.push_back(part);
            return false;
        });
    });
    struct Phrase {
        const char16_t* first;
        const char16_t* second;
    };
    static const Phrase phrases[] = {{u"codigo", u"acceso"}, {u"mot", u"passe"}, {u"parola", u"chiave"}};
    for (size_t k = 0; k + 1 < parts.size(); ++k)
        for (const Phrase& p : phrases) {
            if (!partIs(parts[k], {p.first}))
                continue;
            size_t next = k + 1;
            if (partIs(parts[next], {u"de", u"di"}) && next + 1 < parts.size())
                ++next;
            if (partIs(parts[next], {p.second}))
                return true;
        }
    return false;
}

// A name's own reading, as the header says, on what a reader sees of it.
// The password of the languages the suite's sites write, anywhere in a name
// (a word of everyday speech in a user's text, as "contraseña" is):
// "contrasena" and "contrasenya" (accents aside), "kennwort", "wachtwoord",
// "losenord", "salasana", "jelszo", "пароль", "密码", "密碼", "パスワード".
bool holdsAPasswordWord(QStringView name)
{
    for (const char* word : {"contrasena", "contrasenya", "kennwort", "wachtwoord", "losenord", "salasana", "jelszo"})
        if (holdsCI(name, word))
            return true;
    const bool other = std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x400; });
    if (!other)
        return false;
    // As a reader sees them: the katakana's sound marks apart and left out.
    static const QString words[] = {QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"),
                                    QStringLiteral("\u5bc6\u7801"), QStringLiteral("\u5bc6\u78bc"),
                                    readable(u"\u30d1\u30b9\u30ef\u30fc\u30c9")};
    for (const QString& word : words)
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

bool nameHoldsASecret(QStringView name)
{
    if (holdsATechnicalWord(name) || holdsAPasswordWord(name) || partsSayAPassword(name))
        return true;
    return anyCompound(name, [](QStringView compound, qsizetype) { return compoundNamesASecret(compound); });
}

// Whether a compound of a text is written as a name is, not as a word of a
// sentence: it holds a "_", a digit, "@", "#" or "$", or a small letter
// followed by a capital ("MAIL_PASS", "ApiKey", "@p").
bool writtenAsAName(QStringView compound)
{
    for (qsizetype i = 0; i < compound.size(); ++i) {
        const QChar c = compound[i];
        if (!c.isLetter() && !c.isMark())
            return true;
        if (i > 0 && compound[i - 1].isLower() && c.isUpper())
            return true;
    }
    return false;
}

// Whether what follows `end` in the text, blanks aside, is a sign or a ":":
// the word before it is a key's name.
bool signFollows(QStringView text, qsizetype end)
{
    while (end < text.size() && isBlankOrTransparent(text[end]))
        ++end;
    return end < text.size() && (isSignMark(text[end]) || isColon(text[end]));
}

// A text's own reading, as the header says, on what a reader sees of it.
bool textHoldsASecret(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    bool oneName = !trimmed.isEmpty();
    for (QChar c : trimmed)
        oneName = oneName && (isKeyCharacter(c) || c == QLatin1Char('.'));
    if (oneName)
        return nameHoldsASecret(trimmed);
    if (holdsATechnicalWord(text))
        return true;
    return anyCompound(text, [&](QStringView compound, qsizetype end) {
        return (writtenAsAName(compound) || signFollows(text, end)) && nameHoldsASecret(compound);
    });
}

} // namespace

bool namesASecret(QStringView name)
{
    return isPlain(name) ? nameHoldsASecret(name) : nameHoldsASecret(readable(name));
}

bool wordNamesASecret(QStringView word)
{
    const QString seen = isPlain(word) ? QString() : readable(word);
    const QStringView w = isPlain(word) ? word : QStringView(seen);
    return holdsATechnicalWord(w) || (writtenAsAName(w) && nameHoldsASecret(w));
}

bool textNamesASecret(QStringView text)
{
    return isPlain(text) ? textHoldsASecret(text) : textHoldsASecret(readable(text));
}

bool isOneOfTheWords(QStringView word, std::initializer_list<const char*> words)
{
    const bool plain = isPlain(word);
    const QString letters = plain ? QString() : withoutTransparent(word);
    const QStringView seen = plain ? word : QStringView(letters);
    for (const char* w : words)
        if (seen.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isClauseWord(QStringView word)
{
    return isOneOfTheWords(word, {"SELECT", "INSERT", "UPDATE",  "DELETE", "SET",     "FROM",   "WHERE",  "AND",
                                  "OR",     "NOT",    "ON",      "JOIN",   "WHEN",    "THEN",   "ELSE",   "END",
                                  "HAVING", "ORDER",  "GROUP",   "BY",     "UNION",   "VALUES", "INTO",   "DECLARE",
                                  "EXEC",   "CALL",   "WITH",    "IF",     "IS",      "IN",     "LIKE",   "BETWEEN",
                                  "CASE",   "OUTPUT", "OUT",     "RETURN", "EXECUTE", "WHILE",  "BEGIN",  "PRINT",
                                  "AS",     "ALTER",  "CREATE",  "MERGE",  "USING",   "ESCAPE", "EXISTS", "ALL",
                                  "ANY",    "SOME",   "DISTINCT"});
}

} // namespace vb::mascara
