// Opening a connection: the connection strings, the engine each one reaches,
// the login form, the administrator check and the failure handling.
#include "DatosFixture.h"

#include "data/LoginFormHost.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsDialogo.h"

namespace {

struct CasoCadena {
    const char* servidor;
    const char* base;
    const char* usuario;
    const char* clave;
    const char* extendido;
    const char* esperada;
};

} // namespace

TEST_F(DatosTest, ArmaLaCadenaDeConexionDeCadaMotor)
{
    const CasoCadena casos[] = {
        {"SRV\\KELOVAR", "KELO", "KELO", "KELO", "",
         "PROVIDER=SQLOLEDB;Server=SRV\\KELOVAR;Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;"},
        // Oracle: the data source is the database; the server itself is not used.
        {"#ORASRV", "ORCL", "KELO", "secreto", "", "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=KELO;Password=secreto;"},
        {"ORA#1", "ORCL", "U", "P", ";X=1", "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=U;Password=P;"},
        // A time-out written in the password keeps the string from getting a second one.
        {"SRV", "KELO", "KELO", "xConnect Timeout=9", "",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;UId=KELO;Pwd=xConnect Timeout=9;"},
        {"SRV", "KELO", "KELO", "KELO", "Application Name=ficha;",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;Application Name=ficha;"},
        // A value holding ";" is quoted: it cannot add keys of its own.
        {"SRV", "KELO", "KELO", "a;Server=OTRO", "",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;UId=KELO;Pwd=\"a;Server=OTRO\";Connect Timeout=5;"},
        // A value starting with a quote is quoted too, the quotes inside doubled.
        {"'", "KELO", "KELO", "'abc", "",
         "PROVIDER=SQLOLEDB;Server=\"'\";Database =KELO;UId=KELO;Pwd=\"'abc\";Connect Timeout=5;"},
        {"SRV", "KELO", "\"u\"", "x\";y", "",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;UId=\"\"\"u\"\"\";Pwd=\"x\"\";y\";Connect Timeout=5;"},
    };
    for (const CasoCadena& c : casos) {
        DB_Dll db;
        db.gServidor = QString::fromUtf8(c.servidor);
        db.gDBName = QString::fromUtf8(c.base);
        db.gUsuario = QString::fromUtf8(c.usuario);
        db.gUserPassWord = QString::fromUtf8(c.clave);
        db.gExtended = QString::fromUtf8(c.extendido);
        // Nothing answers on this machine: the opening fails silently.
        db.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
        EXPECT_EQ(db.gConnString.toStdString(), std::string(c.esperada));
        EXPECT_FALSE(db.gOpenFlag);
        EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));
    }
}

// What the user typed at sign-in reaches the engine unchanged, however it is quoted.
TEST_F(DatosTest, LosDatosDeIngresoLleganAlMotorTalCual)
{
    const char* valores[] = {"'abc", "'", "a;b", "{x};y}", "\"q\"", " a b ", "Pwd=1;Server=OTRO"};
    for (const char* v : valores) {
        const QString valor = QString::fromUtf8(v);
        DB_Dll db;
        db.gServidor = QStringLiteral("SRV");
        db.gDBName = db.gUsuario = db.gUserPassWord = valor;
        db.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
        const ado::ConnectionParams p = ado::parseConnectionString(db.gConnString);
        EXPECT_EQ(p.server, QStringLiteral("SRV")) << v;
        EXPECT_EQ(p.database, valor) << v;
        EXPECT_EQ(p.user, valor) << v;
        EXPECT_EQ(p.password, valor) << v;
        EXPECT_EQ(p.connectionTimeout, 5) << v;
        EXPECT_EQ(vb::maskSecrets(db.gConnString).count(v), db.gConnString.count(v) - 1) << v;
    }
}

TEST_F(DatosTest, ElServidorSqliteAbreLaBaseEmbebidaYOtroServidorVaPorOdbc)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    EXPECT_EQ(db.gConnString,
              QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;"));
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    ASSERT_NE(db.gCnn.engine(), nullptr);
    EXPECT_EQ(db.gCnn.engine()->name(), QStringLiteral("sqlite"));
    EXPECT_EQ(db.gCnn.ConnectionTimeout(), 3);
    EXPECT_EQ(db.gCnn.CursorLocation(), ado::adUseClient);
    EXPECT_TRUE(db.gEsAdmin);   // ValidaAdmin false makes every user an administrator

    // Another server goes through ODBC: the failure is the ODBC layer's.
    DB_Dll remota;
    remota.gServidor = QStringLiteral("servidor-que-no-existe");
    remota.gDBName = remota.gUsuario = remota.gUserPassWord = QStringLiteral("KELO");
    remota.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    EXPECT_FALSE(remota.gOpenFlag);
    ASSERT_GT(remota.gCnn.errors().Count(), 0);
    EXPECT_FALSE(remota.gCnn.errors().Item(0).SQLState.isEmpty());
    EXPECT_NE(remota.gCnn.errors().Item(0).Description.indexOf(QLatin1String("ODBC"), 0, Qt::CaseInsensitive), -1)
        << remota.gCnn.errors().Item(0).Description.toStdString();
}

TEST_F(DatosTest, UnaCadenaDadaSeUsaTalCual)
{
    creaKelo();
    DB_Dll& db = gDB();
    const QString cadena = QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;UId=a;Pwd=b;");
    db.OpenServerADODB(false, ado::adUseClient, cadena, false, false);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gConnString, cadena);
}

namespace {

const char* kTextoError =
    " Estado de Sql: %1\rNumero de Error: %2\rDescripcion: %3\rCodigo Nativo: %4\r\r\n"
    "Nombre de Proceso: fichastock\r\r\n\r\n"
    "1. Verifique el Usuario, contraseña y base de datos\r\n"
    "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la instancia, por ejemplo : "
    "%5\\KELOVAR\r\n"
    "3. Verifique si el inicio de sesion para el usuario NOESTA existe\r\n\r\n\r\n"
    " - Desea Intentarlo Nuevamente??? ";

} // namespace

// A server that does not answer (through ODBC) gets the box with the advice
// about the login and the server; a database the embedded engine has no file
// for (it has no login nor instance) the engine's own sentence, naming the
// folder, and the question. Either way No ends the opening and Yes offers the
// login form.
TEST_F(DatosTest, UnaBaseQueFaltaOUnServidorQueNoContesta)
{
    const struct {
        const char* servidor;
        bool consejos;   // the advice about the login and the server
    } casos[] = {
        {"(sqlite)", false},
        {"servidor-que-no-existe", true},
    };
    creaKelo();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        ReiniciaInstanciasDB();
        const QString servidor = QString::fromLatin1(c.servidor);
        DB_Dll& db = gDB();
        db.gServidor = servidor;
        db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("NOESTA");

        // The error as the engine reports it, to build the expected text.
        ado::Connection sonda;
        ado::Error e;
        try {
            sonda.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database =NOESTA;UId=NOESTA;Pwd=NOESTA;"
                                      "Connect Timeout=5;")
                           .arg(servidor));
            FAIL() << "a missing database opened";
        } catch (const vb::VbError&) {
            ASSERT_GT(sonda.errors().Count(), 0);
            e = sonda.errors().Item(0);
        }
        const QString texto =
            c.consejos ? QString::fromUtf8(kTextoError)
                             .arg(e.SQLState, QString::number(e.Number), e.Description, QString::number(e.NativeError),
                                  servidor)
                       : e.Description + QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? ");
        if (!c.consejos)
            EXPECT_TRUE(e.Description.startsWith(QStringLiteral("No se puede abrir la base de datos \"NOESTA\": no está "
                                                                 "su archivo en la carpeta ")))
                << e.Description.toStdString();

        // No: the opening ends, the flag down.
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(texto, prompt::vbNo, prompt::vbYesNo + prompt::vbCritical,
                            QStringLiteral(" Error de Conexion a Base de Datos"));
            db.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
            EXPECT_FALSE(db.gOpenFlag);
            EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
            EXPECT_TRUE(sp.verify());
        }

        // Yes: the login form is offered with the current values; the database
        // chosen there opens, with the database name as login and password.
        int formularios = 0;
        LoginFormFunction host([&](DatosLogin& d) {
            ++formularios;
            EXPECT_EQ(d.TxtDbName, QStringLiteral("NOESTA"));
            EXPECT_EQ(d.TxtServidor, servidor);
            EXPECT_EQ(d.TxtUserId, QStringLiteral("ANA"));
            EXPECT_EQ(d.TxtUserPassword, QStringLiteral("clave-ana"));
            EXPECT_EQ(d.CboPlataformaDB, 0);
            d.TxtServidor = QStringLiteral("(sqlite)");
            d.TxtDbName = QStringLiteral("kelo");
            return true;
        });
        setLoginFormHost(&host);
        gEntornoDatos().usuarioLogeado = [] { return QStringLiteral("ANA"); };
        gEntornoDatos().claveUsuario = [] { return QStringLiteral("clave-ana"); };
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(texto, prompt::vbYes);
            db.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
            EXPECT_TRUE(sp.verify());
        }
        setLoginFormHost(nullptr);
        EXPECT_EQ(formularios, 1);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
        EXPECT_EQ(db.gUsuario, QStringLiteral("kelo"));
        EXPECT_EQ(db.gUserPassWord, QStringLiteral("kelo"));
        EXPECT_EQ(db.gConnString,
                  QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =kelo;UId=kelo;Pwd=kelo;Connect Timeout=5;"));
        EXPECT_TRUE(db.gEsAdmin);   // ANA has Administrador = 1
    }
}

// The opening's read of the signed-in user's row (the administrator check)
// that fails refuses what was opened, in the read's own words: one box, the
// connection's, without the read's own box and without the advice about the
// login and the server; the connection is closed. No leaves it closed; Yes
// opens it anew from the opening (as it was after a lock time-out, else what
// the login form gives, here the same database), and the read then answers.
TEST_F(DatosTest, UnaLecturaDelUsuarioQueFallaAlAbrirRechazaLoAbierto)
{
    creaKelo();
    const struct {
        const char* nombre;
        vb::ErrInfo falla;
        int respuesta;
        int formularios;   // times the login form was shown
    } casos[] = {
        {"time-out, No", ado::FaultPlan::timeout(), prompt::vbNo, 0},
        {"time-out, Yes", ado::FaultPlan::timeout(), prompt::vbYes, 1},
        {"held, Yes", ado::lockTimeout(), prompt::vbYes, 0},
    };
    const QString lectura = QStringLiteral("SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='ANA' ");
    gEntornoDatos().usuarioLogeado = [] { return QStringLiteral("ANA"); };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ReiniciaInstanciasDB();
        DB_Dll& db = gDB();
        db.gServidor = QStringLiteral("(sqlite)");
        db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("KELO");
        int formularios = 0;
        LoginFormFunction host([&](DatosLogin&) {
            ++formularios;
            return true;
        });
        setLoginFormHost(&host);
        // The opening's first recordset is the read of the user's row.
        db.gCnn.faults().failAt(1, c.falla, ado::FaultPlan::Op::RecordsetOpen);
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(c.falla.Description + QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? "), c.respuesta,
                            prompt::vbYesNo + prompt::vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
            db.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
            EXPECT_TRUE(sp.verify());
        }
        setLoginFormHost(nullptr);
        EXPECT_EQ(db.gCnn.faults().failures(), 1);
        EXPECT_EQ(formularios, c.formularios);
        const bool abierta = c.respuesta == prompt::vbYes;
        EXPECT_EQ(db.gOpenFlag, abierta);
        EXPECT_EQ(db.gCnn.State(), abierta ? ado::adStateOpen : ado::adStateClosed);
        EXPECT_EQ(db.gEsAdmin, abierta);   // ANA is an administrator
        // The read that failed, and on Yes the one after the opening anew.
        EXPECT_EQ(db.gCnn.statementLog().count(lectura), abierta ? 2 : 1)
            << db.gCnn.statementLog().join(u'\n').toStdString();
        if (abierta)
            EXPECT_EQ(db.gConnString,
                      QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;"));
    }
}

TEST_F(DatosTest, ElFormularioDeAccesoReemplazaLaCadenaYSuCancelacionNoAbreNada)
{
    creaKelo();
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = QStringLiteral("KELO");

    // Cancel: nothing is opened, the flag is down.
    LoginFormFunction cancela([](DatosLogin&) { return false; });
    setLoginFormHost(&cancela);
    db.OpenServerADODB(true, ado::adUseClient, QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;"), false,
                       false);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    EXPECT_TRUE(db.gCnn.statementLog().isEmpty());

    // Accept: the string is rebuilt from the form, the given one is not used.
    LoginFormFunction acepta([](DatosLogin& d) {
        d.TxtServidor = QStringLiteral("(sqlite)");
        d.TxtDbName = QStringLiteral("KELO");
        return true;
    });
    setLoginFormHost(&acepta);
    db.OpenServerADODB(true, ado::adUseClient, QStringLiteral("PROVIDER=SQLOLEDB;Server=otro;Database =X;"), false, false);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gConnString,
              QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =KELO;UId=KELO;Pwd=KELO;Connect Timeout=5;"));
    EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));

    // Oracle chosen in the form: "#" in front of a server that has none.
    for (const auto& [servidor, esperado] : {std::pair{"ORASRV", "#ORASRV"}, std::pair{"ORA#SRV", "ORA#SRV"}}) {
        DB_Dll otra;
        const QString s = QString::fromUtf8(servidor);
        LoginFormFunction oracle([&](DatosLogin& d) {
            d.TxtServidor = s;
            d.TxtDbName = QStringLiteral("ORCL");
            d.CboPlataformaDB = 1;
            return true;
        });
        setLoginFormHost(&oracle);
        otra.OpenServerADODB(true, ado::adUseClient, QString(), false, false);
        EXPECT_EQ(otra.gServidor, QString::fromUtf8(esperado));
        EXPECT_EQ(otra.gProveedor, QStringLiteral("OraOLEDB.Oracle.1"));
        EXPECT_EQ(otra.gConnString, QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=ORCL;Password=ORCL;"));
    }
}

TEST_F(DatosTest, ElAdministradorSaleDeLaTablaDeUsuarios)
{
    creaKelo();
    struct Caso {
        const char* usuario;
        bool validaAdmin;
        bool muestraError;
        bool esperado;
    } casos[] = {
        {"ANA", true, true, true},     // Administrador = 1
        {"JUAN", true, true, false},   // 0
        {"LUIS", true, true, false},   // Null
        {"NADIE", true, true, false},  // no row
        {"JUAN", true, false, true},   // without the user check, any user
        {"JUAN", false, true, true},   // without the administrator check, any user
    };
    for (const Caso& c : casos) {
        ReiniciaInstanciasDB();
        const QString usuario = QString::fromUtf8(c.usuario);
        gEntornoDatos().usuarioLogeado = [usuario] { return usuario; };
        DB_Dll& db = gDB();
        db.gServidor = QStringLiteral("(sqlite)");
        db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("KELO");
        db.OpenServerADODB(false, ado::adUseClient, QString(), c.validaAdmin, c.muestraError);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gEsAdmin, c.esperado) << c.usuario << " " << c.validaAdmin << c.muestraError;
        if (c.validaAdmin && c.muestraError)
            EXPECT_EQ(db.gCnn.statementLog().last(),
                      QStringLiteral("SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='")
                          + usuario + QStringLiteral("' "));
    }

    // Without the table the flag is left as it was.
    creaBase(QStringLiteral("SINUSUARIOS"), {"CREATE TABLE X (A INT NULL)"});
    ReiniciaInstanciasDB();
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("SINUSUARIOS");
    db.gEsAdmin = false;
    db.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_FALSE(db.gEsAdmin);
}

TEST_F(DatosTest, UnaSegundaAperturaCierraLaConexionYAbreLaNueva)
{
    creaKelo();
    creaBase(QStringLiteral("OTRA"), {"CREATE TABLE SOLO_EN_OTRA (A INT NULL)"});
    DB_Dll& db = abreKelo();
    db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("OTRA");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("SOLO_EN_OTRA")));
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("MA_CUENTAS")));
}

TEST_F(DatosTest, ArchivoLocalPorElProveedorJet)
{
    creaKelo();
    const QString archivo = dir_.file(QStringLiteral("KELO.db"));
    DB_Dll db;
    db.gProveedor = db.pJETOLEDB40();
    db.gDBName = archivo;
    db.gUsuario = QStringLiteral("Admin");
    db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(db.gConnString, QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + archivo
                                  + QStringLiteral(";User ID=Admin;Password=;"));
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_FALSE(db.gOpenFlag);   // the local opening leaves the flag alone

    // Without a file name the open-file dialog asks for one; cancelling ends it.
    DB_Dll sinArchivo;
    sinArchivo.gProveedor = sinArchivo.pJETOLEDB35();
    QStringList pedidos;
    ClsDialogo::hook() = [&](const QString& titulo, const QString& filtro) {
        pedidos << titulo + QLatin1Char('|') + filtro;
        return QString();
    };
    sinArchivo.OpenLocalADODB();
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("Buscar Base de Datos|Base de Datos de Microsoft Access |*.MDB")});
    EXPECT_EQ(sinArchivo.gCnn.State(), ado::adStateClosed);
    ClsDialogo::hook() = [&](const QString&, const QString&) { return archivo; };
    sinArchivo.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(sinArchivo.gDBName, archivo);
    EXPECT_EQ(sinArchivo.gCnn.State(), ado::adStateOpen);
    ClsDialogo::hook() = nullptr;
}

TEST_F(DatosTest, ArchivoLocalQuePideClaveOQueNoSeEncuentra)
{
    creaKelo();
    const QString archivo = dir_.file(QStringLiteral("KELO.db"));
    // The file asks for its password: typed in the input box, added to the string.
    {
        DB_Dll db;
        db.gProveedor = db.pJETOLEDB40();
        db.gDBName = archivo;
        db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::Unspecified, QStringLiteral("Not a valid password."), QString(),
                                               QStringLiteral("3031"), 0},
                                ado::FaultPlan::Op::Open);
        prompt::ScriptedPrompt sp;
        sp.expectInputBox(QStringLiteral("ingrese el password:"), QStringLiteral("k;ey"));
        db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
        EXPECT_TRUE(db.gConnString.endsWith(QStringLiteral(";User ID=;Password=; Jet OLEDB:Database Password=\"k;ey\";")))
            << db.gConnString.toStdString();
    }
    // With gIgnoraPassWord the stored password answers.
    {
        DB_Dll db;
        db.gProveedor = db.pJETOLEDB40();
        db.gDBName = archivo;
        db.gUserPassWord = QStringLiteral("guardada");
        db.gIgnoraPassWord = QStringLiteral("SI");
        db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::Unspecified, QStringLiteral("Not a valid password."), QString(),
                                               QStringLiteral("3031"), 0},
                                ado::FaultPlan::Op::Open);
        db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
        EXPECT_TRUE(db.gConnString.endsWith(QStringLiteral(";Password=guardada;Jet OLEDB:Database Password=guardada;")));
    }
    // A file that is not found: chosen again; any other failure: one box.
    {
        DB_Dll db;
        db.gProveedor = db.pJETOLEDB40();
        db.gDBName = dir_.file(QStringLiteral("NOESTA.db"));
        db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::Unspecified, QStringLiteral("Could not find file."), QString(),
                                               QStringLiteral("3024"), 0},
                                ado::FaultPlan::Op::Open);
        ClsDialogo::hook() = [&](const QString&, const QString&) { return archivo; };
        db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
        ClsDialogo::hook() = nullptr;
        EXPECT_EQ(db.gDBName, archivo);
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    }
    {
        DB_Dll db;
        db.gProveedor = db.pJETOLEDB40();
        db.gDBName = archivo;
        db.gCnn.faults().failAt(1, vb::ErrInfo{vb::hresult(0x80004005), QStringLiteral("Disk error."), QString(),
                                               QStringLiteral("HY000"), 0},
                                ado::FaultPlan::Op::Open);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("-2147467259  Disk error."), prompt::vbOK, prompt::vbCritical + prompt::vbOKOnly);
        db.OpenLocalADODB();
        EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    }
}
