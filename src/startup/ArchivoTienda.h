// What the start-up checks of the shop's file, on the embedded engine, before
// anybody signs in on it: a file that is empty, or that lacks the tables
// every program of the suite reads at its start (the settings, the users and
// the access record), is no shop. SQLite takes an empty file for an empty
// database and would answer every statement of the start-up with a missing
// table; the user gets one message instead, and the program ends.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class DB_Dll;

// The tables a shop cannot be without.
const QStringList& TablasDeLaTienda();

// Nothing when the connection's file is a shop (or the connection is not to
// an embedded file); otherwise the message for the user, naming the file and
// what it lacks.
std::optional<QString> ArchivoNoEsTienda(DB_Dll& db);
