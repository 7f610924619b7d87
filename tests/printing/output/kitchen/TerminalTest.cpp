// The ticket through a real serial device: a pseudo-terminal stands for the
// printer's port, mapped to COM3 in HQ742vt.INI.
#include "ComanderaFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "db/sqlite/DbSchema.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsIni.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"
#include "printing/output/kitchen/LineaGuardada.h"
#include "support/Fifo.h"
#include "support/ProcesosHijos.h"

namespace {

// Open descriptors of this process on the device (also once its name is
// gone, as a terminal's when its other end closed).
int descriptoresSobre(const QString& dispositivo)
{
    int n = 0;
    for (const QFileInfo& f : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        char destino[4096];
        const ssize_t largo = ::readlink(QFile::encodeName(f.filePath()).constData(), destino, sizeof destino);
        const QString d = largo > 0 ? QFile::decodeName(QByteArray(destino, int(largo))) : QString();
        n += d == dispositivo || d == dispositivo + QStringLiteral(" (deleted)") ? 1 : 0;
    }
    return n;
}

// Whether the text names no error of the system outside parentheses (the
// system's English texts, "Input/output error", "Inappropriate ioctl for
// device" ...).
::testing::AssertionResult SinTextoDelSistema(const QString& texto)
{
    QString fuera;
    int nivel = 0;
    for (const QChar c : texto) {
        if (c == QLatin1Char('('))
            ++nivel;
        else if (c == QLatin1Char(')'))
            nivel = std::max(0, nivel - 1);
        else if (nivel == 0)
            fuera += c;
    }
    for (int e = 1; e < 134; ++e) {
        const QString sistema = QString::fromLocal8Bit(::strerror(e));
        if (!sistema.startsWith(QLatin1String("Unknown error")) && fuera.contains(sistema, Qt::CaseInsensitive))
            return ::testing::AssertionFailure() << "\"" << sistema.toStdString() << "\" in: " << texto.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// How many bytes a pseudo-terminal takes before its printer end reads: a
// ticket longer than that keeps the port waiting for the printer.
qsizetype CapacidadDeTerminal()
{
    int maestro = -1, esclavo = -1;
    if (::openpty(&maestro, &esclavo, nullptr, nullptr, nullptr) != 0)
        return -1;
    ExtremoDeImpresora(maestro);
    termios t{};
    ::tcgetattr(esclavo, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(esclavo, TCSANOW, &t);
    ::fcntl(esclavo, F_SETFL, ::fcntl(esclavo, F_GETFL) | O_NONBLOCK);
    const QByteArray tanda(1024, 'x');
    qsizetype total = 0;
    for (ssize_t n; (n = ::write(esclavo, tanda.constData(), size_t(tanda.size()))) > 0;)
        total += n;
    ::close(esclavo);
    ::close(maestro);
    return total;
}

// A slow printer: about 4 KB a second. A terminal makes room for the port 2 KB
// at a time, so the port sees bytes leave about every half second: the margin
// of the waits in front of it is ten times that, so that a loaded machine,
// slower to read, is not taken for a printer that stopped.
constexpr Impresora::Modo kLenta{.porTanda = 400, .pausaMs = 100};
constexpr int kMargenLenta = 5000;

// The name of the test that runs, for a run of its own.
QString EstaPrueba()
{
    const ::testing::TestInfo* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(prueba->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(prueba->name());
}

// The device a run of the test prints a ticket on, killed while it holds it.
constexpr char kMatado[] = "KELO_PRUEBA_TICKET_MATADO";

} // namespace

// Order 000100000042X with that many lines (5000: about 170 KB of ticket,
// more than a terminal holds).
void ComanderaTest::PedidoLargo(int lineas)
{
    sqlite3* db = dbschema::openDatabase(datos_.file("demo/DEMO.db"), false);
    dbschema::exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE) "
                                      "SELECT 'PE', '000100000042X', 'Café con leche ' || i, 2, 1250.5 FROM n")
                           .arg(lineas));
    sqlite3_close(db);
}

// A pseudo-terminal mapped to COM3 in HQ742vt.INI, opened through the real
// serial port: the printer's end is `maestro`.
void ComanderaTest::PuertoEnTerminal(int& maestro, int& esclavo, QString& dispositivo)
{
    char nombre[256] = {};
    ASSERT_EQ(::openpty(&maestro, &esclavo, nombre, nullptr, nullptr), 0);
    ASSERT_TRUE(ExtremoDeImpresora(maestro));
    dispositivo = QString::fromLocal8Bit(nombre);
    PuertoEn(dispositivo);
}

void ComanderaTest::PuertoEn(const QString& dispositivo)
{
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
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) La impresora dejó de recibir datos: el puerto COM3 ("
                            + dispositivo + ") no terminó de enviarle la comanda",
                        prompt::vbAbort);
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
    ::close(maestro);
}

// The printer's end of the line closes mid-ticket: the error report says so
// in Spanish (never the system's "Input/output error"), at once, and the
// port is closed.
TEST_F(ComanderaTest, APrinterWhoseLineIsCutMidTicketIsToldInSpanish)
{
    escribeComanderas({Comandera()});
    PedidoLargo();
    int maestro = -1, esclavo = -1;
    QString dispositivo;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, dispositivo));
    Impresora impresora(maestro, {.cortaTras = 4096});
    QElapsedTimer reloj;
    reloj.start();
    {
        prompt::ScriptedPrompt sp;
        const QString texto = "Ha ocurrido el Siguiente Error (57) La impresora se desconectó del puerto COM3 ("
                              + dispositivo + "): la comanda no salió completa";
        sp.expectMsgBox(texto, prompt::vbAbort, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                        QStringLiteral(" - ImprimeEnComandera Aviso al operador!!! - 2 "));
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
        for (const QString& t : sp.messages())
            EXPECT_TRUE(SinTextoDelSistema(t));
    }
    EXPECT_LT(reloj.elapsed(), comandera::kEsperaSalidaMs / 2);   // not the wait of a printer that stopped
    impresora.termina();
    EXPECT_TRUE(impresora.corto());
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
}

// A printer that takes the bytes, but more slowly than the port sends them:
// the close waits no longer than what the ticket needs at the port's speed
// (lowered here) plus its margin, then the ticket is reported as not sent;
// meanwhile the window system's events go through.
TEST_F(ComanderaTest, ASlowPrinterEndsTheCloseWithinItsBoundAndEventsGoThrough)
{
    escribeComanderas({Comandera()});
    const qsizetype capacidad = CapacidadDeTerminal();
    ASSERT_GT(capacidad, 0);
    // About 120 KB more than the terminal holds: 30 s at 4 KB/s.
    PedidoLargo(int((capacidad + 120000) / 34));
    int maestro = -1, esclavo = -1;
    QString dispositivo;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, dispositivo));
    // A port taken to send 100 KB a second: the margin and 1.2 s.
    comandera::setEsperaSalidaMs(kMargenLenta);
    comandera::setVelocidadSalida(100000);
    int pulsos = 0;
    QTimer pulso;
    QObject::connect(&pulso, &QTimer::timeout, [&] { ++pulsos; });
    pulso.start(20);
    Impresora impresora(maestro, kLenta);
    QElapsedTimer reloj;
    reloj.start();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) La impresora recibe los datos demasiado despacio: la "
                        "comanda no terminó de salir por el puerto COM3 ("
                            + dispositivo + ") en el tiempo que tarda a 9600 baudios",
                        prompt::vbAbort);
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
        for (const QString& t : sp.messages())
            EXPECT_TRUE(SinTextoDelSistema(t));
    }
    const qint64 tardo = reloj.elapsed();
    pulso.stop();
    EXPECT_LT(tardo, kMargenLenta + 10000);   // the 30 s the printer needs were not waited
    EXPECT_GT(pulsos, 5);   // the timer fired while the close waited
    const QByteArray recibido = impresora.termina();
    EXPECT_LT(recibido.size(), capacidad + 60000);   // what did not go out was dropped, not sent later
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
    ::close(maestro);
}

// The same slow printer with a ticket that fits the wait at the port's own
// speed: the whole ticket goes out. A window closed while the port waits
// closes (the events go through), and the ticket is not cut by it.
TEST_F(ComanderaTest, ATicketThatFitsTheWaitGoesOutWholeToASlowPrinter)
{
    Comandera r;
    r.pie = "Gracias";
    escribeComanderas({r});
    const qsizetype capacidad = CapacidadDeTerminal();
    ASSERT_GT(capacidad, 0);
    // About 12 KB more than the terminal holds when nobody reads (with a
    // reader it takes a few more): the port waits for the printer a few
    // seconds, and what is left takes less at 4 KB/s than at 960 bytes a
    // second.
    PedidoLargo(int((capacidad + 12000) / 34));
    ASSERT_TRUE(imprime("PE", "000100000042X", "Comandera : COCINA"));
    const QByteArray esperado = puerto_.bytes();
    ASSERT_GT(esperado.size(), capacidad);
    int maestro = -1, esclavo = -1;
    QString dispositivo;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, dispositivo));
    comandera::setEsperaSalidaMs(kMargenLenta);

    QWidget ventana;
    ventana.show();
    int pulsos = 0;
    QTimer pulso;
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        if (++pulsos == 3)
            ventana.close();
    });
    pulso.start(20);
    Impresora impresora(maestro, kLenta);
    const bool impreso = ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false);
    pulso.stop();
    EXPECT_TRUE(impreso);
    EXPECT_GE(pulsos, 3);
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_EQ(impresora.termina(), esperado);
    EXPECT_EQ(descriptoresSobre(dispositivo), 1);
    ::close(esclavo);
    ::close(maestro);
}

// Every port that does not open says why in Spanish, naming the port and its
// device, and leaves nothing open on it; the ticket's box keeps its own
// words and adds the reason under them.
TEST_F(ComanderaTest, EachPortThatDoesNotOpenSaysWhyInSpanish)
{
    int maestro = -1, esclavo = -1;
    QString terminal;
    ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro, esclavo, terminal));
    auto ocupado = comandera::PuertoDelSistema();
    ocupado->setPuerto(3);
    ASSERT_TRUE(ocupado->abre()) << ocupado->error().toStdString();

    const QString fifo = app_.file("fifo");
    ASSERT_TRUE(testsupport::creaFifo(fifo));
    const QString cerrado = app_.file("cerrado");
    testsupport::writeFile(cerrado, "");
    ASSERT_EQ(::chmod(QFile::encodeName(cerrado).constData(), 0), 0);
    struct Caso {
        const char* nombre;
        QString dispositivo;
        QString esperado;   // %1: the port and its device
        bool comoOtroUsuario = false;
    } casos[] = {
        {"sin dispositivo", app_.file("ttyUSB9"),
         "No existe el puerto %1 en este equipo: la impresora no está conectada o el puerto está mal configurado"},
        {"archivo comun", app_.file("HQ742vt.INI"), "El dispositivo del puerto %1 no es un puerto serie"},
        {"carpeta", app_.path(), "El dispositivo del puerto %1 no es un puerto serie"},
        {"fifo", fifo, "El dispositivo del puerto %1 no es un puerto serie"},
        {"dispositivo que no es terminal", "/dev/null", "El dispositivo del puerto %1 no es un puerto serie"},
        {"sin permiso", cerrado, "No tiene permiso para usar el puerto %1", true},
        {"en uso", terminal, "El puerto %1 está en uso por otro programa o por otra impresión"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        testsupport::writeFile(app_.file("HQ742vt.INI"), "[PuertosSerie]\r\nCOM3=" + c.dispositivo.toLocal8Bit() + "\r\n");
        resetIni();
        const int antes = descriptoresSobre(c.dispositivo);
        auto puerto = comandera::PuertoDelSistema();
        puerto->setPuerto(3);
        // As root every file opens: the device is opened as another user.
        const bool otro = c.comoOtroUsuario && ::geteuid() == 0;
        if (otro)
            ::setfsuid(65534);
        const bool abrio = testsupport::sinEsperarAqui(fifo, [&] { return puerto->abre(); });
        if (otro)
            ::setfsuid(0);
        EXPECT_FALSE(abrio);
        EXPECT_EQ(puerto->error(), QString(c.esperado).arg("COM3 (" + c.dispositivo + ")"));
        EXPECT_TRUE(SinTextoDelSistema(puerto->error()));
        EXPECT_EQ(descriptoresSobre(c.dispositivo), antes);
    }

    // The ticket on the port in use: its box, the port's reason under it.
    Comandera r;
    escribeComanderas({r});
    {
        prompt::ScriptedPrompt sp;
        EsperaCajaDePuertoCerrado(sp, QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra "
                                                     "impresión")
                                          .arg(terminal));
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
    }
    // Once the other closes, the port opens.
    EXPECT_TRUE(ocupado->cierra());
    auto luego = comandera::PuertoDelSistema();
    luego->setPuerto(3);
    EXPECT_TRUE(luego->abre()) << luego->error().toStdString();
    EXPECT_TRUE(luego->cierra());
    EXPECT_EQ(descriptoresSobre(terminal), 1);
    ::close(esclavo);
    ::close(maestro);
}

// A pseudo-terminal at 4800 baud, cooked (the line's own settings), that a
// ticket held when it was killed (SIGKILL, in a run of the test of its own)
// once its port had set it raw at 9600 (`dejada_`): what it left, its record
// of the line (`registro_`, `delMatado_`) in the user's state of the test's
// own (shared by the test and the run it starts), and the ticket as the
// recording port takes it (`ticket_`).
class TicketMatado : public ComanderaTest {
protected:
    void SetUp() override
    {
        ComanderaTest::SetUp();
        escribeComanderas({Comandera()});
        if ((esLaCorridaMatada_ = CorridaMatada()))
            return;
        ASSERT_TRUE(imprime("PE", "000100000042X", "Comandera : COCINA"));
        ticket_ = puerto_.bytes();
        estado_.emplace("XDG_CACHE_HOME", cache_.path());
        ASSERT_NO_FATAL_FAILURE(PuertoEnTerminal(maestro_, esclavo_, dispositivo_));
        propia_ = Cocida(esclavo_, B4800);
        ASSERT_NO_FATAL_FAILURE(MataTicket());
        ASSERT_EQ(::tcgetattr(esclavo_, &dejada_), 0);
        ASSERT_FALSE(MismaLinea(dejada_, propia_));
        registro_ = comandera::ArchivoDeLinea(dispositivo_);
        ASSERT_TRUE(registro_.startsWith(cache_.path() + QStringLiteral("/kelo-impresion/"))) << registro_.toStdString();
        delMatado_ = testsupport::readFile(registro_);
        ASSERT_FALSE(delMatado_.isEmpty());
    }
    void TearDown() override
    {
        for (const int fd : {esclavo_, maestro_})
            if (fd >= 0)
                ::close(fd);
        estado_.reset();
        ComanderaTest::TearDown();
    }

private:
    // In the run of the test that is killed (kMatado names the device): a
    // long ticket there, waiting for a printer that never reads; true in
    // that run, which ends there.
    bool CorridaMatada()
    {
        const QString linea = qEnvironmentVariable(kMatado);
        if (linea.isEmpty())
            return false;
        PedidoLargo();
        PuertoEn(linea);
        comandera::setEsperaSalidaMs(300000);
        ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false);
        ADD_FAILURE() << "the ticket was to be killed while it held the port";
        return true;
    }

    // That run, on the terminal, killed (SIGKILL) once its port has set the
    // line (raw, 9600); what it sent is dropped from the line.
    void MataTicket()
    {
        auto matado = testsupport::ArrancaPrueba(EstaPrueba(), {{QString::fromLatin1(kMatado), dispositivo_}});
        // Until the killed ticket's port has set the line (raw, 9600).
        termios ahora{};
        const QDeadlineTimer plazo(60000);
        bool puesta = false;
        while (!puesta && !plazo.hasExpired() && matado->state() != QProcess::NotRunning) {
            matado->waitForFinished(10);
            puesta = ::tcgetattr(esclavo_, &ahora) == 0 && ::cfgetospeed(&ahora) == speed_t(B9600)
                     && !(ahora.c_lflag & ICANON);
        }
        ASSERT_TRUE(puesta) << matado->readAll().toStdString();
        matado->kill();
        ASSERT_TRUE(matado->waitForFinished(30000));
        // What the killed ticket sent goes; the line stays as it left it
        // (exclusive too: this test, root, opens it all the same).
        ::tcflush(esclavo_, TCIOFLUSH);
        ::fcntl(maestro_, F_SETFL, ::fcntl(maestro_, F_GETFL) | O_NONBLOCK);
        for (char b[4096]; ::read(maestro_, b, sizeof b) > 0;) {
        }
        ::fcntl(maestro_, F_SETFL, ::fcntl(maestro_, F_GETFL) & ~O_NONBLOCK);
    }

protected:
    bool esLaCorridaMatada_ = false;
    QByteArray ticket_;
    testsupport::ScratchDir cache_;
    std::optional<testsupport::EnvScope> estado_;
    int maestro_ = -1;
    int esclavo_ = -1;
    QString dispositivo_;
    termios propia_{};
    termios dejada_{};
    QString registro_;
    QByteArray delMatado_;
};

// A ticket killed (SIGKILL) while it holds the port cannot put back the
// line's settings: the next ticket finds the port's own (raw, 9600) on the
// line. It puts back the settings the line had before the killed one took it
// (4800 baud, cooked), not those.
TEST_F(TicketMatado, ALineLeftByAKilledTicketGetsItsOwnSettingsBackFromTheNextTicket)
{
    if (esLaCorridaMatada_)
        return;
    // Its lines (form, path, device, device file, the device file's change
    // time, the line's own settings, those the port set), each changed by a
    // case.
    const QList<QByteArray> lineas = delMatado_.chopped(1).split('\n');
    ASSERT_EQ(lineas.size(), 7) << delMatado_.toStdString();
    auto conLinea = [&](int i, const QByteArray& linea) {
        QList<QByteArray> otras = lineas;
        otras[i] = linea;
        return otras.join('\n') + '\n';
    };
    auto conValor = [&](int i, int valor, const QByteArray& nuevo) {
        QList<QByteArray> partes = lineas.at(i).split(' ');
        partes[valor] = nuevo;
        return conLinea(i, partes.join(' '));
    };
    QList<QByteArray> anteriores = lineas;
    anteriores[0] = "linea-serie 1";
    anteriores.removeAt(4);
    const QByteArray formaAnterior = anteriores.join('\n') + '\n';
    const QList<QByteArray> dispositivoDelMatado = lineas.at(2).split(' ');
    const QByteArray otroNodo = QByteArray::number(lineas.at(3).split(' ').last().toULongLong() + 1);
    const QByteArray otroCambio = QByteArray::number(lineas.at(4).split(' ').last().toULongLong() + 1);
    auto escribe = [&](const QByteArray& texto) {
        return [&, texto](const QString& ruta) { ASSERT_TRUE(testsupport::writeFile(ruta, texto)); };
    };
    // Another program's settings on the line since the kill: 2400 baud, cooked.
    termios otra = propia_;
    ::cfsetispeed(&otra, B2400);
    ::cfsetospeed(&otra, B2400);

    struct Caso {
        const char* nombre;
        std::function<void(const QString& ruta)> pon;   // what is at the record's name
        bool suya;             // the line gets its own settings back; else it keeps those it has
        bool queda = false;    // what was at the name stays
        bool raiz = false;     // made as root only
    } casos[] = {
        {"the killed ticket's record, as it left it", [](const QString&) {}, true},
        {"the line set by another program since", [&](const QString& ruta) {
             ASSERT_TRUE(testsupport::writeFile(ruta, delMatado_));
             ASSERT_EQ(::tcsetattr(esclavo_, TCSANOW, &otra), 0);
         }, false},
        {"another device's", escribe(conValor(2, 2, QByteArray::number(dispositivoDelMatado.at(2).toInt() + 1))), false},
        {"another device file's", escribe(conValor(3, 3, otroNodo)), false},
        {"another terminal's of the same number (made at another time)", escribe(conValor(4, 2, otroCambio)), false},
        {"of the earlier form (six lines, no change time)", escribe(formaAnterior), false},
        {"of another form", escribe(conLinea(0, "linea-serie 3")), false},
        {"cut short", escribe(delMatado_.left(delMatado_.size() / 2)), false},
        {"without its last line feed", escribe(delMatado_.chopped(1)), false},
        {"a value that is no number", escribe(conValor(5, 1, "9x")), false},
        {"a control character out of range", escribe(conValor(5, 10, "256")), false},
        {"a speed that is none", escribe(conValor(5, 7, "4242")), false},
        {"a speed its modes do not carry", escribe(conValor(5, 7, QByteArray::number(B9600))), false},
        {"an extra value", escribe(conLinea(5, lineas.at(5) + " 0")), false},
        {"a change time that is no number", escribe(conValor(4, 1, "-1")), false},
        {"larger than a record", escribe(delMatado_ + QByteArray(5000, '\n')), false},
        {"a FIFO", [](const QString& ruta) { ASSERT_TRUE(testsupport::creaFifo(ruta)); }, false},
        {"a link to the record", [&](const QString& ruta) {
             const QString copia = cache_.file(QStringLiteral("copia"));
             ASSERT_TRUE(testsupport::writeFile(copia, delMatado_));
             ASSERT_TRUE(QFile::link(copia, ruta));
         }, false},
        {"another account's", [&](const QString& ruta) {
             ASSERT_TRUE(testsupport::writeFile(ruta, delMatado_));
             ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), 65534, 65534), 0);
         }, false, false, true},
        {"a folder", [](const QString& ruta) { ASSERT_TRUE(QDir().mkpath(ruta)); }, false, true},
    };
    for (const Caso& c : casos) {
        if (c.raiz && ::geteuid() != 0)
            continue;   // a file of another account is made by root
        SCOPED_TRACE(c.nombre);
        ASSERT_EQ(::tcsetattr(esclavo_, TCSANOW, &dejada_), 0);
        ASSERT_NO_FATAL_FAILURE(c.pon(registro_));
        termios antes{};
        ASSERT_EQ(::tcgetattr(esclavo_, &antes), 0);
        Impresora impresora(maestro_, {});
        EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_EQ(impresora.termina(), ticket_);
        termios despues{};
        ASSERT_EQ(::tcgetattr(esclavo_, &despues), 0);
        EXPECT_TRUE(MismaLinea(despues, c.suya ? propia_ : antes));
        // The port's own record went with the close; a folder stays.
        EXPECT_EQ(QFileInfo(registro_).isDir(), c.queda);
        EXPECT_EQ(QFileInfo(registro_).exists() || QFileInfo(registro_).isSymLink(), c.queda);
        QDir(registro_).removeRecursively();
        QFile::remove(registro_);
    }

    // Where no record can be kept (the user's cache folder cannot be made),
    // the ticket goes out, and the line keeps the settings it has.
    {
        const QString archivo = cache_.file(QStringLiteral("un-archivo"));
        ASSERT_TRUE(testsupport::writeFile(archivo, "x"));
        const testsupport::EnvScope sinCarpeta("XDG_CACHE_HOME", archivo + QStringLiteral("/cache"));
        ASSERT_EQ(::tcsetattr(esclavo_, TCSANOW, &propia_), 0);
        Impresora impresora(maestro_, {});
        EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_EQ(impresora.termina(), ticket_);
        termios despues{};
        ASSERT_EQ(::tcgetattr(esclavo_, &despues), 0);
        EXPECT_TRUE(MismaLinea(despues, propia_));
    }
}

// A pseudo-terminal's number is used again once it is closed: the killed
// ticket's record of its line (4800 baud, cooked) is not that of a new
// terminal of the same number, set by its own program as the killed ticket
// left the old one (raw, 9600). The next ticket leaves the new terminal as it
// found it, and the record goes.
TEST_F(TicketMatado, ARecordOfAClosedPseudoTerminalIsNotPutOnANewOneOfTheSameNumber)
{
    if (esLaCorridaMatada_)
        return;
    ::close(esclavo_);
    ::close(maestro_);
    esclavo_ = maestro_ = -1;

    // A new terminal of that number: the system gives the lowest number free,
    // so those below it are held until it comes; one taken meanwhile by
    // another program is waited for.
    const int numero = dispositivo_.section(QLatin1Char('/'), -1).toInt();
    struct Tomados {
        QList<int> fds;
        ~Tomados() { suelta(); }
        void suelta()
        {
            for (const int fd : std::as_const(fds))
                ::close(fd);
            fds.clear();
        }
    } tomados;
    QString nuevo;
    const QDeadlineTimer plazo(60000);
    while (nuevo != dispositivo_ && !plazo.hasExpired()) {
        char nombre[256] = {};
        ASSERT_EQ(::openpty(&maestro_, &esclavo_, nombre, nullptr, nullptr), 0);
        nuevo = QString::fromLocal8Bit(nombre);
        if (nuevo == dispositivo_)
            break;
        tomados.fds << maestro_ << esclavo_;
        maestro_ = esclavo_ = -1;
        if (nuevo.section(QLatin1Char('/'), -1).toInt() > numero) {
            tomados.suelta();
            QThread::msleep(20);
        }
    }
    tomados.suelta();
    ASSERT_EQ(nuevo, dispositivo_);
    ASSERT_TRUE(ExtremoDeImpresora(maestro_));
    ASSERT_EQ(comandera::ArchivoDeLinea(dispositivo_), registro_);
    // Its program sets it raw at 9600, as the killed ticket left the old one.
    ASSERT_EQ(::tcsetattr(esclavo_, TCSANOW, &dejada_), 0);
    termios antes{};
    ASSERT_EQ(::tcgetattr(esclavo_, &antes), 0);
    ASSERT_TRUE(MismaLinea(antes, dejada_));

    {
        Impresora impresora(maestro_, {});
        EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_EQ(impresora.termina(), ticket_);
    }
    termios despues{};
    ASSERT_EQ(::tcgetattr(esclavo_, &despues), 0);
    EXPECT_TRUE(MismaLinea(despues, antes));
    EXPECT_FALSE(MismaLinea(despues, propia_));
    EXPECT_FALSE(QFileInfo::exists(registro_));
}
