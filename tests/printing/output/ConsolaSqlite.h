// Another program working on the shop's database file at the same time: the
// sqlite3 command-line program, a process of its own, fed statements on its
// input. It takes a lock when made (a write transaction, the whole file, or
// an open read) and keeps it until it commits, lets go or ends.
#pragma once

#include <QProcess>
#include <QString>

class ConsolaSqlite {
public:
    // Escritura: BEGIN IMMEDIATE (nobody else writes); Exclusivo: BEGIN
    // EXCLUSIVE (nobody else reads or writes); Lectura: a read transaction
    // left open (nobody else can commit a write).
    enum Bloqueo { Escritura, Exclusivo, Lectura };
    // Waits `esperaMs` for a lock of ours before it gives up on one of its statements.
    ConsolaSqlite(const QString& archivo, Bloqueo bloqueo, int esperaMs = 1000);
    ~ConsolaSqlite();
    ConsolaSqlite(const ConsolaSqlite&) = delete;
    ConsolaSqlite& operator=(const ConsolaSqlite&) = delete;

    // Runs statements inside its transaction; false when one failed.
    bool ejecuta(const QString& sentencias);
    // Commits its work: false when the commit could not get the file (its
    // transaction then stays open).
    bool confirma();
    // Lets go of its lock and of everything it did not commit, and ends.
    void libera();

private:
    // Sends the statements followed by a mark and waits for it; false when
    // the program wrote an error meanwhile.
    bool envia(const QString& sentencias);

    QProcess p_;
    int marca_ = 0;
};
