// Small HTTP servers for the client tests: one listens on 127.0.0.1, answers
// each GET with what the test's handler returns and records the request
// targets. It runs in the test's thread; the client's local event loop
// serves it while the client waits. Each speaks HTTPS instead once given a
// certificate (cifra(), with the certificates of CertificadosPrueba.h).
#pragma once

#include "support/CertificadosPrueba.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QObject>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <sys/socket.h>

struct RespuestaPrueba {
    int estado = 200;
    QByteArray cuerpo;
    QList<QPair<QByteArray, QByteArray>> cabeceras;
    bool nunca = false;   // never answer (a slow server)
};

// The listening part shared by the test servers: 127.0.0.1 on a free
// port; each connection's incoming bytes (decrypted, over TLS) go to lee().
class ServidorLocal : public QObject {
public:
    ServidorLocal()
    {
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { lee(s); });
            }
        });
    }

    // The connections that come from now on speak TLS with this certificate
    // (PEM, one of certificadosprueba's) and the test key.
    void cifra(const QByteArray& certificado) { servidor_.certificado = QSslCertificate(certificado); }

    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(servidor_.certificado.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
            .arg(servidor_.serverPort());
    }
    quint16 puerto() const { return servidor_.serverPort(); }

protected:
    virtual void lee(QTcpSocket* s) = 0;

    // What the socket still holds to send: over TLS, the text not yet
    // encrypted and what was encrypted and not yet sent.
    static qint64 porEnviar(QTcpSocket* s)
    {
        const auto* tls = qobject_cast<QSslSocket*>(s);
        return s->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }
    // Calls `f` each time the socket sent something out.
    template <typename F>
    static void alEnviar(QTcpSocket* s, F f)
    {
        QObject::connect(s, &QTcpSocket::bytesWritten, s, f);
        if (auto* tls = qobject_cast<QSslSocket*>(s))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, s, f);
    }

private:
    // Plain TCP until given a certificate; then each connection starts TLS as
    // a server before the test server sees it.
    class Escucha : public QTcpServer {
    public:
        QSslCertificate certificado;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            if (certificado.isNull()) {
                QTcpServer::incomingConnection(descriptor);
                return;
            }
            auto* s = new QSslSocket(this);
            s->setSocketDescriptor(descriptor);
            s->setLocalCertificate(certificado);
            s->setPrivateKey(QSslKey(certificadosprueba::kClave, QSsl::Ec));
            s->startServerEncryption();
            addPendingConnection(s);
        }
    };

    Escucha servidor_;
};

class ServidorPrueba : public ServidorLocal {
public:
    using Manejador = std::function<RespuestaPrueba(const QString& destino)>;

    explicit ServidorPrueba(Manejador m) : manejador_(std::move(m)) {}

    const QStringList& pedidos() const { return pedidos_; }

protected:
    void lee(QTcpSocket* s) override
    {
        QByteArray& b = buffers_[s];
        b += s->readAll();
        const qsizetype fin = b.indexOf("\r\n\r\n");
        if (fin < 0)
            return;
        const QList<QByteArray> linea = b.left(b.indexOf("\r\n")).split(' ');
        const QString destino = linea.size() > 1 ? QString::fromLatin1(linea.at(1)) : QString();
        pedidos_ << destino;
        b.clear();
        const RespuestaPrueba r = manejador_(destino);
        if (r.nunca)
            return;
        QByteArray salida = "HTTP/1.1 " + QByteArray::number(r.estado) + " X\r\n";
        for (const auto& [k, v] : r.cabeceras)
            salida += k + ": " + v + "\r\n";
        salida += "Content-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + r.cuerpo;
        s->write(salida);
        s->disconnectFromHost();
    }

    Manejador manejador_;
    QStringList pedidos_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// A server whose answer is made while it is sent, never held whole: the
// headers given (status line and header lines), then `prefijo` and filler
// bytes up to `largo` bytes of body (-1: without end). With goteoMs > 0 it
// sends one byte each goteoMs instead of as fast as the client reads.
// `enviados()` counts the body bytes written so far.
class ServidorFlujo : public ServidorLocal {
public:
    ServidorFlujo(QByteArray cabeceras, qint64 largo, QByteArray prefijo = {}, int goteoMs = 0)
        : cabeceras_(std::move(cabeceras)), largo_(largo), prefijo_(std::move(prefijo)), goteoMs_(goteoMs)
    {
        relleno_.fill('x', kTrozo);
    }

    qint64 enviados() const { return enviados_; }

protected:
    void lee(QTcpSocket* s) override
    {
        pedido_ += s->readAll();
        if (!pedido_.contains("\r\n\r\n") || empezado_)
            return;
        empezado_ = true;
        s->write(cabeceras_ + "\r\n\r\n");
        if (goteoMs_ > 0) {
            auto* reloj = new QTimer(s);
            QObject::connect(reloj, &QTimer::timeout, s, [this, s, reloj] {
                if (!manda(s, 1))
                    reloj->stop();
            });
            reloj->start(goteoMs_);
            return;
        }
        alEnviar(s, [this, s] {
            if (porEnviar(s) < kTrozo)
                manda(s, kTrozo);
        });
        manda(s, kTrozo);
    }

private:
    static constexpr qint64 kTrozo = 64 * 1024;

    // Up to n more bytes of the body; false once it is all sent.
    bool manda(QTcpSocket* s, qint64 n)
    {
        if (s->state() != QAbstractSocket::ConnectedState)
            return false;
        if (largo_ >= 0)
            n = qMin(n, largo_ - enviados_);
        if (n <= 0) {
            s->disconnectFromHost();
            return false;
        }
        QByteArray trozo;
        if (enviados_ < prefijo_.size())
            trozo = prefijo_.mid(enviados_, n);
        trozo += QByteArray::fromRawData(relleno_.constData(), n - trozo.size());
        s->write(trozo);
        enviados_ += n;
        return true;
    }

    QByteArray cabeceras_;
    qint64 largo_;
    QByteArray prefijo_;
    int goteoMs_;
    QByteArray relleno_;
    QByteArray pedido_;
    bool empezado_ = false;
    qint64 enviados_ = 0;
};

// A server that answers each connection's request with the bytes given, as
// they are (status line, headers and as much of a body as the test wants),
// and then ends the connection: closes it (over TLS, after TLS's closing
// alert), closes it without that alert (as a cut line or someone on the way
// would end a TLS connection; on plain TCP the same as closing), or resets
// it (a TCP reset) a moment later, once the client has read what came before.
class ServidorCrudo : public ServidorLocal {
public:
    enum class Fin { Cierra, CierraSinAviso, Reinicia };

    explicit ServidorCrudo(QByteArray salida, Fin fin = Fin::Cierra) : salida_(std::move(salida)), fin_(fin) {}

    int atendidos() const { return atendidos_; }

protected:
    void lee(QTcpSocket* s) override
    {
        QByteArray& b = buffers_[s];
        b += s->readAll();
        if (!b.contains("\r\n\r\n") || respondidos_.contains(s))
            return;
        respondidos_.insert(s);   // what else it sends is not read
        ++atendidos_;
        s->write(salida_);
        if (fin_ == Fin::Cierra) {
            s->disconnectFromHost();
            return;
        }
        s->flush();
        if (fin_ == Fin::CierraSinAviso) {
            // The end of the TCP stream, nothing of TLS; flush() handed the
            // answer (small, as these are) to the system before.
            ::shutdown(int(s->socketDescriptor()), SHUT_WR);
            return;
        }
        QTimer::singleShot(200, s, [s] {
            const struct linger ya = {1, 0};   // closing now sends a reset, not an orderly end
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &ya, sizeof ya);
            s->abort();
        });
    }

private:
    QByteArray salida_;
    Fin fin_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QSet<QTcpSocket*> respondidos_;
    int atendidos_ = 0;
};
