// A laid-out report: pages of positioned texts, lines, boxes and pictures
// in millimetres. `ArmaDocumento` lays a report out over its rows;
// `PintaPagina` draws one page on any painter (PDF, printer, preview) and
// `Imprime` sends every page to a paged device. Layout and painting throw
// nothing of their own.
#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/report/Datos.h"
#include "platform/report/Definicion.h"
#include "platform/report/Formulas.h"
#include "platform/vb/DelHilo.h"

namespace report {

struct Trazo {
    enum class Tipo { Texto, Linea, Caja, Imagen };
    enum class Especial { Ninguno, Pagina, TotalPaginas, PaginaDeTotal };
    Tipo tipo = Tipo::Texto;
    Especial especial = Especial::Ninguno;   // texts made when the page is painted
    QRectF rect;                             // mm, from the page's top-left corner
    int fuente = 0;                          // index into Documento::fuentes
    int alineacion = 0;
    QString texto;
    double grosor = 0;
    int imagen = -1;                         // index into Documento::imagenes
};

struct Documento {
    QString titulo;
    QString nombre;                          // for files and print jobs; empty: the title
    QSizeF pagina;                           // mm
    QList<QFont> fuentes;
    QList<QImage> imagenes;
    QVector<QVector<Trazo>> paginas;
    // Every text of every page, in drawing order (tests, search).
    QStringList textos() const;
    // The name files and print jobs of the document take: `nombre`, else the title.
    QString nombreDocumento() const { return nombre.trimmed().isEmpty() ? titulo : nombre; }
};

// What a print adds to the report file: formula values, the values of the
// formulas read from the database (case-folded names), requested
// sub-reports with their rows, the moment of printing.
struct Entrada {
    ValoresFormula formulas;
    QHash<QString, QString> consultadas;
    QList<QPair<const SubReporte*, const FilasReporte*>> subreportes;   // in file order, only those to print
    QDateTime momento = QDateTime::currentDateTime();
};

// The fields a report reads from its main rows, and a sub-report's from its own.
QList<Campo> CamposPrincipales(const DefinicionReporte& d);
QList<Campo> CamposSubReporte(const SubReporte& s);

// Text of a field value: "" for Null, the pattern through vb::Format when
// there is one (a pattern with "@" lays the text's characters into it, one
// each), dates as dd/mm/yyyy, texts without surrounding blanks (the padding
// of fixed-width codes).
QString TextoCampo(const QVariant& valor, const QString& formato);

Documento ArmaDocumento(const DefinicionReporte& d, const FilasReporte& filas, const Entrada& entrada);

void PintaPagina(const Documento& doc, int pagina, QPainter& p);
// Sets the device's page size to the report's (no margins) and paints every page.
void Imprime(const Documento& doc, QPagedPaintDevice& destino);
// Writes the document as a PDF file, whole or not at all (vb::ArchivoEntero:
// a file of that name is replaced only by a whole PDF, and nothing is left
// of one that could not be written); the name is never followed where it is
// a link (one that leads nowhere included: refused, nothing written); false
// when the file could not be written, and then `error`, when given, receives
// the message for the user ("No se pudo grabar el archivo ...: no queda
// lugar en el disco.").
bool GuardaPdf(const Documento& doc, const QString& archivo, QString* error = nullptr);
// Writes the document as a new PDF file under the first of the names
// `nombre(n)`, n = desde, desde + 1 ..., that nothing holds (a file, a link
// that leads nowhere): written whole under a temporary name, it takes the
// name only where none is, so a program writing into the same folder at
// the same moment never loses its file to this one, nor this one to it.
// The name taken; empty when the file could not be written (then `error`,
// when given, receives the message for the user).
QString GuardaPdfNumerado(const Documento& doc, const std::function<QString(int)>& nombre, int desde,
                          QString* error = nullptr);

// While one lives, the layouts (ArmaDocumento) and the outputs to a paged
// device (Imprime: the printer, a PDF) of reports on the thread that made it
// tell it how far they went: `paso` Armado with the main rows laid out of
// all, Salida with the pages painted of all, each from 0 to its total, often
// (once a row, once a page). The innermost one counts. The function must
// run no report of its own; an exception it throws ends the layout or the
// output. A layout may tell a row again (the report's end laid out once
// more to keep its last rows with its footer).
class AvanceReporte : public vb::DelHilo<AvanceReporte> {
public:
    enum class Paso { Armado, Salida };
    using Funcion = std::function<void(Paso paso, qint64 hecho, qint64 total)>;
    explicit AvanceReporte(Funcion funcion);

    // Told by the layout and the output.
    static void Informa(Paso paso, qint64 hecho, qint64 total);

private:
    Funcion funcion_;
};

// Width in millimetres of a text in a font, and the height of one of its
// lines, measured on a 1200 dpi reference (what layout and checks use).
double AnchoTexto(const QFont& fuente, const QString& texto);
double AltoLinea(const QFont& fuente);
// Whether a text fits on one line of a box `ancho` mm wide with the room the
// layout leaves for devices that set text a little wider: what a number must
// do to be drawn at its own size (one that does not is drawn smaller, or as
// a row of "#" when even the smallest size cannot hold it).
bool CabeEnLinea(const QFont& fuente, const QString& texto, double ancho);

// What a reader of the paper would find wrong: texts wider than their box
// (cut when painted) and texts or pictures that cover one another, one
// line per finding ("página 2: ..."); empty when every page reads clean.
QStringList Desbordes(const Documento& doc);

} // namespace report
