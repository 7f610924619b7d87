// links: kelo_stockcard kelo_dbschema
//
// The balances of all articles (mode 6) of the stock card on a generated shop
// of 20,000 articles with stock in 10 warehouses, warehouse 1 typed: 20,000
// rows, each with its packages and committed figures, from F9 to the filled
// list in the stock card window, against its lean reference: the same list on
// the SQLite C API, the packages, the committed figures and the unit
// equivalences read once into memory (one grouped statement each), the rows
// of the stock view in article order, everything else worked out in C++. Its
// text must equal the program's byte for byte before anything is timed.
//
// The shop is generated once into the benchmarks' data folder (modes/).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <unordered_map>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"

namespace {

// Measures the stock card window's search against a hand-written reader of the same SQLite file.
// The run creates the shop when its file is absent, points the program at that folder, fills in
// the form and compares one result of each side before the timed pairs start. The generator and
// the reader meet only in the database, so the padded codes and unit names written by one must be
// those the other looks up. The reader fills its lookup maps first and then walks the article
// rows, which take their packages, coefficients and committed figures from those maps.
constexpr int kArticulos = 20000;
// Both sizes are fixed in the generated file, which is reused while it exists, so a change here
// shows only after KELO.db is generated again. The timing label spells out its 20.000 separately.
constexpr int kDepositos = 10;

QString codigo(int n, int ancho)
{
    // Blanks on the left make shorter numbers sort before longer ones when compared as text: "
    // 9" comes before "  10". A number wider than the field is kept whole, not cut.
    return QString::number(n).rightJustified(ancho, QLatin1Char(' '));
}

// Runs one prepared statement for every row of values.
void inserta(sqlite3* db, const char* sql, const std::function<bool(sqlite3_stmt*, int)>& liga)
{
    // The callback gets a row number from 0 and returns false to end the run, so it is called once
    // more than there are rows.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0;; ++i) {
        // The reset must come before the callback, since SQLite refuses to bind to a statement
        // that has been stepped and not reset. A reset keeps the old bindings, so a callback has
        // to set every parameter or the previous row's value is written again.
        sqlite3_reset(st);
        if (!liga(st, i))
            break;
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    sqlite3_finalize(st);
}

void ligaTexto(sqlite3_stmt* st, int i, const QString& t)
{
    const QByteArray b = t.toUtf8();
    // SQLite has to take its own copy here, because the UTF-8 buffer is gone when this function
    // returns, before the statement is stepped. Parameter numbers start at 1.
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void generaTienda(const QString& archivo)
{
    dbschema::createDatabase(archivo, dbschema::Kind::Main);
    sqlite3* db = dbschema::openDatabase(archivo, false);
    // One transaction spans all the inserts; otherwise each of the more than 200,000 rows would be
    // committed on its own.
    dbschema::exec(db, QStringLiteral("BEGIN"));
    inserta(db, "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES (?, ?)", [](sqlite3_stmt* st, int i) {
        if (i >= kDepositos)
            return false;
        ligaTexto(st, 1, codigo(i + 1, 4));
        ligaTexto(st, 2, QStringLiteral("DEPOSITO %1").arg(i + 1));
        return true;
    });
    inserta(db, "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES (?, ?)", [](sqlite3_stmt* st, int i) {
        if (i >= 20)
            return false;
        ligaTexto(st, 1, codigo(i + 1, 4));
        ligaTexto(st, 2, QStringLiteral("RUBRO %1").arg(i + 1));
        return true;
    });
    inserta(db,
            "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idRubro, Costo, Moneda) VALUES (?, ?, ?, ?, "
            "?, ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos)
                    return false;
                ligaTexto(st, 1, codigo(i + 1, 25));
                ligaTexto(st, 2, QStringLiteral("ARTICULO DE PRUEBA NUMERO %1").arg(i + 1));
                // Articles 1, 8, 15 and so on are in KG, which the package rule of the list leaves
                // out.
                ligaTexto(st, 3, i % 7 == 0 ? QStringLiteral("KG") : QStringLiteral("UN"));
                ligaTexto(st, 4, codigo(i % 20 + 1, 4));
                sqlite3_bind_double(st, 5, 10.0 + (i % 500) * 1.25);
                // Every fifth article, from the first, is priced in currency 2, so the list has
                // costs to convert as well as costs to take as they are.
                ligaTexto(st, 6, i % 5 == 0 ? QStringLiteral("2") : QStringLiteral("1"));
                return true;
            });
    inserta(db, "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES (?, 'BL', 'UN', ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 3)
                    return false;
                // Articles 2, 5, 8 up to 19997 get a package of 6 to 12 units. Article 8 is in KG
                // while its equivalence is for UN, so a lookup by its own unit finds nothing.
                ligaTexto(st, 1, codigo(i * 3 + 2, 25));
                sqlite3_bind_int(st, 2, 6 + i % 7);
                return true;
            });
    // One entry per article and warehouse (the stock rows), and an exit of
    // every article in warehouse 1.
    inserta(db,
            "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
            "CANT_BL) VALUES (?, ?, '2025-06-01 00:00:00', ?, ?, ?, ?, 'UN', ?)",
            [](sqlite3_stmt* st, int i) {
                // The first 200,000 rows are entries, ten in a row per article, and the last
                // 20,000 are the exits. Row 25 is article index 2 in warehouse index 5, with 10 +
                // (14 + 15) % 90 = 39 units; row 200005 takes 5 units of article index 5 out of
                // warehouse index 0.
                const int total = kArticulos * (kDepositos + 1);
                if (i >= total)
                    return false;
                const bool salida = i >= kArticulos * kDepositos;
                const int art = salida ? i - kArticulos * kDepositos : i / kDepositos;
                const int dep = salida ? 0 : i % kDepositos;
                // Entries run from 10 to 99 and exits reach 12, so a balance can fall below zero:
                // article 91 enters 10 and leaves 12 in warehouse 1.
                const double cantidad = salida ? -double(art % 13) : double(10 + (art * 7 + dep * 3) % 90);
                ligaTexto(st, 1, codigo(art + 1, 25));
                ligaTexto(st, 2, codigo(dep + 1, 4));
                ligaTexto(st, 3, salida ? QStringLiteral("FC") : QStringLiteral("FP"));
                ligaTexto(st, 4, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                sqlite3_bind_double(st, 5, cantidad);
                sqlite3_bind_double(st, 6, cantidad);
                sqlite3_bind_double(st, 7, salida ? 0 : double((art + dep) % 4));
                return true;
            });
    // Open order notes and work orders: one line every fourth article.
    inserta(db, "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, IdDeposito) VALUES (?, ?, '2025-06-02 00:00:00', ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 4)
                    return false;
                // The type and number must be worked out exactly as for the order lines below,
                // since they are what ties a line to its header. Row 10 gives NP 0000000000011 in
                // warehouse 1, and its line asks for 2 units of article 41.
                ligaTexto(st, 1, i % 2 ? QStringLiteral("OT") : QStringLiteral("NP"));
                ligaTexto(st, 2, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                ligaTexto(st, 3, codigo(i % kDepositos + 1, 4));
                return true;
            });
    inserta(db, "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD) VALUES (?, ?, ?, ?)",
            [](sqlite3_stmt* st, int i) {
                if (i >= kArticulos / 4)
                    return false;
                ligaTexto(st, 1, i % 2 ? QStringLiteral("OT") : QStringLiteral("NP"));
                ligaTexto(st, 2, QString::number(i + 1).rightJustified(13, QLatin1Char('0')));
                ligaTexto(st, 3, codigo(i * 4 + 1, 25));
                sqlite3_bind_double(st, 4, 1 + i % 9);
                return true;
            });
    dbschema::exec(db, QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES "
                                      "('2025-01-01 00:00:00', 1, 1000)"));
    dbschema::exec(db, QStringLiteral("COMMIT"));
    // The planner's statistics are gathered once the tables are full and stay in the file for
    // later connections.
    dbschema::exec(db, QStringLiteral("ANALYZE"));
    sqlite3_close(db);
}

using namespace referencia;

// Mode 6 with warehouse `deposito` typed, into `out`.
void saldosLean(sqlite3* db, const QByteArray& deposito, std::string& out)
{
    // The caller passes the same string every round; clearing it keeps the list from being
    // appended to the previous one.
    out.clear();
    // The rates of currencies 2 to 5: today's row, else the last one before.
    std::int64_t tasas[6] = {0, 10000, 0, 0, 0, 0};
    // Just the first row is read, so today's rate has to come out ahead of the earlier one. The
    // inner SELECT is needed because ORDER BY and LIMIT would otherwise apply to the whole union.
    // Dates compare correctly as text because they are stored year first.
    sqlite3_stmt* st = prepara(db, "SELECT Moneda2, moneda3, moneda4, moneda5, 1 FROM TA_COTIZACION "
                                   "WHERE fecha_hora = date('now', 'localtime') || ' 00:00:00' "
                                   "UNION ALL SELECT * FROM (SELECT Moneda2, moneda3, moneda4, moneda5, 2 FROM "
                                   "TA_COTIZACION WHERE fecha_hora < date('now', 'localtime') || ' 00:00:00' "
                                   "ORDER BY fecha_hora DESC LIMIT 1)");
    // Rates are held in ten-thousandths, so 10000 means one to one. A NULL rate becomes 0 and
    // makes costs in that currency zero, while a table with no usable row leaves every currency at
    // one to one.
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int m = 2; m <= 5; ++m)
            tasas[m] = sqlite3_column_type(st, m - 2) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, m - 2));
    else
        for (int m = 2; m <= 5; ++m)
            tasas[m] = 10000;
    termina(st);

    // Read once: the package equivalences, the packages and the committed
    // figures of the warehouse, by article.
    std::unordered_map<std::string, double> coeficientes;
    // The key joins article and unit with a control character, so that two different pairs cannot
    // run together into the same text. If a pair is repeated, the first row read wins.
    st = prepara(db, "SELECT IDARTICULO, IDUNIDAD_EQUIV, COEFICIENTE FROM S_TA_EQUIV WHERE IDUNIDAD = 'BL'");
    while (sqlite3_step(st) == SQLITE_ROW)
        coeficientes.emplace(claveTexto(texto(st, 0)) + '\x1f' + claveTexto(texto(st, 1)), sqlite3_column_double(st, 2));
    termina(st);
    std::unordered_map<std::string, double> bultos;
    st = prepara(db, "SELECT IDARTICULO, SUM(Cant_BL) FROM MV_STOCK WHERE (ANULADO = 0 OR ANULADO IS NULL) "
                     "AND IDDEPOSITO = ?1 GROUP BY IDARTICULO");
    // The text is bound without a copy, so the caller's buffer must outlive the reading of the
    // rows.
    sqlite3_bind_text(st, 1, deposito.constData(), int(deposito.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            bultos.emplace(claveTexto(texto(st, 0)), sqlite3_column_double(st, 1));
    termina(st);
    // The figures are kept as finished text, to tell two cases apart: an empty text for a sum that
    // is NULL, and "0", supplied later, for an article with no committed row.
    struct Comprometido {
        std::string saldo, bultos;
    };
    std::unordered_map<std::string, Comprometido> comprometidos;
    st = prepara(db, "SELECT a.IDArticulo, SUM(a.SALDO), SUM(IFNULL(b.CANT_BL, 0)) FROM VT_V_MV_INSUMOS_SALDOSRM a "
                     "LEFT JOIN V_MV_Stock b ON a.TC = b.TC AND a.IDCOMPROBANTE = b.IDCOMPROBANTE AND a.IDARTICULO = "
                     "b.IDArticulo WHERE a.TC <> 'PR' AND a.iddeposito = ?1 GROUP BY a.IDArticulo");
    sqlite3_bind_text(st, 1, deposito.constData(), int(deposito.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        comprometidos.emplace(claveTexto(texto(st, 0)),
                              Comprometido{sqlite3_column_type(st, 1) == SQLITE_NULL ? "" : numero(sqlite3_column_double(st, 1)),
                                           sqlite3_column_type(st, 2) == SQLITE_NULL ? "" : numero(sqlite3_column_double(st, 2))});
    termina(st);

    // The stock rows of the warehouse, from the articles in code order (one
    // look into the stock table's key each).
    st = prepara(db, "SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, s.STOCK, s.IDDEPOSITO, r.Descripcion, a.Costo, "
                     "a.Moneda FROM V_MA_ARTICULOS a JOIN STK_STOCK s ON s.IDARTICULO = a.IdArticulo AND s.IDDEPOSITO = ?1 "
                     "LEFT JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro WHERE (a.Suspendido = 0 OR a.Suspendido IS NULL) "
                     "AND (a.no_controla_stock = 0 OR a.no_controla_stock IS NULL) ORDER BY a.IdArticulo");
    sqlite3_bind_text(st, 1, deposito.constData(), int(deposito.size()), SQLITE_STATIC);
    std::int64_t total = 0;
    long filas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++filas;
        const std::string articulo = texto(st, 0);
        const std::string clave = claveTexto(articulo);
        const std::string unidad = texto(st, 2);
        const double stock = sqlite3_column_double(st, 3);
        double bultosFila = 0;
        if (const auto b = bultos.find(clave); b != bultos.end())
            bultosFila = std::nearbyint(b->second);   // a whole number, half to even
        const auto c = coeficientes.find(clave + '\x1f' + claveTexto(unidad));
        const double coef = c == coeficientes.end() ? 0 : c->second;
        // When the recorded packages cover less than the stock, they are worked out from the stock
        // instead, and may be fractional. Article 2 has 16 units, 1 package and a coefficient of
        // 6: 1 * 6 is below 16, so it shows 16 / 6. A missing equivalence gives 0 and skips the
        // rule, which also avoids dividing by zero.
        if (mayusculas(unidad) != "KG" && coef > 0 && bultosFila * coef < stock)
            bultosFila = stock / coef;
        const std::int64_t costo = sqlite3_column_type(st, 6) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, 6));
        const int moneda = std::atoi(texto(st, 7).c_str());
        // Currency 1 or lower keeps the cost as it is, and one above 5 gives 0 without reading
        // past the rates. Article 1 costs 10 in currency 2 at 1000, so 10,000 each and 100,000 for
        // its 10 units.
        const std::int64_t costoFila = moneda > 1 ? producto(costo, moneda <= 5 ? tasas[moneda] : 0) : costo;
        std::int64_t costoTotal = producto(diezMilesimos(stock), costoFila);
        // A negative balance is listed with its quantity but is worth nothing, so it does not
        // lower the total.
        if (costoTotal < 0)
            costoTotal = 0;
        // Amounts are added with their four decimals, before the text is brought to two.
        total += costoTotal;
        const auto comp = comprometidos.find(clave);
        // The code goes out with its leading blanks, unlike the trimmed texts after it.
        out += articulo;
        out += '\t' + recorta(texto(st, 1));
        out += '\t' + recorta(unidad);
        out += '\t' + numero(stock);
        out += '\t' + numero(bultosFila);
        out += '\t' + recorta(texto(st, 4));
        out += '\t' + recorta(texto(st, 5));
        out += '\t' + derecha(agrupado(fijo(costoFila, 2)), 12);
        out += '\t' + (comp == comprometidos.end() ? std::string("0") : comp->second.saldo);
        out += '\t' + (comp == comprometidos.end() ? std::string("0") : comp->second.bultos);
        out += '\t' + derecha(agrupado(fijo(costoTotal, 2)), 15);
        out += '\n';
    }
    termina(st);
    // An empty list gets no total row. The ten tabs place the total under the last of the eleven
    // columns.
    if (filas > 0)
        out += "\t*** TOTAL ***\t\t\t\t\t\t\t\t\t" + derecha(agrupado(fijo(total, 2)), 15) + "\n";
}

void cuerpo()
{
    const QString carpeta = benchcomun::carpetaDatos() + QStringLiteral("/modes");
    const QString archivo = carpeta + QStringLiteral("/KELO.db");
    if (!QFile::exists(archivo)) {
        QDir().mkpath(carpeta);
        generaTienda(archivo);
        std::fprintf(stderr, "generated %d articles in %d warehouses\n", kArticulos, kDepositos);
    }
    qputenv("KELO_DATADIR", carpeta.toUtf8());
    benchcomun::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO"));
    // The decimals and the two units must agree with the two places, 'BL' and "KG" written into
    // the reference, or the texts would differ.
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    gGlobal().gUnidadMedidaBL = QStringLiteral("BL");
    gGlobal().gUnidadMedidaKG = QStringLiteral("KG");
    FrmTarsel form;
    form.show();
    form.txtfields[0]->clear();
    form.txtfields[1]->setText(QStringLiteral("1"));
    form.Option1[ModoSaldos]->setChecked(true);
    // Setting a radio button checked from code does not emit its clicked signal, so the handler is
    // called by hand.
    form.Option1_Click(ModoSaldos);

    sqlite3* db = abre(archivo);
    // The stored form of the "1" typed in the window: the reference compares it directly with the
    // four-character codes.
    const QByteArray deposito = "   1";
    std::string salida;
    // The reference must give the very same list before anything is timed.
    form.CmdBuscar_Click();
    saldosLean(db, deposito, salida);
    exigeIguales(benchcomun::volcado(form.Motor().Lista2(), &ListaResultado::CantidadFilas,
                                     &ListaResultado::CantidadColumnas),
                 salida, "mode 6");
    pares::mide("saldos de 20.000 articulos (modo 6)", 1.4, [&] { form.CmdBuscar_Click(); },
                [&] { saldosLean(db, deposito, salida); }, pares::cantidadPares(), benchcomun::asienta);
    cierra(db);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
