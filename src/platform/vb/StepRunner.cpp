#include "platform/vb/StepRunner.h"

namespace vb {

int StepRunner::trapped(const VbError& e, const QString& label)
{
    ++failures_;
    lastError_ = e;
    failedLabel_ = label;
    // Shown already: the routine is left without asking again.
    if (e.wasReported())
        return lastAnswer_ = 3;
    lastAnswer_ = onError_ ? onError_(e) : 0;
    return lastAnswer_;
}

bool runSteps(std::initializer_list<std::function<void()>> steps, const StepRunner::Handler& onError)
{
    StepRunner run(onError);
    for (const auto& s : steps)
        run(s);
    return run.ok();
}

} // namespace vb
