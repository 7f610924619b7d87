// Split printing of an order on the real report printer, every print written
// as a PDF file and read back with pdftotext: the order's print and then, per
// split rule, a ticket with the order's items the rule covers and no other.
#include <QFile>
#include <QProcess>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "platform/report/ClsReporte.h"
#include "printing/output/ImpresionComprobantes.h"

namespace {

QString articulo(const char* codigo)
{
    return QString::fromLatin1(codigo).rightJustified(25);
}

} // namespace

TEST_F(SalidaTest, CadaImpresoraDeUnPedidoDivididoImprimeSusArticulos)
{
    // The shipped voucher form, as the order's form.
    const QString forma = app() + QStringLiteral("NP-X.rpt");
    QFile::remove(forma);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELO_REPORTS_DIR "/Comprobante.rpt"), forma));
    formas_ << forma;
    const QString id = QStringLiteral("000100000077X");
    sql({QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO) VALUES "
                        "('NP', '%1', '0001', '00000077', 'X', '2024-11-30 10:00:00', 5400, '   1')")
             .arg(id),
         QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, idRubro) VALUES ('%1', 'Pizza napolitana', '  01'), "
                        "('%2', 'Cerveza tirada', '  02'), ('%3', 'Flan casero', '  03')")
             .arg(articulo("1"), articulo("2"), articulo("3")),
         QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, ITEM, IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL) "
                        "VALUES ('NP', '%1', 1, '%2', 'Pizza napolitana', 2, 1500, 3000), "
                        "('NP', '%1', 2, '%3', 'Cerveza tirada', 3, 500, 1500), "
                        "('NP', '%1', 3, '%4', 'Flan casero', 1, 900, 900)")
             .arg(id, articulo("1"), articulo("2"), articulo("3")),
         QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
                        "('NPS_IMPRESION_COCINA', 'DATOS', 'COCINA|CUPS', '01|'), "
                        "('NPS_IMPRESION_BARRA', 'DATOS', 'BARRA|CUPS', '02|')")});
    auto reporte = std::make_unique<report::ClsReporte>();
    reporte->setCarpetaPdf(dir_.file(QStringLiteral("pdf")));
    report::setReporte(std::move(reporte));

    QString tc = QStringLiteral("NP");
    EXPECT_TRUE(ImprimirComprobanteGenerico(tc, id, QString(), QString()));
    const QStringList pdfs = report::gReporte().ArchivosPdf();
    ASSERT_EQ(pdfs.size(), 3);
    const QString pedido = TextoPdf(pdfs.at(0));
    for (const char* d : {"Pizza napolitana", "Cerveza tirada", "Flan casero"})
        EXPECT_TRUE(pedido.contains(QLatin1String(d))) << d << "\n" << pedido.toStdString();
    // The two tickets, in the order the rules come: each with its items alone.
    QStringList tickets{TextoPdf(pdfs.at(1)), TextoPdf(pdfs.at(2))};
    if (!tickets.at(0).contains(QLatin1String("Pizza")))
        tickets.swapItemsAt(0, 1);
    EXPECT_TRUE(tickets.at(0).contains(QLatin1String("Pizza napolitana"))) << tickets.at(0).toStdString();
    EXPECT_FALSE(tickets.at(0).contains(QLatin1String("Cerveza")));
    EXPECT_FALSE(tickets.at(0).contains(QLatin1String("Flan")));
    EXPECT_TRUE(tickets.at(1).contains(QLatin1String("Cerveza tirada"))) << tickets.at(1).toStdString();
    EXPECT_FALSE(tickets.at(1).contains(QLatin1String("Pizza")));
    EXPECT_FALSE(tickets.at(1).contains(QLatin1String("Flan")));
    // Each ticket heads with the order's point of sale and number.
    for (const QString& t : tickets)
        EXPECT_TRUE(t.contains(QLatin1String("0001-00000077"))) << t.toStdString();
    // Tickets that come one after another tell themselves apart: each names its rule and the
    // printer it goes to, the order's own print names none.
    EXPECT_TRUE(tickets.at(0).simplified().contains(QStringLiteral("Impresión dividida: COCINA - Impresora: COCINA")))
        << tickets.at(0).toStdString();
    EXPECT_TRUE(tickets.at(1).simplified().contains(QStringLiteral("Impresión dividida: BARRA - Impresora: BARRA")))
        << tickets.at(1).toStdString();
    EXPECT_FALSE(pedido.contains(QStringLiteral("Impresión dividida"))) << pedido.toStdString();
    // The order closes with its total and the amount in words; each ticket with the total of
    // its own items, neither the order's total nor its words.
    EXPECT_TRUE(pedido.contains(QLatin1String("Total: 5.400,00"))) << pedido.toStdString();
    EXPECT_TRUE(pedido.contains(QLatin1String("Son: cinco mil cuatrocientos Pesos")));
    EXPECT_TRUE(tickets.at(0).contains(QLatin1String("Total: 3.000,00"))) << tickets.at(0).toStdString();
    EXPECT_TRUE(tickets.at(1).contains(QLatin1String("Total: 1.500,00"))) << tickets.at(1).toStdString();
    for (const QString& t : tickets) {
        EXPECT_FALSE(t.contains(QLatin1String("5.400,00"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("Son:")));
        EXPECT_FALSE(t.contains(QLatin1String("cuatrocientos")));
    }
}
