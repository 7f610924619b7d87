// The suite's way in: an ADO connection string with SQLOLEDB and a real
// server name lands on the ODBC engine (here the SQLite ODBC driver that the
// test program registers), with recordsets, errors and transactions.
#include <gtest/gtest.h>

#include "odbc_fixture.h"
#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"

using namespace ado;

namespace {

class OdbcConnectionTest : public odbctest::OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        file = odbctest::createDatabase(scratch(), QStringLiteral("demo.db"), QStringLiteral(
            "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL PRIMARY KEY, "
            "  VALOR VARCHAR(10) CONSTRAINT len_VALOR CHECK (length(VALOR) <= 10), DESCRIPCION VARCHAR(100));"
            "INSERT INTO TA_CONFIGURACION VALUES ('MONEDA', 'PES', 'Moneda');"
            "INSERT INTO TA_CONFIGURACION VALUES ('DECIMALES', '2', NULL);"));
        ASSERT_NO_THROW(cn.Open(odbctest::sqlOleDbString(file)));
    }

    QString file;
    Connection cn;
};

} // namespace

TEST_F(OdbcConnectionTest, OpensExecutesAndReads)
{
    EXPECT_EQ(cn.State(), adStateOpen);
    ASSERT_NE(cn.engine(), nullptr);
    EXPECT_EQ(cn.engine()->name(), QStringLiteral("odbc"));

    long affected = 0;
    cn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET DESCRIPCION = 'x' WHERE CLAVE <> 'NADA'"), &affected);
    EXPECT_EQ(affected, 2);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE, VALOR, DESCRIPCION FROM TA_CONFIGURACION ORDER BY CLAVE"), cn, adOpenStatic, adLockReadOnly);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs(QStringLiteral("clave")).Value().toString(), QStringLiteral("DECIMALES"));
    EXPECT_EQ(rs(QStringLiteral("VALOR")).DefinedSize(), 10);
    rs.MoveNext();
    EXPECT_EQ(rs(QStringLiteral("VALOR")).Value().toString(), QStringLiteral("PES"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.Close();

    EXPECT_EQ(cn.statementLog().size(), 2);
    EXPECT_EQ(cn.statementLog().front(), QStringLiteral("UPDATE TA_CONFIGURACION SET DESCRIPCION = 'x' WHERE CLAVE <> 'NADA'"));
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
}

TEST_F(OdbcConnectionTest, ProviderErrorsLandInTheErrorsCollection)
{
    try {
        cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('MONEDA', 'USD')"));
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::IntegrityViolation);
    }
    ASSERT_GE(cn.errors().Count(), 1);
    EXPECT_EQ(cn.errors()[0].NativeError, 2627);
    EXPECT_EQ(cn.errors()[0].SQLState, QStringLiteral("23000"));

    cn.errors().Clear();
    EXPECT_THROW(cn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'DEMASIADO LARGO'")), vb::VbError);
    ASSERT_GE(cn.errors().Count(), 1);
    EXPECT_EQ(cn.errors()[0].NativeError, 8152);

    cn.errors().Clear();
    EXPECT_THROW(cn.Execute(QStringLiteral("SELECT * FROM TA_NOEXISTE")), vb::VbError);
    ASSERT_GE(cn.errors().Count(), 1);
    EXPECT_EQ(cn.errors()[0].Number, err::NoSuchTable);
    EXPECT_EQ(cn.errors()[0].NativeError, 208);
}

TEST_F(OdbcConnectionTest, RecordsetEditsAreWrittenBack)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE, VALOR, DESCRIPCION FROM TA_CONFIGURACION WHERE CLAVE = 'MONEDA'"), cn, adOpenDynamic,
            adLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), 1);
    rs(QStringLiteral("VALOR")).setValue(QStringLiteral("O'Brien"));
    rs.Update();
    rs.AddNew();
    rs(QStringLiteral("CLAVE")).setValue(QStringLiteral("PAIS -- /*"));
    rs(QStringLiteral("VALOR")).setValue(QStringLiteral("AR"));
    rs.Update();
    rs.Close();

    Recordset check = cn.Execute(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"));
    ASSERT_EQ(check.RecordCount(), 3);
    check.MoveNext();
    EXPECT_EQ(check(QStringLiteral("VALOR")).Value().toString(), QStringLiteral("O'Brien"));
    check.MoveNext();
    EXPECT_EQ(check(QStringLiteral("CLAVE")).Value().toString(), QStringLiteral("PAIS -- /*"));

    Recordset del;
    del.Open(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = 'DECIMALES'"), cn, adOpenDynamic, adLockOptimistic);
    del.Delete();
    del.Close();
    long n = 0;
    Recordset count = cn.Execute(QStringLiteral("SELECT COUNT(*) AS N FROM TA_CONFIGURACION"), &n);
    EXPECT_EQ(count(QStringLiteral("N")).Value().toInt(), 2);
}

TEST_F(OdbcConnectionTest, RolledBackTransactionLeavesNothing)
{
    cn.setIsolationLevel(adXactReadUncommitted);
    cn.BeginTrans();
    cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('NUEVA', '1')"));
    cn.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'MONEDA'"));
    cn.RollbackTrans();
    Recordset rs = cn.Execute(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION ORDER BY CLAVE"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs(QStringLiteral("CLAVE")).Value().toString(), QStringLiteral("DECIMALES"));
}

// Savepoints through the driver: one failed step undone alone, the rest committed.
TEST_F(OdbcConnectionTest, SavepointsUndoOneStepOfATransaction)
{
    const auto inserta = [&](const char* clave, const char* valor = "1") {
        cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')")
                       .arg(QLatin1String(clave), QLatin1String(valor)));
    };
    cn.BeginTrans();
    inserta("B1");
    cn.SaveTrans(QStringLiteral("paso"));
    inserta("B2");
    try {
        inserta("B3", "demasiado largo");
        ADD_FAILURE() << "the value fits";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().NativeError, 8152);
    }
    cn.RollbackTransTo(QStringLiteral("paso"));
    inserta("B4");
    cn.ReleaseTrans(QStringLiteral("paso"));
    cn.CommitTrans();
    Recordset rs = cn.Execute(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'B%' ORDER BY CLAVE"));
    QStringList claves;
    for (; !rs.Eof(); rs.MoveNext())
        claves << rs(QStringLiteral("CLAVE")).Value().toString();
    EXPECT_EQ(claves, (QStringList{"B1", "B4"}));
}

TEST_F(OdbcConnectionTest, SchemaThroughOpenSchema)
{
    Recordset cols = cn.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), QStringLiteral("TA_CONFIGURACION")});
    ASSERT_EQ(cols.RecordCount(), 3);
    EXPECT_EQ(cols(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("CLAVE"));
    EXPECT_EQ(cols(QStringLiteral("DATA_TYPE")).Value().toInt(), int(adVarChar));
    EXPECT_EQ(cols(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).Value().toInt(), 50);
    EXPECT_FALSE(cols(QStringLiteral("IS_NULLABLE")).Value().toBool());

    Recordset tables = cn.OpenSchema(adSchemaTables);
    bool found = false;
    for (; !tables.Eof(); tables.MoveNext())
        found = found || tables(QStringLiteral("TABLE_NAME")).Value().toString() == QLatin1String("TA_CONFIGURACION");
    EXPECT_TRUE(found);
}

TEST_F(OdbcConnectionTest, OracleWithoutADriverFailsClearly)
{
    Connection ora;
    try {
        ora.Open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=KELO;User Id=KELO;Password=clave;"));
        FAIL() << "opened";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::Unspecified);
        EXPECT_EQ(e.description(), QStringLiteral("No hay un controlador ODBC de Oracle instalado (clave OdbcDriverOracle de HQ742vt.INI)."));
    }
    EXPECT_EQ(ora.State(), adStateClosed);
}
