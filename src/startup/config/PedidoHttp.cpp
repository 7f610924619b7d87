#include "startup/config/PedidoHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "startup/config/EsperaRespuesta.h"

namespace pedidohttp {

namespace {

// The reply holds at most this much that has not been read yet: the network
// is read only as fast as the body is taken.
constexpr qint64 kPieza = 64 * 1024;

const QString kVencido = QStringLiteral("Se agotó el tiempo de espera de la operación");
const QString kDemasiadoGrande = QStringLiteral("La respuesta del servidor supera el tamaño admitido");
const QString kDireccion = QStringLiteral("La dirección URL no es válida");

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
        return kDireccion;
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Error en la conexión segura con el servidor");
    default:
        return QStringLiteral("No se pudo completar la solicitud al servidor");
    }
}

bool redireccion(int estado)
{
    return estado >= 300 && estado <= 399;
}

} // namespace

Resultado Envia(const Pedido& p, const Tiempos& tiempos, qint64 tope, const Destino& destino, bool& fallaDestino)
{
    Resultado r;
    fallaDestino = false;
    if (!p.url.isValid() || p.url.scheme().isEmpty() || p.url.host().isEmpty()) {
        r.falla = Falla::Direccion;
        r.error = kDireccion;
        return r;
    }
    QNetworkAccessManager red;
    if (p.sinProxy)
        red.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest pedido(p.url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [nombre, valor] : p.cabeceras)
        pedido.setRawHeader(nombre, valor);
    QNetworkReply* respuesta = p.post ? red.post(pedido, p.cuerpo) : red.get(pedido);
    respuesta->setReadBufferSize(kPieza);

    bool excedido = false;
    bool basta = false;   // the status is all the caller reads
    qint64 leidos = 0;
    const auto estado = [&] { return respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // One buffer for every piece: nothing is allocated per piece.
    QByteArray buffer(kPieza, Qt::Uninitialized);
    const auto lee = [&] {
        while (!excedido && !fallaDestino && !basta && respuesta->bytesAvailable() > 0) {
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
        const QVariant s = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (s.isValid() && !redireccion(s.toInt()) && p.leeCuerpo && !p.leeCuerpo(s.toInt())) {
            basta = true;
            respuesta->abort();
            return;
        }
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
    if (!vencido && !excedido && !fallaDestino && !basta)
        lee();

    const QVariant status = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (excedido) {
        r.falla = Falla::Excedida;
        r.error = kDemasiadoGrande;
        r.errorRed = int(QNetworkReply::OperationCanceledError);
    } else if (vencido && !basta) {
        r.falla = Falla::Vencida;
        r.error = kVencido;
        r.errorRed = int(QNetworkReply::OperationCanceledError);
    } else if (status.isValid()) {
        r.ok = true;
        r.estado = status.toInt();
    } else {
        r.falla = Falla::Red;
        r.error = descripcionError(respuesta->error());
        r.errorRed = int(respuesta->error());
    }
    delete respuesta;
    return r;
}

} // namespace pedidohttp
