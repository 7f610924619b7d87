// Day-first date literals where the server reads a date (see translate() in
// TsqlDialect.h): a pass of the statement rewrite over one statement's tree,
// after its functions have their embedded names (tsql_convert, IFNULL ...).
#pragma once

#include <QString>
#include <vector>

#include "platform/ado/sqlite/TsqlLexer.h"

namespace ado::tsql {

class Schema;

// The literals of the statement that meet a date become the storage form.
void convertDateLiterals(lex::Seq& statement, Schema* schema);

// Which result columns of a query hold dates, as the server types them: a
// date column of a table, view or derived table in scope, GETDATE, DATEADD,
// CONVERT/CAST to a date type, a function declared to return one, or a
// MAX/MIN/ISNULL/COALESCE/CASE/subquery of one; in a compound query, a column
// that holds dates in any member. Texts, and whatever the string functions
// make of them, do not. `query` is a SELECT in the engine's own SQL (as the
// rewrite gives it) or a view's CREATE VIEW text; empty when it is neither or
// cannot be read.
std::vector<bool> dateColumns(const QString& query, Schema* schema);

// A declared column type that holds dates (DATETIME, SMALLDATETIME, DATE, DATETIME2).
bool isDateType(const QString& declared);

// A string literal, alone or in parentheses, that is a day-first date
// becomes its storage form; false when it is none.
bool convertDateLiteral(lex::Node& node);

} // namespace ado::tsql
