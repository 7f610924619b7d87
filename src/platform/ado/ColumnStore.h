// Compact column-wise storage of a large result: numbers in typed arrays,
// texts as UTF-8 in shared blocks, dates packed in 64 bits, Nulls in a bitmap.
// Values stay in the form the engine gave them; the QVariant a field hands
// out is built when it is read. A value that does not fit its column's kind
// (a text in an integer column, an edited value) is kept aside as a QVariant.
#pragma once

#include <QHash>
#include <QVariant>
#include <QVector>
#include <vector>

namespace ado {

// An append-only array kept in chunks of fixed size, so that growing never
// moves what is already stored; the first chunk grows as a vector does, so a
// small result takes little room.
template <class T>
class ChunkedArray {
public:
    static constexpr int kShift = 13;
    static constexpr qsizetype kChunk = qsizetype(1) << kShift;
    static constexpr qsizetype kMask = kChunk - 1;

    qsizetype size() const { return size_; }
    const T& operator[](qsizetype i) const { return chunks_[size_t(i >> kShift)][size_t(i & kMask)]; }
    Q_ALWAYS_INLINE void push_back(T value)
    {
        if (Q_UNLIKELY((size_ & kMask) == 0))
            addChunk();
        chunks_.back().push_back(value);
        ++size_;
    }
    void squeeze()
    {
        if (!chunks_.empty())
            chunks_.back().shrink_to_fit();
        chunks_.shrink_to_fit();
    }
    qsizetype capacityBytes() const
    {
        qsizetype n = qsizetype(chunks_.capacity() * sizeof(std::vector<T>));
        for (const auto& c : chunks_)
            n += qsizetype(c.capacity() * sizeof(T));
        return n;
    }

private:
    Q_NEVER_INLINE void addChunk()
    {
        chunks_.emplace_back();
        if (size_ > 0)
            chunks_.back().reserve(size_t(kChunk));
    }
    std::vector<std::vector<T>> chunks_;
    qsizetype size_ = 0;
};

class ColumnStore {
public:
    enum Kind : quint8 { Int32, Int64, Double, Bool, Date, Text, Variant };

    explicit ColumnStore(const QVector<Kind>& kinds);

    qsizetype rowCount() const { return rows_; }
    int columnCount() const { return int(cols_.size()); }
    Kind kind(int column) const { return cols_[size_t(column)].kind; }

    // Filling, row by row: one put per column, then endRow().
    void putNull(int column);
    Q_ALWAYS_INLINE void putInt(int column, qint64 value);
    Q_ALWAYS_INLINE void putDouble(int column, double value);
    Q_ALWAYS_INLINE void putText(int column, const char* utf8, int bytes);
    void putDate(int column, const QDate& date, const QTime& time);
    void putVariant(int column, const QVariant& value);
    void endRow() { ++rows_; }
    // Gives back the spare room once the last row is in.
    void squeeze();

    QVariant value(qsizetype row, int column) const;
    void setValue(qsizetype row, int column, const QVariant& value);
    void appendRow(const QVector<QVariant>& values);

    // Variant columns (expressions) can be retyped after filling.
    QVector<QVariant>& variants(int column) { return cols_[size_t(column)].var; }

    // Bytes held (arrays and texts), for measurements.
    qsizetype bytes() const;

private:
    // Texts: UTF-8 bytes in blocks; a text never spans two blocks. Per row,
    // block << 32 | offset in the block << 16 | length. Longer texts go aside.
    static constexpr qsizetype kTextBlock = 65536;
    static constexpr int kLongestText = 65535;

    struct Column {
        Kind kind = Variant;
        ChunkedArray<qint32> i32;   // Int32, Bool
        ChunkedArray<qint64> i64;   // Int64, Date (day * 86400000 + msecs of the day), Text (reference)
        ChunkedArray<double> dbl;
        std::vector<std::vector<char>> blocks;
        QVector<QVariant> var;
        std::vector<quint64> nulls;   // bit set = Null
        QHash<qsizetype, QVariant> aside;
    };
    void markNull(Column& c, qsizetype row, bool isNull);
    void putPlaceholder(Column& c);
    void putIntOther(Column& c, qint64 value);
    void putDoubleOther(Column& c, double value);
    void putTextOther(Column& c, const char* utf8, int bytes);
    static Q_ALWAYS_INLINE void appendText(Column& c, const char* utf8, int bytes);

    std::vector<Column> cols_;
    qsizetype rows_ = 0;
};

Q_ALWAYS_INLINE void ColumnStore::putInt(int column, qint64 value)
{
    Column& c = cols_[size_t(column)];
    if (c.kind == Int32 && value == qint64(qint32(value)))
        c.i32.push_back(qint32(value));
    else if (c.kind == Int64)
        c.i64.push_back(value);
    else
        putIntOther(c, value);
}

Q_ALWAYS_INLINE void ColumnStore::putDouble(int column, double value)
{
    Column& c = cols_[size_t(column)];
    if (c.kind == Double)
        c.dbl.push_back(value);
    else
        putDoubleOther(c, value);
}

Q_ALWAYS_INLINE void ColumnStore::putText(int column, const char* utf8, int bytes)
{
    Column& c = cols_[size_t(column)];
    if (c.kind == Text && bytes <= kLongestText)
        appendText(c, utf8, bytes);
    else
        putTextOther(c, utf8, bytes);
}

Q_ALWAYS_INLINE void ColumnStore::appendText(Column& c, const char* utf8, int bytes)
{
    // A block is left once the next text would reach its end, so offsets and
    // lengths keep to 16 bits.
    if (Q_UNLIKELY(c.blocks.empty() || qsizetype(c.blocks.back().size()) + bytes >= kTextBlock)) {
        c.blocks.emplace_back();
        if (c.blocks.size() > 1)
            c.blocks.back().reserve(size_t(kTextBlock));
    }
    std::vector<char>& b = c.blocks.back();
    const quint64 offset = b.size();
    b.insert(b.end(), utf8, utf8 + bytes);
    c.i64.push_back(qint64((quint64(c.blocks.size() - 1) << 32) | (offset << 16) | quint64(bytes)));
}

// The local date and time as a QDateTime, fast for long runs of dates.
QDateTime localDateTime(const QDate& date, const QTime& time);

} // namespace ado
