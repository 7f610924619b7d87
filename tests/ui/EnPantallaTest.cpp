// Windows open inside the screen's free area: too wide or too tall ones are
// made to fit (with room for their frame) and centred, ones placed partly
// outside are moved in, ones their forms did not place are centred, the rest
// are left as their forms made them; a new window the window manager puts
// partly outside is moved in, one the user drags later is not (one made
// larger than the screen later is fitted again); menus and
// pop-ups are not touched. Installed once, it applies to every window and
// dialog shown, with nothing asked of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "support/PantallaX.h"
#include "ui/EnPantalla.h"

namespace {

QRect libre()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A field area that would like more room than it strictly needs, as the
// article form's wrapped help text and picture column do.
class Holgado : public QWidget {
public:
    explicit Holgado(QSize deseado) : deseado_(deseado) { setMinimumSize(40, 30); }
    QSize sizeHint() const override { return deseado_; }

private:
    QSize deseado_;
};

// The window with its frame inside the free area.
bool dentro(const QWidget& w)
{
    return libre().contains(w.frameGeometry());
}

} // namespace

TEST(EnPantalla, EveryWindowAndDialogOpensInsideTheScreen)
{
    ui::InstalaAjusteDeVentanas();
    ui::InstalaAjusteDeVentanas();   // a second call adds nothing
    const QRect area = libre();
    const struct {
        const char* caso;
        QSize tamano;
        QPoint lugar;   // (-1, -1): not placed by the form
        QSize minimo;
        bool dialogo;
    } casos[] = {
        {"too wide, as the stock card on a small screen", QSize(area.width() + 176, 400), QPoint(-1, -1), QSize(), false},
        {"too tall and too wide, with a least size", area.size() + QSize(300, 300), QPoint(-1, -1), area.size() + QSize(100, 100), false},
        {"a dialog too wide", QSize(area.width() + 50, 300), QPoint(-1, -1), QSize(), true},
        {"placed past the right edge", QSize(300, 200), QPoint(area.right() - 100, 50), QSize(), false},
        {"a dialog placed past the bottom", QSize(300, 200), QPoint(40, area.bottom() - 50), QSize(), true},
        {"placed above and left of the screen", QSize(300, 200), QPoint(area.left() - 500, area.top() - 500), QSize(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::unique_ptr<QWidget> w = c.dialogo ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        if (c.minimo.isValid())
            w->setMinimumSize(c.minimo);
        w->resize(c.tamano);
        if (c.lugar != QPoint(-1, -1))
            w->move(c.lugar);
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(*w)) << w->pos().x() << "," << w->pos().y() << " " << w->width() << "x" << w->height();
        EXPECT_LE(w->width(), area.width());
        EXPECT_LE(w->height(), area.height());
        if (c.tamano.width() <= area.width() && c.tamano.height() <= area.height())
            EXPECT_EQ(w->size(), c.tamano);   // moved, not resized
    }
}

TEST(EnPantalla, WindowsThatFitAndMenusAreLeftAlone)
{
    ui::InstalaAjusteDeVentanas();
    const QRect area = libre();
    QWidget w;
    w.resize(320, 240);
    w.move(area.topLeft() + QPoint(60, 70));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.pos(), area.topLeft() + QPoint(60, 70));
    EXPECT_EQ(w.size(), QSize(320, 240));

    QMenu menu;
    menu.addAction(QStringLiteral("Uno"));
    menu.popup(QPoint(area.right() - 2, area.top() + 10));
    QApplication::processEvents();
    EXPECT_NE(menu.minimumWidth(), area.width() - 8);   // no least size imposed
    menu.close();
}

TEST(EnPantalla, AWindowItsFormDidNotSizeOpensAtItsLayoutsSize)
{
    // Qt alone opens such a window at two thirds of the screen at most, or at
    // the form's least size, which cut the article form's help text and laid
    // its picture over its fields. A window the form sized keeps its size.
    ui::InstalaAjusteDeVentanas();
    const QRect area = libre();
    const QSize deseado(area.width() * 9 / 10 - 20, area.height() * 9 / 10 - 40);
    const auto ventana = [&](QWidget& w) {
        auto* l = new QVBoxLayout(&w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new Holgado(deseado));
        w.setMinimumSize(area.width() / 3, area.height() / 3);   // as the form's own least size
    };
    {
        QWidget w;
        ventana(w);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), deseado);
        EXPECT_TRUE(dentro(w));
    }
    {
        QWidget w;
        ventana(w);
        w.resize(area.width() / 2, area.height() / 2);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), QSize(area.width() / 2, area.height() / 2));
    }
    {
        // Asking for more than the screen: fitted to it.
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        l->addWidget(new Holgado(area.size() + QSize(200, 200)));
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(w)) << w.width() << "x" << w.height();
    }
}

TEST(EnPantalla, AWindowItsFormDidNotPlaceOpensCentredNotWhereverTheManagerLikes)
{
    // Left to the window manager, a window may open anywhere (one opened at
    // the place it had on a larger screen, its bottom and close box off this
    // one): the window is given its place before it is shown.
    ui::InstalaAjusteDeVentanas();
    const QRect area = libre();
    QWidget principal;
    principal.resize(area.width() / 2, area.height() / 2);
    principal.show();
    QApplication::processEvents();
    EXPECT_LE((principal.frameGeometry().center() - area.center()).manhattanLength(), 4);

    // A dialog over the window it belongs to, placed at the screen's edge.
    principal.move(area.topLeft());
    QApplication::processEvents();
    QDialog dialogo(&principal);
    dialogo.resize(area.width() / 4, area.height() / 4);
    dialogo.show();
    QApplication::processEvents();
    EXPECT_LE((dialogo.frameGeometry().center() - principal.frameGeometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(dentro(dialogo));
}

TEST(EnPantalla, WhereverTheWindowManagerPutsANewWindowItIsMovedInside)
{
    ui::InstalaAjusteDeVentanas();
    const QRect area = libre();
    const struct {
        const char* caso;
        QPoint dondeLaPone;   // the frame's top-left corner the window manager chose
    } casos[] = {
        {"past the bottom right corner", area.bottomRight() - QPoint(100, 80)},
        {"above and left of the screen", area.topLeft() - QPoint(200, 150)},
        {"its bottom below the screen", QPoint(area.left() + 10, area.bottom() - 120)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QDialog d;
        d.resize(area.width() * 2 / 3, area.height() * 2 / 3);
        d.show();
        // The manager places the mapped window where it likes.
        d.windowHandle()->setFramePosition(c.dondeLaPone);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(d)) << d.frameGeometry().x() << "," << d.frameGeometry().y();
        EXPECT_EQ(d.size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));

        // Once placed the window is the user's: dragged partly off the screen, it stays there.
        const QPoint arrastrada(area.right() - 60, area.top() + 20);
        d.windowHandle()->setFramePosition(arrastrada);
        QApplication::processEvents();
        EXPECT_EQ(d.frameGeometry().topLeft(), arrastrada);

        // Made taller or wider than the free area later, by the manager or by
        // a late resize of the program's own, it is fitted again.
        d.windowHandle()->resize(d.width(), area.height() + 40);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(d)) << d.frameGeometry().y() << " " << d.frameGeometry().height();
        d.resize(area.width() + 30, d.height());
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(dentro(d)) << d.frameGeometry().x() << " " << d.frameGeometry().width();
    }
}

#if defined(KELO_VENTANA_CORRIDA)

// On an X screen with a window manager (openbox, and fluxbox, which frames
// and answers otherwise), where Qt's record of a window is not where the
// server has it (a manager's report lost, or told before its last move): a
// window whose title bar the server has above the screen, which Qt takes for
// inside it, is moved inside all the same. Qt's record there is the very
// place the window must be moved to: Qt alone would ask nothing.
TEST(EnPantalla, AWindowStandingElsewhereThanQtRecordsIsMovedInsideWhereTheServerHasIt)
{
    for (const auto gestor : {testsupport::PantallaX::ConGestor, testsupport::PantallaX::Fluxbox}) {
        if (const QString falta = testsupport::PantallaX::Falta(gestor); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        SCOPED_TRACE(gestor == testsupport::PantallaX::Fluxbox ? "fluxbox" : "openbox");
        testsupport::PantallaX x(QSize(800, 600), gestor);
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = x.Arranca(QStringLiteral(KELO_VENTANA_CORRIDA), {}, QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(p.waitForFinished(90000 * testsupport::PantallaX::Lentitud())) << x.Salida(p).toStdString();
        const QString salida = x.Salida(p);
        // The premise: the server had the window partly above the screen
        // while Qt's record had it inside.
        ASSERT_TRUE(salida.contains(QLatin1String("\ncorrida "))) << salida.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
        EXPECT_TRUE(salida.contains(QLatin1String("\ndentro "))) << salida.toStdString();
    }
}

#endif
