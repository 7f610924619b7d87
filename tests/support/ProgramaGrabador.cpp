/*
 * The script and its reader share nothing but the output path and its marker file, so the recorded
 * program may run in any process.
 */
#include "support/ProgramaGrabador.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "support/TestSupport.h"

namespace testsupport {

void escribeProgramaGrabador(const QString& programa, const QString& salida)
{
    const QByteArray s = salida.toUtf8();
    writeFile(programa, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + s + "'\n: > '" + s + ".listo'\n");
    QFile::setPermissions(programa, QFile::permissions(programa) | QFileDevice::ExeOwner);
}

QStringList argumentosGrabados(const QString& salida)
{
    QDeadlineTimer limite(10000);
    while (!QFile::exists(salida + QStringLiteral(".listo")) && !limite.hasExpired())
        QThread::msleep(20);
    // A NUL follows each argument, so "a", "b" splits into "a", "b" and an empty piece; only that
    // last piece goes.
    QStringList r = QString::fromUtf8(readFile(salida)).split(QChar(0));
    if (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

} // namespace testsupport
