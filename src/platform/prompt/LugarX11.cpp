#include "platform/prompt/LugarX11.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(KELO_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <poll.h>
#include <xcb/xcb.h>
#if defined(KELO_XCB_XINERAMA)
#include <xcb/xinerama.h>
#endif
#endif

// What the placing of windows on an X desktop met: "kelo.prompt.x11.info=true"
// in QT_LOGGING_RULES shows every frame asked and how it was known; a wait
// that ran out is a warning.
Q_LOGGING_CATEGORY(lcLugarX11, "kelo.prompt.x11", QtWarningMsg)

namespace prompt::x11 {

namespace {

Esperas& esperas()
{
    static Esperas e;
    return e;
}

} // namespace

Esperas EsperasDeMarco()
{
    return esperas();
}

#if defined(KELO_XCB) && QT_CONFIG(xcb)

namespace {

// The server's number for a name. Asked each time: a number is the server's
// own, and a connection's address may be another server's connection later.
xcb_atom_t atomo(xcb_connection_t* c, const char* nombre)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nombre)), nombre), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A property of a window as the server keeps it: its type (none when the
// window has not got it, or does not exist) and its bytes.
struct Propiedad {
    xcb_atom_t tipo = XCB_ATOM_NONE;
    int formato = 0;
    QByteArray datos;
};

Propiedad propiedadDe(xcb_connection_t* c, xcb_window_t w, const char* nombre, xcb_atom_t tipo, uint32_t largo)
{
    Propiedad p;
    // A window that is gone answers with an error, taken here (a request
    // with an answer never leaves its error among the events).
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(c, nombre), tipo, 0, largo), nullptr);
    if (r && r->type != XCB_ATOM_NONE) {
        p.tipo = r->type;
        p.formato = r->format;
        p.datos = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    }
    std::free(r);
    return p;
}

// The 32-bit values of a property of a window (none when it has not got it,
// or the window does not exist).
QList<quint32> propiedad(xcb_connection_t* c, xcb_window_t w, const char* nombre, xcb_atom_t tipo, uint32_t cuantos)
{
    QList<quint32> valores;
    const Propiedad p = propiedadDe(c, w, nombre, tipo, cuantos);
    if (p.formato == 32 && p.tipo == tipo) {
        const auto* datos = reinterpret_cast<const quint32*>(p.datos.constData());
        for (qsizetype i = 0; i < p.datos.size() / 4; ++i)
            valores << datos[i];
    }
    return valores;
}

xcb_window_t raizDe(xcb_connection_t* c)
{
    const xcb_setup_t* s = xcb_get_setup(c);
    return s ? xcb_setup_roots_iterator(s).data->root : xcb_window_t(0);
}

// The window a property of `w` names (0 when none).
xcb_window_t ventanaNombrada(xcb_connection_t* c, xcb_window_t w, const char* nombre)
{
    return propiedad(c, w, nombre, XCB_ATOM_WINDOW, 1).value(0, 0);
}

// What tells one window manager from another: the window it names itself
// by and its name. A manager that keeps silent when asked for a frame is
// remembered by it.
QString claveDelGestor(xcb_connection_t* c, Ventana gestor)
{
    const Propiedad nombre = propiedadDe(c, gestor, "_NET_WM_NAME", atomo(c, "UTF8_STRING"), 256);
    return QString::number(gestor, 16) + QLatin1Char(' ') + QString::fromUtf8(nombre.datos);
}

// Managers by their key (claveDelGestor): whether each answered when asked
// for a frame (a manager not here was never asked), and the frame it gave
// the last box it framed.
struct LoQueSeSabe {
    std::optional<bool> contesta;
    std::optional<bool> diceMarcos;   // says the frame of the windows it frames
    std::optional<QMargins> marcoDeCaja;
};
QHash<QString, LoQueSeSabe>& gestores()
{
    static QHash<QString, LoQueSeSabe> g;
    return g;
}

LoQueSeSabe* loQueSeSabe(xcb_connection_t* c)
{
    const Ventana g = Gestor(c);
    return g ? &gestores()[claveDelGestor(c, g)] : nullptr;
}

// Whether the manager running says it does what the name says (_NET_SUPPORTED).
bool soporta(xcb_connection_t* c, const char* nombre)
{
    return propiedad(c, raizDe(c), "_NET_SUPPORTED", XCB_ATOM_ATOM, 1024).contains(atomo(c, nombre));
}

// Waits until the server tells, on `c`, that the property `nombre` of the
// window `v` changed, at most until `plazo`; false when it ran out or the
// connection broke. The window's property changes reach `c` only while it
// has asked for them (atiende).
bool esperaCambio(xcb_connection_t* c, xcb_window_t v, xcb_atom_t nombre, const QDeadlineTimer& plazo)
{
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        bool cambio = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                cambio = cambio || (p->window == v && p->atom == nombre);
            }
            std::free(e);   // anything else (an error of a window gone) is no concern here
        }
        if (cambio)
            return true;
        if (xcb_connection_has_error(c) || plazo.hasExpired())
            return false;
        pollfd pendiente{fd, POLLIN, 0};
        ::poll(&pendiente, 1, int(qMax<qint64>(1, plazo.remainingTime())));
    }
}

// The changes of the window's properties told to `c` (or no longer). False
// when the window is not on that connection's server.
bool atiende(xcb_connection_t* c, xcb_window_t v, bool si)
{
    const uint32_t mascara = si ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, v, XCB_CW_EVENT_MASK, &mascara));
    std::free(error);
    return !error;
}

// The frame of the window `v` once the manager says it, waited for (at most
// `plazo`) where it has not yet; the changes of its properties told to `c`
// meanwhile.
std::optional<QMargins> marcoEsperado(xcb_connection_t* c, Ventana v, const QDeadlineTimer& plazo,
                                      const std::function<void()>& pide = {})
{
    if (!atiende(c, v, true))
        return std::nullopt;
    std::optional<QMargins> marco = MarcoAnunciado(c, v);
    if (!marco && pide)
        pide();
    const xcb_atom_t extensiones = atomo(c, "_NET_FRAME_EXTENTS");
    while (!marco && esperaCambio(c, v, extensiones, plazo))
        marco = MarcoAnunciado(c, v);
    atiende(c, v, false);
    return marco;
}

void pideMarco(xcb_connection_t* c, Ventana v)
{
    xcb_client_message_event_t pedido{};
    pedido.response_type = XCB_CLIENT_MESSAGE;
    pedido.format = 32;
    pedido.window = v;
    pedido.type = atomo(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, raizDe(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pedido));
    xcb_flush(c);
}

} // namespace

Ventana Gestor(xcb_connection_t* c)
{
    // The manager's own window names itself: one that is gone (the manager
    // died, the server lives on) names nothing, and another window that took
    // its number would not name itself.
    const xcb_window_t propia = ventanaNombrada(c, raizDe(c), "_NET_SUPPORTING_WM_CHECK");
    return propia && ventanaNombrada(c, propia, "_NET_SUPPORTING_WM_CHECK") == propia ? propia : 0;
}

bool HayGestor(xcb_connection_t* c)
{
    return Gestor(c) != 0;
}

bool GestorQueAnunciaMarcos(xcb_connection_t* c)
{
    const LoQueSeSabe* sabido = loQueSeSabe(c);
    return sabido && sabido->contesta.value_or(true) && soporta(c, "_NET_REQUEST_FRAME_EXTENTS");
}

std::optional<QRect> Dentro(xcb_connection_t* c, Ventana v)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, v), nullptr);
    xcb_translate_coordinates_reply_t* t =
        g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, v, g->root, 0, 0), nullptr) : nullptr;
    std::optional<QRect> dentro;
    if (g && t)
        dentro = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(t);
    std::free(g);
    return dentro;
}

std::optional<QMargins> MarcoAnunciado(xcb_connection_t* c, Ventana v)
{
    const QList<quint32> m = propiedad(c, v, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    if (m.size() != 4)
        return std::nullopt;
    return QMargins(int(m[0]), int(m[2]), int(m[1]), int(m[3]));   // left, right, top, bottom
}

std::optional<QMargins> PideMarco(xcb_connection_t* c, Ventana v, int plazoMs)
{
    if (!GestorQueAnunciaMarcos(c)) {
        qCInfo(lcLugarX11, "Ventana 0x%x: no hay un gestor de ventanas que anuncie marcos; no se pide", unsigned(v));
        return std::nullopt;
    }
    ++esperas().pedidas;
    const std::optional<QMargins> marco = marcoEsperado(c, v, QDeadlineTimer(plazoMs), [&] { pideMarco(c, v); });
    if (LoQueSeSabe* sabido = loQueSeSabe(c))
        sabido->contesta = marco.has_value();
    if (marco) {
        qCInfo(lcLugarX11, "Ventana 0x%x: el gestor de ventanas anunció su marco", unsigned(v));
    } else {
        ++esperas().agotadas;
        qCWarning(lcLugarX11, "Ventana 0x%x: el gestor de ventanas no anunció su marco en %d ms; no se le pedirá más",
                  unsigned(v), plazoMs);
    }
    return marco;
}

std::optional<QMargins> EsperaMarco(xcb_connection_t* c, Ventana v, int plazoMs)
{
    LoQueSeSabe* sabido = loQueSeSabe(c);
    if (!sabido)
        return std::nullopt;   // no manager
    if (const auto marco = MarcoAnunciado(c, v))
        return marco;
    // A manager that does not say frames, or did not in time once, is not
    // waited for.
    if (!sabido->diceMarcos.value_or(true) || !soporta(c, "_NET_FRAME_EXTENTS"))
        return std::nullopt;
    ++esperas().pedidas;
    const std::optional<QMargins> marco = marcoEsperado(c, v, QDeadlineTimer(plazoMs));
    sabido = loQueSeSabe(c);   // the table may have grown meanwhile
    if (sabido)
        sabido->diceMarcos = marco.has_value();
    if (!marco) {
        ++esperas().agotadas;
        qCWarning(lcLugarX11, "Ventana 0x%x: el gestor de ventanas no dijo su marco en %d ms; no se le esperará más",
                  unsigned(v), plazoMs);
    }
    return marco;
}

QList<QRect> Cabezas(xcb_connection_t* c)
{
    QList<QRect> cabezas;
#if defined(KELO_XCB_XINERAMA)
    xcb_xinerama_is_active_reply_t* activa =
        xcb_get_extension_data(c, &xcb_xinerama_id) && xcb_get_extension_data(c, &xcb_xinerama_id)->present
            ? xcb_xinerama_is_active_reply(c, xcb_xinerama_is_active(c), nullptr)
            : nullptr;
    if (activa && activa->state) {
        xcb_xinerama_query_screens_reply_t* r = xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr);
        if (r) {
            const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(r);
            for (int i = 0; i < xcb_xinerama_query_screens_screen_info_length(r); ++i)
                cabezas << QRect(info[i].x_org, info[i].y_org, info[i].width, info[i].height);
        }
        std::free(r);
    }
    std::free(activa);
#else
    Q_UNUSED(c);
#endif
    return cabezas;
}

std::optional<QRect> AreaDeTrabajo(xcb_connection_t* c)
{
    if (!HayGestor(c))
        return std::nullopt;
    const xcb_window_t raiz = raizDe(c);
    const quint32 escritorio = propiedad(c, raiz, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 1).value(0, 0);
    const QList<quint32> areas = propiedad(c, raiz, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4 * (escritorio + 1));
    const qsizetype i = 4 * qsizetype(escritorio);
    if (areas.size() < i + 4)
        return std::nullopt;
    return QRect(int(areas[i]), int(areas[i + 1]), int(areas[i + 2]), int(areas[i + 3]));
}

namespace {

// The X server the program shows its windows on (Qt's connection); nullptr
// on any other window system.
xcb_connection_t* servidorDelPrograma()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A connection of this module's own to the program's server, whose events
// it reads when it waits for a window manager's word (Qt reads those of its
// own); opened once (nullptr where it cannot be: the program's windows are
// then placed without those waits). It reaches the server the program's
// windows are on: the one the environment names, as Qt's did.
xcb_connection_t* conexionPropia()
{
    static xcb_connection_t* propia = [] {
        xcb_connection_t* c = servidorDelPrograma() ? xcb_connect(nullptr, nullptr) : nullptr;
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
        return c;
    }();
    return propia;
}

qreal razonDe(const QWindow* w)
{
    return w->devicePixelRatio() > 0 ? w->devicePixelRatio() : 1.0;
}

QRect enPuntos(const QRect& r, qreal razon)
{
    return QRect(qRound(r.x() / razon), qRound(r.y() / razon), qRound(r.width() / razon), qRound(r.height() / razon));
}

QMargins enPuntos(const QMargins& m, qreal razon)
{
    return QMargins(qRound(m.left() / razon), qRound(m.top() / razon), qRound(m.right() / razon),
                    qRound(m.bottom() / razon));
}

std::optional<QMargins> enPuntos(const std::optional<QMargins>& m, const QWindow* w)
{
    return m ? std::optional<QMargins>(enPuntos(*m, razonDe(w))) : std::nullopt;
}

// A window of the program, made on the server.
Ventana ventanaDe(const QWindow* w)
{
    return w && w->handle() ? Ventana(w->winId()) : 0;
}

// What the program learns of the window manager before its first box: a
// window of this module's own, made like a box (a dialog of a fixed size),
// never shown. Its frame is asked of the manager; one that does not answer
// (in a short while: the answer of one that does comes at once) is shown the
// window minimised, out of the task bar and the pager (an iconic window is
// framed, not shown), and frames it as it frames a box. Either way the frame
// is known for the first box, with no wait then in the usual course (the
// program shows a window, and starts this, well before its first box).
struct Sonda {
    Ventana ventana = 0;
    QString gestor;           // claveDelGestor of the manager asked
    bool minimizada = false;  // shown minimised (the manager did not answer)
    QDeadlineTimer plazo;
};
constexpr int kPlazoSondaMs = 250;

Sonda& sonda()
{
    static Sonda s;
    return s;
}

void cambia(xcb_connection_t* c, xcb_window_t v, const char* nombre, xcb_atom_t tipo, uint8_t formato, uint32_t cuantos,
            const void* datos)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, v, atomo(c, nombre), tipo, formato, cuantos, datos);
}

// The probe's window made (once a program), and its frame asked of the
// manager running.
void empiezaSonda(xcb_connection_t* c)
{
    static bool empezada = false;
    const Ventana g = empezada ? 0 : Gestor(c);
    if (!g)
        return;
    empezada = true;
    Sonda& s = sonda();
    const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    s.ventana = xcb_generate_id(c);
    s.gestor = claveDelGestor(c, g);
    const uint32_t eventos = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, s.ventana, pantalla->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, pantalla->root_visual, XCB_CW_EVENT_MASK, &eventos);
    // ICCCM's hints: shown minimised; placed off the screen, one pixel, of a
    // fixed size (as a message box is).
    const uint32_t estado[9] = {2 /* StateHint */, 0, 3 /* IconicState */, 0, 0, 0, 0, 0, 0};
    cambia(c, s.ventana, "WM_HINTS", XCB_ATOM_WM_HINTS, 32, 9, estado);
    uint32_t medidas[18] = {};
    medidas[0] = 1 | 16 | 32;   // USPosition, PMinSize, PMaxSize
    medidas[5] = medidas[6] = medidas[7] = medidas[8] = 1;
    cambia(c, s.ventana, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS, 32, 18, medidas);
    const xcb_atom_t tipo = atomo(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    cambia(c, s.ventana, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, 1, &tipo);
    const xcb_atom_t fuera[2] = {atomo(c, "_NET_WM_STATE_SKIP_TASKBAR"), atomo(c, "_NET_WM_STATE_SKIP_PAGER")};
    cambia(c, s.ventana, "_NET_WM_STATE", XCB_ATOM_ATOM, 32, 2, fuera);
    if (GestorQueAnunciaMarcos(c)) {
        s.plazo = QDeadlineTimer(kPlazoSondaMs);
        pideMarco(c, s.ventana);
    } else {
        s.minimizada = true;
        s.plazo = QDeadlineTimer(kPlazoMarcoMs);
        xcb_map_window(c, s.ventana);
    }
    xcb_flush(c);
}

// What the probe learnt, once: whether the manager answers, and the frame it
// gives a box. Waits only while that may still come (the probe's bounds).
void leeSonda(xcb_connection_t* c)
{
    Sonda& s = sonda();
    if (!s.ventana)
        return;
    const Ventana g = Gestor(c);
    if (g && claveDelGestor(c, g) == s.gestor) {
        LoQueSeSabe& sabido = gestores()[s.gestor];
        std::optional<QMargins> marco = marcoEsperado(c, s.ventana, s.plazo);
        if (!s.minimizada) {
            sabido.contesta = marco.has_value();
            qCInfo(lcLugarX11, "El gestor de ventanas %s al pedirle un marco", marco ? "contesta" : "calla");
            if (!marco) {
                xcb_map_window(c, s.ventana);
                xcb_flush(c);
                marco = marcoEsperado(c, s.ventana, QDeadlineTimer(kPlazoMarcoMs));
            }
        }
        if (marco)
            sabido.marcoDeCaja = marco;
        else
            qCWarning(lcLugarX11, "El gestor de ventanas no dijo el marco de una ventana minimizada en %d ms", kPlazoMarcoMs);
    }
    xcb_destroy_window(c, s.ventana);
    xcb_flush(c);
    s.ventana = 0;
}

} // namespace

std::optional<Lugar> LugarDe(const QWindow* w)
{
    xcb_connection_t* c = servidorDelPrograma();
    const Ventana v = ventanaDe(w);
    if (!c || !v)
        return std::nullopt;
    const auto dentro = Dentro(c, v);
    if (!dentro)
        return std::nullopt;
    const qreal r = razonDe(w);
    Lugar lugar{enPuntos(*dentro, r), QMargins()};
    if (!HayGestor(c))
        return lugar;   // no manager: no frame, whatever one that is gone left said
    if (const auto m = MarcoAnunciado(c, v))
        lugar.marco = enPuntos(*m, r);
    else
        lugar.marco = w->frameMargins();   // a frame not told: Qt's idea of it
    return lugar;
}

bool PideLugar(const QWindow* w, const QRect& dentro)
{
    xcb_connection_t* c = servidorDelPrograma();
    const Ventana v = ventanaDe(w);
    if (!c || !v)
        return false;
    const qreal r = razonDe(w);
    QRect pedido(qRound(dentro.x() * r), qRound(dentro.y() * r), qRound(dentro.width() * r), qRound(dentro.height() * r));
    // The manager reads the corner asked as the window's own where its hints
    // say static gravity; with any other (the default, north-west) as its
    // frame's.
    constexpr quint32 kConGravedad = 1u << 9;   // PWinGravity, in the hints' flags
    const QList<quint32> pistas = propiedad(c, v, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS, 18);
    const bool estatica = pistas.size() == 18 && (pistas[0] & kConGravedad) && pistas[17] == XCB_GRAVITY_STATIC;
    if (HayGestor(c) && !estatica) {
        const QMargins m = MarcoAnunciado(c, v).value_or(
            QMargins(qRound(w->frameMargins().left() * r), qRound(w->frameMargins().top() * r), 0, 0));
        pedido.translate(-m.left(), -m.top());
    }
    const uint32_t valores[] = {uint32_t(pedido.x()), uint32_t(pedido.y()), uint32_t(qMax(1, pedido.width())),
                                uint32_t(qMax(1, pedido.height()))};
    xcb_configure_window(c, v,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         valores);
    xcb_flush(c);
    return true;
}

bool PonSobre(const QWindow* w, const QWindow* sobre)
{
    xcb_connection_t* c = servidorDelPrograma();
    const Ventana v = ventanaDe(w);
    const Ventana debajo = ventanaDe(sobre);
    if (!c || !v || !debajo)
        return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, v, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &debajo);
    xcb_flush(c);
    return true;
}

std::optional<QMargins> MarcoQueTendra(const QWindow* w)
{
    xcb_connection_t* c = conexionPropia();
    const Ventana v = ventanaDe(w);
    if (!c || !v)
        return std::nullopt;
    if (!HayGestor(c)) {
        qCInfo(lcLugarX11, "Ventana 0x%x: sin gestor de ventanas, no tendrá marco", unsigned(v));
        return QMargins();
    }
    empiezaSonda(c);
    leeSonda(c);
    if (GestorQueAnunciaMarcos(c)) {
        if (const auto marco = PideMarco(c, v))
            return enPuntos(marco, w);
    }
    const LoQueSeSabe* sabido = loQueSeSabe(c);
    return sabido ? enPuntos(sabido->marcoDeCaja, w) : std::nullopt;
}

std::optional<QMargins> MarcoAlMostrarse(const QWindow* w)
{
    xcb_connection_t* c = conexionPropia();
    const Ventana v = ventanaDe(w);
    if (!c || !v)
        return std::nullopt;
    if (!HayGestor(c))
        return QMargins();
    const auto marco = EsperaMarco(c, v);
    if (LoQueSeSabe* sabido = loQueSeSabe(c); sabido && marco)
        sabido->marcoDeCaja = marco;
    return enPuntos(marco, w);
}

void SondeaGestor()
{
    if (xcb_connection_t* c = conexionPropia())
        empiezaSonda(c);
}

QList<Cabeza> CabezasDelEscritorio()
{
    xcb_connection_t* c = servidorDelPrograma();
    const QList<QRect> cabezas = c ? Cabezas(c) : QList<QRect>();
    if (cabezas.size() < 2)
        return {};
    const QScreen* principal = QGuiApplication::primaryScreen();
    const qreal r = principal && principal->devicePixelRatio() > 0 ? principal->devicePixelRatio() : 1.0;
    const std::optional<QRect> trabajo = AreaDeTrabajo(c);
    QList<Cabeza> escritorio;
    for (const QRect& cabeza : cabezas) {
        const QRect libre = trabajo ? cabeza.intersected(*trabajo) : cabeza;
        escritorio << Cabeza{enPuntos(cabeza, r), enPuntos(libre.isEmpty() ? cabeza : libre, r)};
    }
    return escritorio;
}

#else

Ventana Gestor(xcb_connection_t*) { return 0; }
bool HayGestor(xcb_connection_t*) { return false; }
bool GestorQueAnunciaMarcos(xcb_connection_t*) { return false; }
std::optional<QRect> Dentro(xcb_connection_t*, Ventana) { return std::nullopt; }
std::optional<QMargins> MarcoAnunciado(xcb_connection_t*, Ventana) { return std::nullopt; }
std::optional<QMargins> PideMarco(xcb_connection_t*, Ventana, int) { return std::nullopt; }
std::optional<QMargins> EsperaMarco(xcb_connection_t*, Ventana, int) { return std::nullopt; }
QList<QRect> Cabezas(xcb_connection_t*) { return {}; }
std::optional<QRect> AreaDeTrabajo(xcb_connection_t*) { return std::nullopt; }
std::optional<Lugar> LugarDe(const QWindow*) { return std::nullopt; }
bool PideLugar(const QWindow*, const QRect&) { return false; }
bool PonSobre(const QWindow*, const QWindow*) { return false; }
std::optional<QMargins> MarcoQueTendra(const QWindow*) { return std::nullopt; }
std::optional<QMargins> MarcoAlMostrarse(const QWindow*) { return std::nullopt; }
void SondeaGestor() {}
QList<Cabeza> CabezasDelEscritorio() { return {}; }

#endif

} // namespace prompt::x11
