// The shape of a statement: its text with the literals it compares lifted
// out, so that statements that differ only in the codes they look for share
// one rewrite and one prepared SQLite statement.
//
// A single SELECT or INSERT is shaped. Of an INSERT, only the text literals
// that are whole values of its VALUES rows (neither day-first dates, which
// the rewrite may turn into the storage form, nor texts holding U+0000) are
// lifted: a value bound in their place stores the same, the column's affinity
// applying to it as to the literal. Of a SELECT, only the text literals that follow a
// comparison operator (=, <>, !=, <, >, <=, >=) in a WHERE clause (or in
// parentheses within one); select lists, FROM and ON clauses keep their
// literals, so joins never change (the engine also keeps a shape whose
// columns would be named otherwise from being used). A literal that is a day-first date stays in place
// (the rewrite turns it into the storage form). Texts with comments, N'...'
// literals or the character U+0001 are not shaped.
//
// In the shape each lifted literal becomes a marker literal the rewrite keeps
// as it is: "'\x01" (+ "t" when the value holds a letter or ends in a blank,
// as the rewrite decides which compared literals get the text collation) +
// its number + "'". After the rewrite, markerParameters() turns the markers
// into the SQLite parameters ?1, ?2 ... bound to the lifted values.
#pragma once

#include <QString>
#include <QStringList>

namespace ado::tsql {

struct Shape {
    QString text;         // the statement with the markers
    QStringList values;   // the lifted values, in marker order
};

// True when at least one literal was lifted.
bool shapeOf(const QString& tsql, Shape& out);

// Replaces the markers of `count` lifted values in a rewritten statement by
// ?1 .. ?count. False when a marker is missing, unknown or not a whole
// literal (the shape cannot be used; the statement runs as written).
bool markerParameters(QString& sqliteSql, int count);

} // namespace ado::tsql
