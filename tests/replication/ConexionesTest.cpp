// Point-of-sale and group connections, and the group filter.
#include "ReplicacionFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "data/DB_Dll.h"
#include "data/LoginFormHost.h"
#include "data/frmAcceso.h"
#include "db/sqlite/DbSchema.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/App.h"
#include "replication/Conexiones.h"
#include "replication/Replicacion.h"
#include "startup/FormularioAcceso.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "support/db/ArchivosSinTienda.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

class ConexionesTest : public ReplicacionTest {};

const QString kCodigo = QStringLiteral("1");
const QString kDonde = QStringLiteral(" WHERE CODIGO = '                        1'");

TEST_F(ConexionesTest, Port3306IsRefusedAtOnce)
{
    ASSERT_TRUE(ConexionBaseRemota(kTpv1, QStringLiteral("TPV1"), QStringLiteral("TPV1"), QStringLiteral("TPV1"),
                                   QString(), QString()));
    gDB().gCnn.clearStatementLog();
    EXPECT_FALSE(ConexionBaseRemota(kTpv2, QStringLiteral("TPV2"), QStringLiteral("TPV2"), QStringLiteral("TPV2"),
                                    kCodigo, QStringLiteral(" 3306 ")));
    EXPECT_TRUE(gDBRemota().gOpenFlag);
    EXPECT_EQ(gDBRemota().gDBName, QStringLiteral("TPV1"));
    EXPECT_TRUE(gDB().gCnn.statementLog().isEmpty());
}

TEST_F(ConexionesTest, AnExplicitTerminalThatAnswers)
{
    EXPECT_TRUE(ConexionBaseRemota(QStringLiteral("tcp/") + kTpv1 + QStringLiteral(":1433"), QStringLiteral(" TPV1 "),
                                   QStringLiteral("TPV1"), QStringLiteral("TPV1"), kCodigo, QString()));
    DB_Dll& r = gDBRemota();
    EXPECT_EQ(r.gServidor, kTpv1);
    EXPECT_EQ(r.gDBName, QStringLiteral("TPV1"));
    EXPECT_EQ(r.gCnn.CommandTimeout(), 360);
    EXPECT_EQ(gDB().gCnn.statementLog(), QStringList{QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1") + kDonde});
    EXPECT_EQ(valor(QStringLiteral("KELO"), QStringLiteral("SELECT CONECTADO FROM V_TA_TPV WHERE CODIGO LIKE '%1'")).toInt(), 1);
    EXPECT_EQ(HostDeServidor(QStringLiteral("a/b/c:1")), QStringLiteral("b/c"));
    EXPECT_EQ(HostDeServidor(QStringLiteral("srv\\inst:1433")), QStringLiteral("srv\\inst"));
}

TEST_F(ConexionesTest, AnUnreachableTerminalMarksTheRegisterByProgram)
{
    struct Caso {
        const char* programa;
        QString pendientes;
    } casos[] = {
        {nullptr, QString()},
        {"clientes", QStringLiteral("UPDATE V_TA_TPV SET PEND_CLIENTES= 1, PEND_PROVEEDORES = 1") + kDonde},
        {"tablas", QStringLiteral("UPDATE V_TA_TPV SET PEND_TABLAS = 1") + kDonde},
        {"articulos", QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = 1,PEND_PRECIOS = 1") + kDonde},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.programa ? c.programa : "this program");
        gProgramasPendientes() = ProgramasPendientes();
        if (c.programa) {
            QStringList& l = QLatin1String(c.programa) == QLatin1String("clientes") ? gProgramasPendientes().clientes
                             : QLatin1String(c.programa) == QLatin1String("tablas") ? gProgramasPendientes().tablas
                                                                                    : gProgramasPendientes().articulos;
            l << vb::App::EXEName().toUpper();
        }
        gDB().gCnn.clearStatementLog();
        EXPECT_FALSE(ConexionBaseRemota(QStringLiteral("(sqlite)\\nada"), QStringLiteral("NADA"), QStringLiteral("NADA"),
                                        QStringLiteral("NADA"), kCodigo, QString()));
        const QStringList log = gDB().gCnn.statementLog();
        ASSERT_EQ(log.size(), c.pendientes.isEmpty() ? 2 : 3);
        EXPECT_EQ(log.at(0), QStringLiteral("select  getDate() as fecha"));
        EXPECT_TRUE(log.at(1).startsWith(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '20")));
        EXPECT_TRUE(log.at(1).endsWith(QStringLiteral("'") + kDonde));
        if (!c.pendientes.isEmpty())
            EXPECT_EQ(log.at(2), c.pendientes);
    }
    gDB().gCnn.clearStatementLog();
    EXPECT_FALSE(ConexionBaseRemota(QStringLiteral("(sqlite)\\nada"), QStringLiteral("NADA"), QString(), QString(),
                                    QString(), QString()));
    EXPECT_TRUE(gDB().gCnn.statementLog().isEmpty());   // no code: no register update
}

TEST_F(ConexionesTest, ServerSetsWriteTheirDefaultsAndTryBoth)
{
    dbschema::createDatabase(dir_.file(QStringLiteral("ZK_PLOMVARUNEBO.db")), dbschema::Kind::Statistics);
    VerificaConexionZK();
    ASSERT_TRUE(gDBZK().gOpenFlag);
    testsupport::writeFile(testsupport::appDir() + QStringLiteral("/HQ742vt.INI"),
                           "[GrupoRemoto]\r\nServidor1=(sqlite)\\uno\r\nServidor2=(sqlite)\\dos\r\nBase=REMOTA\r\n");
    const auto zk = [&] {
        return testsupport::filasDe(dir_.file(QStringLiteral("ZK_PLOMVARUNEBO.db")),
                                    QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION WHERE CLAVE LIKE 'gr%' ORDER BY ID"));
    };
    EXPECT_FALSE(ConexionBaseRemota(QString(), QString(), QString(), QString(), kCodigo, QString()));
    EXPECT_EQ(zk(), (QStringList{QStringLiteral("GRSERVER|(sqlite)\\uno"), QStringLiteral("GRDBNAME|REMOTA"),
                                 QStringLiteral("GRUSER|REMOTA"), QStringLiteral("GRPASS|REMOTA"),
                                 QStringLiteral("GRSERVER1|(sqlite)\\dos"), QStringLiteral("GRDBNAME1|REMOTA"),
                                 QStringLiteral("GRUSER1|REMOTA"), QStringLiteral("GRPASS1|REMOTA")}));
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT CONECTADO FROM V_TA_TPV WHERE CODIGO LIKE '%1'")),
              QStringList{QStringLiteral("false")});   // the register is not touched

    // A first set stored under a retired host name moves to the first set's default.
    testsupport::ejecutaEn(dir_.file(QStringLiteral("ZK_PLOMVARUNEBO.db")),
                           QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'grupoviejo' WHERE CLAVE = 'GRSERVER'"));
    EXPECT_FALSE(ConexionBaseRemota(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_EQ(zk().first(), QStringLiteral("GRSERVER|(sqlite)\\uno"));

    // The second set answers: it is used and remembered.
    QDir().mkpath(dir_.file(QStringLiteral("dos")));
    QFile::copy(archivo(QStringLiteral("TPV1")), dir_.file(QStringLiteral("dos/REMOTA.db")));
    EXPECT_TRUE(ConexionBaseRemota(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_EQ(gGlobal().gServidorGrupo, QStringLiteral("(sqlite)\\dos"));
    EXPECT_EQ(gGlobal().gBaseGrupo, QStringLiteral("REMOTA"));
    EXPECT_EQ(gDBRemota().gCnn.CommandTimeout(), 360);
    QFile::remove(testsupport::appDir() + QStringLiteral("/HQ742vt.INI"));
}

TEST_F(ConexionesTest, ConexionGrupoFillsBlankArgumentsFromTheSettings)
{
    config(QStringLiteral("GRP_Server"), kGrupo + QStringLiteral(":1433"));
    config(QStringLiteral("GRP_User"), QStringLiteral("OTRO"));
    QString servidor, base, usuario;
    ConexionGrupo(servidor, base, usuario);
    EXPECT_EQ(servidor, kGrupo + QStringLiteral(":1433"));
    EXPECT_EQ(base, QStringLiteral("GRUPO"));
    EXPECT_EQ(usuario, QStringLiteral("OTRO"));
    DB_Dll& d = gDBDestino();
    EXPECT_TRUE(d.gOpenFlag);
    EXPECT_EQ(d.gServidor, kGrupo);
    EXPECT_EQ(d.gUsuario, QStringLiteral("GRUPO"));
    EXPECT_EQ(d.gUserPassWord, QStringLiteral("GRUPO"));
}

// A point of sale whose file is no shop of the suite (zero bytes: SQLite
// would take it for an empty database) does not open: the register marks the
// terminal as one that does not answer, the connection is left closed and its
// errors say why, as the opening of a database that is not there would.
TEST_F(ConexionesTest, APointOfSaleWhoseFileIsNoShopIsOneThatDoesNotAnswer)
{
    gProgramasPendientes().articulos << vb::App::EXEName();
    ASSERT_TRUE(QFile::resize(archivo(QStringLiteral("TPV2")), 0));
    gDB().gCnn.clearStatementLog();
    EXPECT_FALSE(ConexionBaseRemota(kTpv2, QStringLiteral("TPV2"), QStringLiteral("TPV2"), QStringLiteral("TPV2"),
                                    kCodigo, QString()));
    const QStringList log = gDB().gCnn.statementLog();
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.at(1).startsWith(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '20")));
    EXPECT_EQ(log.at(2), QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = 1,PEND_PRECIOS = 1") + kDonde);
    DB_Dll& r = gDBRemota();
    EXPECT_FALSE(r.gOpenFlag);
    EXPECT_EQ(r.gCnn.State(), ado::adStateClosed);
    ASSERT_EQ(r.gCnn.errors().Count(), 1);
    EXPECT_EQ(r.gCnn.errors().Item(0).NativeError, 4060);   // as a database that is not there
    EXPECT_EQ(r.gCnn.errors().Item(0).Description,
              QStringLiteral("El archivo ") + QDir::toNativeSeparators(archivo(QStringLiteral("TPV2")))
                  + QStringLiteral(" no es una base de datos de KELO GESTION: está vacío."));
    EXPECT_FALSE(BloqueoAlAbrir(r));
    EXPECT_EQ(QFileInfo(archivo(QStringLiteral("TPV2"))).size(), 0);
}

// The group's database whose file is no shop (zero bytes, opened and refused
// by the check), or that the embedded engine cannot read as a database at
// all (a text file, a folder at its name): the data layer's connection box
// says what the file is, in the check's or the engine's own words, naming
// it, without the advice about the login and the server; answered Yes, the
// login form shows the embedded database as it was given (its server, and
// its own platform with no port: not SQL Server 1433), and the database the
// user then gives is opened and checked in its turn (a shop: it opens);
// answered No, the destination stays closed. The user's answers alone
// repeat it, and what lies at the name is left as it was.
TEST_F(ConexionesTest, ConexionGrupoOnAFileThatIsNoShopAsksAsForAMissingDatabase)
{
    const testsupport::ScratchDir app;
    const testsupport::EnvScope appdir("KELO_APPDIR", app.path());
    const QString grupo = archivo(QStringLiteral("GRUPO"));
    const QString nombre = QDir::toNativeSeparators(grupo);
    const struct {
        const char* nombre;
        testsupport::ArchivoSinTienda::Tipo tipo;
        QString dice;   // the box's sentence
        long nativo;    // of the failure the connection's Errors keep
    } casos[] = {
        {"zero bytes", testsupport::ArchivoSinTienda::CeroBytes,
         QStringLiteral("El archivo ") + nombre + QStringLiteral(" no es una base de datos de KELO GESTION: está vacío."),
         4060},
        {"a text file", testsupport::ArchivoSinTienda::Texto,
         QStringLiteral("El archivo ") + nombre
             + QStringLiteral(" no es una base de datos válida (el archivo no tiene el formato de una base de datos)."),
         0},
        {"a folder", testsupport::ArchivoSinTienda::Carpeta,
         QStringLiteral("No se puede abrir la base de datos \"GRUPO\": lo que hay en la carpeta ")
             + QDir::toNativeSeparators(QFileInfo(grupo).path()) + QStringLiteral(" con el nombre ")
             + QFileInfo(grupo).fileName() + QStringLiteral(" no es un archivo."),
         4060},
    };
    int formularios = 0;
    setLoginFormHost(&HostFormularioAcceso());
    frmAcceso::setMostrarModal([&](frmAcceso& f) {
        ++formularios;
        EXPECT_EQ(f.TxtServidor->text(), kGrupo);
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("GRUPO"));
        EXPECT_EQ(f.CboPlataformaDB->currentIndex(), -1);
        EXPECT_EQ(f.CboPlataformaDB->placeholderText(), QStringLiteral("SQLite"));
        EXPECT_EQ(f.TxtPuerto->text(), QString());
        f.TxtServidor->setText(kTpv1);
        f.TxtDbName->setText(QStringLiteral("TPV1"));
        f.Aceptar = true;
    });
    for (const auto& c : casos) {
        for (const testsupport::ArchivoSinTienda& a : testsupport::ArchivosSinTienda())
            if (a.tipo == c.tipo)
                testsupport::PonArchivoSinTienda(a, grupo);
        const QByteArray huella = testsupport::HuellaDe(grupo);
        for (const int respuesta : {int(prompt::vbYes), int(prompt::vbNo)}) {
            SCOPED_TRACE(std::string(c.nombre) + (respuesta == prompt::vbYes ? ", Yes" : ", No"));
            formularios = 0;
            testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
                EXPECT_EQ(caja.texto, c.dice + QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? "));
                EXPECT_EQ(caja.titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
                return respuesta;
            });
            QString servidor = kGrupo, base = QStringLiteral("GRUPO"), usuarioGrupo = QStringLiteral("GRUPO");
            ConexionGrupo(servidor, base, usuarioGrupo);
            EXPECT_EQ(usuario.cajas.size(), 1);
            DB_Dll& d = gDBDestino();
            if (respuesta == prompt::vbYes) {
                EXPECT_EQ(formularios, 1);
                EXPECT_TRUE(d.gOpenFlag);
                EXPECT_EQ(d.gCnn.State(), ado::adStateOpen);
                EXPECT_EQ(d.gDBName, QStringLiteral("TPV1"));
                EXPECT_EQ(d.gServidor, kTpv1);
            } else {
                EXPECT_EQ(formularios, 0);
                EXPECT_FALSE(d.gOpenFlag);
                EXPECT_EQ(d.gCnn.State(), ado::adStateClosed);
                ASSERT_GE(d.gCnn.errors().Count(), 1);
                EXPECT_EQ(d.gCnn.errors().Item(0).NativeError, c.nativo);
            }
            EXPECT_EQ(testsupport::HuellaDe(grupo), huella);
        }
    }
    frmAcceso::setMostrarModal({});
    frmAcceso::Descarga();
    setLoginFormHost(nullptr);
}

// The group's database held whole by another program when it opens: the
// data layer's box says the data is in use (the engine's lock-wait message),
// without the advice about the login and the server. Yes tries the same
// database again, without the login form (here once the other program let
// it go: it opens); No leaves the destination closed, its Errors saying why.
TEST_F(ConexionesTest, ConexionGrupoOnADatabaseAnotherProgramHoldsTellsItAsHeld)
{
    const testsupport::EsperaDeBloqueo espera(300);
    frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
    setLoginFormHost(&HostFormularioAcceso());
    const QString enUso = QString::fromUtf8(testsupport::kDatosEnUso)
                          + QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? ");
    for (const int respuesta : {int(prompt::vbYes), int(prompt::vbNo)}) {
        SCOPED_TRACE(respuesta);
        testsupport::BloqueoAjeno otro(archivo(QStringLiteral("GRUPO")), testsupport::BloqueoAjeno::Exclusivo);
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
            EXPECT_EQ(c.texto, enUso);
            EXPECT_EQ(c.titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
            otro.libera();
            return respuesta;
        });
        QString servidor = kGrupo, base = QStringLiteral("GRUPO"), usuarioGrupo = QStringLiteral("GRUPO");
        ConexionGrupo(servidor, base, usuarioGrupo);
        EXPECT_EQ(usuario.cajas.size(), 1);
        DB_Dll& d = gDBDestino();
        EXPECT_EQ(d.gOpenFlag, respuesta == prompt::vbYes);
        EXPECT_EQ(d.gCnn.State() == ado::adStateOpen, respuesta == prompt::vbYes);
        EXPECT_EQ(d.gDBName, QStringLiteral("GRUPO"));
        if (respuesta == prompt::vbNo)
            EXPECT_TRUE(BloqueoAlAbrir(d));
    }
    frmAcceso::setMostrarModal({});
    setLoginFormHost(nullptr);
}

TEST_F(ConexionesTest, GroupFilter)
{
    struct Caso {
        const char* deshabilitado;   // nullptr: no row
        const char* tablas;
        const char* checks;
        const char* parametro;
        const char* tabla;
        bool esperado;
    } casos[] = {
        {"0", "|V_MA_ARTICULOS|V_TA_RUBROS|", "", "", "V_TA_RUBROS", true},
        {"0", "|V_MA_ARTICULOS|V_TA_RUBROS|", "", "", "@admin_v_ma_articulos", true},
        {"0", "V_MA_ARTICULOS|V_TA_RUBROS", "", "", "V_TA_RUBROS", true},
        {"0", "V_MA_ARTICULOS|V_TA_RUBROS", "", "", "V_MA_ARTICULOS", false},
        {"0", "|X|", "", "", "V_MV_CPTEINSUMOS", true},
        {"0", "", "", "", "V_MV_CPTE", false},
        {"0", "", "", "", "MA_CONTACTOS_CUENTAS", true},
        {"0", "", "", "", "ma_cuentas_servicios", true},
        {"1", "|V_TA_RUBROS|", "", "", "V_TA_RUBROS", false},
        {"", "|V_TA_RUBROS|", "", "", "V_TA_RUBROS", false},
        {nullptr, "|V_TA_RUBROS|", "", "", "V_TA_RUBROS", false},
        {"0", "|MA_CUENTAS|", "1x0", "", "MA_CUENTAS", false},
        {"0", "|MA_CUENTAS|", "1x0", "1", "MA_CUENTAS", true},
        {"0", "|MA_CUENTASADIC|", "0x1", "", "MA_CUENTASADIC", true},
        {"0", "|MA_CUENTASADIC|", "0x1", "1", "MA_CUENTASADIC", false},
        {"0", "|MA_CUENTAS|", "10", "", "MA_CUENTAS", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.tabla), QLatin1String(c.tablas), QLatin1String(c.checks)).toStdString());
        if (c.deshabilitado)
            config(QStringLiteral("GRP_Deshabilitado"), QString::fromLatin1(c.deshabilitado));
        else
            ejecuta(QStringLiteral("KELO"), {QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'GRP_Deshabilitado'")});
        config(QStringLiteral("GRP_Tablas"), QString(), QString::fromLatin1(c.tablas));
        config(QStringLiteral("GRP_CHECKS"), QString::fromLatin1(c.checks));
        gGlobal().gParametroAdicional = QString::fromLatin1(c.parametro);
        EXPECT_EQ(ReplicaEnGrupo(QString::fromLatin1(c.tabla)), c.esperado);
    }
}

} // namespace
