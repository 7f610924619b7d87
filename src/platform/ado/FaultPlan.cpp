/*
 * Decides, operation by operation, whether a planned error takes the place of the real work:
 * next() counts the operation against each rule that covers its kind and hands back the error to
 * raise, or nothing.
 */
#include "platform/ado/FaultPlan.h"

#include "platform/ado/Ado.h"

namespace ado {

void FaultPlan::failRange(int first, int last, const vb::ErrInfo& error, Op only)
{
    Rule r;
    r.only = only;
    r.first = first;
    r.last = last;
    r.error = error;
    rules_.append(r);
}

void FaultPlan::clear()
{
    rules_.clear();
    failures_ = 0;
}

std::optional<vb::ErrInfo> FaultPlan::next(Op op)
{
    std::optional<vb::ErrInfo> result;
    for (Rule& r : rules_) {
        if (r.only != Op::Any && r.only != op)
            continue;
        // Counting goes on after a result is found, so when two rules are due at once the one
        // added first supplies the error and the other still uses up its turn.
        ++r.seen;
        if (!result && r.seen >= r.first && (r.last < 0 || r.seen <= r.last))
            result = r.error;
    }
    // Rules whose range is behind them are spent.
    rules_.removeIf([](const Rule& r) { return r.last >= 0 && r.seen >= r.last; });
    // One operation is one failure, however many rules were due for it.
    if (result)
        ++failures_;
    return result;
}

vb::ErrInfo FaultPlan::lostConnection()
{
    return vb::ErrInfo{err::Unspecified, QStringLiteral("General network error. Check your network documentation."),
                       QString(), QStringLiteral("08S01"), 11};
}

vb::ErrInfo FaultPlan::timeout()
{
    return commandTimeout();
}

vb::ErrInfo FaultPlan::duplicateKey(const QString& table)
{
    return vb::ErrInfo{err::IntegrityViolation, duplicateKeyText(table), QString(), QStringLiteral("23000"), 2627};
}

bool FaultPlan::isLostConnection(const vb::ErrInfo& e)
{
    return e.NativeError == 11 || e.Number == err::ObjectClosed || e.Number == err::ConnectionRefused
        || e.Number == err::Unspecified;
}

} // namespace ado
