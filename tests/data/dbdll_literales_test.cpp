// SQL literals, column-type tests, object-name helpers and schema changes.
#include "DatosFixture.h"

#include <QDate>

#include "platform/prompt/ScriptedPrompt.h"

// Checks how DB_Dll turns values into SQL text, sorts ADO column-type numbers, trims object names,
// and looks up and adds tables and columns. The literal table, the type test and the name test use
// a bare DB_Dll with no connection. The other tests build a database with creaKelo or creaBase
// first and then judge by three traces: the statement log, the provider's error collection and
// values read back. The log and the errors belong to the connection, so a check on them must
// directly follow the calls it is about.
TEST_F(DatosTest, LiteralesSql)
{
    DB_Dll db;
    // tipo decides the form. An apostrophe quotes the value, an empty or unknown mark leaves it
    // bare, and "@" makes a number with a decimal point: the text 12,5 gives 12.5 and abc gives 0.
    // A null value becomes NULL, except under "@", where it becomes 0.
    struct Caso {
        QVariant valor;
        const char* tipo;
        const char* esperado;
    } casos[] = {
        {QStringLiteral("ABC"), "'", "'ABC'"},
        {QStringLiteral("ABC"), "", "ABC"},
        {QStringLiteral("ABC"), "x", "ABC"},
        {12.5, "@", "12.5"},
        {QStringLiteral("12,5"), "@", "12.5"},
        {QStringLiteral("abc"), "@", "0"},
        {QVariant(), "'", "NULL"},
        {QVariant(), "", "NULL"},
        {QVariant(), "@", "0"},
        // An apostrophe is doubled: the literal holds O'Brien and nothing else.
        {QStringLiteral("O'Brien"), "'", "'O''Brien'"},
        {QStringLiteral("x'; DELETE FROM T; --"), "'", "'x''; DELETE FROM T; --'"},
        {QDate(2024, 12, 31), "'", "'31/12/2024'"},
        {7, "'", "'7'"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(db.SQLValue(c.valor, QString::fromUtf8(c.tipo)).toString(), QString::fromUtf8(c.esperado)) << c.esperado;
        // SQLValue2 has no table of its own: it must agree with SQLValue on each row, so a change
        // in one needs the same change in the other.
        EXPECT_EQ(db.SQLValue2(c.valor, QString::fromUtf8(c.tipo)), db.SQLValue(c.valor, QString::fromUtf8(c.tipo)));
    }
}

TEST_F(DatosTest, UnLiteralConApostrofeNoRompeNiCambiaLaSentencia)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO VACIA (N, T) VALUES (1, ") + db.SQLValue(QStringLiteral("O'Brien"), QStringLiteral("'")).toString()
                          + QStringLiteral(")"));
    // EjecutaConsultaSQL leaves a rejected statement in this collection instead of throwing, so a
    // literal that broke the INSERT would show up here.
    EXPECT_EQ(db.gCnn.errors().Count(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT T FROM VACIA WHERE N = 1")).toString(), QStringLiteral("O'Brien"));
    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM VACIA WHERE T = ") +
                          db.SQLValue(QStringLiteral("x' OR 1=1 OR 'a'='a"), QStringLiteral("'")).toString());
    // The row with O'Brien survives only if the whole text was compared as one value. Had its
    // apostrophes closed the literal, OR 1=1 would have matched the row and the count would be 0.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VACIA")).toInt(), 1);
}

TEST_F(DatosTest, PruebasDeTipoAdo)
{
    DB_Dll db;
    // The range runs over the gaps between the listed types and past the highest one, 203, so
    // unlisted numbers must answer false too.
    for (int t = 0; t <= 210; ++t) {
        const bool fecha = QList<int>{7, 133, 137, 134, 135, 64}.contains(t);
        const bool texto = QList<int>{8, 201, 203, 200, 202, 130, 129}.contains(t);
        // No number stands in two of these lists, and 6 and 11 stand in none: a type that answers
        // ADOCurrency or ADOBoolean must not answer ADONumeric.
        const bool numero = QList<int>{20, 14, 5, 3, 131, 4, 2, 16, 21, 19, 18, 17}.contains(t);
        EXPECT_EQ(db.adodate(t), fecha) << t;
        EXPECT_EQ(db.ADOText(t), texto) << t;
        EXPECT_EQ(db.ADONumeric(t), numero) << t;
        EXPECT_EQ(db.ADOCurrency(t), t == 6) << t;
        EXPECT_EQ(db.ADOBoolean(t), t == 11) << t;
        // The condition reads as (fecha || texto) ? quote : empty. Type 135 gives an apostrophe
        // and type 3 gives an empty string.
        EXPECT_EQ(db.ADOComilla(t), fecha || texto ? QStringLiteral("'") : QString()) << t;
    }
    // Compared as values: the text "7" is 7.
    EXPECT_TRUE(db.adodate(QStringLiteral("7")));
    EXPECT_EQ(db.ADOComilla(QStringLiteral("135")), QStringLiteral("'"));
    // A null type is no error, it just belongs to no group.
    EXPECT_FALSE(db.ADONumeric(QVariant()));
}

TEST_F(DatosTest, NombresDeObjetos)
{
    DB_Dll db;
    // parte 0 asks for what stands before the dot and 1 for what follows it. With two dots the
    // first part is dropped from the caller's variable as well, so a.b.c gives b.c for part 0. A
    // name without a dot comes back whole for part 1.
    struct Caso {
        const char* entrada;
        short parte;
        const char* resultado;
        const char* variable;   // the caller's variable afterwards
    } stf[] = {
        {"dbo.ARTICULOS", 0, "dbo", "dbo.ARTICULOS"},
        {"dbo.ARTICULOS", 1, "ARTICULOS", "dbo.ARTICULOS"},
        {"a.b.c", 0, "b.c", "b.c"},
        {"ARTICULOS", 1, "ARTICULOS", "ARTICULOS"},
    };
    for (const Caso& c : stf) {
        QString v = QString::fromUtf8(c.entrada);
        EXPECT_EQ(db.stSTF(v, c.parte), QString::fromUtf8(c.resultado));
        EXPECT_EQ(v, QString::fromUtf8(c.variable));
    }
    // Only a name with a blank gets brackets, and a name that already has them does not get a
    // second pair.
    const std::pair<const char*, const char*> corchetes[] = {{"MI TABLA", "[MI TABLA]"}, {"[MI TABLA]", "[MI TABLA]"}, {"TABLA", "TABLA"}};
    for (const auto& [e, r] : corchetes)
        EXPECT_EQ(db.AddBrackets(QString::fromUtf8(e)), QString::fromUtf8(r));
    // The opening bracket alone decides. When it is there, the first and the last character both
    // go, whatever the last one is, so "[MI TABLA" loses its final A. Without it nothing is cut.
    const std::pair<const char*, const char*> sinCorchetes[] = {{"[MI TABLA]", "MI TABLA"}, {"[MI TABLA", "MI TABL"}, {"TABLA]", "TABLA]"}, {"[]", ""}};
    for (const auto& [e, r] : sinCorchetes)
        EXPECT_EQ(db.StripBrackets(QString::fromUtf8(e)), QString::fromUtf8(r));
    // The character before the arrow goes with it. That is the blank in "ARTICULOS ->CONN", but in
    // "A->B" it is the whole name, hence the empty result.
    const std::pair<const char*, const char*> conexion[] = {{"ARTICULOS ->CONN", "ARTICULOS"}, {"A->B", ""}, {"ARTICULOS", "ARTICULOS"}};
    for (const auto& [e, r] : conexion)
        EXPECT_EQ(db.StripConnect(QString::fromUtf8(e)), QString::fromUtf8(r));
    // The folder comes back without its final backslash; a name with no folder, or with only a
    // leading backslash, gives an empty text.
    const std::pair<const char*, const char*> archivos[] = {
        {"C:\\datos\\base.mdb", "C:\\datos"}, {"base.mdb", ""}, {"\\base.mdb", ""}};
    for (const auto& [e, r] : archivos)
        EXPECT_EQ(db.StripFileName(QString::fromUtf8(e)), QString::fromUtf8(r));
    QString duenio = QStringLiteral("dbo.ARTICULOS");
    EXPECT_EQ(db.StripOwner(duenio), QStringLiteral("ARTICULOS"));
    EXPECT_EQ(duenio, QStringLiteral("ARTICULOS"));
    // The invalid arguments of the platform reach the caller.
    EXPECT_THROW(db.StripConnect(QStringLiteral("->X")), vb::VbError);
    // "[]" leaves nothing between its two ends and is valid; a lone "[" is one character short of
    // the two that are taken away.
    EXPECT_THROW(db.StripBrackets(QStringLiteral("[")), vb::VbError);
}

TEST_F(DatosTest, CambiosDeEsquemaSobreLaBaseEmbebida)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // Blanks around the name and its case do not matter.
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral(" ta_usuarios ")));
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("SS_MA_CUENTAS")));   // a view counts too
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("NOEXISTE")));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral(" descripcion")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("PESO")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("NOEXISTE"), QStringLiteral("PESO")));

    // The log is compared whole below, so whatever was sent before must be gone.
    db.gCnn.clearStatementLog();
    // A column that takes no nulls needs a value for the rows already there, so the 0 goes out as
    // a named DEFAULT constraint, DF_ plus table and column. The nullable column after it gets no
    // constraint.
    db.AddField(QStringLiteral("MA_CUENTAS"), QStringLiteral("PESO"), QStringLiteral("decimal(10,2)"), false, 0);
    db.AddField(QStringLiteral("MA_CUENTAS"), QStringLiteral("NOTA"), QStringLiteral("varchar(20)"), true);
    EXPECT_EQ(log(db), (QStringList{
                           QStringLiteral("ALTER TABLE dbo.MA_CUENTAS ADD PESO decimal(10,2) Not Null  CONSTRAINT "
                                          "DF_MA_CUENTAS_PESO DEFAULT (0)"),
                           QStringLiteral("ALTER TABLE dbo.MA_CUENTAS ADD NOTA varchar(20) Null "),
                       }));
    EXPECT_EQ(db.gCnn.errors().Count(), 0);
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("PESO")));
    EXPECT_EQ(valor(QStringLiteral("SELECT PESO FROM MA_CUENTAS WHERE CODIGO = '12'")).toDouble(), 0.0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT NOTA FROM MA_CUENTAS WHERE CODIGO = '12'")).isNull());

    // VerCampoDB adds a missing column once, and answers true whatever it found.
    db.gCnn.clearStatementLog();
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("ALTA"), true, QStringLiteral("int"), true));
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("ALTA"), true, QStringLiteral("int"), true));
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("NOEXISTE"), QStringLiteral("ALTA"), true, QStringLiteral("int"), true));
    // With false as third argument a missing column is not added, yet the answer is still true. To
    // learn whether a column exists, ask ExisteCampoDB.
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("VACIA"), QStringLiteral("OTRO"), false, QStringLiteral("int"), true));
    // Four calls leave one ALTER: the lookups do not appear in this log, and nothing is sent for a
    // table that does not exist.
    EXPECT_EQ(log(db), QStringList{QStringLiteral("ALTER TABLE dbo.MA_CUENTAS ADD ALTA int Null ")});
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("ALTA")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("VACIA"), QStringLiteral("OTRO")));

    // A column that exists already: the provider's error stays in the collection, no box.
    db.AddField(QStringLiteral("MA_CUENTAS"), QStringLiteral("ALTA"), QStringLiteral("int"), true);
    EXPECT_GT(db.gCnn.errors().Count(), 0);

    // An Oracle main connection has every column.
    gDB().gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("CUALQUIERA"), QStringLiteral("NADA")));
}

TEST_F(DatosTest, LaTablaDeTablasVaciaYLosErroresDelEsquema)
{
    creaBase(QStringLiteral("VACIA"), {});
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = QStringLiteral("VACIA");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    // Without an open connection the false expected below could come for the wrong reason, so the
    // test stops here.
    ASSERT_TRUE(db.gOpenFlag);
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("TA_USUARIOS")));

    // A failing schema read is reported under "VerificaCampos"; Abort answers false.
    db.gCnn.faults().failAt(1, vb::ErrInfo{vb::hresult(0x80004005), QStringLiteral("Fallo de lectura"), QStringLiteral("Kelo"),
                                           QStringLiteral("HY000"), 0});
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259) Fallo de lectura"), prompt::vbAbort,
                    prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    QStringLiteral("Kelo - VerificaCampos Aviso al operador!!! - 5 "));
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("TA_USUARIOS")));
}
