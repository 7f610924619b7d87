#include "platform/ado/ColumnStore.h"

#include <QDateTime>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"
#include "platform/ado/StorageDate.h"
#include "platform/ado/Values.h"
#include "platform/vb/LimitesMemoria.h"

namespace ado {

namespace {

constexpr qint64 kDayMs = 86400000;

struct DayOffset {
    int offset = 0;       // seconds east of UTC
    bool regular = false; // the offset holds all day long
};

struct DaySlot {
    qint64 day = std::numeric_limits<qint64>::min();
    DayOffset entry;
};
constexpr qint64 kDaySlots = 8192;

// This thread's cache of day offsets.
Q_NEVER_INLINE DaySlot* makeDaySlots()
{
    static thread_local std::vector<DaySlot> cache(kDaySlots);
    return cache.data();
}

Q_NEVER_INLINE void fillDaySlot(DaySlot& slot, qint64 day)
{
    const QDate date = QDate::fromJulianDay(day);
    const QDateTime start(date, QTime(0, 0));
    const QDateTime end(date, QTime(23, 59, 59));
    slot.day = day;
    slot.entry.offset = start.offsetFromUtc();
    slot.entry.regular = start.isValid() && end.isValid() && end.offsetFromUtc() == slot.entry.offset;
}

// The offset of local time over a day. Building a local-time QDateTime asks
// the time-zone rules every time; the offset of a day without a change of
// offset is asked once and kept.
Q_ALWAYS_INLINE const DayOffset& dayOffset(qint64 day)
{
    static thread_local DaySlot* cached = nullptr;
    if (Q_UNLIKELY(!cached))
        cached = makeDaySlots();
    DaySlot& slot = cached[quint64(day) & (kDaySlots - 1)];
    if (Q_UNLIKELY(slot.day != day))
        fillDaySlot(slot, day);
    return slot.entry;
}

// The local date and time of a Julian day and the milliseconds into it.
QDateTime localDateTimeAt(qint64 day, int msecs)
{
    const DayOffset& e = dayOffset(day);
    if (Q_UNLIKELY(!e.regular))
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs));
    const qint64 utc = (day - 2440588) * kDayMs + msecs - qint64(e.offset) * 1000;
    // An offset of 0 is UTC (what QDateTime makes of it anyway), which keeps
    // the value in the QDateTime itself.
    if (e.offset == 0)
        return QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, e.offset);
}

} // namespace

namespace {
void fixHeapThresholds();
} // namespace

void storeddetail::populatePages(void* p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // The whole pages inside the block: the pages at its ends may hold
    // other allocations, which need no advice.
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(p) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(p) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

void storeddetail::requireRoom(size_t bytes)
{
    vb::limites::exigeMargen(bytes);
}

void storeddetail::prepareStoringHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // A thread's heap grows as it is written, a few pages at a time, its
    // writable end right behind what it hands out: the system can give no
    // large page there, and the first large store was written into some
    // 10,000 fresh 4 KB pages. So the heap is grown once by two blocks
    // taken without writing them, and that room is asked for large pages; a
    // small block taken after them and kept for good stays above the room
    // once the blocks are given back, so that the room is free space amid
    // the heap, not its top: what a fill frees there keeps its pages (the
    // top of a heap goes back to the system on the spot), and they go back
    // with the others once no store came for a while (returnFreePages). A
    // card of 100,000 rows is then written into a few large pages, and
    // filled again into the same ones.
    constexpr size_t kBlock = size_t(30) << 20;   // below the heap's own limit for arrays (32 MB)
    constexpr int kBlocks = 2;
    fixHeapThresholds();
    // Under a limit of the address space, or a memory group whose limits
    // cannot be read, the heap grows as it is written (see
    // vb::limites::modoCauteloso).
    if (vb::limites::modoCauteloso())
        return;
    void* taken[kBlocks] = {};
    for (void*& block : taken) {
        block = malloc(kBlock);
        if (!block)
            break;
        static const uintptr_t large = uintptr_t(2) << 20;
        const uintptr_t begin = (uintptr_t(block) + large - 1) & ~(large - 1);
        const uintptr_t end = (uintptr_t(block) + kBlock) & ~(large - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    // The small block kept must lie above the room: smaller free blocks
    // below it are taken first and given back after.
    std::vector<void*> below;
    uintptr_t highest = 0;
    for (void* block : taken)
        highest = std::max(highest, uintptr_t(block));
    for (int tries = 0; highest && tries < 1000; ++tries) {
        void* p = malloc(64);
        if (!p)
            break;
        if (uintptr_t(p) > highest)
            break;   // kept for good
        below.push_back(p);
    }
    for (void* p : below)
        free(p);
    for (void* block : taken)
        free(block);
#endif
}

QDateTime localDateTime(const QDate& date, const QTime& time)
{
    return localDateTimeAt(date.toJulianDay(), time.msecsSinceStartOfDay());
}

ColumnStore::Reader ColumnStore::readerOf(Kind kind)
{
    switch (kind) {
    case Int32: return &readInt32;
    case Bool: return &readBool;
    case Int64: return &readInt64;
    case Double: return &readDouble;
    case Date: return &readDate;
    case Text: return &readText;
    case Variant: break;
    }
    return &readVariant;
}

QVariant ColumnStore::readInt32(const Column& c, qsizetype row)
{
    return storeddetail::inlineVariant(int(c.i32[row - c.base]));
}

QVariant ColumnStore::readBool(const Column& c, qsizetype row)
{
    return storeddetail::inlineVariant(c.i32[row - c.base] != 0);
}

QVariant ColumnStore::readInt64(const Column& c, qsizetype row)
{
    return storeddetail::inlineVariant(qlonglong(c.i64[row - c.base]));
}

QVariant ColumnStore::readDouble(const Column& c, qsizetype row)
{
    return storeddetail::inlineVariant(c.dbl[row - c.base]);
}

namespace {

// A QDateTime in UTC keeps its milliseconds in itself, under a status byte,
// for every date a column holds. The status byte is taken from a date and time
// Qt built, once dates at both ends of the range and between show that
// layout; 0 means "build it through QDateTime's own functions".
quintptr probeUtcStatus()
{
    static_assert(sizeof(QDateTime) == sizeof(quintptr));
    quintptr status = 0;
    for (const qint64 probe : {qint64(-62135596800000), qint64(1234567890123), qint64(253402300799999)}) {
        const QDateTime made = QDateTime::fromMSecsSinceEpoch(probe, Qt::UTC);
        quintptr bits = 0;
        memcpy(&bits, static_cast<const void*>(&made), sizeof bits);
        if ((bits & 1) == 0 || (qintptr(bits) >> 8) != probe || (status != 0 && (bits & 0xFF) != status))
            return 0;
        status = bits & 0xFF;
    }
    return status;
}

// Read before this file's statics are set up, it is 0: dates then go through
// QDateTime's own functions.
const quintptr kUtcStatus = probeUtcStatus();

// A date whose day is not plain UTC, or when the layout was not recognised,
// into the empty `v`.
Q_NEVER_INLINE void dateThroughQt(QVariant& v, qint64 day, int msecs)
{
    const DayOffset& e = dayOffset(day);
    if (e.regular && e.offset == 0)
        storeddetail::emplaceInVariant<QDateTime>(
            v, QDateTime::fromMSecsSinceEpoch((day - 2440588) * kDayMs + msecs, Qt::UTC));
    else
        storeddetail::emplaceInVariant<QDateTime>(v, localDateTimeAt(day, msecs));
}

} // namespace

QVariant ColumnStore::readDate(const Column& c, qsizetype row)
{
    const qint64 packed = c.i64[row - c.base];
    const qint64 day = packed / kDayMs;
    const int msecs = int(packed % kDayMs);
    const DayOffset& e = dayOffset(day);
    QVariant v;   // one variant for every way out, built where it is returned
    if (Q_UNLIKELY(!e.regular || e.offset != 0 || kUtcStatus == 0)) {
        dateThroughQt(v, day, msecs);
        return v;
    }
    // Local time is UTC that day: the date and time is written in place, as
    // QDateTime::fromMSecsSinceEpoch(..., Qt::UTC) makes it.
    const quintptr bits = (quintptr((day - 2440588) * kDayMs + msecs) << 8) | kUtcStatus;
    QVariant::Private& p = v.data_ptr();
    p.is_null = false;
    p.packedType = quintptr(QtPrivate::qMetaTypeInterfaceForType<QDateTime>()) >> 2;
    memcpy(static_cast<void*>(&p.data.data), &bits, sizeof bits);
    return v;
}

QVariant ColumnStore::readText(const Column& c, qsizetype row)
{
    return textAt(c, quint64(c.i64[row - c.base]));
}

Q_ALWAYS_INLINE void ColumnStore::textInto(QVariant& v, const Column& c, quint64 ref)
{
    static const char16_t nothing = 0;
    const qsizetype length = qsizetype(ref & 0xFFFF);
    QString::DataPointer& text = storeddetail::emplaceInVariant<QString>(v)->data_ptr();
    if (length == 0) {
        text.ptr = const_cast<char16_t*>(&nothing);   // empty, not null
        return;
    }
    // The string shares the block it lies in.
    const TextBlock& b = c.blocks[size_t(ref >> 32)];
    b.header->ref();
    text.d = b.header;
    text.ptr = b.chars + ((ref >> 16) & 0xFFFF);
    text.size = length;
}

QVariant ColumnStore::textAt(const Column& c, quint64 ref)
{
    QVariant v;
    textInto(v, c, ref);
    return v;
}

QVariant ColumnStore::readVariant(const Column& c, qsizetype row)
{
    return c.var[row];
}

QVariant ColumnStore::asideOrStored(const Column& c, qsizetype row) const
{
    auto it = c.aside.constFind(row);
    if (it != c.aside.constEnd())
        return it.value();
    return storedValue(c, row);
}

QVariant ColumnStore::value(qsizetype row, int column) const
{
    return valueInline(row, column);
}

ColumnStore::ColumnStore(const QVector<Kind>& kinds)
{
    cols_.resize(size_t(kinds.size()));
    for (int i = 0; i < kinds.size(); ++i) {
        cols_[size_t(i)].kind = kinds[i];
        cols_[size_t(i)].read = readerOf(kinds[i]);
    }
}

ColumnStore::ColumnStore(const ColumnStore& other) : cols_(other.cols_), rows_(other.rows_)
{
    // The copy shares the blocks of texts; it never writes into them.
    for (Column& c : cols_)
        c.textRoom = 0;
}

void ColumnStore::addTextBlock(Column& c, qsizetype needed)
{
    using Data = QTypedArrayData<char16_t>;
    if (!c.blocks.empty()) {
        // The first block grows as a vector does, so a small result takes
        // little room; it moves only while no string refers into it.
        TextBlock& b = c.blocks.back();
        if (b.capacity < kTextBlock && b.used + needed <= kTextBlock && !b.header->isShared()) {
            const qsizetype capacity = qMin(kTextBlock, qMax(2 * b.capacity, b.used + needed));
            const auto grown = Data::reallocateUnaligned(b.header, b.chars, capacity, QArrayData::KeepSize);
            Q_CHECK_PTR(grown.first);
            b.header = grown.first;
            b.chars = grown.second;
            b.capacity = capacity;
            c.textRoom = capacity - b.used;
            return;
        }
    }
    const qsizetype capacity = qMax(c.blocks.empty() ? kFirstTextBlock : kTextBlock, needed);
    if (capacity >= kTextBlock)
        storeddetail::requireRoom(size_t(capacity) * sizeof(char16_t));
    const auto made = Data::allocate(capacity);
    Q_CHECK_PTR(made.first);
    if (capacity >= kTextBlock)
        storeddetail::populatePages(made.second, size_t(capacity) * sizeof(char16_t));
    TextBlock b;
    b.header = made.first;
    b.chars = made.second;
    b.capacity = capacity;
    c.blocks.push_back(std::move(b));
    c.textRoom = capacity;
}

qsizetype ColumnStore::decodeNonAscii(char16_t* out, const char* utf8, int bytes)
{
    const QString s = QString::fromUtf8(utf8, bytes);
    Q_ASSERT(s.size() <= bytes);
    memcpy(out, s.utf16(), size_t(s.size()) * sizeof(char16_t));
    return s.size();
}

void ColumnStore::markNulls(Column& c, qsizetype from, qsizetype count)
{
    if (count <= 0)
        return;
    const qsizetype end = from + count;
    if (c.nulls.size() <= size_t((end - 1) >> 6))
        c.nulls.resize(size_t((end - 1) >> 6) + 1, 0);
    for (qsizetype row = from; row < end;) {
        const int bit = int(row & 63);
        const qsizetype take = qMin<qsizetype>(64 - bit, end - row);
        c.nulls[size_t(row >> 6)] |= (take == 64 ? ~quint64(0) : ((quint64(1) << take) - 1)) << bit;
        row += take;
    }
}

Q_ALWAYS_INLINE void ColumnStore::setNullBit(Column& c, qsizetype row)
{
    const size_t word = size_t(row >> 6);
    if (Q_UNLIKELY(c.nulls.size() <= word))
        c.nulls.resize(word + 1, 0);
    c.nulls[word] |= quint64(1) << (row & 63);
}

void ColumnStore::markNull(Column& c, qsizetype row, bool isNull)
{
    const qsizetype word = row >> 6;
    if (c.nulls.size() <= size_t(word)) {
        if (!isNull)
            return;
        c.nulls.resize(word + 1, 0);
    }
    const quint64 bit = quint64(1) << (row & 63);
    if (isNull)
        c.nulls[word] |= bit;
    else
        c.nulls[word] &= ~bit;
}

void ColumnStore::putPlaceholder(Column& c)
{
    switch (c.kind) {
    case Int32:
    case Bool: c.i32.push_back(0); break;
    case Int64:
    case Date:
    case Text: c.i64.push_back(0); break;   // a Text reference of length 0
    case Double: c.dbl.push_back(0); break;
    case Variant: c.var.append(QVariant()); break;
    }
}

void ColumnStore::putNull(int column)
{
    putNullAt(cols_[size_t(column)], rows_);
}

QVariant ColumnStore::intVariant(qint64 value)
{
    return value == qint64(int(value)) ? QVariant(int(value)) : QVariant(qlonglong(value));
}

template <bool padded>
void ColumnStore::variantText(QVariant& v, Column& c, const char* utf8, int bytes)
{
    // In the column's blocks too, the string sharing them.
    if (bytes > 0 && bytes < kTextBlock)
        textInto(v, c, writeText<padded>(c, utf8, bytes));
    else
        v = QString::fromUtf8(utf8, bytes);
}

void ColumnStore::putIntOther(Column& c, qsizetype row, qint64 value)
{
    switch (c.kind) {
    case Bool: c.i32.push_back(value != 0); return;
    case Double: c.dbl.push_back(double(value)); return;
    case Variant: c.var.append(intVariant(value)); return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(row, c.kind == Text ? QVariant(QString::number(value)) : QVariant(qlonglong(value)));
}

void ColumnStore::putDoubleOther(Column& c, qsizetype row, double value)
{
    switch (c.kind) {
    case Int32: c.i32.push_back(qint32(qRound64(value))); return;
    case Int64: c.i64.push_back(qint64(value)); return;
    case Bool: c.i32.push_back(value != 0); return;
    case Variant: c.var.append(value); return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(row, c.kind == Text ? QVariant(QString::number(value, 'g', 15)) : QVariant(value));
}

void ColumnStore::putTextOther(Column& c, qsizetype row, const char* utf8, int bytes)
{
    switch (c.kind) {
    case Date: {
        qint64 day = 0;
        int ms = 0;
        if (parseStorageDayAndMs(utf8, bytes, &day, &ms)) {
            c.i64.push_back(day * kDayMs + ms);
            return;
        }
        break;
    }
    case Variant: variantText(c.var.emplaceBack(), c, utf8, bytes); return;
    case Bool: {
        putPlaceholder(c);
        c.aside.insert(row, coerceToType(adBoolean, QString::fromUtf8(utf8, bytes)));
        return;
    }
    default: break;   // other kinds, and texts too long for a block
    }
    putPlaceholder(c);
    c.aside.insert(row, QString::fromUtf8(utf8, bytes));
}

void ColumnStore::putDate(int column, const QDate& date, const QTime& time)
{
    Column& c = cols_[size_t(column)];
    if (c.kind != Date) {
        putVariant(column, localDateTime(date, time));
        return;
    }
    c.i64.push_back(date.toJulianDay() * kDayMs + time.msecsSinceStartOfDay());
}

void ColumnStore::putVariant(int column, const QVariant& value)
{
    putVariantAt(cols_[size_t(column)], rows_, value);
}

void ColumnStore::putVariantAt(Column& c, qsizetype row, const QVariant& value)
{
    if (c.kind == Variant) {
        c.var.append(value);
        return;
    }
    if (value.isNull()) {
        putNullAt(c, row);
        return;
    }
    putPlaceholder(c);
    c.aside.insert(row, value);
}

void ColumnStore::putRaw(Column& c, qsizetype row, const RawCell& cell, const char* text)
{
    switch (cell.type) {
    case RawCell::Null: putNullAt(c, row); break;
    case RawCell::Integer: putIntAt(c, row, cell.i); break;
    case RawCell::Float: putDoubleAt(c, row, cell.d); break;
    // As SQLite gives them: an empty text is "", an empty blob has no bytes at all.
    case RawCell::Text: putTextAt(c, row, cell.bytes > 0 ? text + cell.i : "", cell.bytes); break;
    default: putVariantAt(c, row, QByteArray(cell.bytes > 0 ? text + cell.i : nullptr, cell.bytes)); break;
    }
}

// Each kind of column has a loop of its own, which stores the values a column
// of that kind usually holds (and Nulls) in place and hands any other to
// putRaw.
void ColumnStore::putColumn(int column, const RawCell* cells, qsizetype n, const char* text)
{
    Column& c = cols_[size_t(column)];
    const qsizetype first = rows_;
    if (c.kind == Variant) {
        // Every value of an expression column has its place in the list:
        // the batch's places are made at once, each value built in its own.
        const qsizetype at = c.var.size();
        c.var.resize(at + n);
        QVariant* out = c.var.data() + at;
        for (qsizetype k = 0; k < n; ++k) {
            const RawCell& cell = cells[k];
            switch (cell.type) {
            case RawCell::Null: setNullBit(c, first + k); break;
            case RawCell::Integer: out[k] = intVariant(cell.i); break;
            case RawCell::Float: out[k] = QVariant(cell.d); break;
            case RawCell::Text: variantText<true>(out[k], c, cell.bytes > 0 ? text + cell.i : "", cell.bytes); break;
            default: out[k] = QByteArray(cell.bytes > 0 ? text + cell.i : nullptr, cell.bytes); break;
            }
        }
        return;
    }
    // The Nulls a column starts with take no room; after them, a Null takes
    // a place in the column's array and its bit.
    qsizetype k = 0;
    if (c.base == first) {
        while (k < n && cells[k].type == RawCell::Null)
            ++k;
        c.base += k;
        markNulls(c, first, k);
    }
    const auto fill = [&](auto& array, auto&& stored) {
        for (; k < n; ++k) {
            const RawCell& cell = cells[k];
            if (cell.type == RawCell::Null) {
                array.push_back(0);
                setNullBit(c, first + k);
            } else if (!stored(cell)) {
                putRaw(c, first + k, cell, text);
            }
        }
    };
    switch (c.kind) {
    case Text:
        fill(c.i64, [&](const RawCell& cell) {
            if (Q_UNLIKELY(cell.type != RawCell::Text || cell.bytes >= kTextBlock))
                return false;
            appendText<true>(c, text + cell.i, cell.bytes);
            return true;
        });
        break;
    case Date: {
        // Dates come in runs of the same day (a result in date order): the
        // day of the last "yyyy-MM-dd HH:mm:ss" read is kept, and a date of
        // that day only has its time read.
        quint64 lastHead = 0;   // its first 8 bytes and the 2 after them
        quint16 lastTail = 0;
        qint64 lastDay = -1;
        for (; k < n; ++k) {
            const RawCell& cell = cells[k];
            if (cell.type == RawCell::Text) {
                const auto* date = reinterpret_cast<const unsigned char*>(text + cell.i);
                qint64 day = 0;
                int ms = 0;
                if (cell.bytes == 19 && date[10] == ' ') {
                    quint64 head;
                    quint16 tail;
                    memcpy(&head, date, 8);
                    memcpy(&tail, date + 8, 2);
                    if (head == lastHead && tail == lastTail && lastDay >= 0 && storagedate::parseUsualTime(date, &ms)) {
                        c.i64.push_back(lastDay * kDayMs + ms);
                        continue;
                    }
                    if (storagedate::parseUsualForm(date, &day, &ms)) {
                        lastHead = head;
                        lastTail = tail;
                        lastDay = day;
                        c.i64.push_back(day * kDayMs + ms);
                        continue;
                    }
                } else if (parseStorageDayAndMs(text + cell.i, cell.bytes, &day, &ms)) {
                    c.i64.push_back(day * kDayMs + ms);
                    continue;
                }
            } else if (cell.type == RawCell::Null) {
                c.i64.push_back(0);
                setNullBit(c, first + k);
                continue;
            }
            putRaw(c, first + k, cell, text);
        }
        break;
    }
    case Double:
        fill(c.dbl, [&](const RawCell& cell) {
            if (cell.type == RawCell::Float)
                c.dbl.push_back(cell.d);
            else if (cell.type == RawCell::Integer)
                c.dbl.push_back(double(cell.i));
            else
                return false;
            return true;
        });
        break;
    case Int32:
    case Bool:
        fill(c.i32, [&](const RawCell& cell) {
            if (Q_UNLIKELY(cell.type != RawCell::Integer || cell.i != qint64(qint32(cell.i))))
                return false;
            c.i32.push_back(c.kind == Bool ? qint32(cell.i != 0) : qint32(cell.i));
            return true;
        });
        break;
    case Int64:
        fill(c.i64, [&](const RawCell& cell) {
            if (Q_UNLIKELY(cell.type != RawCell::Integer))
                return false;
            c.i64.push_back(cell.i);
            return true;
        });
        break;
    case Variant:
        break;
    }
}

namespace {
// A column's values cut to their count where they lie: the heap shrinks a
// block in place, where QList::squeeze copies the values into a new one (for
// an expression column of 100,000 rows, 3 MB written into fresh pages).
// QVariant may be moved as bytes, as QList itself moves it when it grows.
// Qt 6.4's QList is its data pointer alone (it gives no access to it), as
// the snapshot leans on Qt's layouts elsewhere.
void shrinkInPlace(QVector<QVariant>& values)
{
    static_assert(sizeof(QVector<QVariant>) == sizeof(QArrayDataPointer<QVariant>));
    QArrayDataPointer<QVariant>& d = *reinterpret_cast<QArrayDataPointer<QVariant>*>(&values);
    if (!d.d || d.size == 0 || d.needsDetach() || d.freeSpaceAtBegin() != 0) {
        values.squeeze();
        return;
    }
    if (d.size == d.constAllocatedCapacity())
        return;
    const auto shrunk = QTypedArrayData<QVariant>::reallocateUnaligned(d.d, d.ptr, d.size, QArrayData::KeepSize);
    Q_CHECK_PTR(shrunk.first);
    d.d = shrunk.first;
    d.ptr = shrunk.second;
}
} // namespace

void ColumnStore::squeeze()
{
    for (Column& c : cols_) {
        c.i32.squeeze();
        c.i64.squeeze();
        c.dbl.squeeze();
        if (!c.blocks.empty()) {
            TextBlock& b = c.blocks.back();
            if (b.used < b.capacity && !b.header->isShared()) {
                const auto shrunk = QTypedArrayData<char16_t>::reallocateUnaligned(b.header, b.chars, b.used,
                                                                                 QArrayData::KeepSize);
                Q_CHECK_PTR(shrunk.first);
                b.header = shrunk.first;
                b.chars = shrunk.second;
                b.capacity = b.used;
            }
        }
        c.textRoom = 0;
        c.blocks.shrink_to_fit();
        shrinkInPlace(c.var);
        c.nulls.shrink_to_fit();
    }
}

void ColumnStore::setValue(qsizetype row, int column, const QVariant& value)
{
    Column& c = cols_[size_t(column)];
    if (c.kind == Variant) {
        c.var[row] = value;
        return;
    }
    c.aside.insert(row, value);   // Null included: the aside value wins
}

void ColumnStore::appendRow(const QVector<QVariant>& values)
{
    for (int col = 0; col < columnCount(); ++col)
        putVariant(col, values.value(col));
    endRow();
}

qsizetype ColumnStore::bytes() const
{
    qsizetype n = 0;
    for (const Column& c : cols_) {
        n += c.i32.capacityBytes() + c.i64.capacityBytes() + c.dbl.capacityBytes()
            + qsizetype(c.nulls.capacity() * 8 + c.blocks.capacity() * sizeof(TextBlock))
            + c.var.capacity() * qsizetype(sizeof(QVariant)) + c.aside.size() * 64;
        for (const TextBlock& b : c.blocks)
            n += b.capacity * qsizetype(sizeof(char16_t));
    }
    return n;
}

// ------------------------------------------------------------------ release

namespace {

// Below this the store is freed on the spot: a helper thread's hand-over
// costs more than freeing a small store.
constexpr qsizetype kReleaseAside = qsizetype(8) << 20;

// The helper thread that frees large stores, one for the process, started
// by the first large store. It is never destroyed: a recordset kept in a
// static object may let go of its store while the program ends; from then on
// stores are freed by whoever drops them.
// The heap's rules once results this large come and go (glibc): its free top
// goes back to the system above 256 KB, and it serves arrays up to 32 MB
// itself. Left to adjust these by itself, the heap raises the first after
// the first large array is freed and keeps megabytes of a released result
// with the process; mapping each large array apart instead faults its pages
// in anew every time a card is filled.
void fixHeapThresholds()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
}

// Hands the pages of the heap's free chunks back to the system, wherever
// they lie. Freeing a store does not do it by itself: most of a large store
// was written by the storing thread and lies in that thread's own heaps,
// which give memory back only from their top, and the few small arrays of
// the store this thread keeps for reuse (glibc's per-thread cache) hold the
// heaps under them: a million-row result left some 350 MB with the process.
void returnFreePages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

class StoreReleaser {
public:
    static StoreReleaser& instance()
    {
        static StoreReleaser* releaser = [] {
            fixHeapThresholds();
            return new StoreReleaser;
        }();
        static const struct Stopper {
            ~Stopper() { releaser->stop(); }
        } stopper;
        return *releaser;
    }

    // Takes the last reference, or leaves `store` untouched when it can't.
    bool take(std::shared_ptr<ColumnStore>& store)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (stopped_)
            return false;
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        queue_.push_back(std::move(store));
        cv_.notify_all();
        return true;
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return queue_.empty() && !freeing_; });
        if (trimDue_) {
            trimNow_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return !trimDue_ || stopped_; });
        }
    }

private:
    // The pages of freed stores go back to the system once no store has been
    // let go of for kTrimDelay: a card filled again meanwhile (F9 after F9)
    // writes into the pages the last one left instead of faulting fresh ones
    // in, and does not wait for the heap's locks while they are handed back.
    static constexpr std::chrono::milliseconds kTrimDelay{1000};

    void run()
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            const auto work = [this] { return stopped_ || !queue_.empty() || trimNow_; };
            if (trimDue_)
                cv_.wait_until(lock, trimAt_, work);
            else
                cv_.wait(lock, work);
            if (!queue_.empty()) {
                std::vector<std::shared_ptr<ColumnStore>> batch;
                batch.swap(queue_);
                freeing_ = true;
                lock.unlock();
                batch.clear();
                lock.lock();
                freeing_ = false;
                trimDue_ = true;
                trimAt_ = std::chrono::steady_clock::now() + kTrimDelay;
                cv_.notify_all();
                if (!trimNow_)
                    continue;
            }
            if (stopped_ && queue_.empty())
                return;   // stopped, with nothing left to free (the process ends: no pages to hand back)
            if (trimDue_ && (trimNow_ || std::chrono::steady_clock::now() >= trimAt_)) {
                freeing_ = true;
                lock.unlock();
                returnFreePages();
                lock.lock();
                freeing_ = false;
                trimDue_ = false;
                trimNow_ = false;
                cv_.notify_all();
            }
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopped_ = true;
        }
        cv_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<ColumnStore>> queue_;
    std::thread worker_;
    bool freeing_ = false;
    bool stopped_ = false;
    bool trimDue_ = false;   // stores were freed since the last hand-back
    bool trimNow_ = false;   // wait() asks for it at once
    std::chrono::steady_clock::time_point trimAt_;
};

} // namespace

void ColumnStore::release(std::shared_ptr<ColumnStore>& store)
{
    if (store && store.use_count() == 1 && store->bytes() >= kReleaseAside && StoreReleaser::instance().take(store))
        return;
    store.reset();
}

void ColumnStore::waitForReleases()
{
    StoreReleaser::instance().wait();
}

// ------------------------------------------------------------------ RowSet

qsizetype RowSet::rowCount() const
{
    if (store)
        return store->rowCount();
    return columns.isEmpty() ? 0 : cells.size() / columns.size();
}

QVariant RowSet::cell(qsizetype row, int column) const
{
    if (store)
        return store->value(row, column);
    return cells.at(row * columns.size() + column);
}

void RowSet::setCell(qsizetype row, int column, const QVariant& value)
{
    if (store) {
        if (store.use_count() > 1)
            store = std::make_shared<ColumnStore>(*store);
        store->setValue(row, column, value);
        return;
    }
    cells[row * columns.size() + column] = value;
}

void RowSet::appendRow(const QVector<QVariant>& values)
{
    if (store) {
        if (store.use_count() > 1)
            store = std::make_shared<ColumnStore>(*store);
        store->appendRow(values);
        return;
    }
    // Appending grows the cells geometrically; reserving the exact size here
    // would copy every cell again at each row.
    for (int c = 0; c < columns.size(); ++c)
        cells.append(values.value(c));
}

} // namespace ado
