// ODBC column types onto ADO's.
#pragma once

#include <QString>

namespace ado::odbc {

// A column as the driver describes it.
struct SqlColumnType {
    short sqlType = 0;       // SQL_VARCHAR, SQL_TYPE_TIMESTAMP, ...
    QString typeName;        // the server's name for it ("money", "nvarchar", "decimal(12,2)" ...)
    qulonglong size = 0;     // characters, or digits of precision
    short digits = 0;        // scale
};

// SQLite's driver reports most declared types it does not know as SQL_VARCHAR
// (CHAR, DECIMAL, MONEY, SMALLDATETIME, IMAGE ...) but passes the declared
// name on; this reads the name the way SQL Server would type the column.
SqlColumnType fromDeclaredType(const SqlColumnType& reported);

// The ADO DataTypeEnum of a column (money and smallmoney -> adCurrency;
// varchar(max) and its kin -> the long types).
int adoType(const SqlColumnType& c);
// ADO's DefinedSize: characters for text, bytes for the fixed-size types.
long adoDefinedSize(int adoType, qulonglong size);

bool isCharacterOrBinary(short sqlType);
bool isExactNumeric(short sqlType);
bool isNumeric(short sqlType);

} // namespace ado::odbc
