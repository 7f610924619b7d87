// One HTTP GET that the caller waits for, through the request layer of
// startup/config/PedidoHttp.h (its time-outs, caps, redirects and failure
// texts): an answer kept in memory (ObtenerHttp) stops at kTopeRespuesta, a
// download (DescargarHttp) goes straight to its file and stops at
// kTopeDescarga. No prompts, no exceptions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "startup/config/PedidoHttp.h"

namespace productweb {

using TiemposHttp = pedidohttp::Tiempos;

inline constexpr qint64 kTopeRespuesta = 4 * 1024 * 1024;    // a JSON or text answer
inline constexpr qint64 kTopeDescarga = 16 * 1024 * 1024;    // a picture or icon file

struct RespuestaHttp {
    bool ok = false;          // an HTTP answer arrived whole (any status) within the caps and time-outs
    int estado = 0;           // HTTP status when ok
    QByteArray cuerpo;        // ObtenerHttp: the body, at most its cap
    bool archivoEscrito = false;   // DescargarHttp: the file holds the body of a 200 answer
    QString errorArchivo;          // DescargarHttp: why a 200 answer's body is not in the file
    QString error;            // why no answer arrived, when !ok
    int errorRed = 0;         // its QNetworkReply::NetworkError (OperationCanceledError after a time-out)
};

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos = TiemposHttp(), qint64 tope = kTopeRespuesta);

// The body of a 200 answer written to `archivo` (created or replaced whole,
// only when the answer arrived whole); other statuses leave the file as it
// was. archivoEscrito is false when the file could not be written (nothing
// of it is then left; errorArchivo says why, naming the file).
RespuestaHttp DescargarHttp(const QUrl& url, const QString& archivo, const TiemposHttp& tiempos = TiemposHttp(),
                            qint64 tope = kTopeDescarga);

// The time-outs every client of this folder uses (tests shorten them).
TiemposHttp& gTiemposHttp();

} // namespace productweb
