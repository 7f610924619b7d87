// Files written whole or not at all: written under a temporary name beside
// the file, put under its name only once whole; a failure leaves the file of
// that name as it was, nothing beside it, and says why in Spanish.
#include "platform/vb/ArchivoEntero.h"

#include "support/CarpetaLimitada.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QStringList archivosDe(const QString& carpeta)
{
    QStringList r = QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    r.removeAll(QStringLiteral(".relleno"));
    return r;
}

// Writes `bytes` bytes through a new file at `ruta`; the result of Termina.
bool escribe(vb::ArchivoEntero& a, qint64 bytes)
{
    if (!a.Abre())
        return false;
    const QByteArray bloque(1000, 'z');
    for (qint64 n = 0; n < bytes; n += bloque.size())
        a.archivo().write(bloque);
    return a.Termina();
}

} // namespace

TEST(ArchivoEntero, IsPutUnderItsNameOnlyWhenWhole)
{
    testsupport::ScratchDir dir;
    const QString ruta = dir.write(QStringLiteral("informe.pdf"), "viejo");
    ASSERT_TRUE(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    {
        vb::ArchivoEntero a(ruta);
        ASSERT_TRUE(a.Abre());
        a.archivo().write("nuevo");
        // Meanwhile the file of that name is the old one, and the new one is
        // beside it under a hidden name of its own.
        EXPECT_EQ(testsupport::readFile(ruta), QByteArray("viejo"));
        EXPECT_EQ(QFileInfo(a.temporal()).absolutePath(), QFileInfo(ruta).absolutePath());
        EXPECT_TRUE(QFileInfo(a.temporal()).fileName().startsWith(QLatin1String(".informe.pdf.")));
        EXPECT_TRUE(a.temporal().endsWith(QLatin1String(".parcial")));
        // Never finished: dropped.
    }
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("viejo"));
    EXPECT_EQ(archivosDe(dir.path()), QStringList{QStringLiteral("informe.pdf")});

    vb::ArchivoEntero a(ruta);
    ASSERT_TRUE(a.Abre());
    a.archivo().write("nuevo");
    ASSERT_TRUE(a.Termina()) << a.error().toStdString();
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("nuevo"));
    EXPECT_EQ(QFileInfo(ruta).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::ReadGroup);   // the replaced file's permissions kept
    EXPECT_EQ(archivosDe(dir.path()), QStringList{QStringLiteral("informe.pdf")});
}

TEST(ArchivoEntero, WithoutReplacingTheTemporaryFileWaitsForAnotherName)
{
    testsupport::ScratchDir dir;
    const QString ocupado = dir.write(QStringLiteral("Planilla.xlsx"), "de otro programa");
    vb::ArchivoEntero a(ocupado);
    ASSERT_TRUE(a.Abre());
    a.archivo().write("libro");
    EXPECT_FALSE(a.Termina(false));
    EXPECT_TRUE(a.existia());
    EXPECT_EQ(testsupport::readFile(ocupado), QByteArray("de otro programa"));
    const QString otro = dir.file(QStringLiteral("Planilla (2).xlsx"));
    ASSERT_TRUE(a.Termina(otro, false)) << a.error().toStdString();
    EXPECT_EQ(testsupport::readFile(otro), QByteArray("libro"));
    EXPECT_EQ(a.destino(), otro);
    EXPECT_EQ(archivosDe(dir.path()).size(), 2);
}

TEST(ArchivoEntero, AFolderThatCannotTakeTheFileIsToldAndLeftAsItWas)
{
    // A full file system (as root: a tmpfs of 64 KB with 8 KB left).
    {
        testsupport::CarpetaChica chica(64);
        if (!chica.montada()) {
            std::cout << "[ SKIPPED  ] full folder: " << chica.porque().toStdString() << std::endl;
        } else {
            const QString ruta = chica.file(QStringLiteral("informe.pdf"));
            ASSERT_TRUE(testsupport::writeFile(ruta, "viejo"));
            chica.llena(8 * 1024);
            vb::ArchivoEntero a(ruta);
            EXPECT_FALSE(escribe(a, 40000));
            EXPECT_EQ(a.error(), QStringLiteral("no queda lugar en el disco"));
            EXPECT_EQ(a.mensaje(), QStringLiteral("No se pudo grabar el archivo %1: no queda lugar en el disco.")
                                       .arg(QDir::toNativeSeparators(ruta)));
            EXPECT_EQ(testsupport::readFile(ruta), QByteArray("viejo"));
            EXPECT_EQ(chica.archivos(), QStringList{QStringLiteral("informe.pdf")});
            // With no room at all even the temporary file's first bytes fail.
            chica.llena(0);
            vb::ArchivoEntero b(chica.file(QStringLiteral("otro.pdf")));
            EXPECT_FALSE(escribe(b, 10));
            EXPECT_EQ(b.error(), QStringLiteral("no queda lugar en el disco"));
            EXPECT_EQ(chica.archivos(), QStringList{QStringLiteral("informe.pdf")});
        }
    }
    // The process's file-size limit (no privilege needed).
    {
        testsupport::ScratchDir dir;
        const QString ruta = dir.write(QStringLiteral("foto.png"), "vieja");
        vb::ArchivoEntero a(ruta);
        bool escrito = true;
        {
            testsupport::LimiteDeTamano limite(16 * 1024);
            ASSERT_TRUE(limite.activo());
            escrito = escribe(a, 100000);
        }
        EXPECT_FALSE(escrito);
        EXPECT_EQ(a.error(), QStringLiteral("el archivo supera el tamaño que el sistema admite"));
        EXPECT_EQ(testsupport::readFile(ruta), QByteArray("vieja"));
        EXPECT_EQ(archivosDe(dir.path()), QStringList{QStringLiteral("foto.png")});
    }
    // A folder without write permission, and one that is not there.
    {
        testsupport::ScratchDir dir;
        vb::ArchivoEntero falta(dir.file(QStringLiteral("no/hay/carpeta.ini")));
        EXPECT_FALSE(falta.Abre());
        EXPECT_EQ(falta.error(), QStringLiteral("la carpeta no existe"));
        if (!testsupport::escribeSinPermiso()) {
            const QString ruta = dir.write(QStringLiteral("HQ742vt.INI"), "[A]\r\n");
            ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            vb::ArchivoEntero a(ruta);
            EXPECT_FALSE(a.Abre());
            EXPECT_EQ(a.error(), QStringLiteral("no hay permiso para escribir en la carpeta"));
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            EXPECT_EQ(testsupport::readFile(ruta), QByteArray("[A]\r\n"));
        }
    }
}

// A program that ends with exit() while a file is half written (the user
// chose to close it after the connection was lost, in the middle of an
// export) leaves neither the file nor the temporary one.
TEST(ArchivoEnteroDeathTest, AProgramEndedWhileWritingLeavesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::ScratchDir dir;
    // The child runs the test again from its start (a folder of its own):
    // it is told the parent's folder.
    if (qEnvironmentVariableIsEmpty("KELO_PRUEBA_CARPETA"))
        qputenv("KELO_PRUEBA_CARPETA", dir.path().toLocal8Bit());
    const QString ruta = QString::fromLocal8Bit(qgetenv("KELO_PRUEBA_CARPETA")) + QStringLiteral("/existencias.xlsx");
    EXPECT_EXIT(
        {
            auto* a = new vb::ArchivoEntero(ruta);
            if (!a->Abre())
                std::_Exit(3);
            a->archivo().write(QByteArray(5000, 'x'));
            a->archivo().waitForBytesWritten(-1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    qunsetenv("KELO_PRUEBA_CARPETA");
    EXPECT_EQ(archivosDe(dir.path()), QStringList{});
}
