// The stock card program under a limit of its address space (what
// `prlimit --as` or `ulimit -v` sets), on a shop where one article has many
// movements: a card that works under a limit works under every larger one,
// and where the memory runs out the user reads a Spanish sentence saying so,
// the program ends normally and the shop is as it was. The program runs as a
// process of its own (tests/support/programas/FichaGuiada.cpp, with the
// programs' own handling of memory that runs out), asked for the article's
// whole card (F9), its boxes answered.
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "db/sqlite/DbSchema.h"
#include "platform/ado/AdoErrors.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/vb/Text1252.h"
#include "support/GrupoDeMemoria.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#ifdef KELO_FICHA_GUIADA

// The movements of the article: enough that its card is most of what the
// program holds, few enough that a run takes a second or two.
constexpr int kMovimientos = 100000;

// Where the program runs, besides its limit of the address space.
struct Donde {
    // A folder where the files that say the process's memory group are
    // laid out as the system's, read in their place (the program built
    // for these tests reads it; the shipped one reads the system's).
    QString sistema;
    // A real memory group the program starts in.
    const testsupport::GrupoDeMemoria* grupo = nullptr;
    // The program runs in a cgroup namespace of its own, made once it is in
    // its group (as `unshare -C` or a sandbox makes one): it sees its group
    // as "/" and the mount of the hierarchy's root as "/../..".
    bool espacioDeGrupos = false;
    // Called with the program's process number once its card is on
    // screen, before F9 is pressed.
    std::function<void(qint64)> antesDeF9;
};

// Copies the folder `de` into `a`, its sub-folders too.
void copiaCarpeta(const QString& de, const QString& a)
{
    QDirIterator it(de, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString archivo = it.next();
        const QString destino = a + QLatin1Char('/') + QDir(de).relativeFilePath(archivo);
        QDir().mkpath(QFileInfo(destino).path());
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(archivo, destino)) << destino.toStdString();
    }
}

class MemoriaAgotadaTest : public ::testing::Test {
protected:
    // The shops the tests start from, made once for all of them: the small
    // demo shop, and the same with the article's movements made many (made
    // when a test first asks for it).
    struct Tiendas {
        testsupport::ScratchDir carpeta;   // pequena/ and grande/: data folders
        QString articulo;
        int filasGrandes = 0;
    };
    static Tiendas* tiendas_;

    static void SetUpTestSuite()
    {
        tiendas_ = new Tiendas;
        const QString pequena = tiendas_->carpeta.file(QStringLiteral("pequena"));
        dbschema::DemoOptions o;
        o.dataFolder = pequena;
        o.size = QStringLiteral("small");
        o.until = QDate(2025, 6, 30);
        dbschema::generateDemo(o);
        tiendas_->articulo = testsupport::articuloConMasMovimientos(pequena + QStringLiteral("/demo/DEMO.db"));
    }
    static void TearDownTestSuite()
    {
        delete tiendas_;
        tiendas_ = nullptr;
    }

    void SetUp() override
    {
        copiaCarpeta(tiendas_->carpeta.file(QStringLiteral("pequena")), datos_.path());
        articulo_ = tiendas_->articulo;
        ASSERT_FALSE(articulo_.isEmpty());
        huella_ = huella();
    }

    // One movement of the article again and again, a minute earlier each
    // time, in one statement (the shop's triggers keep its stock); the
    // article's movements that count, after.
    static int multiplicaMovimientos(const QString& archivo, const QString& articulo)
    {
        sqlite3* db = dbschema::openDatabase(archivo, false);
        dbschema::exec(db, QStringLiteral(
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
            "INSERT INTO MV_STOCK (IDARTICULO, FECHA, IDDEPOSITO, TC, IDCOMPROBANTE, IdComplemento, ITEM, CANTIDAD, "
            "CANTIDADUD, IDUNIDAD, PRECIOVENTA, CUENTAPROVEEDOR, UNEGOCIO, ANULADO, USUARIO) "
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < %1) "
            "SELECT m.IDARTICULO, strftime('%Y-%m-%d %H:%M:%S', m.FECHA, '-' || k.n || ' minutes'), m.IDDEPOSITO, m.TC, "
            "m.IDCOMPROBANTE, m.IdComplemento, m.ITEM, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, "
            "m.CUENTAPROVEEDOR, m.UNEGOCIO, 0, m.USUARIO "
            "FROM (SELECT * FROM MV_STOCK WHERE TRIM(IDARTICULO) = '%2' AND ANULADO = 0 LIMIT 1) m, k; COMMIT;")
                                .arg(kMovimientos)
                                .arg(articulo));
        sqlite3_close(db);
        return testsupport::filasDe(archivo, QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE TRIM(IDARTICULO) = '%1' "
                                                            "AND (ANULADO = 0 OR ANULADO IS NULL)")
                                                 .arg(articulo))
            .value(0)
            .toInt();
    }

    // The article's movements made many: the large shop in place of the small one.
    void agregaMovimientos()
    {
        const QString grande = tiendas_->carpeta.file(QStringLiteral("grande"));
        if (tiendas_->filasGrandes == 0) {
            copiaCarpeta(tiendas_->carpeta.file(QStringLiteral("pequena")), grande);
            tiendas_->filasGrandes = multiplicaMovimientos(grande + QStringLiteral("/demo/DEMO.db"), articulo_);
        }
        const QString archivo = datos_.file(QStringLiteral("demo/DEMO.db"));
        ASSERT_TRUE(QFile::remove(archivo));
        ASSERT_TRUE(QFile::copy(grande + QStringLiteral("/demo/DEMO.db"), archivo));
        filas_ = tiendas_->filasGrandes;
        ASSERT_GT(filas_, kMovimientos);
        huella_ = huella();
    }

    // What the shop holds of the article: its movements and its stock.
    QStringList huella()
    {
        const QString archivo = datos_.file(QStringLiteral("demo/DEMO.db"));
        return testsupport::filasDe(archivo, QStringLiteral("SELECT COUNT(*), SUM(CANTIDADUD) FROM MV_STOCK"))
               + testsupport::filasDe(archivo, QStringLiteral("SELECT IDARTICULO, IDDEPOSITO, STOCK FROM STK_STOCK "
                                                              "ORDER BY IDARTICULO, IDDEPOSITO"));
    }

    struct Corrida {
        QProcess::ExitStatus estado = QProcess::NormalExit;
        int codigo = -1;
        QStringList registro;   // what the program saw, in order
        QString errores;        // its error output
        QStringList log;        // the lines of ZKERR.LOG, after their moment
        bool sirvio() const { return registro.contains(QStringLiteral("filas %1").arg(filasEsperadas)); }
        int filasEsperadas = 0;
    };

    // The program asked for the card under a limit of `megas` MB of address
    // space (none with 0), or following another script, where `donde` says.
    Corrida corre(qint64 megas, const QString& guion = QStringLiteral("consulta"), const Donde& donde = Donde())
    {
        const QString registro = casa_.file(QStringLiteral("registro.txt"));
        QFile::remove(registro);
        QProcess p;
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_.path(), datos_.path(), casa_.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KELO_GUION"), guion);
        e.insert(QStringLiteral("KELO_GUION_REGISTRO"), registro);
        e.insert(QStringLiteral("TEMP"), casa_.path());   // where ZKERR.LOG goes
        if (!donde.sistema.isEmpty())
            e.insert(QStringLiteral("KELO_GUION_SISTEMA"), donde.sistema);
        const QString senal = casa_.file(QStringLiteral("senal"));
        QFile::remove(senal);
        if (donde.antesDeF9)
            e.insert(QStringLiteral("KELO_GUION_SENAL"), senal);
        QFile::remove(casa_.file(QStringLiteral("ZKERR.LOG")));
        p.setProcessEnvironment(e);
        const std::function<void()> alGrupo = donde.grupo ? donde.grupo->alEmpezar() : std::function<void()>();
        p.setChildProcessModifier([megas, alGrupo, espacio = donde.espacioDeGrupos] {
            if (megas > 0) {
                const rlimit r{rlim_t(megas) << 20, rlim_t(megas) << 20};
                setrlimit(RLIMIT_AS, &r);
            }
            if (alGrupo)
                alGrupo();
            if (espacio && ::unshare(CLONE_NEWCGROUP) != 0)
                ::_exit(126);   // not run outside the namespace
        });
        p.start(QStringLiteral(KELO_FICHA_GUIADA),
                {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                 + articulo_ + QLatin1Char(';')});
        EXPECT_TRUE(p.waitForStarted(10000));
        if (donde.antesDeF9) {
            // Until the card is on screen (or the program ended before).
            QDeadlineTimer plazo(60000 * testsupport::lentitud());
            while (!testsupport::readFile(registro).contains("listo\n") && p.state() != QProcess::NotRunning
                   && !plazo.hasExpired())
                p.waitForFinished(20);
            EXPECT_TRUE(testsupport::readFile(registro).contains("listo\n"));
            donde.antesDeF9(p.processId());
            testsupport::writeFile(senal, QByteArray());
        }
        if (!p.waitForFinished(120000 * testsupport::lentitud())) {
            ADD_FAILURE() << "the program did not end under " << megas << " MB";
            p.kill();
            p.waitForFinished(5000);
        }
        Corrida c;
        c.filasEsperadas = filas_;
        c.estado = p.exitStatus();
        c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.registro = QString::fromUtf8(testsupport::readFile(registro)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        c.errores = QString::fromUtf8(p.readAllStandardError());
        c.log = vb::fromWindows1252(testsupport::readFile(casa_.file(QStringLiteral("ZKERR.LOG"))))
                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString& l : c.log)
            l = l.mid(int(qstrlen("12-31-2025 23:59:59")));   // the moment
        // Qt's own words before the window, passed over (the offscreen screen's, say).
        c.log.removeIf(
            [](const QString& l) { return l.startsWith(QLatin1String(" Rutina: - Inicio Mensaje Aviso de Qt: ")); });
        QFile::remove(registro);
        QFile::remove(senal);
        return c;
    }

    // The query in a real memory group: the program ends normally, with code 0.
    Corrida consultaEnGrupo(const testsupport::GrupoDeMemoria& grupo)
    {
        Donde donde;
        donde.grupo = &grupo;
        Corrida c = corre(0, QStringLiteral("consulta"), donde);
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, 0) << c.registro.join(QLatin1Char('|')).toStdString();
        return c;
    }

    testsupport::ScratchDir datos_;
    testsupport::ScratchDir app_;
    testsupport::ScratchDir casa_;
    QString articulo_;
    int filas_ = 0;
    QStringList huella_;
};

MemoriaAgotadaTest::Tiendas* MemoriaAgotadaTest::tiendas_ = nullptr;

// Why the tests in real memory groups of a few hundred megabytes are not run
// under the address sanitizer.
const char* const kSanitizadorEnGrupos = "the address sanitizer keeps freed memory aside (some 256 MB), which a memory "
                                         "group of a few hundred megabytes counts as used";

// The sentences the user reads where the memory ran out: the failed read's
// (the routine's box, which the card goes on from) or the program's end.
const QString kLecturaSinMemoria = QStringLiteral(
    "No hay memoria suficiente: la memoria del programa se agotó mientras se ejecutaba la instrucción, que no se hizo. "
    "Pida menos datos (un período más corto) o cierre otros programas y vuelva a intentarlo.");
const QString kTextoFin = QStringLiteral(
    "La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y no se grabó nada "
    "de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos datos (un período más corto) y "
    "vuelva a abrirlo.");
// The program's error box (as its reporter shows every error), and the line
// of ZKERR.LOG after the moment.
const QString kFinSinMemoria = QStringLiteral("caja [ - MemoriaAgotada Aviso al operador!!! - 2 ] Ha ocurrido el "
                                              "Siguiente Error (7) ")
                               + kTextoFin;
const QString kLineaFin = QStringLiteral(" Rutina: - MemoriaAgotada Mensaje Ha ocurrido el Siguiente Error (7) ")
                          + kTextoFin;
// The card's box where its list's memory was refused (the read's too), and
// its line of ZKERR.LOG answered Cancel.
const QString kCajaDeLaFicha =
    QStringLiteral("caja [Error %1 - Aviso al operador!!!] ").arg(ado::outOfMemory().Number) + kLecturaSinMemoria;
const QString kLineaDeLaFicha = QStringLiteral(" Rutina: - CmdBuscar_Click Mensaje Ha ocurrido el Siguiente Error (%1) ")
                                    .arg(ado::outOfMemory().Number)
                                + kLecturaSinMemoria + QStringLiteral(" Respondio : Cancelar");

// A sweep of limits down from what the program maps without one: once the
// card works it works at every larger limit (the program takes no mapping of
// the shop, no heap per thread and no memory ahead of its need there, which
// made a larger limit fail where a smaller worked); below, the user is told in
// Spanish that the memory ran out, with no abort, no crash and no hang, and the
// shop is untouched.
TEST_F(MemoriaAgotadaTest, ACardThatWorksUnderALimitWorksUnderEveryLargerOneAndBelowItIsToldInSpanish)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory: no "
                        "program of its build starts under a limit of the address space";
    agregaMovimientos();
    const Corrida libre = corre(0);
    ASSERT_EQ(libre.estado, QProcess::NormalExit) << libre.errores.toStdString();
    ASSERT_TRUE(libre.sirvio()) << libre.registro.join(QLatin1Char('|')).toStdString();
    const QString pico = libre.registro.last();
    ASSERT_TRUE(pico.startsWith(QLatin1String("pico "))) << pico.toStdString();
    const qint64 megas = pico.mid(5).toLongLong() / 1024;
    ASSERT_GT(megas, 100);

    // From a quarter above it down, a quarter less each time, until the
    // memory ran out twice (below some 150 MB the program cannot even make
    // its window).
    QStringList resultados;
    int sirvieron = 0;
    int agotadas = 0;
    for (qint64 limite = megas * 5 / 4; limite >= 150 && agotadas < 2; limite = limite * 3 / 4) {
        const Corrida c = corre(limite);
        const QString todo = c.registro.join(QLatin1Char('|'));
        SCOPED_TRACE(QStringLiteral("%1 MB of %2: %3").arg(limite).arg(megas).arg(todo).toStdString());
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        resultados << QStringLiteral("%1:%2").arg(limite).arg(c.sirvio() ? QStringLiteral("ok") : QStringLiteral("agotada"));
        if (c.sirvio()) {
            EXPECT_EQ(agotadas, 0) << "a larger limit ran out: " << resultados.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(c.codigo, 0);
            ++sirvieron;
            continue;
        }
        // Told in Spanish; the program ended as one that failed (its own end)
        // or normally once the card, whose read failed, was closed.
        const bool dicho = std::any_of(c.registro.cbegin(), c.registro.cend(), [](const QString& l) {
            return l == kFinSinMemoria || (l.startsWith(QLatin1String("caja [")) && l.endsWith(kLecturaSinMemoria));
        });
        EXPECT_TRUE(dicho);
        EXPECT_EQ(c.codigo, c.registro.contains(kFinSinMemoria) ? 1 : 0);
        ++agotadas;
    }
    EXPECT_GT(sirvieron, 0) << resultados.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(agotadas, 0) << resultados.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(huella(), huella_);
}

// The card in a memory group (a desktop session's or a container's
// memory.max, past which the kernel kills the program with no word), with no
// limit of the address space: the system's files that name the group and
// the group's own laid out in a folder of the test's own, read in their
// place. With room to spare the card comes whole; where what the group
// already uses leaves less than the margin, the card's read is refused with
// the Spanish sentence in the card's box, its line in ZKERR.LOG, and the
// card goes on (the program ends normally);
// where too little is left for the windows the program does not open them,
// and says so in its error box and in ZKERR.LOG. The shop is untouched every time.
TEST_F(MemoriaAgotadaTest, InAMemoryGroupTheCardKeepsItsMarginAndTellsInSpanish)
{
    agregaMovimientos();
    const QString kSinVentanas = QStringLiteral(
        "Ha ocurrido el Siguiente Error (7) La memoria que el sistema permite usar al programa no alcanza para abrir su "
        "ventana: el programa se cierra sin haber hecho nada. Cierre otros programas o pida que se le permita usar más "
        "memoria y vuelva a abrirlo.");
    struct Caso {
        const char* nombre;
        qint64 limiteMb;
        qint64 usadoMb;
        bool sirve;
        int codigo;
        QStringList cajas;
        QStringList log;
    };
    const Caso casos[] = {
        {"room to spare", 4096, 200, true, 0, {}, {}},
        {"less than the margin left", 400, 340, false, 0, {QStringLiteral("caja [")}, {kLineaDeLaFicha}},
        {"too little for the windows", 400, 390, false, 1,
         {QStringLiteral("caja [ - Inicio Aviso al operador!!! - 2 ] ") + kSinVentanas},
         {QStringLiteral(" Rutina: - Inicio Mensaje ") + kSinVentanas + QStringLiteral(" Respondio : Aceptar")}},
    };
    const testsupport::ScratchDir sistema;
    sistema.write(QStringLiteral("proc/self/cgroup"), "0::/user.slice/sesion\n");
    sistema.write(QStringLiteral("proc/self/mountinfo"),
                  "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        sistema.write(QStringLiteral("sys/fs/cgroup/user.slice/sesion/memory.max"),
                      QByteArray::number(caso.limiteMb << 20));
        sistema.write(QStringLiteral("sys/fs/cgroup/user.slice/sesion/memory.current"),
                      QByteArray::number(caso.usadoMb << 20));
        Donde donde;
        donde.sistema = sistema.path();
        const Corrida c = corre(0, QStringLiteral("consulta"), donde);
        const QString todo = c.registro.join(QLatin1Char('|'));
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, caso.codigo) << todo.toStdString();
        EXPECT_EQ(c.sirvio(), caso.sirve) << todo.toStdString();
        QStringList cajas;
        for (const QString& l : c.registro)
            if (l.startsWith(QLatin1String("caja [")))
                cajas << (caso.cajas.value(0) == QLatin1String("caja [") && l.endsWith(kLecturaSinMemoria)
                              ? QStringLiteral("caja [")
                              : l);
        EXPECT_EQ(cajas, caso.cajas) << todo.toStdString();
        EXPECT_EQ(c.log, caso.log);
    }
    EXPECT_EQ(huella(), huella_);
}

// In a real memory group (where the machine lets the test make one) that
// holds a file written and read twice there, most of the group's limit
// (the shop's file and a copy of it, in its file cache, active): the kernel
// takes those pages back before it ends anything, so the card opens and
// its whole list comes, with nothing ended by the kernel.
TEST_F(MemoriaAgotadaTest, InARealMemoryGroupFullOfCachedFilesTheCardOpensWithItsWholeList)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    struct Caso {
        qint64 limiteMb;
        qint64 archivoMb;
    };
    agregaMovimientos();
    for (const Caso caso : {Caso{300, 280}, Caso{400, 300}}) {
        SCOPED_TRACE(
            QStringLiteral("%1 MB holding %2 MB of files").arg(caso.limiteMb).arg(caso.archivoMb).toStdString());
        testsupport::GrupoDeMemoria grupo(caso.limiteMb << 20);
        if (!grupo.hecho())
            GTEST_SKIP() << grupo.porque().toStdString();
        const QString copia = casa_.file(QStringLiteral("copia.db"));
        if (!grupo.leeDosVeces(copia, caso.archivoMb << 20)) {
            QFile::remove(copia);
            GTEST_SKIP() << grupo.porque().toStdString();
        }
        const Corrida c = consultaEnGrupo(grupo);
        const QString todo = c.registro.join(QLatin1Char('|'));
        EXPECT_TRUE(c.sirvio()) << todo.toStdString();
        EXPECT_FALSE(todo.contains(QLatin1String("caja ["))) << todo.toStdString();
        EXPECT_EQ(grupo.muertesPorLimite(), 0);
        EXPECT_TRUE(QFile::remove(copia));
    }
    EXPECT_EQ(huella(), huella_);
}

// The card moved into another memory group after it started (real groups,
// where the machine lets the test make them): from a group of no limit of
// its own into one of 60 MB, once with the first group removed. F9 is then
// judged by the new group's limit: the card's read is refused with the
// Spanish sentence and the card goes on, where the kernel would otherwise
// end the program with no word.
TEST_F(MemoriaAgotadaTest, ACardMovedToAnotherMemoryGroupIsHeldToTheNewGroupsLimit)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer keeps freed memory aside (some 256 MB), which a memory group of a few "
                        "dozen megabytes counts as used";
    agregaMovimientos();
    for (const bool quitaElPrimero : {false, true}) {
        SCOPED_TRACE(quitaElPrimero ? "the first group removed" : "the first group kept");
        auto primero = std::make_unique<testsupport::GrupoDeMemoria>();
        if (!primero->hecho())
            GTEST_SKIP() << primero->porque().toStdString();
        testsupport::GrupoDeMemoria segundo(qint64(60) << 20);
        ASSERT_TRUE(segundo.hecho()) << segundo.porque().toStdString();
        Donde donde;
        donde.grupo = primero.get();
        donde.antesDeF9 = [&](qint64 pid) {
            EXPECT_TRUE(segundo.mete(pid));
            if (quitaElPrimero) {
                EXPECT_TRUE(primero->quita()) << primero->porque().toStdString();
                primero.reset();
            }
        };
        const Corrida c = corre(0, QStringLiteral("consulta"), donde);
        const QString todo = c.registro.join(QLatin1Char('|'));
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, 0) << todo.toStdString();
        EXPECT_FALSE(c.sirvio()) << todo.toStdString();
        const bool dicho = std::any_of(c.registro.cbegin(), c.registro.cend(), [](const QString& l) {
            return l.startsWith(QLatin1String("caja [")) && l.endsWith(kLecturaSinMemoria);
        });
        EXPECT_TRUE(dicho) << todo.toStdString();
        EXPECT_EQ(segundo.muertesPorLimite(), 0);
    }
    EXPECT_EQ(huella(), huella_);
}

// Whether the card's read or list was refused in its box, which the card
// goes on from, with the Spanish sentence (never the program's end).
bool dichoEnLaFicha(const QStringList& registro)
{
    return std::any_of(registro.cbegin(), registro.cend(), [](const QString& l) {
        return l.startsWith(QLatin1String("caja [")) && l.endsWith(kLecturaSinMemoria);
    });
}

// The card of the article's 100,000 movements in real memory groups (where
// the machine lets the test make them) of 100 to 160 MB, 5 MB apart, each
// holding the shop's file in its file cache (written to the disk, then read
// twice there): at every limit the card either shows its whole list or
// tells in its box that the memory did not reach, and goes on (the program
// ends normally once the card is closed), never the program's end; the
// kernel ends nothing, a limit that showed the list shows it at every
// larger one, and the shop is untouched.
TEST_F(MemoriaAgotadaTest, InRealMemoryGroupsFrom100To160MBTheCardShowsItsListOrTellsInPlace)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    agregaMovimientos();
    const QString tienda = datos_.file(QStringLiteral("demo/DEMO.db"));
    QStringList resultados;
    bool mostro = false;
    for (qint64 limite = 100; limite <= 160; limite += 5) {
        testsupport::GrupoDeMemoria grupo(limite << 20);
        if (!grupo.hecho())
            GTEST_SKIP() << grupo.porque().toStdString();
        if (!grupo.cargaEnCache(tienda))
            GTEST_SKIP() << grupo.porque().toStdString();
        Donde donde;
        donde.grupo = &grupo;
        const Corrida c = corre(0, QStringLiteral("consulta"), donde);
        const QString todo = c.registro.join(QLatin1Char('|'));
        SCOPED_TRACE(QStringLiteral("%1 MB: %2").arg(limite).arg(todo).toStdString());
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
        EXPECT_FALSE(c.registro.contains(kFinSinMemoria));
        EXPECT_EQ(grupo.muertesPorLimite(), 0);
        EXPECT_TRUE(c.sirvio() || dichoEnLaFicha(c.registro));
        resultados << QStringLiteral("%1:%2").arg(limite).arg(c.sirvio() ? QStringLiteral("lista") : QStringLiteral("dicho"));
        EXPECT_TRUE(c.sirvio() || !mostro) << "a larger limit did not show the list: "
                                           << resultados.join(QLatin1Char(' ')).toStdString();
        mostro = mostro || c.sirvio();
    }
    EXPECT_TRUE(mostro) << resultados.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(huella(), huella_);
}

// The large shop's card in a real memory group of 140 MB full of the shop's
// cached file (where the machine lets the test make one): its list, asked
// for from a date, is shown whole or not at all. A refusal, at whatever step
// of the list it comes, is told once in the card's box (Retry and Cancel:
// the script answers Cancel, and no box comes back), has its line in
// ZKERR.LOG, and the card then lists what it listed before F9, never a list
// cut short; the kernel ends nothing and the program ends normally.
TEST_F(MemoriaAgotadaTest, InARealMemoryGroupOf140MBARefusedListIsNeverLeftCut)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    testsupport::GrupoDeMemoria grupo(qint64(140) << 20);
    if (!grupo.hecho())
        GTEST_SKIP() << grupo.porque().toStdString();
    agregaMovimientos();
    if (!grupo.cargaEnCache(datos_.file(QStringLiteral("demo/DEMO.db"))))
        GTEST_SKIP() << grupo.porque().toStdString();
    const Corrida c = consultaEnGrupo(grupo);
    const QString todo = c.registro.join(QLatin1Char('|'));
    EXPECT_EQ(grupo.muertesPorLimite(), 0);
    EXPECT_FALSE(c.registro.contains(kFinSinMemoria)) << todo.toStdString();
    const qsizetype cajas = c.registro.count(kCajaDeLaFicha);
    EXPECT_EQ(c.log.count(kLineaDeLaFicha), cajas) << c.log.join(QLatin1Char('|')).toStdString();
    EXPECT_LE(cajas, 2) << todo.toStdString();   // one per run at most: the start's and F9
    QString antes, despues;
    for (const QString& l : c.registro) {
        if (l.startsWith(QLatin1String("antes ")))
            antes = l.mid(6);
        if (l.startsWith(QLatin1String("filas ")))
            despues = l.mid(6);
    }
    ASSERT_FALSE(antes.isEmpty()) << todo.toStdString();
    ASSERT_FALSE(despues.isEmpty()) << todo.toStdString();
    if (c.sirvio())
        EXPECT_EQ(despues.toInt(), filas_);
    else
        EXPECT_EQ(despues, antes) << todo.toStdString();   // as before F9: nothing, or the whole list
    EXPECT_TRUE(despues.toInt() == 0 || despues.toInt() == filas_) << todo.toStdString();
    std::cout << "[          ] 140 MB: " << (c.sirvio() ? "the whole list" : "refused, the card as before F9") << ", "
              << cajas << " box(es)\n";
    EXPECT_EQ(huella(), huella_);
}

// The large shop's card in real memory groups of 130 to 180 MB full of the
// shop's cached file (where the machine lets the test make them), F9 pressed
// twice for the same list: a list that came whole at the first F9 comes
// whole again at the second (the list it replaces is counted once: let go
// where both cannot be held), and every refusal, the read's included, is
// the card's box (Retry and Cancel) with its line in ZKERR.LOG, after which
// the card shows no list or the whole one, never a part of one.
TEST_F(MemoriaAgotadaTest, InRealMemoryGroupsAListThatCameWholeComesWholeAgainAtTheSecondF9)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    agregaMovimientos();
    const QString tienda = datos_.file(QStringLiteral("demo/DEMO.db"));
    QStringList resultados;
    bool enteraAlguna = false;
    for (const qint64 limite : {130, 160, 170, 180}) {
        testsupport::GrupoDeMemoria grupo(limite << 20);
        if (!grupo.hecho())
            GTEST_SKIP() << grupo.porque().toStdString();
        if (!grupo.cargaEnCache(tienda))
            GTEST_SKIP() << grupo.porque().toStdString();
        Donde donde;
        donde.grupo = &grupo;
        const Corrida c = corre(0, QStringLiteral("consulta-dos"), donde);
        const QString todo = c.registro.join(QLatin1Char('|'));
        SCOPED_TRACE(QStringLiteral("%1 MB: %2").arg(limite).arg(todo).toStdString());
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
        EXPECT_EQ(grupo.muertesPorLimite(), 0);
        QStringList filas, cajas;
        for (const QString& l : c.registro) {
            if (l.startsWith(QLatin1String("filas ")))
                filas << l.mid(6);
            if (l.startsWith(QLatin1String("caja [")))
                cajas << l;
        }
        ASSERT_EQ(filas.size(), 2);
        // Every box is the card's, each with its line.
        for (const QString& caja : std::as_const(cajas))
            EXPECT_EQ(caja, kCajaDeLaFicha);
        EXPECT_EQ(c.log, QStringList(cajas.size(), kLineaDeLaFicha)) << c.log.join(QLatin1Char('|')).toStdString();
        for (const QString& n : std::as_const(filas))
            EXPECT_TRUE(n.toInt() == 0 || n.toInt() == filas_);
        if (filas.at(0).toInt() == filas_) {
            EXPECT_EQ(filas.at(1).toInt(), filas_);
            enteraAlguna = true;
        }
        resultados << QStringLiteral("%1:%2").arg(limite).arg(filas.join(QLatin1Char('/')));
    }
    std::cout << "[          ] " << resultados.join(QLatin1Char(' ')).toStdString() << "\n";
    EXPECT_TRUE(enteraAlguna) << resultados.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(huella(), huella_);
}

// The card started in a real memory group of 400 MB and moved into one of
// 100 MB before F9 (what it took stays counted where it was taken, so the
// new group leaves room for the read and not for the whole list): its list
// is shown or refused in its box, and the card goes on; the program never
// ends for it and the kernel ends nothing.
TEST_F(MemoriaAgotadaTest, ACardMovedIntoATighterGroupTellsInPlaceWhatTheListCouldNotTake)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    agregaMovimientos();
    testsupport::GrupoDeMemoria primero(qint64(400) << 20);
    if (!primero.hecho())
        GTEST_SKIP() << primero.porque().toStdString();
    testsupport::GrupoDeMemoria segundo(qint64(100) << 20);
    ASSERT_TRUE(segundo.hecho()) << segundo.porque().toStdString();
    Donde donde;
    donde.grupo = &primero;
    donde.antesDeF9 = [&](qint64 pid) { EXPECT_TRUE(segundo.mete(pid)); };
    const Corrida c = corre(0, QStringLiteral("consulta"), donde);
    const QString todo = c.registro.join(QLatin1Char('|'));
    EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
    EXPECT_EQ(c.codigo, 0) << todo.toStdString();
    EXPECT_FALSE(c.registro.contains(kFinSinMemoria)) << todo.toStdString();
    EXPECT_TRUE(c.sirvio() || dichoEnLaFicha(c.registro)) << todo.toStdString();
    EXPECT_EQ(segundo.muertesPorLimite(), 0);
    EXPECT_EQ(primero.muertesPorLimite(), 0);
    EXPECT_EQ(huella(), huella_);
}

// Whether a process can have a cgroup namespace of its own here (a child
// makes one and ends); why not, where it cannot.
bool hayEspaciosDeGrupos(QString& porque)
{
    const pid_t hijo = ::fork();
    if (hijo == 0)
        ::_exit(::unshare(CLONE_NEWCGROUP) == 0 ? 0 : (errno & 0x7F) + 1);
    int estado = 0;
    if (hijo < 0 || ::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado)) {
        porque = QStringLiteral("no child could be made to try a cgroup namespace");
        return false;
    }
    if (WEXITSTATUS(estado) != 0) {
        porque = QStringLiteral("no cgroup namespace can be made here: ")
                 + QString::fromLocal8Bit(std::strerror(WEXITSTATUS(estado) - 1));
        return false;
    }
    return true;
}

// The card in real memory groups of 100 and 150 MB holding the shop's
// cached file, from inside a cgroup namespace of its own (where the
// machine lets the test make one): the process sees its group as "/" and
// the hierarchy's mount as the host's, so its path places no folder. Its
// group is the one whose cgroup.procs holds it, its limit is read, and the
// card does what it does outside the namespace in the same group: shows
// its list, or tells in place that the memory did not reach (with no
// limit read it took what it liked, up to the kernel's end); never the
// program's end, and the kernel ends nothing.
TEST_F(MemoriaAgotadaTest, InACgroupNamespaceTheCardFindsItsGroupAndKeepsItsMargin)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << kSanitizadorEnGrupos;
    QString porque;
    if (!hayEspaciosDeGrupos(porque))
        GTEST_SKIP() << porque.toStdString();
    agregaMovimientos();
    const QString tienda = datos_.file(QStringLiteral("demo/DEMO.db"));
    for (const qint64 limite : {100, 150}) {
        bool mostroFuera = false;
        for (const bool enEspacio : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 MB, %2").arg(limite).arg(enEspacio ? "in a namespace" : "outside").toStdString());
            testsupport::GrupoDeMemoria grupo(limite << 20);
            if (!grupo.hecho())
                GTEST_SKIP() << grupo.porque().toStdString();
            if (!grupo.cargaEnCache(tienda))
                GTEST_SKIP() << grupo.porque().toStdString();
            Donde donde;
            donde.grupo = &grupo;
            donde.espacioDeGrupos = enEspacio;
            const Corrida c = corre(0, QStringLiteral("consulta"), donde);
            const QString todo = c.registro.join(QLatin1Char('|'));
            EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
            EXPECT_EQ(c.codigo, 0) << todo.toStdString() << c.errores.toStdString();
            EXPECT_FALSE(c.registro.contains(kFinSinMemoria)) << todo.toStdString();
            EXPECT_TRUE(c.sirvio() || dichoEnLaFicha(c.registro)) << todo.toStdString();
            EXPECT_EQ(grupo.muertesPorLimite(), 0);
            if (enEspacio)
                EXPECT_EQ(c.sirvio(), mostroFuera) << todo.toStdString();
            mostroFuera = c.sirvio();
        }
    }
    EXPECT_EQ(huella(), huella_);
}

// Memory that runs out outside a statement ends the program: in an event's
// handler of the window's thread, or on another thread of the program's
// while the window's thread goes on, with a transaction of the card's
// connection that changed the stock. The transaction is rolled back before
// the user is told (the shop is free while the box waits), the program's
// error box says so in Spanish (the window's thread shows it, also for the
// other thread), ZKERR.LOG keeps the line, and the program ends as one that
// failed, with nothing of the work kept. Where the window's thread waits for
// the thread whose memory ran out, there is no box to wait for: the program
// ends within seconds, saying it on the error output and in ZKERR.LOG.
TEST_F(MemoriaAgotadaTest, MemoryThatRunsOutElsewhereEndsTheProgramInSpanishWithItsWorkRolledBack)
{
    struct Caso {
        const char* guion;
        bool conCaja;
    };
    for (const Caso& caso : {Caso{"sin-memoria", true}, Caso{"sin-memoria-hilo", true},
                             Caso{"sin-memoria-hilo-esperado", false}}) {
        SCOPED_TRACE(caso.guion);
        const Corrida c = corre(0, QString::fromLatin1(caso.guion));
        EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
        EXPECT_EQ(c.codigo, 1);
        const QStringList cajas = caso.conCaja ? QStringList{kFinSinMemoria, QStringLiteral("tienda libre")} : QStringList();
        EXPECT_EQ(c.registro, cajas) << c.registro.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(c.errores.contains(kTextoFin)) << c.errores.toStdString();
        const QString respuesta =
            caso.conCaja ? QStringLiteral(" Respondio : Aceptar") : QStringLiteral(" Sin aviso : Abortar");
        EXPECT_EQ(c.log, QStringList{kLineaFin + respuesta});
        EXPECT_EQ(huella(), huella_);
    }
}

#endif

} // namespace
