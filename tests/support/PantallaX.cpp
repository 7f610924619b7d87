#include "support/PantallaX.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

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

// A child that ends with the test program: a test killed (its time ran out,
// its output cut) leaves no server or program running behind it.
void terminaConElPadre(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

struct PantallaX::Conexion {
    ::Display* display = nullptr;
    ~Conexion()
    {
        if (display)
            XCloseDisplay(display);
    }
};

QString PantallaX::Falta()
{
    QStringList faltan;
    for (const char* programa : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty())
            faltan << QString::fromLatin1(programa);
    return faltan.isEmpty() ? QString() : QStringLiteral("needs ") + faltan.join(QStringLiteral(" and ")) + QStringLiteral(" (apt-get install xvfb xdotool)");
}

PantallaX::PantallaX(const QSize& tamano) : tamano_(tamano)
{
    // The server writes the number of the display it took on its output.
    terminaConElPadre(servidor_);
    servidor_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(tamano.width()).arg(tamano.height()), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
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
        return;
    }
    const QString display = QLatin1Char(':') + numero;
    x_ = std::make_unique<Conexion>();
    XSetErrorHandler(errorDeX);
    x_->display = XOpenDisplay(display.toLatin1().constData());
    if (!x_->display) {
        error_ = QStringLiteral("cannot open display ") + display;
        return;
    }
    display_ = display;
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
    const Atom nombre = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom tipo = 0;
    int formato = 0;
    unsigned long cantidad = 0;
    unsigned long resto = 0;
    unsigned char* datos = nullptr;
    QString titulo;
    if (XGetWindowProperty(d, w, nombre, 0, 4096, False, utf8, &tipo, &formato, &cantidad, &resto, &datos) == Success
        && datos && tipo == utf8)
        titulo = QString::fromUtf8(reinterpret_cast<const char*>(datos), int(cantidad));
    if (datos)
        XFree(datos);
    if (titulo.isEmpty()) {
        char* viejo = nullptr;
        if (XFetchName(d, w, &viejo) && viejo) {
            titulo = QString::fromLatin1(viejo);
            XFree(viejo);
        }
    }
    return titulo;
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
        ventanas.append(Ventana{hijas[i], tituloDe(d, hijas[i]), QRect(a.x, a.y, a.width, a.height)});
    }
    if (hijas)
        XFree(hijas);
    return ventanas;
}

bool PantallaX::Espera(const std::function<bool()>& condicion, int plazoMs)
{
    QDeadlineTimer plazo(plazoMs);
    for (;;) {
        if (condicion())
            return true;
        if (plazo.hasExpired())
            return false;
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
    const QRect dentro = zona.intersected(QRect(QPoint(0, 0), tamano_));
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
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(v.id)});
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
