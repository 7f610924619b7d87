// The statistics database: second connection, its time-out key and its
// settings table.
#include "ConfigFixture.h"

#include <QFile>

#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

namespace {

// Opens the statistics connection beside the main one and checks the time-out it yields and the
// settings rows it reads or writes. Each test lays out its database files, opens the main
// connection with abreKelo and then calls VerificaConexionZK. The outcome is judged by gTimeOut,
// by the connection's statement log and by the rows read back. This text stops at the opening
// quote of the key, so a test completes it with the key and the closing quote.
const QString kSelZK = QStringLiteral("SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = '");

class EstadisticasTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        creaKelo();
    }
    // Has no WHERE clause on purpose: a second row written by mistake would lengthen the list and
    // fail the comparison.
    QStringList timeOutRows()
    {
        return filas(QStringLiteral("SELECT CLAVE, GRUPO, VALOR FROM TA_CONFIGURACION"),
                     QStringLiteral("ZK_PLOMVARUNEBO"));
    }
};

TEST_F(EstadisticasTest, OpensTheSecondConnectionOnTheSameServer)
{
    // The stored key is in capitals while the query asks for TimeOut, so reading 120 also shows
    // that the case of the key does not matter.
    creaEstadisticas({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', 'BaseDeDatos', '120')")});
    abreKelo();
    VerificaConexionZK();
    DB_Dll& zk = gDBZK();
    EXPECT_TRUE(zk.gOpenFlag);
    // Compares addresses: the two connections must be separate objects, or opening one would
    // replace the other.
    EXPECT_FALSE(&zk == &gDB());
    EXPECT_EQ(zk.gServidor, QStringLiteral("(sqlite)"));
    EXPECT_EQ(zk.gDBName, QStringLiteral("ZK_PLOMVARUNEBO"));
    EXPECT_EQ(zk.gUsuario, QStringLiteral("ZK_PLOMVARUNEBO"));
    EXPECT_EQ(zk.gProveedor, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(gGlobal().gTimeOut, 120);
    EXPECT_TRUE(zk.gCnn.statementLog().contains(kSelZK + QStringLiteral("TimeOut'")));
    EXPECT_EQ(timeOutRows(), QStringList{QStringLiteral("TIMEOUT|BaseDeDatos|120")});   // nothing written
}

TEST_F(EstadisticasTest, TimeOutReadings)
{
    struct Caso {
        const char* valor;    // nullptr: no row
        short timeOut;
        const char* filaDespues;
    } casos[] = {
        {nullptr, 45, "TIMEOUT|BaseDeDatos|0"},      // missing: written as 0, time-out 45
        {"0", 45, "TIMEOUT|BaseDeDatos|0"},
        {"abc", 45, "TIMEOUT|BaseDeDatos|0"},
        {"30.5", 30, "TIMEOUT|BaseDeDatos|30.5"},     // halves to the even number
        {"31.5", 32, "TIMEOUT|BaseDeDatos|31.5"},
        {"70000", 45, "TIMEOUT|BaseDeDatos|70000"},   // overflow: stays 45, nothing written
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "(none)");
        // The file is removed so that a row written for the previous value cannot be read by the
        // next one.
        QFile::remove(dir_.file(QStringLiteral("ZK_PLOMVARUNEBO.db")));
        creaEstadisticas();
        if (c.valor)
            ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', "
                                    "'BaseDeDatos', '%1')")
                         .arg(QString::fromLatin1(c.valor))},
                    QStringLiteral("ZK_PLOMVARUNEBO"));
        // The main connection is opened on the first pass only and stays open for the later ones.
        if (!gDB().gOpenFlag)
            abreKelo();
        VerificaConexionZK();
        EXPECT_EQ(gGlobal().gTimeOut, c.timeOut);
        EXPECT_EQ(timeOutRows(), QStringList{QString::fromLatin1(c.filaDespues)});
        // Both the inner connection and the wrapper's flag are reset, so that the next pass opens
        // the newly created file.
        gDBZK().gCnn.Close();
        gDBZK().gOpenFlag = false;
    }
}

TEST_F(EstadisticasTest, MissingStatisticsDatabaseLeaves45AndReadsNothing)
{
    abreKelo();
    // Neither the default nor a stored value, so a 45 afterwards proves that the call assigned it.
    gGlobal().gTimeOut = 7;
    VerificaConexionZK();
    EXPECT_FALSE(gDBZK().gOpenFlag);
    EXPECT_EQ(gGlobal().gTimeOut, 45);
    EXPECT_FALSE(gDBZK().gCnn.statementLog().contains(kSelZK + QStringLiteral("TimeOut'")));
    EXPECT_TRUE(gDB().gOpenFlag);   // the main connection goes on
}

TEST_F(EstadisticasTest, GrabaCfgZKUpdatesTheKeyWhateverItsGroup)
{
    creaEstadisticas({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
                                     "('SERVIDORES', 'OTRO', 'a', 'x')")});
    abreKelo();
    VerificaConexionZK();
    // Emptied so that entry 0 is the first statement of GrabaCfgZK and not one from the opening.
    gDBZK().gCnn.clearStatementLog();
    // The lower-case key still finds the row; its group changes from OTRO to DATOS, the value
    // keeps its spaces and the auxiliary value loses them.
    GrabaCfgZK(QStringLiteral("servidores"), QStringLiteral(" b "), QStringLiteral(" aux "), false,
               QStringLiteral("DATOS"), false);
    EXPECT_EQ(gDBZK().gCnn.statementLog().value(0),
              QStringLiteral("SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'servidores'"));
    EXPECT_EQ(filas(QStringLiteral("SELECT CLAVE, GRUPO, VALOR, VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = "
                                   "'SERVIDORES'"),
                    QStringLiteral("ZK_PLOMVARUNEBO")),
              QStringList{QStringLiteral("SERVIDORES|DATOS| b |aux")});
    QString aux;
    EXPECT_EQ(CfgZK(QStringLiteral(" servidores "), &aux), QStringLiteral(" b "));
    EXPECT_EQ(aux, QStringLiteral("aux"));
    // A missing key answers one space, not an empty text, and clears the auxiliary output, which
    // still held "aux" from the call before.
    EXPECT_EQ(CfgZK(QStringLiteral("NADA"), &aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
}

} // namespace
