/*
 * Checks how a reference price turns into six text cells and a list row, and which folder is
 * chosen for temporary files. Both results depend on surroundings: the price cell on the active
 * locale, the folder on environment variables, so each test replaces them through scope objects.
 */
#include "productweb/PreciosReferencia.h"

#include "platform/vb/App.h"
#include "platform/vb/Locale.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace productweb;

namespace {

// Only the separators change, so the price shows "1234.50" while the date keeps day/month order.
vb::Locale puntoDecimal()
{
    vb::Locale l = vb::Locale::esAR();
    l.decimal = QLatin1Char('.');
    l.grouping = QLatin1Char(',');
    return l;
}

TEST(PreciosReferencia, RowCells)
{
    vb::LocaleScope regional(puntoDecimal());
    PrecioReferencia p;
    p.commerce = QStringLiteral("Tienda A");
    p.priceDate = QDate(2025, 3, 7);
    p.currentPrice = vb::Currency::fromDouble(1234.5);
    p.availableQuantity = 3;
    p.isAvailable = true;
    p.url = QStringLiteral("http://a/1");
    EXPECT_EQ(CeldasPrecio(p), QStringList({QStringLiteral("Tienda A"), QStringLiteral("07/03/25"), QStringLiteral("$ 1234.50"),
                                            QStringLiteral("3"), QStringLiteral("SI"), QStringLiteral("http://a/1")}));
    // An unset date prints as VB's zero date, 30 December 1899.
    EXPECT_EQ(CeldasPrecio(PrecioReferencia()),
              QStringList({QString(), QStringLiteral("30/12/99"), QStringLiteral("$ 0.00"), QStringLiteral("0"),
                           QStringLiteral("NO"), QString()}));
    PrecioReferencia grande;
    // Currency keeps four decimals, so .125 survives until formatting rounds it to .13; no
    // grouping commas appear, though the locale defines one.
    grande.currentPrice = vb::Currency::fromDouble(1234567890.125);
    grande.availableQuantity = -2;
    EXPECT_EQ(CeldasPrecio(grande).at(2), QStringLiteral("$ 1234567890.13"));
    EXPECT_EQ(CeldasPrecio(grande).at(3), QStringLiteral("-2"));

    // Nested inside the first scope, so from here the same price prints with a decimal comma.
    vb::LocaleScope coma(vb::Locale::esAR());
    EXPECT_EQ(CeldasPrecio(p).at(2), QStringLiteral("$ 1234,50"));

    QStandardItemModel lista;
    lista.setHorizontalHeaderLabels(ColumnasPrecios());
    AddGetPriceListItem(lista, p);
    AddGetPriceListItem(lista, PrecioReferencia());
    // Must stop the test: item() gives null for a missing row and the lines below dereference it.
    ASSERT_EQ(lista.rowCount(), 2);
    EXPECT_EQ(lista.item(0, 4)->text(), QStringLiteral("SI"));
    EXPECT_EQ(lista.item(1, 1)->text(), QStringLiteral("30/12/99"));
    EXPECT_EQ(lista.horizontalHeaderItem(0)->text(), QStringLiteral("Comencio"));
    EXPECT_EQ(IndiceIconoComercio(QStringLiteral("Tienda A")), 0);
}

TEST(PreciosReferencia, TemporaryFolder)
{
    {
        // A folder named by the variable is returned even though it does not exist.
        testsupport::EnvScope temp("Temp", QStringLiteral("/no/existe"));
        EXPECT_EQ(CarpetaTemporal(), QStringLiteral("/no/existe"));
    }
    // Environment names are case-sensitive on Linux, so all three spellings are blanked to reach
    // the fallback folder.
    testsupport::EnvScope a("Temp", QString());
    testsupport::EnvScope b("TEMP", QString());
    testsupport::EnvScope c("temp", QString());
    const QString esperada = vb::App::Path() + QStringLiteral("/.temp");
    EXPECT_EQ(CarpetaTemporal(), esperada);
    EXPECT_TRUE(QDir(esperada).exists());
    EXPECT_EQ(CarpetaTemporal(), esperada);
    QDir(esperada).removeRecursively();
    QString ean = QStringLiteral("779");
    PerformSearch(ean);
    EXPECT_EQ(ean, QStringLiteral("779"));
}

} // namespace
