// The wait for another program's lock.
//
// SQLite's own busy time-out sleeps the whole wait through, and the thread
// that waits is the window's: nothing the user does reaches the program for
// five seconds. The handler below waits the same time in short slices and
// lets the pause of the thread (LockWaitPause) run between them.
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/ado/Ado.h"

namespace ado {

using namespace sqlite;

namespace {

std::atomic<int> gBusyTimeoutMs{5000};
thread_local bool tPausing = false;

} // namespace

void SqliteEngine::setBusyTimeoutMs(int ms)
{
    gBusyTimeoutMs = ms;
}

int SqliteEngine::busyTimeoutMs()
{
    return gBusyTimeoutMs.load();
}

int SqliteEngine::busyWaitMs() const
{
    return waitForLocks_ ? gBusyTimeoutMs.load() : 0;
}

void SqliteEngine::setWaitForLocks(bool wait)
{
    waitForLocks_ = wait;   // the busy handler reads it at each refusal
}

LockWaitPause::LockWaitPause(std::function<void()> pause) : pause_(std::move(pause)) {}

int sqliteBusy(void* p, int count)
{
    return static_cast<SqliteEngine*>(p)->waitForLock(count) ? 1 : 0;
}

bool SqliteEngine::waitForLock(int count)
{
    if (count == 0)
        lockWait_.start();
    const qint64 waited = lockWait_.elapsed();
    const qint64 total = busyWaitMs();
    if (waited >= total || pauseFailure_)
        return false;
    // The first slices short, as SQLite's own wait has them: a lock held for
    // a moment is had again at once.
    static constexpr int kSlices[] = {1, 2, 5, 10, 15};
    const qint64 slice = count < int(std::size(kSlices)) ? kSlices[count] : kLockWaitSliceMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(qMin(slice, total - waited)));
    LockWaitPause* pause = LockWaitPause::delHilo();
    if (!pause || tPausing || !pause->pause_)
        return true;
    tPausing = true;
    pausing_ = Pausing::LockWait;
    try {
        pause->pause_();
    } catch (...) {
        // Nothing may leave through SQLite: the wait ends here, and what the
        // pause threw comes out of the statement.
        pauseFailure_ = std::current_exception();
    }
    pausing_ = Pausing::No;
    tPausing = false;
    return !pauseFailure_;
}

void SqliteEngine::refuseWhileWaiting()
{
    rethrowPauseFailure();   // one the statement it ended did not hand on
    refuseInsidePause();
}

void SqliteEngine::refuseInsidePause() const
{
    if (pausing_ == Pausing::LockWait)
        raise(err::Unspecified,
              QStringLiteral("Esta conexión está esperando que otro programa libere los datos: no se puede usar para "
                             "otra cosa hasta que termine la espera."),
              "HY000", 0);
    if (pausing_ == Pausing::Statement)
        raise(err::Unspecified,
              QStringLiteral("Esta conexión está ejecutando una instrucción: no se puede usar para otra cosa hasta que "
                             "termine."),
              "HY000", 0);
}

void SqliteEngine::rethrowPauseFailure()
{
    if (pauseFailure_)
        std::rethrow_exception(std::exchange(pauseFailure_, nullptr));
}

} // namespace ado
