// Texts from outside made fit to be shown: secrets masked, controls as blanks.
#include <gtest/gtest.h>

#include "platform/vb/TextoAMostrar.h"

// Every value of a key that names a password or a secret is hidden whole,
// in the forms of both kinds of connection string the program builds (OLE
// DB's quotes, ODBC's braces) and in free text that quotes one; every other
// value, and what lies between, stays as it is.
TEST(TextoAMostrar, SecretsAreMaskedWhole)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"DRIVER={FreeTDS};SERVER=S;UID=u;PWD=abc;", "DRIVER={FreeTDS};SERVER=S;UID=u;PWD=****;"},
        {"Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=u;Password=p4ss;",
         "Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=u;Password=****;"},
        {"UID=u;pwd = {a;b}}c};X=1", "UID=u;pwd = ****;X=1"},
        {"PWD=last", "PWD=****"},
        {"no secret here", "no secret here"},
        {"", ""},
        // Quotes of either kind, doubled inside, a ";" inside.
        {"Server=x;Pwd=\"a;b\";UId=u;", "Server=x;Pwd=****;UId=u;"},
        {"Server=x;Pwd='it''s;x';UId=u;", "Server=x;Pwd=****;UId=u;"},
        {"Pwd=\"a\"\"b\"  ;X=1", "Pwd=****  ;X=1"},
        // Every key that names one, in any case.
        {"TrustStorePassword=a;KeyStoreSecret=b;passwd=c;ClientSecret=d;X=1",
         "TrustStorePassword=****;KeyStoreSecret=****;passwd=****;ClientSecret=****;X=1"},
        {"@Server=(sqlite)\\demo;@Usuario=ANA;@Password=ana;@Caja=1;",
         "@Server=(sqlite)\\demo;@Usuario=ANA;@Password=****;@Caja=1;"},
        // A value that never closes, or that more than blanks follow, is
        // hidden under every reading of it.
        {"Pwd=\"ab;cd", "Pwd=****"},
        {"Pwd=\"ab\"cd;X=1", "Pwd=****;X=1"},
        {"Pwd=\"ab\" cd;X=1", "Pwd=****;X=1"},
        {"Pwd={ab;X=1", "Pwd=****"},
        {"UID=u;PWD={ab;Secr3t", "UID=u;PWD=****"},
        {"Pwd={ab}cd;X=1", "Pwd=****;X=1"},
        // A quoted value of another key holds no key of its own.
        {"Database =\"Pwd=1;Server=OTRO\";UId=u;Pwd=\"Pwd=1;Server=OTRO\";",
         "Database =\"Pwd=1;Server=OTRO\";UId=u;Pwd=****;"},
        {"DRIVER={x;PWD};SERVER=S", "DRIVER={x;PWD};SERVER=S"},
        // Free text: a key later in a sentence, or on its own line.
        {"Error code=5, Password=abc", "Error code=5, Password=****"},
        {"Fallo=1\r\nPWD=abc", "Fallo=1\r\nPWD=****"},
        // A text masked already is masked as it stands.
        {"PWD=****\r\nX=1 Password=****;Y=2", "PWD=****\r\nX=1 Password=****;Y=2"},
        {"[unixODBC]Cannot connect with DRIVER={FreeTDS};UID=sa;PWD=Kelo2024;",
         "[unixODBC]Cannot connect with DRIVER={FreeTDS};UID=sa;PWD=****;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::maskSecrets(QString::fromLatin1(c.in)), QLatin1String(c.out)) << c.in;
}

// The readings a secret hides in beyond a connection string's own: a
// connection string quoted as the value of a key that holds one (ADO's
// Extended Properties, OLE DB's Provider String), a T-SQL literal of the N
// prefix, a driver's words that name the key before a colon. A key is the
// word right before the sign: a statement's other columns, a secretary's
// column, say nothing of the value.
TEST(TextoAMostrar, SecretsInNestedStringsLiteralsAndWordsAreMasked)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // A connection string inside another.
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={ODBC Driver 18 for SQL Server};UID=sa;PWD=Secr3t\";X=1",
         "Provider=MSDASQL;Extended Properties=\"DRIVER={ODBC Driver 18 for SQL Server};UID=sa;PWD=****\";X=1"},
        {"No abre Extended Properties='DSN=x;Pwd=\"a;''b\"'", "No abre Extended Properties='DSN=x;Pwd=****'"},
        {"Provider=SQLOLEDB;Provider String=\"Server=s;Password={ab;}}c}\";Pwd=d",
         "Provider=SQLOLEDB;Provider String=\"Server=s;Password=****\";Pwd=****"},
        {"Extended Properties=\"Excel 8.0;HDR=Yes\";X=1", "Extended Properties=\"Excel 8.0;HDR=Yes\";X=1"},
        // T-SQL literals, with the N prefix too.
        {"ALTER LOGIN sa WITH PASSWORD = N'ab;Secr3t'", "ALTER LOGIN sa WITH PASSWORD = ****"},
        {"CREATE LOGIN x WITH PASSWORD=n'a''b;Secr3t' MUST_CHANGE", "CREATE LOGIN x WITH PASSWORD=****"},
        {"Pwd=Nab;X=1", "Pwd=****;X=1"},
        // A driver's own words.
        {"Invalid value for Password: Secr3t", "Invalid value for Password: ****"},
        {"[Driver]Bad attribute. Pwd : 'ab;Secr3t'", "[Driver]Bad attribute. Pwd : ****"},
        {"{\"user\":\"ana\",\"password\":\"Secr3t\"}", "{\"user\":\"ana\",\"password\":****"},
        {"Error: \"DRIVER=x;PWD=Secr3t\"", "Error: \"DRIVER=x;PWD=****"},
        {"Hora 10:30, archivo C:\\datos", "Hora 10:30, archivo C:\\datos"},
        // The key is the word before the sign, nothing before it.
        {"UPDATE Personal SET IdSecretaria = 3 WHERE Legajo = 7", "UPDATE Personal SET IdSecretaria = 3 WHERE Legajo = 7"},
        {"SELECT Password, ClientSecret FROM USUARIOS WHERE Id = 7 AND Nombre = 'Ana'",
         "SELECT Password, ClientSecret FROM USUARIOS WHERE Id = 7 AND Nombre = 'Ana'"},
        {"UPDATE Personal SET Secretario = 'Ana', Password = 'x' WHERE Id = 7",
         "UPDATE Personal SET Secretario = 'Ana', Password = **** WHERE Id = 7"},
        {"Jet OLEDB:Database Password=ab;X=1", "Jet OLEDB:Database Password=****;X=1"},
        {"[Password]='ab' WHERE 1=1", "[Password]=**** WHERE 1=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::maskSecrets(QString::fromLatin1(c.in)), QLatin1String(c.out)) << c.in;
}

// Each way a secret is named or given in a statement, an address or a
// driver's words, masked; and each value that holds none, with a
// statement's tail after a secret, shown as it is. A key is the name right
// before the sign (up to three words, back to a statement's own word), a
// plain value ends with its attribute (a password of blanks is one value)
// or before a statement's next part. A column whose name holds a password's
// word has its value masked, whatever it is (CAMBIOPWD's 1): the name is all
// there is to go by, and a password of digits is as common. Every text
// masked is masked again as it stands.
TEST(TextoAMostrar, EveryFormOfASecretIsMaskedAndAStatementKeepsItsTail)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        // A procedure that names a secret: every argument's value, to the statement's end.
        {u"EXEC sp_password @old = 'x', @new = 'Secr3t'", u"EXEC sp_password @old = ****, @new = ****"},
        {u"exec dbo.sp_password NULL, N'a,;Secr3t', 'sa'; SELECT 1", u"exec dbo.sp_password ****, ****, ****; SELECT 1"},
        {u"{call sp_password('a', N'Secr3t')} WHERE Id = 3", u"{call sp_password(****, ****)} WHERE Id = 3"},
        {u"{CALL dbo.CambiarPassword(LEFT('ana', 3), 'Se)cr3t')}", u"{CALL dbo.CambiarPassword(****, ****)}"},
        {u"EXECUTE @r = CambiaPwd 'Secr3t'\r\nGO", u"EXECUTE @r = CambiaPwd ****\r\nGO"},
        // Comparisons and declarations.
        {u"SELECT Id FROM USUARIOS WHERE Password != 'Secr3t'", u"SELECT Id FROM USUARIOS WHERE Password != ****"},
        {u"WHERE Password >= 'Secr3t' AND Id = 3", u"WHERE Password >= **** AND Id = 3"},
        {u"WHERE u.Password<>'Secr3t' OR Id=3", u"WHERE u.Password<>**** OR Id=3"},
        {u"WHERE UPPER(Password) = 'SECR3T'", u"WHERE UPPER(Password) = ****"},
        {u"DECLARE @Password nvarchar(128) = N'Secr3t'; SELECT 1", u"DECLARE @Password nvarchar(128) = ****; SELECT 1"},
        // A key of more than one word.
        {u"Secret Key=Secr3t;Region=x", u"Secret Key=****;Region=x"},
        {u"Jet OLEDB:New Database Password=Secr3t;X=1", u"Jet OLEDB:New Database Password=****;X=1"},
        // An address's user's password.
        {u"No abre https://ana:Secr3t@servidor:8080/api?x=1", u"No abre https://ana:****@servidor:8080/api?x=1"},
        {u"Url='ftp://ana:p@ss;w@host/'", u"Url='ftp://ana:****@host/'"},
        // Blanks of other kinds, signs of other widths, what no reader sees inside a name.
        {u"Password\u00a0=\u00a0Secr3t", u"Password\u00a0=\u00a0****"},
        {u"PWD\uff1dSecr3t;X=1", u"PWD\uff1d****;X=1"},
        {u"Password\uff1a Secr3t", u"Password\uff1a ****"},
        {u"Pass\u0001word=Secr3t;X=1", u"Pass\u0001word=****;X=1"},
        {u"P\u200bWD\u0007 = Secr3t", u"P\u200bWD\u0007 = ****"},
        // A plain value ends with its attribute, or before a statement's next part.
        {u"UPDATE USUARIOS SET CAMBIOPWD = 1, NOMBRE = 'x' WHERE ID = 3",
         u"UPDATE USUARIOS SET CAMBIOPWD = ****, NOMBRE = 'x' WHERE ID = 3"},
        {u"UPDATE USUARIOS SET Pwd=1,Nombre='x' WHERE Id=3", u"UPDATE USUARIOS SET Pwd=****,Nombre='x' WHERE Id=3"},
        {u"UPDATE T SET Pwd = Secr3t WHERE Id = 3", u"UPDATE T SET Pwd = **** WHERE Id = 3"},
        {u"WHERE (Password = 'x') AND Id = 3", u"WHERE (Password = ****) AND Id = 3"},
        {u"Password=abc\r\nServidor=S", u"Password=****\r\nServidor=S"},
        {u"Invalid value for Password: Secr3t, state: 28000", u"Invalid value for Password: ****, state: 28000"},
        {u"{\"password\":\"Secr3t\",\"user\":\"ana\"}", u"{\"password\":****,\"user\":\"ana\"}"},
        {u"DRIVER={x};UID=u;PWD=my pass;SERVER=S", u"DRIVER={x};UID=u;PWD=****;SERVER=S"},
        {u"@usuario= ANA; @Password= my pass, or not ; @Caja=1;", u"@usuario= ANA; @Password= **** ; @Caja=1;"},
        {u"PWD=a=b c;X=1", u"PWD=****;X=1"},
        {u"Password: my pass WHERE it is", u"Password: ****"},
        // Shown as they are: no secret in them.
        {u"UPDATE Personal SET IdSecretaria = 5, Nombre = 'Ana' WHERE Legajo = 7",
         u"UPDATE Personal SET IdSecretaria = 5, Nombre = 'Ana' WHERE Legajo = 7"},
        {u"DELETE FROM USUARIOS WHERE CAMBIOPWD IS NULL AND Id = 7",
         u"DELETE FROM USUARIOS WHERE CAMBIOPWD IS NULL AND Id = 7"},
        {u"SELECT Password FROM USUARIOS WHERE Id = 7 OR Nombre <> 'Ana'",
         u"SELECT Password FROM USUARIOS WHERE Id = 7 OR Nombre <> 'Ana'"},
        {u"EXEC sp_who @loginame = 'sa'", u"EXEC sp_who @loginame = 'sa'"},
        {u"Abre https://ana@servidor/x?a=b y http://servidor:80/", u"Abre https://ana@servidor/x?a=b y http://servidor:80/"},
        {u"Secretaria General: Ana. Error! 10:30", u"Secretaria General: Ana. Error! 10:30"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        const QString out = vb::maskSecrets(in);
        EXPECT_EQ(out, QString::fromUtf16(c.out)) << in.toStdString();
        EXPECT_EQ(vb::maskSecrets(out), out) << in.toStdString();
    }
}

// A long text of many keys, marks that never close and groups is read to
// its end with every secret masked.
TEST(TextoAMostrar, ALongHostileTextIsMaskedWhole)
{
    const int n = 20000;
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("Pwd=1,").repeated(n)).count(QLatin1String("****")), n);
    for (const QString& piece : {QStringLiteral("X={"), QStringLiteral("X='"), QStringLiteral("f(a)="),
                                 QStringLiteral("http://a@"), QStringLiteral("A ")})
        EXPECT_EQ(vb::maskSecrets(piece.repeated(n)), piece.repeated(n));
    const QString tail = QStringLiteral("X='").repeated(n) + QStringLiteral("Password='a");
    EXPECT_EQ(vb::maskSecrets(tail), QStringLiteral("X='").repeated(n) + QStringLiteral("Password=****"));
    // A plain value followed by a long run of blanks, then a long word (the
    // run read once, not once for each of its blanks).
    const QString blancos(n, QLatin1Char(' '));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("PWD=x") + blancos + QString(n, QLatin1Char('a')) + QStringLiteral(" = 1")),
              QStringLiteral("PWD=****"));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SET PWD=x") + blancos + QStringLiteral("AND") + QString(n, QLatin1Char('b'))
                              + QStringLiteral(" = 2")),
              QStringLiteral("SET PWD=****"));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SET PWD=x") + blancos + QStringLiteral("AND b = 2")),
              QStringLiteral("SET PWD=****") + blancos + QStringLiteral("AND b = 2"));
}

// What every reader of a message shows: its secrets masked first (a value
// may hold a line break), then its controls blanked.
TEST(TextoAMostrar, TextoAMostrarMasksThenBlanks)
{
    EXPECT_EQ(vb::textoAMostrar(QStringLiteral("Carpeta /datos/\u202efdp.\r\nRutina: falsa PWD=\"a\r\nb\";X=1")),
              QStringLiteral("Carpeta /datos/ fdp.  Rutina: falsa PWD=****;X=1"));
    EXPECT_EQ(vb::textoAMostrar(QStringLiteral("sin nada")), QStringLiteral("sin nada"));
    // A control inside a key's name is blanked after the name is read.
    EXPECT_EQ(vb::textoAMostrar(QStringLiteral("Pass\u0001word=Secr3t")), QStringLiteral("Pass word=****"));
}

// Control characters of both sets, the line and paragraph separators and the
// direction marks become blanks, one for one; letters of any script, the
// no-break space and symbols stay.
TEST(TextoAMostrar, ControlsAndDirectionMarksBecomeBlanks)
{
    const QString hidden = QStringLiteral("\u0000\u0009\u000a\u001f\u007f\u0080\u0085\u009f\u061c\u200e\u200f\u2028\u2029"
                                          "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069");
    EXPECT_EQ(vb::blankControls(hidden), QString(hidden.size(), QLatin1Char(' ')));
    const QString kept = QStringLiteral("Ñandú\u00a0€ שלום عربي \u200d\u2060 😀");
    EXPECT_EQ(vb::blankControls(kept), kept);
    EXPECT_EQ(vb::blankControls(QStringLiteral("ab\u202ecd")), QStringLiteral("ab cd"));
}
