// One HTTP request that the caller waits for, as the suite's request
// components were used: the user-interface thread runs a local event loop
// (user input held back) until the answer arrives or a time-out passes. The
// companion web application's ticket request and the product web client
// both go through it.
//
// The request is HTTP/1.1 on a connection of its own (closed after the
// answer), read by this layer itself so that an answer counts only when it
// arrived whole: all the bytes its Content-Length announced, every chunk up
// to the last one of a chunked body, a gzip or deflate body (the codings it
// asks for) up to the end of its compressed stream. An answer cut short (the
// server closed or reset the connection, or stopped inside a compressed
// stream) is no answer: Falla::Incompleta, whatever went to the destination
// before. Only a body without any length or chunks ends where the server
// closes (over HTTPS, only where it closes with TLS's closing alert).
//
// HTTPS takes the default TLS configuration
// (QSslConfiguration::defaultConfiguration(): the system's authorities): a
// certificate that does not verify for the address's host ends the request
// before anything of it is sent, as Falla::Red "Error en la conexión segura
// con el servidor".
//
// Three time-outs bound a request: the first answer must come within
// conexionMs, each later piece within respuestaMs of the one before, and the
// whole request ends at totalMs whatever the server keeps sending. The body
// is read piece by piece as it arrives, decoded, and handed to the caller's
// destination, never more than `tope` bytes (after decoding): a server that
// declares or sends more is refused without reading the rest; the headers
// are held to 64 KiB and 100 lines. An answer whose status the caller does
// not read the body of ends as soon as its status is known.
//
// Redirects (at most 20) are followed only to the same scheme, host and
// port, so what a request carries never reaches another server; any other
// redirect is the answer. Failures come back as fixed Spanish descriptions
// that never hold the address or anything the server sent. No prompts, no
// exceptions.
//
//   const pedidohttp::Pedido p(url);
//   bool falla = false;
//   const auto r = pedidohttp::Envia(p, {5000, 5000, 10000}, 64 * 1024,
//                                    [&](int, const QByteArray& pieza) { cuerpo += pieza; return true; }, falla);
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

namespace pedidohttp {

struct Tiempos {
    int conexionMs = 60000;   // until the server answers at all
    int respuestaMs = 30000;  // between pieces of the answer
    int totalMs = 90000;      // the whole request, from sending it to the last byte
};

struct Pedido {
    explicit Pedido(QUrl direccion) : url(std::move(direccion)) {}

    QUrl url;
    bool post = false;        // POST with `cuerpo`; GET otherwise
    QByteArray cuerpo;
    QList<std::pair<QByteArray, QByteArray>> cabeceras;
    bool sinProxy = false;    // straight to the server, whatever the system's proxy
    // Whether the body of an answer with this status is read (empty: every
    // body); one that is not ends the request as soon as its status is known.
    std::function<bool(int estado)> leeCuerpo;
};

enum class Falla {
    Ninguna,
    Direccion,   // no valid http(s) address
    Vencida,     // one of the time-outs ran out
    Excedida,    // the body was larger than the cap
    Red,         // the network or the server failed before an answer
    Incompleta,  // the answer stopped before its end (or its coding was damaged)
};

struct Resultado {
    bool ok = false;          // an HTTP answer arrived whole (any status) within the cap and the time-outs
    int estado = 0;           // HTTP status when ok
    Falla falla = Falla::Ninguna;
    QString error;            // why no answer arrived, when !ok
    int errorRed = 0;         // as a QNetworkReply::NetworkError (OperationCanceledError after a time-out)
};

// Where the pieces of the body go: given the answer's status and a piece,
// false when the piece could not be kept (the request then ends, and
// `fallaDestino` says so).
using Destino = std::function<bool(int estado, const QByteArray& pieza)>;

Resultado Envia(const Pedido& pedido, const Tiempos& tiempos, qint64 tope, const Destino& destino,
                bool& fallaDestino);

} // namespace pedidohttp
