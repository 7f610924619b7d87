/*
 * Runs a local event loop until the network reply finishes, while a single-shot timer aborts a
 * reply that takes too long.
 */
#include "startup/config/EsperaRespuesta.h"

#include <QNetworkReply>
#include <QTimer>

bool EsperaRespuesta(QNetworkReply* respuesta, int plazoMs, int plazoAvanceMs, QEventLoop::ProcessEventsFlags flags)
{
    QEventLoop espera;
    QTimer reloj;
    reloj.setSingleShot(true);
    bool vencido = false;
    QObject::connect(&reloj, &QTimer::timeout, &espera, [&] {
        vencido = true;
        // Aborting makes the reply emit finished, which ends the loop below.
        respuesta->abort();
    });
    if (plazoAvanceMs > 0) {
        const auto avanza = [&] { reloj.start(plazoAvanceMs); };
        QObject::connect(respuesta, &QNetworkReply::metaDataChanged, &espera, avanza);
        QObject::connect(respuesta, &QNetworkReply::downloadProgress, &espera, avanza);
    }
    QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    reloj.start(plazoMs);
    // A finished reply will not emit finished again, so the loop would have nothing to end it.
    if (!respuesta->isFinished())
        espera.exec(flags);
    reloj.stop();
    return vencido;
}
