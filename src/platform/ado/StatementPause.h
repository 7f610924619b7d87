// A long work made of many statements (a voucher's print data, one row at a
// time) keeps its window alive between them, and inside the long ones.
#pragma once

#include <QElapsedTimer>
#include <functional>

#include "platform/vb/DelHilo.h"

namespace ado {

// While one lives, every operation a connection begins on the thread that
// made it (a statement, a recordset's open, a write-back, a transaction's
// begin or end) first runs `pause` when `intervalMs` milliseconds have gone
// by since the pause last ran (or since this was made): a window lets its
// pending events through there, between two statements. An engine that can
// (the embedded one, from SQLite's progress handler) also runs it from inside
// a statement that takes longer than that, refusing meanwhile every other use
// of the connection the statement runs on. The innermost one counts; the
// pause is not run again from inside itself (an operation it begins runs
// without it). `pause` must not leave a statement of the work waiting on
// anything of the user's: a message box there would hold whatever the work
// holds (its transaction) meanwhile, and must begin nothing on the
// connection. An exception it throws comes out of the operation, which then
// does not run (or, from inside a statement, stops it).
class StatementPause : public vb::DelHilo<StatementPause> {
public:
    explicit StatementPause(std::function<void()> pause, int intervalMs = 40);

    // Run by the connections before each operation.
    static void beforeOperation();
    // Whether the pause of the thread would run now (from inside a
    // statement, the engine then refuses other uses of the connection and
    // runs beforeOperation()).
    static bool due();

private:
    std::function<void()> pause_;
    int intervalMs_;
    QElapsedTimer since_;
};

} // namespace ado
