#include "platform/prompt/Prompt.h"

#include "platform/prompt/QtPrompt.h"
#include "platform/vb/App.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace prompt {

namespace {

Handler*& installed()
{
    static Handler* h = nullptr;
    return h;
}

QtHandler& qtHandler()
{
    static QtHandler h;
    return h;
}

QString titleOr(const QString& title)
{
    return title.isEmpty() ? appTitle() : title;
}

std::function<void()>& beforePrompt()
{
    static std::function<void()> f;
    return f;
}

// The hook before a prompt, once: a prompt it leads to (a question of the
// window being closed) does not run it again.
void runBeforePrompt()
{
    static bool running = false;
    if (running || !beforePrompt())
        return;
    running = true;
    const std::function<void()> f = beforePrompt();
    try {
        f();
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
}

// The handlers stacked over another that are in the chain now, in the order
// they were installed.
std::vector<HandlerEncima*>& apilados()
{
    static std::vector<HandlerEncima*> v;
    return v;
}

} // namespace

int MsgBox(const QString& text, int style, const QString& title)
{
    runBeforePrompt();
    return handler()->msgBox(text, style, titleOr(title));
}

QString InputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    runBeforePrompt();
    bool accepted = false;
    const QString answer = handler()->inputBox(text, titleOr(title), defaultText, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? answer : QString();
}

Pregunta MsgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder)
{
    return handler()->msgBoxSinEspera(text, style, titleOr(title), std::move(alResponder));
}

Pregunta Handler::msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder)
{
    const int respuesta = msgBox(text, style, title);
    if (alResponder)
        alResponder(respuesta);
    return nullptr;
}

void EndProgram(int exitCode)
{
    handler()->endProgram(exitCode);
    std::exit(exitCode);   // a handler must not return; if one does, the program still ends
}

void EndProgramFromLoop(int exitCode)
{
    handler()->endProgramFromLoop(exitCode);
}

void setBeforePrompt(std::function<void()> antes)
{
    beforePrompt() = std::move(antes);
}

QString appTitle()
{
    return vb::App::Title();
}

void setAppTitle(const QString& title)
{
    vb::App::setTitle(title);
}

void setHandler(Handler* h)
{
    installed() = h;
}

Handler* installedHandler()
{
    return installed();
}

Handler* handler()
{
    Handler* h = installed();
    return h ? h : &qtHandler();
}

HandlerEncima::HandlerEncima() : previo_(installedHandler())
{
    apilados().push_back(this);
    setHandler(this);
}

HandlerEncima::~HandlerEncima()
{
    // Stacked handlers end in the reverse order of their start: one ending
    // while another stands over it (or while a handler installed by other
    // means is in its place) is a fault of the code that made them.
    Q_ASSERT_X(!enLaCadena() || (installedHandler() == this && !tieneEncima()), "prompt::HandlerEncima",
               "a handler ended while another one stood over it");
    retira();
}

bool HandlerEncima::enLaCadena() const
{
    const auto& pila = apilados();
    return std::find(pila.cbegin(), pila.cend(), this) != pila.cend();
}

bool HandlerEncima::tieneEncima() const
{
    const auto& pila = apilados();
    return std::any_of(pila.cbegin(), pila.cend(), [this](const HandlerEncima* h) { return h->previo_ == this; });
}

void HandlerEncima::retira()
{
    auto& pila = apilados();
    const auto yo = std::find(pila.begin(), pila.end(), this);
    if (yo == pila.end())
        return;   // already out of the chain
    pila.erase(yo);
    // Out of the chain, wherever it stands in it: whatever stood on this one
    // stands on the one below it now, so that nothing puts back a handler
    // that may be gone by then.
    for (HandlerEncima* h : pila)
        if (h->previo_ == this)
            h->previo_ = previo_;
    if (installedHandler() == this)
        setHandler(previo_);
}

int HandlerEncima::msgBox(const QString& text, int style, const QString& title)
{
    return debajo([&] { return handler()->msgBox(text, style, title); });
}

QString HandlerEncima::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    return debajo([&] { return handler()->inputBox(text, title, defaultText, ok); });
}

Pregunta HandlerEncima::msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder)
{
    return debajo([&] { return handler()->msgBoxSinEspera(text, style, title, std::move(alResponder)); });
}

void HandlerEncima::endProgram(int exitCode)
{
    retira();
    EndProgram(exitCode);
}

void HandlerEncima::endProgramFromLoop(int exitCode)
{
    debajo([&] { EndProgramFromLoop(exitCode); });
}

int RespuestaQueAbandona(int estilo)
{
    switch (estilo & 0x7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNo:
        return vbNo;
    default:
        return vbOK;
    }
}

bool Abandona(int estilo, int respuesta)
{
    const int botones = estilo & 0x7;
    return botones >= vbOKCancel && botones <= vbRetryCancel && respuesta == RespuestaQueAbandona(estilo);
}

} // namespace prompt
