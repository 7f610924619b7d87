/*
 * Translates column descriptions from an ODBC driver into ADO type numbers and defined sizes.
 * fromDeclaredType corrects a description from the declared type name, adoType picks the ADO type
 * from the result, and adoDefinedSize takes that type with the column size. The correction has to
 * come before adoType where the driver reports types loosely, because adoType relies mainly on the
 * SQL type code. The functions keep no state that changes between calls.
 */
#include "platform/ado/odbc/OdbcTypes.h"

#include <QRegularExpression>
#include <sql.h>
#include <sqlext.h>

#include "platform/ado/Ado.h"

namespace ado::odbc {

namespace {

constexpr short kSqlServerTime = -154;   // SQL Server's time(n)
// The largest 32-bit signed value, so it still fits a long where long has 32 bits. A size at or
// above it means "no limit".
constexpr qulonglong kUnbounded = 0x7FFFFFFF;

} // namespace

bool isCharacterOrBinary(short t)
{
    switch (t) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return true;
    default:
        return false;
    }
}

bool isExactNumeric(short t)
{
    // Only types with a declared precision and scale count here; the integer types are left to
    // isNumeric.
    return t == SQL_DECIMAL || t == SQL_NUMERIC;
}

// SQL_BIT is not among them: adoType makes it a boolean.
bool isNumeric(short t)
{
    switch (t) {
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIGINT:
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return true;
    default:
        return false;
    }
}

SqlColumnType fromDeclaredType(const SqlColumnType& reported)
{
    // Splits a name into word, size and scale: "decimal(12,2)" gives "decimal", "12" and "2". A
    // name that does not fit, such as "datetime2" with its digit, leaves the description as
    // reported.
    static const QRegularExpression declared(
        QStringLiteral(R"(^\s*([A-Za-z ]+?)\s*(?:\(\s*(\d+|max)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = declared.match(reported.typeName);
    if (!m.hasMatch())
        return reported;
    const QString name = m.captured(1).toLower();
    const bool hasSize = !m.captured(2).isEmpty();
    const bool isMax = m.captured(2).compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
    // Without a size in the name, the size the driver gave stands.
    const qulonglong size = isMax ? kUnbounded : hasSize ? m.captured(2).toULongLong() : reported.size;

    // Starts from a copy, so names without a branch below keep the reported values. The type name
    // is kept too, and adoType needs it to recognise money.
    SqlColumnType c = reported;
    if (name == QLatin1String("money") || name == QLatin1String("smallmoney")) {
        c.sqlType = SQL_DECIMAL;
        // The precision SQL Server gives these types: 19 digits for money and 10 for smallmoney,
        // both with 4 decimals.
        c.size = name == QLatin1String("money") ? 19 : 10;
        c.digits = 4;
    } else if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        c.sqlType = SQL_DECIMAL;
        c.size = size;
        // A size without a scale means scale 0: "decimal(12)" leaves the third capture empty, and
        // toInt gives 0.
        c.digits = hasSize ? short(m.captured(3).toInt()) : reported.digits;
    } else if (name == QLatin1String("char") || name == QLatin1String("character")) {
        c.sqlType = SQL_CHAR;
        c.size = size;
    } else if (name == QLatin1String("nchar")) {
        c.sqlType = SQL_WCHAR;
        c.size = size;
    } else if (name == QLatin1String("nvarchar")) {
        c.sqlType = isMax ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        c.size = size;
    } else if (name == QLatin1String("varchar") && isMax) {
        c.sqlType = SQL_LONGVARCHAR;
        c.size = kUnbounded;
    } else if (name == QLatin1String("ntext")) {
        c.sqlType = SQL_WLONGVARCHAR;
    } else if (name == QLatin1String("smalldatetime") || name == QLatin1String("datetime")) {
        c.sqlType = SQL_TYPE_TIMESTAMP;
    } else if (name == QLatin1String("image") || name == QLatin1String("blob")) {
        c.sqlType = SQL_LONGVARBINARY;
        c.size = kUnbounded;
    }
    return c;
}

int adoType(const SqlColumnType& c)
{
    // A size of 0 is how a driver may report a column without a limit, so it counts as unbounded
    // too.
    const bool unbounded = c.size == 0 || c.size >= kUnbounded;
    switch (c.sqlType) {
    case SQL_CHAR: return adChar;
    // 8000 is SQL Server's longest bounded varchar: size 8000 gives adVarChar, 8001 gives
    // adLongVarChar. The wide form below stops at 4000, as its characters take two bytes.
    case SQL_VARCHAR: return unbounded || c.size > 8000 ? adLongVarChar : adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return unbounded || c.size > 4000 ? adLongVarWChar : adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_DECIMAL: case SQL_NUMERIC:
        // Money arrives as a decimal, so only the type name tells it apart; the test also catches
        // "smallmoney".
        return c.typeName.contains(QLatin1String("money"), Qt::CaseInsensitive) ? adCurrency : adNumeric;
    case SQL_INTEGER: return adInteger;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_TINYINT: return adUnsignedTinyInt;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME: case SQL_TIME: case kSqlServerTime: return adDBTime;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return unbounded || c.size > 8000 ? adLongVarBinary : adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    case SQL_GUID: return adGUID;
    // A type code not listed is treated as text.
    default: return adVarChar;
    }
}

long adoDefinedSize(int type, qulonglong size)
{
    switch (type) {
    case adSmallInt: case adBoolean: return 2;
    case adInteger: case adSingle: return 4;
    case adBigInt: case adDouble: case adCurrency: return 8;
    case adUnsignedTinyInt: return 1;
    case adDBTimeStamp: case adDBDate: case adDBTime: case adGUID: return 16;
    case adNumeric: return 19;
    // Larger sizes are capped before the conversion, which keeps the result from overflowing a
    // 32-bit long.
    default: return size >= kUnbounded ? long(kUnbounded) : long(size);
    }
}

} // namespace ado::odbc
