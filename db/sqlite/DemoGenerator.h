// Builds a believable shop on the embedded engine: the demo server layout
// (main, statistics and group databases) with articles, warehouses, a year of
// stock movements, open orders, quotes, work and production orders,
// reservations on the group database, users, tasks, configuration, exchange
// rates, business units and cash boxes. Deterministic for a seed and a last
// day; with a large size it builds the benchmark databases.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

namespace dbschema {

struct DemoOptions {
    QString dataFolder;                 // the engine's data folder
    // "small" (tests), "demo" (the default shop), "large" (benchmarks:
    // 1,000,000 movements over 20,000 articles, article 1 with 100,000), or a
    // number of stock movements.
    QString size = QStringLiteral("demo");
    quint64 seed = 1;
    QDate until;                        // last day of movements; invalid = today
    bool force = false;                 // replace existing databases
    // The password cipher for TA_USUARIOS.Password; unset = encipherPassword.
    std::function<QString(const QString&)> encodePassword;
};

struct DemoSummary {
    QString mainPath;
    QString statisticsPath;
    QString groupPath;
    int articles = 0;        // rows of V_MA_ARTICULOS in the main database
    long long movements = 0; // rows of MV_STOCK in the main database
    int vouchers = 0;        // voucher headers (sales, stock, purchases, orders)
    int reservations = 0;    // rows of V_MV_RESERVAS in the group database
    QString hotArticle;      // stored code of the article with the most movements
    long long hotMovements = 0;
};

// Server folder and database names of the demo layout.
inline constexpr const char* kDemoServer = "(sqlite)\\demo";     // sub-folder demo/
inline constexpr const char* kDemoDbName = "DEMO";
inline constexpr const char* kGroupServer = "(sqlite)\\grupo";   // sub-folder grupo/
inline constexpr const char* kGroupDbName = "GRUPO";
inline constexpr const char* kDemoUser = "ANA";
inline constexpr const char* kDemoPassword = "ana";

// What the subsystems' demo content sees. Each writer reads what the
// generator already wrote (articles, movements, vouchers) and adds its own
// rows; files it creates go into createdFiles so a failure removes them.
struct DemoContext {
    const DemoOptions& options;
    DemoSummary& summary;
    QDate from;              // first day of movements
    QDate until;             // last day of movements
    QStringList createdFiles;
};

// The subsystems' demo writers, called in this order on the main database
// after its articles and movements are written (inside its load transaction
// being closed: each writer runs its own BEGIN/COMMIT), each in its own file.
namespace demo {
void writeVouchers(sqlite3* main, DemoContext& ctx);     // DemoVouchers.cpp: voucher headers and items
void writeReceipts(sqlite3* main, DemoContext& ctx);     // DemoReceipts.cpp: receipts and payments
void writeReports(sqlite3* main, DemoContext& ctx);      // DemoReports.cpp: report files and voucher printers
// Called last, once the main, statistics and group databases are closed:
// the point-of-sale databases and what replication needs around them.
void writeReplication(DemoContext& ctx);                 // DemoReplication.cpp
} // namespace demo

// Builds the databases; throws vb::VbError on failure or when a database
// exists and force is not set (nothing is written then).
DemoSummary generateDemo(const DemoOptions& options);

// The suite's password cipher (the utility library's Encripta and
// Desencripta, with the key of the application folder's INI file, or the
// built-in one) as the generator applies it to TA_USUARIOS.Password.
QString encipherPassword(const QString& plain);
QString decipherPassword(const QString& stored);

// The fixed-width stored form of a code: a code of digits only is
// right-aligned with leading blanks in the width; any other code is kept
// trimmed, as the suite stores it.
QString storedCode(const QString& code, int width);

} // namespace dbschema
