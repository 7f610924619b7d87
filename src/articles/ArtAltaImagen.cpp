// The article dialog's picture: the picture file shown fitted in its area,
// the buttons that choose, paste and remove it, the web search of the
// description, and the download of the picture published for the barcode.
// The picture service's and the web search's addresses are the settings
// URL_SERVICIO_IMAGENES (none by default: nothing is downloaded) and
// URL_BUSQUEDA_WEB (the public search page by default).
#include "articles/FrmArtAlta.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "articles/RegistroArticuloImagen.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsDialogo.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Screen.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/Strings.h"
#include "productweb/ImagenesArticulo.h"
#include "startup/config/Cfg.h"

namespace {

QString cfgImagen(const char* clave) { return Cfg(QString::fromLatin1(clave), nullptr, kGrupoDatos).trimmed(); }

} // namespace

void FrmArtAlta::MuestraImagen(const QImage& imagen, bool ajustada)
{
    if (imagen.isNull()) {
        PicLogo->clear();
        return;
    }
    const QSize area = PicLogo->size();
    QPixmap lienzo(area);
    lienzo.fill(Qt::white);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (ajustada) {
        const QRectF r = articulos::EscalaImagen(float(vb::pixelsToTwips(imagen.width())),
                                                 float(vb::pixelsToTwips(imagen.height())),
                                                 float(vb::pixelsToTwips(area.width())),
                                                 float(vb::pixelsToTwips(area.height())));
        p.drawImage(QRectF(r.x() / vb::TwipsPerPixel, r.y() / vb::TwipsPerPixel, r.width() / vb::TwipsPerPixel,
                           r.height() / vb::TwipsPerPixel),
                    imagen);
    } else {
        p.drawImage(QPointF(0, 0), imagen);
    }
    p.end();
    PicLogo->setPixmap(lienzo);
}

// "Buscar": a picture file chosen in the file dialog becomes the article's
// picture; cancelling changes nothing.
void FrmArtAlta::CmdBuscar1_Click()
{
    prompt::Ignora([&] {
        ClsDialogo d;
        d.Filtro = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico");
        d.Titulo = QStringLiteral("Buscar Archivos");
        d.IndiceFiltro = 1;
        d.ErrorAlCancelar = true;
        d.MostrarAbrir(this);
        const QString ruta = d.NombreArchivo.trimmed();
        if (ruta.isEmpty())
            return;
        if (QLineEdit* r = campo(QStringLiteral("RutaImagen")))
            r->setText(ruta);
        AsignarFoto(ruta);
    });
}

// "PEGAR": the clipboard's picture written to the temporary picture file,
// which becomes the article's picture.
void FrmArtAlta::CmdPegar_Click()
{
    vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e, QStringLiteral("CmdPegar_Click")); });
    QImage imagen;
    QString archivo;
    run([&] { imagen = QGuiApplication::clipboard()->image(); });
    run([&] {
        const QString nombre = productweb::NombreImagenSinExtension(texto(QStringLiteral("IdArticulo")).trimmed());
        archivo = articulos::ArchivoTemporalImagen(vb::App::Path(), mRutaImagenes, nombre);
    });
    run([&] { articulos::PegarImagen(imagen, archivo); });
    run([&] {
        if (QLineEdit* r = campo(QStringLiteral("RutaImagen")))
            r->setText(archivo);
    });
    run([&] { MuestraImagen(vb::LeeImagenRegular(vb::toLocalSeparators(archivo))); });
}

// "Quitar": the article has no picture any more (the file stays).
void FrmArtAlta::CmdQuitar1_Click()
{
    PicLogo->clear();
    PicLogo->setProperty("Archivo", QVariant());
    if (QLineEdit* r = campo(QStringLiteral("RutaImagen")))
        r->clear();
}

// "Google": the description searched on the web, in the desktop's browser.
void FrmArtAlta::CmdGoogle_Click()
{
    prompt::Ignora([&] {
        QString base = cfgImagen("URL_BUSQUEDA_WEB");
        if (base.isEmpty())
            base = QStringLiteral("https://www.google.com");
        gSistema().Ejecuta(this, QStringLiteral("open"),
                           articulos::DireccionBusquedaWeb(base, texto(QStringLiteral("Descripcion"))));
    });
}

void FrmArtAlta::DescargarImagen()
{
    // A pictures service that is not set up is not asked, and nothing is said of it.
    const QString base = cfgImagen("URL_SERVICIO_IMAGENES");
    if (base.isEmpty())
        return;
    lblMensaje->setText(QStringLiteral("Descargando imagen..."));
    QLineEdit* codigo = campo(QStringLiteral("Codigo"));
    const auto pide = [this] {
        return prompt::InputBox(QStringLiteral("Ingrese el codigo de barras"), QStringLiteral("Codigo de Barra"));
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const articulos::DescargaImagen d = articulos::DescargarImagen(
        codigo ? codigo->text() : QString(), pide, base,
        articulos::ArchivoTemporalImagen(vb::App::Path(), mRutaImagenes, texto(QStringLiteral("IdArticulo")).trimmed()),
        [this](const QString& archivo) { MuestraImagen(vb::LeeImagenRegular(archivo), false); });
    QApplication::restoreOverrideCursor();
    if (codigo && !d.codigo.isEmpty())
        codigo->setText(d.codigo);
    lblMensaje->setText(d.mensaje);
}
