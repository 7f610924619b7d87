// While a long voucher prints on the embedded engine, the shop is held only
// for as long as the report reads its rows: the transaction that keeps the
// workstation's rows for that read (which takes the shop's write lock as it
// begins) ends once they are read, before the report is laid out and sent.
// Another program's write, which waits for the lock as every program does,
// goes through while the long voucher is laid out.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "TiendaDemo.h"
#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

const char* const kBase = "KELO_PRUEBA_BASE";
const char* const kMarcas = "KELO_PRUEBA_MARCAS";
// The other program's wait for the lock: far longer than reading the rows,
// far shorter than laying the voucher out.
constexpr int kEsperaMs = 1000;
constexpr int kLineas = 4096;

} // namespace

TEST(RetencionDeLaImpresion, OtroProgramaEscribeMientrasSeArmaUnComprobanteLargo)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        // The other program: a write to the shop, waiting for the lock.
        testsupport::EsperaDeBloqueo espera(kEsperaMs);
        testsupport::writeFile(qEnvironmentVariable(kMarcas) + QStringLiteral("/escribe"), QByteArray());
        try {
            testsupport::ejecutaEn(qEnvironmentVariable(kBase),
                                   QStringLiteral("UPDATE TA_CONFIGURACION SET VALORAUX = VALORAUX WHERE CLAVE = (SELECT "
                                                  "MIN(CLAVE) FROM TA_CONFIGURACION)"));
        } catch (const vb::VbError& e) {
            ADD_FAILURE() << "the write was refused: " << e.description().toStdString();
        }
        return;
    }
    TiendaDemo tienda;
    const QString id = tienda.facturaLarga(kLineas);
    ASSERT_EQ(id.size(), 13);
    testsupport::ScratchDir marcas, cache;
    testsupport::EnvScope enCache("XDG_CACHE_HOME", cache.path());
    EnLaTienda programa(tienda.datos(), QStringLiteral("CAJA1|ANA"));
    std::unique_ptr<QProcess> otro;
    // As the print's report begins to read (the rows held for it), the other
    // program begins its write.
    programa.rep->antes = [&] {
        EXPECT_TRUE(gDB().gCnn.engine()->inTransaction());
        if (otro)
            return;
        otro = testsupport::ArrancaHijo(0, {{QString::fromLatin1(kBase), tienda.base()},
                                            {QString::fromLatin1(kMarcas), marcas.path()}});
        QDeadlineTimer plazo(60000);
        while (!QFile::exists(marcas.file(QStringLiteral("escribe"))) && otro->state() != QProcess::NotRunning
               && !plazo.hasExpired())
            QThread::msleep(2);
    };
    EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_TRUE(otro);
    testsupport::JuzgaHijo(*otro, QDeadlineTimer(60000), QStringLiteral("the other program"));
    // The voucher came out whole.
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const QString texto = TextoPdf(programa.rep->ArchivosPdf().first());
    EXPECT_TRUE(texto.contains(id.left(4) + QLatin1Char('-') + id.mid(4, 8)));
    EXPECT_TRUE(texto.contains(QStringLiteral("Linea %1").arg(kLineas)));
}
