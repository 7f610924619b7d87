// One print attempt, one box: while another program holds the whole shop,
// "Ver Comprobante" tells the user once that the data is in use, whichever
// read meets the lock first (a setting, a lookup, the print data); Abort gives
// the print up (nothing more is asked or printed), Retry tries again. No box
// waits while a transaction of this program holds the shop.
#include "ImpresionSalidaFixture.h"
#include "ConsolaSqlite.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "support/ProcesosHijos.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kId = QStringLiteral("000100001745X");

class IntentoTest : public SalidaTest {
protected:
    void SetUp() override
    {
        SalidaTest::SetUp();
        for (const char* f : {"FC-X.rpt", "CB-X.rpt", "FCC-X.rpt"})
            forma(QString::fromLatin1(f));
        facturaYRecibo(kId);
        sql(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, "
                           "IMPORTE) VALUES ('FCC', '%1', 0, '0001', '00001745', 'X', '2024-11-30', 'P1', 50)")
                .arg(kId));
    }

    // Another program of this workstation that holds the turn of its print
    // rows (this test again, in a process of its own): its side, which holds
    // the turn until it is told to let go.
    static void sostieneElTurno()
    {
        const QString marcas = qEnvironmentVariable(kMarcas);
        impresion::TurnoEquipo turno(QStringLiteral("CAJA1|ANA"));
        ASSERT_EQ(turno.toma({}), impresion::Turno::Tomado);
        testsupport::writeFile(marcas + QStringLiteral("/tomado"), QByteArray());
        QDeadlineTimer plazo(120000);
        while (!QFile::exists(marcas + QStringLiteral("/suelta")) && !plazo.hasExpired())
            QThread::msleep(5);
    }
    // This test's side: the other program started, back once it holds the
    // turn in the user's cache folder of this test (`usuario_`).
    std::unique_ptr<QProcess> otroConElTurno()
    {
        QFile::remove(marcas_.file(QStringLiteral("tomado")));
        QFile::remove(marcas_.file(QStringLiteral("suelta")));
        auto otro = testsupport::ArrancaHijo(0, {{QStringLiteral("XDG_CACHE_HOME"), usuario_.path()},
                                                 {QString::fromLatin1(kMarcas), marcas_.path()}});
        QDeadlineTimer plazo(60000);
        while (!QFile::exists(marcas_.file(QStringLiteral("tomado"))) && !plazo.hasExpired())
            QThread::msleep(5);
        return otro;
    }
    // It lets the turn go and ends.
    void sueltaElTurno(QProcess& otro)
    {
        testsupport::writeFile(marcas_.file(QStringLiteral("suelta")), QByteArray());
        testsupport::JuzgaHijo(otro, QDeadlineTimer(60000), QStringLiteral("the other program"));
    }

    static constexpr const char* kMarcas = "KELO_PRUEBA_MARCAS";
    testsupport::EsperaDeBloqueo espera_{300};
    testsupport::ScratchDir usuario_, marcas_;
};

} // namespace

// Another program holds the whole shop (as one frozen in the middle of its
// work): the print tells it once; Abort gives the print up, with nothing more
// asked, printed or left open.
TEST_F(IntentoTest, ConLaTiendaTomadaUnaSolaCajaYAnularAbandonaLaImpresion)
{
    for (const char* tipo : {"FC", "CB", "FCC"}) {
        SCOPED_TRACE(tipo);
        ConsolaSqlite otro(base_, ConsolaSqlite::Exclusivo);
        QStringList cajas;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja.texto;
                return int(prompt::vbAbort);
            });
            EXPECT_FALSE(VerComprobante(QString::fromLatin1(tipo), kId));
        }
        ASSERT_EQ(cajas.size(), 1) << cajas.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(cajas.at(0).contains(QString::fromUtf8(testsupport::kDatosEnUso))) << cajas.at(0).toStdString();
        EXPECT_TRUE(rec().llamadas.isEmpty());
        otro.libera();
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
}

// Retry once the other program let go: the same attempt goes on and prints,
// after that one box.
TEST_F(IntentoTest, ConLaTiendaTomadaReintentarImprimeUnaVezLiberada)
{
    for (const char* tipo : {"FC", "CB", "FCC"}) {
        SCOPED_TRACE(tipo);
        ConsolaSqlite otro(base_, ConsolaSqlite::Exclusivo);
        int cajas = 0;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                ++cajas;
                EXPECT_TRUE(caja.texto.contains(QString::fromUtf8(testsupport::kDatosEnUso))) << caja.texto.toStdString();
                otro.libera();
                return int(prompt::vbRetry);
            });
            EXPECT_TRUE(VerComprobante(QString::fromLatin1(tipo), kId));
        }
        EXPECT_EQ(cajas, 1);
        EXPECT_EQ(rec().llamadas.size(), 1);
        rec().llamadas.clear();
        rec().esperas.clear();
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
}

// A print asked for while another one of this program is under way (events
// let through by a read in the middle of its build: a second click, say) is
// not begun: no box, nothing of it written, and the first one prints its
// voucher.
TEST_F(IntentoTest, UnaImpresionPedidaDuranteOtraNoEmpieza)
{
    int pedidas = 0;
    bool segunda = true;
    QTimer::singleShot(0, [&] {
        ++pedidas;
        segunda = VerComprobante(QStringLiteral("CB"), kId);
    });
    EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), kId));
    EXPECT_EQ(pedidas, 1);
    EXPECT_FALSE(segunda);
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_TRUE(rec().llamadas.at(0).Seleccion.contains(QStringLiteral("{V_MV_CPTE.TC} = 'FC'")))
        << rec().llamadas.at(0).Seleccion.toStdString();
    EXPECT_EQ(testsupport::filasDe(base_, QStringLiteral("SELECT DISTINCT TC FROM AUX_MV_CPTE")), QStringList{"FC"});
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

// Which answer to a box of the print gives the print up is the prompt
// layer's one rule, whatever the box: Abort, Cancel, No of a Yes/No question
// (the reconnection's "cerrar la aplicación"), never No of Yes/No/Cancel (the
// printer box's preview) nor Ignore, Retry or a notice's OK. Once given up,
// the boxes still on the way are answered so without being shown.
TEST_F(IntentoTest, UnaRespuestaQueAbandonaAnulaLaImpresionYLasCajasSiguientesNoSeMuestran)
{
    using namespace prompt;
    struct Caso {
        int estilo, respuesta;
        bool anula;
    };
    const Caso casos[] = {
        {vbYesNo + vbCritical, vbNo, true},           {vbYesNo + vbCritical, vbYes, false},
        {vbYesNoCancel + vbExclamation, vbNo, false}, {vbYesNoCancel + vbExclamation, vbCancel, true},
        {vbAbortRetryIgnore, vbIgnore, false},        {vbAbortRetryIgnore, vbAbort, true},
        {vbRetryCancel, vbRetry, false},              {vbRetryCancel, vbCancel, true},
        {vbOKCancel, vbCancel, true},                 {vbOKOnly + vbInformation, vbOK, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("style %1, answer %2").arg(c.estilo).arg(c.respuesta).toStdString());
        ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("¿Seguir?"), c.respuesta, c.estilo, QStringLiteral("Aviso"));
        {
            impresion::IntentoImpresion intento(QStringLiteral("CAJA1|ANA"));
            EXPECT_EQ(MsgBox(QStringLiteral("¿Seguir?"), c.estilo, QStringLiteral("Aviso")), c.respuesta);
            EXPECT_EQ(intento.anulada(), c.anula);
            if (c.anula)
                EXPECT_EQ(MsgBox(QStringLiteral("Otra"), vbAbortRetryIgnore), vbAbort);
        }
        EXPECT_EQ(sp.shown().size(), 1);
    }
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

// Another program of this workstation has the turn of its print rows (it is
// building its own or its report is reading them) for longer than the wait:
// the user is asked; Cancel prints nothing and writes nothing, Retry waits
// for it again and prints the voucher.
TEST_F(IntentoTest, ElTurnoDeOtroProgramaDelEquipoSeEsperaOSeDejaDeImprimir)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return sostieneElTurno();
    testsupport::EnvScope cache("XDG_CACHE_HOME", usuario_.path());
    impresion::TurnoEquipo::setEsperaMs(200);
    for (const int respuesta : {int(prompt::vbCancel), int(prompt::vbRetry)}) {
        SCOPED_TRACE(respuesta);
        auto otro = otroConElTurno();
        int cajas = 0;
        bool impreso = false;
        {
            Usuario u([&](const Usuario::Caja& caja) {
                ++cajas;
                EXPECT_EQ(caja.texto, impresion::TurnoEquipo::kTexto);
                EXPECT_EQ(caja.titulo, impresion::TurnoEquipo::kTitulo);
                EXPECT_EQ(caja.estilo, prompt::vbRetryCancel + prompt::vbExclamation);
                if (respuesta == prompt::vbRetry)
                    testsupport::writeFile(marcas_.file(QStringLiteral("suelta")), QByteArray());
                return respuesta;
            });
            impreso = VerComprobante(QStringLiteral("FC"), kId);
        }
        sueltaElTurno(*otro);
        EXPECT_EQ(cajas, 1);
        EXPECT_EQ(impreso, respuesta == prompt::vbRetry);
        EXPECT_EQ(rec().llamadas.size(), respuesta == prompt::vbRetry ? 1 : 0);
        EXPECT_EQ(testsupport::filasDe(base_, QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")).value(0) != QStringLiteral("0"),
                  respuesta == prompt::vbRetry);
        rec().llamadas.clear();
        rec().esperas.clear();
    }
    impresion::TurnoEquipo::setEsperaMs(20000);
}

// The shop taken by another program once the print data is built and marked,
// at any of the print's later reads (the voucher's system, the company's and
// tax data, the printer, the forms): the first read that meets the lock tells
// it, and Abort gives the whole print up; the reads after it neither wait nor
// ask again, nothing is printed.
TEST_F(IntentoTest, LaTiendaTomadaTrasElArmadoUnaSolaCajaYAnularAbandona)
{
    // A print with nobody else at work: where the mark of its rows (read at
    // the end of the build, before its commit) comes among the connection's
    // operations (its statements, and the build's begin and commit), and how
    // many come after it.
    gDB().gCnn.clearStatementLog();
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), kId));
    const QStringList sentencias = gDB().gCnn.statementLog();
    const int cuenta = int(sentencias.indexOf(impresion::SentenciaMarca(QStringLiteral("CAJA1|ANA"))));
    ASSERT_GT(cuenta, 0);
    ASSERT_GT(sentencias.size() - cuenta - 1, 10);
    rec().llamadas.clear();
    int conCaja = 0;
    for (int k = cuenta + 1; k < sentencias.size(); ++k) {
        SCOPED_TRACE(sentencias.at(k).toStdString());
        gDB().gCnn.faults().failFrom(k + 3, ado::lockTimeout());
        QStringList cajas;
        bool impreso = false;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja.texto + QLatin1Char('|') + caja.titulo;
                return int(prompt::vbAbort);
            });
            impreso = VerComprobante(QStringLiteral("FC"), kId);
        }
        gDB().gCnn.faults().clear();
        EXPECT_LE(cajas.size(), 1) << cajas.join(QLatin1Char('\n')).toStdString();
        if (!cajas.isEmpty()) {
            ++conCaja;
            EXPECT_TRUE(cajas.at(0).contains(QString::fromUtf8(testsupport::kDatosEnUso))) << cajas.at(0).toStdString();
            EXPECT_FALSE(impreso);
            EXPECT_TRUE(rec().llamadas.isEmpty());
        }
        rec().llamadas.clear();
        rec().esperas.clear();
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
    EXPECT_GT(conCaja, 5);
}

// Another program of this workstation has the turn, and while the print waits
// for it the program is asked to close (its window's close box, or Esc in
// it): the wait ends there, the print is given up with no box and nothing
// written, so the program can end at once.
TEST_F(IntentoTest, CerrarOEscDuranteLaEsperaDelTurnoAbandonaLaImpresionSinCaja)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return sostieneElTurno();
    testsupport::EnvScope cache("XDG_CACHE_HOME", usuario_.path());
    // Longer than the test: a wait that did not end would meet the question.
    impresion::TurnoEquipo::setEsperaMs(60000);
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "close box");
        auto otro = otroConElTurno();
        QWidget ventana;
        ventana.show();
        // The request comes from the window system while the print waits.
        QTimer::singleShot(200, [&] {
            if (esc)
                QCoreApplication::postEvent(&ventana, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else
                QCoreApplication::postEvent(&ventana, new QCloseEvent);
        });
        bool impreso = true;
        {
            prompt::ScriptedPrompt sp;
            impreso = VerComprobante(QStringLiteral("FC"), kId);
            EXPECT_TRUE(sp.shown().isEmpty()) << sp.messages().join(QLatin1Char('\n')).toStdString();
        }
        sueltaElTurno(*otro);
        EXPECT_FALSE(impreso);
        EXPECT_TRUE(rec().llamadas.isEmpty());
        EXPECT_EQ(testsupport::filasDe(base_, QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")), QStringList{"0"});
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
    impresion::TurnoEquipo::setEsperaMs(20000);
}

// Omitir on the box of another program's lock, where the print cannot go on
// without the step (its print data): the print does not end without a word.
// The user is told that the voucher was not printed, and why (the box he
// chose Omitir on, quoted); nothing is printed, nothing is left open.
TEST_F(IntentoTest, OmitirEnLaCajaDelBloqueoDiceQueNoSeImprimio)
{
    for (const char* tipo : {"FC", "CB"}) {
        SCOPED_TRACE(tipo);
        const QString tc = QString::fromLatin1(tipo);
        ConsolaSqlite otro(base_, ConsolaSqlite::Exclusivo);
        QList<Usuario::Caja> cajas;
        bool impreso = true;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja;
                return caja.texto.startsWith(QLatin1String("El comprobante ")) ? int(prompt::vbOK) : int(prompt::vbIgnore);
            });
            impreso = VerComprobante(tc, kId);
        }
        otro.libera();
        EXPECT_FALSE(impreso);
        ASSERT_GE(cajas.size(), 2);
        for (int i = 0; i + 1 < cajas.size(); ++i)
            EXPECT_TRUE(cajas.at(i).texto.contains(QString::fromUtf8(testsupport::kDatosEnUso))) << cajas.at(i).texto.toStdString();
        EXPECT_EQ(cajas.last().texto, QStringLiteral("El comprobante %1 0001-00001745 X no se imprimió: se eligió Omitir ante "
                                                     "este aviso, y sin ese paso no se puede imprimir.\r\n\r\n")
                                              .arg(tc)
                                          + cajas.first().texto);
        EXPECT_EQ(cajas.last().titulo, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(cajas.last().estilo, int(prompt::vbExclamation));
        EXPECT_TRUE(rec().llamadas.isEmpty());
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
    }
}
