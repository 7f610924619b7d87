// The style engine on a real form: palettes, button tints, fonts and the
// INI settings per Windows user and database.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "ui/UiTestSupport.h"

using namespace uitest;

namespace {

// One row of the palette table. kPaletas fills it by position, so the order of these fields has to
// match the order of the colours there; two fields swapped still compile, as nearly all are of the
// same colour type.
struct Esperado {
    // The style number as handed to AplicarEstilo, not a position in the table: the rows run 0 to
    // 4 and then 7. It also ends up in the test's name, so no two rows may share it.
    int estilo;
    ui::OleColor fondoForm, fondoFijo, fondoEntrada, texto, textoMarco, textoBoton, lineas, lineasFijas;
    ui::OleColor neutro, aceptar, cancelar;  // button tints
};

// The palettes as the suite defines them, and the tints they give.
const Esperado kPaletas[] = {
    {0, rgb(239, 245, 250), rgb(214, 228, 240), rgb(255, 255, 255), rgb(34, 48, 62), rgb(78, 94, 110),
     rgb(28, 44, 60), rgb(210, 222, 234), rgb(184, 202, 218), rgb(216, 229, 242), rgb(122, 191, 146),
     rgb(205, 134, 140)},
    {1, rgb(205, 208, 211), rgb(184, 188, 192), rgb(242, 243, 244), rgb(0, 0, 0), rgb(20, 20, 20), rgb(0, 0, 0),
     rgb(198, 202, 206), rgb(170, 176, 182), rgb(218, 220, 222), rgb(123, 187, 137), rgb(206, 130, 131)},
    {2, rgb(242, 241, 225), rgb(220, 218, 200), rgb(255, 255, 244), rgb(58, 56, 46), rgb(95, 92, 76),
     rgb(54, 52, 42), rgb(212, 208, 188), rgb(188, 184, 164), rgb(224, 221, 205), rgb(126, 187, 129),
     rgb(209, 131, 124)},
    {3, rgb(238, 238, 244), rgb(222, 222, 232), rgb(255, 255, 255), rgb(48, 48, 62), rgb(86, 86, 104),
     rgb(42, 42, 56), rgb(210, 210, 222), rgb(188, 188, 206), rgb(220, 220, 232), rgb(124, 187, 141),
     rgb(207, 130, 136)},
    {4, rgb(235, 236, 238), rgb(218, 220, 222), rgb(255, 255, 255), rgb(42, 44, 46), rgb(88, 90, 92),
     rgb(36, 38, 40), rgb(210, 212, 214), rgb(188, 192, 196), rgb(218, 221, 224), rgb(123, 187, 138),
     rgb(206, 131, 132)},
    {7, rgb(244, 245, 247), rgb(232, 235, 239), rgb(255, 255, 255), rgb(38, 42, 46), rgb(86, 90, 96),
     rgb(34, 38, 42), rgb(214, 219, 224), rgb(190, 198, 206), rgb(224, 229, 234), rgb(126, 191, 142),
     rgb(209, 134, 137)},
};

// Keeps no state of its own. The row comes through GetParam(), and each run builds its own folder
// and form, so no style is tried on controls already painted by another.
class PaletaTest : public ::testing::TestWithParam<Esperado> {};

} // namespace

// Runs once for each row of kPaletas. It first asks the controls for the properties they were
// given, then shows the form and reads painted pixels, since a property can be stored right and
// still not reach the screen.
TEST_P(PaletaTest, EveryControlKindTakesItsRoleColour)
{
    const Esperado& e = GetParam();
    // Declared before the form and therefore destroyed after it, so the folder outlives the
    // controls that are styled from it.
    AppFolder app;
    FormPrueba t;
    const bool flat = true;
    // A style number of 0 or more is used as given; -1, as in the tests further down, has it
    // looked up in the INI file.
    AplicarEstilo(t.form.get(), flat, e.estilo);
    EXPECT_EQ(gEstilo(), e.estilo);

    EXPECT_EQ(ui::BackColor(t.form.get()), e.fondoForm);
    // Labels: text colour, transparent.
    EXPECT_EQ(ui::ForeColor(t.Label1), e.texto);
    EXPECT_EQ(ui::BackStyle(t.Label1), 0);
    // Text boxes, combo, list, list view: input background and text.
    for (QWidget* w : {static_cast<QWidget*>(t.Text1), static_cast<QWidget*>(t.Text2), static_cast<QWidget*>(t.Combo1),
                       static_cast<QWidget*>(t.List1), static_cast<QWidget*>(t.ListView1)}) {
        EXPECT_EQ(ui::BackColor(w), e.fondoEntrada) << w->objectName().toStdString();
        EXPECT_EQ(ui::ForeColor(w), e.texto) << w->objectName().toStdString();
    }
    // Frames: form background on the form, button face on a tab; frame text.
    EXPECT_EQ(ui::BackColor(t.Frame1), e.fondoForm);
    EXPECT_EQ(ui::ForeColor(t.Frame1), e.textoMarco);
    // A frame on a tab takes the system's button face in every style, so that it blends with the
    // tabbed control, which is expected to have the same colour below.
    EXPECT_EQ(ui::BackColor(t.Frame2), ui::vbButtonFace);
    EXPECT_EQ(ui::ForeColor(t.Frame2), e.textoMarco);
    // Check and option buttons likewise, with the text colour.
    EXPECT_EQ(ui::BackColor(t.Check1), e.fondoForm);
    EXPECT_EQ(ui::BackColor(t.Option1), e.fondoForm);
    EXPECT_EQ(ui::BackColor(t.Check2), ui::vbButtonFace);
    EXPECT_EQ(ui::ForeColor(t.Check1), e.texto);
    // The tabbed control.
    EXPECT_EQ(ui::BackColor(t.SSTab1), ui::vbButtonFace);
    EXPECT_EQ(ui::ForeColor(t.SSTab1), e.texto);
    // The grid: cells, fixed cells and both line colours.
    EXPECT_EQ(ui::BackColor(t.MSFlexGrid1), e.fondoEntrada);
    EXPECT_EQ(ui::BackColorFixed(t.MSFlexGrid1), e.fondoFijo);
    EXPECT_EQ(ui::ForeColor(t.MSFlexGrid1), e.texto);
    EXPECT_EQ(ui::ForeColorFixed(t.MSFlexGrid1), e.texto);
    EXPECT_EQ(ui::GridColor(t.MSFlexGrid1), e.lineas);
    EXPECT_EQ(ui::GridColorFixed(t.MSFlexGrid1), e.lineasFijas);
    // Buttons by kind, graphical and flat, black text on every tint.
    const struct { QPushButton* b; ui::OleColor tinte; } botones[] = {
        {t.CmdBuscar, e.neutro}, {t.CmdAceptar, e.aceptar}, {t.CmdCancelar, e.cancelar},
        {t.CmdEscape, e.cancelar}, {t.CmdGrabarSalir, e.aceptar},
    };
    // The tint goes by what the button is for: CmdEscape shares the cancelling tint with
    // CmdCancelar, and CmdGrabarSalir the accepting one with CmdAceptar. A button of neither kind,
    // such as CmdBuscar, gets the neutral tint.
    for (const auto& b : botones) {
        EXPECT_EQ(ui::BackColor(b.b), b.tinte) << b.b->objectName().toStdString();
        EXPECT_EQ(ui::ForeColor(b.b), ui::vbBlack) << b.b->objectName().toStdString();
        EXPECT_EQ(ui::Style(b.b), 1);
        EXPECT_EQ(ui::Appearance(b.b), 0);
    }
    // Command bars get the bar style through their members.
    EXPECT_EQ(t.UtilVek1->Theme(), IndicePaleta(e.estilo));
    // The bar counts its themes differently from the styles: style 0 is theme 1 and style 4 is
    // theme 5, but style 7 is theme 2, as the table of StyleNumberFromTheUsersAndDatabasesSection
    // spells out.
    EXPECT_EQ(t.UtilVek1->applied(), IndicePaleta(e.estilo));
    EXPECT_EQ(t.UtilVekBar1->applied(), IndicePaleta(e.estilo));

    // What is drawn on the screen.
    t.show();
    // Reads one painted pixel as an OLE colour, so that it compares directly with the values of
    // the table. The points are in the widget's own coordinates and have to fall on plain
    // background, clear of text and borders; moving or resizing controls in FormPrueba can mean
    // choosing them again.
    auto drawn = [&](QWidget* w, QPoint at) { return ole(t.pixel(w, at)); };
    EXPECT_EQ(drawn(t.form.get(), {630, 300}), e.fondoForm);
    EXPECT_EQ(drawn(t.Label1, {88, 2}), e.fondoForm);            // transparent label
    EXPECT_EQ(drawn(t.Text1, {100, 11}), e.fondoEntrada);
    EXPECT_EQ(drawn(t.Frame1, {175, 60}), e.fondoForm);
    EXPECT_EQ(drawn(t.Check1, {118, 10}), e.fondoForm);
    EXPECT_EQ(drawn(t.Option1, {118, 10}), e.fondoForm);
    // vbButtonFace is a system colour number and not an RGB value, so it is resolved to a real
    // colour first; a pixel could never equal the number itself.
    EXPECT_EQ(drawn(t.Frame2, {150, 60}), ole(ui::toQColor(ui::vbButtonFace)));
    for (const auto& b : botones)
        EXPECT_EQ(drawn(b.b, {6, b.b->height() / 2}), b.tinte) << b.b->objectName().toStdString();
    QHeaderView* header = t.MSFlexGrid1->horizontalHeader();
    EXPECT_EQ(drawn(header, {3, header->height() / 2}), e.fondoFijo);
    // The line between fixed cells is painted on the last pixel of a section: one 64 pixels wide
    // has it at x = 63.
    EXPECT_EQ(drawn(header, {header->sectionSize(0) - 1, header->height() / 2}), e.lineasFijas);
    QWidget* vp = t.MSFlexGrid1->viewport();
    // The last pixel of the first column, where the grid draws its vertical line: a column that
    // starts at 0 and is 64 wide gives 63. One pixel further would already be the next column.
    const int x0 = t.MSFlexGrid1->columnViewportPosition(0) + t.MSFlexGrid1->columnWidth(0) - 1;
    EXPECT_EQ(drawn(vp, {x0, 5}), e.lineas);
    EXPECT_EQ(drawn(vp, {5, 5}), e.fondoEntrada);
}

// Names the runs Estilo0 to Estilo4 and Estilo7, so a failure tells the style at once. GoogleTest
// wants these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Estilos, PaletaTest, ::testing::ValuesIn(kPaletas),
                         [](const auto& info) { return "Estilo" + std::to_string(info.param.estilo); });

TEST(AplicarEstilo, LabelsWithWhiteTextAndLabelsThatKeepTheirColours)
{
    AppFolder app;
    FormPrueba t;
    AplicarEstilo(t.form.get(), true, 0);
    // White on transparent becomes white on black.
    EXPECT_EQ(ui::ForeColor(t.LblBlancoTransparente), ui::vbWhite);
    EXPECT_EQ(ui::BackColor(t.LblBlancoTransparente), ui::vbBlack);
    // 1 is opaque. Without it the black background would not be painted, and the white text would
    // stand on the pale form.
    EXPECT_EQ(ui::BackStyle(t.LblBlancoTransparente), 1);
    // White on an opaque dark colour stays white; on a light one turns black.
    EXPECT_EQ(ui::ForeColor(t.LblBlancoAzul), ui::vbWhite);
    EXPECT_EQ(ui::BackColor(t.LblBlancoAzul), rgb(0, 0, 128));
    EXPECT_EQ(ui::ForeColor(t.LblBlancoAmarillo), ui::vbBlack);
    EXPECT_EQ(ui::BackColor(t.LblBlancoAmarillo), rgb(255, 255, 0));
    // lbltotal keeps red on black but takes the configured font (12 points is not above the limit).
    EXPECT_EQ(ui::ForeColor(t.lbltotal), rgb(255, 0, 0));
    EXPECT_EQ(ui::BackColor(t.lbltotal), rgb(0, 0, 0));
    // No INI file is written in this test, so this is the default font, Segoe UI at 9 points.
    EXPECT_EQ(t.lbltotal->font().family(), QLatin1String("Segoe UI"));
    EXPECT_EQ(t.lbltotal->font().pointSizeF(), 9.0);
    // A white text box stays white and only gets the flat single border.
    EXPECT_EQ(ui::BackColor(t.TxtBlanco), ui::vbWhite);
    // The text colour stays the system's own as well, not the rgb(34, 48, 62) that style 0 gives
    // to other text boxes.
    EXPECT_EQ(ui::ForeColor(t.TxtBlanco), ui::vbWindowText);
    EXPECT_EQ(ui::BorderStyle(t.TxtBlanco), 1);
    EXPECT_EQ(ui::Appearance(t.TxtBlanco), 0);
    EXPECT_TRUE(t.TxtBlanco->hasFrame());

    t.show();
    EXPECT_EQ(ole(t.pixel(t.LblBlancoTransparente, {85, 2})), ui::vbBlack);
    EXPECT_EQ(ole(t.pixel(t.LblBlancoAmarillo, {85, 2})), rgb(255, 255, 0));
}

TEST(AplicarEstilo, WithoutTheFlatLookButtonsOnlyTakeTheButtonText)
{
    AppFolder app;
    FormPrueba t;
    const bool flat = false;
    AplicarEstilo(t.form.get(), flat, 2);
    for (QPushButton* b : {t.CmdAceptar, t.CmdCancelar, t.CmdBuscar}) {
        // The button text colour of style 2. With the flat look the same buttons would have black
        // text on a tint.
        EXPECT_EQ(ui::ForeColor(b), rgb(54, 52, 42));
        EXPECT_EQ(ui::Style(b), 0);
        EXPECT_EQ(ui::BackColor(b), ui::vbButtonFace);
        EXPECT_TRUE(b->styleSheet().isEmpty());
    }
    EXPECT_EQ(ui::BorderStyle(t.TxtBlanco), 0);  // no flat border without the flag
    EXPECT_EQ(ui::Appearance(t.Combo1), 1);
}

TEST(AplicarEstilo, FontsFollowTheConfigurationButTheSymbolFontAndLargeFontsStay)
{
    AppFolder app;
    ui::context().nombreBase = [] { return QStringLiteral("Empresa1"); };
    const QString p = AppFolder::prefix(QStringLiteral("Empresa1"));
    // The single arg() fills both %1 marks, so the two sections get the same prefix. The blanks
    // around the font name are there on purpose: they have to be trimmed before the family is
    // compared below.
    app.write(QStringLiteral("hq742vt.ini"), QStringLiteral("[%1Font]\r\nFont= DejaVu Sans \r\n[%1FontSize]\r\nFontSize=11\r\n")
                                                 .arg(p));
    FormPrueba t;
    AplicarEstilo(t.form.get(), true, -1);
    for (QWidget* w : {static_cast<QWidget*>(t.Label1), static_cast<QWidget*>(t.Text1), static_cast<QWidget*>(t.CmdAceptar),
                       static_cast<QWidget*>(t.Frame1), static_cast<QWidget*>(t.SSTab1), static_cast<QWidget*>(t.MSFlexGrid1),
                       static_cast<QWidget*>(t.ListView1), static_cast<QWidget*>(t.Check2), static_cast<QWidget*>(t.Combo1)}) {
        EXPECT_EQ(w->font().family(), QLatin1String("DejaVu Sans")) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSizeF(), 11.0) << w->objectName().toStdString();
    }
    // Marlett draws symbols in place of letters, so another family would turn its signs into plain
    // characters. Its size stays at 8 too, although 8 is under the 12 point limit and 11 is
    // configured.
    EXPECT_EQ(t.LblMarlett->font().family(), QLatin1String("Marlett"));
    EXPECT_EQ(t.LblMarlett->font().pointSizeF(), 8.0);
    // 14 points is above the limit of 12, so the configured 11 does not replace it.
    EXPECT_EQ(t.LblGrande->font().pointSizeF(), 14.0);
    EXPECT_EQ(gEstilo(), 4);  // no Styles entry: the default
}

// A size over 12 points: the controls whose own font is 12 points or less
// take it, in a frame as on the form (their frame took it before them), and
// keep it under the flat look's button colours; a control designed larger
// keeps its own.
TEST(AplicarEstilo, ALargerSizeReachesTheControlsInsideAFrame)
{
    AppFolder app;
    ui::context().nombreBase = [] { return QStringLiteral("Empresa1"); };
    app.write(QStringLiteral("hq742vt.ini"),
              QStringLiteral("[%1FontSize]\r\nFontSize=20\r\n").arg(AppFolder::prefix(QStringLiteral("Empresa1"))));
    FormPrueba t;
    // Has no font of its own, so Qt passes it the frame's as soon as the frame changes. By the
    // time its turn comes it may already show 20 points, and a limit of 12 checked against that
    // would take it for a control designed large.
    auto* enMarco = new QPushButton(QStringLiteral("Ver"), t.Frame1);
    auto* grandeEnMarco = new QLabel(QStringLiteral("Total"), t.Frame1);
    QFont f = grandeEnMarco->font();
    // Set on the label itself, which keeps Qt from replacing it with the frame's size. 16 is over
    // the limit of 12 but under the configured 20, so a label wrongly restyled would show.
    f.setPointSize(16);
    grandeEnMarco->setFont(f);
    AplicarEstilo(t.form.get(), true, -1);
    for (QWidget* w : {static_cast<QWidget*>(t.Frame1), static_cast<QWidget*>(t.Text2), static_cast<QWidget*>(enMarco),
                       static_cast<QWidget*>(t.CmdAceptar), static_cast<QWidget*>(t.Label1)})
        EXPECT_EQ(w->font().pointSizeF(), 20.0) << w->objectName().toStdString();
    EXPECT_EQ(grandeEnMarco->font().pointSizeF(), 16.0);
    EXPECT_EQ(t.LblGrande->font().pointSizeF(), 14.0);
}

TEST(AplicarEstilo, StyleNumberFromTheUsersAndDatabasesSection)
{
    // The text of the Styles entry, the style expected from it and the theme expected on the
    // command bar. Text without a number gives style 0, while a missing entry gives the default 4.
    const struct { const char* entrada; int estilo; int barra; } casos[] = {
        {nullptr, 4, 5},   // no INI file at all
        {"2", 2, 3},
        {"1", 1, 2},
        {"7", 7, 2},       // the default look
        {"abc", 0, 1},     // no leading number
        {" 3.4 ", 3, 4},
        {"2.5", 2, 3},     // rounded half to even
    };
    for (const auto& c : casos) {
        // A new folder for each case, so the INI file of one case cannot answer for the next, nor
        // for the first, which needs none.
        AppFolder app;
        ui::context().nombreBase = [] { return QStringLiteral("Empresa1"); };
        if (c.entrada)
            app.write(QStringLiteral("HQ742VT.INI"),
                      QStringLiteral("[%1Styles]\nStyles=%2\n").arg(AppFolder::prefix(QStringLiteral("Empresa1")),
                                                                   QLatin1String(c.entrada)));
        FormPrueba t;
        AplicarEstilo(t.form.get(), true, -1);
        EXPECT_EQ(gEstilo(), c.estilo) << (c.entrada ? c.entrada : "(none)");
        EXPECT_EQ(t.UtilVek1->Theme(), c.barra) << (c.entrada ? c.entrada : "(none)");
        EXPECT_EQ(ui::BackColor(t.form.get()), PaletaDeEstilo(c.estilo).fondoForm);
        if (!c.entrada) {
            EXPECT_EQ(t.Label1->font().family(), QLatin1String("Segoe UI"));
            EXPECT_EQ(t.Label1->font().pointSizeF(), 9.0);
        }
    }
}

TEST(AplicarEstilo, ForcedStyleWinsAndSectionsBelongToTheOpenDatabase)
{
    AppFolder app;
    // Two databases of the same user in one file, with different styles, so that reading the wrong
    // section shows up as the wrong number.
    const QString ini = QStringLiteral("[%1Styles]\nStyles=0\n[%2Styles]\nStyles=2\n")
                            .arg(AppFolder::prefix(QStringLiteral("Empresa1")), AppFolder::prefix(QStringLiteral("Otra")));
    app.write(QStringLiteral("hq742vt.ini"), ini);
    ui::context().nombreBase = [] { return QStringLiteral("Empresa1"); };
    FormPrueba t;
    // The INI file says 0 for this database; the 3 given by the caller wins.
    AplicarEstilo(t.form.get(), true, 3);
    EXPECT_EQ(gEstilo(), 3);
    EXPECT_EQ(ui::BackColor(t.form.get()), rgb(238, 238, 244));
    AplicarEstilo(t.form.get(), true, -1);
    // Back to the file's 0: the forced 3 was not remembered, and 0 counts as a real style, not as
    // a missing one.
    EXPECT_EQ(gEstilo(), 0);
    // Written in lower case while the section was made for "Otra": the database's name has to
    // match whatever its case.
    ui::context().nombreBase = [] { return QStringLiteral("otra"); };
    AplicarEstilo(t.form.get(), true, -1);
    EXPECT_EQ(gEstilo(), 2);
    // A number outside the Integer range keeps the style last applied.
    app.write(QStringLiteral("hq742vt.ini"),
              QStringLiteral("[%1Styles]\nStyles=99999\n").arg(AppFolder::prefix(QStringLiteral("otra"))));
    AplicarEstilo(t.form.get(), true, -1);
    // 99999 is over 32767, the largest Integer. The 2 comes from the call before, so the order of
    // the calls matters here; a fallback would have given 0 or 4.
    EXPECT_EQ(gEstilo(), 2);
    // Applying again gives the same look.
    EXPECT_EQ(ui::BackColor(t.CmdAceptar), rgb(126, 187, 129));
}

TEST(AplicarEstilo, TheMainWindowGetsOnlyItsBackgroundAndItsCommandBars)
{
    AppFolder app;
    // The form's name is what sets this case apart: the same controls under another name, at the
    // end of this test, get the full palette.
    FormPrueba t(QStringLiteral("frmMDI"));
    AplicarEstilo(t.form.get(), true, 1);
    // A dark background of the main window's own; the table gives rgb(205, 208, 211) to other
    // forms in style 1.
    EXPECT_EQ(ui::BackColor(t.form.get()), rgb(38, 40, 42));
    EXPECT_EQ(t.UtilVek1->Theme(), 2);
    // From here on the controls must still have the look they were created with, although the flat
    // look was asked for.
    EXPECT_EQ(ui::BackColor(t.CmdAceptar), ui::vbButtonFace);
    EXPECT_EQ(ui::Style(t.CmdAceptar), 0);
    EXPECT_EQ(ui::BackColor(t.Text1), ui::vbWindowBackground);
    // Shows that the default font was not applied, which holds as long as the label's own font is
    // not Segoe UI already.
    EXPECT_NE(t.Label1->font().family(), QLatin1String("Segoe UI"));

    FormPrueba otro(QStringLiteral("FrmOtro"));
    AplicarEstilo(otro.form.get(), true, 1);
    EXPECT_EQ(ui::BackColor(otro.form.get()), rgb(205, 208, 211));
}
