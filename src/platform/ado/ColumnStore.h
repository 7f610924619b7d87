// Compact column-wise storage of a large result: numbers in typed arrays,
// texts as UTF-8 in one buffer per column, dates packed in 64 bits, Nulls in
// a bitmap. A value that does not fit its column's kind (a text in an integer
// column, an edited value) is kept aside as a QVariant.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <vector>

namespace ado {

class ColumnStore {
public:
    enum Kind : quint8 { Int32, Int64, Double, Bool, Date, Text, Variant };

    explicit ColumnStore(const QVector<Kind>& kinds);

    qsizetype rowCount() const { return rows_; }
    int columnCount() const { return int(cols_.size()); }
    Kind kind(int column) const { return cols_[column].kind; }

    // Filling, row by row: one put per column, then endRow().
    void putNull(int column);
    void putInt(int column, qint64 value);
    void putDouble(int column, double value);
    void putText(int column, const char* utf8, int bytes);
    void putDate(int column, const QDate& date, const QTime& time);
    void putVariant(int column, const QVariant& value);
    void endRow() { ++rows_; }
    // Gives back the spare room of the arrays once the last row is in.
    void squeeze();

    QVariant value(qsizetype row, int column) const;
    void setValue(qsizetype row, int column, const QVariant& value);
    void appendRow(const QVector<QVariant>& values);

    // Variant columns (expressions) can be retyped after filling.
    QVector<QVariant>& variants(int column) { return cols_[column].var; }

    // Bytes held (arrays and texts), for measurements.
    qsizetype bytes() const;

private:
    struct Column {
        Kind kind = Variant;
        std::vector<qint32> i32;
        std::vector<qint64> i64;     // Int64 and Date (day * 86400000 + msecs of the day)
        std::vector<double> dbl;
        std::vector<char> text;
        std::vector<qint64> ends;    // end of each text in `text`
        QVector<QVariant> var;
        std::vector<quint64> nulls;  // bit set = Null
        QHash<qsizetype, QVariant> aside;
    };
    void markNull(Column& c, qsizetype row, bool isNull);
    void putPlaceholder(Column& c);

    QVector<Column> cols_;
    qsizetype rows_ = 0;
};

// The local date and time as a QDateTime, fast for long runs of dates.
QDateTime localDateTime(const QDate& date, const QTime& time);

} // namespace ado
