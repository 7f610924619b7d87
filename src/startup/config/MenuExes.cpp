#include "startup/config/MenuExes.h"

namespace {

QList<PedidoMenuExes>& pedidos()
{
    static QList<PedidoMenuExes> lista;
    return lista;
}

ManejadorMenuExes& manejador()
{
    static ManejadorMenuExes m;
    return m;
}

} // namespace

void MenuExes(QString& Objetivo, QString& ParametroAdicional, long& Resultado)
{
    if (manejador()) {
        manejador()(Objetivo, ParametroAdicional, Resultado);
        return;
    }
    pedidos().append({Objetivo, ParametroAdicional});
}

long MenuExes(const QString& Objetivo, const QString& ParametroAdicional)
{
    QString o = Objetivo;
    QString p = ParametroAdicional;
    long r = 0;
    MenuExes(o, p, r);
    return r;
}

void setManejadorMenuExes(ManejadorMenuExes m) { manejador() = std::move(m); }

const QList<PedidoMenuExes>& PedidosMenuExes() { return pedidos(); }

void ReiniciaMenuExes()
{
    pedidos().clear();
    manejador() = nullptr;
}
