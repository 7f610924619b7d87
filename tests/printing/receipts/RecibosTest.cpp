// Print data of receipts and payments on small embedded databases: which set
// drives the line rows, the left half, page fill and copies, every means of
// payment's columns, retentions and the report formulas.
#include "RecibosFixture.h"

#include "data/DB_Dll.h"
#include "printing/receipts/CuentasRecibos.h"
#include "support/db/BaseEmbebida.h"

namespace {
// Reads as branch 0001, number 00000010, letter X, the form in which the expected SQL below shows
// it split.
const QString kRecibo = QStringLiteral("000100000010X");
const QString kPago = QStringLiteral("000100000020X");
// Left half first: date, document, amount applied, document total and open balance. COLUMNA4 and
// COLUMNA8 are the right half, with the means of payment and its amount.
const QString kLineas = QStringLiteral("TIPO, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA9, COLUMNA11, COLUMNA4, COLUMNA8");
} // namespace

TEST_F(RecibosTest, AVoucherWithNothingToPrintOnlyClearsTheWorkstationsRows)
{
    // One old row belongs to this workstation and one to another. The run must remove the first
    // and leave the second, since both share the table.
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE) VALUES ('FC', 'CAJA1|ANA', 'IN', 'otro')",
             "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE) VALUES ('FC', 'OTRA|PC', 'IN', 'otro')"});
    const QStringList formulas = genera("CB", kRecibo, QString(), 10);
    // The list comes back as genera passed it in, with no formula added; ten rows per page were
    // asked for, yet no blank rows appear either.
    EXPECT_EQ(formulas, QStringList{QString()});
    EXPECT_TRUE(filas("TIPO").isEmpty());
    EXPECT_EQ(testsupport::filasDe(dir_.file("demo/DEMO.db"), "SELECT USUARIO FROM AUX_MV_CPTE"), QStringList{"OTRA|PC"});
    EXPECT_TRUE(log().contains("DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'"));
    EXPECT_TRUE(log().contains("SELECT * FROM MV_ASIENTOS WHERE TC = 'CB' AND SUCURSAL = '0001' AND NUMERO = '00000010' "
                               "AND LETRA = 'X'"));
}

TEST_F(RecibosTest, EntriesDriveWhenTheyOutnumberTheAppliedDocuments)
{
    documento("V_MV_CPTE", "FC", "000100000101A", "2024-03-01 00:00:00", "1000");
    documento("V_MV_CPTE", "FC", "000100000102A", "2024-03-02 00:00:00", "500");
    // Held only as accounting entries: date from the sub-journal, amount from the header amount.
    asiento("ND", "000100000103A", "C001", "80", "D",
            {{"FECHA", "'2024-03-03 00:00:00'"}, {"FECHASUBDIARIO", "'2024-03-04 00:00:00'"}, {"CABIMPORTE", "300"}});
    // Three applied documents stand against the five entries below, so the entries set the number
    // of rows and the last two have an empty left half.
    aplicacion("CB", kRecibo, "FC", "000100000101A", "1000");
    aplicacion("CB", kRecibo, "FC", "000100000102A", "500");
    aplicacion("CB", kRecibo, "ND", "000100000103A", "300");
    for (int i = 1; i <= 5; ++i)
        asiento("CB", kRecibo, "EF01", QString::number(i * 100), "D");

    genera("CB", kRecibo);
    // The ND row shows 300,00 from CABIMPORTE and not the line's own 80, and 04/03 from
    // FECHASUBDIARIO and not 03/03. Its balance is a bare 0 because it has no header, while the
    // invoices print a formatted 0,00.
    EXPECT_EQ(filas(kLineas), (QStringList{
                                  "1|01/03/2024|FC 0001-00000101 A|1000,00|1000,00|0,00|Caja Pesos|100,00",
                                  "1|02/03/2024|FC 0001-00000102 A|500,00|500,00|0,00|Caja Pesos|200,00",
                                  "1|04/03/2024|ND 0001-00000103 A|300,00|300,00|0|Caja Pesos|300,00",
                                  "1|NULL|NULL|NULL|NULL|NULL|Caja Pesos|400,00",
                                  "1|NULL|NULL|NULL|NULL|NULL|Caja Pesos|500,00",
                              }));
    EXPECT_TRUE(log().contains("SELECT FECHA,CABIMPORTE, FECHASUBDIARIO FROM MV_ASIENTOS WHERE TC = 'ND' AND SUCURSAL = "
                               "'0001' AND NUMERO = '00000103' AND LETRA = 'A' "));
    // With the entries driving the balance query has no blank before the account condition.
    EXPECT_TRUE(log().contains("SELECT SALDO FROM VE_SALDOAPLICACION WHERE TCO_ORIGEN = 'FC' AND SUCURSAL_ORIGEN = '0001' "
                               "AND NUMERO_ORIGEN = '00000101' AND LETRA_ORIGEN = 'A'"));
}

TEST_F(RecibosTest, AppliedDocumentsDriveOnATieAndPurchasesAreLookedUpAsPurchases)
{
    documento("C_MV_CPTE", "FCC", "000700000055A", "2024-04-01 00:00:00", "2000", "P001");
    // Another supplier's invoice with the same number.
    documento("C_MV_CPTE", "FCC", "000700000055A", "2024-04-05 00:00:00", "9000", "P002");
    // This invoice has no row in C_MV_CPTE, so its date and total can come only from its
    // accounting entry.
    asiento("FCC", "000700000056A", "P001", "750", "H", {{"FECHA", "'2024-04-02 00:00:00'"}});
    aplicacion("PG", kPago, "FCC", "000700000055A", "1200", "P001");
    aplicacion("PG", kPago, "FCC", "000700000056A", "750", "P001");
    // Two entries against two applied documents make the tie. On a payment, lines on the H side
    // print as positive amounts.
    asiento("PG", kPago, "EF01", "1200", "H");
    asiento("PG", kPago, "EF01", "750", "H");

    // A purchase invoice keeps its open balance; one held only as entries has none.
    genera("PG", kPago, "P001");
    // The account condition picks the 2000 invoice of P001 over the 9000 one of P002, and 2000
    // less the 1200 applied leaves 800,00. The second document shows the entry's FECHA and
    // IMPORTE, not the sub-journal date and header amount used when entries drive.
    EXPECT_EQ(filas(kLineas), (QStringList{"1|01/04/2024|FCC 0007-00000055 A|1200,00|2000,00|800,00|Caja Pesos|1200,00",
                                           "1|02/04/2024|FCC 0007-00000056 A|750,00|750,00|0|Caja Pesos|750,00"}));
    const QStringList l = log();
    // The expected statements are compared as whole strings, so doubled and trailing blanks count.
    // Here the lookups of header, entry and balance each carry the account condition.
    EXPECT_TRUE(l.contains("SELECT FECHA,IMPORTE FROM C_MV_CPTE WHERE TC = 'FCC' AND IDCOMPROBANTE = '000700000055A'  "
                           "AND CUENTA = 'P001' "));
    EXPECT_TRUE(l.contains("SELECT FECHA,IMPORTE FROM MV_ASIENTOS WHERE TC = 'FCC' AND SUCURSAL + NUMERO + LETRA = "
                           "'000700000056A'  AND CUENTA = 'P001' "));
    EXPECT_TRUE(l.contains("SELECT SALDO FROM VE_SALDOAPLICACION WHERE TCO_ORIGEN = 'FCC' AND SUCURSAL_ORIGEN = '0007' "
                           "AND NUMERO_ORIGEN = '00000055' AND LETRA_ORIGEN = 'A'  AND CUENTA = 'P001' "));
    // Grouping by origin document is what turns several applications of one invoice into a single
    // row with their sum.
    EXPECT_TRUE(l.contains("SELECT CUENTA,TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUM(IMPORTE) AS IMPORTE, TC_PRINT, "
                           "IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN From MV_APLICACION  WHERE "
                           "TC_PRINT = 'PG' AND IDCOMPROBANTE_PRINT = '000100000020X' GROUP BY CUENTA, TCO_ORIGEN, "
                           "IDCOMPROBANTE_ORIGEN, TC_PRINT, IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, "
                           "LETRA_ORIGEN ORDER BY TCO_ORIGEN, IDCOMPROBANTE_ORIGEN"));
}

TEST_F(RecibosTest, ApplicationsOfOneDocumentAreSummedWithItsBalanceAndVouchersAppliedAsPaymentFollow)
{
    documento("V_MV_CPTE", "FC", "000100000101A", "2024-03-01 00:00:00", "1000");
    aplicacion("CB", kRecibo, "FC", "000100000101A", "400");
    aplicacion("CB", kRecibo, "FC", "000100000101A", "300");
    aplicacion("CB", kRecibo, "FC", "000100000999A", "50");   // no header, no balance
    // A credit note applied together with the receipt prints as a payment.
    aplicacion("CB", kRecibo, "FC", "000100000101A", "120", "C001", "NC", "000100000077A");
    asiento("CB", kRecibo, "EF01", "580", "D");

    // The note's 120 is printed with the receipt and has the same origin, so it joins the
    // invoice's sum: 400 + 300 + 120 = 820, leaving 180 of 1000.
    const QStringList formulas = genera("CB", kRecibo);
    EXPECT_EQ(filas("TIPO, COLUMNA2, COLUMNA3, COLUMNA11, COLUMNA4, COLUMNA6, COLUMNA8, COLUMNA10"),
              (QStringList{"1|FC 0001-00000101 A|820,00|180,00|Caja Pesos|NULL|580,00|   1",
                           "1|FC 0001-00000999 A|50,00|0|NULL|NULL|NULL|NULL",
                           "1|NULL|NULL|NULL|NC|NC 0001-00000077 A|120,00|   1"}));
    // The cash of 580 plus the credit note's 120, which counts as a means of payment.
    EXPECT_EQ(formulas.value(5), "Prm_ImporteMP = '700,00'");
    // 820 for the invoice plus 50 for the document without a header. This formula writes a dot
    // before the decimals, unlike its neighbours.
    EXPECT_EQ(formulas.value(2), "Prm_ImporteAplicado = '870.00'");
}

TEST_F(RecibosTest, PageFillAddsBlankRowsUpToTheRowsPerPage)
{
    struct Caso {
        int items;
        // Ten per page with twelve lines adds nothing, so a second page is not filled up. Minus
        // one, zero and an exactly full page add nothing either; ten with seven lines needs three
        // blanks.
        int lineas;
        int blancas;
    } casos[] = {{10, 12, 0}, {-1, 3, 0}, {0, 3, 0}, {4, 4, 0}, {10, 7, 3}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 por pagina, %2 lineas").arg(c.items).arg(c.lineas).toStdString());
        // Entries are renewed for each case, but the other workstation's rows stay and reach five
        // by the last one. Were they counted, its 7 lines would already make 12 and no blank row
        // would be added.
        ejecuta({"DELETE FROM MV_ASIENTOS"});
        for (int i = 0; i < c.lineas; ++i)
            asiento("CB", kRecibo, "EF01", "10", "D");
        // Rows of the same voucher left by another workstation do not shorten the page.
        ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE) VALUES ('CB', 'OTRA|PC', '1', '" + kRecibo + "')"});
        genera("CB", kRecibo, QString(), c.items);
        const QStringList todas = filas("TIPO, COLUMNA4, IDCOMPLEMENTO");
        EXPECT_EQ(todas.size(), c.lineas + c.blancas);
        // A filler row has two blanks in COLUMNA4 and IDCOMPLEMENTO 0, and follows the real lines.
        EXPECT_EQ(todas.mid(c.lineas), QStringList(c.blancas, "1|  |0"));
        // With -1 the rows are not even counted; with the other values, zero included, the count
        // runs once.
        EXPECT_EQ(log().filter("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE TC = ").size(), c.items == -1 ? 0 : 1);
    }
    // The log still holds the last case, the one that added blank rows.
    EXPECT_TRUE(log().contains(" INSERT INTO AUX_MV_CPTE (TC,IDCOMPROBANTE,IDCOMPLEMENTO, USUARIO,COLUMNA4,TIPO) VALUES "
                               "('CB','000100000010X',0,'CAJA1|ANA','  ','1')"));
}

TEST_F(RecibosTest, CopiesRepeatEveryRowWithTheCopyNumber)
{
    asiento("CB", kRecibo, "EF02", "35000", "D", {{"MONEDA", "'   2'"}, {"COTIZACION", "350"}});
    asiento("CB", kRecibo, "EF01", "10", "D");
    // Two lines and one blank fill a page of three, and three copies make nine rows. The blank is
    // repeated too, so a page is filled before it is copied.
    genera("CB", kRecibo, QString(), 3, 3);
    // TIPO carries the copy number. COLUMNA13 is the amount divided by the rate: 35000 / 350 =
    // 100, and 10 / 1 = 10.
    EXPECT_EQ(filas("TIPO, COLUMNA4, COLUMNA13"),
              (QStringList{"1|Caja Dolares|100", "1|Caja Pesos|10", "1|  |NULL", "2|Caja Dolares|100", "2|Caja Pesos|10",
                           "2|  |NULL", "3|Caja Dolares|100", "3|Caja Pesos|10", "3|  |NULL"}));
}

TEST_F(RecibosTest, RetentionAndDiscountAccountsFallBackAsConfigured)
{
    QString iva, ib, gan, desc;
    // True selects the CB_ columns. CB_RETIB is blank, so the CFI_ column supplies ' RB09 '
    // trimmed; for CB_RETGAN the fallback is blank as well and the result is empty.
    CuentaIVADF(iva, ib, gan, desc, true);
    EXPECT_EQ(QStringList({iva, ib, gan, desc}), QStringList({"RI01", "RB09", "", "DE01"}));
    CuentaIVADF(iva, ib, gan, desc, false);   // PG_DESCUENTO blank, no setting: one blank
    EXPECT_EQ(QStringList({iva, ib, gan, desc}), QStringList({"RI09", "RB09", "", " "}));
    // With no row in TA_CUENTASIVA the retention accounts come back empty, but the discount
    // account is still taken from the setting.
    ejecuta({"DELETE FROM TA_CUENTASIVA",
             "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CuentaDesCuentosObtenidos', 'DATOS', 'DE02')"});
    CuentaIVADF(iva, ib, gan, desc, false);
    EXPECT_EQ(QStringList({iva, ib, gan, desc}), QStringList({"", "", "", "DE02"}));

    QString vacia, ignorado, descripcion, cuenta = "BC01";
    EXPECT_FALSE(EsCuentaBancoCheques(vacia, cuenta, ignorado, descripcion));   // bank, but DB
    EXPECT_TRUE(EsCuentaDB(vacia, cuenta, ignorado, descripcion));
    cuenta = "BC02";
    EXPECT_TRUE(EsCuentaBancoCheques(vacia, cuenta, ignorado, descripcion));     // kinds in small letters
    // The marker text shows which calls write the description of an account that does not exist:
    // EsCuentaCheques leaves it alone, EsCuentaEfectivoORetencion empties it.
    descripcion = "sin tocar";
    cuenta = "NOEXISTE";
    EXPECT_FALSE(EsCuentaCheques(vacia, descripcion, cuenta));
    EXPECT_EQ(descripcion, "sin tocar");
    EXPECT_FALSE(EsCuentaEfectivoORetencion(vacia, descripcion, cuenta));
    EXPECT_EQ(descripcion, "");
    cuenta = "RG01";
    EXPECT_TRUE(EsCuentaEfectivoORetencion(vacia, descripcion, cuenta));
    EXPECT_EQ(ObtieneCuentaRetOtra(""), "");
    // The lookup hands back the account itself when its kind is the one asked for, and an empty
    // string when it is another kind, as with RI01 below.
    EXPECT_EQ(ObtieneCuentaRetGanancias("RG01"), "RG01");
    EXPECT_EQ(ObtieneCuentaRetGanancias("RI01"), "");
    // An apostrophe in an account is only ever a literal.
    EXPECT_EQ(ObtieneCuentaRetIVA("x' OR '1'='1"), "");
}

struct CasoMedio {
    const char* nombre;
    const char* tc;
    // When set, one applied document is added to the one entry, and the resulting tie makes the
    // documents drive. Some signs and columns depend on this.
    bool aplicadosMandan;
    const char* cuenta;
    const char* importe;
    const char* dh;
    QMap<QString, QString> extra;
    const char* esperado;   // COLUMNA4..8, 10, 12, 13
};

TEST_F(RecibosTest, EachMeansOfPaymentFillsItsColumns)
{
    // Currency 2 at a rate of 350 turns 35000 into 100 units, printed in COLUMNA6 and COLUMNA13
    // when the entries drive and left NULL when the documents do.
    const QMap<QString, QString> dolar{{"MONEDA", "'   2'"}, {"COTIZACION", "350"}};
    // The number is printed in capitals. The drawer's tax number loses blanks, dash and slash, so
    // ' 20-12345678/3 ' becomes 20123456783; the fixture turns it on with IncluirCuitLibrador.
    // CHPROPIO 1 adds "(Propio)".
    const QMap<QString, QString> cheque{{"NROCOMPROBANTEBANCARIO", "'ab123'"}, {"TJ_OBSERVACIONES", "' 20-12345678/3 '"},
                                        {"IDBANCO", "'011'"}, {"VENCIMIENTO", "'2024-05-10 00:00:00'"}, {"CHPROPIO", "1"}};
    // For cash, a receipt negates the H side, CBCT excepted, and a payment negates the D side only
    // when the documents drive. COLUMNA13 keeps the unsigned quantity. The cheque on the H side of
    // a receipt stays positive.
    const CasoMedio casos[] = {
        {"cobro en efectivo", "CB", false, "EF01", "1500", "D", {}, "Caja Pesos|NULL|NULL|NULL|1500,00|   1|1|1500"},
        {"cobro al haber", "CB", false, "EF01", "200", "H", {}, "Caja Pesos|NULL|NULL|NULL|-200,00|   1|1|200"},
        {"cobro al haber, documentos mandan", "CBFP", true, "EF01", "200", "H", {}, "Caja Pesos|NULL|NULL|NULL|-200,00|   1|1|NULL"},
        {"pago al debe, documentos mandan", "PG", true, "EF01", "500", "D", {}, "Caja Pesos|NULL|NULL|NULL|-500,00|   1|1|NULL"},
        {"pago al debe, asientos mandan", "PG", false, "EF01", "500", "D", {}, "Caja Pesos|NULL|NULL|NULL|500,00|   1|1|500"},
        {"pago al haber", "OPG", true, "EF01", "500", "H", {}, "Caja Pesos|NULL|NULL|NULL|500,00|   1|1|NULL"},
        {"CBCT nunca niega", "CBCT", false, "EF01", "300", "H", {}, "Caja Pesos|NULL|NULL|NULL|300,00|   1|1|300"},
        {"moneda extranjera", "CB", false, "EF02", "35000", "D", dolar,
         "Caja Dolares|NULL|Cotiz: 350 Cant: 100|NULL|35000,00|   2|350|100"},
        {"moneda extranjera, documentos mandan", "CB", true, "EF02", "35000", "D", dolar,
         "Caja Dolares|NULL|NULL|NULL|35000,00|   2|350|NULL"},
        {"cheque propio con cuit del librador", "CB", false, "CH01", "1500", "H", cheque,
         "Valores a Depositar(Propio)|AB123 (20123456783)|011-NACION|10/05/2024|1500,00|   1|NULL|NULL"},
        {"cheque de banco desconocido", "CB", false, "CH01", "10", "D", {{"IDBANCO", "'007'"}, {"CHPROPIO", "NULL"}},
         "Valores a Depositar||007-||10,00|   1|NULL|NULL"},
        {"cheque sin banco", "CB", false, "BC02", "10", "D", {{"CHPROPIO", "0"}}, "Banco Cheques||-||10,00|   1|NULL|NULL"},
        {"deposito bancario", "PG", false, "BC01", "-10", "H", {}, "Banco Nacion||-||-10,00|   1|NULL|NULL"},
        {"tarjeta en cuotas", "CB", false, "TJ01", "900", "D", {{"TJ_NROCUPON", "'c55'"}, {"TJ_CUOTAS", "3"}},
         "Tarjeta Visa(Propio)|C55|NULL| Nº Cuotas 3|900,00|   1|NULL|NULL"},
        {"tarjeta con socio", "CB", false, "TJ01", "900", "D", {{"TJ_NROSOCIO", "'4455'"}},
         "Tarjeta Visa(Propio)||Socio: 4455| Nº Cuotas |900,00|   1|NULL|NULL"},
        {"debito directo como efectivo", "CB", false, "DC01", "70", "H", {}, "Debito Directo|NULL|NULL|NULL|-70,00|   1|1|70"},
    };
    for (const CasoMedio& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both tables are emptied because their row counts decide which set drives; a leftover
        // application would change the next case.
        ejecuta({"DELETE FROM MV_ASIENTOS", "DELETE FROM MV_APLICACION"});
        // The prefix test also sends CBFP and CBCT to the receipt key; PG and OPG get the payment
        // key.
        const QString clave = QString::fromLatin1(c.tc).startsWith("CB") ? kRecibo : kPago;
        if (c.aplicadosMandan)
            aplicacion(c.tc, clave, "FC", "000100000101A", "1");
        asiento(c.tc, clave, c.cuenta, c.importe, c.dh, c.extra);
        genera(c.tc, clave);
        // One entry gives one row of interest, hence value(0). The expected text is decoded as
        // UTF-8 because of the "º" in the card cases.
        EXPECT_EQ(filas("COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7, COLUMNA8, COLUMNA10, COLUMNA12, COLUMNA13").value(0),
                  QString::fromUtf8(c.esperado));
    }
}

TEST_F(RecibosTest, RetentionsDiscountsAndTheCustomersOwnLinesTakeNoRightHalf)
{
    documento("V_MV_CPTE", "FC", "000100000101A", "2024-03-01 00:00:00", "1000");
    aplicacion("CB", kRecibo, "FC", "000100000101A", "1000");
    // Its DETALLE is blank, so the concept is taken from the next entry that has text, even though
    // that entry prints no line. The later 'otro detalle' is not used.
    asiento("CB", kRecibo, "C001", "1000", "H", {{"DETALLE", "'  '"}});
    asiento("CB", kRecibo, "XX01", "1", "D", {{"DETALLE", "'Cobro de d''Angelo\tmarzo'"}});   // passed over
    asiento("CB", kRecibo, "EF01", "600", "D", {{"DETALLE", "'otro detalle'"}});
    asiento("CB", kRecibo, "RI01", "100", "D");
    // The fixture's CTA_RET_OTRA_RO01 setting sends this 50 to Prm_RetSUSS. RO02 has no such
    // setting, and its 20 is added to the 100 of RI01 to give 120,00 as Prm_RetIVA.
    asiento("CB", kRecibo, "RO01", "50", "D");    // setting "su": social security
    asiento("CB", kRecibo, "RO02", "20", "D");
    asiento("CB", kRecibo, "RB01", "30", "D");
    asiento("CB", kRecibo, "RG01", "40", "D");
    asiento("CB", kRecibo, "DE01", "60", "D");

    const QStringList formulas = genera("CB", kRecibo, "C001");
    // The customer's line and the unclassified one give way to the cash line on the first row.
    EXPECT_EQ(filas("COLUMNA2, COLUMNA4, COLUMNA8"),
              (QStringList{"FC 0001-00000101 A|Caja Pesos|600,00", "NULL|NULL|NULL", "NULL|NULL|NULL", "NULL|NULL|NULL",
                           "NULL|NULL|NULL", "NULL|NULL|NULL", "NULL|NULL|NULL"}));
    // The total is what was received less what was applied: 600 in cash plus 40 + 120 + 30 + 50 +
    // 60 in retentions and discount is 900, and 900 - 1000 = -100. In the concept the tab becomes
    // a space and the apostrophe an accent, as the value itself stands between single quotes.
    EXPECT_EQ(formulas, (QStringList{"",
                                     "Prm_ImporteCpte = '1.000,00'",
                                     "Prm_ImporteAplicado = '1.000.00'",
                                     "Prm_ImporteSaldo = '0,00'",
                                     formulas.value(4),
                                     "Prm_ImporteMP = '600,00'",
                                     "Prm_RetGanancias = '40,00'",
                                     "Prm_RetIVA = '120,00'",
                                     "Prm_RetIBrtos = '30,00'",
                                     "Prm_RetSUSS = '50,00'",
                                     "Prm_DescuentosOtorgados = '60,00'",
                                     "Prm_Concepto = 'Cobro de d´Angelo marzo'",
                                     "TOTAL =  '-100,00'"}));
    // The words spell the 600 of the means of payment, not the 1000 applied.
    EXPECT_TRUE(formulas.value(4).startsWith("Prm_ImporteEnLetras = 'Seiscientos")) << formulas.value(4).toStdString();
}

TEST_F(RecibosTest, FormulasOfAPaymentShowTheAdvanceAndTheHeadersRetentions)
{
    documento("C_MV_CPTE", "FCC", "000700000055A", "2024-04-01 00:00:00", "1234.5", "P001");
    aplicacion("PG", kPago, "FCC", "000700000055A", "1234.5", "P001");
    asiento("PG", kPago, "EF01", "1334.5", "H");
    QStringList f = genera("PG", kPago);
    // The empty first element plus twelve formulas; the indexes below rely on this size, so the
    // test stops here if it differs.
    ASSERT_EQ(f.size(), 13);
    EXPECT_EQ(f[2], "Prm_ImporteAplicado = '1.234.50'");
    EXPECT_EQ(f[5], "Prm_ImporteMP = '1.334,50'");
    // 1334.5 paid less 1234.5 applied. A payment labels the last formula Anticipo where a receipt
    // has TOTAL.
    EXPECT_EQ(f[12], "Anticipo =  '100,00'");

    // Applied documents but no entries: retentions and discount come from the header.
    ejecuta({"DELETE FROM MV_ASIENTOS",
             "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IMPORTE, RetGan_Importe, RetIVA_importe, RETIBR_Importe, "
             "ImpDescuento1, retsuss_importe) VALUES ('PG', '" + kPago + "', 1234.5, 1, 2, 3, 4, 5)"});
    f = genera("PG", kPago);
    EXPECT_EQ(f.mid(6, 5), (QStringList{"Prm_RetGanancias = '1,00'", "Prm_RetIVA = '2,00'", "Prm_RetIBrtos = '3,00'",
                                        "Prm_RetSUSS = '5,00'", "Prm_DescuentosOtorgados = '4,00'"}));
    // Nothing was paid against the 1234.5 applied, and the advance prints as a bare 0, not as a
    // negative amount like the receipt's TOTAL above.
    EXPECT_EQ(f[12], "Anticipo =  '0'");
    EXPECT_TRUE(log().contains("SELECT * From V_MV_CPTE  WHERE TC = 'PG' AND IDCOMPROBANTE = '000100000020X'"));
}

TEST_F(RecibosTest, DocumentsLeftOverWhenEntriesArePassedOverStillGetTheirRows)
{
    for (const char* n : {"101", "102", "103"}) {
        documento("V_MV_CPTE", "FC", QStringLiteral("000100000%1A").arg(n), "2024-03-01 00:00:00", "100");
        aplicacion("CB", kRecibo, "FC", QStringLiteral("000100000%1A").arg(n), "100");
    }
    asiento("CB", kRecibo, "EF01", "100", "D");
    // The two unclassified entries count when deciding which set drives, four against three, but
    // print no row. The second cash line therefore lands beside the second document.
    asiento("CB", kRecibo, "XX01", "1", "D");
    asiento("CB", kRecibo, "XX01", "2", "D");
    asiento("CB", kRecibo, "EF01", "200", "D");
    const QStringList formulas = genera("CB", kRecibo);
    // Four entries drive, two are passed over: the third document still prints and counts.
    EXPECT_EQ(filas("COLUMNA2, COLUMNA3, COLUMNA8"),
              (QStringList{"FC 0001-00000101 A|100,00|100,00", "FC 0001-00000102 A|100,00|200,00",
                           "FC 0001-00000103 A|100,00|NULL"}));
    EXPECT_EQ(formulas.value(2), "Prm_ImporteAplicado = '300.00'");
    // 100 + 200 in cash less the 300 applied; leaving out the third document would give 100,00
    // instead.
    EXPECT_EQ(formulas.value(12), "TOTAL =  '0,00'");
}

TEST_F(RecibosTest, TheAccountsOwnLinesAreSkippedEvenAsCashOrBank)
{
    // The customer pays from a bank account of its own, recorded under its code.
    ejecuta({"UPDATE MA_CUENTAS SET MedioDePago = 'DB' WHERE Codigo = 'C001'"});
    documento("V_MV_CPTE", "FC", "000100000101A", "2024-03-01 00:00:00", "100");
    aplicacion("CB", kRecibo, "FC", "000100000101A", "100");
    asiento("CB", kRecibo, "C001", "100", "H");
    asiento("CB", kRecibo, "TJ01", "100", "D");
    genera("CB", kRecibo, "C001");
    // The skipped line uses up no row, so the card payment shares the first one with the invoice.
    EXPECT_EQ(filas("COLUMNA2, COLUMNA4"), (QStringList{"FC 0001-00000101 A|Tarjeta Visa(Propio)"}));

    // A cash account equal to the account is skipped with no document beside
    // it; the cheque after it takes its row.
    ejecuta({"DELETE FROM MV_ASIENTOS", "DELETE FROM MV_APLICACION"});
    asiento("CB", kRecibo, "EF01", "50", "D");
    asiento("CB", kRecibo, "CH01", "70", "D");
    // The cash account itself is now passed as the voucher's account, so its 50 is dropped and one
    // row remains.
    genera("CB", kRecibo, "EF01");
    EXPECT_EQ(filas("COLUMNA4, COLUMNA8"), (QStringList{"Valores a Depositar|70,00"}));
}
