#include "SuitelibFixture.h"

#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Text1252.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetasDeOtros.h"
#include "support/CarpetaSinCerrojos.h"
#include "support/Fifo.h"
#include "support/ProcesosHijos.h"
#include "platform/prompt/ScriptedPrompt.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A settings file as the suite's machines keep them: Windows-1252, CR LF,
// names in any case, comments, a duplicated section and key, malformed lines.
QByteArray archivoDePrueba()
{
    const QString texto = QStringLiteral(
        "; configuración del puesto\r\n"
        "clave suelta=antes de toda sección\r\n"
        "[PC1|ANA]\r\n"
        "FlatToolbars=0\r\n"
        "  Font =  Segoe UI  \r\n"
        "línea sin igual\r\n"
        "=sin clave\r\n"
        "[sin cierre\r\n"
        "Texto=Año 2026 – €\r\n"
        "Vacia=\r\n"
        "Comillas=\"  con blancos  \"\r\n"
        "Simples='x'\r\n"
        "Desparejas=\"x'\r\n"
        "Igual=a=b\r\n"
        ";Comentada=1\r\n"
        "FlatToolbars=9\r\n"
        "\r\n"
        "[ pc1|ana ]\r\n"
        "Repetida=de la segunda sección\r\n"
        "[Otra]\r\n"
        "Font=Arial\n"
        "Ultima=sin salto final");
    return vb::toWindows1252(texto);
}

} // namespace

TEST_F(SuitelibTest, LeeIniConLaSemanticaDeWindows)
{
    dir_.write(QStringLiteral("HQ742vt.INI"), archivoDePrueba());
    const ClsIni ini;
    struct Caso {
        QString archivo, seccion, clave;
        QVariant defecto;
        QString esperado;
    };
    const QString f = QStringLiteral("hq742vt.ini");   // found without regard to case
    const Caso casos[] = {
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("FlatToolbars"), QStringLiteral("1"), QStringLiteral("0")},   // first key wins
        {f, QStringLiteral("pc1|ana"), QStringLiteral("FLATTOOLBARS"), QStringLiteral("1"), QStringLiteral("0")},
        {QStringLiteral("HQ742VT.ini"), QStringLiteral(" PC1|ANA "), QStringLiteral(" font "), QString(), QStringLiteral("Segoe UI")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Texto"), QString(), QStringLiteral("Año 2026 – €")},   // Windows-1252
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Vacia"), QStringLiteral("d"), QString()},   // present, empty
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Comillas"), QString(), QStringLiteral("  con blancos  ")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Simples"), QString(), QStringLiteral("x")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Desparejas"), QString(), QStringLiteral("\"x'")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Igual"), QString(), QStringLiteral("a=b")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral(";Comentada"), QStringLiteral("no"), QStringLiteral("no")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Comentada"), QStringLiteral("no"), QStringLiteral("no")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("Repetida"), QStringLiteral("d"), QStringLiteral("d")},   // first section only
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("clave suelta"), QStringLiteral("d"), QStringLiteral("d")},
        {f, QStringLiteral("Otra"), QStringLiteral("Font"), QString(), QStringLiteral("Arial")},
        {f, QStringLiteral("Otra"), QStringLiteral("Ultima"), QString(), QStringLiteral("sin salto final")},
        {f, QStringLiteral("Otra"), QStringLiteral("Texto"), QStringLiteral("def"), QStringLiteral("def")},   // key of another section
        {f, QStringLiteral("NoEsta"), QStringLiteral("Font"), QStringLiteral("Segoe UI"), QStringLiteral("Segoe UI")},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("NoEsta"), QVariant(), QString()},
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("NoEsta"), QVariant(0), QStringLiteral("0")},   // default as text
        {f, QStringLiteral("PC1|ANA"), QStringLiteral("NoEsta"), QVariant(1.5), QStringLiteral("1,5")},
        {QStringLiteral("noexiste.ini"), QStringLiteral("PC1|ANA"), QStringLiteral("Font"), QStringLiteral("4"), QStringLiteral("4")},
        {QString(), QStringLiteral("PC1|ANA"), QStringLiteral("Font"), QStringLiteral("4"), QStringLiteral("4")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ini.LeeIni(c.archivo, c.seccion, c.clave, c.defecto), c.esperado)
            << c.archivo.toStdString() << " [" << c.seccion.toStdString() << "] " << c.clave.toStdString();
    EXPECT_EQ(gIni().LeeIni(f, QStringLiteral("Otra"), QStringLiteral("Font")), QStringLiteral("Arial"));
}

TEST_F(SuitelibTest, LeeIniCortaLosValoresLargosYTomaElDefectoSiNoPuedeLeer)
{
    const QByteArray largo(3000, 'x');
    dir_.write(QStringLiteral("largo.ini"), "[S]\r\nK=" + largo + "\r\n");
    const ClsIni ini;
    EXPECT_EQ(ini.LeeIni(QStringLiteral("largo.ini"), QStringLiteral("S"), QStringLiteral("K")),
              QString(ClsIni::kLargoMaximo, QLatin1Char('x')));
    EXPECT_EQ(ini.LeeIni(QStringLiteral("largo.ini"), QStringLiteral("S"), QStringLiteral("Z"), QString::fromLatin1(largo)).size(),
              ClsIni::kLargoMaximo);

    // A folder of that name, an unreadable file: the default.
    dir_.write(QStringLiteral("carpeta.ini/x"), "x");
    EXPECT_EQ(ini.LeeIni(QStringLiteral("carpeta.ini"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
    const QString cerrado = dir_.write(QStringLiteral("cerrado.ini"), "[S]\r\nK=v\r\n");
    QFile::setPermissions(cerrado, QFileDevice::Permissions());
    QFile prueba(cerrado);
    if (!prueba.open(QIODevice::ReadOnly))   // (root reads anyway)
        EXPECT_EQ(ini.LeeIni(QStringLiteral("cerrado.ini"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
                  QStringLiteral("d"));
    QFile::setPermissions(cerrado, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(SuitelibTest, GrabaIniEscribeLoQueLeeIniDevuelve)
{
    const ClsIni ini;
    const QString f = QStringLiteral("HQ742vt.INI");
    // A new file with its section.
    const QString nuevo = QStringLiteral("Nuevo.ini");
    ASSERT_TRUE(ini.GrabaIni(nuevo, QStringLiteral("PC1|ANALimpiarPantallaDeArticulos"), QStringLiteral("Valor"), QStringLiteral("1")));
    EXPECT_EQ(ini.LeeIni(QStringLiteral("nuevo.INI"), QStringLiteral("PC1|ANALimpiarPantallaDeArticulos"), QStringLiteral("Valor"), 0),
              QStringLiteral("1"));
    EXPECT_EQ(testsupport::readFile(dir_.file(nuevo)), QByteArray("[PC1|ANALimpiarPantallaDeArticulos]\r\nValor=1\r\n"));
    // Replaced in place, in the case the file has; other lines kept.
    dir_.write(QStringLiteral("hq742vt.ini"),
               vb::toWindows1252(QStringLiteral("; cabecera\r\n[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nX=b\r\n")));
    ASSERT_TRUE(ini.GrabaIni(QStringLiteral("HQ742VT.INI"), QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("año")));
    ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("3")));
    ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("c")));
    EXPECT_EQ(testsupport::readFile(dir_.file(QStringLiteral("hq742vt.ini"))),
              vb::toWindows1252(QStringLiteral("; cabecera\r\n[A]\r\nX=1\r\ny=año\r\nZ=3\r\n\r\n[B]\r\nX=b\r\n\r\n[C]\r\nK=c\r\n")));
    EXPECT_FALSE(QFile::exists(dir_.file(f)));   // one file, matched without regard to case

    // A value cannot smuggle in lines; bad names are refused.
    ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("v\r\n[A]\r\nX=9")));
    EXPECT_EQ(ini.LeeIni(f, QStringLiteral("A"), QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_EQ(ini.LeeIni(f, QStringLiteral("B"), QStringLiteral("X")), QStringLiteral("v [A] X=9"));
    EXPECT_FALSE(ini.GrabaIni(f, QStringLiteral("S]x"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(ini.GrabaIni(f, QStringLiteral("S"), QStringLiteral("K=1"), QStringLiteral("v")));
    EXPECT_FALSE(ini.GrabaIni(f, QString(), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(ini.GrabaIni(f, QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("v")));
    EXPECT_FALSE(ini.GrabaIni(f, QStringLiteral("S\nT"), QStringLiteral("K"), QStringLiteral("v")));
}

// A file that cannot take its new content (here: past the process's file-size
// limit) stays as it was, nothing is left beside it, and the user is told.
TEST_F(SuitelibTest, GrabaIniQueNoEntraDejaElArchivoComoEstabaYLoDice)
{
    const ClsIni ini;
    const QByteArray antes = "[A]\r\nX=1\r\n";
    const QString ruta = dir_.write(QStringLiteral("HQ742vt.INI"), antes);
    bool grabado = true;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: el archivo supera el tamaño que el sistema admite.")
                            .arg(QDir::toNativeSeparators(ruta)),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        testsupport::LimiteDeTamano limite(16);
        ASSERT_TRUE(limite.activo());
        grabado = ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("largo"));
    }
    EXPECT_FALSE(grabado);
    EXPECT_EQ(testsupport::readFile(ruta), antes);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

namespace {

// A scripted prompt that does something while its box is up (before it
// answers), as a user who leaves a box open while he works with another
// program.
class CajaAbierta : public prompt::ScriptedPrompt {
public:
    std::function<void()> mientras;
    int msgBox(const QString& texto, int estilo, const QString& titulo) override
    {
        if (mientras)
            mientras();
        return ScriptedPrompt::msgBox(texto, estilo, titulo);
    }
};

} // namespace

// An INI file whose write fails (here past the process's file-size limit,
// while the file is being written) is told with the reason, and only after
// the file's lock and the temporary file are let go: another program that
// saves a key into the same file while the box is up does so at once (a
// lock still held would keep it waiting until it gave up, with a box of its
// own).
TEST_F(SuitelibTest, AFailedIniWriteLetsGoOfTheFileBeforeItsBoxAndSaysWhy)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        // The other program: once the first one's box is up, saves a key.
        testsupport::EnvScope carpeta("KELO_APPDIR", qEnvironmentVariable("KELO_PRUEBA_CARPETA"));
        const QString senal = qEnvironmentVariable("KELO_PRUEBA_SENAL");
        for (QDeadlineTimer plazo(60000); !QFileInfo::exists(senal); QThread::msleep(5))
            ASSERT_FALSE(plazo.hasExpired()) << "the first program's box never came up";
        prompt::ScriptedPrompt sp;   // no box expected
        EXPECT_TRUE(ClsIni().GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("Otro"), QStringLiteral("Clave"),
                                      QStringLiteral("guardada")));
        return;
    }
    // A file larger than what the writer keeps before it writes (64 KB).
    QByteArray antes = "[A]\r\n";
    for (int i = 0; antes.size() < 100 * 1024; ++i)
        antes += "Clave" + QByteArray::number(i) + "=un valor que ocupa su lugar\r\n";
    const QString ruta = dir_.write(QStringLiteral("HQ742vt.INI"), antes);
    testsupport::ScratchDir senales;
    const QString senal = senales.file(QStringLiteral("caja-abierta"));
    std::unique_ptr<QProcess> otro = testsupport::ArrancaHijo(
        0, {{QStringLiteral("KELO_PRUEBA_CARPETA"), dir_.path()}, {QStringLiteral("KELO_PRUEBA_SENAL"), senal}});
    bool grabado = true;
    {
        CajaAbierta sp;
        sp.mientras = [&] {
            ASSERT_TRUE(testsupport::writeFile(senal, QByteArray()));
            testsupport::JuzgaHijo(*otro, QDeadlineTimer(60000), QStringLiteral("the other program"));
        };
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: el archivo supera el tamaño que el sistema admite.")
                            .arg(QDir::toNativeSeparators(ruta)),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        testsupport::LimiteDeTamano limite(16 * 1024);
        ASSERT_TRUE(limite.activo());
        grabado = ClsIni().GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Nueva"),
                                 QStringLiteral("no entra"));
    }
    EXPECT_FALSE(grabado);
    EXPECT_EQ(otro->state(), QProcess::NotRunning);
    EXPECT_TRUE(testsupport::readFile(ruta) == antes + "\r\n[Otro]\r\nClave=guardada\r\n");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

// Writing one key leaves every other line as it was, byte for byte: bytes the
// code page has no character for, lone line feeds, a last line without its
// break.
TEST_F(SuitelibTest, GrabaIniDejaLasOtrasLineasByteAByte)
{
    const ClsIni ini;
    const QByteArray otros("[A]\r\nRaro=\x81\x8D\x8F\x90\x9D fin\nX=1\r\n[B]\rK=\xF1\x81");
    dir_.write(QStringLiteral("bytes.ini"), otros);
    ASSERT_TRUE(ini.GrabaIni(QStringLiteral("bytes.ini"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("año")));
    EXPECT_EQ(testsupport::readFile(dir_.file(QStringLiteral("bytes.ini"))),
              QByteArray("[A]\r\nRaro=\x81\x8D\x8F\x90\x9D fin\nX=a\xF1o\r\n[B]\rK=\xF1\x81"));
    ASSERT_TRUE(ini.GrabaIni(QStringLiteral("bytes.ini"), QStringLiteral("B"), QStringLiteral("N"), QStringLiteral("2")));
    ASSERT_TRUE(ini.GrabaIni(QStringLiteral("bytes.ini"), QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("3")));
    EXPECT_EQ(testsupport::readFile(dir_.file(QStringLiteral("bytes.ini"))),
              QByteArray("[A]\r\nRaro=\x81\x8D\x8F\x90\x9D fin\nX=a\xF1o\r\n[B]\rK=\xF1\x81\r\nN=2\r\n\r\n[C]\r\nM=3\r\n"));
}

// Section and key names go back byte for byte as values do, with the bytes
// the code page has no character for too: what GrabaIni writes LeeIni finds.
TEST_F(SuitelibTest, NombresConBytesSinCaracterVuelvenByteAByte)
{
    const ClsIni ini;
    const struct {
        QByteArray seccion, clave, valor;
    } casos[] = {
        {"PC\x81|ANA", "Clave", "v\x81"},
        {"S\x8D", "K\x8F", "\x90"},
        {"\x90\x9D", "\x9D", "x"},
        {"A\xF1o\x81", "Ni\xF1o\x8D", "\xF1\x9D"},
    };
    QByteArray esperado;
    for (const auto& c : casos) {
        const QString s = vb::fromWindows1252(c.seccion), k = vb::fromWindows1252(c.clave), v = vb::fromWindows1252(c.valor);
        ASSERT_TRUE(ini.GrabaIni(QStringLiteral("raros.ini"), s, k, v)) << c.seccion.toHex().toStdString();
        EXPECT_EQ(ini.LeeIni(QStringLiteral("raros.ini"), s, k, QStringLiteral("falta")), v) << c.seccion.toHex().toStdString();
        esperado += (esperado.isEmpty() ? QByteArray() : QByteArray("\r\n")) + "[" + c.seccion + "]\r\n" + c.clave + "=" + c.valor
                    + "\r\n";
    }
    EXPECT_EQ(testsupport::readFile(dir_.file(QStringLiteral("raros.ini"))), esperado);
    // Written again: the same line, found again.
    ASSERT_TRUE(ini.GrabaIni(QStringLiteral("raros.ini"), vb::fromWindows1252("S\x8D"), vb::fromWindows1252("K\x8F"),
                             QStringLiteral("2")));
    EXPECT_EQ(ini.LeeIni(QStringLiteral("raros.ini"), vb::fromWindows1252("s\x8D"), vb::fromWindows1252("k\x8F")),
              QStringLiteral("2"));
    EXPECT_EQ(testsupport::readFile(dir_.file(QStringLiteral("raros.ini"))).count("K\x8F="), 1);
}

// Only a regular INI file is read: a FIFO of that name (or a file far too
// large to be an INI file) reads as missing and is not written, and neither
// waits for a writer. A FIFO or a folder at its name is not written, and the
// user is told.
TEST_F(SuitelibTest, AnIniThatIsNoRegularFileReadsAsMissing)
{
    ClsIni ini;
    const QString tubo = dir_.file(QStringLiteral("hq742vt.ini"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_EQ(testsupport::sinEsperarA(tubo, [&] { return ini.LeeIni(QStringLiteral("HQ742VT.INI"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")); }),
              QStringLiteral("def"));
    {
        // Neither it nor a folder of that name is written, and the user is told.
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: lo que hay con ese nombre no es un archivo.")
                            .arg(QDir::toNativeSeparators(tubo)),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return ini.GrabaIni(QStringLiteral("hq742vt.ini"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")); }));
        QFile::remove(tubo);
        const QString carpeta = dir_.file(QStringLiteral("Carpeta.ini"));
        ASSERT_TRUE(QDir().mkpath(carpeta));
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: hay una carpeta con ese nombre.")
                            .arg(QDir::toNativeSeparators(carpeta)),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("Carpeta.ini"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
        EXPECT_TRUE(QFileInfo(carpeta).isDir());
        EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    const QString grande = dir_.write(QStringLiteral("grande.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ini.LeeIni(QStringLiteral("grande.ini"), QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    QFile f(grande);
    ASSERT_TRUE(f.resize(vb::kTopeConfiguracion + 1));
    EXPECT_EQ(ini.LeeIni(QStringLiteral("grande.ini"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")),
              QStringLiteral("def"));
}

// A file saved by an editor that puts a byte-order mark first: the first
// section is found (the mark is no part of its name), and a write changes
// that section, keeping the file's coding and its mark.
TEST_F(SuitelibTest, AByteOrderMarkIsNoPartOfTheFirstSection)
{
    const auto utf16 = [](const QString& t, bool le) {
        QByteArray r = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : t) {
            const char bajo = char(c.unicode() & 0xFF), alto = char(c.unicode() >> 8);
            r += le ? bajo : alto;
            r += le ? alto : bajo;
        }
        return r;
    };
    const struct {
        const char* nombre;
        std::function<QByteArray(const QString&)> codifica;
    } codificaciones[] = {
        {"UTF-8", [](const QString& t) { return "\xEF\xBB\xBF" + t.toUtf8(); }},
        {"UTF-16 LE", [&](const QString& t) { return utf16(t, true); }},
        {"UTF-16 BE", [&](const QString& t) { return utf16(t, false); }},
    };
    const ClsIni ini;
    const QString f = QStringLiteral("marca.ini");
    for (const auto& c : codificaciones) {
        SCOPED_TRACE(c.nombre);
        dir_.write(f, c.codifica(QStringLiteral("[PC1|ANA]\r\nFont=Año – €\r\nX=1\r\n\r\n[Otra]\nK=ñandú\n")));
        EXPECT_EQ(ini.LeeIni(f, QStringLiteral("PC1|ANA"), QStringLiteral("Font"), QStringLiteral("d")), QStringLiteral("Año – €"));
        EXPECT_EQ(ini.LeeIni(f, QStringLiteral("Otra"), QStringLiteral("K")), QStringLiteral("ñandú"));
        ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("pc1|ana"), QStringLiteral("X"), QStringLiteral("dos ñ")));
        ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("PC1|ANA"), QStringLiteral("Nueva"), QStringLiteral("€")));
        EXPECT_EQ(testsupport::readFile(dir_.file(f)),
                  c.codifica(QStringLiteral("[PC1|ANA]\r\nFont=Año – €\r\nX=dos ñ\r\nNueva=€\r\n\r\n[Otra]\nK=ñandú\n")));
        EXPECT_EQ(ini.LeeIni(f, QStringLiteral("PC1|ANA"), QStringLiteral("X")), QStringLiteral("dos ñ"));
    }
    // A file of a mark alone gets its first section after the mark.
    dir_.write(f, "\xEF\xBB\xBF");
    ASSERT_TRUE(ini.GrabaIni(f, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("ü")));
    EXPECT_EQ(testsupport::readFile(dir_.file(f)), QByteArray("\xEF\xBB\xBF[S]\r\nK=\xC3\xBC\r\n"));
}

// Two programs writing keys into one INI file at the same time (200 each,
// into one section and into one of their own): every key each wrote is there
// afterwards, once.
TEST_F(SuitelibTest, TwoProgramsWritingOneIniAtOnceKeepEveryKey)
{
    constexpr int kClaves = 200;
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        testsupport::EnvScope carpeta("KELO_APPDIR", qEnvironmentVariable("KELO_PRUEBA_CARPETA"));
        const ClsIni ini;
        testsupport::Largada();
        for (int k = 0; k < kClaves; ++k) {
            const QString seccion = k % 2 == 0 ? QStringLiteral("Compartida") : QStringLiteral("Programa%1").arg(hijo);
            ASSERT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("P%1K%2").arg(hijo).arg(k),
                                     QStringLiteral("%1-%2").arg(hijo).arg(k)));
        }
        return;
    }
    const QString ruta = dir_.write(QStringLiteral("HQ742vt.INI"), "; puesto\r\n[Compartida]\r\nAntes=1\r\n");
    testsupport::CorreEnHijos(2, {{QStringLiteral("KELO_PRUEBA_CARPETA"), dir_.path()}});
    const ClsIni ini;
    int halladas = 0;
    for (int hijo = 0; hijo < 2; ++hijo)
        for (int k = 0; k < kClaves; ++k) {
            const QString seccion = k % 2 == 0 ? QStringLiteral("Compartida") : QStringLiteral("Programa%1").arg(hijo);
            halladas += ini.LeeIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("P%1K%2").arg(hijo).arg(k))
                        == QStringLiteral("%1-%2").arg(hijo).arg(k);
        }
    EXPECT_EQ(halladas, 2 * kClaves);
    const QByteArray contenido = testsupport::readFile(ruta);
    EXPECT_EQ(contenido.count("=") , 2 * kClaves + 1);
    EXPECT_EQ(contenido.count("[Compartida]"), 1);
    EXPECT_TRUE(contenido.startsWith("; puesto\r\n[Compartida]\r\nAntes=1\r\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

// Four programs writing one INI file as fast as they can: none is made to
// wait its turn past the others' (a refusal after the wait would show a box
// here), and every key each wrote is there afterwards.
TEST_F(SuitelibTest, FourProgramsWritingOneIniAtFullSpeedAreNeverRefused)
{
    constexpr int kProgramas = 4;
    constexpr int kClaves = 300;
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        testsupport::EnvScope carpeta("KELO_APPDIR", qEnvironmentVariable("KELO_PRUEBA_CARPETA"));
        const ClsIni ini;
        prompt::ScriptedPrompt sp;   // no box expected
        testsupport::Largada();
        int grabadas = 0;
        for (int k = 0; k < kClaves; ++k)
            grabadas += ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("Programa%1").arg(hijo),
                                     QStringLiteral("K%1").arg(k), QString::number(k));
        EXPECT_EQ(grabadas, kClaves);
        return;
    }
    const QString ruta = dir_.write(QStringLiteral("HQ742vt.INI"), "[General]\r\nAntes=1\r\n");
    testsupport::CorreEnHijos(kProgramas, {{QStringLiteral("KELO_PRUEBA_CARPETA"), dir_.path()}});
    const ClsIni ini;
    int halladas = 0;
    for (int hijo = 0; hijo < kProgramas; ++hijo)
        for (int k = 0; k < kClaves; ++k)
            halladas += ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("Programa%1").arg(hijo),
                                   QStringLiteral("K%1").arg(k))
                        == QString::number(k);
    EXPECT_EQ(halladas, kProgramas * kClaves);
    EXPECT_EQ(testsupport::readFile(ruta).count("="), kProgramas * kClaves + 1);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

#ifdef Q_OS_UNIX
// An INI file whose lock another program keeps (here flock(1), for good) is
// not waited for past ten seconds: the write is refused and told, and the
// file stays as it was. Once that program lets go, the next write goes
// through at once: the wait that was given up holds nothing.
TEST_F(SuitelibTest, AnIniLockedForGoodIsRefusedAfterTheWaitAndFreedAfter)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "flock(1) (util-linux) is not installed";
    const QString ruta = dir_.write(QStringLiteral("HQ742vt.INI"), "[A]\r\nX=1\r\n");
    // flock keeps the lock until the command it runs ends: cat, until its
    // input closes (-o: the command itself does not hold the lock).
    QProcess otro;
    otro.start(flock, {QStringLiteral("-x"), QStringLiteral("-o"), ruta, QStringLiteral("-c"),
                       QStringLiteral("echo tomado; exec cat")});
    ASSERT_TRUE(otro.waitForReadyRead(60000));
    ASSERT_EQ(otro.readAll(), QByteArray("tomado\n"));
    const ClsIni ini;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: otro programa lo está grabando.")
                            .arg(QDir::toNativeSeparators(ruta)),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
    }
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("[A]\r\nX=1\r\n"));
    otro.closeWriteChannel();
    ASSERT_TRUE(otro.waitForFinished(60000));
    prompt::ScriptedPrompt sp;   // no box expected
    EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("3")));
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("[A]\r\nX=1\r\nY=3\r\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

namespace {

// A file of a given owner and mode, for the tests run as an ordinary user,
// with how it was before (its inode).
struct ArchivoDe {
    QString ruta;
    uid_t dueno;
    mode_t modo;
    struct stat antes {};
};

// Writes each file with `contenido`, its owner and mode, and notes it.
void preparaArchivos(QList<ArchivoDe>& archivos, const QByteArray& contenido)
{
    for (ArchivoDe& a : archivos) {
        ASSERT_TRUE(testsupport::writeFile(a.ruta, contenido));
        const QByteArray n = QFile::encodeName(a.ruta);
        ASSERT_EQ(::chown(n.constData(), a.dueno, a.dueno), 0);
        ASSERT_EQ(::chmod(n.constData(), a.modo), 0);
        ASSERT_EQ(::stat(n.constData(), &a.antes), 0);
    }
}

// Each file is still the same one, with its owner and mode, holding `contenido`.
void compruebaArchivos(const QList<ArchivoDe>& archivos, const QByteArray& contenido)
{
    for (const ArchivoDe& a : archivos) {
        SCOPED_TRACE(a.ruta.toStdString());
        struct stat despues {};
        ASSERT_EQ(::stat(QFile::encodeName(a.ruta).constData(), &despues), 0);
        EXPECT_EQ(despues.st_ino, a.antes.st_ino);
        EXPECT_EQ(despues.st_uid, a.dueno);
        EXPECT_EQ(despues.st_mode & 07777, a.modo);
        EXPECT_TRUE(testsupport::readFile(a.ruta) == contenido) << testsupport::readFile(a.ruta).toStdString();
    }
}

} // namespace

// An ordinary user may not replace a file he may not write: his own INI file
// of mode 0444, or root's INI file (0644) in a folder he may write. Each is
// refused with the reason, and stays as it was (the same file, its content,
// owner and mode); a new INI file of his in that folder is written.
TEST_F(SuitelibTest, AnOrdinaryUserDoesNotReplaceAnIniHeMayNotWrite)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        testsupport::EnvScope app("KELO_APPDIR", carpeta);
        ASSERT_NE(::geteuid(), 0u);
        const ClsIni ini;
        prompt::ScriptedPrompt sp;
        for (const char* nombre : {"HQ742vt.INI", "raiz.ini"})
            sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1/%2: no hay permiso para escribir en el archivo.")
                                .arg(carpeta, QString::fromLatin1(nombre)),
                            prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2")));
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("raiz.ini"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2")));
        EXPECT_TRUE(ini.GrabaIni(QStringLiteral("propio.ini"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2")));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    testsupport::CarpetaParaOtroUsuario otro;
    ASSERT_TRUE(otro.valida());
    const QString carpeta = otro.file(QStringLiteral("app"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_EQ(::chown(QFile::encodeName(carpeta).constData(), 65534, 65534), 0);
    QList<ArchivoDe> archivos{{carpeta + QStringLiteral("/HQ742vt.INI"), 65534, 0444, {}},
                             {carpeta + QStringLiteral("/raiz.ini"), 0, 0644, {}}};
    const QByteArray contenido = "[A]\r\nX=1\r\n";
    preparaArchivos(archivos, contenido);
    const testsupport::Usuario nadie{65534, 65534};
    testsupport::CorreEnHijos(1, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}}, &nadie, otro.path());
    compruebaArchivos(archivos, contenido);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("HQ742vt.INI"), QStringLiteral("propio.ini"), QStringLiteral("raiz.ini")}));
}

// An INI file the user may write, in a folder he may not (the program's
// folder, installed by another user), is written where it is: no temporary
// file can be made beside it. The same file (the same inode, owner and mode)
// then holds the new content; a write that does not fit (past the process's
// file-size limit) leaves it as it was and is told; a new INI file is refused
// naming the folder.
TEST_F(SuitelibTest, AnIniHeMayWriteInAFolderHeMayNotIsWrittenInPlace)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        testsupport::EnvScope app("KELO_APPDIR", carpeta);
        ASSERT_NE(::geteuid(), 0u);
        const ClsIni ini;
        prompt::ScriptedPrompt sp;
        EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
        EXPECT_TRUE(ini.GrabaIni(QStringLiteral("comun.ini"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
        // Past the limit (set once the copy of the file is kept): a longer
        // file fails before the old content is touched; a shorter one (still
        // past the limit) fails midway, and the part it had written goes
        // back as it was.
        std::unique_ptr<testsupport::LimiteDeTamano> limite;
        vb::pruebas::gEntreEscrituras = [&](int etapa) {
            if (etapa == 0)
                limite = std::make_unique<testsupport::LimiteDeTamano>(20);
        };
        for (const QString& clave : {QStringLiteral("Nueva"), QStringLiteral("Largo")}) {
            SCOPED_TRACE(clave.toStdString());
            sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1/HQ742vt.INI: el archivo supera el tamaño que el "
                                           "sistema admite.")
                                .arg(carpeta),
                            prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
            EXPECT_FALSE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), clave, QStringLiteral("corto")));
            ASSERT_TRUE(limite && limite->activo());
            limite.reset();
        }
        vb::pruebas::gEntreEscrituras = nullptr;
        // The limit already there when the copy is to be kept: no copy can
        // be, and the write goes on without it, to fail for the file's own
        // reason before its old content is touched.
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1/HQ742vt.INI: el archivo supera el tamaño que el "
                                       "sistema admite.")
                            .arg(carpeta),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        {
            testsupport::LimiteDeTamano antes(20);
            ASSERT_TRUE(antes.activo());
            EXPECT_FALSE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Nueva"),
                                      QStringLiteral("corto")));
        }
        sp.expectMsgBox(QStringLiteral("No se pudo grabar en la carpeta %1: no hay permiso para escribir en la carpeta.")
                            .arg(carpeta),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("nuevo.ini"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("1")));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    testsupport::CarpetaParaOtroUsuario otro;
    ASSERT_TRUE(otro.valida());
    // Root's folder (0755): his INI file (0644), and root's that everyone may write (0666).
    const QString carpeta = otro.file(QStringLiteral("programa"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_TRUE(QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QList<ArchivoDe> archivos{{carpeta + QStringLiteral("/HQ742vt.INI"), 65534, 0644, {}},
                             {carpeta + QStringLiteral("/comun.ini"), 0, 0666, {}}};
    const QByteArray antes = "[A]\r\nX=1\r\nLargo=un valor largo que no se llega a acortar\r\n";
    preparaArchivos(archivos, antes);
    const testsupport::Usuario nadie{65534, 65534};
    testsupport::CorreEnHijos(1, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}}, &nadie, otro.path());
    compruebaArchivos(archivos, antes + "Y=2\r\n");
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("HQ742vt.INI"), QStringLiteral("comun.ini")}));
}
#endif

#ifdef Q_OS_UNIX
namespace {

// The ordinary user of the tests run as another user.
constexpr uid_t kNadie = 65534;

// A folder of `dueno` with mode `modo` (its parents made as needed).
QString carpetaDe(const QString& ruta, uid_t dueno = kNadie, mode_t modo = 0700)
{
    EXPECT_TRUE(QDir().mkpath(ruta)) << ruta.toStdString();
    EXPECT_EQ(::chown(QFile::encodeName(ruta).constData(), dueno, dueno), 0) << ruta.toStdString();
    EXPECT_EQ(::chmod(QFile::encodeName(ruta).constData(), modo), 0) << ruta.toStdString();
    return ruta;
}

// The program's folder as another user installed it (root's, mode 0755),
// with the ordinary user's HQ742vt.INI holding `contenido`: he may write the
// file, not the folder. Returns the folder.
QString programaConIniPropio(const testsupport::CarpetaParaOtroUsuario& otro, const QByteArray& contenido)
{
    const QString carpeta = carpetaDe(otro.file(QStringLiteral("programa")), 0, 0755);
    const QString ruta = carpeta + QStringLiteral("/HQ742vt.INI");
    EXPECT_TRUE(testsupport::writeFile(ruta, contenido));
    EXPECT_EQ(::chown(QFile::encodeName(ruta).constData(), kNadie, kNadie), 0);
    return carpeta;
}

// In a child run as the ordinary user: the home and temporary folders the
// test gives it (KELO_PRUEBA_HOME, KELO_PRUEBA_TEMPORAL) in place of its
// run's own, the application folder KELO_PRUEBA_CARPETA.
class EntornoDelHijo {
public:
    EntornoDelHijo() : app_("KELO_APPDIR", qEnvironmentVariable("KELO_PRUEBA_CARPETA"))
    {
        if (qEnvironmentVariableIsSet("KELO_PRUEBA_HOME"))
            home_.emplace("HOME", qEnvironmentVariable("KELO_PRUEBA_HOME"));
        if (qEnvironmentVariableIsSet("KELO_PRUEBA_TEMPORAL"))
            temporal_.emplace("TMPDIR", qEnvironmentVariable("KELO_PRUEBA_TEMPORAL"));
    }

private:
    testsupport::EnvScope app_;
    std::optional<testsupport::EnvScope> home_, temporal_;
};

// The copies of rewrites left under `carpeta`, at any depth.
QStringList copiasBajo(const QString& carpeta)
{
    return testsupport::filesUnder(carpeta, QStringLiteral("*.copia"));
}

} // namespace

// An INI file rewritten in place (the user may write it, not its folder)
// whose writer is killed between its writes (held there by the test hook:
// the part past the old end written, the old content not yet touched) is
// left as the old lines and a stray tail ("iculo=7"). The next program of
// that user that reads or writes it finds the old content (a write then
// adds its own key to it), never the tail; every key of the user's is kept.
// So too when the user's cache folder cannot keep the copy of the rewrite
// (its "kelo-reescrituras" a link): the copy is then kept in a folder of his
// own in the temporary folder. A program that cannot put the old content
// back (past its file-size limit) refuses to save over the half-written
// file, naming the folder the copy is in, and the next one puts it back.
TEST_F(SuitelibTest, AnIniRewrittenInPlaceAndKilledHalfwayIsFoundWholeAfter)
{
    const QString papel = qEnvironmentVariable("KELO_PRUEBA_PAPEL");
    if (!papel.isEmpty()) {
        const EntornoDelHijo entorno;
        ASSERT_NE(::geteuid(), 0u);
        const ClsIni ini;
        prompt::ScriptedPrompt sp;   // no box expected
        if (papel == QLatin1String("escribe")) {
            vb::pruebas::gEntreEscrituras = [](int etapa) {
                if (etapa == 0)
                    return;
                testsupport::writeFile(qEnvironmentVariable("KELO_PRUEBA_PARADO"), QByteArray());
                for (;;)
                    ::pause();
            };
            ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Nuevo"), QStringLiteral("1"));
            ADD_FAILURE() << "the writer was not stopped between its writes";
        } else if (papel == QLatin1String("lee")) {
            EXPECT_EQ(ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("X")), QStringLiteral("1"));
            EXPECT_EQ(ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("iculo"), QStringLiteral("no")),
                      QStringLiteral("no"));
            EXPECT_EQ(ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("Articulo")), QStringLiteral("7"));
        } else if (papel == QLatin1String("graba")) {
            EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("2")));
        } else {
            // Past a file-size limit of a few bytes the old content cannot be
            // put back: the copy stays, and no key is saved over the file.
            {
                testsupport::LimiteDeTamano limite(5);
                ASSERT_TRUE(limite.activo());
                sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1/HQ742vt.INI: no se pudo deshacer una grabación "
                                               "anterior que quedó a medias (su copia está en la carpeta %2/kelo-reescrituras).")
                                    .arg(qEnvironmentVariable("KELO_PRUEBA_CARPETA"), qEnvironmentVariable("XDG_CACHE_HOME")),
                                prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
                EXPECT_FALSE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("2")));
            }
            EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("2")));
        }
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    const QByteArray antes = "[A]\r\nX=1\r\n[B]\r\nArticulo=7\r\n";
    struct Caso {
        int senal;              // how the writer ends
        const char* luego;      // what the next program of the user does
        QByteArray queda;       // the file then
        bool cacheEnlace;       // the cache folder's "kelo-reescrituras" a link
    };
    const Caso casos[] = {
        {SIGKILL, "lee", antes, false},
        {SIGKILL, "graba", antes + "Y=2\r\n", false},
        {SIGTERM, "lee", antes, false},
        {SIGKILL, "lee", antes, true},
        {SIGKILL, "graba", antes + "Y=2\r\n", true},
        {SIGKILL, "graba sin poder deshacer", antes + "Y=2\r\n", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.luego) + (c.senal == SIGKILL ? " after SIGKILL" : " after SIGTERM")
                     + (c.cacheEnlace ? ", the copies' folder a link" : ""));
        testsupport::CarpetaParaOtroUsuario otro;
        ASSERT_TRUE(otro.valida());
        const QString carpeta = programaConIniPropio(otro, antes);
        const QString ruta = carpeta + QStringLiteral("/HQ742vt.INI");
        const QString cache = carpetaDe(otro.file(QStringLiteral("cache")));
        const QString temporal = carpetaDe(otro.file(QStringLiteral("temporal")));
        const QString ajena = carpetaDe(otro.file(QStringLiteral("ajena")));
        if (c.cacheEnlace)
            ASSERT_EQ(::symlink(QFile::encodeName(ajena).constData(),
                                QFile::encodeName(cache + QStringLiteral("/kelo-reescrituras")).constData()),
                      0);
        // Where the copy is kept while the rewrite lasts.
        const QString copias = c.cacheEnlace ? temporal + QStringLiteral("/kelo-reescrituras-%1").arg(kNadie)
                                             : cache + QStringLiteral("/kelo-reescrituras");
        const testsupport::Usuario nadie{kNadie, kNadie};
        const QString parado = otro.file(QStringLiteral("parado"));
        const QList<QPair<QString, QString>> entorno{{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta},
                                                     {QStringLiteral("XDG_CACHE_HOME"), cache},
                                                     {QStringLiteral("KELO_PRUEBA_TEMPORAL"), temporal}};
        auto escritor = testsupport::ArrancaPrueba(
            QStringLiteral("SuitelibTest.AnIniRewrittenInPlaceAndKilledHalfwayIsFoundWholeAfter"),
            entorno + QList<QPair<QString, QString>>{{QStringLiteral("KELO_PRUEBA_PAPEL"), QStringLiteral("escribe")},
                                                     {QStringLiteral("KELO_PRUEBA_PARADO"), parado},
                                                     {QStringLiteral("TMPDIR"), otro.path()}},
            &nadie);
        bool llego = false;
        for (QDeadlineTimer plazo(60000); !llego && !plazo.hasExpired();)
            llego = QFileInfo::exists(parado) || escritor->waitForFinished(5) || escritor->state() == QProcess::NotRunning;
        ASSERT_TRUE(QFileInfo::exists(parado)) << escritor->readAll().toStdString();
        // Ended there: the old lines and the new tail, and the copy kept.
        ASSERT_EQ(::kill(pid_t(escritor->processId()), c.senal), 0);
        ASSERT_TRUE(escritor->waitForFinished(60000));
        const QByteArray partido = testsupport::readFile(ruta);
        ASSERT_EQ(partido, antes + "iculo=7\r\n");
        EXPECT_EQ(copiasBajo(otro.path()).size(), 1);
        EXPECT_EQ(copiasBajo(copias).size(), 1);
        testsupport::CorreEnHijos(1, entorno + QList<QPair<QString, QString>>{{QStringLiteral("KELO_PRUEBA_PAPEL"),
                                                                               QString::fromLatin1(c.luego)}},
                                  &nadie, otro.path());
        EXPECT_EQ(testsupport::readFile(ruta), c.queda);
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
        EXPECT_EQ(copiasBajo(otro.path()), QStringList{});
        EXPECT_TRUE(QDir(ajena).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

// An INI file rewritten in place keeps a copy of its old and new content in
// the user's cache folder while it is written (see the test above). Where
// that folder cannot keep it (full, not his to write, its
// "kelo-reescrituras" another user's, a link or a FIFO, no home folder at
// all) the copy goes into a folder of his own in the temporary folder, and
// where that cannot keep it either the file is saved without it: the copy
// is a safety net, never a reason to refuse a setting. Each time the key is
// saved and read back with no box, nothing is left beside the file or in
// the copies' folders, and nothing is written where the copy has no
// business (another user's folder, what a link leads to).
TEST_F(SuitelibTest, AnIniRewrittenInPlaceIsSavedWhereverItsCopyCannotBeKept)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        const EntornoDelHijo entorno;
        ASSERT_NE(::geteuid(), 0u);
        const ClsIni ini;
        prompt::ScriptedPrompt sp;   // no box expected
        EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
        EXPECT_EQ(ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y")), QStringLiteral("2"));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    enum class Cache { Llena, SinPermiso, DeOtro, Enlace, Fifo, SinCasa, EnNingunLado };
    const struct {
        Cache cache;
        const char* que;
    } casos[] = {
        {Cache::Llena, "the cache folder full"},
        {Cache::SinPermiso, "a cache folder he may not write"},
        {Cache::DeOtro, "another user's kelo-reescrituras"},
        {Cache::Enlace, "kelo-reescrituras a link to a folder of his"},
        {Cache::Fifo, "kelo-reescrituras a FIFO"},
        {Cache::SinCasa, "no home folder"},
        {Cache::EnNingunLado, "neither the cache folder nor the temporary folder can keep it"},
    };
    const QByteArray antes = "[A]\r\nX=1\r\n";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        testsupport::CarpetaParaOtroUsuario otro;
        ASSERT_TRUE(otro.valida());
        const QString carpeta = programaConIniPropio(otro, antes);
        QString cache = otro.file(QStringLiteral("cache"));
        const QString copias = cache + QStringLiteral("/kelo-reescrituras");
        QList<QPair<QString, QString>> entorno{{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}};
        QString intacta;   // a folder the copy has no business in
        std::unique_ptr<testsupport::CarpetaChica> chica;
        switch (c.cache) {
        case Cache::Llena: {
            // A small file system of its own, made where the user reaches it.
            const testsupport::EnvScope t("TMPDIR", otro.path());
            chica = std::make_unique<testsupport::CarpetaChica>();
            if (!chica->montada())
                continue;   // no small file system here
            chica->llena(0);
            cache = chica->path();
            break;
        }
        case Cache::SinPermiso:
            carpetaDe(cache, 0, 0755);
            break;
        case Cache::DeOtro:
            carpetaDe(cache);
            intacta = carpetaDe(copias, 0, 0777);
            break;
        case Cache::Enlace:
            carpetaDe(cache);
            intacta = carpetaDe(otro.file(QStringLiteral("ajena")));
            ASSERT_EQ(::symlink(QFile::encodeName(intacta).constData(), QFile::encodeName(copias).constData()), 0);
            break;
        case Cache::Fifo:
        case Cache::EnNingunLado:
            carpetaDe(cache);
            ASSERT_TRUE(testsupport::creaFifo(copias));
            ASSERT_EQ(::chown(QFile::encodeName(copias).constData(), kNadie, kNadie), 0);
            if (c.cache == Cache::EnNingunLado)
                entorno.append({QStringLiteral("KELO_PRUEBA_TEMPORAL"), carpetaDe(otro.file(QStringLiteral("temporal")), 0, 0755)});
            break;
        case Cache::SinCasa:
            entorno.append({QStringLiteral("KELO_PRUEBA_HOME"), otro.file(QStringLiteral("no-esta"))});
            cache.clear();
            break;
        }
        if (!cache.isEmpty())
            entorno.append({QStringLiteral("XDG_CACHE_HOME"), cache});
        const testsupport::Usuario nadie{kNadie, kNadie};
        testsupport::CorreEnHijos(1, entorno, &nadie, otro.path());
        EXPECT_EQ(testsupport::readFile(carpeta + QStringLiteral("/HQ742vt.INI")), antes + "Y=2\r\n");
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
        EXPECT_EQ(copiasBajo(otro.path()), QStringList{});
        if (!intacta.isEmpty())
            EXPECT_TRUE(QDir(intacta).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        if (chica)
            EXPECT_EQ(copiasBajo(chica->path()), QStringList{});
    }
}
#endif

// An INI file on a file system that keeps no locks is written and read at
// once: no lock is waited for (none can be had), no box is shown, and every
// key is kept.
TEST_F(SuitelibTest, AnIniOnAFileSystemWithoutLocksIsWrittenWithoutWaiting)
{
    testsupport::CarpetaSinCerrojos sin;
    if (!sin.montada())
        GTEST_SKIP() << sin.porque().toStdString();
    ASSERT_TRUE(testsupport::writeFile(sin.file(QStringLiteral("HQ742vt.INI")), "[A]\r\nX=1\r\n"));
    testsupport::EnvScope app("KELO_APPDIR", sin.path());
    const ClsIni ini;
    prompt::ScriptedPrompt sp;   // no box expected
    const QDeadlineTimer plazo(60000);
    EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
    EXPECT_TRUE(ini.GrabaIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("3")));
    EXPECT_EQ(ini.LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("A"), QStringLiteral("Y")), QStringLiteral("2"));
    EXPECT_FALSE(plazo.hasExpired());
    EXPECT_EQ(testsupport::readFile(sin.file(QStringLiteral("HQ742vt.INI"))),
              QByteArray("[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n"));
    EXPECT_EQ(QDir(sin.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HQ742vt.INI")});
}

#ifdef Q_OS_LINUX
// The program's folder a group shares (2775): an INI file at whose name
// another account of the group put a link (to the user's private file) is
// never changed through it. The change is refused saying so; the private file
// and the link stay as they were. An INI file of the folder itself, another
// user's of the group that all may write, is changed as ever; in a folder of
// the user's own, a link at the INI file's name is followed as before.
TEST_F(SuitelibTest, AnIniInAGroupFolderIsNeverChangedThroughALinkThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives a folder to a group: only a privileged test can";
    const QByteArray antes = "[A]\r\nX=1\r\n";
    const QString grupo = dir_.file(QStringLiteral("grupo"));
    ASSERT_TRUE(testsupport::CarpetaConModo(grupo, 02775, ::geteuid(), testsupport::kOtroGrupo));
    const QString propio = dir_.write(QStringLiteral("privado/datos.txt"), antes);
    const QString enlace = grupo + QStringLiteral("/HQ742vt.INI");
    ASSERT_TRUE(QFile::link(propio, enlace));
    ASSERT_EQ(::lchown(QFile::encodeName(enlace).constData(), testsupport::kOtraCuenta, testsupport::kOtroGrupo), 0);
    const QString comun = dir_.write(QStringLiteral("grupo/comun.ini"), antes);
    ASSERT_EQ(::chown(QFile::encodeName(comun).constData(), testsupport::kOtraCuenta, testsupport::kOtroGrupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(comun).constData(), 0666), 0);
    const ClsIni ini;
    {
        const testsupport::EnvScope app("KELO_APPDIR", grupo);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: lo que hay con ese nombre es un enlace, y no se "
                                       "graba a través de él.")
                            .arg(enlace),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        EXPECT_FALSE(ini.GrabaIni(QStringLiteral("hq742vt.ini"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
        EXPECT_TRUE(ini.GrabaIni(QStringLiteral("comun.ini"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_EQ(testsupport::readFile(propio), antes);
    EXPECT_EQ(QFileInfo(enlace).symLinkTarget(), propio);
    EXPECT_EQ(testsupport::readFile(comun), antes + "Y=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(comun).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, testsupport::kOtraCuenta);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(QDir(grupo).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("HQ742vt.INI"), QStringLiteral("comun.ini")}));

    ASSERT_TRUE(QFile::link(propio, dir_.file(QStringLiteral("propio.ini"))));
    EXPECT_TRUE(ini.GrabaIni(QStringLiteral("propio.ini"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2")));
    EXPECT_EQ(testsupport::readFile(propio), antes + "Y=2\r\n");
    EXPECT_EQ(QFileInfo(dir_.file(QStringLiteral("propio.ini"))).symLinkTarget(), propio);
}
#endif
