// The start-up brings a demo shop of schema version 4 up to date: silently
// when it is quick, once, with the notice window when it takes a while, and
// without keeping the user out when it cannot be done.
#include "InicioFixture.h"

#include <QLabel>
#include <chrono>
#include <future>
#include <thread>

#include "data/DB_Dll.h"
#include "platform/ado/Ado.h"
#include "data/ReportaError.h"
#include "data/frmAcceso.h"
#include "db/TestDb.h"
#include "db/sqlite/DbSchema.h"
#include "startup/ActualizaEsquema.h"
#include "startup/VerificaConexion.h"
#include "support/db/Bloqueo.h"
#include "ui/Dll_Display.h"
#include "ui/Lbf_CtrlDisplay.h"

namespace {

using ActualizaEsquemaTest = InicioTest;

const QString kDemo = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=3;");

void Inicia()
{
    frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
    QString conexion;
    VerificaConexion(false, kDemo, conexion, 3);
}

} // namespace

TEST_F(ActualizaEsquemaTest, AShopOfTheLastVersionIsBroughtUpToDateOnceAtTheStart)
{
    {
        Db db(data_.file(QStringLiteral("demo/DEMO.db")));
        comoVersion4(db);
    }
    Anota anota;
    Inicia();
    EXPECT_TRUE(anota.textos.isEmpty()) << anota.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(filas(QStringLiteral("SELECT VERSION FROM SCHEMA_VERSION")), QStringList({QStringLiteral("5")}));
    EXPECT_EQ(filas(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('IX_MV_STOCK_FICHA', "
                                   "'IX_MV_STOCK_ARTICULO_FECHA') ORDER BY name")),
              QStringList({QStringLiteral("IX_MV_STOCK_FICHA")}));
    EXPECT_EQ(gCartel().ventana(), nullptr);
    // The program's own connection, open while another one changed the schema, reads on.
    ado::Recordset rs = gDB().gCnn.Execute(QStringLiteral("SELECT count(*) FROM V_MV_STOCK WHERE IDARTICULO = '%1'")
                                               .arg(QString(24, QLatin1Char(' ')) + QLatin1Char('1')));
    EXPECT_EQ(rs(0).Value().toString(),
              filas(QStringLiteral("SELECT count(*) FROM MV_STOCK WHERE IDARTICULO = '%1'")
                        .arg(QString(24, QLatin1Char(' ')) + QLatin1Char('1')))
                  .value(0));
    EXPECT_NE(rs(0).Value().toInt(), 0);
    rs.Close();

    // The next start finds it current and leaves it alone.
    ejecuta(QStringLiteral("UPDATE SCHEMA_VERSION SET APLICADO = '2000-01-01 00:00:00'"));
    Reinicia();
    Inicia();
    EXPECT_TRUE(anota.textos.isEmpty());
    EXPECT_EQ(filas(QStringLiteral("SELECT count(*) FROM SCHEMA_VERSION WHERE APLICADO < '2001-01-01'")),
              QStringList({QStringLiteral("1")}));
}

TEST_F(ActualizaEsquemaTest, AMigrationThatTakesAWhileShowsTheNotice)
{
    {
        Db db(data_.file(QStringLiteral("demo/DEMO.db")));
        comoVersion4(db);
    }
    abreDemo();
    gCartel().CartelInicio(QStringLiteral("Conectando Base de Datos"), 0);
    // The notice from the engine's first tick on.
    EXPECT_TRUE(ActualizaEsquemaBase(gDB(), 0));
    Lbf_CtrlDisplay* f = gCartel().ventana();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LblCtrol[0]->text(), QStringLiteral("Actualizando la base de datos DEMO"));
    EXPECT_EQ(f->LblCtrol[1]->text(), QStringLiteral("Se hace una sola vez y puede tardar unos minutos"));
    EXPECT_EQ(f->LblCtrol[2]->text(), QStringLiteral("Espere por favor"));
    EXPECT_EQ(filas(QStringLiteral("SELECT VERSION FROM SCHEMA_VERSION")), QStringList({QStringLiteral("5")}));
    // Current now: nothing to do, no notice.
    EXPECT_FALSE(ActualizaEsquemaBase(gDB(), 0));
    gCartel().CartelCerrar();
}

TEST_F(ActualizaEsquemaTest, AMigrationThatFailsIsShownOnceAndTheUserStillSignsIn)
{
    {
        Db db(data_.file(QStringLiteral("demo/DEMO.db")));
        comoVersion4(db);
        // Something in the way of the new index: its step fails.
        db.exec("CREATE TABLE IX_MV_STOCK_FICHA (X INT)");
    }
    Anota anota;
    Inicia();
    ASSERT_EQ(anota.textos.size(), 1);
    EXPECT_TRUE(anota.textos[0].contains(QStringLiteral(
        "No se pudo actualizar la base de datos DEMO a la versión 5 del esquema: ")))
        << anota.textos[0].toStdString();
    EXPECT_TRUE(anota.textos[0].contains(QStringLiteral("IX_MV_STOCK_FICHA"))) << anota.textos[0].toStdString();
    EXPECT_TRUE(anota.textos[0].contains(QStringLiteral("El programa sigue con la versión 4")));
    EXPECT_EQ(anota.estilos[0], prompt::vbOKOnly + prompt::vbExclamation);
    EXPECT_TRUE(anota.salidas.isEmpty());
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList({QStringLiteral("ANA")}));
    // Nothing changed: version 4 and its indexes.
    EXPECT_EQ(filas(QStringLiteral("SELECT VERSION FROM SCHEMA_VERSION")), QStringList({QStringLiteral("4")}));
    EXPECT_EQ(filas(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN ('IX_MV_STOCK_FICHA', "
                                   "'IX_MV_STOCK_ARTICULO_FECHA', 'IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE')")),
              QStringList({QStringLiteral("IX_MV_STOCK_ARTICULO_FECHA")}));
    const QByteArray registro = testsupport::readFile(RutaLogReportaError());
    EXPECT_TRUE(registro.contains("ActualizaEsquemaBase")) << registro.constData();
}

TEST_F(ActualizaEsquemaTest, ADatabaseTheSchemaDidNotMakeOrANewerOneIsLeftAlone)
{
    ejecuta(QStringLiteral("UPDATE SCHEMA_VERSION SET VERSION = %1").arg(dbschema::kSchemaVersion + 1));
    Anota anota;
    Inicia();
    EXPECT_TRUE(anota.textos.isEmpty());
    EXPECT_EQ(filas(QStringLiteral("SELECT VERSION FROM SCHEMA_VERSION")),
              QStringList({QString::number(dbschema::kSchemaVersion + 1)}));

    ejecuta(QStringLiteral("DROP TABLE SCHEMA_VERSION"));
    Reinicia();
    Inicia();
    EXPECT_TRUE(anota.textos.isEmpty());
    EXPECT_TRUE(filas(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'SCHEMA_VERSION'")).isEmpty());
}

// Another program reading the shop (its read transaction open) keeps the
// migration from being committed. The migration waits for it no longer than
// its limit from its start, however many locks it asks for on the way (each
// step, the commit): past it, it gives up, says why, and the program goes on
// with the older version.
TEST_F(ActualizaEsquemaTest, AProgramReadingTheShopIsWaitedForNoLongerThanTheLimit)
{
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    {
        Db db(archivo);
        comoVersion4(db);
        // A cache of a few pages, as a large shop's migration outgrows its
        // own: the migration writes pages out (and asks for the lock the
        // reader keeps from it) many times before its commit.
        db.exec("PRAGMA default_cache_size = 10");
    }
    abreDemo();
    constexpr int kLimite = 1500;
    auto lector = std::make_unique<testsupport::BloqueoAjeno>(archivo, testsupport::BloqueoAjeno::Lectura);
    ASSERT_TRUE(lector->activo());
    // The reader lets go twice the limit after the start, or once the
    // migration has given up: a limit counted anew for each lock the
    // migration waits for would see the reader go, and migrate.
    std::promise<void> termino;
    std::thread soltar([&, fin = termino.get_future()] {
        fin.wait_for(std::chrono::milliseconds(2 * kLimite));
        lector->libera();
    });
    Anota anota;
    ActualizaEsquemaBase(gDB(), kMsAntesDelAviso, kLimite);
    termino.set_value();
    soltar.join();

    ASSERT_EQ(anota.textos.size(), 1);
    EXPECT_EQ(anota.textos[0], QStringLiteral(
        "Ha ocurrido el Siguiente Error (-2147467259) No se pudo actualizar la base de datos DEMO a la versión 5 del "
        "esquema: otro programa la tiene en uso (se esperó 2 segundos). El programa sigue con la versión 4; se "
        "intentará de nuevo al iniciarlo."));
    EXPECT_EQ(filas(QStringLiteral("SELECT VERSION FROM SCHEMA_VERSION")), QStringList({QStringLiteral("4")}));
    EXPECT_TRUE(filas(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'IX_MV_STOCK_FICHA'")).isEmpty());
    // The program's connection reads on.
    EXPECT_EQ(gDB().gCnn.Execute(QStringLiteral("SELECT count(*) FROM TA_USUARIOS"))(0).Value().toInt() > 0, true);
}
