#include "ConfigFixture.h"

#include <sqlite3.h>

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
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = QStringLiteral("KELO");
    db.gUsuario = QStringLiteral("KELO");
    db.gUserPassWord = QStringLiteral("KELO");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    EXPECT_TRUE(db.gOpenFlag);
    db.gEsAdmin = true;
    db.gCnn.clearStatementLog();
    return db;
}

void ConfigTest::ejecuta(const QStringList& sql, const QString& base)
{
    if (sql.isEmpty())
        return;
    sqlite3* db = dbschema::openDatabase(dir_.file(base + QStringLiteral(".db")), false);
    for (const QString& s : sql)
        dbschema::exec(db, s);
    sqlite3_close(db);
}

QStringList ConfigTest::filas(const QString& sql, const QString& base)
{
    QStringList r;
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + dir_.file(base + QStringLiteral(".db"))
           + QStringLiteral(";"));
    ado::Recordset rs = c.Execute(sql);
    while (!rs.Eof()) {
        QStringList cols;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        r << cols.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    rs.Close();
    c.Close();
    return r;
}

QVariant ConfigTest::valor(const QString& sql, const QString& base)
{
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + dir_.file(base + QStringLiteral(".db"))
           + QStringLiteral(";"));
    ado::Recordset rs = c.Execute(sql);
    const QVariant v = rs.Eof() ? QVariant() : rs(0).Value();
    rs.Close();
    c.Close();
    return v;
}

void ConfigTest::config(const QString& clave, const QVariant& v, const QString& grupo, const QVariant& aux)
{
    auto lit = [](const QVariant& x) {
        if (x.isNull())
            return QStringLiteral("NULL");
        QString s = x.toString();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES (%1, %2, %3, %4)")
                 .arg(lit(clave), lit(grupo), lit(v), lit(aux))});
}
