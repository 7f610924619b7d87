#include "InicioFixture.h"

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
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)\\demo");
    db.gDBName = QStringLiteral("DEMO");
    db.gUsuario = QStringLiteral("DEMO");
    db.gUserPassWord = QStringLiteral("DEMO");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    ASSERT_TRUE(db.gOpenFlag);
    db.gCnn.clearStatementLog();
}

namespace {
QString CadenaDemo(const QString& carpeta)
{
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + carpeta + QStringLiteral("/demo/DEMO.db;");
}
} // namespace

QStringList InicioTest::filas(const QString& sql) const
{
    QStringList r;
    ado::Connection c;
    c.Open(CadenaDemo(data_.path()));
    ado::Recordset rs = c.Execute(sql);
    while (!rs.Eof()) {
        QStringList cols;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        r << cols.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    rs.Close();
    c.Close();
    return r;
}

void InicioTest::ejecuta(const QString& sql) const
{
    ado::Connection c;
    c.Open(CadenaDemo(data_.path()));
    c.Execute(sql);
    c.Close();
}

QStringList InicioTest::log() const { return gDB().gCnn.statementLog(); }

void InicioTest::formulario(std::function<void(frmAcceso&)> f)
{
    frmAcceso::setMostrarModal([this, f](frmAcceso& form) {
        ++veces_;
        f(form);
    });
}
