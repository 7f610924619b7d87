#include "platform/prompt/QtPrompt.h"

#include "platform/prompt/LugarX11.h"
#include "platform/prompt/SobreLaModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace prompt {

namespace {

bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

struct ButtonSpec {
    const char* caption;
    int answer;
};

// The buttons of a style, in the order the runtime showed them.
QList<ButtonSpec> buttonsFor(int style)
{
    static const ButtonSpec ok{"Aceptar", vbOK};
    static const ButtonSpec cancel{"Cancelar", vbCancel};
    static const ButtonSpec abort{"&Anular", vbAbort};
    static const ButtonSpec retry{"&Reintentar", vbRetry};
    static const ButtonSpec ignore{"&Omitir", vbIgnore};
    static const ButtonSpec yes{"&Sí", vbYes};
    static const ButtonSpec no{"&No", vbNo};
    switch (style & 0x0F) {
    case vbOKCancel: return {ok, cancel};
    case vbAbortRetryIgnore: return {abort, retry, ignore};
    case vbYesNoCancel: return {yes, no, cancel};
    case vbYesNo: return {yes, no};
    case vbRetryCancel: return {retry, cancel};
    default: return {ok};
    }
}

} // namespace

QMessageBox* buildMessageBox(const QString& text, int style, const QString& title, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("MsgBox"));
    box->setWindowTitle(title);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    switch (style & 0x70) {
    case vbCritical: box->setIcon(QMessageBox::Critical); break;
    case vbQuestion: box->setIcon(QMessageBox::Question); break;
    case vbExclamation: box->setIcon(QMessageBox::Warning); break;
    case vbInformation: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    // One role for all, so the buttons keep the runtime's order.
    const QList<ButtonSpec> specs = buttonsFor(style);
    QList<QPushButton*> buttons;
    for (const ButtonSpec& s : specs) {
        QPushButton* b = box->addButton(QString::fromUtf8(s.caption), QMessageBox::ActionRole);
        b->setProperty("vbAnswer", s.answer);
        buttons << b;
        // Escape gives Cancel where there is one, OK when it is the only button.
        if (s.answer == vbCancel || specs.size() == 1)
            box->setEscapeButton(b);
    }
    const int def = (style & 0x300) >> 8;   // 0, 1, 2: first, second, third button
    box->setDefaultButton(buttons.value(def < buttons.size() ? def : 0));
    return box;
}

int answerOf(QMessageBox* box, QAbstractButton* clicked)
{
    if (clicked && clicked->property("vbAnswer").isValid())
        return clicked->property("vbAnswer").toInt();
    // Closed without a button: the escape answer, or Cancel.
    if (QAbstractButton* esc = box->escapeButton())
        return esc->property("vbAnswer").toInt();
    return vbCancel;
}

InputBoxDialog::InputBoxDialog(const QString& text, const QString& title, const QString& defaultText,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputBox"));
    setWindowTitle(title);
    label_ = new QLabel(text, this);
    label_->setObjectName(QStringLiteral("lblPrompt"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    edit_ = new QLineEdit(defaultText, this);
    edit_->setObjectName(QStringLiteral("txtValor"));
    edit_->selectAll();
    ok_ = new QPushButton(QStringLiteral("Aceptar"), this);
    ok_->setObjectName(QStringLiteral("cmdAceptar"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancelar"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(label_, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(edit_, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    // The runtime's input box: 4725 x 2040 twips.
    resize(315, 136);
    edit_->setFocus();
}

QString InputBoxDialog::value() const
{
    return edit_->text();
}

// Qt's own record can be a place a window manager reported while it was
// framing the window, at the corner of its frame, and never corrected when it
// then put the window where it was asked to: the X server's word is taken
// where it has one.
x11::Lugar LugarEnPantalla(const QWidget* w)
{
    if (const auto x = x11::LugarDe(w->windowHandle()))
        return *x;
    x11::Lugar qt{w->geometry(), QMargins()};
    const QRect fuera = w->frameGeometry();
    qt.marco = QMargins(qt.dentro.left() - fuera.left(), qt.dentro.top() - fuera.top(), fuera.right() - qt.dentro.right(),
                        fuera.bottom() - qt.dentro.bottom());
    return qt;
}

namespace {

using x11::Lugar;

// A monitor of the desktop: where it is, and the part of it left to windows
// (the window manager's panels left out).
struct Monitor {
    QRect lugar;
    QRect libre;
};

// The monitors of the desktop: the X server's (its heads, where it combines
// several: Qt may know of one screen only, and a window on another of them
// would stand on no screen), else Qt's screens.
QList<Monitor> monitores()
{
    QList<Monitor> todos;
    for (const x11::Cabeza& c : x11::CabezasDelEscritorio())
        todos << Monitor{c.lugar, c.libre};
    if (todos.isEmpty()) {
        const auto pantallas = QGuiApplication::screens();
        for (const QScreen* s : pantallas)
            todos << Monitor{s->geometry(), s->availableGeometry()};
    }
    return todos;
}

// The monitor a window stands on: the one that holds its middle, else the
// one that holds most of it; the main one for no window (or one on none).
std::optional<Monitor> monitorDe(const QRect& ventana)
{
    const QList<Monitor> todos = monitores();
    if (todos.isEmpty())
        return std::nullopt;
    const auto cubre = [&](const Monitor& m) {
        const QRect comun = m.lugar.intersected(ventana);
        return qint64(comun.width()) * comun.height();
    };
    const auto conElMedio = std::find_if(todos.cbegin(), todos.cend(),
                                         [&](const Monitor& m) { return m.lugar.contains(ventana.center()); });
    if (ventana.isValid() && conElMedio != todos.cend())
        return *conElMedio;
    const auto masCubierto = std::max_element(todos.cbegin(), todos.cend(),
                                              [&](const Monitor& a, const Monitor& b) { return cubre(a) < cubre(b); });
    if (ventana.isValid() && cubre(*masCubierto) > 0)
        return *masCubierto;
    const QScreen* principal = QGuiApplication::primaryScreen();
    const QPoint medio = principal ? principal->geometry().center() : QPoint();
    const auto delPrincipal = std::find_if(todos.cbegin(), todos.cend(),
                                           [&](const Monitor& m) { return m.lugar.contains(medio); });
    return delPrincipal != todos.cend() ? *delPrincipal : todos.first();
}

// Whether a box can be centred on this window: on the screen now (shown,
// not hidden or minimised, not a pop-up or a tooltip) and with a known place:
// painted on the screen, or placed by the program. A window that is only
// about to be shown (the window manager has not said where it goes, and it
// reads as the screen's corner), one just hidden that the window system has
// not yet told the program of, or one whose place is on no screen, is none.
bool sirveDeReferencia(const QWidget* w)
{
    if (!w || !w->isWindow() || !w->isVisible() || w->isMinimized() || w->windowType() == Qt::ToolTip
        || w->windowType() == Qt::Popup)
        return false;
    const QWindow* h = w->windowHandle();
    if (!(h && h->isExposed()) && !w->testAttribute(Qt::WA_Moved))
        return false;
    const QRect lugar = LugarEnPantalla(w).conMarco();
    const QList<Monitor> todos = monitores();
    return lugar.isValid()
           && std::any_of(todos.cbegin(), todos.cend(), [&](const Monitor& m) { return m.lugar.intersects(lugar); });
}

// The windows in the order the user met them: in the order they were last
// activated, and in the order they were last shown. Kept from the start of
// the application (the window system may have taken the activation away from
// every window by the time a box is shown: a bare X server does when the
// previous box closes).
class HistoriaDeVentanas : public QObject {
public:
    // The history of the application object that exists now (made with it).
    static HistoriaDeVentanas& instancia()
    {
        static QPointer<HistoriaDeVentanas> h;
        if (!h) {
            h = new HistoriaDeVentanas(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(h);
        }
        return *h;
    }

    // The window last activated that serves (see sirveDeReferencia), else
    // the window last shown that serves, else nullptr.
    QWidget* ultimaQueSirve()
    {
        for (QList<QPointer<QWidget>>* lista : {&activadas_, &mostradas_}) {
            lista->removeAll(nullptr);
            for (auto it = lista->crbegin(); it != lista->crend(); ++it)
                if (sirveDeReferencia(*it))
                    return *it;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && o->isWidgetType()
            && static_cast<QWidget*>(o)->isWindow()) {
            QList<QPointer<QWidget>>& lista = e->type() == QEvent::Show ? mostradas_ : activadas_;
            auto* w = static_cast<QWidget*>(o);
            if (e->type() == QEvent::Show)
                x11::SondeaGestor();   // once: whether the window manager answers is known by the first box
            lista.removeAll(w);
            lista.removeAll(nullptr);
            lista.append(w);
        }
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<QWidget>> activadas_;
    QList<QPointer<QWidget>> mostradas_;
};

void empiezaHistoria()
{
    HistoriaDeVentanas::instancia();
}

} // namespace
} // namespace prompt

namespace {
void empiezaHistoriaDeVentanas()
{
    prompt::empiezaHistoria();
}
} // namespace
// From the moment the application exists, before any window is shown.
Q_COREAPP_STARTUP_FUNCTION(empiezaHistoriaDeVentanas)

namespace prompt {
namespace {

// Whether the window system has shown the window on the screen (and so
// told the program where it stands).
bool expuesta(const QWidget* w)
{
    const QWindow* h = w ? w->windowHandle() : nullptr;
    return h && h->isExposed();
}

// Waits, a bounded moment, until a window the program has shown is on the
// screen, or gone: until then the place the program knows of it may be none
// of its own (a window manager reports its window at the corner of the frame
// it is putting around it while it does so). Events of the keyboard and the
// mouse wait meanwhile; everything else goes on, as it would under the box.
void esperaQueSeVea(QWidget* w)
{
    constexpr int kPlazoMs = 1000;
    QPointer<QWindow> h = w->windowHandle();
    if (!h || h->isExposed() || !w->isVisible())
        return;
    QEventLoop espera;
    class AlVerse : public QObject {
    public:
        explicit AlVerse(QEventLoop& bucle) : bucle_(bucle) {}

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if ((e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) || e->type() == QEvent::Hide)
                bucle_.quit();
            return false;
        }

    private:
        QEventLoop& bucle_;
    } alVerse(espera);
    h->installEventFilter(&alVerse);
    QObject::connect(h, &QObject::destroyed, &espera, &QEventLoop::quit);
    QTimer::singleShot(kPlazoMs, &espera, &QEventLoop::quit);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    if (h)
        h->removeEventFilter(&alVerse);
}

QWidget* primeraQueSirve()
{
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (sirveDeReferencia(w))
            return w;
    return HistoriaDeVentanas::instancia().ultimaQueSirve();
}

// The window a message belongs to, the first that serves (see
// sirveDeReferencia) of: the modal dialog on screen, the active window, the
// window last active, the window last shown. None when no window serves:
// the message then opens in the middle of the screen. A window the program
// placed and showed but the window system has not yet shown is waited for
// (see esperaQueSeVea), and the choice made again.
QWidget* ventanaDeReferencia()
{
    QWidget* w = primeraQueSirve();
    if (w && !expuesta(w)) {
        esperaQueSeVea(w);
        w = primeraQueSirve();
    }
    return w;
}

// Where a box's frame of that size goes: centred on the window's frame (no
// window: on the middle of the main monitor), inside the free area of the
// monitor the window stands on (a box over a window near a monitor's edge is
// not cut, and it opens on its window's monitor). lugarCentradoEn centres it
// on a part of the screen instead (none: the main monitor's middle).
QRect lugarCentradoEn(const QSize& caja, const QRect& zona)
{
    const std::optional<Monitor> monitor = monitorDe(zona);
    if (!monitor)
        return QRect();
    const QRect libre = monitor->libre;
    QPoint esquina = (zona.isValid() ? zona : libre).center() - QPoint(caja.width() / 2, caja.height() / 2);
    esquina.setX(qMax(libre.left(), qMin(esquina.x(), libre.right() + 1 - caja.width())));
    esquina.setY(qMax(libre.top(), qMin(esquina.y(), libre.bottom() + 1 - caja.height())));
    return QRect(esquina, caja);
}

QRect lugarCentrado(const QSize& caja, const QWidget* ventana)
{
    return lugarCentradoEn(caja, ventana ? LugarEnPantalla(ventana).conMarco() : QRect());
}

// Places a box over its window, or in the middle of the screen, with its
// frame, and sees it there once it is on the screen.
//
// A window manager frames the box when it maps it. The frame it will give
// is known before the box is shown, once its window is made and not yet on
// the screen (as the box shows): asked of the manager where it answers,
// else the frame it gave the last box, else the frame of the box's window
// (the same manager framed it; at worst a border off). The box is placed by
// its inside, which the manager keeps where it is asked to, with that frame
// around it. While the manager puts its frame around the box, the window
// system reports the box at the corner of the frame, before the frame is
// placed: those reports are no place, and nothing in the program acts on
// them (a window moved inside the screen on them went to the screen's
// corner). Once the box is on the screen, and the manager has said the frame
// it gave it, it is read where it stands, and moved where it belongs if it
// is not there (a frame unknown or other than guessed). A message box lays
// itself out, and takes its width, only as it shows: it is placed again at
// that size.
//
// Only the box's own window is asked of the window system, never the native
// window of a widget inside another window: asking that of a widget makes
// it, and every widget beside it, a native window of its own.
class Colocacion : public QObject {
public:
    Colocacion(QWidget* dlg, QWidget* ventana) : QObject(dlg), dlg_(dlg), ventana_(ventana)
    {
        coloca(marco_);
        // Installed last on the application, it sees the box's events before
        // any other filter there.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == dlg_) {
            switch (e->type()) {
            case QEvent::Show:
                // Its window is made, not yet on the screen.
                marco_ = marcoQueTendra();
                coloca(marco_);
                break;
            case QEvent::Resize:
                if (!e->spontaneous())
                    coloca(marco_);
                break;
            case QEvent::Move:
                // Reported by the window system before the box is on the
                // screen: the manager framing it.
                return e->spontaneous();
            case QEvent::Paint:
                enPantalla();
                break;
            default:
                break;
            }
        } else if (e->type() == QEvent::Expose && o == dlg_->windowHandle() && static_cast<QWindow*>(o)->isExposed()) {
            enPantalla();
        }
        return false;
    }

private:
    // The window, while it serves; none once it no longer does.
    QWidget* ventana() const { return sirveDeReferencia(ventana_) ? ventana_.data() : nullptr; }

    // The frame the box will have: the window system's word where it gives
    // it, else the frame of the box's window.
    QMargins marcoQueTendra() const
    {
        const QWindow* h = dlg_->windowHandle();
        if (const auto marco = x11::MarcoQueTendra(h))
            return *marco;
        if (h && !h->frameMargins().isNull())
            return h->frameMargins();
        const QWidget* w = ventana();
        return w ? LugarEnPantalla(w).marco : QMargins();
    }

    void coloca(const QMargins& marco)
    {
        const QRect lugar = lugarCentrado(dlg_->size().grownBy(marco), ventana());
        if (lugar.isValid())
            dlg_->setGeometry(QRect(lugar.topLeft() + QPoint(marco.left(), marco.top()), dlg_->size()));
    }

    // On the screen: where it stands, with its frame, is read; the box is
    // moved where it belongs if it is not there (once), and the program's
    // record of its place is made the true one (whatever acts on it later,
    // such as the fitting of windows inside the screen, acts on where the box
    // is); then it is the user's.
    void enPantalla()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        const std::optional<QMargins> marco = x11::MarcoAlMostrarse(dlg_->windowHandle());
        Lugar esta = LugarEnPantalla(dlg_);
        if (marco)
            esta.marco = *marco;
        const QRect debe = lugarCentrado(esta.conMarco().size(), ventana());
        const QPoint desvio = esta.conMarco().topLeft() - debe.topLeft();
        QRect dentro = esta.dentro;
        if (debe.isValid() && (std::abs(desvio.x()) > 1 || std::abs(desvio.y()) > 1))
            dentro.moveTopLeft(debe.topLeft() + QPoint(esta.marco.left(), esta.marco.top()));
        if (dlg_->geometry() != dentro)
            dlg_->setGeometry(dentro);
        deleteLater();
    }

    QWidget* dlg_;
    QPointer<QWidget> ventana_;
    QMargins marco_;   // the frame the box will have, as far as it is known (none until it shows)
};

constexpr char kSeColocaSola[] = "keloSeColocaSola";

void colocaSobre(QWidget* dlg, QWidget* ventana)
{
    dlg->setProperty(kSeColocaSola, true);
    dlg->adjustSize();
    new Colocacion(dlg, ventana);
}

// The words of a question that does not wait, changed on the screen while it
// is up: the box keeps its middle where it was, whole on its monitor.
class PreguntaEnPantalla : public PreguntaAbierta {
public:
    explicit PreguntaEnPantalla(QMessageBox* caja) : caja_(caja) {}
    void cambiaTexto(const QString& texto) override
    {
        if (!caja_ || caja_->text() == texto)
            return;
        const Lugar antes = LugarEnPantalla(caja_);
        caja_->setText(texto);
        if (!caja_->isVisible())
            return;
        caja_->adjustSize();
        const QRect lugar = lugarCentradoEn(caja_->size().grownBy(antes.marco), antes.conMarco());
        if (lugar.isValid())
            caja_->move(lugar.topLeft() + QPoint(antes.marco.left(), antes.marco.top()));
    }

private:
    QPointer<QMessageBox> caja_;
};

} // namespace

bool SeColocaSola(const QWidget* w)
{
    return w && w->property(kSeColocaSola).toBool();
}

int QtHandler::msgBox(const QString& text, int style, const QString& title)
{
    if (!haveWidgets()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        const QList<ButtonSpec> specs = buttonsFor(style);
        const int def = (style & 0x300) >> 8;
        return specs.value(def < specs.size() ? def : 0).answer;   // the default button
    }
    QWidget* ventana = ventanaDeReferencia();
    QPointer<QMessageBox> box = buildMessageBox(text, style, title, ventana);
    const int sinBoton = answerOf(box, nullptr);
    colocaSobre(box, ventana);
    box->exec();
    // The window it was shown over went while it was up, and the box with
    // it: as a box closed without a button.
    if (!box)
        return sinBoton;
    const int answer = answerOf(box, box->clickedButton());
    delete box;
    return answer;
}

Pregunta QtHandler::msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder)
{
    if (!haveWidgets()) {
        if (alResponder)
            alResponder(msgBox(text, style, title));
        return nullptr;
    }
    QWidget* ventana = primeraQueSirve();
    QMessageBox* box = buildMessageBox(text, style, title, ventana);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is taken as the button is pressed (the box may go with its
    // window before anything else is asked of it), and given once.
    struct Respuesta {
        int valor;
        bool dada = false;
        AlResponder alResponder;
        void da()
        {
            if (std::exchange(dada, true) || !alResponder)
                return;
            const AlResponder f = std::move(alResponder);
            f(valor);
        }
    };
    auto respuesta = std::make_shared<Respuesta>(Respuesta{answerOf(box, nullptr), false, std::move(alResponder)});
    QObject::connect(box, &QMessageBox::buttonClicked, box, [respuesta](QAbstractButton* b) {
        if (b && b->property("vbAnswer").isValid())
            respuesta->valor = b->property("vbAnswer").toInt();
    });
    QObject::connect(box, &QDialog::finished, box, [respuesta] { respuesta->da(); });
    // Gone with its window, unanswered: as a box closed without a button,
    // once the window is gone whole (from the event loop).
    // A box hidden by the program's end answers nothing.
    QObject::connect(box, &QObject::destroyed, QCoreApplication::instance(), [respuesta] {
        if (!respuesta->dada && !EndRequested())
            QTimer::singleShot(0, QCoreApplication::instance(), [respuesta] { respuesta->da(); });
    });
    colocaSobre(box, ventana);
    new SobreLaModal(box);
    box->open();
    return std::make_shared<PreguntaEnPantalla>(box);
}

QString QtHandler::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    if (!haveWidgets()) {
        if (ok)
            *ok = false;
        return QString();
    }
    QWidget* ventana = ventanaDeReferencia();
    QPointer<InputBoxDialog> dlg = new InputBoxDialog(text, title, defaultText, ventana);
    colocaSobre(dlg, ventana);
    // Gone with its window (see msgBox): cancelled.
    const bool accepted = dlg->exec() == QDialog::Accepted && dlg;
    if (ok)
        *ok = accepted;
    const QString valor = accepted ? dlg->value() : QString();
    delete dlg;
    return valor;
}

namespace {

struct EndRequest {
    bool requested = false;
    int exitCode = 0;
};

EndRequest& endRequest()
{
    static EndRequest r;
    return r;
}

} // namespace

bool EndRequested(int* exitCode)
{
    if (exitCode && endRequest().requested)
        *exitCode = endRequest().exitCode;
    return endRequest().requested;
}

void Handler::endProgramFromLoop(int exitCode)
{
    if (endRequest().requested)
        return;
    endRequest() = EndRequest{true, exitCode};
    if (haveWidgets()) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            w->hide();
    }
    // Queued: it runs from the event loop, once the handler that asked (and
    // the long work it may be inside) has returned to it, or from the first
    // event loop entered after this. A loop entered after it (a message box
    // of a routine still unwinding) ends at once.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void QtHandler::endProgram(int exitCode)
{
    // A second end (from a destructor or a handler run during the first)
    // leaves at once.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    // The windows go away without their closing events: the program ends
    // here, nothing may ask the user anything any more.
    if (haveWidgets()) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            w->hide();
    }
    std::fflush(nullptr);
    std::exit(exitCode);
}

} // namespace prompt
