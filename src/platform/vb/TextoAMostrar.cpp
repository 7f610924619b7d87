#include "platform/vb/TextoAMostrar.h"

namespace vb {

namespace {

bool isHidden(char16_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f || u == 0x2028
           || u == 0x2029 || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

// Whether a key names a password or a secret: one of the words anywhere in
// it (TrustStorePassword, KeyStoreSecret, @Password), but for the secretary
// ("IdSecretaria", "Secretario", "SecretaryId"), a person and no secret.
bool namesASecret(QStringView key)
{
    for (const char* word : {"pwd", "passwd", "password"})
        if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    const QLatin1String secret("secret");
    for (qsizetype at = key.indexOf(secret, 0, Qt::CaseInsensitive); at >= 0;
         at = key.indexOf(secret, at + 1, Qt::CaseInsensitive))
        if (!key.mid(at).startsWith(QLatin1String("secretar"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Whether the text before a key's "=" names a key whose value is a
// connection string of its own, read by the provider (ADO's Extended
// Properties, OLE DB's Provider String).
bool holdsAConnectionString(QStringView before)
{
    before = before.trimmed();
    for (const char* key : {"extended properties", "provider string"})
        if (before.endsWith(QLatin1String(key), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

const QLatin1String kMask("****");

// Whether the value at `start` is a mask this function wrote, ending its
// attribute or its line: a text masked twice keeps what follows its line.
bool isMaskedAlready(const QString& text, qsizetype start)
{
    const qsizetype end = start + kMask.size();
    return QStringView(text).mid(start).startsWith(kMask)
           && (end == text.size() || text[end] == QLatin1Char(';') || isLineBreak(text[end]));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isKeyCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

// The key of the sign at `sign`: the word right before it (blanks, and a
// closing quote or bracket around the name, passed over), nothing before
// that word; a statement's other columns, or a sentence, say nothing of the
// value.
QStringView keyBefore(const QString& text, qsizetype sign)
{
    qsizetype end = sign;
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    if (end > 0 && (text[end - 1] == QLatin1Char('"') || text[end - 1] == QLatin1Char('\'')
                    || text[end - 1] == QLatin1Char(']') || text[end - 1] == QLatin1Char('`')))
        --end;
    qsizetype begin = end;
    while (begin > 0 && isKeyCharacter(text[begin - 1]))
        --begin;
    return QStringView(text).mid(begin, end - begin);
}

// One past the mark that closes the value opened at `open` (the mark doubled
// inside stands for itself), or -1 when it never closes.
qsizetype closingOf(const QString& text, qsizetype open, QChar mark)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != mark)
            continue;
        if (i + 1 < text.size() && text[i + 1] == mark) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Whether a quoted or braced value closed at `end` ends its attribute there:
// only blanks before the ";", the end of the line or of the text.
bool endsAttribute(const QString& text, qsizetype end)
{
    while (end < text.size() && isBlank(text[end]))
        ++end;
    return end == text.size() || text[end] == QLatin1Char(';') || isLineBreak(text[end]);
}

// One past the ";" that follows `from`, or the end of the text.
qsizetype upToSemicolon(const QString& text, qsizetype from)
{
    const qsizetype semi = text.indexOf(QLatin1Char(';'), from);
    return semi < 0 ? text.size() : semi;
}

// The mark that closes a value opened by `first` ('"', '\'' or '{'), or a
// null character for a value that is not quoted or braced.
QChar closingMark(QChar first)
{
    if (first == QLatin1Char('"') || first == QLatin1Char('\''))
        return first;
    return first == QLatin1Char('{') ? QLatin1Char('}') : QChar();
}

// Where the value that begins at `start` ends, read every way a reader could
// (a quoted value that does not end its attribute is, to a driver, plain up to
// the ";"). `secret`: a quote or brace that never closes reaches the end of
// the text; a T-SQL literal may carry the N prefix (N'...').
// Returns -1 for a value that is not quoted or braced in good form.
qsizetype endOfQuoted(const QString& text, qsizetype start, bool secret)
{
    if (start >= text.size())
        return -1;
    qsizetype open = start;
    if (secret && (text[open] == QLatin1Char('N') || text[open] == QLatin1Char('n')) && open + 1 < text.size()
        && text[open + 1] == QLatin1Char('\''))
        ++open;
    const QChar mark = closingMark(text[open]);
    if (mark.isNull())
        return -1;
    const qsizetype close = closingOf(text, open, mark);
    if (close < 0)
        return secret ? text.size() : -1;
    if (endsAttribute(text, close))
        return close;
    return secret ? upToSemicolon(text, close) : -1;
}

// The value quoted or braced between `start` and `end` (its marks included),
// its secrets masked as a connection string of its own; the value as it
// stands when it holds none.
QString maskedInside(const QString& text, qsizetype start, qsizetype end)
{
    const QChar open = text[start];
    const QString mark = QString(closingMark(open));
    QString inside = text.mid(start + 1, end - start - 2);
    inside.replace(mark + mark, mark);
    const QString masked = maskSecrets(inside);
    if (masked == inside)
        return text.mid(start, end - start);
    return open + QString(masked).replace(mark, mark + mark) + mark;
}

} // namespace

QString blankControls(QString text)
{
    for (QChar& c : text)
        if (isHidden(c.unicode()))
            c = QLatin1Char(' ');
    return text;
}

QString maskSecrets(const QString& text)
{
    QString out;
    bool masked = false;
    qsizetype copied = 0;      // text up to here is in `out`
    qsizetype attribute = 0;   // where the attribute being read begins
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char(';') || isLineBreak(c)) {
            attribute = ++i;
            continue;
        }
        const bool equals = c == QLatin1Char('=');
        if (!equals && c != QLatin1Char(':')) {
            ++i;
            continue;
        }
        qsizetype start = i + 1;   // blanks before a value are no part of it (nor to the readers)
        while (start < text.size() && text[start].isSpace())
            ++start;
        const bool secret = namesASecret(keyBefore(text, i));
        if (!secret && !equals) {
            // A colon of a sentence: the words go on being read.
            ++i;
            continue;
        }
        qsizetype end = endOfQuoted(text, start, secret);
        if (!secret) {
            // A value between quotes or braces is passed over whole (its
            // "Pwd=" is no key), but a connection string of its own, whose
            // secrets are masked inside it; any other goes on being read, so
            // that a key later in a sentence is still found.
            if (end >= 0 && holdsAConnectionString(QStringView(text).mid(attribute, i - attribute))) {
                const QString value = maskedInside(text, start, end);
                if (value != QStringView(text).mid(start, end - start)) {
                    out += QStringView(text).mid(copied, start - copied);
                    out += value;
                    masked = true;
                    copied = end;
                }
            }
            i = end < 0 ? start : end;
            continue;
        }
        if (end < 0)
            end = isMaskedAlready(text, start) ? start + kMask.size() : upToSemicolon(text, start);
        out += QStringView(text).mid(copied, start - copied);
        out += kMask;
        masked = true;
        copied = end;
        attribute = i = end;
    }
    if (!masked)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString textoAMostrar(const QString& text)
{
    return blankControls(maskSecrets(text));
}

} // namespace vb
