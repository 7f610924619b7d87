#include "platform/vb/TextoAMostrar.h"

#include <array>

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
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// A character that is seen as none, or as a blank, inside a word: a hidden
// one but a line break or a tab, a mark of format (a zero-width space or
// joiner, a soft hyphen). A key's name is read through it ("Pass\x01word" is
// Password).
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

// "=" and its fullwidth and small forms.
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
    return u == u'<' || u == u'>' || u == 0xff1c || u == 0xff1e || u == 0xfe64 || u == 0xfe65;
}

// A mark of a comparison or an assignment: "=", "!=", "<>", ">=", "==" are
// runs of them.
bool isSignMark(QChar c)
{
    return isEquals(c) || isLessOrGreater(c) || c == QLatin1Char('!') || c == QChar(0xff01);
}

bool isClosingNameMark(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(']') || c == QLatin1Char('`');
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

// The words of a statement's own that begin or join its parts: no word of a
// name before them, and where one follows a value, the value has ended.
bool isClauseWord(QStringView word)
{
    static const std::array kWords{"SELECT", "INSERT", "UPDATE", "DELETE", "SET",     "FROM",    "WHERE", "AND",
                                   "OR",     "NOT",    "ON",     "JOIN",   "WHEN",    "THEN",    "ELSE",  "END",
                                   "HAVING", "ORDER",  "GROUP",  "BY",     "UNION",   "VALUES",  "INTO",  "DECLARE",
                                   "EXEC",   "CALL",   "WITH",   "IF",     "IS",      "IN",      "LIKE",  "BETWEEN",
                                   "CASE",   "OUTPUT", "OUT",    "RETURN", "EXECUTE", "WHILE",   "BEGIN", "PRINT"};
    const QString letters = withoutTransparent(word);
    for (const char* w : kWords)
        if (letters.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QLatin1String kMask("****");

// How many times a text is masked again, at most, for what its masks
// brought together.
constexpr int kRounds = 4;

// How far back a ")" is matched with its "(" (a type's size, a function's
// arguments): no further, so that a text of many is read once.
constexpr qsizetype kGroupReach = 200;

// The mark that closes a value opened by `first` ('"', '\'' or '{'), or a
// null character for a value that is not quoted or braced.
QChar closingMark(QChar first)
{
    if (first == QLatin1Char('"') || first == QLatin1Char('\''))
        return first;
    return first == QLatin1Char('{') ? QLatin1Char('}') : QChar();
}

// One text read for its keys and values. What one search learns of the
// text beyond it (a mark that never closes, where an attribute ends, a run
// of blanks) serves the next, so that every text is read in a time in
// proportion to its length.
class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {}

    QString masked();

private:
    qsizetype size() const { return text_.size(); }
    QChar at(qsizetype i) const { return text_[i]; }

    qsizetype closingOf(qsizetype open, QChar mark);
    qsizetype attributeEnd(qsizetype from);
    qsizetype pastClosers(qsizetype p, qsizetype end);
    qsizetype signAfterName(qsizetype q, qsizetype end) const;
    bool nameAndSignAt(qsizetype q, qsizetype end) const { return signAfterName(q, end) >= 0; }
    bool cutsValue(qsizetype p, qsizetype end);
    qsizetype endOfPlain(qsizetype start);
    qsizetype endOfQuoted(qsizetype start, bool secret);
    qsizetype openingOf(qsizetype close) const;
    QString nameBefore(qsizetype sign) const;
    qsizetype wordEnd(qsizetype from) const;
    qsizetype argumentsOfASecret(qsizetype word, bool& inParentheses);
    qsizetype argumentValueEnd(qsizetype from, bool inParentheses);
    qsizetype valueOfArgument(qsizetype argument, qsizetype end) const;
    QString maskedInside(qsizetype start, qsizetype end) const;

    const QString& text_;
    // Per closing mark ('"', '\'', '}'): a place from which it was looked
    // for to the end of the text in vain, -1 while none.
    qsizetype noCloseFrom_[3] = {-1, -1, -1};
    // The last stretch looked along for its attribute's end, and that end.
    qsizetype attributeFrom_ = -1;
    qsizetype attributeEnd_ = -2;
    // The last run of blanks and ")" passed over, and its end.
    qsizetype closersFrom_ = -1;
    qsizetype closersTo_ = -1;
    // The last place past such a run asked whether a statement's next part
    // follows it (before the end given), and the answer.
    qsizetype cutsAt_ = -1;
    qsizetype cutsEnd_ = -1;
    bool cutsVerdict_ = false;
    // The end of the last value masked, or of a connection string of a
    // key's own: a name is never read back past it, as the same text masked
    // again reads none past its mask.
    qsizetype barrier_ = 0;
};

int markIndex(QChar mark)
{
    return mark == QLatin1Char('"') ? 0 : mark == QLatin1Char('\'') ? 1 : 2;
}

// One past the mark that closes the value opened at `open` (the mark doubled
// inside stands for itself), or -1 when it never closes. A mark looked for
// in vain from a place before is, past `open`, paired off to the end as it
// was then, unless `open` is the first of a pair: then its run of marks ends
// it, one short of a pair.
qsizetype Reader::closingOf(qsizetype open, QChar mark)
{
    qsizetype& failed = noCloseFrom_[markIndex(mark)];
    if (failed >= 0 && open > failed) {
        qsizetype run = open + 1;
        while (run < size() && at(run) == mark)
            ++run;
        if ((run - open - 1) % 2 == 0)
            return -1;
        return run;
    }
    for (qsizetype i = open + 1; i < size(); ++i) {
        if (at(i) != mark)
            continue;
        if (i + 1 < size() && at(i + 1) == mark) {
            ++i;
            continue;
        }
        return i + 1;
    }
    failed = open;
    return -1;
}

// Where the attribute or line that goes on at `from` ends: its ";", its line
// break, or the end of the text.
qsizetype Reader::attributeEnd(qsizetype from)
{
    if (from >= attributeFrom_ && from <= attributeEnd_)
        return attributeEnd_;
    attributeFrom_ = from;
    while (from < size() && at(from) != QLatin1Char(';') && !isLineBreak(at(from)))
        ++from;
    return attributeEnd_ = from;
}

// One past the blanks and ")" that begin at `p`, before `end`.
qsizetype Reader::pastClosers(qsizetype p, qsizetype end)
{
    if (p >= closersFrom_ && p < closersTo_)
        return closersTo_;
    closersFrom_ = p;
    while (p < end && (at(p) == QLatin1Char(')') || isBlank(at(p))))
        ++p;
    return closersTo_ = p;
}

// One past the word that begins at `from`.
qsizetype Reader::wordEnd(qsizetype from) const
{
    while (from < size() && (isKeyCharacter(at(from)) || isTransparent(at(from))))
        ++from;
    return from;
}

// Where the sign is when a name and its sign begin at `q` (before `end`):
// blanks and an opening parenthesis, up to three words (a column's, in
// brackets or quotes, of a table's), blanks, and a sign; -1 when they do
// not.
qsizetype Reader::signAfterName(qsizetype q, qsizetype end) const
{
    auto isNameCharacter = [&](QChar c) {
        return isKeyCharacter(c) || isTransparent(c) || c == QLatin1Char('.') || c == QLatin1Char('[')
               || c == QLatin1Char(']') || c == QLatin1Char('"') || c == QLatin1Char('`');
    };
    auto isNot = [](QChar c) { return c == QLatin1Char('!') || c == QChar(0xff01); };
    while (q < end && (isBlank(at(q)) || at(q) == QLatin1Char('(')))
        ++q;
    for (int words = 0; words < 3; ++words) {
        const qsizetype word = q;
        while (q < end && isNameCharacter(at(q)))
            ++q;
        if (q == word)
            return -1;
        const qsizetype blank = q;
        while (q < end && isBlank(at(q)))
            ++q;
        if (q < end && isNot(at(q)))
            return q + 1 < end && isEquals(at(q + 1)) ? q : -1;
        if (q < end && (isColon(at(q)) || isSignMark(at(q))))
            return q;
        if (q == blank)
            return -1;
    }
    return -1;
}

// Whether a value read up to `p` ends there, before the rest of its
// attribute (up to `end`): a statement's next part follows, after a "," or
// after a word of the statement's own (WHERE, AND ...), past blanks and the
// ")" of a group the value is in, and gives a name its value. What follows
// the value is all that tells, so that the value masked ends where it did.
bool Reader::cutsValue(qsizetype p, qsizetype end)
{
    const QChar c = at(p);
    if (c != QLatin1Char(',') && c != QLatin1Char(')') && !isBlank(c))
        return false;
    const qsizetype q = pastClosers(p, end);
    const bool comma = q < end && at(q) == QLatin1Char(',');
    if (!comma && q == p)
        return false;
    // Every place of one run of blanks and ")" leads to the same `q`: what
    // follows it is read once.
    if (q == cutsAt_ && end == cutsEnd_)
        return cutsVerdict_;
    cutsAt_ = q;
    cutsEnd_ = end;
    if (comma)
        return cutsVerdict_ = nameAndSignAt(q + 1, end);
    const qsizetype word = wordEnd(q);
    return cutsVerdict_ = word != q && isClauseWord(QStringView(text_).mid(q, word - q)) && nameAndSignAt(word, end);
}

// Where a plain value that begins at `start` ends: at the end of its
// attribute as a connection string reads it (its ";", or its line's end: a
// password of blanks is one value), or before a statement's next part (a
// group it opens, as f(a, b), whole); never with the blanks that close it.
qsizetype Reader::endOfPlain(qsizetype start)
{
    const qsizetype end = attributeEnd(start);
    qsizetype p = start;
    for (int depth = 0; p < end; ++p) {
        if (at(p) == QLatin1Char('('))
            ++depth;
        else if (depth > 0 && at(p) == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && cutsValue(p, end))
            break;
    }
    while (p > start && (isBlank(at(p - 1)) || isTransparent(at(p - 1))))
        --p;
    return p;
}

// Where the value that begins at `start` ends, read every way a reader could
// (a quoted value followed by more than a statement's next part is, to a
// driver, plain up to the ";"). `secret`: a quote or brace that never closes
// reaches the end of the text; a T-SQL literal may carry the N prefix
// (N'...'). Returns -1 for a value that is not quoted or braced in good form.
qsizetype Reader::endOfQuoted(qsizetype start, bool secret)
{
    if (start >= size())
        return -1;
    qsizetype open = start;
    if (secret && (at(open) == QLatin1Char('N') || at(open) == QLatin1Char('n')) && open + 1 < size()
        && at(open + 1) == QLatin1Char('\''))
        ++open;
    const QChar mark = closingMark(at(open));
    if (mark.isNull())
        return -1;
    const qsizetype close = closingOf(open, mark);
    if (close < 0)
        return secret ? size() : -1;
    const qsizetype end = attributeEnd(close);
    qsizetype next = close;
    while (next < end && isBlank(at(next)))
        ++next;
    if (next == end)
        return close;
    if (!secret)
        return -1;
    return cutsValue(close, end) ? close : end;
}

// The "(" of the ")" at `close`, on its line and within reach; -1 when none.
qsizetype Reader::openingOf(qsizetype close) const
{
    int depth = 0;
    for (qsizetype k = close; k >= barrier_ && close - k <= kGroupReach; --k) {
        const QChar c = at(k);
        if (c == QLatin1Char(';') || c == QLatin1Char('*') || isLineBreak(c))
            return -1;
        if (c == QLatin1Char(')'))
            ++depth;
        else if (c == QLatin1Char('(') && --depth == 0)
            return k;
    }
    return -1;
}

// The name that the sign at `sign` gives a value: the words right before it,
// three at most ("Secret Key", "Jet OLEDB:Database Password", "@Password
// nvarchar(128)"), joined by blanks, back to a mark that is no part of a
// name or to a statement's own word (WHERE, SET, DECLARE ...): a statement's
// other columns, or a sentence, say nothing of the value. A closing quote or
// bracket around a word, and a parenthesis after one (a type's size, a
// function's argument), are part of it; what no reader sees is read
// through.
QString Reader::nameBefore(qsizetype sign) const
{
    auto blanksBefore = [&](qsizetype p) {
        while (p > barrier_ && (isBlank(at(p - 1)) || isTransparent(at(p - 1))))
            --p;
        return p;
    };
    const qsizetype end = blanksBefore(sign);
    qsizetype begin = end;
    qsizetype pos = end;
    for (int words = 0; words < 3; ++words) {
        qsizetype p = pos;
        if (p > barrier_ && isClosingNameMark(at(p - 1)))
            --p;
        if (p > barrier_ && at(p - 1) == QLatin1Char(')')) {
            p = openingOf(p - 1);
            if (p < 0)
                break;
        }
        const qsizetype wordStop = p;
        while (p > barrier_ && (isKeyCharacter(at(p - 1)) || isTransparent(at(p - 1))))
            --p;
        if (p == pos || isClauseWord(QStringView(text_).mid(p, wordStop - p)))
            break;
        begin = pos = p;
        const qsizetype joined = blanksBefore(pos);
        if (joined == pos)
            break;
        pos = joined;
    }
    return withoutTransparent(QStringView(text_).mid(begin, end - begin));
}

// Where the arguments begin when the word at `word` calls a procedure whose
// name names a secret (EXEC sp_password ..., {call dbo.CambiaPwd(...)}):
// every argument it is given is one, named or not; -1 when it does not.
// `inParentheses` tells whether they are given between parentheses.
qsizetype Reader::argumentsOfASecret(qsizetype word, bool& inParentheses)
{
    inParentheses = false;
    const qsizetype after = wordEnd(word);
    const QStringView verb = QStringView(text_).mid(word, after - word);
    bool calls = false;
    for (const char* w : {"EXEC", "EXECUTE", "CALL"})
        calls = calls || verb.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    if (!calls)
        return -1;
    qsizetype p = after;
    while (p < size() && isBlank(at(p)))
        ++p;
    // A status taken back: EXEC @r = name ...
    if (p < size() && at(p) == QLatin1Char('@')) {
        qsizetype q = wordEnd(p);
        while (q < size() && isBlank(at(q)))
            ++q;
        if (q < size() && isEquals(at(q))) {
            p = q + 1;
            while (p < size() && isBlank(at(p)))
                ++p;
        }
    }
    const qsizetype nameStart = p;
    while (p < size()
           && (isKeyCharacter(at(p)) || isTransparent(at(p)) || at(p) == QLatin1Char('.') || at(p) == QLatin1Char('[')
               || at(p) == QLatin1Char(']')))
        ++p;
    if (!namesASecret(withoutTransparent(QStringView(text_).mid(nameStart, p - nameStart))))
        return -1;
    while (p < size() && (isBlank(at(p)) || at(p) == QLatin1Char('('))) {
        inParentheses = inParentheses || at(p) == QLatin1Char('(');
        ++p;
    }
    // A name given a value (EXEC x = ...) is a key as any other.
    if (p < size() && (isSignMark(at(p)) || isColon(at(p))))
        return -1;
    return p;
}

// Where the value of an argument that begins at `from` ends: at the ","
// that ends the argument outside quotes and parentheses, at the ")" that
// closes the call's arguments when they are given in parentheses, at its
// statement's ";" or line break outside quotes, or at the end of the text
// (a quote that never closes reaching it).
qsizetype Reader::argumentValueEnd(qsizetype from, bool inParentheses)
{
    int depth = 0;
    for (qsizetype i = from; i < size(); ++i) {
        const QChar c = at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = closingOf(i, c);
            if (close < 0)
                return size();
            i = close - 1;
        } else if (c == QLatin1Char(';') || isLineBreak(c) || (c == QLatin1Char(',') && depth == 0)) {
            return i;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && depth > 0) {
            --depth;
        } else if (c == QLatin1Char(')') && inParentheses) {
            return i;
        }
    }
    return size();
}

// Where the value of the argument that begins at `argument` begins: past
// its name and sign when it is named (@new = ...), where it begins when not.
qsizetype Reader::valueOfArgument(qsizetype argument, qsizetype end) const
{
    qsizetype sign = signAfterName(argument, end);
    if (sign < 0)
        return argument;
    ++sign;
    while (sign < end && isSignMark(at(sign)))
        ++sign;
    while (sign < end && (isBlank(at(sign)) || isTransparent(at(sign))))
        ++sign;
    return sign;
}

// The value quoted or braced between `start` and `end` (its marks included),
// its secrets masked as a connection string of its own; the value as it
// stands when it holds none.
QString Reader::maskedInside(qsizetype start, qsizetype end) const
{
    const QChar open = at(start);
    const QString mark = QString(closingMark(open));
    QString inside = text_.mid(start + 1, end - start - 2);
    inside.replace(mark + mark, mark);
    const QString masked = maskSecrets(inside);
    if (masked == inside)
        return text_.mid(start, end - start);
    return open + QString(masked).replace(mark, mark + mark) + mark;
}

QString Reader::masked()
{
    QString out;
    bool masked = false;
    qsizetype copied = 0;      // text up to here is in `out`
    qsizetype attribute = 0;   // where the attribute being read begins
    qsizetype i = 0;
    auto mask = [&](qsizetype start, qsizetype end) {
        out += QStringView(text_).mid(copied, start - copied);
        out += kMask;
        masked = true;
        copied = end;
        attribute = i = barrier_ = end;
    };
    auto blanksBefore = [&](qsizetype end, qsizetype start) {
        while (end > start && (isBlank(at(end - 1)) || isTransparent(at(end - 1))))
            --end;
        return end;
    };
    while (i < size()) {
        const QChar c = at(i);
        if (c == QLatin1Char(';') || isLineBreak(c)) {
            attribute = ++i;
            continue;
        }
        if (c.isLetter() && (i == 0 || !isKeyCharacter(at(i - 1)))) {
            bool inParentheses = false;
            const qsizetype arguments = argumentsOfASecret(i, inParentheses);
            if (arguments < 0) {
                i = wordEnd(i);
                continue;
            }
            // Each argument's value masked, its name and sign kept, to the
            // statement's end. Each value is read from where it begins, as
            // the same text masked again reads it.
            qsizetype argument = arguments;
            for (;;) {
                const qsizetype value = valueOfArgument(argument, size());
                const qsizetype valueEnd = argumentValueEnd(value, inParentheses);
                if (const qsizetype stop = blanksBefore(valueEnd, value); stop > value)
                    mask(value, stop);
                if (valueEnd == size() || at(valueEnd) != QLatin1Char(',')) {
                    i = attribute = valueEnd;
                    break;
                }
                argument = valueEnd + 1;
                while (argument < size() && isBlank(at(argument)))
                    ++argument;
            }
            continue;
        }
        // The sign: a ":", or a run of "=", "<", ">" and "!" that holds
        // more than "!".
        qsizetype after = i + 1;
        bool equals = false;
        if (isSignMark(c)) {
            bool compares = false;
            for (after = i; after < size() && isSignMark(at(after)); ++after) {
                equals = equals || isEquals(at(after));
                compares = compares || isEquals(at(after)) || isLessOrGreater(at(after));
            }
            if (!compares) {
                i = after;
                continue;
            }
        } else if (!isColon(c)) {
            ++i;
            continue;
        }
        // Blanks before a value are no part of it (nor to the readers).
        qsizetype start = after;
        while (start < size() && (isBlank(at(start)) || isTransparent(at(start))))
            ++start;
        if (namesASecret(nameBefore(i))) {
            const qsizetype end = endOfQuoted(start, true);
            mask(start, end < 0 ? endOfPlain(start) : end);
            continue;
        }
        if (!equals) {
            // A colon of a sentence, a comparison: the words go on being read.
            i = after;
            continue;
        }
        // A value between quotes or braces is passed over whole (its "Pwd="
        // is no key), but a connection string of its own, whose secrets are
        // masked inside it; any other goes on being read, so that a key
        // later in a sentence is still found.
        const qsizetype end = endOfQuoted(start, false);
        if (end >= 0 && holdsAConnectionString(QStringView(text_).mid(attribute, i - attribute))) {
            barrier_ = end;
            const QString value = maskedInside(start, end);
            if (value != QStringView(text_).mid(start, end - start)) {
                out += QStringView(text_).mid(copied, start - copied);
                out += value;
                masked = true;
                copied = end;
            }
        }
        i = end < 0 ? start : end;
    }
    if (!masked)
        return text_;
    out += QStringView(text_).mid(copied);
    return out;
}

// The text with the password of every address's user (scheme://user:
// password@host) masked: the address reaches to the first character that
// none may hold, its user's part to its last "@".
QString maskAddressPasswords(const QString& text)
{
    auto endsAuthority = [](QChar c) {
        return c.isSpace() || isLineBreak(c) || QStringView(u"/?#\"<>\\`{}|^").contains(c);
    };
    QString out;
    qsizetype copied = 0;
    for (qsizetype scheme = text.indexOf(QLatin1String("://")); scheme >= 0;) {
        const qsizetype begin = scheme + 3;
        qsizetype end = begin;
        qsizetype lastAt = -1;
        for (; end < text.size() && !endsAuthority(text[end]); ++end)
            if (text[end] == QLatin1Char('@'))
                lastAt = end;
        if (lastAt > begin) {
            const qsizetype colon = text.indexOf(QLatin1Char(':'), begin);
            if (colon >= 0 && colon + 1 < lastAt) {
                out += QStringView(text).mid(copied, colon + 1 - copied);
                out += kMask;
                copied = lastAt;
            }
        }
        scheme = text.indexOf(QLatin1String("://"), qMax(end, begin));
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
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
    // The keys first: an address's user's part may reach over a key (";PWD=")
    // whose value goes on past its "@". A mask may bring two parts of the
    // text together (an address's user's part masked up to its "@"), and
    // what they then say is masked too: the text is masked again until
    // nothing more is, a few times at most.
    QString masked = text;
    for (int round = 0; round < kRounds; ++round) {
        QString again = maskAddressPasswords(Reader(masked).masked());
        if (again == masked)
            break;
        masked = std::move(again);
    }
    return masked;
}

QString textoAMostrar(const QString& text)
{
    return blankControls(maskSecrets(text));
}

} // namespace vb
