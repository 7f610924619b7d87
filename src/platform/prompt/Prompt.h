// Every message box, input box and the end of the program go through here.
// The program installs the Qt implementation; tests install a ScriptedPrompt
// (ScriptedPrompt.h) that checks each expected text and gives the scripted
// answer.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace prompt {

// Buttons, icons and default button: the values the suite combined with "+".
enum Style : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// Answers of MsgBox.
enum Answer : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Thrown by the test implementation of EndProgram so that a test sees the
// program end without the process ending. Code that catches VbError never
// catches this; code must not swallow it with catch (...).
struct ProgramEnded : std::exception {
    int exitCode = 0;
    explicit ProgramEnded(int code = 0) : exitCode(code) {}
    const char* what() const noexcept override { return "program ended"; }
};

// Runs one statement of a routine that ignores its failures: any failure is
// passed over; the end of the program is never swallowed.
template <typename F>
void Ignora(F&& paso)
{
    try {
        paso();
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
    }
}

// What is done with the answer of a question that does not wait for it.
using AlResponder = std::function<void(int respuesta)>;

// A question that does not wait, while it is up: its words can be brought to
// the moment (what it asks about moved on under it: the work it asks about
// ended). Once it is answered, or gone, changing them does nothing.
class PreguntaAbierta {
public:
    virtual ~PreguntaAbierta() = default;
    virtual void cambiaTexto(const QString& texto) = 0;
};
using Pregunta = std::shared_ptr<PreguntaAbierta>;

class Handler {
public:
    virtual ~Handler() = default;
    virtual int msgBox(const QString& text, int style, const QString& title) = 0;
    // A message box that does not wait for its answer (MsgBoxSinEspera):
    // shown, it returns at once, with the box while it is up. By default it
    // is a box that waits (msgBox), its answer given before it returns (and
    // nothing is returned): a handler that keeps boxes, or answers them
    // itself, does so with these too.
    virtual Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder);
    // ok is false when the user cancelled; the result is then "".
    virtual QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) = 0;
    // Never returns normally.
    [[noreturn]] virtual void endProgram(int exitCode) = 0;
    // Returns at once; the program ends once control is back in its event
    // loop (see EndProgramFromLoop). By default the Qt way.
    virtual void endProgramFromLoop(int exitCode);
};

// An empty title means the application's title, as the suite's MsgBox did.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());
QString InputBox(const QString& text, const QString& title = QString(), const QString& defaultText = QString(),
                 bool* ok = nullptr);
// A question that stops nothing: the box is shown and the call returns at
// once, while what asked goes on; `alResponder` gets the answer when the
// user gives it (from the event loop, or from whatever lets the events
// through meanwhile), once. On screen it blocks the input of the window it
// stands over, as a box that waits does, and nothing else; a window the
// program shows modal while it is up (a print's preview) comes under it, and
// waits for the answer as that window does. A box that goes without a button
// (with the window it stands over) answers, from the event loop, as one
// closed without a button; one hidden by the program's end answers nothing.
// No hook runs before it (nothing waits behind it). Returns the box, whose
// words may be changed while it is up (nullptr: answered already).
Pregunta MsgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder);
[[noreturn]] void EndProgram(int exitCode = 0);

// The answer of a user who gives up to a box of that style (Abort, Cancel,
// No, OK), as a routine reads it: what a handler that keeps boxes from the
// user (while a transaction holds the shop, or once a print was given up)
// answers in their place.
int RespuestaQueAbandona(int estilo);

// Whether an answer to a box of that style gives up what the box is part of
// (the work, the print, the build): Abort of Abort/Retry/Ignore, Cancel of
// OK/Cancel, Retry/Cancel and Yes/No/Cancel, No of Yes/No. No of
// Yes/No/Cancel is a choice that goes on (the third button is there to give
// up), and the lone OK of a notice never gives up. The answer a handler that
// keeps boxes gives (RespuestaQueAbandona) gives up, but for a notice's OK.
bool Abandona(int estilo, int respuesta);

// The end of the program from its event loop: the windows go at once (without
// their closing events), and the program's event loop ends when control is
// back in it, after the handler that asked and whatever it is in returned; no
// message box is shown after that. Returns at once. A window that runs long
// work inside its handlers ends the program this way, never from inside them.
void EndProgramFromLoop(int exitCode = 0);
// Whether the end was asked for, and with what code: the start-up checks it
// before it enters the event loop (an end asked before then).
bool EndRequested(int* exitCode = nullptr);

// Runs before each message box and input box while set (nullptr clears it):
// a window busy with long work lets a request to close it, which came while
// the program could not answer (a wait for a lock, a file being written),
// reach it before a box blocks it.
void setBeforePrompt(std::function<void()> antes);

// The application's title (QCoreApplication::applicationName unless set).
QString appTitle();
void setAppTitle(const QString& title);

// Installs a handler (not owned); nullptr restores the Qt implementation.
void setHandler(Handler* handler);
// The handler in use (the Qt implementation when none is installed).
Handler* handler();
// The installed handler, or nullptr when the Qt implementation is in use.
Handler* installedHandler();

// A handler installed over the one installed before it for as long as it
// lives (that one installed again at its end, or at retira()). What it does
// not take itself goes on to that one: by default every box and the
// program's end, as the prompt layer already prepared them (the title
// filled in, the hook before a box run).
//
// Such handlers end in the reverse order of their start (as objects of
// nested scopes do). One that ends while another still stands over it is a
// fault (an assertion where they are checked); the handler then leaves the
// chain where it stands: the one over it stands on the one below it from
// then on, and nothing puts the ended one back.
//
//   class CuentaCajas : public prompt::HandlerEncima {
//       int msgBox(const QString& t, int s, const QString& ti) override { ++cajas; return HandlerEncima::msgBox(t, s, ti); }
//   };
class HandlerEncima : public Handler {
public:
    HandlerEncima();
    ~HandlerEncima() override;
    HandlerEncima(const HandlerEncima&) = delete;
    HandlerEncima& operator=(const HandlerEncima&) = delete;

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder) override;
    // The one below installed again, and the program ends through it.
    [[noreturn]] void endProgram(int exitCode) override;
    void endProgramFromLoop(int exitCode) override;

protected:
    // Runs f with the handler below installed (what f shows goes to it), and
    // this one again afterwards, also when f throws.
    template <class F>
    auto debajo(F&& f)
    {
        setHandler(previo_);
        struct Vuelve {
            HandlerEncima* yo;
            ~Vuelve()
            {
                if (yo->enLaCadena())
                    setHandler(yo);
            }
        } vuelve{this};
        return f();
    }
    // Leaves the chain now: the handler below installed again when this one
    // is the installed one (else, whatever stood on this one stands on the
    // one below from now on). Once only; its end then does nothing more.
    void retira();

private:
    bool enLaCadena() const;
    bool tieneEncima() const;

    Handler* previo_;   // installed before (nullptr: the Qt one)
};

} // namespace prompt
