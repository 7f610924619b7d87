// The lock file QSerialPort keeps for a serial device while it holds it:
// LCK..<device> (its path without "/dev/", each "/" made "_") in the first
// lock folder of its list that this user may read and where the file is or
// may be written (/var/lock on most systems: a shared folder, sticky and open
// to all). Its content names the program that holds it: the process number
// on the first line, then (written by Qt) the program's name, the machine's,
// the machine's id and the boot's id; other programs write the number alone.
//
// QSerialPort removes the file of a program that ended only where this user
// may: never another account's file in the sticky lock folder. What is left
// there is looked at here, to tell a live holder from one that is gone.
//
// Every account may write in that folder, so what is at a name there is
// only looked at: never followed (a link), never waited on (a FIFO, which
// a reader waits on for a writer), never read past its first 4 KB. What
// is not a plain file, or is larger than any lock file (kCerrojoMaximo), is
// no program's lock file and holds nothing.
//
// Which files hold the port. A lock file is its program's own: the account
// that wrote it is the one the program runs as. So a file naming a running
// process holds the port only when that process runs as the file's account
// (as the account that started it, or the one it acts as), or when root
// wrote it; one naming a process of another account (process 1 in a file
// anybody left there, in Qt's form or as the number alone that uucp-style
// programs write) holds nothing. Where the system hides the process's
// accounts, the file is taken at its word. Whatever holds the port is named
// to the user: the program, its process and its account; a file held locked
// by a program it does not name, the file and its account.
#pragma once

#include <QString>
#include <QtGlobal>
#include <sys/types.h>

namespace comandera {

// The lock file of `dispositivo`, as QSerialPort names it; empty when no
// lock folder serves.
QString ArchivoDeCerrojo(const QString& dispositivo);

struct Cerrojo {
    enum class Estado {
        Ninguno,      // no file at its name
        Vivo,         // a running program holds it
        Abandonado,   // its program ended, or it is not that program's: it holds nothing
        Ilegible,     // this user cannot read it: whose it is cannot be told
        Reciente,     // it names no program yet, and is only seconds old
        NoEsCerrojo,  // no program's lock file (not a plain file, or larger than one): it holds nothing
    };
    Estado estado = Estado::Ninguno;
    QString ruta;
    uid_t dueno = 0;     // the account of the file
    pid_t proceso = 0;   // with Vivo: the running program that holds it (0: not known)
    QString programa;    // with Vivo: the holder's program name, when known
    QString cuenta;      // with Vivo: the holder's account, when known

    // Whether the port may be taken past it: nothing at its name, or what is
    // there holds nothing.
    bool libre() const
    {
        return estado == Estado::Ninguno || estado == Estado::Abandonado || estado == Estado::NoEsCerrojo;
    }
};

// The largest lock file: what programs write in one is a line or five.
constexpr qint64 kCerrojoMaximo = 4096;

// How long a lock file that names no program is taken as being written:
// older than that, it was left (QLockFile's own stale time).
constexpr int kCerrojoSinDuenoMs = 30000;

// What the file at `ruta` says about its holder. A running program that
// holds the file locked (flock, as QLockFile keeps it), or whose process
// still runs with the program's name the file gives, as the file's account,
// is live; a process that is gone, one of an earlier boot, a number now used
// by another program, or a process of another account leaves the file
// abandoned.
Cerrojo ExaminaCerrojo(const QString& ruta);

// Whether QSerialPort's lock could wait on what is at the lock file `ruta`
// or at the name it takes while it removes a file left behind
// (`ruta`.rmlock), which it reads as a lock file, whole: something there that
// is not a plain file (a FIFO, or a link to one, waits for a writer), or a
// file larger than any lock file (a file of holes of many gigabytes is read
// for minutes, into memory).
bool HayAlgoQueNoEsCerrojo(const QString& ruta);

// The account's name, or its number when it has none.
QString NombreDeCuenta(uid_t uid);

} // namespace comandera
