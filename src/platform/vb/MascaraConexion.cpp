#include "platform/vb/MascaraConexion.h"

#include <optional>

#include "platform/vb/MascaraComun.h"
#include "platform/vb/MascaraSentencia.h"
#include "platform/vb/TextoAMostrar.h"

namespace vb::mascara {

namespace {

// How far back before a sign a comment's opening or a group's "(" is
// looked for: no further, so that a text of many is read once.
constexpr qsizetype kReach = 200;

// How many times a text is read for the variables that carry a secret, at
// most: each time finds those of one more step of a chain (@a to @b to a
// password).
constexpr int kVariableRounds = 4;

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

// A mark that closes a name written between marks: quotes of any kind, a
// bracket or a brace ({PWD}=).
bool isClosingNameMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'"' || u == u'\'' || u == u']' || u == u'`' || u == u'}' || u == 0x2019 || u == 0x201d || u == 0x00bb;
}

// The mark that closes a value opened by `first` ('"', '\'', '{', or a
// typographic quote: "‘" by "’" ...), or a null character for a value that
// is not quoted or braced.
QChar closingMark(QChar first)
{
    if (first == QLatin1Char('"') || first == QLatin1Char('\''))
        return first;
    if (first == QLatin1Char('{'))
        return QLatin1Char('}');
    return typographicClose(first);
}

// The closing marks a search for one is remembered by.
constexpr int kMarks = 6;

int markIndex(QChar mark)
{
    switch (mark.unicode()) {
    case u'"':
        return 0;
    case u'\'':
        return 1;
    case u'}':
        return 2;
    case 0x2019:
        return 3;
    case 0x201d:
        return 4;
    default:
        return 5;
    }
}

// The small words that join the words of a key's name written as a phrase
// ("la Password para el usuario", "the password of user ana"): they are no
// word of the name's own, and reading back goes on past them.
bool joinsAPhrase(QStringView word)
{
    return isOneOfTheWords(word, {"de", "del", "la", "el", "los", "las", "lo", "al", "para", "por", "su", "sus", "of",
                                  "for", "the", "a", "an", "to", "your"});
}

// How many words of a key's name are read back, and how many words at most,
// those that join a phrase too.
constexpr int kNameWords = 3;
constexpr int kPhraseWords = 8;

// One text read left to right for its keys and values, once. What one
// search learns of the text beyond it (a mark that never closes, where an
// attribute ends) serves the next.
class ConnectionReader {
public:
    ConnectionReader(const QString& text, Statements statements, const Variables* secretVariables) : text_(text)
    {
        if (statements == Statements::Read)
            statements_.emplace(text, secretVariables);
    }

    Replacements replacements();

    // The variables used by the statements read that name a secret.
    Variables secretVariablesMet() const { return statements_ ? statements_->secretVariablesMet() : Variables(); }

private:
    qsizetype size() const { return text_.size(); }
    QChar at(qsizetype i) const { return text_[i]; }

    qsizetype closingOf(qsizetype open, QChar mark);
    qsizetype attributeEnd(qsizetype from);
    qsizetype wordEnd(qsizetype from) const;
    qsizetype withoutTrailingBlanks(qsizetype start, qsizetype end) const;
    qsizetype endOfPlain(qsizetype start);
    qsizetype endOfQuoted(qsizetype start, bool secret);
    qsizetype openingOf(qsizetype close) const;
    qsizetype nameEndBefore(qsizetype sign) const;
    qsizetype wordStartBefore(qsizetype end) const;
    QString nameBefore(qsizetype sign, qsizetype* nameBegin = nullptr) const;
    bool keyNamesASecret(qsizetype sign, qsizetype* nameBegin) const;
    qsizetype endOfValue(qsizetype start, qsizetype nameBegin, qsizetype attribute, bool blankAfterSign);
    qsizetype pastABrokenLine(qsizetype end) const;
    qsizetype settingsValue(qsizetype sign, qsizetype after);
    qsizetype valueStart(qsizetype after) const;
    bool atStatementPlace(qsizetype word) const;
    QString maskedInside(qsizetype start, qsizetype end) const;
    void replace(qsizetype start, qsizetype end, const QString& with);

    const QString& text_;
    std::optional<StatementReader> statements_;
    Replacements replacements_;
    // Per closing mark ('"', '\'', '}'): a place from which it was looked
    // for to the end of the text in vain, -1 while none.
    qsizetype noCloseFrom_[kMarks] = {-1, -1, -1, -1, -1, -1};
    // The last stretch looked along for its attribute's end, and that end.
    qsizetype attributeFrom_ = -1;
    qsizetype attributeEnd_ = -2;
    // The end of the last value masked, or of a connection string of a
    // key's own, or of a statement: a name is never read back past it, as
    // the same text masked again reads none past its mask.
    qsizetype barrier_ = 0;
    // The end of the last statement read after a sentence's word that named
    // no secret: no other is looked for before it.
    qsizetype attemptedTo_ = 0;
};

// One past the mark that closes the value opened at `open` (the mark doubled
// inside stands for itself), or -1 when it never closes. A mark looked for
// in vain from a place before is, past `open`, paired off to the end as it
// was then, unless `open` is the first of a pair: then its run of marks ends
// it, one short of a pair.
qsizetype ConnectionReader::closingOf(qsizetype open, QChar mark)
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
    const qsizetype close = closeOfPair(text_, open, mark, size());
    if (close < 0)
        failed = open;
    return close;
}

// Where the attribute or line that goes on at `from` ends: its ";", its line
// break, or the end of the text.
qsizetype ConnectionReader::attributeEnd(qsizetype from)
{
    if (from >= attributeFrom_ && from <= attributeEnd_)
        return attributeEnd_;
    attributeFrom_ = from;
    while (from < size() && at(from) != QLatin1Char(';') && !isLineBreak(at(from)))
        ++from;
    return attributeEnd_ = from;
}

// One past the word that begins at `from`.
qsizetype ConnectionReader::wordEnd(qsizetype from) const
{
    while (from < size() && (isKeyCharacter(at(from)) || isTransparent(at(from))))
        ++from;
    return from;
}

// `end` moved back over the blanks before it, never before `start`.
qsizetype ConnectionReader::withoutTrailingBlanks(qsizetype start, qsizetype end) const
{
    while (end > start && isBlankOrTransparent(at(end - 1)))
        --end;
    return end;
}

// Where a plain value that begins at `start` ends: at the end of its
// attribute (its ";", or its line's end: a password of blanks or of signs is
// one value), without the blanks that close it.
qsizetype ConnectionReader::endOfPlain(qsizetype start)
{
    return withoutTrailingBlanks(start, attributeEnd(start));
}

// Where the value that begins at `start` ends when it is quoted or braced in
// good form: closed, and nothing but blanks after it up to its attribute's
// end. `secret`: a quote or brace that never closes reaches the end of the
// text, one followed by more is, to a driver, plain up to its attribute's
// end, and a T-SQL literal may carry the N prefix (N'...'). Returns -1 for
// a value that is not quoted or braced in good form (nor secret).
qsizetype ConnectionReader::endOfQuoted(qsizetype start, bool secret)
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
    if (withoutTrailingBlanks(close, end) == close)
        return close;
    return secret ? withoutTrailingBlanks(close, end) : -1;
}

// Where the word that ends at `end` begins (a closing mark around it
// aside), never before the last value masked.
qsizetype ConnectionReader::wordStartBefore(qsizetype end) const
{
    qsizetype p = end;
    if (p > barrier_ && isClosingNameMark(at(p - 1)))
        --p;
    while (p > barrier_ && (isKeyCharacter(at(p - 1)) || isTransparent(at(p - 1))))
        --p;
    return p;
}

// Where the value of a key that names a secret, beginning at `start`, ends:
// where its delimiter ends it, and what follows is kept.
// - A mask ("****", a value masked before) that no name's character
//   follows is the value, as it stands.
// - Quoted or braced: to its closing mark (endOfQuoted).
// - A parameter of an address's query (its name after "?" or "&", with its
//   "-" and "." too): to the next "&", "#" or blank.
// - Given with no blank after its sign: in a connection string (the key
//   begins its attribute, and a ";" ends it: a connection string's
//   password may hold blanks), to its ";"; else, in a sentence ("Fallo con
//   ApiKey=x al conectar; reintente", "senha=x fin"), to its first blank.
// - Given after a blank: plain to its attribute's ";" or line's end
//   (endOfPlain).
// A plain value that its line's end ends goes on over a line break that a
// driver put inside it: when the next line holds no blank and no sign up
// to the ";" that ends it ("PWD=Sec\r\nr3t;X=1").
qsizetype ConnectionReader::endOfValue(qsizetype start, qsizetype nameBegin, qsizetype attribute, bool blankAfterSign)
{
    qsizetype stars = start;
    while (stars < size() && at(stars) == QLatin1Char('*'))
        ++stars;
    if (stars - start >= kMask.size() && (stars == size() || !isKeyCharacter(at(stars))))
        return stars;
    const qsizetype quoted = endOfQuoted(start, true);
    if (quoted >= 0)
        return quoted;
    const qsizetype plain = endOfPlain(start);
    auto toBlank = [&](auto&& ends) {
        qsizetype e = start;
        while (e < plain && !isBlankOrTransparent(at(e)) && !ends(at(e)))
            ++e;
        return e;
    };
    qsizetype parameter = nameBegin; // an address's parameter's name: X-Amz-Signature
    while (parameter > barrier_ && (isKeyCharacter(at(parameter - 1)) || QStringView(u"-.~%").contains(at(parameter - 1))))
        --parameter;
    if (parameter > 0 && (at(parameter - 1) == QLatin1Char('?') || at(parameter - 1) == QLatin1Char('&')))
        return toBlank([](QChar c) { return c == QLatin1Char('&') || c == QLatin1Char('#'); });
    bool sentence = false;
    for (qsizetype k = attribute; k < nameBegin && !sentence; ++k)
        sentence = isKeyCharacter(at(k));
    if (blankAfterSign)
        return pastABrokenLine(plain);
    const qsizetype lineEnd = attributeEnd(start);
    const bool connectionString = !sentence && lineEnd < size() && at(lineEnd) == QLatin1Char(';');
    if (connectionString)
        return pastABrokenLine(plain);
    const qsizetype word = toBlank([](QChar) { return false; });
    return word == plain ? pastABrokenLine(plain) : word;
}

// The end of a plain value that ends at `end`, past a line break that a
// driver put inside it (see endOfValue).
qsizetype ConnectionReader::pastABrokenLine(qsizetype end) const
{
    if (end >= size() || !isLineBreak(at(end)))
        return end;
    qsizetype next = end + 1;
    if (at(end) == QLatin1Char('\r') && next < size() && at(next) == QLatin1Char('\n'))
        ++next;
    qsizetype e = next;
    while (e < size() && at(e) != QLatin1Char(';') && !isLineBreak(at(e)) && !isBlankOrTransparent(at(e))
           && !isSignMark(at(e)) && !isColon(at(e)))
        ++e;
    return e > next && e < size() && at(e) == QLatin1Char(';') ? e : end;
}

// A setting written as a pair of attributes (<add key="SmtpPassword"
// value="x" />, name="Password" value='x'): the key's value is the
// setting's name, kept; the value's is hidden whole when that name names a
// secret, as a quoted value of its own. Where the pair ends, or -1 when no
// such pair stands at the "=" at `sign`.
qsizetype ConnectionReader::settingsValue(qsizetype sign, qsizetype after)
{
    const qsizetype nameEnd = nameEndBefore(sign);
    if (after != sign + 1 || nameEnd <= barrier_ || !isKeyCharacter(at(nameEnd - 1)))
        return -1;
    const qsizetype nameStart = wordStartBefore(nameEnd);
    if (!isOneOfTheWords(QStringView(text_).mid(nameStart, nameEnd - nameStart), {"key", "name"}))
        return -1;
    auto blanksFrom = [&](qsizetype p) {
        while (p < size() && isBlankOrTransparent(at(p)))
            ++p;
        return p;
    };
    auto quoteAt = [&](qsizetype p) { return p < size() && (at(p) == QLatin1Char('"') || at(p) == QLatin1Char('\'')); };
    const qsizetype open = blanksFrom(after);
    if (!quoteAt(open))
        return -1;
    const qsizetype close = closingOf(open, at(open));
    if (close < 0)
        return -1;
    qsizetype p = blanksFrom(close);
    const qsizetype word = p;
    p = wordEnd(p);
    if (p == word || !isOneOfTheWords(QStringView(text_).mid(word, p - word), {"value"}))
        return -1;
    p = blanksFrom(p);
    if (p == size() || !isEquals(at(p)))
        return -1;
    const qsizetype value = blanksFrom(p + 1);
    qsizetype end = value;
    while (end < size() && at(end) == QLatin1Char('*'))
        ++end;
    if (end - value < kMask.size() || (end < size() && isKeyCharacter(at(end)))) {
        if (!quoteAt(value))
            return -1;
        end = closingOf(value, at(value));
        if (end < 0)
            return -1;
        if (textNamesASecret(QStringView(text_).mid(open + 1, close - open - 2)))
            replace(value, end, QString(kMask));
    }
    return end;
}

// The "(" of the ")" at `close`, on its line and within reach; -1 when none.
qsizetype ConnectionReader::openingOf(qsizetype close) const
{
    int depth = 0;
    for (qsizetype k = close; k >= barrier_ && close - k <= kReach; --k) {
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

// Where the name that the sign at `sign` gives a value ends: back over the
// blanks, the line breaks and the comments between them ("Password /* x */
// =", "Password -- x\r\n="). A "--" on the line before a line break begins
// a comment to that line's end; a comment's opening is looked for within
// reach.
qsizetype ConnectionReader::nameEndBefore(qsizetype sign) const
{
    qsizetype p = sign;
    for (;;) {
        while (p > barrier_ && isBlankOrTransparent(at(p - 1)))
            --p;
        if (p > barrier_ && isLineBreak(at(p - 1))) {
            while (p > barrier_ && (isLineBreak(at(p - 1)) || isBlankOrTransparent(at(p - 1))))
                --p;
            qsizetype line = p;
            while (line > barrier_ && p - line < kReach && !isLineBreak(at(line - 1)))
                --line;
            for (qsizetype d = line; d + 1 < p; ++d)
                if (at(d) == QLatin1Char('-') && at(d + 1) == QLatin1Char('-')) {
                    p = d;
                    break;
                }
            continue;
        }
        if (p - 2 >= barrier_ && at(p - 1) == QLatin1Char('/') && at(p - 2) == QLatin1Char('*')) {
            qsizetype open = -1;
            for (qsizetype d = p - 3; d - 1 >= barrier_ && p - d <= kReach; --d)
                if (at(d - 1) == QLatin1Char('/') && at(d) == QLatin1Char('*')) {
                    open = d - 1;
                    break;
                }
            if (open < 0)
                return p;
            p = open;
            continue;
        }
        return p;
    }
}

// The name that the sign at `sign` gives a value: the words right before it,
// three at most ("Secret Key", "Jet OLEDB:Database Password", "@Password
// nvarchar(128)"), joined by blanks, back to a mark that is no part of a
// name or to a statement's own word (WHERE, SET, DECLARE ...): a statement's
// other columns, or a sentence, say nothing of the value. A closing quote or
// bracket around a word, and a parenthesis after one (a type's size, a
// function's argument), are part of it; what no reader sees is read
// through.
QString ConnectionReader::nameBefore(qsizetype sign, qsizetype* nameBegin) const
{
    auto blanksBefore = [&](qsizetype p) {
        while (p > barrier_ && isBlankOrTransparent(at(p - 1)))
            --p;
        return p;
    };
    const qsizetype end = nameEndBefore(sign);
    qsizetype begin = end;
    qsizetype pos = end;
    for (int words = 0, read = 0; words < kNameWords && read < kPhraseWords; ++read) {
        qsizetype p = pos;
        if (p > barrier_ && isClosingNameMark(at(p - 1))) {
            // A mark around the name itself, never one that closes a text
            // before it ("El articulo 'Llave y clave' no existe:").
            if (words > 0)
                break;
            --p;
        }
        if (p > barrier_ && at(p - 1) == QLatin1Char(')')) {
            p = openingOf(p - 1);
            if (p < 0)
                break;
        }
        const qsizetype wordStop = p;
        while (p > barrier_ && (isKeyCharacter(at(p - 1)) || isTransparent(at(p - 1))))
            --p;
        const QStringView word = QStringView(text_).mid(p, wordStop - p);
        if (p == pos || isClauseWord(word))
            break;
        if (!joinsAPhrase(word))
            ++words;
        begin = pos = p;
        const qsizetype joined = blanksBefore(pos);
        if (joined == pos)
            break;
        pos = joined;
    }
    if (nameBegin)
        *nameBegin = begin;
    return withoutTransparent(QStringView(text_).mid(begin, end - begin));
}

// Whether the key that the sign at `sign` gives a value names a secret, and
// where its name begins. A key written between quotes right before its sign
// ('password': x, "Clave" = x) is a literal's text: it names one only where
// it is written as a name (vb::mascara::textNamesASecret), so that
// "'Llave y clave': x" is a user's words; any other by its name.
bool ConnectionReader::keyNamesASecret(qsizetype sign, qsizetype* nameBegin) const
{
    const qsizetype end = nameEndBefore(sign);
    if (end > barrier_) {
        const QChar close = at(end - 1);
        const bool quote = close == QLatin1Char('\'') || close == QLatin1Char('"') || close == QLatin1Char('`')
                           || close == QChar(0x2019) || close == QChar(0x201d) || close == QChar(0x00bb);
        if (quote) {
            auto opens = [&](QChar c) {
                return c == close || (close == QChar(0x2019) && c == QChar(0x2018))
                       || (close == QChar(0x201d) && c == QChar(0x201c)) || (close == QChar(0x00bb) && c == QChar(0x00ab));
            };
            for (qsizetype k = end - 2; k >= barrier_ && end - k <= kReach && !isLineBreak(at(k)); --k)
                if (opens(at(k))) {
                    *nameBegin = k;
                    return textNamesASecret(QStringView(text_).mid(k + 1, end - k - 2));
                }
        }
    }
    return namesASecret(nameBefore(sign, nameBegin));
}

// Where the value of a sign whose last character is at `after` - 1 begins:
// past the blanks after it, and when its line holds nothing more, on the
// next line that holds something, unless a statement begins that line.
qsizetype ConnectionReader::valueStart(qsizetype after) const
{
    qsizetype start = after;
    while (start < size() && isBlankOrTransparent(at(start)))
        ++start;
    if (start == size() || !isLineBreak(at(start)))
        return start;
    qsizetype next = start;
    while (next < size() && (isLineBreak(at(next)) || isBlankOrTransparent(at(next))))
        ++next;
    if (next == size() || (statements_ && isKeyCharacter(at(next)) && statements_->beginsAt(next)))
        return start;
    return next;
}

// Whether the word at `word` stands where a statement may begin: the start
// of the text or of a line, or after a mark that no sentence's word follows
// (";", ":", "=", "(", "]", a quote that opens ...), blanks aside; never
// after a word, a "." or a "," ("Cannot open the file", "Falló. Update"),
// nor after a quote that closes a word ("in object 'dbo.T' with unique
// index"): there a sentence goes on.
bool ConnectionReader::atStatementPlace(qsizetype word) const
{
    qsizetype p = word;
    while (p > 0 && isBlankOrTransparent(at(p - 1)))
        --p;
    if (p == 0 || isLineBreak(at(p - 1)))
        return true;
    const QChar c = at(p - 1);
    const bool quote = c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')
                       || c == QChar(0x2019) || c == QChar(0x201d);
    if (quote && p < word && p >= 2 && (isKeyCharacter(at(p - 2)) || at(p - 2) == QLatin1Char('.')))
        return false;
    return !isKeyCharacter(c) && c != QLatin1Char('.') && c != QLatin1Char(',');
}

// The value quoted or braced between `start` and `end` (its marks included),
// its secrets masked as a connection string of its own; the value as it
// stands when it holds none.
QString ConnectionReader::maskedInside(qsizetype start, qsizetype end) const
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

// The text from `start` to `end` shown as `with`.
void ConnectionReader::replace(qsizetype start, qsizetype end, const QString& with)
{
    replacements_.push_back({start, end, with});
}

Replacements ConnectionReader::replacements()
{
    qsizetype attribute = 0; // where the attribute being read begins
    qsizetype i = 0;
    while (i < size()) {
        const QChar c = at(i);
        if (c == QLatin1Char(';') || isLineBreak(c)) {
            attribute = ++i;
            continue;
        }
        if (isKeyCharacter(c) && (i == 0 || !isKeyCharacter(at(i - 1)))) {
            // A statement where one may begin, or after a sentence's word
            // when its grammar follows and it names a secret ("No se pudo
            // ejecutar la sentencia INSERT INTO ..."); never a name's part
            // after a ".".
            std::optional<Sentencia> statement;
            if (statements_ && atStatementPlace(i)) {
                statement = statements_->read(i);
            } else if (statements_ && i >= attemptedTo_ && at(i - 1) != QLatin1Char('.')
                       && statements_->beginsAfterAWord(i)) {
                statement = statements_->read(i);
                if (statement && !statement->secret) {
                    attemptedTo_ = statement->end;
                    statement.reset();
                }
            }
            if (statement) {
                for (Replacement& r : statement->replacements)
                    replacements_.push_back(std::move(r));
                attribute = i = barrier_ = statement->end;
                continue;
            }
            i = wordEnd(i);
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
        if (equals) {
            const qsizetype pair = settingsValue(i, after);
            if (pair >= 0) {
                i = barrier_ = pair;
                continue;
            }
        }
        // "Key" or "token" alone before a ":" is a sentence's word
        // ("Unexpected token: ','"), not a key's name.
        const qsizetype keyEnd = nameEndBefore(i);
        bool sentenceWord = false;
        if (isColon(c) && keyEnd > barrier_ && isKeyCharacter(at(keyEnd - 1))) {
            const qsizetype word = wordStartBefore(keyEnd);
            sentenceWord = isOneOfTheWords(QStringView(text_).mid(word, keyEnd - word), {"key", "token"});
        }
        qsizetype nameBegin = i;
        if (!sentenceWord && keyNamesASecret(i, &nameBegin)) {
            const qsizetype start = valueStart(after);
            // A key whose last word alone names the secret ("Fallo con
            // ApiKey="): the words read back before it are a sentence's.
            const qsizetype lastWord = wordStartBefore(keyEnd);
            const qsizetype ownBegin =
                lastWord > nameBegin && namesASecret(withoutTransparent(QStringView(text_).mid(lastWord, keyEnd - lastWord)))
                    ? lastWord
                    : nameBegin;
            const qsizetype end = endOfValue(start, ownBegin, attribute, start > after);
            replace(start, end, QString(kMask));
            attribute = i = barrier_ = end;
            continue;
        }
        qsizetype start = after;
        while (start < size() && isBlankOrTransparent(at(start)))
            ++start;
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
            if (value != QStringView(text_).mid(start, end - start))
                replace(start, end, value);
        }
        i = end < 0 ? start : end;
    }
    return std::move(replacements_);
}

} // namespace

Replacements connectionReplacements(const QString& text, Statements statements)
{
    // A variable carries a secret where a statement that names one uses it,
    // and makes every statement that uses it name one too, before or after
    // it: the text is read again while the statements read so find more,
    // a few times at most.
    Variables secret;
    for (int round = 0;; ++round) {
        ConnectionReader reader(text, statements, &secret);
        Replacements found = reader.replacements();
        Variables met = reader.secretVariablesMet();
        met.unite(secret);
        if (round + 1 == kVariableRounds || met.size() == secret.size())
            return found;
        secret = std::move(met);
    }
}

QString maskConnectionText(const QString& text, Statements statements)
{
    return replaced(text, connectionReplacements(text, statements));
}

} // namespace vb::mascara
