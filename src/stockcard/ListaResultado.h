// The rows of a result list of the stock card (the report-view lists
// ListView1 and ListView2), as a table model for a QTreeView.
//
// Columns carry their header, their width as a count of capital "X"
// letters (the view measures them in its own font), their alignment and what
// they hold. Numbers are right-aligned and shown with their column's
// decimals, while the texts keep the values as the steps wrote them (sorting
// and the spreadsheet read those, Qt::EditRole). Amounts are left out for a
// user who may not see them: their cells keep no text and the column is
// hidden. Each
// row has a key, the item's text (column 0) and its sub-items, and may show
// some cells in bold or in a colour of their own.
// Rows are added to a pending batch and reach the views when the batch is
// handed over (Vuelca), so filling 100,000 rows costs one insertion.
// A row is built as a Fila (the one AgregaFila returned stays open until the
// next row is added) and then kept packed: its key and texts in one block.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

class ListaResultado : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Dato : quint8 {
        Texto,
        Cantidad,   // quantities: the configured decimals of quantities
        Numero,     // prices and rates: two decimals, seen by every user
        Importe,    // costs and valuations: two decimals, only for users who may see amounts
    };
    struct Columna {
        QString titulo;
        int letras = 0;   // width: a run of this many "X" in the view's font
        Qt::Alignment alineacion = Qt::AlignLeft;
        Dato dato = Dato::Texto;
    };
    struct Fila {
        QString clave;
        QStringList textos;   // item text, then the sub-items from 1
        quint64 negritas = 0; // bit c: column c in bold
        QVector<qint32> colores; // text colour of column c (platform value), -1 the list's own
    };
    // Role of a header section that gives its width in letters.
    static constexpr int RolLetras = Qt::UserRole + 1;
    // Role of a cell that gives its row's key.
    static constexpr int RolClave = Qt::UserRole + 2;

    explicit ListaResultado(QObject* parent = nullptr);

    // ListItems.Clear
    void LimpiaFilas();
    // ColumnHeaders.Clear
    void LimpiaColumnas();
    void AgregaColumna(const QString& titulo, int letras, Qt::Alignment alineacion = Qt::AlignLeft,
                       Dato dato = Dato::Texto);
    int CantidadColumnas() const { return int(columnas_.size()); }
    const Columna& columna(int c) const { return columnas_.at(c); }
    // The alignment a column is shown with (numbers to the right).
    Qt::Alignment Alineacion(int c) const;

    // Decimals of the quantity columns; -1 shows their texts as they are.
    void setDecimalesCantidad(int decimales);
    int DecimalesCantidad() const { return decimalesCantidad_; }
    // The user may not see amounts: the Importe columns keep no text and are hidden.
    void setOcultaImportes(bool oculta);
    bool OcultaImportes() const { return ocultaImportes_; }
    bool ColumnaOculta(int c) const { return c >= 0 && c < ocultas_.size() && ocultas_.at(c); }
    // A number written with `decimales` decimals (its group separators kept);
    // any other text, or decimales -1, as it is.
    static QString ConEscala(const QString& texto, int decimales);
    // The text is a plain number: a sign, digits, group separators, one decimal separator.
    static bool EsNumero(const QString& texto);

    // Adds a row to the pending batch; returns it for its sub-items.
    Fila& AgregaFila(const QString& clave, const QString& texto);
    // The sub-item i (1-based, as the list numbered them) of a row.
    static void SubItem(Fila& fila, int i, const QString& texto);
    static void Negrita(Fila& fila, int i)
    {
        if (i >= 0 && i < 64)
            fila.negritas |= (quint64(1) << i);
    }
    // The text colour of cell i (platform colour, blue-green-red).
    static void Color(Fila& fila, int i, qint32 color);

    // Hands the pending rows over to the views (sorted when the list is).
    void Vuelca();

    // Every row, also those still pending.
    int CantidadFilas() const { return int(filas_.size()) + (abierta_ ? 1 : 0); }
    // A copy of a row.
    Fila fila(int r) const;
    // Bytes the rows take (blocks, row records and their spare room).
    qsizetype BytesFilas() const;
    QString Texto(int r, int c) const;
    bool EsNegrita(int r, int c) const;
    // -1 when the cell has no colour of its own.
    qint32 ColorTexto(int r, int c) const;

    // Sorting by the text of a column (ignoring case), as the list control did;
    // once sorted, later batches are sorted too.
    bool Ordenada() const { return ordenada_; }
    int ColumnaOrden() const { return columnaOrden_; }
    Qt::SortOrder Orden() const { return orden_; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void ColumnasCambiadas();

private:
    // A packed row: the key and then each text, one after the other, in
    // `bloque`; where each one ends is in ListaResultado::fines_.
    struct Compacta {
        QString bloque;
        quint32 fines = 0;       // index of the key's end in fines_
        quint16 textos = 0;      // how many texts
        qint32 colores = -1;     // index in colores_, -1 when none
        quint64 negritas = 0;
    };
    void ordena();
    void sella();
    void marcaOcultas();
    int decimalesDe(int c) const;
    QStringView vista(const Compacta& f, int i) const;   // i = 0 the key, 1.. the texts
    QStringView textoDe(int r, int c) const;

    QVector<Columna> columnas_;
    QVector<Compacta> filas_;
    QVector<quint32> fines_;
    QVector<QVector<qint32>> colores_;
    Fila abiertaFila_;
    bool abierta_ = false;
    int visibles_ = 0;
    bool ordenada_ = false;
    bool ocultaImportes_ = false;
    QVector<bool> ocultas_;      // column c hidden; empty when none is
    int decimalesCantidad_ = -1;
    int columnaOrden_ = 0;
    Qt::SortOrder orden_ = Qt::AscendingOrder;
};
