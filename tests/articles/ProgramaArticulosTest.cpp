// The article program started by the launcher, as the lookup's "Nuevo"
// starts it: it signs in with the password handed over, and no other local
// user can read that password from its command line or its environment.
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "lookup/ProgramasSuite.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

#include <csignal>

namespace {

QList<QByteArray> partes(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().split('\0');
}

// The rows of a statement on the database the other program is writing: a
// read that meets its write lock is tried again on the next poll.
QStringList filasMientrasEscribe(const QString& base, const QString& sql)
{
    try {
        return testsupport::filasDe(base, sql);
    } catch (...) {
        return {};
    }
}

// Ends the started program however the test leaves, so that it never
// outlives the test (nor keeps the test runner's output open).
struct Finaliza {
    long pid;
    ~Finaliza()
    {
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    }
};

} // namespace

TEST(ProgramaArticulos, RecibeLaClaveSinQueQuedeEnSuLineaDeComandosNiEnSuEntorno)
{
#ifndef KELO_ARTICULOS_EXE
    GTEST_SKIP() << "the article program is not built";
#else
    if (!QFile::exists(QStringLiteral("/proc/self/cmdline")))
        GTEST_SKIP() << "no /proc on this system";
    testsupport::ScratchDir datos;
    testsupport::ScratchDir app;
    testsupport::EnvScope datadir("KELO_DATADIR", datos.path());
    testsupport::EnvScope appdir("KELO_APPDIR", app.path());
    testsupport::EnvScope pantalla("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    dbschema::DemoOptions o;
    o.dataFolder = datos.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    dbschema::generateDemo(o);
    // The program beside this one, under the name the lookup starts it by.
    ASSERT_TRUE(QFile::link(QStringLiteral(KELO_ARTICULOS_EXE), app.file(programas::Articulos())));

    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    setManejadorMenuExes({});
    gDB().gServidor = QStringLiteral("(sqlite)\\demo");
    gDB().gDBName = QStringLiteral("DEMO");
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    gGlobal().gClaveUsuario = QStringLiteral("ana");
    gGlobal().gCaja = QStringLiteral("1");
    const long pid = MenuExes(QStringLiteral("SHELL:") + programas::Articulos(), QStringLiteral("V_MA_ARTICULOS"));
    ASSERT_GT(pid, 0);
    const Finaliza finaliza{pid};

    // Signed in: the access record of ANA from the article program is written.
    const QString base = datos.path() + QStringLiteral("/demo/DEMO.db");
    const QString hecho = QStringLiteral("SELECT COUNT(*) FROM Control_Acceso WHERE Usuario = 'ANA' AND Formulario = '")
                          + programas::Articulos().toUpper() + QStringLiteral("'");
    QDeadlineTimer plazo(20000);
    while (filasMientrasEscribe(base, hecho).value(0) != QLatin1String("1") && !plazo.hasExpired())
        QThread::msleep(50);
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QList<QByteArray> linea = partes(proc + QStringLiteral("cmdline"));
    const QList<QByteArray> entorno = partes(proc + QStringLiteral("environ"));
    ::kill(pid_t(pid), SIGKILL);
    // Gone (or a zombie waiting for init) before the test goes on.
    QDeadlineTimer fin(5000);
    while (QFile::exists(proc + QStringLiteral("cmdline")) && !partes(proc + QStringLiteral("cmdline")).value(0).isEmpty()
           && !fin.hasExpired())
        QThread::msleep(20);

    EXPECT_EQ(testsupport::filasDe(base, hecho), QStringList{QStringLiteral("1")}) << "the program did not sign in";
    ASSERT_FALSE(linea.isEmpty());
    EXPECT_FALSE(linea.contains("ana"));
    EXPECT_FALSE(linea.contains("@Password="));
    EXPECT_TRUE(linea.contains("DEMO"));
    ASSERT_FALSE(entorno.isEmpty());
    for (const QByteArray& v : entorno)
        EXPECT_FALSE(v.endsWith("=ana")) << v.toStdString();
    // The hand-over is there, its value wiped once read.
    EXPECT_TRUE(entorno.contains(VariableTraspasoClave().toLatin1() + '='));
    ReiniciaMenuExes();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
#endif
}
