// The command bar's item model: capacity, adding and updating items, states,
// clicks, hover, function keys and caption fitting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <functional>

#include "platform/vb/VbError.h"
#include "ui/commandbar/UtilVekFixture.h"

using namespace uitest;

// Capacity is the highest index, not a number of items: 18 holds 19 items at 0 to 18. The 20th
// needs index 19, so capacity grows to 2 * 18 + 1 = 37, then to 75 and 151. Each size is checked
// both full and one item past full.
TEST(UtilVekModelo, CapacityGrowsTwoNPlusOneAndCellsFollow)
{
    BarraFixture f;
    f.bar->ClearItems();
    EXPECT_EQ(f.bar->Capacity(), 18);
    EXPECT_EQ(f.bar->CellsLoaded(), 18);
    // items added -> capacity after the last one
    const struct { int items; int capacidad; } casos[] = {{19, 18}, {20, 37}, {38, 37}, {39, 75}, {76, 75}, {77, 151}};
    // The count runs on from case to case, and each key is new, because a repeated key would
    // update an item instead of adding one.
    int añadidos = 0;
    for (const auto& c : casos) {
        while (añadidos < c.items)
            ASSERT_TRUE(f.bar->AddItem(QStringLiteral("K%1").arg(añadidos++), QStringLiteral("x")));
        EXPECT_EQ(f.bar->Capacity(), c.capacidad) << c.items;
        EXPECT_EQ(f.bar->CellsLoaded(), c.capacidad) << c.items;
        EXPECT_EQ(f.bar->Count(), c.items);
    }
    // cells are never unloaded; ClearItems keeps the capacity
    f.bar->ClearItems();
    EXPECT_EQ(f.bar->Count(), 0);
    EXPECT_EQ(f.bar->Capacity(), 151);
    // The bound is inclusive because CellsLoaded() is the highest cell index: 0 to 151 are 152
    // cells.
    for (int i = 0; i <= f.bar->CellsLoaded(); ++i)
        EXPECT_FALSE(f.bar->CeldaAt(i).pic.visible) << i;
}

// Growth from 18 passes 9727 and reaches 19455, which is full at 19456 items. The next step, 2 *
// 19455 + 1 = 38911, would exceed the 16-bit maximum of 32767, so one more add throws and leaves
// the count as it was.
TEST(UtilVekModelo, CapacityStopsAtTheSixteenBitLimit)
{
    BarraFixture f;
    f.bar->ClearItems();
    f.bar->SuspendLayout();
    for (int i = 0; i < 19456; ++i)
        f.bar->AddItem(QStringLiteral("K%1").arg(i), QString());
    EXPECT_EQ(f.bar->Capacity(), 19455);
    EXPECT_THROW(f.bar->AddItem(QStringLiteral("UNO_MAS"), QString()), vb::VbError);
    EXPECT_EQ(f.bar->Count(), 19456);
    // Emptied before the layout resumes, so that resuming finds no items to place.
    f.bar->ClearItems();
    f.bar->ResumeLayout();
}

// The default set has 19 items at fixed positions, on which the index arguments of other tests
// rest: NUEVO is 0, GRABAR 6, CERRAR 7 and IMPRESORA 16, while 4 is hidden.
TEST(UtilVekModelo, DefaultSetAndUpdatesInPlace)
{
    BarraFixture f;
    EXPECT_EQ(f.bar->Count(), 19);
    QStringList visibles;
    for (int i = 0; i < f.bar->Count(); ++i)
        if (f.bar->VisibleAt(i))
            visibles << f.bar->TagAt(i);
    EXPECT_EQ(visibles, QStringList({"NUEVO", "BORRAR", "REPORTE", "CONSULTAR", "CANCELAR", "GRABAR", "CERRAR"}));
    EXPECT_EQ(f.bar->CaptionAt(14), QLatin1String("Procesar con I.A."));
    EXPECT_EQ(f.bar->ToolTipAt(5), QLatin1String("Cancelar edicion en curso"));

    f.bar->SetItemEnabled(QStringLiteral("NUEVO"), false);
    // Keys match without regard to case or outer blanks, so this rewrites item 0 instead of adding
    // a twentieth; the stored tag takes the new spelling.
    EXPECT_TRUE(f.bar->AddItem(QStringLiteral("nuevo"), QStringLiteral("Otro")));
    EXPECT_EQ(f.bar->FindItem(QStringLiteral(" Nuevo ")), 0);
    EXPECT_EQ(f.bar->CaptionAt(0), QLatin1String("Otro"));
    EXPECT_EQ(f.bar->ToolTipAt(0), QLatin1String("Otro"));  // blank tooltip -> caption
    EXPECT_EQ(f.bar->TagAt(0), QLatin1String("nuevo"));
    EXPECT_FALSE(f.bar->EnabledAt(0));                     // an update keeps the enabled state
    EXPECT_EQ(f.bar->Count(), 19);

    EXPECT_FALSE(f.bar->AddItem(QStringLiteral("   "), QStringLiteral("x")));
    EXPECT_EQ(f.bar->Count(), 19);
    EXPECT_FALSE(f.bar->SetItemIcon(QStringLiteral("GRABAR"), QStringLiteral("x.png")));
}

// Captions depend on what the bar held before. After the five report items, the default set shows
// the report captions at 0 to 4 and its own caption, "Cancelar", only from index 5. Code that
// needs the plain default captions must start from a fresh bar.
TEST(UtilVekModelo, ReportSetAndCellTagsWinOverTheDefaultCaptions)
{
    BarraFixture f;
    f.bar->LoadDefaultItemsReportes();
    EXPECT_EQ(f.bar->Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(f.bar->VisibleAt(i) && f.bar->EnabledAt(i));
    f.bar->LoadDefaultItems();
    QStringList primeros;
    for (int i = 0; i < 6; ++i)
        primeros << f.bar->CaptionAt(i);
    EXPECT_EQ(primeros, QStringList({"Pantalla", "Impresora", "Consultar", "Compartir", "Cerrar", "Cancelar"}));
    f.bar->LoadVSCodeSample();
    EXPECT_EQ(f.bar->Count(), 6);
    EXPECT_EQ(f.bar->TagAt(2), QLatin1String("GIT"));
    EXPECT_EQ(f.bar->CaptionAt(2), QLatin1String("Source"));
}

TEST(UtilVekModelo, BadgesAttentionVisibilityAndActiveItem)
{
    BarraFixture f;
    // A negative badge is stored as 0.
    f.bar->SetItemBadge(QStringLiteral("GRABAR"), -5);
    EXPECT_EQ(f.bar->BadgeAt(6), 0);
    f.bar->SetItemBadge(QStringLiteral("grabar "), 7);
    EXPECT_EQ(f.bar->BadgeAt(6), 7);

    f.bar->SetItemAttention(QStringLiteral("GRABAR"), true);
    EXPECT_EQ(f.bar->AttentionColorAt(6), ui::RGB(220, 64, 64));
    // SetItemAviso and SetItemAttention work on one flag. Without a colour the item gets RGB(220,
    // 64, 64); a colour given here replaces it and stays stored after the flag is cleared.
    f.bar->SetItemAviso(QStringLiteral("GRABAR"), true, ui::RGB(1, 2, 3));
    EXPECT_EQ(f.bar->AttentionColorAt(6), ui::RGB(1, 2, 3));
    f.bar->SetItemAttention(QStringLiteral("GRABAR"), false);
    EXPECT_FALSE(f.bar->ItemAviso(QStringLiteral("GRABAR")));
    EXPECT_EQ(f.bar->AttentionColorAt(6), ui::RGB(1, 2, 3));
    EXPECT_FALSE(f.bar->ItemAttention(QStringLiteral("NOHAY")));

    // disabling or hiding the active item leaves none
    f.bar->SetActive(QStringLiteral("GRABAR"));
    EXPECT_EQ(f.bar->ActiveIndex(), 6);
    f.bar->SetItemEnabled(QStringLiteral("GRABAR"), false);
    EXPECT_EQ(f.bar->ActiveIndex(), -1);
    f.bar->SetActive(QStringLiteral("GRABAR"));  // not available
    EXPECT_EQ(f.bar->ActiveIndex(), -1);
    f.bar->SetActive(QStringLiteral("CERRAR"));
    f.bar->SetItemVisible(QStringLiteral("CERRAR"), false);
    EXPECT_EQ(f.bar->ActiveIndex(), -1);
    f.bar->SetActive(QStringLiteral("NUEVO"));
    f.bar->SetHoverIndex(1);
    // The event is sent straight to the bar, so no window needs real focus, and sendEvent returns
    // only after it is handled.
    QFocusEvent fuera(QEvent::FocusOut);
    QCoreApplication::sendEvent(f.bar.get(), &fuera);
    EXPECT_EQ(f.bar->ActiveIndex(), -1);
    EXPECT_EQ(f.bar->HoverIndex(), -1);
    // SetActive only marks an item; unlike ClickItem it raises no click.
    EXPECT_TRUE(f.clicks.isEmpty());
}

TEST(UtilVekModelo, FunctionKeysRaiseClickForAvailableItems)
{
    BarraFixture f;
    struct Caso {
        const char* que;
        std::function<void(UtilVek&)> prepara;
        int tecla;
        const char* esperado;  // "" = nothing raised
    };
    // Function key codes are 111 plus the key's number, so F2 is 113. Esc tries CANCELAR, then
    // CERRAR, and raises nothing if neither is both visible and enabled. A disabled item blocks
    // its key, but a disabled bar does not, although it does block ClickItem.
    const Caso casos[] = {
        {"Esc", {}, 27, "CANCELAR"},
        {"Esc sin CANCELAR", [](UtilVek& b) { b.SetItemVisible(QStringLiteral("CANCELAR"), false); }, 27, "CERRAR"},
        {"Esc sin ninguno",
         [](UtilVek& b) {
             b.SetItemVisible(QStringLiteral("CANCELAR"), false);
             b.SetItemEnabled(QStringLiteral("CERRAR"), false);
         },
         27, ""},
        {"F2", {}, 113, "GRABAR"},
        {"F2 deshabilitado", [](UtilVek& b) { b.SetItemEnabled(QStringLiteral("GRABAR"), false); }, 113, ""},
        {"F2 con la barra deshabilitada", [](UtilVek& b) { b.setEnabledBarra(false); }, 113, "GRABAR"},
        {"F3", {}, 114, "NUEVO"},
        {"F4", {}, 115, "REPORTE"},
        {"F5", {}, 116, "CONSULTAR"},
        {"F6 oculto", {}, 117, ""},
        {"F6 visible", [](UtilVek& b) { b.SetItemVisible(QStringLiteral("PLANILLA"), true); }, 117, "PLANILLA"},
        {"F10", {}, 121, "BORRAR"},
        {"F9", {}, 120, ""},
        {"Enter", {}, 13, ""},
    };
    for (const Caso& c : casos) {
        // Earlier cases hide or disable items and the bar, so both are reset before each case.
        f.bar->LoadDefaultItems();
        f.bar->setEnabledBarra(true);
        // Calling an empty std::function would throw, so cases without preparation are skipped
        // here.
        if (c.prepara)
            c.prepara(*f.bar);
        f.clicks.clear();
        // A separate variable is passed so that the check below can show that KeyAnalisis leaves
        // the key code unchanged.
        int tecla = c.tecla;
        f.bar->KeyAnalisis(tecla);
        EXPECT_EQ(tecla, c.tecla) << c.que;
        EXPECT_EQ(f.clicks, *c.esperado ? QStringList{QLatin1String(c.esperado)} : QStringList()) << c.que;
        // A click raised by a key does not make its item active, whereas ClickItem does.
        EXPECT_EQ(f.bar->ActiveIndex(), -1) << c.que;
    }
}

TEST(UtilVekModelo, ClicksHoverAndCheckableItems)
{
    BarraFixture f;
    f.bar->ClickItem(6);
    EXPECT_EQ(f.clicks, QStringList{"GRABAR"});
    EXPECT_EQ(f.bar->ActiveIndex(), 6);
    f.bar->ClickItem(4);   // hidden
    f.bar->ClickItem(40);  // no item
    EXPECT_EQ(f.clicks.size(), 1);

    // a disabled bar takes no click and hovers nothing
    f.bar->SetHoverIndex(3);
    EXPECT_EQ(f.bar->HoverIndex(), 3);
    // Text is converted to a Boolean. Disabling also drops the current hover, and text that cannot
    // be converted throws and leaves the old state in place.
    f.bar->setEnabledBarra(QStringLiteral("False"));
    EXPECT_EQ(f.bar->HoverIndex(), -1);
    f.bar->SetHoverIndex(3);
    EXPECT_EQ(f.bar->HoverIndex(), -1);
    f.bar->ClickItem(3);
    EXPECT_EQ(f.clicks.size(), 1);
    EXPECT_THROW(f.bar->setEnabledBarra(QStringLiteral("quizas")), vb::VbError);
    EXPECT_FALSE(f.bar->Enabled().toBool());
    // -1 counts as True; the bar must be enabled again for the clicks below.
    f.bar->setEnabledBarra(-1);

    // the printer item keeps its check state in ImpresoraChecked
    f.bar->SetItemVisible(QStringLiteral("IMPRESORA"), true);
    // Clicking a checkable item flips its mark, here from false to true, and raises both
    // CheckClick, with the caption, and the ordinary click, with the key.
    f.bar->ClickItem(16);
    EXPECT_TRUE(f.bar->ImpresoraChecked());
    ASSERT_EQ(f.checks.size(), 1);
    EXPECT_EQ(f.checks.at(0), qMakePair(true, QStringLiteral("Impresora")));
    EXPECT_EQ(f.clicks.last(), QLatin1String("IMPRESORA"));
    EXPECT_EQ(f.bar->ActiveIndex(), 16);

    // Taking away the checkable state also clears the mark, and later attempts to set the mark are
    // ignored.
    f.bar->SetItemCheckable(QStringLiteral("impresora "), false);
    EXPECT_FALSE(f.bar->ImpresoraCheckable());
    EXPECT_FALSE(f.bar->ImpresoraChecked());
    f.bar->SetItemChecked(QStringLiteral("IMPRESORA"), true);  // not checkable
    EXPECT_FALSE(f.bar->ItemChecked(QStringLiteral("IMPRESORA")));

    // an update without bCheckable clears the check state of an ordinary item
    f.bar->AddItem(QStringLiteral("FILTRO"), QStringLiteral("Filtro"), QString(), true);
    f.bar->SetItemChecked(QStringLiteral("FILTRO"), true);
    EXPECT_TRUE(f.bar->ItemChecked(QStringLiteral("FILTRO")));
    f.bar->AddItem(QStringLiteral("FILTRO"), QStringLiteral("Filtro"));
    EXPECT_FALSE(f.bar->ItemCheckable(QStringLiteral("FILTRO")));
    EXPECT_FALSE(f.bar->ItemChecked(QStringLiteral("FILTRO")));
}

TEST(UtilVekModelo, AClickHandlerMayEmptyTheBarAndItsErrorsAreIgnored)
{
    BarraFixture f;
    // The fixture's recorder was connected first and Qt calls slots in connection order, so each
    // key is recorded before this handler throws or empties the bar. ClickItem must therefore not
    // rely on the item still existing once the signal returns.
    QObject::connect(f.bar.get(), &UtilVek::click, f.bar.get(), [&](QString& k) {
        if (k == QLatin1String("CERRAR"))
            f.bar->ClearItems();
        if (k == QLatin1String("GRABAR"))
            throw vb::VbError(5, QStringLiteral("falla del formulario"));
    });
    EXPECT_NO_THROW(f.bar->ClickItem(6));
    f.bar->ClickItem(7);
    EXPECT_EQ(f.bar->Count(), 0);
    EXPECT_EQ(f.clicks, QStringList({"GRABAR", "CERRAR"}));
}

TEST(UtilVekModelo, FitCaptionCutsWithDotsOnOneLine)
{
    BarraFixture f;
    const QString largo = QStringLiteral("Unidad de\r\nNegocio");
    const float entero = 10000;
    // Carriage return and line feed each become one blank, hence the two blanks in the result.
    EXPECT_EQ(f.bar->FitCaption(0, largo, entero), QLatin1String("Unidad de  Negocio"));
    const QString corto = f.bar->FitCaption(0, largo, 600);
    EXPECT_TRUE(corto.endsWith(QLatin1String("..."))) << corto.toStdString();
    // Without its three dots, the cut caption must be a plain prefix of the one-line text.
    EXPECT_TRUE(QStringLiteral("Unidad de  Negocio").startsWith(corto.chopped(3)));
    EXPECT_FALSE(corto.contains(QLatin1Char('\n')));
    // A width too small even for the dots still yields the dots, while a caption of only blanks
    // and line breaks yields an empty string.
    EXPECT_EQ(f.bar->FitCaption(0, largo, 1), QLatin1String("..."));
    EXPECT_EQ(f.bar->FitCaption(0, QStringLiteral(" \r\n "), 1000), QString());
}
