#include "grid/export/ModExportarExcel.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <climits>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "grid/FlexGrid.h"
#include "grid/export/CeldaPantalla.h"
#include "grid/export/LibroExcel.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/Formatos.h"
#include "startup/config/PictureBox.h"
#include "ui/ControlProperties.h"
#include "ui/Dll_Display.h"

namespace {

QString gUltimoArchivo;

// Colours of the spreadsheet's default palette the exporters use.
constexpr qint32 kIndice5Azul = 0xFF0000;     // ColorIndex 5
constexpr qint32 kIndice15Gris = 0xC0C0C0;    // ColorIndex 15
constexpr qint32 kRojo = 255;
constexpr qint32 kBlanco = 0xFFFFFF;

// Runs a statement of a routine that goes on after a failure of its own
// (an error of the runtime or a provider); anything else is not a step's
// failure and goes on to the caller.
template <typename F>
void sigue(F&& paso)
{
    try {
        paso();
    } catch (const vb::VbError&) {
    }
}

// A failure that ends an export (no workbook, a workbook not written, not
// saved under the name asked for, not opened): the notice window closes, the
// unfinished workbook is dropped (nothing of it is left) and the user is told
// through the common error reporter.
void fallaExportacion(const vb::VbError& e, const QString& rutina)
{
    gCartel().CartelCerrar();
    gModExportarExcel().gExcel.reset();
    ReportaError(e, rutina);
}

// An export the user cancelled (the notice window's cancel, which the stock
// card also gives when it is closed during the export): the notice closes and
// the unfinished workbook is dropped, without a word.
void cancelaExportacion()
{
    gCartel().CartelCerrar();
    gModExportarExcel().gExcel.reset();
}

// A step on the workbook (creating it, or writing, saving and showing it at
// the end): its failure ends the export as above. False when it failed.
template <typename F>
bool pasoDelLibro(const QString& rutina, F&& paso)
{
    try {
        paso();
        return true;
    } catch (const vb::VbError& e) {
        fallaExportacion(e, rutina);
        return false;
    }
}

[[noreturn]] void errorDeArchivo(const QString& texto)
{
    throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + texto);
}

void dejaPasarMensajes()
{
    QCoreApplication::processEvents();
}

// The notice window and the picture box are redrawn a few times a second
// rather than for every cell: a long export spends its time on the cells,
// and the cancel button is still seen within a tenth of a second.
class Ritmo {
public:
    bool toca()
    {
        if (!reloj_.isValid() || reloj_.elapsed() >= 100) {
            reloj_.start();
            return true;
        }
        return false;
    }

private:
    QElapsedTimer reloj_;
};

// A new workbook's file: "Planilla" and the date and time it is made; the
// n-th name of it (from 2 on, " (n)" before the extension) for a workbook
// that finds the earlier ones taken.
QString archivoLibro(const QString& primero, int n)
{
    if (n <= 1)
        return primero;
    return primero.chopped(5) + QStringLiteral(" (%1).xlsx").arg(n);
}

QString archivoLibro()
{
    return QDir(gSistema().CarpetaDocumentos())
        .filePath(QStringLiteral("Planilla ")
                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) + QStringLiteral(".xlsx"));
}

// The workbook's own file: the name asked for, or a new one.
void abreLibro(int& Hojas, const QString& nombre)
{
    if (Hojas == 0)
        Hojas = 2;
    EstadoExportarExcel& m = gModExportarExcel();
    m.gExcel.reset();
    gUltimoArchivo.clear();
    m.gExcel = std::make_unique<LibroExcel>(nombre.isEmpty() ? archivoLibro() : nombre, Hojas);
    if (!m.gExcel->valido()) {
        const QString porque = m.gExcel->error();
        const QString ruta = m.gExcel->ruta();
        m.gExcel.reset();
        if (!porque.isEmpty())
            errorDeArchivo((nombre.isEmpty() ? QStringLiteral("no se pudo grabar el libro ")
                                             : QStringLiteral("no se pudo guardar el libro como "))
                           + QDir::toNativeSeparators(ruta) + QStringLiteral(": ") + porque + QLatin1Char('.'));
        throw vb::VbError(429, QStringLiteral("El componente ActiveX no puede crear el objeto"));
    }
}

// The workbook could not be shown: where it was saved is told to the user.
void avisaSinPrograma(const QString& ruta)
{
    prompt::MsgBox(QStringLiteral("No hay un programa para abrir planillas en este equipo.\r\nEl libro se guardó en ")
                       + vb::textoAMostrar(QDir::toNativeSeparators(ruta)),
                   prompt::vbInformation + prompt::vbOKOnly, QStringLiteral("Exportar a Excel"));
}

// "1.048.576": a count as the user reads it.
QString cantidad(long n)
{
    const QString cifras = QString::number(n);
    QString r;
    for (qsizetype i = 0; i < cifras.size(); ++i) {
        if (i > 0 && (cifras.size() - i) % 3 == 0)
            r += QLatin1Char('.');
        r += cifras.at(i);
    }
    return r;
}

// What the workbook could not hold of the export, told once, after it.
void avisaRecortes(const LibroExcel::Recortes& r)
{
    if (r.vacio())
        return;
    QStringList lineas{QStringLiteral("No todo lo exportado entró en la planilla:")};
    if (r.filas > 0)
        lineas << QStringLiteral("- %1 %2 fuera: una hoja admite %3 filas.")
                      .arg(cantidad(r.filas),
                           r.filas == 1 ? QStringLiteral("fila quedó") : QStringLiteral("filas quedaron"),
                           cantidad(LibroExcel::filasHoja()));
    if (r.cortados > 0)
        lineas << QStringLiteral("- %1 %2 más de %3 caracteres: se guardaron los primeros %3.")
                      .arg(cantidad(r.cortados),
                           r.cortados == 1 ? QStringLiteral("celda tenía") : QStringLiteral("celdas tenían"),
                           cantidad(LibroExcel::kLargoTexto));
    if (r.caracteres > 0)
        lineas << QStringLiteral("- %1 %2 caracteres que una planilla no admite: se quitaron.")
                      .arg(cantidad(r.caracteres),
                           r.caracteres == 1 ? QStringLiteral("celda tenía") : QStringLiteral("celdas tenían"));
    prompt::MsgBox(lineas.join(QStringLiteral("\r\n")), prompt::vbExclamation + prompt::vbOKOnly,
                   QStringLiteral("Exportar a Excel"));
}

// Closes the workbook of the export; shows it, or saves it under nombre.
// What it could not hold is told after that.
void terminaLibro(bool mostrar, const QString& nombre)
{
    EstadoExportarExcel& m = gModExportarExcel();
    if (!m.gExcel)
        return;
    std::unique_ptr<LibroExcel> libro = std::move(m.gExcel);
    const QString ruta = libro->ruta();
    const LibroExcel::Recortes recortes = libro->recortes();
    gUltimoArchivo.clear();
    const auto noSeGrabo = [&](const QString& que) {
        errorDeArchivo(que + QDir::toNativeSeparators(libro->ruta()) + QStringLiteral(": ") + libro->error()
                       + QLatin1Char('.'));
    };
    if (!libro->escribe())
        noSeGrabo(nombre.isEmpty() ? QStringLiteral("no se pudo grabar el libro ")
                                   : QStringLiteral("no se pudo guardar el libro como "));
    if (!nombre.isEmpty()) {
        // The named file is replaced only now that there is a whole workbook
        // to put in its place.
        if (!libro->coloca(nombre, true))
            noSeGrabo(QStringLiteral("no se pudo guardar el libro como "));
    } else {
        // A new name is never taken from a file another export made meanwhile.
        bool puesto = false;
        for (int n = 1; n < 1000 && !puesto; ++n) {
            puesto = libro->coloca(archivoLibro(ruta, n), false);
            if (!puesto && !libro->existia())
                noSeGrabo(QStringLiteral("no se pudo grabar el libro "));
        }
        if (!puesto)
            noSeGrabo(QStringLiteral("no se pudo grabar el libro "));
    }
    const QString final = libro->ruta();
    gUltimoArchivo = final;
    // Nothing on this machine opens workbooks, or the desktop could not start
    // the one it has: the workbook is written all the same, and the user is
    // told where it is.
    if (mostrar && (!gSistema().HayProgramaPara(final) || !gSistema().Ejecuta(nullptr, QStringLiteral("open"), final)))
        avisaSinPrograma(final);
    avisaRecortes(recortes);
}

// ClsUtiles.TextoAMoneda with a quick answer for texts that begin with a
// letter, which hold no amount.
double montoDeTexto(const QString& t)
{
    for (const QChar c : t) {
        if (c == QLatin1Char(' '))
            continue;
        if (c.isLetter())
            return 0;
        break;
    }
    try {
        return gUtiles().TextoAMoneda(t).toDouble();
    } catch (const vb::VbError&) {
        return 0;
    }
}

QString textoDe(const QVariant& v)
{
    return textosql::TextoDe(v);
}

LibroExcel::Estilo estiloTitulo()
{
    LibroExcel::Estilo e;
    e.colorFuente = kRojo;
    e.tamano = 16;
    e.negrita = true;
    return e;
}

// Writes a cell of a list or grid as what it reads as, with the style e
// (its number format the cell's own, unless e has one); the style is left
// out of a plain cell when conEstilo is false.
void escribeCelda(LibroExcel& x, int fila, int columna, const exportexcel::CeldaPantalla& celda, LibroExcel::Estilo e,
                  bool conEstilo)
{
    using Tipo = exportexcel::CeldaPantalla::Tipo;
    if (e.formato.isEmpty())
        e.formato = celda.formato;
    lxw_format* f = conEstilo || !e.formato.isEmpty() ? x.formato(e) : nullptr;
    switch (celda.tipo) {
    case Tipo::Vacia:
        if (f)
            x.vacia(fila, columna, f);
        break;
    case Tipo::Texto:
        x.texto(fila, columna, celda.texto, f);
        break;
    case Tipo::Numero:
        x.numero(fila, columna, celda.numero, f);
        break;
    case Tipo::Fecha:
        x.fechaHora(fila, columna, celda.fecha, f);
        break;
    }
}

// What a grid-like view shows, read the way the flexible grid is read.
struct LecturaGrilla {
    int filas = 0;
    int columnas = 0;
    std::function<int(int)> ancho;
    std::function<QString(int, int)> texto;
    // How the view aligns a cell (rows below the title row).
    std::function<QVariant(int, int)> alineacion;
};

LecturaGrilla leeGrilla(QTableView* g)
{
    LecturaGrilla r;
    if (auto* f = qobject_cast<FlexGrid*>(g)) {
        r.filas = f->Rows();
        r.columnas = f->Cols();
        r.ancho = [f](int c) { return f->ColWidth(c); };
        r.texto = [f](int fila, int c) { return f->TextMatrix(fila, c); };
        r.alineacion = [f](int fila, int c) {
            const int fijas = f->FixedRows();
            return fila >= fijas ? f->model()->index(fila - fijas, c).data(Qt::TextAlignmentRole) : QVariant();
        };
        return r;
    }
    QAbstractItemModel* m = g->model();
    if (!m)
        return r;
    const bool conTitulos = !g->horizontalHeader()->isHidden();
    r.filas = m->rowCount() + (conTitulos ? 1 : 0);
    r.columnas = m->columnCount();
    r.ancho = [g](int c) { return g->isColumnHidden(c) ? 0 : g->columnWidth(c) * 15; };
    r.texto = [m, conTitulos](int fila, int c) {
        if (conTitulos && fila == 0)
            return m->headerData(c, Qt::Horizontal).toString();
        return m->index(fila - (conTitulos ? 1 : 0), c).data().toString();
    };
    r.alineacion = [m, conTitulos](int fila, int c) {
        if (conTitulos && fila == 0)
            return QVariant();
        return m->index(fila - (conTitulos ? 1 : 0), c).data(Qt::TextAlignmentRole);
    };
    return r;
}

QHeaderView* cabecera(QAbstractItemView* v)
{
    if (auto* t = qobject_cast<QTreeView*>(v))
        return t->header();
    if (auto* t = qobject_cast<QTableView*>(v))
        return t->horizontalHeader();
    return nullptr;
}

} // namespace

EstadoExportarExcel& gModExportarExcel()
{
    static EstadoExportarExcel estado;
    return estado;
}

namespace exportexcel {
QString ultimoArchivo() { return gUltimoArchivo; }
void reset()
{
    EstadoExportarExcel& m = gModExportarExcel();
    m.gExcel.reset();
    m.gTituloExcel.clear();
    m.gSubtituloExcel.clear();
    m.gFilaExcel = 0;
    gUltimoArchivo.clear();
    LibroExcel::setFilasHojaParaPruebas(0);
}
} // namespace exportexcel

void AbrirLibroExcel(int& Hojas)
{
    abreLibro(Hojas, QString());
}

int EncabezadoExcel(int NumColumnas, const QStringList& Titulos, const QVector<long>& Anchos)
{
    EstadoExportarExcel& m = gModExportarExcel();
    LibroExcel* x = m.gExcel.get();
    if (!x)
        throw vb::VbError(91, QStringLiteral("Variable de objeto o bloque With no establecido"));
    const int n = NumColumnas - 1;
    int fila = 1;
    lxw_format* ft = x->formato(estiloTitulo());
    if (!m.gTituloExcel.isEmpty()) {
        if (n != 2)
            x->texto(fila, 2, m.gTituloExcel, ft);
        QString fecha;
        sigue([&] {
            // The server's date when there is a server to ask.
            fecha = (gDB().gOpenFlag && !m.gFechaDelEquipo ? FechaServidor() : QDateTime::currentDateTime())
                        .toString(QStringLiteral("dd/MM"));
        });
        if (n >= 1)
            x->texto(fila, n, fecha, ft);
        ++fila;
    }
    if (!m.gSubtituloExcel.isEmpty()) {
        x->texto(fila, 1, m.gSubtituloExcel, ft);
        ++fila;
    }
    LibroExcel::Estilo eh;
    eh.bordes = true;
    eh.relleno = kIndice5Azul;
    eh.colorFuente = kBlanco;
    eh.negrita = true;
    lxw_format* fh = x->formato(eh);
    for (int k = 1; k <= n; ++k)
        x->texto(fila, k, textosql::Trim(Titulos.value(k)), fh);
    for (int k = 1; k <= n; ++k)
        x->anchoColumna(k, double(Anchos.value(k)) / 90.0);
    m.gFilaExcel = fila;
    return 0;
}

double AnchoColumnaExcel(long Ancho)
{
    const double x = double(Ancho) / 20.0 / 7.0;
    if (x < 3)
        return 3;
    if (x > 80)
        return 80;
    return x;
}

long ColorExcel(long ValorColor)
{
    return ValorColor & 0xFFFFFF;
}

QString LetraColumnaExcel(int Indice)
{
    static const QStringList letras = QStringLiteral(
        "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,AA,AB,AC,AD,AE,AF,AG,AH,AI,AJ,AK,AL,AM,AN,AO,AP,AQ,AR,AS,"
        "AT,AU,AV,AW,AX,AY,AZ")
                                          .split(QLatin1Char(','));
    if (Indice < 0)
        throw vb::VbError(9, QStringLiteral("Subíndice fuera del intervalo"));
    return Indice < letras.size() ? letras.at(Indice) : QString();
}

void ExportarExcelListView(QAbstractItemView* Lista, int ColOmitir, bool CopiarColores, const QString& NombreArchivo)
{
    Dll_Display& cartel = gCartel();
    cartel.CartelInicio(QStringLiteral("Exportando a Excel"), 0);
    Ritmo ritmo;
    bool cancelado = false;
    try {
        QAbstractItemModel* modelo = Lista ? Lista->model() : nullptr;
        if (!modelo)
            throw vb::VbError(91, QStringLiteral("Variable de objeto o bloque With no establecido"));
        QHeaderView* cab = cabecera(Lista);
        EstadoExportarExcel& m = gModExportarExcel();
        int hojas = 1;
        abreLibro(hojas, NombreArchivo);
        LibroExcel* x = m.gExcel.get();
        const int cols = modelo->columnCount();
        // Left out: the column asked for, and columns the list hides from its
        // user (amounts he may not see); a column of width 0 is exported.
        auto omitida = [&](int k) { return k == ColOmitir || (cab && cab->isSectionHidden(k - 1)); };

        LibroExcel::Estilo eh;
        eh.relleno = kIndice5Azul;
        eh.colorFuente = kBlanco;
        eh.negrita = true;
        lxw_format* fh = x->formato(eh);
        int c = 0;
        for (int k = 1; k <= cols; ++k) {
            if (omitida(k))
                continue;
            ++c;
            const QString texto = modelo->headerData(k - 1, Qt::Horizontal).toString();
            if (ritmo.toca())
                cartel.CartelMostrar(cancelado, QStringLiteral("Exportando Encabezados"),
                                     QStringLiteral("Espere Por Favor"), textosql::Trim(texto));
            // The header's text without the blanks it may carry (a code's
            // padding before a warehouse's name).
            x->texto(1, c, textosql::Trim(texto), fh);
            const long ancho = cab ? long(cab->sectionSize(k - 1)) * 15 : 0;
            x->anchoColumna(c, double(qRound(AnchoColumnaExcel(ancho))));
        }
        // Filter buttons on the header row (set before any data row is written).
        x->autofiltro(1, 1, c);

        const int items = modelo->rowCount();
        for (int r = 1; r <= items; ++r) {
            c = 0;
            // A row past the sheet's last is left out (and told at the end).
            const bool cabe = x->cabeFila(r + 1);
            QColor colorFila;
            if (CopiarColores) {
                const QVariant v = modelo->index(r - 1, 0).data(Qt::ForegroundRole);
                colorFila = v.canConvert<QBrush>() ? v.value<QBrush>().color() : v.value<QColor>();
            }
            for (int k = 1; k <= cols && cabe; ++k) {
                if (omitida(k))
                    continue;
                ++c;
                const QModelIndex i = modelo->index(r - 1, k - 1);
                // What the list shows, and the cell's own value where it
                // shows it rounded (a number with its column's decimals).
                const QString mostrado = i.data(Qt::DisplayRole).toString();
                const QVariant propio = i.data(Qt::EditRole);
                const exportexcel::CeldaPantalla celda = exportexcel::LeeCeldaPantalla(
                    mostrado, propio.isValid() ? propio.toString() : mostrado,
                    exportexcel::PresentacionDe(i.data(Qt::TextAlignmentRole)));
                if (ritmo.toca())
                    cartel.CartelMostrar(cancelado, QStringLiteral("Exportando Datos"), QStringLiteral("Espere Por Favor"),
                                         textosql::Trim(mostrado));
                LibroExcel::Estilo e;
                if (CopiarColores)
                    e.colorFuente = colorFila.isValid() ? qint32(ColorExcel(ui::fromQColor(colorFila))) : 0;
                const QVariant fuente = i.data(Qt::FontRole);
                e.negrita = fuente.isValid() && fuente.value<QFont>().bold();
                escribeCelda(*x, r + 1, c, celda, e, e.negrita || CopiarColores);
            }
            if (r % 50 == 0) {
                cartel.CartelMostrar(cancelado, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                     QStringLiteral("Fila ") + QString::number(r) + QStringLiteral(" de ")
                                         + QString::number(items));
                dejaPasarMensajes();
            }
            // The list's notice has no cancel button: only a stop asked of
            // the notice (the window closed meanwhile) cancels.
            if (cancelado || cartel.Interrumpido()) {
                cancelaExportacion();
                return;
            }
        }
        x->AjustaColumnas();
        // The notice window goes before the workbook is shown (or the user
        // told where it is).
        cartel.CartelCerrar();
        terminaLibro(true, NombreArchivo);
    } catch (const vb::VbError& e) {
        fallaExportacion(e, QStringLiteral("ExportarExcelListView"));
        return;
    } catch (...) {
        // The notice window never stays open behind a failed export.
        cartel.CartelCerrar();
        throw;
    }
    cartel.CartelCerrar();
}

void ExportaExcelHFlexGrid(QTableView* Grilla, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                           int ColFecha1, int ColFecha2, int ColFecha3)
{
    EstadoExportarExcel& m = gModExportarExcel();
    m.gTituloExcel = ElTitulo;
    m.gSubtituloExcel = ElTitulo1;
    m.gFilaExcel = 1;
    LecturaGrilla g;
    sigue([&] { g = leeGrilla(Grilla); });
    auto visible = [&](int c) {
        int a = 0;
        sigue([&] { a = g.ancho(c); });
        return a > 50 || a == -1;
    };
    QStringList titulos{QString()};
    QVector<long> anchos{0};
    for (int c = 0; c < g.columnas; ++c) {
        if (!visible(c))
            continue;
        sigue([&] { titulos << g.texto(0, c); });
        anchos << g.ancho(c);
    }
    // One sheet: the workbook holds the grid and nothing else.
    int hojas = 1;
    if (!pasoDelLibro(QStringLiteral("ExportaExcelHFlexGrid"), [&] { AbrirLibroExcel(hojas); }))
        return;
    sigue([&] { EncabezadoExcel(int(titulos.size()), titulos, anchos); });
    LibroExcel* x = m.gExcel.get();

    QVector<bool> esFecha(titulos.size() + 1, false);
    LibroExcel::Estilo ef;
    ef.formato = QStringLiteral("d/m/yyyy;@");
    for (int col : {ColFecha1, ColFecha2, ColFecha3}) {
        if (col < 0)
            continue;
        sigue([&] {
            if (!x || col == 0)
                throw vb::VbError(1004, QStringLiteral("Error definido por la aplicación o el objeto"));
            x->formatoColumna(col, x->formato(ef));
            if (col < esFecha.size())
                esFecha[col] = true;
        });
    }

    Dll_Display& cartel = gCartel();
    sigue([&] { cartel.CartelInicio(QStringLiteral("Exportando a Excel"), 0); });
    Ritmo ritmo;
    bool cancelado = false;
    const int fila0 = int(m.gFilaExcel);
    for (int r = 1; r < g.filas; ++r) {
        dejaPasarMensajes();
        // A row past the sheet's last is left out (and told at the end).
        if (x && !x->cabeFila(fila0 + r))
            continue;
        int k = 0;
        for (int c = 0; c < g.columnas; ++c) {
            if (ritmo.toca())
                sigue([&] {
                    cartel.CartelMostrar(cancelado, QStringLiteral("Exportando a Excel"),
                                         QStringLiteral("Espere Por Favor"),
                                         QString::number(r) + QStringLiteral(" de ") + QString::number(g.filas - 1));
                });
            if (!visible(c))
                continue;
            ++k;
            if (!x)
                continue;
            if (cancelado || cartel.Interrumpido())
                break;
            sigue([&] {
                const QString t = g.texto(r, c);
                const exportexcel::CeldaPantalla celda = exportexcel::LeeCeldaPantalla(
                    t, t, g.alineacion ? exportexcel::PresentacionDe(g.alineacion(r, c)) : exportexcel::Presentacion::General);
                // A date of a date column takes the column's format.
                LibroExcel::Estilo e;
                if (celda.formato == QLatin1String("dd/mm/yyyy") && k < esFecha.size() && esFecha[k])
                    e = ef;
                escribeCelda(*x, fila0 + r, k, celda, e, false);
            });
        }
        if (cancelado || cartel.Interrumpido()) {
            cancelaExportacion();
            return;
        }
    }
    sigue([&] { cartel.CartelCerrar(); });
    if (Preview && x)
        x->vistaDePagina();
    pasoDelLibro(QStringLiteral("ExportaExcelHFlexGrid"), [&] { terminaLibro(true, QString()); });
}

void ExportarExcelPorRS(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                        const QString& ElNombre, PictureBox* PicMsg, int cantHojas, const QString& CamposTotaliza,
                        const OpcionesExportarRS* Opciones)
{
    Q_UNUSED(cantHojas);
    const OpcionesExportarRS opciones = Opciones ? *Opciones : OpcionesExportarRS{};
    const Qt::CaseSensitivity mayusculas = opciones.nombresSinMayusculas ? Qt::CaseInsensitive : Qt::CaseSensitive;
    EstadoExportarExcel& m = gModExportarExcel();
    m.gFechaDelEquipo = opciones.fechaDelEquipo;
    m.gTituloExcel = ElTitulo;
    m.gSubtituloExcel = ElTitulo1;

    ado::Recordset rs;
    sigue([&] { gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true); });
    bool sinFilas = true;
    sigue([&] { sinFilas = rs.State() == ado::adStateClosed || rs.Bof(); });
    if (sinFilas)
        return;

    struct Columna {
        int campo = 0;
        QString nombre;
        int tipo = 0;
        lxw_format* formato[2] = {nullptr, nullptr};   // even row, odd row (shaded)
        lxw_format* fecha[2] = {nullptr, nullptr};
        lxw_format* hora[2] = {nullptr, nullptr};
        lxw_format* fechaHora[2] = {nullptr, nullptr};
        lxw_format* general[2] = {nullptr, nullptr};
        double suma = 0;
    };
    QVector<Columna> columnas;
    QStringList titulos{QString()};
    QVector<long> anchos{0};
    sigue([&] {
        ado::Fields& fs = rs.fields();
        for (int i = 0; i < fs.Count(); ++i) {
            const ado::Field f = fs.Item(i);
            if (f.Name().compare(QLatin1String("ID"), mayusculas) == 0)
                continue;
            Columna c;
            c.campo = i;
            c.nombre = f.Name();
            c.tipo = f.Type();
            columnas << c;
            titulos << f.Name();
            anchos << qMax(500L, f.DefinedSize());
        }
    });
    m.gFilaExcel = 1;
    // One sheet: the workbook holds the rows and nothing else.
    int hojas = 1;
    const QString nombreLibro = Preview ? QString() : ElNombre;
    if (!pasoDelLibro(QStringLiteral("ExportarExcelPorRS"), [&] { abreLibro(hojas, nombreLibro); })) {
        sigue([&] { gDB().CierraRecordset(rs); });
        return;
    }
    sigue([&] { EncabezadoExcel(int(columnas.size()) + 1, titulos, anchos); });
    LibroExcel* x = m.gExcel.get();

    if (x) {
        for (Columna& c : columnas) {
            for (int sombra = 0; sombra < 2; ++sombra) {
                LibroExcel::Estilo e;
                e.relleno = sombra ? kIndice15Gris : -1;
                LibroExcel::Estilo g = e;
                c.general[sombra] = (sombra ? x->formato(g) : nullptr);
                if (c.tipo == ado::adNumeric || c.tipo == ado::adCurrency)
                    e.formato = QStringLiteral("#,##0.00");
                else if (c.tipo != ado::adInteger)
                    e.formato = QStringLiteral("@");
                c.formato[sombra] = (e.formato.isEmpty() && !sombra) ? nullptr : x->formato(e);
                LibroExcel::Estilo ed = g;
                ed.formato = QStringLiteral("dd/mm/yyyy");
                c.fecha[sombra] = x->formato(ed);
                LibroExcel::Estilo eh = g;
                eh.formato = QStringLiteral("hh:mm:ss");
                c.hora[sombra] = x->formato(eh);
                LibroExcel::Estilo efh = g;
                efh.formato = QStringLiteral("dd/mm/yyyy hh:mm:ss");
                c.fechaHora[sombra] = x->formato(efh);
            }
        }
    }

    Dll_Display& cartel = gCartel();
    if (!PicMsg) {
        dejaPasarMensajes();
        sigue([&] { cartel.CartelInicio(QStringLiteral("Exportando a Excel"), 1); });
        dejaPasarMensajes();
    }

    long f = long(m.gFilaExcel);
    const long primeraFila = f + 1;
    long total = 0;
    sigue([&] { total = rs.RecordCount(); });
    bool cancelado = false;
    bool huboFecha = false;
    Ritmo ritmo;
    auto progreso = [&] {
        if (opciones.cancelado && !cancelado && opciones.cancelado()) {
            cancelado = true;
            if (PicMsg)
                sigue([&] {
                    const long pos = rs.AbsolutePosition();
                    DibujaProgreso(*PicMsg, total > 0 ? double(pos) * 100.0 / double(total) : 0, 255,
                                   ElTitulo + QStringLiteral(" *** CANCELADO *** "));
                });
            return;
        }
        if (!ritmo.toca())
            return;
        if (!PicMsg) {
            sigue([&] {
                cartel.CartelMostrar(cancelado, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                     QString::number(f) + QStringLiteral(" de ") + QString::number(total));
            });
        } else {
            sigue([&] {
                const long pos = rs.AbsolutePosition();
                const double pct = total > 0 ? double(pos) * 100.0 / double(total) : 0;
                DibujaProgreso(*PicMsg, pct, 255,
                               ElTitulo + QStringLiteral(" Leidos: ") + QString::number(pos) + QStringLiteral(" DE ")
                                   + QString::number(total) + QStringLiteral(" Avance: "));
            });
        }
    };

    bool alFinal = false;
    sigue([&] { alFinal = rs.Eof(); });
    int contadorMensajes = 0;
    // The next record, on the next sheet row.
    auto siguiente = [&] {
        ++f;
        sigue([&] {
            rs.MoveNext();
            alFinal = rs.Eof();
        });
    };
    while (!alFinal && !cancelado) {
        if (++contadorMensajes % 64 == 0)
            dejaPasarMensajes();
        const long fila = f + 1;
        const int sombra = (fila % 2 == 1) ? 1 : 0;
        int c = 0;
        // A row past the sheet's last is read and left out (and told at the end).
        if (x && !x->cabeFila(int(qMin(fila, long(INT_MAX))))) {
            progreso();
            if (cancelado)
                break;
            siguiente();
            continue;
        }
        for (Columna& col : columnas) {
            progreso();
            if (cancelado)
                break;
            ++c;
            if (!x)
                continue;
            sigue([&] {
                const QVariant v = rs.fields().Item(col.campo).Value();
                const int t = v.typeId();
                if (v.isNull() || !v.isValid()) {
                    // Null: an empty cell with its field's format.
                    if (lxw_format* fmt = col.formato[sombra])
                        x->vacia(int(fila), c, fmt);
                    return;
                }
                // A date goes in as its date, a date with a time as both, a
                // time of day alone (the runtime's day 0, 30/12/1899) as its
                // time; the last-cost date always as its date.
                auto fechaOHora = [&](const QDateTime& d) {
                    huboFecha = true;
                    const bool conHora = d.time() != QTime(0, 0);
                    if (col.nombre.compare(QLatin1String("FhUltimoCosto"), mayusculas) == 0 || !conHora)
                        x->fechaHora(int(fila), c, QDateTime(d.date(), QTime(0, 0)), col.fecha[sombra]);
                    else if (d.date() == QDate(1899, 12, 30))
                        x->fechaHora(int(fila), c, d, col.hora[sombra]);
                    else
                        x->fechaHora(int(fila), c, d, col.fechaHora[sombra]);
                };
                if (t == QMetaType::QDateTime || t == QMetaType::QDate) {
                    fechaOHora(t == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime());
                    return;
                }
                const bool numero = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double
                    || t == QMetaType::Bool || v.metaType() == QMetaType::fromType<vb::Currency>();
                if (numero) {
                    const double d = v.metaType() == QMetaType::fromType<vb::Currency>()
                        ? v.value<vb::Currency>().toDouble()
                        : v.toDouble();
                    if (d != 0) {
                        x->numero(int(fila), c, d, col.formato[sombra]);
                        col.suma += d;
                    } else {
                        x->numero(int(fila), c, 0, col.general[sombra]);
                    }
                    return;
                }
                const QString s = textoDe(v);
                const QString recortado = textosql::Trim(s);
                // A text that reads as a date (and is no number) is a date too.
                if (!vb::IsNumeric(recortado) && textosql::EsFecha(recortado)) {
                    fechaOHora(vb::CDate(recortado));
                    return;
                }
                if (montoDeTexto(s) != 0)
                    x->texto(int(fila), c, s, col.formato[sombra]);
                else
                    x->texto(int(fila), c, recortado, col.general[sombra]);
            });
            progreso();
            if (cancelado)
                break;
        }
        if (cancelado)
            break;
        siguiente();
    }

    if (!cancelado && x) {
        LibroExcel::Estilo eb;
        eb.negrita = true;
        lxw_format* negrita = x->formato(eb);
        const QStringList nombres = CamposTotaliza.isEmpty() ? QStringList() : CamposTotaliza.split(QLatin1Char(','));
        for (const QString& nombre : nombres) {
            for (int c = 1; c <= columnas.size(); ++c) {
                const Columna& col = columnas[c - 1];
                if (col.nombre.compare(nombre, mayusculas) != 0)
                    continue;
                // The sum runs from the first data row (below the header),
                // whatever title lines stand above it.
                const QString l = LetrasColumna(c);
                x->formula(int(f + 1), c,
                           QStringLiteral("=SUM(") + l + QString::number(primeraFila) + QLatin1Char(':') + l
                               + QString::number(f) + QLatin1Char(')'),
                           col.suma, negrita);
            }
        }
    }
    if (huboFecha && x)
        x->AjustaColumnas();
    if (!cancelado && opciones.ocultaPicMsg && PicMsg)
        sigue([&] { PicMsg->hide(); });
    // Stopped because its window is being closed: nothing of it is kept.
    if (cartel.Interrumpido()) {
        cancelaExportacion();
        sigue([&] { gDB().CierraRecordset(rs); });
        return;
    }

    sigue([&] { cartel.CartelCerrar(); });
    pasoDelLibro(QStringLiteral("ExportarExcelPorRS"), [&] {
        if (Preview)
            terminaLibro(true, QString());
        else if (!ElNombre.isEmpty())
            terminaLibro(false, ElNombre);
        else
            terminaLibro(true, QString());
    });
    sigue([&] { gDB().CierraRecordset(rs); });
}
