// Tokens of the suite's T-SQL, nested by parentheses. The statement rewrite
// works on this tree only: string literals, [bracketed] and "quoted" names and
// comments are single tokens and come out exactly as they went in unless a
// rule replaces the whole token.
#pragma once

#include <QString>
#include <vector>

#include "platform/vb/PaginasGrandes.h"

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

struct Node;
// Node lists of a large page or more (a long statement's tokens, the level a
// long list of conditions, branches or members lies in) are mapped apart in
// large pages: a list of a hundred megabytes faulted some 25,000 fresh pages
// in every time a statement was read, most of the time of its rewrite.
using Seq = std::vector<Node, vb::paginas::Asignador<Node>>;

struct Node {
    Kind kind = Kind::Other;
    QString text;              // empty for Group
    Seq kids;                  // Group only
    VType vtype = VType::Unknown;

    static Node make(Kind k, const QString& t) { Node n; n.kind = k; n.text = t; return n; }
    static Node group(Seq kids) { Node n; n.kind = Kind::Group; n.kids = std::move(kids); return n; }
    bool significant() const { return kind != Kind::Space && kind != Kind::Comment; }
    bool isWord(const char* upper) const;   // Word equal to upper, ignoring case
    bool isOp(const char* op) const { return kind == Kind::Op && text == QLatin1String(op); }
    QString upper() const { return text.toUpper(); }
    // Name of a Word or Quoted token without its brackets or quotes.
    QString name() const;
    // Value of a String token (quotes removed, doubled quotes undone).
    QString stringValue() const;
};

// The most levels a statement or a batch may nest: parentheses and
// CASE ... END together within a statement, IF and BEGIN ... END blocks
// within a batch. Every pass of the rewrite recurses once per level, so
// deeper text is refused with the syntax error; the statements the suite
// writes nest a few levels, and SQLite's own parser gives up at about a
// hundred parentheses.
inline constexpr int kMaxNesting = 200;

// Whole text into a tree. Throws vb::VbError (syntax error) for an
// unterminated string, name or comment, for unbalanced parentheses, for
// nesting deeper than kMaxNesting and for a NUL anywhere but inside a
// string literal or a comment.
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
