#include "stockcard/ListaResultado.h"

#include <QColor>
#include <QFont>
#include <algorithm>

#include "platform/vb/Locale.h"
#include "startup/config/Formatos.h"

ListaResultado::ListaResultado(QObject* parent) : QAbstractTableModel(parent) {}

void ListaResultado::LimpiaFilas()
{
    beginResetModel();
    filas_.clear();
    filas_.squeeze();
    fines_.clear();
    fines_.squeeze();
    colores_.clear();
    abiertaFila_ = Fila();
    abierta_ = false;
    visibles_ = 0;
    endResetModel();
}

void ListaResultado::sella()
{
    if (!abierta_)
        return;
    Fila& f = abiertaFila_;
    // Amounts the user may not see are not kept.
    for (int col = 0; col < ocultas_.size() && col < f.textos.size(); ++col)
        if (ocultas_.at(col))
            f.textos[col].clear();
    Compacta c;
    qsizetype largo = f.clave.size();
    for (const QString& t : std::as_const(f.textos))
        largo += t.size();
    c.bloque.reserve(largo);
    c.bloque += f.clave;
    c.fines = quint32(fines_.size());
    fines_.append(quint32(c.bloque.size()));
    for (const QString& t : std::as_const(f.textos)) {
        c.bloque += t;
        fines_.append(quint32(c.bloque.size()));
    }
    c.textos = quint16(f.textos.size());
    c.negritas = f.negritas;
    if (!f.colores.isEmpty()) {
        c.colores = qint32(colores_.size());
        colores_.append(f.colores);
    }
    filas_.append(std::move(c));
    abiertaFila_ = Fila();
    abierta_ = false;
}

QStringView ListaResultado::vista(const Compacta& f, int i) const
{
    const quint32 desde = i == 0 ? 0 : fines_.at(f.fines + quint32(i) - 1);
    return QStringView(f.bloque).mid(desde, fines_.at(f.fines + quint32(i)) - desde);
}

QStringView ListaResultado::textoDe(int r, int c) const
{
    if (ColumnaOculta(c))
        return QStringView();
    if (r == filas_.size() && abierta_)
        return c >= 0 && c < abiertaFila_.textos.size() ? QStringView(abiertaFila_.textos.at(c)) : QStringView();
    const Compacta& f = filas_.at(r);
    return c >= 0 && c < f.textos ? vista(f, c + 1) : QStringView();
}

ListaResultado::Fila ListaResultado::fila(int r) const
{
    if (r == filas_.size() && abierta_) {
        Fila f = abiertaFila_;
        for (int c = 0; c < ocultas_.size() && c < f.textos.size(); ++c)
            if (ocultas_.at(c))
                f.textos[c].clear();
        return f;
    }
    const Compacta& c = filas_.at(r);
    Fila f;
    f.clave = vista(c, 0).toString();
    f.textos.reserve(c.textos);
    for (int i = 1; i <= c.textos; ++i)
        f.textos.append(vista(c, i).toString());
    f.negritas = c.negritas;
    if (c.colores >= 0)
        f.colores = colores_.at(c.colores);
    return f;
}

qsizetype ListaResultado::BytesFilas() const
{
    qsizetype b = filas_.capacity() * qsizetype(sizeof(Compacta)) + fines_.capacity() * qsizetype(sizeof(quint32));
    for (const Compacta& f : filas_)
        b += f.bloque.isEmpty() ? 0 : qsizetype(sizeof(QArrayData)) + 2 * (f.bloque.capacity() + 1);
    for (const QVector<qint32>& c : colores_)
        b += qsizetype(sizeof(c)) + c.capacity() * qsizetype(sizeof(qint32));
    return b;
}

void ListaResultado::LimpiaColumnas()
{
    beginResetModel();
    columnas_.clear();
    marcaOcultas();
    endResetModel();
    emit ColumnasCambiadas();
}

void ListaResultado::AgregaColumna(const QString& titulo, int letras, Qt::Alignment alineacion, Dato dato)
{
    const int c = int(columnas_.size());
    beginInsertColumns(QModelIndex(), c, c);
    columnas_.append(Columna{titulo, letras, alineacion, dato});
    marcaOcultas();
    endInsertColumns();
    emit ColumnasCambiadas();
}

void ListaResultado::marcaOcultas()
{
    ocultas_.clear();
    if (!ocultaImportes_)
        return;
    for (int c = 0; c < columnas_.size(); ++c)
        if (columnas_.at(c).dato == Dato::Importe) {
            ocultas_.resize(columnas_.size(), false);
            ocultas_[c] = true;
        }
}

void ListaResultado::setOcultaImportes(bool oculta)
{
    if (oculta == ocultaImportes_)
        return;
    beginResetModel();
    ocultaImportes_ = oculta;
    marcaOcultas();
    endResetModel();
    emit ColumnasCambiadas();
}

void ListaResultado::setDecimalesCantidad(int decimales)
{
    if (decimales == decimalesCantidad_)
        return;
    decimalesCantidad_ = decimales;
    if (visibles_ > 0 && !columnas_.isEmpty())
        emit dataChanged(index(0, 0), index(qMax(0, visibles_ - 1), qMax(0, int(columnas_.size()) - 1)));
}

Qt::Alignment ListaResultado::Alineacion(int c) const
{
    if (c < 0 || c >= columnas_.size())
        return Qt::AlignLeft;
    const Columna& col = columnas_.at(c);
    return col.dato == Dato::Texto ? col.alineacion : Qt::Alignment(Qt::AlignRight);
}

int ListaResultado::decimalesDe(int c) const
{
    switch (columnas_.at(c).dato) {
    case Dato::Texto:
        return -1;
    case Dato::Cantidad:
        return decimalesCantidad_;
    case Dato::Numero:
    case Dato::Importe:
        return 2;
    }
    return -1;
}

namespace {

// A plain number in the regional form: a sign, digits, group separators
// before the one decimal separator. Its count of decimals and whether it has
// group separators come back.
bool numeroSimple(QStringView t, int& decimalesTexto, bool& grupos)
{
    if (t.isEmpty())
        return false;
    const vb::Locale& regional = vb::Locale::current();
    int i = (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) ? 1 : 0;
    int digitos = 0;
    decimalesTexto = -1;
    grupos = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch.isDigit()) {
            ++digitos;
            if (decimalesTexto >= 0)
                ++decimalesTexto;
        } else if (ch == regional.decimal && decimalesTexto < 0) {
            decimalesTexto = 0;
        } else if (ch == regional.grouping && decimalesTexto < 0 && digitos > 0) {
            grupos = true;
        } else {
            return false;
        }
    }
    decimalesTexto = qMax(0, decimalesTexto);
    return digitos > 0;
}

} // namespace

bool ListaResultado::EsNumero(const QString& texto)
{
    int decimales = 0;
    bool grupos = false;
    return numeroSimple(QStringView(texto).trimmed(), decimales, grupos);
}

QString ListaResultado::ConEscala(const QString& texto, int decimales)
{
    if (decimales < 0)
        return texto;
    const QStringView t = QStringView(texto).trimmed();
    int decimalesTexto = 0;
    bool grupos = false;
    // Only a plain number is written anew.
    if (!numeroSimple(t, decimalesTexto, grupos))
        return texto;
    if (decimalesTexto == decimales)
        return t.toString();
    return FmtMoneda(t.toString(), decimales == 0 ? QVariant(int(kDecimalesNinguno)) : QVariant(decimales), grupos, 0);
}

ListaResultado::Fila& ListaResultado::AgregaFila(const QString& clave, const QString& texto)
{
    sella();
    abiertaFila_ = Fila();
    abiertaFila_.clave = clave;
    // Room for a text per column: the sub-items fill it without growing it.
    abiertaFila_.textos.reserve(qMax(qsizetype(1), columnas_.size()));
    abiertaFila_.textos.append(texto);
    abierta_ = true;
    return abiertaFila_;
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
    if (r == filas_.size() && abierta_)
        return c >= 0 && c < abiertaFila_.colores.size() ? abiertaFila_.colores.at(c) : -1;
    const qint32 k = filas_.at(r).colores;
    if (k < 0)
        return -1;
    const QVector<qint32>& colores = colores_.at(k);
    return c >= 0 && c < colores.size() ? colores.at(c) : -1;
}

void ListaResultado::Vuelca()
{
    if (CantidadFilas() == visibles_)
        return;
    if (ordenada_) {
        sella();
        beginResetModel();
        visibles_ = CantidadFilas();
        ordena();
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), visibles_, CantidadFilas() - 1);
    visibles_ = CantidadFilas();
    endInsertRows();
}

QString ListaResultado::Texto(int r, int c) const
{
    return textoDe(r, c).toString();
}

bool ListaResultado::EsNegrita(int r, int c) const
{
    const quint64 negritas = r == filas_.size() && abierta_ ? abiertaFila_.negritas : filas_.at(r).negritas;
    return c >= 0 && c < 64 && (negritas >> c) & 1;
}

void ListaResultado::ordena()
{
    // The open row (still being filled) keeps its place until it is packed.
    const int n = qMin(visibles_, int(filas_.size()));
    const int c = columnaOrden_;
    const bool asc = orden_ == Qt::AscendingOrder;
    std::stable_sort(filas_.begin(), filas_.begin() + n, [this, c, asc](const Compacta& a, const Compacta& b) {
        const QStringView ta = c >= 0 && c < a.textos ? vista(a, c + 1) : QStringView();
        const QStringView tb = c >= 0 && c < b.textos ? vista(b, c + 1) : QStringView();
        const int k = ta.compare(tb, Qt::CaseInsensitive);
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
    // The last row filled is on screen like the others: it is packed first
    // so that it takes its place in the order. A click reaches here only
    // between rows, so that row is complete.
    if (abierta_ && visibles_ > filas_.size())
        sella();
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
    case Qt::ToolTipRole: {
        const QString texto = Texto(index.row(), index.column());
        const int decimales = index.column() < columnas_.size() ? decimalesDe(index.column()) : -1;
        return decimales < 0 ? texto : ConEscala(texto, decimales);
    }
    case Qt::EditRole:
        // The text as the step wrote it: the exact value of a number.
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
            return int(Alineacion(index.column()) | Qt::AlignVCenter);
        return QVariant();
    case RolClave:
        if (index.row() == filas_.size() && abierta_)
            return abiertaFila_.clave;
        return vista(filas_.at(index.row()), 0).toString();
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
        return int(Alineacion(section) | Qt::AlignVCenter);
    return QVariant();
}
