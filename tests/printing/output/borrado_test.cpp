// "Ver Comprobante" of an invoice of 50 items printed twice, the second time
// with the shop refusing the deletion of the rows the first print left on
// the workstation (a BEFORE DELETE rule of its print table, on every row or
// on one of them). The voucher is never printed with the first print's lines
// in it: whatever the answer to the box, no PDF of 100 item lines comes out.
// Omitir tells that the voucher was not printed and why ("... sin ese paso
// no se puede imprimir"); Anular gives the print up without a word more;
// Reintentar once the shop lets the rows go prints the invoice's 50 lines.
// Read back: the PDFs (pdftotext) and the print table.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "ImpresionSalidaFixture.h"
#include "TiendaDemo.h"
#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

constexpr int kLineas = 50;
const QString kPalabras = QStringLiteral("Esta tienda no borra los renglones impresos");

// The shop's rule: its print table refuses the deletion of the rows (those
// `cuando` names: "WHEN ...", or every one).
void regla(const QString& base, const QString& cuando)
{
    testsupport::ejecutaSqlite(base, {QStringLiteral("CREATE TRIGGER no_borra BEFORE DELETE ON AUX_MV_CPTE ") + cuando
                                      + QStringLiteral("BEGIN SELECT RAISE(ABORT, '%1'); END").arg(kPalabras)});
}

void sinRegla(const QString& base)
{
    testsupport::ejecutaSqlite(base, {QStringLiteral("DROP TRIGGER IF EXISTS no_borra")});
}

// The item lines a PDF prints (the copies' descriptions "Linea <n>").
int lineasEn(const QString& pdf)
{
    return int(TextoPdf(pdf).count(QRegularExpression(QStringLiteral("\\bLinea \\d+\\b"))));
}

} // namespace

TEST(BorradoRechazado, UnComprobanteNuncaSeImprimeConLosRenglonesDeOtraImpresion)
{
    TiendaDemo tienda;
    const QString id = tienda.facturaLarga(kLineas);
    ASSERT_EQ(id.size(), 13);
    testsupport::ScratchDir cache;
    testsupport::EnvScope enCache("XDG_CACHE_HOME", cache.path());
    EnLaTienda programa(tienda.datos(), QStringLiteral("CAJA1|ANA"));
    const QString items = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' AND TIPO = 'IN'");

    // The first print: the invoice's lines, once.
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const int lineas = lineasEn(programa.rep->ArchivosPdf().first());
    ASSERT_GT(lineas, kLineas / 2);
    ASSERT_EQ(programa.valor(items).toInt(), kLineas);
    const QString numero = QStringLiteral("El comprobante FC %1-%2 %3 no se imprimió").arg(id.left(4), id.mid(4, 8), id.mid(12));

    struct Regla {
        const char* que;
        QString cuando;
    };
    const Regla reglas[] = {
        {"every row", QString()},
        {"one row", QStringLiteral("WHEN OLD.COLUMNA2 = 'Linea 25' ")},
    };
    struct Caso {
        const char* que;
        int respuesta;
    };
    const Caso casos[] = {{"Omitir", prompt::vbIgnore}, {"Anular", prompt::vbAbort}};
    for (const Regla& r : reglas) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(r.que) + ", " + c.que);
            regla(programa.base, r.cuando);
            const qsizetype pdfs = programa.rep->ArchivosPdf().size();
            QList<Usuario::Caja> cajas;
            bool impreso = true;
            {
                Usuario usuario([&](const Usuario::Caja& caja) {
                    cajas << caja;
                    return caja.texto.startsWith(QLatin1String("El comprobante ")) ? int(prompt::vbOK) : c.respuesta;
                });
                impreso = VerComprobante(QStringLiteral("FC"), id);
            }
            sinRegla(programa.base);
            EXPECT_FALSE(impreso);
            // Nothing printed: no PDF of the first print's lines and this one's.
            EXPECT_EQ(programa.rep->ArchivosPdf().size(), pdfs);
            for (const QString& pdf : programa.rep->ArchivosPdf())
                EXPECT_EQ(lineasEn(pdf), lineas) << pdf.toStdString();
            ASSERT_GE(cajas.size(), 1);
            EXPECT_TRUE(cajas.first().texto.endsWith(kPalabras)) << cajas.first().texto.toStdString();
            if (c.respuesta == prompt::vbIgnore) {
                // Told as a step the print cannot go without.
                ASSERT_EQ(cajas.size(), 2);
                EXPECT_EQ(cajas.last().texto, impresion::TextoNoImpreso(QStringLiteral("FC"), id, cajas.first().texto));
                EXPECT_TRUE(cajas.last().texto.startsWith(numero)) << cajas.last().texto.toStdString();
                EXPECT_TRUE(cajas.last().texto.contains(QStringLiteral("sin ese paso no se puede imprimir")));
            } else {
                EXPECT_EQ(cajas.size(), 1);   // given up: nothing more said
            }
            // The workstation's rows are the first print's, once.
            EXPECT_EQ(programa.valor(items).toInt(), kLineas);
            EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        }
    }

    // Reintentar once the shop lets the rows go: the invoice's lines, once.
    regla(programa.base, QString());
    QList<Usuario::Caja> cajas;
    {
        Usuario usuario([&](const Usuario::Caja& caja) {
            cajas << caja;
            sinRegla(programa.base);
            return int(prompt::vbRetry);
        });
        EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    }
    EXPECT_EQ(cajas.size(), 1);
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 2);
    EXPECT_EQ(lineasEn(programa.rep->ArchivosPdf().last()), lineas);
    EXPECT_EQ(programa.valor(items).toInt(), kLineas);
}
