// The whole road on the demo shop with the real report printer writing PDF
// files: "Ver Comprobante" of an invoice, a stock voucher and an order, read
// back with pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>

#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/report/ClsReporte.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

class DemoImpresionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        datadir_ = qgetenv("KELO_DATADIR");
        qputenv("KELO_DATADIR", dir_.file("data").toUtf8());
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        dbschema::DemoOptions o;
        o.dataFolder = dir_.file("data");
        o.size = QStringLiteral("small");
        o.until = QDate(2024, 12, 31);
        dbschema::generateDemo(o);
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = ClaveEquipoDelSistema();
        // The shipped forms in the program's folder.
        for (const QFileInfo& f : QDir(QStringLiteral(KELO_REPORTS_DIR)).entryInfoList(QDir::Files)) {
            const QString destino = CarpetaAplicacionReportes() + f.fileName();
            QFile::remove(destino);
            QFile::copy(f.filePath(), destino);
            copiados_ << destino;
        }
        auto r = std::make_unique<report::ClsReporte>();
        r->setCarpetaPdf(dir_.file("pdf"));
        report::setReporte(std::move(r));
    }
    void TearDown() override
    {
        report::setReporte(nullptr);
        for (const QString& f : copiados_)
            QFile::remove(f);
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        qputenv("KELO_DATADIR", datadir_);
    }

    QString primero(const QString& sql) const { return testsupport::valorDe(base(), sql).toString(); }
    QString base() const { return dir_.file("data/demo/DEMO.db"); }

    // Shows the voucher and returns the text of the PDF it produced.
    QString ver(const QString& tc, const QString& id)
    {
        const int antes = report::gReporte().ArchivosPdf().size();
        EXPECT_TRUE(VerComprobante(tc, id)) << tc.toStdString() << " " << id.toStdString();
        const QStringList pdfs = report::gReporte().ArchivosPdf();
        if (pdfs.size() != antes + 1) {
            ADD_FAILURE() << "PDF files written: " << pdfs.size() - antes;
            return QString();
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdfs.last(), QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    testsupport::ScratchDir dir_;
    QByteArray datadir_;
    QStringList copiados_;
};

} // namespace

TEST_F(DemoImpresionTest, FacturaComprobanteDeStockYPedidoEnPdf)
{
    testsupport::EnvScope sinTemp("TEMP", QString());
    // A sales invoice: number, account, company header and its item lines.
    const QString fc = primero("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FC' AND LETRA = 'A' ORDER BY ID");
    const QString cuenta = primero("SELECT CUENTA FROM V_MV_CPTE WHERE TC = 'FC' AND IDCOMPROBANTE = '" + fc + "'");
    QString texto = ver(QStringLiteral("FC"), fc);
    EXPECT_TRUE(texto.contains(fc)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(cuenta.trimmed()));
    EXPECT_TRUE(texto.contains("ALMACEN Y FERRETERIA EL EJEMPLO S.A.")) << texto.toStdString();
    for (const QVariant& d : testsupport::filasDe(base(), "SELECT DESCRIPCION FROM V_MV_CPTEINSUMOS WHERE TC = 'FC' AND "
                                                          "IDCOMPROBANTE = '" + fc + "' AND IDARTICULO IS NOT NULL"))
        EXPECT_TRUE(texto.contains(d.toString().left(20))) << d.toString().toStdString();

    // A stock voucher: number and the articles moved.
    const QString aj = primero("SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'AJ' ORDER BY ID");
    texto = ver(QStringLiteral("AJ"), aj);
    EXPECT_TRUE(texto.contains(aj)) << texto.toStdString();
    for (const QVariant& d : testsupport::filasDe(base(), "SELECT a.Descripcion FROM MV_STOCK m JOIN V_MA_ARTICULOS a ON "
                                                          "a.IdArticulo = m.IDARTICULO WHERE m.TC = 'AJ' AND "
                                                          "m.IDCOMPROBANTE = '" + aj + "'"))
        EXPECT_TRUE(texto.contains(d.toString().left(20))) << d.toString().toStdString();

    // An order.
    const QString np = primero("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'NP' ORDER BY ID");
    const QString cuentaNp = primero("SELECT CUENTA FROM V_MV_CPTE WHERE TC = 'NP' AND IDCOMPROBANTE = '" + np + "'");
    texto = ver(QStringLiteral("NP"), np);
    EXPECT_TRUE(texto.contains(np)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(cuentaNp.trimmed()));
    for (const QVariant& d : testsupport::filasDe(base(), "SELECT DESCRIPCION FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' AND "
                                                          "IDCOMPROBANTE = '" + np + "' AND IDARTICULO IS NOT NULL"))
        EXPECT_TRUE(texto.contains(d.toString().left(20))) << d.toString().toStdString();
}
