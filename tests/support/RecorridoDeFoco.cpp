/*
 * Finds a window's focus purely from screen captures. Recorre presses a key, waits for the picture
 * to change and lets Quieta settle it; both judge change through Parecidas, which overlooks a thin
 * column of differences. MarcasDeFoco then works on the finished list alone, since what is blue
 * all along can only be known from every picture together.
 */
#include "support/RecorridoDeFoco.h"

#include <QThread>
#include <vector>

namespace testsupport {

namespace {

// The highlight's blues: a pixel clearly bluer than it is red.
bool azul(QRgb p) { return qBlue(p) - qRed(p) > 25; }

} // namespace

bool Parecidas(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage pa = a.convertToFormat(QImage::Format_RGB32);
    const QImage pb = b.convertToFormat(QImage::Format_RGB32);
    int izquierda = a.width();
    int derecha = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
        for (int c = 0; c < a.width(); ++c)
            if (la[c] != lb[c]) {
                izquierda = qMin(izquierda, c);
                derecha = qMax(derecha, c);
            }
    }
    // With no difference the values are still -1 and the width, so the result is negative and
    // passes. Differences in columns 10 and 12 give 2, alike; 10 and 13 give 3, not alike.
    return derecha - izquierda < 3;
}

QImage Quieta(const PantallaX& x, const QRect& zona)
{
    QImage foto = x.Captura(zona);
    PantallaX::Espera(
        [&] {
            QThread::msleep(60);
            // Each capture is compared with the one just before it, not with the first, so a
            // window that is still changing keeps the wait going.
            const QImage otra = x.Captura(zona);
            const bool quieta = Parecidas(foto, otra);
            foto = otra;
            return quieta;
        },
        5000);
    return foto;
}

QList<QImage> Recorre(const PantallaX& x, const PantallaX::Ventana& v, const QString& tecla, int veces)
{
    QList<QImage> fotos;
    QImage antes = Quieta(x, v.lugar);
    for (int i = 0; i < veces; ++i) {
        x.Teclas({tecla});
        // Without this wait Quieta could settle on the picture from before the window reacted to
        // the key.
        PantallaX::Espera([&] { return !Parecidas(antes, x.Captura(v.lugar)); }, 3000);
        antes = Quieta(x, v.lugar);
        fotos << antes;
    }
    return fotos;
}

QList<QRect> MarcasDeFoco(const QList<QImage>& fotos)
{
    QList<QRect> marcas;
    if (fotos.isEmpty())
        return marcas;
    const int ancho = fotos.first().width();
    const int alto = fotos.first().height();
    // Blue in every picture: no mark of the focus.
    std::vector<bool> siempre(size_t(ancho) * alto, true);
    // A pixel outside a smaller picture counts as not blue there. With a single picture all its
    // blue is constant, so its mark comes out empty.
    for (const QImage& f : fotos)
        for (int y = 0; y < alto; ++y)
            for (int c = 0; c < ancho; ++c)
                if (c >= f.width() || y >= f.height() || !azul(f.pixel(c, y)))
                    siempre[size_t(y) * ancho + c] = false;
    for (const QImage& f : fotos) {
        QRect marca;
        for (int y = 0; y < qMin(alto, f.height()); ++y)
            for (int c = 0; c < qMin(ancho, f.width()); ++c)
                if (!siempre[size_t(y) * ancho + c] && azul(f.pixel(c, y)))
                    marca |= QRect(c, y, 1, 1);
        marcas << marca;
    }
    return marcas;
}

} // namespace testsupport
