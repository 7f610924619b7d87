// A read of the voucher-printing routines whose recordset does not open is
// reported once, in the data-access object's box: the routine ends without a
// second box about the recordset that never opened.
#include "ImpresionSalidaFixture.h"

#include "data/DB_Dll.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/ImpresionComprobantes.h"

namespace {

struct Lectura {
    const char* rutina;
    int lecturas;   // the routine's reads: each is made to fail in turn
    std::function<void()> lee;
};

} // namespace

TEST_F(SalidaTest, UnaLecturaQueNoAbreSeInformaUnaSolaVez)
{
    const Lectura lecturas[] = {
        {"ObtieneImpresoraComprobante", 2,
         [] {
             QString impresora = QStringLiteral("antes"), destino, usuario = QStringLiteral("CAJA1|ANA");
             short copias = 0, lineas = 0;
             ObtieneImpresoraComprobante(QStringLiteral("FC"), QStringLiteral("A"), impresora, copias, lineas, destino,
                                         usuario);
         }},
        {"NombreReporte", 3, [] { NombreReporte(QStringLiteral("FC-A"), QString()); }},
        {"ObtieneMediosDePago", 1,
         [] {
             vb::Currency ef, tj, ot, ch;
             QString de, dt, dot, dch;
             ObtieneMediosDePago(QStringLiteral("FP"), QStringLiteral("000100000001A"), ef, tj, de, dt, dot, ot, dch, ch);
         }},
        {"ImprimeAsientosComprobante", 1,
         [] { EXPECT_EQ(ImprimeAsientosComprobante(QStringLiteral("FC"), QStringLiteral("000100000001A"), QString(), false), 0); }},
    };
    const vb::ErrInfo falla = ado::FaultPlan::timeout();
    for (const Lectura& l : lecturas) {
        for (int n = 1; n <= l.lecturas; ++n) {
            SCOPED_TRACE(std::string(l.rutina) + " " + std::to_string(n));
            gDB().gCnn.faults().failAt(n, falla, ado::FaultPlan::Op::RecordsetOpen);
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(falla.Description, prompt::vbAbort, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                            QStringLiteral("Error %1 en AbrirRecordset - Aviso al operador!!!").arg(falla.Number));
            try {
                l.lee();
            } catch (const vb::VbError& e) {
                // A routine without a trap of its own hands the failure up, marked as shown.
                EXPECT_TRUE(e.wasReported());
            }
            const int fallas = gDB().gCnn.faults().failures();
            gDB().gCnn.faults().clear();
            if (fallas == 0)
                continue;   // the routine made fewer reads on this data
            EXPECT_TRUE(sp.verify());
            EXPECT_EQ(sp.shown().size(), 1) << sp.messages().join(QLatin1Char('\n')).toStdString();
        }
    }
}
