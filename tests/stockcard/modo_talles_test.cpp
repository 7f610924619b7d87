// Modes 11 and 12 (the size grids) and the grid helpers.
#include "ModosFixture.h"
#include "TallesRaros.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>

#include "grid/FlexGrid.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/GrillaTalles.h"
#include "support/GrupoFingido.h"
#include "ui/ControlProperties.h"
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
    // Awkward rows (see AwkwardRowsKeepTheirGridsAndStatements).
    void cargaRara()
    {
        const QString f = "2025-01-01 00:00:00";
        auto art = [](const char* codigo, const char* descripcion, const char* rubro, const char* extra = "") {
            return articulo({QString::fromLatin1(codigo), QString::fromLatin1(descripcion), "UN",
                             QString::fromLatin1(rubro), "NULL", "NULL", QString::fromLatin1(extra)});
        };
        const char* talle = "TalleDefault='001'";
        ejecutaKelo({
            config("TALLE_ART_1", "001", "38"), config("TALLE_ART_2", "002", "40"), config("TALLE_ART_3", "003", "xl"),
            config("TALLE_ART_4", "004", "XL"), config("TALLE_ART_6", "006", " 42 "),
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, DESCRIPCION) VALUES ('TALLE_ART_5', 'DATOS', NULL, '"
                + cod("005", 25) + "')",
            config("COLOR_ART_1", "002", "ROJO"), config("COLOR_ART_2", "003", "azul"),
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, DESCRIPCION) VALUES ('COLOR_ART_3', 'DATOS', NULL, '"
                + cod("004", 25) + "')",
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'CALZADO')",
            "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   2', 'ROPA  ')",
            art("ABC", "ZAPATILLA", "1"), art("XYZ", " REMERA ", "2"), art("20001", "CAMPERA", "1"),
            art("ABC|F|002|002", "ZAPATILLA F 40 ROJO", "1", talle),
            art("abc|M|001|003", "zapatilla m 38 azul", "1", talle),
            art("ABC |M|001|002", "ZAPATILLA M 38 ROJO", "1", talle),
            art("ABC|M| 003 |004", "ZAPATILLA XL", "1", talle),
            art("ABC|M|004|003", "ZAPATILLA XL AZUL", "1", talle),
            art("ABC|M|005|002", "ZAPATILLA SIN TEXTO", "1", talle),
            art("ABC|M|999|002", "ZAPATILLA SIN TALLE", "1", talle),
            art("ABC|M", "ZAPATILLA M", "1", talle),
            art("ABC|M|001|002|X", "ZAPATILLA CINCO", "1", talle),
            art("ABC|U|006|002", "ZAPATILLA SIN STOCK", "1", talle),
            art("ABC|U|002|003", "ZAPATILLA SIN TALLE DEFAULT", "1"),
            art("XYZ|U|002|002", "REMERA U 40 ROJO", "2", talle),
            art("XYZ|U|001|002", "REMERA NO CONTROLA", "2", "TalleDefault='001', no_controla_stock=1"),
            art("20001|F|001|002", "CAMPERA F 38", "1", talle),
            art("QQQ|M|001|002", "SIN PADRE", "3", talle),
            art("NUL|M|002|002", "SIN RUBRO", "", talle),
            movimiento("ABC|F|002|002", "1", f, "1.5"), movimiento("abc|M|001|003", "1", f, "2"),
            movimiento("abc|M|001|003", "2", f, "2.25"), movimiento("ABC |M|001|002", "1", f, "3"),
            movimiento("ABC|M| 003 |004", "2", f, "-4"), movimiento("ABC|M|004|003", "1", f, "5"),
            movimiento("ABC|M|005|002", "1", f, "6"), movimiento("ABC|M|999|002", "2", f, "7"),
            movimiento("ABC|M", "1", f, "8"), movimiento("ABC|M|001|002|X", "1", f, "9"),
            movimiento("ABC|U|002|003", "1", f, "10"), movimiento("XYZ|U|002|002", "2", f, "11"),
            movimiento("XYZ|U|001|002", "1", f, "12"), movimiento("20001|F|001|002", "1", f, "13"),
            movimiento("20001|F|001|002", "2", f, "0"), movimiento("QQQ|M|001|002", "1", f, "14"),
            movimiento("NUL|M|002|002", "2", f, "15"),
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

// A child's stock stored as an infinity (a hand-edited shop) is named in
// its cell, never a 0 nor a blank, and the total goes on without it; the
// failure reaches the trap, which goes on with the next step.
TEST_F(TallesTest, AStockThatIsNoNumberIsNamedInItsCellAndLeftOutOfTheTotal)
{
    carga();
    ejecutaKelo({"UPDATE MV_STOCK SET CANTIDAD = 9e999, CANTIDADUD = 9e999 WHERE TRIM(IDARTICULO) = 'ABC|M|001|002'"});
    abre();
    Corrida c;
    c.e.articulo = "abc";
    prepara(c, ModoTalleColor);
    QStringList fallas;
    c.trampa = [&](const vb::VbError& e) {
        fallas << e.description();
        return vb::StepIgnore;
    };
    corre(c);
    EXPECT_EQ(fallas, QStringList{QStringLiteral("Desbordamiento")});
    EXPECT_EQ(filas(c.grilla), QStringList({
                                   "|Codigo|Descripcion|S/L|T/M|Color|Stock|Deposito|Rubro",
                                   "|ABC|HIJO|F|40|ROJO|1|   1|CALZADO",
                                   "|ABC|HIJO||||7|   1|CALZADO",
                                   "|ABC|HIJO|M|38|ROJO|Desbordamiento|   1|CALZADO",
                                   "|ABC|HIJO|M|38|AZUL|2|   1|CALZADO",
                                   "|ABC|HIJO|M|38|AZUL|4|   2|CALZADO",
                                   "|ABC|HIJO|M||ROJO|1|   1|CALZADO",
                                   "||||||||",
                                   "||TOTAL ***||||15||",
                               }));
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
        sp.expectMsgBox(QStringLiteral("Tiempo de espera agotado: la instrucción tardó más de lo permitido y se canceló."),
                        prompt::vbAbort);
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

// Memory the machine's limits refuse to the size grid (its rows and cells,
// asked for with the grid that shows them) fails its step as a refused read
// does: the trap is asked, with the words of memory that did not reach.
// Abort leaves the mode, nothing thrown past it; Retry once there is room
// again goes on where it stopped, and the grid comes as a run with room
// makes it, its totals row included.
TEST_F(TallesTest, MemoryRefusedToTheGridIsAskedOfTheTrap)
{
    carga();
    abre();
    Corrida conHolgura;
    conHolgura.e.articulo = "abc";
    prepara(conHolgura, ModoTalleColor);
    corre(conHolgura);
    ASSERT_FALSE(conHolgura.abandonada);

    testsupport::GrupoFingido grupo;
    const auto sinMemoria = [](const vb::VbError& e) {
        return e.number() == ado::outOfMemory().Number && e.description() == ado::outOfMemory().Description;
    };
    grupo.sinHolgura();
    Corrida anulada;
    anulada.e.articulo = "abc";
    prepara(anulada, ModoTalleColor);
    anulada.trampa = [&](const vb::VbError& e) {
        EXPECT_TRUE(sinMemoria(e)) << e.description().toStdString();
        return 3;
    };
    corre(anulada);
    EXPECT_TRUE(anulada.abandonada);
    EXPECT_EQ(anulada.errores, 1);

    Corrida reintentada;
    reintentada.e.articulo = "abc";
    prepara(reintentada, ModoTalleColor);
    reintentada.trampa = [&](const vb::VbError& e) {
        EXPECT_TRUE(sinMemoria(e)) << e.description().toStdString();
        grupo.conHolgura();
        return 4;
    };
    corre(reintentada);
    EXPECT_FALSE(reintentada.abandonada);
    EXPECT_EQ(reintentada.errores, 1);
    EXPECT_EQ(filas(reintentada.grilla), filas(conHolgura.grilla));
}

// The size grid of a run whose memory is refused at any of its requests
// (the first, one part way, the last: vb::limites::pruebas::rechazaDesde) is
// not shown: Cancel in the card's box (Retry and Cancel only) leaves the
// grid of the run before, and the card's run is told as left.
TEST_F(TallesTest, ARefusedGridLeavesTheGridOfTheRunBefore)
{
    carga();
    abre();
    MotorConsulta::Entrada e;
    e.modo = ModoTalleColor;
    e.hayTalles = true;
    auto grilla = [](MotorConsulta& m) { return filas(m.Grilla2()); };
    MotorConsulta entera;
    e.articulo = "XYZ";
    ASSERT_TRUE(entera.Ejecuta(e));
    const QStringList antes = grilla(entera);
    e.articulo = "abc";
    vb::limites::pruebas::rechazaDesde(0);
    ASSERT_TRUE(entera.Ejecuta(e));
    const long pedidos = vb::limites::pruebas::pedidos();
    const auto sinGuarda = qScopeGuard([] { vb::limites::pruebas::rechazaDesde(0); });
    ASSERT_GT(pedidos, 0);
    ASSERT_NE(grilla(entera), antes);
    for (const long n : {1L, (pedidos + 1) / 2, pedidos}) {
        SCOPED_TRACE(n);
        MotorConsulta m;
        e.articulo = "XYZ";
        ASSERT_TRUE(m.Ejecuta(e));
        e.articulo = "abc";
        vb::limites::pruebas::rechazaDesde(n);
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(ado::outOfMemory().Description, prompt::vbCancel, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2);
            EXPECT_TRUE(m.Ejecuta(e));
            EXPECT_TRUE(sp.verify());
        }
        vb::limites::pruebas::rechazaDesde(0);
        EXPECT_TRUE(m.Dejada());
        EXPECT_EQ(grilla(m), antes);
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

namespace {

// Everything a size grid holds: each row's texts with their bold cells
// ("*") and back colours ("#"), then the widths, alignments and quantity
// columns, the minimum row height and word wrap.
QStringList volcadoCompleto(const GrillaResultado& g)
{
    QStringList out;
    for (int r = 0; r < g.Filas(); ++r) {
        QStringList t;
        for (int c = 0; c < g.Columnas(); ++c) {
            const GrillaResultado::Celda& k = g.celda(r, c);
            t << k.texto + (k.negrita ? "*" : "") + (k.fondo >= 0 ? "#" + QString::number(k.fondo, 16) : "");
        }
        out << t.join(QLatin1Char('|'));
    }
    QStringList anchos, alineaciones, cantidades;
    for (int c = 0; c < g.Columnas(); ++c) {
        anchos << QString::number(g.AnchoColumna(c));
        alineaciones << QString::number(g.AlineacionColumna(c));
        cantidades << (g.EsCantidad(c) ? "C" : "-");
    }
    out << "anchos " + anchos.join(',') << "alineaciones " + alineaciones.join(',')
        << "cantidades " + cantidades.join(',')
        << QStringLiteral("alto %1 ajuste %2").arg(g.AltoMinimoFila).arg(g.AjusteTexto);
    return out;
}

} // namespace

// Awkward rows: parent codes in other cases or with a trailing blank, size
// codes with blanks, sizes whose texts differ only in case or are Null, a
// size or colour without a row, codes of two and five parts, a parent that
// is no article, a child without category or in a category without a row,
// children without stock, stock with decimals and below zero, a child that
// does not control its stock and one without a default size. Each run keeps
// its grid (texts, formats, widths) and its statements exactly.
TEST_F(TallesTest, AwkwardRowsKeepTheirGridsAndStatements)
{
    cargaRara();
    abre();
    struct Caso {
        int modo;
        const char* articulo;
        const char* deposito;
        const char* rubro;
    } casos[] = {
        {ModoTalleColor, "", "", ""},   {ModoTalleColor, "abc", "", ""},   {ModoTalleColor, "", "2", "1"},
        {ModoTalle, "", "", ""},        {ModoTalle, "ABC", "", ""},        {ModoTalle, "", "1", ""},
        {ModoTalle, "", "", "1"},
    };
    QStringList obtenido;
    for (const Caso& k : casos) {
        gDB().gCnn.clearStatementLog();
        Corrida c;
        c.e.articulo = QString::fromLatin1(k.articulo);
        c.e.deposito = QString::fromLatin1(k.deposito);
        c.e.rubro = QString::fromLatin1(k.rubro);
        prepara(c, k.modo);
        corre(c);
        obtenido << QStringLiteral("== modo %1 '%2' '%3' '%4'").arg(k.modo).arg(k.articulo, k.deposito, k.rubro);
        obtenido << volcadoCompleto(c.grilla);
        obtenido << log();
    }
    QStringList esperado = QString::fromUtf8(kTallesRaros).split(QLatin1Char('\n'));
    esperado.removeFirst();   // the line break after the opening
    esperado.removeLast();    // and the one before the closing
    ASSERT_EQ(obtenido.size(), esperado.size());
    for (int i = 0; i < obtenido.size(); ++i)
        EXPECT_EQ(obtenido.at(i), esperado.at(i)) << "line " << i;
}

// On screen: the size grid shows the engine's cells (quantities right-aligned
// with the configured decimals, formats as set) and each column is widened to
// its texts exactly as the table view's own measure of every row would.
TEST_F(TallesTest, SizeGridsOnScreenShowTheEnginesCellsFittedToTheirTexts)
{
    cargaRara();
    // Texts wider than their columns' design widths.
    ejecutaKelo({
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   4', 'INDUMENTARIA DEPORTIVA DE ALTO RENDIMIENTO')",
        articulo({"LARGO", "CAMPERA ROMPEVIENTOS IMPERMEABLE CON CAPUCHA DESMONTABLE Y BOLSILLOS", "UN", "4"}),
        articulo({"LARGO|W|001|002", "CAMPERA ROMPEVIENTOS IMPERMEABLE CON CAPUCHA DESMONTABLE, TALLE 38, ROJA",
                  "UN", "4", "NULL", "NULL", "TalleDefault='001'"}),
        movimiento("LARGO|W|001|002", "1", "2025-01-01 00:00:00", "123456789.25"),
    });
    abre();
    gGlobal().gCantidadDecimales = "2";
    FrmTarsel f;
    f.show();
    for (int modo : {ModoTalleColor, ModoTalle, ModoTalleColor}) {
        f.Option1[modo]->setChecked(true);
        f.Option1_Click(modo);
        f.CmdBuscar_Click();
        const GrillaResultado& g = f.Motor().Grilla2();
        FlexGrid* p = f.MSFlexGrid2;
        ASSERT_EQ(p->Rows(), g.Filas());
        ASSERT_EQ(p->Cols(), g.Columnas());
        for (int r = 0; r < g.Filas(); ++r) {
            for (int c = 0; c < g.Columnas(); ++c) {
                const GrillaResultado::Celda& origen = g.celda(r, c);
                const FlexGridModel::Celda& visto = p->modelo()->celda(r, c);
                const bool numero = r > 0 && g.EsCantidad(c) && ListaResultado::EsNumero(origen.texto);
                EXPECT_EQ(visto.texto, numero ? ListaResultado::ConEscala(origen.texto, 2) : origen.texto)
                    << modo << " " << r << "," << c;
                EXPECT_EQ(visto.negrita, origen.negrita);
                EXPECT_EQ(visto.fondo, origen.fondo >= 0 ? ui::toQColor(origen.fondo) : QColor());
                const int alineacion = g.AlineacionColumna(c);
                EXPECT_EQ(visto.alineacion, numero && alineacion < 0 ? 7 : alineacion) << modo << " " << r << "," << c;
            }
        }
        // Each column as wide as its design width (no less than the title
        // row allows), the texts the view measures and its title need,
        // whichever is more.
        for (int c = 0; c < g.Columnas(); ++c) {
            const int medida = p->MedidaDeLaVista(c);
            EXPECT_EQ(p->sizeHintForColumn(c), medida) << modo << " column " << c;
            const int twips = g.AnchoColumna(c);
            if (p->isColumnHidden(c) || twips < 0)
                continue;
            const int titulo = p->horizontalHeader()->fontMetrics().horizontalAdvance(g.Texto(0, c)) + 12;
            const int diseno = qMax(p->horizontalHeader()->minimumSectionSize(), qMax(1, (twips + 7) / 15));
            EXPECT_EQ(p->columnWidth(c), qMax(diseno, qMax(medida, titulo))) << modo << " column " << c;
        }
    }
}

// The grid's measure of a column against the table view's own, on a grid
// of 1,500 rows (past the thousand rows the view measures) with repeated and
// distinct texts, bold and coloured cells, texts of several lines, of
// another script, with blanks around, empty and aligned cells: hidden, on
// screen at the top and scrolled, with word wrap, and with the header's
// precision at 0, 10 and every row.
TEST(AnchoGrillaTalles, EachColumnMeasuresAsTheTableViewDoes)
{
    FlexGrid g;
    g.resize(700, 300);
    g.setCols(7);
    g.setRows(1501);
    g.setFixedRows(1);
    g.setFixedCols(1);
    FlexGridModel* m = g.modelo();
    const QStringList descripciones = {"ZAPATILLA", "REMERA MANGA LARGA", "CAMPERA", "MEDIAS", "iiiiiiiiiiiiiiiiiiii",
                                       "WWWWWWWWWW"};
    for (int r = 1; r <= 1500; ++r) {
        m->celda(r, 1).texto = QStringLiteral("PADRE %1").arg(r / 40);
        m->celda(r, 2).texto = descripciones.at(r % descripciones.size());
        m->celda(r, 3).texto = QString::number(r % 97) + (r % 3 ? QStringLiteral(",5") : QString());
        m->celda(r, 4).texto = r % 5 ? QStringLiteral(" xl ") : QString();
        m->celda(r, 5).texto = QStringLiteral("ROJO");
        m->celda(r, 6).texto = QStringLiteral("   1");
    }
    // The widest texts of some columns lie where the view may not look.
    m->celda(1200, 2).texto = QStringLiteral("DESCRIPCION MUY LARGA QUE SOLO ESTA ABAJO");
    m->celda(3, 2).texto = QStringLiteral("CORTA\nY OTRA LINEA MAS LARGA QUE LA PRIMERA");
    m->celda(10, 5).texto = QStringLiteral("赤い色の名前");
    m->celda(11, 5).texto = QStringLiteral("ROJO");
    m->celda(11, 5).negrita = true;
    m->celda(12, 5).fondo = QColor(0xD9, 0xE1, 0xF2);
    m->celda(12, 5).negrita = true;
    m->celda(21, 4).negrita = true;   // the one bold " xl ", the widest of its column
    m->celda(700, 3).texto = QStringLiteral("1234567,75");
    m->celda(700, 3).alineacion = 7;
    m->celda(701, 1).texto = QStringLiteral("PADRE 17");
    m->celda(701, 1).alineacion = 4;
    g.setColWidth(6, 0);
    m->celda(13, 4).texto = QStringLiteral("año\tcañón");          // a tab: measured, not estimated
    m->celda(14, 4).texto = QStringLiteral("Ñandú ÉXITO ﬁnal");      // a ligature outside Latin-1
    m->celda(15, 4).texto = QStringLiteral("e\u0301e\u0301e\u0301");  // combining accents
    m->celda(16, 1).texto = QStringLiteral("AVAVAVAVAVAVAVAVAVAV"); // pairs a font kerns
    m->celda(16, 1).negrita = true;
    // The width each column needs, measured the short way and asked of the
    // way that measures only what could need more than a given width: the
    // answer is the view's whenever the view's is more than that width, and
    // no more than that width otherwise.
    auto compara = [&](const char* estado) {
        for (int c = 0; c < g.Cols(); ++c) {
            const int vista = g.MedidaDeLaVista(c);
            EXPECT_EQ(g.sizeHintForColumn(c), vista) << estado << " column " << c;
            for (int ancho : {0, 1, 20, 60, vista - 2, vista - 1, vista, vista + 1, 2000}) {
                const int necesario = g.AnchoNecesario(c, ancho);
                if (vista > ancho)
                    EXPECT_EQ(necesario, vista) << estado << " column " << c << " width " << ancho;
                else
                    EXPECT_LE(necesario, ancho) << estado << " column " << c << " width " << ancho;
            }
        }
    };
    compara("hidden");
    g.show();
    compara("shown");
    g.scrollTo(g.modelo()->index(690, 0), QAbstractItemView::PositionAtTop);
    compara("scrolled");
    g.setWordWrap(true);
    compara("word wrap");
    for (int precision : {0, 10, -1}) {
        g.horizontalHeader()->setResizeContentsPrecision(precision);
        compara(precision == 0 ? "precision 0" : precision == 10 ? "precision 10" : "every row");
    }
    // A run of equal texts measures as one: the answer stays the view's.
    for (int r = 1; r <= 1500; ++r)
        m->celda(r, 2).texto = QStringLiteral("IGUAL");
    compara("equal texts");
}
