// The voucher print-data builder on a real database: row kinds and order,
// exact statements and column texts, letter A/B amounts, lots and dispatches,
// header, footer, words and payment terms, task, pending and other-concept
// rows, and what the workstation keeps between builds.
#include "ImpresionFixture.h"

#include <QRegularExpression>

#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"

namespace {

// The last character is the letter, which decides how amounts print. As text this key sorts just
// before kFcB, so a range starting here takes in both.
const QString kFc = QStringLiteral("000100001234A");
const QString kFcB = QStringLiteral("000100001235B");

// Right-aligns the code in 25 characters, so "1" becomes 24 spaces and "1". The print rows are
// expected to show the code trimmed again.
QString art(const char* codigo)
{
    return QStringLiteral("%1").arg(QString::fromLatin1(codigo), 25);
}

// Adds one standard invoice to the fixture. SetUp runs before each test, so every test starts with
// empty voucher tables and IDs that count from the first insert.
class Armado : public ImpresionTest {
protected:
    // An invoice of letter A with two lines, an 'OC' concept and a footer.
    void facturaA()
    {
        cabecera(QStringLiteral("FC"), kFc, 1210.5);
        // The supplier code is stored with spaces around it and is expected as plain PROV-7 in
        // PIEDEPAGINA. Only article 1 gets a master row, so the second line shows what happens
        // without one.
        sql(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES ('%1', 'Tornillo', ' PROV-7 ')")
                .arg(art("1")));
        // Fills nearly every column the item row copies, with values that differ where possible,
        // so that a swapped column shows in the exact INSERT checked below.
        item(QStringLiteral("FC"), kFc,
             QStringLiteral("IDARTICULO, DESCRIPCION, IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL, NRO_LOTE, NRO_SERIE, "
                            "PorcDto, CANTIDADUD, CANTIDAD_ORIGEN"),
             QStringLiteral("'%1', 'Tornillo', 'UN', 2, 100, 100, 21, 200, 'L1', '1', 5, 2, 3").arg(art("1")));
        // Has no lot, serial or supplier code: it adds nothing to the lot list and its PIEDEPAGINA
        // comes out empty, not NULL.
        item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL"),
             QStringLiteral("'%1', 'Tuerca', 'UN', 1, 10, 10, 21, 10").arg(art("2")));
        // 121 with VAT against 100 without it implies a rate of 21 %, which puts this charge on
        // the same VAT line as the two items.
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("OC"), QStringLiteral("Flete"), QStringLiteral("121"), QStringLiteral("100"));
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("PP"), QStringLiteral("Gracias por su compra"));
    }
};

TEST_F(Armado, OrdinaryInvoiceRowsInOrderWithTheirTexts)
{
    facturaA();
    imprime(QStringLiteral("FC"), kFc);
    const QString k = clave();
    const QStringList l = log();
    ASSERT_GE(l.size(), 3);
    // Looks for the first header read. The blank after V_MV_CPTE in the prefix matters: without it
    // a read of V_MV_CPTEINSUMOS would match too.
    int sel = -1;
    for (int i = 0; i < l.size() && sel < 0; ++i)
        if (l.at(i).startsWith(QLatin1String("SELECT * FROM V_MV_CPTE ")))
            sel = i;
    ASSERT_GE(sel, 0) << l.join(QLatin1Char('\n')).toStdString();
    // A single voucher is read as a range whose two ends are the same key, each end with its own
    // complement bound.
    EXPECT_EQ(l.at(sel),
              QStringLiteral("SELECT * FROM V_MV_CPTE  WHERE TC = 'FC' AND (IDCOMPROBANTE >= '000100001234A' AND IDCOMPLEMENTO >= 0)  "
                             "AND (IDCOMPROBANTE <= '000100001234A' AND IDCOMPLEMENTO <= 0) "));
    // DELETE without FROM is T-SQL. The log holds the statement as the builder wrote it, before it
    // is turned into the embedded engine's SQL, so expected texts here keep the T-SQL form and its
    // trailing blank.
    EXPECT_TRUE(l.contains(QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = '") + k + QStringLiteral("' ")));
    // The invoice has no 'EN' observation, so the header row gets "." as its text.
    EXPECT_TRUE(l.contains(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,IdComplemento,Tipo,Encabezado ) VALUES ('")
                           + k + QStringLiteral("','FC','000100001234A','0','','.')")));
    EXPECT_TRUE(l.contains(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS  WHERE TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND "
                                          "IDCOMPLEMENTO = 0 ORDER BY ID")));
    EXPECT_TRUE(l.contains(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario, TC , IdComprobante , IdComplemento , Tipo , Seccion) VALUES ('")
                           + k + QStringLiteral("','FC','000100001234A','0','M','Insumos - Materiales Utilizados - Productos')")));
    // The words go in with one UPDATE over the whole voucher, not row by row. 1210.5 becomes "un
    // mil doscientos diez" plus the cents as 50/100, with a leading blank.
    EXPECT_TRUE(l.contains(QStringLiteral("UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' un mil doscientos diez Pesos con 50/100' WHERE "
                                          "USUARIO = '") + k + QStringLiteral("' AND TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND "
                                                                              "IDCOMPLEMENTO = 0")));
    // Checks each item column at once: quantity 2, price 100,00, total 200,00 and net price 100,00
    // in Columna4 to Columna7, then the lot padded to 50, serial 1 and discount 5. CANTIDAD_ORIGEN
    // 3 and the rate 21 go in as numbers without quotes, and COLUMNA17 stands before Columna16 in
    // the list, so the values must keep that order.
    EXPECT_TRUE(l.contains(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario,TC,IdComprobante,IdComplemento,Tipo,Columna1,Columna2,"
                                          "Columna3,Columna4,Columna5,Columna6,Columna7,Columna8,Columna9,Columna10,Columna11,Columna12,"
                                          "Columna13,Columna14,Columna15,CANTIDAD_ORIGEN,COLUMNA17,Columna16,PiedePagina,IDARTICULO) VALUES ('")
                           + k + QStringLiteral("','FC','000100001234A',0,'IN','1','Tornillo','UN','2','100,00','200,00','100,00','")
                           + QStringLiteral("L1").leftJustified(50) + QStringLiteral("','1','5','','0','2','','',3,21,'")
                           + QStringLiteral("Tornillo").leftJustified(50) + QStringLiteral("','PROV-7','1')")));

    // Each heading M sits between two rows of type 3 because imprime asks for three title lines.
    // The lot list ZZ closes the items, and the VAT line IV follows the concepts: 200 + 10 + 100 =
    // 310,00 net, and 21 % of that is 65,10. The footer comes last, with an empty type like the
    // header row.
    EXPECT_EQ(filas(QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA6, COLUMNA7, PIEDEPAGINA")),
              (QStringList{
                  "|NULL|NULL|NULL|NULL|NULL|NULL",
                  "3|NULL|NULL|NULL|NULL|NULL|NULL",
                  "M|Insumos - Materiales Utilizados - Productos|NULL|NULL|NULL|NULL|NULL",
                  "3|NULL|NULL|NULL|NULL|NULL|NULL",
                  "IN|NULL|1|Tornillo|200,00|100,00|PROV-7",
                  "IN|NULL|2|Tuerca|10,00|10,00|",
                  "ZZ|L1|NULL|NULL|NULL|NULL|NULL",
                  "3|NULL|NULL|NULL|NULL|NULL|NULL",
                  "M|Otros Conceptos - Observaciones - Comentarios|NULL|NULL|NULL|NULL|NULL",
                  "3|NULL|NULL|NULL|NULL|NULL|NULL",
                  "OC|NULL||Flete|100,00|100,00|NULL",
                  "IV|NULL|21|NULL|310,00|65,10|NULL",
                  "|NULL|NULL|NULL|NULL|NULL|Gracias por su compra",
              }));
    // Words and header text on every row of the voucher.
    EXPECT_EQ(filas(QStringLiteral("DISTINCT IMPORTEENLETRAS, ENCABEZADO")),
              QStringList{" un mil doscientos diez Pesos con 50/100|."});
    // A concept row writes '0' into the number columns it has no use for, but leaves COLUMNA12 and
    // COLUMNA13 NULL when the observation has no trip date or number.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA8, COLUMNA12, COLUMNA13"), QStringLiteral("TIPO = 'OC'")),
              QStringList{"0|0|0|0|NULL|NULL"});
}

// A line counts as lacking VAT when its price equals its net price. The test prints one set of
// lines under letter B and then under letter A.
TEST_F(Armado, LetterBAddsVatToPricesOfLinesWithoutIt)
{
    cabecera(QStringLiteral("FC"), kFcB, 242);
    // Price and net are both 100, so VAT is added: 100 x 1.21 = 121,00 and, for the total, 200 x
    // 1.21 = 242,00.
    item(QStringLiteral("FC"), kFcB, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL"),
         QStringLiteral("'%1', 'Con IVA aparte', 2, 100, 100, 21, 200").arg(art("1")));
    // The price 121 already differs from the net 100, so it has its VAT in it and must not be
    // raised a second time.
    item(QStringLiteral("FC"), kFcB, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL"),
         QStringLiteral("'%1', 'Precio final', 1, 121, 100, 21, 121").arg(art("2")));
    // Uses the line's own rate and not a fixed 21 %: 100 x 1.105 = 110,50.
    item(QStringLiteral("FC"), kFcB, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL"),
         QStringLiteral("'%1', 'Diez y medio', 1, 100, 100, 10.5, 100").arg(art("3")));
    observacion(QStringLiteral("FC"), kFcB, QStringLiteral("OC"), QStringLiteral("Flete"), QStringLiteral("121"), QStringLiteral("100"));
    imprime(QStringLiteral("FC"), kFcB);
    // COLUMNA7 keeps the net price whatever the letter. The concept, last in the list, shows its
    // amount with VAT, 121,00, under letter B.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA5, COLUMNA6, COLUMNA7"), QStringLiteral("TIPO IN ('IN', 'OC')")),
              (QStringList{"121,00|242,00|100,00", "121,00|121,00|100,00", "110,50|110,50|100,00", "0|121,00|100,00"}));

    // The same lines on letter A print as stored.
    sql(QStringLiteral("UPDATE V_MV_CPTEINSUMOS SET IDCOMPROBANTE = '%1'").arg(kFc));
    // Only the key moves; LETRA still holds the 'B' that cabecera wrote. The letter A amounts
    // expected below therefore follow from the key and not from that column.
    sql(QStringLiteral("UPDATE V_MV_CPTE_Observ SET IDCOMPROBANTE = '%1'").arg(kFc));
    sql(QStringLiteral("UPDATE V_MV_CPTE SET IDCOMPROBANTE = '%1'").arg(kFc));
    imprime(QStringLiteral("FC"), kFc);
    // Item prices come out untouched, so the second line stays at 121,00 even on letter A. The
    // concept does change: it now shows its net 100,00 in COLUMNA6.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA5, COLUMNA6, COLUMNA7"), QStringLiteral("TIPO IN ('IN', 'OC')")),
              (QStringList{"100,00|200,00|100,00", "121,00|121,00|100,00", "100,00|100,00|100,00", "0|100,00|100,00"}));
}

// COLUMNA2 carries the description plus the delivered marker, while COLUMNA16 carries the
// description alone at a fixed width of 50. Both are checked on the same rows.
TEST_F(Armado, DescriptionsMarkerAndFixedWidths)
{
    // The setting is written in lower case on purpose: "si" has to work like "SI".
    cfg(QStringLiteral("entregado_mostrador"), QStringLiteral("si"));
    cabecera(QStringLiteral("FC"), kFc, 10);
    // Stored as " O'Higgins '77' " with blanks at both ends. The description loses its apostrophes
    // and outer blanks, and 2.5 delivered prints as 2,5.
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, EntregadoMOstrador"),
         QStringLiteral("'%1', ' O''Higgins ''77'' ', 3, 2.5").arg(art("1")));
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, EntregadoMOstrador"),
         QStringLiteral("'%1', 'Medio', 1, 0.5").arg(art("2")));
    // A delivered quantity of zero adds no marker, and the row keeps the plain description.
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, EntregadoMOstrador"),
         QStringLiteral("'%1', 'Nada', 1, 0").arg(art("3")));
    // Sixty characters, to be cut to 50 in COLUMNA16. The delivered quantity is left out
    // altogether here.
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD"),
         QStringLiteral("'%1', '%2', 1").arg(art("4"), QString(60, QLatin1Char('x'))));
    // Delivered quantities read as the regional settings write numbers: 1,641 kg is not 1.641 kg.
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, EntregadoMOstrador"),
         QStringLiteral("'%1', 'Queso', 1.641, 1.641").arg(art("5")));
    // Above a thousand the number gets a decimal comma but no grouping mark: 1641.5 prints as
    // 1641,5.
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, EntregadoMOstrador"),
         QStringLiteral("'%1', 'Arena', 1641.5, 1641.5").arg(art("6")));
    imprime(QStringLiteral("FC"), kFc);
    const QStringList r = filas(QStringLiteral("COLUMNA2, COLUMNA8, COLUMNA16"), QStringLiteral("TIPO = 'IN'"));
    // Stops the test here on a wrong row count, since the indexes below would otherwise reach past
    // the end of the list.
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r.at(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("OHiggins 77 *** ENTREGADO : 2,5 ***"));
    EXPECT_EQ(r.at(1).section(QLatin1Char('|'), 0, 0), QStringLiteral("Medio *** ENTREGADO : 0,5 ***"));
    EXPECT_EQ(r.at(2).section(QLatin1Char('|'), 0, 0), QStringLiteral("Nada"));
    EXPECT_EQ(r.at(4).section(QLatin1Char('|'), 0, 0), QStringLiteral("Queso *** ENTREGADO : 1,641 ***"));
    EXPECT_EQ(r.at(5).section(QLatin1Char('|'), 0, 0), QStringLiteral("Arena *** ENTREGADO : 1641,5 ***"));
    // The same text as the quantity column's.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA4"), QStringLiteral("TIPO = 'IN' AND COLUMNA2 LIKE 'Queso%'")), QStringList{"1,641"});
    // The marker does not reach COLUMNA16, and short text is filled with blanks up to 50.
    EXPECT_EQ(r.at(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("OHiggins 77").leftJustified(50));
    EXPECT_EQ(r.at(3).section(QLatin1Char('|'), 2, 2), QString(50, QLatin1Char('x')));
    // The fixed widths hold for all six rows, including COLUMNA8, which is 50 blanks for these
    // lines without a lot.
    for (const QString& f : r) {
        EXPECT_EQ(f.section(QLatin1Char('|'), 1, 1).size(), 50);
        EXPECT_EQ(f.section(QLatin1Char('|'), 2, 2).size(), 50);
    }
}

// Runs the builder with different title line counts and looks only at the heading and the rows of
// type 3 around it.
TEST_F(Armado, HeadingBlockFollowsTheTitleLines)
{
    struct C {
        short lineas;
        QStringList tipos;
    };
    // The rows around the heading depend on the count. With 4 there are two before M and one
    // after, with 3 one on each side, with 2 one before and none after. From 1 down to -1 only the
    // heading is left, and -2 drops the heading but leaves one row of type 3.
    const C casos[] = {
        {3, {"3", "M", "3"}}, {4, {"3", "3", "M", "3"}}, {2, {"3", "M"}}, {1, {"M"}}, {0, {"M"}}, {-1, {"M"}}, {-2, {"3"}},
    };
    // A single concept and no items gives exactly one heading block, so the filtered types are
    // that block alone.
    observacion(QStringLiteral("FC"), kFc, QStringLiteral("OC"), QStringLiteral("Uno"), QStringLiteral("1"), QStringLiteral("1"));
    cabecera(QStringLiteral("FC"), kFc, 1);
    for (const C& c : casos) {
        // The same check runs for all seven cases; the trace tells which line count failed.
        SCOPED_TRACE(c.lineas);
        // Each build deletes the workstation's rows first, so the cases do not add up.
        imprime(QStringLiteral("FC"), kFc, c.lineas);
        QStringList tipos = filas(QStringLiteral("TIPO"), QStringLiteral("TIPO IN ('3', 'M')"));
        EXPECT_EQ(tipos, c.tipos);
    }
}

TEST_F(Armado, HeaderFooterWordsAndPaymentTerms)
{
    // The payment terms are looked up by business unit. cabecera writes UNEGOCIO as '   2', and
    // the key ending in "_2" still matches, so the unit is trimmed first. The printed text comes
    // from VALORAUX; the 'x' in VALOR must not show.
    cfg(QStringLiteral("FormaDePago_UN_2"), QStringLiteral("x"), QStringLiteral(" Contado 'efectivo' "));
    cabecera(QStringLiteral("FC"), kFc, 100);
    observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Entrega en l'Obra"));
    // A second header observation, to show that only the first one is printed: "Segunda" appears
    // in none of the rows expected below.
    observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Segunda"));
    observacion(QStringLiteral("FC"), kFc, QStringLiteral("PP"), QStringLiteral("Pie d'página"));
    imprime(QStringLiteral("FC"), kFc);
    // The terms lose their outer blanks, keep their apostrophes and are filled up to 250
    // characters.
    const QString forma = QStringLiteral("Contado 'efectivo'").leftJustified(250);
    // Header text, words and terms are on both rows, while the footer text is on its own row only.
    // Apostrophes survive in these texts, unlike in item descriptions.
    EXPECT_EQ(filas(QStringLiteral("TIPO, ENCABEZADO, PIEDEPAGINA, IMPORTEENLETRAS, FORMADEPAGO")),
              (QStringList{"|Entrega en l'Obra|NULL| cien Pesos con 00/100|" + forma, "|Entrega en l'Obra|Pie d'página| cien Pesos con 00/100|" + forma}));
    // Without observations: one header row with "." and no footer row.
    sql(QStringLiteral("DELETE FROM V_MV_CPTE_Observ"));
    // The same voucher is built again after its observations are gone, so the footer row of the
    // earlier build must disappear as well.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(filas(QStringLiteral("TIPO, ENCABEZADO, PIEDEPAGINA")), QStringList{"|.|NULL"});
}

// A build replaces the rows of its own workstation, whichever voucher they belong to, and leaves
// the rows of others alone.
TEST_F(Armado, TheWorkstationKeepsOnlyItsLastVoucher)
{
    cabecera(QStringLiteral("FC"), kFc, 1);
    cabecera(QStringLiteral("FC"), kFcB, 2);
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD"), QStringLiteral("'%1', 'A', 1").arg(art("1")));
    item(QStringLiteral("FC"), kFcB, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD"), QStringLiteral("'%1', 'B', 1").arg(art("1")));
    // A row of another workstation for the very voucher built next. A deletion by voucher key
    // instead of by USUARIO would remove it.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('OTRO|PUESTO', 'FC', '%1', 'IN')").arg(kFc));
    imprime(QStringLiteral("FC"), kFc);
    imprime(QStringLiteral("FC"), kFcB);
    // The second build left nothing of the first voucher, although the two have different keys.
    EXPECT_EQ(filas(QStringLiteral("DISTINCT IDCOMPROBANTE")), QStringList{kFcB});
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'OTRO|PUESTO'")), QStringList{"1"});
    // A key that does not exist deletes the workstation's rows and writes none.
    imprime(QStringLiteral("FC"), QStringLiteral("000999999999A"));
    // The deletion does not depend on finding a voucher, so a missing key must not leave the
    // previous voucher ready to print.
    EXPECT_TRUE(filas().isEmpty());
    // Counts the whole table: the one row left is the other workstation's.
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")), QStringList{"1"});
}

// Both print tables and the deletion carry the start-up's workstation key
// (upper case, at most 50 characters) as the report selections compare it.
TEST_F(Armado, RowsCarryTheStartUpsWorkstationKey)
{
    facturaA();
    // 40 + 1 + 9 = 50 characters, the longest key allowed, so a key cut short anywhere would show
    // up.
    const QString clave = QString(40, QLatin1Char('M')) + QStringLiteral("|") + QString(9, QLatin1Char('U'));
    gGlobal().gClaveEquipo = clave;
    // An old row under the same long key and an invented voucher. It disappears only if the
    // deletion compares the key in full.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '0009', 'IN')").arg(clave));
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_TRUE(log().contains(QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = '") + clave + QStringLiteral("' ")));
    // Compared as stored, letter by letter.
    EXPECT_EQ(consulta(QStringLiteral("SELECT DISTINCT CAST(USUARIO AS BLOB) FROM AUX_MV_CPTE")), QStringList{clave});
    // The second print table has to carry the same bytes, so the CAST to BLOB is repeated here to
    // keep a text comparison from hiding a difference in case.
    EXPECT_EQ(consulta(QStringLiteral("SELECT DISTINCT CAST(Usuario AS BLOB) FROM AUX_MV_CPTEQR")), QStringList{clave});
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE IDCOMPROBANTE = '0009'")), QStringList{"0"});
    // Before the start-up has set it, the key is formed as the start-up forms it.
    gGlobal().gClaveEquipo.clear();
    // Empties the table by hand: the rows so far are under the long key, and the next build
    // deletes only those under its own.
    sql(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
    imprime(QStringLiteral("FC"), kFc);
    // Pins the upper-case rule on the function itself, then the next check compares what the build
    // stored with that function's result.
    EXPECT_EQ(ClaveEquipoDelSistema(), ClaveEquipoDelSistema().toUpper());
    EXPECT_EQ(consulta(QStringLiteral("SELECT DISTINCT CAST(USUARIO AS BLOB) FROM AUX_MV_CPTE")), QStringList{ClaveEquipoDelSistema()});
}

// Lots and their quantities travel as two parallel lists split by "|". The test covers repeated
// lots, lots with quantity zero, lots with and without dispatch data, and a lot without a
// quantity.
TEST_F(Armado, LotListAndOneDispatchRowPerText)
{
    cabecera(QStringLiteral("FC"), kFc, 1);
    // A dispatch whose ControladoPor is blank gives a separate XX row under the item.
    sql(QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('L1', '', '')"));
    // With ControladoPor filled, the text joins the lot in COLUMNA8 as "L7 /ADUANA 1" and no XX
    // row is written.
    sql(QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('L7', 'ADUANA 1', '')"));
    const QString cols = QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, NRO_LOTE, NRO_SERIE");
    // NRO_SERIE holds the quantity of each lot here, in the same order as NRO_LOTE.
    item(QStringLiteral("FC"), kFc, cols, QStringLiteral("'%1', 'a', 1, 'L1', '1'").arg(art("1")));
    // The same lot again: its dispatch text has already been printed, so no second XX row follows
    // this item.
    item(QStringLiteral("FC"), kFc, cols, QStringLiteral("'%1', 'b', 1, 'L1', '2'").arg(art("2")));
    // Quantity 0 belongs to L9 and 4 to L8, so L9 is passed over and L8 is printed.
    item(QStringLiteral("FC"), kFc, cols, QStringLiteral("'%1', 'c', 1, 'L9|L8', '0|4'").arg(art("3")));
    item(QStringLiteral("FC"), kFc, cols, QStringLiteral("'%1', 'd', 1, 'L7', '1'").arg(art("4")));
    // Without a quantity the lot still shows in COLUMNA8 but stays out of the ZZ list.
    item(QStringLiteral("FC"), kFc, cols, QStringLiteral("'%1', 'e', 1, 'SINCANT', ''").arg(art("5")));
    imprime(QStringLiteral("FC"), kFc);
    // ZZ lists the bare lots in item order, separated by blanks and with repeats kept: L1 L1 L8
    // L7. The dispatch text of L7 is not part of it.
    EXPECT_EQ(filas(QStringLiteral("TIPO, COLUMNA8, SECCION"), QStringLiteral("TIPO IN ('IN', 'XX', 'ZZ')")),
              (QStringList{
                  "IN|" + QStringLiteral("L1").leftJustified(50) + "|NULL",
                  "XX|NULL|L1 -  Orig.",
                  "IN|" + QStringLiteral("L1").leftJustified(50) + "|NULL",
                  "IN|" + QStringLiteral("L8").leftJustified(50) + "|NULL",
                  "IN|" + QStringLiteral("L7 /ADUANA 1").leftJustified(50) + "|NULL",
                  "IN|" + QStringLiteral("SINCANT").leftJustified(50) + "|NULL",
                  "ZZ|NULL|L1 L1 L8 L7",
              }));
}

// On a credit note the item row still picks lots by quantity, but the closing list does not.
TEST_F(Armado, CreditNoteListsRawLots)
{
    cabecera(QStringLiteral("NC"), kFc, 1);
    item(QStringLiteral("NC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, NRO_LOTE, NRO_SERIE"),
         QStringLiteral("'%1', 'a', 1, 'L1|L2', '1|0'").arg(art("1")));
    imprime(QStringLiteral("NC"), kFc);
    // L2 has quantity 0 and is missing from COLUMNA8, yet the ZZ row has both lots, run together
    // as L1L2 without a blank.
    EXPECT_EQ(filas(QStringLiteral("TIPO, COLUMNA8, SECCION"), QStringLiteral("TIPO IN ('IN', 'ZZ')")),
              (QStringList{"IN|" + QStringLiteral("L1").leftJustified(50) + "|NULL", "ZZ|NULL|L1L2"}));
}

// The same two tasks are stored under an order and a quote, to compare how the two types print the
// hours.
TEST_F(Armado, TaskRowsOfWorkOrdersAndQuotes)
{
    cfg(QStringLiteral("NoMostrarImportesEnOT"), QStringLiteral("SI"));
    const QString ot = QStringLiteral("000100000001X");
    // Both vouchers share one key and differ only in TC, so a read of the tasks that left out TC
    // would bring double rows.
    for (const char* tc : {"OT", "PR"}) {
        cabecera(QString::fromLatin1(tc), ot, 0);
        // Horas is counted in minutes: 90 prints as 01:30. The extra description is RTF with its
        // accented letters as hex codes, and the task code has blanks around it to be trimmed.
        sql(QStringLiteral("INSERT INTO V_MV_CPTETAREAS (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDTAREA, Descripcion, Horas, ValorHora, Total, "
                           "valorHora_S_Iva, descripcionadicional) VALUES ('%1', '%2', 0, ' T1 ', 'Armado', 90, 1000, 1500, 826.45, "
                           "'{\\rtf1\\ansi Instalaci\\f3n r\\e1pida}')")
                .arg(QString::fromLatin1(tc), ot));
        // Has no extra description, so this task gives one row where the first gives two.
        sql(QStringLiteral("INSERT INTO V_MV_CPTETAREAS (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDTAREA, Descripcion, Horas, ValorHora, Total, "
                           "valorHora_S_Iva) VALUES ('%1', '%2', 0, 'T2', 'Prueba', 30, 1000, 500, 413.22)")
                .arg(QString::fromLatin1(tc), ot));
    }
    imprime(QStringLiteral("OT"), ot);
    // The extra description becomes a TA row of its own below its task, with the same code, zeros
    // for amounts and plain letters in place of the accents. On the order, COLUMNA4 is six blanks
    // while the amounts are printed.
    EXPECT_EQ(filas(QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7"),
                    QStringLiteral("TIPO IN ('M', 'TA')")),
              (QStringList{
                  "M|Detalles de Tareas a Realizar|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                  "TA|NULL|T1|Armado| |      |1000,00|1500,00|826,45",
                  "TA|NULL|T1|{\\rtf1\\ansi Instalacion rapida}||0|0|0|0",
                  "TA|NULL|T2|Prueba| |      |1000,00|500,00|413,22",
              }));
    imprime(QStringLiteral("PR"), ot);
    // The quote prints the hours: 90 minutes as 01:30 and 30 as 00:30. The "0" between them is the
    // row of the extra description.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA4"), QStringLiteral("TIPO = 'TA'")), (QStringList{"01:30", "0", "00:30"}));
    // An invoice has no task heading of its own kind and no rows without task lines.
    cabecera(QStringLiteral("FC"), kFc, 1);
    // This invoice has no lines of any kind, so neither a task heading nor an item heading may
    // appear.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_TRUE(filas(QStringLiteral("TIPO"), QStringLiteral("TIPO IN ('TA', 'M')")).isEmpty());
}

// In retail mode a delivery note also lists what is still to be prepared on the order it came
// from.
TEST_F(Armado, PendingOrderItemsOfARetailDeliveryNote)
{
    cfg(QStringLiteral("RETAIL"), QStringLiteral("SI"));
    const QString np = QStringLiteral("000100000007X");
    const QString rm = QStringLiteral("000100000008X");
    cabecera(QStringLiteral("NP"), np, 0);
    // TcOrigen and ComprobanteOrigen are the link the builder follows from the delivery note to
    // the order.
    cabecera(QStringLiteral("RM"), rm, 0, QStringLiteral("2024-11-30 10:00:00"), QStringLiteral("TcOrigen, ComprobanteOrigen"),
             QStringLiteral("'NP', '%1'").arg(np));
    const QString cols = QStringLiteral("IDARTICULO, DESCRIPCION, IDUNIDAD, CANTIDAD, CANTIDADPREPARADA, IMPORTE, TOTAL, importe_s_iva");
    // Five ordered and one prepared, so this line is still pending.
    item(QStringLiteral("NP"), np, cols, QStringLiteral("'%1', 'Pendiente', 'UN', 5, 1, 100, 500, 100").arg(art("1")));
    // Prepared in full, 2 of 2, so it must stay out of the pending section.
    item(QStringLiteral("NP"), np, cols, QStringLiteral("'%1', 'Listo', 'UN', 2, 2, 10, 20, 10").arg(art("2")));
    item(QStringLiteral("RM"), rm, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD"), QStringLiteral("'%1', 'Entregado', 1").arg(art("1")));
    imprime(QStringLiteral("RM"), rm);
    // Item and pending rows carry their article in IDARTICULO, as the split printing of orders selects them.
    EXPECT_EQ(filas(QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA4, COLUMNA5, CANTIDAD_ORIGEN, IDCOMPROBANTE, IDARTICULO"),
                    QStringLiteral("TIPO IN ('M', 'IN')")),
              (QStringList{
                  "M|Insumos - Materiales Utilizados - Productos|NULL|NULL|NULL|NULL|NULL|" + rm + "|NULL",
                  "IN|NULL|1|Entregado|1|0,00|0|" + rm + "|1",
                  "M|Insumos - Materiales Utilizados - Productos (Sin Preparacion)|NULL|NULL|NULL|NULL|NULL|" + rm + "|NULL",
                  "IN|NULL|1|Pendiente|0|100,00|5|" + rm + "|1",
              }));
    // Without RETAIL there is no pending section.
    sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'RETAIL'"));
    // The setting changed between two builds on one connection, so the builder has to read it anew
    // for each build.
    imprime(QStringLiteral("RM"), rm);
    // Only the heading of the delivered items is left.
    EXPECT_EQ(filas(QStringLiteral("COUNT(*)"), QStringLiteral("TIPO = 'M'")), QStringList{"1"});
}

// Covers how a concept with a zero amount prints and where its trip date and number go.
TEST_F(Armado, OtherConceptsAmountsAndDates)
{
    // With this setting a zero concept keeps its row, but both amount columns are empty instead of
    // 0,00.
    cfg(QStringLiteral("IgnoraImportesCeroEnOC"), QStringLiteral("si"));
    cabecera(QStringLiteral("FC"), kFcB, 1);
    observacion(QStringLiteral("FC"), kFcB, QStringLiteral("OC"), QStringLiteral("Sin cargo"), QStringLiteral("0"), QStringLiteral("0"));
    observacion(QStringLiteral("FC"), kFcB, QStringLiteral("OC"), QStringLiteral("Flete 'rápido'"), QStringLiteral("121"),
                QStringLiteral("100"));
    // Importe = 121 picks out the second concept alone, so the first shows the NULL columns of a
    // concept without a trip.
    sql(QStringLiteral("UPDATE V_MV_CPTE_Observ SET fechavj = '2024-11-29 00:00:00', NroViaje = 'V-1' WHERE Importe = 121"));
    imprime(QStringLiteral("FC"), kFcB);
    // The date goes to COLUMNA12 as day/month/year without its time, and the trip number to
    // COLUMNA13. The apostrophes around "rápido" are dropped, as in item descriptions.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA2, COLUMNA6, COLUMNA7, COLUMNA12, COLUMNA13"), QStringLiteral("TIPO = 'OC'")),
              (QStringList{"Sin cargo|||NULL|NULL", "Flete rápido|121,00|100,00|29/11/2024|V-1"}));
    // (A print column is text: the date stays as the statement writes it.)
    EXPECT_TRUE(log().contains(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario,TC,IdComprobante,IdComplemento,Tipo,Columna1,Columna2,"
                                              "Columna3,Columna4,Columna5,Columna6,Columna7,Columna8,Columna12,Columna13) VALUES ('")
                               + clave() + QStringLiteral("','FC','000100001235B',0,'OC','','Flete rápido','0','0','0','121,00',"
                                                          "'100,00','0','29/11/2024','V-1')")));
}

// A voucher of letter A shows one VAT line per rate, as the authority's
// invoice does: each other concept's net amount and VAT go into the line of
// the rate they were computed at, which its two stored amounts tell.
TEST_F(Armado, LetterAVatPerRateTakesInTheOtherConcepts)
{
    // The letter B key lies between the two letter A keys, so the range built below takes in all
    // three vouchers.
    const QString kFc2 = QStringLiteral("000100001236A");
    for (const QString& id : {kFc, kFcB, kFc2})
        cabecera(QStringLiteral("FC"), id, 1);
    const QString cols = QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL");
    for (const QString& id : {kFc, kFcB}) {
        // Together with the third item, the 21 % items give 200 + 50 = 250 net. Flete adds 100 and
        // Acarreo 33.33, which makes the 383,33 expected below.
        item(QStringLiteral("FC"), id, cols, QStringLiteral("'%1', 'a', 2, 100, 100, 21, 200").arg(art("1")));
        // With Seguro, the 10.5 % line comes to 100 + 100 = 200,00 net and 21,00 of VAT.
        item(QStringLiteral("FC"), id, cols, QStringLiteral("'%1', 'b', 1, 100, 100, 10.5, 100").arg(art("2")));
        item(QStringLiteral("FC"), id, cols, QStringLiteral("'%1', 'c', 1, 50, 50, 21, 50").arg(art("3")));
        // The concepts store no rate, so it has to be worked out from the two amounts. For
        // Acarreo, 7.00 / 33.33 is about 21.002 %; it must land on the 21 % line and not open one
        // of its own. Otro gives 15 / 100 = 15 %, a rate no item has.
        const struct {
            const char *texto, *importe, *sinIva;
        } conceptos[] = {
            {"Flete", "121", "100"},       // 21 %
            {"Seguro", "110.5", "100"},    // 10.5 %
            {"Sellado", "30", "30"},       // no VAT
            {"Acarreo", "40.33", "33.33"}, // 21 %, the VAT rounded to the cent
            {"Otro", "115", "100"},        // a rate of its own
            {"Nada", "0", "0"},            // adds no line
        };
        for (const auto& c : conceptos)
            observacion(QStringLiteral("FC"), id, QStringLiteral("OC"), QString::fromLatin1(c.texto), QString::fromLatin1(c.importe),
                        QString::fromLatin1(c.sinIva));
    }
    // A rate found on no other voucher, so amounts carried over from the first voucher would show
    // at once.
    item(QStringLiteral("FC"), kFc2, cols, QStringLiteral("'%1', 'd', 1, 10, 10, 27, 10").arg(art("1")));

    // The whole range in one build: each voucher its own lines.
    QString tc = QStringLiteral("FC");
    // The builder is called directly here, so the log has to be emptied by hand as imprime does.
    gDB().gCnn.clearStatementLog();
    GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12), QStringLiteral("0"), 3, kFc2.left(4), kFc2.mid(4, 8),
                               kFc2.mid(12), QStringLiteral("0"));
    // The lines go up by rate within each voucher. At 21 %, VAT is 383.33 x 0.21 = 80.4993,
    // printed as 80,50. Sellado has equal amounts and forms the line of rate 0, and Nada leaves no
    // trace.
    EXPECT_EQ(filas(QStringLiteral("IDCOMPROBANTE, COLUMNA1, COLUMNA6, COLUMNA7"), QStringLiteral("TIPO = 'IV'")),
              (QStringList{kFc + "|0|30,00|0,00", kFc + "|10,5|200,00|21,00", kFc + "|15|100,00|15,00",
                           kFc + "|21|383,33|80,50", kFc2 + "|27|10,00|2,70"}));
    // The rate is written with a decimal comma and without trailing zeros: 10,5.
    EXPECT_TRUE(log().contains(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario,TC,IdComprobante,IdComplemento,Tipo,Columna1,Columna6,"
                                              "Columna7) VALUES ('")
                               + clave() + QStringLiteral("','FC','000100001234A',0,'IV','10,5','200,00','21,00')")));
    // They follow the other concepts and come before the footer row.
    const QStringList tipos = filas(QStringLiteral("TIPO"), QStringLiteral("IDCOMPROBANTE = '") + kFc + QStringLiteral("'"));
    // Six concept rows and four VAT lines: Nada still prints its own OC row although it adds no
    // VAT line.
    EXPECT_EQ(tipos.mid(tipos.indexOf(QStringLiteral("OC"))), (QStringList{"OC", "OC", "OC", "OC", "OC", "OC", "IV", "IV", "IV", "IV"}));
    // A voucher of another letter shows its amounts with VAT and has no VAT lines.
    EXPECT_EQ(filas(QStringLiteral("COUNT(*)"), QStringLiteral("TIPO = 'IV' AND IDCOMPROBANTE = '") + kFcB + QStringLiteral("'")),
              QStringList{"0"});
}

// Unit, supplier code and lot each hold an apostrophe. They must reach the print rows unchanged,
// which needs them doubled in every statement that carries them.
TEST_F(Armado, ApostrophesInDataNeitherBreakNorChangeStatements)
{
    cabecera(QStringLiteral("FC"), kFc, 1);
    sql(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES ('%1', 'x', 'P''1')").arg(art("1")));
    item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, IDUNIDAD, CANTIDAD, NRO_LOTE, NRO_SERIE"),
         QStringLiteral("'%1', 'x', 'U''N', 1, 'L''1', '1'").arg(art("1")));
    imprime(QStringLiteral("FC"), kFc);
    // These columns keep their apostrophes, unlike the item description, which drops them.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA3, PIEDEPAGINA, SECCION"), QStringLiteral("TIPO IN ('IN', 'ZZ')")),
              (QStringList{"U'N|P'1|NULL", "NULL|NULL|L'1"}));
}

// Goes through the ways to choose vouchers: by IDs, by a list of keys and by a range, open or
// closed.
TEST_F(Armado, SelectionByIdsKeysAndRanges)
{
    // The order of these three inserts matters: in the fresh database they get IDs 1, 2 and 3,
    // which the ID list below relies on.
    cabecera(QStringLiteral("FC"), kFc, 1);
    cabecera(QStringLiteral("FC"), kFcB, 2);
    cabecera(QStringLiteral("RM"), QStringLiteral("000100000009X"), 3);
    // The header row is the one with an empty type, one for each voucher here, so this lists the
    // vouchers a build has taken in.
    const auto claves = [&] { return filas(QStringLiteral("DISTINCT TC || ' ' || IDCOMPROBANTE"), QStringLiteral("TIPO = ''")); };
    // "todo" with IDs: each voucher under its own type; an ID that is not a number selects nothing more.
    QString tc = QStringLiteral("Todo");
    // The ID text is split at its commas and only whole numbers are kept. The last piece, "1) OR
    // (1=1", is not a number and is dropped, which leaves IN(1,3).
    GeneraAuxiliarComprobantes(tc, QString(), QString(), QString(), QStringLiteral("0"), 3, QString(), QString(), QString(),
                               QString(), QStringLiteral("1, 3, 1) OR (1=1"));
    EXPECT_EQ(claves(), (QStringList{"FC " + kFc, "RM 000100000009X"}));
    EXPECT_TRUE(log().contains(QStringLiteral("SELECT * FROM V_MV_CPTE  WHERE ID IN(1,3)")));
    // A list of keys.
    tc = QStringLiteral("FC");
    // The keys arrive already quoted and separated by commas, as they will stand in the statement.
    GeneraAuxiliarComprobantes(tc, QString(), QString(), QString(), QStringLiteral("0"), 3, QString(), QString(), QString(),
                               QString(), QString(), QStringLiteral("'%1','%2'").arg(kFc, kFcB));
    EXPECT_EQ(claves(), (QStringList{"FC " + kFc, "FC " + kFcB}));
    // A range without its last key: every voucher of the type from the first on.
    tc = QStringLiteral("FC");
    // With the first key empty as well, the range starts at the beginning and takes both invoices.
    // The RM voucher stays out because of its type.
    GeneraAuxiliarComprobantes(tc, QString(), QString(), QString(), QStringLiteral("0"), 3);
    EXPECT_EQ(claves(), (QStringList{"FC " + kFc, "FC " + kFcB}));
    tc = QStringLiteral("FC");
    // The upper key ends in Z so that every letter of the last number falls within the range. The
    // complement "12ab" is read by its leading digits, as 12.
    GeneraAuxiliarComprobantes(tc, QStringLiteral("0001"), QStringLiteral("00001234"), QStringLiteral("A"), QStringLiteral("0"), 3,
                               QStringLiteral("0001"), QStringLiteral("00001299"), QStringLiteral("Z"), QStringLiteral("12ab"));
    EXPECT_TRUE(log().contains(QStringLiteral("SELECT * FROM V_MV_CPTE  WHERE TC = 'FC' AND (IDCOMPROBANTE >= '000100001234A' AND "
                                              "IDCOMPLEMENTO >= 0)  AND IDCOMPROBANTE <= '000100001299Z' AND IDCOMPLEMENTO <= 12")));
    EXPECT_EQ(claves(), (QStringList{"FC " + kFc, "FC " + kFcB}));
    // Kept rows: the next build adds after them.
    tc = QStringLiteral("FC");
    // The last argument keeps the existing rows. The two header rows of the range build plus one
    // new one make the 3 expected.
    GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12, 1), QStringLiteral("0"), 3, QString(), QString(), QString(),
                               QString(), QString(), QString(), QString(), true);
    EXPECT_EQ(filas(QStringLiteral("COUNT(*)"), QStringLiteral("TIPO = ''")), QStringList{"3"});
}

// Every build of the workstation's rows begins by deleting them, which waits
// for a print that holds them (its held read, on a server); a build that
// keeps them and adds its own (NoBorrar) holds them first instead, with the
// print's own read, so that no row of it reaches a print reading meanwhile.
// A server without the index to seek by refuses that read: it is read again
// without FORCESEEK, with no box. Otherwise the build's statements are the
// same.
TEST_F(Armado, ABuildThatKeepsTheRowsHoldsThemWhereAnotherDeletesThem)
{
    facturaA();
    const QString borra = QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = '%1' ").arg(clave());
    // The read an adding build uses in place of the deletion. UPDLOCK and REPEATABLEREAD keep the
    // locks on the rows until the transaction ends.
    const QString retiene = QStringLiteral("SELECT * FROM AUX_MV_CPTE WITH (UPDLOCK, REPEATABLEREAD, FORCESEEK) WHERE USUARIO = "
                                           "'%1' ORDER BY ID")
                                .arg(clave());
    const QString sinIndice
        = QStringLiteral("SELECT * FROM AUX_MV_CPTE WITH (UPDLOCK, REPEATABLEREAD) WHERE USUARIO = '%1' ORDER BY ID").arg(clave());
    imprime(QStringLiteral("FC"), kFc);
    // A second build so that the reference log comes from a build that found rows in place, as the
    // adding builds will.
    imprime(QStringLiteral("FC"), kFc);
    const QStringList deUnArmado = log();
    // The replacements below look the deletion up by its text, so there must be exactly one.
    ASSERT_EQ(deUnArmado.count(borra), 1);
    // The size of one build, used to check that each adding build adds just as many rows.
    const qsizetype filas1 = filas(QStringLiteral("ID")).size();
    // Clears the log and builds the same voucher again with the last argument set to keep the
    // rows; returns the builder's own result.
    const auto agrega = [&] {
        gDB().gCnn.clearStatementLog();
        QString tc = QStringLiteral("FC");
        return GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12, 1), QStringLiteral("0"), 3, QString(),
                                          QString(), QString(), QString(), QString(), QString(), QString(), true);
    };
    EXPECT_TRUE(agrega());
    // In place of the deletion and its count of the rows left, the held read.
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = '%1'").arg(clave());
    QStringList esperado = deUnArmado;
    // The row count comes straight after the deletion. Checking this first makes sure the next
    // line takes out the right statement.
    ASSERT_EQ(esperado.value(esperado.indexOf(borra) + 1), cuenta);
    // The count goes first, while the deletion is still there to find it by; the replacement after
    // it removes that landmark.
    esperado.removeAt(esperado.indexOf(borra) + 1);
    esperado.replace(esperado.indexOf(borra), retiene);
    // Compares the whole log, so any other statement that changed, moved or was added would also
    // fail.
    EXPECT_EQ(log(), esperado);
    EXPECT_EQ(filas(QStringLiteral("ID")).size(), 2 * filas1);

    // The server refuses the hint: the same hold without it, and no box.
    qsizetype antes = 0;   // the statements sent (not read through a recordset) before the held read
    // The fault is placed by its number among the executed statements. Reads that start with
    // SELECT and write-backs do not pass that way, so they are left out of the count.
    for (const QString& s : esperado.mid(0, esperado.indexOf(retiene)))
        if (!s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !s.startsWith(QLatin1String("(write-back)")))
            ++antes;
    // The error the server gives when a hint makes a plan impossible, with its native number 8622.
    // The builder has to tell it apart from other failures to try again without the hint.
    const vb::ErrInfo sinPlan{ado::err::CommandError,
                              QStringLiteral("Query processor could not produce a query plan because of the hints defined "
                                             "in this query."),
                              QString(), QStringLiteral("42000"), 8622};
    // Collects any message box shown while it is in scope, so the check below can prove there was
    // none.
    prompt::ScriptedPrompt sp;
    // The held read is the next executed statement after those counted, hence the + 1.
    gDB().gCnn.faults().failAt(int(antes) + 1, sinPlan, ado::FaultPlan::Op::Execute);
    EXPECT_TRUE(agrega());
    // Shows that the fault really struck; without this the test could pass with the retry never
    // tried.
    EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
    // Cleared before the checks go on, so that their own reads cannot meet it.
    gDB().gCnn.faults().clear();
    EXPECT_TRUE(sp.shown().isEmpty());
    // The refused read stays in the log, and the one without FORCESEEK follows directly after it.
    esperado.insert(esperado.indexOf(retiene) + 1, sinIndice);
    EXPECT_EQ(log(), esperado);
    // The refused read costs no rows and adds none twice: three builds, three times the rows.
    EXPECT_EQ(filas(QStringLiteral("ID")).size(), 3 * filas1);
}

// With a task code as the last filled argument, the build prints the daily records of that task
// instead of the full voucher.
TEST_F(Armado, TaskModeListsOneTaskOrItsDailyRecords)
{
    const QString ot = QStringLiteral("000100000001X");
    cabecera(QStringLiteral("OT"), ot, 0);
    // An item and a header text that must not appear: in this mode only the task section is
    // written.
    item(QStringLiteral("OT"), ot, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD"), QStringLiteral("'%1', 'Caño', 1").arg(art("1")));
    observacion(QStringLiteral("OT"), ot, QStringLiteral("EN"), QStringLiteral("Cabecera"));
    // Three records of one task: with a note, with a note of blanks only, and with a plain note.
    // Minutos is in minutes, so 45 prints as 00:45.
    sql(QStringLiteral("INSERT INTO V_MV_DIARIOS (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDTAREA, Descripcion, Observaciones, Minutos) VALUES "
                       "('OT', '%1', 0, 'T9', 'Visita', 'Cliente d''acuerdo', 45), ('OT', '%1', 0, 'T9', 'Cierre', '  ', 15), "
                       "('OT', '%1', 0, 'T9', 'Ajuste', 'sin novedad', 30)").arg(ot));
    QString tc = QStringLiteral("OT");
    // One title line leaves the heading without rows of type 3 around it, which keeps the expected
    // list short.
    GeneraAuxiliarComprobantes(tc, ot.left(4), ot.mid(4, 8), ot.mid(12, 1), QStringLiteral("0"), 1, QString(), QString(), QString(),
                               QString(), QString(), QString(), QStringLiteral("T9"));
    // A note is joined to the description as RTF, on a new line after it. A note of blanks counts
    // as none, so "Cierre" stays plain text. There is no header row and ENCABEZADO is NULL, but
    // the words are still written, here for an amount of zero.
    EXPECT_EQ(filas(QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA4, COLUMNA5, ENCABEZADO, IMPORTEENLETRAS")),
              (QStringList{
                  "M|Detalles de Tareas a Realizar|NULL|NULL|NULL|NULL|NULL| cero Pesos con 00/100",
                  "TA|NULL|T9|{\\rtf1\\ansi Visita\r\n Cliente d'acuerdo|00:45|0|NULL| cero Pesos con 00/100",
                  "TA|NULL|T9|Cierre|00:15|0|NULL| cero Pesos con 00/100",
                  "TA|NULL|T9|{\\rtf1\\ansi Ajuste\r\n sin novedad|00:30|0|NULL| cero Pesos con 00/100",
              }));
}


// For a pro forma, the setting decides whether VAT is added to a line's price; a global flag
// decides what the last columns hold.
TEST_F(Armado, ProFormaVatRuleAndLumberYardColumns)
{
    const QString fp = QStringLiteral("000100000005X");
    cabecera(QStringLiteral("FP"), fp, 242);
    // The VAT condition is stored as ' 1 ' and has to match once trimmed. Price and net are equal,
    // so the price has no VAT in it yet.
    item(QStringLiteral("FP"), fp, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, CondicionIva, IMPORTE, importe_s_iva, AlicIVA, TOTAL, "
                                                  "Ud_Pr, Importe_Ud"),
         QStringLiteral("'%1', 'Tabla', 2, ' 1 ', 100, 100, 21, 200, 'M2', 12.5").arg(art("1")));
    struct C {
        const char* roba;
        bool maderera;
        const char* esperado;   // COLUMNA5|COLUMNA6|COLUMNA7|COLUMNA16|COLUMNA17|PIEDEPAGINA
    };
    // With SI, 100 x 1.21 = 121,00 and 200 x 1.21 = 242,00; with NO the stored amounts print. With
    // gMaderera set, COLUMNA16 and COLUMNA17 take the unit and its price instead of the
    // description and the rate, and PIEDEPAGINA stays NULL.
    const C casos[] = {
        {"SI", false, "121,00|242,00|100,00|Tabla                                             |21|"},
        {"NO", false, "100,00|200,00|100,00|Tabla                                             |21|"},
        {"si", true, "121,00|242,00|100,00|M2|12.5|NULL"},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.roba);
        // cfg only inserts, so without this deletion the setting would have one row for each case
        // so far.
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'RobaIvaProforma'"));
        cfg(QStringLiteral("RobaIvaProforma"), QString::fromLatin1(c.roba));
        // Read from the global state and not from the settings table, so it is set here for each
        // case, false included.
        gGlobal().gMaderera = c.maderera;
        imprime(QStringLiteral("FP"), fp);
        EXPECT_EQ(filas(QStringLiteral("COLUMNA5, COLUMNA6, COLUMNA7, COLUMNA16, COLUMNA17, PIEDEPAGINA"), QStringLiteral("TIPO = 'IN'")),
                  QStringList{QString::fromUtf8(c.esperado)});
    }
}

// The rule holds for a whole build, so it is looked up once and not again for each line.
TEST_F(Armado, ProFormaVatRuleIsReadOnceForAllTheLines)
{
    const QString fp = QStringLiteral("000100000006X");
    cabecera(QStringLiteral("FP"), fp, 363);
    // Three lines that all need the rule: a lookup for each line would log three reads.
    for (const char* a : {"1", "2", "3"})
        item(QStringLiteral("FP"), fp, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, CondicionIva, IMPORTE, importe_s_iva, AlicIVA, TOTAL"),
             QStringLiteral("'%1', 'Tabla', 1, '1', 100, 100, 21, 100").arg(art(a)));
    cfg(QStringLiteral("RobaIvaProforma"), QStringLiteral("SI"));
    imprime(QStringLiteral("FP"), fp);
    // All three lines get the VAT, so the single read also served the second and third.
    EXPECT_EQ(filas(QStringLiteral("COLUMNA5, COLUMNA6"), QStringLiteral("TIPO = 'IN'")),
              (QStringList{"121,00|121,00", "121,00|121,00", "121,00|121,00"}));
    // Compares the complete text, double blank included. imprime emptied the log first, so the
    // count covers this build alone; on a failure the whole log is printed.
    EXPECT_EQ(log().count(QStringLiteral("SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'RobaIvaProforma'")),
              1)
        << log().join(QLatin1Char('\n')).toStdString();
}

} // namespace
