// The command bar's icons, layout coordinates, badges, marks and the look of
// an item's states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "ui/commandbar/UtilVekFixture.h"

using namespace uitest;
using ui::RGB;

TEST(UtilVekIconos, OwnIconSetHasThreePicturesPerDefaultItem)
{
    BarraFixture f;
    for (int i = 0; i < f.bar->Count(); ++i) {
        const QString k = f.bar->TagAt(i);
        for (const char* sufijo : {"", "_over", "_dis"}) {
            const QImage img(QStringLiteral(":/img_menu/") + k + QLatin1String(sufijo) + QLatin1String(".png"));
            EXPECT_FALSE(img.isNull()) << k.toStdString() << sufijo;
            EXPECT_TRUE(img.hasAlphaChannel());
        }
    }
    // the default set gets its files at the next refresh, from the control's own set
    EXPECT_FALSE(f.bar->HasFileIconAt(6));
    f.bar->RefreshIcons();
    EXPECT_TRUE(f.bar->HasFileIconAt(6));
    EXPECT_EQ(f.bar->IconFileAt(6), QLatin1String(":\\img_menu\\GRABAR.png"));
    // and draws it: a picture of the program itself, at the bar's icon size
    EXPECT_EQ(f.bar->CeldaAt(6).imagen.size(), QSize(f.bar->IconPx(), f.bar->IconPx()));
}

TEST(UtilVekIconos, ScaledDownNeverUpAndCentred)
{
    BarraFixture f;
    f.bar->setItemHeight(960);  // a 64 x 64 pixel cell
    f.bar->ClearItems();
    const struct { int w, h; QSize dibujado; QPoint en; } casos[] = {
        {256, 256, {42, 42}, {7, 11}},
        {100, 50, {42, 21}, {7, 21}},
        {16, 16, {16, 16}, {20, 24}},
    };
    for (const auto& c : casos) {
        const QString carpeta = f.png(QStringLiteral("ic%1").arg(c.w), QStringLiteral("GRABAR.png"), c.w, c.h);
        f.bar->ClearItems();
        f.bar->setImageFolder(carpeta);
        ASSERT_TRUE(f.bar->AddItem(QStringLiteral("grabar"), QStringLiteral("Grabar")));
        const UtilVek::Celda& celda = f.bar->CeldaAt(0);
        EXPECT_EQ(celda.imagen.size(), c.dibujado) << c.w;
        EXPECT_EQ(celda.imagenRect.topLeft() / 15, QPointF(c.en)) << c.w;
        EXPECT_EQ(celda.icon.rect.size(), QSizeF(840, 960));
    }
    // a file that cannot be decoded leaves the icon box empty, still as a file icon
    const QString roto = f.png(QStringLiteral("roto"), QStringLiteral("GRABAR.png"), 4, 4);
    QFile(f.app.path() + QLatin1String("/roto/GRABAR.png")).resize(10);
    f.bar->ClearItems();
    f.bar->setImageFolder(roto);
    f.bar->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"));
    EXPECT_TRUE(f.bar->HasFileIconAt(0));
    EXPECT_TRUE(f.bar->CeldaAt(0).imagen.isNull());
    EXPECT_TRUE(f.bar->CeldaAt(0).icon.visible);

    EXPECT_EQ(UtilVek::TwipsToPx(630), 42);
    EXPECT_EQ(UtilVek::PxToTwips(42), 630);
    EXPECT_EQ(UtilVek::TwipsToPx(22.5f), 2);  // halves to even
}

TEST(UtilVekIconos, StateChoosesTheVariantFile)
{
    BarraFixture f;
    const QString carpeta = f.png(QStringLiteral("img"), QStringLiteral("GRABAR.png"), 48, 48, Qt::red);
    f.png(QStringLiteral("img"), QStringLiteral("GRABAR_over.png"), 48, 48, Qt::green);
    f.bar->ClearItems();
    f.bar->LoadIconsFromFolder(carpeta.chopped(1));
    EXPECT_EQ(f.bar->ImageFolder(), carpeta);
    f.bar->AddItem(QStringLiteral("Grabar"), QStringLiteral("Grabar"));
    f.bar->AddItem(QStringLiteral("PLANILLA"), QStringLiteral("Planilla"));
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("\\GRABAR.png")));
    f.bar->SetHoverIndex(0);
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("GRABAR_over.png")));
    EXPECT_EQ(f.bar->CeldaAt(0).imagen.pixelColor(20, 20), QColor(Qt::green));
    f.bar->SetHoverIndex(-1);
    EXPECT_EQ(f.bar->CeldaAt(0).imagen.pixelColor(20, 20), QColor(Qt::red));
    f.bar->SetActive(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("GRABAR_over.png")));
    // without a _dis file a disabled item shows the normal one; with it, that one
    f.bar->SetItemEnabled(QStringLiteral("GRABAR"), false);
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("GRABAR.png")));
    f.png(QStringLiteral("img"), QStringLiteral("GRABAR_dis.png"), 48, 48, Qt::gray);
    f.bar->RefreshIcons();
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("GRABAR_dis.png")));
    f.bar->SetItemEnabled(QStringLiteral("GRABAR"), true);
    f.bar->setEnabledBarra(false);
    EXPECT_TRUE(f.bar->IconFileForState(0).endsWith(QLatin1String("GRABAR_dis.png")));
    // no file: base icon, caption over the cell
    EXPECT_FALSE(f.bar->HasFileIconAt(1));
    EXPECT_FALSE(f.bar->CeldaAt(1).icon.visible);
    EXPECT_EQ(UtilVek::BaseIconIndex(QStringLiteral(" planilla ")), 4);
    EXPECT_EQ(UtilVek::BaseIconIndex(QStringLiteral("Procesar con I.A.")), 14);
    EXPECT_EQ(UtilVek::BaseIconIndex(QStringLiteral("GIT")), -1);

    // a configured folder that does not exist falls back to "img_menu" of the
    // program's folder, and without it to the control's own set
    f.bar->setImageFolder(QStringLiteral("/no/existe"));
    EXPECT_TRUE(f.bar->IconFileAt(0).startsWith(QLatin1String(":\\img_menu\\")));
    f.png(QStringLiteral("img_menu"), QStringLiteral("GRABAR.png"), 20, 20);
    f.bar->RefreshIcons();
    EXPECT_EQ(f.bar->IconFileAt(0), f.app.path() + QLatin1String("\\img_menu\\GRABAR.png"));
    EXPECT_EQ(f.bar->IconFileAt(1), QString());  // no PLANILLA.png there
}

TEST(UtilVekLayout, VerticalAndHorizontalCoordinates)
{
    BarraFixture f(QSize(100, 700));  // 1500 x 10500 twips: vertical
    f.bar->show();                    // resizing a shown bar relays it out
    f.bar->setItemHeight(600);
    // vertical with captions: step = 400 + gap 20 (room enough)
    const float primero = 80 + 10;
    QList<int> visibles;
    for (int i = 0; i < f.bar->Count(); ++i)
        if (f.bar->VisibleAt(i))
            visibles << i;
    for (int n = 0; n < visibles.size(); ++n) {
        const QRectF r = f.bar->CeldaAt(visibles.at(n)).pic.rect;
        EXPECT_EQ(r, QRectF(120, primero + n * (600 + 420), 840, 600)) << n;
    }
    EXPECT_FALSE(f.bar->CeldaAt(4).pic.visible);  // PLANILLA hidden takes no place

    // group gap after GRABAR: CERRAR moves 300 further down
    f.bar->setGroupGap(300);
    f.bar->setGroupBreakAfterTag(QStringLiteral(" grabar "));
    EXPECT_EQ(f.bar->CeldaAt(7).pic.rect.top(), primero + 6 * 1020 + 300);
    EXPECT_EQ(f.bar->CeldaAt(6).pic.rect.top(), primero + 5 * 1020);
    f.bar->setGroupGap(0);

    // too little height: the caption gap shrinks towards 0
    f.bar->resize(100, 300);  // 4500 twips, 7 items
    EXPECT_EQ(f.bar->CeldaAt(1).pic.rect.top() - f.bar->CeldaAt(0).pic.rect.top(), 600 + 400);
    // no captions, no gap: cells touch
    f.bar->setShowCaptions(false);
    EXPECT_EQ(f.bar->CeldaAt(1).pic.rect.top() - f.bar->CeldaAt(0).pic.rect.top(), 600);

    // horizontal: top TopOffset - 60, left 120, step width + 120 + gap
    f.bar->resize(800, 70);
    f.bar->setShowCaptions(true);
    f.bar->setItemGap(30);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(f.bar->CeldaAt(visibles.at(n)).pic.rect, QRectF(120 + n * (840 + 150), -50, 840, 600)) << n;
    // a square bar is horizontal
    f.bar->resize(300, 300);
    EXPECT_EQ(f.bar->CeldaAt(1).pic.rect.top(), -50);
    f.bar->setHorizontal(false);
    EXPECT_EQ(f.bar->CeldaAt(0).pic.rect.left(), 120);
    EXPECT_EQ(f.bar->CeldaAt(0).pic.rect.top(), 90);
}

TEST(UtilVekLayout, CaptionChipsFlowInRows)
{
    BarraFixture f(QSize(200, 300));  // 3000 twips wide
    f.bar->setSoloTitulo(true);
    float x = 90, y = 45;
    const float r = 3000 - 90;
    for (int i = 0; i < f.bar->Count(); ++i) {
        if (!f.bar->VisibleAt(i))
            continue;
        const UtilVek::Celda& c = f.bar->CeldaAt(i);
        EXPECT_FALSE(c.pic.visible);
        EXPECT_FALSE(c.icon.visible);
        ASSERT_TRUE(c.text.visible);
        const float w = std::min(r - 90, std::max(780.0f, float(c.text.rect.width())));
        if (x > 90 && x + w > r) {
            x = 90;
            y += 260 + 30;  // chip height 520 / 2
        }
        EXPECT_EQ(c.text.rect.topLeft(), QPointF(x, y)) << i;
        EXPECT_EQ(c.text.rect.height(), 260);
        EXPECT_GE(c.text.rect.width(), 780);
        x += float(c.text.rect.width()) + 90;
    }
    EXPECT_GT(y, 45);  // wrapped at least once
}

TEST(UtilVekDibujo, BadgesMarksAndStates)
{
    BarraFixture f;
    f.bar->setItemHeight(600);
    f.bar->ApplyColorStyle(2);
    const ui::OleColor normal = RGB(42, 42, 42);
    const QRectF celda = f.bar->CeldaAt(6).pic.rect;
    const float L = float(celda.left()), T = float(celda.top()), W = float(celda.width());

    const struct { int n; const char* texto; bool visible; } insignias[] = {
        {100, "99+", true}, {99, "99", true}, {1, "1", true}, {0, "", false}};
    for (const auto& b : insignias) {
        f.bar->SetItemBadge(QStringLiteral("GRABAR"), b.n);
        const UtilVek::Celda& c = f.bar->CeldaAt(6);
        EXPECT_EQ(c.badge.text, QLatin1String(b.texto)) << b.n;
        EXPECT_EQ(c.badge.visible, b.visible) << b.n;
        if (b.visible) {
            EXPECT_EQ(c.badge.rect, QRectF(L + W - 315, T + 75, 240, 225));
            EXPECT_EQ(c.badge.back, RGB(0, 120, 215));
        }
    }
    // attention with count 0: a dot of radius 70 and its shadow, no badge
    f.bar->SetItemAttention(QStringLiteral("GRABAR"), true);
    {
        const UtilVek::Celda& c = f.bar->CeldaAt(6);
        EXPECT_FALSE(c.badge.visible);
        ASSERT_EQ(c.marcas.size(), 2);
        EXPECT_EQ(c.marcas.at(0).rect, QRectF(W - 98 + 10 - 70, 98 + 10 - 70, 140, 140));
        EXPECT_EQ(c.marcas.at(0).color, UtilVek::ShadeColor(normal, -45));
        EXPECT_EQ(c.marcas.at(1).rect, QRectF(W - 98 - 70, 98 - 70, 140, 140));
        EXPECT_EQ(c.marcas.at(1).color, RGB(220, 64, 64));
    }
    // attention with a count: the badge on the attention colour, no dot
    f.bar->SetItemBadge(QStringLiteral("GRABAR"), 3);
    EXPECT_EQ(f.bar->CeldaAt(6).badge.back, RGB(220, 64, 64));
    EXPECT_TRUE(f.bar->CeldaAt(6).marcas.isEmpty());
    f.bar->SetItemBadge(QStringLiteral("GRABAR"), 0);
    f.bar->SetItemAttention(QStringLiteral("GRABAR"), false);

    // disabled: background -6, caption (138,138,138), badge text grey
    f.bar->SetItemBadge(QStringLiteral("GRABAR"), 2);
    f.bar->SetItemEnabled(QStringLiteral("GRABAR"), false);
    {
        const UtilVek::Celda& c = f.bar->CeldaAt(6);
        EXPECT_EQ(c.pic.back, RGB(36, 36, 36));
        EXPECT_EQ(c.text.fore, RGB(138, 138, 138));
        EXPECT_EQ(c.badge.fore, RGB(120, 120, 120));
        EXPECT_FALSE(c.pic.enabled);
    }
    f.bar->SetItemEnabled(QStringLiteral("GRABAR"), true);

    // icon mode: hover and active leave the background; the active caption is (250,250,250)
    f.bar->SetActive(QStringLiteral("GRABAR"));
    EXPECT_EQ(f.bar->CeldaAt(6).pic.back, normal);
    EXPECT_EQ(f.bar->CeldaAt(6).text.fore, RGB(250, 250, 250));
    // style 5: the active item darkened by 20, hovering changes nothing
    f.bar->ApplyColorStyle(5);
    f.bar->SetActive(QStringLiteral("GRABAR"));
    EXPECT_EQ(f.bar->CeldaAt(6).pic.back, RGB(102, 102, 102));
    f.bar->SetHoverIndex(5);
    EXPECT_EQ(f.bar->CeldaAt(5).pic.back, RGB(122, 122, 122));
    // captions only: hover takes the effective active colour, disabled text (155,155,155)
    f.bar->ApplyColorStyle(2);
    f.bar->setSoloTitulo(true);
    f.bar->SetHoverIndex(3);
    EXPECT_EQ(f.bar->CeldaAt(3).pic.back, RGB(59, 59, 59));
    f.bar->SetItemEnabled(QStringLiteral("CONSULTAR"), false);
    EXPECT_EQ(f.bar->CeldaAt(3).text.fore, RGB(155, 155, 155));
    f.bar->setSoloTitulo(false);

    // check box: at the top right, white tick when checked
    f.bar->SetItemVisible(QStringLiteral("IMPRESORA"), true);
    f.bar->ClickItem(16);
    const UtilVek::Celda& c = f.bar->CeldaAt(16);
    // the cells now have the width of the chip that element 0 was given
    const float w = float(c.pic.rect.width());
    EXPECT_EQ(w, float(f.bar->CeldaAt(0).pic.rect.width()));
    ASSERT_GE(c.marcas.size(), 4);
    EXPECT_EQ(c.marcas.at(1).rect, QRectF(QPointF(w - 244, 14), QPointF(w - 14, 244)));
    EXPECT_EQ(c.marcas.at(1).color, RGB(238, 238, 238));
    EXPECT_EQ(c.marcas.last().color, RGB(255, 255, 255));
    EXPECT_EQ(c.pic.back, RGB(42, 42, 42));  // a checkable item never shows the active look
    // an item without any icon: caption over the cell, word-wrapped, 2 points larger, bordered
    f.bar->AddItem(QStringLiteral("GIT"), QStringLiteral("Source"));
    const int git = f.bar->FindItem(QStringLiteral("GIT"));
    EXPECT_TRUE(f.bar->CeldaAt(git).picBorder);
    EXPECT_TRUE(f.bar->CeldaAt(git).wordWrap);
    EXPECT_EQ(f.bar->CeldaAt(git).text.rect, f.bar->CeldaAt(git).pic.rect);
    EXPECT_FLOAT_EQ(f.bar->CeldaAt(git).fontSize, f.bar->CeldaAt(0).fontSize + 2);
}

TEST(UtilVekDibujo, MouseHoverAndClickByHitTesting)
{
    BarraFixture f;
    f.bar->setItemHeight(600);
    f.bar->RefreshIcons();
    f.bar->show();
    QTest::qWaitForWindowExposed(f.bar.get());
    const QPoint centro = (f.bar->CeldaAt(6).pic.rect.center() / 15).toPoint();
    QTest::mouseMove(f.bar.get(), centro);
    EXPECT_EQ(f.bar->HoverIndex(), 6);
    QTest::mouseClick(f.bar.get(), Qt::LeftButton, {}, centro);
    EXPECT_EQ(f.clicks, QStringList{"GRABAR"});
    // the caption under the cell belongs to the item too
    const QPoint titulo = (f.bar->CeldaAt(3).text.rect.center() / 15).toPoint();
    QTest::mouseClick(f.bar.get(), Qt::LeftButton, {}, titulo);
    EXPECT_EQ(f.clicks.last(), QLatin1String("CONSULTAR"));
    // the background clears the hover
    QTest::mouseMove(f.bar.get(), QPoint(f.bar->width() - 2, f.bar->height() - 2));
    EXPECT_EQ(f.bar->HoverIndex(), -1);
    // so does the pointer leaving the bar straight from an item
    QTest::mouseMove(f.bar.get(), centro);
    ASSERT_EQ(f.bar->HoverIndex(), 6);
    QEvent fuera(QEvent::Leave);
    QApplication::sendEvent(f.bar.get(), &fuera);
    EXPECT_EQ(f.bar->HoverIndex(), -1);
    // the article dialog's bar with the keyboard alone: its keys reach the bar
    // from whatever control has the focus; other keys go on to that control
    f.bar->ClearItems();
    f.bar->AddItem(QStringLiteral("CONSULTAR"), QStringLiteral("Consultar"), QStringLiteral("F5 Consultar"));
    f.bar->AddItem(QStringLiteral("CANCELAR"), QStringLiteral("Cancelar"), QStringLiteral("ESC Cancelar"));
    f.bar->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"), QStringLiteral("F2 Grabar"));
    QWidget form;
    auto* campo = new QLineEdit(&form);
    f.bar->setParent(&form);
    f.bar->AtenderTeclasDe(&form);
    form.show();
    campo->setFocus();
    f.clicks.clear();
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F2, Qt::Key_Escape, Qt::Key_F3, Qt::Key_F9, Qt::Key_A})
        QTest::keyClick(campo, k);
    EXPECT_EQ(f.clicks, QStringList({"CONSULTAR", "GRABAR", "CANCELAR"}));
    EXPECT_EQ(campo->text(), QLatin1String("a"));
    // and with the focus on the bar itself
    f.bar->setFocus();
    QTest::keyClick(f.bar.get(), Qt::Key_F2);
    EXPECT_EQ(f.clicks.last(), QLatin1String("GRABAR"));
    f.bar->setParent(nullptr);
}
