// The product web client over HTTPS against local TLS servers: a
// certificate the client does not trust (signed by itself, for another
// name, expired, from an authority nobody added, no TLS at all) ends the
// request before anything is sent, so the key in the address never reaches
// that server; redirects are followed only within the same scheme, host and
// port, so an HTTPS request is never sent again in clear or elsewhere.
#include "productweb/ClienteProductInfo.h"
#include "productweb/HttpSincrono.h"

#include "support/CertificadosPrueba.h"
#include "support/ServidorPrueba.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSslSocket>
#include <QTranslator>
#include <gtest/gtest.h>
#include <optional>

using namespace productweb;

namespace {

const QString kConexionSegura = QStringLiteral("Error en la conexión segura con el servidor");
const QByteArray kProducto(R"({"data":{"description":"seguro","prices":[]}})");

ClienteProductInfo cliente(const QString& base)
{
    ClienteProductInfo c;
    c.URL_SERVICE = base + QStringLiteral("/api/v1");
    c.API_KEY = QStringLiteral("K3y");
    return c;
}

// A product and a picture for every request.
RespuestaPrueba producto(const QString&)
{
    RespuestaPrueba r;
    r.cuerpo = kProducto;
    return r;
}

// A plain HTTP server, as one answers what is no HTTP request (a TLS
// greeting): a 400 and the end of the connection.
class ServidorSinTls : public ServidorLocal {
protected:
    void lee(QTcpSocket* s) override
    {
        s->readAll();
        s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->disconnectFromHost();
    }
};

struct Tiempos {
    TiemposHttp antes = gTiemposHttp();
    Tiempos() { gTiemposHttp() = TiemposHttp{5000, 5000, 10000}; }
    ~Tiempos() { gTiemposHttp() = antes; }
};

} // namespace

TEST(Https, CertificatesTheClientDoesNotTrustAreRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt finds no TLS backend (Debian: libqt6network6 and libssl3)";
    const Tiempos t;
    struct Caso {
        const char* nombre;
        QByteArray certificado;
        bool confia;              // the test authority is trusted
    } casos[] = {
        {"signed by itself", certificadosprueba::kPropio, true},
        {"for another name", certificadosprueba::kOtroNombre, true},
        {"expired", certificadosprueba::kVencido, true},
        {"from an authority nobody added", certificadosprueba::kLocal, false},
    };
    testsupport::ScratchDir dir;
    const QString archivo = dir.write(QStringLiteral("p.jpg"), "anterior");
    // Neither the product nor the picture comes, and the file stays as it was.
    const auto refusa = [&](const QString& base) {
        ClienteProductInfo c = cliente(base);
        EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
        EXPECT_EQ(c.ErrMessage, kConexionSegura);
        EXPECT_TRUE(c.Description.isEmpty());
        QString error;
        EXPECT_FALSE(cliente(base).DownloadProductImage(QStringLiteral("1"), archivo, error));
        EXPECT_EQ(error, kConexionSegura);
        EXPECT_EQ(testsupport::readFile(archivo), QByteArray("anterior"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.jpg")});
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        std::optional<ConfianzaPrueba> confianza;
        if (k.confia)
            confianza.emplace();
        ServidorPrueba s(producto);
        s.cifra(k.certificado);
        refusa(s.base());
        EXPECT_TRUE(s.pedidos().isEmpty()) << s.pedidos().join(' ').toStdString();
    }
    {
        SCOPED_TRACE("a server without TLS");
        ServidorSinTls s;
        refusa(QStringLiteral("https://127.0.0.1:%1").arg(s.puerto()));
    }
    // The same server with a certificate the client trusts answers.
    const ConfianzaPrueba confianza;
    ServidorPrueba s(producto);
    s.cifra(certificadosprueba::kLocal);
    ClienteProductInfo c = cliente(s.base());
    EXPECT_TRUE(c.GetProductInfo(QStringLiteral("1"))) << c.ErrMessage.toStdString();
    EXPECT_EQ(c.Description, QStringLiteral("seguro"));
    QString error;
    EXPECT_TRUE(cliente(s.base()).DownloadProductImage(QStringLiteral("1"), archivo, error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(archivo), kProducto);
}

// A redirect to plain HTTP on the same host, or to HTTPS on another port, is
// the answer: the address with its key goes nowhere else. Within the same
// origin the redirect is followed.
TEST(Https, RedirectsStayWithinTheirOrigin)
{
    const Tiempos t;
    const ConfianzaPrueba confianza;
    ServidorPrueba claro(producto);
    ServidorPrueba otroPuerto(producto);
    otroPuerto.cifra(certificadosprueba::kLocal);
    struct Caso {
        const char* nombre;
        QString destino;   // where the HTTPS server sends every request first
        ServidorPrueba* otro;
    } casos[] = {
        {"to http", QStringLiteral("http://127.0.0.1:%1/api/v1/ProductInfo/1").arg(claro.puerto()), &claro},
        {"to http on the same port", QStringLiteral("http://127.0.0.1:%1/api/v1/ProductInfo/1"), nullptr},
        {"to https on another port", otroPuerto.base() + QStringLiteral("/api/v1/ProductInfo/1"), &otroPuerto},
        {"to localhost", QStringLiteral("https://localhost:%1/api/v1/ProductInfo/1"), nullptr},
    };
    testsupport::ScratchDir dir;
    const QString archivo = dir.write(QStringLiteral("p.jpg"), "anterior");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        quint16 puerto = 0;
        ServidorPrueba s([&](const QString&) {
            RespuestaPrueba r;
            r.estado = 302;
            const QString a = k.destino.contains(QLatin1String("%1")) ? k.destino.arg(puerto) : k.destino;
            r.cabeceras << qMakePair(QByteArray("Location"), a.toUtf8());
            return r;
        });
        s.cifra(certificadosprueba::kLocal);
        puerto = s.puerto();
        ClienteProductInfo c = cliente(s.base());
        EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
        EXPECT_EQ(c.ErrMessage, QStringLiteral("HTTP Status = 302"));
        QString error;
        EXPECT_FALSE(cliente(s.base()).DownloadProductImage(QStringLiteral("1"), archivo, error));
        EXPECT_EQ(error, QStringLiteral("HTTP Status: 302"));
        EXPECT_EQ(testsupport::readFile(archivo), QByteArray("anterior"));
        EXPECT_EQ(s.pedidos().size(), 2);
        if (k.otro)
            EXPECT_TRUE(k.otro->pedidos().isEmpty());
    }

    ServidorPrueba mismo([](const QString& destino) {
        RespuestaPrueba r;
        if (destino.startsWith(QLatin1String("/nuevo")))
            return producto(destino);
        r.estado = 301;
        r.cabeceras << qMakePair(QByteArray("Location"), "/nuevo" + destino.toUtf8());
        return r;
    });
    mismo.cifra(certificadosprueba::kLocal);
    ClienteProductInfo c = cliente(mismo.base());
    EXPECT_TRUE(c.GetProductInfo(QStringLiteral("1"))) << c.ErrMessage.toStdString();
    EXPECT_EQ(c.Description, QStringLiteral("seguro"));
    EXPECT_EQ(mismo.pedidos(), (QStringList{QStringLiteral("/api/v1/ProductInfo/1?ApiKey=K3y"),
                                            QStringLiteral("/nuevo/api/v1/ProductInfo/1?ApiKey=K3y")}));
}

// A body that ends where the server closes is whole over HTTPS only when
// the server ended TLS with its closing alert. The layer knows the alert by
// Qt's text for it, so the same holds with Qt's texts in Spanish, as the
// program runs.
TEST(Https, ABodyUntilTheCloseNeedsTheClosingAlertInEveryLanguage)
{
    const Tiempos t;
    const ConfianzaPrueba confianza;
    QTranslator es;
    ASSERT_TRUE(es.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "Qt's Spanish texts are not installed (Debian: qt6-translations-l10n)";
    for (const bool traducido : {false, true}) {
        SCOPED_TRACE(traducido ? "Qt's texts in Spanish" : "Qt's own texts");
        if (traducido)
            QCoreApplication::installTranslator(&es);
        for (const auto fin : {ServidorCrudo::Fin::Cierra, ServidorCrudo::Fin::CierraSinAviso}) {
            const bool conAviso = fin == ServidorCrudo::Fin::Cierra;
            SCOPED_TRACE(conAviso ? "with the alert" : "without the alert");
            ServidorCrudo s("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + kProducto, fin);
            s.cifra(certificadosprueba::kLocal);
            const RespuestaHttp r = ObtenerHttp(QUrl(s.base() + QStringLiteral("/x")), gTiemposHttp());
            EXPECT_EQ(r.ok, conAviso) << r.error.toStdString();
            EXPECT_EQ(r.cuerpo, conAviso ? kProducto : QByteArray());
            if (!conAviso)
                EXPECT_EQ(r.error, QStringLiteral("La respuesta del servidor llegó incompleta"));
        }
    }
    QCoreApplication::removeTranslator(&es);
}
