/*
 * Runs a second copy of the test program against a database file and learns how it went from what
 * it prints. A constructor starts the child with its task, file and detail in three environment
 * variables, and the test at the end reads them there. The child reports in prefixed lines on its
 * standard output; the parent gathers them in salida_ and takes the last one as the outcome.
 * Closing the child's input tells a lock holder to let go.
 */
#include "support/db/OtroPrograma.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <iostream>
#include <string>

#include "platform/vb/VbError.h"
#include "support/ProcesosHijos.h"
#include "support/db/BaseEmbebida.h"

namespace testsupport {

namespace {

constexpr const char* kQue = "KELO_OTRO_PROGRAMA";
constexpr const char* kArchivo = "KELO_OTRO_PROGRAMA_ARCHIVO";
constexpr const char* kDetalle = "KELO_OTRO_PROGRAMA_DETALLE";
// What the program says, one line each.
constexpr const char* kDice = "OTRO PROGRAMA: ";
constexpr int kPlazoMs = 120000;

void dice(const QString& texto)
{
    // The flush matters: the parent waits for "retenido" while the child stays alive, and a
    // buffered line would not reach it.
    std::cout << kDice << texto.toStdString() << std::endl;
}

// The error or outcome in the program's last line that says something.
QString loQueDijo(const QString& salida)
{
    QString ultimo;
    // The last marked line wins, so "retenido" followed by "hecho" gives "hecho"; the test
    // framework's own output lacks the prefix and is skipped.
    for (const QString& linea : salida.split(QLatin1Char('\n')))
        if (linea.startsWith(QLatin1String(kDice)))
            ultimo = linea.mid(int(qstrlen(kDice))).trimmed();
    return ultimo;
}

} // namespace

OtroPrograma::OtroPrograma(const QString& archivo, const QString& sql)
{
    arranca(QStringLiteral("escribe"), archivo, sql);
}

OtroPrograma::OtroPrograma(const QString& archivo, BloqueoAjeno::Tipo tipo)
{
    arranca(QStringLiteral("retiene"), archivo, QString::number(int(tipo)));
    // Back once it holds the file.
    QDeadlineTimer plazo(kPlazoMs);
    // Also stops when the child ends early, so a lock that was not obtained fails the check below
    // without using up the whole wait.
    while (loQueDijo(salida_) != QLatin1String("retenido") && proceso_->state() == QProcess::Running
           && !plazo.hasExpired()) {
        proceso_->waitForReadyRead(100);
        salida_ += QString::fromUtf8(proceso_->readAllStandardOutput());
    }
    EXPECT_EQ(loQueDijo(salida_), QStringLiteral("retenido")) << salida_.toStdString();
}

OtroPrograma::~OtroPrograma()
{
    if (proceso_->state() == QProcess::NotRunning)
        return;
    proceso_->closeWriteChannel();
    if (!proceso_->waitForFinished(kPlazoMs)) {
        proceso_->kill();
        proceso_->waitForFinished();
    }
}

void OtroPrograma::arranca(const QString& que, const QString& archivo, const QString& detalle)
{
    proceso_ = ArrancaPrueba(QStringLiteral("OtroPrograma.EnSuProceso"), {{QString::fromLatin1(kQue), que},
                                                                          {QString::fromLatin1(kArchivo), archivo},
                                                                          {QString::fromLatin1(kDetalle), detalle}});
    EXPECT_TRUE(proceso_->waitForStarted(kPlazoMs)) << proceso_->errorString().toStdString();
}

QString OtroPrograma::espera()
{
    proceso_->closeWriteChannel();
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended.
    const bool termino = proceso_->state() == QProcess::NotRunning || proceso_->waitForFinished(kPlazoMs);
    salida_ += QString::fromUtf8(proceso_->readAllStandardOutput());
    if (!termino) {
        proceso_->kill();
        proceso_->waitForFinished();
        return QStringLiteral("el otro programa no terminó");
    }
    const QString dicho = loQueDijo(salida_);
    // The word alone is not enough: "hecho" with exit code 1 returns "hecho", which is not empty
    // and so still reads as a failure.
    if (dicho == QLatin1String("hecho") && proceso_->exitStatus() == QProcess::NormalExit && proceso_->exitCode() == 0)
        return QString();
    return dicho.isEmpty() ? QStringLiteral("el otro programa no dijo nada:\n") + salida_ : dicho;
}

void OtroPrograma::libera()
{
    EXPECT_EQ(espera(), QString());
}

} // namespace testsupport

// The other program's side: what the test that started it asked for.
TEST(OtroPrograma, EnSuProceso)
{
    const QString que = qEnvironmentVariable(testsupport::kQue);
    if (que.isEmpty())
        return;   // an ordinary run: nothing to do
    const QString archivo = qEnvironmentVariable(testsupport::kArchivo);
    const QString detalle = qEnvironmentVariable(testsupport::kDetalle);
    if (que == QLatin1String("escribe")) {
        try {
            testsupport::ejecutaEn(archivo, detalle);
            testsupport::dice(QStringLiteral("hecho"));
        } catch (const vb::VbError& e) {
            testsupport::dice(e.description());
        }
        return;
    }
    // retiene: until the test closes this program's input.
    testsupport::BloqueoAjeno bloqueo(archivo, testsupport::BloqueoAjeno::Tipo(detalle.toInt()));
    // On failure this leaves the test before "retenido" is said, and the process ends.
    ASSERT_TRUE(bloqueo.activo());
    testsupport::dice(QStringLiteral("retenido"));
    std::string linea;
    // Blocks until the parent closes the input; lines read are discarded.
    while (std::getline(std::cin, linea)) {
    }
    bloqueo.libera();
    testsupport::dice(QStringLiteral("hecho"));
}
