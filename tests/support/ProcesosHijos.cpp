/*
 * Runs a single test of this same program again in child processes, so that one test can have
 * several processes, or another user, at work at once. A parent's call ends in ArrancaPrueba,
 * which starts this executable with a filter for that test; the child's number, how many there are
 * and the folder where they meet travel in environment variables. Parent and child run the same
 * test body, which must ask NumeroDeHijo first, or a child would start children of its own.
 * JuzgaHijo then turns each child's end and output into a result of the parent's test.
 */
#include "support/ProcesosHijos.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <vector>

#include "support/TestSupport.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

constexpr const char* kHijo = "KELO_PRUEBA_HIJO";
constexpr const char* kHijos = "KELO_PRUEBA_HIJOS";
constexpr const char* kLargada = "KELO_PRUEBA_LARGADA";
constexpr int kPlazoMs = 240000;

void abreATodos(const QString& carpeta)
{
#ifdef Q_OS_UNIX
    ::chmod(QFile::encodeName(carpeta).constData(), 01777);
#else
    Q_UNUSED(carpeta);
#endif
}

} // namespace

// Children count from 0, so -1 (variable unset or not a number) can only mean the parent.
int NumeroDeHijo()
{
    bool ok = false;
    const int n = qEnvironmentVariable(kHijo).toInt(&ok);
    return ok ? n : -1;
}

// A barrier: each child leaves a file named by its number and polls until there are as many as
// children. With 3, listo-0, listo-1 and listo-2 let all go on within about a millisecond. Without
// a folder, as under ArrancaHijo, it returns at once.
void Largada()
{
    const QString carpeta = qEnvironmentVariable(kLargada);
    if (carpeta.isEmpty())
        return;
    writeFile(carpeta + QStringLiteral("/listo-") + QString::number(NumeroDeHijo()), QByteArray());
    const int cuantos = qEnvironmentVariableIntValue(kHijos);
    QDeadlineTimer plazo(60000);
    while (QDir(carpeta).entryList({QStringLiteral("listo-*")}, QDir::Files).size() < cuantos) {
        if (plazo.hasExpired()) {
            ADD_FAILURE() << "the other children never got ready";
            return;
        }
        QThread::msleep(1);
    }
}

bool PuedeCorrerComoOtroUsuario()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
#else
    return false;
#endif
}

namespace {

QString nombreDeLaPrueba()
{
    // Null outside a running test, so children can only be started from within a test's body.
    const ::testing::TestInfo* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(prueba->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(prueba->name());
}

std::unique_ptr<QProcess> arranca(int numero, int cuantos, const QString& largada,
                                  const QList<QPair<QString, QString>>& entorno, const Usuario* usuario,
                                  const QString& temporal)
{
    QList<QPair<QString, QString>> todo{{QString::fromLatin1(kHijo), QString::number(numero)},
                                        {QString::fromLatin1(kHijos), QString::number(cuantos)},
                                        {QStringLiteral("TMPDIR"), temporal}};
    if (!largada.isEmpty())
        todo.append({QString::fromLatin1(kLargada), largada});
    // The caller's pairs come last and so win over these when a name repeats.
    return ArrancaPrueba(nombreDeLaPrueba(), todo + entorno, usuario);
}

} // namespace

std::unique_ptr<QProcess> ArrancaPrueba(const QString& prueba, const QList<QPair<QString, QString>>& entorno,
                                        const Usuario* usuario, const QStringList& envoltorio)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const auto& v : entorno)
        e.insert(v.first, v.second);
    QString programa = QCoreApplication::applicationFilePath();
    QStringList argumentos{QStringLiteral("--gtest_filter=") + prueba};
    if (usuario) {
        argumentos = QStringList{QStringLiteral("--reuid=%1").arg(usuario->uid),
                                 QStringLiteral("--regid=%1").arg(usuario->gid), QStringLiteral("--clear-groups"),
                                 programa}
                     + argumentos;
        programa = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    }
    // Wrapped last, so the wrapper is outermost and keeps the parent's user: {"w", "-f"} gives w
    // -f setpriv ... program --gtest_filter=...
    if (!envoltorio.isEmpty()) {
        argumentos = envoltorio.mid(1) + QStringList{programa} + argumentos;
        programa = QStandardPaths::findExecutable(envoltorio.first());
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(programa, argumentos);
    return p;
}

std::unique_ptr<QProcess> ArrancaHijo(int numero, const QList<QPair<QString, QString>>& entorno,
                                      const QString& temporal)
{
    return arranca(numero, 1, QString(), entorno, nullptr, temporal.isEmpty() ? QDir::tempPath() : temporal);
}

void CorreEnHijos(int cuantos, const QList<QPair<QString, QString>>& entorno, const Usuario* usuario,
                  const QString& temporal)
{
    const QString carpetaTemporal = temporal.isEmpty() ? QDir::tempPath() : temporal;
    QTemporaryDir largada(carpetaTemporal + QStringLiteral("/largada-XXXXXX"));
    ASSERT_TRUE(largada.isValid());
    abreATodos(largada.path());
    std::vector<std::unique_ptr<QProcess>> hijos;
    // All are started before any is waited for: a child at the barrier would otherwise wait for
    // one not yet begun.
    for (int i = 0; i < cuantos; ++i)
        hijos.push_back(arranca(i, cuantos, largada.path(), entorno, usuario, carpetaTemporal));
    // One deadline shared by all the children, not one apiece.
    const QDeadlineTimer plazo(kPlazoMs);
    for (int i = 0; i < cuantos; ++i)
        JuzgaHijo(*hijos[size_t(i)], plazo, QStringLiteral("child %1").arg(i));
}

void JuzgaHijo(QProcess& p, const QDeadlineTimer& plazo, const QString& quien)
{
    // A child whose end the event loop has seen already (events let through
    // meanwhile) has finished: waitForFinished says false for it.
    const bool termino = p.state() == QProcess::NotRunning || p.waitForFinished(int(qMax<qint64>(1, plazo.remainingTime())));
    if (!termino) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray salida = p.readAll();
    // Exit code 0 is not enough: a filter that matches nothing, or a skipped test, also exits with
    // 0, but reports 0 tests passed.
    EXPECT_TRUE(termino && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                && salida.contains("[  PASSED  ] 1 test"))
        << quien.toStdString() << ":\n"
        << salida.toStdString();
}

namespace {

// Where a folder for another user goes: the system's temporary folder, not
// the run's own (which only this user may enter).
QString baseParaOtroUsuario()
{
    if (QFileInfo(QStringLiteral("/tmp")).isDir())
        return QStringLiteral("/tmp");
    return QFileInfo(QDir::tempPath()).absolutePath();
}

} // namespace

CarpetaParaOtroUsuario::CarpetaParaOtroUsuario()
    : dir_(baseParaOtroUsuario() + QStringLiteral("/kelo-otro-usuario-XXXXXX"))
{
    if (dir_.isValid())
        abreATodos(dir_.path());
}

} // namespace testsupport
