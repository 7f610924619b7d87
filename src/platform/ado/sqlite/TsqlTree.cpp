/*
 * Small tests and searches over the token lists that lex::parse builds. They look at one level at
 * a time: a parenthesized group counts as a single node, and its contents are reached by passing
 * its kids. Positions are int indexes into the list, with -1 for nothing found.
 */
#include "platform/ado/sqlite/TsqlTree.h"

#include <QSet>
#include <algorithm>

namespace ado::tsql::tree {

using lex::Kind;
using lex::nextSig;
using lex::prevSig;

// The comparison is exact, so words must be given in upper case.
bool inList(const QString& upper, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (upper == QLatin1String(w))
            return true;
    return false;
}

// A Quoted node is never a keyword, so [ORDER] stays a name. CASE is not in the set, although
// WHEN, THEN, ELSE and END are.
bool isKeyword(const Node& n)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "INNER", "LEFT",
                              "RIGHT", "OUTER", "CROSS", "FULL", "GROUP", "ORDER", "BY", "HAVING", "UNION", "ALL",
                              "EXCEPT", "INTERSECT", "DISTINCT", "TOP", "INSERT", "INTO", "VALUES", "UPDATE", "SET",
                              "DELETE", "IS", "IN", "LIKE", "BETWEEN", "EXISTS", "WHEN", "THEN", "ELSE", "END", "ASC",
                              "DESC", "LIMIT", "WITH", "ESCAPE", "COLLATE", "EXEC", "EXECUTE", "IF", "BEGIN",
                              "COMMIT", "ROLLBACK", "CREATE", "ALTER", "DROP", "TABLE", "ADD", "PRIMARY", "KEY",
                              "CONSTRAINT", "DEFAULT", "CHECK", "UNIQUE", "REFERENCES", "FOREIGN", "TRUNCATE",
                              "DECLARE", "USE", "GO", "PRINT", "RETURN", "WHILE", "PERCENT", "OFFSET", "FETCH"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return n.kind == Kind::Word && words.contains(n.upper());
}

bool isCompare(const Node& n)
{
    return n.kind == Kind::Op
        && inList(n.text, {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"});
}

bool isArith(const Node& n)
{
    return n.kind == Kind::Op && inList(n.text, {"+", "-", "*", "/", "%", "||"});
}

// Also true for keywords, which are Word nodes; isKeyword tells them apart.
bool isName(const Node& n)
{
    return n.kind == Kind::Word || n.kind == Kind::Quoted;
}

// Searches [i, e), with both ends clamped to the list.
int sigIn(const Seq& s, int i, int e)
{
    for (int k = std::max(i, 0), end = std::min(e, int(s.size())); k < end; ++k)
        if (s[k].significant())
            return k;
    return -1;
}

// Searches downwards with both i and b included, unlike the open end of sigIn.
int sigBackIn(const Seq& s, int i, int b)
{
    for (int k = std::min(i, int(s.size()) - 1); k >= std::max(b, 0); --k)
        if (s[k].significant())
            return k;
    return -1;
}

// There is always at least one part: empty kids give one empty list, and "a," gives two. Blanks
// stay in the parts, and commas inside a nested group do not split.
std::vector<Seq> splitArgs(const Seq& kids)
{
    std::vector<Seq> out(1);
    for (const Node& n : kids) {
        if (n.kind == Kind::Comma)
            out.emplace_back();
        else
            out.back().push_back(n);
    }
    return out;
}

Seq trimmed(const Seq& s)
{
    const int a = nextSig(s, 0);
    if (a < 0)
        return {};
    // Cannot fail here, since the node at a is significant, so b >= a.
    const int b = prevSig(s, int(s.size()) - 1);
    return Seq(s.begin() + a, s.begin() + b + 1);
}

} // namespace ado::tsql::tree
