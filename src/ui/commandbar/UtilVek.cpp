// The command bar: item model, item operations, clicks, hover and keys.
#include "ui/commandbar/UtilVek.h"

#include <QKeyEvent>

#include "platform/prompt/Prompt.h"
#include "platform/vb/Format.h"
#include "platform/vb/KeyCodes.h"
#include "platform/vb/VbError.h"

using prompt::Ignora;

// Registers the embedded icon set. Q_INIT_RESOURCE has to be expanded outside a namespace, hence a
// static function at global scope. The call matters when the resources come from a static library,
// where their own start-up code may be dropped by the linker.
static void cargaIconosIntegrados()
{
    // The initializer of the static runs once per process, however many bars are created.
    static const bool hecho = [] {
        Q_INIT_RESOURCE(iconos);
        return true;
    }();
    (void)hecho;
}

namespace {

// The largest bound of the item arrays: positions are 16-bit, and the next
// growth step (2 x 19455 + 1) would pass 32767.
constexpr int kCapacidadMaxima = 19455;
// Caption font size of the design's first caption.
constexpr float kFuenteDiseno = 8.25f;

// The common form for comparing keys: AddItem stores the tag trimmed and in upper case, so a
// lookup of " nuevo " finds NUEVO.
QString clave(const QString& key)
{
    return key.trimmed().toUpper();
}

} // namespace

// Registers the icons first, then prepares storage, font and layout; InitProperties comes last
// because the default items need that storage.
UtilVek::UtilVek(QWidget* parent) : QWidget(parent)
{
    cargaIconosIntegrados();
    // Without tracking, Qt reports mouse moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Tells Qt not to erase the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // creation
    EnsureItemCapacity(18);
    EnsureItemCells(mCapacity);
    ApplyIniFont();
    Relayout();
    // a new instance placed on a form
    InitProperties();
}

UtilVek::~UtilVek() = default;

// Gives the settings their new-instance values; the context user and database are left as they
// are. The colour style is looked up and applied before LoadDefaultItems, so it is in place when
// the items come.
void UtilVek::InitProperties()
{
    EnsureItemCapacity(18);
    pItemHeight_ = 520;
    pTopOffset_ = 10;
    pItemGap_ = 0;
    pGroupGap_ = 0;
    pGroupBreak_.clear();
    pIconPx_ = 42;
    pIconSize_ = PxToTwips(42);
    pShowCaptions_ = true;
    pSoloTitulo_ = false;
    pHorizontal_ = false;
    pAutoOrientacion_ = true;
    mActiveIndex = -1;
    mHoverIndex = -1;
    pEstilo_ = NormalizeStyle(LookupBarStyle());
    ApplyColorStyle(pEstilo_);
    pImageFolder_.clear();
    pDebugMode_ = false;
    pEstiloVSCode_ = false;
    pEnabled_ = true;
    pImpresoraCheckable_ = true;
    pImpresoraChecked_ = false;
    pCompartirCheckable_ = false;
    pCompartirChecked_ = false;
    LoadDefaultItems();
}

// An index outside the storage yields a shared blank item instead of failing. That item is hidden
// but enabled: VisibleAt(-1) is false while EnabledAt(-1) is true.
const UtilVek::Item& UtilVek::at(int i) const
{
    static const Item vacio;
    return i >= 0 && i < items_.size() ? items_.at(i) : vacio;
}

bool UtilVek::barraHabilitada() const
{
    return pEnabled_.toBool();
}

// ---- capacity and cells --------------------------------------------------------------

void UtilVek::EnsureItemCapacity(int needed)
{
    // The argument is the highest index that must be usable, not a count.
    if (needed < 0)
        return;
    if (mCapacity <= 0) {
        const int bound = needed < 19 ? 18 : needed;
        if (bound > kCapacidadMaxima)
            throw vb::err::overflow();
        // Bounds are inclusive, so a bound of 18 needs 19 records.
        items_.resize(bound + 1);
        mCapacity = bound;
        EnsureItemCells(bound);
        for (int i = 0; i <= bound; ++i)
            ResetItem(i);
        return;
    }
    if (mCapacity >= needed)
        return;
    int bound = mCapacity;
    // The bound grows 18, 37, 75, 151 and so on up to 19455. It stays in a local until it
    // suffices, so an overflow error leaves the arrays as they were.
    while (bound < needed) {
        if (2 * bound + 1 > 32767)
            throw vb::err::overflow();
        bound = 2 * bound + 1;
    }
    const int antes = mCapacity;
    items_.resize(bound + 1);
    mCapacity = bound;
    // This hides the existing cells too, so a layout has to follow a growth; AddItem runs one.
    EnsureItemCells(bound);
    // Items already in use keep their data; just the new positions are blanked.
    for (int i = antes + 1; i <= bound; ++i)
        ResetItem(i);
}

void UtilVek::EnsureItemCells(int upper)
{
    if (upper < 0)
        upper = 18;
    // A request equal to the loaded bound still goes on, which hides the cells again; a smaller
    // one changes nothing.
    if (upper < mCellsLoaded)
        return;
    const int antes = celdas_.size();
    if (upper + 1 > antes) {
        Celda modelo;
        if (antes > 0) {
            // a loaded element copies the design element 0
            modelo.fontName = celdas_.at(0).fontName;
            // The size is copied but not the origin, since placing the cell is the layout's work.
            modelo.pic.rect = QRectF(0, 0, celdas_.at(0).pic.rect.width(), celdas_.at(0).pic.rect.height());
        } else {
            modelo.pic.rect = QRectF(0, 0, 840, 720);
        }
        celdas_.resize(upper + 1, modelo);
    }
    for (int i = 0; i <= upper; ++i) {
        Celda& c = celdas_[i];
        c.pic.visible = c.bar.visible = c.text.visible = c.badge.visible = c.icon.visible = false;
        c.picBorder = false;
        c.wordWrap = false;
        c.badgeOpaque = true;
    }
    // A size set earlier stays; the design size fills in while none is known.
    if (mBaseFontSize <= 0)
        mBaseFontSize = kFuenteDiseno;
    // This is the highest index loaded, not the number of cells.
    mCellsLoaded = upper;
}

void UtilVek::ResetItem(int i)
{
    if (i >= 0 && i < items_.size())
        items_[i] = Item();
}

// Restyles and redraws the records of one item without a new layout, then schedules the paint.
// Index -1 and hidden items are ignored, so callers can pass a former active or hover index
// unchecked.
void UtilVek::RepaintItem(int i)
{
    if (i < 0 || i >= mCount || !items_.at(i).visible)
        return;
    ApplyItemStyle(i);
    PaintItem(i);
    update();
}

// ---- items -------------------------------------------------------------------------

int UtilVek::FindItem(const QString& key) const
{
    const QString k = clave(key);
    // A blank key names no item.
    if (k.isEmpty())
        return -1;
    for (int i = 0; i < mCount; ++i)
        if (items_.at(i).clave == k)
            return i;
    return -1;
}

// Blanks the whole storage but keeps its capacity for the next fill. The check states of IMPRESORA
// and COMPARTIR live outside the items and are not cleared here.
void UtilVek::ClearItems()
{
    for (int i = 0; i <= mCapacity; ++i)
        ResetItem(i);
    mCount = 0;
    mActiveIndex = -1;
    mHoverIndex = -1;
    Relayout();
}

// Adds an item, or updates the one with the same key in place: it keeps its position, badge,
// attention and enabled state, takes the new texts and becomes visible again.
bool UtilVek::AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip, bool bCheckable)
{
    if (BTag.trimmed().isEmpty())
        return false;
    int i = FindItem(BTag);
    const bool nuevo = i < 0;
    if (nuevo) {
        // The new index equals the old count, so growth comes with the twentieth item: index 19
        // exceeds the bound 18, and the bound becomes 37.
        EnsureItemCapacity(mCount);
        i = mCount;
        ++mCount;
    }
    // Taken after the growth, since resizing may move the array.
    Item& it = items_[i];
    it.tag = BTag.trimmed();
    it.clave = it.tag.toUpper();
    it.caption = BCaption;
    it.toolTip = BToolTip.trimmed().isEmpty() ? BCaption : BToolTip;
    it.visible = true;
    if (nuevo)
        it.enabled = true;
    BuscarIconos(i, ResolveImageFolder());
    Relayout();
    // This goes through the setter because IMPRESORA and COMPARTIR keep the flag in members of the
    // bar; passing false also clears a check.
    SetItemCheckable(it.tag, bCheckable);
    return true;
}

bool UtilVek::SetItemIcon(const QString&, const QString&)
{
    return false;
}

void UtilVek::SetItemBadge(const QString& BTag, qint32 nCount)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    // Negative counts are stored as 0.
    items_[i].badge = nCount < 0 ? 0 : nCount;
    RepaintItem(i);
}

void UtilVek::SetItemAttention(const QString& BTag, bool bAttention, OleColor nColor)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    items_[i].attention = bAttention;
    if (nColor != -1)
        items_[i].attentionColor = nColor;
    RepaintItem(i);
}

bool UtilVek::ItemAttention(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && items_.at(i).attention;
}

void UtilVek::SetItemVisible(const QString& BTag, bool bVisible)
{
    const int i = FindItem(BTag);
    // An unchanged state returns early, which spares a full layout.
    if (i < 0 || items_.at(i).visible == bVisible)
        return;
    items_[i].visible = bVisible;
    if (!bVisible && mActiveIndex == i)
        mActiveIndex = -1;
    // Showing or hiding an item can shift its neighbours, so repainting one cell would not do.
    Relayout();
}

bool UtilVek::ItemVisible(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && items_.at(i).visible;
}

void UtilVek::SetItemEnabled(const QString& BTag, bool bEnabled)
{
    const int i = FindItem(BTag);
    if (i < 0 || items_.at(i).enabled == bEnabled)
        return;
    items_[i].enabled = bEnabled;
    // Disabling drops the active and hover marks; enabling the item again does not restore them.
    if (!bEnabled) {
        if (mActiveIndex == i)
            mActiveIndex = -1;
        if (mHoverIndex == i)
            mHoverIndex = -1;
    }
    RepaintItem(i);
}

bool UtilVek::ItemEnabled(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && items_.at(i).enabled;
}

void UtilVek::SetActive(const QString& BTag)
{
    const int i = FindItem(BTag);
    if (i < 0 || !items_.at(i).visible || !items_.at(i).enabled)
        return;
    // Marks the item without a click: no signal is sent from here and no check state changes.
    mActiveIndex = i;
    Relayout();
}

bool UtilVek::IsItemAvailable(const QString& key) const
{
    const int i = FindItem(key);
    return i >= 0 && items_.at(i).visible && items_.at(i).enabled;
}

bool UtilVek::IsCoreKey(const QString& key)
{
    static const QStringList core = {QStringLiteral("NUEVO"),    QStringLiteral("BORRAR"), QStringLiteral("REPORTE"),
                                     QStringLiteral("CONSULTAR"), QStringLiteral("CANCELAR"), QStringLiteral("GRABAR"),
                                     QStringLiteral("CERRAR")};
    return core.contains(clave(key));
}

// ---- check states ----------------------------------------------------------------------

bool UtilVek::ItemCheckableAt(int i) const
{
    if (i < 0 || i >= mCount)
        return false;
    // Two keys keep their check flags in members of the bar, the ones behind the Impresora and
    // Compartir properties; the other items carry their own.
    const QString k = items_.at(i).tag.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return pImpresoraCheckable_;
    if (k == QLatin1String("COMPARTIR"))
        return pCompartirCheckable_;
    return items_.at(i).checkable;
}

bool UtilVek::ItemCheckedAt(int i) const
{
    if (i < 0 || i >= mCount)
        return false;
    const QString k = items_.at(i).tag.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return pImpresoraChecked_;
    if (k == QLatin1String("COMPARTIR"))
        return pCompartirChecked_;
    return items_.at(i).checked;
}

// Stores the state and nothing more: callers test ItemCheckableAt first and repaint afterwards.
void UtilVek::SetItemCheckedAt(int i, bool v)
{
    if (i < 0 || i >= mCount)
        return;
    const QString k = items_.at(i).tag.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        pImpresoraChecked_ = v;
    else if (k == QLatin1String("COMPARTIR"))
        pCompartirChecked_ = v;
    else
        items_[i].checked = v;
}

void UtilVek::SetItemCheckable(const QString& BTag, bool bCheckable)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    const QString k = clave(BTag);
    if (k == QLatin1String("IMPRESORA")) {
        pImpresoraCheckable_ = bCheckable;
        // The check goes with the flag, so the item does not come back checked when it is made
        // checkable again.
        if (!bCheckable)
            pImpresoraChecked_ = false;
    } else if (k == QLatin1String("COMPARTIR")) {
        pCompartirCheckable_ = bCheckable;
        if (!bCheckable)
            pCompartirChecked_ = false;
    } else {
        items_[i].checkable = bCheckable;
        if (!bCheckable)
            items_[i].checked = false;
    }
    RepaintItem(i);
}

bool UtilVek::ItemCheckable(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && ItemCheckableAt(i);
}

void UtilVek::SetItemChecked(const QString& BTag, bool bChecked)
{
    const int i = FindItem(BTag);
    // An item that is not checkable ignores the request, for true and false alike.
    if (i < 0 || !ItemCheckableAt(i))
        return;
    SetItemCheckedAt(i, bChecked);
    RepaintItem(i);
}

bool UtilVek::ItemChecked(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && ItemCheckedAt(i);
}

// ---- clicks, hover, keys -------------------------------------------------------------------

void UtilVek::ClickItem(int i)
{
    if (!barraHabilitada() || i < 0 || i >= mCount || !items_.at(i).visible || !items_.at(i).enabled)
        return;
    // A local copy, because click hands its receivers a modifiable reference; what they write does
    // not reach the item.
    QString key = items_.at(i).tag.toUpper();
    if (ItemCheckableAt(i)) {
        const bool nuevo = !ItemCheckedAt(i);
        // Stored before the signal, so that a receiver asking ItemChecked gets the new state.
        SetItemCheckedAt(i, nuevo);
        emit CheckClick(nuevo, items_.at(i).caption);
    }
    const int anterior = mActiveIndex;
    // Changed before the repaints, so the former cell is redrawn when it is no longer the active
    // one.
    mActiveIndex = i;
    if (anterior != i)
        RepaintItem(anterior);
    RepaintItem(i);
    // Sent last, when the check state, the active item and the cells are up to date.
    Ignora([&] { emit click(key); });
}

void UtilVek::SetHoverIndex(int i)
{
    // On a disabled bar, or for an index past the last item, the call counts as no hover.
    if (!barraHabilitada() || i < -1 || i >= mCount)
        i = -1;
    if (i == mHoverIndex)
        return;
    const int anterior = mHoverIndex;
    mHoverIndex = i;
    RepaintItem(anterior);
    RepaintItem(i);
}

// Turns a key code into the key of an available item; the text is empty when the code has no
// mapping or its item is missing, hidden or disabled.
QString UtilVek::ClaveDeTecla(int KeyCode) const
{
    QString key;
    switch (KeyCode) {
    case vb::vbKeyEscape:
        // Esc prefers CANCELAR; CERRAR answers only while CANCELAR is unavailable.
        if (IsItemAvailable(QStringLiteral("CANCELAR")))
            return QStringLiteral("CANCELAR");
        if (IsItemAvailable(QStringLiteral("CERRAR")))
            return QStringLiteral("CERRAR");
        return QString();
    case 113: key = QStringLiteral("GRABAR"); break;
    case 114: key = QStringLiteral("NUEVO"); break;
    case 115: key = QStringLiteral("REPORTE"); break;
    case 116: key = QStringLiteral("CONSULTAR"); break;
    case 117: key = QStringLiteral("PLANILLA"); break;
    case 121: key = QStringLiteral("BORRAR"); break;
    default: return QString();
    }
    return IsItemAvailable(key) ? key : QString();
}

void UtilVek::KeyAnalisis(int& KeyCode)
{
    // The signal is sent directly and not through ClickItem, so the active item and the check
    // states stay as they are.
    QString key = ClaveDeTecla(KeyCode);
    if (!key.isEmpty())
        emit click(key);
}

namespace {

// The runtime's key code of a Qt key: Esc and the function keys.
int codigoTecla(int qtKey)
{
    if (qtKey == Qt::Key_Escape)
        return vb::vbKeyEscape;
    // Both key ranges are consecutive, so the distance from F1 carries over: Qt::Key_F2 gives
    // vbKeyF1 + 1, the 113 that ClaveDeTecla maps to GRABAR.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return vb::vbKeyF1 + (qtKey - Qt::Key_F1);
    return 0;
}

} // namespace

void UtilVek::keyPressEvent(QKeyEvent* e)
{
    int code = codigoTecla(e->key());
    // A key with a code ends here whether or not an item answers it; other keys, and those with a
    // modifier, take Qt's usual path.
    if (code && e->modifiers() == Qt::NoModifier) {
        KeyAnalisis(code);
        return;
    }
    QWidget::keyPressEvent(e);
}

void UtilVek::AtenderTeclasDe(QWidget* form)
{
    if (!form)
        return;
    // The filter covers the form and the widgets found in it now; widgets added later need another
    // call. Qt keeps one registration per filter object, so repeating the call does not double the
    // clicks.
    form->installEventFilter(this);
    // The bar and its own children are left out, because keyPressEvent already serves the keys
    // that reach the bar.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w != this && !isAncestorOf(w))
            w->installEventFilter(this);
}

bool UtilVek::eventFilter(QObject* o, QEvent* e)
{
    // A key the bar turns into a click is not passed on: the host acts on
    // the click alone.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = codigoTecla(k->key());
        if (code && k->modifiers() == Qt::NoModifier) {
            QString key = ClaveDeTecla(code);
            if (!key.isEmpty()) {
                // A held key raises one click, yet its repeats are still swallowed.
                if (!k->isAutoRepeat())
                    emit click(key);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- captions ----------------------------------------------------------------------------

QString UtilVek::FitCaption(int i, const QString& caption, float width) const
{
    QString limpio = caption.trimmed();
    limpio.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (limpio.trimmed().isEmpty())
        return QString();
    QFont f = font();
    // The cell's own font decides the width; an index without a cell falls back to the widget's
    // font.
    if (i >= 0 && i < celdas_.size())
        f = fuenteTexto(celdas_.at(i));
    if (anchoTexto(f, limpio) <= width)
        return limpio;
    // Drops one character at a time until text and dots fit: "Consultar" may end as "Consul...".
    for (int n = limpio.size(); n >= 1; --n) {
        const QString candidato = limpio.left(n) + QStringLiteral("...");
        if (anchoTexto(f, candidato) <= width)
            return candidato;
    }
    // Returned even when the dots alone are wider than the space.
    return QStringLiteral("...");
}

void UtilVek::ResumeLayout()
{
    // Suspensions nest: after two SuspendLayout calls it is the second ResumeLayout that may lay
    // out. A surplus call does not push the counter below 0.
    if (mLayoutSuspend > 0)
        --mLayoutSuspend;
    if (mLayoutSuspend == 0 && mLayoutPending) {
        // Cleared first, so that a request noted while Relayout runs is not wiped out.
        mLayoutPending = false;
        Relayout();
    }
}

// ---- button properties ----------------------------------------------------------------------

void UtilVek::EnsureDefaultItems()
{
    // Only an empty bar gets the default set, so the items a host has added are kept.
    if (mCount < 1)
        LoadDefaultItems();
}

QVariant UtilVek::GetButtonEnabled(const QString& key)
{
    EnsureDefaultItems();
    return ItemEnabled(key);
}

QVariant UtilVek::GetButtonVisible(const QString& key)
{
    EnsureDefaultItems();
    return ItemVisible(key);
}

void UtilVek::LetButtonEnabled(const QString& key, const QVariant& v, const QString& nombre)
{
    EnsureDefaultItems();
    // The value is converted before the item is touched.
    const bool b = vb::CBool(v);
    SetItemEnabled(key, b);
    // Reported even when the flag already had that value or the bar lacks the item.
    emit PropertyChanged(nombre);
}

void UtilVek::LetButtonVisible(const QString& key, const QVariant& v, const QString& nombre)
{
    EnsureDefaultItems();
    const bool b = vb::CBool(v);
    SetItemVisible(key, b);
    emit PropertyChanged(nombre);
}
