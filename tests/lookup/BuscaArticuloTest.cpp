// The article lookup: what a typed or scanned text resolves to, and the
// exact statements it sends.
#include "LookupFixture.h"

#include "platform/vb/App.h"
#include "startup/config/ModGlobal.h"

namespace {

// Runs BuscaArticulo on typed and scanned texts and compares both its outputs and the statements
// it logged. busca clears the log, makes one call and returns everything in a Resultado, so each
// result stands by itself. The expected statements are put together from the constants here, alt
// and q, down to their double blanks. A text goes through a chain of statements that stops at the
// first one giving a row: code, barcode, shipping barcode, alternative barcodes and, with an
// account, the supplier's codes. Settings are global and are set by each test before it calls
// busca.
const QString kCodigo = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '");
const QString kBarra = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra =  '");
// The alias gives IDUNIDAD the shipping unit, or the article's own unit when UD_TTE is Null, while
// UDBASE keeps the article's own unit in both cases.
const QString kDun = QStringLiteral(
    "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '");
// arg replaces both places of %1: alt(2) reads UMCB2 for the unit and searches CODIGOBARRA2.
QString alt(int n)
{
    return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB%1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA%1 = '")
        .arg(n);
}

} // namespace

class BuscaArticuloTest : public LookupTest {
protected:
    // Holds the values that go into a lookup and come out of it. The outputs start at "antes" and
    // -99, which no lookup here produces, so a field left alone can be told from one set to empty
    // or zero.
    struct Resultado {
        bool encontrado = false;
        QString codigo;
        QString descripcion = QStringLiteral("antes");
        QString udBase = QStringLiteral("antes");
        double cantidad = -99;
        vb::Currency importe = vb::Currency(-99);
        QString lote = QStringLiteral("antes");
        bool sinInterpretar = false;
        short modo = 0;
        QStringList sql;
    };
    // codigo, sinInterpretar and modo are passed as the fields of the result, because the lookup
    // may change them: a barcode comes back as the article's code. The recordset is local, so
    // tests see just the values copied out of it.
    Resultado busca(const QString& codigo, bool sinInterpretar = false, const QString& cuenta = QString(),
                    const QString& lista = QString(), const QString& tc = QString(), short modo = 0)
    {
        // Without this, r.sql would also hold the statements of earlier lookups and data set-up.
        limpiaLog();
        Resultado r;
        r.codigo = codigo;
        r.sinInterpretar = sinInterpretar;
        r.modo = modo;
        ado::Recordset rs;
        r.encontrado = BuscaArticulo(r.codigo, rs, true, r.sinInterpretar, r.descripcion, cuenta, r.udBase, lista,
                                     r.cantidad, r.importe, r.lote, tc, r.modo);
        r.sql = log();
        return r;
    }
    static QString q(const QString& inicio, const QString& codigo) { return inicio + cod(codigo) + QLatin1Char('\''); }
};

TEST_F(BuscaArticuloTest, TypedTextsResolveToTheArticleWithExactStatements)
{
    struct Caso {
        const char* nombre;
        QString texto;
        bool sinInterpretar;
        bool encontrado;
        QString codigo;
        QString descripcion;
        QStringList sql;
    };
    // The length of each list shows where the chain stops: one statement for a code, two for a
    // barcode, three for a shipping unit and five for 555, which is the second alternative
    // barcode. "1" is asked as typed but gets the ordinary statement, being too short; the long
    // barcode asked as typed gets two of its own, without the double blank.
    const QList<Caso> casos = {
        {"code", "1", true, true, cod("1"), "TORNILLO 8MM", {q(kCodigo, "1")}},
        {"stored code", cod("2"), false, true, cod("2"), "MARTILLO", {q(kCodigo, "2")}},
        {"barcode", "7791234567890", false, true, cod("1"), "TORNILLO 8MM",
         {q(kCodigo, "7791234567890"), q(kBarra, "7791234567890")}},
        {"barcode as typed", "7791234567890", true, true, cod("1"), "TORNILLO 8MM",
         {q(QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE idarticulo =  '"), "7791234567890"),
          q(QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  '"), "7791234567890")}},
        {"shipping unit", "17791234567897", false, true, cod("2"), "MARTILLO",
         {q(kCodigo, "17791234567897"), q(kBarra, "17791234567897"), q(kDun, "17791234567897")}},
        {"alternative barcode", "555", false, true, cod("345"), "CLAVO",
         {q(kCodigo, "555"), q(kBarra, "555"), q(kDun, "555"), q(alt(1), "555"), q(alt(2), "555")}},
        {"quantity prefix", "3*1234", false, true, cod("1234"), "", {q(kCodigo, "1234")}},
        {"apostrophe", "X'1", false, true, "X'1", "ARANDELA O'BRIEN", {kCodigo + "X''1'"}},
    };
    for (const Caso& c : casos) {
        const Resultado r = busca(c.texto, c.sinInterpretar);
        EXPECT_EQ(r.encontrado, c.encontrado) << c.nombre;
        EXPECT_EQ(r.codigo, c.codigo) << c.nombre;
        EXPECT_EQ(r.descripcion, c.descripcion) << c.nombre;
        // Comparing whole lists also proves that nothing is sent after the row is found.
        EXPECT_EQ(r.sql, c.sql) << c.nombre;
    }
}

TEST_F(BuscaArticuloTest, BlankShortAndQuantityEdges)
{
    // Blank: no statement, nothing touched.
    Resultado r = busca(QStringLiteral("   "), true);
    EXPECT_FALSE(r.encontrado);
    EXPECT_TRUE(r.sql.isEmpty());
    EXPECT_EQ(r.udBase, QStringLiteral("antes"));
    EXPECT_EQ(r.cantidad, -99);
    EXPECT_EQ(r.lote, QStringLiteral("antes"));
    // Three characters or fewer are never searched as typed.
    r = busca(QStringLiteral("1"), true);
    // The flag went in as true and comes back false, so the caller learns that the text was
    // interpreted after all.
    EXPECT_FALSE(r.sinInterpretar);
    EXPECT_EQ(r.udBase, QStringLiteral("UN"));
    // "3*1234" carries quantity 3; a Null description is still found.
    r = busca(QStringLiteral("3*1234"));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.cantidad, 3);
    // The field started as "antes", so an empty text here means the Null was read and written.
    EXPECT_EQ(r.descripcion, QString());
    // "0*1234": quantity 0 and the whole text searched (nothing found).
    r = busca(QStringLiteral("0*1234"));
    EXPECT_FALSE(r.encontrado);
    // The zero is written although nothing is found, which is why the starting value is -99 and
    // not 0.
    EXPECT_EQ(r.cantidad, 0);
    EXPECT_EQ(r.codigo, QStringLiteral("0*1234"));
    // Eight statements are the whole chain without a supplier. The last one searches the code
    // again with the text exactly as typed.
    EXPECT_EQ(r.sql.size(), 8);
    EXPECT_EQ(r.sql.last(), kCodigo + QStringLiteral("0*1234'"));
}

TEST_F(BuscaArticuloTest, BatchPrefix)
{
    gGlobal().gAsignacionAutomaticaDeLoteING = true;
    // The A divides the text: 12 is the batch and 345 the article.
    Resultado r = busca(QStringLiteral("12A345"));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.lote, QStringLiteral("12"));
    EXPECT_EQ(r.codigo, cod("345"));
    // A small a divides too. With nothing before it the batch is set to empty, which differs from
    // the untouched "antes".
    r = busca(QStringLiteral("a345"));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.lote, QString());
    // This text also holds an A, but B1 before it is not a number. It is not divided: the batch
    // stays untouched and the first statement carries the whole text.
    r = busca(QStringLiteral("B1A23"));
    EXPECT_FALSE(r.encontrado);
    EXPECT_EQ(r.lote, QStringLiteral("antes"));
    EXPECT_EQ(r.sql.first(), kCodigo + QStringLiteral("B1A23'"));
    // Without automatic batches the text is searched whole.
    gGlobal().gAsignacionAutomaticaDeLoteING = false;
    r = busca(QStringLiteral("12A345"));
    EXPECT_FALSE(r.encontrado);
}

TEST_F(BuscaArticuloTest, ScaleBarcodes)
{
    const QString barra = QStringLiteral("2123450012503");
    // Without a layout the barcode is searched unchanged through the whole chain.
    Resultado r = busca(barra);
    EXPECT_FALSE(r.encontrado);
    EXPECT_EQ(r.sql.size(), 8);
    EXPECT_EQ(r.sql.first(), q(kCodigo, barra));

    // Laid over 2123450012503, the c places give article 12345 and the t places 001250, which with
    // two decimals is 12.50. The last digit is not used.
    gGlobal().gFormatoBalanza = QStringLiteral("2ccccctttttt0");
    gGlobal().gDecimalesBalanza = QStringLiteral("2");
    r = busca(barra);
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.codigo, cod("12345"));
    // An amount layout carries no quantity, so one unit is taken.
    EXPECT_EQ(r.cantidad, 1);
    EXPECT_EQ(r.importe, vb::Currency::fromDouble(12.5));
    // The article is searched by the code cut out of the barcode, and the full barcode is not
    // searched at all.
    EXPECT_EQ(r.sql, QStringList{q(kCodigo, "12345")});

    // A minus in front does not spoil the layout; it turns both the quantity and the amount
    // negative.
    r = busca(QLatin1Char('-') + barra);
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.cantidad, -1);
    EXPECT_EQ(r.importe, vb::Currency::fromDouble(-12.5));

    // A weight layout; the article's unit is not the kilogram: grams.
    gGlobal().gFormatoBalanza = QStringLiteral("0CCCCCPPPPPP");
    gGlobal().gUnidadMedidaKG = QStringLiteral("KG");
    // The digits split as 0, 12345, 001250 and a final 3. The weight 1250 stays in grams because
    // the article's unit is not the one set as kilogram. The layout letters work in capitals as
    // well as in small letters.
    r = busca(QStringLiteral("0123450012503"));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.codigo, cod("12345"));
    EXPECT_DOUBLE_EQ(r.cantidad, 1250);

    // Never a scale barcode: "77..." of 13 and a 12-character code with "." or a late "-".
    gGlobal().gFormatoBalanza = QStringLiteral("CCCCCTTTTTT");
    // The layout set above has no fixed first digit, so nothing in it turns these texts away;
    // their own form does. The minus in the third place is not a sign, unlike the leading one
    // before.
    for (const char* t : {"7712345012345", "0123.5001250", "01-345001250"}) {
        r = busca(QString::fromLatin1(t));
        EXPECT_EQ(r.sql.first(), q(kCodigo, QString::fromLatin1(t))) << t;
        // The quantity still at its starting value shows that the text was not read as a scale
        // barcode.
        EXPECT_EQ(r.cantidad, -99) << t;
    }
}

TEST_F(BuscaArticuloTest, SupplierCodes)
{
    // Through the purchase price list: the article's own code comes back.
    Resultado r = busca(QStringLiteral("PROV-9"), false, QStringLiteral("P009"), QStringLiteral("3"));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.codigo, cod("2"));
    // Eight statements of the ordinary chain come first, then the price list and the article.
    // Asserted because at(8) and at(9) need them.
    ASSERT_EQ(r.sql.size(), 10);
    // The list number is padded with blanks on the left to four characters, "3" to "   3", as it
    // is stored.
    EXPECT_EQ(r.sql.at(8), QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS "
                                          "WHERE IDARTICULOPROVEEDOR = 'PROV-9' and IDLISTA = '   3' AND TIPOLISTA = 'C'"));
    // The price list gives just the code, so the article itself is read in a second step.
    EXPECT_EQ(r.sql.at(9), QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '") + cod("2")
                               + QLatin1Char('\''));
    // Without a list: the supplier's code with the supplier's account.
    r = busca(QStringLiteral("T-8"), false, QStringLiteral(" P001 "));
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.codigo, cod("1"));
    EXPECT_EQ(r.sql.last(), QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = "
                                           "'T-8' and CuentaProveedor = 'P001'"));
    // Another supplier's code is not found.
    r = busca(QStringLiteral("T-8"), false, QStringLiteral("P002"));
    EXPECT_FALSE(r.encontrado);
}

TEST_F(BuscaArticuloTest, BusinessUnitInTheSalesPrograms)
{
    gGlobal().gRazonSocialPorUneg = true;
    gGlobal().gUNegocio = QStringLiteral("   2");
    // Not a sales program: no check.
    EXPECT_TRUE(busca(QStringLiteral("1")).encontrado);

    // Adds the running test program to the list of sales programs, so the business unit is checked
    // from here on.
    programas::ProgramasVentas() << vb::App::EXEName();
    {
        // The block ends the script before the next lookups, which must succeed without a box.
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
                        prompt::vbOK, prompt::vbOKOnly);
        EXPECT_FALSE(busca(QStringLiteral("1")).encontrado);
    }
    // Mode 1 goes in and 2 comes back: the article of the other unit is found and the mode is
    // changed, instead of a box and a refusal.
    Resultado r = busca(QStringLiteral("1"), false, QString(), QString(), QString(), 1);
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.modo, 2);
    // With "fp" as the type the same article also passes, and the small letters are accepted.
    EXPECT_TRUE(busca(QStringLiteral("1"), false, QString(), QString(), QStringLiteral("fp")).encontrado);
    EXPECT_TRUE(busca(QStringLiteral("2")).encontrado);   // the user's own unit
}

TEST_F(BuscaArticuloTest, FailingQueriesAreReportedByTheDataLayerAndNothingIsFound)
{
    // The table the lookup statements read no longer exists under its name, so the very first one
    // fails.
    ejecuta({"DROP VIEW VT_MA_ARTICULOS", "ALTER TABLE V_MA_ARTICULOS RENAME TO V_MA_ARTICULOS_X"});
    RespondeSiempre abortar(prompt::vbAbort);
    EXPECT_FALSE(busca(QStringLiteral("1")).encontrado);
    // The first query that cannot be read is told, and the lookup goes no
    // further (one failure, one box), saying it could not read.
    ASSERT_EQ(abortar.titulos.size(), 1);
    EXPECT_TRUE(abortar.titulos.first().contains(QStringLiteral("AbrirRecordset"))) << abortar.titulos.first().toStdString();
    QString codigo = QStringLiteral("1");
    ado::Recordset rs;
    bool fallida = false;
    // This overload takes a flag because false alone cannot tell an article that does not exist
    // from a query that could not be read.
    EXPECT_FALSE(BuscaArticulo(codigo, rs, &fallida));
    EXPECT_TRUE(fallida);
    // The count runs over both lookups, one box each.
    EXPECT_EQ(abortar.titulos.size(), 2);
}
