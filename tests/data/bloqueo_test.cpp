// Data held by another program: the user is told it is in use and may try
// again; a lock is never taken for a lost connection, and a connection that
// lost its transaction while the lock was held comes back once it is gone.
#include "DatosFixture.h"

#include "data/ScriptTransaccional.h"
#include "data/frmReconectar.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/db/Bloqueo.h"

namespace {

using ado::FaultPlan;
using testsupport::BloqueoAjeno;
using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kEnUso = QString::fromUtf8(testsupport::kDatosEnUso);
const int kAbortarReintentarOmitir = prompt::vbAbortRetryIgnore + prompt::vbCritical;

// The title of the library's error service for a lock-wait time-out.
QString TituloAvisaError(const QString& rutina)
{
    return QStringLiteral("Error -2147217871 en ") + rutina + QStringLiteral(" - Aviso al operador!!!");
}

class BloqueoTest : public DatosTest {
protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        creaKeloParaScripts();
        // A reconnection window must never be shown for a lock (shown, it is
        // closed at its first wait).
        frmReconectar::setEspera([](int) {
            ADD_FAILURE() << "the reconnection window was shown";
            frmReconectar::instancia().Cancelar = true;
        });
    }
    void TearDown() override
    {
        frmReconectar::setEspera(nullptr);
        frmReconectar::descarga();
        DatosTest::TearDown();
    }
    QString kelo() const { return dir_.file(QStringLiteral("KELO.db")); }
    int cuenta(const QString& tabla) { return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(); }

    testsupport::EsperaDeBloqueo espera_{20};
};

} // namespace

// A read of data another program holds: the box says the data is in use;
// Retry once it is released reads the rows. No reopening, no question, no
// reconnection window.
TEST_F(BloqueoTest, UnaLecturaBloqueadaDiceQueLosDatosEstanEnUsoYReintentarLee)
{
    DB_Dll& db = abreKelo();
    const QString consulta = QStringLiteral("SELECT * FROM MA_CUENTAS");
    BloqueoAjeno otro(kelo(), BloqueoAjeno::Exclusivo);
    ado::Recordset rs;
    {
        Usuario usuario([&](const Usuario::Caja& c) {
            EXPECT_EQ(c.texto, kEnUso);
            EXPECT_EQ(c.estilo, kAbortarReintentarOmitir);
            EXPECT_EQ(c.titulo, TituloAvisaError(QStringLiteral("AbrirRecordset")));
            otro.libera();
            return int(prompt::vbRetry);
        });
        EXPECT_TRUE(db.AbrirRecordset(consulta, rs));
        EXPECT_EQ(usuario.cajas.size(), 1);
    }
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(log(db), QStringList({consulta, consulta}));
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_FALSE(frmReconectar::cargado());

    // Abort leaves the read without rows and the connection as it was.
    BloqueoAjeno otraVez(kelo(), BloqueoAjeno::Exclusivo);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(kEnUso, prompt::vbAbort, kAbortarReintentarOmitir, TituloAvisaError(QStringLiteral("AbrirRecordset")));
        EXPECT_FALSE(db.AbrirRecordset(consulta, rs));
    }
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    otraVez.libera();
    EXPECT_TRUE(db.AbrirRecordset(consulta, rs));
    EXPECT_EQ(rs.RecordCount(), 3);
}

// A write that meets another program's lock leaves its error for the routine
// (as any other refused statement), is not repeated, reopens nothing and
// keeps the routine's transaction, which goes on once the lock is gone.
TEST_F(BloqueoTest, UnaEscrituraBloqueadaDejaSuErrorSinReconectarNiRepetirYLaTransaccionSigue)
{
    DB_Dll& db = abreKelo();
    const QString alta = QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')");
    prompt::ScriptedPrompt sp;   // nothing is shown
    {
        BloqueoAjeno otro(kelo(), BloqueoAjeno::Escritura);
        db.EjecutaConsultaSQL(alta);
        ASSERT_EQ(db.gCnn.errors().Count(), 1);
        const ado::Error e = db.gCnn.errors().Item(0);
        EXPECT_EQ(e.Number, vb::hresult(0x80040E31));
        EXPECT_EQ(e.SQLState, QStringLiteral("HYT00"));
        EXPECT_EQ(e.NativeError, 1222);
        EXPECT_EQ(e.Description, kEnUso);
        EXPECT_EQ(log(db), QStringList{alta});
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    }
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 0);

    db.gCnn.BeginTrans();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (2, 'b')"));
    ASSERT_EQ(db.gCnn.errors().Count(), 0);
    {
        BloqueoAjeno otro(kelo(), BloqueoAjeno::Lectura);
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (3, 'c')"));
        ASSERT_EQ(db.gCnn.errors().Count(), 0);   // a reader does not stop a write ...
        db.gCnn.errors().Clear();
        try {
            db.gCnn.CommitTrans();   // ... but its commit
            ADD_FAILURE() << "the commit went through a reader's lock";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.info().NativeError, 1222);
        }
        EXPECT_FALSE(db.gCnn.TransactionLost());
        EXPECT_TRUE(db.AsegurarConexion());
    }
    db.gCnn.CommitTrans();
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 2);
}

// A transaction lost with its session while another program holds the file:
// the owner's reopening fails on the lock, and that ends the lost transaction
// all the same. A read after it does not end silently: it says the data is
// in use; once the lock is gone the next read opens the connection by
// itself and returns the rows. Nothing of the lost transaction stays.
TEST_F(BloqueoTest, TrasUnaTransaccionPerdidaConLaBaseBloqueadaLasLecturasDicenPorQueYVuelven)
{
    DB_Dll& db = abreKelo();
    const QString consulta = QStringLiteral("SELECT * FROM MA_CUENTAS");
    db.gCnn.BeginTrans();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')"));
    db.gCnn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (2, 'b')"));
    ASSERT_TRUE(db.gCnn.TransactionLost());

    BloqueoAjeno otro(kelo(), BloqueoAjeno::Exclusivo);
    {
        prompt::ScriptedPrompt sp;   // the owner's way out shows nothing
        EXPECT_FALSE(db.ReintentaConectar());
    }
    EXPECT_FALSE(db.gCnn.TransactionLost());

    ado::Recordset rs;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(kEnUso, prompt::vbAbort, kAbortarReintentarOmitir, TituloAvisaError(QStringLiteral("AsegurarConexion")));
        sp.expectMsgBox(QStringLiteral("No hay conexión con la base de datos."), prompt::vbAbort, kAbortarReintentarOmitir,
                        QStringLiteral("Error -2147221503 en AbrirRecordset - Aviso al operador!!!"));
        EXPECT_FALSE(db.AbrirRecordset(consulta, rs));
    }
    EXPECT_EQ(rs.State(), ado::adStateClosed);

    otro.libera();
    {
        prompt::ScriptedPrompt sp;   // nothing to say
        EXPECT_TRUE(db.AbrirRecordset(consulta, rs));
    }
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_FALSE(frmReconectar::cargado());
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 0);
    EXPECT_EQ(valor(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// The transactional script runner. A script whose statements meet another
// program's write is rolled back, and its box says the data is in use. A
// commit that meets another program's read asks the reporter: Retry once the
// lock is gone saves the whole script, Abort leaves nothing of it.
TEST_F(BloqueoTest, UnScriptConLosDatosEnUsoNoQuedaAMediasYReintentarLoGraba)
{
    DB_Dll& db = abreKelo();
    const QStringList sentencias{QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (1, 'a')"),
                                 QStringLiteral("INSERT INTO CORTA (ID, C) VALUES (2, 'b')")};
    struct Resultado {
        bool huboError = false;
        long nroError = 0;
        QString enviado, descripcion;
    };
    const auto ejecuta = [&] {
        Resultado r;
        GActualizarDatoScript(sentencias, r.huboError, r.nroError, false, false, r.enviado, r.descripcion, true);
        return r;
    };
    {
        BloqueoAjeno otro(kelo(), BloqueoAjeno::Escritura);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("1222 : ") + kEnUso + QStringLiteral("\r\n"), prompt::vbOK,
                        prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        const Resultado r = ejecuta();
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, 1222);
    }
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 0);
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);

    const QString reporte = QStringLiteral("Ha ocurrido el Siguiente Error (-2147217871) ") + kEnUso;
    const QString titulo = QStringLiteral("ado.sqlite - GActualizarDatoScript Aviso al operador!!! - 2 ");
    {
        BloqueoAjeno otro(kelo(), BloqueoAjeno::Lectura);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(reporte, prompt::vbAbort, kAbortarReintentarOmitir, titulo);
        const Resultado r = ejecuta();
        EXPECT_TRUE(r.huboError);
        EXPECT_EQ(r.nroError, 1222);
    }
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 0);

    BloqueoAjeno otro(kelo(), BloqueoAjeno::Lectura);
    Usuario usuario([&](const Usuario::Caja& c) {
        EXPECT_EQ(c.texto, reporte);
        EXPECT_EQ(c.titulo, titulo);
        otro.libera();
        return int(prompt::vbRetry);
    });
    const Resultado r = ejecuta();
    EXPECT_FALSE(r.huboError);
    EXPECT_EQ(usuario.cajas.size(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("CORTA")), 2);
    EXPECT_FALSE(frmReconectar::cargado());
}
