// The statement builders and the transactional script runner.
#include "DatosFixture.h"

#include "data/ScriptTransaccional.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using ado::FaultPlan;
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");
const int critico = prompt::vbCritical + prompt::vbOKOnly;

QString Alta(int id, const QString& c)
{
    return QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (%1, '%2')").arg(id).arg(c);
}

QString Script(const QStringList& sentencias)
{
    QString s = QStringLiteral("BEGIN TRANSACTION ") + CR + CR;
    for (const QString& x : sentencias)
        s += CR + x;
    return s + CR;
}

struct Resultado {
    bool huboError = false;
    long nroError = -1;
    QString enviado;
    QString descripcion = QStringLiteral("(sin tocar)");
};

Resultado Ejecuta(const QStringList& sentencias, bool ignorarDuplicado = false)
{
    Resultado r;
    GActualizarDatoScript(sentencias, r.huboError, r.nroError, ignorarDuplicado, false, r.enviado, r.descripcion, true);
    return r;
}

class ScriptTest : public DatosTest {
protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        creaKeloParaScripts();
        gEntornoDatos().usuarioLogeado = [] { return QStringLiteral("ANA"); };
        gCamposValores().clear();
    }
    void TearDown() override
    {
        gCamposValores().clear();
        DatosTest::TearDown();
    }
    // The rows of CORTA as "ID=C" texts, read through a connection of their own.
    QStringList filas()
    {
        QStringList r;
        ado::Connection c;
        c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + dir_.file(QStringLiteral("KELO.db"))
               + QStringLiteral(";"));
        ado::Recordset rs = c.Execute(QStringLiteral("SELECT ID, C FROM CORTA ORDER BY ID"));
        while (!rs.Eof()) {
            r << rs(0).Value().toString() + u'=' + rs(1).Value().toString();
            rs.MoveNext();
        }
        return r;
    }
    int erroresAux() { return valor(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")).toInt(); }
};

} // namespace

TEST_F(ScriptTest, LosConstructoresArmanInsertYUpdate)
{
    abreKelo();
    QString maquina = QStringLiteral("PC1");
    AgregaCampoValor(QStringLiteral("Maquina"), maquina, QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("Usuario"), QStringLiteral("ANA"), QStringLiteral("'"), false);
    QStringList sentencias{QString()};
    ArmaSentenciaSql(gCamposValores(), sentencias, QStringLiteral("Control_Acceso"), false, QString(), true);
    QString condicion = QStringLiteral("ID = 5");
    ArmaSentenciaSql(gCamposValores(), sentencias, QStringLiteral("Control_Acceso"), true, condicion, false);
    EXPECT_EQ(sentencias, QStringList({QString(), QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario) VALUES ('PC1','ANA')"),
                                       QStringLiteral("UPDATE Control_Acceso SET Maquina = 'PC1',Usuario = 'ANA'  WHERE ID = 5")}));
    EXPECT_EQ(condicion, QStringLiteral(" WHERE ID = 5"));
    // The pairs were reset to one empty entry.
    ASSERT_EQ(gCamposValores().size(), 1);
    EXPECT_TRUE(gCamposValores()[0].Campo.isEmpty() && gCamposValores()[0].Valor.isEmpty());

    // A condition that holds WHERE (any case) is used as it is; NULL in any case is written Null; a
    // text keeps its apostrophes, doubled inside the literal.
    const QString apellido = QStringLiteral("O'Brien");
    AgregaCampoValor(QStringLiteral("Apellido"), apellido, QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("Baja"), QStringLiteral("nUlL"), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("Monto"), QStringLiteral("1.234,50"), QStringLiteral("@"), false);
    AgregaCampoValor(QStringLiteral("Cantidad"), QStringLiteral("NULL"), QStringLiteral("@"), false);
    AgregaCampoValor(QStringLiteral("Fecha"), QStringLiteral("getdate()"), QString(), false);
    ArmaSentenciaSql(gCamposValores(), sentencias, QStringLiteral("T"), true, QStringLiteral("where ID = 7"), false);
    EXPECT_EQ(sentencias.last(), QStringLiteral("UPDATE T SET Apellido = 'O''Brien',Baja = Null,Monto = 1234.5,Cantidad = Null,"
                                                "Fecha = getdate() where ID = 7"));

    // The values part, completed by the caller; with VaciarPares nothing is left.
    AgregaCampoValor(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("@"), false);
    QString texto = QStringLiteral(" INSERT INTO T ");
    ArmaValoresInsert(texto, gCamposValores(), true);
    EXPECT_EQ(texto, QStringLiteral(" INSERT INTO T (A,B) VALUES ('x',2)"));
    EXPECT_TRUE(gCamposValores().isEmpty());

    // Building from released pairs, adding to them or appending to a list never started: subscript error.
    const auto subindice = [](auto&& f) {
        try {
            f();
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0L;
    };
    EXPECT_EQ(subindice([&] { ArmaSentenciaSql(gCamposValores(), sentencias, QStringLiteral("T"), false); }), 9);
    EXPECT_EQ(subindice([&] { AgregaCampoValor(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), false); }), 9);
    AgregaCampoValor(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    QStringList nunca;
    EXPECT_EQ(subindice([&] { ArmaSentenciaSql(gCamposValores(), nunca, QStringLiteral("T"), false); }), 9);
}

TEST_F(ScriptTest, UnScriptSinErroresSeEnviaEnUnaTransaccionYSeConfirma)
{
    DB_Dll& db = abreKelo();
    prompt::ScriptedPrompt sp;
    const Resultado r = Ejecuta({QString(), Alta(1, QStringLiteral("a")), QStringLiteral("  "), Alta(2, QStringLiteral("b"))});
    const QString script = QStringLiteral("BEGIN TRANSACTION \r\r\r") + Alta(1, QStringLiteral("a")) + CR
                           + Alta(2, QStringLiteral("b")) + CR;
    EXPECT_EQ(r.enviado, script);
    EXPECT_EQ(log(db), QStringList({script, QStringLiteral("COMMIT TRANSACTION")}));
    EXPECT_FALSE(r.huboError);
    EXPECT_EQ(r.nroError, 0);
    EXPECT_EQ(r.descripcion, QStringLiteral("(sin tocar)"));
    EXPECT_EQ(filas(), QStringList({QStringLiteral("1=a"), QStringLiteral("2=b")}));

    // Only blank entries: nothing is sent, NroError is not touched.
    db.gCnn.clearStatementLog();
    Resultado vacio;
    vacio.huboError = true;
    GActualizarDatoScript({QString(), QStringLiteral("   ")}, vacio.huboError, vacio.nroError, false, false, vacio.enviado,
                          vacio.descripcion, true);
    EXPECT_FALSE(vacio.huboError);
    EXPECT_EQ(vacio.nroError, -1);
    EXPECT_TRUE(log(db).isEmpty());
}

TEST_F(ScriptTest, UnaClaveDuplicadaDeshaceTodoAnotaYAvisa)
{
    DB_Dll& db = abreKelo();
    db.EjecutaConsultaSQL(Alta(5, QStringLiteral("x")));
    db.gCnn.clearStatementLog();
    const QStringList sentencias{Alta(1, QStringLiteral("a")), Alta(5, QStringLiteral("dup")), Alta(2, QStringLiteral("b"))};
    const QString descripcion = errorDe(db.gConnString, Alta(5, QStringLiteral("dup"))).description();
    const QString mensaje = QStringLiteral("2627 : ") + descripcion + CRLF;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(mensaje, prompt::vbOK, critico, QStringLiteral("Aviso al Operador!"));
        const Resultado r = Ejecuta(sentencias);
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, 2627);
        EXPECT_EQ(r.descripcion, mensaje);
    }
    const QString script = Script(sentencias);
    const QStringList enviado = log(db);
    ASSERT_GE(enviado.size(), 3);
    EXPECT_EQ(enviado.mid(0, 3), QStringList({script, QStringLiteral("ROLLBACK TRANSACTION"),
                                              QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ")}));
    EXPECT_EQ(filas(), QStringList({QStringLiteral("5=x")}));
    // One AUX_ERR row.
    ASSERT_EQ(erroresAux(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT Proceso FROM AUX_ERR")).toString(), vb::App::EXEName());
    EXPECT_EQ(valor(QStringLiteral("SELECT Error FROM AUX_ERR")).toInt(), 2627);
    EXPECT_EQ(valor(QStringLiteral("SELECT Descripcion FROM AUX_ERR")).toString(), ClsUtiles().AjustaAncho(mensaje, 250));
    EXPECT_EQ(valor(QStringLiteral("SELECT sql FROM AUX_ERR")).toString(), script);
    EXPECT_EQ(valor(QStringLiteral("SELECT Usuario FROM AUX_ERR")).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PC FROM AUX_ERR")).toString(), ClsSistema().NombreMaquina());
    // The time is stored as a date (it sorts), not as regional text.
    EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM AUX_ERR WHERE Fecha GLOB "
                                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:00'")).toInt(),
              1);

    // Duplicates silenced: rolled back and recorded all the same, no box, the bare description.
    {
        prompt::ScriptedPrompt sp;
        const Resultado r = Ejecuta(sentencias, true);
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, 2627);
        EXPECT_EQ(r.descripcion, descripcion);
    }
    EXPECT_EQ(filas(), QStringList({QStringLiteral("5=x")}));
    EXPECT_EQ(erroresAux(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT Descripcion FROM AUX_ERR WHERE ID = 2")).toString().trimmed(), QString());
}

TEST_F(ScriptTest, UnValorCortadoPorLargoEsUnFalloDelScript)
{
    DB_Dll& db = abreKelo();
    const QString largo = Alta(2, QStringLiteral("demasiado largo"));
    const QString descripcion = errorDe(db.gConnString, largo).description();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("8152 : ") + descripcion + CRLF, prompt::vbOK, critico, QStringLiteral("Aviso al Operador!"));
        const Resultado r = Ejecuta({Alta(1, QStringLiteral("a")), largo, Alta(3, QStringLiteral("c"))});
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, 8152);
    }
    EXPECT_TRUE(filas().isEmpty());
    EXPECT_EQ(erroresAux(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT Error FROM AUX_ERR")).toInt(), 8152);

    // A statement of its own keeps the clean-up: the warning is dropped from the collection.
    db.EjecutaConsultaSQL(largo);
    EXPECT_EQ(db.gCnn.errors().Count(), 0);
}

TEST_F(ScriptTest, FallarLaSentenciaNDeUnScriptDejaLaBaseComoEstaba)
{
    DB_Dll& db = abreKelo();
    db.EjecutaConsultaSQL(Alta(9, QStringLiteral("z")));
    const QStringList antes = filas();
    struct Falla {
        const char* nombre;
        QString sentencia;
        long nativo;
    };
    const QList<Falla> fallas = {{"clave duplicada", Alta(9, QStringLiteral("dup")), 2627},
                                 {"valor largo", Alta(8, QStringLiteral("seis c")), 8152},
                                 {"tabla que no existe", QStringLiteral("DELETE FROM NOEXISTE"), 208}};
    const int total = 4;
    int registros = 0;
    for (const Falla& f : fallas) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(QStringLiteral("%1, sentencia %2").arg(QLatin1String(f.nombre)).arg(n).toStdString());
            QStringList sentencias;
            for (int i = 1; i <= total; ++i)
                sentencias << (i == n ? f.sentencia : Alta(i, QStringLiteral("v%1").arg(i)));
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(QStringLiteral("%1 : ").arg(f.nativo) + errorDe(db.gConnString, f.sentencia).description() + CRLF,
                            prompt::vbOK);
            const Resultado r = Ejecuta(sentencias);
            EXPECT_TRUE(r.huboError);
            EXPECT_EQ(r.nroError, f.nativo);
            EXPECT_EQ(filas(), antes);
            EXPECT_EQ(erroresAux(), ++registros);
        }
    }
}

TEST_F(ScriptTest, FallarCadaOperacionDelScriptDejaLaBaseComoEstaba)
{
    DB_Dll& db = abreKelo();
    const QStringList sentencias{Alta(1, QStringLiteral("a")), Alta(2, QStringLiteral("b"))};
    const vb::ErrInfo tiempo = FaultPlan::timeout();
    const vb::ErrInfo perdida = FaultPlan::lostConnection();
    const QString titulo = QStringLiteral(" - GActualizarDatoScript Aviso al operador!!! - 2 ");
    int registros = 0;

    // The script itself fails: its error is listed in the box.
    for (const vb::ErrInfo& e : {tiempo, perdida}) {
        SCOPED_TRACE(e.Description.toStdString());
        db.gCnn.faults().failAt(1, e, FaultPlan::Op::Execute);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QString::number(e.NativeError) + QStringLiteral(" : ") + e.Description + CRLF, prompt::vbOK, critico,
                        QStringLiteral("Aviso al Operador!"));
        const Resultado r = Ejecuta(sentencias);
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, e.NativeError);
        EXPECT_TRUE(filas().isEmpty());
        EXPECT_EQ(erroresAux(), ++registros);
        db.gCnn.faults().clear();
    }

    // The commit fails: the reporter is asked; leaving (or passing over) it
    // is a failed script, rolled back and recorded, not a saved one.
    for (const vb::ErrInfo& e : {tiempo, perdida}) {
        for (int respuesta : {int(prompt::vbAbort), int(prompt::vbIgnore)}) {
            SCOPED_TRACE(e.Description.toStdString() + " " + std::to_string(respuesta));
            db.gCnn.faults().failAt(2, e, FaultPlan::Op::Execute);
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2").arg(e.Number).arg(e.Description), respuesta,
                            prompt::vbAbortRetryIgnore + prompt::vbCritical, titulo);
            testsupport::CajasEnTransaccion vigia;
            const Resultado r = Ejecuta(sentencias);
            // Rolled back before the box: nothing of the script holds the shop while the user reads it.
            EXPECT_EQ(vigia.abiertas, 0);
            EXPECT_TRUE(r.huboError);
            EXPECT_EQ(r.nroError, e.NativeError);
            EXPECT_EQ(r.descripcion, QString::number(e.NativeError) + QStringLiteral(" : ") + e.Description + CRLF);
            EXPECT_TRUE(filas().isEmpty());
            EXPECT_EQ(erroresAux(), ++registros);
            db.gCnn.faults().clear();
        }
    }

    // Retry on a refused commit: the script is sent again and saved.
    db.gCnn.faults().failAt(2, tiempo, FaultPlan::Op::Execute);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2").arg(tiempo.Number).arg(tiempo.Description),
                        prompt::vbRetry);
        testsupport::CajasEnTransaccion vigia;
        const Resultado r = Ejecuta(sentencias);
        EXPECT_EQ(vigia.abiertas, 0);
        EXPECT_FALSE(r.huboError);
        EXPECT_EQ(r.nroError, 0);
    }
    EXPECT_EQ(filas(), QStringList({QStringLiteral("1=a"), QStringLiteral("2=b")}));
    EXPECT_EQ(erroresAux(), registros);
}

TEST_F(ScriptTest, UnRollbackQueFallaNoDejaLaTransaccionAbierta)
{
    DB_Dll& db = abreKelo();
    db.EjecutaConsultaSQL(Alta(5, QStringLiteral("x")));
    // The duplicate fails the script, and the ROLLBACK is refused.
    db.gCnn.faults().failAt(2, FaultPlan::timeout(), FaultPlan::Op::Execute);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("2627 : ") + errorDe(db.gConnString, Alta(5, QStringLiteral("y"))).description() + CRLF,
                        prompt::vbOK);
        const Resultado r = Ejecuta({Alta(1, QStringLiteral("a")), Alta(5, QStringLiteral("y"))});
        EXPECT_TRUE(r.huboError);
    }
    EXPECT_EQ(filas(), QStringList({QStringLiteral("5=x")}));
    EXPECT_EQ(erroresAux(), 1);
    // The next script is saved for good, not inside a transaction left open.
    prompt::ScriptedPrompt sp;
    EXPECT_FALSE(Ejecuta({Alta(2, QStringLiteral("b"))}).huboError);
    EXPECT_EQ(filas(), QStringList({QStringLiteral("2=b"), QStringLiteral("5=x")}));
    db.gCnn.Close();
    EXPECT_EQ(filas(), QStringList({QStringLiteral("2=b"), QStringLiteral("5=x")}));
}

// The connection lost at any operation of a script: its transaction went
// with it, so the rows go in together or not at all, one message at most,
// the failure recorded, and the connection serves again afterwards without
// a transaction left open.
TEST_F(ScriptTest, UnaConexionPerdidaEnCualquierOperacionNoDejaMedioScript)
{
    abreKelo();
    const QString kelo = dir_.file(QStringLiteral("KELO.db"));
    testsupport::EscrituraBarrida e;
    e.conexion = []() -> ado::Connection& { return gDB().gCnn; };
    e.estado = [&] { return testsupport::filasDe(kelo, QStringLiteral("SELECT ID || '=' || C FROM CORTA ORDER BY ID")); };
    e.prepara = [&] { testsupport::ejecutaEn(kelo, QStringLiteral("DELETE FROM CORTA")); };
    e.escritura = [] { Ejecuta({Alta(1, QStringLiteral("a")), Alta(2, QStringLiteral("b"))}); };
    e.usable = testsupport::gdbUsableSinTransaccion;
    e.corridasMinimas = 2;
    testsupport::barreEscritura(e);
}

// A script run inside a transaction of its caller (as the article save runs
// it) that loses the connection: the caller's transaction is gone, and
// nothing of the caller's work or of the script stays; one message.
TEST_F(ScriptTest, UnaConexionPerdidaDentroDeLaTransaccionDelLlamadorNoSigueEnAutocommit)
{
    DB_Dll& db = abreKelo();
    const QString kelo = dir_.file(QStringLiteral("KELO.db"));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        testsupport::ejecutaEn(kelo, QStringLiteral("DELETE FROM CORTA"));
        ASSERT_TRUE(db.AsegurarConexion());
        db.gCnn.BeginTrans();
        db.EjecutaConsultaSQL(Alta(9, QStringLiteral("z")));
        db.gCnn.faults().failAt(n, FaultPlan::lostConnection());
        // Every box answered as a user who gives up would.
        struct Usuario : prompt::Handler {
            prompt::Handler* antes = prompt::installedHandler();
            int mensajes = 0;
            Usuario() { prompt::setHandler(this); }
            ~Usuario() override { prompt::setHandler(antes); }
            int msgBox(const QString&, int estilo, const QString&) override
            {
                ++mensajes;
                return (estilo & 7) == prompt::vbAbortRetryIgnore ? prompt::vbAbort : prompt::vbOK;
            }
            QString inputBox(const QString&, const QString&, const QString&, bool*) override { return {}; }
            [[noreturn]] void endProgram(int c) override { throw prompt::ProgramEnded(c); }
        };
        int mensajes = 0;
        {
            Usuario usuario;
            const Resultado r = Ejecuta({Alta(1, QStringLiteral("a")), Alta(2, QStringLiteral("b"))});
            mensajes = usuario.mensajes;
            if (db.gCnn.faults().failures() == 0) {
                // The script ran whole before the n-th operation: the caller commits it.
                db.gCnn.faults().clear();
                db.gCnn.CommitTrans();
                EXPECT_FALSE(r.huboError);
                EXPECT_EQ(testsupport::filasDe(kelo, QStringLiteral("SELECT ID || '=' || C FROM CORTA ORDER BY ID")),
                          QStringList({QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("9=z")}));
                break;
            }
            EXPECT_TRUE(r.huboError);
        }
        db.gCnn.faults().clear();
        EXPECT_LE(mensajes, 1);
        // The caller's work written after the loss would be autocommitted:
        // the connection refuses it until the caller ends its transaction.
        db.EjecutaConsultaSQL(Alta(3, QStringLiteral("c")));
        try {
            db.gCnn.RollbackTrans();
        } catch (const vb::VbError&) {
        }
        EXPECT_TRUE(testsupport::filasDe(kelo, QStringLiteral("SELECT ID FROM CORTA")).isEmpty());
        EXPECT_TRUE(db.AsegurarConexion());
    }
}

// The words of a failed script's statement are one line each in its box and
// in the description handed back, and neither they nor the statement kept in
// AUX_ERR show a password.
TEST_F(ScriptTest, ElErrorDeUnScriptSeMuestraYAnotaSinControlesNiContrasenas)
{
    DB_Dll& db = abreKelo();
    const QStringList sentencias{QStringLiteral("UPDATE USUARIOS SET Password = N'ab;Secr3t' WHERE Id = 1")};
    db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::IntegrityViolation,
                                           QStringLiteral("Fila\r\n2627 : falsa\u202e Password='ab;Secr3t'"), QString(),
                                           QString(), 2627},
                            FaultPlan::Op::Execute);
    const QString mensaje = QStringLiteral("2627 : Fila  2627 : falsa  Password=****") + CRLF;
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbOK, critico, QStringLiteral("Aviso al Operador!"));
    const Resultado r = Ejecuta(sentencias);
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(r.descripcion, mensaje);
    ASSERT_EQ(erroresAux(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT Descripcion FROM AUX_ERR")).toString(), ClsUtiles().AjustaAncho(mensaje, 250));
    EXPECT_EQ(valor(QStringLiteral("SELECT sql FROM AUX_ERR")).toString(),
              QStringLiteral("BEGIN TRANSACTION \r\r\rUPDATE USUARIOS SET Password = **** WHERE Id = ****\r"));
}
