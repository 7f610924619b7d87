// The configuration store over TA_CONFIGURACION: readings, exact statements,
// the writer and the cache.
#include "ConfigFixture.h"

#include "platform/ado/FaultPlan.h"
#include "platform/vb/App.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

namespace {

// Ends right after the opening quote, so each test appends its key, the closing quote and any
// further condition. The log is compared character by character, so the two blanks before WHERE
// matter.
const QString kSel = QStringLiteral("SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = '");

class CfgTest : public ConfigTest {
protected:
    // Leaves the connection closed: each test that needs it calls abreKelo itself, which lets one
    // test check what Cfg does without it. The two COLOR rows differ only in group and value, and
    // the second group starts with a blank.
    void SetUp() override
    {
        ConfigTest::SetUp();
        creaKelo();
        config(QStringLiteral("CANTIDADDECIMALES"), QStringLiteral("2"), QStringLiteral("DATOS"), QStringLiteral("aux"));
        config(QStringLiteral("NULO"), QVariant());
        config(QStringLiteral("COLOR"), QStringLiteral("rojo"), QStringLiteral("VENTAS"));
        config(QStringLiteral("COLOR"), QStringLiteral("azul"), QStringLiteral(" DATOS"));
        config(QStringLiteral("[FECHA HASTA]"), QStringLiteral("31/12/2024"));
    }
    void TearDown() override
    {
        // Undoes cacheActiva, so that the cache does not stay enabled for the tests that follow
        // and expect a statement for each read.
        ProgramasConCacheCfg().clear();
        ConfigTest::TearDown();
    }
    // The cache works only for programs on this list, matched by upper-cased executable name, so
    // the test program adds itself.
    void cacheActiva() { ProgramasConCacheCfg() = {vb::App::EXEName().toUpper()}; }
};

// The key is sent trimmed but in its own case, and the row stored as CANTIDADDECIMALES is still
// found. The auxiliary starts as "antes" to prove that it is overwritten.
TEST_F(CfgTest, ReadsValueAndAuxiliaryWithTheExactStatement)
{
    abreKelo();
    QString aux = QStringLiteral("antes");
    EXPECT_EQ(Cfg(QStringLiteral("  CantidadDecimales "), &aux), QStringLiteral("2"));
    EXPECT_EQ(aux, QStringLiteral("aux"));
    EXPECT_EQ(log(), QStringList{kSel + QStringLiteral("CantidadDecimales'")});
    EXPECT_EQ(gGlobal().gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));
}

// The result tells a missing key (one space) from a NULL value (empty), a difference callers can
// rely on. The auxiliary is emptied in both cases, so an old text does not survive the call.
TEST_F(CfgTest, MissingKeyNullValueAndTheme)
{
    abreKelo();
    struct Caso {
        const char* clave;
        const char* esperado;
    } casos[] = {
        {"NOEXISTE", " "},   // a key with no row: a single space
        {"NULO", ""},        // a NULL VALOR reads as empty
        {"THEME", "1"},      // blank THEME reads as "1"
        {"theme", "1"},
    };
    for (const Caso& c : casos) {
        QString aux = QStringLiteral("x");
        EXPECT_EQ(Cfg(QString::fromLatin1(c.clave), &aux), QString::fromLatin1(c.esperado)) << c.clave;
        EXPECT_EQ(aux, QString()) << c.clave;
    }
    // A row that exists but holds only blanks counts as blank too, so THEME still reads as "1".
    ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('THEME', '   ')")});
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("1"));
}

TEST_F(CfgTest, GroupRule)
{
    abreKelo();
    // "DATOS" in any case adds no condition: a row of either group answers.
    const QString sinGrupo = Cfg(QStringLiteral("COLOR"), nullptr, QStringLiteral("datos"));
    EXPECT_TRUE(sinGrupo == QLatin1String("rojo") || sinGrupo == QLatin1String("azul")) << sinGrupo.toStdString();
    EXPECT_EQ(Cfg(QStringLiteral("COLOR"), nullptr, QStringLiteral("VENTAS")), QStringLiteral("rojo"));
    // A leading blank makes it another group, kept inside the quotes.
    EXPECT_EQ(Cfg(QStringLiteral("COLOR"), nullptr, QStringLiteral(" DATOS")), QStringLiteral("azul"));
    EXPECT_EQ(Cfg(QStringLiteral("COLOR"), nullptr, QStringLiteral("OTRO")), QStringLiteral(" "));
    EXPECT_EQ(log(), (QStringList{
                         kSel + QStringLiteral("COLOR'"),
                         kSel + QStringLiteral("COLOR' AND GRUPO ='VENTAS'"),
                         kSel + QStringLiteral("COLOR' AND GRUPO =' DATOS'"),
                         kSel + QStringLiteral("COLOR' AND GRUPO ='OTRO'"),
                     }));
}

TEST_F(CfgTest, BracketedDateKeysSendTheWholeStatementInUpperCase)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("ta_configuracion");
    // The row exists under DATOS, but "grp" is sent as GRP and matches no row, hence the single
    // space.
    EXPECT_EQ(Cfg(QStringLiteral("[fecha hasta]"), nullptr, QStringLiteral("grp")), QStringLiteral(" "));
    EXPECT_EQ(Cfg(QStringLiteral(" [Fecha Hasta] ")), QStringLiteral("31/12/2024"));
    EXPECT_EQ(log(), (QStringList{
                         QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = "
                                        "'[FECHA HASTA]' AND GRUPO ='GRP'"),
                         QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = "
                                        "'[FECHA HASTA]'"),
                     }));
}

// This test does not call abreKelo. A closed connection gives an empty text and leaves the
// auxiliary alone, unlike a missing key, which gives a space and empties it.
TEST_F(CfgTest, ClosedConnectionAnswersEmptyWithoutQuerying)
{
    QString aux = QStringLiteral("intacto");
    EXPECT_EQ(Cfg(QStringLiteral("CantidadDecimales"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("intacto"));
    EXPECT_TRUE(log().isEmpty());
}

// Each apostrophe is doubled, so the whole text stays one literal. No row has that key, and the
// answer is the one for a missing key.
TEST_F(CfgTest, KeyWithApostropheCannotChangeTheStatement)
{
    abreKelo();
    EXPECT_EQ(Cfg(QStringLiteral("X' OR '1'='1")), QStringLiteral(" "));
    EXPECT_EQ(log(), QStringList{kSel + QStringLiteral("X'' OR ''1''=''1'")});
}

// Pointing the table name at a table that does not exist makes the query fail. After the user
// aborts, the result is empty rather than a space, and the caller's auxiliary keeps its old text.
TEST_F(CfgTest, AFailureReportedAndAbortedAnswersEmpty)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("NO_EXISTE");
    RespondeSiempre abortar(prompt::vbAbort);
    QString aux = QStringLiteral("antes");
    EXPECT_EQ(Cfg(QStringLiteral("CantidadDecimales"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("antes"));
    EXPECT_FALSE(abortar.textos.isEmpty());
    EXPECT_EQ(CfgAux(QStringLiteral("CantidadDecimales")), QString());
}

// Two rows share the key, and the value picks between them: "B" adds a condition and gives auxB,
// while without a value the first row's auxA comes back. As with Cfg, no match gives a space and a
// NULL auxiliary gives an empty text.
TEST_F(CfgTest, CfgAuxReadsByKeyAndValue)
{
    abreKelo();
    config(QStringLiteral("PLANTILLA"), QStringLiteral("A"), QStringLiteral("DATOS"), QStringLiteral("auxA"));
    config(QStringLiteral("PLANTILLA"), QStringLiteral("B"), QStringLiteral("DATOS"), QStringLiteral("auxB"));
    EXPECT_EQ(CfgAux(QStringLiteral(" PLANTILLA "), QStringLiteral("B")), QStringLiteral("auxB"));
    EXPECT_EQ(CfgAux(QStringLiteral("PLANTILLA")), QStringLiteral("auxA"));
    EXPECT_EQ(CfgAux(QStringLiteral("PLANTILLA"), QStringLiteral("Z")), QStringLiteral(" "));
    EXPECT_EQ(CfgAux(QStringLiteral("NULO")), QString());
    // config writes straight to the database file and not through gDB, so the first logged
    // statement is already the first CfgAux call.
    EXPECT_EQ(log()[0], kSel + QStringLiteral("PLANTILLA' AND VALOR = 'B'"));
    EXPECT_EQ(log()[1], kSel + QStringLiteral("PLANTILLA'"));
}

// ---- writer ------------------------------------------------------------------

TEST_F(CfgTest, GrabaDfgAddsARowWithTheKeyTrimmedAndUpperCased)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("ta_configuracion");
    GrabaDfg(QStringLiteral(" nueva "), QStringLiteral("  valor  "));
    ASSERT_GE(log().size(), 1);
    // The lookup uses the key exactly as passed, blanks included; trimming and upper-casing happen
    // only when the new row is stored.
    EXPECT_EQ(log()[0], QStringLiteral("SELECT * FROM ta_configuracion with(nolock)  WHERE CLAVE = ' nueva '"));
    EXPECT_EQ(filas(QStringLiteral("SELECT CLAVE, GRUPO, VALOR, VALORAUX, PoliticaNegocio FROM TA_CONFIGURACION "
                                   "WHERE CLAVE = 'NUEVA'")),
              QStringList{QStringLiteral("NUEVA|DATOS|valor|NULL|false")});
    EXPECT_EQ(Cfg(QStringLiteral("nueva")), QStringLiteral("valor"));
}

// Leaving out the auxiliary is not the same as clearing it: the first call changes the value to 4
// and "aux" stays.
TEST_F(CfgTest, GrabaDfgChangesTheRowAndKeepsTheAuxiliaryWhenNoneIsGiven)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    GrabaDfg(QStringLiteral("CANTIDADDECIMALES"), 4);
    EXPECT_EQ(filas(QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = 'CANTIDADDECIMALES'")),
              QStringList{QStringLiteral("4|aux")});
    // With false after the group, the blanks around both texts are stored as given, whereas the
    // new-row test, which leaves that argument out, saw "  valor  " stored as "valor". The true
    // before the group ends up in PoliticaNegocio.
    GrabaDfg(QStringLiteral("CANTIDADDECIMALES"), QStringLiteral(" 3 "), QStringLiteral(" nuevo "), true,
             QStringLiteral("DATOS"), false);
    EXPECT_EQ(filas(QStringLiteral("SELECT VALOR, VALORAUX, PoliticaNegocio FROM TA_CONFIGURACION "
                                   "WHERE CLAVE = 'CANTIDADDECIMALES'")),
              QStringList{QStringLiteral(" 3 | nuevo |true")});
}

TEST_F(CfgTest, GrabaDfgWithAGroupAndWithTheDeleteFlag)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    GrabaDfg(QStringLiteral("COLOR"), QStringLiteral("verde"), QString(), false, QStringLiteral("VENTAS"));
    EXPECT_EQ(log()[0],
              QStringLiteral("SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'COLOR' AND GRUPO = 'VENTAS'"));
    // Ordered by ID, so the rows come in the order SetUp inserted them. Only the VENTAS row
    // changed; " DATOS" is another group and keeps "azul".
    EXPECT_EQ(filas(QStringLiteral("SELECT GRUPO, VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'COLOR' ORDER BY ID")),
              (QStringList{QStringLiteral("VENTAS|verde"), QStringLiteral(" DATOS|azul")}));
    // The last flag turns the write into a deletion, limited to the same key and group.
    GrabaDfg(QStringLiteral("COLOR"), QString(), QString(), false, QStringLiteral("VENTAS"), true, true);
    EXPECT_EQ(filas(QStringLiteral("SELECT GRUPO FROM TA_CONFIGURACION WHERE CLAVE = 'COLOR'")),
              QStringList{QStringLiteral(" DATOS")});
}

TEST_F(CfgTest, GrabaDfgFailsSilently)
{
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    // The write-back of the new row fails: nothing is shown, nothing raised.
    gDB().gCnn.faults().failAt(1, ado::FaultPlan::timeout(), ado::FaultPlan::Op::WriteBack);
    GrabaDfg(QStringLiteral("X"), QStringLiteral("1"));
    // Proves that the planned fault was reached, so the missing row below comes from a failed
    // write and not from a write that was never tried.
    EXPECT_EQ(gDB().gCnn.faults().failures(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'X'")).toInt(), 0);
}

// ---- cache -------------------------------------------------------------------

TEST_F(CfgTest, CacheOffInTheStockCardProgram)
{
    abreKelo();
    EXPECT_FALSE(CacheCfgHabilitada());
    Cfg(QStringLiteral("CantidadDecimales"));
    Cfg(QStringLiteral("CantidadDecimales"));
    // A blank key empties the cache when there is one; here it must not create one either.
    GrabaDfg(QStringLiteral(" "), QStringLiteral("x"));
    EXPECT_EQ(log().count(kSel + QStringLiteral("CantidadDecimales'")), 2);
    EXPECT_FALSE(gGlobal().gCacheCfg);   // never created
}

// The first reads use different case and blanks, yet they share one entry because the cache key is
// normalised. Four reads of two keys therefore send two statements.
TEST_F(CfgTest, CacheAnswersRepeatedReadsAndForgetsWrittenKeys)
{
    cacheActiva();
    abreKelo();
    gGlobal().gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    QString aux;
    EXPECT_EQ(Cfg(QStringLiteral(" cantidaddecimales"), &aux), QStringLiteral("2"));
    ASSERT_TRUE(gGlobal().gCacheCfg);
    EXPECT_TRUE(gGlobal().gCacheCfg->contains(QStringLiteral("TA_CONFIGURACION|DATOS|CANTIDADDECIMALES")));
    EXPECT_EQ(Cfg(QStringLiteral("CANTIDADDECIMALES"), &aux), QStringLiteral("2"));
    EXPECT_EQ(aux, QStringLiteral("aux"));
    EXPECT_EQ(Cfg(QStringLiteral("NOEXISTE")), QStringLiteral(" "));
    EXPECT_EQ(Cfg(QStringLiteral("NOEXISTE")), QStringLiteral(" "));   // a missing key is cached too
    EXPECT_EQ(log().size(), 2);

    GrabaDfg(QStringLiteral("CantidadDecimales"), QStringLiteral("3"));
    // GrabaDfg sends statements of its own, so the log is cleared to count only the read. That
    // read must go to the table once, since the write dropped the cached entry.
    gDB().gCnn.clearStatementLog();
    EXPECT_EQ(Cfg(QStringLiteral("CantidadDecimales")), QStringLiteral("3"));
    EXPECT_EQ(log().size(), 1);

    // A blank key empties the whole cache.
    gGlobal().gCacheCfgCargada = true;
    GrabaDfg(QStringLiteral(""), QStringLiteral("x"));
    EXPECT_TRUE(gGlobal().gCacheCfg->isEmpty());
    // Lowering this flag along with emptying the cache lets a later unforced preload run again.
    EXPECT_FALSE(gGlobal().gCacheCfgCargada);
}

// The key is table, group and name joined by bars, each trimmed and upper-cased, with
// TA_CONFIGURACION when no table has been set. These helpers store and find entries even though
// this test neither opens the connection nor calls cacheActiva.
TEST_F(CfgTest, CacheKeys)
{
    EXPECT_EQ(ClaveCacheCfg(QStringLiteral(" CantidadDecimales "), QStringLiteral("datos")),
              QStringLiteral("TA_CONFIGURACION|DATOS|CANTIDADDECIMALES"));
    gGlobal().gTablaConfiguracion = QStringLiteral(" ta_configuracion ");
    EXPECT_EQ(ClaveCacheCfg(QStringLiteral("a"), QStringLiteral(" g ")), QStringLiteral("TA_CONFIGURACION|G|A"));
    QString v, a;
    EXPECT_FALSE(CacheCfgLee(QStringLiteral("a"), v, a, QStringLiteral("g")));
    CacheCfgGraba(QStringLiteral("A "), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("G"));
    EXPECT_TRUE(CacheCfgLee(QStringLiteral("a"), v, a, QStringLiteral("g")));
    EXPECT_EQ(v + a, QStringLiteral("12"));
    CacheCfgQuita(QStringLiteral("a"), QStringLiteral("g"));
    EXPECT_FALSE(CacheCfgLee(QStringLiteral("a"), v, a, QStringLiteral("g")));
}

TEST_F(CfgTest, PreloadSkipsLongValuesAndPutsEmptyGroupsUnderDatos)
{
    cacheActiva();
    // The limit is 8000 characters and is checked on the auxiliary as well: LARGA has a one-letter
    // value but an auxiliary of 8001, so it is left out, while JUSTA's value of exactly 8000 goes
    // in.
    ejecuta({
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('LARGA', 'DATOS', 'v', '%1')")
            .arg(QString(8001, QLatin1Char('x'))),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('JUSTA', 'DATOS', '%1')")
            .arg(QString(8000, QLatin1Char('y'))),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('SINGRUPO', '', 'sg')"),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('DOBLE', 'DATOS', 'primero')"),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('DOBLE', 'DATOS', 'segundo')"),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('THEME', 'DATOS', '')"),
    });
    abreKelo();
    CfgCachePrecargarConfiguracion(false);
    ASSERT_TRUE(gGlobal().gCacheCfgCargada);
    const auto& cache = *gGlobal().gCacheCfg;
    EXPECT_FALSE(cache.contains(QStringLiteral("TA_CONFIGURACION|DATOS|LARGA")));
    EXPECT_EQ(cache.value(QStringLiteral("TA_CONFIGURACION|DATOS|JUSTA")).first.size(), 8000);
    EXPECT_EQ(cache.value(QStringLiteral("TA_CONFIGURACION|DATOS|SINGRUPO")).first, QStringLiteral("sg"));
    // For a repeated key and group, the row inserted later replaces the earlier one in the cache.
    EXPECT_EQ(cache.value(QStringLiteral("TA_CONFIGURACION|DATOS|DOBLE")).first, QStringLiteral("segundo"));

    gDB().gCnn.clearStatementLog();
    // Cached blank THEME stays blank; the long key is read from the table.
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QString());
    EXPECT_EQ(Cfg(QStringLiteral("LARGA")), QStringLiteral("v"));
    EXPECT_EQ(log(), QStringList{kSel + QStringLiteral("LARGA'")});

    // Loaded once unless forced.
    gDB().gCnn.clearStatementLog();
    CfgCachePrecargarConfiguracion(false);
    EXPECT_TRUE(log().isEmpty());
    CfgCachePrecargarConfiguracion(true);
    // Forcing the preload reads the table again, all of it with a single statement.
    EXPECT_EQ(log().size(), 1);
}

} // namespace
