// The port's lock file (LCK..<device> in the system's shared lock folder,
// sticky and open to all) of a program that ended or still runs, of the
// printing user's account or of another (daemon's). The ticket is printed by
// an ordinary user (nobody) in a run of this test of its own (through
// setpriv), on a pseudo-terminal of its own whose printer end this test
// (root) reads.
#include "ComanderaFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pty.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"
#include "support/ProcesosHijos.h"

namespace {

// What a run of the test in a process of its own does, and with what.
constexpr char kPapel[] = "KELO_PRUEBA_PAPEL";         // "imprime", or "tiene": holds the port until told
constexpr char kTerminal[] = "KELO_PRUEBA_TERMINAL";   // the port's device
constexpr char kError[] = "KELO_PRUEBA_ERROR";         // the port's error to expect; none: the ticket goes out
constexpr char kSenales[] = "KELO_PRUEBA_SENALES";     // where the holder says it holds, and is told to let go

const testsupport::Usuario kNadie{65534, 65534};

QString NombreDeLaPrueba()
{
    const ::testing::TestInfo* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(prueba->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(prueba->name());
}

// The other account: daemon's.
bool OtraCuenta(testsupport::Usuario& u)
{
    const passwd* pw = ::getpwnam("daemon");
    if (!pw)
        return false;
    u = {unsigned(pw->pw_uid), unsigned(pw->pw_gid)};
    return true;
}

// A pseudo-terminal for the port that every account may open, and the lock
// file QSerialPort keeps for it; that file (and the one QLockFile makes to
// remove it) never stays behind.
class Terminal {
public:
    Terminal()
    {
        char nombre[256] = {};
        if (::openpty(&maestro_, &esclavo_, nombre, nullptr, nullptr) != 0)
            return;
        dispositivo_ = QString::fromLocal8Bit(nombre);
        ::chmod(nombre, 0666);
        cerrojo_ = QStringLiteral("/var/lock/LCK..") + dispositivo_.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        quitaCerrojos();
    }
    ~Terminal()
    {
        quitaCerrojos();
        if (esclavo_ >= 0)
            ::close(esclavo_);
        if (maestro_ >= 0)
            ::close(maestro_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool valida() const { return maestro_ >= 0; }
    int maestro() const { return maestro_; }
    int esclavo() const { return esclavo_; }
    const QString& dispositivo() const { return dispositivo_; }
    const QString& cerrojo() const { return cerrojo_; }
    QString enUso() const
    {
        return QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión").arg(dispositivo_);
    }

private:
    void quitaCerrojos() const
    {
        QFile::remove(cerrojo_);
        QDir().rmdir(cerrojo_);
        QFile::remove(cerrojo_ + QStringLiteral(".rmlock"));
    }

    int maestro_ = -1;
    int esclavo_ = -1;
    QString dispositivo_;
    QString cerrojo_;
};

// A lock file as the test makes it: its content, account, mode and age.
void EscribeCerrojo(const QString& ruta, const QByteArray& contenido, const testsupport::Usuario& u, mode_t modo = 0644,
                    int segundos = 0)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    const int fd = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << ruta.toStdString();
    EXPECT_EQ(::write(fd, contenido.constData(), size_t(contenido.size())), ssize_t(contenido.size()));
    EXPECT_EQ(::fchown(fd, u.uid, u.gid), 0);
    EXPECT_EQ(::fchmod(fd, modo), 0);
    if (segundos > 0) {
        timespec antes[2]{};
        ::clock_gettime(CLOCK_REALTIME, &antes[0]);
        antes[0].tv_sec -= segundos;
        antes[1] = antes[0];
        EXPECT_EQ(::futimens(fd, antes), 0);
    }
    ::close(fd);
}

// What Qt writes in it: process, program, machine, machine's id, boot.
QByteArray ContenidoQt(qint64 proceso, const QByteArray& programa, const QByteArray& arranque = QSysInfo::bootUniqueId())
{
    return QByteArray::number(proceso) + '\n' + programa + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
           + QSysInfo::machineUniqueId() + '\n' + arranque + '\n';
}

// The number of a process that has ended.
pid_t ProcesoTerminado()
{
    const pid_t hijo = ::fork();
    if (hijo == 0)
        ::_exit(0);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    return hijo;
}

// A program of the other account that runs (sleep), ended with the test.
class Durmiente {
public:
    explicit Durmiente(const testsupport::Usuario& u)
    {
        p_.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                 {QStringLiteral("--reuid=%1").arg(u.uid), QStringLiteral("--regid=%1").arg(u.gid),
                  QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("300")});
        // Until it is sleep (setpriv has run it in its place).
        const QDeadlineTimer plazo(30000);
        while (p_.waitForStarted() && !plazo.hasExpired()) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(p_.processId()));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep")
                break;
            QThread::msleep(5);
        }
    }
    ~Durmiente()
    {
        p_.kill();
        p_.waitForFinished();
    }
    qint64 proceso() const { return p_.processId(); }

private:
    QProcess p_;
};

} // namespace

class CerrojoDelPuerto : public ComanderaTest {
protected:
    void SetUp() override
    {
        ComanderaTest::SetUp();
        papel_ = qEnvironmentVariable(kPapel);
    }

    bool esHijo() const { return !papel_.isEmpty(); }

    // What a run of its own does.
    void comoHijo()
    {
        PuertoEn(qEnvironmentVariable(kTerminal));
        if (papel_ == QLatin1String("tiene"))
            tiene();
        else
            imprimeComoHijo();
    }

    // Holds the port (QSerialPort: its lock file, TIOCEXCL) until told.
    void tiene()
    {
        auto puerto = comandera::PuertoDelSistema();
        puerto->setPuerto(3);
        ASSERT_TRUE(puerto->abre()) << puerto->error().toStdString();
        const QString senales = qEnvironmentVariable(kSenales);
        testsupport::writeFile(senales + QStringLiteral("/tiene"), QByteArray());
        const QDeadlineTimer plazo(120000);
        while (!QFileInfo::exists(senales + QStringLiteral("/suelta")) && !plazo.hasExpired())
            QThread::msleep(5);
        EXPECT_TRUE(puerto->cierra()) << puerto->error().toStdString();
    }

    // The ticket, or the port's error and the ticket's box.
    void imprimeComoHijo()
    {
        escribeComanderas({Comandera()});
        const QString error = qEnvironmentVariable(kError);
        if (error.isEmpty()) {
            EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
            return;
        }
        auto puerto = comandera::PuertoDelSistema();
        puerto->setPuerto(3);
        EXPECT_FALSE(puerto->abre());
        EXPECT_EQ(puerto->error(), error);
        prompt::ScriptedPrompt sp;
        EsperaCajaDePuertoCerrado(sp);
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
    }

    // Whether it can run here; the other account in `otra`.
    bool preparado(testsupport::Usuario& otra)
    {
        if (!testsupport::PuedeCorrerComoOtroUsuario() || !OtraCuenta(otra)
            || !QFileInfo(QStringLiteral("/var/lock")).isDir())
            return false;
        carpeta_ = std::make_unique<testsupport::CarpetaParaOtroUsuario>();
        return carpeta_->valida();
    }

    QList<QPair<QString, QString>> entorno(const Terminal& t, const QString& papel) const
    {
        return {{QString::fromLatin1(kPapel), papel},
                {QString::fromLatin1(kTerminal), t.dispositivo()},
                {QStringLiteral("TMPDIR"), carpeta_->path()}};
    }

    // The port held by a run of this test as `u`, once it holds it.
    std::unique_ptr<QProcess> tenedor(const Terminal& t, const testsupport::Usuario& u, const QString& senales)
    {
        QDir().mkpath(senales);
        ::chmod(QFile::encodeName(senales).constData(), 01777);
        auto p = testsupport::ArrancaPrueba(
            NombreDeLaPrueba(), entorno(t, QStringLiteral("tiene")) << qMakePair(QString::fromLatin1(kSenales), senales),
            &u);
        const QDeadlineTimer plazo(60000);
        while (!QFileInfo::exists(senales + QStringLiteral("/tiene")) && p->state() != QProcess::NotRunning
               && !plazo.hasExpired())
            p->waitForFinished(5);
        EXPECT_TRUE(QFileInfo::exists(senales + QStringLiteral("/tiene"))) << p->readAll().toStdString();
        return p;
    }

    // The print by nobody on the terminal; what reached the printer.
    QByteArray imprimeComoNadie(const Terminal& t, const QString& error = QString())
    {
        Impresora impresora(t.maestro(), {});
        auto p = testsupport::ArrancaPrueba(
            NombreDeLaPrueba(), entorno(t, QStringLiteral("imprime")) << qMakePair(QString::fromLatin1(kError), error),
            &kNadie);
        testsupport::JuzgaHijo(*p, QDeadlineTimer(120000), QStringLiteral("the print"));
        return impresora.termina();
    }

    QString papel_;
    std::unique_ptr<testsupport::CarpetaParaOtroUsuario> carpeta_;
};

// A lock file whose program has ended keeps no one from the port: not
// another account's, which this user may not remove (the program killed in
// the middle of a ticket, a lock file of other programs' kind, an empty one
// left there long ago, one whose number now belongs to another program or
// was written before the machine started), nor the user's own, which goes.
// The ticket comes out whole.
TEST_F(CerrojoDelPuerto, ALockFileWhoseProgramEndedDoesNotKeepThePortRefused)
{
    if (esHijo())
        return comoHijo();
    testsupport::Usuario otra;
    if (!preparado(otra))
        GTEST_SKIP() << "runs programs as other users: needs root, setpriv, the account daemon and /var/lock";
    escribeComanderas({Comandera()});
    ASSERT_TRUE(imprime("PE", "000100000042X", "Comandera : COCINA"));
    const QByteArray ticket = puerto_.bytes();
    ASSERT_FALSE(ticket.isEmpty());
    const Durmiente durmiente(otra);

    struct Caso {
        const char* nombre;
        std::function<void(const Terminal&)> cerrojo;
        bool queda;   // the lock file is still there after the print (another account's)
    } casos[] = {
        {"killed mid-ticket",
         [&](const Terminal& t) {
             const QString senales = carpeta_->file(QStringLiteral("senales-matado"));
             auto p = tenedor(t, otra, senales);
             p->kill();
             p->waitForFinished();
             QDir(senales).removeRecursively();
             // A serial device is let go when its last program ends; a
             // pseudo-terminal stays exclusive while its printer end is open.
             ::ioctl(t.esclavo(), TIOCNXCL);
             struct stat datos {};
             ASSERT_EQ(::stat(QFile::encodeName(t.cerrojo()).constData(), &datos), 0);
             EXPECT_EQ(datos.st_uid, otra.uid);
         },
         true},
        {"process number alone",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(), QByteArray::number(ProcesoTerminado()).rightJustified(10, ' ') + '\n', otra);
         },
         true},
        {"empty, two minutes old", [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), "", otra, 0644, 120); }, true},
        {"number of another program now",
         [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), ContenidoQt(durmiente.proceso(), "fichastock"), otra); },
         true},
        {"a running process's number, written in an earlier boot",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(),
                            ContenidoQt(durmiente.proceso(), "sleep", "00000000-0000-0000-0000-000000000000"), otra);
         },
         true},
        {"the user's own",
         [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "test_kitchen"), kNadie); },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(ExtremoDeImpresora(t.maestro()));
        ASSERT_NO_FATAL_FAILURE(c.cerrojo(t));
        EXPECT_EQ(imprimeComoNadie(t), ticket);
        EXPECT_EQ(QFileInfo::exists(t.cerrojo()), c.queda);
        EXPECT_FALSE(QFileInfo::exists(t.cerrojo() + QStringLiteral(".rmlock")));
    }
}

// A lock file of a program that runs keeps the port in use, naming the
// program, its process and its account: the port held by a program of
// another account, or a lock file of one that runs and does not hold the
// device. One whose program cannot be told (this user may not read it, or
// it is being written) says where it is and whom to ask. Nothing is sent.
TEST_F(CerrojoDelPuerto, ALockFileOfARunningProgramKeepsThePortInUse)
{
    if (esHijo())
        return comoHijo();
    testsupport::Usuario otra;
    if (!preparado(otra))
        GTEST_SKIP() << "runs programs as other users: needs root, setpriv, the account daemon and /var/lock";
    const Durmiente durmiente(otra);
    const QString durmienteEsperado = QStringLiteral(": lo tiene el programa sleep (proceso %1) de la cuenta daemon")
                                          .arg(durmiente.proceso());

    {
        SCOPED_TRACE("held by a program of another account");
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(ExtremoDeImpresora(t.maestro()));
        const QString senales = carpeta_->file(QStringLiteral("senales-vivo"));
        auto p = tenedor(t, otra, senales);
        EXPECT_EQ(imprimeComoNadie(t, t.enUso()
                                          + QStringLiteral(": lo tiene el programa test_kitchen (proceso %1) de la "
                                                           "cuenta daemon")
                                                .arg(p->processId())),
                  QByteArray());
        testsupport::writeFile(senales + QStringLiteral("/suelta"), QByteArray());
        testsupport::JuzgaHijo(*p, QDeadlineTimer(60000), QStringLiteral("the holder"));
        EXPECT_FALSE(QFileInfo::exists(t.cerrojo()));
    }

    struct Caso {
        const char* nombre;
        QByteArray contenido;
        mode_t modo;
        QString esperado;   // %1: the terminal, %2: the lock file
    } casos[] = {
        {"a running program that does not hold the device", ContenidoQt(durmiente.proceso(), "sleep"), 0644,
         QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión") + durmienteEsperado},
        {"unreadable", ContenidoQt(ProcesoTerminado(), "fichastock"), 0600,
         QStringLiteral("El puerto COM3 (%1) está reservado por el archivo %2 de la cuenta daemon, que este usuario no "
                        "puede leer para saber si el programa que lo creó terminó: si ningún programa usa la impresora, "
                        "pida al administrador del equipo o a la cuenta daemon que borre ese archivo")},
        {"just made, still empty", QByteArray(), 0644,
         QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión: lo reserva el archivo "
                        "%2 de la cuenta daemon, que todavía no dice qué programa lo tiene")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(ExtremoDeImpresora(t.maestro()));
        ASSERT_NO_FATAL_FAILURE(EscribeCerrojo(t.cerrojo(), c.contenido, otra, c.modo));
        QString esperado = c.esperado;
        esperado.replace(QStringLiteral("%1"), t.dispositivo()).replace(QStringLiteral("%2"), t.cerrojo());
        EXPECT_EQ(imprimeComoNadie(t, esperado), QByteArray());
        EXPECT_TRUE(QFileInfo::exists(t.cerrojo()));
    }
}

// The device opened past a lock file left behind (here a folder at its name,
// made long ago, which QSerialPort cannot remove even for root) is opened as
// QSerialPort opens it: the port's line settings, exclusive (TIOCEXCL) and
// locked (flock), so that another port, even root's, finds it in use; the
// ticket goes out, and the close puts back the settings it found and lets
// the device go. A port that finds it held that way leaves it as exclusive as
// it was.
TEST_F(CerrojoDelPuerto, TheDeviceOpenedPastALockFileLeftBehindIsSetAndHeldAsQSerialPortHoldsIt)
{
    Terminal t;
    ASSERT_TRUE(t.valida());
    ASSERT_NO_FATAL_FAILURE(ExtremoDeImpresora(t.maestro()));
    if (::mkdir(QFile::encodeName(t.cerrojo()).constData(), 0755) != 0)
        GTEST_SKIP() << "needs to write in /var/lock";
    const timespec antes[2]{{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(t.cerrojo()).constData(), antes, 0), 0);
    // The line as the port finds it: 19200 baud, XON/XOFF (a pseudo-terminal
    // keeps 8 bits without parity whatever it is told).
    termios hallada{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &hallada), 0);
    ::cfsetspeed(&hallada, B19200);
    hallada.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(t.esclavo(), TCSANOW, &hallada), 0);
    PuertoEn(t.dispositivo());

    auto puerto = comandera::PuertoDelSistema();
    puerto->setPuerto(3);
    ASSERT_TRUE(puerto->abre()) << puerto->error().toStdString();
    termios linea{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &linea), 0);
    EXPECT_EQ(::cfgetospeed(&linea), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&linea), speed_t(B9600));
    EXPECT_EQ(linea.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(linea.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(linea.c_iflag & (IXON | IXOFF), tcflag_t(0));
    EXPECT_EQ(linea.c_oflag & OPOST, tcflag_t(0));
    int exclusivo = 0;
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    EXPECT_EQ(exclusivo, 1);
    EXPECT_NE(::flock(t.esclavo(), LOCK_EX | LOCK_NB), 0);

    // Another port, past the same lock file or once it is gone (then through
    // QSerialPort, which TIOCEXCL does not stop for root).
    for (const bool sinCerrojo : {false, true}) {
        SCOPED_TRACE(sinCerrojo ? "without the lock file" : "past the lock file");
        if (sinCerrojo)
            ASSERT_TRUE(QDir().rmdir(t.cerrojo()));
        auto otro = comandera::PuertoDelSistema();
        otro->setPuerto(3);
        EXPECT_FALSE(otro->abre());
        EXPECT_EQ(otro->error(), t.enUso());
        ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
        EXPECT_EQ(exclusivo, 1);
        ASSERT_EQ(::tcgetattr(t.esclavo(), &linea), 0);
        EXPECT_EQ(::cfgetospeed(&linea), speed_t(B9600));
    }

    Impresora impresora(t.maestro(), {});
    EXPECT_TRUE(puerto->escribe("Comanda\n"));
    EXPECT_TRUE(puerto->cierra()) << puerto->error().toStdString();
    EXPECT_EQ(impresora.termina(), QByteArray("Comanda\n"));
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    EXPECT_EQ(exclusivo, 0);
    EXPECT_EQ(::flock(t.esclavo(), LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::tcgetattr(t.esclavo(), &linea), 0);
    EXPECT_EQ(::cfgetospeed(&linea), speed_t(B19200));
    EXPECT_EQ(linea.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
}
