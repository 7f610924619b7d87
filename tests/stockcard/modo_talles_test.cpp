// Modes 11 and 12 (the size grids) and the grid helpers.
#include "ModosFixture.h"

#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "stockcard/GrillaTalles.h"
#include "ui/Dll_Display.h"

namespace {

QString config(const char* clave, const char* codigo, const char* valor)
{
    return QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, DESCRIPCION) VALUES ('%1', 'DATOS', "
                          "'%2', '%3')")
        .arg(QString::fromLatin1(clave), QString::fromLatin1(valor), cod(QString::fromLatin1(codigo), 25));
}

QString hijo(const char* codigo, const char* rubro = "1")
{
    return ModosTest::articulo({QString::fromLatin1(codigo), "HIJO", "UN", QString::fromLatin1(rubro), "NULL", "NULL",
                                "TalleDefault='001'"});
}

} // namespace

class TallesTest : public ModosTest {
protected:
    void carga()
    {
        const QString f = "2025-01-01 00:00:00";
        ejecutaKelo({
            config("TALLE_ART_1", "001", "38"), config("TALLE_ART_2", "002", "40"), config("TALLE_ART_3", "010", "10"),
            config("COLOR_ART_1", "002", "ROJO"), config("COLOR_ART_2", "003", "AZUL"),
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'CALZADO')",
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   2', 'ROPA')",
            articulo({"ABC", "ZAPATILLA", "UN", "1"}), articulo({"XYZ", "REMERA", "UN", "2"}),
            hijo("ABC|F|002|002"), hijo("ABC|M"), hijo("ABC|M|001|002"), hijo("ABC|M|001|003"),
            hijo("ABC|M|009|002"), hijo("ABC|M|002|003"), hijo("XYZ|U|002|002", "2"),
            movimiento("ABC|F|002|002", "1", f, "1"), movimiento("ABC|M", "1", f, "7"),
            movimiento("ABC|M|001|002", "1", f, "3"), movimiento("ABC|M|001|003", "1", f, "2"),
            movimiento("ABC|M|001|003", "2", f, "4"), movimiento("ABC|M|009|002", "1", f, "1"),
            movimiento("XYZ|U|002|002", "2", f, "5"),
            // ABC|M|002|003 never moved: no stock row at all.
        });
    }
};

// The size/colour children of a parent, one row per child and warehouse,
// with gender, size and colour texts, and the total of the stock listed; a
// code that is not four parts shows no size or colour and still counts.
TEST_F(TallesTest, ChildrenOfAParentWithSizeColourAndTotal)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "abc";
    prepara(c, ModoTalleColor);
    corre(c);
    EXPECT_EQ(log().first(), "SELECT * FROM Stk_Ma_Articulos_Padre_Hijo WHERE idarticulo_padre = 'abc' order by "
                             "idarticulo_padre,idarticulo");
    EXPECT_EQ(filas(c.grilla), QStringList({
                                   "|Codigo|Descripcion|S/L|T/M|Color|Stock|Deposito|Rubro",
                                   "|ABC|HIJO|F|40|ROJO|1|   1|CALZADO",
                                   "|ABC|HIJO||||7|   1|CALZADO",
                                   "|ABC|HIJO|M|38|ROJO|3|   1|CALZADO",
                                   "|ABC|HIJO|M|38|AZUL|2|   1|CALZADO",
                                   "|ABC|HIJO|M|38|AZUL|4|   2|CALZADO",
                                   "|ABC|HIJO|M||ROJO|1|   1|CALZADO",
                                   "||||||||",
                                   "||TOTAL ***||||18||",
                               }));
    QList<int> anchos;
    for (int i = 0; i < 9; ++i)
        anchos << c.grilla.AnchoColumna(i);
    EXPECT_EQ(anchos, QList<int>({0, 1600, 4500, 400, 1200, 1600, 900, 600, 1600}));
}

// Without an article every child that controls stock; a warehouse and a
// category restrict the rows; nothing to list leaves the headers, an empty
// row and a total of 0.
TEST_F(TallesTest, AllChildrenWarehouseCategoryAndNothing)
{
    carga();
    abre();
    Corrida c;
    c.e.deposito = "2";
    c.e.rubro = "2";
    prepara(c, ModoTalleColor);
    corre(c);
    EXPECT_EQ(log().first(), "SELECT * FROM Stk_Ma_Articulos_Padre_Hijo where no_controla_stock = 0  and Deposito = "
                             "'   2' AND IDRUBRO='   2'  order by idarticulo_padre,idarticulo");
    EXPECT_EQ(filas(c.grilla).mid(1), QStringList({"|XYZ|HIJO|U|40|ROJO|5|   2|ROPA", "||||||||",
                                                   "||TOTAL ***||||5||"}));
    Corrida n;
    n.e.articulo = "NADA";
    prepara(n, ModoTalleColor);
    corre(n);
    EXPECT_EQ(filas(n.grilla).mid(1), QStringList({"||||||||", "||TOTAL ***||||0||"}));
}

// The size matrix: a column per size sorted by its text, a category row
// with its subtotals, a row per parent with the stock of its children by
// size, a TOTAL FINAL row; sizes with a zero total are hidden. Children
// whose code has no size part (ABC|M: 7) or whose size has no row
// (ABC|M|009: 1) never touch the parent's cells but count in the row's
// TOTAL, the category's and the final one; a child without stock reads 0.
TEST_F(TallesTest, SizeMatrixByCategory)
{
    carga();
    abre();
    Corrida c;
    prepara(c, ModoTalle);
    corre(c);
    EXPECT_EQ(log().at(0), "SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE 'TALLE_ART_%' ORDER BY valor");
    EXPECT_EQ(log().at(1), "SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  LIKE '%|%' and not TalleDefault is null  "
                           "ORDER BY IDRUBRO,IDARTICULO ");
    EXPECT_EQ(filas(c.grilla), QStringList({
                                   "||||10|38|40|TOTAL",
                                   "|CALZADO||||9|1|18",
                                   "|ABC|ZAPATILLA|$ 0||9|1|18",
                                   "|ROPA|||||5|5",
                                   "|XYZ|REMERA|$ 0|||5|5",
                                   "|||||||",
                                   "||TOTAL FINAL|||9|6|23",
                               }));
    EXPECT_EQ(c.grilla.AnchoColumna(4), 0);      // size 10: nothing
    EXPECT_EQ(c.grilla.AnchoColumna(5), 1000);
    EXPECT_EQ(c.grilla.AnchoColumna(7), 1000);
    EXPECT_EQ(c.grilla.AnchoColumna(3), 0);
    EXPECT_EQ(c.grilla.AlineacionColumna(1), 4);
    EXPECT_TRUE(c.grilla.celda(1, 3).negrita);
    EXPECT_EQ(c.grilla.celda(1, 3).fondo, kColorResaltado);
    EXPECT_EQ(c.grilla.celda(2, 7).fondo, kColorResaltado);
    EXPECT_FALSE(c.grilla.celda(2, 5).negrita);
    EXPECT_EQ(c.grilla.celda(6, 6).fondo, kColorResaltado);
    EXPECT_EQ(c.grilla.AltoMinimoFila, 300);
    EXPECT_TRUE(c.grilla.AjusteTexto);
    // The notice window is gone.
    EXPECT_EQ(gCartel().ventana(), nullptr);
}

// A warehouse changes the figures, not the rows; a parent typed lists its
// children only; a size without stock in the warehouse shows "0".
TEST_F(TallesTest, SizeMatrixOfAParentInAWarehouse)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = "ABC";
    c.e.deposito = "2";
    prepara(c, ModoTalle);
    corre(c);
    EXPECT_EQ(log().at(1), "SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  LIKE 'ABC|%' and not TalleDefault is null  "
                           "ORDER BY IDRUBRO,IDARTICULO ");
    EXPECT_EQ(filas(c.grilla), QStringList({
                                   "||||10|38|40|TOTAL",
                                   "|CALZADO||||4|0|4",
                                   "|ABC|ZAPATILLA|$ 0||4|0|4",
                                   "|||||||",
                                   "||TOTAL FINAL|||4|0|4",
                               }));
    EXPECT_EQ(c.grilla.AnchoColumna(6), 0);
}

// Without size rows: 34 columns, TOTAL the last, holding every stock. A failure while loading
// (the user leaves) still closes the notice window.
TEST_F(TallesTest, NoSizesAndTheNoticeWindowOnAFailure)
{
    carga();
    ejecutaKelo({"DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'TALLE_ART_%'"});
    abre();
    {
        Corrida c;
        prepara(c, ModoTalle);
        corre(c);
        EXPECT_EQ(c.grilla.Columnas(), 34);
        EXPECT_EQ(c.grilla.Texto(0, 33), "TOTAL");
        EXPECT_EQ(c.grilla.Texto(c.grilla.Filas() - 1, 2), "TOTAL FINAL");
        // No child has a size column: their stock is all in the TOTAL.
        EXPECT_EQ(c.grilla.Texto(c.grilla.Filas() - 1, 33), "23");
    }
    {
        Corrida c;
        prepara(c, ModoTalle);
        c.trampa = [](const vb::VbError&) { return 3; };
        gDB().gCnn.faults().failAt(1, ado::FaultPlan::timeout(), ado::FaultPlan::Op::RecordsetOpen);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Timeout expired", prompt::vbAbort);
        corre(c);
        // The read's box is the one message: the mode is left without
        // asking its trap again.
        EXPECT_TRUE(c.abandonada);
        EXPECT_EQ(c.errores, 0);
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(sp.shown().size(), 1);
        EXPECT_EQ(gCartel().ventana(), nullptr);
    }
}

// The grid helpers: size and colour texts of a child code, columns and rows
// of the grid, the stock of an article.
TEST_F(TallesTest, GridHelpers)
{
    carga();
    abre();
    struct Caso {
        const char* codigo;
        const char* talle;
        const char* color;
    } casos[] = {
        {"ABC|M|001|002", "38", "ROJO"},
        {" ABC|M| 001 |003 ", "38", "AZUL"},
        {"ABC|M|009|002", "", "ROJO"},
        {"ABC|M|001", "", ""},          // fewer than three "|": no size, the whole code as colour
        {"ABC|M", "", ""},
        {"ABC|M|001|002|X", "38", ""},   // five parts: the colour is "002|X"
    };
    for (const Caso& k : casos) {
        EXPECT_EQ(obtenerTalle(QString::fromLatin1(k.codigo)), QString::fromLatin1(k.talle)) << k.codigo;
        EXPECT_EQ(obtenerColor(QString::fromLatin1(k.codigo)), QString::fromLatin1(k.color)) << k.codigo;
    }
    GrillaResultado g;
    g.setColumnas(6);
    g.setFilas(3);
    g.setTexto(0, 4, " 38 ");
    g.setTexto(0, 5, "xl");
    g.setTexto(2, 0, "Rojo");
    EXPECT_EQ(queColumna(g, "38"), 4);
    EXPECT_EQ(queColumna(g, "XL"), 5);
    EXPECT_EQ(queColumna(g, ""), 1);
    EXPECT_EQ(queColumna(g, "44"), 0);
    EXPECT_EQ(queFila(g, "ROJO "), 2);
    EXPECT_EQ(queFila(g, "AZUL"), 0);
    EXPECT_EQ(obtnerStock("ABC|M|001|003"), 6);
    EXPECT_EQ(obtnerStock("ABC|M|001|003", " 2 "), 4);
    EXPECT_EQ(obtnerStock("ABC|M|002|003"), 0);
    EXPECT_EQ(obtnerStock("ABC|M|002|003", "1"), 0);
}
