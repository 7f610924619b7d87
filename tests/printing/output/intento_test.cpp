// One print attempt, one box: while another program holds the whole shop,
// "Ver Comprobante" tells the user once that the data is in use, whichever
// read meets the lock first (a setting, a lookup, the print data); Abort gives
// the print up (nothing more is asked or printed), Retry tries again. No box
// waits while a transaction of this program holds the shop.
#include "ImpresionSalidaFixture.h"
#include "ConsolaSqlite.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/TurnoImpresion.h"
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

    testsupport::EsperaDeBloqueo espera_{300};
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

// Another program of this workstation has the turn of its print rows (it is
// building its own or its report is reading them) for longer than the wait:
// the user is asked; Cancel prints nothing and writes nothing, Retry waits
// for it again and prints the voucher.
TEST_F(IntentoTest, ElTurnoDeOtroProgramaDelEquipoSeEsperaOSeDejaDeImprimir)
{
    const char* const kMarcas = "KELO_PRUEBA_MARCAS";
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString marcas = qEnvironmentVariable(kMarcas);
        impresion::TurnoEquipo turno(QStringLiteral("CAJA1|ANA"));
        ASSERT_TRUE(turno.toma([](const QString&, int, const QString&) { return int(prompt::vbCancel); }));
        testsupport::writeFile(marcas + QStringLiteral("/tomado"), QByteArray());
        QDeadlineTimer plazo(60000);
        while (!QFile::exists(marcas + QStringLiteral("/suelta")) && !plazo.hasExpired())
            QThread::msleep(5);
        return;
    }
    testsupport::ScratchDir usuario, marcas;
    testsupport::EnvScope cache("XDG_CACHE_HOME", usuario.path());
    impresion::TurnoEquipo::setEsperaMs(200);
    for (const int respuesta : {int(prompt::vbCancel), int(prompt::vbRetry)}) {
        SCOPED_TRACE(respuesta);
        QFile::remove(marcas.file(QStringLiteral("tomado")));
        QFile::remove(marcas.file(QStringLiteral("suelta")));
        auto otro = testsupport::ArrancaHijo(0, {{QStringLiteral("XDG_CACHE_HOME"), usuario.path()},
                                                 {QString::fromLatin1(kMarcas), marcas.path()}});
        QDeadlineTimer plazo(60000);
        while (!QFile::exists(marcas.file(QStringLiteral("tomado"))) && !plazo.hasExpired())
            QThread::msleep(5);
        int cajas = 0;
        bool impreso = false;
        {
            Usuario u([&](const Usuario::Caja& caja) {
                ++cajas;
                EXPECT_EQ(caja.texto, impresion::TurnoEquipo::kTexto);
                EXPECT_EQ(caja.titulo, impresion::TurnoEquipo::kTitulo);
                EXPECT_EQ(caja.estilo, prompt::vbRetryCancel + prompt::vbExclamation);
                if (respuesta == prompt::vbRetry)
                    testsupport::writeFile(marcas.file(QStringLiteral("suelta")), QByteArray());
                return respuesta;
            });
            impreso = VerComprobante(QStringLiteral("FC"), kId);
        }
        testsupport::writeFile(marcas.file(QStringLiteral("suelta")), QByteArray());
        testsupport::JuzgaHijo(*otro, QDeadlineTimer(60000), QStringLiteral("the other program"));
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

// The shop taken by another program once the print data is built and counted,
// at any of the print's later reads (the voucher's system, the company's and
// tax data, the printer, the forms): the first read that meets the lock tells
// it, and Abort gives the whole print up; the reads after it neither wait nor
// ask again, nothing is printed.
TEST_F(IntentoTest, LaTiendaTomadaTrasElArmadoUnaSolaCajaYAnularAbandona)
{
    // A print with nobody else at work: where the count of its rows comes
    // among the connection's operations (its statements, and the build's
    // begin and commit), and how many come after it.
    gDB().gCnn.clearStatementLog();
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), kId));
    const QStringList sentencias = gDB().gCnn.statementLog();
    const int cuenta = int(sentencias.indexOf(QRegularExpression(QStringLiteral("SELECT COUNT\\(\\*\\) AS FILAS FROM AUX_MV_CPTE .*"))));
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
