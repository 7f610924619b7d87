// Fixture of the embedded-engine tests: a scratch data folder (KELO_DATADIR)
// with SQLite database files built by the test with plain SQLite statements.
#pragma once

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ado/Ado.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

namespace adotest {

// The connection string the suite builds for a SQL Server login.
QString sqlOleDb(const QString& server, const QString& database);

// Runs a function that must throw VbError and returns what it carried; a
// missing error fails the test.
template <class F>
vb::ErrInfo errorOf(F&& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.info();
    }
    ADD_FAILURE() << "no VbError was thrown";
    return vb::ErrInfo{};
}

// A client-side static snapshot of sql on conn.
ado::Recordset openSnapshot(const ado::Connection& conn, const QString& sql, int lock = ado::adLockReadOnly);

class EmbeddedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dataDir() const;
    // Creates <data folder>[/subFolder]/<name>.db holding what the SQLite script builds.
    QString createDb(const QString& name, const QString& sqliteScript, const QString& subFolder = QString());
    // Opens "(sqlite)" database DEMO (created by the test beforehand).
    ado::Connection openDemo();
    // One value read straight from a database file, past the layer under test.
    QVariant scalar(const QString& file, const QString& sql);

private:
    std::unique_ptr<testsupport::ScratchDir> dir_;
    QByteArray savedDataDir_;
    bool hadDataDir_ = false;
};

} // namespace adotest
