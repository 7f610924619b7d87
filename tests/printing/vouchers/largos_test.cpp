// Long vouchers (a stock count holds thousands of lines): every row of the
// print data exactly as the builder's steps make it, in order and numbered
// one after another; the rows a workstation kept from before keep their
// numbers; and the shop is not held while the rows are built: another
// program's write goes through in the middle of the build.
#include "ImpresionFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <memory>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "support/ProcesosHijos.h"

namespace {

const QString kFc = QStringLiteral("000100001234A");
constexpr int kLineas = 3000;

QString art(int codigo)
{
    return QString::number(codigo).rightJustified(25);
}

class ComprobanteLargo : public ImpresionTest {
protected:
    // An invoice of letter A with `lineas` items: line i sells article
    // i % 3 + 1 ("1" and "2" with supplier codes, "3" without), (i % 4 + 1)
    // units at 10 with 21 % VAT; lines 1000 ("LA"), 2000 and 2001 ("LB")
    // carry a lot whose dispatch is on file without data.
    void factura(int lineas)
    {
        cabecera(QStringLiteral("FC"), kFc, 1210.5);
        sql(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES ('%1', 'a', 'P-1'), "
                           "('%2', 'b', ' P-2 ')")
                .arg(art(1), art(2)));
        sql(QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('LA', '', ''), ('LB', '', '')"));
        sql(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, IDUNIDAD, "
                           "CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL, NRO_LOTE, NRO_SERIE) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT 'FC', '%2', 0, substr('                         ' || (i % 3 + 1), -25), 'Linea ' || i, 'UN', "
                           "i % 4 + 1, 10, 10, 21, (i % 4 + 1) * 10, CASE i WHEN 1000 THEN 'LA' WHEN 2000 THEN 'LB' "
                           "WHEN 2001 THEN 'LB' END, CASE WHEN i IN (1000, 2000, 2001) THEN '1' END FROM n")
                .arg(lineas)
                .arg(kFc));
    }
    static QString proveedor(int i)
    {
        return i % 3 == 0 ? QStringLiteral("P-1") : i % 3 == 1 ? QStringLiteral("P-2") : QString();
    }
    static QString lote(int i)
    {
        return i == 1000 ? QStringLiteral("LA") : i == 2000 || i == 2001 ? QStringLiteral("LB") : QString();
    }
    // The rows of the invoice, as the columns TIPO, SECCION, COLUMNA1,
    // COLUMNA2, COLUMNA4, COLUMNA6, COLUMNA8 and PIEDEPAGINA read them.
    static QStringList esperadas(int lineas)
    {
        QStringList r{"|NULL|NULL|NULL|NULL|NULL|NULL|NULL", "3|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                      "M|Insumos - Materiales Utilizados - Productos|NULL|NULL|NULL|NULL|NULL|NULL",
                      "3|NULL|NULL|NULL|NULL|NULL|NULL|NULL"};
        QString lotes;
        long neto = 0;
        for (int i = 1; i <= lineas; ++i) {
            const int cantidad = i % 4 + 1;
            neto += cantidad * 10;
            r << QStringLiteral("IN|NULL|%1|Linea %2|%3|%4,00|%5|%6")
                     .arg(i % 3 + 1)
                     .arg(i)
                     .arg(cantidad)
                     .arg(cantidad * 10)
                     .arg(lote(i).leftJustified(50), proveedor(i));
            // A lot's dispatch row, once per text.
            if (i == 1000 || i == 2000)
                r << QStringLiteral("XX|%1 -  Orig.|NULL|NULL|NULL|NULL|NULL|NULL").arg(lote(i));
            lotes += QLatin1Char(' ') + lote(i);
        }
        r << QStringLiteral("ZZ|%1|NULL|NULL|NULL|NULL|NULL|NULL").arg(lotes.trimmed());
        r << QStringLiteral("IV|NULL|21|NULL|NULL|%1,00|NULL|NULL").arg(neto);
        return r;
    }
    static QString columnas() { return QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA4, COLUMNA6, COLUMNA8, PIEDEPAGINA"); }
};

// The program's own functions a view of the shop may call (registered once,
// for the whole run): what the test wants to happen when the build reads it.
std::function<void(const QString&)>& alLeerDespacho()
{
    static std::function<void(const QString&)> f;
    return f;
}

} // namespace

TEST_F(ComprobanteLargo, EveryRowOfALongVoucherInOrderNumberedOneAfterAnother)
{
    factura(kLineas);
    // What an earlier voucher left on this workstation, and another workstation's rows.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '0009', 'IN'), "
                       "('OTRO|PUESTO', 'FC', '0009', 'IN')")
            .arg(clave()));
    imprime(QStringLiteral("FC"), kFc);

    EXPECT_EQ(filas(columnas()), esperadas(kLineas));
    // One number after another, in the order the rows were written.
    EXPECT_EQ(filas(QStringLiteral("COUNT(*), MAX(ID) - MIN(ID) + 1, MIN(ID) - (SELECT MAX(ID) FROM AUX_MV_CPTE WHERE "
                                   "IDCOMPROBANTE = '0009')")),
              QStringList{QStringLiteral("%1|%1|1").arg(kLineas + 8)});
    // The voucher-wide texts on every row.
    EXPECT_EQ(filas(QStringLiteral("DISTINCT ENCABEZADO, IMPORTEENLETRAS")),
              QStringList{".| un mil doscientos diez Pesos con 50/100"});
    // The statements are the builder's own, line by line.
    const QString l1500 = QStringLiteral(
                              "INSERT INTO AUX_MV_CPTE (Usuario,TC,IdComprobante,IdComplemento,Tipo,Columna1,Columna2,Columna3,"
                              "Columna4,Columna5,Columna6,Columna7,Columna8,Columna9,Columna10,Columna11,Columna12,Columna13,"
                              "Columna14,Columna15,CANTIDAD_ORIGEN,COLUMNA17,Columna16,PiedePagina,IDARTICULO) VALUES ('")
                          + clave() + QStringLiteral("','FC','000100001234A',0,'IN','1','Linea 1500','UN','1','10,00','10,00','10,00','")
                          + QString(50, QLatin1Char(' ')) + QStringLiteral("','','','','0','','','',0,21,'")
                          + QStringLiteral("Linea 1500").leftJustified(50) + QStringLiteral("','P-1','1')");
    EXPECT_TRUE(log().contains(l1500));
    // The other workstation's rows stay; the picture row is there; nothing of the build is left behind.
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'OTRO|PUESTO'")), QStringList{"1"});
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc)), QStringList{"1"});
    EXPECT_EQ(crudo(QStringLiteral("SELECT group_concat(name) FROM temp.sqlite_master WHERE name NOT LIKE 'sqlite!_%' ESCAPE "
                                   "'!'")),
              QVariant());
    EXPECT_EQ(impresion::ArmadoAparte::actual(), nullptr);
    EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
}

// Kept rows (NoBorrar) keep their numbers and get what the later build
// writes into all of its voucher's rows; the new rows follow, numbered as the
// table numbers them: after the highest number it ever gave (AUTOINCREMENT),
// or after the highest one it holds.
TEST_F(ComprobanteLargo, KeptRowsKeepTheirNumbersAndTheNewOnesAreNumberedAsTheTableNumbers)
{
    for (const bool autoincremento : {true, false}) {
        SCOPED_TRACE(autoincremento);
        if (!autoincremento) {
            // The table as a shop may have it, made without AUTOINCREMENT.
            QString tabla = crudo(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'AUX_MV_CPTE'")).toString();
            tabla.replace(QStringLiteral(" AUTOINCREMENT"), QString());
            for (const QString& s : {QStringLiteral("DROP TABLE AUX_MV_CPTE"), tabla,
                                     QStringLiteral("CREATE INDEX IX_AUX_MV_CPTE_USUARIO ON AUX_MV_CPTE (USUARIO, TC, "
                                                    "IDCOMPROBANTE, IDCOMPLEMENTO)")})
                crudo(s);
            sql({QStringLiteral("DELETE FROM V_MV_CPTE"), QStringLiteral("DELETE FROM V_MV_CPTEINSUMOS"),
                 QStringLiteral("DELETE FROM V_MA_ARTICULOS"), QStringLiteral("DELETE FROM stk_despachos"),
                 QStringLiteral("DELETE FROM V_MV_CPTE_Observ")});
        }
        factura(1200);
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (ID, USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES (5000, 'OTRO|PUESTO', 'FC', "
                           "'0009', 'IN')"));
        imprime(QStringLiteral("FC"), kFc);
        const QStringList primeras = filas(QStringLiteral("ID, ") + columnas());
        ASSERT_EQ(primeras.size(), esperadas(1200).size());
        EXPECT_TRUE(primeras.first().startsWith(QLatin1String("5001|")));

        observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Entrega en obra"));
        QString tc = QStringLiteral("FC");
        GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12, 1), QStringLiteral("0"), 3, QString(), QString(),
                                   QString(), QString(), QString(), QString(), QString(), true);
        const QStringList todas = filas(QStringLiteral("ID, ") + columnas());
        // The kept rows, with their numbers; the new ones after them, without
        // a second dispatch row for a text the voucher has.
        QStringList nuevas = esperadas(1200);
        nuevas.removeIf([](const QString& f) { return f.startsWith(QLatin1String("XX|")); });
        ASSERT_EQ(todas.size(), primeras.size() + nuevas.size());
        EXPECT_EQ(todas.mid(0, primeras.size()), primeras);
        for (int k = 0; k < nuevas.size(); ++k)
            nuevas[k].prepend(QString::number(5001 + primeras.size() + k) + QLatin1Char('|'));
        EXPECT_EQ(todas.mid(primeras.size()), nuevas);
        EXPECT_EQ(filas(QStringLiteral("DISTINCT ENCABEZADO")), QStringList{"Entrega en obra"});

        // Built again from the start: a table without AUTOINCREMENT gives the
        // numbers the deleted rows had.
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(filas(QStringLiteral("MIN(ID), COUNT(*)")),
                  QStringList{QStringLiteral("%1|%2").arg(autoincremento ? 5001 + todas.size() : 5001).arg(primeras.size())});
        sql({QStringLiteral("DELETE FROM AUX_MV_CPTE"), QStringLiteral("DELETE FROM AUX_MV_CPTEQR")});
    }
}

// The build holds the shop only while it writes its rows in: halfway
// through the items of a long voucher, another program begins a write (its
// lock taken) and then completes it, while the build goes on.
TEST_F(ComprobanteLargo, AnotherProgramsWriteGoesThroughWhileALongVoucherIsBuilt)
{
    const char* const kBase = "KELO_PRUEBA_BASE";
    const char* const kMarcas = "KELO_PRUEBA_MARCAS";
    if (testsupport::NumeroDeHijo() >= 0) {
        // The other program: a write to the shop, waiting for the lock as programs do.
        sqlite3* db = dbschema::openDatabase(qEnvironmentVariable(kBase), false);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
        sqlite3_busy_timeout(db, 30000);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        testsupport::writeFile(qEnvironmentVariable(kMarcas) + QStringLiteral("/empezo"), QByteArray());
        ASSERT_EQ(sqlite3_exec(db, "UPDATE TA_CONFIGURACION SET VALOR = 'otro programa' WHERE CLAVE = 'PRUEBA'; COMMIT", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        return;
    }
    factura(kLineas);
    cfg(QStringLiteral("PRUEBA"), QStringLiteral("nada"));
    // The dispatches read through a view that tells the test when the build
    // reads one: the lot of line 2000, halfway through the items.
    ado::registerScalarFunction(QStringLiteral("PRUEBA_DESPACHO_LEIDO"), 1, [](const QVariantList& a) {
        if (alLeerDespacho())
            alLeerDespacho()(a.value(0).toString());
        return a.value(0);
    });
    for (const char* s : {"ALTER TABLE stk_despachos RENAME TO stk_despachos_datos",
                          "CREATE VIEW stk_despachos AS SELECT ID, PRUEBA_DESPACHO_LEIDO(NroLote) AS NroLote, ControladoPor, "
                          "Descripcion FROM stk_despachos_datos"})
        crudo(QString::fromLatin1(s));
    testsupport::ScratchDir marcas;
    std::unique_ptr<QProcess> otro;
    bool empezo = false, enTransaccion = true;
    alLeerDespacho() = [&](const QString& lote) {
        if (lote != QLatin1String("LB") || otro)
            return;
        enTransaccion = gDB().gCnn.engine()->inTransaction();
        otro = testsupport::ArrancaHijo(0, {{QString::fromLatin1(kBase), dir_.file(QStringLiteral("demo/DEMO.db"))},
                                            {QString::fromLatin1(kMarcas), marcas.path()}});
        // Its lock is taken while the build is at this line (a build that
        // held the shop would keep it waiting until its end).
        QDeadlineTimer plazo(20000);
        while (!(empezo = QFile::exists(marcas.file(QStringLiteral("empezo")))) && otro->state() != QProcess::NotRunning
               && !plazo.hasExpired())
            QThread::msleep(5);
    };
    struct Quita {
        ~Quita() { alLeerDespacho() = {}; }
    } quita;
    imprime(QStringLiteral("FC"), kFc);
    ASSERT_TRUE(otro);
    EXPECT_FALSE(enTransaccion);
    EXPECT_TRUE(empezo) << "the other program could not take the lock while the voucher was being built";
    testsupport::JuzgaHijo(*otro, QDeadlineTimer(60000), QStringLiteral("the other program"));
    EXPECT_EQ(consulta(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'PRUEBA'")), QStringList{"otro programa"});
    // The voucher came out whole.
    EXPECT_EQ(filas(columnas()), esperadas(kLineas));
}
