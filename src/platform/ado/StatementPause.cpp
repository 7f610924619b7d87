/*
 * Runs the thread's current pause before an operation once its interval is up, with a per-thread
 * flag that keeps it from nesting.
 */
#include "platform/ado/StatementPause.h"

#include <utility>

namespace ado {

namespace {

thread_local bool tPausing = false;

} // namespace

StatementPause::StatementPause(std::function<void()> pause, int intervalMs)
    : pause_(std::move(pause)), intervalMs_(intervalMs)
{
    since_.start();
}

bool StatementPause::due()
{
    const StatementPause* p = delHilo();
    return p && !tPausing && p->pause_ && p->since_.elapsed() >= p->intervalMs_;
}

void StatementPause::beforeOperation()
{
    if (!due())
        return;
    StatementPause* p = delHilo();
    // The destructor clears the flag even when the pause throws.
    struct Pausing {
        Pausing() { tPausing = true; }
        ~Pausing() { tPausing = false; }
    } pausing;
    p->pause_();
    // Timed from the pause's end, so its own length does not count.
    p->since_.start();
}

} // namespace ado
