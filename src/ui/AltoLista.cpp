/*
 * Measures rows and lists by asking the style about a sample item and a sample title; AltoLista
 * builds its total on the row height from AltoFila.
 */
#include "ui/AltoLista.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace ui {

int AltoFila(const QAbstractItemView* vista, const QFont& fuente)
{
    QStyleOptionViewItem o;
    o.initFrom(vista);
    o.font = fuente;
    o.fontMetrics = QFontMetrics(fuente);
    o.features = QStyleOptionViewItem::HasDisplay;
    // A capital and a descender, so that the sample spans the full height of a line.
    o.text = QStringLiteral("Xg");
    return qMax(o.fontMetrics.height(),
                vista->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), vista).height());
}

int AltoLista(const QTreeView* lista, int filas)
{
    const int fila = AltoFila(lista, lista->font());
    const QHeaderView* titulos = lista->header();
    QStyleOptionHeader h;
    h.initFrom(titulos);
    h.fontMetrics = titulos->fontMetrics();
    h.text = QStringLiteral("Xg");
    const int cabecera =
        qMax(titulos->sizeHint().height(),
             titulos->style()->sizeFromContents(QStyle::CT_HeaderSection, &h, QSize(), titulos).height());
    // For example titles of 20, 5 rows of 17, a bar of 14 and a frame of 1 give 20 + 85 + 14 + 2 =
    // 121.
    return cabecera + filas * fila + lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista)
           + 2 * lista->frameWidth();
}

} // namespace ui
