#include "platform/prompt/Prompt.h"

#include "platform/prompt/QtPrompt.h"
#include "platform/vb/App.h"

#include <cstdlib>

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

} // namespace

int MsgBox(const QString& text, int style, const QString& title)
{
    return handler()->msgBox(text, style, titleOr(title));
}

QString InputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    bool accepted = false;
    const QString answer = handler()->inputBox(text, titleOr(title), defaultText, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? answer : QString();
}

void EndProgram(int exitCode)
{
    handler()->endProgram(exitCode);
    std::exit(exitCode);   // a handler must not return; if one does, the program still ends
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

} // namespace prompt
