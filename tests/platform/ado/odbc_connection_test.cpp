// The suite's way in: an ADO connection string with SQLOLEDB and a real
// server name lands on the ODBC engine (here the SQLite ODBC driver that the
// test program registers), with recordsets, errors and transactions.
#include <gtest/gtest.h>

#include "ado_fixture.h"
#include "odbc_fixture.h"
#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"

using namespace ado;

namespace {

// Runs ADO Connection and Recordset calls against a SQLite file reached through an ODBC driver.
// SetUp builds a small configuration table with two rows and opens the shared connection from a
// SQLOLEDB-style string, so a test body starts with that connection open. The tests change data
// through the connection or through a recordset opened on it, then usually read the table again
// with a new SELECT to see what was really stored. Refusals are looked at from both sides: the
// thrown vb::VbError and the connection's errors collection. Tests that need another driver or
// schema open a Connection of their own.
class OdbcConnectionTest : public odbctest::OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        // SQLite does not enforce a declared VARCHAR length, so the CHECK len_VALOR is what
        // refuses a VALOR of more than 10 characters. The tests that expect error 8152 depend on
        // it.
        file = odbctest::createDatabase(scratch(), QStringLiteral("demo.db"), QStringLiteral(
            "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL PRIMARY KEY, "
            "  VALOR VARCHAR(10) CONSTRAINT len_VALOR CHECK (length(VALOR) <= 10), DESCRIPCION VARCHAR(100));"
            "INSERT INTO TA_CONFIGURACION VALUES ('MONEDA', 'PES', 'Moneda');"
            "INSERT INTO TA_CONFIGURACION VALUES ('DECIMALES', '2', NULL);"));
        // A fatal failure inside SetUp makes GoogleTest skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_NO_THROW(cn.Open(odbctest::sqlOleDbString(file)));
    }

    QString file;
    Connection cn;
};

} // namespace

TEST_F(OdbcConnectionTest, OpensExecutesAndReads)
{
    EXPECT_EQ(cn.State(), adStateOpen);
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(cn.engine(), nullptr);
    EXPECT_EQ(cn.engine()->name(), QStringLiteral("odbc"));

    long affected = 0;
    // No row has the key NADA, so the condition matches both seeded rows and the count must be 2.
    cn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET DESCRIPCION = 'x' WHERE CLAVE <> 'NADA'"), &affected);
    EXPECT_EQ(affected, 2);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE, VALOR, DESCRIPCION FROM TA_CONFIGURACION ORDER BY CLAVE"), cn, adOpenStatic, adLockReadOnly);
    ASSERT_EQ(rs.RecordCount(), 2);
    // The column is asked for in lower case although the SELECT names it in capitals: field lookup
    // ignores case. DECIMALES sorts before MONEDA, so it is the first row.
    EXPECT_EQ(rs(QStringLiteral("clave")).Value().toString(), QStringLiteral("DECIMALES"));
    // The defined size is the declared VARCHAR(10), not the length of the value in this row, '2',
    // which is 1.
    EXPECT_EQ(rs(QStringLiteral("VALOR")).DefinedSize(), 10);
    rs.MoveNext();
    EXPECT_EQ(rs(QStringLiteral("VALOR")).Value().toString(), QStringLiteral("PES"));
    // The second move steps past the last of the two rows, and that is what turns Eof on.
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.Close();

    // One entry for the UPDATE and one for the SELECT: a recordset's Open is logged just as
    // Execute is, in order and with the text unchanged.
    EXPECT_EQ(cn.statementLog().size(), 2);
    EXPECT_EQ(cn.statementLog().front(), QStringLiteral("UPDATE TA_CONFIGURACION SET DESCRIPCION = 'x' WHERE CLAVE <> 'NADA'"));
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
}

TEST_F(OdbcConnectionTest, ProviderErrorsLandInTheErrorsCollection)
{
    try {
        // MONEDA is already a key in the seeded table, so this breaks the primary key.
        cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('MONEDA', 'USD')"));
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::IntegrityViolation);
    }
    ASSERT_GE(cn.errors().Count(), 1);
    // 2627 is SQL Server's number for a duplicate key. SQLite has no such number, so the engine
    // has to translate the refusal for callers that test for it.
    EXPECT_EQ(cn.errors()[0].NativeError, 2627);
    EXPECT_EQ(cn.errors()[0].SQLState, QStringLiteral("23000"));

    // Emptied before each new failure so that entry 0 below can only come from the statement that
    // follows.
    cn.errors().Clear();
    // The text has 15 characters against the 10 that len_VALOR allows, and the broken CHECK is
    // reported as SQL Server's truncation error, 8152.
    EXPECT_THROW(cn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'DEMASIADO LARGO'")), vb::VbError);
    ASSERT_GE(cn.errors().Count(), 1);
    EXPECT_EQ(cn.errors()[0].NativeError, 8152);

    cn.errors().Clear();
    EXPECT_THROW(cn.Execute(QStringLiteral("SELECT * FROM TA_NOEXISTE")), vb::VbError);
    ASSERT_GE(cn.errors().Count(), 1);
    // A missing table has its own ADO number as well as the native 208, unlike the constraint
    // failure above, which comes as IntegrityViolation.
    EXPECT_EQ(cn.errors()[0].Number, err::NoSuchTable);
    EXPECT_EQ(cn.errors()[0].NativeError, 208);
}

TEST_F(OdbcConnectionTest, RecordsetEditsAreWrittenBack)
{
    Recordset rs;
    // Opened with optimistic locking because the test edits through it; the read-only lock of the
    // earlier test would not serve here.
    rs.Open(QStringLiteral("SELECT CLAVE, VALOR, DESCRIPCION FROM TA_CONFIGURACION WHERE CLAVE = 'MONEDA'"), cn, adOpenDynamic,
            adLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), 1);
    // An apostrophe would end a quoted SQL literal early, so reading this value back whole shows
    // that Update carries it as data.
    rs(QStringLiteral("VALOR")).setValue(QStringLiteral("O'Brien"));
    rs.Update();
    rs.AddNew();
    // Comment marks in a key: if they reached the SQL text outside a literal, the rest of the
    // statement would be lost.
    rs(QStringLiteral("CLAVE")).setValue(QStringLiteral("PAIS -- /*"));
    rs(QStringLiteral("VALOR")).setValue(QStringLiteral("AR"));
    rs.Update();
    rs.Close();

    Recordset check = cn.Execute(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"));
    // The two seeded rows and the added one, in key order DECIMALES, MONEDA, PAIS. The first
    // MoveNext therefore lands on the edited row and the second on the new one.
    ASSERT_EQ(check.RecordCount(), 3);
    check.MoveNext();
    EXPECT_EQ(check(QStringLiteral("VALOR")).Value().toString(), QStringLiteral("O'Brien"));
    check.MoveNext();
    EXPECT_EQ(check(QStringLiteral("CLAVE")).Value().toString(), QStringLiteral("PAIS -- /*"));

    Recordset del;
    del.Open(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE = 'DECIMALES'"), cn, adOpenDynamic, adLockOptimistic);
    // Open leaves the recordset on its first row, so Delete needs no move before it and removes
    // DECIMALES; three rows become two.
    del.Delete();
    del.Close();
    long n = 0;
    Recordset count = cn.Execute(QStringLiteral("SELECT COUNT(*) AS N FROM TA_CONFIGURACION"), &n);
    EXPECT_EQ(count(QStringLiteral("N")).Value().toInt(), 2);
}

TEST_F(OdbcConnectionTest, RolledBackTransactionLeavesNothing)
{
    // The level is set before BeginTrans, so the transaction begins with it.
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
    // Adds one row with the given key. The default value fits the column; a caller passes a longer
    // one to make the insert fail. Both texts go into a single arg call, so a percent mark inside
    // the first is not taken for a placeholder.
    const auto inserta = [&](const char* clave, const char* valor = "1") {
        cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')")
                       .arg(QLatin1String(clave), QLatin1String(valor)));
    };
    cn.BeginTrans();
    inserta("B1");
    // B1 is before the savepoint and B2 after it, which decides what the partial rollback keeps.
    cn.SaveTrans(QStringLiteral("paso"));
    inserta("B2");
    try {
        // Again 15 characters in a column of 10. The transaction must survive this refusal, since
        // the test goes on working in it.
        inserta("B3", "demasiado largo");
        ADD_FAILURE() << "the value fits";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().NativeError, 8152);
    }
    // Undoes B2; B3 never got in. The savepoint itself stays, so B4 can be added after it and
    // ReleaseTrans still finds the name.
    cn.RollbackTransTo(QStringLiteral("paso"));
    inserta("B4");
    cn.ReleaseTrans(QStringLiteral("paso"));
    cn.CommitTrans();
    Recordset rs = cn.Execute(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'B%' ORDER BY CLAVE"));
    QStringList claves;
    for (; !rs.Eof(); rs.MoveNext())
        claves << rs(QStringLiteral("CLAVE")).Value().toString();
    // B1 came before the savepoint and B4 after the rollback to it, so these two are what the
    // commit keeps. Neither seeded key starts with B.
    EXPECT_EQ(claves, (QStringList{"B1", "B4"}));
}

TEST_F(OdbcConnectionTest, SchemaThroughOpenSchema)
{
    // The restrictions go by position: catalog, schema, table. An empty QVariant leaves its
    // position unrestricted, so only the table name filters.
    Recordset cols = cn.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), QStringLiteral("TA_CONFIGURACION")});
    ASSERT_EQ(cols.RecordCount(), 3);
    EXPECT_EQ(cols(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("CLAVE"));
    EXPECT_EQ(cols(QStringLiteral("DATA_TYPE")).Value().toInt(), int(adVarChar));
    EXPECT_EQ(cols(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).Value().toInt(), 50);
    EXPECT_FALSE(cols(QStringLiteral("IS_NULLABLE")).Value().toBool());

    Recordset tables = cn.OpenSchema(adSchemaTables);
    bool found = false;
    // The list may hold other tables, so the loop looks for one name and does not count rows.
    for (; !tables.Eof(); tables.MoveNext())
        found = found || tables(QStringLiteral("TABLE_NAME")).Value().toString() == QLatin1String("TA_CONFIGURACION");
    EXPECT_TRUE(found);
}

TEST_F(OdbcConnectionTest, OracleWithoutADriverFailsClearly)
{
    // A separate object, because the fixture's connection is already open.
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

// A driver the driver manager has registered but whose library is not there
// (removed, or an odbcinst.ini from another machine): the user reads that the
// driver could not be loaded and which library is missing, and the manager's
// own words follow, for whoever supports the shop.
TEST_F(OdbcConnectionTest, ADriverWhoseLibraryIsMissingIsNamed)
{
    // Written after SetUp has opened the shared connection, so only the connection opened below
    // meets the driver without a library.
    odbctest::writeIni({QStringLiteral("OdbcDriverSqlServer=%1").arg(QLatin1String(odbctest::kDriverWithoutLibrary))});
    Connection sinDriver;
    const vb::ErrInfo e = adotest::errorOf([&] { sinDriver.Open(odbctest::sqlOleDbString(file)); });
    const QString biblioteca = odbctest::missingDriverLibrary();
    EXPECT_EQ(e.Number, err::Unspecified);
    // IM003 is the ODBC state for a driver that could not be loaded. The native number stays 0
    // because no database was reached to give one.
    EXPECT_EQ(e.SQLState, QStringLiteral("IM003"));
    EXPECT_EQ(e.NativeError, 0);
    EXPECT_EQ(e.Description, QStringLiteral("No se pudo cargar el controlador ODBC: no se encuentra su biblioteca '%1'. "
                                            "Mensaje del controlador: [unixODBC][Driver Manager]Can't open lib '%1' : "
                                            "file not found")
                                 .arg(biblioteca));
    EXPECT_EQ(sinDriver.State(), adStateClosed);
}

// What SQLite refuses through its ODBC driver is told as the embedded engine
// tells it: a trigger's own words kept (none: the constraint's sentence),
// names with dots whole, a rule of another table a trigger writes naming no
// table (the driver's connection reads the catalog as the engine does), and
// SQLite's words after the sentence where no message of the server stands
// for them.
TEST_F(OdbcConnectionTest, SqlitesRefusalsAreToldAsTheEmbeddedEngineTellsThem)
{
    // Names with dots make SQLite's "table.column" messages ambiguous to split. HISTORIA and
    // V_MA_ARTICULOS both have a constraint called ck_n, so its name alone does not tell which
    // table refused.
    const QString base = odbctest::createDatabase(scratch(), QStringLiteral("reglas.db"), QStringLiteral(
        "CREATE TABLE \"x.y\" (\"k.k\" INT PRIMARY KEY, "
        "  \"a.b\" VARCHAR(3) NOT NULL CONSTRAINT \"len_a.b\" CHECK (length(\"a.b\") <= 3), "
        "  \"c.d\" INT CONSTRAINT \"ck.d\" CHECK (\"c.d\" > 0));"
        "CREATE TABLE RUBROS (IDRUBRO INT PRIMARY KEY, NOMBRE VARCHAR(10));"
        "CREATE TRIGGER rubro_prohibido BEFORE INSERT ON RUBROS WHEN NEW.NOMBRE = 'PROHIBIDO' "
        "  BEGIN SELECT RAISE(ABORT, 'rubro prohibido'); END;"
        "CREATE TRIGGER rubro_mudo BEFORE INSERT ON RUBROS WHEN NEW.NOMBRE = 'MUDO' BEGIN SELECT RAISE(ABORT, ''); END;"
        "CREATE TABLE HISTORIA (N INT CONSTRAINT ck_n CHECK (N > 0));"
        "CREATE TABLE V_MA_ARTICULOS (IDARTICULO INT, N INT CONSTRAINT ck_n CHECK (N > 0));"
        "CREATE TRIGGER copia AFTER UPDATE ON V_MA_ARTICULOS BEGIN INSERT INTO HISTORIA VALUES (NEW.N - 10); END;"
        "INSERT INTO \"x.y\" VALUES (1, 'abc', 1);"
        "INSERT INTO V_MA_ARTICULOS VALUES (1, 20);"));
    Connection reglas;
    ASSERT_NO_THROW(reglas.Open(odbctest::sqlOleDbString(base)));
    const struct {
        const char* sql;
        // SQL Server's number for the refusal, or 0 where the engine has none to give.
        long native;
        const char* description;
    } cases[] = {
        {"INSERT INTO RUBROS VALUES (2, 'PROHIBIDO')", 547, "rubro prohibido"},
        {"INSERT INTO RUBROS VALUES (2, 'MUDO')", 547,
         "La instrucción INSERT entró en conflicto con una restricción de la base de datos. El conflicto se produjo en "
         "la tabla 'RUBROS'."},
        {"INSERT INTO \"x.y\" (\"k.k\", \"a.b\") VALUES (2, NULL)", 515,
         "No se puede insertar el valor NULL en la columna 'a.b', tabla 'x.y'; la columna no admite valores NULL. Error "
         "de INSERT."},
        {"INSERT INTO \"x.y\" VALUES (2, 'a', -1)", 547,
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"ck.d\". El conflicto se produjo en la "
         "tabla 'x.y'."},
        {"INSERT INTO \"x.y\" VALUES (1, 'a', 1)", 2627,
         "Infracción de la restricción PRIMARY KEY 'PK_x.y'. No se puede insertar una clave duplicada en el objeto 'x.y': "
         "ya hay una fila con el mismo valor en la columna 'k.k'."},
        {"UPDATE \"x.y\" SET \"a.b\" = 'abcd'", 8152,
         "Los datos de cadena o binarios se truncarían en la tabla 'x.y', columna 'a.b'."},
        {"UPDATE V_MA_ARTICULOS SET N = 5", 547,
         "La instrucción UPDATE entró en conflicto con la restricción CHECK \"ck_n\"."},
        {"INSERT INTO V_MA_ARTICULOS VALUES (2, -1)", 547,
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"ck_n\". El conflicto se produjo en la "
         "tabla 'V_MA_ARTICULOS'."},
        {"SELECT NOMBRE FROM RUBROS ORDER BY NOMBRE COLLATE NADA", 0,
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: no such collation "
         "sequence: NADA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The V_MA_ARTICULOS cases differ in where ck_n breaks. Setting N to 5 passes the table's
        // own check, then the trigger writes 5 - 10 = -5 into HISTORIA, so no table is named.
        // Inserting -1 breaks the table's own check, and the trigger, which is for updates, does
        // not run.
        const vb::ErrInfo e = adotest::errorOf([&] { reglas.Execute(QString::fromUtf8(c.sql)); });
        EXPECT_EQ(e.NativeError, c.native);
        EXPECT_EQ(e.Description, QString::fromUtf8(c.description));
        // A refused statement must not cost the connection, and the next case runs on the same
        // one.
        EXPECT_EQ(reglas.State(), adStateOpen);
    }
    // What the catalog was read with is nowhere in the statement log.
    for (const QString& s : reglas.statementLog())
        EXPECT_FALSE(s.contains(QLatin1String("sqlite_master"))) << s.toStdString();
}
