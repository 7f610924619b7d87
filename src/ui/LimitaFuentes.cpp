/*
 * Shrinks a window's fonts by a binary search over whole point sizes, which relies on every size
 * below a fitting one fitting too.
 */
#include "ui/LimitaFuentes.h"

#include <QList>
#include <QWidget>

namespace ui {

double LimitaFuentes(QWidget* ventana, double puntos, int minimo, int altoMaximo, const std::function<bool()>& cabe)
{
    if (!ventana || !(puntos > minimo))
        return puntos;
    const double tope = altoMaximo * 72.0 / qMax(1, ventana->logicalDpiY());
    if (puntos <= tope && cabe())
        return puntos;
    // Collected before any font changes, since afterwards the comparison with puntos would no
    // longer find them.
    QList<QWidget*> conTamano;
    for (QWidget* w : ventana->findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_SetFont) && w->font().pointSizeF() == puntos)
            conTamano << w;
    const auto ponTamano = [&](int tamano) {
        for (QWidget* w : conTamano) {
            QFont f = w->font();
            f.setPointSize(tamano);
            w->setFont(f);
        }
    };
    int bajo = minimo;
    int alto = int(qMin(puntos, tope));
    while (bajo < alto) {
        // Rounds up so the range always shrinks: 8 and 9 give 9, where rounding down would retry 8
        // for ever.
        const int medio = bajo + (alto - bajo + 1) / 2;
        ponTamano(medio);
        if (cabe())
            bajo = medio;
        else
            alto = medio - 1;
    }
    ponTamano(bajo);
    return bajo;
}

} // namespace ui
