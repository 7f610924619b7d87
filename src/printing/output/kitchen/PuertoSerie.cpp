#include "printing/output/kitchen/PuertoSerie.h"

#include <QDeadlineTimer>
#include <atomic>
#include <QSerialPort>
#include <QThread>
#include <sys/ioctl.h>
#include <termios.h>

#include "platform/suitelib/ClsIni.h"

namespace comandera {

namespace {

std::atomic<int> gEsperaSalidaMs{10000};

// Waits until the driver has sent what it was given, at most `ms` (a device
// that holds its output back, as one whose other end does not read, would
// keep tcdrain waiting for ever); false when the time ran out. A driver that
// does not tell how much it holds is taken at its word.
bool esperaVaciado(int fd, int ms)
{
    const QDeadlineTimer plazo(ms);
    for (;;) {
        int pendientes = 0;
        if (::ioctl(fd, TIOCOUTQ, &pendientes) != 0 || pendientes <= 0)
            return true;
        if (plazo.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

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
        // Out of the program's buffer, then out of the driver's, each within
        // its time.
        bool ok = true;
        while (ok && puerto_.bytesToWrite() > 0)
            ok = puerto_.waitForBytesWritten(gEsperaSalidaMs.load());
        if (ok && !esperaVaciado(puerto_.handle(), gEsperaSalidaMs.load()))
            ok = false;
        if (!ok)
            error_ = puerto_.error() == QSerialPort::NoError || puerto_.error() == QSerialPort::TimeoutError
                         ? QStringLiteral("El puerto no terminó de enviar los datos a la impresora")
                         : puerto_.errorString();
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

void setEsperaSalidaMs(int ms)
{
    gEsperaSalidaMs = ms;
}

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
