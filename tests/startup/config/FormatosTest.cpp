// Number, hour and server-date formats under the es-AR regional settings and
// under a dot-decimal locale.
#include "ConfigFixture.h"

#include "platform/ado/FaultPlan.h"
#include "platform/vb/Locale.h"
#include "startup/config/Formatos.h"
#include "startup/config/ModGlobal.h"

namespace {

// Turns amounts, minutes and the server's date into their expected forms under two regional
// settings. A LocaleScope holds the locale for its block, so each expected text belongs to the
// scope around it. The amount tests work from their arguments and gGlobal, while the hour and
// server-date tests first create and open the main database, because the hour separator and the
// date are read through it.
class FormatosTest : public ConfigTest {};

TEST_F(FormatosTest, FmtMoneda)
{
    struct Caso {
        const char* valor;
        // A variant, because the count may come as a number or as numeric text. Negative values
        // select other behaviour: -2 rounds to a whole number, and -3 hands "abc" back as it came.
        QVariant decimales;
        bool separadores;
        int ancho;
        const char* esAR;
        // Null where the row is checked under es-AR only, as for "1234,5", whose comma is the
        // decimal sign there.
        const char* enUS;
    } casos[] = {
        {"1234,5", 2, true, 0, "1.234,50", nullptr},
        {"1234.5", 2, true, 0, "1.234,50", "1,234.50"},
        {"1234.5", 2, false, 0, "1234,50", "1234.50"},
        {"1234.5", -2, true, 0, "1.234", "1,234"},      // halves to even, no trailing separator
        {"1235.5", -2, true, 0, "1.236", "1,236"},
        {"1234.5", 0, true, 0, "1.234,50", "1,234.50"}, // the regional count of currency decimals
        {"0.125", 2, false, 0, "0,12", "0.12"},
        {"-1234.567", 1, true, 0, "-1.234,6", "-1,234.6"},
        {"12.3456", 3, false, 0, "12,346", "12.346"},
        {"1234.5", QStringLiteral("2"), false, 0, "1234,50", "1234.50"},   // numeric text counts as a number
        {"abc", -3, false, 0, "abc", "abc"},             // untouched
        {"abc", 2, false, 0, "0,00", "0.00"},            // TextoAMoneda reads no number as 0
        {"1234.5", 2, false, 10, "   1234,50", "   1234.50"},
        {"0", -2, false, 0, "0", "0"},
        {"1000000", 2, true, 0, "1.000.000,00", "1,000,000.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " / " + c.decimales.toString().toStdString());
        {
            vb::LocaleScope es(vb::Locale::esAR());
            EXPECT_EQ(FmtMoneda(QString::fromLatin1(c.valor), c.decimales, c.separadores, c.ancho),
                      QString::fromLatin1(c.esAR));
        }
        if (c.enUS) {
            vb::LocaleScope en(vb::Locale::enUS());
            EXPECT_EQ(FmtMoneda(QString::fromLatin1(c.valor), c.decimales, c.separadores, c.ancho),
                      QString::fromLatin1(c.enUS));
        }
    }
}

TEST_F(FormatosTest, FmtMonedaConfiguredDecimalsAndWidthCap)
{
    vb::LocaleScope es(vb::Locale::esAR());
    for (auto [configurado, esperado] : std::initializer_list<std::pair<const char*, const char*>>{
             {"3", "1234,500"}, {" ", "1234,50"}, {"0", "1234,50"}, {"x", "1234,50"}, {"1abc", "1234,5"}}) {
        // Asking for -1 decimals takes the count from this setting. "3" gives 1234,500 and "1abc"
        // counts as 1, while a blank, "0" or plain text falls back to two decimals.
        gGlobal().gCantidadDecimales = QString::fromLatin1(configurado);
        EXPECT_EQ(FmtMoneda(QStringLiteral("1234.5"), -1), QString::fromLatin1(esperado)) << configurado;
    }
    // A variable and not a literal, since the width goes in by reference and comes back cut to the
    // cap of 25.
    short ancho = 40;
    const QString r = FmtMoneda(QStringLiteral("1"), 2, false, ancho);
    EXPECT_EQ(ancho, 25);
    // 21 spaces and the 4 characters of "1,00" fill the capped width of 25.
    EXPECT_EQ(r, QString(21, QLatin1Char(' ')) + QStringLiteral("1,00"));
    // Numeric text is accepted as a count of decimals, but a word raises an error.
    EXPECT_THROW(FmtMoneda(QStringLiteral("1"), QStringLiteral("dos")), vb::VbError);
}

TEST_F(FormatosTest, FmtHoras)
{
    creaKelo();
    abreKelo();
    struct Caso {
        const char* separador;   // nullptr: no row
        // Minutes may have a fraction: 89.5 becomes 90 first, which gives 01:30. With "." as
        // separator the result is decimal hours instead, so 125 / 60 gives 2.08.
        double minutos;
        bool dosPuntos;
        const char* esperado;
        long horas;              // -1: outputs untouched
        long resto;
    } casos[] = {
        {nullptr, 125, false, "02:05", 2, 5},
        {"", 125, false, "02:05", 2, 5},
        {"h", 125, false, "02h05", 2, 5},
        {"h", 125, true, "02:05", 2, 5},
        {".", 125, false, "2.08", -1, -1},
        {".", 90, false, "1.50", -1, -1},
        {".", 30, false, ".50", -1, -1},
        {".", 125, true, "02:05", 2, 5},
        {nullptr, 90, false, "01:30", 1, 30},
        {nullptr, 6000, false, "100:00", 100, 0},
        {nullptr, 89.5, false, "01:30", 1, 30},   // minutes rounded half to even first
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.separador ? c.separador : "(none)") + " " + std::to_string(c.minutos));
        // Clears the separator left by the previous case; without this the "no row" cases would
        // read an old one.
        ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION")});
        // An empty separator is still stored as a row, which keeps "empty" and "missing" as two
        // cases; both end in a colon.
        if (c.separador)
            config(QStringLiteral("SeparadorHora"), QString::fromLatin1(c.separador));
        // The expected text is the same for both locales, so the point in "2.08" must not turn
        // into the regional comma.
        for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS()}) {
            vb::LocaleScope scope(loc);
            // Starts at -1 so that the decimal form, which leaves both outputs alone, can be told
            // from a result of 0.
            long horas = -1, resto = -1;
            EXPECT_EQ(FmtHoras(c.minutos, &horas, &resto, c.dosPuntos), QString::fromLatin1(c.esperado));
            EXPECT_EQ(horas, c.horas);
            EXPECT_EQ(resto, c.resto);
        }
    }
    EXPECT_THROW(FmtHoras(QStringLiteral("abc")), vb::VbError);
}

TEST_F(FormatosTest, SeparadorDecimal)
{
    {
        vb::LocaleScope es(vb::Locale::esAR());
        EXPECT_EQ(SeparadorDecimal(), QStringLiteral(","));
    }
    vb::LocaleScope en(vb::Locale::enUS());
    EXPECT_EQ(SeparadorDecimal(), QStringLiteral("."));
}

TEST_F(FormatosTest, FechaServidorFromTheServerInWholeSeconds)
{
    creaKelo();
    abreKelo();
    for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS()}) {
        vb::LocaleScope scope(loc);
        // The result has no milliseconds, so a time of 10:00:00.900 comes back as 10:00:00, before
        // the call began. The two seconds of slack absorb that.
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
        const QDateTime f = FechaServidor();
        EXPECT_EQ(f.time().msec(), 0);
        EXPECT_GE(f, antes);
        EXPECT_LE(f, QDateTime::currentDateTime().addSecs(2));
    }
    EXPECT_EQ(log().value(0), QStringLiteral("select  getDate() as fecha"));
}

TEST_F(FormatosTest, FechaServidorFallsBackToTheOperatingDateThenTheClock)
{
    creaKelo();
    // Written day first; it must come back as 15 June 2023 at midnight.
    config(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("15/06/2023"));
    abreKelo();
    // Makes the date query fail with a time-out, which is what sends FechaServidor to its
    // fallback.
    gDB().gCnn.faults().failAt(1, ado::FaultPlan::timeout(), ado::FaultPlan::Op::RecordsetOpen);
    gGlobal().gUtilizarFechaDia = true;
    // Stays in force to the end of the test, so it also answers the box of the second failure
    // below.
    RespondeSiempre abortar(prompt::vbAbort);   // the data layer reports the failed query
    const QDateTime f = FechaServidor();
    EXPECT_EQ(f, QDateTime(QDate(2023, 6, 15), QTime(0, 0)));

    // Without the operating-date setting: the workstation's clock.
    gGlobal().gUtilizarFechaDia = false;
    // The failure is planned again because the second call has to miss the server as well.
    gDB().gCnn.faults().failAt(1, ado::FaultPlan::timeout(), ado::FaultPlan::Op::RecordsetOpen);
    const QDateTime reloj = FechaServidor();
    EXPECT_LE(qAbs(reloj.secsTo(QDateTime::currentDateTime())), 2);
}

} // namespace
