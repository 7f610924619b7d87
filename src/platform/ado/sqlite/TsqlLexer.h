// Tokens of the suite's T-SQL, nested by parentheses. The statement rewrite
// works on this tree only: string literals, [bracketed] and "quoted" names and
// comments are single tokens and come out exactly as they went in unless a
// rule replaces the whole token.
#pragma once

#include <QString>
#include <vector>

namespace ado::tsql::lex {

enum class Kind {
    Space,      // blanks, tabs, line breaks
    Comment,    // -- up to the line feed, or /* ... */ (nested, as the server reads them)
    Word,       // identifier or keyword
    Quoted,     // [name] or "name"
    String,     // 'text' or N'text', quotes doubled inside
    Number,     // 12, 1.5, .5, 1e3, 0x1F
    Variable,   // @name, @@name
    Op,         // + - * / % = < > <= >= <> != !< !> & | ^ ~ ||
    Comma,
    Dot,
    Semi,
    Group,      // ( kids )
    Other,
};

// Value type of an expression as far as the rewrite can tell.
enum class VType { Unknown, Text, Number };

struct Node {
    Kind kind = Kind::Other;
    QString text;              // empty for Group
    std::vector<Node> kids;    // Group only
    VType vtype = VType::Unknown;

    static Node make(Kind k, const QString& t) { Node n; n.kind = k; n.text = t; return n; }
    static Node group(std::vector<Node> kids) { Node n; n.kind = Kind::Group; n.kids = std::move(kids); return n; }
    bool significant() const { return kind != Kind::Space && kind != Kind::Comment; }
    bool isWord(const char* upper) const;   // Word equal to upper, ignoring case
    bool isOp(const char* op) const { return kind == Kind::Op && text == QLatin1String(op); }
    QString upper() const { return text.toUpper(); }
    // Name of a Word or Quoted token without its brackets or quotes.
    QString name() const;
    // Value of a String token (quotes removed, doubled quotes undone).
    QString stringValue() const;
};

using Seq = std::vector<Node>;

// Whole text into a tree. Throws vb::VbError (syntax error) for an
// unterminated string, name or comment, for unbalanced parentheses and for
// a NUL anywhere but inside a string literal or a comment.
Seq parse(const QString& text);

QString toText(const Seq& seq);
QString toText(const Node& node);
void appendText(QString& out, const Node& node);

// Index of the next / previous significant node from i (inclusive), or -1.
int nextSig(const Seq& s, int i);
int prevSig(const Seq& s, int i);

// The tree made fit to hand to SQLite, which reads the same text differently
// from the server in a few places: a block comment holding another one
// (SQLite ends it at the first "*/") or a NUL (SQLite ends the statement
// there) becomes a blank, and a [bracketed] name holding an escaped "]]"
// becomes the same name in double quotes.
void forSqlite(Seq& seq);

// A string literal node for a value (quotes doubled).
Node stringNode(const QString& value);

[[noreturn]] void syntaxError(const QString& near);


} // namespace ado::tsql::lex
