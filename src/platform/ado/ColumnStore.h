// Compact column-wise storage of a large result: numbers in typed arrays,
// texts as UTF-16 in shared blocks, dates packed in 64 bits, Nulls in a bitmap.
// Texts are converted once, when stored. The QVariant a field hands out is
// built when it is read, in place: a text read shares the block it lies in
// (one reference more, no copy), so reading a value allocates nothing. A value
// that does not fit its column's kind (a text in an integer column, an edited
// value) is kept aside as a QVariant.
//
// A store is filled, by one thread, before anything reads it.
#pragma once

#include <QArrayData>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/ado/Values.h"

namespace ado {

namespace storeddetail {
// Maps in the pages of a new block at once, ahead of its writes: a large
// result fills some hundred megabytes, and a fault per page on its first
// write took a good part of filling it. Only advice: nothing happens where
// the system does not offer it.
void populatePages(void* p, size_t bytes);
// Called by the thread that fills large stores, before it fills the first:
// 60 MB of its heap made ready for large pages and kept by the heap from
// fill to fill (see ColumnStore.cpp). Only advice, as above.
void prepareStoringHeap();
// Before a large block of a store: a block that would leave too little free
// under the machine's limits of memory is refused (std::bad_alloc; see
// vb::limites::exigeMargen).
void requireRoom(size_t bytes);
} // namespace storeddetail

// An append-only array kept in chunks of fixed size, so that growing never
// moves what is already stored; the first chunk grows as a vector does, so a
// small result takes little room. Appending writes through a cursor into the
// last chunk.
template <class T>
class ChunkedArray {
public:
    static constexpr int kShift = 13;
    static constexpr qsizetype kChunk = qsizetype(1) << kShift;
    static constexpr qsizetype kMask = kChunk - 1;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) : size_(other.size_)
    {
        chunks_.reserve(other.chunks_.size());
        for (size_t i = 0; i < other.chunks_.size(); ++i) {
            const qsizetype n = other.usedIn(i);
            chunks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(n)));
            std::copy_n(other.chunks_[i].get(), n, chunks_.back().get());
        }
        if (!chunks_.empty())
            cur_ = end_ = chunks_.back().get() + usedIn(chunks_.size() - 1);
    }
    ChunkedArray(ChunkedArray&& other) noexcept
        : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)),
          cur_(std::exchange(other.cur_, nullptr)), end_(std::exchange(other.end_, nullptr))
    {
        other.chunks_.clear();
    }
    ChunkedArray& operator=(const ChunkedArray&) = delete;
    ChunkedArray& operator=(ChunkedArray&&) = delete;

    qsizetype size() const { return size_; }
    Q_ALWAYS_INLINE const T& operator[](qsizetype i) const { return chunks_[size_t(i >> kShift)][size_t(i & kMask)]; }
    Q_ALWAYS_INLINE void push_back(T value)
    {
        if (Q_UNLIKELY(cur_ == end_))
            grow();
        *cur_++ = value;
        ++size_;
    }
    void squeeze()
    {
        if (!chunks_.empty() && cur_ != end_)
            resizeLast(usedIn(chunks_.size() - 1));
        chunks_.shrink_to_fit();
    }
    qsizetype capacityBytes() const
    {
        qsizetype n = qsizetype(chunks_.capacity() * sizeof(chunks_[0]));
        if (!chunks_.empty())
            n += (qsizetype(chunks_.size() - 1) * kChunk + (end_ - chunks_.back().get())) * qsizetype(sizeof(T));
        return n;
    }

private:
    // Elements in chunk i.
    qsizetype usedIn(size_t i) const { return i + 1 < chunks_.size() ? kChunk : size_ - qsizetype(i) * kChunk; }
    void resizeLast(qsizetype capacity)
    {
        const qsizetype used = cur_ - chunks_.back().get();
        auto grown = std::make_unique_for_overwrite<T[]>(size_t(capacity));
        std::copy_n(chunks_.back().get(), used, grown.get());
        chunks_.back() = std::move(grown);
        cur_ = chunks_.back().get() + used;
        end_ = chunks_.back().get() + capacity;
    }
    Q_NEVER_INLINE void grow()
    {
        if (!chunks_.empty() && usedIn(chunks_.size() - 1) < kChunk) {
            resizeLast(qMin(kChunk, qMax(qsizetype(16), 2 * usedIn(chunks_.size() - 1))));
            return;
        }
        const qsizetype capacity = chunks_.empty() ? 16 : kChunk;
        if (capacity == kChunk)
            storeddetail::requireRoom(size_t(capacity) * sizeof(T));
        chunks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(capacity)));
        if (capacity == kChunk)
            storeddetail::populatePages(chunks_.back().get(), size_t(capacity) * sizeof(T));
        cur_ = chunks_.back().get();
        end_ = cur_ + capacity;
    }
    std::vector<std::unique_ptr<T[]>> chunks_;
    qsizetype size_ = 0;
    T* cur_ = nullptr;   // next free place in the last chunk
    T* end_ = nullptr;   // end of the last chunk's room
};

namespace storeddetail {

// A variant holding the value in its own space, built in place: QVariant's
// constructors live out of line and copy the value (a string costs a pair of
// atomic reference counts there), a good part of reading a value.
// Makes a default-constructed QVariant hold T, built in place from args.
template <class T, class... Args>
Q_ALWAYS_INLINE T* emplaceInVariant(QVariant& v, Args&&... args)
{
    static_assert(QVariant::Private::CanUseInternalSpace<T>);
    Q_ASSERT(!v.isValid());   // nothing to release
    QVariant::Private& p = v.data_ptr();
    p.is_null = false;
    p.packedType = quintptr(QtPrivate::qMetaTypeInterfaceForType<T>()) >> 2;
    return new (&p.data.data) T(std::forward<Args>(args)...);
}

template <class T>
Q_ALWAYS_INLINE QVariant inlineVariant(T&& value)
{
    QVariant v;
    emplaceInVariant<std::decay_t<T>>(v, std::forward<T>(value));
    return v;
}

} // namespace storeddetail

// A stored value seen where it lies, without a QVariant: what loops that read
// every row of a large result take. Valid while the store is not changed and
// lives (a text points into the store's own block).
struct CellView {
    enum Kind : quint8 { Null, Int, Double, Date, Text, Bool };
    Kind kind = Null;
    qint64 i = 0;                      // Int; Bool (0 or 1); Date: day * 86400000 + milliseconds of the day
    double d = 0;                      // Double
    const char16_t* chars = nullptr;   // Text
    qsizetype length = 0;
    QStringView text() const { return QStringView(chars, length); }
    // The value's bits, with its kind: equal keys are equal values of one kind.
    quint64 bits() const
    {
        if (kind == Double) {
            quint64 b;
            memcpy(&b, &d, sizeof b);
            return b;
        }
        return quint64(i);
    }
};

// A value as a database engine hands it over, for filling many rows of a
// column at once: its type (the engine's own codes), the integer or the
// real, or where the bytes of a text or a blob lie and how many there are.
struct RawCell {
    enum Type : int { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    int type = Null;
    int bytes = 0;
    union {
        qint64 i = 0;   // the integer, or where the bytes start
        double d;
    };
};

class ColumnStore {
public:
    enum Kind : quint8 { Int32, Int64, Double, Bool, Date, Text, Variant };

    explicit ColumnStore(const QVector<Kind>& kinds);
    ColumnStore(const ColumnStore& other);
    ColumnStore& operator=(const ColumnStore&) = delete;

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
    // Filling many rows at once: the values of `column` for the next n rows
    // (rows rowCount() to rowCount() + n - 1), stored as the row-by-row puts
    // store them; a text or blob of cell k lies at text + cells[k].i. The
    // text must be readable for 16 bytes past the end of each text in it
    // (texts shorter than that are widened 16 bytes at a time). Once every
    // column has its n values, endRows(n).
    void putColumn(int column, const RawCell* cells, qsizetype n, const char* text);
    void endRows(qsizetype n) { rows_ += n; }
    // Gives back the spare room once the last row is in.
    void squeeze();

    QVariant value(qsizetype row, int column) const;
    // The same, for the recordset's read path.
    Q_ALWAYS_INLINE QVariant valueInline(qsizetype row, int column) const;
    // The value as it is stored, when it is a Null, a number, a date or a
    // text or a flag of a column of its kind; false for anything else
    // (values of other kinds, edited values), which value() gives.
    Q_ALWAYS_INLINE bool peek(qsizetype row, int column, CellView& out) const;
    void setValue(qsizetype row, int column, const QVariant& value);
    void appendRow(const QVector<QVariant>& values);

    // Variant columns (expressions) can be retyped after filling.
    QVector<QVariant>& variants(int column) { return cols_[size_t(column)].var; }

    // Bytes held (arrays and texts), for measurements.
    qsizetype bytes() const;

    // Lets go of a store. The last reference to a large one is dropped on a
    // helper thread: handing some hundred megabytes back to the system takes
    // milliseconds the caller need not wait for. `store` is empty afterwards.
    static void release(std::shared_ptr<ColumnStore>& store);
    // Waits until every store handed to the helper thread is freed, for
    // measurements of the heap.
    static void waitForReleases();

private:
    // Texts: UTF-16, each followed by a '\0' (QString's own invariant), in
    // reference-counted blocks a text never spans. A QString handed out points
    // into its block and holds one reference to it, so it stays valid once the
    // store is gone (and keeps the whole block alive); changing it copies it
    // first, as for any shared QString. Per row, block << 32 | offset in the
    // block << 16 | length; texts longer than a block holds go aside.
    // Blocks hold kTextBlock units (a longer text gets a block of its own).
    // Large blocks leave few holes in the heap once a result is released; a
    // string read from one that then grows copies its offset in the block
    // along with its letters (Qt keeps the free room in front of it), so
    // code that builds a text from many values joins them in a string of its
    // own (see modos::Junta).
    static constexpr qsizetype kTextBlock = 16384;   // UTF-16 units
    static constexpr qsizetype kFirstTextBlock = 256;

    // One block of texts, shared with the strings read from it.
    struct TextBlock {
        QTypedArrayData<char16_t>* header = nullptr;
        char16_t* chars = nullptr;
        qsizetype used = 0;
        qsizetype capacity = 0;
        TextBlock() = default;
        TextBlock(const TextBlock& other) noexcept
            : header(other.header), chars(other.chars), used(other.used), capacity(other.capacity)
        {
            if (header)
                header->ref();
        }
        TextBlock(TextBlock&& other) noexcept
            : header(std::exchange(other.header, nullptr)), chars(other.chars), used(other.used),
              capacity(other.capacity)
        {
        }
        TextBlock& operator=(TextBlock other) noexcept
        {
            std::swap(header, other.header);
            std::swap(chars, other.chars);
            std::swap(used, other.used);
            std::swap(capacity, other.capacity);
            return *this;
        }
        ~TextBlock()
        {
            if (header && !header->deref())
                QTypedArrayData<char16_t>::deallocate(header);
        }
    };

    struct Column;
    // Builds the value of a row that is neither Null nor aside, one per kind.
    using Reader = QVariant (*)(const Column& c, qsizetype row);
    static Reader readerOf(Kind kind);
    static QVariant readInt32(const Column& c, qsizetype row);
    static QVariant readBool(const Column& c, qsizetype row);
    static QVariant readInt64(const Column& c, qsizetype row);
    static QVariant readDouble(const Column& c, qsizetype row);
    static QVariant readDate(const Column& c, qsizetype row);
    static QVariant readText(const Column& c, qsizetype row);
    static QVariant readVariant(const Column& c, qsizetype row);

    struct Column {
        Kind kind = Variant;
        Reader read = &readVariant;
        ChunkedArray<qint32> i32;   // Int32, Bool
        ChunkedArray<qint64> i64;   // Int64, Date (day * 86400000 + msecs of the day), Text (reference)
        ChunkedArray<double> dbl;
        std::vector<TextBlock> blocks;
        qsizetype textRoom = 0;     // UTF-16 units left in the last block
        // The last text written, as it came (when short): the same text in
        // the next row takes the same place (an article's code, unit or
        // warehouse on each of its rows), not a copy of its own.
        static constexpr int kRepeat = 24;
        int lastBytes = -1;
        quint64 lastRef = 0;
        char last[kRepeat];
        QVector<QVariant> var;
        std::vector<quint64> nulls;   // bit set = Null
        QHash<qsizetype, QVariant> aside;
        // Rows before it are Null and have no place in the typed arrays:
        // the value of row r is at r - base.
        qsizetype base = 0;
    };
    static void markNull(Column& c, qsizetype row, bool isNull);
    static void setNullBit(Column& c, qsizetype row);
    // Marks `count` rows from `from` Null.
    static void markNulls(Column& c, qsizetype from, qsizetype count);
    // What an expression column holds for an integer, and for a text.
    static QVariant intVariant(qint64 value);
    template <bool padded = false>
    static void variantText(QVariant& v, Column& c, const char* utf8, int bytes);
    static void putPlaceholder(Column& c);
    // The puts, for the value of `row` (the next row of the column).
    static Q_ALWAYS_INLINE void putNullAt(Column& c, qsizetype row);
    static Q_ALWAYS_INLINE void putIntAt(Column& c, qsizetype row, qint64 value);
    static Q_ALWAYS_INLINE void putDoubleAt(Column& c, qsizetype row, double value);
    static Q_ALWAYS_INLINE void putTextAt(Column& c, qsizetype row, const char* utf8, int bytes);
    static void putVariantAt(Column& c, qsizetype row, const QVariant& value);
    static void putIntOther(Column& c, qsizetype row, qint64 value);
    static void putDoubleOther(Column& c, qsizetype row, double value);
    static void putTextOther(Column& c, qsizetype row, const char* utf8, int bytes);
    // Any raw cell, as the put of its type stores it.
    static void putRaw(Column& c, qsizetype row, const RawCell& cell, const char* text);
    template <bool padded = false>
    static Q_ALWAYS_INLINE void appendText(Column& c, const char* utf8, int bytes);
    // Writes a text (not empty, shorter than a block) into the column's
    // blocks; its reference. `padded`: the text is readable for 16 bytes
    // past its end, and a short one is widened in one go.
    template <bool padded = false>
    static Q_ALWAYS_INLINE quint64 writeText(Column& c, const char* utf8, int bytes);
    // The string of a reference, sharing its block.
    static QVariant textAt(const Column& c, quint64 ref);
    // The same, into an empty variant.
    static Q_ALWAYS_INLINE void textInto(QVariant& v, const Column& c, quint64 ref);
    static void addTextBlock(Column& c, qsizetype needed);
    Q_ALWAYS_INLINE QVariant storedValue(const Column& c, qsizetype row) const;
    QVariant asideOrStored(const Column& c, qsizetype row) const;
    static Q_ALWAYS_INLINE qsizetype decodeText(char16_t* out, const char* utf8, int bytes);
    static Q_ALWAYS_INLINE qsizetype decodeShortPadded(char16_t* out, const char* utf8, int bytes);
    static qsizetype decodeNonAscii(char16_t* out, const char* utf8, int bytes);

    std::vector<Column> cols_;
    qsizetype rows_ = 0;
};

Q_ALWAYS_INLINE void ColumnStore::putNullAt(Column& c, qsizetype row)
{
    if (c.base == row && c.kind != Variant) {
        // Nothing but Nulls so far: no room taken (columns that stay empty
        // cost one bit a row).
        ++c.base;
    } else {
        putPlaceholder(c);
    }
    markNull(c, row, true);
}

Q_ALWAYS_INLINE void ColumnStore::putIntAt(Column& c, qsizetype row, qint64 value)
{
    if (c.kind == Int32 && value == qint64(qint32(value)))
        c.i32.push_back(qint32(value));
    else if (c.kind == Int64)
        c.i64.push_back(value);
    else
        putIntOther(c, row, value);
}

Q_ALWAYS_INLINE void ColumnStore::putDoubleAt(Column& c, qsizetype row, double value)
{
    if (c.kind == Double)
        c.dbl.push_back(value);
    else
        putDoubleOther(c, row, value);
}

Q_ALWAYS_INLINE void ColumnStore::putTextAt(Column& c, qsizetype row, const char* utf8, int bytes)
{
    if (c.kind == Text && bytes < kTextBlock) {
        appendText(c, utf8, bytes);
        return;
    }
    if (c.kind == Date) {
        qint64 day = 0;
        int ms = 0;
        if (Q_LIKELY(parseStorageDayAndMs(utf8, bytes, &day, &ms))) {
            c.i64.push_back(day * 86400000 + ms);
            return;
        }
    }
    putTextOther(c, row, utf8, bytes);
}

Q_ALWAYS_INLINE void ColumnStore::putInt(int column, qint64 value)
{
    putIntAt(cols_[size_t(column)], rows_, value);
}

Q_ALWAYS_INLINE void ColumnStore::putDouble(int column, double value)
{
    putDoubleAt(cols_[size_t(column)], rows_, value);
}

Q_ALWAYS_INLINE void ColumnStore::putText(int column, const char* utf8, int bytes)
{
    putTextAt(cols_[size_t(column)], rows_, utf8, bytes);
}

template <bool padded>
Q_ALWAYS_INLINE void ColumnStore::appendText(Column& c, const char* utf8, int bytes)
{
    if (bytes == 0) {
        c.i64.push_back(0);   // empty, not Null: a reference of length 0
        return;
    }
    c.i64.push_back(qint64(writeText<padded>(c, utf8, bytes)));
}

template <bool padded>
Q_ALWAYS_INLINE quint64 ColumnStore::writeText(Column& c, const char* utf8, int bytes)
{
    if (bytes == c.lastBytes && std::memcmp(utf8, c.last, size_t(bytes)) == 0)
        return c.lastRef;
    // A text takes at most as many UTF-16 units as it has UTF-8 bytes; a
    // short one widened in one go writes 16.
    const int room = padded ? qMax(bytes, 16) : bytes;
    if (Q_UNLIKELY(c.textRoom <= room))
        addTextBlock(c, room + 1);
    TextBlock& b = c.blocks.back();
    char16_t* out = b.chars + b.used;
    const qsizetype length = padded && bytes < 16 ? decodeShortPadded(out, utf8, bytes) : decodeText(out, utf8, bytes);
    out[length] = 0;
    const quint64 ref = (quint64(c.blocks.size() - 1) << 32) | (quint64(b.used) << 16) | quint64(length);
    b.used += length + 1;
    c.textRoom -= length + 1;
    if (bytes <= Column::kRepeat) {
        std::memcpy(c.last, utf8, size_t(bytes));
        c.lastBytes = bytes;
        c.lastRef = ref;
    } else {
        c.lastBytes = -1;
    }
    return ref;
}

Q_ALWAYS_INLINE QVariant ColumnStore::valueInline(qsizetype row, int column) const
{
    const Column& c = cols_[size_t(column)];
    if (Q_UNLIKELY(!c.aside.isEmpty()))
        return asideOrStored(c, row);
    return storedValue(c, row);
}

Q_ALWAYS_INLINE bool ColumnStore::peek(qsizetype row, int column, CellView& out) const
{
    const Column& c = cols_[size_t(column)];
    if (Q_UNLIKELY(!c.aside.isEmpty()))
        return false;
    const qsizetype word = row >> 6;
    if (size_t(word) < c.nulls.size() && (c.nulls[size_t(word)] >> (row & 63)) & 1) {
        out.kind = CellView::Null;
        return true;
    }
    switch (c.kind) {
    case Int32:
        out.kind = CellView::Int;
        out.i = c.i32[row - c.base];
        return true;
    case Int64:
        out.kind = CellView::Int;
        out.i = c.i64[row - c.base];
        return true;
    case Double:
        out.kind = CellView::Double;
        out.d = c.dbl[row - c.base];
        return true;
    case Date:
        out.kind = CellView::Date;
        out.i = c.i64[row - c.base];
        return true;
    case Bool:
        out.kind = CellView::Bool;
        out.i = c.i32[row - c.base] != 0;
        return true;
    case Text: {
        static const char16_t nothing = 0;
        const quint64 ref = quint64(c.i64[row - c.base]);
        out.kind = CellView::Text;
        out.length = qsizetype(ref & 0xFFFF);
        out.chars = out.length ? c.blocks[size_t(ref >> 32)].chars + ((ref >> 16) & 0xFFFF) : &nothing;
        return true;
    }
    default:
        return false;
    }
}

Q_ALWAYS_INLINE QVariant ColumnStore::storedValue(const Column& c, qsizetype row) const
{
    const qsizetype word = row >> 6;
    if (size_t(word) < c.nulls.size() && (c.nulls[size_t(word)] >> (row & 63)) & 1)
        return QVariant();
    return c.read(c, row);
}

// Writes the text as UTF-16 (without the '\0'), returns its length. ASCII is
// widened here, sixteen bytes at a time; other texts go through QString's own
// decoder, so that every text reads as QString::fromUtf8 gives it.
Q_ALWAYS_INLINE qsizetype ColumnStore::decodeText(char16_t* out, const char* utf8, int bytes)
{
#ifdef __SSE2__
    if (bytes >= 16) {
        const __m128i zero = _mm_setzero_si128();
        auto widen16 = [&](int at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(v, zero));
            return _mm_movemask_epi8(v);
        };
        int high = 0;
        int i = 0;
        for (; i + 16 <= bytes; i += 16)
            high |= widen16(i);
        if (i < bytes)   // the last sixteen bytes, overlapping what is done
            high |= widen16(bytes - 16);
        return Q_LIKELY(high == 0) ? bytes : decodeNonAscii(out, utf8, bytes);
    }
#endif
    unsigned high = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned ch = static_cast<unsigned char>(utf8[i]);
        high |= ch;
        out[i] = char16_t(ch);
    }
    return Q_LIKELY(high < 0x80) ? bytes : decodeNonAscii(out, utf8, bytes);
}

// A text of fewer than 16 bytes, readable for 16: the same as decodeText,
// the 16 bytes widened at once (the units past the text are left over in the
// block's free room).
Q_ALWAYS_INLINE qsizetype ColumnStore::decodeShortPadded(char16_t* out, const char* utf8, int bytes)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    const int high = _mm_movemask_epi8(v) & ((1 << bytes) - 1);
    return Q_LIKELY(high == 0) ? bytes : decodeNonAscii(out, utf8, bytes);
#else
    return decodeText(out, utf8, bytes);
#endif
}

// The local date and time as a QDateTime, fast for long runs of dates.
QDateTime localDateTime(const QDate& date, const QTime& time);

} // namespace ado
