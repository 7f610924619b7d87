// Small text helpers of the data-access folder, with the semantics the
// suite's routines had: searches and replacements ignore case, trimming
// removes blanks only, numbers are read from the start of a text.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace ado {
class Field;
}

namespace textosql {

// Leading and trailing blanks removed (tabs and line breaks stay).
QString Trim(const QString& s);
bool Contiene(const QString& s, const QString& buscado);
// 1-based position of buscado in s from position desde (1-based), 0 when absent; ignores case.
int InStr(int desde, const QString& s, const QString& buscado);
inline int InStr(const QString& s, const QString& buscado) { return InStr(1, s, buscado); }
// Every occurrence replaced, ignoring case.
QString Reemplaza(QString s, const QString& buscado, const QString& nuevo);
// Left / Mid with the platform's invalid-argument error (5) on a negative length.
QString Left(const QString& s, int n);
QString Mid(const QString& s, int inicio);
QString Mid(const QString& s, int inicio, int n);

// The number at the start of a text (the runtime's Val): blanks, tabs and
// line feeds are skipped wherever they stand; a text without a number is 0.
double Val(const QString& s);
// A number written for SQL: no grouping, a dot as decimal separator.
QString NumeroSql(double d);
// The text of a value as the runtime converts it (CStr: regional decimal
// separator, dates day first); Null gives "".
QString TextoDe(const QVariant& v);
// The text of a field's value as a grid bound to it shows it: TextoDe, except
// that a DECIMAL/NUMERIC value keeps the column's decimals ("31,50" of a
// DECIMAL(14,2) holding 31.5), as the server's decimals reach the grid.
QString TextoDe(const ado::Field& campo);
// True when the text reads as a date under the regional settings; the date in fecha.
bool EsFecha(const QString& s, QDate* fecha = nullptr);

// Text put between the apostrophes of an SQL literal: its apostrophes doubled,
// so that typed or stored text can never end the literal early. The one place
// the program quotes text for SQL.
QString ComillasSql(const QString& texto);
// A table, column or database name as the suite's SQL (T-SQL) quotes it:
// between brackets, each "]" in it doubled, so that a name the catalogue
// holds (blanks, quotes, brackets, accents, a reserved word) reads as that one
// name on the server and on the embedded engine, whose dialect takes the same
// brackets. For names the program did not write itself.
QString NombreSql(const QString& nombre);

// A statement cut where its outer GROUP BY (else ORDER BY) clause starts, as
// the T-SQL tokenizer reads it: words inside literals, names, comments and
// parentheses never count. corte is -1 when the statement has neither clause;
// tieneWhere tells whether it has a WHERE of its own at the outer level.
// With soloOrden the cut is at the outer ORDER BY alone. tieneJoin tells
// whether the statement joins tables at its outer level.
// Throws vb::VbError for text the tokenizer cannot read.
struct ClausulasConsulta {
    int corte = -1;
    bool tieneWhere = false;
    bool tieneJoin = false;
};
ClausulasConsulta PartirClausulas(const QString& sql, bool soloOrden = false);
// A clause's names without their table qualifiers ("ORDER BY B.FECHA" gives
// "ORDER BY FECHA"), as the columns of a derived table over the statement are
// named; words inside literals and comments stay as they are.
// Throws vb::VbError for text the tokenizer cannot read.
QString SinCalificadores(const QString& clausula);

// The platform's invalid-argument error.
[[noreturn]] void ArgumentoInvalido();

} // namespace textosql
