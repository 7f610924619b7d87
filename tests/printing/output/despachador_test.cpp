// The print dispatcher: which print data each type builds and what it asks
// the voucher printing for; "Ver Comprobante" of a purchase; a builder that fails.
#include "ImpresionSalidaFixture.h"

#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/ImpresionComprobantes.h"

namespace {

bool contiene(const QStringList& log, const QString& parte)
{
    for (const QString& s : log)
        if (s.contains(parte, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

TEST_F(SalidaTest, DespachadorSegunElTipo)
{
    for (const char* f : {"CB-X.rpt", "LiqOPG.rpt", "FCC-X.rpt", "FPC-X.rpt"})
        forma(QString::fromLatin1(f));
    const QString id = QStringLiteral("000100000077X");
    // Each voucher has something to print: a cash entry of the receipt and of
    // the payment, the header of the pro-forma.
    for (const char* tc : {"CB", "PG"})
        sql(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, IMPORTE, [DEBE-HABER], "
                           "MEDIODEPAGO) VALUES ('%1', '0001', '00000077', 'X', '2024-05-02', '1.1.01', 100, 'D', 'EF')")
                .arg(QLatin1String(tc)));
    sql(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE) VALUES "
                       "('FPC', '000100000077X', '0001', '00000077', 'X', 'C1', 10)"));

    // A receipt: its own print data and report, whatever the blanks and case.
    QString tc = QStringLiteral(" CB ");
    gDB().gCnn.clearStatementLog();
    ImprimirComprobanteGenerico(tc, id, QString(), QString());
    EXPECT_EQ(tc, "CB");
    EXPECT_TRUE(contiene(log(), "DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'"));
    EXPECT_EQ(tiposBuscados(), QStringList{"CB-X"});
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_TRUE(rec().llamadas[0].Seleccion.startsWith(" {AUX_MV_CPTE.TC} = 'CB'"));

    // A payment asks for the liquidation report.
    tc = QStringLiteral("pg");
    gDB().gCnn.clearStatementLog();
    ImprimirComprobanteGenerico(tc, id, QString(), QString());
    EXPECT_TRUE(contiene(log(), "DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'"));
    EXPECT_EQ(tiposBuscados(), QStringList{"LiqOPG"});

    // A purchase invoice builds nothing and selects by its account first.
    rec().llamadas.clear();
    tc = QStringLiteral("fcc");
    gDB().gCnn.clearStatementLog();
    ImprimirComprobanteGenerico(tc, id, QStringLiteral(" 000123 "), QString());
    EXPECT_EQ(tc, "fcc");
    EXPECT_FALSE(contiene(log(), "AUX_MV_CPTE WHERE"));
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].Seleccion, "{C_MV_CPTE.CUENTA}= '000123' AND {C_MV_CPTE.IDCOMPROBANTE} = "
                                           "'000100000077X' AND {C_MV_CPTE.TC} = 'fcc'");

    // FPC takes the last row: the voucher builder runs and the account is not used.
    rec().llamadas.clear();
    tc = QStringLiteral("FPC");
    gDB().gCnn.clearStatementLog();
    ImprimirComprobanteGenerico(tc, id, QStringLiteral("000123"), QString());
    EXPECT_TRUE(contiene(log(), "DELETE Aux_MV_Cpte where USUARIO = 'CAJA1|ANA' "));
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].Seleccion, "{C_MV_CPTE.IDCOMPROBANTE} = '000100000077X' AND {C_MV_CPTE.TC} = 'FPC'");
    EXPECT_EQ(rec().llamadas[0].SubReportes, QStringList({"RP_CPTESER", "", "RP_CpteObs"}));
}

TEST_F(SalidaTest, VerComprobanteDeCompraLeeSuCuenta)
{
    forma(QStringLiteral("FCC-A.rpt"));
    sql(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA) VALUES ('FCC', '000300000012A', '2001')"));
    EXPECT_TRUE(VerComprobante(QStringLiteral("FCC"), QStringLiteral("000300000012A")));
    EXPECT_TRUE(contiene(log(), "WHERE LTRIM(RTRIM(TC)) ='FCC'  AND  TC='FCC' AND IDCOMPROBANTE='000300000012A' "));
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_TRUE(rec().llamadas[0].Seleccion.startsWith("{C_MV_CPTE.CUENTA}= '2001' AND "));
}

TEST_F(SalidaTest, FallaDeLosDatosDeImpresionSeInformaYNoSeCuelga)
{
    forma(QStringLiteral("FC-X.rpt"));
    sql(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE) VALUES "
                       "('FC', '000100000077X', '0001', '00000077', 'X', 'C1', 10)"));
    prompt::ScriptedPrompt sp;
    // The failure is what the user is told: no word of a voucher without data.
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (-2147217873) Infraccion de PRIMARY KEY"),
                    prompt::vbAbort);
    gDB().gCnn.faults().failAt(1, vb::ErrInfo{-2147217873, QStringLiteral("Infraccion de PRIMARY KEY"),
                                              QStringLiteral("prueba"), QStringLiteral("23000"), 2627},
                               ado::FaultPlan::Op::Execute);
    QString tc = QStringLiteral("FC");
    EXPECT_FALSE(ImprimirComprobanteGenerico(tc, QStringLiteral("000100000077X"), QString(), QString()));
    gDB().gCnn.faults().clear();
    EXPECT_TRUE(sp.verify());
    // The builder left nothing: no blank form goes to the printer.
    EXPECT_TRUE(rec().llamadas.isEmpty());
    // Built without a fault, it does.
    rec().llamadas.clear();
    EXPECT_TRUE(ImprimirComprobanteGenerico(tc, QStringLiteral("000100000077X"), QString(), QString()));
    EXPECT_EQ(rec().llamadas.size(), 1);
}

TEST_F(SalidaTest, ComprobanteSinDatosDeImpresionLoDiceEnVezDeMostrarUnFormularioVacio)
{
    for (const char* f : {"CB-X.rpt", "LiqOPG.rpt", "RM-X.rpt"})
        forma(QString::fromLatin1(f));
    // A receipt without applied documents or entries, a payment the same, a
    // delivery note that is not in the voucher tables.
    const struct {
        const char* tc;
        const char* texto;
    } casos[] = {
        {"CB", "El comprobante CB 0001-00000077 X no tiene datos para imprimir."},
        {"OPG", "El comprobante OPG 0001-00000077 X no tiene datos para imprimir."},
        {"RM", "El comprobante RM 0001-00000077 X no tiene datos para imprimir."},
    };
    for (const auto& c : casos) {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QString::fromUtf8(c.texto), prompt::vbOK);
        EXPECT_FALSE(VerComprobante(QString::fromLatin1(c.tc), QStringLiteral("000100000077X"))) << c.tc;
        sp.verify();
        EXPECT_TRUE(rec().llamadas.isEmpty()) << c.tc;
        EXPECT_TRUE(rec().esperas.isEmpty()) << c.tc;
    }
}
