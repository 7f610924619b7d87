// The command bar's properties, its refresh operation and its design-time
// settings (the property bag).
#include "ui/commandbar/BolsaPropiedades.h"
#include "ui/commandbar/ModUtilVekBar.h"
#include "ui/commandbar/UtilVek.h"

#include "platform/prompt/Prompt.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"

using prompt::Ignora;
using ui::RGB;

// ---- layout and look ------------------------------------------------------------------

void UtilVek::setEnabledBarra(const QVariant& v)
{
    const bool b = vb::CBool(v);
    pEnabled_ = b;
    // With the bar disabled no item may stay marked as hovered.
    if (!b)
        mHoverIndex = -1;
    Relayout();
    notifica("Enabled");
}

// ShowCaptions, MostrarTitulo and ConTitulo are three names for one field. Each setter announces
// only its own name, after the value is stored and the layout redone.
void UtilVek::setShowCaptions(bool v)
{
    pShowCaptions_ = v;
    Relayout();
    notifica("ShowCaptions");
}

void UtilVek::setMostrarTitulo(bool v)
{
    pShowCaptions_ = v;
    Relayout();
    notifica("MostrarTitulo");
}

void UtilVek::setConTitulo(const QVariant& v)
{
    pShowCaptions_ = vb::CBool(v);
    Relayout();
    notifica("ConTitulo");
}

// This flag also decides which colours EffectiveNormalColor and EffectiveActiveColor return.
void UtilVek::setSoloTitulo(bool v)
{
    pSoloTitulo_ = v;
    Relayout();
    notifica("SoloTitulo");
}

void UtilVek::setHorizontal(bool v)
{
    pHorizontal_ = v;
    // Choosing a direction by hand ends automatic orientation; setAutoOrientacion(true) is needed
    // to get it back.
    pAutoOrientacion_ = false;
    Relayout();
    notifica("Horizontal");
}

void UtilVek::setModoHorizontal(bool v)
{
    pHorizontal_ = v;
    pAutoOrientacion_ = false;
    Relayout();
    notifica("ModoHorizontal");
}

void UtilVek::setAutoOrientacion(bool v)
{
    pAutoOrientacion_ = v;
    Relayout();
    notifica("AutoOrientacion");
}

void UtilVek::setItemHeight(float v)
{
    // 480 is the smallest height accepted: 300 is stored as 480.
    pItemHeight_ = v < 480 ? 480 : v;
    Relayout();
    notifica("ItemHeight");
}

void UtilVek::setItemGap(float v)
{
    // Negative gaps are allowed down to -300; anything lower is raised to that limit.
    pItemGap_ = v < -300 ? -300 : v;
    Relayout();
    notifica("ItemGap");
}

void UtilVek::setButtonGap(float v)
{
    pItemGap_ = v < -300 ? -300 : v;
    Relayout();
    notifica("ButtonGap");
}

// Goes through setButtonGap, so two notifications follow: ButtonGap, then SeparacionBotones.
void UtilVek::setSeparacionBotones(float v)
{
    setButtonGap(v);
    notifica("SeparacionBotones");
}

void UtilVek::setTopOffset(float v)
{
    pTopOffset_ = v;
    Relayout();
    notifica("TopOffset");
}

// Another name for TopOffset; both names are announced, TopOffset first.
void UtilVek::setTopBotones(float v)
{
    setTopOffset(v);
    notifica("TopBotones");
}

void UtilVek::setGroupGap(float v)
{
    // Unlike the item gap, the group gap cannot be negative.
    pGroupGap_ = v < 0 ? 0 : v;
    Relayout();
    notifica("GroupGap");
}

void UtilVek::setGroupBreakAfterTag(const QString& v)
{
    // Kept trimmed and in capitals, the same case as the items' clave. GroupBreakTag writes this
    // field too.
    pGroupBreak_ = v.trimmed().toUpper();
    Relayout();
    notifica("GroupBreakAfterTag");
}

void UtilVek::setGroupBreakTag(const QString& v)
{
    pGroupBreak_ = v.trimmed().toUpper();
    Relayout();
    notifica("GroupBreakTag");
}

void UtilVek::setIconSize(float v)
{
    // Zero or less is ignored without any notification, whereas setIconPx turns such values into
    // 42.
    if (v <= 0)
        return;
    pIconSize_ = v;
    const int px = TwipsToPx(v);
    // A positive size too small to round to one pixel gives 42 pixels, while pIconSize_ keeps the
    // value as passed.
    pIconPx_ = px < 1 ? 42 : px;
    Relayout();
    notifica("IconSize");
}

void UtilVek::setIconPx(int v)
{
    pIconPx_ = v <= 0 ? 42 : v;
    // The twip size is derived again from the pixel size so that the two agree.
    pIconSize_ = PxToTwips(pIconPx_);
    Relayout();
    notifica("IconPx");
}

void UtilVek::setTamanoIcono(int v)
{
    setIconPx(v);
    notifica("TamanoIcono");
}

void UtilVek::setImageFolder(const QString& v)
{
    QString f = v.trimmed();
    // File names are appended directly to the folder, so it must end in a backslash. A blank
    // folder stays empty, and ResolveImageFolder then moves on to its fallbacks.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('\\');
    pImageFolder_ = f;
    // RefreshIcons searches the new folder for each item's files and ends with Relayout, so no
    // separate layout call is needed.
    RefreshIcons();
    notifica("ImageFolder");
}

void UtilVek::setDebugMode(bool v)
{
    pDebugMode_ = v;
    notifica("DebugMode");
}

void UtilVek::setContextUserName(const QString& v)
{
    pContextUser_ = v.trimmed();
    // The lookup reads the context fields, so the new user must be stored first. Applying the
    // result also replaces any colours set individually.
    ApplyColorStyle(LookupBarStyle());
    notifica("ContextUserName");
}

void UtilVek::setContextDbName(const QString& v)
{
    pContextDb_ = v.trimmed();
    ApplyColorStyle(LookupBarStyle());
    notifica("ContextDbName");
}

void UtilVek::setEstiloVSCode(bool v)
{
    pEstiloVSCode_ = v;
    // Turning the look on overwrites orientation, item height, gap, icon size and colours. Turning
    // it off clears only the flag and restores none of those values.
    if (v)
        AplicarEstiloVSCode(pShowCaptions_, pIconPx_);
    Relayout();
    notifica("EstiloVSCode");
}

void UtilVek::setEstilo(int v)
{
    ApplyColorStyle(NormalizeStyle(v));
    notifica("Estilo");
}

// The argument is ignored: the style comes from the lookup for the current user and database.
void UtilVek::setTheme(int)
{
    ApplyColorStyle(LookupBarStyle());
    notifica("Theme");
}

void UtilVek::setNormalBackColor(int v)
{
    pNormalBack_ = v;
    // The background may differ from the colour just stored: in title-only mode with style 2,
    // white is light and gives RGB(42, 42, 42).
    fondo_ = EffectiveNormalColor();
    Relayout();
    notifica("NormalBackColor");
}

void UtilVek::setActiveBackColor(int v)
{
    pActiveBack_ = v;
    Relayout();
    notifica("ActiveBackColor");
}

void UtilVek::setActiveBarColor(int v)
{
    pActiveBar_ = v;
    Relayout();
    notifica("ActiveBarColor");
}

void UtilVek::setImpresoraCheckable(bool v)
{
    pImpresoraCheckable_ = v;
    // An item that cannot be checked must not stay checked.
    if (!v)
        pImpresoraChecked_ = false;
    Relayout();
    notifica("ImpresoraCheckable");
}

void UtilVek::setImpresoraChecked(bool v)
{
    // Checking or unchecking is silently ignored until the item is checkable, so
    // ImpresoraCheckable has to be set first.
    if (!pImpresoraCheckable_)
        return;
    pImpresoraChecked_ = v;
    Relayout();
    notifica("ImpresoraChecked");
}

// Follows the same rule as the printer item: losing the checkable state also clears the check.
void UtilVek::setCompartirCheckable(bool v)
{
    pCompartirCheckable_ = v;
    if (!v)
        pCompartirChecked_ = false;
    Relayout();
    notifica("CompartirCheckable");
}

void UtilVek::setCompartirChecked(bool v)
{
    if (!pCompartirCheckable_)
        return;
    pCompartirChecked_ = v;
    Relayout();
    notifica("CompartirChecked");
}

void UtilVek::ActualizarBotones()
{
    // Each step has its own Ignora, so an error absorbed in one does not stop the next. The last
    // Relayout still runs when RefreshIcons ends before reaching its own.
    Ignora([&] { ApplyIniFont(); });
    Ignora([&] { RefreshIcons(); });
    Ignora([&] { Relayout(); });
}

// ---- design-time settings ----------------------------------------------------------------

namespace {

// Ties the prefix of the saved property names to an item key: "Nuevo" gives NuevoEnabled and
// NuevoVisible for the item NUEVO.
struct Boton {
    const char* nombre;
    const char* clave;
};

// The 23 standard buttons whose flags are saved, in order.
constexpr Boton kBotones[] = {
    {"Nuevo", "NUEVO"},       {"Borrar", "BORRAR"},
    {"Reporte", "REPORTE"},   {"Consultar", "CONSULTAR"},
    {"Planilla", "PLANILLA"}, {"Cancelar", "CANCELAR"},
    {"Grabar", "GRABAR"},     {"Cerrar", "CERRAR"},
    {"Cliente", "CLIENTE"},   {"Pedido", "PEDIDO"},
    {"Remito", "REMITO"},     {"Cajero", "CAJERO"},
    {"Caja", "CAJA"},         {"UnidadNegocio", "UNIDADNEGOCIO"},
    {"Importar", "IMPORTAR"}, {"ProcesarIA", "PROCESARIA"},
    {"Pantalla", "PANTALLA"}, {"Impresora", "IMPRESORA"},
    {"Compartir", "COMPARTIR"}, {"Ajustes", "AJUSTES"},
    {"Cambiar", "CAMBIAR"},   {"Change", "CHANGE"},
    {"Caus", "CAUS"},
};

QString L(const char* s) { return QString::fromLatin1(s); }

// Goes through CDbl so that numbers stored as text in the bag are converted too.
float aFloat(const QVariant& v)
{
    return float(vb::CDbl(v));
}

} // namespace

// Restores the bar in a fixed order: plain values, style colours, image folder, the dark look,
// then the items and their flags. Layout is suspended until the flags are in place, and the icons
// come last because they need both the folder and the items.
void UtilVek::ReadProperties(const BolsaPropiedades& b)
{
    auto lee = [&](const char* k, const QVariant& d) { return b.ReadProperty(L(k), d); };
    SuspendLayout();
    pEnabled_ = vb::CBool(lee("Enabled", true));
    pShowCaptions_ = vb::CBool(lee("ShowCaptions", true));
    pSoloTitulo_ = vb::CBool(lee("SoloTitulo", false));
    // Each alias takes the value read so far as its default, so the last name present wins. With
    // ShowCaptions true, MostrarTitulo absent and ConTitulo false, captions are off.
    pShowCaptions_ = vb::CBool(lee("MostrarTitulo", pShowCaptions_));
    pShowCaptions_ = vb::CBool(lee("ConTitulo", pShowCaptions_));
    pHorizontal_ = vb::CBool(lee("Horizontal", false));
    pHorizontal_ = vb::CBool(lee("ModoHorizontal", pHorizontal_));
    pAutoOrientacion_ = vb::CBool(lee("AutoOrientacion", true));
    pItemHeight_ = aFloat(lee("ItemHeight", 600));

    const float g1 = aFloat(lee("ItemGap", 30));
    // 32767 stands for "not saved". ButtonGap is preferred, then SeparacionBotones, then ItemGap.
    const float g2 = aFloat(lee("ButtonGap", 32767));
    float gap;
    if (g2 != 32767) {
        gap = g2;
    } else {
        const float g3 = aFloat(lee("SeparacionBotones", 32767));
        // An ItemGap of 30 is also the default for a missing entry and counts as 0, while a lone
        // ItemGap of 45 is used as it is.
        gap = g3 != 32767 ? g3 : (g1 == 30 ? 0 : g1);
    }
    pItemGap_ = gap < -300 ? -300 : gap;

    // TopOffset wins over TopBotones, and 10 is used when neither is saved.
    pTopOffset_ = aFloat(lee("TopOffset", lee("TopBotones", 10)));
    pGroupGap_ = aFloat(lee("GroupGap", 0));
    pGroupBreak_ = lee("GroupBreakAfterTag", lee("GroupBreakTag", QString())).toString().trimmed().toUpper();

    const float t = aFloat(lee("IconSize", 480));
    // IconSize only supplies the default for IconPx, which in turn supplies the default for
    // TamanoIcono. The twip size is then recomputed from the final pixel count.
    int p = int(vb::CDbl(lee("IconPx", TwipsToPx(t))));
    p = int(vb::CDbl(lee("TamanoIcono", p)));
    if (p <= 0)
        p = 42;
    pIconPx_ = p;
    pIconSize_ = PxToTwips(p);

    // The style and its colours come from the lookup, not from the values saved in the bag.
    pEstilo_ = LookupBarStyle();
    ApplyColorStyle(pEstilo_);
    fondo_ = EffectiveNormalColor();

    QString f = ModUtilVekBar::ReadIni(QStringLiteral("hq742vt.ini"), QStringLiteral("KeloGestion"),
                                       QStringLiteral("PathSistema"), vb::App::Path());
    // A PathSistema entry that exists but is blank falls back to the program's folder.
    if (f.trimmed().isEmpty())
        f = vb::App::Path();
    pImageFolder_ = ModUtilVekBar::AddBackslash(f) + QLatin1String("img_menu\\");

    pContextUser_ = lee("ContextUserName", QString()).toString();
    pContextDb_ = lee("ContextDbName", QString()).toString();
    pDebugMode_ = vb::CBool(lee("DebugMode", false));
    pEstiloVSCode_ = vb::CBool(lee("EstiloVSCode", false));
    pImpresoraCheckable_ = vb::CBool(lee("ImpresoraCheckable", true));
    pImpresoraChecked_ = vb::CBool(lee("ImpresoraChecked", false));
    pCompartirCheckable_ = vb::CBool(lee("CompartirCheckable", false));
    pCompartirChecked_ = vb::CBool(lee("CompartirChecked", false));

    // Has to come after ApplyColorStyle, which would otherwise replace the dark colours. It also
    // overrides the orientation, height, gap and icon size read above.
    if (pEstiloVSCode_)
        AplicarEstiloVSCode(pShowCaptions_, pIconPx_);

    // The items must exist before their flags can be set.
    EnsureDefaultItems();
    for (const Boton& bt : kBotones) {
        const QString k = L(bt.clave);
        // The current state is the default, so a button with no saved entry keeps the flags it
        // already has.
        SetItemEnabled(k, vb::CBool(b.ReadProperty(L(bt.nombre) + QLatin1String("Enabled"), ItemEnabled(k))));
        SetItemVisible(k, vb::CBool(b.ReadProperty(L(bt.nombre) + QLatin1String("Visible"), ItemVisible(k))));
    }
    Relayout();
    ResumeLayout();
    // Looks up the files in the folder worked out above, for the items now in place.
    RefreshIcons();
}

// Writes each value under all its alternative names, so whichever one the reader prefers carries
// the same setting.
void UtilVek::WriteProperties(BolsaPropiedades& b) const
{
    auto pon = [&](const char* k, const QVariant& v, const QVariant& d) { b.WriteProperty(L(k), v, d); };
    pon("Enabled", pEnabled_.toBool(), true);
    pon("ShowCaptions", pShowCaptions_, true);
    pon("SoloTitulo", pSoloTitulo_, false);
    pon("MostrarTitulo", pShowCaptions_, true);
    pon("ConTitulo", pShowCaptions_, true);
    pon("Horizontal", pHorizontal_, false);
    pon("ModoHorizontal", pHorizontal_, false);
    pon("AutoOrientacion", pAutoOrientacion_, true);
    pon("ItemHeight", pItemHeight_, 520.0f);
    pon("ItemGap", pItemGap_, 0.0f);
    // Keeps a gap of 30 intact: the reader takes it from ButtonGap, whereas 30 under ItemGap alone
    // would be read as 0.
    pon("ButtonGap", pItemGap_, 0.0f);
    pon("SeparacionBotones", pItemGap_, 0.0f);
    pon("TopOffset", pTopOffset_, 10.0f);
    pon("TopBotones", pTopOffset_, 10.0f);
    pon("GroupGap", pGroupGap_, 0.0f);
    pon("GroupBreakAfterTag", pGroupBreak_, QString());
    pon("GroupBreakTag", pGroupBreak_, QString());
    pon("IconSize", pIconSize_, 480.0f);
    pon("IconPx", pIconPx_, 32);
    pon("TamanoIcono", pIconPx_, 32);
    pon("Estilo", pEstilo_, 2);
    pon("Theme", pEstilo_, 2);
    pon("NormalBackColor", pNormalBack_, RGB(52, 52, 52));
    pon("ActiveBackColor", pActiveBack_, RGB(64, 64, 64));
    pon("ActiveBarColor", pActiveBar_, RGB(255, 255, 255));
    pon("ImageFolder", pImageFolder_, QString());
    pon("ContextUserName", pContextUser_, QString());
    pon("ContextDbName", pContextDb_, QString());
    pon("DebugMode", pDebugMode_, false);
    pon("EstiloVSCode", pEstiloVSCode_, false);
    pon("ImpresoraCheckable", pImpresoraCheckable_, true);
    pon("ImpresoraChecked", pImpresoraChecked_, false);
    pon("CompartirCheckable", pCompartirCheckable_, false);
    pon("CompartirChecked", pCompartirChecked_, false);
    // Button flags are written without a default, unlike the settings above.
    for (const Boton& bt : kBotones) {
        const QString k = L(bt.clave);
        // the writer spells the fourth name "consultar"
        const QString n = k == QLatin1String("CONSULTAR") ? QStringLiteral("consultar") : L(bt.nombre);
        b.WriteProperty(n + QLatin1String("Enabled"), ItemEnabled(k));
        b.WriteProperty(n + QLatin1String("Visible"), ItemVisible(k));
    }
}
