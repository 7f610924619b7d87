// The file a workbook becomes, for an ordinary user: a new workbook passes
// over a name held by a file he may not write and takes the next one; a
// workbook saved under that file's name is refused, and the file stays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "grid/export/LibroExcel.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

TEST(LibroExcelNombre, ANewWorkbookPassesOverAFileItMayNotReplace)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        ASSERT_NE(::geteuid(), 0u);
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        const QString primero = carpeta + QStringLiteral("/Planilla 2026-05-04 10.00.00.xlsx");
        const QString segundo = carpeta + QStringLiteral("/Planilla 2026-05-04 10.00.00 (2).xlsx");
        {
            LibroExcel libro(primero, 1);
            ASSERT_TRUE(libro.valido()) << libro.error().toStdString();
            libro.texto(1, 1, QStringLiteral("Stock"));
            ASSERT_TRUE(libro.escribe()) << libro.error().toStdString();
            EXPECT_FALSE(libro.coloca(primero, false));
            EXPECT_TRUE(libro.existia());
            ASSERT_TRUE(libro.coloca(segundo, false)) << libro.error().toStdString();
            EXPECT_EQ(libro.ruta(), segundo);
        }
        // Saved under that name, replacing it: refused.
        LibroExcel libro(primero, 1);
        const bool guardado = libro.valido() && libro.cierra();
        EXPECT_FALSE(guardado);
        EXPECT_EQ(libro.error(), QStringLiteral("no hay permiso para escribir en el archivo"));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    testsupport::CarpetaParaOtroUsuario otro;
    ASSERT_TRUE(otro.valida());
    const QString carpeta = otro.file(QStringLiteral("documentos"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_EQ(::chown(QFile::encodeName(carpeta).constData(), 65534, 65534), 0);
    // His own workbook, made read-only.
    const QString primero = carpeta + QStringLiteral("/Planilla 2026-05-04 10.00.00.xlsx");
    ASSERT_TRUE(testsupport::writeFile(primero, "PK de antes"));
    ASSERT_EQ(::chown(QFile::encodeName(primero).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(primero).constData(), 0444), 0);

    const testsupport::Usuario nadie{65534, 65534};
    testsupport::CorreEnHijos(1, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}}, &nadie, otro.path());
    EXPECT_EQ(testsupport::readFile(primero), QByteArray("PK de antes"));
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Planilla 2026-05-04 10.00.00 (2).xlsx"),
                           QStringLiteral("Planilla 2026-05-04 10.00.00.xlsx")}));
    EXPECT_TRUE(testsupport::readFile(carpeta + QStringLiteral("/Planilla 2026-05-04 10.00.00 (2).xlsx")).startsWith("PK"));
}
#endif
