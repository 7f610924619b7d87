/*
 * Gives each data test a database world of its own. SetUp points KELO_DATADIR at the scratch
 * folder and puts the shared state back to its defaults; TearDown does the same and returns the
 * variable to its earlier value. The creation methods write .db files through creaBase, abreKelo
 * then opens the shared connection on KELO, and valor reads the file by its path. A test has to
 * create KELO before it opens or reads it.
 */
#include "DatosFixture.h"
#include "support/db/BaseEmbebida.h"

#include <QDir>
#include <sqlite3.h>

#include "data/LoginFormHost.h"

void DatosTest::SetUp()
{
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    // Comes after the variable is set, so that instances built from here on find the test's own
    // folder.
    ReiniciaInstanciasDB();
    gEntornoDatos() = EntornoDatos{};
    setLoginFormHost(nullptr);
}

void DatosTest::TearDown()
{
    // Ends the TEMP override while tmp_ still exists. The pointer is empty unless temporalPropio
    // ran, and reset then does nothing.
    temp_.reset();
    ReiniciaInstanciasDB();
    // The hooks may capture the fixture, as the clock of AuditoriaTest does, so they are dropped
    // before the fixture is destroyed.
    gEntornoDatos() = EntornoDatos{};
    setLoginFormHost(nullptr);
    qputenv("KELO_DATADIR", datadirAnterior_);
}

QString DatosTest::creaBase(const QString& nombre, const QStringList& tsql, const QString& carpeta)
{
    const QString folder = carpeta.isEmpty() ? dir_.path() : carpeta;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + nombre + QStringLiteral(".db");
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file and keeps the tables of an existing one, so several
    // calls with the same name add to one database.
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_close(db);
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + path + QStringLiteral(";"));
    for (const QString& s : tsql)
        c.Execute(s);
    c.Close();
    return path;
}

void DatosTest::creaKelo()
{
    // The rows are edge cases: a key with a leading blank, a null balance, a null date, a key with
    // an apostrophe and a null Administrador. The view leaves out '12', so it shows two of the
    // three accounts.
    creaBase(QStringLiteral("KELO"),
             {
                 "CREATE TABLE MA_CUENTAS (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(50) NULL, "
                 "SALDO FLOAT NULL, FECHA DATETIME NULL)",
                 "INSERT INTO MA_CUENTAS VALUES (' 1', 'CAJA', 10.5, '2024-12-31')",
                 "INSERT INTO MA_CUENTAS VALUES ('12', 'BANCO', NULL, '2024-01-15')",
                 "INSERT INTO MA_CUENTAS VALUES ('O''Brien', 'Cuenta de O''Brien', 3, NULL)",
                 "CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE CODIGO <> '12'",
                 "CREATE TABLE TA_USUARIOS (nombre VARCHAR(20) NOT NULL, Administrador INT NULL)",
                 "INSERT INTO TA_USUARIOS VALUES ('ANA', 1)",
                 "INSERT INTO TA_USUARIOS VALUES ('JUAN', 0)",
                 "INSERT INTO TA_USUARIOS VALUES ('LUIS', NULL)",
                 "CREATE TABLE V_MA_ARTICULOS (IDARTICULO VARCHAR(25) NOT NULL, DESCRIPCION VARCHAR(50) NULL)",
                 "CREATE TABLE CORTA (ID INT NOT NULL PRIMARY KEY, C VARCHAR(5) NULL)",
                 "CREATE TABLE VACIA (N INT NULL, T VARCHAR(10) NULL)",
             });
}

void DatosTest::creaTablasAuditoria()
{
    // SQLite numbers an INTEGER PRIMARY KEY by itself, from 1 in an empty table; tests find their
    // rows by that ID. The tables must not exist yet, so one call per database is the limit.
    creaBase(QStringLiteral("KELO"),
             {
                 "CREATE TABLE V_MV_CPTEACCIONES (ID INTEGER PRIMARY KEY, TC VARCHAR(4) NULL, "
                 "IdComprobante VARCHAR(13) NULL, IdComplemento INT NOT NULL DEFAULT 0, Tipo_accion VARCHAR(2) NULL, "
                 "FECHAHORA DATETIME NULL, Usuario VARCHAR(50) NULL, PC VARCHAR(100) NULL, SYSTEMUSER VARCHAR(255) NULL, "
                 "Proceso VARCHAR(255) NULL, ProcesoLote VARCHAR(25) NULL, Cuenta VARCHAR(15) NULL)",
                 "CREATE TABLE AUX_ERR (ID INTEGER PRIMARY KEY, Proceso VARCHAR(255) NULL, Fecha DATETIME NULL, "
                 "Error INT NULL, Descripcion VARCHAR(250) NULL, sql TEXT NULL, PC VARCHAR(100) NULL, Usuario VARCHAR(50) NULL)",
                 "CREATE TABLE Control_Acceso (ID INTEGER PRIMARY KEY, Maquina VARCHAR(50) NULL, "
                 "Usuario VARCHAR(50) NULL)",
             });
}

void DatosTest::temporalPropio()
{
    temp_ = std::make_unique<testsupport::EnvScope>("TEMP", tmp_.path());
}

void DatosTest::creaKeloParaScripts()
{
    temporalPropio();
    creaKelo();
    creaTablasAuditoria();
}

DB_Dll& DatosTest::abreKelo(bool esAdmin)
{
    DB_Dll& db = testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO"));
    db.gEsAdmin = esAdmin;
    return db;
}

QVariant DatosTest::valor(const QString& sql)
{
    // Goes by the file's path and not through the connection of abreKelo, so it checks what
    // reached the file.
    return testsupport::valorDe(dir_.file(QStringLiteral("KELO.db")), sql);
}

vb::VbError errorDe(const QString& cadena, const QString& sentencia)
{
    ado::Connection c;
    try {
        c.Open(cadena);
        // Shares the try with Open: when the opening fails, the statement is not run and the
        // opening's error is returned.
        c.Execute(sentencia);
    } catch (const vb::VbError& e) {
        return e;
    }
    ADD_FAILURE() << "no error from " << sentencia.toStdString();
    // Reached when nothing failed; the test is already marked as failed, and the empty error lets
    // the caller go on.
    return vb::VbError();
}

QString textoAvisaError(const vb::VbError& e, const QString& rutina)
{
    Q_UNUSED(rutina);
    return e.description();
}
