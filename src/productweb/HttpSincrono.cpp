#include "productweb/HttpSincrono.h"

#include <QSaveFile>

namespace productweb {

TiemposHttp& gTiemposHttp()
{
    static TiemposHttp t;
    return t;
}

namespace {

RespuestaHttp comoRespuesta(const pedidohttp::Resultado& r)
{
    RespuestaHttp h;
    h.ok = r.ok;
    h.estado = r.estado;
    h.error = r.error;
    h.errorRed = r.errorRed;
    return h;
}

} // namespace

RespuestaHttp ObtenerHttp(const QUrl& url, const TiemposHttp& tiempos, qint64 tope)
{
    QByteArray cuerpo;
    bool fallaDestino = false;
    RespuestaHttp r = comoRespuesta(pedidohttp::Envia(
        pedidohttp::Pedido(url), tiempos, tope,
        [&](int, const QByteArray& pieza) {
            cuerpo += pieza;
            return true;
        },
        fallaDestino));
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
    RespuestaHttp r = comoRespuesta(pedidohttp::Envia(
        pedidohttp::Pedido(url), tiempos, tope,
        [&](int estado, const QByteArray& pieza) {
            if (estado != 200)
                return true;
            return abre() && f.write(pieza) == pieza.size();
        },
        fallaDestino));
    if (r.ok && r.estado == 200 && !fallaDestino)
        r.archivoEscrito = abre() && f.commit();
    else if (f.isOpen())
        f.cancelWriting();
    return r;
}

} // namespace productweb
