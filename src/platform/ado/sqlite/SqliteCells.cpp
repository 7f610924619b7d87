// The cells of a result: the columns of a prepared statement in ADO's terms,
// the type of a column that is an expression, the store each column is kept
// in, and the values bound to a statement (the cells themselves are read
// through SqliteEngineCommon.h).
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <QDateTime>
#include <sqlite3.h>

#include "platform/ado/Ado.h"
#include "platform/ado/Values.h"

namespace ado {

// Type of a column that is an expression, from the values it holds:
// integers -> adInteger (adBigInt when one does not fit), reals -> adDouble,
// texts -> adVarChar as long as the longest one (255 when there are none).
// Texts that all read as dates in storage form are dates (adDBTimeStamp)
// only when the statement's expression holds dates (holdsDates): a text that
// looks like a date, whatever string functions made it, stays a text.
void typeExpressionColumn(ColumnMeta& m, QVector<QVariant>& values, const std::function<bool()>& holdsDates)
{
    bool anyInt = false, anyBig = false, anyReal = false, anyText = false, allDates = true, anyOther = false;
    qsizetype longest = 0;
    for (const QVariant& v : std::as_const(values)) {
        switch (v.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::Int: anyInt = true; break;
        case QMetaType::LongLong: anyBig = true; break;
        case QMetaType::Double: anyReal = true; break;
        case QMetaType::QString: {
            anyText = true;
            const QString s = v.toString();
            longest = qMax(longest, s.size());
            if (allDates && !parseStorageDate(s).isValid())
                allDates = false;
            break;
        }
        default: anyOther = true; break;
        }
    }
    auto convertAll = [&](auto f) {
        for (QVariant& v : values)
            if (!v.isNull())
                v = f(v);
    };
    if (anyOther) {
        m.type = adLongVarBinary;
        m.definedSize = 2147483647;
    } else if (anyText && !anyInt && !anyBig && !anyReal && allDates && holdsDates()) {
        m.type = adDBTimeStamp;
        m.definedSize = 16;
        convertAll([](const QVariant& v) { return QVariant(parseStorageDate(v.toString())); });
    } else if (anyText) {
        m.type = adVarChar;
        m.definedSize = longest > 0 ? long(longest) : 255;
        if (anyInt || anyBig || anyReal)
            convertAll([](const QVariant& v) { return QVariant(v.toString()); });
    } else if (anyReal) {
        m.type = adDouble;
        m.definedSize = 8;
        if (anyInt || anyBig)
            convertAll([](const QVariant& v) { return QVariant(v.toDouble()); });
    } else if (anyBig) {
        m.type = adBigInt;
        m.definedSize = 8;
        convertAll([](const QVariant& v) { return QVariant(v.toLongLong()); });
    } else if (anyInt) {
        m.type = adInteger;
        m.definedSize = 4;
    } else {
        m.type = adVarChar;
        m.definedSize = 255;
    }
}

namespace sqlite {

namespace {

Conv convFor(int type)
{
    switch (type) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: return Conv::Int32;
    case adBigInt: return Conv::Int64;
    case adSingle: case adDouble: case adCurrency: case adDecimal: case adNumeric: return Conv::Double;
    case adBoolean: return Conv::Bool;
    case adDate: case adDBDate: case adDBTimeStamp: return Conv::Date;
    case adBinary: case adVarBinary: case adLongVarBinary: return Conv::Blob;
    case 0: return Conv::Natural;
    default: return Conv::Text;
    }
}

} // namespace

void typeExpressionColumn(RowSet& rows, int c, const std::function<bool()>& holdsDates)
{
    const int nc = int(rows.columns.size());
    const qsizetype n = rows.rowCount();
    QVector<QVariant> values(n);
    for (qsizetype r = 0; r < n; ++r)
        values[r] = rows.cells.at(r * nc + c);
    typeExpressionColumn(rows.columns[c], values, holdsDates);
    for (qsizetype r = 0; r < n; ++r)
        rows.cells[r * nc + c] = values.at(r);
}

ColumnStore::Kind storeKind(Conv c)
{
    switch (c) {
    case Conv::Int32: return ColumnStore::Int32;
    case Conv::Int64: return ColumnStore::Int64;
    case Conv::Double: return ColumnStore::Double;
    case Conv::Bool: return ColumnStore::Bool;
    case Conv::Date: return ColumnStore::Date;
    case Conv::Text: return ColumnStore::Text;
    default: return ColumnStore::Variant;
    }
}

void bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, index, v.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray t = storageDate(v.toDateTime()).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray t = storageDate(QDateTime(v.toDate(), QTime(0, 0))).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// The columns of a prepared statement in ADO's terms. An expression column
// with a declared type in columnTypes (a conversion to a decimal) is read as
// a table column of that type.
void describe(sqlite3* db, sqlite3_stmt* st, QVector<ColumnMeta>& meta, QVector<Conv>& conv, QVector<bool>& expression,
              const QStringList& columnTypes)
{
    const int nc = sqlite3_column_count(st);
    meta.resize(nc);
    conv.resize(nc);
    expression.fill(false, nc);
    for (int c = 0; c < nc; ++c) {
        ColumnMeta& m = meta[c];
        m = ColumnMeta();
        m.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char* table = sqlite3_column_table_name(st, c);
        const char* origin = sqlite3_column_origin_name(st, c);
        const char* dbName = sqlite3_column_database_name(st, c);
        const char* decl = sqlite3_column_decltype(st, c);
        if (table && origin) {
            const char* declared = nullptr;
            const char* coll = nullptr;
            int notNull = 0, pk = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(db, dbName, table, origin, &declared, &coll, &notNull, &pk, &autoinc)
                == SQLITE_OK) {
                if (declared)
                    decl = declared;
                m.nullable = !notNull && !pk;
                m.keyColumn = pk != 0;
            }
            const QString schema = QString::fromUtf8(dbName);
            m.baseTable = QString::fromUtf8(table);
            if (!schema.isEmpty() && schema != QLatin1String("main"))
                m.baseSchema = schema;
            m.baseColumn = QString::fromUtf8(origin);
        }
        const DeclaredType t = adoTypeFromDeclaration(decl ? QString::fromUtf8(decl)
                                                          : c < columnTypes.size() ? columnTypes.at(c) : QString());
        m.type = t.type;
        m.definedSize = t.size;
        m.precision = t.precision;
        m.scale = t.scale;
        expression[c] = t.type == 0;
        conv[c] = convFor(t.type);
    }
}

} // namespace sqlite

} // namespace ado
