/*
 * Gives tests short ways to read, change and create embedded databases. The functions that take a
 * file name open their own connection and close it after the statement, while ejecutaSqlite goes
 * straight to SQLite and abreGDB sets up the shared gDB. The replication helpers share one rule
 * for where each database lives, archivoReplicacion, which creaBasesReplicacion uses both to make
 * the files and to find KELO again.
 */
#include "support/db/BaseEmbebida.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/Ado.h"

namespace testsupport {

namespace {

ado::Connection abre(const QString& archivo)
{
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + archivo + QStringLiteral(";"));
    return c;
}

} // namespace

QStringList filasDe(const QString& archivo, const QString& sql)
{
    ado::Connection c = abre(archivo);
    const QStringList r = filasDe(c, sql);
    c.Close();
    return r;
}

QString articuloConMasMovimientos(const QString& archivo)
{
    // value(0) gives an empty text when there is no row. Articles with equal counts come in no
    // order fixed by the statement.
    return filasDe(archivo, QStringLiteral("SELECT IDARTICULO FROM MV_STOCK GROUP BY IDARTICULO ORDER BY COUNT(*) DESC LIMIT 1"))
        .value(0)
        .trimmed();
}

QStringList filasDe(ado::Connection conexion, const QString& sql)
{
    QStringList r;
    ado::Recordset rs = conexion.Execute(sql);
    while (!rs.Eof()) {
        QStringList cols;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            // A row of 1, Null and ANA becomes 1|NULL|ANA, so a Null stays apart from an empty
            // text, though not from the text "NULL" itself.
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        r << cols.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    rs.Close();
    return r;
}

QVariant valorDe(const QString& archivo, const QString& sql)
{
    ado::Connection c = abre(archivo);
    ado::Recordset rs = c.Execute(sql);
    // The value is taken out before the recordset and the connection are closed.
    const QVariant v = rs.Eof() ? QVariant() : rs(0).Value();
    rs.Close();
    c.Close();
    return v;
}

void ejecutaEn(const QString& archivo, const QString& sql)
{
    ado::Connection c = abre(archivo);
    c.Execute(sql);
    c.Close();
}

void ejecutaSqlite(const QString& archivo, const QStringList& sql)
{
    sqlite3* db = dbschema::openDatabase(archivo, false);
    // Owns the handle before the first statement runs, so an exception from exec still closes the
    // file.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
    for (const QString& s : sql)
        dbschema::exec(db, s);
}

QString archivoReplicacion(const QString& datos, const QString& base)
{
    // KELO lies directly in the data folder, the others in a lower-case folder of their own: with
    // datos "/d", TPV1 is /d/tpv1/TPV1.db.
    if (base == QLatin1String("KELO"))
        return datos + QStringLiteral("/KELO.db");
    return datos + QLatin1Char('/') + base.toLower() + QLatin1Char('/') + base + QStringLiteral(".db");
}

void creaBasesReplicacion(const QString& datos)
{
    for (const QString& b : {QStringLiteral("KELO"), QStringLiteral("TPV1"), QStringLiteral("TPV2"), QStringLiteral("GRUPO")}) {
        const QString f = archivoReplicacion(datos, b);
        // A file left by an earlier run goes first, so each database starts new with ANA as the
        // one user inserted here.
        QFile::remove(f);
        QDir().mkpath(QFileInfo(f).absolutePath());
        dbschema::createDatabase(f, b == QLatin1String("GRUPO") ? dbschema::Kind::Group : dbschema::Kind::Main);
        ejecutaSqlite(f, {QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ANA', 1)")});
    }
    // The server names must match the folders of archivoReplicacion: tpv1 after "(sqlite)" and a
    // backslash goes with tpv1/TPV1.db. The codes are padded with blanks on the left.
    ejecutaSqlite(archivoReplicacion(datos, QStringLiteral("KELO")),
                  {QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario) VALUES "
                                  "('                        1', 'CAJA MOSTRADOR', '(sqlite)\\tpv1', 'TPV1', 'CAJERO'), "
                                  "('                        2', 'SUCURSAL NORTE', '(sqlite)\\tpv2', 'TPV2', 'CAJERO')")});
}

DB_Dll& abreGDB(const QString& servidor, const QString& base, const QString& usuario)
{
    DB_Dll& db = gDB();
    db.gServidor = servidor;
    db.gDBName = base;
    // Without usuario, base TPV1 gives TPV1 as both login and password; an empty text counts as
    // not given.
    db.gUsuario = usuario.isEmpty() ? base : usuario;
    db.gUserPassWord = db.gUsuario;
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    EXPECT_TRUE(db.gOpenFlag);
    // Emptied after opening, so that statements run by the opening do not show up in what a test
    // looks for.
    db.gCnn.clearStatementLog();
    return db;
}

QString literalSql(const QVariant& valor)
{
    if (valor.isNull())
        return QStringLiteral("NULL");
    // Numbers are quoted as well: 5 becomes '5'.
    return QLatin1Char('\'') + textosql::ComillasSql(valor.toString()) + QLatin1Char('\'');
}

vb::ErrInfo sentenciaRechazada(const QString& descripcion)
{
    vb::ErrInfo e;
    e.Number = vb::hresult(0x80040E14);
    e.Description = descripcion;
    e.NativeError = 102;
    return e;
}

QStringList empiezanCon(const QStringList& log, const QString& inicio)
{
    QStringList r;
    for (const QString& s : log)
        if (s.startsWith(inicio, Qt::CaseInsensitive))
            r << s;
    return r;
}

} // namespace testsupport
