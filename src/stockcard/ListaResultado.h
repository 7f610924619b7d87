// The rows of a result list of the stock card (the report-view lists
// ListView1 and ListView2), as a table model for a QTreeView.
//
// Columns carry their header, their width as a count of capital "X"
// letters (the view measures them in its own font), their alignment and what
// they hold. Numbers are right-aligned and shown with their column's
// decimals (amounts always with two and their thousands grouped), while the
// texts keep the values as the steps wrote them (the spreadsheet reads
// those, Qt::EditRole). Sorting by a column of numbers orders its values, by
// a column of dates its dates, and by any other column its texts. Amounts are left out for a
// user who may not see them: their cells keep no text and the column is
// hidden. Each
// row has a key, the item's text (column 0) and its sub-items, and may show
// some cells in bold or in a colour of their own.
// Rows are added to a pending batch and reach the views when the batch is
// handed over (Vuelca), so filling 100,000 rows costs one insertion.
// Memory refused to the list's work (a row's room, the order of its rows:
// the large blocks the machine's limits refuse) fails that work as a
// statement's does (VbError, ado::outOfMemory), for the routine's trap to
// tell, and the list keeps what it held and showed.
// A row is built as a Fila (the one AgregaFila returned stays open until the
// next row is added), or assembled cell by cell in a FilaArmada and added in
// one piece, and then kept packed: its key and texts one after the other in
// large shared chunks, where each text ends in a short array beside them.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/vb/PaginasGrandes.h"
#include "platform/vb/VbError.h"

class ListaResultado : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Dato : quint8 {
        Texto,
        Cantidad,   // quantities: the configured decimals of quantities
        Numero,     // prices and rates: two decimals, seen by every user
        Importe,    // costs and valuations: two decimals, only for users who may see amounts
        Fecha,      // dates (with their time or not), left-aligned as texts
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
    // A row assembled cell by cell, in any order (a cell put again replaces
    // its text), then added with AgregaFila(const FilaArmada&): its texts are
    // copied once, straight into the list's storage. Reused from row to row.
    class FilaArmada {
    public:
        void Empieza();
        // The key: the number followed by the text `sufijo` ("12A").
        void Clave(qint64 numero, QStringView sufijo);
        // The text `prefijo` followed by the number ("A12").
        void Clave(QStringView prefijo, qint64 numero);
        void Clave(QStringView clave);
        // Cell i (0 the item's text, then the sub-items) is the text, or the
        // texts joined.
        void Pone(int i, QStringView texto);
        void Pone(int i, std::initializer_list<QStringView> partes);
        void Negrita(int i)
        {
            if (i >= 0 && i < 64)
                negritas_ |= quint64(1) << i;
        }
        void Color(int i, qint32 color);
        bool Vacia() const { return celdas_.isEmpty(); }

    private:
        friend class ListaResultado;
        struct Celda {
            qint32 desde = -1;   // in texto_; -1 when not put
            qint32 largo = 0;
        };
        Celda& celda(int i);
        QVarLengthArray<char16_t, 512> texto_;   // the cells' texts, in the order they were put
        QVarLengthArray<char16_t, 24> clave_;
        QVarLengthArray<Celda, 32> celdas_;
        QVarLengthArray<qint32, 32> colores_;
        quint64 negritas_ = 0;
    };

    // Role of a header section that gives its width in letters.
    static constexpr int RolLetras = Qt::UserRole + 1;
    // Role of a cell that gives its row's key.
    static constexpr int RolClave = Qt::UserRole + 2;

    explicit ListaResultado(QObject* parent = nullptr);

    // A list is shown whole or not at all: a fill goes into a list of its
    // own that no view shows (PreparaCarga makes it like the list shown: its
    // columns, its order, what it hides and its decimals, with no row), and
    // the list shown takes its rows in one piece once the fill ended well
    // (Adopta: the one place a fill's rows reach the views). A fill refused
    // or left on the way is dropped, and the list shown is as it was.
    void PreparaCarga(const ListaResultado& mostrada);
    // Takes the columns, rows and settings of `carga` (its rows all handed
    // over first: Vuelca, whose order may be refused, VbError, and then
    // nothing changed here); `carga` gets those this list had, and lets
    // them go.
    void Adopta(ListaResultado& carga);

    // ListItems.Clear
    void LimpiaFilas();
    // Hands the room kept for rows back to the system: with `tambienLasFilas`
    // the rows go too (LimpiaFilas), else only the room no row uses.
    void SueltaFilas(bool tambienLasFilas);
    // Room for `filas` rows in all, for a fill that knows how many it adds
    // (the row array is then made once, not grown by copies).
    void ReservaFilas(qsizetype filas);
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
    // A number written with `decimales` decimals (its group separators kept,
    // or put when `agrupa`); any other text, or decimales -1, as it is.
    static QString ConEscala(const QString& texto, int decimales, bool agrupa = false);
    // The text is a plain number: a sign, digits, group separators, one decimal separator.
    static bool EsNumero(const QString& texto);

    // Adds a row to the pending batch; returns it for its sub-items.
    Fila& AgregaFila(const QString& clave, const QString& texto);
    // Adds the assembled row to the pending batch (the key and the cells up
    // to the last one put; cells not put are empty).
    void AgregaFila(const FilaArmada& fila);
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
    // Where the memory of the order is refused (VbError) the pending rows
    // wait, unseen, and the views keep what they showed.
    void Vuelca();

    // Every row, also those still pending.
    int CantidadFilas() const { return int(filas_.size()) + (abierta_ ? 1 : 0); }
    // A copy of a row.
    Fila fila(int r) const;
    // Bytes the rows take (their texts' chunks, the row records and the
    // spare room of both).
    qsizetype BytesFilas() const;
    // The rows (of those handed to the views) of up to n of the longest
    // texts of column c, the ones that can be the widest: the longest first
    // (of equal lengths the first row), and the first row of the longest
    // bold text of the column among them. Answered from what the list keeps
    // while rows are packed (up to kLargasGuardadas per column), without
    // reading every row's text, unless the rows were sorted since.
    QVector<int> FilasMasLargas(int c, int n) const;
    static constexpr int kLargasGuardadas = 8;
    QString Texto(int r, int c) const;
    bool EsNegrita(int r, int c) const;
    // -1 when the cell has no colour of its own.
    qint32 ColorTexto(int r, int c) const;

    // Sorting by a column: by value where it holds numbers (quantities,
    // prices, amounts) or dates, by text (ignoring case) otherwise; a cell
    // that holds no number or date (empty, a text) comes before those that
    // do. Rows of equal keys keep their order. Once sorted, later batches
    // are sorted too. A sort whose memory is refused leaves the rows in the
    // order they had: false, and the failure in `rechazo`; the views' sort
    // (QAbstractItemModel::sort, which cannot fail) keeps it for
    // TomaRechazoDeOrden.
    bool Ordenada() const { return ordenada_; }
    int ColumnaOrden() const { return columnaOrden_; }
    Qt::SortOrder Orden() const { return orden_; }
    bool sort(int column, Qt::SortOrder order, vb::VbError* rechazo);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The failure of the last sort the views asked for, once.
    std::optional<vb::VbError> TomaRechazoDeOrden();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void ColumnasCambiadas();

private:
    // A packed row lies in one of the list's chunks, from `inicio`: first
    // where each of its texts ends (one unit per text, the key first,
    // counted from where the texts begin), then its key and its texts one
    // after the other. A row too long for a chunk is kept whole aside
    // (largas_). A cleared list keeps the chunks it used for the next fill
    // (see Trozos below).
    struct Compacta {
        quint64 negritas = 0;
        quint32 inicio = 0;      // chunk << kBitsTrozo | offset; largas_ index for a long row
        qint32 colores = -1;     // index of the row's colours in colores_, -1 when none
        quint16 textos = 0;      // how many texts; kLarga set for a row kept aside
    };
    static constexpr int kBitsTrozo = 16;
    static constexpr qsizetype kTrozo = 61440;   // UTF-16 units of a chunk (below 1 << kBitsTrozo)
    static constexpr quint16 kLarga = 0x8000;
    static constexpr int kMaxTextos = 0x7FFF;
    // The chunks: the first few from the heap (a short list takes little
    // room), the others cut from large pages (vb::paginas): a list of
    // 100,000 rows writes some 30 MB of new memory on its first fill, a
    // fresh 4 KB page at a time some 7,000 times.
    class Trozos {
    public:
        Trozos() = default;
        ~Trozos() { recorta(0); }
        Trozos(const Trozos&) = delete;
        Trozos& operator=(const Trozos&) = delete;
        size_t size() const { return p_.size(); }
        size_t capacity() const { return p_.capacity(); }
        char16_t* operator[](size_t i) const { return p_[i]; }
        void agrega();
        void recorta(size_t n);   // keeps the first n
        void intercambia(Trozos& otros) noexcept
        {
            p_.swap(otros.p_);
            bloques_.intercambia(otros.bloques_);
        }

    private:
        static constexpr size_t kDelMonticulo = 4;
        std::vector<char16_t*> p_;
        vb::paginas::Bloques bloques_{size_t(kTrozo) * sizeof(char16_t)};
    };
    // Where each row goes in the order of the sort column, for the first
    // `visibles` rows: worked out before anything changes, so that memory
    // refused to it (VbError) changes nothing. Empty for a column of texts,
    // ordered where they lie.
    struct Posicion {
        bool hay;      // the cell holds a number or a date
        double valor;
        int fila;      // the row that goes here
    };
    using Posiciones = std::vector<Posicion, vb::paginas::Asignador<Posicion>>;
    Posiciones preparaOrden(int visibles) const;
    // Puts the rows shown in that order, in place; takes no memory.
    void aplicaOrden(Posiciones& orden);
    // The value a cell of a column of numbers or dates sorts by: false when
    // its text holds none. Dates are read as the runtime reads them, each
    // distinct text once.
    class ValorDeCelda {
    public:
        explicit ValorDeCelda(Dato dato) : dato_(dato) {}
        bool operator()(QStringView texto, double& valor);

    private:
        Dato dato_;
        QHash<QString, double> fechas_;
    };
    void sella();
    void marcaOcultas();
    int decimalesDe(int c) const;
    // Room for `largo` units in one chunk; the position it starts at.
    quint32 reserva(qsizetype largo);
    const char16_t* en(quint32 posicion) const
    {
        return trozos_[posicion >> kBitsTrozo] + (posicion & ((quint32(1) << kBitsTrozo) - 1));
    }
    // Packs a row given by its key and texts (textos[0] the key; a long one
    // aside), with its bold cells and its colours (nColores of them, or none).
    // The texts of hidden columns are left out.
    void empaqueta(const QStringView* textos, int n, quint64 negritas, const qint32* colores, int nColores);
    QStringView vista(const Compacta& f, int i) const;   // i = 0 the key, 1.. the texts
    QStringView textoDe(int r, int c) const;
    // The rows of the longest texts of a column: the longest first, of
    // equal lengths the first row; and the first row of its longest bold
    // text. Kept for the packed rows as they are packed.
    struct MasLargas {
        QVarLengthArray<std::pair<qint32, qint32>, kLargasGuardadas> filas;   // (length, row)
        qint32 largoNegrita = 0;
        qint32 filaNegrita = -1;
        // Row `r`, after every row before it, with a text of `largo` units;
        // the list holds up to `tope` rows.
        void ofrece(qint32 r, qint32 largo, bool negrita, int tope);
        QVector<int> resultado() const;
    };
    // Reads every row's text of column c (rows sorted since they were packed).
    QVector<int> filasMasLargasLeyendo(int c, int n) const;

    QVector<Columna> columnas_;
    // The packed rows; past a large page their array is mapped apart in
    // large pages (vb::paginas), as the chunks are.
    using Compactas = std::vector<Compacta, vb::paginas::Asignador<Compacta>>;
    Compactas filas_;
    Trozos trozos_;
    size_t enUso_ = 0;       // chunks holding rows (the first ones of trozos_)
    qsizetype usado_ = 0;    // units used in the last of them
    QVector<qint32> colores_;
    QVector<Fila> largas_;
    Fila abiertaFila_;
    bool abierta_ = false;
    int visibles_ = 0;
    bool ordenada_ = false;
    bool ocultaImportes_ = false;
    QVector<bool> ocultas_;      // column c hidden; empty when none is
    int decimalesCantidad_ = -1;
    QVector<MasLargas> masLargas_;   // per column, for the packed rows in the order they were packed
    bool masLargasEnOrden_ = true;   // false once a sort moved the packed rows
    int columnaOrden_ = 0;
    Qt::SortOrder orden_ = Qt::AscendingOrder;
    std::optional<vb::VbError> rechazoDeOrden_;
};
