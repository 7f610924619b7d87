// Report files rendered headless: the sample forms to PDF read back with
// pdftotext, sub-reports, formulas, layout over pages, and the errors a
// caller's trap receives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "platform/report/Errores.h"
#include "platform/vb/Format.h"
#include "report_fixture.h"

using namespace report;
using reporttest::kEquipo;

namespace {

// The password carries the word secreto so that the tests can search the statement log and the
// error descriptions for it and prove that the connection text leaks into neither.
const QString kDsn = QStringLiteral("DSN=DEMO; UID=sa; PWD=secreto-de-prueba");

// The fixed formula list a sales voucher hands over, ending in one empty element.
QStringList formulasVenta()
{
    // The value holds an apostrophe of its own and is not doubled, so a parser has to end it at
    // the last quote of the element, not at the next one. The elements also differ in whether a
    // blank stands before the equals sign, and both spellings have to be accepted.
    return {"NombreEmpresa = 'Ferretería D'Amico SA'",
            "Direccion = 'Av. Colón 1234 (5000) Córdoba - Córdoba Tel:4444-5555'",
            "Localidad= 'Córdoba'",
            "CodigoPostal= '5000'",
            "Telefono= 'Telefono:4444-5555'",
            "Condicion IVA= 'IVA:Responsable Inscripto'",
            "CUIT= 'CUIT:30-71234567-9'",
            ""};
}

// Builds the selection in the report's own formula syntax. It pins the voucher by type, number and
// complement, and the auxiliary rows by user, because rows of several workstations share
// AUX_MV_CPTE.
QString seleccionFactura(const QString& id)
{
    // The type is written blank-padded to four characters, as the rows inserted by these tests
    // store it.
    return " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '" + id
        + "' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '" + kEquipo + "'";
}

} // namespace

// Fixture of the tests below. They either call Arma and inspect the resulting Documento in memory,
// or call Imprimir and read the PDF back from the folder chosen in SetUp.
class Render : public reporttest::ReporteTest {
protected:
    // The base set-up runs first because the lines after it use dir and rep, which come from the
    // base. The folder is set before a test prints, so no PDF lands elsewhere.
    void SetUp() override
    {
        ReporteTest::SetUp();
        // KELO_VISTA_PDF keeps the PDFs in a folder of one's choice, to look at them
        pdfs = qEnvironmentVariableIsSet("KELO_VISTA_PDF") ? qEnvironmentVariable("KELO_VISTA_PDF") : dir.file("pdf");
        rep.setCarpetaPdf(pdfs);
    }
    // Gives the path of the PDF printed last, so it is read right after Imprimir. With nothing
    // printed it gives an empty string instead of calling last() on an empty list.
    QString ultimoPdf() const { return rep.ArchivosPdf().isEmpty() ? QString() : rep.ArchivosPdf().last(); }
    // Folder that receives the PDFs; without the environment variable it is a subfolder of the
    // test's own directory.
    QString pdfs;
};

// Fills the auxiliary table with the wanted voucher plus rows that differ from it in number or in
// user, prints once, and then checks both the text of the PDF and the SQL that was run.
TEST_F(Render, SampleVoucherShowsCompanyFormulasAndOnlyTheSelectedItems)
{
    copiaFormulario("Comprobante.rpt");
    // The header observation row the print data always starts with, then a section heading.
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, ENCABEZADO, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES "
             "('FC  ', 'CAJA1|JUAN', '', '.', '000100000123A', 0)",
             "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, SECCION, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES "
             "('FC  ', 'CAJA1|JUAN', 'M', 'Materiales de ferretería', '000100000123A', 0)"});
    // The last two arguments are the first item number and the count: 1 and 3 give ART-001 to
    // ART-003, while 500 and 2 below give ART-500 and ART-501.
    itemsAux("FC  ", "000100000123A", "CAJA1|JUAN", 1, 3);
    itemsAux("FC  ", "000100000124A", "CAJA1|JUAN", 500, 2);    // another voucher of the workstation
    itemsAux("FC  ", "000100000123A", "CAJA2|PEDRO", 900, 2);   // the same voucher printed elsewhere
    // Runs after the inserts because it can only fill in rows that already exist. It filters by
    // user alone, so the other voucher of the same workstation gets the amount in words as well.
    ejecuta({"UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' mil quinientos Pesos con 50/100' WHERE USUARIO = 'CAJA1|JUAN'"});

    // The fixed formulas have to be handed over before Imprimir, which combines them with the
    // formulas given for the one printing.
    rep.FormulasFijas(formulasVenta(), 0);
    // Emptied just before printing, so that the count of three statements further down excludes
    // the inserts and updates above.
    cn.clearStatementLog();
    // The formula goes in the fourth place after the connection text; the three empty QVariants
    // before it stand for formulas not given and must do no harm.
    rep.Imprimir("Comprobante", {""}, seleccionFactura("000100000123A"), kDsn, QVariant(), QVariant(), QVariant(),
                 QString("Encabezado = 'ORIGINAL'"));
    ASSERT_EQ(rep.ArchivosPdf().size(), 1);
    // The file is named after the report with a four-digit number behind it, which is 0001 for the
    // first printing.
    EXPECT_EQ(QFileInfo(ultimoPdf()).fileName(), "Comprobante_0001.pdf");
    const QString t = textoPdf(ultimoPdf());
    for (const char* s : {"Ferretería D'Amico SA", "Av. Colón 1234 (5000) Córdoba - Córdoba Tel:4444-5555",
                          "IVA:Responsable Inscripto", "CUIT:30-71234567-9", "ORIGINAL",
                          "Nº 0001-00000123", "14/05/2024", "Ferretería D'Amico", "Materiales de ferretería",
                          "ART-001", "Artículo número 002", "ART-003", "1.500,50", "mil quinientos Pesos con 50/100",
                          "Página 1 de 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // Items 500 and 501 fail only the condition on the voucher number, 900 and 901 only the one on
    // the user. If either condition were lost from the statement, one of the pairs would show up.
    for (const char* s : {"ART-500", "ART-501", "ART-900", "ART-901"})
        EXPECT_FALSE(t.contains(s)) << s;
    EXPECT_FALSE(t.contains("Comprobante Autorizado")) << "no fiscal QR row: no QR block";
    // columns line up: quantity, price and amount of an item on one line
    EXPECT_TRUE(t.contains(QRegularExpression("ART-002\\s+Artículo número 002\\s+UN\\s+3\\s+102,50\\s+306,50")));

    // the voucher's statement and its sub-reports' (VAT by rate, fiscal QR), values bound; the
    // connection text is nowhere
    ASSERT_EQ(cn.statementLog().size(), 3);
    // The selection reaches the database as SQL with question marks in place of its literals, and
    // the text comparison names a collation.
    EXPECT_TRUE(cn.statementLog().first().contains("WHERE (([V_MV_CPTE].[TC] = ? COLLATE KELOCI) AND ([V_MV_CPTE].[IDCOMPROBANTE] = ?"));
    // The number must not appear in the SQL text itself, which shows that it travelled as a bound
    // value.
    EXPECT_FALSE(cn.statementLog().first().contains("000100000123A"));
    EXPECT_FALSE(cn.statementLog().join(' ').contains("secreto"));
}

// Runs one table of cases through the sample forms. Each case copies a form, sets its formulas,
// prints it and looks for texts that must and must not be in the PDF.
TEST_F(Render, EverySampleFormRendersItsFixtureVoucher)
{
    // Adds what the cases need beyond the base data: a serial number row for the purchase voucher,
    // and a receipt of type CB with its header, its auxiliary row and its type description.
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, "
             "COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA8, COLUMNA9, COLUMNA10) VALUES ('FCC ', 'CAJA1|JUAN', 'IN', "
             "'000300004567B', 0, 'ART-777', 'Taladro percutor', 'UN', '2,00', '440,00', '880,00', '', 'SN-123456', '')",
             "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE) VALUES "
             "(10, 'CB  ', '000100000055X', 0, 'X', '2024-05-30', '000123', 'Cliente del recibo', 700)",
             "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, "
             "COLUMNA4, COLUMNA5, COLUMNA8, COLUMNA10) VALUES ('CB  ', 'CAJA1|JUAN', '1', '000100000055X', 0, 'FC-A', "
             "'0001-00000123', '700,00', 'EFECTIVO', 'Caja', '700,00', 'Cheque 4455 Banco Nación')",
             "INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('CB  ', 'RECIBO', 'VENTAS')"});
    // Two values are picked to tell the forms apart. The applied amount is written 700.00 with a
    // point, so its absence from Recibo can be told from the 700,00 that is expected there. The
    // advance of 15,00 must stay hidden in Recibo but show in LiqOPG, which gets the same list.
    const QStringList recibo = {"Prm_ImporteCpte = '700,00'", "Prm_ImporteAplicado = '700.00'",
                                "Prm_ImporteEnLetras = 'Setecientos Pesos Con 00/100'", "Prm_ImporteMP = '700,00'",
                                "Prm_Concepto = 'Pago factura 123'", "TOTAL =  '0,00'", "Anticipo =  '15,00'"};
    // One form with its input and expected output. The lists f and sub may be shorter than the
    // parameters of Imprimir, since the loop fills them up.
    struct Caso {
        QString archivo;
        QString reporte;
        QString seleccion;
        QStringList fijas;
        // Formulas for this printing only, as opposed to the fixed ones in fijas.
        QVariantList f;
        QStringList sub;
        // Texts the PDF has to contain; those in oculta must be missing from it.
        QStringList muestra;
        QStringList oculta;
    };
    // One of the field names, NUMERO ASIENTO, has a blank inside the braces, so a field reference
    // cannot be split at blanks.
    const QString asiento = "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.SUCURSAL} = "
                            "'0001' AND {MV_ASIENTOS.NUMERO} = '00000042' AND {MV_ASIENTOS.LETRA} = 'X' AND "
                            "{MV_ASIENTOS.MES_OPERATIVO} = 6 AND {MV_ASIENTOS.NUMERO ASIENTO} = 15";
    const QVariantList empresa = {QString("EMPRESA = 'Ferretería D'Amico SA'"), QString("ENQUEMONEDA = '1'")};
    // Expected texts include computed ones: for STK5 the quantities 25 and 4,5 add up to the 29,5
    // shown for the unit. The hidden texts are amounts that would appear if rows outside the
    // selection were printed or summed. LiqOPG selects the user in lower case although the row
    // stores it in capitals, so the comparison has to ignore case.
    const Caso casos[] = {
        {"STK5.rpt", "STK5", " {V_MV_STOCK.TC} = 'STK5' AND {V_MV_STOCK.IDCOMPROBANTE} = '000100000300X' ", {""}, {}, {},
         {"Nº 0001-00000300 X", "ART-001", "Tornillo 6 mm", "25", "Arandela plana", "4,5", "L-77", "UN:", "29,5"},
         {"99"}},
        {"CpteCompras.RPT", "CpteCompras", "{C_MV_CPTE.CUENTA}= '700001' AND {C_MV_CPTE.IDCOMPROBANTE} = '000300004567B' "
         "AND {C_MV_CPTE.TC} = 'FCC'", formulasVenta(), {}, {"RP_CPTESER", "", "RP_CpteObs"},
         {"Ferretería D'Amico SA", "Proveedor Mayorista SRL", "Taladro percutor", "880,00", "Números de serie",
          "SN-123456", "Entregar por la mañana"}, {}},
        {"Recibo.rpt", "Recibo", " {AUX_MV_CPTE.TC} = 'CB  ' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000100000055X' AND "
         "{AUX_MV_CPTE.IDCOMPLEMENTO} = 0 AND  {AUX_MV_CPTE.USUARIO} = 'CAJA1|JUAN'", formulasVenta() + recibo, {}, {},
         {"RECIBO", "Valores recibidos", "Cliente del recibo", "0001-00000123", "EFECTIVO", "Setecientos Pesos Con 00/100", "700,00",
          "Pago factura 123", "CUIT:30-71234567-9"}, {"15,00", "700.00"}},
        {"LiqOPG.rpt", "LiqOPG", "{AUX_MV_CPTE.TC} = 'CB  ' AND {AUX_MV_CPTE.USUARIO} = 'caja1|juan'",
         formulasVenta() + recibo, {}, {"OPGSR", "", ""},
         {"Valores entregados", "Anticipo:", "15,00", "Detalle de valores", "Cheque 4455 Banco Nación"}, {}},
        {"Asientos.rpt", "Asientos", asiento, formulasVenta(), empresa, {"", "", ""},
         {"Ferretería D'Amico SA", "Asiento contable", "Caja en pesos", "Ventas de mercaderías", "1.210,00", "01/06/2024"},
         {"999,00", "2.420,00"}},
        {"Asientos_80mm.rpt", "Asientos_80mm", asiento, {}, empresa, {}, {"Caja en pesos", "1.210,00"}, {"999,00"}},
        {"AsientoCCosto.rpt", "AsientoCCosto", asiento, {}, empresa, {"AsientoSueldosCC", "", ""},
         {"con centros de costo", "Imputación por medio de pago", "EF"}, {"999,00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.archivo.toStdString());
        copiaFormulario(c.archivo);
        rep.FormulasFijas(c.fijas, 0);
        QVariantList f = c.f;
        // The call below reads f[0] to f[4], so a shorter list would be indexed past its end. The
        // two formulas of empresa, for example, are followed by three empty values.
        while (f.size() < 5)
            f << QVariant();
        QStringList sub = c.sub;
        // Same for the three sub-report names: an empty list becomes three null strings, which
        // request nothing.
        while (sub.size() < 3)
            sub << QString();
        rep.Imprimir(c.reporte, {""}, c.seleccion, kDsn, f[0], f[1], f[2], f[3], f[4], sub[0], sub[1], sub[2]);
        const QString t = textoPdf(ultimoPdf());
        for (const QString& s : c.muestra)
            EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.toStdString();
        for (const QString& s : c.oculta)
            EXPECT_FALSE(t.contains(s)) << s.toStdString();
    }
}

// Prints the same voucher with different requested names and checks which of two sub-reports
// appears: one marked requestedOnly and one without the mark.
TEST_F(Render, RequestedOnlySubReportAppearsOnlyWhenNamed)
{
    // The link pairs a field of the main row with one of the sub-report's table, so RP_CPTESER
    // prints only the C_MV_CPTE rows of the voucher's own account.
    escribeReporte("Sub.rpt", R"({"format": "kelo-report", "version": 1,
      "data": {"table": "V_MV_CPTE", "sort": ["+{V_MV_CPTE.ID}"]},
      "details": {"height": 5, "objects": [{"type": "field", "x": 0, "y": 0, "w": 80, "h": 5, "field": "{V_MV_CPTE.NOMBRE}"}]},
      "subreports": [
        {"name": "RP_CPTESER", "requestedOnly": true, "data": {"table": "C_MV_CPTE"},
         "link": [["{V_MV_CPTE.CUENTA}", "{C_MV_CPTE.CUENTA}"]],
         "details": {"height": 5, "objects": [{"type": "field", "x": 0, "y": 0, "w": 80, "h": 5, "field": "{C_MV_CPTE.OBSERVACIONES}"}]}},
        {"name": "Siempre", "data": {"table": "MA_CUENTAS", "where": "{MA_CUENTAS.Codigo} = '11101'"},
         "details": {"height": 5, "objects": [{"type": "field", "x": 0, "y": 0, "w": 80, "h": 5, "field": "{MA_CUENTAS.Descripcion}"}]}}]})");
    // Gives voucher 2 an account for which C_MV_CPTE has a row. Without it the linked sub-report
    // would be empty even when requested, and the cases expecting its text would fail.
    ejecuta({"UPDATE V_MV_CPTE SET CUENTA = '700001' WHERE ID = 2"});
    struct Caso {
        QStringList sub;
        bool conSub;
    };
    // A request counts in whichever of the three places it stands, and letter case and surrounding
    // blanks do not matter. An unknown name such as OTRO is passed over without an error.
    const Caso casos[] = {{{"", "", ""}, false}, {{"OTRO", "", ""}, false}, {{"", "rp_cpteser", ""}, true},
                          {{"", "", " RP_CPTESER "}, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sub.join('|').toStdString());
        const QStringList t = rep.Arma("Sub", {""}, "{V_MV_CPTE.ID} = 2", {}, c.sub).textos();
        EXPECT_EQ(t.contains("Entregar por la mañana"), c.conSub);
        EXPECT_TRUE(t.contains("Caja en pesos"));   // not requestedOnly: always printed
        // The detail band of the main report comes before its sub-reports, so the customer name is
        // the first text.
        EXPECT_EQ(t.first(), "Otro Cliente SA");
    }
}

// Checks the precedence of formula values: one given for the printing beats a fixed one, and a
// fixed one beats the default in the report file.
TEST_F(Render, FormulasOverrideFixedOnesAndUnknownNamesAreIgnored)
{
    // The object names differ in case from the declared formulas, EMPRESA against Empresa, and
    // still have to find them.
    escribeReporte("Formulas.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "formulas": {"Empresa": "", "Encabezado": "sin leyenda", "Condicion IVA": ""},
      "reportHeader": {"height": 20, "objects": [
        {"type": "formula", "name": "EMPRESA", "x": 0, "y": 0, "w": 80, "h": 5},
        {"type": "formula", "name": "Encabezado", "x": 0, "y": 5, "w": 80, "h": 5},
        {"type": "formula", "name": "condicion iva", "x": 0, "y": 10, "w": 80, "h": 5}]}})");
    // Besides two usable formulas the list holds empty elements, a name the report does not
    // declare and an element without an equals sign. None of these may stop the report or change
    // its text.
    rep.FormulasFijas({"Empresa = 'Fija SA'", "", "Condicion IVA= 'IVA:Exento'", "Inexistente = 'x'", "sin igual", ""}, 0);
    // Encabezado has no fixed value, so the default from the file remains.
    EXPECT_EQ(rep.Arma("Formulas", {""}, "").textos(), (QStringList{"Fija SA", "sin leyenda", "IVA:Exento"}));
    // Empresa now takes the printing's value over the fixed one and Encabezado replaces its
    // default, while Condicion IVA, not given here, keeps its fixed value. The empty QVariant
    // between the formulas is skipped.
    EXPECT_EQ(rep.Arma("Formulas", {""}, "", {QString("empresa='Por impresión'"), QVariant(), QString("Otra = 'y'"),
                                              QString("ENCABEZADO = 'DUPLICADO'")})
                  .textos(),
              (QStringList{"Por impresión", "DUPLICADO", "IVA:Exento"}));
}

TEST_F(Render, GroupsSumsAndPagesOverALongVoucher)
{
    // The page is 100 mm high with margins of 5, which leaves 90; the page header and footer take
    // 5 each, hence the 80 mm of the calculation below. The second sum in the report footer has a
    // condition, so it adds up only the rows of voucher B although it stands outside the groups.
    escribeReporte("Largo.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 100, "height": 100, "margins": [5, 5, 5, 5]},
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "pageHeader": {"height": 5, "objects": [{"type": "text", "text": "Cabecera", "x": 0, "y": 0, "w": 40, "h": 5}]},
      "groups": [{"field": "{AUX_MV_CPTE.IDCOMPROBANTE}",
        "header": {"height": 5, "objects": [{"type": "field", "field": "{AUX_MV_CPTE.IDCOMPROBANTE}", "x": 0, "y": 0, "w": 40, "h": 5}]},
        "footer": {"height": 5, "objects": [{"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA4}", "format": "0.00", "x": 0, "y": 0, "w": 40, "h": 5}]}}],
      "details": [{"height": 5, "objects": [{"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 40, "h": 5}]}],
      "reportFooter": {"height": 5, "objects": [
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA4}", "format": "0.00", "x": 0, "y": 0, "w": 40, "h": 5},
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA4}", "format": "0", "when": "{AUX_MV_CPTE.IDCOMPROBANTE} = 'B'", "x": 40, "y": 0, "w": 40, "h": 5}]},
      "pageFooter": {"height": 5, "objects": [{"type": "special", "value": "pageNofM", "x": 0, "y": 0, "w": 60, "h": 5}]}})");
    // Twenty items for each voucher, numbered on without a gap, so that the detail rows run over
    // page breaks and the group changes once.
    itemsAux("FC  ", "A", kEquipo, 1, 20);    // quantities 2..7, 1..
    itemsAux("FC  ", "B", kEquipo, 21, 20);
    const Documento d = rep.Arma("Largo", {""}, "");
    // 80 mm between the page header and the page footer: 16 bands of 5 mm a page,
    // 45 bands (2 group headers, 40 rows, 2 group footers, the report footer)
    ASSERT_EQ(d.paginas.size(), 3);
    // Walks the drawn items of the pages and counts the header text; one for each of the three
    // pages shows that it is repeated after a break.
    int cabeceras = 0;
    for (const auto& p : d.paginas)
        for (const Trazo& t : p)
            cabeceras += t.texto == "Cabecera";
    EXPECT_EQ(cabeceras, 3);
    const QStringList t = d.textos();
    // Recomputes the expected sums from the quantity of item i, which is i % 7 + 1. Items 1 to 20
    // give 83 and items 21 to 40 give 77, so the report total is 160.
    double a = 0, b = 0;
    for (int i = 1; i <= 40; ++i)
        (i <= 20 ? a : b) += i % 7 + 1;
    EXPECT_TRUE(t.contains(vb::Format(a, "0.00")));
    EXPECT_TRUE(t.contains(vb::Format(b, "0.00")));
    EXPECT_TRUE(t.contains(vb::Format(a + b, "0.00")));
    // The list is searched for whole elements, so this finds only the conditional sum with format
    // 0 and not the group total of the same value printed with decimals.
    EXPECT_TRUE(t.contains(vb::Format(b, "0")));
    EXPECT_EQ(t.indexOf("A"), 1);   // the group header follows the page header
    // the page numbers are made when painting
    rep.Imprimir("Largo", {""}, "", kDsn);
    // Printing has to break the pages just as Arma did in memory.
    EXPECT_EQ(paginasPdf(ultimoPdf()), 3);
    const QString pdf = textoPdf(ultimoPdf());
    EXPECT_TRUE(pdf.contains("Página 1 de 3"));
    EXPECT_TRUE(pdf.contains("Página 3 de 3"));
}

// Prints files that are damaged, foreign, too big, invalid or absent, and checks the error number
// and message of each. The message has to name the file but never the connection text.
TEST_F(Render, FilesThatCannotBePrintedAreErrorsToTheCallersTrap)
{
    // The length is passed explicitly because the data contains zero bytes, and the constructor
    // would otherwise stop at the first of them.
    const QByteArray binario("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0report of another tool\x01\x02", 34);
    struct Caso {
        QString nombre;
        QByteArray contenido;   // empty: no file
        // Expected error number: an unrecognised format, a recognised report with an invalid
        // member and a file not found are kept apart.
        long numero;
        QString texto;          // %1 = the file's path
    };
    // Vacio holds a single blank because an empty content means that no file is written. Enorme is
    // one byte over the limit: 16 × 1024 × 1024 is 16.777.216, and the message has to show
    // 16.777.217. Tabla puts SQL into the table name, which must be refused as an invalid member.
    // Condicion leaves the text empty, so only its number is compared.
    const Caso casos[] = {
        {"FC-A.rpt", binario, err::FormatoDesconocido, "formato de reporte no reconocido: %1"},
        {"Vacio.rpt", QByteArray(" "), err::FormatoDesconocido, "formato de reporte no reconocido: %1"},
        {"Otro.rpt", R"({"format": "otra-cosa", "version": 1})", err::FormatoDesconocido, "formato de reporte no reconocido: %1"},
        {"Lista.rpt", "[1, 2]", err::FormatoDesconocido, "formato de reporte no reconocido: %1"},
        {"Enorme.rpt", QByteArray(report::kTamanoMaximo + 1, ' '), err::FormatoDesconocido,
         "El reporte %1 es demasiado grande para leerlo: ocupa 16.777.217 bytes y un reporte puede ocupar hasta "
         "16.777.216 bytes (16 MB)."},
        {"Version.rpt", R"({"format": "kelo-report", "version": 7, "data": {"table": "MA_CUENTAS"}})", err::ReporteInvalido,
         "reporte con errores: %1: miembro \"version\" no válido"},
        {"Objeto.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
           "details": [{"height": 5, "objects": [{"type": "chart"}]}]})", err::ReporteInvalido,
         "reporte con errores: %1: miembro \"report.details[0].objects[0].type\" no válido"},
        {"Tabla.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS]; DROP TABLE x; --"}})",
         err::ReporteInvalido, "reporte con errores: %1: miembro \"data.table\" no válido"},
        {"Condicion.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS", "where": "{MA_CUENTAS.Codigo} ="}})",
         err::ReporteInvalido, ""},
        {"Falta", QByteArray(), err::ArchivoNoEncontrado, "No se encuentra el reporte: Falta"},
        {"", QByteArray(), err::ArchivoNoEncontrado, "No se encuentra el reporte: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        // Stays empty for the cases without a file; these are then printed by their bare name,
        // which is also what their message quotes.
        const QString ruta = c.contenido.isEmpty() ? QString() : escribeReporte(c.nombre, c.contenido);
        try {
            rep.Imprimir(ruta.isEmpty() ? c.nombre : ruta, {""}, "", kDsn);
            // Reached only when Imprimir returns normally, so a bad file that prints without an
            // error fails the test.
            ADD_FAILURE() << "printed";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), c.numero);
            if (!c.texto.isEmpty())
                EXPECT_EQ(e.description(), QString(c.texto).replace("%1", ruta));
            EXPECT_FALSE(e.description().contains("secreto"));
        }
    }
    // A failed printing must not be listed as a PDF, whichever of the errors ended it.
    EXPECT_TRUE(rep.ArchivosPdf().isEmpty());
}

// The file on disk is in capitals; bare names, names with the extension and full Windows paths in
// other letter case all have to lead to it.
TEST_F(Render, BareNamesAndWindowsPathsResolveWithoutRegardToCase)
{
    escribeReporte("ASIENTOS.RPT", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "reportHeader": {"height": 5, "objects": [{"type": "text", "text": "hallado", "x": 0, "y": 0, "w": 40, "h": 5}]}})");
    // The application folder is given the Windows way, with backslashes and one at the end, and
    // bare names are looked up in it.
    rep.setRutaAplicacion(QString(dir.path()).replace('/', '\\') + "\\");
    EXPECT_EQ(rep.ArchivoReporte("Asientos"), dir.file("ASIENTOS.RPT"));
    EXPECT_EQ(rep.ArchivoReporte("asientos.rpt"), dir.file("ASIENTOS.RPT"));
    // A drive letter put before the real path has to be dropped and the backslashes turned round
    // before the file can be found.
    EXPECT_EQ(rep.ArchivoReporte("C:" + QString(dir.path()).replace('/', '\\') + "\\Asientos.rpt"), dir.file("ASIENTOS.RPT"));
    EXPECT_EQ(rep.Arma("Asientos", {""}, "").textos(), QStringList{"hallado"});
    // A name that merely begins like an existing report must not match it; the lookup throws
    // instead of returning a path.
    EXPECT_THROW(rep.ArchivoReporte("Asientos_80mm"), vb::VbError);
}

// Uses red for the file and blue for the database column, so that the colour of a pixel tells
// where a picture came from.
TEST_F(Render, PicturesFromAFileBesideTheReportAndFromAColumn)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.file("logo.png")));
    QImage qr(30, 30, QImage::Format_RGB32);
    qr.fill(Qt::blue);
    // The picture is encoded as PNG in memory, since the column stores the bytes of an image file
    // and not raw pixels.
    QByteArray png;
    QBuffer b(&png);
    qr.save(&b, "PNG");
    ado::Recordset rs;
    rs.Open("SELECT * FROM AUX_MV_CPTEQR", cn, ado::adOpenKeyset, ado::adLockOptimistic);
    rs.AddNew();
    rs("TC").setValue("FC  ");
    rs("IdComprobante").setValue("000100000123A");
    rs("QR_AFIP").setValue(png);
    // Stores the new row; this has to happen before the report runs, because the report reads the
    // picture from the table.
    rs.Update();
    rs.Close();
    // The first name differs from logo.png only in case and has to be found. The next two lead out
    // of the report's folder, and the last object takes its picture from a column.
    escribeReporte("Figuras.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "AUX_MV_CPTEQR"},
      "reportHeader": {"height": 40, "objects": [
        {"type": "image", "file": "LOGO.PNG", "x": 0, "y": 0, "w": 40, "h": 20},
        {"type": "image", "file": "../logo.png", "x": 0, "y": 0, "w": 40, "h": 20},
        {"type": "image", "file": "/etc/passwd", "x": 0, "y": 0, "w": 40, "h": 20},
        {"type": "image", "field": "{AUX_MV_CPTEQR.QR_AFIP}", "x": 50, "y": 0, "w": 30, "h": 30}]}})");
    // The stored type is padded with blanks and the selection is not, so the comparison has to
    // disregard trailing blanks for the row to be found.
    const Documento d = rep.Arma("Figuras", {""}, "{AUX_MV_CPTEQR.TC} = 'FC'");
    ASSERT_EQ(d.imagenes.size(), 2);   // the two outside the report's folder are left out
    EXPECT_EQ(d.imagenes.at(0).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(d.imagenes.at(1).pixelColor(1, 1), QColor(Qt::blue));
    rep.Imprimir("Figuras", {""}, "", kDsn);
    QProcess p;
    p.start("pdfimages", {"-list", ultimoPdf()});
    p.waitForFinished(30000);
    // Counts the rows of the listing, which begin with page and image number followed by the type.
    // The heading has no numbers and masks have another type, so only the two pictures count.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count(QRegularExpression("\\n\\s+\\d+\\s+\\d+\\s+image")), 2);
}

// The fiscal QR, the authority's logo and the authorised legend belong to a
// voucher with an authorisation code: a QR row of a voucher without one (or
// of another voucher) prints nothing of them.
TEST_F(Render, TheVoucherFormPrintsTheFiscalQrOnlyForAVoucherWithItsAuthorisationCode)
{
    copiaFormulario("Comprobante.rpt");
    itemsAux("FC  ", "000100000123A", "CAJA1|JUAN", 1, 2);
    QImage qr(30, 30, QImage::Format_RGB32);
    qr.fill(Qt::black);
    QByteArray png;
    QBuffer b(&png);
    qr.save(&b, "PNG");
    ado::Recordset rs;
    rs.Open("SELECT * FROM AUX_MV_CPTEQR", cn, ado::adOpenKeyset, ado::adLockOptimistic);
    // The second row belongs to another voucher. If the QR were not tied to the voucher printed,
    // the image count would go wrong.
    for (const char* id : {"000100000123A", "000100000999A"}) {
        rs.AddNew();
        rs("TC").setValue("FC  ");
        rs("IdComprobante").setValue(id);
        rs("QR_AFIP").setValue(png);
        rs.Update();
    }
    rs.Close();
    rep.FormulasFijas(formulasVenta(), 0);
    struct Caso {
        const char* cae;   // nullptr: no authorisation row
        int imagenes;
    };
    // An authorisation row with an empty code has to behave like no row at all; only a code that
    // is filled in brings out the QR.
    for (const Caso& c : {Caso{nullptr, 0}, Caso{"", 0}, Caso{"74123456789012", 1}}) {
        SCOPED_TRACE(c.cae ? c.cae : "(sin fila)");
        // The cases share one database, so the row left by the previous one has to go first;
        // otherwise its code would still count.
        ejecuta({"DELETE FROM V_MV_CPTE_ELECTRONICOS"});
        if (c.cae)
            ejecuta({QString("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, IdComplemento, CAE, FECHAVTOCAE) "
                             "VALUES ('FC  ', '000100000123A', 0, '%1', '2024-05-24')")
                         .arg(c.cae)});
        const Documento d = rep.Arma("Comprobante", {""}, seleccionFactura("000100000123A"));
        EXPECT_EQ(d.imagenes.size(), c.imagenes);   // this voucher's QR only, and only with its code
        const QStringList t = d.textos();
        // The expected image count of 0 or 1 doubles as the flag for the texts: the legend, the
        // code and its due date appear together with the QR or not at all.
        EXPECT_EQ(t.contains("Comprobante Autorizado"), c.imagenes == 1);
        EXPECT_EQ(t.contains("CAE Nº: 74123456789012"), c.imagenes == 1);
        EXPECT_EQ(t.contains("Fecha de vencimiento del CAE: 24/05/2024"), c.imagenes == 1);
        // Checked in all three cases, since the form has to keep its layout with the fiscal block
        // and without it; any entries are joined into the failure message.
        EXPECT_TRUE(Desbordes(d).isEmpty()) << Desbordes(d).join('\n').toStdString();
    }
}
