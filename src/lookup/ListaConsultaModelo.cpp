/*
 * Serves the list's rows to a Qt view out of filas_ and its headings out of titulos_, two lists
 * that grow and empty independently, so a row may hold fewer or more texts than there are columns.
 * Readers meet a missing text with an empty one. Changes to either list are announced through the
 * matching begin/end calls or signals, which is what keeps attached views in step. Ticks show and
 * can be edited in column 0 while conMarcas_ is on.
 */
#include "lookup/ListaConsultaModelo.h"

#include <QFont>
#include <algorithm>

ListaConsultaModelo::ListaConsultaModelo(QObject* parent) : QAbstractTableModel(parent) {}

int ListaConsultaModelo::rowCount(const QModelIndex& parent) const
{
    // A valid parent would be a cell, and the cells of a table have no children, so the count
    // there is 0.
    return parent.isValid() ? 0 : filas_.size();
}

int ListaConsultaModelo::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : titulos_.size();
}

QVariant ListaConsultaModelo::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= filas_.size())
        return QVariant();
    const Fila& f = filas_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() < f.textos.size() ? f.textos.at(index.column()) : QString();
    case Qt::CheckStateRole:
        if (conMarcas_ && index.column() == 0)
            return f.marcada ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::ForegroundRole:
        if (f.color)
            return *f.color;
        return QVariant();
    case Qt::FontRole:
        if (f.negrita) {
            QFont fuente;
            fuente.setBold(true);
            return fuente;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool ListaConsultaModelo::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !conMarcas_ || index.column() != 0)
        return false;
    // Anything but Qt::Checked, a partial tick included, unticks the row. setMarcada emits the
    // dataChanged that a successful setData owes the view.
    setMarcada(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ListaConsultaModelo::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (conMarcas_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ListaConsultaModelo::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titulos_.size())
        return titulos_.at(section);
    return QVariant();
}

void ListaConsultaModelo::sort(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    emit layoutAboutToBeChanged();
    // Ties keep their present order, so sorting by one column and then by another leaves the first
    // as the order within equal values. Descending tests c > 0 instead of negating c < 0, since
    // equal texts must compare false in both directions.
    std::stable_sort(filas_.begin(), filas_.end(), [&](const Fila& a, const Fila& b) {
        const QString ta = column < a.textos.size() ? a.textos.at(column) : QString();
        const QString tb = column < b.textos.size() ? b.textos.at(column) : QString();
        const int c = QString::compare(ta, tb, Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutChanged();
}

void ListaConsultaModelo::LimpiaColumnas()
{
    beginResetModel();
    titulos_.clear();
    endResetModel();
}

void ListaConsultaModelo::AgregaColumna(const QString& titulo)
{
    beginInsertColumns(QModelIndex(), titulos_.size(), titulos_.size());
    titulos_.append(titulo);
    endInsertColumns();
}

QString ListaConsultaModelo::TituloColumna(int columna) const
{
    return columna >= 0 && columna < titulos_.size() ? titulos_.at(columna) : QString();
}

void ListaConsultaModelo::LimpiaFilas()
{
    beginResetModel();
    filas_.clear();
    endResetModel();
}

void ListaConsultaModelo::AgregaFilas(const QList<Fila>& filas)
{
    // An empty batch must stop here: with 3 rows present, the range announced below would run from
    // 3 to 2. Two new rows on those 3 announce 3 to 4.
    if (filas.isEmpty())
        return;
    beginInsertRows(QModelIndex(), filas_.size(), filas_.size() + filas.size() - 1);
    filas_.append(filas);
    endInsertRows();
}

QString ListaConsultaModelo::Texto(int fila, int columna) const
{
    if (fila < 0 || fila >= filas_.size())
        return QString();
    const Fila& f = filas_.at(fila);
    return columna >= 0 && columna < f.textos.size() ? f.textos.at(columna) : QString();
}

void ListaConsultaModelo::setTexto(int fila, int columna, const QString& texto)
{
    if (fila < 0 || fila >= filas_.size() || columna < 0)
        return;
    Fila& f = filas_[fila];
    // Pads with empty texts up to the column: setting column 3 of a row with one text appends
    // three, making four, and the last is then overwritten.
    while (f.textos.size() <= columna)
        f.textos.append(QString());
    f.textos[columna] = texto;
    emit dataChanged(index(fila, columna), index(fila, columna));
}

bool ListaConsultaModelo::Marcada(int fila) const
{
    return fila >= 0 && fila < filas_.size() && filas_.at(fila).marcada;
}

void ListaConsultaModelo::setMarcada(int fila, bool marcada)
{
    if (fila < 0 || fila >= filas_.size())
        return;
    filas_[fila].marcada = marcada;
    emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole});
}

void ListaConsultaModelo::setConMarcas(bool conMarcas)
{
    if (conMarcas_ == conMarcas)
        return;
    // The flag alters column 0 of the whole list at once, hence a full reset. The ticks themselves
    // stay in filas_, and Marcada goes on reporting them while the boxes are hidden.
    beginResetModel();
    conMarcas_ = conMarcas;
    endResetModel();
}
