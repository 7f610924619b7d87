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
#include <QProcess>
#include <QStringList>

#include "db/sqlite/DbSchema.h"
#include "db/sqlite/DemoGenerator.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"

#include <algorithm>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

#ifdef KELO_FICHA_GUIADA

// The movements of the article: enough that its card is most of what the
// program holds, few enough that a run takes a second or two.
constexpr int kMovimientos = 100000;

class MemoriaAgotadaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbschema::DemoOptions o;
        o.dataFolder = datos_.path();
        o.size = QStringLiteral("small");
        o.until = QDate(2025, 6, 30);
        dbschema::generateDemo(o);
        const QString archivo = datos_.file(QStringLiteral("demo/DEMO.db"));
        articulo_ = testsupport::articuloConMasMovimientos(archivo);
        ASSERT_FALSE(articulo_.isEmpty());
        huella_ = huella();
    }

    // The article's movements made many.
    void agregaMovimientos()
    {
        const QString archivo = datos_.file(QStringLiteral("demo/DEMO.db"));
        // One movement of the article again and again, a minute earlier each
        // time, in one statement (the shop's triggers keep its stock).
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
                                .arg(articulo_));
        sqlite3_close(db);
        filas_ = testsupport::filasDe(archivo, QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE TRIM(IDARTICULO) = '%1' "
                                                              "AND (ANULADO = 0 OR ANULADO IS NULL)")
                                                   .arg(articulo_))
                     .value(0)
                     .toInt();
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
        bool sirvio() const { return registro.contains(QStringLiteral("filas %1").arg(filasEsperadas)); }
        int filasEsperadas = 0;
    };

    // The program asked for the card under a limit of `megas` MB of address
    // space (none with 0), or following another script.
    Corrida corre(qint64 megas, const QString& guion = QStringLiteral("consulta"))
    {
        const QString registro = casa_.file(QStringLiteral("registro.txt"));
        QFile::remove(registro);
        QProcess p;
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_.path(), datos_.path(), casa_.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KELO_GUION"), guion);
        e.insert(QStringLiteral("KELO_GUION_REGISTRO"), registro);
        p.setProcessEnvironment(e);
        if (megas > 0)
            p.setChildProcessModifier([megas] {
                const rlimit r{rlim_t(megas) << 20, rlim_t(megas) << 20};
                setrlimit(RLIMIT_AS, &r);
            });
        p.start(QStringLiteral(KELO_FICHA_GUIADA),
                {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                 + articulo_ + QLatin1Char(';')});
        EXPECT_TRUE(p.waitForStarted(10000));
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
        QFile::remove(registro);
        return c;
    }

    testsupport::ScratchDir datos_;
    testsupport::ScratchDir app_;
    testsupport::ScratchDir casa_;
    QString articulo_;
    int filas_ = 0;
    QStringList huella_;
};

// The sentences the user reads where the memory ran out: the failed read's
// (the routine's box, which the card goes on from) or the program's end.
const QString kLecturaSinMemoria = QStringLiteral(
    "No hay memoria suficiente: la memoria del programa se agotó mientras se ejecutaba la instrucción, que no se hizo. "
    "Pida menos datos (un período más corto) o cierre otros programas y vuelva a intentarlo.");
const QString kFinSinMemoria = QStringLiteral(
    "caja [fichastock] La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y "
    "no se grabó nada de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos datos (un "
    "período más corto) y vuelva a abrirlo.");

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

// Memory that runs out outside a statement (here, in an event's handler while
// a transaction of the card's connection has changed the stock) ends the
// program: the transaction is rolled back before the user is told (the shop
// is free while the box waits), the box says so in Spanish, and the program
// ends as one that failed, with nothing of the work kept.
TEST_F(MemoriaAgotadaTest, MemoryThatRunsOutElsewhereEndsTheProgramInSpanishWithItsWorkRolledBack)
{
    const Corrida c = corre(0, QStringLiteral("sin-memoria"));
    EXPECT_EQ(c.estado, QProcess::NormalExit) << c.errores.toStdString();
    EXPECT_EQ(c.codigo, 1);
    EXPECT_EQ(c.registro, (QStringList{kFinSinMemoria, QStringLiteral("tienda libre")}))
        << c.registro.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(c.errores.contains(kFinSinMemoria.mid(int(qstrlen("caja [fichastock] "))))) << c.errores.toStdString();
    EXPECT_EQ(huella(), huella_);
}

#endif

} // namespace
