// The request layer against servers that never stop: one that drips a byte
// at a time, and bodies of 300 MB and without end, made while they are sent.
// The requests end at their deadline or cap, and the process's memory stays
// small (its peak read from /proc/self/status). Answers cut short (a longer
// length, chunks without the last one, a reset, a compressed body without its
// end) are no answers; the same answers whole are read in every framing. The
// caps and the framing hold the same over HTTPS.
#include "productweb/ClienteProductInfo.h"
#include "productweb/HttpSincrono.h"

#include "support/CertificadosPrueba.h"
#include "support/ServidorPrueba.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace productweb;

namespace {

const QString kVencido = QStringLiteral("Se agotó el tiempo de espera de la operación");
const QString kGrande = QStringLiteral("La respuesta del servidor supera el tamaño admitido");
constexpr qint64 k300MB = 300LL * 1024 * 1024;

// Under AddressSanitizer freed memory stays in quarantine, so what merely
// passed through counts in the peak as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kConAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kConAsan = true;
#else
constexpr bool kConAsan = false;
#endif
#else
constexpr bool kConAsan = false;
#endif
// How far memory may rise while a capped answer is read: far below a 300 MB
// body either way.
constexpr qint64 kSubidaMb = kConAsan ? 160 : 64;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 memoriaKb(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(QByteArray(campo) + ':'))
            return linea.mid(qstrlen(campo) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Runs `f` and gives how far the process's peak memory rose above what it
// held before, in MiB (the peak is reset first).
template <typename F>
qint64 subidaDeMemoriaMb(F f)
{
    QFile limpia(QStringLiteral("/proc/self/clear_refs"));
    if (limpia.open(QIODevice::WriteOnly))
        limpia.write("5");   // the peak (VmHWM) starts again at the current size
    limpia.close();
    const qint64 antes = memoriaKb("VmRSS");
    f();
    return (memoriaKb("VmHWM") - antes) / 1024;
}

struct Tiempos {
    TiemposHttp antes = gTiemposHttp();
    explicit Tiempos(TiemposHttp t) { gTiemposHttp() = t; }
    ~Tiempos() { gTiemposHttp() = antes; }
};

ClienteProductInfo cliente(const QString& base)
{
    ClienteProductInfo c;
    c.URL_SERVICE = base + QStringLiteral("/api/v1");
    c.API_KEY = QStringLiteral("K3y");
    return c;
}

const QByteArray kSinLargo("HTTP/1.1 200 OK\r\nConnection: close");
const QString kIncompleta = QStringLiteral("La respuesta del servidor llegó incompleta");

// The bytes compressed with zlib: gzip (bits 31), zlib-wrapped deflate (15)
// or raw deflate (-15).
QByteArray comprime(const QByteArray& d, int bits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY);
    QByteArray r(int(deflateBound(&z, uLong(d.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.constData()));
    z.avail_in = uInt(d.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = uInt(r.size());
    deflate(&z, Z_FINISH);
    r.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return r;
}

const QByteArray kProducto(R"({"data":{"description":"entero","prices":[]}})");

// Each test of the framing runs over plain HTTP and over HTTPS with a
// certificate the client trusts.
struct Protocolo {
    const char* nombre;
    bool tls;
};
const Protocolo kProtocolos[] = {{"http", false}, {"https", true}};

// The server, speaking HTTPS for `p` with the certificate for 127.0.0.1
// (trusted while a ConfianzaPrueba lives).
template <typename Servidor>
Servidor& sobre(const Protocolo& p, Servidor& s)
{
    if (p.tls)
        s.cifra(certificadosprueba::kLocal);
    return s;
}

QByteArray conLargo(const QByteArray& cabeceras, const QByteArray& cuerpo)
{
    return "HTTP/1.1 200 OK\r\n" + cabeceras + "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo;
}
QByteArray trozo(const QByteArray& d)
{
    return QByteArray::number(d.size(), 16) + "\r\n" + d + "\r\n";
}
const QByteArray kTrozos("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");

// Answers that stop before their end: the body is all there to read as a
// product, yet the length, the chunks or the compressed stream say more was
// due.
struct Cortada {
    const char* nombre;
    QByteArray salida;
    ServidorCrudo::Fin fin;
};
QList<Cortada> cortadas()
{
    const QByteArray gzip = comprime(kProducto, 31), zlib = comprime(kProducto, 15);
    return {
        {"a longer Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + kProducto, ServidorCrudo::Fin::Cierra},
        {"chunks without the last one", kTrozos + trozo(kProducto), ServidorCrudo::Fin::Cierra},
        {"a chunk cut inside", kTrozos + trozo(kProducto + QByteArray(100, ' ')).left(kProducto.size() + 10), ServidorCrudo::Fin::Cierra},
        {"reset inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + kProducto, ServidorCrudo::Fin::Reinicia},
        {"gzip without its end", conLargo("Content-Encoding: gzip\r\n", gzip.left(gzip.size() - 8)), ServidorCrudo::Fin::Cierra},
        {"deflate without its end", conLargo("Content-Encoding: deflate\r\n", zlib.left(zlib.size() - 4)), ServidorCrudo::Fin::Cierra},
        {"gzip cut, no length", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip.left(gzip.size() / 2), ServidorCrudo::Fin::Cierra},
    };
}

// Bodies no client should take whole: 300 MB with their length declared,
// 300 MB without, and one without end.
struct Enorme {
    const char* nombre;
    QByteArray cabeceras;
    qint64 largo;
};
const Enorme kEnormes[] = {
    {"300 MB declarados", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(k300MB), k300MB},
    {"300 MB sin largo", kSinLargo, k300MB},
    {"sin fin", kSinLargo, -1},
};

} // namespace

// One byte every 50 ms keeps the wait between pieces from ever running
// out; the whole request still ends at its deadline, long before the 200
// bytes the server would send.
TEST(HttpSincrono, ADrippingServerIsHeldToTheDeadline)
{
    const Tiempos t(TiemposHttp{1000, 1000, 1200});
    ServidorFlujo goteo("HTTP/1.1 200 OK\r\nContent-Length: 200", 200, "{\"data\":", 50);
    const RespuestaHttp r = ObtenerHttp(QUrl(goteo.base() + QStringLiteral("/x")), gTiemposHttp());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kVencido);
    EXPECT_LT(goteo.enviados(), 200);

    ServidorFlujo otro("HTTP/1.1 200 OK\r\nContent-Length: 200", 200, "{\"data\":", 50);
    ClienteProductInfo c = cliente(otro.base());
    EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(c.ErrMessage, kVencido);
    EXPECT_LT(otro.enviados(), 200);

    ServidorFlujo imagen("HTTP/1.1 200 OK\r\nContent-Length: 200", 200, {}, 50);
    testsupport::ScratchDir dir;
    QString error;
    EXPECT_FALSE(cliente(imagen.base()).DownloadProductImage(QStringLiteral("1"), dir.file(QStringLiteral("a.jpg")), error));
    EXPECT_EQ(error, kVencido);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("a.jpg"))));
}

// A product answer of 300 MB (declared or not) or without end: the client
// reads at most its cap, the message is a fixed text, and memory stays low.
TEST(HttpSincrono, HugeAndEndlessAnswersAreCapped)
{
    const ConfianzaPrueba confianza;
    const QByteArray error("{\"error\":{\"message\":\"");
    for (const Protocolo& p : kProtocolos)
    for (const Enorme& k : kEnormes) {
        SCOPED_TRACE(std::string(p.nombre) + " " + k.nombre);
        ServidorFlujo s(k.cabeceras, k.largo, error);
        ClienteProductInfo c = cliente(sobre(p, s).base());
        bool ok = true;
        EXPECT_LT(subidaDeMemoriaMb([&] { ok = c.GetProductInfo(QStringLiteral("1")); }), kSubidaMb);
        EXPECT_FALSE(ok);
        EXPECT_EQ(c.ErrMessage, kGrande);
        EXPECT_LT(s.enviados(), 64 * 1024 * 1024);
    }
    // Within the cap the answer is read whole.
    ServidorFlujo justo(kSinLargo, kTopeRespuesta, "[\"");
    const RespuestaHttp r = ObtenerHttp(QUrl(justo.base() + QStringLiteral("/x")));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cuerpo.size(), kTopeRespuesta);
}

// Pictures go to their file as they arrive, up to their own cap; a refused
// download leaves the file that was there.
TEST(HttpSincrono, DownloadsStreamToTheirFileUpToTheCap)
{
    testsupport::ScratchDir dir;
    const QString archivo = dir.write(QStringLiteral("p.jpg"), "anterior");
    for (const Enorme& k : kEnormes) {
        SCOPED_TRACE(k.nombre);
        ServidorFlujo s(k.cabeceras, k.largo, "\xff\xd8\xff");
        QString error;
        bool ok = true;
        EXPECT_LT(subidaDeMemoriaMb([&] {
                      ok = cliente(s.base()).DownloadProductImage(QStringLiteral("1"), archivo, error);
                  }),
                  kSubidaMb);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, kGrande);
        EXPECT_EQ(testsupport::readFile(archivo), QByteArray("anterior"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.jpg")});
    }
    // A picture within the cap is written whole, without being held in memory.
    ServidorFlujo grande(kSinLargo, kTopeDescarga, "\xff\xd8\xff");
    QString error;
    bool ok = false;
    EXPECT_LT(subidaDeMemoriaMb([&] { ok = cliente(grande.base()).DownloadProductImage(QStringLiteral("1"), archivo, error); }),
              kConAsan ? kSubidaMb : kTopeDescarga / (1024 * 1024));
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(QFileInfo(archivo).size(), kTopeDescarga);
    // Any other status leaves the file alone and discards the body.
    ServidorFlujo falta("HTTP/1.1 404 Not Found\r\nConnection: close", 1000);
    EXPECT_FALSE(cliente(falta.base()).DownloadProductImage(QStringLiteral("1"), archivo, error));
    EXPECT_EQ(error, QStringLiteral("HTTP Status: 404"));
    EXPECT_EQ(QFileInfo(archivo).size(), kTopeDescarga);
}

// An answer cut short is no answer: the product lookup fails with its own
// text instead of reading what came, and a download leaves the file that
// was there (no partial file beside it). Over HTTPS each answer is also cut
// without TLS's closing alert, as a cut line or someone on the way would end
// it: then even a body that ends where the server closes is cut short.
TEST(HttpSincrono, AnswersCutShortAreNoAnswers)
{
    const Tiempos t(TiemposHttp{5000, 5000, 10000});
    const ConfianzaPrueba confianza;
    testsupport::ScratchDir dir;
    const QString archivo = dir.write(QStringLiteral("p.jpg"), "anterior");
    for (const Protocolo& p : kProtocolos) {
        QList<Cortada> casos = cortadas();
        if (p.tls) {
            for (const Cortada& k : cortadas())
                if (k.fin == ServidorCrudo::Fin::Cierra)
                    casos.append({k.nombre, k.salida, ServidorCrudo::Fin::CierraSinAviso});
            casos.append({"until closed", "HTTP/1.1 200 OK\r\n\r\n" + kProducto, ServidorCrudo::Fin::CierraSinAviso});
        }
        for (const Cortada& k : casos) {
            SCOPED_TRACE(std::string(p.nombre) + " " + k.nombre
                         + (k.fin == ServidorCrudo::Fin::CierraSinAviso ? ", without the closing alert" : ""));
            ServidorCrudo s(k.salida, k.fin);
            ClienteProductInfo c = cliente(sobre(p, s).base());
            EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
            EXPECT_EQ(c.ErrMessage, kIncompleta);
            QString error;
            EXPECT_FALSE(cliente(s.base()).DownloadProductImage(QStringLiteral("1"), archivo, error));
            EXPECT_EQ(error, kIncompleta);
            EXPECT_EQ(testsupport::readFile(archivo), QByteArray("anterior"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.jpg")});
            EXPECT_EQ(s.atendidos(), 2);
        }
    }
}

// The same answers whole: chunks up to the last one (with a trailer),
// gzip, deflate with and without its zlib wrapper, a body that ends where
// the server closes (over HTTPS, with TLS's closing alert).
TEST(HttpSincrono, WholeAnswersInEveryFraming)
{
    const ConfianzaPrueba confianza;
    const QByteArray mitad = kProducto.left(20), resto = kProducto.mid(20);
    const struct {
        const char* nombre;
        QByteArray salida;
    } enteras[] = {
        {"chunks", kTrozos + trozo(mitad) + trozo(resto) + "0\r\nX-Fin: 1\r\n\r\n"},
        {"gzip", conLargo("Content-Encoding: gzip\r\n", comprime(kProducto, 31))},
        {"gzip in chunks", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                               + trozo(comprime(kProducto, 31)) + "0\r\n\r\n"},
        {"deflate", conLargo("Content-Encoding: deflate\r\n", comprime(kProducto, 15))},
        {"raw deflate", conLargo("Content-Encoding: deflate\r\n", comprime(kProducto, -15))},
        {"until closed", "HTTP/1.1 200 OK\r\n\r\n" + kProducto},
    };
    testsupport::ScratchDir dir;
    for (const Protocolo& p : kProtocolos)
    for (const auto& k : enteras) {
        SCOPED_TRACE(std::string(p.nombre) + " " + k.nombre);
        ServidorCrudo s(k.salida);
        ClienteProductInfo c = cliente(sobre(p, s).base());
        EXPECT_TRUE(c.GetProductInfo(QStringLiteral("1"))) << c.ErrMessage.toStdString();
        EXPECT_EQ(c.Description, QStringLiteral("entero"));
        QString error;
        EXPECT_TRUE(cliente(s.base()).DownloadProductImage(QStringLiteral("1"), dir.file(QStringLiteral("e.jpg")), error));
        EXPECT_EQ(testsupport::readFile(dir.file(QStringLiteral("e.jpg"))), kProducto);
    }
    // A compressed bomb is held to the cap of what it decodes to.
    const QByteArray bomba = comprime(QByteArray(64 * 1024 * 1024, '\0'), 31);
    ServidorCrudo s(conLargo("Content-Encoding: gzip\r\n", bomba));
    const RespuestaHttp r = ObtenerHttp(QUrl(s.base() + QStringLiteral("/x")), gTiemposHttp(), 1024 * 1024);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kGrande);
}

// What a hostile server tries against the layer's own reading: headers
// without end, redirects in a loop or to a file, a chunk-size line that is
// no number, a bomb of raw deflate. Each ends in its cap or a fixed text.
TEST(HttpSincrono, HostileFramingEndsInACapOrAFixedText)
{
    const Tiempos t(TiemposHttp{5000, 5000, 10000});
    QByteArray cabeceras = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 3000; ++i)
        cabeceras += "X-Relleno-" + QByteArray::number(i) + ": " + QByteArray(60, 'r') + "\r\n";
    ServidorCrudo sinFin(cabeceras);
    ClienteProductInfo c = cliente(sinFin.base());
    EXPECT_FALSE(c.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(c.ErrMessage, kGrande);

    ServidorPrueba vuelta([](const QString& destino) {
        RespuestaPrueba r;
        r.estado = 302;
        r.cabeceras << qMakePair(QByteArray("Location"), destino.toUtf8() + "x");
        return r;
    });
    ClienteProductInfo v = cliente(vuelta.base());
    EXPECT_FALSE(v.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(v.ErrMessage, QStringLiteral("No se pudo completar la solicitud al servidor"));
    EXPECT_EQ(vuelta.pedidos().size(), 21);

    ServidorPrueba archivo([](const QString&) {
        RespuestaPrueba r;
        r.estado = 301;
        r.cabeceras << qMakePair(QByteArray("Location"), QByteArray("file:///etc/passwd"));
        return r;
    });
    ClienteProductInfo a = cliente(archivo.base());
    EXPECT_FALSE(a.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(a.ErrMessage, QStringLiteral("HTTP Status = 301"));

    ServidorCrudo trozo("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n0\r\n\r\n");
    ClienteProductInfo z = cliente(trozo.base());
    EXPECT_FALSE(z.GetProductInfo(QStringLiteral("1")));
    EXPECT_EQ(z.ErrMessage, QStringLiteral("No se pudo completar la solicitud al servidor"));

    const QByteArray bomba = comprime(QByteArray(64 * 1024 * 1024, '\0'), -15);
    ServidorCrudo deflate(conLargo("Content-Encoding: deflate\r\n", bomba));
    testsupport::ScratchDir dir;
    const QString imagen = dir.write(QStringLiteral("b.jpg"), "anterior");
    QString error;
    EXPECT_FALSE(cliente(deflate.base()).DownloadProductImage(QStringLiteral("1"), imagen, error));
    EXPECT_EQ(error, kGrande);
    EXPECT_EQ(testsupport::readFile(imagen), QByteArray("anterior"));
}
