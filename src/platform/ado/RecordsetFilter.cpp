/*
 * Turns filter criteria into a tree of nodes by recursive descent and tests rows against it. The
 * nodes sit in one vector and refer to each other by index, children before their parent. The
 * reading methods share one position in the text, which only moves forward. Column names and
 * literals are settled while parsing, so testing a row only fetches values through a callback and
 * compares them.
 */
#include "platform/ado/RecordsetFilter.h"

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/Values.h"

namespace ado {

namespace {

[[noreturn]] void badCriteria()
{
    throw vb::VbError(wrongArguments());
}

} // namespace

class FilterParser {
public:
    FilterParser(const QString& text, const QVector<ColumnMeta>& columns, FilterExpression& out)
        : s(text), cols(columns), e(out)
    {
    }

    // Each level asks the next tighter one for its operands, which gives AND its precedence: A = 1
    // OR B = 2 AND C = 3 stores the comparisons as nodes 0, 1 and 2, the And of 1 and 2 as node 3,
    // and the Or of 0 and 3 as node 4, the root.
    int parseOr()
    {
        int left = parseAnd();
        while (keyword("OR")) {
            const int right = parseAnd();
            left = add(FilterExpression::Node::Or, left, right);
        }
        return left;
    }

    void finish()
    {
        // parseOr() stops quietly at the first thing it cannot continue with, so a stray ) or a
        // second comparison without AND or OR is caught only here.
        skip();
        if (i < s.size())
            badCriteria();
    }

private:
    // Returns an index, not a pointer, because appending can move the nodes.
    int add(FilterExpression::Node::Kind k, int l, int r)
    {
        FilterExpression::Node n;
        n.kind = k;
        n.left = l;
        n.right = r;
        e.nodes_.append(n);
        return int(e.nodes_.size() - 1);
    }

    int parseAnd()
    {
        int left = parseFactor();
        while (keyword("AND")) {
            const int right = parseFactor();
            left = add(FilterExpression::Node::And, left, right);
        }
        return left;
    }

    int parseFactor()
    {
        skip();
        if (i < s.size() && s[i] == QLatin1Char('(')) {
            ++i;
            // A group restarts at the loosest level and hands up its root like a single
            // comparison, so no node records the parentheses.
            const int n = parseOr();
            skip();
            if (i >= s.size() || s[i] != QLatin1Char(')'))
                badCriteria();
            ++i;
            return n;
        }
        FilterExpression::Node n;
        n.kind = FilterExpression::Node::Compare;
        const QString name = readName();
        n.column = -1;
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].name.compare(name, Qt::CaseInsensitive) == 0)
                n.column = c;
        if (n.column < 0)
            throw vb::VbError(itemNotFound(name));
        skip();
        // The two-character operators are tried before = < and >, otherwise <= would be read as <
        // with a value starting at =.
        if (keyword("LIKE"))
            n.op = FilterExpression::Node::Like;
        else if (s.mid(i, 2) == QLatin1String("<>")) {
            n.op = FilterExpression::Node::Ne;
            i += 2;
        } else if (s.mid(i, 2) == QLatin1String("<=")) {
            n.op = FilterExpression::Node::Le;
            i += 2;
        } else if (s.mid(i, 2) == QLatin1String(">=")) {
            n.op = FilterExpression::Node::Ge;
            i += 2;
        } else if (i < s.size() && s[i] == QLatin1Char('=')) {
            n.op = FilterExpression::Node::Eq;
            ++i;
        } else if (i < s.size() && s[i] == QLatin1Char('<')) {
            n.op = FilterExpression::Node::Lt;
            ++i;
        } else if (i < s.size() && s[i] == QLatin1Char('>')) {
            n.op = FilterExpression::Node::Gt;
            ++i;
        } else {
            badCriteria();
        }
        n.value = readValue();
        if (n.op == FilterExpression::Node::Like) {
            QString rx;
            // Characters other than the wildcards are escaped: A.1* becomes A\.1.* and its first
            // dot matches only a dot.
            for (QChar ch : n.value.toString()) {
                if (ch == QLatin1Char('*') || ch == QLatin1Char('%'))
                    rx += QLatin1String(".*");
                else if (ch == QLatin1Char('_') || ch == QLatin1Char('?'))
                    rx += QLatin1Char('.');
                else
                    rx += QRegularExpression::escape(QString(ch));
            }
            // Anchored, so the pattern has to cover the whole value; a * also runs across line
            // breaks.
            n.like = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
        } else if (!n.value.isNull()) {
            // Converted once here rather than for each row: for a date column '15/03/2024' becomes
            // a date. Text that cannot be converted stays text.
            const int type = cols[n.column].type;
            if (isDateType(type) || isNumericType(type))
                n.value = coerceToType(type, n.value);
        }
        e.nodes_.append(n);
        return int(e.nodes_.size() - 1);
    }

    void skip()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }

    bool keyword(const char* word)
    {
        skip();
        const int n = int(qstrlen(word));
        if (s.mid(i, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return false;
        // The word must end here, so that ORDERS is not taken for OR. On a mismatch only blanks
        // have been passed, and the caller can try something else.
        if (i + n < s.size() && (s[i + n].isLetterOrNumber() || s[i + n] == QLatin1Char('_')))
            return false;
        i += n;
        return true;
    }

    QString readName()
    {
        skip();
        if (i < s.size() && s[i] == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                badCriteria();
            const QString name = s.mid(i + 1, end - i - 1);
            i = end + 1;
            return name;
        }
        const int start = i;
        // A dot is part of the name, so T.COL is looked up whole, not as COL.
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.')))
            ++i;
        if (i == start)
            badCriteria();
        return s.mid(start, i - start);
    }

    QVariant readValue()
    {
        skip();
        if (i >= s.size())
            badCriteria();
        const QChar q = s[i];
        if (q == QLatin1Char('\'') || q == QLatin1Char('#')) {
            QString v;
            ++i;
            for (;;) {
                if (i >= s.size())
                    badCriteria();
                if (s[i] == q) {
                    // 'O''Brien' gives O'Brien; a # has no such doubling, so the next # ends the
                    // date.
                    if (q == QLatin1Char('\'') && i + 1 < s.size() && s[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            if (q == QLatin1Char('#'))
                return coerceToType(adDBTimeStamp, v);
            return v;
        }
        if (keyword("NULL"))
            return QVariant();
        const int start = i;
        while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.') || s[i] == QLatin1Char('-')
                                || s[i] == QLatin1Char('+') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')))
            ++i;
        bool ok = false;
        const double d = s.mid(start, i - start).toDouble(&ok);
        if (!ok)
            badCriteria();
        return d;
    }

    const QString& s;
    const QVector<ColumnMeta>& cols;
    FilterExpression& e;
    int i = 0;
};

FilterExpression FilterExpression::parse(const QString& text, const QVector<ColumnMeta>& columns)
{
    FilterExpression e;
    FilterParser p(text, columns, e);
    e.root_ = p.parseOr();
    p.finish();
    return e;
}

bool FilterExpression::matches(const std::function<QVariant(int)>& valueOf) const
{
    // Without a root, as in a default-made expression, every row matches.
    return root_ < 0 || eval(root_, valueOf);
}

bool FilterExpression::eval(int index, const std::function<QVariant(int)>& valueOf) const
{
    const Node& n = nodes_[index];
    switch (n.kind) {
    case Node::And:
        return eval(n.left, valueOf) && eval(n.right, valueOf);
    case Node::Or:
        return eval(n.left, valueOf) || eval(n.right, valueOf);
    case Node::Compare:
        break;
    }
    const QVariant v = valueOf(n.column);
    // A NULL literal turns = and <> into tests for null; with < > <= and >= it matches no row.
    if (n.value.isNull() && n.op != Node::Like) {
        if (n.op == Node::Eq)
            return v.isNull();
        if (n.op == Node::Ne)
            return !v.isNull();
        return false;
    }
    // A null in the row meets no other comparison, <> included: COL <> 5 leaves out the rows where
    // COL is null.
    if (v.isNull())
        return false;
    if (n.op == Node::Like)
        return n.like.match(v.toString()).hasMatch();
    const int c = compareValues(v, n.value);
    switch (n.op) {
    case Node::Eq: return c == 0;
    case Node::Ne: return c != 0;
    case Node::Lt: return c < 0;
    case Node::Gt: return c > 0;
    case Node::Le: return c <= 0;
    case Node::Ge: return c >= 0;
    case Node::Like: break;
    }
    return false;
}

} // namespace ado
