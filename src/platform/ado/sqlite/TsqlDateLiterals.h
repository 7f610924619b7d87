// Day-first date literals where the server reads a date (see translate() in
// TsqlDialect.h): a pass of the statement rewrite over one statement's tree,
// after its functions have their embedded names (tsql_convert, IFNULL ...).
#pragma once

#include <QString>

#include "platform/ado/sqlite/TsqlLexer.h"

namespace ado::tsql {

class Schema;

// The literals of the statement that meet a date become the storage form.
void convertDateLiterals(lex::Seq& statement, Schema* schema);

// A declared column type that holds dates (DATETIME, SMALLDATETIME, DATE, DATETIME2).
bool isDateType(const QString& declared);

// A string literal, alone or in parentheses, that is a day-first date
// becomes its storage form; false when it is none.
bool convertDateLiteral(lex::Node& node);

} // namespace ado::tsql
