// links: kelo_grid kelo_dbschema
//
// Exporting 100,000 rows x 10 columns of a query to .xlsx (ExportarExcelPorRS:
// the query through the shared data-access object, typed cell formats,
// shaded rows, column widths, the notice window) against the cheapest way to
// the same workbook: the query stepped on the SQLite C API and its cells
// written by libxlsxwriter in constant-memory mode, on one sheet, with the
// texts as a cell holds them (see guardable) and the rows a sheet holds. Both workbooks are read
// back (bench/celdas_xlsx.py: every cell's value, number format, font, fill
// and border, the sheets and the column widths) and must be equal before
// anything is timed.
//
// KELO_BENCH_FILAS sets the number of rows. Also printed: the heap still held
// after an export beyond what was held before it (the workbook is streamed
// to its file as the rows are read).
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>
#include <xlsxwriter.h>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/suitelib/ClsSistema.h"

namespace {

const char* const kQuery =
    "SELECT CODIGO, NOMBRE, RUBRO, DEPOSITO, CANTIDAD, PRECIO, IMPORTE, ITEM, LOTE, FECHA FROM MOVIMIENTOS";

QString armaBase(const QTemporaryDir& dir, long filas)
{
    QDir(dir.path()).mkpath(QStringLiteral("bench"));
    const QString archivo = dir.filePath(QStringLiteral("bench/BENCH.db"));
    sqlite3* db = nullptr;
    ado::SqliteEngine::configureLibrary();
    sqlite3_open(QFile::encodeName(archivo).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE MOVIMIENTOS (CODIGO VARCHAR(25), NOMBRE VARCHAR(60), RUBRO VARCHAR(4), DEPOSITO VARCHAR(4),"
                 " CANTIDAD DECIMAL(18,4), PRECIO DECIMAL(18,4), IMPORTE DECIMAL(18,2), ITEM INT, LOTE INT, FECHA DATETIME);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MOVIMIENTOS VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    char buf[64];
    for (long i = 1; i <= filas; ++i) {
        snprintf(buf, sizeof buf, "%25ld", i % 20000 + 1);
        sqlite3_bind_text(ins, 1, buf, -1, SQLITE_TRANSIENT);
        snprintf(buf, sizeof buf, "Articulo de prueba numero %ld", i * 7919 % 1000003);
        sqlite3_bind_text(ins, 2, buf, -1, SQLITE_TRANSIENT);
        snprintf(buf, sizeof buf, "%4ld", i % 30);
        sqlite3_bind_text(ins, 3, buf, -1, SQLITE_TRANSIENT);
        snprintf(buf, sizeof buf, "%4ld", i % 5 + 1);
        sqlite3_bind_text(ins, 4, buf, -1, SQLITE_TRANSIENT);
        const double cantidad = double(i % 100) + 0.5, precio = double(i % 10000) / 100.0 + 1;
        sqlite3_bind_double(ins, 5, cantidad);
        sqlite3_bind_double(ins, 6, precio);
        sqlite3_bind_double(ins, 7, cantidad * precio);
        sqlite3_bind_int(ins, 8, int(i % 50) + 1);
        sqlite3_bind_int(ins, 9, int(i % 1000) + 1);
        const QByteArray fecha = QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toLatin1();
        sqlite3_bind_text(ins, 10, fecha.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    qputenv("KELO_DATADIR", QFile::encodeName(dir.path()));
    benchcomun::abreGDB(QStringLiteral("(sqlite)\\bench"), QStringLiteral("BENCH"));
    ClsSistema::setShellHandler([](const ClsSistema::PedidoShell&) { return true; });
    return archivo;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void programa(const QString& archivo)
{
    QString sql = QString::fromLatin1(kQuery);
    ExportarExcelPorRS(sql, false, QString(), QString(), archivo, nullptr, 0, QString());
}

// ---------------------------------------------------------------- the reference

// The whole part of an amount a text holds (0 when a letter comes first).
double monto(const char* t)
{
    while (*t == ' ')
        ++t;
    if (std::isalpha(static_cast<unsigned char>(*t)))
        return 0;
    std::string s(t);
    std::replace(s.begin(), s.end(), ',', '.');
    return std::strtod(s.c_str(), nullptr);
}

// A text as a cell holds it: NUL, U+FFFE and U+FFFF left out, the
// underscore of what the file format reads as an escaped character
// ("_x0041_") written as its own escape, at most 32,767 UTF-16 units. The
// text itself (NUL-terminated, as SQLite gives it) when none of it applies.
constexpr int kLargoTexto = 32767;
constexpr lxw_row_t kFilasHoja = 1048576;

bool esHexa(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

const char* guardable(std::string_view t, std::string& buf)
{
    bool revisar = t.size() > size_t(kLargoTexto);
    for (size_t i = 0; i < t.size() && !revisar; ++i)
        revisar = t[i] == '\0' || t[i] == '_' || static_cast<unsigned char>(t[i]) == 0xEF;
    if (!revisar)
        return t.data();
    buf.clear();
    int unidades = 0;
    for (size_t i = 0; i < t.size();) {
        const unsigned char b = static_cast<unsigned char>(t[i]);
        const size_t largo = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::string_view pieza = t.substr(i, largo);
        int u16 = largo == 4 ? 2 : 1;
        if (b == 0 || pieza == "\xEF\xBF\xBE" || pieza == "\xEF\xBF\xBF") {
            i += largo;
            continue;
        }
        if (b == '_' && i + 7 <= t.size() && t[i + 1] == 'x' && t[i + 6] == '_' && esHexa(t[i + 2])
            && esHexa(t[i + 3]) && esHexa(t[i + 4]) && esHexa(t[i + 5])) {
            pieza = "_x005F_";
            u16 = 7;
        }
        if (unidades + u16 > kLargoTexto)
            break;
        buf.append(pieza);
        unidades += u16;
        i += largo;
    }
    return buf.c_str();
}

// UTF-16 units of a UTF-8 text (the width measure of a column).
size_t unidades(const char* t)
{
    size_t n = 0;
    for (; *t; ++t) {
        const unsigned char b = static_cast<unsigned char>(*t);
        n += (b & 0xC0) != 0x80 ? 1 : 0;
        n += b >= 0xF0 ? 1 : 0;
    }
    return n;
}

// The reference on its own connection: each column's kind from its declared
// type, each value written as the export writes that kind, the widest text
// of each column measured as it goes.
struct Referencia {
    QByteArray base;
    explicit Referencia(const QString& archivo) : base(QFile::encodeName(archivo)) {}

    void corre(const QString& archivo) const
    {
        sqlite3* db = nullptr;
        ado::SqliteEngine::configureLibrary();
        sqlite3_open_v2(base.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_stmt* st = referencia::prepara(db, kQuery);
        const int n = sqlite3_column_count(st);

        const QByteArray ruta = QFile::encodeName(archivo);
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(ruta.constData(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);

        enum Clase { Texto, Importe, Entero };
        struct Columna {
            Clase clase = Texto;
            lxw_format* formato[2] = {nullptr, nullptr};   // by shade
            lxw_format* general[2] = {nullptr, nullptr};
            lxw_format* fecha[2] = {nullptr, nullptr};
            lxw_format* fechaHora[2] = {nullptr, nullptr};
            size_t ancho = 0;
        };
        std::vector<Columna> cols(static_cast<size_t>(n));
        const auto formato = [&](bool gris, const char* numero) {
            lxw_format* f = workbook_add_format(wb);
            if (gris) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, 0xC0C0C0);
            }
            if (numero)
                format_set_num_format(f, numero);
            return f;
        };
        lxw_format* titulo = workbook_add_format(wb);
        format_set_font_color(titulo, 0xFFFFFF);
        format_set_bold(titulo);
        format_set_pattern(titulo, LXW_PATTERN_SOLID);
        format_set_bg_color(titulo, 0x0000FF);
        format_set_border(titulo, LXW_BORDER_THIN);
        for (int c = 0; c < n; ++c) {
            Columna& col = cols[size_t(c)];
            const std::string tipo = sqlite3_column_decltype(st, c) ? sqlite3_column_decltype(st, c) : "";
            col.clase = tipo.rfind("DECIMAL", 0) == 0 || tipo == "MONEY" ? Importe : tipo == "INT" ? Entero : Texto;
            for (int s = 0; s < 2; ++s) {
                col.general[s] = s ? formato(true, nullptr) : nullptr;
                const char* numero = col.clase == Importe ? "#,##0.00" : col.clase == Texto ? "@" : nullptr;
                col.formato[s] = numero || s ? formato(s, numero) : nullptr;
                col.fecha[s] = formato(s, "dd/mm/yyyy");
                col.fechaHora[s] = formato(s, "dd/mm/yyyy hh:mm:ss");
            }
            const char* nombre = sqlite3_column_name(st, c);
            worksheet_write_string(ws, 0, lxw_col_t(c), nombre, titulo);
            col.ancho = std::strlen(nombre);
        }

        lxw_row_t r = 1;
        std::string buf;
        while (sqlite3_step(st) == SQLITE_ROW && r < kFilasHoja) {
            const int s = (r + 1) % 2;
            for (int c = 0; c < n; ++c) {
                Columna& col = cols[size_t(c)];
                const int tipo = sqlite3_column_type(st, c);
                if (tipo == SQLITE_NULL) {
                    if (col.formato[s])
                        worksheet_write_blank(ws, r, lxw_col_t(c), col.formato[s]);
                    continue;
                }
                if (tipo == SQLITE_TEXT && c == n - 1) {
                    // The date column: the spreadsheet's serial day, with the time as its fraction.
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    const QDate d(std::atoi(t), std::atoi(t + 5), std::atoi(t + 8));
                    const int segundos = std::atoi(t + 11) * 3600 + std::atoi(t + 14) * 60 + std::atoi(t + 17);
                    const double dia = double(QDate(1899, 12, 30).daysTo(d));
                    if (segundos == 0)
                        worksheet_write_number(ws, r, lxw_col_t(c), dia, col.fecha[s]);
                    else
                        worksheet_write_number(ws, r, lxw_col_t(c), dia + segundos / 86400.0, col.fechaHora[s]);
                    col.ancho = std::max<size_t>(col.ancho, segundos == 0 ? 10 : 19);
                    continue;
                }
                if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
                    const double v = sqlite3_column_double(st, c);
                    worksheet_write_number(ws, r, lxw_col_t(c), v, v != 0 ? col.formato[s] : col.general[s]);
                    const double a = std::fabs(v);
                    col.ancho = std::max<size_t>(col.ancho, size_t((a < 1 ? 1 : int(std::log10(a)) + 1) + (v < 0) + 3));
                    continue;
                }
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const std::string_view v(t, size_t(sqlite3_column_bytes(st, c)));
                const char* escrito = nullptr;
                lxw_format* f = col.formato[s];
                std::string recortado;
                if (monto(t) != 0) {
                    escrito = guardable(v, buf);
                } else {
                    // Trimmed of its blanks.
                    const size_t a = v.find_first_not_of(' ');
                    if (a != std::string_view::npos)
                        recortado.assign(v.substr(a, v.find_last_not_of(' ') - a + 1));
                    escrito = guardable(recortado, buf);
                    f = col.general[s];
                }
                worksheet_write_string(ws, r, lxw_col_t(c), escrito, f);
                col.ancho = std::max(col.ancho, unidades(escrito));
            }
            ++r;
        }
        for (int c = 0; c < n; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(255.0, double(cols[size_t(c)].ancho) * 1.1 + 1.0),
                                 nullptr);
        workbook_close(wb);
        referencia::cierra(db);
    }
};

// The cells of a workbook as text, read back by the script beside this file.
std::string celdas(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {benchcomun::fuente(QStringLiteral("bench/celdas_xlsx.py")), archivo});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(archivo), p.readAllStandardError().constData());
        std::exit(1);
    }
    return p.readAllStandardOutput().toStdString();
}

void cuerpo()
{
    const int pedidas = qEnvironmentVariableIntValue("KELO_BENCH_FILAS");
    const long filas = pedidas > 0 ? pedidas : 100000;
    QTemporaryDir dir;
    const Referencia ref(armaBase(dir, filas));
    const QString delPrograma = dir.filePath(QStringLiteral("export.xlsx"));
    const QString deLaReferencia = dir.filePath(QStringLiteral("raw.xlsx"));
    programa(delPrograma);
    ref.corre(deLaReferencia);
    referencia::exigeIguales(celdas(delPrograma), celdas(deLaReferencia), "spreadsheet export");

    pares::mide("exportar " + std::to_string(filas) + " filas a xlsx", 0, [&] { programa(delPrograma); },
                [&] { ref.corre(deLaReferencia); });
    const size_t antes = heapInUse();
    programa(delPrograma);
    std::printf("INFO heap retenido tras exportar: %.1f MB\n", (double(heapInUse()) - double(antes)) / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
