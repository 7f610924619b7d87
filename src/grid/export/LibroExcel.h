// A new workbook written with libxlsxwriter, standing in for the spreadsheet
// application the exporters used to drive.
//
// The workbook is streamed (constant-memory mode): rows are written top to
// bottom and a row is final once a later row is written, so memory stays flat
// whatever the number of rows. Column widths can be set until the workbook
// is closed; AjustaColumnas fits every column to the longest text written
// into it (the spreadsheet's AutoFit). Cell formats are asked for by their
// look (Estilo) and made once per workbook.
//
// Colours are the suite's values (red in the low byte).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class LibroExcel {
public:
    struct Estilo {
        qint32 colorFuente = -1;   // -1 automatic
        double tamano = 0;         // 0 the default size (11)
        bool negrita = false;
        qint32 relleno = -1;       // -1 no fill
        bool bordes = false;       // thin borders all round
        QString formato;           // number format; "" general

        QString clave() const;
    };

    // Creates the file's workbook with `hojas` worksheets (at least one); the
    // first is the active one that receives the cells.
    LibroExcel(const QString& ruta, int hojas);
    ~LibroExcel();
    LibroExcel(const LibroExcel&) = delete;
    LibroExcel& operator=(const LibroExcel&) = delete;

    bool valido() const { return libro_ && hoja_; }
    const QString& ruta() const { return ruta_; }
    lxw_worksheet* hoja() const { return hoja_; }

    lxw_format* formato(const Estilo& e);

    // Rows and columns counted from 1, as the sheet numbers them.
    void texto(int fila, int columna, const QString& valor, lxw_format* f = nullptr);
    void numero(int fila, int columna, double valor, lxw_format* f = nullptr);
    void fechaHora(int fila, int columna, const QDateTime& valor, lxw_format* f = nullptr);
    void vacia(int fila, int columna, lxw_format* f);
    void formula(int fila, int columna, const QString& formula, double resultado, lxw_format* f = nullptr);

    void anchoColumna(int columna, double ancho);
    void formatoColumna(int columna, lxw_format* f);
    void autofiltro(int fila, int primeraColumna, int ultimaColumna);
    // The sheet opens in page layout view: its pages as they will print.
    void vistaDePagina();
    // Every column that holds text gets the width of its longest text.
    void AjustaColumnas();
    // Records the length of a text in a column (for AjustaColumnas).
    void mide(int columna, int largo);

    // Writes the file. False when the library refused it.
    bool cierra();

private:
    lxw_workbook* libro_ = nullptr;
    lxw_worksheet* hoja_ = nullptr;
    QString ruta_;
    QHash<QString, lxw_format*> formatos_;
    QVector<int> largos_;
    QVector<double> anchos_;
    QVector<lxw_format*> formatosColumna_;
};

// The spreadsheet's colour (0xRRGGBB) of a suite colour value.
quint32 ColorRgbExcel(qint32 colorSuite);
// The sheet's letters of a column counted from 1 ("A", ..., "Z", "AA", ...).
QString LetrasColumna(int columna);
