// A read whose recordset does not open is reported once: the data-access
// object shows its error box, and the routine that asked for the read ends
// without a second box about the recordset that never opened.
#include "InicioFixture.h"

#include "data/DB_Dll.h"
#include "lookup/BuscaArticulo.h"
#include "lookup/ExisteCuenta.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/UsuarioValido.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/UnidadNegocio.h"

namespace {

using LecturaFallidaTest = InicioTest;

struct Lectura {
    const char* rutina;
    std::function<DB_Dll&()> base;
    std::function<void()> lee;
};

TEST_F(LecturaFallidaTest, UnaLecturaQueNoAbreSeInformaUnaSolaVez)
{
    abreDemo();
    gDBZK().OpenServerADODB(false, ado::adUseClient, gDB().gConnString, false, false);
    ASSERT_TRUE(gDBZK().gOpenFlag);
    const auto principal = []() -> DB_Dll& { return gDB(); };
    const Lectura lecturas[] = {
        {"Cfg", principal, [] { EXPECT_EQ(Cfg(QStringLiteral("CantidadDecimales")), QString()); }},
        {"CfgAux", principal, [] { EXPECT_EQ(CfgAux(QStringLiteral("CantidadDecimales")), QString()); }},
        {"CfgZK", [] () -> DB_Dll& { return gDBZK(); }, [] { EXPECT_EQ(CfgZK(QStringLiteral("TimeOut")), QString()); }},
        {"DatosTabla", principal,
         [] {
             // The failure leaves no value: the empty variant, as when the connection is closed.
             EXPECT_FALSE(gDB().DatosTabla(QStringLiteral("ta_usuarios"), QStringLiteral("ANA"),
                                           QStringLiteral("Administrador"), QStringLiteral("nombre"), 8)
                              .isValid());
         }},
        {"UsuarioValido", principal,
         [] {
             // No wrong password: the failure reaches the start-up, marked as told.
             try {
                 UsuarioValido(QStringLiteral("ANA"), QStringLiteral("ana"));
                 ADD_FAILURE() << "a read that failed gave an answer";
             } catch (const vb::VbError& e) {
                 EXPECT_TRUE(e.wasReported());
             }
         }},
        {"FechaServidor", principal, [] { EXPECT_TRUE(FechaServidor().isValid()); }},
        {"Cotizacion", principal, [] { Cotizacion(QStringLiteral("   2"), QStringLiteral("01/01/2025")); }},
        {"ExisteCuenta", principal,
         [] {
             QString codigo = QStringLiteral("1");
             ado::Recordset rs;
             bool opcional = false;
             ExisteCuenta(codigo, rs, true, opcional);
         }},
        {"BuscaArticulo", principal,
         [] {
             QString codigo = QStringLiteral("1");
             ado::Recordset rs;
             BuscaArticulo(codigo, rs);
         }},
    };
    const vb::ErrInfo falla = ado::FaultPlan::timeout();
    for (const Lectura& l : lecturas) {
        // Abort leaves the data-access object's box; Ignore goes on past the
        // open that failed: either way the routine says nothing more.
        for (int respuesta : {int(prompt::vbAbort), int(prompt::vbIgnore)}) {
            SCOPED_TRACE(std::string(l.rutina) + (respuesta == prompt::vbAbort ? " / Abort" : " / Ignore"));
            DB_Dll& db = l.base();
            db.gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(falla.Description, respuesta, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                            QStringLiteral("Error %1 en AbrirRecordset - Aviso al operador!!!").arg(falla.Number));
            l.lee();
            EXPECT_EQ(db.gCnn.faults().failures(), 1);
            db.gCnn.faults().clear();
            EXPECT_TRUE(sp.verify());
            EXPECT_EQ(sp.shown().size(), 1) << sp.messages().join(QLatin1Char('\n')).toStdString();
        }
    }
    // With the fault gone the same reads answer.
    EXPECT_EQ(Cfg(QStringLiteral("CantidadDecimales")).trimmed(), QStringLiteral("2"));
    EXPECT_EQ(gDB().DatosTabla(QStringLiteral("ta_usuarios"), QStringLiteral("ANA"), QStringLiteral("Nombre"),
                               QStringLiteral("nombre"), 8).toString(),
              QStringLiteral("ANA"));
}

} // namespace
