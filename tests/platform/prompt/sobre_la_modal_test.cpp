// A question that does not wait over the windows the program shows modal
// while it is up (SobreLaModal).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/prompt/QtPrompt.h"
#include "support/CierreDelUsuario.h"

using prompt::QtHandler;
using testsupport::CierreDelUsuario;

namespace {

// The window a question is shown over, on the screen and active.
void muestra(QWidget& ventana)
{
    ventana.setGeometry(100, 100, 600, 450);
    ventana.show();
    ventana.activateWindow();
    QApplication::processEvents();
}

} // namespace

// A window the program shows modal while a question that does not wait is up
// (a print's preview) comes under the question: the box is not blocked by it,
// stands over it, and takes what the user gives that window meanwhile (the
// window system may hand it the focus as it maps it): a key typed into it is
// the box's, a click on it does nothing. Keys come as the window system
// gives them (QTest on the window), through Qt's check of modal windows: the
// box's own window, and the new window's, each answers it. Once answered,
// the new window is the active one and takes its keys; the question's words
// change in place (the box keeps its middle); a new window that goes first
// leaves the box over its own window again.
TEST(QtPrompt, AWindowShownModalUnderAQuestionThatDoesNotWaitWaitsForItsAnswer)
{
    for (const bool alaCaja : {true, false}) {
        SCOPED_TRACE(alaCaja ? "key to the box's window" : "key to the new window's");
        QtHandler qt;
        QWidget ventana;
        muestra(ventana);
        QList<int> respuestas;
        const prompt::Pregunta pregunta = qt.msgBoxSinEspera(
            QStringLiteral("La impresión está en curso.\r\n¿Cerrar el programa cuando termine?"),
            prompt::vbYesNo + prompt::vbQuestion, QStringLiteral("T"), [&](int r) { respuestas << r; });
        QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(caja, nullptr);
        ASSERT_NE(pregunta, nullptr);
        QApplication::processEvents();
        const QPoint medio = caja->geometry().center();
        const int anchoAntes = caja->width();

        // The new window, shown as exec shows a dialog.
        QDialog vista(&ventana);
        auto* campo = new QLineEdit(&vista);
        auto* boton = new QPushButton(QStringLiteral("Cerrar"), &vista);
        boton->move(0, 40);
        int pulsado = 0;
        QObject::connect(boton, &QPushButton::clicked, [&] { ++pulsado; });
        vista.setGeometry(150, 120, 500, 400);
        vista.setWindowModality(Qt::ApplicationModal);
        vista.show();
        campo->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(caja->isVisible());
        EXPECT_EQ(caja->windowHandle()->transientParent(), vista.windowHandle());
        vista.activateWindow();   // the window system gives it the focus
        QApplication::processEvents();
        QTest::keyClick(vista.windowHandle(), Qt::Key_X);
        QTest::mouseClick(vista.windowHandle(), Qt::LeftButton, Qt::NoModifier, boton->geometry().center());
        QApplication::processEvents();
        EXPECT_EQ(campo->text(), QString());
        EXPECT_EQ(pulsado, 0);
        EXPECT_TRUE(caja->isVisible());
        EXPECT_TRUE(respuestas.isEmpty());

        pregunta->cambiaTexto(QStringLiteral("La impresión terminó, y sus páginas están en la ventana de la vista "
                                             "previa.\r\n¿Cerrar el programa al cerrar esa ventana?"));
        QApplication::processEvents();
        EXPECT_EQ(caja->text(), QStringLiteral("La impresión terminó, y sus páginas están en la ventana de la vista "
                                               "previa.\r\n¿Cerrar el programa al cerrar esa ventana?"));
        // Its middle where it was (give or take the rounding of halves, its frame's and its own).
        EXPECT_LE(std::abs(caja->geometry().center().x() - medio.x()), 2) << caja->geometry().center().x() << " " << medio.x();
        EXPECT_LE(std::abs(caja->geometry().center().y() - medio.y()), 2) << caja->geometry().center().y() << " " << medio.y();
        EXPECT_NE(caja->width(), anchoAntes);

        // A button's letter presses it as a click does (shown pressed a moment).
        QTest::keyClick(alaCaja ? caja->windowHandle() : vista.windowHandle(), Qt::Key_N);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !respuestas.isEmpty(); }, 2000));
        EXPECT_EQ(respuestas, QList<int>{prompt::vbNo});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(caja.isNull());
        pregunta->cambiaTexto(QStringLiteral("nada"));   // gone: nothing
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &vista);
        QTest::keyClick(vista.windowHandle(), Qt::Key_X);
        QTest::mouseClick(vista.windowHandle(), Qt::LeftButton, Qt::NoModifier, boton->geometry().center());
        EXPECT_EQ(campo->text(), QStringLiteral("x"));
        EXPECT_EQ(pulsado, 1);
        vista.hide();
    }

    // The new window goes first (hidden, or deleted): the box is over its own
    // window again.
    QtHandler qt;
    QWidget ventana;
    ventana.setGeometry(100, 100, 600, 450);
    ventana.show();
    QApplication::processEvents();
    qt.msgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo, QStringLiteral("T"), {});
    QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caja, nullptr);
    auto vista = std::make_unique<QDialog>(&ventana);
    vista->setWindowModality(Qt::ApplicationModal);
    for (int vez = 0; vez < 2; ++vez) {   // shown again: over it again
        vista->show();
        QApplication::processEvents();
        EXPECT_EQ(caja->windowHandle()->transientParent(), vista->windowHandle()) << vez;
        vista->hide();
        QApplication::processEvents();
        EXPECT_EQ(caja->windowHandle()->transientParent(), ventana.windowHandle()) << vez;
    }
    vista->show();
    QApplication::processEvents();
    vista.reset();
    QApplication::processEvents();
    EXPECT_EQ(caja->windowHandle()->transientParent(), ventana.windowHandle());
    QTest::keyClick(caja->windowHandle(), Qt::Key_N);
    EXPECT_TRUE(QTest::qWaitFor([&] { return caja.isNull(); }, 2000));
}

// While the question is up only the user's close of a window waiting for it
// is refused (the box comes forward): a close the program itself asks for
// (close(), and reject(), accept() or done() of a dialog) closes it at once,
// shown as exec shows it or running exec, with its result and its signal
// given once; the question, still unanswered, is over its own window again.
TEST(SobreLaModal, OnlyTheUsersCloseOfTheWindowUnderTheQuestionIsRefused)
{
    QtHandler qt;
    QWidget ventana;
    muestra(ventana);
    QList<int> respuestas;
    qt.msgBoxSinEspera(QStringLiteral("¿Cerrar el programa al cerrar la vista previa?"), prompt::vbYesNo,
                       QStringLiteral("Aviso al operador"), [&](int r) { respuestas << r; });
    QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caja, nullptr);

    const struct {
        const char* como;
        std::function<void(QDialog&)> cierra;
        int resultado;
    } cierres[] = {
        {"close()", [](QDialog& d) { d.close(); }, QDialog::Rejected},
        {"reject()", [](QDialog& d) { d.reject(); }, QDialog::Rejected},
        {"accept()", [](QDialog& d) { d.accept(); }, QDialog::Accepted},
        {"done(7)", [](QDialog& d) { d.done(7); }, 7},
    };
    for (const bool conExec : {false, true}) {
        for (const auto& c : cierres) {
            SCOPED_TRACE(std::string(c.como) + (conExec ? " in exec" : " shown"));
            QDialog vista(&ventana);
            vista.setGeometry(150, 120, 500, 400);
            QList<int> terminados;
            QObject::connect(&vista, &QDialog::finished, [&](int r) { terminados << r; });
            bool refusado = false;
            const auto prueba = [&] {
                EXPECT_EQ(caja->windowHandle()->transientParent(), vista.windowHandle());
                CierreDelUsuario(vista);
                refusado = vista.isVisible() && caja->isVisible() && caja->isActiveWindow();
                c.cierra(vista);
                EXPECT_FALSE(vista.isVisible());
            };
            if (conExec) {
                QTimer::singleShot(0, &vista, [&] {
                    QApplication::processEvents();
                    prueba();
                    // Not closed: the window let go all the same, not to wait
                    // here for ever.
                    if (vista.isVisible())
                        QTimer::singleShot(0, &vista, [&] { vista.hide(); });
                });
                EXPECT_EQ(vista.exec(), c.resultado);
            } else {
                vista.setWindowModality(Qt::ApplicationModal);
                vista.show();
                QApplication::processEvents();
                prueba();
                EXPECT_EQ(vista.result(), c.resultado);
            }
            EXPECT_TRUE(refusado);
            EXPECT_EQ(terminados, QList<int>{c.resultado});
            QApplication::processEvents();
            ASSERT_FALSE(caja.isNull());
            EXPECT_TRUE(caja->isVisible());
            EXPECT_EQ(caja->windowHandle()->transientParent(), ventana.windowHandle());
            EXPECT_TRUE(respuestas.isEmpty());
        }
    }
    QTest::keyClick(caja->windowHandle(), Qt::Key_N);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !respuestas.isEmpty(); }, 2000));
    EXPECT_EQ(respuestas, QList<int>{prompt::vbNo});
}
