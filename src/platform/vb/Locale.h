// The regional settings the suite's code ran under: they decide how numbers
// and dates turn into text and back (Format, CStr, CDbl, CDate ...). The
// program runs with es-AR ("," decimal, "." grouping, day-first dates); tests
// can switch to a dot-decimal locale with LocaleScope.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace vb {

class Locale {
public:
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

    QChar decimal = QLatin1Char(',');
    QChar grouping = QLatin1Char('.');
    DateOrder dateOrder = DateOrder::DayMonthYear;
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    // Short date and long time as the named formats "Short Date" / "Long Time"
    // write them (VB pattern syntax).
    QString shortDate = QStringLiteral("dd/mm/yyyy");
    QString longDate = QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");
    QString longTime = QStringLiteral("hh:mm:ss");
    QString amText = QStringLiteral("a.m.");
    QString pmText = QStringLiteral("p.m.");
    // Month names January..December and day names Sunday..Saturday, in lower
    // case as the runtime wrote them; the abbreviations are the first three
    // letters.
    QStringList monthNames;
    QStringList dayNames;
    // "Verdadero"/"Falso" of CStr on booleans.
    QString trueText = QStringLiteral("Verdadero");
    QString falseText = QStringLiteral("Falso");

    static Locale esAR();
    static Locale enUS();   // "." decimal, "," grouping, month-first dates

    // The process-wide settings used when a function is not given a Locale.
    static const Locale& current();
    static void setCurrent(const Locale& locale);
};

// Switches the current settings for the lifetime of the object.
class LocaleScope {
public:
    explicit LocaleScope(const Locale& locale);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    Locale saved_;
};

} // namespace vb
