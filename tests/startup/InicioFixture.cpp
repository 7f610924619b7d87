/*
 * Runs the start-up against a freshly generated demo shop, either inside the test process or as a
 * separate program. In process, Reinicia() clears the shared state, formulario() scripts the login
 * form and log() shows what gDB() ran. correPrograma() launches the driven program instead and
 * gathers its traces into a Corrida. filas() and ejecuta() go to the demo file by path, so they do
 * not need gDB() open.
 */
#include "InicioFixture.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"

#include <QProcess>
#include <sys/resource.h>

#include "data/ArchivoBases.h"
#include "data/DB_Dll.h"
#include "data/LoginFormHost.h"
#include "data/frmAcceso.h"
#include "db/sqlite/DemoGenerator.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/ado/Ado.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "ui/Dll_Display.h"
#include "ui/UiContext.h"

void InicioTest::SetUp()
{
    appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", data_.path());
    tempdir_ = std::make_unique<testsupport::EnvScope>("TEMP", temp_.path());
    Reinicia();
    dbschema::DemoOptions o;
    o.dataFolder = data_.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    dbschema::generateDemo(o);
}

void InicioTest::TearDown()
{
    Reinicia();
    tempdir_.reset();
    datadir_.reset();
    appdir_.reset();
}

// Tests also call this between two starts to imitate a new run. It leaves the database files and
// veces_ alone, but it removes the formulario() hook, which must then be set again.
void InicioTest::Reinicia()
{
    frmAcceso::Descarga();
    frmAcceso::setMostrarModal({});
    frmAcceso::setDestinoSesion({});
    setLoginFormHost(nullptr);
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaConsultas();
    ReiniciaMenuExes();
    ReiniciaArchivoBases();
    ui::resetCartel();
    ui::resetContext();
}

void InicioTest::abreDemo()
{
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
}

QStringList InicioTest::filas(const QString& sql) const
{
    return testsupport::filasDe(data_.path() + QStringLiteral("/demo/DEMO.db"), sql);
}

void InicioTest::ejecuta(const QString& sql) const
{
    testsupport::ejecutaEn(data_.path() + QStringLiteral("/demo/DEMO.db"), sql);
}

QStringList InicioTest::log() const { return gDB().gCnn.statementLog(); }

void InicioTest::formulario(std::function<void(frmAcceso&)> f)
{
    // The hook keeps a copy of f and this fixture's address, so Reinicia() has to clear it before
    // the fixture goes. The count rises before f runs: f sees 1 at the first showing.
    frmAcceso::setMostrarModal([this, f](frmAcceso& form) {
        ++veces_;
        f(form);
    });
}

// Without KELO_FICHA_GUIADA nothing is started and the defaults come back, codigo -1 and senal 0;
// callers ask hayProgramaGuiado() first.
InicioTest::Corrida InicioTest::correPrograma(const QString& datos, const QString& guion,
                                              const std::function<void(QProcessEnvironment&)>& ajusta,
                                              bool porSenal) const
{
    Corrida c;
#ifdef KELO_FICHA_GUIADA
    // Both folders vanish at the return, so the record and the log are read into c before that.
    const testsupport::ScratchDir app;
    const testsupport::ScratchDir casa;
    const QString registro = casa.file(QStringLiteral("registro.txt"));
    QProcess p;
    QProcessEnvironment e = testsupport::EntornoDePrograma(app.path(), datos, casa.path());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("TEMP"), casa.path());
    e.insert(QStringLiteral("KELO_GUION"), guion);
    e.insert(QStringLiteral("KELO_GUION_REGISTRO"), registro);
    // Runs last so that it can override the values above. The record and ZKERR.LOG are still read
    // from casa, whatever it changes.
    if (ajusta)
        ajusta(e);
    p.setProcessEnvironment(e);
    // The modifier runs in the child between fork and exec, so the limit binds the program and not
    // the test process.
    if (porSenal)
        p.setChildProcessModifier([] {
            const rlimit sinCore{0, 0};   // the signal's end leaves no core
            setrlimit(RLIMIT_CORE, &sinCore);
        });
    p.start(QStringLiteral(KELO_FICHA_GUIADA),
            {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;")});
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failed start the wait
    // below returns false at once and adds a second failure.
    EXPECT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "the program did not end";
        p.kill();
        p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        c.codigo = p.exitCode();
    } else if (porSenal) {
        // For a process ended by a signal, exitCode() holds the signal number on Unix: SIGKILL
        // gives senal 9 while codigo stays -1. A normal exit sets codigo even with porSenal, so
        // the caller must check senal.
        c.senal = p.exitCode();
    } else {
        ADD_FAILURE() << "the program crashed: " << p.readAllStandardError().right(6000).toStdString();
    }
    // Skipping empty parts keeps the final newline from adding an entry: "a\nb\n" gives two.
    c.registro = QString::fromUtf8(testsupport::readFile(registro)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    c.errores = QString::fromLocal8Bit(p.readAllStandardError());
    c.log = testsupport::readFile(casa.file(QStringLiteral("ZKERR.LOG")));
#else
    Q_UNUSED(datos);
    Q_UNUSED(guion);
    Q_UNUSED(ajusta);
    Q_UNUSED(porSenal);
#endif
    return c;
}

bool InicioTest::hayProgramaGuiado()
{
#ifdef KELO_FICHA_GUIADA
    return true;
#else
    return false;
#endif
}
