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
#pragma once

#include "platform/prompt/Prompt.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace prompt {

// Where a ScriptedPrompt reports failures. Without a sink they go to qWarning.
using FailureSink = std::function<void(const QString& message)>;
void setFailureSink(FailureSink sink);
void reportFailure(const QString& message);

class ScriptedPrompt : public Handler {
public:
    enum class Kind { MsgBox, InputBox, End, EndFromLoop };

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
    // The texts shown by message boxes, in order.
    QStringList messages() const;
    void clearShown() { shown_.clear(); }

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
    void endProgramFromLoop(int exitCode) override;

private:
    struct Expectation {
        Kind kind = Kind::MsgBox;
        QString text;
        std::optional<int> style;
        std::optional<QString> title;
        int answer = 0;
        QString answerText;
        bool cancel = false;
        int exitCode = 0;
    };
    static QString describe(const Expectation& e);
    ScriptedPrompt& expectEndOf(Kind kind, int exitCode);
    void end(Kind kind, int exitCode);

    QList<Expectation> expected_;
    QList<Shown> shown_;
    Handler* previous_ = nullptr;
    bool installed_ = false;
};

} // namespace prompt
