// Files read by name: only a regular file of at most the size given is
// opened; a FIFO, a device or a folder at that name is refused at once.
#include "platform/vb/ArchivoRegular.h"

#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ArchivoRegular, OnlyRegularFilesWithinTheirSizeAreRead)
{
    testsupport::ScratchDir dir;
    const QString texto = dir.write(QStringLiteral("a.ini"), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(QFile::link(texto, dir.file(QStringLiteral("enlace.ini"))));
    ASSERT_TRUE(QDir().mkdir(dir.file(QStringLiteral("carpeta.ini"))));

    EXPECT_EQ(vb::LeeArchivoRegular(texto, 100), QByteArray("[S]\r\nk=v\r\n"));
    EXPECT_EQ(vb::LeeArchivoRegular(texto, 10), QByteArray("[S]\r\nk=v\r\n"));   // exactly the size given
    EXPECT_EQ(vb::LeeArchivoRegular(dir.file(QStringLiteral("enlace.ini")), 100), QByteArray("[S]\r\nk=v\r\n"));
    EXPECT_FALSE(vb::LeeArchivoRegular(texto, 9));
    EXPECT_FALSE(vb::LeeArchivoRegular(dir.file(QStringLiteral("carpeta.ini")), 100));
    EXPECT_FALSE(vb::LeeArchivoRegular(dir.file(QStringLiteral("falta.ini")), 100));
    EXPECT_FALSE(vb::LeeArchivoRegular(QString(), 100));
    QFile f;
    EXPECT_TRUE(vb::AbreArchivoRegular(f, texto, 100));
    EXPECT_EQ(f.readAll(), QByteArray("[S]\r\nk=v\r\n"));
    EXPECT_FALSE(vb::AbreArchivoRegular(f, texto, 5));
    EXPECT_FALSE(f.isOpen());
#ifdef Q_OS_UNIX
    // A device never ends; a FIFO waits for a writer.
    EXPECT_FALSE(vb::LeeArchivoRegular(QStringLiteral("/dev/zero"), 100));
    const QString tubo = dir.file(QStringLiteral("tubo.ini"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return vb::LeeArchivoRegular(tubo, 100).has_value(); }));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return vb::AbreArchivoRegularParaAgregar(f, tubo); }));
#endif
    // Appending creates the file when missing and never truncates it.
    const QString log = dir.file(QStringLiteral("LOG.TXT"));
    for (const char* linea : {"uno\n", "dos\n"}) {
        ASSERT_TRUE(vb::AbreArchivoRegularParaAgregar(f, log));
        f.write(linea);
        f.close();
    }
    EXPECT_EQ(testsupport::readFile(log), QByteArray("uno\ndos\n"));
    EXPECT_FALSE(vb::AbreArchivoRegularParaAgregar(f, dir.file(QStringLiteral("carpeta.ini"))));
}
