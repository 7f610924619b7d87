// Accounting vouchers print their entries; orders print again per split rule.
#include "ImpresionSalidaFixture.h"

#include "printing/output/ImpresionComprobantes.h"

namespace {

// The selection expected for entry 15. The key '000100000015X' is split into branch (4
// characters), number (8) and letter (1); text fields are compared in quotes, the month and the
// entry number without them.
const char* kSeleccion15 = "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'AS' AND {MV_ASIENTOS.SUCURSAL} = '0001' "
                           "AND {MV_ASIENTOS.NUMERO} = '00000015' AND {MV_ASIENTOS.LETRA} = 'X' AND "
                           "{MV_ASIENTOS.MES_OPERATIVO} = 3 AND {MV_ASIENTOS.NUMERO ASIENTO} = 15";

} // namespace

// Four calls run on the same rows: the voucher without a date, with a date, the RN type, and a
// number that has no entries. The recorded calls are cleared between them, so each count belongs
// to one call alone.
TEST_F(SalidaTest, ComprobanteContableMuestraSusAsientos)
{
    cfg("NOMBRE", "Ferreteria Sur");
    // Entry 15 has a debit and a credit row, entry 16 a single row a day later. The RN row repeats
    // the branch, number and letter of the AS voucher, so only TC keeps it out of the AS reports.
    sql({QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('AS', 'Asiento', 'CONTABLE')"),
         QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], MES_OPERATIVO, "
                        "PERIODO, CUENTA, IMPORTE, [DEBE-HABER]) VALUES "
                        "('AS', '0001', '00000015', 'X', '2024-03-05 00:00:00', 15, 3, '2024', 'C1', 10, 'D'), "
                        "('AS', '0001', '00000015', 'X', '2024-03-05 00:00:00', 15, 3, '2024', 'C2', 10, 'H'), "
                        "('AS', '0001', '00000015', 'X', '2024-03-06 00:00:00', 16, 3, '2024', 'C1', 5, 'D'), "
                        "('RN', '0001', '00000015', 'X', '2024-03-05 00:00:00', 1, 3, '0', 'C1', 5, 'D')")});
    Llamada l;
    l.tc = l.reporte = QStringLiteral("AS");
    l.id = QStringLiteral("000100000015X");
    l = imprime(l);
    // The stock card gives no date: every entry of the voucher, one report each.
    EXPECT_TRUE(l.resultado);
    // -1 is the value Visual Basic gives to True.
    EXPECT_EQ(l.esContable, -1);
    // The grouping turns the two rows of entry 15 into one, so three AS rows give two reports
    // rather than three.
    EXPECT_TRUE(log().contains("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO FROM "
                               "MV_ASIENTOS with(nolock) WHERE TC='AS' AND SUCURSAL='0001' AND NUMERO='00000015' "
                               "AND LETRA='X' GROUP BY TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO"));
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run when
    // it is shorter.
    ASSERT_EQ(rec().llamadas.size(), 2);
    const auto& c = rec().llamadas[0];
    EXPECT_EQ(c.Reporte, "Asientos");
    EXPECT_EQ(c.Orden, QStringList{QString()});
    EXPECT_EQ(c.Seleccion, kSeleccion15);
    EXPECT_EQ(c.F.value(0).toString(), "EMPRESA = 'Ferreteria Sur'");
    EXPECT_EQ(c.F.value(1).toString(), "ENQUEMONEDA = '1'");
    EXPECT_TRUE(c.F.value(2).isNull());
    EXPECT_EQ(c.SubReportes, QStringList({"", "", ""}));
    EXPECT_EQ(c.Destino, rec().DestinoPantalla());
    EXPECT_TRUE(c.ModoAsiento);
    EXPECT_EQ(c.NombreDocumento, "AS 0001-00000015");
    // The entry number is the last condition of the selection, so its end is enough to tell the
    // second report from the first.
    EXPECT_TRUE(rec().llamadas[1].Seleccion.endsWith("{MV_ASIENTOS.NUMERO ASIENTO} = 16"));
    // No fixed formulas and no voucher wait: only the entries' waits.
    EXPECT_EQ(rec().esperas, QList<short>({10, 10}));

    // With a date, the entries of that date; the cost-centre report on request.
    rec().llamadas.clear();
    // A new Llamada, because l was overwritten with what the previous call returned and would
    // carry those values into this one.
    l = Llamada();
    l.tc = l.reporte = QStringLiteral("AS");
    l.id = QStringLiteral("000100000015X");
    // The query compares FECHA for equality, time included. Entry 15 matches and entry 16, dated
    // 2024-03-06, drops out, which leaves one report.
    l.fecha = QStringLiteral("2024-03-05 00:00:00");
    l.formulario = QStringLiteral("asientos con centro de costo");
    l = imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].Reporte, "AsientoCCosto");
    EXPECT_EQ(rec().llamadas[0].SubReportes, QStringList({"AsientoSueldosCC", "", ""}));
    // The same selection as without a date: the date decides which entries are printed but does
    // not enter the report's own filter.
    EXPECT_EQ(rec().llamadas[0].Seleccion, kSeleccion15);
    EXPECT_TRUE(log().contains("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO FROM "
                               "MV_ASIENTOS with(nolock) WHERE TC='AS' AND SUCURSAL='0001' AND NUMERO='00000015' "
                               "AND LETRA='X' AND FECHA='2024-03-05 00:00:00' GROUP BY TC, SUCURSAL, NUMERO, LETRA, "
                               "[NUMERO ASIENTO],MES_OPERATIVO,PERIODO"));

    // "RN" is accounting whatever V_TA_CPTE says; PERIODO 0 selects by the voucher alone.
    rec().llamadas.clear();
    l = Llamada();
    l.tc = l.reporte = QStringLiteral("RN");
    l.id = QStringLiteral("000100000015X");
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 1);
    // Four conditions instead of seven: with PERIODO '0' the period, the month and the entry
    // number are all left out.
    EXPECT_EQ(rec().llamadas[0].Seleccion, "{MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.SUCURSAL} = '0001' AND "
                                           "{MV_ASIENTOS.NUMERO} = '00000015' AND {MV_ASIENTOS.LETRA} = 'X'");

    // No entry: nothing shown, nothing said, not printed.
    rec().llamadas.clear();
    l = Llamada();
    l.tc = l.reporte = QStringLiteral("AS");
    l.id = QStringLiteral("000100000099X");
    EXPECT_FALSE(imprime(l).resultado);
    EXPECT_TRUE(rec().llamadas.isEmpty());
}

// Articles are matched to a rule by category code, compared as four-character text. The first run
// has the pizza's category stored as '  01', which the rule's '   1' does not equal; the second
// run stores it as '   1', and the pizza joins the split print.
TEST_F(SalidaTest, PedidoSeImprimeOtraVezPorCadaReglaDeDivision)
{
    forma(QStringLiteral("NP-X.rpt"));
    // COCINA lists categories 1 and 02 before the bar, and the blanks around its printer and
    // driver names are dropped when it prints. OTRA has nothing before its bar and MAL has no bar;
    // neither adds a print here.
    sql({QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, UNEGOCIO) VALUES ('NP', '000100000077X', '   1')"),
         QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, idRubro) VALUES ('A1', 'Pizza', '  01'), "
                        "('A2', 'Cerveza', '  02'), ('A3', 'Postre', '  03')"),
         QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, ITEM, IDARTICULO, DESCRIPCION) VALUES "
                        "('NP', '000100000077X', 1, 'A1', 'Pizza'), ('NP', '000100000077X', 2, 'A2', 'Cerveza'), "
                        "('NP', '000100000077X', 3, 'A3', 'Postre')"),
         QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
                        "('NPS_IMPRESION_COCINA', 'DATOS', ' PDF | CUPS-PDF ', '1,02|'), "
                        "('NPS_IMPRESION_OTRA', 'DATOS', 'PDF|x', '|0009'), "
                        "('NPS_IMPRESION_MAL', 'DATOS', 'PDF|x', '01,02')")});
    impresoraCpte("NP", "X", QString(), "PDF|CUPS-PDF", "2", "Impresora");
    // A fixed list of installed printers, so the result does not depend on those of the machine
    // running the test.
    setProveedorImpresoras([] { return QList<ImpresoraInstalada>{{QStringLiteral("PDF"), QStringLiteral("CUPS-PDF")}}; });
    Llamada l;
    l.tc = l.reporte = QStringLiteral("NP");
    l.destino = -1;
    l = imprime(l);
    EXPECT_TRUE(l.resultado);
    // The codes are padded on the left to four characters and otherwise kept: '1' becomes '   1'
    // and '02' becomes '  02', so the leading zero still counts.
    EXPECT_TRUE(log().contains(
        "SELECT a.TC,a.IDCOMPROBANTE,a.unegocio,b.IDARTICULO,b.descripcion, c.idrubro  from V_MV_Cpte a LEFT JOIN "
        "V_MV_CpteInsumos b on a.TC=b.TC and a.IDCOMPROBANTE = b.IDCOMPROBANTE and a.IDCOMPLEMENTO = b.IDCOMPLEMENTO  "
        "LEFT JOIN V_MA_ARTICULOS c ON b.IDARTICULO=c.IDARTICULO WHERE a.TC='NP' and a.IDCOMPROBANTE='000100000077X'  "
        "and  ( idrubro='   1' or  idrubro='  02') "));
    // Copy, its split print, copy, its split print.
    ASSERT_EQ(rec().llamadas.size(), 4);
    // Held by value, since it is compared again after the recorded calls have been cleared.
    const QString voucher = rec().llamadas[0].Seleccion;
    // Only the beer is left: the pizza's '  01' and the dessert's '  03' are not among the rule's
    // codes.
    EXPECT_EQ(rec().llamadas[1].Seleccion, voucher + " AND ( {AUX_MV_CPTE.IDARTICULO}='A2' )");
    EXPECT_EQ(rec().llamadas[1].F.value(3).toString(), "Encabezado = 'ORIGINAL'");
    // The ticket names its rule and printer; the order's own copies name none.
    EXPECT_EQ(rec().llamadas[1].F.value(0).toString(), "ImpresionDividida = 'Impresión dividida: COCINA - Impresora: PDF'");
    EXPECT_TRUE(rec().llamadas[0].F.value(0).isNull());
    EXPECT_TRUE(rec().llamadas[2].F.value(0).isNull());
    EXPECT_EQ(rec().llamadas[1].NombreImpresora, "PDF");
    EXPECT_EQ(rec().llamadas[1].DriverImpresora, "CUPS-PDF");
    EXPECT_EQ(rec().llamadas[2].Seleccion, voucher);
    // Each split print carries the heading of the copy it follows, ORIGINAL after the first and
    // DUPLICADO after the second.
    EXPECT_EQ(rec().llamadas[3].F.value(3).toString(), "Encabezado = 'DUPLICADO'");

    // Category 1 in its fixed-width form finds the pizza once its code is stored that way.
    sql(QStringLiteral("UPDATE V_MA_ARTICULOS SET idRubro = '   1' WHERE IdArticulo = 'A1'"));
    rec().llamadas.clear();
    l = Llamada();
    l.tc = l.reporte = QStringLiteral("NP");
    l.destino = -1;
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 4);
    // The articles are joined with OR inside parentheses, so the voucher's own conditions still
    // apply to each of them.
    EXPECT_EQ(rec().llamadas[1].Seleccion,
              voucher + " AND ( {AUX_MV_CPTE.IDARTICULO}='A1' OR {AUX_MV_CPTE.IDARTICULO}='A2' )");
}
