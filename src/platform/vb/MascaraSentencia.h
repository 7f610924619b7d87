// The statements of a text from outside, read by T-SQL's own grammar for
// the secrets they hold: a statement that names a secret anywhere has every
// value hidden, its words and names kept.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/vb/MascaraComun.h"

namespace vb::mascara {

// A statement found in a text: where it ends (its ";", not taken, or the
// end of the text) and what hides its secrets, in the order of the text.
struct Sentencia {
    qsizetype end = 0;
    Replacements replacements;
};

// Reads the statements of one text, each from a place its caller finds
// (the start of the text or of a line, after a mark that no sentence's
// word follows).
//
// Where a statement begins: a word that opens one (SELECT, INSERT, UPDATE,
// DELETE, MERGE, EXEC, CALL, ALTER, CREATE, DROP, DECLARE, SET, WITH, IF,
// WHILE, BEGIN, GRANT, REVOKE, DENY, TRUNCATE, or WHERE of a statement's
// tail), or a procedure called by its name alone: one that sets a login's
// password (sp_addlogin, sp_addlinkedsrvlogin ...), or one whose name
// names a secret followed by an argument ('x', N'x', 12, @x, "(" or a value
// masked). A word followed by a sign or a ":" is a key, no statement.
//
// Where it ends: at its first ";" outside a literal, a quoted or bracketed
// name and a comment, or at the end of the text; a literal, a quoted name
// or a comment that never closes reaches the end. A "[" that does not close
// before a ";" or a line break is a mark and no name.
//
// What it hides, when any of its words, names, variables or literals names
// a secret (vb::mascara::namesASecret), or it calls a procedure that sets a
// login's password:
// - every literal ('x', N'x', "x") and number (12, 1.5, 0x1F), whole;
// - a value with no quotes given to a key that names a secret (a word after
//   its sign: Pwd = Secr3t), to the end of its line, of its statement or of
//   the group it is in; a variable, NULL, DEFAULT, a statement's own word
//   (CASE ...) and a function called there are no such value;
// - every argument with no quotes of a procedure called by EXEC or by its
//   name (EXEC sp_addlogin ana, Secr3t), named (@new = x) or not: its words
//   and points; variables, NULL and DEFAULT stay.
// In every statement, secret or not, a comment's words and a bracketed
// name's are read as free text (vb::mascara::maskConnectionText without
// statements: one level, never a statement inside), so that a key written
// there in a connection string's form is masked. The rest (words, names,
// variables, signs, blanks, line breaks) is kept as it stands, and a
// statement masked is read again alike: a mask is a mark of its own, no
// literal, no word.
//
// Linear time: each statement is read once, token by token; a stretch
// looked along in vain for a "]" is remembered.
class StatementReader {
public:
    explicit StatementReader(const QString& text) : text_(text) {}

    // Whether a statement begins at `from` (a word's first character).
    bool beginsAt(qsizetype from) const;

    // The statement that begins at `from` (a word's first character), or
    // none when no statement begins there.
    std::optional<Sentencia> read(qsizetype from);

private:
    enum class Kind {
        Blank,
        LineBreak,
        Comment,   // -- to the line's end, or /* */ nested
        Word,      // a name or keyword, a variable (@x)
        Bracketed, // [name], "]]" for a "]"
        Quoted,    // "text", a name or a literal
        Literal,   // 'text', N'text'
        Number,    // 12, 1.5, .5, 1e3, 0x1F
        Sign,      // a run of "=", "<", ">", "!" (all widths), or a ":"
        Comma,
        Open,
        Close,
        Dot,
        Other,
    };
    struct Token {
        Kind kind;
        qsizetype begin;
        qsizetype end;
    };

    std::vector<Token> tokens(qsizetype from) const;
    Token next(qsizetype at) const;
    qsizetype closeOf(qsizetype open, QChar mark) const;
    qsizetype bracketEnd(qsizetype open) const;
    bool namesASecret(const Token& t) const;
    Replacements replacementsOf(const std::vector<Token>& tokens) const;

    const QString& text_;
    // The last stretch along which a "]" was looked for in vain: no "["
    // inside it closes either.
    struct Stretch {
        qsizetype from = -1;
        qsizetype to = -1;
    };
    mutable Stretch noBracketClose_;
};

} // namespace vb::mascara
