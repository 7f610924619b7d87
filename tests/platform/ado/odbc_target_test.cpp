// Connection strings handed to the ODBC driver manager, built from the
// suite's OLE DB style parameters and the driver settings of HQ742vt.INI.
#include <gtest/gtest.h>

#include "odbc_fixture.h"
#include "platform/ado/Ado.h"
#include "platform/ado/odbc/OdbcTarget.h"
#include "platform/vb/ArchivoRegular.h"
#include "support/Fifo.h"

using namespace ado::odbc;

namespace {

ado::ConnectionParams sqlServer(const QString& server, const QString& password = QStringLiteral("DEMO"))
{
    ado::ConnectionParams p;
    p.provider = QStringLiteral("SQLOLEDB");
    p.server = server;
    p.database = QStringLiteral("DEMO");
    p.user = QStringLiteral("DEMO");
    p.password = password;
    return p;
}

ado::ConnectionParams oracle()
{
    ado::ConnectionParams p;
    p.provider = QStringLiteral("OraOLEDB.Oracle.1");
    p.server = QStringLiteral("KELO_TNS");
    p.user = QStringLiteral("KELO");
    p.password = QStringLiteral("secreto");
    return p;
}

class OdbcTargetTest : public odbctest::OdbcTest {};

} // namespace

TEST_F(OdbcTargetTest, ServerTextForms)
{
    struct Case {
        const char* server;
        const char* host;
        const char* instance;
        const char* port;
    } cases[] = {
        {"SRV01", "SRV01", "", ""},
        {"SRV01,1433", "SRV01", "", "1433"},
        {"SRV01:1500", "SRV01", "", "1500"},
        {"SRV01\\KELOVAR", "SRV01", "KELOVAR", ""},
        {"SRV01\\KELOVAR,1600", "SRV01", "KELOVAR", "1600"},
        {" 10.0.0.5 , 1433 ", "10.0.0.5", "", "1433"},
    };
    for (const Case& c : cases) {
        const ServerAddress a = parseServer(QString::fromLatin1(c.server));
        EXPECT_EQ(a.host, QLatin1String(c.host)) << c.server;
        EXPECT_EQ(a.instance, QLatin1String(c.instance)) << c.server;
        EXPECT_EQ(a.port, QLatin1String(c.port)) << c.server;
    }
}

TEST_F(OdbcTargetTest, SqlServerStrings)
{
    odbctest::writeIni({});   // no [ODBC] section: the default driver
    struct Case {
        const char* server;
        const char* expected;
    } cases[] = {
        {"SRV01", "DRIVER={FreeTDS};SERVER=SRV01;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"},
        {"SRV01,1433", "DRIVER={FreeTDS};SERVER=SRV01;PORT=1433;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"},
        {"SRV01:1500", "DRIVER={FreeTDS};SERVER=SRV01;PORT=1500;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"},
        {"SRV01\\KELOVAR", "DRIVER={FreeTDS};SERVER=SRV01\\KELOVAR;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"},
        {"SRV01\\KELOVAR,1600", "DRIVER={FreeTDS};SERVER=SRV01;PORT=1600;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"},
    };
    for (const Case& c : cases) {
        const OdbcTarget t = buildTarget(sqlServer(QString::fromLatin1(c.server)));
        EXPECT_EQ(t.dbms, Dbms::SqlServer);
        EXPECT_EQ(t.driver, QStringLiteral("FreeTDS"));
        EXPECT_EQ(t.connectionString, QLatin1String(c.expected)) << c.server;
    }

    // The vendor's drivers read instance and port from the server attribute.
    odbctest::writeIni({QStringLiteral("OdbcDriverSqlServer=ODBC Driver 18 for SQL Server")});
    EXPECT_EQ(buildTarget(sqlServer(QStringLiteral("SRV01\\KELOVAR,1600"))).connectionString,
              QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV01\\KELOVAR,1600;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"));
    EXPECT_EQ(buildTarget(sqlServer(QStringLiteral("SRV01:1500"))).connectionString,
              QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV01,1500;DATABASE=DEMO;UID=DEMO;PWD=DEMO;"));
}

TEST_F(OdbcTargetTest, DriverSettingIsReadFromTheIniFileWithoutRegardToCase)
{
    odbctest::removeIni();
    QFile ini(QDir(odbctest::applicationFolder()).filePath(QStringLiteral("hq742VT.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Otra]\r\nOdbcDriverSqlServer=Wrong\r\n[odbc]\r\n; a comment\r\nodbcdriversqlserver = \"ODBC Driver 18 for SQL Server\"\r\n");
    ini.close();
    const OdbcTarget t = buildTarget(sqlServer(QStringLiteral("SRV01")));
    ini.remove();
    EXPECT_EQ(t.driver, QStringLiteral("ODBC Driver 18 for SQL Server"));
    EXPECT_TRUE(t.connectionString.startsWith(QLatin1String("DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV01;")));
}

// An editor that saved the file with a byte-order mark: the first section
// is still [ODBC], in UTF-8 or UTF-16.
TEST_F(OdbcTargetTest, ADriverSettingInTheFirstSectionAfterAByteOrderMark)
{
    const QString texto = QStringLiteral("[ODBC]\r\nOdbcDriverSqlServer=Controlador ñ\r\n");
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : texto)
        utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + char(c.unicode() >> 8);
    for (const QByteArray& contenido : {"\xEF\xBB\xBF" + texto.toUtf8(), utf16}) {
        odbctest::removeIni();
        QFile ini(QDir(odbctest::applicationFolder()).filePath(QStringLiteral("HQ742vt.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(contenido);
        ini.close();
        const OdbcTarget t = buildTarget(sqlServer(QStringLiteral("SRV01")));
        ini.remove();
        EXPECT_EQ(t.driver, QStringLiteral("Controlador ñ")) << contenido.left(3).toHex().toStdString();
    }
}

// Something other than a plain settings file at the INI's name (a FIFO, which
// would hold the open until a writer came; a file beyond the size of any
// settings file) is not read: the default driver is used at once.
TEST_F(OdbcTargetTest, AnIniThatIsNoPlainFileGivesTheDefault)
{
    odbctest::removeIni();
    const QString ruta = QDir(odbctest::applicationFolder()).filePath(QStringLiteral("HQ742vt.INI"));
#ifdef Q_OS_UNIX
    ASSERT_TRUE(testsupport::creaFifo(ruta));
    EXPECT_EQ(testsupport::sinEsperarA(ruta, [] { return buildTarget(sqlServer(QStringLiteral("SRV01"))).driver; }),
              QStringLiteral("FreeTDS"));
    QFile::remove(ruta);
#endif
    QFile grande(ruta);
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    grande.write("[ODBC]\r\nOdbcDriverSqlServer=Grande\r\n");
    ASSERT_TRUE(grande.resize(vb::kTopeConfiguracion + 1));
    grande.close();
    EXPECT_EQ(buildTarget(sqlServer(QStringLiteral("SRV01"))).driver, QStringLiteral("FreeTDS"));
    grande.remove();
}

// A password (or any value) cannot add or change attributes of the string.
TEST_F(OdbcTargetTest, ValuesThatWouldChangeTheStringAreBraced)
{
    odbctest::writeIni({});
    const OdbcTarget t = buildTarget(sqlServer(QStringLiteral("SRV01"), QStringLiteral("x;DATABASE=master;{y}")));
    EXPECT_EQ(t.connectionString,
              QStringLiteral("DRIVER={FreeTDS};SERVER=SRV01;DATABASE=DEMO;UID=DEMO;PWD={x;DATABASE=master;{y}}};"));
    EXPECT_EQ(odbcValue(QStringLiteral(" lead")), QStringLiteral("{ lead}"));
    EXPECT_EQ(odbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(OdbcTargetTest, OracleUsesItsDriverSetting)
{
    odbctest::writeIni({QStringLiteral("OdbcDriverOracle=Oracle 19 ODBC driver")});
    const OdbcTarget t = buildTarget(oracle());
    EXPECT_EQ(t.dbms, Dbms::Oracle);
    EXPECT_EQ(t.connectionString, QStringLiteral("DRIVER={Oracle 19 ODBC driver};DBQ=KELO_TNS;UID=KELO;PWD=secreto;"));
}

TEST_F(OdbcTargetTest, OracleWithoutDriverSettingIsAClearError)
{
    for (const QStringList& lines : {QStringList(), QStringList{QStringLiteral("OdbcDriverOracle=")}}) {
        odbctest::writeIni(lines);
        try {
            buildTarget(oracle());
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), ado::err::Unspecified);
            EXPECT_EQ(e.description(),
                      QStringLiteral("No hay un controlador ODBC de Oracle instalado (clave OdbcDriverOracle de HQ742vt.INI)."));
            EXPECT_EQ(e.info().SQLState, QStringLiteral("IM002"));
        }
    }
}

// A session on SQL Server reads day-first date literals day first whatever
// the login's language; the other servers run nothing at the start.
TEST_F(OdbcTargetTest, SqlServerSessionsReadDatesDayFirst)
{
    EXPECT_EQ(sessionStatements(Dbms::SqlServer), QStringList({QStringLiteral("SET DATEFORMAT dmy")}));
    for (Dbms d : {Dbms::Oracle, Dbms::Sqlite, Dbms::Other})
        EXPECT_TRUE(sessionStatements(d).isEmpty());
}

// Names in the statements a recordset writes back: brackets on SQL Server,
// which reads double quotes as names only with QUOTED_IDENTIFIER ON; double
// quotes elsewhere; a closing mark in a name doubled, never ending it.
TEST_F(OdbcTargetTest, NamesQuotedForEachServer)
{
    struct Caso {
        Dbms dbms;
        const char* nombre;
        const char* citado;
    };
    const Caso casos[] = {
        {Dbms::SqlServer, "V_MA_ARTICULOS", "[V_MA_ARTICULOS]"},
        {Dbms::SqlServer, "Precio ]x", "[Precio ]]x]"},
        {Dbms::SqlServer, "a\"b", "[a\"b]"},
        {Dbms::Oracle, "V_MA_ARTICULOS", "\"V_MA_ARTICULOS\""},
        {Dbms::Sqlite, "a\"b]", "\"a\"\"b]\""},
        {Dbms::Other, "x", "\"x\""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(quoteIdentifier(c.dbms, QString::fromLatin1(c.nombre)), QLatin1String(c.citado)) << c.nombre;
}

// Savepoints in each server's words.
TEST_F(OdbcTargetTest, SavepointStatementsPerServer)
{
    const QString p = QStringLiteral("kelo_paso");
    EXPECT_EQ(savepointStatement(Dbms::SqlServer, SavepointAction::Mark, p), QStringLiteral("SAVE TRANSACTION kelo_paso"));
    EXPECT_EQ(savepointStatement(Dbms::SqlServer, SavepointAction::RollBackTo, p), QStringLiteral("ROLLBACK TRANSACTION kelo_paso"));
    EXPECT_TRUE(savepointStatement(Dbms::SqlServer, SavepointAction::Release, p).isEmpty());
    EXPECT_EQ(savepointStatement(Dbms::Oracle, SavepointAction::Mark, p), QStringLiteral("SAVEPOINT kelo_paso"));
    EXPECT_EQ(savepointStatement(Dbms::Oracle, SavepointAction::RollBackTo, p), QStringLiteral("ROLLBACK TO SAVEPOINT kelo_paso"));
    EXPECT_TRUE(savepointStatement(Dbms::Oracle, SavepointAction::Release, p).isEmpty());
    EXPECT_EQ(savepointStatement(Dbms::Sqlite, SavepointAction::Release, p), QStringLiteral("RELEASE SAVEPOINT kelo_paso"));
}
