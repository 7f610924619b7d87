// Column types as ODBC drivers report them, onto ADO's type codes; and the
// declared-type reading used for SQLite's driver, which reports many declared
// types as plain VARCHAR.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include "platform/ado/Ado.h"
#include "platform/ado/odbc/OdbcTypes.h"

using namespace ado;
using ado::odbc::SqlColumnType;

// The ODBC code alone does not settle the result. SQL_DECIMAL must give adCurrency when the name
// is money or smallmoney and adNumeric when it is decimal, and SQL_VARCHAR turns from adVarChar at
// size 25 into adLongVarChar at size 0.
TEST(OdbcTypes, SqlServerColumnsOntoAdoTypes)
{
    // In definedSize, character and binary rows keep the reported size, while the others expect a
    // fixed figure: int reports 10 and expects 4, and numeric expects 19 whether the precision is
    // 18 or 12.
    struct Case {
        short sqlType;
        const char* typeName;
        qulonglong size;
        int ado;
        long definedSize;
    } cases[] = {
        {SQL_CHAR, "char", 4, adChar, 4},
        {SQL_VARCHAR, "varchar", 25, adVarChar, 25},
        {SQL_VARCHAR, "varchar", 0, adLongVarChar, 0},                 // varchar(max) as some drivers give it
        {SQL_LONGVARCHAR, "text", 2147483647, adLongVarChar, 2147483647},
        {SQL_WCHAR, "nchar", 3, adWChar, 3},
        {SQL_WVARCHAR, "nvarchar", 50, adVarWChar, 50},
        {SQL_WVARCHAR, "nvarchar", 0, adLongVarWChar, 0},
        {SQL_WLONGVARCHAR, "ntext", 1073741823, adLongVarWChar, 1073741823},
        {SQL_DECIMAL, "money", 19, adCurrency, 8},
        {SQL_DECIMAL, "smallmoney", 10, adCurrency, 8},
        {SQL_DECIMAL, "decimal", 18, adNumeric, 19},
        {SQL_NUMERIC, "numeric", 12, adNumeric, 19},
        {SQL_INTEGER, "int", 10, adInteger, 4},
        {SQL_SMALLINT, "smallint", 5, adSmallInt, 2},
        {SQL_TINYINT, "tinyint", 3, adUnsignedTinyInt, 1},
        {SQL_BIGINT, "bigint", 19, adBigInt, 8},
        {SQL_REAL, "real", 24, adSingle, 4},
        {SQL_FLOAT, "float", 53, adDouble, 8},
        {SQL_BIT, "bit", 1, adBoolean, 2},
        {SQL_TYPE_TIMESTAMP, "datetime", 23, adDBTimeStamp, 16},
        {SQL_TYPE_TIMESTAMP, "smalldatetime", 16, adDBTimeStamp, 16},
        {SQL_TYPE_DATE, "date", 10, adDBDate, 16},
        {SQL_TYPE_TIME, "time", 8, adDBTime, 16},
        {SQL_BINARY, "binary", 8, adBinary, 8},
        {SQL_VARBINARY, "varbinary", 100, adVarBinary, 100},
        {SQL_LONGVARBINARY, "image", 2147483647, adLongVarBinary, 2147483647},
        {SQL_GUID, "uniqueidentifier", 36, adGUID, 16},
    };
    for (const Case& c : cases) {
        const SqlColumnType t{c.sqlType, QString::fromLatin1(c.typeName), c.size, 0};
        EXPECT_EQ(odbc::adoType(t), c.ado) << c.typeName << " " << c.size;
        // Takes the expected code from the row, not the result of adoType(), so a wrong mapping
        // above does not also show up as a wrong size.
        EXPECT_EQ(odbc::adoDefinedSize(c.ado, c.size), c.definedSize) << c.typeName;
    }
}

// Follows the path of a column from SQLite's driver: fromDeclaredType() corrects the report from
// the declared text, and adoType() then maps the corrected column.
TEST(OdbcTypes, DeclaredTypesReadLikeSqlServer)
{
    // Figures in the declaration replace the reported size: DECIMAL(12,2) reported as 255 becomes
    // size 12 with 2 digits. MONEY has none and gets 19 and 4, the long types get 0x7FFFFFFF, and
    // smalldatetime changes its type but keeps 255.
    struct Case {
        short reportedType;
        const char* declared;
        qulonglong reportedSize;
        short sqlType;
        qulonglong size;
        short digits;
        int ado;
    } cases[] = {
        {SQL_VARCHAR, "DECIMAL(12,2)", 255, SQL_DECIMAL, 12, 2, adNumeric},
        {SQL_VARCHAR, "numeric ( 18 , 4 )", 255, SQL_DECIMAL, 18, 4, adNumeric},
        {SQL_VARCHAR, "MONEY", 255, SQL_DECIMAL, 19, 4, adCurrency},
        {SQL_VARCHAR, "CHAR(4)", 4, SQL_CHAR, 4, 0, adChar},
        {SQL_VARCHAR, "CHAR", 4, SQL_CHAR, 4, 0, adChar},             // the size the driver gave stands
        {SQL_VARCHAR, "nvarchar(30)", 30, SQL_WVARCHAR, 30, 0, adVarWChar},
        {SQL_VARCHAR, "varchar(max)", 255, SQL_LONGVARCHAR, 0x7FFFFFFF, 0, adLongVarChar},
        {SQL_VARCHAR, "smalldatetime", 255, SQL_TYPE_TIMESTAMP, 255, 0, adDBTimeStamp},
        {SQL_VARCHAR, "IMAGE", 255, SQL_LONGVARBINARY, 0x7FFFFFFF, 0, adLongVarBinary},
        {SQL_BINARY, "BLOB", 255, SQL_LONGVARBINARY, 0x7FFFFFFF, 0, adLongVarBinary},
        // Names the driver already types well are left alone.
        {SQL_VARCHAR, "VARCHAR(25)", 25, SQL_VARCHAR, 25, 0, adVarChar},
        {SQL_INTEGER, "INTEGER", 10, SQL_INTEGER, 10, 0, adInteger},
        {SQL_TYPE_TIMESTAMP, "DATETIME", 32, SQL_TYPE_TIMESTAMP, 32, 0, adDBTimeStamp},
    };
    for (const Case& c : cases) {
        // The digits go in as 0, so the 2 or 4 a row expects can come only from reading the
        // declared type.
        const SqlColumnType t = odbc::fromDeclaredType({c.reportedType, QString::fromLatin1(c.declared), c.reportedSize, 0});
        EXPECT_EQ(t.sqlType, c.sqlType) << c.declared;
        EXPECT_EQ(t.size, c.size) << c.declared;
        EXPECT_EQ(t.digits, c.digits) << c.declared;
        // MONEY and DECIMAL(12,2) both end as SQL_DECIMAL yet need different ADO codes, so the
        // corrected column must still carry what tells them apart.
        EXPECT_EQ(odbc::adoType(t), c.ado) << c.declared;
    }
}
