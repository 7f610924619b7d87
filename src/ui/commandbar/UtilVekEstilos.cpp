// The command bar's colour styles, colour arithmetic, caption font and fixed
// item sets.
#include "ui/commandbar/ModUtilVekBar.h"
#include "ui/commandbar/UtilVek.h"

#include "platform/prompt/Prompt.h"

using prompt::Ignora;
using ui::RGB;

namespace {

// Holds the five fixed colour styles, works out the colours the bar paints with, and fills the bar
// with ready-made item sets. A style number passes through NormalizeStyle before it indexes the
// table, and ApplyColorStyle copies the chosen row into the bar's colour fields. The Effective
// functions then decide, from the title-only flag and the lightness of those fields, whether the
// style's colour replaces the configured one. The loaders write items and their matching cells
// side by side, so both must be indexed alike.
struct ColoresEstilo {
    ui::OleColor normal, activo, barra;
};

// Styles 1 to 5.
constexpr ColoresEstilo kEstilos[5] = {
    {RGB(96, 138, 204), RGB(20, 78, 170), RGB(170, 205, 245)},
    {RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)},
    {RGB(160, 155, 135), RGB(130, 125, 105), RGB(70, 70, 70)},
    {RGB(135, 133, 150), RGB(105, 103, 125), RGB(35, 75, 150)},
    {RGB(122, 122, 122), RGB(88, 88, 88), RGB(212, 212, 212)},
};

// Red sits in the lowest byte and blue in the third, the reverse of Qt's QRgb, so a QRgb value
// passed here would swap red and blue.
int rojo(ui::OleColor c) { return c & 0xFF; }
int verde(ui::OleColor c) { return (c >> 8) & 0xFF; }
int azul(ui::OleColor c) { return (c >> 16) & 0xFF; }
int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One fixed item: its key, its caption and its tooltip, converted by L() when a set is loaded.
struct FilaFija {
    const char* clave;
    const char* titulo;
    const char* ayuda;
};

// The default set, in position order (its base icons are the same numbers).
constexpr FilaFija kPorDefecto[] = {
    {"NUEVO", "Nuevo", "Crear nuevo"},
    {"BORRAR", "Borrar", "Borrar actual"},
    {"REPORTE", "Reporte", "Abrir reportes / impresiones"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"PLANILLA", "Planilla", "Abrir planilla"},
    {"CANCELAR", "Cancelar", "Cancelar edicion en curso"},
    {"GRABAR", "Grabar", "Grabar cambios"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
    {"CLIENTE", "Cliente", "Seleccionar cliente"},
    {"PEDIDO", "Pedido", "Facturar desde pedido"},
    {"REMITO", "Remito", "Facturar desde remito"},
    {"CAJERO", "Caja", "Opciones de caja"},
    {"UNIDADNEGOCIO", "Unidad de Negocio", "Unidad de negocio"},
    {"IMPORTAR", "Importar", "Importar datos"},
    {"PROCESARIA", "Procesar con I.A.", "Procesar con inteligencia artificial"},
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"AJUSTES", "Ajustes", "Ajustes"},
};

// The report-window set.
constexpr FilaFija kReportes[] = {
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
};

constexpr FilaFija kMuestra[] = {
    {"FILES", "Files", "Explorador"},  {"SEARCH", "Search", "Busqueda"}, {"GIT", "Source", "Control de codigo"},
    {"RUN", "Run", "Run y debug"},     {"EXT", "Ext", "Extensiones"},    {"AI", "AI", "Asistente"},
};

// Reads each byte as one Latin-1 character, so table text must stay within ASCII: an accented
// letter saved as UTF-8 would come out as two characters.
QString L(const char* s) { return QString::fromLatin1(s); }

} // namespace

// Adds the same amount to each channel and stops at 0 and 255; a negative amount darkens. RGB(20,
// 78, 170) with 100 gives RGB(120, 178, 255), the blue being cut from 270.
UtilVek::OleColor UtilVek::ShadeColor(OleColor color, int amount)
{
    return RGB(ClampByte(rojo(color) + amount), ClampByte(verde(color) + amount), ClampByte(azul(color) + amount));
}

bool UtilVek::IsLightColor(OleColor color)
{
    // Weighted brightness with green counting most. The integer division drops the fraction and
    // the comparison is strict, so grey 204 is not light but grey 205 is.
    return (299 * rojo(color) + 587 * verde(color) + 114 * azul(color)) / 1000 > 204;
}

int UtilVek::NormalizeStyle(int style)
{
    // Any number outside 1 to 5 becomes 2, which keeps the "- 1" table lookups in range.
    return style >= 1 && style <= 5 ? style : 2;
}

UtilVek::OleColor UtilVek::StyleNormalColor() const
{
    return kEstilos[NormalizeStyle(pEstilo_) - 1].normal;
}

UtilVek::OleColor UtilVek::StyleActiveColor() const
{
    return kEstilos[NormalizeStyle(pEstilo_) - 1].activo;
}

UtilVek::OleColor UtilVek::EffectiveNormalColor() const
{
    // Only title-only mode replaces a light background with the style's colour; otherwise the
    // configured colour is returned unchanged.
    return pSoloTitulo_ && IsLightColor(pNormalBack_) ? StyleNormalColor() : pNormalBack_;
}

UtilVek::OleColor UtilVek::EffectiveActiveColor() const
{
    // Outside title-only mode the active item gets the same background as the others.
    if (!pSoloTitulo_)
        return pNormalBack_;
    // One light colour of the two is enough to switch to the style's active colour, so it goes
    // with the normal colour that may have been replaced too.
    return IsLightColor(pNormalBack_) || IsLightColor(pActiveBack_) ? StyleActiveColor() : pActiveBack_;
}

int UtilVek::LookupBarStyle() const
{
    // Set before the lookup, so style 2 remains if the lookup ends inside Ignora without
    // assigning.
    int estilo = 2;
    Ignora([&] { estilo = ModUtilVekBar::GetBarStyle(pContextUser_, pContextDb_); });
    return NormalizeStyle(estilo);
}

// Overwrites all three bar colours, so colours set one by one before this call are lost.
void UtilVek::ApplyColorStyle(int nStyle)
{
    const int estilo = NormalizeStyle(nStyle);
    pEstilo_ = estilo;
    pNormalBack_ = kEstilos[estilo - 1].normal;
    pActiveBack_ = kEstilos[estilo - 1].activo;
    pActiveBar_ = kEstilos[estilo - 1].barra;
    // Must follow the assignments above, because EffectiveNormalColor reads both pEstilo_ and
    // pNormalBack_.
    fondo_ = EffectiveNormalColor();
    Relayout();
}

void UtilVek::AplicarEstiloVSCode(bool MostrarTitulos, int TamIconoPx)
{
    (void)TamIconoPx;  // the dark style draws 42-pixel icons whatever it is given
    pEstiloVSCode_ = true;
    pHorizontal_ = false;
    // Automatic orientation is switched off along with the horizontal flag, so the vertical layout
    // is a fixed choice.
    pAutoOrientacion_ = false;
    pShowCaptions_ = MostrarTitulos;
    pItemHeight_ = pShowCaptions_ ? 520 : 600;
    pItemGap_ = 0;
    pIconPx_ = 42;
    // Pixels and twips describe the same icon box and have to be changed together.
    pIconSize_ = PxToTwips(42);
    pNormalBack_ = RGB(52, 52, 52);
    pActiveBack_ = RGB(74, 74, 74);
    pActiveBar_ = RGB(255, 255, 255);
    Relayout();
}

void UtilVek::ApplyIniFont()
{
    QString fuente = QStringLiteral("Segoe UI");
    Ignora([&] {
        // The section joins user and database in capitals, then "Font": user "ana" on "ventas"
        // reads [ANA_VENTASFont].
        const QString seccion = ModUtilVekBar::CurrentUserName().toUpper() + QLatin1Char('_') +
                                ModUtilVekBar::CurrentDbName().toUpper() + QLatin1String("Font");
        fuente = ModUtilVekBar::ReadIni(QStringLiteral("hq742vt.ini"), seccion, QStringLiteral("Font"),
                                        QStringLiteral("Segoe UI"))
                     .trimmed();
    });
    // An entry that is present but blank is empty after trimming, and the default given to ReadIni
    // may not cover that case.
    if (fuente.isEmpty())
        fuente = QStringLiteral("Segoe UI");
    // mCellsLoaded is the last index to handle, not a count, hence "<="; the size test guards a
    // shorter cell list.
    for (int i = 0; i <= mCellsLoaded && i < celdas_.size(); ++i)
        celdas_[i].fontName = fuente;
}

void UtilVek::AppendDefaultItem(const QString& key, const QString& caption, const QString& toolTip)
{
    // Room for index mCount has to exist before the count grows and items_[i] is written.
    EnsureItemCapacity(mCount);
    const int i = mCount;
    ++mCount;
    QString titulo = caption;
    // A caption already stored in the cell's tag wins over the one passed in. It has to be read
    // here, before the end of the method overwrites the tag.
    if (i < celdas_.size() && !celdas_.at(i).tag.trimmed().isEmpty())
        titulo = celdas_.at(i).tag.trimmed();
    Item& it = items_[i];
    it.tag = key;
    it.clave = key.toUpper();
    it.caption = titulo;
    it.toolTip = toolTip;
    it.visible = IsCoreKey(key);
    it.enabled = true;
    it.badge = 0;
    if (i < celdas_.size())
        celdas_[i].tag = caption;
}

void UtilVek::LoadDefaultItems()
{
    // AppendDefaultItem adds at mCount, so the old items must go first.
    ClearItems();
    for (const FilaFija& f : kPorDefecto)
        AppendDefaultItem(L(f.clave), L(f.titulo), L(f.ayuda));
    mActiveIndex = -1;
    Relayout();
}

void UtilVek::LoadDefaultItemsReportes()
{
    // Resets every slot up to and including mCapacity, then fills the first five directly, without
    // AppendDefaultItem; all five are visible, whatever IsCoreKey says of their keys.
    for (int i = 0; i <= mCapacity; ++i) {
        ResetItem(i);
        if (i >= 5)
            continue;
        const FilaFija& f = kReportes[i];
        Item& it = items_[i];
        it.tag = L(f.clave);
        it.clave = it.tag;
        it.caption = L(f.titulo);
        it.toolTip = L(f.ayuda);
        it.visible = true;
        it.enabled = true;
        it.badge = 0;
        if (i < celdas_.size())
            celdas_[i].tag = it.caption;
    }
    // Must match the number of kReportes rows and the limit of 5 in the loop.
    mCount = 5;
    mActiveIndex = -1;
    mHoverIndex = -1;
    Relayout();
}

void UtilVek::LoadVSCodeSample()
{
    ClearItems();
    for (const FilaFija& f : kMuestra)
        AddItem(L(f.clave), L(f.titulo), L(f.ayuda), false);
}
