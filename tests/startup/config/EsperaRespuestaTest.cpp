// Waiting for a network reply against a local server that answers at once,
// slowly or never.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "startup/config/EsperaRespuesta.h"

namespace {

// Answers every request with a ten-byte body, one byte every pausaMs; a
// negative pause never answers.
class ServidorLento : public QObject {
public:
    explicit ServidorLento(int pausaMs) : pausaMs_(pausaMs)
    {
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { lee(s); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(servidor_.serverPort())); }

private:
    void lee(QTcpSocket* s)
    {
        pedido_ += s->readAll();
        if (pausaMs_ < 0 || !pedido_.contains("\r\n\r\n"))
            return;
        pedido_.clear();
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
        auto* reloj = new QTimer(s);
        QObject::connect(reloj, &QTimer::timeout, s, [s, reloj, n = 0]() mutable {
            s->write("x");
            if (++n == 10) {
                reloj->stop();
                s->disconnectFromHost();
            }
        });
        reloj->start(pausaMs_);
    }

    QTcpServer servidor_;
    QByteArray pedido_;
    int pausaMs_;
};

struct Espera {
    bool vencido = false;
    qint64 ms = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray cuerpo;
};

Espera espera(const QUrl& url, int plazoMs, int plazoAvanceMs)
{
    QNetworkAccessManager red;
    red.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> r(red.get(QNetworkRequest(url)));
    QElapsedTimer t;
    t.start();
    Espera e;
    e.vencido = EsperaRespuesta(r.get(), plazoMs, plazoAvanceMs);
    e.ms = t.elapsed();
    e.error = r->error();
    e.cuerpo = r->readAll();
    return e;
}

} // namespace

TEST(EsperaRespuesta, ElPlazoCortaUnaRespuestaQueNoLlegaYLosAvancesLoRenuevan)
{
    // Never answered: the watchdog aborts the reply once its time is up.
    ServidorLento mudo(-1);
    Espera e = espera(mudo.url(), 300, 0);
    EXPECT_TRUE(e.vencido);
    EXPECT_EQ(e.error, QNetworkReply::OperationCanceledError);
    EXPECT_GE(e.ms, 250);
    EXPECT_LT(e.ms, 5000);

    // A body that trickles in over about a second: each piece renews the time
    // when progress counts, the first time limit holds for the whole wait when not.
    ServidorLento lento(100);
    e = espera(lento.url(), 400, 400);
    EXPECT_FALSE(e.vencido);
    EXPECT_EQ(e.error, QNetworkReply::NoError);
    EXPECT_EQ(e.cuerpo, QByteArray(10, 'x'));
    e = espera(lento.url(), 400, 0);
    EXPECT_TRUE(e.vencido);
    EXPECT_EQ(e.error, QNetworkReply::OperationCanceledError);
}

TEST(EsperaRespuesta, UnFalloDeConexionNoEsUnVencimiento)
{
    QTcpServer cerrado;
    cerrado.listen(QHostAddress::LocalHost, 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(cerrado.serverPort()));
    cerrado.close();
    const Espera e = espera(url, 5000, 5000);
    EXPECT_FALSE(e.vencido);
    EXPECT_EQ(e.error, QNetworkReply::ConnectionRefusedError);
    EXPECT_LT(e.ms, 4000);
}
