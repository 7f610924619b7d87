// The contents of the stock card's size grid MSFlexGrid2 (modes 11 and 12),
// kept by the query engine without any widget: texts, bold cells, back
// colours, column widths and alignments, the minimum row height and word
// wrap, as the flexible grid holds them. The form copies it into the grid
// it shows.
#pragma once

#include <QString>
#include <QVector>

class GrillaResultado {
public:
    struct Celda {
        QString texto;
        bool negrita = false;
        qint32 fondo = -1;   // platform colour (blue-green-red); -1 the grid's own
    };

    // Every text emptied and every cell format reset; the size, the column
    // widths and alignments stay (as the grid's Clear).
    void Limpia();

    // More rows or columns are asked of the machine's limits (the cells
    // here and in the grid that shows them): memory refused fails as a
    // statement does (VbError, ado::outOfMemory), the grid as it was.
    int Filas() const { return int(celdas_.size()); }
    void setFilas(int n);
    void AgregaFila() { setFilas(Filas() + 1); }
    int Columnas() const { return columnas_; }
    void setColumnas(int n);
    int FilasFijas() const { return 1; }
    int ColumnasFijas() const { return 1; }

    // Out-of-range cells read as empty; writing one raises the grid's
    // "subscript out of range" error (VbError 381).
    QString Texto(int fila, int columna) const;
    void setTexto(int fila, int columna, const QString& texto);
    const Celda& celda(int fila, int columna) const;
    void Resalta(int fila, int columna, qint32 fondo);   // bold with a back colour

    // Width in twips; -1 = the grid's default.
    int AnchoColumna(int columna) const;
    void setAnchoColumna(int columna, int twips);
    // The grid's alignment codes (4 centre-centre); -1 general.
    int AlineacionColumna(int columna) const;
    void setAlineacionColumna(int columna, int alineacion);

    // Columns of quantities: the form shows their numbers right-aligned with
    // the quantities' decimals. Cleared by Limpia (each step marks its own).
    bool EsCantidad(int columna) const { return columna >= 0 && columna < cantidades_.size() && cantidades_.at(columna); }
    void setCantidad(int columna);

    int AltoMinimoFila = 0;   // twips
    bool AjusteTexto = false; // word wrap

private:
    Celda& escribible(int fila, int columna);

    QVector<QVector<Celda>> celdas_ = QVector<QVector<Celda>>(2, QVector<Celda>(2));
    int columnas_ = 2;
    QVector<int> anchos_ = QVector<int>(2, -1);
    QVector<int> alineaciones_ = QVector<int>(2, -1);
    QVector<bool> cantidades_;
};
