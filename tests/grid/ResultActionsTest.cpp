// The stock card's actions on its result lists.
#include "GridFixture.h"

#include <QTreeWidget>

#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "platform/suitelib/ClsSistema.h"

namespace {

// Builds a six-column list owned by padre, with one top-level row per text. The last column is
// three blanks plus the text's length, so "A1" gives "   2", which the drill-down test expects
// back.
QTreeWidget* lista(QWidget* padre, const QStringList& columna0)
{
    auto* l = new QTreeWidget(padre);
    l->setHeaderLabels({"Art.", "Desc", "B", "C", "D", "Dep."});
    for (const QString& t : columna0)
        new QTreeWidgetItem(l, {t, "x", "", "", "", QStringLiteral("   %1").arg(t.size())});
    return l;
}

// Reads column 0 in display order, so a sort shows up in the result.
QStringList textos(QTreeWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        r << l->topLevelItem(i)->text(0);
    return r;
}

} // namespace

TEST_F(GridTest, ExportTakesTheListOrGridOfTheVisibleTab)
{
    QStringList abiertos;
    // Records the target in place of opening it, so the test can read the exported workbook from
    // that path.
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        abiertos << p.target;
        return true;
    });
    QWidget w;
    QTreeWidget* l1 = lista(&w, {"uno"});
    QTreeWidget* l2 = lista(&w, {"dos"});
    FlexGrid g(&w);
    g.setTextMatrix(0, 1, QStringLiteral("tres"));
    // Tab 2 exports the grid, whose only text sits at row 0, column 1, hence cell B1.
    const struct {
        int tab;
        const char* celdaA1;
        const char* celdaB1;
    } casos[] = {{0, "Art.", "Desc"}, {1, "Art.", "Desc"}, {2, nullptr, "tres"}};
    for (const auto& c : casos) {
        ExportaResultado(c.tab, l1, l2, &g);
        // Fatal, because last() needs a non-empty list.
        ASSERT_FALSE(abiertos.isEmpty());
        const QJsonObject libro = leeXlsx(abiertos.last());
        const QJsonObject x = libro.value("cells").toObject();
        EXPECT_EQ(x.value("B1").toObject().value("v").toString(), QString::fromUtf8(c.celdaB1)) << c.tab;
        // The size grid goes out with print preview: its sheet opens in page layout view.
        EXPECT_EQ(libro.value("view").toString(), c.tab == 2 ? "pageLayout" : "normal") << c.tab;
        // In the two lists the headers take sheet row 1 and the first item row 2.
        if (c.tab < 2)
            EXPECT_EQ(x.value("A2").toObject().value("v").toString(), c.tab == 0 ? "uno" : "dos");
    }
    // Tab 3 has neither list nor grid, so the count of opened files must stay put.
    const int antes = int(abiertos.size());
    ExportaResultado(3, l1, l2, &g);
    EXPECT_EQ(abiertos.size(), antes);
}

TEST_F(GridTest, ColumnClickFlipsTheOrderOnEveryClick)
{
    QWidget w;
    QTreeWidget* l = lista(&w, {"b", "10", "a", "9"});
    // With no order stored yet, the first click sorts descending. Compared as text, "9" comes
    // above "10".
    OrdenaPorColumna(l, 0);
    EXPECT_EQ(textos(l), QStringList({"b", "a", "9", "10"}));   // descending, as text
    OrdenaPorColumna(l, 0);
    EXPECT_EQ(textos(l), QStringList({"10", "9", "a", "b"}));
    // The direction belongs to the list, not to a column: descending, ascending, then descending
    // again on column 1.
    OrdenaPorColumna(l, 1);   // another column: the order flips again
    EXPECT_EQ(l->property("SortOrder").toInt(), int(Qt::DescendingOrder));
    EXPECT_EQ(l->property("SortKey").toInt(), 1);
}

TEST_F(GridTest, DrillDownTakesArticleAndWarehouseOfTheSelectedRow)
{
    QWidget w;
    QTreeWidget* l = lista(&w, {"A1", ""});
    QString art, dep;
    EXPECT_FALSE(FilaParaFicha(l, art, dep));   // nothing selected
    l->setCurrentItem(l->topLevelItem(1));
    EXPECT_FALSE(FilaParaFicha(l, art, dep));   // empty article code
    l->setCurrentItem(l->topLevelItem(0));
    ASSERT_TRUE(FilaParaFicha(l, art, dep));
    EXPECT_EQ(art, QStringLiteral("A1"));
    // The leading blanks survive: the code comes back untrimmed.
    EXPECT_EQ(dep, QStringLiteral("   2"));
}
