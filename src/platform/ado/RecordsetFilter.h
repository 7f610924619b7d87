// Criteria of Recordset.Filter: "COL = 'x' AND (COL2 > 3 OR COL3 LIKE 'A*')".
// Operators = <> < > <= >= LIKE; values 'text' (quotes doubled inside),
// numbers, #date# and NULL; AND binds tighter than OR; names may be
// [bracketed]. Text compares without regard to case; LIKE takes * or % as
// any run of characters and _ or ? as one character.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

#include "platform/ado/Engine.h"

namespace ado {

class FilterExpression {
public:
    // Throws VbError 3001 for criteria it cannot read, 3265 for an unknown column.
    static FilterExpression parse(const QString& text, const QVector<ColumnMeta>& columns);
    bool matches(const std::function<QVariant(int)>& valueOf) const;

private:
    struct Node {
        enum Kind { And, Or, Compare } kind = Compare;
        int left = -1, right = -1;   // And / Or
        int column = -1;
        enum Op { Eq, Ne, Lt, Gt, Le, Ge, Like } op = Eq;
        QVariant value;
        QRegularExpression like;
    };
    bool eval(int node, const std::function<QVariant(int)>& valueOf) const;
    QVector<Node> nodes_;
    int root_ = -1;
    friend class FilterParser;
};

} // namespace ado
