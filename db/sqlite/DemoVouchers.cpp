// The demo shop's vouchers as their print data reads them: the VAT and unit
// data of every item, the authorisation data of the electronic invoices and
// notes, debit notes, the currencies, observations (header, footer, other
// concepts), the task lines of work orders and quotes, customs dispatches of
// some lots and the settings of the printed vouchers. Written set-based over
// what the generator already wrote, so the same seed gives the same shop.
#include "db/sqlite/DemoGenerator.h"

#include <QString>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"

namespace dbschema::demo {

namespace {

// Settings the print data reads; a key the shop already has is kept.
void writeSettings(sqlite3* db)
{
    const char* const rows[][3] = {
        {"CUIT", "30-71234567-9", nullptr},
        {"cfgFechaInicioeFacARCA", "01/12/2024", nullptr},
        {"PrintLogo_FC_NC_ND", "SI", nullptr},
        {"PrintLogo_Proforma", "SI", nullptr},
        {"PrintLogo_Otros", "NO", nullptr},
        {"FORMULARIOS_LOGO_IZQUIERDA", "SI", nullptr},
        {"entregado_mostrador", "SI", nullptr},
        {"NoMostrarImportesEnOT", "NO", nullptr},
        {"IgnoraImportesCeroEnOC", "SI", nullptr},
        {"RobaIvaProforma", "NO", nullptr},
        {"FormaDePago_UN_1", "1", "Contado"},
        {"FormaDePago_UN_2", "1", "Cuenta corriente a 30 días"},
    };
    for (const auto& r : rows) {
        const QString clave = QString::fromUtf8(r[0]);
        exec(db, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) SELECT '%1', 'DATOS', '%2', %3 "
                                "WHERE NOT EXISTS (SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = '%1')")
                     .arg(clave, QString::fromUtf8(r[1]),
                          r[2] ? QLatin1Char('\'') + QString::fromUtf8(r[2]) + QLatin1Char('\'') : QStringLiteral("NULL")));
    }
}

// Debit notes: surcharges on one invoice in eleven, same letter and customer, a day later.
void writeDebitNotes(sqlite3* db)
{
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, NOMBRE, UNEGOCIO, "
        "IdDeposito, IDMOTIVOCPRAVTA, IMPORTE, IDMONEDA, COTIZACION, TcOrigen, ComprobanteOrigen, USUARIO) "
        "SELECT 'ND', SUCURSAL || printf('%08d', ROW_NUMBER() OVER (PARTITION BY SUCURSAL, LETRA ORDER BY ID)) || LETRA, 0, SUCURSAL, "
        "printf('%08d', ROW_NUMBER() OVER (PARTITION BY SUCURSAL, LETRA ORDER BY ID)), LETRA, datetime(FECHA, '+1 day'), CUENTA, "
        "NOMBRE, UNEGOCIO, IdDeposito, IDMOTIVOCPRAVTA, round(IMPORTE * 0.05, 2), IDMONEDA, 1, 'FC', IDCOMPROBANTE, USUARIO "
        "FROM V_MV_CPTE WHERE TC = 'FC' AND ANULADA = 0 AND ID % 11 = 0"));
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, DESCRIPCION, CANTIDAD, CANTIDADUD, IDUNIDAD, IMPORTE, TOTAL) "
        "SELECT 'ND', IDCOMPROBANTE, 0, 1, 'Recargo por pago fuera de término', 1, 1, 'UN', IMPORTE, IMPORTE "
        "FROM V_MV_CPTE WHERE TC = 'ND'"));
}

// VAT, unit and source data of the items; letter A prices are net, the
// others include 21 % VAT.
void writeItemData(sqlite3* db)
{
    exec(db, QStringLiteral(
        "UPDATE V_MV_CPTEINSUMOS SET AlicIVA = 21, PorcDto = 0, Impuestos = 0, CANTIDAD_ORIGEN = CANTIDAD, "
        "CondicionIva = CASE WHEN substr(IDCOMPROBANTE, 13, 1) = 'A' THEN '1' ELSE '5' END, "
        "importe_s_iva = CASE WHEN substr(IDCOMPROBANTE, 13, 1) = 'A' THEN IMPORTE ELSE round(IMPORTE / 1.21, 2) END, "
        "IdUnidadBase = COALESCE((SELECT a.IdUnidad FROM V_MA_ARTICULOS a WHERE a.IdArticulo = V_MV_CPTEINSUMOS.IDARTICULO), IDUNIDAD), "
        "Equiv_UDBase = CASE WHEN CANTIDAD <> 0 THEN round(CANTIDADUD / CANTIDAD, 4) ELSE 1 END"));
    // Part of the goods of an invoice in five was handed over at the counter.
    exec(db, QStringLiteral("UPDATE V_MV_CPTEINSUMOS SET EntregadoMOstrador = CANTIDAD WHERE TC = 'FC' AND ID % 5 = 0"));
}

// Authority codes and authorisation data of invoices, credit and debit notes and credit invoices; the
// invoice a credit note credits; the supplier's document on purchases.
void writeElectronic(sqlite3* db)
{
    exec(db, QStringLiteral(
        "UPDATE V_MV_CPTE SET CodCpteAfip = CASE TC "
        "WHEN 'FC' THEN CASE LETRA WHEN 'A' THEN 1 ELSE 6 END "
        "WHEN 'ND' THEN CASE LETRA WHEN 'A' THEN 2 ELSE 7 END "
        "WHEN 'NC' THEN CASE LETRA WHEN 'A' THEN 3 ELSE 8 END "
        "WHEN 'FCE' THEN CASE LETRA WHEN 'A' THEN 201 ELSE 206 END END, "
        "documentotipo = CASE LETRA WHEN 'A' THEN '80' ELSE '96' END, "
        "DOCUMENTONUMERO = CASE LETRA WHEN 'A' THEN COALESCE((SELECT m.Cuit FROM MA_CUENTAS m WHERE m.Codigo = V_MV_CPTE.CUENTA), "
        "'30-70000000-7') ELSE printf('%08d', 20000000 + ID * 37 % 9000000) END "
        "WHERE TC IN ('FC', 'ND', 'NC', 'FCE')"));
    // A credit note credits the customer's last invoice of its letter up to its day. The vouchers have no
    // indexes yet: the invoices are looked up in an indexed copy of their own.
    exec(db, QStringLiteral(
        "CREATE TEMP TABLE demo_facturas AS SELECT CUENTA, LETRA, FECHA, ID, IDCOMPROBANTE FROM V_MV_CPTE "
        "WHERE TC = 'FC' AND ANULADA = 0"));
    exec(db, QStringLiteral("CREATE INDEX temp.demo_facturas_cuenta ON demo_facturas (CUENTA, LETRA, FECHA, ID)"));
    exec(db, QStringLiteral(
        "UPDATE V_MV_CPTE SET TcOrigen = 'FC', ComprobanteOrigen = (SELECT f.IDCOMPROBANTE FROM demo_facturas f "
        "WHERE f.CUENTA = V_MV_CPTE.CUENTA AND f.LETRA = V_MV_CPTE.LETRA AND f.FECHA <= V_MV_CPTE.FECHA "
        "ORDER BY f.FECHA DESC, f.ID DESC LIMIT 1) "
        "WHERE TC = 'NC' AND EXISTS (SELECT 1 FROM demo_facturas f WHERE f.CUENTA = V_MV_CPTE.CUENTA "
        "AND f.LETRA = V_MV_CPTE.LETRA AND f.FECHA <= V_MV_CPTE.FECHA)"));
    exec(db, QStringLiteral("DROP TABLE temp.demo_facturas"));
    // Purchases record the supplier's CUIT.
    exec(db, QStringLiteral(
        "UPDATE C_MV_CPTE SET documentotipo = '80', DOCUMENTONUMERO = (SELECT m.Cuit FROM MA_CUENTAS m WHERE m.Codigo = C_MV_CPTE.CUENTA) "
        "WHERE EXISTS (SELECT 1 FROM MA_CUENTAS m WHERE m.Codigo = C_MV_CPTE.CUENTA AND m.Cuit <> '')"));
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, IdComplemento, CAE, FECHAVTOCAE, RESULTADO) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, printf('74%012d', ID * 7919 % 1000000000000), datetime(FECHA, '+10 days'), 'A' "
        "FROM V_MV_CPTE WHERE TC IN ('FC', 'ND', 'NC', 'FCE') AND ANULADA = 0"));
}

// Header, footer and other-concept observations.
void writeObservations(sqlite3* db)
{
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, 'PP', 'Gracias por su compra. Cambios dentro de los 30 días con el ticket.' "
        "FROM V_MV_CPTE WHERE TC IN ('FC', 'FCE', 'NC', 'ND')"));
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, 'EN', CASE WHEN ID % 2 = 0 THEN 'Entrega en el depósito del cliente' "
        "ELSE 'Retira el cliente: \"mostrador\" de O''Higgins' END FROM V_MV_CPTE WHERE ID % 7 = 0"));
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion, Importe, importe_s_iva, fechavj, NroViaje) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, 'OC', 'Flete a domicilio', 2420, 2000, datetime(FECHA, '+1 day'), "
        "'V-' || printf('%05d', ID) FROM V_MV_CPTE WHERE REPARTO = 1"));
}

// Task lines of work orders and quotes; one in three carries a rich-text description.
void writeTasks(sqlite3* db)
{
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTETAREAS (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDTAREA, Descripcion, Horas, ValorHora, Total, valorHora_S_Iva, "
        "descripcionadicional) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, 'T01', 'Diagnóstico y presupuesto', 60, 12100, 12100, 10000, "
        "CASE WHEN ID % 3 = 0 THEN '{\\rtf1\\ansi Revisi\\f3n completa y limpieza del \\e1rea de trabajo\\par}' END "
        "FROM V_MV_CPTE WHERE TC IN ('OT', 'PR')"));
    exec(db, QStringLiteral(
        "INSERT INTO V_MV_CPTETAREAS (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDTAREA, Descripcion, Horas, ValorHora, Total, valorHora_S_Iva) "
        "SELECT TC, IDCOMPROBANTE, IdComplemento, 'T02', 'Instalación', 90 + ID % 4 * 30, 12100, round((90 + ID % 4 * 30) / 60.0 * 12100, 2), "
        "10000 FROM V_MV_CPTE WHERE TC IN ('OT', 'PR') AND ID % 2 = 0"));
}

// The amount of every voucher with lines is what its lines add up to: items
// (letter A items are net, their VAT added at each item's rate), tasks and
// other concepts (amounts with VAT).
void writeTotals(sqlite3* db)
{
    exec(db, QStringLiteral(
        "CREATE TEMP TABLE TOTALES_DEMO (TC TEXT, IDCOMPROBANTE TEXT, IdComplemento INT, IMPORTE REAL, "
        "PRIMARY KEY (TC, IDCOMPROBANTE, IdComplemento));"
        "INSERT INTO TOTALES_DEMO SELECT TC, IDCOMPROBANTE, IdComplemento, SUM(v) FROM ("
        "SELECT TC, IDCOMPROBANTE, IdComplemento, TOTAL * CASE WHEN substr(IDCOMPROBANTE, 13, 1) = 'A' "
        "THEN 1 + COALESCE(AlicIVA, 0) / 100.0 ELSE 1 END AS v FROM V_MV_CPTEINSUMOS "
        "UNION ALL SELECT TC, IDCOMPROBANTE, IDCOMPLEMENTO, Total FROM V_MV_CPTETAREAS "
        "UNION ALL SELECT TC, IDCOMPROBANTE, IDCOMPLEMENTO, Importe FROM V_MV_CPTE_Observ WHERE Tipo_Obs = 'OC') "
        "GROUP BY TC, IDCOMPROBANTE, IdComplemento;"
        "UPDATE V_MV_CPTE SET IMPORTE = (SELECT round(t.IMPORTE, 2) FROM TOTALES_DEMO t WHERE t.TC = V_MV_CPTE.TC "
        "AND t.IDCOMPROBANTE = V_MV_CPTE.IDCOMPROBANTE AND t.IdComplemento = V_MV_CPTE.IdComplemento) "
        "WHERE EXISTS (SELECT 1 FROM TOTALES_DEMO t WHERE t.TC = V_MV_CPTE.TC AND t.IDCOMPROBANTE = V_MV_CPTE.IDCOMPROBANTE "
        "AND t.IdComplemento = V_MV_CPTE.IdComplemento);"
        "DROP TABLE TOTALES_DEMO"));
}

// Currencies, and the customs dispatches of the first lots that came in.
void writeReferenceData(sqlite3* db)
{
    exec(db, QStringLiteral("INSERT OR IGNORE INTO ta_monedas (Codigo, Descripcion, Simbolo) VALUES "
                            "('   1', 'Pesos', '$'), ('   2', 'Dolares', 'U$S'), ('   3', 'Euros', 'EUR')"));
    exec(db, QStringLiteral(
        "INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) "
        "SELECT NRO_LOTE, CASE WHEN n % 2 = 0 THEN 'ADUANA BUENOS AIRES' ELSE '' END, CASE WHEN n % 3 = 0 THEN 'Brasil' ELSE '' END "
        "FROM (SELECT NRO_LOTE, ROW_NUMBER() OVER (ORDER BY MIN(ID)) AS n FROM V_MV_CPTEINSUMOS "
        "WHERE NRO_LOTE IS NOT NULL AND NRO_LOTE <> '' GROUP BY NRO_LOTE) WHERE n <= 12"));
}

} // namespace

void writeVouchers(sqlite3* main, DemoContext& ctx)
{
    exec(main, QStringLiteral("BEGIN"));
    try {
        writeSettings(main);
        writeReferenceData(main);
        writeDebitNotes(main);
        writeItemData(main);
        writeElectronic(main);
        writeObservations(main);
        writeTasks(main);
        writeTotals(main);
        exec(main, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(main, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(main, "SELECT count(*) FROM V_MV_CPTE WHERE TC = 'ND'", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ctx.summary.vouchers += sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
}

} // namespace dbschema::demo
