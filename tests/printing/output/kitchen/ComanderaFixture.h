// Fixture of the kitchen printer tests: a scratch application folder (for
// Comanderas.cfg and HQ742vt.INI) and data folder with a company database
// holding a restaurant order, a recording serial port and a fixed clock.
#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <termios.h>
#include <thread>

#include "printing/output/kitchen/Comanderas.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/kitchen/PuertoSerie.h"
#include "support/TestSupport.h"

// What the recording port was asked to do.
struct RegistroPuerto {
    int numero = 0;
    bool abierto = false;
    bool cerrado = false;
    QList<QByteArray> escrituras;
    bool fallaAlAbrir = false;
    int fallaEscritura = 0;   // the n-th write fails (0: none)
    int creados = 0;
    QByteArray bytes() const { return escrituras.isEmpty() ? QByteArray() : QByteArray(escrituras.join()); }
};

class PuertoGrabador : public comandera::PuertoSerie {
public:
    explicit PuertoGrabador(RegistroPuerto& r) : r_(r) { ++r_.creados; }
    void setPuerto(int numero) override { r_.numero = numero; }
    bool abre() override { return r_.abierto = !r_.fallaAlAbrir; }
    bool escribe(const QByteArray& bytes) override
    {
        if (++escrituras_ == r_.fallaEscritura)
            return false;
        r_.escrituras << bytes;
        return true;
    }
    bool cierra() override
    {
        r_.cerrado = r_.abierto;
        r_.abierto = false;
        return true;
    }
    QString error() const override { return QStringLiteral("El dispositivo no responde"); }

private:
    RegistroPuerto& r_;
    int escrituras_ = 0;
};

// The box of a port that does not open, as the user reads it (the port
// named as the kitchen printers' file gives it, "COM3 "), the port's reason
// under its own words, a sentence ended by a full stop.
void EsperaCajaDePuertoCerrado(prompt::ScriptedPrompt& sp, const QString& motivo);
// The line that box leaves in ZKERR.LOG, at the fixture's clock: the error
// and the answer, the box's only button (Aceptar).
QString LineaDePuertoCerrado(const QString& motivo);

// The printer's end of a pseudo-terminal takes the bytes as they come: no
// line editing, no echo back to the port. False when it could not be set.
bool ExtremoDeImpresora(int maestro);

// Whether two line settings are the same: modes, control characters and
// speeds.
::testing::AssertionResult MismaLinea(const termios& a, const termios& b);

// Sets the line of `esclavo` to settings of its own: `velocidad`, cooked
// (lines edited, echoed, output translated); returns them as the device
// keeps them.
termios Cocida(int esclavo, speed_t velocidad);

// The printer's end of the line (the pseudo-terminal's master), on a thread
// of its own: it reads up to `porTanda` bytes every `pausaMs` (0: as they
// come) and, with `cortaTras`, closes its end once it has that many. Once
// the print is over, termina() reads what is left as fast as it comes.
class Impresora {
public:
    struct Modo {
        int porTanda = 4096;
        int pausaMs = 0;
        qsizetype cortaTras = -1;
    };
    Impresora(int maestro, Modo modo) : maestro_(maestro), modo_(modo), hilo_([this] { lee(); }) {}
    ~Impresora() { termina(); }
    Impresora(const Impresora&) = delete;
    Impresora& operator=(const Impresora&) = delete;

    // Everything received; the thread has ended.
    const QByteArray& termina()
    {
        apura_ = true;
        if (hilo_.joinable())
            hilo_.join();
        return recibido_;
    }
    bool corto() const { return corto_; }

private:
    void lee();

    int maestro_;
    Modo modo_;
    QByteArray recibido_;
    std::atomic<bool> apura_{false};
    bool corto_ = false;
    std::thread hilo_;
};

// One record of Comanderas.cfg: fields in order, each padded to its width.
struct Comandera {
    QString clave;            // empty: this workstation
    QString impresora = QStringLiteral("COCINA");
    QString puerto = QStringLiteral("COM3");
    QString encabezado1Si = QStringLiteral("S"), encabezado1;
    QString encabezado2Si = QStringLiteral("S"), encabezado2;
    QString comprobanteSi = QStringLiteral("S"), nombreSi = QStringLiteral("S"), pieSi = QStringLiteral("S"), pie;
    QString dosLineas = QStringLiteral("N");
    QByteArray bytes() const;
};

class ComanderaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void escribeComanderas(const QList<Comandera>& registros, const QByteArray& cola = QByteArray());
    void ejecuta(const QStringList& sql);
    // Prints through the recording port.
    bool imprime(const QString& tc, const QString& id, const QString& destino, bool cocina = false, bool barra = false);
    // Through a real serial device (TerminalTest.cpp): a long order (each of
    // its lines 34 bytes of ticket), and a pseudo-terminal as the printer's
    // port.
    void PedidoLargo(int lineas = 5000);
    void PuertoEnTerminal(int& maestro, int& esclavo, QString& dispositivo);
    // COM3 on `dispositivo`, through the real serial port.
    void PuertoEn(const QString& dispositivo);
    // What ZKERR.LOG of the temporary folder (TEMP) holds, its lines apart.
    QStringList zkerr() const;

    testsupport::ScratchDir app_, datos_, temp_;
    QByteArray appAnterior_, datosAnterior_, tempAnterior_;
    RegistroPuerto puerto_;
};

// machine|user of this workstation, as the system gives them.
QString estaEstacion();
// ESC ! n, CR, ESC a m.
QByteArray modo(char n, char m);
// Text in the printer's code page and a line feed.
QByteArray linea(const QString& texto);
