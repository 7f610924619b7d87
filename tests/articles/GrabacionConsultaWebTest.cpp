// The barcode lookups of the article dialog against local services: the
// product-information service and the older master-article service.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <memory>
#include <sqlite3.h>

#include "ArticulosFixture.h"
#include "articles/RegistroArticuloWeb.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "productweb/HttpSincrono.h"
#include "support/ServidorPrueba.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

using namespace articulos;

namespace {

// Opening text of the product lookup's failure notice. The error text that follows it varies, so
// the test compares only this prefix and then checks that something comes after it.
const QString kAviso =
    QStringLiteral("No se ha podido consultar el EAN en el webservice, ha ocurrido el siguiente error: \r\n\r\n");

// Each test runs against its own scratch KELO.db, with the shared database and global instances
// reset around it. The fixture owns the dialog state p_ and the record it works on, but not the
// server: a test builds a ServidorPrueba over responde() and then stores that server's address
// with config(), because the base URL is known only once the server exists.
class GrabacionConsultaWeb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variables are set before the instances are reset and the database is opened, so
        // whatever is built from here on sees the scratch folders. The database file has to be
        // created before abreGDB opens it.
        datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
        temp_ = std::make_unique<testsupport::EnvScope>("Temp", tmp_.path());
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        dbschema::createDatabase(dir_.file(QStringLiteral("KELO.db")), dbschema::Kind::Main);
        testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO")).gEsAdmin = true;
        // gTiemposHttp() returns a reference to shared state, so the previous values are kept here
        // and put back in TearDown. Otherwise the replaced time-outs would leak into other tests
        // of the same process.
        tiempos_ = productweb::gTiemposHttp();
        productweb::gTiemposHttp() = productweb::TiemposHttp{1500, 1500};
        registro_ = RegistroArticulo::DelDialogo();
        p_.registro = &registro_;
        // The callback assigns a fresh record into the same object, so the pointer in p_ stays
        // valid. The counter lets a test tell a lookup that cleared the dialog from one that left
        // it alone.
        p_.inicializa = [this] {
            ++inicializado_;
            registro_ = RegistroArticulo::DelDialogo();
        };
        QImage foto(40, 30, QImage::Format_RGB32);
        foto.fill(Qt::blue);
        // The buffer writes straight into foto_, which then holds a real JPEG for the picture
        // route to serve.
        QBuffer b(&foto_);
        b.open(QIODevice::WriteOnly);
        foto.save(&b, "JPG");
    }
    void TearDown() override
    {
        // The instances are reset while the variables still point at the scratch folders, and
        // before the folder members are destroyed after TearDown.
        productweb::gTiemposHttp() = tiempos_;
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        temp_.reset();
        datadir_.reset();
    }
    // Adds a new row for the key. The last test changes a key that already has a row with UPDATE
    // instead.
    void config(const QString& clave, const QString& valor)
    {
        testsupport::ejecutaEn(dir_.file(QStringLiteral("KELO.db")),
                               QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', '%2')")
                                   .arg(clave, valor));
    }
    QStringList filas(const QString& sql) { return testsupport::filasDe(dir_.file(QStringLiteral("KELO.db")), sql); }

    // A product answer with offers dated relative to today.
    static QByteArray producto()
    {
        // Offers are judged by their age, so fixed dates would make the expected rows change as
        // time passes.
        const QDate hoy = QDate::currentDate();
        const auto oferta = [&](const char* tienda, int dias, bool disponible, int cantidad, double precio) {
            // The first arg() call fills %1 to %3 in one go, with the shop name going into both
            // the commerce and the URL. The two chained calls then take the lowest markers left,
            // %4 for the quantity and %5 for the price.
            return QStringLiteral(R"({"commerce":"%1","priceDate":"%2","isAvailable":%3,"availableQuantity":%4,)"
                                  R"("currentPrice":%5,"url":"http://t/%1"})")
                .arg(QString::fromLatin1(tienda), hoy.addDays(dias).toString(Qt::ISODate),
                     disponible ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(cantidad)
                .arg(precio);
        };
        // Each offer tests one rule: A and B tie on price, C is cheaper but from yesterday, D is
        // five days old, E is not available, F has no stock, and G, at four days, sits just inside
        // the age limit. The order matters because the expected rows are positions in this list.
        const QStringList ofertas{oferta("A", 1, true, 3, 100), oferta("B", 0, true, 2, 100),
                                  oferta("C", -1, true, 1, 50),  oferta("D", -5, true, 1, 10),
                                  oferta("E", 0, false, 3, 5),   oferta("F", 0, true, 0, 1),
                                  oferta("G", -4, true, 1, 20)};
        // The mixed-case texts show that the lookup turns them to upper case. The image name has a
        // folder and two dots to exercise how the local file name is derived.
        return (QStringLiteral(R"({"data":{"description":"Yerba suave 1kg","imageLinkToDownload":"http://img/y.jpg",)"
                               R"("imageName":"dir/y.b.png","descriptionBrand":"Taragui","descriptionUnitOfMeasurement":"un",)"
                               R"("prices":[)")
                + ofertas.join(QLatin1Char(',')) + QStringLiteral("]}}"))
            .toUtf8();
    }
    // The services: product information under /api/v1, the older service under /articulos/.
    RespuestaPrueba responde(const QString& destino)
    {
        // The product routes match up to the "?", so any key is accepted, while the older route
        // must match exactly. Everything else, such as code 999, gets a 404. The bodies are read
        // on each request, so a test can change maestro_ between two calls.
        RespuestaPrueba r;
        if (destino.startsWith(QLatin1String("/api/v1/ProductInfo/7790001?")))
            r.cuerpo = producto();
        else if (destino.startsWith(QLatin1String("/api/v1/ProductImage/7790001?")))
            r.cuerpo = foto_;
        else if (destino == QLatin1String("/articulos/7790001"))
            r.cuerpo = maestro_;
        else
            r.estado = 404;
        return r;
    }

    // Declared before the EnvScope members, so the folders are destroyed after them.
    testsupport::ScratchDir dir_, tmp_;
    std::unique_ptr<testsupport::EnvScope> datadir_, temp_;
    productweb::TiemposHttp tiempos_;
    RegistroArticulo registro_;
    PantallaConsulta p_;
    int inicializado_ = 0;
    QByteArray foto_;
    // Body served by the older service. It starts empty, and the master-service test sets it
    // before each step that depends on it.
    QByteArray maestro_;
};

} // namespace

TEST_F(GrabacionConsultaWeb, ElServicioDeProductosLlenaLaPantallaYMarcaLasOfertas)
{
    ServidorPrueba s([this](const QString& d) { return responde(d); });
    // The spaces around the address and the key are deliberate: the checks on URL_SERVICE and
    // API_KEY below expect them trimmed.
    config(QStringLiteral("WS_PRODUCTINFO_URL"), s.base() + QStringLiteral("/api/v1 "));
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QStringLiteral(" K1 "));
    // Each notice is handed to the screen as it is set, before the request blocks it.
    QStringList avisos;
    // Records each notice with the number of requests seen so far, so "|0" proves that it was
    // shown before the first request. The lambda holds references to locals of this test, so p_
    // must not call it after the test body ends.
    p_.muestraProceso = [&] { avisos << p_.proceso + QStringLiteral("|%1").arg(s.pedidos().size()); };
    EXPECT_EQ(ObtenerDescMaestra2025(p_, QStringLiteral("7790001")), QStringLiteral("YERBA SUAVE 1KG"));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Consultando Base Maestra...|0")});
    EXPECT_EQ(p_.URL_SERVICE, s.base() + QStringLiteral("/api/v1"));
    EXPECT_EQ(p_.API_KEY, QStringLiteral("K1"));
    EXPECT_TRUE(p_.listaNueva);
    EXPECT_EQ(inicializado_, 1);
    EXPECT_EQ(registro_.texto(QStringLiteral("Codigo")), QStringLiteral("7790001"));
    EXPECT_EQ(p_.tagLabel9, QStringLiteral("7790001"));
    EXPECT_EQ(registro_.desc(QStringLiteral("idTipo")), QStringLiteral("TARAGUI"));
    EXPECT_EQ(registro_.desc(QStringLiteral("idunidad")), QStringLiteral("UN"));
    // The name is kept here as the service sent it. Only the local file name is simplified:
    // "dir/y.b.png" loses its folder, is cut to "y" and becomes "y.jpg".
    EXPECT_EQ(p_.pImageName, QStringLiteral("dir/y.b.png"));
    EXPECT_EQ(p_.proceso, QStringLiteral("Consultando Base Maestra..."));
    EXPECT_EQ(p_.colorProceso, kAmarillo);
    // The picture is fetched once into the temporary folder, under a plain name cut at its first ".".
    const QString ruta = gUtiles().AgregaBarra(tmp_.path()) + QStringLiteral("y.jpg");
    EXPECT_EQ(registro_.texto(QStringLiteral("RutaImagen")), ruta);
    EXPECT_EQ(p_.imagen, ruta);
    EXPECT_TRUE(QFile::exists(ruta));
    // Best: the first of the cheapest current offers in stock; stale: no stock,
    // not available, or five days old.
    EXPECT_EQ(p_.precios.size(), 7);
    // Rows count from 1 in the order received. C, D, F and G cost less than 100 but are dated
    // before today or out of stock, and E is not available. That leaves A and B at 100, and A
    // comes first, so the green row is 1. D, E and F are the red rows 4, 5 and 6, while G in row 7
    // is neither.
    EXPECT_EQ(p_.filaVerde, 1);
    EXPECT_EQ(p_.filasRojas, (QList<int>{4, 5, 6}));
    EXPECT_EQ(s.pedidos().first(), QStringLiteral("/api/v1/ProductInfo/7790001?ApiKey=K1"));

    // A cached picture is not asked for again; list-only mode leaves the boxes alone.
    registro_.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("TECLEADA"));
    const int pedidos = s.pedidos().size();
    p_.chkBaseMaestra = 2;   // grey: no picture
    // List-only mode returns an empty text even when the lookup succeeds, so the result cannot be
    // used to detect a failure.
    EXPECT_EQ(ObtenerDescMaestra2025(p_, QStringLiteral("7790001"), true), QString());
    EXPECT_EQ(registro_.texto(QStringLiteral("Descripcion")), QStringLiteral("TECLEADA"));
    EXPECT_EQ(inicializado_, 1);
    // The one extra request is the product lookup itself; a picture request would make it two.
    EXPECT_EQ(s.pedidos().size(), pedidos + 1);
    // Still seven rows, not fourteen: the list is replaced, not appended to.
    EXPECT_EQ(p_.precios.size(), 7);
}

TEST_F(GrabacionConsultaWeb, ElServicioDeProductosSinRespuestaOSinClave)
{
    ServidorPrueba s([this](const QString& d) { return responde(d); });
    config(QStringLiteral("WS_PRODUCTINFO_URL"), s.base() + QStringLiteral("/api/v1"));
    // No key anywhere: the service is not set up, nothing is asked and
    // nothing said (in list-only mode the process label keeps its text).
    EXPECT_EQ(ObtenerDescMaestra2025(p_, QStringLiteral("7790001")), QString());
    EXPECT_EQ(p_.proceso, QString());
    // Marker values, so that any write to the label or its colour would show.
    p_.proceso = QStringLiteral("Se ha grabado correctamente el articulo 1");
    p_.colorProceso = -1;
    EXPECT_EQ(ObtenerDescMaestra2025(p_, QStringLiteral("7790001"), true), QString());
    EXPECT_EQ(p_.proceso, QStringLiteral("Se ha grabado correctamente el articulo 1"));
    EXPECT_EQ(p_.colorProceso, -1);
    EXPECT_TRUE(s.pedidos().isEmpty());

    // The key takes effect on the next call, with the same dialog state and the database still
    // open.
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QStringLiteral("K1"));
    EXPECT_EQ(ObtenerDescMaestra2025(p_, QStringLiteral("999")), QString());
    EXPECT_TRUE(p_.proceso.startsWith(kAviso)) << p_.proceso.toStdString();
    EXPECT_GT(p_.proceso.size(), kAviso.size());
    EXPECT_TRUE(p_.precios.isEmpty());
    EXPECT_TRUE(p_.procesoVisible);
}

// The steps share one dialog state and one database and must run in this order. The counter
// inicializado_ accumulates across them, and WSArticulos goes from unset to working, then to
// unreachable. The product service is configured from the start, so every step that does not use
// it shows a choice of the lookup and not a lack of settings.
TEST_F(GrabacionConsultaWeb, ElServicioMaestroConSusAvisosYRespaldos)
{
    ServidorPrueba s([this](const QString& d) { return responde(d); });
    config(QStringLiteral("WS_PRODUCTINFO_URL"), s.base() + QStringLiteral("/api/v1"));
    config(QStringLiteral("WS_PRODUCTINFO_API_KEY"), QStringLiteral("K1"));
    bool error = false;
    // Marker text that shows when a call leaves the message alone.
    QString mensaje = QStringLiteral("sin tocar");

    // Not ticked: no request.
    p_.chkBaseMaestra = 0;
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QString());
    EXPECT_EQ(p_.proceso, QStringLiteral("Consultando Base Maestra DESACTIVADA..."));
    p_.chkBaseMaestra = 1;
    // Not configured.
    error = true;
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QString());
    EXPECT_EQ(p_.proceso, QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, "
                                         "Configuracion del Sistema, Solapa Articulos"));
    // The flag was set to true before the call, so this shows that the lookup clears it.
    EXPECT_FALSE(error);
    EXPECT_EQ(mensaje, QStringLiteral("sin tocar"));
    // Neither step falls back to the product service, although that one is configured.
    EXPECT_TRUE(s.pedidos().isEmpty());
    EXPECT_FALSE(p_.listaNueva);   // the price list is left as it was

    // The barcode is appended directly to this value, giving "/articulos/7790001", so the closing
    // slash is needed.
    config(QStringLiteral("WSArticulos"), s.base() + QStringLiteral("/articulos/"));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Debe informar el numero de Codigo de Barras"), prompt::vbOK,
                        prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador"));
        // A code made only of blanks counts as missing: the operator gets the message box and the
        // caller gets the error flag with a different text.
        EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("   "), &error, &mensaje), QString());
        EXPECT_TRUE(error);
        EXPECT_EQ(mensaje, QStringLiteral("Debe informar el codigo."));
    }

    // A hit inside brackets: codes found or created for the descriptions, then the price list.
    maestro_ = R"([{"descripcion":"YERBA [SUAVE]","descRubro":"INFUSIONES","descMarca":"D'ALESSIO",)"
               R"("descFamilia":"X","descUnidad":"UNIDAD"}])";
    error = false;
    mensaje = QStringLiteral("sin tocar");
    // The answer is an array, and the description has brackets of its own; the expected text has
    // lost those too.
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QStringLiteral("YERBA SUAVE"));
    EXPECT_FALSE(error);
    EXPECT_EQ(mensaje, QStringLiteral("sin tocar"));
    // The apostrophe is dropped before the description is stored or searched, so the query below
    // looks for DALESSIO.
    EXPECT_EQ(registro_.etiqueta(QStringLiteral("idTipo")), QStringLiteral("DALESSIO"));
    // Comparing with a one-element list also proves that exactly one row carries this description.
    EXPECT_EQ(filas(QStringLiteral("SELECT idTipo FROM V_TA_TIPOARTICULO WHERE Descripcion = 'DALESSIO'")),
              QStringList{registro_.texto(QStringLiteral("idTipo"))});
    EXPECT_FALSE(registro_.texto(QStringLiteral("idRubro")).trimmed().isEmpty());
    EXPECT_EQ(p_.proceso, QStringLiteral("Consultando Base Maestra..."));   // the product lookup's, not "Encontrado..."
    EXPECT_EQ(p_.precios.size(), 7);
    // Zero shows that the product lookup ran in list-only mode here and did not clear the dialog.
    EXPECT_EQ(inicializado_, 0);

    // Blank description: the product lookup fills the dialog, the answer is still "not found".
    maestro_ = R"({"descripcion":"  "})";
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QString());
    EXPECT_TRUE(error);
    EXPECT_EQ(mensaje, QStringLiteral("Actualmente el codigo informado no existe en la base maestra"));
    // The "not found" text is the last one written, replacing the notice that the product lookup
    // had put on the label.
    EXPECT_EQ(p_.proceso, mensaje);
    EXPECT_EQ(p_.colorProceso, kBlanco);
    EXPECT_EQ(inicializado_, 1);
    EXPECT_EQ(registro_.texto(QStringLiteral("Descripcion")), QStringLiteral("YERBA SUAVE 1KG"));

    // An empty answer: not found, without the product lookup.
    maestro_.clear();
    const int pedidos = s.pedidos().size();
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QString());
    // Only the master request is counted, as a product lookup would have added at least one more.
    EXPECT_EQ(s.pedidos().size(), pedidos + 1);
    EXPECT_EQ(inicializado_, 1);

    // A service that cannot be reached: the product lookup in fill mode decides.
    QTcpServer cerrado;
    // Port 0 lets the system pick a free port. The number must be read before close(), and after
    // that nothing listens there, so the connection is refused.
    cerrado.listen(QHostAddress::LocalHost, 0);
    const QString muerto = QStringLiteral("http://127.0.0.1:%1").arg(cerrado.serverPort());
    cerrado.close();
    testsupport::ejecutaEn(dir_.file(QStringLiteral("KELO.db")),
                           "UPDATE TA_CONFIGURACION SET VALOR = '" + muerto + "/x/' WHERE CLAVE = 'WSArticulos'");
    error = false;
    // Unlike the blank description above, the product lookup's text is returned here as the
    // result, and no error is flagged.
    EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QStringLiteral("YERBA SUAVE 1KG"));
    EXPECT_FALSE(error);
    EXPECT_EQ(inicializado_, 2);

    // A name that does not resolve and a server that does not answer in time
    // are reported ("AltaArticulos"); the product lookup does not stand in.
    ServidorPrueba lento([](const QString&) {
        RespuestaPrueba r;
        // The request is accepted but never answered, so only the time-out set in SetUp ends the
        // call.
        r.nunca = true;
        return r;
    });
    // (A resolver slower than the time-out makes the name's failure a time-out.)
    const struct {
        QString prefijo;
        // Any one of the listed texts is accepted, which allows for the two ways in which the name
        // lookup can fail.
        QStringList mensajes;
    } fallas[] = {
        {QStringLiteral("http://nohay.invalid/x/"),
         {QStringLiteral("Ha ocurrido el Siguiente Error (-2147012889) No se puede establecer una conexión con el servidor"),
          QStringLiteral("Ha ocurrido el Siguiente Error (-2147012894) Se agotó el tiempo de espera de la operación")}},
        {lento.base() + QStringLiteral("/x/"),
         {QStringLiteral("Ha ocurrido el Siguiente Error (-2147012894) Se agotó el tiempo de espera de la operación")}},
    };
    for (const auto& f : fallas) {
        SCOPED_TRACE(f.prefijo.toStdString());
        testsupport::ejecutaEn(dir_.file(QStringLiteral("KELO.db")),
                               "UPDATE TA_CONFIGURACION SET VALOR = '" + f.prefijo + "' WHERE CLAVE = 'WSArticulos'");
        const int pedidosAntes = s.pedidos().size();
        // Built anew on each pass and before the call, so textos holds only the messages of this
        // case.
        Abandona usuario;
        EXPECT_EQ(ObtenerDescMaestra(p_, QStringLiteral("7790001"), &error, &mensaje), QString());
        const QStringList vistos = usuario.textos;
        ASSERT_EQ(vistos.size(), 1);
        EXPECT_TRUE(f.mensajes.contains(vistos.value(0))) << vistos.value(0).toStdString();
        // The product server saw nothing new and the dialog was not cleared, so neither failure
        // was covered by the product lookup.
        EXPECT_EQ(s.pedidos().size(), pedidosAntes);
        EXPECT_EQ(inicializado_, 2);
    }
}
