// The embedded shop brought up to this build's schema when the program
// connects to it.
//
// Once the start-up has opened the shared connection on an embedded
// database, ActualizaEsquemaBase runs the schema's migration
// (dbschema::migrate) on the file when its SCHEMA_VERSION records an older
// version than this build's: on a connection of its own and on a thread of
// its own, in one transaction, so that nothing changes unless every step
// does. A step that builds the indexes of a large shop takes seconds: once
// the migration has run for kMsAntesDelAviso (half a second), the notice
// window (showing the start-up's notice) says that the database is being
// brought up to date, and is drawn again about every kMsEntreAvisos, letting
// the window's events through, until the work ends. Another program holding
// the file (writing it, or reading it: a reader keeps the migration from
// being committed) is waited for, but the waits of the whole migration
// together never pass kMsEsperaMaxima (a minute) from its start: past it,
// every lock the migration still needs is refused at once, and it fails.
//
// A database this build did not make (no SCHEMA_VERSION), one that is
// current or newer, and connections to SQL Server are left alone. A migration
// that fails (a file that cannot be written, another program holding it for
// too long) leaves the database as it was; the failure is shown once (OK
// only) and written to ZKERR.LOG by ReportaError, and the program goes on
// with the database as it is: the next start tries again.
#pragma once

class DB_Dll;

inline constexpr int kMsAntesDelAviso = 500;
inline constexpr int kMsEntreAvisos = 100;
inline constexpr int kMsEsperaMaxima = 60000;

// True when the notice window's lines were changed (the caller shows its own
// again). msAntesDelAviso: how long the migration runs before the notice;
// msEsperaMaxima: how long from its start it may wait for other programs.
bool ActualizaEsquemaBase(DB_Dll& db, int msAntesDelAviso = kMsAntesDelAviso, int msEsperaMaxima = kMsEsperaMaxima);
