// Test hook of a connection: make chosen later operations fail with a chosen
// error, as a dropped network, a time-out or a duplicate key would.
//
// Operations counted: Connection Open, Execute, BeginTrans, CommitTrans,
// RollbackTrans, the savepoints (SaveTrans, RollbackTransTo, ReleaseTrans),
// Recordset Open and the write-back of a recordset edit (Update / Delete). Each rule counts the operations from the moment it is
// added (the first operation after adding it is number 1), optionally only
// operations of one kind.
//
//   conn.faults().failAt(2, ado::FaultPlan::lostConnection());          // the 2nd operation
//   conn.faults().failRange(1, 3, ado::FaultPlan::timeout());           // 1st to 3rd
//   conn.faults().failFrom(1, ado::FaultPlan::lostConnection());        // every one from now on
//   conn.faults().failAt(1, err, ado::FaultPlan::Op::Execute);          // the next Execute
//
// A failing operation does not reach the engine; its error goes into the
// connection's Errors collection and is thrown, as a provider error would be.
// A lost-connection error (native 11, or number 3704, 3709 or 0x80004005)
// also closes the connection (an open transaction is lost, and
// Connection::TransactionLost tells it), so the caller must reopen it.
#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "platform/vb/VbError.h"

namespace ado {

class FaultPlan {
public:
    enum class Op { Any, Open, Execute, RecordsetOpen, WriteBack, BeginTrans, CommitTrans, RollbackTrans, Savepoint };

    // The n-th operation (1-based, counted from now) fails.
    void failAt(int n, const vb::ErrInfo& error, Op only = Op::Any) { failRange(n, n, error, only); }
    // Operations first..last (inclusive) fail.
    void failRange(int first, int last, const vb::ErrInfo& error, Op only = Op::Any);
    // Every operation from the n-th on fails, until clear().
    void failFrom(int n, const vb::ErrInfo& error, Op only = Op::Any) { failRange(n, -1, error, only); }
    void clear();
    bool armed() const { return !rules_.isEmpty(); }
    // Operations that failed through this plan since it was created or cleared.
    int failures() const { return failures_; }

    // Errors as the providers report them.
    static vb::ErrInfo lostConnection();     // native 11, 0x80004005, "08S01"
    static vb::ErrInfo timeout();            // 0x80040E31, "HYT00"
    static vb::ErrInfo duplicateKey(const QString& table = QStringLiteral("T"));   // native 2627
    static bool isLostConnection(const vb::ErrInfo& error);

    // Called by the connection before each operation: the error it must fail with, if any.
    std::optional<vb::ErrInfo> next(Op op);

private:
    struct Rule {
        Op only = Op::Any;
        int seen = 0;       // operations counted so far by this rule
        int first = 1;
        int last = 1;       // -1 = no end
        vb::ErrInfo error;
    };
    QVector<Rule> rules_;
    int failures_ = 0;
};

} // namespace ado
