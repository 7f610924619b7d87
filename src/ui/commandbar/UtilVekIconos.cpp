// The command bar's item icons: the icon folder and its fallbacks, the three
// files of an item, the picture of the item's state scaled into its icon box.
//
// The control's own icon set is embedded under ":/img_menu/" (":\img_menu\"
// in the suite's notation): it is taken when neither the configured folder
// nor an icon folder of the program's folder exists.
#include "ui/commandbar/UtilVek.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cmath>

#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Screen.h"
#include "ui/UiSupport.h"
#include "ui/commandbar/ModUtilVekBar.h"

namespace {

const QString kPropios = QStringLiteral(":\\img_menu\\");

// A name of the control's own set (embedded in the program), as a local path.
bool esPropio(const QString& ruta)
{
    return ruta.startsWith(QLatin1Char(':'));
}

// A folder or file name as the suite wrote it, as a local path.
QString local(const QString& suitePath)
{
    if (esPropio(suitePath)) {
        QString p = suitePath;
        return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return ui::detail::rutaLocal(suitePath);
}

QString NormalizeFolder(const QString& folder)
{
    QString f = folder.trimmed();
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('\\');
    return f;
}

bool FolderExists(const QString& folder)
{
    const QString f = NormalizeFolder(folder);
    if (f.isEmpty())
        return false;
    return QFileInfo(local(f)).isDir();
}

bool FileExists(const QString& file)
{
    return !file.trimmed().isEmpty() && QFileInfo(local(file)).isFile();
}

QString IconFileName(const QString& folder, const QString& key)
{
    if (folder.trimmed().isEmpty() || key.trimmed().isEmpty())
        return QString();
    const QString n = folder + key + QLatin1String(".png");
    return FileExists(n) ? n : QString();
}

QString IconVariantFileName(const QString& folder, const QString& key, const QString& variant)
{
    if (folder.trimmed().isEmpty() || key.trimmed().isEmpty() || variant.trimmed().isEmpty())
        return QString();
    const QString n = folder + key + QLatin1Char('_') + variant.toLower() + QLatin1String(".png");
    return FileExists(n) ? n : QString();
}

// The first existing one of the folder's icon sub-folders, or "".
QString subcarpetaIconos(const QString& base)
{
    for (const char* sub : {"img_menu", "imagenes\\img_menu", "images\\img_menu"}) {
        const QString f = base + QLatin1String(sub);
        if (FolderExists(f))
            return f + QLatin1Char('\\');
    }
    return QString();
}

} // namespace

float UtilVek::PxToTwips(int px)
{
    return float(px) * vb::TwipsPerPixel;
}

int UtilVek::TwipsToPx(float twips)
{
    return int(std::nearbyint(double(twips) / vb::TwipsPerPixel));  // halves to even
}

int UtilVek::BaseIconIndex(const QString& key)
{
    static const QList<QStringList> tabla = {
        {"NUEVO"},
        {"BORRAR"},
        {"REPORTE"},
        {"CONSULTAR"},
        {"PLANILLA"},
        {"CANCELAR"},
        {"GRABAR"},
        {"CERRAR"},
        {"CLIENTE"},
        {"PEDIDO"},
        {"REMITO"},
        {"CAJERO", "CAJA"},
        {"UNIDADNEGOCIO", "UNIDAD DE NEGOCIO", "CAMBIAR", "CHANGE"},
        {"IMPORTAR"},
        {"PROCESARIA", "PROCESAR IA", "PROCESAR CON IA", "PROCESAR CON I.A."},
        {"PANTALLA"},
        {"IMPRESORA"},
        {"COMPARTIR"},
        {"AJUSTES"},
    };
    const QString k = key.trimmed().toUpper();
    for (int n = 0; n < tabla.size(); ++n)
        if (tabla.at(n).contains(k))
            return n;
    return -1;
}

QString UtilVek::ResolveImageFolder() const
{
    if (FolderExists(pImageFolder_))
        return NormalizeFolder(pImageFolder_);
    // the control is part of the program: its module folder is the program's
    const QString sub = subcarpetaIconos(ModUtilVekBar::AddBackslash(vb::App::Path()));
    if (!sub.isEmpty())
        return sub;
    // the control's own set stands in for the bare program folder
    return kPropios;
}

void UtilVek::BuscarIconos(int i, const QString& folder)
{
    Item& it = items_[i];
    const QString k = it.tag.toUpper();
    it.iconFile = IconFileName(folder, k);
    it.iconOverFile = IconVariantFileName(folder, k, QStringLiteral("over"));
    it.iconDisFile = IconVariantFileName(folder, k, QStringLiteral("dis"));
    LoadItemIcon(i);
}

void UtilVek::RefreshIcons()
{
    const QString folder = ResolveImageFolder();
    for (int i = 0; i < mCount; ++i)
        BuscarIconos(i, folder);
    Relayout();
}

void UtilVek::LoadIconsFromFolder(const QString& zFolder)
{
    pImageFolder_ = NormalizeFolder(zFolder);
    RefreshIcons();
}

void UtilVek::LoadItemIcon(int i)
{
    if (i < 0 || i >= mCount)
        return;
    Item& it = items_[i];
    const QString n = it.iconFile.trimmed();
    if (n.isEmpty() || !FileExists(n)) {
        it.hasFileIcon = false;
        SetBaseIcon(i);
        return;
    }
    it.hasFileIcon = true;
    celdas_[i].imagen = QImage();
    RenderItemIcon(i);
}

void UtilVek::SetBaseIcon(int i)
{
    // The base icons of the design are empty pictures: the cell shows only
    // its background.
    if (i >= 0 && i < celdas_.size())
        celdas_[i].imagen = QImage();
}

QString UtilVek::IconFileForState(int i) const
{
    const Item& it = at(i);
    const bool e = it.enabled && barraHabilitada();
    if (!it.iconDisFile.trimmed().isEmpty() && !e)
        return it.iconDisFile;
    if (!it.iconOverFile.trimmed().isEmpty() && e && (i == mHoverIndex || i == mActiveIndex))
        return it.iconOverFile;
    return it.iconFile;
}

void UtilVek::RenderItemIcon(int i)
{
    if (i < 0 || i >= mCount || !items_.at(i).hasFileIcon)
        return;
    QString n = IconFileForState(i);
    if (n.trimmed().isEmpty())
        n = items_.at(i).iconFile;
    if (n.trimmed().isEmpty())
        return;
    celdas_[i].imagen = QImage();
    // every picture format the reader knows goes the PNG way: scaled down to
    // the box, never up, centred
    DrawPngScaled(i, n, PxToTwips(pIconPx_), PxToTwips(pIconPx_));
}

bool UtilVek::DrawPngScaled(int i, const QString& file, float width, float height)
{
    if (i < 0 || i > mCapacity || i >= celdas_.size() || !FileExists(file))
        return false;
    // A file of a folder is read from the opened file, so what stands at the
    // name can be no FIFO or device even if swapped in after the check above;
    // the control's own set is part of the program and is read as such.
    const QString ruta = local(file);
    const QImage img = esPropio(ruta) ? QImage(ruta) : vb::LeeImagenRegular(ruta);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return false;
    Celda& c = celdas_[i];
    const int areaW = TwipsToPx(float(c.icon.rect.width()));
    const int areaH = TwipsToPx(float(c.icon.rect.height()));
    int pedidoW = TwipsToPx(width);
    int pedidoH = TwipsToPx(height);
    if (pedidoW < 1)
        pedidoW = areaW;
    if (pedidoH < 1)
        pedidoH = areaH;
    if (areaW <= 0 || areaH <= 0)
        return false;
    double w = img.width();
    double h = img.height();
    if (w > pedidoW || h > pedidoH) {
        double f = pedidoW / w;
        if (h * f > pedidoH)
            f = pedidoH / h;
        w *= f;
        h *= f;
    }
    const int dw = std::max(1, int(std::lround(w)));
    const int dh = std::max(1, int(std::lround(h)));
    const int x = std::max(0, (areaW - dw) / 2);
    const int y = std::max(0, (areaH - dh) / 2);
    c.imagen = (dw == img.width() && dh == img.height())
                   ? img.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                   : img.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    c.imagenRect = QRectF(PxToTwips(x), PxToTwips(y), PxToTwips(dw), PxToTwips(dh));
    return true;
}
