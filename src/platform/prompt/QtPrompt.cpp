#include "platform/prompt/QtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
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
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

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
    const QRect lugar = w->frameGeometry();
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

// The window a message belongs to, the first that serves (see
// sirveDeReferencia) of: the modal dialog on screen, the active window, the
// window last active, the window last shown. None when no window serves:
// the message then opens in the middle of the screen.
QWidget* ventanaDeReferencia()
{
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (sirveDeReferencia(w))
            return w;
    return HistoriaDeVentanas::instancia().ultimaQueSirve();
}

// Centres a dialog, at its present size, on its window, or in the middle of
// the screen when it has none, inside the screen's free area (a box over a
// window near the screen's edge is not cut).
void centra(QWidget* dlg, QWidget* ventana)
{
    QScreen* pantalla = nullptr;
    if (ventana)
        pantalla = QGuiApplication::screenAt(ventana->frameGeometry().center());
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect libre = pantalla->availableGeometry();
    const QRect zona = ventana ? ventana->frameGeometry() : libre;
    // With its frame, where the window system has put one already.
    const QSize caja = dlg->frameGeometry().size();
    QPoint esquina = zona.center() - QPoint(caja.width() / 2, caja.height() / 2);
    esquina.setX(qMax(libre.left(), qMin(esquina.x(), libre.right() + 1 - caja.width())));
    esquina.setY(qMax(libre.top(), qMin(esquina.y(), libre.bottom() + 1 - caja.height())));
    dlg->move(esquina);
}

// Keeps a dialog centred while it is being shown: a message box lays itself
// out, and takes its width, only as it shows, after its place was worked out
// from the size it had before (a long text left it off centre by half its
// growth). Once it is painted on the screen it is left where it is.
class CentradoAlMostrarse : public QObject {
public:
    CentradoAlMostrarse(QWidget* dlg, QWidget* ventana) : QObject(dlg), dlg_(dlg), ventana_(ventana)
    {
        dlg->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == dlg_) {
            if (e->type() == QEvent::Resize)
                centra(dlg_, sirveDeReferencia(ventana_) ? ventana_.data() : nullptr);
            else if (e->type() == QEvent::Paint)
                dlg_->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* dlg_;
    QPointer<QWidget> ventana_;
};

void colocaSobre(QWidget* dlg, QWidget* ventana)
{
    dlg->adjustSize();
    centra(dlg, ventana);
    new CentradoAlMostrarse(dlg, ventana);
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
