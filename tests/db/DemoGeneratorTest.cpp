// The demo shop: its layout, its balances (the movement view and the stock
// views agree per article and warehouse), the data the stock card and the
// start-up need, determinism for a seed, and the refusal to overwrite.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/ado/Ado.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"
#include "db/TestDb.h"


namespace {

// Tests the demo shop generator by building real SQLite databases in scratch folders and querying
// them. The DemoShop tests share one small shop, generated once for the suite, so they must only
// read it; the DemoGenerator tests make their own folders because they vary the seed, the size or
// the files already present. Most checks are SQL statements that count rows breaking a rule and
// expect 0, often paired with a count above 0, since an empty table would satisfy the rule too.
// The queries go through the Db helper, except in the start-up test, which uses the ado layer with
// the connection strings and SQL Server style statements of the program.
const QDate kUntil(2025, 6, 30);

// Leaves force at its default, which the overwrite test relies on to be refused. Fixing the end
// date keeps the data independent of the day the tests run.
dbschema::DemoOptions smallOptions(const QString& folder, quint64 seed = 7)
{
    dbschema::DemoOptions o;
    o.dataFolder = folder;
    o.size = QStringLiteral("small");
    o.seed = seed;
    o.until = kUntil;
    return o;
}

// One small shop shared by the tests that only read it.
class DemoShop : public ::testing::Test {
protected:
    // Runs once before the first DemoShop test. The folder has to exist before the generator gets
    // its path, and dir_ keeps owning it because the tests open the files in it later.
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<testsupport::ScratchDir>();
        summary_ = dbschema::generateDemo(smallOptions(dir_->path()));
    }
    // Releases the folder when the suite ends instead of leaving it to the destruction of statics
    // at exit. The paths in summary_ must not be used after this.
    static void TearDownTestSuite() { dir_.reset(); }

    static std::unique_ptr<testsupport::ScratchDir> dir_;
    static dbschema::DemoSummary summary_;
};
std::unique_ptr<testsupport::ScratchDir> DemoShop::dir_;
dbschema::DemoSummary DemoShop::summary_;

// Per article and warehouse: the sum of the movement view against the stock
// view, both ways; and the packages against the stock table.
const char* kDisagreements =
    "SELECT (SELECT count(*) FROM (SELECT IDARTICULO, IDDEPOSITO, SUM(CANTIDADUD) AS s FROM V_MV_STOCK"
    "        WHERE (Anulado = 0 OR Anulado IS NULL) GROUP BY IDARTICULO, IDDEPOSITO) m"
    "        LEFT JOIN STK_MA_ARTICULOS k ON k.IdArticulo = m.IDARTICULO AND k.Deposito = m.IDDEPOSITO"
    "        WHERE k.IdArticulo IS NULL OR abs(k.Stock - m.s) > 0.000001)"
    "     + (SELECT count(*) FROM STK_MA_ARTICULOS k WHERE abs(k.Stock - COALESCE((SELECT SUM(CANTIDADUD) FROM V_MV_STOCK m"
    "        WHERE m.IDARTICULO = k.IdArticulo AND m.IDDEPOSITO = k.Deposito AND m.ANULADO = 0), 0)) > 0.000001)"
    "     + (SELECT count(*) FROM STK_STOCK s WHERE abs(s.CANT_BL - COALESCE((SELECT SUM(Cant_BL) FROM v_MV_stock m"
    "        WHERE m.IDARTICULO = s.IDARTICULO AND m.IDDEPOSITO = s.IDDEPOSITO AND m.ANULADO = 0), 0)) > 0.000001)";

} // namespace

TEST_F(DemoShop, LaysOutTheServersTheProgramExpects)
{
    const QDir data(dir_->path());
    // QFileInfo equality compares the files the paths refer to, so a different spelling of the
    // same path still passes. Existence is checked separately below.
    EXPECT_EQ(QFileInfo(summary_.mainPath), QFileInfo(data.filePath("demo/DEMO.db")));
    EXPECT_EQ(QFileInfo(summary_.statisticsPath), QFileInfo(data.filePath("demo/ZK_PLOMVARUNEBO.db")));
    EXPECT_EQ(QFileInfo(summary_.groupPath), QFileInfo(data.filePath("grupo/GRUPO.db")));
    for (const QString& p : {summary_.mainPath, summary_.statisticsPath, summary_.groupPath})
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    Db main(summary_.mainPath);
    // Ties the summary to the file: the number reported must be the rows really stored, and the
    // small size means 2500 of them.
    EXPECT_EQ(main.number("SELECT count(*) FROM MV_STOCK"), summary_.movements);
    EXPECT_EQ(summary_.movements, 2500);
    EXPECT_EQ(main.number("SELECT count(*) FROM V_MA_ARTICULOS"), summary_.articles);
}

TEST_F(DemoShop, BalancesAddUpInEveryView)
{
    // The group database has the same views and must balance as well, so one statement serves
    // both; the trace names the file that failed.
    for (const QString& path : {summary_.mainPath, summary_.groupPath}) {
        SCOPED_TRACE(path.toStdString());
        Db db(path);
        // The statement adds three counts. Movement sums without a stock row, or more than
        // 0.000001 away from it, count in the first. Stock rows are compared the other way in the
        // second, where COALESCE turns missing movements into 0, so a stock of 5 with no movements
        // counts as one disagreement. The third does the same for the packages in CANT_BL.
        EXPECT_EQ(db.value(kDisagreements), "0");
        // With no stock rows and no movements the disagreements would be 0 as well, so this proves
        // there was something to compare.
        EXPECT_GT(db.number("SELECT count(*) FROM STK_MA_ARTICULOS"), 0);
    }
    // The parent check below sums only the movements whose child code contains '|', then looks for
    // the parent's own stock row in the same warehouse. The LEFT JOIN keeps sums with no such row,
    // and the IS NULL test counts them as errors.
    Db db(summary_.mainPath);
    // Size/colour children add up under their parent in both parent views.
    EXPECT_EQ(db.value("SELECT count(*) FROM (SELECT IDARTICULO, IDDEPOSITO, SUM(CANTIDADUD) AS s"
                       " FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE ANULADO = 0 AND IdArticuloHijo LIKE '%|%'"
                       " GROUP BY IDARTICULO, IDDEPOSITO) v"
                       " LEFT JOIN (SELECT IdArticulo, Deposito, Stock FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor"
                       "            WHERE idarticulo_padre IS NULL AND IdArticulo IN (SELECT idarticulo_padre FROM Stk_Ma_Articulos_Padre_Hijo)) p"
                       " ON p.IdArticulo = v.IDARTICULO AND p.Deposito = v.IDDEPOSITO"
                       " WHERE p.IdArticulo IS NULL OR abs(p.Stock - v.s) > 0.000001"),
              "0");
    // Nothing goes negative: exits never take more than the shelf holds.
    EXPECT_EQ(db.value("SELECT count(*) FROM STK_STOCK WHERE STOCK < -0.000001"), "0");
    // Every stock is exact to the quantity's four decimals, as the triggers keep it.
    EXPECT_EQ(db.value("SELECT count(*) FROM STK_STOCK WHERE STOCK <> round(STOCK, 4) OR CANT_BL <> round(CANT_BL, 4)"),
              "0");
}

TEST_F(DemoShop, HoldsWhatTheStockCardShows)
{
    Db db(summary_.mainPath);
    // Every voucher kind of the card, cancelled movements among them.
    EXPECT_EQ(db.value("SELECT group_concat(TC) FROM (SELECT DISTINCT TC FROM MV_STOCK ORDER BY TC)"), "AJ,CB,FC,FCC,FCE,NC,RM,TR");
    // Keeps the next check meaningful: it looks for cancelled movements without a cancelled
    // voucher and would pass if there were none. A cancelled movement whose voucher is not in
    // V_MV_CPTE counts as an error there.
    EXPECT_GT(db.number("SELECT count(*) FROM MV_STOCK WHERE ANULADO = 1"), 0);
    EXPECT_EQ(db.number("SELECT count(*) FROM MV_STOCK m WHERE ANULADO = 1 AND NOT EXISTS (SELECT 1 FROM V_MV_CPTE c"
                        " WHERE c.TC = m.TC AND c.IDCOMPROBANTE = m.IDCOMPROBANTE AND c.ANULADA = 1)"),
              0);
    // Transfers: an exit and an entry that name each other's warehouse.
    EXPECT_EQ(db.number("SELECT count(*) FROM MV_STOCK o WHERE TC = 'TR' AND CANTIDAD < 0 AND NOT EXISTS (SELECT 1 FROM MV_STOCK d"
                        " WHERE d.TC = 'TR' AND d.IDCOMPROBANTE = o.IDCOMPROBANTE AND d.ITEM = o.ITEM AND d.IDDEPOSITO = o.IDDEPOSITO_DESTINO"
                        " AND d.IDDEPOSITO_DESTINO = o.IDDEPOSITO AND d.CANTIDADUD = -o.CANTIDADUD)"),
              0);
    // The pairing check above also passes without transfers. In a valid pair, an exit of -5 from
    // warehouse 1 to 2 has an entry of +5 in 2 that names 1, with the same voucher and item
    // number.
    EXPECT_GT(db.number("SELECT count(*) FROM MV_STOCK WHERE TC = 'TR'"), 0);
    // Lots of perishable entries are expiry dates yyyymmdd in the 25-character form.
    EXPECT_GT(db.number("SELECT count(*) FROM MV_STOCK m JOIN V_MA_ARTICULOS a ON a.IdArticulo = m.IDARTICULO"
                        " WHERE a.perecedero = 1 AND m.CANTIDAD > 0 AND length(m.NROLOTE) = 25 AND length(trim(m.NROLOTE)) = 8"),
              0);
    // Holds for each lot present, not only those of perishable articles. The trimmed text is cut
    // into year, month and day, so 20250301 becomes 2025-03-01, and SQLite's date() gives NULL for
    // text it cannot read as a date, such as month 13.
    EXPECT_EQ(db.number("SELECT count(*) FROM MV_STOCK WHERE NROLOTE IS NOT NULL AND (length(NROLOTE) <> 25"
                        " OR date(substr(trim(NROLOTE), 1, 4) || '-' || substr(trim(NROLOTE), 5, 2) || '-' || substr(trim(NROLOTE), 7, 2)) IS NULL)"),
              0);
    // Movements in another unit than the article's: boxes of several base units.
    EXPECT_GT(db.number("SELECT count(*) FROM V_MV_STOCK WHERE IDUNIDAD <> IdUnidadBase AND abs(CANTIDADUD) > abs(CANTIDAD)"), 0);
    // Open orders, quotes, work and production orders with quantities to prepare.
    EXPECT_EQ(db.value("SELECT group_concat(TC) FROM (SELECT DISTINCT TC FROM VT_V_MV_INSUMOS_SALDOSRM ORDER BY TC)"), "NP,OP,OT,PR");
    EXPECT_GT(db.number("SELECT count(*) FROM VT_V_MV_Insumos_RepartoPendiente"), 0);
    // Four warehouses; codes in their stored widths.
    EXPECT_EQ(db.value("SELECT group_concat(IdDeposito, ',') FROM (SELECT IdDeposito FROM V_TA_DEPOSITO ORDER BY IdDeposito)"),
              "   1,   2,   3,   4");
    // Codes with '|' belong to size and colour children and are not padded to 25, so they are left
    // out.
    EXPECT_EQ(db.number("SELECT count(*) FROM V_MA_ARTICULOS WHERE instr(IdArticulo, '|') = 0 AND length(IdArticulo) <> 25"), 0);
    // Codes are joined and compared as text, so the padding is part of the key: a warehouse stored
    // as '1' would not match '   1'.
    EXPECT_EQ(db.number("SELECT count(*) FROM MV_STOCK WHERE length(IDDEPOSITO) <> 4 OR length(IDCOMPROBANTE) <> 13"), 0);
    EXPECT_EQ(db.value("SELECT IdArticulo FROM V_MA_ARTICULOS ORDER BY ID LIMIT 1"), QString(24, ' ') + "1");
    // Units, brands, categories, barcodes and suppliers of every article.
    EXPECT_EQ(db.number("SELECT count(*) FROM V_MA_ARTICULOS a WHERE a.IdUnidad NOT IN (SELECT idunidad FROM v_ta_unidad)"
                        " OR a.idTipo NOT IN (SELECT idTipo FROM v_ta_TipoArticulo) OR a.idRubro NOT IN (SELECT idRubro FROM V_TA_RUBROS)"
                        " OR a.CuentaProveedor NOT IN (SELECT Codigo FROM ma_cuentas WHERE Tipo = 'P') OR length(trim(a.CodigoBarra)) <> 13"),
              0);
    EXPECT_GT(db.number("SELECT count(*) FROM S_TA_EQUIV WHERE IDUNIDAD = 'BL'"), 0);
    // The date is kUntil written out, so it must change with it. More than 89 means at least 90
    // rates up to that day.
    EXPECT_GT(db.number("SELECT count(*) FROM ta_Cotizacion WHERE fecha_hora <= '2025-06-30 00:00:00' AND Moneda2 > 1"), 89);
    EXPECT_EQ(db.value("SELECT Descripcion FROM V_TA_Cajas WHERE IdCajas = '   1'"), "CAJA 1 - MOSTRADOR");
    EXPECT_EQ(db.value("SELECT Cuit FROM v_ta_unidadNegocio WHERE codigo = '   1'"), "30712345679");
}

// A voucher's amount is what its lines add up to: items (letter A items are
// net, VAT added at each item's rate), tasks and other concepts. One
// statement per voucher type counts the vouchers that disagree.
TEST_F(DemoShop, EveryVoucherAmountsToItsLines)
{
    Db db(summary_.mainPath);
    // A fragment, not a whole statement: it refers to the voucher as c, so each query using it
    // must give V_MV_CPTE that alias. An item of 100 at 21 % VAT counts 121 under letter A and 100
    // under another letter. Each part falls back to 0, because a voucher may have no tasks or
    // concepts and one NULL would make the whole sum NULL.
    const QString lineas =
        "COALESCE((SELECT SUM(i.TOTAL * CASE WHEN c.LETRA = 'A' THEN 1 + COALESCE(i.AlicIVA, 0) / 100.0 ELSE 1 END) "
        "FROM V_MV_CPTEINSUMOS i WHERE i.TC = c.TC AND i.IDCOMPROBANTE = c.IDCOMPROBANTE AND i.IdComplemento = c.IdComplemento), 0) "
        "+ COALESCE((SELECT SUM(t.Total) FROM V_MV_CPTETAREAS t WHERE t.TC = c.TC AND t.IDCOMPROBANTE = c.IDCOMPROBANTE), 0) "
        "+ COALESCE((SELECT SUM(o.Importe) FROM V_MV_CPTE_Observ o WHERE o.TC = c.TC AND o.IDCOMPROBANTE = c.IDCOMPROBANTE "
        "AND o.Tipo_Obs = 'OC'), 0)";
    // CB is missing here on purpose of the check below, which takes only the receipts that have
    // items; the others are not compared with lines.
    for (const char* tc : {"FC", "FCE", "NC", "ND", "RM", "TR", "AJ", "NP", "PR", "OT", "OP"}) {
        SCOPED_TRACE(tc);
        // Ends inside the WHERE clause so that further conditions can be appended with AND. The
        // same text first proves that the type occurs at all.
        const QString deTipo = QStringLiteral(" FROM V_MV_CPTE c WHERE c.TC = '%1'").arg(QLatin1String(tc));
        EXPECT_GT(db.number("SELECT count(*)" + deTipo), 0);
        // Half a cent of tolerance absorbs floating point noise, while a real difference of 0.01
        // is still counted.
        EXPECT_EQ(db.value("SELECT count(*)" + deTipo + " AND abs(c.IMPORTE - round(" + lineas + ", 2)) > 0.005"), "0");
    }
    // The receipts of the counter, on the stock card with their goods.
    EXPECT_GT(db.number("SELECT count(*) FROM V_MV_CPTE c WHERE c.TC = 'CB' AND EXISTS (SELECT 1 FROM V_MV_CPTEINSUMOS i "
                        "WHERE i.TC = c.TC AND i.IDCOMPROBANTE = c.IDCOMPROBANTE)"), 0);
    EXPECT_EQ(db.value("SELECT count(*) FROM V_MV_CPTE c WHERE c.TC = 'CB' AND EXISTS (SELECT 1 FROM V_MV_CPTEINSUMOS i "
                       "WHERE i.TC = c.TC AND i.IDCOMPROBANTE = c.IDCOMPROBANTE) AND abs(c.IMPORTE - round(" + lineas + ", 2)) > 0.005"),
              "0");
    // Purchases carry their items (the supplier's account is part of the key), net of 21 % VAT.
    EXPECT_EQ(db.value("SELECT count(*) FROM C_MV_CPTE c WHERE NOT EXISTS (SELECT 1 FROM C_MV_CPTEINSUMOS i WHERE i.TC = c.TC "
                       "AND i.IDCOMPROBANTE = c.IDCOMPROBANTE AND i.CUENTA = c.CUENTA)"), "0");
    // Items worth 200 at 21 % must give a voucher of 242. A voucher without items would give a
    // NULL sum, which the comparison does not count; the check before this one catches that case.
    // The supplier's account is matched too, since two suppliers can use the same voucher number.
    EXPECT_EQ(db.value("SELECT count(*) FROM C_MV_CPTE c WHERE abs(c.IMPORTE - round((SELECT SUM(i.TOTAL * (1 + i.AlicIVA / 100.0)) "
                       "FROM C_MV_CPTEINSUMOS i WHERE i.TC = c.TC AND i.IDCOMPROBANTE = c.IDCOMPROBANTE AND i.CUENTA = c.CUENTA), 2)) > 0.005"),
              "0");
    // A line's amount is its quantity at the price of its own unit (a box costs its units).
    EXPECT_EQ(db.value("SELECT count(*) FROM C_MV_CPTEINSUMOS WHERE abs(TOTAL - round(CANTIDAD * IMPORTE, 2)) > 0.005"), "0");
    // Only lines with an article are held to this rule. Three boxes at 120 a box must total 360,
    // whatever number of base units a box holds.
    EXPECT_EQ(db.value("SELECT count(*) FROM V_MV_CPTEINSUMOS WHERE IDARTICULO IS NOT NULL AND abs(TOTAL - round(CANTIDAD * IMPORTE, 2)) > 0.005"),
              "0");
    // Every purchase movement of the stock card has its voucher's item.
    EXPECT_EQ(db.value("SELECT count(*) FROM MV_STOCK m WHERE m.TC = 'FCC' AND NOT EXISTS (SELECT 1 FROM C_MV_CPTEINSUMOS i "
                       "WHERE i.TC = m.TC AND i.IDCOMPROBANTE = m.IDCOMPROBANTE AND i.CUENTA = m.CUENTAPROVEEDOR AND i.ITEM = m.ITEM "
                       "AND i.IDARTICULO = m.IDARTICULO)"), "0");
}

// Receipts and payments are whole, as a real one is: what they apply and the
// entries they made, debits equal to credits.
TEST_F(DemoShop, ReceiptsAndPaymentsApplyDocumentsAndHaveTheirEntries)
{
    Db db(summary_.mainPath);
    for (const char* tc : {"CB", "PG", "OPG"}) {
        SCOPED_TRACE(tc);
        const QString deTipo = QStringLiteral(" FROM V_MV_CPTE c WHERE c.TC = '%1'").arg(QLatin1String(tc));
        EXPECT_GT(db.number("SELECT count(*)" + deTipo), 0);
        // A receipt or payment is found in MV_APLICACION through the _PRINT columns, which hold
        // its type and number; without a row there it settles nothing.
        EXPECT_EQ(db.value("SELECT count(*)" + deTipo + " AND NOT EXISTS (SELECT 1 FROM MV_APLICACION a WHERE a.TC_PRINT = c.TC "
                           "AND a.IDCOMPROBANTE_PRINT = c.IDCOMPROBANTE)"), "0");
        // The entries keep the voucher number in three columns, and branch, number and letter have
        // to be concatenated in this order to equal IDCOMPROBANTE. Two entries are the least that
        // can balance.
        EXPECT_EQ(db.value("SELECT count(*)" + deTipo + " AND (SELECT count(*) FROM MV_ASIENTOS e WHERE e.TC = c.TC AND "
                           "e.SUCURSAL || e.NUMERO || e.LETRA = c.IDCOMPROBANTE) < 2"), "0");
        // Debits count as positive and the rest as negative, so 121 against 121 gives 0. A voucher
        // without entries would give NULL and pass here, but the check for two entries already
        // counts it. The brackets are needed because of the hyphen in the column name.
        EXPECT_EQ(db.value("SELECT count(*)" + deTipo + " AND abs((SELECT SUM(CASE WHEN e.[DEBE-HABER] = 'D' THEN e.IMPORTE ELSE "
                           "-e.IMPORTE END) FROM MV_ASIENTOS e WHERE e.TC = c.TC AND e.SUCURSAL || e.NUMERO || e.LETRA = "
                           "c.IDCOMPROBANTE)) > 0.005"), "0");
    }
    // The counter receipts of the stock card among them.
    EXPECT_GT(db.number("SELECT count(*) FROM MV_STOCK m JOIN MV_APLICACION a ON a.TC_PRINT = m.TC AND a.IDCOMPROBANTE_PRINT = "
                        "m.IDCOMPROBANTE WHERE m.TC = 'CB'"), 0);
}

// A few vouchers long enough to run over several printed pages.
TEST_F(DemoShop, SomeVouchersRunOverSeveralPages)
{
    Db db(summary_.mainPath);
    EXPECT_EQ(db.value("SELECT max(n) FROM (SELECT count(*) AS n FROM V_MV_CPTEINSUMOS WHERE TC = 'FC' GROUP BY IDCOMPROBANTE)"), "150");
    // Finds the long invoice by its 150 items and pins its letter, which decides whether VAT is
    // added on top of the lines.
    EXPECT_EQ(db.value("SELECT c.LETRA FROM V_MV_CPTE c WHERE c.TC = 'FC' AND (SELECT count(*) FROM V_MV_CPTEINSUMOS i WHERE "
                       "i.TC = c.TC AND i.IDCOMPROBANTE = c.IDCOMPROBANTE) = 150"), "A");
    EXPECT_EQ(db.value("SELECT max(n) FROM (SELECT count(*) AS n FROM V_MV_CPTEINSUMOS WHERE TC = 'TR' GROUP BY IDCOMPROBANTE)"), "60");
    EXPECT_EQ(db.value("SELECT max(n) FROM (SELECT count(*) AS n FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' GROUP BY IDCOMPROBANTE)"), "200");
    // Grouping by the account as well keeps equal numbers of two suppliers from being added up as
    // one long purchase.
    EXPECT_EQ(db.value("SELECT max(n) FROM (SELECT count(*) AS n FROM C_MV_CPTEINSUMOS WHERE TC = 'FCC' GROUP BY IDCOMPROBANTE, CUENTA)"),
              "80");
    // The invoice, the transfer and the purchase are on the stock card.
    EXPECT_EQ(db.value("SELECT count(*) FROM MV_STOCK m WHERE m.TC = 'FC' AND m.IDCOMPROBANTE = (SELECT IDCOMPROBANTE FROM "
                       "V_MV_CPTEINSUMOS WHERE TC = 'FC' GROUP BY IDCOMPROBANTE HAVING count(*) = 150)"), "150");
    // A transfer moves each line twice, out of one warehouse and into the other, so 60 lines make
    // 120 movements.
    EXPECT_EQ(db.value("SELECT count(*) FROM MV_STOCK m WHERE m.TC = 'TR' AND m.IDCOMPROBANTE = (SELECT IDCOMPROBANTE FROM "
                       "V_MV_CPTEINSUMOS WHERE TC = 'TR' GROUP BY IDCOMPROBANTE HAVING count(*) = 60)"), "120");
}

TEST_F(DemoShop, SizesAndColoursFollowTheChildCode)
{
    Db db(summary_.mainPath);
    // Children are "parent|gender|size|colour" with the parent's code trimmed,
    // a default size, and a size and colour row whose DESCRIPCION is the code
    // in its 25-character form.
    EXPECT_GT(db.number("SELECT count(*) FROM V_MA_ARTICULOS WHERE IdArticulo LIKE '%|%|%|%'"), 0);
    // Counts a child as wrong if any of three things is missing: a default size, a parent, or a
    // size row. For a code starting "1|", the part before the first bar is "1", which must equal
    // the trimmed code of an article stored in 25 characters. printf right-aligns the size to 25,
    // the form used in DESCRIPCION.
    EXPECT_EQ(db.number("SELECT count(*) FROM V_MA_ARTICULOS c WHERE c.IdArticulo LIKE '%|%' AND ("
                        " c.TalleDefault IS NULL OR NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS p"
                        "   WHERE trim(p.IdArticulo) = substr(c.IdArticulo, 1, instr(c.IdArticulo, '|') - 1) AND length(p.IdArticulo) = 25)"
                        " OR NOT EXISTS (SELECT 1 FROM TA_CONFIGURACION t WHERE substr(t.CLAVE, 1, 10) = 'TALLE_ART_'"
                        "   AND t.DESCRIPCION = printf('%25s', c.TalleDefault)))"),
              0);
    // The colour is looked up by its padded code, 24 spaces and "3"; a bare "3" would not be equal
    // to it.
    EXPECT_EQ(db.value("SELECT VALOR FROM TA_CONFIGURACION WHERE substr(CLAVE, 1, 10) = 'COLOR_ART_' AND DESCRIPCION = '"
                       + QString(24, ' ') + "3'"),
              "ROJO");
    // The reverse of the rule above: an article that is not a child must have no default size.
    EXPECT_EQ(db.value("SELECT count(*) FROM V_MA_ARTICULOS WHERE TalleDefault <> '' AND NOT TalleDefault IS NULL AND IdArticulo NOT LIKE '%|%'"),
              "0");
}

TEST_F(DemoShop, OpensWithTheDataAccessLayerAndHasWhatTheStartUpReads)
{
    // Has to be set before the first Open, which finds the databases through it. The server name
    // after "(sqlite)\" matches the subfolder and Database the file, here demo/DEMO.db. The
    // variable belongs to the whole process and is not restored afterwards.
    qputenv("KELO_DATADIR", QDir::toNativeSeparators(dir_->path()).toUtf8());
    ado::Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite)\\demo;Database =DEMO;UId=DEMO;Pwd=DEMO;Connect Timeout=5;"));
    ASSERT_EQ(cn.State(), ado::adStateOpen);

    // The demo user signs in: its row, its password and its task for this program.
    ado::Recordset rs;
    // Fails here if the user's row lacks one of the two SISTEMA values the program accepts.
    rs.Open(QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'ANA' AND (SISTEMA = 'hq742vt' OR SISTEMA = 'KELO')"), cn,
            ado::adOpenForwardOnly, ado::adLockReadOnly);
    ASSERT_FALSE(rs.Eof());
    const QString stored = rs("Password").Value().toString();
    EXPECT_NE(stored, QString::fromLatin1(dbschema::kDemoPassword));   // never in the clear
    // The stored text must still lead back to the password, so a change to the cipher has to keep
    // both directions in step.
    EXPECT_EQ(dbschema::decipherPassword(stored), QString::fromLatin1(dbschema::kDemoPassword));
    EXPECT_EQ(rs("Administrador").Value().toInt(), 1);
    EXPECT_EQ(rs("UNegocio").Value().toString(), "   1");
    rs.Close();
    // Carries two SQL Server habits that plain SQLite does not share: the with(nolock) hint, and
    // 'ANA ' with a trailing space, which must still match the user ANA.
    rs.Open(QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  with(nolock)"
                           " INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = 'ANA ')"
                           " AND (TA_MENU.Proceso LIKE '%fichastock%')"),
            cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs("Nombre").Value().toString(), "FICHA DE STOCK");
    rs.Close();

    // Settings the start-up and the stock card read.
    const auto cfg = [&](const QString& key) {
        ado::Recordset r;
        r.Open("SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = '" + key + "'", cn, ado::adOpenForwardOnly,
               ado::adLockReadOnly);
        // A missing key yields a single space, which equals none of the values expected below, so
        // it shows up as a failed comparison instead of a read past the end.
        return r.Eof() ? QStringLiteral(" ") : r("Valor").Value().toString();
    };
    EXPECT_EQ(cfg("CantidadDecimales"), "2");
    EXPECT_EQ(cfg("UNIDADDEMEDIDA_BL"), "BL");
    EXPECT_EQ(cfg("UNIDADDEMEDIDA_KG"), "KG");
    EXPECT_EQ(cfg("GRP_Server"), "(sqlite)\\grupo");
    EXPECT_EQ(cfg("GRP_Base"), "GRUPO");
    EXPECT_EQ(cfg("Toma_stockDepositoEspecial"), "9");
    EXPECT_EQ(cfg("SincronizaPrecios"), "NO");
    // The three parts are packed as in VB's RGB(230, 243, 255), with red in the lowest byte, and
    // stored as the decimal text 16774118.
    EXPECT_EQ(cfg("CFondo"), QString::number(230 + 243 * 256 + 255 * 65536));

    // The stock card's own statements see the same balances.
    const QString article = QString(24, ' ') + "1";
    // Sums the live movements of the first article for each warehouse; the loop then reads the
    // stock row of each one. The article must be given in its full 25 characters to match.
    ado::Recordset card;
    card.Open("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM V_MV_STOCK WHERE    idArticulo = '" + article
                  + "' and  ANULADO = 0   GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO",
              cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    // Without this the loop could run zero times and the comparison would pass unseen.
    ASSERT_FALSE(card.Eof());
    while (!card.Eof()) {
        ado::Recordset stk;
        stk.Open("SELECT * FROM STK_MA_ARTICULOS WHERE idArticulo = '" + article + "' and Deposito = '"
                     + card("IDDEPOSITO").Value().toString() + "'",
                 cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        ASSERT_FALSE(stk.Eof());
        EXPECT_NEAR(stk("Stock").Value().toDouble(), card("STOCK").Value().toDouble(), 1e-6);
        card.MoveNext();
    }
    cn.Close();

    // The statistics database beside it, and the group database the special
    // warehouse and its reservations are read from.
    ado::Connection zk;
    // Same server as the main database; only the Database name changes, and it selects the second
    // file in the demo folder.
    zk.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite)\\demo;Database =ZK_PLOMVARUNEBO;UId=ZK_PLOMVARUNEBO;Pwd=ZK_PLOMVARUNEBO;"));
    ado::Recordset t;
    t.Open(QStringLiteral("SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'TimeOut'"), zk, ado::adOpenForwardOnly,
           ado::adLockReadOnly);
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t("VALOR").Value().toString(), "45");
    t.Close();
    zk.Close();

    ado::Connection grp;
    grp.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite)\\grupo;Database =GRUPO;UId=GRUPO;Pwd=GRUPO;Connect Timeout=5;"));
    ado::Recordset r;
    // Warehouse 9 is not one of the main database's four. It is the one named by the setting
    // Toma_stockDepositoEspecial, written here in its stored width of four.
    r.Open(QStringLiteral("SELECT TOP 1 * FROM stk_reservas with(nolock)  WHERE IDDEPOSITO='   9' AND Cantidad > 0"), grp,
           ado::adOpenForwardOnly, ado::adLockReadOnly);
    ASSERT_FALSE(r.Eof());
    // Copied into a string before the recordset is closed and reused, because the next statements
    // and the check in the main database all need the article.
    const QString reserved = r("IDARTICULO").Value().toString();
    r.Close();
    r.Open("SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='" + reserved + "' AND IDDEPOSITO='   9' ORDER BY ID", grp,
           ado::adOpenForwardOnly, ado::adLockReadOnly);
    EXPECT_FALSE(r.Eof());
    r.Close();
    // Reserved goods must also have live movements in warehouse 9, otherwise the card would show a
    // reservation with no stock line.
    r.Open("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM V_MV_STOCK WHERE IDARTICULO='" + reserved
               + "' and IdDeposito='   9' AND ANULADO = 0 GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO",
           grp, ado::adOpenForwardOnly, ado::adLockReadOnly);
    EXPECT_FALSE(r.Eof());
    r.Close();
    // The user has to exist in the group database too, with the same administrator flag as in the
    // main one.
    r.Open(QStringLiteral("SELECT Administrador FROM ta_usuarios WHERE nombre = 'ANA'"), grp, ado::adOpenForwardOnly, ado::adLockReadOnly);
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r("Administrador").Value().toInt(), 1);
    r.Close();
    grp.Close();

    // The reserved article is one of a shared supplier in the main database.
    Db main(summary_.mainPath);
    EXPECT_EQ(main.value("SELECT x.ProveedorCompartido FROM V_MA_ARTICULOS a JOIN ma_cuentasAdic x ON x.codigo = a.CuentaProveedor"
                         " WHERE a.IdArticulo = '" + reserved + "'"),
              "1");
}

TEST(DemoGenerator, SameSeedSameShopAndOtherSeedAnother)
{
    // Three folders are needed because a second run into the same one would be refused.
    testsupport::ScratchDir a, b, c;
    dbschema::generateDemo(smallOptions(a.path(), 11));
    dbschema::generateDemo(smallOptions(b.path(), 11));
    dbschema::generateDemo(smallOptions(c.path(), 12));
    // Condenses the shop into one line of text. Multiplying by ID makes the order count:
    // quantities 2 and 3 under IDs 1 and 2 give 8, swapped they give 7. Texts enter only by their
    // length, which is enough to tell the seeds apart here.
    const QString fingerprint =
        "SELECT count(*) || '/' || sum(ID * CANTIDADUD) || '/' || sum(length(IDARTICULO || IDCOMPROBANTE || FECHA || COALESCE(NROLOTE, '')))"
        " || '/' || (SELECT sum(ID * length(Descripcion)) FROM V_MA_ARTICULOS)"
        " || '/' || (SELECT sum(ID * Moneda2) FROM ta_Cotizacion) FROM MV_STOCK";
    const QString fa = Db(a.file("demo/DEMO.db")).value(fingerprint);
    EXPECT_EQ(fa, Db(b.file("demo/DEMO.db")).value(fingerprint));
    EXPECT_NE(fa, Db(c.file("demo/DEMO.db")).value(fingerprint));
    // The group database is compared only between the two equal seeds.
    const QString reservations = "SELECT count(*) || '/' || sum(ID * CANTIDAD) FROM V_MV_RESERVAS";
    EXPECT_EQ(Db(a.file("grupo/GRUPO.db")).value(reservations), Db(b.file("grupo/GRUPO.db")).value(reservations));
}

TEST(DemoGenerator, RefusesToOverwriteUnlessForced)
{
    testsupport::ScratchDir dir;
    const dbschema::DemoSummary first = dbschema::generateDemo(smallOptions(dir.path()));

    // Any one of the three databases present is enough to refuse.
    QFile::remove(first.mainPath);
    QFile::remove(first.statisticsPath);
    // Written as try and catch instead of EXPECT_THROW because the message is checked as well: it
    // has to tell the user about --force. Another type of exception is not caught and fails the
    // test.
    try {
        dbschema::generateDemo(smallOptions(dir.path(), 99));
        ADD_FAILURE() << "overwrote the group database";
    } catch (const vb::VbError& e) {
        EXPECT_TRUE(e.description().contains("--force")) << e.description().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(first.mainPath));   // nothing was written

    // Same folder and seed as the refused run, so force is the only difference between them.
    dbschema::DemoOptions forced = smallOptions(dir.path(), 99);
    forced.force = true;
    const dbschema::DemoSummary second = dbschema::generateDemo(forced);
    EXPECT_TRUE(QFileInfo::exists(second.mainPath));
    // The group file existed before this run, so its balances would be off if new movements had
    // been mixed with old ones.
    EXPECT_EQ(Db(second.groupPath).value(kDisagreements), "0");
}

TEST(DemoGenerator, TheDemoShopHasAYearOverTwoThousandArticlesAndUnknownSizesAreRefused)
{
    testsupport::ScratchDir dir;
    // Size and seed stay at their defaults, so this covers the shop made when neither is given.
    dbschema::DemoOptions o;
    o.dataFolder = dir.path();
    o.until = kUntil;
    const dbschema::DemoSummary s = dbschema::generateDemo(o);
    Db db(s.mainPath);
    // Children are left out, so the 2000 are articles in their own right and not sizes and colours
    // of fewer ones.
    EXPECT_GE(db.number("SELECT count(*) FROM V_MA_ARTICULOS WHERE IdArticulo NOT LIKE '%|%'"), 2000);
    // The first ten characters are year, month and day, so the smallest and largest text are also
    // the first and last date: one full year ending on kUntil.
    EXPECT_EQ(db.value("SELECT min(substr(FECHA, 1, 10)) || ' ' || max(substr(FECHA, 1, 10)) FROM MV_STOCK"), "2024-07-01 2025-06-30");
    EXPECT_EQ(db.value("SELECT count(DISTINCT IDDEPOSITO) FROM MV_STOCK"), "4");
    EXPECT_EQ(db.value(kDisagreements), "0");

    // A new folder is essential: in the old one the generator could throw the same type of error
    // because the databases exist, and the unknown size would go untested.
    testsupport::ScratchDir other;
    o.dataFolder = other.path();
    o.size = QStringLiteral("huge");
    EXPECT_THROW(dbschema::generateDemo(o), vb::VbError);
    // The size must be rejected before the main database is created, so a mistyped size leaves no
    // half-made shop behind.
    EXPECT_FALSE(QFileInfo::exists(other.file("demo/DEMO.db")));
}

TEST(DemoGenerator, StoredCodesFollowTheSuitesForm)
{
    struct Case {
        const char* code;
        int width;
        const char* stored;
    };
    // Codes are trimmed first. Digits are then right-aligned to the width, so " 12 " in 4 becomes
    // two spaces and 12, while codes with letters stay unpadded, as FC does. An empty code stays
    // empty, and one that already fills the width is unchanged. The date in 25 characters, 17
    // spaces and 8 digits, is the form the lots use.
    const QList<Case> cases = {
        {"1", 4, "   1"},
        {" 12 ", 4, "  12"},
        {"1234", 4, "1234"},
        {"FC", 4, "FC"},
        {" abc ", 25, "abc"},
        {"", 4, ""},
        {"20250301", 25, "                 20250301"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbschema::storedCode(c.code, c.width), QString::fromLatin1(c.stored)) << c.code;
}
