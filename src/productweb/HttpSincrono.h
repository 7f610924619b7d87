// One HTTP GET that the caller waits for, as the suite's request components
// were used: the user-interface thread runs a local event loop (user input
// held back) until the answer arrives or a time-out passes.
//
// Three time-outs bound a request: the first answer must come within
// conexionMs, each later piece within respuestaMs of the one before, and the
// whole request ends at totalMs whatever the server keeps sending. The body
// is read piece by piece as it arrives and never grows past a cap: an answer
// kept in memory (ObtenerHttp) stops at kTopeRespuesta, a download
// (DescargarHttp) goes straight to its file and stops at kTopeDescarga; a
// server that declares or sends more is refused without reading the rest.
//
// Redirects are followed only to the same scheme, host and port, so a URL
// carrying a key never reaches another server. Failures come back as fixed
// Spanish descriptions that never hold the URL or anything the server sent.
// No prompts, no exceptions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace productweb {

struct TiemposHttp {
    int conexionMs = 60000;   // until the server answers at all
    int respuestaMs = 30000;  // between pieces of the answer
    int totalMs = 90000;      // the whole request, from sending it to the last byte
};

inline constexpr qint64 kTopeRespuesta = 4 * 1024 * 1024;    // a JSON or text answer
inline constexpr qint64 kTopeDescarga = 16 * 1024 * 1024;    // a picture or icon file

struct RespuestaHttp {
    bool ok = false;          // an HTTP answer arrived whole (any status) within the caps and time-outs
    int estado = 0;           // HTTP status when ok
    QByteArray cuerpo;        // ObtenerHttp: the body, at most its cap
    bool archivoEscrito = false;   // DescargarHttp: the file holds the body of a 200 answer
    QString error;            // why no answer arrived, when !ok
    int errorRed = 0;         // its QNetworkReply::NetworkError (OperationCanceledError after a time-out)
};

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos = TiemposHttp(), qint64 tope = kTopeRespuesta);

// The body of a 200 answer written to `archivo` (created or replaced whole,
// only when the answer arrived whole); other statuses leave the file as it
// was. archivoEscrito is false when the file could not be written.
RespuestaHttp DescargarHttp(const QUrl& url, const QString& archivo, const TiemposHttp& tiempos = TiemposHttp(),
                            qint64 tope = kTopeDescarga);

// The time-outs every client of this folder uses (tests shorten them).
TiemposHttp& gTiemposHttp();

} // namespace productweb
