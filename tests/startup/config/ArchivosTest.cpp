// Files, paths, documents and the launcher interface.
#include "ConfigFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/suitelib/ClsSistema.h"
#include "startup/config/Archivos.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "support/Fifo.h"

namespace {

// Runs the file checks, the file copy, path resolution, the document and URL openers and MenuExes,
// comparing results with files written through dir_. Requests to open something go to a shell
// handler that each test can replace, so they can be inspected as data. That handler is shared by
// the whole process, and TearDown removes it before the base class cleans up. MenuExes has a
// separate replaceable handler, whose default only records the request.
class ArchivosTest : public ConfigTest {
protected:
    void TearDown() override
    {
        // The handler set by a test captures that test's locals by reference. They are already
        // gone when this runs, so a handler left in place would write to dead variables on the
        // next request.
        ClsSistema::setShellHandler(nullptr);
        ConfigTest::TearDown();
    }
};

TEST_F(ArchivosTest, ExisteArchivoAndPuedeAbrirArchivo)
{
    const QString archivo = dir_.write(QStringLiteral("con blanco.txt"), "x");
    EXPECT_TRUE(ExisteArchivo(archivo));
    EXPECT_TRUE(PuedeAbrirArchivo(archivo));
    // The two checks differ on a quoted name: ExisteArchivo accepts the surrounding quotes,
    // PuedeAbrirArchivo does not. One cannot stand in for the other where paths may arrive quoted.
    const QString entreComillas = QLatin1Char('"') + archivo + QLatin1Char('"');
    EXPECT_TRUE(ExisteArchivo(entreComillas));
    EXPECT_FALSE(PuedeAbrirArchivo(entreComillas));
    // A directory, a missing name and a null string all count as no file for both checks.
    for (const QString& p : {dir_.path(), dir_.file(QStringLiteral("no.txt")), QString()}) {
        EXPECT_FALSE(ExisteArchivo(p)) << p.toStdString();
        EXPECT_FALSE(PuedeAbrirArchivo(p)) << p.toStdString();
    }
}

TEST_F(ArchivosTest, CopiaArchivo)
{
    // The pattern repeats every 251 bytes, which does not line up with power-of-two blocks, so a
    // block lost, repeated or misplaced changes the comparison. It also contains zero bytes, which
    // would expose a copy that stops at the first one.
    QByteArray datos(40000, '\0');
    for (int i = 0; i < datos.size(); ++i)
        datos[i] = char(i * 7 % 251);
    const QString origen = dir_.write(QStringLiteral("a.bin"), datos);
    const QString destino = dir_.file(QStringLiteral("b.bin"));
    EXPECT_TRUE(CopiaArchivo(origen, destino));
    EXPECT_EQ(testsupport::readFile(destino), datos);

    // Over a longer destination: exactly the source's bytes.
    const QString corto = dir_.write(QStringLiteral("c.bin"), "abc");
    EXPECT_TRUE(CopiaArchivo(corto, destino));
    EXPECT_EQ(testsupport::readFile(destino), QByteArray("abc"));

    const QString vacio = dir_.write(QStringLiteral("vacio.bin"), QByteArray());
    const QString destinoVacio = dir_.file(QStringLiteral("vacio2.bin"));
    EXPECT_TRUE(CopiaArchivo(vacio, destinoVacio));
    // Existence is checked apart from the size because QFileInfo also reports size 0 for a file
    // that is not there.
    EXPECT_TRUE(QFile::exists(destinoVacio));
    EXPECT_EQ(QFileInfo(destinoVacio).size(), 0);

    // A missing source leaves the destination untouched.
    EXPECT_FALSE(CopiaArchivo(dir_.file(QStringLiteral("no.bin")), destino));
    EXPECT_EQ(testsupport::readFile(destino), QByteArray("abc"));
    // A destination that cannot be written.
    EXPECT_FALSE(CopiaArchivo(origen, dir_.file(QStringLiteral("no/existe/x.bin"))));
    // A source larger than the cap given is not copied.
    EXPECT_FALSE(CopiaArchivo(origen, destino, 39999));
    EXPECT_EQ(testsupport::readFile(destino), QByteArray("abc"));
    // The cap is inclusive: 40000 bytes pass a cap of 40000. With 39999 the copy is refused before
    // the destination is touched, so it still holds "abc".
    EXPECT_TRUE(CopiaArchivo(origen, destino, 40000));
}

#ifdef Q_OS_UNIX
// A FIFO where a file is looked for or copied (its open would wait for the
// other end) is no file: every routine refuses it at once.
TEST_F(ArchivosTest, AFifoIsNoFile)
{
    const QString tubo = dir_.file(QStringLiteral("tubo.jpg"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    // A regular source, so that in the last check only the destination can be the reason for the
    // refusal.
    const QString archivo = dir_.write(QStringLiteral("foto.jpg"), "jpg");
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return ExisteArchivo(tubo); }));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return PuedeAbrirArchivo(tubo); }));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return CopiaArchivo(tubo, dir_.file(QStringLiteral("x.jpg"))); }));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return CopiaArchivo(archivo, tubo); }));
}
#endif

TEST_F(ArchivosTest, RutaAbsoluta)
{
    // Fixes the base for relative names: "logo.jpg" becomes "/app/logo.jpg".
    testsupport::EnvScope app("KELO_APPDIR", QStringLiteral("/app"));
    // A last part without a dot is taken as a directory and gets a closing separator, a backslash
    // after a drive path and a slash otherwise. One already there is not doubled, and the
    // two-letter "ab" yields an empty string.
    struct Caso {
        const char* ruta;
        const char* esperado;
    } casos[] = {
        {"ab", ""},
        {"imagenes", "/app/imagenes/"},
        {"logo.jpg", "/app/logo.jpg"},
        {"img.old", "/app/img.old"},   // a dot makes it a file
        {"D:\\datos", "D:\\datos\\"},
        {"D:\\datos\\", "D:\\datos\\"},
        {"\\\\srv\\share\\a.rpt", "\\\\srv\\share\\a.rpt"},
        {"/var/fotos", "/var/fotos/"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ModGlobal::RutaAbsoluta(QString::fromLatin1(c.ruta)), QString::fromLatin1(c.esperado)) << c.ruta;
}

TEST_F(ArchivosTest, AbreDocumentoAndAbreUrl)
{
    QList<ClsSistema::PedidoShell> pedidos;
    bool acepta = true;
    // Keeps each request and answers with acepta, which the test later turns false to play a
    // failed launch.
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        pedidos << p;
        return acepta;
    });
    // A path with blanks gets quotes added, text that already starts with a quote passes
    // unchanged, and a name without blanks stays bare. The second argument true changes the window
    // mode from 1 to 6.
    AbreDocumento(QStringLiteral("C:\\Mis documentos\\a.pdf"));
    AbreDocumento(QStringLiteral("\"C:\\Mis documentos\\a.pdf\" x"), true);
    AbreDocumento(QStringLiteral("sinblancos.pdf"));
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_EQ(pedidos[0].target, QStringLiteral("\"C:\\Mis documentos\\a.pdf\""));
    EXPECT_EQ(pedidos[0].windowMode, 1);
    EXPECT_EQ(pedidos[1].target, QStringLiteral("\"C:\\Mis documentos\\a.pdf\" x"));
    EXPECT_EQ(pedidos[1].windowMode, 6);
    EXPECT_EQ(pedidos[2].target, QStringLiteral("sinblancos.pdf"));

    prompt::ScriptedPrompt sp;
    // The expected box is queued before the call that raises it. A URL of blanks counts as empty
    // and sends no request, so the count stays at 3.
    sp.expectMsgBox(QStringLiteral("URL vacia"), prompt::vbOK, prompt::vbExclamation);
    AbreUrl(QStringLiteral("   "));
    EXPECT_EQ(pedidos.size(), 3);

    AbreUrl(QStringLiteral(" http://srv1:5055/x "));
    ASSERT_EQ(pedidos.size(), 4);
    EXPECT_EQ(pedidos[3].target, QStringLiteral("http://srv1:5055/x"));
    EXPECT_EQ(pedidos[3].verb, QStringLiteral("open"));

    acepta = false;
    sp.expectMsgBox(QStringLiteral("No se pudo abrir la URL: http://x\r\nCodigo: 0"), prompt::vbOK, prompt::vbCritical);
    AbreUrl(QStringLiteral("http://x"));
    EXPECT_TRUE(sp.verify());
}

TEST_F(ArchivosTest, MenuExesGoesThroughTheReplaceableHandler)
{
    // Default: the request is recorded, nothing is started, the result kept.
    QString objetivo = QStringLiteral("SHELL:ABMRUBROS.exe");
    QString parametro = QStringLiteral("V_TA_RUBROS");
    long resultado = 0;
    MenuExes(objetivo, parametro, resultado);
    EXPECT_EQ(resultado, 0);
    ASSERT_EQ(PedidosMenuExes().size(), 1);
    EXPECT_EQ(PedidosMenuExes()[0].Objetivo, QStringLiteral("SHELL:ABMRUBROS.exe"));
    EXPECT_EQ(PedidosMenuExes()[0].ParametroAdicional, QStringLiteral("V_TA_RUBROS"));

    // Cuts the parameter after its first blank: in "dos palabras" the blank is at 3, so mid(4)
    // leaves "palabras". Without a blank indexOf gives -1 and mid(0) keeps the whole text.
    setManejadorMenuExes([](QString& o, QString& p, long& r) {
        p = p.mid(p.indexOf(QLatin1Char(' ')) + 1);
        o = o.toUpper();
        r = 42;
    });
    QString o2 = QStringLiteral("shell:abc");
    QString p2 = QStringLiteral("dos palabras");
    long r2 = 0;
    MenuExes(o2, p2, r2);
    EXPECT_EQ(r2, 42);
    EXPECT_EQ(o2, QStringLiteral("SHELL:ABC"));     // the caller's variables may change
    EXPECT_EQ(p2, QStringLiteral("palabras"));
    // This form takes temporaries and returns the result instead of writing it to a variable.
    EXPECT_EQ(MenuExes(QStringLiteral("x"), QString()), 42);
    // Still the one request from the start: with another handler set, the default no longer
    // records.
    EXPECT_EQ(PedidosMenuExes().size(), 1);
}

} // namespace
