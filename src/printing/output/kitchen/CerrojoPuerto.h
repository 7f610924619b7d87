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
#pragma once

#include <QString>
#include <sys/types.h>

namespace comandera {

// The lock file of `dispositivo`, as QSerialPort names it; empty when no
// lock folder serves.
QString ArchivoDeCerrojo(const QString& dispositivo);

struct Cerrojo {
    enum class Estado {
        Ninguno,      // no file at its name
        Vivo,         // a running program holds it
        Abandonado,   // its program ended: it holds nothing
        Ilegible,     // this user cannot read it: whose it is cannot be told
        Reciente,     // it names no program yet, and is only seconds old
    };
    Estado estado = Estado::Ninguno;
    QString ruta;
    uid_t dueno = 0;     // the account of the file
    pid_t proceso = 0;   // the program it names (0: none); with Vivo, the running one
    QString programa;    // with Vivo: the holder's program name, when known
    QString cuenta;      // with Vivo: the holder's account, when known
};

// How long a lock file that names no program is taken as being written:
// older than that, it was left (QLockFile's own stale time).
constexpr int kCerrojoSinDuenoMs = 30000;

// What the file at `ruta` says about its holder. A running program that
// holds the file locked (flock, as QLockFile keeps it), or whose process
// still runs with the program's name the file gives, is live; a process that
// is gone, one of an earlier boot, or a number now used by another program
// leaves the file abandoned.
Cerrojo ExaminaCerrojo(const QString& ruta);

// The account's name, or its number when it has none.
QString NombreDeCuenta(uid_t uid);

} // namespace comandera
