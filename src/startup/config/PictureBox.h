// A drawing box with the members the suite's progress drawing used: a
// persistent image (AutoRedraw), a user scale (ScaleWidth / ScaleHeight),
// a raster mode (DrawMode), text output at CurrentX / CurrentY and filled
// boxes. Coordinates are in scale units; the image is the widget's size.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    // DrawMode values used by the suite (R2_COPYPEN, R2_NOTXORPEN).
    enum : int { vbCopyPen = 13, vbNotXorPen = 10 };

    explicit PictureBox(QWidget* parent = nullptr);

    bool AutoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool on);
    // Clears the image to the background colour and sets CurrentX/Y to 0.
    void Cls();
    double ScaleWidth() const { return scaleWidth_; }
    void setScaleWidth(double w);
    double ScaleHeight() const { return scaleHeight_; }
    void setScaleHeight(double h);
    int DrawMode() const { return drawMode_; }
    void setDrawMode(int mode) { drawMode_ = mode; }
    double CurrentX() const { return currentX_; }
    void setCurrentX(double x) { currentX_ = x; }
    double CurrentY() const { return currentY_; }
    void setCurrentY(double y) { currentY_ = y; }
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& c);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& c) { foreColor_ = c; }
    double TextWidth(const QString& s) const;
    double TextHeight(const QString& s) const;
    // Prints the text at CurrentX/CurrentY with the box's font and ForeColor.
    void Print(const QString& s);
    // A filled box from (x1, y1) to (x2, y2) in the colour, in DrawMode.
    void LineBF(double x1, double y1, double x2, double y2, const QColor& color);
    void Refresh() { update(); }

    // The persistent image (what the box shows).
    const QImage& Imagen() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double aPixelX(double x) const;
    double aPixelY(double y) const;
    void aseguraImagen();

    QImage image_;
    bool autoRedraw_ = false;
    double scaleWidth_ = 0;
    double scaleHeight_ = 0;
    int drawMode_ = vbCopyPen;
    double currentX_ = 0;
    double currentY_ = 0;
    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
};
