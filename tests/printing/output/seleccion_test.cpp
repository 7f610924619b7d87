// Selection formula, first sort entry and report type of every voucher type,
// as the voucher printing hands them to the report printer.
#include "ImpresionSalidaFixture.h"

#include <QDir>
#include <optional>

#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/ImpresionComprobantes.h"

namespace {

// One row per print: the first three members go into the call, the others are compared with what
// comes back. An empty `tipos` also selects the failing path: the loop then expects the
// missing-form message and no call to the report printer.
struct Caso {
    const char* tc;
    const char* reporte;      // the caller's report name ("" = the type)
    const char* inicio;       // the caller's selection
    // Compared whole, so the leading, doubled and trailing blanks in the rows are part of the
    // expectation.
    const char* seleccion;    // expected; "{EQ}" = machine|user, "{CE}" = the workstation key
    const char* orden;        // expected first sort entry
    // Compared in order and with repeats: the T3 row lists RP_MV_3ros twice because two lookups
    // are expected.
    QStringList tipos;        // report types looked up in TA_REPORTES (general lookups)
};

} // namespace

TEST_F(SalidaTest, SeleccionYReportePorCadaTipoDeComprobante)
{
    // The SISTEMA given here agrees with the tables the rows expect: AJ (STOCK) selects over
    // V_MV_STOCK, FCC (COMPRAS) over C_MV_CPTE.
    sql(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('AJ', 'Ajuste', 'STOCK'), "
                       "('FCC', 'Compra', 'COMPRAS')"));
    const QString Id = QStringLiteral("000100000077X");
    // Rows to compare when changing a rule: the caller's selection is kept and extended with AND
    // for FCC, but replaced for T3 and LQ. The report name matters as well as the type: OPG with
    // LiqOPG adds the USUARIO condition and looks up OPG-X, while OPG with RETIGAN does neither.
    const QList<Caso> casos = {
        {"FC", "", "", " {V_MV_CPTE.TC} = 'FC' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '{CE}'", "", {"FC-X"}},
        {"eenc", "", "", " {V_MV_CPTE.TC} = 'eenc' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '{CE}'", "", {"eenc-X"}},
        {"OP", "", "", " {V_MV_CPTE.TC} = 'OP' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' ", "+{V_Mv_CpteInsumos.Id}", {"OP-X"}},
        {"PE", "", "", "", "", {"ParteConsumoPE"}},
        {"IR", "", "", " {V_MV_STOCK.TC} = 'IR' AND {V_MV_STOCK.IDCOMPROBANTE} = '000100000077X' ", "", {"IR-OC"}},
        {"PEC", "", "", "{V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.TC} = 'PE'", "", {"COMANDA"}},
        {"PECO", "", "", "{V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.TC} = 'PE'", "", {"COMANDA_COCINA"}},
        {"PEBA", "", "", "{V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.TC} = 'PE'", "", {"COMANDA_BAR"}},
        {"PEBR", "", "", "{V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.TC} = 'PE'", "", {"COMANDA_BAR2"}},
        {"T3", "", "{V_MV_CPTE.TC} = 'XX'", "({v_mv_cpte.tc} = 'OT') and ({V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' )", "", {"RP_MV_3ros", "RP_MV_3ros"}},
        {"LQ", "", "algo", "{V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.TC} = 'OT'", "", {"RP_Liq_Com", "RP_Liq_Com"}},
        {"STK5", "", "", "", "", {"STK5-X"}},
        {"STK7", "STK5CLIENTE", "", "", "", {}},
        {"OPG", "LiqOPG", "", "{V_MV_CPTE.TC} = 'OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' and {AUX_MV_CPTE.USUARIO} = '{CE}'", "", {"OPG-X"}},
        {"OPG", "RETIGAN", "", "{V_MV_CPTE.TC} = 'OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X'", "", {}},
        {"PG", "LiqOPG", "", "{AUX_MV_CPTE.TC} = 'PG' AND {AUX_MV_CPTE.USUARIO} = '{CE}' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = 0", "", {"LiqOPG"}},
        {"PGFP", "RETIVA", "", "{V_MV_CPTE.TC} = 'PGFP' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X'", "", {"RETIVA"}},
        {"CB", "", "", " {AUX_MV_CPTE.TC} = 'CB' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = 0 AND  {AUX_MV_CPTE.USUARIO} = '{CE}'", "", {"CB-X"}},
        {"AutOt", "", "", " {V_MV_CPTE.TC} = 'OT' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '{CE}'", "+{Aux_Mv_Cpte.ID}", {"AutOT"}},
        {"FCC", "", "{C_MV_CPTE.CUENTA}= '000123'", "{C_MV_CPTE.CUENTA}= '000123' AND {C_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {C_MV_CPTE.TC} = 'FCC'", "", {"FCC-X"}},
        {"NCCP", "", "", "{C_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {C_MV_CPTE.TC} = 'NCCP'", "", {"NCCP-X"}},
        {"LQCO", "", "", "{C_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {C_MV_CPTE.TC} = 'LQCO'", "", {"LQCO-X"}},
        {"AJ", "", "", " {V_MV_STOCK.TC} = 'AJ' AND {V_MV_STOCK.IDCOMPROBANTE} = '000100000077X' ", "", {"STK5"}},
    };
    // All forms are made before the first print, so a row that picks another type's form shows up
    // in its lookups and not as a missing file.
    for (const char* f : {"FC-X", "eenc-X", "OP-X", "ParteConsumoPE", "IR-OC", "COMANDA", "COMANDA_COCINA", "COMANDA_BAR",
                          "COMANDA_BAR2", "RP_MV_3ros", "RP_Liq_Com", "STK5-X", "OPG-X", "LiqOPG", "RETIVA", "CB-X",
                          "AutOT", "FCC-X", "NCCP-X", "LQCO-X", "STK5"})
        forma(QString::fromLatin1(f) + ".rpt");
    // The rows using these two names still expect the missing-form message, so a form under the
    // report's plain name is not enough for them.
    forma(QStringLiteral("RETIGAN.rpt"));
    forma(QStringLiteral("STK5CLIENTE.rpt"));

    for (const Caso& c : casos) {
        // The report name is part of the trace because OPG appears in two rows.
        SCOPED_TRACE(std::string(c.tc) + " " + c.reporte);
        // The recorder outlives each row; without this the check for exactly one call would also
        // count earlier prints.
        rec().llamadas.clear();
        Llamada l;
        l.tc = QString::fromLatin1(c.tc);
        l.reporte = *c.reporte ? QString::fromLatin1(c.reporte) : l.tc;
        l.seleccion = QString::fromLatin1(c.inicio);
        // A fixed report name without files: the copy's file is missing.
        const bool sinArchivos = c.tipos.isEmpty();
        // Filled only for rows that expect the message. It ends with the iteration, also through
        // `continue`, so an expectation cannot carry over to the next row.
        std::optional<prompt::ScriptedPrompt> sp;
        if (sinArchivos)
            sp.emplace().expectMsgBox(QStringLiteral("No se encuentra el Formulario "), prompt::vbOK);
        // The result replaces the request: from here on `l` holds the selection and sort the
        // printing built, no longer the caller's.
        l = imprime(l);
        // For CB the tail `= '{CE}'` becomes `= 'CAJA1|ANA'`; rows without the mark stay as
        // written.
        const QString esperada = QString::fromLatin1(c.seleccion)
                                     .replace(QStringLiteral("{CE}"), QStringLiteral("CAJA1|ANA"));
        EXPECT_EQ(l.seleccion, esperada);
        // Guards the index below. A type without a sort must still return a first entry, an empty
        // one.
        ASSERT_FALSE(l.orden.isEmpty());
        EXPECT_EQ(l.orden[0], QString::fromLatin1(c.orden));
        EXPECT_EQ(tiposBuscados(), c.tipos);
        // Every type reaches the report printer with the same selection and sort.
        if (sinArchivos) {
            // Selection, sort and lookups were already checked above, so they must be right even
            // when nothing is printed.
            EXPECT_TRUE(rec().llamadas.isEmpty());
            continue;
        }
        ASSERT_EQ(rec().llamadas.size(), 1);
        EXPECT_EQ(rec().llamadas.first().Seleccion, esperada);
        EXPECT_EQ(rec().llamadas.first().Orden, l.orden);
    }
}

// With sinFiltro set, the effect depends on the type: CB keeps its whole selection, PG loses the
// IDCOMPROBANTE and IDCOMPLEMENTO conditions but keeps type and user, and T3 returns the caller's
// selection untouched.
TEST_F(SalidaTest, SinFiltroDeComprobanteSegunElTipo)
{
    for (const char* f : {"CB-X", "LiqOPG", "RP_MV_3ros"})
        forma(QString::fromLatin1(f) + ".rpt");
    Llamada l;
    l.sinFiltro = 1;
    l.tc = l.reporte = QStringLiteral("CB");
    EXPECT_EQ(imprime(l).seleccion, " {AUX_MV_CPTE.TC} = 'CB' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND "
                                    "{AUX_MV_CPTE.IDCOMPLEMENTO} = 0 AND  {AUX_MV_CPTE.USUARIO} = 'CAJA1|ANA'");
    l.tc = QStringLiteral("PG");
    l.reporte = QStringLiteral("LiqOPG");
    EXPECT_EQ(imprime(l).seleccion, "{AUX_MV_CPTE.TC} = 'PG' AND {AUX_MV_CPTE.USUARIO} = 'CAJA1|ANA'");
    l.tc = l.reporte = QStringLiteral("T3");
    // In the table above T3 discards the caller's selection; here the same type must hand it back
    // unchanged.
    l.seleccion = QStringLiteral("{V_MV_CPTE.NUMERO} = '1'");
    EXPECT_EQ(imprime(l).seleccion, "{V_MV_CPTE.NUMERO} = '1'");
}

TEST_F(SalidaTest, TipoSinFilaImprimeSinArchivoYLoAvisa)
{
    prompt::ScriptedPrompt sp;
    // Icon and title are checked here too; the table test gives only text and button.
    sp.expectMsgBox(QStringLiteral("No se encuentra el Formulario "), prompt::vbOK, prompt::vbInformation,
                    QStringLiteral("Atencion"));
    Llamada l = imprime(QStringLiteral("ZZ"));
    EXPECT_TRUE(l.seleccion.isEmpty());
    EXPECT_TRUE(tiposBuscados().isEmpty());
    EXPECT_TRUE(rec().llamadas.isEmpty());
    // Exactly one wait, of 30, is recorded although no report was printed.
    EXPECT_EQ(rec().esperas, QList<short>{30});
    EXPECT_FALSE(l.resultado);
}

TEST_F(SalidaTest, OT2ImprimeLosArchivosTerminadosEn2)
{
    // Both forms exist, so printing OT-X2.rpt is a choice made from the report name OT2 and not a
    // fallback.
    forma(QStringLiteral("OT-X.rpt"));
    forma(QStringLiteral("OT-X2.rpt"));
    impresoraCpte(QStringLiteral("OT"), QStringLiteral("X"), QString(), QString(), QStringLiteral("4"),
                  QStringLiteral("Impresora"));
    // A fixed printer list keeps the result independent of the printers installed on the machine
    // running the test.
    setProveedorImpresoras([] { return QList<ImpresoraInstalada>{{QStringLiteral("PDF"), QStringLiteral("CUPS-PDF")}}; });
    Llamada l;
    l.tc = QStringLiteral("OT");
    l.reporte = QStringLiteral("OT2");
    l.destino = -1;
    l = imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 4);
    for (const auto& c : rec().llamadas)
        EXPECT_EQ(c.Reporte, app() + "OT-X2.rpt");
    EXPECT_TRUE(l.resultado);

    // With the forms' copies under TEMP: the copy of the user's OT-X2.rpt.
    const QString temp = dir_.file(QStringLiteral("temp"));
    QDir().mkpath(temp);
    testsupport::EnvScope t("TEMP", temp);
    // New contents after the first print: the byte comparison below then shows that the copy was
    // taken from the form as it is now.
    testsupport::writeFile(app() + "OT-X2.rpt", QByteArrayLiteral("{\"format\": \"kelo-report\", \"v\": 2}"));
    rec().llamadas.clear();
    // A fresh request, because `l` was overwritten with the first print's result.
    Llamada otra;
    otra.tc = QStringLiteral("OT");
    otra.reporte = QStringLiteral("OT2");
    otra.destino = -1;
    EXPECT_TRUE(imprime(otra).resultado);
    ASSERT_EQ(rec().llamadas.size(), 4);
    // Only the start and end of the path are checked; the part between QRB_RPT_CACHE and the file
    // name is left open.
    const QString copia = rec().llamadas[0].Reporte;
    EXPECT_TRUE(copia.startsWith(temp + "/QRB_RPT_CACHE/")) << copia.toStdString();
    EXPECT_TRUE(copia.endsWith("/OT-X2.rpt")) << copia.toStdString();
    EXPECT_EQ(testsupport::readFile(copia), testsupport::readFile(app() + "OT-X2.rpt"));
    // The four calls must share one copy, not make one each.
    for (const auto& c : rec().llamadas)
        EXPECT_EQ(c.Reporte, copia);
}
