// Every operation of the data layer's own writes failed in turn, with a plain
// error and with a lost connection: the table whole (the row or column added
// wholly or not at all), at most one message, the connection usable after.
#include "DatosFixture.h"

#include "data/Auditoria.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"

namespace {

testsupport::EscrituraBarrida sobreGDB()
{
    testsupport::EscrituraBarrida e;
    e.conexion = []() -> ado::Connection& { return gDB().gCnn; };
    e.usable = [] { return gDB().AsegurarConexion(); };
    return e;
}

} // namespace

TEST_F(DatosTest, BarridoDeFallasDeLasFilasDeAuditoria)
{
    creaKelo();
    creaTablasAuditoria();
    abreKelo();
    const QString kelo = dir_.file(QStringLiteral("KELO.db"));
    testsupport::EscrituraBarrida errores = sobreGDB();
    errores.estado = [&] { return QStringList{valor(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")).toString()}; };
    errores.prepara = [&] { testsupport::ejecutaEn(kelo, QStringLiteral("DELETE FROM AUX_ERR")); };
    errores.escritura = [] { RegistraErrorAux(QStringLiteral("x"), QStringLiteral("p"), 1, QStringLiteral("d")); };
    testsupport::barreEscritura(errores);

    testsupport::EscrituraBarrida acciones = sobreGDB();
    acciones.estado = [&] { return QStringList{valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES")).toString()}; };
    acciones.prepara = [&] { testsupport::ejecutaEn(kelo, QStringLiteral("DELETE FROM V_MV_CPTEACCIONES")); };
    acciones.escritura = [] {
        RegistraAccionCpte(QStringLiteral("FC"), QStringLiteral("0001-00000012"), QStringLiteral("3"), true, false, false,
                           QStringLiteral("d"), QStringLiteral("c"), false);
    };
    testsupport::barreEscritura(acciones);
}

TEST_F(DatosTest, BarridoDeFallasDeAddField)
{
    creaKelo();
    abreKelo();
    const QString kelo = dir_.file(QStringLiteral("KELO.db"));
    testsupport::EscrituraBarrida e = sobreGDB();
    e.estado = [&] {
        return testsupport::filasDe(kelo, QStringLiteral("SELECT name FROM pragma_table_info('MA_CUENTAS') ORDER BY cid"));
    };
    e.prepara = [&] {
        if (e.estado().contains(QStringLiteral("PESO")))
            testsupport::ejecutaEn(kelo, QStringLiteral("ALTER TABLE MA_CUENTAS DROP COLUMN PESO"));
    };
    e.escritura = [] {
        gDB().AddField(QStringLiteral("MA_CUENTAS"), QStringLiteral("PESO"), QStringLiteral("decimal(10,2)"), false, 0);
    };
    testsupport::barreEscritura(e);
}

// The Oracle road of a script (its statements one by one inside the
// transaction it opens): a failure at any operation rolls the transaction
// back, so the rows go in all together or not at all, and the connection is
// left without an open transaction.
TEST_F(DatosTest, BarridoDeFallasDelScriptOracle)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // The embedded engine behind a connection that the data-access object
    // takes for Oracle.
    const QString cadena = db.gConnString + QStringLiteral("Application Name=ORACLE;");
    db.gCnn.Close();
    db.gCnn.Open(cadena, QString(), QString(), -1);
    db.gConnString = cadena;
    ASSERT_TRUE(db.gCnn.ConnectionString().contains(QStringLiteral("ORACLE")));
    const QString kelo = dir_.file(QStringLiteral("KELO.db"));
    testsupport::EscrituraBarrida e = sobreGDB();
    e.estado = [&] { return QStringList{valor(QStringLiteral("SELECT COUNT(*) FROM CORTA")).toString()}; };
    e.prepara = [&] { testsupport::ejecutaEn(kelo, QStringLiteral("DELETE FROM CORTA")); };
    e.escritura = [] {
        gDB().EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION\r\nINSERT INTO CORTA (ID, C) VALUES (1, 'a')\r\n"
                                                "INSERT INTO CORTA (ID, C) VALUES (2, 'b')\r\nCOMMIT TRANSACTION"));
    };
    e.usable = testsupport::gdbUsableSinTransaccion;
    e.corridasMinimas = 4;
    testsupport::barreEscritura(e);
}
