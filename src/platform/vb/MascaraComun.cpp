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

// A name as the words that name a secret are looked for in it: what no
// reader sees taken out, letters of other widths as the plain ones, accents
// apart from their letters and left out, in one case.
QString folded(QStringView name)
{
    const QString apart = withoutTransparent(name).normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(apart.size());
    for (QChar c : apart)
        if (!c.isMark())
            out += c;
    return out.toCaseFolded();
}

bool holdsASecretWord(QStringView key)
{
    for (const char* word : {"pwd", "passwd", "password", "clave", "contrasena"})
        if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    const QLatin1String secret("secret");
    for (qsizetype at = key.indexOf(secret, 0, Qt::CaseInsensitive); at >= 0;
         at = key.indexOf(secret, at + 1, Qt::CaseInsensitive))
        if (!key.mid(at).startsWith(QLatin1String("secretar"), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

bool namesASecret(QStringView name)
{
    return isPlain(name) ? holdsASecretWord(name) : holdsASecretWord(folded(name));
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
