#include "stockcard/ListaResultado.h"

#include <QColor>
#include <QFont>
#include <algorithm>

ListaResultado::ListaResultado(QObject* parent) : QAbstractTableModel(parent) {}

void ListaResultado::LimpiaFilas()
{
    beginResetModel();
    filas_.clear();
    filas_.squeeze();
    visibles_ = 0;
    endResetModel();
}

void ListaResultado::LimpiaColumnas()
{
    beginResetModel();
    columnas_.clear();
    endResetModel();
    emit ColumnasCambiadas();
}

void ListaResultado::AgregaColumna(const QString& titulo, int letras, Qt::Alignment alineacion)
{
    const int c = int(columnas_.size());
    beginInsertColumns(QModelIndex(), c, c);
    columnas_.append(Columna{titulo, letras, alineacion});
    endInsertColumns();
    emit ColumnasCambiadas();
}

ListaResultado::Fila& ListaResultado::AgregaFila(const QString& clave, const QString& texto)
{
    Fila f;
    f.clave = clave;
    f.textos.append(texto);
    filas_.append(std::move(f));
    return filas_.last();
}

void ListaResultado::SubItem(Fila& fila, int i, const QString& texto)
{
    while (fila.textos.size() <= i)
        fila.textos.append(QString());
    fila.textos[i] = texto;
}

void ListaResultado::Color(Fila& fila, int i, qint32 color)
{
    if (i < 0)
        return;
    while (fila.colores.size() <= i)
        fila.colores.append(-1);
    fila.colores[i] = color;
}

qint32 ListaResultado::ColorTexto(int r, int c) const
{
    const Fila& f = filas_.at(r);
    return c >= 0 && c < f.colores.size() ? f.colores.at(c) : -1;
}

void ListaResultado::Vuelca()
{
    if (filas_.size() == visibles_)
        return;
    if (ordenada_) {
        beginResetModel();
        visibles_ = int(filas_.size());
        ordena();
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), visibles_, int(filas_.size()) - 1);
    visibles_ = int(filas_.size());
    endInsertRows();
}

QString ListaResultado::Texto(int r, int c) const
{
    const Fila& f = filas_.at(r);
    return c < f.textos.size() ? f.textos.at(c) : QString();
}

bool ListaResultado::EsNegrita(int r, int c) const
{
    return c < 64 && (filas_.at(r).negritas >> c) & 1;
}

void ListaResultado::ordena()
{
    const int c = columnaOrden_;
    const bool asc = orden_ == Qt::AscendingOrder;
    std::stable_sort(filas_.begin(), filas_.begin() + visibles_, [c, asc](const Fila& a, const Fila& b) {
        const QString ta = c < a.textos.size() ? a.textos.at(c) : QString();
        const QString tb = c < b.textos.size() ? b.textos.at(c) : QString();
        const int k = QString::compare(ta, tb, Qt::CaseInsensitive);
        return asc ? k < 0 : k > 0;
    });
}

void ListaResultado::sort(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    ordenada_ = true;
    columnaOrden_ = column;
    orden_ = order;
    emit layoutAboutToBeChanged();
    ordena();
    emit layoutChanged();
}

int ListaResultado::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : visibles_;
}

int ListaResultado::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnas_.size());
}

QVariant ListaResultado::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= visibles_)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Texto(index.row(), index.column());
    case Qt::FontRole:
        if (EsNegrita(index.row(), index.column())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::ForegroundRole: {
        const qint32 color = ColorTexto(index.row(), index.column());
        if (color < 0)
            return QVariant();
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    case Qt::TextAlignmentRole:
        if (index.column() < columnas_.size())
            return int(columnas_.at(index.column()).alineacion | Qt::AlignVCenter);
        return QVariant();
    case RolClave:
        return filas_.at(index.row()).clave;
    default:
        return QVariant();
    }
}

QVariant ListaResultado::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnas_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return columnas_.at(section).titulo;
    if (role == RolLetras)
        return columnas_.at(section).letras;
    if (role == Qt::TextAlignmentRole)
        return int(columnas_.at(section).alineacion | Qt::AlignVCenter);
    return QVariant();
}
