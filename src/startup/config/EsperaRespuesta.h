// Waiting for one network reply on the user-interface thread, as the suite's
// synchronous request components did: a local event loop runs until the
// reply finishes or a watchdog runs out, and the watchdog aborts the reply.
// What is sent, which redirects are followed, the proxy and the wording of a
// failure stay with the caller.
//
//   QNetworkReply* r = red.get(pedido);
//   const bool vencido = EsperaRespuesta(r, 60000, 30000, QEventLoop::ExcludeUserInputEvents);
#pragma once

#include <QEventLoop>

class QNetworkReply;

// Waits for `respuesta`. The watchdog starts at plazoMs; with plazoAvanceMs > 0
// every sign of progress (the headers, a piece of the body) starts it again at
// plazoAvanceMs. `flags` are the local loop's (ExcludeUserInputEvents holds
// the operator's clicks and keys back). True when the watchdog ran out and
// aborted the reply; an already finished reply returns false at once.
bool EsperaRespuesta(QNetworkReply* respuesta, int plazoMs, int plazoAvanceMs = 0,
                     QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
