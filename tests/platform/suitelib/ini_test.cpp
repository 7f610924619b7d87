#include "SuitelibFixture.h"

#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Text1252.h"
#include "support/CarpetaLimitada.h"
#include "support/Fifo.h"
#include "platform/prompt/ScriptedPrompt.h"

#include <QDir>
#include <QFile>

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
// waits for a writer.
TEST_F(SuitelibTest, AnIniThatIsNoRegularFileReadsAsMissing)
{
    ClsIni ini;
    const QString tubo = dir_.file(QStringLiteral("hq742vt.ini"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_EQ(testsupport::sinEsperarA(tubo, [&] { return ini.LeeIni(QStringLiteral("HQ742VT.INI"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")); }),
              QStringLiteral("def"));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return ini.GrabaIni(QStringLiteral("hq742vt.ini"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")); }));
    QFile::remove(tubo);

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
