// The start of the program against the demo database: a command-line sign-in,
// wrong passwords on the login form, another database chosen there, cancel,
// the query-mask file on first and later starts, and start-up failures.
#include "InicioFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "data/DB_Dll.h"
#include "data/LoginFormHost.h"
#include "data/ReportaError.h"
#include "data/frmAcceso.h"
#include "db/sqlite/DemoGenerator.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "startup/VerificaConexion.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/StatusBarPanels.h"
#include "ui/Dll_Display.h"
#include "ui/UiContext.h"

namespace {

using VerificaConexionTest = InicioTest;

// %1 takes the password, so a test picks a right or a wrong sign-in with arg(). The cash box is 3
// because 1 is what a start without @Caja gives, and the two must be told apart.
const QString kDemo = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=%1;@Caja=3;");

// Shown when the command line's own sign-in fails, before the login form appears. A wrong password
// typed on the form has a different text, "Usuario o Clave incorrecta".
const QString kPrimerFallo = QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente");
const QString kDemasiados =
    QStringLiteral("Demasiados intentos para iniciar sesion!\r\nComuniquese con el administrador de sistemas");

// Drops the connection text that VerificaConexion hands back; a test that checks it, such as the
// Oracle one, calls the function directly. ProgramEnded is not caught here, so the callers can
// expect it.
void Inicia(const QString& parametros)
{
    QString conexion;
    VerificaConexion(false, parametros, conexion, 3);
}

// No window may appear but the notice window.
void SinFormulario()
{
    // ADD_FAILURE marks the test as failed without stopping it, so the checks after the start
    // still run. A later formulario() or setMostrarModal() call puts another answer in place of
    // this one.
    frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
}

// Two identities must not be mixed up here: ANA is the user of the program, while the connection
// logs in as DEMO with password DEMO, both equal to the database name.
TEST_F(VerificaConexionTest, CommandLineSignsInWithNoWindowButTheNotice)
{
    SinFormulario();
    Inicia(kDemo.arg(QStringLiteral("ana")));

    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gServidor, QStringLiteral("(sqlite)\\demo"));
    EXPECT_EQ(db.gDBName, QStringLiteral("DEMO"));
    EXPECT_EQ(db.gUsuario, QStringLiteral("DEMO"));
    EXPECT_EQ(db.gUserPassWord, QStringLiteral("DEMO"));
    EXPECT_EQ(g.gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(g.gClaveUsuario, QStringLiteral("ana"));
    EXPECT_EQ(g.gCaja, QStringLiteral("3"));
    EXPECT_TRUE(g.gUsuarioEsAdmin);
    EXPECT_TRUE(db.gEsAdmin);
    // Built from the database name and the connection's login, not from ANA and her password.
    EXPECT_EQ(g.gCadenaDsn, QStringLiteral("DSN=DEMO; UID=DEMO; PWD=DEMO"));
    EXPECT_EQ(db.gCnn.IsolationLevel(), 256);
    EXPECT_EQ(db.gCnn.CommandTimeout(), g.gTimeOut);
    EXPECT_TRUE(g.gCfgMasUsadasOk);
    // The lookup windows must work on the same connection text as the data-access object, or they
    // would search another shop.
    EXPECT_EQ(gConsultas().gConnString, db.gConnString);
    EXPECT_TRUE(gConsultas().gUsarMascarasConsultas);
    EXPECT_EQ(ui::nombreBaseActual(), QStringLiteral("DEMO"));
    EXPECT_EQ(gCartel().ventana(), nullptr);   // closed at the end

    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario, NombreUsuario FROM Control_Acceso")),
              QStringList({QStringLiteral("ANA|ANA")}));

    // The stock card's load then fills the status bar, adding the cash box.
    EXPECT_TRUE(filas(QStringLiteral("SELECT IdCajas FROM V_TA_CAJAS WHERE IdCajas = '   3'")).isEmpty());
    // The test owns the bar that the factory returns, and the unique_ptr frees it.
    std::unique_ptr<StatusBarPanels> barra(StatusBarPanels::CreaBarraFichaStock());
    CargaBarraEstado(*barra, QString());
    EXPECT_EQ(barra->Texto(QStringLiteral("BASEDEDATOS")), QStringLiteral("Db: DEMO"));
    EXPECT_EQ(barra->Texto(QStringLiteral("USUARIO")), QStringLiteral("Uid: ANA"));
    EXPECT_TRUE(barra->Texto(QStringLiteral("CAJA")).startsWith(QStringLiteral("3")));
    // The key is padded on the left to four characters, so box 3 is '   3'. The same query was
    // empty just before the bar was filled, which proves that CargaBarraEstado adds the row and
    // not the sign-in.
    EXPECT_EQ(filas(QStringLiteral("SELECT IdCajas FROM V_TA_CAJAS WHERE IdCajas = '   3'")).size(), 1);
}

TEST_F(VerificaConexionTest, PasswordEqualToTheDatabaseIsTakenFromTheUserTable)
{
    SinFormulario();
    // The password equals the database name in another letter case. @UsuarioLogeado then names the
    // user and wins over @Usuario=JUAN. The blanks around its equals sign and after the semicolon
    // are deliberate: the reader has to accept them.
    Inicia(QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@UsuarioLogeado = ANA; @Usuario=JUAN;@Password=demo;"));
    ModGlobal& g = gGlobal();
    EXPECT_EQ(g.gUsuarioLogeado, QStringLiteral("ANA"));
    // The parameters never contain this password; it comes from ANA's row, read by the statement
    // checked below.
    EXPECT_EQ(g.gClaveUsuario, QStringLiteral("ana"));
    // No @Caja was given, so the cash box falls back to 1.
    EXPECT_EQ(g.gCaja, QStringLiteral("1"));
    EXPECT_TRUE(log().contains(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = 'ANA'")));
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList({QStringLiteral("ANA")}));
}

TEST_F(VerificaConexionTest, QueryMaskFileIsWrittenOnFirstStartAndLeftAloneAfterwards)
{
    SinFormulario();
    // The test proves nothing about a first start unless the file is absent beforehand.
    ASSERT_TRUE(vb::findFile(app_.path(), QStringLiteral("CONSULTAS.ZKD")).isEmpty());
    Inicia(kDemo.arg(QStringLiteral("ana")));
    const QString ruta = vb::findFile(app_.path(), QStringLiteral("CONSULTAS.ZKD"));
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_EQ(QFileInfo(ruta).size(), 13222);   // eleven records of 1202 bytes
    // The path ends in lower case while the search above used upper case; findFile matches either.
    EXPECT_EQ(gConsultas().gRutaMascaraConsultas, app_.path() + QStringLiteral("/consultas.zkd"));

    // A later start finds the file (in any letter case) and leaves it as it is.
    testsupport::writeFile(ruta, QByteArray("propio"));
    Reinicia();
    // Set again after Reinicia, so the second start is held to the same rule as the first.
    SinFormulario();
    Inicia(kDemo.arg(QStringLiteral("ana")));
    // "propio" could not be mistaken for the 13222 bytes a start writes, so a rewrite would show.
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("propio"));
    // Counts both spellings, because on a file system that tells letter case apart a second file
    // could appear next to the first.
    EXPECT_EQ(QDir(app_.path()).entryList({QStringLiteral("*.zkd"), QStringLiteral("*.ZKD")}, QDir::Files).size(), 1);
}

// Four wrong passwords are given in all: one on the command line and three on the form. Only the
// three on the form count towards the limit and are recorded.
TEST_F(VerificaConexionTest, ThreeWrongPasswordsAreAuditedAndEndTheProgram)
{
    // An empty BASES.TXT is enough for the file to exist. Without it, the start would register the
    // typed connection, as FirstStartRegistersTheConnectionTypedOnTheForm shows.
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    // User, database and server as the form shows them each time, before the answer changes any
    // field.
    QStringList presentados;
    formulario([&](frmAcceso& f) {
        presentados << f.TxtUserId->text() + QLatin1Char('|') + f.TxtDbName->text() + QLatin1Char('|')
                           + f.TxtServidor->text();
        // The embedded shop's own platform, which has no port.
        EXPECT_EQ(f.CboPlataformaDB->currentIndex(), -1);
        EXPECT_EQ(f.CboPlataformaDB->placeholderText(), QStringLiteral("SQLite"));
        EXPECT_EQ(f.TxtPuerto->text(), QString());
        f.TxtUserPassword->setText(QStringLiteral("mala"));
        // The hook stands in for the modal loop, so the click has to be made here for the form to
        // return an answer.
        f.bcAceptar_Click();
    });
    prompt::ScriptedPrompt sp;
    // The boxes are scripted in order: the command line's failure, one box for each wrong try on
    // the form, and the closing one. The third wrong try therefore produces two boxes in a row.
    sp.expectMsgBox(kPrimerFallo, prompt::vbOK, prompt::vbCritical, QStringLiteral("Atencion!"));
    for (int i = 0; i < 3; ++i)
        sp.expectMsgBox(QStringLiteral("Usuario o Clave incorrecta"), prompt::vbOK, prompt::vbInformation,
                        QStringLiteral("Atencion"));
    sp.expectMsgBox(kDemasiados, prompt::vbOK, prompt::vbCritical, QStringLiteral("Atencion!"));
    // Exit code 1 marks a failed start; cancelling the form ends with 0.
    sp.expectEnd(1);
    EXPECT_THROW(Inicia(kDemo.arg(QStringLiteral("equivocada"))), prompt::ProgramEnded);
    EXPECT_TRUE(sp.verify());

    EXPECT_EQ(vecesFormulario(), 3);
    EXPECT_EQ(presentados.first(), QStringLiteral("ANA|DEMO|(sqlite)\\demo"));
    // One identical row for each of the three tries. The leading four blanks are TC, the empty
    // field is IdComprobante and the 0 is IdComplemento.
    EXPECT_EQ(filas(QStringLiteral("SELECT TC, IdComprobante, IdComplemento, Tipo_accion, Usuario, SYSTEMUSER "
                                   "FROM V_MV_CPTEACCIONES")),
              QStringList(3, QStringLiteral("    ||0|A|ANA|Intento de inicio de sesion fallido")));
    EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM Control_Acceso")).isEmpty());
    // The failed sign-in left no administrator rights behind.
    EXPECT_FALSE(gGlobal().gUsuarioEsAdmin);
    EXPECT_FALSE(gDB().gEsAdmin);
}

// A user check that cannot read the user's row (here on the login form's
// try, the read timing out) is no wrong password: the
// read's own box is the only one about it; the try is not counted, the
// password is not asked for again, no failed sign-in is recorded, and the
// program ends. Retry on that box reads again, and the user signs in when
// the read then answers.
TEST_F(VerificaConexionTest, AUserCheckThatCannotReadTheUserIsNoWrongPassword)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    // The same error is injected and later compared with the box's text and title, so the checks
    // hold whatever its wording is.
    const vb::ErrInfo falla = ado::FaultPlan::timeout();
    const struct {
        int respuesta;   // to the read's box
        bool entra;      // the user signed in; else the program ended (1)
    } casos[] = {
        {prompt::vbAbort, false},
        {prompt::vbIgnore, false},
        {prompt::vbRetry, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.respuesta);
        // Each case starts over with an empty access record, as a row left by an earlier case
        // would be taken for this one's sign-in.
        Reinicia();
        ejecuta(QStringLiteral("DELETE FROM Control_Acceso"));
        int formularios = 0;
        frmAcceso::setMostrarModal([&](frmAcceso& f) {
            ++formularios;
            // The password typed is the right one, so the failed read is the only thing that can
            // stop the sign-in.
            f.TxtUserPassword->setText(QStringLiteral("ana"));
            // The click comes before the fault is armed; otherwise a read made by the click itself
            // could use it up.
            f.bcAceptar_Click();
            // The user check's read is the next one.
            gDB().gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
        });
        // Only the box carrying the injected error gets the case's answer; the first box, about
        // the command line's password, gets OK.
        Anota anota([&](const QString& texto) { return texto == falla.Description ? c.respuesta : int(prompt::vbOK); });
        if (c.entra) {
            Inicia(kDemo.arg(QStringLiteral("equivocada")));
            EXPECT_TRUE(anota.salidas.isEmpty());
            EXPECT_EQ(gGlobal().gUsuarioLogeado, QStringLiteral("ANA"));
        } else {
            EXPECT_THROW(Inicia(kDemo.arg(QStringLiteral("equivocada"))), prompt::ProgramEnded);
            EXPECT_EQ(anota.salidas, QList<int>({1}));
        }
        // Disarms the connection before the checks, so a fault still pending cannot hit a later
        // statement on it.
        gDB().gCnn.faults().clear();
        // One showing even after Retry: the read is repeated with what was already typed, without
        // going back to the form.
        EXPECT_EQ(formularios, 1);
        EXPECT_EQ(anota.textos, QStringList({kPrimerFallo, falla.Description}));
        // value(1) gives an empty text when there was no second box, so the comparison fails
        // instead of reading past the end of the list.
        EXPECT_EQ(anota.titulos.value(1), QStringLiteral("Error %1 en AbrirRecordset - Aviso al operador!!!").arg(falla.Number));
        EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM V_MV_CPTEACCIONES")).isEmpty());
        // Retry leaves exactly one access row; Abort and Ignore leave none, so Ignore does not let
        // the user through.
        EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")),
                  c.entra ? QStringList{QStringLiteral("ANA")} : QStringList());
    }
}

TEST_F(VerificaConexionTest, ARightPasswordOnTheSecondTryGoesOn)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    formulario([&](frmAcceso& f) {
        f.TxtUserId->setText(QStringLiteral("JUAN"));
        // The showing is counted before this code runs, so the first one sees 1 and types the
        // wrong password. The second types JUAN for a password stored as "juan", which is accepted
        // because letter case is ignored.
        f.TxtUserPassword->setText(vecesFormulario() == 1 ? QStringLiteral("mala") : QStringLiteral("JUAN"));
        f.bcAceptar_Click();
    });
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(kPrimerFallo, prompt::vbOK);
    // One wrong try gives one box, and no program end is scripted.
    sp.expectMsgBox(QStringLiteral("Usuario o Clave incorrecta"), prompt::vbOK);
    Inicia(kDemo.arg(QStringLiteral("equivocada")));
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(vecesFormulario(), 2);
    EXPECT_EQ(gGlobal().gUsuarioLogeado, QStringLiteral("JUAN"));
    // JUAN is an ordinary user; ANA, named on the command line, is an administrator, and her
    // rights must not pass to him.
    EXPECT_FALSE(gGlobal().gUsuarioEsAdmin);
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList({QStringLiteral("JUAN")}));
    // The failed try is recorded under the name typed on the form, not under ANA. The command
    // line's failure adds no row, hence a single one.
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM V_MV_CPTEACCIONES")), QStringList({QStringLiteral("JUAN")}));
    // The form stays loaded and hidden.
    EXPECT_TRUE(frmAcceso::Cargado());
    EXPECT_FALSE(frmAcceso::Instancia().isVisible());
}

TEST_F(VerificaConexionTest, AnotherDatabaseChosenOnTheFormIsConnectedBeforeGoingOn)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    // A second shop on another embedded server.
    QDir().mkpath(data_.file(QStringLiteral("otro")));
    // A full copy, so ANA and her password exist in the second shop too and the sign-in there can
    // succeed.
    QFile::copy(data_.file(QStringLiteral("demo/DEMO.db")), data_.file(QStringLiteral("otro/TIENDA.db")));
    formulario([&](frmAcceso& f) {
        f.TxtUserId->setText(QStringLiteral("ANA"));
        f.TxtUserPassword->setText(QStringLiteral("ana"));
        f.TxtDbName->setText(QStringLiteral("TIENDA"));
        f.TxtServidor->setText(QStringLiteral("(sqlite)\\otro"));
        f.bcAceptar_Click();
    });
    Anota anota;
    Inicia(kDemo.arg(QStringLiteral("equivocada")));
    // Moving to the other shop brings no box of its own.
    EXPECT_EQ(anota.textos, QStringList({kPrimerFallo}));
    DB_Dll& db = gDB();
    EXPECT_EQ(db.gDBName, QStringLiteral("TIENDA"));
    EXPECT_EQ(db.gServidor, QStringLiteral("(sqlite)\\otro"));
    // The SQL login stays the one of the command line.
    EXPECT_EQ(db.gUsuario, QStringLiteral("DEMO"));
    EXPECT_TRUE(db.gConnString.contains(QStringLiteral("(sqlite)\\otro")));
    EXPECT_TRUE(db.gOpenFlag);
    // The demo shop gets no access row, since the user signed in on TIENDA.
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList());
}

TEST_F(VerificaConexionTest, CancellingTheLoginFormEndsTheProgram)
{
    formulario([](frmAcceso& f) { f.bcCancelar_Click(); });
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(kPrimerFallo, prompt::vbOK);
    // Cancelling is the user's choice and not an error, so the exit code is 0.
    sp.expectEnd(0);
    EXPECT_THROW(Inicia(kDemo.arg(QStringLiteral("equivocada"))), prompt::ProgramEnded);
    EXPECT_TRUE(sp.verify());
    // The notice window must be closed on this path too, although the start is left by an
    // exception.
    EXPECT_EQ(gCartel().ventana(), nullptr);
}

TEST_F(VerificaConexionTest, WithoutParametersTheConnectionIsAskedOnTheLoginForm)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    // An empty command line leaves the start with no parameters, which is what sends it to the
    // form.
    ui::context().lineaComando = [] { return QString(); };
    formulario([](frmAcceso& f) {
        // The database field holds a prompt instead of a name, so a user who accepts it unchanged
        // has chosen no database.
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
        f.TxtUserId->setText(QStringLiteral("ANA"));
        f.TxtUserPassword->setText(QStringLiteral("ana"));
        f.TxtDbName->setText(QStringLiteral("DEMO"));
        f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
        f.bcAceptar_Click();
    });
    VerificaConexion();
    EXPECT_EQ(vecesFormulario(), 1);
    // The form offers no cash box in this test, so the default of 1 stands.
    EXPECT_EQ(gGlobal().gCaja, QStringLiteral("1"));
    EXPECT_EQ(gGlobal().gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(gDB().gDBName, QStringLiteral("DEMO"));
    EXPECT_TRUE(gDB().gOpenFlag);
    // The data-access object unloaded the form after reading it.
    EXPECT_FALSE(frmAcceso::Cargado());
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList({QStringLiteral("ANA")}));
}

TEST_F(VerificaConexionTest, FirstStartRegistersTheConnectionTypedOnTheForm)
{
    // No BASES.TXT yet: Conectar registers what was typed.
    ui::context().lineaComando = [] { return QString(); };
    formulario([](frmAcceso& f) {
        f.TxtUserId->setText(QStringLiteral("ANA"));
        f.TxtUserPassword->setText(QStringLiteral("ana"));
        f.TxtDbName->setText(QStringLiteral("DEMO"));
        f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
        f.bcAceptar_Click();
    });
    VerificaConexion();
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gGlobal().gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), QStringList({QStringLiteral("ANA")}));
    const QByteArray bases = testsupport::readFile(app_.file(QStringLiteral("BASES.TXT")));
    // The entry opens with a label in upper case, database and server joined by " / ", followed by
    // DEMO three times. The server appears again at the end as it was typed, so its letter case is
    // not lost.
    EXPECT_TRUE(bases.startsWith("DEMO / (SQLITE)\\DEMO,DEMO,DEMO,")) << bases.constData();
    EXPECT_TRUE(bases.endsWith(",(sqlite)\\demo\r\n")) << bases.constData();
}

// The # in front of the server selects Oracle and is not part of the name: #ORA1 is kept as ORA1.
// The Data Source is the database name, VENTAS, and not the server.
TEST_F(VerificaConexionTest, OracleMarkBuildsTheConnectionTextWithTheGivenValues)
{
    SinFormulario();
    QString conexion;
    // Answers No to the boxes, so the connection that fails is not tried again and the start ends
    // with code 1.
    Anota anota(prompt::vbNo);
    EXPECT_THROW(VerificaConexion(false, QStringLiteral("@Server=#ORA1;@DbName=VENTAS;@Usuario=ANA;@Password=x;y;"),
                                  conexion, 3),
                 prompt::ProgramEnded);
    // A value ends at the first semicolon: from "@Password=x;y;" only x is taken. The text is
    // available although the call threw, because it is written through the reference before the
    // connection is tried.
    EXPECT_EQ(conexion, QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=ANA;Password=x;"));
    EXPECT_EQ(gDB().gServidor, QStringLiteral("ORA1"));
    EXPECT_EQ(anota.salidas, QList<int>({1}));
}

TEST_F(VerificaConexionTest, AFailingStepIsShownAndLoggedBeforeTheEnd)
{
    SinFormulario();
    Anota anota;
    // Positions of the parameter reader overflow beyond 32,767 characters.
    const QString largo = kDemo.arg(QStringLiteral("ana")) + QString(40000, QLatin1Char(' '));
    // The rest of the text is a valid sign-in, so its length is the only cause of the failure.
    EXPECT_THROW(Inicia(largo), prompt::ProgramEnded);
    EXPECT_EQ(anota.salidas, QList<int>({1}));
    ASSERT_EQ(anota.textos.size(), 1);
    // 6 is Visual Basic's overflow error.
    EXPECT_TRUE(anota.textos[0].contains(QStringLiteral("(6)"))) << anota.textos[0].toStdString();
    EXPECT_TRUE(anota.titulos[0].contains(QStringLiteral("VerificaConexion")));
    const QByteArray registro = testsupport::readFile(RutaLogReportaError());
    EXPECT_TRUE(registro.contains("VerificaConexion")) << registro.constData();
    EXPECT_EQ(gCartel().ventana(), nullptr);
    // The failure comes while the parameters are read, before anybody has signed in, so the access
    // record stays empty.
    EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM Control_Acceso")).isEmpty());
}

TEST_F(VerificaConexionTest, LastConnectionOfTheIniFileIsUsedAndAnUnreadableOneOnlySkipsItsStep)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    ui::context().lineaComando = [] { return QString(); };
    // The section is kept per machine and Windows user, both in upper case; "BaseDeDatos" follows
    // the user with no separator. A different spelling here would leave the start without its
    // stored connection.
    const QString seccion = gSistema().NombreMaquina().toUpper() + QLatin1Char('|')
                            + gSistema().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    const QString ini = QStringLiteral("HQ742vt.INI");
    gIni().GrabaIni(ini, seccion, QStringLiteral("Servidor"), QStringLiteral("(sqlite)\\demo"));
    gIni().GrabaIni(ini, seccion, QStringLiteral("DbName"), QStringLiteral("DEMO"));
    // User and password are stored encrypted, server and database in plain text.
    gIni().GrabaIni(ini, seccion, QStringLiteral("Usuario"), gUtiles().Encripta(QStringLiteral("ANA")));
    gIni().GrabaIni(ini, seccion, QStringLiteral("UserPassWord"), gUtiles().Encripta(QStringLiteral("ana")));
    SinFormulario();
    QString conexion;
    // With true as first argument and no parameters, the stored connection is enough to sign in
    // without the form.
    VerificaConexion(true, QString(), conexion, 3);
    EXPECT_EQ(gGlobal().gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(gGlobal().gCaja, QStringLiteral("1"));

    // A stored user the cipher cannot read (error 5) skips building the
    // parameters: the connection is then asked on the form.
    Reinicia();
    ui::context().lineaComando = [] { return QString(); };
    // Stored without encryption, so decoding it fails. The other three entries stay valid, which
    // makes this one the only cause.
    gIni().GrabaIni(ini, seccion, QStringLiteral("Usuario"), QStringLiteral("Zendrik"));
    formulario([](frmAcceso& f) {
        f.TxtUserId->setText(QStringLiteral("ANA"));
        f.TxtUserPassword->setText(QStringLiteral("ana"));
        f.TxtDbName->setText(QStringLiteral("DEMO"));
        f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
        f.bcAceptar_Click();
    });
    VerificaConexion(true, QString(), conexion, 3);
    EXPECT_EQ(vecesFormulario(), 1);
    EXPECT_TRUE(gDB().gOpenFlag);
    // One row for each start. Both rows are still there because Reinicia does not empty the table.
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")), QStringList({QStringLiteral("2")}));
}

} // namespace
