/*
 * Keeps a drawing in image_, a backing image the size of the widget, which paintEvent copies to
 * the screen. Print and LineBF take positions in scale units and convert them through aPixelX and
 * aPixelY; a scale of zero or less means one unit per pixel.
 */
#include "startup/config/PictureBox.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::aseguraImagen()
{
    // At least 1x1, since a QPainter cannot draw on a null image.
    const QSize s = size().expandedTo(QSize(1, 1));
    if (image_.size() == s)
        return;
    QImage nueva(s, QImage::Format_ARGB32_Premultiplied);
    nueva.fill(backColor_);
    // The old drawing stays at the top left; shrinking crops it for good.
    if (!image_.isNull()) {
        QPainter p(&nueva);
        p.drawImage(0, 0, image_);
    }
    image_ = nueva;
}

void PictureBox::setAutoRedraw(bool on)
{
    autoRedraw_ = on;
    aseguraImagen();
}

void PictureBox::Cls()
{
    aseguraImagen();
    image_.fill(backColor_);
    currentX_ = 0;
    currentY_ = 0;
    update();
}

void PictureBox::setScaleWidth(double w) { scaleWidth_ = w; }
void PictureBox::setScaleHeight(double h) { scaleHeight_ = h; }

void PictureBox::setBackColor(const QColor& c)
{
    backColor_ = c;
    Cls();
}

double PictureBox::aPixelX(double x) const
{
    const double escala = scaleWidth_ > 0 ? scaleWidth_ : width();
    // With width 200 and scale 1000, x = 500 gives pixel 100.
    return x * width() / escala;
}

double PictureBox::aPixelY(double y) const
{
    const double escala = scaleHeight_ > 0 ? scaleHeight_ : height();
    return y * height() / escala;
}

double PictureBox::TextWidth(const QString& s) const
{
    const double escala = scaleWidth_ > 0 ? scaleWidth_ : width();
    // Inverse of aPixelX; qMax avoids dividing by zero.
    return QFontMetricsF(font()).horizontalAdvance(s) * escala / qMax(1, width());
}

double PictureBox::TextHeight(const QString& s) const
{
    Q_UNUSED(s);
    const double escala = scaleHeight_ > 0 ? scaleHeight_ : height();
    return QFontMetricsF(font()).height() * escala / qMax(1, height());
}

void PictureBox::Print(const QString& s)
{
    aseguraImagen();
    QPainter p(&image_);
    p.setFont(font());
    p.setPen(foreColor_);
    const QFontMetricsF fm(font());
    // drawText places the baseline, so the ascent makes currentY_ the top of the line.
    p.drawText(QPointF(aPixelX(currentX_), aPixelY(currentY_) + fm.ascent()), s);
    currentY_ += TextHeight(s);
}

void PictureBox::LineBF(double x1, double y1, double x2, double y2, const QColor& color)
{
    aseguraImagen();
    QPainter p(&image_);
    // Painting the same rectangle again in this mode restores the colors beneath.
    if (drawMode_ == vbNotXorPen)
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    const QRectF r(QPointF(aPixelX(qMin(x1, x2)), aPixelY(qMin(y1, y2))),
                   QPointF(aPixelX(qMax(x1, x2)), aPixelY(qMax(y1, y2))));
    // toAlignedRect rounds outward: 10.2 to 20.5 fills pixels 10 through 20.
    p.fillRect(r.toAlignedRect().intersected(image_.rect()), color);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    aseguraImagen();
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent*) { aseguraImagen(); }
