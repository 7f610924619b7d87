// The print reads the rows it built, whatever another program of the
// workstation does, with or without the turn: each build marks its rows (how
// many, and a digest of what they hold, read inside its transaction), and right
// before the report reads them the print reads the mark again inside a
// transaction of its own that holds them; when another program replaced them
// meanwhile, they are built again first. The report reads inside that
// transaction, which is over before any box and on every way out.
#include "ImpresionSalidaFixture.h"
#include "../servidor/ComoServidor.h"
#include "TablaImpresion.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/Prompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "printing/vouchers/TransaccionLectura.h"
#include "startup/config/ModGlobal.h"
#include "support/ProcesosHijos.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "support/db/OtroPrograma.h"
#include "support/db/VistaDeImpresion.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kId = QStringLiteral("000100001745X");
const QString kOtro = QStringLiteral("000100001746X");
const QString kClave = QStringLiteral("CAJA1|ANA");
const QString kBorrado = QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = 'CAJA1|ANA' ");
const char* const kDatos = "KELO_PRUEBA_DATOS";
const char* const kCpte = "KELO_PRUEBA_CPTE";

bool enTransaccion()
{
    return gDB().gCnn.engine() && gDB().gCnn.engine()->inTransaction();
}

// The report printer of the tests, which also looks, when it is asked to
// print, at what the report would read: whether the program's connection is
// inside a transaction, and whose rows the workstation has. It may fail the
// first reads it is asked for, as a report whose data cannot be read.
class ReporteQueMira : public report::ClsReporteGrabador {
public:
    struct Lectura {
        bool enTransaccion = false;
        QStringList comprobantes;   // TC|IDCOMPROBANTE of the workstation's rows
    };
    void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                  const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                  const QString& S1, const QString& S2, const QString& S3) override
    {
        Lectura l;
        l.enTransaccion = enTransaccion();
        l.comprobantes = testsupport::filasDe(gDB().gCnn, QStringLiteral("SELECT DISTINCT TC, IDCOMPROBANTE FROM AUX_MV_CPTE "
                                                                          "WHERE USUARIO = 'CAJA1|ANA'"));
        lecturas << l;
        if (fallas > 0) {
            --fallas;
            throw vb::VbError(ado::lockTimeout());
        }
        ClsReporteGrabador::Imprimir(Reporte, Orden, Seleccion, Dsn, F1, F2, F3, F4, F5, S1, S2, S3);
    }
    QList<Lectura> lecturas;
    int fallas = 0;
};

// Runs `accion` at the first moment the print lets events through after each
// new build of the workstation's rows (a statement deleting them in the log),
// once that build is over (outside any transaction, and not a build made
// apart still under way): as another program would, between the build and
// the report's read.
class TrasCadaArmado {
public:
    explicit TrasCadaArmado(std::function<void()> accion) : accion_(std::move(accion))
    {
        QObject::connect(&t_, &QTimer::timeout, [this] { mira(); });
        t_.start(0);
    }
    void para() { t_.stop(); }
    int veces = 0;

private:
    void mira()
    {
        const int armados = int(gDB().gCnn.statementLog().count(kBorrado));
        if (armados <= vistos_ || enTransaccion() || impresion::ArmadoAparte::actual())
            return;
        vistos_ = armados;
        ++veces;
        accion_();
    }
    std::function<void()> accion_;
    QTimer t_;
    int vistos_ = 0;
};

class MarcaTest : public SalidaTest {
protected:
    void SetUp() override
    {
        SalidaTest::SetUp();
        facturaYReciboConFormas(kId);
        facturaYRecibo(kOtro);
        auto r = std::make_unique<ReporteQueMira>();
        mira_ = r.get();
        rec_ = r.get();
        report::setReporte(std::move(r));
        ado::Connection::setCompleteStatementLog(true);
    }
    void TearDown() override
    {
        ado::Connection::setCompleteStatementLog(false);
        SalidaTest::TearDown();
    }
    // This test again, as another program on this shop (a process of its
    // own, with a turn folder of its own: no turn in common with this one);
    // `cpte` the voucher it is to build (otroArmado).
    std::unique_ptr<QProcess> otroPrograma(const QString& cpte = kOtro)
    {
        return testsupport::ArrancaHijo(0, {{QString::fromLatin1(kDatos), dir_.path()}, {QString::fromLatin1(kCpte), cpte}});
    }
    // In that other program: the shop of the test that started it, with the same workstation key.
    static void comoOtroPrograma()
    {
        ReiniciaInstanciasDB();
        qputenv("KELO_DATADIR", qgetenv(kDatos));
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = kClave;
    }
    // The other program's side: it builds the print rows of its voucher, an invoice.
    static void otroArmado()
    {
        comoOtroPrograma();
        const QString id = qEnvironmentVariable(kCpte);
        EXPECT_TRUE(GeneraAuxiliarComprobantes(QStringLiteral("FC"), id.left(4), id.mid(4, 8), id.right(1),
                                               QStringLiteral("0"), 3));
    }
    // "Ver Comprobante" on the invoice kId while, right after its first build,
    // another program of the workstation builds the rows of `otro` (`antes`
    // run first, with what this print's build left, and `despues` after it,
    // with what the other one left): the print sees it, and
    // builds its own again, marked (two builds, two marks and three reads of
    // the mark holding the rows in its log: the rows seen replaced are read
    // twice); its report reads them, inside its transaction. The log, for
    // more.
    QStringList imprimeConOtroArmadoEnMedio(const QString& otro, const std::function<void()>& antes = {},
                                            const std::function<void()>& despues = {})
    {
        gDB().gCnn.clearStatementLog();
        mira_->lecturas.clear();
        bool visto = false;
        TrasCadaArmado otroArmado([&] {
            if (visto)
                return;
            visto = true;
            if (antes)
                antes();
            auto p = otroPrograma(otro);
            testsupport::JuzgaHijo(*p, QDeadlineTimer(120000), QStringLiteral("the other program"));
            EXPECT_EQ(filas(), QStringList{"FC|" + otro});
            if (despues)
                despues();
        });
        EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), kId));
        otroArmado.para();
        EXPECT_TRUE(visto);
        EXPECT_EQ(mira_->lecturas.size(), 1);
        for (const auto& l : mira_->lecturas) {
            EXPECT_TRUE(l.enTransaccion);
            EXPECT_EQ(l.comprobantes, QStringList{"FC|" + kId});
        }
        const QStringList log = gDB().gCnn.statementLog();
        EXPECT_EQ(log.count(kBorrado), 2);
        EXPECT_EQ(log.count(impresion::SentenciaMarca(kClave)), 2);
        EXPECT_EQ(log.count(impresion::SentenciaMarca(kClave, impresion::Lectura::Retiene)), 3);
        EXPECT_FALSE(enTransaccion());
        EXPECT_EQ(filas(), QStringList{"FC|" + kId});
        return log;
    }
    QStringList filas() const
    {
        return testsupport::filasDe(base_, QStringLiteral("SELECT DISTINCT TC, IDCOMPROBANTE FROM AUX_MV_CPTE WHERE USUARIO = "
                                                          "'CAJA1|ANA'"));
    }

    ReporteQueMira* mira_ = nullptr;
    testsupport::EsperaDeBloqueo espera_{300};
};

} // namespace

// Another program of the workstation (same key, no turn in common) builds its
// rows between this print's build and its report's read: the print sees it,
// builds its own again, and its report reads them, inside its transaction.
TEST_F(MarcaTest, OtroArmadoEntreElArmadoYLaLecturaSeVeYSeArmaDeNuevo)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return otroArmado();
    imprimeConOtroArmadoEnMedio(kOtro);
    // The mark, read in the build's transaction and again before each read,
    // holding the rows, sought through the index (the hints are the embedded
    // engine's nothing).
    EXPECT_EQ(impresion::SentenciaMarca(kClave), QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' ORDER BY ID"));
    EXPECT_EQ(impresion::SentenciaMarca(kClave, impresion::Lectura::Retiene),
              QStringLiteral("SELECT * FROM AUX_MV_CPTE WITH (UPDLOCK, REPEATABLEREAD, FORCESEEK) WHERE USUARIO = 'CAJA1|ANA' "
                             "ORDER BY ID"));
    EXPECT_EQ(impresion::SentenciaMarca(kClave, impresion::Lectura::RetieneSinIndice),
              QStringLiteral("SELECT * FROM AUX_MV_CPTE WITH (UPDLOCK, REPEATABLEREAD) WHERE USUARIO = 'CAJA1|ANA' ORDER BY "
                             "ID"));
}

// A server without the print table's index (or one that does not know the
// hint) refuses the held read that seeks the key: the print reads the mark
// again without FORCESEEK, holding the whole table, in a transaction begun
// anew, and prints its own rows read inside it. Any other failure of that
// read is no such refusal: the transaction ends and the failure goes up.
TEST_F(MarcaTest, SinIndiceParaBuscarLaLecturaRetieneLaTablaYSeImprime)
{
    const QString retiene = impresion::SentenciaMarca(kClave, impresion::Lectura::Retiene);
    const QString sinIndice = impresion::SentenciaMarca(kClave, impresion::Lectura::RetieneSinIndice);
    const vb::ErrInfo sinPlan{ado::err::CommandError,
                              QStringLiteral("Query processor could not produce a query plan because of the hints defined "
                                             "in this query. Resubmit the query without specifying any hints and without "
                                             "using SET FORCEPLAN."),
                              QString(), QStringLiteral("42000"), 8622};
    const vb::ErrInfo sugerenciaDesconocida{ado::err::CommandError,
                                            QStringLiteral("FORCESEEK is not a recognized table hints option."), QString(),
                                            QStringLiteral("42000"), 321};

    // The whole print: the held read refused the first time it is sent.
    gDB().gCnn.clearStatementLog();
    mira_->lecturas.clear();
    bool armado = false;
    TrasCadaArmado rechazo([&] {
        if (!armado)
            gDB().gCnn.faults().failAt(1, sinPlan, ado::FaultPlan::Op::Execute);
        armado = true;
    });
    EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), kId));
    rechazo.para();
    EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
    gDB().gCnn.faults().clear();
    const QStringList log = gDB().gCnn.statementLog();
    const qsizetype i = log.indexOf(retiene);
    ASSERT_GT(i, 0) << log.join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(i + 1, log.size());
    EXPECT_EQ(log.at(i + 1), sinIndice);
    EXPECT_EQ(log.count(retiene), 1);
    EXPECT_EQ(log.count(sinIndice), 1);
    ASSERT_EQ(mira_->lecturas.size(), 1);
    EXPECT_TRUE(mira_->lecturas.at(0).enTransaccion);
    EXPECT_EQ(mira_->lecturas.at(0).comprobantes, QStringList{"FC|" + kId});
    EXPECT_FALSE(enTransaccion());

    // The transaction alone, on the rows that print left.
    const impresion::MarcaFilas marca = impresion::LeeMarca(kClave);
    ASSERT_GT(marca.filas, 0);
    struct Caso {
        const char* que;
        vb::ErrInfo error;
        bool sinIndice;
    };
    const Caso casos[] = {
        {"no index to seek by", sinPlan, true},
        {"a server that does not know the hint", sugerenciaDesconocida, true},
        {"a lock waited for past its time", ado::FaultPlan::timeout(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        gDB().gCnn.clearStatementLog();
        gDB().gCnn.faults().failAt(1, c.error, ado::FaultPlan::Op::Execute);
        {
            impresion::TransaccionLectura t(kClave);
            if (c.sinIndice) {
                EXPECT_EQ(t.abre(marca), impresion::TransaccionLectura::Propias);
                EXPECT_TRUE(t.abierta());
                EXPECT_TRUE(enTransaccion());
                EXPECT_EQ(gDB().gCnn.statementLog(), (QStringList{retiene, sinIndice}));
            } else {
                try {
                    t.abre(marca);
                    ADD_FAILURE() << "the read did not fail";
                } catch (const vb::VbError& e) {
                    EXPECT_EQ(e.number(), c.error.Number);
                }
                EXPECT_FALSE(t.abierta());
                EXPECT_FALSE(enTransaccion());
                EXPECT_EQ(gDB().gCnn.statementLog(), QStringList{retiene});
            }
        }
        EXPECT_FALSE(enTransaccion());
        EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
        gDB().gCnn.faults().clear();
    }
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

// Where the table's identity gives the same numbers again (a table made
// without AUTOINCREMENT, its sequence put back), another program's build of
// as many rows takes the very IDs of this print's rows. The mark tells what
// the rows are, not where: the print sees another voucher's rows, or its own
// voucher's built again from changed data, and builds its own again before
// its report reads.
TEST_F(MarcaTest, ConLosMismosIdsOtroArmadoSeVeYSeArmaDeNuevo)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return otroArmado();
    struct Caso {
        const char* nombre;
        std::function<void()> antes;          // once, before the print
        std::function<void()> antesDelOtro;   // before the other program builds
        QString otro;                         // the voucher the other program builds
    };
    const Caso casos[] = {
        {"the table's sequence removed before the other build", [] {}, [&] { BorraSecuenciaAux(base_); }, kOtro},
        {"a table without AUTOINCREMENT", [&] { AuxSinAutoincremento(base_); }, [] {}, kOtro},
        {"the same voucher, changed and built again by the other program", [] {},
         [&] {
             testsupport::ejecutaSqlite(base_, {QStringLiteral("UPDATE V_MV_CPTEINSUMOS SET DESCRIPCION = 'Arandela' WHERE "
                                                               "IDCOMPROBANTE = '%1' AND DESCRIPCION = 'Tuerca'")
                                                    .arg(kId)});
         },
         kId},
    };
    const QString ids = QStringLiteral("SELECT COUNT(*), MIN(ID), MAX(ID) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.antes();
        QStringList deEste;
        imprimeConOtroArmadoEnMedio(
            c.otro,
            [&] {
                deEste = testsupport::filasDe(base_, ids);
                c.antesDelOtro();
            },
            // The other build left as many rows, under the very IDs of this print's.
            [&] { EXPECT_EQ(testsupport::filasDe(base_, ids), deEste); });
    }
}

// The mark tells rows apart by what they hold, whatever their IDs: the same
// rows written again under new IDs keep it; any value changed, a Null for an
// empty text, a value moved across two columns, the rows in another order,
// a row more change it. Rows of another workstation do not count.
TEST_F(MarcaTest, LaMarcaDiceQueGuardanLasFilasNoDondeEstan)
{
    using Fila = QStringList;   // TIPO, COLUMNA1, COLUMNA2, CANTIDAD_ORIGEN as SQL literals
    const QList<Fila> base{{"''", "'Encabezado'", "NULL", "NULL"},
                           {"'IN'", "'ab'", "'c'", "2"},
                           {"'IN'", "''", "'d'", "1.5"}};
    const auto escribe = [&](const QList<Fila>& filas, const QString& clave = kClave) {
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTE WHERE USUARIO = '%1'").arg(clave));
        for (const Fila& f : filas)
            sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA1, COLUMNA2, "
                               "CANTIDAD_ORIGEN) VALUES ('%1', 'FC', '%2', 0, %3)")
                    .arg(clave, kId, f.join(QStringLiteral(", "))));
    };
    escribe(base);
    const impresion::MarcaFilas original = impresion::LeeMarca(kClave);
    EXPECT_EQ(original.filas, 3);
    const auto cambia = [&](int fila, int columna, const QString& valor) {
        QList<Fila> f = base;
        f[fila][columna] = valor;
        return f;
    };
    struct Caso {
        const char* que;
        QList<Fila> filas;
        bool igual;
    };
    const Caso casos[] = {
        {"the same rows under new IDs", base, true},
        {"a text changed", cambia(1, 2, "'C'"), false},
        {"a number changed", cambia(1, 3, "3"), false},
        {"an empty text for a Null", cambia(0, 2, "''"), false},
        {"a Null for an empty text", cambia(2, 1, "NULL"), false},
        {"a value moved across two columns", {base[0], {"'IN'", "'a'", "'bc'", "2"}, base[2]}, false},
        {"the rows in another order", {base[0], base[2], base[1]}, false},
        {"a row more", base + QList<Fila>{base[1]}, false},
        {"a row less", base.mid(0, 2), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        escribe(c.filas);
        const impresion::MarcaFilas m = impresion::LeeMarca(kClave);
        EXPECT_EQ(m.filas, c.filas.size());
        EXPECT_EQ(m == original, c.igual);
    }
    // Another workstation's rows are not this one's.
    escribe(base);
    escribe({base[1]}, QStringLiteral("CAJA2|LUIS"));
    EXPECT_EQ(impresion::LeeMarca(kClave), original);
}

// The shop's print table a view with a column computed as it is read (a
// clock), written through by INSTEAD OF triggers: the print reads the rows
// it built, once, with no box, however the clock moves between the build and
// the read; a column of the view's own is not in the mark at all, a printed
// one (COLUMNA17) that changes between two reads with nothing written
// between is the table's own doing, never another program's.
TEST_F(MarcaTest, UnaVistaConRelojSeImprimeLeidaUnaVez)
{
    const QString reloj = QStringLiteral("strftime('%H:%M:%f', 'now')");
    const struct {
        const char* que;
        QStringList vista;
        bool marcaFija;   // the mark of the same rows the same at each read
    } casos[] = {
        {"a column of the view's own", testsupport::PoneVistaDeImpresion(QStringLiteral(", ") + reloj + QStringLiteral(" AS MOMENTO")),
         true},
        {"the printed COLUMNA17", testsupport::PoneVistaDeImpresionLeyendo(QStringLiteral("COLUMNA17"), reloj), false},
    };
    for (const bool servidor : {false, true})
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        SCOPED_TRACE(servidor ? "server's road" : "embedded road");
        testsupport::ejecutaSqlite(base_, c.vista);
        if (servidor) {
            ReiniciaInstanciasDB();
            testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
            servidortest::PoneComoServidor();
        }
        ASSERT_EQ(impresion::ArmadoAparte::corresponde(), !servidor);
        gDB().gCnn.clearStatementLog();
        mira_->lecturas.clear();
        QStringList cajas;
        bool impreso = false;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja.texto;
                return int(prompt::vbCancel);
            });
            impreso = VerComprobante(QStringLiteral("FC"), kId);
        }
        EXPECT_TRUE(impreso);
        EXPECT_EQ(cajas, QStringList());
        ASSERT_EQ(mira_->lecturas.size(), 1);
        EXPECT_EQ(mira_->lecturas.at(0).comprobantes, QStringList{"FC|" + kId});
        EXPECT_EQ(gDB().gCnn.statementLog().count(kBorrado), 1);
        // The clock moves; the mark of the same rows moves with it only
        // where the clock is printed.
        const impresion::MarcaFilas marca = impresion::LeeMarca(kClave);
        EXPECT_GT(marca.filas, 0);
        QThread::msleep(5);
        EXPECT_EQ(impresion::LeeMarca(kClave) == marca, c.marcaFija);
        testsupport::ejecutaSqlite(base_, testsupport::QuitaVistaDeImpresion());
    }
}

// Both builders leave their mark in the print (read inside the build's
// transaction), and the print reads it again, holding the rows, before its
// report reads; the count of the mark is the voucher's rows.
TEST_F(MarcaTest, LosDosArmadoresDejanSuMarca)
{
    for (const char* tipo : {"FC", "CB"}) {
        SCOPED_TRACE(tipo);
        gDB().gCnn.clearStatementLog();
        mira_->lecturas.clear();
        EXPECT_TRUE(VerComprobante(QString::fromLatin1(tipo), kId));
        const QStringList log = gDB().gCnn.statementLog();
        const qsizetype marca = log.indexOf(impresion::SentenciaMarca(kClave));
        const qsizetype retiene = log.indexOf(impresion::SentenciaMarca(kClave, impresion::Lectura::Retiene));
        EXPECT_GT(marca, 0);
        EXPECT_GT(retiene, marca);
        EXPECT_EQ(log.count(impresion::SentenciaMarca(kClave)), 1);
        EXPECT_EQ(log.count(impresion::SentenciaMarca(kClave, impresion::Lectura::Retiene)), 1);
        ASSERT_EQ(mira_->lecturas.size(), 1);
        EXPECT_EQ(mira_->lecturas.at(0).comprobantes, QStringList{QString::fromLatin1(tipo) + "|" + kId});
        EXPECT_GT(impresion::LeeMarca(kClave).filas, 0);
    }
}

// Other programs keep replacing the rows between every build of this print
// and its read: a few builds, then the user is asked (no transaction open
// meanwhile). Cancel ends the print with nothing printed and nothing left
// open; Retry, once they stopped, builds again and prints. Whether another
// program writes a row of the workstation, or builds another voucher's rows
// (a real build in a process of its own, as many times as the print tries).
TEST_F(MarcaTest, ReemplazadasUnaYOtraVezSePreguntaYCancelarNoImprime)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return otroArmado();
    struct Caso {
        const char* que;
        int intentos;
        std::function<void()> reemplaza;
    };
    const Caso casos[] = {
        {"another program's row of the workstation, written and committed", 3,
         [&] {
             EXPECT_EQ(testsupport::OtroPrograma(base_, QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, "
                                                                       "TIPO) VALUES ('CAJA1|ANA', 'FC', '%1', 'IN')")
                                                            .arg(kOtro))
                           .espera(),
                       QString());
         }},
        {"another program's build of its voucher", 5,
         [&] { testsupport::JuzgaHijo(*otroPrograma(kOtro), QDeadlineTimer(120000), QStringLiteral("the other program")); }},
    };
    for (const Caso& c : casos) {
        for (const int respuesta : {int(prompt::vbCancel), int(prompt::vbRetry)}) {
            SCOPED_TRACE(QStringLiteral("%1, answer %2").arg(QLatin1String(c.que)).arg(respuesta).toStdString());
            impresion::IntentoImpresion::setIntentosLectura(c.intentos);
            gDB().gCnn.clearStatementLog();
            mira_->lecturas.clear();
            mira_->llamadas.clear();
            std::unique_ptr<TrasCadaArmado> otro;
            otro = std::make_unique<TrasCadaArmado>(c.reemplaza);
            QStringList cajas;
            bool impreso = false;
            {
                testsupport::CajasEnTransaccion vigia;
                Usuario usuario([&](const Usuario::Caja& caja) {
                    cajas << caja.texto;
                    EXPECT_EQ(caja.titulo, QStringLiteral("Impresión de comprobantes"));
                    EXPECT_EQ(caja.estilo, prompt::vbRetryCancel + prompt::vbExclamation);
                    otro->para();
                    return respuesta;
                });
                impreso = VerComprobante(QStringLiteral("FC"), kId);
                EXPECT_EQ(vigia.abiertas, 0);
            }
            impresion::IntentoImpresion::setIntentosLectura(5);
            EXPECT_EQ(cajas, QStringList{QStringLiteral(
                                 "Otros programas de este equipo reemplazan una y otra vez los datos de impresión con los de "
                                 "sus comprobantes, y los de este no se pudieron leer antes de que cambiaran.\r\n"
                                 "Reintentar = volver a intentarlo\r\nCancelar = no imprimir")});
            // The first build and the others the print tried, each seen replaced.
            EXPECT_EQ(otro->veces, c.intentos);
            // Retry builds once more, and prints what it built.
            EXPECT_EQ(gDB().gCnn.statementLog().count(kBorrado), c.intentos + (respuesta == prompt::vbRetry ? 1 : 0));
            EXPECT_EQ(impreso, respuesta == prompt::vbRetry);
            if (respuesta == prompt::vbRetry) {
                ASSERT_EQ(mira_->lecturas.size(), 1);
                EXPECT_EQ(mira_->lecturas.at(0).comprobantes, QStringList{"FC|" + kId});
                EXPECT_EQ(mira_->llamadas.size(), 1);
            } else {
                EXPECT_TRUE(mira_->lecturas.isEmpty());
                EXPECT_TRUE(mira_->llamadas.isEmpty());
            }
            EXPECT_FALSE(enTransaccion());
            EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        }
    }
}

// The transaction the report reads in is over before every box of the print
// and on every way out: a read that fails (Abort, or Retry which reads again
// inside a new one), a form that is missing.
TEST_F(MarcaTest, LaTransaccionDeLaLecturaTerminaAntesDeCadaCajaYEnCadaSalida)
{
    for (const int respuesta : {int(prompt::vbAbort), int(prompt::vbRetry), int(prompt::vbIgnore)}) {
        SCOPED_TRACE(respuesta);
        mira_->lecturas.clear();
        mira_->llamadas.clear();
        mira_->fallas = 1;
        QStringList cajas;
        bool impreso = false;
        {
            testsupport::CajasEnTransaccion vigia;
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja.titulo;
                return cajas.size() == 1 ? respuesta : int(prompt::vbOK);
            });
            impreso = VerComprobante(QStringLiteral("FC"), kId);
            EXPECT_EQ(vigia.abiertas, 0);
        }
        ASSERT_FALSE(cajas.isEmpty());
        EXPECT_TRUE(cajas.at(0).contains(QLatin1String("ImprimirComprobante"))) << cajas.at(0).toStdString();
        EXPECT_EQ(impreso, respuesta == prompt::vbRetry);
        // Omitir leaves nothing printed: the user is told so.
        EXPECT_EQ(cajas.size(), respuesta == prompt::vbIgnore ? 2 : 1);
        EXPECT_EQ(mira_->lecturas.size(), respuesta == prompt::vbRetry ? 2 : 1);
        for (const auto& l : mira_->lecturas) {
            EXPECT_TRUE(l.enTransaccion);
            EXPECT_EQ(l.comprobantes, QStringList{"FC|" + kId});
        }
        EXPECT_FALSE(enTransaccion());
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
    // A missing form: its box, with nothing open.
    QFile::remove(app() + QStringLiteral("FC-X.rpt"));
    mira_->lecturas.clear();
    QStringList cajas;
    {
        testsupport::CajasEnTransaccion vigia;
        Usuario usuario([&](const Usuario::Caja& caja) {
            cajas << caja.texto;
            return int(prompt::vbOK);
        });
        EXPECT_FALSE(VerComprobante(QStringLiteral("FC"), kId));
        EXPECT_EQ(vigia.abiertas, 0);
    }
    EXPECT_EQ(cajas.filter(QStringLiteral("No se encuentra el Formulario")).size(), 1) << cajas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mira_->lecturas.isEmpty());
    EXPECT_FALSE(enTransaccion());
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

// A receipt built while another program of the workstation (same key, no
// turn in common) builds its own: the builds never interleave. The other one
// waits for this one's transaction (here it gives up after its wait), so the
// workstation's rows are this receipt's alone, never a mix of both.
TEST_F(MarcaTest, ElArmadoDeUnReciboDeOtroProgramaNoSeMezclaConEste)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        comoOtroPrograma();
        testsupport::EsperaDeBloqueo corta(300);
        Usuario usuario([](const Usuario::Caja&) { return int(prompt::vbAbort); });
        QString tc = QStringLiteral("CB"), suc = kOtro.left(4), num = kOtro.mid(4, 8), letra = kOtro.right(1), cuenta;
        QStringList formulas{QString()};
        std::int32_t copias = 1, items = -1;
        GeneraAuxiliarRecibo_PagoCobranza(tc, suc, num, letra, cuenta, formulas, copias, items);
        return;
    }
    // Once this build deleted the workstation's rows and before it wrote its
    // own, the other program builds (the first time events pass after it).
    bool hecho = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (hecho || !gDB().gCnn.statementLog().contains(QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'")))
            return;
        hecho = true;
        auto p = otroPrograma();
        testsupport::JuzgaHijo(*p, QDeadlineTimer(120000), QStringLiteral("the other program"));
    });
    t.start(0);
    gDB().gCnn.clearStatementLog();
    QString tc = QStringLiteral("CB"), suc = kId.left(4), num = kId.mid(4, 8), letra = kId.right(1), cuenta;
    QStringList formulas{QString()};
    std::int32_t copias = 1, items = -1;
    EXPECT_TRUE(GeneraAuxiliarRecibo_PagoCobranza(tc, suc, num, letra, cuenta, formulas, copias, items));
    t.stop();
    EXPECT_TRUE(hecho);
    EXPECT_EQ(filas(), QStringList{"CB|" + kId});
    EXPECT_EQ(formulas.size(), 13);
    EXPECT_FALSE(enTransaccion());
}
