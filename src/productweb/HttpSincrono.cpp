#include "productweb/HttpSincrono.h"

#include "platform/vb/ArchivoEntero.h"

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
    // The file is made at the first piece of a 200 answer and replaces the
    // old one only when the whole body is in it; whatever goes wrong, nothing
    // of it is left (vb::ArchivoEntero).
    vb::ArchivoEntero f(archivo);
    bool abierto = false;
    bool fallo = false;
    const auto abre = [&] {
        if (!abierto && !fallo) {
            abierto = f.Abre();
            fallo = !abierto;
        }
        return abierto;
    };
    bool fallaDestino = false;
    RespuestaHttp r = comoRespuesta(pedidohttp::Envia(
        pedidohttp::Pedido(url), tiempos, tope,
        [&](int estado, const QByteArray& pieza) {
            if (estado != 200)
                return true;
            return abre() && f.archivo().write(pieza) == pieza.size();
        },
        fallaDestino));
    if (r.ok && r.estado == 200) {
        // A piece that could not be written makes the end fail with its reason.
        r.archivoEscrito = abre() && f.Termina();
        if (!r.archivoEscrito)
            r.errorArchivo = f.mensaje();
    }
    return r;
}

} // namespace productweb
