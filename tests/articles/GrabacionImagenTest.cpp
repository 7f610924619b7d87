// Fitting the article's picture into the picture area, its temporary file,
// the download by barcode (against a local server) and the web search.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "articles/RegistroArticuloImagen.h"
#include "platform/vb/VbError.h"
#include "productweb/HttpSincrono.h"
#include "support/CarpetaLimitada.h"
#include "support/Fifo.h"
#include "support/ServidorPrueba.h"
#include "support/TestSupport.h"

using namespace articulos;

TEST(GrabacionImagen, AjustaProporcionDentroDelArea)
{
    struct Caso {
        float w, h, maxW, maxH, ancho, alto;
    } casos[] = {
        {4000, 1000, 2775, 2535, 2775, 693.75f},   // only the width exceeds
        {3000, 6000, 2775, 2535, 1267.5f, 2535},   // both: the height first (taller than wide)
        {5000, 5000, 2775, 2535, 2535, 2535},      // square: the width first, then the height
        {1000, 500, 2775, 2535, 1000, 500},        // fits: never enlarged
        {0, 0, 2775, 2535, 0, 0},
    };
    for (const Caso& c : casos) {
        float ancho = -1, alto = -1;
        AjustaProporcion(c.w, c.h, c.maxW, c.maxH, ancho, alto);
        EXPECT_FLOAT_EQ(ancho, c.ancho) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(alto, c.alto) << c.w << "x" << c.h;
    }
    // The square: the width is reduced first, to 2775, and then the height to 2535.
    float m = 5000, o = 5000;
    ReduceProporcion(m, o, 5000 - 2775);
    EXPECT_FLOAT_EQ(m, 2775);
    EXPECT_FLOAT_EQ(o, 2775);
    // Painted centred.
    EXPECT_EQ(EscalaImagen(4000, 1000, 2775, 2535), QRectF(0, (2535 - 693.75) / 2, 2775, 693.75));
    EXPECT_EQ(EscalaImagen(1000, 500, 2775, 2535), QRectF(887.5, 1017.5, 1000, 500));
}

TEST(GrabacionImagen, ArchivoTemporalYBusquedaWeb)
{
    EXPECT_EQ(ArchivoTemporalImagen(QStringLiteral("C:\\Kelo"), QStringLiteral("Imagenes\\"), QString()),
              QStringLiteral("C:\\Kelo\\Imagenes\\TMP_.jpg"));
    EXPECT_EQ(ArchivoTemporalImagen(QStringLiteral("/opt/kelo"), QStringLiteral("img/"), QStringLiteral("123")),
              QStringLiteral("/opt/kelo/img/TMP_123.jpg"));
    EXPECT_EQ(DireccionBusquedaWeb(QStringLiteral("https://buscador"), QStringLiteral("  yerba mate suave ")),
              QStringLiteral("https://buscador/search?q=yerba+mate+suave"));
    // Words are escaped: nothing typed can add a query key or leave the path.
    EXPECT_EQ(DireccionBusquedaWeb(QStringLiteral("https://buscador"), QStringLiteral("café&x=1 #2")),
              QStringLiteral("https://buscador/search?q=caf%C3%A9%26x%3D1+%232"));
}

TEST(GrabacionImagen, DescargaLaImagenDelCodigoDeBarras)
{
    testsupport::ScratchDir dir;
    QImage png(30, 20, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        png.save(&b, "PNG");
    }
    ServidorPrueba servidor([&](const QString& destino) {
        RespuestaPrueba r;
        if (destino == QLatin1String("/UPC/7790001.png"))
            r.cuerpo = bytes;
        else
            r.estado = 404;
        return r;
    });
    const QString tmp = dir.file(QStringLiteral("TMP_.jpg"));
    QSize leida;
    const auto muestra = [&](const QString& archivo) { leida = QImage(archivo).size(); };

    // Found: shown, the temporary file removed.
    DescargaImagen d = DescargarImagen(QStringLiteral("7790001"), {}, servidor.base(), tmp, muestra);
    EXPECT_TRUE(d.encontrada);
    EXPECT_EQ(d.mensaje, QStringLiteral("Imagen descargada con exito..."));
    EXPECT_EQ(leida, QSize(30, 20));
    EXPECT_FALSE(QFile::exists(tmp));

    // A blank box asks for the code; an empty answer downloads nothing.
    int preguntas = 0;
    d = DescargarImagen(QStringLiteral("  "), [&] { ++preguntas; return QString(); }, servidor.base(), tmp, muestra);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(d.mensaje, QStringLiteral("para descargar la imagen debe informar el codigo de barras..."));
    EXPECT_EQ(servidor.pedidos().size(), 1);

    // Not published: the message names the code; the code typed in the box reaches the path escaped.
    d = DescargarImagen(QString(), [] { return QStringLiteral("99/../x"); }, servidor.base(), tmp, muestra);
    EXPECT_FALSE(d.encontrada);
    EXPECT_EQ(d.codigo, QStringLiteral("99/../x"));
    EXPECT_EQ(d.mensaje, QStringLiteral("No se encontro la imagen para el Codigo 99/../x"));
    EXPECT_EQ(servidor.pedidos().last(), QStringLiteral("/UPC/99%2F..%2Fx.png"));

    // Found, but its file cannot be written: said so, by the file's name, and
    // nothing of it is left (not a picture cut short).
    const QString sinCarpeta = dir.file(QStringLiteral("no/existe/TMP_.jpg"));
    leida = QSize();
    d = DescargarImagen(QStringLiteral("7790001"), {}, servidor.base(), sinCarpeta, muestra);
    EXPECT_FALSE(d.encontrada);
    EXPECT_EQ(d.mensaje, QStringLiteral("No se pudo grabar el archivo %1: la carpeta no existe.")
                             .arg(QDir::toNativeSeparators(sinCarpeta)));
    EXPECT_EQ(leida, QSize());
    {
        testsupport::LimiteDeTamano limite(32);
        ASSERT_TRUE(limite.activo());
        d = DescargarImagen(QStringLiteral("7790001"), {}, servidor.base(), tmp, muestra);
    }
    EXPECT_FALSE(d.encontrada);
    EXPECT_EQ(d.mensaje, QStringLiteral("No se pudo grabar el archivo %1: el archivo supera el tamaño que el sistema admite.")
                             .arg(QDir::toNativeSeparators(tmp)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(GrabacionImagen, PegarEscribeUnMapaDeBitsBajoElNombreTemporal)
{
    testsupport::ScratchDir dir;
    QImage imagen(12, 8, QImage::Format_RGB32);
    imagen.fill(Qt::yellow);
    const QString tmp = dir.file(QStringLiteral("TMP_.jpg"));
    EXPECT_EQ(PegarImagen(imagen, tmp), tmp);
    QFile f(tmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    EXPECT_EQ(QImage(tmp, "BMP").size(), QSize(12, 8));
    // Nothing on the clipboard, or a folder that is not there: the caller's error report.
    EXPECT_THROW(PegarImagen(QImage(), tmp), vb::VbError);
    EXPECT_THROW(PegarImagen(imagen, dir.file(QStringLiteral("no/existe/TMP_.jpg"))), vb::VbError);
}

#ifdef Q_OS_UNIX
// The temporary name lies in the pictures folder of the settings: a FIFO
// there (whose open waits for a reader) is refused at once. The paste fails
// as for a file that cannot be written; the download finds no picture.
TEST(GrabacionImagen, UnFifoEnElNombreTemporalNoSeEspera)
{
    testsupport::ScratchDir dir;
    const QString tmp = dir.file(QStringLiteral("TMP_.jpg"));
    ASSERT_TRUE(testsupport::creaFifo(tmp));
    QImage imagen(12, 8, QImage::Format_RGB32);
    imagen.fill(Qt::yellow);
    const long error = testsupport::sinEsperarA(tmp, [&] {
        try {
            PegarImagen(imagen, tmp);
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0L;
    });
    EXPECT_EQ(error, 75);

    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        imagen.save(&b, "PNG");
    }
    ServidorPrueba servidor([&](const QString&) {
        RespuestaPrueba r;
        r.cuerpo = bytes;
        return r;
    });
    int mostradas = 0;
    // Called here, not on the watchdog's thread: the test server answers
    // from this thread's event loop.
    const DescargaImagen d =
        DescargarImagen(QStringLiteral("7790001"), {}, servidor.base(), tmp, [&](const QString&) { ++mostradas; });
    EXPECT_FALSE(d.encontrada);
    EXPECT_EQ(d.mensaje, QStringLiteral("No se pudo grabar el archivo %1: lo que hay con ese nombre no es un archivo.")
                             .arg(QDir::toNativeSeparators(tmp)));
    EXPECT_EQ(mostradas, 0);
}
#endif
