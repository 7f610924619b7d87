// The settings preloaded at start-up.
#include "ConfigFixture.h"

#include <functional>

#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

namespace {

// Red goes in the lowest byte and blue in the highest: RGB(230, 243, 255) is 230 + 62208 +
// 16711680 = 16774118, the number the tests expect to find stored under CFONDO.
constexpr qint32 RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

class CfgMasUsadasTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        creaKelo();
        abreKelo();
    }
    // The folder passed here is used as a plain prefix, which is why it ends in a slash: "/app/"
    // gives "/app/ZKDOCTareas.zkd" in gArchivoDocTareas.
    void carga() { CfgMasUsadas(QStringLiteral("/app/")); }
    // Reads the table itself and not the globals, so a test can tell a colour that was only set in
    // memory from one that was saved. A key with no row gives no entry, and CFONDO comes before
    // CLETRA.
    QStringList colores()
    {
        return filas(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION WHERE CLAVE IN ('CFONDO', 'CLETRA') "
                                    "ORDER BY CLAVE"));
    }
};

TEST_F(CfgMasUsadasTest, EveryKeyMissing)
{
    carga();
    const ModGlobal& g = gGlobal();
    EXPECT_EQ(g.gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    for (bool b : {g.gMostrarStockEnConsultas, g.gExigeClaveConsultaLikeArticulos, g.gUsaConsultaLike,
                   g.gSSConfidencialidad, g.gUsaMultilesMonedas, g.gUsaFacturaProforma, g.gUsaCCosto,
                   g.gUsaStkStockUdkg, g.gRazonSocialPorUneg, g.gValidaCodigoBarra, g.gVModificaCPrecio,
                   g.gCModificaCPrecio, g.gMaderera, g.gPideClaveStockNeg, g.gPideClaveMarkUpBase,
                   g.gPideClaveLimiteCredito, g.gSSBloqueoActivo, g.gUtilizarFechaDia,
                   g.gAsignacionAutomaticaDeLoteING, g.gAsignacionAutomaticaDeLoteINGOP})
        EXPECT_FALSE(b);
    // Unlike the flags above, this one is on when its key is missing; the Readings cases show that
    // "NO" turns it off.
    EXPECT_TRUE(g.gModuloOrdenDeTrabajo);
    EXPECT_TRUE(g.gCfgMasUsadasOk);
    // A missing key reads as a single space, and this setting keeps it untrimmed. The texts in the
    // next loop come out empty from the same missing keys.
    EXPECT_EQ(g.gCantidadDecimales, QStringLiteral(" "));
    for (const QString& t : {g.gTituloClientes, g.gTituloProveedores, g.gUnidadMedidaM3, g.gUnidadMedidaBL,
                             g.gUnidadMedidaKG, g.gMadTiras, g.gMadP2, g.gMadML, g.gMadM2, g.gMadHojas, g.gMadMLP2,
                             g.gMadM2P2, g.gMadMLM2, g.gCuentaCtroDist, g.gClasePUsa})
        EXPECT_EQ(t, QString());
    EXPECT_EQ(g.gPeriodo, 0);
    EXPECT_EQ(g.gMaxDto, vb::Currency());
    EXPECT_EQ(g.gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(g.gUNegocio, QStringLiteral("   1"));
    EXPECT_EQ(g.gArchivoDocTareas, QStringLiteral("/app/ZKDOCTareas.zkd"));
    EXPECT_EQ(g.gCondIvaEmpresa, 1);
    // Both colours read 0: they are stored, the background as RGB(230, 243, 255).
    EXPECT_EQ(g.gCFondo, RGB(230, 243, 255));
    EXPECT_EQ(g.gCLetra, 0);
    EXPECT_EQ(colores(), (QStringList{QStringLiteral("CFONDO|16774118"), QStringLiteral("CLETRA|0")}));
}

// Each case stores one key, loads everything and checks one global. The flags do not share a
// single rule: MADERERA is on for a non-empty text other than "NO", while SS_CONFIDENCIALIDAD
// needs exactly "SI" in any case, so "SI " with a trailing blank leaves it off.
TEST_F(CfgMasUsadasTest, Readings)
{
    struct Caso {
        const char* clave;
        const char* valor;
        std::function<bool(const ModGlobal&)> cumple;
    } casos[] = {
        {"MADERERA", "no", [](const ModGlobal& g) { return !g.gMaderera; }},
        {"MADERERA", "NO ", [](const ModGlobal& g) { return g.gMaderera; }},   // the "NO" test is not trimmed
        {"MADERERA", "", [](const ModGlobal& g) { return !g.gMaderera; }},
        {"MADERERA", "x", [](const ModGlobal& g) { return g.gMaderera; }},
        {"ModuloOrdenDeTrabajo", "NO", [](const ModGlobal& g) { return !g.gModuloOrdenDeTrabajo; }},
        {"ModuloOrdenDeTrabajo", " no ", [](const ModGlobal& g) { return !g.gModuloOrdenDeTrabajo; }},
        {"VALIDACODIGOBARRA", "", [](const ModGlobal& g) { return !g.gValidaCodigoBarra; }},
        {"VALIDACODIGOBARRA", " si ", [](const ModGlobal& g) { return g.gValidaCodigoBarra; }},
        {"SS_CONFIDENCIALIDAD", "SI ", [](const ModGlobal& g) { return !g.gSSConfidencialidad; }},
        {"SS_CONFIDENCIALIDAD", "si", [](const ModGlobal& g) { return g.gSSConfidencialidad; }},
        {"PERIODO", "12abc", [](const ModGlobal& g) { return g.gPeriodo == 12; }},
        {"PERIODO", "70000", [](const ModGlobal& g) { return g.gPeriodo == 5; }},   // overflow keeps it
        {"PERIODO", "2.5", [](const ModGlobal& g) { return g.gPeriodo == 2; }},
        {"CantidadDecimales", " 3 ", [](const ModGlobal& g) { return g.gCantidadDecimales == QLatin1String(" 3 "); }},
        {"TituloClientes", " Socios ", [](const ModGlobal& g) { return g.gTituloClientes == QLatin1String("Socios"); }},
        {"UNIDADDEMEDIDA_KG", " KG ", [](const ModGlobal& g) { return g.gUnidadMedidaKG == QLatin1String("KG"); }},
        {"MaxDto", " 12,5 ", [](const ModGlobal& g) { return g.gMaxDto == vb::Currency::fromRaw(125000); }},
        {"Top_Default", "50", [](const ModGlobal& g) { return g.gTopDefault == QLatin1String("50"); }},
        {"Top_Default", "  ", [](const ModGlobal& g) { return g.gTopDefault == QLatin1String("1000"); }},
        {"CONDIVAEMPRESA", "3", [](const ModGlobal& g) { return g.gCondIvaEmpresa == 3; }},
        {"UTILIZARFECHADIA", "SI", [](const ModGlobal& g) { return g.gUtilizarFechaDia; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + "=" + c.valor);
        // Empties the table so that the case's key is the only one set, which also removes colours
        // saved by the previous load.
        ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION")});
        config(QString::fromLatin1(c.clave), QString::fromLatin1(c.valor));
        ReiniciaGlobal();
        // Has to come after the reset and before the load. The 5 is what the "70000" case expects
        // to survive, while "12abc" replaces it with 12 and "2.5" with 2.
        gGlobal().gPeriodo = 5;
        carga();
        EXPECT_TRUE(c.cumple(gGlobal()));
    }
}

// With MADERERA set to "SI" the same statement is sent twice, whereas MAD_P2 goes out once. The
// texts must match to the letter, including the lower-case table name that the load sets and the
// two blanks before WHERE.
TEST_F(CfgMasUsadasTest, SetNotNoReadsItsKeyTwice)
{
    config(QStringLiteral("MADERERA"), QStringLiteral("SI"));
    carga();
    const QString sel =
        QStringLiteral("SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'MADERERA'");
    EXPECT_EQ(log().count(sel), 2);
    EXPECT_EQ(log().count(
                  QStringLiteral("SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'MAD_P2'")),
              1);
}

// The globals and the table are checked apart because they can differ. A missing background with
// letter 255 gives RGB(255, 252, 229) in memory and saves nothing. Equal colours, 255 and 255,
// save the default pair, yet gCLetra keeps the 255 it had read. Background 16776960, which is
// RGB(0, 255, 255), is replaced in memory only. Another value such as 12345 is taken as it is.
TEST_F(CfgMasUsadasTest, ColourRules)
{
    struct Caso {
        const char* fondo;   // nullptr: missing
        const char* letra;
        qint32 gFondo;
        qint32 gLetra;
        QStringList guardado;
    } casos[] = {
        {nullptr, "255", RGB(255, 252, 229), 255, {QStringLiteral("CLETRA|255")}},
        {"255", "255", RGB(230, 243, 255), 255, {QStringLiteral("CFONDO|16774118"), QStringLiteral("CLETRA|0")}},
        {"16776960", "0", RGB(230, 243, 255), 0, {QStringLiteral("CFONDO|16776960"), QStringLiteral("CLETRA|0")}},
        {"12345", nullptr, 12345, 0, {QStringLiteral("CFONDO|12345")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fondo ? c.fondo : "(none)");
        ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION")});
        if (c.fondo)
            config(QStringLiteral("CFONDO"), QString::fromLatin1(c.fondo));
        if (c.letra)
            config(QStringLiteral("CLETRA"), QString::fromLatin1(c.letra));
        ReiniciaGlobal();
        carga();
        EXPECT_EQ(gGlobal().gCFondo, c.gFondo);
        EXPECT_EQ(gGlobal().gCLetra, c.gLetra);
        EXPECT_EQ(colores(), c.guardado);
    }
}

TEST_F(CfgMasUsadasTest, SignedInUsersRow)
{
    // The three users cover an empty unit, a unit of blanks and a real one. ANA's verproforma is
    // 0, O'Brien's is NULL, and the apostrophe in that name also tests the quoting of the user
    // query.
    ejecuta({
        QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, CLASEPUSA, verproforma) VALUES ('ANA', '', ' 1,2,3 ', 0)"),
        QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma) VALUES ('O''Brien', '   ', NULL)"),
        QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio) VALUES ('LUIS', '   2')"),
        QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, razon_social, Cuit, PDV) VALUES ('   2', 'Sur SA', "
                       "'30-1', '0002')"),
    });
    // Turns the setting on for the company, so that ANA's 0 visibly overrides it and O'Brien's
    // NULL visibly does not.
    config(QStringLiteral("UsaFacturaProforma"), QStringLiteral("SI"));
    // The key ends in the unit code without its padding: unit '   2' is looked up as
    // CONDICIONIVA_UN_2.
    config(QStringLiteral("CONDICIONIVA_UN_2"), QStringLiteral("4"));

    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    carga();
    EXPECT_EQ(gGlobal().gUNegocio, QStringLiteral("   1"));   // empty becomes "   1"
    // The stored ' 1,2,3 ' loses both its blanks and its commas.
    EXPECT_EQ(gGlobal().gClasePUsa, QStringLiteral("123"));
    EXPECT_FALSE(gGlobal().gUsaFacturaProforma);              // the user's verproforma
    EXPECT_TRUE(log().contains(
        QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = 'ANA'")));

    ReiniciaGlobal();
    // The user has to be set again after each ReiniciaGlobal and before the load, which picks the
    // row by this name.
    gGlobal().gUsuarioLogeado = QStringLiteral("O'Brien");
    gDB().gCnn.clearStatementLog();
    carga();
    EXPECT_TRUE(log().contains(
        QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = 'O''Brien'")));
    EXPECT_EQ(gGlobal().gUNegocio, QStringLiteral("   "));    // only blanks: not replaced
    EXPECT_TRUE(gGlobal().gUsaFacturaProforma);               // a NULL verproforma leaves it

    // The unit's own VAT condition becomes the company's.
    ReiniciaGlobal();
    gGlobal().gUsuarioLogeado = QStringLiteral("LUIS");
    carga();
    EXPECT_EQ(gGlobal().gUNegocio, QStringLiteral("   2"));
    EXPECT_EQ(gGlobal().gCondIvaUnidadNegocio, QStringLiteral("4"));
    // EveryKeyMissing shows 1 when nothing is configured, so the 4 can only come from the unit's
    // key. The unit's copy stays as text, the company's is a number.
    EXPECT_EQ(gGlobal().gCondIvaEmpresa, 4);
}

// Works without calling carga first, since the rates are read from the table on each call and not
// from preloaded globals.
TEST_F(CfgMasUsadasTest, EsAlicuotaIva)
{
    config(QStringLiteral("PIVA"), QStringLiteral("21"));
    config(QStringLiteral("PIVADIF2"), QStringLiteral("10,5"));
    config(QStringLiteral("PIVADIF1"), QStringLiteral("10,4"));
    EXPECT_TRUE(EsAlicuotaIva(21.0f));
    // PIVA holds 21 and is asked first, so a match there sends one statement and the other rates
    // are not read.
    EXPECT_EQ(log().size(), 1);   // true at the first key
    // 10.5 has an exact binary form, so single precision loses nothing and the comparison with the
    // stored "10,5" holds.
    EXPECT_TRUE(EsAlicuotaIva(10.5f));
    EXPECT_FALSE(EsAlicuotaIva(10.4f));   // the single-precision 10.4 is not 10.4
    EXPECT_FALSE(EsAlicuotaIva(27.0f));
}

} // namespace
