// Number and date conversions of the suite's runtime, in the current regional
// settings (Locale::current() unless one is given):
//
//   Format(1234.5, "#,##0.00")      -> "1.234,50" (es-AR)
//   Format(0.5, "#####.00")         -> ",50"      ("#" shows no leading zero)
//   Format(0, "###")                -> ""         (rounds to a whole number)
//   Format(date, "dd/mm/yyyy hh:mm:ss"), Format(date, "yyyymmdd")
//   Val(" 12.5kg") -> 12.5          ("." only, blanks ignored, &H / &O)
//   CDbl("1.234,5") -> 1234.5       (VbError 13 "No coinciden los tipos" on bad text)
//   CDate("31/12/2024"), CDate("2024-12-31 10:00")
//
// Number patterns: "0" digit or zero, "#" digit or nothing, "." decimal
// separator, "," grouping (between digit placeholders) or thousands scaling
// (right before the decimal point), "%" percent, "\x" or "..." literal, ";"
// sections (positive;negative;zero;null). Rounding in Format is half away
// from zero on the decimal value; the C* conversions round half to even.
// Named formats: "General Number", "Fixed", "Standard", "Percent",
// "General Date", "Long Date", "Short Date", "Long Time", "Short Time".
// Date patterns: d dd ddd dddd m mm mmm mmmm (minutes after h / before s)
// yy yyyy h hh n nn s ss AM/PM am/pm "/" ":" (the locale's separators), and
// literals; "M"/"MM" in upper case are months too.
#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Locale.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace vb {

// VB's tristate arguments.
enum Tristate : int { vbUseDefault = -2, vbTrue = -1, vbFalse = 0 };

// value may hold a number, a Currency, text (read as a number or date the
// way VB coerced it), a date/time or be null (empty result unless the
// pattern has a fourth section). An empty pattern is CStr.
QString Format(const QVariant& value, const QString& pattern = QString());
QString Format(const QVariant& value, const QString& pattern, const Locale& locale);

// FormatNumber(value, decimals = -1 -> 2, leading digit, parentheses, grouping).
QString FormatNumber(const QVariant& value, int decimals = -1, int includeLeadingDigit = vbUseDefault,
                     int useParensForNegative = vbUseDefault, int groupDigits = vbUseDefault);
QString FormatNumber(const QVariant& value, const Locale& locale, int decimals = -1,
                     int includeLeadingDigit = vbUseDefault, int useParensForNegative = vbUseDefault,
                     int groupDigits = vbUseDefault);

// VB's Val: the leading number of the text, "." as the only decimal sign,
// blanks/tabs/line feeds anywhere ignored, optional exponent (E or D),
// "&H" hexadecimal and "&O" octal; 0 when there is none. Never fails.
double Val(const QString& text);

// Text of a value as CStr writes it (locale decimal separator, no grouping,
// up to 15 significant digits; dates as General Date; true/false as
// "Verdadero"/"Falso"; null is VbError 94 "Uso no válido de Null").
QString CStr(const QVariant& value);
QString CStr(const QVariant& value, const Locale& locale);
QString CStr(double value);

// Locale-aware conversions of text or numbers. Text accepts blanks around,
// grouping separators, a leading or trailing sign, parentheses for negative,
// a currency sign "$", an exponent, and "&H"/"&O". Bad text is VbError 13
// "No coinciden los tipos", null VbError 94; out of range is VbError 6
// "Desbordamiento". Booleans are -1 / 0, dates their serial number.
double CDbl(const QVariant& value);
double CDbl(const QVariant& value, const Locale& locale);
Currency CCur(const QVariant& value);
Currency CCur(const QVariant& value, const Locale& locale);
std::int32_t CLng(const QVariant& value);   // rounds half to even
std::int32_t CLng(const QVariant& value, const Locale& locale);
std::int16_t CInt(const QVariant& value);   // rounds half to even
std::int16_t CInt(const QVariant& value, const Locale& locale);
bool CBool(const QVariant& value);          // numbers: non-zero; text "Verdadero"/"True"/numbers

// True when CDbl would succeed (null and empty text are not numeric).
bool IsNumeric(const QVariant& value);
bool IsNumeric(const QVariant& value, const Locale& locale);

// Date recognition as CDate/IsDate: the locale's order ("31/12/2024",
// "31-12-24", "31/12" in the current year), ISO "2024-12-31" (year first is
// always year-month-day), month names ("31 dic 2024"), optional time
// "hh:mm[:ss]" with AM/PM; a QDate/QDateTime passes through. A date with no
// time has time 00:00:00; a time alone is on 30/12/1899. Numbers are days
// since 30/12/1899 as in the suite's Date type. Bad text is VbError 13.
bool IsDate(const QVariant& value);
bool IsDate(const QVariant& value, const Locale& locale);
QDateTime CDate(const QVariant& value);
QDateTime CDate(const QVariant& value, const Locale& locale);

// The suite's Date as a number (days since 30/12/1899, time as the fraction) and back.
double dateToSerial(const QDateTime& value);
QDateTime serialToDate(double serial);

// Round half to even to the given number of decimals (VB's Round).
double Round(double value, int decimals = 0);

} // namespace vb
