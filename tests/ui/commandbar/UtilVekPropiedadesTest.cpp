// The command bar's colour styles and colour arithmetic, its properties with
// their limits and notifications, and its saved settings.
#include <gtest/gtest.h>

#include "platform/vb/VbError.h"
#include "ui/commandbar/UtilVekFixture.h"

using namespace uitest;
using ui::RGB;

// The bar's colours come from a style number, and any number outside 1 to 5 tried here (0 and 9)
// falls back to style 2. ApplyColorStyle raises no PropertyChanged, unlike setEstilo.
TEST(UtilVekEstilos, ColourStylesAndArithmetic)
{
    BarraFixture f;
    const struct { int pedido, estilo; ui::OleColor normal, activo, barra; } estilos[] = {
        {1, 1, RGB(96, 138, 204), RGB(20, 78, 170), RGB(170, 205, 245)},
        {2, 2, RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)},
        {3, 3, RGB(160, 155, 135), RGB(130, 125, 105), RGB(70, 70, 70)},
        {4, 4, RGB(135, 133, 150), RGB(105, 103, 125), RGB(35, 75, 150)},
        {5, 5, RGB(122, 122, 122), RGB(88, 88, 88), RGB(212, 212, 212)},
        {0, 2, RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)},
        {9, 2, RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)},
    };
    for (const auto& e : estilos) {
        f.avisos.clear();
        f.bar->ApplyColorStyle(e.pedido);
        EXPECT_EQ(f.bar->Estilo(), e.estilo) << e.pedido;
        EXPECT_EQ(f.bar->NormalBackColor(), e.normal) << e.pedido;
        EXPECT_EQ(f.bar->ActiveBackColor(), e.activo) << e.pedido;
        EXPECT_EQ(f.bar->ActiveBarColor(), e.barra) << e.pedido;
        EXPECT_TRUE(f.avisos.isEmpty());
    }

    // The amount is added to each channel and the result held within 0 to 255: 250 + 28 = 278
    // becomes 255, and 10 - 16 = -6 becomes 0.
    const struct { ui::OleColor c; int d; ui::OleColor r; } sombras[] = {
        {RGB(10, 250, 128), 28, RGB(38, 255, 156)},
        {RGB(10, 250, 128), -16, RGB(0, 234, 112)},
        {RGB(42, 42, 42), 28, RGB(70, 70, 70)},
    };
    for (const auto& s : sombras)
        EXPECT_EQ(UtilVek::ShadeColor(s.c, s.d), s.r);
    // For greys the limit lies between 204 and 205: only the latter counts as light.
    EXPECT_TRUE(UtilVek::IsLightColor(RGB(205, 205, 205)));
    EXPECT_FALSE(UtilVek::IsLightColor(RGB(204, 204, 204)));

    // captions-only with a light background falls back to the style's colours
    f.bar->ApplyColorStyle(5);
    // Set after the style, because applying a style would overwrite it. While SoloTitulo is off,
    // the light colour serves for the active item too.
    f.bar->setNormalBackColor(RGB(240, 240, 240));
    EXPECT_EQ(f.bar->EffectiveNormalColor(), RGB(240, 240, 240));
    EXPECT_EQ(f.bar->EffectiveActiveColor(), RGB(240, 240, 240));
    f.bar->setSoloTitulo(true);
    EXPECT_EQ(f.bar->EffectiveNormalColor(), RGB(122, 122, 122));
    EXPECT_EQ(f.bar->EffectiveActiveColor(), RGB(88, 88, 88));
    // This equals the effective normal colour raised by 28 per channel: 122 + 28 = 150.
    EXPECT_EQ(f.bar->BorderLineColor(), RGB(150, 150, 150));

    // Without captions the items are 600 high, with them 520. The call replaces the normal colour
    // but leaves the style number at 5.
    f.bar->AplicarEstiloVSCode(false);
    EXPECT_EQ(f.bar->ItemHeight(), 600);
    EXPECT_FALSE(f.bar->ShowCaptions());
    f.bar->AplicarEstiloVSCode();
    EXPECT_EQ(f.bar->ItemHeight(), 520);
    EXPECT_TRUE(f.bar->ShowCaptions());
    EXPECT_EQ(f.bar->NormalBackColor(), RGB(52, 52, 52));
    EXPECT_EQ(f.bar->Estilo(), 5);
}

// The environment and the INI file must be in place before the bar is built, since its constructor
// reads them. The section for user and database wins over the one for the user alone: its Styles=2
// gives style 3, while the other's 150 would have given 2.
TEST(UtilVekEstilos, NewBarTakesTheConfiguredStyleAndIniFont)
{
    AppFolder app;
    testsupport::EnvScope user("USERNAME", QStringLiteral("ana"));
    testsupport::EnvScope db("QRB_DBNAME", QStringLiteral("Empresa1"));
    app.write(QStringLiteral("HQ742VT.INI"),
              QStringLiteral("[ANAStyles]\nStyles=150\n[ANA_EMPRESA1Styles]\nStyles=2\n"
                             "[ANA_EMPRESA1Font]\nFont=DejaVu Sans\n"));
    UtilVek bar;
    EXPECT_EQ(bar.Estilo(), 3);
    EXPECT_EQ(bar.NormalBackColor(), RGB(160, 155, 135));
    EXPECT_EQ(bar.CeldaAt(0).fontName, QLatin1String("DejaVu Sans"));
    bar.setTheme(1);  // the value is not used
    EXPECT_EQ(bar.Estilo(), 3);
    // The name is trimmed and takes the place of USERNAME in the lookup, and the bar is restyled
    // at once.
    bar.setContextUserName(QStringLiteral(" pepe "));
    EXPECT_EQ(bar.ContextUserName(), QLatin1String("pepe"));
    EXPECT_EQ(bar.Estilo(), 2);  // nothing for pepe: the first "...Styles" section, 150 -> 2
}

// All cases run in order on one bar and keep what earlier ones set, so reordering them can break
// them. "IconSize 0", for example, expects the 32 pixels left by "IconSize 480", and
// "AutoOrientacion" expects the true left by "Horizontal".
TEST(UtilVekPropiedades, LimitsAndNotifications)
{
    BarraFixture f;
    // The expected avisos are compared as a whole list, so number and order of the notifications
    // matter as well as their names.
    struct Caso {
        const char* que;
        std::function<void(UtilVek&)> escribe;
        std::function<QVariant(UtilVek&)> lee;
        QVariant esperado;
        QStringList avisos;
    };
    // Sizes are in twips, 15 to a pixel: 24 pixels read back as 360, and 480 as 32 pixels. An icon
    // of 0 pixels becomes 630, that is 42 pixels, whereas an IconSize of 0 is ignored without a
    // notification. Setters that correct a value, or receive the one already held, still notify.
    // The alternative names SeparacionBotones, TopBotones and TamanoIcono notify twice, the main
    // property first.
    const Caso casos[] = {
        {"ItemHeight 300", [](UtilVek& b) { b.setItemHeight(300); }, [](UtilVek& b) { return b.ItemHeight(); }, 480.0f,
         {"ItemHeight"}},
        {"ItemHeight 480", [](UtilVek& b) { b.setItemHeight(480); }, [](UtilVek& b) { return b.ItemHeight(); }, 480.0f,
         {"ItemHeight"}},
        {"ButtonGap -500", [](UtilVek& b) { b.setButtonGap(-500); }, [](UtilVek& b) { return b.ItemGap(); }, -300.0f,
         {"ButtonGap"}},
        {"SeparacionBotones", [](UtilVek& b) { b.setSeparacionBotones(25); },
         [](UtilVek& b) { return b.property("ButtonGap"); }, 25.0f, {"ButtonGap", "SeparacionBotones"}},
        {"TopBotones", [](UtilVek& b) { b.setTopBotones(50); }, [](UtilVek& b) { return b.TopOffset(); }, 50.0f,
         {"TopOffset", "TopBotones"}},
        {"TamanoIcono", [](UtilVek& b) { b.setTamanoIcono(24); }, [](UtilVek& b) { return b.IconSize(); }, 360.0f,
         {"IconPx", "TamanoIcono"}},
        {"IconPx 0", [](UtilVek& b) { b.setIconPx(0); }, [](UtilVek& b) { return b.IconSize(); }, 630.0f, {"IconPx"}},
        {"IconSize 480", [](UtilVek& b) { b.setIconSize(480); }, [](UtilVek& b) { return b.IconPx(); }, 32,
         {"IconSize"}},
        {"IconSize 0", [](UtilVek& b) { b.setIconSize(0); }, [](UtilVek& b) { return b.IconPx(); }, 32, {}},
        {"GroupGap -5", [](UtilVek& b) { b.setGroupGap(-5); }, [](UtilVek& b) { return b.GroupGap(); }, 0.0f,
         {"GroupGap"}},
        {"GroupBreakTag", [](UtilVek& b) { b.setGroupBreakTag(QStringLiteral("  grabar ")); },
         [](UtilVek& b) { return b.GroupBreakAfterTag(); }, QStringLiteral("GRABAR"), {"GroupBreakTag"}},
        {"ImageFolder", [](UtilVek& b) { b.setImageFolder(QStringLiteral(" C:\\Kelo\\img ")); },
         [](UtilVek& b) { return b.ImageFolder(); }, QStringLiteral("C:\\Kelo\\img\\"), {"ImageFolder"}},
        {"ImageFolder blancos", [](UtilVek& b) { b.setImageFolder(QStringLiteral("   ")); },
         [](UtilVek& b) { return b.ImageFolder(); }, QString(), {"ImageFolder"}},
        {"Estilo 7", [](UtilVek& b) { b.setEstilo(7); }, [](UtilVek& b) { return b.Estilo(); }, 2, {"Estilo"}},
        {"Estilo 4", [](UtilVek& b) { b.setEstilo(4); }, [](UtilVek& b) { return b.property("Theme"); }, 4,
         {"Estilo"}},
        {"Theme 4", [](UtilVek& b) { b.setProperty("Theme", 4); }, [](UtilVek& b) { return b.Estilo(); }, 1,
         {"Theme"}},
        {"ImpresoraChecked sin checkable",
         [](UtilVek& b) {
             b.setImpresoraCheckable(false);
             // Refused because the item is no longer checkable, so only ImpresoraCheckable is
             // notified.
             b.setImpresoraChecked(true);
         },
         [](UtilVek& b) { return b.ImpresoraChecked(); }, false, {"ImpresoraCheckable"}},
        {"CompartirChecked", [](UtilVek& b) {
             b.setCompartirCheckable(true);
             b.setCompartirChecked(true);
             // This clears the mark as well, but no second CompartirChecked notification tells of
             // it.
             b.setCompartirCheckable(false);
         },
         [](UtilVek& b) { return b.CompartirChecked(); }, false,
         {"CompartirCheckable", "CompartirChecked", "CompartirCheckable"}},
        {"Horizontal", [](UtilVek& b) { b.setHorizontal(true); }, [](UtilVek& b) { return b.AutoOrientacion(); },
         false, {"Horizontal"}},
        {"AutoOrientacion", [](UtilVek& b) { b.setAutoOrientacion(true); },
         [](UtilVek& b) { return b.Horizontal(); }, true, {"AutoOrientacion"}},
        {"ConTitulo 0", [](UtilVek& b) { b.setConTitulo(0); }, [](UtilVek& b) { return b.ShowCaptions(); }, false,
         {"ConTitulo"}},
        {"DebugMode", [](UtilVek& b) { b.setDebugMode(true); }, [](UtilVek& b) { return b.DebugMode(); }, true,
         {"DebugMode"}},
        {"ConsultaVisible", [](UtilVek& b) { b.setProperty("ConsultaVisible", false); },
         [](UtilVek& b) { return b.property("consultarVisible"); }, false, {"ConsultaVisible"}},
        {"CajaEnabled", [](UtilVek& b) { b.setProperty("CajaEnabled", true); },
         [](UtilVek& b) { return b.property("CajaEnabled"); }, false, {"CajaEnabled"}},
        {"GrabarEnabled en barra vacia",
         [](UtilVek& b) {
             b.ClearItems();
             // Writing a button property on an empty bar first loads the default set, so that
             // there is a GRABAR to disable; the count of 19 at the end rests on this.
             b.setProperty("GrabarEnabled", QStringLiteral("Falso"));
         },
         [](UtilVek& b) { return b.ItemEnabled(QStringLiteral("GRABAR")); }, false, {"GrabarEnabled"}},
    };
    for (const Caso& c : casos) {
        f.avisos.clear();
        c.escribe(*f.bar);
        EXPECT_EQ(c.lee(*f.bar), c.esperado) << c.que;
        EXPECT_EQ(f.avisos, c.avisos) << c.que;
    }
    // a value that is no Boolean fails before any change
    f.avisos.clear();
    // The value is converted before anything is touched, so the item stays visible and nothing is
    // notified.
    EXPECT_THROW(f.bar->setNuevoVisible(QStringLiteral("tal vez")), vb::VbError);
    EXPECT_TRUE(f.bar->ItemVisible(QStringLiteral("NUEVO")));
    EXPECT_TRUE(f.avisos.isEmpty());
    EXPECT_EQ(f.bar->Count(), 19);  // the empty bar took the default set
}

namespace {

// Builds a bag of saved settings from name and value pairs, so that each case can list just the
// settings it needs; a name left out makes the bar use its load default.
BolsaPropiedades bolsa(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    BolsaPropiedades b;
    for (const auto& [k, v] : valores)
        b.WriteProperty(QString::fromLatin1(k), v);
    return b;
}

} // namespace

TEST(UtilVekPropiedades, SavedSettingsLoadWithTheirPrecedence)
{
    struct Caso {
        const char* que;
        BolsaPropiedades b;
        float alto, gap, top;
        int px;
        bool titulos;
    };
    // ButtonGap wins over SeparacionBotones, and ConTitulo over ShowCaptions. A stored ItemGap of
    // 30 loads as 0, but 45 is kept. IconSize 600 gives 600 / 15 = 40 pixels. With no icon setting
    // the size is 32, although a new bar has 42, which is also what TamanoIcono 0 and EstiloVSCode
    // give. The gap is held at -300 as in the setter, but a height of 300 is taken as it is, below
    // the setter's minimum of 480.
    const Caso casos[] = {
        {"vacia", {}, 600, 0, 10, 32, true},
        {"ItemGap 30", bolsa({{"ItemGap", 30}}), 600, 0, 10, 32, true},
        {"ItemGap 45", bolsa({{"ItemGap", 45}}), 600, 45, 10, 32, true},
        {"ButtonGap y Separacion", bolsa({{"ButtonGap", 12}, {"SeparacionBotones", 20}}), 600, 12, 10, 32, true},
        {"solo Separacion", bolsa({{"separacionbotones", 20}}), 600, 20, 10, 32, true},
        {"ButtonGap -1000", bolsa({{"ButtonGap", -1000}}), 600, -300, 10, 32, true},
        {"ShowCaptions y ConTitulo", bolsa({{"ShowCaptions", false}, {"ConTitulo", true}}), 600, 0, 10, 32, true},
        {"ShowCaptions solo", bolsa({{"ShowCaptions", false}}), 600, 0, 10, 32, false},
        {"TopBotones", bolsa({{"TopBotones", 50}}), 600, 0, 50, 32, true},
        {"IconSize 600", bolsa({{"IconSize", 600}}), 600, 0, 10, 40, true},
        {"TamanoIcono 0", bolsa({{"TamanoIcono", 0}}), 600, 0, 10, 42, true},
        {"ItemHeight 300 sin limite", bolsa({{"ItemHeight", 300}}), 300, 0, 10, 32, true},
        {"EstiloVSCode", bolsa({{"EstiloVSCode", true}, {"ShowCaptions", false}}), 600, 0, 10, 42, false},
    };
    for (const Caso& c : casos) {
        // A fresh bar for each case keeps one bag's settings from reaching the next.
        BarraFixture f;
        f.bar->ReadProperties(c.b);
        EXPECT_EQ(f.bar->ItemHeight(), c.alto) << c.que;
        EXPECT_EQ(f.bar->ItemGap(), c.gap) << c.que;
        EXPECT_EQ(f.bar->TopOffset(), c.top) << c.que;
        EXPECT_EQ(f.bar->IconPx(), c.px) << c.que;
        EXPECT_EQ(f.bar->IconSize(), c.px * 15.0f) << c.que;
        EXPECT_EQ(f.bar->ShowCaptions(), c.titulos) << c.que;
        EXPECT_EQ(f.bar->Count(), 19) << c.que;
    }

    // derived at load: style from the configuration, image folder from the INI
    BarraFixture f;
    // Written after the bar was built: the image folder is looked up again on each ReadProperties,
    // not just in the constructor.
    f.app.write(QStringLiteral("hq742vt.ini"), QStringLiteral("[KeloGestion]\nPathSistema=D:\\Kelo\n"));
    f.bar->ReadProperties(bolsa({{"Estilo", 5},
                                 {"ImageFolder", QStringLiteral("X:\\otra")},
                                 {"ImpresoraCheckable", false},
                                 {"ImpresoraChecked", true},
                                 {"ConsultarVisible", false},
                                 {"CajaVisible", true},
                                 {"DebugMode", true}}));
    // The stored Estilo 5 and the stored ImageFolder are both passed over in favour of the
    // configuration.
    EXPECT_EQ(f.bar->Estilo(), 1);
    EXPECT_EQ(f.bar->ImageFolder(), QLatin1String("D:\\Kelo\\img_menu\\"));
    EXPECT_FALSE(f.bar->ImpresoraCheckable());
    // Loading takes the mark as stored, even for an item that is not checkable;
    // setImpresoraChecked would have refused it.
    EXPECT_TRUE(f.bar->ImpresoraChecked());
    EXPECT_FALSE(f.bar->ItemVisible(QStringLiteral("CONSULTAR")));
    // A stored visibility does not create an item that the default set lacks.
    EXPECT_EQ(f.bar->FindItem(QStringLiteral("CAJA")), -1);
    EXPECT_TRUE(f.bar->DebugMode());

    f.app.write(QStringLiteral("hq742vt.ini"), QString());
    f.bar->ReadProperties(BolsaPropiedades());
    // With no PathSistema in the INI file, the application folder serves as the base.
    EXPECT_EQ(f.bar->ImageFolder(), f.app.path() + QLatin1String("\\img_menu\\"));

    EXPECT_THROW(f.bar->ReadProperties(bolsa({{"Enabled", QStringLiteral("nunca")}})), vb::VbError);
}

// Saving and loading use different defaults for some settings, so a value left out of the bag may
// come back changed. Button states are written whatever their value, even for CAJA, which has no
// item in the default set and is saved as false.
TEST(UtilVekPropiedades, SavingWritesOnlyWhatDiffersAndEveryButton)
{
    BarraFixture f;
    f.bar->setItemHeight(520);
    BolsaPropiedades b;
    f.bar->WriteProperties(b);
    QStringList nombres = b.nombres();
    EXPECT_FALSE(b.contiene(QStringLiteral("ItemHeight")));
    EXPECT_TRUE(b.contiene(QStringLiteral("IconSize")));  // 630 differs from 480
    EXPECT_EQ(b.ReadProperty(QStringLiteral("IconPx")).toInt(), 42);
    EXPECT_EQ(b.ReadProperty(QStringLiteral("CajaEnabled")), QVariant(false));
    EXPECT_EQ(b.ReadProperty(QStringLiteral("CajaVisible")), QVariant(false));
    EXPECT_EQ(b.ReadProperty(QStringLiteral("ConsultarVisible")), QVariant(true));
    // This list search is case-sensitive, so the small first letter is part of the saved name;
    // lookups in the bag ignore case.
    EXPECT_TRUE(nombres.contains(QLatin1String("consultarEnabled")));
    EXPECT_EQ(nombres.last(), QLatin1String("CausVisible"));
    // The filter matches any name containing "Enabled", so the bar's own setting would make it 24
    // if it were stored.
    EXPECT_EQ(nombres.filter(QStringLiteral("Enabled")).size(), 23);  // the bar's own Enabled is the default

    // 520 is not stored and comes back as 600; 600 survives
    UtilVek otra;
    otra.ReadProperties(b);
    EXPECT_EQ(otra.ItemHeight(), 600);
    // 600 differs from the 520 that saving treats as the default, so this time the height is
    // written.
    f.bar->setItemHeight(600);
    f.bar->SetItemVisible(QStringLiteral("PLANILLA"), true);
    BolsaPropiedades b2;
    f.bar->WriteProperties(b2);
    // The trip through JSON must keep numbers and Booleans usable, because the third bar is loaded
    // from the copy alone.
    const BolsaPropiedades copia = BolsaPropiedades::fromJson(b2.toJson());
    UtilVek tercera;
    tercera.ReadProperties(copia);
    EXPECT_EQ(tercera.ItemHeight(), 600);
    // PLANILLA is hidden in the default set, so true can only have come from the bag. The same
    // holds for the 42 pixels below, as an empty bag gives 32.
    EXPECT_TRUE(tercera.ItemVisible(QStringLiteral("PLANILLA")));
    EXPECT_EQ(tercera.IconPx(), 42);
}

TEST(UtilVekEstilos, TheFormStyleEngineStylesTheBar)
{
    AppFolder app;
    QWidget form;
    form.setObjectName(QStringLiteral("FrmArtAlta"));
    // The form owns the bar as its parent and deletes it, so there is no delete here.
    auto* bar = new UtilVek(&form);
    bar->setObjectName(QStringLiteral("UtilVek1"));
    QStringList avisos;
    // Connected after construction, so the list holds only what the style call raises.
    QObject::connect(bar, &UtilVek::PropertyChanged, [&](const QString& n) { avisos << n; });
    AplicarEstilo(&form, true, 2);
    // The engine's style 2 becomes the bar's style 3, the same step as Styles=2 in the INI file.
    // It arrives through the Theme property, so Theme is notified and Estilo is not.
    EXPECT_EQ(bar->Estilo(), 3);
    EXPECT_EQ(bar->NormalBackColor(), RGB(160, 155, 135));
    EXPECT_EQ(avisos, QStringList{"Theme"});
}
