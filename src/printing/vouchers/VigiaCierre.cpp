/*
 * An event filter on the application object latches a close or Esc aimed at a window visible at
 * construction, and pedido() combines that latch with prompt::EndRequested().
 */
#include "printing/vouchers/VigiaCierre.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/prompt/Prompt.h"

namespace impresion {

VigiaCierre::VigiaCierre() : finYaPedido_(prompt::EndRequested())
{
    // Without a QApplication no filter is installed, so pedido() depends on the end request alone.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            ventanas_ << w;
    QCoreApplication::instance()->installEventFilter(this);
}

VigiaCierre::~VigiaCierre()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool VigiaCierre::pedido() const
{
    // If the end was already requested at construction, only the latch can make this true.
    return pedido_ || (prompt::EndRequested() && !finYaPedido_);
}

bool VigiaCierre::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Close) {
        if (esDeLasVentanas(o, false))
            pedido_ = true;
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (esDeLasVentanas(o, true))
            pedido_ = true;
    }
    return false;
}

bool VigiaCierre::esDeLasVentanas(QObject* o, bool dentro) const
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return false;
    // Keys arrive at the focused child, so window() climbs to its top level; a close must match
    // exactly.
    QWidget* ventana = dentro ? w->window() : w;
    // A destroyed window's QPointer turns null and matches nothing.
    for (const QPointer<QWidget>& v : ventanas_)
        if (v == ventana)
            return true;
    return false;
}

} // namespace impresion
