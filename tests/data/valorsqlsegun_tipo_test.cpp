// The literal a typed value gets from its column's type, and the
// single-statement Oracle rewrite of the access record.
#include "DatosFixture.h"

#include "data/ScriptTransaccional.h"

namespace {

// The pair ValorSqlSegunTipo adds for column `campo` of T given `valor`.
CampoValor parDe(const ado::Recordset& rs, QString campo, const QString& valor)
{
    ValorSqlSegunTipo(rs, campo, valor, true);
    EXPECT_EQ(gCamposValores().size(), 1);
    return gCamposValores().last();
}

} // namespace

TEST_F(DatosTest, ValorSqlSegunTipoEligeElLiteralPorElTipoDeLaColumna)
{
    creaBase(QStringLiteral("KELO"),
             {"CREATE TABLE T (CODIGO VARCHAR(25), DESCRIPCION VARCHAR(100), UNIDAD CHAR(4), COSTO MONEY, "
              "CANTIDAD INT, TASA DECIMAL(18,4), ACTIVO BIT, ALTA DATETIME, FOTO IMAGE)",
              "INSERT INTO T (CODIGO) VALUES ('1')"});
    DB_Dll& db = abreKelo();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM T"), rs);
    struct Caso {
        const char* campo;
        const char* valor;
        const char* literal;
    } casos[] = {
        // short text columns: the fixed-width code form; blanks give Null
        {"CODIGO", "123", "'                      123'"},
        {"CODIGO", " AB12 ", "'AB12'"},
        {"CODIGO", "   ", "Null"},
        {"UNIDAD", "7", "'   7'"},
        // 30 characters and more: trimmed text, its apostrophes doubled inside the literal
        {"DESCRIPCION", "  YERBA D'ORO  ", "'YERBA D''ORO'"},
        // numbers and amounts
        {"COSTO", "12,5", "12.5"},
        {"CANTIDAD", "3", "3"},
        {"TASA", "10,5", "10.5"},
        {"COSTO", "null", "Null"},
        // Boolean: everything but the false words and the empty text is true
        {"ACTIVO", "si", "'1'"},
        {"ACTIVO", "x", "'1'"},
        {"ACTIVO", "Verdadero", "'1'"},
        {"ACTIVO", "null", "'1'"},
        {"ACTIVO", "no", "'0'"},
        {"ACTIVO", "N", "'0'"},
        {"ACTIVO", "falso", "'0'"},
        {"ACTIVO", "0", "'0'"},
        {"ACTIVO", "", "'0'"},
        // dates as typed, Null when not a date
        {"ALTA", "15/03/2024", "'15/03/2024'"},
        {"ALTA", "31/02/2024", "Null"},
        // any other type: quoted text
        {"FOTO", "abc", "'abc'"},
    };
    for (const Caso& c : casos) {
        const CampoValor par = parDe(rs, QString::fromUtf8(c.campo), QString::fromUtf8(c.valor));
        EXPECT_EQ(par.Campo, QString::fromUtf8(c.campo)) << c.campo << " " << c.valor;
        EXPECT_EQ(par.Valor, QString::fromUtf8(c.literal)) << c.campo << " " << c.valor;
    }

    // Brackets leave the caller's name; NuevaSentencia false appends.
    QString campo = QStringLiteral("[Descripcion]");
    ValorSqlSegunTipo(rs, campo, QStringLiteral("AZUCAR"), false);
    EXPECT_EQ(campo, QStringLiteral("Descripcion"));
    ASSERT_EQ(gCamposValores().size(), 2);
    EXPECT_EQ(gCamposValores().last().Campo, QStringLiteral("Descripcion"));
    EXPECT_EQ(gCamposValores().last().Valor, QStringLiteral("'AZUCAR'"));

    // A column the row does not have is the caller's error.
    QString falta = QStringLiteral("NOEXISTE");
    EXPECT_THROW(ValorSqlSegunTipo(rs, falta, QStringLiteral("1"), true), vb::VbError);
    db.CierraRecordset(rs);
}

TEST_F(DatosTest, AdaptaSqlOracleSoloEnUnaConexionOracle)
{
    DB_Dll& db = gDB();
    const QString acceso = QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ");
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=SRV;Database =KELO;");
    EXPECT_EQ(AdaptaSqlOracle(acceso), acceso);
    EXPECT_EQ(AdaptaSqlOracle(QStringLiteral("len")), QStringLiteral("len"));

    db.gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=K;Password=K;");
    EXPECT_EQ(AdaptaSqlOracle(acceso),
              QStringLiteral("Select  *  from Control_Acceso  with(nolock)  WHERE ROWNUM <=  1 "));
    // Always appended with WHERE, whatever the statement holds.
    EXPECT_EQ(AdaptaSqlOracle(QStringLiteral("SELECT TOP 5 * FROM T WHERE A = 1")),
              QStringLiteral("SELECT  *  FROM T WHERE A = 1 WHERE ROWNUM <=  5 "));
    EXPECT_EQ(AdaptaSqlOracle(QStringLiteral("len")), QStringLiteral("LENGTH"));
    EXPECT_EQ(AdaptaSqlOracle(QStringLiteral("top")), QStringLiteral("top"));
    EXPECT_EQ(AdaptaSqlOracle(QStringLiteral("SELECT A FROM T")), QStringLiteral("SELECT A FROM T"));
    // "top " with no "*": the invalid-argument error reaches the caller.
    EXPECT_THROW(AdaptaSqlOracle(QStringLiteral("SELECT TOP 1 A FROM T")), vb::VbError);
}
