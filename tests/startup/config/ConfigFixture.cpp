/*
 * Gives each configuration test its own data folder and freshly reset shared state. SetUp sets
 * KELO_DATADIR to the scratch folder; the test then creates the database files it needs and opens
 * KELO through gDB. The helpers that run or read SQL go straight to the .db files, so they work
 * before gDB is open and leave its statement log alone.
 */
#include "ConfigFixture.h"
#include "support/db/BaseEmbebida.h"


#include "db/sqlite/DbSchema.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"

void ConfigTest::SetUp()
{
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
}

void ConfigTest::TearDown()
{
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    // Released after the resets, so the data folder setting is still in place while the database
    // instances go.
    datadir_.reset();
}

void ConfigTest::creaKelo(const QStringList& sql)
{
    dbschema::createDatabase(dir_.file(QStringLiteral("KELO.db")), dbschema::Kind::Main);
    ejecuta(sql);
}

void ConfigTest::creaEstadisticas(const QStringList& sql)
{
    dbschema::createDatabase(dir_.file(QStringLiteral("ZK_PLOMVARUNEBO.db")), dbschema::Kind::Statistics);
    ejecuta(sql, QStringLiteral("ZK_PLOMVARUNEBO"));
}

DB_Dll& ConfigTest::abreKelo()
{
    DB_Dll& db = testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO"));
    db.gEsAdmin = true;
    return db;
}

void ConfigTest::ejecuta(const QStringList& sql, const QString& base)
{
    if (sql.isEmpty())
        return;
    testsupport::ejecutaSqlite(dir_.file(base + QStringLiteral(".db")), sql);
}

QStringList ConfigTest::filas(const QString& sql, const QString& base)
{
    return testsupport::filasDe(dir_.file(base + QStringLiteral(".db")), sql);
}

QVariant ConfigTest::valor(const QString& sql, const QString& base)
{
    return testsupport::valorDe(dir_.file(base + QStringLiteral(".db")), sql);
}

void ConfigTest::config(const QString& clave, const QVariant& v, const QString& grupo, const QVariant& aux)
{
    const auto lit = testsupport::literalSql;
    ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES (%1, %2, %3, %4)")
                 .arg(lit(clave), lit(grupo), lit(v), lit(aux))});
}
