// The launcher of the suite's other programs and web pages.
//
// MenuExes(Objetivo, ParametroAdicional, Resultado): Objetivo names what to
// start ("SHELL:" + a program file name, a path, "msedge ...", the local web
// page); ParametroAdicional is the extra start-up parameter; Resultado
// receives the task id of a started program or 1 for an opened web target,
// and keeps its value otherwise (callers pass 0). Both texts may be changed.
//
// The request goes to a replaceable handler: the program installs the real
// launcher; tests install one that records the request.
#pragma once

#include <QList>
#include <QString>
#include <functional>

using ManejadorMenuExes = std::function<void(QString& Objetivo, QString& ParametroAdicional, long& Resultado)>;

void MenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado);
// Convenience for callers whose texts are temporaries; returns Resultado.
long MenuExes(const QString& Objetivo, const QString& ParametroAdicional);

// Installs the handler; an empty one restores the default, which records the
// request (PedidosMenuExes) and starts nothing.
void setManejadorMenuExes(ManejadorMenuExes manejador);

struct PedidoMenuExes {
    QString Objetivo;
    QString ParametroAdicional;
};
// Requests the default handler has received (tests; cleared by ReiniciaMenuExes).
const QList<PedidoMenuExes>& PedidosMenuExes();
void ReiniciaMenuExes();
