// Small readings of the T-SQL token tree (TsqlLexer.h) shared by the passes
// of the statement rewrite.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/ado/sqlite/TsqlLexer.h"

namespace ado::tsql::tree {

using lex::Node;
using lex::Seq;

// upper equals one of the words.
bool inList(const QString& upper, std::initializer_list<const char*> words);

// Words that never start an operand (reserved words of the statements the
// suite writes).
bool isKeyword(const Node& n);

// = < > <= >= <> != !< !>
bool isCompare(const Node& n);

// + - * / % ||
bool isArith(const Node& n);

// A Word or a [quoted] / "quoted" name.
bool isName(const Node& n);

// The first significant index in [i, e), or -1; the last in [b, i], or -1.
int sigIn(const Seq& s, int i, int e);
int sigBackIn(const Seq& s, int i, int b);

// Splits a node list at its top-level commas.
std::vector<Seq> splitArgs(const Seq& kids);

// The list without the blanks and comments at either end.
Seq trimmed(const Seq& s);

} // namespace ado::tsql::tree
