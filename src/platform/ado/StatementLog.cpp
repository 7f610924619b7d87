/*
 * Stores statement texts in a vector that either grows without limit or, at kRingSize entries,
 * overwrites its oldest. next_ differs from 0 only while the vector is a full ring; it then marks
 * the oldest entry, where list() starts.
 */
#include "platform/ado/StatementLog.h"

#include <algorithm>
#include <atomic>

namespace ado {

namespace {
std::atomic<bool> gComplete{false};
} // namespace

void StatementLog::setComplete(bool on)
{
    gComplete = on;
}

bool StatementLog::complete()
{
    return gComplete.load(std::memory_order_relaxed);
}

void StatementLog::append(const QString& statement)
{
    if (complete()) {
        if (next_ != 0) {   // was a full ring: back to oldest-first order
            std::rotate(items_.begin(), items_.begin() + next_, items_.end());
            next_ = 0;
        }
        items_.append(statement);
        return;
    }
    if (items_.size() < kRingSize) {
        items_.append(statement);
        return;
    }
    if (items_.size() > kRingSize) {   // kept complete until now: keep the newest
        // With 300 entries the first 44 go; slot 0 is then the oldest and the next to be
        // overwritten.
        items_.remove(0, items_.size() - kRingSize);
        next_ = 0;
    }
    items_[next_] = statement;
    next_ = (next_ + 1) % kRingSize;
}

QStringList StatementLog::list() const
{
    QStringList out;
    out.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i)
        out.append(items_.at((next_ + i) % items_.size()));
    return out;
}

void StatementLog::clear()
{
    items_.clear();
    next_ = 0;
}

} // namespace ado
