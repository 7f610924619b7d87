// Report files and voucher printers of the demo shop: every voucher type the
// demo writes has its system in V_TA_CPTE, a row of TA_REPORTES naming one of
// the forms shipped in reports/ (the generic voucher, the receipt, the payment
// liquidation, the stock voucher, the purchases form) and a printer row that
// shows it on screen; the electronic vouchers carry their date; the VAT
// conditions and the company address complete the header.
#include "db/sqlite/DemoGenerator.h"

#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"

namespace dbschema::demo {

void writeReports(sqlite3* main, DemoContext& /*ctx*/)
{
    exec(main, QStringLiteral("BEGIN"));
    // Systems of the types the other writers leave without one.
    exec(main, QStringLiteral(
        "INSERT OR IGNORE INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES "
        "('AJ', 'AJUSTE DE STOCK', 'STOCK'), ('TR', 'TRANSFERENCIA ENTRE DEPOSITOS', 'STOCK'), "
        "('NC', 'NOTA DE CREDITO', 'VENTAS'), ('ND', 'NOTA DE DEBITO', 'VENTAS'), ('NP', 'NOTA DE PEDIDO', 'VENTAS'), "
        "('OP', 'ORDEN DE PRODUCCION', 'VENTAS'), ('OT', 'ORDEN DE TRABAJO', 'VENTAS'), "
        "('PR', 'PRESUPUESTO', 'VENTAS'), ('RM', 'REMITO', 'VENTAS')"));
    exec(main, QStringLiteral(
        "INSERT OR IGNORE INTO TA_CONDIVA (Codigo, DESCRIPCION) VALUES ('1', 'Responsable Inscripto'), "
        "('4', 'Exento'), ('5', 'Consumidor Final'), ('6', 'Responsable Monotributo')"));
    // The company address of the voucher header, where the generator left it out.
    const char* direccion[][2] = {{"CPOSTAL", "5000"}, {"LOCALIDAD", "CORDOBA"}, {"PROVINCIA", "CORDOBA"},
                                  {"TELEFONO", "0351 4123456"}, {"CALLE", "AV. SAN MARTIN"}, {"NUMERO", "1450"}};
    for (const auto& d : direccion)
        exec(main, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) SELECT '%1', 'DATOS', '%2' "
                                  "WHERE NOT EXISTS (SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = '%1')")
                       .arg(QLatin1String(d[0]), QLatin1String(d[1])));

    // One form per type and letter of the demo's vouchers (stock vouchers print STK5).
    exec(main, QStringLiteral(
        "INSERT OR IGNORE INTO TA_REPORTES (NOMBRE, Archivo) "
        "SELECT DISTINCT TC || '-' || LETRA, CASE WHEN TC = 'CB' THEN 'Recibo' WHEN TC IN ('OPG', 'PG') THEN 'LiqOPG' "
        "ELSE 'Comprobante' END FROM V_MV_CPTE WHERE TC NOT IN ('AJ', 'TR') AND LETRA IS NOT NULL"));
    exec(main, QStringLiteral(
        "INSERT OR IGNORE INTO TA_REPORTES (NOMBRE, Archivo) "
        "SELECT DISTINCT TC || '-' || LETRA, 'CpteCompras' FROM C_MV_CPTE WHERE LETRA IS NOT NULL"));
    exec(main, QStringLiteral(
        "INSERT OR IGNORE INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('STK5', 'STK5'), ('LiqOPG', 'LiqOPG')"));

    // Every type and letter shows on screen, one copy.
    exec(main, QStringLiteral(
        "INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, CantLineas, DestinoDefault) "
        "SELECT DISTINCT TC, LETRA, NULL, '', '1', '0', 'Pantalla' FROM "
        "(SELECT TC, LETRA FROM V_MV_CPTE UNION SELECT TC, LETRA FROM C_MV_CPTE) WHERE LETRA IS NOT NULL"));

    exec(main, QStringLiteral(
        "UPDATE V_MV_CPTE_ELECTRONICOS SET Fecha_CPTE = (SELECT c.FECHA FROM V_MV_CPTE c WHERE c.TC = "
        "V_MV_CPTE_ELECTRONICOS.TC AND c.IDCOMPROBANTE = V_MV_CPTE_ELECTRONICOS.IDCOMPROBANTE AND c.IdComplemento = "
        "V_MV_CPTE_ELECTRONICOS.IdComplemento) WHERE Fecha_CPTE IS NULL"));
    exec(main, QStringLiteral("COMMIT"));
}

} // namespace dbschema::demo
