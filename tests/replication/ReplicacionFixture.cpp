/*
 * Gives each replication test its own set of databases, an open main connection and an observer
 * that collects what is run on each destination. SetUp() points KELO_DATADIR at the scratch folder
 * and calls creaBases(), which a test can call again to start over. The SQL helpers reach a
 * database by its file, while logPrincipal() reads the log of gDB()'s connection. AnotaMensajes
 * stands in for the prompt handler during its lifetime.
 */
#include "ReplicacionFixture.h"


#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "replication/Conexiones.h"
#include "replication/Replicacion.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

// The previous handler is saved before this one takes its place, so nested recorders must be
// destroyed in reverse order of creation.
AnotaMensajes::AnotaMensajes() : anterior_(prompt::handler()) { prompt::setHandler(this); }
AnotaMensajes::~AnotaMensajes() { prompt::setHandler(anterior_); }

int AnotaMensajes::msgBox(const QString& text, int style, const QString& title)
{
    mensajes.append({text, style, title});
    return prompt::vbOK;
}

QString AnotaMensajes::inputBox(const QString&, const QString&, const QString&, bool* ok)
{
    // Answers as a cancelled box; callers may pass a null ok.
    if (ok)
        *ok = false;
    return QString();
}

// Throws instead of ending the process, so the test run survives and the caller's remaining code
// is still skipped.
void AnotaMensajes::endProgram(int code) { throw prompt::ProgramEnded(code); }

void ReplicacionTest::SetUp()
{
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    creaBases();
}

void ReplicacionTest::TearDown()
{
    // Dropped first because the observer's lambda holds this fixture's address.
    gObservadorReplicacion() = ObservadorReplicacion();
    ReiniciaReplicacion();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    datadir_.reset();
}

QString ReplicacionTest::archivo(const QString& base) const
{
    return testsupport::archivoReplicacion(dir_.path(), base);
}

void ReplicacionTest::creaBases()
{
    // Repeats the resets of TearDown() so that a second call in the same test starts with nothing
    // open and no logs.
    gObservadorReplicacion() = ObservadorReplicacion();
    ReiniciaReplicacion();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    logs_.clear();
    testsupport::creaBasesReplicacion(dir_.path());
    ejecuta(QStringLiteral("KELO"),
            {// Never touched: reached over the Internet, or retired (their databases do not exist).
             QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, INTERNET, BAJA) VALUES "
                            "('                        3', 'WEB', '(sqlite)\\web', 'WEB', 1, 0), "
                            "('                        4', 'VIEJA', '(sqlite)\\vieja', 'VIEJA', 0, 1)")});
    config(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("0"));
    // The table list goes into VALORAUX, the third argument; VALOR gets a null string.
    config(QStringLiteral("GRP_Tablas"), QString(), QStringLiteral("|V_MA_ARTICULOS|V_TA_RUBROS|MA_CUENTAS|"));
    config(QStringLiteral("GRP_Tipos"), QStringLiteral("110"));
    config(QStringLiteral("GRP_Server"), kGrupo);
    config(QStringLiteral("GRP_Base"), QStringLiteral("GRUPO"));
    config(QStringLiteral("GRP_User"), QStringLiteral("GRUPO"));
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO")).gEsAdmin = true;
    ObservadorReplicacion& obs = gObservadorReplicacion();
    // Empties the log once the destination is open, so what is kept below starts after the
    // opening.
    obs.destinoAbierto = [](const QString&, DB_Dll& d) { d.gCnn.clearStatementLog(); };
    // Assigned, not appended: a second copy to the same server replaces the first one's log.
    obs.destinoTerminado = [this](const QString& servidor, DB_Dll& d) { logs_[servidor] = d.gCnn.statementLog(); };
}

void ReplicacionTest::ejecuta(const QString& base, const QStringList& sql)
{
    testsupport::ejecutaSqlite(archivo(base), sql);
}

QStringList ReplicacionTest::filas(const QString& base, const QString& sql)
{
    return testsupport::filasDe(archivo(base), sql);
}

QVariant ReplicacionTest::valor(const QString& base, const QString& sql)
{
    return testsupport::valorDe(archivo(base), sql);
}

void ReplicacionTest::config(const QString& clave, const QVariant& v, const QVariant& aux)
{
    // Deleting first leaves one row per key whether or not it existed: setting a key to 0 and then
    // to 1 leaves only the 1.
    ejecuta(QStringLiteral("KELO"), {QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(clave)});
    const auto lit = testsupport::literalSql;
    ejecuta(QStringLiteral("KELO"),
            {QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES (%1, 'DATOS', %2, %3)")
                 .arg(lit(clave), lit(v), lit(aux))});
}

QStringList ReplicacionTest::logPrincipal() const
{
    QStringList r;
    // The prefix match is exact, letter case included: "SELECT VALOR, valoraux FROM ..." is
    // dropped, "SELECT VALOR FROM ..." is kept.
    for (const QString& s : gDB().gCnn.statementLog())
        if (!s.startsWith(QLatin1String("SELECT VALOR, valoraux FROM")))
            r << s;
    return r;
}
