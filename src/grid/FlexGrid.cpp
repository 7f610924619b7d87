#include "grid/FlexGrid.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QApplication>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "platform/vb/VbError.h"
#include "ui/AltoLista.h"

namespace {
// The grid's error for a row, column or cell it does not have.
vb::VbError fueraDeRango()
{
    return vb::VbError(381, QStringLiteral("Subíndice de matriz de propiedades no válido"));
}
} // namespace

// ---- model -------------------------------------------------------------------

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    celdas_.resize(2);
    for (auto& f : celdas_)
        f.resize(columnas_);
}

int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : qMax(0, filas() - filasFijas_);
}

int FlexGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnas_;
}

static QVariant alineacionQt(int a)
{
    switch (a) {
    case 4:
        return int(Qt::AlignCenter);
    case 7:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case 1:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Celda& c = celda(index.row() + filasFijas_, index.column());
    switch (role) {
    case Qt::DisplayRole:
        return c.texto;
    case Qt::BackgroundRole:
        if (c.fondo.isValid())
            return c.fondo;
        if (index.column() < columnasFijas_)
            return fondoFijo;
        return QVariant();
    case Qt::FontRole:
        if (c.negrita) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return alineacionQt(c.alineacion);
    default:
        return QVariant();
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || filasFijas_ < 1 || section < 0 || section >= columnas_ || filas() < 1)
        return QVariant();
    const Celda& c = celda(0, section);
    switch (role) {
    case Qt::DisplayRole:
        return c.texto;
    case Qt::BackgroundRole:
        return c.fondo.isValid() ? c.fondo : fondoFijo;
    case Qt::ForegroundRole:
        return textoFijo;
    case Qt::FontRole: {
        QFont f;
        f.setBold(c.negrita);
        return f;
    }
    case Qt::TextAlignmentRole:
        return alineacionQt(c.alineacion);
    default:
        return QVariant();
    }
}

void FlexGridModel::setFilas(int n)
{
    n = qMax(0, n);
    beginResetModel();
    const int antes = filas();
    celdas_.resize(n);
    for (int r = antes; r < n; ++r)
        celdas_[r].resize(columnas_);
    endResetModel();
}

void FlexGridModel::setColumnas(int n)
{
    n = qMax(0, n);
    beginResetModel();
    const int antes = columnas_;
    columnas_ = n;
    for (auto& f : celdas_)
        f.resize(n);
    aplicaEstiloTitulo(antes);
    endResetModel();
}

void FlexGridModel::setEstiloTitulo(bool negrita, int alineacion)
{
    estiloTitulo_ = true;
    titulo_.negrita = negrita;
    titulo_.alineacion = alineacion;
    aplicaEstiloTitulo(0);
    if (filasFijas_ > 0 && columnas_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnas_ - 1);
}

void FlexGridModel::aplicaEstiloTitulo(int desde)
{
    if (!estiloTitulo_ || celdas_.isEmpty() || filasFijas_ < 1)
        return;
    for (int c = qMax(0, desde); c < columnas_; ++c) {
        celdas_[0][c].negrita = titulo_.negrita;
        celdas_[0][c].alineacion = titulo_.alineacion;
    }
}

void FlexGridModel::alineaColumna(int columna, int alineacion)
{
    if (columna < 0 || columna >= columnas_)
        return;
    for (int r = filasFijas_; r < filas(); ++r)
        celdas_[r][columna].alineacion = alineacion;
    if (rowCount() > 0)
        emit dataChanged(index(0, columna), index(rowCount() - 1, columna), {Qt::TextAlignmentRole});
}

void FlexGridModel::setFilasFijas(int n)
{
    beginResetModel();
    filasFijas_ = qBound(0, n, 1);
    endResetModel();
}

void FlexGridModel::setColumnasFijas(int n)
{
    beginResetModel();
    columnasFijas_ = qMax(0, n);
    endResetModel();
}

void FlexGridModel::cargar(const QVector<QStringList>& filas)
{
    beginResetModel();
    celdas_.clear();
    celdas_.resize(filas.size());
    for (int r = 0; r < filas.size(); ++r) {
        celdas_[r].resize(columnas_);
        for (int c = 0; c < columnas_ && c < filas[r].size(); ++c)
            celdas_[r][c].texto = filas[r][c];
    }
    aplicaEstiloTitulo(0);
    endResetModel();
}

void FlexGridModel::limpiar()
{
    beginResetModel();
    for (auto& f : celdas_)
        for (auto& c : f)
            c = Celda{};
    endResetModel();
}

FlexGridModel::Celda& FlexGridModel::celda(int fila, int columna)
{
    if (fila < 0 || fila >= filas() || columna < 0 || columna >= columnas_)
        throw fueraDeRango();
    return celdas_[fila][columna];
}

const FlexGridModel::Celda& FlexGridModel::celda(int fila, int columna) const
{
    if (fila < 0 || fila >= filas() || columna < 0 || columna >= columnas_)
        throw fueraDeRango();
    return celdas_[fila][columna];
}

void FlexGridModel::cambiada(int fila, int columna)
{
    if (fila < filasFijas_) {
        emit headerDataChanged(Qt::Horizontal, columna, columna);
        return;
    }
    const QModelIndex i = index(fila - filasFijas_, columna);
    emit dataChanged(i, i);
}

// ---- title row -------------------------------------------------------------------

namespace {

// The title row as the grid draws it: each title cell on its own colour (the
// fixed area's, or the one a cell was given), in its font and alignment,
// with the fixed area's grid lines at its right and bottom edges once they
// have a colour.
class CabeceraFlexGrid : public QHeaderView {
public:
    explicit CabeceraFlexGrid(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As the table's own title row: a click on a title selects its column.
        setSectionsClickable(true);
    }
    QColor lineas;

protected:
    // A title measured in the font it is drawn in: the one the model gives
    // it (a bold one) on the header's (the base measures the model's font as
    // it stands, the application's size whatever the grid's).
    QSize sectionSizeFromContents(int columna) const override
    {
        QSize tamano = QHeaderView::sectionSizeFromContents(columna);
        if (!model())
            return tamano;
        QStyleOptionHeader o;
        initStyleOption(&o);
        o.section = columna;
        const QVariant fuente = model()->headerData(columna, orientation(), Qt::FontRole);
        const QFont f = fuente.canConvert<QFont>() ? fuente.value<QFont>().resolve(font()) : font();
        o.fontMetrics = QFontMetrics(f);
        o.text = model()->headerData(columna, orientation(), Qt::DisplayRole).toString();
        return tamano.expandedTo(style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), this));
    }

    void paintSection(QPainter* p, const QRect& r, int columna) const override
    {
        if (!lineas.isValid() || !model()) {
            QHeaderView::paintSection(p, r, columna);
            return;
        }
        auto dato = [&](int rol) { return model()->headerData(columna, orientation(), rol); };
        p->save();
        const QVariant fondo = dato(Qt::BackgroundRole);
        p->fillRect(r, fondo.canConvert<QBrush>() ? fondo.value<QBrush>() : palette().button());
        const QVariant fuente = dato(Qt::FontRole);
        p->setFont(fuente.canConvert<QFont>() ? fuente.value<QFont>().resolve(font()) : font());
        const QVariant texto = dato(Qt::ForegroundRole);
        p->setPen(texto.canConvert<QColor>() ? texto.value<QColor>() : palette().color(QPalette::ButtonText));
        const QVariant alineacion = dato(Qt::TextAlignmentRole);
        const int a = alineacion.isValid() ? alineacion.toInt() : int(defaultAlignment());
        const QRect interior = r.adjusted(3, 1, -3, -1);
        p->drawText(interior, a, p->fontMetrics().elidedText(dato(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             interior.width()));
        p->setPen(lineas);
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }
};

} // namespace

// ---- view --------------------------------------------------------------------

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), modelo_(new FlexGridModel(this))
{
    setHorizontalHeader(new CabeceraFlexGrid(this));
    setModel(modelo_);
    // The style engine leaves the grid as its owner dresses it.
    setProperty("TypeName", QStringLiteral("MSHFlexGrid"));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go on to the window's next or previous control, as
    // the suite's grid does by default; the arrows move between the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    anchos_.resize(modelo_->columnas());
    anchos_.fill(-1);
    altoFilas_ = altoAplicado_ = verticalHeader()->defaultSectionSize();
    aplicaAltoFilas();
}

void FlexGrid::setAltoFilas(int px)
{
    altoFilas_ = px;
    altoAplicado_ = qMax(altoFilas_, AltoMinimoFila());
    verticalHeader()->setDefaultSectionSize(altoAplicado_);
}

int FlexGrid::AltoMinimoFila() const
{
    QFont negrita = font();
    negrita.setBold(true);
    return qMax(ui::AltoFila(this, font()), ui::AltoFila(this, negrita)) + (showGrid() ? 1 : 0);
}

void FlexGrid::aplicaAltoFilas()
{
    // A height set on the rows' header itself is the one asked for.
    const int enCabecera = verticalHeader()->defaultSectionSize();
    setAltoFilas(enCabecera != altoAplicado_ ? enCabecera : altoFilas_);
}

void FlexGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The title row is the grid's row 0: in the grid's font (a style
        // sheet given to the grid leaves the font the grid had then on the
        // header and the part of it the titles are drawn on).
        horizontalHeader()->setFont(font());
        horizontalHeader()->viewport()->setFont(font());
    }
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        aplicaAltoFilas();
}

void FlexGrid::setRows(int n)
{
    modelo_->setFilas(n);
    fila_ = qBound(0, fila_, qMax(0, n - 1));
    sincronizaVista();
}

void FlexGrid::setCols(int n)
{
    modelo_->setColumnas(n);
    const int antes = int(anchos_.size());
    anchos_.resize(modelo_->columnas());
    for (int c = antes; c < anchos_.size(); ++c)
        anchos_[c] = -1;
    for (int c = 0; c < anchos_.size(); ++c)
        aplicaAncho(c);
    columna_ = qBound(0, columna_, qMax(0, n - 1));
    sincronizaVista();
}

void FlexGrid::setFixedRows(int n)
{
    modelo_->setFilasFijas(n);
    horizontalHeader()->setVisible(n >= 1);
    for (int c = 0; c < anchos_.size(); ++c)
        aplicaAncho(c);
}

void FlexGrid::setFixedCols(int n)
{
    modelo_->setColumnasFijas(n);
    for (int c = 0; c < anchos_.size(); ++c)
        aplicaAncho(c);
}

QString FlexGrid::TextMatrix(int fila, int columna) const
{
    return modelo_->celda(fila, columna).texto;
}

void FlexGrid::setTextMatrix(int fila, int columna, const QString& texto)
{
    modelo_->celda(fila, columna).texto = texto;
    modelo_->cambiada(fila, columna);
}

QString FlexGrid::TextArray(int indice) const
{
    const int cols = Cols();
    if (cols <= 0)
        throw fueraDeRango();
    return TextMatrix(indice / cols, indice % cols);
}

void FlexGrid::Enlaza(const QStringList& titulos, const QVector<QStringList>& filas, const QVector<int>& alineaciones)
{
    QVector<QStringList> todas;
    todas.reserve(filas.size() + 1);
    todas << titulos;
    todas += filas;
    const int cols = int(titulos.size());
    if (cols != Cols()) {
        modelo_->setColumnas(cols);
        anchos_.resize(cols);
    }
    modelo_->setFilasFijas(1);
    horizontalHeader()->setVisible(true);
    modelo_->cargar(todas);
    for (int c = 0; c < alineaciones.size() && c < cols; ++c)
        if (alineaciones[c] >= 0)
            modelo_->alineaColumna(c, alineaciones[c]);
    for (int c = 0; c < anchos_.size(); ++c)
        aplicaAncho(c);
    fila_ = qMin(fila_, Rows() - 1);
    columna_ = qMin(columna_, Cols() - 1);
}

void FlexGrid::setRow(int fila)
{
    if (fila < 0 || fila >= Rows())
        throw fueraDeRango();
    fila_ = fila;
    sincronizaVista();
}

void FlexGrid::setCol(int columna)
{
    if (columna < 0 || columna >= Cols())
        throw fueraDeRango();
    columna_ = columna;
    sincronizaVista();
}

void FlexGrid::sincronizaVista()
{
    const int r = fila_ - FixedRows();
    if (r < 0 || r >= modelo_->rowCount() || columna_ >= modelo_->columnCount())
        return;
    moviendo_ = true;
    setCurrentIndex(modelo_->index(r, columna_));
    moviendo_ = false;
}

QColor FlexGrid::CellBackColor() const
{
    return modelo_->celda(fila_, columna_).fondo;
}

void FlexGrid::setCellBackColor(const QColor& color)
{
    modelo_->celda(fila_, columna_).fondo = color;
    modelo_->cambiada(fila_, columna_);
}

bool FlexGrid::CellFontBold() const
{
    return modelo_->celda(fila_, columna_).negrita;
}

void FlexGrid::setCellFontBold(bool negrita)
{
    modelo_->celda(fila_, columna_).negrita = negrita;
    modelo_->cambiada(fila_, columna_);
}

int FlexGrid::CellAlignment() const
{
    return modelo_->celda(fila_, columna_).alineacion;
}

void FlexGrid::setCellAlignment(int alineacion)
{
    modelo_->celda(fila_, columna_).alineacion = alineacion;
    modelo_->cambiada(fila_, columna_);
}

int FlexGrid::ColWidth(int columna) const
{
    if (columna < 0 || columna >= anchos_.size())
        throw fueraDeRango();
    return anchos_[columna];
}

void FlexGrid::setColWidth(int columna, int twips)
{
    if (columna < 0 || columna >= anchos_.size())
        throw fueraDeRango();
    anchos_[columna] = twips;
    aplicaAncho(columna);
}

void FlexGrid::aplicaAncho(int columna)
{
    const int tw = anchos_[columna];
    if (tw == 0) {
        setColumnHidden(columna, true);
        return;
    }
    setColumnHidden(columna, false);
    setColumnWidth(columna, tw < 0 ? 64 : qMax(1, (tw + 7) / 15));
}

int FlexGrid::AnchoTexto(const QString& texto) const
{
    return QFontMetrics(font()).horizontalAdvance(texto) * 15;
}

void FlexGrid::setColores(const QColor& fondo, const QColor& fondoFijo, const QColor& lineas, const QColor& seleccion)
{
    modelo_->fondoFijo = fondoFijo;
    modelo_->fondoFilas = fondo;
    // Palette rather than a style sheet, so that the title cells keep their own colours.
    QPalette p = palette();
    p.setColor(QPalette::Base, fondo);
    p.setColor(QPalette::Highlight, seleccion);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Button, fondoFijo);
    setPalette(p);
    horizontalHeader()->setPalette(p);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(lineas.name()));
}

void FlexGrid::setLineasFijas(const QColor& lineas)
{
    if (auto* c = dynamic_cast<CabeceraFlexGrid*>(horizontalHeader())) {
        c->lineas = lineas;
        c->viewport()->update();
    }
}

QColor FlexGrid::LineasFijas() const
{
    const auto* c = dynamic_cast<const CabeceraFlexGrid*>(horizontalHeader());
    return c ? c->lineas : QColor();
}

void FlexGrid::setResaltaSiempre(bool on)
{
    QPalette p = palette();
    const QPalette::ColorGroup fuera = QPalette::Inactive;
    if (on) {
        p.setColor(fuera, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(fuera, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        p.setColor(fuera, QPalette::Highlight, QApplication::palette().color(fuera, QPalette::Highlight));
        p.setColor(fuera, QPalette::HighlightedText, QApplication::palette().color(fuera, QPalette::HighlightedText));
    }
    setPalette(p);
}

namespace {

// What the delegate's size hint of a cell of the grid reads: its text, font,
// alignment and colours (the column is the same for every cell measured
// together), and the delegate itself.
struct CeldaMedida {
    QString texto;
    QRgb fondo = 0;
    bool conFondo = false;
    bool negrita = false;
    int alineacion = -1;
    const QAbstractItemDelegate* delegado = nullptr;
    bool operator==(const CeldaMedida& o) const
    {
        return conFondo == o.conFondo && negrita == o.negrita && alineacion == o.alineacion && fondo == o.fondo
               && delegado == o.delegado && texto == o.texto;
    }
};

size_t qHash(const CeldaMedida& c, size_t semilla = 0)
{
    return qHashMulti(semilla, c.texto, c.fondo, c.conFondo, c.negrita, c.alineacion, c.delegado);
}

} // namespace

// One distinct cell of a column among the rows the view measures, with a row
// that holds it.
struct FlexGrid::CeldaDistinta {
    CeldaMedida clave;
    int fila = 0;   // the model's row
};

QVector<FlexGrid::CeldaDistinta> FlexGrid::celdasDistintas(int column, bool& conEditor) const
{
    conEditor = false;
    QVector<CeldaDistinta> distintas;
    // The rows the table view visits, in its order: those on screen from the
    // first one shown, then one below and one above in turn, up to the
    // header's precision; every row when the view is not shown.
    const QHeaderView* vertical = verticalHeader();
    const int maximo = horizontalHeader()->resizeContentsPrecision();
    const int ultima = modelo_->rowCount() - 1;
    const int arriba = qMax(0, vertical->visualIndexAt(0));
    int abajo = vertical->visualIndexAt(viewport()->height());
    if (!isVisible() || abajo == -1)
        abajo = ultima;

    const int filasFijas = modelo_->filasFijas();
    QSet<CeldaMedida> vistas;
    CeldaMedida anterior;
    bool hayAnterior = false;
    auto toma = [&](int fila) {
        const QModelIndex index = modelo_->index(fila, column);
        if (isPersistentEditorOpen(index)) {
            conEditor = true;
            return;
        }
        const FlexGridModel::Celda& c = modelo_->celda(fila + filasFijas, column);
        const QAbstractItemDelegate* delegado = itemDelegateForIndex(index);
        const bool conFondo = c.fondo.isValid();
        const QRgb fondo = conFondo ? c.fondo.rgba() : 0;
        // Rows in a run repeat their cell: only a change is looked up.
        if (hayAnterior && anterior.texto == c.texto && anterior.negrita == c.negrita
            && anterior.alineacion == c.alineacion && anterior.conFondo == conFondo && anterior.fondo == fondo
            && anterior.delegado == delegado)
            return;
        anterior = CeldaMedida{c.texto, fondo, conFondo, c.negrita, c.alineacion, delegado};
        hayAnterior = true;
        if (vistas.contains(anterior))
            return;
        vistas.insert(anterior);
        distintas.append(CeldaDistinta{anterior, fila});
    };

    int procesadas = 0;
    int fila = arriba;
    for (; fila <= abajo; ++fila) {
        const int logica = vertical->logicalIndex(fila);
        if (vertical->isSectionHidden(logica))
            continue;
        toma(logica);
        ++procesadas;
        if (procesadas == maximo)
            break;
    }
    int idxArriba = arriba;
    int idxAbajo = fila - 1;
    if (maximo == 0)
        procesadas = 0;
    while (procesadas != maximo && (idxArriba > 0 || idxAbajo < ultima)) {
        int logica = -1;
        if ((procesadas % 2 && idxArriba > 0) || idxAbajo == ultima) {
            while (idxArriba > 0) {
                --idxArriba;
                const int l = vertical->logicalIndex(idxArriba);
                if (vertical->isSectionHidden(l))
                    continue;
                logica = l;
                break;
            }
        } else {
            while (idxAbajo < ultima) {
                ++idxAbajo;
                const int l = vertical->logicalIndex(idxAbajo);
                if (vertical->isSectionHidden(l))
                    continue;
                logica = l;
                break;
            }
        }
        if (logica < 0)
            continue;
        toma(logica);
        ++procesadas;
    }
    return distintas;
}

int FlexGrid::sizeHintForColumn(int column) const
{
    if (model() != modelo_ || column < 0 || column >= modelo_->columnas())
        return QTableView::sizeHintForColumn(column);
    ensurePolished();
    bool conEditor = false;
    const QVector<CeldaDistinta> distintas = celdasDistintas(column, conEditor);
    // An open editor sizes its cell by itself: the view's own way then.
    if (conEditor)
        return QTableView::sizeHintForColumn(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int hint = 0;
    for (const CeldaDistinta& d : distintas)
        hint = qMax(hint, d.clave.delegado->sizeHint(option, modelo_->index(d.fila, column)).width());
    return showGrid() ? hint + 1 : hint;
}

qreal FlexGrid::anchoLetras(const QString& texto, bool negrita) const
{
    // The advance of each letter of printable Latin-1 alone, in the grid's
    // font or its bold form, kept while the font stays.
    if (letras_[0].isEmpty() || letrasFuente_ != font()) {
        letrasFuente_ = font();
        letras_[0].fill(-1, 256);
        letras_[1].fill(-1, 256);
    }
    QVector<qreal>& tabla = letras_[negrita ? 1 : 0];
    qreal suma = 0;
    for (const QChar ch : texto) {
        const ushort u = ch.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
            return -1;
        if (tabla.at(u) < 0) {
            QFont f = font();
            f.setBold(negrita);
            tabla[u] = QFontMetricsF(f).horizontalAdvance(ch);
        }
        suma += tabla.at(u);
    }
    return suma;
}

int FlexGrid::AnchoNecesario(int column, int ancho) const
{
    if (model() != modelo_ || column < 0 || column >= modelo_->columnas())
        return sizeHintForColumn(column);
    ensurePolished();
    bool conEditor = false;
    QVector<CeldaDistinta> distintas = celdasDistintas(column, conEditor);
    if (conEditor)
        return QTableView::sizeHintForColumn(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    auto mide = [&](const CeldaDistinta& d) {
        return d.clave.delegado->sizeHint(option, modelo_->index(d.fila, column)).width();
    };
    // The room a cell takes besides its text, for each kind of cell (font,
    // alignment, colours, delegate): a cell of that kind holding one letter
    // is measured, less the letter's advance.
    if (!sondeo_) {
        sondeo_ = new FlexGridModel(const_cast<FlexGrid*>(this));
        sondeo_->setFilasFijas(0);
        sondeo_->setColumnasFijas(0);
        sondeo_->setFilas(1);
        sondeo_->setColumnas(1);
    }
    QVector<std::pair<CeldaMedida, int>> margenes;
    auto margenDe = [&](const CeldaMedida& k) {
        for (const auto& m : margenes)
            if (m.first.negrita == k.negrita && m.first.alineacion == k.alineacion && m.first.conFondo == k.conFondo
                && m.first.fondo == k.fondo && m.first.delegado == k.delegado)
                return m.second;
        FlexGridModel::Celda& c = sondeo_->celda(0, 0);
        c.texto = QStringLiteral("x");
        c.negrita = k.negrita;
        c.alineacion = k.alineacion;
        c.fondo = k.conFondo ? QColor::fromRgba(k.fondo) : QColor();
        const int margen = k.delegado->sizeHint(option, sondeo_->index(0, 0)).width()
                           - int(std::ceil(anchoLetras(c.texto, k.negrita)));
        margenes.append({k, margen});
        return margen;
    };
    // Each cell's text estimated from the widths of its letters alone, with
    // a fifth more for what setting them together may add (kerning takes
    // away, as a rule): no cell can be wider than that and its room. A cell
    // whose text has other characters is measured whatever.
    struct Estimada {
        int cota;   // -1: to be measured
        int indice;
    };
    QVector<Estimada> estimadas;
    estimadas.reserve(distintas.size());
    for (int i = 0; i < distintas.size(); ++i) {
        const CeldaMedida& k = distintas.at(i).clave;
        const qreal letras = anchoLetras(k.texto, k.negrita);
        estimadas.append({letras < 0 ? -1 : int(std::ceil(letras * 1.2)) + margenDe(k), i});
    }
    // Those to be measured anyway first, then the widest estimates first.
    std::sort(estimadas.begin(), estimadas.end(), [](const Estimada& a, const Estimada& b) {
        if ((a.cota < 0) != (b.cota < 0))
            return a.cota < 0;
        return a.cota > b.cota;
    });
    // The grid's line is added to the cells' width: a cell as wide as this
    // fits in `ancho`.
    const int cabe = showGrid() ? ancho - 1 : ancho;
    int hint = 0;
    for (const Estimada& e : estimadas) {
        // Neither this cell nor any after it can be wider than the widest
        // measured or than the width asked about.
        if (e.cota >= 0 && e.cota <= qMax(hint, cabe))
            break;
        hint = qMax(hint, mide(distintas.at(e.indice)));
    }
    return showGrid() ? hint + 1 : hint;
}

void FlexGrid::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTableView::initViewItemOption(option);
    if (!rectanguloFoco_)
        option->state &= ~QStyle::State_HasFocus;
}

int FlexGrid::CodigoTecla(int k)
{
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    return 0;
}

int FlexGrid::Mayusculas(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int FlexGrid::TeclaQt(int codigo)
{
    if (codigo <= 0)
        return 0;
    static const int teclas[] = {Qt::Key_Backspace, Qt::Key_Tab,    Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space,
                                 Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_End,  Qt::Key_Home,   Qt::Key_Left,
                                 Qt::Key_Up,        Qt::Key_Right,  Qt::Key_Down,   Qt::Key_Insert, Qt::Key_Delete};
    for (const int t : teclas)
        if (CodigoTecla(t) == codigo)
            return t;
    if ((codigo >= '0' && codigo <= '9') || (codigo >= 'A' && codigo <= 'Z'))
        return codigo;
    if (codigo >= 112 && codigo <= 135)
        return Qt::Key_F1 + (codigo - 112);
    return 0;
}

std::unique_ptr<QKeyEvent> FlexGrid::TeclaCambiada(const QKeyEvent* e, int codigo)
{
    const int tecla = TeclaQt(codigo);
    if (tecla == 0)
        return nullptr;
    QString texto;
    if (tecla == Qt::Key_Space)
        texto = QStringLiteral(" ");
    else if (tecla < 0x80 && QChar(tecla).isLetterOrNumber())
        texto = (e->modifiers() & Qt::ShiftModifier) ? QString(QChar(tecla)) : QString(QChar(tecla)).toLower();
    return std::make_unique<QKeyEvent>(e->type(), tecla, e->modifiers(), texto);
}

void FlexGrid::keyPressEvent(QKeyEvent* e)
{
    int codigo = CodigoTecla(e->key());
    int shift = Mayusculas(e->modifiers());
    const int original = codigo;
    emit KeyDown(codigo, shift);
    // The handler's key is the one the grid handles: 0 cancels it, another
    // code stands for its key.
    if (original != 0 && codigo == 0) {
        e->accept();
        return;
    }
    if (codigo != original) {
        if (auto otra = TeclaCambiada(e, codigo))
            QTableView::keyPressEvent(otra.get());
        e->accept();
        return;
    }
    if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32) {
        int ascii = e->text().at(0).unicode();
        const int antes = ascii;
        emit KeyPress(ascii);
        if (ascii != antes) {
            // 0 cancels the character; another one is typed in its place.
            if (ascii > 0)
                keyboardSearch(QString(QChar(ascii)));
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void FlexGrid::keyReleaseEvent(QKeyEvent* e)
{
    int codigo = CodigoTecla(e->key());
    int shift = Mayusculas(e->modifiers());
    emit KeyUp(codigo, shift);
    QTableView::keyReleaseEvent(e);
}

void FlexGrid::mousePressEvent(QMouseEvent* e)
{
    int boton = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    int shift = Mayusculas(e->modifiers());
    float x = float(e->position().x() * 15);
    float y = float(e->position().y() * 15);
    emit MouseDown(boton, shift, x, y);
    QTableView::mousePressEvent(e);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    emit DblClick();
}

void FlexGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    emit GotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    // A window that is closing or being destroyed takes the focus with it:
    // that is no focus move of the user, and the window's own part may already
    // be gone, so nothing is told.
    if (window()->testAttribute(Qt::WA_WState_Hidden) || !window()->isVisible())
        return;
    emit LostFocus();
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (moviendo_ || !current.isValid())
        return;
    emit LeaveCell();
    fila_ = current.row() + FixedRows();
    columna_ = current.column();
    emit EnterCell();
    emit RowColChange();
}
