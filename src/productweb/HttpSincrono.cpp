#include "productweb/HttpSincrono.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "startup/config/EsperaRespuesta.h"

namespace productweb {

TiemposHttp& gTiemposHttp()
{
    static TiemposHttp t;
    return t;
}

namespace {

QString descripcionError(QNetworkReply::NetworkError e, bool vencido)
{
    if (vencido)
        return QStringLiteral("Se agotó el tiempo de espera de la operación");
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

} // namespace

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos)
{
    RespuestaHttp r;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        r.error = QStringLiteral("La dirección URL no es válida");
        return r;
    }
    QNetworkAccessManager red;
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* respuesta = red.get(pedido);
    const bool vencido =
        EsperaRespuesta(respuesta, tiempos.conexionMs, tiempos.respuestaMs, QEventLoop::ExcludeUserInputEvents);

    const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!vencido && estado.isValid()) {
        r.ok = true;
        r.estado = estado.toInt();
        r.cuerpo = respuesta->readAll();
    } else {
        r.error = descripcionError(respuesta->error(), vencido);
        r.errorRed = vencido ? int(QNetworkReply::OperationCanceledError) : int(respuesta->error());
    }
    delete respuesta;
    return r;
}

} // namespace productweb
