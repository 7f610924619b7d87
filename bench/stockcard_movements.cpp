// links: kelo_stockcard kelo_dbschema
//
// The movement card of the article with 100,000 movements (article 1 of the
// large demo shop), from F9 to the filled card and panel in the stock card
// window, without a from-date and with one that leaves about half of the
// movements, each against its lean reference; and the memory the first and
// the second F9 leave in the process.
//
// The lean reference is the cheapest correct way to the same card on the
// SQLite C API: the database memory-mapped, the supplier and reason tables
// read once into memory, the movements read once from the movements table
// with only the columns the card shows, the running balance summed in C++,
// and the per-warehouse panel summed from the card's own rows (with a
// from-date, the movements before it come grouped by warehouse from the
// covering index of one statement). Its text must equal the program's byte
// for byte before anything is timed.
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "platform/ado/ColumnStore.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/TalleColor.h"

namespace {

using namespace referencia;

// A code table read once: the description of the first row of each trimmed
// code, as the program's one-row lookups find it.
std::unordered_map<std::string, std::string> tablaCodigos(sqlite3* db, const char* sql)
{
    std::unordered_map<std::string, std::string> m;
    sqlite3_stmt* st = prepara(db, sql);
    while (sqlite3_step(st) == SQLITE_ROW)
        m.emplace(recortado(st, 0), texto(st, 1));
    termina(st);
    return m;
}

const std::string kVacio;
const std::string& busca(const std::unordered_map<std::string, std::string>& m, const std::string& clave)
{
    const auto it = m.find(clave);
    return it == m.end() ? kVacio : it->second;
}

// A warehouse of the panel: its code as shown (trimmed) and its sum.
struct Deposito {
    std::string codigo;
    Suma suma;
};

// The card of `articulo` (an article without size and colour children) from
// `desde` ("" or yyyy-mm-dd) into `out` (its room kept from run to run); with
// the size columns (`talles`) they stay empty.
void fichaLean(sqlite3* db, const QByteArray& articulo, const QByteArray& desde, bool talles, std::string& out)
{
    out.clear();
    sqlite3_stmt* st = prepara(db, "SELECT IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = ?1");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    const std::string base = sqlite3_step(st) == SQLITE_ROW ? texto(st, 0) : std::string();
    termina(st);
    const std::string baseMayus = mayusculas(base);
    const auto cuentas = tablaCodigos(db, "SELECT Codigo, Descripcion FROM ma_cuentas");
    const auto motivos = tablaCodigos(db, "SELECT IdMotivoStock, Descripcion FROM v_ta_motivostock");

    // Warehouses by their key under the codes' collation.
    std::unordered_map<std::string, Deposito> depositos;
    auto deposito = [&](sqlite3_stmt* s, int c) -> Deposito& {
        std::string codigo = recortado(s, c);
        Deposito& d = depositos[mayusculas(codigo)];
        d.codigo = std::move(codigo);
        return d;
    };
    std::int64_t saldo = 0;
    if (!desde.isEmpty()) {
        // What lies before the date: the opening balance and each warehouse's part.
        st = prepara(db, "SELECT IDDEPOSITO, SUM(CANTIDADUD), SUM(CASE WHEN ANULADO = 0 THEN CANTIDADUD END), "
                         "COUNT(CASE WHEN ANULADO = 0 THEN 1 END) FROM MV_STOCK WHERE IDARTICULO = ?1 "
                         "AND (ANULADO = 0 OR ANULADO IS NULL) AND FECHA < ?2 GROUP BY IDDEPOSITO");
        sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, desde.constData(), int(desde.size()), SQLITE_STATIC);
        double apertura = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            apertura += sqlite3_column_double(st, 1);
            if (sqlite3_column_int(st, 3) > 0)
                deposito(st, 0).suma.agrega(st, 2);
        }
        termina(st);
        saldo = diezMilesimos(apertura);
    }
    st = prepara(db, desde.isEmpty()
                         ? "SELECT FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, PRECIOVENTA, NROLOTE, NROSERIE, "
                           "CUENTAPROVEEDOR, UNEGOCIO, IDDEPOSITO, IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, TC_ORIGEN, "
                           "IDCOMPROBANTE_ORIGEN, CANT_BL, ANULADO FROM MV_STOCK WHERE IDARTICULO = ?1 "
                           "AND (ANULADO = 0 OR ANULADO IS NULL) ORDER BY FECHA"
                         : "SELECT FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, PRECIOVENTA, NROLOTE, NROSERIE, "
                           "CUENTAPROVEEDOR, UNEGOCIO, IDDEPOSITO, IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, TC_ORIGEN, "
                           "IDCOMPROBANTE_ORIGEN, CANT_BL, ANULADO FROM MV_STOCK WHERE IDARTICULO = ?1 "
                           "AND (ANULADO = 0 OR ANULADO IS NULL) AND FECHA >= ?2 ORDER BY FECHA");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    if (!desde.isEmpty())
        sqlite3_bind_text(st, 2, desde.constData(), int(desde.size()), SQLITE_STATIC);
    std::string codigo, unidad;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const double cantidad = sqlite3_column_double(st, 3);
        const std::int64_t ud = sqlite3_column_type(st, 4) == SQLITE_INTEGER ? sqlite3_column_int64(st, 4) * 10000
                                                                              : diezMilesimos(sqlite3_column_double(st, 4));
        const std::int64_t udAbs = ud < 0 ? -ud : ud;
        out += fecha(texto(st, 0));
        out += '\t';
        agregaRecortado(out, st, 1);
        out += '\t';
        agregaRecortado(out, st, 2);
        const bool entrada = cantidad > 0;
        out += '\t';
        if (entrada) {
            out += fijo(diezMilesimos(cantidad), 2);
            out += '\t';
            saldo += ud;
        } else {
            out += '\t';
            out += fijo(diezMilesimos(cantidad < 0 ? -cantidad : cantidad), 2);
            saldo -= udAbs;
        }
        out += '\t';
        out += fijo(saldo, 2);
        out += '\t';
        unidad = texto(st, 5);
        out += unidad;
        if (mayusculas(unidad) != baseMayus) {
            out += " | ";
            out += moneda(udAbs);
        }
        out += '\t';
        out += fijo(sqlite3_column_type(st, 6) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, 6)), 2);
        out += '\t';
        agrega(out, st, 7);
        out += '\t';
        agrega(out, st, 8);
        out += '\t';
        agrega(out, st, 9);
        out += '\t';
        codigo = recortado(st, 9);
        out += busca(cuentas, codigo);
        out += '\t';
        agregaRecortado(out, st, 10);
        out += '\t';
        agregaRecortado(out, st, 11);
        out += '\t';
        codigo = recortado(st, 12);
        out += codigo;
        out += ' ';
        out += busca(motivos, codigo);
        out += '\t';
        const char* destino = reinterpret_cast<const char*>(sqlite3_column_text(st, 13));
        if (destino && recortado(st, 13).size()) {
            out += entrada ? "Org. " : "Dest. ";
            agregaRecortado(out, st, 13);
        }
        out += '\t';
        agregaRecortado(out, st, 14);
        out += ' ';
        agregaRecortado(out, st, 15);
        out += '\t';
        if (sqlite3_column_type(st, 16) != SQLITE_NULL)
            out += numero(sqlite3_column_double(st, 16));
        if (talles)
            out += "\t\t\t";
        out += '\n';
        if (sqlite3_column_type(st, 17) != SQLITE_NULL && sqlite3_column_int(st, 17) == 0)
            deposito(st, 11).suma.agrega(st, 4);
    }
    termina(st);

    std::vector<const Deposito*> orden;
    for (const auto& [clave, d] : depositos)
        orden.push_back(&d);
    std::sort(orden.begin(), orden.end(), [](const Deposito* a, const Deposito* b) {
        return keloci(nullptr, int(a->codigo.size()), a->codigo.data(), int(b->codigo.size()), b->codigo.data()) < 0;
    });
    for (const Deposito* d : orden)
        out += "panel\tDEPOSITO\t" + d->codigo + "\tSALDO\t" + fijo(diezMilesimos(d->suma.valor()), 2) + "\t" + base
               + "\t\t\t\n";
    st = prepara(db, "SELECT SUM(PENDIENTE) FROM VT_V_MV_Insumos_RepartoPendiente WHERE idArticulo = ?1 AND TC <> 'CB' "
                     "AND TC <> 'CBCT' AND TC <> 'CBFP' AND TC <> 'NC' AND TC <> 'NCFP' GROUP BY IDARTICULO");
    sqlite3_bind_text(st, 1, articulo.constData(), int(articulo.size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW)
        out += "panel\tREPARTO\t\t\t\t" + base + "\tPENDIENTE\t" + fijo(diezMilesimos(sqlite3_column_double(st, 0)), 2)
               + "\t\n";
    termina(st);
}

const QByteArray kArticulo = QByteArray(24, ' ') + "1";

struct Banco {
    sqlite3* db = nullptr;
    std::string salida;      // the reference's text
    FrmTarsel* form = nullptr;
    QString desdeMitad;      // dd/MM/yyyy: a date that leaves about half the movements
    QByteArray desdeSql;     // the same as yyyy-MM-dd
};

// The date typed (or emptied) and the window drawn since, as it is when the
// user presses F9.
void antesDeF9(Banco& b, bool conFecha)
{
    b.form->txtfields[2]->setText(conFecha ? b.desdeMitad : QString());
    benchcomun::asienta();
}

void f9(Banco& b, bool conFecha)
{
    antesDeF9(b, conFecha);
    b.form->CmdBuscar_Click();
}

// Bytes of process memory per row the first and the second F9 of the card
// leave (the helper thread that frees large results done).
void memoria(Banco& b)
{
    ado::ColumnStore::waitForReleases();
    const long antes = benchcomun::estadoKb("RssAnon");
    f9(b, false);
    ado::ColumnStore::waitForReleases();
    const long primera = benchcomun::estadoKb("RssAnon");
    f9(b, false);
    ado::ColumnStore::waitForReleases();
    const long segunda = benchcomun::estadoKb("RssAnon");
    const double filas = qMax(1, b.form->Motor().Lista1().CantidadFilas());
    std::fprintf(stderr, "the list holds %.1f bytes per row\n", double(b.form->Motor().Lista1().BytesFilas()) / filas);
    pares::informa("ficha, memoria de la primera F9 por fila", double(primera - antes) * 1024.0 / filas, "bytes", 600);
    pares::informa("ficha, memoria que agrega la segunda F9 por fila", double(segunda - primera) * 1024.0 / filas, "bytes",
                   10);
}

void cuerpo()
{
    Banco b;
    qputenv("KELO_DATADIR", benchcomun::tiendaGrande().toUtf8());
    DB_Dll& db = benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    const QString archivo = benchcomun::tiendaGrande() + QStringLiteral("/demo/DEMO.db");

    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT MIN(FECHA) AS D, MAX(FECHA) AS H FROM MV_STOCK WHERE IDARTICULO = '%1'")
                .arg(QString::fromLatin1(kArticulo)),
            db.gCnn);
    const QDate d = rs("D").Value().toDateTime().date();
    const QDate h = rs("H").Value().toDateTime().date();
    rs.Close();
    const QDate mitad = d.addDays(d.daysTo(h) / 2);
    b.desdeMitad = mitad.toString(QStringLiteral("dd/MM/yyyy"));
    b.desdeSql = mitad.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    rs.Open(QStringLiteral("SELECT COUNT(*) AS N FROM V_MA_ARTICULOS WHERE IdArticulo LIKE '1|%'"), db.gCnn);
    if (rs("N").Value().toInt() != 0) {
        std::fprintf(stderr, "the reference card is written for an article without size and colour children\n");
        std::exit(1);
    }
    rs.Close();

    b.form = new FrmTarsel;
    b.form->HayTalles = HayTalleDefault();
    b.form->txtfields[0]->setText(QStringLiteral("1"));
    b.form->show();
    b.db = abre(archivo);

    // KELO_BENCH_PERFIL=programa|referencia[:fecha]: only that side, ten
    // times, for a profiler.
    const QString perfil = qEnvironmentVariable("KELO_BENCH_PERFIL");
    if (!perfil.isEmpty()) {
        const bool conFecha = perfil.endsWith(QLatin1String(":fecha"));
        for (int i = 0; i < 10; ++i) {
            if (perfil.startsWith(QLatin1String("programa")))
                f9(b, conFecha);
            else
                fichaLean(b.db, kArticulo, conFecha ? b.desdeSql : QByteArray(), b.form->HayTalles, b.salida);
        }
        return;
    }

    memoria(b);

    // The reference must give the very same card before anything is timed.
    for (const bool conFecha : {false, true}) {
        f9(b, conFecha);
        fichaLean(b.db, kArticulo, conFecha ? b.desdeSql : QByteArray(), b.form->HayTalles, b.salida);
        exigeIguales(benchcomun::volcadoFicha(*b.form), b.salida, conFecha ? "movement card from a date" : "movement card");
    }
    std::fprintf(stderr, "references and program agree (%d rows)\n", b.form->Motor().Lista1().CantidadFilas());

    for (const bool conFecha : {false, true}) {
        pares::mide(conFecha ? "ficha de 49.912 filas desde una fecha" : "ficha de 99.601 filas", 1.4,
                    [&] { b.form->CmdBuscar_Click(); },
                    [&] { fichaLean(b.db, kArticulo, conFecha ? b.desdeSql : QByteArray(), b.form->HayTalles, b.salida); },
                    pares::cantidadPares(), [&] { antesDeF9(b, conFecha); });
    }
    cierra(b.db);
    delete b.form;
}

} // namespace

int main(int argc, char** argv)
{

    return benchcomun::corre(argc, argv, cuerpo);
}
