// Fixed formulas of a voucher print and the payment footer of invoices.
#include "ImpresionSalidaFixture.h"

#include "platform/vb/Currency.h"
#include "printing/output/ImpresionComprobantes.h"


// Checks the formula list that a voucher print hands to the report and the payment figures behind
// an invoice's footer. The tests set up configuration and rows through the fixture, print, and
// then read FormulasFijas from the recorded call, comparing strings exactly. The last test skips
// printing and calls ObtieneMediosDePago directly, checking its output arguments and the SQL it
// logged. Recorded calls pile up between prints, so they are cleared before another print in the
// same test is examined.
class FormulasTest : public SalidaTest {
protected:
    // Street, postal code, town and telephone carry outer blanks so that the expectations can tell
    // trimmed uses from raw ones: '5000 ' becomes '(5000)' inside Direccion but stays '5000 ' in
    // CodigoPostal.
    void empresa()
    {
        cfg("NOMBRE", "Ferreteria Sur");
        cfg("cuit", "30-1");
        cfg("CALLE", " Colon ");
        cfg("NUMERO", "10");
        cfg("CPOSTAL", "5000 ");
        cfg("LOCALIDAD", " Cordoba");
        cfg("PROVINCIA", "Cba");
        cfg("TELEFONO", " 4123 ");
    }
};

// The list depends on the kind of voucher, so one company setup is printed as a receipt, a stock
// voucher and an IR, and the whole list is compared each time, order included.
TEST_F(FormulasTest, ListaFijaSegunElTipo)
{
    empresa();
    for (const char* f : {"CB-X.rpt", "STK5.rpt", "IR-OC.rpt"})
        forma(QString::fromLatin1(f));
    // The spacing around the equals sign differs between entries and is part of the compared text,
    // as is the order of the elements.
    const QStringList cabecera{"NombreEmpresa = 'Ferreteria Sur'", "Direccion = 'Colon 10 (5000) Cordoba - Cba Tel:4123'",
                               "Localidad= ' Cordoba'", "CodigoPostal= '5000 '", "Telefono= 'Telefono:4123'"};
    const QStringList impuestos{"Condicion IVA= 'IVA:Responsable Inscripto'", "CUIT= 'CUIT:30-1'"};

    // A receipt: header, tax data, every formula of the builder (empty ones too) and the closing empty element.
    Llamada l;
    l.tc = l.reporte = QStringLiteral("CB");
    // The empty strings at both ends show that the builder's blanks are neither dropped nor merged
    // with the closing element: 5 header entries, 2 tax entries, these 3 and the closing one make
    // 11.
    l.formulas = QStringList{QString(), "Prm_ImporteCpte = '10'", QString()};
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 1);
    const QStringList recibo = cabecera + impuestos + QStringList({QString(), "Prm_ImporteCpte = '10'", QString(), QString()});
    EXPECT_EQ(rec().llamadas[0].FormulasFijas, recibo);

    // A stock voucher: nothing but the closing element.
    sql(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('AJ', 'Ajuste', 'STOCK')"));
    // Without this the receipt's call would still be in the list, and both the size of 1 and index
    // 0 would be wrong.
    rec().llamadas.clear();
    // Only the type and report change: l.formulas still holds the receipt's three entries, so the
    // single empty element expected below also proves that a stock voucher leaves the caller's
    // formulas out.
    l.tc = l.reporte = QStringLiteral("AJ");
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].FormulasFijas, QStringList{QString()});

    // IR: the caller's formulas only.
    rec().llamadas.clear();
    l.tc = l.reporte = QStringLiteral("IR");
    // The company data is still configured here, so its absence from the expected list comes from
    // the voucher type and not from missing settings.
    l.formulas = QStringList{"Otra = '1'"};
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].FormulasFijas, QStringList({"Otra = '1'", QString()}));
}

// Prints the same invoice twice, first with no payment or legend and then with both; the footer is
// the last element but one, just before the closing empty string.
TEST_F(FormulasTest, PieDePagoDeLaFactura)
{
    forma(QStringLiteral("FC-X.rpt"));
    imprime(QStringLiteral("FC"));
    ASSERT_EQ(rec().llamadas.size(), 1);
    const QStringList sinPagos = rec().llamadas[0].FormulasFijas;
    // Guards the size() - 2 index below, which would be negative on a shorter list.
    ASSERT_GE(sinPagos.size(), 2);
    EXPECT_EQ(sinPagos[sinPagos.size() - 2], "PieDePagina = '       '");
    EXPECT_EQ(sinPagos.last(), QString());

    // Paid in cash, with a legend: the means of payment is the account's (the entry line carries none).
    sql({QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago) VALUES ('EF01', 'Caja', 'EF'), "
                        "('TJ01', 'Visa', 'TJ')"),
         QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, SUCURSAL_ORIGEN, "
                        "NUMERO_ORIGEN, LETRA_ORIGEN) VALUES ('CBCT', '000200000005X', '0002', '00000005', 'X', '0001', "
                        "'00000077', 'X')"),
         QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE, [DEBE-HABER]) "
                        "VALUES ('CBCT', '0002', '00000005', 'X', 'EF01', 1500.5, 'D')")});
    // The outer blanks are trimmed before the legend goes into parentheses, giving '(Gracias)'.
    cfg("LEYENDACOMPROBANTES", " Gracias ");
    rec().llamadas.clear();
    imprime(QStringLiteral("FC"));
    ASSERT_EQ(rec().llamadas.size(), 1);
    const QStringList f = rec().llamadas[0].FormulasFijas;
    // The amount 1500.5 prints with a decimal comma and no thousands separator. Visa exists as an
    // account but has no entry, so only Caja is named.
    EXPECT_EQ(f[f.size() - 2], "PieDePagina = 'Su pago: Caja 1500,5      " + QString(22, ' ') + "-> (Gracias)'");
}

// Receipts 00000005 and 00000006 both apply to invoice 00000077 A, and 00000007 to 00000078 A, so
// one set of rows covers several cash accounts, a credit entry, a second receipt and an account
// without a means of payment.
TEST_F(FormulasTest, MediosDePagoDelReciboQueLaCancela)
{
    // The means of payment is the account's; what an entry line carries of its own does not count.
    sql({QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago) VALUES ('EF01', 'Caja', 'EF'), "
                        "('EF02', 'Caja USD', 'ef'), ('TJ01', 'Visa', 'TJ'), ('CH01', 'Valores', 'CH'), ('RI01', 'Ret IVA', 'RI'), "
                        "('C001', 'Cliente', NULL)"),
         QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, SUCURSAL_ORIGEN, "
                        "NUMERO_ORIGEN, LETRA_ORIGEN) VALUES "
                        "('CBFP', '000200000005X', '0002', '00000005', 'X', '0001', '00000077', 'A'), "
                        "('CBFP', '000200000006X', '0002', '00000006', 'X', '0001', '00000077', 'A'), "
                        "('CBFP', '000200000007X', '0002', '00000007', 'X', '0001', '00000078', 'A')"),
         QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE, [DEBE-HABER], MEDIODEPAGO) "
                        "VALUES ('CBFP', '0002', '00000005', 'X', 'EF01', 100, 'D', NULL), "
                        "('CBFP', '0002', '00000005', 'X', 'EF02', 50, 'D', 'CH'), "
                        "('CBFP', '0002', '00000005', 'X', 'EF01', 20, 'D', NULL), "
                        "('CBFP', '0002', '00000005', 'X', 'TJ01', 30, 'H', NULL), "
                        "('CBFP', '0002', '00000005', 'X', 'RI01', 7, 'D', NULL), "
                        "('CBFP', '0002', '00000005', 'X', 'C001', 1000, 'H', 'EF'), "
                        "('CBFP', '0002', '00000006', 'X', 'CH01', 999, 'D', NULL), "
                        "('CBFP', '0002', '00000007', 'X', 'EF01', 10, 'D', NULL), "
                        "('CBFP', '0002', '00000007', 'X', 'EF02', 5, 'D', NULL)")});
    // The same variables serve all three calls, so results left by one call would show up in the
    // checks of the next.
    vb::Currency ef, tj, ot, ch;
    QString def, dtj, dot, dch;
    ObtieneMediosDePago("FP", "000100000077A", ef, tj, def, dtj, dot, ot, dch, ch);
    // Cash rows described Caja, Caja USD, Caja: the last one equals the first, so its description stands.
    EXPECT_EQ(def, "Caja");
    // 100 + 50 + 20. The 50 counts as cash although its entry says 'CH', because account EF02 says
    // 'ef', which also shows that case does not matter.
    EXPECT_EQ(ef.toDouble(), 170);
    EXPECT_EQ(dtj, "Visa");
    // The card entry is on the credit side ('H'), so its 30 is subtracted.
    EXPECT_EQ(tj.toDouble(), -30);
    EXPECT_EQ(dot, "Ret IVA");
    // Withholding falls into the remaining group. The 1000 of C001 is in no total, since that
    // account's means of payment is null, even though the entry itself says 'EF'.
    EXPECT_EQ(ot.toDouble(), 7);
    // Only the first settling receipt counts.
    EXPECT_EQ(dch, "");
    // The 999 in CH01 belongs to receipt 00000006, the second one applied to this invoice.
    EXPECT_EQ(ch.toDouble(), 0);
    // The key 000100000077A is split into branch 0001, number 00000077 and letter A, and type FP
    // is looked up as CBFP. The text is compared verbatim, so any change of spacing in the query
    // fails here.
    EXPECT_EQ(log().first(), "select * from mv_aplicacion where (tc = 'CBFP' ) and sucursal_origen = '0001' and "
                             "numero_origen = '00000077' and letra_origen = 'A'");
    EXPECT_TRUE(log().contains("Select cuenta,importe, ma_cuentas.mediodepago, [DEBE-HABER], DESCRIPCION  from mv_asientos "
                               "INNER JOIN ma_cuentas on cuenta = codigo where tc = 'CBFP' and sucursal = '0002' and numero = "
                               "'00000005' and letra = 'X'  and not ma_cuentas.MedioDePago is null"));
    // Caja, Caja USD: the last description differs from the first, the generic word stands.
    ObtieneMediosDePago("FP", "000100000078A", ef, tj, def, dtj, dot, ot, dch, ch);
    EXPECT_EQ(def, "EFECTIVO");
    EXPECT_EQ(ef.toDouble(), 15);

    // The stored applications are all CBFP, so type FC finds no receipt; the 'EFECTIVO' and 15
    // left by the previous call must be gone.
    ObtieneMediosDePago("FC", "000100000077A", ef, tj, def, dtj, dot, ot, dch, ch);
    EXPECT_EQ(def + dtj + dot + dch, "");
    EXPECT_EQ(ef.raw() + tj.raw() + ot.raw() + ch.raw(), 0);
}
