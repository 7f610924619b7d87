// The failure policy of the receipt print data with faults injected into the
// connection, answered through the scripted prompt, no box shown while the
// build's transaction is open; and every receipt and payment of the demo shop
// built without a single message.
#include "RecibosFixture.h"

#include <QRegularExpression>

#include "data/DB_Dll.h"
#include "data/RegistroZkErr.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/ado/Engine.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {
const QString kRecibo = QStringLiteral("000100000010X");

vb::ErrInfo error(long numero, const char* texto)
{
    return vb::ErrInfo{numero, QString::fromUtf8(texto), QString(), QString(), 0};
}
} // namespace

// The build is one transaction: a failure ends it, it is rolled back (the
// workstation keeps the rows it had: here none) and only then shown. Retry
// builds again, Omitir builds again without the failing statement, Anular
// leaves with nothing written. A statement that waited past its time for
// another program can only be built again: Omitir leaves too.
TEST_F(RecibosTest, FailuresAreSkippedSilentlyOrReportedAndAnsweredAsTheUserSays)
{
    struct Caso {
        const char* nombre;
        vb::ErrInfo falla;
        int veces;                 // consecutive failing saves from the second row on
        QList<int> respuestas;     // answers to the boxes, in order
        QStringList filas;
        bool formulas;             // the formula list was filled
        bool registro;             // a line went to ZKERR.LOG
    } casos[] = {
        {"sentencia rechazada", error(ado::err::CommandError, "Incorrect syntax near 'x'."), 1, {},
         {"Caja Pesos|100,00", "Caja Pesos|300,00"}, true, true},
        {"error 401", error(401, "No se puede mostrar un formulario no modal"), 1, {},
         {"Caja Pesos|100,00", "Caja Pesos|300,00"}, true, true},
        {"otro error, Reintentar", ado::FaultPlan::duplicateKey(), 1, {prompt::vbRetry},
         {"Caja Pesos|100,00", "Caja Pesos|200,00", "Caja Pesos|300,00"}, true, true},
        {"falla dos veces, Reintentar dos veces", ado::FaultPlan::duplicateKey(), 2, {prompt::vbRetry, prompt::vbRetry},
         {"Caja Pesos|100,00", "Caja Pesos|200,00", "Caja Pesos|300,00"}, true, true},
        {"otro error, Omitir", ado::FaultPlan::duplicateKey(), 1, {prompt::vbIgnore},
         {"Caja Pesos|100,00", "Caja Pesos|300,00"}, true, true},
        {"otro error, Anular", ado::FaultPlan::duplicateKey(), 1, {prompt::vbAbort}, {}, false, true},
        {"espera agotada, Reintentar", ado::FaultPlan::timeout(), 1, {prompt::vbRetry},
         {"Caja Pesos|100,00", "Caja Pesos|200,00", "Caja Pesos|300,00"}, true, true},
        {"espera agotada, Omitir", ado::FaultPlan::timeout(), 1, {prompt::vbIgnore}, {}, false, true},
    };
    for (int i = 1; i <= 3; ++i)
        asiento("CB", kRecibo, "EF01", QString::number(i * 100), "D");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ejecuta({QStringLiteral("DELETE FROM AUX_MV_CPTE")});
        testsupport::writeFile(dir_.file("ZKERR.LOG"), QByteArray());
        prompt::ScriptedPrompt sp;
        for (int r : c.respuestas)
            sp.expectMsgBox(zkerr::Mensaje(c.falla), r, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        testsupport::CajasEnTransaccion vigia;
        gDB().gCnn.faults().clear();
        gDB().gCnn.faults().failRange(2, 1 + c.veces, c.falla, ado::FaultPlan::Op::WriteBack);
        const QStringList formulas = genera("CB", kRecibo);
        gDB().gCnn.faults().clear();
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(vigia.abiertas, 0);
        for (const auto& s : sp.shown())
            EXPECT_EQ(s.title, " - GeneraAuxiliarRecibo_PagoCobranza Aviso al operador!!! - 2 ");
        EXPECT_EQ(filas("COLUMNA4, COLUMNA8"), c.filas);
        EXPECT_EQ(formulas.size(), c.formulas ? 13 : 1);
        const QString linea = zkerr();
        EXPECT_EQ(linea.contains(" - GeneraAuxiliarRecibo_PagoCobranza ") && linea.contains(zkerr::Mensaje(c.falla)),
                  c.registro)
            << linea.toStdString();
    }
}

// The shop refuses the deletion of the rows an earlier print left on the
// workstation (a rule of its print table, on every row or on one; also as a
// statement refused, which other failures of the build pass over without a
// box), or passes over them without a word (RAISE(IGNORE), on every row or
// on one: the rows left are counted right after the deletion): the receipt
// is never written beside them. One box, whatever the failure; Omitir and
// Anular leave with nothing written (the transaction rolled back, the
// formulas as passed: nothing is printed), Reintentar once the shop lets the
// rows go writes the receipt once, and so does the next build.
TEST_F(RecibosTest, TheOldRowsTheShopWillNotDeleteAreNeverPrintedWithTheNewOnes)
{
    for (int i = 1; i <= 3; ++i)
        asiento("CB", kRecibo, "EF01", QString::number(i * 100), "D");
    ejecuta({QStringLiteral("DELETE FROM AUX_MV_CPTE")});
    genera("CB", kRecibo);
    const QStringList recibo = filas("COLUMNA4, COLUMNA8");
    ASSERT_EQ(recibo, (QStringList{"Caja Pesos|100,00", "Caja Pesos|200,00", "Caja Pesos|300,00"}));
    const QString borra = QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'");
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'");
    const auto quedaron = [](int n) {
        return QStringLiteral("Esta impresión no pudo borrar renglones de una impresión anterior de este equipo (%1 en la "
                              "tabla AUX_MV_CPTE).")
            .arg(n);
    };
    const QString noBorra = QStringLiteral("Esta tienda no borra");
    struct Caso {
        const char* nombre;
        const char* regla;   // the shop's trigger; none: the statement refused through a fault plan
        QString palabras;    // what the box ends with
        int respuesta;
        bool libera;         // the shop lets the rows go at the box
    } casos[] = {
        {"every row refused, Omitir", "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'Esta tienda no borra'); END",
         noBorra, prompt::vbIgnore, false},
        {"one row refused, Omitir",
         "BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.COLUMNA8 = '200,00' BEGIN SELECT RAISE(ABORT, 'Esta tienda no borra'); END",
         noBorra, prompt::vbIgnore, false},
        {"every row refused, Anular", "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'Esta tienda no borra'); END",
         noBorra, prompt::vbAbort, false},
        {"the statement refused, Omitir", nullptr, noBorra, prompt::vbIgnore, false},
        {"every row passed over, Omitir", "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END", quedaron(3),
         prompt::vbIgnore, false},
        {"one row passed over, Omitir",
         "BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.COLUMNA8 = '200,00' BEGIN SELECT RAISE(IGNORE); END", quedaron(1),
         prompt::vbIgnore, false},
        {"every row passed over, Anular", "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END", quedaron(3),
         prompt::vbAbort, false},
        {"every row refused, Reintentar once the shop lets them go",
         "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'Esta tienda no borra'); END", noBorra, prompt::vbRetry, true},
        {"every row passed over, Reintentar once the shop lets them go",
         "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END", quedaron(3), prompt::vbRetry, true},
    };
    const vb::ErrInfo rechazada = testsupport::sentenciaRechazada(noBorra);
    // The shop's own rule, in the engine's SQL.
    const auto regla = [](const QString& sql) { gDB().gCnn.engine()->executeBound(sql, {}); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.regla)
            regla(QStringLiteral("CREATE TRIGGER no_borra ") + QLatin1String(c.regla));
        else
            gDB().gCnn.faults().failAt(1, rechazada, ado::FaultPlan::Op::Execute);
        QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
        QStringList formulas;
        {
            testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
                cajas << caja;
                if (c.libera)
                    regla(QStringLiteral("DROP TRIGGER IF EXISTS no_borra"));
                return c.respuesta;
            });
            testsupport::CajasEnTransaccion vigia;
            formulas = genera("CB", kRecibo);
            EXPECT_EQ(vigia.abiertas, 0);
        }
        gDB().gCnn.faults().clear();
        regla(QStringLiteral("DROP TRIGGER IF EXISTS no_borra"));
        ASSERT_EQ(cajas.size(), 1);
        EXPECT_TRUE(cajas.first().texto.endsWith(c.palabras)) << cajas.first().texto.toStdString();
        EXPECT_EQ(cajas.first().estilo, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        EXPECT_EQ(formulas.size(), c.libera ? 13 : 1);
        // Rows left are counted in the deletion's transaction, right after it, and end the build.
        const QStringList l = log();
        const qsizetype i = l.indexOf(borra);
        ASSERT_GE(i, 0) << l.join(QLatin1Char('\n')).toStdString();
        // (Reintentar builds again after that: its statements follow.)
        if (c.palabras == noBorra) {
            EXPECT_TRUE(c.libera || l.size() == i + 1);   // refused: nothing after it
        } else {
            EXPECT_EQ(l.value(i + 1), cuenta);
            EXPECT_TRUE(c.libera || l.size() == i + 2);   // rows left: nothing after the count
        }
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        // The receipt's rows once, never beside the earlier print's.
        EXPECT_EQ(filas("COLUMNA4, COLUMNA8"), recibo);
    }
    // The next build, with nothing in its way: the receipt once.
    EXPECT_EQ(genera("CB", kRecibo).size(), 13);
    EXPECT_EQ(filas("COLUMNA4, COLUMNA8"), recibo);
}

// A rule of the shop's print table passes over the receipt's rows as they
// are saved (RAISE(IGNORE), on every row or on one): the row saved is not in
// the table. Told as such, once, with the words the voucher's copy uses: a
// notice with no Retry (building again meets the same rule), nothing
// written (the transaction rolled back, the formulas as passed), never
// "No se encuentra la fila para actualizarla".
TEST_F(RecibosTest, RowsTheShopsTableDoesNotKeepAreToldAsSuch)
{
    for (int i = 1; i <= 3; ++i)
        asiento("CB", kRecibo, "EF01", QString::number(i * 100), "D");
    ejecuta({QStringLiteral("DELETE FROM AUX_MV_CPTE")});
    genera("CB", kRecibo);
    const QStringList recibo = filas("COLUMNA4, COLUMNA8");
    ASSERT_EQ(recibo.size(), 3);
    const auto regla = [](const QString& sql) { gDB().gCnn.engine()->executeBound(sql, {}); };
    struct Caso {
        const char* nombre;
        const char* regla;
    } casos[] = {
        {"every row", "BEFORE INSERT ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END"},
        {"one row", "BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.COLUMNA8 = '200,00' BEGIN SELECT RAISE(IGNORE); END"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        regla(QStringLiteral("CREATE TRIGGER no_guarda ") + QLatin1String(c.regla));
        QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
        QStringList formulas;
        {
            testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
                cajas << caja;
                return int(prompt::vbOK);
            });
            testsupport::CajasEnTransaccion vigia;
            formulas = genera("CB", kRecibo);
            EXPECT_EQ(vigia.abiertas, 0);
        }
        regla(QStringLiteral("DROP TRIGGER no_guarda"));
        ASSERT_EQ(cajas.size(), 1);
        EXPECT_TRUE(cajas.first().texto.endsWith(
            QStringLiteral("Una regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de esta impresión.")))
            << cajas.first().texto.toStdString();
        EXPECT_EQ(cajas.first().estilo, prompt::vbOKOnly + prompt::vbCritical);
        EXPECT_TRUE(cajas.first().titulo.contains(QLatin1String(" - GeneraAuxiliarRecibo_PagoCobranza Aviso al operador!!! - 2 ")));
        EXPECT_EQ(formulas.size(), 1);
        EXPECT_EQ(filas("COLUMNA4, COLUMNA8"), recibo);
        EXPECT_EQ(log().count(QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'")), 1);
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
    }
}

TEST_F(RecibosTest, EveryReceiptAndPaymentOfTheDemoBuildsItsPrintData)
{
    testsupport::ScratchDir demo;
    dbschema::DemoOptions opciones;
    opciones.dataFolder = demo.path();
    opciones.size = QStringLiteral("small");
    opciones.until = QDate(2024, 6, 30);
    dbschema::generateDemo(opciones);
    ReiniciaInstanciasDB();
    qputenv("KELO_DATADIR", demo.path().toUtf8());
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    base_ = demo.file("demo/DEMO.db");

    const QStringList vouchers = testsupport::filasDe(
        demo.file("demo/DEMO.db"),
        "SELECT TC, IDCOMPROBANTE FROM V_MV_CPTE WHERE TC IN ('CB', 'CBCT', 'CBFP', 'PG', 'PGFP', 'OPG') ORDER BY ID");
    int conMedios = 0, conAplicados = 0, pagos = 0;
    for (const QString& v : vouchers) {
        SCOPED_TRACE(v.toStdString());
        const QString tc = v.section('|', 0, 0), clave = v.section('|', 1, 1);
        const QStringList formulas = genera(tc, clave, QString(), 12);
        const QStringList lineas = filas("COLUMNA2, COLUMNA4, COLUMNA8");
        if (lineas.isEmpty())
            continue;
        EXPECT_EQ(formulas.size(), 13);
        EXPECT_GE(lineas.size(), 12);
        conMedios += lineas.filter(QRegularExpression("^[^|]*\\|[^N|][^|]*\\|")).isEmpty() ? 0 : 1;
        conAplicados += lineas.filter(QRegularExpression("^(FC|FCC|ND) \\d{4}-\\d{8} [A-Z]\\|")).isEmpty() ? 0 : 1;
        pagos += tc.startsWith("CB") ? 0 : 1;
    }
    EXPECT_GE(conMedios, 8);
    EXPECT_GE(conAplicados, 8);
    EXPECT_GE(pagos, 3);
}
