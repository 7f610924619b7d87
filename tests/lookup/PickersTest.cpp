// The pickers over the list dialog: check list, option list, lines of a file.
#include "LookupFixture.h"

#include <QPushButton>

#include "lookup/ListaConsultaModelo.h"

class PickersTest : public LookupTest {};

// The first character of each option is its mark and is not shown: "1" ticks the row, while "0"
// and "x" leave it unticked.
TEST_F(PickersTest, CheckListTicksByPrefixAndReturnsTheTickedTexts)
{
    QStringList filas;
    QList<bool> marcas;
    double ancho = 0;
    // The function runs inside CheckOpciones, so the locals it fills are read after the call
    // returns. It stays set for the second call below, which is why the lists are cleared in
    // between.
    trabajaDialogo([&](Lib_FrmCons3& d) {
        for (int r = 0; r < d.Lista()->CantidadFilas(); ++r) {
            filas << d.Lista()->Texto(r, 0);
            marcas << d.Lista()->Marcada(r);
        }
        ancho = d.AnchoForm();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Colores"));
        EXPECT_TRUE(d.CmdNueva->isHidden());
        // Row 0 is ticked already by its prefix, so accepting gives two values.
        d.Lista()->setMarcada(1, true);
        d.CmdAceptar_Click();
    });
    const QVariantList opciones = {"1Rojo", "0Verde azulado", "xAzul"};
    // The result is empty even when accepted; the ticked texts are left in Valores, without their
    // prefix.
    EXPECT_EQ(gConsultas().CheckOpciones(QStringLiteral("Colores"), nullptr, opciones), QString());
    EXPECT_EQ(filas, QStringList({"Rojo", "Verde azulado", "Azul"}));
    EXPECT_EQ(marcas, QList<bool>({true, false, false}));
    // "0Verde azulado" has 14 characters with its prefix, which gives 1680.
    EXPECT_DOUBLE_EQ(ancho, 14 * 120);   // the longest text counted with its prefix
    EXPECT_EQ(*gConsultas().Valores, QVariantList({QStringLiteral("Rojo"), QStringLiteral("Verde azulado")}));

    // The same options inside the first element.
    filas.clear();
    marcas.clear();
    gConsultas().CheckOpciones(QStringLiteral("Colores"), nullptr, QVariantList{QVariant(opciones)});
    EXPECT_EQ(filas, QStringList({"Rojo", "Verde azulado", "Azul"}));
}

TEST_F(PickersTest, OptionListReturnsTheChosenText)
{
    trabajaDialogo([](Lib_FrmCons3& d) {
        d.SeleccionaFila(1);
        d.CmdAceptar_Click();
    });
    // The blanks around the text come back as they were given.
    EXPECT_EQ(gConsultas().MenuOpciones(QStringLiteral("Elija"), {" Uno ", " Dos "}), QStringLiteral(" Dos "));
    // A single option gives no rows.
    int filas = -1;
    // Starting at -1 tells a dialog that opened with no rows from one that never ran.
    trabajaDialogo([&](Lib_FrmCons3& d) {
        filas = d.Lista()->CantidadFilas();
        d.cmdCancelar_Click();
    });
    EXPECT_EQ(gConsultas().MenuOpciones(QStringLiteral("Elija"), {"Uno"}), QString());
    EXPECT_EQ(filas, 0);
}

TEST_F(PickersTest, FileLines)
{
    prompt::ScriptedPrompt sp;
    const QString falta = app_.file(QStringLiteral("no.txt"));
    sp.expectMsgBox(QStringLiteral("No existe el archivo ") + falta + QStringLiteral(" que desea consultar consulta "),
                    prompt::vbOK, prompt::vbOKOnly);
    bool mostrado = false;
    // This must not run: a missing file ends in the message alone, and mostrado stays false.
    trabajaDialogo([&](Lib_FrmCons3& d) {
        mostrado = true;
        d.cmdCancelar_Click();
    });
    EXPECT_EQ(gConsultas().ConsultaDesdeArchivo(QStringLiteral("Archivo"), falta), QString());
    EXPECT_FALSE(mostrado);

    // The line end after "segunda" adds no third row, and the text comes back without its CR.
    const QString ruta = app_.write(QStringLiteral("lineas.txt"), "primera\r\nsegunda\r\n");
    trabajaDialogo([](Lib_FrmCons3& d) {
        EXPECT_EQ(d.Lista()->CantidadFilas(), 2);
        d.SeleccionaFila(1);
        d.CmdAceptar_Click();
    });
    EXPECT_EQ(gConsultas().ConsultaDesdeArchivo(QStringLiteral("Archivo"), ruta), QStringLiteral("segunda"));
    // An empty file is not a missing one: the dialog is expected with no rows.
    const QString vacio = app_.write(QStringLiteral("vacio.txt"), "");
    trabajaDialogo([](Lib_FrmCons3& d) {
        EXPECT_EQ(d.Lista()->CantidadFilas(), 0);
        d.cmdCancelar_Click();
    });
    EXPECT_EQ(gConsultas().ConsultaDesdeArchivo(QStringLiteral("Archivo"), vacio), QString());
}
