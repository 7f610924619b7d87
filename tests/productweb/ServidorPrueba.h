// A small HTTP server for the client tests: it listens on 127.0.0.1, answers
// each GET with what the test's handler returns and records the request
// targets. It runs in the test's thread; the client's local event loop
// serves it while the client waits.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

struct RespuestaPrueba {
    int estado = 200;
    QByteArray cuerpo;
    QList<QPair<QByteArray, QByteArray>> cabeceras;
    bool nunca = false;   // never answer (a slow server)
};

class ServidorPrueba : public QObject {
public:
    using Manejador = std::function<RespuestaPrueba(const QString& destino)>;

    explicit ServidorPrueba(Manejador m) : manejador_(std::move(m))
    {
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { lee(s); });
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()); }
    quint16 puerto() const { return servidor_.serverPort(); }
    const QStringList& pedidos() const { return pedidos_; }

private:
    void lee(QTcpSocket* s)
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

    QTcpServer servidor_;
    Manejador manejador_;
    QStringList pedidos_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
