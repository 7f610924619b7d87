/*
 * Reads a statement once from left to right, cuts out literals that can be bound as parameters,
 * and later swaps their markers for numbered placeholders. shapeOf decides on each literal from
 * the token before it and the state kept per parenthesis level, copying the text between lifted
 * literals unchanged. markerParameters then runs on the rewritten text and needs the number of
 * values shapeOf lifted. Both answer false when the text does not fit, and neither has changed the
 * statement it was given by then.
 */
#include "platform/ado/sqlite/TsqlShape.h"

#include <QVector>

#include "platform/ado/sqlite/TsqlDates.h"

namespace ado::tsql {

namespace {

// shapeOf refuses a text that already holds this character, so each marker in a shape is one it
// wrote itself.
constexpr QChar kMarker(0x01);

inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '@'
            || u == '#' || u == '$';
    return c.isLetterOrNumber();
}

// A word read as `keyword` (ASCII, upper case), letter case ignored.
inline bool isKeyword(QStringView w, QStringView keyword)
{
    return w.size() == keyword.size() && w.compare(keyword, Qt::CaseInsensitive) == 0;
}

bool isCompareOp(QStringView op)
{
    // "!<" and "!>" are not listed, so a literal after either stays in the text.
    return op == u"=" || op == u"<>" || op == u"!=" || op == u"<" || op == u">" || op == u"<=" || op == u">=";
}

// The literal's value needs the text collation when it is compared (the
// rewrite's own rule): it holds a letter or ends in a blank.
bool hasLetters(const QString& value)
{
    if (value.endsWith(QLatin1Char(' ')))
        return true;
    for (QChar c : value)
        if (c.isLetter())
            return true;
    return false;
}

} // namespace

// On false, out.text is empty but out.values may still hold literals lifted before the scan gave
// up, so out is meaningful only after true.
bool shapeOf(const QString& tsql, Shape& out)
{
    out.text.clear();
    out.values.clear();
    const qsizetype n = tsql.size();
    if (tsql.contains(kMarker))
        return false;
    qsizetype i = 0;
    while (i < n && tsql[i].isSpace())
        ++i;
    // The strict ">" guarantees a character after the word, which the last test reads: a text that
    // is just "SELECT" is refused, and so is one starting with "SELECTED".
    const auto startsWith = [&](QStringView word) {
        return n - i > word.size() && QStringView(tsql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && !isWordChar(tsql[i + word.size()]);
    };
    const bool insert = startsWith(u"INSERT");
    if (!insert && !startsWith(u"SELECT"))
        return false;

    QString shape;
    shape.reserve(n + 16);
    // Per parenthesis level: past the WHERE of its SELECT (a level opens
    // with the state of the one around it).
    QVector<bool> afterWhere{false};
    enum class Last { None, Word, Op, Other } last = Last::None;
    QStringView lastOp;
    QChar lastOther;        // the last punctuation read, when last is Other
    bool inValues = false;  // an INSERT past its VALUES
    qsizetype copied = 0;   // tsql[copied, i) still to be copied into shape
    while (i < n) {
        const QChar c = tsql[i];
        const QChar c1 = i + 1 < n ? tsql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if ((c == QLatin1Char('-') && c1 == QLatin1Char('-')) || (c == QLatin1Char('/') && c1 == QLatin1Char('*')))
            return false;   // comments: left to the rewrite
        if (c == QLatin1Char(';'))
            return false;   // batches are not shaped
        if (c == QLatin1Char('\'')) {
            const qsizetype start = i;
            QString value;
            ++i;
            for (;;) {
                const qsizetype quote = tsql.indexOf(QLatin1Char('\''), i);
                if (quote < 0)
                    return false;   // unclosed: the rewrite reports it
                // The value is collected with doubled quotes undone, because it is bound and not
                // parsed again: 'O''Neil' gives O'Neil in two rounds of this loop.
                value += QStringView(tsql).mid(i, quote - i);
                i = quote + 1;
                if (i < n && tsql[i] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                break;
            }
            bool lift;
            if (insert) {
                // A whole value of a row of VALUES: between "(" or "," and
                // "," or ")". A literal holding U+0000 stays for the rewrite
                // to carry.
                qsizetype j = i;
                while (j < n && tsql[j].isSpace())
                    ++j;
                // Size 2 means directly inside a row's own parentheses. In VALUES ('a',
                // UPPER('b'), 'c' + 'd') only 'a' is lifted: 'b' lies one level deeper, 'c' is
                // followed by "+" and 'd' comes after it.
                lift = inValues && afterWhere.size() == 2 && last == Last::Other
                    && (lastOther == QLatin1Char('(') || lastOther == QLatin1Char(',')) && j < n
                    && (tsql[j] == QLatin1Char(',') || tsql[j] == QLatin1Char(')')) && !value.contains(QChar(0));
            } else {
                lift = afterWhere.last() && last == Last::Op && isCompareOp(lastOp);
            }
            if (lift && !dates::parseDayFirst(value).isValid()) {
                // For WHERE b = 'X1' AND c = '22' the shape gets '\x01t1' and '\x012', and values
                // holds X1 and 22. The number is taken before the append, so it counts from 1.
                shape += QStringView(tsql).mid(copied, start - copied);
                shape += QLatin1Char('\'');
                shape += kMarker;
                if (!insert && hasLetters(value))
                    shape += QLatin1Char('t');
                shape += QString::number(out.values.size() + 1);
                shape += QLatin1Char('\'');
                copied = i;
                out.values.append(value);
            }
            last = Last::Other;
            // Clears the punctuation so that a "(" or "," read before this literal is not taken to
            // stand before the next one.
            lastOther = QChar();
            continue;
        }
        // Names are skipped whole, so an apostrophe or a word such as WHERE inside one is not read
        // as SQL.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (tsql[i] == close) {
                    if (i + 1 < n && tsql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            last = Last::Word;
            continue;
        }
        if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(tsql[i]))
                ++i;
            if (i < n && tsql[i] == QLatin1Char('\''))
                return false;   // N'...' and the like
            const QStringView w = QStringView(tsql).mid(start, i - start);
            if (insert) {
                // VALUES counts outside parentheses only. An INSERT that takes its rows from a
                // SELECT never sets the flag, lifts nothing and ends with false.
                if (afterWhere.size() == 1 && isKeyword(w, u"VALUES"))
                    inValues = true;
            } else if (isKeyword(w, u"WHERE"))
                afterWhere.last() = true;
            else if (isKeyword(w, u"SELECT"))
                afterWhere.last() = false;   // a subquery, or the next member of a UNION
            last = Last::Word;
            continue;
        }
        if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            const qsizetype start = i;
            // Takes the whole run of operator characters. A run that is no known operator, such as
            // "=<", fails isCompareOp and its literal stays.
            while (i < n && (tsql[i] == QLatin1Char('=') || tsql[i] == QLatin1Char('<') || tsql[i] == QLatin1Char('>')
                             || tsql[i] == QLatin1Char('!')))
                ++i;
            lastOp = QStringView(tsql).mid(start, i - start);
            last = Last::Op;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // The copy lets WHERE (a = 'x') lift its literal. A subquery's SELECT clears just the
            // copy, and the closing parenthesis brings back the outer state.
            afterWhere.append(afterWhere.last());
        } else if (c == QLatin1Char(')')) {
            if (afterWhere.size() == 1)
                return false;   // unbalanced: the rewrite reports it
            afterWhere.removeLast();
        }
        // Arithmetic signs end up here too, so in a SELECT the literals of IN ('a', 'b') or of a +
        // 'b' follow Other, not Op, and are not lifted.
        last = Last::Other;
        lastOther = c;
        ++i;
    }
    if (out.values.isEmpty())
        return false;
    shape += QStringView(tsql).mid(copied);
    out.text = std::move(shape);
    return true;
}

bool markerParameters(QString& sql, int count)
{
    // Marks which numbers were found. A marker may occur more than once, and each occurrence
    // becomes the same ?k.
    QVector<bool> seen(count, false);
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype copied = 0;
    qsizetype i = 0;
    while ((i = sql.indexOf(kMarker, i)) >= 0) {
        if (i == 0 || sql[i - 1] != QLatin1Char('\''))
            return false;
        qsizetype j = i + 1;
        if (j < n && sql[j] == QLatin1Char('t'))
            ++j;
        const qsizetype digits = j;
        // isDigit also accepts digits of other scripts, hence the limit to ASCII.
        while (j < n && sql[j].isDigit() && sql[j].unicode() < 128)
            ++j;
        if (j == digits || j >= n || sql[j] != QLatin1Char('\''))
            return false;
        bool ok = false;
        const int k = QStringView(sql).mid(digits, j - digits).toInt(&ok);
        if (!ok || k < 1 || k > count)
            return false;
        seen[k - 1] = true;
        // Stops before the opening quote at i - 1, and copied resumes after the closing one at j,
        // so the quotes go too: x = '\x01t12' becomes x = ?12.
        out += QStringView(sql).mid(copied, i - 1 - copied);
        out += QLatin1Char('?');
        out += QString::number(k);
        copied = j + 1;
        i = j + 1;
    }
    // A lifted value whose marker is gone would leave its parameter without a place in the
    // statement.
    for (bool s : std::as_const(seen))
        if (!s)
            return false;
    out += QStringView(sql).mid(copied);
    sql = std::move(out);
    return true;
}

} // namespace ado::tsql
