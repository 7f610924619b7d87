#include "platform/ado/sqlite/TsqlLexer.h"

#include <QStringList>

#include "platform/vb/VbError.h"

namespace ado::tsql::lex {

namespace {

bool wordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
        || c == QLatin1Char('@');
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

QString excerpt(const QString& text, qsizetype from)
{
    return text.mid(from, 40);
}

} // namespace

bool Node::isWord(const char* upperText) const
{
    return kind == Kind::Word && text.compare(QLatin1String(upperText), Qt::CaseInsensitive) == 0;
}

QString Node::name() const
{
    if (kind == Kind::Quoted && text.size() >= 2) {
        const QChar close = text.front() == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    return text;
}

QString Node::stringValue() const
{
    qsizetype start = text.indexOf(QLatin1Char('\''));
    QString inner = text.mid(start + 1, text.size() - start - 2);
    inner.replace(QLatin1String("''"), QLatin1String("'"));
    return inner;
}

namespace {
// The server's answer to a statement it cannot parse (error 102).
[[noreturn]] void parseError(const QString& description)
{
    vb::ErrInfo info;
    info.Number = vb::hresult(0x80040E14);
    info.Description = description;
    info.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    info.SQLState = QStringLiteral("42000");
    info.NativeError = 102;
    throw vb::VbError(info);
}
} // namespace

void syntaxError(const QString& near)
{
    parseError(QStringLiteral("Sintaxis incorrecta cerca de '%1'.").arg(near));
}

namespace {
// A NUL where the server reads no text: a syntax error near the last word
// before it.
[[noreturn]] void nulAt(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && text[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    syntaxError(text.mid(start, end - start));
}
} // namespace

namespace {

const QString kUnclosedQuote = QStringLiteral("Falta la comilla de cierre después de la cadena de caracteres '%1'.");

[[noreturn]] void unclosed(const QString& what, const QString& text, qsizetype from)
{
    parseError(what.arg(excerpt(text, from)));
}

Seq tokenize(const QString& s)
{
    Seq out;
    const qsizetype n = s.size();
    // A token takes at least one character: the list never grows (growing a
    // long statement's list copied it into memory the system hands out anew).
    out.reserve(size_t(n));
    qsizetype i = 0;
    auto push = [&](Kind k, qsizetype from, qsizetype to) { out.push_back(Node::make(k, s.mid(from, to - from))); };
    // Moves past a quoted text up to its closing mark (a doubled mark stands
    // for itself); false when the text ends first.
    auto skipQuoted = [&](QChar close) {
        while (i < n) {
            if (s[i] == close) {
                if (i + 1 < n && s[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar c1 = i + 1 < n ? s[i + 1] : QChar();
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Kind::Space, start, i);
        } else if (c == QLatin1Char('-') && c1 == QLatin1Char('-')) {
            // As the server reads it: up to the line feed (a carriage return
            // alone does not end it).
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            push(Kind::Comment, start, i);
        } else if (c == QLatin1Char('/') && c1 == QLatin1Char('*')) {
            int depth = 0;
            while (i < n) {
                if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth != 0)
                unclosed(QStringLiteral("Falta la marca de fin de comentario '*/'. (%1)"), s, start);
            push(Kind::Comment, start, i);
        } else if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && c1 == QLatin1Char('\''))) {
            i += c == QLatin1Char('\'') ? 1 : 2;
            if (!skipQuoted(QLatin1Char('\'')))
                unclosed(kUnclosedQuote, s, start + (c == QLatin1Char('\'') ? 1 : 2));
            push(Kind::String, start, i);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            if (!skipQuoted(close))
                unclosed(kUnclosedQuote, s, start + 1);
            if (const qsizetype nul = QStringView(s).mid(start, i - start).indexOf(QChar(0)); nul >= 0)
                nulAt(s, start + nul);
            push(Kind::Quoted, start, i);
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(c1))) {
            if (c == QLatin1Char('0') && (c1 == QLatin1Char('x') || c1 == QLatin1Char('X'))) {
                i += 2;
                while (i < n && (isDigit(s[i]) || QStringLiteral("abcdefABCDEF").contains(s[i])))
                    ++i;
            } else {
                while (i < n && isDigit(s[i]))
                    ++i;
                if (i < n && s[i] == QLatin1Char('.')) {
                    ++i;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
                if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                    qsizetype j = i + 1;
                    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                        ++j;
                    if (j < n && isDigit(s[j])) {
                        i = j;
                        while (i < n && isDigit(s[i]))
                            ++i;
                    }
                }
            }
            push(Kind::Number, start, i);
        } else if (c == QLatin1Char('@')) {
            ++i;
            if (i < n && s[i] == QLatin1Char('@'))
                ++i;
            while (i < n && wordChar(s[i]))
                ++i;
            push(Kind::Variable, start, i);
        } else if (wordStart(c)) {
            while (i < n && wordChar(s[i]))
                ++i;
            push(Kind::Word, start, i);
        } else if (c == QLatin1Char(',')) {
            ++i;
            push(Kind::Comma, start, i);
        } else if (c == QLatin1Char('.')) {
            ++i;
            push(Kind::Dot, start, i);
        } else if (c == QLatin1Char(';')) {
            ++i;
            push(Kind::Semi, start, i);
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            ++i;
            push(Kind::Other, start, i);
        } else if (QStringLiteral("+-*/%=<>!&|^~").contains(c)) {
            ++i;
            if (i < n) {
                const QString two = s.mid(start, 2);
                static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                                  QStringLiteral("!="), QStringLiteral("!<"), QStringLiteral("!>"),
                                                  QStringLiteral("||")};
                if (pairs.contains(two))
                    ++i;
            }
            push(Kind::Op, start, i);
        } else {
            if (c == QChar(0))
                nulAt(s, i);
            ++i;
            push(Kind::Other, start, i);
        }
    }
    return out;
}

} // namespace

Seq parse(const QString& text)
{
    // The tree is built in the list of tokens itself: the nodes read so far
    // at the open levels are s[0, w), each level's from where its parenthesis
    // opened; a closing parenthesis moves its level's nodes into a list of
    // their own, made once at their size, whose group takes their place.
    Seq s = tokenize(text);
    // One entry per open parenthesis (the outermost: the text itself), with
    // where its nodes start and the CASEs opened at that level and not yet
    // closed by their END.
    struct Level {
        size_t start = 0;
        int cases = 0;
    };
    std::vector<Level> stack(1);
    size_t w = 0;
    int depth = 0;   // open parentheses and CASEs, all levels together
    const auto opens = [&depth](const QString& near) {
        if (++depth > kMaxNesting)
            syntaxError(near);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        Node& t = s[i];
        if (t.kind == Kind::Other && t.text == QLatin1String("(")) {
            opens(t.text);
            stack.push_back({w, 0});
        } else if (t.kind == Kind::Other && t.text == QLatin1String(")")) {
            if (stack.size() == 1)
                syntaxError(QStringLiteral(")"));
            depth -= 1 + stack.back().cases;
            const size_t start = stack.back().start;
            stack.pop_back();
            Seq kids(std::make_move_iterator(s.begin() + qsizetype(start)), std::make_move_iterator(s.begin() + qsizetype(w)));
            w = start;
            s[w++] = Node::group(std::move(kids));
        } else {
            if (t.isWord("CASE")) {
                opens(t.text);
                ++stack.back().cases;
            } else if (t.isWord("END") && stack.back().cases > 0) {
                --depth;
                --stack.back().cases;
            }
            if (w != i)
                s[w] = std::move(t);
            ++w;
        }
    }
    if (stack.size() != 1)
        syntaxError(QStringLiteral("("));
    s.erase(s.begin() + qsizetype(w), s.end());
    return s;
}

void appendText(QString& out, const Node& node)
{
    if (node.kind == Kind::Group) {
        out += QLatin1Char('(');
        for (const Node& k : node.kids)
            appendText(out, k);
        out += QLatin1Char(')');
    } else {
        out += node.text;
    }
}

QString toText(const Seq& seq)
{
    QString out;
    for (const Node& n : seq)
        appendText(out, n);
    return out;
}

QString toText(const Node& node)
{
    QString out;
    appendText(out, node);
    return out;
}

int nextSig(const Seq& s, int i)
{
    for (int k = std::max(i, 0); k < int(s.size()); ++k)
        if (s[k].significant())
            return k;
    return -1;
}

int prevSig(const Seq& s, int i)
{
    for (int k = std::min(i, int(s.size()) - 1); k >= 0; --k)
        if (s[k].significant())
            return k;
    return -1;
}

void forSqlite(Seq& seq)
{
    for (Node& n : seq) {
        if (n.kind == Kind::Group) {
            forSqlite(n.kids);
        } else if (n.kind == Kind::Comment
                   && ((n.text.startsWith(QLatin1String("/*")) && n.text.indexOf(QLatin1String("/*"), 2) >= 0)
                       || n.text.contains(QChar(0)))) {
            // SQLite ends a comment at its first "*/": a nested one would
            // leave the server's comment text to run as SQL; and it ends the
            // whole statement at a NUL.
            n = Node::make(Kind::Space, QStringLiteral(" "));
        } else if (n.kind == Kind::Quoted && n.text.startsWith(QLatin1Char('[')) && n.text.contains(QLatin1String("]]"))) {
            // SQLite's brackets know no escaped "]": the same name in double quotes.
            QString name = n.name();
            name.replace(QLatin1String("\""), QLatin1String("\"\""));
            n.text = QLatin1Char('"') + name + QLatin1Char('"');
        }
    }
}

Node stringNode(const QString& value)
{
    QString t = value;
    t.replace(QLatin1String("'"), QLatin1String("''"));
    return Node::make(Kind::String, QLatin1Char('\'') + t + QLatin1Char('\''));
}

} // namespace ado::tsql::lex
