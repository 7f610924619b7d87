#include "ui/AltoLista.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace ui {

int AltoLista(const QTreeView* lista, int filas)
{
    QStyleOptionViewItem o;
    o.initFrom(lista);
    o.font = lista->font();
    o.fontMetrics = lista->fontMetrics();
    o.features = QStyleOptionViewItem::HasDisplay;
    o.text = QStringLiteral("Xg");
    const int fila = qMax(lista->fontMetrics().height(),
                          lista->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), lista).height());
    const QHeaderView* titulos = lista->header();
    QStyleOptionHeader h;
    h.initFrom(titulos);
    h.fontMetrics = titulos->fontMetrics();
    h.text = QStringLiteral("Xg");
    const int cabecera =
        qMax(titulos->sizeHint().height(),
             titulos->style()->sizeFromContents(QStyle::CT_HeaderSection, &h, QSize(), titulos).height());
    return cabecera + filas * fila + lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista)
           + 2 * lista->frameWidth();
}

} // namespace ui
