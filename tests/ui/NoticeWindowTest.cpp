// The notice window: geometry, look, lines, the cancel flag and its life cycle.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/vb/VbError.h"
#include "support/CuentaPinturas.h"
#include "ui/Lbf_CtrlDisplay.h"
#include "ui/UiTestSupport.h"

using testsupport::CuentaPinturas;

using namespace uitest;

namespace {

QStringList lineas(Lbf_CtrlDisplay* f)
{
    return {f->LblCtrol[0]->text(), f->LblCtrol[1]->text(), f->LblCtrol[2]->text()};
}

} // namespace

TEST(NoticeWindow, OpensCentredTranslucentAndStyled)
{
    AppFolder app;
    gCartel().CartelInicio(QStringLiteral("Conectando Base de Datos"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->objectName(), QLatin1String("Lbf_CtrlDisplay"));
    EXPECT_EQ(f->windowTitle(), QLatin1String("Conectando Base de Datos"));
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE((f->windowFlags() & Qt::Tool) == Qt::Tool);  // not in the task bar
    EXPECT_EQ(f->size(), QSize(523, 186));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f->pos(), QPoint(screen.x() + (screen.width() - 523) / 2, screen.y() + (screen.height() - 186) / 2));
    EXPECT_NEAR(f->windowOpacity(), 200.0 / 255.0, 0.005);

    // Designed layout (twips / 15).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->LblCtrol[i]->objectName(), QLatin1String("LblCtrol"));
        EXPECT_EQ(f->LblCtrol[i]->property("Index").toInt(), i);
        EXPECT_EQ(f->LblCtrol[i]->geometry(), QRect(0, (120 + 360 * i) / 15, 521, 19));
        EXPECT_TRUE(f->LblCtrol[i]->alignment() & Qt::AlignHCenter);
        EXPECT_TRUE(f->LblCtrol[i]->text().isEmpty());
    }
    EXPECT_EQ(f->Image1->geometry(), QRect(232, 88, 73, 65));
    EXPECT_EQ(f->CmdDisplayCancelar->geometry(), QRect(208, 160, 113, 25));
    EXPECT_EQ(f->CmdDisplayCancelar->text(), QLatin1String("&Cancelar"));
    EXPECT_FALSE(f->CmdDisplayCancelar->isVisible());

    // The style engine ran on it: form background, configured font on the
    // bold 12-point lines (bold kept), cancel tint on the button.
    EXPECT_EQ(ui::BackColor(f), PaletaDeEstilo(4).fondoForm);
    EXPECT_EQ(f->LblCtrol[0]->font().family(), QLatin1String("Segoe UI"));
    EXPECT_EQ(f->LblCtrol[0]->font().pointSizeF(), 9.0);
    EXPECT_TRUE(f->LblCtrol[0]->font().bold());
    EXPECT_EQ(ui::BackColor(f->CmdDisplayCancelar), rgb(206, 131, 132));

    // Timer: 100 ms, running; the animation shows frame 1 at load.
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_EQ(f->Timer1->interval(), 100);
    EXPECT_EQ(f->cuadroMostrado(), 1);
    gCartel().CartelCerrar();
}

TEST(NoticeWindow, LinesReplaceOnlyWhatIsPassedAndNullClears)
{
    AppFolder app;
    bool cancelado = true;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    gCartel().CartelMostrar(cancelado, QStringLiteral("Iniciando Aplicacion"), QStringLiteral("fichastock"),
                            QStringLiteral("Espere por favor"));
    Lbf_CtrlDisplay* f = gCartel().ventana();
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(lineas(f), (QStringList{"Iniciando Aplicacion", "fichastock", "Espere por favor"}));

    gCartel().CartelMostrar(cancelado, std::nullopt, QStringLiteral("Fila 3 de 10"));
    EXPECT_EQ(lineas(f), (QStringList{"Iniciando Aplicacion", "Fila 3 de 10", "Espere por favor"}));

    gCartel().CartelMostrar(cancelado, QVariant(), std::nullopt, 42);
    EXPECT_EQ(lineas(f), (QStringList{"", "Fila 3 de 10", "42"}));

    // A value with no text form is a type mismatch for the caller.
    try {
        gCartel().CartelMostrar(cancelado, QVariant::fromValue(QSize(1, 2)));
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 13);
    }
    gCartel().CartelCerrar();
}

TEST(NoticeWindow, ABurstOfLinesIsDrawnOncePerIntervalAndTheLastLinesShowAfterIt)
{
    AppFolder app;
    bool cancelado = false;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    QTest::qWait(Dll_Display::kMsEntreCuadros + 10);   // the showing's own drawing is done
    CuentaPinturas pinturas(f->LblCtrol[1]);

    // The first lines after a pause are drawn at once.
    gCartel().CartelMostrar(cancelado, QStringLiteral("Cargando"), QStringLiteral("primero"));
    EXPECT_GE(pinturas.veces, 1);

    // A burst: every line is set at once, the window is drawn at most once
    // per interval (plus the one at its start).
    QElapsedTimer reloj;
    reloj.start();
    const int filas = 300;
    for (int i = 0; i < filas; ++i) {
        gCartel().CartelMostrar(cancelado, QStringLiteral("Cargando"), QStringLiteral("fila %1").arg(i));
        ASSERT_EQ(f->LblCtrol[1]->text(), QStringLiteral("fila %1").arg(i));
    }
    const qint64 ms = reloj.elapsed();
    EXPECT_LE(pinturas.veces, 2 + int(ms / Dll_Display::kMsEntreCuadros)) << ms << " ms";
    EXPECT_LT(pinturas.veces, filas / 10);

    // With events running after the burst, the last lines are drawn.
    const int antes = pinturas.veces;
    // (waited for, not timed: a busy machine may run the events late)
    EXPECT_TRUE(QTest::qWaitFor([&] { return pinturas.veces > antes; }, 10000));
    EXPECT_TRUE(f->updatesEnabled());
    EXPECT_FALSE(cancelado);

    // Closed and opened again: its first lines are drawn at once.
    gCartel().CartelCerrar();
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    f = gCartel().ventana();
    CuentaPinturas otra(f->LblCtrol[0]);
    gCartel().CartelMostrar(cancelado, QStringLiteral("otra vez"));
    EXPECT_GE(otra.veces, 1);
    EXPECT_TRUE(f->updatesEnabled());
    gCartel().CartelCerrar();
}

TEST(NoticeWindow, CancelIsReportedUntilTheWindowIsClosed)
{
    AppFolder app;
    bool cancelado = false;
    gCartel().CartelInicio(QStringLiteral("Exportando a Excel"), 1);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    ASSERT_TRUE(f->CmdDisplayCancelar->isVisible());
    gCartel().CartelMostrar(cancelado, QStringLiteral("Fila 1"));
    EXPECT_FALSE(cancelado);

    QTest::mouseClick(f->CmdDisplayCancelar, Qt::LeftButton);
    EXPECT_EQ(f->CmdDisplayCancelar->text(), QLatin1String("Abortado"));
    for (int i = 0; i < 3; ++i) {
        gCartel().CartelMostrar(cancelado, QStringLiteral("Fila 2"));
        EXPECT_TRUE(cancelado);
    }
    // A second start without closing keeps reporting the cancellation.
    gCartel().CartelInicio(QStringLiteral("Otra"), 1);
    EXPECT_EQ(gCartel().ventana(), f);
    gCartel().CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);

    // Closed and started again: a fresh window.
    gCartel().CartelCerrar();
    EXPECT_EQ(gCartel().ventana(), nullptr);
    gCartel().CartelInicio(QStringLiteral("Otra vez"), 1);
    f = gCartel().ventana();
    EXPECT_EQ(f->CmdDisplayCancelar->text(), QLatin1String("&Cancelar"));
    EXPECT_EQ(lineas(f), (QStringList{"", "", ""}));
    gCartel().CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
    gCartel().CartelCerrar();
}

TEST(NoticeWindow, WithoutCancelNothingReportsCancellation)
{
    AppFolder app;
    bool cancelado = false;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    EXPECT_FALSE(f->CmdDisplayCancelar->isVisible());
    QTest::keyClick(f, Qt::Key_Escape);
    QTest::keyClick(f, Qt::Key_Return);
    gCartel().CartelMostrar(cancelado, QStringLiteral("x"));
    EXPECT_FALSE(cancelado);
    gCartel().CartelCerrar();
}

// The window stays while its work runs: a request to close it is turned down
// and counts as its cancel button where the work shows one. A stop asked of
// the notice (its owner's window being closed) reads as cancelled even
// without the button, and is told apart until the notice closes.
TEST(NoticeWindow, ClosingItIsItsCancelButtonAndAStopReadsCancelled)
{
    AppFolder app;
    for (const int permite : {0, 1}) {
        SCOPED_TRACE(permite);
        bool cancelado = false;
        gCartel().CartelInicio(QStringLiteral("Exportando a Excel"), permite);
        Lbf_CtrlDisplay* f = gCartel().ventana();
        EXPECT_FALSE(f->close());
        EXPECT_TRUE(f->isVisible());
        gCartel().CartelMostrar(cancelado, QStringLiteral("Fila 1"));
        EXPECT_EQ(cancelado, permite != 0);
        EXPECT_FALSE(gCartel().Interrumpido());
        gCartel().Interrumpe();
        gCartel().CartelMostrar(cancelado, QStringLiteral("Fila 2"));
        EXPECT_TRUE(cancelado);
        EXPECT_TRUE(gCartel().Interrumpido());
        gCartel().CartelCerrar();
        EXPECT_FALSE(gCartel().Interrumpido());
    }
}

TEST(NoticeWindow, ClosingTwiceOrWithoutStartIsHarmless)
{
    AppFolder app;
    gCartel().CartelCerrar();
    gCartel().CartelCerrar();
    EXPECT_EQ(gCartel().ventana(), nullptr);

    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    QPointer<Lbf_CtrlDisplay> f = gCartel().ventana();
    gCartel().CartelCerrar();
    EXPECT_TRUE(f.isNull());  // unloaded
    gCartel().CartelCerrar();
    EXPECT_EQ(gCartel().ventana(), nullptr);

    // Showing lines before any start loads the window without showing it.
    bool cancelado = true;
    gCartel().CartelMostrar(cancelado, QStringLiteral("uno"));
    ASSERT_NE(gCartel().ventana(), nullptr);
    EXPECT_FALSE(gCartel().ventana()->isVisible());
    EXPECT_EQ(gCartel().ventana()->LblCtrol[0]->text(), QLatin1String("uno"));
    EXPECT_FALSE(cancelado);
    gCartel().CartelCerrar();
    EXPECT_EQ(&gCartel(), &gCartel());
}

TEST(NoticeWindow, AnimationCyclesTwelveFramesAndMissingFramesKeepThePicture)
{
    AppFolder app;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    ASSERT_EQ(f->ImageList1.size(), 12);
    QList<int> vistos;
    for (int i = 0; i < 14; ++i) {
        f->Timer1_Timer();
        vistos << f->cuadroMostrado();
    }
    EXPECT_EQ(vistos, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}));

    f->ImageList1 = f->ImageList1.mid(0, 5);  // a list with fewer pictures
    for (int i = 0; i < 4; ++i)
        f->Timer1_Timer();  // frames 3, 4, 5, 6
    EXPECT_EQ(f->cuadroMostrado(), 5);
    EXPECT_EQ(f->contador(), 6);
    f->ImageList1.clear();
    for (int i = 0; i < 8; ++i)
        f->Timer1_Timer();  // 7..12, then 1, 2: nothing to show
    EXPECT_EQ(f->contador(), 2);
    EXPECT_EQ(f->cuadroMostrado(), 5);

    // The timer stops with the window.
    QPointer<QTimer> timer = f->Timer1;
    gCartel().CartelCerrar();
    EXPECT_TRUE(timer.isNull());
}

TEST(NoticeWindow, TheTimerAdvancesTheAnimationWhileEventsRun)
{
    AppFolder app;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    QTest::qWait(350);
    const int tras = f->cuadroMostrado();
    EXPECT_GE(tras, 2);
    EXPECT_LE(tras, 12);
    gCartel().CartelCerrar();
}

TEST(NoticeWindow, AlwaysOnTopKeepsPositionAndSize)
{
    AppFolder app;
    gCartel().CartelInicio(QStringLiteral("Cargando"), 0);
    Lbf_CtrlDisplay* f = gCartel().ventana();
    const QRect g = f->geometry();
    gCartel().setSiempre_Visible(true);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->geometry(), g);
    gCartel().setSiempre_Visible(false);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->geometry(), g);
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    gCartel().CartelCerrar();
}
