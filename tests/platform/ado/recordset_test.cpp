// Recordsets on the embedded engine: navigation, fields and their types,
// edits written back by key or by row, sort and filter.
#include "ado_fixture.h"
#include "platform/ado/FaultPlan.h"

using namespace ado;
using adotest::errorOf;

namespace {

// The rows are chosen so that the tests can tell cases apart. A2 carries NULL in ALTA, PESO and
// GRANDE and zero in STOCK and ACTIVO. A1's GRANDE, 5000000000, does not fit in 32 bits. The two
// equal rows of NOTAS cannot be told apart by their values. AUTO fills ID and ESTADO by itself.
// The expected counts, orders and sums below are worked out from these rows, so a change here
// moves them.
const char* kSchema =
    "CREATE TABLE ARTICULOS (IDARTICULO VARCHAR(25) NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(40), "
    "PRECIO MONEY, STOCK INT, ALTA DATETIME, ACTIVO BIT DEFAULT 1, PESO FLOAT, GRANDE BIGINT);"
    "INSERT INTO ARTICULOS VALUES ('A1', 'Tornillo', 1.5, 10, '2024-03-01 10:20:30', 1, 0.5, 5000000000);"
    "INSERT INTO ARTICULOS VALUES ('A2', 'tuerca', 0.25, 0, NULL, 0, NULL, NULL);"
    "INSERT INTO ARTICULOS VALUES ('B1', 'Arandela', 2, 7, '2023-12-31 00:00:00', 1, 1, 1);"
    // No key: edits find their row by rowid.
    "CREATE TABLE NOTAS (TEXTO VARCHAR(50), N INT);"
    "INSERT INTO NOTAS VALUES ('igual', 1);"
    "INSERT INTO NOTAS VALUES ('igual', 1);"
    "INSERT INTO NOTAS VALUES ('otra', 2);"
    "CREATE TABLE AUTO (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOMBRE VARCHAR(20), ESTADO INT NOT NULL DEFAULT 3);";

// Fixture for the recordset tests: SetUp loads kSchema into DEMO before each test and opens conn
// on it, so a test may change rows freely. Edits go through a Recordset on conn, while the checks
// of what was written mostly go through scalar with the file, which shows the stored rows and not
// the recordset's own copy.
class RecordsetTest : public adotest::EmbeddedTest {
protected:
    void SetUp() override
    {
        EmbeddedTest::SetUp();
        // The database has to exist before openDemo opens it.
        file = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kSchema));
        conn = openDemo();
    }
    // Opens with a client cursor, whose location has to be set before Open. The default lock lets
    // the rows be edited; tests that just read pass adLockReadOnly.
    Recordset open(const QString& sql, int lock = adLockOptimistic)
    {
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open(sql, conn, adOpenDynamic, lock);
        return rs;
    }
    QString file;
    Connection conn;
};

// Collects one column as text over the rows as the current sort and filter show them. It starts
// from the first row wherever the recordset stood, and leaves a recordset with rows at Eof. A NULL
// comes out as an empty string.
QStringList column(Recordset& rs, const char* name)
{
    // An empty view returns before MoveFirst, which in ADO needs a record to move to. The filter
    // that matches nothing in SortAndFilter takes this way out.
    QStringList out;
    if (rs.RecordCount() == 0)
        return out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out << rs(QString::fromLatin1(name)).Value().toString();
    return out;
}

} // namespace

// Walks three rows past both ends. Stepping off the last or first row is allowed and sets Eof or
// Bof; a further step the same way raises EofOrBof.
TEST_F(RecordsetTest, NavigationAndPositions)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS ORDER BY IDARTICULO"), adLockReadOnly);
    EXPECT_EQ(rs.State(), adStateOpen);
    // The helper asks for adOpenDynamic, but a client cursor is static, and CursorType tells what
    // was really opened.
    EXPECT_EQ(rs.CursorType(), adOpenStatic);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.Bof());
    // Positions count from 1, so the first of the three rows is 1 and the last is 3.
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs("IDARTICULO").Value().toString(), QStringLiteral("B1"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.AbsolutePosition(), adPosEOF);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }).Number, err::EofOrBof);
    // At Eof there is no current record, so reading a field raises the same number as moving on,
    // here with its whole text checked.
    const vb::ErrInfo e = errorOf([&] { rs("IDARTICULO").Value(); });
    EXPECT_EQ(e.Number, err::EofOrBof);
    EXPECT_EQ(e.Description, QStringLiteral("BOF o EOF es verdadero, o el registro actual se eliminó. La operación "
                                            "solicitada requiere un registro actual."));
    // From Eof one step back lands on the last row, position 3; Move(-2) then goes from 3 to 1,
    // which is A1.
    rs.MovePrevious();
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    rs.Move(-2);
    EXPECT_EQ(rs("IDARTICULO").Value().toString(), QStringLiteral("A1"));
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), adPosBOF);
    EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }).Number, err::EofOrBof);
    // An absolute position can be set from Bof, with no current record to start from.
    rs.setAbsolutePosition(2);
    EXPECT_EQ(rs("IDARTICULO").Value().toString(), QStringLiteral("A2"));

    Recordset empty = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE 1 = 0"), adLockReadOnly);
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.RecordCount(), 0);
    // With no rows both ends are true at once, so the position is neither adPosBOF nor adPosEOF
    // but unknown.
    EXPECT_EQ(empty.AbsolutePosition(), adPosUnknown);
    EXPECT_EQ(empty.fields().Count(), 8);   // the columns are there without rows

    rs.Close();
    EXPECT_EQ(rs.State(), adStateClosed);
    // On a closed recordset even a question such as Eof raises, and so does a second Close.
    EXPECT_EQ(errorOf([&] { rs.Eof(); }).Number, err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.Close(); }).Number, err::ObjectClosed);
}

// Checks each column of ARTICULOS against its declared type. The names are asked for in mixed case
// to show that the lookup ignores it.
TEST_F(RecordsetTest, FieldsByNameOrIndexWithTheirTypes)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO = 'A1'"), adLockReadOnly);
    // The size is the declared length for a text column (25, 40) and the bytes of the type for the
    // others, such as 8 for money and 16 for a timestamp.
    struct Expect {
        const char* name;
        int type;
        long size;
        QVariant value;
    } expect[] = {
        {"idarticulo", adVarChar, 25, QStringLiteral("A1")},
        {"Descripcion", adVarChar, 40, QStringLiteral("Tornillo")},
        {"PRECIO", adCurrency, 8, 1.5},
        {"STOCK", adInteger, 4, 10},
        {"ALTA", adDBTimeStamp, 16, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30))},
        {"ACTIVO", adBoolean, 2, true},
        {"PESO", adDouble, 8, 0.5},
        {"GRANDE", adBigInt, 8, qlonglong(5000000000LL)},
    };
    ASSERT_EQ(rs.fields().Count(), 8);
    for (int i = 0; i < 8; ++i) {
        const Field f = rs(QString::fromLatin1(expect[i].name));
        EXPECT_EQ(f.Name().toUpper(), QString::fromLatin1(expect[i].name).toUpper());
        EXPECT_EQ(f.Type(), expect[i].type) << expect[i].name;
        EXPECT_EQ(f.DefinedSize(), expect[i].size) << expect[i].name;
        EXPECT_EQ(f.Value(), expect[i].value) << expect[i].name;
        // Comparing two QVariant values can find numbers of different types equal, an int 10 and a
        // 64-bit 10 for example, so the type held is checked on its own.
        EXPECT_EQ(f.Value().typeId(), expect[i].value.typeId()) << expect[i].name;
        // The index follows the column order of the table, which is also the order of the expected
        // rows.
        EXPECT_EQ(rs(i).Value(), expect[i].value);
    }
    EXPECT_FALSE(rs("IDARTICULO").IsNullable());
    EXPECT_TRUE(rs.fields().contains(QStringLiteral("stock")));
    const vb::ErrInfo e = errorOf([&] { rs(QStringLiteral("NADA")); });
    EXPECT_EQ(e.Number, err::ItemNotFound);
    EXPECT_EQ(e.Description, QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre o al "
                                            "ordinal solicitado (la columna 'NADA')."));
    // The eight columns go from 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(errorOf([&] { rs(8); }).Number, err::ItemNotFound);

    // A Field follows the current record, as ADO's does.
    Recordset all = open(QStringLiteral("SELECT IDARTICULO, ALTA FROM ARTICULOS ORDER BY IDARTICULO"), adLockReadOnly);
    const Field id = all("IDARTICULO");
    all.MoveNext();
    EXPECT_EQ(id.Value().toString(), QStringLiteral("A2"));
    EXPECT_TRUE(all("ALTA").Value().isNull());
}

// An expression has no declared column type, so its type comes from the result: 3 fits an integer,
// while 5000000000 needs adBigInt.
TEST_F(RecordsetTest, ExpressionColumnsTakeTheirTypeFromTheValues)
{
    Recordset rs = open(QStringLiteral("SELECT COUNT(*) AS N, MAX(ALTA) AS ULTIMA, SUM(PRECIO) AS TOTAL, "
                                       "MAX(GRANDE) AS G, 'x' || IDARTICULO AS T, NULL AS NADA FROM ARTICULOS"),
                        adLockReadOnly);
    EXPECT_EQ(rs("N").Type(), adInteger);
    EXPECT_EQ(rs("N").Value(), QVariant(3));
    EXPECT_EQ(rs("ULTIMA").Type(), adDBTimeStamp);
    EXPECT_EQ(rs("ULTIMA").Value(), QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30))));
    // The sum of a money column comes back as a double, not as currency: 1.5 + 0.25 + 2 = 3.75.
    EXPECT_EQ(rs("TOTAL").Type(), adDouble);
    EXPECT_DOUBLE_EQ(rs("TOTAL").Value().toDouble(), 3.75);
    EXPECT_EQ(rs("G").Type(), adBigInt);
    EXPECT_EQ(rs("T").Type(), adVarChar);
    // The size comes from the longest value: 'x' before 'A1' gives 'xA1', three characters, and
    // the other two keys are as long.
    EXPECT_EQ(rs("T").DefinedSize(), 3);
    // A column with nothing but NULL gives no value to judge by and is reported as text.
    EXPECT_EQ(rs("NADA").Type(), adVarChar);
    EXPECT_TRUE(rs("NADA").Value().isNull());
}

// A text that looks like a date stays a text through every string function,
// in a select list, a view, a derived table and a UNION; only a date column
// and what is made of one (an explicit conversion to a date type, GETDATE,
// DATEADD, an aggregate, ISNULL, CASE or subquery of a date) gives a date.
TEST_F(RecordsetTest, ATextThatLooksLikeADateStaysATextThroughEveryExpression)
{
    // The one row holds the same day twice, as text in C and as a date in D, so a wrong guess by
    // the look of the value shows up in the type. N = 1 makes the CASE expressions take their
    // first branch.
    conn.Execute(QStringLiteral("CREATE TABLE CODIGOS (C VARCHAR(20), D DATETIME, N INT)"));
    conn.Execute(QStringLiteral("INSERT INTO CODIGOS VALUES ('2024-02-01', '2024-02-01 00:00:00', 1)"));
    const QDateTime dia(QDate(2024, 2, 1), QTime(0, 0));
    // The text is null for the date cases, which are compared with dia instead and do not reach
    // the line that reads it.
    struct Case {
        const char* expression;
        bool date;
        const char* text;   // the value of a text
    } cases[] = {
        {"C", false, "2024-02-01"},
        {"RTRIM(C)", false, "2024-02-01"},
        {"LTRIM(RTRIM(C))", false, "2024-02-01"},
        {"SUBSTRING(C, 1, 10)", false, "2024-02-01"},
        {"LEFT(C, 10)", false, "2024-02-01"},
        {"RIGHT(C, 10)", false, "2024-02-01"},
        {"REPLACE(C, '/', '-')", false, "2024-02-01"},
        {"UPPER(C)", false, "2024-02-01"},
        {"LOWER(LTRIM(C))", false, "2024-02-01"},
        {"C + ''", false, "2024-02-01"},
        {"'2024-' + '02-01'", false, "2024-02-01"},
        {"'2024-02-01'", false, "2024-02-01"},
        {"ISNULL(RTRIM(C), '')", false, "2024-02-01"},
        {"CONVERT(VARCHAR(10), C)", false, "2024-02-01"},
        {"CAST(RTRIM(C) AS VARCHAR(20))", false, "2024-02-01"},
        {"CONVERT(VARCHAR(19), D, 120)", false, "2024-02-01 00:00:00"},
        {"CASE WHEN N = 1 THEN RTRIM(C) ELSE '' END", false, "2024-02-01"},
        {"MAX(LTRIM(RTRIM(C)))", false, "2024-02-01"},
        {"(SELECT TOP 1 RTRIM(C) FROM CODIGOS)", false, "2024-02-01"},
        {"D", true, nullptr},
        {"MAX(D)", true, nullptr},
        {"ISNULL(D, GETDATE())", true, nullptr},
        {"CONVERT(DATETIME, RTRIM(C))", true, nullptr},
        {"CAST(C AS DATETIME)", true, nullptr},
        {"DATEADD(day, 0, D)", true, nullptr},
        {"CASE WHEN N = 1 THEN D END", true, nullptr},
        {"(SELECT MAX(D) FROM CODIGOS)", true, nullptr},
    };
    // The views stay in the database while the loop runs, so each case numbers its own: V_CASO1,
    // V_CASO2 and so on.
    int vista = 0;
    for (const Case& c : cases) {
        const QString e = QString::fromLatin1(c.expression);
        const QString nombre = QStringLiteral("V_CASO%1").arg(++vista);
        conn.Execute(QStringLiteral("CREATE VIEW ") + nombre + QStringLiteral(" AS SELECT ") + e
                     + QStringLiteral(" AS X FROM CODIGOS"));
        // Each expression is asked for in six forms, because the column's type has to survive
        // being passed through a view, a derived table or a UNION, where the outer query just sees
        // a column X.
        const struct {
            const char* form;
            QString sql;
        } forms[] = {
            {"select list", QStringLiteral("SELECT ") + e + QStringLiteral(" AS X FROM CODIGOS")},
            {"view", QStringLiteral("SELECT X FROM ") + nombre},
            {"view *", QStringLiteral("SELECT * FROM ") + nombre},
            {"derived table", QStringLiteral("SELECT Q.X FROM (SELECT ") + e + QStringLiteral(" AS X FROM CODIGOS) AS Q")},
            {"derived table *", QStringLiteral("SELECT * FROM (SELECT ") + e + QStringLiteral(" AS X FROM CODIGOS) AS Q")},
            {"union", QStringLiteral("SELECT ") + e + QStringLiteral(" AS X FROM CODIGOS UNION SELECT ") + e
                          + QStringLiteral(" FROM CODIGOS WHERE N = 1")},
        };
        for (const auto& f : forms) {
            SCOPED_TRACE(std::string(c.expression) + " in a " + f.form);
            Recordset rs = open(f.sql, adLockReadOnly);
            // This holds for the UNION too: both members give the same value and UNION drops the
            // duplicate. UNION ALL would give two rows.
            ASSERT_EQ(rs.RecordCount(), 1);
            const QVariant v = rs("X").Value();
            if (c.date) {
                EXPECT_EQ(rs("X").Type(), adDBTimeStamp);
                EXPECT_EQ(v, QVariant(dia));
            } else {
                // Either text type will do here. The type of the value is checked as well as its
                // characters, since a date turned into text by toString would hide the mistake.
                EXPECT_TRUE(rs("X").Type() == adVarChar || rs("X").Type() == adVarWChar) << rs("X").Type();
                EXPECT_EQ(v.typeId(), QMetaType::QString);
                EXPECT_EQ(v.toString(), QString::fromLatin1(c.text));
            }
        }
    }
    // A UNION whose members give a text and a date gives dates (a date
    // outranks a text, as on the server).
    Recordset mixta = open(QStringLiteral("SELECT RTRIM(C) AS X FROM CODIGOS UNION ALL SELECT D FROM CODIGOS"), adLockReadOnly);
    // UNION ALL keeps both rows, one from the text and one from the date. They stand for the same
    // day, so the check does not depend on which comes first.
    EXPECT_EQ(mixta("X").Type(), adDBTimeStamp);
    EXPECT_EQ(mixta("X").Value(), QVariant(dia));
}

// Two ways to a recordset that cannot be edited: a read-only lock, and the result of Execute,
// which asks for no lock at all.
TEST_F(RecordsetTest, ReadOnlyRecordsetsRefuseEdits)
{
    for (Recordset rs : {open(QStringLiteral("SELECT * FROM ARTICULOS"), adLockReadOnly),
                         conn.Execute(QStringLiteral("SELECT * FROM ARTICULOS"))}) {
        const vb::ErrInfo e = errorOf([&] { rs.AddNew(); });
        EXPECT_EQ(e.Number, 3251);
        EXPECT_EQ(e.Description, QStringLiteral("El Recordset actual no admite actualizaciones. Puede que sea una "
                                                "limitación del proveedor o del tipo de bloqueo seleccionado."));
        // The refusal comes at the assignment itself, without waiting for an Update.
        EXPECT_EQ(errorOf([&] { rs(QStringLiteral("STOCK")).setValue(1); }).Number, 3251);
        EXPECT_EQ(errorOf([&] { rs.Delete(); }).Number, 3251);
    }
}

// Follows one recordset through a change, a change of the key, an addition and a deletion, reading
// the table through the file after the steps that matter.
TEST_F(RecordsetTest, EditsAreWrittenBackByPrimaryKey)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO = 'A2'"));
    // The quote, the comment marks and the semicolon would break a statement built by joining
    // text. They arrive whole because the write-back passes its values as parameters, the ? marks
    // in the logged UPDATE.
    rs(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("O'Brien -- /* */ ;"));
    rs(QStringLiteral("ALTA")).setValue(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(rs.EditMode(), adEditInProgress);
    // Until Update, OriginalValue gives what was read while Value gives the edit.
    EXPECT_EQ(rs("DESCRIPCION").OriginalValue().toString(), QStringLiteral("tuerca"));
    rs.Update();
    EXPECT_EQ(rs.EditMode(), adEditNone);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT DESCRIPCION || '|' || ALTA FROM ARTICULOS WHERE IDARTICULO = 'A2'")).toString(),
              QStringLiteral("O'Brien -- /* */ ;|2024-05-06 07:08:09"));
    // SET names just the two columns that were assigned, and WHERE finds the row by its primary
    // key alone.
    EXPECT_EQ(conn.statementLog().last(), QStringLiteral("(write-back) UPDATE \"ARTICULOS\" SET \"DESCRIPCION\" = ?, "
                                                         "\"ALTA\" = ? WHERE \"IDARTICULO\" = ?"));

    // The key itself can change: the row is found by its old value.
    rs(QStringLiteral("IDARTICULO")).setValue(QStringLiteral("A9"));
    rs.Update();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE IDARTICULO = 'A9'")).toInt(), 1);

    // The new row joins the recordset although its key does not match the WHERE it was opened
    // with: A9 and N1 make the two rows counted below.
    rs.AddNew();
    EXPECT_EQ(rs.EditMode(), adEditAdd);
    rs(QStringLiteral("IDARTICULO")).setValue(QStringLiteral("N1"));
    // The text "4" is turned into the column's type, so it reads back as the integer 4.
    rs(QStringLiteral("STOCK")).setValue(QStringLiteral("4"));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs("STOCK").Value(), QVariant(4));
    EXPECT_EQ(rs("ACTIVO").Value(), QVariant(true));   // the column default, read back
    // A deleted record stays the current position until the next move, and reading it raises. N1
    // was the last row, so MoveNext reaches Eof and A9 alone is left.
    rs.Delete();
    EXPECT_EQ(errorOf([&] { rs("IDARTICULO").Value(); }).Number, err::EofOrBof);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(IDARTICULO) FROM (SELECT IDARTICULO FROM ARTICULOS ORDER BY 1)"))
                  .toString(),
              QStringLiteral("A1,A9,B1"));
}

// A table whose name holds a dot ("x.y") is its own table, never a table "y"
// of a database "x": its rows are changed, added and deleted, with or
// without a key. A table of another database keeps its database's name.
TEST_F(RecordsetTest, EditsOfATableWhoseNameHoldsADotAreWrittenBack)
{
    conn.Execute(QStringLiteral("CREATE TABLE [x.y] ([k.k] INT NOT NULL PRIMARY KEY, [a.b] VARCHAR(10))"));
    conn.Execute(QStringLiteral("CREATE TABLE [sin.clave] ([a.b] VARCHAR(10))"));
    conn.Execute(QStringLiteral("INSERT INTO [x.y] VALUES (1, 'uno')"));
    conn.Execute(QStringLiteral("INSERT INTO [sin.clave] VALUES ('uno')"));

    Recordset rs = open(QStringLiteral("SELECT * FROM [x.y]"));
    rs(QStringLiteral("a.b")).setValue(QStringLiteral("cambiado"));
    rs.Update();
    // The quotes hold the dot inside one identifier. Split at the dot, the name would ask for a
    // table y in a database x.
    EXPECT_EQ(conn.statementLog().last(),
              QStringLiteral("(write-back) UPDATE \"x.y\" SET \"a.b\" = ? WHERE \"k.k\" = ?"));
    rs.AddNew();
    rs(QStringLiteral("k.k")).setValue(2);
    rs(QStringLiteral("a.b")).setValue(QStringLiteral("dos"));
    rs.Update();
    // After the AddNew the current record is the new row, so going back to the first makes Delete
    // remove key 1 and leaves 2=dos.
    rs.MoveFirst();
    rs.Delete();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(\"k.k\" || '=' || \"a.b\") FROM \"x.y\"")).toString(),
              QStringLiteral("2=dos"));

    Recordset sinClave = open(QStringLiteral("SELECT * FROM [sin.clave]"));
    sinClave(QStringLiteral("a.b")).setValue(QStringLiteral("otro"));
    sinClave.Update();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT \"a.b\" FROM \"sin.clave\"")).toString(), QStringLiteral("otro"));
}

// NOTAS starts with two rows ('igual', 1), so a write-back that looked for its row by values alone
// would touch both. The values of N after each step prove that one row changed.
TEST_F(RecordsetTest, EditsWithoutKeyTouchOneRowOnly)
{
    Recordset rs = open(QStringLiteral("SELECT TEXTO, N FROM NOTAS ORDER BY N"));
    rs(QStringLiteral("N")).setValue(5);
    rs.MoveNext();   // moving on saves the pending edit
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(N) FROM (SELECT N FROM NOTAS ORDER BY N)")).toString(),
              QStringLiteral("1,2,5"));
    // The current record is now the second of the equal rows. The first already has N = 5 and must
    // remain, which leaves one 'igual'.
    rs.Delete();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM NOTAS WHERE TEXTO = 'igual'")).toInt(), 1);

    // The added row repeats the values of the row edited first, ('igual', 5). Changing it to 6 has
    // to leave the older 5 alone, so the result is 2,5,6.
    rs.AddNew();
    rs(QStringLiteral("TEXTO")).setValue(QStringLiteral("igual"));
    rs(QStringLiteral("N")).setValue(5);
    rs.Update();
    rs(QStringLiteral("N")).setValue(6);   // the new row is found by its rowid
    rs.Update();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(N) FROM (SELECT N FROM NOTAS ORDER BY N)")).toString(),
              QStringLiteral("2,5,6"));

    // A row changed behind the recordset's back cannot be located.
    Recordset other = open(QStringLiteral("SELECT TEXTO, N FROM NOTAS WHERE N = 2"));
    // This changes TEXTO while the recordset edits N. The Update is still refused, so a row is
    // checked by more than the column being written.
    conn.Execute(QStringLiteral("UPDATE NOTAS SET TEXTO = 'cambiada' WHERE N = 2"));
    other(QStringLiteral("N")).setValue(9);
    EXPECT_EQ(errorOf([&] { other.Update(); }).Number, vb::hresult(0x80040E38));
    // A refused Update keeps the edit open. CancelUpdate drops the 9 and gives back the 2 that was
    // read.
    EXPECT_EQ(other.EditMode(), adEditInProgress);
    other.CancelUpdate();
    EXPECT_EQ(other("N").Value(), QVariant(2));
}

// ID and ESTADO are left unset, so their values have to be read back after the insert.
TEST_F(RecordsetTest, AddNewOnIdentityTableReadsTheNewKeyAndDefaults)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM AUTO"));
    for (const char* name : {"uno", "dos"}) {
        rs.AddNew();
        rs(QStringLiteral("NOMBRE")).setValue(QString::fromLatin1(name));
        rs.Update();
    }
    // After Update the current record is the row just added, here the second, with ID 2.
    EXPECT_EQ(rs("ID").Value(), QVariant(2));
    EXPECT_EQ(rs("ESTADO").Value(), QVariant(3));
    // Editing the first added row works because its ID came back with the insert; without it the
    // write-back would have no key to find the row by.
    rs.MoveFirst();
    rs(QStringLiteral("NOMBRE")).setValue(QStringLiteral("primero"));
    rs.Update();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT NOMBRE FROM AUTO WHERE ID = 1")).toString(), QStringLiteral("primero"));

    // CancelUpdate of an AddNew goes back where it was; nothing is written.
    rs.AddNew();
    rs(QStringLiteral("NOMBRE")).setValue(QStringLiteral("nunca"));
    rs.CancelUpdate();
    EXPECT_EQ(rs("NOMBRE").Value().toString(), QStringLiteral("primero"));
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM AUTO")).toInt(), 2);
}

// An Update that fails, by a duplicate key or by a planned fault, must leave the table as it was;
// after the duplicate key the edit is also still there to be corrected or cancelled.
TEST_F(RecordsetTest, FailedWriteBackKeepsTheEditAndFillsErrors)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO = 'A1'"));
    rs.AddNew();
    rs(QStringLiteral("IDARTICULO")).setValue(QStringLiteral("A2"));   // duplicate key
    const vb::ErrInfo e = errorOf([&] { rs.Update(); });
    // 2627 is SQL Server's number for a duplicate key, given here by the embedded engine. The same
    // error also has to be in the connection's errors.
    EXPECT_EQ(e.NativeError, 2627);
    ASSERT_EQ(conn.errors().Count(), 1);
    EXPECT_EQ(conn.errors()[0].NativeError, 2627);
    EXPECT_EQ(rs.EditMode(), adEditAdd);
    // Closing with an edit pending is not allowed; CancelUpdate then Close is the way out.
    EXPECT_EQ(errorOf([&] { rs.Close(); }).Number, err::NotAllowedInContext);
    rs.CancelUpdate();
    rs.Close();

    // Write-back counts as an operation of the fault plan.
    Recordset again = open(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO = 'A1'"));
    // The plan is set after the recordset is open and names WriteBack, so the fault falls on the
    // Update below. STOCK stays at 10 and the 99 does not reach the table.
    conn.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::WriteBack);
    again(QStringLiteral("STOCK")).setValue(99);
    EXPECT_EQ(errorOf([&] { again.Update(); }).NativeError, 11);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT STOCK FROM ARTICULOS WHERE IDARTICULO = 'A1'")).toInt(), 10);
}

// The recordset's write-backs go through the connection's own transaction, so RollbackTrans undoes
// them like any statement: the deleted row is back and T1 is gone.
TEST_F(RecordsetTest, RolledBackTransactionUndoesRecordsetEdits)
{
    conn.BeginTrans();
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"));
    rs.AddNew();
    rs(QStringLiteral("IDARTICULO")).setValue(QStringLiteral("T1"));
    rs.Update();
    rs.MoveFirst();
    rs.Delete();
    conn.RollbackTrans();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(IDARTICULO) FROM (SELECT IDARTICULO FROM ARTICULOS ORDER BY 1)"))
                  .toString(),
              QStringLiteral("A1,A2,B1"));
}

TEST_F(RecordsetTest, SortAndFilter)
{
    Recordset rs = open(QStringLiteral("SELECT * FROM ARTICULOS"), adLockReadOnly);
    // Arandela, Tornillo, tuerca: the keys come out as B1, A1, A2.
    rs.setSort(QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("B1"), QStringLiteral("A1"), QStringLiteral("A2")}));
    // ACTIVO DESC puts A1 and B1 before A2, and STOCK then orders those two, 7 before 10. The
    // brackets round a name are accepted.
    rs.setSort(QStringLiteral("ACTIVO DESC, [STOCK] ASC"));
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("B1"), QStringLiteral("A1"), QStringLiteral("A2")}));
    // Clearing the sort brings back the order in which the rows were read.
    rs.setSort(QString());
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1")}));

    // Texts compare without regard to case, so 'a1' finds A1 and 'T*' finds tuerca too. Both * and
    // % stand for any run of characters. Unlike in SQL, = NULL and <> NULL do test for a null. A
    // doubled quote inside a text is one quote, and that last case matches no row.
    struct Case {
        const char* criteria;
        QStringList ids;
    } cases[] = {
        {"IDARTICULO = 'a1'", {QStringLiteral("A1")}},
        {"STOCK > 0 AND PRECIO < 2", {QStringLiteral("A1")}},
        {"STOCK = 0 OR (ACTIVO = 1 AND PESO >= 1)", {QStringLiteral("A2"), QStringLiteral("B1")}},
        {"DESCRIPCION LIKE 'T*'", {QStringLiteral("A1"), QStringLiteral("A2")}},
        {"DESCRIPCION LIKE '%and%'", {QStringLiteral("B1")}},
        {"ALTA = NULL", {QStringLiteral("A2")}},
        {"ALTA <> NULL AND ALTA > #2024-01-01#", {QStringLiteral("A1")}},
        {"DESCRIPCION = 'O''Brien'", {}},
    };
    // Each filter replaces the one before instead of narrowing it, and RecordCount counts just the
    // rows that pass.
    for (const Case& c : cases) {
        rs.setFilter(QString::fromLatin1(c.criteria));
        EXPECT_EQ(column(rs, "IDARTICULO"), c.ids) << c.criteria;
        EXPECT_EQ(rs.RecordCount(), c.ids.size()) << c.criteria;
    }
    rs.setFilter(adFilterNone);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.Filter().toInt(), adFilterNone);
    // An unknown column and a broken expression give different errors.
    EXPECT_EQ(errorOf([&] { rs.setFilter(QStringLiteral("NADA = 1")); }).Number, err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.setFilter(QStringLiteral("STOCK = ")); }).Number, 3001);
    EXPECT_EQ(rs.RecordCount(), 3);   // a bad filter leaves the old one
}

TEST_F(RecordsetTest, WalkingFollowsEditsDeletesAndViews)
{
    // The walk's quick way over the stored rows must give way, at each step,
    // to an edit in progress, a new record, a deleted one and a sorted view.
    Recordset rs = open(QStringLiteral("SELECT IDARTICULO, STOCK FROM ARTICULOS ORDER BY IDARTICULO"));
    // Reads the first column at whatever record is current when called, so it follows the moves
    // below.
    auto id = [&] { return rs(0).Value().toString(); };
    EXPECT_EQ(id(), QStringLiteral("A1"));

    rs(1).setValue(11);   // an edit in progress reads from its buffer
    EXPECT_EQ(rs(1).Value(), QVariant(11));
    EXPECT_FALSE(rs.Eof());
    rs.MoveNext();        // which moving on writes
    EXPECT_EQ(id(), QStringLiteral("A2"));
    // Back on A1, the 11 now comes from the stored row, since the edit buffer ended with the move.
    rs.MovePrevious();
    EXPECT_EQ(rs(1).Value(), QVariant(11));

    rs.AddNew();          // a new record is not past the end
    EXPECT_FALSE(rs.Eof());
    EXPECT_TRUE(rs(0).Value().isNull());
    rs(0).setValue(QStringLiteral("C1"));
    rs(1).setValue(4);
    // The new row is stored after the others in spite of the query's ORDER BY, so one more step
    // from C1 reaches Eof.
    rs.Update();
    EXPECT_EQ(id(), QStringLiteral("C1"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 4);

    rs.MoveFirst();
    rs.MoveNext();
    rs.Delete();          // the deleted record reads as gone; the next follows it
    EXPECT_EQ(errorOf([&] { rs(0).Value(); }).Number, err::EofOrBof);
    EXPECT_FALSE(rs.Eof());
    // The step from the deleted A2 lands on B1; counting the removed row as a step would skip to
    // C1.
    rs.MoveNext();
    EXPECT_EQ(id(), QStringLiteral("B1"));
    QStringList rest;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        rest << id();
    EXPECT_EQ(rest, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));

    // The STOCK values are now 4 for C1, 7 for B1 and 11 for A1, with the deleted A2 left out of
    // the sorted view.
    rs.setSort(QStringLiteral("STOCK"));
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("C1"), QStringLiteral("B1"), QStringLiteral("A1")}));
    rs.setSort(QString());
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));

    rs.Close();
    EXPECT_EQ(errorOf([&] { rs.Eof(); }).Number, err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }).Number, err::ObjectClosed);
    // The same object can be opened again after Close. The new query reads the table, so it shows
    // the added C1 and not the deleted A2.
    rs.Open(QStringLiteral("SELECT IDARTICULO FROM ARTICULOS ORDER BY IDARTICULO"), conn, adOpenStatic, adLockReadOnly);
    EXPECT_EQ(column(rs, "IDARTICULO"), (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
}
