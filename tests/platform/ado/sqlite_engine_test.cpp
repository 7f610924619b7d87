// The embedded engine: SQLite's failures as the suite's error numbers,
// procedures and scalar functions of the registry, other databases of the
// same server, time-outs and quoting in data.
#include <sqlite3.h>

#include "ado_fixture.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "support/CarpetaLimitada.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"

using namespace ado;
using adotest::errorOf;
using adotest::sqlOleDb;

namespace {

const char* kSchema =
    "CREATE TABLE RUBROS (IDRUBRO INT PRIMARY KEY, NOMBRE VARCHAR(10) COLLATE NOCASE "
    "CONSTRAINT len_NOMBRE CHECK (length(NOMBRE) <= 10));"
    "CREATE TABLE ARTICULOS (IDARTICULO VARCHAR(25) NOT NULL PRIMARY KEY, "
    "DESCRIPCION VARCHAR(5) CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 5), "
    "IDRUBRO INT REFERENCES RUBROS(IDRUBRO), STOCK INT CONSTRAINT ck_stock CHECK (STOCK >= 0), CODIGO INT UNIQUE);"
    "INSERT INTO RUBROS VALUES (1, 'Ferreteria');"
    "INSERT INTO ARTICULOS VALUES ('A1', 'uno', 1, 5, 100);";

// Added to the demo's tables: a unique index, a key of two columns, a table
// whose key is the row's number, a view and a trigger that refuses rows.
const char* kRefusals =
    "ALTER TABLE ARTICULOS ADD BARRAS VARCHAR(13);"
    "UPDATE ARTICULOS SET BARRAS = '779';"
    "INSERT INTO ARTICULOS VALUES ('A2', 'dos', 1, 5, 200, '780');"
    "CREATE UNIQUE INDEX IX_ARTICULOS_BARRAS ON ARTICULOS (BARRAS);"
    "CREATE TABLE PRECIOS (LISTA INT, ARTICULO VARCHAR(25), PRECIO INT, UNIQUE (LISTA, ARTICULO));"
    "INSERT INTO PRECIOS VALUES (1, 'A1', 10);"
    "CREATE TABLE NUMEROS (ID INTEGER PRIMARY KEY, N INT);"
    "CREATE VIEW V_ARTICULOS AS SELECT IDARTICULO, DESCRIPCION FROM ARTICULOS;"
    "CREATE TRIGGER rubro_prohibido BEFORE INSERT ON RUBROS WHEN NEW.NOMBRE = 'PROHIBIDO' "
    "BEGIN SELECT RAISE(ABORT, 'rubro prohibido'); END;";

class SqliteEngineTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        file = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kSchema));
        conn = openDemo();
    }
    // Opens "(sqlite)" database ERRORES, the demo's tables with kRefusals
    // (its file in `refusals`).
    Connection openRefusals()
    {
        refusals = createDb(QStringLiteral("ERRORES"), QString::fromLatin1(kSchema) + QString::fromLatin1(kRefusals));
        Connection c;
        c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("ERRORES")));
        return c;
    }
    QString file;
    QString refusals;
    Connection conn;
};

// A statement the engine refuses, and what its failure carries.
struct Refusal {
    const char* sql;
    long number;
    long native;
    const char* state;
    const char* description;   // nullptr: not checked
};

// Each statement fails on `conn` with its numbers and words, leaves that one
// failure in the connection's Errors, and the connection stays open.
void expectRefusals(Connection& conn, const std::vector<Refusal>& cases)
{
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.sql);
        const vb::ErrInfo e = errorOf([&] { conn.Execute(QString::fromUtf8(c.sql)); });
        EXPECT_EQ(e.Number, c.number);
        EXPECT_EQ(e.NativeError, c.native);
        EXPECT_EQ(e.SQLState, QString::fromLatin1(c.state));
        if (c.description)
            EXPECT_EQ(e.Description, QString::fromUtf8(c.description));
        ASSERT_EQ(conn.errors().Count(), 1);
        EXPECT_EQ(conn.errors()[0].NativeError, c.native);
        EXPECT_EQ(conn.errors()[0].Description, e.Description);
        EXPECT_EQ(conn.State(), adStateOpen);
    }
}

} // namespace

TEST_F(SqliteEngineTest, FailuresCarryTheSuitesNumbers)
{
    expectRefusals(conn, {
        {"INSERT INTO ARTICULOS (IDARTICULO) VALUES ('A1')", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción PRIMARY KEY 'PK_ARTICULOS'. No se puede insertar una clave duplicada en el objeto "
         "'ARTICULOS': ya hay una fila con el mismo valor en la columna 'IDARTICULO'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, CODIGO) VALUES ('A2', 100)", err::IntegrityViolation, 2627, "23000", nullptr},
        {"INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('A3', 'largo!')", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'ARTICULOS', columna 'DESCRIPCION'."},
        {"UPDATE RUBROS SET NOMBRE = 'demasiado largo'", vb::hresult(0x80040E57), 8152, "22001", nullptr},
        {"INSERT INTO ARTICULOS (IDARTICULO) VALUES (NULL)", err::IntegrityViolation, 515, "23000",
         "No se puede insertar el valor NULL en la columna 'IDARTICULO', tabla 'ARTICULOS'; la columna no admite valores "
         "NULL. Error de INSERT."},
        {"INSERT INTO ARTICULOS (IDARTICULO, IDRUBRO) VALUES ('A4', 9)", err::IntegrityViolation, 547, "23000", nullptr},
        {"DELETE FROM RUBROS", err::IntegrityViolation, 547, "23000",
         "La instrucción DELETE entró en conflicto con la restricción REFERENCE. El conflicto se produjo en la tabla "
         "'RUBROS': otras filas hacen referencia a las que se borran."},
        {"UPDATE ARTICULOS SET STOCK = -1", err::IntegrityViolation, 547, "23000",
         "La instrucción UPDATE entró en conflicto con la restricción CHECK \"ck_stock\". El conflicto se produjo en la "
         "tabla 'ARTICULOS'."},
        {"SELECT * FROMM ARTICULOS", err::CommandError, 102, "42000", "Sintaxis incorrecta cerca de 'FROMM'."},
        {"exec PR_QUE_NO_EXISTE 1", err::CommandError, 2812, "42000", "No existe el procedimiento almacenado 'PR_QUE_NO_EXISTE'."},
        // A text that is no date, wherever it is read as one: said in Spanish, naming it.
        {"SELECT CONVERT(datetime, '31/02/2024')", err::CommandError, 241, "22007",
         "No se pudo leer la fecha '31/02/2024': no es una fecha válida."},
        {"SELECT DATEDIFF(day, '01/01/2024', 'LOTE 7')", err::CommandError, 241, "22007",
         "No se pudo leer la fecha 'LOTE 7': no es una fecha válida."},
        {"SELECT DATEADD(day, 1, 'ayer')", err::CommandError, 241, "22007",
         "No se pudo leer la fecha 'ayer': no es una fecha válida."},
        {"SELECT DATEPART(year, '2024-13-45')", err::CommandError, 241, "22007",
         "No se pudo leer la fecha '2024-13-45': no es una fecha válida."},
    });
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 1);
}

// What the engine refuses, as the user reads it: in Spanish, with SQL
// Server's numbers (which callers test), naming the table, column,
// constraint, index or view concerned.
TEST_F(SqliteEngineTest, WhatTheEngineRefusesIsToldInSpanishWithTheServersNumbers)
{
    Connection c = openRefusals();
    expectRefusals(c, {
        // Keys: the primary key, a UNIQUE constraint (one column, two), a unique index.
        {"INSERT INTO ARTICULOS (IDARTICULO) VALUES ('A1')", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción PRIMARY KEY 'PK_ARTICULOS'. No se puede insertar una clave duplicada en el objeto "
         "'ARTICULOS': ya hay una fila con el mismo valor en la columna 'IDARTICULO'."},
        {"UPDATE ARTICULOS SET IDARTICULO = 'A1' WHERE IDARTICULO = 'A2'", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción PRIMARY KEY 'PK_ARTICULOS'. No se puede grabar una clave duplicada en el objeto "
         "'ARTICULOS': ya hay una fila con el mismo valor en la columna 'IDARTICULO'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, CODIGO) VALUES ('A3', 100)", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción UNIQUE KEY 'UQ_ARTICULOS'. No se puede insertar una clave duplicada en el objeto "
         "'ARTICULOS': ya hay una fila con el mismo valor en la columna 'CODIGO'."},
        {"INSERT INTO PRECIOS (LISTA, ARTICULO, PRECIO) VALUES (1, 'A1', 12)", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción UNIQUE KEY 'UQ_PRECIOS'. No se puede insertar una clave duplicada en el objeto "
         "'PRECIOS': ya hay una fila con los mismos valores en las columnas 'LISTA', 'ARTICULO'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, BARRAS) VALUES ('A3', '779')", err::IntegrityViolation, 2601, "23000",
         "No se puede insertar una fila de clave duplicada en el objeto 'ARTICULOS' con el índice único "
         "'IX_ARTICULOS_BARRAS': ya hay una fila con el mismo valor en la columna 'BARRAS'."},
        {"UPDATE ARTICULOS SET BARRAS = '779' WHERE IDARTICULO = 'A2'", err::IntegrityViolation, 2601, "23000",
         "No se puede grabar una fila de clave duplicada en el objeto 'ARTICULOS' con el índice único "
         "'IX_ARTICULOS_BARRAS': ya hay una fila con el mismo valor en la columna 'BARRAS'."},
        // A column that takes no empty value.
        {"INSERT INTO ARTICULOS (IDARTICULO) VALUES (NULL)", err::IntegrityViolation, 515, "23000",
         "No se puede insertar el valor NULL en la columna 'IDARTICULO', tabla 'ARTICULOS'; la columna no admite "
         "valores NULL. Error de INSERT."},
        {"UPDATE ARTICULOS SET IDARTICULO = NULL WHERE IDARTICULO = 'A2'", err::IntegrityViolation, 515, "23000",
         "No se puede grabar el valor NULL en la columna 'IDARTICULO', tabla 'ARTICULOS'; la columna no admite "
         "valores NULL. Error de UPDATE."},
        // A rule of the table, and the references between tables.
        {"INSERT INTO ARTICULOS (IDARTICULO, STOCK) VALUES ('A3', -1)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"ck_stock\". El conflicto se produjo en "
         "la tabla 'ARTICULOS'."},
        {"UPDATE ARTICULOS SET STOCK = -1", err::IntegrityViolation, 547, "23000",
         "La instrucción UPDATE entró en conflicto con la restricción CHECK \"ck_stock\". El conflicto se produjo en "
         "la tabla 'ARTICULOS'."},
        {"INSERT INTO ARTICULOS (IDARTICULO, IDRUBRO) VALUES ('A4', 9)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con la restricción FOREIGN KEY. El conflicto se produjo en la tabla "
         "'ARTICULOS': un valor no está en la tabla a la que hace referencia."},
        {"DELETE FROM RUBROS", err::IntegrityViolation, 547, "23000",
         "La instrucción DELETE entró en conflicto con la restricción REFERENCE. El conflicto se produjo en la tabla "
         "'RUBROS': otras filas hacen referencia a las que se borran."},
        // What a trigger of the database refuses is told in its own words.
        {"INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (2, 'PROHIBIDO')", err::IntegrityViolation, 547, "23000",
         "rubro prohibido"},
        // A value longer than its column.
        {"INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('A3', 'largo!')", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'ARTICULOS', columna 'DESCRIPCION'."},
        {"UPDATE RUBROS SET NOMBRE = 'demasiado largo'", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'RUBROS', columna 'NOMBRE'."},
        // A view takes no rows.
        {"INSERT INTO V_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('A9', 'x')", err::CommandError, 4405, "42000",
         "La vista 'V_ARTICULOS' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. Error de "
         "INSERT."},
        {"UPDATE V_ARTICULOS SET DESCRIPCION = 'x'", err::CommandError, 4405, "42000",
         "La vista 'V_ARTICULOS' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. Error de "
         "UPDATE."},
        {"DELETE FROM V_ARTICULOS", err::CommandError, 4405, "42000",
         "La vista 'V_ARTICULOS' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. Error de "
         "DELETE."},
        // A value of another type than its column's.
        {"INSERT INTO NUMEROS (ID, N) VALUES ('uno', 1)", err::CommandError, 245, "22018",
         "Error de conversión al insertar en la tabla 'NUMEROS': un valor no es del tipo de datos de su columna."},
        {"SELECT CONVERT(int, 'abc')", err::CommandError, 245, "22018",
         "Error de conversión al convertir el valor varchar 'abc' al tipo de datos int."},
        {"SELECT CONVERT(numeric(10, 2), 'abc')", err::CommandError, 8114, "22018",
         "Error al convertir el tipo de datos varchar a numeric."},
        {"SELECT CAST('abc' AS float)", err::CommandError, 8114, "22018", "Error al convertir el tipo de datos varchar a float."},
        // The statement as written.
        {"SELECT * FROMM ARTICULOS", err::CommandError, 102, "42000", "Sintaxis incorrecta cerca de 'FROMM'."},
        {"SELECT NOEXISTE(1)", err::CommandError, 195, "42000",
         "'NOEXISTE' no es un nombre de función integrada reconocido."},
        {"SELECT IDRUBRO FROM ARTICULOS, RUBROS", err::CommandError, 209, "42000",
         "El nombre de columna 'IDRUBRO' es ambiguo."},
        {"CREATE TABLE RUBROS (A INT)", err::CommandError, 2714, "42S01",
         "Ya hay un objeto con el nombre 'RUBROS' en la base de datos."},
        {"CREATE VIEW V_ARTICULOS AS SELECT 1 AS UNO", err::CommandError, 2714, "42S01",
         "Ya hay un objeto con el nombre 'V_ARTICULOS' en la base de datos."},
        {"CREATE INDEX RUBROS ON ARTICULOS (CODIGO)", err::CommandError, 2714, "42S01",
         "Ya hay un objeto con el nombre 'RUBROS' en la base de datos."},
        {"SELECT 1 WHERE 1 = #", err::CommandError, 102, "42000", "Sintaxis incorrecta cerca de '#'."},
        {"SELECT * FROM RUBROS WHERE", err::CommandError, 102, "42000",
         "Sintaxis incorrecta cerca del final de la instrucción."},
        {"INSERT INTO RUBROS VALUES (2)", err::CommandError, 213, "21S01",
         "El nombre de columna o los valores especificados no corresponden a la definición de la tabla 'RUBROS'."},
        {"INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (2)", err::CommandError, 109, "21S01",
         "Hay más columnas en la instrucción INSERT que valores especificados en la cláusula VALUES."},
        {"INSERT INTO RUBROS (IDRUBRO) VALUES (2, 'x')", err::CommandError, 110, "21S01",
         "Hay menos columnas en la instrucción INSERT que valores especificados en la cláusula VALUES."},
        {"INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (3, 'a'), (4)", err::CommandError, 10709, "21S01",
         "Todas las filas de la cláusula VALUES deben tener el mismo número de valores."},
        {"SELECT ABS(1, 2)", err::CommandError, 174, "42000",
         "La función ABS recibió un número de argumentos incorrecto."},
        {"SELECT IDRUBRO FROM RUBROS WHERE COUNT(*) > 0", err::CommandError, 147, "42000",
         "Uso incorrecto de la función de agregado COUNT: un agregado no puede aparecer en la cláusula WHERE ni dentro "
         "de otro agregado."},
        {"SELECT * FROM RUBROS WHERE IDRUBRO IN (SELECT IDRUBRO, NOMBRE FROM RUBROS)", err::CommandError, 116, "42000",
         "Solo se puede especificar una expresión en la lista de selección cuando la subconsulta no se introduce con "
         "EXISTS."},
        {"SELECT IDRUBRO FROM RUBROS UNION SELECT IDRUBRO, NOMBRE FROM RUBROS", err::CommandError, 205, "42000",
         "Todas las consultas combinadas mediante un operador UNION, INTERSECT o EXCEPT deben tener el mismo número de "
         "expresiones en sus listas de destino."},
        {"SELECT IDRUBRO FROM RUBROS ORDER BY 2", err::CommandError, 108, "42000",
         "Un número de posición de ORDER BY está fuera del intervalo de elementos de la lista de selección (de 1 a 1)."},
        {"SELECT IDRUBRO FROM RUBROS GROUP BY 2", err::CommandError, 108, "42000",
         "Un número de posición de GROUP BY está fuera del intervalo de elementos de la lista de selección (de 1 a 1)."},
        {"SELECT IDRUBRO FROM RUBROS UNION SELECT IDRUBRO FROM RUBROS ORDER BY NOMBRE", err::CommandError, 104, "42000",
         "Los elementos de ORDER BY deben aparecer en la lista de selección si la instrucción contiene un operador "
         "UNION, INTERSECT o EXCEPT."},
        {"DROP INDEX IX_NADA", err::CommandError, 3701, "42000",
         "No se puede quitar el índice 'IX_NADA' porque no existe."},
        {"DROP TRIGGER TR_NADA", err::CommandError, 3701, "42000",
         "No se puede quitar el desencadenador 'TR_NADA' porque no existe."},
        // What the engine cannot compute.
        {"SELECT SUM(N) FROM (SELECT 9223372036854775807 AS N UNION ALL SELECT 1 AS N) T", err::CommandError, 8115,
         "22003", "Error de desbordamiento aritmético: el resultado no cabe en un número entero."},
        {"SELECT RIGHT('abc', -1)", err::CommandError, 536, "42000",
         "Se pasó un parámetro de longitud no válido a la función RIGHT."},
        {"SELECT SUBSTRING('abc', 0, -1)", err::CommandError, 537, "42000",
         "Se pasó un parámetro de longitud no válido a la función SUBSTRING."},
        {"SELECT DATEADD(fortnight, 1, '01/01/2024')", err::CommandError, 155, "42000",
         "'fortnight' no es una opción de DATEPART reconocida."},
        {"SELECT 1 WHERE 'a' LIKE 'a' ESCAPE 'ab'", err::CommandError, 506, "22019",
         "El carácter de escape 'ab' de LIKE no es válido: debe ser un solo carácter."},
        {"SELECT REPLICATE('x', 200000000)", err::CommandError, 7119, "HY000",
         "Un texto o valor binario supera el tamaño máximo que admite la base de datos."},
        {"SELECT * FROM RUBROS A1, RUBROS A2, RUBROS A3, RUBROS A4, RUBROS A5, RUBROS A6, RUBROS A7, RUBROS A8, "
         "RUBROS A9, RUBROS A10, RUBROS A11, RUBROS A12, RUBROS A13, RUBROS A14, RUBROS A15, RUBROS A16, RUBROS A17, "
         "RUBROS A18, RUBROS A19, RUBROS A20, RUBROS A21, RUBROS A22, RUBROS A23, RUBROS A24, RUBROS A25, RUBROS A26, "
         "RUBROS A27, RUBROS A28, RUBROS A29, RUBROS A30, RUBROS A31, RUBROS A32, RUBROS A33, RUBROS A34, RUBROS A35, "
         "RUBROS A36, RUBROS A37, RUBROS A38, RUBROS A39, RUBROS A40, RUBROS A41, RUBROS A42, RUBROS A43, RUBROS A44, "
         "RUBROS A45, RUBROS A46, RUBROS A47, RUBROS A48, RUBROS A49, RUBROS A50, RUBROS A51, RUBROS A52, RUBROS A53, "
         "RUBROS A54, RUBROS A55, RUBROS A56, RUBROS A57, RUBROS A58, RUBROS A59, RUBROS A60, RUBROS A61, RUBROS A62, "
         "RUBROS A63, RUBROS A64, RUBROS A65",
         err::CommandError, 8623, "42000",
         "La instrucción es demasiado compleja para la base de datos (demasiadas tablas, columnas, valores o niveles): "
         "no se pudo ejecutar."},
        // Transactions.
        {"COMMIT TRAN", err::CommandError, 3902, "25000",
         "La solicitud COMMIT TRANSACTION no tiene la correspondiente BEGIN TRANSACTION."},
        {"ROLLBACK TRAN", err::CommandError, 3903, "25000",
         "La solicitud ROLLBACK TRANSACTION no tiene la correspondiente BEGIN TRANSACTION."},
    });
    // Nothing of it was written.
    EXPECT_EQ(scalar(refusals, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 2);
    EXPECT_EQ(scalar(refusals, QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1);
    EXPECT_EQ(scalar(refusals, QStringLiteral("SELECT COUNT(*) FROM NUMEROS")).toInt(), 0);
}

// What SQLite refuses that no message of the server stands for keeps
// SQLite's own words after the Spanish sentence, for whoever supports the
// shop; a trigger that raises without words gets the constraint's sentence
// (its table named: its triggers write no other).
// A foreign key checked only at the commit (DEFERRABLE INITIALLY DEFERRED)
// refuses the commit; the refusal is told as the statement's that broke it,
// the first of those still unresolved, whether the transaction is the
// connection's or a batch's own, never as an insert where a deletion broke
// it. One that a later statement mended, or that a savepoint undid, is not
// the one named.
TEST_F(SqliteEngineTest, AKeyCheckedAtTheCommitNamesTheStatementThatBrokeIt)
{
    const QString schema = QString::fromLatin1(kSchema)
                           + QStringLiteral("CREATE TABLE STOCKS (IDRUBRO INT REFERENCES RUBROS(IDRUBRO) DEFERRABLE INITIALLY "
                                            "DEFERRED, N INT);"
                                            "INSERT INTO RUBROS VALUES (2, 'Pinturas');"
                                            "INSERT INTO STOCKS VALUES (2, 1);");
    createDb(QStringLiteral("DIFERIDAS"), schema);
    Connection c;
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DIFERIDAS")));
    const QString borrado = QStringLiteral("La instrucción DELETE entró en conflicto con la restricción REFERENCE. El conflicto "
                                           "se produjo en la tabla 'RUBROS': otras filas hacen referencia a las que se borran.");
    const QString alta = QStringLiteral("La instrucción INSERT entró en conflicto con la restricción FOREIGN KEY. El conflicto se "
                                        "produjo en la tabla 'STOCKS': un valor no está en la tabla a la que hace referencia.");
    const struct {
        const char* que;
        std::function<void()> hace;
        QString palabras;
    } casos[] = {
        {"a deletion, the connection's transaction",
         [&] {
             c.BeginTrans();
             c.Execute(QStringLiteral("UPDATE RUBROS SET NOMBRE = 'Pintura' WHERE IDRUBRO = 2"));
             c.Execute(QStringLiteral("DELETE FROM RUBROS WHERE IDRUBRO = 2"));
             c.Execute(QStringLiteral("INSERT INTO RUBROS VALUES (3, 'Otro')"));
             c.CommitTrans();
         },
         borrado},
        {"a deletion, a batch's own transaction",
         [&] {
             c.Execute(QStringLiteral("BEGIN TRANSACTION; DELETE FROM RUBROS WHERE IDRUBRO = 2; COMMIT TRANSACTION"));
         },
         borrado},
        {"an insert, after a deletion mended",
         [&] {
             c.BeginTrans();
             c.Execute(QStringLiteral("DELETE FROM RUBROS WHERE IDRUBRO = 2"));
             c.Execute(QStringLiteral("INSERT INTO RUBROS VALUES (2, 'Pinturas')"));
             c.Execute(QStringLiteral("INSERT INTO STOCKS VALUES (9, 1)"));
             c.CommitTrans();
         },
         alta},
        {"an insert, after a deletion undone",
         [&] {
             c.BeginTrans();
             c.SaveTrans(QStringLiteral("antes"));
             c.Execute(QStringLiteral("DELETE FROM RUBROS WHERE IDRUBRO = 2"));
             c.RollbackTransTo(QStringLiteral("antes"));
             c.Execute(QStringLiteral("INSERT INTO STOCKS VALUES (9, 1)"));
             c.CommitTrans();
         },
         alta},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.que);
        const vb::ErrInfo e = errorOf(k.hace);
        EXPECT_EQ(e.Number, err::IntegrityViolation);
        EXPECT_EQ(e.NativeError, 547);
        EXPECT_EQ(e.Description, k.palabras);
        if (c.engine()->inTransaction())
            c.RollbackTrans();
        EXPECT_EQ(c.Execute(QStringLiteral("SELECT COUNT(*) FROM RUBROS"))(0).Value().toInt(), 2);
    }
    // Whole again before the commit: nothing refused.
    c.BeginTrans();
    c.Execute(QStringLiteral("DELETE FROM RUBROS WHERE IDRUBRO = 2"));
    c.Execute(QStringLiteral("INSERT INTO RUBROS VALUES (2, 'Pinturas')"));
    EXPECT_NO_THROW(c.CommitTrans());
}

TEST_F(SqliteEngineTest, SqlitesOwnWordsFollowTheSentence)
{
    Connection c = openRefusals();
    c.Execute(QStringLiteral("CREATE TABLE NOTAS (N INT)"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(refusals.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER notas_mudas BEFORE INSERT ON NOTAS WHEN NEW.N < 0 "
                           "BEGIN SELECT RAISE(ABORT, ''); END;"
                           "CREATE TRIGGER notas_blancas BEFORE UPDATE ON NOTAS "
                           "BEGIN SELECT RAISE(FAIL, '   '); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    c.Close();
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("ERRORES")));
    c.Execute(QStringLiteral("INSERT INTO NOTAS (N) VALUES (1)"));
    expectRefusals(c, {
        {"SELECT NOMBRE FROM RUBROS ORDER BY NOMBRE COLLATE NADA", err::CommandError, 0, "HY000",
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: no such collation "
         "sequence: NADA"},
        // A mark that would turn the rest of the line around is a blank.
        {"SELECT NOMBRE FROM RUBROS ORDER BY NOMBRE COLLATE \"NA\u202eDA\"", err::CommandError, 0, "HY000",
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: no such collation "
         "sequence: NA DA"},
        {"SELECT ROW_NUMBER() FROM RUBROS", err::CommandError, 0, "HY000",
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: misuse of window "
         "function ROW_NUMBER()"},
        {"SELECT RAISE(IGNORE)", err::CommandError, 0, "HY000",
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: RAISE() may only be "
         "used within a trigger-program"},
        // A trigger that raises with no words of its own.
        {"INSERT INTO NOTAS (N) VALUES (-1)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con una restricción de la base de datos. El conflicto se produjo en "
         "la tabla 'NOTAS'."},
        {"UPDATE NOTAS SET N = 2", err::IntegrityViolation, 547, "23000",
         "La instrucción UPDATE entró en conflicto con una restricción de la base de datos. El conflicto se produjo en "
         "la tabla 'NOTAS'."},
    });
}

// Table and column names that hold dots ("x.y", "a.b") are named whole in
// every message that names them, as the statement or the catalog has them;
// so are names holding a bracket or a quote, whose table takes their length
// checks like any other.
TEST_F(SqliteEngineTest, NamesWithDotsAreNamedWhole)
{
    conn.Execute(QStringLiteral("CREATE TABLE [p]]q] ([a]]b] VARCHAR(3), [c\"d] VARCHAR(3))"));
    conn.Execute(QStringLiteral("CREATE TABLE [x.y] ([k.k] INT NOT NULL PRIMARY KEY, [a.b] VARCHAR(3) NOT NULL, "
                                "[c.d] INT CONSTRAINT [ck.d] CHECK ([c.d] > 0), [u.v] INT UNIQUE, [i.i] INT, "
                                "[r.r] INT REFERENCES RUBROS (IDRUBRO))"));
    conn.Execute(QStringLiteral("CREATE UNIQUE INDEX [ix.i] ON [x.y] ([i.i])"));
    conn.Execute(QStringLiteral("CREATE TABLE [n.n] ([id.id] INTEGER PRIMARY KEY)"));
    conn.Execute(QStringLiteral("CREATE VIEW [v.w] AS SELECT [k.k] FROM [x.y]"));
    conn.Execute(QStringLiteral("INSERT INTO [x.y] ([k.k], [a.b], [c.d], [u.v], [i.i]) VALUES (1, 'abc', 1, 1, 1)"));
    const QString aqui = QDir::toNativeSeparators(file);
    const std::string missingTable = ("No existe la tabla o vista w.v en la base de datos " + aqui + ".").toStdString();
    const std::string missingColumn = ("No existe la columna x.y.nada en la base de datos " + aqui + ".").toStdString();
    const std::string missingInsertColumn
        = ("No existe la columna x.y.e.f en la base de datos " + aqui + ".").toStdString();
    expectRefusals(conn, {
        {"INSERT INTO [x.y] ([k.k], [a.b]) VALUES (2, NULL)", err::IntegrityViolation, 515, "23000",
         "No se puede insertar el valor NULL en la columna 'a.b', tabla 'x.y'; la columna no admite valores NULL. "
         "Error de INSERT."},
        {"INSERT INTO [x.y] ([k.k], [a.b], [c.d]) VALUES (2, 'a', -1)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"ck.d\". El conflicto se produjo en la "
         "tabla 'x.y'."},
        {"INSERT INTO [x.y] ([k.k], [a.b]) VALUES (1, 'a')", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción PRIMARY KEY 'PK_x.y'. No se puede insertar una clave duplicada en el objeto "
         "'x.y': ya hay una fila con el mismo valor en la columna 'k.k'."},
        {"INSERT INTO [x.y] ([k.k], [a.b], [u.v]) VALUES (2, 'a', 1)", err::IntegrityViolation, 2627, "23000",
         "Infracción de la restricción UNIQUE KEY 'UQ_x.y'. No se puede insertar una clave duplicada en el objeto "
         "'x.y': ya hay una fila con el mismo valor en la columna 'u.v'."},
        {"INSERT INTO [x.y] ([k.k], [a.b], [i.i]) VALUES (2, 'a', 1)", err::IntegrityViolation, 2601, "23000",
         "No se puede insertar una fila de clave duplicada en el objeto 'x.y' con el índice único 'ix.i': ya hay una "
         "fila con el mismo valor en la columna 'i.i'."},
        {"UPDATE [x.y] SET [a.b] = 'abcd'", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'x.y', columna 'a.b'."},
        {"INSERT INTO [x.y] ([k.k], [a.b], [r.r]) VALUES (2, 'a', 9)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con la restricción FOREIGN KEY. El conflicto se produjo en la tabla "
         "'x.y': un valor no está en la tabla a la que hace referencia."},
        {"INSERT INTO [n.n] ([id.id]) VALUES ('uno')", err::CommandError, 245, "22018",
         "Error de conversión al insertar en la tabla 'n.n': un valor no es del tipo de datos de su columna."},
        {"INSERT INTO [v.w] ([k.k]) VALUES (3)", err::CommandError, 4405, "42000",
         "La vista 'v.w' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. Error de INSERT."},
        {"CREATE TABLE [x.y] (A INT)", err::CommandError, 2714, "42S01",
         "Ya hay un objeto con el nombre 'x.y' en la base de datos."},
        {"INSERT INTO [x.y] VALUES (1, 2)", err::CommandError, 213, "21S01",
         "El nombre de columna o los valores especificados no corresponden a la definición de la tabla 'x.y'."},
        {"DROP INDEX [ix.nada]", err::CommandError, 3701, "42000",
         "No se puede quitar el índice 'ix.nada' porque no existe."},
        {"SELECT [k.k] FROM [x.y], [v.w]", err::CommandError, 209, "42000", "El nombre de columna 'k.k' es ambiguo."},
        {"SELECT * FROM [w.v]", err::NoSuchTable, 208, "42S02", missingTable.c_str()},
        {"SELECT [x.y].nada FROM [x.y]", err::CommandError, 207, "42S22", missingColumn.c_str()},
        {"INSERT INTO [x.y] ([e.f]) VALUES (1)", err::CommandError, 207, "42S22", missingInsertColumn.c_str()},
        {"INSERT INTO [p]]q] ([a]]b]) VALUES ('abcd')", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'p]q', columna 'a]b'."},
        {"INSERT INTO [p]]q] ([c\"d]) VALUES ('abcd')", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'p]q', columna 'c\"d'."},
    });
}

// A rule of another table that a trigger writes, met by a statement: where
// SQLite's message names no table (a CHECK, a length, a reference), no table
// is named, never the statement's own; a column that takes no Null is named
// with its own table, as the message has it. A trigger that only refuses,
// or one of another statement, leaves the statement's table named.
TEST_F(SqliteEngineTest, AnotherTablesRuleMetThroughATriggerNamesNoTable)
{
    const QString base = createDb(
        QStringLiteral("DISPARA"),
        QStringLiteral(
            "CREATE TABLE RUBROS (IDRUBRO INT PRIMARY KEY);"
            "CREATE TABLE HISTORIA (N INT CONSTRAINT ck_n CHECK (N > 0), "
            "  TEXTO VARCHAR(3) CONSTRAINT len_TEXTO CHECK (length(TEXTO) <= 3), "
            "  IDRUBRO INT REFERENCES RUBROS (IDRUBRO), OBLIGADO INT NOT NULL);"
            "CREATE TABLE V_MA_ARTICULOS (IDARTICULO INT, N INT CONSTRAINT ck_n CHECK (N > 0), "
            "  TEXTO VARCHAR(3) CONSTRAINT len_TEXTO CHECK (length(TEXTO) <= 3), IDRUBRO INT, OBLIGADO INT);"
            "CREATE TRIGGER copia AFTER UPDATE ON V_MA_ARTICULOS BEGIN "
            "  INSERT INTO HISTORIA (N, TEXTO, IDRUBRO, OBLIGADO) VALUES (NEW.N - 10, NEW.TEXTO || 'zz', NEW.IDRUBRO, "
            "  NEW.OBLIGADO); END;"
            "CREATE TRIGGER mira BEFORE INSERT ON V_MA_ARTICULOS WHEN NEW.IDARTICULO = 0 "
            "  BEGIN SELECT RAISE(ABORT, 'no'); END;"
            "CREATE UNIQUE INDEX [ix.doble] ON V_MA_ARTICULOS (IDARTICULO * 2);"
            "INSERT INTO RUBROS VALUES (1);"
            "INSERT INTO V_MA_ARTICULOS VALUES (1, 20, 'a', 1, 1);"));
    Connection c;
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DISPARA")));
    expectRefusals(c, {
        // Through the trigger: HISTORIA's rules.
        {"UPDATE V_MA_ARTICULOS SET N = 5", err::IntegrityViolation, 547, "23000",
         "La instrucción UPDATE entró en conflicto con la restricción CHECK \"ck_n\"."},
        {"UPDATE V_MA_ARTICULOS SET TEXTO = 'ab'", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la columna 'TEXTO'."},
        {"UPDATE V_MA_ARTICULOS SET IDRUBRO = 9", err::IntegrityViolation, 547, "23000",
         "La instrucción UPDATE entró en conflicto con la restricción FOREIGN KEY."},
        {"UPDATE V_MA_ARTICULOS SET OBLIGADO = NULL", err::IntegrityViolation, 515, "23000",
         "No se puede grabar el valor NULL en la columna 'OBLIGADO', tabla 'HISTORIA'; la columna no admite valores "
         "NULL. Error de UPDATE."},
        // The table's own rules, by a statement its only writing trigger does not take.
        {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, N) VALUES (2, -1)", err::IntegrityViolation, 547, "23000",
         "La instrucción INSERT entró en conflicto con la restricción CHECK \"ck_n\". El conflicto se produjo en la "
         "tabla 'V_MA_ARTICULOS'."},
        {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, TEXTO) VALUES (2, 'abcd')", vb::hresult(0x80040E57), 8152, "22001",
         "Los datos de cadena o binarios se truncarían en la tabla 'V_MA_ARTICULOS', columna 'TEXTO'."},
        // A unique index on an expression, which SQLite names alone: its table from the catalog.
        {"INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES (1)", err::IntegrityViolation, 2601, "23000",
         "No se puede insertar una fila de clave duplicada en el objeto 'V_MA_ARTICULOS' con el índice único "
         "'ix.doble'."},
    });
    EXPECT_EQ(scalar(base, QStringLiteral("SELECT COUNT(*) FROM HISTORIA")).toInt(), 0);
}

// A unique index is found in the database's catalog when its key refuses a
// row: inside a transaction the program began, that leaves the transaction
// and the rows written before it as they were.
TEST_F(SqliteEngineTest, AUniqueIndexIsNamedWithoutDisturbingTheTransaction)
{
    Connection c = openRefusals();
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (5, 'Pinturas')"));
    const vb::ErrInfo e = errorOf(
        [&] { c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, BARRAS) VALUES ('A9', '780')")); });
    EXPECT_EQ(e.NativeError, 2601);
    EXPECT_EQ(e.Description, QStringLiteral("No se puede insertar una fila de clave duplicada en el objeto 'ARTICULOS' "
                                            "con el índice único 'IX_ARTICULOS_BARRAS': ya hay una fila con el mismo "
                                            "valor en la columna 'BARRAS'."));
    c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, BARRAS) VALUES ('A9', '781')"));
    c.CommitTrans();
    EXPECT_EQ(scalar(refusals, QStringLiteral("SELECT NOMBRE FROM RUBROS WHERE IDRUBRO = 5")).toString(),
              QStringLiteral("Pinturas"));
    EXPECT_EQ(scalar(refusals, QStringLiteral("SELECT BARRAS FROM ARTICULOS WHERE IDARTICULO = 'A9'")).toString(),
              QStringLiteral("781"));
}

// A table, view or column a statement names and the database lacks keeps the
// server's numbers (208 and 207, which callers test) and is told in Spanish,
// naming it as the statement did and the file it is missing from: the
// connection's own, or the other database's of the same server.
TEST_F(SqliteEngineTest, AMissingTableViewOrColumnIsToldInSpanish)
{
    const QString otra = createDb(QStringLiteral("OTRA"), QStringLiteral("CREATE TABLE T (N INT);"));
    conn.Execute(QStringLiteral("CREATE TABLE VIEJA (A INT, B INT)"));
    conn.Execute(QStringLiteral("CREATE VIEW V_SIN_COLUMNA AS SELECT A, B FROM VIEJA"));
    conn.Execute(QStringLiteral("DROP TABLE VIEJA"));
    conn.Execute(QStringLiteral("CREATE TABLE VIEJA (A INT)"));
    conn.Execute(QStringLiteral("CREATE VIEW V_ROTA AS SELECT IDRUBRO FROM RUBROS_VIEJOS"));
    const QString aqui = QDir::toNativeSeparators(file);
    const QString alli = QDir::toNativeSeparators(otra);
    struct Case {
        const char* sql;
        bool tabla;          // 208, else 207
        QString description;
    } cases[] = {
        {"SELECT * FROM NADA", true, "No existe la tabla o vista NADA en la base de datos " + aqui + "."},
        {"select * from nada with(nolock)", true, "No existe la tabla o vista nada en la base de datos " + aqui + "."},
        {"SELECT * FROM DEMO.dbo.NADA", true, "No existe la tabla o vista NADA en la base de datos " + aqui + "."},
        {"SELECT * FROM OTRA.dbo.NADA", true, "No existe la tabla o vista NADA en la base de datos " + alli + "."},
        {"UPDATE NADA SET X = 1", true, "No existe la tabla o vista NADA en la base de datos " + aqui + "."},
        {"INSERT INTO NADA (X) VALUES (1)", true, "No existe la tabla o vista NADA en la base de datos " + aqui + "."},
        // A view read whose table is not there: the table is named.
        {"SELECT * FROM V_ROTA", true, "No existe la tabla o vista RUBROS_VIEJOS en la base de datos " + aqui + "."},
        {"SELECT NADA FROM ARTICULOS", false, "No existe la columna NADA en la base de datos " + aqui + "."},
        {"SELECT A.NADA FROM ARTICULOS A", false, "No existe la columna A.NADA en la base de datos " + aqui + "."},
        {"SELECT * FROM ARTICULOS WHERE NADA = 1", false, "No existe la columna NADA en la base de datos " + aqui + "."},
        {"INSERT INTO ARTICULOS (NADA) VALUES (1)", false,
         "No existe la columna ARTICULOS.NADA en la base de datos " + aqui + "."},
        {"UPDATE ARTICULOS SET NADA = 1", false, "No existe la columna NADA en la base de datos " + aqui + "."},
        {"SELECT N, NADA FROM OTRA.dbo.T", false, "No existe la columna NADA en la base de datos " + aqui + "."},
        // A view read whose column is not there any more.
        {"SELECT * FROM V_SIN_COLUMNA", false, "No existe la columna B en la base de datos " + aqui + "."},
        // A change of the schema that meets a view whose column is not there.
        {"ALTER TABLE ARTICULOS RENAME TO ARTICULOS2", false, "No existe la columna B en la base de datos " + aqui + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const vb::ErrInfo e = errorOf([&] { conn.Execute(QString::fromLatin1(c.sql)); });
        EXPECT_EQ(e.Number, c.tabla ? err::NoSuchTable : err::CommandError);
        EXPECT_EQ(e.NativeError, c.tabla ? 208 : 207);
        EXPECT_EQ(e.SQLState, c.tabla ? QStringLiteral("42S02") : QStringLiteral("42S22"));
        EXPECT_EQ(e.Description, c.description);
        ASSERT_EQ(conn.errors().Count(), 1);
        EXPECT_EQ(conn.errors()[0].Description, c.description);
        EXPECT_EQ(conn.errors()[0].NativeError, c.tabla ? 208 : 207);
        // The same through a recordset, as the data-access object opens one.
        EXPECT_EQ(errorOf([&] { adotest::openSnapshot(conn, QString::fromLatin1(c.sql)); }).Description, c.description);
        EXPECT_EQ(conn.State(), adStateOpen);
    }
}

// A stored text that is no date is named as a line a box can show: control
// characters (a NUL included) as blanks, a long one cut after 100 characters.
TEST_F(SqliteEngineTest, AnUnreadableDateIsNamedAsALine)
{
    const struct {
        QString texto;
        QString nombrado;
    } casos[] = {
        {QStringLiteral("30/02") + QChar(0) + QStringLiteral("2025"), QStringLiteral("30/02 2025")},
        {QStringLiteral("1\t2\n3"), QStringLiteral("1 2 3")},
        {QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x')) + QChar(0x2026)},
        {QString(100, QChar(0xf1)), QString(100, QChar(0xf1))},
    };
    for (const auto& c : casos) {
        const vb::ErrInfo e = errorOf([&] { conn.Execute(QStringLiteral("SELECT CONVERT(datetime, '") + c.texto + "')"); });
        EXPECT_EQ(e.NativeError, 241) << c.nombrado.toStdString();
        EXPECT_EQ(e.Description, QStringLiteral("No se pudo leer la fecha '") + c.nombrado
                                     + QStringLiteral("': no es una fecha válida."));
    }
}

// Another program's lock, met past the busy wait wherever the engine takes
// one (a read, a write, the commit, a database it attaches, the opening): the
// server's lock-wait time-out, never a lost connection. The session and its
// transaction stay, so the same step succeeds once the lock is gone.
TEST_F(SqliteEngineTest, ALockHeldElsewhereIsTheLockWaitTimeout)
{
    using testsupport::BloqueoAjeno;
    const testsupport::EsperaDeBloqueo espera(20);
    const QString otra = createDb(QStringLiteral("OTRA"), QStringLiteral("CREATE TABLE T (N INT); INSERT INTO T VALUES (7);"));
    const auto esBloqueo = [&](const vb::ErrInfo& e, const char* donde) {
        EXPECT_EQ(e.Number, vb::hresult(0x80040E31)) << donde;
        EXPECT_EQ(e.SQLState, QStringLiteral("HYT00")) << donde;
        EXPECT_EQ(e.NativeError, 1222) << donde;
        EXPECT_EQ(e.Description, QString::fromUtf8(testsupport::kDatosEnUso)) << donde;
        EXPECT_EQ(conn.State(), adStateOpen) << donde;
        EXPECT_FALSE(conn.TransactionLost()) << donde;
        ASSERT_EQ(conn.errors().Count(), 1) << donde;
        EXPECT_EQ(conn.errors().Item(0).NativeError, 1222) << donde;
    };
    const auto filas = [&] { return scalar(file, QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(); };
    const QString alta = QStringLiteral("INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (%1, 'x')");

    {   // A read of a file another program holds whole.
        BloqueoAjeno otro(file, BloqueoAjeno::Exclusivo);
        esBloqueo(errorOf([&] { conn.Execute(QStringLiteral("SELECT * FROM ARTICULOS")); }), "read");
        otro.libera();
        EXPECT_EQ(conn.Execute(QStringLiteral("SELECT * FROM ARTICULOS")).RecordCount(), 1);
    }
    {   // A write while another program writes.
        BloqueoAjeno otro(file, BloqueoAjeno::Escritura);
        esBloqueo(errorOf([&] { conn.Execute(alta.arg(2)); }), "write");
        otro.libera();
        conn.Execute(alta.arg(2));
        EXPECT_EQ(filas(), 2);
    }
    {   // A write inside a transaction and after a savepoint: the transaction
        // goes on, the savepoint can be gone back to.
        conn.BeginTrans();
        conn.Execute(alta.arg(3));
        conn.SaveTrans(QStringLiteral("p1"));
        conn.Execute(alta.arg(4));
        conn.RollbackTransTo(QStringLiteral("p1"));
        conn.CommitTrans();   // only 3
        conn.BeginTrans();
        BloqueoAjeno otro(file, BloqueoAjeno::Lectura);
        conn.Execute(alta.arg(5));
        // The commit, while another program reads.
        esBloqueo(errorOf([&] { conn.CommitTrans(); }), "commit");
        ASSERT_NE(conn.engine(), nullptr);
        EXPECT_TRUE(conn.engine()->inTransaction());
        otro.libera();
        conn.CommitTrans();
        EXPECT_EQ(filas(), 4);
    }
    {   // The commit of a transaction the statements opened.
        conn.Execute(QStringLiteral("BEGIN TRANSACTION \r\r\r") + alta.arg(6) + QStringLiteral("\r"));
        BloqueoAjeno otro(file, BloqueoAjeno::Lectura);
        esBloqueo(errorOf([&] { conn.Execute(QStringLiteral("COMMIT TRANSACTION")); }), "COMMIT TRANSACTION");
        otro.libera();
        conn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        EXPECT_EQ(filas(), 5);
    }
    {   // Another database of the server, attached by the statement.
        BloqueoAjeno otro(otra, BloqueoAjeno::Exclusivo);
        esBloqueo(errorOf([&] { conn.Execute(QStringLiteral("SELECT N FROM OTRA.dbo.T")); }), "attach");
        otro.libera();
        EXPECT_EQ(conn.Execute(QStringLiteral("SELECT N FROM OTRA.dbo.T"))("N").Value().toInt(), 7);
    }
    {   // Opening the database.
        Connection nueva;
        BloqueoAjeno otro(file, BloqueoAjeno::Exclusivo);
        const vb::ErrInfo e = errorOf([&] { nueva.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO"))); });
        EXPECT_EQ(e.NativeError, 1222);
        EXPECT_EQ(e.SQLState, QStringLiteral("HYT00"));
        EXPECT_EQ(nueva.State(), adStateClosed);
        otro.libera();
        nueva.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
        EXPECT_EQ(nueva.State(), adStateOpen);
    }
}

TEST_F(SqliteEngineTest, HeldReadsShareOneReadAndLetItGoBeforeAnythingElse)
{
    // Another program's write, without waiting: SQLITE_BUSY while this
    // connection keeps its read.
    const auto escribeAfuera = [&](int rubro) {
        sqlite3* otro = nullptr;
        sqlite3_open(file.toUtf8().constData(), &otro);
        const QByteArray sql = QStringLiteral("INSERT INTO RUBROS VALUES (%1, 'afuera')").arg(rubro).toUtf8();
        const int rc = sqlite3_exec(otro, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(otro);
        return rc;
    };
    const QString lee = QStringLiteral("SELECT IDARTICULO, STOCK FROM ARTICULOS WHERE IDARTICULO = 'A1'");
    conn.Execute(lee);
    EXPECT_EQ(escribeAfuera(10), SQLITE_OK) << "nothing kept without the guard";
    {
        const HeldReads lecturas(conn);
        for (int vez = 0; vez < 3; ++vez) {
            Recordset rs = conn.Execute(lee);
            EXPECT_EQ(rs("STOCK").Value().toInt(), 5);
        }
        EXPECT_EQ(escribeAfuera(11), SQLITE_BUSY) << "reads share one read";
        // A write of its own: the read let go first, the write committed.
        conn.Execute(QStringLiteral("INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (2, 'propio')"));
        EXPECT_EQ(scalar(file, QStringLiteral("SELECT NOMBRE FROM RUBROS WHERE IDRUBRO = 2")).toString(),
                  QStringLiteral("propio"));
        EXPECT_EQ(escribeAfuera(12), SQLITE_OK);
        // A failure lets it go.
        conn.Execute(lee);
        EXPECT_EQ(escribeAfuera(13), SQLITE_BUSY);
        EXPECT_NE(errorOf([&] { conn.Execute(QStringLiteral("SELECT * FROM NO_EXISTE")); }).Number, 0);
        EXPECT_EQ(escribeAfuera(14), SQLITE_OK);
        // So does a transaction, and nothing is kept inside it: what holds
        // the others' writes off meanwhile is the transaction's own write
        // lock, taken as it begins, and nothing is left once it ends.
        conn.Execute(lee);
        conn.BeginTrans();
        EXPECT_EQ(escribeAfuera(15), SQLITE_BUSY);
        conn.Execute(lee);
        conn.CommitTrans();
        EXPECT_EQ(escribeAfuera(15), SQLITE_OK);
        EXPECT_EQ(escribeAfuera(16), SQLITE_OK);
        conn.Execute(lee);
    }
    EXPECT_EQ(escribeAfuera(17), SQLITE_OK) << "let go when the guard ends";
    conn.Execute(lee);
    EXPECT_EQ(escribeAfuera(18), SQLITE_OK);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 9);
    {   // Closed while keeping a read.
        const HeldReads lecturas(conn);
        conn.Execute(lee);
        conn.Close();
        EXPECT_EQ(escribeAfuera(19), SQLITE_OK);
    }
}

TEST_F(SqliteEngineTest, CommandTimeoutStopsALongStatement)
{
    conn.setCommandTimeout(1);
    const vb::ErrInfo e = errorOf([&] {
        conn.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                    "SELECT COUNT(*) FROM n"));
    });
    EXPECT_EQ(e.Number, vb::hresult(0x80040E31));
    EXPECT_EQ(e.SQLState, QStringLiteral("HYT00"));
    EXPECT_EQ(e.Description, QStringLiteral("Tiempo de espera agotado: la instrucción tardó más de lo permitido y se "
                                            "canceló."));
    conn.setCommandTimeout(30);
    conn.Execute(QStringLiteral("SELECT 1"));
}

TEST_F(SqliteEngineTest, QuotesAndCommentMarksInDataNeverBreakAStatement)
{
    const QStringList texts = {QStringLiteral("O'Brien"), QStringLiteral("a--b"), QStringLiteral("/*x*/"),
                               QStringLiteral("';--"), QStringLiteral("x;y")};
    int id = 10;
    for (const QString& t : texts) {
        const QString quoted = testsupport::literalSql(t);
        long n = 0;
        conn.Execute(QStringLiteral("INSERT INTO RUBROS (IDRUBRO, NOMBRE) VALUES (%1, %2)").arg(id).arg(quoted), &n);
        EXPECT_EQ(n, 1) << t.toStdString();
        Recordset rs = conn.Execute(QStringLiteral("SELECT IDRUBRO FROM RUBROS WHERE NOMBRE = %1").arg(quoted));
        ASSERT_FALSE(rs.Eof()) << t.toStdString();
        EXPECT_EQ(rs("IDRUBRO").Value().toInt(), id);
        ++id;
    }
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1 + texts.size());
}

TEST_F(SqliteEngineTest, RegisteredProceduresAndFunctions)
{
    QVariantList seen;
    registerProcedure(QStringLiteral("dbo.PR_Prueba"), [&](SqliteEngine& engine, const QVariantList& args) {
        seen = args;
        QVector<StatementResult> out;
        out << engine.runSql(QStringLiteral("UPDATE ARTICULOS SET STOCK = STOCK + ?"), {args.value(1)});
        out << engine.runSql(QStringLiteral("SELECT IDARTICULO, STOCK, ? AS QUIEN FROM ARTICULOS"), {args.value(0)});
        return out;
    });
    long n = 0;
    Recordset rs = conn.Execute(QStringLiteral("exec pr_prueba 'O''Brien', 2"), &n);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(seen[1].toInt(), 2);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs("STOCK").Value().toInt(), 7);
    EXPECT_EQ(rs("QUIEN").Value().toString(), QStringLiteral("O'Brien"));
    unregisterProcedure(QStringLiteral("PR_PRUEBA"));
    EXPECT_EQ(errorOf([&] { conn.Execute(QStringLiteral("exec pr_prueba 'x', 1")); }).NativeError, 2812);

    // A function registered while the connection is open is there on its next statement.
    registerScalarFunction(QStringLiteral("DBO.FN_FMT_PRUEBA"), 2, [](const QVariantList& a) -> QVariant {
        if (a[0].isNull())
            return QVariant();
        return a[0].toString().rightJustified(a[1].toInt(), QLatin1Char(' '));
    });
    Recordset f = conn.Execute(QStringLiteral("SELECT FN_FMT_PRUEBA('A1', 5) AS C, FN_FMT_PRUEBA(NULL, 5) AS N"));
    EXPECT_EQ(f("C").Value().toString(), QStringLiteral("   A1"));
    EXPECT_TRUE(f("N").Value().isNull());
}

TEST_F(SqliteEngineTest, OtherDatabasesOfTheServerAreAttachedOnDemand)
{
    createDb(QStringLiteral("Stock2"), QStringLiteral("CREATE TABLE SALDOS (ID INT PRIMARY KEY, CANT MONEY);"
                                                      "INSERT INTO SALDOS VALUES (1, 2.5);"));
    auto* engine = dynamic_cast<SqliteEngine*>(conn.engine());
    ASSERT_NE(engine, nullptr);
    tsql::Statement st;
    st.sql = QStringLiteral("SELECT CANT FROM STOCK2.SALDOS");
    st.databases = {QStringLiteral("STOCK2")};
    QVector<StatementResult> r = engine->run({st});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].rows.cell(0, 0).toDouble(), 2.5);
    EXPECT_EQ(r[0].rows.columns.value(0).baseTable, QStringLiteral("SALDOS"));
    EXPECT_EQ(r[0].rows.columns.value(0).baseSchema, QStringLiteral("STOCK2"));
    r = engine->run({st});   // attached once, kept
    EXPECT_EQ(r[0].rows.rowCount(), 1);

    // Edits of its rows go back to that database.
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM STOCK2.SALDOS"), conn, adOpenDynamic, adLockOptimistic);
    rs(QStringLiteral("CANT")).setValue(4);
    rs.Update();
    EXPECT_EQ(scalar(dataDir() + QStringLiteral("/Stock2.db"), QStringLiteral("SELECT CANT FROM SALDOS")).toDouble(), 4.0);

    st.databases = {QStringLiteral("NOESTA")};
    EXPECT_EQ(errorOf([&] { engine->run({st}); }).NativeError, 911);
}

TEST_F(SqliteEngineTest, DefaultDatabaseSwitchesWithinTheServer)
{
    createDb(QStringLiteral("OTRA"), QStringLiteral("CREATE TABLE SOLO_OTRA (X INT);"));
    conn.setDefaultDatabase(QStringLiteral("demo"));
    EXPECT_EQ(conn.DefaultDatabase(), QStringLiteral("DEMO"));
    conn.setDefaultDatabase(QStringLiteral("otra"));
    EXPECT_EQ(conn.DefaultDatabase(), QStringLiteral("otra"));
    conn.Execute(QStringLiteral("SELECT * FROM SOLO_OTRA"));
    const vb::ErrInfo e = errorOf([&] { conn.setDefaultDatabase(QStringLiteral("NADA")); });
    EXPECT_EQ(e.NativeError, 911);
    EXPECT_EQ(conn.errors().Count(), 1);
}

// Comments end where the server ends them: nothing the server reads as a
// comment runs on the embedded engine. A bracketed name may hold "]]".
TEST_F(SqliteEngineTest, CommentsAndNamesReadAsTheServerReadsThem)
{
    const char* batches[] = {
        "SELECT COUNT(*) FROM RUBROS /* a /* b */ ; DELETE FROM RUBROS; -- */",
        "SELECT COUNT(*) FROM RUBROS /* /* */ DELETE FROM RUBROS /* */ */",
        "SELECT COUNT(*) FROM RUBROS -- x\r DELETE FROM RUBROS",
        "SELECT COUNT(*) FROM RUBROS -- x /*\n/* -- */",
    };
    for (const char* b : batches) {
        Recordset rs = conn.Execute(QString::fromLatin1(b));
        ASSERT_FALSE(rs.Eof()) << b;
        EXPECT_EQ(rs.fields().Item(0).Value().toInt(), 1) << b;
        EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM RUBROS")).toInt(), 1) << b;
    }
    // The server's statement after a comment on its own line still runs.
    conn.Execute(QStringLiteral("/* a /* b */ c */ UPDATE RUBROS SET NOMBRE = 'x' -- y\nUPDATE RUBROS SET NOMBRE = 'z'"));
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT NOMBRE FROM RUBROS")).toString(), QStringLiteral("z"));

    conn.Execute(QStringLiteral("CREATE TABLE [a]]b] ([c]]\"d] INT)"));
    conn.Execute(QStringLiteral("INSERT INTO [a]]b] ([c]]\"d]) VALUES (7)"));
    Recordset rs = conn.Execute(QStringLiteral("SELECT [c]]\"d] FROM [a]]b]"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.fields().Item(0).Name(), QStringLiteral("c]\"d"));
    EXPECT_EQ(rs.fields().Item(0).Value().toInt(), 7);
}

// A day-first text is a date only where the server reads one: in a date
// column, compared with one, in CONVERT/CAST and the date functions. Texts,
// codes and notes that look like dates come back byte for byte.
TEST_F(SqliteEngineTest, DayFirstTextsAreDatesOnlyInDateColumns)
{
    conn.Execute(QStringLiteral(
        "CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), VALOR varchar(255), FECHA datetime);"
        "CREATE TABLE MOV (ID int, NOTA text, FECHA datetime);"
        "CREATE VIEW V_MOV AS SELECT ID, NOTA, FECHA AS FechaMov FROM MOV"));
    conn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, FECHA) VALUES ('INICIOACT', '01/01/2000', "
                                "'01/01/2000')"));
    conn.Execute(QStringLiteral("INSERT INTO MOV SELECT 1, '02/01/2000', '02/01/2000' UNION ALL SELECT 2, VALOR, "
                                "FECHA FROM TA_CONFIGURACION"));
    conn.Execute(QStringLiteral("INSERT INTO MOV (ID, FECHA, NOTA) VALUES (3, '31/12/2023 23:59:58', '31/12/2023')"));
    const QString db = file;
    auto raw = [&](const QString& sql) { return scalar(db, sql).toString(); };
    EXPECT_EQ(raw(QStringLiteral("SELECT VALOR || '|' || FECHA FROM TA_CONFIGURACION")),
              QStringLiteral("01/01/2000|2000-01-01 00:00:00"));
    EXPECT_EQ(raw(QStringLiteral("SELECT group_concat(NOTA || '|' || FECHA, ';') FROM MOV")),
              QStringLiteral("02/01/2000|2000-01-02 00:00:00;01/01/2000|2000-01-01 00:00:00;"
                             "31/12/2023|2023-12-31 23:59:58"));

    // UPDATE ... SET, then the comparisons (the second run of each text
    // takes the cached rewrite and statement).
    conn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '05/06/2001', FECHA = '05/06/2001 10:00' WHERE "
                                "CLAVE = 'INICIOACT'"));
    Recordset rs = conn.Execute(QStringLiteral("SELECT VALOR, FECHA FROM TA_CONFIGURACION"));
    EXPECT_EQ(rs("VALOR").Value(), QVariant(QStringLiteral("05/06/2001")));
    EXPECT_EQ(rs("FECHA").Value().toDateTime(), QDateTime(QDate(2001, 6, 5), QTime(10, 0)));
    struct Count {
        const char* sql;
        int rows;
    } counts[] = {
        {"SELECT COUNT(*) FROM TA_CONFIGURACION WHERE VALOR = '05/06/2001' AND CLAVE = 'INICIOACT'", 1},
        {"SELECT COUNT(*) FROM TA_CONFIGURACION WHERE FECHA > '05/06/2001' AND CLAVE = 'INICIOACT'", 1},
        {"SELECT COUNT(*) FROM MOV WHERE NOTA IN ('02/01/2000', '31/12/2023')", 2},
        {"SELECT COUNT(*) FROM MOV WHERE FECHA IN ('02/01/2000', '31/12/2023 23:59:58')", 2},
        {"SELECT COUNT(*) FROM MOV WHERE FECHA BETWEEN '01/01/2000' AND '02/01/2000 23:59'", 2},
        {"SELECT COUNT(*) FROM MOV WHERE NOTA BETWEEN '01/01/2000' AND '02/01/2000'", 2},
        {"SELECT COUNT(*) FROM V_MOV v WHERE v.FechaMov < '01/01/2001' AND v.NOTA <> '01/01/2000'", 1},
        {"SELECT COUNT(*) FROM MOV WHERE DATEDIFF(day, '01/01/2000', FECHA) = 1", 1},
        {"SELECT COUNT(*) FROM MOV WHERE DATEADD(day, 1, FECHA) = '03/01/2000'", 1},
        {"SELECT COUNT(*) FROM MOV WHERE FECHA = CONVERT(datetime, '02/01/2000', 103)", 1},
        {"SELECT COUNT(*) FROM MOV WHERE FECHA = CAST('31/12/2023 23:59:58' AS datetime)", 1},
        {"SELECT COUNT(*) FROM MOV WHERE ID = 1 AND CONVERT(varchar(10), FECHA, 103) = NOTA", 1},
    };
    // A function the database declares to return a date.
    registerScalarFunction(QStringLiteral("FN_DIA_PRUEBA"), 1, [](const QVariantList& a) -> QVariant {
        return a.value(0).toString().left(10) + QStringLiteral(" 00:00:00");
    }, QStringLiteral("DATETIME"));
    EXPECT_EQ(conn.Execute(QStringLiteral("SELECT COUNT(*) FROM MOV WHERE dbo.FN_DIA_PRUEBA(FECHA) = '31/12/2023'"))
                  .fields().Item(0).Value().toInt(),
              1);
    for (const Count& c : counts)
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(conn.Execute(QString::fromUtf8(c.sql)).fields().Item(0).Value().toInt(), c.rows) << c.sql;
    // The statement log keeps the text as the suite wrote it.
    EXPECT_TRUE(conn.statementLog().contains(QString::fromUtf8(counts[1].sql)));

    // A rewrite made for one schema is not used for another: the column
    // becomes a date column through another connection.
    const QString probe = QStringLiteral("SELECT COUNT(*) FROM CAMBIA WHERE D = '01/01/2000'");
    conn.Execute(QStringLiteral("CREATE TABLE CAMBIA (D varchar(20)); INSERT INTO CAMBIA VALUES ('01/01/2000')"));
    EXPECT_EQ(conn.Execute(probe).fields().Item(0).Value().toInt(), 1);
    Connection other = openDemo();
    other.Execute(QStringLiteral("DROP TABLE CAMBIA; CREATE TABLE CAMBIA (D datetime); INSERT INTO CAMBIA VALUES "
                                 "('01/01/2000')"));
    EXPECT_EQ(raw(QStringLiteral("SELECT D FROM CAMBIA")), QStringLiteral("2000-01-01 00:00:00"));
    EXPECT_EQ(conn.Execute(probe).fields().Item(0).Value().toInt(), 1);
}

// A code holding a NUL (a scanner's control character) is an ordinary
// value: looked up it is not found, stored it comes back whole; a NUL
// outside a literal is an ordinary error of the statement, never the
// unspecified failure that stands for a lost link, and never runs in part.
TEST_F(SqliteEngineTest, NulInsideALiteralIsPartOfTheText)
{
    const QString nul(QChar(0));
    const QString code = QStringLiteral("A") + nul + QStringLiteral("1");
    Recordset rs = conn.Execute(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO = '") + code + QLatin1Char('\''));
    EXPECT_TRUE(rs.Eof());
    rs = conn.Execute(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE IDARTICULO LIKE '%") + nul
                      + QStringLiteral("%' OR IDARTICULO IN ('A") + nul + QStringLiteral("')"));
    EXPECT_EQ(rs.fields().Item(0).Value().toInt(), 0);

    const QString stored = nul + QStringLiteral("x") + nul + nul + QStringLiteral("y'z") + nul;
    QString quoted = stored;
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    conn.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('") + code
                 + QStringLiteral("', '") + quoted + QStringLiteral("') /* ") + nul + QStringLiteral(" */"));
    rs = conn.Execute(QStringLiteral("SELECT DESCRIPCION, LEN(IDARTICULO) FROM ARTICULOS WHERE IDARTICULO = '") + code
                      + QLatin1Char('\''));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.fields().Item(0).Value().toString(), stored);
    EXPECT_EQ(rs.fields().Item(1).Value().toInt(), 3);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT hex(DESCRIPCION) FROM ARTICULOS WHERE CODIGO IS NULL")).toString(),
              QStringLiteral("0078000079277A00"));

    // Outside a literal: refused whole (the DELETE would otherwise lose its WHERE).
    const vb::ErrInfo e = errorOf(
        [&] { conn.Execute(QStringLiteral("DELETE FROM ARTICULOS ") + nul + QStringLiteral(" WHERE IDARTICULO = 'x'")); });
    EXPECT_EQ(e.Number, err::CommandError);
    EXPECT_EQ(e.NativeError, 102);
    EXPECT_EQ(e.Description, QStringLiteral("Sintaxis incorrecta cerca de 'ARTICULOS'."));
    EXPECT_EQ(conn.State(), adStateOpen);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 2);
    EXPECT_EQ(errorOf([&] { conn.Execute(QStringLiteral("SELECT [a") + nul + QStringLiteral("b] FROM ARTICULOS")); })
                  .NativeError,
              102);
}

// A conversion to a decimal is a column of that type, read as a DECIMAL(p,s)
// table column is: its scale goes with it, whichever road the statement takes
// (the select list of a paged query, a shaped WHERE, IFNULL around it).
TEST_F(SqliteEngineTest, ConversionsToADecimalKeepTheirScale)
{
    conn.Execute(QStringLiteral("CREATE TABLE IMPORTES (ID INT PRIMARY KEY, CODIGO VARCHAR(5), MONTO DECIMAL(18,4), "
                                "PRECIO FLOAT)"));
    conn.Execute(QStringLiteral("INSERT INTO IMPORTES VALUES (1, 'a', 31.5, 31.5)"));
    conn.Execute(QStringLiteral("INSERT INTO IMPORTES VALUES (2, 'b', NULL, 7)"));
    struct Caso {
        const char* sql;
        int type;
        int precision;
        int scale;
        QVariant first;   // value of the column named X on the first row
    };
    const Caso casos[] = {
        {"SELECT CONVERT(Decimal(14,2), PRECIO) AS X FROM IMPORTES ORDER BY ID", adNumeric, 14, 2, 31.5},
        {"SELECT CAST(PRECIO AS decimal(15,2)) X FROM IMPORTES ORDER BY ID", adNumeric, 15, 2, 31.5},
        {"SELECT ID, ISNULL(CAST(MONTO AS decimal(15,2)),0) AS X FROM IMPORTES ORDER BY ID DESC", adNumeric, 15, 2, 0.0},
        {"SELECT  [ID], CONVERT(Decimal(14,2),[PRECIO]) AS [X] FROM (SELECT ROW_NUMBER() OVER (ORDER BY ID) AS Fila, * "
         "FROM IMPORTES) AS Paginacion where Fila BETWEEN 1 AND 10 ORDER BY ID DESC",
         adNumeric, 14, 2, 7.0},
        {"SELECT CONVERT(numeric(10,3), 2.5) AS X FROM IMPORTES WHERE CODIGO = 'b'", adNumeric, 10, 3, 2.5},
        {"SELECT CONVERT(decimal(14,2), PRECIO) * 2 AS X FROM IMPORTES ORDER BY ID", adDouble, 0, 0, 63.0},
        {"SELECT CONVERT(int, PRECIO) AS X FROM IMPORTES ORDER BY ID", adInteger, 0, 0, 31},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        Recordset rs = conn.Execute(QString::fromLatin1(c.sql));
        const Field x = rs(QStringLiteral("X"));
        EXPECT_EQ(x.Type(), c.type);
        if (c.type == adNumeric) {
            EXPECT_EQ(x.Precision(), c.precision);
            EXPECT_EQ(x.NumericScale(), c.scale);
            EXPECT_EQ(x.Value().typeId(), QMetaType::Double);
        }
        EXPECT_EQ(x.Value().toDouble(), c.first.toDouble());
    }
}

// A shop left with a write to undo (its journal beside it, "hot") where
// nothing may be written (a read-only file system, or a folder and file
// without write permission): SQLite cannot roll the write back, and the
// program says so in Spanish, naming the file: a read-only shop that needs
// its journal rolled back, never a lost network.
TEST_F(SqliteEngineTest, AHotJournalWhereNothingMayBeWrittenIsToldAsSuch)
{
    // The file and its journal as a program left them, in the middle of a write.
    QByteArray base;
    QByteArray diario;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        // A write larger than the connection's cache: pages go to the file
        // before the commit, so the journal is synced and hot.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; CREATE TABLE RELLENO (X TEXT); BEGIN; "
                               "UPDATE ARTICULOS SET STOCK = 7; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < 2000) INSERT INTO RELLENO SELECT printf('%0100d', i) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        base = testsupport::readFile(file);
        diario = testsupport::readFile(file + QStringLiteral("-journal"));
        sqlite3_close(db);
    }
    conn.Close();
    ASSERT_FALSE(diario.isEmpty());

    testsupport::CarpetaChica chica(512);
    testsupport::ScratchDir sinPermiso;
    QString carpeta;
    if (chica.montada()) {
        carpeta = chica.path();
        ASSERT_TRUE(testsupport::writeFile(carpeta + QStringLiteral("/DEMO.db"), base));
        ASSERT_TRUE(testsupport::writeFile(carpeta + QStringLiteral("/DEMO.db-journal"), diario));
        ASSERT_TRUE(chica.soloLectura());
    } else if (!testsupport::escribeSinPermiso()) {
        carpeta = sinPermiso.path();
        ASSERT_TRUE(testsupport::writeFile(carpeta + QStringLiteral("/DEMO.db"), base));
        ASSERT_TRUE(testsupport::writeFile(carpeta + QStringLiteral("/DEMO.db-journal"), diario));
        for (const char* f : {"/DEMO.db", "/DEMO.db-journal"})
            QFile::setPermissions(carpeta + QLatin1String(f), QFileDevice::ReadOwner);
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else {
        GTEST_SKIP() << "no read-only place here: " << chica.porque().toStdString();
    }
    const QString ruta = carpeta + QStringLiteral("/DEMO.db");
    Connection c;
    const vb::ErrInfo e = errorOf([&] {
        c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + ruta + QStringLiteral(";"));
    });
    QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(e.Description,
              QStringLiteral("La base de datos %1 quedó con una escritura sin terminar, que se deshace con su diario %1-journal, "
                             "y está donde no se puede escribir: no se puede abrir así. Ábrala donde se pueda escribir "
                             "(o dé permiso de escritura a su carpeta) para que se recupere.")
                  .arg(QDir::toNativeSeparators(ruta)));
    EXPECT_EQ(e.SQLState, QStringLiteral("HY000"));
    EXPECT_NE(e.NativeError, 11);
    EXPECT_EQ(c.State(), adStateClosed);
}

namespace {

// A database of one table T (X TEXT) holding `filas` texts of 1,000
// characters, made with plain SQLite at `ruta`.
void creaBaseT(const QString& ruta, int filas = 1)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta).constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("PRAGMA journal_mode = DELETE; CREATE TABLE T (X TEXT); "
                                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO T SELECT printf('%01000d', i) FROM n")
                               .arg(filas)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QString jet(const QString& ruta)
{
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + ruta + QStringLiteral(";");
}

// One INSERT of `filas` texts of 1,000 characters: new pages of the file.
QString altaGrande(int filas = 200)
{
    QStringList valores;
    for (int i = 0; i < filas; ++i)
        valores << QStringLiteral("('%1')").arg(i, 1000, 10, QLatin1Char('0'));
    return QStringLiteral("INSERT INTO T (X) VALUES ") + valores.join(QStringLiteral(", "));
}

const QString kAltaChica = QStringLiteral("INSERT INTO T (X) VALUES ('chica')");

} // namespace

// What the file of a database cannot do (be written, take more on its disk,
// be read, have its journal made) is told in Spanish, naming the file, with
// the server's kind of failure: a write to a read-only database (3906) or to
// a full file group (1105) is a failed statement; a file that cannot be read
// or whose journal cannot be made is a connection lost, as a share gone.
TEST_F(SqliteEngineTest, WhatTheFileOfADatabaseCannotDoIsToldInSpanishNamingIt)
{
    const auto soloLectura = [](const QString& r) {
        return QStringLiteral("No se puede grabar en la base de datos %1: el archivo es de solo lectura o está en un "
                              "disco o carpeta donde no se puede escribir.")
            .arg(QDir::toNativeSeparators(r));
    };
    const auto movida = [](const QString& r) {
        return QStringLiteral("No se puede grabar en la base de datos %1: el archivo fue movido o borrado mientras el "
                              "programa lo tenía abierto.")
            .arg(QDir::toNativeSeparators(r));
    };
    const auto llena = [](const QString& r) {
        return QStringLiteral("No se puede grabar en la base de datos %1: no queda lugar en el disco.")
            .arg(QDir::toNativeSeparators(r));
    };
    const auto falla = [](const QString& r) {
        return QStringLiteral("No se pudo leer o grabar la base de datos %1: falló el disco o la red.")
            .arg(QDir::toNativeSeparators(r));
    };
    const auto sinDiario = [](const QString& r) {
        return QStringLiteral("No se pudo leer o grabar la base de datos %1: no se pudo crear su diario o un archivo "
                              "temporal (su carpeta no está o no se puede escribir en ella).")
            .arg(QDir::toNativeSeparators(r));
    };
    enum Lugar { Carpeta, SoloLectura, Llena };
    const struct Caso {
        const char* caso;
        Lugar lugar;
        std::function<void(const QString&)> antesDeAbrir;   // done to the file's place before the opening
        std::function<void(const QString&)> abierta;        // ... once it is open
        QString sql;                                        // empty: the opening fails
        std::function<QString(const QString&)> texto;
        long numero;
        const char* estado;
        long nativo;
    } casos[] = {
        {"a read-only medium", SoloLectura, {}, {}, kAltaChica, soloLectura, err::CommandError, "HY000", 3906},
        {"moved while open", Carpeta, {},
         [](const QString& r) { ASSERT_TRUE(QFile::rename(r, r + QStringLiteral(".movida"))); }, kAltaChica, movida,
         err::CommandError, "HY000", 3906},
        {"a full disk", Llena, {}, {}, altaGrande(), llena, err::CommandError, "HY000", 1105},
        {"a read the disk fails", Carpeta, {},
         [](const QString& r) { ASSERT_TRUE(QDir().mkdir(r + QStringLiteral("-journal"))); },
         QStringLiteral("SELECT COUNT(*) FROM T"), falla, err::Unspecified, "08S01", 11},
        {"the same, at the opening", Carpeta,
         [](const QString& r) { ASSERT_TRUE(QDir().mkdir(r + QStringLiteral("-journal"))); }, {}, QString(), falla,
         err::Unspecified, "08S01", 11},
        {"a journal whose folder is gone", Carpeta, {},
         [](const QString& r) {
             ASSERT_TRUE(QFile::link(QStringLiteral("/no/existe/diario"), r + QStringLiteral("-journal")));
         },
         kAltaChica, sinDiario, err::Unspecified, "08S01", 11},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        testsupport::ScratchDir carpeta;
        std::optional<testsupport::CarpetaChica> chica;
        QString lugar = carpeta.path();
        if (c.lugar != Carpeta) {
            chica.emplace(c.lugar == Llena ? 256 : 1024);
            // Without a file system of its own, a read-only file does, where
            // permissions hold (not for root).
            if (!chica->montada() && (c.lugar == Llena || testsupport::escribeSinPermiso())) {
                std::cout << "skipped: " << c.caso << ": " << chica->porque().toStdString() << std::endl;
                continue;
            }
            if (chica->montada())
                lugar = chica->path();
        }
        const QString ruta = lugar + QStringLiteral("/CASO.db");
        creaBaseT(ruta);
        if (c.lugar == Llena)
            chica->llena(16 * 1024);
        if (c.lugar == SoloLectura) {
            if (chica->montada())
                ASSERT_TRUE(chica->soloLectura());
            else
                QFile::setPermissions(ruta, QFileDevice::ReadOwner);
        }
        if (c.antesDeAbrir)
            c.antesDeAbrir(ruta);
        Connection cn;
        vb::ErrInfo e;
        if (c.sql.isEmpty()) {
            e = errorOf([&] { cn.Open(jet(ruta)); });
        } else {
            cn.Open(jet(ruta));
            if (c.abierta)
                c.abierta(ruta);
            e = errorOf([&] { cn.Execute(c.sql); });
            ASSERT_EQ(cn.errors().Count(), 1);
            EXPECT_EQ(cn.errors()[0].Description, e.Description);
        }
        EXPECT_EQ(e.Description, c.texto(ruta));
        EXPECT_EQ(e.Number, c.numero);
        EXPECT_EQ(e.SQLState, QString::fromLatin1(c.estado));
        EXPECT_EQ(e.NativeError, c.nativo);
        if (cn.State() == adStateOpen)
            cn.Close();
        QFile::remove(ruta + QStringLiteral("-journal"));
        QDir().rmdir(ruta + QStringLiteral("-journal"));
    }
}

// A commit the disk cannot take (full, or failing to write) is rolled back by
// SQLite on its own: the session counts no transaction after it, so the next
// one begins (never "Only one transaction can be active on this session.")
// and nothing of the failed one is kept; one begun by statement text is gone
// the same way.
TEST_F(SqliteEngineTest, ACommitTheDiskCannotTakeLeavesNoTransactionOpen)
{
    testsupport::CarpetaChica chica(512);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    const QString llena = chica.file(QStringLiteral("LLENA.db"));
    creaBaseT(llena);
    chica.llena(16 * 1024);
    testsupport::ScratchDir carpeta;
    const QString limitada = carpeta.file(QStringLiteral("LIMITADA.db"));
    creaBaseT(limitada, 100);
    const qint64 tamano = QFileInfo(limitada).size();

    const struct {
        const char* caso;
        QString ruta;
        bool limite;        // the process may not write the file past its size
        bool porTexto;      // BEGIN / COMMIT TRANSACTION as statements
        long nativo;
        int filas;          // the rows there before
    } casos[] = {
        {"a full disk", llena, false, false, 1105, 1},
        {"a full disk, begun by text", llena, false, true, 1105, 1},
        {"a write the disk refuses", limitada, true, false, 11, 100},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Connection cn;
        cn.Open(jet(c.ruta));
        if (c.porTexto)
            cn.Execute(QStringLiteral("BEGIN TRANSACTION \r\r") + altaGrande() + QStringLiteral("\r"));
        else {
            cn.BeginTrans();
            cn.Execute(altaGrande());
        }
        vb::ErrInfo e;
        {
            std::optional<testsupport::LimiteDeTamano> limite;
            if (c.limite)
                limite.emplace(tamano);
            e = errorOf([&] {
                if (c.porTexto)
                    cn.Execute(QStringLiteral("COMMIT TRANSACTION"));
                else
                    cn.CommitTrans();
            });
        }
        EXPECT_EQ(e.NativeError, c.nativo) << e.Description.toStdString();
        ASSERT_NE(cn.engine(), nullptr);
        EXPECT_FALSE(cn.engine()->inTransaction());
        EXPECT_FALSE(cn.TransactionLost());
        const auto filas = [&] { return cn.Execute(QStringLiteral("SELECT COUNT(*) FROM T"))(0).Value().toInt(); };
        EXPECT_EQ(filas(), c.filas);
        if (c.porTexto)
            EXPECT_EQ(errorOf([&] { cn.Execute(QStringLiteral("ROLLBACK TRANSACTION")); }).NativeError, 3903);
        // The next transaction begins, and what it does is kept.
        cn.BeginTrans();
        cn.Execute(kAltaChica);
        EXPECT_EQ(scalar(c.ruta, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), c.filas) << "not before its commit";
        cn.CommitTrans();
        EXPECT_EQ(filas(), c.filas + 1);
        EXPECT_EQ(scalar(c.ruta, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), c.filas + 1);
        cn.Execute(QStringLiteral("DELETE FROM T WHERE X = 'chica'"));
        cn.Close();
    }
}
