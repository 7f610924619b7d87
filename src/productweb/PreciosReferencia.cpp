/*
 * Turns a reference price into display texts, appends them as a row of the price list, and finds a
 * folder for temporary files. Captions and cells are matched by position alone, so a column added
 * to ColumnasPrecios needs its cell at the same place in CeldasPrecio.
 */
#include "productweb/PreciosReferencia.h"

#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

#include <QDateTime>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardItemModel>

namespace productweb {

QStringList ColumnasPrecios()
{
    return {QStringLiteral("Comencio"), QStringLiteral("Fecha"), QStringLiteral("Precio"),
            QStringLiteral("Cantidad Disponible"), QStringLiteral("Disponible"), QStringLiteral(" URL")};
}

QStringList CeldasPrecio(const PrecioReferencia& p)
{
    return {p.commerce,
            vb::Format(QVariant(QDateTime(p.priceDate, QTime(0, 0))), QStringLiteral("dd/mm/yy")),
            QStringLiteral("$ ") + vb::Format(QVariant::fromValue(p.currentPrice), QStringLiteral("########0.00")),
            QString::number(p.availableQuantity),
            p.isAvailable ? QStringLiteral("SI") : QStringLiteral("NO"),
            p.url};
}

void AddGetPriceListItem(QStandardItemModel& listView, const PrecioReferencia& priceItem)
{
    IndiceIconoComercio(priceItem.commerce);
    QList<QStandardItem*> fila;
    for (const QString& celda : CeldasPrecio(priceItem))
        fila << new QStandardItem(celda);
    // The model takes ownership of the items here, so nothing in this routine deletes them.
    listView.appendRow(fila);
}

int IndiceIconoComercio(const QString&)
{
    return 0;
}

QString CarpetaTemporal()
{
    // Windows reads environment names without regard to case.
    const QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // A variable that is set but empty is passed over, so the application's own folder serves for
    // that case as well as for a missing one.
    for (const QString& nombre : entorno.keys())
        if (nombre.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0 && !entorno.value(nombre).isEmpty())
            return entorno.value(nombre);
    const QString carpeta = vb::App::Path() + QStringLiteral("/.temp");
    // An existing folder is reused; the error is raised only when it is missing and cannot be
    // made.
    if (!QDir(carpeta).exists() && !QDir().mkdir(carpeta))
        throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    return carpeta;
}

void PerformSearch(QString&)
{
}

} // namespace productweb
