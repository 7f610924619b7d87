// The ticket through a real serial device: a pseudo-terminal stands for the
// printer's port, mapped to COM3 in HQ742vt.INI.
#include "ComanderaFixture.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "db/sqlite/DbSchema.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsIni.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"

namespace {

// Open descriptors of this process on the device.
int descriptoresSobre(const QString& dispositivo)
{
    int n = 0;
    for (const QFileInfo& f : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        n += f.symLinkTarget() == dispositivo ? 1 : 0;
    return n;
}

} // namespace

// Order 000100000042X with 5000 lines (about 170 KB of ticket): more than a
// terminal holds.
void ComanderaTest::PedidoLargo()
{
    sqlite3* db = dbschema::openDatabase(datos_.file("demo/DEMO.db"), false);
    dbschema::exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                       "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE) "
                       "SELECT 'PE', '000100000042X', 'Café con leche ' || i, 2, 1250.5 FROM n");
    sqlite3_close(db);
}

// A pseudo-terminal mapped to COM3 in HQ742vt.INI, opened through the real
// serial port: the printer's end is `maestro`.
void ComanderaTest::PuertoEnTerminal(int& maestro, int& esclavo, QString& dispositivo)
{
    char nombre[256] = {};
    ASSERT_EQ(::openpty(&maestro, &esclavo, nombre, nullptr, nullptr), 0);
    dispositivo = QString::fromLocal8Bit(nombre);
    testsupport::writeFile(app_.file("HQ742vt.INI"), "[PuertosSerie]\r\nCOM3=" + dispositivo.toLocal8Bit() + "\r\n");
    resetIni();
    comandera::setFabricaPuerto({});
}

TEST_F(ComanderaTest, ThroughAPseudoTerminalTheTicketArrivesWholeAt9600_8N1AndThePortCloses)
{
    Comandera r;
    r.pie = "Gracias";
    escribeComanderas({r});
    // A long order (about 170 KB of ticket): more than the terminal holds, so
    // the port stays open, waiting for the printer, while the printer looks
    // at the line settings.
    PedidoLargo();
    ASSERT_TRUE(imprime("PE", "000100000042X", "Comandera : COCINA"));
    const QByteArray esperado = puerto_.bytes();
    ASSERT_GT(esperado.size(), 150000);

    EXPECT_EQ(comandera::DispositivoDePuerto(3), "/dev/ttyS2");   // no entry in the INI file
    int maestro = -1, esclavo = -1;
    QString dispositivo;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, dispositivo));

    // The printer's side: the line settings while the port is open, then
    // everything that arrives.
    QByteArray recibido;
    termios linea{};
    int leida = -1;
    std::thread impresora([&] {
        ::usleep(300000);
        leida = ::tcgetattr(esclavo, &linea);
        for (int espera = 0; recibido.size() < esperado.size() && espera < 200;) {
            pollfd p{maestro, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) {
                ++espera;
                continue;
            }
            char buffer[512];
            const ssize_t n = ::read(maestro, buffer, sizeof buffer);
            if (n <= 0)
                break;
            recibido.append(buffer, int(n));
        }
    });
    const bool impreso = ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false);
    impresora.join();

    EXPECT_TRUE(impreso);
    EXPECT_EQ(recibido, esperado);
    ASSERT_EQ(leida, 0);
    EXPECT_EQ(::cfgetospeed(&linea), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&linea), speed_t(B9600));
    EXPECT_EQ(linea.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(linea.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(linea.c_iflag & (IXON | IXOFF), tcflag_t(0));
    EXPECT_EQ(linea.c_oflag & OPOST, tcflag_t(0));   // bytes go out untranslated
    // Only the test's own descriptor is left on the device: the port was closed.
    EXPECT_EQ(comandera::DispositivoDePuerto(3), dispositivo);
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
    ::close(maestro);
}

// A printer that stops taking bytes (its end of the line never read): the
// port waits for them within its time, then the ticket is reported as not
// sent (Abort on the error's box) and the port is closed; nothing waits for
// ever.
TEST_F(ComanderaTest, APrinterThatStopsReadingEndsTheTicketWithinItsWait)
{
    Comandera r;
    escribeComanderas({r});
    PedidoLargo();
    int maestro = -1, esclavo = -1;
    QString dispositivo;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, dispositivo));
    comandera::setEsperaSalidaMs(300);
    struct Restaura {
        ~Restaura() { comandera::setEsperaSalidaMs(10000); }
    } restaura;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) El puerto no terminó de enviar los datos a la impresora",
                        prompt::vbAbort);
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
    ::close(maestro);
}
