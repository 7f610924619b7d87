// The article dialog's picture buttons on the real dialog: a chosen file
// fitted into the picture area (never enlarged), the paste into the
// temporary picture file, removal, the web search and the download without a
// configured picture service.
#include "ArticulosFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/suitelib/ClsDialogo.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/ArchivoRegular.h"
#include "support/Fifo.h"

namespace {

// The painted area of the picture box: the rectangle that is not white.
QRect pintado(const QLabel* l)
{
    const QImage i = l->pixmap().toImage();
    QRect r;
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x)
            if (i.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST_F(ArticulosTest, PictureButtonsChoosePasteRemoveAndSearch)
{
    FrmArtAlta& d = frm();
    const QSize area = d.PicLogo->size();
    // A wide picture is shrunk to the area's width, centred; a small one keeps its size.
    QImage ancha(area.width() * 2, area.height() / 2, QImage::Format_RGB32);
    ancha.fill(Qt::red);
    const QString archivoAncho = app_.file(QStringLiteral("ancha.png"));
    ASSERT_TRUE(ancha.save(archivoAncho));
    QImage chica(20, 10, QImage::Format_RGB32);
    chica.fill(Qt::blue);
    const QString archivoChico = app_.file(QStringLiteral("chica.png"));
    ASSERT_TRUE(chica.save(archivoChico));

    QString elegido = archivoAncho;
    ClsDialogo::hook() = [&](const QString& titulo, const QString& filtro) {
        EXPECT_EQ(titulo, QStringLiteral("Buscar Archivos"));
        EXPECT_EQ(filtro, QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico"));
        return elegido;
    };
    d.findChild<QPushButton*>(QStringLiteral("CmdBuscar1"))->click();
    EXPECT_EQ(f(QStringLiteral("RutaImagen"))->text(), archivoAncho);
    QRect r = pintado(d.PicLogo);
    EXPECT_EQ(r.width(), area.width());
    EXPECT_NEAR(r.height(), area.height() / 4, 1);
    EXPECT_NEAR(r.top(), (area.height() - r.height()) / 2, 1);
    elegido = archivoChico;
    d.findChild<QPushButton*>(QStringLiteral("CmdBuscar1"))->click();
    r = pintado(d.PicLogo);
    EXPECT_EQ(r.size(), QSize(20, 10));
    // Cancelling the file dialog changes nothing.
    elegido.clear();
    d.findChild<QPushButton*>(QStringLiteral("CmdBuscar1"))->click();
    EXPECT_EQ(f(QStringLiteral("RutaImagen"))->text(), archivoChico);
    ClsDialogo::hook() = {};

    // Paste: the clipboard's picture goes to TMP_<code>.jpg in the pictures folder.
    QDir(app_.path()).mkpath(QStringLiteral("Imagenes"));
    config(QStringLiteral("RutaImagenes"), QStringLiteral("Imagenes"));
    d.Form_Load();
    f(QStringLiteral("IdArticulo"))->setText(QStringLiteral("  A100 "));
    QApplication::clipboard()->setImage(chica);
    d.findChild<QPushButton*>(QStringLiteral("CmdPegar"))->click();
    const QString tmp = f(QStringLiteral("RutaImagen"))->text();
    EXPECT_TRUE(tmp.endsWith(QStringLiteral("Imagenes/TMP_A100.jpg"))) << tmp.toStdString();
    EXPECT_FALSE(QImage(tmp).isNull());

    // Remove: no picture, no path; the file stays.
    d.findChild<QPushButton*>(QStringLiteral("CmdQuitar1"))->click();
    EXPECT_TRUE(d.PicLogo->pixmap().isNull());
    EXPECT_TRUE(f(QStringLiteral("RutaImagen"))->text().isEmpty());
    EXPECT_TRUE(QFile::exists(tmp));

    // Web search of the description, in the desktop's browser.
    QStringList abiertos;
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        abiertos << p.target;
        return true;
    });
    f(QStringLiteral("Descripcion"))->setText(QStringLiteral(" yerba mate suave "));
    d.findChild<QPushButton*>(QStringLiteral("CmdGoogle"))->click();
    ClsSistema::setShellHandler({});
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("https://www.google.com/search?q=yerba+mate+suave")});

    // Without a picture service nothing is downloaded, and nothing is said of it.
    const QString antes = d.lblMensaje->text();
    d.DescargarImagen();
    EXPECT_EQ(d.lblMensaje->text(), antes);
}

// The picture's path comes from the article row or the user: a missing file,
// or a FIFO or a device there (whose open could wait for ever), empties the
// area at once with "No existe el archivo..."; a file larger than any
// picture is refused as one that holds no picture.
TEST_F(ArticulosTest, OnlyARegularPictureFileIsShown)
{
    FrmArtAlta& d = frm();
    QImage foto(20, 10, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    const QString buena = app_.file(QStringLiteral("buena.png"));
    ASSERT_TRUE(foto.save(buena));
    const QString enorme = app_.file(QStringLiteral("enorme.png"));
    ASSERT_TRUE(foto.save(enorme));
    {
        QFile f(enorme);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(vb::kTopeImagen + 1));
    }

    QStringList noEstan{app_.file(QStringLiteral("falta.png"))};
#ifdef Q_OS_UNIX
    const QString tubo = app_.file(QStringLiteral("tubo.png"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    noEstan << tubo << QStringLiteral("/dev/zero");
#endif
    for (const QString& ruta : noEstan) {
        SCOPED_TRACE(ruta.toStdString());
        d.AsignarFoto(buena);
        ASSERT_FALSE(d.PicLogo->pixmap().isNull());
        prompt::ScriptedPrompt sp;
#ifdef Q_OS_UNIX
        testsupport::sinEsperarAqui(tubo, [&] { d.AsignarFoto(ruta); });
#else
        d.AsignarFoto(ruta);
#endif
        EXPECT_TRUE(d.PicLogo->pixmap().isNull());
        EXPECT_EQ(d.PicLogo->toolTip(), QStringLiteral("No existe el archivo..."));
        EXPECT_TRUE(sp.verify());
    }

    d.AsignarFoto(buena);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("El archivo no contiene una imagen válida: ") + enorme, prompt::vbOK,
                    prompt::vbCritical, QStringLiteral("Aviso al operador!!!"));
    d.AsignarFoto(enorme);
    EXPECT_TRUE(d.PicLogo->pixmap().isNull());
    EXPECT_TRUE(sp.verify());
}
