/*
 * Reads and writes the text form of dates, maps declared column types to ADO type codes, and
 * converts and compares values. The date readers all end in parseToDayAndMs() and differ only in
 * the text they take and the form of their result. coerceToType() uses those readers for text
 * meant as a date, and compareValues() uses coerceToType() when either side is a date, so both
 * accept the same spellings.
 */
#include "platform/ado/Values.h"

#include <bit>
#include <cstring>

#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/StorageDate.h"

namespace ado {

namespace {

using namespace storagedate;

// yyyy-MM-dd[( |T)HH:mm[:ss[.f[f[f]]]]] into a Julian day and the milliseconds
// of the day; false when the text is not such a date. Called for every date
// of a result, so the usual form's digits are checked together rather than
// one by one (StorageDate.h).
template <class Ch>
bool parseToDayAndMs(const Ch* s, int n, qint64* day, int* ms)
{
    // parseUsualForm() reads fixed offsets up to 18, so it needs exactly this length, and its
    // refusal is final. The same length with a T goes through the general path below.
    if (Q_LIKELY(n == 19 && s[10] == ' '))
        return parseUsualForm(s, day, ms);
    if (n < 10 || s[4] != '-' || s[7] != '-')
        return false;
    // Non-digits are only noted here, so what two() returns means nothing until bad has been
    // tested at the end.
    unsigned bad = 0;
    auto two = [&](int i) {
        const unsigned a = digitValue(s[i]), b = digitValue(s[i + 1]);
        bad |= unsigned(a > 9) | unsigned(b > 9);
        return int(a * 10 + b);
    };
    const int y = two(0) * 100 + two(2), mo = two(5), d = two(8);
    int h = 0, mi = 0, sec = 0, milli = 0;
    if (n > 10) {
        // The time needs at least hours and minutes, 16 characters in all; lengths 17 and 18 would
        // cut the seconds short and are refused below.
        if (n < 16 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':')
            return false;
        h = two(11);
        mi = two(14);
        if (n > 16) {
            if (n < 19 || s[16] != ':')
                return false;
            sec = two(17);
            if (n > 19) {
                // Length 20 is a dot with no digit after it, and more than 23 would be over three
                // decimals.
                if (s[19] != '.' || n > 23 || n == 20)
                    return false;
                // Missing decimals count as zeros, so .5 gives 500 milliseconds and .12 gives 120.
                for (int k = 20; k < 23; ++k) {
                    const unsigned v = k < n ? digitValue(s[k]) : 0;
                    bad |= unsigned(v > 9);
                    milli = milli * 10 + int(v);
                }
            }
        }
    }
    if (bad || h > 23 || mi > 59 || sec > 59 || !validDate(y, mo, d))
        return false;
    *day = julianDay(y, mo, d);
    *ms = ((h * 60 + mi) * 60 + sec) * 1000 + milli;
    return true;
}

template <class Ch>
bool parseParts(const Ch* s, int n, QDate* dateOut, QTime* timeOut)
{
    // The outputs are written only on success, so a failed read leaves the caller's date and time
    // as they were.
    qint64 day = 0;
    int ms = 0;
    if (!parseToDayAndMs(s, n, &day, &ms))
        return false;
    *dateOut = QDate::fromJulianDay(day);
    *timeOut = QTime::fromMSecsSinceStartOfDay(ms);
    return true;
}

template <class Ch>
QDateTime parseDate(const Ch* s, int n)
{
    QDate d;
    QTime t;
    if (!parseParts(s, n, &d, &t))
        return QDateTime();
    return localDateTime(d, t);
}

QString upperDecl(QStringView decl)
{
    return decl.toString().trimmed().toUpper();
}

} // namespace

QDateTime parseStorageDate(QStringView text)
{
    return parseDate(text.utf16(), int(text.size()));
}

QDateTime parseStorageDate(const char* utf8, int length)
{
    // The cast to unsigned char makes the usual form go to the parseUsualForm() overload that
    // reads a word at a time.
    return parseDate(reinterpret_cast<const unsigned char*>(utf8), length);
}

bool parseStorageDayAndMs(const char* utf8, int length, qint64* julianDay, int* msecsOfDay)
{
    return parseToDayAndMs(reinterpret_cast<const unsigned char*>(utf8), length, julianDay, msecsOfDay);
}

bool parseStorageDateParts(const char* utf8, int length, QDate* date, QTime* time)
{
    return parseParts(reinterpret_cast<const unsigned char*>(utf8), length, date, time);
}

QString storageDate(const QDateTime& value)
{
    // Milliseconds are not written, which keeps the text in the form that parseToDayAndMs() reads
    // by its fast path.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Splits the declaration into a base name and its arguments, then matches the base exactly before
// falling back to a search in the whole text. DECIMAL(10,2) gives adNumeric with precision 10 and
// scale 2; MEDIUMINT has no entry of its own and becomes adInteger because it contains INT. An
// empty declaration returns the default DeclaredType.
DeclaredType adoTypeFromDeclaration(QStringView declaration)
{
    DeclaredType t;
    QString decl = upperDecl(declaration);
    if (decl.isEmpty())
        return t;
    QString base = decl;
    QString args;
    const int paren = decl.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        base = decl.left(paren).trimmed();
        // Without a closing parenthesis the rest of the text counts as the arguments.
        const int close = decl.indexOf(QLatin1Char(')'), paren);
        args = decl.mid(paren + 1, (close < 0 ? decl.size() : close) - paren - 1).trimmed();
    }
    // "VARCHAR(20) COLLATE X", "INT NOT NULL" ... : the first word names the type.
    const int blank = base.indexOf(QLatin1Char(' '));
    // DOUBLE PRECISION keeps both words; the test further down only looks at how the base starts.
    if (blank >= 0 && base.left(blank) != QLatin1String("DOUBLE"))
        base = base.left(blank);
    const bool isMax = args == QLatin1String("MAX");
    bool hasN = false;
    // MAX is not a number and leaves hasN false, so the types that allow it test isMax first;
    // otherwise VARCHAR(MAX) would get the size of a VARCHAR without a length.
    const long n = args.section(QLatin1Char(','), 0, 0).trimmed().toLong(&hasN);
    const int scale = args.section(QLatin1Char(','), 1, 1).trimmed().toInt();

    // Sets only type and size; a branch that needs precision or scale fills them in afterwards.
    auto set = [&](int type, long size) {
        t.type = type;
        t.size = size;
    };
    if (base == QLatin1String("DATETIME") || base == QLatin1String("SMALLDATETIME") || base == QLatin1String("DATE")
        || base == QLatin1String("DATETIME2"))
        set(adDBTimeStamp, 16);
    else if (base == QLatin1String("MONEY") || base == QLatin1String("SMALLMONEY")) {
        set(adCurrency, 8);
        t.precision = 19;
        t.scale = 4;
    } else if (base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC")) {
        set(adNumeric, 19);
        // A plain DECIMAL gets precision 18 and scale 0, since toInt() gives 0 for the missing
        // second argument.
        t.precision = hasN ? int(n) : 18;
        t.scale = scale;
    } else if (base == QLatin1String("INT") || base == QLatin1String("INTEGER"))
        set(adInteger, 4);
    else if (base == QLatin1String("SMALLINT"))
        set(adSmallInt, 2);
    else if (base == QLatin1String("TINYINT"))
        set(adUnsignedTinyInt, 1);
    else if (base == QLatin1String("BIGINT"))
        set(adBigInt, 8);
    else if (base == QLatin1String("BIT") || base == QLatin1String("BOOLEAN"))
        set(adBoolean, 2);
    else if (base == QLatin1String("FLOAT") || base == QLatin1String("REAL") || base.startsWith(QLatin1String("DOUBLE")))
        set(adDouble, 8);
    else if (base == QLatin1String("VARCHAR"))
        isMax ? set(adLongVarChar, 2147483647) : set(adVarChar, hasN ? n : 8000);
    else if (base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER"))
        set(adChar, hasN ? n : 1);
    else if (base == QLatin1String("NVARCHAR"))
        isMax ? set(adLongVarChar, 2147483647) : set(adVarWChar, hasN ? n : 4000);
    else if (base == QLatin1String("NCHAR"))
        set(adWChar, hasN ? n : 1);
    else if (base == QLatin1String("TEXT") || base == QLatin1String("NTEXT") || base == QLatin1String("CLOB"))
        set(adLongVarChar, 2147483647);
    else if (base == QLatin1String("IMAGE") || base == QLatin1String("BLOB"))
        set(adLongVarBinary, 2147483647);
    else if (base == QLatin1String("VARBINARY"))
        isMax ? set(adLongVarBinary, 2147483647) : set(adVarBinary, hasN ? n : 8000);
    else if (base == QLatin1String("BINARY"))
        set(adBinary, hasN ? n : 1);
    else if (base == QLatin1String("UNIQUEIDENTIFIER"))
        set(adGUID, 16);
    // SQLite's affinity rules for anything else.
    else if (decl.contains(QLatin1String("INT")))
        set(adInteger, 4);
    else if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("CLOB")) || decl.contains(QLatin1String("TEXT")))
        set(adVarChar, 255);
    else if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA")) || decl.contains(QLatin1String("DOUB")))
        set(adDouble, 8);
    else {
        set(adNumeric, 19);
        t.precision = 18;
    }
    return t;
}

bool isTextType(int t)
{
    return t == adChar || t == adVarChar || t == adLongVarChar || t == adWChar || t == adVarWChar || t == adLongVarWChar
        || t == adBSTR;
}

bool isDateType(int t)
{
    return t == adDBTimeStamp || t == adDate || t == adDBDate;
}

// Booleans count as numeric, so the filter parser converts their literals too: COL = -1 is then
// compared as true, which is 1 as a number, instead of as -1.
bool isNumericType(int t)
{
    switch (t) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency: case adDecimal:
    case adTinyInt: case adUnsignedTinyInt: case adBigInt: case adNumeric: case adBoolean:
        return true;
    default:
        return false;
    }
}

// Never reports a failure: null gives an empty QVariant, and a value that cannot be read as a
// number or a date comes back unchanged, so callers cannot count on the result having the type
// asked for.
QVariant coerceToType(int type, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt: {
        bool ok = false;
        // Goes through double so that text with decimals is accepted and rounded: "2.6" gives 3.
        const double d = v.toDouble(&ok);
        return ok ? QVariant(int(qRound64(d))) : v;
    }
    case adBigInt: {
        bool ok = false;
        // Whole numbers are tried first because a double is exact only up to 2^53:
        // "9007199254740993" keeps its last digit this way. Text such as "12.7" fails here and is
        // rounded to 13 below.
        const qlonglong l = v.toLongLong(&ok);
        if (ok)
            return l;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(qlonglong(qRound64(d))) : v;
    }
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adNumeric: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    case adBoolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            // Any other text counts by its number: "-1" is true, while "0" and text that is no
            // number are false.
            return s.toDouble() != 0;
        }
        return v.toBool();
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            QDateTime dt = parseStorageDate(s);
            // The storage form goes first, then the forms with the day in front, so 03/04/2024 is
            // 3 April.
            if (!dt.isValid())
                for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
                    dt = QDateTime::fromString(s, QLatin1String(f));
                    if (dt.isValid())
                        break;
                }
            return dt.isValid() ? QVariant(dt) : v;
        }
        return v;
    default:
        if (isTextType(type)) {
            // Dates are written in the storage form, which parseStorageDate() can read back,
            // rather than in QVariant's own text form.
            if (v.typeId() == QMetaType::QDateTime)
                return storageDate(v.toDateTime());
            return v.toString();
        }
        return v;
    }
}

// The sign of the result gives the order, and its size means nothing, as the text comparison may
// return other numbers than -1 and 1. Nulls come before all other values and equal each other.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    const bool aText = ta == QMetaType::QString, bText = tb == QMetaType::QString;
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime) {
        const QDateTime x = coerceToType(adDBTimeStamp, a).toDateTime();
        const QDateTime y = coerceToType(adDBTimeStamp, b).toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // One side that is not text is enough to try numbers: 9 against "10" gives -1. Two texts skip
    // this, so "9" comes after "10". If either side is no number, both are compared as text.
    if (!aText || !bText) {
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), y = b.toDouble(&okb);
        if (oka && okb)
            return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace ado
