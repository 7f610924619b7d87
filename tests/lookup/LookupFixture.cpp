/*
 * Gives each lookup test its own SQLite file, LOOKUP.db, filled with a small set of articles,
 * prices, depots and categories, and resets the program's shared state before and after the test.
 * The SQL helpers address that same file by path, so a test can add rows or read results outside
 * the application's session. List dialogs are driven by a hook held in static state, which is why
 * setup and teardown both clear it.
 */
#include "LookupFixture.h"
#include "support/db/BaseEmbebida.h"


#include "db/sqlite/DbSchema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"

void LookupTest::SetUp()
{
    // Kept in members, not locals, so the overrides last for the whole test and end only when
    // TearDown resets them.
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    ReiniciaConsultas();
    programas::Reinicia();
    Lib_ClsCons3::setMostrarLista({});
    Lib_ClsCons3::setMostrarArbol({});

    dbschema::createDatabase(dir_.file(QStringLiteral("LOOKUP.db")), dbschema::Kind::Main);
    const QString a = QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idTipo, CodigoBarra, CODIGOBARRADUN, UD_TTE, "
        "CODIGOBARRA2, UMCB2, CuentaProveedor, CodigoArtProveedor, PuntoPedido, Suspendido, precio3) VALUES ");
    // Each article exercises a different case: 2 has only a DUN barcode with unit CJ, 345 a second
    // barcode with unit PK, 1234 a null description, and 9 is suspended. X'1 skips cod(), so its
    // key is stored exactly as written, quote included.
    ejecuta({
        a + "('" + cod("1") + "', 'TORNILLO 8MM', 'UN', '   1', '" + cod("7791234567890")
            + "', NULL, NULL, NULL, NULL, 'P001', 'T-8', 10, 0, 12.5)",
        a + "('" + cod("2") + "', 'MARTILLO', 'UN', '   2', NULL, '" + cod("17791234567897")
            + "', 'CJ', NULL, NULL, NULL, NULL, 0, 0, 30)",
        a + "('" + cod("12345") + "', 'QUESO BARRA', 'GR', '   1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 5)",
        a + "('" + cod("345") + "', 'CLAVO', 'UN', '   1', NULL, NULL, NULL, '" + cod("555")
            + "', 'PK', NULL, NULL, 0, 0, 1)",
        a + "('" + cod("1234") + "', NULL, 'UN', '   1', NULL, NULL, NULL, NULL, NULL, 'P002', 'AB.12', 0, 0, 2)",
        a + "('X''1', 'ARANDELA O''BRIEN', 'UN', '   1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 3)",
        a + "('" + cod("9") + "', 'BROCA SUSPENDIDA', 'UN', '   1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, 4)",
        "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, Idunidad, IDARTICULOPROVEEDOR) VALUES ('" + cod("2")
            + "', '   3', 'C', 'CJ', 'PROV-9')",
        "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   1', 'CENTRAL'), ('   2', 'SUCURSAL')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('01', 'FERRETERIA'), ('05', 'PINTURERIA'), "
        "('0', 'VARIOS'), ('07', 'ELECTRICIDAD')",
    });

    // Comes last, once the schema and rows are in place.
    testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("LOOKUP"), QStringLiteral("KELO")).gEsAdmin = true;
}

void LookupTest::TearDown()
{
    // The hooks are static and would otherwise carry this test's callback into the next one.
    Lib_ClsCons3::setMostrarLista({});
    Lib_ClsCons3::setMostrarArbol({});
    ReiniciaConsultas();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    programas::Reinicia();
    appdir_.reset();
    datadir_.reset();
}

QString LookupTest::cod(const QString& c) { return gUtiles().FormatoCodigo(c, 25); }

void LookupTest::ejecuta(const QStringList& sql)
{
    testsupport::ejecutaSqlite(dir_.file(QStringLiteral("LOOKUP.db")), sql);
}

QStringList LookupTest::filas(const QString& sql)
{
    return testsupport::filasDe(dir_.file(QStringLiteral("LOOKUP.db")), sql);
}

void LookupTest::config(const QString& clave, const QString& valor)
{
    // Both values go through one arg() call, so a key containing the text %2 is not substituted
    // again.
    ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES (%1, 'DATOS', %2)")
                 .arg(testsupport::literalSql(clave), testsupport::literalSql(valor))});
}

void LookupTest::trabajaDialogo(std::function<void(Lib_FrmCons3&)> accion)
{
    // The callback is captured by value because the hook runs after this method has returned.
    // Load() comes first, so the callback receives a loaded form.
    Lib_ClsCons3::setMostrarLista([accion](Lib_FrmCons3& dlg) {
        dlg.Load();
        accion(dlg);
    });
}

void LookupTest::soloSentencia()
{
    // Cancels without calling Load(), and replaces whatever trabajaDialogo installed, as there is
    // a single list hook.
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& dlg) { dlg.cmdCancelar_Click(); });
}

QStringList LookupTest::sentencias(const QString& inicio) const { return testsupport::empiezanCon(log(), inicio); }
