#include "platform/ado/StatementPause.h"

#include <utility>

namespace ado {

namespace {

thread_local StatementPause* tStatementPause = nullptr;
thread_local bool tPausing = false;

} // namespace

StatementPause::StatementPause(std::function<void()> pause, int intervalMs)
    : pause_(std::move(pause)), intervalMs_(intervalMs), previous_(tStatementPause)
{
    since_.start();
    tStatementPause = this;
}

StatementPause::~StatementPause()
{
    // Out of the thread's chain wherever it stands (one made later may still live).
    StatementPause** p = &tStatementPause;
    while (*p && *p != this)
        p = &(*p)->previous_;
    if (*p)
        *p = previous_;
}

void StatementPause::beforeOperation()
{
    StatementPause* p = tStatementPause;
    if (!p || tPausing || !p->pause_ || p->since_.elapsed() < p->intervalMs_)
        return;
    struct Pausing {
        Pausing() { tPausing = true; }
        ~Pausing() { tPausing = false; }
    } pausing;
    p->pause_();
    p->since_.start();
}

} // namespace ado
