// Which literals of a statement meet a date, as the server decides it: from
// the declared types of the columns in scope. The pass reads the tree level
// by level; a query level has its own scope (the tables, views and derived
// tables of its FROM, or the target of an INSERT / UPDATE / DELETE) inside
// the scope of the query around it. It only ever replaces a string node by
// another, so every index stays valid while it works.
#include "platform/ado/sqlite/TsqlDateLiterals.h"

#include <QHash>
#include <sqlite3.h>
#include <optional>
#include <utility>

#include "platform/ado/Ado.h"
#include "platform/ado/Values.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/ado/sqlite/TsqlTree.h"
#include "platform/vb/VbError.h"

namespace ado::tsql {

using namespace lex;
using namespace tree;

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A column name, a table name or a part of one: not a reserved word.
bool plainName(const Node& n)
{
    if (n.kind == Kind::Quoted)
        return true;
    return n.kind == Kind::Word && !isKeyword(n) && !n.isWord("CASE") && !n.isWord("NULL");
}

bool isSubquery(const Node& n)
{
    if (n.kind != Kind::Group)
        return false;
    const int a = nextSig(n.kids, 0);
    return a >= 0 && (n.kids[a].isWord("SELECT") || isSubquery(n.kids[a]));
}

// The only significant node of [b, e) when it is a string, alone or in
// parentheses.
const Node* literalOf(const Seq& s, int b, int e)
{
    const int a = sigIn(s, b, e);
    if (a < 0 || sigIn(s, a + 1, e) >= 0)
        return nullptr;
    const Node& n = s[a];
    if (n.kind == Kind::String)
        return &n;
    if (n.kind == Kind::Group)
        return literalOf(n.kids, 0, int(n.kids.size()));
    return nullptr;
}

Node* literalOf(Seq& s, int b, int e)
{
    return const_cast<Node*>(literalOf(std::as_const(s), b, e));
}

bool dayFirst(const Node* n)
{
    return n && dates::parseDayFirst(n->stringValue()).isValid();
}

bool anyDayFirst(const Seq& s)
{
    for (const Node& n : s)
        if ((n.kind == Kind::String && dayFirst(&n)) || (n.kind == Kind::Group && anyDayFirst(n.kids)))
            return true;
    return false;
}

// Index of the END of the CASE at i, or -1.
int caseEnd(const Seq& s, int i)
{
    int depth = 0;
    for (int k = i; k < int(s.size()); ++k) {
        if (s[k].isWord("CASE"))
            ++depth;
        else if (s[k].isWord("END") && --depth == 0)
            return k;
    }
    return -1;
}

// Index of the CASE of the END at i, or -1.
int caseStart(const Seq& s, int i, int b)
{
    int depth = 0;
    for (int k = i; k >= b; --k) {
        if (s[k].isWord("END"))
            ++depth;
        else if (s[k].isWord("CASE") && --depth == 0)
            return k;
    }
    return -1;
}

// A dotted name a.b.c starting at i: its parts; the index after it.
int nameChain(const Seq& s, int i, QStringList& parts)
{
    parts = {s[i].name()};
    int e = i + 1;
    while (e + 1 < int(s.size()) && s[e].kind == Kind::Dot && plainName(s[e + 1])) {
        parts << s[e + 1].name();
        e += 2;
    }
    return e;
}

// A function call: a name (not a reserved word other than LEFT / RIGHT)
// before a group.
bool callName(const Node& n)
{
    return n.kind == Kind::Word && (!isKeyword(n) || n.isWord("LEFT") || n.isWord("RIGHT")) && !n.isWord("CASE");
}

struct Range {
    int b = -1;
    int e = -1;
    bool valid() const { return b >= 0; }
};

// One operand, without the operators around it, starting at i; -1 when none.
// Signs before it (- + ~) are read in a loop, however many.
int termEnd(const Seq& s, int i, int e)
{
    while (s[i].isOp("-") || s[i].isOp("+") || s[i].isOp("~")) {
        i = sigIn(s, i + 1, e);
        if (i < 0)
            return -1;
    }
    const Node& n = s[i];
    switch (n.kind) {
    case Kind::String:
    case Kind::Number:
    case Kind::Variable:
    case Kind::Group:
        return i + 1;
    case Kind::Word: {
        if (n.isWord("CASE")) {
            const int end = caseEnd(s, i);
            return end < 0 || end >= e ? -1 : end + 1;
        }
        if (n.isWord("NULL"))
            return i + 1;
        const int g = sigIn(s, i + 1, e);
        if (g >= 0 && s[g].kind == Kind::Group && callName(n))
            return g + 1;
        if (!plainName(n))
            return -1;
        QStringList parts;
        return nameChain(s, i, parts);
    }
    case Kind::Quoted: {
        QStringList parts;
        return nameChain(s, i, parts);
    }
    default:
        return -1;
    }
}

// The start of the operand that ends at j; -1 when none.
int termStart(const Seq& s, int j, int b)
{
    const Node& n = s[j];
    switch (n.kind) {
    case Kind::String:
    case Kind::Number:
    case Kind::Variable:
        return j;
    case Kind::Group: {
        const int k = sigBackIn(s, j - 1, b);
        return k >= 0 && callName(s[k]) ? k : j;
    }
    case Kind::Word:
        if (n.isWord("END"))
            return caseStart(s, j, b);
        if (!plainName(n) && !n.isWord("NULL"))
            return -1;
        [[fallthrough]];
    case Kind::Quoted: {
        int k = j;
        while (k - 2 >= b && s[k - 1].kind == Kind::Dot && plainName(s[k - 2]))
            k -= 2;
        return k;
    }
    default:
        return -1;
    }
}

// The operand after the operator at i: terms joined by arithmetic.
Range operandAfter(const Seq& s, int i, int e)
{
    const int a = sigIn(s, i + 1, e);
    if (a < 0)
        return {};
    int end = termEnd(s, a, e);
    if (end < 0)
        return {};
    for (;;) {
        const int k = sigIn(s, end, e);
        if (k < 0 || !isArith(s[k]))
            break;
        const int m = sigIn(s, k + 1, e);
        const int e2 = m < 0 ? -1 : termEnd(s, m, e);
        if (e2 < 0)
            break;
        end = e2;
    }
    return {a, end};
}

// The operand before the operator at i.
Range operandBefore(const Seq& s, int i, int b)
{
    const int j = sigBackIn(s, i - 1, b);
    if (j < 0)
        return {};
    int start = termStart(s, j, b);
    if (start < 0)
        return {};
    for (;;) {
        const int k = sigBackIn(s, start - 1, b);
        if (k < 0 || !isArith(s[k]))
            break;
        const int j2 = sigBackIn(s, k - 1, b);
        const int s2 = j2 < 0 ? -1 : termStart(s, j2, b);
        if (s2 < 0)
            break;
        start = s2;
    }
    return {start, j + 1};
}

// The ranges of a list split at its commas (top level of s, within [b, e)).
std::vector<Range> commaRanges(const Seq& s, int b, int e)
{
    std::vector<Range> out;
    int start = b;
    for (int k = b; k < e; ++k)
        if (s[k].kind == Kind::Comma) {
            out.push_back({start, k});
            start = k + 1;
        }
    out.push_back({start, e});
    return out;
}

// Top-level word of [b, e) among the words, from b; -1 when none.
int findWord(const Seq& s, int b, int e, std::initializer_list<const char*> words)
{
    for (int k = b; k < e; ++k)
        if (s[k].kind == Kind::Word && inList(s[k].upper(), words))
            return k;
    return -1;
}

// Words that end the FROM clause of a query.
constexpr std::initializer_list<const char*> kAfterFrom = {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT",
                                                           "UNION", "EXCEPT", "INTERSECT", "WINDOW"};

// The members of a compound query (split at UNION / EXCEPT / INTERSECT).
std::vector<Range> members(const Seq& s, int b, int e)
{
    std::vector<Range> out;
    int start = b;
    for (int k = b; k < e; ++k)
        if (s[k].isWord("UNION") || s[k].isWord("EXCEPT") || s[k].isWord("INTERSECT")) {
            out.push_back({start, k});
            start = k + 1;
            const int a = sigIn(s, start, e);
            if (a >= 0 && s[a].isWord("ALL"))
                start = a + 1;
        }
    out.push_back({start, e});
    return out;
}

// One table, view or derived table of a query.
struct Source {
    QString name;       // alias, or the table's own name
    QString database;   // empty: the connection's own
    QString table;      // empty for a derived table
    std::vector<std::pair<QString, bool>> columns;   // a derived table's: name, holds dates
};

struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
};

// Where a query's FROM clause is, and what it holds.
struct From {
    int b = -1;   // the FROM word
    int e = -1;   // end of the clause
    std::vector<std::pair<Seq*, Range>> conditions;   // ON conditions
    std::vector<Seq*> derived;                        // derived tables' queries
};

class DatePass {
public:
    explicit DatePass(Schema* schema) : schema_(schema) {}

    void query(Seq& s, int b, int e, const Scope* outer)
    {
        const int f = sigIn(s, b, e);
        if (f < 0)
            return;
        if (isSubquery(s[f]) || s[f].isWord("SELECT")) {
            for (const Range& m : members(s, b, e))
                select(s, m.b, m.e, outer);
        } else if (s[f].isWord("INSERT")) {
            insert(s, f, e, outer);
        } else if (s[f].isWord("UPDATE")) {
            update(s, f, e, outer);
        } else if (s[f].isWord("DELETE")) {
            remove(s, f, e, outer);
        } else if (const int sel = findWord(s, f, e, {"SELECT"}); sel >= 0) {
            // CREATE VIEW ... AS SELECT, a probe SELECT 1 WHERE ...
            expressions(s, b, sel, outer);
            query(s, sel, e, outer);
        } else {
            expressions(s, b, e, outer);
        }
    }

    // The result columns of the query [b, e) that hold dates; in a compound
    // query, those that hold dates in any member (a date outranks a text, as
    // on the server). Empty when [b, e) is no query.
    std::vector<bool> resultDates(const Seq& s, int b, int e)
    {
        std::vector<bool> out;
        const int f = sigIn(s, b, e);
        if (f < 0 || !(isSubquery(s[f]) || s[f].isWord("SELECT")))
            return out;
        bool first = true;
        for (const Range& m : members(s, b, e)) {
            const auto cols = memberColumns(s, m, nullptr);
            if (first)
                out.assign(cols.size(), false);
            else if (cols.size() != out.size())
                return {};
            first = false;
            for (size_t i = 0; i < cols.size(); ++i)
                out[i] = out[i] || cols[i].second;
        }
        return out;
    }

private:
    Schema* schema_;
    QHash<QString, QVector<Schema::Column>> tables_;

    const QVector<Schema::Column>& columnsOf(const QString& database, const QString& table)
    {
        const QString key = database.toLower() + QLatin1Char('.') + table.toLower();
        auto it = tables_.find(key);
        if (it == tables_.end())
            it = tables_.insert(key, schema_ ? schema_->columns(database, table) : QVector<Schema::Column>());
        return *it;
    }

    std::optional<bool> columnIn(const Source& src, const QString& column)
    {
        if (src.table.isEmpty()) {
            for (const auto& [name, date] : src.columns)
                if (same(name, column))
                    return date;
            return std::nullopt;
        }
        for (const Schema::Column& c : columnsOf(src.database, src.table))
            if (same(c.name, column))
                return isDateType(c.type);
        return std::nullopt;
    }

    // A column reference (name, alias.name, table.name, db.table.name).
    bool dateColumn(const Scope* sc, const QStringList& parts)
    {
        const QString column = parts.last();
        const QString qualifier = parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
        for (; sc; sc = sc->outer)
            for (const Source& src : sc->sources) {
                if (!qualifier.isEmpty() && !same(src.name, qualifier) && !same(src.table, qualifier))
                    continue;
                if (const std::optional<bool> r = columnIn(src, column))
                    return *r;
            }
        return false;
    }

    // ------------------------------------------------ expression types

    bool dateCall(const QString& upper, const Node& group, const Scope* sc)
    {
        const Seq& k = group.kids;
        if (inList(upper, {"TSQL_GETDATE", "TSQL_DATEADD"}))
            return true;
        const std::vector<Range> args = commaRanges(k, 0, int(k.size()));
        if (upper == QLatin1String("TSQL_CONVERT")) {
            const Node* type = literalOf(k, args.front().b, args.front().e);
            return type && isDateType(type->stringValue());
        }
        if (inList(upper, {"IFNULL", "COALESCE", "MAX", "MIN", "TSQL_PLUS"})) {
            for (const Range& a : args)
                if (dateExpr(k, a.b, a.e, sc))
                    return true;
            return false;
        }
        if (upper == QLatin1String("NULLIF"))
            return dateExpr(k, args.front().b, args.front().e, sc);
        return schema_ && isDateType(schema_->functionType(upper));
    }

    // The results of the CASE ... END at [c, end].
    static std::vector<Range> caseResults(const Seq& s, int c, int end)
    {
        std::vector<Range> out;
        int depth = 0;
        int from = -1;
        for (int k = c + 1; k <= end; ++k) {
            const Node& n = s[k];
            if (n.isWord("CASE")) {
                ++depth;
                continue;
            }
            if (depth > 0) {
                if (n.isWord("END"))
                    --depth;
                continue;
            }
            if (n.isWord("WHEN") || n.isWord("ELSE") || n.isWord("END")) {
                if (from >= 0)
                    out.push_back({from, k});
                from = n.isWord("ELSE") ? k + 1 : -1;
            } else if (n.isWord("THEN")) {
                from = k + 1;
            }
        }
        return out;
    }

    bool datePrimary(const Seq& s, int a, int e, const Scope* sc, int& end)
    {
        const Node& n = s[a];
        end = termEnd(s, a, e);
        if (end < 0)
            return false;
        if (n.kind == Kind::Group)
            return isSubquery(n) ? dateSelect(n.kids, sc) : dateExpr(n.kids, 0, int(n.kids.size()), sc);
        if (n.isWord("CASE")) {
            for (const Range& r : caseResults(s, a, end - 1))
                if (dateExpr(s, r.b, r.e, sc))
                    return true;
            return false;
        }
        if (n.kind == Kind::Word && end > a + 1 && s[end - 1].kind == Kind::Group && callName(n))
            return dateCall(n.upper(), s[end - 1], sc);
        if (plainName(n)) {
            QStringList parts;
            nameChain(s, a, parts);
            return dateColumn(sc, parts);
        }
        return false;
    }

    // [b, e) is an expression of a date type: a date term, alone or with
    // numbers added or subtracted.
    bool dateExpr(const Seq& s, int b, int e, const Scope* sc)
    {
        const int a = sigIn(s, b, e);
        if (a < 0)
            return false;
        int end = -1;
        const bool date = datePrimary(s, a, e, sc, end);
        if (end < 0)
            return false;
        for (int k = sigIn(s, end, e); k >= 0; k = sigIn(s, end, e)) {
            if (!(s[k].isOp("+") || s[k].isOp("-")))
                return false;
            const int m = sigIn(s, k + 1, e);
            end = m < 0 ? -1 : termEnd(s, m, e);
            if (end < 0)
                return false;
        }
        return date;
    }

    // ------------------------------------------------------ queries

    // The select list of the member [b, e): after SELECT [DISTINCT | ALL].
    Range selectList(const Seq& s, int b, int e)
    {
        int a = sigIn(s, b, e);
        if (a < 0 || !s[a].isWord("SELECT"))
            return {};
        const int d = sigIn(s, a + 1, e);
        if (d >= 0 && (s[d].isWord("DISTINCT") || s[d].isWord("ALL")))
            a = d;
        int end = findWord(s, a + 1, e, {"FROM", "INTO"});
        if (end < 0)
            end = findWord(s, a + 1, e, kAfterFrom);
        return {a + 1, end < 0 ? e : end};
    }

    // The expression of a select item, without its alias; its name.
    Range selectItem(const Seq& s, Range item, QString& name)
    {
        name.clear();
        const int last = sigBackIn(s, item.e - 1, item.b);
        const int first = sigIn(s, item.b, item.e);
        if (last < 0)
            return {};
        const int before = last > first ? sigBackIn(s, last - 1, item.b) : -1;
        const bool aliased = before >= 0 && s[before].kind != Kind::Dot && !isArith(s[before])
            && (plainName(s[last]) || s[last].kind == Kind::String);
        if (aliased) {
            name = s[last].kind == Kind::String ? s[last].stringValue() : s[last].name();
            return {item.b, s[before].isWord("AS") ? before : last};
        }
        if (plainName(s[first])) {
            QStringList parts;
            if (nameChain(s, first, parts) == last + 1)
                name = parts.last();
        }
        return item;
    }

    // The first column of a subquery holds dates.
    bool dateSelect(const Seq& sub, const Scope* outer)
    {
        const auto cols = selectColumns(sub, outer);
        return !cols.empty() && cols.front().second;
    }

    // The columns a query gives (its first member's select list).
    std::vector<std::pair<QString, bool>> selectColumns(const Seq& sub, const Scope* outer)
    {
        return memberColumns(sub, members(sub, 0, int(sub.size())).front(), outer);
    }

    // The columns one member [m.b, m.e) of a query gives.
    std::vector<std::pair<QString, bool>> memberColumns(const Seq& sub, Range m, const Scope* outer)
    {
        std::vector<std::pair<QString, bool>> out;
        const int a = sigIn(sub, m.b, m.e);
        if (a >= 0 && isSubquery(sub[a]))
            return selectColumns(sub[a].kids, outer);
        const Range list = selectList(sub, m.b, m.e);
        if (!list.valid())
            return out;
        Scope sc = scopeOf(sub, m.b, m.e, outer, nullptr);
        for (const Range& item : commaRanges(sub, list.b, list.e)) {
            const int last = sigBackIn(sub, item.e - 1, item.b);
            if (last >= 0 && sub[last].isOp("*")) {
                QStringList parts;
                const int q = sigIn(sub, item.b, item.e);
                if (q >= 0 && q < last && plainName(sub[q]))
                    nameChain(sub, q, parts);
                for (const Source& src : sc.sources) {
                    if (!parts.isEmpty() && !same(src.name, parts.last()) && !same(src.table, parts.last()))
                        continue;
                    if (src.table.isEmpty()) {
                        out.insert(out.end(), src.columns.begin(), src.columns.end());
                    } else {
                        for (const Schema::Column& c : columnsOf(src.database, src.table))
                            out.emplace_back(c.name, isDateType(c.type));
                    }
                }
                continue;
            }
            QString name;
            const Range expr = selectItem(sub, item, name);
            out.emplace_back(name, expr.valid() && dateExpr(sub, expr.b, expr.e, &sc));
        }
        return out;
    }

    // The sources of a FROM clause [b, e) (table lists, joins, derived tables).
    void sources(Seq& s, int b, int e, const Scope* outer, Scope& sc, From* from)
    {
        int i = b;
        while (i < e) {
            const int j = sigIn(s, i, e);
            if (j < 0)
                break;
            Node& n = s[j];
            if (n.kind == Kind::Comma
                || (n.kind == Kind::Word
                    && inList(n.upper(), {"INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "JOIN", "NATURAL",
                                          "APPLY"}))) {
                i = j + 1;
                continue;
            }
            if (n.isWord("ON")) {
                int k = j + 1;
                while (k < e && s[k].kind != Kind::Comma
                       && !(s[k].kind == Kind::Word
                            && inList(s[k].upper(), {"INNER", "LEFT", "RIGHT", "FULL", "CROSS", "JOIN", "NATURAL"})))
                    ++k;
                if (from)
                    from->conditions.push_back({&s, {j + 1, k}});
                i = k;
                continue;
            }
            Source src;
            int after = j + 1;
            if (n.kind == Kind::Group) {
                if (!isSubquery(n)) {
                    sources(n.kids, 0, int(n.kids.size()), outer, sc, from);   // (a JOIN b ON ...)
                    i = j + 1;
                    continue;
                }
                src.columns = selectColumns(n.kids, outer);
                if (from)
                    from->derived.push_back(&n.kids);
            } else if (plainName(n)) {
                QStringList parts;
                after = nameChain(s, j, parts);
                src.table = parts.last();
                src.database = parts.size() >= 2 ? parts.first() : QString();
                src.name = src.table;
                const int g = sigIn(s, after, e);
                if (g >= 0 && s[g].kind == Kind::Group)
                    after = g + 1;   // a table-valued function's arguments
            } else {
                i = j + 1;
                continue;
            }
            int k = sigIn(s, after, e);
            if (k >= 0 && s[k].isWord("AS"))
                k = sigIn(s, k + 1, e);
            if (k >= 0 && (plainName(s[k]) || s[k].kind == Kind::String)) {
                src.name = s[k].kind == Kind::String ? s[k].stringValue() : s[k].name();
                after = k + 1;
            }
            sc.sources.push_back(std::move(src));
            i = after;
        }
    }

    // The scope of the query member [b, e): the sources of its FROM.
    Scope scopeOf(const Seq& s, int b, int e, const Scope* outer, From* from)
    {
        Scope sc;
        sc.outer = outer;
        const int f = findWord(s, b, e, {"FROM"});
        if (f < 0)
            return sc;
        int end = findWord(s, f + 1, e, kAfterFrom);
        if (end < 0)
            end = e;
        if (from) {
            from->b = f;
            from->e = end;
        }
        // Only literals are ever replaced, never while the scope is read.
        sources(const_cast<Seq&>(s), f + 1, end, outer, sc, from);
        return sc;
    }

    void select(Seq& s, int b, int e, const Scope* outer)
    {
        const int a = sigIn(s, b, e);
        if (a < 0)
            return;
        if (isSubquery(s[a])) {   // (SELECT ...) UNION (SELECT ...)
            query(s[a].kids, 0, int(s[a].kids.size()), outer);
            expressions(s, a + 1, e, outer);
            return;
        }
        From from;
        const Scope sc = scopeOf(s, b, e, outer, &from);
        withFrom(s, b, e, from, sc, outer);
    }

    // A query level [b, e) read in its scope: all but the sources of its
    // FROM clause, whose derived tables are queries of the scope around and
    // whose ON conditions are read in this one.
    void withFrom(Seq& s, int b, int e, const From& from, const Scope& sc, const Scope* outer)
    {
        if (from.b < 0) {
            expressions(s, b, e, &sc);
            return;
        }
        expressions(s, b, from.b, &sc);
        for (Seq* d : from.derived)
            query(*d, 0, int(d->size()), outer);
        for (const auto& [seq, r] : from.conditions)
            expressions(*seq, r.b, r.e, &sc);
        expressions(s, from.e, e, &sc);
    }

    // A literal given to a column: one alone, or followed by its alias.
    void assign(Seq& s, Range item)
    {
        QString name;
        const Range expr = selectItem(s, item, name);
        if (!expr.valid())
            return;
        std::vector<Node*> literals;
        valueLiterals(s, expr.b, expr.e, literals);
        for (Node* lit : literals)
            convertDateLiteral(*lit);
    }

    // The literals an expression can give as its value: itself alone (or in
    // parentheses), the results of its CASE, the arguments of its ISNULL /
    // COALESCE; the server converts them as it converts the value.
    static void valueLiterals(Seq& s, int b, int e, std::vector<Node*>& out)
    {
        if (Node* lit = literalOf(s, b, e)) {
            out.push_back(lit);
            return;
        }
        const int a = sigIn(s, b, e);
        const int end = a < 0 ? -1 : termEnd(s, a, e);
        if (end < 0 || sigIn(s, end, e) >= 0)
            return;
        Node& n = s[a];
        if (n.isWord("CASE")) {
            for (const Range& r : caseResults(s, a, end - 1))
                valueLiterals(s, r.b, r.e, out);
        } else if (n.kind == Kind::Group && !isSubquery(n)) {
            valueLiterals(n.kids, 0, int(n.kids.size()), out);
        } else if (end > a + 1 && (n.isWord("IFNULL") || n.isWord("COALESCE"))) {
            Seq& k = s[end - 1].kids;
            for (const Range& r : commaRanges(k, 0, int(k.size())))
                valueLiterals(k, r.b, r.e, out);
        }
    }

    static bool someDayFirst(const std::vector<Node*>& literals)
    {
        for (const Node* lit : literals)
            if (dayFirst(lit))
                return true;
        return false;
    }

    // The table named after the verb at f and its optional word (INSERT
    // [INTO] t, DELETE [FROM] t); -1 when there is none.
    static int targetOf(const Seq& s, int f, int e, const char* optional)
    {
        int k = sigIn(s, f + 1, e);
        if (k >= 0 && s[k].isWord(optional))
            k = sigIn(s, k + 1, e);
        return k >= 0 && plainName(s[k]) ? k : -1;
    }

    void insert(Seq& s, int f, int e, const Scope* outer)
    {
        const int k = targetOf(s, f, e, "INTO");
        if (k < 0) {
            expressions(s, f, e, outer);
            return;
        }
        QStringList parts;
        int next = nameChain(s, k, parts);
        Source target;
        target.table = parts.last();
        target.database = parts.size() >= 2 ? parts.first() : QString();
        QStringList columns;
        const int g = sigIn(s, next, e);
        if (g >= 0 && s[g].kind == Kind::Group && !isSubquery(s[g])) {
            for (const Seq& c : splitArgs(s[g].kids)) {
                const Seq t = trimmed(c);
                columns << (t.empty() ? QString() : t.back().name());
            }
            next = g + 1;
        } else {
            for (const Schema::Column& c : columnsOf(target.database, target.table))
                columns << c.name;
        }
        std::vector<bool> dateAt;
        for (const QString& c : columns)
            dateAt.push_back(columnIn(target, c).value_or(false));
        const auto dateColumn = [&](size_t pos) { return pos < dateAt.size() && dateAt[pos]; };

        const int v = sigIn(s, next, e);
        if (v < 0)
            return;
        if (s[v].isWord("VALUES")) {
            for (int r = v + 1; r < e; ++r) {
                if (s[r].kind != Kind::Group)
                    continue;
                Seq& row = s[r].kids;
                const std::vector<Range> values = commaRanges(row, 0, int(row.size()));
                for (size_t pos = 0; pos < values.size(); ++pos)
                    if (dateColumn(pos))
                        assign(row, values[pos]);
                expressions(row, 0, int(row.size()), outer);
            }
            return;
        }
        // INSERT ... SELECT: the items of each member by position.
        Seq* q = &s;
        int qb = v;
        int qe = e;
        if (isSubquery(s[v])) {
            q = &s[v].kids;
            qb = 0;
            qe = int(q->size());
        }
        for (const Range& m : members(*q, qb, qe)) {
            const Range list = selectList(*q, m.b, m.e);
            if (!list.valid())
                continue;
            const std::vector<Range> items = commaRanges(*q, list.b, list.e);
            for (size_t pos = 0; pos < items.size(); ++pos)
                if (dateColumn(pos))
                    assign(*q, items[pos]);
        }
        query(*q, qb, qe, outer);
    }

    // UPDATE target SET ... [FROM ...] [WHERE ...]: the target and the FROM
    // sources are in scope; "column = literal" in SET reads as a comparison.
    void update(Seq& s, int f, int e, const Scope* outer)
    {
        const int k = sigIn(s, f + 1, e);
        if (k < 0 || !plainName(s[k])) {
            expressions(s, f, e, outer);
            return;
        }
        QStringList parts;
        nameChain(s, k, parts);
        Scope sc;
        sc.outer = outer;
        From from;
        const int fw = findWord(s, k, e, {"FROM"});
        if (fw >= 0) {
            from.b = fw;
            from.e = findWord(s, fw + 1, e, kAfterFrom);
            if (from.e < 0)
                from.e = e;
            sources(s, fw + 1, from.e, outer, sc, &from);
        }
        bool aliasOfSource = false;
        for (const Source& src : sc.sources)
            aliasOfSource = aliasOfSource || (parts.size() == 1 && same(src.name, parts.last()));
        if (!aliasOfSource) {
            Source target;
            target.table = target.name = parts.last();
            target.database = parts.size() >= 2 ? parts.first() : QString();
            sc.sources.insert(sc.sources.begin(), target);
        }
        withFrom(s, k, e, from, sc, outer);
    }

    // DELETE [FROM] table [WHERE ...], and DELETE a FROM table a JOIN ...
    void remove(Seq& s, int f, int e, const Scope* outer)
    {
        const int k = targetOf(s, f, e, "FROM");
        if (k < 0) {
            expressions(s, f, e, outer);
            return;
        }
        // Read as the query "SELECT * FROM <the rest>".
        Scope sc;
        sc.outer = outer;
        const int fw = findWord(s, k + 1, e, {"FROM"});
        const int from = fw >= 0 ? fw + 1 : k;
        int end = findWord(s, from, e, kAfterFrom);
        if (end < 0)
            end = e;
        From clause;
        clause.b = from;
        clause.e = end;
        sources(s, from, end, outer, sc, &clause);
        withFrom(s, from, e, clause, sc, outer);
    }

    // ---------------------------------------------------- expressions

    void compare(Seq& s, int i, int b, int e, const Scope* sc)
    {
        const Range left = operandBefore(s, i, b);
        const Range right = operandAfter(s, i, e);
        if (!left.valid() || !right.valid())
            return;
        for (const auto& [values, other] : {std::pair{right, left}, std::pair{left, right}}) {
            std::vector<Node*> literals;
            valueLiterals(s, values.b, values.e, literals);
            if (someDayFirst(literals) && dateExpr(s, other.b, other.e, sc)) {
                for (Node* lit : literals)
                    convertDateLiteral(*lit);
                return;
            }
        }
    }

    // The operand that [NOT] BETWEEN / [NOT] IN at i tests.
    static Range testedBy(const Seq& s, int i, int b)
    {
        const int p = sigBackIn(s, i - 1, b);
        return operandBefore(s, p >= 0 && s[p].isWord("NOT") ? p : i, b);
    }

    void between(Seq& s, int i, int b, int e, const Scope* sc)
    {
        const Range tested = testedBy(s, i, b);
        const Range low = operandAfter(s, i, e);
        if (!tested.valid() || !low.valid())
            return;
        const int a = sigIn(s, low.e, e);
        if (a < 0 || !s[a].isWord("AND"))
            return;
        const Range high = operandAfter(s, a, e);
        if (!high.valid())
            return;
        Node* bounds[] = {literalOf(s, low.b, low.e), literalOf(s, high.b, high.e)};
        if ((dayFirst(bounds[0]) || dayFirst(bounds[1])) && dateExpr(s, tested.b, tested.e, sc)) {
            for (Node* lit : bounds)
                if (lit)
                    convertDateLiteral(*lit);
            return;
        }
        Node* lit = literalOf(s, tested.b, tested.e);
        if (dayFirst(lit) && (dateExpr(s, low.b, low.e, sc) || dateExpr(s, high.b, high.e, sc)))
            convertDateLiteral(*lit);
    }

    void in(Seq& s, int i, int b, int e, const Scope* sc)
    {
        const Range tested = testedBy(s, i, b);
        const int g = sigIn(s, i + 1, e);
        if (!tested.valid() || g < 0 || s[g].kind != Kind::Group || isSubquery(s[g]))
            return;
        Seq& list = s[g].kids;
        std::vector<Node*> literals;
        bool any = false;
        for (const Range& r : commaRanges(list, 0, int(list.size()))) {
            Node* lit = literalOf(list, r.b, r.e);
            literals.push_back(lit);
            any = any || dayFirst(lit);
        }
        if (any && dateExpr(s, tested.b, tested.e, sc))
            for (Node* lit : literals)
                if (lit)
                    convertDateLiteral(*lit);
    }

    // Literals that take the type of the other values they stand beside:
    // ISNULL / COALESCE arguments, NULLIF's second, the results of a CASE.
    void alike(Seq& s, const std::vector<Range>& values, const Scope* sc)
    {
        std::vector<Node*> literals;
        bool any = false;
        for (const Range& r : values) {
            Node* lit = literalOf(s, r.b, r.e);
            literals.push_back(lit);
            any = any || dayFirst(lit);
        }
        if (!any)
            return;
        bool date = false;
        for (size_t k = 0; k < values.size() && !date; ++k)
            date = !literals[k] && dateExpr(s, values[k].b, values[k].e, sc);
        if (date)
            for (Node* lit : literals)
                if (lit)
                    convertDateLiteral(*lit);
    }

    void call(Seq& s, const QString& upper, Node& group, const Scope* sc)
    {
        Seq& k = group.kids;
        if (inList(upper, {"IFNULL", "COALESCE"})) {
            alike(k, commaRanges(k, 0, int(k.size())), sc);
        } else if (upper == QLatin1String("NULLIF")) {
            const std::vector<Range> args = commaRanges(k, 0, int(k.size()));
            if (args.size() == 2 && dateExpr(k, args[0].b, args[0].e, sc))
                if (Node* lit = literalOf(k, args[1].b, args[1].e))
                    convertDateLiteral(*lit);
        }
    }

    void caseValues(Seq& s, int c, const Scope* sc)
    {
        const int end = caseEnd(s, c);
        if (end < 0)
            return;
        alike(s, caseResults(s, c, end), sc);
        // CASE x WHEN value ...: the values are compared with x.
        const int w = sigIn(s, c + 1, end);
        if (w < 0 || s[w].isWord("WHEN"))
            return;
        const int firstWhen = findWord(s, w, end, {"WHEN"});
        if (firstWhen < 0 || !dateExpr(s, w, firstWhen, sc))
            return;
        int depth = 0;
        for (int k = firstWhen; k < end; ++k) {
            if (s[k].isWord("CASE"))
                ++depth;
            else if (s[k].isWord("END"))
                --depth;
            else if (depth == 0 && s[k].isWord("WHEN")) {
                const int then = findWord(s, k + 1, end, {"THEN"});
                if (then >= 0)
                    if (Node* lit = literalOf(s, k + 1, then))
                        convertDateLiteral(*lit);
            }
        }
    }

    void expressions(Seq& s, int b, int e, const Scope* sc)
    {
        for (int i = b; i < e && i < int(s.size()); ++i) {
            Node& n = s[i];
            if (n.kind == Kind::Group) {
                if (isSubquery(n))
                    query(n.kids, 0, int(n.kids.size()), sc);
                else
                    expressions(n.kids, 0, int(n.kids.size()), sc);
                continue;
            }
            if (isCompare(n)) {
                compare(s, i, b, e, sc);
            } else if (n.isWord("BETWEEN")) {
                between(s, i, b, e, sc);
            } else if (n.isWord("IN")) {
                in(s, i, b, e, sc);
            } else if (n.isWord("CASE")) {
                caseValues(s, i, sc);
            } else if (n.kind == Kind::Word) {
                const int g = sigIn(s, i + 1, e);
                if (g >= 0 && s[g].kind == Kind::Group && callName(n))
                    call(s, n.upper(), s[g], sc);
            }
        }
    }
};

} // namespace

QVector<Schema::Column> tableColumns(sqlite3* db, const QString& schema, const QString& table)
{
    QVector<Schema::Column> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1, ?2)", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8();
        const QByteArray d = schema.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        if (!schema.isEmpty())   // none: the first of temp, main and the attached ones that has it
            sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append(Schema::Column{text(0), text(1)});
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<bool> dateColumns(const QString& query, Schema* schema)
{
    Seq s;
    try {
        s = parse(query);
    } catch (const vb::VbError&) {
        return {};
    }
    // A view's definition: its query follows the first SELECT.
    int b = 0;
    const int f = sigIn(s, 0, int(s.size()));
    if (f >= 0 && s[f].isWord("CREATE"))
        b = findWord(s, f, int(s.size()), {"SELECT"});
    if (b < 0)
        return {};
    return DatePass(schema).resultDates(s, b, int(s.size()));
}

bool isDateType(const QString& declared)
{
    const int t = adoTypeFromDeclaration(declared).type;
    return t == adDBTimeStamp || t == adDate || t == adDBDate;
}

bool convertDateLiteral(Node& node)
{
    if (node.kind == Kind::Group) {
        Node* lit = literalOf(node.kids, 0, int(node.kids.size()));
        return lit && convertDateLiteral(*lit);
    }
    if (node.kind != Kind::String)
        return false;
    const QDateTime d = dates::parseDayFirst(node.stringValue());
    if (!d.isValid())
        return false;
    node = stringNode(dates::storage(d));
    return true;
}

void convertDateLiterals(Seq& statement, Schema* schema)
{
    if (!anyDayFirst(statement))
        return;
    DatePass(schema).query(statement, 0, int(statement.size()), nullptr);
}

} // namespace ado::tsql
