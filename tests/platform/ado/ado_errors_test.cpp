// What the data-access objects themselves refuse, provoked on a real
// database: ADO's number and the user's words for each.
#include <functional>
#include <vector>

#include "ado_fixture.h"
#include "platform/ado/sqlite/SqliteEngine.h"

using namespace ado;
using adotest::errorOf;

namespace {

// The cases below count on two rows and two columns: position 9 lies past the last row, and
// ordinal 2 is the first that does not exist, as ordinals start at 0.
const char* kSchema = "CREATE TABLE ARTICULOS (IDARTICULO VARCHAR(25) NOT NULL PRIMARY KEY, STOCK INT);"
                      "INSERT INTO ARTICULOS VALUES ('A1', 10);"
                      "INSERT INTO ARTICULOS VALUES ('A2', 0);";

// These texts carry accents and are read with fromUtf8; fromLatin1 would break each accented
// letter in two.
const char* kCerrado = "La operación no está permitida si el objeto está cerrado.";
const char* kAbierto = "La operación no está permitida si el objeto está abierto.";
const char* kArgumentos = "Los argumentos son de tipo incorrecto, están fuera del intervalo aceptable o están en "
                          "conflicto con los demás.";
// Ends in a blank because each case adds what was looked for, such as "(el ordinal 2).".
const char* kNoEsta = "No se encontró el elemento en la colección que corresponde al nombre o al ordinal solicitado ";
const char* kConexion = "No se puede usar la conexión para realizar esta operación. Está cerrada o no es válida en "
                        "este contexto.";

// Each test starts with a new DEMO database and an open connection to it, which the cases may
// close or change.
class AdoErrorsTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        // The base set-up makes the data folder and points the engine at it, so it comes before
        // the database is created, and the database before the connection that opens it.
        EmbeddedTest::SetUp();
        createDb(QStringLiteral("DEMO"), QString::fromLatin1(kSchema));
        conn = openDemo();
    }
    // Optimistic by default, unlike the fixture's own helper, which is read-only: most cases that
    // write must get past the lock to reach the refusal they are after.
    Recordset open(const QString& sql, int lock = adLockOptimistic) { return adotest::openSnapshot(conn, sql, lock); }
    Connection conn;
};

} // namespace

TEST_F(AdoErrorsTest, EachRefusalHasItsNumberAndItsWords)
{
    // The same string openDemo uses, needed to try a second Open and to open the connection again
    // between cases.
    const QString demo = adotest::sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO"));
    struct Case {
        const char* name;
        // Kept as a function so that nothing runs while the table is built; each one is called in
        // the loop, on the connection as the case before left it.
        std::function<void()> provoke;
        long number;
        QString text;
    };
    // Some refusals carry the bare ADO number and others a full HRESULT whose low 16 bits hold it:
    // 0x800A0BB9 ends in hex BB9, which is 3001, and 0x800A0CB3 in hex CB3, which is 3251. That is
    // why a position out of range and a bad filter share their words but not their number.
    const std::vector<Case> cases = {
        {"statement on a closed connection", [] { Connection().Execute(QStringLiteral("SELECT 1")); }, 3704,
         QString::fromUtf8(kCerrado)},
        {"closing a closed connection", [] { Connection().Close(); }, 3704, QString::fromUtf8(kCerrado)},
        {"closed recordset", [&] {
             // The recordset opens and closes normally; it is asking for Eof afterwards that must
             // be refused.
             Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"));
             rs.Close();
             rs.Eof();
         },
         3704, QString::fromUtf8(kCerrado)},
        {"closed engine", [] { SqliteEngine().execute(QStringLiteral("SELECT 1"), 30); }, 3704,
         QString::fromUtf8(kCerrado)},
        {"opening an open connection", [&] { conn.Open(demo); }, 3705, QString::fromUtf8(kAbierto)},
        {"connection string of an open connection", [&] { conn.setConnectionString(demo); }, 3705,
         QString::fromUtf8(kAbierto)},
        {"cursor of an open recordset", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS")).setCursorType(adOpenStatic); },
         3705, QString::fromUtf8(kAbierto)},
        {"closing a recordset in the middle of an addition", [&] {
             // AddNew leaves a new row pending, neither saved nor cancelled, and Close must refuse
             // to drop it.
             Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"));
             rs.AddNew();
             rs.Close();
         },
         3219, QStringLiteral("La operación no está permitida en este contexto.")},
        {"commit without a transaction", [&] { conn.CommitTrans(); }, vb::hresult(0x8004D00E),
         QStringLiteral("No hay ninguna transacción activa.")},
        {"rollback without a transaction", [&] { conn.RollbackTrans(); }, vb::hresult(0x8004D00E),
         QStringLiteral("No hay ninguna transacción activa.")},
        {"savepoint without a transaction", [&] { conn.SaveTrans(QStringLiteral("P1")); }, vb::hresult(0x8004D00E),
         QStringLiteral("No hay ninguna transacción activa.")},
        {"savepoint name", [&] { conn.SaveTrans(QStringLiteral("1 x")); }, 3001, QString::fromUtf8(kArgumentos)},
        {"position past the last row", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS")).setAbsolutePosition(9); },
         vb::hresult(0x800A0BB9), QString::fromUtf8(kArgumentos)},
        {"filter that is no criteria", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS")).setFilter(QStringLiteral("STOCK =")); },
         3001, QString::fromUtf8(kArgumentos)},
        {"field by name", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS"))(QStringLiteral("NADA")); }, 3265,
         QString::fromUtf8(kNoEsta) + QStringLiteral("(la columna 'NADA').")},
        {"field by ordinal", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS"))(2); }, 3265,
         QString::fromUtf8(kNoEsta) + QStringLiteral("(el ordinal 2).")},
        {"sort by a column the recordset lacks", [&] {
             // The first key exists, so the refusal comes from the second. The message names it
             // without brackets and without DESC.
             open(QStringLiteral("SELECT * FROM ARTICULOS")).setSort(QStringLiteral("STOCK, [NO HAY] DESC"));
         },
         3265, QString::fromUtf8(kNoEsta) + QStringLiteral("(la columna 'NO HAY').")},
        {"filter on a column the recordset lacks", [&] {
             // The line break inside the name becomes a blank in the message, so the text stays on
             // one line.
             open(QStringLiteral("SELECT * FROM ARTICULOS")).setFilter(QStringLiteral("[A\nB] = 1"));
         },
         3265, QString::fromUtf8(kNoEsta) + QStringLiteral("(la columna 'A B').")},
        {"schema the provider does not give", [&] { conn.OpenSchema(99); }, vb::hresult(0x800A0CB3),
         QStringLiteral("El objeto o el proveedor no puede realizar la operación solicitada.")},
        {"unknown provider", [] { Connection().Open(QStringLiteral("Provider=NoHay.1;Data Source=x")); }, 3706,
         QStringLiteral("No se encuentra el proveedor. Es posible que no esté instalado correctamente.")},
        {"neither provider nor server", [] { Connection().Open(QStringLiteral("Database=DEMO")); }, err::Unspecified,
         QStringLiteral("No se encontró el nombre del origen de datos y no se especificó ningún controlador "
                        "predeterminado.")},
        {"recordset on a closed connection", [] { Recordset().Open(QStringLiteral("SELECT 1"), Connection()); }, 3709,
         QString::fromUtf8(kConexion)},
        {"write-back after the connection closed", [&] {
             // The rows were read before the connection closed. The refusal is therefore 3709,
             // about the connection, and not the 3704 of a closed object.
             Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"));
             conn.Close();
             rs(QStringLiteral("STOCK")).setValue(1);
             rs.Update();
         },
         3709, QString::fromUtf8(kConexion)},
        {"no current record", [&] {
             // The condition is false for every row, so the recordset has its columns but no rows:
             // STOCK is found by name and only reading its value fails.
             Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE 1 = 0"));
             rs(QStringLiteral("STOCK")).Value();
         },
         3021,
         QStringLiteral("BOF o EOF es verdadero, o el registro actual se eliminó. La operación solicitada requiere un "
                        "registro actual.")},
        {"change to a read-only recordset", [&] { open(QStringLiteral("SELECT * FROM ARTICULOS"), adLockReadOnly).AddNew(); },
         3251,
         QStringLiteral("El Recordset actual no admite actualizaciones. Puede que sea una limitación del proveedor o del "
                        "tipo de bloqueo seleccionado.")},
        {"change to a computed column", [&] {
             // DOBLE is a column of the result but not of ARTICULOS, so there is nothing in the
             // table to write it to.
             Recordset rs = open(QStringLiteral("SELECT STOCK * 2 AS DOBLE FROM ARTICULOS"));
             rs(QStringLiteral("DOBLE")).setValue(4);
             rs.Update();
         },
         err::Unspecified,
         QStringLiteral("La información de la tabla base no es suficiente para actualizar o volver a leer la fila.")},
        {"row another statement deleted", [&] {
             // The order makes A1 the current row. The DELETE removes it from the table while the
             // snapshot still holds it, so the update finds no row to change. As the last case, it
             // leaves both rows to the ones before it.
             Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS ORDER BY IDARTICULO"));
             conn.Execute(QStringLiteral("DELETE FROM ARTICULOS WHERE IDARTICULO = 'A1'"));
             rs(QStringLiteral("STOCK")).setValue(1);
             rs.Update();
         },
         vb::hresult(0x80040E38),
         QStringLiteral("No se encuentra la fila para actualizarla. Puede que algunos valores hayan cambiado desde la "
                        "última lectura.")},
    };
    for (const Case& c : cases) {
        // The write-back case leaves the connection closed; without opening it again the cases
        // after it would fail for that reason and not for their own.
        if (conn.State() != adStateOpen)
            conn.Open(demo);
        // A case that throws nothing is recorded as a failure by errorOf itself, and the loop goes
        // on to the next one.
        const vb::ErrInfo e = errorOf(c.provoke);
        EXPECT_EQ(e.Number, c.number) << c.name;
        EXPECT_EQ(e.Description, c.text) << c.name;
    }
}

// A name from outside reaches the message as a line a box can show.
TEST_F(AdoErrorsTest, ALongNameIsCutInTheMessage)
{
    // A name of 500 letters is cut to its first 100 and an ellipsis (U+2026); the closing quote
    // and bracket still follow, so the sentence stays whole.
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"));
    const vb::ErrInfo e = errorOf([&] { rs(QString(500, QLatin1Char('X'))); });
    EXPECT_EQ(e.Number, err::ItemNotFound);
    EXPECT_EQ(e.Description,
              QString::fromUtf8(kNoEsta) + QStringLiteral("(la columna '") + QString(100, QLatin1Char('X')) + QChar(0x2026)
                  + QStringLiteral("')."));
}
