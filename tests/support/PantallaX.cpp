#include "support/PantallaX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

#include "support/TestSupport.h"

#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

// Xlib after Qt: its macros (None, Bool, Status ...) would spoil Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// A window of the program may go while the screen is read (a box closing
// between the list of windows and the read of one of them): Xlib's own
// handler would end the test program on that error; the read then just
// fails, and the window is not counted. Any other error is printed.
int errorDeX(::Display* d, XErrorEvent* e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        return 0;
    char texto[256] = {};
    XGetErrorText(d, e->error_code, texto, sizeof texto);
    std::fprintf(stderr, "X error: %s (request %d)\n", texto, int(e->request_code));
    return 0;
}

// A property of a window, as Xlib gives it: its type (0 when the window has
// not got it), its format and its items (of 32 bits: each in a long).
struct Propiedad {
    Atom tipo = 0;
    int formato = 0;
    unsigned long cantidad = 0;
    QByteArray datos;
};

Propiedad propiedadDe(::Display* d, Window w, const char* nombre, Atom tipo, long largo)
{
    Propiedad p;
    unsigned long resto = 0;
    unsigned char* datos = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, nombre, False), 0, largo, False, tipo, &p.tipo, &p.formato, &p.cantidad,
                           &resto, &datos)
            == Success
        && datos) {
        const int porItem = p.formato == 32 ? int(sizeof(long)) : p.formato / 8;
        p.datos = QByteArray(reinterpret_cast<const char*>(datos), int(p.cantidad) * porItem);
    }
    if (datos)
        XFree(datos);
    return p;
}

// A window named by a property of `w` (a window manager's own properties on
// the root window), 0 when it has none.
Window ventanaDePropiedad(::Display* d, Window w, const char* nombre)
{
    const Propiedad p = propiedadDe(d, w, nombre, XA_WINDOW, 1);
    if (p.tipo != XA_WINDOW || p.formato != 32 || p.cantidad != 1)
        return 0;
    long id = 0;
    std::memcpy(&id, p.datos.constData(), sizeof id);
    return Window(id);
}

// The window manager's configuration on the test's screens: new windows
// take the focus, a click on a window focuses and raises it, no key is the
// manager's (every key goes to the programs), one desktop.
const char kConfiguracionDelGestor[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Whether the window manager answers, within a tenth of a second, a request
// for the frame it would give a window (one made for it, never shown).
bool respondeMarco(::Display* d)
{
    const Window raiz = DefaultRootWindow(d);
    const Window w = XCreateSimpleWindow(d, raiz, 0, 0, 1, 1, 0, 0, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(d, raiz, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    QDeadlineTimer plazo(100);
    bool responde = false;
    while (!responde && !plazo.hasExpired()) {
        responde = propiedadDe(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4).cantidad == 4;
        if (!responde)
            QThread::msleep(5);
    }
    XDestroyWindow(d, w);
    XFlush(d);
    return responde;
}

// A child that ends with the test program: a test killed (its time ran out,
// its output cut) leaves no server or program running behind it.
void terminaConElPadre(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

// Xvfb takes its display's number by a lock file here (and puts its socket
// in .X11-unix here), whatever folder TMPDIR names.
QString ArranqueDeServidoresX::Carpeta()
{
    return QStringLiteral("/tmp");
}

ArranqueDeServidoresX::ArranqueDeServidoresX()
    : fd_(::open(QFile::encodeName(Carpeta()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_ < 0)
        return;
    const QDeadlineTimer plazo(60000);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || plazo.hasExpired()) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        QThread::msleep(20);
    }
}

ArranqueDeServidoresX::~ArranqueDeServidoresX()
{
    if (fd_ >= 0)
        ::close(fd_);   // lets the lock go
}

struct PantallaX::Conexion {
    ::Display* display = nullptr;
    ~Conexion()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// The program of a window manager.
const char* programaDe(PantallaX::Gestor gestor)
{
    switch (gestor) {
    case PantallaX::ConGestor: return "openbox";
    case PantallaX::Fluxbox: return "fluxbox";
    case PantallaX::IceWM: return "icewm";
    case PantallaX::SinGestor: break;
    }
    return nullptr;
}

} // namespace

QString PantallaX::Falta(Gestor gestor)
{
    QStringList faltan;
    QStringList paquetes{QStringLiteral("xvfb"), QStringLiteral("xdotool")};
    QStringList programas{QStringLiteral("Xvfb"), QStringLiteral("xdotool")};
    if (const char* gestion = programaDe(gestor)) {
        programas << QString::fromLatin1(gestion);
        paquetes << QString::fromLatin1(gestion);
    }
    for (const QString& programa : programas)
        if (QStandardPaths::findExecutable(programa).isEmpty())
            faltan << programa;
    return faltan.isEmpty() ? QString()
                            : QStringLiteral("needs ") + faltan.join(QStringLiteral(" and ")) + QStringLiteral(" (apt-get install ")
                                  + paquetes.join(QLatin1Char(' ')) + QStringLiteral(")");
}

PantallaX::PantallaX(const QSize& tamano, Gestor gestor, const QSize& segunda)
    : tamano_(tamano), gestor_(gestor), segunda_(segunda)
{
    // The server writes the number of the display it took on its output.
    // Monitors: X screens of their own, made one screen by Xinerama.
    QStringList argumentos{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")};
    if (segunda_.isValid())
        argumentos << QStringLiteral("+xinerama");
    int pantalla = 0;
    for (const QSize& monitor : {tamano_, segunda_})
        if (monitor.isValid())
            argumentos << QStringLiteral("-screen") << QString::number(pantalla++)
                       << QStringLiteral("%1x%2x24").arg(monitor.width()).arg(monitor.height());
    terminaConElPadre(servidor_);
    // A server that another one starting at the same moment left without a
    // display (both took the same number's lock and socket in turns), or
    // whose display then takes no connection, is started again, a few times.
    x_ = std::make_unique<Conexion>();
    XSetErrorHandler(errorDeX);
    QString display;
    const ArranqueDeServidoresX unoALaVez;
    if (!unoALaVez.Tenido())
        std::fprintf(stderr, "PantallaX: the X servers' start lock was not had; this server starts without it\n");
    for (int intento = 0; intento < 3 && !x_->display; ++intento) {
        if (intento > 0) {
            servidor_.kill();
            servidor_.waitForFinished(5000);
        }
        servidor_.start(QStringLiteral("Xvfb"), argumentos);
        if (!servidor_.waitForStarted(10000)) {
            error_ = QStringLiteral("Xvfb did not start: ") + servidor_.errorString();
            return;
        }
        QByteArray salida;
        QDeadlineTimer plazo(30000);
        while (!salida.contains('\n') && !plazo.hasExpired() && servidor_.state() == QProcess::Running) {
            servidor_.waitForReadyRead(100);
            salida += servidor_.readAllStandardOutput();
        }
        const QString numero = QString::fromLatin1(salida).trimmed();
        if (numero.isEmpty()) {
            error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(servidor_.readAllStandardError());
            continue;
        }
        display = QLatin1Char(':') + numero;
        x_->display = XOpenDisplay(display.toLatin1().constData());
        if (!x_->display) {
            error_ = QStringLiteral("cannot open display ") + display + QStringLiteral(" (Xvfb ")
                     + (servidor_.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
                     + QStringLiteral("): ") + QString::fromLocal8Bit(servidor_.readAllStandardError());
        } else if (!segunda_.isValid()
                   && QSize(DisplayWidth(x_->display, 0), DisplayHeight(x_->display, 0)) != tamano_) {
            // Another server's screen (one started apart from the tests).
            error_ = QStringLiteral("display %1 is a screen of %2x%3, not this test's")
                         .arg(display)
                         .arg(DisplayWidth(x_->display, 0))
                         .arg(DisplayHeight(x_->display, 0));
            XCloseDisplay(x_->display);
            x_->display = nullptr;
        }
    }
    if (!x_->display)
        return;
    error_.clear();
    display_ = display;
    if (gestor_ != SinGestor && !arrancaGestor())
        display_.clear();
}

bool PantallaX::arrancaGestor()
{
    const QString programa = QString::fromLatin1(programaDe(gestor_));
    QStringList argumentos;
    if (gestor_ == Fluxbox && !escribeConfiguracionDeFluxbox()) {
        return false;
    } else if (gestor_ == ConGestor) {
        const QString configuracion = salidas_.filePath(QStringLiteral("openbox-rc.xml"));
        QFile f(configuracion);
        if (!f.open(QIODevice::WriteOnly) || f.write(kConfiguracionDelGestor) < 0 || !f.flush()) {
            error_ = QStringLiteral("cannot write the window manager's configuration: ") + f.errorString();
            return false;
        }
        f.close();
        argumentos << QStringLiteral("--sm-disable") << QStringLiteral("--config-file") << configuracion;
    }
    // Its files (cache, session, the configuration the others make on their
    // first start) in the screen's folder, not the user's.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display_);
    for (const char* carpeta : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        e.insert(QString::fromLatin1(carpeta), salidas_.path());
    gestorDeVentanas_.setProcessEnvironment(e);
    gestorDeVentanas_.setProcessChannelMode(QProcess::MergedChannels);
    const QString salida = salidas_.filePath(programa + QStringLiteral(".txt"));
    gestorDeVentanas_.setStandardOutputFile(salida);
    terminaConElPadre(gestorDeVentanas_);
    gestorDeVentanas_.start(programa, argumentos);
    if (!gestorDeVentanas_.waitForStarted(10000)) {
        error_ = programa + QStringLiteral(" did not start: ") + gestorDeVentanas_.errorString();
        return false;
    }
    // It manages the screen (the windows mapped from now on go through it)
    // once it has named itself on the root window, on a window of its own
    // that names itself too.
    ::Display* d = x_->display;
    const bool maneja = Espera([&] {
        const Window propia = ventanaDePropiedad(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK");
        return (propia && ventanaDePropiedad(d, propia, "_NET_SUPPORTING_WM_CHECK") == propia)
               || gestorDeVentanas_.waitForFinished(0);
    });
    // openbox names itself before it is done starting, and drops what it is
    // asked meanwhile: it is ready once it answers a request for the frame of
    // a window (of the screen's own, never shown).
    const bool lista = gestor_ != ConGestor
                       || Espera([&] { return respondeMarco(d) || gestorDeVentanas_.waitForFinished(0); });
    if (!maneja || !lista || gestorDeVentanas_.state() != QProcess::Running) {
        QFile log(salida);
        error_ = programa + QStringLiteral(" does not manage the screen: ")
                 + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
        return false;
    }
    return true;
}

bool PantallaX::escribeConfiguracionDeFluxbox()
{
    // Its defaults, but for the desktop's picture (its helper would say in a
    // window of its own that it has none to show) and its keys (every key
    // goes to the programs, as on openbox's screens).
    // Its defaults are the system's first configuration, as a new user's
    // first start copies it (of the current version: an older one would be
    // brought up to date by a tool that starts the manager again).
    const QString carpeta = salidas_.filePath(QStringLiteral(".fluxbox"));
    QByteArray init;
    QFile delSistema(QStringLiteral("/etc/X11/fluxbox/init"));
    if (delSistema.open(QIODevice::ReadOnly))
        for (const QByteArray& linea : delSistema.readAll().split('\n'))
            if (!linea.startsWith("session.keyFile") && !linea.startsWith("session.styleOverlay")
                && !linea.startsWith("session.configVersion"))
                init += linea + '\n';
    init += QStringLiteral("session.configVersion:\t13\nsession.styleOverlay:\t%1/overlay\nsession.keyFile:\t%1/keys\n")
                .arg(carpeta)
                .toUtf8();
    const QList<QPair<QString, QByteArray>> archivos{{QStringLiteral("init"), init},
                                                     {QStringLiteral("overlay"), QByteArray("background: none\n")},
                                                     {QStringLiteral("keys"), QByteArray()}};
    if (!QDir().mkpath(carpeta)) {
        error_ = QStringLiteral("cannot make ") + carpeta;
        return false;
    }
    for (const auto& [nombre, contenido] : archivos) {
        QFile f(carpeta + QLatin1Char('/') + nombre);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenido) < 0 || !f.flush()) {
            error_ = QStringLiteral("cannot write the window manager's configuration: ") + f.errorString();
            return false;
        }
    }
    return true;
}

bool PantallaX::MataGestor()
{
    if (gestorDeVentanas_.state() == QProcess::NotRunning)
        return true;
    gestorDeVentanas_.kill();
    if (!gestorDeVentanas_.waitForFinished(10000))
        return false;
    // From now on a bare server: windows mapped stand unframed where their
    // programs put them.
    gestor_ = SinGestor;
    // The server has let go of it (its windows gone) once a round trip after
    // its end has been answered.
    if (x_ && x_->display)
        XSync(x_->display, False);
    return true;
}

QList<QRect> PantallaX::Cabezas() const
{
    QList<QRect> cabezas{QRect(QPoint(0, 0), tamano_)};
    if (segunda_.isValid())
        cabezas << QRect(QPoint(0, 0), segunda_);
    return cabezas;
}

QRect PantallaX::Libre() const
{
    const QRect monitor(QPoint(0, 0), tamano_);
    if (!x_ || !x_->display || gestor_ == SinGestor)
        return monitor;
    ::Display* d = x_->display;
    const Propiedad area = propiedadDe(d, DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL, 4);
    if (area.tipo != XA_CARDINAL || area.formato != 32 || area.cantidad < 4)
        return monitor;
    long v[4] = {};
    std::memcpy(v, area.datos.constData(), sizeof v);
    const QRect libre = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])).intersected(monitor);
    return libre.isEmpty() ? monitor : libre;
}

QRect PantallaX::Escritorio() const
{
    QRect todo;
    for (const QRect& cabeza : Cabezas())
        todo |= cabeza;
    return todo;
}

PantallaX::~PantallaX()
{
    for (auto& p : programas_) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    programas_.clear();
    if (gestorDeVentanas_.state() != QProcess::NotRunning) {
        // fluxbox does not end when asked to while the server lives: it is
        // given a moment, then killed.
        gestorDeVentanas_.terminate();
        if (!gestorDeVentanas_.waitForFinished(1000)) {
            gestorDeVentanas_.kill();
            gestorDeVentanas_.waitForFinished(5000);
        }
    }
    x_.reset();
    if (servidor_.state() != QProcess::NotRunning) {
        servidor_.terminate();   // the server removes its lock and socket
        if (!servidor_.waitForFinished(10000)) {
            servidor_.kill();
            servidor_.waitForFinished(5000);
        }
    }
}

QProcess& PantallaX::Arranca(const QString& programa, const QStringList& argumentos, QProcessEnvironment entorno)
{
    entorno.insert(QStringLiteral("DISPLAY"), display_);
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt's messages go to the output, which a file keeps (a pipe nobody
    // reads would stop the program once full).
    entorno.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // The X keyboard library copies bounded strings from the server's
    // replies that need not end in a zero; the sanitizers' strict string
    // check takes that for an overrun in a library that is not ours.
    const QString asan = entorno.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) {
        QStringList opciones = asan.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        opciones.removeIf([](const QString& o) { return o.startsWith(QLatin1String("strict_string_checks=")); });
        entorno.insert(QStringLiteral("ASAN_OPTIONS"), opciones.join(QLatin1Char(':')));
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(entorno);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardOutputFile(salidas_.filePath(QString::number(programas_.size()) + QStringLiteral(".txt")));
    terminaConElPadre(*p);
    p->start(programa, argumentos);
    p->waitForStarted(10000);
    programas_.push_back(std::move(p));
    return *programas_.back();
}

QString PantallaX::Salida(const QProcess& p) const
{
    for (size_t i = 0; i < programas_.size(); ++i)
        if (programas_[i].get() == &p) {
            QFile f(salidas_.filePath(QString::number(i) + QStringLiteral(".txt")));
            return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
        }
    return QString();
}

namespace {

QString tituloDe(::Display* d, Window w)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Propiedad nombre = propiedadDe(d, w, "_NET_WM_NAME", utf8, 4096);
    QString titulo = nombre.tipo == utf8 ? QString::fromUtf8(nombre.datos) : QString();
    if (titulo.isEmpty()) {
        char* viejo = nullptr;
        if (XFetchName(d, w, &viejo) && viejo) {
            titulo = QString::fromLatin1(viejo);
            XFree(viejo);
        }
    }
    return titulo;
}

bool tieneEstadoDeVentana(::Display* d, Window w)
{
    return propiedadDe(d, w, "WM_STATE", AnyPropertyType, 2).tipo != 0;
}

// The first window at or under `w`, at most `niveles` down, that a window
// manager manages (it has the state the manager gives it), else 0: a frame
// holds the program's window a level or two down.
Window ventanaManejada(::Display* d, Window w, int niveles)
{
    if (tieneEstadoDeVentana(d, w))
        return w;
    Window hallada = 0;
    Window raiz = 0;
    Window padre = 0;
    Window* hijas = nullptr;
    unsigned int cantidad = 0;
    if (niveles > 0 && XQueryTree(d, w, &raiz, &padre, &hijas, &cantidad))
        for (unsigned int i = 0; i < cantidad && !hallada; ++i)
            hallada = ventanaManejada(d, hijas[i], niveles - 1);
    if (hijas)
        XFree(hijas);
    return hallada;
}

} // namespace

QList<PantallaX::Ventana> PantallaX::Ventanas() const
{
    QList<Ventana> ventanas;
    if (!x_ || !x_->display)
        return ventanas;
    ::Display* d = x_->display;
    XSync(d, False);
    Window raiz = 0;
    Window padre = 0;
    Window* hijas = nullptr;
    unsigned int cantidad = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &raiz, &padre, &hijas, &cantidad))
        return ventanas;
    for (unsigned int i = 0; i < cantidad; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, hijas[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        const QRect marco(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        // Wholly off the screen: none of the programs' (a window manager
        // keeps a window of its own there).
        if (!Escritorio().intersects(marco))
            continue;
        // A window manager's frame: the program's window inside it.
        const Window programa = ventanaManejada(d, hijas[i], 3);
        XWindowAttributes c;
        Window hija = 0;
        int x = 0;
        int y = 0;
        if (programa && programa != hijas[i]) {
            if (XGetWindowAttributes(d, programa, &c) && c.map_state == IsViewable
                && XTranslateCoordinates(d, programa, DefaultRootWindow(d), 0, 0, &x, &y, &hija))
                ventanas.append(Ventana{programa, tituloDe(d, programa), QRect(x, y, c.width, c.height), marco});
        } else if (gestor_ == SinGestor || a.override_redirect) {
            // Its own window: there is no manager, or the manager leaves it
            // alone (a pop-up). Else it is one the manager is framing (read
            // meanwhile, half moved into its frame), not yet shown.
            ventanas.append(Ventana{hijas[i], tituloDe(d, hijas[i]), QRect(a.x, a.y, a.width, a.height), marco});
        }
    }
    if (hijas)
        XFree(hijas);
    return ventanas;
}

QList<PantallaX::Ventana> PantallaX::Hijas(const Ventana& v) const
{
    QList<Ventana> hijas;
    if (!x_ || !x_->display)
        return hijas;
    ::Display* d = x_->display;
    XSync(d, False);
    QList<Window> pendientes{Window(v.id)};
    while (!pendientes.isEmpty()) {
        Window raiz = 0;
        Window padre = 0;
        Window* debajo = nullptr;
        unsigned int cantidad = 0;
        if (XQueryTree(d, pendientes.takeFirst(), &raiz, &padre, &debajo, &cantidad))
            for (unsigned int i = 0; i < cantidad; ++i) {
                XWindowAttributes a;
                Window hija = 0;
                int x = 0;
                int y = 0;
                if (!XGetWindowAttributes(d, debajo[i], &a)
                    || !XTranslateCoordinates(d, debajo[i], DefaultRootWindow(d), 0, 0, &x, &y, &hija))
                    continue;
                hijas.append(Ventana{debajo[i], tituloDe(d, debajo[i]), QRect(x, y, a.width, a.height),
                                     QRect(x, y, a.width, a.height)});
                pendientes.append(debajo[i]);
            }
        if (debajo)
            XFree(debajo);
    }
    return hijas;
}

int PantallaX::Lentitud()
{
    return lentitud();
}

namespace {

// How many programs want each processor now (the last minute's load per
// processor, at least 1, at most 8): a machine doing other work too (the
// suite's other tests, a build beside it) gives each program less of it.
double cargaPorProcesador()
{
    double carga = 0;
    if (::getloadavg(&carga, 1) != 1)
        return 1;
    return std::clamp(carga / std::max(1, QThread::idealThreadCount()), 1.0, 8.0);
}

} // namespace

bool PantallaX::Espera(const std::function<bool()>& condicion, int plazoMs)
{
    // The time is stretched by how slow the build is and how loaded the
    // machine is, as it stands when the time would run out.
    QElapsedTimer desde;
    desde.start();
    const double base = double(plazoMs) * Lentitud();
    for (;;) {
        if (condicion())
            return true;
        if (desde.elapsed() >= base && desde.elapsed() >= base * cargaPorProcesador())
            return false;
        QThread::msleep(20);
    }
}

namespace {

// The processor time the process `pid` has used so far, in clock ticks (its
// own and its threads'); -1 when it cannot be read.
long long tiempoDeProcesador(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // The fields after the command's name (which may hold blanks), from the
    // third: utime and stime are the 14th and 15th.
    const qsizetype cierre = s.lastIndexOf(')');
    if (cierre < 0)
        return -1;
    const QList<QByteArray> campos = s.mid(cierre + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    return campos.at(11).toLongLong() + campos.at(12).toLongLong();
}

} // namespace

bool PantallaX::EsperaMientrasTrabaje(const QProcess& p, const std::function<bool()>& condicion)
{
    QElapsedTimer quieto;
    quieto.start();
    long long usado = tiempoDeProcesador(p.processId());
    for (;;) {
        if (condicion())
            return true;
        if (p.state() == QProcess::NotRunning)
            return condicion();
        const long long ahora = tiempoDeProcesador(p.processId());
        if (ahora != usado) {
            usado = ahora;
            quieto.restart();
        } else if (quieto.elapsed() >= kQuietoMs * Lentitud()) {
            return condicion();
        }
        QThread::msleep(20);
    }
}

std::optional<PantallaX::Ventana> PantallaX::EsperaVentana(const QRegularExpression& titulo, int plazoMs) const
{
    std::optional<Ventana> hallada;
    Espera(
        [&] {
            for (const Ventana& v : Ventanas())
                if (titulo.match(v.titulo).hasMatch())
                    hallada = v;
            return hallada.has_value();
        },
        plazoMs);
    return hallada;
}

QString PantallaX::FueraDeCentro(const Ventana& caja, const QRect& sobre, int tolerancia) const
{
    const QPoint desvio = caja.marco.center() - sobre.center();
    const bool centrada = std::abs(desvio.x()) <= tolerancia && std::abs(desvio.y()) <= tolerancia;
    const QList<QRect> cabezas = Cabezas();
    const bool entera = std::any_of(cabezas.cbegin(), cabezas.cend(), [&](const QRect& c) { return c.contains(caja.marco); });
    if (centrada && entera)
        return QString();
    const auto texto = [](const QRect& r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    QStringList monitores;
    for (const QRect& c : cabezas)
        monitores << texto(c);
    return QStringLiteral("\"%1\" framed at %2, not centred on %3 whole on a monitor (%4)")
        .arg(caja.titulo, texto(caja.marco), texto(sobre), monitores.join(QStringLiteral(", ")));
}

QString PantallaX::Clase::nombre() const
{
    QString n = QStringLiteral("%1x%2").arg(tamano.width()).arg(tamano.height());
    if (segunda.isValid())
        n += QStringLiteral("+%1x%2").arg(segunda.width()).arg(segunda.height());
    if (gestor == SinGestor)
        n += QStringLiteral(" sin gestor");
    else if (gestor != ConGestor)
        n += QLatin1Char(' ') + QString::fromLatin1(programaDe(gestor));
    return n;
}

void PantallaX::EnVarias(const QList<Clase>& clases, int veces,
                         const std::function<void(PantallaX& x, const Clase& clase, int vez)>& corrida)
{
    // At most two screens (with their programs) a processor at once, fewer
    // in a slow build: the runs mostly wait, but their starts take the
    // processors, which other tests running beside share.
    QSemaphore turnos(qMax(2, 2 * QThread::idealThreadCount() / Lentitud()));
    std::vector<std::unique_ptr<QThread>> hilos;
    for (const Clase& clase : clases)
        for (int vez = 0; vez < veces; ++vez)
            hilos.emplace_back(QThread::create([clase, vez, &corrida, &turnos] {
                turnos.acquire();
                const QSemaphoreReleaser turno(turnos);
                SCOPED_TRACE((clase.nombre() + QStringLiteral(", run %1").arg(vez)).toStdString());
                PantallaX x(clase.tamano, clase.gestor, clase.segunda);
                ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
                corrida(x, clase, vez);
            }));
    for (auto& h : hilos)
        h->start();
    // Each run's own waits are bounded.
    for (auto& h : hilos)
        h->wait();
}

QStringList PantallaX::ContestaCajasHastaElFin(QProcess& p, const QRegularExpression& principal, int plazoMs,
                                              const std::function<void(const QString& titulo)>& luego) const
{
    QStringList cajas;
    Espera(
        [&] {
            if (p.state() == QProcess::NotRunning || p.waitForFinished(0))
                return true;
            for (const Ventana& caja : Ventanas()) {
                if (principal.match(caja.titulo).hasMatch())
                    continue;
                cajas << caja.titulo;
                Enfoca(caja);
                Teclas({QStringLiteral("Return")});
                Espera(
                    [&] {
                        const QList<Ventana> ahora = Ventanas();
                        return std::none_of(ahora.cbegin(), ahora.cend(), [&](const Ventana& w) { return w.id == caja.id; });
                    },
                    10000);
                if (luego)
                    luego(caja.titulo);
                break;
            }
            return false;
        },
        plazoMs);
    return cajas;
}

QImage PantallaX::Captura(const QRect& zona) const
{
    const QRect dentro = zona.intersected(Escritorio());
    if (!x_ || !x_->display || dentro.isEmpty())
        return QImage();
    ::Display* d = x_->display;
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), dentro.x(), dentro.y(), unsigned(dentro.width()),
                            unsigned(dentro.height()), AllPlanes, ZPixmap);
    if (!img)
        return QImage();
    QImage imagen(dentro.size(), QImage::Format_RGB32);
    for (int y = 0; y < dentro.height(); ++y)
        for (int x = 0; x < dentro.width(); ++x)
            imagen.setPixel(x, y, QRgb(XGetPixel(img, x, y) | 0xFF000000u));
    XDestroyImage(img);
    return imagen;
}

QString PantallaX::Xdotool(const QStringList& argumentos) const
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(e);
    p.start(QStringLiteral("xdotool"), argumentos);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void PantallaX::Enfoca(const Ventana& v) const
{
    if (gestor_ == SinGestor || !x_ || !x_->display) {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(v.id)});
        return;
    }
    // Asked of the window manager as a pager asks it (the user's own
    // choice, which no rule against focus stealing holds back).
    ::Display* d = x_->display;
    const Window raiz = DefaultRootWindow(d);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = v.id;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = 0;
    XSendEvent(d, raiz, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // Until the manager has given it the focus, or given it to a box over it.
    Espera(
        [&] {
            const Window activa = ventanaDePropiedad(d, raiz, "_NET_ACTIVE_WINDOW");
            return activa == v.id || (activa && ventanaDePropiedad(d, activa, "WM_TRANSIENT_FOR") == v.id);
        },
        5000);
}

void PantallaX::Cierra(const Ventana& v) const
{
    if (!x_ || !x_->display)
        return;
    ::Display* d = x_->display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = v.id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, v.id, False, NoEventMask, &e);
    XFlush(d);
}

void PantallaX::Teclas(const QStringList& teclas) const
{
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10")} + teclas);
}

void PantallaX::Escribe(const QString& texto, int demoraMs) const
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(demoraMs), texto});
}

void PantallaX::Clic(const QPoint& punto, int veces, int demoraMs) const
{
    Xdotool({QStringLiteral("mousemove"), QString::number(punto.x()), QString::number(punto.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(veces), QStringLiteral("--delay"), QString::number(demoraMs),
             QStringLiteral("1")});
}

} // namespace testsupport
