// The ODBC tests run against Debian's SQLite ODBC driver, registered by the
// test program itself under the name "KeloSQLite3" in an odbcinst.ini of a
// scratch folder (ODBCSYSINI), before the first ODBC call of the process.
// HQ742vt.INI of the application folder names it as the SQL Server driver.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace odbctest {

constexpr const char* kDriverName = "KeloSQLite3";
// Registered beside it: a driver whose library is not where odbcinst.ini
// says (missingDriverLibrary()).
constexpr const char* kDriverWithoutLibrary = "KeloSinBiblioteca";

// Path of libsqlite3odbc.so, found at run time (empty when not installed).
QString sqliteOdbcLibrary();

// The library odbcinst.ini names for kDriverWithoutLibrary: a file that is
// not there, in a folder that is not there either.
QString missingDriverLibrary();

// The scratch folder that holds odbcinst.ini (set up once per process).
QString odbcSysIniFolder();

// The application folder (KELO_APPDIR; OdbcTest gives each test a scratch
// one when the test program set none).
QString applicationFolder();

// Writes HQ742vt.INI in the application folder with these lines of [ODBC];
// an empty list writes the file without the section.
void writeIni(const QStringList& odbcLines);
void removeIni();

// Creates an empty SQLite database file (the driver would create a missing
// one, the tests never rely on that) and returns its path.
QString createDatabase(const QString& folder, const QString& name, const QString& schemaSql = QString());

// The SQLOLEDB-style connection string the suite builds, aimed at the file.
QString sqlOleDbString(const QString& databaseFile, const QString& password = QStringLiteral("b"));

// Base fixture: driver registered, HQ742vt.INI naming it, a scratch folder.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString scratch() const { return dir_->path(); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> ownAppDir_;
};

} // namespace odbctest
