// A window of the program that the window system moves where the program
// does not learn it, for the tests of the fitting of windows inside the
// screen (ui/EnPantalla.h) on an X screen of the test's own.
//
// The window ("Corrida", 400x300) is shown, placed by the fitting and the
// window manager, then put with its frame at the free area's top-left corner
// (or wherever the manager leaves it, inside the free area), and the program
// waits until Qt's record and the server agree on where it stands. From then
// on the program takes none of the server's reports of where the window
// stands (as when a window manager's report is lost or comes before its last
// move), and the window is put by the server with its inside at the top of
// the free area, its title bar above the screen, its size and left edge kept.
// Then the window is fitted again (ui::MeteEnPantalla) and the program waits
// for its frame to stand inside the free area.
//
// It writes a line for each step ("colocada <frame>", "corrida <frame>",
// "qt <frame>" with Qt's record) and at the end "dentro <frame>" and exit code
// 0, or "fuera <frame>" and code 1; code 2 when a step could not be made (no
// X server, the window not framed, the server never moved it).
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>

#include <xcb/xcb.h>

#include "platform/prompt/LugarX11.h"
#include "ui/EnPantalla.h"

namespace {

namespace x11 = prompt::x11;

bool espera(const std::function<bool()>& condicion, int plazoMs = 10000)
{
    QDeadlineTimer plazo(plazoMs);
    while (!condicion()) {
        if (plazo.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString texto(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void dice(const QString& linea)
{
    std::printf("%s\n", qPrintable(linea));
    std::fflush(stdout);
}

// Takes away from Qt every report of where one window stands or how large
// it is (the server's and the window manager's).
class SinNoticias : public QAbstractNativeEventFilter {
public:
    explicit SinNoticias(xcb_window_t v) : v_(v) {}
    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(mensaje);
        if ((e->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == v_;
    }

private:
    xcb_window_t v_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::InstalaAjusteDeVentanas();

    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("Corrida"));
    ventana.resize(400, 300);
    ventana.show();
    const auto lugar = [&] { return x11::LugarDe(ventana.windowHandle()); };
    const QRect libre = ventana.screen()->availableGeometry();
    if (!espera([&] { return ventana.windowHandle()->isExposed() && lugar() && !lugar()->marco.isNull(); })) {
        dice(QStringLiteral("sin marco"));
        return 2;
    }
    const auto deAcuerdo = [&] {
        const QRect servidor = lugar()->conMarco();
        return servidor == ventana.frameGeometry() && libre.contains(servidor);
    };
    // Asked again (three times at most) where a manager busy framing it took
    // the first request otherwise.
    bool colocada = false;
    for (int vez = 0; vez < 3 && !colocada; ++vez) {
        ventana.move(libre.topLeft() + QPoint(vez, vez));
        colocada = espera(deAcuerdo, 7000);
    }
    if (!colocada) {
        dice(QStringLiteral("no colocada: ") + texto(lugar()->conMarco()) + QStringLiteral(", qt ") +
             texto(ventana.frameGeometry()));
        return 2;
    }
    dice(QStringLiteral("colocada ") + texto(lugar()->conMarco()));

    SinNoticias filtro(xcb_window_t(ventana.winId()));
    app.installNativeEventFilter(&filtro);
    const QRect corrida(QPoint(ventana.geometry().x(), libre.top()), ventana.size());
    // Asked again too (three times at most): a manager busy with the last
    // move may leave a request aside.
    bool movida = false;
    for (int vez = 0; vez < 3 && !movida; ++vez) {
        x11::PideLugar(ventana.windowHandle(), corrida);
        movida = espera([&] { return lugar()->dentro == corrida; }, 7000);
        if (!movida)
            dice(QStringLiteral("sin mover: ") + texto(lugar()->dentro));
    }
    if (!movida) {
        dice(QStringLiteral("no corrida: ") + texto(lugar()->dentro));
        return 2;
    }
    dice(QStringLiteral("corrida ") + texto(lugar()->conMarco()));
    dice(QStringLiteral("qt ") + texto(ventana.frameGeometry()));

    ui::MeteEnPantalla(&ventana);
    const bool dentro = espera([&] { return libre.contains(lugar()->conMarco()); }, 20000);
    dice((dentro ? QStringLiteral("dentro ") : QStringLiteral("fuera ")) + texto(lugar()->conMarco()));
    return dentro ? 0 : 1;
}
