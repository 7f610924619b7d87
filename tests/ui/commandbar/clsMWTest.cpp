// Wheel scrolling: one line per notch over grids, lists and scroll bars, the
// message tables and their errors, and the hook's end with its control.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QWheelEvent>

#include "platform/prompt/ScriptedPrompt.h"
#include "ui/commandbar/clsMW.h"
#include "ui/UiTestSupport.h"

namespace {

// One notch (120) towards the user (negative) or away from the user.
void rueda(QWidget* w, int delta)
{
    // The wheel event is aimed at the widget's centre. The pixel delta stays null, so only the
    // angle delta (120 per notch) says how far to scroll.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack
    // and the scroll bar can be read as soon as this returns.
    QCoreApplication::sendEvent(w, &e);
}

// 200 rows in a widget 200 pixels high leave plenty of scroll range both ways from the starting
// values the tests set. The caller owns the result, which has no parent.
QTableWidget* grilla()
{
    auto* t = new QTableWidget(200, 3);
    t->resize(300, 200);
    return t;
}

} // namespace

TEST(clsMW, OneLinePerNotchOverGridsListsAndScrollBars)
{
    prompt::ScriptedPrompt p;
    clsMW mw;
    std::unique_ptr<QTableWidget> g(grilla());
    auto l = std::make_unique<QListWidget>();
    for (int i = 0; i < 200; ++i)
        l->addItem(QStringLiteral("fila %1").arg(i));
    l->resize(200, 150);
    auto sb = std::make_unique<QScrollBar>(Qt::Vertical);
    sb->setRange(0, 100);
    // Showing the views lets them lay out and work out their scroll ranges; without a range,
    // setValue(10) would be clamped. The lone scroll bar gets its range by hand and needs no
    // showing.
    for (QWidget* w : {static_cast<QWidget*>(g.get()), static_cast<QWidget*>(l.get())})
        w->show();
    ASSERT_TRUE(mw.InitMouseWheel(g.get()));
    ASSERT_TRUE(mw.InitMouseWheel(l.get()));
    ASSERT_TRUE(mw.InitMouseWheel(sb.get()));
    // The table reads as a count followed by its entries, so hooking alone has registered one
    // message, the wheel, in the "before" table.
    EXPECT_EQ(mw.Mensajes(g.get(), clsMW::MSG_BEFORE), QVector<int>({1, clsMW::WM_MOUSEWHEEL}));

    struct Caso { const char* que; QWidget* destino; QScrollBar* barra; };
    // The hook is set on the view itself, but the wheel goes to its viewport, where Qt delivers
    // real wheel input; the hook has to cover both.
    const Caso casos[] = {
        {"grilla", g->viewport(), g->verticalScrollBar()},
        {"lista", l->viewport(), l->verticalScrollBar()},
        {"barra", sb.get(), sb.get()},
    };
    for (const Caso& c : casos) {
        c.barra->setValue(10);
        rueda(c.destino, -120);
        EXPECT_EQ(c.barra->value(), 11) << c.que;
        rueda(c.destino, -120);
        EXPECT_EQ(c.barra->value(), 12) << c.que;
        rueda(c.destino, 120);
        EXPECT_EQ(c.barra->value(), 11) << c.que;
    }

    // a control of no listed kind gets nothing extra: its own handling runs
    std::unique_ptr<QTableWidget> sinGancho(grilla());
    sinGancho->show();
    sinGancho->verticalScrollBar()->setValue(10);
    rueda(sinGancho->viewport(), -120);
    // A hooked grid would stop at 11, so anything beyond that shows the grid's own longer step.
    EXPECT_GT(sinGancho->verticalScrollBar()->value(), 11);
}

TEST(clsMW, DataGridScrollsThroughItsSplitScrollBar)
{
    prompt::ScriptedPrompt p;
    clsMW mw;
    QWidget grid;
    // The dynamic property makes a plain QWidget pass for a control of the DataGrid kind.
    grid.setProperty("TypeName", QStringLiteral("DataGrid"));
    EXPECT_TRUE(mw.InitMouseWheel(&grid));
    rueda(&grid, -120);  // no split scroll bar: nothing
    auto* split = new QScrollBar(Qt::Vertical, &grid);
    // The bar is added after InitMouseWheel and still has to respond, so the hook must look it up
    // by object name when the wheel turns, not when hooking.
    split->setObjectName(QStringLiteral("DataGridSplitVScroll"));
    split->setRange(0, 50);
    rueda(&grid, -120);
    EXPECT_EQ(split->value(), 1);
    rueda(&grid, 120);
    EXPECT_EQ(split->value(), 0);
}

TEST(clsMW, ErrorsAndMessageTables)
{
    prompt::ScriptedPrompt p;
    clsMW mw;
    p.expectMsgBox(QStringLiteral("Invalid window handle."), prompt::vbOK, prompt::vbExclamation,
                   QStringLiteral("Error in clsMW.ssc_Subclass"));
    EXPECT_FALSE(mw.InitMouseWheel(nullptr));

    std::unique_ptr<QTableWidget> g(grilla());
    g->show();
    ASSERT_TRUE(mw.InitMouseWheel(g.get()));
    p.expectMsgBox(QStringLiteral("Window handle is already subclassed."), prompt::vbOK, prompt::vbExclamation,
                   QStringLiteral("Error in clsMW.ssc_Subclass"));
    EXPECT_FALSE(mw.InitMouseWheel(g.get()));
    g->verticalScrollBar()->setValue(5);
    rueda(g->viewport(), -120);
    EXPECT_EQ(g->verticalScrollBar()->value(), 6);  // the first hook still works

    // 31 more distinct messages fill the table; the 33rd overflows and changes nothing
    for (int m = 1; m <= 31; ++m)
        mw.AddMsg(g.get(), 0x1000 + m, clsMW::MSG_BEFORE);
    const QVector<int> lleno = mw.Mensajes(g.get(), clsMW::MSG_BEFORE);
    // The wheel message from InitMouseWheel plus the 31 added here give a count of 32.
    EXPECT_EQ(lleno.first(), 32);
    p.expectMsgBox(QStringLiteral("Message table overflow. Either increase the value of Const MSG_ENTRIES or use "
                                  "ALL_MESSAGES instead of specific message values."),
                   prompt::vbOK, prompt::vbExclamation, QStringLiteral("Error in clsMW.zAddMsg"));
    mw.AddMsg(g.get(), 0x2000, clsMW::MSG_BEFORE);
    EXPECT_EQ(mw.Mensajes(g.get(), clsMW::MSG_BEFORE), lleno);
    // a removed entry still counts; a repeated message is left alone
    mw.DelMsg(g.get(), 0x1001, clsMW::MSG_BEFORE);
    // Index 0 holds the count and index 1 the wheel message, so 0x1001 sat at index 2. Deleting
    // zeroes its slot without shifting the others.
    EXPECT_EQ(mw.Mensajes(g.get(), clsMW::MSG_BEFORE).at(2), 0);
    p.expectMsgBox(QStringLiteral("Message &H2AB not found in table."), prompt::vbOK, prompt::vbExclamation,
                   QStringLiteral("Error in clsMW.zDelMsg"));
    mw.DelMsg(g.get(), 0x2AB, clsMW::MSG_BEFORE);
    mw.AddMsg(g.get(), clsMW::ALL_MESSAGES, clsMW::MSG_AFTER);
    // ALL_MESSAGES is stored as a lone -1 with no count before it. The "after" table is separate
    // from the full "before" one.
    EXPECT_EQ(mw.Mensajes(g.get(), clsMW::MSG_AFTER), QVector<int>{-1});
    mw.AddMsg(g.get(), 0x0F, clsMW::MSG_AFTER);
    // Adding a specific message replaces the -1 marker and starts a counted list again.
    EXPECT_EQ(mw.Mensajes(g.get(), clsMW::MSG_AFTER), QVector<int>({1, 0x0F}));
    EXPECT_TRUE(p.verify());
}

TEST(clsMW, TheHookGoesWithItsControlAndWithTheInstance)
{
    prompt::ScriptedPrompt p;
    auto mw = std::make_unique<clsMW>();
    QTableWidget* g = grilla();
    ASSERT_TRUE(mw->InitMouseWheel(g));
    EXPECT_TRUE(mw->Enganchado(g));
    // After the delete this address serves only as a lookup key and must not be dereferenced.
    const QTableWidget* antes = g;
    delete g;
    EXPECT_FALSE(mw->Enganchado(const_cast<QTableWidget*>(antes)));
    EXPECT_TRUE(mw->Registrado(const_cast<QTableWidget*>(antes)));  // the key stays

    // destroying the instance unhooks the controls still alive
    std::unique_ptr<QTableWidget> vivo(grilla());
    vivo->show();
    ASSERT_TRUE(mw->InitMouseWheel(vivo.get()));
    // The instance goes first here while the grid lives on, the reverse of the case above.
    mw.reset();
    vivo->verticalScrollBar()->setValue(10);
    rueda(vivo->viewport(), -120);
    EXPECT_GT(vivo->verticalScrollBar()->value(), 11);  // the view's own three lines
}

TEST(clsMW, AnAfterTableRunsTheHandlerAfterTheControlsOwnScroll)
{
    prompt::ScriptedPrompt p;
    std::unique_ptr<QTableWidget> solo(grilla());
    solo->show();
    solo->verticalScrollBar()->setValue(10);
    rueda(solo->viewport(), -120);
    // The control's own step is measured rather than assumed, as it depends on the wheel-lines
    // setting.
    const int propio = solo->verticalScrollBar()->value() - 10;
    ASSERT_GT(propio, 1);

    clsMW mw;
    std::unique_ptr<QTableWidget> g(grilla());
    g->show();
    ASSERT_TRUE(mw.InitMouseWheel(g.get()));
    // The wheel message has to leave the "before" table, where it would hold the grid to one line
    // per notch as in the first test.
    mw.DelMsg(g.get(), clsMW::WM_MOUSEWHEEL, clsMW::MSG_BEFORE);
    mw.AddMsg(g.get(), clsMW::WM_MOUSEWHEEL, clsMW::MSG_AFTER);
    g->verticalScrollBar()->setValue(10);
    rueda(g->viewport(), -120);
    // With an own step of 3, for example, the grid goes from 10 to 13 and the handler then adds
    // one line, giving 14.
    EXPECT_EQ(g->verticalScrollBar()->value(), 10 + propio + 1);
}
