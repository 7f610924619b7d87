#include "platform/prompt/QtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QHash>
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
#include <cstring>
#include <optional>

#if defined(KELO_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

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

namespace {

// Where a window of the program stands on the screen: its inside and the
// frame the window system put around it (none where there is no window
// manager).
struct Lugar {
    QRect dentro;
    QMargins marco;
    QRect conMarco() const { return dentro.marginsAdded(marco); }
};

#if defined(KELO_XCB) && QT_CONFIG(xcb)

// The X server the program shows its windows on; nullptr on any other
// window system.
xcb_connection_t* servidorX()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The server's number for a name, asked once.
xcb_atom_t atomo(xcb_connection_t* c, const char* nombre)
{
    static QHash<QByteArray, xcb_atom_t> sabidos;
    if (const auto it = sabidos.constFind(nombre); it != sabidos.cend())
        return *it;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nombre)), nombre), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    if (a != XCB_ATOM_NONE)
        sabidos.insert(nombre, a);
    return a;
}

// The 32-bit values of a property of a window (none when it has not got it).
QList<quint32> propiedad(xcb_connection_t* c, xcb_window_t w, const char* nombre, xcb_atom_t tipo, uint32_t cuantos)
{
    QList<quint32> valores;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(c, nombre), tipo, 0, cuantos), nullptr);
    if (r && r->format == 32 && r->type == tipo) {
        const auto* datos = static_cast<const quint32*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            valores << datos[i];
    }
    std::free(r);
    return valores;
}

xcb_window_t raizDe(xcb_connection_t* c)
{
    const xcb_setup_t* s = xcb_get_setup(c);
    return s ? xcb_setup_roots_iterator(s).data->root : xcb_window_t(0);
}

// The frame a window manager gives the window (_NET_FRAME_EXTENTS: left,
// right, top, bottom), if it has said.
std::optional<QMargins> marcoAnunciado(xcb_connection_t* c, xcb_window_t w)
{
    const QList<quint32> v = propiedad(c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return std::nullopt;
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// Whether a window manager runs that tells the frame it will give a window
// before it is shown (_NET_REQUEST_FRAME_EXTENTS).
bool gestorQueAnunciaMarcos(xcb_connection_t* c)
{
    const xcb_window_t raiz = raizDe(c);
    if (propiedad(c, raiz, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1).isEmpty())
        return false;
    return propiedad(c, raiz, "_NET_SUPPORTED", XCB_ATOM_ATOM, 1024).contains(atomo(c, "_NET_REQUEST_FRAME_EXTENTS"));
}

#endif

// Where the window stands, as the window system has it: read from the X
// server where the program shows its windows on one (Qt's own record can be
// a place a window manager reported while it was framing the window, at the
// corner of its frame, and never corrected when it then put the window where
// it was asked to), else Qt's.
Lugar lugarDe(const QWidget* w)
{
    Lugar qt{w->geometry(), QMargins()};
    const QRect fuera = w->frameGeometry();
    qt.marco = QMargins(qt.dentro.left() - fuera.left(), qt.dentro.top() - fuera.top(), fuera.right() - qt.dentro.right(),
                        fuera.bottom() - qt.dentro.bottom());
#if defined(KELO_XCB) && QT_CONFIG(xcb)
    const QWindow* h = w->windowHandle();
    xcb_connection_t* c = servidorX();
    if (!c || !h || !h->handle())
        return qt;
    const xcb_window_t ventana = xcb_window_t(h->winId());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, ventana), nullptr);
    xcb_translate_coordinates_reply_t* t =
        g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, ventana, g->root, 0, 0), nullptr) : nullptr;
    Lugar x = qt;
    if (g && t) {
        const qreal r = h->devicePixelRatio() > 0 ? h->devicePixelRatio() : 1.0;
        x.dentro = QRect(qRound(t->dst_x / r), qRound(t->dst_y / r), qRound(g->width / r), qRound(g->height / r));
        if (const auto m = marcoAnunciado(c, ventana))
            x.marco = QMargins(qRound(m->left() / r), qRound(m->top() / r), qRound(m->right() / r), qRound(m->bottom() / r));
        else if (propiedad(c, raizDe(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1).isEmpty())
            x.marco = QMargins();   // no window manager: no frame
    }
    std::free(t);
    std::free(g);
    return x;
#else
    return qt;
#endif
}

// The frame the window manager will put around a dialog about to be shown,
// asked of it beforehand where it tells it; else none known.
std::optional<QMargins> marcoQueTendra(QWidget* dlg)
{
#if defined(KELO_XCB) && QT_CONFIG(xcb)
    xcb_connection_t* c = servidorX();
    if (!c || !gestorQueAnunciaMarcos(c))
        return std::nullopt;
    const xcb_window_t ventana = xcb_window_t(dlg->winId());
    xcb_client_message_event_t pedido{};
    pedido.response_type = XCB_CLIENT_MESSAGE;
    pedido.format = 32;
    pedido.window = ventana;
    pedido.type = atomo(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, raizDe(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pedido));
    xcb_flush(c);
    // The manager answers by setting the property: at once, unless the
    // machine is very busy; a bounded wait.
    QDeadlineTimer plazo(1000);
    for (;;) {
        if (const auto marco = marcoAnunciado(c, ventana)) {
            const qreal r = dlg->windowHandle()->devicePixelRatio() > 0 ? dlg->windowHandle()->devicePixelRatio() : 1.0;
            return QMargins(qRound(marco->left() / r), qRound(marco->top() / r), qRound(marco->right() / r),
                            qRound(marco->bottom() / r));
        }
        if (plazo.hasExpired())
            return std::nullopt;
        QThread::msleep(2);
    }
#else
    Q_UNUSED(dlg);
    return std::nullopt;
#endif
}

// The frame the window system says the dialog has, once it is made (on a
// platform that draws frames of its own, such as the offscreen one); none
// where it cannot say before the dialog is shown.
QMargins marcoConocido(QWidget* dlg)
{
    dlg->winId();
    const QWindow* h = dlg->windowHandle();
    return h ? h->frameMargins() : QMargins();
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
    const QRect lugar = lugarDe(w).conMarco();
    const auto pantallas = QGuiApplication::screens();
    return lugar.isValid()
           && std::any_of(pantallas.cbegin(), pantallas.cend(),
                          [&](const QScreen* s) { return s->geometry().intersects(lugar); });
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
// window: on the middle of the screen), inside the screen's free area (a
// box over a window near the screen's edge is not cut).
QRect lugarCentrado(const QSize& caja, const QWidget* ventana)
{
    const QRect zona = ventana ? lugarDe(ventana).conMarco() : QRect();
    QScreen* pantalla = ventana ? QGuiApplication::screenAt(zona.center()) : nullptr;
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return QRect();
    const QRect libre = pantalla->availableGeometry();
    QPoint esquina = (ventana ? zona : libre).center() - QPoint(caja.width() / 2, caja.height() / 2);
    esquina.setX(qMax(libre.left(), qMin(esquina.x(), libre.right() + 1 - caja.width())));
    esquina.setY(qMax(libre.top(), qMin(esquina.y(), libre.bottom() + 1 - caja.height())));
    return QRect(esquina, caja);
}

// Places a box over its window, or in the middle of the screen, with its
// frame, and sees it there once it is on the screen.
//
// A window manager frames the box when it maps it. The frame it will give
// is asked of it first (where it tells it), and the box placed by its
// inside, which the manager keeps where it is asked to, with that frame
// around it. While the manager puts its frame around the box, the window
// system reports the box at the corner of the frame, before the frame is
// placed: those reports are no place, and nothing in the program acts on
// them (a window moved inside the screen on them went to the screen's
// corner). Once the box is on the screen it is read where it stands, and
// moved where it belongs if it is not there (a frame unknown beforehand).
// A message box lays itself out, and takes its width, only as it shows: it
// is placed again at that size.
class Colocacion : public QObject {
public:
    Colocacion(QWidget* dlg, QWidget* ventana)
        : QObject(dlg), dlg_(dlg), ventana_(ventana), marco_(marcoQueTendra(dlg).value_or(marcoConocido(dlg)))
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
        const Lugar esta = lugarDe(dlg_);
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
    QMargins marco_;   // the frame the box will have, as far as it is known
};

void colocaSobre(QWidget* dlg, QWidget* ventana)
{
    dlg->adjustSize();
    new Colocacion(dlg, ventana);
}

} // namespace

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
