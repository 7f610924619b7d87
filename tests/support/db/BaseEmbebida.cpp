#include "support/db/BaseEmbebida.h"

#include <gtest/gtest.h>

#include "data/DB_Dll.h"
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
    QStringList r;
    ado::Connection c = abre(archivo);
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

QVariant valorDe(const QString& archivo, const QString& sql)
{
    ado::Connection c = abre(archivo);
    ado::Recordset rs = c.Execute(sql);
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

DB_Dll& abreGDB(const QString& servidor, const QString& base)
{
    DB_Dll& db = gDB();
    db.gServidor = servidor;
    db.gDBName = base;
    db.gUsuario = base;
    db.gUserPassWord = base;
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    EXPECT_TRUE(db.gOpenFlag);
    db.gCnn.clearStatementLog();
    return db;
}

} // namespace testsupport
