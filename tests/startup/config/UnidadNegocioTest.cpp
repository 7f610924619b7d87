// Business-unit data and exchange rates.
#include "ConfigFixture.h"

#include <QDate>

#include "platform/vb/Format.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/UnidadNegocio.h"

namespace {

// Reads a business unit's data and the exchange rates from prepared tables and checks the values,
// the globals and the queries used. DatosUnidadNegocio takes the company's settings unless the
// unit has a tax id of its own, in which case it reads keys ending in the unit's code. Cotizacion
// looks for a row at the exact date and then for the latest one before it. Both need the rows
// inserted and the main connection open before they are called.
class UnidadNegocioTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The codes are stored padded to four characters. Unit 1 has its own Cuit, unit 2 has Null
        // there, and that difference selects the branch under test.
        creaKelo({
            QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, razon_social, Cuit, PDV) VALUES ('   1', 'Norte SA', "
                           "'30-111', ' 03 ')"),
            QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, razon_social, Cuit, PDV) VALUES ('   2', 'Sin cuit', "
                           "NULL, '0005')"),
        });
        // Some values carry outer spaces, which must be gone from the results. DOMICILIO_UN_1 is
        // present but empty, to exercise the fallback to the company's address.
        for (auto [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"NOMBRE", "Empresa SA"},
                 {"cuit", "30-999"},
                 {"CONDIVAEMPRESA", "1"},
                 {"INICIOACTIVIDADES", " 01/01/2000 "},
                 {"NROINGRESOSBRUTOS", " 901 "},
                 {"CALLE", "Mitre"},
                 {"NUMERO", "100"},
                 {"PISO", "2"},
                 {"Departamento", "B"},
                 {"INICIO_ACTIVIDADES_UN_1", " 05/05/2010 "},
                 {"INGRESOS_BRUTOS_UN_1", "777"},
                 {"CONDICIONIVA_UN_1", "6"},
                 {"DOMICILIO_UN_1", ""},
             })
            config(QString::fromLatin1(k), QString::fromLatin1(v));
        abreKelo();
    }

    // Gathers the outputs in a fixed order, with the PDV at index 5. The starting PDV shows
    // whether the call replaced it or left it alone.
    QStringList datos(const QString& unidad, const QString& pdvInicial = QString())
    {
        QString un = unidad, razon, cuit, inicio, ingresos, cond, pdv = pdvInicial, dom;
        DatosUnidadNegocio(un, razon, cuit, inicio, ingresos, cond, pdv, dom);
        return {razon, cuit, inicio, ingresos, cond, pdv, dom};
    }
};

TEST_F(UnidadNegocioTest, CompanyDataWhenTheUnitHasNoTaxIdOfItsOwn)
{
    // The PDV is the text passed in, since no row supplies another. The address keeps two spaces
    // between number and floor.
    const QStringList empresa = {QStringLiteral("Empresa SA"), QStringLiteral("30-999"), QStringLiteral("01/01/2000"),
                                 QStringLiteral("901"), QStringLiteral("1"), QStringLiteral("pdv"),
                                 QStringLiteral("Mitre 100  2 B")};
    EXPECT_EQ(datos(QString(), QStringLiteral("pdv")), empresa);         // empty code
    EXPECT_EQ(datos(QStringLiteral("9"), QStringLiteral("pdv")), empresa);   // no row
    QStringList sinCuit = empresa;
    sinCuit[5] = QStringLiteral("0005");                                  // the row's PDV
    EXPECT_EQ(datos(QStringLiteral("2"), QStringLiteral("pdv")), sinCuit);
    EXPECT_EQ(gGlobal().gCondIvaUnidadNegocio, QStringLiteral("1"));
    EXPECT_EQ(gGlobal().gCondIvaEmpresa, 1);
}

TEST_F(UnidadNegocioTest, OwnTaxIdReadsThePerUnitKeys)
{
    // The padded code "   1" leads to keys ending in plain _UN_1, so the padding is dropped when
    // the key is built.
    EXPECT_EQ(datos(QStringLiteral("   1")),
              (QStringList{QStringLiteral("Norte SA"), QStringLiteral("30-111"), QStringLiteral("05/05/2010"),
                           QStringLiteral("777"), QStringLiteral("6"), QStringLiteral("03"),
                           QStringLiteral("Mitre 100  2 B")}));   // empty per-unit address falls back
    // The query log proves that the per-unit keys were read, including the empty address whose
    // result looks the same as the company's.
    for (const char* k : {"INICIO_ACTIVIDADES_UN_1", "INGRESOS_BRUTOS_UN_1", "CONDICIONIVA_UN_1", "DOMICILIO_UN_1"})
        EXPECT_TRUE(log().contains(
            QStringLiteral("SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = '%1'")
                .arg(QString::fromLatin1(k))))
            << k;
    EXPECT_EQ(gGlobal().gCondIvaEmpresa, 6);
}

TEST_F(UnidadNegocioTest, VatConditionThatIsNoNumberRaisesAfterSettingTheText)
{
    ejecuta({QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'RI' WHERE CLAVE = 'CONDIVAEMPRESA'")});
    // A known value beforehand shows whether the failed conversion touched the number.
    gGlobal().gCondIvaEmpresa = 9;
    // The text global is set before the conversion, so it already holds RI when the error leaves,
    // while the number keeps its 9.
    EXPECT_THROW(datos(QString()), vb::VbError);
    EXPECT_EQ(gGlobal().gCondIvaUnidadNegocio, QStringLiteral("RI"));
    EXPECT_EQ(gGlobal().gCondIvaEmpresa, 9);
}

// ---- exchange rates ----------------------------------------------------------

class CotizacionTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // After the date come the rates by currency number, so currency 2 of the March row is 900.
        // The newer row goes in first, so insertion order cannot pass for the order by date.
        creaKelo({
            QStringLiteral("INSERT INTO TA_COTIZACION VALUES ('2024-03-01 10:00:00', 7, 900, 1000, NULL, 50)"),
            QStringLiteral("INSERT INTO TA_COTIZACION VALUES ('2024-02-01 00:00:00', 3, 800, 950, 12.5, 40)"),
        });
        abreKelo();
    }
    // Spells out the exact-date query with its doubled spaces, because the log is compared
    // character by character.
    static QString sel(const QString& fecha)
    {
        return QStringLiteral("select * from ta_Cotizacion  with(nolock)  where fecha_hora = '") + fecha
            + QLatin1Char('\'');
    }
    static QString anterior(const QString& fecha)
    {
        return QStringLiteral("select top 1 * from ta_Cotizacion  with(nolock)  where fecha_hora < '") + fecha
            + QStringLiteral("' order by fecha_hora desc");
    }
};

TEST_F(CotizacionTest, Cases)
{
    struct Caso {
        const char* moneda;
        const char* fecha;
        double esperado;
        // One query when the exact row exists, two when an earlier row has to be sought, none when
        // the currency is empty.
        int consultas;
    } casos[] = {
        {"2", "01/03/2024 10:00:00", 900, 1},   // exact row
        {"1", "01/03/2024 10:00:00", 1, 1},     // currency 1 at the exact row: 1, not Moneda1
        {"7", "01/03/2024 10:00:00", 1, 1},
        {"4", "01/03/2024 10:00:00", 0, 1},     // a Null rate cannot be converted: 0
        {" 3 ", "01/03/2024 10:00:00", 1000, 1},
        {"1", "15/02/2024", 3, 2},              // latest earlier row: its Moneda1
        {"4", "15/02/2024", 12.5, 2},
        {"7", "15/02/2024", 0, 2},              // unknown currency on an earlier row: 0
        {"2", "01/03/2025", 900, 2},
        {"2", "01/01/2024", 1, 2},              // no row at or before the date
        {"", "01/03/2024", 1, 0},               // empty currency: no query
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.moneda) + " @ " + c.fecha);
        // Emptied for each case, otherwise the count would include the queries of the cases
        // before.
        gDB().gCnn.clearStatementLog();
        // Passed by reference and trimmed by the call: " 3 " becomes "3" and finds the rate 1000.
        QString moneda = QString::fromLatin1(c.moneda);
        QString fecha = QString::fromLatin1(c.fecha);
        EXPECT_EQ(Cotizacion(moneda, fecha).toDouble(), c.esperado);
        EXPECT_EQ(moneda, moneda.trimmed());
        EXPECT_EQ(log().size(), c.consultas);
        if (c.consultas >= 1)
            EXPECT_EQ(log()[0], sel(fecha));
        // For 15/02/2024 the first query finds nothing and this one reaches the row of 1 February,
        // where currency 1 is worth 3.
        if (c.consultas == 2)
            EXPECT_EQ(log()[1], anterior(fecha));
    }
}

TEST_F(CotizacionTest, EmptyDateIsTodayWrittenBack)
{
    QString moneda = QStringLiteral("2");
    // Goes in empty and comes back as today's date in the regional short form, which is also the
    // text used in the query.
    QString fecha;
    EXPECT_EQ(Cotizacion(moneda, fecha).toDouble(), 900);   // today is after every row
    EXPECT_EQ(fecha, vb::Format(QDateTime(QDate::currentDate(), QTime(0, 0)), QStringLiteral("Short Date")));
    EXPECT_EQ(log()[0], sel(fecha));
}

TEST_F(CotizacionTest, ClosedConnectionStillAnswers)
{
    gDB().gCnn.Close();
    // Only the absence of an exception is checked here; the rate returned is left open.
    EXPECT_NO_THROW(Cotizacion(QStringLiteral("2"), QStringLiteral("01/03/2024")));
}

} // namespace
