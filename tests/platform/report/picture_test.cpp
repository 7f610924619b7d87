// Pictures of a report file: the name is resolved first (drive and share
// prefixes through [RutasReportes], letter case ignored) and the file found
// is taken only inside the report's folder, symbolic links followed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "platform/report/Definicion.h"
#include "platform/report/Errores.h"
#include "platform/report/RutasReporte.h"
#include "platform/suitelib/ClsIni.h"
#include "report_fixture.h"
#include "support/Fifo.h"
#include "support/Figuras.h"
#include "support/TestSupport.h"

using namespace report;

namespace {

// A 4 x 4 picture of one colour.
bool pinta(const QString& archivo, Qt::GlobalColor color)
{
    return testsupport::PintaPng(archivo, color);
}

// HQ742vt.INI in the application folder for the life of the object.
class IniRutas {
public:
    explicit IniRutas(const QByteArray& contenido) : ruta_(testsupport::appDir() + QStringLiteral("/HQ742vt.INI"))
    {
        testsupport::writeFile(ruta_, contenido);
        resetIni();
    }
    ~IniRutas()
    {
        QFile::remove(ruta_);
        resetIni();
    }

private:
    QString ruta_;
};

QString windows(const QString& ruta)
{
    return QString(ruta).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

TEST(ImagenDeReporte, ResolvesTheNameThenTakesOnlyFilesInsideTheReportFolder)
{
    testsupport::ScratchDir dir;
    const QString informes = dir.file(QStringLiteral("informes"));
    ASSERT_TRUE(pinta(informes + "/logo.png", Qt::red));
    ASSERT_TRUE(pinta(informes + "/Sub/Marca.png", Qt::green));
    const QString secreto = dir.file(QStringLiteral("afuera/secret.png"));
    ASSERT_TRUE(pinta(secreto, Qt::blue));
    ASSERT_TRUE(QFile::link(secreto, informes + "/enlace.png"));
    ASSERT_TRUE(QFile::link(informes + "/Sub/Marca.png", informes + "/dentro.png"));
    QFile grande(informes + "/grande.png");
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly) && grande.resize(kTopeImagen + 1));
    grande.close();
    const IniRutas ini("[RutasReportes]\r\nU:=" + informes.toUtf8() + "\r\n\\\\SERVIDOR\\Kelo=" + dir.path().toUtf8() + "\r\n");

    const struct {
        QString nombre;
        QColor color;   // invalid: no picture
    } casos[] = {
        {"logo.png", Qt::red},
        {"LOGO.PNG", Qt::red},
        {"sub\\marca.png", Qt::green},
        {"U:\\logo.png", Qt::red},
        {"u:\\SUB\\Marca.png", Qt::green},
        {"\\\\SERVIDOR\\Kelo\\Informes\\logo.png", Qt::red},
        {"dentro.png", Qt::green},
        // names that lead out of the folder, however they are written
        {"C:C:" + windows(secreto), QColor()},
        {"C:" + windows(secreto), QColor()},
        {secreto, QColor()},
        {"U:\\..\\afuera\\secret.png", QColor()},
        {"U:U:\\..\\afuera\\secret.png", QColor()},
        {"..\\afuera\\secret.png", QColor()},
        {"Sub/../../afuera/secret.png", QColor()},
        {"\\\\SERVIDOR\\Kelo\\afuera\\secret.png", QColor()},
        {"enlace.png", QColor()},
        {"/etc/passwd", QColor()},
        {"grande.png", QColor()},
        {"", QColor()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        const QImage i = ImagenDeReporte(informes, c.nombre);
        if (!c.color.isValid()) {
            EXPECT_TRUE(i.isNull());
            continue;
        }
        EXPECT_FALSE(i.isNull());
        if (!i.isNull())
            EXPECT_EQ(i.pixelColor(1, 1), c.color);
    }
}

#ifdef Q_OS_UNIX
TEST(ImagenDeReporte, AFifoIsRefusedWithoutWaitingForAWriter)
{
    testsupport::ScratchDir dir;
    const QString tubo = dir.file(QStringLiteral("tubo.png"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_TRUE(testsupport::sinEsperarA(tubo, [&] { return ImagenDeReporte(dir.path(), QStringLiteral("tubo.png")); })
                    .isNull());
    // A report file of that kind neither.
    const QString reporte = dir.file(QStringLiteral("tubo.rpt"));
    ASSERT_TRUE(testsupport::creaFifo(reporte));
    const long numero = testsupport::sinEsperarA(reporte, [&] {
        try {
            CargaReporte(reporte);
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0L;
    });
    EXPECT_EQ(numero, err::ArchivoNoEncontrado);
}
#endif

// Through the report printer: the picture the name maps to prints, the one
// outside the folder does not.
class ImagenEnReporte : public reporttest::ReporteTest {};

TEST_F(ImagenEnReporte, OnlyThePictureInsideTheFolderPrints)
{
    testsupport::ScratchDir otro;
    ASSERT_TRUE(pinta(dir.file("logo.png"), Qt::red));
    ASSERT_TRUE(pinta(otro.file("secret.png"), Qt::blue));
    const IniRutas ini("[RutasReportes]\r\nU:=" + dir.path().toUtf8() + "\r\n");
    escribeReporte("Logos.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "reportHeader": {"height": 40, "objects": [
        {"type": "image", "file": "U:\\LOGO.PNG", "x": 0, "y": 0, "w": 40, "h": 20},
        {"type": "image", "file": "C:C:)" + windows(otro.file("secret.png")).replace("\\", "\\\\").toUtf8() + R"(", "x": 0, "y": 20, "w": 40, "h": 20}]}})");
    const Documento d = rep.Arma("Logos", {""}, "");
    ASSERT_EQ(d.imagenes.size(), 1);
    EXPECT_EQ(d.imagenes.at(0).pixelColor(1, 1), QColor(Qt::red));
}

// A report read from a local copy of it (the voucher printing keeps copies of
// its forms under the temporary folder) stands for its source: the pictures
// are the ones beside the source, every message names the source, and a copy
// gone since is read from the source.
TEST_F(ImagenEnReporte, ACopyOfAReportStandsForItsSource)
{
    const QString fuente = dir.file("informes/Logo.rpt");
    const QString copia = dir.file("copias/Logo.rpt");
    ASSERT_TRUE(pinta(dir.file("informes/logo.png"), Qt::red));
    ASSERT_TRUE(pinta(dir.file("copias/logo.png"), Qt::blue));
    ASSERT_TRUE(pinta(dir.file("copias/solo.png"), Qt::blue));
    const QByteArray forma = R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "reportHeader": {"height": 40, "objects": [
        {"type": "text", "text": "Logo", "x": 0, "y": 30, "w": 40, "h": 5},
        {"type": "image", "file": "logo.png", "x": 0, "y": 0, "w": 40, "h": 20},
        {"type": "image", "file": "solo.png", "x": 50, "y": 0, "w": 40, "h": 20},
        {"type": "image", "file": "../copias/solo.png", "x": 100, "y": 0, "w": 40, "h": 20}]}})";
    ASSERT_TRUE(testsupport::writeFile(fuente, forma));
    ASSERT_TRUE(testsupport::writeFile(copia, forma));
    EXPECT_EQ(FuenteDeReporte(copia), copia);
    RegistraCopiaReporte(copia, fuente);
    EXPECT_EQ(FuenteDeReporte(copia), fuente);
    EXPECT_EQ(FuenteDeReporte(dir.file("copias/../copias/Logo.rpt")), fuente);
    EXPECT_EQ(FuenteDeReporte(fuente), fuente);
    EXPECT_EQ(FuenteDeReporte("U:\\Reportes\\Logo.rpt"), "U:\\Reportes\\Logo.rpt");

    const Documento d = rep.Arma(copia, {""}, "");
    ASSERT_EQ(d.imagenes.size(), 1);
    EXPECT_EQ(d.imagenes.at(0).pixelColor(1, 1), QColor(Qt::red));

    const auto error = [&](const QString& reporte) {
        try {
            rep.Arma(reporte, {""}, "");
        } catch (const vb::VbError& e) {
            return QString::number(e.number()) + " " + e.description();
        }
        return QString();
    };
    ASSERT_TRUE(testsupport::writeFile(copia, "no es un reporte"));
    EXPECT_EQ(error(copia), "20500 formato de reporte no reconocido: " + fuente);
    ASSERT_TRUE(testsupport::writeFile(copia, R"({"format": "kelo-report", "version": 1, "page": {"size": "A0"}})"));
    EXPECT_EQ(error(copia), "20501 reporte con errores: " + fuente + ": miembro \"page.size\" no válido");

    // The copy gone: the source is read.
    ASSERT_TRUE(QFile::remove(copia));
    EXPECT_EQ(rep.ArchivoReporte(copia), fuente);
    EXPECT_EQ(rep.Arma(copia, {""}, "").textos(), QStringList{"Logo"});
    ASSERT_TRUE(QFile::remove(fuente));
    EXPECT_EQ(error(copia), "53 No se encuentra el reporte: " + fuente);
}
