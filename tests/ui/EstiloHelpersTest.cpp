// The style engine's small colour and control helpers.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QHeaderView>
#include <QTabWidget>

#include "ui/UiTestSupport.h"

using namespace uitest;

// Styles 0 to 4 map to the next bar number; a number outside that range, negative or too large,
// falls back to 2, the bar that style 1 has. Both functions run over the same table, so a change
// to the mapping in one has to be made in the other too.
TEST(IndicePaleta, MapsStyleNumbersToBarStyles)
{
    const struct { int estilo, barra; } casos[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {7, 2}, {-1, 2}, {99, 2}};
    for (const auto& c : casos) {
        EXPECT_EQ(IndicePaleta(c.estilo), c.barra) << c.estilo;
        EXPECT_EQ(ModUtilVekBar::MapStyleNumber(c.estilo), c.barra) << c.estilo;
    }
}

// The channels are weighed and the sum compared with 140, dark being strictly below. Red counts
// 0.299: taking it from 140 to 139 with the others at 140 gives 139.701, which is dark, while
// three times 140 gives exactly 140, which is not. A system colour is weighed as the raw number it
// is and comes out dark.
TEST(EsColorOscuro, WeighsTheChannelsAndLeavesSystemColoursUnresolved)
{
    const struct { ui::OleColor color; bool oscuro; } casos[] = {
        {ui::vbWhite, false},
        {ui::vbBlack, true},
        {rgb(0, 0, 128), true},         // dark blue
        {rgb(255, 255, 0), false},      // yellow
        {rgb(140, 140, 140), false},    // exactly 140 is not below
        {rgb(139, 140, 140), true},     // 139.701
        {rgb(126, 191, 142), false},    // the accept tint of the default look
        {ui::vbButtonFace, true},       // &H8000000F: channels come out negative
    };
    for (const auto& c : casos)
        EXPECT_EQ(EsColorOscuro(c.color), c.oscuro) << std::hex << c.color;
}

// Each channel is from + factor * (to - from), computed on its own. The factor runs from 0, the
// first colour unchanged, to 1, the second one.
TEST(MezclaColor, MixesEachChannelAndRoundsHalfToEven)
{
    const ui::OleColor cara = rgb(224, 229, 234);
    EXPECT_EQ(MezclaColor(cara, kVerdeAceptar, kFactorMezcla), rgb(126, 191, 142));
    EXPECT_EQ(MezclaColor(cara, kRojoCancelar, kFactorMezcla), rgb(209, 134, 137));
    EXPECT_EQ(MezclaColor(rgb(10, 20, 30), rgb(200, 100, 0), 0.0f), rgb(10, 20, 30));
    // Both ends must come back exact, with no rounding drift in a channel that falls, such as blue
    // going from 30 to 0.
    EXPECT_EQ(MezclaColor(rgb(10, 20, 30), rgb(200, 100, 0), 1.0f), rgb(200, 100, 0));
    // 0 + 0.5 * 1 = 0.5 -> 0; 0 + 0.5 * 3 = 1.5 -> 2; 0 + 0.5 * 5 = 2.5 -> 2
    EXPECT_EQ(MezclaColor(rgb(0, 0, 0), rgb(1, 3, 5), 0.5f), rgb(0, 2, 2));
}

// The result is 2 for a cancel button, 1 for an accept button and 0 for neither. The tests run in
// the order of the test's name and the first that applies decides, so reordering them changes the
// type of captions such as "Grabar y Salir", which holds a word of both kinds.
TEST(TipoBoton, CancelThenDefaultThenAcceptWordsThenCancelWords)
{
    const struct { const char* caption; bool cancel; bool isDefault; int tipo; } casos[] = {
        {"&Aceptar", true, false, 2},         // Cancel property wins over the caption
        {"&Buscar", false, true, 1},          // the default button
        {"&Aceptar", false, false, 1},
        {"Cargar", false, false, 1},
        {"&Guardar", false, false, 1},
        {"Confirmar pedido", false, false, 1},
        {"Conectar", false, false, 1},
        {"Grabar y Salir", false, false, 1},  // accept words are tested first
        {"&Cancelar", false, false, 2},
        {"Borrar", false, false, 2},
        {"Eliminar fila", false, false, 2},
        {"&Salir", false, false, 2},
        {"cerrar", false, false, 2},
        {"Ca&ncelar", false, false, 0},       // the ampersand splits the word
        {"F9 &Ejecutar", false, false, 0},
    };
    for (const auto& c : casos) {
        QPushButton b(QString::fromUtf8(c.caption));
        // QPushButton has no Cancel property of its own, so this adds a dynamic one. It is set
        // just for the rows that need it; the others check a button that lacks the property
        // altogether.
        if (c.cancel)
            b.setProperty("Cancel", true);
        b.setDefault(c.isDefault);
        EXPECT_EQ(TipoBoton(&b), c.tipo) << c.caption;
    }
}

// The search climbs from a control through its containers and gives up after fifteen. It starts at
// the container, not at the control itself, which is why the tab control does not count as being
// on a tab.
TEST(EstaEnSSTab, FindsATabAmongTheFirstFifteenContainers)
{
    QWidget form;
    auto* tab = new QTabWidget(&form);
    auto* page = new QWidget;
    tab->addTab(page, QStringLiteral("A"));
    auto* frameOnTab = new QGroupBox(page);
    auto* frameOnForm = new QGroupBox(&form);
    EXPECT_TRUE(EstaEnSSTab(frameOnTab));
    EXPECT_FALSE(EstaEnSSTab(frameOnForm));
    EXPECT_FALSE(EstaEnSSTab(tab));
    // QTabWidget puts its pages inside an inner stacked widget. Container skips both the page and
    // that stack, so they use up none of the fifteen steps.
    EXPECT_EQ(ui::Container(frameOnTab), tab);

    // A chain of frames on the tab: the tab is container number depth + 1.
    auto chainOn = [&](int depth) {
        QWidget* parent = page;
        // Each turn nests one more frame. With depth 14 the check box has 14 frames above it and
        // then the tab, the 15th; one frame more pushes the tab out of reach.
        for (int i = 0; i < depth; ++i)
            parent = new QGroupBox(parent);
        return new QCheckBox(parent);
    };
    EXPECT_TRUE(EstaEnSSTab(chainOn(14)));   // the tab is the 15th container
    EXPECT_FALSE(EstaEnSSTab(chainOn(15)));  // the 16th is not looked at
}

TEST(ControlProperties, QtWidgetsReadAsTheSuitesControlKinds)
{
    FormPrueba t;
    const struct { QWidget* w; const char* tipo; } casos[] = {
        {t.Label1, "Label"},       {t.Text1, "TextBox"},          {t.Combo1, "ComboBox"},
        {t.List1, "ListBox"},      {t.Check1, "CheckBox"},        {t.Option1, "OptionButton"},
        {t.Frame1, "Frame"},       {t.SSTab1, "SSTab"},           {t.CmdAceptar, "CommandButton"},
        {t.MSFlexGrid1, "MSFlexGrid"}, {t.ListView1, "ListView"}, {t.UtilVek1, "UtilVek"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ui::TypeName(c.w), QLatin1String(c.tipo)) << c.w->objectName().toStdString();

    // The controls of the form: nested ones included, inner parts of
    // controls and of user controls not.
    const QList<QWidget*> controles = ui::Controls(t.form.get());
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(t.Text2), static_cast<QWidget*>(t.Frame2), static_cast<QWidget*>(t.Check2),
                       static_cast<QWidget*>(t.UtilVekBar1), static_cast<QWidget*>(t.MSFlexGrid1)})
        EXPECT_TRUE(controles.contains(w)) << w->objectName().toStdString();
    for (QWidget* w : controles)
        EXPECT_FALSE(w->objectName().startsWith(QLatin1String("qt_"))) << w->objectName().toStdString();
    // The header is a child widget of the grid, so a plain walk over all descendants would list
    // it.
    EXPECT_FALSE(controles.contains(static_cast<QWidget*>(t.MSFlexGrid1->horizontalHeader())));
    // The exact count catches an inner widget that slips in under another name. It has to be
    // updated when a control is added to FormPrueba.
    EXPECT_EQ(controles.count(), 27);
}

TEST(ControlProperties, SettersKeepTheSuitesValuesAndReadBackDesignDefaults)
{
    QWidget form;
    auto* lbl = new QLabel(&form);
    auto* txt = new QLineEdit(&form);
    auto* cmd = new QPushButton(&form);
    // Design-time defaults of the suite's controls.
    EXPECT_EQ(ui::BackColor(txt), ui::vbWindowBackground);
    EXPECT_EQ(ui::BackColor(cmd), ui::vbButtonFace);
    EXPECT_EQ(ui::ForeColor(cmd), ui::vbButtonText);
    EXPECT_EQ(ui::ForeColor(lbl), ui::vbWindowText);
    EXPECT_EQ(ui::BackStyle(lbl), 0);
    EXPECT_EQ(ui::BorderStyle(txt), 1);
    EXPECT_EQ(ui::Appearance(txt), 1);
    EXPECT_EQ(ui::Style(cmd), 0);

    ui::SetBackColor(lbl, ui::vbButtonFace);  // a system colour stays a system colour
    EXPECT_EQ(ui::BackColor(lbl), ui::vbButtonFace);
    // The property holds the number as given, not a resolved colour, so a system colour can be
    // read back as one.
    EXPECT_EQ(lbl->property("BackColor").toInt(), ui::vbButtonFace);
    ui::SetBackColor(txt, rgb(1, 2, 3));
    EXPECT_EQ(ui::BackColor(txt), rgb(1, 2, 3));
    // Base is the palette role a QLineEdit paints its background with; setting another role would
    // leave the box looking unchanged.
    EXPECT_EQ(txt->palette().color(QPalette::Base), QColor(1, 2, 3));
    ui::SetBorderStyle(txt, 0);
    EXPECT_FALSE(txt->hasFrame());

    // A style sheet the form gave a button survives the engine's rules.
    cmd->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; }"));
    ui::SetStyle(cmd, 1);
    ui::SetBackColor(cmd, rgb(10, 20, 30));
    EXPECT_TRUE(cmd->styleSheet().startsWith(QLatin1String("QPushButton { font-weight: bold; }")));
    // 10, 20, 30 in hexadecimal is 0a, 14, 1e. The engine appends its rule after the form's own
    // text.
    EXPECT_TRUE(cmd->styleSheet().contains(QLatin1String("#0a141e")));
    ui::SetStyle(cmd, 0);
    // Going back to style 0 takes out just what the engine added; the form's rule must return
    // character for character.
    EXPECT_EQ(cmd->styleSheet(), QLatin1String("QPushButton { font-weight: bold; }"));

    EXPECT_EQ(ui::toQColor(rgb(12, 34, 56)), QColor(12, 34, 56));
    // Red sits in the lowest byte: 12 is 0C, 34 is 22 and 56 is 38, giving 38220C, the reverse of
    // the #rrggbb order in style sheets.
    EXPECT_EQ(ui::fromQColor(QColor(12, 34, 56)), 0x38220C);
}
