// A real X screen of a test's own: a private Xvfb server of the size asked,
// the program under test started on it as a process of its own, and what a
// user does there through xdotool (keys and clicks through the server's test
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
// The server and every program started on it end with the object.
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

class PantallaX {
public:
    // What is missing here to run such a test (Xvfb, xdotool), "" when nothing.
    static QString Falta();

    explicit PantallaX(const QSize& tamano);
    ~PantallaX();
    PantallaX(const PantallaX&) = delete;
    PantallaX& operator=(const PantallaX&) = delete;

    // The server is up (else why not).
    bool Activa() const { return !display_.isEmpty(); }
    QString PorQueNo() const { return error_; }
    QString Display() const { return display_; }
    QSize Tamano() const { return tamano_; }

    // Starts a program on this screen, with the environment given (DISPLAY
    // set, the X platform); it ends with the object if it has not ended.
    QProcess& Arranca(const QString& programa, const QStringList& argumentos, QProcessEnvironment entorno);
    // What a program started here wrote (its output and errors), so far.
    QString Salida(const QProcess& p) const;

    // A top-level window mapped on the screen: its X id, title and place.
    struct Ventana {
        unsigned long id = 0;
        QString titulo;
        QRect lugar;
    };
    // Every top-level window mapped now, bottom to top.
    QList<Ventana> Ventanas() const;
    // Waits (at most `plazoMs`) for a mapped window whose title matches.
    std::optional<Ventana> EsperaVentana(const QRegularExpression& titulo, int plazoMs = 30000) const;
    // Waits (at most `plazoMs`) until `condicion` holds, asking it every few
    // milliseconds; false when the time ran out.
    static bool Espera(const std::function<bool()>& condicion, int plazoMs = 30000);

    // Answers every window but the program's own (`principal`, by title) with
    // its default button (Return) as it comes, each once gone before the
    // next (`luego` then told its title), until the program `p` ends or
    // `plazoMs` runs out; the titles of the windows answered, in order.
    QStringList ContestaCajasHastaElFin(QProcess& p, const QRegularExpression& principal, int plazoMs,
                                        const std::function<void(const QString& titulo)>& luego = {}) const;

    // What the screen shows in `zona` (screen coordinates).
    QImage Captura(const QRect& zona) const;
    QImage Captura() const { return Captura(QRect(QPoint(0, 0), tamano_)); }

    // The keyboard's focus to the window (as a click on it gives it).
    void Enfoca(const Ventana& v) const;
    // Keys pressed and released in turn ("F9", "Return", "Escape" ...).
    void Teclas(const QStringList& teclas) const;
    // Text typed a character at a time, `demoraMs` apart.
    void Escribe(const QString& texto, int demoraMs = 10) const;
    // The pointer to a point of the screen and `veces` clicks of the left
    // button there, `demoraMs` apart.
    void Clic(const QPoint& punto, int veces = 1, int demoraMs = 10) const;

    // xdotool with these arguments; its output.
    QString Xdotool(const QStringList& argumentos) const;

private:
    QSize tamano_;
    QString display_;
    QString error_;
    QProcess servidor_;
    std::vector<std::unique_ptr<QProcess>> programas_;
    QTemporaryDir salidas_;   // the programs' output, a file each
    struct Conexion;
    std::unique_ptr<Conexion> x_;
};

} // namespace testsupport
