// Inside of a Connection, shared with Recordset (write-back, Open).
#pragma once

#include <QStringList>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/Engine.h"
#include "platform/ado/FaultPlan.h"
#include "platform/ado/StatementPause.h"
#include "platform/ado/StatementLog.h"

namespace ado {

struct Connection::Data {
    Data();
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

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
    // In the list of the process's connections (AbandonTransactions), with
    // the thread that made it: linked through themselves, so that making
    // one allocates nothing more.
    Data* previous = nullptr;
    Data* next = nullptr;
    std::thread::id thread;
    static Data* first;
    static std::mutex listLock;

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
    } catch (const std::bad_alloc&) {
        // The memory ran out in the engine or here (a large result's store):
        // the operation failed, as any failure of it is told. What it took
        // is given back by now.
        const vb::VbError e(outOfMemory());
        fail(e);
        throw e;
    }
}

} // namespace ado
