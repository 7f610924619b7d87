// The print data of an invoice of many items, as the voucher benchmarks
// build it and check it: the company database with one invoice of `items`
// items (every tenth with a lot, the first ten lots' dispatches on file, each
// item's article with its supplier code), and the cheapest way to the rows
// GeneraAuxiliarComprobantes leaves for it, on the SQLite C API: the header
// and the section heading in one INSERT ... SELECT, the items, their dispatch
// rows and the list of lots in another (the supplier codes and the
// dispatches read once, looked up by key), the VAT line in a third, the
// fiscal QR made with the QR library straight into a PNG in memory.
#pragma once

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <qrencode.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "BenchComun.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/vb/App.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/LetrasImporte.h"
#include "startup/config/Config.h"
#include "startup/config/ModGlobal.h"

namespace comprobante {

inline const QString kId = QStringLiteral("000100004321A");

// The database in `dir` (its data folder) with the invoice of `items` items,
// opened as the shared data-access object; the file.
inline QString armaBase(const QTemporaryDir& dir, int items)
{
    QDir().mkpath(dir.filePath(QStringLiteral("demo")));
    const QString archivo = dir.filePath(QStringLiteral("demo/DEMO.db"));
    dbschema::createDatabase(archivo, dbschema::Kind::Main);
    sqlite3* db = dbschema::openDatabase(archivo, false);
    dbschema::exec(db, QStringLiteral("BEGIN"));
    dbschema::exec(db, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('cfgFechaInicioeFacARCA', "
                                      "'DATOS', '01/12/2024'), ('CUIT', 'DATOS', '30-71234567-9')"));
    dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, FECHA, IMPORTE, UNEGOCIO, "
                                      "CodCpteAfip) VALUES ('FC', '%1', 0, '2025-01-15 10:00:00', 1234567.89, '   1', 1)")
                           .arg(kId));
    dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '%1', "
                                      "'74123456789012')")
                           .arg(kId));
    for (int i = 1; i <= items; ++i) {
        const QString art = QStringLiteral("%1").arg(i, 25);
        const QString lote = i % 10 == 0 ? QStringLiteral("'L%1'").arg(i / 10) : QStringLiteral("NULL");
        dbschema::exec(db, QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES "
                                          "('%1', 'Articulo %2', 'P%2')")
                               .arg(art)
                               .arg(i));
        dbschema::exec(db, QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, "
                                          "DESCRIPCION, IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL, NRO_LOTE, "
                                          "NRO_SERIE, CANTIDAD_ORIGEN) VALUES ('FC', '%1', 0, %2, '%3', 'Articulo %2', 'UN', 2, "
                                          "100, 100, 21, 200, %4, %5, 2)")
                               .arg(kId)
                               .arg(i)
                               .arg(art, lote, i % 10 == 0 ? QStringLiteral("'2'") : QStringLiteral("NULL")));
    }
    dbschema::exec(db, QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) SELECT 'L' || value, "
                                      "'', '' FROM (WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n "
                                      "WHERE value < 10) SELECT value FROM n)"));
    dbschema::exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    qputenv("KELO_DATADIR", dir.path().toUtf8());
    qputenv("TEMP", dir.path().toUtf8());   // the answers' log (ZKERR.LOG) in the shop's folder, gone with it
    benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    return archivo;
}

// The invoice's print data as the printing road asks for it.
inline void programa()
{
    QString tc = QStringLiteral("FC");
    GeneraAuxiliarComprobantes(tc, kId.left(4), kId.mid(4, 8), kId.mid(12, 1), QStringLiteral("0"), 3);
}

// ---------------------------------------------------------------- the reference

inline std::string recortado(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

inline std::string argumento(sqlite3_value* v)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string(p, size_t(sqlite3_value_bytes(v))) : std::string();
}

inline void devuelve(sqlite3_context* ctx, const std::string& s)
{
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// The parts of a "|"-separated list, trimmed, with the empty entry that
// follows the last one.
inline std::vector<std::string> partes(const std::string& lista)
{
    std::vector<std::string> r{std::string()};
    std::string resto = recortado(lista);
    if (!resto.empty() && resto[0] == '|')
        resto.erase(0, 1);
    size_t pos = resto.find('|');
    if (pos == std::string::npos) {
        if (!resto.empty()) {
            r.back() = recortado(resto);
            r.emplace_back();
        }
        return r;
    }
    for (;;) {
        r.back() = recortado(resto.substr(0, pos));
        r.emplace_back();
        resto = resto.substr(pos + 1);
        if (recortado(resto).empty())
            return r;
        pos = resto.find('|');
        if (pos == std::string::npos)
            pos = resto.size();
    }
}

// lotes(lots, quantities): the lots whose quantity in the same place is more
// than zero, each followed by a blank (without quantities: none).
inline void lotesSql(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string lotes = argumento(a[0]);
    for (size_t i; (i = lotes.find("\xC3\xBF")) != std::string::npos;)
        lotes.erase(i, 2);
    const std::string cantidades = argumento(a[1]);
    const std::vector<std::string> l = partes(lotes);
    std::vector<std::string> c = partes(cantidades);
    if (cantidades.empty() && !lotes.empty())
        c.assign(l.size(), std::string());
    std::string r;
    for (size_t i = 0; i < l.size() && i < c.size(); ++i) {
        std::string n = c[i];
        std::replace(n.begin(), n.end(), ',', '.');
        if (std::strtod(n.c_str(), nullptr) > 0)
            r += l[i] + ' ';
    }
    devuelve(ctx, r);
}

// imprimible(text): control characters as blanks, apostrophes as acute
// accents, trailing blanks and NULs cut.
inline void imprimibleSql(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string r;
    for (const char c : argumento(a[0])) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            r += ' ';
        else if (c == '\'')
            r += "\xC2\xB4";
        else
            r += c;
    }
    while (!r.empty() && (r.back() == ' ' || r.back() == '\0'))
        r.pop_back();
    devuelve(ctx, r);
}

// ajusta(text): runs of blanks as one blank, none at the start.
inline void ajustaSql(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string r;
    bool blanco = false;
    for (const char c : argumento(a[0])) {
        if (std::isspace(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) < 32) {
            blanco = true;
            continue;
        }
        if (blanco && !r.empty())
            r += ' ';
        blanco = false;
        r += c;
    }
    devuelve(ctx, r);
}

// moneda(x): two decimals after a comma, no separators.
inline void monedaSql(sqlite3_context* ctx, int, sqlite3_value** a)
{
    devuelve(ctx, referencia::fijo(referencia::diezMilesimos(sqlite3_value_double(a[0])), 2));
}

// The digits of a text as a whole number ("0" when none).
inline std::string digitos(const std::string& s)
{
    std::string d;
    for (const char c : s)
        if (c >= '0' && c <= '9')
            d += c;
    while (d.size() > 1 && d[0] == '0')
        d.erase(0, 1);
    return d.empty() ? "0" : d;
}

// The authority's code of the buyer's kind of document (99: none given).
inline std::string codigoDocumento(std::string d)
{
    d = recortado(d);
    for (char& c : d)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (d.empty())
        return "99";
    if (d.find_first_not_of("0123456789") == std::string::npos)
        return digitos(d);
    static const std::pair<const char*, const char*> nombres[] = {
        {"CUIT", "80"}, {"CUIL", "86"}, {"CDI", "87"}, {"LE", "89"}, {"LC", "90"}, {"PASAPORTE", "94"}, {"DNI", "96"}};
    for (const auto& [nombre, codigo] : nombres)
        if (d == nombre)
            return codigo;
    return "0";
}

// The fiscal QR of the invoice as a PNG: the authority's link with the
// invoice's data in base64 JSON, four pixels a module, four modules of margin.
inline QByteArray qrPng(const std::string& json)
{
    const QByteArray texto = "https://www.afip.gob.ar/fe/qr/?p=" + QByteArray::fromStdString(json).toBase64();
    QRcode* qr = QRcode_encodeString(texto.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr)
        std::exit(1);
    constexpr int escala = 4, margen = 4;
    const int lado = (qr->width + 2 * margen) * escala;
    QImage imagen(lado, lado, QImage::Format_Mono);
    imagen.setColor(0, qRgb(255, 255, 255));
    imagen.setColor(1, qRgb(0, 0, 0));
    imagen.fill(0);
    for (int y = 0; y < qr->width; ++y) {
        uchar* linea = imagen.scanLine((y + margen) * escala);
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                for (int dx = 0; dx < escala; ++dx) {
                    const int px = (x + margen) * escala + dx;
                    linea[px >> 3] |= uchar(0x80 >> (px & 7));
                }
        for (int dy = 1; dy < escala; ++dy)
            std::memcpy(imagen.scanLine((y + margen) * escala + dy), linea, size_t(imagen.bytesPerLine()));
    }
    QRcode_free(qr);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    imagen.save(&b, "PNG");
    return png;
}

// The header row and the section heading (three lines, the heading in the
// middle, when the invoice has items). ?1 print key, ?2 type, ?3 voucher,
// ?4 complement, ?5 the amount in words, ?6 the way of payment.
inline const char* const kCabeza = R"SQL(
INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, SECCION, ENCABEZADO, IMPORTEENLETRAS, FORMADEPAGO)
SELECT ?1, ?2, ?3, ?4, tipo, seccion, '.', ?5, ?6 FROM (
  SELECT 0 AS orden, '' AS tipo, NULL AS seccion
  UNION ALL SELECT 1, '3', NULL UNION ALL SELECT 2, 'M', 'Insumos - Materiales Utilizados - Productos'
  UNION ALL SELECT 3, '3', NULL)
WHERE orden = 0 OR EXISTS (SELECT 1 FROM V_MV_CPTEINSUMOS WHERE TC = ?2 AND IDCOMPROBANTE = ?3 AND IDCOMPLEMENTO = ?4)
ORDER BY orden
)SQL";

// The item rows, each lot's dispatch row after its item (once per text) and
// the list of lots, in one statement with the same parameters. The invoice
// is of letter A, so no price carries VAT, and the shop sells no lumber.
inline const char* const kFilas = R"SQL(
WITH i AS (
  SELECT ID, IdArticulo, Descripcion, IdUnidad, Cantidad, Importe, Total, importe_s_iva, AlicIVA, Nro_Lote, Nro_Serie,
         PorcDto, Impuestos, ControladoPor, CantidadUD, IdUnidadBase, Equiv_UDBase, CANTIDAD_ORIGEN,
         lotes(Nro_Lote, Nro_Serie) AS lotes
  FROM V_MV_CPTEINSUMOS WHERE TC = ?2 AND IDCOMPROBANTE = ?3 AND IDCOMPLEMENTO = ?4),
d AS MATERIALIZED (
  SELECT upper(trim(NroLote)) AS lote, ControladoPor, Descripcion, min(rowid) FROM stk_despachos GROUP BY 1),
l AS (
  SELECT i.*, CASE WHEN trim(i.lotes) = '' THEN coalesce(i.Nro_Lote, '')
    ELSE coalesce((SELECT imprimible(trim(i.lotes)
                     || CASE WHEN trim(coalesce(d.ControladoPor, '')) <> '' THEN ' /' || trim(d.ControladoPor) ELSE '' END
                     || CASE WHEN trim(coalesce(d.Descripcion, '')) <> '' THEN '/Orig.' || trim(ajusta(d.Descripcion))
                        ELSE '' END)
                   FROM d WHERE d.lote = upper(trim(i.lotes))), i.lotes) END AS linea
  FROM i),
x AS (
  SELECT l.ID, imprimible(l.linea || CASE WHEN d.ControladoPor IS NULL THEN ''
                          ELSE ' - ' || trim(ajusta(d.ControladoPor)) || ' Orig.' || trim(coalesce(d.Descripcion, '')) END)
               AS seccion
  FROM l JOIN d ON d.lote = upper(trim(l.linea))
  WHERE trim(l.linea) NOT IN ('', '|')),
p AS MATERIALIZED (
  SELECT upper(trim(IdArticulo)) AS articulo, CodigoArtProveedor, min(rowid) FROM V_MA_ARTICULOS GROUP BY 1),
f(orden, k, tipo, seccion, c1, c2, c3, c4, c5, c6, c7, c8, pie, c9, c10, c11, c12, c13, c14, c15, c16, c17, origen,
  articulo) AS (
  SELECT l.ID, 0, 'IN', NULL, trim(l.IdArticulo), replace(trim(l.Descripcion), '''', ''), coalesce(l.IdUnidad, ''),
         coalesce(l.Cantidad, ''), moneda(l.Importe), moneda(l.Total), moneda(l.importe_s_iva),
         substr(trim(l.linea) || printf('%50s', ''), 1, 50),
         coalesce(trim((SELECT p.CodigoArtProveedor FROM p WHERE p.articulo = upper(trim(l.IdArticulo)))), ''),
         imprimible(replace(coalesce(l.Nro_Serie, ''), '|', '')), coalesce(l.PorcDto, ''), coalesce(l.Impuestos, ''),
         CASE WHEN coalesce(CAST(l.ControladoPor AS REAL), 0) = 0 THEN '0' ELSE CAST(l.ControladoPor AS TEXT) END,
         coalesce(l.CantidadUD, ''), coalesce(l.IdUnidadBase, ''), coalesce(l.Equiv_UDBase, ''),
         substr(replace(trim(l.Descripcion), '''', '') || printf('%50s', ''), 1, 50), l.AlicIVA, l.CANTIDAD_ORIGEN,
         trim(l.IdArticulo)
  FROM l
  UNION ALL
  SELECT ID, 1, 'XX', seccion, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL, NULL
  FROM (SELECT x.*, row_number() OVER (PARTITION BY seccion COLLATE KELOCI ORDER BY ID) AS n FROM x) WHERE n = 1
  UNION ALL
  SELECT 9e18, 2, 'ZZ', lista, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL, NULL
  FROM (SELECT trim(group_concat(' ' || substr(trim(lotes), 1, 50), '')) AS lista FROM (SELECT lotes FROM l ORDER BY ID))
  WHERE lista <> '')
INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA4,
  COLUMNA5, COLUMNA6, COLUMNA7, COLUMNA8, PIEDEPAGINA, COLUMNA9, COLUMNA10, COLUMNA11, COLUMNA12, COLUMNA13, COLUMNA14,
  COLUMNA15, COLUMNA16, COLUMNA17, CANTIDAD_ORIGEN, IDARTICULO, ENCABEZADO, IMPORTEENLETRAS, FORMADEPAGO)
SELECT ?1, ?2, ?3, ?4, tipo, seccion, c1, c2, c3, c4, c5, c6, c7, c8, pie, c9, c10, c11, c12, c13, c14, c15, c16, c17,
       origen, articulo, '.', ?5, ?6
FROM f ORDER BY orden, k
)SQL";

// The VAT line of each rate of a voucher of letter A (this one has no other
// concepts): the rate, the net amount and its VAT, with the same parameters.
inline const char* const kIva = R"SQL(
INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA1, COLUMNA6, COLUMNA7, ENCABEZADO,
  IMPORTEENLETRAS, FORMADEPAGO)
SELECT ?1, ?2, ?3, ?4, 'IV', CAST(AlicIVA AS TEXT), moneda(SUM(Total)), moneda(SUM(Total) * AlicIVA / 100), '.', ?5, ?6
FROM V_MV_CPTEINSUMOS WHERE TC = ?2 AND IDCOMPROBANTE = ?3 AND IDCOMPLEMENTO = ?4 AND substr(?3, 13, 1) = 'A'
GROUP BY AlicIVA ORDER BY AlicIVA
)SQL";

// The reference on its own connection to the same file.
struct Referencia {
    sqlite3* db = nullptr;
    std::string clave, claveEquipo, carpetaPrograma;

    explicit Referencia(const QString& archivo)
    {
        ado::SqliteEngine::configureLibrary();
        if (sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            std::exit(1);
        sqlite3_create_collation(db, "KELOCI", SQLITE_UTF8, nullptr, referencia::keloci);
        const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(db, "lotes", 2, det, nullptr, lotesSql, nullptr, nullptr);
        sqlite3_create_function(db, "imprimible", 1, det, nullptr, imprimibleSql, nullptr, nullptr);
        sqlite3_create_function(db, "ajusta", 1, det, nullptr, ajustaSql, nullptr, nullptr);
        sqlite3_create_function(db, "moneda", 1, det, nullptr, monedaSql, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
        // Who prints: the same keys the program's rows carry.
        clave = ClaveImpresion().toStdString();
        claveEquipo = ClaveEquipoDelSistema().toStdString();
        carpetaPrograma = vb::App::Path().toStdString();
    }
    ~Referencia() { referencia::cierra(db); }

    void ejecuta(const char* sql, const std::vector<std::string>& textos, int complemento = 0)
    {
        sqlite3_stmt* st = referencia::prepara(db, sql);
        for (size_t i = 0; i < textos.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), textos[i].data(), int(textos[i].size()), SQLITE_STATIC);
        if (sqlite3_bind_parameter_count(st) >= 4)
            sqlite3_bind_int(st, 4, complemento);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n%s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
        referencia::termina(st);
    }

    void corre()
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string tc = "FC", id = kId.toStdString();
        ejecuta("DELETE FROM AUX_MV_CPTE WHERE USUARIO = ?1", {clave});

        // The invoice, its CAE, the company's tax number, its way of payment
        // and the day the new authority's logo starts.
        sqlite3_stmt* st = referencia::prepara(
            db, "SELECT c.IDCOMPLEMENTO, c.IMPORTE, c.FECHA, c.CodCpteAfip, c.DOCUMENTONUMERO, c.documentotipo, "
                "(SELECT CAE FROM V_MV_CPTE_ELECTRONICOS e WHERE e.TC = c.TC AND e.IDCOMPROBANTE = c.IDCOMPROBANTE), "
                "(SELECT CASE WHEN upper(trim(EMISIONTIPO)) = 'CAEA' THEN 'A' ELSE 'E' END FROM V_MV_CPTE_ELECTRONICOS e "
                "WHERE e.TC = c.TC AND e.IDCOMPROBANTE = c.IDCOMPROBANTE), "
                "(SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'), "
                "(SELECT VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = 'FormaDePago_UN_' || trim(c.UNEGOCIO)), "
                "(SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'cfgFechaInicioeFacARCA') "
                "FROM V_MV_CPTE c WHERE c.TC = ?1 AND c.IDCOMPROBANTE = ?2");
        sqlite3_bind_text(st, 1, tc.data(), int(tc.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, id.data(), int(id.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW)
            std::exit(1);
        const int complemento = sqlite3_column_int(st, 0);
        const std::string importe = referencia::numero(sqlite3_column_double(st, 1)), fecha = referencia::texto(st, 2);
        // The words of the amount are the program's own: a text of one value.
        const std::string letras
            = ' ' + ImporteEnLetras(QString::fromStdString(importe), 0, QStringLiteral("Pesos"), QStringLiteral("Centavos")).toStdString();
        std::string forma = recortado(referencia::texto(st, 9));
        forma.resize(250, ' ');
        const std::string inicio = referencia::texto(st, 10);
        char importeQr[64];
        std::snprintf(importeQr, sizeof importeQr, "%.2f", sqlite3_column_double(st, 1));
        const std::string json = "{\"ver\":1,\"fecha\":\"" + fecha.substr(0, 10) + "\",\"cuit\":" + digitos(referencia::texto(st, 8))
                                 + ",\"ptoVta\":" + digitos(id.substr(0, 4)) + ",\"tipoCmp\":" + digitos(referencia::texto(st, 3))
                                 + ",\"nroCmp\":" + digitos(id.substr(4, 8)) + ",\"importe\":" + importeQr
                                 + ",\"moneda\":\"PES\",\"ctz\":1,\"tipoDocRec\":" + codigoDocumento(referencia::texto(st, 5)) + ",\"nroDocRec\":" + digitos(referencia::texto(st, 4))
                                 + ",\"tipoCodAut\":\"" + referencia::texto(st, 7) + "\",\"codAut\":" + digitos(referencia::texto(st, 6)) + "}";
        referencia::termina(st);

        const std::vector<std::string> valores{clave, tc, id, std::string(), letras, forma};
        ejecuta(kCabeza, valores, complemento);
        ejecuta(kFilas, valores, complemento);
        ejecuta(kIva, valores, complemento);

        // The pictures' row: the QR and the authority's logo of the
        // invoice's date (the shop has no logo of its own).
        const std::string desde = inicio.size() >= 10 ? inicio.substr(6, 4) + '-' + inicio.substr(3, 2) + '-' + inicio.substr(0, 2)
                                                      : std::string("2024-12-01");
        QFile logo(QString::fromStdString(carpetaPrograma + (desde <= fecha ? "/ARCA.PNG" : "/AFIP.PNG")));
        const QByteArray autoridad = logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
        const QByteArray qr = qrPng(json);
        ejecuta("DELETE FROM AUX_MV_CPTEQR WHERE TC = ?1 AND IDCOMPROBANTE = ?2", {tc, id});
        st = referencia::prepara(db, "INSERT INTO AUX_MV_CPTEQR (Usuario, TC, IdComprobante, muestra_logo, QR_AFIP, IMG_AFIP) "
                                     "VALUES (?1, ?2, ?3, 'NO', ?4, ?5)");
        sqlite3_bind_text(st, 1, claveEquipo.data(), int(claveEquipo.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, tc.data(), int(tc.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 4, qr.constData(), int(qr.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 5, autoridad.constData(), int(autoridad.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            std::exit(1);
        referencia::termina(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// What a build left for the invoice: every column of every print row in
// the order of their IDs (but the ID), then the pictures' row.
inline std::string volcado(sqlite3* db)
{
    std::string out;
    sqlite3_stmt* st = referencia::prepara(db, "SELECT * FROM AUX_MV_CPTE ORDER BY ID");
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 1; c < n; ++c) {
            out += c > 1 ? "\t" : "";
            const int tipo = sqlite3_column_type(st, c);
            out += tipo == SQLITE_NULL ? "<null>" : std::to_string(tipo) + ":" + referencia::texto(st, c);
        }
        out += '\n';
    }
    referencia::termina(st);
    st = referencia::prepara(db, "SELECT Usuario, TC, IdComprobante, muestra_logo, hex(QR_AFIP), typeof(IMG_AFIP), "
                                 "length(IMG_AFIP), typeof(LOGO_EMPRESA) FROM AUX_MV_CPTEQR");
    while (sqlite3_step(st) == SQLITE_ROW) {
        out += "QR";
        for (int c = 0; c < 8; ++c)
            out += '\t' + referencia::texto(st, c);
        out += '\n';
    }
    referencia::termina(st);
    return out;
}


} // namespace comprobante
