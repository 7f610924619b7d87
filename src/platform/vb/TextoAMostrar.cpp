#include "platform/vb/TextoAMostrar.h"

namespace vb {

namespace {

bool isHidden(char16_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f || u == 0x2028
           || u == 0x2029 || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

bool namesASecret(QStringView key)
{
    for (const char* word : {"pwd", "passwd", "password", "secret"})
        if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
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

// Where the value that begins at `start` ends, read every way a reader could
// (a quoted value that does not end its attribute is, to a driver, plain up to
// the ";"). `secret`: an unclosed quote reaches the end of the text.
// Returns -1 for a value that is not quoted or braced in good form.
qsizetype endOfQuoted(const QString& text, qsizetype start, bool secret)
{
    if (start >= text.size())
        return -1;
    const QChar first = text[start];
    QChar mark;
    if (first == QLatin1Char('"') || first == QLatin1Char('\''))
        mark = first;
    else if (first == QLatin1Char('{'))
        mark = QLatin1Char('}');
    else
        return -1;
    const qsizetype close = closingOf(text, start, mark);
    if (close < 0)
        return secret && mark != QLatin1Char('}') ? text.size() : -1;
    if (endsAttribute(text, close))
        return close;
    return secret ? upToSemicolon(text, close) : -1;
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
    qsizetype copied = 0;   // text up to here is in `out`
    qsizetype key = 0;      // where the key being read begins
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char(';') || isLineBreak(c)) {
            key = ++i;
            continue;
        }
        if (c != QLatin1Char('=')) {
            ++i;
            continue;
        }
        qsizetype start = i + 1;   // blanks before a value are no part of it (nor to the readers)
        while (start < text.size() && text[start].isSpace())
            ++start;
        const bool secret = namesASecret(QStringView(text).mid(key, i - key));
        qsizetype end = endOfQuoted(text, start, secret);
        if (!secret) {
            // A value between quotes or braces is passed over whole (its
            // "Pwd=" is no key); any other goes on being read, so that a
            // key later in a sentence is still found.
            i = end < 0 ? start : end;
            continue;
        }
        if (end < 0)
            end = upToSemicolon(text, start);
        out += QStringView(text).mid(copied, start - copied);
        out += QLatin1String("****");
        masked = true;
        copied = end;
        key = i = end;
    }
    if (!masked)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace vb
