/*
 * Runs ClsSistema against the real host and compares what it reports with Qt and the password
 * database. Ejecuta is observed through a static handler that records each PedidoShell, so the
 * test sees the resolved URL, verb and window mode. Calls and recorded requests are matched by
 * position, which makes the order of the Ejecuta calls part of the test.
 */
#include "SuitelibFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

TEST_F(SuitelibTest, NombresDelEquipoYDelUsuario)
{
    const ClsSistema s;
    const QString host = QSysInfo::machineHostName();
    EXPECT_FALSE(s.NombreMaquina().isEmpty());
    // The expected name is cut at the first dot, so "caja1.local" gives "caja1". Without a dot
    // indexOf returns -1 and the whole name is kept.
    EXPECT_EQ(s.NombreMaquina(), host.left(host.indexOf(QLatin1Char('.')) > 0 ? host.indexOf(QLatin1Char('.')) : host.size()));
    EXPECT_FALSE(s.NombreMaquina().contains(QLatin1Char('.')));

    // The effective user id selects the entry, and the ASSERT stops the test before a null pw is
    // dereferenced.
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(s.UsuarioWindows(), QString::fromLocal8Bit(pw->pw_name));
    // The login name does not follow an environment variable someone changed.
    testsupport::EnvScope usuario("USER", QStringLiteral("otro"));
    testsupport::EnvScope username("USERNAME", QStringLiteral("otro"));
    EXPECT_EQ(s.UsuarioWindows(), QString::fromLocal8Bit(pw->pw_name));
    // Comparing addresses proves that both calls return the same object, not merely equal ones.
    EXPECT_EQ(&gSistema(), &gSistema());
}

TEST_F(SuitelibTest, CarpetaAuxiliarSePuedeEscribir)
{
    const QString carpeta = gSistema().CarpetaAuxiliar();
    ASSERT_FALSE(carpeta.isEmpty());
    EXPECT_TRUE(QFileInfo(carpeta).isDir());
    QFile f(gUtiles().AgregaBarra(carpeta) + QStringLiteral("kelo-suitelib-prueba.tmp"));
    // An ASSERT, because writing and removing mean nothing if the file did not open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_TRUE(f.remove());
}

TEST_F(SuitelibTest, EjecutaPasaPorElEscritorioQueObservanLasPruebas)
{
    QList<ClsSistema::PedidoShell> pedidos;
    // The lambda holds a reference to the local pedidos, so it must not be called once this test
    // has returned; the handler set at the end captures nothing.
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        pedidos << p;
        return true;
    });
    // The mixed case on disk matters: on a case-sensitive file system "salida\ficha.xlsx" is found
    // only by a search that ignores case.
    const QString planilla = dir_.write(QStringLiteral("Salida/Ficha.XLSX"), "PK");
    const ClsSistema s;

    // A file named as the suite names it: relative to the application folder,
    // with backslashes, in another case.
    EXPECT_TRUE(s.Ejecuta(nullptr, QString(), QStringLiteral("salida\\ficha.xlsx"), QString(), QString(), 1));
    // An absolute path and a folder given.
    EXPECT_TRUE(s.Ejecuta(nullptr, QStringLiteral("open"), planilla));
    EXPECT_TRUE(s.Ejecuta(nullptr, QStringLiteral("open"), QStringLiteral("Ficha.xlsx"), QString(), dir_.file(QStringLiteral("Salida"))));
    // An address.
    EXPECT_TRUE(s.Ejecuta(nullptr, QStringLiteral("open"), QStringLiteral("https://www.example.com/search?q=caja+roja"),
                          QString(), QString(), 0));
    // Nothing to open.
    EXPECT_FALSE(s.Ejecuta(nullptr, QStringLiteral("open"), QStringLiteral("   ")));

    // Five calls leave four requests, since the blank target never reaches the handler. The
    // indexing below relies on this size.
    ASSERT_EQ(pedidos.size(), 4);
    const QString esperado = QUrl::fromLocalFile(planilla).toString(QUrl::FullyEncoded);
    EXPECT_EQ(pedidos[0].url, esperado);
    // The request keeps the target as the caller wrote it, while url carries the resolved file.
    EXPECT_EQ(pedidos[0].target, QStringLiteral("salida\\ficha.xlsx"));
    EXPECT_EQ(pedidos[0].windowMode, 1);
    EXPECT_EQ(pedidos[1].url, esperado);
    EXPECT_EQ(pedidos[1].verb, QStringLiteral("open"));
    EXPECT_EQ(pedidos[2].url, esperado);
    EXPECT_EQ(pedidos[3].url, QStringLiteral("https://www.example.com/search?q=caja+roja"));
    EXPECT_EQ(pedidos[3].windowMode, 0);

    // The handler's answer is the result.
    ClsSistema::setShellHandler([](const ClsSistema::PedidoShell&) { return false; });
    EXPECT_FALSE(s.Ejecuta(nullptr, QStringLiteral("open"), planilla));
}
