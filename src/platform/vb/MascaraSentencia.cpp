#include "platform/vb/MascaraSentencia.h"

#include "platform/vb/MascaraComun.h"
#include "platform/vb/MascaraConexion.h"

namespace vb::mascara {

namespace {

// The words a statement, or the tail of one a message quotes, begins with.
bool opensAStatement(QStringView word)
{
    return isOneOfTheWords(word, {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "EXEC", "EXECUTE", "CALL", "ALTER",
                          "CREATE", "DROP", "DECLARE", "SET", "WITH", "IF", "WHILE", "BEGIN", "GRANT", "REVOKE",
                          "DENY", "TRUNCATE", "WHERE"});
}

// The procedures that take a secret from an argument though no word of
// theirs names one: those that set a login's password, and the shell's,
// whose command line may carry one ("net user ana x", "sqlcmd -P x").
bool takesASecret(QStringView name)
{
    return isOneOfTheWords(name, {"sp_addlogin", "sp_addlinkedsrvlogin", "sp_addapprole", "sp_setapprole",
                                  "sp_adddistributor", "xp_cmdshell"});
}

// The words a literal may be followed by in a statement, besides those that
// begin or join its parts (vb::mascara::isClauseWord).
bool mayFollowALiteral(QStringView word)
{
    return isClauseWord(word)
           || isOneOfTheWords(word, {"COLLATE", "EXCEPT", "INTERSECT", "GO", "ASC", "DESC", "FOR", "OPTION", "TO",
                                     "HASHED", "MUST_CHANGE", "OFFSET", "FETCH", "ROWS", "OVER"});
}

// A word that stands for no value of its own where a value goes.
bool isNoValue(QStringView word)
{
    return word.startsWith(QLatin1Char('@')) || isOneOfTheWords(word, {"NULL", "DEFAULT"});
}

// A variable's name as the variables are known by: "@" and its name, in one
// case, what no reader sees taken out; empty for a word that is no variable
// (@@ROWCOUNT is the server's).
QString variableOf(QStringView word)
{
    if (!word.startsWith(QLatin1Char('@')) || word.startsWith(QLatin1String("@@")))
        return QString();
    return withoutTransparent(word).toCaseFolded();
}

bool isWordCharacter(QChar c)
{
    return isKeyCharacter(c) || isTransparent(c);
}

// The most parts of a procedure's name (server, base, owner, name), and the
// longest bracketed part looked along, when one is called by its name alone.
constexpr int kNameParts = 4;
constexpr qsizetype kBracketedPart = 130;

} // namespace

// One past the mark that closes the literal or name opened at `open` (the
// mark doubled inside stands for itself), or the end of the text when it
// never closes.
qsizetype StatementReader::closeOf(qsizetype open, QChar mark) const
{
    const qsizetype close = closeOfPair(text_, open, mark, text_.size());
    return close < 0 ? text_.size() : close;
}

// One past the "]" that closes the name opened at `open` ("]]" standing for
// a "]"), or -1 when none does before a ";", a line break or the end of the
// text: a name is not read across them. Runs of "]" after a "[" are the
// same from any "[" before it, so one looked for in vain stays so for every
// later one up to where the search stopped.
qsizetype StatementReader::bracketEnd(qsizetype open) const
{
    if (open > noBracketClose_.from && open < noBracketClose_.to)
        return -1;
    auto endsAName = [](QChar c) { return c == QLatin1Char(';') || isLineBreak(c); };
    const qsizetype close = closeOfPair(text_, open, QLatin1Char(']'), text_.size(), endsAName);
    if (close < 0) {
        qsizetype stop = open + 1;
        while (stop < text_.size() && !endsAName(text_[stop]))
            ++stop;
        noBracketClose_ = {open, stop};
    }
    return close;
}

// The token that begins at `at` (no ";").
StatementReader::Token StatementReader::next(qsizetype at) const
{
    const qsizetype n = text_.size();
    const QChar c = text_[at];
    const QChar d = at + 1 < n ? text_[at + 1] : QChar();
    auto run = [&](Kind kind, auto&& in) {
        qsizetype e = at + 1;
        while (e < n && in(text_[e]))
            ++e;
        return Token{kind, at, e};
    };
    if (isLineBreak(c))
        return run(Kind::LineBreak, isLineBreak);
    if (isBlankOrTransparent(c))
        return run(Kind::Blank, isBlankOrTransparent);
    if (c == QLatin1Char('-') && d == QLatin1Char('-'))
        return run(Kind::Comment, [](QChar x) { return !isLineBreak(x); });
    if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
        // Nested, as the server reads them.
        qsizetype e = at + 2;
        for (int depth = 1; e < n && depth > 0;) {
            if (text_[e] == QLatin1Char('/') && e + 1 < n && text_[e + 1] == QLatin1Char('*')) {
                ++depth;
                e += 2;
            } else if (text_[e] == QLatin1Char('*') && e + 1 < n && text_[e + 1] == QLatin1Char('/')) {
                --depth;
                e += 2;
            } else {
                ++e;
            }
        }
        return {Kind::Comment, at, e};
    }
    if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && d == QLatin1Char('\''))
        return {Kind::Literal, at, closeOf(at + 1, d)};
    if (c == QLatin1Char('\''))
        return {Kind::Literal, at, closeOf(at, c)};
    if (const QChar close = typographicClose(c); !close.isNull())
        return {Kind::Literal, at, closeOf(at, close)};
    if (c == QLatin1Char('"'))
        return {Kind::Quoted, at, closeOf(at, c)};
    if (c == QLatin1Char('[')) {
        const qsizetype e = bracketEnd(at);
        return e < 0 ? Token{Kind::Other, at, at + 1} : Token{Kind::Bracketed, at, e};
    }
    if (c.isDigit() || (c == QLatin1Char('.') && d.isDigit() && (at == 0 || !isWordCharacter(text_[at - 1])))) {
        // Digits, letters and points: 12, 1.5, 1e3, 0x1F; a sign after an
        // exponent's "e" (1e+3).
        qsizetype e = at + 1;
        while (e < n) {
            const QChar x = text_[e];
            const bool exponentSign = (x == QLatin1Char('+') || x == QLatin1Char('-'))
                                      && (text_[e - 1] == QLatin1Char('e') || text_[e - 1] == QLatin1Char('E'));
            if (!x.isLetterOrNumber() && x != QLatin1Char('.') && !exponentSign)
                break;
            ++e;
        }
        return {Kind::Number, at, e};
    }
    if (isKeyCharacter(c))
        return run(Kind::Word, isWordCharacter);
    if (isSignMark(c))
        return run(Kind::Sign, isSignMark);
    if (isColon(c))
        return {Kind::Sign, at, at + 1};
    if (c == QLatin1Char(','))
        return {Kind::Comma, at, at + 1};
    if (c == QLatin1Char('('))
        return {Kind::Open, at, at + 1};
    if (c == QLatin1Char(')'))
        return {Kind::Close, at, at + 1};
    if (c == QLatin1Char('.'))
        return {Kind::Dot, at, at + 1};
    return {Kind::Other, at, at + 1};
}

// The tokens of the statement that begins at `from`, up to its ";" or the
// end of the text. `reachLastQuote`: a literal that ends early reaches the
// text's last "'" (`endedEarly` tells whether one did, read so or not).
std::vector<StatementReader::Token> StatementReader::tokens(qsizetype from, bool reachLastQuote, bool* endedEarly) const
{
    std::vector<Token> out;
    for (qsizetype at = from; at < text_.size() && text_[at] != QLatin1Char(';');) {
        Token t = next(at);
        if (t.kind == Kind::Literal && endsEarly(t)) {
            if (endedEarly)
                *endedEarly = true;
            if (lastQuote_ == -2)
                lastQuote_ = text_.lastIndexOf(QLatin1Char('\''));
            if (reachLastQuote && lastQuote_ >= t.end)
                t.end = lastQuote_ + 1;
        }
        out.push_back(t);
        at = t.end;
    }
    return out;
}

// Whether a literal ends early: it is closed by a "'" and followed, blanks
// aside, by another literal, a number or a word that no literal is followed
// by in a statement ('conn: Pwd='ab'';x', 'a' b).
bool StatementReader::endsEarly(const Token& literal) const
{
    const qsizetype n = text_.size();
    const QStringView whole = QStringView(text_).mid(literal.begin, literal.end - literal.begin);
    const qsizetype open = whole.indexOf(QLatin1Char('\''));
    if (open < 0 || whole.size() < open + 2 || whole.back() != QLatin1Char('\''))
        return false;
    qsizetype p = literal.end;
    while (p < n && isBlankOrTransparent(text_[p]))
        ++p;
    if (p == n)
        return false;
    const QChar c = text_[p];
    if (c == QLatin1Char('\'') || c.isDigit() || !typographicClose(c).isNull())
        return true;
    if (!isWordCharacter(c))
        return false;
    qsizetype e = p;
    while (e < n && isWordCharacter(text_[e]))
        ++e;
    return !mayFollowALiteral(QStringView(text_).mid(p, e - p));
}

bool StatementReader::beginsAt(qsizetype from) const
{
    const qsizetype n = text_.size();
    auto blanksFrom = [&](qsizetype p) {
        while (p < n && isBlankOrTransparent(text_[p]))
            ++p;
        return p;
    };
    auto isKey = [&](qsizetype p) { return p < n && (isSignMark(text_[p]) || isColon(text_[p])); };
    qsizetype e = from;
    while (e < n && isWordCharacter(text_[e]))
        ++e;
    if (isKey(blanksFrom(e)))
        return false;
    // A word between quotes or brackets ('Password', [Clave]) is a
    // literal's or a name's, no statement.
    if (from > 0 && e < n) {
        const QChar before = text_[from - 1];
        const QChar close = before == QLatin1Char('[') ? QLatin1Char(']') : before;
        if ((before == QLatin1Char('\'') || before == QLatin1Char('"') || before == QLatin1Char('[')
             || before == QLatin1Char('`'))
            && text_[e] == close)
            return false;
    }
    if (opensAStatement(QStringView(text_).mid(from, e - from)))
        return true;
    // A procedure called by its name alone: its name's parts, and what
    // follows them.
    qsizetype last = from;
    qsizetype lastEnd = e;
    for (int parts = 1; parts < kNameParts && e + 1 < n && text_[e] == QLatin1Char('.'); ++parts) {
        qsizetype p = e + 1;
        qsizetype partEnd = p;
        if (text_[p] == QLatin1Char('[')) {
            const qsizetype inside = QStringView(text_).mid(p, kBracketedPart).indexOf(QLatin1Char(']'));
            if (inside < 0)
                break;
            const qsizetype close = p + inside;
            partEnd = close + 1;
            last = p + 1;
            lastEnd = close;
        } else {
            while (partEnd < n && isWordCharacter(text_[partEnd]))
                ++partEnd;
            if (partEnd == p)
                break;
            last = p;
            lastEnd = partEnd;
        }
        e = partEnd;
    }
    const qsizetype follows = blanksFrom(e);
    if (isKey(follows))
        return false;
    if (takesASecret(QStringView(text_).mid(last, lastEnd - last)))
        return true;
    // The name of a procedure called alone is written as a name, or holds a
    // word no one writes but for a secret: "pass 3 de 5", "y clave' no
    // existe" are a sentence's words.
    if (follows == n || !wordNamesASecret(QStringView(text_).mid(from, e - from)))
        return false;
    // Its arguments: "(" right after its name, any other after a blank (a
    // quote right after a word closes a literal: 'CUADERNO PASSWORD').
    const QChar c = text_[follows];
    if (c == QLatin1Char('('))
        return true;
    if (follows == e)
        return false;
    return c == QLatin1Char('\'') || c == QLatin1Char('@') || c == QLatin1Char('*')
           || c.isDigit()
           || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && follows + 1 < n
               && text_[follows + 1] == QLatin1Char('\''));
}

bool StatementReader::beginsAfterAWord(qsizetype from) const
{
    if (!beginsAt(from))
        return false;
    const qsizetype n = text_.size();
    auto wordEndFrom = [&](qsizetype p) {
        while (p < n && isWordCharacter(text_[p]))
            ++p;
        return p;
    };
    auto blanksFrom = [&](qsizetype p) {
        while (p < n && (isBlankOrTransparent(text_[p]) || isLineBreak(text_[p])))
            ++p;
        return p;
    };
    // One past the name that begins at `p` (words and bracketed parts
    // joined by points), or `p` when none does.
    auto nameEndFrom = [&](qsizetype p) {
        qsizetype part = p;
        for (int parts = 0; parts < kNameParts; ++parts) {
            qsizetype e = part;
            if (part < n && text_[part] == QLatin1Char('[')) {
                const qsizetype inside = QStringView(text_).mid(part, kBracketedPart).indexOf(QLatin1Char(']'));
                e = inside < 0 ? part : part + inside + 1;
            } else {
                e = wordEndFrom(part);
            }
            if (e == part)
                return part == p ? p : part - 1;
            if (e >= n || text_[e] != QLatin1Char('.'))
                return e;
            part = e + 1;
        }
        return part - 1;
    };
    auto wordAt = [&](qsizetype p) { return QStringView(text_).mid(p, wordEndFrom(p) - p); };
    const qsizetype firstEnd = wordEndFrom(from);
    const QStringView first = QStringView(text_).mid(from, firstEnd - from);
    const qsizetype after = blanksFrom(firstEnd);
    if (!opensAStatement(first))
        return true; // a procedure called by its name alone, as beginsAt found it
    if (after == n)
        return false;
    const QChar c = text_[after];
    if (isOneOfTheWords(first, {"INSERT"}))
        return isOneOfTheWords(wordAt(after), {"INTO"});
    if (isOneOfTheWords(first, {"DELETE"}))
        return isOneOfTheWords(wordAt(after), {"FROM"});
    if (isOneOfTheWords(first, {"TRUNCATE"}))
        return isOneOfTheWords(wordAt(after), {"TABLE"});
    if (isOneOfTheWords(first, {"DECLARE"}))
        return c == QLatin1Char('@');
    if (isOneOfTheWords(first, {"UPDATE"})) {
        // UPDATE a name, an alias perhaps, then SET.
        qsizetype p = nameEndFrom(after);
        for (int words = 0; p > after && words < 2; ++words) {
            p = blanksFrom(p);
            if (isOneOfTheWords(wordAt(p), {"SET"}))
                return true;
            p = wordEndFrom(p);
        }
        return false;
    }
    if (isOneOfTheWords(first, {"SET"})) {
        if (c == QLatin1Char('@'))
            return true;
        const qsizetype p = blanksFrom(nameEndFrom(after));
        return p > after && p < n && isSignMark(text_[p]);
    }
    if (isOneOfTheWords(first, {"EXEC", "EXECUTE"}))
        return isWordCharacter(c) || c == QLatin1Char('[') || c == QLatin1Char('(');
    if (isOneOfTheWords(first, {"SELECT", "ALTER", "CREATE", "DROP", "MERGE", "GRANT", "REVOKE", "DENY"}))
        return true;
    return false; // WITH, IF, WHILE, BEGIN, CALL, WHERE: a sentence's words
}

// The text a literal, a quoted or a bracketed name holds: its marks taken
// off (a literal's N too), a doubled closing mark as one.
QString StatementReader::literalText(const Token& t) const
{
    const QStringView whole = QStringView(text_).mid(t.begin, t.end - t.begin);
    qsizetype open = 0;
    if (t.kind == Kind::Literal && whole.size() > 1 && (whole[0] == QLatin1Char('N') || whole[0] == QLatin1Char('n')))
        open = 1;
    const QChar first = whole[open];
    const QChar typographic = typographicClose(first);
    const QChar mark = t.kind == Kind::Bracketed ? QLatin1Char(']') : typographic.isNull() ? first : typographic;
    QString inside = whole.mid(open + 1).toString();
    if (inside.endsWith(mark))
        inside.chop(1);
    inside.replace(QString(2, mark), QString(mark));
    return inside;
}

// Whether the token names a secret: a word, a bracketed name, or the words
// of a literal or a quoted text.
bool StatementReader::namesASecret(const Token& t) const
{
    const QStringView whole = QStringView(text_).mid(t.begin, t.end - t.begin);
    switch (t.kind) {
    case Kind::Word:
        // KEY alone is the statement's own word (PRIMARY KEY, FOREIGN KEY).
        return (mascara::namesASecret(whole) && !isOneOfTheWords(whole, {"KEY"})) || takesASecret(whole);
    case Kind::Bracketed:
        return mascara::namesASecret(literalText(t));
    case Kind::Quoted:
    case Kind::Literal:
        return textNamesASecret(literalText(t));
    default:
        return false;
    }
}

bool StatementReader::isSecretVariable(const Token& t) const
{
    if (!known_ || t.kind != Kind::Word)
        return false;
    const QString variable = variableOf(QStringView(text_).mid(t.begin, t.end - t.begin));
    return !variable.isEmpty() && known_->contains(variable);
}

// Whether the word at `k` is Oracle's BY of IDENTIFIED BY: a user's
// password follows it.
bool StatementReader::givesAnOraclePassword(const std::vector<Token>& all, size_t k) const
{
    auto wordIs = [&](size_t i, const char* word) {
        return all[i].kind == Kind::Word
               && isOneOfTheWords(QStringView(text_).mid(all[i].begin, all[i].end - all[i].begin), {word});
    };
    if (!wordIs(k, "BY"))
        return false;
    size_t before = k;
    while (before > 0 && (all[before - 1].kind == Kind::Blank || all[before - 1].kind == Kind::LineBreak
                          || all[before - 1].kind == Kind::Comment))
        --before;
    return before > 0 && wordIs(before - 1, "IDENTIFIED");
}

// Whether the statement names a secret: one of its tokens does, or a run
// of literals joined by "+" read as one text, or it uses a variable that
// carries one.
bool StatementReader::namesASecret(const std::vector<Token>& all) const
{
    QString joined;
    int parts = 0;
    bool plus = false;
    auto endRun = [&] {
        const bool secret = parts > 1 && textNamesASecret(joined);
        joined.clear();
        parts = 0;
        plus = false;
        return secret;
    };
    for (size_t k = 0; k < all.size(); ++k) {
        const Token& t = all[k];
        if (namesASecret(t) || isSecretVariable(t) || givesAnOraclePassword(all, k))
            return true;
        if (t.kind == Kind::Blank || t.kind == Kind::LineBreak || t.kind == Kind::Comment)
            continue;
        if (t.kind == Kind::Literal) {
            if (!plus && endRun())
                return true;
            joined += literalText(t);
            ++parts;
            plus = false;
        } else if (t.kind == Kind::Other && text_[t.begin] == QLatin1Char('+') && parts > 0 && !plus) {
            plus = true;
        } else if (endRun()) {
            return true;
        }
    }
    return endRun();
}

std::optional<Sentencia> StatementReader::read(qsizetype from)
{
    if (!beginsAt(from))
        return std::nullopt;
    bool endedEarly = false;
    std::vector<Token> all = tokens(from, false, &endedEarly);
    const bool secret = namesASecret(all);
    if (secret && endedEarly)
        all = tokens(from, true, nullptr);
    if (secret)
        for (const Token& t : all)
            if (t.kind == Kind::Word)
                if (QString variable = variableOf(QStringView(text_).mid(t.begin, t.end - t.begin)); !variable.isEmpty())
                    met_.insert(std::move(variable));
    const qsizetype end = all.empty() ? from : all.back().end;
    return Sentencia{end, secret, replacementsOf(all, secret)};
}

namespace {

// A bracketed name's words read as free text: the name masked, its marks
// kept, "]]" for a "]" inside; none when it holds no secret.
std::optional<QString> maskedName(QStringView name)
{
    QString words = name.mid(1, name.size() - 2).toString();
    words.replace(QLatin1String("]]"), QLatin1String("]"));
    QString masked = maskConnectionText(words, Statements::AsText);
    if (masked == words)
        return std::nullopt;
    return QLatin1Char('[') + masked.replace(QLatin1String("]"), QLatin1String("]]")) + QLatin1Char(']');
}

} // namespace

// What hides the statement's secrets, as the header says, token by token;
// `secret`: whether it names one (a literal may come before the name).
Replacements StatementReader::replacementsOf(const std::vector<Token>& all, bool secret) const
{
    const size_t count = all.size();

    auto significant = [&](size_t k) {
        return all[k].kind != Kind::Blank && all[k].kind != Kind::LineBreak && all[k].kind != Kind::Comment;
    };
    auto nextSignificant = [&](size_t k) {
        while (k < count && !significant(k))
            ++k;
        return k;
    };
    auto isWord = [&](size_t k, std::initializer_list<const char*> words) {
        return k < count && all[k].kind == Kind::Word
               && isOneOfTheWords(QStringView(text_).mid(all[k].begin, all[k].end - all[k].begin), words);
    };
    auto wordText = [&](size_t k) { return QStringView(text_).mid(all[k].begin, all[k].end - all[k].begin); };
    // One past the name of a procedure that begins at `k`: its words,
    // bracketed parts and points, with nothing between them.
    auto nameEnd = [&](size_t k) {
        while (k < count && (all[k].kind == Kind::Word || all[k].kind == Kind::Bracketed || all[k].kind == Kind::Dot))
            ++k;
        return k;
    };

    // Where the arguments of a procedure called begin: after its name, when
    // the statement is EXEC (a status taken back aside: EXEC @r = name) or
    // the procedure's name alone; none for a statement of another kind or
    // EXEC of a text (EXEC('...'), EXEC (@sql)).
    size_t arguments = count;
    if (secret) {
        size_t k = nextSignificant(0);
        size_t name = count;
        if (isWord(k, {"EXEC", "EXECUTE"})) {
            name = nextSignificant(k + 1);
            if (name < count && all[name].kind == Kind::Word && wordText(name).startsWith(QLatin1Char('@'))) {
                const size_t sign = nextSignificant(name + 1);
                if (sign < count && all[sign].kind == Kind::Sign)
                    name = nextSignificant(sign + 1);
            }
        } else if (k < count && all[k].kind == Kind::Word && !opensAStatement(wordText(k))) {
            name = k;
        }
        if (name < count && all[name].kind != Kind::Open) {
            const size_t after = nameEnd(name);
            if (after > name && (nextSignificant(after) == count || all[nextSignificant(after)].kind != Kind::Open))
                arguments = after;
        }
    }

    Replacements out;
    auto mask = [&](size_t first, size_t last) { out.push_back({all[first].begin, all[last].end, QString(kMask)}); };
    // A comment's words read as free text, a block's piece by piece between
    // the marks of the comments nested in it, so that no value masked takes
    // one of them.
    auto readComment = [&](const Token& t) {
        auto readPiece = [&](qsizetype begin, qsizetype end) {
            const QString words = text_.mid(begin, end - begin);
            for (Replacement& r : connectionReplacements(words, Statements::AsText))
                out.push_back({begin + r.begin, begin + r.end, std::move(r.with)});
        };
        const QStringView whole = QStringView(text_).mid(t.begin, t.end - t.begin);
        if (!whole.startsWith(QLatin1String("/*"))) {
            readPiece(t.begin + 2, t.end);
            return;
        }
        const bool closed = whole.size() >= 4 && whole.endsWith(QLatin1String("*/"));
        const qsizetype end = t.end - (closed ? 2 : 0);
        qsizetype piece = t.begin + 2;
        for (qsizetype i = piece; i + 1 < end;) {
            const QStringView two = QStringView(text_).mid(i, 2);
            if (two == QLatin1String("/*") || two == QLatin1String("*/")) {
                readPiece(piece, i);
                piece = i += 2;
            } else {
                ++i;
            }
        }
        readPiece(piece, end);
    };
    // Whether the name read since the last value, sign or statement's word
    // names a secret, and the same for each group opened around it.
    bool key = false;
    std::vector<bool> keys;
    bool argumentStart = false; // the next significant token begins an argument
    bool namedArgument = false; // a variable began an argument: its sign gives the value
    bool oraclesBy = false;     // the last significant token was IDENTIFIED BY's BY
    for (size_t k = 0; k < count; ++k) {
        const Token& t = all[k];
        const QStringView whole = QStringView(text_).mid(t.begin, t.end - t.begin);
        if (k == arguments)
            argumentStart = true;
        if (t.kind == Kind::Comment)
            readComment(t);
        if (!significant(k))
            continue;
        const bool atArgument = argumentStart;
        argumentStart = false;
        const bool named = namedArgument;
        namedArgument = false;
        const bool afterOraclesBy = oraclesBy;
        oraclesBy = givesAnOraclePassword(all, k);
        switch (t.kind) {
        case Kind::Literal:
        case Kind::Quoted:
        case Kind::Number:
            // Hidden whole; a key's name may go on through it to its sign
            // ("Password" = x, Clave 2: x).
            if (secret)
                mask(k, k);
            key = key || namesASecret(t);
            break;
        case Kind::Bracketed:
            if (std::optional<QString> name = maskedName(whole))
                out.push_back({t.begin, t.end, std::move(*name)});
            key = key || namesASecret(t);
            break;
        case Kind::Word:
            if (secret && atArgument && k >= arguments && !isNoValue(whole)) {
                // An argument with no quotes: its words and points.
                size_t last = k;
                while (last + 1 < count && (all[last + 1].kind == Kind::Word || all[last + 1].kind == Kind::Dot))
                    ++last;
                mask(k, last);
                k = last;
                key = false;
                break;
            }
            if (secret && afterOraclesBy && !isClauseWord(whole) && !isNoValue(whole)) {
                // Oracle's password, written as a name: IDENTIFIED BY Secr3t.
                mask(k, k);
                key = false;
                break;
            }
            namedArgument = atArgument && whole.startsWith(QLatin1Char('@'));
            key = !isClauseWord(whole) && (key || namesASecret(t));
            break;
        case Kind::Sign: {
            if (named) {
                argumentStart = true;
            } else if (key) {
                // A value with no quotes given to a key that names a secret:
                // to the end of its line or group; a variable, NULL,
                // DEFAULT, a statement's own word (CASE, SELECT ...) or a
                // function called is none.
                const size_t value = nextSignificant(k + 1);
                size_t after = value;
                while (after < count && (all[after].kind == Kind::Word || all[after].kind == Kind::Dot))
                    ++after;
                if (value < count && all[value].kind == Kind::Word && !isNoValue(wordText(value))
                    && !isClauseWord(wordText(value))
                    && (nextSignificant(after) == count || all[nextSignificant(after)].kind != Kind::Open)) {
                    size_t stop = value;
                    size_t lastValue = value;
                    for (int depth = 0; stop < count; ++stop) {
                        const Kind kind = all[stop].kind;
                        if (kind == Kind::Comment || (kind == Kind::LineBreak && depth == 0)
                            || (kind == Kind::Close && depth == 0))
                            break;
                        depth += kind == Kind::Open ? 1 : kind == Kind::Close ? -1 : 0;
                        if (kind != Kind::Blank)
                            lastValue = stop;
                    }
                    for (size_t between = k + 1; between < value; ++between)
                        if (all[between].kind == Kind::Comment)
                            readComment(all[between]);
                    mask(value, lastValue);
                    k = lastValue;
                }
            }
            key = false;
            break;
        }
        case Kind::Comma:
            key = false;
            argumentStart = k >= arguments && keys.empty();
            break;
        case Kind::Open:
            keys.push_back(key);
            key = false;
            break;
        case Kind::Close:
            if (!keys.empty()) {
                key = keys.back() || key;
                keys.pop_back();
            } else {
                key = false;
            }
            break;
        case Kind::Dot:
            break;
        default:
            key = false;
            break;
        }
    }
    return out;
}

} // namespace vb::mascara
