/*
 * Serves a query result as a scrollable, editable set of records. The cells live in rows, view
 * lists the row numbers shown and their order, and pos is an index into that view, from -1 (before
 * the first) to viewSize() (after the last). Assigned values wait in buffer, flagged in changed,
 * until Update() sends them as an INSERT or UPDATE and then brings rows into line. Moving,
 * sorting, filtering and AddNew() save a pending edit first. Field objects point back to the data
 * without owning it, so they are cut loose before the rows go.
 */
#include "platform/ado/Ado.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/RecordsetData.h"
#include "platform/ado/RecordsetFilter.h"
#include "platform/ado/Values.h"

namespace ado {

namespace {

[[noreturn]] void throwAdo(const vb::ErrInfo& error)
{
    throw vb::VbError(error);
}

[[noreturn]] void throwClosed()
{
    throwAdo(objectClosed());
}

// Table `table` (its name whole: a dot in it is its own) of database
// `schema` (empty: the connection's own), quoted as the engine quotes names.
QString quoteTable(const Engine& engine, const QString& schema, const QString& table)
{
    if (schema.isEmpty())
        return engine.quoteName(table);
    return engine.quoteName(schema) + QLatin1Char('.') + engine.quoteName(table);
}

} // namespace

// ------------------------------------------------------------------ Data

void Recordset::Data::setRows(RowSet r)
{
    // The old store has to be given back before the assignment below, after which nothing here
    // refers to it.
    ColumnStore::release(rows.store);
    rows = std::move(r);
    columnCount = int(rows.columns.size());
    viewIsIdentity = true;
    view.clear();
    deleted.clear();
    currentDeleted = false;
    editMode = adEditNone;
    sort.clear();
    filter = QVariant();
    pos = rows.rowCount() > 0 ? 0 : -1;
    // Fields handed out for the previous rows are cut off here, so a caller that kept one gets the
    // closed-object error from ownerOf() and not a column of the new result.
    releaseFields();
    auto fd = std::make_shared<Fields::Data>();
    fd->items.reserve(columnCount);
    state = adStateOpen;
    // Open() stores the requested cursor type before it calls setRows(), so for a client-side
    // cursor this line has the last word.
    if (cursorLocation == adUseClient)
        cursorType = adOpenStatic;
    // Fields refer back to this object without owning it.
    FieldAccess::make(this, columnCount, fd->items);
    FieldAccess::setData(fields, fd);
    armWalk();
}

// A Field can outlive the recordset, so its back reference is cut before the object it points to
// is destroyed.
Recordset::Data::~Data()
{
    releaseFields();
    ColumnStore::release(rows.store);
}

void Recordset::Data::releaseFields()
{
    if (const auto& fd = FieldAccess::data(fields))
        for (const Field& f : fd->items)
            FieldAccess::release(f);
    fields = Fields();
}

void Recordset::Data::throwClosed()
{
    ado::throwClosed();
}

// A record being added counts as current whatever pos says, because its values are in buffer and
// not yet in a row. That lets AddNew() work on an empty recordset, where pos is -1.
void Recordset::Data::checkCurrent() const
{
    checkOpen();
    if (editMode == adEditAdd)
        return;
    if (pos < 0 || pos >= viewSize() || currentDeleted)
        throwAdo(noCurrentRecord());
}

qsizetype Recordset::Data::currentRow() const
{
    return rowAt(pos);
}

// With no edit pending the cell is read directly. Otherwise checkCurrent() raises the fitting
// error, and then the source depends on the edit: a new record reads from buffer alone, so
// unassigned columns are empty, while an edited record takes changed columns from buffer and the
// others from its stored row.
QVariant Recordset::Data::valueChecked(int col) const
{
    // A plain walk over a store never comes here (value() reads it).
    if (editMode == adEditNone && state == adStateOpen && !currentDeleted && pos >= 0) {
        if (viewIsIdentity) {
            if (pos < rows.rowCount())
                return rows.cell(pos, col);
        } else if (pos < view.size()) {
            return rows.cell(view.at(pos), col);
        }
    }
    checkCurrent();
    if (editMode == adEditAdd || (editMode == adEditInProgress && changed.at(col)))
        return buffer.at(col);
    return cell(rowAt(pos), col);
}

// The first assignment to a record starts the edit. Only buffer and changed are written; rows
// keeps the stored values, which OriginalValue() returns and rowCriteria() needs to find the
// record in the database.
void Recordset::Data::setValue(int col, const QVariant& v)
{
    checkOpen();
    if (lockType == adLockReadOnly || lockType == adLockUnspecified)
        throwAdo(notUpdatable());
    checkCurrent();
    if (editMode == adEditNone) {
        editMode = adEditInProgress;
        buffer = QVector<QVariant>(columnCount);
        changed = QVector<bool>(columnCount, false);
    }
    armWalk();
    buffer[col] = coerceToType(rows.columns.at(col).type, v);
    changed[col] = true;
}

// Returns the first match when a join yields the same column name twice, and -1 when there is
// none.
int Recordset::Data::findColumn(const QString& name) const
{
    for (int c = 0; c < columnCount; ++c)
        if (rows.columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Recomputes which rows are shown and in what order, then goes to the first of them. It can throw
// on a bad filter or an unknown sort column, possibly after view has been refilled, so setSort()
// and setFilter() restore the old setting and call it again.
void Recordset::Data::rebuildView()
{
    walkEnd = 0;   // until the new view stands
    const qsizetype n = rows.rowCount();
    // No filter means an unset or null value, the number adFilterNone, or a blank string.
    const bool hasFilter = filter.isValid() && !filter.isNull()
        && !(filter.typeId() != QMetaType::QString && filter.toInt() == adFilterNone)
        && !(filter.typeId() == QMetaType::QString && filter.toString().trimmed().isEmpty());
    bool anyDeleted = false;
    for (bool d : deleted)
        if (d) {
            anyDeleted = true;
            break;
        }
    // With nothing to hide or reorder, the position is the row number itself and no list is kept.
    // Once a row has been deleted this branch is closed until setRows() loads new rows.
    if (!hasFilter && sort.trimmed().isEmpty() && !anyDeleted) {
        viewIsIdentity = true;
        view.clear();
    } else {
        FilterExpression expr;
        if (hasFilter)
            expr = FilterExpression::parse(filter.toString(), rows.columns);
        view.clear();
        view.reserve(n);
        for (qsizetype r = 0; r < n; ++r) {
            // deleted is either empty or has one flag per row; anyDeleted guards the lookup for
            // the empty case.
            if (anyDeleted && deleted.at(r))
                continue;
            if (hasFilter && !expr.matches([&](int c) { return cell(r, c); }))
                continue;
            view.append(qint32(r));
        }
        if (!sort.trimmed().isEmpty()) {
            struct Key {
                int col;
                bool desc;
            };
            QVector<Key> keys;
            // Each part is a column name with an optional direction. For "[Last Name] DESC, Id"
            // the first part splits into three words, DESC is taken off, the rest is joined again
            // and loses its brackets, giving Last Name descending; the second part gives Id
            // ascending.
            for (const QString& part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                QStringList words = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.isEmpty())
                    continue;
                bool desc = false;
                // A direction is looked for only behind another word, so a column that is itself
                // called Desc can still be sorted on.
                if (words.size() > 1 && words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
                    desc = true;
                    words.removeLast();
                } else if (words.size() > 1 && words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
                    words.removeLast();
                }
                QString name = words.join(QLatin1Char(' '));
                if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                    name = name.mid(1, name.size() - 2);
                const int c = findColumn(name);
                if (c < 0)
                    throwAdo(itemNotFound(name));
                keys.append({c, desc});
            }
            // The view was filled in row order and the sort is stable, so records equal in every
            // key stay in the order the engine returned them.
            std::stable_sort(view.begin(), view.end(), [&](qint32 a, qint32 b) {
                for (const Key& k : keys) {
                    const int cmp = compareValues(cell(a, k.col), cell(b, k.col));
                    if (cmp != 0)
                        return k.desc ? cmp > 0 : cmp < 0;
                }
                return false;
            });
        }
        viewIsIdentity = false;
    }
    currentDeleted = false;
    pos = viewSize() > 0 ? 0 : -1;
    armWalk();
}

// ------------------------------------------------------------------ Field

namespace {

// The way from a Field to its recordset: a null owner means that the rows the field belonged to
// are gone.
Recordset::Data* ownerOf(const Field& f)
{
    auto* d = FieldAccess::owner(f);
    if (!d)
        throwClosed();
    return d;
}

} // namespace

// The handle records of a block share one count, so the memory goes in one piece when the last of
// them is released, and not field by field.
void Field::destroy(Shared* shared) noexcept
{
    Block* block = static_cast<Ref*>(shared)->block;
    if (--block->live == 0)
        delete block;
}

QString Field::Name() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).name;
}

int Field::Type() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).type;
}

long Field::DefinedSize() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).definedSize;
}

// Counts UTF-16 units for text and bytes for binary data, from the pending value if there is one.
// A null has size 0, and other types report the column's defined size.
long Field::ActualSize() const
{
    auto* d = ownerOf(*this);
    const QVariant v = d->value(FieldAccess::column(*this));
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return long(v.toString().size());
    if (v.typeId() == QMetaType::QByteArray)
        return long(v.toByteArray().size());
    return d->rows.columns.at(FieldAccess::column(*this)).definedSize;
}

int Field::Precision() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).precision;
}

int Field::NumericScale() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).scale;
}

bool Field::IsNullable() const
{
    auto* d = ownerOf(*this);
    return d->rows.columns.at(FieldAccess::column(*this)).nullable;
}

void Field::setValue(const QVariant& v)
{
    auto* d = ownerOf(*this);
    d->setValue(FieldAccess::column(*this), v);
}

// Reads the stored row past any pending edit. After a successful Update() the stored row holds the
// new value, so that becomes the original; a record being added has none.
QVariant Field::OriginalValue() const
{
    auto* d = ownerOf(*this);
    d->checkCurrent();
    if (d->editMode == adEditAdd)
        return QVariant();
    return d->cell(d->currentRow(), FieldAccess::column(*this));
}

// ------------------------------------------------------------------ Fields

int Fields::Count() const
{
    return d ? int(d->items.size()) : 0;
}

Field Fields::Item(int index) const
{
    if (!d || index < 0 || index >= d->items.size())
        throwAdo(itemNotFound(index));
    return d->items.at(index);
}

Field Fields::Item(const QString& name) const
{
    if (d) {
        // The index found for a name is remembered under the spelling asked for, so "ID" and "id"
        // get an entry each for the same column. The map belongs to the Fields data that setRows()
        // replaces, so no index carries over to another result.
        const auto known = d->byName.constFind(name);
        if (known != d->byName.cend() && FieldAccess::owner(d->items.at(*known)))
            return d->items.at(*known);
        for (int i = 0; i < d->items.size(); ++i) {
            const Field& f = d->items.at(i);
            auto* owner = FieldAccess::owner(f);
            if (owner && owner->rows.columns.at(FieldAccess::column(f)).name.compare(name, Qt::CaseInsensitive) == 0) {
                d->byName.insert(name, i);
                return f;
            }
        }
    }
    throwAdo(itemNotFound(name));
}

bool Fields::contains(const QString& name) const
{
    if (!d)
        return false;
    for (const Field& f : d->items) {
        auto* owner = FieldAccess::owner(f);
        if (owner && owner->rows.columns.at(FieldAccess::column(f)).name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ Recordset

Recordset::Recordset() : d(std::make_shared<Data>()) {}
Recordset::~Recordset() = default;

// Fields must point to the Data object that the returned recordset holds, so an open result is
// passed through setRows() once more; this also resets position, sort and filter. Closed data is
// taken over as it is.
Recordset Recordset::fromData(std::shared_ptr<Data> data)
{
    Recordset rs;
    rs.d = std::move(data);
    if (rs.d->state == adStateOpen)
        rs.d->setRows(std::move(rs.d->rows));   // binds the fields to the shared object
    return rs;
}

void Recordset::Open(const QString& source, const Connection& activeConnection, int cursorType, int lockType, long)
{
    if (d->state == adStateOpen)
        throwAdo(objectOpen());
    Connection conn = activeConnection;
    Connection::Data& cd = *conn.d;
    if (!cd.isOpen())
        throwAdo(connectionUnusable());
    // Logged before it runs, so a statement that fails is in the log too.
    cd.log.append(source);
    const QVector<StatementResult> results
        = cd.run(FaultPlan::Op::RecordsetOpen, [&] { return cd.engine->execute(source, cd.commandTimeout); });
    // Reached only when the statement succeeded; after an error the recordset keeps its earlier
    // connection, source and settings.
    d->connection = conn;
    d->hasConnection = true;
    d->source = source;
    // An unspecified cursor type keeps the one set beforehand, whereas an unspecified lock type
    // always becomes read-only, replacing what setLockType() stored.
    if (cursorType != adOpenUnspecified)
        d->cursorType = cursorType;
    d->lockType = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    // The first result with rows is used and the others are dropped: for an INSERT followed by a
    // SELECT, the recordset opens on the SELECT.
    for (const StatementResult& r : results) {
        if (r.hasRows) {
            d->setRows(r.rows);
            return;
        }
    }
    // Nothing row-returning: the recordset stays closed, as ADO leaves it.
}

void Recordset::Close()
{
    d->checkOpen();
    // Closing does not decide what happens to a pending edit; the caller must call Update() or
    // CancelUpdate() first.
    if (d->editMode != adEditNone)
        throwAdo(notAllowedInContext());
    d->state = adStateClosed;
    ColumnStore::release(d->rows.store);
    d->rows = RowSet();
    d->view.clear();
    d->deleted.clear();
    d->columnCount = 0;
    d->releaseFields();
    d->pos = -1;
    d->armWalk();
}

int Recordset::State() const
{
    return d->state;
}

bool Recordset::Bof() const
{
    d->checkOpen();
    if (d->editMode == adEditAdd)
        return false;
    return d->viewSize() == 0 || d->pos < 0;
}

// Counts what the view shows: filtered-out and deleted rows are left out, and a record being added
// is not counted until Update() has stored it.
long Recordset::RecordCount() const
{
    d->checkOpen();
    return long(d->viewSize());
}

// Positions are 1-based for the caller and 0-based in pos, so pos 0 is reported as 1. An empty
// view has no position at all, which is why it is tested before the two ends.
long Recordset::AbsolutePosition() const
{
    d->checkOpen();
    if (d->viewSize() == 0)
        return adPosUnknown;
    if (d->pos < 0)
        return adPosBOF;
    if (d->pos >= d->viewSize())
        return adPosEOF;
    return long(d->pos + 1);
}

namespace {

// Callers run this before they read viewSize() or change pos, because saving a new record
// lengthens the view and moves pos to it. If Update() throws, the move does not take place and the
// edit stays pending.
void leaveRecord(Recordset& rs, Recordset::Data& d)
{
    // Moving off a record saves its pending edit, as ADO's client cursor does.
    if (d.editMode != adEditNone)
        rs.Update();
}

} // namespace

void Recordset::setAbsolutePosition(long position)
{
    d->checkOpen();
    // Checked before the pending edit is saved, so a position out of range leaves the edit
    // untouched.
    if (position < 1 || position > d->viewSize())
        throwAdo(wrongArguments(vb::hresult(0x800A0BB9)));
    leaveRecord(*this, *d);
    d->currentDeleted = false;
    d->pos = position - 1;
    d->armWalk();
}

void Recordset::MoveFirst()
{
    d->checkOpen();
    leaveRecord(*this, *d);
    if (d->viewSize() == 0)
        throwAdo(noCurrentRecord());
    d->currentDeleted = false;
    d->pos = 0;
    d->armWalk();
}

void Recordset::MoveLast()
{
    d->checkOpen();
    leaveRecord(*this, *d);
    if (d->viewSize() == 0)
        throwAdo(noCurrentRecord());
    d->currentDeleted = false;
    d->pos = d->viewSize() - 1;
    d->armWalk();
}

// Stepping off the last record is allowed and leaves pos at viewSize(); the next call throws.
// After AddNew() on three records, saving puts pos at 3 in a view of four, and the step then goes
// to 4, the end.
void Recordset::moveNextChecked()
{
    d->checkOpen();
    leaveRecord(*this, *d);
    const qsizetype n = d->viewSize();
    if (d->currentDeleted) {   // the next record already sits at the deleted one's place
        d->currentDeleted = false;
        if (d->pos > n)
            d->pos = n;
        d->armWalk();
        return;
    }
    if (n == 0 || d->pos >= n)
        throwAdo(noCurrentRecord());
    ++d->pos;
    d->armWalk();
}

// A deleted record needs no correction in this direction: its place is taken by its successor, and
// the predecessor is still one lower. Stepping back from the first record gives -1, and a further
// call throws.
void Recordset::MovePrevious()
{
    d->checkOpen();
    leaveRecord(*this, *d);
    const qsizetype n = d->viewSize();
    d->currentDeleted = false;
    if (n == 0 || d->pos < 0)
        throwAdo(noCurrentRecord());
    if (d->pos > n)
        d->pos = n;
    --d->pos;
    d->armWalk();
}

void Recordset::Move(long numRecords)
{
    d->checkOpen();
    leaveRecord(*this, *d);
    const qsizetype n = d->viewSize();
    // Moving further out from an end is an error, but Move(0) is accepted everywhere. A deleted
    // last record also leaves pos equal to n, yet it is not the end until the caller has moved off
    // it.
    if (numRecords != 0 && (n == 0 || (numRecords > 0 && d->pos >= n && !d->currentDeleted) || (numRecords < 0 && d->pos < 0)))
        throwAdo(noCurrentRecord());
    // The successor already sits at the deleted record's place, so one step is done. With pos 2
    // deleted, Move(2) goes to pos 3, the second record after the deleted one.
    if (d->currentDeleted && numRecords > 0)
        --numRecords;
    d->currentDeleted = false;
    qsizetype p = d->pos + numRecords;
    // A move beyond either end stops just outside it: in a view of five, Move(3) from pos 3 would
    // give 6 and is cut to 5.
    if (p < 0)
        p = -1;
    if (p > n)
        p = n;
    d->pos = p;
    d->armWalk();
}

Fields& Recordset::fields()
{
    return d->fields;
}

// Answers -1 for a closed recordset as well as for an unknown name, where operator() throws in
// both cases.
int Recordset::columnIndex(const QString& name) const
{
    return d->state == adStateOpen ? d->findColumn(name) : -1;
}

Field Recordset::operator()(const QString& name) const
{
    d->checkOpen();
    return d->fields.Item(name);
}

void Recordset::AddNew()
{
    d->checkOpen();
    if (d->lockType == adLockReadOnly || d->lockType == adLockUnspecified)
        throwAdo(notUpdatable());
    leaveRecord(*this, *d);
    // Taken after leaveRecord(), which may itself have stored a new record and moved pos.
    // CancelUpdate() returns here, to -1 if the recordset was empty.
    d->addReturnPos = d->pos;
    d->editMode = adEditAdd;
    d->buffer = QVector<QVariant>(d->columnCount);
    d->changed = QVector<bool>(d->columnCount, false);
    d->armWalk();
}

// Dropping the buffer is enough to undo an edit, since rows is not written before the database has
// accepted the change.
void Recordset::CancelUpdate()
{
    d->checkOpen();
    if (d->editMode == adEditAdd)
        d->pos = d->addReturnPos;
    d->editMode = adEditNone;
    d->buffer.clear();
    d->changed.clear();
    d->armWalk();
}

int Recordset::EditMode() const
{
    d->checkOpen();
    return d->editMode;
}

namespace {

// The one table that a write-back goes to. targetTable() returns it with at least one column, so
// the criteria built from the columns are never empty.
struct Target {
    QString table;
    QString schema;         // the table's database, when not the connection's own
    QVector<int> columns;   // recordset columns that belong to the table
};

bool sameTable(const ColumnMeta& m, const Target& t)
{
    return m.baseTable.compare(t.table, Qt::CaseInsensitive) == 0
           && m.baseSchema.compare(t.schema, Qt::CaseInsensitive) == 0;
}

// The base table the changed columns (or, with none, all columns) come from.
Target targetTable(const Recordset::Data& d, bool onlyChanged)
{
    Target t;
    for (int c = 0; c < d.columnCount; ++c) {
        if (onlyChanged && !d.changed.value(c))
            continue;
        const ColumnMeta& m = d.rows.columns.at(c);
        if (m.baseTable.isEmpty()) {
            if (onlyChanged)
                throwAdo(noBaseTable());
            continue;
        }
        if (t.table.isEmpty()) {
            t.table = m.baseTable;
            t.schema = m.baseSchema;
        } else if (!sameTable(m, t)) {
            throwAdo(noBaseTable());
        }
    }
    if (t.table.isEmpty()) {
        // A new record saved without any assignment has no changed column to go by, so the table
        // is taken from all columns. The second call passes false and therefore cannot recurse
        // again.
        if (onlyChanged)
            return targetTable(d, false);
        throwAdo(noBaseTable());
    }
    // Unchanged columns are listed too, because rowCriteria() looks for the primary key among
    // them.
    for (int c = 0; c < d.columnCount; ++c)
        if (sameTable(d.rows.columns.at(c), t))
            t.columns.append(c);
    return t;
}

// An aliased column must be written under its name in the table, not the alias that the query gave
// it.
QString baseName(const ColumnMeta& m)
{
    return m.baseColumn.isEmpty() ? m.name : m.baseColumn;
}

// WHERE clause that finds the stored row `row` of the recordset in table t.
QString rowCriteria(Recordset::Data& d, Engine& engine, const Target& t, qsizetype row, QVariantList& params)
{
    // Tries the primary key, then the SQLite rowid, then a comparison of all the table's columns.
    // The values come from the stored row and not from buffer, so a record whose key is being
    // changed is still found by its old key.
    const QStringList key = engine.primaryKey(t.table, t.schema);
    if (!key.isEmpty()) {
        QStringList parts;
        // Collected apart from params, so a key that is only partly in the recordset leaves no
        // stray values behind when the next method is tried.
        QVariantList values;
        bool complete = true;
        for (const QString& k : key) {
            int found = -1;
            for (int c : t.columns)
                if (baseName(d.rows.columns.at(c)).compare(k, Qt::CaseInsensitive) == 0)
                    found = c;
            if (found < 0) {
                complete = false;
                break;
            }
            parts << engine.quoteName(k) + QStringLiteral(" = ?");
            values << d.cell(row, found);
        }
        if (complete) {
            params << values;
            return parts.join(QStringLiteral(" AND "));
        }
    }
    const bool sqlite = engine.name() == QLatin1String("sqlite");
    // A row identity of 0 means unknown; Update() fills gaps with it.
    if (sqlite && row < d.rows.rowIds.size() && d.rows.rowIds.at(row) > 0) {
        params << d.rows.rowIds.at(row);
        return QStringLiteral("rowid = ?");
    }
    QStringList parts;
    for (int c : t.columns) {
        const QVariant v = d.cell(row, c);
        const QString col = engine.quoteName(baseName(d.rows.columns.at(c)));
        // In SQL a comparison with NULL by = is never true, so a null needs its own test, and it
        // takes no parameter.
        if (v.isNull()) {
            parts << col + QStringLiteral(" IS NULL");
        } else {
            parts << col + (sqlite ? QStringLiteral(" IS ?") : QStringLiteral(" = ?"));
            params << v;
        }
    }
    const QString all = parts.join(QStringLiteral(" AND "));
    if (sqlite)   // exactly one of identical rows
        return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(quoteTable(engine, t.schema, t.table), all);
    return all;
}

// Callers change rows and view only after this returns, so a failed statement leaves the recordset
// as it was, with the edit still pending for another try or CancelUpdate().
StatementResult writeBack(Recordset::Data& d, const QString& sql, const QVariantList& params)
{
    if (!d.hasConnection)
        throwAdo(noBaseTable());
    auto& cd = ConnectionAccess::of(d.connection);
    cd.requireOpen();
    cd.log.append(QStringLiteral("(write-back) ") + sql);
    return cd.run(FaultPlan::Op::WriteBack, [&] {
        StatementResult r = cd.engine->executeBound(sql, params);
        // No row affected means that the record is no longer there with the values it was read
        // with. The error is thrown inside run(), along the same path as one from the engine.
        if (r.rowsAffected == 0)
            throwAdo(rowNotFound());
        return r;
    });
}

} // namespace

void Recordset::Update()
{
    d->checkOpen();
    if (d->editMode == adEditNone)
        return;
    if (d->lockType == adLockReadOnly || d->lockType == adLockUnspecified)
        throwAdo(notUpdatable());
    if (!d->hasConnection || !d->connection.d->isOpen())
        throwAdo(connectionUnusable());
    Engine& engine = *d->connection.d->engine;
    Data& D = *d;
    if (D.editMode == adEditAdd) {
        const Target t = targetTable(D, true);
        QStringList cols, marks;
        QVariantList params;
        // Only assigned columns are named, so the database supplies its defaults for the others;
        // with none assigned, the DEFAULT VALUES form is used.
        for (int c : t.columns)
            if (D.changed.at(c)) {
                cols << engine.quoteName(baseName(D.rows.columns.at(c)));
                marks << QStringLiteral("?");
                params << D.buffer.at(c);
            }
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteTable(engine, t.schema, t.table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteTable(engine, t.schema, t.table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        writeBack(D, sql, params);
        // The embedded engine's row identity, which finds the row again
        // (rowCriteria); a server's would be a statement of its own, and
        // nothing here uses it.
        const bool sqlite = engine.name() == QLatin1String("sqlite");
        // Must be read straight after the INSERT, before another statement on the same connection
        // can change it.
        const qint64 rowid = sqlite ? engine.lastInsertRowId() : 0;
        QVector<QVariant> values = D.buffer;
        if (sqlite && rowid > 0) {
            // Read the stored row back: defaults and the identity value.
            QStringList names;
            for (int c : t.columns)
                names << engine.quoteName(baseName(D.rows.columns.at(c)));
            // The record is already stored, so a failure to read it back must not make Update()
            // fail. This query goes straight to the engine, outside the log and the fault plan.
            try {
                const StatementResult back = engine.executeBound(
                    QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(names.join(QStringLiteral(", ")), quoteTable(engine, t.schema, t.table)),
                    {rowid});
                if (back.rows.rowCount() == 1)
                    for (int i = 0; i < t.columns.size(); ++i)
                        values[t.columns[i]] = coerceToType(D.rows.columns.at(t.columns[i]).type, back.rows.cell(0, i));
            } catch (const vb::VbError&) {
                // the values as assigned stay
            }
        }
        const qsizetype newRow = D.rows.rowCount();
        // rowIds can be shorter than the rows when they were loaded without identities. It is
        // padded so that the index stays the row number: three such rows and a new identity 7 give
        // 0, 0, 0, 7.
        if (D.rows.rowIds.size() < newRow)
            D.rows.rowIds.resize(newRow, 0);
        D.rows.appendRow(values);
        D.rows.rowIds.append(rowid);
        if (!D.deleted.isEmpty())
            D.deleted.append(false);
        // The new record goes to the end of the view whatever the sort or filter says; they apply
        // to it at the next rebuildView().
        if (!D.viewIsIdentity)
            D.view.append(qint32(newRow));
        D.pos = D.viewSize() - 1;
        D.currentDeleted = false;
    } else {
        const Target t = targetTable(D, true);
        const qsizetype row = D.currentRow();
        QStringList sets;
        QVariantList params;
        for (int c : t.columns)
            if (D.changed.at(c)) {
                sets << engine.quoteName(baseName(D.rows.columns.at(c))) + QStringLiteral(" = ?");
                params << D.buffer.at(c);
            }
        // Called after the SET values are in params, because the placeholders are filled in order
        // and those of the WHERE clause come last.
        const QString where = rowCriteria(D, engine, t, row, params);
        writeBack(D, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoteTable(engine, t.schema, t.table), sets.join(QStringLiteral(", ")), where),
                  params);
        // From here on the stored row has the new values, so the next rowCriteria() searches by
        // them.
        for (int c = 0; c < D.columnCount; ++c)
            if (D.changed.at(c))
                D.rows.setCell(row, c, D.buffer.at(c));
    }
    D.editMode = adEditNone;
    D.buffer.clear();
    D.changed.clear();
    D.armWalk();
}

// The row stays in rows and is only marked, so row numbers in view and rowIds remain valid. A
// record still being added is just cancelled, as the database does not know it yet; a pending edit
// of a stored record is dropped along with it.
void Recordset::Delete()
{
    d->checkOpen();
    if (d->lockType == adLockReadOnly || d->lockType == adLockUnspecified)
        throwAdo(notUpdatable());
    if (d->editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    d->checkCurrent();
    if (!d->hasConnection || !d->connection.d->isOpen())
        throwAdo(connectionUnusable());
    Data& D = *d;
    Engine& engine = *D.connection.d->engine;
    const Target t = targetTable(D, false);
    const qsizetype row = D.currentRow();
    QVariantList params;
    const QString where = rowCriteria(D, engine, t, row, params);
    writeBack(D, QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteTable(engine, t.schema, t.table), where), params);
    D.editMode = adEditNone;
    if (D.deleted.isEmpty())
        D.deleted = QVector<bool>(D.rows.rowCount(), false);
    D.deleted[row] = true;
    // The implicit view has no entry to take out, so it is written out as a full list first.
    if (D.viewIsIdentity) {
        D.view.resize(D.rows.rowCount());
        for (qsizetype i = 0; i < D.view.size(); ++i)
            D.view[i] = qint32(i);
        D.viewIsIdentity = false;
    }
    // pos stays where it is and the successor moves into its place: view 0, 1, 2, 3 at pos 1
    // becomes 0, 2, 3. currentDeleted keeps that record from being read as the current one until
    // the caller moves.
    D.view.remove(D.pos);
    D.currentDeleted = true;
    D.armWalk();
}

QString Recordset::Sort() const
{
    return d->sort;
}

// The view is rebuilt with the old sort before the error goes on, so a misspelt column does no
// lasting harm to the order; the position, however, is then the first record.
void Recordset::setSort(const QString& sort)
{
    d->checkOpen();
    leaveRecord(*this, *d);
    const QString old = d->sort;
    d->sort = sort;
    try {
        d->rebuildView();
    } catch (...) {
        d->sort = old;
        d->rebuildView();
        throw;
    }
}

QVariant Recordset::Filter() const
{
    return d->filter.isValid() ? d->filter : QVariant(int(adFilterNone));
}

void Recordset::setFilter(const QVariant& filter)
{
    d->checkOpen();
    leaveRecord(*this, *d);
    const QVariant old = d->filter;
    d->filter = filter;
    try {
        d->rebuildView();
    } catch (...) {
        d->filter = old;
        d->rebuildView();
        throw;
    }
}

int Recordset::CursorLocation() const { return d->cursorLocation; }

// Refused while open, because setRows() reads the location when the rows are loaded.
void Recordset::setCursorLocation(int location)
{
    if (d->state == adStateOpen)
        throwAdo(objectOpen());
    d->cursorLocation = location;
}

int Recordset::CursorType() const { return d->cursorType; }

void Recordset::setCursorType(int type)
{
    if (d->state == adStateOpen)
        throwAdo(objectOpen());
    d->cursorType = type;
}

int Recordset::LockType() const { return d->lockType; }

void Recordset::setLockType(int type)
{
    if (d->state == adStateOpen)
        throwAdo(objectOpen());
    d->lockType = type;
}

Connection Recordset::ActiveConnection() const { return d->connection; }
QString Recordset::Source() const { return d->source; }

} // namespace ado
