// A real X screen of a test's own: a private Xvfb server of the size asked,
// with a window manager on it as on a desktop (openbox, on a configuration of
// the screen's own: it frames, places and focuses the windows), the program
// under test started on it as a process of its own, and what a user does
// there through xdotool (keys and clicks through the server's test
// extension, as a keyboard and a mouse give them). The test reads back what
// the screen shows (pixels, and the windows mapped with their titles and
// places) to wait for what it expects, never for a fixed time.
//
//   if (const QString falta = testsupport::PantallaX::Falta(); !falta.isEmpty())
//       GTEST_SKIP() << falta.toStdString();
//   testsupport::PantallaX x(QSize(1024, 768));
//   QProcess& p = x.Arranca(programa, {argumentos}, entorno);
//   const auto v = x.EsperaVentana(QRegularExpression("^Consulta"));
//   x.Enfoca(*v);
//   x.Teclas({"F9"});
//
// PantallaX(tamano, PantallaX::SinGestor) is the bare server, with no window
// manager: windows stand where the program puts them, unframed, and nobody
// gives the focus back to a window when a box over it goes. Fluxbox and
// IceWM run those managers (with their own defaults; fluxbox with no key of
// its own and no desktop picture) instead of openbox.
// PantallaX(tamano, gestor, segunda) is a desktop of two monitors, the
// second of size `segunda`, made one X screen by Xinerama as Xvfb makes it:
// both at the screen's corner, the bigger one reaching past the other (a
// window there stands on the second monitor only).
//
// The server, its window manager and every program started on it end with
// the object.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// The start of the X servers of every test program of the machine, one at a
// time, held from the making of this object to its end: two servers started
// at the same moment may take the same display number's lock and socket in
// turns, and a test then reaches the other's screen (of another size, with
// other windows) through its own number. The lock is the folder where the
// servers take their numbers (Carpeta: the system's temporary folder, the
// same to every program whatever temporary folder its run was given; no
// file of its own left there, none another account could have put there
// first); a lock not had within a minute (a program of another account
// holding it) is gone without (Tenido false).
class ArranqueDeServidoresX {
public:
    ArranqueDeServidoresX();
    ~ArranqueDeServidoresX();
    ArranqueDeServidoresX(const ArranqueDeServidoresX&) = delete;
    ArranqueDeServidoresX& operator=(const ArranqueDeServidoresX&) = delete;

    bool Tenido() const { return fd_ >= 0; }
    static QString Carpeta();

private:
    int fd_;
};

class PantallaX {
public:
    // Whether a window manager runs on the screen, and which: ConGestor is
    // openbox.
    enum Gestor { ConGestor, SinGestor, Fluxbox, IceWM };

    // What is missing here to run such a test (Xvfb, xdotool, the window
    // manager: openbox unless another, or none, is named), "" when nothing.
    static QString Falta(Gestor gestor = ConGestor);

    explicit PantallaX(const QSize& tamano, Gestor gestor = ConGestor, const QSize& segunda = QSize());
    ~PantallaX();
    PantallaX(const PantallaX&) = delete;
    PantallaX& operator=(const PantallaX&) = delete;

    // The server is up, and its window manager when one was asked for
    // (else why not).
    bool Activa() const { return !display_.isEmpty(); }
    QString PorQueNo() const { return error_; }
    QString Display() const { return display_; }
    // The size of the (first) monitor.
    QSize Tamano() const { return tamano_; }
    // The monitors, in screen coordinates, and the whole desktop they make.
    QList<QRect> Cabezas() const;
    QRect Escritorio() const;

    // The part of the first monitor left to windows: the work area the
    // window manager says (without its panels), the whole monitor where it
    // says none.
    QRect Libre() const;

    // Kills the window manager (as a crash would: everything it left on the
    // server, such as the properties that name it on the root window, stays
    // there); the server and its programs go on. True once it has ended.
    bool MataGestor();

    // Starts a program on this screen, with the environment given (DISPLAY
    // set, the X platform); it ends with the object if it has not ended.
    QProcess& Arranca(const QString& programa, const QStringList& argumentos, QProcessEnvironment entorno);
    // What a program started here wrote (its output and errors), so far.
    QString Salida(const QProcess& p) const;

    // A top-level window mapped on the screen: its X id (the program's
    // window, not the frame a window manager put around it), title and
    // place (its inside, in screen coordinates), and the place of its frame
    // (the same as its place where there is no frame).
    struct Ventana {
        unsigned long id = 0;
        QString titulo;
        QRect lugar;
        QRect marco;
    };
    // Every top-level window mapped now on the screen, bottom to top.
    QList<Ventana> Ventanas() const;
    // The X windows inside a program's window (its descendants, mapped or
    // not: the native windows of its widgets), with their titles and places.
    QList<Ventana> Hijas(const Ventana& v) const;
    // Waits (at most `plazoMs`) for a mapped window whose title matches.
    std::optional<Ventana> EsperaVentana(const QRegularExpression& titulo, int plazoMs = 30000) const;
    // Waits (at most `plazoMs`, stretched by Lentitud() and by the machine's
    // load per processor) until `condicion` holds, asking it every few
    // milliseconds; false when the time ran out.
    static bool Espera(const std::function<bool()>& condicion, int plazoMs = 30000);
    // Waits until `condicion` holds for as long as the program `p` works,
    // however long the machine takes over its work: false when it ended, or
    // used no processor for kQuietoMs (stretched by Lentitud()), without it.
    static bool EsperaMientrasTrabaje(const QProcess& p, const std::function<bool()>& condicion);
    static constexpr int kQuietoMs = 10000;
    // How many times slower than a release build the programs run here: 3
    // in a build with the address sanitizer (each of its programs and their
    // starts take several times the processor), else 1. The waits for what
    // the programs show are that many times longer, and fewer screens run
    // at once.
    static int Lentitud();

    // "" when the frame of the window `caja` is centred on `sobre` (screen
    // coordinates; within `tolerancia` pixels each way) and wholly on one
    // monitor, else where it is.
    QString FueraDeCentro(const Ventana& caja, const QRect& sobre, int tolerancia = 2) const;

    // Answers every window but the program's own (`principal`, by title) with
    // its default button (Return) as it comes, each once gone before the
    // next (`luego` then told its title), until the program `p` ends or
    // `plazoMs` runs out; the titles of the windows answered, in order.
    QStringList ContestaCajasHastaElFin(QProcess& p, const QRegularExpression& principal, int plazoMs,
                                        const std::function<void(const QString& titulo)>& luego = {}) const;

    // What the screen shows in `zona` (screen coordinates).
    QImage Captura(const QRect& zona) const;
    QImage Captura() const { return Captura(Escritorio()); }

    // The keyboard's focus to the window (as a click on it gives it): asked
    // of the window manager, which raises it (and may hand the focus to a
    // box the window has open instead); set on it where there is none.
    void Enfoca(const Ventana& v) const;
    // The window's close box, as a window manager hands it to the program.
    void Cierra(const Ventana& v) const;
    // Keys pressed and released in turn ("F9", "Return", "Escape" ...).
    void Teclas(const QStringList& teclas) const;
    // Text typed a character at a time, `demoraMs` apart.
    void Escribe(const QString& texto, int demoraMs = 10) const;
    // The pointer to a point of the screen and `veces` clicks of the left
    // button there, `demoraMs` apart.
    void Clic(const QPoint& punto, int veces = 1, int demoraMs = 10) const;

    // xdotool with these arguments; its output.
    QString Xdotool(const QStringList& argumentos) const;

    // A kind of screen: its size, whether a window manager runs on it (and
    // which), and the size of its second monitor (none: one monitor).
    struct Clase {
        QSize tamano;
        Gestor gestor = ConGestor;
        QSize segunda;
        QString nombre() const;   // "1024x768", "1024x768 sin gestor", "1024x768+1600x1000 fluxbox"
    };
    // Runs `corrida` `veces` times on a screen of each kind given, every run
    // on a screen of its own, in a thread of its own, as many at the same
    // time as two a processor (so that the programs' waits overlap); returns
    // when every run has ended. A run's failures name its screen and its
    // number; `corrida` is told them too (`vez` from 0).
    static void EnVarias(const QList<Clase>& clases, int veces,
                         const std::function<void(PantallaX& x, const Clase& clase, int vez)>& corrida);

private:
    bool arrancaGestor();
    bool escribeConfiguracionDeFluxbox();

    QSize tamano_;
    Gestor gestor_;
    QSize segunda_;   // the second monitor's size; none for one monitor
    QString display_;
    QString error_;
    QProcess servidor_;
    QProcess gestorDeVentanas_;
    std::vector<std::unique_ptr<QProcess>> programas_;
    QTemporaryDir salidas_;   // the programs' output, a file each
    struct Conexion;
    std::unique_ptr<Conexion> x_;
};

} // namespace testsupport
