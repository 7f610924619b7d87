// Texts from outside made fit to be shown: secrets masked, controls as blanks.
#include <gtest/gtest.h>

#include "platform/vb/TextoAMostrar.h"

namespace {

// A text with the password "Secr3t" in it, and how it shows.
struct Forma {
    const char16_t* in;
    const char16_t* out;
};

// Each text shows as its form says, the password gone, and shows so again
// once masked.
template <size_t N>
void expectShownWithoutTheSecret(const Forma (&forms)[N])
{
    for (const Forma& f : forms) {
        const QString in = QString::fromUtf16(f.in);
        const QString out = vb::maskSecrets(in);
        EXPECT_EQ(out, QString::fromUtf16(f.out)) << in.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String("Secr3t"))) << in.toStdString();
        EXPECT_EQ(vb::maskSecrets(out), out) << in.toStdString();
    }
}

// Each text shows as it is: it names no secret.
void expectKeptAsTheyAre(std::initializer_list<const char16_t*> texts)
{
    for (const char16_t* kept : texts) {
        const QString in = QString::fromUtf16(kept);
        EXPECT_EQ(vb::maskSecrets(in), in);
    }
}

} // namespace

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
// prefix, a driver's words that name the key before a colon. A statement
// that names a secret in any column has every value hidden, its words kept;
// a secretary's column names none.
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
        {"CREATE LOGIN x WITH PASSWORD=n'a''b;Secr3t' MUST_CHANGE", "CREATE LOGIN x WITH PASSWORD=**** MUST_CHANGE"},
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
         "SELECT Password, ClientSecret FROM USUARIOS WHERE Id = **** AND Nombre = ****"},
        {"UPDATE Personal SET Secretario = 'Ana', Password = 'x' WHERE Id = 7",
         "UPDATE Personal SET Secretario = ****, Password = **** WHERE Id = ****"},
        {"Jet OLEDB:Database Password=ab;X=1", "Jet OLEDB:Database Password=****;X=1"},
        {"[Password]='ab' WHERE 1=1", "[Password]=****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::maskSecrets(QString::fromLatin1(c.in)), QLatin1String(c.out)) << c.in;
}

// Each way a secret is named or given in a statement, an address or a
// driver's words, masked, and what holds none shown as it is. A key is the
// name right before the sign (up to three words, back to a statement's own
// word), a plain value ends with its attribute (a password of blanks is one
// value). A statement that names a secret (CAMBIOPWD, a flag: the name is
// all there is to go by, and a password of digits is as common) has every
// value hidden, its words and names kept. Every text masked is masked again
// as it stands.
TEST(TextoAMostrar, EveryFormOfASecretIsMaskedAndAStatementKeepsItsWords)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        // A procedure that names a secret: every argument's value, to the statement's end.
        {u"EXEC sp_password @old = 'x', @new = 'Secr3t'", u"EXEC sp_password @old = ****, @new = ****"},
        {u"exec dbo.sp_password NULL, N'a,;Secr3t', 'sa'; SELECT 1", u"exec dbo.sp_password NULL, ****, ****; SELECT 1"},
        {u"{call sp_password('a', N'Secr3t')} WHERE Id = 3", u"{call sp_password(****, ****)} WHERE Id = ****"},
        {u"{CALL dbo.CambiarPassword(LEFT('ana', 3), 'Se)cr3t')}", u"{CALL dbo.CambiarPassword(LEFT(****, ****), ****)}"},
        {u"EXECUTE @r = CambiaPwd 'Secr3t'\r\nGO", u"EXECUTE @r = CambiaPwd ****\r\nGO"},
        // Comparisons and declarations.
        {u"SELECT Id FROM USUARIOS WHERE Password != 'Secr3t'", u"SELECT Id FROM USUARIOS WHERE Password != ****"},
        {u"WHERE Password >= 'Secr3t' AND Id = 3", u"WHERE Password >= **** AND Id = ****"},
        {u"WHERE u.Password<>'Secr3t' OR Id=3", u"WHERE u.Password<>**** OR Id=****"},
        {u"WHERE UPPER(Password) = 'SECR3T'", u"WHERE UPPER(Password) = ****"},
        {u"DECLARE @Password nvarchar(128) = N'Secr3t'; SELECT 1", u"DECLARE @Password nvarchar(****) = ****; SELECT 1"},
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
         u"UPDATE USUARIOS SET CAMBIOPWD = ****, NOMBRE = **** WHERE ID = ****"},
        {u"UPDATE USUARIOS SET Pwd=1,Nombre='x' WHERE Id=3", u"UPDATE USUARIOS SET Pwd=****,Nombre=**** WHERE Id=****"},
        {u"UPDATE T SET Pwd = Secr3t WHERE Id = 3", u"UPDATE T SET Pwd = ****"},
        {u"WHERE (Password = 'x') AND Id = 3", u"WHERE (Password = ****) AND Id = ****"},
        {u"DELETE FROM USUARIOS WHERE CAMBIOPWD IS NULL AND Id = 7",
         u"DELETE FROM USUARIOS WHERE CAMBIOPWD IS NULL AND Id = ****"},
        {u"SELECT Password FROM USUARIOS WHERE Id = 7 OR Nombre <> 'Ana'",
         u"SELECT Password FROM USUARIOS WHERE Id = **** OR Nombre <> ****"},
        {u"Password=abc\r\nServidor=S", u"Password=****\r\nServidor=S"},
        {u"Invalid value for Password: Secr3t, state: 28000", u"Invalid value for Password: ****"},
        {u"{\"password\":\"Secr3t\",\"user\":\"ana\"}", u"{\"password\":****"},
        {u"DRIVER={x};UID=u;PWD=my pass;SERVER=S", u"DRIVER={x};UID=u;PWD=****;SERVER=S"},
        {u"@usuario= ANA; @Password= my pass, or not ; @Caja=1;", u"@usuario= ANA; @Password= **** ; @Caja=1;"},
        {u"PWD=a=b c;X=1", u"PWD=****;X=1"},
        {u"Password: my pass WHERE it is", u"Password: ****"},
        // Shown as they are: no secret in them.
        {u"UPDATE Personal SET IdSecretaria = 5, Nombre = 'Ana' WHERE Legajo = 7",
         u"UPDATE Personal SET IdSecretaria = 5, Nombre = 'Ana' WHERE Legajo = 7"},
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

// The rule for a statement: one that names a secret anywhere (a column, a
// variable, a literal's words, a function, a procedure that sets a login's
// password, in Spanish too) has every literal and number hidden, and a
// value given with no quotes to a key that names one to the end of its
// line or group; its words and names stay. A connection string's value ends
// only at its ";", a value may begin on the line after its key, a key may
// be parted from its sign by a line break or a comment, and an address's
// user's password is hidden with a scheme or not.
TEST(TextoAMostrar, ASecretNamedAnywhereMasksEveryValueOfItsStatement)
{
    const Forma cases[] = {
        // Comparisons of every kind.
        {u"SELECT Id FROM USUARIOS WHERE Password LIKE 'Secr3t'", u"SELECT Id FROM USUARIOS WHERE Password LIKE ****"},
        {u"SELECT Id FROM USUARIOS WHERE Password IN ('Secr3t', N'Otra')",
         u"SELECT Id FROM USUARIOS WHERE Password IN (****, ****)"},
        {u"SELECT Id FROM USUARIOS WHERE Password \u2260 'Secr3t'",
         u"SELECT Id FROM USUARIOS WHERE Password \u2260 ****"},
        {u"SELECT PWDCOMPARE('Secr3t', password_hash) FROM sys.sql_logins WHERE name = 'sa'",
         u"SELECT PWDCOMPARE(****, password_hash) FROM sys.sql_logins WHERE name = ****"},
        {u"SELECT PWDENCRYPT('Secr3t')", u"SELECT PWDENCRYPT(****)"},
        {u"UPDATE USUARIOS SET Password = CASE WHEN ID = 1 THEN 'Secr3t' ELSE Password END",
         u"UPDATE USUARIOS SET Password = CASE WHEN ID = **** THEN **** ELSE Password END"},
        // The secret named by another column, a literal, a procedure or a login's command.
        {u"INSERT INTO USUARIOS (NOMBRE, PASSWORD) VALUES ('x', 'Secr3t')",
         u"INSERT INTO USUARIOS (NOMBRE, PASSWORD) VALUES (****, ****)"},
        {u"UPDATE TA_CONFIGURACION SET VALOR = 'Secr3t' WHERE CLAVE = 'SMTP_PASSWORD'",
         u"UPDATE TA_CONFIGURACION SET VALOR = **** WHERE CLAVE = ****"},
        {u"UPDATE TA_CONFIGURACION SET VALOR = 'Secr3t' WHERE NOMBRE = 'SMTP_PASSWORD'",
         u"UPDATE TA_CONFIGURACION SET VALOR = **** WHERE NOMBRE = ****"},
        {u"EXEC sp_executesql N'ALTER LOGIN x WITH PASSWORD = @p', N'@p sysname', @p = N'Secr3t'",
         u"EXEC sp_executesql ****, ****, @p = ****"},
        {u"sp_addlogin 'x', 'Secr3t'", u"sp_addlogin ****, ****"},
        {u"EXEC sp_addlinkedsrvlogin 'SRV', 'false', NULL, 'sa', 'Secr3t'",
         u"EXEC sp_addlinkedsrvlogin ****, ****, NULL, ****, ****"},
        {u"EXEC('sp_password NULL, ''Secr3t'', ''sa''')", u"EXEC(****)"},
        {u"EXEC sp_addlogin ana, Secr3t, master", u"EXEC sp_addlogin ****, ****, ****"},
        {u"ALTER LOGIN sa WITH PASSWORD = 0x0200AB HASHED, CHECK_POLICY = OFF",
         u"ALTER LOGIN sa WITH PASSWORD = **** HASHED, CHECK_POLICY = OFF"},
        {u"UPDATE USUARIOS SET Clave = -1234 WHERE Id = 7", u"UPDATE USUARIOS SET Clave = -**** WHERE Id = ****"},
        // Spanish names, letters of other widths.
        {u"EXEC dbo.CambiaClave 'x','Secr3t'", u"EXEC dbo.CambiaClave ****,****"},
        {u"UPDATE USUARIOS SET Contrase\u00f1a = 'Secr3t' WHERE Id = 7",
         u"UPDATE USUARIOS SET Contrase\u00f1a = **** WHERE Id = ****"},
        {u"UPDATE USUARIOS SET \uff30\uff37\uff24 = 'Secr3t'", u"UPDATE USUARIOS SET \uff30\uff37\uff24 = ****"},
        {u"Clave=Secr3t;Usuario=ana", u"Clave=****;Usuario=ana"},
        {u"Contrase\u00f1a=Secr3t;Usuario=ana", u"Contrase\u00f1a=****;Usuario=ana"},
        {u"\uff30\uff57\uff44=Secr3t;X=1", u"\uff30\uff57\uff44=****;X=1"},
        // A value with no quotes: to the end of its line or group.
        {u"UPDATE T SET Pwd = Secr3t WHERE Id = 3\r\nGO", u"UPDATE T SET Pwd = ****\r\nGO"},
        {u"SELECT 1 WHERE (Pwd = Secr3t AND x) OR Id = 3", u"SELECT **** WHERE (Pwd = ****) OR Id = ****"},
        // A statement quoted in a message, a comment's words.
        {u"No se pudo grabar: UPDATE USUARIOS SET Password = 'Secr3t' WHERE Id = 7",
         u"No se pudo grabar: UPDATE USUARIOS SET Password = **** WHERE Id = ****"},
        {u"Error 515\r\nWHERE Password LIKE 'Secr3t'", u"Error 515\r\nWHERE Password LIKE ****"},
        {u"SELECT 1 -- PWD=Secr3t\r\nFROM T /* Password: Secr3t */",
         u"SELECT 1 -- PWD=****\r\nFROM T /* Password: **** */"},
        {u"SELECT [PWD=Secr3t;x] FROM T", u"SELECT [PWD=****;x] FROM T"},
        // A connection string's value ends only at its ";".
        {u"DRIVER={x};UID=sa;PWD=Hola,Secr3t:24;SERVER=S", u"DRIVER={x};UID=sa;PWD=****;SERVER=S"},
        {u"UID=sa;PWD=ab,Secr3t>1;SERVER=S", u"UID=sa;PWD=****;SERVER=S"},
        {u"UID=sa;PWD=Mi and Secr3t=1;SERVER=S", u"UID=sa;PWD=****;SERVER=S"},
        {u"UID=sa;PWD={Mi, Secr3t=1};SERVER=S", u"UID=sa;PWD=****;SERVER=S"},
        {u"Open failed: PWD=Hola,Secr3t:24;SERVER=S", u"Open failed: PWD=****;SERVER=S"},
        {u"Set failed: PWD=Hola,Secr3t:24;SERVER=S", u"Set failed: PWD=****;SERVER=S"},
        // A value on the next line, a key parted from its sign.
        {u"Password:\r\nSecr3t", u"Password:\r\n****"},
        {u"PWD=\nSecr3t;X=1", u"PWD=\n****;X=1"},
        {u"Password:\r\nUPDATE USUARIOS SET Clave = N'ab;Secr3t' WHERE Id = 7",
         u"Password:****\r\nUPDATE USUARIOS SET Clave = **** WHERE Id = ****"},
        {u"Password\r\n= 'Secr3t'", u"Password\r\n= ****"},
        {u"Password /* nueva */ = 'Secr3t'", u"Password /* nueva */ = ****"},
        {u"Password -- nueva\r\n= 'Secr3t'", u"Password -- nueva\r\n= ****"},
        {u"UPDATE USUARIOS SET Clave\r\n=\r\nSecr3t", u"UPDATE USUARIOS SET Clave\r\n=\r\n****"},
        // An address's user's password, with a scheme or not.
        {u"sa:Secr3t@srv:1433", u"sa:****@srv:1433"},
        {u"Servidor sa:Se#cr3t@srv:1433, base TPV1", u"Servidor sa:****@srv:1433, base TPV1"},
        {u"mssql://sa:Secr3t/x@srv", u"mssql://sa:****@srv"},
        {u"mssql://sa:Se#cr3t@srv/TPV1", u"mssql://sa:****@srv/TPV1"},
        // A password that reads as a key: what each reading hides stays hidden.
        {u"sa:Clave=Secr3t@srv:1433", u"sa:****"},
        // A key's name in quotes, or with a number, before its sign.
        {u"UPDATE USUARIOS SET \"Password\" = Secr3t", u"UPDATE USUARIOS SET **** = ****"},
        {u"{'password': 'Secr3t', 'user': 'ana'}", u"{'password': ****"},
        {u"Usuario ana; Password 1 = Secr3t", u"Usuario ana; Password **** = ****"},
    };
    expectShownWithoutTheSecret(cases);
}

// The names that mark a secret go by a rule over their parts, not a list:
// "pass", "pw" and "pin" as whole parts (MAIL_PASS, UserPin, Pass<TAB>word),
// a compound that ends in "key" or "token" (ApiKey, SharedAccessKey,
// access_token), a passphrase, a hash or an encryption by a key, a name in
// braces; a statement that names one wherever it stands in a sentence; a
// variable that carries a secret to where one goes; a value in typographic
// quotes; literals joined by "+" read as one text; a shell's command line;
// the server's own message that quotes the value of a column that names a
// secret. Each: the secret gone, the rest kept, masked again as it stands.
TEST(TextoAMostrar, TheRuleOfSecretNamesReachesEveryForm)
{
    const Forma cases[] = {
        // Names by their parts.
        {u"{PWD}=Secr3t;X=1", u"{PWD}=****;X=1"},
        {u"UID=ana;pass=Secr3t;X=1", u"UID=ana;pass=****;X=1"},
        {u"DefaultEndpointsProtocol=https;AccountName=tienda;AccountKey=Secr3t==;EndpointSuffix=core.windows.net",
         u"DefaultEndpointsProtocol=https;AccountName=tienda;AccountKey=****;EndpointSuffix=core.windows.net"},
        {u"Endpoint=sb://bus/;SharedAccessKeyName=RootManageSharedAccessKey;SharedAccessKey=Secr3t",
         u"Endpoint=sb://bus/;SharedAccessKeyName=RootManageSharedAccessKey;SharedAccessKey=****"},
        {u"AccessToken=Secr3t;ApiKey=Secr3t;api_key=Secr3t;X=1", u"AccessToken=****;ApiKey=****;api_key=****;X=1"},
        {u"Pass\tword=Secr3t", u"Pass\tword=****"},
        {u"DB_PW=Secr3t;UserPin=Secr3t;X=1", u"DB_PW=****;UserPin=****;X=1"},
        {u"UPDATE TARJETAS SET PIN = 'Secr3t' WHERE Id = 3", u"UPDATE TARJETAS SET PIN = **** WHERE Id = ****"},
        {u"UPDATE TA_CONFIGURACION SET VALOR = 'Secr3t' WHERE NOMBRE = 'MAIL_PASS'",
         u"UPDATE TA_CONFIGURACION SET VALOR = **** WHERE NOMBRE = ****"},
        // Functions that take a secret.
        {u"SELECT ENCRYPTBYPASSPHRASE('Secr3t', Dato) FROM T", u"SELECT ENCRYPTBYPASSPHRASE(****, Dato) FROM T"},
        {u"SELECT CONVERT(varchar(50), DECRYPTBYPASSPHRASE(N'Secr3t', Dato)) FROM T",
         u"SELECT CONVERT(varchar(****), DECRYPTBYPASSPHRASE(****, Dato)) FROM T"},
        {u"SELECT HASHBYTES('SHA2_256', 'Secr3t')", u"SELECT HASHBYTES(****, ****)"},
        {u"SELECT ENCRYPTBYKEY(KEY_GUID('k'), 'Secr3t')", u"SELECT ENCRYPTBYKEY(KEY_GUID(****), ****)"},
        // A command line given to the shell.
        {u"EXEC xp_cmdshell 'net user ana Secr3t'", u"EXEC xp_cmdshell ****"},
        {u"EXEC master..xp_cmdshell N'sqlcmd -U sa -P Secr3t'", u"EXEC master..xp_cmdshell ****"},
        // Literals joined by "+" are one text.
        {u"EXEC('ALTER LOGIN sa WITH PASS' + 'WORD = ''Secr3t''')", u"EXEC(**** + ****)"},
        // Typographic quotes.
        {u"PWD=\u2018ab;Secr3t\u2019;X=1", u"PWD=****;X=1"},
        {u"Password=\u201cab;Secr3t\u201d;X=1", u"Password=****;X=1"},
        {u"UPDATE USUARIOS SET Clave = \u2018Secr3t\u2019 WHERE Id = 7", u"UPDATE USUARIOS SET Clave = **** WHERE Id = ****"},
        // A statement after a word of a sentence.
        {u"No se pudo ejecutar la sentencia INSERT INTO USUARIOS (NOMBRE, PASSWORD) VALUES ('ana', 'Secr3t')",
         u"No se pudo ejecutar la sentencia INSERT INTO USUARIOS (NOMBRE, PASSWORD) VALUES (****, ****)"},
        {u"Error en EXEC sp_addlogin 'ana', 'Secr3t'", u"Error en EXEC sp_addlogin ****, ****"},
        {u"Fall\u00f3 la instrucci\u00f3n UPDATE USUARIOS SET Clave = 'Secr3t', Nombre = 'ana' WHERE Id = 7",
         u"Fall\u00f3 la instrucci\u00f3n UPDATE USUARIOS SET Clave = ****, Nombre = **** WHERE Id = ****"},
        {u"Error en sp_addlogin 'ana', 'Secr3t'", u"Error en sp_addlogin ****, ****"},
        // A variable that carries a secret to where one goes.
        {u"DECLARE @p sysname = 'Secr3t'; ALTER LOGIN ana WITH PASSWORD = @p",
         u"DECLARE @p sysname = ****; ALTER LOGIN ana WITH PASSWORD = @p"},
        {u"DECLARE @p sysname; SET @p = N'Secr3t'; EXEC sp_addlogin 'ana', @p",
         u"DECLARE @p sysname; SET @p = ****; EXEC sp_addlogin ****, @p"},
        {u"DECLARE @a sysname = 'Secr3t'; SET @b = @a; ALTER LOGIN ana WITH PASSWORD = @B",
         u"DECLARE @a sysname = ****; SET @b = @a; ALTER LOGIN ana WITH PASSWORD = @B"},
        // The server's own messages that quote a value.
        {u"String or binary data would be truncated in table 'KELO.dbo.USUARIOS', column 'PASSWORD'. "
         u"Truncated value: 'Secr3t'.",
         u"String or binary data would be truncated in table 'KELO.dbo.USUARIOS', column 'PASSWORD'. "
         u"Truncated value: ****."},
        {u"Se truncar\u00edan los datos de cadena o binarios en la tabla 'KELO.dbo.USUARIOS', columna 'CLAVE'. "
         u"Valor truncado: 'ab'Secr3t'.",
         u"Se truncar\u00edan los datos de cadena o binarios en la tabla 'KELO.dbo.USUARIOS', columna 'CLAVE'. "
         u"Valor truncado: ****."},
        {u"Cannot insert duplicate key row in object 'dbo.USUARIOS' with unique index 'IX_USUARIOS_Password'. "
         u"The duplicate key value is (Secr3t).",
         u"Cannot insert duplicate key row in object 'dbo.USUARIOS' with unique index 'IX_USUARIOS_Password'. "
         u"The duplicate key value is ****."},
        {u"No se puede insertar una fila de clave duplicada en el objeto 'dbo.USUARIOS' con \u00edndice \u00fanico "
         u"'IX_PIN'. El valor de la clave duplicada es (Secr3t).",
         u"No se puede insertar una fila de clave duplicada en el objeto 'dbo.USUARIOS' con \u00edndice \u00fanico "
         u"'IX_PIN'. El valor de la clave duplicada es ****."},
        // A key named by a phrase.
        {u"Error: la Password para el usuario = Secr3t", u"Error: la Password para el usuario = ****"},
        {u"Invalid value for the password of user ana: Secr3t", u"Invalid value for the password of user ana: ****"},
    };
    expectShownWithoutTheSecret(cases);
}

// A statement whose literal ends early (the value held a quote of its own,
// as a text written between quotes unescaped does) is still the statement
// that named the secret past that literal: its ";" inside the value ends
// nothing, and what the value held is hidden to the text's last quote. Read
// alone or quoted after a sentence, it is masked the same.
TEST(TextoAMostrar, TextAfterALiteralThatEndsEarlyIsStillTheStatement)
{
    const QString masked = QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = ****");
    for (const QString& statement : {
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd='ab'';Secr3t';APP=x'"),
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: PASSWORD  =  'ab;Secr3t' ;APP=x'"),
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: ALTER LOGIN sa WITH PASSWORD = N'ab;Secr3t''"),
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd=' ab;Secr3t'"),
         }) {
        for (const QString& before : {QString(), QStringLiteral("No se pudo ejecutar la sentencia "),
                                      QStringLiteral("Incorrect syntax near 'ab'.\r\n"), QStringLiteral("Error: ")}) {
            const QString out = vb::maskSecrets(before + statement);
            EXPECT_EQ(out, before + masked) << (before + statement).toStdString();
            EXPECT_EQ(vb::maskSecrets(out), out);
        }
    }
    // A statement that names no secret is read as before: its ";" ends it.
    const QString plain = QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'llave 'inglesa'; SELECT 1");
    EXPECT_EQ(vb::maskSecrets(plain), plain);
}

// What the widened rule leaves alone: a user's search text that holds the
// everyday words ("clave", "pin" ...), a name that ends in a key's name
// but is no key, a parser's "token", a value a message quotes where no
// column that names a secret is named, a sentence's words that open a
// statement but are none.
TEST(TextoAMostrar, TheWidenedRuleKeepsWhatNamesNoSecret)
{
    expectKeptAsTheyAre({
        u"SELECT Codigo FROM ARTICULOS WHERE DESCRIPCION LIKE '%clave inglesa%'",
        u"SELECT Codigo FROM ARTICULOS WHERE DESCRIPCION LIKE '%clave%' OR DESCRIPCION = 'Llave de paso'",
        u"UPDATE ARTICULOS SET DESCRIPCION = 'Pintura al agua, contrase\u00f1a de f\u00e1brica' WHERE Codigo = 'PIN-1'",
        u"INSERT INTO ARTICULOS (CODIGO, DESCRIPCION) VALUES ('A-1', 'Candado con clave de 4 d\u00edgitos')",
        u"Endpoint=sb://bus/;SharedAccessKeyName=RootManageSharedAccessKey;EntityPath=cola",
        u"Unexpected token: ',' at 12",
        u"Violation of PRIMARY KEY constraint 'PK_ARTICULOS'. Cannot insert duplicate key in object "
        u"'dbo.ARTICULOS'. The duplicate key value is (A-1).",
        u"Conversion failed when converting the varchar value 'abc' to data type int.",
        u"The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_MV_DEPOSITO\". The conflict "
        u"occurred in database \"KELO\", table \"dbo.TA_DEPOSITOS\", column 'IdDeposito'.",
        u"Error en la sentencia SELECT Nombre FROM ARTICULOS WHERE Codigo = 'A-1'",
        u"Please update your settings and select again: 3 of 5",
        u"CREATE TABLE T (Id INT PRIMARY KEY, Nombre VARCHAR(20))",
        u"DECLARE @n int = 5; SELECT Nombre FROM T WHERE Id = @n",
    });
}

// What names no secret keeps every word: the program's statements, a
// driver's and the engine's messages, a path, an address with no password,
// a secretary, a duplicate key.
TEST(TextoAMostrar, WhatNamesNoSecretKeepsEveryWord)
{
    expectKeptAsTheyAre({
        u"SELECT Nombre, Precio FROM ARTICULOS WHERE Codigo = 'A-1' AND Precio > 10.5",
        u"INSERT INTO AUX_MV_CPTE (TIPO, IMPORTE, CANTIDAD) VALUES ('IN', -12.5, 3)",
        u"UPDATE Personal SET IdSecretaria = 5, Nombre = 'Ana' WHERE Legajo = 7",
        u"EXEC sp_who @loginame = 'sa'; EXEC sp_droplogin 'x'",
        u"{call dbo.ACTUALIZASTOCK('A-1', 3)}",
        u"SELECT * FROM T WHERE Nombre = 'O''Brien' -- comentario\r\n/* otro */",
        u"Cannot open database \"TPV1\" requested by the login. The login failed.",
        u"Login failed for user 'sa'. Set the value, then select again: 3 of 5",
        u"Cannot insert the value NULL into column 'Clave', table 'KELO.dbo.USUARIOS'; column does not allow nulls.",
        u"Invalid column name 'Password'.",
        u"No se puede insertar una clave duplicada en el objeto 'dbo.ARTICULOS'. "
        u"El valor de la clave duplicada es (5).",
        u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=tcp:srv,1433;UID=sa;Encrypt=yes",
        u"Archivo C:\\Users\\ana@corp\\KELO.INI, hora 10:30",
        u"Enviado a ana@servidor.com: error 5",
        u"Abre https://ana@servidor/x?a=b y http://servidor:80/",
        u"{\"user\":\"ana@x.com\",\"id\":5}",
        u"Secretaria General: Ana. Error! 10:30",
    });
}

// A long text of many keys, statements, marks that never close, groups
// and comments is read to its end with every secret masked, and masked
// again as it stands.
TEST(TextoAMostrar, ALongHostileTextIsMaskedWhole)
{
    const int n = 20000;
    auto masks = [](const QString& text) { return vb::maskSecrets(text).count(QLatin1String("****")); };
    EXPECT_EQ(masks(QStringLiteral("Pwd=1;").repeated(n)), n);
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("Pwd=1,").repeated(n)), QStringLiteral("Pwd=****"));
    EXPECT_EQ(masks(QStringLiteral("UPDATE T SET Password='a', N=1;").repeated(n)), 2 * n);
    EXPECT_EQ(masks(QStringLiteral("EXEC sp_addlogin ") + QStringLiteral("a, ").repeated(n)), n);
    EXPECT_EQ(masks(QStringLiteral("Password -- x\r\n= 'a'\r\n").repeated(n)), n);
    EXPECT_EQ(masks(QStringLiteral("Password /* x */ = 'a';").repeated(n)), n);
    for (const QString& piece :
         {QStringLiteral("X={"), QStringLiteral("X='"), QStringLiteral("f(a)="), QStringLiteral("http://a@"),
          QStringLiteral("A "), QStringLiteral("SELECT ["), QStringLiteral("SELECT /*"), QStringLiteral("*/ = "),
          QStringLiteral("WHERE Password = ("), QStringLiteral("\r\n-- ="), QStringLiteral("a:b"),
          QStringLiteral("(x.[a.")})
        EXPECT_EQ(vb::maskSecrets(piece.repeated(n)), piece.repeated(n)) << piece.toStdString();
    const QString tail = QStringLiteral("X='").repeated(n) + QStringLiteral("Password='a");
    EXPECT_EQ(vb::maskSecrets(tail), QStringLiteral("X='").repeated(n) + QStringLiteral("Password=****"));
    for (const QString& piece : {QStringLiteral("sa:x@"), QStringLiteral("Password:\r\n"),
                                 QStringLiteral("SELECT Password FROM T WHERE x = '"), QStringLiteral("Clave 'a' (")}) {
        const QString masked = vb::maskSecrets(piece.repeated(n));
        EXPECT_EQ(vb::maskSecrets(masked), masked) << piece.toStdString();
    }
    // A mask never makes a comment's mark with a "/" beside it, nor takes
    // the mark of a comment nested in the one it is read in: the comments
    // read the same once masked.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SELECT x/'a' FROM T WHERE Pwd = 1")),
              QStringLiteral("SELECT x/ **** FROM T WHERE Pwd = ****"));
    for (const QString& nested : {QStringLiteral("SET/*/*PWD=*/*/*/*/*/*/*/p"),
                                  QStringLiteral("SET /* PWD=a/* x */ */ 1"),
                                  QStringLiteral("SET /* PWD=a/*/*/*/*/*/*/*/* */")}) {
        const QString masked = vb::maskSecrets(nested);
        EXPECT_EQ(vb::maskSecrets(masked), masked) << nested.toStdString();
    }
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SET /* PWD=a/* x */ */ 1")),
              QStringLiteral("SET /* PWD=**** /* x */ */ 1"));
    // A mask parts an address as the blanks it may have hidden do: what it
    // joined is no address's user and password.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("PWD:a\tb;@D |;@0 x;@s")), QStringLiteral("PWD:****;@D |;@0 x;@s"));
    // A plain value followed by a long run of blanks, then a long word (the
    // run read once, not once for each of its blanks): the value ends at
    // its blank, what follows is kept.
    const QString blancos(n, QLatin1Char(' '));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("PWD=x") + blancos + QString(n, QLatin1Char('a')) + QStringLiteral(" = 1")),
              QStringLiteral("PWD=****") + blancos + QString(n, QLatin1Char('a')) + QStringLiteral(" = 1"));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SET PWD=x") + blancos + QStringLiteral("AND") + QString(n, QLatin1Char('b'))
                              + QStringLiteral(" = 2")),
              QStringLiteral("SET PWD=****"));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SET PWD=x") + blancos + QStringLiteral("AND b = 2")),
              QStringLiteral("SET PWD=****"));
}

// A long text of the shapes the widened rule reads (statements after a
// sentence's words, literals that end early, variables, a message's values,
// typographic quotes, phrases before a sign) is read to its end, each
// stretch once, and masked again as it stands.
TEST(TextoAMostrar, ALongHostileTextOfEveryNewShapeIsReadToItsEnd)
{
    const int n = 20000;
    // Kept as they are: no secret named.
    for (const QString& piece :
         {QStringLiteral("x UPDATE T SET a = 1 "), QStringLiteral("la sentencia INSERT INTO T VALUES ('a') "),
          QStringLiteral("y SELECT "), QStringLiteral("z UPDATE a.b.c.d "), QStringLiteral("UPDATE T SET D = 'a'b;"),
          QStringLiteral("'x' value '"), QStringLiteral("X=\u2018"), QStringLiteral("SELECT \u201c"),
          QStringLiteral("de la = "), QStringLiteral("SET @a = @b; "), QStringLiteral("'a' + ")})
        EXPECT_EQ(vb::maskSecrets(piece.repeated(n)), piece.repeated(n)) << piece.toStdString();
    // A literal that ends early in a statement that names a secret reaches
    // the text's last quote, however many follow.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("UPDATE T SET Clave = 'a'b ").repeated(n)),
              QStringLiteral("UPDATE T SET Clave = ****b "));
    // A statement after a sentence's word that names a secret: to its end.
    const QString logins = vb::maskSecrets(QStringLiteral("x EXEC sp_addlogin 'a', ").repeated(n));
    EXPECT_FALSE(logins.contains(QLatin1String("'a'")));
    EXPECT_EQ(vb::maskSecrets(logins), logins);
    // A chain of variables longer than is followed: read a few times, no more.
    QString chain;
    for (int k = n; k > 0; --k)
        chain += QStringLiteral("SET @v%1 = @v%2; ").arg(k - 1).arg(k);
    chain += QStringLiteral("ALTER LOGIN ana WITH PASSWORD = @v0");
    EXPECT_EQ(vb::maskSecrets(chain), chain);
    // A message's values on a line that names a secret: the first to the
    // line's last quote.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("column 'PASSWORD'. Truncated value: 'a'. ").repeated(n)),
              QStringLiteral("column 'PASSWORD'. Truncated value: ****. "));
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

// One rule for every form: a name marks a secret by its parts (parted at
// "_", digits and changes of case; "key" a part of its own, never a word's
// tail), in the languages the suite's sites write; a literal's text names
// one only where it is written as a name; a value ends where its delimiter
// ends it (a sentence's blank, an address's "&", a command line's blank),
// and what follows it is kept. Each form masked, and masked again as it
// stands (a mask after a "/" set apart by a blank, as everywhere).
TEST(TextoAMostrar, OneRuleMasksEveryFormOfASecretAndKeepsWhatFollows)
{
    const Forma cases[] = {
        // Names of other languages, words of a phrase.
        {u"C\u00f3digo de acceso=Secr3t;Usuario=ana", u"C\u00f3digo de acceso=****;Usuario=ana"},
        {u"Codigo de acceso: Secr3t", u"Codigo de acceso: ****"},
        {u"Benutzer=ana;Kennwort=Secr3t;X=1", u"Benutzer=ana;Kennwort=****;X=1"},
        {u"utilisateur=ana;mot de passe=Secr3t;X=1", u"utilisateur=ana;mot de passe=****;X=1"},
        {u"motdepasse=Secr3t;X=1", u"motdepasse=****;X=1"},
        {u"usuario=ana;senha=Secr3t;X=1", u"usuario=ana;senha=****;X=1"},
        {u"utente=ana;parola chiave=Secr3t;X=1", u"utente=ana;parola chiave=****;X=1"},
        {u"gebruiker=ana;wachtwoord=Secr3t;X=1", u"gebruiker=ana;wachtwoord=****;X=1"},
        {u"\u043f\u0430\u0440\u043e\u043b\u044c=Secr3t;X=1", u"\u043f\u0430\u0440\u043e\u043b\u044c=****;X=1"},
        {u"\u041f\u0410\u0420\u041e\u041b\u042c: Secr3t", u"\u041f\u0410\u0420\u041e\u041b\u042c: ****"},
        {u"u\u017cytkownik=ana;has\u0142o=Secr3t;X=1", u"u\u017cytkownik=ana;has\u0142o=****;X=1"},
        // An address's query: its value ends at "&", "#" or a blank.
        {u"GET https://api.tienda.com/v1/precios?token=Secr3t&art=A-1 fall\u00f3",
         u"GET https://api.tienda.com/v1/precios?token=****&art=A-1 fall\u00f3"},
        {u"https://maps.x.com/api?key=Secr3t&q=Rosario#mapa", u"https://maps.x.com/api?key=****&q=Rosario#mapa"},
        {u"https://cuenta.blob.x.net/c/f.pdf?sv=2020&sig=Secr3t%2F1%3D&se=2026", u"https://cuenta.blob.x.net/c/f.pdf?sv=2020&sig=****&se=2026"},
        {u"https://x.com/a?access_token=Secr3t&api_key=Secr3t&page=2", u"https://x.com/a?access_token=****&api_key=****&page=2"},
        {u"https://x.com/a?conn=Server%3Ds%3BPassword%3DSecr3t%3BUid%3Dsa&x=1",
         u"https://x.com/a?conn=Server%3Ds%3BPassword%3D****%3BUid%3Dsa&x=1"},
        // Oracle's own words, a command line's switch.
        {u"CREATE USER ana IDENTIFIED BY Secr3t", u"CREATE USER ana IDENTIFIED BY ****"},
        {u"ALTER USER ana IDENTIFIED BY \"Secr3t\" ACCOUNT UNLOCK", u"ALTER USER ana IDENTIFIED BY **** ACCOUNT UNLOCK"},
        {u"No se pudo: alter user ana identified by Secr3t;", u"No se pudo: alter user ana identified by ****;"},
        {u"CONNECT ana/Secr3t@ORCL", u"CONNECT ana/ ****@ORCL"},
        {u"Error al ejecutar conn ana/Secr3t", u"Error al ejecutar conn ana/ ****"},
        {u"sqlplus ana/Secr3t@//srv:1521/ORCL @script.sql", u"sqlplus ana/ ****@//srv:1521/ORCL @script.sql"},
        {u"sqlcmd -S srv -U sa -P Secr3t -d TPV1", u"sqlcmd -S srv -U sa -P **** -d TPV1"},
        {u"Fall\u00f3: sqlcmd -S srv -U sa -P \"Secr3t\" -i x.sql", u"Fall\u00f3: sqlcmd -S srv -U sa -P **** -i x.sql"},
        {u"osql -U sa -PSecr3t -d TPV1", u"osql -U sa -P**** -d TPV1"},
        // A value in a sentence ends at its blank; the words after it stay.
        {u"Fallo al conectar con ApiKey=Secr3t al servicio de precios",
         u"Fallo al conectar con ApiKey=**** al servicio de precios"},
        {u"Rechazado: api_key=Secr3t no vale", u"Rechazado: api_key=**** no vale"},
        {u"Fallo con ApiKey=Secr3t y sigue", u"Fallo con ApiKey=**** y sigue"},
        {u"{\"Llave y clave\": 3, \"Clave\": \"Secr3t\", \"x\": 1}", u"{\"Llave y clave\": 3, \"Clave\": ****"},
        // Names by their parts still.
        {u"AccessKey=Secr3t;ApiKey=Secr3t;X=1", u"AccessKey=****;ApiKey=****;X=1"},
        {u"UPDATE TA_CONFIGURACION SET VALOR = 'Secr3t' WHERE CLAVE = 'MAPS_API_KEY'",
         u"UPDATE TA_CONFIGURACION SET VALOR = **** WHERE CLAVE = ****"},
        {u"UPDATE TARJETAS SET PIN = 'Secr3t' WHERE Id = 3", u"UPDATE TARJETAS SET PIN = **** WHERE Id = ****"},
    };
    expectShownWithoutTheSecret(cases);
}

// What the rule leaves alone: a product, a brand, a column whose name ends
// in the letters of "key", a flower; the everyday
// "pass" and "clave" of a sentence; a literal's words, its quote and all
// that follows it.
TEST(TextoAMostrar, OneRuleKeepsWhatNamesNoSecret)
{
    expectKeptAsTheyAre({
        u"UPDATE ARTICULOS SET PRECIO = 10 WHERE DESCRIPCION = 'WHISKEY'",
        u"SELECT Codigo FROM ARTICULOS WHERE MARCA = 'MONKEY' AND PRECIO > 5",
        u"UPDATE ARTICULOS SET TAXKEY = 3 WHERE Codigo = 'A-1'",
        u"UPDATE ARTICULOS SET PRECIO = 3 WHERE RUBRO = 'CLAVELES'",
        u"SELECT CLAVELES FROM FLORES WHERE Id = 4",
        u"pass 3 de 5",
        u"Reintento: pass 3 de 5",
        u"El articulo 'Llave y clave' no existe",
        u"El articulo 'Llave y clave' no existe. SELECT Id FROM ARTICULOS WHERE Codigo = 'A-1'",
        u"El articulo 'Llave y clave' no existe: UPDATE ARTICULOS SET PRECIO = 10 WHERE Id = 3",
        u"'Llave y clave': 12 unidades",
        u"Conectar al servidor 10.0.0.5 con el usuario ana",
        u"Abre https://x.com/a?page=2&keyword=rosca&q=5#top",
        u"CONNECT BY PRIOR Id = IdPadre",
        u"sqlcmd -S srv -U sa -p -d TPV1",
    });
}

// What is shown is shown again as it stands: a line break blanked between
// a value masked and the next attribute leaves the next attribute as it was.
TEST(TextoAMostrar, WhatIsShownIsShownAgainAsItStands)
{
    for (const char16_t* text : {
             u"PWD=abc\r\nServidor=S x",
             u"Password:\r\nSecr3t\r\nServidor S",
             u"UPDATE T SET Pwd = Secr3t WHERE Id = 3\r\nGO 5",
             u"column 'PASSWORD'. Truncated value: 'ab\r\ncd' x",
             u"Pwd={ab\r\ncd};Servidor=x y",
             u"Pwd=****Secr3t\r\nServidor=x y",
             u"Password\r\n'Secr3t'",
         }) {
        const QString once = vb::textoAMostrar(QString::fromUtf16(text));
        EXPECT_FALSE(once.contains(QLatin1String("Secr3t"))) << once.toStdString();
        EXPECT_EQ(vb::textoAMostrar(once), once) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(vb::maskSecrets(vb::maskSecrets(QString::fromUtf16(text))), vb::maskSecrets(QString::fromUtf16(text)));
    }
}

// A secret's word as any part of a name marks a secret ("pass", "pin",
// "key", "token" first or alone too), in every language the suite's sites
// write; a setting's pair of attributes, an address's parameter with its
// "-", a command line's switches and an HTTP header's credentials hide their
// value; a value in a sentence ends at its blank, and the words after it
// stay. Each masked, and masked again as it stands.
TEST(TextoAMostrar, ASecretsWordAnywhereInANameAndEveryDelimiterOfAValue)
{
    const Forma cases[] = {
        // Any part of a name, alone too.
        {u"UPDATE USUARIOS SET PASS_USUARIO = 'Secr3t' WHERE Id = 7",
         u"UPDATE USUARIOS SET PASS_USUARIO = **** WHERE Id = ****"},
        {u"PASS_USUARIO = 'Secr3t'", u"PASS_USUARIO = ****"},
        {u"PIN_TARJETA = 'Secr3t'", u"PIN_TARJETA = ****"},
        {u"KEY_API=Secr3t;TOKEN_ACCESO=Secr3t;X=1", u"KEY_API=****;TOKEN_ACCESO=****;X=1"},
        {u"Server=s;Token=Secr3t;X=1", u"Server=s;Token=****;X=1"},
        {u"AccountName=t;Key=Secr3t;X=1", u"AccountName=t;Key=****;X=1"},
        {u"{\"token\": \"Secr3t\", \"x\": 1}", u"{\"token\": ****"},
        // The password in the shop's other languages.
        {u"kullan\u0131c\u0131=ana;\u015fifre=Secr3t;X=1", u"kullan\u0131c\u0131=ana;\u015fifre=****;X=1"},
        {u"\u015e\u0130FRE=Secr3t;X=1", u"\u015e\u0130FRE=****;X=1"},
        {u"heslo=Secr3t;X=1", u"heslo=****;X=1"},
        {u"l\u00f6senord=Secr3t;X=1", u"l\u00f6senord=****;X=1"},
        {u"salasana=Secr3t;X=1", u"salasana=****;X=1"},
        {u"contrasenya=Secr3t;X=1", u"contrasenya=****;X=1"},
        {u"jelsz\u00f3=Secr3t;X=1", u"jelsz\u00f3=****;X=1"},
        {u"\u5bc6\u7801=Secr3t;X=1", u"\u5bc6\u7801=****;X=1"},
        {u"\u767b\u5f55\u5931\u8d25\uff0c\u5bc6\u7801\uff1aSecr3t", u"\u767b\u5f55\u5931\u8d25\uff0c\u5bc6\u7801\uff1a****"},
        {u"\u30d1\u30b9\u30ef\u30fc\u30c9=Secr3t;X=1", u"\u30d1\u30b9\u30ef\u30fc\u30c9=****;X=1"},
        {u"\uff8a\uff9f\uff7d\uff9c\uff70\uff84\uff9e=Secr3t;X=1", u"\uff8a\uff9f\uff7d\uff9c\uff70\uff84\uff9e=****;X=1"},
        // A setting's pair of attributes: its name kept, its value hidden.
        {u"<add key=\"SmtpPassword\" value=\"Secr3t\" />", u"<add key=\"SmtpPassword\" value=**** />"},
        {u"<add key=\"Password\" value=\"Secr3t\"/><add key=\"Puerto\" value=\"25\"/>",
         u"<add key=\"Password\" value=**** /><add key=\"Puerto\" value=\"25\"/>"},
        {u"<param name='Clave' value='Secr3t'> x", u"<param name='Clave' value=****> x"},
        // An address's parameter whose name holds a "-".
        {u"https://b.s3.x.com/f.pdf?X-Amz-Credential=AK%2F2026&X-Amz-Signature=Secr3t&X-Amz-Date=2026",
         u"https://b.s3.x.com/f.pdf?X-Amz-Credential=AK%2F2026&X-Amz-Signature=****&X-Amz-Date=2026"},
        {u"GET /f?X-Amz-Security-Token=Secr3t&X-Amz-Expires=60 fall\u00f3", u"GET /f?X-Amz-Security-Token=****&X-Amz-Expires=60 fall\u00f3"},
        // A command line's switches.
        {u"mysql -u root -pSecr3t tienda", u"mysql -u root -p**** tienda"},
        {u"Fall\u00f3 /usr/bin/mysqldump -P 3306 -pSecr3t tienda", u"Fall\u00f3 /usr/bin/mysqldump -P 3306 -p**** tienda"},
        {u"mysqldump --password Secr3t tienda", u"mysqldump --password **** tienda"},
        {u"mysqldump --password \"Secr3t x\" tienda", u"mysqldump --password **** tienda"},
        {u"respaldo --password=Secr3t --db tienda", u"respaldo --password=**** --db tienda"},
        {u"precios --api-key Secr3t --db x", u"precios --api-key **** --db x"},
        // An HTTP header's credentials, with a scheme or none.
        {u"Authorization: Bearer Secr3t", u"Authorization: Bearer ****"},
        {u"HTTP 401 con Authorization: Basic Secr3t al pedir precios", u"HTTP 401 con Authorization: Basic **** al pedir precios"},
        {u"{\"Authorization\": \"Bearer Secr3t\", \"x\": 1}", u"{\"Authorization\": \"Bearer ****\", \"x\": 1}"},
        {u"Proxy-Authorization: Secr3t\r\nHost: x", u"Proxy-Authorization: ****\r\nHost: x"},
        {u"Token Bearer Secr3t.x-y_z rechazado", u"Token Bearer **** rechazado"},
        // A value in a sentence ends at its blank, a ";" after it or not.
        {u"senha=Secr3t fin", u"senha=**** fin"},
        {u"Fallo con ApiKey=Secr3t al servicio; reintente", u"Fallo con ApiKey=**** al servicio; reintente"},
        {u"Error: Password=Secr3t; reintente", u"Error: Password=****; reintente"},
    };
    expectShownWithoutTheSecret(cases);
    // A shop's column named with a pin's part is masked too: the lesser cost.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("SELECT PIN_ROSCA, PRECIO FROM ARTICULOS WHERE Id = 7")),
              QStringLiteral("SELECT PIN_ROSCA, PRECIO FROM ARTICULOS WHERE Id = ****"));
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("UPDATE ARTICULOS SET PRECIO = 12.5 WHERE Codigo = 'PIN_ROSCA'")),
              QStringLiteral("UPDATE ARTICULOS SET PRECIO = **** WHERE Codigo = ****"));
}

// What names no secret beside those forms stays as it is: a word's tail or
// head, a key's name or id, a statement's own KEY, a quote right after a
// word that closes a literal, a switch with no value, a scheme with no
// header, a setting whose name names none.
TEST(TextoAMostrar, BesideThoseFormsWhatNamesNoSecretIsKept)
{
    expectKeptAsTheyAre({
        u"El art\u00edculo 'CUADERNO PASSWORD' tiene precio 0",
        u"El art\u00edculo 'CUADERNO PASSWORD'. SELECT 1",
        u"<add key=\"Servidor\" value=\"srv\" />",
        u"mysql -u root -p tienda",
        u"mysql -P 3306 -u root tienda",
        u"precios --password --db x",
        u"WWW-Authenticate: Basic realm=\"tienda\"",
        u"El plan Basic cuesta 10",
        u"CREATE TABLE T (Id int PRIMARY KEY, Nombre varchar(20))",
        u"SELECT KEY_ID, KEY_GUID, WHISKEY FROM T WHERE Id = 3",
        u"KeyStoreAuthentication=KeyVaultClientSecret;KeyVaultName=tienda;X=1",
        u"UPDATE ARTICULOS SET PRECIO = 3 WHERE DESCRIPCION = 'PINTURA'",
        u"https://x.com/a?X-Amz-Credential=AK%2F2026&X-Amz-Date=2026",
        u"Unexpected token: ',' at 12",
        u"Primary key: 5",
        u"Contrasentido: 5",
    });
}

// A password a driver's message broke with a line break is hidden whole
// where it is shown, its line breaks blanked; a value that its line ends
// before another key, or before a line of words, ends there.
TEST(TextoAMostrar, APasswordBrokenOverTwoLinesIsHiddenWhole)
{
    const struct {
        const char16_t* in;
        const char16_t* shown;
    } cases[] = {
        {u"conn: PWD=Sec\r\nr3t;X=1", u"conn: PWD=****;X=1"},
        {u"UID=sa;PWD=Sec\nr3t;SERVER=S", u"UID=sa;PWD=****;SERVER=S"},
        {u"Fallo con ApiKey=Sec\nr3t; reintente", u"Fallo con ApiKey=****; reintente"},
        {u"PWD=abc\r\nServidor=S;X=1", u"PWD=****  Servidor=S;X=1"},
        {u"PWD=abc\r\nError 5; fin", u"PWD=****  Error 5; fin"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        const QString shown = vb::textoAMostrar(in);
        EXPECT_EQ(shown, QString::fromUtf16(c.shown)) << in.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("r3t"))) << in.toStdString();
        EXPECT_EQ(vb::textoAMostrar(shown), shown) << in.toStdString();
    }
}

// Long runs of percent-encoded signs are read once each: the masking of
// 100,000 characters of them ends (ctest's time limit guards the hang; the
// time is not measured) with the value hidden and the rest kept.
TEST(TextoAMostrar, LongRunsOfEncodedSignsAreReadToTheirEnd)
{
    const QString signs = QStringLiteral("%3D").repeated(33334);
    for (const QString& kept : {signs, QStringLiteral("a?b=") + signs, QStringLiteral("x ") + signs,
                                QStringLiteral("https://x/a?") + QStringLiteral("k%3D").repeated(25000),
                                QStringLiteral("https://x/a?") + QStringLiteral("%3D%3B").repeated(16667)})
        EXPECT_EQ(vb::textoAMostrar(kept), kept) << kept.left(20).toStdString();
    EXPECT_EQ(vb::textoAMostrar(QStringLiteral("Password%3D") + signs), QStringLiteral("Password%3D****"));
    EXPECT_EQ(vb::textoAMostrar(QStringLiteral("https://x/a?q=1&conn=Password%3D") + signs + QStringLiteral("&y=2")),
              QStringLiteral("https://x/a?q=1&conn=Password%3D****&y=2"));
}
