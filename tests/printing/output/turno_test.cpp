// The workstation's turn where it cannot be had, and prints that go on
// without it.
//
// Every way the turn's file cannot serve is told apart and none is waited
// on: no cache folder that is the user's own, a link, a folder or a FIFO at
// the file's name, another user's file or folder, a folder on a read-only
// medium. A full disk costs nothing (the file is made and never written).
//
// With real processes: a program prints with its cache folder on a full file
// system, and on one that keeps no locks (every flock fails with ENOLCK: a
// FUSE passthrough, tests/support/CarpetaSinCerrojos.h), while another
// program writes to the shop. The print ends
// with its PDF, its own voucher, and the other program's write goes through
// within its wait: nothing takes the shop again and again.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>
#include <memory>

#include "TiendaDemo.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/TurnoEquipo.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetaSinCerrojos.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"
#include "support/db/OtroPrograma.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using impresion::Turno;
using impresion::TurnoEquipo;

const QString kClave = QStringLiteral("CAJA1|ANA");

const char* nombreDe(Turno t)
{
    switch (t) {
    case Turno::Tomado:
        return "Tomado";
    case Turno::SinCarpeta:
        return "SinCarpeta";
    case Turno::SinArchivo:
        return "SinArchivo";
    case Turno::NoEsArchivo:
        return "NoEsArchivo";
    case Turno::SinCerrojos:
        return "SinCerrojos";
    case Turno::Abandonado:
        return "Abandonado";
    }
    return "?";
}

#ifdef Q_OS_UNIX
// Whether another handle of this process can lock the file now (flock locks
// belong to the open file: a second one conflicts with the turn's).
bool libre(const QString& archivo)
{
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool tomado = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return tomado;
}

void aOtroUsuario(const QString& ruta)
{
    ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), 65534, 65534), 0) << ruta.toStdString();
}
#endif

} // namespace

#ifdef Q_OS_UNIX
TEST(TurnoEquipo, CadaFormaDeNoTenerTurnoSeDiceYNingunaEspera)
{
    // Where the user's cache folder is: a scratch folder, a small file system
    // of its own, full or read-only, or a file system that keeps no locks.
    enum class Donde { Carpeta, Llena, SoloLectura, SinCerrojos };
    struct Caso {
        const char* nombre;
        Donde donde;
        bool comoRoot;   // gives something to another user
        // Arranges the cache folder `cache` (its turn folder `turnos`, the file `archivo`).
        std::function<void(const QString& cache, const QString& turnos, const QString& archivo)> prepara;
        Turno esperado;
    };
    const auto carpeta = [](const QString& ruta) { ASSERT_TRUE(QDir().mkpath(ruta)) << ruta.toStdString(); };
    const auto enlace = [](const QString& a, const QString& ruta) {
        ASSERT_EQ(::symlink(QFile::encodeName(a).constData(), QFile::encodeName(ruta).constData()), 0);
    };
    const Caso casos[] = {
        {"a folder of his own", Donde::Carpeta, false, [](const QString&, const QString&, const QString&) {},
         Turno::Tomado},
        {"a full disk", Donde::Llena, false,
         [&](const QString&, const QString& turnos, const QString&) { carpeta(turnos); }, Turno::Tomado},
        {"a file at the folder's name", Donde::Carpeta, false,
         [](const QString&, const QString& turnos, const QString&) { testsupport::writeFile(turnos, "x"); },
         Turno::SinCarpeta},
        {"a link at the folder's name", Donde::Carpeta, false,
         [&](const QString& cache, const QString& turnos, const QString&) {
             carpeta(cache + QStringLiteral("/otra"));
             enlace(cache + QStringLiteral("/otra"), turnos);
         },
         Turno::SinCarpeta},
        {"another user's folder", Donde::Carpeta, true,
         [&](const QString&, const QString& turnos, const QString&) {
             carpeta(turnos);
             aOtroUsuario(turnos);
         },
         Turno::SinCarpeta},
        {"a cache folder on a read-only medium", Donde::SoloLectura, false,
         [](const QString&, const QString&, const QString&) {}, Turno::SinCarpeta},
        {"a turn folder on a read-only medium, no file yet", Donde::SoloLectura, false,
         [&](const QString&, const QString& turnos, const QString&) {
             carpeta(turnos);
             QFile::setPermissions(turnos, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         Turno::SinArchivo},
        {"a folder at the file's name", Donde::Carpeta, false,
         [&](const QString&, const QString&, const QString& archivo) { carpeta(archivo); }, Turno::NoEsArchivo},
        {"a link to a file of his at the file's name", Donde::Carpeta, false,
         [&](const QString& cache, const QString& turnos, const QString& archivo) {
             carpeta(turnos);
             enlace(testsupport::writeFile(cache + QStringLiteral("/suyo"), "suyo") ? cache + QStringLiteral("/suyo")
                                                                                   : QString(),
                    archivo);
         },
         Turno::NoEsArchivo},
        {"a link that leads nowhere at the file's name", Donde::Carpeta, false,
         [&](const QString& cache, const QString& turnos, const QString& archivo) {
             carpeta(turnos);
             enlace(cache + QStringLiteral("/nada"), archivo);
         },
         Turno::NoEsArchivo},
        {"a FIFO at the file's name", Donde::Carpeta, false,
         [&](const QString&, const QString& turnos, const QString& archivo) {
             carpeta(turnos);
             ASSERT_EQ(::mkfifo(QFile::encodeName(archivo).constData(), 0600), 0);
         },
         Turno::NoEsArchivo},
        {"a file system that keeps no locks", Donde::SinCerrojos, false,
         [](const QString&, const QString&, const QString&) {}, Turno::SinCerrojos},
        {"another user's file", Donde::Carpeta, true,
         [&](const QString&, const QString& turnos, const QString& archivo) {
             carpeta(turnos);
             testsupport::writeFile(archivo, QByteArray());
             aOtroUsuario(archivo);
         },
         Turno::NoEsArchivo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.comoRoot && ::geteuid() != 0)
            continue;   // gives a file to another user: needs root
        testsupport::ScratchDir scratch;
        std::unique_ptr<testsupport::CarpetaChica> chica;
        std::unique_ptr<testsupport::CarpetaSinCerrojos> sinCerrojos;
        QString cache = scratch.path();
        if (c.donde == Donde::SinCerrojos) {
            sinCerrojos = std::make_unique<testsupport::CarpetaSinCerrojos>();
            if (!sinCerrojos->montada())
                continue;   // no FUSE here (not root)
            cache = sinCerrojos->path();
        } else if (c.donde != Donde::Carpeta) {
            chica = std::make_unique<testsupport::CarpetaChica>();
            if (!chica->montada())
                continue;   // no small file system here (not root)
            cache = chica->path();
        }
        const QString turnos = cache + QStringLiteral("/kelo-impresion");
        const QString archivo = turnos + QLatin1Char('/') + TurnoEquipo::nombreDe(kClave);
        c.prepara(cache, turnos, archivo);
        if (c.donde == Donde::Llena)
            chica->llena(0);
        if (c.donde == Donde::SoloLectura)
            ASSERT_TRUE(chica->soloLectura());
        const QFileInfo antes(archivo);
        const bool eraEnlace = antes.isSymLink();
        testsupport::EnvScope enCache("XDG_CACHE_HOME", cache);
        TurnoEquipo turno(kClave);
        int preguntas = 0;
        const Turno t = turno.toma({[&](const QString&, int, const QString&) {
                                        ++preguntas;
                                        return int(prompt::vbCancel);
                                    },
                                    [] { return true; }});
        EXPECT_STREQ(nombreDe(t), nombreDe(c.esperado));
        EXPECT_EQ(preguntas, 0);
        EXPECT_EQ(turno.tomado(), c.esperado == Turno::Tomado);
        if (c.esperado == Turno::Tomado) {
            // Held, and nothing written into it.
            EXPECT_FALSE(libre(archivo));
            EXPECT_EQ(QFileInfo(archivo).size(), 0);
            turno.suelta();
            EXPECT_TRUE(libre(archivo));
        }
        // A link stays a link, and what it leads to as it was.
        EXPECT_EQ(QFileInfo(archivo).isSymLink(), eraEnlace);
        if (QFileInfo::exists(cache + QStringLiteral("/suyo")))
            EXPECT_EQ(testsupport::readFile(cache + QStringLiteral("/suyo")), QByteArray("suyo"));
    }
}

// Another program of the workstation holds the turn: the wait goes on in
// slices, each letting the caller look at its events; when the caller says
// the program was asked to close, the wait ends at once, with no question.
TEST(TurnoEquipo, LaEsperaTerminaCuandoSeQuiereCerrarElPrograma)
{
    testsupport::ScratchDir cache;
    testsupport::EnvScope enCache("XDG_CACHE_HOME", cache.path());
    TurnoEquipo otro(kClave);
    ASSERT_EQ(otro.toma({}), Turno::Tomado);
    TurnoEquipo::setEsperaMs(60000);
    TurnoEquipo turno(kClave);
    int pausas = 0, preguntas = 0;
    const Turno t = turno.toma({[&](const QString&, int, const QString&) {
                                    ++preguntas;
                                    return int(prompt::vbCancel);
                                },
                                [&] { return ++pausas < 5; }});
    TurnoEquipo::setEsperaMs(20000);
    EXPECT_STREQ(nombreDe(t), "Abandonado");
    EXPECT_EQ(pausas, 5);
    EXPECT_EQ(preguntas, 0);
    EXPECT_FALSE(turno.tomado());
    // The wait left behind never keeps the turn: once the other lets go, it
    // is free for the next one.
    otro.suelta();
    TurnoEquipo despues(kClave);
    EXPECT_EQ(despues.toma({}), Turno::Tomado);
}
#endif

namespace {

const char* const kCarpeta = "KELO_PRUEBA_CARPETA";
const char* const kMarcas = "KELO_PRUEBA_MARCAS";

// The program's side: "Ver Comprobante" on an invoice of the shop, its PDF
// read back; a mark once it begins.
void imprimeUnaFactura()
{
    EnLaTienda tienda(qEnvironmentVariable(kCarpeta), kClave);
    const QString id = tienda.comprobante(QStringLiteral("FC"), 2);
    ASSERT_FALSE(id.isEmpty());
    testsupport::writeFile(qEnvironmentVariable(kMarcas) + QStringLiteral("/empieza"), QByteArray());
    EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_EQ(tienda.rep->ArchivosPdf().size(), 1);
    tienda.esDe(tienda.rep->ArchivosPdf().last(), QStringLiteral("FC"), id);
}

// The test's side: the program started with its cache folder `cache` and the
// environment given; once it begins to print, another program writes to the
// shop (waiting, as any, for the shop's lock). Both must go through: the
// print with its PDF (checked by the program), the write within its wait.
void imprimeMientrasOtroEscribe(const TiendaDemo& tienda, const QString& cache,
                                const QList<QPair<QString, QString>>& entorno)
{
    testsupport::ScratchDir marcas;
    auto programa = testsupport::ArrancaHijo(0, QList<QPair<QString, QString>>{{QString::fromLatin1(kCarpeta), tienda.datos()},
                                                                               {QString::fromLatin1(kMarcas), marcas.path()},
                                                                               {QStringLiteral("XDG_CACHE_HOME"), cache}}
                                                    + entorno);
    QDeadlineTimer plazo(120000);
    while (!QFile::exists(marcas.file(QStringLiteral("empieza"))) && programa->state() != QProcess::NotRunning
           && !plazo.hasExpired())
        QThread::msleep(2);
    testsupport::OtroPrograma escritor(tienda.base(), QStringLiteral("UPDATE TA_CONFIGURACION SET VALORAUX = VALORAUX WHERE "
                                                                     "CLAVE = (SELECT MIN(CLAVE) FROM TA_CONFIGURACION)"));
    EXPECT_EQ(escritor.espera(), QString());
    // A print that never ends is stopped at the deadline, and fails.
    testsupport::JuzgaHijo(*programa, QDeadlineTimer(60000), QStringLiteral("the printing program"));
}

class TurnoImposible : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (testsupport::NumeroDeHijo() < 0)
            tienda_ = std::make_unique<TiendaDemo>();
    }
    static void TearDownTestSuite() { tienda_.reset(); }
    static std::unique_ptr<TiendaDemo> tienda_;
};
std::unique_ptr<TiendaDemo> TurnoImposible::tienda_;

} // namespace

// The cache folder on a full file system (a full disk, or a quota exceeded
// at a workstation's first print): the turn's file is made, and nothing is
// ever written into it.
TEST_F(TurnoImposible, ConLaCarpetaLlenaLaImpresionTerminaYOtroProgramaEscribe)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return imprimeUnaFactura();
    testsupport::CarpetaChica chica;
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    chica.llena(0);
    imprimeMientrasOtroEscribe(*tienda_, chica.path(), {});
    EXPECT_EQ(chica.archivos(), QStringList());
    EXPECT_EQ(QFileInfo(chica.file(QStringLiteral("kelo-impresion/") + TurnoEquipo::nombreDe(kClave))).size(), 0);
}

// The cache folder on a file system that keeps no locks (ENOLCK).
TEST_F(TurnoImposible, SinCerrojosLaImpresionTerminaYOtroProgramaEscribe)
{
    if (testsupport::NumeroDeHijo() >= 0)
        return imprimeUnaFactura();
    testsupport::CarpetaSinCerrojos sinCerrojos;
    if (!sinCerrojos.montada())
        GTEST_SKIP() << sinCerrojos.porque().toStdString();
    imprimeMientrasOtroEscribe(*tienda_, sinCerrojos.path(), {});
}

namespace {

// Whether a folder is at `ruta` (a link to one counts).
bool hay(const QString& ruta)
{
    return QFileInfo(ruta).isDir();
}

} // namespace

// Where the desktop's rules give no cache folder, or give one the program is
// not to make, a print makes no folder there and goes on without a turn: its
// voucher comes out. No HOME (a program started by a service: the account's
// home folder, never the file system's root), a HOME that is not there
// (nothing made under it), a relative HOME, a relative XDG_CACHE_HOME
// (ignored, as the rules say: nothing made under the working folder; the
// turn goes into the home's own cache folder).
TEST_F(TurnoImposible, SinCarpetaDeCacheValidaNoSeHaceNingunaYSeImprime)
{
    // Without HOME the turn goes into the account's home folder: what the
    // print makes there is removed again.
    QString turnosDeLaCuenta;
    {
        testsupport::EnvScope sinHome("HOME", QString());
        testsupport::EnvScope sinXdg("XDG_CACHE_HOME", QString());
        turnosDeLaCuenta = TurnoEquipo::carpeta();
    }
    QStringList hechas;   // folders the print may make there, innermost first
    if (!turnosDeLaCuenta.isEmpty())
        for (QString f = turnosDeLaCuenta; !hay(f); f = QFileInfo(f).path())
            hechas << f;
    const bool raizLibre = !hay(QStringLiteral("/.cache")) && !hay(QStringLiteral("/kelo-impresion"));

    testsupport::ScratchDir lugar;
    const QString trabajo = lugar.file(QStringLiteral("trabajo"));
    const QString casa = lugar.file(QStringLiteral("casa"));
    ASSERT_TRUE(QDir().mkpath(trabajo));
    ASSERT_TRUE(QDir().mkpath(casa));
    const QString nulo;   // the variable removed
    struct Caso {
        const char* que;
        QString home, xdg;
        QStringList sinCarpeta;   // where no folder may be made
        QString turnos;           // the turn's folder, when there is one
    };
    const Caso casos[] = {
        {"no HOME", nulo, nulo,
         raizLibre ? QStringList{QStringLiteral("/.cache"), QStringLiteral("/kelo-impresion")} : QStringList(),
         turnosDeLaCuenta},
        {"a HOME that is not there", lugar.file(QStringLiteral("nadie")), nulo, {lugar.file(QStringLiteral("nadie"))}, {}},
        {"a relative HOME", QStringLiteral("casa"), nulo,
         {trabajo + QStringLiteral("/casa"), trabajo + QStringLiteral("/.cache")}, {}},
        {"a relative XDG_CACHE_HOME", casa, QStringLiteral("cache"),
         {trabajo + QStringLiteral("/cache"), trabajo + QStringLiteral("/kelo-impresion")},
         casa + QStringLiteral("/.cache/kelo-impresion")},
        {"a relative XDG_CACHE_HOME and a HOME that is not there", lugar.file(QStringLiteral("nadie")),
         QStringLiteral("cache"), {trabajo + QStringLiteral("/cache"), lugar.file(QStringLiteral("nadie"))}, {}},
    };
    const QString antes = QDir::currentPath();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ASSERT_TRUE(QDir::setCurrent(trabajo));
        {
            testsupport::EnvScope home("HOME", c.home);
            testsupport::EnvScope xdg("XDG_CACHE_HOME", c.xdg);
            EnLaTienda tienda(tienda_->datos(), kClave);
            const QString id = tienda.comprobante(QStringLiteral("FC"), 3);
            EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
            EXPECT_EQ(tienda.rep->ArchivosPdf().size(), 1);
            if (!tienda.rep->ArchivosPdf().isEmpty())
                tienda.esDe(tienda.rep->ArchivosPdf().last(), QStringLiteral("FC"), id);
        }
        QDir::setCurrent(antes);
        for (const QString& ruta : c.sinCarpeta)
            EXPECT_FALSE(hay(ruta)) << ruta.toStdString();
        if (!c.turnos.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(c.turnos + QLatin1Char('/') + TurnoEquipo::nombreDe(kClave)));
    }
    EXPECT_EQ(QDir(trabajo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (!hechas.isEmpty()) {
        QFile::remove(turnosDeLaCuenta + QLatin1Char('/') + TurnoEquipo::nombreDe(kClave));
        for (const QString& f : hechas)
            QDir().rmdir(f);
    }
}
