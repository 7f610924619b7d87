/*
 * Points the ODBC driver manager at a scratch odbcinst.ini before the tests run, then gives each
 * test a scratch folder and a freshly written HQ742vt.INI. The global environment finds the SQLite
 * driver, writes two driver entries and sets the variables; its folder stays in a static that
 * later calls read. OdbcTest::SetUp() settles KELO_APPDIR before it calls writeIni(), because the
 * INI's path is worked out from that variable on every call.
 */
#include "odbc_fixture.h"

#include <QDirIterator>
#include <QProcess>
#include <sqlite3.h>

namespace odbctest {

namespace {

// Null until DriverEnvironment::SetUp() fills it through the returned reference, so readers test
// it first. The static lives to the end of the process, and the folder with it.
std::unique_ptr<QTemporaryDir>& sysIniDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Registers the driver before any test runs (and so before any ODBC call:
// the driver manager reads ODBCSYSINI once).
class DriverEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString library = sqliteOdbcLibrary();
        ASSERT_FALSE(library.isEmpty()) << "libsqlite3odbc.so not found (Debian package libsqliteodbc)";
        // Must come before the second entry is written: missingDriverLibrary() builds its path
        // from this folder and gives an empty string while the pointer is null.
        sysIniDir() = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(sysIniDir()->isValid());
        QFile ini(sysIniDir()->filePath(QStringLiteral("odbcinst.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[%1]\nDescription=SQLite 3 for the tests\nDriver=%2\n").arg(QLatin1String(kDriverName), library).toUtf8());
        ini.write(QStringLiteral("[%1]\nDescription=A driver whose library is not there\nDriver=%2\n")
                      .arg(QLatin1String(kDriverWithoutLibrary), missingDriverLibrary())
                      .toUtf8());
        ini.close();
        qputenv("ODBCSYSINI", sysIniDir()->path().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        // No odbc.ini is written there, so the data sources of the user running the tests stay out
        // of play.
        qputenv("ODBCINI", sysIniDir()->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
};

// The initialiser runs before main(), early enough for RUN_ALL_TESTS(). GoogleTest owns the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new DriverEnvironment);

} // namespace

QString sqliteOdbcLibrary()
{
    // Worked out once per process; an empty result is kept too, so a failed search is not
    // repeated.
    static const QString found = [] {
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("libsqliteodbc")});
        // False when dpkg cannot be started or takes over ten seconds; the folder search below
        // then takes over.
        if (dpkg.waitForFinished(10000)) {
            const QStringList lines = QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                if (line.trimmed().endsWith(QLatin1String("/libsqlite3odbc.so")) && QFile::exists(line.trimmed()))
                    return line.trimmed();
            }
        }
        // Not a Debian system: look where the libraries of ODBC drivers usually lie.
        for (const QString& root : {QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/lib64")}) {
            QDirIterator it(root, {QStringLiteral("libsqlite3odbc.so")}, QDir::Files, QDirIterator::Subdirectories);
            if (it.hasNext())
                return it.next();
        }
        return QString();
    }();
    return found;
}

QString missingDriverLibrary()
{
    return sysIniDir() ? QDir(sysIniDir()->path()).filePath(QStringLiteral("falta/libkelofalta.so")) : QString();
}

QString odbcSysIniFolder()
{
    return sysIniDir() ? sysIniDir()->path() : QString();
}

QString applicationFolder()
{
    return qEnvironmentVariable("KELO_APPDIR");
}

void writeIni(const QStringList& odbcLines)
{
    QFile ini(QDir(applicationFolder()).filePath(QStringLiteral("HQ742vt.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[KeloGestion]\r\nPathSistema=C:\\Kelo\r\n");
    // With the single line A=1 this appends "[ODBC]\r\nA=1\r\n".
    if (!odbcLines.isEmpty())
        text += QStringLiteral("[ODBC]\r\n") + odbcLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    ini.write(text.toLatin1());
}

void removeIni()
{
    QFile::remove(QDir(applicationFolder()).filePath(QStringLiteral("HQ742vt.INI")));
}

QString createDatabase(const QString& folder, const QString& name, const QString& schemaSql)
{
    const QString path = QDir(folder).filePath(name);
    sqlite3* db = nullptr;
    // EXPECT, not ASSERT: a fatal assertion needs a function returning void.
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // SQLite puts off creating the file until something is written, so opening alone would leave
    // nothing on disk.
    if (!schemaSql.isEmpty()) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, schemaSql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
    } else {
        // An empty file is still a database; make sure it exists on disk.
        sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return path;
}

QString sqlOleDbString(const QString& databaseFile, const QString& password)
{
    // Both values go in by one arg() call, so a "%2" inside the path is not taken for the
    // password's place.
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=localhost;Database =%1;UId=a;Pwd=%2;").arg(databaseFile, password);
}

void OdbcTest::SetUp()
{
    ASSERT_FALSE(odbcSysIniFolder().isEmpty());
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    if (applicationFolder().isEmpty()) {
        // No application folder given to the test program: one of our own,
        // for this test only.
        ownAppDir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(ownAppDir_->isValid());
        qputenv("KELO_APPDIR", ownAppDir_->path().toLocal8Bit());
    }
    writeIni({QStringLiteral("OdbcDriverSqlServer=%1").arg(QLatin1String(kDriverName))});
}

void OdbcTest::TearDown()
{
    // Goes first, while KELO_APPDIR still leads to the file. The variable is then unset only if
    // SetUp() set it; a folder given from outside stays in force.
    removeIni();
    if (ownAppDir_) {
        qunsetenv("KELO_APPDIR");
        ownAppDir_.reset();
    }
}

} // namespace odbctest
