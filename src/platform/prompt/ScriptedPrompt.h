// The prompt handler of the tests. Each message box, input box and program
// end is checked, in order, against the next expectation: the text exactly,
// the style and title when the expectation gives them. The scripted answer is
// returned. A mismatch or a prompt nobody expected is reported through the
// failure sink (the test support routes it to ADD_FAILURE) and answered
// harmlessly (Cancel / empty text, cancelled). Expectations left over when
// the object goes away (or at verify()) are reported too.
//
//   prompt::ScriptedPrompt sp;                    // installs itself
//   sp.expectMsgBox("¿Confirma?", prompt::vbYes, prompt::vbYesNo + prompt::vbQuestion);
//   sp.expectInputBox("ingrese el password:", "clave");
//   sp.expectEnd(0);
//   EXPECT_THROW(form.Salir(), prompt::ProgramEnded);
//   // leaving the scope restores the previous handler
//
// A question that does not wait (MsgBoxSinEspera) is expected with
// expectMsgBoxSinEspera: with an answer, that answer is given from the event
// loop, as by a user who answers at once; without one, the box stays up
// until the test answers it (responde), whatever runs meanwhile, and its
// words as they read now (they may be changed while it is up) are
// textoAbierta's.
#pragma once

#include "platform/prompt/Prompt.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace prompt {

// Where a ScriptedPrompt reports failures. Without a sink they go to qWarning.
using FailureSink = std::function<void(const QString& message)>;
void setFailureSink(FailureSink sink);
void reportFailure(const QString& message);

class ScriptedPrompt : public Handler {
public:
    enum class Kind { MsgBox, MsgBoxSinEspera, InputBox, End, EndFromLoop };

    // What was shown, in order (also the unexpected ones).
    struct Shown {
        Kind kind = Kind::MsgBox;
        QString text;
        int style = 0;
        QString title;
        QString defaultText;
        int exitCode = 0;
        int answer = 0;          // the message box answer returned
        QString answerText;      // the input box text returned
        bool expected = true;
    };

    // install = false builds it without installing (install() later).
    explicit ScriptedPrompt(bool install = true);
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    void install();
    void uninstall();

    ScriptedPrompt& expectMsgBox(const QString& text, int answer, std::optional<int> style = std::nullopt,
                                 std::optional<QString> title = std::nullopt);
    // A box that does not wait: answered `answer` from the event loop, or,
    // without one, left up until responde().
    ScriptedPrompt& expectMsgBoxSinEspera(const QString& text, std::optional<int> answer,
                                          std::optional<int> style = std::nullopt,
                                          std::optional<QString> title = std::nullopt);
    ScriptedPrompt& expectInputBox(const QString& text, const QString& answer,
                                   std::optional<QString> title = std::nullopt);
    ScriptedPrompt& expectInputBoxCancel(const QString& text, std::optional<QString> title = std::nullopt);
    ScriptedPrompt& expectEnd(int exitCode = 0);
    // The end asked of the event loop (EndProgramFromLoop), which returns.
    ScriptedPrompt& expectEndFromLoop(int exitCode = 0);

    // Reports the expectations not yet met and forgets them; true when none.
    bool verify();
    int pending() const { return int(expected_.size()); }
    const QList<Shown>& shown() const { return shown_; }
    // The texts shown by message boxes (those that wait and those that do
    // not), in order.
    QStringList messages() const;
    // The boxes that do not wait still up (shown, not answered yet).
    int abiertas() const { return int(abiertas_.size()); }
    // The words of one of them (from the first) as they read now; "" when
    // there is no such box up.
    QString textoAbierta(int i = 0) const;
    // The user answers the first of them (a failure when none is up).
    void responde(int answer);
    void clearShown() { shown_.clear(); }

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder) override;
    [[noreturn]] void endProgram(int exitCode) override;
    void endProgramFromLoop(int exitCode) override;

private:
    struct Expectation {
        Kind kind = Kind::MsgBox;
        QString text;
        std::optional<int> style;
        std::optional<QString> title;
        int answer = 0;
        bool open = false;   // a box that does not wait, left up
        QString answerText;
        bool cancel = false;
        int exitCode = 0;
    };
    static QString describe(const Expectation& e);
    // The next expectation checked against a message box shown (its kind,
    // text, style and title filled in): the answer and whether it was
    // expected set in `shown`, a failure reported; the expectation when met.
    std::optional<Expectation> checkBox(Shown& shown);
    ScriptedPrompt& expectEndOf(Kind kind, int exitCode);
    void end(Kind kind, int exitCode);

    QList<Expectation> expected_;
    QList<Shown> shown_;
    struct Abierta {
        AlResponder alResponder;
        std::shared_ptr<QString> texto;   // its words now
    };
    QList<Abierta> abiertas_;
    std::unique_ptr<QObject> contexto_;   // of the answers on their way from the event loop
    Handler* previous_ = nullptr;
    bool installed_ = false;
};

} // namespace prompt
