// What the prompt layer learns of an X desktop, on X servers of the tests'
// own (Xvfb) with a window manager (openbox, which answers when asked for the
// frame it will give a window; fluxbox, which says it does and never does),
// with one that died, and with none; and the monitors of a desktop of two.
// The test program talks to each server through a connection of its own, as
// any client does, and makes its windows there.
//
// Skipped, saying why, where Xvfb, openbox or fluxbox is missing.
#include <gtest/gtest.h>

#include <QList>
#include <QMargins>
#include <QRect>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/prompt/LugarX11.h"
#include "support/PantallaX.h"

#if defined(KELO_XCB)

#include <xcb/xcb.h>

namespace x11 = prompt::x11;
using testsupport::PantallaX;

namespace {

// A connection of the test's own to a server, and windows made on it.
class Cliente {
public:
    explicit Cliente(const PantallaX& x) : c_(xcb_connect(x.Display().toLatin1().constData(), nullptr)) {}
    ~Cliente() { xcb_disconnect(c_); }
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    bool conectado() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* c() const { return c_; }

    // A top-level window of that place and size, not yet shown.
    x11::Ventana ventana(const QRect& lugar)
    {
        const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t v = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, v, pantalla->root, int16_t(lugar.x()), int16_t(lugar.y()),
                          uint16_t(lugar.width()), uint16_t(lugar.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          pantalla->root_visual, 0, nullptr);
        xcb_flush(c_);
        return v;
    }
    void muestra(x11::Ventana v)
    {
        xcb_map_window(c_, v);
        xcb_flush(c_);
    }
    // The root window's _NET_SUPPORTING_WM_CHECK made to name `v`.
    void nombraGestor(x11::Ventana v)
    {
        const char nombre[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(nombre)), nombre), nullptr);
        const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, raiz, a->atom, XCB_ATOM_WINDOW, 32, 1, &v);
        xcb_flush(c_);
        std::free(a);
    }

private:
    xcb_connection_t* c_;
};

#define PANTALLA_O_SALTA(x, gestor)                                                                                      \
    if (const QString falta = PantallaX::Falta(gestor); !falta.isEmpty())                                              \
        GTEST_SKIP() << falta.toStdString();                                                                           \
    ASSERT_TRUE((x).Activa()) << (x).PorQueNo().toStdString();

} // namespace

// A manager runs while the window the root window names exists and names
// itself; one killed leaves its name on the root window, naming a window that
// is gone: none runs. Nor does one whose named window does not name itself.
TEST(LugarX11, AWindowManagerRunsWhileItsOwnWindowNamesItself)
{
    PantallaX x(QSize(800, 600));
    PANTALLA_O_SALTA(x, PantallaX::ConGestor);
    Cliente cliente(x);
    ASSERT_TRUE(cliente.conectado());
    const x11::Ventana gestor = x11::Gestor(cliente.c());
    EXPECT_NE(gestor, 0u);
    EXPECT_TRUE(x11::HayGestor(cliente.c()));

    ASSERT_TRUE(x.MataGestor());
    EXPECT_EQ(x11::Gestor(cliente.c()), 0u);
    EXPECT_FALSE(x11::HayGestor(cliente.c()));
    EXPECT_FALSE(x11::GestorQueAnunciaMarcos(cliente.c()));
    EXPECT_EQ(x11::AreaDeTrabajo(cliente.c()), std::nullopt);

    // A window that took the place of the manager's, without naming itself.
    cliente.nombraGestor(cliente.ventana(QRect(0, 0, 10, 10)));
    EXPECT_EQ(x11::Gestor(cliente.c()), 0u);

    PantallaX sinGestor(QSize(800, 600), PantallaX::SinGestor);
    ASSERT_TRUE(sinGestor.Activa()) << sinGestor.PorQueNo().toStdString();
    Cliente otro(sinGestor);
    EXPECT_EQ(x11::Gestor(otro.c()), 0u);
}

// Asked for the frame of a window not yet shown: openbox answers (told by
// the property's change, long before the bound), and frames the window so
// once it shows it. Where the manager died nothing is asked and nothing
// waited for.
TEST(LugarX11, TheFrameAskedIsAnsweredOrNotWaitedFor)
{
    PantallaX x(QSize(1024, 768));
    PANTALLA_O_SALTA(x, PantallaX::ConGestor);
    Cliente cliente(x);
    const x11::Ventana caja = cliente.ventana(QRect(300, 200, 300, 120));
    const x11::Esperas antes = x11::EsperasDeMarco();
    const std::optional<QMargins> marco = x11::PideMarco(cliente.c(), caja);
    ASSERT_TRUE(marco);
    EXPECT_GT(marco->top(), 0);   // a title bar
    EXPECT_EQ(x11::EsperasDeMarco().pedidas, antes.pedidas + 1);
    EXPECT_EQ(x11::EsperasDeMarco().agotadas, antes.agotadas);
    cliente.muestra(caja);
    EXPECT_EQ(x11::EsperaMarco(cliente.c(), caja), marco);
    EXPECT_EQ(x11::MarcoAnunciado(cliente.c(), caja), marco);

    ASSERT_TRUE(x.MataGestor());
    const x11::Esperas sinGestor = x11::EsperasDeMarco();
    const x11::Ventana otra = cliente.ventana(QRect(300, 200, 300, 120));
    EXPECT_EQ(x11::PideMarco(cliente.c(), otra), std::nullopt);
    EXPECT_EQ(x11::EsperaMarco(cliente.c(), otra), std::nullopt);
    EXPECT_EQ(x11::EsperasDeMarco().pedidas, sinGestor.pedidas);
    EXPECT_EQ(x11::EsperasDeMarco().agotadas, sinGestor.agotadas);
}

// fluxbox says it answers and does not: the first request waits to its
// bound, and the manager is not asked again (no more waits). The frame it
// gives a window is known once it shows it, as the property changes.
TEST(LugarX11, AManagerThatDoesNotAnswerIsNotAskedAgain)
{
    PantallaX x(QSize(1024, 768), PantallaX::Fluxbox);
    PANTALLA_O_SALTA(x, PantallaX::Fluxbox);
    Cliente cliente(x);
    ASSERT_TRUE(x11::GestorQueAnunciaMarcos(cliente.c()));
    const x11::Ventana caja = cliente.ventana(QRect(300, 200, 300, 120));
    const x11::Esperas antes = x11::EsperasDeMarco();
    EXPECT_EQ(x11::PideMarco(cliente.c(), caja, 300), std::nullopt);
    EXPECT_EQ(x11::EsperasDeMarco().agotadas, antes.agotadas + 1);
    EXPECT_FALSE(x11::GestorQueAnunciaMarcos(cliente.c()));
    const x11::Ventana otra = cliente.ventana(QRect(300, 200, 300, 120));
    EXPECT_EQ(x11::PideMarco(cliente.c(), otra, 300), std::nullopt);
    EXPECT_EQ(x11::EsperasDeMarco().pedidas, antes.pedidas + 1);
    EXPECT_EQ(x11::EsperasDeMarco().agotadas, antes.agotadas + 1);

    cliente.muestra(caja);
    const std::optional<QMargins> marco = x11::EsperaMarco(cliente.c(), caja);
    ASSERT_TRUE(marco);
    EXPECT_GT(marco->top(), 0);
    EXPECT_EQ(x11::EsperasDeMarco().agotadas, antes.agotadas + 1);
    // fluxbox keeps a panel at the foot of the screen.
    const std::optional<QRect> libre = x11::AreaDeTrabajo(cliente.c());
    ASSERT_TRUE(libre);
    EXPECT_EQ(libre->topLeft(), QPoint(0, 0));
    EXPECT_EQ(libre->width(), 1024);
    EXPECT_LT(libre->height(), 768);
}

// The monitors of a desktop the server makes of two (Xinerama), as it has
// them: a window past the first stands on the second only; and of one.
TEST(LugarX11, TheMonitorsOfADesktopOfTwo)
{
    PantallaX dos(QSize(1024, 768), PantallaX::SinGestor, QSize(1600, 1000));
    PANTALLA_O_SALTA(dos, PantallaX::SinGestor);
    Cliente cliente(dos);
    EXPECT_EQ(x11::Cabezas(cliente.c()), dos.Cabezas());
    EXPECT_EQ(x11::Cabezas(cliente.c()), (QList<QRect>{QRect(0, 0, 1024, 768), QRect(0, 0, 1600, 1000)}));

    PantallaX una(QSize(1024, 768), PantallaX::SinGestor);
    ASSERT_TRUE(una.Activa()) << una.PorQueNo().toStdString();
    Cliente otro(una);
    EXPECT_EQ(x11::Cabezas(otro.c()), QList<QRect>{QRect(0, 0, 1024, 768)});
}

#else

TEST(LugarX11, NeedsXcb)
{
    GTEST_SKIP() << "the prompt layer was built without xcb";
}

#endif
