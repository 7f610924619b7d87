// Field validation: the messages, where the focus goes, the barcode lookup,
// the code fields and the supplier checks, with the statements they run.
#include "ArticulosFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {
const QString kAviso = QStringLiteral("Aviso al operador...");
}

TEST_F(ArticulosTest, AlicuotaDeIvaFueraDeRangoONoConfigurada)
{
    struct Caso { const char* tasa; const char* mensaje; };
    const Caso casos[] = {
        {"-1", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
        {"101", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
        {"15", "Alicuota de IVA no habilitada en configuración"},
        {"0", nullptr},
        {"", nullptr},
        {"21", nullptr},
        {"10,5", nullptr},
    };
    FrmArtAlta& d = frm();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tasa);
        prompt::ScriptedPrompt sp;
        if (c.mensaje)
            sp.expectMsgBox(QString::fromUtf8(c.mensaje), prompt::vbOK, prompt::vbCritical, kAviso);
        enter("TasaIVA", QString::fromLatin1(c.tasa));
        EXPECT_EQ(d.mError, c.mensaje != nullptr);
        // Enter keeps the focus on a failed field and moves on otherwise.
        EXPECT_EQ(QApplication::focusWidget() == f("TasaIVA"), c.mensaje != nullptr);
    }
    // Typed and saved at once (F2), the rate is validated first: its one
    // message, nothing saved, the focus stays there.
    f("Codigo")->setText(QStringLiteral("7790777"));
    f("Descripcion")->setText(QStringLiteral("ALGO"));
    f("TasaIVA")->setFocus();
    QApplication::processEvents();
    f("TasaIVA")->selectAll();
    QTest::keyClicks(f("TasaIVA"), QStringLiteral("15"));
    limpiaLog();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Alicuota de IVA no habilitada en configuración"), prompt::vbOK, prompt::vbCritical,
                        kAviso);
        QTest::keyClick(f("TasaIVA"), Qt::Key_F2);
    }
    EXPECT_FALSE(d.pAceptar);
    EXPECT_EQ(QApplication::focusWidget(), f("TasaIVA"));
    EXPECT_TRUE(sentencias(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(ArticulosTest, CostoYPrecioDeMasDeDiezCaracteres)
{
    FrmArtAlta& d = frm();
    f("Utl_P1")->setText("10");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Verifique el campo COSTO, limite 10 caracteres", prompt::vbOK, prompt::vbCritical, kAviso);
        enter("Costo", "100.0000000");
    }
    // The price was recalculated from the cost before the message.
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("110,00"));
    EXPECT_TRUE(d.mError);
    EXPECT_EQ(QApplication::focusWidget(), f("Costo"));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Verifique el campo precio, limite 10 caracteres", prompt::vbOK, prompt::vbCritical, kAviso);
        enter("Precio", "12345678901");
    }
    // Left by Tab or a click, a failed field gets the focus back after its
    // message (not the box the user went to), its text selected; left again
    // unchanged it lets go, with no second message.
    for (const bool conClic : {false, true}) {
        SCOPED_TRACE(conClic ? "click" : "Tab");
        f("TasaIVA")->setFocus();
        f("Precio")->setFocus();
        f("Precio")->setText("1234567890123");
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox("Verifique el campo precio, limite 10 caracteres", prompt::vbOK, prompt::vbCritical, kAviso);
            if (conClic)
                QTest::mouseClick(f("IdUnidad"), Qt::LeftButton);
            else
                QTest::keyClick(f("Precio"), Qt::Key_Tab);
            QApplication::processEvents();
        }
        EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
        EXPECT_EQ(f("Precio")->selectedText(), QStringLiteral("1234567890123"));
        QTest::keyClick(f("Precio"), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), f("Precio"));
    }
    // Changed after coming back, it is validated again when it is left.
    f("Precio")->setFocus();
    f("Precio")->setText("1234567890123");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Verifique el campo precio, limite 10 caracteres", prompt::vbOK, prompt::vbCritical, kAviso);
        QTest::keyClick(f("Precio"), Qt::Key_Tab);
        QApplication::processEvents();
    }
    QTest::keyClick(f("Precio"), Qt::Key_Backspace);
    QTest::keyClicks(f("Precio"), QStringLiteral("12345678901"));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Verifique el campo precio, limite 10 caracteres", prompt::vbOK, prompt::vbCritical, kAviso);
        QTest::keyClick(f("Precio"), Qt::Key_Tab);
        QApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
}

TEST_F(ArticulosTest, MismoValorNoRecalculaYGrabandoTampoco)
{
    FrmArtAlta& d = frm();
    f("Utl_P1")->setText("10");
    enter("Costo", "100");
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("110,00"));
    f("Precio")->setText("999");
    enter("Costo", "100");   // unchanged cost: no recalculation
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("999"));
    d.mGrabando = true;
    enter("Costo", "300");
    enter("Utl_P1", "50");
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("999"));
    EXPECT_EQ(d.mCostoAnterior, vb::Currency(100));
}

TEST_F(ArticulosTest, CodigosDeUnidadMarcaYRubro)
{
    FrmArtAlta& d = frm();
    limpiaLog();
    enter("IdUnidad", "LT");
    EXPECT_EQ(d.etiqueta("IdUnidad")->text(), QStringLiteral("LITRO"));
    EXPECT_EQ(d.desc("IdUnidad")->text(), QStringLiteral("LITRO"));
    EXPECT_EQ(sentencias("SELECT TOP 1").value(0),
              QStringLiteral("SELECT TOP 1  * FROM v_ta_unidad with(nolock)  WHERE LTRIM(RTRIM(idunidad)) ='LT'"));
    // A code that exists goes on to the next code, past its description box
    // (what is typed next is no new name for the stored unit).
    EXPECT_EQ(QApplication::focusWidget(), f("IdRubro"));
    enter("IdRubro", "1");
    EXPECT_EQ(QApplication::focusWidget(), f("IdTipo"));
    enter("IdTipo", "2");
    EXPECT_EQ(QApplication::focusWidget(), f("CuentaProveedor"));
    EXPECT_EQ(d.desc("idTipo")->text(), QStringLiteral("NATURA"));
    // An unknown brand sends the focus to its description box, without a
    // message; what is typed there replaces the description shown.
    d.desc("idTipo")->setText(QStringLiteral("TARAGUI"));
    enter("IdTipo", "99");
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(QApplication::focusWidget(), d.desc("idTipo"));
    EXPECT_EQ(d.desc("idTipo")->selectedText(), QStringLiteral("TARAGUI"));
    // A weighed category ticks "Producto para Balanza"; an unknown one leaves it.
    limpiaLog();
    enter("IdRubro", "3");
    EXPECT_EQ(d.etiqueta("IdRubro")->text(), QStringLiteral("FIAMBRERIA"));
    EXPECT_TRUE(d.chk("Pesable")->isChecked());
    EXPECT_TRUE(log().contains(QStringLiteral("select * from v_ta_rubros where idrubro = '   3'")));
    enter("IdRubro", "77");
    EXPECT_TRUE(d.chk("Pesable")->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), d.desc("IdRubro"));
}

TEST_F(ArticulosTest, CuentaDelProveedor)
{
    FrmArtAlta& d = frm();
    EXPECT_FALSE(d.etiqueta("CuentaProveedor")->isVisible());   // no supplier yet
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("El Codigo Ingresado es inexistente!!!", prompt::vbOK, prompt::vbCritical, kAviso);
        enter("CuentaProveedor", "X'9");
    }
    EXPECT_TRUE(d.mError);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("El Codigo Ingresado no Corresponde a un Proveedor ", prompt::vbOK, prompt::vbCritical, kAviso);
        enter("CuentaProveedor", "V001");
    }
    enter("CuentaProveedor", "C001");
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(d.etiqueta("CuentaProveedor")->text(), QStringLiteral("CLIENTE UNO"));
    EXPECT_TRUE(d.etiqueta("CuentaProveedor")->isVisible());
    // Typed by its optional code: the box gets the account's code and its name is shown.
    enter("CuentaProveedor", "MOL");
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(f("CuentaProveedor")->text(), QStringLiteral("P001"));
    EXPECT_EQ(d.etiqueta("CuentaProveedor")->text(), QStringLiteral("MOLINOS SA"));
    EXPECT_TRUE(d.etiqueta("CuentaProveedor")->isVisible());
    // A new entry starts without a supplier's name.
    d.inicializa();
    EXPECT_FALSE(d.etiqueta("CuentaProveedor")->isVisible());
}

TEST_F(ArticulosTest, CodigoDelProveedorRepetidoEsSoloUnAviso)
{
    FrmArtAlta& d = frm();
    f("CuentaProveedor")->setText("P001");
    limpiaLog();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, puede continuar",
                        prompt::vbOK, prompt::vbInformation, QStringLiteral("Atencion"));
        enter("CodigoArtProveedor", "YM-1");
    }
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(log().value(0), QStringLiteral("select idarticulo from v_ma_articulos where cuentaproveedor= 'P001' and "
                                             "codigoartproveedor='YM-1'"));
    // Typed text reaches the statement with its apostrophes doubled.
    limpiaLog();
    f("CuentaProveedor")->setText("P'1");
    enter("CodigoArtProveedor", "O'X");
    EXPECT_EQ(log().value(0), QStringLiteral("select idarticulo from v_ma_articulos where cuentaproveedor= 'P''1' and "
                                             "codigoartproveedor='O''X'"));
}

TEST_F(ArticulosTest, CodigoDeBarrasDesconocido)
{
    FrmArtAlta& d = frm();
    limpiaLog();
    f("Descripcion")->setText("ALGO");
    enter("Codigo", "123");
    // No description from the services and "Mantener valores" cleared: the description is emptied silently.
    EXPECT_EQ(f("Descripcion")->text(), QString());
    EXPECT_EQ(d.mArticuloNuevo, QVariant(true));
    EXPECT_FALSE(d.mArticuloExiste);
    EXPECT_EQ(d.LblProceso->text(), QStringLiteral("Consultando Base Maestra DESACTIVADA..."));
    EXPECT_EQ(sentencias("SELECT TOP 1").value(0),
              QStringLiteral("SELECT TOP 1  * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(codigobarra)) ='123'"));
    EXPECT_TRUE(d.Label1->isVisible());   // "Articulo inexistente...!"
    d.ChkLimpiar->setChecked(true);
    f("IdArticulo")->setText("55");
    f("Descripcion")->setText("ALGO");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("El producto no existe, complete la descripcion para darlo de alta!", prompt::vbOK,
                        prompt::vbInformation, QStringLiteral("Atenciòn"));
        enter("Codigo", "124");
    }
    EXPECT_EQ(f("IdArticulo")->text(), QString());
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("ALGO"));
    // An empty barcode is a new article too, and the focus goes to the price.
    enter("Codigo", "");
    EXPECT_EQ(d.mArticuloNuevo, QVariant(true));
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
}

TEST_F(ArticulosTest, CodigoDeBarrasConocidoCargaElArticuloYCallaElAviso)
{
    FrmArtAlta& d = frm();
    EXPECT_TRUE(d.Label1->isVisible());
    const QWidget* campos = d.findChild<QWidget*>(QStringLiteral("FramAlta"));
    const QPoint lugar = campos->pos();
    enter("Codigo", "7790001");
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA MATE 1KG"));
    EXPECT_EQ(d.mArticuloNuevo, QVariant(false));
    EXPECT_TRUE(d.mArticuloExiste);
    // The article exists: the banner no longer says it does not (and the
    // field area stays where it was).
    EXPECT_FALSE(d.Label1->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(campos->pos(), lugar);
    EXPECT_EQ(d.TxtDesc[0]->text(), QStringLiteral("ALMACEN"));
    EXPECT_EQ(d.TxtDesc[1]->text(), QStringLiteral("TARAGUI"));
    EXPECT_EQ(d.TxtDesc[2]->text(), QStringLiteral("UNIDAD"));
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
    enter("CodigoArtProveedor", "YM-1");   // no warning for the article being edited
    EXPECT_FALSE(d.mError);
    // A barcode no article has, and a new entry, bring the banner back.
    enter("Codigo", "7790999");
    EXPECT_TRUE(d.Label1->isVisible());
    enter("Codigo", "7790001");
    d.CmdMaestro_Click();   // F7 starts over and loads the barcode again
    EXPECT_FALSE(d.Label1->isVisible());
    d.inicializa();
    EXPECT_TRUE(d.Label1->isVisible());
}

TEST_F(ArticulosTest, LetrasYNegativosEnLasCajasDeNumeros)
{
    struct Caso {
        const char* campo;
        const char* texto;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"Costo", "abc", "Verifique el campo COSTO, debe ser un numero"},
        {"Costo", "-100", "Verifique el campo COSTO, no puede ser negativo"},
        {"Precio", "12x", "Verifique el campo precio, debe ser un numero"},
        {"Precio", "-130,00", "Verifique el campo precio, no puede ser negativo"},
        {"TasaIVA", "abc", "Verifique el campo Alicuota de IVA, debe ser un numero"},
        {"Utl_P1", "treinta", "Verifique el campo Utilidad, debe ser un numero"},
        // More than an amount holds: said, not thrown out of the key handler.
        {"Costo", "12345678901234567890", "Verifique el campo COSTO, el numero es demasiado grande"},
        {"Precio", "99999999999999999999,5", "Verifique el campo precio, el numero es demasiado grande"},
        {"TasaIVA", "100000000000000000000", "Verifique el campo Alicuota de IVA, el numero es demasiado grande"},
        {"Utl_P1", "-100000000000000000000", "Verifique el campo Utilidad, el numero es demasiado grande"},
    };
    FrmArtAlta& d = frm();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.texto);
        f("Costo")->setText("100");
        f("Utl_P1")->setText("30");
        f("Precio")->setText("130,00");
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QString::fromLatin1(c.mensaje), prompt::vbOK, prompt::vbCritical, kAviso);
        enter(QString::fromLatin1(c.campo), QString::fromLatin1(c.texto));
        sp.verify();
        EXPECT_TRUE(d.mError);
        EXPECT_EQ(QApplication::focusWidget(), f(QString::fromLatin1(c.campo)));
        // Nothing is worked out from a wrong number.
        if (QString::fromLatin1(c.campo) != QLatin1String("Precio"))
            EXPECT_EQ(f("Precio")->text(), QStringLiteral("130,00"));
    }
    // Grabar refuses the same texts before anything is saved (the rate
    // refused above put right first: Grabar would say that one).
    f("Descripcion")->setText("ALGO");
    f("TasaIVA")->setText("21");
    f("Costo")->setText("-100");
    limpiaLog();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Verifique el campo COSTO, no puede ser negativo", prompt::vbOK, prompt::vbCritical, kAviso);
    d.Form_KeyDown(113);   // F2
    sp.verify();
    EXPECT_FALSE(d.pAceptar);
    EXPECT_EQ(QApplication::focusWidget(), f("Costo"));
    EXPECT_TRUE(sentencias(QStringLiteral("INSERT")).isEmpty());
}

// A box left by Tab, Shift+Tab or a click is validated, and the focus goes
// where the user sent it: the validation sends it on (the price after the
// barcode, the description box after a code not found, the supplier's box
// after its account) only after Enter. Shift+Tab from an empty barcode goes
// back to the end of the walk, from an empty brand to the category's
// description.
TEST_F(ArticulosTest, UnaCajaDejadaConTabOClicDejaElFocoDondeLoMandaElUsuario)
{
    FrmArtAlta& d = frm();
    enum Salida { Tab, ShiftTab, Clic };
    const struct {
        const char* campo;
        const char* texto;
        Salida salida;
        QWidget* destino;
    } casos[] = {
        {"Codigo", "", ShiftTab, d.ListView1},
        {"Codigo", "", Tab, f("Descripcion")},
        {"Codigo", "7790001", Tab, f("Descripcion")},
        {"Codigo", "7790002", ShiftTab, d.ListView1},
        {"IdTipo", "", ShiftTab, d.desc("IdRubro")},
        {"IdTipo", "99", Clic, f("Costo")},
        {"IdUnidad", "", ShiftTab, f("Precio")},
        {"IdRubro", "", Clic, f("TasaIVA")},
        {"CuentaProveedor", "P001", Tab, f("CodigoArtProveedor")},
        {"CuentaProveedor", "C001", ShiftTab, d.desc("idTipo")},
    };
    for (const auto& c : casos) {
        const std::string caso = std::string(c.campo) + " \"" + c.texto + "\" " + std::to_string(c.salida);
        Abandona cajas;
        QLineEdit* t = f(QString::fromLatin1(c.campo));
        t->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(t, QString::fromLatin1(c.texto));
        if (c.salida == Clic)
            QTest::mouseClick(c.destino, Qt::LeftButton);
        else
            QTest::keyClick(t, c.salida == Tab ? Qt::Key_Tab : Qt::Key_Backtab,
                            c.salida == Tab ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.destino) << caso;
        EXPECT_FALSE(d.mError) << caso;
        EXPECT_EQ(cajas.textos, QStringList()) << caso;
    }
    // Validated all the same: the article of the barcode loaded, the
    // supplier's name shown.
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("ACEITE GIRASOL"));
    EXPECT_EQ(d.etiqueta("CuentaProveedor")->text(), QStringLiteral("CLIENTE UNO"));

    // Enter sends the focus on as the validation says.
    enter("Codigo", "");
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
    enter("IdTipo", "");
    EXPECT_EQ(QApplication::focusWidget(), d.desc("idTipo"));
}

namespace {

enum class Salida { Tab, ShiftTab, Clic };

const char* nombre(Salida s)
{
    switch (s) {
    case Salida::Tab: return "Tab";
    case Salida::ShiftTab: return "Shift+Tab";
    case Salida::Clic: return "click";
    }
    return "";
}

// Leaves the box as the user does: Tab, Shift+Tab, or a click on the description.
void deja(QLineEdit* t, QWidget* clic, Salida s)
{
    if (s == Salida::Clic)
        QTest::mouseClick(clic, Qt::LeftButton);
    else if (s == Salida::Tab)
        QTest::keyClick(t, Qt::Key_Tab);
    else
        QTest::keyClick(t, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
}

// F2 pressed where the focus is.
void f2()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QApplication::processEvents();
}

// F2 refused with the critical box `mensaje`: nothing saved, only reads run.
void f2Rehusado(const FrmArtAlta& d, const QString& mensaje)
{
    gDB().gCnn.clearStatementLog();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(mensaje, prompt::vbOK, prompt::vbCritical, kAviso);
        f2();
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_FALSE(d.pAceptar);
    for (const QString& sql : gDB().gCnn.statementLog())
        EXPECT_TRUE(sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) << sql.toStdString();
}

} // namespace

// A value a box's validation refused is never saved, however the box was
// left. Left by Tab, Shift+Tab or a click, the box says its message and takes
// the focus back; left again it lets go with no word; Grabar then checks it
// again and refuses the save with the same message, the focus in the box,
// nothing written to the shop: on a new article and on a stored one.
TEST_F(ArticulosTest, UnValorRechazadoNoSeGrabaSeaComoSeaQueSeDejeLaCaja)
{
    const struct {
        const char* campo;
        const char* texto;
        const char* mensaje;
    } casos[] = {
        {"TasaIVA", "150", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
        {"TasaIVA", "15", "Alicuota de IVA no habilitada en configuración"},
        {"Costo", "100.0000000", "Verifique el campo COSTO, limite 10 caracteres"},
        {"Precio", "12345678901", "Verifique el campo precio, limite 10 caracteres"},
        {"CuentaProveedor", "X9", "El Codigo Ingresado es inexistente!!!"},
        {"CuentaProveedor", "V001", "El Codigo Ingresado no Corresponde a un Proveedor "},
    };
    const QString tienda = QStringLiteral(
        "SELECT IdArticulo, Descripcion, CodigoBarra, TasaIVA, Costo, precio1, CuentaProveedor FROM V_MA_ARTICULOS "
        "UNION ALL SELECT IDARTICULO, IDLISTA, TIPOLISTA, PRECIO1, Costo, Utilidad, NULL FROM V_MA_PRECIOS "
        "ORDER BY 1, 2");
    const QStringList antes = filas(tienda);
    FrmArtAlta& d = frm();
    for (const bool guardado : {false, true})
        for (const auto& c : casos)
            for (const Salida s : {Salida::Tab, Salida::ShiftTab, Salida::Clic}) {
                SCOPED_TRACE(std::string(guardado ? "stored article, " : "new article, ") + c.campo + " \"" + c.texto
                             + "\", " + nombre(s));
                entrada(guardado);
                QLineEdit* t = f(QString::fromLatin1(c.campo));
                tipea(QString::fromLatin1(c.campo), QString::fromLatin1(c.texto));
                const QString mensaje = QString::fromUtf8(c.mensaje);
                {
                    prompt::ScriptedPrompt sp;
                    sp.expectMsgBox(mensaje, prompt::vbOK, prompt::vbCritical, kAviso);
                    deja(t, f("Descripcion"), s);
                    EXPECT_TRUE(sp.verify());
                }
                EXPECT_EQ(QApplication::focusWidget(), t);
                const QString rechazado = t->text();
                {
                    Abandona cajas;
                    deja(t, f("Descripcion"), s);
                    EXPECT_EQ(cajas.textos, QStringList());
                }
                ASSERT_NE(QApplication::focusWidget(), t);
                limpiaLog();
                {
                    prompt::ScriptedPrompt sp;
                    sp.expectMsgBox(mensaje, prompt::vbOK, prompt::vbCritical, kAviso);
                    f2();
                    EXPECT_TRUE(sp.verify());
                }
                EXPECT_FALSE(d.pAceptar);
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(QApplication::focusWidget(), t);
                EXPECT_EQ(t->selectedText(), rechazado);
                for (const QString& sql : log())
                    EXPECT_TRUE(sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) << sql.toStdString();
                // Left once more, the box lets go with no word: leaving stays free.
                {
                    Abandona cajas;
                    deja(t, f("Descripcion"), s);
                    EXPECT_EQ(cajas.textos, QStringList());
                }
            }
    EXPECT_EQ(filas(tienda), antes);
}

// What Grabar checks again is only a value the box's validation did not
// accept: corrected afterwards (left validated, or saved from the box), or
// made right in the shop meanwhile (an account created), it is saved; a box
// never changed is not checked (a stored rate no longer configured is saved
// as it was), and an empty or 0 rate passes as always. A box left by the
// option's accelerator (Alt+M), not validated on the way out, is validated at
// Grabar.
TEST_F(ArticulosTest, LoCorregidoYLoNoTocadoSeGrabanComoSiempre)
{
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;   // the dialog stays on screen after each save
    const auto rechaza = [&](const char* campo, const char* texto, const char* mensaje) {
        QLineEdit* t = f(QString::fromLatin1(campo));
        t->setFocus();
        QApplication::processEvents();
        t->selectAll();
        QTest::keyClicks(t, QString::fromLatin1(texto));
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QString::fromUtf8(mensaje), prompt::vbOK, prompt::vbCritical, kAviso);
        deja(t, f("Descripcion"), Salida::Tab);
        deja(t, f("Descripcion"), Salida::Tab);
        EXPECT_TRUE(sp.verify());
        ASSERT_NE(QApplication::focusWidget(), t);
    };
    const auto graba = [&] {
        Abandona cajas;
        limpiaLog();
        f2();
        EXPECT_EQ(cajas.textos, QStringList());
        EXPECT_TRUE(d.pAceptar);
    };
    const auto articulo = [&](const QString& columnas, const QString& barras) {
        return filas(QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM V_MA_ARTICULOS WHERE CodigoBarra = '")
                     + cod(barras) + QStringLiteral("'"));
    };

    // Corrected and left by Shift+Tab: validated then, saved.
    d.inicializa();
    enter("Codigo", "7790001");
    rechaza("TasaIVA", "150", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
    QTest::mouseClick(f("TasaIVA"), Qt::LeftButton);
    f("TasaIVA")->selectAll();
    QTest::keyClicks(f("TasaIVA"), QStringLiteral("10,5"));
    deja(f("TasaIVA"), nullptr, Salida::ShiftTab);
    graba();
    EXPECT_EQ(articulo(QStringLiteral("TasaIVA"), QStringLiteral("7790001")), QStringList{QStringLiteral("10.5")});

    // Corrected and saved from the box itself.
    d.inicializa();
    f("Codigo")->setText(QStringLiteral("7790561"));
    f("Descripcion")->setText(QStringLiteral("FIDEOS"));
    rechaza("CuentaProveedor", "X9", "El Codigo Ingresado es inexistente!!!");
    QTest::mouseClick(f("CuentaProveedor"), Qt::LeftButton);
    f("CuentaProveedor")->selectAll();
    QTest::keyClicks(f("CuentaProveedor"), QStringLiteral("MOL"));
    graba();
    EXPECT_EQ(articulo(QStringLiteral("Descripcion, CuentaProveedor"), QStringLiteral("7790561")),
              QStringList{QStringLiteral("FIDEOS|P001")});

    // Refused, then the account is created by another program: Grabar reads
    // the shop again and saves.
    d.inicializa();
    f("Codigo")->setText(QStringLiteral("7790562"));
    f("Descripcion")->setText(QStringLiteral("ARROZ"));
    rechaza("CuentaProveedor", "P009", "El Codigo Ingresado es inexistente!!!");
    ejecuta({QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, TipoVista) VALUES "
                            "('P009', 'ARROCERA SA', 'P', 'PR')")});
    graba();
    EXPECT_EQ(log().value(0), QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  'P009'"));
    EXPECT_EQ(articulo(QStringLiteral("CuentaProveedor"), QStringLiteral("7790562")), QStringList{QStringLiteral("P009")});

    // A stored rate no longer configured, never touched: saved as it was.
    ejecuta({QStringLiteral("UPDATE V_MA_ARTICULOS SET TasaIVA = 15 WHERE CodigoBarra = '") + cod(QStringLiteral("7790002"))
             + QStringLiteral("'")});
    d.inicializa();
    enter("Codigo", "7790002");
    ASSERT_EQ(f("TasaIVA")->text(), QStringLiteral("15"));
    QTest::keyClicks(f("Precio"), QStringLiteral("95"));
    graba();
    EXPECT_EQ(articulo(QStringLiteral("TasaIVA, precio1"), QStringLiteral("7790002")), QStringList{QStringLiteral("15|95")});

    // An empty or 0 rate, typed and left: no word, saved.
    for (const char* tasa : {"", "0"}) {
        SCOPED_TRACE(tasa);
        d.inicializa();
        const QString barras = QStringLiteral("779057%1").arg(qstrlen(tasa));
        f("Codigo")->setText(barras);
        f("Descripcion")->setText(QStringLiteral("SAL FINA"));
        f("TasaIVA")->setFocus();
        QApplication::processEvents();
        f("TasaIVA")->selectAll();
        QTest::keyClick(f("TasaIVA"), Qt::Key_Delete);
        QTest::keyClicks(f("TasaIVA"), QString::fromLatin1(tasa));
        {
            Abandona cajas;
            deja(f("TasaIVA"), nullptr, Salida::Tab);
            EXPECT_EQ(cajas.textos, QStringList());
        }
        graba();
        EXPECT_EQ(articulo(QStringLiteral("count(*)"), barras), QStringList{QStringLiteral("1")});
    }

    // Typed, then left by Alt+M: validated at Grabar, refused there.
    d.inicializa();
    f("Codigo")->setText(QStringLiteral("7790563"));
    f("Descripcion")->setText(QStringLiteral("POLENTA"));
    f("TasaIVA")->setFocus();
    QApplication::processEvents();
    f("TasaIVA")->selectAll();
    QTest::keyClicks(f("TasaIVA"), QStringLiteral("150"));
    {
        Abandona cajas;
        QTest::keyClick(f("TasaIVA"), Qt::Key_M, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(cajas.textos, QStringList());
    }
    ASSERT_EQ(QApplication::focusWidget(), d.ChkLimpiar);
    limpiaLog();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"), prompt::vbOK,
                        prompt::vbCritical, kAviso);
        f2();
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_FALSE(d.pAceptar);
    EXPECT_EQ(QApplication::focusWidget(), f("TasaIVA"));
    EXPECT_TRUE(articulo(QStringLiteral("count(*)"), QStringLiteral("7790563")) == QStringList{QStringLiteral("0")});
}

// The VAT rate typed again with the value it had, or refused and corrected
// back to it, changes no price: however the box is left (Enter, Tab, F2 from
// it, or walking on through the cost and the margin, unchanged, to the
// price), the price saved is the one shown, to the cent, and the margin saved
// is that price's over the cost (a margin shown rounded to two decimals would
// make the price 1814,83 again).
TEST_F(ArticulosTest, LaAlicuotaTecleadaDeNuevoNoMueveElPrecio)
{
    const QStringList precioGuardado{
        "UPDATE V_MA_ARTICULOS SET Costo = 1270, precio1 = 1814.89 WHERE IdArticulo = '" + cod("1") + "'",
        "UPDATE V_MA_PRECIOS SET Costo = 1270, PRECIO1 = 1814.89, Utilidad = NULL WHERE IDARTICULO = '" + cod("1") + "'"};
    const QString guardado = "SELECT a.precio1, a.Costo, a.TasaIVA, p.PRECIO1, p.Utilidad FROM V_MA_ARTICULOS a "
                             "JOIN V_MA_PRECIOS p ON p.IDARTICULO = a.IdArticulo WHERE a.IdArticulo = '" + cod("1") + "'";
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;   // the dialog stays on screen after each save
    enum class Camino { F2, Enter, Tab, EnterHastaElPrecio, TabHastaElPrecio };
    const struct {
        const char* nombre;
        Camino camino;
    } caminos[] = {
        {"F2 from the box", Camino::F2},
        {"Enter, then F2", Camino::Enter},
        {"Tab, then F2", Camino::Tab},
        {"Enter through the cost and the margin", Camino::EnterHastaElPrecio},
        {"Tab through the cost and the margin", Camino::TabHastaElPrecio},
    };
    for (const bool rechazadaAntes : {false, true})
        for (const auto& c : caminos) {
            SCOPED_TRACE(std::string(rechazadaAntes ? "corrected back, " : "typed again, ") + c.nombre);
            ejecuta(precioGuardado);
            d.inicializa();
            enter("Codigo", "7790001");
            ASSERT_EQ(f("Precio")->text(), QStringLiteral("1814,89"));
            ASSERT_EQ(f("TasaIVA")->text(), QStringLiteral("21"));
            QLineEdit* tasa = f("TasaIVA");
            if (rechazadaAntes) {
                tipea(QStringLiteral("TasaIVA"), QStringLiteral("15"));
                prompt::ScriptedPrompt sp;
                sp.expectMsgBox(QStringLiteral("Alicuota de IVA no habilitada en configuración"), prompt::vbOK,
                                prompt::vbCritical, kAviso);
                deja(tasa, nullptr, Salida::Tab);
                EXPECT_TRUE(sp.verify());
                ASSERT_EQ(QApplication::focusWidget(), tasa);
            }
            tipea(QStringLiteral("TasaIVA"), QStringLiteral("21"));
            Abandona cajas;
            switch (c.camino) {
            case Camino::F2:
                break;
            case Camino::Enter:
                QTest::keyClick(tasa, Qt::Key_Return);
                break;
            case Camino::Tab:
                deja(tasa, nullptr, Salida::Tab);
                break;
            case Camino::EnterHastaElPrecio:
            case Camino::TabHastaElPrecio:
                for (int i = 0; i < 3; ++i) {
                    QWidget* w = QApplication::focusWidget();
                    if (c.camino == Camino::EnterHastaElPrecio)
                        QTest::keyClick(w, Qt::Key_Return);
                    else
                        QTest::keyClick(w, Qt::Key_Tab);
                    QApplication::processEvents();
                }
                EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
                break;
            }
            EXPECT_EQ(f("Precio")->text(), QStringLiteral("1814,89"));
            f2();
            EXPECT_EQ(cajas.textos, QStringList());
            EXPECT_TRUE(d.pAceptar);
            EXPECT_EQ(filas(guardado), QStringList{QStringLiteral("1814.89|1270|21|1814.89|42.9")});
        }
}

// A unit, category or brand code that no row has, typed and saved with F2
// with no description typed beside it (the box's own validation sends the
// focus there for one), is not saved as another code nor made a row of its
// own without a word: the save says which box holds a code that does not
// exist, the focus goes back to it with its text selected, nothing is
// written (reads only), on a new article and on a stored one, whether F2 is
// pressed in the code box or, after Enter, in the description box.
TEST_F(ArticulosTest, UnCodigoQueNoExisteNoSeGrabaSinDecirlo)
{
    const struct {
        const char* campo;
        const char* existente;   // a code its table has
        const char* mensaje;
    } casos[] = {
        {"IdUnidad", "UN", "No existe la unidad de medida \"ZZ\": corrija el código, o escriba al lado la descripción de "
                     "una nueva para darla de alta."},
        {"IdRubro", "1", "No existe el rubro \"ZZ\": corrija el código, o escriba al lado la descripción de uno nuevo "
                    "para darlo de alta."},
        {"IdTipo", "1", "No existe la marca \"ZZ\": corrija el código, o escriba al lado la descripción de una nueva "
                   "para darla de alta."},
    };
    const QString tienda = QStringLiteral(
        "SELECT IdArticulo, Descripcion, CodigoBarra, IdUnidad, idRubro, idTipo FROM V_MA_ARTICULOS "
        "UNION ALL SELECT idunidad, Descripcion, NULL, NULL, NULL, NULL FROM V_TA_UNIDAD "
        "UNION ALL SELECT idRubro, Descripcion, NULL, NULL, NULL, NULL FROM V_TA_RUBROS "
        "UNION ALL SELECT idTipo, Descripcion, NULL, NULL, NULL, NULL FROM V_TA_TIPOARTICULO "
        "UNION ALL SELECT IDARTICULO, IDLISTA, PRECIO1, NULL, NULL, NULL FROM V_MA_PRECIOS ORDER BY 1, 2");
    const QStringList antes = filas(tienda);
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;
    for (const bool guardado : {false, true})
        for (const auto& c : casos)
            for (const bool conEnter : {false, true}) {
                SCOPED_TRACE(std::string(guardado ? "stored article, " : "new article, ") + c.campo
                             + (conEnter ? ", Enter then F2" : ", F2 in the box"));
                entrada(guardado);
                if (!guardado) {
                    // A code that exists first, its description shown beside it.
                    enter(QString::fromLatin1(c.campo), QString::fromLatin1(c.existente));
                    ASSERT_NE(d.desc(QString::fromLatin1(c.campo))->text(), QString());
                }
                QLineEdit* t = f(QString::fromLatin1(c.campo));
                tipea(QString::fromLatin1(c.campo), QStringLiteral("ZZ"));
                if (conEnter) {
                    Abandona cajas;
                    QTest::keyClick(t, Qt::Key_Return);
                    EXPECT_EQ(cajas.textos, QStringList());
                    ASSERT_NE(QApplication::focusWidget(), t);
                }
                f2Rehusado(d, QString::fromUtf8(c.mensaje));
                EXPECT_EQ(QApplication::focusWidget(), t);
                EXPECT_EQ(t->text(), QStringLiteral("ZZ"));
                EXPECT_EQ(t->selectedText(), QStringLiteral("ZZ"));
            }
    EXPECT_EQ(filas(tienda), antes);
}

// A code that no row has is saved where the user said what it is: typed
// with a description of its own beside it on a new article, the row is made
// with that code and description; and a stored article's own code that no
// row holds (the row removed) is kept as it is while the box is not changed.
TEST_F(ArticulosTest, UnCodigoNuevoConSuDescripcionSeGraba)
{
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;
    d.inicializa();
    f("Codigo")->setText(QStringLiteral("7790556"));
    f("Descripcion")->setText(QStringLiteral("FIDEOS"));
    enter("IdUnidad", "CJ");
    ASSERT_EQ(QApplication::focusWidget(), d.desc("IdUnidad"));
    QTest::keyClicks(d.desc("IdUnidad"), QStringLiteral("CAJA"));
    {
        Abandona cajas;
        f2();
        EXPECT_EQ(cajas.textos, QStringList());
    }
    EXPECT_TRUE(d.pAceptar);
    EXPECT_EQ(filas("SELECT a.IdUnidad, u.Descripcion FROM V_MA_ARTICULOS a JOIN V_TA_UNIDAD u ON u.idunidad = "
                    "a.IdUnidad WHERE a.CodigoBarra = '" + cod("7790556") + "'"),
              QStringList{QStringLiteral("CJ|CAJA")});

    ejecuta({QStringLiteral("DELETE FROM V_TA_TIPOARTICULO WHERE idTipo = '   1'")});
    d.inicializa();
    enter("Codigo", "7790001");
    ASSERT_EQ(f("IdTipo")->text().trimmed(), QStringLiteral("1"));
    f("Descripcion")->setText(QStringLiteral("YERBA MATE 500G"));
    {
        Abandona cajas;
        f2();
        EXPECT_EQ(cajas.textos, QStringList());
    }
    EXPECT_TRUE(d.pAceptar);
    EXPECT_EQ(filas("SELECT Descripcion, idTipo FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("1") + "'"),
              QStringList{QStringLiteral("YERBA MATE 500G|   1")});
}

// A new article with a unit, category or brand code that no row has and
// nothing typed beside it: the code's validation says nothing and sends the
// focus to its description box; F2 (in the code box, or in the description
// box after Enter) saves the article with the code, its row made with the
// description box's text (none; the unit's "UNIDAD"). A stored article with
// such a code, its description box emptied, is still refused: the update
// would file it under another code than the one shown.
TEST_F(ArticulosTest, UnCodigoQueNoExisteEnUnArticuloNuevoSeGrabaConLaDescripcionDeAlLado)
{
    const QString CRLF = QStringLiteral("\r\n");
    const struct {
        const char* campo;
        const char* columna;   // of V_MA_ARTICULOS
        const char* tabla;
        const char* clave;
        const char* alta;      // the statement that makes its row
        const char* descripcion;
        const char* mensaje;   // the refusal on a stored article
    } casos[] = {
        {"IdUnidad", "IdUnidad", "V_TA_UNIDAD", "idunidad",
         "if not exists(select idunidad from v_ta_unidad where idunidad = 'ZZ') \r\n"
         " insert into v_ta_unidad (idunidad, descripcion) values ('ZZ','UNIDAD')",
         "UNIDAD",
         "No existe la unidad de medida \"ZZ\": corrija el código, o escriba al lado la descripción de una nueva para "
         "darla de alta."},
        {"IdRubro", "idRubro", "V_TA_RUBROS", "idrubro",
         "if not exists(select idrubro from v_ta_rubros where idrubro = 'ZZ') \r\n"
         " insert into v_ta_rubros (idrubro, descripcion) values ('ZZ','')",
         "",
         "No existe el rubro \"ZZ\": corrija el código, o escriba al lado la descripción de uno nuevo para darlo de "
         "alta."},
        {"IdTipo", "idTipo", "V_TA_TIPOARTICULO", "idTipo",
         "if not exists(select idtipo from v_ta_tipoArticulo where idTipo = 'ZZ') \r\n"
         " insert into v_ta_TipoArticulo (idTipo, descripcion) values ('ZZ','')",
         "",
         "No existe la marca \"ZZ\": corrija el código, o escriba al lado la descripción de una nueva para darla de "
         "alta."},
    };
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;
    int n = 0;
    for (const auto& c : casos)
        for (const bool conEnter : {false, true}) {
            SCOPED_TRACE(std::string(c.campo) + (conEnter ? ", Enter then F2" : ", F2 in the box"));
            const QString campo = QString::fromLatin1(c.campo);
            const QString barra = QStringLiteral("77906%1").arg(++n);
            ejecuta({QStringLiteral("DELETE FROM ") + QString::fromLatin1(c.tabla) + QStringLiteral(" WHERE ")
                     + QString::fromLatin1(c.clave) + QStringLiteral(" = 'ZZ'")});
            d.inicializa();
            f("Codigo")->setText(barra);
            f("Descripcion")->setText(QStringLiteral("GALLETITAS DE AGUA"));
            ASSERT_EQ(d.desc(campo)->text(), QString());
            tipea(campo, QStringLiteral("ZZ"));
            Abandona cajas;
            if (conEnter) {
                QTest::keyClick(f(campo), Qt::Key_Return);
                EXPECT_FALSE(d.mError);
                EXPECT_EQ(QApplication::focusWidget(), d.desc(campo));
            }
            limpiaLog();
            f2();
            EXPECT_EQ(cajas.textos, QStringList());
            EXPECT_TRUE(d.pAceptar);
            EXPECT_TRUE(log().contains(QString::fromLatin1(c.alta))) << log().join(CRLF).toStdString();
            EXPECT_EQ(filas(QStringLiteral("SELECT a.") + QString::fromLatin1(c.columna) + QStringLiteral(", t.Descripcion FROM V_MA_ARTICULOS a JOIN ")
                            + QString::fromLatin1(c.tabla) + QStringLiteral(" t ON t.") + QString::fromLatin1(c.clave)
                            + QStringLiteral(" = a.") + QString::fromLatin1(c.columna)
                            + QStringLiteral(" WHERE trim(a.CodigoBarra) = '") + barra + QStringLiteral("'")),
                      QStringList{QStringLiteral("ZZ|") + QString::fromLatin1(c.descripcion)});
        }

    // The stored article: its description box emptied, the code typed.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("stored article, ") + c.campo);
        const QString campo = QString::fromLatin1(c.campo);
        ejecuta({QStringLiteral("DELETE FROM ") + QString::fromLatin1(c.tabla) + QStringLiteral(" WHERE ")
                 + QString::fromLatin1(c.clave) + QStringLiteral(" = 'ZZ'")});
        d.inicializa();
        enter("Codigo", "7790001");
        ASSERT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA MATE 1KG"));
        d.desc(campo)->clear();
        tipea(campo, QStringLiteral("ZZ"));
        f2Rehusado(d, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(QApplication::focusWidget(), f(campo));
    }
}
