// The port's lock file (LCK..<device> in the system's shared lock folder,
// sticky and open to all) of a program that ended or still runs, of the
// printing user's account or of another (daemon's), and whatever else that
// folder may hold (a FIFO, a link) or be (full, another account's, missing).
// The ticket is printed by an ordinary user (nobody) in a run of this test of
// its own (through setpriv), on a pseudo-terminal of its own whose printer end
// this test (root) reads; the lock folder's own cases in a mount namespace of
// their own (unshare), where a small file system stands for the folder.
#include "ComanderaFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pty.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/kitchen/CerrojoPuerto.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"
#include "printing/output/kitchen/LineaGuardada.h"
#include "printing/output/kitchen/TablasSistema.h"
#include "support/ProcesosHijos.h"

namespace {

// What a run of the test in a process of its own does, and with what.
constexpr char kPapel[] = "KELO_PRUEBA_PAPEL";         // "imprime", or "tiene": holds the port until told
constexpr char kTerminal[] = "KELO_PRUEBA_TERMINAL";   // the port's device
constexpr char kError[] = "KELO_PRUEBA_ERROR";         // the port's error to expect; none: the ticket goes out
constexpr char kSenales[] = "KELO_PRUEBA_SENALES";     // where the holder says it holds, and is told to let go
constexpr char kCarpeta[] = "KELO_PRUEBA_CARPETA";     // the lock folder's case, in a mount namespace of its own
constexpr char kVeces[] = "KELO_PRUEBA_VECES";         // how many tickets in a row (one by default)
constexpr char kSistema[] = "KELO_PRUEBA_SISTEMA";     // what the system hides, in a mount namespace of its own
// Once the port holds the device: "si", its own lock file is at the name; "no", it is not.
constexpr char kPropio[] = "KELO_PRUEBA_PROPIO";
// Then what takes the name: "archivo", "fifo", "enlace" (to a FIFO) or "nada".
constexpr char kTrasAbrir[] = "KELO_PRUEBA_TRAS_ABRIR";
constexpr char kCerrojo[] = "KELO_PRUEBA_CERROJO";     // the lock file a Qt program tries
constexpr char kProceso[] = "KELO_PRUEBA_PROCESO";     // the process it should name, or none: it takes it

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

// A pseudo-terminal for the port that every account may open (its printer
// end raw), and the lock file the port keeps for it; that file (and whatever
// a test put at the ".rmlock" name) never stays behind.
class Terminal {
public:
    Terminal()
    {
        char nombre[256] = {};
        if (::openpty(&maestro_, &esclavo_, nombre, nullptr, nullptr) != 0)
            return;
        dispositivo_ = QString::fromLocal8Bit(nombre);
        ::chmod(nombre, 0666);
        crudo_ = ExtremoDeImpresora(maestro_);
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

    bool valida() const { return maestro_ >= 0 && crudo_; }
    int maestro() const { return maestro_; }
    int esclavo() const { return esclavo_; }
    const QString& dispositivo() const { return dispositivo_; }
    const QString& cerrojo() const { return cerrojo_; }
    QString enUso() const
    {
        return QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión").arg(dispositivo_);
    }

private:
    // Also where the port puts it when the lock folder is not there or not
    // the user's to write: /tmp.
    void quitaCerrojos() const
    {
        const QString nombre = QFileInfo(cerrojo_).fileName();
        for (const QString& ruta : {cerrojo_, QStringLiteral("/tmp/") + nombre}) {
            QFile::remove(ruta);
            QDir().rmdir(ruta);
            QFile::remove(ruta + QStringLiteral(".rmlock"));
            QDir().rmdir(ruta + QStringLiteral(".rmlock"));
        }
    }

    int maestro_ = -1;
    int esclavo_ = -1;
    bool crudo_ = false;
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

// What some programs write in it: the process's number alone, in ten
// characters.
QByteArray ContenidoNumero(qint64 proceso)
{
    return QByteArray::number(proceso).rightJustified(10, ' ') + '\n';
}

// A FIFO (or a link: a file of another kind) at `ruta`, of `u`.
void CreaFifo(const QString& ruta, const testsupport::Usuario& u)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    ASSERT_EQ(::mkfifo(nombre.constData(), 0644), 0) << ruta.toStdString();
    ASSERT_EQ(::chown(nombre.constData(), u.uid, u.gid), 0);
    ASSERT_EQ(::chmod(nombre.constData(), 0644), 0);
}

// What Qt writes in the lock file of this process.
QByteArray ContenidoPropio()
{
    return ContenidoQt(::getpid(), QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName().toUtf8());
}

// Whether the port's own lock file is at `ruta`: a plain file of this
// account, in Qt's form, naming this process, held locked.
::testing::AssertionResult TieneSuCerrojo(const QString& ruta)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ::testing::AssertionFailure() << "nothing to open at " << ruta.toStdString();
    struct stat datos {};
    char buffer[4096];
    const bool plano = ::fstat(fd, &datos) == 0 && S_ISREG(datos.st_mode);
    const ssize_t n = plano ? ::read(fd, buffer, sizeof buffer) : -1;
    const bool bloqueado = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    const QByteArray texto = n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    if (!plano || datos.st_uid != ::geteuid() || texto != ContenidoPropio() || !bloqueado)
        return ::testing::AssertionFailure() << ruta.toStdString() << (bloqueado ? " locked" : " not locked")
                                             << ", of account " << datos.st_uid << ": " << texto.toStdString();
    return ::testing::AssertionSuccess() << ruta.toStdString() << " is the port's own";
}

// What takes the name `ruta` (`como`: kTrasAbrir), put in its place by
// rename as a program would; a FIFO to link to goes in `carpeta`.
void OcupaElNombre(const QString& ruta, const QString& como, const QString& carpeta)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    const QByteArray nuevo = nombre + ".nuevo";
    if (como == QLatin1String("nada")) {
        ASSERT_EQ(::unlink(nombre.constData()), 0);
        return;
    }
    if (como == QLatin1String("archivo")) {
        ASSERT_TRUE(testsupport::writeFile(QFile::decodeName(nuevo), "otro\n"));
    } else if (como == QLatin1String("fifo")) {
        ASSERT_EQ(::mkfifo(nuevo.constData(), 0644), 0);
    } else {
        const QByteArray fifo = QFile::encodeName(carpeta + QStringLiteral("/fifo-tras-abrir"));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
        ASSERT_EQ(::symlink(fifo.constData(), nuevo.constData()), 0);
    }
    ASSERT_EQ(::rename(nuevo.constData(), nombre.constData()), 0);
}

// An account with no process and no name (none on a test machine has this
// number): whatever of it is in the lock folder was left there.
const testsupport::Usuario kSinProcesos{4242, 4242};

// The refusal for a lock file this user may not read, of `cuenta`; %1: the
// terminal, %2: the lock file.
QString TextoIlegible(const QString& cuenta)
{
    return QStringLiteral("El puerto COM3 (%1) está reservado por el archivo %2 de la cuenta ") + cuenta
           + QStringLiteral(", que este usuario no puede leer para saber si el programa que lo creó terminó: si ningún "
                            "programa usa la impresora, pida al administrador del equipo o a la cuenta ")
           + cuenta + QStringLiteral(" que borre ese archivo");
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

// Whether this test may run in a mount namespace of its own and mount there
// (tried on `carpeta`, in a namespace that ends at once).
bool PuedeMontarAparte(const QString& carpeta)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return false;
    QProcess p;
    p.start(unshare, {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=4k"), QStringLiteral("tmpfs"), carpeta});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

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

    // Holds the port (its lock file, TIOCEXCL, flock) until told.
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

    // The ticket (kVeces times), or the port's error and the ticket's box.
    // Once the port holds the device, its lock file looked at (kPropio) and
    // its name taken (kTrasAbrir).
    void imprimeComoHijo()
    {
        escribeComanderas({Comandera()});
        const QString dispositivo = qEnvironmentVariable(kTerminal);
        const QString propio = qEnvironmentVariable(kPropio);
        const QString tras = qEnvironmentVariable(kTrasAbrir);
        int vistas = 0;
        if (!propio.isEmpty() || !tras.isEmpty())
            comandera::setAlTenerElDispositivo([&] {
                ++vistas;
                const QString ruta = comandera::ArchivoDeCerrojo(dispositivo);
                if (propio == QLatin1String("si"))
                    EXPECT_TRUE(TieneSuCerrojo(ruta));
                else if (propio == QLatin1String("no"))
                    EXPECT_FALSE(TieneSuCerrojo(ruta));
                if (!tras.isEmpty())
                    OcupaElNombre(ruta, tras, qEnvironmentVariable("TMPDIR"));
            });
        const QString error = qEnvironmentVariable(kError);
        if (error.isEmpty()) {
            const int veces = qMax(1, qEnvironmentVariableIntValue(kVeces));
            for (int i = 0; i < veces; ++i)
                EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
            if (!propio.isEmpty() || !tras.isEmpty())
                EXPECT_EQ(vistas, veces);   // every time the port opened the device itself
            return;
        }
        auto puerto = comandera::PuertoDelSistema();
        puerto->setPuerto(3);
        EXPECT_FALSE(puerto->abre());
        EXPECT_EQ(puerto->error(), error);
        prompt::ScriptedPrompt sp;
        EsperaCajaDePuertoCerrado(sp, error);
        EXPECT_FALSE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(zkerr(), QStringList{LineaDePuertoCerrado(error)});
    }

    // Whether it can run here; the other account in `otra`, and the ticket
    // as the recording port takes it in ticket_.
    bool preparado(testsupport::Usuario& otra)
    {
        if (!testsupport::PuedeCorrerComoOtroUsuario() || !OtraCuenta(otra)
            || !QFileInfo(QStringLiteral("/var/lock")).isDir())
            return false;
        carpeta_ = std::make_unique<testsupport::CarpetaParaOtroUsuario>();
        if (!carpeta_->valida())
            return false;
        escribeComanderas({Comandera()});
        EXPECT_TRUE(imprime("PE", "000100000042X", "Comandera : COCINA"));
        ticket_ = puerto_.bytes();
        return !ticket_.isEmpty();
    }

    // Where each test begins: a run of its own does its part, and the test
    // ends there; where it cannot run here, it is skipped. False: the test
    // ends.
    bool empieza(testsupport::Usuario& otra)
    {
        if (esHijo()) {
            comoHijo();
            return false;
        }
        if (!preparado(otra)) {
            [] { GTEST_SKIP() << "runs programs as other users: needs root, setpriv, the account daemon and /var/lock"; }();
            return false;
        }
        return true;
    }

    QList<QPair<QString, QString>> entorno(const Terminal& t, const QString& papel) const
    {
        return {{QString::fromLatin1(kPapel), papel},
                {QString::fromLatin1(kTerminal), t.dispositivo()},
                {QStringLiteral("TMPDIR"), carpeta_->path()}};
    }

    // The port held by a run of this test as `u`, once it holds it.
    // (With the environment variables `mas` too.)
    std::unique_ptr<QProcess> tenedor(const Terminal& t, const testsupport::Usuario& u, const QString& senales,
                                      const QList<QPair<QString, QString>>& mas = {})
    {
        QDir().mkpath(senales);
        ::chmod(QFile::encodeName(senales).constData(), 01777);
        auto p = testsupport::ArrancaPrueba(NombreDeLaPrueba(),
                                            entorno(t, QStringLiteral("tiene"))
                                                << qMakePair(QString::fromLatin1(kSenales), senales) << mas,
                                            &u);
        const QDeadlineTimer plazo(60000);
        while (!QFileInfo::exists(senales + QStringLiteral("/tiene")) && p->state() != QProcess::NotRunning
               && !plazo.hasExpired())
            p->waitForFinished(5);
        EXPECT_TRUE(QFileInfo::exists(senales + QStringLiteral("/tiene"))) << p->readAll().toStdString();
        return p;
    }

    // The print by nobody on the terminal; what reached the printer. A print
    // still running after `plazoMs` is ended, and fails the test.
    QByteArray imprimeComoNadie(const Terminal& t, const QString& error = QString(), int plazoMs = 120000,
                                const QList<QPair<QString, QString>>& mas = {})
    {
        Impresora impresora(t.maestro(), {});
        auto p = testsupport::ArrancaPrueba(NombreDeLaPrueba(),
                                            entorno(t, QStringLiteral("imprime"))
                                                << qMakePair(QString::fromLatin1(kError), error) << mas,
                                            &kNadie);
        testsupport::JuzgaHijo(*p, QDeadlineTimer(plazoMs), QStringLiteral("the print"));
        return impresora.termina();
    }


    // In a mount namespace of its own, as root: the lock folder as `caso`
    // has it, then the print by nobody.
    void conCarpeta(const QString& caso)
    {
        testsupport::Usuario otra;
        ASSERT_TRUE(preparado(otra));
        const QFileInfo carpeta(QStringLiteral("/var/lock"));
        const bool ajena = caso.startsWith(QLatin1String("de otra cuenta"));
        if (caso == QLatin1String("sin carpeta") || caso == QLatin1String("enlace")) {
            // What holds it hidden under an empty folder: /run for
            // /var/lock -> /run/lock; there, a link to daemon's folder.
            const QString destino = carpeta.isSymLink() ? carpeta.symLinkTarget() : carpeta.absoluteFilePath();
            const QString tapada = QFileInfo(destino).absolutePath();
            ASSERT_EQ(::mount("tmpfs", QFile::encodeName(tapada).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                              "size=64k,mode=0755"),
                      0);
            if (caso == QLatin1String("enlace")) {
                const QByteArray otraCarpeta = QFile::encodeName(tapada + QStringLiteral("/cerrojos-de-daemon"));
                ASSERT_EQ(::mkdir(otraCarpeta.constData(), 0777), 0);
                ASSERT_EQ(::chmod(otraCarpeta.constData(), 01777), 0);
                ASSERT_EQ(::chown(otraCarpeta.constData(), otra.uid, otra.gid), 0);
                ASSERT_TRUE(QFile::link(QFile::decodeName(otraCarpeta), destino));
            }
            ASSERT_EQ(QFileInfo(QStringLiteral("/var/lock")).isDir(), caso == QLatin1String("enlace"));
        } else {
            const QByteArray opciones = caso == QLatin1String("sin inodos")    ? "size=64k,nr_inodes=1,mode=1777"
                                        : caso == QLatin1String("sin espacio") ? "size=4k,mode=1777"
                                                                               : "size=64k,mode=0755";
            ASSERT_EQ(::mount("tmpfs", "/var/lock", "tmpfs", MS_NOSUID | MS_NODEV, opciones.constData()), 0);
            if (ajena)
                ASSERT_EQ(::chown("/var/lock/", otra.uid, otra.gid), 0);
        }
        if (caso == QLatin1String("sin espacio")) {
            QFile relleno(QStringLiteral("/var/lock/.relleno"));
            ASSERT_TRUE(relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (relleno.write(QByteArray(4096, 'x')) > 0) {
            }
        }
        Terminal t;
        ASSERT_TRUE(t.valida());
        if (caso == QLatin1String("sin inodos") || caso == QLatin1String("sin espacio")) {
            // Nothing written fits there.
            QFile prueba(QStringLiteral("/var/lock/prueba"));
            EXPECT_FALSE(prueba.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && prueba.write("1\n", 2) == 2);
            prueba.remove();
        }
        if (caso == QLatin1String("de otra cuenta, con un archivo abandonado"))
            ASSERT_NO_FATAL_FAILURE(EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "fichastock"), otra));
        // Where a lock file can be made (in the folder /var/lock leads to, or
        // in the next folder of the list), the port makes its own.
        const bool propio = caso == QLatin1String("de otra cuenta, vacia") || caso == QLatin1String("enlace")
                            || caso == QLatin1String("sin carpeta");
        EXPECT_EQ(imprimeComoNadie(t, QString(), 60000,
                                   {{QString::fromLatin1(kPropio), propio ? QStringLiteral("si") : QStringLiteral("no")}}),
                  ticket_);
        EXPECT_EQ(QFileInfo::exists(t.cerrojo()), caso == QLatin1String("de otra cuenta, con un archivo abandonado"));
    }

    // A test whose cases each run in a mount namespace of its own (unshare
    // -m), as root, in a run of the test of its own that `variable` gives
    // its case to; that run does the case (`hace`).
    void enEspaciosPropios(const char* variable, const QStringList& casos, const QString& que,
                           const std::function<void(const QString&)>& hace)
    {
        if (const QString caso = qEnvironmentVariable(variable); !caso.isEmpty() && !esHijo())
            return hace(caso);
        testsupport::Usuario otra;
        if (!empieza(otra))
            return;
        if (!PuedeMontarAparte(carpeta_->path()))
            GTEST_SKIP() << "needs unshare and mounts in a mount namespace of its own";
        for (const QString& caso : casos) {
            SCOPED_TRACE(caso.toStdString());
            auto p = testsupport::ArrancaPrueba(NombreDeLaPrueba(), {{QString::fromLatin1(variable), caso}}, nullptr,
                                                {QStringLiteral("unshare"), QStringLiteral("-m"),
                                                 QStringLiteral("--propagation"), QStringLiteral("private")});
            testsupport::JuzgaHijo(*p, QDeadlineTimer(180000), que);
        }
    }

    // In a mount namespace of its own, as root: the system hiding what
    // `caso` names, then the print by nobody past an unreadable lock file of
    // an account that runs no process.
    void conSistemaOculto(const QString& caso)
    {
        testsupport::Usuario otra;
        ASSERT_TRUE(preparado(otra));
        if (caso == QLatin1String("procesos ocultos")) {
            // A container may refuse a process folder of its own.
            if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=invisible") != 0)
                GTEST_SKIP() << "no process folder can be mounted here: " << ::strerror(errno);
        } else {
            const QString tapa = carpeta_->file(QStringLiteral("locks"));
            ASSERT_TRUE(testsupport::writeFile(tapa, QByteArray()));
            ASSERT_EQ(::chmod(QFile::encodeName(tapa).constData(), 0600), 0);
            ASSERT_EQ(::mount(QFile::encodeName(tapa).constData(), "/proc/locks", nullptr, MS_BIND, nullptr), 0);
        }
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(
            EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "fichastock"), kSinProcesos, 0600));
        QString esperado = TextoIlegible(QStringLiteral("4242"));
        esperado.replace(QStringLiteral("%1"), t.dispositivo()).replace(QStringLiteral("%2"), t.cerrojo());
        EXPECT_EQ(imprimeComoNadie(t, esperado), QByteArray());
        EXPECT_TRUE(QFileInfo::exists(t.cerrojo()));
    }

    QString papel_;
    std::unique_ptr<testsupport::CarpetaParaOtroUsuario> carpeta_;
    QByteArray ticket_;
};

// A lock file whose program has ended keeps no one from the port: not
// another account's, which this user may not remove (the program killed in
// the middle of a ticket, a lock file of other programs' kind, an empty one
// left there long ago, one whose number now belongs to another program or
// was written before the machine started), nor the user's own, which goes.
// The ticket comes out whole.
TEST_F(CerrojoDelPuerto, ALockFileWhoseProgramEndedDoesNotKeepThePortRefused)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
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
         [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), ContenidoNumero(ProcesoTerminado()), otra); },
         true},
        // Any account may write a file naming any running process: one that
        // runs as another account than the file's did not write it.
        {"process number alone, of a process of another account",
         [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), ContenidoNumero(::getpid()), otra); }, true},
        {"Qt's, naming a running program of another account by its name",
         [&](const Terminal& t) { EscribeCerrojo(t.cerrojo(), ContenidoQt(::getpid(), "test_kitchen"), otra); }, true},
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
        // Whose program it was cannot be read, but no program of its
        // account runs, and none keeps it locked.
        {"unreadable, of an account that runs no process",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "fichastock"), kSinProcesos, 0600);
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
        ASSERT_NO_FATAL_FAILURE(c.cerrojo(t));
        // Another account's file stays, and the port holds the device without
        // a lock file; the user's own is replaced by the port's.
        EXPECT_EQ(imprimeComoNadie(t, QString(), 120000,
                                   {{QString::fromLatin1(kPropio), c.queda ? QStringLiteral("no") : QStringLiteral("si")}}),
                  ticket_);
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
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    const Durmiente durmiente(otra);
    const QString durmienteEsperado = QStringLiteral(": lo tiene el programa sleep (proceso %1) de la cuenta daemon")
                                          .arg(durmiente.proceso());

    {
        SCOPED_TRACE("held by a program of another account");
        Terminal t;
        ASSERT_TRUE(t.valida());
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
        {"the process number alone of a running program of its account", ContenidoNumero(durmiente.proceso()), 0644,
         QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión") + durmienteEsperado},
        {"unreadable, while a process of its account runs", ContenidoQt(ProcesoTerminado(), "fichastock"), 0600,
         TextoIlegible(QStringLiteral("daemon"))},
        {"just made, still empty", QByteArray(), 0644,
         QStringLiteral("El puerto COM3 (%1) está en uso por otro programa o por otra impresión: lo reserva el archivo "
                        "%2 de la cuenta daemon, que todavía no dice qué programa lo tiene")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(EscribeCerrojo(t.cerrojo(), c.contenido, otra, c.modo));
        QString esperado = c.esperado;
        esperado.replace(QStringLiteral("%1"), t.dispositivo()).replace(QStringLiteral("%2"), t.cerrojo());
        EXPECT_EQ(imprimeComoNadie(t, esperado), QByteArray());
        EXPECT_TRUE(QFileInfo::exists(t.cerrojo()));
    }

    // Held locked by a program it does not name: also a file this user may
    // not read, of an account that runs no process (the system's table of
    // locks tells).
    for (const auto& [nombre, cuenta, modo] :
         {std::tuple{"held locked by a program it does not name", otra, mode_t(0644)},
          std::tuple{"unreadable, held locked, of an account that runs no process", kSinProcesos, mode_t(0600)}}) {
        SCOPED_TRACE(nombre);
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(EscribeCerrojo(t.cerrojo(), ContenidoNumero(ProcesoTerminado()), cuenta, modo));
        const int fd = ::open(QFile::encodeName(t.cerrojo()).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(imprimeComoNadie(t, t.enUso()
                                          + QStringLiteral(": lo reserva el archivo %1 de la cuenta %2, que un "
                                                           "programa en marcha mantiene bloqueado")
                                                .arg(t.cerrojo(), comandera::NombreDeCuenta(cuenta.uid))),
                  QByteArray());
        ::close(fd);
        EXPECT_TRUE(QFileInfo::exists(t.cerrojo()));
    }
}

// A lock file this user may not read, of an account that runs no process
// and kept locked by no program, was left behind only where the system shows
// both: where it hides other accounts' processes (the process folder mounted
// with hidepid), or its table of locks cannot be read, whose it is cannot be
// told, and the port stays refused, saying so.
TEST_F(CerrojoDelPuerto, AnUnreadableLockFileKeepsThePortRefusedWhereTheSystemHidesWhoCouldHoldIt)
{
    enEspaciosPropios(kSistema, {QStringLiteral("procesos ocultos"), QStringLiteral("tabla de cerrojos ilegible")},
                      QStringLiteral("the hidden system's case"), [this](const QString& caso) { conSistemaOculto(caso); });
}

// Nothing at the lock file's name, nor at the name QLockFile takes while it
// removes a file left behind (".rmlock"), keeps the port waiting: a FIFO
// there (which a reader waits on for a writer), a link to one, a link to the
// lock file of a running program, a folder, a file larger than any lock file.
// What is not a plain file, or larger than a lock file, holds nothing: the
// ticket goes out whole, the port holding the device without a lock file of
// its own where the name is taken, and what was there stays. A print that
// waits is ended after 20 s, and fails.
TEST_F(CerrojoDelPuerto, NothingInTheLockFolderKeepsThePortWaiting)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    const Durmiente durmiente(otra);
    const QString fifo = carpeta_->file(QStringLiteral("fifo"));
    ASSERT_NO_FATAL_FAILURE(CreaFifo(fifo, otra));
    const QString vivo = carpeta_->file(QStringLiteral("vivo"));
    ASSERT_NO_FATAL_FAILURE(EscribeCerrojo(vivo, ContenidoQt(durmiente.proceso(), "sleep"), otra));
    const auto carpetaEn = [&](const QString& ruta) {
        ASSERT_EQ(::mkdir(QFile::encodeName(ruta).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), otra.uid, otra.gid), 0);
    };

    struct Caso {
        const char* nombre;
        std::function<void(const Terminal&)> prepara;
        QString queda;   // the name that stays (%1: the lock file)
        bool propio;     // the port makes its own lock file
    } casos[] = {
        {"a FIFO at its name", [&](const Terminal& t) { CreaFifo(t.cerrojo(), otra); }, QStringLiteral("%1"), false},
        // Root's, as the folder is: followed whatever protected_symlinks says.
        {"a link to a FIFO", [&](const Terminal& t) { ASSERT_EQ(QFile::link(fifo, t.cerrojo()), true); },
         QStringLiteral("%1"), false},
        {"a FIFO at the second name beside a file left behind",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "fichastock"), otra);
             CreaFifo(t.cerrojo() + QStringLiteral(".rmlock"), otra);
         },
         QStringLiteral("%1.rmlock"), false},
        {"a FIFO at the second name alone",
         [&](const Terminal& t) { CreaFifo(t.cerrojo() + QStringLiteral(".rmlock"), otra); },
         QStringLiteral("%1.rmlock"), true},
        {"a link to the lock file of a running program",
         [&](const Terminal& t) { ASSERT_EQ(QFile::link(vivo, t.cerrojo()), true); }, QStringLiteral("%1"), false},
        {"a folder at its name", [&](const Terminal& t) { carpetaEn(t.cerrojo()); }, QStringLiteral("%1"), false},
        {"a folder at the second name",
         [&](const Terminal& t) { carpetaEn(t.cerrojo() + QStringLiteral(".rmlock")); }, QStringLiteral("%1.rmlock"),
         true},
        // Read whole, it would take its reader half a minute and a gigabyte.
        {"a file of a gigabyte of holes at the second name beside a file left behind",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(), ContenidoQt(ProcesoTerminado(), "fichastock"), otra);
             EscribeCerrojo(t.cerrojo() + QStringLiteral(".rmlock"), QByteArray(), otra);
             ASSERT_TRUE(QFile::resize(t.cerrojo() + QStringLiteral(".rmlock"), qint64(1) << 30));
         },
         QStringLiteral("%1.rmlock"), false},
        {"a file of a gigabyte of holes at its name",
         [&](const Terminal& t) {
             EscribeCerrojo(t.cerrojo(), QByteArray(), otra);
             ASSERT_TRUE(QFile::resize(t.cerrojo(), qint64(1) << 30));
         },
         QStringLiteral("%1"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Terminal t;
        ASSERT_TRUE(t.valida());
        ASSERT_NO_FATAL_FAILURE(c.prepara(t));
        EXPECT_EQ(imprimeComoNadie(t, QString(), 20000,
                                   {{QString::fromLatin1(kPropio), c.propio ? QStringLiteral("si") : QStringLiteral("no")}}),
                  ticket_);
        struct stat datos {};
        EXPECT_EQ(::lstat(QFile::encodeName(QString(c.queda).arg(t.cerrojo())).constData(), &datos), 0);
        EXPECT_EQ(QFileInfo::exists(t.cerrojo()) || QFileInfo(t.cerrojo()).isSymLink(), !c.propio);
    }
}

// What takes the lock file's name while the port holds the device (another
// file, a FIFO, a link to one put there by rename; or nothing, the file
// removed) is not the port's: the close leaves it there, and never waits on
// it. The ticket goes out whole, within 20 s.
TEST_F(CerrojoDelPuerto, WhatTakesTheLockFilesNameWhileThePortHoldsItStaysAfterTheClose)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    for (const char* caso : {"archivo", "fifo", "enlace", "nada"}) {
        SCOPED_TRACE(caso);
        Terminal t;
        ASSERT_TRUE(t.valida());
        QFile::remove(carpeta_->file(QStringLiteral("fifo-tras-abrir")));
        EXPECT_EQ(imprimeComoNadie(t, QString(), 20000,
                                   {{QString::fromLatin1(kPropio), QStringLiteral("si")},
                                    {QString::fromLatin1(kTrasAbrir), QLatin1String(caso)}}),
                  ticket_);
        struct stat datos {};
        const int hay = ::lstat(QFile::encodeName(t.cerrojo()).constData(), &datos);
        if (caso == QLatin1String("nada")) {
            EXPECT_NE(hay, 0);
            continue;
        }
        ASSERT_EQ(hay, 0);
        if (caso == QLatin1String("archivo")) {
            EXPECT_TRUE(S_ISREG(datos.st_mode));
            EXPECT_EQ(testsupport::readFile(t.cerrojo()), QByteArray("otro\n"));
        } else {
            EXPECT_EQ(S_ISFIFO(datos.st_mode), caso == QLatin1String("fifo"));
            EXPECT_EQ(S_ISLNK(datos.st_mode), caso == QLatin1String("enlace"));
        }
    }
}

// Every account may rename what it likes over its own file in the lock folder,
// or make something at an empty name, at any moment: a program of another
// account turning the name round and round (a file left behind, a FIFO,
// nothing) never keeps the port waiting, whenever it looks. Forty tickets in
// a row go out whole within a minute; a print that waits is ended, and fails.
TEST_F(CerrojoDelPuerto, ALockFolderThatChangesAllTheTimeNeverKeepsThePortWaiting)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    Terminal t;
    ASSERT_TRUE(t.valida());
    const QByteArray nombre = QFile::encodeName(t.cerrojo());
    const QByteArray archivo = nombre + ".archivo-prueba";
    const QByteArray fifo = nombre + ".fifo-prueba";
    const QByteArray abandonado = ContenidoQt(ProcesoTerminado(), "fichastock");
    std::atomic<bool> para{false};
    std::atomic<int> vueltas{0};
    std::thread cambia([&] {
        while (!para) {
            const int fd = ::open(archivo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const bool escrito = ::write(fd, abandonado.constData(), size_t(abandonado.size()))
                                     == ssize_t(abandonado.size());
                const bool suyo = ::fchown(fd, otra.uid, otra.gid) == 0;
                ::close(fd);
                if (escrito && suyo)
                    ::rename(archivo.constData(), nombre.constData());
                ::unlink(archivo.constData());
            }
            if (::mkfifo(fifo.constData(), 0644) == 0) {
                if (::chown(fifo.constData(), otra.uid, otra.gid) == 0)
                    ::rename(fifo.constData(), nombre.constData());
                ::unlink(fifo.constData());
            }
            if (++vueltas % 4 == 0)
                ::unlink(nombre.constData());
        }
    });
    constexpr int kVecesSeguidas = 40;
    const QByteArray recibido =
        imprimeComoNadie(t, QString(), 60000, {{QString::fromLatin1(kVeces), QString::number(kVecesSeguidas)}});
    para = true;
    cambia.join();
    EXPECT_GT(vueltas.load(), 0);
    EXPECT_EQ(recibido, ticket_.repeated(kVecesSeguidas));
}

// The lock folder full (no file can be made there: no inodes left; or one can
// be made but not written: no space left), another account's that this user
// may not write (holding a file left behind, or nothing: then the lock file
// goes to /tmp), a link to another account's folder open to all (where
// the lock folder is itself a link, as /var/lock -> /run/lock), or not there
// at all: no program holds the port, and the ticket goes out whole. Each in
// a mount namespace of its own (unshare -m), where a small file system
// (tmpfs) stands at the lock folder, as root, who then has nobody print.
TEST_F(CerrojoDelPuerto, ALockFolderThatIsFullAnotherAccountsOrMissingDoesNotRefuseThePort)
{
    QStringList casos{QStringLiteral("sin inodos"), QStringLiteral("sin espacio"),
                      QStringLiteral("de otra cuenta, con un archivo abandonado"), QStringLiteral("de otra cuenta, vacia"),
                      QStringLiteral("sin carpeta")};
    // The folder a link of its own: not to be made over the system's.
    if (QFileInfo(QStringLiteral("/var/lock")).isSymLink())
        casos << QStringLiteral("enlace");
    enEspaciosPropios(kCarpeta, casos, QStringLiteral("the lock folder's case"),
                      [this](const QString& caso) { conCarpeta(caso); });
}

// The port holds the device under a lock file of its own, as another Qt
// program's port would: in the folder QSerialPort chooses, in the form
// QLockFile writes (this process, its program, the machine's name and id, the
// boot), readable by every account and held locked. Another Qt program (a run
// of this test of its own) cannot take it, reads this process in it, and
// cannot remove it even when told to; once the port closes the file is gone
// and that program takes the port's name at once.
TEST_F(CerrojoDelPuerto, ThePortHoldsItsOwnLockFileAsQtWritesItAndAQtProgramFindsThePortInUse)
{
    if (papel_ == QLatin1String("qt")) {
        QLockFile cerrojo(qEnvironmentVariable(kCerrojo));
        const bool tomado = cerrojo.tryLock(0);
        if (qEnvironmentVariableIsEmpty(kProceso)) {
            EXPECT_TRUE(tomado);
            return;
        }
        EXPECT_FALSE(tomado);
        EXPECT_EQ(cerrojo.error(), QLockFile::LockFailedError);
        qint64 proceso = 0;
        QString maquina, programa;
        EXPECT_TRUE(cerrojo.getLockInfo(&proceso, &maquina, &programa));
        EXPECT_EQ(proceso, qEnvironmentVariableIntValue(kProceso));
        EXPECT_EQ(maquina, QSysInfo::machineHostName());
        EXPECT_EQ(programa, QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName());
        EXPECT_FALSE(cerrojo.removeStaleLockFile());
        EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable(kCerrojo)));
        return;
    }
    Terminal t;
    ASSERT_TRUE(t.valida());
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        GTEST_SKIP() << "needs to write in /var/lock";
    PuertoEn(t.dispositivo());
    ASSERT_EQ(comandera::ArchivoDeCerrojo(t.dispositivo()), t.cerrojo());
    // What QLockFile writes for this process.
    QByteArray deQt;
    {
        QLockFile qt(temp_.file(QStringLiteral("qt.lock")));
        ASSERT_TRUE(qt.tryLock(0));
        deQt = testsupport::readFile(temp_.file(QStringLiteral("qt.lock")));
    }
    const auto qtPrueba = [&](bool enUso) {
        QList<QPair<QString, QString>> entorno{{QString::fromLatin1(kPapel), QStringLiteral("qt")},
                                               {QString::fromLatin1(kCerrojo), t.cerrojo()}};
        if (enUso)
            entorno << qMakePair(QString::fromLatin1(kProceso), QString::number(::getpid()));
        auto p = testsupport::ArrancaPrueba(NombreDeLaPrueba(), entorno);
        testsupport::JuzgaHijo(*p, QDeadlineTimer(60000), QStringLiteral("the Qt program"));
    };

    auto puerto = comandera::PuertoDelSistema();
    puerto->setPuerto(3);
    ASSERT_TRUE(puerto->abre()) << puerto->error().toStdString();
    EXPECT_TRUE(TieneSuCerrojo(t.cerrojo()));
    EXPECT_EQ(testsupport::readFile(t.cerrojo()), deQt);
    struct stat datos {};
    ASSERT_EQ(::lstat(QFile::encodeName(t.cerrojo()).constData(), &datos), 0);
    EXPECT_EQ(datos.st_mode & 07777, mode_t(0644));
    qtPrueba(true);

    Impresora impresora(t.maestro(), {});
    EXPECT_TRUE(puerto->escribe("Comanda\n"));
    EXPECT_TRUE(puerto->cierra()) << puerto->error().toStdString();
    EXPECT_EQ(impresora.termina(), QByteArray("Comanda\n"));
    EXPECT_FALSE(QFileInfo::exists(t.cerrojo()));
    qtPrueba(false);
    EXPECT_FALSE(QFileInfo::exists(t.cerrojo()));
}

// The device opened past a name in the lock folder that holds nothing (here
// a folder, which no program removes), without a lock file, is opened as
// QSerialPort opens it: the port's line settings, exclusive (TIOCEXCL) and
// locked (flock), so that another port, even root's, finds it in use; the
// ticket goes out, and the close puts back the settings it found and lets
// the device go. A port that finds it held that way leaves it as exclusive as
// it was, and removes the lock file it made meanwhile.
TEST_F(CerrojoDelPuerto, TheDeviceOpenedPastALockFileLeftBehindIsSetAndHeldAsQSerialPortHoldsIt)
{
    Terminal t;
    ASSERT_TRUE(t.valida());
    if (::mkdir(QFile::encodeName(t.cerrojo()).constData(), 0755) != 0)
        GTEST_SKIP() << "needs to write in /var/lock";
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

    // Another port, past the same name or once it is free (then with its own
    // lock file, and as root, whom TIOCEXCL does not stop).
    for (const bool sinCerrojo : {false, true}) {
        SCOPED_TRACE(sinCerrojo ? "without the lock file" : "past the lock file");
        if (sinCerrojo)
            ASSERT_TRUE(QDir().rmdir(t.cerrojo()));
        auto otro = comandera::PuertoDelSistema();
        otro->setPuerto(3);
        EXPECT_FALSE(otro->abre());
        EXPECT_EQ(otro->error(), t.enUso());
        EXPECT_EQ(QFileInfo(t.cerrojo()).isDir(), !sinCerrojo);
        EXPECT_EQ(QFileInfo::exists(t.cerrojo()), !sinCerrojo);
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

// A program that honours lock files and takes the port while this one opens
// the device past a name that holds nothing (here a folder, which that
// program removes before it makes its own lock file) is not shared with:
// once the port holds the device it looks at the lock folder once more, finds
// that program's file and lets the device go as it found it (its line
// settings, not exclusive, not locked), naming the holder.
TEST_F(CerrojoDelPuerto, AProgramThatTakesThePortWhileTheDeviceOpensIsNotSharedWith)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    const Durmiente durmiente(otra);
    Terminal t;
    ASSERT_TRUE(t.valida());
    ASSERT_EQ(::mkdir(QFile::encodeName(t.cerrojo()).constData(), 0755), 0);
    termios hallada{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &hallada), 0);
    ::cfsetspeed(&hallada, B19200);
    ASSERT_EQ(::tcsetattr(t.esclavo(), TCSANOW, &hallada), 0);
    PuertoEn(t.dispositivo());

    int vistas = 0;
    comandera::setAlTenerElDispositivo([&] {
        ++vistas;
        QDir().rmdir(t.cerrojo());
        EscribeCerrojo(t.cerrojo(), ContenidoQt(durmiente.proceso(), "sleep"), otra);
    });
    auto puerto = comandera::PuertoDelSistema();
    puerto->setPuerto(3);
    EXPECT_FALSE(puerto->abre());
    comandera::setAlTenerElDispositivo({});
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(puerto->error(), t.enUso()
                                   + QStringLiteral(": lo tiene el programa sleep (proceso %1) de la cuenta daemon")
                                         .arg(durmiente.proceso()));
    int exclusivo = -1;
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    EXPECT_EQ(exclusivo, 0);
    EXPECT_EQ(::flock(t.esclavo(), LOCK_EX | LOCK_NB), 0);
    termios linea{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &linea), 0);
    EXPECT_EQ(::cfgetospeed(&linea), speed_t(B19200));
}

// A ticket killed while it holds the port leaves its line exclusive
// (TIOCEXCL) where another program keeps the line open (here this test, with
// both ends of the pseudo-terminal): the system then refuses it to every
// account but root, though no program holds the port. The next ticket tells
// that for what it is, never "in use by another program": the line left
// reserved by a ticket that ended abruptly (the user's record of the line,
// which only a ticket that did not close leaves, is there), or, without that
// record, reserved with no program saying it holds it. Nothing is sent and
// nothing on the line changes. Root's ticket, which exclusive mode does not
// stop, clears it at its close; the user's next ticket then goes out, and
// puts back the line's own settings.
TEST_F(CerrojoDelPuerto, ALineLeftExclusiveByAKilledTicketIsNotTakenForOneInUse)
{
    testsupport::Usuario otra;
    if (!empieza(otra))
        return;
    // nobody's state, shared by its runs.
    const QString cache = carpeta_->file(QStringLiteral("cache-de-nadie"));
    const QList<QPair<QString, QString>> estado{{QStringLiteral("XDG_CACHE_HOME"), cache}};
    {
        // A port that holds the line (its record of the line there too) but
        // no lock file: the device's own lock says it is in use.
        SCOPED_TRACE("held by a ticket of the user's without a lock file");
        Terminal u;
        ASSERT_TRUE(u.valida());
        const QString senales = carpeta_->file(QStringLiteral("senales-vivo"));
        auto p = tenedor(u, kNadie, senales, estado);
        ASSERT_TRUE(QFile::remove(u.cerrojo()));
        EXPECT_EQ(imprimeComoNadie(u, u.enUso(), 120000, estado), QByteArray());
        testsupport::writeFile(senales + QStringLiteral("/suelta"), QByteArray());
        testsupport::JuzgaHijo(*p, QDeadlineTimer(60000), QStringLiteral("the holder"));
    }

    Terminal t;
    ASSERT_TRUE(t.valida());
    const termios propia = Cocida(t.esclavo(), B4800);
    QString registro;
    {
        const testsupport::EnvScope deNadie("XDG_CACHE_HOME", cache);
        registro = comandera::ArchivoDeLinea(t.dispositivo());
    }
    const QString senales = carpeta_->file(QStringLiteral("senales-matado"));
    auto p = tenedor(t, kNadie, senales, estado);
    p->kill();
    ASSERT_TRUE(p->waitForFinished(30000));
    int exclusivo = -1;
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    ASSERT_EQ(exclusivo, 1);
    ASSERT_TRUE(QFileInfo::exists(t.cerrojo()));
    ASSERT_TRUE(QFileInfo::exists(registro)) << registro.toStdString();
    termios dejada{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &dejada), 0);
    ASSERT_FALSE(MismaLinea(dejada, propia));

    const QString dejadoPorUnaImpresion =
        QStringLiteral("El puerto COM3 (%1) quedó reservado por una impresión que terminó de golpe y no lo tiene "
                       "ningún programa, pero el sistema mantiene esa reserva mientras algún programa tenga abierta la "
                       "línea: cierre los programas que la tienen abierta (un puente o un monitor del puerto) y vuelva "
                       "a intentarlo, o pida al administrador del equipo que libere el puerto")
            .arg(t.dispositivo());
    const QString sinDueno =
        QStringLiteral("El puerto COM3 (%1) está reservado, pero ningún programa avisa que lo tiene (ni por un archivo "
                       "de cerrojo ni por un bloqueo): lo dejó así un programa que terminó de golpe, o lo tiene uno que "
                       "no avisa. Si ningún programa usa la impresora, cierre los programas que tienen abierta la línea "
                       "(un puente o un monitor del puerto) y vuelva a intentarlo, o pida al administrador del equipo "
                       "que libere el puerto")
            .arg(t.dispositivo());
    {
        SCOPED_TRACE("the killed ticket's record of the line there");
        EXPECT_EQ(imprimeComoNadie(t, dejadoPorUnaImpresion, 120000, estado), QByteArray());
        // Its lock file went, as any of the user's own left behind.
        EXPECT_FALSE(QFileInfo::exists(t.cerrojo()));
        EXPECT_TRUE(QFileInfo::exists(registro));
    }
    {
        SCOPED_TRACE("no record of the line");
        const QString aparte = registro + QStringLiteral(".aparte");
        ASSERT_TRUE(QFile::rename(registro, aparte));
        EXPECT_EQ(imprimeComoNadie(t, sinDueno, 120000, estado), QByteArray());
        ASSERT_TRUE(QFile::rename(aparte, registro));
    }
    termios ahora{};
    ASSERT_EQ(::tcgetattr(t.esclavo(), &ahora), 0);
    EXPECT_TRUE(MismaLinea(ahora, dejada));
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    EXPECT_EQ(exclusivo, 1);

    {
        SCOPED_TRACE("root's ticket");
        testsupport::ScratchDir deRoot;
        const testsupport::EnvScope suyo("XDG_CACHE_HOME", deRoot.path());
        PuertoEn(t.dispositivo());
        Impresora impresora(t.maestro(), {});
        EXPECT_TRUE(ImprimeEnComandera("PE", "000100000042X", "Comandera : COCINA", false, false));
        EXPECT_EQ(impresora.termina(), ticket_);
    }
    ASSERT_EQ(::ioctl(t.esclavo(), TIOCGEXCL, &exclusivo), 0);
    EXPECT_EQ(exclusivo, 0);
    EXPECT_EQ(imprimeComoNadie(t, QString(), 120000, estado), ticket_);
    ASSERT_EQ(::tcgetattr(t.esclavo(), &ahora), 0);
    EXPECT_TRUE(MismaLinea(ahora, propia));
    EXPECT_FALSE(QFileInfo::exists(registro));
}
