// links: kelo_stockcard kelo_dbschema
//
// The movement card of the article with 100,000 movements (article 1 of the
// large demo shop): the time from F9 to the filled card in the stock card
// window, against the time the embedded engine takes to run the same
// statements alone (each one opened and every row and field read), and the
// growth of the process's memory with the number of rows.
//
// The set-based reference: the same card (rows, running balance, supplier
// names, reasons and the per-warehouse panel) from one query per part on the
// SQLite C API, formatted in plain C++; its text must equal the program's
// byte for byte before anything is timed.
//
// The large shop is generated once into $KELO_BENCH_DIR (default
// /tmp/kelo-bench-large) and reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstdio>

#include "BenchComun.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/TalleColor.h"

namespace {

using benchcomun::leeSentencias;

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Entorno {
    QString carpeta;
    QString archivo;
    QString desdeMitad;   // a date that leaves about half the movements
    QStringList sentencias;
    FrmTarsel* form = nullptr;
};

// The filled card as text: every cell of every row, then the panel rows.
std::string volcadoPrograma(FrmTarsel& form)
{
    const ListaResultado& l = form.Motor().Lista1();
    std::string out = benchcomun::volcado(l, &ListaResultado::CantidadFilas, &ListaResultado::CantidadColumnas);
    for (const FilaPanel& f : form.Motor().Panel()) {
        out += "panel";
        for (const QString& t : f.celdas)
            out += '\t' + t.toStdString();
        out += '\n';
    }
    return out;
}

// The same card from the database with the SQLite C API alone, for an
// article without size and colour children; with the size columns (the shop
// has sizes) they stay empty.
std::string volcadoReferencia(const QString& archivo, const QByteArray& articulo, bool talles)
{
    using namespace referencia;
    sqlite3* db = abre(archivo);
    std::string out;
    out.reserve(size_t(24) << 20);
    sqlite3_stmt* unidad = prepara(db, "SELECT IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = ?1");
    sqlite3_bind_text(unidad, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    const std::string base = sqlite3_step(unidad) == SQLITE_ROW ? texto(unidad, 0) : std::string();
    sqlite3_finalize(unidad);
    std::string baseMayus = base;
    for (char& ch : baseMayus)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));

    sqlite3_stmt* st = prepara(db,
        "WITH cu AS MATERIALIZED (SELECT trim(Codigo) AS k, Descripcion AS d FROM ma_cuentas WHERE rowid IN "
        "(SELECT min(rowid) FROM ma_cuentas GROUP BY trim(Codigo))), "
        "mo AS MATERIALIZED (SELECT trim(IdMotivoStock) AS k, Descripcion AS d FROM v_ta_motivostock WHERE rowid IN "
        "(SELECT min(rowid) FROM v_ta_motivostock GROUP BY trim(IdMotivoStock))) "
        "SELECT m.FECHA, m.TC, m.IDCOMPROBANTE, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, m.NROLOTE, "
        "m.NROSERIE, m.CUENTAPROVEEDOR, cu.d, m.UNEGOCIO, m.IDDEPOSITO, m.IDMOTIVOSTOCK, mo.d, "
        "m.IDDEPOSITO_DESTINO, m.TC_ORIGEN, m.IDCOMPROBANTE_ORIGEN, m.CANT_BL "
        "FROM MV_STOCK m LEFT JOIN cu ON cu.k = trim(m.CUENTAPROVEEDOR) LEFT JOIN mo ON mo.k = trim(m.IDMOTIVOSTOCK) "
        "WHERE m.IDARTICULO = ?1 AND (m.ANULADO = 0 OR m.ANULADO IS NULL) ORDER BY m.FECHA, m.ID");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    std::int64_t saldo = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const double cantidad = sqlite3_column_double(st, 3);
        const std::int64_t ud = diezMilesimos(sqlite3_column_double(st, 4));
        const std::string destino = recorta(texto(st, 15));
        std::string entrada, salida, orig;
        if (cantidad > 0) {
            entrada = fijo(diezMilesimos(cantidad), 2);
            saldo += ud;
            if (!destino.empty())
                orig = "Org. " + destino;
        } else {
            if (!destino.empty())
                orig = "Dest. " + destino;
            salida = fijo(diezMilesimos(cantidad < 0 ? -cantidad : cantidad), 2);
            saldo -= ud < 0 ? -ud : ud;
        }
        std::string unidadFila = texto(st, 5);
        std::string mayus = unidadFila;
        for (char& ch : mayus)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (mayus != baseMayus)
            unidadFila += " | " + moneda(ud < 0 ? -ud : ud);
        out += fecha(texto(st, 0));
        out += '\t' + recorta(texto(st, 1));
        out += '\t' + recorta(texto(st, 2));
        out += '\t' + entrada;
        out += '\t' + salida;
        out += '\t' + fijo(saldo, 2);
        out += '\t' + unidadFila;
        out += '\t' + fijo(sqlite3_column_type(st, 6) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, 6)), 2);
        out += '\t' + texto(st, 7);
        out += '\t' + texto(st, 8);
        out += '\t' + texto(st, 9);
        out += '\t' + texto(st, 10);
        out += '\t' + recorta(texto(st, 11));
        out += '\t' + recorta(texto(st, 12));
        out += '\t' + recorta(texto(st, 13)) + " " + texto(st, 14);
        out += '\t' + orig;
        out += '\t' + recorta(texto(st, 16)) + " " + recorta(texto(st, 17));
        out += '\t' + (sqlite3_column_type(st, 18) == SQLITE_NULL ? std::string() : numero(sqlite3_column_double(st, 18)));
        if (talles)
            out += "\t\t\t";
        out += '\n';
    }
    sqlite3_finalize(st);

    st = prepara(db, "SELECT IDDEPOSITO, SUM(CANTIDADUD) FROM MV_STOCK WHERE IDARTICULO = ?1 AND ANULADO = 0 "
                     "GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        out += "panel\tDEPOSITO\t" + recorta(texto(st, 0)) + "\tSALDO\t" + fijo(diezMilesimos(sqlite3_column_double(st, 1)), 2)
               + "\t" + base + "\t\t\t\n";
    sqlite3_finalize(st);
    st = prepara(db, "SELECT SUM(PENDIENTE) FROM VT_V_MV_Insumos_RepartoPendiente WHERE idArticulo = ?1 AND TC <> 'CB' "
                     "AND TC <> 'CBCT' AND TC <> 'CBFP' AND TC <> 'NC' AND TC <> 'NCFP' GROUP BY IDARTICULO");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW)
        out += "panel\tREPARTO\t\t\t\t" + base + "\tPENDIENTE\t" + fijo(diezMilesimos(sqlite3_column_double(st, 0)), 2)
               + "\t\n";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

const QByteArray kArticulo = QByteArray(24, ' ') + "1";

Entorno& entorno()
{
    static Entorno e;
    if (e.form)
        return e;
    e.carpeta = qEnvironmentVariable("KELO_BENCH_DIR", QStringLiteral("/tmp/kelo-bench-large"));
    if (!QFile::exists(e.carpeta + QStringLiteral("/demo/DEMO.db"))) {
        QDir().mkpath(e.carpeta);
        dbschema::DemoOptions o;
        o.dataFolder = e.carpeta;
        o.size = QStringLiteral("large");
        o.until = QDate(2025, 12, 31);
        const dbschema::DemoSummary s = dbschema::generateDemo(o);
        std::fprintf(stderr, "generated %lld movements (%lld for the hot article)\n", s.movements, s.hotMovements);
    }
    qputenv("KELO_DATADIR", e.carpeta.toUtf8());
    DB_Dll& db = benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");

    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT MIN(FECHA) AS D, MAX(FECHA) AS H FROM MV_STOCK WHERE IDARTICULO = '%1'")
                .arg(QStringLiteral("1").rightJustified(25, QLatin1Char(' '))),
            db.gCnn);
    const QDate d = rs("D").Value().toDateTime().date();
    const QDate h = rs("H").Value().toDateTime().date();
    rs.Close();
    e.desdeMitad = d.addDays(d.daysTo(h) / 2).toString(QStringLiteral("dd/MM/yyyy"));

    e.form = new FrmTarsel;
    e.form->HayTalles = HayTalleDefault();
    e.form->txtfields[0]->setText(QStringLiteral("1"));
    e.form->txtfields[2]->setText(QString());
    e.form->show();
    // One run to record the statements the card sends.
    ado::Connection::setCompleteStatementLog(true);
    db.gCnn.clearStatementLog();
    e.form->CmdBuscar_Click();
    e.sentencias = db.gCnn.statementLog();
    ado::Connection::setCompleteStatementLog(false);
    e.archivo = e.carpeta + QStringLiteral("/demo/DEMO.db");
    // The reference must give the very same card before anything is timed.
    const std::string programa = volcadoPrograma(*e.form);
    const std::string conjunto = volcadoReferencia(e.archivo, kArticulo, e.form->HayTalles);
    referencia::exigeIguales(programa, conjunto, "movement card");
    std::fprintf(stderr, "reference and program agree (%zu bytes, %d rows)\n", programa.size(),
                 e.form->Motor().Lista1().CantidadFilas());
    return e;
}

// Bytes the movement list holds for its rows beyond their texts (row
// records, blocks' headers and spare room), per row.
double bytesPorFilaSinTexto(const ListaResultado& l)
{
    double texto = 0;
    for (int r = 0; r < l.CantidadFilas(); ++r) {
        const ListaResultado::Fila f = l.fila(r);
        texto += 2.0 * f.clave.size();
        for (const QString& t : f.textos)
            texto += 2.0 * t.size();
    }
    return l.CantidadFilas() ? (double(l.BytesFilas()) - texto) / l.CantidadFilas() : 0.0;
}

// F9 to the filled card (list and panel), in the window.
void BM_FichaDesdeF9(benchmark::State& state)
{
    Entorno& e = entorno();
    e.form->txtfields[2]->setText(state.range(0) ? e.desdeMitad : QString());
    long filas = 0;
    long memoria = 0;
    for (auto _ : state) {
        e.form->Motor().Lista1().LimpiaFilas();
        const long antes = rssKb();
        e.form->CmdBuscar_Click();
        memoria = rssKb() - antes;
        filas = e.form->Motor().Lista1().CantidadFilas();
    }
    const ListaResultado& l = e.form->Motor().Lista1();
    state.counters["filas"] = double(filas);
    state.counters["rss_kb"] = double(memoria);
    state.counters["lista_kb"] = double(l.BytesFilas()) / 1024.0;
    state.counters["bytes_por_fila_sin_texto"] = bytesPorFilaSinTexto(l);
}
BENCHMARK(BM_FichaDesdeF9)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten F9 of the same card: the process's size after the tenth against its
// size after the first (the memory a run takes must come back).
void BM_DiezF9(benchmark::State& state)
{
    Entorno& e = entorno();
    e.form->txtfields[2]->setText(QString());
    double primera = 0, ultima = 0;
    for (auto _ : state) {
        e.form->CmdBuscar_Click();
        primera = double(rssKb());
        for (int i = 1; i < 10; ++i)
            e.form->CmdBuscar_Click();
        ultima = double(rssKb());
    }
    state.counters["rss_primera_kb"] = primera;
    state.counters["rss_decima_kb"] = ultima;
    state.counters["crecimiento_pct"] = primera > 0 ? 100.0 * (ultima - primera) / primera : 0.0;
}
BENCHMARK(BM_DiezF9)->Unit(benchmark::kMillisecond)->Iterations(1);

// The set-based reference: the same card with the SQLite C API alone.
void BM_ReferenciaConjunto(benchmark::State& state)
{
    Entorno& e = entorno();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = volcadoReferencia(e.archivo, kArticulo, e.form->HayTalles).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ReferenciaConjunto)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statements run by the embedded engine alone: each opened as a
// recordset and every field of every row read.
void BM_MismasSentenciasSoloMotor(benchmark::State& state)
{
    Entorno& e = entorno();
    ado::Connection& cn = gDB().gCnn;
    long valores = 0;
    for (auto _ : state) {
        valores = leeSentencias(cn, e.sentencias);
    }
    state.counters["sentencias"] = double(e.sentencias.size());
    state.counters["valores"] = double(valores);
}
BENCHMARK(BM_MismasSentenciasSoloMotor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv);
}
