// Files read by name: only a regular file of at most the size given is
// opened; a FIFO, a device or a folder at that name is refused at once.
#include "platform/vb/ArchivoRegular.h"

#include "support/CarpetasDeOtros.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// A file refused for its size alone says so; a missing one or a FIFO does not.
TEST(ArchivoRegular, ASizeRefusalIsToldApart)
{
    testsupport::ScratchDir dir;
    const QString diez = dir.write(QStringLiteral("diez.png"), "0123456789");
    bool grande = false;
    EXPECT_FALSE(vb::LeeArchivoRegular(diez, 9, &grande));
    EXPECT_TRUE(grande);
    EXPECT_TRUE(vb::LeeArchivoRegular(diez, 10, &grande));
    EXPECT_FALSE(grande);
    QFile f;
    EXPECT_FALSE(vb::AbreArchivoRegular(f, diez, 3, &grande));
    EXPECT_TRUE(grande);
    EXPECT_FALSE(vb::LeeArchivoRegular(dir.file(QStringLiteral("falta.png")), 9, &grande));
    EXPECT_FALSE(grande);
#ifdef Q_OS_UNIX
    const QString tubo = dir.file(QStringLiteral("tubo.png"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return vb::LeeArchivoRegular(tubo, 9, &grande).has_value(); }));
    EXPECT_FALSE(grande);
#endif
}

// Files the program writes by name: written as QFile writes them when regular
// (WriteOnly empties, Append adds, ReadWrite keeps), created when missing;
// a FIFO, a device or a folder at that name is refused at once.
TEST(ArchivoRegular, WritersRefuseWhatIsNoPlainFile)
{
    testsupport::ScratchDir dir;
    const QString ruta = dir.write(QStringLiteral("CONSULTASLEN.AUX"), "viejo contenido");
    QFile f;
    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, ruta, QIODevice::WriteOnly));
    f.write("nuevo");
    f.close();
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("nuevo"));
    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, ruta, QIODevice::WriteOnly | QIODevice::Append));
    f.write("+");
    f.close();
    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, ruta, QIODevice::ReadWrite));
    EXPECT_EQ(f.readAll(), QByteArray("nuevo+"));
    f.seek(0);
    f.write("N");
    f.close();
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("Nuevo+"));
    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, dir.file(QStringLiteral("nuevo.bmp")), QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("nuevo.bmp"))).isFile());

    ASSERT_TRUE(QDir().mkdir(dir.file(QStringLiteral("carpeta"))));
    EXPECT_FALSE(vb::AbreArchivoRegularParaEscribir(f, dir.file(QStringLiteral("carpeta")), QIODevice::WriteOnly));
    EXPECT_FALSE(vb::AbreArchivoRegularParaEscribir(f, dir.file(QStringLiteral("no/hay/carpeta.txt")),
                                                    QIODevice::WriteOnly));
#ifdef Q_OS_UNIX
    EXPECT_FALSE(vb::AbreArchivoRegularParaEscribir(f, QStringLiteral("/dev/null"), QIODevice::WriteOnly));
    const QString tubo = dir.file(QStringLiteral("tubo.aux"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    for (const QIODevice::OpenMode modo :
         {QIODeviceBase::OpenMode(QIODevice::WriteOnly), QIODevice::WriteOnly | QIODevice::Append,
          QIODeviceBase::OpenMode(QIODevice::ReadWrite)})
        EXPECT_FALSE(testsupport::sinEsperarA(tubo, [&] { return vb::AbreArchivoRegularParaEscribir(f, tubo, modo); }));
    // With a reader at the other end the FIFO opens, and is still refused.
    const int lector = ::open(QFile::encodeName(tubo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(lector, 0);
    EXPECT_FALSE(vb::AbreArchivoRegularParaEscribir(f, tubo, QIODevice::WriteOnly));
    ::close(lector);
#endif
}

#ifdef Q_OS_UNIX
// In a folder others may write in (as /tmp: others' write bit and the sticky
// bit), a writer never goes through a link at the name (to a file, or one
// that leads nowhere: nothing is made where it points), nor into a second
// name of a file elsewhere, nor into a file of another account; a missing
// file is made there, and a file of the user's own is written as anywhere.
// In a folder of the user's own a link is followed as before.
TEST(ArchivoRegular, WritersInASharedFolderTakeOnlyAFileOfTheirOwn)
{
    testsupport::ScratchDir dir, fuera;
    const QString compartida = dir.file(QStringLiteral("compartida"));
    ASSERT_TRUE(QDir().mkdir(compartida));
    ASSERT_EQ(::chmod(QFile::encodeName(compartida).constData(), 01777), 0);
    const QString ajeno = fuera.write(QStringLiteral("ajeno.txt"), "de otro");
    const QString nada = fuera.file(QStringLiteral("nada.txt"));
    const auto en = [&](const char* nombre) { return compartida + QLatin1Char('/') + QLatin1String(nombre); };
    ASSERT_TRUE(QFile::link(ajeno, en("enlace.txt")));
    ASSERT_TRUE(QFile::link(nada, en("colgante.txt")));
    ASSERT_EQ(::link(QFile::encodeName(ajeno).constData(), QFile::encodeName(en("segundo.txt")).constData()), 0);
    const bool puedeDar = ::geteuid() == 0;
    if (puedeDar) {
        ASSERT_TRUE(testsupport::writeFile(en("de otra cuenta.txt"), "suyo"));
        ASSERT_EQ(::chown(QFile::encodeName(en("de otra cuenta.txt")).constData(), 65534, 65534), 0);
    }
    const QList<QIODevice::OpenMode> modos{QIODeviceBase::OpenMode(QIODevice::WriteOnly),
                                           QIODevice::WriteOnly | QIODevice::Append,
                                           QIODeviceBase::OpenMode(QIODevice::ReadWrite)};
    QFile f;
    for (const QIODevice::OpenMode modo : modos) {
        for (const char* nombre : {"enlace.txt", "colgante.txt", "segundo.txt", "de otra cuenta.txt"}) {
            if (!puedeDar && QLatin1String(nombre) == QLatin1String("de otra cuenta.txt"))
                continue;
            SCOPED_TRACE(nombre);
            EXPECT_FALSE(vb::AbreArchivoRegularParaEscribir(f, en(nombre), modo));
            EXPECT_FALSE(vb::AbreArchivoRegularParaAgregar(f, en(nombre)));
        }
        EXPECT_EQ(testsupport::readFile(ajeno), QByteArray("de otro"));
        EXPECT_FALSE(QFileInfo::exists(nada));
        if (puedeDar)
            EXPECT_EQ(testsupport::readFile(en("de otra cuenta.txt")), QByteArray("suyo"));
    }
    if (!puedeDar)
        std::cout << "[ SKIPPED  ] a file of another account: only a privileged test can give one away" << std::endl;

    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, en("propio.txt"), QIODevice::WriteOnly));
    f.write("uno");
    f.close();
    ASSERT_TRUE(vb::AbreArchivoRegularParaAgregar(f, en("propio.txt")));
    f.write("+dos");
    f.close();
    EXPECT_EQ(testsupport::readFile(en("propio.txt")), QByteArray("uno+dos"));
    ASSERT_TRUE(vb::AbreArchivoRegularParaEscribir(f, en("propio.txt"), QIODevice::WriteOnly));
    f.write("tres");
    f.close();
    EXPECT_EQ(testsupport::readFile(en("propio.txt")), QByteArray("tres"));

    // A folder of the user's own: the link leads to its file, as before.
    ASSERT_TRUE(QFile::link(ajeno, dir.file(QStringLiteral("enlace.txt"))));
    ASSERT_TRUE(vb::AbreArchivoRegularParaAgregar(f, dir.file(QStringLiteral("enlace.txt"))));
    f.write("+");
    f.close();
    EXPECT_EQ(testsupport::readFile(ajeno), QByteArray("de otro+"));
}
#endif

#ifdef Q_OS_LINUX
// A folder is shared when any account but the user can make or replace names
// in it: through its group's write bit (unless the group is the user's own),
// an ACL entry that lets another account or a group write, the others' write
// bit, the sticky bit, or as its owner. A folder of the user's own is not,
// an ACL entry naming only the user himself included.
TEST(ArchivoRegular, AFolderIsSharedWhereverAnotherAccountCanMakeNamesInIt)
{
    testsupport::ScratchDir dir;
    int n = 0;
    for (const testsupport::ClaseDeCarpeta& clase : testsupport::ClasesDeCarpeta()) {
        SCOPED_TRACE(clase.que);
        const QString carpeta = dir.file(QStringLiteral("c%1").arg(++n));
        if (!testsupport::PreparaClase(clase, carpeta))
            continue;
        EXPECT_EQ(vb::EnCarpetaCompartida(carpeta + QStringLiteral("/archivo.txt")), clase.deOtros);
    }
}
#endif

#ifdef Q_OS_LINUX
// A file another account made, that all may write (mode 666), is written by
// name where only the accounts the folder lets in could have put it there (a
// folder of a group, as a department's shared one, or of another account);
// where anyone may make names (others' write bit, sticky bit), a file of
// another account at the name may be anyone's, and is never written.
TEST(ArchivoRegular, AFileOfAnotherAccountIsWrittenOnlyWhereNotAnyoneCouldHavePutIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives files and folders away: only a privileged test can";
    struct Caso {
        const char* que;
        mode_t modo;
        uid_t dueno;
        gid_t grupo;
        bool escribe;
    };
    const Caso casos[] = {{"2775, of a group", 02775, 0, testsupport::kOtroGrupo, true},
                          {"0755, of another account", 0755, testsupport::kOtraCuenta, 0, true},
                          {"0777, anyone's", 0777, 0, 0, false},
                          {"1777, as /tmp", 01777, 0, 0, false}};
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const QString carpeta = dir.file(QStringLiteral("c%1").arg(++n));
        ASSERT_TRUE(testsupport::CarpetaConModo(carpeta, c.modo, c.dueno, c.grupo));
        const QString comun = carpeta + QStringLiteral("/COMUN.TXT");
        ASSERT_TRUE(testsupport::writeFile(comun, "uno\n"));
        ASSERT_EQ(::chown(QFile::encodeName(comun).constData(), testsupport::kOtraCuenta, testsupport::kOtroGrupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(comun).constData(), 0666), 0);
        QFile f;
        ASSERT_EQ(vb::AbreArchivoRegularParaAgregar(f, comun), c.escribe);
        if (c.escribe) {
            f.write("dos\n");
            f.close();
        }
        EXPECT_EQ(testsupport::readFile(comun), c.escribe ? QByteArray("uno\ndos\n") : QByteArray("uno\n"));
    }
}
#endif
