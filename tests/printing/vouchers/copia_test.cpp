// The copy of a voucher's print rows into the shop, on the embedded engine
// (the rows are built apart and copied in one short transaction), met by the
// shop's own rules as the build in the shop meets them. A row of the copy
// refused (a trigger of the shop's own print table): the box is asked of the
// step of the build that wrote it, once: Ignore leaves out that step alone,
// Abort writes nothing, Retry tries again. Rows the shop's table did not keep
// are told once. The copy refused as a whole (another program holding the
// shop past the wait, a full disk): one Spanish box, nothing half-written,
// and no rows that could be printed as the voucher's unless they are all
// there.
#include "ImpresionFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>

#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/CarpetaLimitada.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kFc = QStringLiteral("000100001234A");
const QString kColumnas = QStringLiteral("TIPO, COLUMNA2, SECCION, COLUMNA1, ENCABEZADO, PIEDEPAGINA, IMPORTEENLETRAS");
const QString kRechazo = QStringLiteral("Esta tienda no acepta el renglón del Item 1");
const QString kAnterior = QStringLiteral("0009");

class CopiaRechazada : public ImpresionTest {
protected:
    void SetUp() override
    {
        ImpresionTest::SetUp();
        temp_.emplace("TEMP", registro_.path());
        cfg(QStringLiteral("PrintLogo_FC_NC_ND"), QStringLiteral("NO"));
        cabecera(QStringLiteral("FC"), kFc, 1210.5);
        for (int i = 1; i <= 4; ++i)
            item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL"),
                 QStringLiteral("'%1', 'Item %2', %2, 10, %3").arg(QString::number(i).rightJustified(25)).arg(i).arg(i * 10));
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Entrega en obra"));
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("PP"), QStringLiteral("Gracias"));
        imprime(QStringLiteral("FC"), kFc);
        completo_ = filas(kColumnas);
        ASSERT_EQ(filas(QStringLiteral("COLUMNA2"), QStringLiteral("TIPO = 'IN'")),
                  (QStringList{"Item 1", "Item 2", "Item 3", "Item 4"}));
        ASSERT_EQ(completo_.filter(QRegularExpression(QStringLiteral("^\\|"))).size(), 2);   // the header and the footer rows
    }
    void TearDown() override
    {
        temp_.reset();
        ImpresionTest::TearDown();
    }

    // The rows an earlier voucher left on this workstation.
    void filaAnterior()
    {
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '%2', 'IN')")
                .arg(clave(), kAnterior));
    }
    // The shop's own print table refuses the row of the voucher's first item
    // (RAISE(`como`, `palabras`): ABORT undoes its statement, ROLLBACK the
    // whole transaction).
    static void rechazaPrimerItem(bool si, const char* como = "ABORT", const QString& palabras = kRechazo)
    {
        if (si)
            crudo(QStringLiteral("CREATE TRIGGER main.rechaza_item_1 BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND "
                                 "NEW.COLUMNA2 = 'Item 1' BEGIN SELECT RAISE(%1, '%2'); END")
                      .arg(QLatin1String(como), palabras));
        else
            crudo(QStringLiteral("DROP TRIGGER IF EXISTS main.rechaza_item_1"));
    }

    // Builds the voucher as the printing road asks for it, each box answered
    // by `responde` (none shown while a transaction is open); whether the
    // builder says the rows were written.
    bool arma(const std::function<int(const Usuario::Caja&)>& responde, bool noBorrar = false)
    {
        cajas_.clear();
        bool escrito = false;
        {
            Usuario usuario([&](const Usuario::Caja& c) {
                cajas_ << c;
                return responde(c);
            });
            testsupport::CajasEnTransaccion vigia;
            gDB().gCnn.clearStatementLog();
            QString tc = QStringLiteral("FC");
            escrito = GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12, 1), QStringLiteral("0"), 3, QString(),
                                                 QString(), QString(), QString(), QString(), QString(), QString(), noBorrar);
            EXPECT_EQ(vigia.abiertas, 0);
        }
        // Nothing of the build is left behind: no transaction, no temporary table.
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        EXPECT_EQ(impresion::ArmadoAparte::actual(), nullptr);
        EXPECT_EQ(crudo(QStringLiteral("SELECT group_concat(name) FROM temp.sqlite_master WHERE name NOT LIKE 'sqlite!_%' "
                                       "ESCAPE '!'")),
                  QVariant());
        return escrito;
    }
    // The rows of the earlier voucher, untouched.
    QStringList anteriores() const { return QStringList{QStringLiteral("IN|NULL|NULL|NULL|NULL|NULL|NULL")}; }
    // The build's deletion of the workstation's rows: one for each build.
    QString borrado() const { return QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = '%1' ").arg(clave()); }

    QStringList completo_;
    QList<Usuario::Caja> cajas_;
    testsupport::ScratchDir registro_;
    std::optional<testsupport::EnvScope> temp_;
};

} // namespace

// A row of the copy refused by the shop (a trigger of its print table refuses
// the first item's row): one box, asked of that row's statement, after
// which Ignore writes every other row of the voucher, Abort none, and Retry
// tries it again (here once the shop accepts it).
TEST_F(CopiaRechazada, ARowTheShopRefusesIsAskedOfItsStatementAlone)
{
    struct Caso {
        const char* que;
        int respuesta;
        bool escrito;
        std::function<QStringList(const QStringList&)> filas;   // from the whole build's
    };
    const Caso casos[] = {
        {"Ignorar", prompt::vbIgnore, true,
         [](QStringList todas) {
             todas.removeIf([](const QString& f) { return f.startsWith(QLatin1String("IN|Item 1|")); });
             return todas;
         }},
        {"Anular", prompt::vbAbort, false, [this](const QStringList&) { return anteriores(); }},
        {"Reintentar, once the shop accepts the row", prompt::vbRetry, true, [](const QStringList& todas) { return todas; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        filaAnterior();
        rechazaPrimerItem(true);
        const bool escrito = arma([&](const Usuario::Caja&) {
            if (c.respuesta == prompt::vbRetry)
                rechazaPrimerItem(false);
            return c.respuesta;
        });
        rechazaPrimerItem(false);
        ASSERT_EQ(cajas_.size(), 1);
        EXPECT_TRUE(cajas_.at(0).texto.endsWith(kRechazo)) << cajas_.at(0).texto.toStdString();
        EXPECT_TRUE(cajas_.at(0).titulo.contains(QLatin1String("GeneraAuxiliarComprobantes")));
        EXPECT_EQ(cajas_.at(0).estilo, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        EXPECT_EQ(escrito, c.escrito);
        EXPECT_EQ(filas(kColumnas), c.filas(completo_));
    }
    // Item rows and header rows by name, after Ignore.
    filaAnterior();
    rechazaPrimerItem(true);
    EXPECT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbIgnore); }));
    rechazaPrimerItem(false);
    EXPECT_EQ(cajas_.size(), 1);
    EXPECT_EQ(filas(QStringLiteral("COLUMNA2"), QStringLiteral("TIPO = 'IN'")), (QStringList{"Item 2", "Item 3", "Item 4"}));
    EXPECT_EQ(filas(QStringLiteral("ENCABEZADO, PIEDEPAGINA"), QStringLiteral("TIPO = ''")),
              (QStringList{"Entrega en obra|NULL", "Entrega en obra|Gracias"}));
    // With nothing refused the copy is whole again.
    filaAnterior();
    EXPECT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbAbort); }));
    EXPECT_TRUE(cajas_.isEmpty());
    EXPECT_EQ(filas(kColumnas), completo_);
}

// Whatever write of the copy the shop refuses is asked of the step of the
// build that made it, once per step, and Ignore goes on without that step
// alone: the picture row of the voucher; the rows kept from before (a build
// that keeps them) that the build changes, each statement that changes them
// asked in turn. (The deletion of an earlier print's rows cannot be gone on
// without: see TheOldRowsTheShopWillNotDeleteAreNeverPrintedWithTheNewOnes.) Nothing of
// the build is left behind, and no box is shown while a transaction is open.
TEST_F(CopiaRechazada, EachWriteTheShopRefusesIsAskedOfTheStepThatMadeIt)
{
    struct Caso {
        const char* que;
        const char* disparador;   // the shop's rule: a trigger (raising "No" when no body is given)
        bool noBorrar;
        std::function<void()> comprueba;
    };
    const QString imagenes = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc);
    const Caso casos[] = {
        {"the picture row", "BEFORE INSERT ON AUX_MV_CPTEQR", false,
         [&] {
             EXPECT_EQ(cajas_.size(), 1);
             EXPECT_EQ(filas(kColumnas), completo_);
             EXPECT_EQ(consulta(imagenes), QStringList{"0"});
         }},
        // A rule that fails its statement midway, where what the statement
        // did before stays (FAIL), and only once: nothing of that stretch
        // of the copy stays twice.
        {"a row refused once, by a rule that keeps what its statement did before", "BEFORE INSERT ON AUX_MV_CPTE WHEN "
         "NEW.COLUMNA2 = 'Item 3' AND NOT EXISTS (SELECT 1 FROM prueba_vez) BEGIN INSERT INTO prueba_vez VALUES (1); SELECT "
         "RAISE(FAIL, 'No'); END",
         false,
         [&] {
             EXPECT_EQ(cajas_.size(), 1);
             QStringList sinItem3 = completo_;
             sinItem3.removeIf([](const QString& f) { return f.startsWith(QLatin1String("IN|Item 3|")); });
             EXPECT_EQ(filas(kColumnas), sinItem3);
         }},
        {"the rows kept from before, changed", "BEFORE UPDATE ON AUX_MV_CPTE", true,
         [&] {
             // Once: the same refusal met by the other statements that
             // write into all of the voucher's rows (the amount in words, the
             // header text, the payment terms) is gone on without unasked.
             EXPECT_EQ(cajas_.size(), 1);
             // The kept rows as they were (above); the voucher's rows after them.
             const QStringList todas = filas(kColumnas);
             ASSERT_EQ(todas.size(), 1 + 2 * completo_.size());
             EXPECT_EQ(todas.mid(1 + completo_.size()).filter(QStringLiteral("|Item ")).size(), 4);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        filaAnterior();
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTEQR"));
        // A build that keeps the rows finds the earlier voucher's and this one's.
        if (c.noBorrar)
            ASSERT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbAbort); }, true));
        const QStringList antes = filas(QStringLiteral("*"));
        const QString disparador = QLatin1String(c.disparador);
        crudo(QStringLiteral("CREATE TABLE IF NOT EXISTS main.prueba_vez (n INTEGER)"));
        crudo(QStringLiteral("CREATE TRIGGER main.rechaza ")
              + (disparador.contains(QLatin1String(" BEGIN ")) ? disparador
                                                                : disparador + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'No'); END")));
        const bool escrito = arma([](const Usuario::Caja&) { return int(prompt::vbIgnore); }, c.noBorrar);
        crudo(QStringLiteral("DROP TRIGGER main.rechaza"));
        EXPECT_TRUE(escrito);
        for (const Usuario::Caja& caja : std::as_const(cajas_))
            EXPECT_TRUE(caja.texto.endsWith(QLatin1String("No"))) << caja.texto.toStdString();
        if (c.noBorrar)
            EXPECT_EQ(filas(QStringLiteral("*")).mid(0, antes.size()), antes);
        c.comprueba();
    }
}

// The copy refused as a whole: another program reads the shop past the wait
// while the copy is to be committed, or the shop's disk is full when the
// copy writes. One box, in Spanish, saying why; Ignore and Abort leave the
// workstation's rows as they were (the builder says nothing was written, so
// nothing is printed as this voucher), Retry once the cause is gone writes
// the voucher whole.
TEST_F(CopiaRechazada, TheCopyRefusedAsAWholeIsOneBoxAndNothingHalfWritten)
{
    const QString base = dir_.file(QStringLiteral("demo/DEMO.db"));
    testsupport::EsperaDeBloqueo espera(300);
    for (const int respuesta : {int(prompt::vbIgnore), int(prompt::vbAbort), int(prompt::vbRetry)}) {
        SCOPED_TRACE(respuesta);
        filaAnterior();
        testsupport::BloqueoAjeno lector(base, testsupport::BloqueoAjeno::Lectura);
        const bool escrito = arma([&](const Usuario::Caja&) {
            lector.libera();
            return respuesta;
        });
        ASSERT_EQ(cajas_.size(), 1);
        EXPECT_TRUE(cajas_.at(0).texto.endsWith(QString::fromUtf8(testsupport::kDatosEnUso))) << cajas_.at(0).texto.toStdString();
        EXPECT_EQ(escrito, respuesta == prompt::vbRetry);
        EXPECT_EQ(filas(kColumnas), respuesta == prompt::vbRetry ? completo_ : anteriores());
    }
}

TEST_F(CopiaRechazada, AFullDiskWhileTheCopyWritesIsOneBoxAndNothingHalfWritten)
{
    testsupport::CarpetaChica chica(4096);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    // The shop on that small disk.
    filaAnterior();
    ReiniciaInstanciasDB();
    ASSERT_TRUE(QDir().mkpath(chica.file(QStringLiteral("demo"))));
    ASSERT_TRUE(QFile::copy(dir_.file(QStringLiteral("demo/DEMO.db")), chica.file(QStringLiteral("demo/DEMO.db"))));
    {
        const testsupport::EnvScope datos("KELO_DATADIR", chica.path());
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = QStringLiteral("PUESTO1|ANA");
        for (const int respuesta : {int(prompt::vbIgnore), int(prompt::vbAbort), int(prompt::vbRetry)}) {
            SCOPED_TRACE(respuesta);
            filaAnterior();
            chica.llena(0);
            const bool escrito = arma([&](const Usuario::Caja&) {
                QFile::remove(chica.file(QStringLiteral(".relleno")));
                return respuesta;
            });
            QFile::remove(chica.file(QStringLiteral(".relleno")));
            ASSERT_EQ(cajas_.size(), 1);
            EXPECT_TRUE(cajas_.at(0).texto.endsWith(QStringLiteral("no queda lugar en el disco.")))
                << cajas_.at(0).texto.toStdString();
            EXPECT_EQ(escrito, respuesta == prompt::vbRetry);
            EXPECT_EQ(filas(kColumnas), respuesta == prompt::vbRetry ? completo_ : anteriores());
        }
        ReiniciaInstanciasDB();
    }
}

// The shop refuses the deletion of the rows an earlier print left on this
// workstation (a rule of its print table, on every row or on one of them):
// the voucher is never written beside them, whatever the answer. One box,
// with the shop's words, asked again on Retry while the rule stands; Ignore
// and Abort leave with nothing written (the builder says so: nothing is
// printed, and inside a print the user is told it was not printed); Retry
// once the shop lets the rows go writes the voucher once.
TEST_F(CopiaRechazada, TheOldRowsTheShopWillNotDeleteAreNeverPrintedWithTheNewOnes)
{
    struct Regla {
        const char* que;
        const char* disparador;
        QString palabras;   // how the box ends
    };
    const QString noSeBorra = QStringLiteral("No se borra");
    const Regla reglas[] = {
        {"every row", "BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'No se borra'); END", noSeBorra},
        {"one row", "BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.COLUMNA2 = 'Item 3' BEGIN SELECT RAISE(ABORT, 'No se borra'); END",
         noSeBorra},
        // Passed over without a word: the statement goes through, the row stays.
        {"one row passed over", "BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.COLUMNA2 = 'Item 3' BEGIN SELECT RAISE(IGNORE); END",
         QStringLiteral("Esta impresión no pudo borrar renglones de una impresión anterior de este equipo (1 en la tabla "
                        "AUX_MV_CPTE).")},
    };
    struct Caso {
        const char* que;
        QList<int> respuestas;   // in turn, one a box
        bool libera;             // the shop lets the rows go at the last box
        bool escrito;
    };
    const Caso casos[] = {
        {"Ignorar", {prompt::vbIgnore}, false, false},
        {"Anular", {prompt::vbAbort}, false, false},
        {"Reintentar while the rule stands, then Ignorar", {prompt::vbRetry, prompt::vbIgnore}, false, false},
        {"Reintentar once the shop lets the rows go", {prompt::vbRetry}, true, true},
    };
    // The earlier print is this voucher's own (the fixture printed it): printed twice, its rows twice.
    for (const Regla& r : reglas) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(r.que) + ", " + c.que);
            ASSERT_EQ(filas(kColumnas), completo_);
            crudo(QStringLiteral("CREATE TRIGGER main.no_borra ") + QLatin1String(r.disparador));
            int n = 0;
            const bool escrito = arma([&](const Usuario::Caja&) {
                const int respuesta = c.respuestas.value(n++, prompt::vbAbort);
                if (c.libera && n == c.respuestas.size())
                    crudo(QStringLiteral("DROP TRIGGER main.no_borra"));
                return respuesta;
            });
            crudo(QStringLiteral("DROP TRIGGER IF EXISTS main.no_borra"));
            EXPECT_EQ(cajas_.size(), c.respuestas.size());
            for (const Usuario::Caja& caja : std::as_const(cajas_)) {
                EXPECT_TRUE(caja.texto.endsWith(r.palabras)) << caja.texto.toStdString();
                EXPECT_TRUE(caja.titulo.contains(QLatin1String("GeneraAuxiliarComprobantes")));
                EXPECT_EQ(caja.estilo, prompt::vbAbortRetryIgnore + prompt::vbCritical);
            }
            EXPECT_EQ(escrito, c.escrito);
            // The voucher's rows once, never beside the earlier print's.
            EXPECT_EQ(filas(kColumnas), completo_);
            EXPECT_EQ(filas(QStringLiteral("COLUMNA2"), QStringLiteral("TIPO = 'IN'")),
                      (QStringList{"Item 1", "Item 2", "Item 3", "Item 4"}));
        }
    }
}

namespace {

const QString kUnItem = QStringLiteral("000100001235A");

// The state of the shop's sequence of AUX_MV_CPTE a reprint meets.
enum class Secuencia {
    Adelante,   // as the shop keeps it: past every row (AUTOINCREMENT)
    Quitada,    // its row removed (sqlite_sequence): the next number is the highest left's next
};

const char* nombreDe(Secuencia s)
{
    return s == Secuencia::Adelante ? "the sequence past every row" : "the sequence removed";
}

} // namespace

// The shop allows one item row per workstation (a partial UNIQUE index of its
// print table). A voucher of one item printed again (its earlier rows on the
// workstation) goes through without a box and holds its item row, as the
// build in the shop leaves it: the old rows go before the new ones are
// written, whatever the state of the shop's sequence.
TEST_F(CopiaRechazada, AReprintUnderAOneItemRowPerWorkstationRuleGoesThrough)
{
    cabecera(QStringLiteral("FC"), kUnItem, 10);
    item(QStringLiteral("FC"), kUnItem, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL"),
         QStringLiteral("'%1', 'Unico', 1, 10, 10").arg(QStringLiteral("1").rightJustified(25)));
    sql(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
    crudo(QStringLiteral("CREATE UNIQUE INDEX main.un_item_por_equipo ON AUX_MV_CPTE (USUARIO) WHERE TIPO = 'IN'"));
    imprime(QStringLiteral("FC"), kUnItem);
    const QStringList una = filas(kColumnas);
    ASSERT_EQ(filas(QStringLiteral("COLUMNA2"), QStringLiteral("TIPO = 'IN'")), QStringList{"Unico"});
    for (const Secuencia secuencia : {Secuencia::Adelante, Secuencia::Quitada}) {
        SCOPED_TRACE(nombreDe(secuencia));
        if (secuencia == Secuencia::Quitada)
            crudo(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = 'AUX_MV_CPTE'"));
        cajas_.clear();
        bool escrito = false;
        {
            Usuario usuario([&](const Usuario::Caja& c) {
                cajas_ << c;
                return int(prompt::vbIgnore);
            });
            QString tc = QStringLiteral("FC");
            escrito = GeneraAuxiliarComprobantes(tc, kUnItem.left(4), kUnItem.mid(4, 8), kUnItem.mid(12, 1), QStringLiteral("0"), 3);
        }
        EXPECT_TRUE(escrito);
        EXPECT_TRUE(cajas_.isEmpty()) << (cajas_.isEmpty() ? std::string() : cajas_.first().texto.toStdString());
        EXPECT_EQ(filas(kColumnas), una);
        EXPECT_EQ(filas(QStringLiteral("COLUMNA2"), QStringLiteral("TIPO = 'IN'")), QStringList{"Unico"});
    }
}

// The shop keeps a tally of each workstation's print rows in a table of its
// own, by a pair of triggers of its print table (a row added adds one, the
// workstation's rows deleted take its tally away). After a reprint its table
// holds one row for each of the voucher's rows, as after the build in the
// shop, whatever the state of the shop's sequence.
TEST_F(CopiaRechazada, AReprintLeavesTheShopsOwnDeleteInsertTriggerPairWhereTheBuildInTheShopLeavesIt)
{
    crudo(QStringLiteral("CREATE TABLE main.cuenta_filas (usuario TEXT)"));
    crudo(QStringLiteral("CREATE TRIGGER main.cuenta_alta AFTER INSERT ON AUX_MV_CPTE BEGIN INSERT INTO cuenta_filas VALUES "
                         "(NEW.USUARIO); END"));
    crudo(QStringLiteral("CREATE TRIGGER main.cuenta_baja AFTER DELETE ON AUX_MV_CPTE BEGIN DELETE FROM cuenta_filas WHERE usuario = "
                         "OLD.USUARIO; END"));
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM cuenta_filas WHERE usuario = '%1'").arg(clave());
    // The first print on a workstation without rows, the tally made by it.
    sql(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
    imprime(QStringLiteral("FC"), kFc);
    ASSERT_EQ(filas(kColumnas), completo_);
    ASSERT_EQ(consulta(cuenta), QStringList{QString::number(completo_.size())});
    for (const Secuencia secuencia : {Secuencia::Adelante, Secuencia::Quitada}) {
        SCOPED_TRACE(nombreDe(secuencia));
        if (secuencia == Secuencia::Quitada)
            crudo(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = 'AUX_MV_CPTE'"));
        EXPECT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbAbort); }));
        EXPECT_TRUE(cajas_.isEmpty());
        EXPECT_EQ(filas(kColumnas), completo_);
        EXPECT_EQ(consulta(cuenta), QStringList{QString::number(completo_.size())});
    }
}

// A rule of the shop that undoes the whole transaction (RAISE(ROLLBACK))
// refuses a row of the copy: the box tells the shop's words (the savepoint
// the copy was in went with the transaction, and none is tried), and the
// build ends as a lost transaction does: Retry builds again, any other
// answer leaves with nothing written.
TEST_F(CopiaRechazada, ARuleThatRollsTheTransactionBackIsToldInTheShopsWords)
{
    const QString palabras = QStringLiteral("Esta tienda deshace todo ante el Item 1");
    const auto regla = [&](bool si) { rechazaPrimerItem(si, "ROLLBACK", palabras); };
    for (const int respuesta : {int(prompt::vbIgnore), int(prompt::vbAbort), int(prompt::vbRetry)}) {
        SCOPED_TRACE(respuesta);
        filaAnterior();
        regla(true);
        const bool escrito = arma([&](const Usuario::Caja&) {
            regla(false);
            return respuesta;
        });
        regla(false);
        ASSERT_EQ(cajas_.size(), 1);
        EXPECT_TRUE(cajas_.at(0).texto.endsWith(palabras)) << cajas_.at(0).texto.toStdString();
        EXPECT_FALSE(cajas_.at(0).texto.contains(QLatin1String("savepoint"))) << cajas_.at(0).texto.toStdString();
        EXPECT_EQ(escrito, respuesta == prompt::vbRetry);
        EXPECT_EQ(filas(kColumnas), respuesta == prompt::vbRetry ? completo_ : anteriores());
    }
}

// The last round's rule: the shop refuses an item row that carries the
// amount in words (a BEFORE INSERT rule on a value a later step of the build
// fills in with an UPDATE). The build in the shop never meets it, and neither
// does the copy, which inserts each row as the step that inserted it left it
// and fills the amount in afterwards: every row as the build in the shop
// leaves it, the amount in words on each, in their order, with no box and one
// build. Where the shop itself refuses that later step (a BEFORE UPDATE rule
// on the amount of one item), the box is asked of that step once, and Ignore
// leaves it out: every row, none with the amount, as the build in the shop
// leaves them when its UPDATE is refused.
TEST_F(CopiaRechazada, AValueALaterStepWroteIsWrittenAsTheBuildInTheShopWritesIt)
{
    const QString sinLetras = QStringLiteral("TIPO, COLUMNA2, SECCION, COLUMNA1, ENCABEZADO, PIEDEPAGINA");
    const QStringList completoSinLetras = filas(sinLetras);
    const QStringList conLetras = filas(QStringLiteral("IMPORTEENLETRAS IS NOT NULL"));
    ASSERT_EQ(filas(QStringLiteral("IMPORTEENLETRAS IS NOT NULL"), QStringLiteral("TIPO = 'IN'")),
              (QStringList{"1", "1", "1", "1"}));
    ASSERT_EQ(conLetras.count(QStringLiteral("1")), conLetras.size());
    crudo(QStringLiteral("CREATE TRIGGER main.sin_letras_en_items BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND "
                         "NEW.IMPORTEENLETRAS IS NOT NULL BEGIN SELECT RAISE(ABORT, 'Sin importe en letras en los items'); END"));
    const QString palabras = QStringLiteral("Esta tienda no cambia el importe en letras del Item 2");
    struct Caso {
        const char* que;
        bool reglaDeCambio;   // the shop refuses the amount's UPDATE of Item 2 too
    };
    for (const Caso& c : {Caso{"the rule on the insert alone", false}, Caso{"the amount's change refused too", true}}) {
        SCOPED_TRACE(c.que);
        if (c.reglaDeCambio)
            crudo(QStringLiteral("CREATE TRIGGER main.sin_cambio_de_letras BEFORE UPDATE OF IMPORTEENLETRAS ON AUX_MV_CPTE WHEN "
                                 "NEW.COLUMNA2 = 'Item 2' BEGIN SELECT RAISE(ABORT, '%1'); END")
                      .arg(palabras));
        filaAnterior();
        const bool escrito = arma([](const Usuario::Caja&) { return int(prompt::vbIgnore); });
        crudo(QStringLiteral("DROP TRIGGER IF EXISTS main.sin_cambio_de_letras"));
        EXPECT_TRUE(escrito);
        if (!c.reglaDeCambio) {
            EXPECT_TRUE(cajas_.isEmpty());
            EXPECT_EQ(filas(kColumnas), completo_);
            EXPECT_EQ(log().count(borrado()), 1);
            continue;
        }
        ASSERT_EQ(cajas_.size(), 1);
        EXPECT_TRUE(cajas_.at(0).texto.endsWith(palabras)) << cajas_.at(0).texto.toStdString();
        // The voucher's rows, its item rows too, as they were but for the amount in words.
        EXPECT_EQ(filas(sinLetras), completoSinLetras);
        EXPECT_EQ(filas(QStringLiteral("count(*)"), QStringLiteral("IMPORTEENLETRAS IS NOT NULL")), QStringList{"0"});
    }
    crudo(QStringLiteral("DROP TRIGGER main.sin_letras_en_items"));
}

// A rule of the shop's print table that acts on a row as it is inserted or
// changed meets the copy as it meets the build in the shop, which inserts
// each row as its inserting step leaves it and then sets, by UPDATE, the
// amount in words and the header text into all the voucher's rows:
// - a rule that passes over, or changes, a finished row never fires: the
//   voucher is written whole, with no box and one build;
// - a value a trigger of the shop writes on the insert is written over by
//   the later step, as there (also where that step sets the value the row
//   already had: the header row's own header text), and rows of another
//   workstation a trigger writes among the print's are not the print's;
// - a rule on the changes alone refuses the change, as there: one box, asked
//   of that step, and Ignore leaves its values out;
// - a value a rule sets or changes, on the insert or on a later change, or a
//   change a rule passes over, is printed as the shop's table holds it, as
//   the build in the shop leaves it: no box;
// - rows the shop's table did not keep (passed over, taken away) or a row
//   added under the key are told, once, in the copy's own transaction: a
//   notice with no Retry (building again meets the same rule), nothing
//   written, the builder says so, and nothing built again.
TEST_F(CopiaRechazada, TheShopsRulesMeetTheRowsAsTheBuildInTheShopWritesThem)
{
    enum class Queda { Entero, ComoLaTienda, Preguntado, Avisado };
    struct Caso {
        const char* que;
        QString regla;   // the shop's trigger, after "CREATE TRIGGER main.regla "
        Queda queda;
        // ComoLaTienda: what the rows show of the rule.
        std::function<void()> comprueba = nullptr;
    };
    const auto precios = [this](const QString& tipo) { return filas(QStringLiteral("COLUMNA5"), QStringLiteral("TIPO = '%1'").arg(tipo)); };
    const QString alta = QStringLiteral("AFTER INSERT ON AUX_MV_CPTE ");
    const Caso casos[] = {
        {"a finished item row passed over",
         QStringLiteral("BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.IMPORTEENLETRAS IS NOT NULL BEGIN SELECT "
                        "RAISE(IGNORE); END"),
         Queda::Entero},
        {"the amount in words written on the insert",
         alta + QStringLiteral("BEGIN UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = '(SIN LETRAS)' WHERE ID = NEW.ID; END"), Queda::Entero},
        {"the header text written on the insert",
         alta + QStringLiteral("BEGIN UPDATE AUX_MV_CPTE SET ENCABEZADO = '(SIN ENCABEZADO)' WHERE ID = NEW.ID; END"),
         Queda::Entero},
        {"a row of another workstation written beside each item row",
         alta + QStringLiteral("WHEN NEW.TIPO = 'IN' BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TIPO) VALUES ('OTRO|EQUIPO', 'IN'); END"),
         Queda::Entero},
        {"the amount in words refused on the change",
         QStringLiteral("BEFORE UPDATE OF IMPORTEENLETRAS ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'No se cambia el importe'); END"),
         Queda::Preguntado},
        {"every item row passed over",
         QStringLiteral("BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN SELECT RAISE(IGNORE); END"), Queda::Avisado},
        {"an item row taken away",
         alta + QStringLiteral("WHEN NEW.COLUMNA2 = 'Item 3' BEGIN DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID; END"), Queda::Avisado},
        {"a row added", alta + QStringLiteral("WHEN NEW.PIEDEPAGINA IS NOT NULL BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TIPO) VALUES "
                                              "(NEW.USUARIO, 'ZZ'); END"),
         Queda::Avisado},
        {"a value no later step writes, changed on the insert",
         alta + QStringLiteral("WHEN NEW.TIPO = 'IN' BEGIN UPDATE AUX_MV_CPTE SET COLUMNA5 = 'x' WHERE ID = NEW.ID; END"),
         Queda::ComoLaTienda,
         [&] {
             EXPECT_EQ(filas(kColumnas), completo_);
             EXPECT_EQ(precios(QStringLiteral("IN")), (QStringList{"x", "x", "x", "x"}));
         }},
        {"the amount in words of the item rows passed over on the change",
         QStringLiteral("BEFORE UPDATE OF IMPORTEENLETRAS ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN SELECT RAISE(IGNORE); END"),
         Queda::ComoLaTienda,
         [&] {
             QStringList sinLetras;
             for (const QString& f : completo_)
                 sinLetras << f.left(f.lastIndexOf(QLatin1Char('|')));
             EXPECT_EQ(filas(QStringLiteral("TIPO, COLUMNA2, SECCION, COLUMNA1, ENCABEZADO, PIEDEPAGINA")), sinLetras);
             EXPECT_EQ(filas(QStringLiteral("IMPORTEENLETRAS"), QStringLiteral("TIPO = 'IN'")),
                       (QStringList{"NULL", "NULL", "NULL", "NULL"}));
             EXPECT_EQ(filas(QStringLiteral("count(*)"), QStringLiteral("TIPO <> 'IN' AND IMPORTEENLETRAS IS NULL")), QStringList{"0"});
             EXPECT_EQ(filas(QStringLiteral("count(*)")), QStringList{QString::number(completo_.size())});
         }},
        {"a value changed with the amount in words",
         QStringLiteral("AFTER UPDATE OF IMPORTEENLETRAS ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET COLUMNA5 = 'x' WHERE ID = "
                        "NEW.ID; END"),
         Queda::ComoLaTienda,
         [&] {
             EXPECT_EQ(filas(kColumnas), completo_);
             EXPECT_EQ(filas(QStringLiteral("count(*)"), QStringLiteral("COLUMNA5 IS NOT 'x'")), QStringList{"0"});
         }},
    };
    const QStringList sinLetras = [&] {
        QStringList l;
        for (QString f : completo_)
            l << f.left(f.lastIndexOf(QLatin1Char('|'))) + QStringLiteral("|NULL");
        return l;
    }();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        filaAnterior();
        crudo(QStringLiteral("CREATE TRIGGER main.regla ") + c.regla);
        const bool escrito = arma([](const Usuario::Caja&) { return int(prompt::vbIgnore); });
        const qsizetype armados = log().count(borrado());   // builds made
        crudo(QStringLiteral("DROP TRIGGER main.regla"));
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTE WHERE USUARIO = 'OTRO|EQUIPO'"));
        switch (c.queda) {
        case Queda::Entero:
            EXPECT_TRUE(cajas_.isEmpty()) << (cajas_.isEmpty() ? std::string() : cajas_.first().texto.toStdString());
            EXPECT_TRUE(escrito);
            EXPECT_EQ(filas(kColumnas), completo_);
            EXPECT_EQ(armados, 1);
            break;
        case Queda::ComoLaTienda:
            EXPECT_TRUE(cajas_.isEmpty()) << (cajas_.isEmpty() ? std::string() : cajas_.first().texto.toStdString());
            EXPECT_TRUE(escrito);
            EXPECT_EQ(armados, 1);
            c.comprueba();
            break;
        case Queda::Preguntado:
            ASSERT_EQ(cajas_.size(), 1);
            EXPECT_TRUE(cajas_.at(0).texto.endsWith(QLatin1String("No se cambia el importe"))) << cajas_.at(0).texto.toStdString();
            EXPECT_EQ(cajas_.at(0).estilo, prompt::vbAbortRetryIgnore + prompt::vbCritical);
            EXPECT_TRUE(escrito);
            EXPECT_EQ(filas(kColumnas), sinLetras);
            EXPECT_EQ(armados, 2);   // Ignore: built again without that step
            break;
        case Queda::Avisado:
            ASSERT_EQ(cajas_.size(), 1);
            EXPECT_TRUE(cajas_.at(0).texto.endsWith(
                QStringLiteral("Una regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de esta impresión.")))
                << cajas_.at(0).texto.toStdString();
            EXPECT_TRUE(cajas_.at(0).titulo.contains(QLatin1String("GeneraAuxiliarComprobantes")));
            EXPECT_EQ(cajas_.at(0).estilo, prompt::vbOKOnly + prompt::vbCritical);
            EXPECT_FALSE(escrito);
            EXPECT_EQ(filas(kColumnas), anteriores());
            EXPECT_EQ(armados, 1);
            break;
        }
    }
    // With the rules gone, the voucher whole.
    filaAnterior();
    EXPECT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbAbort); }));
    EXPECT_TRUE(cajas_.isEmpty());
    EXPECT_EQ(filas(kColumnas), completo_);
}

// The shop's rules on the voucher's picture table: its row passed over or
// taken away as it is inserted is told once, naming that table, and nothing
// is written or printed; a rule that changes it, or only writes elsewhere (a
// tally of the pictures), prints the voucher whole with its picture as the
// table holds it.
TEST_F(CopiaRechazada, RulesOnThePictureTableMeetItsRowAsWritten)
{
    const QString imagen = QStringLiteral("SELECT TC, muestra_logo FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc);
    const QString alta = QStringLiteral("AFTER INSERT ON AUX_MV_CPTEQR ");
    const struct {
        const char* que;
        QString regla;   // after "CREATE TRIGGER main.regla "
        bool avisado;
        QString logo;    // not told: the logo position the picture row holds ("" as written)
        int cuentas;     // the pictures the shop's tally holds after it
    } casos[] = {
        {"passed over", QStringLiteral("BEFORE INSERT ON AUX_MV_CPTEQR BEGIN SELECT RAISE(IGNORE); END"), true, {}, 0},
        {"taken away", alta + QStringLiteral("BEGIN DELETE FROM AUX_MV_CPTEQR WHERE rowid = NEW.rowid; END"), true, {}, 0},
        {"changed", alta + QStringLiteral("BEGIN UPDATE AUX_MV_CPTEQR SET muestra_logo = 'x' WHERE rowid = NEW.rowid; END"), false,
         QStringLiteral("x"), 0},
        {"counted elsewhere", alta + QStringLiteral("BEGIN INSERT INTO cuenta_imagenes VALUES (NEW.TC); END"), false, {}, 1},
    };
    crudo(QStringLiteral("CREATE TABLE main.cuenta_imagenes (tc)"));
    sql(QStringLiteral("DELETE FROM AUX_MV_CPTEQR"));
    filaAnterior();
    ASSERT_TRUE(arma([](const Usuario::Caja&) { return int(prompt::vbAbort); }));
    const QStringList conImagen = consulta(imagen);
    ASSERT_EQ(conImagen.size(), 1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        filaAnterior();
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTEQR"));
        crudo(QStringLiteral("CREATE TRIGGER main.regla ") + c.regla);
        const bool escrito = arma([](const Usuario::Caja&) { return int(prompt::vbIgnore); });
        const qsizetype armados = log().count(borrado());
        crudo(QStringLiteral("DROP TRIGGER main.regla"));
        EXPECT_EQ(armados, 1);
        if (c.avisado) {
            ASSERT_EQ(cajas_.size(), 1);
            EXPECT_TRUE(cajas_.at(0).texto.endsWith(
                QStringLiteral("Una regla de la tabla AUX_MV_CPTEQR cambió o no guardó renglones de esta impresión.")))
                << cajas_.at(0).texto.toStdString();
            EXPECT_EQ(cajas_.at(0).estilo, prompt::vbOKOnly + prompt::vbCritical);
            EXPECT_FALSE(escrito);
            EXPECT_EQ(filas(kColumnas), anteriores());
            EXPECT_TRUE(consulta(imagen).isEmpty());
        } else {
            EXPECT_TRUE(cajas_.isEmpty()) << (cajas_.isEmpty() ? std::string() : cajas_.first().texto.toStdString());
            EXPECT_TRUE(escrito);
            EXPECT_EQ(filas(kColumnas), completo_);
            EXPECT_EQ(consulta(imagen), c.logo.isEmpty() ? conImagen : QStringList{QStringLiteral("FC|") + c.logo});
            EXPECT_EQ(consulta(QStringLiteral("SELECT count(*) FROM cuenta_imagenes")), QStringList{QString::number(c.cuentas)});
        }
    }
}

namespace {

// Another program's order for the texts of the shop's collation: byte by
// byte, where the shop's own ignores case and trailing blanks.
int porBytes(void*, int la, const void* a, int lb, const void* b)
{
    const int r = std::memcmp(a, b, size_t(std::min(la, lb)));
    return r ? r : la - lb;
}

} // namespace

// Another program wrote rows of this workstation under its key in other case
// or with a trailing blank, through a connection whose collation of the
// shop's texts orders them byte by byte: the print table's index on the key
// holds them where the shop's own order does not look for them, so the
// build's deletion passes over rows its count then finds. No rule of the
// table is there, and none is named: the box says what was found, rows of an
// earlier print this print could not delete, and the voucher is never
// written beside them (Abort leaves with nothing written).
TEST_F(CopiaRechazada, RowsThisPrintCouldNotDeleteAreToldWithoutACauseItDidNotSee)
{
    const QString base = dir_.file(QStringLiteral("demo/DEMO.db"));
    // Other workstations' rows, and then the other program's.
    for (int i = 0; i < 3; ++i)
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) VALUES ('Z%1|X', 'FC', '1', 'IN', "
                           "'relleno relleno relleno relleno relleno'), ('a%1|x', 'FC', '1', 'IN', 'relleno relleno relleno relleno')")
                .arg(i));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(base.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_create_collation(db, "KELOCI", SQLITE_UTF8, nullptr, porBytes);
    const QStringList claves{clave().toLower(), clave().toLower() + QStringLiteral(" ")};
    for (int k = 0; k < 30; ++k) {
        const QByteArray s = QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) VALUES ('%1', "
                                            "'FC', '%2', 'IN', 'Otro programa')")
                                 .arg(claves.at(k % 2), kAnterior)
                                 .toUtf8();
        ASSERT_EQ(sqlite3_exec(db, s.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    const QString todas = QStringLiteral("SELECT count(*) FROM AUX_MV_CPTE WHERE +USUARIO = '%1'").arg(clave());
    ASSERT_EQ(consulta(todas), QStringList{QString::number(completo_.size() + 30)});
    const bool escrito = arma([](const Usuario::Caja&) { return int(prompt::vbAbort); });
    ASSERT_EQ(cajas_.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Esta impresión no pudo borrar renglones de una impresión anterior de este "
                                                  "equipo \\(\\d+ en la tabla AUX_MV_CPTE\\)\\.$"))
                    .match(cajas_.first().texto)
                    .hasMatch())
        << cajas_.first().texto.toStdString();
    EXPECT_FALSE(cajas_.first().texto.contains(QLatin1String("regla")));
    EXPECT_FALSE(escrito);
    // Nothing written: the workstation's rows as they were.
    EXPECT_EQ(consulta(todas), QStringList{QString::number(completo_.size() + 30)});
    EXPECT_EQ(consulta(QStringLiteral("SELECT count(*) FROM AUX_MV_CPTE WHERE +USUARIO = '%1' AND COLUMNA2 = 'Otro programa'")
                           .arg(clave())),
              QStringList{"30"});
}

// The form of the copy, read from the shop's schema: the finished rows only
// where both print tables are declared exactly as the program declares them
// and no trigger of any table names either; the inserts by their steps
// where the only such triggers are the print rows' own on their inserts or
// deletions; every step as the build in the shop writes it otherwise.
TEST_F(ImpresionTest, TheCopysFormIsReadFromBothPrintTablesAndEveryTriggerThatNamesThem)
{
    using impresion::FormaCopia;
    impresion::aparte::TablaImpresion filas, imagenes;
    filas.comoEsta = QStringLiteral("AUX_MV_CPTE");
    imagenes.comoEsta = QStringLiteral("AUX_MV_CPTEQR");
    const struct {
        const char* que;
        QStringList pone, quita;
        FormaCopia forma;
    } casos[] = {
        {"as the program declares them", {}, {}, FormaCopia::Terminadas},
        {"a trigger of another table that names neither",
         {QStringLiteral("CREATE TABLE otra (a)"), QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON otra BEGIN SELECT 1; END")},
         {QStringLiteral("DROP TABLE otra")},
         FormaCopia::Terminadas},
        {"a trigger on the inserts of the print rows",
         {QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET COLUMNA5 = 'x' WHERE ID = "
                         "NEW.ID; END")},
         {QStringLiteral("DROP TRIGGER regla")},
         FormaCopia::AltasPorPasos},
        {"a trigger on their changes",
         {QStringLiteral("CREATE TRIGGER regla AFTER UPDATE OF COLUMNA5 ON AUX_MV_CPTE BEGIN SELECT 1; END")},
         {QStringLiteral("DROP TRIGGER regla")},
         FormaCopia::PorPasos},
        {"a trigger on the picture rows",
         {QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTEQR BEGIN UPDATE \"aux_mv_cpte\" SET COLUMNA2 = COLUMNA2 || "
                         "' (QR)' WHERE USUARIO = NEW.Usuario; END")},
         {QStringLiteral("DROP TRIGGER regla")},
         FormaCopia::PorPasos},
        {"a trigger of another table that writes the print rows",
         {QStringLiteral("CREATE TABLE otra (a)"),
          QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON otra BEGIN DELETE FROM [AUX_MV_CPTE] WHERE 0; END")},
         {QStringLiteral("DROP TABLE otra")},
         FormaCopia::PorPasos},
        {"a column of the shop's", {QStringLiteral("ALTER TABLE AUX_MV_CPTE ADD COLUMN SELLO TEXT")},
         {QStringLiteral("ALTER TABLE AUX_MV_CPTE DROP COLUMN SELLO")}, FormaCopia::PorPasos},
        {"an index of the shop's", {QStringLiteral("CREATE INDEX regla ON AUX_MV_CPTEQR (Usuario)")},
         {QStringLiteral("DROP INDEX regla")}, FormaCopia::PorPasos},
        {"the program's index declared otherwise",
         {QStringLiteral("DROP INDEX IX_AUX_MV_CPTE_USUARIO"), QStringLiteral("CREATE INDEX IX_AUX_MV_CPTE_USUARIO ON AUX_MV_CPTE (USUARIO)")},
         {QStringLiteral("DROP INDEX IX_AUX_MV_CPTE_USUARIO"),
          QStringLiteral("CREATE INDEX IX_AUX_MV_CPTE_USUARIO ON AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO)")},
         FormaCopia::PorPasos},
        // (Last: a column with a foreign key cannot be dropped.)
        {"a foreign key on the picture rows",
         {QStringLiteral("CREATE TABLE TIPOS_CPTE (TC TEXT PRIMARY KEY)"),
          QStringLiteral("ALTER TABLE AUX_MV_CPTEQR ADD COLUMN TCREF TEXT REFERENCES TIPOS_CPTE (TC)")},
         {},
         FormaCopia::PorPasos},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        for (const QString& s : c.pone)
            crudo(s);
        EXPECT_EQ(impresion::FormaDeCopia(filas, imagenes), c.forma);
        for (const QString& s : c.quita)
            crudo(s);
    }
}
