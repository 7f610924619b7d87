// The command bar's layout (cells in a column or a row, caption chips that
// flow in rows), the styling and placing of one item's elements, and the
// drawing of those records on the control's surface.
#include "ui/commandbar/UtilVek.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "platform/prompt/Prompt.h"
#include "platform/vb/Screen.h"

using prompt::Ignora;
using ui::RGB;

namespace {

// Rectangles in the records are held in twips, while Qt paints and reports the mouse in pixels;
// this factor is applied on every crossing between the two.
constexpr float kTpp = vb::TwipsPerPixel;

QRectF aPixeles(const QRectF& t)
{
    return QRectF(t.x() / kTpp, t.y() / kTpp, t.width() / kTpp, t.height() / kTpp);
}

// Filled shapes snap to whole pixels so that edges stay sharp.
QRect aPixelesEnteros(const QRectF& t)
{
    // The edges are rounded, not the size, so two rectangles that share an edge in twips also meet
    // on the same pixel. The 1 is taken off because this QRect constructor takes an inclusive
    // bottom-right corner.
    const QRectF p = aPixeles(t);
    return QRect(QPoint(qRound(p.left()), qRound(p.top())), QPoint(qRound(p.right()) - 1, qRound(p.bottom()) - 1));
}

QString sinCortes(QString s)
{
    // No-break spaces keep a caption on one line. paintEvent turns them back into plain spaces for
    // cells that have wordWrap set.
    return s.replace(QLatin1Char(' '), QChar(0xA0));
}

} // namespace

QFont UtilVek::fuenteTexto(const Celda& c) const
{
    QFont f(c.fontName);
    // A size of zero or less falls back to the bar's base size.
    f.setPointSizeF(c.fontSize > 0 ? c.fontSize : mBaseFontSize);
    return f;
}

float UtilVek::anchoTexto(const QFont& f, const QString& s) const
{
    // Measured against this widget so that its resolution counts; the result is in twips, like the
    // rectangles it is compared with.
    return float(QFontMetricsF(f, const_cast<UtilVek*>(this)).horizontalAdvance(s) * kTpp);
}

int UtilVek::VisibleItemCount() const
{
    int n = 0;
    for (int i = 0; i < mCount; ++i)
        n += items_.at(i).visible ? 1 : 0;
    return n;
}

bool UtilVek::ItemHasIcon(int i) const
{
    if (i < 0 || i >= mCount)
        return false;
    // A file icon counts whatever the tag is; without one, the tag must give a base icon index of
    // 0 or more.
    if (items_.at(i).hasFileIcon)
        return true;
    return BaseIconIndex(items_.at(i).tag) >= 0;
}

void UtilVek::ocultarCelda(int i)
{
    if (i < 0 || i >= celdas_.size())
        return;
    // Only the visible flags change. The rectangles stay, because Relayout reads the picture of
    // cell 0 to learn the cell size even when that cell is hidden.
    Celda& c = celdas_[i];
    c.pic.visible = c.bar.visible = c.text.visible = c.badge.visible = c.icon.visible = false;
}

// ---- layout ----------------------------------------------------------------------------

void UtilVek::Relayout()
{
    // While layout is suspended the request is only noted, and the records keep their previous
    // geometry and colours.
    if (mLayoutSuspend > 0) {
        mLayoutPending = true;
        return;
    }
    fondo_ = EffectiveNormalColor();
    // Cleared first so that a strip from an earlier size, orientation or mode does not linger when
    // none is needed now.
    relleno_ = QRectF();
    if (pSoloTitulo_) {
        Ignora([&] { LayoutCaptionsOnly(); });
        update();
        return;
    }
    const float sw = float(width()) * kTpp;
    const float sh = float(height()) * kTpp;
    // The cell size carries over from the previous layout through cell 0. With nothing there yet,
    // 540 by 480 is used; a positive pItemHeight_ overrides the height.
    const float w0 = celdas_.isEmpty() ? 0 : float(celdas_.at(0).pic.rect.width());
    const float h0 = celdas_.isEmpty() ? 0 : float(celdas_.at(0).pic.rect.height());
    const float cw = w0 > 0 ? w0 : 540;
    const float ch = pItemHeight_ > 0 ? pItemHeight_ : (h0 > 0 ? h0 : 480);
    // With automatic orientation, a square control counts as horizontal.
    const bool horizontal = pAutoOrientacion_ ? sw >= sh : pHorizontal_;

    rellenoColor_ = BorderLineColor();
    // The cells sit in a band 975 high or 1020 wide; what the control has beyond that is filled
    // with the border colour.
    if (horizontal && sh > 975)
        relleno_ = QRectF(0, 975, sw, sh - 975);
    else if (!horizontal && sw > 1020)
        relleno_ = QRectF(1020, 0, sw - 1020, sh);

    float x = 120;
    float y = 80 + pTopOffset_;
    const float fila = pTopOffset_ - 60;
    float paso = pItemGap_;
    // In a column with captions each step also reserves 400 for the caption. The spare height is
    // shared among the n - 1 gaps, held between 0 and 20. With sh 3690, no top offset, 4 items and
    // ch 480, the spare is 3690 - 60 - 80 - 1920 - 1600 = 30, so g is 10 and the step 410 plus
    // pItemGap_.
    if (!horizontal && pShowCaptions_) {
        const int n = VisibleItemCount();
        float g = 20;
        // A single item has no gap to share, and the division below would be by zero.
        if (n > 1) {
            const float a = (sh - 60 - (80 + pTopOffset_) - n * ch - n * 400.0f) / float(n - 1);
            if (a < g)
                g = a;
        }
        if (g < 0)
            g = 0;
        paso = 400 + g + pItemGap_;
    }
    const QString corte = pGroupBreak_.trimmed().toUpper();

    // mCellsLoaded is the highest loaded index, not a count, hence the <=.
    for (int i = 0; i <= mCellsLoaded && i < celdas_.size(); ++i) {
        if (i < mCount && items_.at(i).visible) {
            Celda& c = celdas_[i];
            // The picture is placed before the item is painted, since PaintItem derives the
            // caption, bar, badge and icon positions from this rectangle.
            c.pic.rect = horizontal ? QRectF(x, fila, cw, ch) : QRectF(120, y, cw, ch);
            Ignora([&] {
                ApplyItemStyle(i);
                PaintItem(i);
            });
            if (horizontal)
                x += cw + 120 + pItemGap_;
            else
                y += ch + paso;
            // The extra gap follows the visible item whose tag matches, ignoring case. A hidden
            // item adds no gap and takes no room, as x and y advance only for visible ones.
            if (pGroupGap_ > 0 && !corte.isEmpty() && items_.at(i).tag.toUpper() == corte) {
                if (horizontal)
                    x += pGroupGap_;
                else
                    y += pGroupGap_;
            }
        } else {
            ocultarCelda(i);
        }
    }
    update();
}

float UtilVek::CaptionChipWidth(int i) const
{
    float w = 0;
    // The font size comes from the cell record, so ApplyItemStyle has to run first. A text 300
    // wide gives 720 and is raised to 780; one 500 wide gives 920.
    Ignora([&] { w = anchoTexto(fuenteTexto(celdas_.at(i)), items_.at(i).caption) + 420; });
    return w < 780 ? 780 : w;
}

void UtilVek::LayoutCaptionsOnly()
{
    const float s = std::max(15.0f, pItemGap_ + 90);
    const float p = 90;
    // Chips are half the item height, within 255 to 420: a pItemHeight_ of 480 gives 240, raised
    // to 255. Zero or less becomes 300.
    float h = pItemHeight_ / 2;
    if (h <= 0)
        h = 300;
    h = std::clamp(h, 255.0f, 420.0f);
    // The right limit never drops below 690, which leaves at least 600 for a chip even in a very
    // narrow control.
    const float r = std::max(690.0f, float(width()) * kTpp - 90);
    float x = 90;
    float y = 45;
    for (int i = 0; i <= mCellsLoaded && i < celdas_.size(); ++i) {
        if (!(i < mCount && items_.at(i).visible)) {
            ocultarCelda(i);
            continue;
        }
        ApplyItemStyle(i);
        float w = CaptionChipWidth(i);
        // A chip wider than a whole row is cut to the row, and FitCaption then gets the reduced
        // width.
        if (r - p < w)
            w = r - p;
        // The first chip of a row is not moved, so no empty row can arise. With r 3000, x 2200 and
        // w 920 the end would be 3120, so the chip starts the next row; with h 300, y goes from 45
        // to 375.
        if (x > p && x + w > r) {
            x = p;
            y = y + h + 30;
        }
        Celda& c = celdas_[i];
        c.pic.rect = c.text.rect = QRectF(x, y, w, h);
        c.wordWrap = false;
        c.text.text = sinCortes(FitCaption(i, items_.at(i).caption, w - 30));
        c.text.visible = true;
        c.bar.visible = c.badge.visible = c.pic.visible = c.icon.visible = false;
        x = x + w + s;
    }
}

// ---- one item -------------------------------------------------------------------------

void UtilVek::ApplyItemStyle(int i)
{
    Celda& c = celdas_[i];
    const Item& it = items_.at(i);
    const bool checkable = ItemCheckableAt(i);
    // Checkable items show neither the active nor the hover look; their state is told by the check
    // mark.
    const bool activo = i == mActiveIndex && !checkable;
    const bool sobre = i == mHoverIndex && !checkable;
    const bool habilitado = it.enabled && barraHabilitada();
    const bool conIcono = pSoloTitulo_ ? false : ItemHasIcon(i);

    const OleColor normal = EffectiveNormalColor();
    OleColor fondo = normal;
    if (activo || sobre)
        fondo = EffectiveActiveColor();
    // In style 5 the active item gets a shade of the normal colour and hovering changes nothing.
    // The disabled colour is set last, so it wins over both.
    if (pEstilo_ == 5 && activo)
        fondo = ShadeColor(normal, -20);
    else if (pEstilo_ == 5 && sobre)
        fondo = normal;
    if (!habilitado)
        fondo = ShadeColor(normal, -6);

    c.pic.back = fondo;
    c.bar.back = pActiveBar_;
    c.bar.visible = false;
    c.pic.toolTip = c.text.toolTip = c.badge.toolTip = it.toolTip;
    c.text.back = fondo;
    c.fontSize = mBaseFontSize;
    c.centrado = true;
    if (habilitado)
        c.text.fore = activo ? RGB(250, 250, 250) : RGB(255, 255, 255);
    else
        c.text.fore = pSoloTitulo_ ? RGB(155, 155, 155) : RGB(138, 138, 138);
    // Must be settled before the caption is measured, as fuenteTexto reads this size.
    if (!conIcono) {
        c.fontSize = mBaseFontSize + 2;
        c.centrado = true;
    }

    // 7 shows as "7" and 100 as "99+"; zero or less leaves the text empty.
    c.badge.text = it.badge > 99 ? QStringLiteral("99+") : (it.badge > 0 ? QString::number(it.badge) : QString());
    if (it.attention && it.badge <= 0) {
        c.badge.text = QString(QChar(0x2022));  // character 149 of the ANSI code page
        c.badgeOpaque = false;
        c.badgeFont = QStringLiteral("Arial");
        c.badgeFontSize = 16;
        c.badgeBold = true;
        c.badge.rect.setSize(QSizeF(210, 210));
    } else if (it.attention) {
        c.badgeOpaque = true;
        c.badge.back = it.attentionColor;
        c.badge.rect.setSize(QSizeF(240, 225));
    } else {
        c.badgeOpaque = true;
        c.badge.back = RGB(0, 120, 215);
        c.badgeFont = QStringLiteral("MS Sans Serif");
        c.badgeFontSize = 8.25f;
        c.badgeBold = false;
        c.badge.rect.setSize(QSizeF(240, 225));
    }

    c.pic.visible = it.visible;
    c.pic.enabled = habilitado;
    c.picBorder = !conIcono;
    c.badge.enabled = habilitado;
    c.badge.fore = habilitado ? RGB(255, 255, 255) : RGB(120, 120, 120);
    c.icon.back = fondo;
    c.icon.enabled = habilitado;
    c.text.enabled = habilitado;
    if (pSoloTitulo_) {
        c.pic.visible = c.icon.visible = c.bar.visible = false;
    } else {
        c.icon.visible = it.visible && it.hasFileIcon;
    }
    c.icon.toolTip = it.toolTip;
}

void UtilVek::PaintItem(int i)
{
    if (pSoloTitulo_) {
        PaintCaptionChip(i);
        return;
    }
    Celda& c = celdas_[i];
    const Item& it = items_.at(i);
    const QRectF cell = c.pic.rect;
    const float L = float(cell.x()), T = float(cell.y()), W = float(cell.width()), H = float(cell.height());
    // At least 400, the height Relayout reserves for each caption in a column; taller fonts get
    // their line height plus 45.
    const float alto =
        std::max(400.0f, float(QFontMetricsF(fuenteTexto(c), this).height() * kTpp) + 45);

    // With a file icon the caption goes below the picture and may be switched off. Without one the
    // caption fills the cell, wraps, and is shown regardless of pShowCaptions_, being all there is
    // to see.
    if (it.hasFileIcon) {
        c.text.rect = QRectF(L, T + H + 10, W, alto);
        c.wordWrap = false;
        c.text.visible = pShowCaptions_;
    } else {
        c.text.rect = QRectF(L, T, W, H);
        c.wordWrap = true;
        c.centrado = true;
        c.text.visible = true;
    }
    c.text.text = sinCortes(FitCaption(i, it.caption, float(c.text.rect.width()) - 20));

    // The bar lies in the margin left of the cell, from its top to the end of the caption: for a
    // cell at 120 it spans 40 to 100.
    c.bar.rect = QRectF(L - 80, T, 60, c.text.rect.bottom() - T);
    if (it.attention && it.badge <= 0)
        c.badge.rect = QRectF(L + W - 210, T + 60, 180, 180);
    else
        c.badge.rect = QRectF(L + W - 315, T + 75, 240, 225);
    // Attention without a count leaves the badge hidden; DrawAttentionDot marks the item instead.
    c.badge.visible = it.badge > 0;
    c.icon.rect = cell;
    if (it.hasFileIcon)
        RenderItemIcon(i);
    // The marks are rebuilt on each call, or they would pile up. marcasEnIcono must be set before
    // the two draw calls, which take the width from the surface it selects.
    c.marcas.clear();
    c.marcasEnIcono = it.hasFileIcon;
    DrawCheckMark(i, c.pic.back);
    DrawAttentionDot(i, c.pic.back);
}

void UtilVek::PaintCaptionChip(int i)
{
    if (i < 0 || i >= mCount)
        return;
    Celda& c = celdas_[i];
    c.wordWrap = false;
    // Fits the caption to the rectangle LayoutCaptionsOnly left, so a chip can be refreshed
    // without moving the others.
    c.text.text = sinCortes(FitCaption(i, items_.at(i).caption, float(c.text.rect.width()) - 30));
    c.text.visible = items_.at(i).visible;
    c.bar.visible = c.badge.visible = c.pic.visible = c.icon.visible = false;
}

void UtilVek::DrawCheckMark(int i, OleColor background)
{
    if (i < 0 || i >= mCount || !ItemCheckableAt(i))
        return;
    Celda& c = celdas_[i];
    const float w = float(c.marcasEnIcono ? c.icon.rect.width() : c.pic.rect.width());
    // Coordinates are relative to the cell's corner. For a cell 540 wide x0 is 296, so the 230 box
    // ends at 526, 14 short of the edge; narrow cells stop at 0.
    const float x0 = std::max(0.0f, w - 230 - 14);
    const float y0 = 14;
    // A patch of background slightly larger than the box goes first, so the icon does not show
    // through around it.
    c.marcas.append({Trazo::Relleno, QRectF(QPointF(x0 - 4, 10), QPointF(x0 + 234, 248)), {}, {}, background});
    c.marcas.append({Trazo::Contorno, QRectF(QPointF(x0, 14), QPointF(x0 + 230, 244)), {}, {}, RGB(238, 238, 238)});
    auto tilde = [&](float a, float b, OleColor color) {
        // The tick goes 40 right and down, then 94 right and 106 up: from (45, 127) through (85,
        // 167) to (179, 61) within the box.
        const QPointF p1(x0 + a, y0 + b), p2(x0 + a + 40, y0 + b + 40), p3(x0 + a + 134, y0 + b - 66);
        c.marcas.append({Trazo::Linea, {}, p1, p2, color});
        c.marcas.append({Trazo::Linea, {}, p2, p3, color});
    };
    // The shaded stroke comes first so the white ones lie over it; two white strokes 2 twips apart
    // thicken the tick. An unchecked box gets a single shaded tick.
    if (ItemCheckedAt(i)) {
        tilde(45, 127, ShadeColor(background, -55));
        tilde(44, 126, RGB(255, 255, 255));
        tilde(46, 128, RGB(255, 255, 255));
    } else {
        tilde(44, 126, ShadeColor(background, 34));
    }
}

void UtilVek::DrawAttentionDot(int i, OleColor background)
{
    if (i < 0 || i >= mCount || !items_.at(i).attention || items_.at(i).badge >= 1)
        return;
    Celda& c = celdas_[i];
    const float w = float(c.marcasEnIcono ? c.icon.rect.width() : c.pic.rect.width());
    // For a width of 540 the centre is 442 and the dot spans 372 to 512, 28 from the edge, as at
    // the top. The minimum of 70 keeps its left side inside narrow cells.
    const float cx = std::max(70.0f, w - 70 - 28);
    const float cy = 98;
    const float r = 70;
    // The shaded circle, offset by 10, is recorded first and so ends up beneath the dot.
    c.marcas.append({Trazo::Circulo, QRectF(cx + 10 - r, cy + 10 - r, 2 * r, 2 * r), {}, {}, ShadeColor(background, -45)});
    c.marcas.append({Trazo::Circulo, QRectF(cx - r, cy - r, 2 * r, 2 * r), {}, {}, items_.at(i).attentionColor});
}

// ---- the surface -----------------------------------------------------------------------------

namespace {

void dibujaMarcas(QPainter& p, const QVector<UtilVek::Trazo>& marcas, QPointF origen)
{
    for (const UtilVek::Trazo& t : marcas) {
        const QColor color = ui::toQColor(t.color);
        switch (t.tipo) {
        case UtilVek::Trazo::Relleno:
            p.fillRect(aPixelesEnteros(t.rect.translated(origen)), color);
            break;
        case UtilVek::Trazo::Contorno: {
            const QRect r = aPixelesEnteros(t.rect.translated(origen));
            p.setPen(QPen(color, 1));
            p.setBrush(Qt::NoBrush);
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence
            // the reduction.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        }
        case UtilVek::Trazo::Linea:
            p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine((t.a + origen) / kTpp, (t.b + origen) / kTpp);
            break;
        case UtilVek::Trazo::Circulo:
            p.setPen(QPen(color, 1));
            p.setBrush(color);
            p.drawEllipse(aPixeles(t.rect.translated(origen)));
            break;
        }
    }
}

} // namespace

void UtilVek::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::toQColor(fondo_));
    if (!relleno_.isEmpty())
        p.fillRect(aPixelesEnteros(relleno_), ui::toQColor(rellenoColor_));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Records are painted in index order, and within a cell from picture to icon, caption, badge
    // and bar, so later ones cover earlier ones.
    for (int i = 0; i <= mCellsLoaded && i < celdas_.size(); ++i) {
        const Celda& c = celdas_.at(i);
        if (c.pic.visible) {
            const QRect r = aPixelesEnteros(c.pic.rect);
            p.fillRect(r, ui::toQColor(c.pic.back));
            if (c.picBorder) {
                p.setPen(QPen(QColor(0, 0, 0), 1));
                p.setBrush(Qt::NoBrush);
                // The half-pixel inset centres the pen on whole pixels; with antialiasing on, the
                // border would otherwise blur over two.
                p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
            }
            // The marks belong to either the picture or the icon. On the icon they are drawn after
            // the image, or it would hide them.
            if (!c.marcasEnIcono)
                dibujaMarcas(p, c.marcas, c.pic.rect.topLeft());
        }
        if (c.icon.visible) {
            const QRect r = aPixelesEnteros(c.icon.rect);
            p.save();
            // Keeps an image larger than the cell from spilling over its neighbours.
            p.setClipRect(r);
            p.fillRect(r, ui::toQColor(c.icon.back));
            if (!c.imagen.isNull()) {
                const QRect dest = aPixelesEnteros(c.imagenRect.translated(c.icon.rect.topLeft()));
                // Only the position comes from imagenRect; the image keeps its own size, so
                // rounding cannot cause a rescale.
                p.drawImage(QRect(dest.topLeft(), c.imagen.size()), c.imagen);
            }
            dibujaMarcas(p, c.marcasEnIcono ? c.marcas : QVector<Trazo>(), c.icon.rect.topLeft());
            p.restore();
        }
        if (c.text.visible) {
            const QRect r = aPixelesEnteros(c.text.rect);
            p.save();
            p.setClipRect(r);
            p.fillRect(r, ui::toQColor(c.text.back));
            p.setFont(fuenteTexto(c));
            p.setPen(ui::toQColor(c.text.fore));
            int flags = Qt::AlignTop | (c.centrado ? Qt::AlignHCenter : Qt::AlignLeft);
            if (c.wordWrap)
                flags |= Qt::TextWordWrap;
            QString texto = c.text.text;
            // Wrapping needs ordinary spaces to break at.
            if (c.wordWrap)
                texto.replace(QChar(0xA0), QLatin1Char(' '));
            p.drawText(r, flags, texto);
            p.restore();
        }
        if (c.badge.visible) {
            const QRect r = aPixelesEnteros(c.badge.rect);
            if (c.badgeOpaque)
                p.fillRect(r, ui::toQColor(c.badge.back));
            QFont f(c.badgeFont);
            f.setPointSizeF(c.badgeFontSize);
            f.setBold(c.badgeBold);
            p.setFont(f);
            p.setPen(ui::toQColor(c.badge.fore));
            p.drawText(r, Qt::AlignCenter, c.badge.text);
        }
        if (c.bar.visible)
            p.fillRect(aPixelesEnteros(c.bar.rect), ui::toQColor(c.bar.back));
    }
}

int UtilVek::ItemAt(QPoint px) const
{
    // Half a pixel is added to test the pixel's centre, not its corner.
    const QPointF t(px.x() * kTpp + kTpp / 2, px.y() * kTpp + kTpp / 2);
    // Runs backwards so that, where cells overlap, the one painted last is hit. With no cells the
    // start is -1 and the loop is skipped.
    for (int i = std::min<int>(mCellsLoaded, celdas_.size() - 1); i >= 0; --i) {
        const Celda& c = celdas_.at(i);
        for (const Elemento* e : {&c.bar, &c.badge, &c.text, &c.icon, &c.pic})
            if (e->visible && e->rect.contains(t))
                return i;
    }
    return -1;
}

void UtilVek::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Relayout();
}

void UtilVek::mouseMoveEvent(QMouseEvent* e)
{
    const int i = ItemAt(e->position().toPoint());
    if (i >= 0 && i < mCount && items_.at(i).visible && items_.at(i).enabled)
        SetHoverIndex(i);
    else
        SetHoverIndex(-1);
}

// The pointer left the bar: no item stays lit under it.
void UtilVek::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    SetHoverIndex(-1);
}

void UtilVek::mousePressEvent(QMouseEvent* e)
{
    // Remembers where the press began; another button stores -1, which cancels a pending click.
    presionado_ = e->button() == Qt::LeftButton ? ItemAt(e->position().toPoint()) : -1;
    QWidget::mousePressEvent(e);
}

void UtilVek::mouseReleaseEvent(QMouseEvent* e)
{
    const int i = e->button() == Qt::LeftButton ? ItemAt(e->position().toPoint()) : -1;
    const int p = presionado_;
    // Cleared before ClickItem so that events handled during the click find no press pending. The
    // click needs press and release on the same item, and i >= 0 rules out two misses matching as
    // -1.
    presionado_ = -1;
    if (i >= 0 && i == p)
        ClickItem(i);
}

void UtilVek::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // Both indices are reset directly, so a single Relayout restyles the whole bar.
    mHoverIndex = -1;
    mActiveIndex = -1;
    Relayout();
}

bool UtilVek::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int i = ItemAt(h->pos());
        if (i >= 0 && i < mCount && !items_.at(i).toolTip.isEmpty())
            QToolTip::showText(h->globalPos(), items_.at(i).toolTip, this);
        else
            QToolTip::hideText();
        // Reported as handled even when there is no text, so QWidget does not process the event as
        // well.
        return true;
    }
    return QWidget::event(e);
}
