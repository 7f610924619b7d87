// The dialog's barcode lookups against local services: what the lookups
// leave is shown in the dialog's boxes, process label, picture and price list.
#include "ArticulosFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTreeWidget>

#include "platform/suitelib/ClsUtiles.h"
#include "productweb/HttpSincrono.h"
#include "support/ServidorPrueba.h"

namespace {

const QString kAviso =
    QStringLiteral("No se ha podido consultar el EAN en el webservice, ha ocurrido el siguiente error: \r\n\r\n");

// Offers: A best (cheapest current in stock), B current, C stale (no stock), D five days old.
QByteArray producto()
{
    const QDate hoy = QDate::currentDate();
    const auto oferta = [&](const char* tienda, int dias, int cantidad, double precio) {
        return QStringLiteral(R"({"commerce":"%1","priceDate":"%2","isAvailable":true,"availableQuantity":%3,)"
                              R"("currentPrice":%4,"url":"http://t/%1"})")
            .arg(QString::fromLatin1(tienda), hoy.addDays(dias).toString(Qt::ISODate))
            .arg(cantidad)
            .arg(precio);
    };
    return (QStringLiteral(R"({"data":{"description":"Yerba suave 1kg","imageLinkToDownload":"http://img/y.jpg",)"
                           R"("imageName":"y.png","descriptionBrand":"Taragui","descriptionUnitOfMeasurement":"un",)"
                           R"("prices":[)")
            + QStringList{oferta("A", 0, 2, 50), oferta("B", 1, 1, 80), oferta("C", 0, 0, 10), oferta("D", -5, 1, 20)}
                  .join(QLatin1Char(','))
            + QStringLiteral("]}}"))
        .toUtf8();
}

class ConsultaWebDialogo : public ArticulosTest {
protected:
    void SetUp() override
    {
        ArticulosTest::SetUp();
        temp_ = std::make_unique<testsupport::EnvScope>("Temp", tmp_.path());
        tiempos_ = productweb::gTiemposHttp();
        productweb::gTiemposHttp() = productweb::TiemposHttp{1500, 1500};
        QImage foto(40, 30, QImage::Format_RGB32);
        foto.fill(Qt::blue);
        QBuffer b(&foto_);
        b.open(QIODevice::WriteOnly);
        foto.save(&b, "JPG");
        config(QStringLiteral("WS_PRODUCTINFO_URL"), servidor_.base() + QStringLiteral("/api/v1"));
        config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QStringLiteral("K1"));
    }
    void TearDown() override
    {
        productweb::gTiemposHttp() = tiempos_;
        temp_.reset();
        ArticulosTest::TearDown();
    }
    RespuestaPrueba responde(const QString& destino)
    {
        RespuestaPrueba r;
        if (destino.startsWith(QLatin1String("/api/v1/ProductInfo/7790009?")))
            r.cuerpo = producto();
        else if (destino.startsWith(QLatin1String("/api/v1/ProductImage/7790009?")))
            r.cuerpo = foto_;
        else if (destino == QLatin1String("/articulos/7790009"))
            r.cuerpo = maestro_;
        else
            r.estado = 404;
        return r;
    }

    testsupport::ScratchDir tmp_;
    std::unique_ptr<testsupport::EnvScope> temp_;
    productweb::TiemposHttp tiempos_;
    QByteArray foto_, maestro_;
    ServidorPrueba servidor_{[this](const QString& d) { return responde(d); }};
};

} // namespace

TEST_F(ConsultaWebDialogo, ElBotonDePruebaLlenaElDialogoYMarcaLosPrecios)
{
    FrmArtAlta& d = frm();
    d.ChkBaseMaestra->setChecked(true);
    f("Codigo")->setText(QStringLiteral("7790009"));
    f("Descripcion")->setText(QStringLiteral("TECLEADA"));
    d.Command1_Click();
    EXPECT_EQ(f("Codigo")->text(), QStringLiteral("7790009"));
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA SUAVE 1KG"));
    EXPECT_EQ(d.desc(QStringLiteral("idTipo"))->text(), QStringLiteral("TARAGUI"));
    EXPECT_EQ(d.desc(QStringLiteral("IdUnidad"))->text(), QStringLiteral("UN"));
    EXPECT_EQ(d.Label9->property("Tag").toString(), QStringLiteral("7790009"));
    EXPECT_EQ(d.pDescription, QStringLiteral("YERBA SUAVE 1KG"));
    EXPECT_EQ(d.pImageName, QStringLiteral("y.png"));
    // The notice of the lookup stays on yellow after a hit.
    EXPECT_EQ(d.LblProceso->text(), QStringLiteral("Consultando Base Maestra..."));
    EXPECT_TRUE(d.LblProceso->styleSheet().contains(QStringLiteral("#ffff00"))) << d.LblProceso->styleSheet().toStdString();
    // The picture is fetched into the temporary folder and shown.
    EXPECT_EQ(f("RutaImagen")->text(), gUtiles().AgregaBarra(tmp_.path()) + QStringLiteral("y.jpg"));
    EXPECT_FALSE(d.PicLogo->pixmap().isNull());

    // One row per offer in the list's format; the best one green and bold, the stale ones red.
    ASSERT_EQ(d.ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(d.mPreciosReferencia.size(), 4);
    const QTreeWidgetItem* a = d.ListView1->topLevelItem(0);
    EXPECT_EQ(a->text(0), QStringLiteral("A"));
    EXPECT_EQ(a->text(1), QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
    EXPECT_EQ(a->text(4), QStringLiteral("SI"));
    EXPECT_EQ(a->text(5), QStringLiteral("http://t/A"));
    EXPECT_TRUE(a->text(2).startsWith(QStringLiteral("$ 50"))) << a->text(2).toStdString();
    EXPECT_TRUE(a->font(0).bold());
    EXPECT_EQ(a->foreground(0).color(), QColor(0, 0x80, 0));
    EXPECT_FALSE(d.ListView1->topLevelItem(1)->font(0).bold());
    EXPECT_NE(d.ListView1->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(d.ListView1->topLevelItem(2)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(d.ListView1->topLevelItem(3)->foreground(0).color(), QColor(Qt::red));

    // Without a key the service is not set up: nothing is asked and nothing
    // said of it; the dialog starts again and the list is emptied.
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QString());
    const int pedidos = servidor_.pedidos().size();
    d.Command1_Click();
    EXPECT_EQ(d.LblProceso->text(), QString());
    EXPECT_FALSE(d.LblProceso->styleSheet().contains(QStringLiteral("#ffff00"))) << d.LblProceso->styleSheet().toStdString();
    EXPECT_EQ(d.ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(d.pDescription.isEmpty());
    EXPECT_EQ(servidor_.pedidos().size(), pedidos);
}

TEST_F(ConsultaWebDialogo, ServiciosSinConfigurarNoSeConsultanNiSeNombran)
{
    // Neither the product-information service (no key) nor the pictures
    // service (no address) is set up: each known barcode loads its article
    // with nothing asked of them and nothing said of them.
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QString());
    FrmArtAlta& d = frm();
    d.ChkBuscarImagen->setChecked(true);
    for (const char* barra : {"7790001", "7790002"}) {
        SCOPED_TRACE(barra);
        enter("Codigo", QString::fromLatin1(barra));
        EXPECT_EQ(f("Codigo")->text(), QString::fromLatin1(barra));
        EXPECT_FALSE(f("Descripcion")->text().isEmpty());
        EXPECT_FALSE(d.LblProceso->text().contains(QStringLiteral("no esta configurado"))) << d.LblProceso->text().toStdString();
        EXPECT_FALSE(d.LblProceso->text().contains(QStringLiteral("Consultando"))) << d.LblProceso->text().toStdString();
        EXPECT_FALSE(d.LblProceso->styleSheet().contains(QStringLiteral("#ffff00"))) << d.LblProceso->styleSheet().toStdString();
        EXPECT_FALSE(d.lblMensaje->text().contains(QStringLiteral("no esta configurado"))) << d.lblMensaje->text().toStdString();
    }
    EXPECT_TRUE(servidor_.pedidos().isEmpty());

    // Set up but failing, it still says why.
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QStringLiteral("K1"));
    enter("Codigo", QStringLiteral("7790001"));
    EXPECT_TRUE(d.LblProceso->text().startsWith(kAviso)) << d.LblProceso->text().toStdString();
}

TEST_F(ConsultaWebDialogo, UnCodigoDesconocidoSeBuscaEnElServicioMaestro)
{
    FrmArtAlta& d = frm();
    d.ChkBaseMaestra->setChecked(true);
    config(QStringLiteral("WSArticulos"), servidor_.base() + QStringLiteral("/articulos/"));

    // A hit: the description reaches the box, the brand its code and label, the list is filled.
    maestro_ = R"([{"descripcion":"YERBA SUAVE","descRubro":"ALMACEN","descMarca":"TARAGUI","descUnidad":"UNIDAD"}])";
    enter("Codigo", "7790009");
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA SUAVE"));
    EXPECT_EQ(f("IdTipo")->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(d.etiqueta(QStringLiteral("idTipo"))->text(), QStringLiteral("TARAGUI"));
    EXPECT_EQ(d.ListView1->topLevelItemCount(), 4);
    EXPECT_TRUE(d.mArticuloNuevo.toBool());

    // The service cannot be reached: the product lookup's description is kept.
    QTcpServer cerrado;
    cerrado.listen(QHostAddress::LocalHost, 0);
    const QString muerto = QStringLiteral("http://127.0.0.1:%1/x/").arg(cerrado.serverPort());
    cerrado.close();
    config(QStringLiteral("WSArticulos"), muerto);
    f("Descripcion")->setText(QStringLiteral("ALGO"));
    enter("Codigo", "7790009");
    EXPECT_EQ(f("Codigo")->text(), QStringLiteral("7790009"));
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA SUAVE 1KG"));
}
