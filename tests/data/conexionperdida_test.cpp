// A lost connection: silent reopenings, the questions, the reconnect window.
#include "DatosFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "data/frmReconectar.h"
#include "platform/prompt/ScriptedPrompt.h"

namespace {

using ado::FaultPlan;
const QString CRLF = QStringLiteral("\r\n");

QString PreguntaNativo11()
{
    return CRLF + CRLF + CRLF + QStringLiteral("Se perdio la conexion con la base de datos KELO") + CRLF
           + QStringLiteral(" Servidor (sqlite)") + CRLF + CRLF + QStringLiteral("Elija SI para reintentar conectarse") + CRLF
           + QStringLiteral("Elija NO para cerrar la aplicacion") + CRLF + CRLF + CRLF;
}

QString PreguntaAdo()
{
    return QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. ((sqlite)) ") + CRLF + CRLF
           + QStringLiteral("¿Querés que intentemos reconectar (Sí) ") + CRLF + QStringLiteral("o cerrar la aplicación (No)?");
}

const int siNoCritico = prompt::vbYesNo + prompt::vbCritical;

// What the window showed at each wait between two attempts.
struct Espera {
    int progreso;
    bool reintentarHabilitado;
    bool visible;
    QString mensaje;
};

class ConexionPerdidaTest : public DatosTest {
protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        creaKelo();
        esperas_.clear();
        alEsperar_ = nullptr;
        frmReconectar::setEspera([this](int ms) {
            EXPECT_EQ(ms, 500);
            frmReconectar& f = frmReconectar::instancia();
            esperas_.append({f.prgIntentos->value(), f.CmdReintentar->isEnabled(), f.isVisible(), f.lblMensaje->text()});
            if (alEsperar_)
                alEsperar_(int(esperas_.size()), f);
        });
    }
    void TearDown() override
    {
        frmReconectar::setEspera(nullptr);
        frmReconectar::descarga();
        DatosTest::TearDown();
    }
    int cuenta(const QString& tabla) { return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(); }
    static QList<int> progresos(const QList<Espera>& l)
    {
        QList<int> r;
        for (const Espera& e : l)
            r << e.progreso;
        return r;
    }

    QList<Espera> esperas_;
    std::function<void(int, frmReconectar&)> alEsperar_;
};

} // namespace

TEST_F(ConexionPerdidaTest, EjecutaConsultaSqlReabreEnSilencioYRepiteHastaDosVeces)
{
    DB_Dll& db = abreKelo();
    const QString alta = QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')");
    prompt::ScriptedPrompt sp;   // nothing is shown

    // Lost once, the server is back at once: one reopening, the statement runs again.
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
    db.EjecutaConsultaSQL(alta);
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 1);
    EXPECT_EQ(log(db), QStringList({alta, alta}));
    EXPECT_EQ(db.gCnn.CommandTimeout(), 10);

    // Lost three times in one call: two repetitions, then the call ends silently.
    db.gCnn.clearStatementLog();
    const QString otra = QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (2, 'b')");
    db.gCnn.faults().failRange(1, 3, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
    db.EjecutaConsultaSQL(otra);
    EXPECT_EQ(log(db), QStringList({otra, otra, otra}));
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 1);
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);

    // A transaction statement is never reopened nor repeated.
    db.gCnn.clearStatementLog();
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
    db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(log(db), QStringList({QStringLiteral("COMMIT TRANSACTION")}));
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    ASSERT_EQ(db.gCnn.errors().Count(), 1);
    EXPECT_EQ(db.gCnn.errors().Item(0).NativeError, 11);
}

TEST_F(ConexionPerdidaTest, ConElServidorCaidoSePreguntaTrasDosOCuatroIntentos)
{
    DB_Dll& db = abreKelo();
    // ExisteEnTabla: two silent reopenings, then the question; Yes tries once
    // more each time; the fifth opening works and the lookup is repeated.
    {
        prompt::ScriptedPrompt sp;
        db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
        db.gCnn.faults().failRange(1, 4, FaultPlan::lostConnection(), FaultPlan::Op::Open);
        sp.expectMsgBox(PreguntaNativo11(), prompt::vbYes, siNoCritico, QStringLiteral("AVISO AL OPERADOR"));
        sp.expectMsgBox(PreguntaNativo11(), prompt::vbYes);
        sp.expectMsgBox(PreguntaNativo11(), prompt::vbYes);
        EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("12"), QStringLiteral("CODIGO"), nullptr, 8));
        EXPECT_EQ(db.gCnn.faults().failures(), 1 + 4);
    }
    // EjecutaConsultaSQL: four silent reopenings, then the question; No ends the program.
    db.gCnn.faults().clear();
    {
        prompt::ScriptedPrompt sp;
        db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
        db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);
        sp.expectMsgBox(PreguntaNativo11(), prompt::vbNo, siNoCritico, QStringLiteral("AVISO AL OPERADOR"));
        sp.expectEnd(0);
        EXPECT_THROW(db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM MA_CUENTAS")), prompt::ProgramEnded);
        EXPECT_EQ(db.gCnn.faults().failures(), 1 + 4);
    }
    db.gCnn.faults().clear();
    EXPECT_EQ(cuenta(QStringLiteral("MA_CUENTAS")), 3);
}

TEST_F(ConexionPerdidaTest, AbrirRecordsetReabreUnaVezYTrasDosFallosPreguntaDirecto)
{
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    const QString consulta = QStringLiteral("SELECT * FROM MA_CUENTAS");
    db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);

    // Twice: one silent reopening that fails, then the question; No ends the program.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        const int antes = db.gCnn.faults().failures();
        db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(PreguntaAdo(), prompt::vbNo, siNoCritico, QStringLiteral("Conexión a la base de datos"));
        sp.expectEnd(0);
        EXPECT_THROW(db.AbrirRecordset(consulta, rs), prompt::ProgramEnded);
        EXPECT_EQ(db.gCnn.faults().failures() - antes, 2);   // the loss and one reopening
        // (the program would have ended; the test reopens by hand)
        db.gCnn.faults().clear();
        ASSERT_TRUE(db.ReintentaConectar());
        db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    }

    // Now the question comes at once; Yes opens the window, whose first attempt works.
    db.gCnn.faults().clear();
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(PreguntaAdo(), prompt::vbYes);
        db.AbrirRecordset(consulta, rs);
    }
    EXPECT_EQ(db.gCnn.faults().failures(), 1);   // only the loss: no silent reopening was tried
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_TRUE(esperas_.isEmpty());
    EXPECT_FALSE(frmReconectar::cargado());

    // The successful reconnection reset the count: the next loss is healed silently.
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    {
        prompt::ScriptedPrompt sp;
        db.AbrirRecordset(consulta, rs);
    }
    EXPECT_EQ(rs.RecordCount(), 3);
}

TEST_F(ConexionPerdidaTest, LaVentanaIntentaEnSeriesDeDiezConSuProgreso)
{
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    // The loss, the silent reopening and twelve attempts in the window fail; the thirteenth works.
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    db.gCnn.faults().failRange(1, 13, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(PreguntaAdo(), prompt::vbYes);
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs);

    EXPECT_EQ(progresos(esperas_), QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10, 20}));
    for (int i = 0; i < esperas_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(esperas_[i].reintentarHabilitado, i == 9);   // only on the last attempt of a series
        EXPECT_TRUE(esperas_[i].visible);
        EXPECT_EQ(esperas_[i].mensaje, QStringLiteral("Intentando reconectar con el servidor...\r\nAbrirRecordset"));
    }
    EXPECT_FALSE(frmReconectar::cargado());   // unloaded once the connection is back
    EXPECT_EQ(rs.RecordCount(), 3);
}

TEST_F(ConexionPerdidaTest, ReintentarEmpiezaOtraSerieYCerrarSistemaTerminaElPrograma)
{
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    const QString consulta = QStringLiteral("SELECT * FROM MA_CUENTAS");
    // "Reintentar" is only enabled on the last attempt: pressed on the 4th it
    // does nothing; pressed on the 10th a new series starts; the 3rd attempt
    // of the new series works.
    alEsperar_ = [](int n, frmReconectar& f) {
        if (n == 4 || n == 10)
            f.CmdReintentar->click();
    };
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    db.gCnn.faults().failRange(1, 13, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(PreguntaAdo(), prompt::vbYes);
        db.AbrirRecordset(consulta, rs);
    }
    EXPECT_EQ(progresos(esperas_), QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10, 20}));
    EXPECT_EQ(rs.RecordCount(), 3);

    // "Cerrar Sistema" during the third wait: the loop ends, the program ends.
    esperas_.clear();
    alEsperar_ = [](int n, frmReconectar& f) {
        if (n == 3)
            f.cmdCancelar->click();
    };
    db.gCnn.faults().clear();
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(PreguntaAdo(), prompt::vbYes);
        sp.expectEnd(0);
        EXPECT_THROW(db.AbrirRecordset(consulta, rs), prompt::ProgramEnded);
    }
    EXPECT_EQ(progresos(esperas_), QList<int>({10, 20, 30}));
    EXPECT_FALSE(frmReconectar::cargado());
}

TEST_F(ConexionPerdidaTest, AsegurarConexionUsaSuPropioContador)
{
    DB_Dll& db = abreKelo();
    db.gCnn.Close();
    // Closed connection, the opening fails once as a lost connection: one silent reopening heals it.
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        EXPECT_TRUE(db.AsegurarConexion());
    }
    // A database that is not there: one silent attempt, then the question; No ends the program.
    db.gCnn.Close();
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =NOESTA;");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(PreguntaAdo(), prompt::vbNo, siNoCritico, QStringLiteral("Conexión a la base de datos"));
    sp.expectEnd(0);
    EXPECT_THROW(db.AsegurarConexion(), prompt::ProgramEnded);
}

TEST_F(ConexionPerdidaTest, LaVentanaDeReconexion)
{
    frmReconectar& f = frmReconectar::instancia();
    EXPECT_EQ(f.objectName(), QStringLiteral("frmReconectar"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Intentando reconectar con el servidor\u2026"));
    EXPECT_EQ(f.lblMensaje->text(), QStringLiteral("Intentando reconectar con el servidor\u2026"));
    EXPECT_EQ(f.CmdReintentar->text(), QStringLiteral("Reintentar"));
    EXPECT_EQ(f.cmdCancelar->text(), QStringLiteral("Cerrar Sistema"));
    EXPECT_EQ(f.prgIntentos->minimum(), 0);
    EXPECT_EQ(f.prgIntentos->maximum(), 100);
    EXPECT_EQ(f.prgIntentos->value(), 0);
    for (const char* nombre : {"lblMensaje", "prgIntentos", "CmdReintentar", "cmdCancelar"})
        EXPECT_NE(f.findChild<QWidget*>(QString::fromLatin1(nombre)), nullptr) << nombre;
    EXPECT_FALSE(f.Cancelar);
    f.cmdCancelar->click();
    EXPECT_TRUE(f.Cancelar);
    f.CmdReintentar->click();
    EXPECT_TRUE(f.Reintentar);
    frmReconectar::descarga();
    EXPECT_FALSE(frmReconectar::cargado());
    frmReconectar::descarga();   // a second unload is harmless
}

// Shows the window on a real screen with the real 500 ms waits, and presses
// "Cerrar Sistema" after a while: KELO_SHOW=1 QT_QPA_PLATFORM=xcb.
TEST_F(ConexionPerdidaTest, VentanaEnPantalla)
{
    if (qEnvironmentVariableIsEmpty("KELO_SHOW"))
        GTEST_SKIP() << "set KELO_SHOW to see the window";
    frmReconectar::setEspera(nullptr);
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::Open);
    QTimer::singleShot(qEnvironmentVariableIntValue("KELO_SHOW") * 1000, [] {
        if (frmReconectar::cargado())
            frmReconectar::instancia().cmdCancelar->click();
    });
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(PreguntaAdo(), prompt::vbYes);
    sp.expectEnd(0);
    EXPECT_THROW(db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs), prompt::ProgramEnded);
}

// A code holding a NUL (a scanner's control character) is looked up like
// any other: not found, no message. A statement the engine refuses (a NUL
// outside a literal) is reported once and the operation returns: it is not
// a lost connection.
TEST_F(ConexionPerdidaTest, UnCodigoConNulVuelveConUnMensaje)
{
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS WHERE CODIGO = '1") + QChar(0) + QStringLiteral("'"), rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_TRUE(rs.Eof());
    db.CierraRecordset(rs);
    const QString consulta = QStringLiteral("SELECT * FROM MA_CUENTAS ") + QChar(0) + QStringLiteral(" WHERE CODIGO = '1'");
    const vb::VbError e = errorDe(db.gConnString, consulta);
    EXPECT_EQ(e.number(), ado::err::CommandError);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(textoAvisaError(e, QStringLiteral("AbrirRecordset")), prompt::vbAbort);
    db.AbrirRecordset(consulta, rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(esperas_.isEmpty());
}

// A statement that fails as a lost connection every time although the
// connection reopens at once is repeated a bounded number of times, then
// reported; the user's Retry is the only way to go on trying.
TEST_F(ConexionPerdidaTest, UnFalloQueVuelveTrasCadaReaperturaNoSeRepiteSinFin)
{
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    db.gCnn.faults().failFrom(1, FaultPlan::lostConnection(), FaultPlan::Op::RecordsetOpen);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(textoAvisaError(vb::VbError(FaultPlan::lostConnection()), QStringLiteral("AbrirRecordset")),
                    prompt::vbAbort);
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs);
    EXPECT_EQ(db.gCnn.faults().failures(), 1 + DB_Dll::kMaxRepeticiones);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    db.gCnn.faults().clear();
    // The next operation starts afresh.
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs);
    EXPECT_EQ(rs.RecordCount(), 3);
}
