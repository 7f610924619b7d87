// A voucher opened while another program works on the same shop file, and a
// voucher whose amounts cannot be read: the print data that could not be
// built is told as what it was (the data in use, an overflow), never as a
// voucher with nothing to print. While the user reads the box the build holds
// nothing of the file, so the other program can finish; Retry once it is done
// prints the voucher with its data; Abort prints nothing and says nothing
// more; no transaction is left open.
#include "ImpresionSalidaFixture.h"
#include "ConsolaSqlite.h"

#include "platform/prompt/Prompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kId = QStringLiteral("000100001745X");

QString textoError(long numero, const QString& descripcion)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2").arg(numero).arg(descripcion);
}

const QString kEnUso = textoError(vb::hresult(0x80040E31), QString::fromUtf8(testsupport::kDatosEnUso));
const QString kDesbordamiento = textoError(6, QStringLiteral("Desbordamiento"));

class DatosEnUsoTest : public SalidaTest {
protected:
    void SetUp() override
    {
        SalidaTest::SetUp();
        // An invoice with two items and another concept; a receipt collected in cash.
        facturaYReciboConFormas(kId);
    }

    // The workstation's print rows.
    QStringList filas() const
    {
        return testsupport::filasDe(base_, QStringLiteral("SELECT TC, TIPO, IDCOMPROBANTE, COLUMNA1, COLUMNA2, COLUMNA4, "
                                                          "COLUMNA6, COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' "
                                                          "ORDER BY ID"));
    }
    // The voucher printed with no one else at work: its rows, then nothing printed yet.
    QStringList sinOtroPrograma(const QString& tipo)
    {
        QString tc = tipo;
        EXPECT_TRUE(ImprimirComprobanteGenerico(tc, kId, QString(), QString()));
        EXPECT_EQ(rec().llamadas.size(), 1);
        rec().llamadas.clear();
        rec().esperas.clear();
        return filas();
    }
    bool imprime(const QString& tipo)
    {
        QString tc = tipo;
        return ImprimirComprobanteGenerico(tc, kId, QString(), QString());
    }
    // The other program's own work: a row of a table of its own.
    static QString trabajoAjeno(int n)
    {
        return QStringLiteral("CREATE TABLE IF NOT EXISTS TRABAJO_AJENO (N INTEGER); INSERT INTO TRABAJO_AJENO VALUES (%1);")
            .arg(n);
    }
    bool hecho(int n) const
    {
        return testsupport::filasDe(base_, QStringLiteral("SELECT COUNT(*) FROM TRABAJO_AJENO WHERE N = %1").arg(n))
            == QStringList{"1"};
    }

    testsupport::EsperaDeBloqueo espera_{50};
};

} // namespace

// Whatever lock the other program holds (writing, the whole file, an open
// read), the user reads that the data is in use; meanwhile the other program
// commits its own work; Retry then prints the voucher with all its rows.
TEST_F(DatosEnUsoTest, ReintentarUnaVezLiberadosImprimeElComprobanteConSusDatos)
{
    const struct {
        const char* tc;
        ConsolaSqlite::Bloqueo bloqueo;
        const char* titulo;
    } casos[] = {
        {"FC", ConsolaSqlite::Escritura, "GeneraAuxiliarComprobantes"},
        {"FC", ConsolaSqlite::Exclusivo, nullptr},
        {"FC", ConsolaSqlite::Lectura, "GeneraAuxiliarComprobantes"},
        {"CB", ConsolaSqlite::Escritura, "GeneraAuxiliarRecibo_PagoCobranza"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tc) + " " + std::to_string(int(c.bloqueo)));
        ++n;
        const QString tc = QString::fromLatin1(c.tc);
        const QStringList completas = sinOtroPrograma(tc);
        ASSERT_FALSE(completas.isEmpty());

        ConsolaSqlite otro(base_, c.bloqueo);
        const bool escribe = c.bloqueo != ConsolaSqlite::Lectura;
        if (escribe)
            ASSERT_TRUE(otro.ejecuta(trabajoAjeno(n)));
        bool otroTermino = false;
        int cajas = 0;
        Usuario usuario([&](const Usuario::Caja& caja) {
            if (++cajas > 1) {
                otro.libera();
                return int(prompt::vbAbort);
            }
            EXPECT_TRUE(caja.texto.contains(QString::fromUtf8(testsupport::kDatosEnUso))) << caja.texto.toStdString();
            if (c.titulo)
                EXPECT_EQ(caja.texto, kEnUso);
            if (c.titulo)
                EXPECT_TRUE(caja.titulo.contains(QLatin1String(c.titulo))) << caja.titulo.toStdString();
            // The box is up: nothing of the build holds the file.
            otroTermino = otro.confirma();
            otro.libera();
            return int(prompt::vbRetry);
        });
        EXPECT_TRUE(imprime(tc));
        EXPECT_EQ(cajas, 1);
        EXPECT_TRUE(otroTermino);
        EXPECT_EQ(rec().llamadas.size(), 1);
        EXPECT_EQ(filas(), completas);
        if (escribe)
            EXPECT_TRUE(hecho(n));
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        testsupport::ejecutaEn(base_, QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        rec().llamadas.clear();
        rec().esperas.clear();
    }
}

// Abort: the lock was the one thing to tell; nothing is printed, the
// workstation keeps the rows it had and the other program goes on.
TEST_F(DatosEnUsoTest, AnularNoHablaDeUnComprobanteSinDatos)
{
    for (const char* tipo : {"FC", "CB"}) {
        SCOPED_TRACE(tipo);
        const QString tc = QString::fromLatin1(tipo);
        // The same voucher printed before on this workstation.
        const QStringList anteriores = sinOtroPrograma(tc);
        ConsolaSqlite otro(base_, ConsolaSqlite::Escritura);
        QStringList cajas;
        Usuario usuario([&](const Usuario::Caja& caja) {
            cajas << caja.texto;
            return int(prompt::vbAbort);
        });
        EXPECT_FALSE(imprime(tc));
        EXPECT_EQ(cajas, QStringList{kEnUso});
        EXPECT_TRUE(rec().llamadas.isEmpty());
        EXPECT_TRUE(rec().esperas.isEmpty());
        const int n = tc == QLatin1String("FC") ? 1 : 2;
        EXPECT_TRUE(otro.ejecuta(trabajoAjeno(n)));
        EXPECT_TRUE(otro.confirma());
        otro.libera();
        EXPECT_TRUE(hecho(n));
        EXPECT_EQ(filas(), anteriores);
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        testsupport::ejecutaEn(base_, QStringLiteral("DELETE FROM AUX_MV_CPTE"));
    }
}

// An amount that cannot be read (past the range, or a float with no number
// that some program stored as its text: SQLite keeps no NaN as a number, it
// turns a NaN it is given into Null) is the overflow: shown once, and with
// Abort nothing is printed and nothing more is said. No amount is printed as
// 0,00 nor in words as "cero".
TEST_F(DatosEnUsoTest, UnImporteIlegibleEsUnDesbordamientoYNoSeImprime)
{
    const struct {
        const char* tc;
        const char* cambio;
        const char* deshace;
    } casos[] = {
        {"FC", "UPDATE V_MV_CPTEINSUMOS SET TOTAL = 1e300 WHERE DESCRIPCION = 'Tuerca'",
         "UPDATE V_MV_CPTEINSUMOS SET TOTAL = 110.5 WHERE DESCRIPCION = 'Tuerca'"},
        {"FC", "UPDATE V_MV_CPTE SET IMPORTE = 'NaN'", "UPDATE V_MV_CPTE SET IMPORTE = 1210.5"},
        {"FC", "UPDATE V_MV_CPTEINSUMOS SET IMPORTE = 'NaN' WHERE DESCRIPCION = 'Tornillo'",
         "UPDATE V_MV_CPTEINSUMOS SET IMPORTE = 500 WHERE DESCRIPCION = 'Tornillo'"},
        {"FC", "UPDATE V_MV_CPTEINSUMOS SET TOTAL = '-nan' WHERE DESCRIPCION = 'Tuerca'",
         "UPDATE V_MV_CPTEINSUMOS SET TOTAL = 110.5 WHERE DESCRIPCION = 'Tuerca'"},
        {"FC", "UPDATE V_MV_CPTE_Observ SET IMPORTE = 'Infinity'", "UPDATE V_MV_CPTE_Observ SET IMPORTE = 100"},
        {"CB", "UPDATE MV_ASIENTOS SET IMPORTE = 1e300", "UPDATE MV_ASIENTOS SET IMPORTE = 100"},
        {"CB", "UPDATE MV_ASIENTOS SET IMPORTE = 'NaN'", "UPDATE MV_ASIENTOS SET IMPORTE = 100"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cambio);
        const QString tc = QString::fromLatin1(c.tc);
        testsupport::ejecutaSqlite(base_, {QString::fromLatin1(c.cambio)});
        QStringList cajas;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja.texto;
                return int(prompt::vbAbort);
            });
            EXPECT_FALSE(imprime(tc));
        }
        EXPECT_EQ(cajas, QStringList{kDesbordamiento});
        EXPECT_TRUE(rec().llamadas.isEmpty());
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        // The amount as it was: the voucher prints.
        testsupport::ejecutaSqlite(base_, {QString::fromLatin1(c.deshace), QStringLiteral("DELETE FROM AUX_MV_CPTE")});
        EXPECT_TRUE(imprime(tc));
        EXPECT_EQ(rec().llamadas.size(), 1);
        rec().llamadas.clear();
        rec().esperas.clear();
    }
}
