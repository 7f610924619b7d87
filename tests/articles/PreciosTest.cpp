// Price arithmetic: cost, margin, VAT and sale price kept consistent.
#include "ArticulosFixture.h"

#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "startup/config/Formatos.h"

namespace {

// One row of the table: the texts put in the boxes, the field reported as edited, and what the
// price and margin boxes must hold after the recalculation. A null expectation means the box must
// still hold the row's own input text.
struct CasoPrecio {
    const char* nombre;
    const char* conIva;   // MaestroArticuloConIva
    bool exento;
    const char* costo;
    const char* utilidad;
    const char* precio;
    const char* iva;
    const char* campo;    // field edited
    bool desdeUtilidad;
    const char* precioEsperado;     // nullptr: the price field keeps its text
    const char* utilidadEsperada;   // nullptr: the margin field keeps its text
};

} // namespace

TEST_F(ArticulosTest, RecalculaPrecioSegunCostoUtilidadEIva)
{
    // Price from margin: 100 plus 30% is 130, and 21% VAT on that gives 157.3. An exempt article
    // stays at 130. Margin from price goes backwards: 157.3 / 1.21 = 130, which is 30% over 100. A
    // price of 80 under a cost of 100 gives margin 0, not -20, and so does a cost of zero, where
    // no percentage exists.
    const CasoPrecio casos[] = {
        {"margen sin IVA", "NO", false, "100", "30", "", "21", "Utl_P1", true, "130", nullptr},
        {"margen con IVA", "SI", false, "100", "30", "", "21", "Utl_P1", true, "157.3", nullptr},
        {"margen exento", "SI", true, "100", "30", "", "21", "Utl_P1", true, "130", nullptr},
        {"tasa vacia toma PIVA", "SI", false, "100", "30", "", "", "Utl_P1", true, "143.65", nullptr},
        {"margen cero no cambia", "SI", false, "100", "0", "77", "21", "Utl_P1", true, nullptr, nullptr},
        {"margen negativo no cambia", "SI", false, "100", "-5", "77", "21", "Utl_P1", true, nullptr, nullptr},
        {"costo con margen", "NO", false, "200", "10", "1", "21", "Costo", false, "220", nullptr},
        {"costo sin margen", "NO", false, "200", "", "1", "21", "Costo", false, nullptr, nullptr},
        {"precio igual al costo con IVA", "SI", false, "100", "9", "121", "21", "Precio", false, nullptr, "0"},
        {"precio con IVA da margen", "SI", false, "100", "9", "157.3", "21", "Precio", false, nullptr, "30"},
        {"precio sin costo", "NO", false, "0", "9", "50", "21", "Precio", false, nullptr, "0"},
        {"precio bajo el costo", "NO", false, "100", "9", "80", "21", "Precio", false, nullptr, "0"},
        {"solo clase 2 con IVA no incluye", "NO", false, "100", "30", "", "21", "Utl_P1", true, "130", nullptr},
    };
    // Differs from the rows' 21 so that the row with an empty rate shows which one was used: 130 *
    // 1.105 = 143.65, against 157.3 at 21%.
    config("PIVA", "10.5");
    for (const CasoPrecio& c : casos) {
        SCOPED_TRACE(c.nombre);
        config("MaestroArticuloConIva", QString::fromLatin1(c.conIva));
        // On for every row, so the rows with MaestroArticuloConIva at NO also prove that this
        // setting alone adds no VAT to the price.
        config("Clase2ConIva", "SI");
        // Dropped once the row's settings are written, so that no dialog set up under the previous
        // row's settings is used again.
        frm_.reset();
        FrmArtAlta& d = frm();
        d.chk("Exento")->setChecked(c.exento);
        f("Costo")->setText(QString::fromLatin1(c.costo));
        f("Utl_P1")->setText(QString::fromLatin1(c.utilidad));
        f("Precio")->setText(QString::fromLatin1(c.precio));
        f("TasaIva")->setText(QString::fromLatin1(c.iva));
        d.RecalculaPrecio(QString::fromLatin1(c.campo), c.desdeUtilidad);
        // A calculated price is compared in the program's money format, an untouched one as the
        // exact text put in: 77 must stay 77.
        const QString precio = c.precioEsperado ? FmtMoneda(QString::fromLatin1(c.precioEsperado), -1)
                                                : QString::fromLatin1(c.precio);
        EXPECT_EQ(f("Precio")->text(), precio);
        const QString utilidad = c.utilidadEsperada ? QString::fromLatin1(c.utilidadEsperada)
                                                    : QString::fromLatin1(c.utilidad);
        EXPECT_EQ(f("Utl_P1")->text(), utilidad);
    }
}

TEST_F(ArticulosTest, PrecioMostradoConDosDecimalesYAnteriorSinRedondear)
{
    FrmArtAlta& d = frm();
    config("MaestroArticuloConIva", "SI");
    // The dialog was obtained before the setting was changed, so it is initialised again ahead of
    // the calculation.
    d.inicializa();
    f("Costo")->setText("100");
    f("Utl_P1")->setText("30");
    f("TasaIva")->setText("21");
    // The field name is in capitals here and in mixed case in the table above; both must give the
    // price from the margin.
    d.RecalculaPrecio("UTL_P1", true);
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("157,30"));
    EXPECT_EQ(d.mPrecioAnterior, vb::Currency::fromText(QStringLiteral("157,3")));
}

TEST_F(ArticulosTest, ElPrecioGrabadoYSuMargenSonLosQueSeLeenDeVuelta)
{
    // A stored article in retail mode: cost 2051,60, price 3317,86, margin 61,72.
    config("RETAIL", "SI");
    ejecuta({"UPDATE V_MA_ARTICULOS SET Costo = 2051.6, precio1 = 3317.86 WHERE IdArticulo = '" + cod("1") + "'",
             "UPDATE V_MA_PRECIOS SET Costo = 2051.6, Utilidad = 61.72, PRECIO1 = 3317.86 WHERE IDARTICULO = '" + cod("1")
                 + "'"});
    // The list code is stored padded with blanks to four characters, so the condition has to carry
    // them.
    const QString precioFila =
        "SELECT PRECIO1, Utilidad, Costo FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("1") + "' AND IDLISTA = '   1'";
    const QString precioArticulo = "SELECT precio1, Costo FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("1") + "'";
    FrmArtAlta& d = frm();
    const struct {
        const char* caso;
        const char* campo;   // the box typed into, then F2 at once
        const char* texto;
        const char* fila;      // PRECIO1|Utilidad|Costo saved
        const char* articulo;  // precio1|Costo of the article
        const char* precio;    // the price box read back
        const char* margen;    // the margin box read back
    } casos[] = {
        {"a new price", "Precio", "3400", "3400|65.72|2051.6", "3400|2051.6", "3400", "65,72"},
        {"a new margin gives its price", "Utl_P1", "70", "3487.72|70|2051.6", "3487.72|2051.6", "3487,72", "70"},
        {"a new cost gives its price", "Costo", "2100", "3570|70|2100", "3570|2100", "3570", "70"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        enter("Codigo", "7790001");
        ASSERT_TRUE(d.mArticuloExiste);
        QLineEdit* caja = f(QString::fromLatin1(c.campo));
        caja->setFocus();
        QApplication::processEvents();
        caja->selectAll();
        QTest::keyClicks(caja, QString::fromLatin1(c.texto));
        // F2 goes to the box while it still has the focus, with no Return or Tab before it, so the
        // save itself must take in the value just typed.
        QTest::keyClick(caja, Qt::Key_F2);
        ASSERT_FALSE(d.mError);
        EXPECT_EQ(filas(precioFila), QStringList{QString::fromLatin1(c.fila)});
        EXPECT_EQ(filas(precioArticulo), QStringList{QString::fromLatin1(c.articulo)});
        // Read back, the dialog shows the same price and margin.
        enter("Codigo", "7790001");
        EXPECT_EQ(f("Precio")->text(), QString::fromLatin1(c.precio));
        EXPECT_EQ(f("Utl_P1")->text(), QString::fromLatin1(c.margen));
    }

    // A cost changed while the margin box is empty leaves the price: the
    // margin saved is then the price's over the new cost, as read back.
    enter("Codigo", "7790001");
    f("Utl_P1")->setText(QString());
    enter("Costo", "2000");
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("3570"));
    d.Form_KeyDown(113);   // F2
    ASSERT_FALSE(d.mError);
    // 3570 / 2000 = 1.785, hence 78.5.
    EXPECT_EQ(filas(precioFila), QStringList{QStringLiteral("3570|78.5|2000")});
    enter("Codigo", "7790001");
    EXPECT_EQ(f("Utl_P1")->text(), QStringLiteral("78,5"));
}
