/*
 * Gives the receipt tests a seeded company database and the calls that fill, run and read it.
 * SetUp builds and seeds the file through a raw SQLite handle, closes that, and then opens the
 * same file as gDB(). The insert helpers all end in ejecuta, which runs on gDB(). genera calls the
 * builder on one voucher, after which filas reads the rows it left in AUX_MV_CPTE and log the
 * statements it ran. The global instances and two environment variables are shared by the whole
 * process, so TearDown resets or rewrites them.
 */
#include "RecibosFixture.h"

#include <QDir>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

void RecibosTest::SetUp()
{
    // qgetenv gives a null array for a variable that is not set, which TearDown later uses to tell
    // an unset TEMP from an empty one.
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    tempAnterior_ = qgetenv("TEMP");
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    qputenv("TEMP", dir_.path().toUtf8());
    // The resets come before the two assignments below, which fill in the fresh global state; the
    // other way round they would be lost.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    gGlobal().gClaveEquipo = QStringLiteral("CAJA1|ANA");
    gGlobal().gCantidadDecimales = QStringLiteral("2");

    QDir().mkpath(dir_.file(QStringLiteral("demo")));
    // The path is also kept in base_, because filas reads the rows by file name.
    const QString ruta = base_ = dir_.file(QStringLiteral("demo/DEMO.db"));
    dbschema::createDatabase(ruta, dbschema::Kind::Main);
    sqlite3* db = dbschema::openDatabase(ruta, false);
    // The odd spellings are test data: padded ' Caja Pesos ' and ' RB09 ', small-letter 'ef', 'ch'
    // and 'bc', and NULL beside '' check that the code trims, ignores case and treats blanks as
    // missing.
    const char* base[] = {
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, MedioDePago, TipoVista) VALUES "
        "('C001', 'Cliente Uno', 'C', NULL, NULL), ('P001', 'Proveedor Uno', 'P', NULL, NULL), "
        "('EF01', ' Caja Pesos ', NULL, 'EF', NULL), ('EF02', 'Caja Dolares', NULL, 'ef', NULL), "
        "('CH01', 'Valores a Depositar', NULL, 'CH', NULL), ('BC01', 'Banco Nacion', NULL, 'DB', 'BC'), "
        "('BC02', 'Banco Cheques', NULL, 'ch', 'bc'), ('TJ01', 'Tarjeta Visa', NULL, 'TJ', NULL), "
        "('DC01', 'Debito Directo', NULL, 'DC', NULL), ('RI01', 'Ret IVA', NULL, 'RI', NULL), "
        "('RG01', 'Ret Ganancias', NULL, 'RG', NULL), ('RB01', 'Ret IIBB', NULL, 'RB', NULL), "
        "('RO01', 'Ret SUSS', NULL, 'RO', NULL), ('RO02', 'Ret Otra', NULL, 'RO', NULL), "
        "('DE01', 'Descuentos', NULL, NULL, NULL), ('XX01', 'Sin medio', NULL, NULL, NULL)",
        "INSERT INTO TA_CUENTASIVA (CB_RETIVA, CB_RETIB, CB_RETGAN, CB_DESCUENTO, PG_RETIVA, PG_RETIB, PG_RETGAN, "
        "PG_DESCUENTO, CFI_RETPERC, CFI_RETIBTOS, CFI_RETIGAN) VALUES "
        "('RI01', '', NULL, 'DE01', '', '', '', '', 'RI09', ' RB09 ', '')",
        "INSERT INTO V_TA_BANCOS (IDBANCO, DESCRIPCION) VALUES ('011', 'NACION')",
        "INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('FC', 'Factura', 'VENTAS'), "
        "('FCC', 'Factura de compra', 'COMPRAS'), ('CB', 'Recibo', 'VENTAS'), ('PG', 'Pago', 'COMPRAS')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('IncluirCuitLibrador', 'DATOS', 'si'), "
        "('CTA_RET_OTRA_RO01', 'DATOS', 'su')",
    };
    for (const char* s : base)
        dbschema::exec(db, QString::fromUtf8(s));
    sqlite3_close(db);
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
}

void RecibosTest::TearDown()
{
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    qputenv("KELO_DATADIR", datadirAnterior_);
    if (tempAnterior_.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", tempAnterior_);
}

void RecibosTest::ejecuta(const QStringList& sql)
{
    for (const QString& s : sql)
        gDB().gCnn.Execute(s);
}

// The 13-character key is cut by position into 4 for branch, 8 for number and the rest for letter:
// "000100000101A" gives 0001, 00000101 and A. Values are pasted in unescaped.
void RecibosTest::documento(const QString& tabla, const QString& tc, const QString& clave, const QString& fecha,
                            const QString& importe, const QString& cuenta)
{
    ejecuta({QStringLiteral("INSERT INTO %1 (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, IMPORTE) "
                            "VALUES ('%2', '%3', '%4', '%5', '%6', '%7', '%8', %9)")
                 .arg(tabla, tc, clave, clave.left(4), clave.mid(4, 8), clave.mid(12), fecha, cuenta, importe)});
}

void RecibosTest::aplicacion(const QString& tcPrint, const QString& clavePrint, const QString& tco,
                             const QString& claveOrigen, const QString& importe, const QString& cuenta,
                             const QString& tc, const QString& clave)
{
    // Without tc and clave the applying voucher is the printed one. Passing another pair records a
    // different voucher that prints along with it. The first arg call fills %1 to %9, the second
    // %10 and %11.
    ejecuta({QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, CUENTA, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT, "
                            "TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN) VALUES "
                            "('%1', '%2', '%3', %4, '%5', '%6', '%7', '%8', '%9', '%10', '%11')")
                 .arg(tc.isEmpty() ? tcPrint : tc, clave.isEmpty() ? clavePrint : clave, cuenta, importe, tcPrint,
                      clavePrint, tco, claveOrigen, claveOrigen.left(4))
                 .arg(claveOrigen.mid(4, 8), claveOrigen.mid(12))});
}

void RecibosTest::asiento(const QString& tc, const QString& clave, const QString& cuenta, const QString& importe,
                          const QString& debeHaber, const QMap<QString, QString>& extra)
{
    QMap<QString, QString> c{{QStringLiteral("TC"), "'" + tc + "'"},
                             {QStringLiteral("SUCURSAL"), "'" + clave.left(4) + "'"},
                             {QStringLiteral("NUMERO"), "'" + clave.mid(4, 8) + "'"},
                             {QStringLiteral("LETRA"), "'" + clave.mid(12) + "'"},
                             {QStringLiteral("CUENTA"), "'" + cuenta + "'"},
                             {QStringLiteral("IMPORTE"), importe},
                             {QStringLiteral("[DEBE-HABER]"), "'" + debeHaber + "'"},
                             {QStringLiteral("MONEDA"), QStringLiteral("'   1'")},
                             {QStringLiteral("COTIZACION"), QStringLiteral("1")}};
    // Assigning by key lets an extra MONEDA or COTIZACION replace its default instead of naming
    // the column twice. Text values in extra must bring their own SQL quotes.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        c[it.key()] = it.value();
    // QMap returns keys and values in the same sorted order, so each column lines up with its
    // literal.
    ejecuta({QStringLiteral("INSERT INTO MV_ASIENTOS (%1) VALUES (%2)").arg(c.keys().join(", "), c.values().join(", "))});
}

QStringList RecibosTest::genera(const QString& tc, const QString& clave, const QString& cuenta, int itemsPorPagina,
                                int copias)
{
    // The builder works on local copies, so the callers' constants stay as they are. The list
    // starts with one empty string, which is why the tests find the first formula at index 1.
    QString t = tc, s = clave.left(4), n = clave.mid(4, 8), l = clave.mid(12), c = cuenta;
    QStringList formulas{QString()};
    std::int32_t cop = copias, items = itemsPorPagina;
    // Clearing here keeps the statements of earlier runs out of what log() returns.
    gDB().gCnn.clearStatementLog();
    GeneraAuxiliarRecibo_PagoCobranza(t, s, n, l, c, formulas, cop, items);
    return formulas;
}

QStringList RecibosTest::filas(const QString& columnas) const
{
    return testsupport::filasDe(base_, QStringLiteral("SELECT %1 FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' ORDER BY ID")
                                           .arg(columnas));
}

QStringList RecibosTest::log() const
{
    return gDB().gCnn.statementLog();
}

QString RecibosTest::zkerr() const
{
    QDir d(dir_.path());
    const QStringList f = d.entryList({QStringLiteral("ZKERR.LOG")}, QDir::Files);
    return f.isEmpty() ? QString() : QString::fromLatin1(testsupport::readFile(d.filePath(f.first())));
}
