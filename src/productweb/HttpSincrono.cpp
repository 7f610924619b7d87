#include "productweb/HttpSincrono.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <functional>

#include "startup/config/EsperaRespuesta.h"

namespace productweb {

TiemposHttp& gTiemposHttp()
{
    static TiemposHttp t;
    return t;
}

namespace {

// The reply holds at most this much that has not been read yet: the network
// is read only as fast as the body is taken.
constexpr qint64 kPieza = 64 * 1024;

const QString kVencido = QStringLiteral("Se agotó el tiempo de espera de la operación");
const QString kDemasiadoGrande = QStringLiteral("La respuesta del servidor supera el tamaño admitido");

QString descripcionError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("No se puede establecer una conexión con el servidor");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("La dirección URL no es válida");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Error en la conexión segura con el servidor");
    default:
        return QStringLiteral("No se pudo completar la solicitud al servidor");
    }
}

// Where the pieces of the body go: given the answer's status and a piece,
// false when the piece could not be kept (the request then ends).
using Destino = std::function<bool(int estado, const QByteArray& pieza)>;

// The GET, its time-outs and its cap; `destino` takes the body piece by piece.
// `fallaDestino` tells the caller that the destination refused a piece.
RespuestaHttp pide(const QUrl& url, const TiemposHttp& tiempos, qint64 tope, const Destino& destino,
                   bool& fallaDestino)
{
    RespuestaHttp r;
    fallaDestino = false;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        r.error = QStringLiteral("La dirección URL no es válida");
        return r;
    }
    QNetworkAccessManager red;
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* respuesta = red.get(pedido);
    respuesta->setReadBufferSize(kPieza);

    bool excedido = false;
    qint64 leidos = 0;
    const auto estado = [&] { return respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // One buffer for every piece: nothing is allocated per piece.
    QByteArray buffer(kPieza, Qt::Uninitialized);
    const auto lee = [&] {
        while (!excedido && !fallaDestino && respuesta->bytesAvailable() > 0) {
            const qint64 n = respuesta->read(buffer.data(), kPieza);
            if (n <= 0)
                break;
            leidos += n;
            if (leidos > tope)
                excedido = true;
            else if (!destino(estado(), QByteArray::fromRawData(buffer.constData(), n)))
                fallaDestino = true;
            if (excedido || fallaDestino)
                respuesta->abort();
        }
    };
    QObject::connect(respuesta, &QNetworkReply::readyRead, respuesta, lee);
    QObject::connect(respuesta, &QNetworkReply::metaDataChanged, respuesta, [&] {
        bool hay = false;
        const qint64 declarado = respuesta->header(QNetworkRequest::ContentLengthHeader).toLongLong(&hay);
        if (hay && declarado > tope && !excedido) {
            excedido = true;
            respuesta->abort();
        }
    });
    QTimer plazoTotal;
    plazoTotal.setSingleShot(true);
    bool vencidoTotal = false;
    QObject::connect(&plazoTotal, &QTimer::timeout, respuesta, [&] {
        vencidoTotal = true;
        respuesta->abort();
    });
    plazoTotal.start(tiempos.totalMs);
    const bool vencido = EsperaRespuesta(respuesta, qMin(tiempos.conexionMs, tiempos.totalMs), tiempos.respuestaMs,
                                         QEventLoop::ExcludeUserInputEvents)
        || vencidoTotal;
    plazoTotal.stop();
    if (!vencido && !excedido && !fallaDestino)
        lee();

    const QVariant status = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (excedido) {
        r.error = kDemasiadoGrande;
        r.errorRed = int(QNetworkReply::OperationCanceledError);
    } else if (vencido) {
        r.error = kVencido;
        r.errorRed = int(QNetworkReply::OperationCanceledError);
    } else if (status.isValid()) {
        r.ok = true;
        r.estado = status.toInt();
    } else {
        r.error = descripcionError(respuesta->error());
        r.errorRed = int(respuesta->error());
    }
    delete respuesta;
    return r;
}

} // namespace

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos, qint64 tope)
{
    QByteArray cuerpo;
    bool fallaDestino = false;
    RespuestaHttp r = pide(
        url, tiempos, tope,
        [&](int, const QByteArray& pieza) {
            cuerpo += pieza;
            return true;
        },
        fallaDestino);
    if (r.ok)
        r.cuerpo = cuerpo;
    return r;
}

RespuestaHttp DescargarHttp(const QUrl& url, const QString& archivo, const TiemposHttp& tiempos, qint64 tope)
{
    // The file is opened at the first piece of a 200 answer and replaces the
    // old one only when the whole body is in it.
    QSaveFile f(archivo);
    const auto abre = [&] { return f.isOpen() || f.open(QIODevice::WriteOnly); };
    bool fallaDestino = false;
    RespuestaHttp r = pide(
        url, tiempos, tope,
        [&](int estado, const QByteArray& pieza) {
            if (estado != 200)
                return true;
            return abre() && f.write(pieza) == pieza.size();
        },
        fallaDestino);
    if (r.ok && r.estado == 200 && !fallaDestino)
        r.archivoEscrito = abre() && f.commit();
    else if (f.isOpen())
        f.cancelWriting();
    return r;
}

} // namespace productweb
