// The fiscal QR and logo row: the picture decodes (zbarimg) to exactly the
// payload of the voucher's values, the authority's logo switches by date, the
// company logo follows the setting, and each voucher keeps one row.
#include "ImpresionFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "printing/vouchers/FiscalQr.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/Cfg.h"

namespace {

// Twelve digits and a letter: 0003 comes back as ptoVta 3, 00001234 as nroCmp 1234.
const QString kFc = QStringLiteral("000300001234A");

// The text zbarimg reads from a PNG; empty when it reads none.
QString decodifica(const QByteArray& png, const testsupport::ScratchDir& dir)
{
    // The name is fixed, so each call overwrites and then removes the same file; calls sharing one
    // dir must not overlap.
    const QString ruta = dir.write(QStringLiteral("leido.png"), png);
    QProcess p;
    // --raw makes zbarimg print the bare text without the symbology prefix, so the result can be
    // compared directly with the payload.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), ruta});
    // The wait ends after 30 seconds at the latest. If the program cannot start or reads nothing,
    // the output is empty and the caller's comparison fails.
    p.waitForFinished(30000);
    QFile::remove(ruta);
    // zbarimg ends its output with a newline, which trimmed() removes before the comparison.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Looks zbarimg up in the PATH, so that a machine without it skips the decoding step and does not
// report a failure there.
bool hayZbar()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// Gives each test two distinguishable logo files, the issuer's CUIT and one authorised invoice,
// kFc. Tests add the voucher header with cabecera(), print with imprime() and then read the row
// left in AUX_MV_CPTEQR.
class Qr : public ImpresionTest {
protected:
    void SetUp() override
    {
        ImpresionTest::SetUp();
        // The contents need not be real pictures: the tests compare the stored column byte for
        // byte, and two different contents show which file was taken.
        afip_ = QByteArray("afip-logo-bytes");
        arca_ = QByteArray(1500, 'r');
        testsupport::writeFile(testsupport::appDir() + QStringLiteral("/AFIP.PNG"), afip_);
        testsupport::writeFile(testsupport::appDir() + QStringLiteral("/ARCA.PNG"), arca_);
        // Written with dashes on purpose: the payload must carry the bare number 30712345679.
        cfg(QStringLiteral("CUIT"), QStringLiteral("30-71234567-9"));
        // The authorisation for kFc that tests rely on without inserting it. A test that needs
        // another code, or none, must delete this row or use another key.
        sql(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '%1', '74123456789012')").arg(kFc));
    }
    void TearDown() override
    {
        // The logos lie in the application's folder, not in the scratch folder, so they have to be
        // removed by hand or they would remain for later tests.
        QFile::remove(testsupport::appDir() + QStringLiteral("/AFIP.PNG"));
        QFile::remove(testsupport::appDir() + QStringLiteral("/ARCA.PNG"));
        ImpresionTest::TearDown();
    }
    QStringList fila() const
    {
        return consulta(QStringLiteral("SELECT Usuario, TC, IdComprobante, muestra_logo, length(QR_AFIP), IMG_AFIP, LOGO_EMPRESA FROM AUX_MV_CPTEQR"));
    }
    // Reads one column of the first row only, so it is meaningful while the table holds a single
    // row. An empty table gives an empty array. The column name is pasted into the SQL text and
    // must be a plain literal.
    QByteArray bytes(const char* columna) const
    {
        ado::Recordset rs = gDB().gCnn.Execute(QStringLiteral("SELECT %1 FROM AUX_MV_CPTEQR").arg(QString::fromLatin1(columna)));
        return rs.Eof() ? QByteArray() : rs(0).Value().toByteArray();
    }
    QByteArray afip_, arca_;
    testsupport::ScratchDir tmp_;
};

TEST_F(Qr, PictureDecodesToThePayloadOfTheVoucher)
{
    cabecera(QStringLiteral("FC"), kFc, 1210.5, QStringLiteral("2024-11-30 18:45:00"),
             QStringLiteral("CodCpteAfip, documentotipo, DOCUMENTONUMERO"), QStringLiteral("1, '80', '20-12345678-3'"));
    imprime(QStringLiteral("FC"), kFc);
    // Same order as the JSON fields, from ver to codAut. The amount is fifteen digits in
    // hundredths: 000000000121050 becomes 1210.50.
    const QVariantList valores{1, "2024-11-30", "30712345679", 3, 1, 1234, "000000000121050", "PES", 1, 80, "20123456783", "E",
                               "74123456789012"};
    // The expected text comes from FiscalQr itself, so the literal JSON below pins its format
    // first; otherwise an error in Contenido could pass on both sides of the final comparison.
    const QString payload = FiscalQr::Contenido(valores);
    // The payload is an address whose p parameter holds the JSON in Base64; the + 3 steps over
    // "?p=".
    const QByteArray json = QByteArray::fromBase64(payload.mid(payload.indexOf(QLatin1String("?p=")) + 3).toLatin1());
    EXPECT_EQ(QString::fromUtf8(json),
              QStringLiteral("{\"ver\":1,\"fecha\":\"2024-11-30\",\"cuit\":30712345679,\"ptoVta\":3,\"tipoCmp\":1,\"nroCmp\":1234,"
                             "\"importe\":1210.50,\"moneda\":\"PES\",\"ctz\":1,\"tipoDocRec\":80,\"nroDocRec\":20123456783,"
                             "\"tipoCodAut\":\"E\",\"codAut\":74123456789012}"));
    const QByteArray png = bytes("QR_AFIP");
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_FALSE(QImage::fromData(png, "PNG").isNull());
    // The voucher is dated 30/11/2024, the day before the default switch to the other logo.
    EXPECT_EQ(bytes("IMG_AFIP"), afip_);
    // Placed last because GTEST_SKIP leaves the test: the checks on the JSON, the PNG and the logo
    // have already run.
    if (!hayZbar())
        GTEST_SKIP() << "zbarimg (Debian package zbar-tools) is not installed: the QR picture was not decoded";
    EXPECT_EQ(decodifica(png, tmp_), payload);
}

// The kind of authorisation in the QR follows the voucher's: "E" for a CAE,
// "A" for a CAEA; credit invoices and their notes carry their code as well.
TEST_F(Qr, KindAndCodeOfTheAuthorisationOfEveryElectronicVoucher)
{
    struct Caso {
        const char* tc;
        const char* codigo;       // CodCpteAfip
        const char* emision;      // EMISIONTIPO; nullptr: Null
        const char* cae;
        const char* json;         // the part of the payload from the voucher type on
    };
    // A Null EMISIONTIPO counts as CAE, and the lower-case "caea" shows that the case of the
    // stored text does not matter.
    const Caso casos[] = {
        {"FC", "1", nullptr, "74123456789012", "\"tipoCodAut\":\"E\",\"codAut\":74123456789012}"},
        {"FC", "1", "CAE", "74123456789012", "\"tipoCodAut\":\"E\",\"codAut\":74123456789012}"},
        {"FC", "1", "caea", "34123456789099", "\"tipoCodAut\":\"A\",\"codAut\":34123456789099}"},
        {"FCE", "201", nullptr, "75111111111111", "\"tipoCodAut\":\"E\",\"codAut\":75111111111111}"},
        {"NCE", "203", "CAE", "75222222222222", "\"tipoCodAut\":\"E\",\"codAut\":75222222222222}"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tc);
        // All cases share the number kFc and bytes() reads the first row only, so the tables are
        // emptied, including the fixture's own authorisation, to keep one case from answering for
        // another.
        sql(QStringLiteral("DELETE FROM V_MV_CPTE"));
        sql(QStringLiteral("DELETE FROM V_MV_CPTE_ELECTRONICOS"));
        sql(QStringLiteral("DELETE FROM AUX_MV_CPTEQR"));
        const QString tc = QString::fromLatin1(c.tc);
        cabecera(tc, kFc, 100, QStringLiteral("2024-11-30 18:45:00"), QStringLiteral("CodCpteAfip"), QString::fromLatin1(c.codigo));
        sql(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE, EMISIONTIPO) VALUES ('%1', '%2', '%3', %4)")
                .arg(tc, kFc, QString::fromLatin1(c.cae),
                     c.emision ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.emision)) : QStringLiteral("NULL")));
        imprime(tc, kFc);
        const QByteArray png = bytes("QR_AFIP");
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(bytes("IMG_AFIP"), afip_);
        // Without zbarimg the loop goes on, so the PNG and logo checks still cover the remaining
        // cases; the skip is reported once after the loop.
        if (!hayZbar())
            continue;
        const QString leido = decodifica(png, tmp_);
        const QString json = QString::fromUtf8(QByteArray::fromBase64(leido.mid(leido.indexOf(QLatin1String("?p=")) + 3).toLatin1()));
        // The expected part includes the closing brace, so codAut must be the last field. An
        // unread picture gives an empty text and fails here.
        EXPECT_TRUE(json.endsWith(QString::fromLatin1(c.json))) << json.toStdString();
        // The comma after the code makes the match exact: 1 cannot match the start of a longer
        // code.
        EXPECT_TRUE(json.contains(QStringLiteral("\"tipoCmp\":%1,").arg(QString::fromLatin1(c.codigo)))) << json.toStdString();
    }
    if (!hayZbar())
        GTEST_SKIP() << "zbarimg (Debian package zbar-tools) is not installed: the QR pictures were not decoded";
}

// A voucher without an authorisation code (a delivery note, an order, an
// invoice not yet authorised) has no fiscal QR and no authority logo: both
// columns stay Null; its row still carries the company logo's position.
TEST_F(Qr, AVoucherWithoutAuthorisationHasNoFiscalPicture)
{
    for (const char* tc : {"RM", "NP", "FC"}) {
        SCOPED_TRACE(tc);
        sql(QStringLiteral("DELETE FROM V_MV_CPTE"));
        sql(QStringLiteral("DELETE FROM V_MV_CPTE_ELECTRONICOS"));
        // Differs from kFc, so the fixture's authorisation could not apply to it.
        const QString clave = QStringLiteral("000100000009X");
        cabecera(QString::fromLatin1(tc), clave, 10);
        imprime(QString::fromLatin1(tc), clave);
        // AUX_MV_CPTEQR is not emptied between rounds, so the query picks the row by its type.
        EXPECT_EQ(consulta(QStringLiteral("SELECT TC, IdComprobante, muestra_logo, QR_AFIP IS NULL, IMG_AFIP IS NULL FROM AUX_MV_CPTEQR "
                                          "WHERE TC = '%1'")
                               .arg(QString::fromLatin1(tc))),
                  QStringList{QString::fromLatin1(tc) + "|" + clave + "|NO|1|1"});
    }
}

// Of the three rates, 1010.25 must win: it is the last entry of the voucher's day, while 1000.5 is
// an earlier one and 1100 belongs to the next day.
TEST_F(Qr, ForeignCurrencyTakesTheDaysLastRate)
{
    cabecera(QStringLiteral("FC"), kFc, 100, QStringLiteral("2024-11-30 18:45:00"), QStringLiteral("IDMONEDA"), QStringLiteral("'   2'"));
    // The order of these inserts matters, because the query takes the highest ID of the day and
    // not the latest hour.
    sql(QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda2) VALUES ('2024-11-30 09:00:00', 1000.5)"));
    sql(QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda2) VALUES ('2024-11-30 15:00:00', 1010.25)"));
    sql(QStringLiteral("INSERT INTO TA_COTIZACION (fecha_hora, Moneda2) VALUES ('2024-12-01 09:00:00', 1100)"));
    // The code is padded with three blanks exactly as in the voucher's IDMONEDA; this description
    // supplies "Dolares" in the amount in words.
    sql(QStringLiteral("INSERT INTO ta_monedas (Codigo, Descripcion) VALUES ('   2', 'Dolares')"));
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_TRUE(log().contains(QStringLiteral(
        "SELECT top 1 * FROM TA_COTIZACION WITH(NOLOCK) WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '30/11/2024' AND ID = (SELECT MAX(ID) "
        "AS ELID FROM TA_COTIZACION WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '30/11/2024' )")));
    EXPECT_EQ(filas(QStringLiteral("DISTINCT IMPORTEENLETRAS")), QStringList{" cien Dolares con 00/100"});
    if (!hayZbar())
        GTEST_SKIP() << "zbarimg (Debian package zbar-tools) is not installed: the QR picture was not decoded";
    const QString leido = decodifica(bytes("QR_AFIP"), tmp_);
    const QString json = QString::fromUtf8(QByteArray::fromBase64(leido.mid(leido.indexOf(QLatin1String("?p=")) + 3).toLatin1()));
    // The rate is written with six decimals here, whereas the peso voucher carries a plain 1.
    EXPECT_TRUE(json.contains(QLatin1String("\"moneda\":\"DOL\",\"ctz\":1010.250000,"))) << json.toStdString();
}

TEST_F(Qr, AuthorityLogoSwitchesOnTheStartDate)
{
    struct C {
        const char* fecha;
        const char* inicio;   // nullptr: setting missing
        bool arca;
    };
    // The start day itself counts: without the setting, 23:59:59 on 30 November keeps the old logo
    // and midnight brings the new one. The setting is day/month/year: 10/11/2024 read as 11
    // October would wrongly give 9 November the new logo.
    const C casos[] = {
        {"2024-11-30 23:59:59", nullptr, false},
        {"2024-12-01 00:00:00", nullptr, true},
        {"2024-12-01 17:30:00", "01/12/2024", true},
        {"2024-11-15 10:00:00", "10/11/2024", true},
        {"2024-11-09 10:00:00", "10/11/2024", false},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.fecha);
        // AUX_MV_CPTEQR is left alone, so each round also relies on the new print replacing the
        // previous row of the same voucher.
        sql(QStringLiteral("DELETE FROM V_MV_CPTE"));
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'cfgFechaInicioeFacARCA'"));
        if (c.inicio)
            cfg(QStringLiteral("cfgFechaInicioeFacARCA"), QString::fromLatin1(c.inicio));
        cabecera(QStringLiteral("FC"), kFc, 1, QString::fromLatin1(c.fecha));
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(bytes("IMG_AFIP"), c.arca ? arca_ : afip_);
        // Printing with the setting missing also stores it, with the default 01/12/2024.
        if (!c.inicio)
            EXPECT_EQ(consulta(QStringLiteral("SELECT CLAVE, GRUPO, VALOR FROM TA_CONFIGURACION WHERE CLAVE LIKE 'cfgFechaInicio%'")),
                      QStringList{"CFGFECHAINICIOEFACARCA|DATOS|01/12/2024"});
    }
}

TEST_F(Qr, OneRowPerVoucherWithTheWorkstationKeyAndTheCompanyLogo)
{
    cabecera(QStringLiteral("FC"), kFc, 1);
    cfg(QStringLiteral("PrintLogo_FC_NC_ND"), QStringLiteral("si"));
    cfg(QStringLiteral("FORMULARIOS_LOGO_IZQUIERDA"), QStringLiteral("SI"));
    // Another workstation printed it before; no logo.jpg: position "NO" and no company picture.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTEQR (Usuario, TC, IdComprobante, muestra_logo) VALUES ('OTRO|PUESTO', 'FC', '%1', 'CE')")
            .arg(kFc));
    // Printing twice must leave one row under this workstation's key, with the other workstation's
    // row for the same voucher gone.
    imprime(QStringLiteral("FC"), kFc);
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(consulta(QStringLiteral("SELECT Usuario, TC, IdComprobante, muestra_logo, LOGO_EMPRESA IS NULL FROM AUX_MV_CPTEQR")),
              QStringList{"PUESTO1|ANA|FC|" + kFc + "|NO|1"});
    // With the picture in the configured folder: left, and its bytes.
    const QByteArray logo("logo-jpg-bytes");
    // Only the file was lacking before: with the same settings, the position now changes from "NO"
    // to "IZ".
    tmp_.write(QStringLiteral("imgs/logo.jpg"), logo);
    cfg(QStringLiteral("RutaImagenes"), tmp_.path() + QStringLiteral("/imgs/"));
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(consulta(QStringLiteral("SELECT muestra_logo FROM AUX_MV_CPTEQR")), QStringList{"IZ"});
    EXPECT_EQ(bytes("LOGO_EMPRESA"), logo);
    // Position "NO" by setting: the picture is not stored.
    sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'PrintLogo_FC_NC_ND'"));
    // The file is still in place, so the Null picture comes from the setting alone and the bytes
    // of the previous print do not survive.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(consulta(QStringLiteral("SELECT muestra_logo, LOGO_EMPRESA IS NULL FROM AUX_MV_CPTEQR")), QStringList{"NO|1"});
    // The QR picture files are gone.
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("qr_cpte_*")}).isEmpty());
}

} // namespace
