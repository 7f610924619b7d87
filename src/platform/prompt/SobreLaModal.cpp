#include "platform/prompt/SobreLaModal.h"

#include "platform/prompt/LugarX11.h"
#include "platform/prompt/QtPrompt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace prompt {

SobreLaModal::SobreLaModal(QMessageBox* caja) : QObject(caja), caja_(caja)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool SobreLaModal::eventFilter(QObject* o, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Show:
        if (o->isWidgetType() && laTaparia(static_cast<QWidget*>(o))) {
            modales_ << static_cast<QWidget*>(o);
            connect(o, &QObject::destroyed, this, [this] { ponSobre(); });
            ponSobre();
            caja_->raise();   // before it is mapped: with no manager it maps where it stands among the others
        }
        break;
    case QEvent::Hide:
        if (o == caja_ && arriba())
            QTimer::singleShot(0, arriba(), [v = QPointer<QWidget>(arriba())] {
                if (v)
                    v->activateWindow();
            });
        else if (o->isWidgetType() && esModal(static_cast<QWidget*>(o))) {
            disconnect(o, &QObject::destroyed, this, nullptr);
            modales_.removeAll(static_cast<QWidget*>(o));
            ponSobre();
        }
        break;
    case QEvent::Expose:
    case QEvent::WindowActivate:
        // On the screen (a window manager may have mapped it over the
        // box all the same, the box keeping the focus), or given the
        // focus (by the window manager, a click): the box over it, with
        // the focus.
        if (arriba() && (o == arriba() || o == arriba()->windowHandle()))
            alFrente();
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (tapada(o)) {
            if (e->type() != QEvent::ShortcutOverride) {
                const auto* k = static_cast<QKeyEvent*>(e);
                QKeyEvent tecla(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
                QCoreApplication::sendEvent(caja_->focusWidget() ? caja_->focusWidget() : caja_, &tecla);
            }
            e->accept();   // no shortcut of that window acts: the key is the box's
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (tapada(o)) {
            alFrente();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        return tapada(o);
    case QEvent::Close:
        // The user's close of that window (its close box, the manager's
        // menu) is refused. Qt hands every close of a window first to its
        // QWindow as the window system's, the program's own too (close(),
        // a dialog's reject(), accept() and done() close it through the
        // platform plugin); the widget then gets it as spontaneous only when
        // the window system asked. So it is refused at the widget, never at
        // the QWindow: a close the program asks for closes it at once.
        if (o->isWidgetType() && e->spontaneous() && tapada(o)) {
            e->ignore();
            alFrente();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

QWidget* SobreLaModal::suVentana() const
{
    return caja_->parentWidget() ? caja_->parentWidget()->window() : nullptr;
}

QWidget* SobreLaModal::arriba() const
{
    for (auto it = modales_.crbegin(); it != modales_.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

bool SobreLaModal::laTaparia(const QWidget* w) const
{
    if (!w->isWindow() || w == caja_ || esModal(w) || SeColocaSola(w) || !caja_->isVisible())
        return false;
    if (w->windowModality() == Qt::ApplicationModal)
        return true;
    if (w->windowModality() != Qt::WindowModal)
        return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->window()->parentWidget())
        if (p->window() == suVentana() || esModal(p->window()))
            return true;
    return false;
}

bool SobreLaModal::tapada(const QObject* o) const
{
    if (!arriba() || !caja_->isVisible())
        return false;
    if (o->isWidgetType())
        return esModal(static_cast<const QWidget*>(o)->window());
    return o->isWindowType() && std::any_of(modales_.cbegin(), modales_.cend(), [o](const QPointer<QWidget>& m) {
               return m && m->windowHandle() == o;
           });
}

bool SobreLaModal::esModal(const QWidget* w) const
{
    return std::any_of(modales_.cbegin(), modales_.cend(), [w](const QPointer<QWidget>& m) { return m == w; });
}

void SobreLaModal::alFrente()
{
    if (!caja_->isVisible())
        return;
    caja_->raise();
    if (!caja_->isActiveWindow())
        caja_->activateWindow();
}

void SobreLaModal::ponSobre()
{
    modales_.removeAll(nullptr);
    QWidget* sobre = arriba() ? arriba() : suVentana();
    QWindow* caja = caja_->windowHandle();
    if (!caja || !sobre || !sobre->windowHandle() || caja->transientParent() == sobre->windowHandle())
        return;
    caja->setTransientParent(sobre->windowHandle());
    x11::PonSobre(caja, sobre->windowHandle());
}

} // namespace prompt
