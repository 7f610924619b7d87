// On a server, the workstation's key itself is held before anything else of
// a print's transaction or a build's (an application lock of the key): the
// held read of the rows holds only the rows there are. The SQLite ODBC driver
// stands in for SQL Server here (HQ742vt.INI names it as the SQL Server
// driver): the statement goes to it as it would go to the server, first in
// the transaction, and the driver, which knows no such lock, refuses it.
// What a refusal leaves: the transaction over, nothing else sent (no held
// read, no build, without the key held), one box for the build.
#include "../../platform/ado/odbc_fixture.h"

#include <QDir>

#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "printing/vouchers/TransaccionLectura.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

// A key with an apostrophe, as a machine or user name may have.
const QString kClave = QStringLiteral("CAJA'1|ANA");

class ClaveEnServidor : public odbctest::OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        ado::Connection::setCompleteStatementLog(true);
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        const QString base = odbctest::createDatabase(scratch(), QStringLiteral("tienda.db"),
                                                      QStringLiteral("CREATE TABLE AUX_MV_CPTE (ID INTEGER PRIMARY KEY, USUARIO TEXT)"));
        gDB().OpenServerADODB(false, ado::adUseClient, odbctest::sqlOleDbString(base), false, false);
        gGlobal().gClaveEquipo = kClave;
    }
    void TearDown() override
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        ado::Connection::setCompleteStatementLog(false);
        OdbcTest::TearDown();
    }
    static bool enTransaccion() { return gDB().gCnn.engine() && gDB().gCnn.engine()->inTransaction(); }
};

} // namespace

TEST_F(ClaveEnServidor, ThePrintAndTheBuildHoldTheKeyBeforeAnythingElse)
{
    ASSERT_TRUE(gDB().gOpenFlag);
    ASSERT_EQ(gDB().gCnn.engine()->name(), QStringLiteral("odbc"));
    // The statement: the key quoted, the suite's wait for a lock (none once the print was given up).
    const QString retiene = impresion::SentenciaRetieneClave(kClave, ado::SqliteEngine::busyTimeoutMs());
    EXPECT_EQ(impresion::SentenciaRetieneClave(kClave, 5000).toStdString(),
              std::string("DECLARE @Resultado int, @Recurso nvarchar(255); SELECT TOP (0) @Resultado = 0 FROM AUX_MV_CPTE WITH "
                          "(NOLOCK); SET @Recurso = N'AUX_MV_CPTE|' + CONVERT(nvarchar(11), CHECKSUM(COALESCE((SELECT TOP (0) "
                          "USUARIO FROM AUX_MV_CPTE WITH (NOLOCK)), 'CAJA''1|ANA'))); EXEC @Resultado = sp_getapplock @Resource = "
                          "@Recurso, @LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = 5000; SELECT @Resultado "
                          "AS Resultado"));
    EXPECT_TRUE(impresion::SentenciaRetieneClave(kClave, 0).contains(QLatin1String(", @LockTimeout = 0; ")));

    // The print's transaction: the key first; refused, the transaction ends and no held read goes.
    gDB().gCnn.clearStatementLog();
    {
        impresion::TransaccionLectura t(kClave);
        EXPECT_THROW(t.abre(impresion::MarcaFilas{}), vb::VbError);
        EXPECT_FALSE(t.abierta());
    }
    EXPECT_FALSE(enTransaccion());
    EXPECT_EQ(gDB().gCnn.statementLog().join(QLatin1Char('\n')).toStdString(), retiene.toStdString());

    // A build: the key first; refused, one box after the transaction is over, and nothing built.
    gDB().gCnn.clearStatementLog();
    QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
    bool escrito = true;
    {
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
            cajas << c;
            return int(prompt::vbAbort);
        });
        testsupport::CajasEnTransaccion vigia;
        QString tc = QStringLiteral("FC");
        escrito = GeneraAuxiliarComprobantes(tc, QStringLiteral("0001"), QStringLiteral("00001234"), QStringLiteral("A"),
                                             QStringLiteral("0"), 3);
        EXPECT_EQ(vigia.abiertas, 0);
    }
    EXPECT_FALSE(escrito);
    EXPECT_EQ(cajas.size(), 1);
    EXPECT_FALSE(enTransaccion());
    EXPECT_EQ(gDB().gCnn.statementLog().join(QLatin1Char('\n')).toStdString(), retiene.toStdString());
}

// sp_getapplock compares its resource byte for byte, while the rows of a key
// are matched under the collation of the print table's USUARIO column: keys
// that differ only in case or accents share the rows, and so must they the
// lock. The resource is never the key's bytes: the server derives it from
// the key as the rows' statements give it (the quoting helper's literal),
// in the column's type and collation (CHECKSUM, equal for values equal
// under =). Two such keys send the same statement but for that literal, and
// the literal is nowhere else in it.
TEST_F(ClaveEnServidor, TheLockIsTakenOnTheKeyAsTheRowsMatchIt)
{
    const QString parecidas[] = {QStringLiteral("CAJA'1|ANA"), QStringLiteral("caja'1|ana"), QStringLiteral("CAJA'1|ANÁ"),
                                 QStringLiteral("  Caja'1|Aná  ")};
    const auto sinClave = [](const QString& clave) {
        const QString literal = QStringLiteral("'") + QString(clave.trimmed()).replace(QStringLiteral("'"), QStringLiteral("''"))
                                + QStringLiteral("'");
        QString s = impresion::SentenciaRetieneClave(clave, 5000);
        EXPECT_EQ(s.count(literal), 1) << s.toStdString();
        // The key in the rows' own comparison, in the column's type and collation, hashed by the server.
        EXPECT_TRUE(s.contains(QStringLiteral("CHECKSUM(COALESCE((SELECT TOP (0) USUARIO FROM AUX_MV_CPTE WITH (NOLOCK)), ")
                               + literal + QStringLiteral("))")))
            << s.toStdString();
        return s.replace(literal, QStringLiteral("<clave>"));
    };
    const QString forma = sinClave(parecidas[0]);
    for (const QString& clave : parecidas) {
        SCOPED_TRACE(clave.toStdString());
        EXPECT_EQ(sinClave(clave).toStdString(), forma.toStdString());
        // The lock's resource is what the server computed, not the key's bytes.
        const QString s = impresion::SentenciaRetieneClave(clave, 5000);
        EXPECT_TRUE(s.contains(QLatin1String("sp_getapplock @Resource = @Recurso,"))) << s.toStdString();
        EXPECT_FALSE(s.section(QLatin1String("sp_getapplock"), 1).contains(clave.trimmed().left(4), Qt::CaseInsensitive))
            << s.toStdString();
    }
}
