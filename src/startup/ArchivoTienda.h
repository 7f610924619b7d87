// What the start-up checks of the shop's file, on the embedded engine, before
// anybody signs in on it: a file that is empty, that lacks the tables every
// program of the suite reads at its start (the settings, the users and the
// access record), or whose tables of those names lack the columns the
// start-up reads and writes there, is no shop. SQLite takes an empty file for
// an empty database and would answer every statement of the start-up with a
// missing table or column; the user gets one message instead, and the
// program ends.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class DB_Dll;

// A table a shop cannot be without, and the columns the start-up, the
// sign-in, the access record and the preloaded settings use there.
struct TablaDeLaTienda {
    QString nombre;
    QStringList columnas;
};
const QVector<TablaDeLaTienda>& TablasDeLaTienda();

// Nothing when the file is a shop (or cannot be read now: another program
// holds it, say, which is told where it is met); otherwise the message for
// the user, naming the file and what it lacks.
std::optional<QString> ArchivoNoEsTienda(const QString& archivo);
// The same for the file of the connection; nothing when the connection is
// not to an embedded file.
std::optional<QString> ArchivoNoEsTienda(DB_Dll& db);
