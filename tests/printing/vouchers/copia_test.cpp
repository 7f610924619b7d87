// The copy of a voucher's print rows into the shop, on the embedded engine
// (the rows are built apart and copied in one short transaction), refused by
// the shop. A row of the copy refused (a trigger of the shop's own print
// table): the build is made again in the shop, statement by statement, and
// the box is asked of the statement that fails, once: Ignore leaves out that
// row alone, Abort writes nothing, Retry tries again. The copy refused as a
// whole (another program holding the shop past the wait, a full disk): one
// Spanish box, nothing half-written, and no rows that could be printed as
// the voucher's unless they are all there.
#include "ImpresionFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"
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
    // The shop's own print table refuses the row of the voucher's first item.
    static void rechazaPrimerItem(bool si)
    {
        if (si)
            crudo(QStringLiteral("CREATE TRIGGER main.rechaza_item_1 BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND "
                                 "NEW.COLUMNA2 = 'Item 1' BEGIN SELECT RAISE(ABORT, '%1'); END")
                      .arg(kRechazo));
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
// alone: the picture row of the voucher; the deletion of the rows an earlier
// voucher left; the rows kept from before (a build that keeps them) that the
// build changes, each statement that changes them asked in turn. Nothing of
// the build is left behind, and no box is shown while a transaction is open.
TEST_F(CopiaRechazada, EachWriteTheShopRefusesIsAskedOfTheStepThatMadeIt)
{
    struct Caso {
        const char* que;
        const char* disparador;   // the shop's rule: a trigger (raising "No" when no body is given)
        bool noBorrar;
        std::function<void()> comprueba;
    };
    const QStringList anterior = anteriores();
    const QString imagenes = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc);
    const Caso casos[] = {
        {"the picture row", "BEFORE INSERT ON AUX_MV_CPTEQR", false,
         [&] {
             EXPECT_EQ(cajas_.size(), 1);
             EXPECT_EQ(filas(kColumnas), completo_);
             EXPECT_EQ(consulta(imagenes), QStringList{"0"});
         }},
        {"the deletion of an earlier voucher's rows", "BEFORE DELETE ON AUX_MV_CPTE", false,
         [&] {
             EXPECT_EQ(cajas_.size(), 1);
             EXPECT_EQ(filas(kColumnas), anterior + completo_);
             EXPECT_EQ(consulta(imagenes), QStringList{"1"});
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
             // One for each statement that writes into all of the voucher's
             // rows: the amount in words, the header text, the payment terms.
             EXPECT_EQ(cajas_.size(), 3);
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
