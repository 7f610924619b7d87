// Date texts of the embedded engine: the storage form "yyyy-MM-dd HH:mm:ss",
// the day-first form the suite writes into its statements, and the styles of
// CONVERT. Shared by the statement rewrite and the SQL functions.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace ado::tsql::dates {

// "yyyy-MM-dd HH:mm:ss" (also accepts a "T" separator, a missing time and
// fractional seconds). Invalid result when the text is not in that form.
QDateTime parseStorage(QStringView text);

// "d/m/yyyy[ h:mm[:ss]][ AM|PM|a.m.|p.m.]", day first, valid calendar date;
// invalid result otherwise.
QDateTime parseDayFirst(QStringView text);

// Month-first twin of parseDayFirst (CONVERT style 101).
QDateTime parseMonthFirst(QStringView text);

// The text a CONVERT(datetime, text[, style]) reads: storage form first, then
// "yyyymmdd", then day first (month first for the styles 1 and 101).
QDateTime parseAny(QStringView text, int style = -1);

// The same readings as calendar values in UTC, for computing with dates
// whose result is a text again (SQL functions): no time-zone rules are
// asked, and a day of a change of offset has no gap. parseAny and
// parseStorage give the same date and time in local time.
QDateTime parseAnyNaive(QStringView text, int style = -1);
QDateTime parseStorageNaive(QStringView text);

QString storage(const QDateTime& value);

// What a text that is no date is told as, in the user's words and naming the
// text, wherever the engine reads one as a date (the server's failed date
// conversion: state 22007, native 241).
QString unreadableDate(const QString& text);
bool isUnreadableDate(const QString& message);

// Date/time as CONVERT(varchar, date, style) writes it; style -1 = default.
QString format(const QDateTime& value, int style);

} // namespace ado::tsql::dates
