// The pause of a wait for another program's lock (the embedded engine's, see
// SqliteEngine::setBusyTimeoutMs), apart from the engine: a window that
// keeps itself alive through such waits needs only this.
#pragma once

#include <functional>

#include "platform/vb/DelHilo.h"

namespace ado {

class SqliteEngine;

// While one lives, the waits of the embedded connections of the thread that
// made it for another program's lock run `pause` between their slices (a
// window lets its pending events through there, so that what the user asks
// meanwhile, a close say, is answered at once instead of when the wait is
// over). The innermost one counts; a pause is not run again from inside
// itself (a wait of another connection there only sleeps). `pause` must not
// run anything on the waiting connection (see setBusyTimeoutMs); an
// exception it throws ends the wait, and comes out of the statement in place
// of its lock-wait failure.
class LockWaitPause : public vb::DelHilo<LockWaitPause> {
public:
    explicit LockWaitPause(std::function<void()> pause);

private:
    friend class SqliteEngine;
    std::function<void()> pause_;
};

} // namespace ado
