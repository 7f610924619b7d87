// One HTTP GET that the caller waits for, as the suite's request components
// were used: the user-interface thread runs a local event loop (user input
// held back) until the answer arrives or a time-out passes.
//
// Redirects are followed only to the same scheme, host and port, so a URL
// carrying a key never reaches another server. Failures of the transport
// come back as a description that never holds the URL. No prompts, no
// exceptions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace productweb {

struct TiemposHttp {
    int conexionMs = 60000;   // until the server answers at all
    int respuestaMs = 30000;  // between pieces of the answer
};

struct RespuestaHttp {
    bool ok = false;          // an HTTP answer arrived (any status)
    int estado = 0;           // HTTP status when ok
    QByteArray cuerpo;
    QString error;            // why no answer arrived, when !ok
    int errorRed = 0;         // its QNetworkReply::NetworkError (OperationCanceledError after a time-out)
};

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos = TiemposHttp());

// The time-outs every client of this folder uses (tests shorten them).
TiemposHttp& gTiemposHttp();

} // namespace productweb
