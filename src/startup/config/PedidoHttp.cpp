#include "startup/config/PedidoHttp.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <zlib.h>

namespace pedidohttp {

namespace {

// The socket holds at most this much that has not been read yet: the network
// is read only as fast as the body is taken.
constexpr qint64 kPieza = 64 * 1024;
// The status line and headers of one answer, a chunk-size line, a trailer.
constexpr qsizetype kTopeCabeceras = 64 * 1024;
constexpr int kMaxCabeceras = 100;
constexpr qsizetype kTopeLineaTrozo = 1024;
constexpr int kMaxRedirecciones = 20;

const QString kVencido = QStringLiteral("Se agotó el tiempo de espera de la operación");
const QString kDemasiadoGrande = QStringLiteral("La respuesta del servidor supera el tamaño admitido");
const QString kDireccion = QStringLiteral("La dirección URL no es válida");
const QString kIncompleta = QStringLiteral("La respuesta del servidor llegó incompleta");
const QString kSinCompletar = QStringLiteral("No se pudo completar la solicitud al servidor");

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
        return kSinCompletar;
    }
}

QNetworkReply::NetworkError errorDeRed(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

bool redireccion(int estado)
{
    return estado == 301 || estado == 302 || estado == 303 || estado == 307 || estado == 308;
}

bool esHttp(const QUrl& u)
{
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
        && !u.host().isEmpty();
}

int puertoDe(const QUrl& u)
{
    return u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
}

bool mismoOrigen(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && puertoDe(a) == puertoDe(b);
}

// The body of an answer decoded from its content coding: identity, or gzip
// and deflate (zlib or raw) through zlib, which also tells whether the
// compressed stream came to its end.
class Decodificador {
public:
    ~Decodificador()
    {
        if (zlib_)
            inflateEnd(&z_);
    }

    // False for a coding this client did not ask for.
    bool inicia(QByteArray coding)
    {
        coding = coding.trimmed().toLower();
        if (coding.isEmpty() || coding == "identity")
            return true;
        if (coding == "gzip" || coding == "x-gzip")
            gzip_ = true;
        else if (coding != "deflate")
            return false;
        return abre(gzip_ ? 16 + MAX_WBITS : MAX_WBITS);
    }

    // Decodes a piece; `salida` gets what it gives and may stop it (false).
    // False when the piece is no valid data of the coding.
    template <typename Salida>
    bool agrega(const char* datos, qint64 n, Salida&& salida)
    {
        if (!zlib_)
            return salida(datos, n);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos));
        z_.avail_in = uInt(n);
        while (z_.avail_in > 0) {
            if (terminado_) {
                // Another gzip member may follow; after a zlib stream nothing may.
                if (!gzip_ || inflateReset(&z_) != Z_OK)
                    return false;
                terminado_ = false;
            }
            z_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
            z_.avail_out = uInt(buffer_.size());
            const uInt antes = z_.avail_in;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && !gzip_ && !crudo_ && !salio_) {
                // "deflate" sent without its zlib wrapper: read again as raw deflate.
                crudo_ = true;
                inflateEnd(&z_);
                zlib_ = false;
                if (!abre(-MAX_WBITS))
                    return false;
                z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos));
                z_.avail_in = uInt(n);
                continue;
            }
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            const qint64 hecho = buffer_.size() - qint64(z_.avail_out);
            salio_ = salio_ || hecho > 0;
            if (hecho > 0 && !salida(buffer_.constData(), hecho))
                return true;
            if (rc == Z_STREAM_END)
                terminado_ = true;
            else if (hecho == 0 && z_.avail_in == antes)
                return false;   // no progress: damaged data
        }
        return true;
    }

    // The coded stream came to its end (always for identity).
    bool completo() const { return !zlib_ || terminado_; }

private:
    bool abre(int bits)
    {
        z_ = z_stream();
        zlib_ = inflateInit2(&z_, bits) == Z_OK;
        buffer_.resize(kPieza);
        return zlib_;
    }

    z_stream z_{};
    bool zlib_ = false;
    bool gzip_ = false;
    bool crudo_ = false;
    bool salio_ = false;
    bool terminado_ = false;
    QByteArray buffer_;
};

// What ended one exchange with the server.
enum class Final {
    Ninguno,
    Completa,    // the whole answer (or its status, when the body is not read)
    Redirige,    // a followed redirect: `destino` holds where
    Excedida,
    Destino,     // the caller's destination could not keep a piece
    Incompleta,  // the answer stopped before its end, or its coding was damaged
    Protocolo,   // what came back is no HTTP answer this client reads
    Red,         // no answer: the connection failed
};

// One request on a connection of its own and the answer to it, read as it
// arrives. Redirects are found here and followed by the caller.
class Intercambio {
public:
    Intercambio(const Pedido& p, const QUrl& url, bool post, qint64 tope, const Destino& destino)
        : p_(p), url_(url), post_(post), tope_(tope), destino_(destino)
    {
    }

    // Sends the request; `alTerminar` is called once the exchange ended.
    void empieza(const std::function<void()>& alTerminar, const std::function<void()>& avance)
    {
        alTerminar_ = alTerminar;
        avance_ = avance;
        seguro_ = url_.scheme() == QLatin1String("https");
        socket_.reset(seguro_ ? new QSslSocket : new QTcpSocket);
        if (p_.sinProxy)
            socket_->setProxy(QNetworkProxy::NoProxy);
        socket_->setReadBufferSize(kPieza);
        QTcpSocket* s = socket_.get();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this] { lee(); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { cerrado(); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError) {
                termina(estado_ > 0 ? Final::Incompleta : Final::Red, errorDeRed(e));
                return;
            }
            // Qt tells TLS's closing alert (close_notify) from the end of the
            // TCP stream only by this text, the same in each of its TLS backends
            // (and translated alike when a translation is installed).
            if (seguro_ && s->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed"))
                avisoCierre_ = true;
            cerrado();
        });
        if (seguro_)
            static_cast<QSslSocket*>(s)->connectToHostEncrypted(url_.host(), quint16(puertoDe(url_)));
        else
            s->connectToHost(url_.host(), quint16(puertoDe(url_)));
        s->write(pedido());
    }

    Final final() const { return final_; }
    int estado() const { return estado_; }
    QNetworkReply::NetworkError error() const { return error_; }
    const QUrl& siguiente() const { return siguiente_; }
    void corta()
    {
        if (socket_)
            socket_->abort();
    }

private:
    enum class Fase { Cabeceras, Largo, TamanoTrozo, Trozo, FinTrozo, Remolque, HastaCierre, Hecho };

    QByteArray pedido() const
    {
        QUrl u = url_;
        QUrl::FormattingOptions formato = QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment;
        if (u.path().isEmpty())
            u.setPath(QStringLiteral("/"));
        else
            formato |= QUrl::NormalizePathSegments;
        QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url_.port() != -1 && url_.port() != puertoDe(QUrl(url_.scheme() + QStringLiteral("://h"))))
            host += ':' + QByteArray::number(url_.port());
        QByteArray r = (post_ ? "POST " : "GET ") + u.toEncoded(formato) + " HTTP/1.1\r\nHost: " + host
                       + "\r\nAccept-Encoding: gzip, deflate\r\nConnection: close\r\nUser-Agent: Mozilla/5.0\r\n";
        for (const auto& [nombre, valor] : p_.cabeceras)
            r += nombre + ": " + valor + "\r\n";
        if (post_)
            r += "Content-Length: " + QByteArray::number(p_.cuerpo.size()) + "\r\n";
        r += "\r\n";
        if (post_)
            r += p_.cuerpo;
        return r;
    }

    void termina(Final f, QNetworkReply::NetworkError e = QNetworkReply::NoError)
    {
        if (final_ != Final::Ninguno)
            return;
        final_ = f;
        error_ = e;
        fase_ = Fase::Hecho;
        socket_->abort();
        if (alTerminar_)
            alTerminar_();
    }

    // The server closed the connection: what it sent before is read, and the
    // answer is whole only when nothing more was due. Over TLS a body that
    // ends at the close ends only with the server's closing alert: a TCP end
    // alone may be a cut line or someone on the way cutting the body short.
    void cerrado()
    {
        lee();
        if (final_ != Final::Ninguno)
            return;
        if (fase_ == Fase::HastaCierre)
            termina(decodificador_.completo() && (!seguro_ || avisoCierre_) ? Final::Completa : Final::Incompleta);
        else
            termina(estado_ > 0 ? Final::Incompleta : Final::Red, QNetworkReply::RemoteHostClosedError);
    }

    void lee()
    {
        while (final_ == Final::Ninguno && socket_->bytesAvailable() > 0) {
            const QByteArray trozo = socket_->read(kPieza);
            if (trozo.isEmpty())
                break;
            if (avance_)
                avance_();
            entrada_ += trozo;
            procesa();
        }
    }

    // Takes a line (without its CR LF) from the input; false while it has not come whole.
    bool linea(QByteArray& l, qsizetype tope)
    {
        const qsizetype i = entrada_.indexOf('\n');
        if (i < 0) {
            if (entrada_.size() > tope)
                termina(Final::Protocolo, QNetworkReply::ProtocolFailure);
            return false;
        }
        l = entrada_.left(i);
        if (l.endsWith('\r'))
            l.chop(1);
        entrada_.remove(0, i + 1);
        return true;
    }

    void procesa()
    {
        while (final_ == Final::Ninguno) {
            switch (fase_) {
            case Fase::Cabeceras:
                if (!cabeceras())
                    return;
                break;
            case Fase::Largo:
                if (!tomaCuerpo())
                    return;
                if (resta_ == 0)
                    termina(decodificador_.completo() ? Final::Completa : Final::Incompleta);
                break;
            case Fase::TamanoTrozo: {
                QByteArray l;
                if (!linea(l, kTopeLineaTrozo))
                    return;
                bool ok = false;
                const qsizetype extension = l.indexOf(';');   // chunk extensions are not read
                const QByteArray hex = (extension < 0 ? l : l.left(extension)).trimmed();
                resta_ = hex.size() <= 15 ? hex.toLongLong(&ok, 16) : -1;
                if (!ok || resta_ < 0) {
                    termina(Final::Protocolo, QNetworkReply::ProtocolFailure);
                    return;
                }
                fase_ = resta_ == 0 ? Fase::Remolque : Fase::Trozo;
                break;
            }
            case Fase::Trozo:
                if (!tomaCuerpo())
                    return;
                if (resta_ == 0)
                    fase_ = Fase::FinTrozo;
                break;
            case Fase::FinTrozo: {
                QByteArray l;
                if (!linea(l, 2))
                    return;
                if (!l.isEmpty()) {
                    termina(Final::Protocolo, QNetworkReply::ProtocolFailure);
                    return;
                }
                fase_ = Fase::TamanoTrozo;
                break;
            }
            case Fase::Remolque: {
                QByteArray l;
                if (!linea(l, kTopeCabeceras))
                    return;
                remolque_ += l.size();
                if (remolque_ > kTopeCabeceras) {
                    termina(Final::Excedida);
                    return;
                }
                if (l.isEmpty())
                    termina(decodificador_.completo() ? Final::Completa : Final::Incompleta);
                break;
            }
            case Fase::HastaCierre: {
                if (entrada_.isEmpty())
                    return;
                const QByteArray d = entrada_;
                entrada_.clear();
                if (!cuerpo(d))
                    return;
                break;
            }
            case Fase::Hecho:
                return;
            }
        }
    }

    // Up to the `resta_` bytes still due of a body or chunk, from the input;
    // false when none came yet or the exchange ended.
    bool tomaCuerpo()
    {
        const qint64 n = qMin<qint64>(resta_, entrada_.size());
        if (n == 0)
            return false;
        resta_ -= n;
        const QByteArray d = entrada_.left(n);
        entrada_.remove(0, n);
        return cuerpo(d);
    }

    // A piece of the body as sent: decoded, counted against the cap and
    // handed to the caller. False once the exchange ended.
    bool cuerpo(const QByteArray& d)
    {
        const bool ok = decodificador_.agrega(d.constData(), d.size(), [&](const char* p, qint64 n) {
            leidos_ += n;
            if (leidos_ > tope_) {
                termina(Final::Excedida);
                return false;
            }
            if (!destino_(estado_, QByteArray::fromRawData(p, n))) {
                termina(Final::Destino);
                return false;
            }
            return true;
        });
        if (!ok)
            termina(Final::Incompleta);
        return final_ == Final::Ninguno;
    }

    // The status line and the headers; true once they are read and the body
    // (if any) is next.
    bool cabeceras()
    {
        const qsizetype fin = entrada_.indexOf("\r\n\r\n");
        const qsizetype finLf = entrada_.indexOf("\n\n");
        const qsizetype corte = fin >= 0 && (finLf < 0 || fin < finLf) ? fin + 4 : finLf >= 0 ? finLf + 2 : -1;
        if (corte < 0) {
            if (entrada_.size() > kTopeCabeceras)
                termina(Final::Excedida);
            return false;
        }
        if (corte > kTopeCabeceras) {
            termina(Final::Excedida);
            return false;
        }
        QList<QByteArray> lineas = entrada_.left(corte).split('\n');
        entrada_.remove(0, corte);
        for (QByteArray& l : lineas)
            if (l.endsWith('\r'))
                l.chop(1);
        const QList<QByteArray> primera = lineas.value(0).split(' ');
        bool ok = false;
        const int estado = primera.value(1).toInt(&ok);
        if (!primera.value(0).startsWith("HTTP/1.") || !ok || estado < 100 || estado > 999) {
            termina(estado_ > 0 ? Final::Incompleta : Final::Protocolo, QNetworkReply::ProtocolFailure);
            return false;
        }
        if (estado < 200)
            return true;   // 100 Continue and other interim answers: the real one follows
        QList<std::pair<QByteArray, QByteArray>> campos;
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dos = lineas[i].indexOf(':');
            if (dos > 0)
                campos.append({lineas[i].left(dos).trimmed().toLower(), lineas[i].mid(dos + 1).trimmed()});
        }
        if (campos.size() > kMaxCabeceras) {
            termina(Final::Excedida);
            return false;
        }
        const auto campo = [&](const char* nombre) {
            QByteArray v;
            for (const auto& [k, valor] : campos)
                if (k == nombre)
                    v = v.isEmpty() ? valor : v + ", " + valor;
            return v;
        };
        estado_ = estado;
        if (redireccion(estado) && !campo("location").isEmpty()) {
            const QUrl a = url_.resolved(QUrl::fromEncoded(campo("location")));
            if (esHttp(a) && mismoOrigen(url_, a)) {
                siguiente_ = a;
                termina(Final::Redirige);
                return false;
            }
        }
        if (p_.leeCuerpo && !p_.leeCuerpo(estado)) {
            termina(Final::Completa);
            return false;
        }
        if (!decodificador_.inicia(campo("content-encoding"))) {
            termina(Final::Incompleta, QNetworkReply::ProtocolFailure);
            return false;
        }
        const QByteArray transferencia = campo("transfer-encoding").toLower();
        const QByteArray largo = campo("content-length");
        if (estado == 204 || estado == 304) {
            termina(Final::Completa);
            return false;
        }
        if (!transferencia.isEmpty()) {
            fase_ = transferencia.split(',').last().trimmed() == "chunked" ? Fase::TamanoTrozo : Fase::HastaCierre;
        } else if (!largo.isEmpty()) {
            resta_ = largo.toLongLong(&ok);
            if (!ok || resta_ < 0) {
                termina(Final::Protocolo, QNetworkReply::ProtocolFailure);
                return false;
            }
            if (resta_ > tope_) {
                termina(Final::Excedida);
                return false;
            }
            fase_ = Fase::Largo;
            if (resta_ == 0) {
                termina(Final::Completa);
                return false;
            }
        } else {
            fase_ = Fase::HastaCierre;
        }
        return true;
    }

    const Pedido& p_;
    QUrl url_;
    bool post_;
    qint64 tope_;
    const Destino& destino_;
    std::function<void()> alTerminar_, avance_;
    std::unique_ptr<QTcpSocket> socket_;
    bool seguro_ = false;        // HTTPS
    bool avisoCierre_ = false;   // the server ended TLS with its closing alert
    QByteArray entrada_;
    Fase fase_ = Fase::Cabeceras;
    Decodificador decodificador_;
    qint64 resta_ = 0;
    qint64 leidos_ = 0;
    qsizetype remolque_ = 0;
    int estado_ = 0;
    Final final_ = Final::Ninguno;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QUrl siguiente_;
};

} // namespace

Resultado Envia(const Pedido& p, const Tiempos& tiempos, qint64 tope, const Destino& destino, bool& fallaDestino)
{
    Resultado r;
    fallaDestino = false;
    if (!esHttp(p.url)) {
        r.falla = Falla::Direccion;
        r.error = kDireccion;
        r.errorRed = int(QNetworkReply::ProtocolUnknownError);
        return r;
    }
    QEventLoop bucle;
    bool vencido = false;
    QTimer plazoTotal, perro;
    plazoTotal.setSingleShot(true);
    perro.setSingleShot(true);
    std::unique_ptr<Intercambio> x;
    const auto vence = [&] {
        vencido = true;
        if (x)
            x->corta();
        bucle.quit();
    };
    QObject::connect(&plazoTotal, &QTimer::timeout, &bucle, vence);
    QObject::connect(&perro, &QTimer::timeout, &bucle, vence);
    plazoTotal.start(tiempos.totalMs);

    QUrl url = p.url;
    bool post = p.post;
    for (int saltos = 0;; ++saltos) {
        x = std::make_unique<Intercambio>(p, url, post, tope, destino);
        bool listo = false;
        perro.start(qMin(tiempos.conexionMs, tiempos.totalMs));
        x->empieza(
            [&] {
                listo = true;
                bucle.quit();
            },
            [&] {
                if (tiempos.respuestaMs > 0)
                    perro.start(tiempos.respuestaMs);
            });
        if (!listo && !vencido)
            bucle.exec(QEventLoop::ExcludeUserInputEvents);
        perro.stop();
        if (vencido) {
            r.falla = Falla::Vencida;
            r.error = kVencido;
            r.errorRed = int(QNetworkReply::OperationCanceledError);
            return r;
        }
        if (x->final() != Final::Redirige)
            break;
        if (saltos >= kMaxRedirecciones) {
            r.falla = Falla::Red;
            r.error = kSinCompletar;
            r.errorRed = int(QNetworkReply::TooManyRedirectsError);
            return r;
        }
        // As browsers do: a 303, or a 301/302 after a POST, is followed with a GET.
        if (x->estado() == 303 || (post && (x->estado() == 301 || x->estado() == 302)))
            post = false;
        url = x->siguiente();
    }
    plazoTotal.stop();

    switch (x->final()) {
    case Final::Completa:
    case Final::Destino:
        fallaDestino = x->final() == Final::Destino;
        r.ok = true;
        r.estado = x->estado();
        break;
    case Final::Excedida:
        r.falla = Falla::Excedida;
        r.error = kDemasiadoGrande;
        r.errorRed = int(QNetworkReply::OperationCanceledError);
        break;
    case Final::Incompleta:
        r.falla = Falla::Incompleta;
        r.error = kIncompleta;
        r.errorRed = int(x->error() == QNetworkReply::NoError ? QNetworkReply::RemoteHostClosedError : x->error());
        break;
    default:
        r.falla = Falla::Red;
        r.error = descripcionError(x->error());
        r.errorRed = int(x->error() == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure : x->error());
        break;
    }
    return r;
}

} // namespace pedidohttp
