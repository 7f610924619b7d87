// Failures inside a voucher print-data build. The build is one transaction,
// and no box is shown while it is open: a failure rolls it back and is shown
// once in the error box, whose answer decides: Ignore builds again without
// that statement (the rest is written), Retry builds again, Abort leaves the
// workstation's rows as they were. A text too long for its column is passed
// over without a box.
#include "ImpresionFixture.h"

#include <optional>

#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/StepRunner.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

const QString kFc = QStringLiteral("000100001234A");
const QString kColumnas
    = QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, IMPORTEENLETRAS, ENCABEZADO, PIEDEPAGINA, FORMADEPAGO IS NULL");

bool esLectura(const QString& s)
{
    return s.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

class FallasArmado : public ImpresionTest {
protected:
    void SetUp() override
    {
        ImpresionTest::SetUp();
        temp_.emplace("TEMP", registro_.path());
        cfg(QStringLiteral("PrintLogo_FC_NC_ND"), QStringLiteral("NO"));
        const QString art1 = QStringLiteral("1").rightJustified(25), art2 = QStringLiteral("2").rightJustified(25);
        cabecera(QStringLiteral("FC"), kFc, 1210.5);
        sql(QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('L1', '', '')"));
        item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL, NRO_LOTE, NRO_SERIE"),
             QStringLiteral("'%1', 'Tornillo', 2, 100, 200, 'L1', '1'").arg(art1));
        item(QStringLiteral("FC"), kFc, QStringLiteral("IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL"),
             QStringLiteral("'%1', 'Tuerca', 1, 10, 10").arg(art2));
        // An apostrophe takes the header row through an updatable recordset.
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Entrega en l'Obra"));
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("OC"), QStringLiteral("Flete"), QStringLiteral("121"),
                    QStringLiteral("100"));
        observacion(QStringLiteral("FC"), kFc, QStringLiteral("PP"), QStringLiteral("Gracias d'hoy"));
        imprime(QStringLiteral("FC"), kFc);
        // Statements (Execute), reads (Recordset Open) and recordset writes, in order.
        for (const QString& s : log()) {
            if (s.startsWith(QLatin1String("(write-back)")))
                ++escriturasRs_;
            else
                (esLectura(s) ? lecturas_ : escrituras_) << s;
        }
        completo_ = filas(kColumnas);
    }
    void TearDown() override
    {
        gDB().gCnn.faults().clear();
        temp_.reset();
        ImpresionTest::TearDown();
    }

    // The rows an earlier voucher left on this workstation.
    void filaAnterior()
    {
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '0009', 'IN')")
                .arg(clave()));
    }
    static vb::ErrInfo rechazo()
    {
        vb::ErrInfo e;
        e.Number = vb::hresult(0x80040E14);
        e.Description = QStringLiteral("Falla provocada");
        return e;
    }
    static vb::ErrInfo demasiadoLargo()
    {
        vb::ErrInfo e;
        e.Number = vb::hresult(0x80040E57);
        e.Description = QStringLiteral("String or binary data would be truncated.");
        e.SQLState = QStringLiteral("22001");
        e.NativeError = 8152;
        return e;
    }
    static QString mensaje() { return QStringLiteral("Ha ocurrido el Siguiente Error (%1) Falla provocada").arg(rechazo().Number); }

    // Builds the voucher with the n-th operation of that kind failing, the box
    // (if any) answered with `respuesta`; returns the boxes shown.
    QList<prompt::ScriptedPrompt::Shown> conFalla(int n, ado::FaultPlan::Op tipo, const vb::ErrInfo& error, int respuesta)
    {
        filaAnterior();
        prompt::ScriptedPrompt sp;
        if (respuesta)
            sp.expectMsgBox(mensaje(), respuesta);
        testsupport::CajasEnTransaccion vigia;
        gDB().gCnn.faults().failAt(n, error, tipo);
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(vigia.abiertas, 0);
        EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
        gDB().gCnn.faults().clear();
        return sp.shown();
    }

    QStringList completo_, escrituras_, lecturas_;
    int escriturasRs_ = 0;
    testsupport::ScratchDir registro_;
    std::optional<testsupport::EnvScope> temp_;
};

// The first `cuantas` operations of one kind, each failing in turn.
struct Falla {
    ado::FaultPlan::Op tipo;
    int cuantas;
};

// Rows of `todas` less one occurrence of each row of `menos`.
QStringList sin(QStringList todas, const QStringList& menos)
{
    for (const QString& f : menos)
        todas.removeOne(f);
    return todas;
}

} // namespace

TEST_F(FallasArmado, IgnoreGoesOnWithoutTheFailingStatementAndKeepsTheRest)
{
    ASSERT_GE(escrituras_.size(), 15);
    for (int n = 1; n <= escrituras_.size(); ++n) {
        const QString s = escrituras_.at(n - 1);
        SCOPED_TRACE(s.toStdString());
        const auto boxes = conFalla(n, ado::FaultPlan::Op::Execute, rechazo(), vb::StepIgnore);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.at(0).title.contains(QLatin1String("GeneraAuxiliarComprobantes")));
        const QStringList r = filas(kColumnas);
        if (s.startsWith(QLatin1String("DELETE Aux_MV_Cpte "))) {
            // The old rows stay, the new ones are all there.
            EXPECT_EQ(sin(r, completo_), QStringList{"IN|NULL|NULL|NULL|NULL|NULL|NULL|1"});
            continue;
        }
        if (s.startsWith(QLatin1String("DELETE AUX_MV_CPTEQR "))) {
            // The voucher's earlier picture row stays beside the new one.
            EXPECT_EQ(r, completo_);
            EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc)),
                      QStringList{"2"});
            continue;
        }
        // The build was committed: the earlier voucher's rows are gone.
        EXPECT_TRUE(filas(QStringLiteral("IDCOMPROBANTE"), QStringLiteral("IDCOMPROBANTE = '0009'")).isEmpty());
        if (s.contains(QLatin1String("INSERT"), Qt::CaseInsensitive)) {
            // Exactly one row less; all the others as in the whole build.
            EXPECT_EQ(r.size(), completo_.size() - 1);
            EXPECT_EQ(sin(completo_, r).size(), 1);
        } else {
            // An update left out: the same rows, one column not written.
            EXPECT_EQ(r.size(), completo_.size());
            EXPECT_NE(r, completo_);
        }
    }
}

TEST_F(FallasArmado, IgnoreOnARowWrittenThroughARecordsetLeavesItsTextOut)
{
    // Texts with apostrophes reach their rows through a recordset: the header
    // (which the last steps copy onto every row all the same), the picture row,
    // the footer.
    conFalla(1, ado::FaultPlan::Op::WriteBack, rechazo(), vb::StepIgnore);
    EXPECT_EQ(filas(kColumnas), completo_);
    conFalla(2, ado::FaultPlan::Op::WriteBack, rechazo(), vb::StepIgnore);
    EXPECT_EQ(filas(kColumnas), completo_);
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR")), QStringList{"0"});
    conFalla(3, ado::FaultPlan::Op::WriteBack, rechazo(), vb::StepIgnore);
    const QStringList r = filas(kColumnas);
    ASSERT_EQ(r.size(), completo_.size());
    EXPECT_EQ(sin(completo_, r), QStringList{"|NULL|NULL|NULL| un mil doscientos diez Pesos con 50/100|Entrega en l'Obra|Gracias d'hoy|0"});
    EXPECT_EQ(sin(r, completo_), QStringList{"|NULL|NULL|NULL| un mil doscientos diez Pesos con 50/100|Entrega en l'Obra||0"});
}

TEST_F(FallasArmado, IgnoreOnAReadLeavesOutWhatNeededItsRows)
{
    const int items = int(lecturas_.indexOf(QStringLiteral(
                          "SELECT * FROM V_MV_CPTEINSUMOS  WHERE TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND "
                          "IDCOMPLEMENTO = 0 ORDER BY ID")))
                      + 1;
    ASSERT_GT(items, 0);
    const auto boxes = conFalla(items, ado::FaultPlan::Op::RecordsetOpen, rechazo(), vb::StepIgnore);
    EXPECT_EQ(boxes.size(), 1);
    const QStringList r = filas(kColumnas);
    EXPECT_TRUE(filas(QStringLiteral("TIPO"), QStringLiteral("TIPO IN ('IN', 'ZZ', 'XX')")).isEmpty());
    EXPECT_EQ(filas(QStringLiteral("SECCION"), QStringLiteral("TIPO = 'M'")),
              QStringList{"Otros Conceptos - Observaciones - Comentarios"});
    EXPECT_EQ(filas(QStringLiteral("COUNT(*)"), QStringLiteral("IDCOMPROBANTE = '0009'")), QStringList{"0"});
    EXPECT_EQ(filas(QStringLiteral("DISTINCT ENCABEZADO, IMPORTEENLETRAS")),
              QStringList{"Entrega en l'Obra| un mil doscientos diez Pesos con 50/100"});
}

TEST_F(FallasArmado, RetryBuildsAgainAndTheRowsAreWhole)
{
    for (int n : {1, 6, int(escrituras_.size())}) {
        SCOPED_TRACE(n);
        const auto boxes = conFalla(n, ado::FaultPlan::Op::Execute, rechazo(), vb::StepRetry);
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(filas(kColumnas), completo_);
    }
    // A row written through a recordset.
    conFalla(1, ado::FaultPlan::Op::WriteBack, rechazo(), vb::StepRetry);
    EXPECT_EQ(filas(kColumnas), completo_);
}

TEST_F(FallasArmado, AbortKeepsTheWorkstationsRowsAsTheyWere)
{
    const Falla casos[] = {
        {ado::FaultPlan::Op::Execute, int(escrituras_.size())},
        {ado::FaultPlan::Op::RecordsetOpen, int(lecturas_.size())},
        {ado::FaultPlan::Op::WriteBack, escriturasRs_},
        {ado::FaultPlan::Op::BeginTrans, 1},
        {ado::FaultPlan::Op::CommitTrans, 1},
    };
    int reportadas = 0;
    for (const Falla& c : casos) {
        for (int n = 1; n <= c.cuantas; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.tipo)).arg(n).toStdString());
            if (c.tipo == ado::FaultPlan::Op::RecordsetOpen
                && lecturas_.at(n - 1).startsWith(QLatin1String("SELECT VALOR, valoraux FROM TA_CONFIGURACION")))
                continue;   // the configuration store reports its own failures
            const auto boxes = conFalla(n, c.tipo, rechazo(), 3);
            EXPECT_EQ(boxes.size(), 1);
            reportadas += int(boxes.size());
            EXPECT_EQ(filas(QStringLiteral("IDCOMPROBANTE")), QStringList{"0009"});
        }
    }
    // One line in the error log per box, naming the routine.
    const QString zkerr = QString::fromLatin1(testsupport::readFile(registro_.file(QStringLiteral("ZKERR.LOG"))));
    EXPECT_EQ(zkerr.count(QLatin1String("GeneraAuxiliarComprobantes")), reportadas);
    EXPECT_GT(reportadas, 40);
    // With the faults gone the build is whole again.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(filas(kColumnas), completo_);
}

// A routine the build runs may show a box of its own (the configuration
// store's read of a setting that fails): it is kept while the transaction is
// open, the build ends, and it is shown once the transaction is rolled back.
// Abort leaves the workstation's rows as they were; Retry and Ignore build
// again.
TEST_F(FallasArmado, ABoxOfARoutineTheBuildRunsIsShownOnceTheTransactionIsOver)
{
    QList<int> ajustes;
    for (int n = 1; n <= lecturas_.size(); ++n)
        if (lecturas_.at(n - 1).startsWith(QLatin1String("SELECT VALOR, valoraux FROM TA_CONFIGURACION")))
            ajustes << n;
    ASSERT_GE(ajustes.size(), 3);
    for (const int respuesta : {int(prompt::vbAbort), int(prompt::vbRetry), int(prompt::vbIgnore)}) {
        for (const int n : ajustes) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(respuesta).arg(lecturas_.at(n - 1)).toStdString());
            filaAnterior();
            QStringList cajas;
            {
                testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
                    cajas << c.texto + QLatin1Char('|') + c.titulo;
                    return respuesta;
                });
                testsupport::CajasEnTransaccion vigia;
                gDB().gCnn.faults().failAt(n, rechazo(), ado::FaultPlan::Op::RecordsetOpen);
                imprime(QStringLiteral("FC"), kFc);
                EXPECT_EQ(vigia.abiertas, 0);
                EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
                gDB().gCnn.faults().clear();
            }
            EXPECT_EQ(cajas, QStringList{QStringLiteral("Falla provocada|Error %1 en AbrirRecordset - Aviso al operador!!!")
                                             .arg(rechazo().Number)});
            if (respuesta == prompt::vbAbort)
                EXPECT_EQ(filas(QStringLiteral("IDCOMPROBANTE")), QStringList{"0009"});
            else
                EXPECT_EQ(filas(kColumnas), completo_);
        }
    }
}

// A failure that takes the transaction with it (here the connection is lost
// while the items are read) cannot be gone past: it is shown once, and
// whatever the answer nothing of the build stays.
TEST_F(FallasArmado, AFailureThatLosesTheTransactionIsShownOnceAndLeavesNothing)
{
    const int items = int(lecturas_.indexOf(QStringLiteral(
                          "SELECT * FROM V_MV_CPTEINSUMOS  WHERE TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND "
                          "IDCOMPLEMENTO = 0 ORDER BY ID")))
                      + 1;
    ASSERT_GT(items, 0);
    filaAnterior();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2")
                            .arg(ado::FaultPlan::lostConnection().Number)
                            .arg(ado::FaultPlan::lostConnection().Description),
                        vb::StepIgnore);
        gDB().gCnn.faults().failAt(items, ado::FaultPlan::lostConnection(), ado::FaultPlan::Op::RecordsetOpen);
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(sp.shown().size(), 1);
    }
    gDB().gCnn.faults().clear();
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    EXPECT_EQ(filas(QStringLiteral("IDCOMPROBANTE")), QStringList{"0009"});
}

TEST_F(FallasArmado, ATextTooLongIsPassedOverAndTheRestIsCommitted)
{
    const Falla casos[] = {
        {ado::FaultPlan::Op::Execute, int(escrituras_.size())},
        {ado::FaultPlan::Op::WriteBack, escriturasRs_},
    };
    for (const Falla& c : casos) {
        for (int n = 1; n <= c.cuantas; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.tipo)).arg(n).toStdString());
            if (c.tipo == ado::FaultPlan::Op::Execute && escrituras_.at(n - 1).startsWith(QLatin1String("DELETE Aux_MV_Cpte "))) {
                // The deletion of the old rows passed over so: the row it left
                // is counted, and the build does not go on beside it (Ignore
                // leaves with nothing written).
                filaAnterior();
                prompt::ScriptedPrompt sp;
                sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (%1) Esta impresión no pudo borrar renglones de una "
                                               "impresión anterior de este equipo (1 en la tabla AUX_MV_CPTE).")
                                    .arg(ado::err::IntegrityViolation),
                                vb::StepIgnore);
                gDB().gCnn.faults().failAt(n, demasiadoLargo(), c.tipo);
                imprime(QStringLiteral("FC"), kFc);
                gDB().gCnn.faults().clear();
                EXPECT_TRUE(sp.verify());
                EXPECT_EQ(filas(QStringLiteral("IDCOMPROBANTE")), QStringList{"0009"});
                continue;
            }
            const auto boxes = conFalla(n, c.tipo, demasiadoLargo(), 0);
            EXPECT_TRUE(boxes.isEmpty());
            if (c.tipo == ado::FaultPlan::Op::Execute && escrituras_.at(n - 1).startsWith(QLatin1String("DELETE")))
                continue;
            EXPECT_EQ(filas(QStringLiteral("COUNT(*)"), QStringLiteral("IDCOMPROBANTE = '0009'")), QStringList{"0"});
            EXPECT_GE(filas(kColumnas).size(), completo_.size() - 1);
        }
    }
}

// The connection lost at any operation of the build: the transaction went
// with it, so nothing of the build may stay and nothing may be written after
// it in autocommit. One message at most, and the connection serves again
// afterwards without the build's help.
TEST_F(FallasArmado, ALostConnectionAnywhereLeavesNothingAndTheConnectionServes)
{
    const QString base = dir_.path() + QStringLiteral("/demo/DEMO.db");
    const QString donde = QStringLiteral(" FROM AUX_MV_CPTE WHERE USUARIO = '%1' ORDER BY ID").arg(clave());
    testsupport::EscrituraBarrida e;
    e.conexion = []() -> ado::Connection& { return gDB().gCnn; };
    e.estado = [&] { return testsupport::filasDe(base, QStringLiteral("SELECT IDCOMPROBANTE, TIPO, SECCION, COLUMNA1") + donde); };
    e.prepara = [&] {
        testsupport::ejecutaEn(base, QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        testsupport::ejecutaEn(base, QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES "
                                                    "('%1', 'FC', '0009', 'IN')")
                                         .arg(clave()));
    };
    e.escritura = [&] { imprime(QStringLiteral("FC"), kFc); };
    e.usable = testsupport::gdbUsableSinTransaccion;
    e.tope = 300;
    e.corridasMinimas = 20;
    testsupport::barreEscritura(e);
    // With the faults gone the build is whole again.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(filas(kColumnas), completo_);
}

// Retry after the connection was lost: the build starts again on the
// connection opened anew and is whole.
TEST_F(FallasArmado, RetryAfterALostConnectionBuildsAgainWhole)
{
    filaAnterior();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2")
                        .arg(ado::FaultPlan::lostConnection().Number)
                        .arg(ado::FaultPlan::lostConnection().Description),
                    vb::StepRetry);
    gDB().gCnn.faults().failAt(3, ado::FaultPlan::lostConnection(), ado::FaultPlan::Op::Execute);
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(sp.shown().size(), 1);
    gDB().gCnn.faults().clear();
    EXPECT_EQ(filas(kColumnas), completo_);
}
