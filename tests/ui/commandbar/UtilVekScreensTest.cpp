// Shows command bars in every colour style and orientation, captions-only
// chips, the dark vertical style, the article dialog's bar, and items
// hovered, pressed (active), disabled, with badges and attention marks, for
// a look at the real windows: runs only when KELO_SHOW is set, and keeps the
// window up KELO_SHOW_SECONDS seconds (default 8).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ui/commandbar/UtilVekFixture.h"

using namespace uitest;

namespace {

UtilVek* barra(QWidget* padre, const QString& titulo, QRect geo, int estilo)
{
    auto* l = new QLabel(titulo, padre);
    l->setGeometry(geo.x(), geo.y() - 20, geo.width() + 60, 18);
    auto* b = new UtilVek(padre);
    b->ReadProperties(BolsaPropiedades());  // as loaded with its form: 600-twip items, 32-pixel icons
    b->setGeometry(geo);
    b->ApplyColorStyle(estilo);
    return b;
}

void estados(UtilVek* b)
{
    b->SetItemBadge(QStringLiteral("NUEVO"), 3);
    b->SetItemAttention(QStringLiteral("REPORTE"), true);
    b->SetItemBadge(QStringLiteral("BORRAR"), 120);
    b->SetItemAttention(QStringLiteral("BORRAR"), true, ui::RGB(230, 140, 20));
    b->SetItemEnabled(QStringLiteral("CANCELAR"), false);
    b->ClickItem(b->FindItem(QStringLiteral("CONSULTAR")));
    b->SetHoverIndex(b->FindItem(QStringLiteral("GRABAR")));
}

} // namespace

TEST(UtilVekScreens, BarsInEveryStyleAndState)
{
    if (!qEnvironmentVariableIsSet("KELO_SHOW"))
        GTEST_SKIP() << "set KELO_SHOW to look at the windows";
    AppFolder app;
    const int segundos = qEnvironmentVariableIsSet("KELO_SHOW_SECONDS") ? qEnvironmentVariableIntValue("KELO_SHOW_SECONDS") : 8;
    QWidget form;
    form.setWindowTitle(QStringLiteral("Barras de comandos"));
    form.setGeometry(10, 10, 1570, 960);

    for (int e = 1; e <= 5; ++e)
        estados(barra(&form, QStringLiteral("Estilo %1").arg(e), QRect(10 + (e - 1) * 100, 30, 90, 520), e));
    auto* vs = barra(&form, QStringLiteral("Oscuro vertical"), QRect(510, 30, 90, 520), 2);
    vs->setEstiloVSCode(true);
    vs->RefreshIcons();
    estados(vs);
    auto* apagada = barra(&form, QStringLiteral("Deshabilitada"), QRect(610, 30, 90, 520), 4);
    apagada->setEnabledBarra(false);

    auto* h2 = barra(&form, QStringLiteral("Horizontal, estilo 2"), QRect(720, 30, 840, 80), 2);
    estados(h2);
    auto* h4 = barra(&form, QStringLiteral("Horizontal, estilo 4, grupo tras GRABAR"), QRect(720, 140, 840, 80), 4);
    h4->setGroupGap(300);
    h4->setGroupBreakAfterTag(QStringLiteral("grabar"));
    estados(h4);
    auto* h1 = barra(&form, QStringLiteral("Horizontal, estilo 1, todos los elementos"), QRect(720, 250, 840, 80), 1);
    for (int i = 0; i < h1->Count(); ++i)
        h1->SetItemVisible(h1->TagAt(i), i < 12);
    estados(h1);

    auto* chips = barra(&form, QStringLiteral("Solo títulos, estilo 5"), QRect(720, 360, 420, 110), 5);
    chips->setSoloTitulo(true);
    estados(chips);
    auto* chips1 = barra(&form, QStringLiteral("Solo títulos, estilo 1"), QRect(1150, 360, 410, 110), 1);
    chips1->setSoloTitulo(true);
    estados(chips1);

    // the article dialog's bar
    auto* art = barra(&form, QStringLiteral("Alta de artículos"), QRect(720, 500, 400, 70), 3);
    art->ClearItems();
    art->AddItem(QStringLiteral("CONSULTAR"), QStringLiteral("Consultar"), QStringLiteral("F5 Consultar"));
    art->AddItem(QStringLiteral("CANCELAR"), QStringLiteral("Cancelar"), QStringLiteral("ESC Cancelar"));
    art->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"), QStringLiteral("F2 Grabar"));
    art->SetHoverIndex(2);

    // the report-window set, new-instance sizes (42-pixel icons in 520-twip cells)
    auto* l = new QLabel(QStringLiteral("Nueva, reportes, estilo 5"), &form);
    l->setGeometry(1140, 480, 300, 18);
    auto* rep = new UtilVek(&form);
    rep->setGeometry(1140, 500, 420, 80);
    rep->ApplyColorStyle(5);
    rep->LoadDefaultItemsReportes();
    rep->RefreshIcons();
    rep->SetItemChecked(QStringLiteral("IMPRESORA"), true);

    // every icon of the set, in its three variants
    auto* todos = barra(&form, QStringLiteral("Juego de iconos: normal, _over, _dis"), QRect(10, 600, 1550, 80), 2);
    for (int i = 0; i < todos->Count(); ++i)
        todos->SetItemVisible(todos->TagAt(i), true);
    auto* todosOver = barra(&form, QString(), QRect(10, 700, 1550, 80), 2);
    for (int i = 0; i < todosOver->Count(); ++i)
        todosOver->SetItemVisible(todosOver->TagAt(i), true);
    todosOver->setImpresoraCheckable(false);
    auto* todosDis = barra(&form, QString(), QRect(10, 800, 1550, 80), 2);
    for (int i = 0; i < todosDis->Count(); ++i)
        todosDis->SetItemVisible(todosDis->TagAt(i), true);
    todosDis->setImpresoraCheckable(false);
    todosDis->setEnabledBarra(false);
    todos->setImpresoraCheckable(false);

    form.show();
    QTest::qWaitForWindowExposed(&form);
    for (int i = 0; i < todosOver->Count(); ++i)
        todosOver->SetActive(todosOver->TagAt(i));  // one at a time: the last stays active
    QElapsedTimer t;
    t.start();
    int i = 0;
    while (t.elapsed() < segundos * 1000) {
        // walk the hover over the "_over" row so every picture shows in turn
        todosOver->SetHoverIndex(i++ % todosOver->Count());
        QTest::qWait(segundos * 1000 / 40);
    }
}
