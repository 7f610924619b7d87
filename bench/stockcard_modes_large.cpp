// links: kelo_stockcard kelo_dbschema
//
// Report modes 7 to 13 of the stock card on the large demo shop: the time
// from F9 to the filled list or size grid in the stock card window, against
// the lean reference of each mode: the same rows the cheapest way found on
// the SQLite C API, on one connection opened once with the engine's best
// settings and statements prepared once (ReferenciaConjunto.h): the base
// tables read in one pass where a stock view would cost more, what repeats
// read once into memory, grouping, crossing and ordering done in plain C++.
// Its text must equal the program's byte for byte before anything is timed.
//
// The shop is the large demo shop of the benchmarks' data folder, generated
// there when missing.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/TalleColor.h"

namespace {

struct Entorno {
    sqlite3* db = nullptr;   // the references' connection, opened once
    FrmTarsel* form = nullptr;
};

Entorno& entorno()
{
    static Entorno e;
    if (e.form)
        return e;
    const QString carpeta = benchcomun::tiendaGrande();
    qputenv("KELO_DATADIR", carpeta.toUtf8());
    benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    e.db = referencia::abre(carpeta + QStringLiteral("/demo/DEMO.db"));
    e.form = new FrmTarsel;
    e.form->HayTalles = HayTalleDefault();
    e.form->show();
    return e;
}

std::string volcadoLista(const ListaResultado& l)
{
    return benchcomun::volcado(l, &ListaResultado::CantidadFilas, &ListaResultado::CantidadColumnas);
}

std::string volcadoGrilla(const GrillaResultado& g)
{
    return benchcomun::volcado(g, &GrillaResultado::Filas, &GrillaResultado::Columnas);
}

using namespace referencia;

// The parent's code of a size and colour child ("parent|gender|size|colour"),
// as the stock views write it: a code of digits right-aligned in 25
// characters; empty when the code has no parent part.
std::string codigoPadre(const char* p, size_t n)
{
    const char* barra = static_cast<const char*>(std::memchr(p, '|', n));
    if (!barra || barra == p)
        return std::string();
    const std::string parte(p, size_t(barra - p));
    const std::string t = recorta(parte);
    bool digitos = !t.empty();
    for (char ch : t)
        digitos = digitos && ch >= '0' && ch <= '9';
    if (!digitos)
        return parte;
    return t.size() >= 25 ? t : std::string(25 - t.size(), ' ') + t;
}

// Modes 9 and 10: the balances per warehouse, crossed here from the stock
// table read once in code order, the articles and categories read once (with
// the size views, a child's stock goes to its parent, summed per warehouse).
std::string volcadoPorDeposito(sqlite3* db, bool talles, bool valorizado)
{
    // The warehouse columns, in the list's order, by their trimmed code.
    std::vector<std::string> depositos;
    sqlite3_stmt* st = prepara(db, "SELECT IdDeposito FROM v_ta_deposito ORDER BY IdDeposito");
    while (sqlite3_step(st) == SQLITE_ROW)
        depositos.push_back(mayusculas(recorta(texto(st, 0))));
    termina(st);
    const size_t n = depositos.size();
    std::unordered_map<std::string, std::string> rubros;
    st = prepara(db, "SELECT idRubro, Descripcion FROM V_TA_RUBROS");
    while (sqlite3_step(st) == SQLITE_ROW)
        rubros.emplace(claveTexto(texto(st, 0)), recorta(texto(st, 1)));
    termina(st);
    // The articles listed (not suspended, controlling their stock), by key.
    struct Articulo {
        std::string codigo;   // as the last stock row of the article gave it
        std::string cabeza, cola;
        double costo = 0;
        std::vector<Suma> suma;
        std::vector<bool> hay;
        bool conFilas = false;
    };
    std::unordered_map<std::string, Articulo> articulos;
    st = prepara(db, "SELECT IdArticulo, Descripcion, IdUnidad, idRubro, Costo FROM V_MA_ARTICULOS "
                     "WHERE (suspendido = 0 OR suspendido IS NULL) AND (no_controla_stock = 0 OR no_controla_stock IS NULL)");
    while (sqlite3_step(st) == SQLITE_ROW) {
        Articulo a;
        a.cabeza = '\t' + recorta(texto(st, 1)) + '\t' + recorta(texto(st, 2));
        const auto r = sqlite3_column_type(st, 3) == SQLITE_NULL ? rubros.end() : rubros.find(claveTexto(texto(st, 3)));
        a.costo = sqlite3_column_type(st, 4) == SQLITE_NULL ? 0 : sqlite3_column_double(st, 4);
        a.cola = '\t' + (r == rubros.end() ? std::string() : r->second) + '\t'
                 + (sqlite3_column_type(st, 4) == SQLITE_NULL ? std::string() : numero(a.costo)) + '\n';
        a.suma.resize(n);
        a.hay.assign(n, false);
        articulos.emplace(claveTexto(texto(st, 0)), std::move(a));
    }
    termina(st);
    auto columna = [&](const std::string& deposito) {
        const std::string dep = mayusculas(recorta(deposito));
        size_t d = 0;
        while (d < n && depositos[d] != dep)
            ++d;
        return d;
    };
    // The children's stock by parent and warehouse, in the order the stock
    // table gives them (the parent's own code as the last child wrote it).
    struct Hijos {
        std::string padre, deposito;
        Suma suma;
    };
    std::vector<Hijos> hijos;
    std::unordered_map<std::string, size_t> hijosDe;
    st = prepara(db, "SELECT IDARTICULO, IDDEPOSITO, STOCK FROM STK_STOCK ORDER BY IDARTICULO, IDDEPOSITO");
    std::string clave;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const size_t largo = size_t(sqlite3_column_bytes(st, 0));
        if (talles && std::memchr(p, '|', largo)) {
            std::string padre = codigoPadre(p, largo);
            if (padre.empty() || !articulos.count(claveTexto(padre)))
                continue;
            clave = padre;
            clave += '\x1f';
            agregaClave(clave, st, 1);
            const auto [h, nuevo] = hijosDe.emplace(clave, hijos.size());
            if (nuevo)
                hijos.push_back(Hijos{});
            hijos[h->second].padre = std::move(padre);
            hijos[h->second].deposito = texto(st, 1);
            hijos[h->second].suma.agrega(st, 2);
            continue;
        }
        clave.clear();
        agregaClave(clave, st, 0);
        const auto a = articulos.find(clave);
        if (a == articulos.end())
            continue;
        a->second.codigo.assign(p, largo);
        a->second.conFilas = true;
        const size_t d = columna(texto(st, 1));
        if (d < n) {
            a->second.suma[d].agrega(st, 2);
            a->second.hay[d] = true;
        }
    }
    termina(st);
    // A parent's stock per warehouse: whole, or rounded to four places as the view rounds it.
    sqlite3_stmt* redondeo = prepara(db, "SELECT round(?1, 4)");
    for (const Hijos& h : hijos) {
        Articulo& a = articulos.find(claveTexto(h.padre))->second;
        a.codigo = h.padre;
        a.conFilas = true;
        const size_t d = columna(h.deposito);
        if (d >= n)
            continue;
        Suma stock;
        if (h.suma.aproximado) {
            sqlite3_bind_double(redondeo, 1, h.suma.real);
            sqlite3_step(redondeo);
            stock.real = sqlite3_column_double(redondeo, 0);
            stock.aproximado = true;
            sqlite3_reset(redondeo);
        } else {
            stock.entero = h.suma.entero;
        }
        a.suma[d].agrega(stock);
        a.hay[d] = true;
    }
    termina(redondeo);
    // The articles in code order.
    std::vector<const Articulo*> orden;
    for (const auto& [k, a] : articulos)
        if (a.conFilas)
            orden.push_back(&a);
    std::sort(orden.begin(), orden.end(), [](const Articulo* x, const Articulo* y) {
        return keloci(nullptr, int(x->codigo.size()), x->codigo.data(), int(y->codigo.size()), y->codigo.data()) < 0;
    });
    std::string out;
    std::vector<std::int64_t> totales(n, 0);
    for (const Articulo* a : orden) {
        out += a->codigo;
        out += a->cabeza;
        for (size_t d = 0; d < n; ++d) {
            const double q = a->hay[d] ? a->suma[d].valor() : 0;
            out += '\t';
            if (q != 0)
                out += numero(q);
            if (!valorizado)
                continue;
            out += '\t';
            if (q == 0)
                continue;
            const std::int64_t v = producto(diezMilesimos(q), diezMilesimos(a->costo));
            out += fijo(v, 2);
            // The totals add up the amounts as shown.
            totales[d] += redondeado(v, 2);
        }
        out += a->cola;
    }
    if (valorizado) {
        out += "\t** TOTALES **\t";
        for (size_t d = 0; d < n; ++d)
            out += "\t\t" + (totales[d] > 0 ? fijo(totales[d], 2) : std::string());
        out += "\t\t\n";
    }
    return out;
}

// True for a valid day of the calendar.
bool diaValido(int a, int m, int d)
{
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (a < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool bisiesto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return d <= dias[m - 1] + (m == 2 && bisiesto ? 1 : 0);
}

// Days since 1970-01-01 of a day of the calendar, and back.
long diasCiviles(int a, int m, int d)
{
    a -= m <= 2;
    const long era = (a >= 0 ? a : a - 399) / 400;
    const long anioEra = a - era * 400;
    const long diaAnio = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long diaEra = anioEra * 365 + anioEra / 4 - anioEra / 100 + diaAnio;
    return era * 146097 + diaEra - 719468;
}
void diaCivil(long z, int& a, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long diaEra = z - era * 146097;
    const long anioEra = (diaEra - diaEra / 1460 + diaEra / 36524 - diaEra / 146096) / 365;
    const long diaAnio = diaEra - (365 * anioEra + anioEra / 4 - anioEra / 100);
    const long mp = (5 * diaAnio + 2) / 153;
    d = int(diaAnio - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    a = int(anioEra + era * 400 + (m <= 2));
}

// Modes 7 and 8: the lots of every perishable article, grouped here from one
// pass over the entries of the movements table (the perishable articles and
// the suppliers read once), then each perishable article's stock rows (one
// statement in article order) spread over their lots from the last one down.
std::string volcadoPerecederos(sqlite3* db, bool soloVencidos)
{
    int hoy = 0;   // yyyymmdd
    sqlite3_stmt* st = prepara(db, "SELECT CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)");
    if (sqlite3_step(st) == SQLITE_ROW)
        hoy = sqlite3_column_int(st, 0);
    termina(st);

    // The perishable articles by their key: the days a lot keeps, the cost as
    // shown, and their lots by warehouse.
    struct Lote {
        std::string fecha, lote, cuenta;   // as the group's last entry holds them
        bool hayLote = false, hayCuenta = false;
        Suma cantidad;
        std::string numero;   // the lot number, or the date it expires as one
        // What the rows of the lot show: its entry date, its expiry (the
        // number read yyyymmdd; "valida" when it is a day), its supplier.
        std::string fechaTexto, vencimiento, proveedor;
        int expira = 0;       // yyyymmdd
        bool ocho = false, valida = false;
    };
    struct Perecedero {
        int dias = 1;
        std::string costo;
        std::vector<std::pair<std::string, std::vector<size_t>>> depositos;   // warehouse key -> lots
    };
    std::unordered_map<std::string, Perecedero> perecederos;
    st = prepara(db, "SELECT IdArticulo, Largo, COSTO FROM V_MA_ARTICULOS WHERE perecedero = 1");
    std::string clave;
    while (sqlite3_step(st) == SQLITE_ROW) {
        clave.clear();
        agregaClave(clave, st, 0);
        perecederos.emplace(clave, Perecedero{sqlite3_column_type(st, 1) == SQLITE_NULL ? 1 : sqlite3_column_int(st, 1),
                                              derecha(fijo(diezMilesimos(sqlite3_column_double(st, 2)), 2), 12),
                                              {}});
    }
    termina(st);
    std::unordered_map<std::string, std::string> proveedores;
    st = prepara(db, "SELECT CODIGO, DESCRIPCION FROM ma_cuentas");
    while (sqlite3_step(st) == SQLITE_ROW)
        proveedores.emplace(claveTexto(texto(st, 0)), recorta(texto(st, 1)));
    termina(st);

    // The lots: the entries of one article and warehouse with the same date,
    // lot number and supplier (under the codes' collation), summed.
    std::vector<Lote> grupos;
    std::vector<Perecedero*> articuloDe;   // of each lot
    std::unordered_map<std::string, size_t> grupo;
    st = prepara(db, "SELECT IDARTICULO, IDDEPOSITO, FECHA, CANTIDADUD, NROLOTE, CUENTAPROVEEDOR FROM MV_STOCK "
                     "WHERE CANTIDAD > 0");
    // The perishable article of a row's first column (its key left in `clave`).
    auto perecederoDe = [&](sqlite3_stmt* fila) -> std::pair<const std::string, Perecedero>* {
        clave.clear();
        agregaClave(clave, fila, 0);
        const auto p = perecederos.find(clave);
        return p == perecederos.end() ? nullptr : &*p;
    };
    std::string deposito;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* p = perecederoDe(st);
        if (!p)
            continue;
        const size_t articulo = clave.size();
        clave += '\x1f';
        agregaClave(clave, st, 1);
        deposito.assign(clave, articulo + 1);
        clave += '\x1f';
        clave.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), size_t(sqlite3_column_bytes(st, 2)));
        clave += '\x1f';
        agregaClave(clave, st, 4);
        clave += '\x1f';
        agregaClave(clave, st, 5);
        auto g = grupo.find(clave);
        if (g == grupo.end()) {
            g = grupo.emplace(clave, grupos.size()).first;
            grupos.emplace_back();
            articuloDe.push_back(&p->second);
            auto& depositos = p->second.depositos;
            auto d = std::find_if(depositos.begin(), depositos.end(), [&](const auto& x) { return x.first == deposito; });
            if (d == depositos.end())
                d = depositos.insert(depositos.end(), {deposito, {}});
            d->second.push_back(g->second);
        }
        // What a group shows is its last entry's.
        Lote& l = grupos[g->second];
        auto asigna = [&](std::string& s, int c) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            s.assign(t ? t : "", t ? size_t(sqlite3_column_bytes(st, c)) : 0);
            return t != nullptr;
        };
        asigna(l.fecha, 2);
        l.hayLote = asigna(l.lote, 4);
        l.hayCuenta = asigna(l.cuenta, 5);
        l.cantidad.agrega(st, 3);
    }
    termina(st);
    for (size_t i = 0; i < grupos.size(); ++i) {
        Lote& l = grupos[i];
        if (l.hayLote) {
            l.numero = l.lote;
        } else {
            // The entry's day plus the days the article keeps, yyyymmdd in 25 characters.
            int a = std::atoi(l.fecha.substr(0, 4).c_str()), m = std::atoi(l.fecha.substr(5, 2).c_str()),
                d = std::atoi(l.fecha.substr(8, 2).c_str());
            diaCivil(diasCiviles(a, m, d) + articuloDe[i]->dias, a, m, d);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%25d", a * 10000 + m * 100 + d);
            l.numero = buf;
        }
        const std::string numero = recorta(l.numero);
        l.ocho = numero.size() == 8;
        l.valida = l.ocho;
        for (char ch : numero)
            l.valida = l.valida && ch >= '0' && ch <= '9';
        if (l.valida) {
            const int a = std::atoi(numero.substr(0, 4).c_str()), m = std::atoi(numero.substr(4, 2).c_str()),
                      d = std::atoi(numero.substr(6, 2).c_str());
            l.valida = diaValido(a, m, d);
            l.expira = a * 10000 + m * 100 + d;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, a);
            l.vencimiento = buf;
        } else if (!l.ocho) {
            l.vencimiento = numero;
        }
        l.fechaTexto = fecha(l.fecha);
        const auto prov = l.hayCuenta ? proveedores.find(claveTexto(l.cuenta)) : proveedores.end();
        l.proveedor = recorta(l.cuenta) + ' ' + (prov == proveedores.end() ? std::string() : prov->second);
    }
    // Each article and warehouse's lots from the highest number down; equal
    // numbers in the order of the grouping (date, lot, supplier).
    for (auto& [codigo, p] : perecederos)
        for (auto& [dep, v] : p.depositos)
            std::sort(v.begin(), v.end(), [&](size_t x, size_t y) {
                const Lote& a = grupos[x];
                const Lote& b = grupos[y];
                if (const int k = a.numero.compare(b.numero))
                    return k > 0;
                if (const int k = a.fecha.compare(b.fecha))
                    return k < 0;
                if (a.hayLote != b.hayLote)
                    return !a.hayLote;
                if (const int k = keloci(nullptr, int(a.lote.size()), a.lote.data(), int(b.lote.size()), b.lote.data()))
                    return k < 0;
                if (a.hayCuenta != b.hayCuenta)
                    return !a.hayCuenta;
                return keloci(nullptr, int(a.cuenta.size()), a.cuenta.data(), int(b.cuenta.size()), b.cuenta.data()) < 0;
            });

    // The stock rows of the perishable articles that are not suspended and
    // control their stock, in article order (an article's warehouses in
    // theirs).
    st = prepara(db, "SELECT s.IDARTICULO, s.IDDEPOSITO, a.Descripcion, a.IdUnidad, r.Descripcion, s.STOCK "
                     "FROM V_MA_ARTICULOS a JOIN STK_STOCK s ON s.IDARTICULO = a.IdArticulo "
                     "LEFT JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro WHERE a.perecedero = 1 "
                     "AND (a.suspendido = 0 OR a.suspendido IS NULL) AND (a.no_controla_stock = 0 OR "
                     "a.no_controla_stock IS NULL) ORDER BY a.IdArticulo, s.IDDEPOSITO");
    std::string out, cabeza, medio, cola;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* p = perecederoDe(st);
        if (!p)
            continue;
        deposito.clear();
        agregaClave(deposito, st, 1);
        const auto d = std::find_if(p->second.depositos.begin(), p->second.depositos.end(),
                                    [&](const auto& x) { return x.first == deposito; });
        if (d == p->second.depositos.end())
            continue;
        const bool hayStock = sqlite3_column_type(st, 5) != SQLITE_NULL;
        const double stock = sqlite3_column_double(st, 5);
        // What every row of the article and warehouse shows: the head (code,
        // description, unit), the cost, the warehouse, the category and the stock.
        cabeza.clear();
        agrega(cabeza, st, 0);
        cabeza += '\t';
        agregaRecortado(cabeza, st, 2);
        cabeza += '\t';
        agregaRecortado(cabeza, st, 3);
        cabeza += '\t';
        medio = '\t' + p->second.costo + '\t';
        agregaRecortado(medio, st, 1);
        medio += '\t';
        cola = '\t';
        agregaRecortado(cola, st, 4);
        cola += '\t';
        const std::string stockTexto = derecha(fijo(diezMilesimos(stock), 2), 15);
        double acumulado = 0;
        for (const size_t i : d->second) {
            const Lote& l = grupos[i];
            const double cantidad = l.cantidad.valor();
            acumulado += cantidad;
            const double cantidadLote = hayStock && stock < acumulado ? cantidad - (acumulado - stock) : cantidad;
            const bool caducado = l.valida && l.expira <= hoy;
            if (soloVencidos && !caducado)
                continue;
            if (cantidadLote <= 0)
                continue;
            out += cabeza;
            out += derecha(fijo(diezMilesimos(cantidadLote), 2), 12);
            out += medio;
            out += l.fechaTexto;
            out += '\t';
            if (l.valida) {
                out += l.vencimiento;
                out += caducado ? "\tCADUCADO" : "\tVALIDO";
            } else if (l.ocho) {
                out += "\tfh incorrecta";
            } else {
                out += l.vencimiento;
                out += '\t';
            }
            out += cola;
            out += l.proveedor;
            out += '\t';
            out += stockTexto;
            out += '\n';
            if (hayStock && stock < acumulado)
                break;
        }
    }
    termina(st);
    return out;
}

// Mode 13: the valued stock of warehouse `deposito` at the end of `fecha`
// (yyyy-MM-dd), from one statement over the articles.
std::string volcadoValorizado(sqlite3* db, const char* deposito, const char* fecha)
{
    sqlite3_stmt* st = prepara(db, "SELECT date(?1, '+1 day') || ' 00:00:00'");
    sqlite3_bind_text(st, 1, fecha, -1, SQLITE_STATIC);
    sqlite3_step(st);
    const std::string hasta = texto(st, 0);
    termina(st);
    std::int64_t tasa[6] = {10000, 10000, 0, 0, 0, 0};
    bool hayTasa[6] = {true, true, false, false, false, false};
    st = prepara(db, "SELECT Moneda2, moneda3, moneda4, moneda5 FROM TA_COTIZACION WHERE fecha_hora < ?1 "
                     "ORDER BY fecha_hora DESC LIMIT 1");
    sqlite3_bind_text(st, 1, hasta.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int m = 2; m <= 5; ++m)
            if (sqlite3_column_type(st, m - 2) != SQLITE_NULL && sqlite3_column_double(st, m - 2) > 0) {
                tasa[m] = diezMilesimos(sqlite3_column_double(st, m - 2));
                hayTasa[m] = true;
            }
    termina(st);
    const std::int64_t dolar = hayTasa[2] ? tasa[2] : 0;
    auto importe = [](std::int64_t v) { return derecha(agrupado(fijo(v, 2)), 15); };
    const std::string cotizacion = importe(dolar);
    const std::string fechaStock = referencia::fecha(std::string(fecha) + " 00:00:00");

    // Each article's entries in the warehouse before the day after, summed
    // from the covering index of article, warehouse and date.
    st = prepara(db, "SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, (SELECT SUM(m.CANTIDADUD) FROM MV_STOCK m "
                     "WHERE m.IDARTICULO = a.IdArticulo AND m.IDDEPOSITO = ?1 AND m.ANULADO = 0 AND m.FECHA < ?2), "
                     "a.Costo, a.Moneda, a.fhultimocosto FROM V_MA_ARTICULOS a ORDER BY a.IdArticulo");
    sqlite3_bind_text(st, 1, deposito, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, hasta.c_str(), -1, SQLITE_STATIC);
    std::string out;
    std::int64_t totalArs = 0, totalDol = 0;
    long filas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 3) == SQLITE_NULL || sqlite3_column_double(st, 3) == 0)
            continue;
        ++filas;
        const double cantidad = sqlite3_column_double(st, 3);
        const double costo = sqlite3_column_double(st, 4);
        const std::string moneda = texto(st, 5);
        const std::string m = recorta(moneda);
        int numeroMoneda = 0;
        for (size_t i = 0; i < m.size() && m[i] >= '0' && m[i] <= '9' && numeroMoneda < 1000; ++i)
            numeroMoneda = numeroMoneda * 10 + (m[i] - '0');
        const int indice = numeroMoneda <= 1 ? 1 : numeroMoneda;
        std::int64_t ars = 0;
        if (indice <= 5 && hayTasa[indice])
            ars = producto(producto(diezMilesimos(cantidad), diezMilesimos(costo)), tasa[indice]);
        const std::int64_t dol = dolar > 0 ? cociente(ars, dolar) : 0;
        totalArs += ars;
        totalDol += dol;
        out += recorta(texto(st, 0)) + '\t' + recorta(texto(st, 1)) + '\t' + recorta(texto(st, 2)) + '\t'
               + numero(cantidad) + '\t'
               + (sqlite3_column_type(st, 4) == SQLITE_NULL ? std::string() : numero(costo)) + '\t' + m + '\t'
               + importe(ars) + '\t' + importe(dol) + '\t' + referencia::fecha(texto(st, 6)) + '\t' + fechaStock + '\t'
               + cotizacion + '\n';
    }
    termina(st);
    out += "\t*** TOTAL ***\t\t\t\t\t" + importe(totalArs) + '\t' + importe(totalDol) + "\t\t\t\n";
    return out;
}

// A code in its stored form: a code of digits right-aligned in `ancho`.
std::string formatoCodigo(const std::string& codigo, size_t ancho)
{
    const std::string c = recorta(codigo);
    if (c.empty())
        return std::string(ancho, ' ');
    for (char ch : c)
        if (ch < '0' || ch > '9')
            return c;
    return c.size() >= ancho ? c : std::string(ancho - c.size(), ' ') + c;
}

// The size or colour texts of the configuration: VALOR (trimmed) by the
// collation key of DESCRIPCION, for the key prefix `prefijo`.
std::unordered_map<std::string, std::string> configuracion(sqlite3* db, const char* prefijo)
{
    std::unordered_map<std::string, std::string> m;
    sqlite3_stmt* st = prepara(db, "SELECT DESCRIPCION, VALOR FROM TA_CONFIGURACION WHERE substr(CLAVE, 1, 10) = ?1");
    sqlite3_bind_text(st, 1, prefijo, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        m.emplace(claveTexto(texto(st, 0)), recorta(texto(st, 1)));
    termina(st);
    return m;
}

std::string busca(const std::unordered_map<std::string, std::string>& m, const std::string& codigo)
{
    const auto it = m.find(claveTexto(formatoCodigo(codigo, 25)));
    return it == m.end() ? std::string() : it->second;
}

// Splits a text at every "|".
std::vector<std::string> partes(const std::string& t)
{
    std::vector<std::string> p(1);
    for (char ch : t) {
        if (ch == '|')
            p.emplace_back();
        else
            p.back() += ch;
    }
    return p;
}

// Mode 11: the size and colour children with their stock, from the stock
// table's rows of children read once, the children and the categories read
// once and the size and colour texts read once, put in the order of the
// parent's code and the child's here.
std::string volcadoTalleColor(sqlite3* db)
{
    const auto talles = configuracion(db, "TALLE_ART_");
    const auto colores = configuracion(db, "COLOR_ART_");
    std::unordered_map<std::string, std::string> rubros;   // the description as stored
    sqlite3_stmt* st = prepara(db, "SELECT idRubro, Descripcion FROM V_TA_RUBROS");
    while (sqlite3_step(st) == SQLITE_ROW)
        rubros.emplace(claveTexto(texto(st, 0)), texto(st, 1));
    termina(st);
    // The children that control their stock: description and category.
    struct Hijo {
        std::string descripcion;
        const std::string* rubro = nullptr;
    };
    std::unordered_map<std::string, Hijo> hijos;
    st = prepara(db, "SELECT IdArticulo, Descripcion, idRubro FROM V_MA_ARTICULOS "
                     "WHERE instr(IdArticulo, '|') > 0 AND no_controla_stock = 0");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto r = sqlite3_column_type(st, 2) == SQLITE_NULL ? rubros.end() : rubros.find(claveTexto(texto(st, 2)));
        hijos.emplace(claveTexto(texto(st, 0)), Hijo{recorta(texto(st, 1)), r == rubros.end() ? nullptr : &r->second});
    }
    termina(st);
    struct Fila {
        bool hayPadre = false;
        std::string padre, codigo, deposito;
        const Hijo* hijo = nullptr;
        std::int64_t stock = 0;
    };
    std::vector<Fila> filas;
    st = prepara(db, "SELECT IDARTICULO, IDDEPOSITO, STOCK FROM STK_STOCK WHERE instr(IDARTICULO, '|') > 0 "
                     "ORDER BY IDARTICULO, IDDEPOSITO");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto h = hijos.find(claveTexto(texto(st, 0)));
        if (h == hijos.end())
            continue;
        Fila f;
        f.codigo = texto(st, 0);
        f.padre = codigoPadre(f.codigo.data(), f.codigo.size());
        f.hayPadre = !f.padre.empty();
        f.deposito = texto(st, 1);
        f.hijo = &h->second;
        f.stock = diezMilesimos(sqlite3_column_double(st, 2));
        filas.push_back(std::move(f));
    }
    termina(st);
    // By parent (no parent first), then child; a child's warehouses in their order.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila& x, const Fila& y) {
        if (x.hayPadre != y.hayPadre)
            return !x.hayPadre;
        if (const int k = x.padre.compare(y.padre))
            return k < 0;
        return keloci(nullptr, int(x.codigo.size()), x.codigo.data(), int(y.codigo.size()), y.codigo.data()) < 0;
    });
    std::string out = "\tCodigo\tDescripcion\tS/L\tT/M\tColor\tStock\tDeposito\tRubro\n";
    std::int64_t total = 0;
    for (const Fila& f : filas) {
        const std::vector<std::string> p = partes(f.codigo);
        std::string sexo, talle, color;
        if (p.size() == 4) {
            sexo = p[1];
            talle = busca(talles, recorta(p[2]));
            color = busca(colores, recorta(p[3]));
        }
        total += f.stock;
        out += '\t' + recorta(f.padre) + '\t' + f.hijo->descripcion + '\t' + sexo + '\t' + talle + '\t' + color + '\t'
               + moneda(f.stock) + '\t' + f.deposito + '\t' + (f.hijo->rubro ? *f.hijo->rubro : std::string()) + '\n';
    }
    out += "\t\t\t\t\t\t\t\t\n\t\tTOTAL ***\t\t\t\t" + moneda(total) + "\t\t\n";
    return out;
}

// Mode 12: the size matrix of the parent articles by category, from the
// children in category order, their stock summed in one grouped query and
// the names read once.
std::string volcadoTalles(sqlite3* db)
{
    const auto talles = configuracion(db, "TALLE_ART_");
    std::vector<std::string> columnas = {"", "", "", ""};
    sqlite3_stmt* st = prepara(db, "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE LIKE 'TALLE_ART_%' ORDER BY valor");
    while (sqlite3_step(st) == SQLITE_ROW)
        columnas.push_back(recorta(texto(st, 0)));
    termina(st);
    const size_t ultima = columnas.size();
    columnas.push_back("TOTAL");
    const size_t ancho = columnas.size();
    std::unordered_map<std::string, size_t> columnaDe;   // size text (upper case) -> first column
    for (size_t i = 1; i < ancho; ++i)
        columnaDe.emplace(mayusculas(columnas[i]), i);

    // First rows by trimmed code, as a lookup of one row takes them.
    auto nombres = [&](const char* sql) {
        std::unordered_map<std::string, std::string> m;
        sqlite3_stmt* q = prepara(db, sql);
        while (sqlite3_step(q) == SQLITE_ROW)
            m.emplace(recorta(texto(q, 0)), recorta(texto(q, 1)));
        termina(q);
        return m;
    };
    const auto rubros = nombres("SELECT idRubro, DESCRIPCION FROM V_TA_RUBROS");
    // A parent's description: the first article whose trimmed code is the
    // parent's (read for the parents the children name, from the index of
    // trimmed codes).
    sqlite3_stmt* descripcion = prepara(db, "SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE LTRIM(RTRIM(IdArticulo)) = ?1 "
                                            "LIMIT 1");
    auto descripcionDe = [&](const std::string& padre) {
        sqlite3_bind_text(descripcion, 1, padre.data(), int(padre.size()), SQLITE_STATIC);
        std::string d = sqlite3_step(descripcion) == SQLITE_ROW ? recorta(texto(descripcion, 0)) : std::string();
        termina(descripcion);
        return d;
    };
    // The children's stock (of the children in the stock table that are articles).
    std::unordered_map<std::string, double> stocks;
    st = prepara(db, "SELECT s.IDARTICULO, SUM(s.STOCK) FROM STK_STOCK s WHERE instr(s.IDARTICULO, '|') > 0 "
                     "AND EXISTS (SELECT 1 FROM V_MA_ARTICULOS a WHERE a.IdArticulo = s.IDARTICULO) GROUP BY s.IDARTICULO");
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            stocks.emplace(claveTexto(texto(st, 0)), sqlite3_column_double(st, 1));
    termina(st);

    // The grid: rows of cells (texts); sums kept in ten-thousandths beside.
    std::vector<std::vector<std::string>> g = {columnas, std::vector<std::string>(ancho)};
    std::vector<std::int64_t> subtotal(ancho), final(ancho);
    std::vector<bool> haySubtotal(ancho), hayFinal(ancho);
    std::vector<std::vector<std::int64_t>> celda;   // per grid row, per size column
    std::unordered_map<std::string, size_t> filaPadre;
    std::unordered_map<size_t, double> totalFila;
    std::int64_t sinTalleRubro = 0, sinTalleFinal = 0;
    std::string rubroAnterior, codigoArticulo;
    size_t filaRubro = 0;
    auto agregaFila = [&] { g.emplace_back(ancho); };
    auto cierraRubro = [&] {
        std::int64_t suma = 0;
        for (size_t i = 4; i < ancho; ++i) {
            g[filaRubro][i] = haySubtotal[i] ? moneda(subtotal[i]) : std::string();
            suma += subtotal[i];
            subtotal[i] = 0;
            haySubtotal[i] = false;
        }
        suma += sinTalleRubro;
        sinTalleRubro = 0;
        g[filaRubro][ultima] = moneda(suma);
    };
    std::unordered_map<size_t, std::vector<std::int64_t>> sumaCelda;
    st = prepara(db, "SELECT IdArticulo, idRubro FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE '%|%' and not TalleDefault "
                     "is null ORDER BY IDRUBRO, IDARTICULO");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string hijo = texto(st, 0);
        const std::string rubro = texto(st, 1);
        if (claveTexto(recorta(rubroAnterior)) != claveTexto(recorta(rubro))) {
            if (!rubroAnterior.empty()) {
                cierraRubro();
                agregaFila();
            }
            rubroAnterior = rubro;
            filaRubro = g.size() - 1;
            const auto it = rubros.find(recorta(rubro));
            g[filaRubro][1] = it == rubros.end() ? std::string() : it->second;
        }
        const size_t barra = hijo.find('|');
        if (barra != std::string::npos)
            codigoArticulo = hijo.substr(0, barra);
        const std::string padre = recorta(codigoArticulo);
        size_t fila = 0;
        const auto f = filaPadre.find(mayusculas(padre));
        if (f != filaPadre.end())
            fila = f->second;
        if (fila == 0 && !padre.empty()) {
            agregaFila();
            fila = g.size() - 1;
            totalFila[fila] = 0;
            g[fila][1] = padre;
            g[fila][2] = descripcionDe(padre);
            g[fila][3] = "$ 0";
            filaPadre.emplace(mayusculas(padre), fila);
        }
        if (fila == 0)
            continue;
        // The size part: between the second and the third "|" of the trimmed code.
        const std::string t = recorta(hijo);
        size_t pos[3] = {std::string::npos, std::string::npos, std::string::npos};
        for (size_t i = 0, n = 0; i < t.size() && n < 3; ++i)
            if (t[i] == '|')
                pos[n++] = i;
        const std::string talle =
            pos[2] == std::string::npos ? std::string() : busca(talles, recorta(t.substr(pos[1] + 1, pos[2] - pos[1] - 1)));
        size_t columna = 0;
        if (!talle.empty()) {
            const auto c = columnaDe.find(mayusculas(talle));
            columna = c == columnaDe.end() ? 0 : c->second;
        }
        const auto sk = stocks.find(claveTexto(formatoCodigo(hijo, 25)));
        const double stock = sk == stocks.end() ? 0 : sk->second;
        const std::int64_t cantidad = diezMilesimos(stock);
        if (columna < 4 || columna >= ultima) {
            sinTalleRubro += cantidad;
            sinTalleFinal += cantidad;
        } else {
            auto& sumas = sumaCelda[fila];
            if (sumas.empty())
                sumas.assign(ancho, 0);
            sumas[columna] += cantidad;
            g[fila][columna] = moneda(sumas[columna]);
            subtotal[columna] += cantidad;
            haySubtotal[columna] = true;
            final[columna] += cantidad;
            hayFinal[columna] = true;
        }
        totalFila[fila] += stock;
        g[fila][ultima] = numero(totalFila[fila]);
    }
    termina(st);
    if (!recorta(rubroAnterior).empty())
        cierraRubro();
    agregaFila();
    agregaFila();
    std::int64_t totalGeneral = sinTalleFinal;
    for (size_t i = 4; i < ancho; ++i) {
        g.back()[i] = hayFinal[i] ? moneda(final[i]) : std::string();
        totalGeneral += final[i];
    }
    g.back()[ultima] = moneda(totalGeneral);
    g.back()[2] = "TOTAL FINAL";
    std::string out;
    for (const auto& fila : g) {
        for (size_t i = 0; i < ancho; ++i) {
            if (i)
                out += '\t';
            out += fila[i];
        }
        out += '\n';
    }
    return out;
}

// What the user did before pressing F9: the fields typed, the mode chosen,
// and the window drawn since (as it is when a user reads it and presses F9).
void prepara(Entorno& e, int modo, const QString& deposito, const QString& fecha)
{
    e.form->txtfields[0]->clear();
    e.form->txtfields[1]->setText(deposito);
    e.form->Option1[modo]->setChecked(true);
    e.form->Option1_Click(modo);
    e.form->txtfields[2]->setText(fecha);
    benchcomun::asienta();
}

void ejecuta(Entorno& e, int modo, const QString& deposito, const QString& fecha)
{
    prepara(e, modo, deposito, fecha);
    e.form->CmdBuscar_Click();
}

std::string volcado(Entorno& e, int modo)
{
    return modo == ModoTalleColor || modo == ModoTalle ? volcadoGrilla(e.form->Motor().Grilla2())
                                                      : volcadoLista(e.form->Motor().Lista2());
}

// The program's text of a mode and its reference's, checked equal, then
// timed in pairs against the ratio asked (0: none asked, the ratio printed).
void mide(Entorno& e, const char* nombre, int modo, const std::function<std::string(sqlite3*, bool)>& ref,
          const QString& deposito = QString(), const QString& fecha = QString(), double objetivo = 1.5)
{
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromLatin1(nombre).contains(solo))
        return;
    ejecuta(e, modo, deposito, fecha);
    exigeIguales(volcado(e, modo), ref(e.db, e.form->HayTalles), nombre);
    pares::mide(
        nombre, objetivo, [&] { e.form->CmdBuscar_Click(); }, [&] { pares::usa(ref(e.db, e.form->HayTalles)); },
        pares::cantidadPares(), [&] { prepara(e, modo, deposito, fecha); });
}

const QString kFechaValorizado = QStringLiteral("31/12/2025");

void cuerpo()
{
    Entorno& e = entorno();
    mide(e, "modo 7, lotes de perecederos", ModoPerecederos,
         [](sqlite3* a, bool) { return volcadoPerecederos(a, false); });
    mide(e, "modo 8, lotes vencidos", ModoPerecederosVencidos,
         [](sqlite3* a, bool) { return volcadoPerecederos(a, true); });
    mide(e, "modo 9, saldos por deposito", ModoSaldosDeposito,
         [](sqlite3* a, bool t) { return volcadoPorDeposito(a, t, false); });
    mide(e, "modo 10, saldos por deposito valorizados", ModoSaldosDepositoValorizado,
         [](sqlite3* a, bool t) { return volcadoPorDeposito(a, t, true); });
    mide(e, "modo 11, stock por talle y color", ModoTalleColor, [](sqlite3* a, bool) { return volcadoTalleColor(a); });
    // No ratio is asked of the size matrix: it reads each child's stock with
    // a statement of its own, as the card must, where the reference sums
    // them all in one grouped pass.
    mide(e, "modo 12, stock por talle", ModoTalle, [](sqlite3* a, bool) { return volcadoTalles(a); }, QString(),
         QString(), 0);
    mide(
        e, "modo 13, stock valorizado a una fecha", ModoStockValorizado,
        [](sqlite3* a, bool) { return volcadoValorizado(a, "   1", "2025-12-31"); }, QStringLiteral("1"),
        kFechaValorizado);
    cierra(e.db);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
