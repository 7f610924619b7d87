// The lock file of a serial device, as Qt programs (QSerialPort, through
// QLockFile) and uucp-style programs keep it while they hold the device:
// LCK..<device> (its path without "/dev/", each "/" made "_") in the first
// lock folder of QSerialPort's list that this user may read and where the
// file is or may be written (/var/lock on most systems: a shared folder,
// sticky and open to all). Its content names the program that holds it: the
// process number on the first line, then (written by Qt) the program's name,
// the machine's, the machine's id and the boot's id; other programs write the
// number alone. Qt keeps it locked (flock) while it holds it.
//
// The kitchen port makes its own lock file there itself (CerrojoPropio), in
// Qt's form and locked as Qt keeps it, so that Qt programs and programs
// that honour lock files find the port in use; QSerialPort never touches
// the folder for it.
//
// Every account may write in that folder, so what is at a name there is
// only looked at: never followed (a link), never waited on (a FIFO, which
// a reader waits on for a writer), never read past its first 4 KB. What
// is not a plain file, or is larger than any lock file (kCerrojoMaximo), is
// no program's lock file and holds nothing. A program that ended leaves its
// file behind; only a file of this user's own account (or any, for root) is
// removed, and only while it still says its program ended; another account's
// stays.
//
// Which files hold the port. A lock file is its program's own: the account
// that wrote it is the one the program runs as. So a file naming a running
// process holds the port only when that process runs as the file's account
// (as the account that started it, or the one it acts as), or when root
// wrote it; one naming a process of another account (process 1 in a file
// anybody left there, in Qt's form or as the number alone that uucp-style
// programs write) holds nothing. Where the system hides the process's
// accounts, the file is taken at its word. A running program that holds the
// file locked, or whose process still runs with the program's name the file
// gives, is live; a process that is gone, one of an earlier boot, a number
// now used by another program leave the file abandoned, and so does a file
// naming no program once older than kCerrojoSinDuenoMs. A file this user
// may not read holds the port while a running program keeps it locked (the
// system's table of locks, which every account reads, tells that), or while
// a process of its account runs (or the system hides the processes, so that
// it cannot be told); unlocked, of an account that runs no process, it was
// left behind, as a file naming an ended process is. Whatever holds the
// port is named to the user: the program, its process and its account; a
// file held locked by a program it does not name, the file and its account;
// a file this user may not read, the file and whom to ask.
//
// That rule is kept in one place (Juzga, in CerrojoPuerto.cpp), over what
// was found at the name; what the system tells of processes, accounts and
// locks is read apart (TablasSistema.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <sys/types.h>

namespace comandera {

// The lock file of `dispositivo`, where QSerialPort would keep it (so that
// other Qt programs look at the same name); empty when no lock folder serves.
QString ArchivoDeCerrojo(const QString& dispositivo);

struct Cerrojo {
    enum class Estado {
        Ninguno,      // no file at its name
        Vivo,         // a running program holds it
        Abandonado,   // its program ended, or it is not that program's: it holds nothing
        Ilegible,     // this user cannot read it, and its account runs a process: whose it is cannot be told
        Reciente,     // it names no program yet, and is only seconds old
        NoEsCerrojo,  // no program's lock file (not a plain file, or larger than one): it holds nothing
    };
    Estado estado = Estado::Ninguno;
    QString ruta;
    uid_t dueno = 0;     // the account of the file
    pid_t proceso = 0;   // with Vivo: the running program that holds it (0: not known)
    QString programa;    // with Vivo: the holder's program name, when known
    QString cuenta;      // with Vivo: the holder's account, when known
    dev_t dispositivo = 0;   // the file looked at (with nodo): what a removal checks it still is
    ino_t nodo = 0;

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

// The lock file the port keeps while it holds the device. Every step on the
// folder goes through its handle, follows no link and waits for nothing.
class CerrojoPropio {
public:
    CerrojoPropio() = default;
    ~CerrojoPropio() { suelta(); }
    CerrojoPropio(const CerrojoPropio&) = delete;
    CerrojoPropio& operator=(const CerrojoPropio&) = delete;

    // Takes the name `ruta`: makes the file there (new, a plain file, locked,
    // then written). Where the name is taken, what is there is examined: a
    // running program holds it (returned, not libre()); a file whose program
    // ended that this user may remove is removed, and the file made once more
    // (once: the name taken again is left to its taker). Otherwise, or where
    // nothing can be made (no folder, not writable, full), the port goes on
    // without a lock file (hecho() false; libre() returned): the device's own
    // lock and exclusive mode keep it to one program.
    Cerrojo toma(const QString& ruta);
    // Whether the port's own file was made (and is held).
    bool hecho() const { return fd_ >= 0; }
    // What is at the name now, as toma() examines it.
    Cerrojo mira() const;
    // Removes the file made, only while the name still names it (what took
    // the name meanwhile is another's), and lets the folder go.
    void suelta();

private:
    enum class Creado { Si, Ocupado, No };
    Creado crea();
    void quitaPropio();

    QString ruta_;
    QByteArray nombre_;   // in the folder
    int carpeta_ = -1;
    int fd_ = -1;
    dev_t dispositivo_ = 0;
    ino_t nodo_ = 0;
};

} // namespace comandera
