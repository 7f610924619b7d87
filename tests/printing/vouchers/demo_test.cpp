// The demo shop: every voucher its stock movements point to has a header, and
// every voucher of the shop builds its print data without a message, with one
// item row per item line and its words on every row.
#include <gtest/gtest.h>

#include <QDate>

#include "data/TextoSql.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/ado/Ado.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

// Returns the first column of the first row as text, or a null string when the query gives no
// rows. The COUNT(*) queries below return one row even when nothing matches, so "0" there is a
// real count.
QString valor(const QString& sql)
{
    ado::Recordset rs = gDB().gCnn.Execute(sql);
    return rs.Eof() ? QString() : rs(0).Value().toString();
}

TEST(DemoComprobantes, EveryVoucherOfTheShopBuildsItsPrintData)
{
    testsupport::ScratchDir dir;
    dbschema::DemoOptions o;
    o.dataFolder = dir.path();
    o.size = QStringLiteral("small");
    o.seed = 5;
    o.until = QDate(2025, 3, 31);
    dbschema::generateDemo(o);
    // Set before abreGDB, so that the name "(sqlite)\demo" is looked up in the folder the shop was
    // just generated in.
    testsupport::EnvScope datos("KELO_DATADIR", dir.path());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));

    // Counts the distinct voucher keys in MV_STOCK that have no V_MV_CPTE row; FCC movements are
    // left out of the check.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT TC, IDCOMPROBANTE FROM MV_STOCK m WHERE TC <> 'FCC' AND NOT "
                                   "EXISTS (SELECT 1 FROM V_MV_CPTE c WHERE c.TC = m.TC AND c.IDCOMPROBANTE = m.IDCOMPROBANTE))")),
              QStringLiteral("0"));
    // Every kind the print data knows is in the shop.
    for (const char* tc : {"FC", "FCE", "NC", "ND", "RM", "NP", "PR", "OT", "OP", "TR", "AJ"})
        EXPECT_NE(valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = '%1'").arg(QString::fromLatin1(tc))), QStringLiteral("0")) << tc;
    EXPECT_NE(valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE LETRA = 'B' AND TC = 'FC'")), QStringLiteral("0"));

    // The keys are read into a list first, so no recordset is being walked while the builds run on
    // the same connection.
    QList<QPair<QString, QString>> cptes;
    ado::Recordset rs = gDB().gCnn.Execute(QStringLiteral("SELECT TC, IDCOMPROBANTE FROM V_MV_CPTE ORDER BY ID"));
    while (!rs.Eof()) {
        cptes.append({rs(0).Value().toString(), rs(1).Value().toString()});
        rs.MoveNext();
    }
    ASSERT_GT(cptes.size(), 500);
    const QString clave = textosql::ComillasSql(ClaveImpresion());
    int conItems = 0;
    for (const auto& [tc, id] : cptes) {
        SCOPED_TRACE((tc + QLatin1Char(' ') + id).toStdString());
        // A copy, because tc is const here and the call gets a variable it may change; the queries
        // below need the original.
        QString t = tc;
        // The 13-character id is cut by position: "000100001234A" gives "0001", "00001234" and
        // "A".
        GeneraAuxiliarComprobantes(t, id.left(4), id.mid(4, 8), id.mid(12, 1), QStringLiteral("0"), 3);
        const QString donde = QStringLiteral(" FROM AUX_MV_CPTE WHERE USUARIO = '%1'").arg(clave);
        const QString items = valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE TC = '%1' AND IDCOMPROBANTE = '%2'").arg(tc, id));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*)") + donde + QStringLiteral(" AND TIPO = 'IN'")), items);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*)") + donde + QStringLiteral(" AND (IMPORTEENLETRAS IS NULL OR ENCABEZADO IS NULL)")),
                  QStringLiteral("0"));
        // All builds share one workstation key, so a row with another id would be left over from
        // the voucher before.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*)") + donde + QStringLiteral(" AND IDCOMPROBANTE <> '%1'").arg(id)), QStringLiteral("0"));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE TC = '%1' AND IdComprobante = '%2'").arg(tc, id)),
                  QStringLiteral("1"));
        // A voucher without items passes the item check as 0 = 0; this count shows that enough
        // vouchers had real rows to compare.
        if (items != QLatin1String("0"))
            ++conItems;
        // HasFailure covers the whole test so far, so a failed check above also ends the loop
        // after one voucher.
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(conItems, 500);
    // The electronic vouchers carry their QR picture.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR q JOIN V_MV_CPTE_ELECTRONICOS e ON e.TC = q.TC AND "
                                   "e.IDCOMPROBANTE = q.IdComprobante WHERE length(q.QR_AFIP) < 100")),
              QStringLiteral("0"));
    // Done while dir and the environment setting still exist, as both are destroyed only when the
    // test returns.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
}

} // namespace
