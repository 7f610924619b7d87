// Where the program's windows stand on an X desktop, as the X server and the
// window manager have them (xcb): a window's inside and the frame the manager
// put around it, whether a manager runs, the frame it will give a window
// about to be shown (asked of it beforehand), the monitors (heads) the
// desktop spans. Elsewhere (another window system, a build without xcb) it
// knows nothing and says so (std::nullopt, an empty list), and the prompt
// layer goes by what Qt knows.
//
// The functions over a connection (`xcb_connection_t`) serve any client of a
// server; those that wait read the events of the connection they are given,
// which must be one whose events nobody else reads (not Qt's: the program's
// windows are served through a connection of this module's own). The
// functions over a QWindow serve the program's own windows.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

struct xcb_connection_t;
class QWindow;

namespace prompt::x11 {

// Where a window stands on the screen: its inside, and the frame the window
// system put around it (none where there is no window manager).
struct Lugar {
    QRect dentro;
    QMargins marco;
    QRect conMarco() const { return dentro.marginsAdded(marco); }
};

// An X window's number.
using Ventana = std::uint32_t;

// How long a window manager is given to tell the frame of a window.
constexpr int kPlazoMarcoMs = 1000;

// --- Any client of an X server --------------------------------------------

// The window manager running: the window it names itself by, when the root
// window names one (_NET_SUPPORTING_WM_CHECK) that exists and names itself
// the same way; 0 when none runs (none ever did, or the one that did is gone
// and left its properties behind).
Ventana Gestor(xcb_connection_t* c);
bool HayGestor(xcb_connection_t* c);
// Whether the manager running says it tells the frame it will give a window
// before it is shown (_NET_REQUEST_FRAME_EXTENTS), and is not known to keep
// silent when asked (see PideMarco).
bool GestorQueAnunciaMarcos(xcb_connection_t* c);
// A window's inside on the screen (in the server's pixels), if it exists.
std::optional<QRect> Dentro(xcb_connection_t* c, Ventana v);
// The frame the window manager says it gives the window (_NET_FRAME_EXTENTS),
// if it has said.
std::optional<QMargins> MarcoAnunciado(xcb_connection_t* c, Ventana v);
// Asks the window manager the frame it will give the window `v`, not yet
// shown, and waits for its answer (the property set on the window: its
// change, as the server tells it), at most `plazoMs`. None where no manager
// that answers runs, or it did not answer in time: a manager that did not is
// not asked again (some say they answer and never do for a window they do
// not manage yet).
std::optional<QMargins> PideMarco(xcb_connection_t* c, Ventana v, int plazoMs = kPlazoMarcoMs);
// The frame of a window the manager is framing (it sets it as it takes the
// window): at once when it has said it, else its word waited for, at most
// `plazoMs`; none where no manager runs or it did not say in time.
std::optional<QMargins> EsperaMarco(xcb_connection_t* c, Ventana v, int plazoMs = kPlazoMarcoMs);

// The monitors (heads) of the desktop as the server combines them (Xinerama),
// in the server's pixels; empty where it does not.
QList<QRect> Cabezas(xcb_connection_t* c);
// The part of the desktop the window manager leaves to windows
// (_NET_WORKAREA of the current desktop), while one runs that says it.
std::optional<QRect> AreaDeTrabajo(xcb_connection_t* c);

// The waits for a manager's word on a frame, since the program started: how
// many there were, and how many ran to their end without it.
struct Esperas {
    int pedidas = 0;
    int agotadas = 0;
};
Esperas EsperasDeMarco();

// --- The program's own windows --------------------------------------------

// Where the window stands, read from the X server (in the program's
// device-independent pixels); none where the program does not show its
// windows on one, or the window is not made yet.
std::optional<Lugar> LugarDe(const QWindow* w);
// Asks the window system to put the window's inside at `dentro` (in the
// program's device-independent pixels), in the terms its window manager reads
// such a request in (the gravity the window's hints name): for a window Qt
// has a wrong record of, where Qt, taking it for where it already stands,
// would ask nothing. False where the program does not show its windows on an
// X server, or the window is not made yet.
bool PideLugar(const QWindow* w, const QRect& dentro);
// Tells the window manager that the window `w`, shown, belongs over the
// window `sobre` from now on (its WM_TRANSIENT_FOR: the manager keeps it over
// that one); Qt says so only as it shows a window. Asked through Qt's own
// connection, in order with what the program asks of its windows. False
// where the program does not show its windows on an X server, or either
// window is not made yet.
bool PonSobre(const QWindow* w, const QWindow* sobre);
// The frame the window manager will give the window, made and not yet
// shown: none (QMargins()) where no manager runs; asked of it where it
// answers; else the frame it gave the last box, or a window made like a box
// (see SondeaGestor); none known otherwise (std::nullopt).
std::optional<QMargins> MarcoQueTendra(const QWindow* w);
// The frame of a window the program has just shown, once the manager has
// framed it (waited for, bounded, when it has not said it yet): none where no
// manager runs. Remembered as the frame the manager gives a box.
std::optional<QMargins> MarcoAlMostrarse(const QWindow* w);
// Starts learning, once a program, what the window manager running does with
// a box, on a window of this module's own made like one and never shown:
// whether it answers when asked for the frame it will give it, and that
// frame (one that does not answer is shown the window minimised, out of the
// task bar and the pager, and frames it as it would a box). Called when the
// program shows its first window, so that it is known, without a wait, by
// its first box (else the first box starts it).
void SondeaGestor();

// A monitor of the desktop: its place and the part of it left to windows.
struct Cabeza {
    QRect lugar;
    QRect libre;
};
// The monitors of the desktop when the server combines more than one
// (device-independent pixels); empty otherwise (Qt's screens then say it).
QList<Cabeza> CabezasDelEscritorio();

} // namespace prompt::x11
