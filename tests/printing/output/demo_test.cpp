// "Ver Comprobante" on the demo shop, voucher type by voucher type, as a user
// reads the paper: the real report printer lays each voucher out once and
// writes its PDF, which is read back with pdftotext (and its fiscal QR with
// pdftoppm and zbarimg). Every page must read clean (nothing cut, nothing
// covered), carry what the voucher holds and print its amounts one way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/report/ClsReporte.h"
#include "platform/vb/Format.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/FiscalQr.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

struct Impreso {
    QString tc, id;
    bool impreso = false;
    int pdfs = 0;
    report::Documento doc;
    QString pdf, texto;   // pdftotext -raw
};

QString ejecuta(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString dinero(double v)
{
    return vb::Format(v, QStringLiteral("#,##0.00"));
}

// What the fiscal QR on the first page of a PDF holds, as the JSON of its
// address; empty when there is no QR to read.
QJsonObject leeQr(const QString& pdf, const QString& carpeta)
{
    const QString png = QDir(carpeta).filePath(QFileInfo(pdf).completeBaseName());
    ejecuta(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, png});
    const QString leido = ejecuta(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png + ".png"}).trimmed();
    QFile::remove(png + ".png");
    const QString prefijo = QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=");
    if (!leido.startsWith(prefijo))
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(leido.mid(prefijo.size()).toLatin1())).object();
}

class DemoFormularios : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<testsupport::ScratchDir>();
        const QByteArray datadir = qgetenv("KELO_DATADIR");
        testsupport::EnvScope sinTemp("TEMP", QString());
        qputenv("KELO_DATADIR", dir_->file("data").toUtf8());
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        dbschema::DemoOptions o;
        o.dataFolder = dir_->file("data");
        o.size = QStringLiteral("small");
        o.until = QDate(2024, 12, 31);
        dbschema::generateDemo(o);
        base_ = dir_->file("data/demo/DEMO.db");
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = ClaveEquipoDelSistema();
        QStringList copiados;
        // The shipped forms and the authority's logos in the program's folder, as `make run` puts them.
        for (const QFileInfo& f : QDir(QStringLiteral(KELO_REPORTS_DIR)).entryInfoList(QDir::Files)
                                      + QDir(QStringLiteral(KELO_REPORTS_DIR "/../src/printing/vouchers/logos"))
                                            .entryInfoList({QStringLiteral("*.PNG")}, QDir::Files)) {
            const QString destino = CarpetaAplicacionReportes() + f.fileName();
            QFile::remove(destino);
            QFile::copy(f.filePath(), destino);
            copiados << destino;
        }
        auto r = std::make_unique<ReporteQueGuarda>();
        ReporteQueGuarda* rep = r.get();
        r->setCarpetaPdf(dir_->file("pdf"));
        report::setReporte(std::move(r));

        // The voucher of each case, as the stock card's movement (or open item) names it.
        const std::pair<const char*, const char*> casos[] = {
            {"FCC", "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'FCC' ORDER BY ID"},
            {"RM", "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'RM' ORDER BY ID"},
            {"NP", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'NP' AND ANULADA = 0 ORDER BY ID"},
            {"FC-A", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FC' AND LETRA = 'A' AND REPARTO = 1 AND ANULADA = 0 ORDER BY ID"},
            {"FC-B", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FC' AND LETRA = 'B' AND ANULADA = 0 ORDER BY ID"},
            {"NC", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'NC' AND ANULADA = 0 ORDER BY ComprobanteOrigen IS NULL, ID"},
            {"NC-SIN", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'NC' AND ANULADA = 0 AND ComprobanteOrigen IS NULL ORDER BY ID"},
            {"FCE", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FCE' AND ANULADA = 0 ORDER BY ID"},
            {"TR", "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'TR' ORDER BY ID"},
            {"AJ", "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'AJ' GROUP BY IDCOMPROBANTE "
                   "ORDER BY count(DISTINCT IDUNIDAD) DESC, min(ID)"},
            {"CB", "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'CB' ORDER BY ID"},
            {"PG", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'PG' ORDER BY ID"},
            {"OPG", "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'OPG' ORDER BY ID"},
            {"FC-150", "SELECT IDCOMPROBANTE FROM V_MV_CPTEINSUMOS WHERE TC = 'FC' GROUP BY IDCOMPROBANTE HAVING count(*) = 150"},
            {"FCC-80", "SELECT IDCOMPROBANTE FROM C_MV_CPTEINSUMOS WHERE TC = 'FCC' GROUP BY IDCOMPROBANTE HAVING count(*) = 80"},
        };
        for (const auto& [clave, sql] : casos) {
            Impreso i;
            i.tc = QString::fromLatin1(clave).section(QLatin1Char('-'), 0, 0);
            i.id = valor(QString::fromLatin1(sql));
            const size_t antes = rep->documentos.size();
            i.impreso = VerComprobante(i.tc, i.id);
            i.pdfs = int(rep->documentos.size() - antes);
            if (i.pdfs == 1) {
                i.doc = rep->documentos.back();
                i.pdf = rep->ArchivosPdf().last();
                i.texto = TextoPdf(i.pdf);
            }
            impresos_[QString::fromLatin1(clave)] = i;
        }

        // The invoice of letter A again, its fiscal QR as the print data writes it for an
        // electronic voucher: authorisation kind "E" and its CAE.
        const Impreso& fc = impresos_["FC-A"];
        QString tc = QStringLiteral("FC"), sucursal = fc.id.left(4), numero = fc.id.mid(4, 8), letra = fc.id.mid(12);
        GeneraAuxiliarComprobantes(tc, sucursal, numero, letra, QStringLiteral("0"), 3, QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString(), false);
        const QString cae = valor("SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = 'FC' AND IDCOMPROBANTE = '" + fc.id + "'");
        FiscalQr qr;
        const QString png = qr.crearArchivo();
        qr.GenerarImagen({1, QStringLiteral("2024-11-02"), QStringLiteral("30712345679"), 1, 1, 30, QStringLiteral("000000066357380"),
                          QStringLiteral("PES"), 1, 80, QStringLiteral("20258648243"), QStringLiteral("E"), cae});
        testsupport::ejecutaSqlite(base_, {"UPDATE AUX_MV_CPTEQR SET QR_AFIP = X'" + testsupport::readFile(png).toHex() +
                                           "' WHERE TC = 'FC' AND IdComprobante = '" + fc.id + "'"});
        QFile::remove(png);
        QStringList orden{QString()}, formulas{QString()};
        QString seleccion, fecha, formulario;
        short destino = 0, sinFiltro = 0, esContable = 0, unaCopia = 0;
        ImprimirComprobante(QStringLiteral("FC"), fc.id, QStringLiteral("0"), QStringLiteral("FC"), orden, seleccion, formulas,
                            destino, sinFiltro, fecha, formulario, esContable, unaCopia);
        pdfQrE_ = rep->ArchivosPdf().last();

        report::setReporte(nullptr);
        for (const QString& c : copiados)
            QFile::remove(c);
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        qputenv("KELO_DATADIR", datadir);
    }
    static void TearDownTestSuite()
    {
        impresos_.clear();
        dir_.reset();
    }

    static QString valor(const QString& sql) { return testsupport::valorDe(base_, sql).toString(); }
    static QStringList filas(const QString& sql) { return testsupport::filasDe(base_, sql); }
    static double numero(const QString& sql) { return testsupport::valorDe(base_, sql).toDouble(); }
    static const Impreso& impreso(const char* clave) { return impresos_.at(QString::fromLatin1(clave)); }

    static std::unique_ptr<testsupport::ScratchDir> dir_;
    static QString base_, pdfQrE_;
    static std::map<QString, Impreso> impresos_;
};
std::unique_ptr<testsupport::ScratchDir> DemoFormularios::dir_;
QString DemoFormularios::base_, DemoFormularios::pdfQrE_;
std::map<QString, Impreso> DemoFormularios::impresos_;

} // namespace

// Each voucher leaves one PDF whose every page reads clean, with the
// company's header, and amounts printed one way (grouped, two decimals).
TEST_F(DemoFormularios, EveryVoucherPrintsReadablePagesWithTheCompanyHeader)
{
    ASSERT_EQ(impresos_.size(), 15u);
    for (const auto& [clave, i] : impresos_) {
        SCOPED_TRACE(clave.toStdString() + " " + i.id.toStdString());
        EXPECT_FALSE(i.id.isEmpty());
        EXPECT_TRUE(i.impreso);
        ASSERT_EQ(i.pdfs, 1);
        EXPECT_EQ(report::Desbordes(i.doc), QStringList());
        EXPECT_TRUE(i.texto.contains("ALMACEN Y FERRETERIA EL EJEMPLO")) << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains("CUIT:30712345679")) << i.texto.toStdString();
        // No amount of four or more digits without its thousands separator, no price without decimals.
        const auto crudo = QRegularExpression("(^|\\s)\\d{4,},\\d").match(i.texto);
        EXPECT_FALSE(crudo.hasMatch()) << crudo.captured(0).toStdString();
    }
}

TEST_F(DemoFormularios, SalesAndPurchaseVouchersPrintTheirItemsAndTotalsThatMatchThem)
{
    for (const char* clave : {"RM", "NP", "FC-A", "FC-B", "NC", "FCE", "FC-150"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(std::string(clave) + " " + i.id.toStdString());
        const QString donde = " FROM V_MV_CPTEINSUMOS WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'";
        for (const QString& d : filas("SELECT DESCRIPCION" + donde))
            EXPECT_TRUE(i.texto.contains(d.left(20))) << d.toStdString();
        const double items = numero("SELECT SUM(TOTAL)" + donde);
        const double total = numero("SELECT IMPORTE FROM V_MV_CPTE WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'");
        EXPECT_TRUE(i.texto.contains("Total: " + dinero(total))) << i.texto.toStdString();
        if (valor("SELECT LETRA FROM V_MV_CPTE WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'") == "A") {
            // Letter A: one net amount and one VAT line per rate (the demo's are all at 21 %), the other
            // concepts' in them; they make the total.
            const QString otros = " FROM V_MV_CPTE_Observ WHERE Tipo_Obs = 'OC' AND TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'";
            const double neto = items + numero("SELECT COALESCE(SUM(importe_s_iva), 0)" + otros);
            const double iva = std::round(items * 21) / 100 + numero("SELECT COALESCE(SUM(Importe - importe_s_iva), 0)" + otros);
            EXPECT_TRUE(i.texto.contains("Neto gravado al 21 %: " + dinero(neto))) << i.texto.toStdString();
            EXPECT_TRUE(i.texto.contains("IVA 21 %: " + dinero(iva))) << i.texto.toStdString();
            EXPECT_EQ(i.texto.count("Neto gravado al "), 1);
            EXPECT_NEAR(neto + iva, total, 0.005);
        } else {
            EXPECT_FALSE(i.texto.contains("Neto gravado"));
            EXPECT_NEAR(items, total, 0.005);
        }
    }
    // The other concept prints its amount, not a bare 0, and its trip and date labelled under it.
    const Impreso& fc = impreso("FC-A");
    EXPECT_TRUE(fc.texto.contains(QRegularExpression("Flete a domicilio 2.000,00\\nFecha: \\d\\d/\\d\\d/2024 Viaje: V-\\d{5}\\n")))
        << fc.texto.toStdString();
    EXPECT_FALSE(fc.texto.contains("Otros conceptos, neto"));
    EXPECT_FALSE(fc.texto.contains("IVA de otros conceptos"));

    // The purchase reads its own items.
    for (const char* clave : {"FCC", "FCC-80"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(std::string(clave) + " " + i.id.toStdString());
        const QString donde = " FROM C_MV_CPTEINSUMOS WHERE TC = 'FCC' AND IDCOMPROBANTE = '" + i.id + "'";
        const QStringList descripciones = filas("SELECT DESCRIPCION" + donde);
        EXPECT_FALSE(descripciones.isEmpty());
        for (const QString& d : descripciones)
            EXPECT_TRUE(i.texto.contains(d.left(20))) << d.toStdString();
        const double items = numero("SELECT SUM(TOTAL)" + donde);
        EXPECT_TRUE(i.texto.contains("Neto gravado al 21 %: " + dinero(items))) << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains("Total: " + dinero(numero("SELECT IMPORTE FROM C_MV_CPTE WHERE TC = 'FCC' AND IDCOMPROBANTE = '" +
                                                               i.id + "'"))));
    }
}

// The fiscal QR, the authority's logo and "Comprobante Autorizado" belong to a
// voucher with an authorisation code; its CAE and due date are printed.
TEST_F(DemoFormularios, OnlyAuthorisedVouchersCarryTheFiscalQrAndTheirCae)
{
    for (const char* clave : {"RM", "NP", "TR", "CB", "FCC"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(clave);
        EXPECT_TRUE(i.doc.imagenes.isEmpty());
        EXPECT_FALSE(i.texto.contains("Comprobante Autorizado"));
        EXPECT_FALSE(i.texto.contains("CAE"));
    }
    for (const char* clave : {"FC-A", "FC-B", "NC", "FCE"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(std::string(clave) + " " + i.id.toStdString());
        const QString de = " FROM V_MV_CPTE_ELECTRONICOS WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'";
        EXPECT_TRUE(i.texto.contains("CAE Nº: " + valor("SELECT CAE" + de))) << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains("Fecha de vencimiento del CAE: " + valor("SELECT strftime('%d/%m/%Y', FECHAVTOCAE)" + de)));
        EXPECT_TRUE(i.texto.contains("Comprobante Autorizado"));
        EXPECT_EQ(i.doc.imagenes.size(), 2);   // the QR and the authority's logo
        // The copy legend and the company address each in a place of their own.
        EXPECT_TRUE(i.texto.contains("ORIGINAL"));
        EXPECT_TRUE(i.texto.contains("AV. SAN MARTIN 1450 (5000) CORDOBA - CORDOBA Tel:"));
        EXPECT_TRUE(i.texto.contains("Ingresos Brutos: 904-123456-7"));
        EXPECT_TRUE(i.texto.contains("Inicio de Actividades: 01/03/2010"));
        // The voucher's footer observation under its totals.
        EXPECT_TRUE(i.texto.contains("Gracias por su compra. Cambios dentro de los 30 días con el ticket."));
    }
    // The QR of the invoice reads back with the voucher's data and its CAE.
    const Impreso& fc = impreso("FC-A");
    const QJsonObject qr = leeQr(fc.pdf, dir_->path());
    ASSERT_FALSE(qr.isEmpty());
    EXPECT_EQ(qr.value("nroCmp").toInteger(), valor("SELECT NUMERO FROM V_MV_CPTE WHERE TC = 'FC' AND IDCOMPROBANTE = '" + fc.id + "'").toLongLong());
    EXPECT_EQ(QString::number(qr.value("codAut").toInteger()),
              valor("SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = 'FC' AND IDCOMPROBANTE = '" + fc.id + "'"));
    EXPECT_EQ(qr.value("tipoCodAut").toString(), "E");
    // An electronic credit invoice's QR carries its own CAE too.
    const Impreso& fce = impreso("FCE");
    const QJsonObject qrFce = leeQr(fce.pdf, dir_->path());
    ASSERT_FALSE(qrFce.isEmpty());
    EXPECT_EQ(qrFce.value("tipoCodAut").toString(), "E");
    EXPECT_EQ(QString::number(qrFce.value("codAut").toInteger()),
              valor("SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = 'FCE' AND IDCOMPROBANTE = '" + fce.id + "'"));
    // With the print data of an electronic voucher (authorisation kind "E") the paper carries exactly that.
    const QJsonObject e = leeQr(pdfQrE_, dir_->path());
    EXPECT_EQ(e.value("tipoCodAut").toString(), "E");
    EXPECT_EQ(QString::number(e.value("codAut").toInteger()),
              valor("SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = 'FC' AND IDCOMPROBANTE = '" + fc.id + "'"));
}

TEST_F(DemoFormularios, StockVouchersTotalOnlyUnitsOfOneMeasure)
{
    for (const char* clave : {"TR", "AJ"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(std::string(clave) + " " + i.id.toStdString());
        EXPECT_FALSE(i.texto.contains("Total unidades"));
        EXPECT_TRUE(i.texto.contains("Totales por unidad Entradas Salidas")) << i.texto.toStdString();
        const QString de = " FROM MV_STOCK WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'";
        for (const QString& u : filas("SELECT DISTINCT IDUNIDAD" + de)) {
            const double entra = numero("SELECT COALESCE(SUM(CANTIDAD), 0)" + de + " AND IDUNIDAD = '" + u + "' AND CANTIDAD > 0");
            const double sale = numero("SELECT COALESCE(SUM(CANTIDAD), 0)" + de + " AND IDUNIDAD = '" + u + "' AND CANTIDAD < 0");
            const auto cantidad = [](double v) { return report::TextoCampo(v, QStringLiteral("#,##0.###")); };
            const QString linea = u + ": " + cantidad(entra) + " " + cantidad(sale);
            EXPECT_TRUE(i.texto.contains(linea)) << linea.toStdString() << "\n" << i.texto.toStdString();
        }
    }
    // The adjustment chosen moves goods of more than one unit.
    EXPECT_GT(numero("SELECT count(DISTINCT IDUNIDAD) FROM MV_STOCK WHERE TC = 'AJ' AND IDCOMPROBANTE = '" + impreso("AJ").id + "'"),
              1);
}

TEST_F(DemoFormularios, ReceiptsAndPaymentsPrintWhatTheyApplyAndTheirValues)
{
    const Impreso& cb = impreso("CB");
    EXPECT_TRUE(cb.texto.contains("Recibimos de:"));
    // Vouchers read by their number, as the paper prints it: the applied ones and the concept's.
    const QString nro = cb.id.left(4) + "-" + cb.id.mid(4, 8) + " " + cb.id.mid(12);
    EXPECT_TRUE(cb.texto.contains("CB " + nro + " ")) << cb.texto.toStdString();
    EXPECT_TRUE(cb.texto.contains("Concepto: Cobranza s/ CB " + nro)) << cb.texto.toStdString();
    const double importe = numero("SELECT IMPORTE FROM V_MV_CPTE WHERE TC = 'CB' AND IDCOMPROBANTE = '" + cb.id + "'");
    EXPECT_GT(importe, 0);
    EXPECT_TRUE(cb.texto.contains("Total valores: " + dinero(importe))) << cb.texto.toStdString();
    EXPECT_TRUE(cb.texto.contains("Total aplicado: " + dinero(importe)));
    EXPECT_TRUE(cb.texto.contains("A cuenta: 0,00"));
    for (const char* clave : {"PG", "OPG"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(clave);
        EXPECT_TRUE(i.texto.contains("Pagamos a:"));
        const QStringList documentos = filas(
            "SELECT TCO_ORIGEN || ' ' || substr(IDCOMPROBANTE_ORIGEN, 1, 4) || '-' || substr(IDCOMPROBANTE_ORIGEN, 5, 8) || ' ' || "
            "substr(IDCOMPROBANTE_ORIGEN, 13) FROM MV_APLICACION WHERE TC_PRINT = '" + i.tc + "' AND IDCOMPROBANTE_PRINT = '" + i.id +
            "' ORDER BY TCO_ORIGEN, IDCOMPROBANTE_ORIGEN");
        ASSERT_FALSE(documentos.isEmpty());
        for (const QString& d : documentos)
            EXPECT_TRUE(i.texto.contains(d + " ")) << d.toStdString() << "\n" << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains("Concepto: Pago s/ " + documentos.join(", "))) << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains("Anticipo: 0,00")) << i.texto.toStdString();
    }
    // No raw voucher key anywhere on their paper.
    for (const char* clave : {"CB", "PG", "OPG"}) {
        const auto crudo = QRegularExpression("\\d{12}[A-Z]").match(impreso(clave).texto);
        EXPECT_FALSE(crudo.hasMatch()) << clave << " " << crudo.captured(0).toStdString();
    }
}

// A long voucher runs over several numbered pages, each (but the last)
// ending with its subtotal, which the next page carries at its head.
TEST_F(DemoFormularios, LongVouchersNumberTheirPagesAndCarryTheirSubtotals)
{
    for (const char* clave : {"FC-150", "FCC-80"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(clave);
        const int n = int(i.doc.paginas.size());
        ASSERT_GE(n, 2);
        for (int p = 1; p <= n; ++p)
            EXPECT_TRUE(i.texto.contains(QStringLiteral("Página %1 de %2").arg(p).arg(n)));
        // The amounts of the item lines page by page (the right-hand column of the body).
        double hasta = 0;
        for (int p = 0; p < n; ++p) {
            QString subtotal, transporte;
            QString anterior;
            for (const report::Trazo& t : i.doc.paginas[p]) {
                if (t.tipo != report::Trazo::Tipo::Texto)
                    continue;
                if (anterior == "Transporte:")
                    transporte = t.texto;
                if (anterior == "Subtotal a transportar:")
                    subtotal = t.texto;
                if (qAbs(t.rect.left() - 170) < 0.01 && qAbs(t.rect.height() - 4.2) < 0.01 && t.rect.top() < 270)
                    hasta += vb::CDbl(t.texto);
                anterior = t.texto;
            }
            EXPECT_EQ(transporte.isEmpty(), p == 0) << p;
            EXPECT_EQ(subtotal.isEmpty(), p == n - 1) << p;
            if (p < n - 1)
                EXPECT_EQ(subtotal, dinero(hasta)) << p;
        }
        // The next page's carried total is the subtotal, and the lines add up to the net amount.
        EXPECT_EQ(i.texto.count("Subtotal a transportar:"), n - 1);
        EXPECT_EQ(i.texto.count("Transporte:"), n - 1);
        const QString tabla = QString(clave).startsWith("FCC") ? "C_MV_CPTEINSUMOS" : "V_MV_CPTEINSUMOS";
        const double otros = numero("SELECT COALESCE(SUM(importe_s_iva), 0) FROM V_MV_CPTE_Observ WHERE Tipo_Obs = 'OC' AND TC = '" +
                                    i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'");
        EXPECT_NEAR(hasta,
                    numero("SELECT SUM(TOTAL) FROM " + tabla + " WHERE IDCOMPROBANTE = '" + i.id + "' AND TC = '" + i.tc + "'") + otros,
                    0.005);
    }
    // The totals close the page of the last rows: every page holds item lines, and the
    // net amount, its VAT and the total that they explain stand together on the last one.
    for (const char* clave : {"FC-150", "FCC-80"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(clave);
        for (int p = 0; p < int(i.doc.paginas.size()); ++p) {
            int lineas = 0;
            QStringList textos;
            for (const report::Trazo& t : i.doc.paginas[p]) {
                if (t.tipo != report::Trazo::Tipo::Texto)
                    continue;
                textos << t.texto;
                if (qAbs(t.rect.left() - 170) < 0.01 && qAbs(t.rect.height() - 4.2) < 0.01)
                    ++lineas;
            }
            EXPECT_GT(lineas, 0) << "página " << p + 1;
            const bool ultima = p == int(i.doc.paginas.size()) - 1;
            for (const char* total : {"Neto gravado al 21 %:", "IVA 21 %:", "Total:"})
                EXPECT_EQ(textos.contains(QLatin1String(total)), ultima) << "página " << p + 1 << " " << total;
        }
    }
    const auto transportes = QRegularExpression("Subtotal a transportar: ([\\d.,]+)[\\s\\S]*?Transporte: ([\\d.,]+)");
    for (auto it = transportes.globalMatch(impreso("FC-150").texto); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(1), m.captured(2));
    }
}

// What an accountant looks for on the paper, where the voucher records it: the
// authority's code of the voucher under its letter, the invoice a credit note
// credits, the supplier's CUIT on a purchase.
TEST_F(DemoFormularios, VouchersPrintTheAuthorityCodeTheCreditedInvoiceAndTheSuppliersCuit)
{
    for (const char* clave : {"FC-A", "FC-B", "NC", "NC-SIN", "FCE", "FC-150", "RM", "NP"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(std::string(clave) + " " + i.id.toStdString());
        const QString de = " FROM V_MV_CPTE WHERE TC = '" + i.tc + "' AND IDCOMPROBANTE = '" + i.id + "'";
        const int codigo = int(numero("SELECT COALESCE(CodCpteAfip, 0)" + de));
        EXPECT_EQ(i.texto.contains(QRegularExpression("(^|\\s)COD\\. " + QString::asprintf("%02d", codigo) + "(\\s|$)")), codigo > 0)
            << i.texto.toStdString();
        EXPECT_EQ(codigo > 0, i.tc != "RM" && i.tc != "NP");
        EXPECT_EQ(report::Desbordes(i.doc), QStringList());
        // Only the credit note names a voucher it refers to.
        const QString origen = valor("SELECT ComprobanteOrigen" + de);
        if (i.tc == "NC" && !origen.isEmpty()) {
            ASSERT_EQ(origen.size(), 13);
            EXPECT_EQ(valor("SELECT TcOrigen" + de), "FC");
            EXPECT_TRUE(i.texto.contains("Comprobante asociado: FC " + origen.left(4) + "-" + origen.mid(4, 8) + " " + origen.right(1)))
                << i.texto.toStdString();
        } else {
            EXPECT_FALSE(i.texto.contains("Comprobante asociado"));
        }
    }
    EXPECT_FALSE(impreso("NC").texto == impreso("NC-SIN").texto);
    EXPECT_FALSE(valor("SELECT ComprobanteOrigen FROM V_MV_CPTE WHERE TC = 'NC' AND IDCOMPROBANTE = '" + impreso("NC").id + "'").isEmpty());
    for (const char* clave : {"FCC", "FCC-80"}) {
        const Impreso& i = impreso(clave);
        SCOPED_TRACE(clave);
        const QString cuit = valor("SELECT m.Cuit FROM C_MV_CPTE c JOIN MA_CUENTAS m ON m.Codigo = c.CUENTA WHERE c.TC = 'FCC' "
                                   "AND c.IDCOMPROBANTE = '" + i.id + "'");
        ASSERT_FALSE(cuit.isEmpty());
        EXPECT_TRUE(i.texto.contains("CUIT: " + cuit)) << i.texto.toStdString();
        EXPECT_EQ(report::Desbordes(i.doc), QStringList());
    }
}
