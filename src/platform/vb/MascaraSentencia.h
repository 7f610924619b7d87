// The statements of a text from outside, read by T-SQL's own grammar for
// the secrets they hold: a statement that names a secret anywhere has every
// value hidden, its words and names kept.
#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "platform/vb/MascaraComun.h"

namespace vb::mascara {

// A statement found in a text: where it ends (its ";", not taken, or the
// end of the text), whether it names a secret, and what hides its secrets,
// in the order of the text.
struct Sentencia {
    qsizetype end = 0;
    bool secret = false;
    Replacements replacements;
};

// Variables (@p), by their names in one case.
using Variables = QSet<QString>;

// Reads the statements of one text, each from a place its caller finds
// (the start of the text or of a line, after a mark that no sentence's
// word follows, or after a sentence's word where the statement's own
// grammar follows: beginsAfterAWord).
//
// Where a statement begins: a word that opens one (SELECT, INSERT, UPDATE,
// DELETE, MERGE, EXEC, CALL, ALTER, CREATE, DROP, DECLARE, SET, WITH, IF,
// WHILE, BEGIN, GRANT, REVOKE, DENY, TRUNCATE, or WHERE of a statement's
// tail), or a procedure called by its name alone: one that takes a secret
// though no word of its names one (sp_addlogin, sp_addlinkedsrvlogin ...,
// and xp_cmdshell, whose command line may carry one: "net user x ..."), or
// one whose name names a secret as a word of a sentence cannot
// (vb::mascara::wordNamesASecret: CambiaPwd, sp_password; not "pass" nor
// "clave") followed by an argument: "(", or after a blank 'x', N'x', 12,
// @x or a value masked (a quote right after the name closes a literal: "El
// artículo 'CUADERNO PASSWORD' ..."). A word followed by a sign or a ":" is
// a key, no statement.
//
// Where it ends: at its first ";" outside a literal, a quoted or bracketed
// name and a comment, or at the end of the text; a literal, a quoted name
// or a comment that never closes reaches the end. A "[" that does not close
// before a ";" or a line break is a mark and no name. A literal is 'x',
// N'x', or between typographic quotes (‘x’, “x”, «x»). In a statement that
// names a secret, a literal that ends early (its closing quote followed by
// a word that no literal is followed by, a number or another literal: the
// value held a quote of its own, as a text written between quotes
// unescaped does) reaches to the text's last quote: its ";" ends nothing,
// and what the value held is the literal's.
//
// Whether it names a secret: any of its words, names, variables or
// literals does (vb::mascara::namesASecret; a literal's words by
// vb::mascara::textNamesASecret, literals joined by "+" read as one text:
// 'PASS' + 'WORD'), it calls a procedure that takes one, or it uses a
// variable that carries one (one that a statement that names a secret
// uses: DECLARE @p sysname = 'x'; ALTER LOGIN a WITH PASSWORD = @p).
//
// What it hides, when it names one:
// - every literal and number (12, 1.5, 0x1F), whole;
// - the word or quoted name after IDENTIFIED BY (Oracle's password);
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
// Linear time: each statement is read once, token by token, twice at most
// when a literal of it ends early; a stretch looked along in vain for a "]"
// is remembered.
class StatementReader {
public:
    // `secretVariables`: the variables known to carry a secret in the
    // text, by their names in one case; none when null.
    explicit StatementReader(const QString& text, const Variables* secretVariables = nullptr)
        : text_(text), known_(secretVariables)
    {
    }

    // Whether a statement begins at `from` (a word's first character).
    bool beginsAt(qsizetype from) const;

    // Whether a statement begins at `from` though a sentence's word stands
    // before it: its first word followed by what the statement's grammar
    // puts there (INSERT INTO, UPDATE a name ... SET, DELETE FROM, SELECT,
    // EXEC a name or a text, ALTER, CREATE or DROP and what, DECLARE @x,
    // SET @x or a name and its sign, MERGE, TRUNCATE TABLE, GRANT, REVOKE,
    // DENY), or a procedure called by its name alone (as beginsAt). "Set the
    // value", "select again", "with unique index" are a sentence's words;
    // where they are not, the caller takes the statement only when it names
    // a secret.
    bool beginsAfterAWord(qsizetype from) const;

    // The statement that begins at `from` (a word's first character), or
    // none when no statement begins there.
    std::optional<Sentencia> read(qsizetype from);

    // The variables used by the statements read so far that name a secret.
    const Variables& secretVariablesMet() const { return met_; }

private:
    enum class Kind {
        Blank,
        LineBreak,
        Comment,   // -- to the line's end, or /* */ nested
        Word,      // a name or keyword, a variable (@x)
        Bracketed, // [name], "]]" for a "]"
        Quoted,    // "text", a name or a literal
        Literal,   // 'text', N'text', ‘text’, “text”, «text»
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

    std::vector<Token> tokens(qsizetype from, bool reachLastQuote, bool* endedEarly) const;
    Token next(qsizetype at) const;
    qsizetype closeOf(qsizetype open, QChar mark) const;
    qsizetype bracketEnd(qsizetype open) const;
    bool endsEarly(const Token& literal) const;
    QString literalText(const Token& t) const;
    bool namesASecret(const Token& t) const;
    bool isSecretVariable(const Token& t) const;
    bool namesASecret(const std::vector<Token>& tokens) const;
    bool givesAnOraclePassword(const std::vector<Token>& tokens, size_t k) const;
    Replacements replacementsOf(const std::vector<Token>& tokens, bool secret) const;

    const QString& text_;
    const Variables* known_;
    Variables met_;
    // The last stretch along which a "]" was looked for in vain: no "["
    // inside it closes either.
    struct Stretch {
        qsizetype from = -1;
        qsizetype to = -1;
    };
    mutable Stretch noBracketClose_;
    // Where the text's last "'" stands, once looked for (-2 before).
    mutable qsizetype lastQuote_ = -2;
};

} // namespace vb::mascara
