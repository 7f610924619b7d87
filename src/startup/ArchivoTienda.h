// What the start-up checks of the shop's file, on the embedded engine, before
// anybody signs in on it: a file that is empty, that lacks a table or view the
// start-up or the stock card's first screen read (the settings, the users,
// the access record, tasks and menu, business unit, cash boxes, articles,
// warehouses, categories, brands, accounts, exchange rates, reasons and the
// stock views the card's first run reads), whose tables and views of those
// names lack a column read or written there, whose views cannot be read, or
// that has a view where the start-up writes rows, is no shop. SQLite takes
// an empty file for an empty database and would answer every statement of
// the start-up or the card with a missing table or column (in English); the
// user gets one message instead, and the program ends.
//
// The file's catalog is read twice in all (its objects, then the columns of
// the ones checked), whatever the number of objects. On SQL Server (ODBC)
// nothing is checked here: the suite's installer makes those shops, and the
// server names what it lacks itself.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class DB_Dll;

// A table or view a shop cannot be without, and the columns the start-up,
// the sign-in, the access record, the preloaded settings and the card's
// first screen use there.
struct TablaDeLaTienda {
    QString nombre;
    QStringList columnas;
    bool vista = false;     // a view in the shop's schema (how a missing one is named)
    bool seGraba = false;   // the start-up writes rows into it: a view will not do
};
const QVector<TablaDeLaTienda>& TablasDeLaTienda();

// Nothing when the file is a shop (or cannot be read now: another program
// holds it, say, which is told where it is met); otherwise the message for
// the user, naming the file and what it lacks.
std::optional<QString> ArchivoNoEsTienda(const QString& archivo);
// The same for the file of the connection; nothing when the connection is
// not to an embedded file.
std::optional<QString> ArchivoNoEsTienda(DB_Dll& db);

// The file of an open connection to an embedded database; empty for any
// other connection (SQL Server, a closed one).
QString ArchivoEmbebido(DB_Dll& db);

// The message for a file that is no shop of the suite: "El archivo <file> no
// es una base de datos de KELO GESTION: <porque>."
QString MensajeNoEsTienda(const QString& archivo, const QString& porque);

// The names of the tables and views of an embedded database file, in upper
// case, read from its catalog on a read-only handle of its own (nothing shows
// in a connection's statement log). Nothing when the file cannot be read now
// (another program holds it, say), which is told where it is met.
std::optional<QSet<QString>> ObjetosDelArchivo(const QString& archivo);
