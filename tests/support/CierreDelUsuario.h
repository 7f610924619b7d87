// The user's close of a window (its close box, the window manager's menu) as
// the window system hands it to the program: through the entry point Qt's
// platform plugins use (exported by Qt's GUI library; its header is not
// installed here), queued as the window system's own events are, and let
// through.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

class QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace testsupport {

inline void CierreDelUsuario(QWidget& ventana)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(ventana.windowHandle());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace testsupport
