// Driver diagnostics onto the suite's error numbers, for the records each
// kind of server gives (SQL Server through FreeTDS, Oracle, SQLite's driver).
#include <gtest/gtest.h>

#include "platform/ado/Ado.h"
#include "platform/ado/odbc/OdbcErrors.h"

using namespace ado::odbc;

namespace {

struct Case {
    const char* name;
    Dbms dbms;
    const char* state;
    long native;
    const char* message;
    const char* statement;
    long number;
    const char* outState;
    long outNative;
    const char* description;
};

} // namespace

TEST(OdbcErrors, MappedOntoTheSuiteCodes)
{
    const long E2F = ado::err::IntegrityViolation, E37 = ado::err::NoSuchTable, E14 = ado::err::CommandError,
               E05 = ado::err::Unspecified;
    const char* EnUso = "Los datos están en uso por otro usuario o programa (se agotó el tiempo de espera). "
                        "Intente de nuevo en unos segundos.";
    const Case cases[] = {
        // SQL Server: natives pass through, prefixes go.
        {"ss duplicate", Dbms::SqlServer, "23000", 2627,
         "[unixODBC][FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'.",
         "", E2F, "23000", 2627,
         "Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'."},
        {"ss truncation", Dbms::SqlServer, "22001", 8152, "[FreeTDS][SQL Server]String or binary data would be truncated.", "",
         kDataOverflow, "22001", 8152, "String or binary data would be truncated."},
        {"ss no object", Dbms::SqlServer, "42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'X'.", "", E37, "42S02", 208,
         "Invalid object name 'X'."},
        {"ss no column", Dbms::SqlServer, "42S22", 207, "[FreeTDS][SQL Server]Invalid column name 'C'.", "", E14, "42S22", 207,
         "Invalid column name 'C'."},
        {"ss syntax", Dbms::SqlServer, "42000", 102, "[FreeTDS][SQL Server]Incorrect syntax near 'FROMX'.", "", E14, "42000", 102,
         "Incorrect syntax near 'FROMX'."},
        {"ss foreign key", Dbms::SqlServer, "23000", 547, "[FreeTDS][SQL Server]The INSERT statement conflicted with the FOREIGN KEY constraint.", "",
         E2F, "23000", 547, "The INSERT statement conflicted with the FOREIGN KEY constraint."},
        {"ss not null", Dbms::SqlServer, "23000", 515, "[FreeTDS][SQL Server]Cannot insert the value NULL into column 'C', table 'T'.", "",
         E2F, "23000", 515, "Cannot insert the value NULL into column 'C', table 'T'."},
        // What the driver says of its own (not the server) is told in the
        // user's words, the driver's own after them.
        {"ss link lost", Dbms::SqlServer, "08S01", 20004, "[FreeTDS][SQL Server]Read from the server failed", "", E05, "08S01", 11,
         "Se perdió la comunicación con el servidor: falló la red o el servidor dejó de responder. Mensaje del controlador: "
         "[FreeTDS][SQL Server]Read from the server failed"},
        {"ss no server", Dbms::SqlServer, "08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source", "", E05, "08001", 17,
         "No se pudo conectar con el servidor: no existe, no está en marcha o no acepta la conexión. Mensaje del "
         "controlador: [FreeTDS][SQL Server]Unable to connect to data source"},
        {"ss timeout", Dbms::SqlServer, "HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired", "SELECT * FROM T", kTimeout,
         "HYT00", 0, "Tiempo de espera agotado: la instrucción tardó más de lo permitido y se canceló. Mensaje del "
                     "controlador: [FreeTDS][SQL Server]Query timeout expired"},
        {"ss login timeout", Dbms::SqlServer, "HYT00", 0, "[FreeTDS][SQL Server]Login timeout expired", "", kTimeout, "HYT00", 0,
         "Se agotó el tiempo de espera: el servidor no respondió a tiempo. Mensaje del controlador: [FreeTDS][SQL "
         "Server]Login timeout expired"},
        {"no data source", Dbms::SqlServer, "IM002", 0,
         "[unixODBC][Driver Manager]Data source name not found and no default driver specified", "", E05, "IM002", 0,
         "No se encontró el nombre del origen de datos y no se especificó ningún controlador predeterminado. Mensaje del "
         "controlador: [unixODBC][Driver Manager]Data source name not found and no default driver specified"},
        {"ss lock wait", Dbms::SqlServer, "HY000", 1222, "[FreeTDS][SQL Server]Lock request time out period exceeded.", "",
         kTimeout, "HY000", 1222, "Lock request time out period exceeded."},
        {"ss conversion", Dbms::SqlServer, "22007", 241, "[FreeTDS][SQL Server]Conversion failed", "", kCantConvertValue, "22007", 241,
         "Conversion failed"},
        {"ss login", Dbms::SqlServer, "28000", 18456, "[FreeTDS][SQL Server]Login failed for user 'X'.", "", E05, "28000", 18456,
         "Login failed for user 'X'."},
        // Oracle: ORA- codes onto SQL Server's, text kept.
        {"ora unique", Dbms::Oracle, "23000", 1, "[Oracle][ODBC][Ora]ORA-00001: unique constraint (K.PK) violated", "", E2F, "23000", 2627,
         "ORA-00001: unique constraint (K.PK) violated"},
        {"ora no table", Dbms::Oracle, "42S02", 942, "[Oracle][ODBC][Ora]ORA-00942: table or view does not exist", "", E37, "42S02", 208,
         "ORA-00942: table or view does not exist"},
        {"ora too large", Dbms::Oracle, "HY000", 12899, "[Oracle][ODBC][Ora]ORA-12899: value too large for column", "", kDataOverflow, "22001",
         8152, "ORA-12899: value too large for column"},
        {"ora lost", Dbms::Oracle, "HY000", 3113, "[Oracle][ODBC][Ora]ORA-03113: end-of-file on communication channel", "", E05, "08S01", 11,
         "ORA-03113: end-of-file on communication channel"},
        {"ora busy", Dbms::Oracle, "HY000", 54, "[Oracle][ODBC][Ora]ORA-00054: resource busy and acquire with NOWAIT specified", "",
         kTimeout, "HYT00", 1222, "ORA-00054: resource busy and acquire with NOWAIT specified"},
        // SQLite's driver: its code and message onto SQL Server's codes, in the
        // embedded engine's words.
        {"lite duplicate", Dbms::Sqlite, "HY000", 19, "[SQLite]UNIQUE constraint failed: T.ID (19)", "INSERT INTO T VALUES (1)", E2F, "23000",
         2627, "Infracción de la restricción PRIMARY KEY 'PK_T'. No se puede insertar una clave duplicada en el objeto 'T': ya hay "
               "una fila con el mismo valor en la columna 'ID'."},
        {"lite not null on update", Dbms::Sqlite, "HY000", 19, "[SQLite]NOT NULL constraint failed: T.C (19)", "  update T set C = null", E2F,
         "23000", 515, "No se puede grabar el valor NULL en la columna 'C', tabla 'T'; la columna no admite valores NULL. Error de UPDATE."},
        // A rule whose message names no table, with no catalog to tell
        // whether the statement wrote another table than its own: no table.
        {"lite length check", Dbms::Sqlite, "HY000", 19, "[SQLite]CHECK constraint failed: len_C (19)", "INSERT INTO T VALUES ('x')",
         kDataOverflow, "22001", 8152, "Los datos de cadena o binarios se truncarían en la columna 'C'."},
        {"lite other check", Dbms::Sqlite, "HY000", 19, "[SQLite]CHECK constraint failed: CK_POS (19)", "INSERT INTO T VALUES (-1)", E2F,
         "23000", 547, "La instrucción INSERT entró en conflicto con la restricción CHECK \"CK_POS\"."},
        {"lite fk delete", Dbms::Sqlite, "HY000", 19, "[SQLite]FOREIGN KEY constraint failed (19)", "DELETE FROM P", E2F, "23000", 547,
         "La instrucción DELETE entró en conflicto con la restricción REFERENCE."},
        // A trigger's own words, and a trigger that raised none.
        {"lite trigger", Dbms::Sqlite, "HY000", 19, "[SQLite]rubro prohibido (19)", "INSERT INTO RUBROS VALUES (2, 'x')", E2F,
         "23000", 547, "rubro prohibido"},
        {"lite empty raise", Dbms::Sqlite, "HY000", 19, "[SQLite] (19)", "INSERT INTO RUBROS VALUES (2, 'x')", E2F, "23000", 547,
         "La instrucción INSERT entró en conflicto con una restricción de la base de datos."},
        // Names that hold dots, told whole (the statement names the table).
        {"lite dotted not null", Dbms::Sqlite, "HY000", 19, "[SQLite]NOT NULL constraint failed: x.y.a.b (19)",
         "INSERT INTO \"x.y\" (\"a.b\") VALUES (NULL)", E2F, "23000", 515,
         "No se puede insertar el valor NULL en la columna 'a.b', tabla 'x.y'; la columna no admite valores NULL. Error de "
         "INSERT."},
        {"lite dotted key", Dbms::Sqlite, "HY000", 19, "[SQLite]UNIQUE constraint failed: x.y.a.b, x.y.c (19)",
         "INSERT INTO [x.y] VALUES (1, 2)", E2F, "23000", 2627,
         "Infracción de la restricción PRIMARY KEY 'PK_x.y'. No se puede insertar una clave duplicada en el objeto 'x.y': ya "
         "hay una fila con los mismos valores en las columnas 'a.b', 'c'."},
        {"lite expression index", Dbms::Sqlite, "HY000", 19, "[SQLite]UNIQUE constraint failed: index 'ix.e' (19)",
         "INSERT INTO T VALUES (1, 2)", E2F, "23000", 2601,
         "No se puede insertar una fila de clave duplicada con el índice único 'ix.e'."},
        {"lite dotted table", Dbms::Sqlite, "HY000", 1, "[SQLite]no such table: w.v (1)", "", E37, "42S02", 208,
         "No existe la tabla o vista w.v en la base de datos /datos/kelo.db."},
        {"lite no table", Dbms::Sqlite, "HY000", 1, "[SQLite]no such table: NOSUCH (1)", "", E37, "42S02", 208,
         "No existe la tabla o vista NOSUCH en la base de datos /datos/kelo.db."},
        {"lite no column", Dbms::Sqlite, "HY000", 1, "[SQLite]no such column: T.NOPE (1)", "", E14, "42S22", 207,
         "No existe la columna T.NOPE en la base de datos /datos/kelo.db."},
        {"lite syntax", Dbms::Sqlite, "HY000", 1, "[SQLite]near \"SELEC\": syntax error (1)", "", E14, "42000", 102,
         "Sintaxis incorrecta cerca de 'SELEC'."},
        {"lite incomplete", Dbms::Sqlite, "HY000", 1, "[SQLite]incomplete input (1)", "SELECT * FROM T WHERE (", E14, "42000", 102,
         "Sintaxis incorrecta cerca del final de la instrucción."},
        {"lite no function", Dbms::Sqlite, "HY000", 1, "[SQLite]no such function: FOO (1)", "SELECT FOO(1)", E14, "42000", 195,
         "'FOO' no es un nombre de función integrada reconocido."},
        {"lite unknown", Dbms::Sqlite, "HY000", 1, "[SQLite]something SQLite never said (1)", "", E14, "HY000", 0,
         "La base de datos no pudo ejecutar la instrucción (error 1 del motor). Mensaje del motor: something SQLite never "
         "said"},
        // The driver's own record (no code of SQLite's), before the connection
        // said which server it is: SQLite's driver all the same.
        {"lite driver", Dbms::SqlServer, "HY000", 0, "[SQLite]not connected", "", E05, "HY000", 0,
         "Error no especificado. Mensaje del controlador: [SQLite]not connected"},
        {"lite cannot open", Dbms::SqlServer, "HY000", 14, "[SQLite]connect failed", "", E05, "08S01", 11,
         "No se pudo leer o grabar la base de datos /datos/kelo.db: no se pudo crear su diario o un archivo temporal (su carpeta no "
         "está o no se puede escribir en ella)."},
        // A lock held elsewhere past the wait is the lock-wait time-out, never a lost link.
        {"lite locked", Dbms::Sqlite, "HY000", 5, "[SQLite]database is locked (5)", "", kTimeout, "HYT00", 1222, EnUso},
        {"lite table locked", Dbms::Sqlite, "HY000", 6, "[SQLite]database table is locked (6)", "", kTimeout, "HYT00", 1222,
         EnUso},
        // SQLite's own 11 is a damaged file, not a lost link.
        {"lite corrupt", Dbms::Sqlite, "HY000", 11, "[SQLite]database disk image is malformed (11)", "", E05, "HY000", 0,
         "El archivo /datos/kelo.db no es una base de datos válida (el archivo está dañado)."},
    };
    for (const Case& c : cases) {
        const vb::ErrInfo e = mapDiagnostics({DiagRecord{QString::fromLatin1(c.state), c.native, QString::fromUtf8(c.message)}}, c.dbms,
                                             QString::fromLatin1(c.statement), QStringLiteral("drv"),
                                             QStringLiteral("/datos/kelo.db"));
        EXPECT_EQ(e.Number, c.number) << c.name;
        EXPECT_EQ(e.SQLState, QLatin1String(c.outState)) << c.name;
        EXPECT_EQ(e.NativeError, c.outNative) << c.name;
        EXPECT_EQ(e.Description, QString::fromUtf8(c.description)) << c.name;
        EXPECT_EQ(e.Source, QStringLiteral("drv")) << c.name;
    }
}

// SQL Server sends the truncation warning's companion "statement has been
// terminated" and informational records; the first real error decides.
TEST(OdbcErrors, WarningsDoNotHideTheError)
{
    const vb::ErrInfo e = mapDiagnostics(
        {DiagRecord{QStringLiteral("01000"), 5701, QStringLiteral("[FreeTDS][SQL Server]Changed database context to 'DEMO'.")},
         DiagRecord{QStringLiteral("22001"), 8152, QStringLiteral("[FreeTDS][SQL Server]String or binary data would be truncated.")},
         DiagRecord{QStringLiteral("01000"), 3621, QStringLiteral("[FreeTDS][SQL Server]The statement has been terminated.")}},
        Dbms::SqlServer);
    EXPECT_EQ(e.NativeError, 8152);
    EXPECT_EQ(e.Number, kDataOverflow);

    const vb::ErrInfo none = mapDiagnostics({}, Dbms::SqlServer);
    EXPECT_EQ(none.Number, ado::err::Unspecified);
    EXPECT_EQ(none.Description, QStringLiteral("Error no especificado."));
}

TEST(OdbcErrors, PasswordsNeverReachTheDescription)
{
    const vb::ErrInfo e = mapDiagnostics(
        {DiagRecord{QStringLiteral("HY000"), 0, QStringLiteral("[unixODBC]Cannot connect with DRIVER={FreeTDS};UID=sa;PWD=Kelo2024;")}},
        Dbms::SqlServer);
    EXPECT_FALSE(e.Description.contains(QLatin1String("Kelo2024")));
    EXPECT_TRUE(e.Description.contains(QLatin1String("PWD=****")));
}

// What the driver or its manager says of a connection it could not make, one
// Spanish sentence per cause: a server certificate the driver does not trust
// (the current SQL Server driver encrypts by default), another failure of
// the encrypted link, a registered driver whose library cannot be loaded.
// The driver's own words follow for whoever supports the shop, never in
// place of the sentence.
TEST(OdbcErrors, TheDriversOwnFailuresNameTheirCauseAndKeepItsWords)
{
    const QString certificado = QStringLiteral(
        "No se pudo conectar con el servidor: el controlador no confía en el certificado del servidor (la conexión va "
        "cifrada y el certificado no es de una autoridad en la que confíe este equipo).");
    const QString driver18 = QStringLiteral("[Microsoft][ODBC Driver 18 for SQL Server]");
    const QString sinConexion = driver18
                                + QStringLiteral("Client unable to establish connection. For solutions related to "
                                                 "encryption errors, see https://go.microsoft.com/fwlink/?linkid=2226722");
    const QString biblioteca = QStringLiteral("/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1");
    const struct {
        const char* name;
        QVector<DiagRecord> records;
        const char* state;
        long native;
        QString description;
    } cases[] = {
        {"self-signed, OpenSSL 3",
         {{"08001", -1, driver18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:self-signed "
                                   "certificate]"},
          {"08001", -1, sinConexion}},
         "08001", -1,
         certificado + " Mensaje del controlador: " + driver18
             + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:self-signed certificate] / "
             + sinConexion},
        {"self signed, OpenSSL 1.1",
         {{"08001", -1, driver18 + "SSL Provider: [error:1416F086:SSL routines:tls_process_server_certificate:"
                                   "certificate verify failed:self signed certificate]"}},
         "08001", -1,
         certificado + " Mensaje del controlador: " + driver18
             + "SSL Provider: [error:1416F086:SSL routines:tls_process_server_certificate:certificate verify "
               "failed:self signed certificate]"},
        {"untrusted chain, Windows' words",
         {{"08001", -2146893019, driver18 + "SSL Provider: The certificate chain was issued by an authority that is not "
                                            "trusted.\r\n"},
          {"08001", -2146893019, driver18 + "Client unable to establish connection"}},
         "08001", -2146893019,
         certificado + " Mensaje del controlador: " + driver18
             + "SSL Provider: The certificate chain was issued by an authority that is not trusted. / " + driver18
             + "Client unable to establish connection"},
        {"no protocol in common",
         {{"08001", -1, driver18 + "SSL Provider: [error:0A000102:SSL routines::unsupported protocol]"},
          {"08001", -1, sinConexion}},
         "08001", -1,
         "No se pudo conectar con el servidor: no se pudo establecer la conexión cifrada con él. Mensaje del "
         "controlador: " + driver18 + "SSL Provider: [error:0A000102:SSL routines::unsupported protocol] / "
             + sinConexion},
        {"library not there",
         {{"01000", 0, "[unixODBC][Driver Manager]Can't open lib '" + biblioteca + "' : file not found"}},
         "IM003", 0,
         "No se pudo cargar el controlador ODBC: no se encuentra su biblioteca '" + biblioteca
             + "'. Mensaje del controlador: [unixODBC][Driver Manager]Can't open lib '" + biblioteca
             + "' : file not found"},
        {"library that does not load",
         {{"01000", 0, "[unixODBC][Driver Manager]Can't open lib '/usr/lib/odbc/libtdsodbc.so' : libgnutls.so.30: "
                       "cannot open shared object file: No such file or directory"}},
         "IM003", 0,
         "No se pudo cargar el controlador ODBC: no se puede abrir su biblioteca '/usr/lib/odbc/libtdsodbc.so'. Mensaje "
         "del controlador: [unixODBC][Driver Manager]Can't open lib '/usr/lib/odbc/libtdsodbc.so' : libgnutls.so.30: "
         "cannot open shared object file: No such file or directory"},
        // Anything else the driver manager says of its own.
        {"manager's own",
         {{"01000", 0, "[unixODBC][Driver Manager]Driver does not support the requested version"}},
         "01000", 0,
         "El administrador de controladores ODBC no pudo cargar o usar el controlador (estado 01000). Mensaje del "
         "controlador: [unixODBC][Driver Manager]Driver does not support the requested version"},
    };
    for (const auto& c : cases) {
        const vb::ErrInfo e = mapDiagnostics(c.records, Dbms::SqlServer, QString(), QStringLiteral("drv"));
        EXPECT_EQ(e.Number, ado::err::Unspecified) << c.name;
        EXPECT_EQ(e.SQLState, QLatin1String(c.state)) << c.name;
        EXPECT_EQ(e.NativeError, c.native) << c.name;
        EXPECT_EQ(e.Description, c.description) << c.name;
    }
}

// A password or any other secret the driver's words quote is hidden whole,
// however its value is written: plain up to the ";", between braces ("}}" for
// a "}"), between double or single quotes (a quote doubled inside), also past a
// ";" inside it; keys that only hold such a word (the current SQL Server
// driver's TrustStorePassword, KeyStoreSecret) count too. The rest of the
// words stays as the driver wrote it.
TEST(OdbcErrors, SecretsInTheDriversWordsAreMaskedInEveryForm)
{
    const struct {
        const char* words;
        const char* shown;
    } cases[] = {
        {"PWD=Secr3t;X=1", "PWD=****;X=1"},
        {"Password=\"ab;Secr3t\";X=1", "Password=****;X=1"},
        {"Password='ab;Secr3t';X=1", "Password=****;X=1"},
        {"Password=\"ab\"\";Secr3t\";X=1", "Password=****;X=1"},
        {"Password='ab'';Secr3t';X=1", "Password=****;X=1"},
        {"pwd = {ab;}}Secr3t};X=1", "pwd = ****;X=1"},
        {"TrustStorePassword=Secr3t;X=1", "TrustStorePassword=****;X=1"},
        {"KeyStoreSecret=Secr3t;KeyStoreAuthentication=KeyVaultClientSecret;X=1",
         "KeyStoreSecret=****;KeyStoreAuthentication=KeyVaultClientSecret;X=1"},
        {" passwd =Secr3t", " passwd =****"},
        {"Password=\"ab;Secr3t", "Password=****"},
        {"Password=\"ab\"Secr3t;X=1", "Password=****;X=1"},
        {"Server=s;Password=;X=1", "Server=s;Password=****;X=1"},
        {"Database =\"Pwd=a;Server=b\";Pwd=\"Secr3t\";X=1", "Database =\"Pwd=a;Server=b\";Pwd=****;X=1"},
        {"PWD={ab;Secr3t", "PWD=****"},
        {"Extended Properties=\"DRIVER={x};UID=sa;PWD=Secr3t\";X=1", "Extended Properties=\"DRIVER={x};UID=sa;PWD=****\";X=1"},
        {"PASSWORD = N'ab;Secr3t'", "PASSWORD = ****"},
        {"Invalid value for Password: Secr3t", "Invalid value for Password: ****"},
    };
    for (const auto& c : cases) {
        const QString lead = QStringLiteral("[FreeTDS][SQL Server]Unable to connect with ");
        const vb::ErrInfo e = mapDiagnostics({DiagRecord{QStringLiteral("08001"), 0, lead + QString::fromUtf8(c.words)}},
                                             Dbms::SqlServer);
        EXPECT_EQ(e.Description, QStringLiteral("No se pudo conectar con el servidor: no existe, no está en marcha o no "
                                                "acepta la conexión. Mensaje del controlador: ")
                                     + lead + QString::fromUtf8(c.shown))
            << c.words;
        EXPECT_FALSE(e.Description.contains(QLatin1String("Secr3t"))) << c.words;
    }
}

// A server's message that quotes the failed statement after its own
// sentence shows it masked as the operator's box shows the statement alone:
// a literal that ends early on a quote of the value's own does not end the
// statement, and a value the server quotes of a column that names a secret
// is hidden too.
TEST(OdbcErrors, AStatementOrAValueTheServerQuotesIsMasked)
{
    const struct {
        const char* state;
        int native;
        const char* words;
        const char* shown;
    } cases[] = {
        {"42000", 102, "Incorrect syntax near 'ab'. UPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd='ab'';Secr3t';APP=x'",
         "Incorrect syntax near 'ab'. UPDATE ARTICULOS SET DESCRIPCION = ****"},
        {"42000", 105, "Unclosed quotation mark after the character string ''. UPDATE ARTICULOS SET DESCRIPCION = "
              "'conn: PASSWORD  =  'ab;Secr3t' ;APP=x'",
         "Unclosed quotation mark after the character string ''. UPDATE ARTICULOS SET DESCRIPCION = ****"},
        {"22001", 2628, "String or binary data would be truncated in table 'KELO.dbo.USUARIOS', column 'PASSWORD'. Truncated "
               "value: 'Secr3t'.",
         "String or binary data would be truncated in table 'KELO.dbo.USUARIOS', column 'PASSWORD'. Truncated value: "
         "****."},
    };
    for (const auto& c : cases) {
        const vb::ErrInfo e = mapDiagnostics(
            {DiagRecord{QString::fromLatin1(c.state), c.native, QStringLiteral("[FreeTDS][SQL Server]") + QString::fromUtf8(c.words)}},
            Dbms::SqlServer);
        EXPECT_EQ(e.Description, QString::fromUtf8(c.shown)) << c.words;
        EXPECT_FALSE(e.Description.contains(QLatin1String("Secr3t"))) << c.words;
    }
}

// Control characters of either set (C0, C1, the line and paragraph
// separators) and the marks that turn the direction of a line are shown as
// blanks, in the driver's words after the sentence and in a server's message
// that quotes a value of the shop's data.
TEST(OdbcErrors, ControlsAndDirectionMarksReachTheBoxAsBlanks)
{
    const char16_t marks[] = {u'\u0001', u'\u007f', u'\u0085', u'\u009f', u'\u2028', u'\u2029', u'\u200e', u'\u200f',
                              u'\u202a', u'\u202b', u'\u202c', u'\u202d', u'\u202e', u'\u2066', u'\u2067', u'\u2068',
                              u'\u2069', u'\u061c'};
    for (const char16_t m : marks) {
        const QString mark(QChar{m});
        const vb::ErrInfo lost = mapDiagnostics(
            {DiagRecord{QStringLiteral("08S01"), 20004, QStringLiteral("[FreeTDS][SQL Server]Read from") + mark + QStringLiteral("the server")}},
            Dbms::SqlServer);
        EXPECT_EQ(lost.Description, QStringLiteral("Se perdió la comunicación con el servidor: falló la red o el servidor "
                                                   "dejó de responder. Mensaje del controlador: [FreeTDS][SQL Server]Read "
                                                   "from the server"))
            << int(m);
        const vb::ErrInfo key = mapDiagnostics(
            {DiagRecord{QStringLiteral("23000"), 2627, QStringLiteral("[FreeTDS][SQL Server]The duplicate key value is (ab") + mark
                                                           + QStringLiteral("cd).")}},
            Dbms::SqlServer);
        EXPECT_EQ(key.Description, QStringLiteral("The duplicate key value is (ab cd).")) << int(m);
    }
    // Letters of other scripts and the no-break space stay.
    const vb::ErrInfo kept = mapDiagnostics(
        {DiagRecord{QStringLiteral("23000"), 2627, QStringLiteral("[FreeTDS][SQL Server]Clave (Ñandú\u00a0€ שלום).")}},
        Dbms::SqlServer);
    EXPECT_EQ(kept.Description, QStringLiteral("Clave (Ñandú\u00a0€ שלום)."));
}

// What the driver manager says of its own is told by its state first: a
// connection that is not open, calls out of order, a time-out, a failure with
// no more said are what they are; only its failures to find, load or use the
// driver (the IM states, a warning left alone on a failed call) are told as
// the driver that could not be loaded or used.
TEST(OdbcErrors, TheDriverManagersRecordsAreToldByTheirState)
{
    const long E05 = ado::err::Unspecified;
    const QString dm = QStringLiteral("[unixODBC][Driver Manager]");
    const QString cargar = QStringLiteral("El administrador de controladores ODBC no pudo cargar o usar el controlador (estado %1).");
    const struct {
        const char* state;
        const char* words;
        const char* statement;
        long number;
        long native;
        QString sentence;
    } cases[] = {
        {"08003", "Connection not open", "", E05, 11, QStringLiteral("La conexión con el servidor no está abierta.")},
        {"HY010", "Function sequence error", "SELECT 1", E05, 0,
         QStringLiteral("La operación no se pudo hacer: el controlador ODBC la recibió fuera de orden (error de secuencia "
                        "de funciones).")},
        {"HYT00", "Timeout expired", "", kTimeout, 0,
         QStringLiteral("Se agotó el tiempo de espera: el servidor no respondió a tiempo.")},
        {"HYT00", "Timeout expired", "SELECT * FROM T", kTimeout, 0,
         QStringLiteral("Tiempo de espera agotado: la instrucción tardó más de lo permitido y se canceló.")},
        {"HY000", "General error", "", E05, 0, QStringLiteral("Error no especificado.")},
        {"HY009", "Invalid use of null pointer", "", E05, 0, QStringLiteral("Error no especificado.")},
        {"IM004", "Driver's SQLAllocHandle on SQL_HANDLE_ENV failed", "", E05, 0, cargar.arg(QLatin1String("IM004"))},
        {"IM005", "Driver's SQLAllocHandle on SQL_HANDLE_DBC failed", "", E05, 0, cargar.arg(QLatin1String("IM005"))},
        {"IM003", "Specified driver could not be loaded", "", E05, 0, cargar.arg(QLatin1String("IM003"))},
        {"01000", "Driver does not support the requested version", "", E05, 0, cargar.arg(QLatin1String("01000"))},
    };
    // The same whichever driver the manager had loaded (SQLite's has its
    // own reading of its records).
    for (const Dbms dbms : {Dbms::SqlServer, Dbms::Sqlite}) {
        for (const auto& c : cases) {
            const QString words = dm + QString::fromLatin1(c.words);
            const vb::ErrInfo e = mapDiagnostics({DiagRecord{QString::fromLatin1(c.state), 0, words}}, dbms,
                                                 QString::fromLatin1(c.statement));
            EXPECT_EQ(e.Number, c.number) << c.state << c.words;
            EXPECT_EQ(e.SQLState, QLatin1String(c.state)) << c.words;
            EXPECT_EQ(e.NativeError, c.native) << c.state << c.words;
            EXPECT_EQ(e.Description, c.sentence + QStringLiteral(" Mensaje del controlador: ") + words)
                << c.state << c.words;
        }
    }
}

// A server certificate the driver refuses is told by why: one that is past
// its dates, one made for another host name, one of an authority this
// computer does not trust; in OpenSSL's words (the drivers on this system),
// in Windows' words and codes.
TEST(OdbcErrors, EachCertificateFailureIsToldByItsCause)
{
    const QString vencido = QStringLiteral(
        "No se pudo conectar con el servidor: el certificado del servidor está vencido o todavía no es válido (la "
        "conexión va cifrada y el controlador no acepta un certificado fuera de sus fechas de validez).");
    const QString otroNombre = QStringLiteral(
        "No se pudo conectar con el servidor: el certificado del servidor no corresponde a su nombre (la conexión va "
        "cifrada y el nombre con el que se buscó el servidor no es ninguno de los que nombra su certificado).");
    const QString autoridad = QStringLiteral(
        "No se pudo conectar con el servidor: el controlador no confía en el certificado del servidor (la conexión va "
        "cifrada y el certificado no es de una autoridad en la que confíe este equipo).");
    const QString d18 = QStringLiteral("[Microsoft][ODBC Driver 18 for SQL Server]");
    const QString d17 = QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]");
    const struct {
        const char* name;
        long native;
        QString words;
        QString sentence;
    } cases[] = {
        {"expired, OpenSSL 3", -1, d18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:certificate has expired]", vencido},
        {"expired, OpenSSL 1.1", -1, d17 + "SSL Provider: [error:1416F086:SSL routines:tls_process_server_certificate:certificate verify failed:certificate has expired]", vencido},
        {"not yet valid, OpenSSL 3", -1, d18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:certificate is not yet valid]", vencido},
        {"expired, Windows", -2146893016, d18 + "SSL Provider: The received certificate has expired.", vencido},
        {"not yet valid / expired, Windows' chain", -2146762495, d18 + "SSL Provider: A required certificate is not within its validity period when verifying against the current system clock or the timestamp in the signed file.", vencido},
        {"host name, OpenSSL 3", -1, d18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:Hostname mismatch]", otroNombre},
        {"IP address, OpenSSL 3", -1, d18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:IP address mismatch]", otroNombre},
        {"host name, the driver's own check", -1, d17 + "SSL Provider: [error:14090086:SSL routines:ssl3_get_server_certificate:certificate verify failed:subject name does not match host name]", otroNombre},
        {"host name, Windows", -2146893022, d18 + "SSL Provider: The target principal name is incorrect.", otroNombre},
        {"host name, Windows' chain", -2146762481, d18 + "SSL Provider: The certificate's CN name does not match the passed value.", otroNombre},
        {"self-signed", -1, d18 + "SSL Provider: [error:0A000086:SSL routines::certificate verify failed:self-signed certificate]", autoridad},
    };
    const QString sinConexion = d18 + QStringLiteral("Client unable to establish connection");
    for (const auto& c : cases) {
        const vb::ErrInfo e = mapDiagnostics({{QStringLiteral("08001"), c.native, c.words}, {QStringLiteral("08001"), c.native, sinConexion}},
                                             Dbms::SqlServer);
        EXPECT_EQ(e.Number, ado::err::Unspecified) << c.name;
        EXPECT_EQ(e.SQLState, QStringLiteral("08001")) << c.name;
        EXPECT_EQ(e.Description, c.sentence + QStringLiteral(" Mensaje del controlador: ") + c.words + QStringLiteral(" / ") + sinConexion)
            << c.name;
    }
}
