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
// What a sheet cannot hold is never handed to the library (which would write
// an unreadable file or drop it without a word): a text keeps at most 32,767
// characters and loses the characters XML cannot carry (NUL, U+FFFE, U+FFFF,
// a lone surrogate half); a text that holds what the file format reads as an
// escaped character ("_x0041_") has its underscore escaped, so it reads back
// as written; rows past the sheet's last (1,048,576) are left out. Each of
// these is counted (Recortes), for the exporter to tell the user.
//
// The file is written whole or not at all (vb::ArchivoEntero): the workbook
// goes to a temporary file beside the name it is given, and takes that name
// only once it is written and checked whole (cierra, then coloca). A workbook
// dropped before (its object destroyed, as when an export fails, is cancelled
// or the program ends under it) writes nothing, and its temporary file goes.
//
// Colours are the suite's values (red in the low byte).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

#include "platform/vb/ArchivoEntero.h"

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

    // Creates the file's workbook with `hojas` worksheets (at least one),
    // named "Hoja1", "Hoja2" ...; the first is the active one that receives
    // the cells.
    // What the workbook left out of what it was given.
    struct Recortes {
        long filas = 0;        // rows past the sheet's last row
        long cortados = 0;     // texts cut to the longest a cell holds
        long caracteres = 0;   // texts that lost characters no cell holds
        bool vacio() const { return filas == 0 && cortados == 0 && caracteres == 0; }
    };
    static constexpr int kFilasHoja = 1048576;
    static constexpr int kLargoTexto = 32767;

    // The workbook that becomes the file `ruta` (its temporary file is made
    // beside it at once: when the folder does not take it, the workbook is
    // not valid and error() says why). A file at that name that may not be
    // replaced is refused only when the workbook is to replace it (coloca).
    LibroExcel(const QString& ruta, int hojas);
    ~LibroExcel();
    LibroExcel(const LibroExcel&) = delete;
    LibroExcel& operator=(const LibroExcel&) = delete;

    bool valido() const { return libro_ && hoja_; }
    // The name the workbook is to have (the one it took, after coloca).
    const QString& ruta() const { return ruta_; }
    lxw_worksheet* hoja() const { return hoja_; }

    lxw_format* formato(const Estilo& e);

    // Rows and columns counted from 1, as the sheet numbers them. A row past
    // the sheet's last is not written (and counted).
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

    // False for a row past the sheet's last row, which is then counted once
    // (rows are written from the top down); an exporter skips its cells.
    bool cabeFila(int fila);
    const Recortes& recortes() const { return recortes_; }
    // The sheet's last row (tests lower it to show what happens past it; 0
    // goes back to the sheet's own).
    static int filasHoja();
    static void setFilasHojaParaPruebas(int filas);

    // Writes the file under ruta() (escribe, then coloca replacing). False
    // (error()) when it could not be; nothing is left then.
    bool cierra();
    // Writes the workbook into its temporary file and checks it whole. False
    // (error()) when it could not be written; nothing is left then.
    bool escribe();
    // Puts the written workbook under `ruta`, replacing a file of that name
    // or only where there is none (reemplaza false: then existia() is true and
    // another name can be tried). False (error()) otherwise.
    bool coloca(const QString& ruta, bool reemplaza);
    bool existia() const { return archivo_->existia(); }
    // Why the file could not be made, written or put in place (Spanish); empty when nothing failed.
    const QString& error() const { return archivo_->error(); }

private:
    // The text as a cell can hold it (see above).
    QString guardable(const QString& valor);

    lxw_workbook* libro_ = nullptr;
    lxw_worksheet* hoja_ = nullptr;
    QString ruta_;
    std::unique_ptr<vb::ArchivoEntero> archivo_;
    QHash<QString, lxw_format*> formatos_;
    QVector<int> largos_;
    QVector<double> anchos_;
    QVector<lxw_format*> formatosColumna_;
    Recortes recortes_;
    int ultimaFilaFuera_ = 0;
};

// The spreadsheet's colour (0xRRGGBB) of a suite colour value.
quint32 ColorRgbExcel(qint32 colorSuite);
// The sheet's letters of a column counted from 1 ("A", ..., "Z", "AA", ...).
QString LetrasColumna(int columna);
