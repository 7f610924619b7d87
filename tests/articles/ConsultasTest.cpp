// F5 lookups of the article dialog.
#include "ArticulosFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "lookup/Lookup.h"
#include "startup/config/ModGlobal.h"

TEST_F(ArticulosTest, F5EnCamposSinTablaNoHaceNada)
{
    FrmArtAlta& d = frm();
    for (const char* c : {"Descripcion", "Precio", "Costo", "TasaIVA", "Utl_P1"}) {
        f(c)->setFocus();
        QApplication::processEvents();
        limpiaLog();
        QTest::keyClick(f(c), Qt::Key_F5);
        EXPECT_TRUE(log().isEmpty()) << c;
    }
    EXPECT_EQ(d.mCampoActual, 10);
}

TEST_F(ArticulosTest, F5EnUnidadListaYValidaLaElegida)
{
    FrmArtAlta& d = frm();
    f("IdUnidad")->setFocus();
    QApplication::processEvents();
    elige(QStringLiteral("LITRO"));
    gConsultas();
    limpiaLog();
    QTest::keyClick(f("IdUnidad"), Qt::Key_F5);
    EXPECT_EQ(sentencias("select DESCRIPCION").value(0), QStringLiteral("select DESCRIPCION,IDunidad from V_ta_unidad  "))
        << log().join('\n').toStdString();
    EXPECT_EQ(f("IdUnidad")->text(), QStringLiteral("LT"));
    EXPECT_EQ(d.etiqueta("IdUnidad")->text(), QStringLiteral("LITRO"));
    // Validated and moved on as Enter does.
    EXPECT_NE(QApplication::focusWidget(), f("IdUnidad"));
}

TEST_F(ArticulosTest, F5EnMarcaYEnCodigoDeBarras)
{
    FrmArtAlta& d = frm();
    f("IdTipo")->setFocus();
    QApplication::processEvents();
    limpiaLog();
    elige(QStringLiteral("NATURA"));
    d.UtilVek1_click(QStringLiteral("CONSULTAR"));
    EXPECT_EQ(sentencias("select DESCRIPCION").value(0), QStringLiteral("select DESCRIPCION,IDTIPO from v_ta_tipoArticulo  "));
    EXPECT_EQ(f("IdTipo")->text(), QStringLiteral("2"));

    // The barcode field's lookup lists articles and loads the chosen one without validating it again.
    f("Codigo")->setFocus();
    QApplication::processEvents();
    elige(QStringLiteral("ACEITE GIRASOL"));
    limpiaLog();
    QTest::keyClick(f("Codigo"), Qt::Key_F5);
    EXPECT_EQ(f("Codigo")->text(), QStringLiteral("7790002"));
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("ACEITE GIRASOL"));
    EXPECT_TRUE(d.mArticuloExiste);
    EXPECT_EQ(d.TxtDesc[2]->text(), QStringLiteral("LITRO"));
    EXPECT_TRUE(sentencias("SELECT TOP 1  * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(codigobarra))").isEmpty());
    // From the article-code field: the field shows the article's code.
    f("IdArticulo")->setFocus();
    QApplication::processEvents();
    elige(QStringLiteral("YERBA MATE 1KG"));
    QTest::keyClick(f("IdArticulo"), Qt::Key_F5);
    EXPECT_EQ(f("IdArticulo")->text(), QStringLiteral("1"));
    EXPECT_EQ(f("Codigo")->text(), cod("7790001"));
}

TEST_F(ArticulosTest, F5SinEleccionNoCambiaElCampo)
{
    frm();
    f("IdRubro")->setFocus();
    QApplication::processEvents();
    f("IdRubro")->setText("1");
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& d) { d.cmdCancelar_Click(); });
    QTest::keyClick(f("IdRubro"), Qt::Key_F5);
    EXPECT_EQ(f("IdRubro")->text(), QStringLiteral("1"));
}

TEST_F(ArticulosTest, F5RechazadoPorFaltaDeClaveNoCargaLaConsultaAnterior)
{
    FrmArtAlta& d = frm();
    config("EXIGECLAVECONSULTALIKEARTICULOS", "SI");
    gGlobal().gExigeClaveConsultaLikeArticulos = true;
    gConsultas().ValorDevuelto = cod("1");   // the value of an earlier lookup
    f("Codigo")->setFocus();
    QApplication::processEvents();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Atencion, por la gran cantidad de Articulos existentes al consultar se debe ingresar al menos "
                    "parte de la clave...",
                    prompt::vbOK);
    d.Consultar();
    EXPECT_TRUE(f("Descripcion")->text().isEmpty());
    EXPECT_FALSE(d.mArticuloExiste);
}

TEST_F(ArticulosTest, F5EnCadaCajaDelDialogo)
{
    // Every box with a lookup opens a list that runs, and the chosen row's code comes back.
    ejecuta({"INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, TipoVista) VALUES ('P002', 'LA SERENISIMA', 'P', 'PR')",
             "UPDATE V_MA_ARTICULOS SET CuentaProveedor = 'P002', CodigoArtProveedor = 'LS-9' WHERE IdArticulo = '"
                 + cod("3") + "'"});
    FrmArtAlta& d = frm();
    struct Caso {
        const char* campo;
        const char* elegido;   // the text of the row chosen
        const char* sentencia; // the start of the list's statement
        const char* queda;     // the box afterwards
    } casos[] = {
        {"IdUnidad", "KILO", "select DESCRIPCION,IDunidad from V_ta_unidad", "KG"},
        {"IdRubro", "ACEITES", "select DESCRIPCION,IDrubro from v_ta_rubros", "2"},
        {"IdTipo", "NATURA", "select DESCRIPCION,IDTIPO from v_ta_tipoArticulo", "2"},
        {"CuentaProveedor", "LA SERENISIMA", "select RAZON_SOCIAL,CODIGO from vt_proveedores", "P002"},
        {"CodigoArtProveedor", "QUESO",
         "select DESCRIPCION,CODIGOARTPROVEEDOR from VT_MA_ARTICULOS where CODIGOARTPROVEEDOR <> '' and "
         "CUENTAPROVEEDOR = 'P002'",
         "LS-9"},
        {"Codigo", "ACEITE GIRASOL", "", "7790002"},
        {"IdArticulo", "QUESO", "", "3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        f(c.campo)->setFocus();
        QApplication::processEvents();
        elige(QString::fromLatin1(c.elegido));
        limpiaLog();
        prompt::ScriptedPrompt sp;
        // A supplier code another article already carries is only a warning.
        if (QString::fromLatin1(c.campo) == QLatin1String("CodigoArtProveedor"))
            sp.expectMsgBox("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, puede continuar",
                            prompt::vbOK, prompt::vbInformation, QStringLiteral("Atencion"));
        QTest::keyClick(f(c.campo), Qt::Key_F5);
        sp.verify();
        if (*c.sentencia)
            EXPECT_TRUE(gConsultas().UltimaSentencia().startsWith(QString::fromLatin1(c.sentencia)))
                << gConsultas().UltimaSentencia().toStdString();
        EXPECT_EQ(f(c.campo)->text().trimmed(), QString::fromLatin1(c.queda));
        EXPECT_TRUE(gDB().gCnn.errors().Count() == 0);
        // The chosen supplier's name is shown beside the code.
        if (QString::fromLatin1(c.campo) == QLatin1String("CuentaProveedor")) {
            EXPECT_EQ(d.etiqueta("CuentaProveedor")->text(), QStringLiteral("LA SERENISIMA"));
            EXPECT_TRUE(d.etiqueta("CuentaProveedor")->isVisible());
        }
        Lib_ClsCons3::setMostrarLista({});
        d.mError = false;
    }
    // A field that gets the focus as its window comes back (the click that
    // brings the window back after a message box) is the one F5 looks up.
    QFocusEvent vuelve(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f("CuentaProveedor"), &vuelve);
    EXPECT_EQ(d.mCampoActual, 12);
}
