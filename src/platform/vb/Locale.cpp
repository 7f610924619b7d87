/*
 * Keeps one process-wide set of regional settings and builds the two ready-made ones. The settings
 * start as es-AR, and readers get a reference to the shared object. A scope object copies them,
 * installs others, and puts the copy back when it is destroyed.
 */
#include "platform/vb/Locale.h"

namespace vb {

namespace {

Locale& currentLocale()
{
    // Built on the first call, so static initializers elsewhere can already ask for it.
    static Locale locale = Locale::esAR();
    return locale;
}

} // namespace

Locale Locale::esAR()
{
    // The member defaults are already the es-AR values; only the name lists start empty.
    Locale l;
    l.monthNames = {QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
                    QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
                    QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
                    QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    // Sunday comes first: index 0 is "domingo", index 6 "sábado".
    l.dayNames = {QStringLiteral("domingo"),   QStringLiteral("lunes"),  QStringLiteral("martes"),
                  QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
                  QStringLiteral("sábado")};
    return l;
}

Locale Locale::enUS()
{
    // Starts from the es-AR defaults, so a field not set here, such as dateSeparator, keeps that
    // value.
    Locale l;
    l.decimal = QLatin1Char('.');
    l.grouping = QLatin1Char(',');
    l.dateOrder = DateOrder::MonthDayYear;
    l.shortDate = QStringLiteral("m/d/yyyy");
    l.longDate = QStringLiteral("dddd, mmmm d, yyyy");
    l.longTime = QStringLiteral("h:mm:ss AM/PM");
    l.amText = QStringLiteral("AM");
    l.pmText = QStringLiteral("PM");
    l.monthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    l.dayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                  QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                  QStringLiteral("Saturday")};
    l.trueText = QStringLiteral("True");
    l.falseText = QStringLiteral("False");
    return l;
}

const Locale& Locale::current()
{
    return currentLocale();
}

void Locale::setCurrent(const Locale& locale)
{
    // Assigns in place: references handed out by current() see the new values.
    currentLocale() = locale;
}

// The copy is taken before the body overwrites the shared settings.
LocaleScope::LocaleScope(const Locale& locale) : saved_(Locale::current())
{
    Locale::setCurrent(locale);
}

// Nested scopes unwind in reverse order, each restoring what it found.
LocaleScope::~LocaleScope()
{
    Locale::setCurrent(saved_);
}

} // namespace vb
