#include "stockcard/OrdenesFicha.h"

#include <QCoreApplication>
#include <utility>

#include "platform/ado/sqlite/LockWaitPause.h"
#include "platform/prompt/Prompt.h"

OrdenesFicha::OrdenesFicha(TeclasEnOrden& teclas, std::function<void()> pideCierre, std::function<void()> alTerminar)
    : teclas_(teclas), pideCierre_(std::move(pideCierre)), alTerminar_(std::move(alTerminar))
{
}

OrdenesFicha::~OrdenesFicha()
{
    // The form goes with its question up: the keys that waited for its
    // answer go with it, handed to nothing.
    if (pregunta_) {
        teclas_.Descarta();
        pregunta_.reset();
    }
}

namespace {

// Runs `f` with `h` (the work's first handler, when it is not the one
// installed now) answering the boxes; the handlers installed since stay as
// they are.
template <class F>
auto conManejador(prompt::Handler* h, F&& f)
{
    prompt::Handler* const instalado = prompt::installedHandler();
    if (!h || h == prompt::handler())
        return f(prompt::handler());
    struct Vuelve {
        prompt::Handler* instalado;
        ~Vuelve() { prompt::setHandler(instalado); }
    } vuelve{instalado};
    return f(h);
}

} // namespace

int OrdenesFicha::Pregunta(const QString& texto, int estilo, const QString& titulo)
{
    return conManejador(manejadorDelTrabajo_, [&](prompt::Handler* h) {
        return h == prompt::handler() ? prompt::MsgBox(texto, estilo, titulo) : h->msgBox(texto, estilo, titulo);
    });
}

void OrdenesFicha::PreguntaSinEspera(const QString& texto, int estilo, const QString& titulo,
                                     std::function<void(int)> alResponder)
{
    preguntaSinEspera_ = conManejador(manejadorDelTrabajo_, [&](prompt::Handler* h) {
        return h == prompt::handler() ? prompt::MsgBoxSinEspera(texto, estilo, titulo, std::move(alResponder))
                                      : h->msgBoxSinEspera(texto, estilo, titulo, std::move(alResponder));
    });
    if (!pregunta_)
        preguntaSinEspera_.reset();   // answered already
}

void OrdenesFicha::CambiaPregunta(const QString& texto)
{
    if (preguntaSinEspera_)
        preguntaSinEspera_->cambiaTexto(texto);
}

void OrdenesFicha::AbrePregunta()
{
    if (!pregunta_)
        pregunta_ = std::make_unique<Orden>(*this);
}

void OrdenesFicha::CierraPregunta()
{
    preguntaSinEspera_.reset();
    pregunta_.reset();   // the keys that waited for the answer go on, unless the work still runs
}

OrdenesFicha::Orden::Orden(OrdenesFicha& o) : o_(o), teclas_(o.teclas_)
{
    ++o_.ordenes_;
}

OrdenesFicha::Orden::~Orden()
{
    --o_.ordenes_;
}

OrdenesFicha::Trabajo::Trabajo(OrdenesFicha& o, const QString& que, bool cancelable) : o_(o), orden_(o)
{
    if (o_.trabajos_++ > 0)
        return;
    o_.trabajo_ = que;
    o_.trabajoCancelable_ = cancelable;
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
    o_.manejadorDelTrabajo_ = nullptr;
    if (o_.alTerminar_)
        o_.alTerminar_();   // words on the screen only
    const bool enEspera = std::exchange(o_.cierreEnEspera_, false);
    if (!o_.cierrePendiente_ && !enEspera)
        return;
    try {
        o_.pideCierre_();   // the end asked meanwhile, now from the event loop
    } catch (...) {
    }
}
