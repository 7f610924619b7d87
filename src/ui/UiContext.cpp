/*
 * Holds the one Context of the process and supplies fallbacks for its empty functions.
 */
#include "ui/UiContext.h"

#include <QCoreApplication>
#include <QStringList>

namespace ui {

Context& context()
{
    // Built on the first call, so it is ready whatever the order of static initialisation.
    static Context ctx;
    return ctx;
}

void resetContext()
{
    context() = Context{};
}

QString nombreBaseActual()
{
    const auto& f = context().nombreBase;
    return f ? f() : QString();
}

QString lineaComandoActual()
{
    const auto& f = context().lineaComando;
    if (f)
        return f();
    if (!QCoreApplication::instance())
        return QString();
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args.join(QLatin1Char(' '));
}

} // namespace ui
