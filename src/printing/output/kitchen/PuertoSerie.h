// The serial port of the kitchen and bar printers.
//
// The ticket needs four operations: choose the port by its number (COMn),
// open it (9600 baud, 8 data bits, no parity, 1 stop bit, no flow control),
// write bytes, and close it once every byte has left. The port number maps
// to a device through the section [PuertosSerie] of HQ742vt.INI
// ("COM3=/dev/ttyUSB0"); a port without an entry is /dev/ttyS{n-1}.
//
// Writing never waits: the driver takes what fits and the rest waits for the
// close, which lets the window system's events through while it waits, within
// its bound (setEsperaSalidaMs, setVelocidadSalida).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace comandera {

class PuertoSerie {
public:
    virtual ~PuertoSerie() = default;
    virtual void setPuerto(int numero) = 0;
    // False when the port cannot be opened (or no port number was set).
    virtual bool abre() = 0;
    // False when not every byte could be handed to the port.
    virtual bool escribe(const QByteArray& bytes) = 0;
    // Waits until the bytes written have left the port, then closes it; false
    // when they could not all leave (what had not left is dropped). Closing a
    // closed port does nothing.
    virtual bool cierra() = 0;
    // What went wrong last, in Spanish, for the user: what happened to the
    // printer or the port, naming both; the system's text only in
    // parentheses.
    virtual QString error() const = 0;
};

// The device of port COMn.
QString DispositivoDePuerto(int numero);

// How long closing waits for the bytes still to send: what they take at the
// port's speed (9600 baud, 8N1: 960 bytes a second) plus a margin of 10 s,
// and never more than the margin without a byte leaving. Tests lower both.
constexpr int kEsperaSalidaMs = 10000;
constexpr int kVelocidadSalida = 960;
void setEsperaSalidaMs(int ms);
void setVelocidadSalida(int bytesPorSegundo);

// The port over the device itself, opened and set as QSerialPort opens a
// serial port, exclusive (TIOCEXCL) and locked (flock) while it holds it,
// under a lock file of its own in the lock folder QSerialPort uses, made in
// Qt's form without following a link and without waiting on anything there
// (CerrojoPuerto.h). A running program whose lock file holds the port keeps
// it; what holds nothing there (a file whose program ended, something that
// is no lock file, the folder full or missing) lets the port go on, with or
// without its own file; where it made none, it looks at the lock folder once
// more once it holds the device. A lock file holds the port only when the
// running process it names runs as the file's account (or root wrote it): a
// file anybody left naming another account's process (process 1, say), in
// Qt's form or as the process number alone, holds nothing. What holds the
// port is told in error(): the program, its process and its account, or the
// lock file and its account. An exclusive mode no program holds (neither a
// lock file nor the device's own lock: left by a port killed while it held
// the line, and kept by the system while another program keeps the line
// open) is told as such, never as a port in use. The close puts back the
// line's own settings: those it found, or those a port killed while it held
// the line had found (LineaGuardada.h).
std::unique_ptr<PuertoSerie> PuertoDelSistema();

// Tests: called once the port holds the device (and its own lock file, where
// it made one), before it looks at the lock folder once more; nothing with an
// empty function.
void setAlTenerElDispositivo(std::function<void()> f);

// Where the ticket gets its port from; the system's by default. Tests put a
// recording port here and restore the default with an empty function.
using FabricaPuerto = std::function<std::unique_ptr<PuertoSerie>()>;
void setFabricaPuerto(FabricaPuerto fabrica);
std::unique_ptr<PuertoSerie> NuevoPuerto();

} // namespace comandera
