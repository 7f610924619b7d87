// The flexible grid the suite's forms used (rows and columns of texts with
// a fixed title row and fixed left columns, per-cell colours, a current
// cell), as a QTableView over a model that holds the cells of what is shown.
//
// Rows and columns are numbered as the suite numbered them: row 0 is the
// title row when FixedRows is 1 (it is drawn as the view's column header),
// the rows below it are the model's rows; column 0 is a fixed column when
// FixedCols is 1 (drawn in the fixed colour). Widths are in twips (15 to a
// pixel); -1 is the default width, 0 hides the column. Cell formatting
// (CellBackColor, CellFontBold, CellAlignment) applies to the current cell
// (Row, Col). Colours are QColor; an invalid colour is "none".
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <QVector>
#include <memory>

class QKeyEvent;

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Celda {
        QString texto;
        QColor fondo;
        bool negrita = false;
        int alineacion = -1;   // -1 general; 4 centre; 7 right (the grid's codes)
    };

    explicit FlexGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int filas() const { return int(celdas_.size()); }
    int columnas() const { return columnas_; }
    int filasFijas() const { return filasFijas_; }
    int columnasFijas() const { return columnasFijas_; }
    void setFilas(int n);
    void setColumnas(int n);
    void setFilasFijas(int n);
    void setColumnasFijas(int n);
    // Replaces every cell at once (rows of texts, title row first); the title
    // cells take the title row's style.
    void cargar(const QVector<QStringList>& filas);
    // The style of the title row: every title cell, also of a column added
    // or loaded later, is bold or not and aligned so (the grid's codes).
    void setEstiloTitulo(bool negrita, int alineacion);
    // Every cell of a column below the fixed rows aligned so.
    void alineaColumna(int columna, int alineacion);
    void limpiar();   // every text emptied, formats reset

    Celda& celda(int fila, int columna);
    const Celda& celda(int fila, int columna) const;
    void cambiada(int fila, int columna);

    QColor fondoFijo = QColor(230, 230, 230);
    QColor fondoFilas = QColor(250, 250, 250);
    QColor textoFijo = Qt::black;

private:
    QVector<QVector<Celda>> celdas_;
    int columnas_ = 2;
    int filasFijas_ = 1;
    int columnasFijas_ = 1;
    bool estiloTitulo_ = false;     // setEstiloTitulo has been called
    Celda titulo_;
    void aplicaEstiloTitulo(int desde);
};

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    FlexGridModel* modelo() const { return modelo_; }

    int Rows() const { return modelo_->filas(); }
    void setRows(int n);
    int Cols() const { return modelo_->columnas(); }
    void setCols(int n);
    int FixedRows() const { return modelo_->filasFijas(); }
    void setFixedRows(int n);
    int FixedCols() const { return modelo_->columnasFijas(); }
    void setFixedCols(int n);

    QString TextMatrix(int fila, int columna) const;
    void setTextMatrix(int fila, int columna, const QString& texto);
    // Cells numbered row by row (row * Cols + column).
    QString TextArray(int indice) const;
    void Clear() { modelo_->limpiar(); }
    // Fills the grid from a data source: titles then rows; `alineaciones`
    // (one per column, the grid's codes, -1 general) aligns each column.
    void Enlaza(const QStringList& titulos, const QVector<QStringList>& filas,
                const QVector<int>& alineaciones = QVector<int>());

    int Row() const { return fila_; }
    void setRow(int fila);
    int Col() const { return columna_; }
    void setCol(int columna);

    QColor CellBackColor() const;
    void setCellBackColor(const QColor& color);
    bool CellFontBold() const;
    void setCellFontBold(bool negrita);
    int CellAlignment() const;
    void setCellAlignment(int alineacion);

    int ColWidth(int columna) const;        // twips; -1 default
    void setColWidth(int columna, int twips);
    // Twips of a text in the grid's font.
    int AnchoTexto(const QString& texto) const;

    // The rows' height in pixels (as the grid was made: the style's). Every
    // row is that high, and never lower than a row of one line of the
    // grid's font needs (its bold form too, and the grid's line under it):
    // rows grow with the font the grid is given (the user's size, which the
    // style engine gives the grid and not its window), and come back to the
    // height asked for when it is small again. A height set straight on the
    // rows' header (verticalHeader()->setDefaultSectionSize) is taken as
    // asked for at the next change of font.
    int AltoFilas() const { return altoFilas_; }
    void setAltoFilas(int px);
    int AltoMinimoFila() const;

    bool Redraw() const { return updatesEnabled(); }
    void setRedraw(bool on) { setUpdatesEnabled(on); }

    // Colours of the look.
    void setColores(const QColor& fondo, const QColor& fondoFijo, const QColor& lineas, const QColor& seleccion);
    // The grid line colour of the fixed area (its title cells).
    void setLineasFijas(const QColor& lineas);
    QColor LineasFijas() const;
    // FocusRect: false draws no focus rectangle around the current cell.
    void setRectanguloFoco(bool on) { rectanguloFoco_ = on; viewport()->update(); }
    bool RectanguloFoco() const { return rectanguloFoco_; }
    // HighLight always: the selection keeps its colour when the grid loses the focus.
    void setResaltaSiempre(bool on);

    // The width a column's texts need, as the table view works it out (the
    // same rows, the same delegate and option, the same answer), with each
    // distinct cell (text, font, alignment, colour) measured once: a column
    // that repeats a handful of texts down a thousand rows costs a handful
    // of measurements instead of a thousand.
    int sizeHintForColumn(int column) const override;
    // The table view's own answer, every cell of those rows measured (the
    // long way, to check the short one against).
    int MedidaDeLaVista(int columna) const { return QTableView::sizeHintForColumn(columna); }
    // What a column's texts need (sizeHintForColumn's answer) when that is
    // more than `ancho` pixels, and otherwise a width no more than `ancho`:
    // enough to widen a column to its texts. Only the cells whose texts,
    // estimated from the widths of their letters with room to spare, could
    // need more than `ancho` or than the widest measured are measured.
    int AnchoNecesario(int column, int ancho) const;

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;

signals:
    void Click();
    void DblClick();
    void GotFocus();
    void LostFocus();
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    // Key codes as the suite numbered them (13 Enter, 33/34 page keys,
    // 37-40 arrows ...); a handler that sets KeyCode to 0 cancels the key.
    void KeyDown(int& KeyCode, int& Shift);
    void KeyUp(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void MouseDown(int& Button, int& Shift, float& X, float& Y);

public:
    // The suite's key code of a Qt key (0 when it has none).
    static int CodigoTecla(int qtKey);
    // The Qt key of a key code (0 when there is none).
    static int TeclaQt(int codigo);
    // The key event a handler's changed key code stands for (a null pointer
    // when the code has no key).
    static std::unique_ptr<QKeyEvent> TeclaCambiada(const QKeyEvent* e, int codigo);
    static int Mayusculas(Qt::KeyboardModifiers m);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* e) override;

private:
    struct CeldaDistinta;
    // The distinct cells of a column among the rows the view measures, in
    // the order it visits them; conEditor when one of them has an editor open.
    QVector<CeldaDistinta> celdasDistintas(int column, bool& conEditor) const;
    // The sum of the advances of a text's letters alone (printable Latin-1),
    // -1 for a text with other characters.
    qreal anchoLetras(const QString& texto, bool negrita) const;
    void aplicaAncho(int columna);
    void aplicaAltoFilas();
    void sincronizaVista();

    FlexGridModel* modelo_;
    QVector<int> anchos_;
    int fila_ = 0;
    int columna_ = 0;
    bool moviendo_ = false;
    bool rectanguloFoco_ = true;
    int altoFilas_ = 0;      // asked for
    int altoAplicado_ = 0;   // given to the rows' header
    mutable FlexGridModel* sondeo_ = nullptr;   // one cell, to measure the room around a text
    mutable QFont letrasFuente_;
    mutable QVector<qreal> letras_[2];   // per letter, plain and bold; -1 not yet measured
};
