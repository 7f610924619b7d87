// Files written whole or not at all: written under a temporary name beside
// the file, put under its name only once whole; a failure leaves the file of
// that name as it was, nothing beside it, and says why in Spanish.
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"

#include "support/CarpetaFat.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetasDeOtros.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QStringList archivosDe(const QString& carpeta)
{
    QStringList r = QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    r.removeAll(QStringLiteral(".relleno"));
    // FUSE keeps a file removed while open under a hidden name of its own
    // until its last close reaches the file system's daemon, which may come
    // a moment after the close returns: not a file anybody wrote.
    r.removeIf([](const QString& n) { return n.startsWith(QLatin1String(".fuse_hidden")); });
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

// Every name in a folder and below it, hidden ones too, with what a link
// reads (" -> target").
QStringList arbol(const QString& carpeta)
{
    QStringList r;
    const QDir d(carpeta);
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name)) {
        if (f.isSymLink()) {
            r << f.fileName() + QStringLiteral(" -> ") + QFile::symLinkTarget(f.filePath());
            continue;
        }
        r << f.fileName();
        if (f.isDir())
            for (const QString& dentro : arbol(f.filePath()))
                r << f.fileName() + QLatin1Char('/') + dentro;
    }
    return r;
}

#ifdef Q_OS_UNIX
bool enlaza(const QString& destino, const QString& enlace)
{
    return ::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(enlace).constData()) == 0;
}

QString leeEnlace(const QString& enlace)
{
    char b[4096];
    const ssize_t n = ::readlink(QFile::encodeName(enlace).constData(), b, sizeof b);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(b, qsizetype(n)));
}
#endif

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

// A write that fails midway (here past the process's file-size limit, with
// more than the writer keeps before it writes) lets go of the temporary file
// at once, before the writer is done with the file, and the reason is known
// from then on; a picture saved through the same writer is told by that
// reason, not as a picture that could not be converted.
// A name that holds a line break or a direction mark is named in one line,
// read as written, wherever the message is shown.
TEST(ArchivoEntero, TheMessageNamesTheFileInOneLine)
{
    const QString ruta = QStringLiteral("/datos/pdf\u202efdp.\r\nRutina: falsa/informe.pdf");
    EXPECT_EQ(vb::MensajeNoSeGrabo(ruta, QStringLiteral("no queda lugar en el disco")),
              QStringLiteral("No se pudo grabar el archivo /datos/pdf fdp.  Rutina: falsa/informe.pdf: no queda lugar en "
                             "el disco."));
    EXPECT_EQ(vb::MensajeNoSeGraboEnCarpeta(QStringLiteral("/datos/\u2066x\ny"), QStringLiteral("la carpeta no existe")),
              QStringLiteral("No se pudo grabar en la carpeta /datos/ x y: la carpeta no existe."));
}

TEST(ArchivoEntero, AWriteThatFailsMidwayLetsGoAtOnceAndSaysWhy)
{
    testsupport::ScratchDir dir;
    const QString ruta = dir.write(QStringLiteral("foto.bmp"), "vieja");
    const QString porque = QStringLiteral("el archivo supera el tamaño que el sistema admite");
    QImage imagen(400, 400, QImage::Format_RGB888);   // a BMP of some 480 KB
    imagen.fill(Qt::red);
    QString error;
    bool guardada = true;
    {
        testsupport::LimiteDeTamano limite(16 * 1024);
        ASSERT_TRUE(limite.activo());
        vb::ArchivoEntero a(ruta);
        ASSERT_TRUE(a.Abre());
        EXPECT_EQ(a.archivo().write(QByteArray(200 * 1024, 'x')), -1);
        EXPECT_EQ(a.error(), porque);
        EXPECT_EQ(archivosDe(dir.path()), QStringList{QStringLiteral("foto.bmp")});
        EXPECT_EQ(a.archivo().write("mas"), -1);
        EXPECT_FALSE(a.Termina());
        EXPECT_EQ(a.mensaje(), QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(ruta, porque));

        guardada = vb::GuardaImagenRegular(imagen, ruta, "BMP", &error);
    }
    EXPECT_FALSE(guardada);
    EXPECT_EQ(error, QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(ruta, porque));
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("vieja"));
    EXPECT_EQ(archivosDe(dir.path()), QStringList{QStringLiteral("foto.bmp")});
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

#ifdef Q_OS_UNIX
// A name is followed as the system follows it: each link of a chain read
// from the folder it lies in (through a linked folder, "..", absolute and
// relative links), to the real file, which gets the new content; every link
// stays the link it was, nothing else is touched and nothing is left beside.
// A link that leads nowhere makes the file it names; a loop of links is told.
TEST(ArchivoEntero, TheWholeChainOfLinksLeadsToTheRealFileAndEveryLinkStays)
{
    struct Caso {
        const char* que;
        QStringList carpetas;
        QList<QPair<QString, QString>> enlaces;   // link, what it reads ("@": the scratch folder)
        QString escrito;                          // the name written
        QString real;                             // the file that gets the content; empty: refused
        bool nuevo = false;                       // the real file is not there before
        QString porque;                           // why, when refused
    };
    const Caso casos[] = {
        {"a chain of two links", {}, {{"uno.ini", "dos.ini"}, {"dos.ini", "real.ini"}}, "uno.ini", "real.ini"},
        {"a relative link reached through a linked folder, its \"..\" read from where it lies",
         {"otra/x", "otra/datos"},
         {{"enlace", "otra/x"}, {"otra/x/a.ini", "../datos/b.ini"}, {"otra/datos/b.ini", "c.ini"}},
         "enlace/a.ini",
         "otra/datos/c.ini"},
        {"an absolute link to a link in a linked folder",
         {"lejos/datos"},
         {{"cerca", "@/lejos"}, {"arriba.ini", "@/cerca/datos/medio.ini"}, {"lejos/datos/medio.ini", "../final.ini"}},
         "arriba.ini",
         "lejos/final.ini"},
        {"a link that leads nowhere yet", {"nuevo"}, {{"huerfano.ini", "nuevo/archivo.ini"}}, "huerfano.ini",
         "nuevo/archivo.ini", true},
        {"a loop of links", {}, {{"l1.ini", "l2.ini"}, {"l2.ini", "l1.ini"}}, "l1.ini", {}, false,
         "el nombre lleva a demasiados enlaces"},
        {"a link to a folder", {"carpeta"}, {{"es.ini", "carpeta"}}, "es.ini", {}, false,
         "hay una carpeta con ese nombre"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        testsupport::ScratchDir dir;
        for (const QString& carpeta : c.carpetas)
            ASSERT_TRUE(QDir(dir.path()).mkpath(carpeta));
        for (const auto& e : c.enlaces) {
            QString destino = e.second;
            destino.replace(QLatin1Char('@'), dir.path());
            ASSERT_TRUE(enlaza(destino, dir.file(e.first))) << e.first.toStdString();
        }
        // The file the chain ends at, and one that a ".." taken as text
        // (enlace/../datos) would reach.
        dir.write(QStringLiteral("datos/b.ini"), "ajeno");
        if (!c.real.isEmpty() && !c.nuevo)
            dir.write(c.real, "viejo");
        const QStringList antes = arbol(dir.path());

        vb::ArchivoEntero a(dir.file(c.escrito));
        const bool escrito = a.Abre() && a.archivo().write("nuevo") == 5 && a.Termina();
        if (c.real.isEmpty()) {
            EXPECT_FALSE(escrito);
            EXPECT_EQ(a.error(), c.porque);
            EXPECT_EQ(arbol(dir.path()), antes);
            continue;
        }
        ASSERT_TRUE(escrito) << a.error().toStdString();
        EXPECT_EQ(testsupport::readFile(dir.file(c.real)), QByteArray("nuevo"));
        EXPECT_EQ(testsupport::readFile(dir.file(QStringLiteral("datos/b.ini"))), QByteArray("ajeno"));
        for (const auto& e : c.enlaces) {
            QString destino = e.second;
            destino.replace(QLatin1Char('@'), dir.path());
            EXPECT_EQ(leeEnlace(dir.file(e.first)), destino) << e.first.toStdString();
        }
        QStringList despues = antes;
        if (!despues.contains(c.real))
            despues << c.real;
        despues.sort();
        QStringList ahora = arbol(dir.path());
        ahora.sort();
        EXPECT_EQ(ahora, despues);
    }
}

// A file the user names where a link may lie (the PDF saved as): the name
// itself is never followed. A link there, to a file or leading nowhere, is
// refused at the opening; one put there between the opening and the end is
// refused at the end; in a linked folder the file goes into the folder the
// link leads to. A file of that name is replaced, keeping its mode.
TEST(ArchivoEntero, WithoutFollowingTheNameALinkThereIsRefusedAtEitherEnd)
{
    const QString enlace = QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él");
    testsupport::ScratchDir dir;
    const QString ajeno = dir.write(QStringLiteral("fuera/ajeno.pdf"), "ajeno");
    ASSERT_TRUE(enlaza(ajeno, dir.file(QStringLiteral("a un archivo.pdf"))));
    ASSERT_TRUE(enlaza(dir.file(QStringLiteral("fuera/nada.pdf")), dir.file(QStringLiteral("colgante.pdf"))));
    for (const char* nombre : {"a un archivo.pdf", "colgante.pdf"}) {
        SCOPED_TRACE(nombre);
        vb::ArchivoEntero a(dir.file(QString::fromLatin1(nombre)));
        EXPECT_FALSE(a.AbreSinSeguirEnlace());
        EXPECT_EQ(a.error(), enlace);
    }
    // Planted while the file was being written.
    const QString plantado = dir.file(QStringLiteral("plantado.pdf"));
    {
        vb::ArchivoEntero a(plantado);
        ASSERT_TRUE(a.AbreSinSeguirEnlace());
        ASSERT_EQ(a.archivo().write("nuevo"), 5);
        ASSERT_TRUE(enlaza(ajeno, plantado));
        EXPECT_FALSE(a.Termina());
        EXPECT_EQ(a.error(), enlace);
    }
    EXPECT_EQ(testsupport::readFile(ajeno), QByteArray("ajeno"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("fuera/nada.pdf"))));
    EXPECT_EQ(leeEnlace(plantado), ajeno);
    // Through a linked folder; over a file of the name.
    ASSERT_TRUE(enlaza(dir.file(QStringLiteral("fuera")), dir.file(QStringLiteral("atajo"))));
    const QString propio = dir.write(QStringLiteral("fuera/propio.pdf"), "viejo");
    ASSERT_TRUE(QFile::setPermissions(propio, QFile::ReadOwner | QFile::WriteOwner));
    vb::ArchivoEntero a(dir.file(QStringLiteral("atajo/propio.pdf")));
    ASSERT_TRUE(a.AbreSinSeguirEnlace() && a.archivo().write("nuevo") == 5 && a.Termina()) << a.error().toStdString();
    EXPECT_EQ(testsupport::readFile(propio), QByteArray("nuevo"));
    EXPECT_EQ(QFileInfo(propio).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);   // owner, group, others
    EXPECT_EQ(leeEnlace(dir.file(QStringLiteral("atajo"))), dir.file(QStringLiteral("fuera")));
}

// In a folder others may make files in (as /tmp), a link at the name is
// never followed by any writer: whoever put it there chose where it leads.
// The file replacing a name (Abre), the one that takes a name at its end
// (AbreParaColocar, a workbook saved as) and the one changed where it is
// (AbreParaCambiar, an INI file) refuse it; nothing is read or written where
// it points, and the link stays.
TEST(ArchivoEntero, InASharedFolderALinkAtTheNameIsNeverFollowed)
{
    const QString enlace = QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él");
    testsupport::ScratchDir dir;
    const QString compartida = dir.file(QStringLiteral("compartida"));
    ASSERT_TRUE(QDir().mkdir(compartida));
    ASSERT_EQ(::chmod(QFile::encodeName(compartida).constData(), 01777), 0);
    const QString ajeno = dir.write(QStringLiteral("ajeno.xlsx"), "ajeno");
    const QString nada = dir.file(QStringLiteral("nada.xlsx"));
    ASSERT_TRUE(enlaza(ajeno, compartida + QStringLiteral("/libro.xlsx")));
    ASSERT_TRUE(enlaza(nada, compartida + QStringLiteral("/colgante.xlsx")));
    for (const char* nombre : {"libro.xlsx", "colgante.xlsx"}) {
        SCOPED_TRACE(nombre);
        const QString ruta = compartida + QLatin1Char('/') + QLatin1String(nombre);
        vb::ArchivoEntero a(ruta);
        EXPECT_FALSE(a.Abre());
        EXPECT_EQ(a.error(), enlace);
        vb::ArchivoEntero b(compartida + QStringLiteral("/otro.xlsx"));
        ASSERT_TRUE(b.AbreParaColocar());
        ASSERT_EQ(b.archivo().write("nuevo"), 5);
        EXPECT_FALSE(b.Termina(ruta, true));
        EXPECT_EQ(b.error(), enlace);
        vb::ArchivoEntero c(ruta);
        QByteArray leido("sin leer");
        EXPECT_FALSE(c.AbreParaCambiar(leido, 1024));
        EXPECT_EQ(c.error(), enlace);
        EXPECT_TRUE(leido.isEmpty());
    }
    EXPECT_EQ(testsupport::readFile(ajeno), QByteArray("ajeno"));
    EXPECT_FALSE(QFileInfo::exists(nada));
    EXPECT_EQ(leeEnlace(compartida + QStringLiteral("/libro.xlsx")), ajeno);
    EXPECT_EQ(QDir(compartida).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"colgante.xlsx", "libro.xlsx"}));
}

#ifdef Q_OS_LINUX
// Wherever another account can make names in the folder (its group, an ACL
// entry, the others' bit, the sticky bit, its owner), no writer goes through
// a link at the name: the file replacing a name, the one that takes a name at
// its end (a workbook), the one changed where it is (an INI file), and those
// opened to write or append by name. A link to the user's private file, or
// one that leads nowhere, is refused as what it is; the private file stays as
// it was and nothing is made where a link leads; a second name of a private
// file is never written into (a replacing writer puts its own file under that
// name). In a folder of the user's own every link is followed as before.
TEST(ArchivoEntero, NoWriterGoesThroughALinkInAFolderAnotherAccountCanWrite)
{
    const QString enlace = QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él");
    struct Escritor {
        const char* que;
        // Writes "nuevo" at the name; whether it was written, why not.
        std::function<bool(const QString& ruta, QString& porque)> escribe;
        // What the file written into holds after, "privado" before.
        QByteArray despues;
        bool reemplaza;   // puts a file of its own under the name
    };
    const QList<Escritor> escritores{
        {"Abre", [](const QString& r, QString& porque) {
             vb::ArchivoEntero a(r);
             const bool ok = a.Abre() && a.archivo().write("nuevo") == 5 && a.Termina();
             porque = a.error();
             return ok;
         }, "nuevo", true},
        {"AbreParaColocar", [](const QString& r, QString& porque) {
             vb::ArchivoEntero a(r + QStringLiteral(".otro"));
             const bool ok = a.AbreParaColocar() && a.archivo().write("nuevo") == 5 && a.Termina(r, true);
             porque = a.error();
             return ok;
         }, "nuevo", true},
        {"AbreParaCambiar", [](const QString& r, QString& porque) {
             vb::ArchivoEntero a(r);
             QByteArray leido;
             const bool ok = a.AbreParaCambiar(leido, 1024) && a.archivo().write(leido + "+nuevo") > 0 && a.Termina();
             porque = a.error();
             return ok;
         }, "privado+nuevo", true},
        {"AbreArchivoRegularParaEscribir", [](const QString& r, QString&) {
             QFile f;
             return vb::AbreArchivoRegularParaEscribir(f, r, QIODevice::WriteOnly) && f.write("nuevo") == 5;
         }, "nuevo", false},
        {"AbreArchivoRegularParaAgregar", [](const QString& r, QString&) {
             QFile f;
             return vb::AbreArchivoRegularParaAgregar(f, r) && f.write("+nuevo") == 6;
         }, "privado+nuevo", false},
    };
    testsupport::ScratchDir dir, fuera;
    const QString propio = fuera.file(QStringLiteral("propio.txt"));
    const QString nada = fuera.file(QStringLiteral("nada.txt"));
    int n = 0;
    for (const testsupport::ClaseDeCarpeta& clase : testsupport::ClasesDeCarpeta()) {
        const QString carpeta = dir.file(QStringLiteral("c%1").arg(++n));
        if (!testsupport::PreparaClase(clase, carpeta))
            continue;
        for (const Escritor& e : escritores) {
            SCOPED_TRACE(std::string(clase.que) + ", " + e.que);
            const auto en = [&](const char* nombre) { return carpeta + QLatin1Char('/') + QLatin1String(nombre); };
            ASSERT_TRUE(QDir(carpeta).removeRecursively() && clase.prepara(carpeta));
            QFile::remove(nada);
            ASSERT_TRUE(testsupport::writeFile(propio, "privado"));
            ASSERT_TRUE(enlaza(propio, en("enlace.txt")));
            ASSERT_TRUE(enlaza(nada, en("colgante.txt")));
            QString porque;
            if (clase.deOtros) {
                for (const char* nombre : {"enlace.txt", "colgante.txt"}) {
                    SCOPED_TRACE(nombre);
                    EXPECT_FALSE(e.escribe(en(nombre), porque));
                    if (e.reemplaza)
                        EXPECT_EQ(porque, enlace);
                }
                EXPECT_EQ(testsupport::readFile(propio), QByteArray("privado"));
                EXPECT_FALSE(QFileInfo::exists(nada));
                EXPECT_EQ(leeEnlace(en("enlace.txt")), propio);
                EXPECT_EQ(leeEnlace(en("colgante.txt")), nada);
                // A second name of the private file.
                ASSERT_EQ(::link(QFile::encodeName(propio).constData(), QFile::encodeName(en("segundo.txt")).constData()), 0);
                EXPECT_EQ(e.escribe(en("segundo.txt"), porque), e.reemplaza);
                EXPECT_EQ(testsupport::readFile(propio), QByteArray("privado"));
                EXPECT_EQ(archivosDe(carpeta), (QStringList{"colgante.txt", "enlace.txt", "segundo.txt"}));
            } else {
                EXPECT_TRUE(e.escribe(en("enlace.txt"), porque)) << porque.toStdString();
                EXPECT_EQ(testsupport::readFile(propio), e.despues);
                EXPECT_TRUE(e.escribe(en("colgante.txt"), porque)) << porque.toStdString();
                EXPECT_EQ(testsupport::readFile(nada), QByteArray(e.despues).replace("privado", ""));
                EXPECT_EQ(leeEnlace(en("enlace.txt")), propio);
            }
        }
    }
}
#endif

// A numbered file takes the first name nothing holds: a file there stays,
// and so does a link that leads nowhere (nothing is written where it leads).
TEST(ArchivoEntero, ANumberedFileTakesTheFirstFreeNameAndReplacesNothing)
{
    testsupport::ScratchDir dir;
    const QString carpeta = dir.file(QStringLiteral("salida"));
    const QString otra = dir.file(QStringLiteral("otra"));
    ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(otra));
    const auto nombre = [&](int n) { return carpeta + QStringLiteral("/Informe_%1.pdf").arg(n); };
    testsupport::writeFile(nombre(1), "primero");
    ASSERT_TRUE(enlaza(otra + QStringLiteral("/robado.pdf"), nombre(2)));
    vb::ArchivoEntero a(nombre(1));
    ASSERT_TRUE(a.AbreNuevo());
    a.archivo().write("tercero");
    ASSERT_TRUE(a.TerminaNumerado(nombre, 1)) << a.error().toStdString();
    EXPECT_EQ(a.destino(), nombre(3));
    EXPECT_EQ(testsupport::readFile(nombre(1)), QByteArray("primero"));
    EXPECT_EQ(leeEnlace(nombre(2)), otra + QStringLiteral("/robado.pdf"));
    EXPECT_EQ(testsupport::readFile(nombre(3)), QByteArray("tercero"));
    EXPECT_EQ(arbol(otra), QStringList{});
    EXPECT_EQ(arbol(carpeta).size(), 3);
}

// On a file system with neither hard links nor a rename that refuses to
// replace (FAT), a numbered file takes the first free name all the same,
// replacing nothing; two programs numbering into one such folder at once
// keep every file of each, under a number of its own.
TEST(ArchivoEntero, NumberedFilesOnAFileSystemWithoutLinksTakeTheirNames)
{
    constexpr int kPorPrograma = 10;
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        const auto nombre = [&](int n) { return carpeta + QStringLiteral("/Informe_%1.pdf").arg(n); };
        testsupport::Largada();
        for (int i = 0; i < kPorPrograma; ++i) {
            vb::ArchivoEntero a(nombre(1));
            ASSERT_TRUE(a.AbreNuevo()) << a.error().toStdString();
            a.archivo().write(QStringLiteral("programa %1, archivo %2").arg(hijo).arg(i).toUtf8());
            ASSERT_TRUE(a.TerminaNumerado(nombre, 1)) << a.mensaje().toStdString();
        }
        return;
    }
    testsupport::CarpetaFat fat;
    if (!fat.montada())
        GTEST_SKIP() << fat.porque().toStdString();
    const auto nombre = [&](int n) { return fat.file(QStringLiteral("Informe_%1.pdf").arg(n)); };
    ASSERT_TRUE(testsupport::writeFile(nombre(1), "de antes"));
    {
        vb::ArchivoEntero a(nombre(1));
        ASSERT_TRUE(a.AbreNuevo()) << a.error().toStdString();
        a.archivo().write("segundo");
        ASSERT_TRUE(a.TerminaNumerado(nombre, 1)) << a.mensaje().toStdString();
        EXPECT_EQ(a.destino(), nombre(2));
    }
    testsupport::CorreEnHijos(2, {{QStringLiteral("KELO_PRUEBA_CARPETA"), fat.path()}});
    QStringList esperados{QStringLiteral("de antes"), QStringLiteral("segundo")};
    for (int hijo = 0; hijo < 2; ++hijo)
        for (int i = 0; i < kPorPrograma; ++i)
            esperados << QStringLiteral("programa %1, archivo %2").arg(hijo).arg(i);
    QStringList nombres, contenidos;
    for (int n = 1; n <= 2 + 2 * kPorPrograma; ++n) {
        nombres << QFileInfo(nombre(n)).fileName();
        contenidos << QString::fromUtf8(testsupport::readFile(nombre(n)));
    }
    EXPECT_EQ(testsupport::readFile(nombre(1)), QByteArray("de antes"));
    esperados.sort();
    contenidos.sort();
    EXPECT_EQ(contenidos, esperados);
    nombres.sort();
    QStringList hay = archivosDe(fat.path());
    hay.sort();
    EXPECT_EQ(hay, nombres);
}

// A replaced file keeps its permission bits, and its owner and group where
// the process may give them (as root: any).
TEST(ArchivoEntero, AReplacedFileKeepsItsModeAndOwner)
{
    testsupport::ScratchDir dir;
    const QString ruta = dir.write(QStringLiteral("HQ742vt.INI"), "[A]\r\n");
    const QByteArray n = QFile::encodeName(ruta);
    ASSERT_EQ(::chmod(n.constData(), 0640), 0);
    const bool comoRoot = ::geteuid() == 0;
    if (comoRoot)
        ASSERT_EQ(::chown(n.constData(), 65534, 65534), 0);
    struct stat antes {};
    ASSERT_EQ(::stat(n.constData(), &antes), 0);
    vb::ArchivoEntero a(ruta);
    ASSERT_TRUE(a.Abre());
    a.archivo().write("[B]\r\n");
    ASSERT_TRUE(a.Termina()) << a.error().toStdString();
    struct stat despues {};
    ASSERT_EQ(::stat(n.constData(), &despues), 0);
    EXPECT_NE(despues.st_ino, antes.st_ino);
    EXPECT_EQ(despues.st_mode & 07777, 0640u);
    EXPECT_EQ(despues.st_uid, antes.st_uid);
    EXPECT_EQ(despues.st_gid, antes.st_gid);
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("[B]\r\n"));
}

// The temporary name of a file whose own name fits the system's limit (255
// bytes) fits too, however many bytes its characters take.
TEST(ArchivoEntero, ALongNameThatFitsHasATemporaryNameThatFits)
{
    const QString casos[] = {
        QString(125, QChar(u'á')) + QStringLiteral(".pdf"),              // 254 bytes
        QString(62, QChar(u'ñ')) + QStringLiteral("€").repeated(41) + QStringLiteral(".ini"),   // 251 bytes
        QStringLiteral("\U0001F600").repeated(62) + QStringLiteral(".ini"),                 // 252 bytes, surrogate pairs
    };
    for (const QString& nombre : casos) {
        ASSERT_LE(QFile::encodeName(nombre).size(), 255);
        testsupport::ScratchDir dir;
        vb::ArchivoEntero a(dir.file(nombre));
        ASSERT_TRUE(a.Abre()) << a.error().toStdString();
        EXPECT_LE(QFile::encodeName(QFileInfo(a.temporal()).fileName()).size(), 255);
        a.archivo().write("hecho");
        ASSERT_TRUE(a.Termina()) << a.error().toStdString();
        EXPECT_EQ(testsupport::readFile(dir.file(nombre)), QByteArray("hecho"));
        EXPECT_EQ(archivosDe(dir.path()), QStringList{nombre});
    }
}

// A temporary file left by a program that was killed while writing it goes
// at the next write into its folder (once it has not changed for a while);
// one that a running program is writing stays, and so does everything that
// is not one of this program's temporary files of this user.
TEST(ArchivoEntero, AbandonedTemporaryFilesGoAtTheNextWriteAndLiveOnesStay)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        // The other program: starts a file, says so and waits to be killed.
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        vb::ArchivoEntero a(carpeta + QStringLiteral("/existencias.xlsx"));
        ASSERT_TRUE(a.Abre());
        a.archivo().write(QByteArray(5000, 'x'));
        testsupport::writeFile(carpeta + QStringLiteral("/../escribiendo"), a.temporal().toUtf8());
        QThread::sleep(120);
        return;
    }
    testsupport::ScratchDir dir;
    const QString carpeta = dir.file(QStringLiteral("documentos"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // Not ours: other names, a folder and a link under a name of ours, and
    // (as root) a file of another user.
    QStringList ajenos{QStringLiteral(".notas.parcial"), QStringLiteral(".x.abc12.parcial"),
                       QStringLiteral(".x.abc-12.parcial"), QStringLiteral("x.abcdef.parcial"),
                       QStringLiteral(".x.abcdef.parcial.txt")};
    for (const QString& n : ajenos)
        dir.write(QStringLiteral("documentos/") + n, "ajeno");
    ASSERT_TRUE(QDir(carpeta).mkdir(QStringLiteral(".carpeta.abcdef.parcial")));
    const QString lejos = dir.write(QStringLiteral("lejos.txt"), "lejos");
    ASSERT_TRUE(enlaza(lejos, carpeta + QStringLiteral("/.enlace.abcdef.parcial")));
    ajenos << QStringLiteral(".carpeta.abcdef.parcial") << QStringLiteral(".enlace.abcdef.parcial -> ") + lejos;
    if (::geteuid() == 0) {
        const QString otro = dir.write(QStringLiteral("documentos/.otro.abcdef.parcial"), "de otro usuario");
        ASSERT_EQ(::chown(QFile::encodeName(otro).constData(), 65534, 65534), 0);
        ajenos << QStringLiteral(".otro.abcdef.parcial");
    }
    ajenos.sort();

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    std::unique_ptr<QProcess> otro =
        testsupport::ArrancaHijo(0, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}}, dir.file(QStringLiteral("tmp")));
    const QString aviso = dir.file(QStringLiteral("escribiendo"));
    QString suTemporal;
    for (QDeadlineTimer plazo(60000); suTemporal.isEmpty() && !plazo.hasExpired() && otro->state() != QProcess::NotRunning;
         QThread::msleep(10))
        suTemporal = QFileInfo(QString::fromUtf8(testsupport::readFile(aviso))).fileName();
    ASSERT_FALSE(suTemporal.isEmpty()) << otro->readAll().toStdString();

    const auto escribe = [&](const QString& nombre) {
        vb::ArchivoEntero a(carpeta + QLatin1Char('/') + nombre);
        return a.Abre() && a.archivo().write("hecho") == 5 && a.Termina();
    };
    const auto esperado = [&](QStringList nombres) {
        nombres << ajenos;
        nombres.sort();
        return nombres;
    };
    // Everything there has not changed for eleven minutes.
    const struct timespec hace[2] = {{::time(nullptr) - 11 * 60, 0}, {::time(nullptr) - 11 * 60, 0}};
    for (const QString& n : QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(carpeta + QLatin1Char('/') + n).constData(), hace,
                              AT_SYMLINK_NOFOLLOW),
                  0);
    // Its writer is running: it stays.
    ASSERT_TRUE(escribe(QStringLiteral("uno.pdf")));
    EXPECT_EQ(arbol(carpeta), esperado({suTemporal, QStringLiteral("uno.pdf")}));
    // Killed (nothing of it can clean up): the file is left, until the next write.
    otro->kill();
    otro->waitForFinished();
    EXPECT_EQ(arbol(carpeta), esperado({suTemporal, QStringLiteral("uno.pdf")}));
    ASSERT_TRUE(escribe(QStringLiteral("dos.pdf")));
    EXPECT_EQ(arbol(carpeta), esperado({QStringLiteral("dos.pdf"), QStringLiteral("uno.pdf")}));
    EXPECT_EQ(testsupport::readFile(dir.file(QStringLiteral("lejos.txt"))), QByteArray("lejos"));
}

// Which files the next write into a folder removes: only a temporary file
// that this program made (its name exactly as the writer makes it), that no
// one holds and that has not changed for ten minutes. A user's file of a
// name of that shape stays however old, and so does one of this program's
// being written on a machine whose locks this one cannot see (it is fresh).
TEST(ArchivoEntero, OnlyThisProgramsTemporaryFilesLongAbandonedAreRemoved)
{
    testsupport::ScratchDir dir;
    // A name as the writer makes them, for a file of that name.
    const auto temporal = [&](const QString& nombre) {
        vb::ArchivoEntero a(dir.file(nombre));
        EXPECT_TRUE(a.Abre());
        return QFileInfo(a.temporal()).fileName();
    };
    struct Caso {
        QString nombre;
        int minutos;        // since it last changed
        bool tomado;        // someone holds its lock
        bool queda;
    };
    const Caso casos[] = {
        {temporal(QStringLiteral("informe.pdf")), 11, false, false},
        {temporal(QStringLiteral("HQ742vt.INI")), 24 * 60, false, false},
        {temporal(QStringLiteral("Planilla 2026-05-04 10.00.00.xlsx")), 9, false, true},
        {temporal(QStringLiteral("Comprobante_0001.pdf")), 0, false, true},
        {temporal(QStringLiteral("foto.jpg")), 60, true, true},
        {QStringLiteral(".Presupuesto 2026.borrad.parcial"), 24 * 60, false, true},
        {QStringLiteral(".x.abcdef.parcial"), 24 * 60, false, true},
        {QStringLiteral(".notas.parcial"), 24 * 60, false, true},
        {QStringLiteral("informe.pdf.abcdef.parcial"), 24 * 60, false, true},
    };
    std::vector<std::unique_ptr<QFile>> tomados;
    QStringList quedan;
    for (const Caso& c : casos) {
        const QString ruta = dir.write(c.nombre, "contenido");
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.minutos), QFileDevice::FileModificationTime));
        if (c.tomado) {
            tomados.push_back(std::make_unique<QFile>(ruta));
            ASSERT_TRUE(tomados.back()->open(QIODevice::ReadOnly));
            ASSERT_EQ(::flock(tomados.back()->handle(), LOCK_EX | LOCK_NB), 0);
        }
        if (c.queda)
            quedan << c.nombre;
    }
    vb::ArchivoEntero a(dir.file(QStringLiteral("nuevo.pdf")));
    ASSERT_TRUE(a.Abre());
    a.archivo().write("hecho");
    ASSERT_TRUE(a.Termina()) << a.error().toStdString();
    quedan << QStringLiteral("nuevo.pdf");
    quedan.sort();
    EXPECT_EQ(arbol(dir.path()), quedan);
}
#endif

#ifdef Q_OS_UNIX
namespace {

// Waits (at most a minute) for the file `ruta`; false when it never came.
bool esperaArchivo(const QString& ruta)
{
    for (QDeadlineTimer plazo(60000); !plazo.hasExpired(); QThread::msleep(5))
        if (QFileInfo::exists(ruta))
            return true;
    return false;
}

// The names in `carpeta` that end with `fin`.
QStringList terminadosEn(const QString& carpeta, const char* fin)
{
    QStringList r;
    for (const QString& n : archivosDe(carpeta))
        if (n.endsWith(QLatin1String(fin)))
            r << n;
    return r;
}

// Sets a file's time `segundos` back.
void atrasa(const QString& ruta, int segundos)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
    struct timespec t[2] = {st.st_atim, st.st_mtim};
    t[0].tv_sec -= segundos;
    t[1].tv_sec -= segundos;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), t, 0), 0);
}

} // namespace

// On FAT a numbered file takes its name with an empty file of its own and is
// renamed over it. A writer stopped between the two (a child of this test,
// held there by the test hook) and then killed: SIGTERM leaves nothing;
// after SIGKILL, the next write into the folder knows the empty file for
// this program's abandoned one (its record names it, and the record's
// writer is gone) and takes its number. What is the user's stays: his own
// empty file of that name shape, the empty file he put in place of the
// abandoned one, and what a writer still at work holds (or one of another
// machine, until it has been left for ten minutes).
TEST(ArchivoEntero, AWriterKilledBetweenTheEmptyFileAndTheRenameLeavesNothingForGood)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        const QString parado = qEnvironmentVariable("KELO_PRUEBA_PARADO");
        const auto nombre = [&](int n) { return carpeta + QStringLiteral("/STK5_%1.pdf").arg(n, 4, 10, QLatin1Char('0')); };
        vb::pruebas::gEntreReservaYNombre = [&] {
            testsupport::writeFile(parado, QByteArray());
            for (;;)
                ::pause();
        };
        vb::ArchivoEntero a(nombre(1));
        ASSERT_TRUE(a.AbreNuevo()) << a.error().toStdString();
        a.archivo().write("del hijo");
        a.TerminaNumerado(nombre, 1);
        ADD_FAILURE() << "the writer was not stopped before the rename";
        return;
    }
    testsupport::CarpetaFat fat;
    if (!fat.montada())
        GTEST_SKIP() << fat.porque().toStdString();
    testsupport::ScratchDir senales;
    const auto nombre = [&](int n) { return fat.file(QStringLiteral("STK5_%1.pdf").arg(n, 4, 10, QLatin1Char('0'))); };
    const auto siguiente = [&](const char* texto) {
        vb::ArchivoEntero a(nombre(1));
        EXPECT_TRUE(a.AbreNuevo()) << a.error().toStdString();
        a.archivo().write(texto);
        EXPECT_TRUE(a.TerminaNumerado(nombre, 1)) << a.mensaje().toStdString();
        return QFileInfo(a.destino()).fileName();
    };
    enum Luego { Nada, ElUsuarioLoCambia, DeOtraMaquina };
    struct Caso {
        const char* que;
        int senal;               // 0: the writer is left at work
        bool vacioDelUsuario;    // the user's empty STK5_0001.pdf is there before
        Luego luego;
        const char* tomado;      // the name the next write takes
    };
    const Caso casos[] = {
        {"SIGTERM", SIGTERM, false, Nada, "STK5_0001.pdf"},
        {"SIGKILL", SIGKILL, false, Nada, "STK5_0001.pdf"},
        {"SIGKILL beside the user's own empty file", SIGKILL, true, Nada, "STK5_0002.pdf"},
        {"SIGKILL, then the user puts his empty file there", SIGKILL, false, ElUsuarioLoCambia, "STK5_0002.pdf"},
        {"a writer still at work", 0, false, Nada, "STK5_0002.pdf"},
        {"SIGKILL on another machine", SIGKILL, false, DeOtraMaquina, "STK5_0002.pdf"},
    };
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        for (const QString& n : archivosDe(fat.path()))
            ASSERT_TRUE(QFile::remove(fat.file(n)));
        if (c.vacioDelUsuario)
            ASSERT_TRUE(testsupport::writeFile(nombre(1), QByteArray()));
        const QString usuario = QFileInfo(nombre(1)).fileName();
        const QString parado = senales.file(QStringLiteral("parado-%1").arg(i++));
        auto hijo = testsupport::ArrancaHijo(0, {{QStringLiteral("KELO_PRUEBA_CARPETA"), fat.path()},
                                                 {QStringLiteral("KELO_PRUEBA_PARADO"), parado}});
        ASSERT_TRUE(esperaArchivo(parado)) << hijo->readAll().toStdString();
        const QString reservado = c.vacioDelUsuario ? QStringLiteral("STK5_0002.pdf") : usuario;
        ASSERT_EQ(testsupport::readFile(fat.file(reservado)), QByteArray());
        const QString registro = fat.file(terminadosEn(fat.path(), ".reserva").value(0));
        if (c.senal != 0) {
            ASSERT_EQ(::kill(pid_t(hijo->processId()), c.senal), 0);
            ASSERT_TRUE(hijo->waitForFinished(60000));
        }
        if (c.senal == SIGTERM) {
            EXPECT_EQ(archivosDe(fat.path()), QStringList{});
        } else if (c.luego == ElUsuarioLoCambia) {
            ASSERT_TRUE(QFile::remove(fat.file(reservado)));
            ASSERT_TRUE(testsupport::writeFile(fat.file(reservado), QByteArray()));
            atrasa(fat.file(reservado), 60);
        } else if (c.luego == DeOtraMaquina) {
            ASSERT_EQ(terminadosEn(fat.path(), ".reserva").size(), 1);
            QByteArray texto = testsupport::readFile(registro);
            const int salto = int(texto.indexOf('\n'));
            texto.replace(salto + 1, int(texto.indexOf('\n', salto + 1)) - salto - 1, "otra-maquina");
            ASSERT_TRUE(testsupport::writeFile(registro, texto));
        }
        QStringList queda = archivosDe(fat.path());
        EXPECT_EQ(siguiente("siguiente"), QLatin1String(c.tomado));
        EXPECT_EQ(testsupport::readFile(fat.file(QLatin1String(c.tomado))), QByteArray("siguiente"));
        QStringList esperado{QLatin1String(c.tomado)};
        if (c.vacioDelUsuario || c.luego == ElUsuarioLoCambia)
            esperado << usuario;
        if (c.senal == 0 || c.luego == DeOtraMaquina)
            esperado = queda << QLatin1String(c.tomado);   // all of the other writer's stays
        esperado.sort();
        QStringList hay = archivosDe(fat.path());
        hay.sort();
        EXPECT_EQ(hay, esperado);
        if (c.vacioDelUsuario || c.luego == ElUsuarioLoCambia)
            EXPECT_EQ(testsupport::readFile(fat.file(usuario)), QByteArray());
        if (c.senal == 0) {
            // Once it ends, what it held goes with it.
            ASSERT_EQ(::kill(pid_t(hijo->processId()), SIGTERM), 0);
            ASSERT_TRUE(hijo->waitForFinished(60000));
            EXPECT_EQ(archivosDe(fat.path()), QStringList{QLatin1String(c.tomado)});
        }
        if (c.luego == DeOtraMaquina) {
            // Left for ten minutes, it is abandoned wherever it was written.
            atrasa(registro, 11 * 60);
            EXPECT_EQ(siguiente("otro"), QStringLiteral("STK5_0001.pdf"));
            hay = archivosDe(fat.path());
            hay.sort();
            EXPECT_EQ(hay, (QStringList{QStringLiteral("STK5_0001.pdf"), QStringLiteral("STK5_0002.pdf")}));
        }
    }
}
#endif
