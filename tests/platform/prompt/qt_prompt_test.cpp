#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/prompt/QtPrompt.h"

using prompt::QtHandler;

namespace {

QStringList captions(QMessageBox* box)
{
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    return out;
}

// Runs `act` on the modal window as soon as it shows.
void whenModalShows(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace

TEST(QtPrompt, MessageBoxButtonsIconAndDefaultFollowTheStyle)
{
    const struct {
        int style;
        QStringList captions;   // in order
        QMessageBox::Icon icon;
        const char* defaultCaption;
        const char* escapeCaption;   // "" for none
    } cases[] = {
        {prompt::vbOKOnly, {QStringLiteral("Aceptar")}, QMessageBox::NoIcon, "Aceptar", "Aceptar"},
        {prompt::vbOKCancel + prompt::vbInformation, {QStringLiteral("Aceptar"), QStringLiteral("Cancelar")},
         QMessageBox::Information, "Aceptar", "Cancelar"},
        {prompt::vbAbortRetryIgnore + prompt::vbCritical + prompt::vbDefaultButton2,
         {QStringLiteral("&Anular"), QStringLiteral("&Reintentar"), QStringLiteral("&Omitir")},
         QMessageBox::Critical, "&Reintentar", ""},
        {prompt::vbYesNoCancel + prompt::vbExclamation + prompt::vbDefaultButton3,
         {QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("Cancelar")}, QMessageBox::Warning,
         "Cancelar", "Cancelar"},
        {prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2, {QStringLiteral("&Sí"), QStringLiteral("&No")},
         QMessageBox::Question, "&No", ""},
        {prompt::vbRetryCancel, {QStringLiteral("&Reintentar"), QStringLiteral("Cancelar")}, QMessageBox::NoIcon,
         "&Reintentar", "Cancelar"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QMessageBox> box(prompt::buildMessageBox(QStringLiteral("texto"), c.style, QStringLiteral("T")));
        EXPECT_EQ(captions(box.get()), c.captions) << c.style;
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        ASSERT_NE(box->defaultButton(), nullptr) << c.style;
        EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8(c.defaultCaption)) << c.style;
        if (*c.escapeCaption) {
            ASSERT_NE(box->escapeButton(), nullptr) << c.style;
            EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf8(c.escapeCaption)) << c.style;
        } else {
            EXPECT_EQ(box->escapeButton(), nullptr) << c.style;   // no way out but a button
        }
        EXPECT_EQ(box->windowTitle(), QStringLiteral("T"));
        EXPECT_EQ(box->text(), QStringLiteral("texto"));
    }
}

TEST(QtPrompt, TheClickedButtonIsTheAnswer)
{
    const struct {
        int style;
        const char* click;
        int answer;
    } cases[] = {
        {prompt::vbOKOnly, "Aceptar", prompt::vbOK},
        {prompt::vbOKCancel, "Cancelar", prompt::vbCancel},
        {prompt::vbAbortRetryIgnore, "&Anular", prompt::vbAbort},
        {prompt::vbAbortRetryIgnore, "&Reintentar", prompt::vbRetry},
        {prompt::vbAbortRetryIgnore, "&Omitir", prompt::vbIgnore},
        {prompt::vbYesNo, "&Sí", prompt::vbYes},
        {prompt::vbYesNoCancel, "&No", prompt::vbNo},
    };
    QtHandler qt;
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf8(c.click);
        whenModalShows([caption](QWidget* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == caption)
                    b->click();
        });
        EXPECT_EQ(qt.msgBox(QStringLiteral("¿Seguro?"), c.style, QStringLiteral("T")), c.answer) << c.click;
    }
    // Escape on an OK / Cancel box is Cancel.
    whenModalShows([](QWidget* w) { static_cast<QMessageBox*>(w)->reject(); });
    EXPECT_EQ(qt.msgBox(QStringLiteral("x"), prompt::vbOKCancel, QStringLiteral("T")), prompt::vbCancel);
}

TEST(QtPrompt, InputBoxGivesTheTypedTextOrCancel)
{
    QtHandler qt;
    whenModalShows([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("txtValor"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("10"));
        edit->setText(QStringLiteral("25"));
        w->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
    });
    bool ok = false;
    EXPECT_EQ(qt.inputBox(QStringLiteral("Cantidad:"), QStringLiteral("T"), QStringLiteral("10"), &ok),
              QStringLiteral("25"));
    EXPECT_TRUE(ok);

    whenModalShows([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdCancelar"))->click(); });
    EXPECT_EQ(qt.inputBox(QStringLiteral("Cantidad:"), QStringLiteral("T"), QStringLiteral("10"), &ok), QString());
    EXPECT_FALSE(ok);
}

TEST(QtPromptDeathTest, EndingTheProgramExitsWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QWidget w;
            w.show();
            QtHandler().endProgram(3);
        },
        ::testing::ExitedWithCode(3), "");
}

// A message opens centred on the window it belongs to, even when no window
// has been activated yet (the sign-in under a bare X server), and at the size
// it takes as it shows (a long text lays it out wider than it was made).
TEST(QtPrompt, MessagesOpenCentredOnTheirWindow)
{
    QWidget ventana;
    ventana.setGeometry(300, 200, 500, 400);
    ventana.show();
    QtHandler qt;
    const QString largo = QStringLiteral("3906 : No se puede grabar en la base de datos /srv/kelo/datos/demo/DEMO.db: el "
                                         "archivo es de solo lectura o está en un disco o carpeta donde no se puede escribir.");
    for (const QString& texto : {QStringLiteral("El usuario no existe"), largo}) {
        SCOPED_TRACE(texto.toStdString());
        QPoint centro;
        whenModalShows([&centro](QWidget* w) {
            centro = w->frameGeometry().center();
            static_cast<QMessageBox*>(w)->accept();
        });
        qt.msgBox(texto, prompt::vbOKOnly, QStringLiteral("T"));
        EXPECT_LE((centro - ventana.frameGeometry().center()).manhattanLength(), 4)
            << centro.x() << "," << centro.y();
    }
}

namespace {

// Where the next box opens: its frame's centre and rectangle (the box is
// answered at once).
QRect lugarDeLaCaja(QtHandler& qt, int estilo = prompt::vbOKOnly)
{
    QRect lugar;
    whenModalShows([&lugar](QWidget* w) {
        lugar = w->frameGeometry();
        static_cast<QDialog*>(w)->reject();
    });
    qt.msgBox(QStringLiteral("Los datos están en uso por otro usuario o programa."), estilo, QStringLiteral("Atención"));
    return lugar;
}

// Windows of a test, shown at their places, the last one shown active.
struct Ventanas {
    std::vector<std::unique_ptr<QWidget>> todas;
    QWidget* agrega(const QRect& lugar)
    {
        todas.push_back(std::make_unique<QWidget>());
        QWidget* w = todas.back().get();
        w->setGeometry(lugar);
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        return w;
    }
};

} // namespace

// When no window is active at the time of the box (a bare X server takes the
// activation away from every window when the previous box closes), the box
// opens over the window the user was last in, not over any visible one; when
// that one has gone from the screen, over the one before it.
TEST(QtPrompt, WithNoActiveWindowABoxOpensOverTheWindowLastActive)
{
    Ventanas v;
    QList<QWidget*> ventanas;
    for (int i = 0; i < 8; ++i)
        ventanas << v.agrega(QRect(100 + 30 * i, 80 + 20 * i, 500, 300));
    QtHandler qt;
    for (QWidget* ultima : {ventanas.at(2), ventanas.at(7), ventanas.at(0)}) {
        ultima->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), ultima);
        QApplication::setActiveWindow(nullptr);
        const QRect caja = lugarDeLaCaja(qt);
        EXPECT_LE((caja.center() - ultima->frameGeometry().center()).manhattanLength(), 2)
            << caja.x() << "," << caja.y() << " over " << ultima->x() << "," << ultima->y();
    }
    // The window last active gone from the screen: the one active before it.
    ventanas.at(0)->hide();
    QApplication::setActiveWindow(nullptr);
    EXPECT_LE((lugarDeLaCaja(qt).center() - ventanas.at(7)->frameGeometry().center()).manhattanLength(), 2);
}

// A window hidden just before the box (the window system has not yet said it
// is no longer active) is no window to open over: the box goes over the
// window still on the screen, or in the middle of the screen when none is.
TEST(QtPrompt, AWindowJustHiddenIsNoWindowToOpenOver)
{
    Ventanas v;
    QWidget* queda = v.agrega(QRect(100, 50, 500, 300));
    QWidget* oculta = v.agrega(QRect(500, 300, 400, 300));
    QtHandler qt;
    oculta->hide();
    EXPECT_LE((lugarDeLaCaja(qt).center() - queda->frameGeometry().center()).manhattanLength(), 2);
    oculta->show();
    oculta->activateWindow();
    QApplication::processEvents();
    queda->hide();
    oculta->hide();
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((lugarDeLaCaja(qt).center() - pantalla.center()).manhattanLength(), 2);
}

// A box over a window at the screen's edge stays whole on the screen.
TEST(QtPrompt, ABoxOverAWindowAtTheScreensEdgeIsNotCut)
{
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    Ventanas v;
    QtHandler qt;
    for (const QPoint esquina : {pantalla.topLeft(), pantalla.bottomRight() - QPoint(150, 80)}) {
        v.agrega(QRect(esquina, QSize(150, 80)));
        const QRect caja = lugarDeLaCaja(qt);
        EXPECT_TRUE(pantalla.contains(caja)) << caja.x() << "," << caja.y() << " " << caja.width() << "x"
                                             << caja.height() << " on " << pantalla.width() << "x" << pantalla.height();
    }
}

// The window a box was opened over may go while the box is up (the notice
// window closed by the work it told of), and the box with it: the box's
// answer is then that of a box closed without a button, and the program goes
// on unharmed; so for the input box (cancelled).
TEST(QtPrompt, ABoxWhoseWindowGoesWhileItIsUpAnswersAsClosed)
{
    // A window on the screen, active, that goes as soon as a box is up over it.
    auto ventanaQueSeVa = [] {
        auto* ventana = new QWidget;
        ventana->setGeometry(100, 100, 400, 300);
        ventana->show();
        ventana->activateWindow();
        QApplication::processEvents();
        whenModalShows([ventana](QWidget*) { delete ventana; });
    };
    QtHandler qt;
    for (const int estilo : {int(prompt::vbOKOnly), int(prompt::vbYesNoCancel), int(prompt::vbYesNo)}) {
        SCOPED_TRACE(estilo);
        ventanaQueSeVa();
        const int respuesta = qt.msgBox(QStringLiteral("Aviso"), estilo, QStringLiteral("T"));
        EXPECT_EQ(respuesta, estilo == prompt::vbOKOnly ? prompt::vbOK : prompt::vbCancel);
    }
    ventanaQueSeVa();
    bool ok = true;
    EXPECT_EQ(qt.inputBox(QStringLiteral("Valor"), QStringLiteral("T"), QStringLiteral("x"), &ok), QString());
    EXPECT_FALSE(ok);
}

// A question that does not wait: the call returns with the box up, modal to
// its window only (the window takes no input meanwhile, the program's events
// go on), and the answer comes when a button is pressed, once; the box goes
// then. A box that goes with its window, unanswered, answers from the event
// loop as one closed without a button (Yes / No has no such button: Cancel).
TEST(QtPrompt, AQuestionThatDoesNotWaitIsAnsweredWhenTheButtonIsPressed)
{
    QtHandler qt;
    auto* ventana = new QWidget;
    ventana->setGeometry(100, 100, 400, 300);
    ventana->show();
    ventana->activateWindow();
    QApplication::processEvents();
    QList<int> respuestas;
    qt.msgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo + prompt::vbQuestion, QStringLiteral("T"),
                       [&](int r) { respuestas << r; });
    QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caja, nullptr);
    EXPECT_TRUE(caja->isVisible());
    EXPECT_EQ(caja->windowModality(), Qt::WindowModal);
    EXPECT_EQ(caja->parentWidget(), ventana);
    EXPECT_EQ(caja->text(), QStringLiteral("¿Cerrar?"));
    EXPECT_EQ(captions(caja), (QStringList{QStringLiteral("&Sí"), QStringLiteral("&No")}));
    bool corrio = false;
    QTimer::singleShot(0, [&] { corrio = true; });
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(corrio);
    EXPECT_TRUE(respuestas.isEmpty());
    for (QAbstractButton* b : caja->buttons())
        if (b->text() == QStringLiteral("&No"))
            b->click();
    EXPECT_EQ(respuestas, QList<int>{prompt::vbNo});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(caja.isNull());
    EXPECT_EQ(respuestas, QList<int>{prompt::vbNo});

    qt.msgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo, QStringLiteral("T"), [&](int r) { respuestas << r; });
    caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caja, nullptr);
    delete ventana;
    EXPECT_TRUE(caja.isNull());
    EXPECT_EQ(respuestas.size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(respuestas, (QList<int>{prompt::vbNo, prompt::vbCancel}));
}

// A box over a window leaves the window's widgets as they were: none of them
// becomes a native window of its own (asking the window system for the
// native window of a widget inside a window makes it, and every widget beside
// it, one; on X each would be a window more, named after the program, to
// every tool that lists the program's windows). So for the input box.
TEST(QtPrompt, ABoxLeavesTheWidgetsOfItsWindowWithoutNativeWindows)
{
    QWidget ventana;
    auto* columna = new QVBoxLayout(&ventana);
    auto* panel = new QWidget;
    new QVBoxLayout(panel);
    panel->layout()->addWidget(new QLabel(QStringLiteral("Depósito")));
    columna->addWidget(panel);
    for (const char* boton : {"F9 &Ejecutar", "Ver Comprobante", "&Exportar Excel"})
        columna->addWidget(new QPushButton(QString::fromUtf8(boton)));
    ventana.setGeometry(200, 150, 500, 400);
    ventana.show();
    ventana.activateWindow();
    QApplication::processEvents();
    // The widgets with a native window of their own (the window's, not its
    // boxes'), by class.
    const auto nativos = [&] {
        QStringList hallados;
        for (const QWidget* w : ventana.findChildren<QWidget*>())
            if (w->window() == &ventana && (w->testAttribute(Qt::WA_NativeWindow) || w->internalWinId()))
                hallados << QString::fromLatin1(w->metaObject()->className());
        return hallados.join(QStringLiteral(", ")).toStdString();
    };
    QtHandler qt;
    whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    qt.msgBox(QStringLiteral("Los datos están en uso por otro usuario o programa."), prompt::vbOKOnly,
              QStringLiteral("Atención"));
    EXPECT_EQ(nativos(), "");
    whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    qt.inputBox(QStringLiteral("Cantidad:"), QStringLiteral("T"), QStringLiteral("1"), nullptr);
    EXPECT_EQ(nativos(), "");
    // Nor are widgets added later made native.
    columna->addWidget(new QPushButton(QStringLiteral("X")));
    EXPECT_EQ(nativos(), "");
}
