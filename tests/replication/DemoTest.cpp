// The demo shop replicates for real: its points of sale and group database.
#include <gtest/gtest.h>
#include <QDir>

#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "replication/Conexiones.h"
#include "replication/Replicacion.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

// Checks replication over a demo shop that generateDemo() builds, without a fixture, so the test
// does its own set-up and clean-up.
TEST(DemoReplicacionTest, ASavedArticleReachesBothPointsOfSaleAndTheGroup)
{
    testsupport::ScratchDir dir;
    testsupport::EnvScope datadir("KELO_DATADIR", dir.path());
    dbschema::DemoOptions o;
    o.dataFolder = dir.path();
    o.size = QStringLiteral("small");
    const dbschema::DemoSummary s = dbschema::generateDemo(o);
    const QString tpv1 = dir.file(QStringLiteral("tpv1/TPV1.db"));
    const QString tpv2 = dir.file(QStringLiteral("tpv2/TPV2.db"));
    const QString codigo = testsupport::valorDe(s.mainPath, QStringLiteral("SELECT MIN(IdArticulo) FROM V_MA_ARTICULOS")).toString();
    // The quoted code serves the UPDATE, the replication call and the SELECT alike, so all three
    // name one article: code A1 becomes 'A1'.
    const QString lit = QLatin1Char('\'') + codigo + QLatin1Char('\'');
    // Written by file path before gDB() is opened; the other databases are left to
    // ActualizaGEmpresas() below.
    testsupport::ejecutaEn(s.mainPath, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'ARTICULO RENOMBRADO', "
                                                      "precio1 = 1234.56 WHERE IdArticulo = ") + lit);

    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaReplicacion();
    gGlobal().gUsuarioLogeado = QString::fromLatin1(dbschema::kDemoUser);
    testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName)).gEsAdmin = true;
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, lit);

    const QString sel = QStringLiteral("SELECT IdArticulo, Descripcion, precio1, Costo FROM V_MA_ARTICULOS WHERE IdArticulo = ") + lit;
    const QStringList fuente = testsupport::filasDe(s.mainPath, sel);
    // Stops here if the source row is missing: three empty results would otherwise equal an empty
    // fuente, and first() needs an element.
    ASSERT_EQ(fuente.size(), 1);
    EXPECT_TRUE(fuente.first().contains(QStringLiteral("ARTICULO RENOMBRADO")));
    // Whole rows are compared, so Costo, which the UPDATE does not set, must match as well.
    EXPECT_EQ(testsupport::filasDe(tpv1, sel), fuente);
    EXPECT_EQ(testsupport::filasDe(tpv2, sel), fuente);
    EXPECT_EQ(testsupport::filasDe(s.groupPath, sel), fuente);   // inserted or updated, as the group holds it
    EXPECT_EQ(testsupport::filasDe(s.mainPath, QStringLiteral("SELECT CONECTADO FROM V_TA_TPV")),
              (QStringList{QStringLiteral("true"), QStringLiteral("true")}));

    // Reset while the scratch folder still exists; datadir and then dir are destroyed at the
    // return.
    ReiniciaReplicacion();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
}

} // namespace
