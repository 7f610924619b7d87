// Statements and recordsets: AbrirRecordset, EjecutaConsultaSQL,
// CierraRecordset and AsegurarConexion on the embedded engine.
#include "DatosFixture.h"

#include "platform/prompt/ScriptedPrompt.h"

TEST_F(DatosTest, AbrirRecordsetQuitaLaMarcaYReescribeLaVariableDelLlamador)
{
    creaKelo();
    DB_Dll& db = abreKelo(false);
    ado::Recordset rs;

    // A user who is not an administrator reads the synonym ...
    QString sql = QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE CODIGO = '12'");
    db.AbrirRecordset(sql, rs);
    EXPECT_EQ(sql, QStringLiteral("SELECT CODIGO FROM SS_MA_CUENTAS WHERE CODIGO = '12'"));
    EXPECT_TRUE(rs.Eof());   // the synonym hides account 12

    // ... unless the marker asks for the base table; the recordset still open is closed first.
    sql = QStringLiteral("SELECT CODIGO FROM @Admin_MA_CUENTAS WHERE CODIGO = '12'");
    db.AbrirRecordset(sql, rs);
    EXPECT_EQ(sql, QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE CODIGO = '12'"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs(QStringLiteral("CODIGO")).Value().toString(), QStringLiteral("12"));
    EXPECT_EQ(rs.CursorLocation(), ado::adUseClient);
    EXPECT_EQ(log(db), (QStringList{QStringLiteral("SELECT CODIGO FROM SS_MA_CUENTAS WHERE CODIGO = '12'"),
                                    QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE CODIGO = '12'")}));
    db.CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    db.CierraRecordset(rs);   // already closed: nothing happens

    // Another connection given by the caller.
    ado::Connection otra;
    otra.Open(db.gConnString);
    db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM MA_CUENTAS"), rs, &otra);
    EXPECT_EQ(rs(QStringLiteral("N")).Value().toInt(), 3);
    EXPECT_EQ(otra.statementLog(), QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM MA_CUENTAS")});
}

TEST_F(DatosTest, AbrirRecordsetReabreLaConexionCerradaYAvisaLosErrores)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    db.gCnn.Close();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_USUARIOS"), rs);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_TRUE(db.gOpenFlag);

    // A statement the engine rejects goes to the library's error service; Abort leaves it closed.
    const vb::VbError error = errorDe(db.gConnString, QStringLiteral("SELECT NOEXISTE FROM TA_USUARIOS"));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(textoAvisaError(error, QStringLiteral("AbrirRecordset")), prompt::vbAbort,
                        prompt::vbAbortRetryIgnore + prompt::vbCritical,
                        QStringLiteral("Error %1 en AbrirRecordset - Aviso al operador!!!").arg(error.number()));
        db.AbrirRecordset(QStringLiteral("SELECT NOEXISTE FROM TA_USUARIOS"), rs);
        EXPECT_EQ(rs.State(), ado::adStateClosed);
    }
}

TEST_F(DatosTest, EjecutaConsultaSqlQuitaMarcasYSoloReescribeScriptsQueCreanYBorran)
{
    creaKelo();
    DB_Dll& db = abreKelo(false);
    struct Caso {
        const char* entrada;
        const char* enviada;
    } casos[] = {
        // Ordinary statements only lose their markers, in any case.
        {"DELETE FROM @admin_VACIA WHERE N = 1", "DELETE FROM VACIA WHERE N = 1"},
        {"UPDATE VACIA SET N = 2 WHERE T IN (SELECT CODIGO FROM MA_CUENTAS )",
         "UPDATE VACIA SET N = 2 WHERE T IN (SELECT CODIGO FROM MA_CUENTAS )"},
        {"CREATE VIEW V1 AS SELECT * FROM @Admin_MA_CUENTAS ", "CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS "},
    };
    for (const Caso& c : casos) {
        QString s = QString::fromUtf8(c.entrada);
        db.EjecutaConsultaSQL(s);
        EXPECT_EQ(s.toStdString(), std::string(c.enviada));
    }
    // Only a script that creates and drops, without DELETE and without marker, reads the synonyms
    // (shown as text: the executions are made to fail).
    QString conDelete = QStringLiteral("CREATE VIEW X AS SELECT 1 DROP VIEW X DELETE FROM MA_CUENTAS WHERE 1=0");
    QString sinDelete = QStringLiteral("CREATE VIEW X AS SELECT * FROM MA_CUENTAS  DROP VIEW X");
    QString conMarca = QStringLiteral("CREATE VIEW X AS SELECT * FROM MA_CUENTAS , @Admin_V_TA_CAJAS  DROP VIEW X");
    db.gCnn.faults().failFrom(1, vb::ErrInfo{ado::err::CommandError, QStringLiteral("no"), QString(), QStringLiteral("42000"), 0},
                              ado::FaultPlan::Op::Execute);
    db.EjecutaConsultaSQL(conDelete);
    db.EjecutaConsultaSQL(sinDelete);
    db.EjecutaConsultaSQL(conMarca);
    db.gCnn.faults().clear();
    EXPECT_EQ(conDelete, QStringLiteral("CREATE VIEW X AS SELECT 1 DROP VIEW X DELETE FROM MA_CUENTAS WHERE 1=0"));
    EXPECT_EQ(sinDelete, QStringLiteral("CREATE VIEW X AS SELECT * FROM SS_MA_CUENTAS  DROP VIEW X"));
    EXPECT_EQ(conMarca, QStringLiteral("CREATE VIEW X AS SELECT * FROM MA_CUENTAS , V_TA_CAJAS  DROP VIEW X"));
}

TEST_F(DatosTest, EjecutaConsultaSqlDejaLosErroresAlLlamadorYLimpiaElTruncado)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    long filas = -7;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'abc')"), &filas);
    EXPECT_EQ(filas, 1);
    EXPECT_EQ(db.gCnn.errors().Count(), 0);

    // A duplicate key: no box, error 2627 stays for the caller.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'x')"));
    ASSERT_EQ(db.gCnn.errors().Count(), 1);
    EXPECT_EQ(db.gCnn.errors().Item(0).NativeError, 2627);

    // A value too long for its column: the lone 8152 is cleared ...
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (2, 'demasiado largo')"));
    EXPECT_EQ(db.gCnn.errors().Count(), 0);
    // ... unless the statement speaks of a transaction.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (3, 'TRANSPORTE')"));
    ASSERT_EQ(db.gCnn.errors().Count(), 1);
    EXPECT_EQ(db.gCnn.errors().Item(0).NativeError, 8152);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CORTA")).toInt(), 1);

    // The recordset of the execution goes to the caller when asked for.
    ado::Recordset rs;
    db.EjecutaConsultaSQL(QStringLiteral("SELECT C FROM CORTA"), nullptr, &rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs(0).Value().toString(), QStringLiteral("abc"));
}

TEST_F(DatosTest, AsegurarConexionReabreConLaCadenaGuardada)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    db.gCnn.Close();
    EXPECT_TRUE(db.AsegurarConexion());
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(db.gOpenFlag);

    // The opening fails in a way that is not a lost connection: the
    // library's error service is asked; any answer but Retry gives false.
    db.gCnn.Close();
    const vb::ErrInfo tiempo = ado::FaultPlan::timeout();
    db.gCnn.faults().failRange(1, 2, tiempo, ado::FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(textoAvisaError(vb::VbError(tiempo), QStringLiteral("AsegurarConexion")), prompt::vbRetry);
        sp.expectMsgBox(textoAvisaError(vb::VbError(tiempo), QStringLiteral("AsegurarConexion")), prompt::vbAbort);
        EXPECT_FALSE(db.AsegurarConexion());
    }
    EXPECT_FALSE(db.gOpenFlag);
}

TEST_F(DatosTest, ReintentaConectarReabreConTiempos)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    db.gCnn.setCommandTimeout(45);
    EXPECT_TRUE(db.ReintentaConectar());
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.CommandTimeout(), 10);
    EXPECT_EQ(db.gCnn.ConnectionTimeout(), 5);
    EXPECT_EQ(db.gConnString,
              QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;"));
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =NOESTA;");
    EXPECT_FALSE(db.ReintentaConectar());
    EXPECT_FALSE(db.gOpenFlag);
}

TEST_F(DatosTest, EjecutaConsultaRsqlMiraLaConexionRemotaYAvisaLoQueNoEsDelProveedor)
{
    creaKelo();
    DB_Dll& db = gDBRemota();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("KELO");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    ASSERT_TRUE(db.gOpenFlag);

    // Provider errors of the statement (no such table, duplicate key) stay silent in the collection.
    db.EjecutaConsultaRSQL(QStringLiteral("INSERT INTO NOEXISTE VALUES (1)"));
    EXPECT_EQ(db.gCnn.errors().Count(), 1);
    db.EjecutaConsultaRSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')"));
    db.EjecutaConsultaRSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')"));
    EXPECT_EQ(db.gCnn.errors().Item(0).NativeError, 2627);

    // Any other failure is shown.
    const vb::ErrInfo tiempo = ado::FaultPlan::timeout();
    db.gCnn.faults().failAt(1, tiempo, ado::FaultPlan::Op::Execute);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(tiempo.Description, prompt::vbOK, prompt::vbCritical + prompt::vbOKOnly,
                        QStringLiteral("Aviso al operador!!!"));
        db.EjecutaConsultaRSQL(QStringLiteral("DELETE FROM CORTA"));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CORTA")).toInt(), 1);

    // No connection to be had: the error service, then the notice.
    db.gCnn.Close();
    const vb::VbError sinBase(tiempo);
    db.gCnn.faults().failAt(1, tiempo, ado::FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(textoAvisaError(sinBase, QStringLiteral("AsegurarConexion")), prompt::vbAbort);
        sp.expectMsgBox(QStringLiteral("No hay conexión con el servidor. Intentá de nuevo en unos segundos."), prompt::vbOK,
                        prompt::vbExclamation + prompt::vbOKOnly);
        db.EjecutaConsultaRSQL(QStringLiteral("DELETE FROM CORTA"));
    }
}
