// On SQL Server, a rule of the shop's print table may pass over the
// deletion of the workstation's old rows without an error: an INSTEAD OF
// DELETE trigger that deletes nothing, or an AFTER DELETE one that puts the
// rows back. Each build that deletes them (the receipt's, the voucher's)
// counts the key's rows left right after the deletion, in its transaction,
// and ends when there are any, never writing beside them.
//
// The builds take the server's road here (no build apart, the key held
// first) on a shop that runs the suite's SQL (the embedded engine: T-SQL's
// DELETE without FROM, TOP, with(nolock)), behind an engine that says it is
// a server's: what reaches it is what the connection sends a server, in the
// connection's statement log. The key's application lock is answered as a
// server that holds it answers (0); the shop's rule is a trigger of the
// shop's table that does what the server's would.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>

#include "ComoServidor.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

// A key with an apostrophe, as a machine or user name may have.
const QString kClave = QStringLiteral("CAJA'1|ANA");
const QString kFactura = QStringLiteral("000100001234A");
const QString kRecibo = QStringLiteral("000100000010X");

class BorradoEnServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ado::Connection::setCompleteStatementLog(true);
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        gGlobal().gClaveEquipo = kClave;
        gGlobal().gCantidadDecimales = QStringLiteral("2");
        QDir().mkpath(dir_.file(QStringLiteral("demo")));
        base_ = dir_.file(QStringLiteral("demo/DEMO.db"));
        dbschema::createDatabase(base_, dbschema::Kind::Main);
        sqlite3* db = dbschema::openDatabase(base_, false);
        const char* tienda[] = {
            "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, MedioDePago) VALUES ('EF01', 'Caja Pesos', NULL, 'EF')",
            "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO) VALUES "
            "('FC', '000100001234A', 0, '0001', '00001234', 'A', '2024-05-02 00:00:00', 30, '   2')",
            "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL) "
            "VALUES ('FC', '000100001234A', 0, 'A1', 'Item 1', 1, 10, 10), ('FC', '000100001234A', 0, 'A2', 'Item 2', 2, 10, 20)",
            "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE, [DEBE-HABER], MONEDA, COTIZACION) VALUES "
            "('CB', '0001', '00000010', 'X', 'EF01', 100, 'D', '   1', 1), ('CB', '0001', '00000010', 'X', 'EF01', 200, 'D', "
            "'   1', 1)",
        };
        for (const char* s : tienda)
            dbschema::exec(db, QString::fromUtf8(s));
        sqlite3_close(db);
        datadir_.emplace("KELO_DATADIR", dir_.path());
        temp_.emplace("TEMP", dir_.path());
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        servidortest::PoneComoServidor();
    }
    void TearDown() override
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        temp_.reset();
        datadir_.reset();
        ado::Connection::setCompleteStatementLog(false);
    }

    static void sqlTienda(const QString& s) { ado::ConnectionAccess::of(gDB().gCnn).engine->executeBound(s, {}); }
    QStringList filas() const
    {
        return testsupport::filasDe(base_, "SELECT TC, TIPO, COLUMNA2, COLUMNA4, COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = "
                                           "'CAJA''1|ANA' ORDER BY ID");
    }
    static bool enTransaccion() { return gDB().gCnn.engine()->inTransaction(); }

    testsupport::ScratchDir dir_;
    QString base_;
    std::optional<testsupport::EnvScope> datadir_, temp_;
};

// The two builds, each as the printing road asks for it.
struct Armado {
    const char* que;
    QString borra;   // its deletion, as the connection sends it
    std::function<bool()> arma;
};

} // namespace

TEST_F(BorradoEnServidor, TheRowsARuleLeavesAfterTheDeletionAreCountedAndTheBuildEnds)
{
    ASSERT_EQ(gDB().gCnn.engine()->name(), QStringLiteral("odbc"));
    const Armado armados[] = {
        {"the receipt", QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA''1|ANA'"),
         [] {
             QString tc = QStringLiteral("CB"), s = kRecibo.left(4), n = kRecibo.mid(4, 8), l = kRecibo.mid(12), cuenta;
             QStringList formulas{QString()};
             std::int32_t copias = 1, items = -1;
             return GeneraAuxiliarRecibo_PagoCobranza(tc, s, n, l, cuenta, formulas, copias, items) && formulas.size() == 13;
         }},
        {"the voucher", QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = 'CAJA''1|ANA' "),
         [] {
             return GeneraAuxiliarComprobantes(QStringLiteral("FC"), kFactura.left(4), kFactura.mid(4, 8), kFactura.mid(12),
                                               QStringLiteral("0"), 3);
         }},
    };
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA''1|ANA'");
    // The server's rules that keep rows without an error, as the shop's trigger does them.
    struct Regla {
        const char* que;
        QString disparador;
    };
    const Regla reglas[] = {
        {"INSTEAD OF DELETE, every row", QStringLiteral("BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END")},
        {"INSTEAD OF DELETE, one row", QStringLiteral("BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.TIPO = 'XX' BEGIN SELECT "
                                                       "RAISE(IGNORE); END")},
        {"AFTER DELETE that puts the rows back",
         QStringLiteral("AFTER DELETE ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) "
                        "VALUES (OLD.USUARIO, OLD.TC, OLD.IDCOMPROBANTE, OLD.TIPO, OLD.COLUMNA2); END")},
    };
    for (const Armado& a : armados) {
        SCOPED_TRACE(a.que);
        // Built once: its own rows, and the statements a server gets.
        gDB().gCnn.clearStatementLog();
        ASSERT_TRUE(a.arma());
        const QStringList propias = filas();
        ASSERT_FALSE(propias.isEmpty());
        QStringList l = gDB().gCnn.statementLog();
        EXPECT_EQ(l.value(0), impresion::SentenciaRetieneClave(kClave, ado::SqliteEngine::busyTimeoutMs())) << l.join(QLatin1Char('\n')).toStdString();
        const qsizetype i = l.indexOf(a.borra);
        ASSERT_GT(i, 0) << l.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(l.value(i + 1), cuenta);
        EXPECT_EQ(l.count(cuenta), 1);
        // Read again once written, by their numbers: the rows the table holds are those the build wrote.
        // Read again once written, in one read: each row with the key
        // columns it is under, compared by the server, the rows the table
        // holds being those the build wrote, under the key it wrote them with.
        const QString voucher = QStringLiteral("TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND IDCOMPLEMENTO = 0 AND TIPO = ");
        const QString fin = QString::fromLatin1(a.que) == QLatin1String("the receipt")
                                ? QStringLiteral("SELECT ID, CASE WHEN TC = 'CB' AND IDCOMPROBANTE = '000100000010X' AND IDCOMPLEMENTO = 0 "
                                                 "AND TIPO = '1' THEN 1 ELSE 0 END AS CLAVE FROM AUX_MV_CPTE WHERE USUARIO = "
                                                 "'CAJA''1|ANA' ORDER BY ID")
                                : QStringLiteral("SELECT ID, CASE WHEN %1'' THEN 1 WHEN %1'3' THEN 2 WHEN %1'M' THEN 3 WHEN %1'IN' THEN 4 "
                                                 "WHEN %1'IV' THEN 5 ELSE 0 END AS CLAVE FROM AUX_MV_CPTE WHERE USUARIO = "
                                                 "'CAJA''1|ANA' ORDER BY ID")
                                      .arg(voucher);
        EXPECT_EQ(l.count(fin), 1) << l.join(QLatin1Char('\n')).toStdString();

        for (const Regla& r : reglas) {
            SCOPED_TRACE(r.que);
            // An earlier print's rows on the workstation, which the rule keeps.
            sqlTienda(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) VALUES ('CAJA''1|ANA', "
                                     "'NC', '000900000001A', 'XX', 'Anterior')"));
            const QStringList antes = filas();
            sqlTienda(QStringLiteral("CREATE TRIGGER deja_filas ") + r.disparador);
            QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
            bool escrito = true;
            gDB().gCnn.clearStatementLog();
            {
                testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
                    cajas << c;
                    return int(prompt::vbIgnore);
                });
                testsupport::CajasEnTransaccion vigia;
                escrito = a.arma();
                EXPECT_EQ(vigia.abiertas, 0);
            }
            sqlTienda(QStringLiteral("DROP TRIGGER deja_filas"));
            l = gDB().gCnn.statementLog();
            EXPECT_FALSE(escrito);
            ASSERT_EQ(cajas.size(), 1);
            EXPECT_TRUE(cajas.first().texto.contains(QStringLiteral("Esta impresión no pudo borrar renglones de una impresión "
                                                                    "anterior de este equipo (")))
                << cajas.first().texto.toStdString();
            EXPECT_TRUE(cajas.first().texto.endsWith(QStringLiteral(" en la tabla AUX_MV_CPTE).")))
                << cajas.first().texto.toStdString();
            // Nothing written after the count, and the transaction rolled back: the rows as they were.
            const qsizetype j = l.indexOf(cuenta);
            ASSERT_GT(j, 0) << l.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(l.value(j - 1), a.borra);
            EXPECT_EQ(l.size(), j + 1) << l.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(enTransaccion());
            EXPECT_EQ(filas(), antes);
            // The next build, the rule gone: its own rows alone.
            EXPECT_TRUE(a.arma());
            EXPECT_EQ(filas(), propias);
        }
    }
}
