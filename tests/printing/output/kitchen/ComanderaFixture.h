// Fixture of the kitchen printer tests: a scratch application folder (for
// Comanderas.cfg and HQ742vt.INI) and data folder with a company database
// holding a restaurant order, a recording serial port and a fixed clock.
#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "printing/output/kitchen/Comanderas.h"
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

    testsupport::ScratchDir app_, datos_;
    QByteArray appAnterior_, datosAnterior_;
    RegistroPuerto puerto_;
};

// machine|user of this workstation, as the system gives them.
QString estaEstacion();
// ESC ! n, CR, ESC a m.
QByteArray modo(char n, char m);
// Text in the printer's code page and a line feed.
QByteArray linea(const QString& texto);
