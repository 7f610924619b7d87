// Error traps of the suite's routines, built once.
//
// A trapped routine is a list of steps. When a step throws VbError the
// handler is asked (usually it shows the error and returns the user's
// answer):
//   4 (Retry)  repeats the failing step,
//   5 (Ignore) goes on with the next step,
//   anything else (Abort, OK, Cancel ...) leaves the routine: the remaining
//   steps are skipped and ok() is false.
// A step may also end the routine early on success by returning
// vb::Step::Exit (the remaining steps are skipped, ok() stays true).
// A VbError that was shown to the user already (VbError::wasReported) leaves
// the routine at once, its handler not asked: one failure, one message.
// Only VbError is trapped: prompt::ProgramEnded and every other exception
// pass through untouched.
//
//   bool FrmX::Guardar()
//   {
//       vb::StepRunner run([&](const vb::VbError& e) { return avisaError(e, "Guardar"); });
//       QString codigo;
//       run("leer", [&] { codigo = leerCodigo(); });
//       run([&] {
//           if (codigo.isEmpty()) return vb::Step::Exit;      // nothing to save
//           gDB().EjecutaConsultaSQL(sql);
//           return vb::Step::Next;
//       });
//       run([&] { refrescar(); });
//       return run.ok();
//   }
//
// Steps run immediately when passed; after the routine was left (Abort or
// Exit) later calls do nothing, so code between steps may test active().
#pragma once

#include "platform/vb/VbError.h"

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace vb {

enum class Step { Next, Exit };

// Answers of the handler that the runner understands (same values as the
// message box answers).
constexpr int StepRetry = 4;
constexpr int StepIgnore = 5;

class StepRunner {
public:
    using Handler = std::function<int(const VbError&)>;

    explicit StepRunner(Handler onError) : onError_(std::move(onError)) {}

    // Runs one step (callable returning void or Step). Returns *this so steps
    // can be chained: run(a)(b)(c).
    template <class F>
    StepRunner& operator()(F&& step) { return run(QString(), std::forward<F>(step)); }
    template <class F>
    StepRunner& operator()(const QString& label, F&& step) { return run(label, std::forward<F>(step)); }
    template <class F>
    StepRunner& operator()(const char* label, F&& step) { return run(QString::fromUtf8(label), std::forward<F>(step)); }
    template <class F>
    StepRunner& step(F&& f) { return run(QString(), std::forward<F>(f)); }
    template <class F>
    StepRunner& step(const QString& label, F&& f) { return run(label, std::forward<F>(f)); }

    // True while steps still run (not left, not exited).
    bool active() const { return !aborted_ && !exited_; }
    // False once the routine was left on an error; an Exit keeps it true.
    bool ok() const { return !aborted_; }
    bool exited() const { return exited_; }
    bool aborted() const { return aborted_; }
    // Leaves the routine from code between steps, successfully.
    void exit() { exited_ = true; }
    // Leaves the routine from code between steps as failed.
    void abort() { aborted_ = true; }

    // The last trapped failure (also when it was retried or ignored), the
    // label of its step and the handler's answer.
    const std::optional<VbError>& lastError() const { return lastError_; }
    const QString& failedLabel() const { return failedLabel_; }
    int lastAnswer() const { return lastAnswer_; }
    // Number of failures trapped so far.
    int failures() const { return failures_; }

private:
    template <class F>
    StepRunner& run(const QString& label, F&& f)
    {
        while (active()) {
            try {
                if constexpr (std::is_same_v<std::invoke_result_t<F&>, Step>) {
                    if (f() == Step::Exit)
                        exited_ = true;
                } else {
                    f();
                }
                return *this;
            } catch (const VbError& e) {
                const int answer = trapped(e, label);
                if (answer == StepRetry)
                    continue;
                if (answer != StepIgnore)
                    aborted_ = true;
                return *this;
            }
        }
        return *this;
    }

    int trapped(const VbError& e, const QString& label);

    Handler onError_;
    std::optional<VbError> lastError_;
    QString failedLabel_;
    int lastAnswer_ = 0;
    int failures_ = 0;
    bool aborted_ = false;
    bool exited_ = false;
};

// One-call form: runs the steps in order under one handler; true unless the
// routine was left on an error.
bool runSteps(std::initializer_list<std::function<void()>> steps, const StepRunner::Handler& onError);

} // namespace vb
