// Exporting 100,000 rows x 10 columns of a query to .xlsx (ExportarExcelPorRS:
// the query through the shared data-access object, typed cell formats,
// shaded rows, the notice window) against libxlsxwriter alone writing the
// same cells in constant-memory mode.
//
//   bench_grid_export [--rows=N] [google benchmark flags]
//
// Counters: MB_heap = heap held at the end of the export beyond what was held
// before it (the workbook is streamed, so this stays near zero whatever the
// row count); cells = cells written.
//
// links: kelo_grid kelo_dbschema
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include "data/DB_Dll.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/suitelib/ClsSistema.h"

namespace {

long gRows = 100000;
QTemporaryDir* gDir = nullptr;

const char* kQuery = "SELECT CODIGO, NOMBRE, RUBRO, DEPOSITO, CANTIDAD, PRECIO, IMPORTE, ITEM, LOTE, FECHA FROM MOVIMIENTOS";

struct Fila {
    std::string codigo, nombre, rubro, deposito;
    double cantidad, precio, importe;
    int item, lote;
    double fecha;   // serial date
};
std::vector<Fila> gFilas;

void buildDatabase()
{
    gDir = new QTemporaryDir();
    QDir(gDir->path()).mkpath(QStringLiteral("bench"));
    const QString file = gDir->filePath(QStringLiteral("bench/BENCH.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE MOVIMIENTOS (CODIGO VARCHAR(25), NOMBRE VARCHAR(60), RUBRO VARCHAR(4), DEPOSITO VARCHAR(4),"
                 " CANTIDAD DECIMAL(18,4), PRECIO DECIMAL(18,4), IMPORTE DECIMAL(18,2), ITEM INT, LOTE INT, FECHA DATETIME);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MOVIMIENTOS VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    gFilas.reserve(size_t(gRows));
    char buf[64];
    for (long i = 1; i <= gRows; ++i) {
        Fila f;
        snprintf(buf, sizeof buf, "%25ld", i % 20000 + 1);
        f.codigo = buf;
        snprintf(buf, sizeof buf, "Articulo de prueba numero %ld", i * 7919 % 1000003);
        f.nombre = buf;
        snprintf(buf, sizeof buf, "%4ld", i % 30);
        f.rubro = buf;
        snprintf(buf, sizeof buf, "%4ld", i % 5 + 1);
        f.deposito = buf;
        f.cantidad = double(i % 100) + 0.5;
        f.precio = double(i % 10000) / 100.0 + 1;
        f.importe = f.cantidad * f.precio;
        f.item = int(i % 50) + 1;
        f.lote = int(i % 1000) + 1;
        const QDate d = QDate(2024, 1, 1).addDays(i % 365);
        f.fecha = double(QDate(1899, 12, 30).daysTo(d));
        const QByteArray fecha = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toLatin1();
        sqlite3_bind_text(ins, 1, f.codigo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, f.nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, f.rubro.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, f.deposito.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 5, f.cantidad);
        sqlite3_bind_double(ins, 6, f.precio);
        sqlite3_bind_double(ins, 7, f.importe);
        sqlite3_bind_int(ins, 8, f.item);
        sqlite3_bind_int(ins, 9, f.lote);
        sqlite3_bind_text(ins, 10, fecha.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        gFilas.push_back(std::move(f));
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    qputenv("KELO_DATADIR", QFile::encodeName(gDir->path()));
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("(sqlite)\\bench");
    g.gDBName = QStringLiteral("BENCH");
    g.gUsuario = QStringLiteral("BENCH");
    g.gUserPassWord = QStringLiteral("BENCH");
    g.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    ClsSistema::setShellHandler([](const ClsSistema::PedidoShell&) { return true; });
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// libxlsxwriter alone: the same cells, formats and shading, constant memory.
void BM_RawLibxlsxwriter(benchmark::State& state)
{
    const QByteArray ruta = QFile::encodeName(gDir->filePath(QStringLiteral("raw.xlsx")));
    for (auto _ : state) {
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(ruta.constData(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        workbook_add_worksheet(wb, nullptr);
        lxw_format* fmt[2][4];
        for (int s = 0; s < 2; ++s) {
            const char* nf[4] = {"@", "#,##0.00", "", "dd/mm/yyyy"};
            for (int k = 0; k < 4; ++k) {
                fmt[s][k] = workbook_add_format(wb);
                if (*nf[k])
                    format_set_num_format(fmt[s][k], nf[k]);
                if (s) {
                    format_set_pattern(fmt[s][k], LXW_PATTERN_SOLID);
                    format_set_bg_color(fmt[s][k], 0xC0C0C0);
                }
            }
        }
        const char* titulos[10] = {"CODIGO", "NOMBRE", "RUBRO", "DEPOSITO", "CANTIDAD", "PRECIO", "IMPORTE", "ITEM", "LOTE", "FECHA"};
        lxw_format* fh = workbook_add_format(wb);
        format_set_bold(fh);
        for (int c = 0; c < 10; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), titulos[c], fh);
        lxw_row_t r = 1;
        for (const Fila& f : gFilas) {
            const int s = (r + 1) % 2;
            worksheet_write_string(ws, r, 0, f.codigo.c_str(), fmt[s][0]);
            worksheet_write_string(ws, r, 1, f.nombre.c_str(), fmt[s][2]);
            worksheet_write_string(ws, r, 2, f.rubro.c_str(), fmt[s][0]);
            worksheet_write_string(ws, r, 3, f.deposito.c_str(), fmt[s][0]);
            worksheet_write_number(ws, r, 4, f.cantidad, fmt[s][1]);
            worksheet_write_number(ws, r, 5, f.precio, fmt[s][1]);
            worksheet_write_number(ws, r, 6, f.importe, fmt[s][1]);
            worksheet_write_number(ws, r, 7, f.item, fmt[s][2]);
            worksheet_write_number(ws, r, 8, f.lote, fmt[s][2]);
            worksheet_write_number(ws, r, 9, f.fecha, fmt[s][3]);
            ++r;
        }
        workbook_close(wb);
    }
    state.counters["cells"] = double(gRows) * 10;
}

void BM_ExportarExcelPorRS(benchmark::State& state)
{
    const QString nombre = gDir->filePath(QStringLiteral("export.xlsx"));
    double crece = 0;
    for (auto _ : state) {
        const size_t antes = heapInUse();
        QString sql = QString::fromLatin1(kQuery);
        ExportarExcelPorRS(sql, false, QString(), QString(), nombre, nullptr, 0, QString());
        crece = double(heapInUse()) - double(antes);
    }
    state.counters["cells"] = double(gRows) * 10;
    state.counters["MB_heap"] = crece / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "--rows=", 7) == 0)
            gRows = atol(argv[i] + 7);
    QApplication app(argc, argv);
    buildDatabase();
    benchmark::RegisterBenchmark("BM_RawLibxlsxwriter", BM_RawLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ExportarExcelPorRS", BM_ExportarExcelPorRS)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
