/*
 * Exercises how an article's picture is stored and deleted, on real files in scratch folders.
 * GenerarMiniaturas takes a folder, a source picture, an article code and a number. It copies the
 * source under the code's name, writes five BMP thumbnails into thumbs0 to thumbs4, and hands back
 * the folder and the destination through its arguments. BorrarImagenArticulo then removes what was
 * stored for a code and number. Failures are checked through the returned value, the files left on
 * disk and, where a message is due, a ScriptedPrompt set up before the call. The last test covers
 * the path, name and size helpers with plain tables.
 */
#include "productweb/ImagenesArticulo.h"

#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "support/Fifo.h"
#include "support/CarpetaLimitada.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace productweb;

namespace {

QString foto(const testsupport::ScratchDir& d, const QString& nombre, int w, int h)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(QColor(10, 200, 30));
    const QString ruta = d.file(nombre);
    // The format is given apart from the name, so a file called foto.jpeg also holds PNG bytes. A
    // helper that returns a value cannot use ASSERT, so a failed save is recorded and the test
    // goes on.
    EXPECT_TRUE(i.save(ruta, "PNG"));
    return ruta;
}

// Asks the reader for the size without decoding the picture; a missing or unreadable file gives an
// invalid QSize, which equals none of the expected ones.
QSize tamano(const QString& ruta)
{
    return QImageReader(ruta).size();
}

TEST(ImagenesArticulo, ThumbnailSizes)
{
    // Each thumbnail keeps the picture's proportions inside a box and is never enlarged. 1000 x
    // 800 is held by the width (20 wide gives 20 * 0.8 = 16 high), 300 x 400 by the height (24
    // high gives 24 * 0.75 = 18 wide), and 10 x 10 stays as it is in all five. 24 x 27 shrinks
    // only for the first box: 27 * 20 / 24 is about 22.5, stored as 23.
    struct Caso {
        int w, h;
        QSize esperados[5];
    } casos[] = {
        {1000, 800, {{20, 16}, {60, 48}, {100, 80}, {200, 160}, {300, 240}}},
        {300, 400, {{18, 24}, {60, 80}, {90, 120}, {180, 240}, {270, 360}}},
        {10, 10, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}},
        {24, 27, {{20, 23}, {24, 27}, {24, 27}, {24, 27}, {24, 27}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.w).arg(c.h).toStdString());
        testsupport::ScratchDir d;
        const QString origen = foto(d, QStringLiteral("foto.png"), c.w, c.h);
        QString carpeta = d.path() + QStringLiteral("/Fotos");
        QString destino;
        ASSERT_TRUE(GenerarMiniaturas(carpeta, origen, QStringLiteral("A100"), 0, destino, true));
        // The folder argument is changed by the call: it comes back with a closing backslash. Both
        // returned paths use backslashes, while the file itself is found through ordinary slashes.
        EXPECT_EQ(carpeta, d.path() + QStringLiteral("/Fotos\\"));
        EXPECT_EQ(destino, d.path() + QStringLiteral("/Fotos\\A100.jpg"));
        // The picture is copied byte for byte and not converted, so A100.jpg holds the PNG data of
        // its source.
        EXPECT_EQ(testsupport::readFile(d.file(QStringLiteral("Fotos/A100.jpg"))), testsupport::readFile(origen));
        for (int i = 0; i < 5; ++i) {
            const QString m = d.file(QStringLiteral("Fotos/thumbs%1/A100.bmp").arg(i));
            EXPECT_EQ(tamano(m), c.esperados[i]) << i;
            // Bytes 28 and 29 of a BMP hold the bits per pixel, low byte first: 0x18 0x00 is 24.
            // The explicit length 2 keeps the zero byte, where a plain C string would end.
            EXPECT_EQ(testsupport::readFile(m).mid(28, 2), QByteArray("\x18\x00", 2)) << "24 bits per pixel";
        }
        EXPECT_EQ(QImageReader(d.file(QStringLiteral("Fotos/thumbs0/A100.bmp"))).format(), QByteArray("bmp"));
    }
}

TEST(ImagenesArticulo, RelativeFolderSameFileAndDeletion)
{
    testsupport::ScratchDir d;
    const QString origen = foto(d, QStringLiteral("foto.jpeg"), 120, 90);
    QString carpeta = QStringLiteral("Imagenes");
    QString destino;
    // The code has spaces around it on purpose: the stored picture's name is trimmed to A100.jpg,
    // but the thumbnails keep the code as given. The relative folder is resolved under the
    // program's folder, yet comes back relative.
    ASSERT_TRUE(GenerarMiniaturas(carpeta, origen, QStringLiteral(" A100 "), 0, destino, true));
    EXPECT_EQ(carpeta, QStringLiteral("Imagenes\\"));
    EXPECT_EQ(destino, QStringLiteral("Imagenes\\A100.jpg"));
    const QString app = vb::App::Path();
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("/Imagenes/A100.jpg")));
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("/Imagenes/thumbs4/ A100 .bmp")));
    // Saving again from the stored picture: nothing copied, thumbnails remade.
    QFile::remove(app + QStringLiteral("/Imagenes/thumbs2/A100.bmp"));
    EXPECT_TRUE(GenerarMiniaturas(carpeta, destino, QStringLiteral("A100"), 0, destino, true));
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("/Imagenes/thumbs2/A100.bmp")));
    // On a file system that tells upper from lower case, no file has this name, so success there
    // means the path is matched to the stored picture without regard to case.
    EXPECT_TRUE(GenerarMiniaturas(carpeta, app + QStringLiteral("/IMAGENES/a100.JPG"), QStringLiteral("A100"), 0, destino, true));

    // A further picture keeps its number in the name, not in the thumbnails.
    QString otro;
    ASSERT_TRUE(GenerarMiniaturas(carpeta, origen, QStringLiteral("A100"), 2, otro, false));
    EXPECT_EQ(otro, QStringLiteral("Imagenes\\A100_2.jpeg"));
    // An empty file with another extension: deleting number 0 has to take A100.png along with
    // A100.jpg, and leave A100_2.jpeg.
    QFile(app + QStringLiteral("/Imagenes/A100.png")).open(QIODevice::WriteOnly);

    BorrarImagenArticulo(QStringLiteral("Imagenes"), QStringLiteral("A100"), 0);
    const QDir imagenes(app + QStringLiteral("/Imagenes"));
    EXPECT_EQ(imagenes.entryList(QDir::Files), QStringList({QStringLiteral("A100_2.jpeg")}));
    // Thumbnails are deleted by the exact code: A100.bmp is gone from each folder, while the one
    // written for the code with spaces remains.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QDir(imagenes.filePath(QStringLiteral("thumbs%1").arg(i))).entryList(QDir::Files),
                  QStringList({QStringLiteral(" A100 .bmp")}));
    BorrarImagenArticulo(QStringLiteral("Imagenes"), QStringLiteral("A100"), 2);
    EXPECT_TRUE(imagenes.entryList(QDir::Files).isEmpty());
    // This folder lies under the program's path and not in the scratch folder, so it is removed
    // here; files left in it would upset the exact listings of the next run.
    QDir(app + QStringLiteral("/Imagenes")).removeRecursively();
}

TEST(ImagenesArticulo, MissingSourceUnreadablePictureAndUnsafeCodes)
{
    testsupport::ScratchDir d;
    QString carpeta = d.path() + QStringLiteral("/Fotos");
    QString destino;
    const QString falta = d.file(QStringLiteral("no-existe.jpg"));
    {
        // The expected text is built before the call, while carpeta still lacks the backslash that
        // GenerarMiniaturas can add to it.
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo cargar la imagen ") + falta + QStringLiteral("\r\nen ") + carpeta
                            + QStringLiteral("\\A100.jpg"),
                        prompt::vbOK, prompt::vbOKOnly);
        EXPECT_FALSE(GenerarMiniaturas(carpeta, falta, QStringLiteral("A100"), 0, destino, true));
        EXPECT_TRUE(sp.verify());
    }
    const QString basura = d.write(QStringLiteral("basura.jpg"), "esto no es una imagen");
    // The copy is made before the picture is decoded, so a file that is no image fails the call
    // and still leaves B1.jpg, without its thumbnail.
    EXPECT_FALSE(GenerarMiniaturas(carpeta, basura, QStringLiteral("B1"), 0, destino, true));
    EXPECT_TRUE(QFile::exists(d.file(QStringLiteral("Fotos/B1.jpg"))));
    EXPECT_FALSE(QFile::exists(d.file(QStringLiteral("Fotos/thumbs0/B1.bmp"))));

    const QString buena = foto(d, QStringLiteral("f.png"), 50, 50);
    // A code becomes part of a file name, so separators and an empty code are refused. With ../A1
    // the copy would land beside Fotos as A1.jpg, which the last check of this test looks for.
    for (const char* codigo : {"../A1", "a/b", "a\\b", ""}) {
        QString c = carpeta;
        EXPECT_FALSE(GenerarMiniaturas(c, buena, QString::fromLatin1(codigo), 0, destino, true)) << codigo;
    }
    QString vacia;
    EXPECT_FALSE(GenerarMiniaturas(vacia, buena, QStringLiteral("A1"), 0, destino, true));
    EXPECT_FALSE(QFile::exists(d.path() + QStringLiteral("/A1.jpg")));
}

// The picture's name comes from the user and the pictures folder from the
// settings: a FIFO (whose open waits for the other end) or a device where a
// picture is read or written is refused at once, and a file larger than any
// picture is not copied.
TEST(ImagenesArticulo, OnlyPlainFilesAreReadAndWritten)
{
    testsupport::ScratchDir d;
    QString carpeta = d.path() + QStringLiteral("/Fotos");
    QString destino;
    const QString enorme = d.write(QStringLiteral("enorme.png"), "\x89PNG\r\n\x1a\n");
    {
        QFile f(enorme);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One byte over the limit is the smallest size to refuse. The PNG signature at the start
        // stays, and the file is closed at the end of this block, before it is used as a source.
        ASSERT_TRUE(f.resize(vb::kTopeImagen + 1));
    }
    const QString buena = foto(d, QStringLiteral("buena.png"), 50, 40);
    QStringList fuentes{enorme};
#ifdef Q_OS_UNIX
    const QString tubo = d.file(QStringLiteral("tubo.png"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    // Reading /dev/zero never reaches an end, so a copy that ran until the end of its source would
    // not finish.
    fuentes << tubo << QStringLiteral("/dev/zero");
#endif
    for (const QString& fuente : fuentes) {
        SCOPED_TRACE(fuente.toStdString());
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo cargar la imagen ") + fuente + QStringLiteral("\r\nen ") + carpeta
                            + QStringLiteral("\\A100.jpg"),
                        prompt::vbOK, prompt::vbOKOnly);
        // Each round starts from a fresh copy, because the call can change its folder argument and
        // the expected messages are built from carpeta without a closing backslash.
        QString c = carpeta;
#ifdef Q_OS_UNIX
        EXPECT_FALSE(testsupport::sinEsperarA(
            tubo, [&] { return GenerarMiniaturas(c, fuente, QStringLiteral("A100"), 0, destino, true); }));
#else
        EXPECT_FALSE(GenerarMiniaturas(c, fuente, QStringLiteral("A100"), 0, destino, true));
#endif
        EXPECT_TRUE(sp.verify());
        EXPECT_FALSE(QFileInfo::exists(d.file(QStringLiteral("Fotos/A100.jpg"))));
    }
#ifdef Q_OS_UNIX
    // A FIFO where the copy goes: refused, with the same message and why.
    const QString tuboCopia = d.file(QStringLiteral("Fotos/A200.jpg"));
    // The test itself creates neither Fotos nor thumbs2 before placing a FIFO in them, so these
    // cases belong after the calls to GenerarMiniaturas above.
    ASSERT_TRUE(testsupport::creaFifo(tuboCopia));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo cargar la imagen ") + buena + QStringLiteral("\r\nen ") + carpeta
                            + QStringLiteral("\\A200.jpg: lo que hay con ese nombre no es un archivo."),
                        prompt::vbOK, prompt::vbOKOnly);
        QString c = carpeta;
        EXPECT_FALSE(testsupport::sinEsperarA(
            tuboCopia, [&] { return GenerarMiniaturas(c, buena, QStringLiteral("A200"), 0, destino, true); }));
        EXPECT_TRUE(sp.verify());
    }
    // A FIFO where a thumbnail goes: that one is not written, the others are.
    const QString tuboMiniatura = d.file(QStringLiteral("Fotos/thumbs2/A300.bmp"));
    ASSERT_TRUE(testsupport::creaFifo(tuboMiniatura));
    QString c = carpeta;
    EXPECT_TRUE(testsupport::sinEsperarA(
        tuboMiniatura, [&] { return GenerarMiniaturas(c, buena, QStringLiteral("A300"), 0, destino, true); }));
    // 50 x 40 fits the boxes of thumbs1 and thumbs3, so both keep the full size.
    EXPECT_EQ(tamano(d.file(QStringLiteral("Fotos/thumbs1/A300.bmp"))), QSize(50, 40));
    EXPECT_EQ(tamano(d.file(QStringLiteral("Fotos/thumbs3/A300.bmp"))), QSize(50, 40));
    // The FIFO is still in place and was not replaced by a regular file; QFileInfo looks at the
    // entry without opening it, so this check cannot block.
    EXPECT_FALSE(QFileInfo(tuboMiniatura).isFile());
#endif
}

// A picture that cannot be written where it goes (here past the process's
// file-size limit, midway through the copy) is told with the reason, and
// nothing of it is left there.
TEST(ImagenesArticulo, APictureThatCannotBeWrittenIsToldWithTheReason)
{
    testsupport::ScratchDir d;
    QString carpeta = d.path() + QStringLiteral("/Fotos");
    QString destino;
    QByteArray bytes(300 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((unsigned(i) * 7919u) >> 3);
    // Written before the limit is set, since its 300 KiB would exceed the 16 KiB allowed later.
    const QString grande = d.write(QStringLiteral("grande.png"), bytes);
    // Starts as true so that only the call's own result can satisfy the check below, which is made
    // once limite is gone.
    bool cargada = true;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo cargar la imagen ") + grande + QStringLiteral("\r\nen ") + carpeta
                            + QStringLiteral("\\A100.jpg: el archivo supera el tamaño que el sistema admite."),
                        prompt::vbOK, prompt::vbOKOnly);
        testsupport::LimiteDeTamano limite(16 * 1024);
        ASSERT_TRUE(limite.activo());
        cargada = GenerarMiniaturas(carpeta, grande, QStringLiteral("A100"), 0, destino, true);
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_FALSE(cargada);
    // Hidden files are listed too, so a leftover temporary file whose name begins with a dot would
    // also be noticed.
    EXPECT_EQ(QDir(d.file(QStringLiteral("Fotos"))).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(ImagenesArticulo, PathTables)
{
    // Relative entries go under the program's folder with forward slashes, while drive and server
    // paths keep their backslashes. An entry without a dot is taken as a folder and closed with a
    // separator: C:\Fotos gains one, C:\Fotos.2024 does not.
    const QString app = vb::App::Path() + QLatin1Char('/');
    struct Ruta {
        const char* entrada;
        QString esperada;
    } rutas[] = {
        {"AB", QString()},
        {"Imagenes", app + QStringLiteral("Imagenes/")},
        {"Imagenes\\a.jpg", app + QStringLiteral("Imagenes/a.jpg")},
        {"C:\\Fotos", QStringLiteral("C:\\Fotos\\")},
        {"\\\\servidor\\fotos\\a.jpg", QStringLiteral("\\\\servidor\\fotos\\a.jpg")},
        {"C:\\Fotos.2024", QStringLiteral("C:\\Fotos.2024")},
        {".\\fotos\\a.jpg", app + QStringLiteral("./fotos/a.jpg/")},
    };
    for (const Ruta& r : rutas)
        EXPECT_EQ(RutaAbsoluta(QString::fromLatin1(r.entrada)), r.esperada) << r.entrada;

    // In these rows a .jpeg ending is dropped, lower-case .jpg and .png endings stay, and the
    // other dots become underscores: foto.2.jpeg gives foto_2, and foto.JPG gives foto_JPG.
    struct Nombre {
        const char* entrada;
        const char* salida;
    } nombres[] = {
        {"foto.jpeg", "foto"}, {"foto.2.jpeg", "foto_2"}, {"foto.jpg", "foto.jpg"}, {"foto.2.png", "foto_2.png"},
        {"foto.JPG", "foto_JPG"}, {"12.345", "12_345"}, {"ABC", "ABC"}, {"", ""}, {"fotojpeg", "fotojpeg"},
    };
    for (const Nombre& n : nombres)
        EXPECT_EQ(NombreImagenSinExtension(QString::fromLatin1(n.entrada)), QString::fromLatin1(n.salida)) << n.entrada;

    float w = 0, h = 0;
    // The height lands just above 22.5 and not on it, so it becomes 23, as in the 24 x 27 row of
    // ThumbnailSizes, even where exact halves are rounded to the even number.
    AjustarMedidas(24, 27, 20, 24, w, h);
    EXPECT_EQ(w, 20.0f);
    EXPECT_GT(h, 22.5f);
    EXPECT_LT(h, 22.51f);
}

} // namespace
