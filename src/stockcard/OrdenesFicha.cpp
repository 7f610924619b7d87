#include "stockcard/OrdenesFicha.h"

#include <QCoreApplication>
#include <utility>

#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"

OrdenesFicha::OrdenesFicha(TeclasEnOrden& teclas, std::function<void()> pideCierre)
    : teclas_(teclas), pideCierre_(std::move(pideCierre))
{
}

OrdenesFicha::~OrdenesFicha() = default;

void OrdenesFicha::PreguntaCierreGuardado()
{
    if (std::exchange(cierreEnEspera_, false))
        pideCierre_();
}

OrdenesFicha::Orden::Orden(OrdenesFicha& o) : o_(o), teclas_(o.teclas_)
{
    ++o_.ordenes_;
}

OrdenesFicha::Orden::~Orden()
{
    --o_.ordenes_;
}

OrdenesFicha::Trabajo::Trabajo(OrdenesFicha& o, const QString& que, bool cancelable, bool libre) : o_(o), orden_(o)
{
    if (o_.trabajos_++ > 0)
        return;
    o_.trabajo_ = que;
    o_.trabajoCancelable_ = cancelable;
    o_.preguntaLibre_ = libre;
    o_.manejadorDelTrabajo_ = prompt::handler();
    prompt::setBeforePrompt([] { QCoreApplication::processEvents(); });
    o_.pausaBloqueo_ = std::make_unique<ado::LockWaitPause>([] { QCoreApplication::processEvents(); });
}

OrdenesFicha::Trabajo::~Trabajo()
{
    if (--o_.trabajos_ > 0)
        return;
    o_.pausaBloqueo_.reset();
    prompt::setBeforePrompt({});
    o_.preguntaLibre_ = true;
    o_.manejadorDelTrabajo_ = nullptr;
    const bool enEspera = std::exchange(o_.cierreEnEspera_, false);
    if (!o_.cierrePendiente_ && !enEspera)
        return;
    try {
        o_.pideCierre_();   // the end asked meanwhile, now from the event loop
    } catch (...) {
    }
}
