/*
 * Runs the product web client against small local HTTP servers that live in the test's own thread.
 * A test gives ServidorPrueba a handler that builds the answer, points a client at that server,
 * calls one of its methods and compares the recorded request targets, the fields filled in and the
 * exact error text. Handlers often capture local variables by reference, so these must outlive the
 * client's calls. Two settings belong to the whole program and must be put back after use: the
 * HTTP time-outs and Qt's message handler.
 */
#include "productweb/ClienteProductInfo.h"

#include "support/ServidorPrueba.h"
#include "platform/vb/Locale.h"
#include "productweb/HttpSincrono.h"
#include "support/CarpetaLimitada.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace productweb;

namespace {

// The plus, slash and equals signs are there on purpose: they show in the recorded targets how
// each kind of address escapes the key.
const QString kClave = QStringLiteral("K+Y/Z=");

// Builds an answer with the given body. The text is copied up to its first zero byte, so a caller
// may pass the constData() of a temporary, but not binary content.
RespuestaPrueba json(const char* texto, int estado = 200)
{
    RespuestaPrueba r;
    r.estado = estado;
    r.cuerpo = QByteArray(texto);
    return r;
}

// A client of the test server's "/api/v1" with the test key.
ClienteProductInfo cliente(const ServidorPrueba& s)
{
    // The address is read from the server here, once; the client keeps a text and no link to the
    // server object.
    ClienteProductInfo c;
    c.URL_SERVICE = s.base() + QStringLiteral("/api/v1");
    c.API_KEY = kClave;
    return c;
}

// Short time-outs for the whole test program.
struct TiemposCortos {
    // Saved by the member initialiser, which runs before the constructor's body overwrites the
    // global value. The destructor restores it even when a failed ASSERT leaves the test early.
    TiemposHttp antes = gTiemposHttp();
    TiemposCortos() { gTiemposHttp() = TiemposHttp{1500, 1500}; }
    ~TiemposCortos() { gTiemposHttp() = antes; }
};

// The three prices differ on purpose: a date with a time and a date alone, whole and fractional
// quantities, a price with more than four decimals, and a last element with several members
// missing. The unit of measurement is null, which must read as empty text.
const char* const kProducto = R"({"data":{"description":"Yerba 1kg","imageLinkToDownload":"http://img/y.jpg",
 "imageName":"y.png","descriptionBrand":"Marca","descriptionUnitOfMeasurement":null,
 "prices":[{"commerce":"Tienda A","priceDate":"2025-03-07T10:15:00Z","isAvailable":true,"availableQuantity":3,
            "currentPrice":1234.5,"url":"http://a/1"},
           {"commerce":"Tienda B","priceDate":"2024-12-31","isAvailable":false,"availableQuantity":2.5,
            "currentPrice":1.23456,"url":"http://b/2"},
           {"commerce":"Tienda C","priceDate":"2025-01-02","availableQuantity":3.5}]}})";

TEST(GetProductInfo, ReadsAProductAnswer)
{
    ServidorPrueba s([](const QString&) { return json(kProducto); });
    ClienteProductInfo c = cliente(s);
    // This regional setting writes decimals with a comma. The JSON numbers use a point and must
    // still be read as 1234.5 and 1.23456.
    vb::LocaleScope regional(vb::Locale::esAR());
    ASSERT_TRUE(c.GetProductInfo(QStringLiteral("7790001234567"))) << c.ErrMessage.toStdString();
    // The key goes into this address as it is, with its plus and slash unescaped.
    EXPECT_EQ(s.pedidos(), QStringList({QStringLiteral("/api/v1/ProductInfo/7790001234567?ApiKey=K+Y/Z=")}));
    EXPECT_EQ(c.ErrMessage, QString());
    EXPECT_EQ(c.Description, QStringLiteral("Yerba 1kg"));
    EXPECT_EQ(c.ImageLinkToDownload, QStringLiteral("http://img/y.jpg"));
    EXPECT_EQ(c.ImageName, QStringLiteral("y.png"));
    EXPECT_EQ(c.DescriptionBrand, QStringLiteral("Marca"));
    EXPECT_EQ(c.DescriptionUnitOfMeasurement, QString());
    // An ASSERT, because the at() calls below need the three elements.
    ASSERT_EQ(c.mPreciosReferencia.size(), 3);
    const PrecioReferencia& a = c.mPreciosReferencia.at(0);
    EXPECT_EQ(a.commerce, QStringLiteral("Tienda A"));
    // The time of day is dropped.
    EXPECT_EQ(a.priceDate, QDate(2025, 3, 7));
    EXPECT_TRUE(a.isAvailable);
    EXPECT_EQ(a.availableQuantity, 3);
    // Raw units are ten-thousandths: 1234.5 becomes 12345000.
    EXPECT_EQ(a.currentPrice, vb::Currency::fromRaw(12345000));
    EXPECT_EQ(a.url, QStringLiteral("http://a/1"));
    const PrecioReferencia& b = c.mPreciosReferencia.at(1);
    EXPECT_EQ(b.priceDate, QDate(2024, 12, 31));
    EXPECT_FALSE(b.isAvailable);
    EXPECT_EQ(b.availableQuantity, 2);   // half to even
    // 1.23456 is 12345.6 ten-thousandths and is rounded to 12346, not cut.
    EXPECT_EQ(b.currentPrice, vb::Currency::fromRaw(12346));
    const PrecioReferencia& m = c.mPreciosReferencia.at(2);   // members missing read as empty
    // 3.5 goes up to 4 while 2.5 above goes down to 2: a half goes to the even neighbour.
    EXPECT_EQ(m.availableQuantity, 4);
    EXPECT_FALSE(m.isAvailable);
    EXPECT_EQ(m.url, QString());
    EXPECT_EQ(m.currentPrice, vb::Currency());
}

// An empty list of prices still leaves one element with empty values, so a caller cannot take the
// size of the list as the number of prices received.
TEST(GetProductInfo, EmptyPricesGiveOneEmptyElement)
{
    ServidorPrueba s([](const QString&) { return json(R"({"data":{"description":"X","prices":[]}})"); });
    ClienteProductInfo c = cliente(s);
    ASSERT_TRUE(c.GetProductInfo(QStringLiteral("1")));
    ASSERT_EQ(c.mPreciosReferencia.size(), 1);
    const PrecioReferencia& v = c.mPreciosReferencia.at(0);
    // Day zero of the Visual Basic calendar, which is what an empty date holds there.
    EXPECT_EQ(v.priceDate, QDate(1899, 12, 30));
    EXPECT_EQ(v.commerce, QString());
    EXPECT_EQ(v.availableQuantity, 0);
    EXPECT_FALSE(v.isAvailable);
}

TEST(GetProductInfo, FailuresAndTheirTexts)
{
    // Each row is one answer of the server and the exact message it must leave. The order of the
    // checks shows in the rows: status 500 wins over a body that looks like a product, and the
    // body is looked at after that. A blank after the opening brace makes the answer unrecognised
    // although it is valid JSON, whereas text before the brace gets as far as the parser and fails
    // there. Null members and a date that is too short end in the Visual Basic error texts.
    struct Caso {
        const char* nombre;
        int estado;
        const char* cuerpo;
        const char* mensaje;
    } casos[] = {
        {"404", 404, "", "HTTP Status = 404"},
        {"500", 500, "{\"data\":{}}", "HTTP Status = 500"},
        {"texto antes", 200, "hola {\"data\":{\"description\":\"x\",\"prices\":[]}}", "Error parsing JSON"},
        {"blanco tras la llave", 200, "{ \"data\":{}}", "El servicio devolvió una respuesta que no se reconoce"},
        {"no encontrado", 200, "{\"error\":{\"message\":\"barcode not found\"}}",
         "No se ha encontrado el CODIGO de BARRAS en nuestro web service"},
        {"otro mensaje", 200, "{\"error\":{\"message\":\"Limite excedido\"}}", "Limite excedido"},
        {"mensaje en blanco", 200, "{\"error\":{\"message\":\"   \"}}", "El servicio devolvió un error sin descripción"},
        {"mensaje nulo", 200, "{\"error\":{\"message\":null}}", "Uso no válido de Null"},
        {"descripcion nula", 200, "{\"data\":{\"description\":null,\"prices\":[]}}", "Uso no válido de Null"},
        {"sin precios", 200, "{\"data\":{\"description\":\"x\"}}", "Se requiere un objeto"},
        {"precio nulo", 200, "{\"data\":{\"description\":\"x\",\"prices\":[{\"commerce\":\"A\",\"priceDate\":null}]}}",
         "Uso no válido de Null"},
        {"fecha corta", 200, "{\"data\":{\"description\":\"x\",\"prices\":[{\"priceDate\":\"2025\"}]}}",
         "No coinciden los tipos"},
        {"ni producto ni error", 200, "Servicio en mantenimiento", "El servicio devolvió una respuesta que no se reconoce"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The handler refers to the row of this turn of the loop, which outlives both the server
        // and the client.
        ServidorPrueba s([&](const QString&) { return json(k.cuerpo, k.estado); });
        ClienteProductInfo c = cliente(s);
        c.Description = QStringLiteral("anterior");
        EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
        // The expected texts hold accented letters, so they are read as UTF-8.
        EXPECT_EQ(c.ErrMessage, QString::fromUtf8(k.mensaje));
    }
}

TEST(GetProductInfo, TheKeyNeverShows)
{
    // Sends the request target back inside the error message, so the key returns just as it was
    // sent.
    ServidorPrueba s([](const QString& destino) {
        return json(("{\"error\":{\"message\":\"Clave invalida en " + destino.toUtf8() + "\"}}").constData());
    });
    ClienteProductInfo c = cliente(s);
    EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
    // The key's own name marks its value as a secret of every message too:
    // one mask over the client's own.
    EXPECT_EQ(c.ErrMessage, QStringLiteral("Clave invalida en /api/v1/ProductInfo/1?ApiKey=****"));

    // A server that echoes the key in another form: percent-encoded (hex in
    // either case, every byte or some, twice over), a blank read as "+" or
    // the other way round, letters in another case. The key shows in none.
    const char* const ecos[] = {
        "SeCrEt K3y", "SeCrEt%20K3y", "secret%20k3y", "SECRET%20K3Y", "SeCrEt+K3y", "SeCrEt%2520K3y",
        "%53%65%43%72%45%74%20%4b%33%79", "%53%65%43%72%45%74%20%4B%33%79", "Se%43rEt K%33y",
    };
    for (const char* eco : ecos) {
        SCOPED_TRACE(eco);
        // The echo is captured by reference; server and client are new for each form, so no state
        // passes from one to the next.
        ServidorPrueba e([&](const QString&) {
            return json((QByteArray("{\"error\":{\"message\":\"Clave ") + eco + " rechazada\"}}").constData());
        });
        ClienteProductInfo k = cliente(e);
        // Replaces the key that cliente() sets. A blank and letters in mixed case are what make
        // the forms above differ.
        k.API_KEY = QStringLiteral("SeCrEt K3y");
        EXPECT_FALSE(k.GetProductInfo(QStringLiteral("1")));
        // The whole echoed form must become one mask, with the words around it untouched.
        EXPECT_EQ(k.ErrMessage, QStringLiteral("Clave *** rechazada"));
    }
    // A long message is cut: a body is never the message.
    ServidorPrueba largo([](const QString&) {
        return json(("{\"error\":{\"message\":\"" + QByteArray(100000, 'm') + "\"}}").constData());
    });
    ClienteProductInfo l = cliente(largo);
    EXPECT_FALSE(l.GetProductInfo(QStringLiteral("1")));
    // Of the 100000 characters the first 300 are kept, followed by three dots.
    EXPECT_EQ(l.ErrMessage, QString(300, QLatin1Char('m')) + QStringLiteral("..."));
}

// A key of thousands of characters (far past what a pattern built from it
// could hold) is masked in every form the server echoes it in, and nothing
// written to the log while doing so holds it.
TEST(GetProductInfo, ALongKeyIsMaskedAndNeverLogged)
{
    QString clave;
    // Nine characters repeated: letters in both cases, signs that get escaped, a blank and a
    // percent sign. Where the pattern starts again the key holds "%Ab", which looks like an
    // escaped byte although it is part of the plain key, so decoding alone cannot be relied on to
    // find it.
    for (int i = 0; i < 4096; ++i)
        clave += QChar(u"Ab9+/ =x%"[i % 9]);
    const QByteArray claveUtf8 = clave.toUtf8();
    const QByteArray codificada = QUrl::toPercentEncoding(clave);
    // Static because the message handler is a plain function pointer: its lambda cannot capture
    // and can reach just static data. It is cleared before use so that a repeated run of the test
    // starts empty.
    static QStringList registro;
    registro.clear();
    const QtMessageHandler antes = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        registro << m;
    });
    struct Eco {
        const char* nombre;
        QByteArray texto;
    } ecos[] = {
        {"raw", claveUtf8},
        {"encoded", codificada},
        {"encoded twice", QUrl::toPercentEncoding(QString::fromLatin1(codificada))},
        {"upper case", claveUtf8.toUpper()},
    };
    for (const Eco& e : ecos) {
        SCOPED_TRACE(e.nombre);
        QByteArray mensaje = "Clave " + e.texto + " rechazada";
        // The backslashes must be doubled before the quotes are escaped; in the other order the
        // backslashes added for the quotes would be doubled too.
        mensaje.replace("\\", "\\\\").replace("\"", "\\\"");
        ServidorPrueba s([&](const QString&) { return json(("{\"error\":{\"message\":\"" + mensaje + "\"}}").constData()); });
        ClienteProductInfo c = cliente(s);
        c.API_KEY = clave;
        EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
        EXPECT_EQ(c.ErrMessage, QStringLiteral("Clave *** rechazada"));
    }
    // Restored before the log is examined, so that nothing is added to the list while the loop
    // walks it.
    qInstallMessageHandler(antes);
    // Looking for the first 64 characters, in any case, also finds a key that was logged in part.
    // The failure text is cut to 200 characters.
    for (const QString& m : registro)
        EXPECT_FALSE(m.contains(clave.left(64), Qt::CaseInsensitive)) << m.left(200).toStdString();
}

// The barcode holds the characters that would change the address: a slash would start another
// segment, a question mark would start the query with a false key, and a hash would cut off the
// rest. They are sent as %2F, %3F and %23, and the real key follows as the query.
TEST(GetProductInfo, BarcodeStaysOneSegment)
{
    ServidorPrueba s([](const QString&) { return json("{\"data\":{\"description\":\"x\",\"prices\":[]}}"); });
    ClienteProductInfo c = cliente(s);
    EXPECT_TRUE(c.GetProductInfo(QStringLiteral("12/3?ApiKey=otra#x")));
    EXPECT_EQ(s.pedidos(), QStringList({QStringLiteral("/api/v1/ProductInfo/12%2F3%3FApiKey=otra%23x?ApiKey=K+Y/Z=")}));
}

TEST(HttpSincrono, RefusedSlowAndRedirected)
{
    // Stays in force until the end of the test; without it the slow server would hold the test for
    // the normal time-out.
    TiemposCortos cortos;
    quint16 cerrado = 0;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block, so
        // nobody answers at that number and the connection is refused.
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        cerrado = libre.serverPort();
    }
    ClienteProductInfo c;
    c.API_KEY = kClave;
    c.URL_SERVICE = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(cerrado);
    EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(c.ErrMessage, QStringLiteral("No se puede establecer una conexión con el servidor"));

    ServidorPrueba lento([](const QString&) {
        RespuestaPrueba r;
        // The request is read but the connection stays open without an answer, so the time-out has
        // to end the wait.
        r.nunca = true;
        return r;
    });
    ClienteProductInfo l = cliente(lento);
    EXPECT_FALSE(l.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(l.ErrMessage, QStringLiteral("Se agotó el tiempo de espera de la operación"));

    // Declared before the redirecting server, whose handler refers to it for the foreign address.
    ServidorPrueba otro([](const QString&) { return json("{\"data\":{\"description\":\"otro\",\"prices\":[]}}"); });
    ServidorPrueba redirige([&](const QString& destino) {
        if (destino.startsWith(QLatin1String("/nuevo")))
            return json("{\"data\":{\"description\":\"movido\",\"prices\":[]}}");
        RespuestaPrueba r;
        r.estado = 302;
        // Barcode 1 is sent to a path on the same server and any other barcode to the second
        // server, which listens on another port.
        const QString a = destino.contains(QLatin1String("/ProductInfo/1?")) ? QStringLiteral("/nuevo") : otro.base() + QStringLiteral("/x");
        r.cabeceras << qMakePair(QByteArray("Location"), a.toUtf8());
        return r;
    });
    ClienteProductInfo d = cliente(redirige);
    // The Location is a bare path here, so the client must resolve it against the server it asked.
    EXPECT_TRUE(d.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(d.Description, QStringLiteral("movido"));
    // Another server would receive the key: not followed.
    EXPECT_FALSE(d.GetProductInfo(QStringLiteral("2")));
    // The redirect that is not followed is reported as the final status.
    EXPECT_EQ(d.ErrMessage, QStringLiteral("HTTP Status = 302"));
    // The error text alone would not prove it: the second server must have received no request.
    EXPECT_TRUE(otro.pedidos().isEmpty());
}

TEST(Downloads, WriteTheBytesAndReportStatuses)
{
    // The length is given because the bytes contain a zero, where a C string would end.
    const QByteArray imagen("\x89PNG\r\n\x1a\n\0\1\2", 11);
    ServidorPrueba s([&](const QString& destino) {
        RespuestaPrueba r;
        if (destino.contains(QLatin1String("falta")))
            r.estado = 404;
        else
            r.cuerpo = imagen;
        return r;
    });
    ClienteProductInfo c = cliente(s);
    testsupport::ScratchDir dir;
    // The old content has 25 bytes and the picture 11, so a write that did not replace the whole
    // file would leave a tail.
    const QString archivo = dir.write(QStringLiteral("y.jpg"), "viejo contenido mas largo");
    // Starts with text to show that a success clears it.
    QString error = QStringLiteral("x");
    // Passing an empty QVariant still adds a format to the address, while leaving the argument
    // out, as below, adds none.
    EXPECT_TRUE(c.DownloadProductImage(QStringLiteral("779"), archivo, error, QVariant()));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(testsupport::readFile(archivo), imagen);
    EXPECT_TRUE(c.DownloadProductImage(QStringLiteral("779"), archivo, error));
    EXPECT_FALSE(c.DownloadProductImage(QStringLiteral("falta"), archivo, error));
    // The downloads write the status with a colon, unlike the equals sign of GetProductInfo.
    EXPECT_EQ(error, QStringLiteral("HTTP Status: 404"));
    EXPECT_TRUE(c.DownloadCommerceFavIcon(QStringLiteral("Tienda Sur/Centro"), dir.file(QStringLiteral("i.ico")), error,
                                          QStringLiteral("ICO")));
    // The accented letter is sent as the single Latin-1 byte %E9, not as the two bytes of UTF-8.
    EXPECT_TRUE(c.DownloadCommerceFavIcon(QStringLiteral("Caf\u00e9"), dir.file(QStringLiteral("j.ico")), error));
    EXPECT_FALSE(c.DownloadCommerceFavIcon(QStringLiteral("falta"), dir.file(QStringLiteral("k.ico")), error));
    EXPECT_EQ(error, QStringLiteral("HTTP Status: 404"));
    // The targets appear in the order of the calls. The key's plus sign is escaped as %2B in the
    // icon addresses but stays plain in the picture ones.
    EXPECT_EQ(s.pedidos(), QStringList({
                               QStringLiteral("/api/v1/ProductImage/779?ApiKey=K+Y/Z=&format=JPG"),
                               QStringLiteral("/api/v1/ProductImage/779?ApiKey=K+Y/Z="),
                               QStringLiteral("/api/v1/ProductImage/falta?ApiKey=K+Y/Z="),
                               QStringLiteral("/api/v1/CommerceFavIcon/Tienda%20Sur%2FCentro?ApiKey=K%2BY/Z=&format=ICO"),
                               QStringLiteral("/api/v1/CommerceFavIcon/Caf%E9?ApiKey=K%2BY/Z="),
                               QStringLiteral("/api/v1/CommerceFavIcon/falta?ApiKey=K%2BY/Z="),
                           }));
    // A file that cannot be written, and an address too long.
    EXPECT_FALSE(c.DownloadProductImage(QStringLiteral("779"), dir.file(QStringLiteral("no/existe/y.jpg")), error));
    EXPECT_EQ(error, QStringLiteral("No se pudo grabar el archivo %1: la carpeta no existe.")
                         .arg(QDir::toNativeSeparators(dir.file(QStringLiteral("no/existe/y.jpg")))));
    // A picture that does not fit (the process's file-size limit): the old
    // file stays as it was, nothing is left beside it, and the error names it.
    {
        // Eight bytes are fewer than the 11 of the picture, so the write fails partway. The limit
        // holds for the whole process and must end with this block, before other files are
        // written.
        testsupport::LimiteDeTamano limite(8);
        // Without an active limit the download would succeed and the checks below would say
        // nothing about a failed write.
        ASSERT_TRUE(limite.activo());
        EXPECT_FALSE(c.DownloadProductImage(QStringLiteral("779"), archivo, error));
    }
    EXPECT_EQ(error, QStringLiteral("No se pudo grabar el archivo %1: el archivo supera el tamaño que el sistema admite.")
                         .arg(QDir::toNativeSeparators(archivo)));
    EXPECT_EQ(testsupport::readFile(archivo), imagen);
    // Hidden files are listed too, so a leftover partial file whose name starts with a dot would
    // be seen.
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').contains(QLatin1String(".parcial")));
    // A name of 2100 characters makes the address too long, which has a message of its own.
    EXPECT_FALSE(c.DownloadCommerceFavIcon(QString(2100, QLatin1Char('a')), dir.file(QStringLiteral("l.ico")), error));
    EXPECT_EQ(error, QStringLiteral("URL parameter too long"));
}

} // namespace
