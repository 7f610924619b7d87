// The fair lock: taken at once when free, waited for in turn while another
// program holds it, given up when the time is up (holding nothing then), and
// no wait at all where the file system keeps no locks.
#include "platform/vb/Cerrojo.h"

#include "support/CarpetaSinCerrojos.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

namespace {

// An open handle of a file, closed at its end.
struct Abierto {
    explicit Abierto(const QString& ruta) : fd(::open(QFile::encodeName(ruta).constData(), O_RDWR | O_CLOEXEC)) {}
    ~Abierto()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Abierto(const Abierto&) = delete;
    Abierto& operator=(const Abierto&) = delete;
    int fd;
};

// Another program that holds the lock of the file `ruta` (made here) until
// its input is closed: flock(1). `otro` is left not running where there is
// no flock(1).
void otroLoTiene(const QString& ruta, QProcess& otro)
{
    ASSERT_TRUE(testsupport::writeFile(ruta, "x"));
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        return;
    otro.start(flock, {QStringLiteral("-x"), QStringLiteral("-o"), ruta, QStringLiteral("-c"),
                       QStringLiteral("echo tomado; exec cat")});
    ASSERT_TRUE(otro.waitForReadyRead(60000));
    ASSERT_EQ(otro.readAll(), QByteArray("tomado\n"));
}

} // namespace

// Four programs adding one to a number in one file, 200 times each, each
// time under the lock taken anew: no addition is lost (the lock keeps them
// apart), and none of them waits past its ten seconds for its turn.
TEST(Cerrojo, FourProgramsTakeItInTurnAndNoneWaitsPastItsTime)
{
    constexpr int kProgramas = 4;
    constexpr int kVeces = 200;
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString ruta = qEnvironmentVariable("KELO_PRUEBA_CONTADOR");
        testsupport::Largada();
        for (int i = 0; i < kVeces; ++i) {
            Abierto f(ruta);
            ASSERT_GE(f.fd, 0);
            ASSERT_EQ(vb::TomaCerrojo(f.fd, QDeadlineTimer(10000)), vb::Cerrojo::Tomado) << "vez " << i;
            char texto[32] = {};
            ASSERT_GE(::pread(f.fd, texto, sizeof texto - 1, 0), 0);
            const QByteArray siguiente = QByteArray::number(QByteArray(texto).trimmed().toInt() + 1) + "\n";
            ASSERT_EQ(::pwrite(f.fd, siguiente.constData(), size_t(siguiente.size()), 0), siguiente.size());
            ASSERT_EQ(::ftruncate(f.fd, siguiente.size()), 0);
        }
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("contador"));
    ASSERT_TRUE(testsupport::writeFile(ruta, "0\n"));
    testsupport::CorreEnHijos(kProgramas, {{QStringLiteral("KELO_PRUEBA_CONTADOR"), ruta}});
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray::number(kProgramas * kVeces) + "\n");
}

// A lock another program keeps (flock(1), until told) is waited for only
// until the time given; the wait that was given up holds nothing: once that
// program lets go, another handle takes the lock at once.
TEST(Cerrojo, AWaitPastItsTimeEndsAndHoldsNothingAfter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("archivo"));
    QProcess otro;
    ASSERT_NO_FATAL_FAILURE(otroLoTiene(ruta, otro));
    if (otro.state() == QProcess::NotRunning)
        GTEST_SKIP() << "flock(1) (util-linux) is not installed";
    {
        Abierto f(ruta);
        ASSERT_GE(f.fd, 0);
        const QDeadlineTimer plazo(300);
        EXPECT_EQ(vb::TomaCerrojo(f.fd, plazo), vb::Cerrojo::Vencido);
        EXPECT_TRUE(plazo.hasExpired());
        // The time was up before it began: no wait at all.
        EXPECT_EQ(vb::TomaCerrojo(f.fd, QDeadlineTimer(0)), vb::Cerrojo::Vencido);
    }
    otro.closeWriteChannel();
    ASSERT_TRUE(otro.waitForFinished(60000));
    Abierto f(ruta);
    ASSERT_GE(f.fd, 0);
    EXPECT_EQ(vb::TomaCerrojo(f.fd, QDeadlineTimer(30000)), vb::Cerrojo::Tomado);
}

// A wait whose caller goes on answering: the pause runs while another
// program holds the lock, and its "stop" ends the wait at once, before its
// time, holding nothing (once that program lets go another handle takes the
// lock); a pause that never stops waits the time out.
TEST(Cerrojo, APauseRunsDuringTheWaitAndItsStopEndsItHoldingNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("archivo"));
    QProcess otro;
    ASSERT_NO_FATAL_FAILURE(otroLoTiene(ruta, otro));
    if (otro.state() == QProcess::NotRunning)
        GTEST_SKIP() << "flock(1) (util-linux) is not installed";
    {
        Abierto f(ruta);
        ASSERT_GE(f.fd, 0);
        int pausas = 0;
        const QDeadlineTimer plazo(60000);
        EXPECT_EQ(vb::TomaCerrojo(f.fd, plazo, [&] { return ++pausas < 3; }, 10), std::nullopt);
        EXPECT_EQ(pausas, 3);
        EXPECT_FALSE(plazo.hasExpired());

        Abierto g(ruta);
        ASSERT_GE(g.fd, 0);
        pausas = 0;
        EXPECT_EQ(vb::TomaCerrojo(g.fd, QDeadlineTimer(200), [&] { return ++pausas > 0; }, 10),
                  std::optional(vb::Cerrojo::Vencido));
        EXPECT_GE(pausas, 2);
    }
    otro.closeWriteChannel();
    ASSERT_TRUE(otro.waitForFinished(60000));
    Abierto f(ruta);
    ASSERT_GE(f.fd, 0);
    EXPECT_EQ(vb::TomaCerrojo(f.fd, QDeadlineTimer(30000)), vb::Cerrojo::Tomado);
}

// Where the file system keeps no locks, nothing is waited for: the answer
// comes at once, and says so.
TEST(Cerrojo, AFileSystemWithoutLocksWaitsForNothing)
{
    testsupport::CarpetaSinCerrojos sin;
    if (!sin.montada())
        GTEST_SKIP() << sin.porque().toStdString();
    const QString ruta = sin.file(QStringLiteral("archivo"));
    ASSERT_TRUE(testsupport::writeFile(ruta, "x"));
    Abierto f(ruta);
    ASSERT_GE(f.fd, 0);
    const QDeadlineTimer plazo(60000);
    EXPECT_EQ(vb::TomaCerrojo(f.fd, plazo), vb::Cerrojo::SinCerrojos);
    EXPECT_FALSE(plazo.hasExpired());
}
#endif
