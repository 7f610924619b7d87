// Reading the OLE DB style connection strings the suite builds
// ("PROVIDER=SQLOLEDB;Server=(sqlite)\demo;Database =DEMO;UId=..;Pwd=..;").
#pragma once

#include <QString>

#include "platform/ado/Engine.h"

namespace ado {

// Keys are matched without regard to case and to blanks around them; values
// are trimmed; a value may be quoted with " or ' to hold a ";" or blanks at its
// ends, the quote doubled inside it.
// Recognised keys: Provider; Server / Data Source / Address; Database /
// Initial Catalog; UId / User Id / User; Pwd / Password; Connect Timeout /
// Connection Timeout. defaultTimeout is used when the string names none.
ConnectionParams parseConnectionString(const QString& text, int defaultTimeout = 15);

// Value of one key (case-insensitive), empty when absent.
QString connectionStringValue(const QString& text, const QString& key);

// A value as it goes into a connection string so that the reader above gives
// it back unchanged: as it stands when it can, else between double quotes with
// the double quotes inside doubled. Every string the program builds from
// typed or stored values (server, database, user, password) uses it.
QString quoteConnectionValue(const QString& value);

// The embedded engine's data folder: KELO_DATADIR, else <application folder>/data
// where the application folder is KELO_APPDIR or the executable's folder.
QString embeddedDataFolder();

// True when the provider / server pair is served by the embedded engine.
bool isEmbeddedServer(const ConnectionParams& params);
bool isJetProvider(const QString& provider);

} // namespace ado
