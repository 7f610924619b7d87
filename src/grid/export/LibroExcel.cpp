#include "grid/export/LibroExcel.h"

#include "grid/export/VerificaLibroEscrito.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

int gFilasHoja = LibroExcel::kFilasHoja;

// A file (or a part of the workbook) of `tamano` bytes reached the process's
// file-size limit: what the library could not write was cut there.
bool pasaElLimiteDeTamano(quint64 tamano)
{
#ifdef Q_OS_UNIX
    struct rlimit limite {};
    return ::getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
           && tamano >= quint64(limite.rlim_cur);
#else
    Q_UNUSED(tamano);
    return false;
#endif
}

bool esHexa(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// At i, "_x" and four hexadecimal digits and "_": what the file format reads
// as one escaped character.
bool esEscape(const QString& t, qsizetype i)
{
    if (i + 7 > t.size() || t.at(i + 1) != QLatin1Char('x') || t.at(i + 6) != QLatin1Char('_'))
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!esHexa(t.at(k)))
            return false;
    return true;
}

// A character that needs a look: NUL, the underscore of an escape, a
// surrogate half, U+FFFE and U+FFFF.
bool pideRevision(char16_t u)
{
    return u == 0 || u == u'_' || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE;
}

} // namespace

QString LibroExcel::Estilo::clave() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(colorFuente)
        .arg(tamano)
        .arg(int(negrita))
        .arg(relleno)
        .arg(int(bordes))
        .arg(formato);
}

quint32 ColorRgbExcel(qint32 c)
{
    const quint32 v = quint32(c) & 0xFFFFFFu;
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

QString LetrasColumna(int columna)
{
    QString r;
    for (int n = columna; n > 0; n = (n - 1) / 26)
        r.prepend(QChar(u'A' + (n - 1) % 26));
    return r;
}

LibroExcel::LibroExcel(const QString& ruta, int hojas)
    : ruta_(ruta), archivo_(std::make_unique<vb::ArchivoEntero>(ruta))
{
    // Whether the workbook replaces the file of that name or takes another
    // name is decided when it is put in place (coloca): a file there that
    // may not be replaced does not keep a new workbook from its next name.
    if (!archivo_->AbreParaColocar())
        return;
    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE;
    const QByteArray nombre = QFile::encodeName(archivo_->temporal());
    libro_ = workbook_new_opt(nombre.constData(), &opciones);
    if (!libro_)
        return;
    for (int i = 0; i < qMax(1, hojas); ++i) {
        // Sheets named in the program's language, as a spreadsheet in Spanish
        // names a new workbook's: "Hoja1", "Hoja2" ...
        const QByteArray nombre = QStringLiteral("Hoja%1").arg(i + 1).toUtf8();
        lxw_worksheet* h = workbook_add_worksheet(libro_, nombre.constData());
        if (i == 0)
            hoja_ = h;
    }
}

LibroExcel::~LibroExcel()
{
    // A workbook not closed is dropped unwritten (its temporary file goes
    // with archivo_).
    if (libro_)
        lxw_workbook_free(libro_);
}

lxw_format* LibroExcel::formato(const Estilo& e)
{
    const QString k = e.clave();
    if (lxw_format* f = formatos_.value(k))
        return f;
    if (!libro_)
        return nullptr;
    lxw_format* f = workbook_add_format(libro_);
    if (e.colorFuente >= 0)
        format_set_font_color(f, ColorRgbExcel(e.colorFuente));
    if (e.tamano > 0)
        format_set_font_size(f, e.tamano);
    if (e.negrita)
        format_set_bold(f);
    if (e.relleno >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, ColorRgbExcel(e.relleno));
    }
    if (e.bordes)
        format_set_border(f, LXW_BORDER_THIN);
    if (!e.formato.isEmpty())
        format_set_num_format(f, e.formato.toUtf8().constData());
    formatos_.insert(k, f);
    return f;
}

void LibroExcel::mide(int columna, int largo)
{
    if (columna < 1)
        return;
    if (largos_.size() < columna)
        largos_.resize(columna);
    if (largo > largos_[columna - 1])
        largos_[columna - 1] = largo;
}

int LibroExcel::filasHoja()
{
    return gFilasHoja;
}

void LibroExcel::setFilasHojaParaPruebas(int filas)
{
    gFilasHoja = filas > 0 && filas < kFilasHoja ? filas : kFilasHoja;
}

bool LibroExcel::cabeFila(int fila)
{
    if (fila <= gFilasHoja)
        return true;
    if (fila != ultimaFilaFuera_) {
        ultimaFilaFuera_ = fila;
        ++recortes_.filas;
    }
    return false;
}

QString LibroExcel::guardable(const QString& valor)
{
    bool revisar = valor.size() > kLargoTexto;
    for (qsizetype i = 0; i < valor.size() && !revisar; ++i)
        revisar = pideRevision(valor.at(i).unicode());
    if (!revisar)
        return valor;
    QString r;
    r.reserve(qMin(valor.size(), qsizetype(kLargoTexto)));
    bool quitados = false;
    bool cortado = false;
    const qsizetype n = valor.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = valor.at(i).unicode();
        QStringView pieza = QStringView(valor).mid(i, 1);
        if (u == 0 || u >= 0xFFFE || QChar::isLowSurrogate(u)) {
            quitados = true;
            continue;
        }
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(valor.at(i + 1).unicode())) {
                quitados = true;
                continue;
            }
            pieza = QStringView(valor).mid(i, 2);
            ++i;
        } else if (u == u'_' && esEscape(valor, i)) {
            // The underscore as its own escape: the rest then reads as written.
            pieza = u"_x005F_";
        }
        if (r.size() + pieza.size() > kLargoTexto) {
            cortado = true;
            break;
        }
        r += pieza;
    }
    if (quitados)
        ++recortes_.caracteres;
    if (cortado)
        ++recortes_.cortados;
    return r;
}

void LibroExcel::texto(int fila, int columna, const QString& valor, lxw_format* f)
{
    if (!hoja_ || !cabeFila(fila))
        return;
    const QString t = guardable(valor);
    const QByteArray b = t.toUtf8();
    worksheet_write_string(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), b.constData(), f);
    mide(columna, int(t.size()));
}

void LibroExcel::numero(int fila, int columna, double valor, lxw_format* f)
{
    if (!hoja_ || !cabeFila(fila))
        return;
    if (!std::isfinite(valor)) {
        // No cell holds an infinite number: its text goes in.
        texto(fila, columna, QString::number(valor), f);
        return;
    }
    worksheet_write_number(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), valor, f);
    // Digits of the whole part, a sign and room for two decimals.
    const double a = valor < 0 ? -valor : valor;
    const int digitos = a < 1 ? 1 : int(std::log10(a)) + 1;
    mide(columna, digitos + (valor < 0 ? 1 : 0) + 3);
}

void LibroExcel::fechaHora(int fila, int columna, const QDateTime& valor, lxw_format* f)
{
    // The spreadsheet's serial date: days since 30/12/1899, the time as a fraction.
    const qint64 dias = QDate(1899, 12, 30).daysTo(valor.date());
    const double fraccion = valor.time().msecsSinceStartOfDay() / 86400000.0;
    if (!hoja_ || !cabeFila(fila))
        return;
    worksheet_write_number(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), double(dias) + fraccion, f);
    // "dd/mm/yyyy", or with its time "dd/mm/yyyy hh:mm:ss".
    mide(columna, valor.time() == QTime(0, 0) ? 10 : 19);
}

void LibroExcel::vacia(int fila, int columna, lxw_format* f)
{
    if (hoja_ && f && cabeFila(fila))
        worksheet_write_blank(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), f);
}

void LibroExcel::formula(int fila, int columna, const QString& formula, double resultado, lxw_format* f)
{
    if (!hoja_ || !cabeFila(fila))
        return;
    worksheet_write_formula_num(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), formula.toUtf8().constData(), f,
                                resultado);
}

void LibroExcel::anchoColumna(int columna, double ancho)
{
    // A width no sheet takes (past 255 characters) leaves the column as it was.
    if (columna < 1 || !(ancho >= 0 && ancho <= 255))
        return;
    if (anchos_.size() < columna) {
        anchos_.resize(columna, -1);
        formatosColumna_.resize(columna, nullptr);
    }
    anchos_[columna - 1] = ancho;
}

void LibroExcel::formatoColumna(int columna, lxw_format* f)
{
    if (columna < 1)
        return;
    if (anchos_.size() < columna) {
        anchos_.resize(columna, -1);
        formatosColumna_.resize(columna, nullptr);
    }
    formatosColumna_[columna - 1] = f;
}

void LibroExcel::vistaDePagina()
{
    if (hoja_)
        worksheet_set_page_view(hoja_);
}

void LibroExcel::autofiltro(int fila, int primeraColumna, int ultimaColumna)
{
    if (hoja_ && ultimaColumna >= primeraColumna)
        worksheet_autofilter(hoja_, lxw_row_t(fila - 1), lxw_col_t(primeraColumna - 1), lxw_row_t(fila - 1),
                             lxw_col_t(ultimaColumna - 1));
}

void LibroExcel::AjustaColumnas()
{
    for (int c = 1; c <= largos_.size(); ++c) {
        const int largo = largos_[c - 1];
        if (largo > 0)
            anchoColumna(c, qMin(255.0, largo * 1.1 + 1.0));
    }
}

bool LibroExcel::cierra()
{
    return escribe() && coloca(ruta_, true);
}

bool LibroExcel::escribe()
{
    if (!libro_)
        return false;
    if (hoja_) {
        for (int c = 0; c < anchos_.size(); ++c) {
            const bool conAncho = anchos_[c] >= 0;
            lxw_format* f = formatosColumna_.value(c);
            if (conAncho || f)
                worksheet_set_column(hoja_, lxw_col_t(c), lxw_col_t(c), conAncho ? anchos_[c] : LXW_DEF_COL_WIDTH, f);
        }
    }
    errno = 0;
    const lxw_error r = workbook_close(libro_);
    const int numero = errno;
    libro_ = nullptr;
    hoja_ = nullptr;
    if (r != LXW_NO_ERROR) {
        // The library packs the zip into the temporary file going back to
        // complete each part's header: a file system that refuses to go on
        // writing after such a jump (FAT through FUSE) says EPERM, which is
        // no question of permission.
        if (numero == EPERM)
            return archivo_->Falla(QStringLiteral("el sistema de archivos de la carpeta no deja seguir escribiendo un "
                                                  "archivo después de volver atrás en él"));
        return archivo_->Falla(numero != 0 ? numero : EIO);
    }
    // What the library packed is read back: it does not report a part it
    // could not write whole (exportexcel::VerificaLibroEscrito).
    quint64 mayor = 0;
    if (!exportexcel::VerificaLibroEscrito(archivo_->temporal(), &mayor))
        return archivo_->Falla(pasaElLimiteDeTamano(mayor) ? vb::PorQueNoSeGrabo(EFBIG)
                                                          : QStringLiteral("el libro no quedó entero (falta lugar en el "
                                                                           "disco o en la carpeta temporal)"));
    return true;
}

bool LibroExcel::coloca(const QString& ruta, bool reemplaza)
{
    if (!archivo_->Termina(ruta, reemplaza))
        return false;
    ruta_ = ruta;
    return true;
}
