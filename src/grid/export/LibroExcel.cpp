#include "grid/export/LibroExcel.h"

#include <QFile>
#include <cmath>
#include <xlsxwriter.h>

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

LibroExcel::LibroExcel(const QString& ruta, int hojas) : ruta_(ruta)
{
    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE;
    const QByteArray nombre = QFile::encodeName(ruta);
    libro_ = workbook_new_opt(nombre.constData(), &opciones);
    if (!libro_)
        return;
    for (int i = 0; i < qMax(1, hojas); ++i) {
        lxw_worksheet* h = workbook_add_worksheet(libro_, nullptr);
        if (i == 0)
            hoja_ = h;
    }
}

LibroExcel::~LibroExcel()
{
    if (libro_)
        cierra();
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

void LibroExcel::texto(int fila, int columna, const QString& valor, lxw_format* f)
{
    if (!hoja_)
        return;
    const QByteArray b = valor.toUtf8();
    worksheet_write_string(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), b.constData(), f);
    mide(columna, int(valor.size()));
}

void LibroExcel::numero(int fila, int columna, double valor, lxw_format* f)
{
    if (!hoja_)
        return;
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
    if (!hoja_)
        return;
    worksheet_write_number(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), double(dias) + fraccion, f);
    mide(columna, 10);
}

void LibroExcel::vacia(int fila, int columna, lxw_format* f)
{
    if (hoja_ && f)
        worksheet_write_blank(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), f);
}

void LibroExcel::formula(int fila, int columna, const QString& formula, double resultado, lxw_format* f)
{
    if (!hoja_)
        return;
    worksheet_write_formula_num(hoja_, lxw_row_t(fila - 1), lxw_col_t(columna - 1), formula.toUtf8().constData(), f,
                                resultado);
}

void LibroExcel::anchoColumna(int columna, double ancho)
{
    if (columna < 1)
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
    const lxw_error r = workbook_close(libro_);
    libro_ = nullptr;
    hoja_ = nullptr;
    return r == LXW_NO_ERROR;
}
