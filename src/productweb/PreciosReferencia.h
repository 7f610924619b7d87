// Reference prices as rows of the article dialog's price list, and the
// folder for temporary files of the product lookup.
#pragma once

#include "productweb/ClienteProductInfo.h"

#include <QString>
#include <QStringList>

class QStandardItemModel;

namespace productweb {

// Captions of the list's six columns, in order.
QStringList ColumnasPrecios();
// The six cells of a price: shop, date "dd/mm/yy", "$ " + "########0.00",
// quantity, "SI" / "NO", link (regional date and decimal separators).
QStringList CeldasPrecio(const PrecioReferencia& priceItem);
// Appends one row to the list (the stand-in of the dialog's list view).
void AddGetPriceListItem(QStandardItemModel& listView, const PrecioReferencia& priceItem);
// The shop's icon in the list: none (0) for every shop.
int IndiceIconoComercio(const QString& key);
// The environment variable "Temp" (any letter case) when set, unchanged;
// else the folder ".temp" of the application folder, created when missing.
// Throws vb::VbError 75 when it cannot be created.
QString CarpetaTemporal();
// Kept for the dialog's interface; does nothing.
void PerformSearch(QString& ean);

} // namespace productweb
