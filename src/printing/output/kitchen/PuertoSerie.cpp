#include "printing/output/kitchen/PuertoSerie.h"

#include <QSerialPort>
#include <termios.h>

#include "platform/suitelib/ClsIni.h"

namespace comandera {

namespace {

class PuertoQt : public PuertoSerie {
public:
    void setPuerto(int numero) override
    {
        numero_ = numero;
        puerto_.setPortName(DispositivoDePuerto(numero));
    }

    bool abre() override
    {
        if (numero_ < 1) {
            error_ = QStringLiteral("No se indicó el número de puerto");
            return false;
        }
        if (!puerto_.open(QIODevice::ReadWrite)) {
            error_ = puerto_.errorString();
            return false;
        }
        const bool ok = puerto_.setBaudRate(QSerialPort::Baud9600) && puerto_.setDataBits(QSerialPort::Data8)
                        && puerto_.setParity(QSerialPort::NoParity) && puerto_.setStopBits(QSerialPort::OneStop)
                        && puerto_.setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            error_ = puerto_.errorString();
            puerto_.close();
        }
        return ok;
    }

    bool escribe(const QByteArray& bytes) override
    {
        if (!puerto_.isOpen() || puerto_.write(bytes) != bytes.size()) {
            error_ = puerto_.isOpen() ? puerto_.errorString() : QStringLiteral("El puerto no está abierto");
            return false;
        }
        return true;
    }

    bool cierra() override
    {
        if (!puerto_.isOpen())
            return true;
        // Out of the program's buffer, then out of the driver's (tcdrain).
        bool ok = true;
        while (ok && puerto_.bytesToWrite() > 0)
            ok = puerto_.waitForBytesWritten(10000);
        if (ok && ::tcdrain(puerto_.handle()) != 0)
            ok = false;
        if (!ok)
            error_ = puerto_.errorString();
        puerto_.close();
        return ok;
    }

    QString error() const override { return error_; }

private:
    QSerialPort puerto_;
    int numero_ = 0;
    QString error_;
};

FabricaPuerto& fabrica()
{
    static FabricaPuerto f;
    return f;
}

} // namespace

QString DispositivoDePuerto(int numero)
{
    const QString porDefecto = QStringLiteral("/dev/ttyS%1").arg(numero - 1);
    return gIni().LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("PuertosSerie"),
                         QStringLiteral("COM%1").arg(numero), porDefecto);
}

std::unique_ptr<PuertoSerie> PuertoDelSistema()
{
    return std::make_unique<PuertoQt>();
}

void setFabricaPuerto(FabricaPuerto f)
{
    fabrica() = std::move(f);
}

std::unique_ptr<PuertoSerie> NuevoPuerto()
{
    return fabrica() ? fabrica()() : PuertoDelSistema();
}

} // namespace comandera
