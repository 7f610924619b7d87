#include "platform/ado/ColumnStore.h"

#include <QDateTime>

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Values.h"

namespace ado {

namespace {

constexpr qint64 kDayMs = 86400000;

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
    cols_.resize(kinds.size());
    for (int i = 0; i < kinds.size(); ++i)
        cols_[i].kind = kinds[i];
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
    case Date: c.i64.push_back(0); break;
    case Double: c.dbl.push_back(0); break;
    case Text: c.ends.push_back(qint64(c.text.size())); break;
    case Variant: c.var.append(QVariant()); break;
    }
}

void ColumnStore::putNull(int column)
{
    Column& c = cols_[column];
    putPlaceholder(c);
    markNull(c, rows_, true);
}

void ColumnStore::putInt(int column, qint64 value)
{
    Column& c = cols_[column];
    switch (c.kind) {
    case Int32:
        if (value == qint64(qint32(value))) {
            c.i32.push_back(qint32(value));
            return;
        }
        break;
    case Bool: c.i32.push_back(value != 0); return;
    case Int64: c.i64.push_back(value); return;
    case Double: c.dbl.push_back(double(value)); return;
    case Variant:
        c.var.append(value == qint64(int(value)) ? QVariant(int(value)) : QVariant(qlonglong(value)));
        return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, c.kind == Text ? QVariant(QString::number(value)) : QVariant(qlonglong(value)));
}

void ColumnStore::putDouble(int column, double value)
{
    Column& c = cols_[column];
    switch (c.kind) {
    case Double: c.dbl.push_back(value); return;
    case Int32: c.i32.push_back(qint32(qRound64(value))); return;
    case Int64: c.i64.push_back(qint64(value)); return;
    case Bool: c.i32.push_back(value != 0); return;
    case Variant: c.var.append(value); return;
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, c.kind == Text ? QVariant(QString::number(value, 'g', 15)) : QVariant(value));
}

void ColumnStore::putText(int column, const char* utf8, int bytes)
{
    Column& c = cols_[column];
    switch (c.kind) {
    case Text:
        c.text.insert(c.text.end(), utf8, utf8 + bytes);
        c.ends.push_back(qint64(c.text.size()));
        return;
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
    default: break;
    }
    putPlaceholder(c);
    c.aside.insert(rows_, QString::fromUtf8(utf8, bytes));
}

void ColumnStore::putDate(int column, const QDate& date, const QTime& time)
{
    Column& c = cols_[column];
    if (c.kind != Date) {
        putVariant(column, localDateTime(date, time));
        return;
    }
    c.i64.push_back(date.toJulianDay() * kDayMs + time.msecsSinceStartOfDay());
}

void ColumnStore::putVariant(int column, const QVariant& value)
{
    Column& c = cols_[column];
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
        c.i32.shrink_to_fit();
        c.i64.shrink_to_fit();
        c.dbl.shrink_to_fit();
        c.text.shrink_to_fit();
        c.ends.shrink_to_fit();
        c.var.squeeze();
        c.nulls.shrink_to_fit();
    }
}

QVariant ColumnStore::value(qsizetype row, int column) const
{
    const Column& c = cols_[column];
    if (!c.aside.isEmpty()) {
        auto it = c.aside.constFind(row);
        if (it != c.aside.constEnd())
            return it.value();
    }
    const qsizetype word = row >> 6;
    if (size_t(word) < c.nulls.size() && (c.nulls[word] >> (row & 63)) & 1)
        return QVariant();
    switch (c.kind) {
    case Int32: return QVariant(int(c.i32[row]));
    case Bool: return QVariant(c.i32[row] != 0);
    case Int64: return QVariant(qlonglong(c.i64[row]));
    case Double: return QVariant(c.dbl[row]);
    case Date: {
        const qint64 v = c.i64[row];
        return QVariant(localDateTime(QDate::fromJulianDay(v / kDayMs), QTime::fromMSecsSinceStartOfDay(int(v % kDayMs))));
    }
    case Text: {
        const qint64 start = row == 0 ? 0 : c.ends[row - 1];
        return QVariant(QString::fromUtf8(c.text.data() + start, c.ends[row] - start));
    }
    case Variant: return c.var[row];
    }
    return QVariant();
}

void ColumnStore::setValue(qsizetype row, int column, const QVariant& value)
{
    Column& c = cols_[column];
    if (c.kind == Variant) {
        c.var[row] = value;
        return;
    }
    c.aside.insert(row, value);   // Null included: the aside value wins
}

void ColumnStore::appendRow(const QVector<QVariant>& values)
{
    for (int col = 0; col < cols_.size(); ++col)
        putVariant(col, values.value(col));
    endRow();
}

qsizetype ColumnStore::bytes() const
{
    qsizetype n = 0;
    for (const Column& c : cols_)
        n += qsizetype(c.i32.capacity() * 4 + c.i64.capacity() * 8 + c.dbl.capacity() * 8 + c.text.capacity()
                       + c.ends.capacity() * 8 + c.nulls.capacity() * 8)
            + c.var.capacity() * qsizetype(sizeof(QVariant)) + c.aside.size() * 64;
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
    cells.reserve(cells.size() + columns.size());
    for (int c = 0; c < columns.size(); ++c)
        cells.append(values.value(c));
}

} // namespace ado
