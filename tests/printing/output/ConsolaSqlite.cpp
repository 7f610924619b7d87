/*
 * Drives a sqlite3 process through its standard input and output. The constructor starts it and
 * opens the transaction, later statements go through envia, which pairs each batch with its answer
 * by a numbered mark, and the destructor ends the process through libera.
 */
#include "ConsolaSqlite.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>

ConsolaSqlite::ConsolaSqlite(const QString& archivo, Bloqueo bloqueo, int esperaMs)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(programa.isEmpty()) << "the sqlite3 program is not installed";
    p_.start(programa, {QStringLiteral("-batch"), archivo});
    EXPECT_TRUE(p_.waitForStarted(10000));
    // A plain BEGIN takes no lock until the first read, so the SELECT is what makes the read
    // transaction hold the file.
    const char* comienzo = bloqueo == Exclusivo ? "BEGIN EXCLUSIVE;"
        : bloqueo == Escritura                  ? "BEGIN IMMEDIATE;"
                                                : "BEGIN; SELECT count(*) FROM sqlite_master;";
    EXPECT_TRUE(envia(QStringLiteral(".timeout %1\n").arg(esperaMs) + QString::fromLatin1(comienzo)))
        << "the other program did not get its lock";
}

ConsolaSqlite::~ConsolaSqlite()
{
    libera();
}

bool ConsolaSqlite::envia(const QString& sentencias)
{
    if (p_.state() != QProcess::Running)
        return false;
    p_.readAllStandardError();
    // The number tells answers apart: a late listo1 cannot satisfy the call that waits for listo2.
    const QByteArray marca = "listo" + QByteArray::number(++marca_);
    p_.write(sentencias.toUtf8() + "\nSELECT '" + marca + "';\n");
    QByteArray salida;
    QDeadlineTimer plazo(30000);
    while (!salida.contains(marca) && !plazo.hasExpired() && p_.state() == QProcess::Running) {
        p_.waitForReadyRead(100);
        salida += p_.readAllStandardOutput();
    }
    // The shell goes on after a failed statement and still prints the mark, so success also needs
    // an empty error output.
    const QByteArray errores = p_.readAllStandardError();
    if (!errores.isEmpty())
        std::cerr << "otro programa: " << errores.constData() << std::endl;
    return salida.contains(marca) && errores.isEmpty();
}

bool ConsolaSqlite::ejecuta(const QString& sentencias)
{
    return envia(sentencias);
}

bool ConsolaSqlite::confirma()
{
    return envia(QStringLiteral("COMMIT;"));
}

void ConsolaSqlite::libera()
{
    // Lets the destructor run after an explicit libera without writing to an ended process.
    if (p_.state() == QProcess::NotRunning)
        return;
    p_.write("ROLLBACK;\n.quit\n");
    p_.closeWriteChannel();
    if (!p_.waitForFinished(10000)) {
        p_.kill();
        p_.waitForFinished(5000);
    }
}
