// Schema of the embedded database: the scripts of the three kinds of database
// the program reaches (the company's main database, the statistics database
// and the group company's database), their version, and the functions that
// create, apply and migrate them. Tests build their fixtures with these.
#pragma once

#include <QString>
#include <optional>

struct sqlite3;

namespace dbschema {

enum class Kind {
    Main,        // a company database of the suite (DEMO.db)
    Statistics,  // the statistics database beside it (ZK_PLOMVARUNEBO.db)
    Group,       // the group company's database: a company schema plus its own objects
};

// Version written by this build into SCHEMA_VERSION; raise it with every
// change of a script and add the step that brings an older database up to it.
inline constexpr int kSchemaVersion = 5;

// Name of the statistics database the start-up opens beside the main one.
inline constexpr const char* kStatisticsDbName = "ZK_PLOMVARUNEBO";

// "main", "statistics", "group": the KIND of the version row.
QString kindName(Kind kind);

// The DDL applied for a kind, as one text: the main kind is main.sql and the
// extensions ext_*.sql; the group kind the same followed by group.sql.
QString script(Kind kind);

// Applies the kind's script to an empty database and records the version.
// Registers the engine's SQL functions and collation on the connection first.
// Throws vb::VbError when a statement fails (the database is left unchanged:
// the script runs in one transaction).
void applySchema(sqlite3* db, Kind kind);

// Opens (creating) the file, applies the schema and closes it. Refuses an
// existing file.
void createDatabase(const QString& path, Kind kind);

// The version recorded for the kind, 0 when the database has none.
int schemaVersion(sqlite3* db, Kind kind);

// Brings a database to kSchemaVersion: an empty database gets the whole
// script; an older one gets the steps from its version on, in one
// transaction that holds the database's write lock from its start (a second
// program migrating the same file at the same time waits, then finds it
// current and does nothing). Refuses a database written by a newer build.
// Returns the version found before migrating. A step that builds an index
// over a large table takes seconds: the program runs it on a thread of its
// own while it shows a notice (src/startup/ActualizaEsquema.cpp).
int migrate(sqlite3* db, Kind kind);

// The kind of database its SCHEMA_VERSION records (main before group before
// statistics when it records several); nullopt for a database that records
// none (one these scripts did not make).
std::optional<Kind> recordedKind(sqlite3* db);

// Opens a database file for direct writing (with the engine's functions and
// collation registered); throws vb::VbError when it cannot. The caller closes
// it with sqlite3_close.
sqlite3* openDatabase(const QString& path, bool create);

// Runs SQL text (one or more statements) on a connection; throws vb::VbError
// with the engine's message when a statement fails.
void exec(sqlite3* db, const QString& sql);

} // namespace dbschema
