// links: kelo_stockcard kelo_dbschema
//
// Report modes 7 to 13 of the stock card on the large demo shop: the time
// from F9 to the filled list or size grid in the stock card window, against
// the lean reference of each mode (the same rows from a few statements on the
// SQLite C API, what repeats read once into memory, the rest worked out in
// plain C++), whose text must equal the program's byte for byte before
// anything is timed.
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
    QString archivo;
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
    e.archivo = carpeta + QStringLiteral("/demo/DEMO.db");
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

// Modes 9 and 10: the balances per warehouse from the stock rows in article
// order, grouped and crossed into warehouse columns here.
std::string volcadoPorDeposito(const QString& archivo, bool talles, bool valorizado)
{
    sqlite3* db = abre(archivo);
    // The warehouse columns, in the list's order, by their trimmed code.
    std::vector<std::string> depositos;
    sqlite3_stmt* st = prepara(db, "SELECT IdDeposito FROM v_ta_deposito ORDER BY IdDeposito");
    while (sqlite3_step(st) == SQLITE_ROW)
        depositos.push_back(mayusculas(recorta(texto(st, 0))));
    sqlite3_finalize(st);
    const size_t n = depositos.size();
    const std::string consulta =
        std::string("SELECT IDARTICULO, DESCRIPCION, IdUnidad, DescRubro, COSTO, DEPOSITO, STOCK FROM ")
        + (talles ? "Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor" : "STK_MA_ARTICULOS")
        + " WHERE ((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null)) "
          "ORDER BY IDARTICULO";
    st = prepara(db, consulta.c_str());
    // The groups of one article (code, description, unit, category, cost),
    // in the order of their key, each with its sum per warehouse.
    struct Grupo {
        std::string clave, cabeza, cola;
        double costo = 0;
        std::vector<double> suma;
        std::vector<bool> hay;
    };
    std::vector<Grupo> grupos;
    std::string articulo;
    std::string out;
    std::vector<std::int64_t> totales(n, 0);
    auto vuelca = [&] {
        std::sort(grupos.begin(), grupos.end(), [](const Grupo& x, const Grupo& y) { return x.clave < y.clave; });
        for (const Grupo& g : grupos) {
            out += g.cabeza;
            for (size_t d = 0; d < n; ++d) {
                const double q = g.hay[d] ? g.suma[d] : 0;
                out += '\t';
                if (q != 0)
                    out += numero(q);
                if (!valorizado)
                    continue;
                out += '\t';
                if (q == 0)
                    continue;
                const std::int64_t v = producto(diezMilesimos(q), diezMilesimos(g.costo));
                out += fijo(v, 2);
                // The totals add up the amounts as shown.
                totales[d] += redondeado(v, 2);
            }
            out += g.cola;
        }
        grupos.clear();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string codigo = mayusculas(recorta(texto(st, 0)));
        if (codigo != articulo) {
            vuelca();
            articulo = codigo;
        }
        std::string clave;
        for (int c = 1; c < 5; ++c)
            clave += texto(st, c) + '\x1f' + char('0' + sqlite3_column_type(st, c));
        auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& x) { return x.clave == clave; });
        if (g == grupos.end()) {
            Grupo nuevo;
            nuevo.clave = clave;
            nuevo.cabeza = texto(st, 0) + '\t' + recorta(texto(st, 1)) + '\t' + recorta(texto(st, 2));
            nuevo.costo = sqlite3_column_type(st, 4) == SQLITE_NULL ? 0 : sqlite3_column_double(st, 4);
            nuevo.cola = '\t' + recorta(texto(st, 3)) + '\t'
                         + (sqlite3_column_type(st, 4) == SQLITE_NULL ? std::string() : numero(nuevo.costo)) + '\n';
            nuevo.suma.assign(n, 0);
            nuevo.hay.assign(n, false);
            grupos.push_back(std::move(nuevo));
            g = grupos.end() - 1;
        }
        const std::string dep = mayusculas(recorta(texto(st, 5)));
        size_t d = 0;
        while (d < n && depositos[d] != dep)
            ++d;
        if (d < n && sqlite3_column_type(st, 6) != SQLITE_NULL) {
            g->suma[d] += sqlite3_column_double(st, 6);
            g->hay[d] = true;
        }
    }
    vuelca();
    sqlite3_finalize(st);
    if (valorizado) {
        out += "\t** TOTALES **\t";
        for (size_t d = 0; d < n; ++d)
            out += "\t\t" + (totales[d] > 0 ? fijo(totales[d], 2) : std::string());
        out += "\t\t\n";
    }
    sqlite3_close(db);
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

// Modes 7 and 8: the lots of every perishable article from one grouped
// query, each article's stock spread over its lots from the last one down.
std::string volcadoPerecederos(const QString& archivo, bool soloVencidos)
{
    sqlite3* db = abre(archivo);
    int hoy = 0;   // yyyymmdd
    sqlite3_stmt* st = prepara(db, "SELECT CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)");
    if (sqlite3_step(st) == SQLITE_ROW)
        hoy = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);

    struct Lote {
        double cantidad;
        std::string fecha, lote, costo, proveedor;
    };
    std::unordered_map<std::string, std::vector<Lote>> lotes;
    st = prepara(db,
        "SELECT A.IDARTICULO, B.IDDEPOSITO, B.FECHA, SUM(B.CANTIDADUD), "
        "COALESCE(B.NroLote, printf('%25s', strftime('%Y%m%d', B.FECHA, '+' || IFNULL(A.Largo, 1) || ' days'))) AS NROLOTE, "
        "A.COSTO, B.CUENTAPROVEEDOR, c.DESCRIPCION "
        "FROM V_MA_ARTICULOS A JOIN V_MV_Stock B ON A.IDARTICULO = B.IDARTICULO "
        "LEFT JOIN ma_cuentas c ON B.CUENTAPROVEEDOR = c.CODIGO "
        "WHERE A.Perecedero = 1 AND B.Cantidad > 0 "
        "GROUP BY A.IDARTICULO, A.DESCRIPCION, B.FECHA, B.NroLote, A.Largo, B.IdDeposito, A.IDRUBRO, "
        "B.CUENTAPROVEEDOR, A.COSTO, c.DESCRIPCION "
        "ORDER BY A.IDARTICULO, B.IDDEPOSITO, NROLOTE DESC");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string clave = mayusculas(recorta(texto(st, 0))) + '\x1f' + mayusculas(recorta(texto(st, 1)));
        lotes[clave].push_back({sqlite3_column_double(st, 3), fecha(texto(st, 2)), recorta(texto(st, 4)),
                                derecha(fijo(diezMilesimos(sqlite3_column_double(st, 5)), 2), 12),
                                recorta(texto(st, 6)) + " " + recorta(texto(st, 7))});
    }
    sqlite3_finalize(st);

    st = prepara(db, "SELECT IdArticulo, Deposito, Descripcion, IdUnidad, descRubro, Stock FROM STK_MA_ARTICULOS "
                     "WHERE perecedero = 1 and ((suspendido=0 or suspendido is null) and (no_controla_stock=0 or "
                     "no_controla_stock is null)) ORDER BY IDARTICULO");
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto it = lotes.find(mayusculas(recorta(texto(st, 0))) + '\x1f' + mayusculas(recorta(texto(st, 1))));
        if (it == lotes.end())
            continue;
        const bool hayStock = sqlite3_column_type(st, 5) != SQLITE_NULL;
        const double stock = sqlite3_column_double(st, 5);
        const std::string cabeza = texto(st, 0) + '\t' + recorta(texto(st, 2)) + '\t' + recorta(texto(st, 3)) + '\t';
        const std::string deposito = recorta(texto(st, 1));
        const std::string rubro = recorta(texto(st, 4));
        const std::string stockTexto = derecha(fijo(diezMilesimos(stock), 2), 15);
        double acumulado = 0;
        for (const Lote& l : it->second) {
            acumulado += l.cantidad;
            const double cantidadLote = hayStock && stock < acumulado ? l.cantidad - (acumulado - stock) : l.cantidad;
            const bool ocho = l.lote.size() == 8;
            bool valida = ocho;
            for (char ch : l.lote)
                valida = valida && ch >= '0' && ch <= '9';
            int a = 0, m = 0, d = 0;
            if (valida) {
                a = std::atoi(l.lote.substr(0, 4).c_str());
                m = std::atoi(l.lote.substr(4, 2).c_str());
                d = std::atoi(l.lote.substr(6, 2).c_str());
                valida = diaValido(a, m, d);
            }
            const bool caducado = valida && a * 10000 + m * 100 + d <= hoy;
            if (soloVencidos && !caducado)
                continue;
            if (cantidadLote <= 0)
                continue;
            out += cabeza + derecha(fijo(diezMilesimos(cantidadLote), 2), 12) + '\t' + l.costo + '\t' + deposito + '\t'
                   + l.fecha + '\t';
            if (valida) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, a);
                out += std::string(buf) + (caducado ? "\tCADUCADO" : "\tVALIDO");
            } else if (ocho) {
                out += "\tfh incorrecta";
            } else {
                out += l.lote + '\t';
            }
            out += '\t' + rubro + '\t' + l.proveedor + '\t' + stockTexto + '\n';
            if (hayStock && stock < acumulado)
                break;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Mode 13: the valued stock of warehouse `deposito` at the end of `fecha`
// (yyyy-MM-dd), from one grouped query.
std::string volcadoValorizado(const QString& archivo, const char* deposito, const char* fecha)
{
    sqlite3* db = abre(archivo);
    sqlite3_stmt* st = prepara(db, "SELECT date(?1, '+1 day') || ' 00:00:00'");
    sqlite3_bind_text(st, 1, fecha, -1, SQLITE_STATIC);
    sqlite3_step(st);
    const std::string hasta = texto(st, 0);
    sqlite3_finalize(st);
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
    sqlite3_finalize(st);
    const std::int64_t dolar = hayTasa[2] ? tasa[2] : 0;
    auto importe = [](std::int64_t v) { return derecha(agrupado(fijo(v, 2)), 15); };
    const std::string cotizacion = importe(dolar);
    const std::string fechaStock = referencia::fecha(std::string(fecha) + " 00:00:00");

    st = prepara(db, "SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, q.CantidadUD, a.Costo, a.Moneda, a.fhultimocosto "
                     "FROM (SELECT IDARTICULO, SUM(CANTIDADUD) AS CantidadUD FROM MV_STOCK "
                     "WHERE IDDEPOSITO = ?1 AND ANULADO = 0 AND FECHA < ?2 GROUP BY IDARTICULO) q "
                     "JOIN V_MA_ARTICULOS a ON a.IdArticulo = q.IDARTICULO WHERE q.CantidadUD <> 0 ORDER BY a.IdArticulo");
    sqlite3_bind_text(st, 1, deposito, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, hasta.c_str(), -1, SQLITE_STATIC);
    std::string out;
    std::int64_t totalArs = 0, totalDol = 0;
    long filas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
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
    sqlite3_finalize(st);
    out += "\t*** TOTAL ***\t\t\t\t\t" + importe(totalArs) + '\t' + importe(totalDol) + "\t\t\t\n";
    sqlite3_close(db);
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

// Upper case without the trailing blanks: equal keys compare equal under the
// schema's text collation.
std::string claveTexto(const std::string& t)
{
    size_t n = t.size();
    while (n > 0 && t[n - 1] == ' ')
        --n;
    return mayusculas(t.substr(0, n));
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
    sqlite3_finalize(st);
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

// Mode 11: the size and colour children with their stock, from one query and
// the size and colour texts read once.
std::string volcadoTalleColor(const QString& archivo)
{
    sqlite3* db = abre(archivo);
    const auto talles = configuracion(db, "TALLE_ART_");
    const auto colores = configuracion(db, "COLOR_ART_");
    std::string out = "\tCodigo\tDescripcion\tS/L\tT/M\tColor\tStock\tDeposito\tRubro\n";
    sqlite3_stmt* st = prepara(db, "SELECT idarticulo_padre, Descripcion, IdArticulo, Stock, Deposito, descRubro "
                                   "FROM Stk_Ma_Articulos_Padre_Hijo WHERE no_controla_stock = 0 "
                                   "ORDER BY idarticulo_padre, idarticulo");
    std::int64_t total = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::vector<std::string> p = partes(texto(st, 2));
        std::string sexo, talle, color;
        if (p.size() == 4) {
            sexo = p[1];
            talle = busca(talles, recorta(p[2]));
            color = busca(colores, recorta(p[3]));
        }
        const std::int64_t stock = sqlite3_column_type(st, 3) == SQLITE_NULL ? 0 : diezMilesimos(sqlite3_column_double(st, 3));
        total += stock;
        out += '\t' + recorta(texto(st, 0)) + '\t' + recorta(texto(st, 1)) + '\t' + sexo + '\t' + talle + '\t' + color
               + '\t' + moneda(stock) + '\t' + texto(st, 4) + '\t' + texto(st, 5) + '\n';
    }
    sqlite3_finalize(st);
    out += "\t\t\t\t\t\t\t\t\n\t\tTOTAL ***\t\t\t\t" + moneda(total) + "\t\t\n";
    sqlite3_close(db);
    return out;
}

// Mode 12: the size matrix of the parent articles by category, from the
// children in category order, their stock summed in one grouped query and
// the names read once.
std::string volcadoTalles(const QString& archivo)
{
    sqlite3* db = abre(archivo);
    const auto talles = configuracion(db, "TALLE_ART_");
    std::vector<std::string> columnas = {"", "", "", ""};
    sqlite3_stmt* st = prepara(db, "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE LIKE 'TALLE_ART_%' ORDER BY valor");
    while (sqlite3_step(st) == SQLITE_ROW)
        columnas.push_back(recorta(texto(st, 0)));
    sqlite3_finalize(st);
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
        sqlite3_finalize(q);
        return m;
    };
    const auto rubros = nombres("SELECT idRubro, DESCRIPCION FROM V_TA_RUBROS");
    const auto articulos = nombres("SELECT IdArticulo, DESCRIPCION FROM V_MA_ARTICULOS WHERE instr(IdArticulo, '|') = 0");
    std::unordered_map<std::string, double> stocks;
    st = prepara(db, "SELECT IdArticulo, SUM(STOCK) FROM STK_MA_ARTICULOS WHERE instr(IdArticulo, '|') > 0 "
                     "GROUP BY IdArticulo");
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            stocks.emplace(claveTexto(texto(st, 0)), sqlite3_column_double(st, 1));
    sqlite3_finalize(st);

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
            const auto it = articulos.find(padre);
            g[fila][2] = it == articulos.end() ? std::string() : it->second;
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
    sqlite3_finalize(st);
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
    sqlite3_close(db);
    return out;
}

void ejecuta(Entorno& e, int modo, const QString& deposito, const QString& fecha)
{
    e.form->txtfields[0]->clear();
    e.form->txtfields[1]->setText(deposito);
    e.form->Option1[modo]->setChecked(true);
    e.form->Option1_Click(modo);
    e.form->txtfields[2]->setText(fecha);
    e.form->CmdBuscar_Click();
}

std::string volcado(Entorno& e, int modo)
{
    return modo == ModoTalleColor || modo == ModoTalle ? volcadoGrilla(e.form->Motor().Grilla2())
                                                      : volcadoLista(e.form->Motor().Lista2());
}

// The program's text of a mode and its reference's, checked equal, then
// timed in pairs.
void mide(Entorno& e, const char* nombre, int modo, const std::function<std::string(const QString&, bool)>& ref,
          const QString& deposito = QString(), const QString& fecha = QString())
{
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromLatin1(nombre).contains(solo))
        return;
    ejecuta(e, modo, deposito, fecha);
    exigeIguales(volcado(e, modo), ref(e.archivo, e.form->HayTalles), nombre);
    pares::mide(nombre, 1.5, [&] { ejecuta(e, modo, deposito, fecha); },
                [&] { pares::usa(ref(e.archivo, e.form->HayTalles)); });
}

const QString kFechaValorizado = QStringLiteral("31/12/2025");

void cuerpo()
{
    Entorno& e = entorno();
    mide(e, "modo 7, lotes de perecederos", ModoPerecederos,
         [](const QString& a, bool) { return volcadoPerecederos(a, false); });
    mide(e, "modo 8, lotes vencidos", ModoPerecederosVencidos,
         [](const QString& a, bool) { return volcadoPerecederos(a, true); });
    mide(e, "modo 9, saldos por deposito", ModoSaldosDeposito,
         [](const QString& a, bool t) { return volcadoPorDeposito(a, t, false); });
    mide(e, "modo 10, saldos por deposito valorizados", ModoSaldosDepositoValorizado,
         [](const QString& a, bool t) { return volcadoPorDeposito(a, t, true); });
    mide(e, "modo 11, stock por talle y color", ModoTalleColor, [](const QString& a, bool) { return volcadoTalleColor(a); });
    mide(e, "modo 12, stock por talle", ModoTalle, [](const QString& a, bool) { return volcadoTalles(a); });
    mide(
        e, "modo 13, stock valorizado a una fecha", ModoStockValorizado,
        [](const QString& a, bool) { return volcadoValorizado(a, "   1", "2025-12-31"); }, QStringLiteral("1"),
        kFechaValorizado);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
