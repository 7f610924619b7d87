// Inside of a Connection, shared with Recordset (write-back, Open).
#pragma once

#include <QStringList>
#include <memory>

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"
#include "platform/ado/FaultPlan.h"
#include "platform/ado/StatementPause.h"
#include "platform/ado/StatementLog.h"

namespace ado {

struct Connection::Data {
    QString connectionString;
    QString provider;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    int cursorLocation = adUseServer;
    int isolationLevel = adXactReadCommitted;
    QString defaultDatabase;   // asked for before Open; the engine's once open
    std::unique_ptr<Engine> engine;
    Errors errors;
    StatementLog log;
    FaultPlan faults;
    bool lost = false;         // closed by a lost connection, not by Close
    bool transactionLost = false;   // ... while it held a transaction (see TransactionLost)
    bool sessionWork = false;       // see setSessionWork
    bool waitForLocks = true;       // see setWaitForLocks

    bool isOpen() const { return engine && engine->isOpen(); }
    // 3704 when the connection is closed.
    void requireOpen() const;
    // Runs one provider operation: runs the thread's pause between
    // operations when one is due (StatementPause), clears Errors, applies the
    // fault plan, and on failure records the error in Errors and rethrows it.
    template <class F>
    auto run(FaultPlan::Op op, F&& f) -> decltype(f());
    void fail(const vb::VbError& e);
    void dropEngine();
    // The session is gone: the engine is dropped, and an open transaction
    // is remembered as lost.
    void loseSession();
    // An error the engine gives when its session is gone (SQL state 08...,
    // native 11).
    static bool sessionGone(const vb::ErrInfo& e);
    // A savepoint operation: checks the name, the connection and the transaction.
    template <class F>
    void savepointOperation(const QString& name, F&& f);
};

struct ConnectionAccess {
    static Connection::Data& of(const Connection& c) { return *c.d; }
};

template <class F>
auto Connection::Data::run(FaultPlan::Op op, F&& f) -> decltype(f())
{
    StatementPause::beforeOperation();
    errors.Clear();
    if (faults.armed()) {
        if (auto e = faults.next(op)) {
            vb::VbError err(*e);
            if (FaultPlan::isLostConnection(*e) && engine)
                loseSession();
            fail(err);
            throw err;
        }
    }
    try {
        return f();
    } catch (const vb::VbError& e) {
        // A transaction cannot go on in a session that is gone.
        if (engine && engine->inTransaction() && sessionGone(e.info()))
            loseSession();
        fail(e);
        throw;
    }
}

} // namespace ado
