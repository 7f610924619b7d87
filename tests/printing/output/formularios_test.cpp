// The shipped forms on the real report printer, as a reader meets them: every
// print written as a PDF file and read back with pdftotext, and its laid-out
// pages looked at where the layout matters. A letter-A invoice with a freight
// and goods handed over at the counter; the largest amounts in its VAT lines;
// long receipts, payments and stock vouchers whose pages after the first name
// the voucher as the first page does.
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "platform/report/ClsReporte.h"
#include "printing/output/ImpresionComprobantes.h"
#include "startup/config/ModGlobal.h"

namespace {

class FormularioTest : public SalidaTest {
protected:
    void SetUp() override
    {
        SalidaTest::SetUp();
        auto r = std::make_unique<ReporteQueGuarda>();
        rep_ = r.get();
        r->setCarpetaPdf(dir_.file(QStringLiteral("pdf")));
        report::setReporte(std::move(r));
    }

    // A shipped form of reports/ in the program's folder under the name the voucher asks for.
    void formulario(const char* enviado, const QString& nombre)
    {
        const QString destino = app() + nombre;
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KELO_REPORTS_DIR "/") + QString::fromLatin1(enviado), destino));
        formas_ << destino;
    }

    // The last print: its text and its laid-out pages.
    QString texto() const { return TextoPdf(report::gReporte().ArchivosPdf().value(0)); }
    const report::Documento& documento() const { return rep_->documentos.back(); }
    // The first text drawn with exactly these characters; an empty rectangle when none is.
    QRectF dondeEsta(const QString& t) const
    {
        for (const auto& pagina : documento().paginas)
            for (const report::Trazo& trazo : pagina)
                if (trazo.tipo == report::Trazo::Tipo::Texto && trazo.texto == t)
                    return trazo.rect;
        return QRectF();
    }

    // A letter-A invoice: cheese weighed and handed over at the counter at
    // 21 %, sand at 10.5 %, and a freight of 2.000 net (2.420 with VAT).
    void facturaA(const QString& id, const QString& totalQueso = QStringLiteral("1641"))
    {
        cfg(QStringLiteral("entregado_mostrador"), QStringLiteral("SI"));
        sql({QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO) VALUES "
                            "('FC', '%1', '%2', '%3', 'A', '2024-11-30 10:00:00', 0, '   1')")
                 .arg(id, id.left(4), id.mid(4, 8)),
             QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, ITEM, IDARTICULO, DESCRIPCION, IDUNIDAD, CANTIDAD, "
                            "IMPORTE, importe_s_iva, AlicIVA, TOTAL, EntregadoMOstrador) VALUES "
                            "('FC', '%1', 1, '                        1', 'Queso', 'KG', 1.641, 1000, 1000, 21, %2, 1.641), "
                            "('FC', '%1', 2, '                        2', 'Arena', 'UN', 2, 50, 50, 10.5, 100, 0)")
                 .arg(id, totalQueso),
             QStringLiteral("INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion, Importe, "
                            "importe_s_iva, fechavj, NroViaje) VALUES "
                            "('FC', '%1', 0, 'OC', 'Flete a domicilio', 2420, 2000, '2024-12-01 09:30:00', 'V-00077')")
                 .arg(id),
             QStringLiteral("UPDATE V_MV_CPTE SET IMPORTE = %1 * 1.21 + 110.5 + 2420 WHERE IDCOMPROBANTE = '%2'").arg(totalQueso, id)});
        formulario("Comprobante.rpt", QStringLiteral("FC-A.rpt"));
    }

    ReporteQueGuarda* rep_ = nullptr;
};

} // namespace

// The freight's trip and date print labelled under its description, not in
// the unit and price columns; the VAT of each rate takes in the freight's; a
// quantity handed over reads as the voucher's quantities do.
TEST_F(FormularioTest, FacturaAConFleteRotuladoYUnIvaPorAlicuota)
{
    const QString id = QStringLiteral("000100000077A");
    facturaA(id);
    QString tc = QStringLiteral("FC");
    ASSERT_TRUE(ImprimirComprobanteGenerico(tc, id, QString(), QString()));
    const QString t = texto();
    EXPECT_TRUE(t.contains(QStringLiteral("Queso *** ENTREGADO : 1,641 ***"))) << t.toStdString();
    // The quantity column writes it the same way.
    EXPECT_TRUE(t.contains(QStringLiteral(" 1,641 "))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Fecha: 01/12/2024 Viaje: V-00077"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Neto gravado al 21 %: 3.641,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("IVA 21 %: 764,61")));
    EXPECT_TRUE(t.contains(QStringLiteral("Neto gravado al 10,5 %: 100,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("IVA 10,5 %: 10,50")));
    EXPECT_EQ(t.count(QStringLiteral("IVA ")), 2) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Otros conceptos, neto")));
    EXPECT_FALSE(t.contains(QStringLiteral("IVA de otros conceptos")));
    EXPECT_TRUE(t.contains(QStringLiteral("Total: 4.516,11"))) << t.toStdString();

    // The trip and its date stand under the description (x 23 to 98 of the
    // body, 10 mm of margin), clear of "Unid.", "Cantidad" and "Precio".
    const double margen = 10;
    for (const char* s : {"V-00077", "01/12/2024", "Viaje:", "Fecha:"}) {
        const QRectF r = dondeEsta(QString::fromLatin1(s));
        ASSERT_FALSE(r.isEmpty()) << s;
        EXPECT_GE(r.left(), margen + 23) << s;
        EXPECT_LE(r.right(), margen + 98) << s;
        EXPECT_GT(r.top(), dondeEsta(QStringLiteral("Flete a domicilio")).top()) << s;
    }
    EXPECT_EQ(report::Desbordes(documento()), QStringList());
}

// The VAT lines hold the largest amounts the suite keeps.
TEST_F(FormularioTest, LasLineasDeIvaTienenLugarParaLosMayoresImportes)
{
    const QString id = QStringLiteral("000100000078A");
    facturaA(id, QStringLiteral("999999997999.99"));
    QString tc = QStringLiteral("FC");
    ASSERT_TRUE(ImprimirComprobanteGenerico(tc, id, QString(), QString()));
    const QString t = texto();
    // 999.999.997.999,99 of cheese and 2.000 of freight at 21 %.
    const QString neto = QStringLiteral("999.999.999.999,99"), iva = QStringLiteral("210.000.000.000,00");
    EXPECT_TRUE(t.contains(QStringLiteral("Neto gravado al 21 %: ") + neto)) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("IVA 21 %: ") + iva)) << t.toStdString();
    for (const QString& d : report::Desbordes(documento())) {
        EXPECT_FALSE(d.contains(neto) || d.contains(iva) || d.contains(QStringLiteral("gravado")) || d.contains(QStringLiteral("IVA ")))
            << d.toStdString();
    }
}

// The pages after the first of a long receipt, payment or stock voucher name
// it by its number as the first page prints it ("0003-00000631"), never by
// the raw key; so does the receipt's column of the documents it applies.
TEST_F(FormularioTest, LosComprobantesLargosSeNombranComoEnSuPrimeraPagina)
{
    const QString id = QStringLiteral("000300000631X");
    formulario("Recibo.rpt", QStringLiteral("CB-X.rpt"));
    formulario("LiqOPG.rpt", QStringLiteral("LiqOPG.rpt"));
    formulario("LiqOPG.rpt", QStringLiteral("OPG-X.rpt"));
    formulario("STK5.rpt", QStringLiteral("STK5.rpt"));
    sql(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('AJ', 'AJUSTE', 'STOCK')"));
    for (int i = 1; i <= 70; ++i) {
        const QString origen = QStringLiteral("00010000%1A").arg(100 + i, 4, 10, QLatin1Char('0'));
        for (const char* tipo : {"CB", "OPG"})
            sql(QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, CUENTA, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT, "
                               "TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN) VALUES "
                               "('%1', '%2', 'C1', 10, '%1', '%2', 'FC', '%3', '%4', '%5', 'A')")
                    .arg(QString::fromLatin1(tipo), id, origen, origen.left(4), origen.mid(4, 8)));
        sql(QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, IDUNIDAD) VALUES "
                           "('%1', '   1', '2024-11-30 10:00:00', 'AJ', '%2', 1, 'UN')")
                .arg(QString::number(i).rightJustified(25), id));
    }
    struct Caso {
        const char* tc;
        bool cabecera;   // the voucher has its header row in V_MV_CPTE
        const char* primera;
        const char* siguientes;
    };
    const Caso casos[] = {
        {"CB", true, "Nº 0003-00000631", "CB X Nº 0003-00000631 (continuación)"},
        {"CB", false, "Nº 0003-00000631 X", "Nº 0003-00000631 X (continuación)"},
        {"OPG", true, "Nº 0003-00000631", "OPG X Nº 0003-00000631 (continuación)"},
        {"AJ", true, "Nº 0003-00000631", "AJ X Nº 0003-00000631 (continuación)"},
        {"AJ", false, "Nº 0003-00000631 X", "Nº 0003-00000631 X (continuación)"},
    };
    for (const Caso& c : casos) {
        const QString tipo = QString::fromLatin1(c.tc);
        SCOPED_TRACE(tipo.toStdString() + (c.cabecera ? " con cabecera" : " sin cabecera"));
        sql(QStringLiteral("DELETE FROM V_MV_CPTE"));
        if (c.cabecera)
            sql(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO) "
                               "VALUES ('%1', '%2', '0003', '00000631', 'X', '2024-11-30 10:00:00', 700, '   1')")
                    .arg(tipo, id));
        rep_->documentos.clear();
        const QString pdfsAntes = report::gReporte().ArchivosPdf().join(QLatin1Char('\n'));
        if (tipo == QLatin1String("AJ")) {
            SalidaTest::Llamada l;
            l.tc = tipo;
            l.id = id;
            l.reporte = tipo;
            imprime(l);
        } else {
            QString tc = tipo;
            ASSERT_TRUE(ImprimirComprobanteGenerico(tc, id, QString(), QString()));
        }
        ASSERT_EQ(rep_->documentos.size(), 1u);
        const QString t = TextoPdf(report::gReporte().ArchivosPdf().last());
        ASSERT_NE(report::gReporte().ArchivosPdf().join(QLatin1Char('\n')), pdfsAntes);
        const int paginas = int(documento().paginas.size());
        ASSERT_GE(paginas, 2);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.primera))) << t.toStdString();
        EXPECT_EQ(t.count(QString::fromUtf8(c.siguientes)), paginas - 1) << t.toStdString();
        // The raw keys appear nowhere.
        EXPECT_FALSE(t.contains(id)) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("000100000101A")));
        if (tipo != QLatin1String("AJ")) {
            EXPECT_TRUE(t.contains(QStringLiteral("FC 0001-00000101 A"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("FC 0001-00000170 A")));
        }
        EXPECT_EQ(report::Desbordes(documento()), QStringList());
    }
}
