// The program launcher: sibling programs started with an argument list, the
// local web page, browser commands, and the messages of what cannot start.
#include "ConfigFixture.h"
#include "support/ProgramaGrabador.h"

#include <QDir>
#include <QFile>

#include "platform/suitelib/ClsSistema.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Navegador.h"

namespace {


// Starts programs, web pages and browser commands through MenuExes and checks what reaches the
// other side. Small recorder programs stand in for the siblings and the browser and write down
// their arguments, a shell handler catches addresses, and scripted prompts answer the message
// boxes. SetUp fills the connection and user globals from which ArgumentosMenuExes builds the
// argument list. Handlers and files outlive a single test, so TearDown has to take both away.
class MenuExesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        setManejadorMenuExes({});   // the real launcher
        // Carries an instance name, so the web page test can show that only the part before the
        // backslash is used as host.
        gDB().gServidor = QStringLiteral("SRV1\\SQLEXPRESS");
        gDB().gDBName = QStringLiteral("VENTAS");
        gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
        // Holds a space, to prove that a value stays one argument when it is passed on.
        gGlobal().gClaveUsuario = QStringLiteral("* *");
        gGlobal().gCaja = QStringLiteral("2");
    }
    void TearDown() override
    {
        // Handlers set by the tests capture local variables by reference, so they must not stay
        // installed once the test body has ended.
        ClsSistema::setShellHandler(nullptr);
        setLanzadorDirecto({});
        for (const QString& f : creados_)
            QFile::remove(f);
        ConfigTest::TearDown();
    }
    // Notes the program and both files of its recorder for removal before any of them exists, so
    // they are also cleaned up when a test stops early.
    QString enApp(const QString& nombre)
    {
        const QString f = testsupport::appDir() + QLatin1Char('/') + nombre;
        creados_ << f << f + QStringLiteral(".out") << f + QStringLiteral(".out.listo");
        return f;
    }
    QStringList creados_;
};

TEST_F(MenuExesTest, TheStartUpParametersAreOneArgumentPerItem)
{
    const QStringList a = ArgumentosMenuExes(QStringLiteral("V_TA_RUBROS"));
    EXPECT_EQ(a.join(QLatin1Char(' ')),
              QStringLiteral("; @server= SRV1\\SQLEXPRESS ; @dbname= VENTAS ; @usuario= ANA ; @Password= * * ; "
                             "@ParametroAdicional= V_TA_RUBROS ; kelo@ ; @UsuarioLogeado= ANA ; @Caja= 2 ;"));
    // The joined text cannot show whether "* *" went as one argument or two; the count can. Seven
    // groups of separator, name and value make 21, the separator with kelo@ adds 2 and the closing
    // separator 1.
    EXPECT_EQ(a.size(), 24);
}

TEST_F(MenuExesTest, StartsASiblingFromTheApplicationFolder)
{
    const QString programa = enApp(QStringLiteral("ABMRUBROS"));   // installed without ".exe"
    testsupport::escribeProgramaGrabador(programa, programa + QStringLiteral(".out"));
    struct Caso {
        const char* objetivo;
        // MenuExes changes this text: of two words only the second is kept and passed on.
        const char* parametro;
        const char* parametroDespues;
    } casos[] = {
        {"SHELL:ABMRUBROS.exe", "V_TA_RUBROS", "V_TA_RUBROS"},
        {"shell:abmrubros.EXE", "consulta V_TA_UNIDAD", "V_TA_UNIDAD"},   // two words: the second
        {"ABMRUBROS", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.objetivo);
        // The marker of the previous run must go, or its arguments could be taken for those of
        // this case.
        QFile::remove(programa + QStringLiteral(".out.listo"));
        QString objetivo = QString::fromLatin1(c.objetivo);
        QString parametro = QString::fromLatin1(c.parametro);
        long resultado = 0;
        MenuExes(objetivo, parametro, resultado);
        EXPECT_GT(resultado, 0);   // the process id
        EXPECT_EQ(parametro, QString::fromLatin1(c.parametroDespues));
        // Built from the parameter after the call, so "consulta V_TA_UNIDAD" has to arrive as
        // V_TA_UNIDAD.
        EXPECT_EQ(testsupport::argumentosGrabados(programa + QStringLiteral(".out")), ArgumentosMenuExes(parametro));
    }

    // A path: the program there, not in the application folder.
    testsupport::ScratchDir otros;
    const QString otro = otros.file(QStringLiteral("ABC"));
    testsupport::escribeProgramaGrabador(otro, otros.file(QStringLiteral("abc.out")));
    // Works on a copy, because replace changes the string itself and the real path is still
    // needed. A path such as /tmp/x/ABC becomes SHELL:\tmp\x\ABC.exe, which must still find the
    // file without the extension.
    QString objetivo = QStringLiteral("SHELL:") + QString(otro).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral(".exe");
    QString parametro;
    long resultado = 0;
    MenuExes(objetivo, parametro, resultado);
    EXPECT_GT(resultado, 0);
    // The count stays 24 with an empty parameter: it is passed as an empty argument and not
    // dropped.
    EXPECT_EQ(testsupport::argumentosGrabados(otros.file(QStringLiteral("abc.out"))).size(), 24);
}

TEST_F(MenuExesTest, ASiblingThatIsNotInstalledIsReported)
{
    const QString esperado = QStringLiteral("Ha ocurrido el Siguiente Error (53) No se encontró el programa ")
                             + testsupport::appDir() + QStringLiteral("/ABMVENDEDORES.exe: no está instalado en esta computadora.");
    const QString noImplementada = QStringLiteral("Opcion no Implementada!\rComuniquese con su proveedor de sistemas");
    {
        // Kept in its own block so that this script has ended before the next one takes over the
        // boxes.
        prompt::ScriptedPrompt sp;
        // Ignoring the error goes on to the second box; aborting, further down, ends the launch
        // there.
        sp.expectMsgBox(esperado, prompt::vbIgnore);
        sp.expectMsgBox(noImplementada, prompt::vbOK, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion"));
        EXPECT_EQ(MenuExes(QStringLiteral("SHELL:ABMVENDEDORES.exe"), QString()), 0);
        EXPECT_TRUE(sp.verify());
    }
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(esperado, prompt::vbAbort);   // leaves: no second box
    EXPECT_EQ(MenuExes(QStringLiteral("SHELL:ABMVENDEDORES.exe"), QString()), 0);
    EXPECT_TRUE(sp.verify());
}

TEST_F(MenuExesTest, TheLocalWebPageGoesToTheDatabaseServersHost)
{
    QList<ClsSistema::PedidoShell> pedidos;
    // Records the request and reports success, so no real browser opens and the result is 1.
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        pedidos << p;
        return true;
    });
    // Contains localhost twice, as host and inside the query; both are replaced by the server's
    // host.
    QString objetivo = QStringLiteral("shell:http://localhost:5055/stock?x=localhost");
    QString parametro;
    long resultado = 0;
    MenuExes(objetivo, parametro, resultado);
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(objetivo, QStringLiteral("http://SRV1:5055/stock?x=SRV1"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].target, objetivo);

    // A forward slash also ends the host name, and the capitals of LOCALHOST make no difference.
    gDB().gServidor = QStringLiteral("srv2/inst");
    objetivo = QStringLiteral("http://LOCALHOST:5055/");
    MenuExes(objetivo, parametro, resultado);
    EXPECT_EQ(objetivo, QStringLiteral("http://srv2:5055/"));
}

TEST_F(MenuExesTest, BrowserCommands)
{
    testsupport::ScratchDir bin;
    // Limits the search path to an empty folder, so that a browser installed on the machine cannot
    // be found.
    testsupport::EnvScope path("PATH", bin.path());
    // No browser and no desktop opener: the box names the command.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo abrir Microsoft Edge.\r\nmsedge --app=http://x/y"), prompt::vbOK,
                        prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion"));
        // The leading space and the "shell:" prefix are gone from the command shown in the box.
        EXPECT_EQ(MenuExes(QStringLiteral(" shell:msedge --app=http://x/y"), QString()), 0);
        EXPECT_TRUE(sp.verify());
    }
    // A browser in application mode gets the command's arguments.
    testsupport::escribeProgramaGrabador(bin.file(QStringLiteral("chromium")), bin.file(QStringLiteral("nav.out")));
    EXPECT_EQ(RutaNavegador(), bin.file(QStringLiteral("chromium")));
    // The quotes group the address into one argument and are then removed; its inner space stays.
    EXPECT_EQ(MenuExes(QStringLiteral("msedge --app=\"http://x/a b\" --otra"), QString()), 1);
    EXPECT_EQ(testsupport::argumentosGrabados(bin.file(QStringLiteral("nav.out"))),
              (QStringList{QStringLiteral("--app=http://x/a b"), QStringLiteral("--otra")}));

    // The companion application's direct launch comes first.
    QStringList directos;
    // Receives the whole command with its capitals. Returning true means it has been dealt with,
    // so no browser is started.
    setLanzadorDirecto([&](const QString& c, bool mostrar) {
        directos << c;
        EXPECT_TRUE(mostrar);
        return true;
    });
    // Removes the marker of the earlier start; only then does its absence below prove that the
    // browser was left alone.
    QFile::remove(bin.file(QStringLiteral("nav.out.listo")));
    EXPECT_EQ(MenuExes(QStringLiteral("MSEDGE --app=http://k/m?directo=1"), QString()), 1);
    EXPECT_EQ(directos, QStringList{QStringLiteral("MSEDGE --app=http://k/m?directo=1")});
    EXPECT_FALSE(QFile::exists(bin.file(QStringLiteral("nav.out.listo"))));
}

TEST_F(MenuExesTest, AddressOfABrowserCommand)
{
    struct Caso {
        // The address may stand in double quotes, in single quotes or bare. An opening quote
        // without its partner takes the rest of the text, and a command without --app= gives an
        // empty address.
        const char* comando;
        const char* url;
    } casos[] = {
        {"msedge --app=http://a/b?c=1 --x", "http://a/b?c=1"},
        {"msedge --APP=\"http://a/b c\" --x", "http://a/b c"},
        {"msedge --app='http://a/b' x", "http://a/b"},
        {"msedge --app=\"http://a/b", "http://a/b"},
        {"msedge http://a/b", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(UrlDeComandoEdge(QString::fromLatin1(c.comando)), QString::fromLatin1(c.url)) << c.comando;
}

} // namespace
