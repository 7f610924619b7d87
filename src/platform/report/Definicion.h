// A report file of the program's own format (docs/report-format.md): JSON
// with the marker "format": "kelo-report" and "version": 1. Sizes and
// positions are millimetres.
//
// `CargaReporte` reads a file; a file of another format (a binary report of
// another tool, any JSON without the marker) throws
// report::err::FormatoDesconocido "formato de reporte no reconocido: <file>",
// and so, with its own words (TextoReporteGrande: its size and the limit),
// does a file too big to be a report; a report of this format with a bad member throws
// report::err::ReporteInvalido naming the member. Never crashes on content.
// A local copy of a form (RegistraCopiaReporte) is read as its source: the
// messages name the source, and `archivo` is the source's path.
#pragma once

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "platform/report/Seleccion.h"

namespace report {

inline constexpr const char* kMarcaFormato = "kelo-report";
inline constexpr int kVersionFormato = 1;
// The largest file CargaReporte reads (no report file is near this): a
// larger one is refused unread, its box naming its size and this limit.
inline constexpr qint64 kTamanoMaximo = 16 * 1024 * 1024;
QString TextoReporteGrande(const QString& archivo, qint64 tamano);

// Pages a section or an object prints on ("pages"): all, the first, every
// page but the first, the last, every page but the last.
enum class Paginas { Todas, Primera, NoPrimera, Ultima, NoUltima };

struct Objeto {
    enum class Tipo { Texto, Campo, Formula, Especial, Linea, Caja, Imagen, Suma };
    Tipo tipo = Tipo::Texto;
    QRectF rect;                      // mm, from the section's top-left corner
    QFont fuente;
    int alineacion = Qt::AlignLeft | Qt::AlignVCenter;
    QString texto;                    // Texto: the text; Especial: the kind (pageNumber ...)
    Campo campo;                      // Campo, Suma, Imagen from a column
    bool tieneCampo = false;
    QString formato;                  // vb::Format pattern of a Campo / Suma
    QString formula;                  // Formula: its name
    QString archivo;                  // Imagen: a file beside the report
    double grosor = 0.3;              // Linea / Caja, mm
    CondicionPtr visibleSi;           // shown only for rows where it holds
    CondicionPtr siAlguna, siNinguna; // shown only when some / no row of the scope meets it
    CondicionPtr sumaSi;              // Suma: rows counted; Campo: the first such row of the scope
    bool ajusta = false;              // "wrap": texts break into lines within the width
    Campo factor;                     // Suma: each value multiplied by this field ("factor")
    bool tieneFactor = false;
    Campo resta;                      // Suma: this field taken from each value first ("minus")
    bool tieneResta = false;
    QList<Campo> camposTexto;         // Texto: the {TABLE.COLUMN} fields its text names
    double escala = 1;                // Suma: and by this number ("scale")
    bool acumulado = false;           // Suma: the rows printed so far ("running")
    Paginas paginas = Paginas::Todas;
};

struct Seccion {
    double alto = 0;                  // mm
    QList<Objeto> objetos;
    CondicionPtr visibleSi;
    CondicionPtr siAlguna, siNinguna; // shown only when some / no row of the scope meets it
    Paginas paginas = Paginas::Todas;
    bool definida() const { return alto > 0 || !objetos.isEmpty(); }
};

struct Union {
    QString tabla;
    bool izquierda = false;           // LEFT JOIN, else INNER JOIN
    QList<QPair<Campo, Campo>> on;
};

struct OrigenDatos {
    QString tabla;
    QList<Union> uniones;
    CondicionPtr donde;               // the report's own fixed condition
    QStringList orden;                // "+{T.C}" / "-{T.C}"
    // Upper-case names of every table the report reads.
    QStringList tablas() const;
};

struct Grupo {
    Campo campo;
    Seccion encabezado;
    Seccion pie;
};

struct SubReporte {
    QString nombre;
    bool soloSolicitado = false;      // printed only when the caller names it
    OrigenDatos origen;
    QList<QPair<Campo, Campo>> enlace;   // main report's field -> sub-report's field
    Seccion encabezado;
    QList<Grupo> grupos;
    QList<Seccion> detalle;
    Seccion pie;
    bool alFinal = false;             // printed after the report footer ("afterReportFooter")
};

// A formula whose default is read from the database: the field of the first
// row of the table where the condition holds (and `defecto` when none does).
struct ConsultaFormula {
    OrigenDatos origen;               // table and "where"
    Campo campo;
    QString defecto;
};

struct DefinicionReporte {
    QString archivo;                  // the file as the user knows it: its pictures lie beside it
    QString titulo;
    QSizeF pagina{210, 297};          // mm, oriented
    QMarginsF margenes{10, 10, 10, 10};
    OrigenDatos origen;
    QList<QPair<QString, QString>> formulas;   // declared names and their default values
    QList<QPair<QString, ConsultaFormula>> consultas;   // formulas read from the database when not assigned
    Seccion encabezadoReporte, pieReporte, piePagina;
    // "keepWithRows" of the report footer: how many of the last printed main
    // rows the closing sections keep on their page (0: none).
    int filasConPie = 0;
    QList<Seccion> encabezadoPagina;  // in turn at the top of every page
    QList<Grupo> grupos;
    QList<Seccion> detalle;
    QList<SubReporte> subreportes;
};

DefinicionReporte CargaReporte(const QString& archivo);
// The same from bytes already read; `archivo` names them in messages.
DefinicionReporte LeeReporte(const QByteArray& bytes, const QString& archivo);

} // namespace report
