// Every operation of the configuration writes failed in turn, with a plain
// error and with a lost connection: the table stays whole (the row written
// wholly or not at all, no other row touched), at most one message per run,
// and the connection usable afterwards.
#include "ConfigFixture.h"

#include "startup/config/BarraEstado.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/StatusBarPanels.h"
#include "support/db/BarridoFallas.h"

namespace {

// Each test takes the sweep description that sobre builds, fills in how to prepare the data and
// which write to run, and hands it to barreEscritura.
class BarridoConfigTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The OTRA row is the bystander: it is part of the state that sobre reads, so a write that
        // touched a row other than its own would show up.
        creaKelo({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('OTRA', 'DATOS', 'queda')")});
        abreKelo();
        // Set after ConfigTest::SetUp, because the ReiniciaGlobal called there resets the shared
        // variables.
        gGlobal().gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    }
    // Takes the accessor function rather than an instance, so each lambda asks for the database
    // when it runs. The estado lambda captures the fixture, so the result must not outlive the
    // test.
    testsupport::EscrituraBarrida sobre(DB_Dll& (*db)(), const QString& base)
    {
        testsupport::EscrituraBarrida e;
        e.conexion = [db]() -> ado::Connection& { return db().gCnn; };
        e.usable = [db] { return db().AsegurarConexion(); };
        e.estado = [this, base] {
            return filas(QStringLiteral("SELECT GRUPO, CLAVE, VALOR, VALORAUX FROM TA_CONFIGURACION ORDER BY CLAVE, GRUPO"),
                         base);
        };
        return e;
    }
};

} // namespace

TEST_F(BarridoConfigTest, GrabaDfgNewChangedAndDeletedRows)
{
    testsupport::EscrituraBarrida e = sobre(gDB, QStringLiteral("KELO"));
    // Deletes 'NUEVA' in upper case although the first write passes "nueva", because GrabaDfg
    // stores the key upper-cased.
    const auto sinFila = [&] { ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'NUEVA'")}); };
    const auto conFila = [&] {
        sinFila();
        ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NUEVA', 'DATOS', 'v0')")});
    };
    e.prepara = sinFila;
    e.escritura = [] { GrabaDfg(QStringLiteral("nueva"), QStringLiteral("v1"), QStringLiteral("a")); };
    testsupport::barreEscritura(e);
    e.prepara = conFila;
    e.escritura = [] { GrabaDfg(QStringLiteral("NUEVA"), QStringLiteral("v2")); };
    testsupport::barreEscritura(e);
    // Still prepared by conFila, so there is a row to remove: with both closing flags true, the
    // call deletes it instead of changing it.
    e.escritura = [] { GrabaDfg(QStringLiteral("NUEVA"), QString(), QString(), false, QStringLiteral("DATOS"), true, true); };
    testsupport::barreEscritura(e);
}

TEST_F(BarridoConfigTest, GrabaCfgZKOnTheStatisticsDatabase)
{
    creaEstadisticas();
    VerificaConexionZK();
    ASSERT_TRUE(gDBZK().gOpenFlag);
    testsupport::EscrituraBarrida e = sobre(gDBZK, QStringLiteral("ZK_PLOMVARUNEBO"));
    e.prepara = [&] {
        ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'ZKNUEVA'")}, QStringLiteral("ZK_PLOMVARUNEBO"));
    };
    e.escritura = [] { GrabaCfgZK(QStringLiteral("zknueva"), QStringLiteral("1"), QStringLiteral("x")); };
    e.corridasMinimas = 2;
    testsupport::barreEscritura(e);
}

TEST_F(BarridoConfigTest, TheMissingCashBox)
{
    // Declared outside the lambdas because prepara builds a fresh bar and escritura then fills
    // that same one.
    std::unique_ptr<StatusBarPanels> barra;
    gGlobal().gCaja = QStringLiteral("7");
    testsupport::EscrituraBarrida e = sobre(gDB, QStringLiteral("KELO"));
    // Replaces the state set by sobre, since the row at stake here is in V_TA_CAJAS, with its code
    // padded to four characters.
    e.estado = [&] { return filas(QStringLiteral("SELECT IDCAJAS, DESCRIPCION FROM V_TA_CAJAS ORDER BY 1")); };
    e.prepara = [&] {
        ejecuta({QStringLiteral("DELETE FROM V_TA_CAJAS WHERE IDCAJAS = '   7'")});
        barra.reset(StatusBarPanels::CreaBarraFichaStock());
        barra->resize(1000, 30);
    };
    e.escritura = [&] { CargaBarraEstado(*barra, QString()); };
    testsupport::barreEscritura(e);
}
