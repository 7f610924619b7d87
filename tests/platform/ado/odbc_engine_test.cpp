// The ODBC engine for real, over the SQLite ODBC driver registered by the
// test program (see odbc_fixture.h).
#include <gtest/gtest.h>

#include <functional>

#include <QDateTime>
#include <sqlite3.h>

#include "odbc_fixture.h"
#include "support/CarpetaLimitada.h"
#include "platform/ado/Ado.h"
#include "platform/ado/odbc/OdbcEngine.h"
#include "platform/ado/odbc/OdbcErrors.h"

using namespace ado;
using odbc::OdbcEngine;

namespace {

// Drives OdbcEngine directly, with no Connection over it, against a SQLite file built from this
// schema. The main fixture opens an engine on that file, and its helpers run a statement, read a
// single value or collect the error of a statement that must fail. Tests about transactions open
// further engines on the same file, because another connection sees only what was committed. The
// last fixture is for opens that must fail, and there a helper returns the error. The declared
// types and constraints here are what the tests on metadata, errors and keys compare with, so a
// change to a column reaches several of them.
const char* const kSchema = R"(
CREATE TABLE ARTICULOS (
  IDARTICULO VARCHAR(25) NOT NULL PRIMARY KEY,
  DESCRIPCION VARCHAR(20) CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 20),
  CODIGO CHAR(4),
  STOCK INTEGER,
  GRANDE BIGINT,
  PRECIO DECIMAL(12,2),
  COSTO MONEY,
  PESO FLOAT,
  ACTIVO BIT,
  ALTA DATETIME,
  VENCE DATE,
  NOTAS TEXT,
  FOTO BLOB,
  CANTIDAD INTEGER CONSTRAINT CK_CANTIDAD CHECK (CANTIDAD >= 0),
  IDRUBRO INTEGER REFERENCES RUBROS(IDRUBRO)
);
CREATE TABLE RUBROS (IDRUBRO INTEGER PRIMARY KEY, NOMBRE VARCHAR(30) NOT NULL);
CREATE TABLE MV_STOCK (IDARTICULO VARCHAR(25) NOT NULL, IDDEPOSITO CHAR(4) NOT NULL, CANTIDAD DECIMAL(18,4),
                       PRIMARY KEY (IDARTICULO, IDDEPOSITO));
CREATE TABLE A_B (X INTEGER);
CREATE TABLE AXB (Y INTEGER, Z INTEGER);
CREATE VIEW V_ARTICULOS AS SELECT IDARTICULO, DESCRIPCION FROM ARTICULOS;
INSERT INTO RUBROS VALUES (1, 'Bebidas');
)";

// Gives each test an engine already open on a database with one RUBROS row (1, 'Bebidas') and no
// ARTICULOS. Many expected counts and generated numbers start from that single row.
class OdbcEngineTest : public odbctest::OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        database = odbctest::createDatabase(scratch(), QStringLiteral("kelo.db"), QString::fromUtf8(kSchema));
        ConnectionParams p = params(database);
        ASSERT_NO_THROW(engine.open(p));
    }

    // Fills in both forms of the same connection, the full string and its separate parts. Static,
    // and with the file as an argument, so a test can open a second engine on this database or on
    // another one.
    static ConnectionParams params(const QString& file, const QString& password = QStringLiteral("b"))
    {
        ConnectionParams p;
        p.connectionString = odbctest::sqlOleDbString(file, password);
        p.provider = QStringLiteral("SQLOLEDB");
        p.server = QStringLiteral("localhost");
        p.database = file;
        p.user = QStringLiteral("a");
        p.password = password;
        p.connectionTimeout = 5;
        return p;
    }

    // Returns one result per statement and lets vb::VbError through; failure() relies on that to
    // catch it.
    QVector<StatementResult> run(const QString& sql) { return engine.execute(sql, 30); }

    // The single value of a one-row, one-column SELECT.
    QVariant scalar(const QString& sql)
    {
        const auto r = run(sql);
        // EXPECT and not ASSERT, because GoogleTest's fatal checks can only be used in functions
        // that return void.
        EXPECT_EQ(r.size(), 1);
        EXPECT_EQ(r.front().rows.rowCount(), 1);
        return r.front().rows.cells.value(0);
    }

    // Runs a statement that must be refused and returns what the error carried. If the statement
    // goes through, the test is marked as failed and an empty ErrInfo comes back, so a loop over
    // cases can go on.
    vb::ErrInfo failure(const QString& sql)
    {
        try {
            run(sql);
        } catch (const vb::VbError& e) {
            return e.info();
        }
        ADD_FAILURE() << "no error for " << sql.toStdString();
        return {};
    }

    // The path of the open file, kept for reopening it and for the messages that quote it.
    QString database;
    OdbcEngine engine;
};

// Index of a column by name, ignoring case. When there is none it records a failure and returns 0,
// so the caller still gets an index.
int column(const RowSet& rs, const char* name)
{
    for (int i = 0; i < rs.columns.size(); ++i) {
        if (rs.columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

} // namespace

TEST_F(OdbcEngineTest, OpensThroughTheDriverNamedInTheIniFile)
{
    EXPECT_TRUE(engine.isOpen());
    EXPECT_EQ(engine.name(), QStringLiteral("odbc"));
    EXPECT_EQ(engine.dbms(), odbc::Dbms::Sqlite);
    // The driver name comes from the INI file, and the password is replaced by asterisks, so this
    // form can be shown or logged.
    EXPECT_EQ(engine.maskedConnectionString(),
              QStringLiteral("DRIVER={KeloSQLite3};SERVER=localhost;DATABASE=%1;UID=a;PWD=****;").arg(database));
    engine.close();
    EXPECT_FALSE(engine.isOpen());
}

TEST_F(OdbcEngineTest, FetchesEveryTypeWithItsMetadata)
{
    // The values are chosen to be telling: nine spaces before the key must survive, 9000000000
    // does not fit in 32 bits, the picture contains a zero byte, and the fractions are exact in
    // binary, so they can be compared for equality.
    run(QStringLiteral(
        "INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION, CODIGO, STOCK, GRANDE, PRECIO, COSTO, PESO, ACTIVO, ALTA, VENCE, NOTAS, FOTO) "
        "VALUES ('         1', 'Ñandú O''Brien', 'AB', 12, 9000000000, 1234.5, 10.25, 0.125, 1, '2024-03-05 14:30:15', '2024-12-31', "
        "'nota larga', X'00FF10')"));
    // Only the key is given, so every other column of this row is Null.
    run(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('         2')"));

    const auto results = run(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, CODIGO, STOCK, GRANDE, PRECIO, COSTO, PESO, ACTIVO, ALTA, "
                                            "VENCE, NOTAS, FOTO FROM ARTICULOS ORDER BY IDARTICULO"));
    ASSERT_EQ(results.size(), 1);
    const StatementResult& r = results.front();
    ASSERT_TRUE(r.hasRows);
    const RowSet& rs = r.rows;
    ASSERT_EQ(rs.rowCount(), 2);

    // One entry per selected column, in the order of the SELECT list, since the loop below pairs
    // them by index.
    struct Expect {
        const char* name;
        int type;
        // -1 means the size is not checked, as for the long text and binary columns.
        long size;
        QVariant value;
    };
    const Expect expected[] = {
        {"IDARTICULO", adVarChar, 25, QStringLiteral("         1")},
        {"DESCRIPCION", adVarChar, 20, QStringLiteral("Ñandú O'Brien")},
        {"CODIGO", adChar, 4, QStringLiteral("AB")},
        {"STOCK", adInteger, 4, 12},
        {"GRANDE", adBigInt, 8, qlonglong(9000000000LL)},
        {"PRECIO", adNumeric, 19, 1234.5},
        {"COSTO", adCurrency, 8, 10.25},
        {"PESO", adDouble, 8, 0.125},
        {"ACTIVO", adBoolean, 2, true},
        {"ALTA", adDBTimeStamp, 16, QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))},
        {"VENCE", adDBDate, 16, QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"NOTAS", adLongVarChar, -1, QStringLiteral("nota larga")},
        {"FOTO", adLongVarBinary, -1, QByteArray("\x00\xff\x10", 3)},
    };
    // Fatal, because the loop indexes the expected array by column number and would run past its
    // end if more columns came back.
    ASSERT_EQ(rs.columns.size(), int(std::size(expected)));
    for (int i = 0; i < rs.columns.size(); ++i) {
        const Expect& e = expected[i];
        EXPECT_EQ(rs.columns[i].name, QLatin1String(e.name));
        EXPECT_EQ(rs.columns[i].type, e.type) << e.name;
        if (e.size >= 0) {
            EXPECT_EQ(rs.columns[i].definedSize, e.size) << e.name;
        }
        // The cells are one flat list, row after row: with 13 columns, cell i belongs to the first
        // row and cell 13 + i to the second.
        EXPECT_EQ(rs.cells[i], e.value) << e.name << " " << rs.cells[i].toString().toStdString();
        // QVariant can find values of different numeric types equal, so the type is compared as
        // well: an integer column must not arrive as a double.
        EXPECT_EQ(rs.cells[i].typeId(), e.value.typeId()) << e.name;
        // Second row: everything but the key is Null.
        if (i > 0) {
            EXPECT_TRUE(rs.cells[rs.columns.size() + i].isNull()) << e.name;
        }
    }
    // From DECIMAL(12,2). It is separate from the defined size, which is 19 for this type.
    EXPECT_EQ(rs.columns[column(rs, "PRECIO")].precision, 12);
    EXPECT_EQ(rs.columns[0].baseTable.toUpper(), QStringLiteral("ARTICULOS"));
}

TEST_F(OdbcEngineTest, RowsComeInOrderAndCountsAreReported)
{
    // The key is padded on the left to 25 characters and the quantity is 1.5 times the number, so
    // row 1 holds 1.5 and row 50 holds 75.
    for (int i = 1; i <= 50; ++i)
        run(QStringLiteral("INSERT INTO MV_STOCK VALUES ('%1', '   1', %2)").arg(i, 25).arg(i * 1.5));
    const auto sel = run(QStringLiteral("SELECT IDARTICULO, CANTIDAD FROM MV_STOCK ORDER BY CANTIDAD DESC"));
    ASSERT_EQ(sel.front().rows.rowCount(), 50);
    EXPECT_EQ(sel.front().rows.cells[0].toString().trimmed(), QStringLiteral("50"));
    // Two columns per row, so the quantity of the fiftieth row is at 49 * 2 + 1 = 99. In
    // descending order that is the smallest one, 1.5.
    EXPECT_DOUBLE_EQ(sel.front().rows.cells[99].toDouble(), 1.5);
    // A SELECT reports -1, which keeps it apart from a change that touched no rows and reports 0.
    EXPECT_EQ(sel.front().rowsAffected, -1);

    const auto upd = run(QStringLiteral("UPDATE MV_STOCK SET CANTIDAD = 0 WHERE CANTIDAD > 30"));
    ASSERT_EQ(upd.size(), 1);
    EXPECT_FALSE(upd.front().hasRows);
    // i * 1.5 is over 30 from i = 21 on, so rows 21 to 50 change: 30 of them.
    EXPECT_EQ(upd.front().rowsAffected, 30);
    EXPECT_EQ(run(QStringLiteral("DELETE FROM MV_STOCK WHERE IDDEPOSITO = 'NADA'")).front().rowsAffected, 0);

    const auto empty = run(QStringLiteral("SELECT IDARTICULO FROM MV_STOCK WHERE 1 = 0"));
    // No rows is still a result set: hasRows tells that the statement returns columns, not that
    // any row came.
    EXPECT_TRUE(empty.front().hasRows);
    EXPECT_EQ(empty.front().rows.rowCount(), 0);
    EXPECT_EQ(empty.front().rows.columns.size(), 1);
}

// The server reads the statement's literals itself: a day-first text goes
// as written, whichever column it meets.
TEST_F(OdbcEngineTest, LiteralsReachTheServerAsWritten)
{
    run(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION, ALTA) VALUES ('F', '01/01/2000', '02/01/2000')"));
    // The two columns are joined inside the database, so the answer is plain text and shows what
    // was stored, with no date conversion on the way back.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DESCRIPCION || '|' || ALTA FROM ARTICULOS WHERE IDARTICULO = 'F'")).toString(),
              QStringLiteral("01/01/2000|02/01/2000"));
}

TEST_F(OdbcEngineTest, LongTextsArriveWhole)
{
    // 11 characters repeated 1000 times give 11,000. The accented letter recurs all through the
    // text, so a piece joined wrongly at a character outside ASCII would show.
    const QString longText = QString(QStringLiteral("ñ0123456789")).repeated(1000);   // > the fetch buffer
    engine.executeBound(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, NOTAS) VALUES (?, ?)"), {QStringLiteral("L"), longText});
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTAS FROM ARTICULOS WHERE IDARTICULO = 'L'")).toString(), longText);
}

TEST_F(OdbcEngineTest, EachMappedErrorTheDriverCanProduce)
{
    // SQLite leaves foreign keys unchecked unless each connection asks for them. Without this the
    // insert with IDRUBRO 99 would succeed.
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The row that the first case duplicates, and the only one that should be left at the end.
    run(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('1', 'uno')"));
    const long E2F = err::IntegrityViolation;
    // One refused statement and the four parts of its error: ADO number, ODBC state, SQL Server's
    // native number and the text.
    struct Case {
        const char* sql;
        long number;
        const char* state;
        long native;
        const char* description;
    } cases[] = {
        // SQLite's words through its driver, in Spanish as the embedded engine
        // tells them ("%F": the database's file).
        {"INSERT INTO ARTICULOS (IDARTICULO) VALUES ('1')", E2F, "23000", 2627,
         "Infracción de la restricción PRIMARY KEY 'PK_ARTICULOS'. No se puede insertar una clave duplicada en el objeto "
         "'ARTICULOS': ya hay una fila con el mismo valor en la columna 'IDARTICULO'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('2', '123456789012345678901')", odbc::kDataOverflow, "22001", 8152,
         "Los datos de cadena o binarios se truncarían en la tabla 'ARTICULOS', columna 'DESCRIPCION'."},
        {"INSERT INTO RUBROS (IDRUBRO) VALUES (5)", E2F, "23000", 515,
         "No se puede insertar el valor NULL en la columna 'NOMBRE', tabla 'RUBROS'; la columna no admite valores NULL. "
         "Error de INSERT."},
        {"INSERT INTO ARTICULOS (IDARTICULO, CANTIDAD) VALUES ('3', -1)", E2F, "23000", 547,
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"CK_CANTIDAD\". El conflicto se produjo en la "
         "tabla 'ARTICULOS'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, IDRUBRO) VALUES ('4', 99)", E2F, "23000", 547,
         "La instrucción INSERT entró en conflicto con la restricción FOREIGN KEY. El conflicto se produjo en la tabla "
         "'ARTICULOS': un valor no está en la tabla a la que hace referencia."},
        {"SELECT * FROM NOEXISTE", err::NoSuchTable, "42S02", 208, "No existe la tabla o vista NOEXISTE en la base de datos %F."},
        {"SELECT NOEXISTE FROM ARTICULOS", err::CommandError, "42S22", 207, "No existe la columna NOEXISTE en la base de datos %F."},
        {"INSERT INTO ARTICULOS (NADA) VALUES (1)", err::CommandError, "42S22", 207,
         "No existe la columna ARTICULOS.NADA en la base de datos %F."},
        {"SELEC * FROM ARTICULOS", err::CommandError, "42000", 102, "Sintaxis incorrecta cerca de 'SELEC'."},
        {"SELECT * FROM ARTICULOS WHERE (", err::CommandError, "42000", 102,
         "Sintaxis incorrecta cerca del final de la instrucción."},
    };
    for (const Case& c : cases) {
        // Each case breaks one rule. For example, the long description has 21 characters where
        // len_DESCRIPCION allows 20, and the RUBROS insert leaves out NOMBRE, which is NOT NULL.
        const vb::ErrInfo e = failure(QString::fromLatin1(c.sql));
        EXPECT_EQ(e.Number, c.number) << c.sql;
        EXPECT_EQ(e.SQLState, QLatin1String(c.state)) << c.sql;
        EXPECT_EQ(e.NativeError, c.native) << c.sql;
        // The path is only known at run time, so it is put in place of %F here, with the
        // separators of the platform, as the message shows it.
        EXPECT_EQ(e.Description,
                  QString::fromUtf8(c.description).replace(QLatin1String("%F"), QDir::toNativeSeparators(database)))
            << c.sql;
    }
    // The failures changed nothing and the connection goes on working.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 1);
}

TEST_F(OdbcEngineTest, RolledBackTransactionLeavesNothing)
{
    // An insert and an update go into the same transaction, and the two checks after the rollback
    // look for each of them separately.
    engine.beginTransaction(adXactReadUncommitted);
    EXPECT_TRUE(engine.inTransaction());
    run(QStringLiteral("INSERT INTO RUBROS VALUES (2, 'Lácteos')"));
    run(QStringLiteral("UPDATE RUBROS SET NOMBRE = 'X' WHERE IDRUBRO = 1"));
    engine.rollback();
    EXPECT_FALSE(engine.inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM RUBROS")).toString(), QStringLiteral("Bebidas"));

    // The engine must accept a new transaction after a rollback, and this one is kept.
    engine.beginTransaction(adXactReadCommitted);
    run(QStringLiteral("INSERT INTO RUBROS VALUES (3, 'Almacén')"));
    engine.commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM RUBROS WHERE IDRUBRO = 3")).toString(), QStringLiteral("Almacén"));

    // Autocommit is back: a second connection sees the row without a commit of ours.
    run(QStringLiteral("INSERT INTO RUBROS VALUES (4, 'Limpieza')"));
    OdbcEngine other;
    other.open(params(database));
    // Rows 1, 3 and 4. Row 2 was rolled back.
    EXPECT_EQ(other.execute(QStringLiteral("SELECT COUNT(*) FROM RUBROS"), 30).front().rows.cells.value(0).toInt(), 3);
}

// A commit the disk cannot take: SQLite rolls the transaction back on its
// own, and its driver goes on counting it. The session counts none after it:
// the next transaction begins (never "Only one transaction can be active on
// this session."), what it does stays inside it until its commit, and
// nothing of the failed one is kept.
TEST_F(OdbcEngineTest, ACommitTheDiskCannotTakeEndsTheTransaction)
{
    // A small file system for this test alone. Where it cannot be mounted the test is skipped with
    // the reason, not failed.
    testsupport::CarpetaChica chica(512);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    const QString archivo = odbctest::createDatabase(
        chica.path(), QStringLiteral("llena.db"), QStringLiteral("CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('a');"));
    // Counts the rows through a new engine each time, so it sees only what is committed, whatever
    // the engine under test believes.
    const auto filas = [&] {
        OdbcEngine otra;
        otra.open(params(archivo));
        return otra.execute(QStringLiteral("SELECT COUNT(*) FROM T"), 30).front().rows.cells.value(0).toInt();
    };
    OdbcEngine llena;
    llena.open(params(archivo));
    // Filled only once the database exists and is open, so creating and opening it do not meet the
    // full disk.
    chica.llena(16 * 1024);
    // The insert that follows adds 200 rows of 1000 characters, about 200,000 in all, far more
    // than the pages the file already has.
    llena.beginTransaction(adXactReadCommitted);
    // New pages, kept in the cache until the commit writes them.
    llena.execute(QStringLiteral("INSERT INTO T SELECT printf('%01000d', i) FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                                 "UNION ALL SELECT i + 1 FROM n WHERE i < 200) SELECT i FROM n)"),
                  30);
    EXPECT_THROW(llena.commit(), vb::VbError);
    // Must be false even though commit threw. If the engine still counted a transaction, the
    // beginTransaction below would be refused.
    EXPECT_FALSE(llena.inTransaction());
    // Only the seeded row: none of the 200 was kept.
    EXPECT_EQ(filas(), 1);

    llena.beginTransaction(adXactReadCommitted);
    llena.execute(QStringLiteral("INSERT INTO T VALUES ('chica')"), 30);
    // Had the engine fallen back to autocommit without telling, the row would already be visible
    // here.
    EXPECT_EQ(filas(), 1) << "not before its commit";
    llena.commit();
    EXPECT_EQ(filas(), 2);
    llena.close();
    EXPECT_FALSE(llena.isOpen());
}

TEST_F(OdbcEngineTest, TransactionStatementsPassThroughAsText)
{
    // Sent as plain SQL, not through beginTransaction, so the engine must hand these words to the
    // database and not wrap them in a transaction of its own.
    run(QStringLiteral("BEGIN TRANSACTION"));
    run(QStringLiteral("INSERT INTO RUBROS VALUES (2, 'Lácteos')"));
    run(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);

    run(QStringLiteral("BEGIN TRANSACTION"));
    // The same key 2 as before. It is free again only because the first insert was really undone.
    run(QStringLiteral("INSERT INTO RUBROS VALUES (2, 'Lácteos')"));
    run(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 2);
}

TEST_F(OdbcEngineTest, TransactionMisuseIsReported)
{
    // With no transaction open, commit and rollback are errors and not silent no-ops.
    EXPECT_THROW(engine.commit(), vb::VbError);
    EXPECT_THROW(engine.rollback(), vb::VbError);
    // -1 is ADO's adXactUnspecified, so no particular isolation level is asked for. The second
    // call must fail because transactions do not nest.
    engine.beginTransaction(-1);
    EXPECT_THROW(engine.beginTransaction(-1), vb::VbError);
    // Closing with a transaction open drops it.
    run(QStringLiteral("INSERT INTO RUBROS VALUES (9, 'Perdido')"));
    engine.close();
    engine.open(params(database));
    EXPECT_FALSE(engine.inTransaction());
    // Read after reopening the same file: the count is the seeded row alone, so the insert went
    // away with the connection.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);
}

// Apostrophes, comment marks and Null in data never reach the SQL text.
TEST_F(OdbcEngineTest, BoundParametersCarryAnyValue)
{
    // If any of this were pasted into the statement, the apostrophe would end the literal and DROP
    // TABLE could run. The check on RUBROS further down shows that the table is still there.
    const QString tricky = QStringLiteral("O'Brien -- /* */ ; DROP TABLE RUBROS");
    const QDateTime when(QDate(2023, 1, 31), QTime(23, 59, 58));
    // Eleven placeholders and eleven values, matched by position. They cover text, 32-bit and
    // 64-bit integers, a fraction, a boolean, a date with and without time, bytes with a zero
    // inside, and an empty QVariant for Null.
    const StatementResult r = engine.executeBound(
        QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION, NOTAS, STOCK, GRANDE, PESO, ACTIVO, ALTA, VENCE, FOTO, CODIGO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("O'Brien"), QStringLiteral("Ñandú"), tricky, 7, qlonglong(1) << 40, 2.75, false, when, QDate(2024, 2, 29),
         QByteArray("\x01\x00\x02", 3), QVariant()});
    EXPECT_EQ(r.rowsAffected, 1);

    // The key with its apostrophe is bound in the WHERE as well, so parameters are tested in a
    // query and not only in an insert.
    const auto rows = engine.executeBound(QStringLiteral("SELECT DESCRIPCION, NOTAS, STOCK, GRANDE, PESO, ACTIVO, ALTA, VENCE, FOTO, "
                                                         "CODIGO FROM ARTICULOS WHERE IDARTICULO = ?"),
                                          {QStringLiteral("O'Brien")});
    ASSERT_TRUE(rows.hasRows);
    ASSERT_EQ(rows.rows.rowCount(), 1);
    const QVector<QVariant>& c = rows.rows.cells;
    EXPECT_EQ(c[0], QVariant(QStringLiteral("Ñandú")));
    EXPECT_EQ(c[1], QVariant(tricky));
    EXPECT_EQ(c[2], QVariant(7));
    EXPECT_EQ(c[3], QVariant(qlonglong(1) << 40));
    EXPECT_EQ(c[4], QVariant(2.75));
    EXPECT_EQ(c[5], QVariant(false));
    EXPECT_EQ(c[6], QVariant(when));
    // Bound as a plain QDate but read back as a QDateTime at midnight, the same form
    // FetchesEveryTypeWithItsMetadata expects of a DATE column.
    EXPECT_EQ(c[7], QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))));
    EXPECT_EQ(c[8], QVariant(QByteArray("\x01\x00\x02", 3)));
    EXPECT_TRUE(c[9].isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);

    // A failing bound statement reports the mapped error.
    try {
        // The key O'Brien was inserted above, so this is a duplicate: 2627, as for a statement
        // with its values in the text.
        engine.executeBound(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES (?)"), {QStringLiteral("O'Brien")});
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.info().NativeError, 2627);
    }
}

TEST_F(OdbcEngineTest, LastInsertRowId)
{
    run(QStringLiteral("INSERT INTO RUBROS (NOMBRE) VALUES ('Nuevo')"));
    const qint64 id = engine.lastInsertRowId();
    // IDRUBRO is an INTEGER PRIMARY KEY, which SQLite numbers by itself when it is left out. With
    // row 1 seeded, the next number is 2.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM RUBROS WHERE IDRUBRO = %1").arg(id)).toString(), QStringLiteral("Nuevo"));
}

// The number a statement's own insert gave its row, told with the insert:
// never the one an audit trigger's insert gave, none where no row was
// inserted (an update, a view whose INSTEAD OF trigger writes the row), for
// statements with their values in the text and bound alike.
TEST_F(OdbcEngineTest, InsertedIdIsTheStatementsOwnRow)
{
    run(QStringLiteral("CREATE TABLE AUDITORIA (ID INTEGER PRIMARY KEY AUTOINCREMENT, FILA INTEGER)"));
    // Pushes the audit table's numbering to 501 and up, so an audit row's number cannot be
    // mistaken for the 2 or 3 expected from RUBROS. FILA is 0 to keep this row out of the final
    // count.
    run(QStringLiteral("INSERT INTO AUDITORIA (ID, FILA) VALUES (500, 0)"));
    run(QStringLiteral("CREATE TRIGGER auditoria AFTER INSERT ON RUBROS BEGIN INSERT INTO AUDITORIA (FILA) VALUES (NEW.IDRUBRO); END"));
    run(QStringLiteral("CREATE VIEW V_RUBROS AS SELECT * FROM RUBROS"));
    run(QStringLiteral("CREATE TRIGGER v_rubros INSTEAD OF INSERT ON V_RUBROS BEGIN INSERT INTO RUBROS (NOMBRE) VALUES (NEW.NOMBRE); "
                       "END"));
    // The cases run in order and build on each other: the first insert gets 2 and the bound one 3.
    // The update comes after them, so a number left over from an earlier insert would show as 3
    // and not 0.
    const struct {
        const char* que;
        std::function<void()> sentencia;
        qint64 numero;
    } casos[] = {
        {"an insert", [&] { run(QStringLiteral("INSERT INTO RUBROS (NOMBRE) VALUES ('Nuevo')")); }, 2},
        {"a bound insert", [&] { engine.executeBound(QStringLiteral("INSERT INTO RUBROS (NOMBRE) VALUES (?)"), {QStringLiteral("Otro")}); },
         3},
        {"an update", [&] { run(QStringLiteral("UPDATE RUBROS SET NOMBRE = NOMBRE")); }, 0},
        {"an insert through a view", [&] { run(QStringLiteral("INSERT INTO V_RUBROS (NOMBRE) VALUES ('Por la vista')")); }, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Turned on before the statement, because the number is taken along with the insert, and
        // off again after it is read, so each case starts afresh.
        engine.tellInsertedIds(true);
        c.sentencia();
        EXPECT_EQ(engine.insertedId(), c.numero);
        engine.tellInsertedIds(false);
    }
    // Three RUBROS rows were inserted and audited: the plain one, the bound one and the one
    // written by the view's trigger. The update fires no insert trigger. So the triggers did run,
    // and their numbers were still not reported.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA WHERE FILA > 0")).toInt(), 3);
}

TEST_F(OdbcEngineTest, SchemaTablesAndColumns)
{
    const RowSet tables = engine.schemaTables();
    ASSERT_EQ(tables.columns.size(), 4);
    EXPECT_EQ(tables.columns[2].name, QStringLiteral("TABLE_NAME"));
    // Keyed by the name in capitals so the lookups do not depend on the case the driver returns.
    // Each row has four cells, with the name at 2 and the type at 3.
    QMap<QString, QString> types;
    for (qsizetype r = 0; r < tables.rowCount(); ++r)
        types[tables.cells[r * 4 + 2].toString().toUpper()] = tables.cells[r * 4 + 3].toString();
    EXPECT_EQ(types.value(QStringLiteral("ARTICULOS")), QStringLiteral("TABLE"));
    EXPECT_EQ(types.value(QStringLiteral("V_ARTICULOS")), QStringLiteral("VIEW"));
    EXPECT_TRUE(types.contains(QStringLiteral("MV_STOCK")));

    // The name comes with an owner and brackets, as SQL Server code writes it, and must still find
    // the plain ARTICULOS table.
    const RowSet cols = engine.schemaColumns(QStringLiteral("dbo.[ARTICULOS]"));
    ASSERT_EQ(cols.columns.size(), 8);
    // Cells per row. By position they are table, column, ordinal, nullable, type, length,
    // precision and scale, so column c of row r is at r * 8 + c.
    const int w = 8;
    QMap<QString, qsizetype> rowOf;
    for (qsizetype r = 0; r < cols.rowCount(); ++r)
        rowOf[cols.cells[r * w + 1].toString().toUpper()] = r;
    ASSERT_EQ(rowOf.size(), 15);
    // An empty QVariant as length means the cell must be Null. For precision and scale it means
    // that the cell is not checked.
    struct Expect {
        const char* column;
        int ordinal;
        bool nullable;
        int type;
        QVariant length;
        QVariant precision;
        QVariant scale;
    } expected[] = {
        {"IDARTICULO", 1, false, adVarChar, 25, QVariant(), QVariant()},
        {"DESCRIPCION", 2, true, adVarChar, 20, QVariant(), QVariant()},
        {"CODIGO", 3, true, adChar, 4, QVariant(), QVariant()},
        {"STOCK", 4, true, adInteger, QVariant(), QVariant(), QVariant()},
        {"PRECIO", 6, true, adNumeric, QVariant(), 12, 2},
        {"COSTO", 7, true, adCurrency, QVariant(), QVariant(), QVariant()},
        {"ALTA", 10, true, adDBTimeStamp, QVariant(), QVariant(), QVariant()},
    };
    for (const Expect& e : expected) {
        // -1 marks a column that was not returned, so the fatal check below stops before a bad row
        // index is used.
        const qsizetype r = rowOf.value(QLatin1String(e.column), -1);
        ASSERT_GE(r, 0) << e.column;
        const QVariant* c = &cols.cells[r * w];
        EXPECT_EQ(c[0].toString().toUpper(), QStringLiteral("ARTICULOS"));
        EXPECT_EQ(c[2].toInt(), e.ordinal) << e.column;
        EXPECT_EQ(c[3].toBool(), e.nullable) << e.column;
        EXPECT_EQ(c[4].toInt(), e.type) << e.column;
        EXPECT_EQ(c[5].isNull(), e.length.isNull()) << e.column;
        if (!e.length.isNull()) {
            EXPECT_EQ(c[5].toInt(), e.length.toInt()) << e.column;
        }
        if (!e.precision.isNull()) {
            EXPECT_EQ(c[6].toInt(), e.precision.toInt()) << e.column;
        }
        if (!e.scale.isNull()) {
            EXPECT_EQ(c[7].toInt(), e.scale.toInt()) << e.column;
        }
    }

    // "_" in a name is a letter, not a pattern: A_B must not bring AXB's columns.
    const RowSet ab = engine.schemaColumns(QStringLiteral("A_B"));
    // In a LIKE pattern "_" matches any character, so A_B would also match AXB and bring its two
    // columns, three rows in place of one.
    ASSERT_EQ(ab.rowCount(), 1);
    EXPECT_EQ(ab.cells[1].toString(), QStringLiteral("X"));
    // An unknown table gives an empty set and not an error.
    EXPECT_EQ(engine.schemaColumns(QStringLiteral("NOEXISTE")).rowCount(), 0);
}

TEST_F(OdbcEngineTest, PrimaryKeyInKeyOrder)
{
    // The order matters as well as the names, since the key has two columns and the lists are
    // compared item by item.
    EXPECT_EQ(engine.primaryKey(QStringLiteral("MV_STOCK")), (QStringList{QStringLiteral("IDARTICULO"), QStringLiteral("IDDEPOSITO")}));
    // SQLite has no dbo schema, yet passing it must not hide the key.
    EXPECT_EQ(engine.primaryKey(QStringLiteral("ARTICULOS"), QStringLiteral("dbo")), QStringList{QStringLiteral("IDARTICULO")});
    // A table without a primary key gives an empty list.
    EXPECT_TRUE(engine.primaryKey(QStringLiteral("A_B")).isEmpty());
}

TEST_F(OdbcEngineTest, DefaultDatabaseOnADriverWithoutCatalogues)
{
    EXPECT_EQ(engine.defaultDatabase(), database);
    EXPECT_NO_THROW(engine.setDefaultDatabase(QStringLiteral("OTRA")));
    // The name set is the name told back, even though this test has created no database called
    // OTRA.
    EXPECT_EQ(engine.defaultDatabase(), QStringLiteral("OTRA"));
}

TEST_F(OdbcEngineTest, ClosedAndOpenObjects)
{
    try {
        // Opening an engine that is already open is refused; it does not quietly replace the
        // connection in use.
        engine.open(params(database));
        FAIL() << "opened twice";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::ObjectOpen);
    }
    engine.close();
    engine.close();   // closing a closed engine is harmless
    // The plus sign turns each lambda into a plain function pointer. Lambdas have different types,
    // and the list in the loop needs one common type.
    for (auto op : {+[](OdbcEngine& e) { e.execute(QStringLiteral("SELECT 1"), 30); },
                    +[](OdbcEngine& e) { e.beginTransaction(-1); }, +[](OdbcEngine& e) { e.schemaTables(); }}) {
        try {
            op(engine);
            ADD_FAILURE() << "no error on a closed engine";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), err::ObjectClosed);
        }
    }
    // The engine opens again after a close.
    engine.open(params(database));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);
}

namespace {

// Adds no database or open engine of its own, since the tests here are about opens that must fail.
// Each one writes the INI keys it needs or gives a path that cannot be opened.
class OdbcOpenFailureTest : public odbctest::OdbcTest {};

// Opens a fresh engine and returns the error, checking on the way that the failed open left it
// closed. An open that succeeds marks the test as failed and returns an empty ErrInfo.
vb::ErrInfo openFailure(const ConnectionParams& p)
{
    OdbcEngine engine;
    try {
        engine.open(p);
    } catch (const vb::VbError& e) {
        EXPECT_FALSE(engine.isOpen());
        return e.info();
    }
    ADD_FAILURE() << "opened";
    return {};
}

} // namespace

TEST_F(OdbcOpenFailureTest, DriversThatAreNotInstalled)
{
    ConnectionParams p;
    p.provider = QStringLiteral("OraOLEDB.Oracle.1");
    p.server = QStringLiteral("KELO");
    p.user = QStringLiteral("u");
    p.password = QStringLiteral("p");

    // Only the SQL Server key is written, so an Oracle provider has no driver name to try, and the
    // message names the key that is wanted.
    odbctest::writeIni({QStringLiteral("OdbcDriverSqlServer=KeloSQLite3")});   // no Oracle key
    vb::ErrInfo e = openFailure(p);
    EXPECT_EQ(e.Number, err::Unspecified);
    EXPECT_EQ(e.Description, QStringLiteral("No hay un controlador ODBC de Oracle instalado (clave OdbcDriverOracle de HQ742vt.INI)."));

    // A driver named in HQ742vt.INI that this computer does not register:
    // the name looked for, and the driver manager's own words after it
    // (unixODBC takes a name it does not know for a library's).
    const auto noEncontrado = [](const char* nombre) {
        return QStringLiteral("Mensaje del controlador: [unixODBC][Driver Manager]Can't open lib '%1' : file not found")
            .arg(QLatin1String(nombre));
    };
    odbctest::writeIni({QStringLiteral("OdbcDriverOracle=Oracle in instantclient_21_9")});   // named, not installed
    e = openFailure(p);
    EXPECT_EQ(e.Number, err::Unspecified);
    // IM002 is the ODBC state for a driver or data source name that is not found. It differs from
    // the case above, where no name was configured at all.
    EXPECT_EQ(e.SQLState, QStringLiteral("IM002"));
    EXPECT_EQ(e.Description, QStringLiteral("No hay un controlador ODBC de Oracle instalado con el nombre 'Oracle in "
                                            "instantclient_21_9' (clave OdbcDriverOracle de HQ742vt.INI). ")
                                 + noEncontrado("Oracle in instantclient_21_9"));

    odbctest::writeIni({QStringLiteral("OdbcDriverSqlServer=NoSuchDriver")});
    // The same parameters with another provider: the provider decides which INI key is read and
    // which server the message names.
    p.provider = QStringLiteral("SQLOLEDB");
    p.server = QStringLiteral("SRV01");
    e = openFailure(p);
    EXPECT_EQ(e.Number, err::Unspecified);
    EXPECT_EQ(e.SQLState, QStringLiteral("IM002"));
    EXPECT_EQ(e.Description, QStringLiteral("No hay un controlador ODBC de SQL Server instalado con el nombre "
                                            "'NoSuchDriver' (clave OdbcDriverSqlServer de HQ742vt.INI). ")
                                 + noEncontrado("NoSuchDriver"));

    // One named by its library's path: the library that is not there.
    const QString biblioteca = scratch() + QStringLiteral("/no/libkelo.so");
    odbctest::writeIni({QStringLiteral("OdbcDriverSqlServer=") + biblioteca});
    e = openFailure(p);
    // A path gives IM003 where an unregistered name gave IM002, so the user is told of a missing
    // library file and not of a driver that is not installed.
    EXPECT_EQ(e.SQLState, QStringLiteral("IM003"));
    EXPECT_EQ(e.Description, QStringLiteral("No se pudo cargar el controlador ODBC: no se encuentra su biblioteca '%1'. "
                                            "Mensaje del controlador: [unixODBC][Driver Manager]Can't open lib '%1' : "
                                            "file not found")
                                 .arg(biblioteca));
}

TEST_F(OdbcOpenFailureTest, AFailedOpenNeverShowsThePassword)
{
    ConnectionParams p;
    p.provider = QStringLiteral("SQLOLEDB");
    p.server = QStringLiteral("localhost");
    // The folder does not exist, so SQLite cannot create the file and the open fails after the
    // password has already gone into the connection string.
    p.database = scratch() + QStringLiteral("/no/such/folder/x.db");
    p.user = QStringLiteral("a");
    // The semicolon separates the parts of a connection string, so code that masks up to the first
    // one would leave the rest of this password behind.
    p.password = QStringLiteral("Secreto;99");
    const vb::ErrInfo e = openFailure(p);
    EXPECT_NE(e.Number, 0);
    // Looks for the part before the semicolon, so a password cut short there would be noticed too.
    EXPECT_FALSE(e.Description.contains(QLatin1String("Secreto"))) << e.Description.toStdString();
    // Hiding the password must not be done by dropping the message: the user still has to read why
    // the open failed.
    EXPECT_FALSE(e.Description.isEmpty());
}
