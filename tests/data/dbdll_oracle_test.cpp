// The textual rewrites: SS_ synonyms, the Oracle dialect, and the Oracle
// script runner's statement splitting (run on the embedded engine).
#include "DatosFixture.h"

#include "platform/prompt/ScriptedPrompt.h"

namespace {

// Checks the text rewrites that DB_Dll applies before a statement is sent, as pairs of input and
// expected output, and then runs scripts and queries for real on an embedded database. The pair
// tests need only a DB_Dll with gEsAdmin or gConnString set, because those fields choose the
// rewrite. The running tests go through the shared gDB() object, opened by abreComoOracle, and
// compare its statement log with the rows that remain. Reading the rows back also writes to that
// log, so each test checks or clears it in a fixed order.
struct Par {
    const char* entrada;
    const char* salida;
};

// The rewrite is passed as a pointer to member, so one loop serves SS_TSinonimos and ORACLE_Dicc.
// Both sides are compared as UTF-8 std::string, which a failing check prints as readable text.
void revisa(DB_Dll& db, std::initializer_list<Par> pares, QString (DB_Dll::*f)(const QString&))
{
    for (const Par& p : pares)
        EXPECT_EQ((db.*f)(QString::fromUtf8(p.entrada)).toStdString(), std::string(p.salida)) << p.entrada;
}

} // namespace

TEST_F(DatosTest, SinonimosDeQuienNoEsAdministrador)
{
    DB_Dll db;
    // For an administrator the marker is removed and no table name changes.
    db.gEsAdmin = true;
    revisa(db,
           {
               {"SELECT * FROM @Admin_MA_CUENTAS WHERE 1=1", "SELECT * FROM MA_CUENTAS WHERE 1=1"},
               {"SELECT * FROM MA_CUENTAS WHERE 1=1", "SELECT * FROM MA_CUENTAS WHERE 1=1"},
           },
           &DB_Dll::SS_TSinonimos);

    db.gEsAdmin = false;
    // A name is replaced only between certain neighbours. In the first row "(MA_CUENTAS )" and
    // "MA_CUENTAS." change, while "FROM MA_CUENTAS," with its comma does not, nor does a name
    // after a line break or one alone in the text. The accepted neighbours differ by table: inside
    // braces MA_CUENTAS changes and V_TA_CAJAS does not. The synonym is not always SS_ plus the
    // name either, as AC_CUENTASDIARIO_CCOSTO shows, so blanks and punctuation in these rows are
    // part of the test.
    revisa(db,
           {
               // Every context of the table name, and the ones that are not.
               {"SELECT {MA_CUENTAS.CODIGO},MA_CUENTAS.X FROM MA_CUENTAS,(MA_CUENTAS ) WHERE (MA_CUENTAS.A=1) AND MA_CUENTAS.B=2",
                "SELECT {SS_MA_CUENTAS.CODIGO},SS_MA_CUENTAS.X FROM MA_CUENTAS,(SS_MA_CUENTAS ) WHERE (SS_MA_CUENTAS.A=1) AND "
                "SS_MA_CUENTAS.B=2"},
               {"select * from ma_cuentas where 1=1", "select * from SS_MA_CUENTAS where 1=1"},
               {"SELECT * FROM\nMA_CUENTAS WHERE 1=1", "SELECT * FROM\nMA_CUENTAS WHERE 1=1"},
               {"MA_CUENTAS", "MA_CUENTAS"},
               {"SELECT * FROM (SELECT 1 FROM V_TA_CAJAS)", "SELECT * FROM (SELECT 1 FROM V_TA_CAJAS)"},
               {"SELECT {V_TA_CAJAS.A} FROM V_TA_CAJAS ", "SELECT {V_TA_CAJAS.A} FROM SS_V_TA_CAJAS "},
               // The marker on any table keeps MA_CUENTAS as the base table everywhere.
               {"SELECT * FROM MA_CUENTAS A JOIN MA_CUENTAS B ON 1=1 JOIN @Admin_V_TA_FAMILIAS F ON F.X = A.X WHERE EXISTS "
                "(SELECT 1 FROM V_TA_FAMILIAS )",
                "SELECT * FROM MA_CUENTAS A JOIN MA_CUENTAS B ON 1=1 JOIN V_TA_FAMILIAS F ON F.X = A.X WHERE EXISTS "
                "(SELECT 1 FROM SS_V_TA_FAMILIAS )"},
               {"SELECT * FROM @admin_MA_CUENTAS ", "SELECT * FROM MA_CUENTAS "},
               {"SELECT * FROM AC_CUENTASDIARIO_CCOSTO , AC_CUENTASDIARIO WHERE AC_CUENTASDIARIO.X = 1",
                "SELECT * FROM SS_AC_CUENTAS_DIARIO_CCOSTO , SS_AC_CUENTASDIARIO WHERE SS_AC_CUENTASDIARIO.X = 1"},
               // Entries of the books, and with them the rest, only under the confidentiality setting.
               {"SELECT * FROM MV_ASIENTOS , V_TA_CAJAS , @Admin_X ", "SELECT * FROM MV_ASIENTOS , V_TA_CAJAS , X "},
           },
           &DB_Dll::SS_TSinonimos);

    // The setting is read through this function, and it stays on for the rest of the test.
    gEntornoDatos().ssConfidencialidad = [] { return true; };
    revisa(db, {{"SELECT * FROM MV_ASIENTOS , V_TA_CAJAS ", "SELECT * FROM SS_MV_ASIENTOS , SS_V_TA_CAJAS "}},
           &DB_Dll::SS_TSinonimos);

    // The warehouses are restricted unless the program says it sees them all
    // (the stock card does, at start), whatever its name.
    ASSERT_FALSE(DB_Dll::ExentoDeposito());
    revisa(db, {{"SELECT * FROM V_TA_DEPOSITO WHERE V_TA_DEPOSITO.A = 1", "SELECT * FROM SS_V_TA_DEPOSITO WHERE SS_V_TA_DEPOSITO.A = 1"}},
           &DB_Dll::SS_TSinonimos);
    // The exemption belongs to the class, not to db, so it applies to each DB_Dll in the process.
    DB_Dll::setExentoDeposito(true);
    revisa(db, {{"SELECT * FROM V_TA_DEPOSITO WHERE V_TA_DEPOSITO.A = 1", "SELECT * FROM V_TA_DEPOSITO WHERE V_TA_DEPOSITO.A = 1"}},
           &DB_Dll::SS_TSinonimos);
    // Put back because the exemption outlives db, and the ASSERT above expects it to be off when
    // the test starts.
    DB_Dll::setExentoDeposito(false);
}

TEST_F(DatosTest, DialectoOracle)
{
    DB_Dll db;
    // The connection string alone picks the dialect; db is never opened. For SQL Server the text
    // must come back untouched, brackets included.
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;");
    revisa(db, {{"SELECT TOP 1 LEN(A) FROM [T]", "SELECT TOP 1 LEN(A) FROM [T]"}, {"len", "len"}}, &DB_Dll::ORACLE_Dicc);

    db.gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=K;Password=K;");
    // TOP n leaves the select list and returns as a ROWNUM condition: joined with AND when there
    // is a WHERE, otherwise as a WHERE of its own before GROUP BY. A quoted text becomes TO_DATE
    // only if it is a real date, so 31/02/2024 stays as it is, and a literal already inside
    // TO_DATE is not wrapped twice. Comparisons with '' turn into IS NULL because Oracle treats an
    // empty string as null and an equality with it would match no row. Extra blanks in the results
    // are compared too.
    revisa(db,
           {
               {"len", "LENGTH"},
               {"top", "top"},
               // Row limit.
               {"SELECT TOP 5 A FROM T WHERE X=1 ORDER BY A", "SELECT  A FROM T WHERE X=1    AND ROWNUM <= 5  ORDER BY A"},
               {"SELECT TOP 10 A, COUNT(*) FROM T GROUP BY A ORDER BY A",
                "SELECT  A, COUNT(*) FROM T    WHERE ROWNUM <= 10  GROUP BY A ORDER BY A "},
               {"SELECT ID, STOP FROM T WHERE A=1", "SELECT ID, S T WHERE A=1  AND ROWNUM <= FROM  "},
               // Functions, identifiers, conversions.
               {"SELECT A FROM T WHERE LEN(A) > 1 AND LEN  (B) = 2", "SELECT A FROM T WHERE LENGTH(A) > 1 AND LENGTH(B) = 2"},
               {"SELECT [MI COL] FROM T", "SELECT \"MI COL\" FROM T"},
               {"SELECT CHARINDEX('a', B) FROM T", "SELECT InStr('a', B) FROM T"},
               {"SELECT CONVERT(NVARCHAR,FECHA,103), CONVERT(INT,X) FROM T",
                "SELECT TO_CHAR(FECHA,'DD/MM/YYYY'), TO_NUMBER(X) FROM T"},
               {"SELECT CONVERT(VARCHAR,F,103) FROM T WHERE B = 103", "SELECT CONVERT(VARCHAR,F,103) FROM T WHERE B = 103"},
               {"SELECT SUBSTRING(A,1,2), ISNULL(B,0) FROM T", "SELECT SUBSTR(A,1,2), NVL(B,0) FROM T"},
               // Date literals.
               {"SELECT * FROM T WHERE F = '31/12/2024' AND N = 'ABC'",
                "SELECT * FROM T WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY') AND N = 'ABC'"},
               {"SELECT * FROM T WHERE F = '31/12/2024' OR G = '31/12/2024'",
                "SELECT * FROM T WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY') OR G = TO_DATE('31/12/2024','DD/MM/YYYY')"},
               {"SELECT * FROM T WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY')",
                "SELECT * FROM T WHERE F = TO_DATE('31/12/2024','DD/MM/YYYY')"},
               {"SELECT * FROM T WHERE F = '31/02/2024'", "SELECT * FROM T WHERE F = '31/02/2024'"},
               // Empty comparisons after the first WHERE only.
               {"SELECT A = '' FROM T WHERE B = '' AND C=''", "SELECT A = '' FROM T WHERE B  IS NULL  AND C IS NULL "},
           },
           &DB_Dll::ORACLE_Dicc);
    // An unpaired apostrophe and a limit with nothing after it are invalid arguments for the caller.
    EXPECT_THROW(db.ORACLE_Dicc(QStringLiteral("SELECT * FROM T WHERE A = 'x")), vb::VbError);
    EXPECT_THROW(db.ORACLE_Dicc(QStringLiteral("SELECT TOP 5")), vb::VbError);
}

namespace {

// An embedded database whose connection string names Oracle: statements go
// through the Oracle script runner and run on the embedded engine.
DB_Dll& abreComoOracle(DatosTest& t, const QString& archivo)
{
    DB_Dll& db = gDB();
    db.gProveedor = db.pJETOLEDB40();
    db.gDBName = archivo;
    db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    // As administrator no table name is exchanged for a synonym, so the log shows only what the
    // Oracle handling changed.
    db.gEsAdmin = true;
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    // The tests compare the whole log, so it starts empty.
    db.gCnn.clearStatementLog();
    return db;
}

} // namespace

TEST_F(DatosTest, ElGuionOracleSeEjecutaSentenciaPorSentencia)
{
    // The file name matters: it becomes part of the connection string, and the word ORACLE in it
    // is what turns the Oracle handling on.
    const QString archivo = creaBase(QStringLiteral("ORACLE_KELO"), {"CREATE TABLE T (A INT NOT NULL PRIMARY KEY)"});
    DB_Dll& db = abreComoOracle(*this, archivo);
    // Reads the table back as one line of text, such as 1,2. It clears the log at the end so that
    // its own SELECT does not show in the next comparison; for that reason log(db) must be checked
    // before filas() is called.
    const auto filas = [&] {
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT A FROM T ORDER BY A"), rs, nullptr, 0, 1, -1, false);
        QStringList v;
        for (; !rs.Eof(); rs.MoveNext())
            v << rs(0).Value().toString();
        db.CierraRecordset(rs);
        db.gCnn.clearStatementLog();
        return v.join(u',');
    };

    QString guion = QStringLiteral("BEGIN TRANSACTION\r\nINSERT INTO T (A) VALUES (1)\r\nINSERT INTO T (A) VALUES (2)\r\n"
                                   "COMMIT TRANSACTION");
    long n = 0;
    db.EjecutaConsultaSQL(guion, &n);
    // BEGIN TRANSACTION and COMMIT TRANSACTION are carried out but do not go out as statements of
    // their own.
    EXPECT_EQ(log(db), (QStringList{QStringLiteral("INSERT INTO T (A) VALUES (1)"), QStringLiteral("INSERT INTO T (A) VALUES (2)")}));
    // The count is the sum over the script: one row from each INSERT.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(guion, QString());   // the runner consumes the caller's text
    EXPECT_EQ(filas(), QStringLiteral("1,2"));

    // With GO lines, rolled back.
    db.EjecutaConsultaSQL(QStringLiteral("SET NOCOUNT ON\r\nBEGIN TRANSACTION\r\nGO\r\nINSERT INTO T (A) VALUES (3)\r\nGO\r\n"
                                         "INSERT INTO T (A) VALUES (4)\r\nGO\r\nROLLBACK TRANSACTION"));
    // Both rows were sent, and the unchanged 1,2 below shows that they were taken back. The SET
    // and GO lines are not sent.
    EXPECT_EQ(log(db), (QStringList{QStringLiteral("INSERT INTO T (A) VALUES (3)"), QStringLiteral("INSERT INTO T (A) VALUES (4)")}));
    EXPECT_EQ(filas(), QStringLiteral("1,2"));

    // The IF part is dropped and what it guarded runs; text before the first keyword never runs.
    db.EjecutaConsultaSQL(QStringLiteral("IF NOT EXISTS (SELECT * FROM T WHERE A = 1) INSERT INTO T (A) VALUES (5)"));
    // The script starts at INSERT. Neither EXEC nor the SELECT after it counts as a beginning, so
    // both are lost without an error.
    db.EjecutaConsultaSQL(QStringLiteral("EXEC PR_ALGO 1 SELECT 2 INSERT INTO T (A) VALUES (6)"));
    EXPECT_EQ(log(db), (QStringList{QStringLiteral("INSERT INTO T (A) VALUES (5)"), QStringLiteral("INSERT INTO T (A) VALUES (6)")}));
    EXPECT_EQ(filas(), QStringLiteral("1,2,5,6"));

    // A rejected statement stops the script there; its error stays for the caller.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T (A) VALUES (7) INSERT INTO T (A) VALUES (1) INSERT INTO T (A) VALUES (8)"));
    EXPECT_EQ(db.gCnn.errors().Count(), 1);
    EXPECT_EQ(db.gCnn.errors().Item(0).NativeError, 2627);
    // Row 7 went in before the duplicate 1 failed and stays, since no transaction surrounds the
    // script; 8 was never sent.
    EXPECT_EQ(filas(), QStringLiteral("1,2,5,6,7"));
}

TEST_F(DatosTest, AbrirRecordsetConvierteAlDialectoSoloSiSeLePide)
{
    const QString archivo = creaBase(QStringLiteral("ORACLE_KELO"),
                                     {"CREATE TABLE T (NOMBRE VARCHAR(10) NULL)", "INSERT INTO T VALUES ('ABCD')"});
    DB_Dll& db = abreComoOracle(*this, archivo);
    ado::Recordset rs;
    // The final false switches the conversion off; the next call leaves it out and gets the
    // default, which converts.
    db.AbrirRecordset(QStringLiteral("SELECT SUBSTRING(NOMBRE,1,2) AS P FROM T"), rs, nullptr, 0, 1, -1, false);
    db.AbrirRecordset(QStringLiteral("SELECT SUBSTRING(NOMBRE,1,2) AS P FROM T"), rs);
    EXPECT_EQ(rs(QStringLiteral("P")).Value().toString(), QStringLiteral("AB"));
    // The engine accepts both SUBSTRING and SUBSTR and the result is the same, so only the log
    // tells the two calls apart.
    EXPECT_EQ(log(db), (QStringList{QStringLiteral("SELECT SUBSTRING(NOMBRE,1,2) AS P FROM T"),
                                    QStringLiteral("SELECT SUBSTR(NOMBRE,1,2) AS P FROM T")}));

    // The same object opened again on a database whose connection names no
    // Oracle converts nothing any more.
    db.CierraRecordset(rs);
    db.gCnn.Close();
    const QString otra =
        creaBase(QStringLiteral("KELO_SQL"), {"CREATE TABLE T (NOMBRE VARCHAR(10) NULL)", "INSERT INTO T VALUES ('ABCD')"});
    // Opens the same gDB() object that db refers to, so a dialect remembered from the first
    // opening would show here.
    abreComoOracle(*this, otra);
    // Guards the premise: with that word anywhere in the string a conversion would be correct, and
    // the last check would prove nothing.
    ASSERT_FALSE(db.gCnn.ConnectionString().contains(QStringLiteral("ORACLE"), Qt::CaseInsensitive));
    db.AbrirRecordset(QStringLiteral("SELECT SUBSTRING(NOMBRE,1,2) AS P FROM T"), rs);
    EXPECT_EQ(rs(QStringLiteral("P")).Value().toString(), QStringLiteral("AB"));
    EXPECT_EQ(log(db), QStringList{QStringLiteral("SELECT SUBSTRING(NOMBRE,1,2) AS P FROM T")});
}
