// The settings a serial line had before the kitchen port took it, kept where
// a port program killed while it holds the line leaves them for the next one.
//
// The port sets the line raw, 9600 8N1, and puts back at its close the
// settings it found. A program killed meanwhile (SIGKILL, a crash) puts
// nothing back: the line keeps the port's raw settings, and the next port
// would take those for the line's own and put them back, so that the line's
// real settings (4800 baud, cooked, say, for another program of the
// machine) were lost for good. So before it sets the line the port writes a
// record of both, the line's own settings and the ones it sets, in the
// user's folder of the printing's state (vb::CarpetaDeImpresion), and removes
// it once it has put the line's own back.
//
// The record is `linea-<major>-<minor>` (the device's numbers), a text of seven
// lines, each a key, a blank and its values in decimal:
//   linea-serie 2                                  (its form; another is not read)
//   ruta /dev/ttyUSB0                              (the device's path, for people)
//   dispositivo 188 0                              (the device's numbers)
//   nodo 0 5 1234                                  (the device file's file system and inode)
//   cambio 1717600000 123456789                    (the device file's change time: seconds, nanoseconds)
//   hallada iflag oflag cflag lflag line ispeed ospeed cc...   (the line's own: 7 + NCCS values)
//   puesta  iflag oflag cflag lflag line ispeed ospeed cc...   (what the port set)
// written under `<name>.nuevo` and renamed over the name, whole or not at
// all.
//
// A record found when the port opens the line is the line's own only when it
// was taken from that line and the line still has the settings the record
// says the port set: the port holds the device's lock by then, so the program
// that wrote it no longer holds the line, and left it as it set it. Taken
// from that line: of that device (numbers, file system and inode) and, for a
// pseudo-terminal, of that very terminal. A pseudo-terminal's number is used
// again by the next one made once it is closed, whose device file (on the
// system's file system of terminals, devpts) is made anew with the same
// inode number: only its change time, when it was made, tells one from the
// next. (A serial line's device file stays while the machine runs: its
// change time, which a change of its owner or mode moves, is not compared.)
// A line whose settings were changed since (by hand, by another program)
// keeps them. Anything else at the name is passed over: another form, another
// device or terminal, a damaged or unfinished text, a file larger than any
// record (4 KB), not a plain file (a FIFO, a link, a folder), not the
// user's; the port then takes the settings it finds, as it does where no
// record can be written (no cache folder, a full disk).
//
// The record is the user's: another account's program killed on the line
// leaves it for that account's next ticket, never for this user's (a folder
// every account writes would let any account put settings on a line it may
// not touch). That next ticket finds the port's raw settings still on the
// line, as this user's ticket left them, and puts back the line's own.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <termios.h>

namespace comandera {

// Whether two line settings are the same: modes, line discipline, control
// characters and speeds.
bool MismosAjustes(const termios& a, const termios& b);

// The record's file for the device at `dispositivo` (the device its path
// leads to); empty when there is no folder for it or the device cannot be
// looked at.
QString ArchivoDeLinea(const QString& dispositivo);

// The largest record.
constexpr qint64 kLineaMaxima = 4096;

// Whether the user's record of the line at `dispositivo`, taken from that
// very line, is there: a port that held the line ended without closing it
// (killed, crashed), and no port of this user has opened and closed the line
// since. Only looked at: nothing is made or changed.
bool QuedoRegistroDe(const QString& dispositivo);

class LineaGuardada {
public:
    LineaGuardada() = default;
    ~LineaGuardada() { suelta(); }
    LineaGuardada(const LineaGuardada&) = delete;
    LineaGuardada& operator=(const LineaGuardada&) = delete;

    // With the device `fd` (its path `dispositivo`) open and locked by the
    // port, and `actual` its settings now: the line's own settings, those of
    // the record left on it, or `actual`.
    termios propia(int fd, const QString& dispositivo, const termios& actual);
    // Keeps in the record `hallada`, the line's own, and `puesta`, what the
    // port sets. False where it could not: the port goes on without one.
    bool guarda(const termios& hallada, const termios& puesta);
    // The line has its own settings back: the record goes (the one written,
    // or the one found at the name, while the name still names it).
    void quita();
    // Lets go of the folder; the record stays (the line's own settings
    // could not be put back).
    void suelta();

private:
    int carpeta_ = -1;
    QByteArray nombre_;
    QByteArray ruta_;          // of the device, for the record
    struct stat datos_ {};     // the device file's
    dev_t escritoEn_ = 0;      // the record at the name, written or read (with escrito_); 0: none
    ino_t escrito_ = 0;
};

} // namespace comandera
