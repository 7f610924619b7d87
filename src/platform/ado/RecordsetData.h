// Inside of a Recordset: the snapshot, the view over it (sort / filter /
// deleted rows), the position and the edit buffer. For the layer's own use.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/Engine.h"

namespace ado {

struct Fields::Data {
    QVector<Field> items;
    // Column of each name as callers spelled it, filled by the first lookup.
    QHash<QString, int> byName;
};

// A field refers to its recordset without owning it; the recordset clears
// the reference when it goes, so a field kept longer reads as closed.
struct Field::Ref : Field::Shared {
    Recordset::Data* owner = nullptr;
    int column = 0;
    struct Block* block = nullptr;   // the references made together with this one
};

// The references of one result's fields, made in one allocation (a result
// of a hundred columns opened for one row made a hundred of them), freed
// when the last of them goes.
struct Field::Block {
    explicit Block(int n) : refs(std::make_unique<Field::Ref[]>(size_t(n))), live(n) {}
    std::unique_ptr<Field::Ref[]> refs;
    int live;
};

struct Recordset::Data {
    ~Data();
    int state = adStateClosed;
    int cursorLocation = adUseServer;
    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    Connection connection;
    bool hasConnection = false;
    QString source;

    RowSet rows;
    int columnCount = 0;

    // The rows the recordset shows, as indexes into rows; identity (all rows
    // in stored order) while viewIsIdentity is set, to spare a vector.
    bool viewIsIdentity = true;
    QVector<qint32> view;
    QVector<bool> deleted;     // per stored row; empty while nothing was deleted
    qsizetype pos = -1;        // index into the view; -1 = BOF, size = EOF
    bool currentDeleted = false;
    // The rows a plain walk reads straight from the store: while the recordset
    // is open, shows its stored rows in their order, has no edit in progress
    // and does not stand on a deleted record, the store's row count; 0
    // otherwise. armWalk() works it out again from all of that; whatever
    // changes any of it calls armWalk() before anything is read.
    qsizetype walkEnd = 0;

    // Edit buffer.
    int editMode = adEditNone;
    QVector<QVariant> buffer;
    QVector<bool> changed;
    qsizetype addReturnPos = -1;   // position to go back to when an AddNew is cancelled

    QString sort;
    QVariant filter;

    Fields fields;

    qsizetype viewSize() const
    {
        if (!viewIsIdentity)
            return view.size();
        return rows.store ? rows.store->rowCount() : rows.rowCount();
    }
    qsizetype rowAt(qsizetype viewIndex) const { return viewIsIdentity ? viewIndex : view.at(viewIndex); }
    QVariant cell(qsizetype row, int col) const { return rows.cell(row, col); }

    void setRows(RowSet r);
    void armWalk() { walkEnd = plainWalkEnd(); }
    qsizetype plainWalkEnd() const
    {
        return state == adStateOpen && editMode == adEditNone && !currentDeleted && viewIsIdentity && rows.store
            ? rows.store->rowCount()
            : 0;
    }
    void checkOpen() const
    {
        if (Q_UNLIKELY(state != adStateOpen))
            throwClosed();
    }
    [[noreturn]] static void throwClosed();
    void checkCurrent() const;          // 3021 at BOF / EOF / on a deleted record
    qsizetype currentRow() const;       // stored row of the current record (after checkCurrent)
    QVariant value(int col) const;          // inline below
    QVariant valueChecked(int col) const;   // the same, for every case
    void setValue(int col, const QVariant& v);
    int findColumn(const QString& name) const;   // -1 when absent
    void rebuildView();
    void releaseFields();
};

struct FieldAccess {
    // The fields of the columns 0 to n - 1, appended to `items`.
    static void make(Recordset::Data* owner, int n, QVector<Field>& items)
    {
        if (n <= 0)
            return;
        auto* block = new Field::Block(n);
        for (int c = 0; c < n; ++c) {
            Field::Ref& ref = block->refs[size_t(c)];
            ref.owner = owner;
            ref.column = c;
            ref.block = block;
            Field f;
            f.r = &ref;
            items.append(std::move(f));
        }
    }
    static Field::Ref* ref(const Field& f) { return static_cast<Field::Ref*>(f.r); }
    static Recordset::Data* owner(const Field& f) { return f.r ? ref(f)->owner : nullptr; }
    static void release(const Field& f) { ref(f)->owner = nullptr; }
    static int column(const Field& f) { return ref(f)->column; }
    static void setData(Fields& fields, std::shared_ptr<Fields::Data> data) { fields.d = std::move(data); }
    static const std::shared_ptr<Fields::Data>& data(const Fields& fields) { return fields.d; }
};

// The walk over a recordset, inline: the common case (an open snapshot in
// its stored order, no edit in progress) costs a few loads and compares.

inline QVariant Recordset::Data::value(int col) const
{
    Q_ASSERT(walkEnd == plainWalkEnd());
    if (Q_LIKELY(quint64(pos) < quint64(walkEnd)))   // 0 <= pos < walkEnd
        return rows.store->valueInline(pos, col);
    return valueChecked(col);
}

inline bool Recordset::Eof() const
{
    Q_ASSERT(d->walkEnd == d->plainWalkEnd());
    if (Q_LIKELY(d->walkEnd > 0))
        return d->pos >= d->walkEnd;
    d->checkOpen();
    if (d->editMode == adEditAdd)
        return false;
    return d->viewSize() == 0 || d->pos >= d->viewSize();
}

inline void Recordset::MoveNext()
{
    Data& D = *d;
    Q_ASSERT(D.walkEnd == D.plainWalkEnd());
    if (Q_LIKELY(D.walkEnd > 0 && D.pos < D.walkEnd))   // from BOF (-1) too
        ++D.pos;
    else
        moveNextChecked();   // the checks, the pending edit, a deleted record
}

inline bool Recordset::peek(int column, CellView& out) const
{
    const Data& D = *d;
    Q_ASSERT(D.walkEnd == D.plainWalkEnd());
    if (Q_LIKELY(quint64(D.pos) < quint64(D.walkEnd)) && quint32(column) < quint32(D.rows.store->columnCount()))
        return D.rows.store->peek(D.pos, column, out);
    return false;
}

inline Field Recordset::operator()(int index) const
{
    d->checkOpen();
    if (const Fields::Data* fd = FieldAccess::data(d->fields).get(); Q_LIKELY(fd && index >= 0 && index < fd->items.size()))
        return fd->items[index];
    return d->fields.Item(index);   // raises the error
}

inline QVariant Field::Value() const
{
    const Recordset::Data* d = FieldAccess::owner(*this);
    if (Q_UNLIKELY(!d))
        Recordset::Data::throwClosed();
    return d->value(FieldAccess::column(*this));
}

} // namespace ado
