/*
 * Gives each test its own folder of SQLite files and points KELO_DATADIR at it, so that the engine
 * under test works on files the test has just built. SetUp has to run before the rest, since the
 * folder path comes from the scratch folder it makes. Files are written and read back here with
 * plain SQLite calls, so a fault in the data layer cannot hide in the preparation or the check.
 */
#include "ado_fixture.h"

#include <QDir>
#include <sqlite3.h>

namespace adotest {

// The database name also serves as user and password.
QString sqlOleDb(const QString& server, const QString& database)
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=") + server + QStringLiteral(";Database =") + database
        + QStringLiteral(";UId=") + database + QStringLiteral(";Pwd=") + database + QStringLiteral(";Connect Timeout=5;");
}

// The cursor location is set before Open, as it decides how the rows are fetched.
ado::Recordset openSnapshot(const ado::Connection& conn, const QString& sql, int lock)
{
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(sql, conn, ado::adOpenStatic, lock);
    return rs;
}

void EmbeddedTest::SetUp()
{
    dir_ = std::make_unique<testsupport::ScratchDir>();
    // Whether the variable existed is kept apart from its value, so that TearDown can unset it and
    // not leave it empty.
    hadDataDir_ = qEnvironmentVariableIsSet("KELO_DATADIR");
    savedDataDir_ = qgetenv("KELO_DATADIR");
    QDir().mkpath(dataDir());
    qputenv("KELO_DATADIR", dataDir().toLocal8Bit());
}

void EmbeddedTest::TearDown()
{
    if (hadDataDir_)
        qputenv("KELO_DATADIR", savedDataDir_);
    else
        qunsetenv("KELO_DATADIR");
    dir_.reset();
}

QString EmbeddedTest::dataDir() const
{
    return dir_->path() + QStringLiteral("/data");
}

QString EmbeddedTest::createDb(const QString& name, const QString& script, const QString& subFolder)
{
    const QString folder = subFolder.isEmpty() ? dataDir() : dataDir() + QLatin1Char('/') + subFolder;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".db");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* msg = nullptr;
    // Setting user_version writes the file header even when the script is empty, so the result is
    // a real database and not a file of zero bytes.
    const QByteArray sql = (QStringLiteral("PRAGMA user_version = 1;") + script).toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
    return path;
}

ado::Connection EmbeddedTest::openDemo()
{
    ado::Connection c;
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
    return c;
}

QVariant EmbeddedTest::scalar(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QVariant v;
    // A query that gives no row fails the test just as a wrong one does; an SQL NULL is no failure
    // and comes back as an invalid QVariant.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: v = qlonglong(sqlite3_column_int64(st, 0)); break;
        case SQLITE_FLOAT: v = sqlite3_column_double(st, 0); break;
        case SQLITE_NULL: break;
        default: v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); break;
        }
    } else {
        ADD_FAILURE() << "cannot read " << sql.toStdString() << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

} // namespace adotest
