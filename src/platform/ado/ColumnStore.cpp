#include "platform/ado/ColumnStore.h"

#include <QDateTime>

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Values.h"

namespace ado {

namespace {

constexpr qint64 kDayMs = 86400000;

// A variant holding the value, moved in rather than copied: copying a string
// or a date with an offset into a variant costs a pair of atomic reference
// counts, a good part of reading a value.
template <class T>
QVariant movedIntoVariant(T&& value)
{
    QVariant v{std::decay_t<T>()};
    *static_cast<std::decay_t<T>*>(v.data()) = std::move(value);
    return v;
}

} // namespace

QDateTime localDateTime(const QDate& date, const QTime& time)
{
    // Building a local-time QDateTime asks the time-zone rules every time;
    // the offset of a day without a change of offset is asked once and kept.
    struct Entry {
        int offset = 0;
        bool regular = false;
    };
    struct Slot {
        qint64 day = std::numeric_limits<qint64>::min();
        Entry entry;
    };
    static thread_local std::vector<Slot> cache(8192);
    const qint64 day = date.toJulianDay();
    Slot& slot = cache[quint64(day) & 8191];
    if (slot.day != day) {
        const QDateTime start(date, QTime(0, 0));
        const QDateTime end(date, QTime(23, 59, 59));
        slot.day = day;
        slot.entry.offset = start.offsetFromUtc();
        slot.entry.regular = start.isValid() && end.isValid() && end.offsetFromUtc() == slot.entry.offset;
    }
    const Entry& e = slot.entry;
    if (!e.regular)
        return QDateTime(date, time);
    return QDateTime::fromMSecsSinceEpoch((day - 2440588) * kDayMs + time.msecsSinceStartOfDay() - qint64(e.offset) * 1000,
                                          Qt::OffsetFromUTC, e.offset);
}

ColumnStore::ColumnStore(const QVector<Kind>& kinds)
{
    cols_.resize(size_t(kinds.size()));
    for (int i = 0; i < kinds.size(); ++i)
        cols_[size_t(i)].kind = kinds[i];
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
    Column& c = cols_[size_t(column)];
    putPlaceholder(c);
    markNull(c, rows_, true);
}

void ColumnStore::putIntOther(Column& c, qint64 value)
{
    switch (c.kind) {
    case Bool: c.i32.push_back(value != 0); return;
    case Double: c.dbl.push_back(double(value)); return;
    case Variant:
        c.var.append(value == qint64(int(value)) ? QVariant(int(value)) : QVariant(qlonglong(value)));
        return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, c.kind == Text ? QVariant(QString::number(value)) : QVariant(qlonglong(value)));
}

void ColumnStore::putDoubleOther(Column& c, double value)
{
    switch (c.kind) {
    case Int32: c.i32.push_back(qint32(qRound64(value))); return;
    case Int64: c.i64.push_back(qint64(value)); return;
    case Bool: c.i32.push_back(value != 0); return;
    case Variant: c.var.append(value); return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, c.kind == Text ? QVariant(QString::number(value, 'g', 15)) : QVariant(value));
}

void ColumnStore::putTextOther(Column& c, const char* utf8, int bytes)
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
    case Variant: c.var.append(QString::fromUtf8(utf8, bytes)); return;
    case Bool: {
        putPlaceholder(c);
        c.aside.insert(rows_, coerceToType(adBoolean, QString::fromUtf8(utf8, bytes)));
        return;
    }
    default: break;   // other kinds, and texts too long for a block
    }
    putPlaceholder(c);
    c.aside.insert(rows_, QString::fromUtf8(utf8, bytes));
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
    Column& c = cols_[size_t(column)];
    if (c.kind == Variant) {
        c.var.append(value);
        return;
    }
    if (value.isNull()) {
        putNull(column);
        return;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, value);
}

void ColumnStore::squeeze()
{
    for (Column& c : cols_) {
        c.i32.squeeze();
        c.i64.squeeze();
        c.dbl.squeeze();
        if (!c.blocks.empty())
            c.blocks.back().shrink_to_fit();
        c.blocks.shrink_to_fit();
        c.var.squeeze();
        c.nulls.shrink_to_fit();
    }
}

QVariant ColumnStore::value(qsizetype row, int column) const
{
    const Column& c = cols_[size_t(column)];
    if (Q_UNLIKELY(!c.aside.isEmpty())) {
        auto it = c.aside.constFind(row);
        if (it != c.aside.constEnd())
            return it.value();
    }
    const qsizetype word = row >> 6;
    if (size_t(word) < c.nulls.size() && (c.nulls[size_t(word)] >> (row & 63)) & 1)
        return QVariant();
    switch (c.kind) {
    case Int32: return QVariant(int(c.i32[row]));
    case Bool: return QVariant(c.i32[row] != 0);
    case Int64: return QVariant(qlonglong(c.i64[row]));
    case Double: return QVariant(c.dbl[row]);
    case Date: {
        const qint64 v = c.i64[row];
        return movedIntoVariant(
            localDateTime(QDate::fromJulianDay(v / kDayMs), QTime::fromMSecsSinceStartOfDay(int(v % kDayMs))));
    }
    case Text: {
        const quint64 ref = quint64(c.i64[row]);
        const int length = int(ref & 0xFFFF);
        if (length == 0)
            return QVariant(QString(QLatin1StringView("", qsizetype(0))));   // empty, not null
        const char* p = c.blocks[size_t(ref >> 32)].data() + ((ref >> 16) & 0xFFFF);
        return movedIntoVariant(QString::fromUtf8(p, length));
    }
    case Variant: return c.var[row];
    }
    return QVariant();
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
            + qsizetype(c.nulls.capacity() * 8 + c.blocks.capacity() * sizeof(std::vector<char>))
            + c.var.capacity() * qsizetype(sizeof(QVariant)) + c.aside.size() * 64;
        for (const auto& b : c.blocks)
            n += qsizetype(b.capacity());
    }
    return n;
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
