// The suite's T-SQL on the embedded engine: splits a batch into statements
// and rewrites each on the token tree (TsqlLexer.h) into SQLite's dialect.
#include "platform/ado/sqlite/TsqlDialect.h"

#include <QSet>
#include <algorithm>
#include <utility>

#include "platform/ado/sqlite/TsqlDateLiterals.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/ado/sqlite/TsqlTree.h"
#include "platform/vb/VbError.h"

namespace ado::tsql {

using namespace lex;
using namespace tree;

namespace {

// ------------------------------------------------------------ word lists

// Words that start a statement of a batch.
bool isStarter(const QString& upper)
{
    return inList(upper, {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT", "ROLLBACK", "SET", "EXEC",
                          "EXECUTE", "IF", "CREATE", "ALTER", "DROP", "TRUNCATE", "GO", "DECLARE", "USE", "PRINT",
                          "RETURN", "WHILE", "SAVE"});
}

// Table hints: WITH (NOLOCK), (NOLOCK), WITH (NOEXPAND), WITH (INDEX(ix), ROWLOCK) ...
bool isHintGroup(const Node& g)
{
    if (g.kind != Kind::Group)
        return false;
    bool any = false;
    const Seq& k = g.kids;
    for (int i = nextSig(k, 0); i >= 0; i = nextSig(k, i + 1)) {
        const Node& n = k[i];
        if (n.kind == Kind::Comma)
            continue;
        if (n.kind != Kind::Word)
            return false;
        const QString u = n.upper();
        if (u == QLatin1String("INDEX")) {
            const int j = nextSig(k, i + 1);
            if (j >= 0 && k[j].kind == Kind::Group) {
                i = j;
            } else if (j >= 0 && k[j].isOp("=")) {
                const int v = nextSig(k, j + 1);
                if (v < 0)
                    return false;
                i = v;
            }
            any = true;
            continue;
        }
        if (!inList(u, {"NOLOCK", "NOEXPAND", "READUNCOMMITTED", "READCOMMITTED", "READCOMMITTEDLOCK",
                        "REPEATABLEREAD", "SERIALIZABLE", "ROWLOCK", "PAGLOCK", "TABLOCK", "TABLOCKX", "UPDLOCK",
                        "XLOCK", "HOLDLOCK", "NOWAIT", "READPAST", "FORCESEEK", "FORCESCAN"}))
            return false;
        any = true;
    }
    return any;
}

Seq joinArgs(const std::vector<Seq>& args)
{
    Seq out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            out.push_back(Node::make(Kind::Comma, QStringLiteral(",")));
        out.insert(out.end(), args[i].begin(), args[i].end());
    }
    return out;
}

Node word(const QString& text, VType t = VType::Unknown)
{
    Node n = Node::make(Kind::Word, text);
    n.vtype = t;
    return n;
}

Node space() { return Node::make(Kind::Space, QStringLiteral(" ")); }

// ------------------------------------------------------- type inference

VType inferSeq(const Seq& s);

VType textOrNumberOfType(const QString& typeText)
{
    const QString base = typeText.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toUpper();
    if (inList(base, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"}))
        return VType::Text;
    if (inList(base, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT", "DECIMAL", "NUMERIC", "MONEY",
                      "SMALLMONEY", "FLOAT", "REAL"}))
        return VType::Number;
    return VType::Unknown;
}

VType callType(const Node& name, const Node& group)
{
    if (name.vtype != VType::Unknown)
        return name.vtype;
    const QString u = name.upper();
    if (inList(u, {"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "SUBSTRING", "SUBSTR", "LEFT", "RIGHT", "REPLACE",
                   "REPLICATE", "SPACE", "STR", "CHAR", "NCHAR", "QUOTENAME", "REVERSE", "STUFF", "TSQL_RIGHT",
                   "TSQL_SUBSTRING", "TSQL_REPLICATE", "TSQL_SPACE", "TSQL_STR"}))
        return VType::Text;
    if (inList(u, {"LEN", "TSQL_LEN", "CHARINDEX", "TSQL_CHARINDEX", "DATEDIFF", "TSQL_DATEDIFF", "DATEPART",
                   "TSQL_DATEPART", "YEAR", "MONTH", "DAY", "ABS", "COUNT", "SUM", "AVG", "ROUND", "TSQL_ROUND",
                   "CEILING", "FLOOR", "ASCII", "UNICODE", "LENGTH", "INSTR", "LAST_INSERT_ROWID", "SCOPE_IDENTITY"}))
        return VType::Number;
    if (inList(u, {"ISNULL", "IFNULL", "COALESCE", "NULLIF", "MAX", "MIN"})) {
        for (const Seq& a : splitArgs(group.kids)) {
            const VType t = inferSeq(a);
            if (t != VType::Unknown)
                return t;
            if (u == QLatin1String("NULLIF"))
                break;
        }
        return VType::Unknown;
    }
    if (u == QLatin1String("CONVERT")) {
        const auto args = splitArgs(group.kids);
        return textOrNumberOfType(toText(args.front()));
    }
    if (u == QLatin1String("CAST")) {
        const Seq& k = group.kids;
        for (int i = int(k.size()) - 1; i >= 0; --i)
            if (k[i].isWord("AS"))
                return textOrNumberOfType(toText(Seq(k.begin() + i + 1, k.end())));
    }
    return VType::Unknown;
}

// ---------------------------------------------------- operand parsing

struct Term {
    int begin = -1;      // first node
    int end = -1;        // one past the last node
    bool atomic = true;  // one operand, no operator of its own
    VType type = VType::Unknown;
};

bool functionKeyword(const QString& u)
{
    return inList(u, {"LEFT", "RIGHT"});
}

// One operand without signs starting at the significant node i; end = -1
// when none.
int parseOperand(const Seq& s, int i, bool caseIsPrimary, VType& type)
{
    const Node& n = s[i];
    switch (n.kind) {
    case Kind::String:
        type = VType::Text;
        return i + 1;
    case Kind::Number:
        type = VType::Number;
        return i + 1;
    case Kind::Variable:
        type = n.text.startsWith(QLatin1String("@@")) ? VType::Number : VType::Unknown;
        return i + 1;
    case Kind::Group: {
        type = inferSeq(n.kids);
        return i + 1;
    }
    case Kind::Word: {
        const QString u = n.upper();
        if (u == QLatin1String("CASE")) {
            if (!caseIsPrimary)
                return -1;
            int depth = 0;
            for (int k = i; k < int(s.size()); ++k) {
                if (s[k].isWord("CASE"))
                    ++depth;
                else if (s[k].isWord("END") && --depth == 0) {
                    type = VType::Unknown;
                    return k + 1;
                }
            }
            return -1;
        }
        if (u == QLatin1String("NULL")) {
            type = VType::Unknown;
            return i + 1;
        }
        const int g = nextSig(s, i + 1);
        const bool call = g >= 0 && s[g].kind == Kind::Group;
        if (isKeyword(n) && !(call && functionKeyword(u)))
            return -1;
        if (call) {
            type = callType(n, s[g]);
            return g + 1;
        }
        [[fallthrough]];
    }
    case Kind::Quoted: {
        int e = i + 1;
        while (e + 1 < int(s.size()) && s[e].kind == Kind::Dot && isName(s[e + 1]))
            e += 2;
        type = VType::Unknown;
        return e;
    }
    default:
        return -1;
    }
}

// One operand starting at the significant node i, signs included; end = -1
// when none.
int parsePrimary(const Seq& s, int i, bool caseIsPrimary, VType& type, bool& atomic)
{
    // Signs before the operand (- + ~), however many, are read in a loop.
    bool signs = false;
    bool numeric = false;
    while (s[i].isOp("-") || s[i].isOp("+") || s[i].isOp("~")) {
        signs = true;
        numeric = numeric || !s[i].isOp("+");
        i = nextSig(s, i + 1);
        if (i < 0)
            return -1;
    }
    const int e = parseOperand(s, i, caseIsPrimary, type);
    if (e < 0)
        return -1;
    if (numeric)
        type = VType::Number;
    if (signs)
        atomic = false;
    return e;
}

Term parseTerm(const Seq& s, int i, bool caseIsPrimary)
{
    Term t;
    bool atomic = true;
    VType type = VType::Unknown;
    int e = parsePrimary(s, i, caseIsPrimary, type, atomic);
    if (e < 0)
        return t;
    t.begin = i;
    for (;;) {
        const int k = nextSig(s, e);
        if (k < 0 || !(s[k].isOp("*") || s[k].isOp("/") || s[k].isOp("%")))
            break;
        const int m = nextSig(s, k + 1);
        if (m < 0)
            break;
        VType ignored;
        bool a2 = true;
        const int e2 = parsePrimary(s, m, caseIsPrimary, ignored, a2);
        if (e2 < 0)
            break;
        e = e2;
        atomic = false;
        type = VType::Number;
    }
    t.end = e;
    t.atomic = atomic;
    t.type = type;
    return t;
}

VType inferSeq(const Seq& s)
{
    const int a = nextSig(s, 0);
    if (a < 0 || s[a].isWord("SELECT"))
        return VType::Unknown;
    for (const Node& n : s)
        if (n.isOp("||"))
            return VType::Text;
    Term t = parseTerm(s, a, true);
    if (t.begin < 0)
        return VType::Unknown;
    VType type = t.type;
    for (;;) {
        const int k = nextSig(s, t.end);
        if (k < 0)
            return type;
        if (!(s[k].isOp("+") || s[k].isOp("-")))
            return VType::Unknown;
        const int m = nextSig(s, k + 1);
        if (m < 0)
            return VType::Unknown;
        t = parseTerm(s, m, true);
        if (t.begin < 0)
            return VType::Unknown;
        if (s[k].isOp("-"))
            type = VType::Number;
        else if (type == VType::Text || t.type == VType::Text)
            type = VType::Text;
        else if (!(type == VType::Number && t.type == VType::Number))
            type = VType::Unknown;
    }
}

// ------------------------------------------------------ level rewrites

struct Ctx {
    QString own;   // the connection's database (Schema::ownDatabase)
    QStringList databases;
};

// Compacting a level in place: the node at `from` becomes the next one kept,
// at `kept` (never after `from`).
void keep(Seq& s, int& kept, int from)
{
    if (kept != from)
        s[kept] = std::move(s[from]);
    ++kept;
}

// dbo.T -> T, [DB].DBO.T and DB..T -> DB.T (DB noted for attaching), or T
// when DB is the connection's own database. The level is compacted in one
// pass: the nodes kept move down over the ones taken out.
void stripOwners(Seq& s, Ctx& ctx)
{
    int w = 0;   // the level kept so far: s[0, w)
    int i = 0;
    while (i < int(s.size())) {
        if (!isName(s[i]) || (w > 0 && s[w - 1].kind == Kind::Dot)) {
            keep(s, w, i++);
            continue;
        }
        struct Part { int idx; int dotBefore; };
        std::vector<Part> parts{{i, -1}};
        int j = i;
        while (j + 1 < int(s.size()) && s[j + 1].kind == Kind::Dot) {
            if (j + 2 < int(s.size()) && isName(s[j + 2])) {
                parts.push_back({j + 2, j + 1});
                j += 2;
            } else if (j + 2 < int(s.size()) && s[j + 2].kind == Kind::Dot) {
                parts.push_back({-1, j + 1});   // empty owner of DB..T
                j += 1;
            } else {
                break;
            }
        }
        auto isDbo = [&](const Part& p) {
            return p.idx >= 0 && s[p.idx].name().compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
        };
        // The nodes [from, to) of the name i..j are taken out.
        int from = j + 1;
        int to = j + 1;
        if (parts.size() >= 2 && isDbo(parts[0])) {
            from = parts[0].idx;
            to = parts[1].dotBefore + 1;
        } else if (parts.size() >= 3 && (isDbo(parts[1]) || parts[1].idx < 0)) {
            const QString db = s[parts[0].idx].name();
            to = parts[1].idx < 0 ? parts[1].dotBefore + 1 : parts[1].idx + 1;
            if (!ctx.own.isEmpty() && db.trimmed().compare(ctx.own, Qt::CaseInsensitive) == 0) {
                from = parts[0].idx;
                to = parts[2].dotBefore + 1;
            } else {
                if (!ctx.databases.contains(db, Qt::CaseInsensitive))
                    ctx.databases << db;
                from = parts[1].dotBefore;
            }
        }
        for (int k = i; k <= j; ++k)
            if (k < from || k >= to)
                keep(s, w, k);
        i = j + 1;
    }
    s.resize(size_t(w));
}

// WITH (NOLOCK) and the like after a table, and (NOLOCK) alone, taken out;
// the level is compacted in one pass.
void stripHints(Seq& s)
{
    int w = 0;
    for (int i = 0; i < int(s.size()); ++i) {
        if (isHintGroup(s[i])) {
            const int p = prevSig(s, w - 1);
            if (p >= 0 && s[p].isWord("WITH")) {
                w = p;
                continue;
            }
            if (p >= 0 && isName(s[p]))
                continue;
        }
        keep(s, w, i);
    }
    s.resize(size_t(w));
}

Seq slice(const Seq& s, int a, int b) { return Seq(s.begin() + a, s.begin() + b); }

// The nodes of `from` moved to the end of `to`.
void append(Seq& to, Seq& from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// + between texts -> ||; between numbers stays; otherwise tsql_plus(a, b).
// `depth`: how deep the level nests before the pass; the result, how deep
// it nests after it. Each tsql_plus( ) or parenthesis wrapped around the
// chain so far nests it one level more; a chain that would nest deeper than
// kMaxNesting is refused. The level is rewritten in one pass, each chain in
// place of its terms.
int foldPlusPass(Seq& s, bool caseIsPrimary, int depth)
{
    int w = 0;   // the level rewritten so far: s[0, w)
    int result = depth;
    int i = 0;
    while (i < int(s.size())) {
        if (!s[i].significant()) {
            keep(s, w, i++);
            continue;
        }
        Term first = parseTerm(s, i, caseIsPrimary);
        if (first.begin < 0) {
            keep(s, w, i++);
            continue;
        }
        std::vector<Term> terms{first};
        std::vector<int> ops;
        bool anyPlus = false;
        for (;;) {
            const int k = nextSig(s, terms.back().end);
            if (k < 0 || !(s[k].isOp("+") || s[k].isOp("-")))
                break;
            const int m = nextSig(s, k + 1);
            if (m < 0)
                break;
            const Term t = parseTerm(s, m, caseIsPrimary);
            if (t.begin < 0)
                break;
            anyPlus = anyPlus || s[k].isOp("+");
            ops.push_back(k);
            terms.push_back(t);
        }
        const int chainEnd = terms.back().end;
        if (!anyPlus) {
            while (i < chainEnd)
                keep(s, w, i++);
            continue;
        }
        // The chain is rewritten in place of its terms while only its
        // operators change (a chain of || or of numbers, however long); once
        // a part of it goes into a group, it goes on in a list of its own
        // (acc), which takes the place of its terms at the end: the chain
        // never has more nodes at this level than its terms and operators.
        const int chainStart = w;
        bool inPlace = true;
        Seq acc;
        const auto put = [&](int from) {
            if (!inPlace) {
                acc.push_back(std::move(s[from]));
            } else {
                keep(s, w, from);
            }
        };
        const auto putRange = [&](int a, int b) {
            for (int k = a; k < b; ++k)
                put(k);
        };
        const auto putNew = [&](Node n) {
            if (inPlace)
                s[w++] = std::move(n);
            else
                acc.push_back(std::move(n));
        };
        const auto toList = [&] {
            if (!inPlace)
                return;
            acc.assign(std::make_move_iterator(s.begin() + chainStart), std::make_move_iterator(s.begin() + w));
            w = chainStart;
            inPlace = false;
        };
        putRange(terms[0].begin, terms[0].end);
        int accDepth = depth;   // at most as deep as the level
        const auto wrapped = [&accDepth] {
            if (++accDepth > kMaxNesting)
                syntaxError(QStringLiteral("+"));
        };
        VType accType = terms[0].type;
        bool accAtomic = terms[0].atomic;
        bool accConcat = false;
        for (size_t n = 0; n < ops.size(); ++n) {
            const Term& t = terms[n + 1];
            const int opIdx = ops[n];
            const bool minus = s[opIdx].isOp("-");
            if (minus || (accType == VType::Number && t.type == VType::Number)) {
                // before, the operator, after, the term: as they are.
                putRange(terms[n].end, t.end);
                if (minus)
                    accType = VType::Number;
                accAtomic = false;
                accConcat = false;
            } else if (accType == VType::Text || t.type == VType::Text) {
                if (!(accAtomic || accConcat)) {
                    wrapped();
                    toList();
                    acc = Seq{Node::group(std::move(acc))};
                }
                putRange(terms[n].end, opIdx);
                putNew(Node::make(Kind::Op, QStringLiteral("||")));
                putRange(opIdx + 1, t.begin);
                if (!t.atomic) {
                    accDepth = std::max(accDepth, depth + 1);
                    if (accDepth > kMaxNesting)
                        syntaxError(QStringLiteral("+"));
                    putNew(Node::group(Seq(std::make_move_iterator(s.begin() + t.begin),
                                           std::make_move_iterator(s.begin() + t.end))));
                } else {
                    putRange(t.begin, t.end);
                }
                accType = VType::Text;
                accAtomic = false;
                accConcat = true;
            } else {
                // tsql_plus(chain, term): the blanks around the operator go.
                wrapped();
                toList();
                acc.push_back(Node::make(Kind::Comma, QStringLiteral(",")));
                acc.push_back(space());
                putRange(t.begin, t.end);
                acc = Seq{word(QStringLiteral("tsql_plus")), Node::group(std::move(acc))};
                accType = VType::Unknown;
                accAtomic = true;
                accConcat = false;
            }
        }
        result = std::max(result, accDepth);
        if (!inPlace)
            for (Node& n : acc)
                s[w++] = std::move(n);
        i = chainEnd;
    }
    s.resize(size_t(w));
    return result;
}

int foldPlus(Seq& s, int depth)
{
    bool any = false;
    for (const Node& n : s)
        any = any || n.isOp("+");
    if (!any)
        return depth;
    depth = foldPlusPass(s, false, depth);   // inside CASE ... END first
    return foldPlusPass(s, true, depth);
}

bool positiveIntegerLiteral(const Seq& arg)
{
    const Seq t = trimmed(arg);
    if (t.size() != 1 || t[0].kind != Kind::Number)
        return false;
    bool ok = false;
    const qlonglong v = t[0].text.toLongLong(&ok);
    return ok && v >= 1;
}

// Function calls the embedded engine spells differently. True when it added
// the parentheses of a call.
bool rewriteFunctions(Seq& s)
{
    // Where a call's empty parentheses go (after the node at each index),
    // added once the level has been read.
    std::vector<int> calls;
    for (int i = 0; i < int(s.size()); ++i) {
        Node& n = s[i];
        if (n.kind == Kind::Variable) {
            const QString u = n.upper();
            if (u == QLatin1String("@@IDENTITY")) {
                s[i] = word(QStringLiteral("last_insert_rowid"), VType::Number);
                calls.push_back(i);
            } else if (u == QLatin1String("@@ROWCOUNT")) {
                s[i] = word(QStringLiteral("changes"), VType::Number);
                calls.push_back(i);
            }
            continue;
        }
        if (n.kind != Kind::Word || (i > 0 && s[i - 1].kind == Kind::Dot))
            continue;
        const QString u = n.upper();
        if (u == QLatin1String("CURRENT_TIMESTAMP")) {
            s[i] = word(QStringLiteral("tsql_getdate"));
            calls.push_back(i);
            continue;
        }
        const int g = nextSig(s, i + 1);
        if (g < 0 || s[g].kind != Kind::Group)
            continue;
        Node& call = s[g];
        auto args = splitArgs(call.kids);
        auto rename = [&](const char* to, VType t) {
            n.text = QString::fromLatin1(to);
            n.vtype = t;
        };
        if (u == QLatin1String("ISNULL")) {
            const VType t = callType(n, call);
            rename("IFNULL", t);
        } else if (u == QLatin1String("LEFT") && args.size() == 2) {
            rename("substr", VType::Text);
            args.insert(args.begin() + 1, Seq{Node::make(Kind::Number, QStringLiteral("1"))});
            call.kids = joinArgs(args);
        } else if (u == QLatin1String("RIGHT") && args.size() == 2) {
            rename("tsql_right", VType::Text);
        } else if (u == QLatin1String("LEN")) {
            rename("tsql_len", VType::Number);
        } else if (u == QLatin1String("SUBSTRING")) {
            if (args.size() == 3 && positiveIntegerLiteral(args[1]))
                rename("substr", VType::Text);
            else
                rename("tsql_substring", VType::Text);
        } else if (u == QLatin1String("CHARINDEX")) {
            rename("tsql_charindex", VType::Number);
        } else if (u == QLatin1String("GETDATE") || u == QLatin1String("SYSDATETIME")) {
            rename("tsql_getdate", VType::Unknown);
        } else if (u == QLatin1String("SCOPE_IDENTITY")) {
            rename("last_insert_rowid", VType::Number);
        } else if (inList(u, {"DATEADD", "DATEDIFF", "DATEPART"})) {
            rename(u == QLatin1String("DATEADD") ? "tsql_dateadd"
                   : u == QLatin1String("DATEDIFF") ? "tsql_datediff" : "tsql_datepart",
                   u == QLatin1String("DATEADD") ? VType::Unknown : VType::Number);
            const Seq part = trimmed(args.front());
            if (part.size() == 1 && part[0].kind == Kind::Word) {
                args.front() = Seq{stringNode(part[0].text)};
                call.kids = joinArgs(args);
            }
        } else if (inList(u, {"YEAR", "MONTH", "DAY"}) && args.size() == 1) {
            rename("tsql_datepart", VType::Number);
            args.front().insert(args.front().begin(), space());
            args.insert(args.begin(), Seq{stringNode(u.toLower())});
            call.kids = joinArgs(args);
        } else if (u == QLatin1String("CONVERT") && args.size() >= 2) {
            const QString type = toText(trimmed(args.front()));
            rename("tsql_convert", textOrNumberOfType(type));
            args.front() = Seq{stringNode(type)};
            call.kids = joinArgs(args);
        } else if (u == QLatin1String("CAST")) {
            const Seq& k = call.kids;
            int as = -1;
            for (int j = int(k.size()) - 1; j >= 0 && as < 0; --j)
                if (k[j].isWord("AS"))
                    as = j;
            if (as < 0)
                continue;
            const QString type = toText(trimmed(slice(k, as + 1, int(k.size()))));
            Seq value = trimmed(slice(k, 0, as));
            Seq kids{stringNode(type), Node::make(Kind::Comma, QStringLiteral(",")), space()};
            kids.insert(kids.end(), value.begin(), value.end());
            call.kids = std::move(kids);
            rename("tsql_convert", textOrNumberOfType(type));
        } else if (u == QLatin1String("REPLICATE")) {
            rename("tsql_replicate", VType::Text);
        } else if (u == QLatin1String("SPACE")) {
            rename("tsql_space", VType::Text);
        } else if (u == QLatin1String("STR")) {
            rename("tsql_str", VType::Text);
        } else if (u == QLatin1String("ROUND")) {
            rename("tsql_round", VType::Number);
        }
    }
    if (calls.empty())
        return false;
    Seq out;
    out.reserve(s.size() + calls.size());
    size_t c = 0;
    for (int i = 0; i < int(s.size()); ++i) {
        out.push_back(std::move(s[i]));
        if (c < calls.size() && calls[c] == i) {
            out.push_back(Node::group({}));
            ++c;
        }
    }
    s = std::move(out);
    return true;
}

[[noreturn]] void unsupported(const QString& near)
{
    syntaxError(near);
}

bool compoundWord(const Node& n)
{
    return n.isWord("UNION") || n.isWord("EXCEPT") || n.isWord("INTERSECT");
}

// A SELECT [DISTINCT | ALL] TOP n [PERCENT] at i: the nodes to drop
// ([from, to): TOP, its value, PERCENT and the blank after them) and the
// LIMIT that takes their place (empty for a PERCENT of 100 or more). False
// when the SELECT at i has no TOP. Refuses WITH TIES and a PERCENT below 100.
bool topOf(const Seq& s, int i, int& from, int& to, Seq& limit)
{
    if (!s[i].isWord("SELECT"))
        return false;
    int j = nextSig(s, i + 1);
    if (j >= 0 && (s[j].isWord("DISTINCT") || s[j].isWord("ALL")))
        j = nextSig(s, j + 1);
    if (j < 0 || !s[j].isWord("TOP"))
        return false;
    const int k = nextSig(s, j + 1);
    if (k < 0 || !(s[k].kind == Kind::Number || s[k].kind == Kind::Group || s[k].kind == Kind::Variable))
        unsupported(QStringLiteral("TOP"));
    const Node& value = s[k];
    int last = k;
    bool percent = false;
    int m = nextSig(s, k + 1);
    if (m >= 0 && s[m].isWord("PERCENT")) {
        percent = true;
        last = m;
        m = nextSig(s, m + 1);
    }
    if (m >= 0 && s[m].isWord("WITH")) {
        const int t = nextSig(s, m + 1);
        if (t >= 0 && s[t].isWord("TIES"))
            unsupported(QStringLiteral("TIES"));
    }
    if (percent) {
        const QString v = value.kind == Kind::Group ? toText(trimmed(value.kids)) : value.text;
        if (v.toDouble() < 100)
            unsupported(QStringLiteral("PERCENT"));
    }
    from = j;
    to = last + 1;
    if (to < int(s.size()) && s[to].kind == Kind::Space)
        ++to;
    limit.clear();
    if (!percent)
        limit = Seq{space(), word(QStringLiteral("LIMIT")), space(), value};
    return true;
}

// One member of a UNION / EXCEPT / INTERSECT: each SELECT TOP n in it, from
// the last, becomes SELECT * FROM (member LIMIT n). The levels this adds
// (one per such SELECT); more than `budget` are refused.
int topOfMember(Seq& m, int budget)
{
    int added = 0;
    for (int i = int(m.size()) - 1; i >= 0; --i) {
        int from = 0, to = 0;
        Seq limit;
        if (!topOf(m, i, from, to, limit))
            continue;
        m.erase(m.begin() + from, m.begin() + to);
        if (limit.empty())
            continue;
        if (++added > budget)
            syntaxError(QStringLiteral("TOP"));
        const int stop = prevSig(m, int(m.size()) - 1) + 1;
        Seq member(std::make_move_iterator(m.begin() + i), std::make_move_iterator(m.begin() + stop));
        append(member, limit);
        Seq repl{word(QStringLiteral("SELECT")), space(), Node::make(Kind::Op, QStringLiteral("*")), space(),
                 word(QStringLiteral("FROM")), space(), Node::group(std::move(member))};
        m.erase(m.begin() + i, m.begin() + stop);
        m.insert(m.begin() + i, std::make_move_iterator(repl.begin()), std::make_move_iterator(repl.end()));
    }
    return added;
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n, at this level:
// the LIMIT at the end of the level, or, in a member of UNION / EXCEPT /
// INTERSECT, around the member. The level is copied once. `depth`: how deep
// the level nests; the result, how deep it nests after.
int rewriteTop(Seq& s, int depth)
{
    bool compound = false;
    for (const Node& n : s)
        compound = compound || compoundWord(n);
    Seq out;
    if (!compound) {
        // Each TOP dropped; their LIMITs, from the last SELECT's, after the
        // level's last node.
        Seq limits;
        std::vector<std::pair<int, int>> drops;
        for (int i = int(s.size()) - 1; i >= 0; --i) {
            int from = 0, to = 0;
            Seq limit;
            if (topOf(s, i, from, to, limit)) {
                drops.emplace_back(from, to);
                append(limits, limit);
            }
        }
        if (drops.empty())
            return depth;
        out.reserve(s.size() + limits.size());
        std::reverse(drops.begin(), drops.end());
        size_t d = 0;
        for (int i = 0; i < int(s.size()); ++i) {
            while (d < drops.size() && drops[d].second <= i)
                ++d;
            if (d < drops.size() && i >= drops[d].first)
                continue;
            out.push_back(std::move(s[i]));
        }
        const int end = prevSig(out, int(out.size()) - 1);
        out.insert(out.begin() + end + 1, std::make_move_iterator(limits.begin()),
                   std::make_move_iterator(limits.end()));
        s = std::move(out);
        return depth;
    }
    // Members end at each UNION / EXCEPT / INTERSECT; the last one before its
    // ORDER BY.
    out.reserve(s.size());
    int result = depth;
    int b = 0;
    for (;;) {
        int e = b;
        while (e < int(s.size()) && !compoundWord(s[e]))
            ++e;
        const bool lastMember = e == int(s.size());
        if (lastMember) {
            const int select = [&] {
                for (int k = b; k < e; ++k)
                    if (s[k].isWord("SELECT"))
                        return k;
                return e;
            }();
            for (int k = select + 1; k < e; ++k)
                if (s[k].isWord("ORDER")) {
                    e = k;
                    break;
                }
        }
        Seq member(std::make_move_iterator(s.begin() + b), std::make_move_iterator(s.begin() + e));
        // Blanks before the word that ends the member stay outside it.
        const int stop = prevSig(member, int(member.size()) - 1) + 1;
        Seq trailing(std::make_move_iterator(member.begin() + stop), std::make_move_iterator(member.end()));
        member.erase(member.begin() + stop, member.end());
        result = std::max(result, depth + topOfMember(member, kMaxNesting - depth));
        append(out, member);
        append(out, trailing);
        if (lastMember) {
            for (int k = e; k < int(s.size()); ++k)
                out.push_back(std::move(s[k]));
            break;
        }
        out.push_back(std::move(s[e]));
        b = e + 1;
    }
    s = std::move(out);
    return result;
}

// N'x' -> 'x'; the binary literal 0x0A1B -> X'0A1B' (SQLite reads 0x... as an integer).
void plainLiterals(Seq& s)
{
    for (Node& n : s) {
        if (n.kind == Kind::String && !n.text.startsWith(QLatin1Char('\'')))
            n.text.remove(0, 1);
        else if (n.kind == Kind::Number && n.text.size() >= 2 && n.text[0] == QLatin1Char('0')
                 && (n.text[1] == QLatin1Char('x') || n.text[1] == QLatin1Char('X'))) {
            QString hex = n.text.mid(2);
            if (hex.size() % 2 != 0)
                hex.prepend(QLatin1Char('0'));
            n.text = QStringLiteral("X'") + hex + QLatin1Char('\'');
        }
    }
}

// Text literals compared with something compare without regard to case or
// trailing blanks.
void collateLiterals(Seq& s, bool statementLevel)
{
    for (Node& n : s)
        if (n.kind == Kind::Group)
            collateLiterals(n.kids, false);
    // Between UPDATE ... SET and WHERE an "=" assigns: no collation there.
    bool assigning = false;
    std::vector<int> collated;   // the literals that get the collation
    const int f = nextSig(s, 0);
    const bool update = statementLevel && f >= 0 && s[f].isWord("UPDATE");
    for (int i = 0; i < int(s.size()); ++i) {
        const Node& n = s[i];
        if (update && n.isWord("SET"))
            assigning = true;
        else if (update && (n.isWord("WHERE") || n.isWord("FROM")))
            assigning = false;
        if (n.kind != Kind::String)
            continue;
        const int p = prevSig(s, i - 1);
        const int q = nextSig(s, i + 1);
        if (p >= 0 && (s[p].isWord("LIKE") || s[p].isWord("ESCAPE")))
            continue;
        const bool prevCmp = p >= 0 && isCompare(s[p]);
        const bool nextCmp = q >= 0 && isCompare(s[q]);
        const bool nextArith = q >= 0 && isArith(s[q]);
        const bool prevArith = p >= 0 && isArith(s[p]);
        const bool nextCollate = q >= 0 && s[q].isWord("COLLATE");
        // Without letters or a trailing blank, letter case and padding cannot
        // matter; leaving such a literal bare keeps numeric columns' indexes usable.
        const QString value = n.stringValue();
        bool letters = value.endsWith(QLatin1Char(' '));
        for (QChar c : value)
            letters = letters || c.isLetter();
        if (!letters || assigning || nextCollate || !((prevCmp && !nextArith) || (nextCmp && !prevArith)))
            continue;
        collated.push_back(i);
    }
    if (collated.empty())
        return;
    // The collation after each of those literals: the level grows once at
    // its end (in the room it has, as a rule) and its nodes move back to
    // their places from the last.
    const int size = int(s.size());
    s.resize(s.size() + 4 * collated.size());
    int w = int(s.size());
    size_t c = collated.size();
    for (int i = size - 1; i >= 0; --i) {
        if (c > 0 && collated[c - 1] == i) {
            s[--w] = word(QString::fromLatin1(kTextCollation));
            s[--w] = space();
            s[--w] = word(QStringLiteral("COLLATE"));
            s[--w] = space();
            --c;
        }
        if (--w != i)
            s[w] = std::move(s[i]);
    }
}

// SQLite reads no NUL inside a statement: a literal holding U+0000 becomes
// (CAST(X'<its UTF-8 bytes>' AS TEXT)), the same text built from its bytes
// (one node whatever its length, so no limit on arguments or depth applies).
void carryNul(Seq& s)
{
    for (Node& n : s) {
        if (n.kind == Kind::Group) {
            carryNul(n.kids);
            continue;
        }
        if (n.kind != Kind::String || !n.text.contains(QChar(0)))
            continue;
        const QString bytes = QString::fromLatin1(n.stringValue().toUtf8().toHex().toUpper());
        Seq cast{Node::make(Kind::Number, QStringLiteral("X'") + bytes + QLatin1Char('\'')), space(),
                 word(QStringLiteral("AS")), space(), word(QStringLiteral("TEXT"))};
        n = Node::group({word(QStringLiteral("CAST")), Node::group(std::move(cast))});
    }
}

// Rewrites a level and the levels inside it; how deep the result nests
// (0: no parentheses). The rewrite may wrap parts of a level in parentheses
// of its own; a result deeper than kMaxNesting is refused.
int rewriteLevel(Seq& s, Ctx& ctx)
{
    int depth = 0;
    for (Node& n : s)
        if (n.kind == Kind::Group)
            depth = std::max(depth, 1 + rewriteLevel(n.kids, ctx));
    stripOwners(s, ctx);
    stripHints(s);
    depth = foldPlus(s, depth);
    if (rewriteFunctions(s))
        depth = std::max(depth, 1);
    depth = rewriteTop(s, depth);
    plainLiterals(s);
    if (depth > kMaxNesting)
        syntaxError(QStringLiteral("("));
    return depth;
}

// ------------------------------------------------- CREATE / ALTER TABLE

bool isTextType(const QString& upper)
{
    return inList(upper, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"});
}

// Drops the words from index `from` on (nodes before it keep their places),
// and a blank after one that follows another blank; the list is copied once.
void dropWords(Seq& s, std::initializer_list<const char*> words, int from = 0)
{
    Seq out;
    out.reserve(s.size());
    for (int i = 0; i < int(s.size()); ++i) {
        if (i >= from && s[i].kind == Kind::Word && inList(s[i].upper(), words)) {
            if (i + 1 < int(s.size()) && s[i + 1].kind == Kind::Space && !out.empty() && out.back().kind == Kind::Space)
                ++i;
            continue;
        }
        out.push_back(std::move(s[i]));
    }
    s = std::move(out);
}

// "PRIMARY KEY" -> "UNIQUE" (the identity column takes the primary key).
void primaryToUnique(Seq& s)
{
    Seq out;
    out.reserve(s.size());
    for (int i = 0; i < int(s.size()); ++i) {
        if (s[i].isWord("PRIMARY")) {
            const int k = nextSig(s, i + 1);
            if (k >= 0 && s[k].isWord("KEY")) {
                out.push_back(word(QStringLiteral("UNIQUE")));
                i = k;
                continue;
            }
        }
        out.push_back(std::move(s[i]));
    }
    s = std::move(out);
}

// A name as SQLite reads it inside text the rewrite writes whole: bare when
// it is a plain word, else between brackets, or, when it holds a "]" (which
// SQLite's brackets cannot hold), between double quotes (a quote doubled).
QString sqliteName(const QString& name)
{
    bool plain = !name.isEmpty();
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    if (plain)
        return name;
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString constraintName(const QString& column)
{
    return sqliteName(QString::fromLatin1(kLengthCheckPrefix) + column);
}

// One column definition of CREATE TABLE / ALTER TABLE ADD.
Seq rewriteColumn(const Seq& item, bool identityTakesKey)
{
    Seq c = item;
    const int nameIdx = nextSig(c, 0);
    if (nameIdx < 0 || !isName(c[nameIdx]))
        return c;
    // IDENTITY is a reserved word: an item that starts with it names no column.
    if (c[nameIdx].isWord("IDENTITY"))
        syntaxError(c[nameIdx].text);
    const Node nameNode = c[nameIdx];
    dropWords(c, {"CLUSTERED", "NONCLUSTERED", "ROWGUIDCOL"}, nameIdx + 1);
    // Found after the name, so that erasing it and its seed leaves the name
    // (and every index up to it) where it was.
    int identity = -1;
    for (int i = nameIdx + 1; i < int(c.size()); ++i)
        if (c[i].isWord("IDENTITY"))
            identity = i;
    if (identity >= 0) {
        // name INTEGER PRIMARY KEY AUTOINCREMENT + the other constraints.
        int end = identity + 1;
        const int g = nextSig(c, end);
        if (g >= 0 && c[g].kind == Kind::Group)
            end = g + 1;
        c.erase(c.begin() + identity, c.begin() + end);
        const int typeIdx = nextSig(c, nameIdx + 1);
        if (typeIdx >= 0 && c[typeIdx].kind == Kind::Word && !isKeyword(c[typeIdx])) {
            int typeEnd = typeIdx + 1;
            const int tg = nextSig(c, typeEnd);
            if (tg >= 0 && c[tg].kind == Kind::Group)
                typeEnd = tg + 1;
            c.erase(c.begin() + typeIdx, c.begin() + typeEnd);
        }
        for (int i = 0; i < int(c.size()); ++i)
            if (c[i].isWord("PRIMARY")) {
                int k = nextSig(c, i + 1);
                int from = i;
                const int p = prevSig(c, i - 1);
                if (p >= 0 && p > nameIdx) {
                    const int pp = prevSig(c, p - 1);
                    if (pp >= 0 && c[pp].isWord("CONSTRAINT"))
                        from = pp;
                }
                if (k >= 0 && c[k].isWord("KEY")) {
                    c.erase(c.begin() + from, c.begin() + k + 1);
                    break;
                }
            }
        const Seq add{space(), word(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"))};
        c.insert(c.begin() + nameIdx + 1, add.begin(), add.end());
        return c;
    }
    if (identityTakesKey)
        primaryToUnique(c);
    const int typeIdx = nextSig(c, nameIdx + 1);
    if (typeIdx >= 0 && c[typeIdx].kind == Kind::Word && isDateType(c[typeIdx].text)) {
        // The server reads the default of a date column as a date.
        for (int i = typeIdx + 1; i < int(c.size()); ++i)
            if (c[i].isWord("DEFAULT"))
                if (const int v = nextSig(c, i + 1); v >= 0)
                    convertDateLiteral(c[v]);
    }
    if (typeIdx < 0 || c[typeIdx].kind != Kind::Word || !isTextType(c[typeIdx].upper()))
        return c;
    int typeEnd = typeIdx + 1;
    int length = -1;
    const int tg = nextSig(c, typeEnd);
    if (tg >= 0 && c[tg].kind == Kind::Group) {
        typeEnd = tg + 1;
        const Seq inner = trimmed(c[tg].kids);
        if (inner.size() == 1 && inner[0].kind == Kind::Number)
            length = inner[0].text.toInt();
    }
    bool hasCollate = false;
    for (int i = typeEnd; i < int(c.size()); ++i)
        if (c[i].isWord("COLLATE")) {
            hasCollate = true;
            const int v = nextSig(c, i + 1);
            if (v >= 0)
                c[v] = word(QString::fromLatin1(kTextCollation));
        }
    if (!hasCollate) {
        const Seq add{space(), word(QStringLiteral("COLLATE")), space(), word(QString::fromLatin1(kTextCollation))};
        c.insert(c.begin() + typeEnd, add.begin(), add.end());
    }
    if (length >= 0) {
        const QString cname = QString::fromLatin1(kLengthCheckPrefix) + nameNode.name();
        bool present = false;
        for (const Node& n : c)
            present = present || (isName(n) && n.name().compare(cname, Qt::CaseInsensitive) == 0);
        if (!present) {
            const int last = prevSig(c, int(c.size()) - 1);
            const QString check = QStringLiteral("CONSTRAINT %1 CHECK (length(%2) <= %3)")
                                      .arg(constraintName(nameNode.name()),
                                           nameNode.name().contains(QLatin1Char(']')) ? sqliteName(nameNode.name())
                                                                                       : nameNode.text)
                                      .arg(length);
            const Seq add{space(), word(check)};
            c.insert(c.begin() + last + 1, add.begin(), add.end());
        }
    }
    return c;
}

bool isTableConstraint(const Seq& item)
{
    const int i = nextSig(item, 0);
    return i >= 0 && item[i].kind == Kind::Word
        && inList(item[i].upper(), {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "INDEX"});
}

void rewriteCreateTable(Seq& s)
{
    int g = -1;
    for (int i = 0; i < int(s.size()); ++i) {
        if (s[i].isWord("AS"))
            return;
        if (s[i].kind == Kind::Group) {
            g = i;
            break;
        }
    }
    if (g < 0)
        return;
    // ON [PRIMARY], TEXTIMAGE_ON [PRIMARY] and the like after the column list.
    s.erase(s.begin() + g + 1, s.end());
    std::vector<Seq> items = splitArgs(s[g].kids);
    bool identity = false;
    for (const Seq& item : items)
        for (const Node& n : item)
            identity = identity || n.isWord("IDENTITY");
    for (Seq& item : items) {
        if (isTableConstraint(item)) {
            dropWords(item, {"CLUSTERED", "NONCLUSTERED"});
            // WITH (PAD_INDEX = OFF ...) ON [PRIMARY]
            for (int i = 0; i < int(item.size()); ++i)
                if (item[i].isWord("WITH") || item[i].isWord("ON")) {
                    const int k = nextSig(item, i + 1);
                    if (k >= 0 && (item[k].kind == Kind::Group || item[k].kind == Kind::Quoted)
                        && !(item[i].isWord("ON") && item[k].kind == Kind::Group)) {
                        item.erase(item.begin() + i, item.begin() + k + 1);
                        --i;
                    }
                }
            if (identity)
                primaryToUnique(item);
        } else {
            item = rewriteColumn(item, identity);
        }
    }
    s[g].kids = joinArgs(items);
}

// ALTER TABLE t ADD c1 type, c2 type -> one ALTER TABLE ... ADD per column.
void rewriteAlterTable(Seq& s)
{
    int add = -1;
    for (int i = 0; i < int(s.size()); ++i)
        if (s[i].isWord("ADD")) {
            add = i;
            break;
        }
    if (add < 0)
        return;
    const Seq rest = slice(s, add + 1, int(s.size()));
    if (isTableConstraint(rest))
        return;
    const Seq head = slice(s, 0, add + 1);
    Seq out;
    for (const Seq& item : splitArgs(rest)) {
        if (!out.empty())
            out.push_back(Node::make(Kind::Semi, QStringLiteral(";")));
        out.insert(out.end(), head.begin(), head.end());
        const Seq col = rewriteColumn(item, false);
        if (col.empty() || col.front().kind != Kind::Space)
            out.push_back(space());
        out.insert(out.end(), col.begin(), col.end());
    }
    s = std::move(out);
}

// Statement-level forms of the first keyword.
void rewriteStatement(Seq& s)
{
    const int f = nextSig(s, 0);
    if (f < 0)
        return;
    const QString first = s[f].upper();
    const int second = nextSig(s, f + 1);
    if (first == QLatin1String("DELETE")) {
        if (second >= 0 && !s[second].isWord("FROM")) {
            const Seq add{word(QStringLiteral("FROM")), space()};
            s.insert(s.begin() + second, add.begin(), add.end());
        }
    } else if (first == QLatin1String("INSERT")) {
        if (second >= 0 && !s[second].isWord("INTO")) {
            const Seq add{word(QStringLiteral("INTO")), space()};
            s.insert(s.begin() + second, add.begin(), add.end());
        }
    } else if (first == QLatin1String("TRUNCATE")) {
        if (second >= 0 && s[second].isWord("TABLE")) {
            s[f] = word(QStringLiteral("DELETE"));
            s[second] = word(QStringLiteral("FROM"));
        }
    } else if (first == QLatin1String("CREATE") && second >= 0 && s[second].isWord("TABLE")) {
        rewriteCreateTable(s);
    } else if (first == QLatin1String("ALTER") && second >= 0 && s[second].isWord("TABLE")) {
        rewriteAlterTable(s);
    }
}

// Declared type of a select-list item (the nodes [b, e) of s) that is a
// conversion to DECIMAL or NUMERIC, as rewritten (tsql_convert('DECIMAL(14,2)',
// x)), alone or as the first argument of IFNULL/COALESCE and followed only by
// its alias; empty for any other item. The item is read where it lies.
QString decimalTypeOf(const Seq& in, int b, int e)
{
    const Seq* s = &in;
    for (;;) {
        const int f = sigIn(*s, b, e);
        const int g = f < 0 ? -1 : sigIn(*s, f + 1, e);
        if (g < 0 || (*s)[f].kind != Kind::Word || (*s)[g].kind != Kind::Group)
            return QString();
        // What follows the call: nothing, or an alias.
        int rest = 0;
        bool alias = true;
        for (int k = sigIn(*s, g + 1, e); k >= 0; k = sigIn(*s, k + 1, e)) {
            ++rest;
            const Node& n = (*s)[k];
            alias = alias && (n.isWord("AS") || n.kind == Kind::Word || n.kind == Kind::Quoted || n.kind == Kind::String);
        }
        if (!alias || rest > 2)
            return QString();
        const QString u = (*s)[f].upper();
        const Seq& kids = (*s)[g].kids;
        // The first argument, and whether there is a second.
        int comma = 0;
        while (comma < int(kids.size()) && kids[comma].kind != Kind::Comma)
            ++comma;
        if (u == QLatin1String("IFNULL") || u == QLatin1String("COALESCE")) {
            s = &kids;
            b = 0;
            e = comma;
            continue;
        }
        if (u != QLatin1String("TSQL_CONVERT") || comma == int(kids.size()))
            return QString();
        const int type = sigIn(kids, 0, comma);
        if (type < 0 || sigIn(kids, type + 1, comma) >= 0 || kids[type].kind != Kind::String)
            return QString();
        const QString text = kids[type].stringValue().trimmed();
        QString base = text.section(QLatin1Char('('), 0, 0).trimmed().toUpper();
        base.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC") ? text : QString();
    }
}

// Statement::columnTypes of a rewritten statement.
QStringList decimalColumnTypes(const Seq& s)
{
    int k = nextSig(s, 0);
    if (k < 0 || !s[k].isWord("SELECT"))
        return {};
    k = nextSig(s, k + 1);
    if (k >= 0 && (s[k].isWord("DISTINCT") || s[k].isWord("ALL")))
        k = nextSig(s, k + 1);
    if (k < 0)
        return {};
    QStringList types;
    bool any = false;
    int item = k;   // where the item being read starts
    auto close = [&](int end) {
        const int last = prevSig(s, end - 1);
        if (last >= item && s[last].isOp("*"))
            return false;
        types << decimalTypeOf(s, item, end);
        any = any || !types.last().isEmpty();
        item = end + 1;
        return true;
    };
    for (; k >= 0 && k < int(s.size()); ++k) {
        const Node& n = s[k];
        if (n.kind == Kind::Word
            && inList(n.upper(), {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                                  "INTERSECT", "LIMIT"}))
            break;
        if (n.kind == Kind::Semi)
            break;
        if (n.kind == Kind::Comma && !close(k))
            return {};
    }
    if (!close(k))
        return {};
    return any ? types : QStringList();
}

// ----------------------------------------------------------- batches

class Splitter {
public:
    // The batch's tree is taken: each statement's nodes move out of it as
    // the statement is read.
    Splitter(Seq s, Schema* schema) : s_(std::move(s)), schema_(schema) {}

    QVector<Statement> all()
    {
        QVector<Statement> out;
        while (parseOne(out, false)) {}
        return out;
    }

private:
    Seq s_;
    Schema* schema_;
    int pos_ = 0;

    Ctx context() const
    {
        Ctx ctx;
        if (schema_)
            ctx.own = schema_->ownDatabase().trimmed();
        return ctx;
    }
    int depth_ = 0;   // IF and BEGIN ... END blocks being read

    // One more block inside the ones being read; past kMaxNesting the batch
    // is refused.
    class Nested {
    public:
        Nested(int& depth, const QString& near) : depth_(depth)
        {
            if (++depth_ > kMaxNesting) {
                --depth_;
                syntaxError(near);
            }
        }
        ~Nested() { --depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        int& depth_;
    };

    int size() const { return int(s_.size()); }

    // The nodes [a, b) of the batch, moved out of it (nothing reads them there
    // again). The rest of the batch (a whole long statement, as a rule) keeps
    // the list it lies in, the nodes before it taken out; the batch is then
    // read to its end.
    Seq take(int a, int b)
    {
        if (b < size())
            return Seq(std::make_move_iterator(s_.begin() + a), std::make_move_iterator(s_.begin() + b));
        s_.erase(s_.begin(), s_.begin() + a);
        return std::exchange(s_, Seq());
    }

    // The text of a statement without the blanks and comments at either end.
    static QString trimmedText(const Seq& s)
    {
        QString out;
        const int a = nextSig(s, 0);
        for (int k = a, b = prevSig(s, int(s.size()) - 1); a >= 0 && k <= b; ++k)
            appendText(out, s[k]);
        return out;
    }

    // Next significant node that is not a ";".
    int skipToStatement()
    {
        for (;;) {
            const int k = nextSig(s_, pos_);
            if (k < 0) {
                pos_ = size();
                return -1;
            }
            if (s_[k].kind == Kind::Semi) {
                pos_ = k + 1;
                continue;
            }
            pos_ = k;
            return k;
        }
    }

    // End (exclusive) of the plain statement that starts at b.
    int endOf(int b) const
    {
        const QString first = s_[b].kind == Kind::Word ? s_[b].upper() : QString();
        const int second = nextSig(s_, b + 1);
        const bool routine = first == QLatin1String("CREATE") && second >= 0
            && inList(s_[second].upper(), {"PROCEDURE", "PROC", "TRIGGER", "FUNCTION"});
        bool sawSet = false;
        bool sawSource = false;
        int caseDepth = 0;
        for (int k = b + 1; k < size(); ++k) {
            const Node& n = s_[k];
            if (n.kind == Kind::Semi)
                return k;
            if (n.kind != Kind::Word)
                continue;
            const QString u = n.upper();
            if (u == QLatin1String("CASE")) {
                ++caseDepth;
                continue;
            }
            if (u == QLatin1String("END")) {
                if (caseDepth > 0) {
                    --caseDepth;
                    continue;
                }
                if (!routine)
                    return k;
                continue;
            }
            if (u == QLatin1String("ELSE") && caseDepth == 0 && !routine)
                return k;
            if (u == QLatin1String("VALUES"))
                sawSource = true;
            if (!isStarter(u) || routine || s_[k - 1].kind == Kind::Dot)
                continue;
            const int p = prevSig(s_, k - 1);
            const QString prev = p >= 0 && s_[p].kind == Kind::Word ? s_[p].upper() : QString();
            if (u == QLatin1String("SELECT")) {
                if (inList(prev, {"UNION", "ALL", "EXCEPT", "INTERSECT", "AS"}) || first == QLatin1String("WITH")
                    || (first == QLatin1String("INSERT") && !sawSource)) {
                    sawSource = true;
                    continue;
                }
            } else if (u == QLatin1String("SET")) {
                if (first == QLatin1String("UPDATE") && !sawSet) {
                    sawSet = true;
                    continue;
                }
            } else if (inList(u, {"INSERT", "UPDATE", "DELETE"})) {
                if (inList(prev, {"ON", "FOR", "AFTER", "OF"}) || (p >= 0 && s_[p].kind == Kind::Comma))
                    continue;
            } else if (u == QLatin1String("DROP")) {
                if (first == QLatin1String("ALTER"))
                    continue;
            }
            return k;
        }
        return size();
    }

    Statement sqlStatement(Seq nodes) const
    {
        const QString source = toText(nodes);
        Ctx ctx = context();
        rewriteLevel(nodes, ctx);
        finishLiterals(nodes, true);
        rewriteStatement(nodes);
        Statement st;
        st.kind = Statement::Sql;
        st.sql = trimmedText(nodes);
        st.databases = ctx.databases;
        st.columnTypes = decimalColumnTypes(nodes);
        st.source = source;
        return st;
    }

    // The passes that read a whole statement: dates by what the literals
    // meet, collations of compared texts, NULs carried by expressions.
    void finishLiterals(Seq& nodes, bool statementLevel) const
    {
        convertDateLiterals(nodes, schema_);
        collateLiterals(nodes, statementLevel);
        carryNul(nodes);
    }

    static Statement simple(Statement::Kind kind)
    {
        Statement st;
        st.kind = kind;
        return st;
    }

    // Optional TRAN/TRANSACTION/WORK and transaction name after BEGIN, COMMIT, ROLLBACK.
    bool eatTransactionWords(bool requireTran)
    {
        int k = nextSig(s_, pos_);
        bool tran = false;
        if (k >= 0 && s_[k].kind == Kind::Word
            && inList(s_[k].upper(), {"TRAN", "TRANSACTION", "TRANS", "WORK"})) {
            tran = true;
            pos_ = k + 1;
            k = nextSig(s_, pos_);
        }
        if (requireTran && !tran)
            return false;
        if (tran && k >= 0
            && ((s_[k].kind == Kind::Word && !isStarter(s_[k].upper()) && !s_[k].isWord("ELSE")
                 && !s_[k].isWord("END"))
                || s_[k].kind == Kind::Quoted || s_[k].kind == Kind::Variable))
            pos_ = k + 1;
        return true;
    }

    QVariant literal(const Seq& arg) const
    {
        Seq t = trimmed(arg);
        // @name = value
        if (t.size() >= 2 && t[0].kind == Kind::Variable) {
            const int eq = nextSig(t, 1);
            if (eq >= 0 && t[eq].isOp("="))
                t = trimmed(slice(t, eq + 1, int(t.size())));
        }
        if (!t.empty() && t.back().isWord("OUTPUT"))
            t = trimmed(slice(t, 0, int(t.size()) - 1));
        if (t.empty() || (t.size() == 1 && (t[0].isWord("NULL") || t[0].isWord("DEFAULT"))))
            return QVariant();
        if (t.size() == 1 && t[0].kind == Kind::String)
            return t[0].stringValue();
        bool negative = false;
        if (t.size() >= 2 && (t[0].isOp("-") || t[0].isOp("+"))) {
            negative = t[0].isOp("-");
            t = trimmed(slice(t, 1, int(t.size())));
        }
        if (t.size() == 1 && t[0].kind == Kind::Number) {
            bool ok = false;
            const qlonglong v = t[0].text.toLongLong(&ok);
            if (ok)
                return QVariant(negative ? -v : v);
            const double d = t[0].text.toDouble();
            return QVariant(negative ? -d : d);
        }
        if (t.size() == 1 && isName(t[0]))
            return t[0].name();
        syntaxError(toText(t));
    }

    void parseExec(QVector<Statement>& out)
    {
        int k = nextSig(s_, pos_);
        if (k >= 0 && s_[k].kind == Kind::Group) {
            // EXEC('...' + '...'): the text is a batch of its own.
            QString text;
            for (const Node& n : s_[k].kids) {
                if (n.kind == Kind::String)
                    text += n.stringValue();
                else if (n.significant() && !n.isOp("+"))
                    syntaxError(n.text);
            }
            pos_ = k + 1;
            out += translate(text, schema_);
            return;
        }
        if (k < 0 || !isName(s_[k]))
            syntaxError(QStringLiteral("EXEC"));
        Statement st = simple(Statement::Exec);
        // [db.][owner.]procedure: the last part is the procedure.
        int e = k;
        st.procedure = s_[k].name();
        while (e + 2 < size() && s_[e + 1].kind == Kind::Dot) {
            if (isName(s_[e + 2])) {
                e += 2;
            } else if (s_[e + 2].kind == Kind::Dot && e + 3 < size() && isName(s_[e + 3])) {
                e += 3;
            } else {
                break;
            }
            st.procedure = s_[e].name();
        }
        const int end = endOf(k);
        const Seq args = slice(s_, e + 1, end);
        if (nextSig(args, 0) >= 0)
            for (const Seq& a : splitArgs(args))
                st.args << literal(a);
        pos_ = end;
        out << st;
    }

    QVector<Statement> parseBranch()
    {
        QVector<Statement> out;
        if (!parseOne(out, false))
            syntaxError(QStringLiteral("IF"));
        return out;
    }

    void parseIf(QVector<Statement>& out)
    {
        const Nested nested(depth_, QStringLiteral("IF"));
        const int c0 = pos_;
        int c1 = c0;
        for (; c1 < size(); ++c1)
            if (s_[c1].kind == Kind::Word && isStarter(s_[c1].upper()) && !s_[c1].isWord("SELECT"))
                break;
        Seq cond = trimmed(take(c0, c1));
        if (cond.empty())
            syntaxError(QStringLiteral("IF"));
        Statement st = simple(Statement::If);
        int a = 0;
        if (cond[0].isWord("NOT")) {
            const int e = nextSig(cond, 1);
            const int g = e >= 0 ? nextSig(cond, e + 1) : -1;
            if (e >= 0 && cond[e].isWord("EXISTS") && g == int(cond.size()) - 1 && cond[g].kind == Kind::Group) {
                st.negate = true;
                a = e;
            }
        }
        Seq probe{word(QStringLiteral("SELECT")), space(), Node::make(Kind::Number, QStringLiteral("1")), space(),
                  word(QStringLiteral("WHERE")), space()};
        probe.insert(probe.end(), cond.begin() + a, cond.end());
        Ctx ctx = context();
        rewriteLevel(probe, ctx);
        finishLiterals(probe, false);
        st.sql = toText(probe);
        st.databases = ctx.databases;
        pos_ = c1;
        st.thenBranch = parseBranch();
        const int k = skipToStatement();
        if (k >= 0 && s_[k].isWord("ELSE")) {
            pos_ = k + 1;
            st.elseBranch = parseBranch();
        }
        out << st;
    }

    // One statement (or a BEGIN ... END block) into out; false at the end.
    bool parseOne(QVector<Statement>& out, bool insideBlock)
    {
        const int k = skipToStatement();
        if (k < 0)
            return false;
        const Node& n = s_[k];
        const QString u = n.kind == Kind::Word ? n.upper() : QString();
        if (u == QLatin1String("END") || u == QLatin1String("ELSE")) {
            if (insideBlock && u == QLatin1String("END"))
                return false;
            syntaxError(n.text);
        }
        pos_ = k + 1;
        if (u == QLatin1String("GO") || u == QLatin1String("USE") || u == QLatin1String("PRINT")) {
            if (u != QLatin1String("GO"))
                pos_ = endOf(k);
            else if (const int c = nextSig(s_, pos_); c >= 0 && s_[c].kind == Kind::Number)
                pos_ = c + 1;
            out << simple(Statement::NoOp);
            return true;
        }
        if (u == QLatin1String("SET")) {
            const int v = nextSig(s_, pos_);
            if (v >= 0 && s_[v].kind == Kind::Variable)
                syntaxError(s_[v].text);
            pos_ = endOf(k);
            out << simple(Statement::NoOp);
            return true;
        }
        if (u == QLatin1String("BEGIN")) {
            if (eatTransactionWords(true)) {
                out << simple(Statement::Begin);
                return true;
            }
            // BEGIN ... END block
            const Nested nested(depth_, n.text);
            while (parseOne(out, true)) {}
            const int e = nextSig(s_, pos_);
            if (e < 0 || !s_[e].isWord("END"))
                syntaxError(QStringLiteral("BEGIN"));
            pos_ = e + 1;
            return true;
        }
        if (u == QLatin1String("COMMIT") || u == QLatin1String("ROLLBACK")) {
            eatTransactionWords(false);
            out << simple(u == QLatin1String("COMMIT") ? Statement::Commit : Statement::Rollback);
            return true;
        }
        if (u == QLatin1String("EXEC") || u == QLatin1String("EXECUTE")) {
            parseExec(out);
            return true;
        }
        if (u == QLatin1String("IF")) {
            parseIf(out);
            return true;
        }
        if (inList(u, {"DECLARE", "WHILE", "RETURN", "SAVE"}))
            syntaxError(n.text);
        const int end = endOf(k);
        out << sqlStatement(take(k, end));
        pos_ = end;
        return true;
    }
};

} // namespace

QVector<Statement> translate(const QString& tsql, Schema* schema)
{
    Seq tree = parse(tsql);
    forSqlite(tree);
    return Splitter(std::move(tree), schema).all();
}

} // namespace ado::tsql
